#pragma once
// The rule that keeps a customs number with its document, kept by the
// database itself so that every route passes it (every window and command,
// every station, a program of before): a document that owes a number
// (ADEUDOS_DNA) or holds one is not deleted, moved out of its manifest,
// grouped, or changed in what identifies it to customs. Triggers on both
// engines refuse such a change with a message for the user that names the
// document, its number and what to do (SQLSTATE_REGLA; see
// EDatabaseError::es_regla_de_datos).
//
// What each trigger refuses:
// - CONOCIMIENTOS, delete: a waybill that owes a number (its own or one of
//   its associations') or holds one.
// - CONOCIMIENTOS, update: a waybill that owes or holds a number taken out of
//   its manifest or grouped under another; one that owes its own number,
//   changed in anything
//   but what its answer writes (the number, the numbered mark, the state, the
//   operation and letter it owes cleared, the date check) and the office's
//   own note and parcel count: customs holds it as the message carried it,
//   and a change made meanwhile would never reach customs.
// - DEX00001, delete: a declaration that owes or holds a number; update: one
//   that owes, its waybill number or the operation it owes changed.
// - ds000001, delete: a simplified declaration that owes its answer or holds
//   its number; update:
//   its own number or declarant changed while it owes.
// - CONOC_ASOC, delete: an association that owes the acceptance of its
//   operation (a waybill's associations are written again only when they
//   changed).
//
// What a message carried is kept as customs received it: the rows of a
// waybill that owes its number (goods, payments, images, VUCE lines,
// associations; the associations also while one of them owes) and the lines
// of a simplified declaration that owes its answer are not inserted, changed
// or deleted.
//
// A customs number changes only by customs' answer or by the user's choice
// recorded in "Mensajes en Proceso": a waybill's, a declaration's or a
// simplified declaration's number that it holds, or that it owes, is not
// cleared or replaced otherwise, and a simplified declaration holding one is
// not deleted. The code that stores an answer or a choice says so inside its
// transaction (TEscrituraDna): only then do the rules let the number and the
// rows its message carried be written, and every change of a number is kept in
// CAMBIOS_NUMERO_DNA (the number before and after, the transaction, why, who
// and when).
//
// On SQLite the rule kept in the file refuses with a fixed text, so that any
// program on the file changes what no rule keeps (the program's own function
// is nowhere in the file); the program's own connections carry the same rules
// as temporary triggers that fire first and tell the document, its number and
// what to do. The rules carry a version (REGLAS_DNA): a start of a program with
// newer rules replaces them.

#include "cou_adeudos.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace korvanda {

class DBConn;
class TQndQuery;

// The version of the rules this program makes; an office whose rules are of
// an older one gets them replaced at the next start.
inline constexpr int kVersionReglas = 2;

// The statements that create (or create again) every rule on the engine of
// `driver` ("SQLITE" or "POSTGRESQL"), each to be run on its own.
QStringList sentencias_reglas_adeudos(const QString& driver);

// Creates the rules the database lacks, on the tables it has (the tables of
// the export and simplified declarations come with their objects), and
// replaces them all when they are of an older version; on SQLite it also gives
// this connection, and every one the program opens after, the rules' texts
// for the user. Run at every start once the objects made their tables, and by
// a new office's schema. Raises when a rule cannot be made: the program does
// not work without them.
void aseguro_reglas_adeudos(TQndQuery& q);

// What customs answered for a document (or what the user chose for it) being
// stored, inside the transaction that stores it on `db`: the rules let its
// number and what its message carried be written meanwhile, and keep every
// change of its number with `motivo`. Its row is never committed: cierro() goes
// before the commit (the destructor, on any way out, takes it away too). An
// association's answer is its waybill's (tipo guia).
// Why a number changed when the code that stores customs' answer names no other.
inline constexpr char kMotivoRespuesta[] = "respuesta de DNA";

class TEscrituraDna {
public:
    // `idTransaccion` is the transaction the change answers (a choice about a
    // number the document holds owes nothing); by default the one it owes.
    TEscrituraDna(DBConn* db, TTipoAdeudo tipo, int documento, const QString& motivo, const QString& idTransaccion = {});
    ~TEscrituraDna();
    TEscrituraDna(const TEscrituraDna&) = delete;
    TEscrituraDna& operator=(const TEscrituraDna&) = delete;
    void cierro();

private:
    std::unique_ptr<TQndQuery> q_;
    TTipoAdeudo tipo_;
    int documento_;
    bool abierta_ = true;
};

} // namespace korvanda
