#include "ListViewEx.h"

#include <QHeaderView>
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

TEST_F(ListViewExTest, MarcoTodos)
{
    marco_todos_ex(&l, true);
    EXPECT_EQ(marcadas(l).size(), 5);
    marco_todos_ex(&l, false);
    EXPECT_TRUE(marcadas(l).isEmpty());
    marco_todos_ex(nullptr, true);
}

} // namespace
