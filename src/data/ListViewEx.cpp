#include "ListViewEx.h"

#include "ArchivoElegido.h"

#include "Funciones_Generales.h"
#include "cou_configuracion.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <utility>

namespace korvanda {

// ---------------------------------------------------------------- columns

namespace {

QString valor_columnas(const QString& nombre)
{
    return QStringLiteral("COLUMNAS_") + nombre.toUpper();
}

} // namespace

void salvo_columnas(const QTreeWidget* lista, const QString& nombre)
{
    const QHeaderView* cab = lista->header();
    QStringList filas;
    for (int visual = 0; visual < cab->count(); ++visual) {
        const int k = cab->logicalIndex(visual);
        // a caption never holds a line break or a tab: the settings value is
        // one line per column, caption and width
        const QString caption = lista->headerItem()->text(k).simplified();
        filas << caption + QLatin1Char('\t') + QString::number(cab->sectionSize(k));
    }
    grabo_valor_programa(valor_columnas(nombre), filas.join(QLatin1Char('\n')));
}

bool restauro_columnas(QTreeWidget* lista, const QString& nombre, bool orden)
{
    const QString guardado = leo_valor_programa(valor_columnas(nombre));
    if (guardado.isEmpty())
        return false;
    QHeaderView* cab = lista->header();
    int visual = 0;
    for (const QString& fila : guardado.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = fila.lastIndexOf(QLatin1Char('\t'));
        bool ok = false;
        const int ancho = tab > 0 ? fila.mid(tab + 1).toInt(&ok) : 0;
        if (!ok || ancho <= 0)
            continue;
        const QString caption = fila.left(tab);
        int k = -1;
        for (int i = 0; i < lista->columnCount() && k < 0; ++i)
            if (lista->headerItem()->text(i).simplified() == caption && (!orden || cab->visualIndex(i) >= visual))
                k = i;
        if (k < 0)
            continue;
        cab->resizeSection(k, ancho);
        if (orden)
            cab->moveSection(cab->visualIndex(k), visual++);
    }
    return true;
}

void ajusto_columnas(QTreeWidget* lista, int ancho, const QList<int>& recortables)
{
    const int n = lista->columnCount();
    if (n == 0)
        return;
    QList<int> anchos(n);
    int total = 0;
    for (int k = 0; k < n; ++k) {
        lista->resizeColumnToContents(k);
        anchos[k] = lista->columnWidth(k);
        total += anchos[k];
    }
    if (total <= ancho)
        return;
    QList<int> cuales = recortables;
    if (cuales.isEmpty())
        for (int k = 0; k < n; ++k)
            cuales << k;
    // what the columns that may be narrowed have between them, and the
    // largest common width that makes them fit in it
    int resto = ancho;
    QList<int> orden;
    for (int k = 0; k < n; ++k) {
        if (cuales.contains(k))
            orden << anchos[k];
        else
            resto -= anchos[k];
    }
    std::sort(orden.begin(), orden.end());
    int tope = 0;
    for (qsizetype i = 0; i < orden.size(); ++i) {
        const int quedan = int(orden.size() - i);
        if (qint64(orden[i]) * quedan >= resto) {
            tope = resto / quedan;
            break;
        }
        resto -= orden[i];
    }
    tope = std::max(tope, lista->fontMetrics().averageCharWidth() * 14);
    for (int k : cuales)
        if (k >= 0 && k < n && anchos[k] > tope)
            lista->setColumnWidth(k, tope);
}

// ---------------------------------------------------------------- rows

namespace {
// a role of this file's own, never read: see TFila::marco_columnas
constexpr int rol_columnas = Qt::UserRole + 0x4B46;

// The item's part of a row of `columnas` cells, with its columns marked and
// nothing else. A row of that width starts as a copy of it, which shares its
// storage until something else (a check box, an icon) is set on the row:
// thousands of rows then cost no storage of their own for the mark.
const QTreeWidgetItem* base_de_ancho(qsizetype columnas)
{
    static std::vector<std::unique_ptr<QTreeWidgetItem>> bases(64);
    if (columnas <= 0 || columnas >= qsizetype(bases.size()))
        return nullptr;
    std::unique_ptr<QTreeWidgetItem>& b = bases[size_t(columnas)];
    if (!b) {
        b = std::make_unique<QTreeWidgetItem>(TFila::tipo);
        b->setData(int(columnas) - 1, rol_columnas, QVariant());
    }
    return b.get();
}
} // namespace

namespace {
// A cell shows what a person reads of its text (recorte_valor): a customs
// answer of megabytes set on a row would otherwise be measured and laid out
// whole by the list, which takes seconds per row. The whole text is moved
// out to `entero`, the cell's value; nothing when it was short enough.
bool recorto_celda(QString& texto, QVariant& entero)
{
    if (texto.size() <= kLargoMostrado)
        return false;
    QString corto = recorte_valor(texto, kLargoMostrado);
    entero = std::exchange(texto, std::move(corto));
    return true;
}
} // namespace

TFila::TFila(QString caption, QStringList subitems, int imagen, int id, QVariant dato)
    : QTreeWidgetItem(tipo), caption_(std::move(caption)), subitems_(std::move(subitems)), dato_(std::move(dato)),
      id_(id), imagen_(imagen)
{
    QVariant entero;
    if (recorto_celda(caption_, entero))
        fijo_valor(0, entero);
    for (const QString& t : std::as_const(subitems_))
        if (t.size() > kLargoMostrado) {
            for (qsizetype c = 0; c < subitems_.size(); ++c)
                if (recorto_celda(subitems_[c], entero))
                    fijo_valor(int(c + 1), entero);
            break;
        }
    if (const QTreeWidgetItem* base = base_de_ancho(subitems_.size() + 1))
        static_cast<QTreeWidgetItem&>(*this) = *base;
    else
        marco_columnas();
}

void TFila::marco_columnas()
{
    const int columnas = int(subitems_.size()) + 1;
    if (columnCount() < columnas)
        QTreeWidgetItem::setData(columnas - 1, rol_columnas, QVariant());
}

QString TFila::texto(int columna) const
{
    if (columna == 0)
        return caption_;
    return columna > 0 && columna <= subitems_.size() ? subitems_.at(columna - 1) : QString();
}

void TFila::fijo_valor(int columna, const QVariant& valor)
{
    if (!valor.isValid() && columna >= valores_.size())
        return;
    if (columna >= valores_.size())
        valores_.resize(columna + 1);
    valores_[columna] = valor;
}

QVariant TFila::data(int column, int role) const
{
    switch (role) {
    case rol_valor:
        return column >= 0 && column < valores_.size() ? valores_.at(column) : QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
        return column >= 0 && column <= subitems_.size() ? QVariant(texto(column)) : QVariant();
    case rol_id:
        if (column == 0)
            return id_;
        break;
    case rol_imagen:
        if (column == 0)
            return imagen_;
        break;
    case rol_dato:
        if (column == 0)
            return dato_;
        break;
    default:
        break;
    }
    return QTreeWidgetItem::data(column, role);
}

void TFila::setData(int column, int role, const QVariant& value)
{
    if (column < 0)
        return;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        QString t = value.toString();
        QVariant entero;
        const bool cortado = recorto_celda(t, entero);
        if (column <= subitems_.size() && texto(column) == t && (!cortado || data(column, rol_valor) == entero))
            return;
        // the old text's value goes with it
        fijo_valor(column, entero);
        if (column == 0) {
            caption_ = t;
        } else {
            if (column > subitems_.size())
                subitems_.resize(column);
            subitems_[column - 1] = t;
            marco_columnas();
        }
        emitDataChanged();
        return;
    }
    case rol_valor:
        if (data(column, rol_valor) == value && data(column, rol_valor).isValid() == value.isValid())
            return;
        fijo_valor(column, value);
        if (column >= columnCount()) {
            // a value past the texts widens the row as a text would
            if (column > subitems_.size())
                subitems_.resize(column);
            marco_columnas();
        }
        emitDataChanged();
        return;
    case rol_id:
    case rol_imagen:
    case rol_dato:
        if (column != 0)
            break;
        if (role == rol_dato) {
            if (dato_ == value && dato_.isValid() == value.isValid())
                return;
            dato_ = value;
        } else {
            // no value reads as no id, no image
            int& destino = role == rol_id ? id_ : imagen_;
            const int v = value.isValid() ? value.toInt() : (role == rol_id ? 0 : -1);
            if (destino == v)
                return;
            destino = v;
        }
        emitDataChanged();
        return;
    default:
        break;
    }
    QTreeWidgetItem::setData(column, role, value);
}

