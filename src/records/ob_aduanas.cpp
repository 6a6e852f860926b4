#include "ob_aduanas.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__aduanas* aduanas = nullptr;
}

__aduanas::__aduanas(DBConn* db) : cons(db, true) {}

int __aduanas::doy_codigo(const QString& nom)
{
    return primer_entero(cons, {QStringLiteral("select codigo from ADUANAS where nombre=") + cons.StrQuoted(nom)},
                         QStringLiteral("codigo"));
}

QString __aduanas::doy_nombre(int cod)
{
    return primer_texto(cons, {QStringLiteral("select nombre from ADUANAS where codigo=") + QString::number(cod)},
                        QStringLiteral("nombre"));
}

void __aduanas::cargo_combo(QComboBox* combo, const QDate& fecha)
{
    // Callers pass "no date" as the date type's zero; day 10 of its epoch is
    // the last day that still means no date.
    const bool con_fecha = fecha.isValid() && fecha > QDate(1899, 12, 30).addDays(10);
    const QString f = con_fecha ? fecha.toString(QStringLiteral("yyyyMMdd")) : QString();
    QStringList l{QStringLiteral("select codigo, nombre from ADUANAS")};
    if (con_fecha)
        l << QStringLiteral("where desde<=") + cons.StrQuoted(f) << QStringLiteral("and hasta>=") + cons.StrQuoted(f);
    l << QStringLiteral("order by nombre");
    lleno_combo(combo, cons, l, QStringLiteral("nombre"), QStringLiteral("codigo"));
}

} // namespace korvanda
