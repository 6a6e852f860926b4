#pragma once
// What the waybill window does with the answer of each of its small dialogs:
// the child row it appends or changes, how it marks it (state, numbered flag,
// registration letter) and which of the window's change flags it raises; the
// refusals of a change; the checks and readings of the dialogs' numbers. No
// widget here: the dialogs and the waybill window call these, tests too.

#include "cou_conoc_listas.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvanda {

// ---- what each dialog hands back after "Aceptar"

struct TDatosMercaderia {
    QString tipo;        // goods-type code
    QString descripcion;
};

struct TDatosPago {
    QString forma;   // card-type code
    QString emisor;  // card-issuer code
    QString tarjeta; // last digits
};

struct TDatosAsociacion {
    int tipo_doc = 0;
    QString numero_doc;
    int aduana = 0;
    int ano_prese = 0;
    int nume_serie = 0;
    double cantidad = 0.0;
    bool es_dst = false;
};

struct TDatosImagen {
    int secuencial = 0;
    int numero = 0;
};

struct TDatosVuce {
    QString codigo;
    QString numero;
    int linea = 0;
    double cantidad = 0.0;
    double valor = 0.0;
    double peso = 0.0;
};

// ---- "Agregar": a new child at the end of its list, marked to be sent.
// Goods lines and payments raise `modificado_otros`, so do images and VUCE
// lines; associations raise `modificado_manif` (the manifest is sent again).
__mercaderia* agrego_mercaderia(__mercaderias& lista, const TDatosMercaderia& d, bool& modificado_otros);
__pago* agrego_pago(__pagos& lista, const TDatosPago& d, bool& modificado_otros);
__asociacion* agrego_asociacion(__asociaciones& lista, const TDatosAsociacion& d, bool& modificado_manif);
__imagen* agrego_imagen(__imagenes& lista, const TDatosImagen& d, bool& modificado_otros);
__vuce* agrego_vuce(__vuces& lista, const TDatosVuce& d, bool& modificado_otros);

// ---- "Modificar": the row takes the dialog's answer and is marked again.
void modifico_mercaderia(__mercaderia& m, const TDatosMercaderia& d, bool& modificado_otros);
void modifico_pago(__pago& p, const TDatosPago& d, bool& modificado_otros);
// A numbered association becomes a change ("M") to send; one that customs
// never held keeps its letter and state.
void modifico_asociacion(__asociacion& a, const TDatosAsociacion& d, bool& modificado_manif);
void modifico_imagen(__imagen& i, const TDatosImagen& d, bool& modificado_otros);
void modifico_vuce(__vuce& v, const TDatosVuce& d, bool& modificado_otros);

// The message that refuses "Modificar" of a row customs already holds (it is
// withdrawn and added again instead); empty when the row may be changed.
// Associations are never refused.
QString rechazo_modificar(const __mercaderia& m);
QString rechazo_modificar(const __pago& p);
QString rechazo_modificar(const __imagen& i);
QString rechazo_modificar(const __vuce& v);

// ---- the payment list's "Asignar Operación": every payment at the given
// positions gets state 9; "Alta" not numbered and "A", "Baja" numbered and "B".
void asigno_operacion_pagos(__pagos& lista, const QList<int>& filas, bool alta);

// ---- numbers as the dialogs read them
// "Suma de Valores": the texts read as decimals with "." (empty or no number
// counts 0), added, two decimals right-aligned in 15 characters.
QString sumo_valores(const QStringList& textos);
// A customs declaration ("DUA") number: above 0, rounded to a whole number,
// at least six digits zero-filled on the left ("1234" gives "001234"); false
// for 0, below 0 or no number.
bool numero_dua(const QString& texto, QString& numero);
// A whole number of the dialogs; 0 when the text holds none.
int entero_o_cero(const QString& texto);
} // namespace korvanda
