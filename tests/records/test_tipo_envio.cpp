/*
 * Fills TIPO_ENVIOS with known shipment types and checks how __tipo_envio picks one, names it,
 * lists it and judges a declared value against it. A type holds for one direction (0 entry, 1
 * exit), a band of dollars, a band of weight and a span of dates. Building a __tipo_envio also
 * brings an older table up to date, so tests that begin with such a table prepare it before the
 * object. The value check needs the currency and rate catalogues in the globals for amounts that
 * are not in dollars.
 */
#include "test_catalogos_comun.h"

#include "ListViewEx.h"
#include "cou_tipo_cambio.h"
#include "cou_tipo_envio.h"
#include "ob_tipocambio.h"
#include "obj_Monedas.h"
#include "ayuda_registros.h"
#include "tablas_prueba.h"

#include <QComboBox>
#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class TipoEnvioTest : public PruebaBaseNueva {
protected:
    void SetUp() override
    {
        PruebaBaseNueva::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // the rows of each test, and nothing else
        ejecuto("delete from TIPO_ENVIOS where 1 = 1");
    }
    // Adds one type. The texts go between quotes as they are, so they must hold no apostrophe; the
    // weights go in bare, as numbers, and the dates are written yyyyMMdd.
    void tipo(int codigo, int dir, const char* texto, const char* letra, double minimo, double maximo, int aplica,
              const char* minpeso, const char* maxpeso, const char* desde, const char* hasta)
    {
        // Each arg call fills the lowest markers still free, so the order of the calls must follow
        // the columns. The amounts are written with two fixed decimals because a plain arg would
        // turn 99999999 into 1e+08.
        ejecuto(QStringLiteral("insert into TIPO_ENVIOS (codigo, tipo, texto, codigoDNA, minimo, maximo, aplica_cliente, "
                               "minpeso, maxpeso, DESDE, HASTA) values (%1, %2, '%3', '%4', %5, %6, %7, %8, %9, '%10', '%11')")
                    .arg(codigo).arg(dir).arg(QString::fromUtf8(texto), letra, QString::number(minimo, 'f', 2),
                         QString::number(maximo, 'f', 2)).arg(aplica).arg(minpeso, maxpeso, desde, hasta));
    }
    // the exit types around the change of 24 April 2018, and two entry types
    void tipos_de_la_tabla()
    {
        // Types 1 and 2 overlap: 40 dollars fit both bands, and the classifier has to choose.
        tipo(1, 0, "ENVIOS HASTA U$S 50", "B", 0, 50, 1, "0", "999999", "20000101", "20400101");
        tipo(2, 0, "ENVIOS DE CORTESIA", "C", 0, 200, 0, "0", "999999", "20000101", "20400101");
        tipo(5, 1, "EXPORTACION", "E", 0, 1000, 0, "0", "999999", "20000101", "20180423");
        tipo(7, 1, "ENVIOS DE MAS DE U$S 1000", "F", 1000.01, 9999999, 0, "0", "999999", "20000101", "20180423");
        tipo(11, 1, "EXPORTACION DEX", "I", 0, 200, 0, "0", "20", "20180424", "20400101");
        // With maxpeso 0 this type takes no shipment whose weight is given, yet it is still chosen
        // when the weight is 0.
        tipo(12, 1, "EXPORTACION NO DEX", "F", 0, 99999999, 0, "0", "0", "20180424", "20400101");
    }
};
KORVANDA_MOTORES(TipoEnvioTest);

