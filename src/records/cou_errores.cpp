/*
 * Keeps the rows of ERRORES and shows them in a tree widget. A row is tied to its record by tipo
 * and id together, and carries the number of its message so that older ones can be dropped by
 * number. The methods share one query object, cons: the two list methods open it, and agrego_filas
 * reads it to the end and closes it. A list therefore cannot be filled while another reading of
 * cons is under way.
 */
#include "cou_errores.h"

#include "ListViewEx.h"
#include "ob_errores_dna.h"

#include <QTreeWidget>

namespace korvanda {

namespace g {
__errores* errores = nullptr;
}

__errores::__errores(DBConn* db) : cons(db), anchos_(QStringLiteral("ERRORES"), db) {}

void __errores::elimino_errores_anteriores(const QString& prefijo, int id, int nro_envio)
{
    // The comparison is strict: with nro_envio 7, rows of messages 5 and 6 go, and those of 7 or
    // later stay.
    ejecuto_sentencia(cons, {QStringLiteral("delete from ERRORES"), QStringLiteral("where tipo=") + cons.StrQuoted(prefijo),
                             QStringLiteral("and id=") + QString::number(id),
                             QStringLiteral("and mensaje<") + QString::number(nro_envio)});
}

void __errores::alta_error(const QString& prefijo, int id, int nro_envio, int error, const QString& texto,
                           const QString& tipo)
{
    anchos_.preparo(cons.Database);
    // Text goes through corto under its column's name first and is quoted last, so the quoting
    // always wraps the final value.
    auto t = [&](const char* columna, const QString& valor) { return cons.StrQuoted(anchos_.corto(QLatin1String(columna), valor)); };
    ejecuto_sentencia(cons, {QStringLiteral("insert into ERRORES (id,tipo,error,texto,mensaje,tipo_err) values (")
                                 + QString::number(id) + QLatin1Char(',') + t("tipo", prefijo) + QLatin1Char(',')
                                 + QString::number(error) + QLatin1Char(',') + t("texto", texto) + QLatin1Char(',')
                                 + QString::number(nro_envio) + QLatin1Char(',') + t("tipo_err", tipo) + QLatin1Char(')')});
}

bool __errores::tiene_errores(const QString& prefijo, int id)
{
    abro_consulta(cons, {QStringLiteral("select * from ERRORES"), QStringLiteral("where id=") + QString::number(id),
                         QStringLiteral("and tipo=") + cons.StrQuoted(prefijo)});
    // The answer is taken before closing, which leaves cons free for the next method.
    const bool hay = !cons.Eof();
    cons.Close();
    return hay;
}

// Expects cons open on a query that yields numero, error, texto and tipo_err. Type W gives image
// 1, anything else 0.
void __errores::agrego_filas(QTreeWidget* lista)
{
    // the code's description is read while this query is still open: a second
    // query object on the same connection
    for (; !cons.Eof(); cons.Next()) {
        const int codigo = cons.FieldByName(QStringLiteral("error")).AsInteger();
        const bool aviso = cons.FieldByName(QStringLiteral("tipo_err")).AsString() == QLatin1String("W");
        agrego_fila(lista, cons.FieldByName(QStringLiteral("numero")).AsString(),
                    {g::errores_dna ? g::errores_dna->doy_nombre(codigo) : QString(), cons.FieldByName(QStringLiteral("texto")).AsString()},
                    aviso ? 1 : 0);
    }
    cons.Close();
}

void __errores::cargo_lista(const QString& prefijo, int id, QTreeWidget* lista)
{
    lista->clear();
    abro_consulta(cons, {QStringLiteral("select e.*, c.numero from ERRORES e, CONOCIMIENTOS c"),
                         QStringLiteral("where c.id=") + QString::number(id), QStringLiteral("and e.id = c.id"),
                         QStringLiteral("and tipo=") + cons.StrQuoted(prefijo), QStringLiteral("order by e.mensaje desc")});
    agrego_filas(lista);
}

void __errores::cargo_lista_general(int manifiesto, QTreeWidget* lista)
{
    lista->clear();
    // The joins are inner, so a waybill without errors gives no row.
    abro_consulta(cons, {QStringLiteral("select c.numero, e.* "),
                         QStringLiteral("from MANIFIESTOS m,  CONOCIMIENTOS  c,  ERRORES  e "),
                         QStringLiteral("where m.id = ") + QString::number(manifiesto),
                         QStringLiteral("and c.Manifiesto = m.Id"), QStringLiteral("and e.id = c.id"),
                         QStringLiteral("order by c.numero, e.id desc")});
    agrego_filas(lista);
}

} // namespace korvanda
