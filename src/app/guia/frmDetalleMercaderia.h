#pragma once
// "Detalle Mercaderia": one goods line of a waybill, its goods type chosen by
// code or by description (the two lists kept in step by look-up) and its
// description.

#include "detalle_guia.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvanda {

class __tipos_mercaderia;

class TfrmDetalleMercaderia : public QDialog {
    Q_OBJECT
public:
    TfrmDetalleMercaderia(__tipos_mercaderia& tipos, QWidget* parent = nullptr);

    // The line being changed; set by the caller before cargoForm (none for a new one).
    __mercaderia* merca = nullptr;
    void cargoForm();
    // "Aceptar": closes with OK unless a check fails.
    void BitBtn1Click();
    // What the caller takes back after OK.
    TDatosMercaderia resultado() const;

    void cboCodTipoMercaderiaChange();
    void cboTipoMercaderiaChange();

    QComboBox* cboCodTipoMercaderia = nullptr;
    QComboBox* cboTipoMercaderia = nullptr;
    QLineEdit* txtDescripcion = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void creo_controles();
    void FormCreate();
    __tipos_mercaderia& tipos_;
    bool siguiendo_ = false;
};

} // namespace korvanda
