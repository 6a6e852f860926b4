/*
 * Builds and runs the window that edits one simplified declaration, held by reference as ds_. The
 * constructor creates the widgets and FormCreate fills the lists; cargo_form must then be called
 * to show the record. The menus on lines, containers and documents change ds_ in memory at once,
 * while heading fields such as the number and the carrier reach it only after botonOkClick has
 * passed its checks. enviados_ keeps the field texts as loaded, so a declaration whose message
 * still awaits its answer can be locked and compared with them.
 */
#include "ds_ppal.h"

#include "AnchosColumnas.h"
#include "ds_impresion.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "abridores.h"
#include "aso_cont_lineas.h"
#include "cg_lugares.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "cou_rechazos.h"
#include "cou_transportistas.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_frmcontenedor.h"
#include "ds_frmlinea.h"
#include "ds_reglas.h"
#include "ds_verifico.h"
#include "dserrores.h"
#include "frmDSDoc.h"
#include "ob_aduanas.h"
#include "ob_certif_dna.h"
#include "ob_recintos.h"
#include "ob_tipotransp.h"
#include "obj_Paises.h"
#include "obj_planillaCalculo.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {

const QString kVuvuz = QStringLiteral("VUVUZ.INI");

// The minimum length policy keeps a long entry from widening the whole heading grid: the combo
// asks for room for 14 characters, and callers with longer or shorter texts change that number
// afterwards.
QComboBox* combo(QWidget* padre, const char* nombre)
{
    auto* c = control<QComboBox>(padre, nombre);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(14);
    return c;
}

// A frame with a borderless row inside. Grouping a label and its fields this way lets tipoChange
// show or hide them with one call, and callers add their widgets through layout(), so the layout
// must be set here.
QFrame* panel(QWidget* padre, const char* nombre)
{
    auto* p = control<QFrame>(padre, nombre);
    auto* h = new QHBoxLayout(p);
    h->setContentsMargins(0, 0, 0, 0);
    return p;
}

// Common settings of the three tables. Cells are not edited in place, so changes go through the
// dialogs, and several whole rows can be chosen at once, which lineas_elegidas and the removal of
// containers rely on.
QTreeWidget* lista_vista(QWidget* padre, const char* nombre, const QStringList& columnas)
{
    auto* l = control<QTreeWidget>(padre, nombre);
    l->setHeaderLabels(columnas);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setAlternatingRowColors(true);
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    return l;
}

// Opens the menu where the user clicked. The signal gives the point in viewport coordinates, so it
// is mapped from the viewport and not from the list, which would be off by the height of the
// header. It needs the CustomContextMenu policy set in lista_vista.
void menu_de(QTreeWidget* lista, QMenu* menu)
{
    QObject::connect(lista, &QWidget::customContextMenuRequested, lista,
                     [lista, menu](const QPoint& p) { menu->popup(lista->viewport()->mapToGlobal(p)); });
}

} // namespace

TDS::TDS(__ds_cabezal& ds, QWidget* parent) : QDialog(parent), ds_(ds)
{
    setObjectName(QStringLiteral("DS"));
    setWindowTitle(QStringLiteral("Mensaje Simplificado"));
    auto* v = new QVBoxLayout(this);
    // Stays hidden until bloqueo_enviados finds an owed answer; it then carries the same text as
    // the tooltips of the locked fields.
    aviso_adeudo = new QLabel(this);
    aviso_adeudo->setObjectName(QStringLiteral("aviso_adeudo"));
    aviso_adeudo->setWordWrap(true);
    aviso_adeudo->setStyleSheet(QStringLiteral("color: #8a4b00; font-weight: bold;"));
    aviso_adeudo->hide();
    v->addWidget(aviso_adeudo);
    auto* cab = new QGridLayout;
    // The creation order matters. creo_menus attaches to the lists made by creo_paginas,
    // creo_botones links the heading fields and PageControl1 in the tab order, and FormCreate
    // fills combos that must all exist by then.
    creo_cabezal(cab);
    v->addLayout(cab);
    creo_paginas();
    v->addWidget(PageControl1, 1);
    creo_menus();
    creo_botones();
    FormCreate();
    resize(1180, 680);
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, botonOk);
    // after another station's change the clerk goes on from what it stored;
    // the declaration's save reports its own failure
    recargo_con(
        this,
        [this] {
            // A declaration that was never stored has nothing to read back, so the reload is
            // declined and the window keeps what it shows. Otherwise the record is read again
            // under its own Id and shown in the same mode, restaura_, with which it was first
            // opened.
            if (ds_.Id <= 0 || !ds_.Cargo(ds_.Id))
                return false;
            cargo_form(restaura_);
            return true;
        },
        {QStringLiteral("ds_cabezal")});
}

