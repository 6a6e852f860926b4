#include "frmErrores.h"

#include "ListViewEx.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {
// A row as tall as its text wrapped at its column's width (a tree view asks
// its rows' height without telling the width they have).
class TDelegadoAjustado : public QStyledItemDelegate {
public:
    explicit TDelegadoAjustado(QTreeView* vista) : QStyledItemDelegate(vista), vista_(vista) {}
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& i) const override
    {
        // the style wraps only within a valid rectangle; its height is not read
        QStyleOptionViewItem ancho(opcion);
        ancho.rect = QRect(0, 0, vista_->columnWidth(i.column()), 1);
        return QStyledItemDelegate::sizeHint(ancho, i);
    }

private:
    QTreeView* vista_;
};
} // namespace

TfrmErrores::TfrmErrores(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmErrores"));
    setWindowTitle(QStringLiteral("Errores"));
    resize(900, 420);
    auto* disposicion = new QVBoxLayout(this);
    // a line longer than the window is read whole: it wraps onto the lines it
    // needs, at the window's width, never cut
    lista = new TListViewEx(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QStringLiteral("Información")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setWordWrap(true);
    lista->setUniformRowHeights(false);
    lista->setTextElideMode(Qt::ElideNone);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->header()->setStretchLastSection(true);
    lista->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // each row's height follows the width its text wraps to
    lista->setItemDelegate(new TDelegadoAjustado(lista));
    connect(lista->header(), &QHeaderView::sectionResized, lista, [this] { lista->doItemsLayout(); });
    disposicion->addWidget(lista);
}

void TfrmErrores::cargoForm(const QStringList& log)
{
    lista->clear();
    // each line as a list row shows it: a customs answer of megabytes is
    // read as its first few hundred characters and its length
    FilasNuevas filas;
    filas.reservo(log.size());
    for (const QString& linea : log)
        filas.agrego(agrego_fila(nullptr, linea));
    filas.paso_a(lista);
}

} // namespace korvanda
