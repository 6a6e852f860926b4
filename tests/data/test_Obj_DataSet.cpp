// The in-memory copies of reference tables and their look-ups.

#include "BaseDePrueba.h"
#include "Funciones_Generales.h"
#include "Obj_DataSet.h"
#include "ayuda_combos.h"

#include <QComboBox>
#include <QDate>

using namespace korvanda;
using namespace korvanda::prueba;

class DataSetTest : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        if (db)
            consulta = std::make_unique<TQndQuery>(db.get());
    }
    void TearDown() override
    {
        consulta.reset();
        BaseDePrueba::TearDown();
    }
    std::unique_ptr<TQndClientDataset> copia(const QString& tabla, const QString& orden = {},
                                             const QString& where = {})
    {
        return g::qnd_dataset.CreateDataSet(tabla, consulta.get(), orden, false, 0, where, {});
    }
    std::unique_ptr<TQndQuery> consulta;
};
KORVANDA_MOTORES(DataSetTest);

TEST_P(DataSetTest, MonedasPorCodigoYNombre)
{
    ejecuto("create table MONEDAS (codigo integer, moneda varchar(30), signo varchar(5), CodExterno varchar(3))");
    ejecuto("insert into MONEDAS values (858, 'Peso uruguayo', '$', 'UYU')");
    ejecuto("insert into MONEDAS values (840, 'Dólar', 'U$S', 'USD')");
    ejecuto("insert into MONEDAS values (902, 'Euro', NULL, 'EUR')");
    auto m = copia("MONEDAS");
    ASSERT_TRUE(m->activa);
    EXPECT_EQ(m->TableName, "MONEDAS");
    EXPECT_EQ(m->Query, "select * from MONEDAS");
    EXPECT_EQ(m->ConsData, consulta.get());
    EXPECT_EQ(m->RecordCount(), 3);
    EXPECT_EQ(m->campos.Count(), 4);
    EXPECT_EQ(m->campos.get_item(1).Nombre, "MONEDA");
    EXPECT_EQ(m->campos.get_item(1).FieldName, "MONEDA");
    EXPECT_EQ(m->campos.get_item(3).Nombre, "CODEXTERNO");
    EXPECT_EQ(m->campos.get_item(1).Largo, 30);

    // no alias NOMBRE yet: the name look-ups find nothing
    EXPECT_EQ(g::qnd_dataset.doy_nombre(840, m.get()), "");
    EXPECT_TRUE(g::qnd_dataset.Cambio_Nombre_Campo("Moneda", "Nombre", m.get()));
    EXPECT_FALSE(g::qnd_dataset.Cambio_Nombre_Campo("Moneda", "Nombre", m.get()));
    EXPECT_EQ(m->campos.Doy_Nombre("nombre"), "MONEDA");
    EXPECT_EQ(m->campos.Doy_Nombre("moneda"), "");

    EXPECT_EQ(g::qnd_dataset.doy_nombre(840, m.get()), QString::fromUtf8("Dólar"));
    EXPECT_EQ(g::qnd_dataset.doy_codigo(QString::fromUtf8("Dólar"), m.get()), 840);
    EXPECT_EQ(g::qnd_dataset.doy_codigo(QString::fromUtf8("DÓLAR"), m.get()), 0); // letter case counts
    EXPECT_EQ(g::qnd_dataset.doy_codigo_String("Euro", m.get()), "902");
    EXPECT_EQ(g::qnd_dataset.doy_codigo_String("Yen", m.get()), "");
    EXPECT_EQ(g::qnd_dataset.doy_nombre(QString("858"), m.get()), "Peso uruguayo");
    EXPECT_EQ(g::qnd_dataset.doy_nombre(1, m.get()), "");
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Str("codigo", "signo", 840, m.get()), "U$S");
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Str("codigo", "signo", 902, m.get()), ""); // NULL
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Int("CodExterno", "codigo", QString("EUR"), m.get()), 902);
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Int("CodExterno", "codigo", QString("eur"), m.get()), 0);
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Int("noexiste", "codigo", 1, m.get()), 0);

    // the copy does not follow the table
    ejecuto("insert into MONEDAS values (826, 'Libra', NULL, 'GBP')");
    EXPECT_EQ(g::qnd_dataset.doy_nombre(826, m.get()), "");

    QComboBox combo;
    g::qnd_dataset.cargo_combo_nombre(&combo, m.get());
    EXPECT_EQ(prueba::textos(combo), QStringList({QString::fromUtf8("Dólar"), "Euro", "Peso uruguayo"}));
    EXPECT_EQ(combo.currentIndex(), -1);
    selecciono_combo_objeto(858, &combo);
    EXPECT_EQ(combo.currentText(), "Peso uruguayo");
    EXPECT_EQ(objeto_combo(&combo), 858);
    // integer codes: nothing for the code filler
    g::qnd_dataset.cargo_combo_codigo(&combo, m.get());
    EXPECT_EQ(combo.count(), 0);
}

