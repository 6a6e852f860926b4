#pragma once
// "Modificar Datos": a consignee's name, identity document, birth date and
// address, as the consignee check window corrects them.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace korvanda {

class TformModDatos : public QDialog {
    Q_OBJECT
public:
    explicit TformModDatos(QWidget* parent = nullptr);

    // The birth date as typed ("dd/MM/yyyy"); "" when no digit was typed.
    QString fecha_nacimiento() const;
    void fijo_fecha_nacimiento(const QString& fecha);

    QLineEdit* txtNombre = nullptr;
    QLineEdit* txtDocumento = nullptr;
    QLineEdit* txtFechaNacimiento = nullptr;
    QLineEdit* txtDireccion = nullptr;
    QPushButton* btnAceptar = nullptr;
    QPushButton* btnCancelar = nullptr;
};

} // namespace korvanda
