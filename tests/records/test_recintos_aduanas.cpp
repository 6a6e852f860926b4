/*
 * Checks four catalogue classes against rows the tests put in: the combos they fill under
 * different filters, the lookups between code and name, and the result when nothing matches. A
 * missing name comes back as an empty string and a missing numeric code as 0. __transportista also
 * saves and removes rows, with the name as their key, and __certif_dna makes its table when the
 * database has none.
 */
#include "BaseDePrueba.h"
#include "ayuda_registros.h"
#include "cou_transportistas.h"
#include "ob_aduanas.h"
#include "ob_certif_dna.h"
#include "ob_recintos.h"
#include "tablas_prueba.h"

using namespace korvanda;
using namespace korvanda::prueba;

class RecintosTest : public PruebaRegistros {
protected:
    // Sorts a copy of the texts, so a check holds whatever order the rows come in.
    static QStringList ordenados(const QComboBox& c)
    {
        QStringList l = textos(c);
        l.sort();
        return l;
    }
};
KORVANDA_MOTORES(RecintosTest);

TEST_P(RecintosTest, RecintosDeLaAduanaYDeLa99)
{
    ejecuto("insert into RECINTOS values (7, 'AEROPUERTO', 5, 'D')");
    ejecuto("insert into RECINTOS values (81, 'DEPOSITO SUR', 5, 'N')");
    ejecuto("insert into RECINTOS values (2081, 'ZONA FRANCA', 99, 'N')");
    ejecuto("insert into RECINTOS values (12, 'PUERTO', 1, 'D')");
    __recintos r(db.get());
    QComboBox c;

    r.cargo_combo(&c, 5, false);
    // ZONA FRANCA belongs to 99, whose rows are listed for office 5 too; PUERTO, of office 1, is
    // left out.
    EXPECT_EQ(ordenados(c), QStringList({"AEROPUERTO", "DEPOSITO SUR", "ZONA FRANCA"}));
    EXPECT_EQ(c.currentIndex(), -1);
    // Office 0 means no office filter, so all four rows come.
    r.cargo_combo(&c, 0, false);
    EXPECT_EQ(c.count(), 4);
    r.cargo_combo(&c, 0, true);
    EXPECT_EQ(r.cons.SQL, QStringList({"select nombre from RECINTOS", " where htoh='D'"}));
    EXPECT_EQ(ordenados(c), QStringList({"AEROPUERTO", "PUERTO"}));
    EXPECT_EQ(c.currentIndex(), -1);
    // The htoh test applies to the rows of 99 as well: ZONA FRANCA is marked 'N' and drops out.
    r.cargo_combo(&c, 5, true); // the only one is selected
    EXPECT_EQ(textos(c), QStringList({"AEROPUERTO"}));
    EXPECT_EQ(c.currentIndex(), 0);
    // Office 3 has no rows and the one of 99 is marked 'N', so the combo must lose the AEROPUERTO
    // it held.
    r.cargo_combo(&c, 3, true);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.currentIndex(), -1);

    r.cargo_combo_codigo(&c, 5);
    // Codes are padded with spaces to four places, so a text sort follows the numbers.
    EXPECT_EQ(ordenados(c), QStringList({"   7", "  81", "2081"}));
    r.cargo_combo_codigo(&c, 0);
    EXPECT_EQ(c.count(), 4);

    EXPECT_EQ(r.doy_nombre(81), "DEPOSITO SUR");
    EXPECT_EQ(r.doy_nombre(99), "");
    EXPECT_EQ(r.doy_codigo("ZONA FRANCA"), 2081);
    EXPECT_EQ(r.doy_codigo("NINGUNO"), 0);
    EXPECT_EQ(r.doy_aduana(12), 1);
    EXPECT_EQ(r.doy_aduana(13), 0);
}

