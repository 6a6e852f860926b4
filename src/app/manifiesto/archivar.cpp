/*
 * Builds the check-box list dialog shared by archiving and unarchiving, and the archiving variant
 * of it. The flag given to the constructor picks the button text, the messages, the rows asked for
 * and the value written, so the handlers need not know which subclass they serve. The constructor
 * reads no rows: tipo must be set before cargo_form is called. A click gathers the ids of the
 * ticked rows, hands them to marco_archivados inside guardo, and reads the list again.
 */
#include "archivar.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Controles.h"
#include "cou_manifiesto.h"
#include "reglas_manifiesto.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

TListaArchivo::TListaArchivo(__manifiesto& manifiesto, bool archivar, QWidget* parent)
    : QDialog(parent), manifiesto_(manifiesto), archivar_(archivar)
{
    resize(430, 460);
    // The list comes before the menu because creo_menu connects to its signal, and the layout and
    // tab order below need both buttons.
    creo_lista();
    creo_botones();
    creo_menu();
    auto* v = new QVBoxLayout(this);
    v->addWidget(lista, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);
    v->addLayout(botones);
    setTabOrder(lista, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

void TListaArchivo::creo_lista()
{
    lista = control<QTreeWidget>(this, "lista");
    lista->setHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Numero"), QStringLiteral("Fecha")});
    lista->setRootIsDecorated(false);
    lista->setUniformRowHeights(true);
    lista->setAllColumnsShowFocus(true);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->header()->setSectionsClickable(false);
    lista->setColumnWidth(0, 110);
    lista->setColumnWidth(1, 150);
    pongo_cuadricula(lista);
    // The list emits customContextMenuRequested only under this policy; without it the menu of
    // creo_menu would not open.
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TListaArchivo::creo_botones()
{
    BitBtn1 = control<QPushButton>(this, "BitBtn1", archivar_ ? QStringLiteral("&Archivar") : QStringLiteral("&Desarchivar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cerrar"));
    // Enter must not archive by surprise: no default button
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TListaArchivo::creo_menu()
{
    PopupMenu1 = control<QMenu>(this, "PopupMenu1");
    QAction* marcar = PopupMenu1->addAction(QStringLiteral("Marcar Todos"));
    marcar->setObjectName(QStringLiteral("MarcarTodos1"));
    QAction* desmarcar = PopupMenu1->addAction(QStringLiteral("Desmarcar Todos"));
    desmarcar->setObjectName(QStringLiteral("DesmarcarTodos1"));
    connect(marcar, &QAction::triggered, this, [this] { MarcarTodos1Click(); });
    connect(desmarcar, &QAction::triggered, this, [this] { DesmarcarTodos1Click(); });
    // A scrolling view gives this position in viewport coordinates, so it is mapped from the
    // viewport; mapping from the tree would shift the menu by the header's height.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(lista->viewport()->mapToGlobal(p)); });
}

void TListaArchivo::cargo_form()
{
    try {
        manifiesto_.cargo_lista_arch(archivar_, lista, tipo);
    } catch (const std::exception& e) {
        error_de_sistema(objectName(), QStringLiteral("Lista de manifiestos"), &e, QString());
    }
    // NoUpdate gives the keyboard a current row to start from without selecting it.
    if (lista->topLevelItemCount() > 0)
        lista->setCurrentItem(lista->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

void TListaArchivo::BitBtn1Click()
{
    // With rows 1 and 3 of four ticked, this holds two ids in list order. Unticked rows are left
    // out even if one of them is current.
    QList<int> marcados;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->checkState(0) == Qt::Checked)
            marcados << id_fila(lista->topLevelItem(i));
    if (marcados.isEmpty()) {
        mensaje_informacion(QStringLiteral("No hay manifiestos marcados para %1: marque la casilla de cada uno, o use "
                                           "\"Marcar todos\" en el menu de la lista.")
                                .arg(archivar_ ? QStringLiteral("archivar") : QStringLiteral("desarchivar")));
        lista->setFocus();
        return;
    }
    (void)guardo(objectName(), archivar_ ? QStringLiteral("Error al archivar manifiestos") : QStringLiteral("Error al desarchivar manifiestos"),
                 [&] { marco_archivados(manifiesto_, archivar_, marcados); });
    // The result of guardo is dropped on purpose: the list is read again after a failed write too.
    cargo_form();
}

void TListaArchivo::MarcarTodos1Click()
{
    marco_todos(lista, true);
}

void TListaArchivo::DesmarcarTodos1Click()
{
    marco_todos(lista, false);
}

Tarchivar::Tarchivar(__manifiesto& manifiesto, QWidget* parent) : TListaArchivo(manifiesto, true, parent)
{
    // The shared handlers read objectName() when they run, so setting it after the base
    // constructor is early enough for their error reports.
    setObjectName(QStringLiteral("Tarchivar"));
    setWindowTitle(QStringLiteral("Archivar"));
}

} // namespace korvanda
