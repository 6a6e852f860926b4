// The waybill window (TfrmConocimiento, Unit3.h): its controls, filled from
// the waybill and read back, and "Aceptar" (BitBtn1Click), which checks them
// through conocimiento_reglas and stores the waybill with its child rows.
// Its child lists are in Unit3_listas.cpp, the windows it opens in
// Unit3_ventanas.cpp.

#include "Unit3.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "cg_lugares.h"
#include "cou_adeudos.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_rechazos.h"
#include "cou_tipo_envio.h"
#include "ob_sustpeli.h"
#include "ob_tipodoc.h"
#include "obj_Bultos.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"

#include <algorithm>
#include <QShowEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

namespace korvanda {

namespace {

// Tints the customs number box, which is read-only. Boxes that are typed in keep the window's Base
// colour, or take the tint below.
const QColor celeste(0xA6, 0xCA, 0xF0); // sky blue
// The boxes of the party abroad (the sender of an entry, the consignee of an
// exit): set apart by a pale tint, not the silver of a disabled box, since
// they are still typed in.
const QColor aparte(0xFF, 0xF8, 0xDC);

// Works on a copy of the widget's palette and sets only the Base role, so the other colours stay
// as they were and no other widget changes. To take a tint off again, call it with the window's
// own Base colour, as direccion does.
void fondo(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}

// With largo left at 0 the box keeps Qt's own length limit, so boxes made without one, such as
// master or the amounts, are not cut to a column width here.
QLineEdit* edit(QWidget* padre, const char* nombre, int largo = 0)
{
    auto* e = control<QLineEdit>(padre, nombre);
    if (largo > 0)
        e->setMaxLength(largo);
    return e;
}

// Not being editable, such a list can only show one of its items, or nothing at index -1.
// leo_controles relies on this when it takes currentText as the choice.
QComboBox* lista(QWidget* padre, const char* nombre)
{
    auto* c = control<QComboBox>(padre, nombre);
    c->setEditable(false);
    return c;
}

} // namespace

// Builds the controls, connects them and fills the choice lists, but does not show the waybill's
// values: that is cargo_form, which has to run afterwards. The waybill and the manifest are kept
// by reference and must outlive the window.
TfrmConocimiento::TfrmConocimiento(__conocimiento& c, __manifiesto& m, QWidget* parent)
    : QDialog(parent), conocimiento_(c), manifiesto_(m)
{
    setObjectName(QStringLiteral("TfrmConocimiento"));
    setWindowTitle(QStringLiteral("Conocimiento"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* g = new QGridLayout(this);
    // The dialog follows its layout's size hint and cannot be resized by hand, so it adapts by
    // itself when a control such as botonpartidas appears or goes.
    g->setSizeConstraint(QLayout::SetFixedSize);
    creo_cabecera(g);

    // The tab widget must exist before creo_pagina_mercaderia runs, because that page is created
    // as its child. The goods page is added first and so has index 0, the number FormCreate and
    // BitBtn1Click use to show it.
    PageControl1 = control<QTabWidget>(this, "PageControl1");
    PageControl1->addTab(creo_pagina_mercaderia(), QStringLiteral("Mercaderia"));
    creo_listas();
    g->addWidget(PageControl1, 5, 0, 1, 6);

    creo_botones(g);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmConocimiento::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(botonpartidas, &QPushButton::clicked, this, &TfrmConocimiento::botonpartidasClick);
    connect(cli_embarc, &QToolButton::clicked, this, &TfrmConocimiento::cli_embarcClick);
    connect(cli_consig, &QToolButton::clicked, this, &TfrmConocimiento::cli_consigClick);
    connect(btnNuevoEmbarque, &QPushButton::clicked, this, &TfrmConocimiento::btnNuevoEmbarqueClick);
    connect(btnNuevaDescarga, &QPushButton::clicked, this, &TfrmConocimiento::btnNuevaDescargaClick);
    // pages from the keyboard, wherever the focus is
    auto* siguiente = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // With Shift held, Qt reports the Tab key as Key_Backtab, so a sequence written with Key_Tab
    // would not match here.
    auto* anterior = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(siguiente, &QShortcut::activated, this,
            [this] { PageControl1->setCurrentIndex((PageControl1->currentIndex() + 1) % PageControl1->count()); });
    connect(anterior, &QShortcut::activated, this, [this] {
        // The count is added before taking one away so that the remainder is not negative: with 3
        // pages, from page 0, (0 + 3 - 1) % 3 gives 2, the last page.
        PageControl1->setCurrentIndex((PageControl1->currentIndex() + PageControl1->count() - 1) % PageControl1->count());
    });

    // Connected before FormCreate fills the lists, so that filling can already reach modifica.
    // This does no harm to the modified flag, because cargo_form sets it anew from the waybill's
    // id.
    conecto_modificaciones();
    // Needs every combo box to exist already, those inside the tab pages included, since
    // findChildren sees only what has been created by now.
    for (QComboBox* c : findChildren<QComboBox*>())
        teclado_de_lista(c);
    FormCreate();
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, BitBtn1);
    // after another station's change the clerk goes on from what it stored;
    // the waybill's save reports its own failure
    recargo_con(
        this,
        [this] {
            // A waybill without an id has no stored row to read again. In that case, or when the
            // row cannot be loaded, the controls are left as they are and the false result says
            // so.
            if (conocimiento_.id <= 0 || !conocimiento_.cargo(conocimiento_.id))
                return false;
            cargo_form();
            return true;
        },
        {QStringLiteral("cou_conocimiento")});
}

// The customs number and the buttons, at the bottom.
void TfrmConocimiento::creo_botones(QGridLayout* g)
{
    // Read-only rather than disabled, so the number can still be selected and copied, and foco can
    // send the focus here.
    nrodna = edit(this, "nrodna");
    nrodna->setReadOnly(true);
    nrodna->setMaximumWidth(90);
    nrodna->setAlignment(Qt::AlignRight);
    fondo(nrodna, celeste);
    etiquetaDna = control<QLabel>(this, "Label22", QStringLiteral("Numero DNA:"));
    etiquetaDna->setBuddy(nrodna);
    // A QLabel has no clicked signal, so the press on the caption is caught in eventFilter.
    etiquetaDna->installEventFilter(this);
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("&Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2->setAutoDefault(false);
    auto* abajo = new QHBoxLayout();
    abajo->addWidget(etiquetaDna);
    abajo->addWidget(nrodna);
    abajo->addStretch(1);
    abajo->addWidget(BitBtn1);
    abajo->addWidget(BitBtn2);
    g->addLayout(abajo, 6, 0, 1, 6);
}

// Fills rows 0 to 4 of the window's grid: the numbers, the two parties over rows 1 and 2, the
// places and the note. The constructor puts the pages in row 5 and creo_botones the buttons in row
// 6, so a new row here means moving those two.
void TfrmConocimiento::creo_cabecera(QGridLayout* g)
{
    conocimiento = edit(this, "conocimiento", 25);
    mayusculas(conocimiento);
    master = edit(this, "master");
    mayusculas(master);
    tipo = lista(this, "tipo");
    // The order matters, because the index is the direction's code: 0 for an entry, 1 for an exit.
    // cargo_form sets c.tipo as the index and tipo_envioChange passes the index on as the
    // direction. The list is disabled because the manifest decides the value.
    tipo->addItems({QStringLiteral("IMPORT"), QStringLiteral("EXPORT")});
    tipo->setEnabled(false);
    g->addWidget(etiqueta(this, QStringLiteral("&Conocimiento:"), conocimiento), 0, 0);
    g->addWidget(conocimiento, 0, 1);
    g->addWidget(etiqueta(this, QStringLiteral("&Master"), master), 0, 2);
    g->addWidget(master, 0, 3);
    g->addWidget(etiqueta(this, QStringLiteral("Tipo:"), tipo), 0, 4);
    g->addWidget(tipo, 0, 5);

    g->addWidget(creo_embarcador(), 1, 0, 2, 3);
    g->addWidget(creo_consignatario(), 1, 3, 2, 3);

    embarque = lista(this, "embarque");
    btnNuevoEmbarque = control<QPushButton>(this, "btnNuevoEmbarque", QStringLiteral("Nuevo"));
    descarga = lista(this, "descarga");
    btnNuevaDescarga = control<QPushButton>(this, "btnNuevaDescarga", QStringLiteral("Nuevo"));
    btnNuevoEmbarque->setToolTip(QStringLiteral("Nuevo"));
    btnNuevaDescarga->setToolTip(QStringLiteral("Nuevo"));
    auto* lugares = new QHBoxLayout();
    lugares->addWidget(etiqueta(this, QStringLiteral("Embar&que:"), embarque));
    lugares->addWidget(embarque, 1);
    lugares->addWidget(btnNuevoEmbarque);
    lugares->addSpacing(20);
    lugares->addWidget(etiqueta(this, QStringLiteral("Descar&ga:"), descarga));
    lugares->addWidget(descarga, 1);
    lugares->addWidget(btnNuevaDescarga);
    g->addLayout(lugares, 3, 0, 1, 6);

    txtObservaciones = edit(this, "txtObservaciones");
    g->addWidget(etiqueta(this, QStringLiteral("Observación:"), txtObservaciones), 4, 0);
    g->addWidget(txtObservaciones, 4, 1, 1, 5);
}

QGroupBox* TfrmConocimiento::creo_embarcador()
{
    auto* caja = control<QGroupBox>(this, "GroupBox1", QStringLiteral("Embarcador"));
    auto* g = new QGridLayout(caja);
    txtNombreEmbarcador = edit(caja, "txtNombreEmbarcador", 250);
    mayusculas(txtNombreEmbarcador);
    cli_embarc = control<QToolButton>(caja, "cli_embarc");
    cli_embarc->setText(QStringLiteral("..."));
    cli_embarc->setToolTip(QStringLiteral("Nuevo remitente"));
    DirRemitente = edit(caja, "DirRemitente", 250);
    txtDocRemitente = edit(caja, "txtDocRemitente", 50);
    TelRemitente = edit(caja, "TelRemitente", 50);
    g->addWidget(etiqueta(caja, QStringLiteral("N&ombre:"), txtNombreEmbarcador), 0, 0);
    g->addWidget(txtNombreEmbarcador, 0, 1);
    g->addWidget(cli_embarc, 0, 2);
    g->addWidget(etiqueta(caja, QStringLiteral("Direccion:"), DirRemitente), 1, 0);
    g->addWidget(DirRemitente, 1, 1, 1, 2);
    g->addWidget(etiqueta(caja, QStringLiteral("Documento:"), txtDocRemitente), 2, 0);
    g->addWidget(txtDocRemitente, 2, 1, 1, 2);
    g->addWidget(etiqueta(caja, QStringLiteral("Telefono"), TelRemitente), 3, 0);
    g->addWidget(TelRemitente, 3, 1, 1, 2);
    // This box has four rows and the consignee's box beside it has five, so the empty fifth row
    // takes the extra height and the four stay together at the top.
    g->setRowStretch(4, 1);
    for (QLineEdit* e : {txtNombreEmbarcador, DirRemitente})
        e->setMinimumWidth(260);
    return caja;
}

// The boxes are created in reading order, which is also the order in which Tab visits them by
// default in Qt. A new box belongs at its place in this sequence, not at the end.
QGroupBox* TfrmConocimiento::creo_consignatario()
{
    auto* caja = control<QGroupBox>(this, "GroupBox2", QStringLiteral("Consignatario"));
    auto* g = new QGridLayout(caja);
    txtNombreCons = edit(caja, "txtNombreCons", 250);
    mayusculas(txtNombreCons);
    cli_consig = control<QToolButton>(caja, "cli_consig");
    cli_consig->setText(QStringLiteral("..."));
    cli_consig->setToolTip(QStringLiteral("Modificar Consignatario"));
    txtCorreo = edit(caja, "txtCorreo", 250);
    minusculas(txtCorreo);
    DireccionConsig = edit(caja, "DireccionConsig", 250);
    mayusculas(DireccionConsig);
    edtDocumento = edit(caja, "edtDocumento", 50);
    cmbTipoDoc = lista(caja, "cmbTipoDoc");
    TelefonoCons = edit(caja, "TelefonoCons", 50);
    txtFechaNacimiento = edit(caja, "txtFechaNacimiento");
    campo_fecha(txtFechaNacimiento, QStringLiteral("!99/99/9999;1;_"));
    txtFechaNacimiento->setMaximumWidth(100);
    g->addWidget(etiqueta(caja, QStringLiteral("&Nombre:"), txtNombreCons), 0, 0);
    g->addWidget(txtNombreCons, 0, 1, 1, 3);
    g->addWidget(cli_consig, 0, 4);
    g->addWidget(etiqueta(caja, QStringLiteral("&E-Mail:"), txtCorreo), 1, 0);
    g->addWidget(txtCorreo, 1, 1, 1, 4);
    g->addWidget(etiqueta(caja, QStringLiteral("Di&reccion:"), DireccionConsig), 2, 0);
    g->addWidget(DireccionConsig, 2, 1, 1, 4);
    g->addWidget(etiqueta(caja, QStringLiteral("&Documento:"), edtDocumento), 3, 0);
    g->addWidget(edtDocumento, 3, 1);
    g->addWidget(etiqueta(caja, QStringLiteral("&Tipo Doc:"), cmbTipoDoc), 3, 2);
    g->addWidget(cmbTipoDoc, 3, 3, 1, 2);
    g->addWidget(etiqueta(caja, QStringLiteral("Te&lefono: "), TelefonoCons), 4, 0);
    g->addWidget(TelefonoCons, 4, 1);
    g->addWidget(etiqueta(caja, QStringLiteral("Fec&ha Nac.:"), txtFechaNacimiento), 4, 2);
    g->addWidget(txtFechaNacimiento, 4, 3, 1, 2);
    for (QLineEdit* e : {txtNombreCons, DireccionConsig})
        e->setMinimumWidth(260);
    return caja;
}

QWidget* TfrmConocimiento::creo_pagina_mercaderia()
{
    auto* p = new QWidget(PageControl1);
    p->setObjectName(QStringLiteral("TabSheet1"));
    auto* g = new QGridLayout(p);
    PesoBruto = edit(p, "PesoBruto");
    Bultos = edit(p, "Bultos");
    for (QLineEdit* e : {PesoBruto, Bultos})
        e->setAlignment(Qt::AlignRight);
    tipobulto = lista(p, "tipobulto");
    codbulto = lista(p, "codbulto");
    // Kept as a member, unlike most captions, because direccion rewrites its text and
    // leo_controles reads it back. The text is only the starting one, until cargo_form knows the
    // direction.
    labelpais = control<QLabel>(p, "labelpais", QStringLiteral("Pai&s Origen"));
    paises = lista(p, "paises");
    labelpais->setBuddy(paises);
    Descripcion = edit(p, "Descripcion", 85);
    mayusculas(Descripcion);
    tipo_envio = lista(p, "tipo_envio");
    // Shows the letter that tipo_envioChange gets for the chosen shipment type. Nothing is typed
    // here and leo_controles does not read it.
    letra_envio = control<QLabel>(p, "letra_envio");
    letra_envio->setFrameShape(QFrame::Panel);
    letra_envio->setFrameShadow(QFrame::Sunken);
    letra_envio->setAlignment(Qt::AlignCenter);
    letra_envio->setMinimumWidth(28);
    letra_envio->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    sust_peli = lista(p, "sust_peli");

    g->addWidget(etiqueta(p, QStringLiteral("&Peso Bruto:"), PesoBruto), 0, 0);
    auto* peso = new QHBoxLayout();
    peso->addWidget(PesoBruto);
    peso->addWidget(new QLabel(QStringLiteral("kgs."), p));
    g->addLayout(peso, 0, 1);
    g->addWidget(etiqueta(p, QStringLiteral("&Bultos:"), Bultos), 0, 2);
    g->addWidget(Bultos, 0, 3);
    g->addWidget(etiqueta(p, QStringLiteral("Tipo B&ulto:"), tipobulto), 1, 0);
    auto* bulto = new QHBoxLayout();
    bulto->addWidget(tipobulto, 1);
    bulto->addWidget(codbulto);
    g->addLayout(bulto, 1, 1);
    g->addWidget(labelpais, 1, 2);
    g->addWidget(paises, 1, 3);
    g->addWidget(etiqueta(p, QStringLiteral("Mercader&ia:"), Descripcion), 2, 0);
    g->addWidget(Descripcion, 2, 1, 1, 3);
    g->addWidget(etiqueta(p, QStringLiteral("Tipo de En&vio:"), tipo_envio), 3, 0);
    auto* envio = new QHBoxLayout();
    envio->addWidget(tipo_envio, 1);
    envio->addWidget(letra_envio);
    g->addLayout(envio, 3, 1);
    g->addWidget(etiqueta(p, QStringLiteral("Peligrosa:"), sust_peli), 3, 2);
    g->addWidget(sust_peli, 3, 3);

    creo_valores(p, g);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // The row below the last control takes the spare height, so the rows above keep their natural
    // spacing when another page is taller.
    g->setRowStretch(6, 1);
    return p;
}

// The FOB and freight values and the three check boxes of the goods page.
void TfrmConocimiento::creo_valores(QWidget* p, QGridLayout* g)
{
    // Builds one "currency and amount" box. The box itself is the result, while the list and the
    // edit come back through m and i, which refer to the member pointers given by the caller;
    // those members are therefore valid only after the call.
    auto importe = [p](const char* caja_nombre, const QString& titulo, const char* moneda_nombre, const char* importe_nombre,
                       QComboBox*& m, QLineEdit*& i) {
        auto* caja = control<QGroupBox>(p, caja_nombre, titulo);
        auto* h = new QHBoxLayout(caja);
        m = lista(caja, moneda_nombre);
        i = edit(caja, importe_nombre);
        i->setAlignment(Qt::AlignRight);
        h->addWidget(etiqueta(caja, QStringLiteral("Moneda:"), m));
        h->addWidget(m, 1);
        h->addWidget(etiqueta(caja, QStringLiteral("Importe:"), i));
        h->addWidget(i);
        return caja;
    };
    // This title is only the initial one: tipo_envioChange switches it between FOB and CIF. The
    // freight box keeps its title.
    importes = importe("importes", QStringLiteral("Valor &FOB"), "moneda", "fob", moneda, fob);
    importesflete = importe("importesflete", QStringLiteral("Valor Flete"), "monedaflete", "flete", monedaflete, flete);
    g->addWidget(importes, 4, 0, 1, 2);
    g->addWidget(importesflete, 4, 2, 1, 2);

    chkExpresa = control<QCheckBox>(p, "chkExpresa", QStringLiteral("Entrega NO E&xpresa"));
    chkObsequio = control<QCheckBox>(p, "chkObsequio", QStringLiteral("Obsequio"));
    chkPAgoConfirmado = control<QCheckBox>(p, "chkPAgoConfirmado", QStringLiteral("Pago Confirmado"));
    botonpartidas = control<QPushButton>(p, "botonpartidas", QStringLiteral("Partidas Arancelarias"));
    // Hidden until tipo_envioChange finds a shipment type that declares tariff items.
    botonpartidas->setVisible(false);
    auto* marcas = new QHBoxLayout();
    marcas->addWidget(chkExpresa);
    marcas->addWidget(chkObsequio);
    marcas->addWidget(chkPAgoConfirmado);
    marcas->addStretch(1);
    marcas->addWidget(botonpartidas);
    g->addLayout(marcas, 5, 0, 1, 4);
}

// Fills the choice lists from the global catalogues, which must have been created before the
// window opens. A catalogue that is null leaves its list empty instead of stopping the window.
void TfrmConocimiento::FormCreate()
{
    if (g::bultos) {
        g::bultos->cargo_combo_nombre(tipobulto, false);
        ordeno_combo(tipobulto);
        g::bultos->cargo_combo_codigo(codbulto, false);
    }
    lleno_lugares();
    if (g::monedas) {
        g::monedas->cargo_combo(moneda);
        // The freight currency list is copied item by item, text and data, from the FOB one, so
        // both offer the same currencies in the same order.
        for (int i = 0; i < moneda->count(); ++i)
            monedaflete->addItem(moneda->itemText(i), moneda->itemData(i));
        // Qt selects the first item by itself when it is added to an empty list, so the choice is
        // taken away; otherwise the freight would show a currency nobody picked.
        monedaflete->setCurrentIndex(-1);
    }
    if (g::paises) {
        g::paises->cargo_combo(paises);
        ordeno_combo(paises);
    }
    if (g::sust_peli) {
        g::sust_peli->cargo_combo(sust_peli);
        ordeno_combo(sust_peli);
    }
    // Added after ordeno_combo, so the blank entry stays at the end, and outside the check, so it
    // exists even without a catalogue. It lets the clerk take back a choice of dangerous goods.
    sust_peli->addItem(QString());
    PageControl1->setCurrentIndex(0);
    // cargo_form does not touch this flag. It starts false here, goes to paso_a_conocimiento with
    // the others, and BitBtn1Click reads it after the save to decide whether the manifest is
    // marked.
    banderas.modificado_manif = false;
    if (g::tipo_doc) {
        g::tipo_doc->cargo_combo(cmbTipoDoc);
        ordeno_combo(cmbTipoDoc);
    }
    // the document takes what its type takes, whoever chose the type
    connect(cmbTipoDoc, &QComboBox::currentIndexChanged, this, [this] {
        // Attached after the list is filled, so the rule runs on a later change of type, whether
        // cargo_form or the clerk makes it.
        campo_fiscal(edtDocumento, QStringLiteral("Documento"), numero_fiscal_de_tipo(objeto_combo(cmbTipoDoc)));
    });
}

// The change events of the waybill's own data mark it modified, except
// while the window is being filled.
void TfrmConocimiento::conecto_modificaciones()
{
    for (QLineEdit* e : {txtNombreEmbarcador, DirRemitente, txtDocRemitente, TelRemitente, txtNombreCons, txtCorreo,
                         DireccionConsig, edtDocumento, TelefonoCons, PesoBruto, Bultos, Descripcion, fob, flete})
        connect(e, &QLineEdit::textChanged, this, &TfrmConocimiento::modifica);
    for (QComboBox* c : {tipobulto, codbulto, paises, sust_peli, moneda, monedaflete, embarque, descarga})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmConocimiento::modifica);
    for (QCheckBox* c : {chkExpresa, chkObsequio, chkPAgoConfirmado})
        connect(c, &QCheckBox::toggled, this, &TfrmConocimiento::modifica);
    // the shipment type's rule reads the database: a failure is reported, never raised out of the event
    connect(tipo_envio, &QComboBox::currentIndexChanged, this, [this] {
        (void)guardo(QStringLiteral("TfrmConocimiento"), QStringLiteral("Tipo de envio"), [this] { tipo_envioChange(); });
    });
    // activated fires only for a choice made by the user, not for setCurrentIndex. The two lists
    // can therefore set each other without calling back and forth; code that changes one must call
    // the handler itself, as cargo_form does.
    connect(codbulto, &QComboBox::activated, this, &TfrmConocimiento::codbultoChange);
    connect(tipobulto, &QComboBox::activated, this, &TfrmConocimiento::tipobultoChange);
}

// Slot shared by the change signals. It only raises the flag; cargo_form is what sets it back, and
// it holds cargando while it writes to the controls.
void TfrmConocimiento::modifica()
{
    if (!cargando)
        banderas.modificado = true;
}

// Derives everything that depends on the shipment type: the tariff items button, the letter, the
// title of the value box and the payment mark. Without a catalogue the code is -1, the button is
// hidden and the letter is empty.
void TfrmConocimiento::tipo_envioChange()
{
    // The type is looked up by its name together with the direction, so the index of tipo must be
    // right before this runs; cargo_form sets it first.
    const int codigo = g::tipos_envio ? g::tipos_envio->doy_codigo(tipo_envio->currentText(), tipo->currentIndex()) : -1;
    botonpartidas->setVisible(g::tipos_envio && g::tipos_envio->declara_partidas(codigo));
    const QString letra = g::tipos_envio ? g::tipos_envio->doy_codigo_dna(codigo) : QString();
    letra_envio->setText(letra);
    // Letter "G" turns the title to CIF, and any other letter, or none, to FOB. The shortcut is F
    // in both titles, so the key does not change for the clerk.
    importes->setTitle(letra == QLatin1String("G") ? QStringLiteral("Valor CI&F") : QStringLiteral("Valor &FOB"));
    // Each change of type sets this mark again: on for code 9, off for the rest. cargo_form runs
    // this handler first and writes the stored mark later, so the stored one prevails on loading.
    chkPAgoConfirmado->setChecked(codigo == 9);
    modifica();
}

// Brings the name list in line with the code just chosen; tipobultoChange does the reverse.
// cargo_form also calls it, since only the code is stored in the waybill and the name has to be
// found from it.
void TfrmConocimiento::codbultoChange()
{
    if (g::bultos)
        selecciono_combo_texto(g::bultos->doy_nombre(codbulto->currentText()), tipobulto);
    modifica();
}

void TfrmConocimiento::tipobultoChange()
{
    if (g::bultos)
        selecciono_combo_texto(g::bultos->doy_codigo(tipobulto->currentText()), codbulto);
    modifica();
}

// Selects a place by its code. A code the catalogue does not offer is added to the list, because
// otherwise the box would show nothing and leo_controles would read an empty place for a waybill
// that has one. An empty code clears the choice.
void TfrmConocimiento::cargo_combo_lugar(QComboBox* combo, const QString& codigo)
{
    if (!codigo.isEmpty() && combo->findText(codigo) < 0) {
        combo->addItem(codigo);
        ordeno_combo(combo);
    }
    // The code is searched again instead of using the position where it was added, since
    // ordeno_combo may have moved it.
    combo->setCurrentIndex(codigo.isEmpty() ? -1 : combo->findText(codigo));
}

// `embarque` from the places catalogue, `descarga` with the same items,
// neither with a choice.
void TfrmConocimiento::lleno_lugares()
{
    // Emptying and filling the lists changes their current index, which would reach modifica and
    // mark the waybill as modified. The blockers let the signals through again on leaving the
    // method, the early return included.
    const QSignalBlocker b1(embarque);
    const QSignalBlocker b2(descarga);
    embarque->clear();
    descarga->clear();
    if (!g::lugares)
        return;
    g::lugares->cargo_combo(embarque);
    for (int i = 0; i < embarque->count(); ++i)
        descarga->addItem(embarque->itemText(i), embarque->itemData(i));
    embarque->setCurrentIndex(-1);
    descarga->setCurrentIndex(-1);
}

// Arranges the window for an entry or an exit (1). For an exit the country is the destination and
// the consignee's address and telephone are set apart; for any other value the country is the
// origin and the sender's two boxes are.
void TfrmConocimiento::direccion(int tipo_manif)
{
    const bool salida = tipo_manif == 1;
    labelpais->setText(salida ? QStringLiteral("Pai&s Destino") : QStringLiteral("Pai&s Origen"));
    // The window's own Base colour is read rather than a fixed white, so a box that is no longer
    // set apart goes back to the colour of the user's theme.
    const QColor ventana = palette().color(QPalette::Base);
    // the boxes set apart are typed in after a click; Tab goes past them
    auto pongo = [&](QLineEdit* e, bool apartado) {
        fondo(e, apartado ? aparte : ventana);
        e->setFocusPolicy(apartado ? Qt::ClickFocus : Qt::StrongFocus);
    };
    for (QLineEdit* e : {DirRemitente, TelRemitente})
        pongo(e, !salida);
    for (QLineEdit* e : {DireccionConsig, TelefonoCons})
        pongo(e, salida);
}

// Copies the waybill into the controls with cargando raised, so the change signals fire but
// modifica ignores them. The order counts: the direction comes first, because the shipment types
// depend on it, and handlers that derive values run before the stored values they would overwrite.
void TfrmConocimiento::cargo_form()
{
    __conocimiento& c = conocimiento_;
    // 1.
    cargando = true;
    // A waybill with id 0 is not stored yet, so it counts as modified from the start; a stored one
    // only after a change.
    banderas.modificado = c.id == 0;
    banderas.modificado_otros = c.id == 0;
    // 2. the direction is the manifest's
    c.tipo = manifiesto_.doy_tipo(c.manifiesto);
    // The manifest's direction has just replaced the one in the waybill, and here it serves
    // directly as the list's index.
    tipo->setCurrentIndex(c.tipo);
    // 3. shipment types valid on the manifest's date
    {
        // Blocked so that the type's rule does not run for each passing selection while the list
        // is rebuilt. It is called once, after the block, and so runs even if the index ends where
        // it was.
        const QSignalBlocker bloqueo(tipo_envio);
        if (g::tipos_envio)
            g::tipos_envio->cargo_combo(tipo_envio, c.tipo, manifiesto_.arribo);
        // Looks for the stored code first. If the list for this date and direction has no such
        // code, the type's name is tried, which can find an entry of the same name under another
        // code; if that fails too, the index is -1 and no type is shown.
        int i = tipo_envio->findData(c.TipoEnvio);
        if (i < 0 && g::tipos_envio)
            i = tipo_envio->findText(g::tipos_envio->doy_nombre(c.TipoEnvio));
        tipo_envio->setCurrentIndex(i);
    }
    tipo_envioChange();
    // 4., 5.
    conocimiento->setText(c.numero);
    direccion(c.tipo);
    // 6.
    txtNombreCons->setText(c.NombreCons);
    txtCorreo->setText(c.CorreoCons);
    DireccionConsig->setText(c.DireccionConsig);
    edtDocumento->setText(c.NumeroCons);
    TelefonoCons->setText(c.TelefonoCons);
    // a stored text that is no date (eight blanks among them) shows empty
    const QDate nacimiento = fecha_de_yyyymmdd(c.fechaNacimientoCons);
    txtFechaNacimiento->setText(nacimiento.isValid() ? nacimiento.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    txtObservaciones->setText(c.observacion);
    // Set after the document's number, so the rule that FormCreate ties to this list is applied
    // with the stored number already in its box.
    selecciono_combo_objeto(c.CodDocCons, cmbTipoDoc);
    txtNombreEmbarcador->setText(c.NombreRemitente);
    DirRemitente->setText(c.DirRemitente);
    txtDocRemitente->setText(c.DocumentoRemitente);
    TelRemitente->setText(c.TelRemitente);
    // Country 0 means none and shows no choice. The currencies below follow the same rule.
    paises->setCurrentIndex(g::paises && c.Pais != 0 ? paises->findText(g::paises->doy_nombre(c.Pais)) : -1);
    PesoBruto->setText(numero_para_mostrar(c.PesoBruto, 3, 15));
    Bultos->setText(numero_para_mostrar(c.Bultos, 2, 15));
    codbulto->setCurrentIndex(codbulto->findText(c.TipoBulto));
    // Called by hand because setting the index from code does not emit activated; without it the
    // name list would not follow the code.
    codbultoChange();
    cargo_combo_lugar(embarque, c.embarque);
    cargo_combo_lugar(descarga, c.descarga);
    master->setText(c.master);
    Descripcion->setText(c.Descripcion);
    moneda->setCurrentIndex(g::monedas && c.MonedaFOB != 0 ? moneda->findText(g::monedas->doy_nombre(c.MonedaFOB)) : -1);
    fob->setText(numero_para_mostrar(c.ValorFOB, 2, 15));
    monedaflete->setCurrentIndex(g::monedas && c.MonedaFlete != 0 ? monedaflete->findText(g::monedas->doy_nombre(c.MonedaFlete))
                                                                  : -1);
    flete->setText(numero_para_mostrar(c.ValorFlete, 2, 15));
    chkExpresa->setChecked(c.noexpresa);
    chkObsequio->setChecked(c.obsequio);
    chkPAgoConfirmado->setChecked(c.pagoConfirmado);
    sust_peli->setCurrentIndex(sust_peli->findText(g::sust_peli ? g::sust_peli->doy_nombre(c.sust_peli) : QString()));
    // Padded on the left to five characters: 42 becomes three blanks and 42. A longer number is
    // not cut. leo_controles reads the text back with its blanks.
    nrodna->setText(QString::number(c.NumeroDNA).rightJustified(5, QLatin1Char(' ')));
    // long texts show from their beginning
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setCursorPosition(0);
    // 7.
    if (c.Numerado)
        conocimiento->setReadOnly(true);
    // 8.
    cargo_mercaderias();
    cargo_pagos();
    cargo_asociaciones();
    cargo_imagenes();
    cargo_vuces();
    // 9.
    cargando = false;
}

// Takes the controls as they stand, without checking or converting: weights, packages and amounts
// stay as typed text, and paso_a_conocimiento judges them. Being const, it can be called without
// altering the window or the waybill.
TDatosConocimiento TfrmConocimiento::leo_controles() const
{
    TDatosConocimiento d;
    d.numero = conocimiento->text();
    d.master = master->text();
    d.NombreRemitente = txtNombreEmbarcador->text();
    d.DirRemitente = DirRemitente->text();
    d.DocumentoRemitente = txtDocRemitente->text();
    d.TelRemitente = TelRemitente->text();
    d.NombreCons = txtNombreCons->text();
    d.CorreoCons = txtCorreo->text();
    d.DireccionConsig = DireccionConsig->text();
    d.NumeroCons = edtDocumento->text();
    d.TelefonoCons = TelefonoCons->text();
    d.fecha_nacimiento = texto_con_mascara(txtFechaNacimiento);
    // Takes the item's stored object, not its text, as cargo_form selects by that same value.
    d.CodDocCons = objeto_combo(cmbTipoDoc);
    d.observacion = txtObservaciones->text();
    d.tipo_envio = tipo_envio->currentText();
    d.peso = PesoBruto->text();
    d.bultos = Bultos->text();
    d.codbulto = codbulto->currentText();
    d.embarque = embarque->currentText();
    d.descarga = descarga->currentText();
    d.Descripcion = Descripcion->text();
    d.moneda = moneda->currentText();
    d.fob = fob->text();
    d.monedaflete = monedaflete->currentText();
    d.flete = flete->text();
    d.pais = paises->currentText();
    // The caption depends on the direction, so the one now on the window goes along with the data,
    // after sin_atajo has dealt with its shortcut mark.
    d.etiqueta_pais = sin_atajo(labelpais->text());
    d.sust_peli = sust_peli->currentText();
    d.noexpresa = chkExpresa->isChecked();
    d.obsequio = chkObsequio->isChecked();
    d.pagoConfirmado = chkPAgoConfirmado->isChecked();
    d.nrodna = nrodna->text();
    return d;
}

// Sends the focus to the control behind a field named by the rules. Every value that does not
// return must set w, because it is used after the switch without a check; a new field needs its
// case here.
void TfrmConocimiento::foco(TCampoConocimiento campo)
{
    using C = TCampoConocimiento;
    QWidget* w = nullptr;
    switch (campo) {
    case C::Ninguno: return;
    case C::Numero: w = conocimiento; break;
    case C::Remitente: w = txtNombreEmbarcador; break;
    case C::Consignatario: w = txtNombreCons; break;
    case C::FechaNacimiento: w = txtFechaNacimiento; break;
    case C::Documento: w = edtDocumento; break;
    case C::Peso: w = PesoBruto; break;
    case C::Bultos: w = Bultos; break;
    case C::Fob: w = fob; break;
    case C::Flete: w = flete; break;
    case C::TipoEnvio: w = tipo_envio; break;
    case C::Pais: w = paises; break;
    case C::NumeroDna: w = nrodna; break;
    }
    w->setFocus(Qt::OtherFocusReason);
}

// Runs in stages, and each failure returns before accept(), so the window stays open with what was
// typed: the fiscal numbers, the waybill's rules, the pending customs number, the save, and last
// the manifest's mark.
void TfrmConocimiento::BitBtn1Click()
{
    if (!reviso_numeros_fiscales(this))
        return;
    // Two kinds of failure are told apart: guardo returns false when the check itself could not be
    // carried out, while a refusal by the rules arrives in falla, with its message and the field
    // to correct.
    TFallaConocimiento falla;
    if (!guardo(QStringLiteral("TfrmConocimiento"), QStringLiteral("Error al controlar el conocimiento"),
                [&] { falla = paso_a_conocimiento(conocimiento_, leo_controles(), banderas); }))
        return;
    if (falla.fallo()) {
        mensaje_error(falla.mensaje);
        if (falla.pagina_mercaderia)
            PageControl1->setCurrentIndex(0);
        // Comes after the page change, because a control on a hidden page cannot take the focus
        // visibly.
        foco(falla.campo);
        return;
    }
    // Customs holds a waybill whose message is on its way as the message
    // carried it: nothing typed here is stored until its answer is, and the
    // clerk learns when to save again (or where its number waits). The
    // office's own note is not customs': it is saved.
    std::optional<TAdeudo> debe;
    // A waybill not stored yet has no id to look up, so debe stays empty and the normal save
    // follows.
    if (conocimiento_.id > 0
        && !guardo(QStringLiteral("TfrmConocimiento"), QStringLiteral("Error al leer el numero DNA pendiente de la guia"),
                   [&] { debe = doy_adeudo(TTipoAdeudo::guia, conocimiento_.id); }))
        return;
    const QList<const QWidget*> tecleados = campos_cambiados(this);
    // With a number pending, only the note may differ: a change in the note alone goes on, the
    // note and the FOB value together are refused. With no changed field at all, all_of is true
    // and the save goes on too.
    if (debe && !std::all_of(tecleados.cbegin(), tecleados.cend(), [this](const QWidget* w) { return w == txtObservaciones; })) {
        mensaje_error(texto_rechazo_adeudo(QStringLiteral("No se guardaron los cambios de"),
                                           QStringLiteral("la guia ") + debe->referencia, *debe));
        return;
    }
    // a store that fails keeps the window open with what was typed; of an
    // owed waybill, only its note, over the waybill as stored
    if (!guardo(QStringLiteral("TfrmConocimiento"), QStringLiteral("Error al intentar salvar el conocimiento"), [&] {
            if (!debe)
                return conocimiento_.salvo();
            // paso_a_conocimiento has already been handed conocimiento_ to take in the controls,
            // so saving that object could store more than the note. A second object is loaded from
            // the database, and only the note is carried over to it.
            __conocimiento guardada(g::base_datos, false);
            if (!guardada.cargo(conocimiento_.id))
                return 0;
            guardada.observacion = conocimiento_.observacion;
            return guardada.salvo();
        }))
        return;
    // Done only once the waybill is stored. If marking fails, guardo's result is ignored on
    // purpose and the window still closes, since the waybill itself is already saved.
    if (banderas.modificado_manif)
        (void)guardo(QStringLiteral("TfrmConocimiento"), QStringLiteral("Error al marcar el manifiesto para enviar"),
                     [&] { manifiesto_.modifico_estado(conocimiento_.manifiesto, 2); });
    accept();
}

// Centres the window on its screen's available area when the program shows it. With an area of
// 1920 by 1040 at the origin, Qt's centre is (959, 519), and a window of 800 by 600 goes to (559,
// 219).
void TfrmConocimiento::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // restored after a minimise, it stays where the clerk put it
    if (const QScreen* pantalla = screen(); pantalla && !evento->spontaneous())
        move(pantalla->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// Serves the caption of the customs number and the lists that install this window as their filter.
// The click on the caption is not consumed and goes on to the base class; a key that opened a menu
// is.
bool TfrmConocimiento::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == etiquetaDna && evento->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(evento);
        // the box the original opened with Ctrl held stays shut: the customs
        // number is stored by customs' answer, never from this window
        if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ControlModifier))
            mensaje_informacion(texto_numero_dna_de_aduana());
    }
    if (evento->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(evento);
        // Shift+F10 counts only with Shift as the sole modifier, while the Menu key counts with
        // any.
        const bool tecla_menu = k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier);
        // The cast gives null when the key was pressed on something that is not a tree. Returning
        // true keeps the tree from also handling a key that has already opened its menu.
        if (tecla_menu && menu_por_teclado(qobject_cast<QTreeWidget*>(objeto)))
            return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace korvanda
