#pragma once
// The customs numbers owed to their documents (table ADEUDOS_DNA): every
// number that customs gave, or may have given, to a waybill, an export
// declaration, an association or a simplified declaration and that is not
// yet stored in it. One row per document, with the transaction of the message
// that carried it and the number when it is known (empty: "respuesta
// pendiente", the message went out and its answer is not stored yet).
//
// A message is on record before it leaves: its documents are claimed as owed
// (reservo_envio) in a transaction of their own, committed before the post, so
// that no crash, stopped server or other station loses what customs may give
// for them. The answer then settles each document in the same transaction
// that stores what customs said; whatever it cannot store stays owed, with its
// number. A document with a row is not sent again as new, moved, deleted or
// changed in what identifies it to customs (the database's own rules, see
// cou_reglas.h): its number is asked for again ("Mensajes en Proceso") and
// stored where the document is, and only then is the row cleared.
//
// A number that the table refuses goes to this station's file of owed numbers
// for this database (archivo_adeudos), in the user's own data folder; while
// that file holds a record not moved into the table, this station sends
// nothing (reservo_envio refuses), so that no document leaves again before its
// number is where every station sees it. The file is moved into the table at
// the next chance, whole or not at all; a line it cannot read is set apart,
// never dropped.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace korvanda {

// What the number belongs to.
enum class TTipoAdeudo : char { guia = 'G', dex = 'D', asociacion = 'A', simplificada = 'S' };

struct TAdeudo {
    TTipoAdeudo tipo = TTipoAdeudo::guia;
    // waybill id, export declaration code, the waybill id of an association,
    // or the simplified declaration's id
    int documento = 0;
    // an association's line within its waybill; 0 for the others
    int orden = 0;
    QString idTransaccion;
    // as customs wrote it ("" not known); a declaration's is "numero/año"
    QString numero;
    // the document as people know it (waybill number, declaration name)
    QString referencia;
    QString fecha; // yyyyMMdd
    QString hora;  // HH:mm:ss
    // read from the file, not (yet) in the table
    bool en_archivo = false;
    // What the send window listed of the document (huellas_listadas) when it
    // read its list; "" when the sender compares nothing.
    QString listado;
};

// Text of an owed document whose number is not known.
inline constexpr char TEXTO_RESPUESTA_PENDIENTE[] = "respuesta pendiente";

// Where a record went.
enum class TDestinoAdeudo { base, archivo, ninguno };

// Records what `a` owes (one row per document: a known number replaces an
// unknown one, never the other way round; the row keeps its first
// transaction). Its own statement; inside an open transaction of the program's
// connection, or when the database refuses it, the file. Never raises;
// `ninguno` only when the file could not be written either (then said to the
// user).
TDestinoAdeudo anoto_adeudo(const TAdeudo& a);

// ---- a message on its way

// What reservo_envio made of the documents of a message.
struct TReserva {
    // owed now by this message: these, and only these, may go in it
    QList<TAdeudo> reservados;
    // owed already by another message (sent meanwhile from another station,
    // or still unanswered): held back, each with what it owes
    QList<TAdeudo> ajenos;
    // no longer as the window listed them (sent, numbered or changed from
    // another station since): not claimed, not to be sent; the window names
    // them to the user and reads its list again
    QList<TAdeudo> cambiados;
};

// Before a message goes out: every document of `documentos` that owes
// nothing and is still as its window listed it (`listado`, compared with the
// document's row held until the claim commits) is recorded as owed by transaction `idTransaccion` without a number,
// in one transaction committed here, the documents' rows held meanwhile so
// that no station deletes one under it. Outside any transaction of the
// program's connection. Raises, with the cause for the user, when it cannot be
// committed or this station's file holds numbers not yet in the table: the
// message is then not to be sent.
TReserva reservo_envio(const QString& idTransaccion, const QList<TAdeudo>& documentos);
// A message that did not go out (not signed, not sent, a document gone before
// it was built): what reservo_envio recorded for these documents without a
// number is cleared. Raises when the database refuses it (they then stay
// "respuesta pendiente" until "Mensajes en Proceso" releases them).
void libero_envio(const QString& idTransaccion, const QList<TAdeudo>& documentos);
// What identifies each document of that kind to a send (its state, its
// customs number, the kind of send and operation it goes as), keyed by
// clave_adeudo, read now: a window reads it with its list, and the claim
// compares it (TAdeudo::listado). A document not found has none.
QHash<qint64, QString> huellas_listadas(TTipoAdeudo tipo, const QList<qint64>& claves);
// The text that names the documents of a claim that were not as listed, for
// the one message the user gets of them.
QString texto_cambiados(const QList<TAdeudo>& cambiados);

