// The main window (TPrincipal, Unit1.h): its menus, tool bar and operations
// bar, the manifest and waybill lists with their filters, sorting and sums,
// the first activation and the online database update. Its commands live
// beside it, one file per group (Unit1_<group>.cpp).

#include "Unit1.h"

#include "FrmEnProceso.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "cou_vistas.h"
#include "principal_imagenes.h"
#include "UtilSoapDNA.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QShortcut>
#include <QGuiApplication>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace korvanda {

namespace {

// The fixed rows of the manifest list that stand for no MANIFIESTOS row.
bool es_manifiesto_virtual(int id)
{
    // Both ends belong to the range: 999995 is still an ordinary id, while 999996 and 999999 are
    // fixed rows. doy_manifiesto_seleccionado relies on this to avoid looking for them in the
    // table.
    return id >= 999996 && id <= 999999;
}

// QString::compare promises only the sign of its result, not its size. Reducing it to -1, 0 or 1
// puts text comparisons on the same scale as comparo_valores, and lets ordeno_lista negate the
// result freely.
int signo(int r)
{
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

template <class T>
int comparo_valores(T a, T b)
{
    // Compares instead of subtracting, because a difference could overflow: manifCompare passes
    // the smallest qint64 for a row without a date.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A script page that is not SQL: what a web server writes when something
// went wrong on its side, even under status 200. No statement begins with "<".
bool es_pagina(const QStringList& lineas)
{
    // Only the first line that is not blank decides. A script with nothing but blank lines is not
    // a page: actualizo_online runs it as zero statements and counts it as done.
    for (const QString& l : lineas) {
        const QString t = l.trimmed();
        if (!t.isEmpty())
            return t.startsWith(QLatin1Char('<'));
    }
    return false;
}

bool existe_fila(const QString& tabla, int id)
{
    TQndQuery q(g::base_datos);
    // The table name goes into the statement as it stands, so it must be a fixed name from the
    // code, like the MANIFIESTOS its caller passes.
    return abro_consulta(q, {QStringLiteral("select id from ") + tabla, QStringLiteral("where id=") + QString::number(id)});
}


// Fields of the waybill a person writes at length (names, addresses,
// descriptions, remarks): the first columns cut to make room. Numbers and
// codes are read whole.
bool es_texto_libre(const QString& campo)
{
    static const QStringList campos{QStringLiteral("NombreCons"), QStringLiteral("Descripcion"),
                                    QStringLiteral("DireccionConsig"), QStringLiteral("NombreRemitente"),
                                    QStringLiteral("observacion")};
    return campos.contains(campo, Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------- creation

TPrincipal::TPrincipal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Principal"));
    setWindowTitle(QStringLiteral("Declaracion Korvanda"));
    // Maximised; its normal size is the screen's too, for a desktop whose
    // window manager does not maximise (or where there is none).
    if (const QScreen* pantalla = QGuiApplication::primaryScreen())
        resize(pantalla->availableGeometry().size());
    else
        resize(1024, 700);
    setWindowState(Qt::WindowMaximized);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 2);
    v->setSpacing(4);
    auto* division = new QSplitter(Qt::Horizontal, central);
    division->setObjectName(QStringLiteral("Splitter1"));

    QWidget* izquierda = creo_manifiestos(division);
    QWidget* derecha = creo_guias(division);
    division->addWidget(izquierda);
    division->addWidget(derecha);
    division->setStretchFactor(0, 0);
    division->setStretchFactor(1, 1);
    // The starting split between manifests and waybills. With stretch factors 0 and 1, width
    // gained later goes to the waybills.
    division->setSizes({250, 770});
    v->addWidget(division, 1);

    creo_operaciones();
    v->addWidget(operaciones);
    setCentralWidget(central);

    creo_barra_estado();

    creo_barra_herramientas();
    creo_menus();

    // ---- wiring
    connect(tipo, &QComboBox::activated, this, [this] { tipoChange(); });
    // QComboBox emits activated only for a choice made by the user. cargo_tipos_envio can
    // therefore clear, refill and reset its combo without each step reloading the waybills.
    connect(master, &QComboBox::activated, this, [this] { masterChange(); });
    connect(tipo_envio, &QComboBox::activated, this, [this] { masterChange(); });
    connect(txtNumero, &QLineEdit::returnPressed, this, &TPrincipal::txtNumeroKeyPress);
    // This signal comes from the mouse, not from a change of the current row, so code that selects
    // a manifest has to load its waybills itself, as cargo_manifiestos does.
    connect(manif, &QTreeWidget::itemClicked, this, [this] { manifClick(); });
    connect(manif->header(), &QHeaderView::sectionClicked, this, &TPrincipal::manifColumnClick);
    connect(conocimientos->header(), &QHeaderView::sectionClicked, this, &TPrincipal::conocimientosColumnClick);
    // Also fires when code changes the selection, so the clearing done by txtNumeroKeyPress
    // refreshes the sums too. ordeno_lista blocks it while the rows are out of the list.
    connect(conocimientos, &QTreeWidget::itemSelectionChanged, this, &TPrincipal::conocimientosSelectItem);
    // a width or a place the user gives a column is the user's layout, kept
    // from then on
    for (auto senal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connect(conocimientos->header(), senal, this, [this] {
            // The header sends the same signals when the program sets widths. poniendo_anchos_
            // marks those moments, and until columnas_puestas_ is set the list does not have its
            // real columns yet; counting either as the user's choice would keep mido_columnas from
            // sizing anything.
            if (!poniendo_anchos_ && columnas_puestas_)
                anchos_fijados_ = true;
        });
    // opening the waybill is a command of its own; the row is checked first
    connect(conocimientos, &QTreeWidget::itemDoubleClicked, this, [this] { menuModificarMSClick(); });
    // A scroll area reports this position in the coordinates of its viewport, so the viewport has
    // to translate it. Using the list itself would shift the menu by the height of the header.
    connect(manif, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popmanif->popup(manif->viewport()->mapToGlobal(p)); });
    connect(conocimientos, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { wmodal->popup(conocimientos->viewport()->mapToGlobal(p)); });

    // Has to come after the menus and the tool bar are built, because the command groups enable
    // items that must already exist.
    conecto_comandos();
    pongo_atajos(menuBar());
    // F10 opens the menu bar on its first menu, as on other desktops
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setObjectName(QStringLiteral("atajo_menu"));
    connect(f10, &QShortcut::activated, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (!menus.isEmpty())
            menuBar()->setActiveAction(menus.first());
    });
    FormCreate();
}

// The manifests: the type of the operation above their list.
QWidget* TPrincipal::creo_manifiestos(QWidget* padre)
{
    auto* izquierda = new QWidget(padre);
    auto* vi = new QVBoxLayout(izquierda);
    vi->setContentsMargins(0, 0, 0, 0);
    vi->setSpacing(4);
    tipo = new QComboBox(izquierda);
    tipo->setObjectName(QStringLiteral("tipo"));
    // The position is what counts, not the text: currentIndex is passed as a number when manifests
    // and shipment types are loaded, so IMPORT must stay at 0 and EXPORT at 1.
    tipo->addItems({QStringLiteral("IMPORT"), QStringLiteral("EXPORT")});
    tipo->setCurrentIndex(0);
    vi->addWidget(tipo);
    manif = new QTreeWidget(izquierda);
    manif->setObjectName(QStringLiteral("manif"));
    manif->setRootIsDecorated(false);
    manif->setUniformRowHeights(true);
    manif->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own sorting stays off here and in the waybill list. A click on the header reaches the
    // window's column handlers instead, and ordeno_lista moves the rows.
    manif->setSortingEnabled(false);
    manif->setHeaderLabels({QStringLiteral("Manifiesto"), QStringLiteral("Fecha")});
    manif->setColumnWidth(0, 130);
    manif->setColumnWidth(1, 80);
    manif->header()->setSectionsClickable(true);
    // The view does not take ownership of a delegate; passing the list as its parent is what gets
    // it released.
    manif->setItemDelegate(new TDelegadoImagen(icono_manifiesto, manif));
    manif->setContextMenuPolicy(Qt::CustomContextMenu);
    vi->addWidget(manif, 1);
    return izquierda;
}

// The waybills: the filters and the search by number above the bar of a
// running process and their list.
QWidget* TPrincipal::creo_guias(QWidget* padre)
{
    auto* derecha = new QWidget(padre);
    auto* vd = new QVBoxLayout(derecha);
    vd->setContentsMargins(0, 0, 0, 0);
    vd->setSpacing(2);
    auto* filtros = new QHBoxLayout();
    filtros->setSpacing(6);
    master = new QComboBox(derecha);
    master->setObjectName(QStringLiteral("master"));
    master->setMinimumWidth(170);
    tipo_envio = new QComboBox(derecha);
    tipo_envio->setObjectName(QStringLiteral("tipo_envio"));
    tipo_envio->setMinimumWidth(220);
    tipo_envio->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* etiqueta = new QLabel(QStringLiteral("Buscar por numero:"), derecha);
    etiqueta->setObjectName(QStringLiteral("Label1"));
    txtNumero = new QLineEdit(derecha);
    txtNumero->setObjectName(QStringLiteral("txtNumero"));
    txtNumero->setMaximumWidth(160);
    etiqueta->setBuddy(txtNumero);
    filtros->addWidget(master);
    filtros->addWidget(tipo_envio);
    filtros->addStretch(1);
    filtros->addWidget(etiqueta);
    filtros->addWidget(txtNumero);
    vd->addLayout(filtros);
    barraProcesos = new TBarraFina(derecha);
    barraProcesos->setObjectName(QStringLiteral("barraProcesos"));
    barraProcesos->setRange(0, 100);
    barraProcesos->setValue(0);
    barraProcesos->setTextVisible(false);
    barraProcesos->setFixedHeight(6);
    vd->addWidget(barraProcesos);
    conocimientos = new QTreeWidget(derecha);
    conocimientos->setObjectName(QStringLiteral("conocimientos"));
    conocimientos->setRootIsDecorated(false);
    conocimientos->setUniformRowHeights(true);
    conocimientos->setAlternatingRowColors(true);
    // Several waybills can be chosen at once, and sumo_seleccionados adds them up. The manifest
    // list allows a single row, which is why its readers simply take the first selected one.
    conocimientos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    conocimientos->setSortingEnabled(false);
    // One blank column holds the place until FormActivate lets the view definitions set the real
    // ones. FormClose must not save this state as the user's layout.
    conocimientos->setHeaderLabels({QString()});
    conocimientos->header()->setSectionsClickable(true);
    conocimientos->header()->setStretchLastSection(false);
    conocimientos->setItemDelegate(new TDelegadoImagen(icono_guia, conocimientos));
    conocimientos->setContextMenuPolicy(Qt::CustomContextMenu);
    ayuda_celdas_recortadas(conocimientos);
    vd->addWidget(conocimientos, 1);
    return derecha;
}

// The status bar: panel 0 is 300 wide, panel 1 takes the rest.
void TPrincipal::creo_barra_estado()
{
    barra = new QStatusBar(this);
    barra->setObjectName(QStringLiteral("barra"));
    barra->setSizeGripEnabled(false);
    // a long text (why a service could not be asked) shows what fits, never
    // widening the window past its screen
    panel0_ = new TEtiquetaRecortada(barra);
    panel0_->setObjectName(QStringLiteral("panel0"));
    panel0_->setFixedWidth(300);
    panel1_ = new TEtiquetaRecortada(barra);
    panel1_->setObjectName(QStringLiteral("panel1"));
    barra->addWidget(panel0_);
    barra->addWidget(panel1_, 1);
    barra_verif = new QProgressBar(barra);
    barra_verif->setObjectName(QStringLiteral("barra_verif"));
    barra_verif->setMaximumWidth(220);
    barra_verif->setMaximumHeight(16);
    // A permanent widget sits at the right end and is not covered by temporary messages. It stays
    // hidden except while actualizo_online is running scripts.
    barra->addPermanentWidget(barra_verif);
    barra_verif->hide();
    setStatusBar(barra);
}

QAction* TPrincipal::comando(const QMenu* menu, const QStringList& ruta) const
{
    QList<QAction*> acciones = menu ? menu->actions() : menuBar()->actions();
    QAction* hallado = nullptr;
    // Follows the captions one level at a time, from the given menu or, without one, from the menu
    // bar. The path "Archivo", "Clientes", "Nuevo" goes through two submenus and returns the last
    // action. A caption that is not found, or an empty path, gives null. If two items on one level
    // share a caption, the first is taken.
    for (const QString& caption : ruta) {
        hallado = nullptr;
        for (QAction* a : acciones)
            if (sin_atajo(a->text()) == caption) {
                hallado = a;
                break;
            }
        if (!hallado)
            return nullptr;
        // An item without a submenu leaves an empty list, so a path that goes on past it ends in
        // null on the next turn.
        acciones = hallado->menu() ? hallado->menu()->actions() : QList<QAction*>();
    }
    return hallado;
}

void TPrincipal::habilito(QAction* item, void (TPrincipal::*accion)(), const QString& nombre)
{
    // comando returns null for a path that matches nothing, for instance after a caption was
    // changed in only one place. A debug build stops here on such a mismatch.
    Q_ASSERT(item);
    if (!nombre.isEmpty())
        item->setObjectName(nombre);
    item->setEnabled(true);
    // Each call adds a connection, so an item must be passed here only once; a second call would
    // run its command twice for every click.
    connect(item, &QAction::triggered, this, accion);
}

void TPrincipal::conecto_comandos()
{
    conecto_configuracion();
    conecto_guias();
    conecto_clientes();
    conecto_manifiestos();
    conecto_envio();
    conecto_seguimiento();
    conecto_dex();
    conecto_ds_elegir();
    conecto_operaciones();
    conecto_ds_envio();
    conecto_listados();
    conecto_ds();

    // an item still listed without its window says so when pointed at
    for (QMenu* m : findChildren<QMenu*>()) {
        // Must run after the groups above, because an item that is still disabled is taken as one
        // without a command. Menus do not show the tooltips of their actions unless told to.
        // Submenu titles and separators are passed over.
        m->setToolTipsVisible(true);
        for (QAction* a : m->actions())
            if (!a->isEnabled() && !a->menu() && !a->isSeparator())
                a->setToolTip(QStringLiteral("Disponible en una próxima versión"));
    }
}

TPrincipal::~TPrincipal()
{
    // the splash is this window's to release, also when the run ends before
    // the first activation
    delete inicio.data();
}

void TPrincipal::FormCreate()
{
    tipo_envio->setCurrentIndex(0);
    // Arms the first activation: while this is set, event and showEvent queue FormActivate, which
    // clears it.
    primera_vez_ = true;
    cursor_reloj_ = cursor_reloj();
    cursor_relay_ = cursor_corazon();
    // the relay client shows it while a request runs
    fijo_cursor_relay(cursor_relay_);
}

void TPrincipal::creo_operaciones()
{
    operaciones = new QListWidget(this);
    operaciones->setObjectName(QStringLiteral("operaciones"));
    // Icon mode by itself would let the icons be dragged about. Static movement, a fixed grid and
    // no wrapping turn the list into a single row of cells that scrolls sideways when the window
    // is too narrow.
    operaciones->setViewMode(QListView::IconMode);
    operaciones->setFlow(QListView::LeftToRight);
    operaciones->setWrapping(false);
    operaciones->setMovement(QListView::Static);
    operaciones->setIconSize(QSize(32, 32));
    operaciones->setGridSize(QSize(112, 64));
    operaciones->setWordWrap(true);
    operaciones->setFixedHeight(74);
    operaciones->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    operaciones->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    struct Icono {
        const char* caption;
        const char* letra;
        QColor color;
    };
    const Icono iconos[] = {
        {"Aduana", "A", QColor(0x1e, 0x88, 0xe5)},        {"Asociaciones", "As", QColor(0x00, 0x89, 0x7b)},
        {"Actas", "Ac", QColor(0x6d, 0x4c, 0x41)},        {"Impresion", "I", QColor(0x54, 0x6e, 0x7a)},
        {"Asignar Master", "M", QColor(0x5e, 0x35, 0xb1)}, {"Endoso", "En", QColor(0xf4, 0x51, 0x1e)},
        {"Agrupar", "Ag", QColor(0x8e, 0x24, 0xaa)},       {"Decl. Export.", "D", QColor(0xc0, 0xca, 0x33)},
        {"Excel Reducida", "X", QColor(0x2e, 0x7d, 0x32)}, {"Excel Completa", "X", QColor(0x1b, 0x5e, 0x20)},
    };
    for (const Icono& i : iconos) {
        auto* it = new QListWidgetItem(icono_boton(QString::fromLatin1(i.letra), i.color), QString::fromUtf8(i.caption));
        it->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        operaciones->addItem(it);
    }
}

void TPrincipal::creo_barra_herramientas()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    auto boton = [this](const QString& caption, const QString& nombre, const QString& letra, const QColor& color) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(nombre);
        b->setText(caption);
        b->setIcon(icono_boton(letra, color));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        // Both halves are returned because they serve different ends: the button is enabled and
        // connected, while the action decides whether it is seen in the tool bar.
        return std::make_pair(b, ToolBar1->addWidget(b));
    };
    // each button is enabled by the group of commands that connects it
    // (Unit1_<group>.cpp), so none answers before its command is there
    boton(QStringLiteral("Nueva Guia"), QStringLiteral("btnNuevaGuia"), QStringLiteral("+"), QColor(0x1e, 0x88, 0xe5))
        .first->setEnabled(false);
    boton(QStringLiteral("Modificar Guia"), QStringLiteral("btnModificarGuia"), QStringLiteral("G"), QColor(0x39, 0x49, 0xab))
        .first->setEnabled(false);
    auto [actualizar, accion_actualizar] =
        boton(QStringLiteral("Actualizar "), QStringLiteral("btnActualizarDNA"), QStringLiteral("R"), QColor(0x00, 0x89, 0x7b));
    btnActualizarDNA = actualizar;
    // A widget placed in a tool bar is shown and hidden through its action; hiding the button
    // itself is not the way Qt provides for this.
    accion_actualizar->setVisible(false);
    boton(QStringLiteral("Mensaje Dex"), QStringLiteral("btnDex"), QStringLiteral("D"), QColor(0xc0, 0xca, 0x33))
        .first->setEnabled(false);
    btnActualizar =
        boton(QStringLiteral("Actualizar DNA"), QStringLiteral("btnActualizar"), QStringLiteral("U"), QColor(0x43, 0xa0, 0x47)).first;
    boton(QStringLiteral("Clientes"), QStringLiteral("btnClientes"), QStringLiteral("C"), QColor(0x6d, 0x4c, 0x41))
        .first->setEnabled(false);
    // These two buttons are connected right here, so unlike the others they are not created
    // disabled.
    connect(btnActualizarDNA, &QToolButton::clicked, this, &TPrincipal::btnActualizarDNAClick);
    connect(btnActualizar, &QToolButton::clicked, this, &TPrincipal::btnActualizarClick);
}

