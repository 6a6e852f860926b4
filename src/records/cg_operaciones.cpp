/*
 * Looks up the name stored in OPER for an operation code, giving empty text when no row has that
 * code.
 */
#include "cg_operaciones.h"

#include "catalogo_comun.h"

namespace korvanda {

namespace g {
__operaciones* oper = nullptr;
}

__operaciones::__operaciones(DBConn* db) : cons(db, true) {}

QString __operaciones::doy_nombre(const QString& cod)
{
    return primer_texto(cons, {QStringLiteral("select * from OPER where codigo=") + cons.StrQuoted(cod)},
                        QStringLiteral("nombre"));
}

} // namespace korvanda
