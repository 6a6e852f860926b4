#pragma once
// "Listado de DEX segun mercaderia": the goods lines of one goods type across
// export declarations, with a spreadsheet of the list.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace korvanda {

class TListViewEx;
class __DEX;

class TformListadoDEXMer : public QDialog {
    Q_OBJECT
public:
    explicit TformListadoDEXMer(__DEX& dex, QWidget* parent = nullptr);

    void cboCodTipoMercaderiaChange();
    void cboTipoMercaderiaChange();
    void btnBuscarClick();
    void btnExcelClick();

    QComboBox* cboCodTipoMercaderia = nullptr;
    QComboBox* cboTipoMercaderia = nullptr;
    QPushButton* btnBuscar = nullptr;
    TListViewEx* lista = nullptr;
    QPushButton* btnExcel = nullptr;
    // The workbook last written by "Excel".
    QString archivo_excel;

private:
    __DEX& dex_;
};

} // namespace korvanda
