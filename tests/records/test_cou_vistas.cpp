/*
 * Checks how column definitions stored as rows of VISTASCONOC drive a list of shipments. A test
 * writes raw rows through the fixture, builds the collection on the same connection, and follows
 * the definitions outwards, to cell texts and QTreeWidget headers, or back, from a widget into
 * memory and the table. Memory and table are separate states, so what a dialog changes needs an
 * explicit store before another collection can see it. Rows must be in the table before the
 * collection is constructed, because the constructor is what loads them.
 */
#include "BaseDePrueba.h"
#include "ListViewEx.h"
#include "cou_vistas.h"
#include "ob_tipodoc.h"
#include "cou_tipo_envio.h"
#include "obj_Monedas.h"
#include "ayuda_registros.h"
#include "tablas_prueba.h"

#include <QHeaderView>
#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

class VistasTest : public PruebaRegistros {
protected:
    // Inserts with plain SQL, past the class under test, so a test decides exactly what the
    // collection finds, such as a lower-case type. Quotes are doubled in the name alone, so the
    // field and type passed in must not contain any.
    void definicion(int id, const QString& nombre, const QString& campo, int posicion, bool visible, const QString& tipo,
                    int decimales = 0, int ancho = 80)
    {
        ejecuto(QString("insert into VISTASCONOC values (%1, '%2', '%3', %4, %5, '%6', %7, %8)")
                    .arg(id)
                    .arg(QString(nombre).replace("'", "''"), campo)
                    .arg(posicion)
                    .arg(visible ? 1 : 0)
                    .arg(tipo)
                    .arg(decimales)
                    .arg(ancho));
    }
    // Gives the ids in the collection's current order, so one comparison checks a whole load or
    // sort.
    static QList<int> ids(const __cou_vistas& v)
    {
        QList<int> r;
        for (int i = 0; i < v.count(); ++i)
            r << v.getitem(i)->id;
        return r;
    }
};
KORVANDA_MOTORES(VistasTest);

TEST_P(VistasTest, CargaPorPosicionYOrdenaConLasOcultasAlFinal)
{
    definicion(1, "Numero", "numero", 3, true, "chr");
    definicion(2, "Peso", "peso", 0, false, "FLO", 2);
    definicion(3, "Fecha", "fecha", 1, true, "CHR");
    definicion(4, "Bultos", "bultos", 2, true, "INT");
    definicion(5, "Valor", "valor", 0, false, "FLO", 2);
    __cou_vistas v(db.get());
    ASSERT_EQ(v.count(), 5);
    EXPECT_EQ(v.getitem_por_id(1)->tipo, "CHR"); // upper-cased
    EXPECT_EQ(v.count_visibles(), 3);
    // Visible entries are counted from 0 in position order: positions 1, 2 and 3 hold ids 3, 4 and
    // 1, and index 3 is past the end.
    EXPECT_EQ(v.getvisible(0)->id, 3);
    EXPECT_EQ(v.getvisible(2)->id, 1);
    EXPECT_EQ(v.getvisible(3), nullptr);
    EXPECT_EQ(v.getitem_por_id(9), nullptr);

    // put the collection in the order 3, 0, 1, 2, 0 and sort it
    __cou_vistas w(db.get());
    // The ids become 10 to 14 in slot order, so the sorted ids tell where each slot went.
    // Positions 1, 2 and 3 give 12, 13 and 10; the two zeros, 11 and 14, go last in their former
    // order.
    const int posiciones[] = {3, 0, 1, 2, 0};
    for (int i = 0; i < 5; ++i) {
        w.getitem(i)->id = 10 + i;
        w.getitem(i)->posicion = posiciones[i];
    }
    w.ordeno();
    EXPECT_EQ(ids(w), QList<int>({12, 13, 10, 11, 14}));
    // Sorting again must change nothing, which also shows that the entries with equal position 0
    // are not swapped.
    w.ordeno();
    EXPECT_EQ(ids(w), QList<int>({12, 13, 10, 11, 14}));
}

