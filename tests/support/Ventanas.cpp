#include "Ventanas.h"

#include "Controles.h"
#include "Funciones_Web.h"
#include "Mensajes.h"
#include "tablas.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QTest>
#include <QTreeWidget>

namespace korvanda::prueba {

namespace {

// Whether `w` is the active window. A window hidden and shown again is still
// its platform's focus window, so the offscreen platform never makes it
// active again: it is made so here, as a window system does.
bool es_activa(QWidget* w)
{
    if (!w->isActiveWindow() && w->isVisible() && QGuiApplication::focusWindow() == w->windowHandle())
        QApplication::setActiveWindow(w);
    return w->isActiveWindow();
}

} // namespace

bool activa(QWidget* ventana)
{
    QWidget* w = ventana->window();
    if (!es_activa(w))
        w->activateWindow();
    // a window that closes itself once active (its work done) is not waited for
    QTest::qWaitFor([w] { return es_activa(w) || !w->isVisible(); }, kEsperaMaxima);
    return w->isActiveWindow();
}

CuandoSuceda::CuandoSuceda(std::function<bool()> condicion, std::function<void()> accion, const char* que)
    : condicion_(std::move(condicion)), accion_(std::move(accion)), que_(que), hasta_(kEsperaMaxima)
{
    QObject::connect(&reloj_, &QTimer::timeout, [this] { miro(); });
    reloj_.start(10);
}

CuandoSuceda::~CuandoSuceda()
{
    reloj_.stop();
    if (!hecho_)
        ADD_FAILURE() << "no sucedio: " << que_;
}

void CuandoSuceda::miro()
{
    if (hecho_)
        return;
    if (!condicion_()) {
        if (!hasta_.hasExpired())
            return;
        ADD_FAILURE() << "no sucedio en " << kEsperaMaxima / 1000 << " s: " << que_;
    }
    hecho_ = true;
    reloj_.stop();
    accion_();
}

RespondoVentana::RespondoVentana(const QString& nombre, std::function<void(QDialog*)> accion)
    : RespondoVentana(nombre, QList<std::function<void(QDialog*)>>{std::move(accion)})
{
}

RespondoVentana::RespondoVentana(const QString& nombre, QList<std::function<void(QDialog*)>> acciones)
    : nombre_(nombre), acciones_(std::move(acciones))
{
    QObject::connect(&reloj_, &QTimer::timeout, [this] { miro(); });
    reloj_.start(10);
}

RespondoVentana::~RespondoVentana()
{
    reloj_.stop();
    if (hechas_ < acciones_.size())
        ADD_FAILURE() << "la ventana " << nombre_.toStdString() << " se abrio " << hechas_ << " veces de "
                      << acciones_.size();
}

void RespondoVentana::miro()
{
    if (hechas_ >= acciones_.size() || en_accion_)
        return;
    auto* v = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!v || v->objectName() != nombre_ || !v->isVisible()) {
        activa_hasta_ = QDeadlineTimer(QDeadlineTimer::Forever);
        return;
    }
    // shown, the window is made active by the platform as events go on (an
    // action run before would type and look for the focus in a window
    // without it)
    if (!es_activa(v)) {
        if (activa_hasta_.isForever())
            activa_hasta_.setRemainingTime(kEsperaMaxima);
        if (!activa_hasta_.hasExpired())
            return;
        ADD_FAILURE() << "la ventana " << nombre_.toStdString() << " no quedo activa en " << kEsperaMaxima / 1000 << " s";
    }
    activa_hasta_ = QDeadlineTimer(QDeadlineTimer::Forever);
    abrio_ = true;
    const auto accion = acciones_.at(hechas_++);
    if (hechas_ >= acciones_.size())
        reloj_.stop();
    en_accion_ = true;
    if (accion)
        accion(v);
    en_accion_ = false;
    // each answer closes the window, so the next time it is shown is a new opening
    if (v->isVisible())
        v->reject();
}

NingunaVentana::NingunaVentana(const QString& nombre) : nombre_(nombre)
{
    QObject::connect(&reloj_, &QTimer::timeout, [this] {
        auto* v = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!v || v->objectName() != nombre_ || !v->isVisible())
            return;
        abrio_ = true;
        v->reject();
    });
    reloj_.start(10);
}

NingunaVentana::~NingunaVentana()
{
    reloj_.stop();
    if (abrio_)
        ADD_FAILURE() << "se abrio la ventana " << nombre_.toStdString();
}

