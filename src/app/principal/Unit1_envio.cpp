// The main window's commands that send a manifest's waybills to customs and
// show the errors customs answered: the manifest pop-up's "Enviar a dna" and
// "Errores", the waybill pop-up's "Errores", and the operations bar's
// "Aduana" icon, which takes a manifest dragged from the manifest list (or is
// activated, double click or Enter, with a manifest selected).

#include "Unit1.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "cou_errores.h"
#include "cou_manifiesto.h"
#include "envio_dna.h"
#include "lista_err.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QMouseEvent>
#include <QTreeWidget>
#include <optional>

namespace korvanda {

namespace {

const char* const kModulo = "Principal";

// A manifest row in a drag: its id.
const char kMimeManifiesto[] = "application/x-korvanda-manifiesto";

enum : int { iconoAduana = 0 };

// The state (image) a manifest row shows for "to send".
constexpr int kEstadoAEnviar = 2;

// Starts a drag of the selected manifest row when the mouse moves far enough
// with its button down, and takes drops on the operations bar's icons.
class TArrastre : public QObject {
public:
    explicit TArrastre(TPrincipal* ventana)
        : QObject(ventana), v_(ventana), vista_manif_(ventana->manif->viewport()),
          vista_operaciones_(ventana->operaciones->viewport())
    {
    }

protected:
    // While the window is being destroyed its lists go before this filter and
    // their viewports still send it events: it compares the object with the
    // viewports it was installed on and never reads the lists to tell them.
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        if (!vista_manif_ || !vista_operaciones_)
            return false;
        if (objeto == vista_manif_.data())
            return en_manifiestos(e);
        if (objeto == vista_operaciones_.data())
            return en_operaciones(e);
        return false;
    }

private:
    bool en_manifiestos(QEvent* e)
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton)
                inicio_ = m->position().toPoint();
            return false;
        }
        case QEvent::MouseButtonRelease:
            // a release over the list ends whatever drag was under way
            v_->esta_en_drag = false;
            inicio_.reset();
            return false;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!inicio_ || !(m->buttons() & Qt::LeftButton))
                return false;
            if ((m->position().toPoint() - *inicio_).manhattanLength() < QApplication::startDragDistance())
                return false;
            inicio_.reset();
            QMimeData* datos = v_->datos_arrastre_manifiesto();
            if (!datos)
                return false;
            v_->esta_en_drag = true;
            auto* arrastre = new QDrag(v_->manif);
            arrastre->setMimeData(datos);
            arrastre->exec(Qt::CopyAction);
            v_->esta_en_drag = false;
            v_->manif->unsetCursor();
            return true;
        }
        default:
            return false;
        }
    }

    bool en_operaciones(QEvent* e)
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (v_->acepto_en_operaciones(icono(d->position().toPoint()), d->mimeData()))
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            const int i = icono(d->position().toPoint());
            if (!v_->acepto_en_operaciones(i, d->mimeData())) {
                d->ignore();
                return true;
            }
            d->acceptProposedAction();
            // the command opens windows of its own: it runs once the drag is over
            QList<std::pair<QString, QByteArray>> copia;
            for (const QString& f : d->mimeData()->formats())
                copia.append({f, d->mimeData()->data(f)});
            QMetaObject::invokeMethod(
                v_,
                [v = v_, i, copia] {
                    QMimeData datos;
                    for (const auto& [f, b] : copia)
                        datos.setData(f, b);
                    v->operacionesDragDrop(i, &datos);
                },
                Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

    int icono(const QPoint& punto) const
    {
        const QModelIndex i = v_->operaciones->indexAt(punto);
        return i.isValid() ? i.row() : -1;
    }

    TPrincipal* v_;
    QPointer<QWidget> vista_manif_;
    QPointer<QWidget> vista_operaciones_;
    std::optional<QPoint> inicio_;
};

int id_arrastrado(const QMimeData* datos)
{
    if (!datos || !datos->hasFormat(QString::fromLatin1(kMimeManifiesto)))
        return -1;
    bool ok = false;
    const int id = QString::fromLatin1(datos->data(QString::fromLatin1(kMimeManifiesto))).toInt(&ok);
    return ok ? id : -1;
}

} // namespace

void TPrincipal::conecto_envio()
{
    habilito(comando(popmanif, {QStringLiteral("Enviar a dna")}), &TPrincipal::Enviaradna1Click,
             QStringLiteral("Enviaradna1"));
    habilito(comando(popmanif, {QStringLiteral("Errores")}), &TPrincipal::Errores1Click, QStringLiteral("Errores1"));
    QAction* errores_guia = comando(wmodal, {QStringLiteral("Errores")});
    habilito(errores_guia, &TPrincipal::ErroresConocClick, QStringLiteral("ErroresConoc"));
    // offered only on a waybill that has errors
    connect(wmodal, &QMenu::aboutToShow, this, [this, errores_guia] {
        const int id = id_fila(fila_elegida(conocimientos));
        bool tiene = false;
        try {
            tiene = g::errores && g::errores->tiene_errores(QStringLiteral("G"), id);
        } catch (const std::exception& e) {
            error_de_sistema(QLatin1String(kModulo), QStringLiteral("Errores de la guia"), &e, QString());
        }
        errores_guia->setVisible(tiene);
    });

    // a manifest row is dragged on to an icon of the operations bar
    auto* arrastre = new TArrastre(this);
    manif->viewport()->installEventFilter(arrastre);
    operaciones->setDragEnabled(false);
    operaciones->setAcceptDrops(true);
    operaciones->viewport()->setAcceptDrops(true);
    operaciones->viewport()->installEventFilter(arrastre);
}

