#pragma once
// "Detalle Mercaderia": one goods line of an export declaration, edited in
// place.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvanda {

class __MercaderiaDex;

class TfrmDetalleMercaderiaDex : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDetalleMercaderiaDex(__MercaderiaDex& merca, QWidget* parent = nullptr);

    // Shows the line (a new line is shown with the defaults instead).
    void cargoForm();
    void cboCodTipoMercaderiaChange();
    void cboTipoMercaderiaChange();
    void btnAceptarClick();

    QComboBox* cboCodTipoMercaderia = nullptr;
    QComboBox* cboTipoMercaderia = nullptr;
    QLineEdit* txtDescripcion = nullptr;
    QComboBox* cmbUnidadComercial = nullptr;
    QLineEdit* txtCantidad = nullptr;
    QComboBox* cmbMonedas = nullptr;
    QLineEdit* txtValor = nullptr;
    QPushButton* btnAceptar = nullptr;
    QPushButton* btnCancelar = nullptr;

private:
    void creo_controles();
    __MercaderiaDex& merca_;
    bool sincronizando_ = false;
};

} // namespace korvanda
