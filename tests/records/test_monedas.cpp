/*
 * Checks the currency catalogue through its table and through the copy that each Tmonedas keeps in
 * memory. Building the object prepares MONEDAS: it creates and seeds a missing table, or adds the
 * outside code column to one that lacks it. Look-ups answer from the copy, set_codigo_externo
 * changes both the row and the copy, and filling the combo reads the table again, which is how
 * codes stored by another connection arrive.
 */
#include "test_catalogos_comun.h"

#include "Obj_DataSet.h"
#include "obj_Monedas.h"

#include <QComboBox>
#include <QTableWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class MonedasTest : public BaseDePrueba {};
KORVANDA_MOTORES(MonedasTest);

TEST_P(MonedasTest, CreaLaTablaConSusVeinticincoMonedasUnaSolaVez)
{
    // Must exist before the first Tmonedas, whose constructor makes the schema changes being
    // counted.
    ContadorDDL ddl(db.get(), es_postgres());
    {
        Tmonedas m(db.get(), false);
        EXPECT_GT(ddl.cambios(), 0);
        EXPECT_EQ(entero("select count(*) from MONEDAS"), 25);
        EXPECT_EQ(m.doy_codigo("EURO"), 902);
        EXPECT_EQ(m.doy_nombre(858), "PESO URUGUAYO");
        // Names match by exact case. An unknown name gives 0 and an unknown code an empty text, so
        // callers have to test for these values.
        EXPECT_EQ(m.doy_codigo("euro"), 0);
        EXPECT_EQ(m.doy_codigo(""), 0);
        EXPECT_EQ(m.doy_codigo("NO EXISTE"), 0);
        EXPECT_EQ(m.doy_nombre(999), "");
        EXPECT_EQ(m.doy_nombre(0), "");
        EXPECT_EQ(m.doy_signo_codigo(858), "");
        // every seed row as written: empty sign and tax-office code, zeros
        EXPECT_EQ(valor("select moneda from MONEDAS where codigo=643"), "RUBLO RUSO");
        EXPECT_EQ(valor("select moneda from MONEDAS where codigo=32"), "PESOS ARGENTINOS");
        EXPECT_EQ(entero("select count(*) from MONEDAS where signo='' and cod_brou=0 and mone_fact=0 "
                         "and cod_latu=0 and codigo_dgi=''"),
                  25);
        EXPECT_EQ(entero("select count(*) from MONEDAS where CodExterno is null"), 25);
    }
    // Back to zero, so that the second object is judged alone: with the table complete it must
    // change no schema and add no rows.
    ddl.reinicio();
    Tmonedas otra(db.get(), false);
    EXPECT_EQ(ddl.cambios(), 0);
    EXPECT_EQ(entero("select count(*) from MONEDAS"), 25);
}

TEST_P(MonedasTest, UnaTablaExistenteSinCodigoExternoLoRecibe)
{
    // An older table, without CodExterno and with a single currency.
    ejecuto("CREATE TABLE MONEDAS (codigo integer, moneda varchar(240), signo varchar(3), cod_brou integer, "
            "mone_fact integer, cod_latu integer, codigo_dgi varchar(10))");
    ejecuto("INSERT INTO MONEDAS VALUES(858,'PESO URUGUAYO','$',1,1,0,'0')");
    Tmonedas m(db.get(), false);
    EXPECT_EQ(entero("select count(*) from MONEDAS"), 1); // not seeded again
    EXPECT_EQ(m.doy_signo_codigo(858), "$");
    // This can work just because the constructor added the column; the currency keeps its sign and
    // its other data.
    m.set_codigo_externo(858, "UYU");
    EXPECT_EQ(valor("select CodExterno from MONEDAS where codigo=858"), "UYU");
}

TEST_P(MonedasTest, ComboOrdenadoConSusCodigos)
{
    Tmonedas m(db.get(), false);
    QComboBox c;
    m.cargo_combo(&c);
    ASSERT_EQ(c.count(), 25);
    EXPECT_EQ(c.itemText(0), "BOLIVAR");
    EXPECT_EQ(c.itemText(24), "YUANES RENMIBI");
    // Nothing is preselected after the fill, so the user has to choose a currency.
    EXPECT_EQ(c.currentIndex(), -1);
    const int euro = c.findText("EURO");
    ASSERT_GE(euro, 0);
    // The currency's code travels as the data of its entry, since the position in the list depends
    // on the sorting.
    EXPECT_EQ(c.itemData(euro).toInt(), 902);
}

