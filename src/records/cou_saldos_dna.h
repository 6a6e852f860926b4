#pragma once
// What stays owed once customs answered a message, decided here for every
// kind of message (waybills, export declarations, associations, simplified
// declarations) and wherever its answer is applied: the send windows, the
// re-query of "Mensajes en Proceso", the answers finished at a start. The
// windows only show what this decides.
//
// A transaction is "in process" (PENDIENTES: listed in "Mensajes en Proceso"
// with its manifest, and the send window's warning) while something of it is
// owed (ADEUDOS_DNA, or this station's file of owed numbers). It leaves as
// soon as nothing is, whichever way that came about: an answer, a release, a
// recorded choice, a re-query; and every start, "Mensajes en Proceso" and the
// waybill send window clear what an earlier program or another station left.
// A record in process of a program that kept no owed numbers (its transaction
// has no answer and no release on record) says what this program does not
// know: it stays until a re-query's answer speaks of its waybills.

#include "cou_adeudos.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvanda {

// What an answer said of one document its message carried.
enum class TDichoDocumento {
    // the answer speaks of it: what it said was stored (and settled what the
    // document owed) or could not be, and then it stays owed
    nombrado,
    // customs refused it: it holds nothing of the message
    rechazado,
    // the answer does not name it
    no_nombrado,
};

// How far an answer speaks of its message.
enum class TAlcanceRespuesta {
    // a whole answer about the message: what it refused or did not name was
    // not registered by customs
    mensaje,
    // customs is still processing the message
    en_proceso,
    // no customs answer, or one that says nothing of the message as a whole
    ninguna,
};

struct TDocumentoRespondido {
    TAdeudo documento;
    TDichoDocumento dicho = TDichoDocumento::no_nombrado;
};

// What the transaction owes once its answer is settled.
struct TSaldoTransaccion {
    // owed no more without a number: free to be sent again
    // (ADEUDOS_DNA_LIBERADOS keeps why)
    QList<TAdeudo> liberados;
    // what the transaction still owes (table and file), in the order recorded
    QList<TAdeudo> adeudados;
    // the transaction stays in process
    bool en_proceso = false;
    // releases the database refused: those documents stay owed
    QStringList fallas;

    const TAdeudo* adeudado(TTipoAdeudo tipo, int documento, int orden = 0) const;
    bool liberado(TTipoAdeudo tipo, int documento, int orden = 0) const;
};

// After customs' answer to transaction `idTransaccion` was applied to the
// documents its message carried (`documentos`, as the sender read what the
// answer said of each): a whole answer (`mensaje`) frees every document it
// refused or did not name that is still owed without a number by this
// transaction; one it named stays as its entry left it (settled, or owed when
// not stored). An answer in process, or none, frees nothing: what the message
// carried stays owed, and a document it does not name that owes nothing
// (released meanwhile) owes again, when `documentos` name it (its
// `referencia`). Then the transaction's record in
// process is made to agree (cierro_transaccion); with `id_manifiesto` (a
// waybills message) it is recorded against that manifest while something is
// owed. Raises when the owed records cannot be read.
TSaldoTransaccion saldo_respuesta(const QString& idTransaccion, TAlcanceRespuesta alcance,
                                  const QList<TDocumentoRespondido>& documentos, int id_manifiesto = 0);

// The transaction's record in process made to agree with what it owes: cleared
// when nothing of it is owed and customs answered it (`respondida`: the
// answer just applied spoke of its documents) or this program has an answer
// or a release of it on record; recorded against `id_manifiesto` (> 0) when
// something is owed. What it still owes is returned. Raises when the records
// cannot be read or written.
TSaldoTransaccion cierro_transaccion(const QString& idTransaccion, int id_manifiesto = 0, bool respondida = false);

// Every record in process whose transaction owes nothing and that this
// program answered or released, cleared (a start, "Mensajes en Proceso", the
// send window). How many were cleared. Raises when the tables cannot be read.
int limpio_en_proceso_saldados();

} // namespace korvanda