// ---- look-ups

// What the document owes, from the table; none when it owes nothing. Raises
// when the table cannot be read.
std::optional<TAdeudo> doy_adeudo(TTipoAdeudo tipo, int documento, int orden = 0);
// The same after a failure, when a number must not be lost: a table that
// cannot be read supposes `documento` still owes (its number then goes to the
// file).
std::optional<TAdeudo> adeudo_tras_fallo(const TAdeudo& documento);
// Every document owed by the messages of that transaction (table and file),
// in the order they were recorded. Raises when the table cannot be read.
QList<TAdeudo> adeudos_de_transaccion(const QString& idTransaccion);
// Every document of that kind that owes, keyed by clave_adeudo (table and
// file). Raises when the table cannot be read.
QHash<qint64, TAdeudo> adeudos_de_tipo(TTipoAdeudo tipo);
qint64 clave_adeudo(int documento, int orden = 0);
// The waybills of manifest `id_manif` that owe a number (table and file),
// ordered by waybill number. Raises when the tables cannot be read.
QList<TAdeudo> adeudos_de_manifiesto(int id_manif);

// ---- settling

// Clears the document's row once its number is stored. A plain statement on
// the program's connection: inside the transaction that stores the number it
// is undone with it. Raises on failure.
void cancelo_adeudo(TTipoAdeudo tipo, int documento, int orden = 0);
// Clears the document's row without storing a number in it (customs did not
// number it, or the user released it), and keeps what it owed, the reason and
// who released it in ADEUDOS_DNA_LIBERADOS, both in one transaction. Raises
// on failure.
void libero_adeudo(const TAdeudo& a, const QString& motivo);

// ---- this station's file

// What moving the file into the table did.
struct TPasoArchivo {
    int movidos = 0;
    // records still only in the file (the table refused them, or they lie
    // beyond what one reading takes): this station sends nothing meanwhile
    int quedan = 0;
    // lines that are no record: set apart as they are, for a person, in the
    // file beside it (archivo_adeudos() + ".ilegibles")
    int ilegibles = 0;
    QString motivo; // why records stay in the file
};
// Moves the file's records into the table, all in one transaction (a number
// the document already holds is settled instead). Never raises.
TPasoArchivo paso_adeudos_de_archivo();
// What the send windows hold back when they open: the file moved into the
// table, then every document of that kind that owes. Raises when the table
// cannot be read, or with the cause when the file holds records the table did
// not take (nothing is to be sent then). Lines set apart unread are said to
// the user.
QHash<qint64, TAdeudo> adeudos_al_enviar(TTipoAdeudo tipo);
// The file of this station that keeps the owed numbers the table refused for
// the database the program works on: one per database alias, in the user's
// own data folder (no setting moves it).
QString archivo_adeudos();
// Largest part of the file one reading takes; what lies beyond is kept as it
// is and read once the part before it is moved.
inline constexpr qint64 kTopeArchivoAdeudos = qint64(4) << 20;

// Who is at work, as the records of owed and changed numbers name them
// ("user@station").
QString usuario_actual();

// ---- texts

// "Dna: <numero>", or TEXTO_RESPUESTA_PENDIENTE when the number is not known.
QString texto_adeudo(const TAdeudo& a);
// "<texto_adeudo>, transaccion <idTransaccion>".
QString detalle_adeudo(const TAdeudo& a);
// Why a waybill cannot leave its manifest or be deleted: "la guia <referencia>
// tiene un numero DNA pendiente (<detalle_adeudo>)".
QString texto_guia_con_adeudo(const TAdeudo& a);
// The document and its number as the user is told of it: "<referencia> (Dna:
// <numero>)" or "<referencia> (respuesta pendiente)".
QString nombre_adeudo(const TAdeudo& a);

// ---- schema

// A database of before may hold two rows of one document: each such document
// keeps one (the one with a number), the others go to ADEUDOS_DNA_LIBERADOS,
// and the table then takes one row per document only.
void unifico_adeudos(class TQndQuery& q);

} // namespace korvanda
