// The six child lists of a waybill, on both engines.

#include "test_conocimiento_comun.h"

#include "ListViewEx.h"
#include "obj_Paises.h"

#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class ListasConocimientoTest : public PruebaConocimiento {};
KORVANDA_MOTORES(ListasConocimientoTest);

TEST_P(ListasConocimientoTest, ElOrdenGuardadoEsLaPosicionEnLaLista)
{
    lleno(*c, 1, QStringLiteral("X"), 3);
    for (int i = 0; i < 3; ++i) {
        // Deliberately wrong orders, 70 to 72 for the goods and 0 for the payments, so that 1,2,3
        // in the database can have come from the positions alone.
        c->mercaderias->get_item(i)->orden = 70 + i;
        c->pagos->get_item(i)->orden = 0;
    }
    ASSERT_EQ(c->salvo(), 1);
    // Joins a column's values in ascending order, read from the whole table. There is no filter by
    // waybill, so the expected texts hold while a single waybill is stored.
    auto ordenes = [&](const QString& tabla, const QString& columna) {
        TQndQuery q(db.get());
        q.SQL << QStringLiteral("select ") + columna + QStringLiteral(" from ") + tabla + QStringLiteral(" order by ") + columna;
        q.Open();
        QStringList l;
        for (; !q.Eof(); q.Next())
            l << q.Fields(0).AsString();
        return l.join(QLatin1Char(','));
    };
    EXPECT_EQ(ordenes(QStringLiteral("CONOC_MERCADERIAS"), QStringLiteral("orden")), QStringLiteral("1,2,3"));
    EXPECT_EQ(ordenes(QStringLiteral("CONOC_PAGOS"), QStringLiteral("orden")), QStringLiteral("1,2,3"));
    EXPECT_EQ(ordenes(QStringLiteral("PARTIDAS_ARANC"), QStringLiteral("Orden")), QStringLiteral("1,2,3"));
    // Associations are numbered from 0, unlike the goods, payments and tariff lines, which start
    // at 1.
    EXPECT_EQ(ordenes(QStringLiteral("CONOC_ASOC"), QStringLiteral("orden")), QStringLiteral("0,1,2"));
    // images keep their own sequence
    EXPECT_EQ(ordenes(QStringLiteral("CONOC_IMAGENES"), QStringLiteral("secuencial")), QStringLiteral("10,11,12"));

    // A separate list reads the rows back, so the checks see what was stored and not the orders
    // left in the saved object.
    __mercaderias m(db.get());
    m.cargo(1);
    ASSERT_EQ(m.count(), 3);
    EXPECT_EQ(m.get_item(2)->orden, 3);
    EXPECT_EQ(m.get_item(2)->conocimiento, 1);
}

TEST_P(ListasConocimientoTest, NumeradoDosEsNumeradoSoloEnLasPartidas)
{
    // Most of these inserts give values by position, so the column order matters: here numerado
    // (2) comes before estado (9), while in the goods, payments, images and VUCE rows estado comes
    // first.
    ejecuto(QStringLiteral("insert into PARTIDAS_ARANC values (1, 1, '0101', 840, 'A', 2, 9)"));
    ejecuto(QStringLiteral("insert into CONOC_MERCADERIAS values (1, 1, '1', 'd', 'A', 9, 2, 840, 1, 1.5, 1)"));
    ejecuto(QStringLiteral("insert into CONOC_PAGOS values (1, 1, 'C', 'VISA', '1234', 'A', 9, 2)"));
    ejecuto(QStringLiteral("insert into CONOC_ASOC (idcono, orden, numerado) values (1, 0, 2)"));
    ejecuto(QStringLiteral("insert into CONOC_IMAGENES values (1, 1, 1, 'A', 9, 2)"));
    ejecuto(QStringLiteral("insert into CONOC_VUCE values (1, 'C', 'N', 1, 1, 1, 1, 'A', 9, 2)"));
    __partidas p(db.get());
    p.cargo(1);
    __mercaderias m(db.get());
    m.cargo(1);
    __pagos g(db.get());
    g.cargo(1);
    __asociaciones a(db.get());
    a.cargo(1);
    __imagenes i(db.get());
    i.cargo(1);
    __vuces v(db.get());
    v.cargo(1);
    // Checked fatally first, because the next line reads item 0.
    ASSERT_EQ(p.count(), 1);
    EXPECT_TRUE(p.getitem(0)->numerado);
    for (bool numerado : {m.get_item(0)->numerado, g.get_item(0)->numerado, a.get_item(0)->numerado,
                          i.get_item(0)->numerado, v.get_item(0)->numerado})
        EXPECT_FALSE(numerado);
}

