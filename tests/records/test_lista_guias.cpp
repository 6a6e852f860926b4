// The main window's waybill list and the other listings, look-ups, updates
// and grouping of waybills, on both engines.

#include "test_conocimiento_comun.h"

#include "ListViewEx.h"
#include "ayuda_registros.h"
#include "cou_tipo_envio.h"
#include "cou_vistas.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <algorithm>
#include <optional>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Waybills and manifests are written straight to the tables with SQL, and the object under test,
// c, then reads them back into the fixture's list, label and progress bar. The column set and the
// shipment types are reached through globals, so each test points those at its own objects, built
// on its own database.
class ListaGuiasTest : public PruebaConocimiento {
protected:
    void SetUp() override
    {
        PruebaConocimiento::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The objects come first and the globals after, because the guards are given pointers to
        // them.
        vistas = std::make_unique<__cou_vistas>(db.get());
        tipos = std::make_unique<__tipo_envio>(db.get());
        con_vistas.emplace(g::cou_vistas, vistas.get());
        con_tipos.emplace(g::tipos_envio, tipos.get());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the globals let go of the objects, then the
        // objects go, and the base, with the database they were built on, comes last. Resetting an
        // empty holder does nothing, so this also serves when SetUp returned early.
        con_tipos.reset();
        con_vistas.reset();
        tipos.reset();
        vistas.reset();
        PruebaConocimiento::TearDown();
    }

    void manifiesto(int id, const QString& numero, const QString& fecha, int tipo = 0)
    {
        // The number and date go in with a single arg call, so a percent sign in the number is not
        // taken for the place of the date.
        ejecuto(QStringLiteral("insert into MANIFIESTOS (id, tipo_manif, numero_manif, fecha, estado) values (%1, %2, '%3', '%4', 0)")
                    .arg(id)
                    .arg(tipo)
                    .arg(numero, fecha));
    }

    // Made to be filled by field name, so a test writes only what matters to it. The names must
    // follow the order of declaration here, and a new field needs a default and a place in the
    // insert below.
    struct Guia {
        int id = 0;
        int manifiesto = 0;
        QString numero;
        QString master; // "null" for a missing one
        // In these tests 10 is the state of a waybill grouped under another one, and 3 is shown as
        // such only if numerado is 1.
        int estado = 0;
        int numerado = 0;
        double bultos = 1;
        double peso = 1;
        int tipo_envio = 1;
        // Id of the waybill this one was grouped into; 0 for none.
        int padre = 0;
    };
    void guia(const Guia& x)
    {
        // The word null goes without quotes, to store a real NULL, and any other text is quoted
        // with its apostrophes doubled: O'Hara becomes 'O''Hara'. A master left out is stored as
        // empty text, which is not the same as NULL. The inner copy is needed because replace
        // changes the string it is called on.
        const QString master = x.master == QLatin1String("null") ? x.master : QString(x.master).replace("'", "''").prepend('\'').append('\'');
        // Each arg call fills the lowest marker still left, so the calls below must follow the
        // order of the values. The fixed ones (10.5, Nombre, 123, A) turn up again in the rows the
        // tests expect.
        ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id, manifiesto, numero, master, estado, numerado, bultos, pesobruto, "
                               "tipoenvio, padre, monedafob, valorfob, nombrecons, numerocons, numerodna, tipo_registro) "
                               "values (%1, %2, '%3', %4, %5, %6, %7, %8, %9, %10, 840, 10.5, 'Nombre', '123', 0, 'A')")
                    .arg(x.id)
                    .arg(x.manifiesto)
                    .arg(x.numero, master)
                    .arg(x.estado)
                    .arg(x.numerado)
                    .arg(TQndQuery::FloatToStr(x.bultos), TQndQuery::FloatToStr(x.peso))
                    .arg(x.tipo_envio)
                    .arg(x.padre));
    }

    // Fills with the usual arguments: ordered by number, ascending.
    void lleno_lista(int manif, const QString& master = QStringLiteral("-- Todos --"), bool ver_agrupadas = false,
                     int tipo = 0, const QString& guia_sel = {})
    {
        // Nothing is chosen beforehand, and the 0 and true after the label are the sort column and
        // the ascending order. Tests that need another order or a selection call cargo_listview
        // themselves.
        c->cargo_listview(&lista, manif, TEleccion(), master, tipo, &barra, 0, true, ver_agrupadas, &progreso, guia_sel);
    }

    QStringList numeros() const
    {
        QStringList r;
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            r << lista.topLevelItem(i)->text(0);
        return r;
    }

    std::unique_ptr<__cou_vistas> vistas;
    std::unique_ptr<__tipo_envio> tipos;
    // Declared after the objects they point to, so that even without TearDown they would be
    // destroyed before them.
    std::optional<GlobalDePrueba<__cou_vistas>> con_vistas;
    std::optional<GlobalDePrueba<__tipo_envio>> con_tipos;
    TListViewEx lista;
    QLabel barra;
    QProgressBar progreso;
};
KORVANDA_MOTORES(ListaGuiasTest);

