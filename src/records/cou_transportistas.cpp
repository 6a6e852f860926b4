/*
 * Looks up, saves and deletes carriers in TRANSPORTISTAS, and checks whether a manifest number is
 * already in MANIFIESTOSDECLARADOS. The name acts as the key, so the methods that search by it
 * first pass it through nombre_guardado, which gives the form in which salvo stored it. The column
 * widths behind that come from anchos_, while the queries share cons.
 */
#include "cou_transportistas.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__transportista* transportista = nullptr;
}

__transportista::__transportista(DBConn* db) : cons(db, true), anchos_(db, QStringLiteral("TRANSPORTISTAS")) {}

QString __transportista::nombre_guardado(const QString& nom)
{
    return anchos_.corto(QStringLiteral("nombre"), nom);
}

QString __transportista::doy_nombre(const QString& cod)
{
    return primer_texto(cons, {QStringLiteral("select * from TRANSPORTISTAS where ruc=") + cons.StrQuoted(cod)},
                        QStringLiteral("nombre"));
}

// The name is cut before the search: if the column held 10 characters, a name of 12 would be
// stored as its first 10 and the full text would not match it.
QString __transportista::doy_codigo(const QString& nom)
{
    return primer_texto(cons,
                        {QStringLiteral("select * from TRANSPORTISTAS where nombre=") + cons.StrQuoted(nombre_guardado(nom))},
                        QStringLiteral("ruc"));
}

QString __transportista::doy_prefijo(const QString& ruc)
{
    return primer_texto(cons, {QStringLiteral("select * from TRANSPORTISTAS where ruc=") + cons.StrQuoted(ruc)},
                        QStringLiteral("prefijo"));
}

QString __transportista::doy_nombre_por_prefijo(const QString& pref)
{
    return primer_texto(cons, {QStringLiteral("select * from TRANSPORTISTAS where prefijo=") + cons.StrQuoted(pref)},
                        QStringLiteral("nombre"));
}

QString __transportista::salvo(const QString& nombre, const QString& ruc, const QString& prefijo)
{
    // Each text is cut before it is quoted, since cutting afterwards could lose the closing quote.
    const QString n = cons.StrQuoted(nombre_guardado(nombre));
    const QString r = cons.StrQuoted(anchos_.corto(QStringLiteral("ruc"), ruc));
    const QString p = cons.StrQuoted(anchos_.corto(QStringLiteral("prefijo"), prefijo));
    // The search uses the cut name, the same text the insert writes. With the full name, an
    // overlong one would never be found and each save would add another row. Names that agree up
    // to the column width therefore count as one carrier.
    const bool existe = abro_consulta(cons, {QStringLiteral("select * from TRANSPORTISTAS where nombre=") + n});
    cons.Close();
    if (!existe)
        ejecuto_sentencia(cons, {QStringLiteral("insert into TRANSPORTISTAS (nombre,ruc,prefijo) values ("),
                                 n + QLatin1Char(','), r + QLatin1Char(','), p + QLatin1Char(')')});
    else
        ejecuto_sentencia(cons, {QStringLiteral("update TRANSPORTISTAS"), QStringLiteral("set ruc=") + r,
                                 QStringLiteral(", prefijo=") + p, QStringLiteral("where nombre=") + n});
    return {};
}

// Removes every row with that stored name; when none has it, nothing changes.
void __transportista::bajo(const QString& nom)
{
    ejecuto_sentencia(cons, {QStringLiteral("delete from TRANSPORTISTAS where nombre=") + cons.StrQuoted(nombre_guardado(nom))});
}

void __transportista::cargo_combo(QComboBox* combo)
{
    lleno_combo(combo, cons, {QStringLiteral("select * from TRANSPORTISTAS"), QStringLiteral("order by nombre")},
                QStringLiteral("nombre"));
}

bool __transportista::existe_manifiesto(const QString& numero)
{
    // The number belongs to another table, so it is compared as given, without the cutting that
    // carrier names get.
    const bool hay = abro_consulta(cons, {QStringLiteral("Select * from MANIFIESTOSDECLARADOS"),
                                          QStringLiteral("Where numero= ") + cons.StrQuoted(numero)});
    cons.Close();
    return hay;
}

void __transportista::Crear_tablas() {}

} // namespace korvanda
