#pragma once
// "Envio a Aduana": sends the waybills of one manifest to the customs
// authority as "WS_COURIER" messages, in batches, and stores what each answer
// says on the manifest, the waybills and their payments and goods lines.

#include "XmlDoc.h"
#include "respuesta_envio.h"
#include "resumen_envio.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

class TListViewEx;

// Columns of the send list.
enum : int { colEnvioGuia = 0, colEnvioRegistro, colEnvioOperacion, colEnvioTipo, colEnvioRespuesta };

// The texts a row of the send list shows for an answer.
inline constexpr char TEXTO_GUIA_SIN_RESPUESTA[] = "Sin respuesta de DNA para esta guia";
inline constexpr char TEXTO_MENSAJE_EN_PROCESO[] = "Mensaje en Proceso";
inline constexpr char TEXTO_MENSAJE_RECHAZADO[] = "Mensaje rechazado por DNA: ";
inline constexpr char TEXTO_NO_FIRMADO[] = "No se envio: no se pudo firmar el mensaje. ";

// The pieces the manifest send windows ("Envio a Aduana" and its
// associations) build alike. Above the list: "Manifiesto:" with the number
// (`manif`) and the hidden red notice of a message in process (`en_proceso`).
QHBoxLayout* creo_cabezal_envio(QWidget* ventana, QLabel*& manif, QLabel*& en_proceso);
// The list "lista" with the columns `columnas`: whole rows, read-only,
// alternate colours, its pop-up menu opened by the window.
TListViewEx* creo_lista_envio(QWidget* ventana, const QStringList& columnas);
// The pop-up "PopupMenu1" with "Marcar Todos" and "Desmarcar Todos".
QMenu* creo_menu_marcar(QWidget* ventana, QAction*& marcar, QAction*& desmarcar);

struct TAdeudo;
enum class TTipoAdeudo : char;
class __configuracion;

// The text of a row whose waybill is owed a number: not sent, and where that
// number is asked for.
QString texto_guia_adeudada(const TAdeudo& a);

// The role of a send window's row (first column) that keeps what the window
// listed of its document (huellas_listadas), compared when it is claimed.
inline constexpr int rol_listado = Qt::UserRole + 4;
// What the window listed of the document of row `fila` ("" not known).
QString listado_de_fila(const QTreeWidgetItem* fila);

// What a send window holds back, once as it opens (adeudos_al_enviar): each
// row of `lista` whose key (`clave`, a clave_adeudo) owes is handed to
// `aparto` with what it owes; every row keeps what was listed of its
// document (rol_listado). False, the user told under `modulo`, when the
// owed numbers cannot be read or this station's file of owed numbers holds
// back every send: nothing is to be sent then.
bool aparto_adeudadas(const QString& modulo, QTreeWidget* lista, TTipoAdeudo tipo,
                      const std::function<qint64(const QTreeWidgetItem*)>& clave,
                      const std::function<void(QTreeWidgetItem*, const TAdeudo&)>& aparto);

class Tenvio_dna : public QDialog {
    Q_OBJECT
public:
    explicit Tenvio_dna(QWidget* parent = nullptr);
    ~Tenvio_dna() override;

    // Loads the manifest into the global `manifiesto`, lists its waybills to
    // send and ticks them by their validation. False (said) when the manifest
    // cannot be read: the window is then not to be shown.
    bool cargoform(int id);

    // "Enviar ": one signed message per batch of ticked rows, posted to the
    // relay, its answer stored before the next batch goes. Serves once.
    void enviowsClick();
    // "Enviar " of the other send mode, which this program does not send by:
    // says so and closes.
    void EnvioVanClick();

    // Applies one answer of message `nro_envio` (transaction `idTransaccion`)
    // to the rows of the message (`filas_mensaje`; every row of `lista` when
    // none is given) and to their records.
    void proceso_respuesta_ws(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                              TListViewEx* lista, const QList<QTreeWidgetItem*>& filas_mensaje = {});

    // ---- row handling
    void MarcarTodos1Click();
    void DesmarcarTodos1Click();
    // Ticks (or unticks) the rows whose image is `imagen`, as its box says.
    void marco_por_imagen(int imagen, bool marcar);
    // The validation messages of the selected row's waybill.
    void Errores1Click();
    // The list as a workbook in the settings' export folder.
    void Excel1Click();
    void btnLogRespClick();
    // The pop-up menu as it would open now ("Errores" only on a selected row
    // with messages).
    void preparo_menu();

    // Waybills per message as `agrupa` says.
    int doy_tamano_envio() const;
    QString texto_estado() const;
    // The waybill id behind a row.
    static int id_conocimiento(const QTreeWidgetItem* fila);
    // A row whose waybill a message may already have numbered: unticked,
    // saying so, and never sent from this window.
    bool es_adeudada(const QTreeWidgetItem* fila) const;