void TPrincipal::creo_menus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Items whose commands belong to other windows are listed, disabled.
    auto item = [](QMenu* m, const QString& caption) {
        QAction* a = m->addAction(caption);
        // habilito undoes this when a group connects the item. Since comando finds items by
        // caption, a caption changed in this method has to change in the paths that look for it as
        // well.
        a->setEnabled(false);
        return a;
    };
    auto items = [&item](QMenu* m, const QStringList& captions) {
        for (const QString& c : captions)
            item(m, c);
    };

    QMenu* archivo = MainMenu1->addMenu(QStringLiteral("Archivo"));
    // a new office's first step, within reach of the menu and the keyboard
    // as well as of the manifest list's own menu
    item(archivo, QStringLiteral("Nuevo Manifiesto"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    archivo->addSeparator();
    items(archivo->addMenu(QStringLiteral("Clientes")),
          {QStringLiteral("Nuevo"), QStringLiteral("Modificar"), QStringLiteral("Eliminar"),
           QStringLiteral("Cantidad de Encomiendas"), QStringLiteral("Lista")});
    items(archivo->addMenu(QStringLiteral("Transportistas")),
          {QStringLiteral("Nuevo"), QStringLiteral("Modificar"), QStringLiteral("Eliminar")});
    items(archivo->addMenu(QStringLiteral("Referencias")),
          {QStringLiteral("Lugares"), QStringLiteral("Monedas"), QStringLiteral("Pesos")});
    items(archivo, {QStringLiteral("Tipo de Cambio"), QStringLiteral("Archivar"), QStringLiteral("Desarchivar"),
                    QStringLiteral("Importar Guias"), QStringLiteral("Mensajes en Proceso")});
    item(archivo, QStringLiteral("Configuracion"))->setShortcut(QKeySequence(Qt::Key_F4));
    archivo->addSeparator();
    menSalir = archivo->addAction(QStringLiteral("Salir"));
    menSalir->setObjectName(QStringLiteral("Salir"));
    connect(menSalir, &QAction::triggered, this, &QWidget::close);

    QMenu* vistas = MainMenu1->addMenu(QStringLiteral("Vistas"));
    // This item and ver_todas work as a pair with one of them checked. No action group ties them
    // together, so the two click handlers set both marks. Starting with this one checked agrees
    // with the false that FormActivate gives ver_agrupadas.
    ver_no_agr = vistas->addAction(QStringLiteral("Solo las No Agrupadas"));
    ver_no_agr->setObjectName(QStringLiteral("ver_no_agr"));
    ver_no_agr->setCheckable(true);
    ver_no_agr->setChecked(true);
    ver_todas = vistas->addAction(QStringLiteral("Todas las Guias"));
    ver_todas->setObjectName(QStringLiteral("ver_todas"));
    ver_todas->setCheckable(true);
    connect(ver_no_agr, &QAction::triggered, this, &TPrincipal::ver_no_agrClick);
    connect(ver_todas, &QAction::triggered, this, &TPrincipal::ver_todasClick);

    QMenu* redur = MainMenu1->addMenu(QStringLiteral("REDUR"));
    items(redur->addMenu(QStringLiteral("Nueva")), {QStringLiteral("Manual"), QStringLiteral("Desde Movimientos de Stock"),
                                                    QStringLiteral("Desde Manifiesto de Carga")});
    items(redur, {QStringLiteral("Imprimir"), QStringLiteral("Modificar"), QStringLiteral("Eliminar"),
                  QStringLiteral("Enviar DNA WS")});

    items(MainMenu1->addMenu(QStringLiteral("Listados")),
          {QStringLiteral("Envios por tipos de Mercaderias"), QStringLiteral("Guias Retenidas"), QStringLiteral("Guias")});

    items(MainMenu1->addMenu(QStringLiteral("DEX")),
          {QStringLiteral("Nueva"), QStringLiteral("Nueva repetitiva"), QStringLiteral("Modificar"),
           QStringLiteral("Eliminar"), QStringLiteral("Enviar a DNA"), QStringLiteral("Limpiar envios a DNA"),
           QStringLiteral("Asociar Sacas"), QStringLiteral("Enviar Liberacion"), QStringLiteral("Pegar desde Excel"),
           QStringLiteral("Modificar Guias Asociadas"), QStringLiteral("DEX según mercadería")});

    items(MainMenu1->addMenu(QStringLiteral("Tu Exportas")), {QStringLiteral("Lista")});

    items(MainMenu1->addMenu(QStringLiteral("Acerca de...")),
          {QStringLiteral("Acerca de..."), QStringLiteral("Novedades"), QStringLiteral("SQL")});

    // ---- pop-up menus
    popmanif = new QMenu(this);
    popmanif->setObjectName(QStringLiteral("popmanif"));
    items(popmanif, {QStringLiteral("Nuevo"), QStringLiteral("Modificar"), QStringLiteral("Eliminar")});
    QMenu* marcar = popmanif->addMenu(QStringLiteral("Marcar como..."));
    items(marcar, {QStringLiteral("A enviar a DNA"), QStringLiteral("Sin Operacion")});
    // A hidden item is still among the menu's actions, so comando can find it.
    item(marcar, QStringLiteral("Marcar todo para enviar"))->setVisible(false);
    items(popmanif, {QStringLiteral("Actualizar DNA"), QStringLiteral("Verificacion"), QStringLiteral("Verificar Consignatarios"),
                     QStringLiteral("Verificar envios H"), QStringLiteral("Errores"), QStringLiteral("Enviar a dna")});

    wmodal = new QMenu(this);
    wmodal->setObjectName(QStringLiteral("wmodal"));
    items(wmodal, {QStringLiteral("Agregar"), QStringLiteral("Agregar Repetitivo"), QStringLiteral("Modificar"),
                   QStringLiteral("Eliminar")});
    items(wmodal->addMenu(QStringLiteral("Marcar como...")), {QStringLiteral("A enviar a DNA"), QStringLiteral("Sin Operacion")});
    items(wmodal->addMenu(QStringLiteral("Modificar Operacion")),
          {QStringLiteral("Alta"), QStringLiteral("Baja"), QStringLiteral("Modificacion")});
    items(wmodal, {QStringLiteral("Errores"), QStringLiteral("Asignar Master"), QStringLiteral("Cambiar Tipo Import/Export"),
                   QStringLiteral("Acta"), QStringLiteral("Endoso"), QStringLiteral("Desagrupar")});
    items(wmodal->addMenu(QStringLiteral("Cambiar Tipo de Envio")), {QStringLiteral("Documentos"), QStringLiteral("Mercaderia")});
    menDescargarVelmora = item(wmodal, QStringLiteral("Descargar de Velmora"));
    menDescargarVelmora->setObjectName(QStringLiteral("menDescargarVelmora"));
    // Stays hidden until FormActivate has seen whether the configuration has tieneVelmora set.
    menDescargarVelmora->setVisible(false);
    for (const QString& oculto : {QStringLiteral("Reenviar"), QStringLiteral("Pagos"), QStringLiteral("Mercaderias"),
                                  QStringLiteral("Asociaciones")})
        item(wmodal, oculto)->setVisible(false);
}

// ---------------------------------------------------------------- status bar

QString TPrincipal::panel(int i) const
{
    // Any index other than 0 means the second panel, here and in the two setters below.
    return i == 0 ? panel0_->text() : panel1_->text();
}

// Clearing the tooltip belongs to setting the text: otherwise the explanation left by
// fijo_panel_motivo would stay attached to a later, unrelated message.
void TPrincipal::fijo_panel(int i, const QString& texto)
{
    (i == 0 ? panel0_ : panel1_)->setText(texto);
    (i == 0 ? panel0_ : panel1_)->setToolTip(QString());
}

// The tooltip has to be set after fijo_panel, which empties it. With a motivo of two lines, the
// bar shows que followed by the first line, and the tooltip shows que followed by both.
void TPrincipal::fijo_panel_motivo(int i, const QString& que, const QString& motivo)
{
    // the cause fits the bar; what to do about it is in the tooltip
    fijo_panel(i, que + motivo.section(QLatin1Char('\n'), 0, 0));
    (i == 0 ? panel0_ : panel1_)->setToolTip(que + motivo);
}

// ---------------------------------------------------------------- activation

bool TPrincipal::event(QEvent* e)
{
    // Queued: the first activation may show windows of its own, which must
    // not run inside the activation event.
    if (e->type() == QEvent::WindowActivate && primera_vez_)
        QMetaObject::invokeMethod(this, &TPrincipal::FormActivate, Qt::QueuedConnection);
    return QMainWindow::event(e);
}

void TPrincipal::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Without a window manager the window may never be told it is active;
    // being shown is then its first activation.
    if (primera_vez_)
        QMetaObject::invokeMethod(this, &TPrincipal::FormActivate, Qt::QueuedConnection);
}