TEST_P(MonedasTest, GrillaDeArbitrajes)
{
    Tmonedas m(db.get(), false);
    QTableWidget grilla(3, 2);
    m.cargo_stringGrig_arbitrajes(&grilla);
    // The grid is resized from 3 rows to 24: the 25 currencies less the US dollar, which the check
    // below names.
    ASSERT_EQ(grilla.rowCount(), 24);
    EXPECT_EQ(grilla.item(0, 0)->text(), "BOLIVAR");
    EXPECT_EQ(grilla.item(23, 0)->text(), "YUANES RENMIBI");
    QStringList nombres;
    for (int i = 0; i < grilla.rowCount(); ++i)
        nombres << grilla.item(i, 0)->text();
    EXPECT_FALSE(nombres.contains("DOLARES AMERICANOS"));
    // Sorting a copy and comparing proves the order of all rows, beyond the first and last checked
    // above.
    QStringList ordenados = nombres;
    std::sort(ordenados.begin(), ordenados.end());
    EXPECT_EQ(nombres, ordenados);
}

TEST_P(MonedasTest, CodigosExternos)
{
    Tmonedas m(db.get(), false);
    m.set_codigo_externo(902, "EUR");
    m.set_codigo_externo(840, "USD");
    EXPECT_EQ(valor("select CodExterno from MONEDAS where codigo=902"), "EUR");
    EXPECT_EQ(valor("select CodExterno from MONEDAS where codigo=840"), "USD");
    // the copy answers what was just stored
    EXPECT_EQ(m.doy_codigo_por_externo("EUR"), 902);
    EXPECT_EQ(m.doy_codigo_por_externo("USD"), 840);
    EXPECT_EQ(m.doy_codigo_externo(840), "USD");
    EXPECT_EQ(m.doy_codigo_por_externo("eur"), 0);
    EXPECT_EQ(m.doy_codigo_por_externo("XXX"), 0);
    // most currencies have none: an empty text names none of them
    EXPECT_EQ(m.doy_codigo_por_externo(""), 0);
    EXPECT_EQ(m.doy_codigo_externo(858), "");
    EXPECT_EQ(m.doy_codigo_externo(999), "");
    // a replaced code, and one longer than the column
    m.set_codigo_externo(902, "EURO99X");
    // The replaced code must stop finding the currency, so the copy has to drop the old text as
    // well as take the new one.
    EXPECT_EQ(m.doy_codigo_por_externo("EUR"), 0);
    // Seven characters are cut to the six of the column, and the copy holds the cut text too, so
    // EURO99 finds the currency.
    EXPECT_EQ(m.doy_codigo_externo(902), "EURO99");
    EXPECT_EQ(m.doy_codigo_por_externo("EURO99"), 902);
    m.set_codigo_externo(858, "U'Y");
    EXPECT_EQ(m.doy_codigo_por_externo("U'Y"), 858);
    // a second object reads the stored codes
    Tmonedas otra(db.get(), false);
    EXPECT_EQ(otra.doy_codigo_por_externo("USD"), 840);
}

// Another office sharing the database stores an outside code: this office's
// copy takes it at its next combo fill, without a restart.
TEST_P(MonedasTest, CodigoExternoDeOtraOficinaSinReiniciar)
{
    // Both objects are built before the code is stored, so each starts from a copy without it.
    Tmonedas aqui(db.get(), false);
    std::unique_ptr<DBConn> conexion = otra_conexion();
    Tmonedas alla(conexion.get(), false);
    EXPECT_EQ(aqui.doy_codigo_externo(840), "");

    alla.set_codigo_externo(840, "USD");
    EXPECT_EQ(aqui.doy_codigo_externo(840), ""); // the copy as it was read
    QComboBox combo;
    // The fill rereads the table, and both directions of the look-up must then know the new code.
    aqui.cargo_combo(&combo);
    EXPECT_EQ(aqui.doy_codigo_externo(840), "USD");
    EXPECT_EQ(aqui.doy_codigo_por_externo("USD"), 840);
    EXPECT_EQ(combo.count(), entero("select count(*) from MONEDAS"));
}

} // namespace