TEST_P(RecintosTest, AduanasVigentesEnUnaFecha)
{
    const QDate hoy(2024, 5, 10);
    const QString h = hoy.toString("yyyyMMdd");
    const QString ayer = hoy.addDays(-1).toString("yyyyMMdd");
    ejecuto("insert into ADUANAS values (1, 'MONTEVIDEO', '19990101', '20401231')");
    ejecuto("insert into ADUANAS values (2, 'CARRASCO', '19990101', '" + ayer + "')");
    // Its last day is the date asked for, and that day still counts.
    ejecuto("insert into ADUANAS values (3, 'COLONIA', '19990101', '" + h + "')");
    // A NULL limit satisfies no SQL comparison, so neither this row nor SALTO is listed for a
    // date.
    ejecuto("insert into ADUANAS values (4, 'RIVERA', NULL, '20401231')");
    ejecuto("insert into ADUANAS values (5, 'SALTO', '19990101', NULL)");
    // As text, '' sorts before any yyyyMMdd date, so an empty end is already past, while the empty
    // start of CHUY has already begun.
    ejecuto("insert into ADUANAS values (6, 'PAYSANDU', '19990101', '')");
    ejecuto("insert into ADUANAS values (7, 'CHUY', '', '20401231')");
    ejecuto("insert into ADUANAS values (8, 'FRAY BENTOS', '" + hoy.addDays(1).toString("yyyyMMdd") + "', '20401231')");
    __aduanas a(db.get());
    QComboBox c;
    a.cargo_combo(&c, hoy);
    EXPECT_EQ(textos(c), QStringList({"CHUY", "COLONIA", "MONTEVIDEO"}));
    EXPECT_EQ(objetos(c), QList<int>({7, 3, 1}));
    EXPECT_EQ(c.currentIndex(), -1);
    // A null date and these dates up to 9 January 1900 count as no date: the filter is dropped and
    // all eight rows come, those with NULL limits included.
    for (const QDate& sin : {QDate(), QDate(1899, 12, 30), QDate(1900, 1, 9)}) {
        a.cargo_combo(&c, sin);
        EXPECT_EQ(c.count(), 8) << sin.toString("yyyyMMdd").toStdString();
    }
    // The other starts are NULL or fall in 1999 or later, so only the empty one passes.
    a.cargo_combo(&c, QDate(1900, 1, 10)); // a real date again
    EXPECT_EQ(textos(c), QStringList({"CHUY"}));

    EXPECT_EQ(a.doy_nombre(3), "COLONIA");
    // RIVERA is in no dated list, but the lookup does not look at dates.
    EXPECT_EQ(a.doy_codigo("RIVERA"), 4);
    EXPECT_EQ(a.doy_codigo("ARTIGAS"), 0);
}

TEST_P(RecintosTest, TransportistasPorNombre)
{
    __transportista t(db.get());
    t.Crear_tablas();
    EXPECT_EQ(t.salvo("O'NEIL CARGO", "210000000019", "AA"), "");
    // The same number and prefix under another name make a second row: the name is the key.
    t.salvo("ACME", "210000000019", "AA");
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS"), 2);
    EXPECT_EQ(t.doy_codigo("O'NEIL CARGO"), "210000000019");

    // Saving a known name replaces its number and prefix instead of adding a row.
    t.salvo("O'NEIL CARGO", "219999999911", "ON");
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS"), 2);
    EXPECT_EQ(t.doy_codigo("O'NEIL CARGO"), "219999999911");
    EXPECT_EQ(t.doy_prefijo("219999999911"), "ON");
    EXPECT_EQ(t.doy_nombre("219999999911"), "O'NEIL CARGO");
    EXPECT_EQ(t.doy_nombre_por_prefijo("ON"), "O'NEIL CARGO");
    EXPECT_EQ(t.doy_nombre_por_prefijo("ZZ"), "");

    QComboBox c;
    t.cargo_combo(&c);
    EXPECT_EQ(textos(c), QStringList({"ACME", "O'NEIL CARGO"}));

    t.bajo("O'NEIL CARGO");
    t.bajo("NO EXISTE");
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS"), 1);
    EXPECT_EQ(t.doy_codigo("O'NEIL CARGO"), "");
}

TEST_P(RecintosTest, TransportistaDeNombreLargoSeCortaYSigueSiendoUno)
{
    const QString largo = "O'HARA " + QString(400, 'T');
    __transportista t(db.get());
    t.salvo(largo, QString(400, '1'), QString(400, 'P'));
    // Both saves must cut the name alike, or this one would miss the stored row and add another.
    t.salvo(largo, "22", "XY");
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS"), 1);
    const QString guardado = valor("select nombre from TRANSPORTISTAS");
    EXPECT_LT(guardado.size(), largo.size());
    EXPECT_TRUE(largo.startsWith(guardado));
    // Lookup and removal are given the full 407 characters and must still match the shortened
    // name.
    EXPECT_EQ(t.doy_codigo(largo), "22");
    EXPECT_EQ(t.doy_prefijo("22"), "XY");
    t.bajo(largo);
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS"), 0);
}

