/*
 * Exercises the catalogues Tbultos and TUc against a live database: rows go in with plain SQL, and
 * the objects are then asked for codes, names and filled combos. Building one of these objects can
 * itself change the schema, so it matters whether a test inserts its rows before or after the
 * construction. ContadorDDL measures those schema changes, and building an object again on an
 * upgraded database has to leave its count at zero.
 */
#include "test_catalogos_comun.h"

#include "Mensajes.h"
#include "ayuda_combos.h"
#include "obj_Bultos.h"
#include "obj_Uc.h"
#include "tablas.h"

#include <QComboBox>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class BultosTest : public BaseDePrueba {};
KORVANDA_MOTORES(BultosTest);

TEST_P(BultosTest, CombosYBusquedasSegunUc)
{
    preparo_base_nueva(db.get());
    ejecuto("delete from BULTOS where 1 = 1");
    // The next two inserts name the uc column, so one object has to be built before them; without
    // it they would fail on an unknown column.
    Tbultos primero(db.get(), false); // adds uc
    ejecuto("insert into BULTOS (codigo, Nombre, cod_externo, uc) values ('PCS', 'PIEZAS', 'PC', 0)");
    ejecuto("insert into BULTOS (codigo, Nombre, cod_externo, uc) values ('KG', 'KILOS', 'K', 1)");
    // CJ leaves uc null, and the combo filled with false lists it beside PCS, whose uc is 0: null
    // counts as 0.
    ejecuto("insert into BULTOS (codigo, Nombre, cod_externo) values ('CJ', 'CAJAS', 'BX')");
    Tbultos b(db.get(), false);

    QComboBox c;
    // The stale entry shows that loading empties the combo first, since it is missing from the
    // texts compared next.
    c.addItem("viejo");
    b.cargo_combo_nombre(&c, false);
    EXPECT_EQ(textos(c), QStringList({"CAJAS", "PIEZAS"}));
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(c.itemData(0).toString(), "CJ");
    EXPECT_EQ(c.itemData(1).toString(), "PCS");
    // A single match is selected at once (index 0), while the two matches above left the combo at
    // -1.
    b.cargo_combo_nombre(&c, true);
    EXPECT_EQ(textos(c), QStringList({"KILOS"}));
    EXPECT_EQ(c.currentIndex(), 0);
    b.cargo_combo_codigo(&c, false);
    EXPECT_EQ(textos(c), QStringList({"CJ", "PCS"}));
    b.cargo_combo_codigo(&c, true);
    EXPECT_EQ(textos(c), QStringList({"KG"}));

    EXPECT_EQ(b.doy_codigo("PIEZAS"), "PCS");
    // Names and codes match by exact case, and a miss gives an empty text, not an error.
    EXPECT_EQ(b.doy_codigo("piezas"), "");
    EXPECT_EQ(b.doy_codigo(""), "");
    EXPECT_EQ(b.doy_nombre("KG"), "KILOS");
    EXPECT_EQ(b.doy_nombre("kg"), "");
    EXPECT_EQ(b.doy_nombre(""), "");
}

TEST_P(BultosTest, UnaBaseAntiguaRecibeReferenciasUcYAncho)
{
    creo_tablas_antiguas(db.get(), {"BULTOS"});
    ejecuto("insert into BULTOS (codigo, Nombre, cod_externo) values ('PCS', 'PIEZAS', 'PC')");
    ejecuto("insert into BULTOS (codigo, Nombre, cod_externo) values ('CJ', 'CAJAS', 'BX')");
    ejecuto("insert into BULTOS (codigo, Nombre, cod_externo) values ('SC', 'SACOS', NULL)");
    ContadorDDL ddl(db.get(), es_postgres());
    Mensajes::limpio();
    {
        Tbultos b(db.get(), false);
        EXPECT_GT(ddl.cambios(), 0);
        EXPECT_TRUE(Mensajes::textos().isEmpty());
    }
    // Three rows means SC has one too: its null cod_externo becomes an empty reference instead of
    // being skipped.
    EXPECT_EQ(entero("select count(*) from bultos_referencias"), 3);
    EXPECT_EQ(valor("select referencia from bultos_referencias where codigo='CJ'"), "BX");
    EXPECT_EQ(valor("select referencia from bultos_referencias where codigo='SC'"), "");
    EXPECT_EQ(entero("select count(*) from BULTOS where uc is null"), 3);
    // bultos_referenciasPX: a pair once
    EXPECT_THROW(ejecuto("insert into bultos_referencias values ('CJ', 'BX')"), EDatabaseError);
    // The same code with another reference is accepted, because uniqueness covers the pair. This
    // is the fourth row counted at the end.
    ejecuto("insert into bultos_referencias values ('CJ', 'CAJA')");
    // SQLite does not enforce varchar lengths, so the 100-character update proves something only
    // on PostgreSQL.
    if (es_postgres()) {
        // widened where the database enforces widths
        EXPECT_EQ(ancho_columna(db.get(), "BULTOS", "cod_externo"), 100);
        ejecuto("update BULTOS set cod_externo='" + QString(100, 'X') + "' where codigo='PCS'");
    }

    ddl.reinicio();
    Tbultos otra(db.get(), false);
    EXPECT_EQ(ddl.cambios(), 0);
    // Still four rows: building the object again neither copies the references a second time nor
    // drops the one added by hand.
    EXPECT_EQ(entero("select count(*) from bultos_referencias"), 4);
}

TEST_P(BultosTest, ReferenciasLargasSeCortanAlAnchoDeLaTabla)
{
    ejecuto("create table BULTOS (codigo varchar(10), Nombre varchar(100), cod_externo varchar(100))");
    // 60 + 3 = 63 characters, which fit cod_externo here but not the reference: its first 50 are
    // kept, so FIN and ten of the R are lost.
    const QString largo = QString(60, 'R') + "FIN";
    ejecuto("insert into BULTOS (codigo, Nombre, cod_externo) values ('PCS', 'PIEZAS', '" + largo + "')");
    Tbultos b(db.get(), false);
    EXPECT_EQ(valor("select referencia from bultos_referencias where codigo='PCS'"), largo.left(50));
}

TEST_P(BultosTest, UnidadesComerciales)
{
    ContadorDDL ddl(db.get(), es_postgres());
    {
        TUc u(db.get(), false);
        EXPECT_GT(ddl.cambios(), 0);
        QComboBox c;
        c.addItem("viejo");
        u.cargo_combo(&c);
        EXPECT_EQ(c.count(), 0);
        EXPECT_EQ(u.doy_nombre(1), "");
        EXPECT_EQ(u.doy_codigo("KILOS"), 0);
    }
    // Inserted out of name order, so the sorted combo below proves the ordering: both KILOS come
    // before UNIDADES, which puts code 7 at index 2.
    ejecuto("insert into DUA00023 values (7, 'UNIDADES')");
    ejecuto("insert into DUA00023 values (3, 'KILOS')");
    ejecuto("insert into DUA00023 values (9, 'KILOS')");
    ddl.reinicio();
    TUc u(db.get(), false);
    EXPECT_EQ(ddl.cambios(), 0);
    EXPECT_EQ(u.doy_nombre(7), "UNIDADES");
    EXPECT_EQ(u.doy_codigo("KILOS"), 3); // the first in table order
    EXPECT_EQ(u.doy_codigo("kilos"), 0);
    QComboBox c;
    u.cargo_combo(&c);
    EXPECT_EQ(textos(c), QStringList({"KILOS", "KILOS", "UNIDADES"}));
    EXPECT_EQ(c.itemData(2).toInt(), 7);
}

} // namespace