void TPrincipal::FormActivate()
{
    // event and showEvent can both queue a call before the first one runs; the second one ends
    // here.
    if (!primera_vez_)
        return;
    // Cleared before the work begins, because the messages shown below give the activation back to
    // this window when they close, and that would queue the whole start again.
    primera_vez_ = false;
    if (inicio) {
        inicio->hide();
        inicio->deleteLater();
    }
    // After a schema step the run ends as soon as the event loop reads the
    // request: nothing may be read from or written to the half-upgraded schema.
    if (terminacion_pedida_)
        return;

    // The update comes before the columns, the shipment types and the lists are read, so they meet
    // the database as the scripts left it. A failure is reported and the start goes on. The bar is
    // hidden here because an exception skips the hide at the end of actualizo_online.
    try {
        actualizo_online();
    } catch (const std::exception& e) {
        barra_verif->hide();
        error_datos(QStringLiteral("Actualizacion en linea de la base de datos"), e);
    }
    // what customs answered to a send this station or another did not finish
    // storing (killed, server lost) is stored before anything is sent again
    if (g::conocimiento) {
        const QString terminadas = termino_respuestas_anotadas(*g::conocimiento);
        if (!terminadas.isEmpty())
            mensaje_informacion(terminadas);
    }
    if (g::cou_vistas) {
        // Setting up and restoring the columns makes the header send resize and move signals.
        // While this flag is true they are not taken for the user's, and the rollback restores it
        // even if one of the calls throws.
        const QScopedValueRollback<bool> propios(poniendo_anchos_, true);
        g::cou_vistas->seteo_listview(conocimientos);
        columnas_puestas_ = true;
        // True when a saved layout was restored. Otherwise mido_columnas sizes the columns when
        // the first rows arrive.
        anchos_fijados_ = restauro_columnas(conocimientos, conocimientos->objectName());
    }
    restauro_columnas(manif, manif->objectName());
    registro_version();
    ver_agrupadas = false;
    try {
        cargo_tipos_envio();
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Tipos de envio"), e);
    }
    // Without a configuration object the item simply stays hidden.
    menDescargarVelmora->setVisible(g::configuracion && g::configuracion->tieneVelmora);
    if (const QString motivo = aviso_version_nueva(true); !motivo.isEmpty())
        fijo_panel_motivo(0, QStringLiteral("Aviso de version no disponible: "), motivo);
}

