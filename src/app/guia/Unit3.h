#pragma once
// The waybill window: one air waybill with its sender and consignee, places,
// goods, shipment type and values, and its child lists (goods descriptions,
// payments, associated customs documents, images, VUCE certificates). It is
// handed the waybill and the manifest it belongs to; "Aceptar" checks and
// stores the waybill with its child rows, "Cancelar" stores nothing.

#include "conocimiento_reglas.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace korvanda {

class __conocimiento;
class __manifiesto;

class TfrmConocimiento : public QDialog {
    Q_OBJECT
public:
    // `conocimiento` is the waybill edited (prepared by the caller: reset for
    // a new one, loaded for an existing one); `manifiesto` gives the date the
    // shipment types are valid on (`arribo`) and the manifest's state.
    TfrmConocimiento(__conocimiento& conocimiento, __manifiesto& manifiesto, QWidget* parent = nullptr);

    // record -> controls; may be called again for the next record
    void cargo_form();
    // "Aceptar": checks, copies and stores; closes only when stored
    void BitBtn1Click();

    // the child lists, refilled from the waybill
    void cargo_mercaderias();
    void cargo_pagos();
    void cargo_asociaciones();
    void cargo_imagenes();
    void cargo_vuces();

    // rules the controls run
    void tipo_envioChange();
    void codbultoChange();
    void tipobultoChange();

    // the controls as the user left them
    TDatosConocimiento leo_controles() const;

    // ---- window fields
    bool cargando = false;
    TBanderasConocimiento banderas; // modificado, modificado_otros, modificado_manif

    // ---- controls (objectName = the name given here)
    QLineEdit* conocimiento = nullptr;
    QLineEdit* master = nullptr;
    QComboBox* tipo = nullptr;
    QLineEdit* txtNombreEmbarcador = nullptr;
    QLineEdit* DirRemitente = nullptr;
    QLineEdit* txtDocRemitente = nullptr;
    QLineEdit* TelRemitente = nullptr;
    QToolButton* cli_embarc = nullptr;
    QLineEdit* txtNombreCons = nullptr;
    QLineEdit* txtCorreo = nullptr;
    QLineEdit* DireccionConsig = nullptr;
    QLineEdit* edtDocumento = nullptr;
    QLineEdit* TelefonoCons = nullptr;
    QLineEdit* txtFechaNacimiento = nullptr;
    QComboBox* cmbTipoDoc = nullptr;
    QToolButton* cli_consig = nullptr;
    QComboBox* embarque = nullptr;
    QComboBox* descarga = nullptr;
    QPushButton* btnNuevoEmbarque = nullptr;
    QPushButton* btnNuevaDescarga = nullptr;
    QLineEdit* txtObservaciones = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* PesoBruto = nullptr;
    QLineEdit* Bultos = nullptr;
    QComboBox* tipobulto = nullptr;
    QComboBox* codbulto = nullptr;
    QLabel* labelpais = nullptr;
    QComboBox* paises = nullptr;
    QLineEdit* Descripcion = nullptr;
    QComboBox* tipo_envio = nullptr;
    QLabel* letra_envio = nullptr;
    QComboBox* sust_peli = nullptr;
    QGroupBox* importes = nullptr;
    QComboBox* moneda = nullptr;
    QLineEdit* fob = nullptr;
    QGroupBox* importesflete = nullptr;
    QComboBox* monedaflete = nullptr;
    QLineEdit* flete = nullptr;
    QCheckBox* chkExpresa = nullptr;
    QCheckBox* chkObsequio = nullptr;
    QCheckBox* chkPAgoConfirmado = nullptr;
    QPushButton* botonpartidas = nullptr;
    QTreeWidget* listaMercaderias = nullptr;
    QTreeWidget* listaPagos = nullptr;
    QTreeWidget* listaAso = nullptr;
    QTreeWidget* listaImagenes = nullptr;
    QTreeWidget* listaVuce = nullptr;
    QLabel* etiquetaDna = nullptr; // "Numero DNA:"; a Ctrl-click says who stores the number
    QLineEdit* nrodna = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Aceptar"
    QPushButton* BitBtn2 = nullptr; // "Cancelar"

    // The pop-up menu of a child list and its entries ("Alta" and "Baja"
    // are null for associations). objectNames: the menu's name, then
    // "<menu>_Agregar", "<menu>_Modificar", "<menu>_Eliminar", ...
    struct TMenuHijo {
        QMenu* menu = nullptr;
        QAction* agregar = nullptr;
        QAction* modificar = nullptr;
        QAction* eliminar = nullptr;
        QAction* alta = nullptr;
        QAction* baja = nullptr;
        QAction* numerado = nullptr;
        QAction* no_numerado = nullptr;
        QAction* sin_operacion = nullptr;
        QAction* enviar_dna = nullptr;
    };
    TMenuHijo popDescripcion, popPagos, popAso, popImagenes, popVuce;
    TMenuHijo& menu_de(TListaHija lista);
    QTreeWidget* lista_de(TListaHija lista) const;

    // "Eliminar" and the marks on the list's selected rows, as the pop-up's
    // entries run them
    void elimino(TListaHija lista);
    void marco(TListaHija lista, TMarcaHijo marca);
    void recargo(TListaHija lista);
    // "Agregar" (with or without a selected row) and "Modificar" (of the
    // selected row) open the child's own dialog; the list is refilled after
    // "Aceptar"
    void agrego(TListaHija lista);
    void modifico(TListaHija lista);

    // the buttons that open other windows
    void botonpartidasClick();  // "Partidas Arancelarias"
    void cli_embarcClick();     // the sender from the client list
    void cli_consigClick();     // the consignee from the client list
    void btnNuevoEmbarqueClick(); // a new place beside "Embarque"
    void btnNuevaDescargaClick(); // a new place beside "Descarga"
    // "Suma de Valores" into the FOB amount; no control triggers it
    void SpeedButton1Click();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // centred on the screen, whoever opens it
    void showEvent(QShowEvent* evento) override;

private:
    void FormCreate();
    void creo_cabecera(QGridLayout* g);
    void creo_botones(QGridLayout* g);
    void creo_valores(QWidget* pagina, QGridLayout* g);
    QGroupBox* creo_embarcador();
    QGroupBox* creo_consignatario();
    QWidget* creo_pagina_mercaderia();
    QTreeWidget* creo_lista(const char* nombre, const QStringList& columnas, const QList<int>& anchos,
                            const QList<int>& a_derecha = {});
    void creo_listas();
    void creo_menu(TListaHija lista, const char* nombre, bool con_alta_baja);
    bool menu_por_teclado(QTreeWidget* lista);
    void conecto_modificaciones();
    void modifica();
    void cargo_combo_lugar(QComboBox* combo, const QString& codigo);
    void lleno_lugares();
    void lugar_nuevo(QComboBox* junto);
    int fila_elegida(TListaHija lista) const;
    void direccion(int tipo_manif);
    void foco(TCampoConocimiento campo);

    __conocimiento& conocimiento_;
    __manifiesto& manifiesto_;
};

} // namespace korvanda
