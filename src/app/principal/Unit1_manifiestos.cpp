// The main window's manifest, carrier and archive commands.

#include "Unit1.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "archivar.h"
#include "cou_manifiesto.h"
#include "cou_transportistas.h"
#include "desarchivar.h"
#include "frmManifiesto.h"
#include "nuevo_transp.h"
#include "selec_nombre.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace korvanda {

namespace {
// no changes while customs has not answered
constexpr int estado_pendiente = 5;
}

// Ties menu entries to this class's handlers. The popup's "Nuevo" and the main menu's "Nuevo
// Manifiesto" share one handler, so a manifest is created the same way from either.
void TPrincipal::conecto_manifiestos()
{
    habilito(comando(popmanif, {QStringLiteral("Nuevo")}), &TPrincipal::NuevoManifClick, QStringLiteral("Nuevo1"));
    habilito(comando(nullptr, {QStringLiteral("Archivo"), QStringLiteral("Nuevo Manifiesto")}), &TPrincipal::NuevoManifClick,
             QStringLiteral("NuevoManifiesto"));
    habilito(comando(popmanif, {QStringLiteral("Modificar")}), &TPrincipal::ModificarManifClick,
             QStringLiteral("ModificarManif"));
    // A double click goes through the same handler as "Modificar", so the refusal of pending
    // manifests holds here too.
    connect(manif, &QTreeWidget::itemDoubleClicked, this, [this] { ModificarManifClick(); });
    const QString archivo = QStringLiteral("Archivo");
    const QString transportistas = QStringLiteral("Transportistas");
    habilito(comando(nullptr, {archivo, transportistas, QStringLiteral("Nuevo")}), &TPrincipal::Nuevo3Click,
             QStringLiteral("Nuevo3"));
    habilito(comando(nullptr, {archivo, transportistas, QStringLiteral("Modificar")}), &TPrincipal::ModificarTransClick,
             QStringLiteral("ModificarTrans"));
    habilito(comando(nullptr, {archivo, transportistas, QStringLiteral("Eliminar")}), &TPrincipal::Eliminar3Click,
             QStringLiteral("Eliminar3"));
    habilito(comando(nullptr, {archivo, QStringLiteral("Archivar")}), &TPrincipal::Archivar1Click,
             QStringLiteral("Archivar1"));
    habilito(comando(nullptr, {archivo, QStringLiteral("Desarchivar")}), &TPrincipal::Desarchivar1Click,
             QStringLiteral("Desarchivar1"));
}

void TPrincipal::NuevoManifClick()
{
    // The window works on the shared g::manifiesto, which may still hold the last manifest loaded,
    // so it is initialised before cargo_form() fills the fields.
    g::manifiesto->inicializar();
    TfrmManifiesto v(*g::manifiesto, this);
    v.alta = true;
    v.cargo_form();
    // Set after cargo_form(), so that the kind listed in the main window is the one proposed; the
    // change handler is then called by hand for the new index.
    v.tipo_manif->setCurrentIndex(tipo->currentIndex());
    v.tipo_manifChange();
    if (v.exec() != QDialog::Accepted)
        return;
    // the new manifest is the one chosen, with its (empty) waybill list, in
    // the list of its kind
    const int nuevo = g::manifiesto->id;
    // With list 0 showing and a manifest saved as kind 1, the combo moves to 1 and tipoChange()
    // runs. The same kind, or a negative one, just reloads the current list.
    if (g::manifiesto->tipo_manif >= 0 && g::manifiesto->tipo_manif != tipo->currentIndex()) {
        tipo->setCurrentIndex(g::manifiesto->tipo_manif);
        tipoChange();
    } else {
        cargo_manifiestos();
    }
    // Looked up by the id copied before the reload, because rows and g::manifiesto may have
    // changed since. Without a matching row the selection is left as it is.
    if (QTreeWidgetItem* fila = fila_con_id(manif, nuevo)) {
        manif->setCurrentItem(fila);
        manif->scrollToItem(fila);
        // Selecting a row from code emits no click, so the click handler is called directly.
        manifClick();
    }
}