void TPrincipal::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

void TPrincipal::FormClose()
{
    // Before FormActivate has set the columns, the list holds only its blank placeholder, and
    // saving that would replace the user's stored layout. When the end of the run has been
    // requested, nothing more is written either.
    if (!columnas_puestas_ || terminacion_pedida_ || !g::cou_vistas)
        return;
    salvo_columnas(manif, manif->objectName());
    // widths no row and no user has given are not kept: the first rows of
    // the next start size them
    if (anchos_fijados_)
        salvo_columnas(conocimientos, conocimientos->objectName());
    try {
        g::cou_vistas->salvo_listview(conocimientos);
    } catch (const std::exception& e) {
        // the window closes all the same: the layout is only a preference
        error_datos(QStringLiteral("No se pudo guardar el formato de la lista de guias"), e);
    }
}

void TPrincipal::error_datos(const QString& descripcion, const std::exception& e)
{
    error_de_sistema(QStringLiteral("Principal"), descripcion, &e, QString());
}

// ---------------------------------------------------------------- lists

QList<QList<int>> TPrincipal::columnas_que_ceden() const
{
    QList<int> textos;
    QList<int> nombres;
    QList<int> consignatario;
    // Sorts the visible columns into three groups by how readily they may be narrowed; k is the
    // column's place among the visible ones. Without view definitions the loop does not run and
    // the result is empty, a case mido_columnas handles apart.
    for (int k = 0; g::cou_vistas && k < conocimientos->columnCount(); ++k) {
        const __cou_vista* d = g::cou_vistas->getvisible(k);
        if (!d)
            continue;
        // Tested first because es_texto_libre also accepts this field. In the other order the
        // consignee would be cut together with the long texts instead of one stage later.
        if (d->campo.compare(QLatin1String("NombreCons"), Qt::CaseInsensitive) == 0)
            consignatario << k;
        else if (es_texto_libre(d->campo))
            textos << k;
        else if (muestra_nombre(*d))
            nombres << k;
    }
    // Each stage contains the one before it. With texts in columns 3 and 5, the consignee in 2 and
    // a name in 7, the stages are {3, 5}, {3, 5, 2} and {3, 5, 2, 7}. An empty group adds no
    // stage: without texts the result begins at {2}.
    QList<QList<int>> r;
    for (const QList<int>& mas : {textos, consignatario, nombres})
        if (!mas.isEmpty())
            r << (r.isEmpty() ? mas : r.last() + mas);
    return r;
}

