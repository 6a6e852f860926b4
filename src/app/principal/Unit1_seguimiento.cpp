// The main window's commands that follow a manifest at customs after its
// waybills were sent: messages still in process, the manifest's numbering,
// the consignee checks and the associations dropped on the operations bar.

#include "FrmEnProceso.h"
#include "Unit1.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "envio_dna_aso.h"
#include "frmValidarDoc.h"
#include "proceso_actualiz.h"

#include <QLabel>
#include <QMenu>

namespace korvanda {

// The three commands are found by their menu path; the first passes a null menu and starts its
// path at Archivo, the other two belong to popmanif.
void TPrincipal::conecto_seguimiento()
{
    habilito(comando(nullptr, {QStringLiteral("Archivo"), QStringLiteral("Mensajes en Proceso")}),
             &TPrincipal::MensajesenProceso1Click, QStringLiteral("MensajesenProceso1"));
    habilito(comando(popmanif, {QStringLiteral("Actualizar DNA")}), &TPrincipal::Actualizar1Click,
             QStringLiteral("Actualizar1"));
    habilito(comando(popmanif, {QStringLiteral("Verificar Consignatarios")}), &TPrincipal::VerificarCedulas1Click,
             QStringLiteral("VerificarCedulas1"));
}

void TPrincipal::MensajesenProceso1Click()
{
    TFrmEnProceso ventana(*g::manifiesto, *g::conocimiento, this);
    ventana.cargo_form();
    ventana.exec();
}

void TPrincipal::Actualizar1Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    // The key below is built from the fields of g::manifiesto, so the selected manifest has to be
    // loaded first; with no selection or a failed load no window opens.
    if (!existe || id <= 0 || !g::manifiesto->cargo(id))
        return;
    Tproceso_actualiz ventana(*g::manifiesto, *g::conocimiento, this);
    ventana.clave = clave_manifiesto_dna(*g::manifiesto);
    ventana.id_manif = id;
    ventana.exec();
    // The dialog's result is not looked at, so the list is reloaded however the window was closed.
    cargo_manifiestos();
}

void TPrincipal::VerificarCedulas1Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    if (!existe || id <= 0)
        return;
    TfrmValidarDoc ventana(*g::manifiesto, *g::conocimiento, this);
    // Only the id is handed over here; unlike Actualizar1Click, this command does not load the
    // manifest itself.
    ventana.cargoForm(id);
    ventana.exec();
}

void TPrincipal::operacion_asociaciones(int id_manif)
{
    if (id_manif <= 0 || !g::manifiesto->cargo(id_manif))
        return;
    Tenvio_dna_aso ventana(*g::manifiesto, *g::conocimiento, this);
    ventana.cargoform(id_manif);
    // The title is read from the manifest loaded above: number 123 arriving on 5 March 2024 shows
    // as "123 - 05/03/2024", and an invalid date leaves nothing after the dash.
    ventana.manif->setText(g::manifiesto->numero_manif + QStringLiteral(" - ") +
                           g::manifiesto->arribo.toString(QStringLiteral("dd/MM/yyyy")));
    ventana.exec();
}

} // namespace korvanda