void TPrincipal::ModificarManifClick()
{
    try {
        bool existe = false;
        const int id = doy_manifiesto_seleccionado(existe);
        // Loads into the shared object that both the state check and the window below read, so it
        // must come before them.
        if (!existe || !g::manifiesto->cargo(id))
            return;
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Carga del manifiesto"), e);
        return;
    }
    if (g::manifiesto->estado == estado_pendiente) {
        mensaje_error(QStringLiteral("Manifiesto pendiente - No se pueden hacer cambios"));
        return;
    }
    TfrmManifiesto v(*g::manifiesto, this);
    v.alta = false;
    v.cargo_form();
    if (v.exec() == QDialog::Accepted)
        cargo_manifiestos();
}

void TPrincipal::Nuevo3Click()
{
    // The window only supplies the texts; the carrier is stored here after it is accepted, while
    // its fields can still be read.
    Tnuevo_transp v(*g::transportista, this);
    if (v.exec() != QDialog::Accepted)
        return;
    (void)guardo(QStringLiteral("Principal"), QStringLiteral("Error al salvar el transportista"),
                 [&] { (void)g::transportista->salvo(v.nombre->text(), v.ruc->text(), v.prefijo->text()); });
}

namespace {
// The carrier the user picks; empty when cancelled.
QString elijo_transportista(QWidget* padre)
{
    Tselec_nombre s(padre);
    try {
        g::transportista->cargo_combo(s.nombre);
        ordeno_combo(s.nombre);
    } catch (const std::exception& e) {
        // A failed load returns the same empty name as a cancel, so callers need a single test to
        // stop.
        error_de_sistema(QStringLiteral("Principal"), QStringLiteral("Lista de transportistas"), &e, QString());
        return {};
    }
    return s.exec() == QDialog::Accepted ? s.nombre->currentText() : QString();
}
} // namespace

void TPrincipal::ModificarTransClick()
{
    const QString nombre = elijo_transportista(this);
    if (nombre.isEmpty())
        return;
    Tnuevo_transp v(*g::transportista, this);
    try {
        // The look-ups are chained: the name gives the ruc, and the ruc gives the prefix.
        const QString ruc = g::transportista->doy_codigo(nombre);
        v.nombre->setText(nombre);
        // The name is locked because the save below passes the name picked earlier, not this
        // field's text.
        v.nombre->setEnabled(false);
        v.ruc->setText(ruc);
        v.prefijo->setText(g::transportista->doy_prefijo(ruc));
        v.opcion = 1;
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Busqueda del transportista"), e);
        return;
    }
    v.ruc->setFocus();
    if (v.exec() != QDialog::Accepted)
        return;
    (void)guardo(QStringLiteral("Principal"), QStringLiteral("Error al salvar el transportista"),
                 [&] { (void)g::transportista->salvo(nombre, v.ruc->text(), v.prefijo->text()); });
}

void TPrincipal::Eliminar3Click()
{
    const QString nombre = elijo_transportista(this);
    // The empty test comes first, so a cancelled choice asks for no confirmation.
    if (nombre.isEmpty() || !mensaje_confirmacion(QStringLiteral("Confirma eliminar el transportista:") + nombre))
        return;
    (void)guardo(QStringLiteral("Principal"), QStringLiteral("Error al eliminar el transportista"),
                 [&] { g::transportista->bajo(nombre); });
}

void TPrincipal::Archivar1Click()
{
    Tarchivar a(*g::manifiesto, this);
    // The kind is handed over before cargo_form(), so it is already set when the form loads.
    a.tipo = tipo->currentIndex();
    a.cargo_form();
    a.exec();
    // Reloaded however the window was closed, since its result is not looked at.
    cargo_manifiestos();
}

void TPrincipal::Desarchivar1Click()
{
    Tdesarchivar a(*g::manifiesto, this);
    a.tipo = tipo->currentIndex();
    a.cargo_form();
    a.exec();
    cargo_manifiestos();
}

} // namespace korvanda
