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
    // a line longer than the window is shown whole where it is, as the cell's tooltip
    lista = new TListViewEx(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QStringLiteral("Información")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    disposicion->addWidget(lista);
}

void TfrmErrores::cargoForm(const QStringList& log)
{
    lista->clear();
    for (const QString& linea : log)
        new QTreeWidgetItem(lista, QStringList{linea});
}

} // namespace korvanda
