#pragma once
// "Envio de Dex a DNA" / "Envio de Dex a Liberar": courier export
// declarations sent to the customs authority as "WS_DEC_COURIER" messages
// (new declarations and withdrawals, or releases), and the answers stored on
// the declarations.

#include "XmlDoc.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <QSet>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace korvanda {

class TListViewEx;
class __DEX;
struct TAdeudo;
struct TRespuestaDna;
struct Reg;

// Columns of the send list.
enum : int { colDexNombre = 0, colDexNumero, colDexRemitente, colDexOperacion, colDexRespuesta };

inline constexpr char TEXTO_DEX_NO_PROCESADA[] = "No se pudo procesar Respuesta";
inline constexpr char TEXTO_DEX_SIN_NUMERO[] = "Operacion Aceptada sin Nro Dex valido: no se guardo";
inline constexpr char TEXTO_DEX_SIN_MARCAR[] = "No hay declaraciones marcadas para enviar";

// What an answer entry does to its declaration: the text of the row and
// whether the declaration (changed in memory) must be stored.
struct TAccionDex {
    QString texto;
    bool guardar = false;
};

// An entry of a "WS_DEC_COURIER" answer applied to the declaration loaded in
// `dex` (in memory only; the caller stores it when `guardar`). "EP00" with
// OPERACION "A" and a number above 0 numbers it, "B" makes it new again, "L"
// releases it with its channel; other codes change nothing.
TAccionDex decido_respuesta_dex(const TRespuestaDna& r, __DEX& dex, const QString& hoy);

// Stores an owed declaration number ("numero/año" as customs gave it) in its
// declaration, found by its code, as an accepted "A" does, and clears what it
// owed, both in one transaction. False, with `motivo`, when the number is not
// known, the declaration is gone or holds another number, or the save fails;
// it then stays owed.
// With `constancia`, the number is one the user recorded: the record goes to
// ADEUDOS_DNA_LIBERADOS with that text and who recorded it, as it does for a
// number the user typed in the declaration itself; a number of the user's that
// another declaration holds or owes is refused naming it.
bool guardo_numero_adeudado_dex(__DEX& dex, const TAdeudo& a, QString& motivo, const QString& constancia = {});
// What a declaration owed without a number says when no answer told it.
inline constexpr char TEXTO_DEX_NUMERO_NO_CONOCIDO[] =
    "no llego la respuesta de DNA: DNA pudo haberle dado un numero";
// A declaration number typed by a person: "numero/año", the number above 0,
// the year from 2000 to next year. False with `motivo` otherwise.
bool numero_dex_valido(const QString& texto, QString& motivo);

// The declaration of `enviadas` an answer entry speaks of: the last one of
// that waybill number (when given), else of that number and year; -1 when
// none.
int busco_dex(int numero, int ano, const QString& guia, const QList<Reg>& enviadas);

// What an answer did to the declarations of its message.
struct TResultadoDex {
    // the answer was XML with "Respuestas"
    bool valida = false;
    // what each declaration's row says (by index in the message)
    QMap<int, QString> textos;
    // declarations owed still: not to send again
    QSet<int> adeudadas;
    // declarations numbered whose number could not be stored
    QStringList no_guardadas;
    // for the user, as an error
    QString aviso;
};

// Applies the answer of transaction `idTransaccion` to the declarations it
// carried (`enviadas`: code, number and year as sent, waybill), each loaded
// through `dex` and stored with what it owed settled, or not at all. With
// `altas` (new declarations and withdrawals), a whole answer frees a new
// declaration it refused or does not name. `pinto(i, texto)` follows each
// entry applied.
TResultadoDex aplico_respuesta_dex(const QString& respuesta, const QList<Reg>& enviadas, __DEX& dex,
                                   const QString& idTransaccion, bool altas,
                                   const std::function<void(int, const QString&)>& pinto = {});