TEST_P(TipoEnvioTest, AgregaLasColumnasDePesoUnaSolaVez)
{
    ejecuto("drop table TIPO_ENVIOS");
    creo_tablas_antiguas(db.get(), {"TIPO_ENVIOS"});
    ejecuto("insert into TIPO_ENVIOS (codigo, tipo, texto, codigoDNA, minimo, maximo, aplica_cliente, DESDE, HASTA) "
            "values (1, 0, 'A', 'B', 0, 50, 0, '20000101', '20400101')");
    ejecuto("insert into TIPO_ENVIOS (codigo, tipo, texto, codigoDNA, minimo, maximo, aplica_cliente, DESDE, HASTA) "
            "values (11, 1, 'EXPORTACION DEX', 'I', 0, 200, 0, '20180424', '20400101')");
    ContadorDDL ddl(db.get(), es_postgres());
    // The constructor itself adds the missing weight columns and fills them: 0 to 999999 for type
    // 1, but 0 to 20 for type 11.
    __tipo_envio primero(db.get());
    EXPECT_GT(ddl.cambios(), 0);
    EXPECT_EQ(entero("select maxpeso from TIPO_ENVIOS where codigo=1"), 999999);
    EXPECT_EQ(entero("select minpeso from TIPO_ENVIOS where codigo=1"), 0);
    EXPECT_EQ(entero("select maxpeso from TIPO_ENVIOS where codigo=11"), 20);
    EXPECT_EQ(entero("select minpeso from TIPO_ENVIOS where codigo=11"), 0);

    // 7 is a value the constructor would not write, so filling the columns a second time would
    // show.
    ejecuto("update TIPO_ENVIOS set maxpeso=7 where codigo=1");
    ddl.reinicio();
    __tipo_envio segundo(db.get());
    EXPECT_EQ(ddl.cambios(), 0);
    EXPECT_EQ(entero("select maxpeso from TIPO_ENVIOS where codigo=1"), 7);
}

