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
    if (!abro_consulta(cons, {QStringLiteral("select * from TIPOS_MERCADERIAS where codigo=") + cons.StrQuoted(cod)}))
        return {};
    return cons.FieldByName(QStringLiteral("descripcion")).AsString();
}

QString __tipos_mercaderia::doy_codigo(const QString& nom)
{
    if (!abro_consulta(cons, {QStringLiteral("select * from TIPOS_MERCADERIAS where descripcion=") + cons.StrQuoted(nom)}))
        return {};
    return cons.FieldByName(QStringLiteral("codigo")).AsString();
}

void __tipos_mercaderia::CargoComboCodigo(QComboBox* combo)
{
    lleno_combo(combo, cons, {QStringLiteral("select codigo from TIPOS_MERCADERIAS order by codigo")}, QStringLiteral("codigo"));
}

void __tipos_mercaderia::CargoComboNombre(QComboBox* combo)
{
    lleno_combo(combo, cons, {QStringLiteral("select descripcion from TIPOS_MERCADERIAS order by descripcion")},
                QStringLiteral("descripcion"));
}

} // namespace korvanda