QTreeWidgetItem* TFila::clone() const
{
    auto* copia = new TFila(caption_, subitems_, imagen_, id_, dato_);
    copia->valores_ = valores_;
    // the item's own part: flags, check box, icons and the rest
    static_cast<QTreeWidgetItem&>(*copia) = *this;
    for (int i = 0; i < childCount(); ++i)
        copia->addChild(child(i)->clone());
    return copia;
}

QTreeWidgetItem* agrego_fila(QTreeWidget* lista, QString caption, QStringList subitems, int imagen, int id,
                             const QVariant& dato)
{
    auto* item = new TFila(std::move(caption), std::move(subitems), imagen, id, dato);
    if (lista)
        lista->addTopLevelItem(item);
    return item;
}

int id_fila(const QTreeWidgetItem* item)
{
    return item ? item->data(0, rol_id).toInt() : 0;
}

QTreeWidgetItem* fila_con_id(const QTreeWidget* lista, int id)
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* f = lista->topLevelItem(i); id_fila(f) == id)
            return f;
    return nullptr;
}

QTreeWidgetItem* fila_elegida(const QTreeWidget* lista)
{
    if (!lista)
        return nullptr;
    if (QTreeWidgetItem* f = lista->currentItem(); f && f->isSelected())
        return f;
    const QList<QTreeWidgetItem*> sel = lista->selectedItems();
    if (sel.isEmpty())
        return nullptr;
    // the first in the list's order, not in the order they were chosen
    return *std::min_element(sel.begin(), sel.end(), [lista](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return lista->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(a))
            < lista->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(b));
    });
}

