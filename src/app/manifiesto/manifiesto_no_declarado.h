#pragma once
// "Manifiesto No previamente Declarado": asks whether a new manifest whose
// number was not declared beforehand goes on, and whether the number is kept
// among the declared ones.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvanda {

class Tmanifiesto_no_declarado : public QDialog {
    Q_OBJECT
public:
    explicit Tmanifiesto_no_declarado(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* agregar = nullptr;   // "Agregar a Manifiestos Previos"
    QPushButton* BitBtn1 = nullptr; // "Continuar"
    QPushButton* BitBtn2 = nullptr; // "Cancelar"
};

} // namespace korvanda