// A recorded answer of a declarations message applied to the declarations
// its transaction still owes; what it did, for the user ("" nothing).
// Raises when the records cannot be read.
QString aplico_respuesta_dex_anotada(const QString& respuesta, const QString& idTransaccion);

class TFormEnvioDexDna : public QDialog {
    Q_OBJECT
public:
    explicit TFormEnvioDexDna(__DEX& dex, QWidget* parent = nullptr);
    ~TFormEnvioDexDna() override;

    // Mode 1 sends "A"/"B", mode 2 releases. False (after its message) when
    // nothing can be sent (no relay's server set, said before the key's
    // password is asked) or the signing certificate cannot be used; the list
    // then stays empty.
    bool cargo_form(int oper);

    void btnWebClick();
    void chkLiberadosClick();
    void menMarcarLiberadoClick();
    void MercarTodos1Click();
    void DesmarcarTodos1Click();
    void marco_todos(bool marcar);
    // Applies one answer to the rows of its message.
    void proceso_respuesta_ws(const QString& respuesta, const QList<QTreeWidgetItem*>& filas);
    // The last row of `filas` of that waybill number (when given), else of
    // that number and year; nullptr when none.
    static QTreeWidgetItem* busco_item(int numero, int ano, const QString& guia, const QList<QTreeWidgetItem*>& filas);
    static int codigo_fila(const QTreeWidgetItem* fila);
    // A row whose declaration a message may already have numbered: unticked,
    // saying so, and never sent from this window.
    bool es_adeudada(const QTreeWidgetItem* fila) const;

    TListViewEx* Lista = nullptr;
    QPushButton* enviows = nullptr;
    QCheckBox* de_a_una = nullptr;
    QCheckBox* chkLiberados = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MercarTodos1 = nullptr;
    QAction* DesmarcarTodos1 = nullptr;
    QAction* menMarcarLiberado = nullptr;
    // closes the window; while a send waits for the relay, stops it
    QPushButton* BitBtn2 = nullptr;
    // how the last send ended, or the last failed one when the window opens
    QLabel* fin_envio = nullptr;
    // The summaries of failed sends, kept for the next opening.
    QStringList log;
    TXmlDoc XML;
    QString userdna;
    QString passdna;
    QString email;
    int TipoEnvio = 1;

public slots:
    void done(int r) override;

private:
    // the end of the send told (muestro_fin_envio) over the ticked rows
    void termino_envio(const QList<QTreeWidgetItem*>& marcadas);
    void muestro_ultimo_fallo();
    bool enviando_ = false;
    bool cancelado_ = false;
    QSet<QTreeWidgetItem*> no_llegaron_;
    QString donde_relay_;
    void creo_controles();
    void creo_menu();
    void listo();
    // The settings reloaded into the window and the certificate made ready;
    // false after showing why.
    bool preparo_envio();
    // Signs, posts and processes one message of these rows; false when the
    // run must stop.
    bool envio_mensaje(const QList<QTreeWidgetItem*>& filas, bool depuro);
    // The rows of the declarations that owe a number set apart; false when
    // they cannot be read (said; the list is then emptied, nothing is sent).
    bool marco_adeudadas();
    void aparto_adeudada(QTreeWidgetItem* fila, const TAdeudo& a);
    // A number customs gave that the declaration could not store, or a
    // message that went out whole without a whole answer: owed to it.
    void anoto_adeudada(QTreeWidgetItem* fila, const QString& numero);
    static TAdeudo documento_de_fila(const QTreeWidgetItem* fila);
    // After the answer could not be stored whole: each new declaration of
    // the message still owed keeps the number the answer gave it.
    void adeudo_lo_no_guardado(const QString& respuesta, const QList<QTreeWidgetItem*>& filas);
    __DEX& dex_;
    bool cerrada_ = false;
    // the transaction of the message being answered
    QString transaccion_;
    QSet<QTreeWidgetItem*> adeudadas_;
    // the declarations of this send no longer as listed: named to the user
    // once the send ends, and the list read again
    QList<TAdeudo> cambiados_;
};

} // namespace korvanda
