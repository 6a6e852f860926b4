#pragma once
// The answers of customs as they came (table RESPUESTAS_DNA): every answer
// of a post or a re-query is committed, with its transaction and its kind,
// before any document is touched, and each document is then settled from
// that record. An answer that a kill, a lost server or a failure left
// unapplied is finished from here on the next start, or in "Mensajes en
// Proceso", on any station. Once applied it is marked so and kept: it is the
// trace of what customs said.

#include "cou_adeudos.h"

#include <QList>
#include <QString>
#include <optional>

namespace korvanda {

struct TRespuestaDnaAnotada {
    QString idTransaccion;
    TTipoAdeudo tipo = TTipoAdeudo::guia;
    QString fecha; // yyyyMMdd
    QString hora;  // HH:mm:ss.zzz: tells apart two answers of one transaction
    QString respuesta;
    // yyyyMMdd HH:mm:ss once applied; "" while it is not
    QString aplicada;
};

// Records an answer as it arrives, committed in its own transaction, outside
// any other of the program's connection. Never raises: false when the
// database does not take it (its numbers then go where the owed records go,
// see anoto_adeudo).
bool anoto_respuesta_dna(const QString& idTransaccion, TTipoAdeudo tipo, const QString& respuesta,
                         TRespuestaDnaAnotada* anotada = nullptr);
// Marks the answer applied: every document it settles is settled. Raises on
// failure (it is then applied again, which changes nothing already stored).
void marco_respuesta_aplicada(const TRespuestaDnaAnotada& r);
// The same after a send applied the answer, where a failure says nothing to
// the user: the answer then stays unapplied, and the next start or "Mensajes
// en Proceso" finishes it, changing nothing already stored. Never raises.
void marco_aplicada_o_dejo(const TRespuestaDnaAnotada& r);
// The answers not applied yet, oldest first. Raises when the table cannot be
// read.
QList<TRespuestaDnaAnotada> respuestas_sin_aplicar();
// The last answer recorded for that transaction, applied or not.
std::optional<TRespuestaDnaAnotada> ultima_respuesta_dna(const QString& idTransaccion);

} // namespace korvanda
