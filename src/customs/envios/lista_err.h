#pragma once
// "Listado de Errores": a manifest's or a waybill's error log, which the main
// window fills, with a spreadsheet copy of the list.

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace korvanda {

class TListViewEx;

class Tlista_err : public QDialog {
    Q_OBJECT
public:
    explicit Tlista_err(QWidget* parent = nullptr);

    // The rows' pictures after the list was filled (image 0 error, 1 warning),
    // and each text whole as its cell's tooltip.
    void muestro_imagenes();
    // "Excel": the list as a spreadsheet, opened for the user.
    void ExcelClick();

    TListViewEx* lista = nullptr;
    QPushButton* Excel = nullptr;
};

} // namespace korvanda
