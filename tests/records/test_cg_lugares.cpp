/*
 * Covers __lugares, which turns the texts that people or other systems use for a place into a
 * six-character code such as "UY MVD". Places come from LUGARES, while REF_LUGAR holds what the
 * object learns: a place's own code and at most one external code beside it. Several lookups write
 * to REF_LUGAR as a side effect, so the order of calls within a test is part of what it checks.
 * The remaining tests cover the country and place combos and the creation of the table.
 */
#include "BaseDePrueba.h"
#include "ayuda_registros.h"
#include "cg_lugares.h"
#include "tablas_prueba.h"

using namespace korvanda;
using namespace korvanda::prueba;

class LugaresTest : public PruebaRegistros {
protected:
    void SetUp() override
    {
        PruebaRegistros::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so
        // without this check the inserts would run on a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Code 000 marks the row that names the country itself. Those rows feed the country combo
        // and are left out of the combo of places.
        ejecuto("insert into LUGARES values ('UY', '000', 'URUGUAY', 858)");
        ejecuto("insert into LUGARES values ('UY', 'MVD', 'MONTEVIDEO', 858)");
        ejecuto("insert into LUGARES values ('UY', 'PDP', 'PUNTA DEL ESTE', 858)");
        ejecuto("insert into LUGARES values ('AR', '000', 'ARGENTINA', 32)");
        ejecuto("insert into LUGARES values ('AR', 'BUE', 'BUENOS AIRES', 32)");
        ejecuto("insert into LUGARES values ('AR', 'COR', 'CORDOBA', 32)");
        // A place without a name: the combo for ARGENTINA must list two places, not three.
        ejecuto("insert into LUGARES values ('AR', 'XXX', '', 32)");
    }
    // the references of a place as "codigo" texts, in order
    QStringList referencias(const QString& lugar)
    {
        TQndQuery q(db.get());
        q.SQL << "select codigo from REF_LUGAR where lugar='" + lugar + "'" << "order by codigo";
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next())
            r << q.FieldByName("codigo").AsString();
        return r;
    }
};
KORVANDA_MOTORES(LugaresTest);

TEST_P(LugaresTest, TextosDeUnLugarDanSuCodigo)
{
    __lugares l(db.get(), db.get());
    // The space may be missing or repeated, and the place part alone is enough: all four spellings
    // lead to the same code.
    for (const char* s : {"UY MVD", "UYMVD", "UY  MVD", "MVD"})
        EXPECT_EQ(l.doy_cod_lugar(s), "UY MVD") << s;
    EXPECT_EQ(l.doy_cod_lugar(""), "");
}

TEST_P(LugaresTest, AprendeElCodigoExternoYReemplazaElAnterior)
{
    __lugares l(db.get(), db.get());
    EXPECT_EQ(l.doy_cod_lugar("UYMVD"), "UY MVD");
    // One lookup left two rows: the place's own code and the text that was asked for, stored with
    // the name from LUGARES.
    EXPECT_EQ(referencias("UY MVD"), QStringList({"UY MVD", "UYMVD"}));
    EXPECT_EQ(valor("select nombre from REF_LUGAR where codigo='UYMVD'"), "MONTEVIDEO");

    EXPECT_EQ(l.doy_cod_lugar("MVD"), "UY MVD");
    // UYMVD is gone: a newly learned external code takes the place of the earlier one, while the
    // self-reference stays.
    EXPECT_EQ(referencias("UY MVD"), QStringList({"MVD", "UY MVD"}));

    // a known external code resolves without touching REF_LUGAR
    ejecuto("update REF_LUGAR set nombre='MARCA' where codigo='MVD'");
    EXPECT_EQ(l.doy_cod_lugar("MVD"), "UY MVD");
    EXPECT_EQ(referencias("UY MVD"), QStringList({"MVD", "UY MVD"}));
    // MARCA is still there, whereas writing the reference again would have put MONTEVIDEO back.
    EXPECT_EQ(valor("select nombre from REF_LUGAR where codigo='MVD'"), "MARCA");

    // the place's own code keeps the external one
    EXPECT_EQ(l.doy_cod_lugar("UY MVD"), "UY MVD");
    EXPECT_EQ(referencias("UY MVD"), QStringList({"MVD", "UY MVD"}));
}

TEST_P(LugaresTest, UnTextoQueNoCabeNoSeAprende)
{
    __lugares l(db.get(), db.get());
    ASSERT_EQ(l.doy_cod_lugar("MVD"), "UY MVD");
    // seven characters: resolved, but it neither replaces "MVD" nor is stored cut
    EXPECT_EQ(l.doy_cod_lugar("UY  MVD"), "UY MVD");
    // The limit is six characters. Cutting "UY  MVD" to fit would have stored a code with its last
    // letter missing.
    EXPECT_EQ(referencias("UY MVD"), QStringList({"MVD", "UY MVD"}));
    // a new place met first through such a text still gets its self-reference
    EXPECT_EQ(l.doy_cod_lugar("AR   BUE"), "AR BUE");
    EXPECT_EQ(referencias("AR BUE"), QStringList({"AR BUE"}));
}

TEST_P(LugaresTest, TextoSinLugarNoDejaNada)
{
    __lugares l(db.get(), db.get());
    // Lower case is not accepted here, although doy_cod_pais further down does accept "uy mvd".
    // The final count shows that a failed lookup writes nothing.
    for (const char* s : {"ZZZ", "UYZZZ", "Z", "uy mvd"})
        EXPECT_EQ(l.doy_cod_lugar(s), "") << s;
    EXPECT_EQ(entero("select count(*) from REF_LUGAR"), 0);
}