TEST_P(DataSetTest, CursorYAlias)
{
    ejecuto("create table PAISES (codigo integer, nombre varchar(30))");
    ejecuto("insert into PAISES values (2, 'Uruguay')");
    ejecuto("insert into PAISES values (1, 'Argentina')");
    ejecuto("insert into PAISES values (3, 'Brasil')");
    auto p = copia("PAISES", "nombre", "codigo <> 3");
    EXPECT_EQ(p->Query, "select * from PAISES\r\nwhere codigo <> 3\r\norder by nombre");
    ASSERT_EQ(p->RecordCount(), 2);
    ASSERT_NE(p->FieldByName("Nombre"), nullptr);
    EXPECT_EQ(p->FieldByName("Nombre")->AsString(), "Argentina");
    p->Next();
    EXPECT_EQ(p->FieldByName("codigo")->AsInteger(), 2);
    p->Next();
    EXPECT_TRUE(p->Eof());
    EXPECT_TRUE(p->FieldByName("codigo")->IsNull());
    EXPECT_EQ(p->FieldByName("otro"), nullptr);
    p->First();
    // two aliases for one name: the last wins
    p->campos.get_item(0).Nombre = "NOMBRE";
    EXPECT_EQ(p->FieldByName("nombre")->AsString(), "Argentina");
    p->campos.get_item(0).Nombre = "CODIGO";

    QComboBox combo;
    combo.addItem("previo");
    g::qnd_dataset.cargo_combo_nombre(&combo, p.get());
    EXPECT_EQ(prueba::textos(combo), QStringList({"Argentina", "Uruguay"}));

    // one row: it is selected
    auto uno = copia("PAISES", {}, "codigo = 3");
    g::qnd_dataset.cargo_combo_nombre(&combo, uno.get());
    EXPECT_EQ(prueba::textos(combo), QStringList({"Brasil"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(objeto_combo(&combo), 3);
}

TEST_P(DataSetTest, TiposDeLaColumnaCodigo)
{
    ejecuto("create table CORTOS (codigo smallint, nombre varchar(10))");
    ejecuto("create table LARGOS (codigo bigint, nombre varchar(10))");
    ejecuto("create table REALES (codigo double precision, nombre varchar(10))");
    ejecuto("create table TEXTOS (codigo varchar(3), nombre varchar(10), uc integer)");
    for (const char* t : {"CORTOS", "LARGOS", "REALES"}) {
        ejecuto(QStringLiteral("insert into %1 values (5, 'cinco')").arg(t));
        ejecuto(QStringLiteral("insert into %1 values (7, 'siete')").arg(t));
    }
    ejecuto("insert into TEXTOS values ('PCS', 'PIEZAS', 0)");
    ejecuto("insert into TEXTOS values ('KG', 'KILOS', 1)");
    ejecuto("insert into TEXTOS values ('CJ', 'CAJAS', NULL)");

    QComboBox combo;
    for (const char* t : {"CORTOS", "LARGOS"}) {
        auto d = copia(t);
        g::qnd_dataset.cargo_combo_nombre(&combo, d.get());
        EXPECT_EQ(prueba::textos(combo), QStringList({"cinco", "siete"})) << t;
        EXPECT_EQ(combo.itemData(1).toInt(), 7) << t;
    }
    // a floating code column adds nothing
    auto r = copia("REALES");
    g::qnd_dataset.cargo_combo_nombre(&combo, r.get());
    EXPECT_EQ(combo.count(), 0);

    // text codes: names without objects, and the codes themselves
    auto x = copia("TEXTOS");
    g::qnd_dataset.cargo_combo_nombre(&combo, x.get());
    EXPECT_EQ(prueba::textos(combo), QStringList({"CAJAS", "KILOS", "PIEZAS"}));
    EXPECT_FALSE(combo.itemData(0).isValid());
    g::qnd_dataset.cargo_combo_codigo(&combo, x.get());
    EXPECT_EQ(prueba::textos(combo), QStringList({"CJ", "KG", "PCS"}));
    EXPECT_EQ(g::qnd_dataset.doy_nombre(QString("KG"), x.get()), "KILOS");
    EXPECT_EQ(g::qnd_dataset.doy_codigo_String("CAJAS", x.get()), "CJ");
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Str("uc", "codigo", 1, x.get()), "KG");
}

TEST_P(DataSetTest, BusquedaSigueTrasUnResultadoVacio)
{
    ejecuto("create table T (codigo integer, clave varchar(3), valor integer, texto varchar(5))");
    ejecuto("insert into T values (1, 'A', 0, '')");
    ejecuto("insert into T values (2, 'A', 5, 'cinco')");
    ejecuto("insert into T values (3, 'A', 6, 'seis')");
    auto d = copia("T", "codigo");
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Int("clave", "valor", QString("A"), d.get()), 5);
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Str("clave", "texto", QString("A"), d.get()), "cinco");
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Int("codigo", "valor", 3, d.get()), 6);
}

