#pragma once
// "Agente Transportista": a new carrier, or the tax number and manifest prefix
// of one that exists (opcion 1, the name fixed). The caller stores what the
// dialog accepted.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace korvanda {

class __transportista;

class Tnuevo_transp : public QDialog {
    Q_OBJECT
public:
    explicit Tnuevo_transp(__transportista& transportistas, QWidget* parent = nullptr);

    // 1: changes the carrier of the (fixed) name; anything else: a new one
    int opcion = 0;

    // "Aceptar" only with a name and all twelve digits of the tax number: a
    // carrier with a partial number would carry it to customs on every
    // manifest, and could no longer be told apart by it.
    void nombreChange();
    void rucChange();
    // A new carrier whose name exists is refused; the dialog stays open.
    void okClick();

    QLineEdit* nombre = nullptr;  // upper case, at most 25 characters
    QLineEdit* ruc = nullptr;     // twelve digits
    QLineEdit* prefijo = nullptr; // "Prefijo Manif:", at most 2 characters
    QPushButton* ok = nullptr;      // "Aceptar"
    QPushButton* BitBtn2 = nullptr; // "Cancelar"

private:
    void creo_controles();
    void creo_disposicion();
    __transportista& transportistas_;
};

} // namespace korvanda