void quito_fila(QTreeWidgetItem* fila)
{
    if (!fila)
        return;
    if (QTreeWidget* lista = fila->treeWidget(); lista && lista->currentItem() == fila)
        lista->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    delete fila;
}

TEleccion leo_eleccion(const QTreeWidget* lista)
{
    TEleccion e;
    const QList<QTreeWidgetItem*> sel = lista->selectedItems();
    if (sel.isEmpty())
        return e;
    e.ids.reserve(sel.size());
    for (const QTreeWidgetItem* f : sel)
        e.ids.insert(id_fila(f));
    if (const QTreeWidgetItem* f = lista->currentItem(); f && f->isSelected())
        e.actual = id_fila(f);
    e.arriba = id_fila(lista->itemAt(0, 0));
    return e;
}

void elijo_filas(QTreeWidget* lista, const QList<int>& filas, int actual, int arriba)
{
    QAbstractItemModel* modelo = lista->model();
    QItemSelectionModel* seleccion = lista->selectionModel();
    if (!filas.isEmpty()) {
        // runs of neighbouring rows as one range each: one change for the view
        QItemSelection s;
        const int ultima_columna = qMax(modelo->columnCount() - 1, 0);
        for (qsizetype i = 0; i < filas.size();) {
            qsizetype j = i;
            while (j + 1 < filas.size() && filas[j + 1] == filas[j] + 1)
                ++j;
            s.select(modelo->index(filas[i], 0), modelo->index(filas[j], ultima_columna));
            i = j + 1;
        }
        const QModelIndex cual = modelo->index(actual >= 0 ? actual : filas.first(), 0);
        seleccion->setCurrentIndex(cual, QItemSelectionModel::NoUpdate);
        seleccion->select(s, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (arriba >= 0 && arriba < lista->topLevelItemCount())
        lista->scrollToItem(lista->topLevelItem(arriba), QAbstractItemView::PositionAtTop);
    if (!filas.isEmpty())
        lista->scrollToItem(lista->topLevelItem(actual >= 0 ? actual : filas.first()));
}

QVariant dato_fila(const QTreeWidgetItem* item)
{
    return item ? item->data(0, rol_dato) : QVariant();
}

int imagen_fila(const QTreeWidgetItem* item)
{
    if (!item)
        return -1;
    const QVariant v = item->data(0, rol_imagen);
    return v.isValid() ? v.toInt() : -1;
}

void fijo_imagen_fila(QTreeWidgetItem* item, int imagen)
{
    if (item)
        item->setData(0, rol_imagen, imagen);
}

QString texto_celda(const QTreeWidgetItem* item, int columna)
{
    if (!item || columna < 0 || columna >= item->columnCount())
        return {};
    if (item->type() == TFila::tipo)
        return static_cast<const TFila*>(item)->texto(columna);
    return item->text(columna);
}

QVariant valor_celda(const QTreeWidgetItem* item, int columna)
{
    if (!item || columna < 0)
        return QString();
    const QVariant valor = item->data(columna, rol_valor);
    return valor.isValid() ? valor : QVariant(texto_celda(item, columna));
}

// Alignments are kept as Qt::Alignment or as int, as whoever set them
static Qt::Alignment leo(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Qt::Alignment>() ? v.value<Qt::Alignment>() : Qt::Alignment(v.toInt());
}

Qt::Alignment alineacion_celda(const QModelIndex& indice)
{
    const QVariant propia = indice.data(Qt::TextAlignmentRole);
    if (propia.isValid())
        return leo(propia);
    const QVariant columna = indice.model() ? indice.model()->headerData(indice.column(), Qt::Horizontal, Qt::TextAlignmentRole)
                                            : QVariant();
    return columna.isValid() ? leo(columna) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool columna_de_numeros(const QTreeWidget* lista, int columna)
{
    if (const auto* ex = qobject_cast<const TListViewEx*>(lista); ex && ex->tag_columna(columna) == tcNumero)
        return true;
    const QVariant cabecera = lista->model()->headerData(columna, Qt::Horizontal, Qt::TextAlignmentRole);
    return cabecera.isValid() && (leo(cabecera) & Qt::AlignRight);
}

void TDelegadoAlineado::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = alineacion_celda(index);
}

namespace {
// The style a widget paints with is the style sheet's own when a sheet
// reaches it, whoever set it: the widget, a window around it or the
// application.
bool pinta_hoja_de_estilo(const QStyle* estilo)
{
    return estilo && estilo->inherits("QStyleSheetStyle");
}
} // namespace

void TDelegadoAlineado::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* w = opt.widget;
    QStyle* estilo = w ? w->style() : QApplication::style();
    // what the style alone lays out: several lines, wrapped text, a text
    // under or over its icon, a cell being edited; and every cell under a
    // style sheet (the view's, a window's around it or the application's),
    // whose grid lines, item colours and paddings only the sheet's style knows
    const bool una_linea = !opt.text.isEmpty() && !pinta_hoja_de_estilo(estilo) && !(opt.features & QStyleOptionViewItem::WrapText)
                           && (opt.decorationPosition == QStyleOptionViewItem::Left
                               || opt.decorationPosition == QStyleOptionViewItem::Right)
                           && !(opt.state & QStyle::State_Editing) && !opt.text.contains(QChar::LineSeparator)
                           && !opt.text.contains(QLatin1Char('\n'));
    if (!una_linea) {
        estilo->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        return;
    }
    QString texto = std::exchange(opt.text, QString());
    // Most cells of a long list are only their text: not chosen, not the
    // current one, with no icon, check box or colour of their own. The style
    // would paint nothing else there, and the text takes the whole cell.
    const bool solo_texto = !(opt.state & (QStyle::State_Selected | QStyle::State_HasFocus))
                            && !(opt.features & (QStyleOptionViewItem::Alternate | QStyleOptionViewItem::HasCheckIndicator
                                                 | QStyleOptionViewItem::HasDecoration))
                            && opt.backgroundBrush.style() == Qt::NoBrush;
    QRect sitio = opt.rect;
    if (!solo_texto) {
        estilo->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        // the text's room is what the icon and the check box leave, whatever
        // the text: the style's own place for it
        sitio = estilo->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
    }
    const int margen = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect caja = sitio.adjusted(margen, 0, -margen, 0);
    if (caja.width() <= 0)
        return;
    QTextOption forma(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    forma.setWrapMode(QTextOption::ManualWrap);
    forma.setTextDirection(opt.direction);
    QTextLayout capa(texto, opt.font, painter->device());
    // the shaped text kept from the layout for the drawing, not shaped again
    capa.setCacheEnabled(true);
    const auto dispongo = [&] {
        capa.setTextOption(forma);
        capa.beginLayout();
        QTextLine linea = capa.createLine();
        linea.setLineWidth(caja.width());
        capa.endLayout();
        return linea;
    };
    QTextLine linea = dispongo();
    if (opt.textElideMode != Qt::ElideNone && linea.naturalTextWidth() > caja.width()) {
        capa.setText(QFontMetrics(opt.font, painter->device()).elidedText(texto, opt.textElideMode, caja.width()));
        linea = dispongo();
    }
    const QRect donde = QStyle::alignedRect(opt.direction, opt.displayAlignment & Qt::AlignVertical_Mask,
                                            QSize(caja.width(), int(linea.height())), caja);

    QPalette::ColorGroup grupo = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (grupo == QPalette::Normal && !(opt.state & QStyle::State_Active))
        grupo = QPalette::Inactive;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setPen(opt.palette.color(grupo, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    capa.draw(painter, QPointF(caja.x(), donde.y()));
    painter->restore();
}

QString hoja_cuadricula(bool columnas)
{
    const QString linea = QStringLiteral("1px solid #d8d8d8");
    return QStringLiteral("QTreeView::item { %1border-bottom: %2; }"
                          "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }")
        .arg(columnas ? QStringLiteral("border-right: %1; ").arg(linea) : QString(), linea);
}

void pongo_cuadricula(QTreeWidget* lista, bool columnas)
{
    lista->setStyleSheet(hoja_cuadricula(columnas));
}

void dejo_pintar()
{
    // a frame's time apart is often enough for the eye; each round of the
    // event loop in between only slows the fill
    static QElapsedTimer desde;
    if (desde.isValid() && desde.elapsed() < 40)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    desde.start();
}

// ---------------------------------------------------------------- keys

// A date written day first ("dd/MM/yyyy", leading zeros optional, an optional
// time after a blank), as days since 30/12/1899 with the time as a fraction.
static bool leo_fecha(const QString& texto, double& valor)
{
    const QString t = texto.trimmed();
    const qsizetype blanco = t.indexOf(QLatin1Char(' '));
    const QDate d = QDate::fromString(blanco < 0 ? t : t.left(blanco), QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        return false;
    QTime h(0, 0);
    if (blanco >= 0) {
        const QString resto = t.mid(blanco + 1).trimmed();
        h = QTime::fromString(resto, QStringLiteral("H:mm:ss"));
        if (!h.isValid())
            h = QTime::fromString(resto, QStringLiteral("H:mm"));
        if (!h.isValid())
            return false;
    }
    valor = double(QDate(1899, 12, 30).daysTo(d)) + double(h.msecsSinceStartOfDay()) / 86400000.0;
    return true;
}

// ---------------------------------------------------------------- TItemsValue

TItemValue& TItemsValue::add()
{
    items_.push_back(std::make_unique<TItemValue>());
    return *items_.back();
}

void TItemsValue::Sort(int DataType, bool FAscend)
{
    auto menor = [DataType](const std::unique_ptr<TItemValue>& a, const std::unique_ptr<TItemValue>& b) {
        switch (DataType) {
        case tcNumero:
            return a->Value < b->Value;
        case tcFecha:
            return a->Date < b->Date;
        default:
            // by character code: capitals before small letters
            return QString::compare(a->Text, b->Text, Qt::CaseSensitive) < 0;
        }
    };
    // A stable sort exchanges exactly what repeated neighbour exchanges would:
    // equal keys keep their order in both directions.
    if (FAscend)
        std::stable_sort(items_.begin(), items_.end(), menor);
    else
        std::stable_sort(items_.begin(), items_.end(),
                         [&menor](const auto& a, const auto& b) { return menor(b, a); });
}

// ---------------------------------------------------------------- TListViewEx

TListViewEx::TListViewEx(QWidget* AOwner)
    : QTreeWidget(AOwner)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setItemDelegate(new TDelegadoAlineado(this));
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &TListViewEx::ListViewExColumnClick);
}

bool muestro_celda_recortada(QTreeWidget* lista, const QHelpEvent* ayuda)
{
    const QModelIndex i = lista->indexAt(ayuda->pos());
    const QTreeWidgetItem* fila = lista->itemFromIndex(i);
    if (!fila || i.data(Qt::ToolTipRole).isValid())
        return false;
    const QString texto = fila->text(i.column());
    const QRect celda = lista->visualRect(i);
    // the cell's margins and, in the first column, its picture
    const int libre = celda.width() - 2 * lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 8
                      - (i.column() == 0 && !fila->icon(0).isNull() ? lista->iconSize().width() : 0);
    if (texto.isEmpty()
        || (lista->fontMetrics().horizontalAdvance(texto) <= libre && celda.right() <= lista->viewport()->width()))
        return false;
    // rich text, so that a long text wraps instead of running off the screen
    QToolTip::showText(ayuda->globalPos(), QStringLiteral("<p>") + texto.toHtmlEscaped() + QStringLiteral("</p>"),
                       lista->viewport(), celda);
    return true;
}

namespace {
// Shows a plain list's cut cells whole, as TListViewEx does its own.
class AyudaCeldas : public QObject {
public:
    explicit AyudaCeldas(QTreeWidget* lista) : QObject(lista), lista_(lista) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // the event's kind first: the viewport still has events while the
        // list is being destroyed, when the list is no longer asked anything
        return e->type() == QEvent::ToolTip && o == lista_->viewport()
               && muestro_celda_recortada(lista_, static_cast<QHelpEvent*>(e));
    }

private:
    QTreeWidget* lista_;
};

// Shift+F10, the keyboard's other way to the context menu, on the list that
// has the focus: its menu opens at the current row, as the Menu key opens it.
class TecladoListas : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_F10 || (k->modifiers() & ~Qt::KeypadModifier) != Qt::KeyboardModifiers(Qt::ShiftModifier))
            return false;
        auto* vista = qobject_cast<QAbstractItemView*>(o);
        if (!vista || vista->contextMenuPolicy() == Qt::NoContextMenu || vista->contextMenuPolicy() == Qt::PreventContextMenu)
            return false;
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept(); // ours, before any shortcut of the window
            return true;
        }
        const QRect fila = vista->visualRect(vista->currentIndex());
        const QPoint p = fila.isValid() ? QPoint(fila.left() + 8, fila.center().y()) : QPoint(5, 5);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, p, vista->viewport()->mapToGlobal(p), k->modifiers());
        QCoreApplication::sendEvent(vista->viewport(), &menu);
        return true;
    }
};
} // namespace

