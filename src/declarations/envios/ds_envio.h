#pragma once
// "Envio de MS via WS a Aduana": the simplified declarations of one declarant
// that owe customs a message, built, signed and posted one by one as
// "WS_MENSIMP" (relay type "MS"), and what each answer does to them.

#include "XmlDoc.h"
#include "cou_saldos_dna.h"
#include "resumen_envio.h"

#include <QDate>
#include <QHash>
#include <QDialog>
#include <QString>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;

namespace korvanda {

class TListViewEx;
class __ds_cabezal;
class __dss_errores;
struct TRespuestaDna;

// Columns of the send list.
enum : int { colMsNumero = 0, colMsOperacion, colMsNroDs, colMsTipoEnvio, colMsMensaje, colMsResultado };

inline constexpr char TEXTO_MS_EN_PROCESO[] = "Mensaje en proceso, consulte más tarde";
inline constexpr char TEXTO_MS_NUMERADO[] = "Numerado OK -  Nro DNA: ";
inline constexpr char TEXTO_MS_SIN_NUMERO[] = "Numerado sin Nro DNA en la respuesta: no se numero";
inline constexpr char TEXTO_MS_ELIMINADO[] = "Eliminado OK";
inline constexpr char TEXTO_MS_MODIFICADO[] = "Modificado OK";
inline constexpr char TEXTO_MS_NO_ARMADO[] = "No se pudo armar el mensaje";
inline constexpr char TEXTO_MS_NO_GUARDADO[] = "No se pudo guardar la declaracion: no se envio";
inline constexpr char TEXTO_MS_NO_FIRMADO[] = "No se pudo firmar: ";
inline constexpr char TEXTO_MS_NO_GUARDO_RESPUESTA[] = "No se guardo: ";
inline constexpr char PREGUNTA_MS_QUITAR[] = "¿Seguro/a que quiere quitar de la lista las MS seleccionadas?";

// One answer entry applied to the declaration loaded in `ds`: the steps in
// their order (in process, references, error, numbered, deleted, modified).
// `nro_ds` is the customs number read from this answer's references, reset
// by the caller for each declaration. Errors go to `errores`. Every store
// goes through the save guard. Returns the text the row shows last; empty
// when the entry changes nothing.
QString aplico_respuesta_ms(const TRespuestaDna& r, __ds_cabezal& ds, __dss_errores& errores, int& nro_ds,
                            const QString& usuario, const QDate& hoy);

struct TRespuestasDna;
// A whole answer applied to the declaration loaded in `ds`, with what it owed
// settled (its record cleared once customs answered for good), in one
// transaction: all or nothing. `guardada` false when nothing of it was
// stored: the declaration then keeps its transaction and stays owed.
struct TRespuestaMsAplicada {
    QString texto;
    bool guardada = false;
    // an entry refused the declaration: an error, and neither a number nor an
    // acceptance
    bool rechazada = false;
    // what the transaction owes once the answer is stored (saldo_respuesta)
    TSaldoTransaccion saldo;
};
TRespuestaMsAplicada aplico_respuestas_ms(const TRespuestasDna& respuestas, __ds_cabezal& ds, __dss_errores& errores,
                                          const QString& usuario);
// A recorded answer of a simplified declaration's message applied to the
// declaration its transaction still owes, as its send would have; what it
// did, for the user ("" when nothing is owed). Raises when it could not be
// stored (its record then stays to be finished).
QString aplico_respuesta_ds_anotada(const QString& respuesta, const QString& idTransaccion);

class Tdsenviows : public QDialog {
    Q_OBJECT
public:
    Tdsenviows(__ds_cabezal& ds, __dss_errores& errores, QWidget* parent = nullptr);
    ~Tdsenviows() override;

    void FormCreate();
    void declarantesChange();
    void BitBtn1Click();
    void MarcarComoEnviado1Click();
    void MarcarTodos1Click();
    void DesmarcarTodos1Click();
    void MarcarSeleccionados1Click();
    void QuitarDeLista1Click();
    void cargo_lista();

    QComboBox* declarantes = nullptr;
    TListViewEx* Lista = nullptr;
    QProgressBar* barra = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MarcarComoEnviado1 = nullptr;
    QAction* MarcarTodos1 = nullptr;
    QAction* DesmarcarTodos1 = nullptr;
    QAction* MarcarSeleccionados1 = nullptr;
    QAction* QuitarDeLista1 = nullptr;
    // how the last send ended, or the last failed one when the window opens
    QLabel* fin_envio = nullptr;
    // The summaries of failed sends, kept for the next opening.
    QStringList log;
    TXmlDoc xml;
    // Nothing sets them: the place id before a new transaction number and
    // the user stored at numbering stay empty.
    QString correoNotificar;
    QString idLugar;
    QString Usuario;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void creo_controles();
    void creo_menu();
    QList<QTreeWidgetItem*> marcadas() const;
    // Builds, stores, signs and posts the declaration of one row and applies
    // its answer; false when the user stopped the send.
    bool envio_fila(QTreeWidgetItem* fila, const QString& ruc, bool depuro);
    void proceso_respuesta(QTreeWidgetItem* fila, const QString& respuesta);
    __ds_cabezal& ds_;
    __dss_errores& errores_;
    bool enviando_ = false;
    // the end of the send told (muestro_fin_envio) over the ticked rows
    void termino_envio(const QList<QTreeWidgetItem*>& filas);
    void anoto_fin_fila(QTreeWidgetItem* fila, bool no_llego);
    bool cancelado_ = false;
    QHash<QTreeWidgetItem*, TFinDocumento> fines_;
    // the last answer refused its declaration
    bool rechazada_ = false;
    QString donde_relay_;
    // the declarations of this send no longer as listed: named to the user
    // once the send ends, and the list read again
    QStringList cambiados_;
};

} // namespace korvanda
