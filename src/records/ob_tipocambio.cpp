/*
 * Reads exchange rates by day and key, or the newest by key, through one query object that both
 * look-ups open and close. A missing rate comes back as 0.0, so a caller must test for it before
 * dividing.
 */
#include "ob_tipocambio.h"

namespace korvanda {

namespace g {
__tipocambio* tipocambio = nullptr;
}

__tipocambio::__tipocambio(DBConn* db)
    : cons(std::make_unique<TQndQuery>(db))
{
}

double __tipocambio::doy_valor(const QDate& fecha, const QString& moneda)
{
    abro_consulta(*cons, {QStringLiteral("select valor from D0000008"), QStringLiteral("where fecha=") + cons->fecha_sql(fecha),
                          QStringLiteral("and moneda=") + cons->StrQuoted(moneda)});
    const double r = cons->Eof() ? 0.0 : cons->Fields(0).AsFloat();
    cons->Close();
    return r;
}

double __tipocambio::doy_ultimo_valor(const QString& moneda)
{
    // Descending dates put the newest row first, so reading one row is enough.
    abro_consulta(*cons, {QStringLiteral("select * from D0000008"), QStringLiteral("where moneda=") + cons->StrQuoted(moneda),
                          QStringLiteral("order by fecha desc")});
    const double r = cons->Eof() ? 0.0 : cons->FieldByName(QStringLiteral("valor")).AsFloat();
    cons->Close();
    return r;
}

} // namespace korvanda
