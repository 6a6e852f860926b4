/*
 * Lets the user search the stored declarations and pick one. The constructor builds filters, list
 * and buttons; cargo_form then sets the starting filters and runs the first search, and
 * cargo_operaciones repeats it with whatever the controls hold. Typing in the two number fields
 * only moves within the rows already loaded, although their text also counts as a filter in the
 * next search. Accepting a row leaves its number in operacion and its id in codigo for the opener
 * to read after the dialog closes.
 */
#include "dsleer_oper.h"

#include "Controles.h"
#include "ListViewEx.h"
#include "PlanillaCalculo.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// cargo_form adds this text to the combo and cargo_operaciones compares against it to drop the
// operation filter, so both have to use the same constant.
const QString todas_las_operaciones = QStringLiteral("TODAS LAS OPERACIONES");

} // namespace

Tdsleer_oper::Tdsleer_oper(__ds_cabezal& ds, __ds_tipos_operacion& tipos, QWidget* parent)
    : QDialog(parent), ds_(ds), tipos_(tipos)
{
    setObjectName(QStringLiteral("dsleer_oper"));
    setWindowTitle(QStringLiteral("Leer Operacion"));
    resize(760, 520);
    // The layout has to exist before the three creo_ methods, which fetch it with layout() and
    // append to it in call order: filters on top, list in the middle, buttons below. FormCreate
    // needs the list and so comes last.
    new QVBoxLayout(this);
    creo_filtros();
    creo_lista();
    creo_botones();
    FormCreate();
}

