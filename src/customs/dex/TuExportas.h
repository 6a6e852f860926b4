#pragma once
// "Tu Exportas": the entry window (tracking numbers tied to the lines of one
// DUA) and the list window that sends the entries to the customs authority
// ("WS_ASOC_DUA_CERT") or uploads them to the maker's service.

#include "XmlDoc.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

class THttpsClient;
class TListViewEx;
class __tuExportas;
struct TRespuestaDna;

// Columns of the list window.
enum : int { colTeDua = 0, colTeAno, colTePartida, colTeAduana, colTeTrac, colTeObservaciones };

// The whole "WS_ASOC_DUA_CERT" document of one header (envelope, Objeto
// built by the record), with a new message number; raises when no number can
// be had.
QStringList dae_tu_exportas(__tuExportas& registro, int idCabezal);

// What one answer entry means for its header: the text to show and the new
// state (0: nothing to store).
struct TAccionTuExportas {
    QString texto;
    int estado = 0;
};
TAccionTuExportas decido_respuesta_tu_exportas(const TRespuestaDna& r);

// One group of the send: a header and the list rows that show it.
struct Cabezal {
    int id = 0;
    int dua = 0;
    int anoDua = 0;
    int aduana = 0;
    QList<QTreeWidgetItem*> filas;
};

class TfrmTuExportas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTuExportas(__tuExportas& registro, QWidget* parent = nullptr);

    void btnAgregarClick();
    void Eliminar1Click();
    void btnGuardarClick();

    QLineEdit* txtDua = nullptr;
    QLineEdit* txtAno = nullptr;
    QComboBox* cmbAduana = nullptr;
    QLineEdit* txtPartida = nullptr;
    QLineEdit* txtTrac = nullptr;
    QPushButton* btnAgregar = nullptr;
    QTreeWidget* lista = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Eliminar1 = nullptr;
    QPushButton* btnGuardar = nullptr;

private:
    void creo_campos();
    void creo_lista();
    bool campos_completos();
    __tuExportas& registro_;
};

class TfrmTuExportasEnviar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTuExportasEnviar(__tuExportas& registro, QWidget* parent = nullptr);

    void btnRefrescarClick();
    void Agregar1Click();
    void Eliminar1Click();
    void btnEnviarAduanaClick();
    void btnEnviarWebClick();
    // Applies one answer to the header and to the rows that show it;
    // `sin_respuesta`, when given, is what the rows say when no answer came.
    void proceso_respuesta(const QString& respuesta, const Cabezal& cabezal, const QString& sin_respuesta = QString());
    int estado_elegido() const;

    QComboBox* cmbEstado = nullptr;
    QDateEdit* txtDesde = nullptr;
    QDateEdit* txtHasta = nullptr;
    QPushButton* btnRefrescar = nullptr;
    TListViewEx* lista = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Agregar1 = nullptr;
    QAction* Eliminar1 = nullptr;
    QPushButton* btnEnviarWeb = nullptr;
    QPushButton* btnEnviarAduana = nullptr;
    // closes the window; while a send waits for the relay, stops it
    QPushButton* BitBtn2 = nullptr;
    // how the last send ended, or the last failed one when the window opens
    QLabel* fin_envio = nullptr;
    // The summaries of failed sends, kept for the next opening.
    QStringList log;
    TXmlDoc xml;
    // The ticked rows grouped by header, in list order (filled by each send).
    QList<Cabezal> listaTuExportas;

public slots:
    void reject() override;

private:
    // What became of a header whose answer (`respuesta`, maybe empty) was
    // applied; the end of the send told over the headers (muestro_fin_envio).
    void anoto_fin(const Cabezal& c, const QString& respuesta, bool no_llego);
    void termino_envio();
    bool enviando_ = false;
    bool cancelado_ = false;
    // the client of the upload to the web service while it runs (the relay's
    // has its own); null otherwise
    THttpsClient* web_ = nullptr;
    QList<QPair<const Cabezal*, int>> fines_;
    QString donde_relay_;
    void creo_filtros();
    void creo_lista();
    void agrupo_marcadas();
    // The signed document of a header; empty after showing the failure on
    // its rows.
    QString firmo_cabezal(const Cabezal& c);
    __tuExportas& registro_;
};

} // namespace korvanda
