#pragma once
// The refusals a clerk can act on, for a document that owes a customs number
// (cou_adeudos.h): each names the document, what was refused, why, and what
// to do next: wait for customs' answer and do it again while the answer is on
// its way, or settle the number in "Mensajes en Proceso" where it is stored
// only there.

#include <QString>

namespace korvanda {

struct TAdeudo;

// What the user is to do about what `a` owes: "Espere la respuesta de DNA
// y guarde de nuevo." while its answer is on its way (no number known), or
// "Resuelvalo en Mensajes en Proceso." when its number is stored only there.
// `de_nuevo` is what the user does again once answered ("desagrupe").
QString que_hacer_con_adeudo(const TAdeudo& a, const QString& de_nuevo = QStringLiteral("guarde"));

// "<que> <documento>: espera la respuesta de DNA a la transaccion T, y DNA la
// tiene como se envio." or "<que> <documento>: tiene el numero DNA N de la
// transaccion T guardado solo en Mensajes en Proceso.", then
// que_hacer_con_adeudo. `que` is what was refused ("No se guardaron los
// cambios de"), `documento` the document as the user knows it ("la guia G1").
QString texto_rechazo_adeudo(const QString& que, const QString& documento, const TAdeudo& a,
                             const QString& de_nuevo = QStringLiteral("guarde"));

} // namespace korvanda
