#include "frmErrores.h"

#include "ListViewEx.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

TfrmErrores::TfrmErrores(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmErrores"));
    setWindowTitle(QStringLiteral("Errores"));
    resize(640, 360);
    auto* disposicion = new QVBoxLayout(this);
    lista = new QTreeWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QStringLiteral("Información")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // a line is read whole where it is: long ones (a customs answer, a
    // failure's cause) wrap within the window instead of running off it
    lineas_enteras(lista);
    disposicion->addWidget(lista);
}

void TfrmErrores::cargoForm(const QStringList& log)
{
    lista->clear();
    for (const QString& linea : log)
        new QTreeWidgetItem(lista, QStringList{linea});
}

} // namespace korvanda
