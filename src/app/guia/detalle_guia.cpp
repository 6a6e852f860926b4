/*
 * Turns the answers of the small dialogs into rows of the waybill's child lists. Adding takes a
 * row from the list's add(), copies the answer in through the matching paso overload and then
 * marks the row; changing does the same to an existing row. Both raise the caller's change flag in
 * the same call. The modifico functions do not ask rechazo_modificar themselves, so the caller has
 * to do that before it lets the user edit. The remaining functions mark payments in bulk and read
 * or format the dialogs' numbers.
 */
#include "detalle_guia.h"

#include "Funciones_Generales.h"
#include "catalogo_comun.h"

#include <cmath>

namespace korvanda {

namespace {

const QString alta = QStringLiteral("A");
const QString baja = QStringLiteral("B");

// Each paso copies just what its dialog asked for. State, numbered flag and letter stay out of it,
// so that adding and changing can mark the row in their own ways.
void paso(__mercaderia& m, const TDatosMercaderia& d)
{
    m.tipoDeMercaderia = d.tipo;
    m.descripcion = d.descripcion;
}

void paso(__pago& p, const TDatosPago& d)
{
    p.formaDePago = d.forma;
    p.emisor = d.emisor;
    p.tarjeta = d.tarjeta;
}

void paso(__asociacion& a, const TDatosAsociacion& d)
{
    a.tipo_doc = d.tipo_doc;
    a.numero_doc = d.numero_doc;
    a.aduana = d.aduana;
    a.ano_prese = d.ano_prese;
    a.nume_serie = d.nume_serie;
    a.cantidad = d.cantidad;
    a.es_dst = d.es_dst;
}

void paso(__imagen& i, const TDatosImagen& d)
{
    i.secuencial = d.secuencial;
    i.numero = d.numero;
}

void paso(__vuce& v, const TDatosVuce& d)
{
    v.codigo = d.codigo;
    v.numero = d.numero;
    v.linea = d.linea;
    v.cantidad = d.cantidad;
    v.valor = d.valor;
    v.peso = d.peso;
}

} // namespace

// The pointer returned is the row inside the list, not a copy still to be added. Unlike
// associations, images and VUCE lines, goods and payments get no registration letter here.
__mercaderia* agrego_mercaderia(__mercaderias& lista, const TDatosMercaderia& d, bool& modificado_otros)
{
    __mercaderia* m = lista.add();
    paso(*m, d);
    m->estado = 9;
    m->numerado = false;
    modificado_otros = true;
    return m;
}

__pago* agrego_pago(__pagos& lista, const TDatosPago& d, bool& modificado_otros)
{
    __pago* p = lista.add();
    paso(*p, d);
    p->estado = 9;
    p->numerado = false;
    modificado_otros = true;
    return p;
}

// The letter of an association lives in `operacion`; images and VUCE lines keep theirs in
// `tipo_registro`.
__asociacion* agrego_asociacion(__asociaciones& lista, const TDatosAsociacion& d, bool& modificado_manif)
{
    __asociacion* a = lista.add();
    paso(*a, d);
    a->estado = 9;
    a->numerado = false;
    a->operacion = alta;
    modificado_manif = true;
    return a;
}

__imagen* agrego_imagen(__imagenes& lista, const TDatosImagen& d, bool& modificado_otros)
{
    __imagen* i = lista.add();
    paso(*i, d);
    i->estado = 9;
    i->numerado = false;
    i->tipo_registro = alta;
    modificado_otros = true;
    return i;
}

__vuce* agrego_vuce(__vuces& lista, const TDatosVuce& d, bool& modificado_otros)
{
    __vuce* v = lista.add();
    paso(*v, d);
    v->estado = 9;
    v->numerado = false;
    v->tipo_registro = alta;
    modificado_otros = true;
    return v;
}

void modifico_mercaderia(__mercaderia& m, const TDatosMercaderia& d, bool& modificado_otros)
{
    paso(m, d);
    m.estado = 9;
    modificado_otros = true;
}

void modifico_pago(__pago& p, const TDatosPago& d, bool& modificado_otros)
{
    paso(p, d);
    p.estado = 9;
    p.numerado = false;
    modificado_otros = true;
}

void modifico_asociacion(__asociacion& a, const TDatosAsociacion& d, bool& modificado_manif)
{
    paso(a, d);
    // A row added here and not yet numbered carries "A" and has to go out as an addition; turning
    // it into "M" would announce a change to something customs does not hold.
    if (a.numerado) {
        a.estado = 9;
        a.operacion = QStringLiteral("M");
    }
    // Raised for unnumbered rows too: their data changed even though their marks did not.
    modificado_manif = true;
}

void modifico_imagen(__imagen& i, const TDatosImagen& d, bool& modificado_otros)
{
    paso(i, d);
    i.estado = 9;
    i.numerado = false;
    modificado_otros = true;
}

void modifico_vuce(__vuce& v, const TDatosVuce& d, bool& modificado_otros)
{
    paso(v, d);
    v.estado = 9;
    v.numerado = false;
    modificado_otros = true;
}

QString rechazo_modificar(const __mercaderia& m)
{
    return m.numerado ? QStringLiteral("No se puede modificar una mercaderia. Debe darla de baja y nuevamente de alta ante DNA")
                      : QString();
}

QString rechazo_modificar(const __pago& p)
{
    return p.numerado ? QStringLiteral("No se puede modificar el pago. Debe darla de baja y nuevamente de alta ante DNA")
                      : QString();
}

QString rechazo_modificar(const __imagen& i)
{
    return i.numerado ? QStringLiteral("No se puede modificar la imagen. Debe darla de baja y nuevamente de alta ante DNA")
                      : QString();
}

QString rechazo_modificar(const __vuce& v)
{
    return v.numerado
               ? QStringLiteral("No se puede modificar el certificado. Debe darla de baja y nuevamente de alta ante DNA")
               : QString();
}

// Raises no change flag, so that is left to the caller.
void asigno_operacion_pagos(__pagos& lista, const QList<int>& filas, bool alta_)
{
    for (int f : filas) {
        // Positions outside the list are skipped and the rest still handled: with three payments,
        // positions 0 and 5 mark just the first.
        if (f < 0 || f >= lista.count())
            continue;
        __pago* p = lista.get_item(f);
        p->estado = 9;
        p->numerado = !alta_;
        p->tipo_registro = alta_ ? alta : baja;
    }
}

QString sumo_valores(const QStringList& textos)
{
    double suma = 0.0;
    for (const QString& t : textos)
        suma += numero_o_cero(t);
    // Formatted once, after adding, so the single texts are not rounded: "10.5", "" and "2.25"
    // give 12.75 behind ten blanks.
    return numero_para_mostrar(suma, 2, 15);
}

bool numero_dua(const QString& texto, QString& numero)
{
    double v = 0.0;
    if (!leo_numero(texto, v) || v <= 0.0)
        return false;
    // Rounding comes before the range test because a positive value can still round to 0: 0.4 is
    // refused, while 0.5 becomes 1 and gives "000001". The upper limit is the largest signed
    // 32-bit integer.
    const double redondo = std::round(v);
    if (redondo < 1.0 || redondo > 2147483647.0)
        return false;
    // arg pads with blanks up to six characters and the blanks then become zeros. A longer number
    // is not cut: 1234567 keeps its seven digits. After a refusal `numero` still holds what the
    // caller had in it.
    numero = espacios_a_ceros(QStringLiteral("%1").arg(qint64(redondo), 6));
    return true;
}

int entero_o_cero(const QString& texto)
{
    int v = 0;
    return texto_entero(texto, v) ? v : 0;
}

} // namespace korvanda
