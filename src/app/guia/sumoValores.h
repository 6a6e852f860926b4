#pragma once
// "Suma de Valores": goods, freight, insurance and expenses added into one
// total, two decimals right-aligned in 15 characters.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace korvanda {

class TsumoValores : public QDialog {
    Q_OBJECT
public:
    explicit TsumoValores(QWidget* parent = nullptr);

    // Every change of one of the four amounts writes the sum into `total`.
    void sumo();

    QLineEdit* val1 = nullptr; // "Mercaderia:"
    QLineEdit* val2 = nullptr; // "Flete:"
    QLineEdit* val3 = nullptr; // "Seguro:"
    QLineEdit* val4 = nullptr; // "Gastos:"
    QLineEdit* total = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// The waybill window's sum of values: opens "Suma de Valores" and, after
// "Aceptar", writes its total into the FOB amount `fob`. True after "Aceptar".
bool pido_suma_valores(QWidget* padre, QLineEdit* fob);

} // namespace korvanda
