#pragma once
// The customs numbers owed to their documents (table ADEUDOS_DNA): every
// number that customs gave, or may have given, to a waybill, an export
// declaration or an association and that is not yet stored in it. One row per
// document, with the transaction of the message that carried it and the number
// when it is known (empty when the message went out whole but its answer did
// not come back whole). A document with a row is not sent again as new, moved
// or deleted: its number is asked for again ("Mensajes en Proceso") and stored
// where the document is, and only then is the row cleared.
//
// A row is written in a statement of its own, never inside the transaction of
// the save that could not store the number; when the database refuses even
// that, it goes to the file ARCHIVO_ADEUDOS in the answers folder, which the
// look-ups below read as well and which moves into the table as soon as the
// database takes it.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

// What the number belongs to.
enum class TTipoAdeudo : char { guia = 'G', dex = 'D', asociacion = 'A' };

struct TAdeudo {
    TTipoAdeudo tipo = TTipoAdeudo::guia;
    // waybill id, export declaration code, or the waybill id of an association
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
};

// Name of the file that keeps what the table refused, in the answers folder.
inline constexpr char ARCHIVO_ADEUDOS[] = "adeudos_dna.txt";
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

// What the document owes, from the table and the file; none when it owes
// nothing. Raises when the table cannot be read.
std::optional<TAdeudo> doy_adeudo(TTipoAdeudo tipo, int documento, int orden = 0);
// Every document owed by the messages of that transaction (table and file),
// in the order they were recorded. Raises when the table cannot be read.
QList<TAdeudo> adeudos_de_transaccion(const QString& idTransaccion);
// Every document of that kind that owes, keyed by clave_adeudo. Raises when
// the table cannot be read.
QHash<qint64, TAdeudo> adeudos_de_tipo(TTipoAdeudo tipo);
qint64 clave_adeudo(int documento, int orden = 0);
// The waybills of manifest `id_manif` that owe a number (table and file),
// ordered by waybill number. Raises when the tables cannot be read.
QList<TAdeudo> adeudos_de_manifiesto(int id_manif);

// Clears the document's row once its number is stored (and its lines of the
// file). A plain statement on the program's connection: inside the
// transaction that stores the number it is undone with it. Raises on failure.
void cancelo_adeudo(TTipoAdeudo tipo, int documento, int orden = 0);

// Moves the file's records into the table (each one that it takes leaves the
// file). Never raises; the number of records moved.
int paso_adeudos_de_archivo();
// What a send window holds back when it opens: the file's records moved into
// the table when it takes them, then every document of that kind that owes.
// Raises when the table cannot be read.
QHash<qint64, TAdeudo> adeudos_al_enviar(TTipoAdeudo tipo);
// The same for a send window's list: each row of `lista` whose key
// (`clave`, a clave_adeudo) owes is handed to `aparto` with what it owes.
// False, the user told under `modulo`, when the owed numbers cannot be read.
bool aparto_adeudadas(const QString& modulo, QTreeWidget* lista, TTipoAdeudo tipo,
                      const std::function<qint64(const QTreeWidgetItem*)>& clave,
                      const std::function<void(QTreeWidgetItem*, const TAdeudo&)>& aparto);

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
// The file of the answers folder (the settings' one, or the user's own when
// none is set) that keeps what the table refused.
QString archivo_adeudos();

} // namespace korvanda
