#pragma once
// "Imagen": one document image of a waybill: its sequence number and the
// image number.

#include "detalle_guia.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace korvanda {

class TfrmImagen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImagen(QWidget* parent = nullptr);

    // The image being changed; set by the caller before cargo_form.
    __imagen* img = nullptr;
    void cargo_form();
    // "Aceptar": both numbers must be whole numbers other than 0.
    void BitBtn1Click();
    TDatosImagen resultado() const;

    QLineEdit* txtSecuencial = nullptr;
    QLineEdit* txtImagen = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

} // namespace korvanda