void TPrincipal::cargo_manifiestos()
{
    if (terminacion_pedida_)
        return;
    TCursorEspera espera(cursor_reloj_);
    // the manifest the user was on stays chosen, with its waybills, when it
    // is still listed: a send or a mark must not look like its waybills vanished
    const QList<QTreeWidgetItem*> antes = manif->selectedItems();
    // Only the id is carried across the reload, because the row items in antes may not outlive it.
    // habia tells "nothing was chosen" apart from a chosen row whose id is 0.
    const bool habia = !antes.isEmpty();
    const int elegido = habia ? id_fila(antes.first()) : 0;
    try {
        if (g::manifiesto) {
            g::manifiesto->cargo_listview(manif, tipo->currentIndex());
        } else {
            __manifiesto m;
            m.cargo_listview(manif, tipo->currentIndex());
        }
        // Choosing the row from code does not raise itemClicked, so the master combo and the
        // waybills have to be reloaded explicitly.
        if (QTreeWidgetItem* fila = habia ? fila_con_id(manif, elegido) : nullptr) {
            manif->setCurrentItem(fila);
            manif->scrollToItem(fila);
            if (g::conocimiento) {
                g::conocimiento->cargo_combo_master(elegido, master, true);
                recargo_guias(elegido);
            }
            return;
        }
        if (g::conocimiento) {
            // With no row to return to, the waybill list is loaded for -99 instead of a manifest's
            // id. guias_de_ takes the same value only once the load has succeeded, because
            // doy_guia_seleccionada uses it to know what the list on screen belongs to.
            g::conocimiento->cargo_listview(conocimientos, -99, TEleccion(), master->currentText(), -1, panel1_, orden,
                                            ascend, ver_agrupadas, barraProcesos, QString());
            guias_de_ = -99;
        }
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Lista de manifiestos"), e);
    }
}

