#pragma once
// "Detalles del Pago": one card payment of a waybill: its card type and its
// issuer, each chosen by code or by description (the two lists of a pair hold
// the same rows in the same order and follow each other by position), and the
// card's last four digits.

#include "detalle_guia.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvanda {

class __tipo_pagos;

class TfrmDetallePago : public QDialog {
    Q_OBJECT
public:
    TfrmDetallePago(__tipo_pagos& tipos, QWidget* parent = nullptr);

    // The payment being changed; set by the caller before cargo_form.
    __pago* pago = nullptr;
    void cargo_form();
    // What the caller takes back after OK (nothing is checked: an empty
    // choice is an empty code).
    TDatosPago resultado() const;

    QComboBox* cboFormaPago = nullptr;
    QComboBox* cboCodFormaPago = nullptr;
    QComboBox* cboEmisor = nullptr;
    QComboBox* cboCodEmisor = nullptr;
    QLineEdit* txtDigitosTarjeta = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void creo_controles();
    void FormCreate();
    // Choosing in one list of a pair selects the same position in the other.
    void sigo(QComboBox* elegido, QComboBox* otro);
    __tipo_pagos& tipos_;
};

} // namespace korvanda
