/*
 * Words the refusal for a document that owes a customs number; both functions choose by whether
 * that number is still empty.
 */
#include "cou_rechazos.h"

#include "cou_adeudos.h"

namespace korvanda {

QString que_hacer_con_adeudo(const TAdeudo& a, const QString& de_nuevo)
{
    return a.numero.isEmpty() ? QStringLiteral("Espere la respuesta de DNA y %1 de nuevo.").arg(de_nuevo)
                              : QStringLiteral("Resuelvalo en Mensajes en Proceso.");
}

QString texto_rechazo_adeudo(const QString& que, const QString& documento, const TAdeudo& a, const QString& de_nuevo)
{
    const QString por_que =
        a.numero.isEmpty()
            ? QStringLiteral("espera la respuesta de DNA a la transaccion %1, y DNA la tiene como se envio")
                  .arg(a.idTransaccion)
            : QStringLiteral("tiene el numero DNA %1 de la transaccion %2 guardado solo en Mensajes en Proceso")
                  .arg(a.numero, a.idTransaccion);
    // All four texts go in through one arg call: with chained calls, a "%2" inside the document's
    // name would be taken for a place to fill.
    return QStringLiteral("%1 %2: %3. %4").arg(que, documento, por_que, que_hacer_con_adeudo(a, de_nuevo));
}

} // namespace korvanda
