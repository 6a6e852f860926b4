#pragma once
// Two listings of the office's waybills over a date range: goods lines
// counted by goods type ("Listado de envios por tipos de mercaderia") and the
// waybills of one send type with their sums ("Listado de Guias").

#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace korvanda {

class __conocimiento;
class __manifiesto;
class __tipo_envio;
class __tipos_mercaderia;

class TformTiposDeMercaderia : public QDialog {
    Q_OBJECT
public:
    TformTiposDeMercaderia(__conocimiento& conocimiento, __manifiesto& manifiesto, __tipos_mercaderia& tipos,
                           QWidget* parent = nullptr);

    QDateEdit* txtDesde;
    QDateEdit* txtHasta;
    QComboBox* cmbManif;
    QComboBox* cmbFecha;
    QComboBox* cmbCodigoMercaderia;
    QComboBox* cmbMercaderia;
    QPushButton* btnBuscar;
    QTreeWidget* lista;
    QPushButton* btnExcel;

    void cargo_manifiestos_rango();
    void cmbManifChange();
    void cmbCodigoChange();
    void cmbMercaderiaChange();
    void btnBuscarClick();
    void btnExcelClick();

private:
    void creo_controles();
    void creo_capas();
    __conocimiento& conoc_;
    __manifiesto& manif_;
    __tipos_mercaderia& tipos_;
    bool sincronizando_ = false;
};

class TfrmListadoGuias : public QDialog {
    Q_OBJECT
public:
    TfrmListadoGuias(__conocimiento& conocimiento, __tipo_envio& tipos, QWidget* parent = nullptr);

    QComboBox* cmbTipo;
    QComboBox* cmbTipoEnvio;
    QDateEdit* txtDesde;
    QDateEdit* txtHasta;
    QPushButton* btnBuscar;
    QTreeWidget* lista;
    QStatusBar* status;
    QList<QLabel*> paneles;
    QPushButton* btnExcel;

    void cmbTipoChange();
    void btnBuscarClick();
    void btnExcelClick();

private:
    void creo_controles();
    __conocimiento& conoc_;
    __tipo_envio& tipos_;
};

} // namespace korvanda
