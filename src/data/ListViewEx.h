#pragma once
// The report-style list view that sorts its rows on a header click, by text,
// number or date as each column declares, and the one row helper that every
// list of the program uses to keep a record id (and any other value) in a row.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVariant>
#include <memory>
#include <vector>

class QHelpEvent;

namespace korvanda {

// ---------------------------------------------------------------- rows
//
// A row of a list is a top-level QTreeWidgetItem: column 0 is the caption,
// columns 1.. the sub-items. What the row carries beside its texts lives in
// column 0 under these roles, so that anything that moves a whole item (the
// sort below, intercambio_items) moves it along:
//   rol_id      the record id (int) the row stands for; 0 when none
//   rol_dato    any other value the window keeps with the row
//   rol_imagen  the image index (int) of the row; -1 when none. Windows that
//               show pictures map it to an icon; several read it back as data.
// Check boxes are Qt::CheckStateRole of column 0.
inline constexpr int rol_id = Qt::UserRole;
inline constexpr int rol_dato = Qt::UserRole + 1;
inline constexpr int rol_imagen = Qt::UserRole + 2;
// What a cell stands for, when its text is less than that: the whole text of
// a cell cut for the eye, or the stored number of a cell that shows it
// rounded to its column's decimals. Invalid when the text is all there is.
// Any column; read it with valor_celda.
inline constexpr int rol_valor = Qt::UserRole + 3;

// The row agrego_fila makes. A list of thousands of rows is built, sorted and
// let go at every click, so a row keeps its caption and its sub-items' texts
// as it was given them and its id, image and data as plain members, and
// answers them through data() and setData() like any item: no stored value
// per cell and role to build and to free. Anything else set on it (check box,
// icon, colours, alignment) the item keeps as usual. Its cells hold texts: a
// value given for a cell's text is kept as its text, cut to kLargoMostrado
// characters as recorte_valor cuts it (a cell shows a short piece of a text
// from outside), and the whole text is its value (rol_valor), which is what
// a workbook or a page made from the list carries. A new text for a cell
// lets go of the value its old one had.
class TFila : public QTreeWidgetItem {
public:
    static constexpr int tipo = QTreeWidgetItem::UserType + 1;
    TFila(QString caption, QStringList subitems, int imagen, int id, QVariant dato);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;
    // a copy that is a TFila too, with its check box, icons and any children
    QTreeWidgetItem* clone() const override;