void TPrincipal::cargo_tipos_envio()
{
    tipo_envio->clear();
    if (g::tipos_envio)
        g::tipos_envio->cargo_combo(tipo_envio, tipo->currentIndex(), QDate::currentDate());
    // Added after the loaded types so that it lands at position 0 and pushes them down by one. It
    // is there even when there is no catalogue of types to load.
    tipo_envio->insertItem(0, QStringLiteral("-- Todos los Envios --"));
    tipo_envio->setCurrentIndex(0);
}

int TPrincipal::doy_manifiesto_seleccionado(bool& existe)
{
    // The flag carries the answer, not the id: an id of zero or below is returned as it stands
    // with existe true, so callers must not read 0 as "nothing chosen".
    existe = false;
    const QList<QTreeWidgetItem*> sel = manif->selectedItems();
    if (sel.isEmpty())
        return 0;
    const QTreeWidgetItem* fila = sel.first();
    const int id = id_fila(fila);
    // The table is asked only about ids that should have a row in it; the fixed rows and ids not
    // above zero pass unchecked. When the manifest is gone the list is reloaded and existe stays
    // false, so cargo_conocimientos stops without touching the waybills again.
    if (id > 0 && !es_manifiesto_virtual(id) && !existe_fila(QStringLiteral("MANIFIESTOS"), id)) {
        mensaje_error(QStringLiteral("El manifiesto ") + fila->text(0)
                      + QStringLiteral(" ya no existe: fue eliminado desde otro puesto. Se actualiza la lista."));
        cargo_manifiestos();
        return 0;
    }
    existe = true;
    return id;
}

int TPrincipal::doy_guia_seleccionada()
{
    QTreeWidgetItem* fila = fila_elegida(conocimientos);
    if (!fila) {
        mensaje_informacion(QStringLiteral("Elija primero en la lista la guia sobre la que actuar."));
        return 0;
    }
    const int id = id_fila(fila);
    try {
        // the waybill chosen is the one in this list: one that another
        // station moved to another manifest is no longer here
        TQndQuery q(g::base_datos);
        const bool existe = abro_consulta(q, {QStringLiteral("select manifiesto from CONOCIMIENTOS"),
                                              QStringLiteral("where id=") + QString::number(id)});
        // Read before the query is closed. When the waybill no longer exists the 0 is only a
        // filler, because the test below looks at existe first.
        const int donde = existe ? q.FieldByName(QStringLiteral("manifiesto")).AsInteger() : 0;
        q.Close();
        // While guias_de_ is unset, existing is enough. Otherwise the waybill must still be in the
        // manifest the list was loaded for: if that was 40 and the row now says 41, the user is
        // told it was moved, the list is reloaded and 0 is returned, so no command acts on it.
        if (existe && (!guias_de_ || donde == *guias_de_))
            return id;
        mensaje_error(QStringLiteral("La guia ") + numero_de_fila(fila)
                      + (existe ? QStringLiteral(" ya no esta en este manifiesto: fue movida desde otro puesto. Se "
                                                 "actualiza la lista.")
                                : QStringLiteral(" ya no existe: fue eliminada desde otro puesto. Se actualiza la lista.")));
        cargo_conocimientos(false);
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Lista de guias"), e);
    }
    return 0;
}

void TPrincipal::cargo_conocimientos(bool click)
{
    // Reloading in the middle of a drag would replace the very rows being dragged.
    if (esta_en_drag)
        return;
    TCursorEspera espera(cursor_reloj_);
    try {
        bool existe = false;
        const int id = doy_manifiesto_seleccionado(existe);
        // Nothing chosen, or a manifest that has just turned out to be deleted; in the second case
        // the lists were already reloaded by the call above.
        if (!existe)
            return;
        if (!g::conocimiento)
            return;
        // The master combo is refilled only for a click on a manifest or a change of view.
        // masterChange passes false, since refilling the combo there could undo the choice the
        // user has just made in it.
        if (click)
            g::conocimiento->cargo_combo_master(id, master, true);
        recargo_guias(id);
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Lista de guias"), e);
    }
}

void TPrincipal::mido_columnas()
{
    // the first rows shown size the columns, unless the user already has
    if (anchos_fijados_ || !columnas_puestas_ || conocimientos->topLevelItemCount() == 0)
        return;
    const QScopedValueRollback<bool> propios(poniendo_anchos_, true);
    // the rows just loaded may bring the vertical scroll bar, which takes its
    // width from the columns' room
    int ancho = conocimientos->viewport()->width();
    // A visible bar has already been taken out of the viewport's width; one not yet shown has to
    // be set aside by hand. With a viewport of 900 and a bar 16 wide, the columns get 884.
    if (!conocimientos->verticalScrollBar()->isVisible())
        ancho -= conocimientos->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, conocimientos->verticalScrollBar());
    const QList<QList<int>> etapas = columnas_que_ceden();
    // Without view definitions there is no telling which columns may be narrowed, so they are
    // sized with no real limit on the width.
    if (etapas.isEmpty())
        ajusto_columnas(conocimientos, std::numeric_limits<int>::max());
    // Measures again with more columns giving way each time, and stops at the first stage whose
    // total fits, so a name is not cut if cutting the long texts is enough. If no stage fits, the
    // result of the last one stays and the list scrolls sideways.
    for (const QList<int>& ceden : etapas) {
        ajusto_columnas(conocimientos, ancho, ceden);
        if (conocimientos->header()->length() <= ancho)
            break;
    }
    // Later loads leave the widths alone from here on, and FormClose will save them.
    anchos_fijados_ = true;
}

void TPrincipal::tipoChange()
{
    // Caught apart from the manifests so that a failure to load the shipment types does not keep
    // the other list from following the new choice.
    try {
        cargo_tipos_envio();
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Tipos de envio"), e);
    }
    cargo_manifiestos();
}

void TPrincipal::manifClick()
{
    cargo_conocimientos(true);
}

void TPrincipal::masterChange()
{
    cargo_conocimientos(false);
}

