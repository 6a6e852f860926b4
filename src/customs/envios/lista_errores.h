#pragma once
// "Errores y Advertencias": the validation messages of one waybill.

#include <QDialog>

namespace korvanda {

class TListViewEx;
class __conocimiento;

class Tlista_errores : public QDialog {
    Q_OBJECT
public:
    explicit Tlista_errores(QWidget* parent = nullptr);

    // The messages of the waybill's last validation (image 1 blocks, 2 warns).
    void cargoform(__conocimiento& conocimiento);

    TListViewEx* lista = nullptr;
};

} // namespace korvanda