    TListViewEx* lista = nullptr;
    QLabel* manif = nullptr;
    QLabel* en_proceso = nullptr;
    QCheckBox* chkOk = nullptr;
    QCheckBox* chkError = nullptr;
    QCheckBox* chkAdvertencia = nullptr;
    QComboBox* agrupa = nullptr;
    QPushButton* enviows = nullptr;
    QPushButton* EnvioVan = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QToolButton* btnLogResp = nullptr;
    QProgressBar* bar = nullptr;
    QStatusBar* status = nullptr;
    // how the last send ended, or the last failed one when the window opens
    QLabel* fin_envio = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MarcarTodos1 = nullptr;
    QAction* DesmarcarTodos1 = nullptr;
    QAction* Errores1 = nullptr;
    QAction* Excel1 = nullptr;
    TXmlDoc xml;
    // One line per answer entry, for the life of the window.
    QStringList log;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    enum class TPasoEnvio { seguido, interrumpido, detenido };
    // One message of the send: its waybills recorded as owed, built, signed,
    // posted and its answer stored; `interrumpido` (why in final_) when it
    // and the ones after it are not to go, `detenido` when the user stopped.
    TPasoEnvio envio_mensaje(const __configuracion& conf, const QList<QTreeWidgetItem*>& filas, int i, int mensajes,
                             bool depuro);
    // One message of the send once built: its transaction and number, its
    // place among the send's messages, the rows it carries and what they owe.
    struct TMensajeGuias {
        QString transaccion;
        int nro_envio = 0;
        int i = 0;
        int mensajes = 0;
        QList<QTreeWidgetItem*> enviadas;
        QList<TAdeudo> en_el_mensaje;
    };
    // The rows of `filas` the claim `reserva` gave to this message; each
    // other one set apart (owed by another message), named as changed since
    // it was listed, or said to be gone.
    QList<QTreeWidgetItem*> filas_reservadas(const QList<QTreeWidgetItem*>& filas, const TReserva& reserva);
    // The message `texto` signed, posted and its answer stored
    // (guardo_respuesta).
    TPasoEnvio posteo_mensaje(const __configuracion& conf, const TMensajeGuias& m, const QString& texto, bool depuro);
    // An answer that came for the message: on record first, then applied.
    void guardo_respuesta(const QString& respuesta, const TMensajeGuias& m);
    static TAdeudo documento_de_fila(const QTreeWidgetItem* fila);
    // After the answer could not be stored whole: every waybill of the
    // message still owed keeps the number the answer gave it (the file when
    // the table refuses); the ones named for the user.
    QStringList adeudo_lo_no_guardado(const QString& respuesta, const QString& idTransaccion,
                                      const QList<QTreeWidgetItem*>& filas);
    QString final_;
    // the end of the send told (muestro_fin_envio) over the ticked rows
    // `marcadas`; a row that did not go loses the mark of one ready to go
    void termino_envio(const QList<QTreeWidgetItem*>& marcadas);
    TFinDocumento fin_de_fila(const QTreeWidgetItem* fila) const;
    QString clave_log() const;
    // "Cancelar" pressed while sending: the post that waits stops and no
    // further message goes
    bool cancelado_ = false;
    // where the first relay failure of the send is mended
    QString donde_relay_;
    // the waybills of this send that were no longer as listed: named to the
    // user once the send ends, and the list read again
    QList<TAdeudo> cambiados_;
    void estado(const QString& texto);
    void pinto();
    // the rows of the waybills that owe a number (false, said, when they
    // cannot be read: nothing is to be sent then)
    bool marco_adeudadas();
    void aparto_adeudada(QTreeWidgetItem* fila, const TAdeudo& a);
    bool enviando_ = false;
    QSet<QTreeWidgetItem*> adeudadas_;

    // ---- the parts of proceso_respuesta_ws: what the answer did so far,
    // no customs answer, one entry applied to its row's waybill, an entry no
    // row holds, and what stays owed at the end
    struct TEnCurso;
    void sin_respuesta_valida(const QString& texto, const QList<QTreeWidgetItem*>& filas, const QString& idTransaccion);
    void aplico_entrada_fila(const TRespuestaDna& r, const TReferencias& ref, bool numera, QTreeWidgetItem* fila,
                             int nro_envio, const QString& idTransaccion, TEnCurso& e, qsizetype linea_log);
    void entrada_sin_fila(const TRespuestaDna& r, const TReferencias& ref, bool numera, const QString& idTransaccion,
                          TEnCurso& e, qsizetype linea_log);
    void lo_que_queda_adeudado(const QList<QTreeWidgetItem*>& filas, TAlcanceRespuesta alcance,
                               const QString& idTransaccion, TEnCurso& e);
};


} // namespace korvanda