void TPrincipal::ver_todasClick()
{
    // A checkable item toggles itself before this runs, so a click on the one already checked has
    // just unchecked it. Setting both marks puts the pair right again.
    ver_todas->setChecked(true);
    ver_no_agr->setChecked(false);
    ver_agrupadas = true;
    cargo_conocimientos(true);
}

void TPrincipal::ver_no_agrClick()
{
    ver_no_agr->setChecked(true);
    ver_todas->setChecked(false);
    ver_agrupadas = false;
    cargo_conocimientos(true);
}

void TPrincipal::btnActualizarDNAClick()
{
    cargo_manifiestos();
}

void TPrincipal::btnActualizarClick()
{
    try {
        actualizo_online();
    } catch (const std::exception& e) {
        barra_verif->hide();
        error_datos(QStringLiteral("Actualizacion en linea de la base de datos"), e);
    }
    // what customs answered to a send this station or another did not finish
    // storing (killed, server lost) is stored before anything is sent again
    if (g::conocimiento) {
        const QString terminadas = termino_respuestas_anotadas(*g::conocimiento);
        if (!terminadas.isEmpty())
            mensaje_informacion(terminadas);
    }
}

// ---------------------------------------------------------------- sums and search

void TPrincipal::conocimientosSelectItem()
{
    sumo_seleccionados();
}

void TPrincipal::sumo_seleccionados()
{
    int guias = 0;
    double bultos = 0.0;
    double kilos = 0.0;
    for (const QTreeWidgetItem* fila : conocimientos->selectedItems()) {
        // The sums come from the data stored with each row, not from the text of its cells, so
        // they depend neither on the visible columns nor on how numbers are formatted.
        const TDatosGuia d = dato_fila(fila).value<TDatosGuia>();
        ++guias;
        bultos += d.bultos;
        kilos += d.peso;
    }
    // the totals of the list stay, up to their closing "-"
    const QString t = panel(1);
    // Cutting at the first "-" removes what an earlier selection added, so repeated changes do not
    // pile up. From "T -", a selection gives "T- Seleccionadas: ... -", and the next change cuts
    // that back to "T". The totals themselves must therefore contain no "-". A text without one is
    // dropped whole.
    const qsizetype guion = t.indexOf(QLatin1Char('-'));
    QString texto = guion >= 0 ? t.left(guion).trimmed() : QString();
    if (guias > 0)
        texto += QStringLiteral("- Seleccionadas: Guias: ") + QString::number(guias) + QStringLiteral(" Bultos: ")
               + numero_para_mostrar(bultos, 2) + QStringLiteral(" Kilos: ") + numero_para_mostrar(kilos, 3)
               + QStringLiteral(" -");
    else
        texto += QLatin1Char('-');
    fijo_panel(1, texto);
}

void TPrincipal::txtNumeroKeyPress()
{
    const QList<QTreeWidgetItem*> sel = manif->selectedItems();
    if (sel.isEmpty())
        return;
    // Done before the search, so a number that is not found leaves no waybill selected that could
    // be taken for the result.
    conocimientos->clearSelection();
    if (!g::conocimiento)
        return;
    int id = 0;
    try {
        id = g::conocimiento->doy_id_conoc_busqueda(id_fila(sel.first()), txtNumero->text());
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Busqueda de guia"), e);
        return;
    }
    if (id == 0)
        return;
    // The search asks the database object, not the list, so the id it gives may be filtered out of
    // view. In that case no row matches and the selection stays empty.
    for (int i = conocimientos->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* fila = conocimientos->topLevelItem(i);
        if (id_fila(fila) == id) {
            conocimientos->setCurrentItem(fila);
            fila->setSelected(true);
            conocimientos->scrollToItem(fila);
            break;
        }
    }
}

// ---------------------------------------------------------------- sorting

int TPrincipal::comparo(const QString& a, const QString& b, const __cou_vista* columna)
{
    // Here, as for an unknown tipo at the end, 0 makes all rows equal, and the stable sort then
    // leaves them in their present order.
    if (!columna)
        return 0;
    const QString x = a.toUpper();
    const QString y = b.toUpper();
    // Both sides are already in upper case, so this ignores case although the comparison itself is
    // case sensitive.
    if (columna->tipo == QLatin1String("CHR"))
        return signo(QString::compare(x, y, Qt::CaseSensitive));
    if (columna->tipo == QLatin1String("INT")) {
        bool ok = false;
        // Read as numbers, "9" comes before "10", which as text would be the other way round. An
        // empty or unreadable cell counts as 0 instead of stopping the sort.
        qint64 i = x.trimmed().toLongLong(&ok);
        if (!ok)
            i = 0;
        qint64 j = y.trimmed().toLongLong(&ok);
        if (!ok)
            j = 0;
        return comparo_valores(i, j);
    }
    if (columna->tipo == QLatin1String("FLO"))
        return comparo_valores(numero_o_cero(x), numero_o_cero(y));
    return 0;
}

int TPrincipal::conocimientosCompare(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int columna) const
{
    const __cou_vista* d = g::cou_vistas ? g::cou_vistas->doy_item_por_posicion(columna) : nullptr;
    return comparo(texto_celda(a, columna), texto_celda(b, columna), d);
}