// The progress bar repaints at each move: a long list moves it a bounded
// number of times, and it still reaches its end and goes back to zero.
TEST_P(ListaGuiasTest, LaBarraDeAvanceSeMueveUnasPocasVeces)
{
    manifiesto(5, "M5", "20260301");
    // One transaction for the thousand inserts, as committing each by itself would be slow; it is
    // committed before the list is read.
    TTransaccion t(db.get());
    // The numbers are padded to four digits, so their order as text is the same as their order as
    // numbers.
    for (int i = 1; i <= 1000; ++i)
        guia({.id = i, .manifiesto = 5, .numero = QString("G-%1").arg(i, 4, 10, QChar('0'))});
    t.commit();
    vistas->seteo_listview(&lista);
    QList<int> valores;
    // Connected before the filling so that no move is missed. The signal comes only when the value
    // really changes, so this counts changes and not calls.
    QObject::connect(&progreso, &QProgressBar::valueChanged, [&](int v) { valores << v; });
    lleno_lista(5);
    ASSERT_EQ(lista.topLevelItemCount(), 1000);
    // A move every 5% makes 20, plus the zeros; 50 leaves room without letting through one move
    // per row.
    EXPECT_LE(valores.size(), 50) << "una vez cada 5%, y el cero del principio y del final";
    // a filling quick enough only leaves the bar at zero; a slower one takes
    // it to its end first
    if (std::any_of(valores.begin(), valores.end(), [](int v) { return v > 0; }))
        EXPECT_TRUE(valores.contains(100));
    EXPECT_EQ(progreso.value(), 0);
}

