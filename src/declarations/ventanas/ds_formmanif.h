#pragma once
// An association of a declaration line with a waybill line of a manifest.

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

class Tds_formmanif : public QDialog {
    Q_OBJECT
public:
    explicit Tds_formmanif(__ds_cabezal& ds, QWidget* parent = nullptr);
    ~Tds_formmanif() override;
    // A new association: empty fields.
    void cargo_form();
    // An existing association: its fields.
    void muestro_item();
    void cargar_lista();
    void BitBtn1Click();
    void Agregar2Click();
    void Nuevo1Click();
    void Alta1Click();
    void SinOperacin1Click();
    void Baja1Click();
    void Eliminar1Click();

    __ds_asociacion* item = nullptr;
    QComboBox* tipo_manif = nullptr;
    QLineEdit* nro_manif = nullptr;
    QLineEdit* fecha = nullptr;
    QLineEdit* nro_conoc = nullptr;
    QLineEdit* linea = nullptr;
    QComboBox* dep_entr = nullptr;
    QComboBox* tipo_trans = nullptr;
    QLineEdit* bultos = nullptr;
    QLineEdit* bruto = nullptr;
    QTreeWidget* contenedores = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    __ds_cabezal& ds_;
    std::unique_ptr<TContenedoresAsoc> conts_;
};

} // namespace korvanda
