#pragma once
// "Endoso": the client to whom the selected waybills are endorsed.

#include <QDialog>

class QComboBox;
class QPushButton;
class QToolButton;

namespace korvanda {

class __cliente;

class Tendoso : public QDialog {
    Q_OBJECT
public:
    Tendoso(__cliente& clientes, QWidget* parent = nullptr);

    // The clients as "name (document)", the code as the item's object.
    void cargo_form();
    // "Aceptar": closes with OK when a client is chosen.
    void BitBtn1Click();
    // "Nuevo": a new client in the client window; once stored it is listed
    // and chosen.
    void SpeedButton1Click();
    // The chosen client's code, 0 when none.
    int cliente_elegido() const;

    QComboBox* clientes = nullptr;
    QToolButton* SpeedButton1 = nullptr; // "Nuevo": a new client
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    __cliente& clientes_;
};

} // namespace korvanda
