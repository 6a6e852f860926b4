#include "cou_numeracion.h"

#include <QDateTime>

namespace korvanda {

namespace g {
__numeros* numeros = nullptr;
}

__numeros::__numeros(DBConn* db) : cons(db) {}

int __numeros::doy_nuevo_numero()
{
    const int numero = cons.ProximoCodigo(QStringLiteral("NUMERACION"), 0, QStringLiteral("numero"));
    if (numero <= 0)
        throw EDatabaseError(QStringLiteral("No se pudo obtener un nuevo número de mensaje"));
    ejecuto_sentencia(cons, {QStringLiteral("update NUMERACION set fecha=")
                                 + cons.StrQuoted(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
                             QStringLiteral("where numero=") + QString::number(numero)});
    return numero;
}

} // namespace korvanda
