/*
 * Edits an export declaration held in dex_: the constructor builds the window block by block,
 * cargo_form copies dex_ into the widgets and btnAceptarClick copies them back and stores them.
 * Goods lines and bags work differently: their handlers change dex_ at once, and the list or field
 * is redrawn from it. The number and year last loaded are kept in numero_cargado_ and
 * ano_cargado_, and a difference from them is what marks a number as typed by the user. Saving
 * passes through campos_completos, the number checks and the reading of any owed answer before the
 * header fields of dex_ change.
 */
#include "frmDex.h"

#include "Controles.h"
#include "DBobj.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "abridores.h"
#include "cou_adeudos.h"
#include "cou_cliente.h"
#include "cou_rechazos.h"
#include "frmDetalleMercaderiaDex.h"
#include "frmSacas.h"
#include "ob_dex.h"
#include "obj_Bultos.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"
#include "obj_Uc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace korvanda {

namespace {

const QString kModulo = QStringLiteral("TfrmDex");

// The order must match the header labels in creo_lista and the values passed in listo_mercaderias,
// which are placed by position.
enum : int { colMerCodigo = 0, colMerDescripcion, colMerCantidad, colMerUnidad, colMerMoneda, colMerValor };

// A number typed in the window; 0 when it does not read.
double leo(const QLineEdit* e)
{
    // The callers take 0 as missing, so a blank field, unreadable text and a typed 0 all end in
    // the same message.
    return numero_o_cero(e->text());
}

// What a goods line lacks, naming its fields as the goods-line window does;
// empty when it has everything.
QString falta_en_linea(const __MercaderiaDex& m, int numero)
{
    // Collects every gap of the line, so the user can mend it in one visit to the goods-line
    // window instead of meeting the gaps one at a time.
    QStringList faltan;
    if (m.TipoMercaderia.trimmed().isEmpty())
        faltan << QStringLiteral("el tipo de mercaderia");
    if (m.Descripcion.trimmed().isEmpty())
        faltan << QStringLiteral("la descripcion");
    if (m.Unidad == 0)
        faltan << QStringLiteral("la unidad comercial");
    if (m.Cantidad == 0.0)
        faltan << QStringLiteral("la cantidad");
    if (m.Moneda == 0)
        faltan << QStringLiteral("la moneda");
    if (m.Valor == 0.0)
        faltan << QStringLiteral("el valor");
    if (faltan.isEmpty())
        return {};
    // The last item is taken off to be joined with "y". Missing unit, quantity and value read "la
    // unidad comercial, la cantidad y el valor"; with a single gap the list is then empty and that
    // item stands alone.
    const QString ultimo = faltan.takeLast();
    QString texto = QStringLiteral("La linea %1 de mercaderia esta incompleta: le falta ").arg(numero)
                  + (faltan.isEmpty() ? ultimo : faltan.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultimo)
                  + QStringLiteral(".\nModifiquela con doble clic en la lista.");
    // When no commercial units are loaded the user has none to pick, so the advice to modify the
    // line is followed by the notice about loading them.
    if (m.Unidad == 0 && sin_unidades_comerciales())
        texto += QStringLiteral("\n\n") + aviso_sin_unidades();
    return texto;
}

QToolButton* boton(QWidget* padre, const char* nombre, const QString& texto, const QString& ayuda)
{
    auto* b = control<QToolButton>(padre, nombre);
    b->setText(texto);
    b->setToolTip(ayuda);
    return b;
}

} // namespace

TfrmDex::TfrmDex(__DEX& dex, __cliente& cliente, QWidget* parent) : QDialog(parent), dex_(dex), cliente_(cliente)
{
    setObjectName(QStringLiteral("TfrmDex"));
    setWindowTitle(QStringLiteral("Declaracion de Exportacion"));
    resize(820, 640);
    // The dialog takes ownership and hands this layout back through layout(). It must exist before
    // the creo_ methods, which cast layout() to QVBoxLayout and append to it; the order of those
    // calls is the order from top to bottom.
    new QVBoxLayout(this);
    creo_aviso_unidades();
    creo_datos();
    creo_destinatario();
    creo_bultos();
    creo_lista();
    creo_botones();
    lleno_remitentes(0);
    if (g::paises)
        g::paises->cargo_combo(paises);
    if (g::bultos)
        g::bultos->cargo_combo_nombre(tipobultos, false);
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, btnAceptar);
    // after another station's change the clerk goes on from what it stored
    recargo_con(this, [this] {
        // A declaration with no code has never been stored, so there is nothing to read again; in
        // that case, and when the read fails, the widgets stay as they are. A good read goes
        // through cargo_form, which also renews the number and year that later edits are compared
        // with.
        if (dex_.codigo <= 0 || !dex_.cargo(dex_.codigo))
            return false;
        cargo_form();
        return true;
    });
}

