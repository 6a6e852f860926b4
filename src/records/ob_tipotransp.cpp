/*
 * Looks up transport types by number or by name and fills a combo with the names, using the
 * instance's own query cons. The filler passes no code column to lleno_combo; doy_codigo turns a
 * chosen name back into its code.
 */
#include "ob_tipotransp.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__tipo_transporte* tipo_transporte = nullptr;
// A second pointer of the same type, also null until assigned.
__tipo_transporte* tipo_transporte_ds = nullptr;
}

__tipo_transporte::__tipo_transporte(DBConn* db) : cons(db, true) {}

QString __tipo_transporte::doy_nombre(int cod)
{
    return primer_texto(cons, {QStringLiteral("select * from TIPO_DOC where codigo=") + QString::number(cod)},
                        QStringLiteral("nombre"));
}

int __tipo_transporte::doy_codigo(const QString& nom)
{
    return primer_entero(cons, {QStringLiteral("select * from TIPO_DOC where nombre=") + cons.StrQuoted(nom)},
                         QStringLiteral("codigo"));
}

void __tipo_transporte::cargo_combo(QComboBox* combo)
{
    lleno_combo(combo, cons, {QStringLiteral("select * from TIPO_DOC")}, QStringLiteral("nombre"));
}

} // namespace korvanda
