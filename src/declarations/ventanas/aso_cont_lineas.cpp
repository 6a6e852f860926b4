#include "aso_cont_lineas.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "ds_cabezal.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

Taso_cont_lineas::Taso_cont_lineas(__ds_cabezal& ds, QWidget* parent) : QDialog(parent), ds_(ds)
{
    setObjectName(QStringLiteral("aso_cont_lineas"));
    setWindowTitle(QStringLiteral("Contenedor en el Mensaje Simplificado"));
    resize(620, 360);
    auto* v = new QVBoxLayout(this);
    numero = new QLabel(this);
    numero->setObjectName(QStringLiteral("numero"));
    QFont f = numero->font();
    f.setBold(true);
    numero->setFont(f);
    v->addWidget(numero);
    lista = new QTreeWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QStringLiteral("Linea"), QStringLiteral("Tipo Afectacion"), QStringLiteral("Numero"),
                            QStringLiteral("Bultos"), QStringLiteral("Peso Bruto")});
    lista->setRootIsDecorated(false);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setColumnWidth(1, 150);
    v->addWidget(lista);
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("BitBtn1"));
    cerrar->setDefault(true);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    fila->addWidget(cerrar);
    v->addLayout(fila);
}

// Image 0 for an association that holds the container, 1 for one that does not.
void Taso_cont_lineas::cargo_form(const QString& contenedor)
{
    numero->setText(contenedor);
    lista->clear();
    if (!ds_.contenedores->esta_contenedor(contenedor))
        return;
    for (int i = 0; i < ds_.lineas->Count(); ++i) {
        const __ds_asociaciones* as = ds_.lineas->GetItem(i)->asociaciones.get();
        for (int j = 0; j < as->Count(); ++j) {
            const __ds_asociacion* a = as->GetItem(j);
            const bool stock = a->tipo == 1;
            const QString num = stock ? QString::number(qint64(a->nro_stock)) : a->numero_manif;
            agrego_fila(lista, QString::number(i + 1),
                        {stock ? QStringLiteral("MOV. STOCK") : QStringLiteral("MANIFIESTO"), num,
                         numero_para_mostrar(a->cant_bultos, 3), numero_para_mostrar(a->bruto, 3)},
                        a->get_contenedor(contenedor) ? 0 : 1);
        }
    }
}

} // namespace korvanda
