#include "ListViewEx.h"

#include "Funciones_Generales.h"

#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvanda;

namespace {

// Clicks a header section as the user would.
void clic_cabecera(TListViewEx& l, int columna)
{
    QHeaderView* h = l.header();
    const QPoint p(h->sectionViewportPosition(columna) + h->sectionSize(columna) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

QStringList columna(const TListViewEx& l, int c)
{
    QStringList r;
    for (int i = 0; i < l.topLevelItemCount(); ++i)
        r << l.topLevelItem(i)->text(c);
    return r;
}

QList<int> ids(const TListViewEx& l)
{
    QList<int> r;
    for (int i = 0; i < l.topLevelItemCount(); ++i)
        r << id_fila(l.topLevelItem(i));
    return r;
}

QList<int> marcadas(const TListViewEx& l)
{
    QList<int> r;
    for (int i = 0; i < l.topLevelItemCount(); ++i)
        if (l.topLevelItem(i)->checkState(0) == Qt::Checked)
            r << id_fila(l.topLevelItem(i));
    return r;
}

class ListViewExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        l.setHeaderLabels({"Operacion", "Numero DS", "Fecha Ingresado", "Otra"});
        l.setTagColumna(0, tcTexto);
        l.setTagColumna(1, tcNumero);
        l.setTagColumna(2, tcFecha);
        l.setTagColumna(3, 3);
        l.resize(600, 300);
        l.show();
        // id, caption, number, date; equal captions "b" keep their order
        fila("b", "10", "02/01/2024", 1, true);
        fila("a", "9", "31/12/2023", 2, false);
        fila("B", "100", "15/06/2023", 3, true);
        fila("b", "x", "no es fecha", 4, false);
        fila("c", "9.5", "1/2/2024", 5, false);
    }
    void fila(const char* cap, const char* num, const char* fecha, int id, bool tick)
    {
        QTreeWidgetItem* it = agrego_fila(&l, cap, {num, fecha, QString::number(6 - id)}, id % 3, id,
                                          QStringLiteral("dato%1").arg(id));
        it->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
    }
    // every row still holds what it was built with
    void filas_intactas()
    {
        for (int i = 0; i < l.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = l.topLevelItem(i);
            const int id = id_fila(it);
            EXPECT_EQ(dato_fila(it).toString(), QStringLiteral("dato%1").arg(id));
            EXPECT_EQ(imagen_fila(it), id % 3);
            EXPECT_EQ(it->text(3), QString::number(6 - id));
        }
        EXPECT_EQ(marcadas(l).size(), 2);
        for (int id : marcadas(l))
            EXPECT_TRUE(id == 1 || id == 3);
    }
    TListViewEx l;
};

TEST_F(ListViewExTest, FilaCompartida)
{
    QTreeWidget t;
    t.setColumnCount(3);
    QTreeWidgetItem* it = agrego_fila(&t, "cap", {"uno", "dos"}, 4, 77, 3.5);
    EXPECT_EQ(t.topLevelItemCount(), 1);
    EXPECT_EQ(it->text(0), "cap");
    EXPECT_EQ(it->text(2), "dos");
    EXPECT_EQ(id_fila(it), 77);
    EXPECT_EQ(dato_fila(it).toDouble(), 3.5);
    EXPECT_EQ(imagen_fila(it), 4);
    QTreeWidgetItem* sin = agrego_fila(&t, "solo");
    EXPECT_EQ(id_fila(sin), 0);
    EXPECT_FALSE(dato_fila(sin).isValid());
    EXPECT_EQ(imagen_fila(sin), -1);
    EXPECT_EQ(id_fila(nullptr), 0);
    EXPECT_EQ(imagen_fila(nullptr), -1);
}

TEST_F(ListViewExTest, SinOrdenNoCambiaNadaPeroGiraLaDireccion)
{
    EXPECT_TRUE(l.Ascend());
    clic_cabecera(l, 0);
    EXPECT_EQ(ids(l), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_FALSE(l.Ascend());
}

TEST_F(ListViewExTest, TextoPorCodigoDeCaracterDosVeces)
{
    l.setSorted(true);
    clic_cabecera(l, 0);
    EXPECT_EQ(columna(l, 0), QStringList({"B", "a", "b", "b", "c"}));
    EXPECT_EQ(ids(l), QList<int>({3, 2, 1, 4, 5}));
    filas_intactas();
    clic_cabecera(l, 0);
    // equal keys keep their order in the descending pass too
    EXPECT_EQ(ids(l), QList<int>({5, 1, 4, 2, 3}));
    filas_intactas();
}

TEST_F(ListViewExTest, NumeroPorValorYTextoNoNumericoTomaLaClaveAnterior)
{
    l.setSorted(true);
    clic_cabecera(l, 1);
    // "x" takes 100, the key of the row before it
    EXPECT_EQ(columna(l, 1), QStringList({"9", "9.5", "10", "100", "x"}));
    filas_intactas();
    clic_cabecera(l, 1);
    EXPECT_EQ(columna(l, 1), QStringList({"100", "x", "10", "9.5", "9"}));
    filas_intactas();
}

TEST_F(ListViewExTest, FechaDiaPrimero)
{
    l.setSorted(true);
    clic_cabecera(l, 2);
    // "no es fecha" takes the key of 15/06/2023, the row before it
    EXPECT_EQ(ids(l), QList<int>({3, 4, 2, 1, 5}));
    filas_intactas();
    clic_cabecera(l, 2);
    EXPECT_EQ(ids(l), QList<int>({5, 1, 2, 3, 4}));
    filas_intactas();
}

TEST_F(ListViewExTest, DireccionCompartidaYColumnaDeOtroTipo)
{
    l.setSorted(true);
    clic_cabecera(l, 3); // tag 3: nothing moves, the direction turns
    EXPECT_EQ(ids(l), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_FALSE(l.Ascend());
    clic_cabecera(l, 1); // so this first sorting click is descending
    EXPECT_EQ(columna(l, 1), QStringList({"100", "x", "10", "9.5", "9"}));
}

TEST_F(ListViewExTest, PrimeraFilaNoNumericaValeCero)
{
    l.clear();
    fila("a", "abc", "", 1, true);
    fila("b", "-3", "", 2, false);
    fila("c", "", "", 3, true);
    l.setSorted(true);
    clic_cabecera(l, 1); // "abc" is 0, "" takes -3 from the row before
    EXPECT_EQ(ids(l), QList<int>({2, 3, 1}));
    clic_cabecera(l, 2); // no dates at all: all keys 0, order kept
    EXPECT_EQ(ids(l), QList<int>({2, 3, 1}));
}

TEST(ListViewEx, LasCeldasSeAlineanComoSuEncabezado)
{
    TListViewEx l;
    l.setHeaderLabels({"Guia", "Bultos", "Peso"});
    l.headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // an alignment kept as a plain number, as older code stores it
    l.headerItem()->setData(2, Qt::TextAlignmentRole, int(Qt::AlignRight | Qt::AlignVCenter));
    QTreeWidgetItem* fila = agrego_fila(&l, "G1", {"2", "1.500"});
    agrego_fila(&l, "G2", {"13.5", "7.000"})->setTextAlignment(2, Qt::AlignHCenter);
    ASSERT_NE(dynamic_cast<TDelegadoAlineado*>(l.itemDelegate()), nullptr);
    auto celda = [&l](int f, int c) { return alineacion_celda(l.model()->index(f, c)); };
    EXPECT_FALSE(celda(0, 0) & Qt::AlignRight);
    EXPECT_TRUE(celda(0, 1) & Qt::AlignRight);
    EXPECT_TRUE(celda(0, 2) & Qt::AlignRight);
    EXPECT_TRUE(celda(1, 1) & Qt::AlignRight);
    // a cell's own alignment wins
    EXPECT_EQ(celda(1, 2), Qt::AlignHCenter);
    EXPECT_EQ(fila->text(1), "2");
}

// A row taken out leaves no other row chosen in its place, in a list of
// single selection (where Qt would choose the next row) as in one of several;
// the other rows chosen stay chosen.
TEST(ListViewEx, QuitarUnaFilaNoEligeOtra)
{
    for (const auto modo : {QAbstractItemView::SingleSelection, QAbstractItemView::ExtendedSelection}) {
        SCOPED_TRACE(int(modo));
        QTreeWidget lista;
        lista.setSelectionMode(modo);
        for (const char* t : {"A", "B", "C", "D"})
            new QTreeWidgetItem(&lista, {QString::fromLatin1(t)});
        lista.show();
        auto elegidas = [&lista] {
            QStringList r;
            for (int i = 0; i < lista.topLevelItemCount(); ++i)
                if (lista.topLevelItem(i)->isSelected())
                    r << lista.topLevelItem(i)->text(0);
            return r;
        };
        if (modo == QAbstractItemView::ExtendedSelection)
            lista.topLevelItem(0)->setSelected(true);
        lista.setCurrentItem(lista.topLevelItem(1), 0, QItemSelectionModel::Select);
        quito_fila(lista.topLevelItem(1));
        EXPECT_EQ(lista.topLevelItemCount(), 3);
        EXPECT_EQ(elegidas(), modo == QAbstractItemView::ExtendedSelection ? QStringList{"A"} : QStringList{});
        // a row that is not the current one
        quito_fila(lista.topLevelItem(2));
        EXPECT_EQ(lista.topLevelItemCount(), 2);
        EXPECT_EQ(elegidas(), modo == QAbstractItemView::ExtendedSelection ? QStringList{"A"} : QStringList{});
        quito_fila(nullptr);
    }
}

// The list paints a cell's one line of text itself and leaves the rest to
// the style: what the user sees must be what the style alone would paint,
// pixel for pixel, whatever the cell holds (icon, check box, a text too long
// for its column, right alignment, the chosen row, its own colours and font)
// and whatever style sheet reaches the list (the program's grid lines, set on
// the list, on the window around it or on the whole application), with its
// rows in one colour or in two.
TEST(ListViewEx, LaCeldaSeVeComoLaPintaElEstilo)
{
    class SoloElEstilo : public TDelegadoAlineado {
    public:
        using TDelegadoAlineado::TDelegadoAlineado;
        void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
        {
            QStyledItemDelegate::paint(p, o, i);
        }
    };
    enum Donde { Lista, Ventana, Aplicacion };
    const struct {
        QString hoja;
        Donde donde;
        bool alternadas;
    } casos[] = {
        {QString(), Lista, false},
        {QString(), Lista, true},
        {hoja_cuadricula(), Lista, false},
        {hoja_cuadricula(), Lista, true},
        {hoja_cuadricula(false), Lista, true},
        {hoja_cuadricula(), Ventana, false},
        {hoja_cuadricula(), Aplicacion, true},
        // a sheet of a window that says nothing of lists
        {QStringLiteral("QLabel { color: red; }"), Ventana, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.hoja.toStdString() + " en " + std::to_string(int(caso.donde)) + (caso.alternadas ? " alternadas" : ""));
        QWidget ventana;
        auto* l = new TListViewEx(&ventana);
        if (caso.donde == Lista)
            l->setStyleSheet(caso.hoja);
        else if (caso.donde == Ventana)
            ventana.setStyleSheet(caso.hoja);
        else
            qApp->setStyleSheet(caso.hoja);
        l->setAlternatingRowColors(caso.alternadas);
        l->resize(520, 200);
        l->setHeaderLabels({"Guia", "Consignatario", "Peso", "Estado"});
        l->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        l->setColumnWidth(0, 110);
        l->setColumnWidth(1, 150);
        l->setColumnWidth(2, 70);
        QPixmap icono(16, 16);
        icono.fill(Qt::darkGreen);
        QTreeWidgetItem* a = agrego_fila(l, "729-10000001", {"CONSIGNATARIO PEÑA CON UN NOMBRE MUY LARGO", "1.234,500", "Numerada"});
        a->setIcon(0, QIcon(icono));
        QTreeWidgetItem* b = agrego_fila(l, "729-10000002", {"Ana", "0,250", ""});
        b->setCheckState(0, Qt::Checked);
        b->setForeground(1, QBrush(Qt::red));
        QFont negrita = l->font();
        negrita.setBold(true);
        b->setFont(3, negrita);
        b->setText(3, "Con Errores (2): Peso bruto Incorrecto");
        QTreeWidgetItem* c = agrego_fila(l, "729-10000003", {"Ñandú S.A.", "12,000", "Pendiente"});
        c->setTextAlignment(3, Qt::AlignHCenter | Qt::AlignVCenter);
        c->setBackground(1, QBrush(QColor(0xff, 0xf3, 0xc4)));
        agrego_fila(l, "", {"", "", ""});
        // plain rows, most of a long list
        for (int i = 4; i < 9; ++i)
            agrego_fila(l, QStringLiteral("729-1000000%1").arg(i), {QStringLiteral("CLIENTE %1").arg(i), "1,500", "Ingresada"});
        a->setForeground(2, QBrush(Qt::blue));
        // the current row (with its focus frame) is not the chosen one
        l->setCurrentItem(c, 0, QItemSelectionModel::NoUpdate);
        b->setSelected(true);

        const QImage propia = l->grab().toImage();
        l->setItemDelegate(new SoloElEstilo(l));
        const QImage estilo = l->grab().toImage();
        if (caso.donde == Aplicacion)
            qApp->setStyleSheet(QString());
        ASSERT_EQ(propia.size(), estilo.size());
        int distintos = 0;
        for (int y = 0; y < propia.height(); ++y)
            for (int x = 0; x < propia.width(); ++x)
                distintos += propia.pixel(x, y) != estilo.pixel(x, y);
        if (distintos > 0) {
            propia.save(QDir::temp().filePath("celdas_propias.png"));
            estilo.save(QDir::temp().filePath("celdas_estilo.png"));
        }
        EXPECT_EQ(distintos, 0) << "ver celdas_propias.png y celdas_estilo.png en " << QDir::tempPath().toStdString();
    }
}

// What a row keeps beside its texts is answered as the item's roles, in
// column 0 only; the same roles of other columns, and every other role, the
// item keeps as any item does.
TEST(FilaCompacta, RolesYTextosComoCualquierItem)
{
    QTreeWidget t;
    t.setColumnCount(5);
    QTreeWidgetItem* it = agrego_fila(&t, "cap", {"uno", "dos"}, 4, 77, QStringLiteral("d"));
    EXPECT_EQ(it->type(), TFila::tipo);
    EXPECT_EQ(it->columnCount(), 3);
    EXPECT_EQ(it->data(0, rol_id), QVariant(77));
    EXPECT_EQ(it->data(0, rol_imagen), QVariant(4));
    EXPECT_EQ(it->data(0, Qt::EditRole).toString(), "cap");
    EXPECT_FALSE(it->data(3, Qt::DisplayRole).isValid());
    EXPECT_EQ(texto_celda(it, 2), "dos");
    EXPECT_EQ(texto_celda(it, 3), "");

    // a text past the last column widens the row, and the ones between are empty
    it->setText(4, "cuatro");
    EXPECT_EQ(it->columnCount(), 5);
    EXPECT_EQ(texto_celda(it, 4), "cuatro");
    EXPECT_EQ(it->text(3), "");
    it->setData(0, Qt::EditRole, 12); // a value given for a text is kept as its text
    EXPECT_EQ(it->text(0), "12");

    // an id in another column is that column's own value
    it->setData(1, rol_id, 5);
    EXPECT_EQ(id_fila(it), 77);
    EXPECT_EQ(it->data(1, rol_id), QVariant(5));
    it->setData(0, rol_id, 78);
    fijo_imagen_fila(it, 9);
    it->setData(0, rol_dato, QVariant());
    EXPECT_EQ(id_fila(it), 78);
    EXPECT_EQ(imagen_fila(it), 9);
    EXPECT_FALSE(dato_fila(it).isValid());
    it->setData(0, rol_imagen, QVariant());
    EXPECT_EQ(imagen_fila(it), -1);

    it->setCheckState(0, Qt::Checked);
    it->setTextAlignment(2, Qt::AlignRight);
    it->setForeground(1, Qt::red);
    it->setToolTip(0, "ayuda");
    EXPECT_EQ(it->checkState(0), Qt::Checked);
    EXPECT_EQ(it->textAlignment(2), int(Qt::AlignRight));
    EXPECT_EQ(it->foreground(1).color(), QColor(Qt::red));
    EXPECT_EQ(it->toolTip(0), "ayuda");
    EXPECT_EQ(it->columnCount(), 5) << "otros roles no cambian el ancho de la fila";
    EXPECT_EQ(it->text(2), "dos");
}

// Rows of one width start alike; what is set on one of them stays its own.
TEST(FilaCompacta, LoQueSeFijaEnUnaFilaNoPasaALasDemas)
{
    QTreeWidget t;
    t.setColumnCount(3);
    QTreeWidgetItem* a = agrego_fila(&t, "a", {"1", "2"});
    QTreeWidgetItem* b = agrego_fila(&t, "b", {"3", "4"});
    a->setCheckState(0, Qt::Checked);
    a->setIcon(1, QIcon());
    a->setText(5, "largo");
    EXPECT_EQ(a->columnCount(), 6);
    EXPECT_EQ(b->columnCount(), 3);
    EXPECT_FALSE(b->data(0, Qt::CheckStateRole).isValid());
    QTreeWidgetItem* c = agrego_fila(&t, "c", {"5", "6"});
    EXPECT_EQ(c->columnCount(), 3);
    EXPECT_FALSE(c->data(0, Qt::CheckStateRole).isValid());
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    b->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(b->checkState(0), Qt::Unchecked);
}

// A copy is a row of its own: everything the row had, and nothing shared.
TEST(FilaCompacta, LaCopiaEsOtraFilaIgual)
{
    QTreeWidget t;
    t.setColumnCount(3);
    QTreeWidgetItem* it = agrego_fila(&t, "cap", {"uno", "dos"}, 2, 7, 1.5);
    it->setCheckState(0, Qt::Checked);
    it->setTextAlignment(1, Qt::AlignRight);
    it->addChild(agrego_fila(nullptr, "hija", {"h1"}, -1, 8));

    std::unique_ptr<QTreeWidgetItem> copia(it->clone());
    EXPECT_EQ(copia->type(), TFila::tipo);
    EXPECT_EQ(copia->columnCount(), 3);
    EXPECT_EQ(copia->text(2), "dos");
    EXPECT_EQ(id_fila(copia.get()), 7);
    EXPECT_EQ(imagen_fila(copia.get()), 2);
    EXPECT_EQ(dato_fila(copia.get()).toDouble(), 1.5);
    EXPECT_EQ(copia->checkState(0), Qt::Checked);
    EXPECT_EQ(copia->textAlignment(1), int(Qt::AlignRight));
    ASSERT_EQ(copia->childCount(), 1);
    EXPECT_EQ(id_fila(copia->child(0)), 8);
    EXPECT_NE(copia->child(0), it->child(0));

    copia->setText(1, "otro");
    copia->setData(0, rol_id, 70);
    copia->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(it->text(1), "uno");
    EXPECT_EQ(id_fila(it), 7);
    EXPECT_EQ(it->checkState(0), Qt::Checked);
}

// A cell too long to show is cut for the eye and keeps its whole text as its
// value, through a copy, a sort and an exchange of rows; a new text lets go
// of the old one's value, and a number set as a cell's value is what the
// cell stands for.
TEST(FilaCompacta, LaCeldaCortadaGuardaSuTextoEntero)
{
    const QString largo = QString(600, QLatin1Char('a')) + QStringLiteral("FIN");
    TListViewEx t;
    t.setColumnCount(3);
    t.setTagColumna(1, tcTexto);
    t.setSorted(true);
    QTreeWidgetItem* it = agrego_fila(&t, "b", {largo, "1,500"});
    it->setData(2, rol_valor, 1.4999);
    QTreeWidgetItem* otra = agrego_fila(&t, largo, {"corto", "2"});
    EXPECT_LT(it->text(1).size(), largo.size());
    EXPECT_EQ(valor_celda(it, 1).toString(), largo);
    EXPECT_EQ(valor_celda(otra, 0).toString(), largo);
    EXPECT_EQ(valor_celda(otra, 1).toString(), "corto") << "a cell with no value stands for its text";
    EXPECT_EQ(valor_celda(it, 2).toDouble(), 1.4999);
    EXPECT_EQ(valor_celda(it, 7).toString(), "");

    std::unique_ptr<QTreeWidgetItem> copia(it->clone());
    EXPECT_EQ(valor_celda(copia.get(), 1).toString(), largo);
    EXPECT_EQ(valor_celda(copia.get(), 2).toDouble(), 1.4999);

    t.ListViewExColumnClick(1);
    ASSERT_EQ(t.topLevelItem(0), it) << "the cut text sorts as shown";
    EXPECT_EQ(valor_celda(t.topLevelItem(0), 1).toString(), largo);

    intercambio_items(it, otra);
    EXPECT_EQ(valor_celda(otra, 1).toString(), largo);
    EXPECT_EQ(valor_celda(otra, 2).toDouble(), 1.4999);
    EXPECT_EQ(valor_celda(it, 0).toString(), largo);
    EXPECT_EQ(valor_celda(it, 2).toString(), "2");

    otra->setText(1, "nuevo");
    otra->setText(2, "3,000");
    EXPECT_EQ(valor_celda(otra, 1).toString(), "nuevo");
    EXPECT_EQ(valor_celda(otra, 2).toString(), "3,000");
    otra->setText(1, largo + "2");
    EXPECT_EQ(valor_celda(otra, 1).toString(), largo + "2");
}

// A change to a row's text or roles reaches the view: a list that sorts
// itself moves the row, and an unchanged value announces nothing.
TEST(FilaCompacta, UnCambioLlegaALaVista)
{
    QTreeWidget t;
    t.setColumnCount(2);
    for (const char* c : {"b", "c", "d"})
        agrego_fila(&t, c, {QStringLiteral("x")}, -1, c[0]);
    t.setSortingEnabled(true);
    t.sortByColumn(0, Qt::AscendingOrder);
    t.resize(300, 200);
    t.show();
    QSignalSpy cambios(t.model(), &QAbstractItemModel::dataChanged);

    QTreeWidgetItem* d = t.topLevelItem(2);
    d->setText(0, "a");
    EXPECT_EQ(t.topLevelItem(0), d) << "la lista ordenada vio el texto nuevo";
    EXPECT_EQ(t.model()->index(0, 0).data().toString(), "a");
    EXPECT_EQ(cambios.size(), 1);
    d->setText(0, "a");
    d->setData(0, rol_id, int('d'));
    EXPECT_EQ(cambios.size(), 1) << "nada cambio";
    d->setData(0, rol_imagen, 3);
    EXPECT_EQ(cambios.size(), 2);
    EXPECT_EQ(t.model()->index(0, 0).data(rol_imagen).toInt(), 3);

    // Qt's own sort compares the texts the rows answer, and moves roles along
    t.sortByColumn(0, Qt::DescendingOrder);
    QList<int> orden;
    for (int i = 0; i < t.topLevelItemCount(); ++i)
        orden << id_fila(t.topLevelItem(i));
    EXPECT_EQ(orden, (QList<int>{'c', 'b', 'd'}));
    EXPECT_EQ(imagen_fila(t.topLevelItem(2)), 3);
}

TEST_F(ListViewExTest, MarcoTodos)
{
    marco_todos_ex(&l, true);
    EXPECT_EQ(marcadas(l).size(), 5);
    marco_todos_ex(&l, false);
    EXPECT_TRUE(marcadas(l).isEmpty());
    marco_todos_ex(nullptr, true);
}

} // namespace