void ayuda_celdas_recortadas(QTreeWidget* lista)
{
    lista->viewport()->installEventFilter(new AyudaCeldas(lista));
}

void pongo_menu_de_teclado()
{
    static QPointer<TecladoListas> filtro;
    if (!filtro) {
        filtro = new TecladoListas(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filtro);
    }
}

bool TListViewEx::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip && muestro_celda_recortada(this, static_cast<QHelpEvent*>(e)))
        return true;
    return QTreeWidget::viewportEvent(e);
}

void TListViewEx::setTagColumna(int columna, int tag)
{
    headerItem()->setData(columna, Qt::UserRole, tag);
}

int TListViewEx::tag_columna(int columna) const
{
    const QVariant v = headerItem()->data(columna, Qt::UserRole);
    return v.isValid() ? v.toInt() : tcTexto;
}

void TListViewEx::ListViewExColumnClick(int columna)
{
    const int tipo = tag_columna(columna);
    if (FSorted && (tipo == tcTexto || tipo == tcNumero || tipo == tcFecha)) {
        const Congelo congelado(this);
        SortedList.Clear();

        QTreeWidgetItem* actual = currentItem();
        double anterior = 0.0; // a cell that does not convert takes the previous row's key
        const int filas = topLevelItemCount();
        for (int i = 0; i < filas; ++i) {
            QTreeWidgetItem* fila = topLevelItem(i);
            TItemValue& e = SortedList.add();
            e.Indice = i;
            e.Checked = fila->checkState(0) == Qt::Checked;
            const QString celda = texto_celda(fila, columna);
            switch (tipo) {
            case tcTexto:
                e.Text = celda;
                break;
            case tcNumero:
                // a number is shown with the user's decimal mark
                if (!leo_numero(celda, e.Value))
                    e.Value = anterior;
                anterior = e.Value;
                break;
            case tcFecha:
                if (!leo_fecha(celda, e.Date))
                    e.Date = anterior;
                anterior = e.Date;
                break;
            }
        }
        SortedList.Sort(tipo, FAscend);

        // The rows themselves move, so everything they carry (texts, ids, row
        // data, images, check boxes, selection) goes with them.
        QList<bool> seleccion;
        for (int i = 0; i < filas; ++i)
            seleccion << topLevelItem(i)->isSelected();
        QList<QTreeWidgetItem*> tomadas;
        while (topLevelItemCount() > 0)
            tomadas << takeTopLevelItem(0);
        for (int i = 0; i < SortedList.Count(); ++i)
            SortedList.Get_Item(i).ItemData.reset(tomadas.at(SortedList.Get_Item(i).Indice));
        QList<QTreeWidgetItem*> ordenadas;
        for (int i = 0; i < SortedList.Count(); ++i) {
            TItemValue& e = SortedList.Get_Item(i);
            QTreeWidgetItem* fila = e.ItemData.release();
            if (fila->data(0, Qt::CheckStateRole).isValid())
                fila->setCheckState(0, e.Checked ? Qt::Checked : Qt::Unchecked);
            ordenadas << fila;
        }
        addTopLevelItems(ordenadas);
        for (int i = 0; i < SortedList.Count(); ++i)
            ordenadas.at(i)->setSelected(seleccion.at(SortedList.Get_Item(i).Indice));
        if (actual)
            setCurrentItem(actual, currentColumn(), QItemSelectionModel::NoUpdate);
        SortedList.Clear();
    }
    // One direction for all columns, turned over at every click.
    FAscend = !FAscend;
}

// ---------------------------------------------------------------- ticks

void marco_todos_ex(TListViewEx* lista, bool valor)
{
    if (!lista)
        return;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        lista->topLevelItem(i)->setCheckState(0, valor ? Qt::Checked : Qt::Unchecked);
}

} // namespace korvanda