TEST_P(TipoEnvioTest, Clasificador)
{
    __tipo_envio t(db.get());
    tipos_de_la_tabla();
    // a type added later with a weight band starting at 20
    tipo(13, 1, "EXPORTACION PESADA", "F", 0, 500, 0, "20", "50", "20180424", "20400101");
    struct Caso {
        double valor;
        int dir;
        double peso;
        QDate fecha;
        int esperado;
    };
    const QDate d2019(2019, 1, 1);
    // Among the types that fit, the one with the lowest maximo wins: 150 dollars on exit fit 11
    // (to 200), 13 (to 500) and 12, so 11 is taken; at 25 kg 11 drops out and 13 follows. Both
    // ends of the value band and of the dates are inside, but a weight must be above minpeso and
    // at most maxpeso. Weight 0 leaves the weight out of the choice, which is why 200.01 at 0 kg
    // gives 13 although its band starts at 20. With no fit the answer is -1.
    const Caso casos[] = {
        {150, 1, 0, d2019, 11},                 // smallest band top wins
        {150, 1, 25, d2019, 13},                // 11 ends at 20 kg, 12 has maxpeso 0
        {600, 1, 25, d2019, -1},                // 13 ends at 500, 12 takes no weight
        {150, 1, 20, d2019, 11},                // weight equal to maxpeso fits
        {300, 1, 20, d2019, -1},                // weight equal to minpeso (20 of 13) does not
        {300, 1, 20.5, d2019, 13},
        {150, 1, 51, d2019, -1},
        {0, 1, 0, d2019, 11},                   // value equal to minimo fits
        {200, 1, 0, d2019, 11},                 // value equal to maximo fits
        {200.01, 1, 0, d2019, 13},
        {600, 1, 0, d2019, 12},
        {1500, 1, 0, QDate(2018, 4, 23), 7},    // the last day of 7
        {1500, 1, 0, QDate(2018, 4, 24), 12},   // the first day of 11 and 12
        {150, 1, 0, QDate(2018, 4, 23), 5},
        {150, 1, 0, QDate(2040, 1, 1), 11},     // HASTA is inside
        {150, 1, 0, QDate(2040, 1, 2), -1},
        {40, 0, 0, d2019, 1},
        {40, 0, 3, d2019, 1},
        {100, 0, 0, d2019, 2},
        {300, 0, 0, d2019, -1},
        {-1, 1, 0, d2019, -1},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(t.tipo_envio(c.valor, c.dir, c.peso, c.fecha), c.esperado)
            << "valor " << c.valor << " dir " << c.dir << " peso " << c.peso << " "
            << c.fecha.toString("yyyyMMdd").toStdString();
}

TEST_P(TipoEnvioTest, LaBaseNuevaYaTieneLasColumnasDePeso)
{
    ContadorDDL ddl(db.get(), es_postgres());
    __tipo_envio t(db.get());
    EXPECT_EQ(ddl.cambios(), 0);
}

TEST_P(TipoEnvioTest, FilaSinFechasNoValeNunca)
{
    __tipo_envio t(db.get());
    ejecuto("insert into TIPO_ENVIOS (codigo, tipo, texto, codigoDNA, minimo, maximo, aplica_cliente, minpeso, maxpeso) "
            "values (3, 0, 'SIN FECHAS', 'B', 0, 100, 0, 0, 100)");
    // The value and the weight are inside the bands, so only the absent dates can rule the row
    // out.
    EXPECT_EQ(t.tipo_envio(10, 0, 0, QDate(2020, 1, 1)), -1);
}

TEST_P(TipoEnvioTest, NombresLetrasYCodigos)
{
    __tipo_envio t(db.get());
    tipos_de_la_tabla();
    tipo(20, 0, "LETRA MINUSCULA", "b", 0, 10, 0, "0", "1", "20000101", "20400101");
    EXPECT_EQ(t.doy_nombre(11), "EXPORTACION DEX");
    EXPECT_EQ(t.doy_nombre(99), "NO DETERMINADO");
    EXPECT_EQ(t.doy_codigo_dna(11), "I");
    EXPECT_EQ(t.doy_codigo_dna(99), "");
    EXPECT_TRUE(t.declara_partidas(1));
    EXPECT_FALSE(t.declara_partidas(11));
    // Types 1 and 20 differ in the case of their letter, and only the capital "B" declares items.
    // A code that is not in the table counts as declaring them.
    EXPECT_FALSE(t.declara_partidas(20));
    EXPECT_TRUE(t.declara_partidas(99));
    EXPECT_EQ(t.doyNombrePorLetra("I"), "EXPORTACION DEX");
    EXPECT_EQ(t.doyNombrePorLetra("Z"), "NO DETERMINADO");
    EXPECT_EQ(t.doyNombrePorLetra("x' or '1'='1"), "NO DETERMINADO");
    EXPECT_EQ(t.doy_codigo("EXPORTACION DEX", 1), 11);
    // The name is right but belongs to the other direction, so there is no code.
    EXPECT_EQ(t.doy_codigo("EXPORTACION DEX", 0), -1);
    EXPECT_EQ(t.doy_codigo("exportacion dex", 1), -1);
    EXPECT_EQ(t.doy_codigo("", 1), -1);
}

TEST_P(TipoEnvioTest, CombosPorDireccionYFecha)
{
    __tipo_envio t(db.get());
    tipos_de_la_tabla();
    QComboBox c;
    c.addItem("viejo");
    // Direction -1 takes both: on this day types 1, 2, 11 and 12 are in force, while 5 and 7 have
    // ended. The earlier item is cleared, and each item carries its code as data.
    t.cargo_combo(&c, -1, QDate(2019, 1, 1));
    ASSERT_EQ(c.count(), 4);
    EXPECT_EQ(c.itemText(0), "ENVIOS HASTA U$S 50");
    EXPECT_EQ(c.itemData(3).toInt(), 12);
    EXPECT_EQ(c.itemData(2).toInt(), 11);
    t.cargo_combo(&c, 1, QDate(2018, 4, 23));
    ASSERT_EQ(c.count(), 2);
    EXPECT_EQ(c.itemText(1), "ENVIOS DE MAS DE U$S 1000");
    EXPECT_EQ(c.itemData(1).toInt(), 7);
}

TEST_P(TipoEnvioTest, ListaDeConfiguracion)
{
    __tipo_envio t(db.get());
    tipos_de_la_tabla();
    QTreeWidget l;
    agrego_fila(&l, "ya estaba");
    t.cargo_listview_config(&l, 0);
    ASSERT_EQ(l.topLevelItemCount(), 3); // appended, not cleared
    // The row that was there before is taken out, so the save below meets only rows the load made.
    l.takeTopLevelItem(0);
    const QTreeWidgetItem* a = l.topLevelItem(0);
    EXPECT_EQ(a->text(0), "ENVIOS HASTA U$S 50"); // by maximo
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(imagen_fila(a), 1);
    EXPECT_EQ(l.topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(imagen_fila(l.topLevelItem(1)), 2);

    // Only the ticks are changed, and the save goes by them: type 1 loses the mark and type 2
    // gains it, while type 11, of the other direction, stays at 0.
    l.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    l.topLevelItem(1)->setCheckState(0, Qt::Checked);
    t.salvo_listview_config(&l, 0);
    EXPECT_EQ(entero("select aplica_cliente from TIPO_ENVIOS where codigo=1"), 0);
    EXPECT_EQ(entero("select aplica_cliente from TIPO_ENVIOS where codigo=2"), 1);
    EXPECT_EQ(entero("select aplica_cliente from TIPO_ENVIOS where codigo=11"), 0);
}

TEST_P(TipoEnvioTest, ControlDelFOBEnCadaMoneda)
{
    __tipo_envio t(db.get());
    tipos_de_la_tabla();
    tipo(3, 0, "ENVIOS ENTRE U$S 50 Y U$S 200", "C", 50.01, 200, 0, "0", "999999", "20000101", "20400101");
    Tmonedas monedas(db.get(), false);
    __tipocambio tipocambio(db.get());
    __cou_tipo_cambio cambios(db.get());
    // es_codigo_valido takes the currencies and the rates from these globals, so both are set
    // before the first case.
    GlobalDePrueba<Tmonedas> con_monedas(g::monedas, &monedas);
    GlobalDePrueba<__tipocambio> con_tipocambio(g::tipocambio, &tipocambio);
    const QDate hoy = QDate::currentDate();
    cambios.alta(hoy, "EURO", 1.1);
    cambios.alta(hoy, "PESO URUGUAYO", 40);
    // only an older rate, and a newer one that is not today's
    cambios.alta(hoy.addDays(-30), "LIBRAS ESTERLINAS", 1.2);
    cambios.alta(hoy.addDays(-60), "REAL BRASILERO", 4);
    cambios.alta(hoy.addDays(5), "REAL BRASILERO", 5);

    struct Caso {
        int tipoenvio, moneda;
        double fob;
        int dir;
        bool valido;
        double dolares; // -1: untouched
    };
    // Euros and pounds are multiplied by their rate (100 at 1.1 are 110 dollars), pesos and reals
    // divided by it (100 at 40 are 2.5). The two defaults, 1 on entry and 5 on exit, are accepted
    // before any conversion. With no rate the dollars come back as 0 and the answer is false, even
    // though 0 would lie inside the band of type 2.
    const Caso casos[] = {
        {1, 902, 1e9, 0, true, -1},   // the entry default takes any amount
        {5, 0, 1e9, 1, true, -1},     // and so does the exit default
        {1, 840, 40, 1, false, 40},   // type 1 in the exit direction: the band check (no such row)
        {2, 840, 100, 0, true, 100},
        {2, 840, 200.5, 0, false, 200.5},
        {3, 902, 100, 0, true, 110},  // 100 euros at 1.1 dollars each
        {1, 858, 100, 1, false, 2.5},
        {2, 858, 100, 0, true, 2.5},  // 100 pesos at 40 a dollar
        {3, 858, 100, 0, false, 2.5},
        {2, 826, 100, 0, true, 120},  // the latest pound rate
        {2, 76, 100, 0, true, 20},    // the latest real rate, even after today
        {2, 840, -5, 0, false, -5},
        // no rate, unknown currency: nothing to judge the band by
        {2, 32, 100, 0, false, 0},
        {2, 999, 100, 0, false, 0},
    };
    for (const Caso& c : casos) {
        // No case converts to -1, so finding it afterwards proves the amount was not written.
        double dolares = -1;
        EXPECT_EQ(t.es_codigo_valido(c.tipoenvio, c.moneda, c.fob, c.dir, dolares), c.valido)
            << "tipo " << c.tipoenvio << " moneda " << c.moneda << " fob " << c.fob;
        EXPECT_NEAR(dolares, c.dolares, 1e-9) << "tipo " << c.tipoenvio << " moneda " << c.moneda;
    }
    // Here type 1 is held to its band, 50 included, although es_codigo_valido accepts any amount
    // for it on entry.
    EXPECT_TRUE(t.valor_en_rango(50, 1, 0));
    EXPECT_FALSE(t.valor_en_rango(50.5, 1, 0));
}

TEST_P(TipoEnvioTest, ControlDelFOBSinCatalogosNoFalla)
{
    __tipo_envio t(db.get());
    tipos_de_la_tabla();
    double dolares = 7;
    // Without the catalogues set here euros can't be converted: the answer is false and the 7 is
    // overwritten with 0. Dollars need no rate and are still judged by the band.
    EXPECT_FALSE(t.es_codigo_valido(2, 902, 10, 0, dolares));
    EXPECT_EQ(dolares, 0);
    EXPECT_TRUE(t.es_codigo_valido(2, 840, 10, 0, dolares));
}

} // namespace