int TPrincipal::manifCompare(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int columna) const
{
    const QString x = texto_celda(a, columna);
    const QString y = texto_celda(b, columna);
    // The manifest number is compared as plain text, character by character, so "100" comes before
    // "99".
    if (columna == 0)
        return signo(QString::compare(x, y, Qt::CaseSensitive));
    // Dates are compared as dates (as numbers they would all read as 0); a
    // row without one ("Pendientes") comes before every date.
    const QDate fx = QDate::fromString(x.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QDate fy = QDate::fromString(y.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (fx.isValid() || fy.isValid()) {
        auto dia = [](const QDate& f) { return f.isValid() ? f.toJulianDay() : std::numeric_limits<qint64>::min(); };
        return comparo_valores(dia(fx), dia(fy));
    }
    auto campo = [](const QString& t) {
        // Reached only when neither cell holds a date. Padding to five places makes text order
        // agree with number order: 7 becomes four blanks and "7", 12 becomes three blanks and
        // "12", so 7 comes first. This holds for whole numbers from 0 to 99999.
        return QString::number(qRound64(numero_o_cero(t))).rightJustified(5, QLatin1Char(' '));
    };
    return signo(QString::compare(campo(x), campo(y), Qt::CaseSensitive));
}

void TPrincipal::conocimientosColumnClick(int columna)
{
    // Only a second click on the same column turns the order round; a click on another column
    // keeps the current direction. cargo_manifiestos passes orden and ascend on when it loads the
    // waybills, so the order chosen is not just for the rows on screen.
    if (columna == orden)
        ascend = !ascend;
    orden = columna;
    ordeno_lista(conocimientos, columna, ascend, true);
}

void TPrincipal::manifColumnClick(int columna)
{
    // The manifest list keeps its own column and direction, apart from those of the waybills. They
    // are not passed to its cargo_listview, so a reload brings the rows in whatever order that
    // call gives them.
    if (columna == orden2)
        ascend2 = !ascend2;
    orden2 = columna;
    ordeno_lista(manif, columna, ascend2, false);
}

// One stable sort of the rows, which move whole with everything they carry;
// the selection and the current row stay as they were. (The list view's own
// header sort keeps one direction for all columns and reads numbers in
// another way, so the window sorts these two lists itself.)
void TPrincipal::ordeno_lista(QTreeWidget* lista, int columna, bool ascendente, bool conocimientos_)
{
    QTreeWidgetItem* actual = lista->currentItem();
    const QList<QTreeWidgetItem*> seleccion = lista->selectedItems();
    // Taking the rows out and selecting them again would otherwise report selection changes and
    // recompute the sums along the way, though the selection ends as it began.
    const QSignalBlocker bloqueo(lista);
    Congelo congelado(lista);
    // The rows leave the widget and belong to nobody until they are added back below, so nothing
    // in between may return early. Removing them also loses the selection and the current row,
    // which is why both were noted first.
    QList<QTreeWidgetItem*> filas = lista->invisibleRootItem()->takeChildren();
    std::stable_sort(filas.begin(), filas.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const int r = conocimientos_ ? conocimientosCompare(a, b, columna) : manifCompare(a, b, columna);
        // Descending order negates the comparison instead of reversing the finished list, so rows
        // that compare equal keep their relative order in both directions.
        return (ascendente ? r : -r) < 0;
    });
    lista->addTopLevelItems(filas);
    // NoUpdate moves the current row without selecting it; the selection is rebuilt separately
    // just below.
    if (actual)
        lista->setCurrentItem(actual, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* f : seleccion)
        f->setSelected(true);
}

// ---------------------------------------------------------------- online update

int TPrincipal::doy_ultima_act_online()
{
    if (g::configuracion)
        return g::configuracion->doy_ultima_act_online();
    TQndQuery q(g::base_datos);
    q.SQL << QStringLiteral("select * from config01");
    q.Open();
    // An empty table counts as 0, which makes every script from number 1 on pending.
    const int n = q.Eof() ? 0 : q.FieldByName(QStringLiteral("ult_online")).AsInteger();
    q.Close();
    return n;
}

void TPrincipal::proceso_online(int, const QStringList& lineas, QProgressBar* progreso)
{
    TQndQuery q(g::base_datos);
    const int total = int(lineas.size());
    int i = 0;
    for (const QString& linea : lineas) {
        ++i;
        // Each line is run as a complete statement, so a script cannot spread one over several
        // lines.
        const QString sentencia = linea.trimmed();
        if (sentencia.isEmpty())
            continue;
        q.SQL = QStringList{sentencia};
        try {
            q.ExecSQL();
        } catch (const std::exception& e) {
            // a statement that does not apply to this database is skipped
            qWarning("Actualizacion en linea: sentencia omitida: %s (%s)", qUtf8Printable(sentencia), e.what());
        }
        avanzo_progreso(i, total, progreso);
    }
}

void TPrincipal::update_act_online(int n)
{
    TQndQuery q(g::base_datos);
    q.SQL << QStringLiteral("select * from config01");
    q.Open();
    // An update on an empty table changes no row and reports no error. The counter would then be
    // lost and the same scripts would run again at the next start, so an empty table gets an
    // insert.
    const bool vacia = q.Eof();
    q.Close();
    // The lines of a statement are appended with <<, so without this the new one would follow the
    // select still held here.
    q.SQL.clear();
    if (vacia)
        // the row's other columns belong to the start form; only the counter is written
        q.SQL << QStringLiteral("insert into config01 (ULT_ONLINE) values (") + QString::number(n) + QLatin1Char(')');
    else
        q.SQL << QStringLiteral("update config01") << QStringLiteral("set ult_online=") + QString::number(n)
              << QStringLiteral("where 1 = 1");
    q.ExecSQL();
}

int TPrincipal::actualizo_online()
{
    if (terminacion_pedida_)
        return 0;
    TCursorEspera espera(cursor_reloj_);
    QString motivo;
    const int ultima = doy_ultima_version(QString(), &motivo);
    if (!motivo.isEmpty()) {
        // not asked is not the same as nothing pending
        fijo_panel_motivo(1, QStringLiteral("No se pudo consultar si hay actualizaciones: "), motivo);
        return 0;
    }
    const int actual = doy_ultima_act_online();
    // With script 15 as the latest and 12 as the last one run, 3 are pending: the loop takes 13,
    // 14 and 15 while the bar goes from 0 to 3. A database ahead of the published number gives a
    // negative count and is treated as up to date.
    const int pendientes = ultima - actual;
    if (pendientes <= 0) {
        fijo_panel(1, QStringLiteral("No hay actualizaciones pendientes"));
        return 0;
    }
    barra_verif->setRange(0, pendientes);
    barra_verif->setValue(0);
    barra_verif->show();
    int hechas = 0;
    QString falla;
    for (int n = actual + 1; n <= ultima; ++n) {
        fijo_panel(1, QStringLiteral("Procesando ") + QString::number(n - actual) + QStringLiteral(" de ")
                          + cantidad_de(pendientes, QStringLiteral("actualizacion"), QStringLiteral("actualizaciones")));
        repaint();
        // painted, but no click may start anything while scripts run
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QStringList lineas;
        // A script that did not arrive, or an error page in its place, stops
        // the loop with the counter on the last script run: the next start
        // goes on from there instead of skipping this one for good.
        if (!doy_lista_actualizacion(n, lineas, QString(), &falla))
            break;
        if (es_pagina(lineas)) {
            falla = respuesta_ilegible(QStringLiteral("una pagina web en lugar de la actualizacion"));
            break;
        }
        proceso_online(n, lineas);
        // Written after each script, not once at the end, so an interruption loses at most the
        // mark of the script in progress. That script then runs again at the next start, and
        // proceso_online skips the statements the database now refuses.
        update_act_online(n);
        ++hechas;
        barra_verif->setValue(hechas);
    }
    barra_verif->hide();
    // The count names the script that stopped the loop as well: starting from 12 with one script
    // done, the message says that 12 + 1 + 1, number 14, could not be downloaded.
    const QString hecho = cantidad_de(hechas, QStringLiteral("Se proceso %1 actualizacion"),
                                     QStringLiteral("Se procesaron %1 actualizaciones"));
    if (falla.isEmpty())
        fijo_panel(1, hecho);
    else
        fijo_panel_motivo(1, hecho + QStringLiteral("; la ") + QString::number(actual + hechas + 1)
                                 + QStringLiteral(" no se pudo descargar: "),
                          falla);
    return hechas;
}

} // namespace korvanda
