#pragma once
// One goods line of the declaration and the cargo it draws on (its
// associations). The line is the program's ds_linea; the dialog changes it in
// place, and changes nothing on "Aceptar" until every check has passed.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace korvanda {

class __ds_cabezal;
class __ds_linea;

namespace g {
// The line the declaration window hands to its line dialog.
extern __ds_linea* ds_linea;
}

class Tds_frmlinea : public QDialog {
    Q_OBJECT
public:
    explicit Tds_frmlinea(__ds_cabezal& ds, QWidget* parent = nullptr);
    void cargo_form();
    void cargo_asociaciones();
    void BitBtn1Click();
    void tipo_bultoChange();
    void cod_bultoChange();
    void marcasDblClick();
    void btnEmbarqueClick();
    void btnDestinoClick();
    void btnDescargaClick();
    void DesdeConocimiento1Click();
    void DesdeStock1Click();
    void Modificar1Click();
    void Eliminar1Click();
    void Alta1Click();
    void Modificacin1Click();

    bool alta = true;
    QLineEdit* bultos = nullptr;
    QLineEdit* bruto = nullptr;
    QComboBox* tipo_bulto = nullptr;
    QComboBox* cod_bulto = nullptr;
    QComboBox* consignatario = nullptr;
    QLineEdit* marcas = nullptr;
    QLineEdit* descripcion = nullptr;
    QComboBox* puerto_embarque = nullptr;
    QComboBox* puerto_destino = nullptr;
    QComboBox* puerto_descarga = nullptr;
    QToolButton* btnEmbarque = nullptr;
    QToolButton* btnDestino = nullptr;
    QToolButton* btnDescarga = nullptr;
    QComboBox* pais_destino = nullptr;
    QLineEdit* ncm = nullptr;
    QLineEdit* valor = nullptr;
    QComboBox* moneda = nullptr;
    QTreeWidget* asociaciones = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    bool eventFilter(QObject* o, QEvent* e) override;
    void abro_asociacion(int fila);
    __ds_cabezal& ds_;
};

} // namespace korvanda