void Tdsleer_oper::creo_filtros()
{
    tipo = control<QComboBox>(this, "tipo");
    tipo->setMinimumWidth(220);
    filtro = control<QComboBox>(this, "filtro");
    // These texts work as keys: cargo_operaciones passes the chosen one to doy_estado, and
    // cargo_form looks up "TODAS LAS DS" by its text. The items are added before the signals are
    // connected, so no search runs while the list does not exist yet.
    filtro->addItems({QStringLiteral("DS EN ARMADO"), QStringLiteral("DS NUMERADAS"), QStringLiteral("DS CON ERRORES"),
                      QStringLiteral("DS ENVIADAS A DNA"), QStringLiteral("DST CUMPLIDAS"), QStringLiteral("TODAS LAS DS")});
    num = control<QLineEdit>(this, "num");
    nro_ds = control<QLineEdit>(this, "nro_ds");
    Desde = control<QDateEdit>(this, "Desde", QDate::currentDate().addDays(-30));
    Hasta = control<QDateEdit>(this, "Hasta", QDate::currentDate());
    for (QDateEdit* f : {Desde, Hasta}) {
        f->setCalendarPopup(true);
        f->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    todas = control<QCheckBox>(this, "todas", QStringLiteral("T&odas"));
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    btnBuscar->setIcon(btnBuscar->style()->standardIcon(QStyle::SP_BrowserReload));
    btnBuscar->setToolTip(QStringLiteral("Buscar con los filtros"));
    // Push buttons in a QDialog are auto-default; without this, Enter in a field could press the
    // search button.
    btnBuscar->setAutoDefault(false);

    auto* g = new QGridLayout;
    g->addWidget(etiqueta(this, QStringLiteral("&Tipo:"), tipo), 0, 0);
    g->addWidget(tipo, 0, 1);
    g->addWidget(etiqueta(this, QStringLiteral("&Estado:"), filtro), 0, 2);
    g->addWidget(filtro, 0, 3);
    g->addWidget(todas, 0, 4);
    g->addWidget(etiqueta(this, QStringLiteral("O&peracion:"), num), 1, 0);
    g->addWidget(num, 1, 1);
    g->addWidget(etiqueta(this, QStringLiteral("&Numero de DS: "), nro_ds), 1, 2);
    g->addWidget(nro_ds, 1, 3);
    g->addWidget(etiqueta(this, QStringLiteral("&Desde:"), Desde), 2, 0);
    g->addWidget(Desde, 2, 1);
    g->addWidget(etiqueta(this, QStringLiteral("&Hasta:"), Hasta), 2, 2);
    g->addWidget(Hasta, 2, 3);
    g->addWidget(btnBuscar, 2, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(g);

    // Changing the operation or the state searches at once, except while cargo_form is setting the
    // combos. Dates and number fields wait for the button or another reload.
    connect(tipo, &QComboBox::currentIndexChanged, this, [this] {
        if (!cargando_)
            cargo_operaciones();
    });
    connect(filtro, &QComboBox::currentIndexChanged, this, [this] {
        if (!cargando_)
            cargo_operaciones();
    });
    // clicked comes only from the user, not from setChecked, so this one needs no cargando_ guard.
    connect(todas, &QCheckBox::clicked, this, [this] { cargo_operaciones(); });
    connect(btnBuscar, &QPushButton::clicked, this, [this] { cargo_operaciones(); });
    connect(num, &QLineEdit::textChanged, this, [this] { numChange(); });
    connect(nro_ds, &QLineEdit::textChanged, this, [this] { nro_dsChange(); });
}

void Tdsleer_oper::creo_lista()
{
    lista = control<TListViewEx>(this, "lista");
    lista->setSorted(true);
    lista->setHeaderLabels({QStringLiteral("Operacion"), QStringLiteral("Tipo operacion"), QStringLiteral("Numero DS"),
                            QStringLiteral("Manif. Destino"), QStringLiteral("Fecha Ingresado")});
    // the number column's cells take their header's alignment (the list's delegate)
    lista->headerItem()->setTextAlignment(colLeerDs, Qt::AlignRight | Qt::AlignVCenter);
    lista->setRootIsDecorated(false);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setAlternatingRowColors(true);
    pongo_cuadricula(lista);
    // One width per column, in the order of the colLeer enum; a new column needs a header, a width
    // and a higher loop limit.
    const int anchos[] = {130, 200, 100, 140, 110};
    for (int i = 0; i < 5; ++i)
        lista->setColumnWidth(i, anchos[i]);
    static_cast<QVBoxLayout*>(layout())->addWidget(lista, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Excel1 = PopupMenu1->addAction(QStringLiteral("Excel"));
    Excel1->setObjectName(QStringLiteral("Excel1"));
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in viewport coordinates, so it is the viewport that maps it to the screen;
    // mapping from the list itself would be off by the header.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(lista->viewport()->mapToGlobal(p)); });
    connect(Excel1, &QAction::triggered, this, [this] { Excel1Click(); });
    // A double click takes the same path as the accept button, so codigo is filled in both cases.
    connect(lista, &QTreeWidget::itemDoubleClicked, this, [this] { OKClick(); });
}

void Tdsleer_oper::creo_botones()
{
    OK = control<QPushButton>(this, "OK", QStringLiteral("Aceptar"));
    CancelBtn = control<QPushButton>(this, "CancelBtn", QStringLiteral("Cancelar"));
    static_cast<QVBoxLayout*>(layout())->addLayout(fila_aceptar_cancelar(OK, CancelBtn));
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Tab order is chained pair by pair, so a control inserted in the middle has to be linked on
    // both sides. It needs the widgets of all three creo_ methods.
    setTabOrder(tipo, filtro);
    setTabOrder(filtro, todas);
    setTabOrder(todas, num);
    setTabOrder(num, nro_ds);
    setTabOrder(nro_ds, Desde);
    setTabOrder(Desde, Hasta);
    setTabOrder(Hasta, btnBuscar);
    setTabOrder(btnBuscar, lista);
    setTabOrder(lista, OK);
    setTabOrder(OK, CancelBtn);
}

void Tdsleer_oper::FormCreate()
{
    lista->setTagColumna(colLeerDs, tcNumero);
    lista->setTagColumna(colLeerFecha, tcFecha);
}

// cargando_ holds back the searches that refilling the combos would start, so a single one runs at
// the end. The box todas and the two number fields are not reset here and still take part in that
// search.
void Tdsleer_oper::cargo_form(const QString& cod_operacion)
{
    cargando_ = true;
    if (!cod_operacion.isEmpty()) {
        tipos_.cargo_combo_por_codigo(tipo, cod_operacion);
        tipo->setCurrentIndex(tipo->findText(tipos_.doy_nombre(cod_operacion)));
    } else {
        tipos_.cargo_combo(tipo);
        tipo->addItem(todas_las_operaciones);
        // The entry for all operations was added last, so count() - 1 selects it.
        tipo->setCurrentIndex(tipo->count() - 1);
    }
    filtro->setCurrentIndex(filtro->findText(QStringLiteral("TODAS LAS DS")));
    Desde->setDate(QDate::currentDate().addDays(-30));
    Hasta->setDate(QDate::currentDate());
    cargando_ = false;
    cargo_operaciones();
}

void Tdsleer_oper::cargo_operaciones()
{
    const QString nombre = tipo->currentText();
    // An empty code stands for no operation filter; it is used for the all-operations entry and
    // when the combo has no text.
    const QString cod = nombre == todas_las_operaciones || nombre.isEmpty() ? QString() : tipos_.doy_codigo(nombre);
    const int estado = __config_ds::doy_estado(filtro->currentText());
    // The customs number goes before the own number and Hasta before Desde. Each pair shares a
    // type, so the compiler would not notice a swap.
    ds_.cargo_lista(lista, todas->isChecked(), nro_ds->text(), num->text(), Hasta->date(), Desde->date(), estado, cod);
    setWindowTitle(QStringLiteral("Leer Operacion (") + QString::number(lista->topLevelItemCount()) + QLatin1Char(')'));
}

// Without a selected row the dialog stays open. Otherwise operacion and codigo are set before
// accept(), so they are ready when the opener regains control.
void Tdsleer_oper::OKClick()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    if (!fila)
        return;
    const QString numero = fila->text(colLeerNumero);
    const int id = id_fila(fila);
    num->setText(numero);
    operacion = numero;
    codigo = id;
    accept();
}

void Tdsleer_oper::Excel1Click()
{
    TCeldas celdas;
    celdas.CargoXListViewEx(lista, 0, 0);
    celdas.MuestroPlanilla();
}

// Finds the first row, in the order shown, whose number starts with the text: "12" finds "1204"
// but not "3120". The row is scrolled to the top, not selected. An empty text matches the first
// row and disables OK; with no match nothing changes.
void Tdsleer_oper::numChange()
{
    const QString texto = num->text();
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        if (fila->text(colLeerNumero).startsWith(texto)) {
            lista->scrollToItem(fila, QAbstractItemView::PositionAtTop);
            OK->setEnabled(!texto.isEmpty());
            return;
        }
    }
}

// Looks for the text anywhere in the customs number and remembers the last row that contains it
// and the last that equals it. With "123" and the rows "1234", "123" and "5123", the list scrolls
// to "5123" and then to "123", which is selected and takes the focus. A partial match only
// scrolls.
void Tdsleer_oper::nro_dsChange()
{
    const QString texto = nro_ds->text().trimmed();
    // Every text contains the empty one, so clearing the field would otherwise scroll to the last
    // row.
    if (texto.isEmpty())
        return;
    QTreeWidgetItem* contiene = nullptr;
    QTreeWidgetItem* igual = nullptr;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        const QString numero = fila->text(colLeerDs).trimmed();
        if (!numero.contains(texto))
            continue;
        contiene = fila;
        if (numero == texto)
            igual = fila;
    }
    if (contiene)
        lista->scrollToItem(contiene);
    if (igual) {
        lista->setFocus();
        lista->setCurrentItem(igual);
        igual->setSelected(true);
        lista->scrollToItem(igual);
    }
}

// Copies the selected row's number and leaves the dialog open; codigo is not touched here.
void Tdsleer_oper::listaClick()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    if (!fila)
        return;
    num->setText(fila->text(colLeerNumero));
    operacion = fila->text(colLeerNumero);
    OK->setEnabled(true);
}

void Tdsleer_oper::Lista1Click()
{
    OK->setEnabled(true);
}

void Tdsleer_oper::Lista1DblClick()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    if (!fila)
        return;
    num->setText(fila->text(colLeerNumero));
    operacion = fila->text(colLeerNumero);
    accept();
}

} // namespace korvanda
