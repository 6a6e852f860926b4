#pragma once
// What a "WS_COURIER" answer does to the records, shared by the waybill send
// window and the re-query of a message in process: a waybill's 2472, 2471 or
// error entry, the error log and the customs error codes learned from it. No
// widgets: the windows paint what these return.

#include "cou_adeudos.h"
#include "cou_dae.h"
#include "cou_saldos_dna.h"

#include <QString>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <functional>

namespace korvanda {

class __conocimiento;
class __manifiesto;

// What one answer entry refers to. Each entry is read on its own: an entry
// that lacks a reference has none, it never borrows the previous entry's.
struct TReferencias {
    QString guia;
    // The customs number as the answer wrote it, and read: 0 when it is no
    // valid customs number (see numero_dna_valido).
    QString guia_dna_texto;
    int guia_dna = 0;
    QString prefijo;
    QString tipo_tarjeta;
    QString emisor_tarjeta;
    QString digitos_tarjeta;
    QString tipo_mercaderia;

    explicit TReferencias(const TRespuestaDna& r);
};

// The send answers each entry as the first send of its message; the re-query
// of a message in process handles only the waybill and manifest entries, and
// a waybill it numbers as new does not mark its consignee's date as checked.
enum class TModoRespuesta { envio, reconsulta };

// An answer that is no XML, and one without "Respuestas".
inline constexpr char TEXTO_SIN_RESPUESTA[] = "No se recibio respuesta desde DNA";
inline constexpr char TEXTO_SIN_RESPUESTAS[] = "La respuesta de DNA no trae Respuestas";
// Text of a waybill's acceptance that brings no valid customs number; the
// number as written follows it. The waybill stays to be sent.
inline constexpr char TEXTO_NUMERO_DNA_NO_VALIDO[] = "Numero DNA no valido: ";
// The text of a send that brought no customs answer: why nothing came back
// from the relay (its certificate refused, its host not found, the connection
// refused or timed out), or TEXTO_SIN_RESPUESTA when what came back was not a
// customs answer.
QString texto_sin_respuesta();
// What a row of a message that reached the relay says after the reason why
// no customs answer came back: the transaction is kept in process, to be
// asked for again.
QString texto_respuesta_perdida(const QString& idTransaccion);
// Where a document a transaction still owes goes on: "consulte la
// transaccion <idTransaccion> en Mensajes en Proceso".
QString texto_consulte_transaccion(const QString& idTransaccion);
// The last relay post left nothing customs may have acted on: the request did
// not reach the relay whole (its host not found, the connection refused, its
// certificate refused, cut on the way), or the relay refused it itself (a
// status 4xx). Any other end is a message in process, not a failed one.
bool envio_no_llego();

// A sender's step before the post: the message's documents recorded as owed
// (reservo_envio). False, the user told that `que` was not sent and why,
// when the database does not take it.
bool registro_antes_de_enviar(const QString& modulo, const QString& idTransaccion, const QList<TAdeudo>& documentos,
                              TReserva& reserva, const QString& que);
// A sender's documents that did not go out are free again (libero_envio);
// when the database refuses, they stay "respuesta pendiente" and the user is
// told where to release them.
void libero_sin_enviar(const QString& idTransaccion, const QList<TAdeudo>& documentos);
// The document of that kind and key among `adeudos`; nullptr when none.
const TAdeudo* busco_documento(const QList<TAdeudo>& adeudos, TTipoAdeudo tipo, int documento, int orden = 0);
// A number customs gave to a waybill the office cannot find (`guia` names
// it with the number).
QString texto_guia_sin_ubicar(const QString& guia, const QString& idTransaccion);
// A number customs gave, in a message that did not carry it, to a waybill
// that already holds another (`dna`).
QString texto_numero_ajeno(const QString& guia, int guia_dna, int dna, const QString& idTransaccion);
// Text of a row whose answer could not be stored.
inline constexpr char TEXTO_NO_GUARDADO[] = "No se pudo guardar la respuesta en la guia";
inline constexpr char TEXTO_MANIFIESTO_NO_GUARDADO[] = "No se pudo guardar la respuesta en el manifiesto";
// Follows the text of a row whose customs number could not be stored: the
// number, and where the answer is asked for again.
QString texto_dna_no_guardado(int guia_dna);
// Text of a row whose send customs refused: "Con Errores", how many when
// more than one, and the first error's text, so the row says what to mend.
QString texto_con_errores(const QString& primero, int cantidad = 1);

// What one entry did to the records.
struct TEntradaAplicada {
    // What the waybill's row shows; "" when the entry changes nothing that a
    // row tells.
    QString texto;
    // Nothing of the entry is stored because a save failed: what customs
    // answered is only in the answer, which is to be asked for again.
    bool no_guardada = false;
    // The entry was not applied for what it says (a customs number that is
    // no number).
    bool rechazada = false;
    // The customs number the entry gives the waybill (0 none).
    int dna = 0;
    // The entry stored the manifest as done but for the waybills still to
    // send then (see cierro_manifiesto).
    bool termina_manifiesto = false;
};

// Applies one entry (code 2472, 2471, or an error with prefix "G" and type
// "S") to the waybill `c`, loaded with its lists, and to the manifest `m`.
// What the entry changes (the waybill, its error row, the manifest) is stored
// in one transaction, all or nothing; a manifest that still holds a waybill
// to send (state 9) is stored as one to send (2), never as done. The entry
// goes to the answer log saying what was not stored.
TEntradaAplicada aplico_entrada_guia(const TRespuestaDna& r, const TReferencias& ref, __conocimiento& c,
                                     __manifiesto& m, int nro_envio, TModoRespuesta modo);

// After the last entry of an answer one of whose entries would have left the
// manifest done: stored as done (3) when it is still stored to send (2) and
// none of its waybills is left to send. An error entry later in the answer
// takes its waybill out of those to send without touching the manifest.
void cierro_manifiesto(__manifiesto& m);

// The end of an answer to a waybills message of manifest `m`, wherever it is
// applied (the send, the re-query, a start): the manifest closed when an
// entry left it done (`termina_manifiesto`, see cierro_manifiesto), and what
// the transaction still owes settled (saldo_respuesta), the transaction in
// process against the manifest while something of it is owed. Raises when the
// owed records cannot be read.
TSaldoTransaccion termino_respuesta_guias(const QString& idTransaccion, TAlcanceRespuesta alcance,
                                          const QList<TDocumentoRespondido>& guias, __manifiesto& m,
                                          bool termina_manifiesto);

// The waybills whose answer could not be stored, each named once with the
// customs number it was given, and what the user is told of them: the
// transaction stays in process, to be asked for again. The waybill `id_guia`
// (0 none) is recorded as owed, with the number given to it (`guia_dna`, 0
// none), apart from the save that failed.
void anoto_no_guardada(QStringList& guias, const QString& guia, int guia_dna, int id_guia,
                       const QString& idTransaccion);
QString texto_transaccion_en_proceso(const QStringList& guias, const QString& idTransaccion);
// The documents of the transaction an answer did not number whose release
// the database refused (TSaldoTransaccion::fallas): they stay owed.
QString texto_no_liberadas(const QStringList& documentos, const QString& idTransaccion);
// The owed numbers (nombre_adeudo) a re-query of the transaction did not store.
QString texto_adeudos_pendientes(const QStringList& guias, const QString& idTransaccion);

// The message number inside a transaction number: its last ten digits (the
// `casilla` before them may be of any length). 0 when it does not end in a
// digit.
int nro_mensaje_de_transaccion(const QString& idTransaccion);

// An answer as it came, read: its entries, and whether it was XML at all.
struct TRespuestaLeida {
    TRespuestasDna respuestas;
    bool es_xml = false;
    // Why it is no customs answer, for the user: TEXTO_SIN_RESPUESTAS for
    // XML without "Respuestas", why one with too many entries is none
    // (TRespuestasDna::rechazo), otherwise what the relay said
    // (texto_sin_respuesta).
    QString sin_respuesta() const;
};
// The one reading of a customs answer every sender and re-query shares, of
// a message that carried `documentos` documents (leo_respuestas).
TRespuestaLeida leo_respuesta_dna(const QString& respuesta, qsizetype documentos);

// ---- the re-query of a message in process

struct TResultadoReconsulta {
    // The answer was XML with "Respuestas".
    bool valida = false;
    // For the user, shown as an error (no answer, still in process) or as an
    // information (a message-level entry); empty when none.
    QString error;
    QString informacion;
    // Entries that matched a waybill of the manifest.
    int aplicadas = 0;
    // The owed waybills (their numbers, upper case) whose entry refused them.
    QSet<QString> rechazadas;
    // Nothing of the transaction is owed or in process any more.
    bool resuelta = false;
    // What the transaction owes after the answer (saldo_respuesta): what it
    // freed and what it still owes.
    TSaldoTransaccion saldo;
    // Waybills owed a known number to which this answer gives another one:
    // nothing stored, each with the number customs gives now (the way out is
    // the user's: guardo_otro_numero).
    QList<QPair<TAdeudo, int>> otro_numero;
    // Waybills that already hold a number (the record's `numero`) to which
    // this answer gives another one: nothing stored; the number is replaced
    // only when the user says so (reemplazo_numero_guardado).
    QList<QPair<TAdeudo, int>> otro_guardado;
    // Waybills still owed after an answer that does not settle them (customs
    // does not know the transaction, or its answer does not name them): the
    // way out is the user's (guardo_otro_numero with the number known, or
    // libero_adeudo).
    QList<TAdeudo> sin_resolver;
};

// Applies the answer of a re-query of transaction `idTransaccion` (message
// `nro_envio`): a waybill the transaction owes a number to is found by its id
// wherever it is now; any other by its number in the manifest `m` (loaded).
// `avance(hechas, total)` is called after each entry. The answer log is
// emptied first and, when the settings ask, written at the end. A
// message-level entry ends the answer but for the numbers after it. A waybill
// owed without a number that a whole answer does not name is released (sent
// again as new). Every number not stored is named in `error` and stays owed;
// the transaction leaves PENDIENTES when an entry matched a waybill (or a
// waybill was released) and nothing of it is left owed.
TResultadoReconsulta proceso_reconsulta(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                                        __manifiesto& m, __conocimiento& c,
                                        const std::function<void(int, int)>& avance = {});

// Stores what an answer did to waybill `c` (loaded) together with what it
// settles of its owed records (`saldo`, run first inside the same
// transaction, so that the save may write again the associations they held):
// both or neither. Failures go to the save guard under `modulo`; true when
// stored. A change of its number is kept with `motivo` (by default customs'
// answer) and the transaction it answers (`idTransaccion`; by default the one
// the waybill owed).
bool guardo_con_saldo(const QString& modulo, __conocimiento& c, const std::function<void()>& saldo,
                      const QString& motivo = {}, const QString& idTransaccion = {});

// The user's way out for an owed waybill: `numero` (customs' number now, or
// the one owed) stored in the waybill the record names, as a numbering, and
// the record cleared with what was done kept in ADEUDOS_DNA_LIBERADOS, all in
// one transaction. False, with `motivo`, when the waybill is gone or is not
// the one the record names, or the save fails.
bool guardo_otro_numero(__conocimiento& c, const TAdeudo& a, int numero, QString& motivo);
// The question that names both numbers of a waybill of otro_guardado: "DNA
// responde ahora el numero <numero> para la guia ... que ya tiene guardado el
// numero <a.numero>...".
QString pregunta_numero_guardado(const TAdeudo& a, int numero);
// What the user agreed to: the waybill takes `numero` in place of the one it
// held, and ADEUDOS_DNA_LIBERADOS keeps the old one (who, when, the old and
// the new number, the transaction), in the save's transaction. False with
// `motivo` when not stored.
bool reemplazo_numero_guardado(__conocimiento& c, const TAdeudo& a, int numero, QString& motivo);

// ---- the senders' signing steps (waybills, re-query, associations)

class __configuracion;

// Whether a post to the relay can go: its server is set. False after
// showing the user that nothing was sent, what is missing and where it is set
// (DONDE_HOST_RELAY). Every relay sender asks it first, before anything of the
// send (the key's password above all) is asked of the user.
bool relay_configurado();
// The first step of a sender that signs through the settings' choice: the
// relay's server set (relay_configurado); then, with the external signer
// nothing is loaded, otherwise the certificate named by "CERT" + the settings'
// `ruc` is loaded unless it is loaded already. False after showing why.
bool preparo_firma_envio(const __configuracion& conf);
// The first step of the export-declaration and "Tu Exportas" senders: the
// relay's server set, when the send goes through it (`por_relay`), and the
// same certificate, loaded whatever the signer settings say. False after
// showing what is missing, why, and where it is set.
bool preparo_certificado_envio(const __configuracion& conf, bool por_relay = true);
// The DAE opening of a sender's message: the settings' `ruc` as document id,
// stamped now, exchange `intercambio`, transaction `transaccion`.
void abro_mensaje_envio(QStringList& dae, const __configuracion& conf, const QString& intercambio,
                        const QString& transaccion);
// The document signed as the settings say (external signer or our own);
// raises EFirma with the reason.
QString firmo_envio(const __configuracion& conf, const QString& texto);
// Posts a signed document to customs as `tipo` with the settings' customs user
// and password and returns the answer ("" when none came). With the debug
// switch on (`depuro`) the document is kept first as `copia_documento` (none
// when empty) and the answer as `copia_respuesta`.
QString envio_firmado(const __configuracion& conf, const QString& tipo, const QString& firmado, bool depuro,
                      const QString& copia_documento, const QString& copia_respuesta);
// The send windows' debug switch: while the file "ws.dat" exists in the
// user's own debug folder, every send keeps a copy of its documents and
// answers there.
QString carpeta_depuracion_envio();
QString archivo_depuracion_envio();
// The debug copy of a document or answer: its ISO-8859-1 bytes under
// `nombre` in the debug folder, subfolders created when missing.
void guardo_copia_depuracion(const QString& nombre, const QString& texto);

} // namespace korvanda