void compruebo_rechazo_ajeno(const QString& registro, const QString& nombrado)
{
    const QList<Mensajes::Mostrado> mostrados = Mensajes::mostrados();
    ASSERT_FALSE(mostrados.isEmpty());
    const Mensajes::Mostrado& m = mostrados.first();
    // a window that can load its record again asks whether to
    EXPECT_TRUE(m.tipo == Mensajes::Tipo::Error
                || (m.tipo == Mensajes::Tipo::Confirmacion && m.botones.contains(QStringLiteral("Recargar"))));
    EXPECT_TRUE(m.texto.startsWith(QStringLiteral("Otro puesto cambió ") + registro + QStringLiteral(" desde que se abrió aquí: "))
                || m.texto.startsWith(QStringLiteral("Otro puesto eliminó ") + registro + QStringLiteral(" desde que se abrió aquí.")))
        << m.texto.toStdString();
    EXPECT_TRUE(m.texto.contains(nombrado)) << m.texto.toStdString() << " / " << nombrado.toStdString();
    EXPECT_TRUE(m.texto.contains(QStringLiteral("No se guardó nada"))) << m.texto.toStdString();
}

QStringList textos_columna(const QTreeWidget* lista, int columna)
{
    QStringList r;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        r << lista->topLevelItem(i)->text(columna);
    return r;
}

QProgressDialog* barra_descarga()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QProgressDialog*>(w); b && b->objectName() == QLatin1String("espera_descarga"))
            return b;
    return nullptr;
}

CanceloDescarga::CanceloDescarga(std::function<bool()> listo)
    : cuando_([listo = std::move(listo)] { return barra_descarga() && listo(); },
              [this] {
                  QProgressDialog* b = barra_descarga();
                  if (!b)
                      return;
                  etiqueta_ = b->labelText();
                  titulo_ = b->windowTitle();
                  cancelo_ = true;
                  desde_cancelo_.start();
                  b->cancel();
              },
              "la barra de una descarga cuya peticion llego al servidor, para cancelarla")
{
}

CanceloDescarga::~CanceloDescarga()
{
    // heard at once: a Cancelar the download did not hear would end it only
    // when its own time ran out, which no slowness of the machine comes near
    if (cancelo_)
        EXPECT_LT(desde_cancelo_.elapsed(), 1000 * kTiempoDescarga) << "la descarga siguio tras Cancelar hasta su tiempo";
}

void capturo(QWidget* w, const QString& nombre)
{
    const QString carpeta = qEnvironmentVariable("KORVANDA_CAPTURAS");
    if (carpeta.isEmpty() || !w)
        return;
    // painted, and shown by the window system, before the picture
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
    const QString archivo = carpeta + QLatin1Char('/') + (nombre.isEmpty() ? w->objectName() : nombre) +
                            QStringLiteral(".png");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        w->grab().save(archivo);
    else
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), archivo});
}

QTreeWidgetItem* fila_con(const QTreeWidget* lista, const QString& texto, int columna)
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->text(columna) == texto)
            return lista->topLevelItem(i);
    return nullptr;
}

void clic_fila(QTreeWidget* lista, QTreeWidgetItem* item, Qt::KeyboardModifiers teclas)
{
    ASSERT_NE(item, nullptr);
    lista->scrollToItem(item);
    const QRect r = lista->visualItemRect(item);
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, teclas,
                      QPoint(r.left() + qMin(lista->columnWidth(0), lista->viewport()->width()) / 2, r.center().y()));
}

void PruebaVentanas::SetUp()
{
    BaseDePrueba::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    if (!es_postgres())
        ejecuto(QStringLiteral("PRAGMA synchronous=OFF"));
    preparo_base_nueva(db.get());
    creo_objetos_globales();
    Mensajes::limpio();
}

void PruebaVentanas::TearDown()
{
    // a window a failed test left open must not outlive the objects it shows
    // (without asking about what it shows unsaved)
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) {
            marco_sin_cambios(w);
            w->close();
        }
    QApplication::processEvents();
    destruyo_objetos_globales();
    BaseDePrueba::TearDown();
}

void PruebaVentanas::muestro(QWidget& ventana)
{
    ventana.show();
    QApplication::processEvents();
    if (!activa(&ventana) && ventana.isVisible())
        ADD_FAILURE() << ventana.objectName().toStdString() << " no quedo activa";
}

} // namespace korvanda::prueba
