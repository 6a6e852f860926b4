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
//   its manifest, grouped under another or given another key; one that owes
//   its own number changed in anything its message carried, or in its state
//   or numbered mark but by its answer. What its answer writes besides (the
//   number, the operation and letter it owes cleared, the date check) and
//   the office's own note and parcel count stay open: customs holds it as the
//   message carried it, and a change made meanwhile would never reach
//   customs.
// - DEX00001, delete: a declaration that owes or holds a number; update: one
//   that owes, changed in what its message carries (waybill, sender,
//   destination, consignee, weight, bags, the operation it owes) or in its
//   numbered mark but by its answer; the key of one that owes or holds one.
// - ds000001, delete: a simplified declaration that owes its answer or holds
//   its number; update: one that owes, changed in what its message carries
//   in its header (its own number, declarant, customs office, operation,
//   carrier, depot, manifest and date, plates, consignee company, transport,
//   kind of modification), or in what its send and its answer write (its
//   transaction, send number and year, letter, numbered mark) but by its
//   answer; the key of one that owes or holds one.
// - CONOC_ASOC, delete: an association that owes the acceptance of its
//   operation (a waybill's associations are written again only when they
//   changed).
//
// What a message carried is kept as customs received it: the rows of a
// waybill that owes its number (goods, tariff lines, payments, images, VUCE
// lines, associations; the associations also while one of them owes), of an
// export declaration that owes (goods, bags) and of a simplified declaration
// that owes its answer (lines, their associations and containers, containers,
// seals, D.S.T. associations, documents) are not inserted, changed or
// deleted; and none is moved from or to a document that holds a number.
//
// A customs number changes only by customs' answer or by the user's choice
// recorded in "Mensajes en Proceso": a waybill's, a declaration's or a
// simplified declaration's number that it holds, or that it owes, is not
// cleared or replaced otherwise, and a simplified declaration holding one is
// not deleted. The code that stores an answer or a choice says so inside its
// transaction (TEscrituraDna): only then do the rules let the number and the
// rows its message carried be written, and every change of a number is kept in
// CAMBIOS_NUMERO_DNA (the number before and after, the transaction, why, who
// and when). A number belongs to one document of its kind: one another
// document already holds is refused when it is written (a waybill's, an
// export declaration's, a simplified declaration's of the same year); rows an
// office already holds are left as they are.
//
// On SQLite the rule kept in the file refuses with a fixed text, so that any
// program on the file changes what no rule keeps (the program's own function
// is nowhere in the file); the program's own connections carry the same rules
// as temporary triggers that fire first and tell the document, its number and
// what to do. The rules carry a version (REGLAS_DNA) and the lowest program
// version that may write under them (PROGRAMA_MINIMO): every start makes them
// as its version defines them, and a program older than the floor does not
// start (kProgramaDeReglas).

#include "cou_adeudos.h"

#include <QString>
#include <QStringList>
#include <array>
#include <compare>
#include <iterator>
#include <memory>
#include <optional>

namespace korvanda {

class DBConn;
class TQndQuery;

// A program's version as its four numbers ("3.0.2.0"), compared part by part.
struct TVersionPrograma {
    std::array<int, 4> partes{};
    constexpr auto operator<=>(const TVersionPrograma&) const = default;
    QString texto() const;
    // A part missing, or not a number, reads 0.
    static TVersionPrograma de_texto(const QString& texto);
    // This program's (the project's version, doy_version).
    static TVersionPrograma del_programa();
};

// The versions of the rules, from the first, each with the first program
// version that writes under it: a program older than that one stores
// customs' answers in a way the rules refuse (a program of before the
// let-through of answers could send, and then not store the number). A
// database whose rules are of version N takes no program older than
// kProgramaDeReglas[N - 1]: the start that makes them keeps that floor in the
// database (PROGRAMA_MINIMO), and every start of a program from 3.0.2.0 on
// reads it first. A new version of the rules is added here with the program
// version that brings it, so the floor rises with the rules; the build
// refuses an entry newer than the program or older than the one before.
inline constexpr TVersionPrograma kProgramaDeReglas[] = {{{3, 0, 1, 6}}, {{3, 0, 1, 6}}, {{3, 0, 2, 0}}};
inline constexpr int kVersionReglas = int(std::size(kProgramaDeReglas));

// The statements that create (or create again) every rule on the engine of
// `driver` ("SQLITE" or "POSTGRESQL"), each to be run on its own.
QStringList sentencias_reglas_adeudos(const QString& driver);

// Makes the rules exactly as this version defines them, on the tables the
// office's own schema has (the tables of the export and simplified
// declarations come with their objects): each rule missing, changed or (on
// PostgreSQL) disabled is made again, and the rules' version and the program
// floor it brings are written. Two starts at once do not race: the second
// waits for the first (one transaction: the file's one writer on SQLite, an
// advisory lock of the schema on PostgreSQL). On SQLite it also gives this
// connection, and every one the program opens after, the rules' texts for the
// user. Run at every start once the objects made their tables, and by a new
// office's schema. Raises when a rule cannot be made (the program does not
// work without them), or when the database is of a newer program
// (rechazo_version_programa).
void aseguro_reglas_adeudos(TQndQuery& q);

// Why this program may not work on the database of `q`: the database takes
// only programs from a newer version on (PROGRAMA_MINIMO), or holds rules
// newer than this program knows (REGLAS_DNA); said with the version the
// office needs. Empty when it may. A start reads it before it writes or
// sends anything.
QString rechazo_version_programa(TQndQuery& q);

// What customs answered for a document (or what the user chose for it) being
// stored, inside the transaction that stores it on `db`: the rules let its
// number and what its message carried be written meanwhile, and keep every
// change of its number with `motivo`. Its row is never committed: cierro() goes
// before the commit (the destructor, on any way out, takes it away too), and
// it raises when `db` has no transaction open. An association's answer is its
// waybill's (tipo guia).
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
