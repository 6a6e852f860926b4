/*
 * Shows one waybill's messages in a single-column, read-only list. The dialog keeps no reference
 * to the waybill: cargoform hands it `lista` to fill, then has the pictures put on.
 */
#include "lista_errores.h"

#include "ImagenesFilas.h"
#include "ListViewEx.h"
#include "cou_conocimiento.h"

#include <QVBoxLayout>

namespace korvanda {

Tlista_errores::Tlista_errores(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("lista_errores"));
    setWindowTitle(QStringLiteral("Errores y Advertencias"));
    resize(560, 300);
    auto* disposicion = new QVBoxLayout(this);
    lista = new TListViewEx(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QStringLiteral("Mensaje")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    disposicion->addWidget(lista);
}

void Tlista_errores::cargoform(__conocimiento& conocimiento)
{
    conocimiento.cargo_lista_errores(lista);
    // Has to come after the fill, since the pictures go on rows already in the list.
    pinto_imagenes(lista, imagenes_resultado());
}

} // namespace korvanda
