/*
 * Translates between a goods type's text code and its description, and fills one combo with codes
 * and another with descriptions. What the methods call the name is the column descripcion, so
 * doy_nombre and doy_codigo are opposite look-ups on the same pair of columns.
 */
#include "ob_tipos_mercaderia.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__tipos_mercaderia* tipos_mercaderia = nullptr;
}

__tipos_mercaderia::__tipos_mercaderia(DBConn* db) : cons(db, true) {}

QString __tipos_mercaderia::doy_nombre(const QString& cod)
{
    return primer_texto(cons, {QStringLiteral("select * from TIPOS_MERCADERIAS where codigo=") + cons.StrQuoted(cod)},
                        QStringLiteral("descripcion"));
}

QString __tipos_mercaderia::doy_codigo(const QString& nom)
{
    return primer_texto(cons, {QStringLiteral("select * from TIPOS_MERCADERIAS where descripcion=") + cons.StrQuoted(nom)},
                        QStringLiteral("codigo"));
}

void __tipos_mercaderia::CargoComboCodigo(QComboBox* combo)
{
    lleno_combo(combo, cons, {QStringLiteral("select codigo from TIPOS_MERCADERIAS order by codigo")}, QStringLiteral("codigo"));
}

void __tipos_mercaderia::CargoComboNombre(QComboBox* combo)
{
    // The sort is by description, so row 0 here need not be row 0 of the code combo.
    lleno_combo(combo, cons, {QStringLiteral("select descripcion from TIPOS_MERCADERIAS order by descripcion")},
                QStringLiteral("descripcion"));
}

} // namespace korvanda
