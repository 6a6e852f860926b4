#pragma once
// "Seleccionar Nombre": the caller fills `nombre` (the carriers) and reads the
// chosen name after an OK close.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace korvanda {

class Tselec_nombre : public QDialog {
    Q_OBJECT
public:
    explicit Tselec_nombre(QWidget* parent = nullptr);

    // Without a name chosen the dialog says so and stays open.
    void okClick();

    QComboBox* nombre = nullptr;    // "Nombre:", sorted
    QPushButton* ok = nullptr;      // "Aceptar"
    QPushButton* BitBtn2 = nullptr; // "Cancelar"
};

} // namespace korvanda