void TDS::creo_cabezal(QGridLayout* gr)
{
    numero = control<QLineEdit>(this, "numero");
    numero->setMaxLength(30);
    mayusculas(numero);
    declarante = combo(this, "declarante");
    aduanas = combo(this, "aduanas");
    tipo = combo(this, "tipo");
    transportistas = combo(this, "transportistas");
    cliente = combo(this, "cliente");
    tipomodificacion = combo(this, "tipomodificacion");
    emp_destino = combo(this, "emp_destino");
    viaTransporte = combo(this, "viaTransporte");
    // Makes the small checkable button beside a combo. Its checked state decides in guardo_fijados
    // whether the combo's text is remembered for the next declaration.
    auto pin = [this](const char* nombre) {
        auto* b = control<QToolButton>(this, nombre);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setText(QStringLiteral("Fijar"));
        b->setToolTip(QStringLiteral("Recordar para la próxima declaración"));
        return b;
    };
    clipcliente = pin("clipcliente");
    clipdeclarante = pin("clipdeclarante");
    cliptransportista = pin("cliptransportista");

    // The panels from here on hold the fields that depend on the kind of operation. Each label
    // sits in the same frame as its field, so hiding the frame leaves no stray caption.
    depo = panel(this, "depo");
    depositos = combo(depo, "depositos");
    // a premises' name reads whole ("AEROPUERTO INTERNACIONAL DE CARRASCO")
    depositos->setMinimumContentsLength(36);
    cod_depo = combo(depo, "cod_depo");
    cod_depo->setMinimumContentsLength(4);
    depo->layout()->addWidget(etiqueta(depo, QStringLiteral("Deposito &Destino:"), depositos));
    depo->layout()->addWidget(depositos);
    depo->layout()->addWidget(cod_depo);

    manif = panel(this, "manif");
    manifiesto = control<QLineEdit>(manif, "manifiesto");
    mayusculas(manifiesto);
    fecha_manif = control<QLineEdit>(manif, "fecha_manif");
    // The mask yields day, month and year with slashes, and the readers of this field parse it as
    // dd/MM/yyyy. Changing the mask means changing those parses too.
    campo_fecha(fecha_manif, QStringLiteral("!99/99/9999;1;_"));
    fecha_manif->setMaximumWidth(100);
    manif->layout()->addWidget(etiqueta(manif, QStringLiteral("&Manifiesto Salida:"), manifiesto));
    manif->layout()->addWidget(manifiesto);
    manif->layout()->addWidget(etiqueta(manif, QStringLiteral("&Fecha:"), fecha_manif));
    manif->layout()->addWidget(fecha_manif);

    paneltipomodif = panel(this, "paneltipomodif");
    // The combo was created as a child of the window, so it is moved into the panel; from then on
    // it follows the panel when that is hidden. emp_destino and viaTransporte are moved in the
    // same way.
    tipomodificacion->setParent(paneltipomodif);
    paneltipomodif->layout()->addWidget(etiqueta(paneltipomodif, QStringLiteral("Ti&po Modif.:"), tipomodificacion));
    paneltipomodif->layout()->addWidget(tipomodificacion);

    empresa_destino = panel(this, "empresa_destino");
    emp_destino->setParent(empresa_destino);
    empresa_destino->layout()->addWidget(etiqueta(empresa_destino, QStringLiteral("&Empresa Destino:"), emp_destino));
    empresa_destino->layout()->addWidget(emp_destino);

    via_transporte = panel(this, "via_transporte");
    viaTransporte->setParent(via_transporte);
    via_transporte->layout()->addWidget(etiqueta(via_transporte, QStringLiteral("Transporte &Ing:"), viaTransporte));
    via_transporte->layout()->addWidget(viaTransporte);

    mtractor = control<QLineEdit>(this, "mtractor");
    msemi = control<QLineEdit>(this, "msemi");
    mzorra = control<QLineEdit>(this, "mzorra");
    for (QLineEdit* e : {mtractor, msemi, mzorra})
        e->setMaxLength(25);
    // The plate labels are kept as members, unlike other captions, because there is no panel
    // around them: tipoChange hides each label and each field by itself.
    lbltractor = etiqueta(this, QStringLiteral("Mat. Trac&tor:"), mtractor);
    lbltractor->setObjectName(QStringLiteral("lbltractor"));
    lblSemi = etiqueta(this, QStringLiteral("Mat. &Semi:"), msemi);
    lblSemi->setObjectName(QStringLiteral("lblSemi"));
    lblzorra = etiqueta(this, QStringLiteral("Mat. &Zorra:"), mzorra);
    lblzorra->setObjectName(QStringLiteral("lblzorra"));

    numerado_ok = control<QFrame>(this, "numerado_ok");
    // The selector names the frame by its object name so that the green background stays on this
    // frame and does not spread to other frames nested in it.
    numerado_ok->setStyleSheet(QStringLiteral("QFrame#numerado_ok { background: #b9e6b0; }"));
    auto* grupo = new QGroupBox(QStringLiteral("Número"), numerado_ok);
    auto* gl = new QHBoxLayout(grupo);
    num_ds = control<QLineEdit>(grupo, "num_ds");
    num_ds->setReadOnly(true);
    numerado = control<QLineEdit>(grupo, "numerado");
    numerado->setReadOnly(true);
    campo_fecha(numerado, QStringLiteral("!99/99/9999;1;_"));
    gl->addWidget(num_ds);
    gl->addWidget(numerado);
    auto* nl = new QHBoxLayout(numerado_ok);
    nl->setContentsMargins(4, 2, 4, 2);
    nl->addWidget(grupo);
    // cargo_form shows this box once the declaration has a number, that is when ds_.ds is above
    // zero.
    numerado_ok->hide();

    txtIdTransaccion = control<QLineEdit>(this, "txtIdTransaccion");

    lbltransportista = etiqueta(this, QStringLiteral("T&ransportista:"), transportistas);
    lbltransportista->setObjectName(QStringLiteral("lbltransportista"));
    // Puts a combo and its pin in one grid cell. The stretch of 1 gives all the spare width to the
    // combo, leaving the button at its natural size.
    auto con_pin = [](QWidget* w, QToolButton* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(w, 1);
        h->addWidget(b);
        return h;
    };
    // f is the current grid row. Captions go in even columns and fields in odd ones, and a panel
    // spans two columns to take the place of one such pair.
    int f = 0;
    gr->addWidget(etiqueta(this, QStringLiteral("&Numero Interno:"), numero), f, 0);
    gr->addWidget(numero, f, 1);
    gr->addWidget(etiqueta(this, QStringLiteral("&Operacion:"), tipo), f, 2);
    gr->addWidget(tipo, f, 3);
    // Spans rows 0 and 1 and columns 4 and 5, so those cells must stay free in the next row; the
    // message field takes columns 4 and 5 again in row 2.
    gr->addWidget(numerado_ok, f, 4, 2, 2);
    ++f;
    gr->addWidget(etiqueta(this, QStringLiteral("De&clarante:"), declarante), f, 0);
    gr->addLayout(con_pin(declarante, clipdeclarante), f, 1);
    gr->addWidget(etiqueta(this, QStringLiteral("&Aduana:"), aduanas), f, 2);
    gr->addWidget(aduanas, f, 3);
    ++f;
    gr->addWidget(lbltransportista, f, 0);
    gr->addLayout(con_pin(transportistas, cliptransportista), f, 1);
    gr->addWidget(etiqueta(this, QStringLiteral("C&liente:"), cliente), f, 2);
    gr->addLayout(con_pin(cliente, clipcliente), f, 3);
    gr->addWidget(etiqueta(this, QStringLiteral("Mensa&je:"), txtIdTransaccion), f, 4);
    gr->addWidget(txtIdTransaccion, f, 5);
    ++f;
    gr->addWidget(depo, f, 0, 1, 2);
    gr->addWidget(manif, f, 2, 1, 2);
    gr->addWidget(paneltipomodif, f, 4, 1, 2);
    ++f;
    gr->addWidget(empresa_destino, f, 0, 1, 2);
    gr->addWidget(via_transporte, f, 2, 1, 2);
    ++f;
    auto* mats = new QHBoxLayout;
    for (auto [l, e] : {std::pair{lbltractor, mtractor}, std::pair{lblSemi, msemi}, std::pair{lblzorra, mzorra}}) {
        mats->addWidget(l);
        mats->addWidget(e);
    }
    gr->addLayout(mats, f, 0, 1, 6);
    // Only the two main field columns grow with the window; the captions keep their width.
    gr->setColumnStretch(1, 1);
    gr->setColumnStretch(3, 1);

    cotizacion = control<QFrame>(this, "cotizacion");
    cotiz = combo(cotizacion, "cotiz");
    cotizacion->hide();
    // Never shown: Pegar1Click passes the clipboard text through it.
    memo = control<QPlainTextEdit>(this, "memo");
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->hide();
}

void TDS::creo_paginas()
{
    PageControl1 = control<QTabWidget>(this, "PageControl1");
    lineas = lista_vista(PageControl1, "lineas",
                         {QStringLiteral("#"), QStringLiteral("Mercaderia"), QStringLiteral("Marcas"),
                          QStringLiteral("Cant Bultos"), QStringLiteral("Tipo"), QStringLiteral("Peso Bruto"),
                          QStringLiteral("Responsable Operacion")});
    // Columns 3 and 5 hold the package count and the gross weight. listo_lineas aligns the cells
    // of the same two columns to the right, so moving a column means changing both places.
    lineas->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    lineas->headerItem()->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
    lineas->setColumnWidth(0, 50);
    lineas->setColumnWidth(1, 330);
    lineas->setColumnWidth(2, 160);
    contenedores = lista_vista(PageControl1, "contenedores",
                               {QStringLiteral("Contenedor"), QStringLiteral("Tipo"), QStringLiteral("Precinto 1"),
                                QStringLiteral("Precinto 2")});
    contenedores->setColumnWidth(0, 160);
    contenedores->setColumnWidth(1, 160);
    documentos = lista_vista(PageControl1, "documentos",
                             {QStringLiteral("Linea"), QStringLiteral("Tipo"), QStringLiteral("Numero"),
                              QStringLiteral("Imagen"), QStringLiteral("Operacion")});
    documentos->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    documentos->setColumnWidth(1, 300);
    PageControl1->addTab(lineas, QStringLiteral("Mercaderias"));
    PageControl1->addTab(contenedores, QStringLiteral("Contenedores"));
    PageControl1->addTab(documentos, QStringLiteral("Documentos"));
    // A click on a line moves the marker, while a double click opens the same editor as the menu's
    // "Modificar". The other two lists react only to the double click.
    connect(lineas, &QTreeWidget::itemClicked, this, &TDS::lineasClick);
    connect(lineas, &QTreeWidget::itemDoubleClicked, this, &TDS::Modificar1Click);
    connect(contenedores, &QTreeWidget::itemDoubleClicked, this, &TDS::Modificardatos1Click);
    connect(documentos, &QTreeWidget::itemDoubleClicked, this, &TDS::Modificar2Click);
}

void TDS::creo_menus()
{
    PopupLineas = new QMenu(this);
    PopupLineas->setObjectName(QStringLiteral("PopupLineas"));
    PopupLineas->addAction(QStringLiteral("Agregar"), this, &TDS::Agregar1Click);
    PopupLineas->addAction(QStringLiteral("Modificar"), this, &TDS::Modificar1Click);
    PopupLineas->addAction(QStringLiteral("Eliminar"), this, &TDS::Eliminar1Click);
    PopupLineas->addSeparator();
    PopupLineas->addAction(QStringLiteral("Pegar"), this, &TDS::Pegar1Click);
    PopupLineas->addSeparator();
    QMenu* mod = PopupLineas->addMenu(QStringLiteral("Modificar"));
    QAction* descarga = mod->addAction(QStringLiteral("Lugar de Descarga"), this, &TDS::PaisdeDescarga1Click);
    QAction* destino = mod->addAction(QStringLiteral("Lugar de Destino"), this, &TDS::LugardeDestino1Click);
    QAction* pais = mod->addAction(QStringLiteral("Pais de Destino"), this, &TDS::PaisdeDestino1Click);
    const QString falta = QStringLiteral("La ventana no está disponible en esta instalación");
    // The place and country choosers are optional hooks. When a hook is empty its entry stays in
    // the menu but disabled, with the reason as its tooltip, and the handlers test the hook again
    // before they call it.
    for (QAction* a : {descarga, destino})
        if (!abridores().elijo_lugar) {
            a->setEnabled(false);
            a->setToolTip(falta);
        }
    if (!abridores().elijo_pais) {
        pais->setEnabled(false);
        pais->setToolTip(falta);
    }
    // These entries write the letter that listo_lineas and the save read from TipoReg: empty, A, B
    // or M.
    QMenu* marcar = PopupLineas->addMenu(QStringLiteral("Marcar como"));
    marcar->addAction(QStringLiteral("Sin Operación"), this, &TDS::SinOperacin1Click);
    marcar->addAction(QStringLiteral("Alta"), this, &TDS::Alta1Click);
    marcar->addAction(QStringLiteral("Baja"), this, &TDS::Baja1Click);
    marcar->addAction(QStringLiteral("Modificacion"), this, &TDS::Modificacion1Click);
    menu_de(lineas, PopupLineas);

    popContenedores = new QMenu(this);
    popContenedores->setObjectName(QStringLiteral("popContenedores"));
    popContenedores->addAction(QStringLiteral("Asignar a Todas las Mercaderias"), this, &TDS::AsignaraTodaslasMercaderias1Click);
    popContenedores->addAction(QStringLiteral("Ver Asociaciones"), this, &TDS::VerAsociaciones1Click);
    popContenedores->addAction(QStringLiteral("Modificar datos"), this, &TDS::Modificardatos1Click);
    popContenedores->addAction(QStringLiteral("Desasociar y Eliminar"), this, &TDS::DesasociaryElminar1Click);
    menu_de(contenedores, popContenedores);

    popDocumentos = new QMenu(this);
    popDocumentos->setObjectName(QStringLiteral("popDocumentos"));
    popDocumentos->addAction(QStringLiteral("Agregar"), this, &TDS::Agregar2Click);
    popDocumentos->addAction(QStringLiteral("Modificar"), this, &TDS::Modificar2Click);
    popDocumentos->addAction(QStringLiteral("Eliminar"), this, &TDS::Eliminar2Click);
    menu_de(documentos, popDocumentos);
}

