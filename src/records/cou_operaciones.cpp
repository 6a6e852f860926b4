/*
 * Finds a courier operation's code by the exact name given, quoted into the query; the query
 * object is a member, reused between calls.
 */
#include "cou_operaciones.h"

#include "catalogo_comun.h"

namespace korvanda {

namespace g {
__couoperaciones* couoperaciones = nullptr;
}

__couoperaciones::__couoperaciones(DBConn* db) : cons(db, true) {}

QString __couoperaciones::doy_codigo(const QString& nom)
{
    return primer_texto(cons, {QStringLiteral("select * from COUOPERACIONES where nombre=") + cons.StrQuoted(nom)},
                        QStringLiteral("codigo"));
}

} // namespace korvanda