TEST_P(LugaresTest, NombresConApostrofoYLargosSeGuardan)
{
    // The stored name has 59 characters: 15 up to the padding, with the doubled apostrophe
    // counting once, and then 44 X.
    ejecuto("insert into LUGARES values ('IE', 'DUB', 'PORT O''CONNELL " + QString(60 - 16, 'X') + "', 372)");
    __lugares l(db.get(), db.get());
    // references kept in the narrower table of the simplified declarations' set-up
    ejecuto("drop table REF_LUGAR");
    // CrearTablas creates the table unconditionally and throws if it exists, so the old one has to
    // be dropped first.
    l.CrearTablas();
    EXPECT_EQ(l.doy_cod_lugar("IEDUB"), "IE DUB");
    const QString nombre = valor("select nombre from REF_LUGAR where codigo='IEDUB'");
    EXPECT_EQ(nombre.size(), 40);
    EXPECT_TRUE(nombre.startsWith("PORT O'CONNELL")) << nombre.toStdString();
    EXPECT_EQ(l.doy_nombre("IE", "DUB"), nombre);
}

TEST_P(LugaresTest, ComboSeleccionaLaUnicaReferencia)
{
    __lugares l(db.get(), db.get());
    QComboBox combo;
    combo.setEditable(true);
    // Text typed into an editable combo is not one of its entries, so emptying the list has to
    // clear it as well.
    combo.setEditText("resto");
    l.cargo_combo(&combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");

    l.alta_referencia("UY MVD", "UY MVD", "MONTEVIDEO");
    l.cargo_combo(&combo);
    EXPECT_EQ(textos(combo), QStringList({"UY MVD"}));
    // With a single reference there is nothing to choose, so it is selected. With three, as below,
    // the choice is left to the user.
    EXPECT_EQ(combo.currentIndex(), 0);

    l.alta_referencia("MVD", "UY MVD", "MONTEVIDEO");
    l.alta_referencia("AR BUE", "AR BUE", "BUENOS AIRES");
    l.cargo_combo(&combo);
    EXPECT_EQ(textos(combo), QStringList({"AR BUE", "MVD", "UY MVD"}));
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_P(LugaresTest, ReferenciaVaciaDejaSoloLaPropia)
{
    __lugares l(db.get(), db.get());
    l.alta_referencia("MVD", "UY MVD", "MONTEVIDEO");
    // Unlike a lookup, alta_referencia adds no self-reference of its own.
    EXPECT_EQ(referencias("UY MVD"), QStringList({"MVD"}));
    // An empty reference removes the external code and leaves the place's own code, stored without
    // the name that was passed in.
    l.alta_referencia("", "UY MVD", "MONTEVIDEO");
    EXPECT_EQ(referencias("UY MVD"), QStringList({"UY MVD"}));
    EXPECT_EQ(valor("select nombre from REF_LUGAR where codigo='UY MVD'"), "");
    // a reference is cut to six characters
    l.alta_referencia("MONTEVIDEO", "UY MVD", "MONTEVIDEO");
    EXPECT_EQ(referencias("UY MVD"), QStringList({"MONTEV", "UY MVD"}));
}

TEST_P(LugaresTest, PaisesLugaresYNombres)
{
    __lugares l(db.get(), db.get());
    QComboBox c;
    l.cargo_paises(&c);
    QStringList paises = textos(c);
    paises.sort();
    EXPECT_EQ(paises, QStringList({"ARGENTINA", "URUGUAY"}));

    l.cargo_lugar_por_pais("ARGENTINA", &c);
    EXPECT_EQ(textos(c), QStringList({"BUENOS AIRES", "CORDOBA"}));
    l.cargo_lugar_por_pais("ATLANTIDA", &c);
    EXPECT_EQ(c.count(), 0);

    EXPECT_EQ(l.doy_cod_por_nombre("URUGUAY", "MONTEVIDEO"), "UY MVD");
    EXPECT_EQ(l.doy_cod_por_nombre("URUGUAY", "CORDOBA"), "");
    // Without an external code the place's own code is returned. Once PDE is registered below, it
    // takes precedence over the self-reference.
    EXPECT_EQ(l.doy_cod_externo("URUGUAY", "MONTEVIDEO"), "UY MVD");

    // naming a place gives it a self-reference
    EXPECT_EQ(l.doy_nombre("UY", "PDP"), "PUNTA DEL ESTE");
    EXPECT_EQ(referencias("UY PDP"), QStringList({"UY PDP"}));
    EXPECT_EQ(l.doy_nombre("UY", "ZZZ"), "");

    l.alta_referencia("PDE", "UY PDP", "PUNTA DEL ESTE");
    EXPECT_EQ(l.doy_cod_externo("URUGUAY", "PUNTA DEL ESTE"), "PDE");

    // The country part is enough and its case does not matter. An unknown country gives 0.
    EXPECT_EQ(l.doy_cod_pais("uy mvd"), 858);
    EXPECT_EQ(l.doy_cod_pais("UY"), 858);
    EXPECT_EQ(l.doy_cod_pais("BR"), 0);
}

TEST_P(LugaresTest, CrearTablasFallaSiYaExiste)
{
    __lugares l(db.get(), db.get());
    EXPECT_THROW(l.CrearTablas(), EDatabaseError);
    ejecuto("drop table REF_LUGAR");
    l.CrearTablas();
    EXPECT_EQ(entero("select count(*) from REF_LUGAR"), 0);
}
