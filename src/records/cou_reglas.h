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
// - ds000001, delete: a simplified declaration that owes its answer; update:
//   its own number or declarant changed while it owes.
// - CONOC_ASOC, delete: an association that owes the acceptance of its
//   operation (a waybill's associations are written again only when they
//   changed).

#include <QString>
#include <QStringList>

namespace korvanda {

class TQndQuery;

// The statements that create (or create again) every rule on the engine of
// `driver` ("SQLITE" or "POSTGRESQL"), each to be run on its own.
QStringList sentencias_reglas_adeudos(const QString& driver);

// Creates the rules the database lacks, on the tables it has (the tables of
// the export and simplified declarations come with their objects); run at
// every start once the objects made their tables, and by a new office's
// schema. Raises when a rule cannot be made: the program does not work
// without them.
void aseguro_reglas_adeudos(TQndQuery& q);

} // namespace korvanda