// Rows a waybill deleted by other means left under its key never join the
// lists of the new waybill that takes that key; the next new waybill, with no
// such rows, keeps its lists and the first one's.
TEST_P(ListasConocimientoTest, UnaGuiaNuevaNoTomaFilasDejadasBajoSuClave)
{
    // Both leftover rows sit under key 1, the key the first new waybill will get, and carry a 9 as
    // their order or line, which two rows from lleno cannot produce.
    ejecuto(QStringLiteral("insert into PARTIDAS_ARANC values (1, 9, '0101', 840, 'A', 0, 0)"));
    ejecuto(QStringLiteral("insert into CONOC_VUCE values (1, 'C', 'N', 9, 1, 1, 1, 'A', 0, 0)"));
    // Loads three of the lists afresh for one waybill and returns their sizes as text, so one
    // comparison covers them and a failure shows all three.
    auto filas = [&](int guia) {
        __partidas p(db.get());
        p.cargo(guia);
        __vuces v(db.get());
        v.cargo(guia);
        __mercaderias m(db.get());
        m.cargo(guia);
        return QStringLiteral("%1 %2 %3").arg(p.count()).arg(v.count()).arg(m.count());
    };
    lleno(*c, 1, QStringLiteral("X"), 2);
    // The returned key has to be 1, or the new waybill would not meet the leftover rows and the
    // test would prove nothing.
    ASSERT_EQ(c->salvo(), 1);
    // A leftover that joined the lists would make this "3 3 2", as no leftover was put among the
    // goods.
    EXPECT_EQ(filas(1), QStringLiteral("2 2 2"));
    // The stale line is gone from the table itself, not just passed over when loading.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from PARTIDAS_ARANC where Orden=9")), 0);
    __conocimiento otra(db.get(), true);
    lleno(otra, 2, QStringLiteral("Y"), 2);
    ASSERT_EQ(otra.salvo(), 2);
    EXPECT_EQ(filas(2), QStringLiteral("2 2 2"));
    // Read again after the second save, to show that storing waybill 2 left the rows of waybill 1
    // alone.
    EXPECT_EQ(filas(1), QStringLiteral("2 2 2"));
}

TEST_P(ListasConocimientoTest, VuceYAsociacionesDevuelvenLoGuardado)
{
    lleno(*c, 1, QStringLiteral("X"), 2);
    // Set before saving so that the false read back at the end means the mark was dropped, not
    // that it was never there.
    c->Asoc->get_item(0)->es_dst = true;
    ASSERT_EQ(c->salvo(), 1);
    __vuces v(db.get());
    v.cargo(1);
    ASSERT_EQ(v.count(), 2);
    // CONOC_VUCE has no order column, so the row is picked by its line number instead of trusting
    // its place in the loaded list.
    const __vuce* l = v.get_item(0)->linea == 1 ? v.get_item(0) : v.get_item(1);
    EXPECT_EQ(l->idConoc, 1);
    EXPECT_EQ(l->codigo, QStringLiteral("V0"));
    EXPECT_EQ(l->numero, raro(QStringLiteral("VUCE-0")));
    // Row 0 of lleno: 2.5 * 1, 100.125 + 0 and 0.75 * 1.
    EXPECT_DOUBLE_EQ(l->cantidad, 2.5);
    EXPECT_DOUBLE_EQ(l->valor, 100.125);
    EXPECT_DOUBLE_EQ(l->peso, 0.75);

    __asociaciones a(db.get());
    a.cargo(1);
    ASSERT_EQ(a.count(), 2);
    EXPECT_EQ(a.get_item(1)->numero_doc, QStringLiteral("D'1&ñ"));
    // Row 1 of lleno: 1.5 + 1 gives 2.5, and the row number also shows up in the document text and
    // the series.
    EXPECT_DOUBLE_EQ(a.get_item(1)->cantidad, 2.5);
    EXPECT_EQ(a.get_item(1)->ano_prese, 2024);
    EXPECT_EQ(a.get_item(1)->nume_serie, 1);
    // the D.S.T. mark has no column
    EXPECT_FALSE(a.get_item(0)->es_dst);
}