TEST_P(ListaGuiasTest, ColumnasImagenesYTotalesConUnaGuiaAgrupada)
{
    manifiesto(5, "M5", "20260301");
    manifiesto(6, "M6", "20260301");
    // The weights are sums of halves, quarters and eighths, exact in binary, so the totals below
    // do not depend on rounding.
    guia({.id = 1, .manifiesto = 5, .numero = "G-01", .master = "M1", .estado = 0, .bultos = 2, .peso = 1.5});
    // State 10 and a parent make this a grouped waybill: hidden at first, it shows up when grouped
    // ones are asked for.
    guia({.id = 2, .manifiesto = 5, .numero = "G-02", .master = "M1", .estado = 10, .bultos = 3, .peso = 2.25, .padre = 3});
    guia({.id = 3, .manifiesto = 5, .numero = "G-03", .master = "M1", .estado = 3, .numerado = 0, .bultos = 1, .peso = 0.125});
    guia({.id = 4, .manifiesto = 5, .numero = "G-04", .master = "M1", .estado = 3, .numerado = 1, .bultos = 4, .peso = 1});
    guia({.id = 9, .manifiesto = 6, .numero = "G-09", .master = "M1"});

    // Gives the list the columns of the column set; the texts below are read by position and rely
    // on it.
    vistas->seteo_listview(&lista);
    lleno_lista(5);
    // G-09 is missing too, as it belongs to manifest 6. The totals add just the rows shown: 2 + 1
    // + 4 = 7 packages and 1.5 + 0.125 + 1 = 2.625 kilos.
    EXPECT_EQ(numeros(), (QStringList{"G-01", "G-03", "G-04"})) << "la guia agrupada no se ve";
    // numbers shown with the decimal comma of the tests' es_UY locale
    EXPECT_EQ(barra.text(), "Guias: 3 Bultos: 7,00 Kilos: 2,625 -") << "ni cuenta en los totales";
    EXPECT_EQ(progreso.value(), 0);

    // the columns of the column set, in its order
    const QTreeWidgetItem* f = lista.topLevelItem(0);
    ASSERT_EQ(lista.columnCount(), vistas->count_visibles());
    QStringList textos;
    for (int k = 0; k < lista.columnCount(); ++k)
        textos << f->text(k);
    EXPECT_EQ(textos, (QStringList{"G-01", "M1", "Nombre", "123", "D - DOCUMENTOS", "2", "1,500", "", "10,50", "", "0", "A"}));
    EXPECT_EQ(id_fila(f), 1);
    EXPECT_EQ(imagen_fila(f), 0);
    // The row keeps the plain numbers along with its texts, so nobody has to parse "1,500" back
    // into 1.5.
    const TDatosGuia d = dato_fila(f).value<TDatosGuia>();
    EXPECT_EQ(d.bultos, 2.0);
    EXPECT_EQ(d.peso, 1.5);
    EXPECT_EQ(imagen_fila(lista.topLevelItem(1)), 0) << "numerada en la tabla pero sin numero: imagen 0";
    EXPECT_EQ(imagen_fila(lista.topLevelItem(2)), 3);
    // a shipment type no row of the catalogue has: no letter, and its name unknown
    ejecuto(QStringLiteral("update CONOCIMIENTOS set tipoenvio=77 where id=3"));
    // The rows hold text from the earlier filling, so the change in the table shows only after
    // filling again. Id 3 is at row 1 because G-02 is hidden.
    lleno_lista(5);
    EXPECT_EQ(lista.topLevelItem(1)->text(4), "- NO DETERMINADO");
    EXPECT_EQ(lista.topLevelItem(0)->text(4), "D - DOCUMENTOS");

    // With grouped waybills shown, G-02 takes its place by number at row 1 and enters the totals:
    // 7 + 3 = 10 packages, 2.625 + 2.25 = 4.875 kilos.
    lleno_lista(5, QStringLiteral("-- Todos --"), true);
    EXPECT_EQ(numeros(), (QStringList{"G-01", "G-02", "G-03", "G-04"}));
    EXPECT_EQ(imagen_fila(lista.topLevelItem(1)), 10);
    EXPECT_EQ(barra.text(), "Guias: 4 Bultos: 10,00 Kilos: 4,875 -");

    // A manifest without waybills empties the list of its earlier rows and changes the text of the
    // label, instead of showing zeros.
    lleno_lista(77);
    EXPECT_EQ(lista.topLevelItemCount(), 0);
    EXPECT_EQ(barra.text(), "Manifiesto sin guias -");
}

