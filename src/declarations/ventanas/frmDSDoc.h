#pragma once
// One document attached to a declaration or to one of its lines.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvanda {

class __ds_cabezal;
class __ds_documento;

class TfrmDSDoc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDSDoc(__ds_cabezal& ds, QWidget* parent = nullptr);
    void cargo_form();
    void botonOkClick();
    void tipoChange();
    void codigosChange();

    __ds_documento* doc = nullptr;
    QComboBox* lineas = nullptr;
    QComboBox* tipo = nullptr;
    QComboBox* codigos = nullptr;
    QLineEdit* numero = nullptr;
    QLineEdit* imagen = nullptr;
    QPushButton* botonOk = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    __ds_cabezal& ds_;
};

} // namespace korvanda
