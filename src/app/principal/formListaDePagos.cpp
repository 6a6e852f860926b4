/*
 * Shows the payments held by one waybill and lets the user mark the selected ones as additions or
 * withdrawals. Marking changes the payments in memory and rebuilds the rows from them, so the list
 * is never edited directly. Nothing is stored until the dialog closes: done calls the callback
 * that muestro_pagos installs, which saves the waybill and remembers the outcome as the function's
 * result. The waybill and the payment types are held by reference and must outlive the dialog.
 */
#include "formListaDePagos.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Controles.h"
#include "cou_conocimiento.h"
#include "cou_tipos_pagos.h"
#include "detalle_guia.h"
#include "principal_imagenes.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

TformListaDePagos::TformListaDePagos(__conocimiento& conocimiento, __tipo_pagos& tipos, QWidget* parent)
    : QDialog(parent), conocimiento_(conocimiento), tipos_(tipos)
{
    setObjectName(QStringLiteral("TformListaDePagos"));
    setWindowTitle(QStringLiteral("Pagos del Conocimiento"));
    // The order matters: the menu attaches to the list, and listoPagos needs the list to exist.
    creo_lista();
    creo_menu();
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(lista);
    resize(620, 300);
    listoPagos();
}

void TformListaDePagos::creo_lista()
{
    lista = control<QTreeWidget>(this, "lista");
    lista->setHeaderLabels({QStringLiteral("Forma de Pago"), QStringLiteral("Emisor"), QStringLiteral("Tarjeta")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setAlternatingRowColors(true);
    lista->setColumnWidth(0, 220);
    lista->setColumnWidth(1, 220);
    // The row's image number is the payment's state, drawn with the same badges as the waybill
    // states.
    lista->setItemDelegate(new TDelegadoImagen(icono_guia, lista));
}

void TformListaDePagos::creo_menu()
{
    popPagos = new QMenu(this);
    popPagos->setObjectName(QStringLiteral("popPagos"));
    QMenu* asignar = popPagos->addMenu(QStringLiteral("Asignar Operación"));
    Alta1 = asignar->addAction(QStringLiteral("Alta"));
    Alta1->setObjectName(QStringLiteral("Alta1"));
    Baja1 = asignar->addAction(QStringLiteral("Baja"));
    Baja1->setObjectName(QStringLiteral("Baja1"));
    connect(Alta1, &QAction::triggered, this, [this] { Alta1Click(); });
    connect(Baja1, &QAction::triggered, this, [this] { Baja1Click(); });
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the requested position is in viewport coordinates, so it is the
    // viewport that maps it to the screen; mapping from the list itself would shift the menu by
    // the header's height.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popPagos->popup(lista->viewport()->mapToGlobal(p)); });
}

void TformListaDePagos::listoPagos()
{
    Congelo congelado(lista);
    lista->clear();
    const __pagos& pagos = *conocimiento_.pagos;
    for (int i = 0; i < pagos.count(); ++i) {
        const __pago* p = pagos.get_item(i);
        agrego_fila(lista, tipos_.doy_nombre_tipo_pago(p->formaDePago),
                    {tipos_.doy_nombre_emisor(p->emisor), p->tarjeta}, p->estado);
    }
}

void TformListaDePagos::asigno(bool alta)
{
    QList<int> filas;
    // Row positions double as payment positions, because listoPagos adds one row per payment in
    // order and the list is not sorted. Selecting the first and third rows gives 0 and 2. Sorting
    // the list would break this match.
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->isSelected())
            filas << i;
    asigno_operacion_pagos(*conocimiento_.pagos, filas, alta);
    // The rebuild shows the new states but discards the selection.
    listoPagos();
}

void TformListaDePagos::Alta1Click()
{
    asigno(true);
}

void TformListaDePagos::Baja1Click()
{
    asigno(false);
}

// Accepting, rejecting, Escape and the window's close box all end in done, which makes it the one
// place to store the changes.
void TformListaDePagos::done(int resultado)
{
    // Without a callback, or when it returns true, the dialog closes with no question. After a
    // failed save the user is asked, and only a yes closes it; otherwise the return leaves the
    // dialog open and the next attempt to close saves again.
    if (al_cerrar && !al_cerrar()
        && !mensaje_confirmacion(QStringLiteral("Los pagos de la guia %1 no se guardaron. ¿Cerrar la lista sin guardarlos?")
                                     .arg(conocimiento_.numero)))
        return;
    QDialog::done(resultado);
}

bool muestro_pagos(QWidget* padre, __conocimiento& conocimiento, __tipo_pagos& tipos)
{
    // Declared before the dialog because the callback writes to it by reference. It keeps the
    // result of the last attempt, so closing without storing returns false, though the marks
    // remain on the waybill in memory.
    bool guardada = false;
    TformListaDePagos v(conocimiento, tipos, padre);
    // The save is tried on closing even if no payment was marked.
    v.al_cerrar = [&] {
        return guardada = guardo(QStringLiteral("TformListaDePagos"), QStringLiteral("Error al intentar salvar el conocimiento"),
                                 [&] { return conocimiento.salvo(); });
    };
    v.exec();
    return guardada;
}

} // namespace korvanda
