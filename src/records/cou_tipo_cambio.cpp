/*
 * Keeps daily exchange rates in D0000008, found by date and currency name, and coefficients in
 * PESO, found by a short code. The methods share the single query object cons, so a lookup copies
 * its answer into a local and closes the query before returning. Rate lookups start in busco,
 * while the two PESO methods build their own statements.
 */
#include "cou_tipo_cambio.h"

#include "obj_Monedas.h"

namespace korvanda {

namespace g {
__cou_tipo_cambio* cou_tipo_cambio = nullptr;
}

// PESO.Cod holds at most three characters.
static constexpr int largo_cod_peso = 3;

__cou_tipo_cambio::__cou_tipo_cambio(DBConn* db)
    : cons(std::make_unique<TQndQuery>(db))
{
}

// Leaves cons open on the matching row, or at Eof when there is none; the caller reads it and must
// close it.
void __cou_tipo_cambio::busco(const QDate& fecha, const QString& moneda)
{
    abro_consulta(*cons, {QStringLiteral("select * from D0000008 where fecha=") + cons->fecha_sql(fecha),
                          QStringLiteral(" and moneda=") + cons->StrQuoted(moneda)});
}

bool __cou_tipo_cambio::esta_valor(const QDate& fecha, const QString& moneda)
{
    busco(fecha, moneda);
    const bool r = !cons->Eof();
    cons->Close();
    return r;
}

double __cou_tipo_cambio::valor_real(const QDate& fecha, const QString& moneda)
{
    busco(fecha, moneda);
    double r;
    // A stored row wins even if its rate is 0. The currency table is consulted only when the day
    // has no row, and while g::monedas is null the fallback is 0 for the dollar too.
    if (!cons->Eof())
        r = cons->FieldByName(QStringLiteral("valor")).AsFloat();
    else
        r = (g::monedas && g::monedas->doy_codigo(moneda) == 840) ? 1.0 : 0.0;
    cons->Close();
    return r;
}

bool __cou_tipo_cambio::alta(const QDate& fecha, const QString& moneda, double valor)
{
    busco(fecha, moneda);
    const bool existe = !cons->Eof();
    cons->Close();
    // Fixed notation with a decimal point in every locale, as SQL needs: 3.75 becomes 3.7500, and
    // 0.00004 rounds to 0.0000.
    const QString texto = QString::number(valor, 'f', 4);
    // The insert names no columns, so its values must follow the table's order: date, currency,
    // rate.
    if (!existe)
        ejecuto_sentencia(*cons, {QStringLiteral("insert into D0000008 values (") + cons->fecha_sql(fecha) + QLatin1Char(','),
                                  cons->StrQuoted(moneda) + QLatin1Char(','), texto + QLatin1Char(')')});
    else
        ejecuto_sentencia(*cons, {QStringLiteral("update D0000008 set valor=") + texto + QLatin1Char(' '),
                                  QStringLiteral("where fecha=") + cons->fecha_sql(fecha),
                                  QStringLiteral(" and moneda=") + cons->StrQuoted(moneda)});
    return true;
}

void __cou_tipo_cambio::grabo_coef_peso(const QString& cod, double coef)
{
    // Cut exactly as doy_coef_peso cuts it, so a four-letter code such as ABCD is both stored and
    // found as ABC.
    const QString c = cons->StrQuoted(cod.left(largo_cod_peso));
    cons->Close();
    // a failure between the two statements keeps the earlier coefficient
    TTransaccion t(cons->Database);
    ejecuto_sentencia(*cons, {QStringLiteral("Delete from PESO"), QStringLiteral("Where Cod = ") + c});
    ejecuto_sentencia(*cons, {QStringLiteral("Insert into PESO"),
                              QStringLiteral("VALUES(") + c + QLatin1Char(',') + TQndQuery::FloatToStr(coef) + QLatin1Char(')')});
    t.commit();
    cons->Close();
}

double __cou_tipo_cambio::doy_coef_peso(const QString& cod)
{
    abro_consulta(*cons, {QStringLiteral("Select * from PESO"),
                          QStringLiteral("Where Cod = ") + cons->StrQuoted(cod.left(largo_cod_peso))});
    const double r = cons->Eof() ? 0.0 : cons->FieldByName(QStringLiteral("coef")).AsFloat();
    cons->Close();
    return r;
}

} // namespace korvanda
