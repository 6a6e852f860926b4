#pragma once
// "Guias Retenidas": the waybills that customs retains, asked to the maker's
// retention service for each ticked entry manifest of a date range.

#include <QDialog>
#include <memory>

class QDateEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace korvanda {

class __manifiesto;
class __tipo_envio;
class Tmonedas;
class TQndQuery;

// The query of the retention service for the manifest loaded in `m`:
// transport type, kind, number, premises, arrival "yyyyMMdd", "RETCOURIER"
// and the company's tax number, comma-separated, each value URL-encoded.
QString consulta_retenidas(const __manifiesto& m, const QString& ruc);

// The rows for the retained waybills of an answer: per waybill the cells
// from "Guia" on. False when the answer is no XML document, `error` (when
// given) saying why the reader refused it.
bool leo_retenidas(const QByteArray& respuesta, __tipo_envio& tipos, Tmonedas& monedas, QList<QStringList>& filas,
                   QString* error = nullptr);

class TfrmGuiasRetenidas : public QDialog {
    Q_OBJECT
public:
    TfrmGuiasRetenidas(__manifiesto& manifiesto, __tipo_envio& tipos, Tmonedas& monedas, const QString& ruc,
                       QWidget* parent = nullptr);
    ~TfrmGuiasRetenidas() override;

    QDateEdit* txtDesde;
    QDateEdit* txtHasta;
    QPushButton* btnBuscar;
    QTreeWidget* listaManif;
    QMenu* popup;
    QTreeWidget* listaGuias;
    QPushButton* btnProcesar;
    QPushButton* btnExcel;

    std::unique_ptr<TQndQuery> cons;

    void cargoForm();
    void listoManifiestos();
    void marcar(bool si);
    void btnProcesarClick();
    void btnExcelClick();

private:
    void creo_controles();
    __manifiesto& manif_;
    __tipo_envio& tipos_;
    Tmonedas& monedas_;
    QString ruc_;
};

} // namespace korvanda