TEST_P(ListaGuiasTest, FiltrosDeMasterYDeTipoDeEnvio)
{
    guia({.id = 1, .manifiesto = 0, .numero = "A", .master = "M1", .tipo_envio = 1});
    guia({.id = 2, .manifiesto = 0, .numero = "B", .master = "M2", .tipo_envio = 2});
    // Empty text here and NULL in the next one: the two ways of having no master, which the filter
    // must treat alike.
    guia({.id = 3, .manifiesto = 0, .numero = "C", .master = "", .tipo_envio = 2});
    guia({.id = 4, .manifiesto = 0, .numero = "D", .master = "null", .tipo_envio = 1});
    guia({.id = 5, .manifiesto = 0, .numero = "E", .master = "O'Hara", .tipo_envio = 1});

    lleno_lista(0, QStringLiteral("-- Todos --"));
    EXPECT_EQ(numeros(), (QStringList{"A", "B", "C", "D", "E"}));
    // An empty master means no filter, the same as the "all" entry; it does not mean waybills
    // without a master.
    lleno_lista(0, QString());
    EXPECT_EQ(numeros(), (QStringList{"A", "B", "C", "D", "E"}));
    lleno_lista(0, QStringLiteral("-- Sin Asignar --"));
    EXPECT_EQ(numeros(), (QStringList{"C", "D"}));
    lleno_lista(0, QStringLiteral("M2"));
    EXPECT_EQ(numeros(), (QStringList{"B"}));
    // The apostrophe has to reach the query as part of the value and not end it.
    lleno_lista(0, QStringLiteral("O'Hara"));
    EXPECT_EQ(numeros(), (QStringList{"E"}));
    lleno_lista(0, QStringLiteral("-- Todos --"), false, 2);
    EXPECT_EQ(numeros(), (QStringList{"B", "C"}));
    // Both filters apply together: C and D have no master, but C is of type 2, so only D is left.
    lleno_lista(0, QStringLiteral("-- Sin Asignar --"), false, 1);
    EXPECT_EQ(numeros(), (QStringList{"D"}));
    // A negative type filters nothing, just like 0.
    lleno_lista(0, QStringLiteral("-- Todos --"), false, -1);
    EXPECT_EQ(lista.topLevelItemCount(), 5);

    QComboBox combo;
    c->cargo_combo_master(0, &combo, true);
    // The last argument adds the two fixed entries in front. The masters come once each and
    // sorted, and the empty and NULL ones give no blank entry.
    EXPECT_EQ(textos(combo), (QStringList{"-- Sin Asignar --", "-- Todos --", "M1", "M2", "O'Hara"}));
    EXPECT_EQ(combo.currentText(), "-- Todos --");
    // Index 3 is M2, after the two fixed entries and M1.
    combo.setCurrentIndex(3);
    c->cargo_combo_master(0, &combo, true);
    EXPECT_EQ(combo.currentText(), "M2") << "lo elegido sigue elegido";
    ejecuto(QStringLiteral("update CONOCIMIENTOS set master='M3' where id=2"));
    c->cargo_combo_master(0, &combo, false);
    EXPECT_EQ(textos(combo), (QStringList{"M1", "M3", "O'Hara"}));
    EXPECT_EQ(combo.currentText(), "M3") << "lo elegido ya no esta: el segundo";
}