void TDS::creo_botones()
{
    auto* fila = new QHBoxLayout;
    SpeedButton2 = control<QPushButton>(this, "SpeedButton2", QStringLiteral("Validar Lineas"));
    SpeedButton1 = control<QPushButton>(this, "SpeedButton1", QStringLiteral("Imprimir"));
    btnExcel = control<QPushButton>(this, "btnExcel", QStringLiteral("Excel"));
    boton_error = control<QPushButton>(this, "boton_error", QStringLiteral("Errores"));
    botonOk = control<QPushButton>(this, "botonOk", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    bar = control<QProgressBar>(this, "bar");
    bar->setMaximumWidth(220);
    bar->setTextVisible(false);
    connect(SpeedButton2, &QPushButton::clicked, this, &TDS::SpeedButton2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TDS::SpeedButton1Click);
    boton_error->hide();
    // Push buttons in a dialog are auto-default, so Enter pressed while one of them has the focus
    // would trigger it. Switching that off here leaves Enter to the accept and cancel row.
    for (QPushButton* b : {SpeedButton2, SpeedButton1, btnExcel, boton_error})
        b->setAutoDefault(false);
    fila->addWidget(SpeedButton2);
    fila->addWidget(SpeedButton1);
    fila->addWidget(btnExcel);
    fila->addWidget(boton_error);
    fila->addWidget(bar);
    fila->addStretch();
    fila->addLayout(fila_aceptar_cancelar(botonOk, BitBtn2));
    // The cast relies on the constructor having given the window a QVBoxLayout before this method
    // runs.
    static_cast<QVBoxLayout*>(layout())->addLayout(fila);
    connect(botonOk, &QPushButton::clicked, this, &TDS::botonOkClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnExcel, &QPushButton::clicked, this, &TDS::btnExcelClick);
    connect(boton_error, &QPushButton::clicked, this, &TDS::boton_errorClick);
    // activated is sent only when the user picks an entry, not when code changes the selection.
    // Loading can therefore fill the combos without side effects, but code that selects a type or
    // an office must call tipoChange or aduanasChange itself.
    connect(tipo, &QComboBox::activated, this, &TDS::tipoChange);
    connect(aduanas, &QComboBox::activated, this, &TDS::aduanasChange);
    connect(tipomodificacion, &QComboBox::activated, this, &TDS::tipomodificacionChange);
    connect(depositos, &QComboBox::activated, this, &TDS::depositosChange);
    connect(cod_depo, &QComboBox::activated, this, &TDS::cod_depoChange);
    connect(cliente, &QComboBox::activated, this, &TDS::clienteChange);
    // Each call places the second widget right after the first, so the calls have to follow the
    // chain from start to end. Hidden fields are skipped by Qt, and the same chain serves every
    // kind of operation.
    setTabOrder(numero, tipo);
    setTabOrder(tipo, declarante);
    setTabOrder(declarante, aduanas);
    setTabOrder(aduanas, transportistas);
    setTabOrder(transportistas, cliente);
    setTabOrder(cliente, txtIdTransaccion);
    setTabOrder(txtIdTransaccion, depositos);
    setTabOrder(depositos, cod_depo);
    setTabOrder(cod_depo, manifiesto);
    setTabOrder(manifiesto, fecha_manif);
    setTabOrder(fecha_manif, tipomodificacion);
    setTabOrder(tipomodificacion, emp_destino);
    setTabOrder(emp_destino, viaTransporte);
    setTabOrder(viaTransporte, mtractor);
    setTabOrder(mtractor, msemi);
    setTabOrder(msemi, mzorra);
    setTabOrder(mzorra, PageControl1);
}

void TDS::FormCreate()
{
    // The global catalogues may be null, here and in the rest of the window. The matching combo
    // then stays empty and the window still opens.
    if (g::aduanas)
        g::aduanas->cargo_combo(aduanas, QDate::currentDate());
    // The office of the last stored declaration, written by botonOkClick. With nothing saved yet,
    // the office with code 1 is proposed instead.
    const QString guardada = leo_ini(kVuvuz, QStringLiteral("SETUP"), QStringLiteral("ADUANA"));
    selecciono_combo_texto(!guardada.isEmpty() ? guardada : (g::aduanas ? g::aduanas->doy_nombre(1) : QString()), aduanas);
    if (g::ds_tipos_operacion)
        g::ds_tipos_operacion->cargo_combo(tipo, QString());
    if (g::transportista)
        g::transportista->cargo_combo(transportistas);
    // Must come after the office is selected, because codigo_aduana reads the combo and the
    // premises depend on that code.
    lleno_depositos(codigo_aduana(), false);
    if (g::config_ds)
        lbltransportista->setText(g::config_ds->caption_transportista() + QStringLiteral(":"));
    if (g::cliente_ds) {
        g::cliente_ds->cargo_combo(cliente);
        g::cliente_ds->cargo_combo(emp_destino);
    }
    // Qt selects the first entry when items are added to an empty combo. Clearing the selection
    // keeps the first client from being taken as the user's choice; the destination company and
    // the way of transport are cleared for the same reason.
    cliente->setCurrentIndex(-1);
    emp_destino->setCurrentIndex(-1);
    if (g::tipo_transporte_ds)
        viaTransporte->addItems({g::tipo_transporte_ds->doy_nombre(6), g::tipo_transporte_ds->doy_nombre(7)});
    viaTransporte->setCurrentIndex(-1);
    PageControl1->setCurrentIndex(0);
    // Runs last, since the lines above clear the client and would undo a pinned one.
    leo_fijados();
}

// ---------------------------------------------------------------- helpers

QString TDS::codigo_operacion() const
{
    // The combo holds names, so the code is looked up from the visible text. Without a catalogue
    // or a selection the result is empty, and tipoChange then falls to its general case.
    return g::ds_tipos_operacion && tipo->currentIndex() >= 0 ? g::ds_tipos_operacion->doy_codigo(tipo->currentText())
                                                              : QString();
}

int TDS::codigo_aduana() const
{
    // Returns 0 when no office is chosen. lleno_depositos takes 0 as every premises, so an empty
    // office widens the list instead of emptying it.
    return g::aduanas && aduanas->currentIndex() >= 0 ? g::aduanas->doy_codigo(aduanas->currentText()) : 0;
}

TCabezalImpreso TDS::cabezal_en_pantalla() const
{
    // Gathers the heading for printing from the widgets and not from ds_, so changes that are not
    // stored yet are printed too.
    TCabezalImpreso c;
    c.declarante = declarante->currentText();
    c.operacion = codigo_operacion();
    c.aduana = codigo_aduana();
    c.transportista = transportistas->currentText();
    // isHidden tells whether the panel itself was hidden by tipoChange, whereas isVisible would
    // also be false while the whole window is not on screen. Fields of a hidden panel do not apply
    // to the operation and stay empty in the printed heading.
    if (!depo->isHidden() && g::recintos_ds && depositos->currentIndex() >= 0)
        c.deposito = QString::number(g::recintos_ds->doy_codigo(depositos->currentText()));
    if (!manif->isHidden()) {
        c.manifiesto = manifiesto->text().trimmed();
        c.fecha_manifiesto = QDate::fromString(fecha_manif->text(), QStringLiteral("dd/MM/yyyy"));
    }
    return c;
}

// The premises of the office and of office 99 (every one for office 0).
void TDS::lleno_depositos(int aduana, bool)
{
    if (!g::recintos_ds)
        return;
    // Both combos are refilled for the same office, one by name and one by code, and the earlier
    // choice is lost. Callers that need a depot selected must select it after this call, as
    // cargo_form does.
    g::recintos_ds->cargo_combo(depositos, aduana, false);
    g::recintos_ds->cargo_combo_codigo(cod_depo, aduana);
    // A single entry is selected for the user. With two or more, nothing is selected, so that
    // botonOkClick can demand a deliberate choice when the depot applies.
    depositos->setCurrentIndex(depositos->count() == 1 ? 0 : -1);
    cod_depo->setCurrentIndex(cod_depo->count() == 1 ? 0 : -1);
}

QList<int> TDS::lineas_elegidas() const
{
    // Walks the rows from top to bottom, so the result is in ascending order and first() is the
    // uppermost chosen line. A row number is used directly as an index into ds_.lineas, so the
    // list must keep the order of the record and must not be sorted.
    QList<int> r;
    for (int i = 0; i < lineas->topLevelItemCount(); ++i)
        if (lineas->topLevelItem(i)->isSelected())
            r << i;
    return r;
}

// ---------------------------------------------------------------- loading

void TDS::cargo_form(bool restaura)
{
    // Kept for the reload set up in the constructor, which calls this method again with the same
    // mode.
    restaura_ = restaura;
    if (g::ds_declarantes)
        g::ds_declarantes->cargo_combo(declarante);
    // leo_fijados already ran in FormCreate, but the list of declarants is only filled here, so
    // the pinned one is selected again. For a stored declaration the record's own declarant
    // replaces it further down.
    const QString fijado = leo_valor_programa(QStringLiteral("CLIPMSDECLARANTE"));
    if (!fijado.isEmpty())
        selecciono_combo_texto(fijado, declarante);
    // A new declaration: only the office and the operation come from the record, and the rest
    // keeps the defaults of FormCreate and the pins.
    if (ds_.Id <= 0) {
        if (g::aduanas)
            selecciono_combo_texto(g::aduanas->doy_nombre(ds_.CodAdu), aduanas);
        // Called by hand because selecting from code does not send activated. It refills the
        // premises for the office and writes the office back to ds_.
        aduanasChange();
        if (g::ds_tipos_operacion)
            selecciono_combo_texto(g::ds_tipos_operacion->doy_nombre(ds_.TpoTmt), tipo);
        // An operation that is not in the list would leave the panels undecided, so the first
        // entry is taken before tipoChange lays them out.
        if (tipo->currentIndex() < 0 && tipo->count() > 0)
            tipo->setCurrentIndex(0);
        tipoChange();
    } else {
        numero->setText(ds_.numero);
        if (g::ds_tipos_operacion)
            selecciono_combo_texto(g::ds_tipos_operacion->doy_nombre(ds_.TpoTmt), tipo);
        // Has to run before the stored values are filled in: it can clear the manifest date or
        // propose today's, and it refills the premises. The lines below then write the record's
        // values over those defaults.
        tipoChange();
        selecciono_combo_texto(ds_.NombreDcl, declarante);
        if (g::aduanas)
            selecciono_combo_texto(g::aduanas->doy_nombre(ds_.CodAdu), aduanas);
        // Refills the premises for the selected office, which clears the depot. That is why the
        // stored depot is selected only after this call.
        aduanasChange();
        selecciono_combo_texto(ds_.Transportista, transportistas);
        if (g::recintos_ds) {
            bool ok = false;
            // The depot is stored as text and may be a single blank when the operation has none. "
            // " trims to empty, toInt fails and ok is false, so an empty name is searched for
            // instead of the name of code 0.
            const int dep = ds_.DepDest.trimmed().toInt(&ok);
            selecciono_combo_texto(ok ? g::recintos_ds->doy_nombre(dep) : QString(), depositos);
            depositosChange();
        }
        manifiesto->setText(ds_.ManDes);
        const QString f = ds_.FechaManDes;
        // Turns the stored yyyyMMdd into the form of the field: "20240315" gives "15", "03" and
        // "2024", shown as 15/03/2024. A blank date, stored as one space, leaves the field empty.
        fecha_manif->setText(f.trimmed().isEmpty() ? QString() : f.mid(6, 2) + QStringLiteral("/") + f.mid(4, 2) + QStringLiteral("/") + f.mid(0, 4));
        boton_error->setVisible(ds_.estado == 4);
        if (ds_.ds > 0) {
            numerado_ok->show();
            num_ds->setText(QString::number(ds_.ds));
            numerado->setText(ds_.numerado.isValid() ? ds_.numerado.toString(QStringLiteral("dd/MM/yyyy")) : QString());
        }
        txtIdTransaccion->setText(ds_.idtransaccion);
        // A declaration in state 5 can be looked at but not accepted, unless the window was opened
        // with restaura set.
        if (ds_.estado == 5 && !restaura)
            botonOk->setEnabled(false);
        selecciono_combo_texto(ds_.Cliente, cliente);
        mtractor->setText(ds_.MatTractor);
        msemi->setText(ds_.MatSemi);
        mzorra->setText(ds_.MatZorra);
        selecciono_combo_texto(ds_.empresa_destinataria, emp_destino);
    }
    // The kind of modification only applies once the declaration has a number. Its list depends on
    // the operation, so it is filled here from ds_.TpoTmt and not in FormCreate.
    paneltipomodif->setVisible(ds_.ds > 0);
    if (ds_.ds > 0 && g::tipo_modificacion_ds) {
        g::tipo_modificacion_ds->cargo_combo(tipomodificacion, ds_.TpoTmt);
        selecciono_combo_texto(g::tipo_modificacion_ds->doy_nombre(ds_.tipomodificacion), tipomodificacion);
    }
    // Zero means that no way of transport was chosen; paso_lo_enviado writes it in that case.
    if (g::tipo_transporte_ds && ds_.viaTransporte != 0)
        selecciono_combo_texto(g::tipo_transporte_ds->doy_nombre(ds_.viaTransporte), viaTransporte);
    listo_lineas();
    listo_documentos();
    // Customs holds an owed declaration as its message carried it: what the
    // message carries stays as it is until the answer, whatever else the
    // clerk may still store.
    tomo_enviados();
    std::optional<TAdeudo> adeudo;
    // A new declaration is not looked up, since it cannot have a message. If the lookup fails
    // nothing is locked here, but botonOkClick reads the debt again and stops the save when that
    // read fails. An empty value also matters: after a reload it unlocks fields that were locked
    // before.
    bloqueo_enviados(ds_.Id > 0 && leo_adeudo(adeudo) ? adeudo : std::nullopt);
}

namespace {

// One common way to read a text box or a combo as text, used both to record a field and to compare
// it later. Any other widget gives an empty text, so its changes would go unnoticed if it were
// added to the list of sent fields.
QString texto_control(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return {};
}

} // namespace

void TDS::tomo_enviados()
{
    // Each field goes with the words that complete the refusal "No se cambia ... de". The client
    // is left out on purpose of this table, because botonOkClick stores it even while an answer is
    // owed. The two depot combos share one wording, being two views of the same value.
    const std::pair<QWidget*, const char*> campos[] = {
        {numero, "el número interno"},
        {declarante, "el declarante"},
        {aduanas, "la aduana"},
        {tipo, "el tipo de operación"},
        {transportistas, "el transportista"},
        {depositos, "el depósito de destino"},
        {cod_depo, "el depósito de destino"},
        {manifiesto, "el manifiesto de salida"},
        {fecha_manif, "la fecha del manifiesto de salida"},
        {tipomodificacion, "el tipo de modificación"},
        {emp_destino, "la empresa destinataria"},
        {viaTransporte, "la vía de transporte"},
        {mtractor, "la matrícula del tractor"},
        {msemi, "la matrícula del semirremolque"},
        {mzorra, "la matrícula de la zorra"},
        {txtIdTransaccion, "la transacción"},
    };
    // Must run after every field has been filled, and again at each load. The reference is the
    // text on screen, not the value in ds_, so a date that is stored as yyyyMMdd and shown with
    // slashes does not count as changed.
    enviados_.clear();
    for (const auto& [control, nombre] : campos)
        enviados_.append({control, QString::fromUtf8(nombre), texto_control(control)});
}

void TDS::bloqueo_enviados(const std::optional<TAdeudo>& adeudo)
{
    // Empty when nothing is owed, which also clears the tooltips and the notice left by an earlier
    // lock.
    const QString por_que =
        adeudo ? texto_rechazo_adeudo(QStringLiteral("No se cambia lo que el mensaje llevó a DNA en"),
                                      QStringLiteral("la declaracion simplificada ") + ds_.numero, *adeudo)
               : QString();
    for (const TCampoEnviado& c : std::as_const(enviados_)) {
        // a locked text still selects and copies (the transaction, to find it
        // in "Mensajes en Proceso"), and looks locked
        if (auto* e = qobject_cast<QLineEdit*>(c.control)) {
            // Read-only instead of disabled, so the text can still be selected. The background
            // takes the window colour to look locked; on unlocking, the base colour is taken again
            // from the default palette, because the widget's own palette was the one altered.
            e->setReadOnly(adeudo.has_value());
            QPalette p = e->palette();
            p.setColor(QPalette::Base, adeudo ? p.color(QPalette::Window) : QPalette().color(QPalette::Base));
            e->setPalette(p);
        } else {
            // A combo has no read-only mode, so it is disabled as a whole.
            c.control->setEnabled(!adeudo);
        }
        c.control->setToolTip(por_que);
    }
    // The menus are disabled too, because their entries would change lines, containers or
    // documents that the message has already carried. The pins follow the combos they belong to;
    // the client's pin stays usable, as the client does.
    for (QWidget* w : std::initializer_list<QWidget*>{clipdeclarante, cliptransportista, PopupLineas, popContenedores,
                                                      popDocumentos})
        w->setEnabled(!adeudo);
    aviso_adeudo->setText(por_que);
    aviso_adeudo->setVisible(adeudo.has_value());
}

// ---------------------------------------------------------------- change handlers

void TDS::tipoChange()
{
    // Decides which panels apply to the operation. The blocks run in order and a later one can
    // override an earlier one. In the end D, E, S, A and V show the depot without the manifest, G
    // and R show both, and Z and the remaining codes show the manifest alone.
    const QString c = codigo_operacion();
    const int aduana = codigo_aduana();
    empresa_destino->hide();
    via_transporte->hide();
    // The configuration can turn off the proposal of today's date. Without a configuration object
    // the date is proposed.
    const bool proponer = !(g::config_ds && g::config_ds->no_sugiere_fecha_manif);
    if (c == QLatin1String("D") || c == QLatin1String("E")) {
        depo->show();
        // D lists the premises of the chosen office, while E lists those of office 2 whatever
        // office is selected.
        lleno_depositos(c == QLatin1String("D") ? aduana : 2, false);
        manif->hide();
        fecha_manif->clear();
    } else {
        depo->hide();
        manif->show();
        if (proponer)
            fecha_manif->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        if (c == QLatin1String("Z")) {
            // Z belongs to office 14, so the office is changed for the user. aduanasChange is
            // called because the selection made here does not trigger it.
            if (g::aduanas)
                selecciono_combo_texto(g::aduanas->doy_nombre(14), aduanas);
            aduanasChange();
        } else if (c == QLatin1String("S")) {
            manif->hide();
            via_transporte->show();
            depo->show();
            lleno_depositos(aduana, false);
        } else if (c == QLatin1String("G")) {
            depo->show();
        }
    }
    // Plates are asked for with A, V and E only. botonOkClick makes the tractor's plate mandatory
    // just for A.
    const bool placas = c == QLatin1String("A") || c == QLatin1String("V") || c == QLatin1String("E");
    for (QWidget* w : std::initializer_list<QWidget*>{mtractor, msemi, mzorra, lbltractor, lblSemi, lblzorra})
        w->setVisible(placas);
    if (c == QLatin1String("A") || c == QLatin1String("E")) {
        depo->show();
        manif->hide();
    } else if (c == QLatin1String("V")) {
        depo->hide();
    }
    // V passes through the general case and is hidden just above, so this block has to come after
    // it to leave the depot and the destination company shown.
    if (c == QLatin1String("V")) {
        depo->show();
        empresa_destino->show();
        manif->hide();
    }
    if (c == QLatin1String("R")) {
        depo->show();
        manif->show();
    }
    // The record gets the operation at once, not at the save, because listo_lineas refills the
    // type combo and selects again whatever ds_.TpoTmt holds. A stale value there would put the
    // old operation back on screen.
    ds_.TpoTmt = c;
}

void TDS::tipomodificacionChange()
{
    // Modification M can alter both the manifest and the depot, so both panels are opened whatever
    // the operation had hidden. They then count as applicable in botonOkClick, which tests the
    // same panels. Other kinds leave the panels as they are.
    if (g::tipo_modificacion_ds && g::tipo_modificacion_ds->doy_Codigo(tipomodificacion->currentText()) == QLatin1String("M")) {
        manif->show();
        depo->show();
    }
}

void TDS::aduanasChange()
{
    const int aduana = codigo_aduana();
    // For every operation but E the premises follow the office, and the office goes to the record
    // at once. With E all premises are offered, and the record's office is left alone until
    // paso_lo_enviado copies it.
    if (codigo_operacion() != QLatin1String("E")) {
        lleno_depositos(aduana, true);
        ds_.CodAdu = aduana;
    } else {
        lleno_depositos(0, false);
    }
}

void TDS::depositosChange()
{
    if (!g::recintos_ds || depositos->currentIndex() < 0)
        return;
    // The name and the code are two views of one depot, each handler updating the other combo.
    // Blocking the signals of the combo being set keeps one update from answering the other.
    const QSignalBlocker b(cod_depo);
    // The code is padded on the left to four characters to match the entries of the code combo: 12
    // is searched as two spaces followed by "12". cod_depoChange trims that padding before it
    // converts the text back.
    selecciono_combo_texto(QStringLiteral("%1").arg(g::recintos_ds->doy_codigo(depositos->currentText()), 4), cod_depo);
}

void TDS::cod_depoChange()
{
    if (!g::recintos_ds || cod_depo->currentIndex() < 0)
        return;
    const QSignalBlocker b(depositos);
    selecciono_combo_texto(g::recintos_ds->doy_nombre(cod_depo->currentText().trimmed().toInt()), depositos);
}

void TDS::clienteChange()
{
    // The client goes to the record as soon as it is picked; botonOkClick copies it again at the
    // save.
    ds_.Cliente = cliente->currentText();
}

// ---------------------------------------------------------------- pins

void TDS::guardo_fijados()
{
    // Called only after a successful save. An unchecked pin writes an empty text, which erases the
    // value remembered earlier, and leo_fijados reads an empty text as not pinned.
    grabo_valor_programa(QStringLiteral("CLIPMSCLIENTE"), clipcliente->isChecked() ? cliente->currentText() : QString());
    grabo_valor_programa(QStringLiteral("CLIPMSDECLARANTE"), clipdeclarante->isChecked() ? declarante->currentText() : QString());
    grabo_valor_programa(QStringLiteral("CLIPMSTRANSPORTISTA"),
                         cliptransportista->isChecked() ? transportistas->currentText() : QString());
}

void TDS::leo_fijados()
{
    // One row per pin, with the same keys that guardo_fijados writes; a new pin has to be added in
    // both places.
    const struct {
        const char* clave;
        QToolButton* pin;
        QComboBox* lista;
    } fijados[] = {{"CLIPMSCLIENTE", clipcliente, cliente},
                   {"CLIPMSDECLARANTE", clipdeclarante, declarante},
                   {"CLIPMSTRANSPORTISTA", cliptransportista, transportistas}};
    for (const auto& f : fijados) {
        const QString v = leo_valor_programa(QString::fromLatin1(f.clave));
        if (v.isEmpty())
            continue;
        // The button is checked again together with the value. Otherwise the next save would see
        // it unchecked and forget the value.
        f.pin->setChecked(true);
        selecciono_combo_texto(v, f.lista);
    }
}

// ---------------------------------------------------------------- lists

void TDS::listo_lineas()
{
    // Rebuilds the whole table from the record, so the selection is lost; Modificar1Click marks
    // its line again afterwards. Painting is suspended so that a long list does not flicker while
    // it fills.
    lineas->setUpdatesEnabled(false);
    lineas->clear();
    for (int i = 0; i < ds_.lineas->Count(); ++i) {
        const __ds_linea* l = ds_.lineas->GetItem(i);
        // The visible number starts at 1 and the index at 0: the line at index 0 shows as "1". It
        // is worked out again at each rebuild, so removing a line renumbers those after it.
        QTreeWidgetItem* it = agrego_fila(lineas, QString::number(i + 1),
                                          {l->Descripcion, l->Marcas, numero_para_mostrar(l->CntBul, 3, 15), l->TpoBul,
                                           numero_para_mostrar(l->PesBru, 3, 15), l->NbCons},
                                          0);
        it->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
        // Lines marked B stay in the declaration and in the list, and the grey text sets them
        // apart from the others.
        if (l->TipoReg == QLatin1String("B"))
            for (int c = 0; c < lineas->columnCount(); ++c)
                it->setForeground(c, Qt::gray);
    }
    lineas->setUpdatesEnabled(true);
    // The full list of operations is offered while there are no lines, or when the first line has
    // stock associations. Refilling drops the selection, so the record's operation is selected
    // again with the combo's signals blocked.
    if (g::ds_tipos_operacion &&
        (ds_.lineas->Count() == 0 || ds_.lineas->GetItem(0)->asociaciones->Count() > 0)) {
        const QSignalBlocker b(tipo);
        g::ds_tipos_operacion->cargo_combo(tipo, QString());
        selecciono_combo_texto(g::ds_tipos_operacion->doy_nombre(ds_.TpoTmt), tipo);
    }
    // Containers are refreshed along with the lines, so callers of listo_lineas need no second
    // call.
    listo_contenedores();
}

void TDS::listo_contenedores()
{
    contenedores->setUpdatesEnabled(false);
    contenedores->clear();
    for (int i = 0; i < ds_.contenedores->Count(); ++i) {
        const __ds_contenedor* k = ds_.contenedores->GetItem(i);
        // The same container number may appear more than once in the record, and it is shown once,
        // comparing without regard to case: "abcu1" after "ABCU1" is skipped. A row here may thus
        // differ from the record's index, which is why the handlers look containers up by number.
        bool esta = false;
        for (int r = 0; r < contenedores->topLevelItemCount() && !esta; ++r)
            esta = contenedores->topLevelItem(r)->text(0).compare(k->Numero, Qt::CaseInsensitive) == 0;
        if (esta)
            continue;
        // Only the first two seals have a column; the editing window shows up to four. Without the
        // catalogue of container types the raw code is shown in place of the name.
        agrego_fila(contenedores, k->Numero,
                    {g::tipo_contenedor ? g::tipo_contenedor->doy_nombre(k->Tamano) : k->Tamano,
                     k->precintos->Count() > 0 ? k->precintos->GetItem(0)->precinto : QString(),
                     k->precintos->Count() > 1 ? k->precintos->GetItem(1)->precinto : QString()});
    }
    contenedores->setUpdatesEnabled(true);
}

void TDS::listo_documentos()
{
    documentos->clear();
    for (int i = 0; i < ds_.documentos->Count(); ++i) {
        const __ds_documento* d = ds_.documentos->GetItem(i);
        QTreeWidgetItem* it = agrego_fila(documentos, QStringLiteral("%1").arg(d->linea, 3, 10, QLatin1Char('0')),
                                          {g::certif_dna ? g::certif_dna->doy_nombre(d->CodigoDocumento) : d->CodigoDocumento,
                                           d->NumeroDocumento, QStringLiteral("%1").arg(d->NumeroImagen, 15), QString()});
        it->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TDS::marcoLinea(int posicion)
{
    // Goes through all rows because the earlier marker has to be cleared as well: the wanted row
    // gets image 1 and the others 0. A position outside the list, such as -1, only clears the
    // markers.
    for (int i = 0; i < lineas->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = lineas->topLevelItem(i);
        fijo_imagen_fila(it, i == posicion ? 1 : 0);
        if (i == posicion) {
            lineas->scrollToItem(it);
            lineas->setCurrentItem(it);
            it->setSelected(true);
        }
    }
}

void TDS::lineasClick()
{
    if (QTreeWidgetItem* it = fila_elegida(lineas))
        marcoLinea(lineas->indexOfTopLevelItem(it));
}

// ---------------------------------------------------------------- lines menu

void TDS::Agregar1Click()
{
    // The office is required before the first line can be added, and nothing has been created yet
    // when this is refused.
    if (aduanas->currentIndex() < 0) {
        mensaje_error(QStringLiteral("debe Seleccionar la Aduana primero"));
        return;
    }
    // The line is added before the dialog opens, because the dialog works on the global
    // g::ds_linea. A cancelled dialog therefore has to take the line out again, and the removal by
    // last position relies on the new line still being at the end.
    g::ds_linea = ds_.lineas->Add();
    Tds_frmlinea d(ds_, this);
    d.alta = true;
    d.cargo_form();
    if (d.exec() != QDialog::Accepted)
        ds_.lineas->Delete(ds_.lineas->Count() - 1);
    g::ds_linea = nullptr;
    listo_lineas();
}

void TDS::Modificar1Click()
{
    const QList<int> elegidas = lineas_elegidas();
    if (elegidas.isEmpty())
        return;
    // With several lines chosen, only the uppermost one is edited.
    const int i = elegidas.first();
    g::ds_linea = ds_.lineas->GetItem(i);
    Tds_frmlinea d(ds_, this);
    // The dialog treats the line as new as long as the declaration itself has no number.
    d.alta = ds_.ds <= 0;
    d.cargo_form();
    if (d.exec() == QDialog::Accepted) {
        listo_lineas();
        // The rebuild dropped the selection, so the edited line is found by its index, which
        // editing does not change, and is marked and scrolled into view.
        marcoLinea(i);
    }
}

void TDS::Eliminar1Click()
{
    const QList<int> elegidas = lineas_elegidas();
    if (elegidas.isEmpty())
        return;
    // Removes one line at a time, the uppermost of those chosen. The list is rebuilt afterwards
    // because the indices of the following lines have moved.
    elimino_linea_ds(ds_, elegidas.first());
    listo_lineas();
}

void TDS::Pegar1Click()
{
    // The question comes first because the paste replaces the lines already in the declaration.
    if (!mensaje_confirmacion(QStringLiteral("¿Quiere sobre escribir las lineas?")))
        return;
    const QString texto = QGuiApplication::clipboard()->text();
    memo->clear();
    // Passing the text through the hidden editor gives uniform line ends: toPlainText returns "\n"
    // also where the clipboard had "\r\n".
    memo->setPlainText(texto);
    QStringList recortes;
    pego_lineas_ds(ds_, memo->toPlainText(), &recortes);
    listo_lineas();
    // a pasted text longer than its field is kept cut: the user is told which
    mensaje_informacion(recortes.isEmpty() ? QStringLiteral("Proceso finalizado")
                                           : QStringLiteral("Proceso finalizado. Estos textos eran mas largos que su "
                                                            "campo y se guardaron cortados:\n") +
                                                 recortes.join(QLatin1Char('\n')));
}

// Puts the place the user chooses in `campo` of every chosen line.
void TDS::pongo_lugar(QString __ds_linea::*campo)
{
    // The field arrives as a pointer to member, so one method serves both the place of unloading
    // and that of destination. The user is asked once and the answer goes to all the chosen lines.
    // An empty code, as after no choice, changes nothing.
    const QList<int> elegidas = lineas_elegidas();
    if (elegidas.isEmpty() || !abridores().elijo_lugar)
        return;
    const QString cod = abridores().elijo_lugar(this, QString());
    if (cod.isEmpty())
        return;
    for (int i : elegidas) {
        g::ds_linea = ds_.lineas->GetItem(i);
        // Only the record changes. The table has no column for these places, so it need not be
        // rebuilt.
        g::ds_linea->*campo = cod;
    }
}

void TDS::PaisdeDescarga1Click()
{
    pongo_lugar(&__ds_linea::PuerDescarga);
}

void TDS::LugardeDestino1Click()
{
    pongo_lugar(&__ds_linea::PuerDestino);
}

void TDS::PaisdeDestino1Click()
{
    const QList<int> elegidas = lineas_elegidas();
    if (elegidas.isEmpty() || !abridores().elijo_pais)
        return;
    const int pais = abridores().elijo_pais(this);
    // Zero stands for no country chosen, and the lines keep the one they had.
    if (pais == 0)
        return;
    for (int i : elegidas) {
        g::ds_linea = ds_.lineas->GetItem(i);
        g::ds_linea->PaisDestino = pais;
    }
}

void TDS::marco_lineas(const QString& letra)
{
    // Writes the same letter to every chosen line; the four handlers below differ only in the
    // letter they pass. An empty letter means no operation on the line.
    for (int i : lineas_elegidas()) {
        g::ds_linea = ds_.lineas->GetItem(i);
        g::ds_linea->TipoReg = letra;
    }
}

void TDS::SinOperacin1Click()
{
    marco_lineas(QString());
}

void TDS::Alta1Click()
{
    marco_lineas(QStringLiteral("A"));
}

void TDS::Baja1Click()
{
    marco_lineas(QStringLiteral("B"));
}

void TDS::Modificacion1Click()
{
    marco_lineas(QStringLiteral("M"));
}

// ---------------------------------------------------------------- containers menu

void TDS::AsignaraTodaslasMercaderias1Click()
{
    // With a row chosen, that container is given to all the lines without asking anything. With
    // none chosen, the dialog asks for a new container.
    if (QTreeWidgetItem* it = fila_elegida(contenedores)) {
        ds_.lineas->contenedor_a_todas(it->text(0));
        return;
    }
    Tds_frmcontenedor d(ds_.contenedores.get(), this);
    if (d.exec() == QDialog::Accepted) {
        const QString num = d.numero_texto();
        // The container joins the declaration before it is assigned, so the lines never refer to a
        // number that the declaration does not hold.
        agrego_contenedor_ds(ds_, num, g::tipo_contenedor->doy_codigo(d.tamano->currentText()), d.precintos());
        ds_.lineas->contenedor_a_todas(num);
    }
    listo_contenedores();
}

void TDS::VerAsociaciones1Click()
{
    QTreeWidgetItem* it = fila_elegida(contenedores);
    if (!it)
        return;
    Taso_cont_lineas v(ds_, this);
    v.cargo_form(it->text(0));
    v.exec();
}

void TDS::Modificardatos1Click()
{
    QTreeWidgetItem* it = fila_elegida(contenedores);
    if (!it)
        return;
    // Looked up by number and not by row, since duplicates left out of the table make the two
    // differ.
    __ds_contenedor* k = ds_.contenedores->doy_item(it->text(0));
    if (!k)
        return;
    Tds_frmcontenedor d(ds_.contenedores.get(), this);
    d.edtnumero->setText(k->Numero);
    // The number is what ties the container to the lines and to the lookup, so it is shown but
    // cannot be edited here; only the type and the seals change.
    d.edtnumero->setEnabled(false);
    if (g::tipo_contenedor)
        selecciono_combo_texto(g::tipo_contenedor->doy_nombre(k->Tamano), d.tamano);
    QLineEdit* sellos[] = {d.precinto1, d.precinto2, d.precinto3, d.precinto4};
    // Stops at the four boxes or at the last seal, whichever comes first: with two seals, the
    // third and fourth boxes stay as the dialog created them.
    for (int s = 0; s < 4 && s < k->precintos->Count(); ++s)
        sellos[s]->setText(k->precintos->GetItem(s)->precinto);
    if (d.exec() == QDialog::Accepted)
        cambio_precintos_ds(ds_, k->Numero, g::tipo_contenedor->doy_codigo(d.tamano->currentText()), d.precintos());
    listo_contenedores();
}

void TDS::DesasociaryElminar1Click()
{
    if (!fila_elegida(contenedores))
        return;
    // The numbers are copied before anything is removed, so the loop below depends neither on the
    // rows nor on the selection.
    QStringList nums;
    for (QTreeWidgetItem* it : contenedores->selectedItems())
        nums << it->text(0);
    for (const QString& n : nums) {
        // The lines let go of the container first and only then is it removed, so no association
        // is left pointing to a container that is gone.
        ds_.desasociar_contenedor(n);
        ds_.eliminar_contenedor(n);
    }
    listo_contenedores();
}

// ---------------------------------------------------------------- documents menu

void TDS::Agregar2Click()
{
    // Same scheme as for lines: the document is created first and handed to the dialog, and a
    // cancelled dialog removes it again from the end of the list.
    __ds_documento* nuevo = ds_.documentos->add();
    TfrmDSDoc d(ds_, this);
    d.doc = nuevo;
    d.cargo_form();
    if (d.exec() != QDialog::Accepted)
        ds_.documentos->Delete(ds_.documentos->Count() - 1);
    listo_documentos();
}

void TDS::Modificar2Click()
{
    QTreeWidgetItem* it = fila_elegida(documentos);
    if (!it)
        return;
    TfrmDSDoc d(ds_, this);
    // The row number serves as the index because listo_documentos adds one row for each document,
    // in the record's order.
    d.doc = ds_.documentos->GetItem(documentos->indexOfTopLevelItem(it));
    d.cargo_form();
    d.exec();
    listo_documentos();
}

void TDS::Eliminar2Click()
{
    QTreeWidgetItem* it = fila_elegida(documentos);
    if (!it)
        return;
    // The index is taken from the row before the list is rebuilt; afterwards the item no longer
    // exists.
    ds_.documentos->Delete(documentos->indexOfTopLevelItem(it));
    listo_documentos();
}

// ---------------------------------------------------------------- buttons

void TDS::boton_errorClick()
{
    Tdserrores v(this);
    ds_.errores->cargo_lista(v.lista);
    v.exec();
}

void TDS::btnGuaradarIdTransaccionClick()
{
    // The debt is read now and not taken from the opening of the window. While an answer is owed,
    // a change in any sent field stops the action, not only a change of the transaction.
    std::optional<TAdeudo> adeudo;
    if (!leo_adeudo(adeudo))
        return;
    if (adeudo) {
        QWidget* campo = nullptr;
        const QString rechazo = cambio_de_adeudada(*adeudo, &campo);
        if (!rechazo.isEmpty())
            return rechazo_campo(rechazo, campo);
    }
    (void)guardo(QStringLiteral("TDS"), QStringLiteral("Error al guardar el mensaje de la declaracion"),
                 [&] { ds_.guardoIdTransaccion(txtIdTransaccion->text().trimmed()); });
}

bool TDS::leo_adeudo(std::optional<TAdeudo>& adeudo) const
{
    // The return value tells whether the read worked, and adeudo tells whether something is owed.
    // True with an empty value means free to change, true with a value means an answer is pending,
    // and false means unknown, so callers must stop. A declaration without an Id is free without a
    // query.
    adeudo.reset();
    if (ds_.Id <= 0)
        return true;
    return guardo(QStringLiteral("TDS"), QStringLiteral("Error al leer la respuesta pendiente de la declaracion"),
                  [&] { adeudo = doy_adeudo(TTipoAdeudo::simplificada, ds_.Id); });
}

QString TDS::cambio_de_adeudada(const TAdeudo& a, QWidget** campo) const
{
    // Returns the refusal for the first field whose text differs from the one loaded, or an empty
    // text when none does. Typing a value and then restoring it is therefore no change. campo may
    // be null; when given, it receives the field so that the caller can point to it.
    for (const TCampoEnviado& c : enviados_) {
        if (texto_control(c.control) == c.cargado)
            continue;
        if (campo)
            *campo = c.control;
        return texto_rechazo_adeudo(QStringLiteral("No se cambia %1 de").arg(c.nombre),
                                    QStringLiteral("la declaracion simplificada ") + ds_.numero, a);
    }
    return {};
}

bool TDS::verificacion()
{
    if (!g::recintos_ds)
        return true;
    const int dep = g::recintos_ds->doy_codigo(depositos->currentText());
    // Counts the stock associations that come from the depot chosen as destination. One is enough
    // to refuse the save, because goods cannot be declared as moving to the depot they leave.
    // Without the catalogue of premises the check is skipped and counts as passed.
    const int n = asociaciones_en_deposito(ds_, dep);
    for (int i = 0; i < n; ++i)
        mensaje_error(QStringLiteral("Deposito destino no puede coincidir con el de los Mov. de Stock"));
    if (n > 0)
        depositos->setFocus();
    return n == 0;
}

void TDS::botonOkClick()
{
    // read at the save, not at the opening: it may have been sent meanwhile
    std::optional<TAdeudo> adeudo;
    if (!leo_adeudo(adeudo))
        return;
    if (adeudo) {
        // The fields were locked when the window loaded, but the message may have been sent after
        // that. The comparison catches what was edited in between.
        QWidget* campo = nullptr;
        const QString rechazo = cambio_de_adeudada(*adeudo, &campo);
        if (!rechazo.isEmpty())
            return rechazo_campo(rechazo, campo);
    }
    if (numero->text().isEmpty())
        return rechazo_campo(QStringLiteral("Debe indicar Numero Interno de la DS"), numero);
    // The Id goes along with the number so that a stored declaration can be told apart from
    // another one with the same number.
    if (ds_.existe_numero(numero->text(), ds_.Id))
        return rechazo_campo(QStringLiteral("Numero Interno de DS ya existe"), numero);
    if (declarante->currentText().isEmpty()) {
        // a list with no declarant in it: the clerk is told where it comes from
        bool hay = false;
        for (int i = 0; i < declarante->count() && !hay; ++i)
            hay = !declarante->itemText(i).trimmed().isEmpty();
        return rechazo_campo(hay ? QStringLiteral("Debe indicar el Declarante") : __ds_declarantes::falta_declarante(),
                             declarante);
    }
    if (tipo->currentText().isEmpty())
        return rechazo_campo(QStringLiteral("Debe indicar el Tipo de Operacion"), tipo);
    if (aduanas->currentIndex() < 0)
        return rechazo_campo(QStringLiteral("Debe indicar la aduana"), aduanas);
    if (transportistas->currentIndex() < 0)
        return rechazo_campo(QStringLiteral("Debe indicar el responsable del traslado de la mercadería."), transportistas);
    QDate fecha;
    // Only what tipoChange and tipomodificacionChange left on screen is demanded. If the manifest
    // is hidden, fecha stays invalid and paso_lo_enviado stores a blank date, even when the hidden
    // field still holds the proposed one.
    const bool con_manif = !manif->isHidden();
    const bool con_depo = !depo->isHidden();
    if (con_manif) {
        if (manifiesto->text().isEmpty())
            return rechazo_campo(QStringLiteral("Debe indicar el Manifiesto de Salida."), manifiesto);
        fecha = QDate::fromString(fecha_manif->text(), QStringLiteral("dd/MM/yyyy"));
        if (!fecha.isValid())
            return rechazo_campo(QStringLiteral("Error en la Fecha de Manifiesto de Salida."), fecha_manif);
        // A well-formed date can still be a slip in the year: 15/03/0224 parses, but falls before
        // 2000 and is refused.
        if (fecha < QDate(2000, 1, 1))
            return rechazo_campo(QStringLiteral("Fecha de Manifiesto de Salida invalida"), fecha_manif);
    }
    if (con_depo && depositos->currentIndex() < 0)
        return rechazo_campo(QStringLiteral("Debe indicar el Depósito Destino."), depositos);
    if (ds_.lineas->Count() == 0)
        return rechazo_campo(QStringLiteral("La DS debe tener por lo menos una linea"), nullptr);
    const QString op = codigo_operacion();
    if (op == QLatin1String("A")) {
        if (mtractor->text().trimmed().isEmpty())
            return rechazo_campo(QStringLiteral("Si el tipo de DS es D.S.T. ANEXO, debe especificar la matricula del tractor"), mtractor);
        if (!solo_mayusculas_digitos(mtractor->text()))
            return rechazo_campo(QStringLiteral("El formato de la matricula del tractor no es correcto."), mtractor);
    }
    // Every container without a type is reported before stopping, so the user can complete them
    // all in one go.
    bool sin_tipo = false;
    for (int i = 0; i < ds_.contenedores->Count(); ++i)
        if (ds_.contenedores->GetItem(i)->Tamano.trimmed().isEmpty()) {
            mensaje_error(QStringLiteral("Contenedor ") + ds_.contenedores->GetItem(i)->Numero +
                          QStringLiteral(" no tiene definido el tipo"));
            sin_tipo = true;
        }
    if (sin_tipo)
        return;
    if (con_depo && !verificacion())
        return;
    // step 16 is checked before anything is copied, so a refusal leaves the
    // declaration in memory as it was
    QDate fecha_g;
    if (op == QLatin1String("G")) {
        // Stricter than the earlier test, because it trims: a manifest of blanks passes isEmpty
        // but is refused here for G.
        if (manifiesto->text().trimmed().isEmpty())
            return rechazo_campo(QStringLiteral("Debe indicar el Manifiesto de Salida."), manifiesto);
        fecha_g = QDate::fromString(fecha_manif->text(), QStringLiteral("dd/MM/yyyy"));
        if (!fecha_g.isValid())
            return rechazo_campo(QStringLiteral("Error en la Fecha de Manifiesto de Salida."), fecha_manif);
    }

    // what an owed declaration's message carried stays as it was sent
    // (its fields are locked, and were checked above); the office's own
    // client is stored
    if (!adeudo)
        paso_lo_enviado(op, fecha, fecha_g, con_depo);
    ds_.Cliente = cliente->currentText();
    // Salvo reports its own failure; the window then stays open. Lines
    // pasted into the declaration may hold texts longer than their columns:
    // each one stored cut is listed.
    TAnotoRecortes anotador;
    if (!ds_.Salvo())
        return;
    const QStringList recortes = describo_recortes(QStringLiteral("Declaracion ") + ds_.numero, anotador.tomo());
    if (!recortes.isEmpty())
        mensaje_informacion(QStringLiteral("Estos textos eran mas largos que su campo y se guardaron cortados:\n") +
                            recortes.join(QLatin1Char('\n')));
    // Office and pins are remembered only once the save has worked. FormCreate of the next window
    // reads them back.
    grabo_ini(kVuvuz, QStringLiteral("SETUP"), QStringLiteral("ADUANA"), aduanas->currentText());
    guardo_fijados();
    accept();
}

void TDS::paso_lo_enviado(const QString& op, const QDate& fecha, const QDate& fecha_g, bool con_depo)
{
    // Copies the heading to the record without checking it; botonOkClick has already done so and
    // passes the parsed dates. An empty code means that no kind of modification applies.
    const QString tmod = g::tipo_modificacion_ds && tipomodificacion->currentIndex() >= 0
                             ? g::tipo_modificacion_ds->doy_Codigo(tipomodificacion->currentText())
                             : QString();
    // An invalid date, which is what a hidden manifest gives, becomes one space. cargo_form trims
    // it and shows an empty field.
    const QString fecha_txt = fecha.isValid() ? fecha.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral(" ");
    ds_.numero = numero->text();
    ds_.NombreDcl = declarante->currentText();
    ds_.CodAdu = codigo_aduana();
    ds_.TpoTmt = op;
    ds_.Transportista = transportistas->currentText();
    ds_.tipomodificacion = tmod;
    if (con_depo) {
        ds_.DepDest = g::recintos_ds ? QString::number(g::recintos_ds->doy_codigo(depositos->currentText())) : QString();
        // With a depot, any kind of modification other than M and E blanks the manifest. With no
        // kind chosen, as in a declaration without a number, the typed manifest is kept.
        if (!tmod.isEmpty() && tmod != QLatin1String("M") && tmod != QLatin1String("E")) {
            ds_.ManDes = QStringLiteral(" ");
            ds_.FechaManDes = QStringLiteral(" ");
        } else {
            ds_.ManDes = manifiesto->text();
            ds_.FechaManDes = fecha_txt;
        }
    } else {
        ds_.DepDest = QStringLiteral(" ");
        ds_.ManDes = manifiesto->text();
        ds_.FechaManDes = fecha_txt;
    }
    const bool numerada = ds_.numerado.isValid();
    // A is used until the declaration has a numbering date, and M afterwards. With Id 25 and no
    // valid date it is still A; once numerado is valid it becomes M.
    ds_.TpoRgC = ds_.Id == 0 || !numerada ? QStringLiteral("A") : QStringLiteral("M");
    // Has to come after the depot block: G shows the depot too, so its manifest may just have been
    // blanked there, and it is mandatory for this operation.
    if (op == QLatin1String("G")) {
        ds_.ManDes = manifiesto->text();
        ds_.FechaManDes = fecha_g.toString(QStringLiteral("yyyyMMdd"));
    }
    // the state it is sent with, marked even when it had it already: a
    // declaration numbered or answered meanwhile elsewhere stops this save
    ds_.marco_para_enviar(numerada ? 1 : 0);
    ds_.MatTractor = mtractor->text();
    ds_.MatSemi = msemi->text();
    ds_.MatZorra = mzorra->text();
    ds_.empresa_destinataria = emp_destino->currentText();
    // Zero records that nothing was chosen, and cargo_form leaves the combo empty when it reads
    // it.
    ds_.viaTransporte = g::tipo_transporte_ds && viaTransporte->currentIndex() >= 0
                            ? g::tipo_transporte_ds->doy_codigo(viaTransporte->currentText())
                            : 0;
    ds_.idtransaccion = txtIdTransaccion->text().trimmed();
}

void TDS::SpeedButton2Click()
{
    verifico_lineas_ds(ds_, xml, this);
}

void TDS::SpeedButton1Click()
{
    // the page of the declaration as the window shows it, stored or not: its
    // lines are the record's own, its heading the window's fields
    if (ds_.lineas->Count() == 0)
        return rechazo_campo(QStringLiteral("La DS debe tener por lo menos una linea"), nullptr);
    // The structure lives in this method and goes by address, so the print call must finish with
    // it before returning.
    const TCabezalImpreso cabezal = cabezal_en_pantalla();
    imprimo_declaracion(ds_, &cabezal);
}

void TDS::btnExcelClick()
{
    if (numero->text().trimmed().isEmpty())
        return rechazo_campo(QStringLiteral("La MS no tiene número"), numero);
    if (ds_.lineas->Count() == 0)
        return rechazo_campo(QStringLiteral("La MS no tiene lineas"), nullptr);
    obj_planillaCalculo::THojaDeCalculo libro;
    libro.setRutaDestino(g::configuracion ? g::configuracion->dirExpoExcel : QString());
    libro.setNombreArchivo(QStringLiteral("MS_") + numero->text());
    // The heading travels as a plain list without names, so lleno_hoja_ds can only tell the values
    // apart by position. Adding or moving one means changing that function as well.
    const QStringList valores{numero->text(),
                              tipo->currentText(),
                              cliente->currentText(),
                              aduanas->currentText(),
                              declarante->currentText(),
                              transportistas->currentText(),
                              viaTransporte->currentText(),
                              manifiesto->text() + QStringLiteral(" / ") + fecha_manif->text(),
                              depositos->currentText() + QStringLiteral(" / ") + cod_depo->currentText(),
                              emp_destino->currentText(),
                              mtractor->text(),
                              msemi->text(),
                              mzorra->text()};
    lleno_hoja_ds(libro.GetHoja(QStringLiteral("MS")), ds_, valores);
    // The user is asked before the export, because the answer is a setting of the workbook and
    // Exportar must find it in place, along with the progress bar.
    libro.AbrirArchivo = mensaje_confirmacion(QStringLiteral("¿Abrir el archivo?"));
    libro.bar = bar;
    libro.Exportar();
}

} // namespace korvanda
