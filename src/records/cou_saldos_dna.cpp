/*
 * Settles what a transaction owes after its answer was applied. The owed records are read first,
 * each document of the message is then released, owed again or left alone by what the answer said
 * of it, and the closing step reads the owed records afresh to keep or remove the record in
 * process. That closing step also serves on its own, and the bulk clean-up applies the same test
 * to every record in process.
 */
#include "cou_saldos_dna.h"

#include "DBobj.h"
#include "QndQuery.h"
#include "cou_manifiesto.h"

namespace korvanda {

namespace {

// What a document is called in the reason of its release.
QString nombre_de_tipo(TTipoAdeudo tipo)
{
    switch (tipo) {
    case TTipoAdeudo::dex: return QStringLiteral("la declaracion");
    case TTipoAdeudo::asociacion: return QStringLiteral("la asociacion");
    case TTipoAdeudo::simplificada: return QStringLiteral("la declaracion simplificada");
    case TTipoAdeudo::guia: break;
    }
    return QStringLiteral("la guia");
}

// An association not named in the answer to transaction T1, for example, gives "DNA respondio la
// transaccion T1 sin aceptar la asociacion"; a waybill gives "sin numerar la guia".
QString motivo_liberacion(const TAdeudo& a, TDichoDocumento dicho)
{
    if (dicho == TDichoDocumento::rechazado)
        return QStringLiteral("DNA rechazo %1 en la transaccion %2").arg(nombre_de_tipo(a.tipo), a.idTransaccion);
    return QStringLiteral("DNA respondio la transaccion %1 sin %2 %3")
        .arg(a.idTransaccion, a.tipo == TTipoAdeudo::asociacion ? QStringLiteral("aceptar") : QStringLiteral("numerar"),
             nombre_de_tipo(a.tipo));
}

// The pointer points into the list passed in, so it holds only while that list lives unchanged.
const TAdeudo* busco(const QList<TAdeudo>& adeudos, TTipoAdeudo tipo, int documento, int orden)
{
    for (const TAdeudo& a : adeudos)
        if (a.tipo == tipo && a.documento == documento && a.orden == orden)
            return &a;
    return nullptr;
}

// This program answered or released transaction `transaccion` (SQL): a
// record in process of it that owes nothing is no longer in process.
QString respondida_aqui(const QString& transaccion)
{
    return QStringLiteral("(exists (select 1 from RESPUESTAS_DNA r where r.idtransaccion=") + transaccion +
           QStringLiteral(") or exists (select 1 from ADEUDOS_DNA_LIBERADOS l where l.idtransaccion=") + transaccion +
           QStringLiteral("))");
}

bool es_de_este_programa(TQndQuery& q, const QString& idTransaccion)
{
    const bool hay = abro_consulta(q, {QStringLiteral("select 1 as hay where ") + respondida_aqui(q.StrQuoted(idTransaccion))});
    q.Close();
    return hay;
}

} // namespace

const TAdeudo* TSaldoTransaccion::adeudado(TTipoAdeudo tipo, int documento, int orden) const
{
    return busco(adeudados, tipo, documento, orden);
}

bool TSaldoTransaccion::liberado(TTipoAdeudo tipo, int documento, int orden) const
{
    return busco(liberados, tipo, documento, orden) != nullptr;
}

TSaldoTransaccion saldo_respuesta(const QString& idTransaccion, TAlcanceRespuesta alcance,
                                  const QList<TDocumentoRespondido>& documentos, int id_manifiesto)
{
    const QString transaccion = idTransaccion.trimmed();
    TSaldoTransaccion r;
    // A snapshot from before any release: the pointers found in it stay good through the loop,
    // since releasing or owing again does not alter this list.
    const QList<TAdeudo> antes = adeudos_de_transaccion(transaccion);
    for (const TDocumentoRespondido& d : documentos) {
        const TAdeudo& documento = d.documento;
        const TAdeudo* debe = busco(antes, documento.tipo, documento.documento, documento.orden);
        // Unless the answer covers the whole message nothing is released, and the loop goes on to
        // the next document.
        if (alcance != TAlcanceRespuesta::mensaje) {
            // customs may still register what it has not answered: one
            // released meanwhile owes again
            if (!debe && d.dicho == TDichoDocumento::no_nombrado && !documento.referencia.isEmpty()) {
                // Owed again under this transaction and without a number, whatever number the
                // caller's copy carried.
                TAdeudo a = documento;
                a.idTransaccion = transaccion;
                a.numero.clear();
                anoto_adeudo(a);
            }
            continue;
        }
        // only what this message owes without a number, as the table keeps
        // it: a number customs gave is never let go
        if (d.dicho == TDichoDocumento::nombrado || !debe || !debe->numero.isEmpty() || debe->en_archivo)
            continue;
        // A failed release is noted in fallas and the loop continues, so one document does not
        // stop the release of the others.
        try {
            libero_adeudo(*debe, motivo_liberacion(*debe, d.dicho));
            r.liberados << *debe;
        } catch (const std::exception& e) {
            r.fallas << QStringLiteral("%1 (%2)").arg(debe->referencia, QString::fromUtf8(e.what()));
        }
    }
    // Runs after the releases, so its list no longer counts what they settled. Only its two
    // results are copied, because liberados and fallas were gathered here.
    const TSaldoTransaccion cierre = cierro_transaccion(transaccion, id_manifiesto, alcance == TAlcanceRespuesta::mensaje);
    r.adeudados = cierre.adeudados;
    r.en_proceso = cierre.en_proceso;
    return r;
}

TSaldoTransaccion cierro_transaccion(const QString& idTransaccion, int id_manifiesto, bool respondida)
{
    const QString transaccion = idTransaccion.trimmed();
    TSaldoTransaccion r;
    r.adeudados = adeudos_de_transaccion(transaccion);
    __manifiesto m;
    if (!r.adeudados.isEmpty()) {
        // With no manifest given, or when adding to it returns false, the transaction still counts
        // as in process if a record of it already exists.
        r.en_proceso = (id_manifiesto > 0 && m.agrego_en_proceso(id_manifiesto, transaccion)) ||
                       m.doy_id_por_IdTransaccion(transaccion) > 0;
        return r;
    }
    TQndQuery q(g::base_datos);
    // Owing nothing is not enough to remove the record: either the answer just applied spoke of
    // the whole message, or an answer or release is on record. Otherwise it stays.
    if (m.doy_id_por_IdTransaccion(transaccion) > 0 && (respondida || es_de_este_programa(q, transaccion)))
        m.elimino_transaccion(transaccion);
    // Looked up again after the removal, so the result tells what the table holds now.
    r.en_proceso = m.doy_id_por_IdTransaccion(transaccion) > 0;
    return r;
}

int limpio_en_proceso_saldados()
{
    QStringList saldadas;
    {
        // The transactions are gathered first and this query ends with its block, so no read of
        // PENDIENTES is open while records are removed from it below.
        TQndQuery q(g::base_datos);
        q.SQL << QStringLiteral("select p.idtransaccion from PENDIENTES p")
              << QStringLiteral("where not exists (select 1 from ADEUDOS_DNA a where a.idtransaccion=p.idtransaccion)")
              << QStringLiteral("and ") + respondida_aqui(QStringLiteral("p.idtransaccion"));
        for (q.Open(); !q.Eof(); q.Next())
            saldadas << q.FieldByName(QStringLiteral("idtransaccion")).AsString().trimmed();
    }
    int limpias = 0;
    for (const QString& t : std::as_const(saldadas)) {
        // what this station's file still owes keeps it
        if (!adeudos_de_transaccion(t).isEmpty())
            continue;
        __manifiesto().elimino_transaccion(t);
        ++limpias;
    }
    return limpias;
}

} // namespace korvanda
