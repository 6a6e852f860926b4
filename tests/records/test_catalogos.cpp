/*
 * Runs the small code-and-name catalogues through the same round: insert rows with SQL, build the
 * object, look up a name by code and a code by name, and fill combos. A failed lookup gives an
 * empty text, or 0 where the code is an integer. The catalogues differ in whether loading a combo
 * empties it first and in how its entries are ordered, and callers that pair two combos by
 * position depend on that order.
 */
#include "BaseDePrueba.h"
#include "Funciones_Generales.h"
#include "ayuda_registros.h"
#include "cg_operaciones.h"
#include "cou_operaciones.h"
#include "cou_tipos_pagos.h"
#include "ob_sustpeli.h"
#include "ob_tamcont.h"
#include "ob_tipodoc.h"
#include "ob_tipodocdna.h"
#include "ob_tipos_mercaderia.h"
#include "ob_tipotransp.h"
#include "tablas_prueba.h"

using namespace korvanda;
using namespace korvanda::prueba;

class CatalogosTest : public PruebaRegistros {};
KORVANDA_MOTORES(CatalogosTest);

TEST_P(CatalogosTest, OperacionesYOperacionesCourier)
{
    ejecuto("insert into OPER values ('A', 'ALTA')");
    ejecuto("insert into OPER values ('M', 'MODIFICACION')");
    __operaciones o(db.get());
    EXPECT_EQ(o.doy_nombre("M"), "MODIFICACION");
    EXPECT_EQ(o.doy_nombre("Z"), "");

    __couoperaciones c(db.get());
    // Asked before the row exists and again after the insert with the same object: the second
    // answer shows that the first miss is not remembered.
    EXPECT_EQ(c.doy_codigo("ENDOSO"), "");
    ejecuto("insert into COUOPERACIONES values ('E1', 'ENDOSO')");
    EXPECT_EQ(c.doy_codigo("ENDOSO"), "E1");

    // Only the construction is checked here: an exception from it would fail the test.
    __tamano_cont t(db.get()); // nothing to ask of it
}

TEST_P(CatalogosTest, TiposDeDocumento)
{
    ejecuto("insert into TIPO_DOC_EMP values (0, 'INTERNO', '0')");
    ejecuto("insert into TIPO_DOC_EMP values (2, 'CEDULA', '3')");
    ejecuto("insert into TIPO_DOC_EMP values (4, 'RUT', '2')");
    __tipo_doc t(db.get());
    EXPECT_EQ(t.doy_nombre(2), "CEDULA");
    EXPECT_EQ(t.doy_nombre(QString("4")), "RUT");
    EXPECT_EQ(t.doy_nombre(9), "");
    // Text that is not a whole number gives no name. It must not fall back to 0, which would find
    // INTERNO, and "4x" must not be read as 4.
    for (const char* s : {"", "A", "4x"})
        EXPECT_EQ(t.doy_nombre(QString(s)), "") << s;
    EXPECT_EQ(t.doy_codigo("RUT"), 4);
    // A result of 0 is therefore ambiguous: it can mean INTERNO or a name that was not found.
    EXPECT_EQ(t.doy_codigo("PASAPORTE"), 0); // the internal type's code
    QComboBox combo;
    t.cargo_combo(&combo);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), -1);
    // Selection goes by the code kept with the entry, not by its position: 4 picks RUT in a combo
    // of three entries.
    selecciono_combo_objeto(4, &combo);
    EXPECT_EQ(combo.currentText(), "RUT");
    EXPECT_EQ(objeto_combo(&combo), 4);
}

