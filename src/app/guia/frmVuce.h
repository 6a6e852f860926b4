#pragma once
// "Certificado VUCE": one line of a foreign-trade single-window certificate
// on a waybill: type, number, line, quantity, value and weight.

#include "detalle_guia.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace korvanda {

class TfrmVuce : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVuce(QWidget* parent = nullptr);

    // The certificate line being changed; set by the caller before cargo_form.
    __vuce* vuce = nullptr;
    void cargo_form();
    // "Aceptar": the checks in order, each failure with its message and the
    // focus on its field. Quantity, value and weight are any number but 0.
    void BitBtn1Click();
    TDatosVuce resultado() const;

    QLineEdit* txtTipo = nullptr;
    QLineEdit* txtNumero = nullptr;
    QLineEdit* txtLinea = nullptr;
    QLineEdit* txtCantidad = nullptr;
    QLineEdit* txtValor = nullptr;
    QLineEdit* txtPeso = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

} // namespace korvanda
