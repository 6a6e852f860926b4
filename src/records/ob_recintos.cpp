/*
 * Reads the RECINTOS table, either for one value of a row (name, code or aduana) or to fill a
 * combo with names or codes. Everything goes through the one query cons, and both combo fillers
 * empty the combo first and close the query after their loop.
 */
#include "ob_recintos.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__recintos* recintos = nullptr;
__recintos* recintos_ds = nullptr;
}

__recintos::__recintos(DBConn* db) : cons(db, true) {}

QString __recintos::doy_nombre(int codigo)
{
    return primer_texto(cons, {QStringLiteral("select nombre from RECINTOS where codigo=") + QString::number(codigo)},
                        QStringLiteral("nombre"));
}

int __recintos::doy_codigo(const QString& nombre)
{
    return primer_entero(cons, {QStringLiteral("select codigo from RECINTOS where nombre=") + cons.StrQuoted(nombre)},
                         QStringLiteral("codigo"));
}

int __recintos::doy_aduana(int codigo)
{
    return primer_entero(cons, {QStringLiteral("select aduana from RECINTOS where codigo=") + QString::number(codigo)},
                         QStringLiteral("aduana"));
}

void __recintos::cargo_combo(QComboBox* combo, int _aduana, bool def)
{
    vacio_combo(combo);
    QStringList l{QStringLiteral("select nombre from RECINTOS")};
    // The parentheses keep the "or" together when def adds its condition, because "and" binds
    // tighter. For _aduana 12 with def, rows of 12 and of 99 must both have htoh 'D'; without
    // them, those of 12 would pass with any htoh.
    if (_aduana != 0)
        l << QStringLiteral("where (aduana=") + QString::number(_aduana) << QStringLiteral("or aduana=99)");
    if (def)
        l << (_aduana != 0 ? QStringLiteral(" and htoh=") : QStringLiteral(" where htoh=")) + cons.StrQuoted(QStringLiteral("D"));
    abro_consulta(cons, l);
    for (; !cons.Eof(); cons.Next())
        agrego_item(combo, cons.FieldByName(QStringLiteral("nombre")).AsString());
    cons.Close();
    // A single name is selected at once; with none or several the user has to choose.
    combo->setCurrentIndex(combo->count() == 1 ? 0 : -1);
}

void __recintos::cargo_combo_codigo(QComboBox* combo, int _aduana)
{
    vacio_combo(combo);
    QStringList l{QStringLiteral("select codigo from RECINTOS")};
    if (_aduana != 0)
        l << QStringLiteral("where aduana=") + QString::number(_aduana) << QStringLiteral("or aduana=99");
    abro_consulta(cons, l);
    // Codes are padded on the left to four characters, so 57 becomes two blanks and "57"; code
    // that reads the item's text back must allow for the blanks.
    for (; !cons.Eof(); cons.Next())
        agrego_item(combo, QString::number(cons.FieldByName(QStringLiteral("codigo")).AsInteger()).rightJustified(4, QLatin1Char(' ')));
    cons.Close();
    sin_seleccion(combo);
}

} // namespace korvanda
