#include "cg_operaciones.h"

#include "catalogo_comun.h"

namespace korvanda {

namespace g {
__operaciones* oper = nullptr;
}

__operaciones::__operaciones(DBConn* db) : cons(db, true) {}

QString __operaciones::doy_nombre(const QString& cod)
{
    if (!abro_consulta(cons, {QStringLiteral("select * from OPER where codigo=") + cons.StrQuoted(cod)}))
        return {};
    return cons.FieldByName(QStringLiteral("nombre")).AsString();
}

} // namespace korvanda
