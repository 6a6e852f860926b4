/*
 * Builds a read-only, three-column list dialog that does not load its own rows: the caller fills
 * `lista` first and then calls muestro_imagenes, which works on the rows present at that moment.
 * The spreadsheet copy reads the same widget when the button is pressed.
 */
#include "lista_err.h"

#include "ImagenesFilas.h"
#include "ListViewEx.h"
#include "PlanillaCalculo.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

Tlista_err::Tlista_err(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("lista_err"));
    setWindowTitle(QStringLiteral("Listado de Errores"));
    resize(900, 420);
    auto* disposicion = new QVBoxLayout(this);
    lista = new TListViewEx(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QString(), QStringLiteral("Error o Mensaje"), QStringLiteral("Descripcion Error")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setColumnWidth(0, 120);
    lista->setColumnWidth(1, 300);
    disposicion->addWidget(lista);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    Excel = new QPushButton(QStringLiteral("Excel"), this);
    Excel->setObjectName(QStringLiteral("Excel"));
    // A push button in a QDialog is auto-default, so without this Enter pressed in the list could
    // open the spreadsheet.
    Excel->setAutoDefault(false);
    botones->addWidget(Excel);
    disposicion->addLayout(botones);
    connect(Excel, &QPushButton::clicked, this, [this] { ExcelClick(); });
}

void Tlista_err::muestro_imagenes()
{
    pinto_imagenes(lista, imagenes_errores());
    // an error text runs to a thousand characters: the whole of it on hover
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        // Starts at 1, so with the three columns set above c takes 1 and 2; the tooltips are
        // copies, and a text changed later needs another call.
        for (int c = 1; c < lista->columnCount(); ++c)
            fila->setToolTip(c, fila->text(c));
    }
}

void Tlista_err::ExcelClick()
{
    TCeldas celdas;
    celdas.CargoXListView(lista);
    celdas.MuestroPlanilla();
}

} // namespace korvanda
