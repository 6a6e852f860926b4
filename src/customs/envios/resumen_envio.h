#pragma once
// How a send ended, as every send window tells it when it finishes: how many
// documents customs numbered, refused, left owed (the message may have
// reached customs; its answer is asked for in "Mensajes en Proceso") or were
// never sent, the first cause in words and where to mend it. A send that
// failed never ends looking like one that worked: no full bar, no success
// text, and the failure stays in the window's "Log de Respuestas" for the
// next time the window opens.

#include <QString>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;
class QWidget;

namespace korvanda {

class THttpsClient;

enum class TFinDocumento { numerado, rechazado, adeudado, no_enviado };

struct TResumenEnvio {
    int numerados = 0;
    int rechazados = 0;
    int adeudados = 0;
    int no_enviados = 0;
    // the first document's cause that was not numbered, and where it is mended
    QString causa;
    QString donde;

    // One document's end; `texto` is what its row says, the cause when it is
    // the first that failed, and `donde_corregir` where it is mended (by
    // default: the document for a refusal, "Mensajes en Proceso" for one owed).
    void cuento(TFinDocumento fin, const QString& texto = {}, const QString& donde_corregir = {});
    // After a post that brought no customs answer: the relay's failure and
    // where to mend it, kept when no cause was kept before.
    void anoto_relay();
    // A cause of the whole send (the message could not be numbered, signed,
    // registered...), kept when none was.
    void anoto_causa(const QString& texto, const QString& donde_corregir = {});
    int total() const { return numerados + rechazados + adeudados + no_enviados; }
    bool sin_fallas() const { return rechazados == 0 && adeudados == 0 && no_enviados == 0 && causa.isEmpty(); }
    // "Proceso finalizado (3 guias): 3 numeradas" when everything went; else
    // "Envio con fallas (5 guias): 0 numeradas, ..." with every other count
    // that is not zero, the cause and where to mend it. `documento` and
    // `documentos` name one and several ("guia", "guias"), `femenino` their
    // gender.
    QString texto(const QString& documento, const QString& documentos, bool femenino = true) const;
    // Its counts alone (the first sentence), for a status line.
    QString conteo(const QString& documento, const QString& documentos, bool femenino = true) const;
};

// The mark of a send list's row (its image index among imagenes_resultado)
// for its document's end: the success mark only for one customs numbered or
// accepted, the error mark for one it refused, the warning mark for one owed
// (its answer awaited) or not sent.
void marco_fin_fila(QTreeWidgetItem* fila, TFinDocumento fin);

// Where the last relay post's failure is mended: the relay's server in the
// settings for a server not set, not found, refusing or not answering; the
// transaction in "Mensajes en Proceso" when the message may have reached
// customs. Empty after an answer.
QString donde_corregir_envio();

// The window's end of a send, whose summary it returns for the status: `fin`
// (a wrapped label, red when something failed) says it; the bar is full only
// when every document went, and otherwise shows the share customs answered.
// A summary of a failure is added to `log` (whose lines of the failed
// documents the window wrote as they failed) and kept under `clave`
// (anoto_log_envio) after those lines (`lineas`).
QString muestro_fin_envio(const TResumenEnvio& resumen, const QString& documento, const QString& documentos, bool femenino,
                          QProgressBar* bar,
                          QLabel* fin, QStringList* log, const QString& clave, const QStringList& lineas = {});

// The label a send window shows its end in: wrapped, hidden until a send ends
// or the window opens on a failed one.
QLabel* creo_fin_envio(QWidget* ventana);

// The lines a window's "Log de Respuestas" keeps between openings, under
// `clave` (a window and its document, "envio_dna_12"), in the user's data
// folder per database; the newest 2,000 lines are kept. Never raises: a file
// that cannot be written leaves the lines in the window only.
void anoto_log_envio(const QString& clave, const QStringList& lineas);
QStringList leo_log_envio(const QString& clave);
// The last summary kept under `clave` of a send that failed; empty when the
// last one went whole or there is none.
QString ultimo_fallo_envio(const QString& clave);
// The folder of those files (the tests empty it).
QString carpeta_log_envio();

// While a send waits for the relay (or for `cliente`, the client of a post
// to another service): every control of `ventana` but `cancelar` is off and
// the client handles the user's input, so a click on "Cancelar" reaches it
// (detengo_envio); all comes back as it was at the end.
class TEsperaCancelable {
public:
    TEsperaCancelable(QWidget* ventana, QPushButton* cancelar, THttpsClient* cliente = nullptr);
    ~TEsperaCancelable();
    TEsperaCancelable(const TEsperaCancelable&) = delete;
    TEsperaCancelable& operator=(const TEsperaCancelable&) = delete;

private:
    QList<QWidget*> apagados_;
    THttpsClient* cliente_;
};

// "Cancelar" (or Escape, or the window's close) while the window's send runs
// (`enviando`): the post that waits (the relay's, or `cliente`'s) stops at
// once, the first time only, and the send goes no further (`cancelado`, the
// window's flag); true, the window stays to tell what became of the message.
// False when no send runs: it may close.
bool detengo_envio(bool enviando, bool& cancelado, THttpsClient* cliente = nullptr);

} // namespace korvanda
