/*
 * Translates between a dangerous substance's code and its name and fills a combo with the names.
 * The methods build their SQL and run it through the one shared query cons, so a caller must not
 * be reading a result from it when calling them.
 */
#include "ob_sustpeli.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__sust_peli* sust_peli = nullptr;
}

__sust_peli::__sust_peli(DBConn* db) : cons(db, true) {}

QString __sust_peli::doy_nombre(const QString& cod)
{
    return primer_texto(cons, {QStringLiteral("select * from SUST_PELI where codigo=") + cons.StrQuoted(cod)},
                        QStringLiteral("nombre"));
}

QString __sust_peli::doy_codigo(const QString& nom)
{
    return primer_texto(cons, {QStringLiteral("select * from SUST_PELI where nombre=") + cons.StrQuoted(nom)},
                        QStringLiteral("codigo"));
}

void __sust_peli::cargo_combo(QComboBox* combo)
{
    lleno_combo(combo, cons, {QStringLiteral("select * from SUST_PELI")}, QStringLiteral("nombre"));
}

} // namespace korvanda