TEST_P(CatalogosTest, DocumentosAduanerosSeAgreganSinVaciar)
{
    ejecuto("insert into DOCDNA values (3, 'FACTURA')");
    ejecuto("insert into DOCDNA values (1, 'DUA')");
    __tipo_doc_dna t(db.get());
    EXPECT_EQ(t.doy_nombre(3), "FACTURA");
    EXPECT_EQ(t.doy_codigo("DUA"), 1);
    EXPECT_EQ(t.doy_codigo("NADA"), 0);
    QComboBox combo;
    t.cargo_combo(&combo);
    EXPECT_EQ(combo.currentIndex(), -1);
    // Index 1 is FACTURA. The second load appends two more entries behind the first two, so the
    // user's selection stays where it was.
    combo.setCurrentIndex(1);
    t.cargo_combo(&combo);
    EXPECT_EQ(textos(combo), QStringList({"DUA", "FACTURA", "DUA", "FACTURA"}));
    EXPECT_EQ(objetos(combo), QList<int>({1, 3, 1, 3}));
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_P(CatalogosTest, TransporteYSustanciasConApostrofo)
{
    ejecuto("insert into TIPO_DOC values (1, 'AEREO')");
    ejecuto("insert into TIPO_DOC values (2, 'MARITIMO')");
    __tipo_transporte t(db.get());
    EXPECT_EQ(t.doy_nombre(2), "MARITIMO");
    EXPECT_EQ(t.doy_codigo("AEREO"), 1);
    EXPECT_EQ(t.doy_codigo("TREN"), 0);
    QComboBox combo;
    t.cargo_combo(&combo);
    QStringList l = textos(combo);
    // The texts are sorted before comparing, so this test does not fix the order in which
    // transports are listed.
    l.sort();
    EXPECT_EQ(l, QStringList({"AEREO", "MARITIMO"}));

    // The doubled apostrophes are SQL escapes, so the stored name has single ones. Looking it up
    // by name then requires the catalogue to pass such a text to the database without breaking the
    // statement.
    ejecuto("insert into SUST_PELI values ('UN1203', 'GASOLINE (O''BRIEN''S)')");
    __sust_peli s(db.get());
    EXPECT_EQ(s.doy_nombre("UN1203"), "GASOLINE (O'BRIEN'S)");
    EXPECT_EQ(s.doy_codigo("GASOLINE (O'BRIEN'S)"), "UN1203");
    EXPECT_EQ(s.doy_codigo("AGUA"), "");
    // The combo still holds the two transports here, and a single text afterwards shows that this
    // load replaces them.
    s.cargo_combo(&combo);
    EXPECT_EQ(textos(combo), QStringList({"GASOLINE (O'BRIEN'S)"}));
}

TEST_P(CatalogosTest, TiposDeMercaderiaEnDosOrdenes)
{
    // The data makes the two orders differ: 01 is first by code, but its name ROPA is last by
    // name. The same index in both combos therefore means different goods.
    ejecuto("insert into TIPOS_MERCADERIAS (codigo, descripcion) values ('01', 'ROPA')");
    ejecuto("insert into TIPOS_MERCADERIAS (codigo, descripcion) values ('02', 'ALIMENTOS')");
    ejecuto("insert into TIPOS_MERCADERIAS (codigo, descripcion) values ('03', 'LIBROS')");
    __tipos_mercaderia t(db.get());
    QComboBox cod, nom;
    t.CargoComboCodigo(&cod);
    t.CargoComboNombre(&nom);
    EXPECT_EQ(textos(cod), QStringList({"01", "02", "03"}));
    EXPECT_EQ(textos(nom), QStringList({"ALIMENTOS", "LIBROS", "ROPA"}));
    EXPECT_EQ(t.doy_nombre("01"), "ROPA");
    EXPECT_EQ(t.doy_codigo("LIBROS"), "03");
    EXPECT_EQ(t.doy_nombre("99"), "");
}

TEST_P(CatalogosTest, TarjetasYEmisoresAlineadosAunConDescripcionVacia)
{
    ejecuto("insert into TIPOS_TARJETAS values ('D', 'DEBITO')");
    ejecuto("insert into TIPOS_TARJETAS values ('C', 'CREDITO')");
    ejecuto("insert into EMISORES_TARJETAS (codigo, descripcion) values ('VISA', 'VISA INTERNACIONAL')");
    // AMEX has an empty description on purpose. If the description combo left it out, index 0
    // would pair AMEX with MASTERCARD and each later entry would shift by one.
    ejecuto("insert into EMISORES_TARJETAS (codigo, descripcion) values ('AMEX', '')");
    ejecuto("insert into EMISORES_TARJETAS (codigo, descripcion) values ('MAST', 'MASTERCARD')");
    __tipo_pagos t(db.get());
    QComboBox tcod, tdes, edes, ecod;
    t.cargo_combo_codigo(&tcod);
    t.cargo_combo(&tdes);
    EXPECT_EQ(textos(tcod), QStringList({"C", "D"}));
    EXPECT_EQ(textos(tdes), QStringList({"CREDITO", "DEBITO"}));

    t.cargo_combo_codigo_emisores(&edes); // descriptions
    t.cargo_combo_emisores(&ecod);        // codes
    EXPECT_EQ(textos(edes), QStringList({"", "MASTERCARD", "VISA INTERNACIONAL"}));
    EXPECT_EQ(textos(ecod), QStringList({"AMEX", "MAST", "VISA"}));
    // Position is the only link between the two combos, so each code is looked up again and
    // compared with the description at the same index.
    for (int i = 0; i < ecod.count(); ++i)
        EXPECT_EQ(t.doy_nombre_emisor(ecod.itemText(i)), edes.itemText(i));
    EXPECT_EQ(t.doy_nombre_tipo_pago("D"), "DEBITO");
    EXPECT_EQ(t.doy_nombre_tipo_pago("X"), "");
}
