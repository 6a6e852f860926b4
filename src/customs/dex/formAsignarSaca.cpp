/*
 * Lists the declarations that dex_ offers for bagging and gives one typed bag number to each
 * ticked row. The constructor builds and connects the widgets and ends in FormCreate, which loads
 * the rows. btnAsignarClick then takes the ticked rows one at a time, loads each declaration into
 * the shared dex_ record, adds the bag and saves, and calls FormCreate again to refresh the list.
 * The dialog holds dex_ by reference, so the record must outlive it, and its contents change with
 * each assignment.
 */
#include "formAsignarSaca.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "ob_dex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

TformAsignarSaca::TformAsignarSaca(__DEX& dex, QWidget* parent) : QDialog(parent), dex_(dex)
{
    setObjectName(QStringLiteral("TformAsignarSaca"));
    setWindowTitle(QStringLiteral("Asignar Saca"));
    resize(720, 460);
    auto* disposicion = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    saca = control<QLineEdit>(this, "saca");
    auto* etiqueta = new QLabel(QStringLiteral("&Numero de Saca:"), this);
    etiqueta->setBuddy(saca);
    btnAsignar = control<QPushButton>(this, "btnAsignar", QStringLiteral("Asignar Saca a Marcados"));
    btnAsignar->setDefault(true);
    arriba->addWidget(etiqueta);
    arriba->addWidget(saca);
    arriba->addWidget(btnAsignar);
    arriba->addStretch();
    disposicion->addLayout(arriba);
    Lista = control<TListViewEx>(this, "Lista");
    Lista->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Nro DEX"), QStringLiteral("Remitente"), QStringLiteral("Guia")});
    Lista->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    Lista->setRootIsDecorated(false);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setColumnWidth(0, 200);
    Lista->setColumnWidth(2, 220);
    disposicion->addWidget(Lista, 1);
    PopupMenu1 = new QMenu(this);
    Marcartodos1 = PopupMenu1->addAction(QStringLiteral("Marcar todos"));
    Marcartodos1->setObjectName(QStringLiteral("Marcartodos1"));
    Desmarcartodos1 = PopupMenu1->addAction(QStringLiteral("Desmarcar todos"));
    Desmarcartodos1->setObjectName(QStringLiteral("Desmarcartodos1"));
    Lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(Lista->viewport()->mapToGlobal(p)); });
    connect(Marcartodos1, &QAction::triggered, this, [this] { marco_todos(Lista, true); });
    connect(Desmarcartodos1, &QAction::triggered, this, [this] { marco_todos(Lista, false); });
    connect(btnAsignar, &QPushButton::clicked, this, &TformAsignarSaca::btnAsignarClick);
    // Has to come last, because it fills Lista, which must exist by then.
    FormCreate();
}

// A tree row shows a check box only once its check state has been set, so this loop is what makes
// the rows tickable. It runs again after each assignment, so no tick survives a reload.
void TformAsignarSaca::FormCreate()
{
    dex_.cargo_lista_para_asociar(Lista);
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        Lista->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        Lista->topLevelItem(i)->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TformAsignarSaca::btnAsignarClick()
{
    // Trimming first makes a number of blanks only count as empty, and keeps stray spaces out of
    // the stored value.
    const QString numero = saca->text().trimmed();
    if (numero.isEmpty()) {
        mensaje_error(QStringLiteral("Identificador de Saca Invalido"));
        saca->setFocus();
        return;
    }
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* fila = Lista->topLevelItem(i);
        if (fila->checkState(0) != Qt::Checked)
            continue;
        // The outcome of guardo is dropped, so one declaration that fails does not keep the later
        // ticked rows from being tried.
        const int cod = id_fila(fila);
        (void)guardo(QStringLiteral("TformAsignarSaca"), QStringLiteral("Error al asignar la saca"), [&] {
            // Loading must come before the add and the save, since both act on whatever dex_
            // holds; without it the bag would go to the declaration of an earlier row.
            if (!dex_.cargo(cod))
                return false;
            dex_.Sacas.add()->idSaca = numero;
            dex_.salvo();
            return true;
        });
    }
    FormCreate();
}

} // namespace korvanda
