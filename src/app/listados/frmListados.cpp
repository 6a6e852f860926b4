/*
 * Two report dialogs: one counts shipments by goods type, the other lists the waybills of one
 * shipment type, each over a date range. The dialogs read their filters and hand the list widget
 * to the waybill record, which fills it; afterwards the numeric cells are aligned and the list can
 * be sent to a spreadsheet. In the goods dialog the filters depend on each other: the date range
 * fills the manifest numbers, a number fills its dates, and only a chosen date narrows the search
 * to one manifest. The records are held by reference and must outlive the dialogs.
 */
#include "frmListados.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "PlanillaCalculo.h"
#include "QndQuery.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "ob_tipos_mercaderia.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// The date is set while nothing is connected yet, so creating the field starts no refilling.
QDateEdit* fecha(QWidget* padre, const char* nombre, const QDate& d)
{
    auto* e = control<QDateEdit>(padre, nombre);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    e->setDate(d);
    return e;
}

// Aligns only the headings in `derecha`, as there are no rows yet; alineo_derecha must do the
// cells after each filling, with the same column numbers.
QTreeWidget* lista_listado(QWidget* padre, const QStringList& columnas, const QList<int>& derecha)
{
    auto* l = control<QTreeWidget>(padre, "lista");
    l->setRootIsDecorated(false);
    // Lets Qt measure one row instead of all, which holds only while every row has the same
    // height.
    l->setUniformRowHeights(true);
    l->setAllColumnsShowFocus(true);
    l->setAlternatingRowColors(true);
    l->setHeaderLabels(columnas);
    for (int c : derecha)
        l->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Cells of the right-aligned columns, after a filling by the record.
void alineo_derecha(QTreeWidget* l, const QList<int>& derecha)
{
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        for (int c : derecha)
            l->topLevelItem(i)->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

// Exports what the list shows at that moment; no query is run again.
void exporto(QTreeWidget* l)
{
    TCeldas celdas;
    celdas.CargoXListView(l);
    celdas.MuestroPlanilla();
}

} // namespace

// ---------------------------------------------------------------- goods types

TformTiposDeMercaderia::TformTiposDeMercaderia(__conocimiento& conocimiento, __manifiesto& manifiesto,
                                               __tipos_mercaderia& tipos, QWidget* parent)
    : QDialog(parent), conoc_(conocimiento), manif_(manifiesto), tipos_(tipos)
{
    setObjectName(QStringLiteral("TformTiposDeMercaderia"));
    setWindowTitle(QStringLiteral("Listado de envios por tipos de mercaderia"));
    creo_controles();
    creo_capas();
    tipos_.CargoComboCodigo(cmbCodigoMercaderia);
    tipos_.CargoComboNombre(cmbMercaderia);
    // Filling a combo selects its first item, so both are emptied again. No selection means no
    // goods filter in btnBuscarClick.
    cmbCodigoMercaderia->setCurrentIndex(-1);
    cmbMercaderia->setCurrentIndex(-1);
    // Called by hand because the date signals are connected only afterwards; from then on each
    // change of either date refills the manifests.
    cargo_manifiestos_rango();
    connect(txtDesde, &QDateEdit::dateChanged, this, &TformTiposDeMercaderia::cargo_manifiestos_rango);
    connect(txtHasta, &QDateEdit::dateChanged, this, &TformTiposDeMercaderia::cargo_manifiestos_rango);
    // The signal activated comes only from the user's choice, not from setCurrentIndex. That is
    // what lets the code and name combos set each other without calling back and forth.
    connect(cmbManif, &QComboBox::activated, this, &TformTiposDeMercaderia::cmbManifChange);
    connect(cmbCodigoMercaderia, &QComboBox::activated, this, &TformTiposDeMercaderia::cmbCodigoChange);
    connect(cmbMercaderia, &QComboBox::activated, this, &TformTiposDeMercaderia::cmbMercaderiaChange);
    connect(btnBuscar, &QPushButton::clicked, this, &TformTiposDeMercaderia::btnBuscarClick);
    connect(btnExcel, &QPushButton::clicked, this, &TformTiposDeMercaderia::btnExcelClick);
    resize(640, 520);
}

void TformTiposDeMercaderia::creo_controles()
{
    const QDate hoy = QDate::currentDate();
    txtDesde = fecha(this, "txtDesde", hoy.addDays(-10));
    txtHasta = fecha(this, "txtHasta", hoy);
    cmbManif = control<QComboBox>(this, "cmbManif");
    cmbFecha = control<QComboBox>(this, "cmbFecha");
    cmbCodigoMercaderia = control<QComboBox>(this, "cmbCodigoMercaderia");
    cmbMercaderia = control<QComboBox>(this, "cmbMercaderia");
    cmbMercaderia->setMinimumContentsLength(24);
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    btnBuscar->setDefault(true);
    lista = lista_listado(this, {QStringLiteral("Codigo"), QStringLiteral("Mercaderia"), QStringLiteral("Cantidad")}, {2});
    lista->setColumnWidth(0, 90);
    lista->setColumnWidth(1, 330);
    btnExcel = control<QPushButton>(this, "btnExcel", QStringLiteral("&Excel"));
    btnExcel->setAutoDefault(false);
}

// Runs after creo_controles, because the labels and layouts take the pointers to the finished
// controls. The tab order set at the end follows the rows from left to right, then the list and
// "Excel".
void TformTiposDeMercaderia::creo_capas()
{
    auto* g = new QGridLayout;
    g->addWidget(etiqueta(this, QStringLiteral("&Desde: "), txtDesde), 0, 0);
    g->addWidget(txtDesde, 0, 1);
    g->addWidget(etiqueta(this, QStringLiteral("&Hasta: "), txtHasta), 0, 2);
    g->addWidget(txtHasta, 0, 3);
    g->addWidget(etiqueta(this, QStringLiteral("&Manifiestos: "), cmbManif), 1, 0);
    g->addWidget(cmbManif, 1, 1);
    g->addWidget(etiqueta(this, QStringLiteral("&Fecha: "), cmbFecha), 1, 2);
    g->addWidget(cmbFecha, 1, 3);
    g->addWidget(etiqueta(this, QStringLiteral("&Codigo: "), cmbCodigoMercaderia), 2, 0);
    g->addWidget(cmbCodigoMercaderia, 2, 1);
    g->addWidget(etiqueta(this, QStringLiteral("Me&rcaderia: "), cmbMercaderia), 2, 2);
    g->addWidget(cmbMercaderia, 2, 3);
    g->addWidget(btnBuscar, 2, 4);
    // Spare width goes to the column of the goods names, the longest texts of the filters.
    g->setColumnStretch(3, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(btnExcel);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(g);
    capa->addWidget(lista, 1);
    capa->addLayout(abajo);
    setTabOrder(txtDesde, txtHasta);
    setTabOrder(txtHasta, cmbManif);
    setTabOrder(cmbManif, cmbFecha);
    setTabOrder(cmbFecha, cmbCodigoMercaderia);
    setTabOrder(cmbCodigoMercaderia, cmbMercaderia);
    setTabOrder(cmbMercaderia, btnBuscar);
    setTabOrder(btnBuscar, lista);
    setTabOrder(lista, btnExcel);
}

// The dates in cmbFecha belong to a number chosen from the old range, so they are cleared with it;
// one left selected would still narrow the next search to that manifest.
void TformTiposDeMercaderia::cargo_manifiestos_rango()
{
    manif_.distintosManifiestosEnRangoDeFecha(cmbManif, txtDesde->date(), txtHasta->date());
    cmbManif->setCurrentIndex(-1);
    cmbFecha->clear();
}

// One manifest number can occur on several dates, so its dates are offered and none is chosen.
// Until the user picks one, btnBuscarClick searches with manifest 0, whatever number is shown.
void TformTiposDeMercaderia::cmbManifChange()
{
    manif_.distintasFechasParaUnManifiesto(cmbFecha, cmbManif->currentText(), txtDesde->date(), txtHasta->date());
    cmbFecha->setCurrentIndex(-1);
}

namespace {
// Looks up one column of the goods type by the value of another: "descripcion", "codigo" and "12"
// read the description where the code is 12. Both column names go into the statement as they are,
// so they must be fixed names from the code; only the value passes through StrQuoted. The result
// is an empty text when abro_consulta returns false, else the value of the first row.
QString busco_mercaderia(const QString& columna, const QString& buscada, const QString& valor)
{
    TQndQuery q(g::base_datos);
    if (!abro_consulta(q, {QStringLiteral("select ") + columna + QStringLiteral(" from TIPOS_MERCADERIAS"),
                           QStringLiteral("where ") + buscada + QStringLiteral(" = ") + q.StrQuoted(valor)}))
        return QString();
    return q.FieldByName(columna).AsString();
}
} // namespace

// Shows the name that belongs to the chosen code. When the name is not among the items findText
// gives -1, which leaves the other combo without a selection.
void TformTiposDeMercaderia::cmbCodigoChange()
{
    cmbMercaderia->setCurrentIndex(
        cmbMercaderia->findText(busco_mercaderia(QStringLiteral("descripcion"), QStringLiteral("codigo"), cmbCodigoMercaderia->currentText())));
}

// The same in the other direction. If several codes shared a description, the first row the
// database returns would decide which code is shown.
void TformTiposDeMercaderia::cmbMercaderiaChange()
{
    cmbCodigoMercaderia->setCurrentIndex(
        cmbCodigoMercaderia->findText(busco_mercaderia(QStringLiteral("codigo"), QStringLiteral("descripcion"), cmbMercaderia->currentText())));
}

void TformTiposDeMercaderia::btnBuscarClick()
{
    // Equal dates pass and search a single day.
    if (txtHasta->date() < txtDesde->date()) {
        mensaje_error(QStringLiteral("La fecha DESDE tiene que ser menor o igual a la fecha HASTA"));
        txtDesde->setFocus();
        return;
    }
    // Stays 0 unless a date is selected, as the number alone does not settle which manifest is
    // meant. With one, number and date together give the id; the text must read "dd/MM/yyyy", such
    // as "05/03/2024", or fromString yields an invalid date.
    int manifiesto = 0;
    if (cmbFecha->currentIndex() >= 0)
        manifiesto = manif_.doy_codigo_manifiesto(cmbManif->currentText(),
                                                  QDate::fromString(cmbFecha->currentText(), QStringLiteral("dd/MM/yyyy")));
    // The index is tested instead of the text, and an empty code stands for no choice.
    const QString codigo = cmbCodigoMercaderia->currentIndex() >= 0 ? cmbCodigoMercaderia->currentText() : QString();
    conoc_.cantidadPorTiposDeMercaderia(lista, manifiesto, txtDesde->date(), txtHasta->date(), codigo);
    // Has to follow the filling, since the alignment is kept in the cells of the rows just made.
    // Column 2 is "Cantidad".
    alineo_derecha(lista, {2});
}

void TformTiposDeMercaderia::btnExcelClick()
{
    exporto(lista);
}

// ---------------------------------------------------------------- waybills of a send type

TfrmListadoGuias::TfrmListadoGuias(__conocimiento& conocimiento, __tipo_envio& tipos, QWidget* parent)
    : QDialog(parent), conoc_(conocimiento), tipos_(tipos)
{
    setObjectName(QStringLiteral("TfrmListadoGuias"));
    setWindowTitle(QStringLiteral("Listado de Guias"));
    creo_controles();
    // The change that addItems made in cmbTipo came before the connection below, so the shipment
    // types are loaded by hand this first time.
    cmbTipoChange();
    connect(cmbTipo, &QComboBox::currentIndexChanged, this, &TfrmListadoGuias::cmbTipoChange);
    connect(btnBuscar, &QPushButton::clicked, this, &TfrmListadoGuias::btnBuscarClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmListadoGuias::btnExcelClick);
    resize(1180, 600);
}

void TfrmListadoGuias::creo_controles()
{
    const QDate hoy = QDate::currentDate();
    cmbTipo = control<QComboBox>(this, "cmbTipo");
    cmbTipo->addItems({QStringLiteral("IMPORT"), QStringLiteral("EXPORT")});
    cmbTipoEnvio = control<QComboBox>(this, "cmbTipoEnvio");
    cmbTipoEnvio->setMinimumContentsLength(30);
    txtDesde = fecha(this, "txtDesde", hoy.addDays(-10));
    txtHasta = fecha(this, "txtHasta", hoy);
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    btnBuscar->setDefault(true);
    // Weight, FOB value and freight. btnBuscarClick repeats these numbers for the cells, so both
    // places must change together when a column moves.
    const QList<int> derecha{7, 8, 9};
    lista = lista_listado(this,
                          {QStringLiteral("Manifiesto"), QStringLiteral("Fecha"), QStringLiteral("Guia"), QStringLiteral("Cliente"),
                           QStringLiteral("Documento"), QStringLiteral("F. Nacimiento"), QStringLiteral("Tarjeta"),
                           QStringLiteral("Peso"), QStringLiteral("Valor FOB"), QStringLiteral("Valor Flete")},
                          derecha);
    // Starting widths, one for each of the ten headings; they stay until a search finds rows, when
    // ajusto_columnas takes over.
    const int anchos[] = {100, 85, 120, 220, 95, 95, 190, 70, 80, 80};
    for (int i = 0; i < 10; ++i)
        lista->setColumnWidth(i, anchos[i]);
    status = control<QStatusBar>(this, "status");
    status->setSizeGripEnabled(false);
    // Four equally wide panels, named panel0 to panel3. They belong to the status bar, which
    // deletes them; `paneles` only keeps the pointers, in order, for the record to use during the
    // filling.
    for (int i = 0; i < 4; ++i) {
        auto* l = new TEtiquetaRecortada(status);
        l->setObjectName(QStringLiteral("panel%1").arg(i));
        status->addWidget(l, 1);
        paneles << l;
    }
    btnExcel = control<QPushButton>(this, "btnExcel", QStringLiteral("&Excel"));
    btnExcel->setAutoDefault(false);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta(this, QStringLiteral("&Tipo:"), cmbTipo));
    arriba->addWidget(cmbTipo);
    arriba->addWidget(etiqueta(this, QStringLiteral("Tipo de En&vio: "), cmbTipoEnvio));
    arriba->addWidget(cmbTipoEnvio, 1);
    arriba->addWidget(etiqueta(this, QStringLiteral("&Desde: "), txtDesde));
    arriba->addWidget(txtDesde);
    arriba->addWidget(etiqueta(this, QStringLiteral("&Hasta: "), txtHasta));
    arriba->addWidget(txtHasta);
    arriba->addWidget(btnBuscar);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(status, 1);
    abajo->addWidget(btnExcel);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(arriba);
    capa->addWidget(lista, 1);
    capa->addLayout(abajo);
    setTabOrder(cmbTipo, cmbTipoEnvio);
    setTabOrder(cmbTipoEnvio, txtDesde);
    setTabOrder(txtDesde, txtHasta);
    setTabOrder(txtHasta, btnBuscar);
    setTabOrder(btnBuscar, lista);
    setTabOrder(lista, btnExcel);
}

// Index 1 is "EXPORT"; "IMPORT", or no selection at all, gives 0. The types are loaded for today's
// date, not for the range searched, so changing the dates does not reload them.
void TfrmListadoGuias::cmbTipoChange()
{
    tipos_.cargo_combo(cmbTipoEnvio, cmbTipo->currentIndex() == 1 ? 1 : 0, QDate::currentDate());
}

void TfrmListadoGuias::btnBuscarClick()
{
    // Without a shipment type there is nothing to search by; the list and the panels keep their
    // last content.
    if (cmbTipoEnvio->currentIndex() < 0)
        return;
    // The range goes as "yyyyMMdd" texts: 5 March 2024 becomes "20240305".
    conoc_.cargoListaDeConocimientos(lista, objeto_combo(cmbTipoEnvio),
                                     txtDesde->date().toString(QStringLiteral("yyyyMMdd")),
                                     txtHasta->date().toString(QStringLiteral("yyyyMMdd")), paneles);
    alineo_derecha(lista, {7, 8, 9});
    // the numbers whole; the names and the cards give up room first
    if (lista->topLevelItemCount() > 0)
        ajusto_columnas(lista, lista->viewport()->width(), {3, 6});
}

// Sends the rows with the ten columns of the last search to the spreadsheet.
void TfrmListadoGuias::btnExcelClick()
{
    exporto(lista);
}

} // namespace korvanda
