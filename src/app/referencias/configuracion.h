#pragma once
// The settings window: declarant, customs user, exchange folders, default
// batch size, import validations, the waybill list's columns and the signing
// certificate; and the about box.
//
// The settings window is handed the settings record, the send-type catalogue
// and the column set it edits; nothing is written before "Aceptar".

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace korvanda {

class __configuracion;
class __cou_vistas;
class __tipo_envio;

class Tconfiguracion : public QDialog {
    Q_OBJECT
public:
    Tconfiguracion(__configuracion& configuracion, __tipo_envio& tipos_envio, __cou_vistas& vistas,
                   QWidget* parent = nullptr);

    // ---- controls (each carries its name as objectName)
    QTabWidget* PageControl1 = nullptr;
    // "Declarante"
    QLineEdit* rucdeclarante = nullptr;
    QLineEdit* casilla = nullptr;
    QLineEdit* declarante = nullptr;
    QLineEdit* prefijo = nullptr;
    QCheckBox* agregar_prefijo = nullptr;
    QCheckBox* quitar_espacios = nullptr;
    QComboBox* certificados = nullptr;
    QPushButton* btnImportarCert = nullptr; // "Importar...": a .pfx/.p12 into the user's store
    QComboBox* tipo_mensajeria = nullptr;
    QLabel* aviso_van = nullptr; // shown while "Via VAN" is chosen: that route is not available here
    QComboBox* agrupa = nullptr;
    QLineEdit* email = nullptr;
    QCheckBox* avisar = nullptr;
    QPushButton* btnActHTML = nullptr;
    // "Envios a DNA"
    QLineEdit* dir_in = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* dir_out = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLineEdit* dir_temp = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QCheckBox* salvar_resp = nullptr;
    QLineEdit* dir_resp = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QLineEdit* txtUsuario = nullptr;
    QLineEdit* txtPasswd = nullptr;
    // the relay every customs document goes through, and the authorities
    // that certify it (per-program values "HOST_RELAY" and "CA_FILE")
    QLineEdit* txtHostRelay = nullptr;
    QLineEdit* txtArchivoCA = nullptr;
    QToolButton* btnArchivoCA = nullptr;
    // "Importacion Datos"
    QTreeWidget* validaciones = nullptr;
    QCheckBox* embarque_igual_manif = nullptr;
    // "Vistas"
    QTreeWidget* vista = nullptr;
    QToolButton* SpeedButton4 = nullptr; // "Subir Posicion"
    QToolButton* SpeedButton5 = nullptr; // "Bajas Posicion"
    // "Mensajeria" (kept, not shown)
    QComboBox* cliente_imp = nullptr;
    QComboBox* cliente_exp = nullptr;
    QTreeWidget* lista_import = nullptr;
    QTreeWidget* lista_export = nullptr;
    QCheckBox* sust_especiales = nullptr;
    QLineEdit* car_especial = nullptr;
    // "Exportar"
    QLineEdit* txtDirExpoExcel = nullptr;
    QToolButton* btnDirExpoExcel = nullptr;
    // below the tabs
    QPushButton* BitBtn1 = nullptr; // "Aceptar"
    QPushButton* BitBtn2 = nullptr; // "Cancelar"

    // ---- event handlers
    void FormCreate();   // the record into the controls
    void FormActivate(); // the first tab
    void sust_especialesClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton6Click();
    void btnDirExpoExcelClick();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void btnActHTMLClick();
    void btnImportarCertClick();
    void btnArchivoCAClick();
    void BitBtn1Click();

    // The index of the hidden "Mensajeria" tab.
    int pestana_mensajeria() const { return pestana_mensajeria_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void creo_controles();
    QWidget* creo_declarante();
    QWidget* creo_envios();
    QWidget* creo_importacion();
    QWidget* creo_vistas();
    QWidget* creo_mensajeria();
    QWidget* creo_exportar();
    void creo_botones();
    void cargo_listas();
    void cargo_certificados(const QString& elegido);
    void paso_a_registro();
    // Saving steps 2 to 6; raises on a database failure.
    void salvo_todo();
    static void elijo_carpeta(QLineEdit* edit);

    __configuracion& configuracion_;
    __tipo_envio& tipos_envio_;
    __cou_vistas& vistas_;
    int pestana_mensajeria_ = -1;
};

class Tacerca_korvanda : public QDialog {
    Q_OBJECT
public:
    explicit Tacerca_korvanda(QWidget* parent = nullptr);

    QLabel* Label5 = nullptr;     // "Version " and the program's version
    QPushButton* OKButton = nullptr; // "Aceptar"

    void FormActivate();

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace korvanda
