#pragma once
// "Declaracion de Exportacion": one courier export declaration typed or
// changed by the user, with its goods lines, bags and sender.

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace korvanda {

class TListViewEx;
class __DEX;
class __cliente;

class TfrmDex : public QDialog {
    Q_OBJECT
public:
    TfrmDex(__DEX& dex, __cliente& cliente, QWidget* parent = nullptr);

    // The declaration into the controls.
    void cargo_form();
    void listo_mercaderias();

    void remitentesChange();
    void nombredestSelect();
    void nuevoRemitenteClick();
    void modRemitenteClick();
    void Agregar1Click();
    void Modificar1Click();
    void Eliminar1Click();
    void txtSacaChange();
    void SpeedButton1Click();
    void btnDatosDexClick();
    void btnAceptarClick();

    // shown only while no commercial unit is loaded
    QLabel* avisoUnidades = nullptr;
    QLineEdit* nombre = nullptr;
    QLineEdit* guia = nullptr;
    QComboBox* remitentes = nullptr;
    QToolButton* modRemitente = nullptr;
    QToolButton* nuevoRemitente = nullptr;
    QComboBox* paises = nullptr;
    QComboBox* nombredest = nullptr;
    QLineEdit* direcciondest = nullptr;
    QLineEdit* telefonodest = nullptr;
    QLineEdit* txtNumero = nullptr;
    QLineEdit* txtAno = nullptr;
    QLabel* canal = nullptr;
    QToolButton* btnDatosDex = nullptr;
    QLineEdit* bultos = nullptr;
    QComboBox* tipobultos = nullptr;
    QLineEdit* peso = nullptr;
    TListViewEx* listaMercaderias = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Agregar1 = nullptr;
    QAction* Modificar1 = nullptr;
    QAction* Eliminar1 = nullptr;
    QLineEdit* txtSaca = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* btnAceptar = nullptr;
    QPushButton* btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void creo_aviso_unidades();
    void creo_datos();
    void creo_destinatario();
    void creo_bultos();
    void creo_lista();
    void creo_botones();
    void lleno_remitentes(int seleccionado);
    void muestro_saca();
    bool falla(QWidget* campo, const QString& mensaje);
    // The fields a declaration needs, in the window's order: false, with the
    // first one missing named and given the focus. A name or a waybill typed
    // alone is copied to the other first, and the user goes on from the sender.
    bool campos_completos();
    // the customs number and year the window was filled with
    int numero_cargado_ = 0;
    int ano_cargado_ = 0;
    __DEX& dex_;
    __cliente& cliente_;
};

} // namespace korvanda