    // the text of a column, "" past the last one
    QString texto(int columna) const;

private:
    void fijo_valor(int columna, const QVariant& valor);
    // the item counts a row's columns by the cells it keeps values for: an
    // empty value under a role of its own in the last column keeps
    // columnCount() right for whoever reads it
    void marco_columnas();
    QString caption_;
    QStringList subitems_;
    QVariant dato_;
    // rol_valor per column; empty (no storage) while no cell has one
    QList<QVariant> valores_;
    int id_ = 0;
    int imagen_ = -1;
};

// Appends a row: caption, sub-items (columns 1..), image index, record id and
// row data. Returns the new item (a TFila), owned by the list. The caption
// and the sub-items are kept as given: what is moved in is not copied.
QTreeWidgetItem* agrego_fila(QTreeWidget* lista, QString caption, QStringList subitems = {},
                             int imagen = -1, int id = 0, const QVariant& dato = {});
// Rows built with agrego_fila(nullptr, ...) before they go into the list,
// all in one insertion (one by one, each insertion is announced to the view);
// freed if the fill fails half-way.
class FilasNuevas {
public:
    FilasNuevas() = default;
    FilasNuevas(const FilasNuevas&) = delete;
    FilasNuevas& operator=(const FilasNuevas&) = delete;
    ~FilasNuevas() { qDeleteAll(filas_); }
    void agrego(QTreeWidgetItem* fila) { filas_.append(fila); }
    QTreeWidgetItem* ultima() const { return filas_.isEmpty() ? nullptr : filas_.last(); }
    void paso_a(QTreeWidget* lista)
    {
        lista->addTopLevelItems(filas_);
        filas_.clear();
    }
    void reservo(qsizetype n) { filas_.reserve(n); }

private:
    QList<QTreeWidgetItem*> filas_;
};

// The record id of a row; 0 for a null item or a row without one.
int id_fila(const QTreeWidgetItem* item);
// The first top-level row of a list that carries record `id`; nullptr when none.
QTreeWidgetItem* fila_con_id(const QTreeWidget* lista, int id);

// The row the user chose: the current row when it is selected, else the
// first selected row; nullptr when none is. A row that is only current (the
// neighbour that took a removed row's place) is nobody's choice.
QTreeWidgetItem* fila_elegida(const QTreeWidget* lista);

// Takes a row out of its list (and frees it) without choosing another: a
// list of single selection would otherwise make the next row current and
// chosen, and a command would then act on a row nobody chose. What else is
// chosen stays chosen.
void quito_fila(QTreeWidgetItem* fila);

// What is chosen in a list, by record id, so that a refill chooses the same
// records again wherever they are then listed, and nothing in place of one
// that is gone.
struct TEleccion {
    QSet<int> ids;   // the chosen rows' records
    int actual = 0;  // the current row's record, when it is chosen
    int arriba = 0;  // the record of the row at the top of the view
    bool vacia() const { return ids.isEmpty(); }
};
TEleccion leo_eleccion(const QTreeWidget* lista);
// Chooses the top-level rows at `filas` (ascending row numbers) in one
// selection change, makes the row at `actual` current (-1: the first
// chosen) and scrolls the row at `arriba` (-1: none) to the top.
void elijo_filas(QTreeWidget* lista, const QList<int>& filas, int actual, int arriba);
// The row data of a row; an invalid QVariant when none.
QVariant dato_fila(const QTreeWidgetItem* item);
// The image index of a row; -1 when none.
int imagen_fila(const QTreeWidgetItem* item);
void fijo_imagen_fila(QTreeWidgetItem* item, int imagen);
// Text of column 0 (caption) or of sub-item n-1 for n >= 1; "" when missing.
QString texto_celda(const QTreeWidgetItem* item, int columna);
// What a cell stands for: its value (rol_valor: the whole text of a cut
// cell, a stored number) when it has one, else its text. What an export or a
// print-out of a list reads.
QVariant valor_celda(const QTreeWidgetItem* item, int columna);

// The alignment a cell is painted with: its own when it has one, otherwise
// its column's header's (a number column right-aligns its header, and so its
// cells).
Qt::Alignment alineacion_celda(const QModelIndex& indice);

// A cell whose text does not fit its column shows the whole text, wrapped,
// as its tooltip (a customs answer, a failure's cause, a long name): true
// when it did. TListViewEx does it on its own; a plain list gets it from
// ayuda_celdas_recortadas.
bool muestro_celda_recortada(QTreeWidget* lista, const QHelpEvent* ayuda);
void ayuda_celdas_recortadas(QTreeWidget* lista);

// Shift+F10 opens the context menu of the list that has the focus, at its
// current row, as the Menu key does. Installed once on the application.
void pongo_menu_de_teclado();

// Whether a list's column shows numbers: a TListViewEx column of kind
// tcNumero, or a column whose header is right-aligned (a number column
// right-aligns its header).
bool columna_de_numeros(const QTreeWidget* lista, int columna);

// Paints every cell with alineacion_celda. Every TListViewEx has one; other
// lists (the main window's) use it or a delegate made from it.
// A one-line text is laid out once and drawn here, the rest of the cell
// (background, choice, check box, icon, focus) by the style: the style lays
// out every text two more times (its size, then its elision) in each paint,
// which was most of the time a list of thousands of rows took to show.
class TDelegadoAlineado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The grid lines of a report-style list, as the style sheet that draws them:
// between rows and columns, or between rows only (a list of check boxes).
// The chosen row keeps the palette's colours. Under a sheet the cells are
// painted by the sheet's style, every one (TDelegadoAlineado's shortcut is
// for lists without one).
QString hoja_cuadricula(bool columnas = true);
void pongo_cuadricula(QTreeWidget* lista, bool columnas = true);

// Freezes a list's painting for the time of a fill, and gives it back as it
// was (also when the fill fails half-way, and inside an outer freeze). Of a
// list only the rows are frozen: its header and scroll bars go on painting
// when they change, and are not all painted again when the fill ends.
class Congelo {
public:
    explicit Congelo(QWidget* w) : w_(filas(w)), antes_(w_->updatesEnabled()) { w_->setUpdatesEnabled(false); }
    ~Congelo() { w_->setUpdatesEnabled(antes_); }
    Congelo(const Congelo&) = delete;
    Congelo& operator=(const Congelo&) = delete;

private:
    static QWidget* filas(QWidget* w)
    {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        return area && area->viewport() ? area->viewport() : w;
    }
    QWidget* w_;
    bool antes_;
};

// Lets the windows paint themselves during a long fill (user input waits),
// at most once a frame.
void dejo_pintar();

// ---------------------------------------------------------------- columns
//
// The columns of a list as the user left them: widths and order, kept per
// list (`nombre`) in the program's settings and found again by caption, so
// that a column added to or taken from the list later does not shift the
// others.

// Stores the widths and the order of the list's columns.
void salvo_columnas(const QTreeWidget* lista, const QString& nombre);
// Gives the columns the widths and (with `orden`) the order stored under
// `nombre`; false (the list unchanged) when nothing is stored for it.
bool restauro_columnas(QTreeWidget* lista, const QString& nombre, bool orden = true);
// Sizes every column to its caption and its rows. When they do not all fit
// in `ancho` pixels, the widest of the columns `recortables` (every column
// when empty) are narrowed to one common width, never below what shows a
// short word, so that the others stay whole and the last ones in view.
void ajusto_columnas(QTreeWidget* lista, int ancho, const QList<int>& recortables = {});

// ---------------------------------------------------------------- sorting

// Kind of a column, its "tag": how a header click sorts it.
enum : int { tcTexto = 0, tcNumero = 1, tcFecha = 2 };

// One row during a sort.
struct TItemValue {
    int Indice = 0;                     // position before the sort
    QString Text;                       // key of a text column
    double Value = 0.0;                 // key of a number column
    double Date = 0.0;                  // key of a date column (days since 30/12/1899)
    std::unique_ptr<QTreeWidgetItem> ItemData; // the whole row
    bool Checked = false;
};

class TItemsValue {
public:
    TItemValue& add();
    TItemValue& Get_Item(int i) { return *items_[size_t(i)]; }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }
    // Stable: rows with equal keys keep their order in both directions.
    void Sort(int DataType, bool FAscend);

private:
    std::vector<std::unique_ptr<TItemValue>> items_;
};

class TListViewEx : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(bool Sorted READ Sorted WRITE setSorted)
public:
    explicit TListViewEx(QWidget* AOwner = nullptr);

    bool Sorted() const { return FSorted; }
    void setSorted(bool valor) { FSorted = valor; }
    bool Ascend() const { return FAscend; }

    // The column's kind (tcTexto, tcNumero, tcFecha); any other value leaves
    // the rows as they are. Columns are text unless set.
    void setTagColumna(int columna, int tag);
    int tag_columna(int columna) const;

    // The header-click handler; public so windows and tests can sort as a click would.
    void ListViewExColumnClick(int columna);

    TItemsValue SortedList;

protected:
    // A cell whose text does not fit its column shows the whole text, wrapped,
    // as the tooltip of the cell (a customs answer, a failure's cause).
    bool viewportEvent(QEvent* e) override;

private:
    bool FSorted = false;
    bool FAscend = true;
};

// Ticks (true) or unticks (false) the check box of every row.
void marco_todos_ex(TListViewEx* lista, bool valor);

} // namespace korvanda