TEST_P(ListaGuiasTest, OrdenBusquedaYPosiciones)
{
    // The masters alternate B, A, B, A, so sorting by master gives an order that sorting by number
    // cannot.
    guia({.id = 1, .manifiesto = -1, .numero = "X-10", .master = "B"});
    guia({.id = 2, .manifiesto = -1, .numero = "X-20", .master = "A"});
    guia({.id = 3, .manifiesto = -1, .numero = "X-30", .master = "B"});
    guia({.id = 4, .manifiesto = -1, .numero = "Y-40", .master = "A"});

    // the second shown column is the master
    c->cargo_listview(&lista, -1, TEleccion(), QString(), 0, nullptr, 1, true, false, nullptr, QString());
    // Equal masters are sorted by number: X-20 and Y-40 under A, then X-10 and X-30 under B. The
    // label and the progress bar may be null, as in this call.
    EXPECT_EQ(numeros(), (QStringList{"X-20", "Y-40", "X-10", "X-30"}));
    c->cargo_listview(&lista, -1, TEleccion(), QString(), 0, nullptr, 1, false, false, nullptr, QString());
    // Only the master is reversed; within B the numbers still go up, X-10 before X-30.
    EXPECT_EQ(numeros(), (QStringList{"X-10", "X-30", "X-20", "Y-40"})) << "descendente por master, luego por numero";
    c->cargo_listview(&lista, -1, TEleccion(), QString(), 0, nullptr, 0, false, false, nullptr, QString());
    EXPECT_EQ(numeros(), (QStringList{"Y-40", "X-30", "X-20", "X-10"}));
    c->cargo_listview(&lista, -1, TEleccion(), QString(), 0, nullptr, 99, true, false, nullptr, QString());
    EXPECT_EQ(numeros(), (QStringList{"X-10", "X-20", "X-30", "Y-40"})) << "sin esa columna: por numero";

    // two hits: the later one
    lleno_lista(-1, QString(), false, 0, QStringLiteral("X-"));
    ASSERT_NE(lista.currentItem(), nullptr);
    // The text given need not be a whole number: "X-" fits several rows, and the last of them in
    // the list becomes current and is the only one selected.
    EXPECT_EQ(lista.currentItem()->text(0), "X-30");
    EXPECT_TRUE(lista.currentItem()->isSelected());
    EXPECT_EQ(lista.selectedItems().size(), 1);

    // What is chosen is chosen again by the waybills' ids, wherever they are
    // listed now: a waybill no longer listed is simply not chosen, and no
    // neighbour takes its place.
    struct Caso {
        const char* nombre;
        // Ids of the waybills chosen before the second filling; actual is the id of the current
        // one, 0 for none.
        QSet<int> elegidas;
        int actual;
        const char* cambio;        // what changes between the two fillings
        bool ascendente;           // the second filling's order
        QStringList elegidas_luego; // numbers chosen after it
        const char* actual_luego;  // the current row after it ("" none)
    };
    // In the second case waybills 2 and 4 are chosen and 4 is current. Once 4 is grouped it leaves
    // the list, X-20 stays chosen and becomes the current row. In the first case 4 was the only
    // one, so nothing is chosen or current afterwards.
    const Caso casos[] = {
        {"la elegida se va", {4}, 4, "update CONOCIMIENTOS set estado=10 where id=4", true, {}, ""},
        {"una de dos se va", {2, 4}, 4, "update CONOCIMIENTOS set estado=10 where id=4", true, {"X-20"}, "X-20"},
        {"otro orden", {1, 3}, 3, "", false, {"X-10", "X-30"}, "X-30"},
        {"nada elegido", {}, 0, "update CONOCIMIENTOS set estado=10 where id=1", true, {}, ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        // Undoes the change of the previous case, which left a waybill in state 10 and so out of
        // the list.
        ejecuto(QStringLiteral("update CONOCIMIENTOS set estado=0"));
        c->cargo_listview(&lista, -1, TEleccion(), QString(), 0, &barra, 0, true, false, nullptr, QString());
        // Built by hand from ids, not read from the list, so the case says exactly what was
        // chosen.
        TEleccion e;
        e.ids = k.elegidas;
        e.actual = k.actual;
        if (*k.cambio)
            ejecuto(QLatin1String(k.cambio));
        c->cargo_listview(&lista, -1, e, QString(), 0, &barra, 0, k.ascendente, false, nullptr, QString());
        QStringList elegidas;
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            if (lista.topLevelItem(i)->isSelected())
                elegidas << lista.topLevelItem(i)->text(0);
        // Sorted because the descending case meets X-30 before X-10, and here only which ones are
        // chosen matters.
        elegidas.sort();
        EXPECT_EQ(elegidas, k.elegidas_luego);
        const QTreeWidgetItem* actual = lista.currentItem();
        // With no current row the null item becomes an empty string, which equals the "" of the
        // case.
        EXPECT_EQ(actual ? actual->text(0) : QString(), QLatin1String(k.actual_luego));
    }
}

TEST_P(ListaGuiasTest, AgruparYDesagrupar)
{
    // The three start in different states, to show that grouping and ungrouping do not depend on
    // the earlier one.
    guia({.id = 1, .manifiesto = 8, .numero = "H1", .master = "", .estado = 9});
    guia({.id = 2, .manifiesto = 8, .numero = "H2", .master = "", .estado = 3, .numerado = 1});
    guia({.id = 3, .manifiesto = 8, .numero = "P", .master = "", .estado = 0});

    // The child goes first and its parent second. Besides the parent, this sets the child's state
    // to 10, and that takes it out of the normal list.
    c->seteo_padre(1, 3);
    c->seteo_padre(2, 3);
    EXPECT_EQ(entero("select padre from CONOCIMIENTOS where id=1"), 3);
    EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=2"), 10);
    EXPECT_TRUE(c->es_guia_resultante_de_agrupar(3));
    EXPECT_FALSE(c->es_guia_resultante_de_agrupar(1));
    // Ungrouped waybills have parent 0, so a plain search for children of 0 would find them; id 0
    // has to answer no.
    EXPECT_FALSE(c->es_guia_resultante_de_agrupar(0)) << "una guia sin guardar no agrupa nada";
    lleno_lista(8);
    EXPECT_EQ(numeros(), QStringList{"P"});

    // The change is ignored for a child, as leaving state 10 would bring it back to the list while
    // it still has a parent. The waybill that groups them does change.
    c->cambio_estado(1, 9);
    EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=1"), 10) << "una guia agrupada conserva su estado";
    c->cambio_estado(3, 9);
    EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=3"), 9);

    // Ungrouping clears the parent and sets the state to 0; the 9 that H1 had before grouping is
    // not brought back.
    c->desagrupar_guia(1);
    EXPECT_EQ(entero("select padre from CONOCIMIENTOS where id=1"), 0);
    EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=1"), 0);
    EXPECT_TRUE(c->es_guia_resultante_de_agrupar(3)) << "le queda otra";
    c->desagrupar_guia(2);
    EXPECT_FALSE(c->es_guia_resultante_de_agrupar(3));
    lleno_lista(8);
    EXPECT_EQ(numeros(), (QStringList{"H1", "H2", "P"}));
    // With no parent any more, the state can be changed again.
    c->cambio_estado(1, 3);
    EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=1"), 3);
}

TEST_P(ListaGuiasTest, ListadosDeGuiasYDeMercaderias)
{
    manifiesto(1, "MA", "20260110");
    manifiesto(2, "MB", "20260120");
    manifiesto(3, "MC", "20260301");
    // F1 and F2 are of type 8 with January manifests. F3 falls outside by date and X4 by type, so
    // the listing must leave both out.
    guia({.id = 1, .manifiesto = 1, .numero = "F1", .master = "", .peso = 1.5, .tipo_envio = 8});
    guia({.id = 2, .manifiesto = 2, .numero = "F2", .master = "", .peso = 2.25, .tipo_envio = 8});
    guia({.id = 3, .manifiesto = 3, .numero = "F3", .master = "", .peso = 4, .tipo_envio = 8});
    guia({.id = 4, .manifiesto = 2, .numero = "X4", .master = "", .peso = 8, .tipo_envio = 4});
    ejecuto("update CONOCIMIENTOS set fechaNacimientoCons='19800229', valorflete=1.25 where 1=1");
    ejecuto("insert into CONOC_PAGOS (idCono, orden, formaPago, emisor, tarjeta) values (2, 0, 'C', 'VISA', '1234')");
    ejecuto("insert into CONOC_PAGOS (idCono, orden, formaPago, emisor, tarjeta) values (2, 1, 'D', 'MAST', '9876')");

    QLabel p0, p1, p2, p3;
    c->cargoListaDeConocimientos(&lista, 8, QStringLiteral("20260101"), QStringLiteral("20260131"), {&p0, &p1, &p2, &p3});
    // F2 has two payments and still takes one row. The payments are joined in their order within
    // one column, and F1, with none, leaves it empty.
    ASSERT_EQ(lista.topLevelItemCount(), 2);
    QStringList fila;
    for (int k = 0; k < 10; ++k)
        fila << lista.topLevelItem(0)->text(k);
    // The row of the later manifest comes first. Dates stored as 20260120 are shown as 20/01/2026.
    EXPECT_EQ(fila, (QStringList{"MB", "20/01/2026", "F2", "Nombre", "123", "29/02/1980", "C - VISA - 1234 | D - MAST - 9876",
                                 "2,250", "10,50", "1,25"}));
    EXPECT_EQ(lista.topLevelItem(1)->text(6), "");
    EXPECT_EQ(p0.text(), "2 Guias listadas");
    // the sums in the format of the rows they add up
    EXPECT_EQ(p1.text(), "Suma de peso: 3,750");
    EXPECT_EQ(p2.text(), "Suma de valor FOB: 21,00");
    EXPECT_EQ(p3.text(), "Suma de valor Flete: 2,50");

    ejecuto("insert into TIPOS_MERCADERIAS (codigo, descripcion) values ('01', 'Ropa')");
    ejecuto("insert into TIPOS_MERCADERIAS (codigo, descripcion) values ('02', 'Libros')");
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, idMercaderia) values (1, 0, '02')");
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, idMercaderia) values (1, 1, '01')");
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, idMercaderia) values (2, 0, '02')");
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, idMercaderia) values (3, 0, '02')");
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, idMercaderia) values (4, 0, '01')");
    // Reads the three columns of every row, the total included; that one has no code, hence its
    // leading bar.
    auto filas = [&] {
        QStringList r;
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            r << lista.topLevelItem(i)->text(0) + "|" + lista.topLevelItem(i)->text(1) + "|" + lista.topLevelItem(i)->text(2);
        return r;
    };
    c->cantidadPorTiposDeMercaderia(&lista, 0, QDate(2026, 1, 1), QDate(2026, 1, 31), QString());
    // The rows go by goods code and the total adds the counts shown, 1 + 2 = 3.
    EXPECT_EQ(filas(), (QStringList{"01|Ropa|1", "02|Libros|2", "|TOTAL:|3"}));
    // The last argument keeps a single goods type, and the total follows the filter.
    c->cantidadPorTiposDeMercaderia(&lista, 1, QDate(2026, 1, 1), QDate(2026, 12, 31), QStringLiteral("02"));
    EXPECT_EQ(filas(), (QStringList{"02|Libros|1", "|TOTAL:|1"}));
    // A range without waybills still gives the total row, with 0.
    c->cantidadPorTiposDeMercaderia(&lista, 0, QDate(2027, 1, 1), QDate(2027, 12, 31), QString());
    EXPECT_EQ(filas(), QStringList{"|TOTAL:|0"});
}

