#include "ob_errores_dna.h"

namespace korvanda {

namespace g {
__errores_dna* errores_dna = nullptr;
}

__errores_dna::__errores_dna(DBConn* db) : cons(db), cons1(db) {}

bool __errores_dna::existe(int cod)
{
    cons.Close();
    cons.SQL.clear();
    cons.SQL << QStringLiteral("select * from DUA00047 where codigo=") + QString::number(cod);
    cons.Open();
    const bool hay = !cons.Eof();
    cons.Close();
    return hay;
}

void __errores_dna::alta_error(int codigo, const QString& texto, const QString& tranca)
{
    cons.Close();
    cons.SQL.clear();
    // the description is cut to its column, or PostgreSQL refuses the row
    cons.SQL << QStringLiteral("insert into DUA00047 (codigo,nombre,tranca) values (") + QString::number(codigo)
                    + QLatin1Char(',') + cons.StrQuoted(texto.left(250)) + QLatin1Char(',')
                    + cons.StrQuoted(tranca.left(1)) + QLatin1Char(')');
    try {
        cons.ExecSQL();
    } catch (const EDatabaseError&) {
    }
}

QString __errores_dna::doy_nombre(int cod)
{
    cons.Close();
    cons.SQL.clear();
    cons.SQL << QStringLiteral("select nombre from DUA00047 where codigo=") + QString::number(cod);
    cons.Open();
    const QString nombre = cons.Eof() ? QStringLiteral("Codigo de error no determinado")
                                      : cons.FieldByName(QStringLiteral("nombre")).AsString();
    cons.Close();
    return nombre;
}

} // namespace korvanda
