/*
 * Each answer is inserted with an empty aplicada, and the record handed back carries the
 * transaction, date and time that later find the same row to mark it. The two readers rebuild that
 * record from the table, so an answer can be marked by another run of the program than the one
 * that stored it. All of it works on the shared connection g::base_datos, and the insert needs
 * that connection to have no transaction open.
 */
#include "cou_respuestas_dna.h"

#include "DBobj.h"
#include "QndQuery.h"

#include <QDateTime>

namespace korvanda {

namespace {

constexpr int largo_transaccion = 20;

// The reverse of the insert: the kind is stored as the one character of its TTipoAdeudo value, and
// an empty one reads as guia. The answer's text is the one field not trimmed, so it comes back as
// the column holds it.
TRespuestaDnaAnotada leo_fila(const TQndQuery& q)
{
    TRespuestaDnaAnotada r;
    r.idTransaccion = q.FieldByName("idtransaccion").AsString().trimmed();
    const QString t = q.FieldByName("tipo").AsString().trimmed();
    r.tipo = t.isEmpty() ? TTipoAdeudo::guia : TTipoAdeudo(t.at(0).toLatin1());
    r.fecha = q.FieldByName("fecha").AsString().trimmed();
    r.hora = q.FieldByName("hora").AsString().trimmed();
    r.respuesta = q.FieldByName("respuesta").AsString();
    r.aplicada = q.FieldByName("aplicada").AsString().trimmed();
    return r;
}

// Transaction, date and time together pick the row. They must be the values that were written,
// which is why callers pass a record from the insert or from a read.
QString donde(TQndQuery& q, const TRespuestaDnaAnotada& r)
{
    return QStringLiteral("where idtransaccion=") + q.StrQuoted(r.idTransaccion) + QStringLiteral(" and fecha=") +
           q.StrQuoted(r.fecha) + QStringLiteral(" and hora=") + q.StrQuoted(r.hora);
}

} // namespace

bool anoto_respuesta_dna(const QString& idTransaccion, TTipoAdeudo tipo, const QString& respuesta,
                         TRespuestaDnaAnotada* anotada)
{
    TRespuestaDnaAnotada r;
    // Cut before the record is used, so that the row and the record handed back hold the same key.
    r.idTransaccion = idTransaccion.trimmed().left(largo_transaccion);
    r.tipo = tipo;
    const QDateTime ahora = QDateTime::currentDateTime();
    r.fecha = ahora.toString(QStringLiteral("yyyyMMdd"));
    r.hora = ahora.toString(QStringLiteral("HH:mm:ss.zzz"));
    r.respuesta = respuesta;
    // Inside a transaction already open, the answer would be lost if that one rolled back, so it
    // is refused here instead of joining it.
    if (!g::base_datos || !g::base_datos->conectado() || g::base_datos->en_transaccion())
        return false;
    try {
        TTransaccion transaccion(g::base_datos);
        TQndQuery q(g::base_datos);
        ejecuto_sentencia(q, {QStringLiteral("insert into RESPUESTAS_DNA (idtransaccion,tipo,fecha,hora,respuesta,aplicada) "
                                             "values (") +
                                  q.StrQuoted(r.idTransaccion) + QLatin1Char(',') +
                                  q.StrQuoted(QString(QLatin1Char(char(tipo)))) + QLatin1Char(',') + q.StrQuoted(r.fecha) +
                                  QLatin1Char(',') + q.StrQuoted(r.hora) + QLatin1Char(',') + q.StrQuoted(respuesta) +
                                  QLatin1Char(',') + q.StrQuoted(QString()) + QLatin1Char(')')});
        transaccion.commit();
    } catch (const std::exception& e) {
        qWarning("Respuesta de DNA de la transaccion %s no registrada: %s", qUtf8Printable(r.idTransaccion), e.what());
        return false;
    }
    // Filled only after the commit: on false the caller's record is untouched.
    if (anotada)
        *anotada = r;
    return true;
}

void marco_respuesta_aplicada(const TRespuestaDnaAnotada& r)
{
    TQndQuery q(g::base_datos);
    ejecuto_sentencia(q, {QStringLiteral("update RESPUESTAS_DNA set aplicada=") +
                              q.StrQuoted(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"))),
                          donde(q, r)});
}

void marco_aplicada_o_dejo(const TRespuestaDnaAnotada& r)
{
    try {
        marco_respuesta_aplicada(r);
    } catch (const std::exception& e) {
        qWarning("Respuesta de DNA de la transaccion %s sin marcar como aplicada: %s", qUtf8Printable(r.idTransaccion),
                 e.what());
    }
}

QList<TRespuestaDnaAnotada> respuestas_sin_aplicar()
{
    QList<TRespuestaDnaAnotada> r;
    TQndQuery q(g::base_datos);
    // Null and empty both count as not applied. Date and time are text of fixed width, largest
    // unit first, so ordering them as text is ordering them by time.
    q.SQL << QStringLiteral("select * from RESPUESTAS_DNA")
          << QStringLiteral("where aplicada is null or aplicada=") + q.StrQuoted(QString())
          << QStringLiteral("order by fecha, hora");
    for (q.Open(); !q.Eof(); q.Next())
        r << leo_fila(q);
    return r;
}

std::optional<TRespuestaDnaAnotada> ultima_respuesta_dna(const QString& idTransaccion)
{
    TQndQuery q(g::base_datos);
    std::optional<TRespuestaDnaAnotada> r;
    q.SQL << QStringLiteral("select * from RESPUESTAS_DNA")
          << QStringLiteral("where idtransaccion=") + q.StrQuoted(idTransaccion.trimmed())
          << QStringLiteral("order by fecha, hora");
    // Rows come oldest first and each overwrites the one before, so the last one read remains;
    // with no rows the result stays empty.
    for (q.Open(); !q.Eof(); q.Next())
        r = leo_fila(q);
    return r;
}

} // namespace korvanda
