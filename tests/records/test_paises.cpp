/*
 * Exercises TPaises on a real database. Building one completes the schema and takes a copy of
 * PAISES; the name and code lookups and the combo read that copy, while the lookup by codigo_pais
 * asks the table itself. ContadorDDL counts schema changes, which shows that a second TPaises
 * makes none.
 */
#include "test_catalogos_comun.h"

#include "obj_Paises.h"
#include "tablas.h"

#include <QComboBox>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class PaisesTest : public BaseDePrueba {
protected:
    // Needs PAISES emptied first, since the combo test counts its rows. BRASIL has a NULL
    // codigo_pais and must still be found by name.
    void paises_de_prueba()
    {
        ejecuto("insert into PAISES (codigo, nombre, codigo_pais) values (858, 'URUGUAY', 'UY')");
        ejecuto("insert into PAISES (codigo, nombre, codigo_pais) values (840, 'ESTADOS UNIDOS', 'US')");
        ejecuto("insert into PAISES (codigo, nombre, codigo_pais) values (32, 'ARGENTINA', 'AR')");
        ejecuto("insert into PAISES (codigo, nombre, codigo_pais) values (76, 'BRASIL', NULL)");
    }
};
KORVANDA_MOTORES(PaisesTest);

TEST_P(PaisesTest, UnaBaseAntiguaRecibePaisesrYElCodigoDePaisUnaSolaVez)
{
    creo_tablas_antiguas(db.get(), {"PAISES"});
    ejecuto("insert into PAISES (codigo, nombre) values (858, 'URUGUAY')");
    ContadorDDL ddl(db.get(), es_postgres());
    {
        TPaises p(db.get());
        EXPECT_GT(ddl.cambios(), 0);
        EXPECT_EQ(p.doy_nombre(858), "URUGUAY");
        // The column has just been added and the old row holds no value in it, so the search gives
        // 0.
        EXPECT_EQ(p.doy_codigo_por_Codigo_Pais("UY"), 0);
    }
    EXPECT_EQ(entero("select count(*) from PAISESR"), 0);
    ejecuto("insert into PAISESR values (858, 'ref')");
    // Only the second value differs, so the refusal shows that the first column alone is the key.
    EXPECT_THROW(ejecuto("insert into PAISESR values (858, 'otra')"), EDatabaseError); // PAISESRPX
    ejecuto("update PAISES set codigo_pais='UY' where codigo=858");

    ddl.reinicio();
    TPaises p(db.get());
    EXPECT_EQ(ddl.cambios(), 0);
    EXPECT_EQ(p.doy_codigo_por_Codigo_Pais("UY"), 858);
}

TEST_P(PaisesTest, BusquedasEnLaCopiaYEnLaBase)
{
    preparo_base_nueva(db.get());
    ejecuto("delete from PAISES where 1 = 1");
    paises_de_prueba();
    ContadorDDL ddl(db.get(), es_postgres());
    TPaises p(db.get());
    EXPECT_GT(ddl.cambios(), 0); // PAISESR only
    ddl.reinicio();
    TPaises otro(db.get());
    EXPECT_EQ(ddl.cambios(), 0);

    EXPECT_EQ(p.doy_nombre(858), "URUGUAY");
    EXPECT_EQ(p.doy_nombre(1), "");
    EXPECT_EQ(p.doy_codigo("BRASIL"), 76);
    EXPECT_EQ(p.doy_codigo("Brasil"), 0);
    EXPECT_EQ(p.doy_codigo(""), 0);
    // The first two letters of "USMIA" are "US", which is row 840.
    EXPECT_EQ(p.doy_codigo_por_Codigo_Pais(QString("USMIA").left(2)), 840);
    EXPECT_EQ(p.doy_codigo_por_Codigo_Pais("ZZ"), 0);
    EXPECT_EQ(p.doy_codigo_por_Codigo_Pais("us"), 0);
    EXPECT_EQ(p.doy_codigo_por_Codigo_Pais(""), 0);
    // This search reaches the database, so a quote in the value must not break its statement.
    EXPECT_EQ(p.doy_codigo_por_Codigo_Pais("U'S"), 0);

    QComboBox c;
    p.cargo_combo(&c);
    ASSERT_EQ(c.count(), 4);
    EXPECT_EQ(c.itemText(0), "ARGENTINA");
    EXPECT_EQ(c.itemData(0).toInt(), 32);
    EXPECT_EQ(c.itemText(3), "URUGUAY");

    // the copy keeps the table as it was when it was made
    ejecuto("insert into PAISES (codigo, nombre) values (600, 'PARAGUAY')");
    EXPECT_EQ(p.doy_codigo("PARAGUAY"), 0);
    EXPECT_EQ(TPaises(db.get()).doy_codigo("PARAGUAY"), 600);
}

TEST_P(PaisesTest, FiltroYFiltroInvalido)
{
    preparo_base_nueva(db.get());
    ejecuto("delete from PAISES where 1 = 1");
    paises_de_prueba();
    // The filter keeps 32 and 76 and drops 840 and 858.
    TPaises sur(db.get(), "codigo < 100");
    EXPECT_EQ(sur.doy_nombre(32), "ARGENTINA");
    EXPECT_EQ(sur.doy_nombre(858), "");

    // a filter the database cannot read leaves an empty copy
    TPaises malo(db.get(), "no_existe = 1");
    EXPECT_EQ(malo.doy_nombre(858), "");
    EXPECT_EQ(malo.doy_codigo("URUGUAY"), 0);
    QComboBox c;
    c.addItem("queda");
    malo.cargo_combo(&c);
    // An empty copy leaves the combo as it was, without clearing it.
    EXPECT_EQ(c.count(), 1);
    // Found although the copy is empty, because this search reads the table without the filter.
    EXPECT_EQ(malo.doy_codigo_por_Codigo_Pais("UY"), 858);
}

} // namespace
