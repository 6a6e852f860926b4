/*
 * Tests for a code in DUA00047, adds one with its texts, or turns one into its text. The methods
 * share the query cons, so the two look-ups take what they need from its result and close it
 * before returning.
 */
#include "ob_errores_dna.h"

namespace korvanda {

namespace g {
__errores_dna* errores_dna = nullptr;
}

__errores_dna::__errores_dna(DBConn* db) : cons(db), cons1(db), anchos_(QStringLiteral("DUA00047"), db) {}

bool __errores_dna::existe(int cod)
{
    const bool hay = abro_consulta(cons, {QStringLiteral("select * from DUA00047 where codigo=") + QString::number(cod)});
    cons.Close();
    return hay;
}

void __errores_dna::alta_error(int codigo, const QString& texto, const QString& tranca)
{
    // the description is cut to its column, or PostgreSQL refuses the row
    anchos_.preparo(cons.Database);
    // The value is cut first and quoted afterwards; the other way round the cut could take off the
    // closing quote.
    auto t = [&](const char* columna, const QString& valor) { return cons.StrQuoted(anchos_.corto(QLatin1String(columna), valor)); };
    ejecuto_sin_error(cons, {QStringLiteral("insert into DUA00047 (codigo,nombre,tranca) values (") + QString::number(codigo)
                                 + QLatin1Char(',') + t("nombre", texto) + QLatin1Char(',') + t("tranca", tranca)
                                 + QLatin1Char(')')});
}

QString __errores_dna::doy_nombre(int cod)
{
    // The text is copied before cons closes; an unknown code gives the fixed phrase.
    const QString nombre = abro_consulta(cons, {QStringLiteral("select nombre from DUA00047 where codigo=") + QString::number(cod)})
        ? cons.FieldByName(QStringLiteral("nombre")).AsString()
        : QStringLiteral("Codigo de error no determinado");
    cons.Close();
    return nombre;
}

} // namespace korvanda