TEST_P(RecintosTest, ManifiestosDeclarados)
{
    ejecuto("insert into MANIFIESTOSDECLARADOS (numero, partida, destino) values ('2024/001', 'UY MVD', 'AR BUE')");
    __transportista t(db.get());
    EXPECT_TRUE(t.existe_manifiesto("2024/001"));
    EXPECT_FALSE(t.existe_manifiesto("2024/002"));
}

class CertifDnaTest : public BaseDePrueba {};
KORVANDA_MOTORES(CertifDnaTest);

TEST_P(CertifDnaTest, CreaLaTablaCuandoFalta)
{
    __certif_dna c(db.get());
    TQndQuery q(db.get());
    q.SQL << "select * from DUA00038";
    q.Open();
    QStringList columnas;
    for (int i = 0; i < q.FieldCount(); ++i)
        columnas << q.Fields(i).FieldName.toUpper();
    EXPECT_EQ(columnas, QStringList({"CODIGO", "CER_ORG", "CER_REPAR", "NOMBRE", "CER_TIPO", "CER_FORMA", "TIPO", "CORRECCION",
                                     "IMAGEN", "VALOR", "ORIGEN"}));
    q.Close();
    EXPECT_EQ(entero("select count(*) from DUA00038"), 0);
    __certif_dna otra(db.get()); // the table is there, empty: nothing is created
}

TEST_P(CertifDnaTest, TablaExistenteNoSeToca)
{
    // Four columns instead of the eleven the class creates; the constructor must add none.
    ejecuto("create table DUA00038 (codigo varchar(4), nombre varchar(70), tipo int, correccion int)");
    __certif_dna c(db.get());
    TQndQuery q(db.get());
    q.SQL << "select * from DUA00038";
    q.Open();
    EXPECT_EQ(q.FieldCount(), 4);
}

TEST_P(CertifDnaTest, CombosPorTipoYCorreccion)
{
    __certif_dna c(db.get());
    struct Fila {
        const char* codigo;
        const char* nombre;
        int tipo, correccion;
    };
    // Each code tells its row: A is correccion 1 and B is 0, and the number is the tipo, so B10
    // has tipo 10 and correccion 0.
    const Fila filas[] = {
        {"A0", "GENERAL", 0, 1},    {"B0", "GENERAL SIN CORR", 0, 0}, {"A1", "UNO", 1, 1},     {"B1", "UNO SIN CORR", 1, 0},
        {"A3", "TRES", 3, 1},       {"B3", "TRES SIN CORR", 3, 0},    {"A10", "DIEZ", 10, 1}, {"B10", "D'EZ SIN CORR", 10, 0},
    };
    for (const Fila& f : filas)
        ejecuto(QString("insert into DUA00038 (codigo, nombre, tipo, correccion) values ('%1', '%2', %3, %4)")
                    .arg(f.codigo, QString(f.nombre).replace("'", "''"))
                    .arg(f.tipo)
                    .arg(f.correccion));

    QComboBox nombres, codigos;
    auto orden = [](QStringList l) {
        l.sort();
        return l;
    };
    c.cargo_combo(&nombres, &codigos, 0, "I");
    EXPECT_EQ(orden(textos(codigos)), QStringList({"A0", "B0"}));
    // The two combos must run in step, with the same row at the same index.
    for (int i = 0; i < codigos.count(); ++i)
        EXPECT_EQ(c.doy_codigo(nombres.itemText(i)), codigos.itemText(i));

    codigos.addItem("queda");
    // Kind 3 takes the general rows of kind 0 as well, and "A" keeps only correccion 1, which
    // leaves A0 and A3.
    c.cargo_combo(&nombres, nullptr, 3, "A");
    EXPECT_EQ(orden(textos(nombres)), QStringList({"GENERAL", "TRES"}));
    EXPECT_EQ(codigos.count(), 3); // no code combo given: left alone

    // kind 1 takes kind 10 too, and every kind answers to the correction test
    c.cargo_combo(&nombres, &codigos, 1, "M");
    // The "queda" added above is gone, so a code combo that is given is emptied first.
    EXPECT_EQ(orden(textos(codigos)), QStringList({"A0", "A1", "A10"}));
    c.cargo_combo(&nombres, &codigos, 1, "I");
    EXPECT_EQ(orden(textos(codigos)), QStringList({"A0", "A1", "A10", "B0", "B1", "B10"}));

    EXPECT_EQ(c.doy_nombre("B10"), "D'EZ SIN CORR");
    EXPECT_EQ(c.doy_codigo("D'EZ SIN CORR"), "B10");
    EXPECT_EQ(c.doy_nombre("ZZ"), "");
}