TEST_P(DataSetTest, TablaInexistenteDaCopiaInactiva)
{
    auto d = copia("NOEXISTE");
    EXPECT_FALSE(d->activa);
    EXPECT_EQ(d->RecordCount(), 0);
    EXPECT_EQ(d->campos.Count(), 0);
    EXPECT_EQ(d->FieldByName("codigo"), nullptr);
    EXPECT_EQ(g::qnd_dataset.doy_nombre(1, d.get()), "");
    EXPECT_EQ(g::qnd_dataset.doy_nombre(QString("1"), d.get()), "");
    EXPECT_EQ(g::qnd_dataset.doy_codigo("x", d.get()), 0);
    EXPECT_EQ(g::qnd_dataset.Doy_Valor_Int("a", "b", 1, d.get()), 0);
    EXPECT_FALSE(g::qnd_dataset.Cambio_Nombre_Campo("a", "b", d.get()));
    QComboBox combo;
    combo.addItem("queda");
    g::qnd_dataset.cargo_combo_nombre(&combo, d.get());
    g::qnd_dataset.cargo_combo_codigo(&combo, d.get());
    EXPECT_EQ(prueba::textos(combo), QStringList({"queda"}));
    // the query object goes on working for its owner
    ejecuto("create table T (x integer)");
    consulta->SQL.clear();
    consulta->SQL << "select * from T";
    EXPECT_NO_THROW(consulta->Open());
}

// Two offices on one database: each keeps its own copy of the currencies, and
// a change one of them stamps is seen by the other's next look-up or combo
// fill, without a restart.
TEST_P(DataSetTest, OtraOficinaCambiaLaTablaYLaCopiaSeRecarga)
{
    ejecuto("create table MONEDAS (codigo integer, moneda varchar(30), signo varchar(5))");
    ejecuto("insert into MONEDAS values (858, 'Peso uruguayo', '$')");
    ejecuto("insert into MONEDAS values (840, 'Dólar', 'U$S')");
    auto m = copia("MONEDAS");
    ASSERT_TRUE(m->activa);
    ASSERT_TRUE(m->con_sellos);
    EXPECT_EQ(m->sello, ""); // never changed yet
    ASSERT_TRUE(g::qnd_dataset.Cambio_Nombre_Campo("Moneda", "Nombre", m.get()));
    EXPECT_FALSE(g::qnd_dataset.ValidData(m.get())); // nothing changed

    // the other office, through a connection of its own
    std::unique_ptr<DBConn> otra = otra_conexion();
    {
        TQndQuery q(otra.get());
        ejecuto_sentencia(q, {"insert into MONEDAS values (826, 'Libra', NULL)"});
        ejecuto_sentencia(q, {"update MONEDAS set moneda = 'Peso' where codigo = 858"});
    }
    // not stamped: the copy cannot know
    EXPECT_EQ(g::qnd_dataset.doy_nombre(QString("826"), m.get()), "");
    ASSERT_TRUE(marco_cambio_tabla(otra.get(), "Monedas"));
    const QString sello = doy_sello_tabla(db.get(), "MONEDAS");
    EXPECT_EQ(sello.size(), 17);
    EXPECT_TRUE(sello.startsWith(QDate::currentDate().toString("yyyyMMdd"))) << sello.toStdString();

    // the text look-up checks first, and keeps the alias NOMBRE
    EXPECT_EQ(g::qnd_dataset.doy_nombre(QString("826"), m.get()), "Libra");
    EXPECT_EQ(m->sello, sello);
    EXPECT_EQ(m->RecordCount(), 3);
    EXPECT_EQ(g::qnd_dataset.doy_nombre(858, m.get()), "Peso");
    EXPECT_EQ(g::qnd_dataset.doy_codigo("Libra", m.get()), 826);
    EXPECT_FALSE(g::qnd_dataset.ValidData(m.get())); // read once per change

    // the combo fill checks too
    {
        TQndQuery q(otra.get());
        ejecuto_sentencia(q, {"delete from MONEDAS where codigo = 840"});
    }
    ASSERT_TRUE(marco_cambio_tabla(otra.get(), "MONEDAS"));
    QComboBox combo;
    g::qnd_dataset.cargo_combo_nombre(&combo, m.get());
    EXPECT_EQ(prueba::textos(combo), QStringList({"Libra", "Peso"}));

    // two changes in a row always give two stamps
    ASSERT_TRUE(marco_cambio_tabla(db.get(), "MONEDAS"));
    const QString primero = doy_sello_tabla(db.get(), "MONEDAS");
    ASSERT_TRUE(marco_cambio_tabla(db.get(), "MONEDAS"));
    EXPECT_NE(doy_sello_tabla(db.get(), "MONEDAS"), primero);
    EXPECT_EQ(entero("select count(*) from TABLESUPDATE where TABLA = 'MONEDAS'"), 1);
    EXPECT_TRUE(g::qnd_dataset.ValidData(m.get()));

    // stamps only grow: after one ahead of the clock (another station's clock,
    // or this one set back), the next change still gives a new, later stamp
    ejecuto("update TABLESUPDATE set FECHA = '20991231235959998' where TABLA = 'MONEDAS'");
    ASSERT_TRUE(marco_cambio_tabla(db.get(), "MONEDAS"));
    EXPECT_EQ(doy_sello_tabla(db.get(), "MONEDAS"), "20991231235959999");
    ASSERT_TRUE(marco_cambio_tabla(db.get(), "MONEDAS"));
    EXPECT_EQ(doy_sello_tabla(db.get(), "MONEDAS"), "21000101000000000");
}