TEST_P(ListaGuiasTest, BusquedasPorNumero)
{
    manifiesto(1, "E", "20260110", 0);
    manifiesto(2, "S", "20260110", 1);
    // N-1 is on both manifests, which are of different types, so each search has to tell the two
    // apart.
    guia({.id = 1, .manifiesto = 1, .numero = "N-1", .master = ""});
    guia({.id = 2, .manifiesto = 1, .numero = "N-2", .master = ""});
    guia({.id = 3, .manifiesto = 2, .numero = "N-1", .master = ""});

    EXPECT_EQ(c->existe_conocimiento("N-1", 1, 0), 1);
    // The last argument is the id to leave out, for checking a waybill against the others. Id 3
    // has the same number but is on manifest 2, so it does not count.
    EXPECT_EQ(c->existe_conocimiento("N-1", 1, 1), 0) << "la misma guia no es otra";
    EXPECT_EQ(c->existe_conocimiento("O'Brien", 1, 0), 0);
    // Manifest 0 searches in all of them, and then the type decides: 0 gives id 1 and 1 gives id
    // 3.
    EXPECT_EQ(c->doy_id_conoc(0, "N-1", 0), 1);
    EXPECT_EQ(c->doy_id_conoc(0, "N-1", 1), 3);
    // Manifest and type must both fit: N-1 is on manifest 2, but that one is of type 1.
    EXPECT_EQ(c->doy_id_conoc(2, "N-1", 0), 0);
    EXPECT_EQ(c->doy_id_conoc(1, "N-2", 0), 2);
    // Unlike doy_id_conoc, this takes a piece of the number, from any part of it.
    EXPECT_EQ(c->doy_id_conoc_busqueda(1, "-2"), 2);
    EXPECT_EQ(c->doy_id_conoc_busqueda(2, "N"), 3);
    EXPECT_EQ(c->doy_id_conoc_busqueda(2, "Z"), 0);
}

