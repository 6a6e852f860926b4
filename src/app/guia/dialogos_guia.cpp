/*
 * Runs the dialogs behind the waybill window's child lists and hands their answers to the
 * widget-free functions of detalle_guia. Adding opens an empty-handed dialog; changing first
 * checks the row, gives it to the dialog to show, and writes to it after acceptance. Each dialog
 * lives on the stack for one call, so its answer has to be taken before the function returns. The
 * g:: catalogues must exist before the functions that use them are called.
 */
#include "dialogos_guia.h"

#include "Funciones_Generales.h"
#include "asoc_duamic.h"
#include "detalle_guia.h"
#include "frmDetalleMercaderia.h"
#include "frmDetallePago.h"
#include "frmImagen.h"
#include "frmVuce.h"
#include "ob_aduanas.h"
#include "ob_tipodocdna.h"
#include "ob_tipos_mercaderia.h"
#include "cou_tipos_pagos.h"
#include "obj_Paises.h"
#include "partidas.h"

#include <QComboBox>

namespace korvanda {

namespace {

// Guards the get_item calls that follow. A view without a current row gives -1, which fails here;
// with three rows, 0 to 2 pass.
template <class L>
bool hay_fila(const L& lista, int fila)
{
    return fila >= 0 && fila < lista.count();
}

// Refused when customs already holds the row: the message, and no dialog.
template <class T>
bool rechazado(const T& hijo)
{
    // The type of the row picks the rechazo_modificar overload. Associations have none, so this
    // template cannot be used with them.
    const QString no = rechazo_modificar(hijo);
    if (no.isEmpty())
        return false;
    mensaje_error(no);
    return true;
}

} // namespace

bool agrego_mercaderia(QWidget* padre, __mercaderias& lista, bool& modificado_otros)
{
    TfrmDetalleMercaderia v(*g::tipos_mercaderia, padre);
    if (v.exec() != QDialog::Accepted)
        return false;
    // Same name, other overload: the arguments start with the list instead of a parent widget, so
    // this reaches detalle_guia and does not call itself.
    agrego_mercaderia(lista, v.resultado(), modificado_otros);
    return true;
}

bool modifico_mercaderia(QWidget* padre, __mercaderias& lista, int fila, bool& modificado_otros)
{
    // The order matters: || stops at a missing row, so get_item is asked just for positions that
    // exist. The refusal comes before the dialog, to spare the user typing a change that cannot be
    // kept.
    if (!hay_fila(lista, fila) || rechazado(*lista.get_item(fila)))
        return false;
    TfrmDetalleMercaderia v(*g::tipos_mercaderia, padre);
    // The row has to be set before cargoForm, which does nothing without one. The form just reads
    // it, so "Cancelar" leaves the row as it was.
    v.merca = lista.get_item(fila);
    v.cargoForm();
    if (v.exec() != QDialog::Accepted)
        return false;
    // The row is fetched again by position, so `fila` must still mean the same row once the dialog
    // has closed.
    modifico_mercaderia(*lista.get_item(fila), v.resultado(), modificado_otros);
    return true;
}

bool agrego_pago(QWidget* padre, __pagos& lista, bool& modificado_otros)
{
    TfrmDetallePago v(*g::tipo_pagos, padre);
    if (v.exec() != QDialog::Accepted)
        return false;
    agrego_pago(lista, v.resultado(), modificado_otros);
    return true;
}

bool modifico_pago(QWidget* padre, __pagos& lista, int fila, bool& modificado_otros)
{
    if (!hay_fila(lista, fila) || rechazado(*lista.get_item(fila)))
        return false;
    TfrmDetallePago v(*g::tipo_pagos, padre);
    v.pago = lista.get_item(fila);
    v.cargo_form();
    if (v.exec() != QDialog::Accepted)
        return false;
    modifico_pago(*lista.get_item(fila), v.resultado(), modificado_otros);
    return true;
}

bool agrego_asociacion(QWidget* padre, __asociaciones& lista, bool& modificado_manif)
{
    Tasoc_duamic v(*g::tipo_doc_dna, *g::aduanas, padre);
    if (v.exec() != QDialog::Accepted)
        return false;
    agrego_asociacion(lista, v.resultado(), modificado_manif);
    return true;
}

// No refusal step here: a numbered association may be changed, and modifico_asociacion marks it
// "M" instead.
bool modifico_asociacion(QWidget* padre, __asociaciones& lista, int fila, bool& modificado_manif)
{
    if (!hay_fila(lista, fila))
        return false;
    Tasoc_duamic v(*g::tipo_doc_dna, *g::aduanas, padre);
    v.asoc = lista.get_item(fila);
    v.cargoForm();
    if (v.exec() != QDialog::Accepted)
        return false;
    modifico_asociacion(*lista.get_item(fila), v.resultado(), modificado_manif);
    return true;
}

bool agrego_imagen(QWidget* padre, __imagenes& lista, bool& modificado_otros)
{
    TfrmImagen v(padre);
    if (v.exec() != QDialog::Accepted)
        return false;
    agrego_imagen(lista, v.resultado(), modificado_otros);
    return true;
}

bool modifico_imagen(QWidget* padre, __imagenes& lista, int fila, bool& modificado_otros)
{
    if (!hay_fila(lista, fila) || rechazado(*lista.get_item(fila)))
        return false;
    TfrmImagen v(padre);
    v.img = lista.get_item(fila);
    v.cargo_form();
    if (v.exec() != QDialog::Accepted)
        return false;
    modifico_imagen(*lista.get_item(fila), v.resultado(), modificado_otros);
    return true;
}

bool agrego_vuce(QWidget* padre, __vuces& lista, bool& modificado_otros)
{
    TfrmVuce v(padre);
    if (v.exec() != QDialog::Accepted)
        return false;
    agrego_vuce(lista, v.resultado(), modificado_otros);
    return true;
}

bool modifico_vuce(QWidget* padre, __vuces& lista, int fila, bool& modificado_otros)
{
    if (!hay_fila(lista, fila) || rechazado(*lista.get_item(fila)))
        return false;
    TfrmVuce v(padre);
    v.vuce = lista.get_item(fila);
    v.cargo_form();
    if (v.exec() != QDialog::Accepted)
        return false;
    modifico_vuce(*lista.get_item(fila), v.resultado(), modificado_otros);
    return true;
}

// Unlike the other functions here it takes no change flag, so the returned true is the window's
// one sign that the lines were merged.
bool edito_partidas(QWidget* padre, __partidas& partidas, const QString& pais)
{
    Tpartidas v(*g::paises, padre);
    v.cargo_form();
    partidas.cargo_lista(v.lista);
    // The country is just a starting selection: a different choice made in the dialog is not
    // passed back through this function.
    selecciono_combo_texto(pais, v.paises);
    if (v.exec() != QDialog::Accepted)
        return false;
    // The dialog works on its own list, filled by cargo_lista above, and the waybill's lines are
    // merged from it after acceptance.
    partidas.salvo_lista(v.lista);
    return true;
}

} // namespace korvanda