TEST_P(ListasConocimientoTest, CambioOperacionMarcaTodasLasFilasDelConocimiento)
{
    lleno(*c, 1, QStringLiteral("A"), 2);
    ASSERT_EQ(c->salvo(), 1);
    lleno(*c, 1, QStringLiteral("B"), 2);
    // One association of waybill 2 gets operation "B"; the other three across both waybills keep
    // the "A" from lleno, so a change limited to "B" can be told from one that touches them all.
    c->Asoc->get_item(1)->operacion = QStringLiteral("B");
    ASSERT_EQ(c->salvo(), 2);

    // The lists below are built without a connection, so the global one is pointed at this test's
    // database before they are.
    g::base_datos = db.get();
    __mercaderias m;
    // The goods already have state 9 from lleno; what changes is numerado, which was 1 on the
    // second row and has to become 0.
    m.cambio_operacion(2, 9, 0);
    __pagos g;
    g.cambio_operacion(2, 9, 0);
    __asociaciones a;
    // Here the third argument is an operation that selects rows, not a new numerado as in the two
    // calls above.
    a.cambio_operacion(2, 4, QStringLiteral("B"));

    EXPECT_EQ(valor(QStringLiteral("select count(*) from CONOC_MERCADERIAS where idCono=2 and estado=9 and numerado=0")), QStringLiteral("2"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from CONOC_PAGOS where idCono=2 and estado=9 and numerado=0")), QStringLiteral("2"));
    // Waybill 1 must keep the state 3 and numerado 1 that lleno gave its payments, which shows
    // that the change is bound to the key.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from CONOC_PAGOS where idCono=1 and estado=3 and numerado=1")), QStringLiteral("2"));
    // Positions start at 0 in this table, so order 1 is the second association, the one set to
    // "B".
    EXPECT_EQ(valor(QStringLiteral("select orden from CONOC_ASOC where idCono=2 and estado=4")), QStringLiteral("1"));
    EXPECT_EQ(valor(QStringLiteral("select count(*) from CONOC_ASOC where estado=4")), QStringLiteral("1"));
}

TEST(ListasConocimiento, ValidezDeTiposYEmisoresDePago)
{
    __pagos p;
    struct Caso {
        const char* texto;
        bool tipo, emisor;
    };
    // Matching is exact: a lower-case letter or a trailing blank is enough to be refused. No text
    // is both a type and an issuer, and the empty text is neither.
    const Caso casos[] = {{"C", true, false},    {"D", true, false},     {"O", true, false},
                          {"c", false, false},   {"", false, false},     {"X", false, false},
                          {"AMER", false, true}, {"DINE", false, true},  {"MAST", false, true},
                          {"VISA", false, true}, {"OTRO", false, true},  {"visa", false, false},
                          {"VISA ", false, false}, {"AMEX", false, false}};
    for (const Caso& k : casos) {
        EXPECT_EQ(p.esUnTipoValido(QString::fromUtf8(k.texto)), k.tipo) << k.texto;
        EXPECT_EQ(p.esUnEmisorValido(QString::fromUtf8(k.texto)), k.emisor) << k.texto;
    }
    __mercaderias m;
    // Goods types are accepted far more freely than payment types: the empty text and a letter
    // pass as well.
    for (const char* t : {"", "0", "22", "x"})
        EXPECT_TRUE(m.esUnTipoValido(QString::fromUtf8(t)));
}

TEST(ListasConocimiento, BusquedasDevuelvenLaUltimaCoincidencia)
{
    __pagos p;
    // The first and third payments are identical, so a search for 1111 has two candidates, at
    // positions 0 and 2.
    for (const char* d : {"1111", "2222", "1111"}) {
        auto* g = p.add();
        g->formaDePago = QStringLiteral("C");
        g->emisor = QStringLiteral("VISA");
        g->tarjeta = QString::fromUtf8(d);
    }
    // Compares pointers, so it tells which of the two equal payments was returned; comparing their
    // fields could not.
    EXPECT_EQ(p.get_Pago(QStringLiteral("C"), QStringLiteral("VISA"), QStringLiteral("1111")), p.get_item(2));
    EXPECT_EQ(p.get_Pago(QStringLiteral("C"), QStringLiteral("VISA"), QStringLiteral("2222")), p.get_item(1));
    // All three keys have to match, and case counts: the right issuer and card with a lower-case
    // "c" find nothing.
    EXPECT_EQ(p.get_Pago(QStringLiteral("c"), QStringLiteral("VISA"), QStringLiteral("1111")), nullptr);
    EXPECT_EQ(p.get_Pago(QStringLiteral("C"), QStringLiteral("MAST"), QStringLiteral("1111")), nullptr);

    __mercaderias m;
    for (const char* t : {"3", "5", "3"})
        m.add()->tipoDeMercaderia = QString::fromUtf8(t);
    EXPECT_EQ(m.get_merca(QStringLiteral("3")), m.get_item(2));
    EXPECT_EQ(m.get_merca(QStringLiteral("5")), m.get_item(1));
    EXPECT_EQ(m.get_merca(QStringLiteral("7")), nullptr);
    // Deletes by position: item 1 is the "5", which leaves the two "3" entries and makes the
    // search for "5" come back null.
    m.Delete(1);
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(m.get_merca(QStringLiteral("5")), nullptr);
}

TEST(ListasConocimiento, UnItemNuevoEstaVacio)
{
    __asociaciones a;
    const __asociacion* x = a.add();
    EXPECT_EQ(x->tipo_doc, 0);
    EXPECT_EQ(x->cantidad, 0.0);
    EXPECT_TRUE(x->numero_doc.isEmpty());
    EXPECT_FALSE(x->numerado);
    EXPECT_FALSE(x->es_dst);
    __vuces v;
    EXPECT_EQ(v.add()->peso, 0.0);
    // add both returns the item and puts it in the list, so the count is already 1.
    EXPECT_EQ(v.count(), 1);
}

// The tariff-line dialog's rows: tariff code and country name.
void filas(QTreeWidget& vista, const QList<QPair<QString, QString>>& f)
{
    // Clearing first lets the same view be filled again without keeping earlier rows.
    vista.clear();
    for (const auto& [partida, pais] : f) {
        // Giving the tree as parent appends the item and hands its ownership to the tree, so
        // nothing is deleted here.
        auto* it = new QTreeWidgetItem(&vista);
        it->setText(0, partida);
        it->setText(1, pais);
    }
}

// Gives the tariff-line tests two lines in memory and the countries object that turns codes into
// names and back. Both objects are reached through globals, which SetUp sets before a test runs;
// cargo_lista needs the names to show a line and salvo_lista needs the codes to match one.
class PartidasTest : public PruebaConocimiento {
protected:
    void SetUp() override
    {
        PruebaConocimiento::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g::base_datos = db.get();
        paises = std::make_unique<TPaises>(db.get());
        g::paises = paises.get();
        // one numbered line, one not numbered
        auto* a = p.add();
        a->partida = QStringLiteral("0101");
        a->pais_origen = 840;
        // The operation starts empty on both lines, so a letter found later was put there by
        // salvo_lista.
        a->operacion = QString();
        a->numerado = true;
        a->estado = 3;
        auto* b = p.add();
        b->partida = QStringLiteral("0202");
        b->pais_origen = 156;
        b->operacion = QString();
        b->numerado = false;
        b->estado = 0;
    }
    void TearDown() override
    {
        // The global is cleared before its object is destroyed, so it does not dangle, and the
        // countries go before the base class cleans up because they were built on its connection.
        g::paises = nullptr;
        paises.reset();
        PruebaConocimiento::TearDown();
    }
    std::unique_ptr<TPaises> paises;
    __partidas p;
};
KORVANDA_MOTORES(PartidasTest);

TEST_P(PartidasTest, CargoListaMuestraPartidaPaisYEstado)
{
    QTreeWidget vista;
    vista.setColumnCount(2);
    p.cargo_lista(&vista);
    ASSERT_EQ(vista.topLevelItemCount(), 2);
    EXPECT_EQ(vista.topLevelItem(0)->text(0), QStringLiteral("0101"));
    EXPECT_EQ(vista.topLevelItem(0)->text(1), QStringLiteral("ESTADOS UNIDOS"));
    // The row's image carries the line's state, here the 3 of the numbered line.
    EXPECT_EQ(imagen_fila(vista.topLevelItem(0)), 3);
    EXPECT_EQ(vista.topLevelItem(1)->text(1), QStringLiteral("CHINA"));
    // filling it again replaces the rows
    p.cargo_lista(&vista);
    EXPECT_EQ(vista.topLevelItemCount(), 2);
}

TEST_P(PartidasTest, SalvoListaIgualMarcaTodoModificado)
{
    QTreeWidget vista;
    vista.setColumnCount(2);
    p.cargo_lista(&vista);
    p.salvo_lista(&vista);
    ASSERT_EQ(p.count(), 2);
    // A line found again in the view is marked "M" whether or not anything in it changed, and
    // keeps its state and its numerado.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(p.getitem(i)->operacion, QStringLiteral("M"));
    EXPECT_EQ(p.getitem(0)->estado, 3);
    EXPECT_TRUE(p.getitem(0)->numerado);
    EXPECT_EQ(p.getitem(1)->estado, 0);
}

TEST_P(PartidasTest, SalvoListaVaciaQuitaLoNoNumeradoYDaDeBajaLoNumerado)
{
    QTreeWidget vista;
    p.salvo_lista(&vista);
    // The numbered line stays as a deletion, operation "B" with state 9, while the line that was
    // not numbered is dropped from the list at once.
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(p.getitem(0)->partida, QStringLiteral("0101"));
    EXPECT_EQ(p.getitem(0)->operacion, QStringLiteral("B"));
    EXPECT_EQ(p.getitem(0)->estado, 9);
    EXPECT_TRUE(p.getitem(0)->numerado);
}

TEST_P(PartidasTest, SalvoListaAgregaLasNuevas)
{
    QTreeWidget vista;
    vista.setColumnCount(2);
    // same code, other country: a new line, and the old one goes
    filas(vista, {{QStringLiteral("0101"), QStringLiteral("ESTADOS UNIDOS")},
                  {QStringLiteral("0202"), QStringLiteral("URUGUAY")},
                  {QStringLiteral("0303"), QStringLiteral("CHINA")}});
    p.salvo_lista(&vista);
    // Two lines to begin with, less 0202 from China, plus the two new ones, makes three. The kept
    // line stays first and the new ones follow in the order of the view.
    ASSERT_EQ(p.count(), 3);
    EXPECT_EQ(p.getitem(0)->operacion, QStringLiteral("M"));
    EXPECT_EQ(p.getitem(1)->partida, QStringLiteral("0202"));
    EXPECT_EQ(p.getitem(1)->pais_origen, 858);
    EXPECT_EQ(p.getitem(2)->partida, QStringLiteral("0303"));
    EXPECT_EQ(p.getitem(2)->pais_origen, 156);
    // Starts at 1 because item 0 is the old line, which was modified and not added.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(p.getitem(i)->operacion, QStringLiteral("A"));
        EXPECT_EQ(p.getitem(i)->estado, 9);
        EXPECT_FALSE(p.getitem(i)->numerado);
    }
}

} // namespace
