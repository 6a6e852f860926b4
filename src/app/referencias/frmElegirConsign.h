#pragma once
// "Seleccionar Cliente": the client that the main window's client commands
// ("Modificar", "Eliminar") act on.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace korvanda {

class __cliente;

class TfrmElegirConsign : public QDialog {
    Q_OBJECT
public:
    TfrmElegirConsign(__cliente& clientes, QWidget* parent = nullptr);

    // "&Aceptar": closes with OK when a client is chosen.
    void BitBtn1Click();
    // The chosen client's code (0 when none) and its item text.
    int cliente_elegido() const;
    QString texto_elegido() const;

    QComboBox* cmbConsignatarios = nullptr; // the clients, sorted, the first one chosen at the start
    QLabel* sin_clientes = nullptr;          // shown when there are none: where they are made
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The clients as "name (document)", the code as the item's object.
    void FormActivate();
    __cliente& clientes_;
    bool lleno_ = false;
};

} // namespace korvanda