void TfrmDex::creo_aviso_unidades()
{
    // A new office has no commercial unit until it loads them, and every goods
    // line needs one: told before anything is typed, not after.
    avisoUnidades = control<QLabel>(this, "avisoUnidades");
    avisoUnidades->setText(aviso_sin_unidades());
    avisoUnidades->setWordWrap(true);
    avisoUnidades->setTextInteractionFlags(Qt::TextSelectableByMouse);
    avisoUnidades->setFrameShape(QFrame::StyledPanel);
    avisoUnidades->setStyleSheet(QStringLiteral("QLabel { background: #fff3cd; color: #5c4400; padding: 6px; }"));
    // Decided once, while the window is built; nothing here shows or hides the notice afterwards.
    avisoUnidades->setVisible(sin_unidades_comerciales());
    static_cast<QVBoxLayout*>(layout())->addWidget(avisoUnidades);
}

void TfrmDex::creo_datos()
{
    auto* grilla = new QGridLayout;
    nombre = control<QLineEdit>(this, "nombre");
    mayusculas(nombre);
    guia = control<QLineEdit>(this, "guia");
    mayusculas(guia);
    remitentes = control<QComboBox>(this, "remitentes");
    busqueda_sin_acentos(remitentes);
    remitentes->setMinimumWidth(320);
    modRemitente = boton(this, "modRemitente", QStringLiteral("..."), QStringLiteral("Modificar remitente"));
    nuevoRemitente = boton(this, "nuevoRemitente", QStringLiteral("+"), QStringLiteral("Nuevo remitente"));
    paises = control<QComboBox>(this, "paises");
    grilla->addWidget(etiqueta(this, QStringLiteral("&Nombre:"), nombre), 0, 0);
    grilla->addWidget(nombre, 0, 1);
    grilla->addWidget(etiqueta(this, QStringLiteral("Nro &Guia:"), guia), 0, 2);
    grilla->addWidget(guia, 0, 3);
    auto* remitente = new QHBoxLayout;
    remitente->addWidget(remitentes, 1);
    remitente->addWidget(modRemitente);
    remitente->addWidget(nuevoRemitente);
    grilla->addWidget(etiqueta(this, QStringLiteral("&Remitente:"), remitentes), 1, 0);
    grilla->addLayout(remitente, 1, 1, 1, 3);
    grilla->addWidget(etiqueta(this, QStringLiteral("&Pais Destino:"), paises), 2, 0);
    grilla->addWidget(paises, 2, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(grilla);
    // Only a choice by the user emits activated. Code that selects a sender has to call
    // remitentesChange itself when the recipient list must follow, as cargo_form and
    // nuevoRemitenteClick do.
    connect(remitentes, &QComboBox::activated, this, &TfrmDex::remitentesChange);
    connect(modRemitente, &QToolButton::clicked, this, &TfrmDex::modRemitenteClick);
    connect(nuevoRemitente, &QToolButton::clicked, this, &TfrmDex::nuevoRemitenteClick);
    // the client window belongs to the program's top layer: without it the
    // sender buttons have nothing to open
    const bool hay_cliente = static_cast<bool>(abridores().abro_cliente);
    modRemitente->setEnabled(hay_cliente);
    nuevoRemitente->setEnabled(hay_cliente);
}

void TfrmDex::creo_destinatario()
{
    auto* fila = new QHBoxLayout;
    auto* destinatario = new QGroupBox(QStringLiteral("Destinatario"), this);
    auto* g1 = new QGridLayout(destinatario);
    nombredest = control<QComboBox>(destinatario, "nombredest");
    nombredest->setEditable(true);
    // A recipient may be typed without being in the list. NoInsert keeps such text out of the
    // entries on Enter; the save reads currentText, so it is stored all the same.
    nombredest->setInsertPolicy(QComboBox::NoInsert);
    busqueda_sin_acentos(nombredest);
    direcciondest = control<QLineEdit>(destinatario, "direcciondest");
    telefonodest = control<QLineEdit>(destinatario, "telefonodest");
    g1->addWidget(etiqueta(destinatario, QStringLiteral("N&ombre:"), nombredest), 0, 0);
    g1->addWidget(nombredest, 0, 1);
    g1->addWidget(etiqueta(destinatario, QStringLiteral("&Direccion:"), direcciondest), 1, 0);
    g1->addWidget(direcciondest, 1, 1);
    g1->addWidget(etiqueta(destinatario, QStringLiteral("&Telefono:"), telefonodest), 2, 0);
    g1->addWidget(telefonodest, 2, 1);
    fila->addWidget(destinatario, 2);

    auto* datos = new QGroupBox(QStringLiteral("Datos del DEX"), this);
    auto* g2 = new QGridLayout(datos);
    txtNumero = control<QLineEdit>(datos, "txtNumero");
    txtAno = control<QLineEdit>(datos, "txtAno");
    for (QLineEdit* e : {txtNumero, txtAno}) {
        // The number and year stay locked until btnDatosDexClick opens them, so they are not
        // changed by a stray keystroke.
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
    }
    canal = control<QLabel>(datos, "canal");
    btnDatosDex = boton(datos, "btnDatosDex", QStringLiteral("Editar"), QStringLiteral("Ingresar numero y año del DEX"));
    g2->addWidget(etiqueta(datos, QStringLiteral("N&umero:"), txtNumero), 0, 0);
    g2->addWidget(txtNumero, 0, 1);
    g2->addWidget(btnDatosDex, 0, 2);
    g2->addWidget(etiqueta(datos, QStringLiteral("A&ño:"), txtAno), 1, 0);
    g2->addWidget(txtAno, 1, 1);
    g2->addWidget(new QLabel(QStringLiteral("Canal:"), datos), 2, 0);
    g2->addWidget(canal, 2, 1);
    fila->addWidget(datos, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(fila);
    connect(nombredest, &QComboBox::activated, this, &TfrmDex::nombredestSelect);
    connect(btnDatosDex, &QToolButton::clicked, this, &TfrmDex::btnDatosDexClick);
}

void TfrmDex::creo_bultos()
{
    auto* fila = new QHBoxLayout;
    // Quantity and weight are plain text with no validator set here; campos_completos refuses them
    // at the save if they read as 0.
    bultos = control<QLineEdit>(this, "bultos");
    tipobultos = control<QComboBox>(this, "tipobultos");
    peso = control<QLineEdit>(this, "peso");
    for (QLineEdit* e : {bultos, peso}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(110);
    }
    fila->addWidget(etiqueta(this, QStringLiteral("&Cantidad:"), bultos));
    fila->addWidget(bultos);
    fila->addWidget(etiqueta(this, QStringLiteral("Tipo &Bulto:"), tipobultos));
    fila->addWidget(tipobultos, 1);
    fila->addWidget(etiqueta(this, QStringLiteral("P&eso Bruto:"), peso));
    fila->addWidget(peso);
    static_cast<QVBoxLayout*>(layout())->addLayout(fila);
}

void TfrmDex::creo_lista()
{
    listaMercaderias = control<TListViewEx>(this, "listaMercaderias");
    listaMercaderias->setHeaderLabels({QStringLiteral("Cod Mercaderia"), QString::fromUtf8("Descripción"), QStringLiteral("Cantidad"),
                                       QStringLiteral("Unidad"), QStringLiteral("Moneda"), QStringLiteral("Valor")});
    for (int c : {colMerCantidad, colMerValor})
        listaMercaderias->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    listaMercaderias->setRootIsDecorated(false);
    // Several rows can be selected, yet Modificar1Click and Eliminar1Click work on the one row
    // that fila_elegida returns.
    listaMercaderias->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listaMercaderias->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are redrawn from dex_.Mercaderias, so text edited in a cell would be lost; changes go
    // through the goods-line dialog.
    listaMercaderias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Five widths for six columns: the last one, the value, is given none here.
    const int anchos[] = {110, 260, 90, 110, 70};
    for (int i = 0; i < 5; ++i)
        listaMercaderias->setColumnWidth(i, anchos[i]);
    static_cast<QVBoxLayout*>(layout())->addWidget(listaMercaderias, 1);
    PopupMenu1 = new QMenu(this);
    Agregar1 = PopupMenu1->addAction(QStringLiteral("Agregar"));
    Agregar1->setObjectName(QStringLiteral("Agregar1"));
    Agregar1->setShortcut(QKeySequence(Qt::Key_F9));
    Agregar1->setShortcutContext(Qt::WindowShortcut);
    // An action that lives only in a popup menu does not answer its shortcut while the menu is
    // closed. Adding it to the dialog as well is what makes F9 work from any field of the window.
    addAction(Agregar1);
    Modificar1 = PopupMenu1->addAction(QStringLiteral("Modificar"));
    Modificar1->setObjectName(QStringLiteral("Modificar1"));
    Eliminar1 = PopupMenu1->addAction(QStringLiteral("Eliminar"));
    Eliminar1->setObjectName(QStringLiteral("Eliminar1"));
    connect(Agregar1, &QAction::triggered, this, &TfrmDex::Agregar1Click);
    connect(Modificar1, &QAction::triggered, this, &TfrmDex::Modificar1Click);
    connect(Eliminar1, &QAction::triggered, this, &TfrmDex::Eliminar1Click);
    // The clicked item and column are not used: Modificar1Click asks the list for the chosen row,
    // so the menu and the double click share one path.
    connect(listaMercaderias, &QTreeWidget::itemDoubleClicked, this, &TfrmDex::Modificar1Click);
    listaMercaderias->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so it is the viewport that maps
    // it; mapping from the list itself would shift the menu by the height of the header.
    connect(listaMercaderias, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(listaMercaderias->viewport()->mapToGlobal(p)); });
}

void TfrmDex::creo_botones()
{
    auto* fila = new QHBoxLayout;
    txtSaca = control<QLineEdit>(this, "txtSaca");
    txtSaca->setMaximumWidth(180);
    SpeedButton1 = boton(this, "SpeedButton1", QStringLiteral("..."), QStringLiteral("Lista de sacas"));
    btnAceptar = control<QPushButton>(this, "btnAceptar", QStringLiteral("Aceptar"));
    btnAceptar->setDefault(true);
    btnCancelar = control<QPushButton>(this, "btnCancelar", QStringLiteral("Cancelar"));
    // In a dialog a focused push button with autoDefault takes over the Enter key. Turning it off
    // leaves Enter with Aceptar even while the focus is on Cancelar.
    btnCancelar->setAutoDefault(false);
    fila->addWidget(etiqueta(this, QStringLiteral("&Saca/s:"), txtSaca));
    fila->addWidget(txtSaca);
    fila->addWidget(SpeedButton1);
    fila->addStretch();
    fila->addWidget(btnAceptar);
    fila->addWidget(btnCancelar);
    static_cast<QVBoxLayout*>(layout())->addLayout(fila);
    // textEdited fires for typing but not for setText. With textChanged, muestro_saca would write
    // the text it shows back into the bags.
    connect(txtSaca, &QLineEdit::textEdited, this, &TfrmDex::txtSacaChange);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmDex::SpeedButton1Click);
    connect(btnAceptar, &QPushButton::clicked, this, &TfrmDex::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDex::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // restored after a minimise, the focus stays in the clerk's field
    if (!e->spontaneous())
        nombre->setFocus();
}

void TfrmDex::lleno_remitentes(int seleccionado)
{
    // Refilling drops the old selection, so the sender is chosen again by its object value and not
    // by its position, which may have moved. The recipient list is not touched here.
    cliente_.cargo_combo(remitentes);
    remitentes->setCurrentIndex(-1);
    selecciono_combo_objeto(seleccionado, remitentes);
}

void TfrmDex::cargo_form()
{
    remitentes->setCurrentIndex(-1);
    paises->setCurrentIndex(-1);
    nombre->setText(dex_.Nombre);
    guia->setText(dex_.NumeroGuia);
    selecciono_combo_objeto(dex_.Remitente, remitentes);
    selecciono_combo_objeto(dex_.PaisDestinoMercaderia, paises);
    // Must run before the recipient is shown: it refills nombredest for the sender just selected,
    // and a name set earlier could be lost in the refill.
    remitentesChange();
    // The match is exact, capitals included. A stored recipient that is not in the sender's list
    // is put in as free text, so opening and saving the declaration does not lose it. Address and
    // telephone then come from dex_, not from the list.
    const int i = nombredest->findText(dex_.DestinatarioNombre, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        nombredest->setCurrentIndex(i);
    else
        nombredest->setEditText(dex_.DestinatarioNombre);
    direcciondest->setText(dex_.DestinatarioDireccion);
    telefonodest->setText(dex_.DestinatarioTelefono);
    const QString tipo = g::bultos ? g::bultos->doy_nombre(dex_.TipoBulto) : QString();
    // A package type with no known name falls back to the "PIEZAS/PIECES" entry.
    selecciono_combo_texto(tipo.isEmpty() ? QStringLiteral("PIEZAS/PIECES") : tipo, tipobultos);
    bultos->setText(numero_para_mostrar(dex_.Bultos, 3));
    peso->setText(numero_para_mostrar(dex_.PesoBruto, 3));
    // An unnumbered declaration shows 0 and not a blank, since btnAceptarClick refuses a number or
    // year that does not parse as an integer.
    txtNumero->setText(QString::number(dex_.DeclaracionNumero));
    txtAno->setText(QString::number(dex_.DeclaracionAno));
    // The baseline for btnAceptarClick. It has to be set wherever the number fields are filled, or
    // an untouched number would count as typed.
    numero_cargado_ = dex_.DeclaracionNumero;
    ano_cargado_ = dex_.DeclaracionAno;
    canal->setText(dex_.Canal);
    // State 9 opens with Aceptar disabled; btnDatosDexClick is what enables it again.
    btnAceptar->setEnabled(dex_.estado != 9);
    listo_mercaderias();
    muestro_saca();
}

void TfrmDex::muestro_saca()
{
    txtSaca->setText(dex_.Sacas.Primera_saca());
    // The field can stand for one bag only. With none or one it is editable; with two or more it
    // shows the first and is locked, and the changes are made in the list opened by
    // SpeedButton1Click.
    txtSaca->setReadOnly(dex_.Sacas.Count() >= 2);
}

void TfrmDex::listo_mercaderias()
{
    Congelo congelado(listaMercaderias);
    listaMercaderias->clear();
    // One row for each line, in the same order: row i is item i of dex_.Mercaderias.
    // Modificar1Click, Eliminar1Click and campos_completos turn rows into items by that position,
    // so sorting or filtering the list would make them act on the wrong line.
    for (int i = 0; i < dex_.Mercaderias.Count(); ++i) {
        const __MercaderiaDex& m = *dex_.Mercaderias.get_item(i);
        QTreeWidgetItem* fila = agrego_fila(listaMercaderias, m.TipoMercaderia,
                                            {m.Descripcion, numero_para_mostrar(m.Cantidad, 3),
                                             g::unid_comerc ? g::unid_comerc->doy_nombre(m.Unidad) : QString(),
                                             g::monedas ? g::monedas->doy_signo_codigo(m.Moneda) : QString(),
                                             numero_para_mostrar(m.Valor, 2)});
        for (int c : {colMerCantidad, colMerValor})
            fila->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TfrmDex::remitentesChange()
{
    // With no sender chosen the recipients already listed are left alone.
    if (remitentes->currentIndex() < 0)
        return;
    dex_.cargo_lista_destinatarios(objeto_combo(remitentes), nombredest);
}

void TfrmDex::nombredestSelect()
{
    // Runs when an entry is chosen, not on each keystroke, so address and telephone are not
    // overwritten while a new name is being typed.
    dex_.cargo_datos_destinatario(nombredest->currentText(), direcciondest, telefonodest);
}

void TfrmDex::nuevoRemitenteClick()
{
    if (!abridores().abro_cliente)
        return;
    // Id 0 goes to the client window for a new client. After it is accepted, cliente_.id is taken
    // as the new sender's and selected, and remitentesChange is called because a selection made in
    // code does not emit activated.
    cliente_.id = 0;
    if (abridores().abro_cliente(this, cliente_)) {
        lleno_remitentes(cliente_.id);
        remitentesChange();
    }
}

void TfrmDex::modRemitenteClick()
{
    if (!abridores().abro_cliente || remitentes->currentIndex() < 0)
        return;
    // The id is taken from the combo before the refill and used to select the same sender
    // afterwards, so a changed name shows at once. The sender is still the same, so the recipient
    // list is not reloaded.
    const int cod = objeto_combo(remitentes);
    bool cargado = false;
    // When the read fails the method ends here, before the client window is opened.
    if (!guardo(kModulo, QStringLiteral("Error al leer el remitente"), [&] { return cargado = cliente_.cargo(cod); }))
        return;
    if (abridores().abro_cliente(this, cliente_))
        lleno_remitentes(cod);
}

void TfrmDex::Agregar1Click()
{
    // The line joins dex_ before the dialog opens, because the dialog edits it in place. cargoForm
    // is not called, so the user sees the constructor's defaults and not the values of an empty
    // line.
    __MercaderiaDex* m = dex_.Mercaderias.add();
    TfrmDetalleMercaderiaDex dialogo(*m, this);
    if (dialogo.exec() == QDialog::Accepted) {
        listo_mercaderias();
        return;
    }
    // a cancelled line leaves nothing behind
    for (int i = dex_.Mercaderias.Count() - 1; i >= 0; --i)
        if (dex_.Mercaderias.get_item(i) == m) {
            // The new line is found by its address, not by a remembered index. The search starts
            // at the end, and the loop stops after the deletion because the positions have
            // changed.
            dex_.Mercaderias.Delete(i);
            break;
        }
}

void TfrmDex::Modificar1Click()
{
    QTreeWidgetItem* fila = fila_elegida(listaMercaderias);
    const int i = fila ? listaMercaderias->indexOfTopLevelItem(fila) : -1;
    // With no row chosen, Modificar acts as Agregar, so on an empty list it opens a new line.
    if (i < 0 || i >= dex_.Mercaderias.Count()) {
        Agregar1Click();
        return;
    }
    TfrmDetalleMercaderiaDex dialogo(*dex_.Mercaderias.get_item(i), this);
    // Needed for an existing line: without it the dialog would show the defaults, and Aceptar
    // would write them over the line.
    dialogo.cargoForm();
    if (dialogo.exec() == QDialog::Accepted)
        listo_mercaderias();
}

void TfrmDex::Eliminar1Click()
{
    QTreeWidgetItem* fila = fila_elegida(listaMercaderias);
    const int i = fila ? listaMercaderias->indexOfTopLevelItem(fila) : -1;
    if (i < 0 || i >= dex_.Mercaderias.Count())
        return;
    // Deletes without asking, then redraws so that rows and items share positions again.
    dex_.Mercaderias.Delete(i);
    listo_mercaderias();
}

void TfrmDex::txtSacaChange()
{
    const QString t = txtSaca->text();
    // an emptied field takes its only bag away instead of keeping a bag
    // without number
    if (t.trimmed().isEmpty() && dex_.Sacas.Count() <= 1) {
        if (dex_.Sacas.Count() == 1)
            dex_.Sacas.Delete(0);
        return;
    }
    // Called at each keystroke with the text so far: typing "A1" sets the first bag to "A" and
    // then to "A1". The bags in dex_ therefore already match the field when Aceptar is pressed.
    dex_.Sacas.seteo_primera_saca(t);
}

void TfrmDex::SpeedButton1Click()
{
    const QString t = txtSaca->text().trimmed();
    // A bag typed in the field joins the list before the window opens, unless it is there already,
    // so it is neither missing nor doubled.
    if (!t.isEmpty() && !dex_.Sacas.esta_saca(t))
        dex_.Sacas.add()->idSaca = t;
    TfrmSacas lista(dex_.Sacas, this);
    lista.cargo_form();
    lista.exec();
    // The result of the dialog is not examined: it was given dex_.Sacas itself, so the field is
    // refreshed from there however it was closed.
    muestro_saca();
}

void TfrmDex::btnDatosDexClick()
{
    txtNumero->setReadOnly(false);
    txtAno->setReadOnly(false);
    // Lifts the block that cargo_form sets for state 9, so a number can be saved there too. The
    // fields are only unlocked here; what is typed is checked in btnAceptarClick.
    btnAceptar->setEnabled(true);
    txtNumero->setFocus();
}

bool TfrmDex::falla(QWidget* campo, const QString& mensaje)
{
    // Returns true in both branches so callers can write "condition && falla(...)" inside an if:
    // the message appears only when the condition holds, and the if then leaves the method. An
    // empty message just moves the focus.
    if (!mensaje.isEmpty())
        rechazo_campo(mensaje, campo);
    else
        campo->setFocus();
    return true;
}

// Stops at the first problem with the focus on the field concerned, so the order of the checks is
// the order in which the user is led through the window. It changes nothing in dex_.
bool TfrmDex::campos_completos()
{
    // 1. one of name and waybill typed: the other takes it, and the user
    // goes on from the sender
    if (!guia->text().isEmpty() && nombre->text().isEmpty()) {
        // With waybill "123" and no name, the name becomes "123", the focus goes to the sender and
        // this attempt ends without a message. Both fields are filled by the next Aceptar, which
        // goes on to the other checks.
        nombre->setText(guia->text());
        falla(remitentes, {});
        return false;
    }
    if (!nombre->text().isEmpty() && guia->text().isEmpty()) {
        guia->setText(nombre->text());
        falla(remitentes, {});
        return false;
    }
    // The copies above test for empty text without trimming, so a name of blanks counts there as
    // typed; it is caught here.
    if (nombre->text().trimmed().isEmpty() && falla(nombre, QString::fromUtf8("Falta ingresar un nombre para la operación")))
        return false;
    if (guia->text().trimmed().isEmpty() && falla(guia, QString::fromUtf8("Falta ingresar el numero de Guía")))
        return false;
    if (remitentes->currentIndex() < 0 && falla(remitentes, QStringLiteral("No fue seleccionado el remitente")))
        return false;
    if (paises->currentIndex() < 0 && falla(paises, QStringLiteral("No seleccionado el pais")))
        return false;
    if (nombredest->currentText().trimmed().isEmpty() && falla(nombredest, QStringLiteral("Falta ingresar el destinatario")))
        return false;
    if (direcciondest->text().trimmed().isEmpty()
        && falla(direcciondest, QStringLiteral("Falta ingresar la direccion del destinatario")))
        return false;
    if (leo(bultos) == 0.0 && falla(bultos, QStringLiteral("Faltan la cantidad de bultos")))
        return false;
    // The text must lead to a package code, so an unknown type is refused, and so is any type
    // while the catalogue is not loaded. btnAceptarClick repeats the lookup for the value it
    // stores.
    const QString tipo = g::bultos ? g::bultos->doy_codigo(tipobultos->currentText()) : QString();
    if (tipo.isEmpty() && falla(tipobultos, QStringLiteral("No seleccionado el tipo de bulto")))
        return false;
    if (leo(peso) == 0.0 && falla(peso, QStringLiteral("Falta ingresar el peso")))
        return false;
    if (dex_.Mercaderias.Count() == 0 && falla(peso, QStringLiteral("Falta ingresar las mercaderias")))
        return false;
    for (int i = 0; i < dex_.Mercaderias.Count(); ++i) {
        // Positions start at 0, but the message counts from 1: item 0 is "La linea 1". The loop
        // ends at the first incomplete line.
        const QString falta = falta_en_linea(*dex_.Mercaderias.get_item(i), i + 1);
        if (falta.isEmpty())
            continue;
        // the line at fault is shown and named, not chosen for a command
        if (QTreeWidgetItem* fila = listaMercaderias->topLevelItem(i))
            listaMercaderias->setCurrentItem(fila, 0, QItemSelectionModel::NoUpdate);
        falla(listaMercaderias, falta);
        return false;
    }
    return true;
}

void TfrmDex::btnAceptarClick()
{
    // Every check and question comes before the first assignment to dex_, so a refusal or a change
    // of mind leaves its header fields as they were loaded.
    if (!campos_completos())
        return;
    bool ok_numero = false;
    bool ok_ano = false;
    const int nro = txtNumero->text().trimmed().toInt(&ok_numero);
    const int ano = txtAno->text().trimmed().toInt(&ok_ano);
    if (!ok_numero && falla(txtNumero, QStringLiteral("Numero de DEX incorrecto")))
        return;
    if (!ok_ano && falla(txtAno, QString::fromUtf8("Año de DEX incorrecto")))
        return;
    // The number is customs': typed here only when customs numbered the
    // declaration and its answer was lost, so it is taken only by one that
    // holds none and owes none. One that owes waits for its answer, or has its
    // number in "Mensajes en Proceso"; one numbered keeps its number unless
    // the user, asked with both numbers, replaces it and says why, and the
    // number replaced is kept with who chose it. A number typed is checked for
    // its form, and one the declaration holds is not taken away from here.
    const bool tecleado = nro != numero_cargado_ || ano != ano_cargado_;
    // If 123/2024 was loaded and the number is now 0, the save is refused. A declaration loaded
    // without a number passes, since 0 is its normal value.
    if (tecleado && nro == 0 && numero_cargado_ > 0
        && falla(txtNumero, QStringLiteral("El número de DEX %1/%2 lo dio DNA: no se borra desde esta ventana.")
                                .arg(numero_cargado_)
                                .arg(ano_cargado_)))
        return;
    if (tecleado && nro != 0) {
        // The raw texts are passed, not the parsed integers, because the form of what was typed is
        // checked too. r.anio tells which of the two fields gets the focus.
        const TRevisionNumeroDex r = reviso_numero_dex(txtNumero->text(), txtAno->text(), QDate::currentDate());
        if (!r.mensaje.isEmpty() && falla(r.anio ? txtAno : txtNumero, r.mensaje))
            return;
    }
    // read at the save, not at the opening: another station may have sent it
    std::optional<TAdeudo> debe;
    // A new declaration has no code to look up, so debe stays empty. If the read fails the save
    // stops, since going on would treat an unknown debt as none.
    if (dex_.codigo > 0
        && !guardo(kModulo, QStringLiteral("Error al leer el numero DNA pendiente de la declaracion"),
                   [&] { debe = doy_adeudo(TTipoAdeudo::dex, dex_.codigo); }))
        return;
    const QString nuevo = QStringLiteral("%1/%2").arg(nro).arg(ano);
    const QString anterior = QStringLiteral("%1/%2").arg(numero_cargado_).arg(ano_cargado_);
    const QString declaracion = QStringLiteral("la declaracion ") + dex_.Nombre;
    // customs holds an owed declaration as its message carried it: nothing
    // typed here is stored until its answer is
    if (debe && tecleado
        && falla(txtNumero, texto_rechazo_adeudo(QStringLiteral("No se guarda el numero de DEX %1 tecleado en").arg(nuevo),
                                                 declaracion, *debe)))
        return;
    // Reached when the number was left alone: the other changes are refused as well while an
    // answer is owed.
    if (debe) {
        mensaje_error(texto_rechazo_adeudo(QStringLiteral("No se guardaron los cambios de"), declaracion, *debe));
        return;
    }
    QString motivo_cambio;
    // Asked only when a loaded number is replaced: 123/2024 to 124/2024 asks, and so does a change
    // of year alone, while a first number on an unnumbered declaration goes straight on.
    if (tecleado && nro != 0 && numero_cargado_ > 0) {
        if (!mensaje_confirmacion(QStringLiteral("La declaracion %1 tiene el numero de DEX %2 que dio DNA.\n"
                                                 "¿Reemplazarlo por el %3? Hágalo solo si DNA le confirmó el %3: "
                                                 "el %2 queda registrado como reemplazado, con su motivo y quien lo "
                                                 "cambio.")
                                      .arg(dex_.Nombre, anterior, nuevo))) {
            falla(txtNumero, {});
            return;
        }
        QString dijo;
        // Cancelling and giving a blank reason count the same: the save is abandoned and the
        // stored number stays.
        if (!Mensajes::pido_texto(QStringLiteral("Cambio de numero de DEX"),
                                  QStringLiteral("Por que se cambia el numero %1 por el %2:").arg(anterior, nuevo), dijo)
            || dijo.trimmed().isEmpty()) {
            falla(txtNumero, QStringLiteral("No se cambio el numero de DEX %1 de la declaracion %2: sin el motivo del "
                                            "cambio se mantiene. Para cambiarlo guarde de nuevo y escriba por que.")
                                 .arg(anterior, dex_.Nombre));
            return;
        }
        // From here on a non-empty motivo_cambio also marks the save as a replacement; the
        // transaction below tests it.
        motivo_cambio = QStringLiteral("reemplazado por el numero %1 por decision del usuario: %2").arg(nuevo, dijo.trimmed());
    }

    const QString tipo = g::bultos ? g::bultos->doy_codigo(tipobultos->currentText()) : QString();
    dex_.Nombre = nombre->text();
    dex_.NumeroGuia = guia->text();
    dex_.Remitente = objeto_combo(remitentes);
    // With the country catalogue loaded the code is looked up by the name shown; without it the
    // object value of the combo entry is used.
    dex_.PaisDestinoMercaderia = g::paises ? g::paises->doy_codigo(paises->currentText()) : objeto_combo(paises);
    dex_.DestinatarioNombre = nombredest->currentText();
    dex_.DestinatarioDireccion = direcciondest->text();
    dex_.DestinatarioTelefono = telefonodest->text();
    dex_.TipoBulto = tipo;
    dex_.Bultos = leo(bultos);
    dex_.PesoBruto = leo(peso);
    dex_.DeclaracionNumero = nro;
    dex_.DeclaracionAno = ano;
    // The two branches keep number and operation in step: a numbered declaration has no operation,
    // and one without a number goes back to state 0 with operation "A". Its year is stored as 0
    // whatever the field says, so no year is left without a number.
    if (nro != 0) {
        dex_.Operacion.clear();
    } else {
        dex_.estado = 0;
        dex_.Operacion = QStringLiteral("A");
        dex_.numerado.clear();
        dex_.DeclaracionAno = 0;
    }
    // a number typed is stored as customs' answer would store it
    if (!guardo(kModulo, QStringLiteral("Error al salvar la declaracion"), [&] {
            // The record of the replaced number and the declaration share one transaction, with
            // the commit after both, so the old number is not set aside unless the new one is
            // stored.
            TTransaccion transaccion(g::base_datos);
            if (!motivo_cambio.isEmpty()) {
                // kept where numbers set aside are kept, with who and why;
                // the declaration owes nothing, so no owed row goes with it
                TAdeudo reemplazado;
                reemplazado.tipo = TTipoAdeudo::dex;
                reemplazado.documento = dex_.codigo;
                // This is the number as loaded, such as "123/2024"; dex_ already holds the new one
                // by now.
                reemplazado.numero = anterior;
                reemplazado.referencia = dex_.Nombre;
                libero_adeudo(reemplazado, motivo_cambio);
            }
            // A typed number goes through salvo_respuesta with a text saying where it came from:
            // the reason for a replacement, or a fixed sentence for a first number. When number
            // and year are unchanged the plain salvo is enough.
            tecleado ? dex_.salvo_respuesta(motivo_cambio.isEmpty() ? QStringLiteral("Nro Dex ingresado por el usuario en la declaracion")
                                                                 : motivo_cambio)
                     : dex_.salvo();
            transaccion.commit();
        }))
        return;
    // Reached only after guardo reports success; on a failure the window stays open with what the
    // user typed.
    accept();
}

} // namespace korvanda
