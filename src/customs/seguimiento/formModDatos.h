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
    // The window closes with OK only when it is empty or a whole, real date
    // not after today.
    QString fecha_nacimiento() const;
    // "Aceptar": refuses an incomplete or impossible birth date (the error
    // shown, the focus on the date, the window left open).
    void btnAceptarClick();
    void fijo_fecha_nacimiento(const QString& fecha);

    QLineEdit* txtNombre = nullptr;
    QLineEdit* txtDocumento = nullptr;
    QLineEdit* txtFechaNacimiento = nullptr;
    QLineEdit* txtDireccion = nullptr;
    QPushButton* btnAceptar = nullptr;
    QPushButton* btnCancelar = nullptr;
};

} // namespace korvanda
