#pragma once
// The DAE envelope that carries every message to the customs authority, and
// the "Respuestas" document of its answers.
//
// Documents are written as text, one element per line, into a string list;
// signing and transport come after the envelope is complete.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvanda {

class TXmlNodo;

// The customs authority's namespace of the DAE envelope.
inline constexpr char ESPACIO_DAE[] = "http://www.aduanas.gub.uy/LUCIA/DAE";

// "&", "<" and ">" as entities; every other character stays as it is.
QString escapo_valor_xml(const QString& texto);

// The transaction number of a new message: the settings' `casilla` followed by
// the message number written with at least ten digits.
QString doy_nro_transaccion(const QString& casilla, qint64 numero);

// The header of one envelope. The senders write their own declarant: the
// company's tax number, or another declarant's for the simplified
// declarations.
struct TCabezalDae {
    int TipoDocumento = 4;
    QString IdDocumento;
    QDateTime FechaHora;     // the moment the envelope is written (local time)
    QString CodigoIntercambio;
    QString NroTransaccion;  // empty: no element (identity documents)
    bool declaracion = false; // the XML declaration first (identity documents)
};

// Lines 1 to 7 of the envelope: the optional declaration, the DAE start tag,
// TipoDocumento, IdDocumento, FechaHoraDocumentoElectronico,
// CodigoIntercambio and NroTransaccion. Values are escaped.
void abro_dae(QStringList& dae, const TCabezalDae& cabezal);
// The DAE end tag.
void cierro_dae(QStringList& dae);
// "<nombre>" + value escaped + "</nombre>"
QString linea_xml(const QString& nombre, const QString& valor);

// ---- the answer

struct TReferenciaDna {
    QString Codigo;
    QString Valor;
};

struct TRespuestaDna {
    QString Tipo;        // "S" an error, "A" an acceptance
    QString Codigo;
    QString Descripcion;
    QString Ayuda;
    QString Detalle;
    QList<TReferenciaDna> Referencias;

    // The value of the first reference whose key equals `codigo` without
    // regard to case; "" when there is none.
    QString referencia(const QString& codigo) const;
    bool tiene_referencia(const QString& codigo) const;
};

struct TRespuestasDna {
    // False when the text was no XML, had no "Respuestas" or held more
    // entries than its message can be answered with: no answer.
    bool valida = false;
    // Why an answer that was read is no answer all the same (too many
    // entries); empty otherwise.
    QString rechazo;
    // An entry with nothing in it (no type, code, text or reference) says
    // nothing and is left out.
    QList<TRespuestaDna> entradas;
};

// Entries an answer may hold for each document its message carried: the
// document's verdict and its errors, and those of its payments and goods
// lines, are far fewer. The message itself counts as one more document.
inline constexpr qsizetype kEntradasPorDocumento = 50;

// Reads the entries of the answer text (every child of "Respuestas", a direct
// child of the document element, in document order) of a message that
// carried `documentos` documents. They are counted before any is read: more
// than kEntradasPorDocumento for each document (and the message) make it no
// answer, with `rechazo` saying so. Never raises.
TRespuestasDna leo_respuestas(const QString& texto, qsizetype documentos);

// A number that customs gives (a waybill's, a declaration's, a simplified
// declaration's) is stored only when it is a positive whole number, written
// with digits alone, that fits an integer column; `numero` is then set.
bool numero_dna_valido(const QString& texto, int& numero);
// The same from the document element of an answer already parsed.
TRespuestasDna leo_respuestas(const TXmlNodo& raiz, qsizetype documentos);
// One entry, every text of it as a text from outside is kept
// (texto_de_fuera): a description with a direction override or an invisible
// character reads as it is wherever it is shown or stored.
TRespuestaDna leo_respuesta(const TXmlNodo& entrada);

} // namespace korvanda
