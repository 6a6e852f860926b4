#pragma once
// "Cantidad De Encomiendas": the parcels each listed client was sent in the
// current year, asked to the maker's parcel-count service row by row.

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace korvanda {

class __cliente;

// A document number as the parcel-count service wants it: without "-" and ".".
QString documento_para_encomiendas(const QString& numero);

class TfrmCantidadDeEncomiendas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCantidadDeEncomiendas(__cliente& cliente, QWidget* parent = nullptr);

    QLineEdit* txtNombre;
    QPushButton* btnBuscar;
    QPushButton* btnActualizar;
    QTreeWidget* lista;
    QPushButton* btnExcel;
    QPushButton* btnWeb;
    QProgressBar* barra;

    void btnBuscarClick();
    void btnActualizarClick();
    void btnExcelClick();
    void btnWebClick();

private:
    void creo_controles();
    void habilito_botones(bool si);
    __cliente& cliente_;
};

} // namespace korvanda