TEST_P(VistasTest, TextosDeLasColumnas)
{
    ejecuto("create table GUIAS (numero varchar(20), bultos integer, peso DOUBLE PRECISION, noexpresa integer,"
            " obsequio integer, pagoConfirmado integer, CodDocCons integer)");
    ejecuto("insert into GUIAS values ('  1234-5 ', 42, 3.14159, 1, 0, 2, 2)");
    ejecuto("insert into TIPO_DOC_EMP (codigo, nombre) values (2, 'CEDULA')");
    __tipo_doc tipos(db.get());
    // Declared after the collection it refers to, so it is destroyed first. The row for code 2 had
    // to be inserted before the collection was built for CEDULA to be found.
    GlobalDePrueba<__tipo_doc> gt(g::tipo_doc, &tipos);

    definicion(1, "Guia", "numero", 1, true, "CHR");
    definicion(2, "Bultos", "bultos", 2, true, "INT");
    definicion(3, "Peso", "peso", 3, true, "FLO", 2);
    definicion(4, "No expresa", "noexpresa", 4, true, "INT");
    definicion(5, "Obsequio", "obsequio", 5, true, "INT");
    definicion(6, "Pago", "pagoConfirmado", 6, true, "INT");
    definicion(7, "Documento", "CodDocCons", 7, true, "INT");
    definicion(8, "Peso sin decimales", "peso", 8, true, "FLO", 0);
    definicion(9, "Otro", "peso", 9, true, "XYZ");
    definicion(10, "Oculta", "numero", 0, false, "CHR");
    __cou_vistas v(db.get());
    TQndQuery q(db.get());
    q.SQL << "select * from GUIAS";
    q.Open();
    // a real with the decimal comma of the tests' es_UY locale
    const QStringList esperado = {"1234-5", "42", "3,14", "SI", "NO", "NO", "CEDULA", "3", "", ""};
    // The index counts visible columns, so 9 is past the nine visible ones and gives an empty
    // text. The number is trimmed, 3.14159 gives "3,14" with two decimals and "3" with none, and
    // the unknown type XYZ gives nothing. A pagoConfirmado of 2 reads NO, so being nonzero is not
    // enough there.
    for (int i = 0; i < esperado.size(); ++i)
        EXPECT_EQ(v.doy_texto_item(i, q), esperado[i]) << i;
}

TEST_P(VistasTest, TiposDeEnvioYMonedasPorSuNombre)
{
    // the shipment types and currencies of a new office's database
    __tipo_envio tipos(db.get());
    GlobalDePrueba<__tipo_envio> gt(g::tipos_envio, &tipos);
    Tmonedas monedas(db.get(), false);
    GlobalDePrueba<Tmonedas> gm(g::monedas, &monedas);
    ejecuto("create table GUIAS (TipoEnvio integer, MonedaFOB integer, monedaflete integer)");
    ejecuto("insert into GUIAS values (11, 840, 858)");
    definicion(1, "Tipo", "TipoEnvio", 1, true, "INT");
    definicion(2, "Moneda FOB", "MonedaFOB", 2, true, "INT");
    definicion(3, "Moneda Flete", "monedaflete", 3, true, "INT");
    __cou_vistas v(db.get());
    TQndQuery q(db.get());
    q.SQL << "select * from GUIAS";
    q.Open();
    EXPECT_EQ(v.doy_texto_item(0, q), "I - EXPORTACION DEX");
    EXPECT_EQ(v.doy_texto_item(1, q), monedas.doy_nombre(840));
    // Without this, the comparison above would also pass if both names came back empty.
    EXPECT_FALSE(v.doy_texto_item(1, q).isEmpty());
    EXPECT_EQ(v.doy_texto_item(2, q), "PESO URUGUAYO");
}

TEST_P(VistasTest, SoloLosNumerosSeAlineanALaDerecha)
{
    // a code shown by its name is text
    definicion(1, "Guia", "numero", 1, true, "CHR", 0, 120);
    definicion(2, "Tipo de Envio", "TipoEnvio", 2, true, "INT", 0, 120);
    definicion(3, "Nro. DNA", "NumeroDNA", 3, true, "INT", 0, 80);
    definicion(4, "Moneda", "MonedaFOB", 4, true, "INT", 0, 80);
    definicion(5, "Valor FOB", "ValorFOB", 5, true, "FLO", 2, 80);
    definicion(6, "Obsequio", "obsequio", 6, true, "INT", 0, 60);
    __cou_vistas v(db.get());
    QTreeWidget lista;
    v.seteo_listview(&lista);
    ASSERT_EQ(lista.columnCount(), 6);
    // Columns 2 and 4, a plain INT and a FLO, go right. TipoEnvio, MonedaFOB and obsequio are INT
    // too but show words, so the type alone does not decide.
    const bool derecha[] = {false, false, true, false, true, false};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(bool(lista.headerItem()->textAlignment(c) & Qt::AlignRight), derecha[c]) << c;
}

