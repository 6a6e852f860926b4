// The waybill window's entries and buttons that open other windows: the
// child lists' "Agregar" and "Modificar", "Partidas Arancelarias", the sender
// and consignee from the client list, a new place beside each place list,
// and the sum of values.

#include "Unit3.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "cg_lugares.h"
#include "cou_cliente.h"
#include "cou_conocimiento.h"
#include "dialogos_guia.h"
#include "frmClientes.h"
#include "lugar.h"
#include "sumoValores.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTreeWidget>

namespace korvanda {

int TfrmConocimiento::fila_elegida(TListaHija lista) const
{
    const QTreeWidget* l = lista_de(lista);
    QTreeWidgetItem* fila = korvanda::fila_elegida(l);
    return fila ? l->indexOfTopLevelItem(fila) : -1;
}

void TfrmConocimiento::agrego(TListaHija lista)
{
    __conocimiento& c = conocimiento_;
    bool cambio = false;
    switch (lista) {
    case TListaHija::Mercaderias: cambio = agrego_mercaderia(this, *c.mercaderias, banderas.modificado_otros); break;
    case TListaHija::Pagos: cambio = agrego_pago(this, *c.pagos, banderas.modificado_otros); break;
    case TListaHija::Asociaciones: cambio = agrego_asociacion(this, *c.Asoc, banderas.modificado_manif); break;
    case TListaHija::Imagenes: cambio = agrego_imagen(this, *c.imagenes, banderas.modificado_otros); break;
    case TListaHija::Vuces: cambio = agrego_vuce(this, *c.vuces, banderas.modificado_otros); break;
    }
    if (cambio)
        recargo(lista);
}

void TfrmConocimiento::modifico(TListaHija lista)
{
    const int fila = fila_elegida(lista);
    if (fila < 0)
        return;
    __conocimiento& c = conocimiento_;
    bool cambio = false;
    // a row customs already holds is refused inside, with its message
    switch (lista) {
    case TListaHija::Mercaderias:
        cambio = modifico_mercaderia(this, *c.mercaderias, fila, banderas.modificado_otros);
        break;
    case TListaHija::Pagos: cambio = modifico_pago(this, *c.pagos, fila, banderas.modificado_otros); break;
    case TListaHija::Asociaciones: cambio = modifico_asociacion(this, *c.Asoc, fila, banderas.modificado_manif); break;
    case TListaHija::Imagenes: cambio = modifico_imagen(this, *c.imagenes, fila, banderas.modificado_otros); break;
    case TListaHija::Vuces: cambio = modifico_vuce(this, *c.vuces, fila, banderas.modificado_otros); break;
    }
    if (cambio)
        recargo(lista);
}

void TfrmConocimiento::botonpartidasClick()
{
    // the catalogue reads and the merge may fail: reported, never raised out of the click
    (void)guardo(QStringLiteral("TfrmConocimiento"), QStringLiteral("Partidas arancelarias"), [this] {
        // the merged lines are marked to be sent ("A", "B", "M"); a waybill
        // that kept its state would never send them
        if (edito_partidas(this, *conocimiento_.partidas, paises->currentText()))
            banderas.modificado_otros = true;
    });
}

void TfrmConocimiento::cli_embarcClick()
{
    const int codigo = elijo_cliente(this);
    __cliente& cl = *g::cliente;
    if (codigo == 0 || !cl.cargo(codigo))
        return;
    txtNombreEmbarcador->setText(cl.nombre);
    DirRemitente->setText(cl.direccion);
    txtDocRemitente->setText(cl.nro_doc);
    TelRemitente->setText(cl.telefono);
    // the sender also goes straight into the waybill, with its document type,
    // which changes nowhere else
    conocimiento_.NombreRemitente = cl.nombre;
    conocimiento_.DirRemitente = cl.direccion;
    conocimiento_.DocumentoRemitente = cl.nro_doc;
    conocimiento_.TelRemitente = cl.telefono;
    conocimiento_.TipoDocRemitente = cl.tipo_doc;
    for (QLineEdit* e : {txtNombreEmbarcador, DirRemitente})
        e->setCursorPosition(0);
}

void TfrmConocimiento::cli_consigClick()
{
    const int codigo = elijo_cliente(this);
    __cliente& cl = *g::cliente;
    if (codigo == 0 || !cl.cargo(codigo))
        return;
    txtNombreCons->setText(cl.nombre);
    txtCorreo->setText(cl.correo);
    DireccionConsig->setText(cl.direccion);
    edtDocumento->setText(cl.nro_doc);
    TelefonoCons->setText(cl.telefono);
    const QDate nacimiento = fecha_de_yyyymmdd(cl.fechaNacimiento);
    txtFechaNacimiento->setText(nacimiento.isValid() ? nacimiento.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    selecciono_combo_objeto(cl.tipo_doc, cmbTipoDoc);
    for (QLineEdit* e : {txtNombreCons, txtCorreo, DireccionConsig})
        e->setCursorPosition(0);
}

void TfrmConocimiento::btnNuevoEmbarqueClick()
{
    lugar_nuevo(embarque);
}

void TfrmConocimiento::btnNuevaDescargaClick()
{
    lugar_nuevo(descarga);
}

// After a new place is defined both lists are filled again: the one beside
// the pressed button shows the new code, the other what it showed before.
void TfrmConocimiento::lugar_nuevo(QComboBox* junto)
{
    const QString codigo = elijo_lugar(this);
    if (codigo.isEmpty())
        return;
    const QString antes_embarque = embarque->currentText();
    const QString antes_descarga = descarga->currentText();
    if (!guardo(QStringLiteral("TfrmConocimiento"), QStringLiteral("Lista de lugares"), [this] { lleno_lugares(); }))
        return;
    cargo_combo_lugar(embarque, junto == embarque ? codigo : antes_embarque);
    cargo_combo_lugar(descarga, junto == descarga ? codigo : antes_descarga);
}

void TfrmConocimiento::SpeedButton1Click()
{
    (void)pido_suma_valores(this, fob);
}

} // namespace korvanda