QMimeData* TPrincipal::datos_arrastre_manifiesto() const
{
    const QList<QTreeWidgetItem*> sel = manif->selectedItems();
    if (sel.isEmpty())
        return nullptr;
    auto* datos = new QMimeData;
    datos->setData(QString::fromLatin1(kMimeManifiesto), QByteArray::number(id_fila(sel.first())));
    return datos;
}

// The other icons' rules and commands (Unit1_operaciones.cpp).
bool acepto_en_icono(int indice, const QMimeData* datos);
void ejecuto_icono(TPrincipal* v, int indice, const QMimeData* datos);

bool TPrincipal::acepto_en_operaciones(int indice, const QMimeData* datos) const
{
    if (indice > iconoAduana)
        return acepto_en_icono(indice, datos);
    const int id = id_arrastrado(datos);
    if (id < 0)
        return false;
    if (indice == iconoAduana) {
        // the dragged row is the selected one: its picture tells its state
        const QList<QTreeWidgetItem*> sel = manif->selectedItems();
        return !sel.isEmpty() && id_fila(sel.first()) == id && imagen_fila(sel.first()) == kEstadoAEnviar;
    }
    return false;
}

void TPrincipal::operacionesDragDrop(int indice, const QMimeData* datos)
{
    if (!acepto_en_operaciones(indice, datos))
        return;
    if (indice == iconoAduana)
        AduanaClick();
    else
        ejecuto_icono(this, indice, datos);
}

void TPrincipal::AduanaClick()
{
    // the icon activated with nothing to send says so, as the menu's command
    if (manif->selectedItems().isEmpty()) {
        mensaje_informacion(QStringLiteral("Elija primero en la lista el manifiesto a enviar a DNA."));
        return;
    }
    Enviaradna1Click();
}

void TPrincipal::Enviaradna1Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    if (!existe || id <= 0)
        return;
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Lectura del manifiesto"), [&] { return g::manifiesto->cargo(id); }))
        return;
    if (g::manifiesto->estado != kEstadoAEnviar) {
        // a waybill customs refused goes again once corrected and marked:
        // the way there is named, with the waybills that wait for it
        QStringList rechazadas;
        (void)guardo(QLatin1String(kModulo), QStringLiteral("Lectura de las guias del manifiesto"),
                     [&] { rechazadas = g::manifiesto->guias_rechazadas(id); });
        if (rechazadas.size() > 10)
            rechazadas = rechazadas.mid(0, 10) << QStringLiteral("…");
        const QString cuales = rechazadas.isEmpty() ? QString()
                               : QStringLiteral(" DNA rechazó %1 %2.")
                                     .arg(rechazadas.size() == 1 ? QStringLiteral("la guía") : QStringLiteral("las guías"),
                                          rechazadas.join(QStringLiteral(", ")));
        mensaje_informacion(QStringLiteral("El manifiesto %1 no tiene nada para enviar a DNA: ninguna guía ni el "
                                           "manifiesto están marcados para enviar.%2 Para enviar una guía corregida, "
                                           "elíjala en la lista de guías y, con el botón derecho, use \"Marcar como... > "
                                           "A enviar a DNA\"; luego vuelva a \"Aduana\".")
                                .arg(g::manifiesto->numero_manif.trimmed(), cuales));
        return;
    }
    envio_a_aduana(id);
}

void TPrincipal::envio_a_aduana(int id)
{
    {
        Tenvio_dna ventana(this);
        // a manifest that can no longer be read was reported by the window
        if (ventana.cargoform(id)) {
            ventana.manif->setText(g::manifiesto->numero_manif + QStringLiteral(" - ")
                                   + g::manifiesto->arribo.toString(QStringLiteral("dd/MM/yyyy")));
            ventana.exec();
        }
    }
    cargo_manifiestos();
}

void TPrincipal::Errores1Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    if (!existe)
        return;
    Tlista_err ventana(this);
    try {
        g::errores->cargo_lista_general(id, ventana.lista);
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Errores del manifiesto"), e);
        return;
    }
    ventana.muestro_imagenes();
    ventana.exec();
}

void TPrincipal::ErroresConocClick()
{
    const int id = doy_guia_seleccionada();
    if (id == 0)
        return;
    Tlista_err ventana(this);
    try {
        g::errores->cargo_lista(QStringLiteral("G"), id, ventana.lista);
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Errores de la guia"), e);
        return;
    }
    ventana.muestro_imagenes();
    ventana.exec();
}

} // namespace korvanda