TEST_P(VistasTest, ColumnasDeLaListaYAnchosGuardados)
{
    definicion(1, "Guia", "numero", 1, true, "CHR", 0, 120);
    definicion(2, "Bultos", "bultos", 2, true, "INT", 0, 60);
    // Position 3 is left free on purpose: the list gets just the two columns before the gap,
    // although this definition is visible.
    definicion(3, "Peso", "peso", 4, true, "FLO", 2, 70);
    definicion(4, "Oculta", "x", 0, false, "CHR", 0, 50);
    __cou_vistas v(db.get());
    QTreeWidget lista;
    // Starts with more columns than needed, so the setup has to reduce the count and not merely
    // add to it.
    lista.setColumnCount(9);
    v.seteo_listview(&lista);
    ASSERT_EQ(lista.columnCount(), 2);
    EXPECT_EQ(lista.headerItem()->text(0), "Guia");
    EXPECT_EQ(lista.headerItem()->text(1), "Bultos");
    EXPECT_EQ(lista.columnWidth(0), 120);
    EXPECT_EQ(lista.columnWidth(1), 60);
    EXPECT_TRUE(lista.headerItem()->textAlignment(1) & Qt::AlignRight);
    EXPECT_FALSE(lista.headerItem()->textAlignment(0) & Qt::AlignRight);

    lista.setColumnWidth(1, 99);
    // a definition the user never touched is stored as it is in memory too
    v.getitem_por_id(4)->nombre = "Oculta O'Brien";
    v.salvo_listview(&lista);
    // Only column 1 was resized, so id 2 gets 99. Ids 3 and 4 have no column in the list and must
    // not pick up a width from it.
    EXPECT_EQ(entero("select ancho from VISTASCONOC where id=2"), 99);
    EXPECT_EQ(entero("select ancho from VISTASCONOC where id=1"), 120);
    EXPECT_EQ(entero("select ancho from VISTASCONOC where id=3"), 70);
    EXPECT_EQ(valor("select nombre from VISTASCONOC where id=4"), "Oculta O'Brien");
}

TEST_P(VistasTest, ActualizoTomaElOrdenDelDialogo)
{
    definicion(1, "Guia", "numero", 1, true, "CHR");
    definicion(2, "Bultos", "bultos", 2, true, "INT");
    definicion(3, "Peso", "peso", 0, false, "FLO", 2);
    __cou_vistas v(db.get());

    QTreeWidget dialogo;
    // Builds a dialog row the way actualizo reads it: the caption and check mark in column 0, the
    // definition's id as the row's data.
    auto fila = [&](int id, const QString& caption, bool marcada) {
        QTreeWidgetItem* it = agrego_fila(&dialogo, caption, {}, id);
        it->setCheckState(0, marcada ? Qt::Checked : Qt::Unchecked);
    };
    // The apostrophe tests quoting on the way to the table, and the 300 dots make the name too
    // long to be stored whole.
    const QString largo = "Peso bruto del envio segun la declaracion de O'Hara " + QString(300, '.');
    fila(3, largo, true);
    fila(1, "Guia", false);
    fila(2, "Bultos", true);
    v.actualizo(&dialogo);
    // Checked rows are numbered from 1 in dialog order, so ids 3 and 2 get 1 and 2. The unchecked
    // row between them gets 0 and uses up no number.
    EXPECT_EQ(v.getitem_por_id(3)->posicion, 1);
    EXPECT_TRUE(v.getitem_por_id(3)->visible);
    EXPECT_EQ(v.getitem_por_id(1)->posicion, 0);
    EXPECT_FALSE(v.getitem_por_id(1)->visible);
    EXPECT_EQ(v.getitem_por_id(2)->posicion, 2);
    // nothing reaches the table until the definitions are stored
    EXPECT_EQ(entero("select posicion from VISTASCONOC where id=3"), 0);
    v.salvo_vistas();
    EXPECT_EQ(entero("select posicion from VISTASCONOC where id=3"), 1);
    EXPECT_EQ(entero("select visible from VISTASCONOC where id=1"), 0);
    const QString guardado = valor("select nombre from VISTASCONOC where id=3");
    // The stored name must be a shorter prefix of the one typed: cut at the end, not altered or
    // refused.
    EXPECT_LT(guardado.size(), largo.size());
    EXPECT_TRUE(largo.startsWith(guardado)) << guardado.toStdString();

    __cou_vistas otra(db.get());
    EXPECT_EQ(ids(otra).first(), 1); // hidden, position 0, loaded first
    otra.ordeno();
    EXPECT_EQ(ids(otra), QList<int>({3, 2, 1}));
}
