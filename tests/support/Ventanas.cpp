#include "Ventanas.h"

#include "Controles.h"
#include "Mensajes.h"
#include "tablas.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QProgressDialog>
#include <QTest>
#include <QTreeWidget>

namespace korvanda::prueba {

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
    if (!v || v->objectName() != nombre_ || !v->isVisible())
        return;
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

CanceloDescarga::CanceloDescarga(int ms) : ms_(ms)
{
    reloj_.setInterval(50);
    QObject::connect(&reloj_, &QTimer::timeout, [this] {
        QProgressDialog* b = barra_descarga();
        if (!b || cancelo_)
            return;
        const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
        if (vista_ms_ < 0)
            vista_ms_ = ahora;
        if (ahora - vista_ms_ < ms_)
            return;
        etiqueta_ = b->labelText();
        titulo_ = b->windowTitle();
        cancelo_ = true;
        b->cancel();
    });
    reloj_.start();
}

CanceloDescarga::~CanceloDescarga()
{
    reloj_.stop();
    EXPECT_TRUE(cancelo_) << "no se vio la barra de una descarga para cancelarla";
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
}

} // namespace korvanda::prueba