TEST_P(ListaGuiasTest, ActualizacionesDeUnaColumna)
{
    guia({.id = 1, .manifiesto = 1, .numero = "C1", .master = ""});
    guia({.id = 2, .manifiesto = 1, .numero = "C2", .master = ""});
    // The insert does not set these columns, so they get a known start here before the checks on
    // them.
    ejecuto("update CONOCIMIENTOS set codDocCons=2, validoFecha=0, cantEncomiendas=0 where 1=1");
    // Loads waybill 1 into c so that the test can see, further down, that updating its row leaves
    // the loaded fields alone.
    ASSERT_TRUE(c->cargo(1));

    // Longer than the 250 characters that are kept: the address is cut without failing. The
    // apostrophe in the name tests the quoting.
    const QString largo = QString(300, QLatin1Char('n'));
    c->salvoDatosCedula("Ana O'Hara", "1234567-8", "19800229", largo, 1);
    c->salvoDatosCedula("Ana O'Hara", "1234567-8", "19800229", "Calle 1", 2);
    EXPECT_EQ(valor("select nombrecons from CONOCIMIENTOS where id=1"), "Ana O'Hara");
    EXPECT_EQ(valor("select direccionconsig from CONOCIMIENTOS where id=1"), QString(250, QLatin1Char('n')));
    EXPECT_EQ(c->NombreCons, "Nombre") << "el registro en memoria no cambia";

    EXPECT_FALSE(c->tieneLaCedulaValidada("Ana O'Hara", "1234567-8", "19800229"));
    // Marks by person and not by waybill: both rows were given the same name, document and birth
    // date, so both become validated.
    c->seteoGuiasCedulaValidada("Ana O'Hara", "1234567-8", "19800229");
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where validoFecha=1"), 2);
    EXPECT_TRUE(c->tieneLaCedulaValidada("Ana O'Hara", "1234567-8", "19800229"));
    // One day of difference in the birth date is another person: the three values have to match.
    EXPECT_FALSE(c->tieneLaCedulaValidada("Ana O'Hara", "1234567-8", "19800228"));

    c->seteoCantidadEncomiendas(2, 3);
    EXPECT_EQ(entero("select cantEncomiendas from CONOCIMIENTOS where id=2"), 3);
    c->cambio_operacion(2, "B");
    EXPECT_EQ(valor("select tipo_registro from CONOCIMIENTOS where id=2"), "B");

    c->inicializo();
    c->tipo = 1;
    // A type of its own, to see when it is replaced: with 1 as argument it stays at 7.
    c->TipoEnvio = 7;
    c->seteo_tipo_envio(1);
    EXPECT_EQ(c->TipoEnvio, 7);
    EXPECT_EQ(c->estado, 2);
    // With 0 the type is set from the object's tipo: 5 when it is 1, and 1 when it is 0.
    c->seteo_tipo_envio(0);
    EXPECT_EQ(c->TipoEnvio, 5);
    c->tipo = 0;
    c->seteo_tipo_envio(0);
    EXPECT_EQ(c->TipoEnvio, 1);
}

} // namespace
