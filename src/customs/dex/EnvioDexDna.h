#pragma once
// "Envio de Dex a DNA" / "Envio de Dex a Liberar": courier export
// declarations sent to the customs authority as "WS_DEC_COURIER" messages
// (new declarations and withdrawals, or releases), and the answers stored on
// the declarations.

#include "XmlDoc.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace korvanda {

class TListViewEx;
class __DEX;
struct TAdeudo;
struct TRespuestaDna;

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
bool guardo_numero_adeudado_dex(__DEX& dex, const TAdeudo& a, QString& motivo);

class TFormEnvioDexDna : public QDialog {
    Q_OBJECT
public:
    explicit TFormEnvioDexDna(__DEX& dex, QWidget* parent = nullptr);
    ~TFormEnvioDexDna() override;

    // Mode 1 sends "A"/"B", mode 2 releases. False (after its message) when
    // the signing certificate cannot be used; the list then stays empty.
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
    TXmlDoc XML;
    QString userdna;
    QString passdna;
    QString email;
    int TipoEnvio = 1;

public slots:
    void done(int r) override;

private:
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
