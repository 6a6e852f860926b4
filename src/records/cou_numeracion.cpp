#include "cou_numeracion.h"

#include <QDateTime>

namespace korvanda {

namespace g {
__numeros* numeros = nullptr;
}

__numeros::__numeros(DBConn* db) : cons(db) {}

int __numeros::doy_nuevo_numero()
{
    // The number and its time go in one insert: a database busy with another
    // program's write refuses both, and no row is ever left without its time.
    const QString fecha = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    const int numero = cons.ProximoCodigo(QStringLiteral("NUMERACION"), 0, QStringLiteral("numero"),
                                          {{QStringLiteral("fecha"), cons.StrQuoted(fecha)}});
    if (numero <= 0)
        throw EDatabaseError(QStringLiteral("No se pudo obtener un nuevo número de mensaje"));
    return numero;
}

} // namespace korvanda
