#pragma once
// The main window: the manifests of one kind on the left, the waybills of the
// chosen manifest on the right with their filters and search, the totals and
// selection sums in the status bar, the online database update and the
// first-activation work.

#include "cou_guias_elegidas.h"
#include <QCursor>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

class __cou_vista;
class __conocimiento;
class __DEX;

class TPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // Touches no data: the database is not open yet when the window is made.
    explicit TPrincipal(QWidget* parent = nullptr);
    ~TPrincipal() override;

    // ---- controls (each carries its name as objectName)
    QComboBox* tipo;           // "IMPORT", "EXPORT": the kind of manifests shown (0 entry, 1 exit)
    QTreeWidget* manif;        // the manifests: "Manifiesto", "Fecha"
    QTreeWidget* conocimientos; // the waybills of the chosen manifest
    QComboBox* master;         // master filter
    QComboBox* tipo_envio;     // send-type filter
    QLineEdit* txtNumero;      // "Buscar por numero:"
    QProgressBar* barraProcesos; // progress of the waybill list's loading
    QStatusBar* barra;         // panels 0 and 1 (panel(i))
    QProgressBar* barra_verif; // inside the status bar, shown while the online update runs
    QListWidget* operaciones;  // the operations bar
    QToolBar* ToolBar1;
    QToolButton* btnActualizarDNA; // "Actualizar " (hidden): reloads the lists
    QToolButton* btnActualizar;    // "Actualizar DNA": the online update
    QMenu* popmanif;           // pop-up menu of the manifest list
    QMenu* wmodal;             // pop-up menu of the waybill list
    QAction* ver_no_agr;       // "Vistas" > "Solo las No Agrupadas"
    QAction* ver_todas;        // "Vistas" > "Todas las Guias"
    QAction* menSalir;         // "Archivo" > "Salir"
    QAction* menDescargarVelmora;

    // ---- window fields
    int orden = 0;          // waybill list: sort column
    bool ascend = false;    // waybill list: ascending
    int orden2 = 0;         // manifest list: sort column
    bool ascend2 = false;   // manifest list: ascending
    bool ver_agrupadas = false;
    bool esta_en_drag = false;

    // The splash, released at the first activation.
    QPointer<QWidget> inicio;

    // A start that applied a schema step ends as soon as the event loop runs:
    // the window must then read nothing from the half-upgraded schema (no
    // lists, no online update, no column layout stored at closing).
    void marco_terminacion_pedida() { terminacion_pedida_ = true; }
    bool terminacion_pedida() const { return terminacion_pedida_; }

    // ---- operations
    // Refills the manifest list for the chosen kind. The manifest that was
    // selected stays selected, with its waybills loaded as they were chosen;
    // when it is no longer listed the waybill list is emptied (loaded for the
    // manifest -99, which no waybill has).
    void cargo_manifiestos();
    // Refills the send-type filter with the types of the chosen direction
    // valid today, after "-- Todos los Envios --", which is selected.
    void cargo_tipos_envio();
    // Writes the selection sums into panel 1.
    void sumo_seleccionados();
    // Compares two cells by the kind of a waybill column: 1, 0 or -1.
    static int comparo(const QString& a, const QString& b, const __cou_vista* columna);
    int doy_ultima_act_online();
    // Runs each non-empty line of update `n` as one statement; a failing one
    // is skipped.
    void proceso_online(int n, const QStringList& lineas, QProgressBar* progreso = nullptr);
    // Records update `n` as applied (CONFIG01.ULT_ONLINE).
    void update_act_online(int n);
    // The online update; the number of scripts run.
    int actualizo_online();

    // The id of the selected manifest row; `existe` false when none is
    // selected. A manifest that another office deleted since the list was
    // filled is reported and the lists are reloaded (existe false).
    int doy_manifiesto_seleccionado(bool& existe);
    // The id of the current waybill row, 0 when none; a waybill deleted by
    // another office since the list was filled is reported and the list is
    // reloaded (0).
    int doy_guia_seleccionada();

    // ---- event handlers
    void FormActivate();
    void FormClose();
    void tipoChange();
    void manifClick();
    void masterChange();
    void conocimientosColumnClick(int columna);
    int conocimientosCompare(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int columna) const;
    void manifColumnClick(int columna);
    int manifCompare(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int columna) const;
    void conocimientosSelectItem();
    void txtNumeroKeyPress();
    void ver_todasClick();
    void ver_no_agrClick();
    void btnActualizarDNAClick();
    void btnActualizarClick();

    // ---- commands
    // The item at `ruta`, captions from the menu bar (`menu` null) or from
    // inside a pop-up menu (`popmanif`, `wmodal`); nullptr when there is none.
    QAction* comando(const QMenu* menu, const QStringList& ruta) const;
    // Enables a listed command and runs `accion` when it is chosen; the
    // objectName, when given, is the original item's name.
    void habilito(QAction* item, void (TPrincipal::*accion)(), const QString& nombre = QString());

    // ---- manifests, carriers and archiving (Unit1_manifiestos.cpp)
    void conecto_manifiestos();
    void NuevoManifClick();      // manifest pop-up "Nuevo"
    void ModificarManifClick();  // manifest pop-up "Modificar", double click on a manifest
    void Nuevo3Click();          // "Archivo" > "Transportistas" > "Nuevo"
    void ModificarTransClick();  // "Archivo" > "Transportistas" > "Modificar"
    void Eliminar3Click();       // "Archivo" > "Transportistas" > "Eliminar"
    void Archivar1Click();       // "Archivo" > "Archivar"
    void Desarchivar1Click();    // "Archivo" > "Desarchivar"
    // ---- group "envio": sending a manifest to customs, the error lists (Unit1_envio.cpp)
    void conecto_envio();
    // Manifest pop-up "Enviar a dna": the selected manifest, when its stored
    // state is 2 (to send).
    void Enviaradna1Click();
    // Manifest pop-up "Errores": the errors of every waybill of the manifest.
    void Errores1Click();
    // Waybill pop-up "Errores": the errors of the selected waybill.
    void ErroresConocClick();
    // The "Aduana" icon, a manifest dropped on it or the icon activated: the
    // selected manifest, when its row shows state 2.
    void AduanaClick();
    // Opens "Envio a Aduana" on the manifest loaded in the global `manifiesto`,
    // then reloads the manifest list.
    void envio_a_aduana(int id);
    // What a drag of the selected manifest row carries; nullptr when none is selected.
    QMimeData* datos_arrastre_manifiesto() const;
    // Whether icon `indice` of the operations bar takes the dragged `datos`.
    bool acepto_en_operaciones(int indice, const QMimeData* datos) const;
    // The command of icon `indice` for what was dropped on it.
    void operacionesDragDrop(int indice, const QMimeData* datos);
    // ---- following a manifest at customs (Unit1_seguimiento.cpp)
    void conecto_seguimiento();
    void MensajesenProceso1Click();   // "Archivo" > "Mensajes en Proceso"
    void Actualizar1Click();          // manifest pop-up "Actualizar DNA"
    void VerificarCedulas1Click();    // manifest pop-up "Verificar Consignatarios"
    // A manifest row dropped on the operations bar's "Asociaciones" icon.
    void operacion_asociaciones(int id_manif);

    // ---- for the window's users and tests
    QString panel(int i) const;

    // ---- clients and reference data (Unit1_clientes.cpp)
    void conecto_clientes();
    void btnClientesClick();
    void NuevoCliente1Click();
    void ModificarCliente1Click();
    void EliminarCliente1Click();
    void CantidadEncomiendas1Click();
    void Lugares1Click();
    void Monedas1Click();
    void Pesos1Click();
    void TipodeCambio1Click();
    void fijo_panel(int i, const QString& texto);
    // `que` and the first line of `motivo` in the panel, the whole in its tooltip.
    void fijo_panel_motivo(int i, const QString& que, const QString& motivo);
    bool primera_activacion_hecha() const { return !primera_vez_; }
    QCursor cursor_espera() const { return cursor_reloj_; }
    QCursor cursor_relay() const { return cursor_relay_; }

    // ---- settings and about box (Unit1_configuracion.cpp)
    void conecto_configuracion();
    void Configuracion1Click();
    void Acercade1Click();
    // ---- waybill commands: new, new as a series, change (Unit1_guias.cpp)
    void conecto_guias();
    void Agregar(bool repetitivo);
    void Agregar1Click();
    void AgregarRepetitivo1Click();
    void menuModificarMSClick();
    // reloads the waybill list of the selected manifest keeping its top and
    // selected rows where they were, and shows the manifest's stored state
    void recargo_guias_en_su_lugar();
    // reloads the waybill list of manifest `id_manif` with the filters
    // chosen; the waybills selected stay selected where still listed, and
    // the status bar counts them
    void recargo_guias(int id_manif);

    // ---- export declarations and Tu Exportas (Unit1_dex.cpp)
    void conecto_dex();
    void NuevaDex1Click();
    void NuevaRepetitiva1Click();
    void ModificarDex1Click();
    void EliminarDex1Click();
    void EnviarDexDna1Click();
    void LimpiarEnviosDna1Click();
    void AsociarSacas1Click();
    void EnviarLiberacion1Click();
    void PegarExcelDex1Click();
    void ModificarGuiasAsociadas1Click();
    void DexSegunMercaderia1Click();
    void ListaTuExportas1Click();

    // ---- simplified declarations chosen from the list: print, delete (Unit1_ds_elegir.cpp)
    void conecto_ds_elegir();
    void Imprimir1Click();
    void EliminarREDUR1Click();
    // Opens "Leer Operacion" (with `titulo` as its caption until the list is
    // loaded) and loads the chosen declaration into ds_cabezal; false on
    // cancel or when it cannot be loaded.
    bool elijo_ds(const QString& titulo = {});
    // ---- waybill and manifest operations, drops, print-out and workbooks
    // (Unit1_operaciones.cpp, Unit1_impresion.cpp)
    void conecto_operaciones();
    // The ids of the selected waybill rows, in list order.
    QList<int> guias_seleccionadas() const;
    // What a command on waybills acts on: the waybills chosen in the list
    // (or `ids`, rows of the list), by id, in list order, with the numbers
    // their rows show and the manifest whose list they were chosen in. A
    // command names them when it asks, changes exactly those ids, and skips
    // (and names) one that another station deleted or moved meanwhile.
    using TGuiasElegidas = korvanda::TGuiasElegidas;
    TGuiasElegidas guias_elegidas() const;
    TGuiasElegidas guias_elegidas(const QList<int>& ids) const;
    // The waybill number a row of the waybill list shows.
    QString numero_de_fila(const QTreeWidgetItem* fila) const;
    void Marcar(int Estado);
    void operacion(const QString& letra);
    void Eliminar1Click();
    void Preparado1Click();   // "Marcar como..." > "A enviar a DNA"
    void Modificado1Click();  // "Marcar como..." > "Sin Operacion"
    void Alta1Click();
    void Baja1Click();
    void Modificacion1Click();
    void AsignarMaster1Click();
    void CambiarTipoClick();
    void Acta1Click();
    void Endoso1Click();
    void Agrupar_conocimientos();
    void DesagruparClick();
    void Cambio_tipo_de_envio(int envio);
    void Documentos1Click();
    void Mercaderia1Click();
    void Pagos1Click();
    void DeclExportClick();   // the "Decl. Export." icon
    static void copio_guia_a_dex(const __conocimiento& guia, __DEX& dex);
    // The three items the waybill pop-up shows or hides each time it opens.
    void wmodalPopup();
    // What a drag of the selected waybill rows carries; nullptr when none is selected.
    QMimeData* datos_arrastre_guias() const;
    // Whether manifest row `fila` takes the dragged `datos`.
    bool acepto_en_manifiestos(const QTreeWidgetItem* fila, const QMimeData* datos) const;
    // The waybills `guias` dropped on the manifest row of id `destino`, all
    // of them or none; refused, before anything changes, when one would go
    // over a numbered waybill of the same number there.
    void manifDragDrop(int destino, const QList<int>& guias);
    void Eliminar5Click();
    void AenviaraDNA1Click();
    void SinOperacion1Click();
    void ImportarGuias1Click();
    void Novedades1Click();
    void SQL1Click();
    void ImprimirManif(int id_manif);
    void genero_planilla_excel(int id_manif);
    void genero_planilla_excel_completa(int id_manif);
    // ---- sending the simplified declarations (Unit1_ds_envio.cpp)
    void conecto_ds_envio();
    void EnviarDnaWs1Click();
    // ---- workbook reconciliation, listings and outside checks (Unit1_listados.cpp)
    void conecto_listados();
    void Verificacion1Click();        // manifest pop-up "Verificacion"
    void EnviosTiposMercaderia1Click(); // "Listados" > "Envios por tipos de Mercaderias"
    void GuiasRetenidas1Click();      // "Listados" > "Guias Retenidas"
    void ListadoGuias1Click();        // "Listados" > "Guias"
    void VerificarenviosH1Click();    // manifest pop-up "Verificar envios H"
    void menDescargarVelmoraClick();  // waybill pop-up "Descargar de Velmora"
    // ---- simplified declarations, new and changed (Unit1_ds.cpp)
    void conecto_ds();
    void Manual1Click();
    void DesdeMovimientosdeStock1Click();
    void DesdeManifiestodeCarga1Click();
    void ModificarREDUR1Click();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    QWidget* creo_manifiestos(QWidget* padre);
    QWidget* creo_guias(QWidget* padre);
    void creo_barra_estado();
    void creo_menus();
    void creo_barra_herramientas();
    void creo_operaciones();
    // Each group of commands enables and connects its own items
    // (Unit1_<group>.cpp); items without a window stay listed, disabled.
    void conecto_comandos();
    // Loads the waybills of the selected manifest with the current filters,
    // keeping those chosen when it is the manifest already shown; `click`
    // refills the master filter first.
    void cargo_conocimientos(bool click);
    void ordeno_lista(QTreeWidget* lista, int columna, bool ascendente, bool conocimientos_);
    void error_datos(const QString& descripcion, const std::exception& e);

    QLabel* panel0_ = nullptr;
    QLabel* panel1_ = nullptr;
    QCursor cursor_reloj_;
    QCursor cursor_relay_;
    bool primera_vez_ = true;
    bool columnas_puestas_ = false;
    // the waybill list's widths are the user's (stored, or set by hand) or
    // were sized to the rows once: later fills leave them alone
    bool anchos_fijados_ = false;
    // the window itself is setting the widths: not a change of the user's
    bool poniendo_anchos_ = false;
    // the manifest whose waybills the list shows (-99: none); unknown while
    // a fill has not ended
    std::optional<int> guias_de_;
    // Sizes the waybill list's columns to its rows, once, when neither rows
    // nor the user have given them widths yet; where they do not all fit,
    // the columns of columnas_que_ceden give up room, round by round.
    void mido_columnas();
    // The columns that give up room when the list is wider than the window,
    // in rounds, each round with those of the round before: the long texts
    // nobody checks a send by (descriptions, addresses, remarks), then the
    // consignee's name, last the catalogue names (send type, currency). The
    // waybill, its customs number and its operation are read whole.
    QList<QList<int>> columnas_que_ceden() const;
    bool terminacion_pedida_ = false;
};

} // namespace korvanda
