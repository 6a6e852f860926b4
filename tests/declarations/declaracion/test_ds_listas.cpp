// The child lists of a declaration and the errors of one send.

#include "ds_comun.h"
#include "ListViewEx.h"
#include "ayuda_combos.h"

#include <QComboBox>
#include <QTreeWidget>

namespace korvanda::prueba {

// Checks the lists that hang from one declaration header, both in memory and in their tables:
// errors, containers, line associations, D.S.T. associations and documents. SetUp starts the
// program's objects and keeps in c a bare pointer to the header that o owns, so c is good for as
// long as o lives. Tests fill a list, run an operation on it, then compare the objects with what
// SQL reads back, because an operation may change the table and not the objects.
class ListasDs : public DeclaracionesTest {
protected:
    void SetUp() override
    {
        DeclaracionesTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before anything is started. GoogleTest still calls TearDown then, where resetting a
        // null o does nothing.
        if (HasFatalFailure() || IsSkipped())
            return;
        o = arranco();
        c = o->cabezal.get();
    }
    void TearDown() override
    {
        // The objects go before the base fixture is taken down, the reverse of SetUp's order; c
        // dangles from here on.
        o.reset();
        DeclaracionesTest::TearDown();
    }
    std::unique_ptr<ObjetosDs> o;
    __ds_cabezal* c = nullptr;
};

TEST_P(ListasDs, LosErroresDeUnEnvioSaltanEl2599YGuardanSuLugar)
{
    // A row left by an earlier send of declaration 3. Saving has to replace it, so the two rows
    // counted later are E101 and E102.
    ejecuto(QStringLiteral("insert into ds000012 (id_ds, orden, codigoerror) values (3, 0, 'OLD')"));
    __dss_errores& e = *o->errores;
    e.agrego_error(3, QStringLiteral("2599"), QStringLiteral("Numerada"), QString(), QStringLiteral("A"));
    e.agrego_error(3, QStringLiteral("E101"), QStringLiteral("Falta el 'peso' & más"), QStringLiteral("Ayuda 1"), QStringLiteral("E"));
    e.agrego_error(4, QStringLiteral("E200"), QStringLiteral("Otra"), QString(), QStringLiteral("W"));
    e.agrego_error(3, QStringLiteral("E102"), QString(300, QLatin1Char('x')), QString(), QStringLiteral("W"));
    // Errors are grouped by declaration: the four calls for 3, 3, 4 and 3 make two groups. In
    // memory 2599 counts like the others, so group 3 holds three.
    ASSERT_EQ(e.Count(), 2);
    EXPECT_EQ(e.doy_item_ds(3)->Count(), 3);
    EXPECT_EQ(e.doy_item_ds(9), nullptr);
    e.salvo();
    EXPECT_EQ(cuenta(QStringLiteral("ds000012"), QStringLiteral("id_ds=3")), 2);
    // The skipped 2599 still uses up its place: the errors sit at 0, 1 and 2, so E101 is stored
    // with orden 1.
    EXPECT_EQ(valor(QStringLiteral("select codigoerror from ds000012 where id_ds=3 and orden=1")), QStringLiteral("E101"));
    EXPECT_EQ(valor(QStringLiteral("select codigoerror from ds000012 where id_ds=3 and orden=2")), QStringLiteral("E102"));
    EXPECT_EQ(valor(QStringLiteral("select descripcion from ds000012 where id_ds=3 and orden=2")).size(), 200);

    __ds_errores leidos(db.get());
    leidos.cargo(3);
    ASSERT_EQ(leidos.Count(), 2);
    EXPECT_EQ(leidos.GetItem(0)->cod_error, QStringLiteral("E101"));
    EXPECT_EQ(leidos.GetItem(0)->descripcion, QStringLiteral("Falta el 'peso' & más"));
    EXPECT_FALSE(leidos.esta_codigo_ok());
    QTreeWidget lista;
    agrego_fila(&lista, QStringLiteral("previa"));
    // Rows are appended after those already in the tree, so the errors land at 1 and 2. The image
    // follows the error type: 0 for E, 1 for W.
    leidos.cargo_lista(&lista);
    ASSERT_EQ(lista.topLevelItemCount(), 3);
    EXPECT_EQ(lista.topLevelItem(1)->text(0), QStringLiteral("Cabezal DS"));
    EXPECT_EQ(lista.topLevelItem(1)->text(2), QStringLiteral("Ayuda 1"));
    EXPECT_EQ(imagen_fila(lista.topLevelItem(1)), 0);
    EXPECT_EQ(imagen_fila(lista.topLevelItem(2)), 1);
}

TEST_P(ListasDs, LosErroresSeLeenEnSuOrden)
{
    // Inserted as 5, 1, 3, so getting C1 first and C5 last depends on sorting by orden.
    for (int orden : {5, 1, 3})
        ejecuto(QStringLiteral("insert into ds000012 (id_ds, orden, codigoerror) values (8, %1, 'C%1')").arg(orden));
    c->errores->cargo(8);
    ASSERT_EQ(c->errores->Count(), 3);
    EXPECT_EQ(c->errores->GetItem(0)->cod_error, QStringLiteral("C1"));
    EXPECT_EQ(c->errores->GetItem(2)->cod_error, QStringLiteral("C5"));
    // One 3225 among other codes is enough for esta_codigo_ok.
    c->errores->add()->cod_error = QStringLiteral("3225");
    EXPECT_TRUE(c->errores->esta_codigo_ok());
}

TEST_P(ListasDs, ContenedoresYAsociaciones)
{
    c->Inicializar();
    agrego_contenedor(*c, QStringLiteral("X"));
    agrego_contenedor(*c, QStringLiteral("Y"));
    agrego_contenedor(*c, QStringLiteral("X"));
    c->contenedores->GetItem(2)->Tamano = QStringLiteral("ULTIMO");
    // The list keeps duplicates, and doy_item gives the later X, at index 2.
    EXPECT_EQ(c->contenedores->doy_item(QStringLiteral("X"))->Tamano, QStringLiteral("ULTIMO"));
    EXPECT_EQ(c->contenedores->doy_item(QStringLiteral("Q")), nullptr);
    EXPECT_EQ(c->contenedores->Count(), 3);
    EXPECT_TRUE(c->contenedores->esta_contenedor(QStringLiteral("Y")));

    QTreeWidget usados;
    agrego_fila(&usados, QStringLiteral("X"));
    QComboBox combo;
    // Numbers in the first column of usados are left out, so both X entries go and Y remains,
    // selected.
    c->contenedores->cargar_combo(&usados, &combo);
    EXPECT_EQ(textos(combo), QStringList{QStringLiteral("Y")});
    EXPECT_EQ(combo.currentIndex(), 0);
    QTreeWidget otra;
    c->contenedores->cargar_lista(&usados, &otra);
    ASSERT_EQ(otra.topLevelItemCount(), 1);
    EXPECT_EQ(otra.topLevelItem(0)->text(0), QStringLiteral("Y"));

    __ds_linea* sin = agrego_linea(*c, QStringLiteral("SIN"));
    // A line without associations, or with an association that has no containers, gives false: an
    // empty set does not count as fully removed.
    EXPECT_FALSE(sin->todosLosContenedoresDeBaja());
    __ds_linea* vacia = agrego_linea(*c, QStringLiteral("VACIA"), {{}});
    EXPECT_FALSE(vacia->todosLosContenedoresDeBaja());
    __ds_linea* l = agrego_linea(*c, QStringLiteral("CON"), {{QStringLiteral("X")}, {QStringLiteral("Y"), QStringLiteral("X")}});
    EXPECT_FALSE(l->todosLosContenedoresDeBaja());
    EXPECT_FALSE(l->asociaciones->GetItem(1)->algunoBaja());
    l->asociaciones->GetItem(1)->contenedores->GetItem(0)->tipo_reg = QStringLiteral("B");
    EXPECT_TRUE(l->asociaciones->GetItem(1)->algunoBaja());
    for (int i = 0; i < l->asociaciones->Count(); ++i)
        l->asociaciones->GetItem(i)->SetTipoReg(QStringLiteral("B"));
    EXPECT_TRUE(l->todosLosContenedoresDeBaja());
    QStringList nums{QStringLiteral("vieja")};
    // The output list is emptied first, so vieja goes, and X, used by both associations, comes out
    // once.
    l->asociaciones->lista_de_contenedores(nums);
    EXPECT_EQ(nums, (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
    EXPECT_DOUBLE_EQ(l->doy_total_bultos(), 10);
    // An association with estado 1 leaves the total, 10 - 5 = 5, whereas setting type B on both
    // above did not lower it.
    l->asociaciones->GetItem(0)->estado = 1;
    EXPECT_DOUBLE_EQ(l->doy_total_bultos(), 5);
    EXPECT_DOUBLE_EQ(l->doy_total_bruto(), 60.25);

    // a container given to every association that lacks it
    c->lineas->contenedor_a_todas(QStringLiteral("Y"));
    EXPECT_EQ(vacia->asociaciones->GetItem(0)->contenedores->Count(), 1);
    const __ds_contenedor_asoc* nuevo = l->asociaciones->GetItem(0)->get_contenedor(QStringLiteral("Y"));
    ASSERT_NE(nuevo, nullptr);
    EXPECT_EQ(nuevo->tipo_reg, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(nuevo->cant_bultos, 0);
    // This association already had Y, so it gets no second one and Y keeps its B.
    EXPECT_EQ(l->asociaciones->GetItem(1)->contenedores->Count(), 2);
    EXPECT_EQ(l->asociaciones->GetItem(1)->get_contenedor(QStringLiteral("Y"))->tipo_reg, QStringLiteral("B"));
}

TEST_P(ListasDs, MarcarSinTipoSoloEnLaTabla)
{
    lleno_declaracion(*c, QStringLiteral("M"));
    ASSERT_TRUE(c->Salvo());
    // The update goes straight to the table; the line objects still say A, so the two differ until
    // the declaration is loaded again.
    c->lineas->marcoTodasSinTipoReg(c->Id);
    EXPECT_EQ(cuenta(QStringLiteral("ds000002"), QStringLiteral("tiporeg='A'")), 0);
    EXPECT_EQ(c->lineas->GetItem(0)->TipoReg, QStringLiteral("A"));
}

TEST_P(ListasDs, AsociacionesDstYDocumentosSinUsoEnLosFlujos)
{
    lleno_declaracion(*c, QStringLiteral("DST"));
    __ds_asociacion_dst* d = c->asociaciones_dst->add();
    d->linea_ds = 0;
    d->orden = 3;
    d->conocimiento = 34;
    d->linea = 1;
    d->bultos = 1.5;
    ASSERT_TRUE(c->Salvo());
    __ds_asociaciones_dst& a = *c->asociaciones_dst;
    EXPECT_EQ(a.getAsoPorConocLinea(0, 34, 1), d);
    EXPECT_EQ(a.getAsoPorConocLinea(0, 34, 2), nullptr);
    EXPECT_EQ(a.getAso(0, 1)->conocimiento, 33);
    EXPECT_EQ(a.cant_asos_de_la_linea(0), 2);
    EXPECT_EQ(a.mayor_orden_de_la_linea(0), 3);
    EXPECT_EQ(a.mayor_orden_de_la_linea(5), 0);
    // 1.5 from the association added here plus 4.5 from the first one.
    EXPECT_DOUBLE_EQ(a.bultos_aso_de_la_linea(0), 6);
    a.seteo_estado(1, c->Id, 0, 3, 34, 1);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000010 where orden=3")), 1);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000010 where orden=1")), 0);
    // its deletes name the positions of the list, not the stored orden
    a.eliminar(c->Id, 0);
    // The two entries are stored as orden 1 and 3. Positions in a list of two do not reach 3, so
    // that row stays.
    EXPECT_EQ(cuenta(QStringLiteral("ds000010")), 1);

    c->documentos->eliminar(c->Id, 1);
    EXPECT_EQ(cuenta(QStringLiteral("ds000011")), 0);
}

KORVANDA_MOTORES(ListasDs);

} // namespace korvanda::prueba
