/*
 * Searches the goods lines of one goods type through dex_, shows them in a list and can turn that
 * list into a spreadsheet. The type can be picked by code or by name in two combos, and each
 * choice moves the other combo to its partner through the shared catalogue g::tipos_mercaderia.
 * The search goes by the name combo and derives the code from it, so the two must be kept in step.
 * The export works on the rows already in the list, so it gives what the last search left there.
 */
#include "formListadoDEXMer.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "PlanillaCalculo.h"
#include "ob_dex.h"
#include "ob_tipos_mercaderia.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

TformListadoDEXMer::TformListadoDEXMer(__DEX& dex, QWidget* parent) : QDialog(parent), dex_(dex)
{
    setObjectName(QStringLiteral("TformListadoDEXMer"));
    setWindowTitle(QStringLiteral("Listado de DEX segun mercaderia"));
    resize(800, 460);
    auto* disposicion = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    cboCodTipoMercaderia = control<QComboBox>(this, "cboCodTipoMercaderia");
    cboTipoMercaderia = control<QComboBox>(this, "cboTipoMercaderia");
    cboTipoMercaderia->setMinimumWidth(260);
    auto* etiqueta = new QLabel(QStringLiteral("&Tipo de Mercaderia: "), this);
    etiqueta->setBuddy(cboTipoMercaderia);
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    btnBuscar->setDefault(true);
    arriba->addWidget(etiqueta);
    arriba->addWidget(cboCodTipoMercaderia);
    arriba->addWidget(cboTipoMercaderia, 1);
    arriba->addWidget(btnBuscar);
    disposicion->addLayout(arriba);
    lista = control<TListViewEx>(this, "lista");
    lista->setHeaderLabels({QStringLiteral("DEX"), QStringLiteral("Guia"), QStringLiteral("Unidad Comercial"), QStringLiteral("Cantidad"),
                            QStringLiteral("Moneda"), QStringLiteral("Valor")});
    // Columns 3 and 5 are Cantidad and Valor; the numbers follow the order of the header labels
    // above, as does the same pair in btnBuscarClick.
    for (int c : {3, 5})
        lista->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setColumnWidth(0, 180);
    lista->setColumnWidth(1, 150);
    lista->setColumnWidth(2, 150);
    disposicion->addWidget(lista, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    btnExcel = control<QPushButton>(this, "btnExcel", QStringLiteral("&Excel"));
    // A dialog button with autoDefault takes over Enter while it has the focus; with it off, Enter
    // stays with Buscar.
    btnExcel->setAutoDefault(false);
    abajo->addWidget(btnExcel);
    disposicion->addLayout(abajo);
    // The catalogue pointer may be null; the combos are then not filled here, and each later use
    // tests it again.
    if (g::tipos_mercaderia) {
        g::tipos_mercaderia->CargoComboCodigo(cboCodTipoMercaderia);
        g::tipos_mercaderia->CargoComboNombre(cboTipoMercaderia);
    }
    // A combo selects its first item when it is filled, so both are cleared here; otherwise a
    // search could run on a type the user never chose.
    cboCodTipoMercaderia->setCurrentIndex(-1);
    cboTipoMercaderia->setCurrentIndex(-1);
    // The activated signal comes only from a choice by the user, not from a change made in code,
    // so the two handlers can set each other's combo without calling one another in a loop.
    connect(cboCodTipoMercaderia, &QComboBox::activated, this, &TformListadoDEXMer::cboCodTipoMercaderiaChange);
    connect(cboTipoMercaderia, &QComboBox::activated, this, &TformListadoDEXMer::cboTipoMercaderiaChange);
    connect(btnBuscar, &QPushButton::clicked, this, &TformListadoDEXMer::btnBuscarClick);
    connect(btnExcel, &QPushButton::clicked, this, &TformListadoDEXMer::btnExcelClick);
}

// Looks up the name that belongs to the chosen code and selects it in the other combo; without a
// catalogue the text looked for is empty.
void TformListadoDEXMer::cboCodTipoMercaderiaChange()
{
    selecciono_combo_texto(g::tipos_mercaderia ? g::tipos_mercaderia->doy_nombre(cboCodTipoMercaderia->currentText()) : QString(),
                           cboTipoMercaderia);
}

void TformListadoDEXMer::cboTipoMercaderiaChange()
{
    selecciono_combo_texto(g::tipos_mercaderia ? g::tipos_mercaderia->doy_codigo(cboTipoMercaderia->currentText()) : QString(),
                           cboCodTipoMercaderia);
}

void TformListadoDEXMer::btnBuscarClick()
{
    // An index of -1 means that nothing is chosen, the state the constructor leaves.
    if (cboTipoMercaderia->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Es necesario seleccionar una mercaderia"));
        cboTipoMercaderia->setFocus();
        return;
    }
    // The code is looked up from the chosen name, the same combo that was checked above; the text
    // of the code combo serves only when there is no catalogue.
    const QString codigo = g::tipos_mercaderia ? g::tipos_mercaderia->doy_codigo(cboTipoMercaderia->currentText())
                                               : cboCodTipoMercaderia->currentText();
    dex_.cargoDexSegunMercaderia(lista, codigo);
    // Alignment belongs to each row and not to the column, so it is set again after every search.
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        for (int c : {3, 5})
            lista->topLevelItem(i)->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

void TformListadoDEXMer::btnExcelClick()
{
    TCeldas celdas;
    celdas.CargoXListView(lista);
    archivo_excel = celdas.MuestroPlanilla();
}

} // namespace korvanda
