#pragma once
// "Chequeo de envios H": asks the maker's H-shipment service whether each
// waybill of a manifest is declared, and turns the declared ones into send
// type H.

#include <QDialog>
#include <QMetaType>
#include <QString>

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

class __conocimiento;
class THttpsClient;
class TEsperaDescarga;

struct TDatosConoc {
    int id = 0;
    QString numero;
};

// Row images of the list.
enum : int { hNoConsultada = 0, hConsultando = 1, hDeclarada = 2, hNoDeclarada = 3, hCambiada = 4, hNoCambiada = 5 };

// The service's answer for a waybill: "S", "N" or whatever else it said;
// false, with the reason, when no answer came.
bool consulto_envio_h(THttpsClient& web, TEsperaDescarga& espera, const QString& numero, QString& respuesta, QString& error);

// Turns waybill `id` of manifest `manifiesto` into send type H (9) with its
// payment confirmed; a numbered one is marked to send as a modification, and
// its manifest stored as to send with it. The text to show on its row;
// `cambiada` false when the waybill is not of type H now (deleted or moved to
// another manifest by another station, or its save failed).
QString convierto_en_h(__conocimiento& conoc, int id, int manifiesto, bool* cambiada = nullptr);

class TfrmVerificarEnviosH : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVerificarEnviosH(__conocimiento& conocimiento, QWidget* parent = nullptr);
    ~TfrmVerificarEnviosH() override;

    QTreeWidget* lista;
    QMenu* popup;
    QPushButton* btnConsultar;  // "Consultar en DNA"
    QPushButton* btnConvertir;  // "Convertir en H"

    // Milliseconds between two requests.
    int pausa_ms = 1000;

    void cargoForm(int idManif);
    void muestroInformacion(QTreeWidgetItem* item, const QString& texto, int estado);
    void btnConsultarClick();
    void btnConvertirClick();

private:
    void creo_controles();
    void espero(int ms);
    __conocimiento& conoc_;
    int manifiesto_ = 0; // the manifest listed
};

} // namespace korvanda

Q_DECLARE_METATYPE(korvanda::TDatosConoc)