// Only the table's own stamp reloads a copy, and a reload that fails keeps
// the rows the copy had.
TEST_P(DataSetTest, LaCopiaNoSeRecargaSinSelloNiSiLaTablaNoSePuedeLeer)
{
    ejecuto("create table PAISES (codigo integer, nombre varchar(30))");
    ejecuto("insert into PAISES values (858, 'Uruguay')");
    auto p = copia("PAISES");
    ASSERT_TRUE(p->activa);

    // a stamp of another table changes nothing here
    ASSERT_TRUE(marco_cambio_tabla(db.get(), "MONEDAS"));
    ejecuto("insert into PAISES values (32, 'Argentina')");
    EXPECT_FALSE(g::qnd_dataset.ValidData(p.get()));
    EXPECT_EQ(p->RecordCount(), 1);

    // a table gone between the stamp and the reload: the rows stay
    ASSERT_TRUE(marco_cambio_tabla(db.get(), "PAISES"));
    ejecuto("drop table PAISES");
    EXPECT_FALSE(g::qnd_dataset.ValidData(p.get()));
    EXPECT_EQ(g::qnd_dataset.doy_nombre(QString("858"), p.get()), "Uruguay");

    // an inactive copy is never checked
    auto d = copia("NOEXISTE");
    EXPECT_FALSE(g::qnd_dataset.ValidData(d.get()));
    EXPECT_FALSE(g::qnd_dataset.ValidData(nullptr));
}

// A save that runs in a transaction on a database that has no stamp table
// yet: no stamp, but the save itself goes on and commits (on PostgreSQL a
// failed statement would spoil the whole transaction).
TEST_P(DataSetTest, SinTablaDeSellosDentroDeUnaTransaccion)
{
    ejecuto("create table PAISES (codigo integer, nombre varchar(30))");
    {
        TTransaccion tr(db.get());
        ejecuto("insert into PAISES values (858, 'Uruguay')");
        EXPECT_FALSE(marco_cambio_tabla(db.get(), "PAISES"));
        auto p = copia("PAISES");
        EXPECT_TRUE(p->activa);
        EXPECT_FALSE(p->con_sellos);
        EXPECT_EQ(p->RecordCount(), 1);
        EXPECT_FALSE(g::qnd_dataset.ValidData(p.get()));
        ejecuto("insert into PAISES values (32, 'Argentina')");
        tr.commit();
    }
    EXPECT_EQ(entero("select count(*) from PAISES"), 2);
    // outside a transaction the table is created and the stamp written
    EXPECT_TRUE(marco_cambio_tabla(db.get(), "PAISES"));
    EXPECT_EQ(doy_sello_tabla(db.get(), "paises").size(), 17);
}

TEST(DataSet, CodigoField)
{
    TQndDataSet d;
    EXPECT_EQ(d.CodigoField(), "codigo");
    auto c = d.CreateDataSet("T", nullptr, {}, false, 0, {}, "id");
    EXPECT_EQ(d.CodigoField(), "id");
    EXPECT_FALSE(c->activa);
    d.CreateDataSet("T", nullptr);
    EXPECT_EQ(d.CodigoField(), "codigo");
}
