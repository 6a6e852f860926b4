/*
 * Builds a modal list of errors and warnings with a single close button. The constructor loads the
 * row images and creates the list, so rows can be added as soon as the object exists; the caller
 * adds them one by one and then runs the dialog.
 */
#include "dserrores.h"

#include "ImagenesFilas.h"
#include "ListViewEx.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

Tdserrores::Tdserrores(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dserrores"));
    setWindowTitle(QStringLiteral("Errores"));
    imagenes_ = imagenes_errores();
    resize(760, 380);
    auto* v = new QVBoxLayout(this);
    lista = new QTreeWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Error"), QStringLiteral("Descripcion")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setColumnWidth(0, 170);
    lista->setColumnWidth(1, 420);
    v->addWidget(lista);
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("BitBtn1"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    fila->addWidget(cerrar);
    v->addLayout(fila);
}

// The comparison is exact and case-sensitive: "E" takes image 0, while "W", an empty text or even
// "e" takes image 1. The image list therefore needs both positions.
void Tdserrores::agrego_error_lista(const QString& posicion, const QString& mensaje, const QString& tipo)
{
    pinto_imagen(agrego_fila(lista, posicion, {mensaje, QString()}, tipo == QLatin1String("E") ? 0 : 1),
                 imagenes_);
}

} // namespace korvanda
