/*
 * Declares a dialog that edits the stock movement associated with a declaration line, holding the
 * declaration by reference and the association through a pointer that starts null.
 */
#pragma once
// An association of a declaration line with a stock movement of a bonded
// depot.

#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace korvanda {

class __ds_cabezal;
class __ds_asociacion;
class TContenedoresAsoc;

class Tds_frmstock : public QDialog {
    Q_OBJECT
public:
    explicit Tds_frmstock(__ds_cabezal& ds, QWidget* parent = nullptr);
    // Defined out of line because conts_ owns a type that is only forward declared here;
    // unique_ptr needs the complete type where the destructor is compiled.
    ~Tds_frmstock() override;
    void cargo_form();
    void muestro_item();
    void cargar_lista();
    void BitBtn1Click();
    void depoChange();
    void coddepoChange();
    void Agregar2Click();
    void Nuevo1Click();
    void Alta1Click();
    void SinOperacion1Click();
    void Eliminado1Click();
    void Eliminar1Click();

    __ds_asociacion* item = nullptr;
    QComboBox* depo = nullptr;
    QComboBox* coddepo = nullptr;
    QLineEdit* nro_stock = nullptr;
    QLineEdit* ano_mov = nullptr;
    QLineEdit* bultos = nullptr;
    QLineEdit* bruto = nullptr;
    QTreeWidget* contenedores = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void selecciono_deposito(const QString& cod_depo);
    // A reference, not a copy: the declaration must outlive the dialog.
    __ds_cabezal& ds_;
    std::unique_ptr<TContenedoresAsoc> conts_;
};

} // namespace korvanda
