// The look-ups of the declarations and the two counters of their settings.

#include "ds_comun.h"
#include "ayuda_combos.h"

#include <QComboBox>
#include <QSet>
#include <thread>

namespace korvanda::prueba {

// Checks the codes, names, combo boxes, settings and numbers that the declaration objects give
// back from their tables. A test usually calls arranco() for an object whose members (tipos,
// config, modificaciones, declarantes, contenedores) it then questions, and uses ejecuto() to
// change a table behind their back. Questions put after such a change show that the answer follows
// the table and not an earlier reading. Saved settings are read through a second __config_ds on
// the same connection, so they must have passed through the database.
class CatalogosDs : public DeclaracionesTest {};

TEST_P(CatalogosDs, LosContadoresDevuelvenElNumeroYDejanElSiguiente)
{
    auto o = arranco();
    // The two counters get values far apart, 41 and 7, so that a call which read or advanced the
    // other one's column would show.
    ejecuto(QStringLiteral("update configds set nro_mensaje=41, nro_envio=7 where 1=1"));
    // A call returns the stored number and leaves that number plus one: 41 comes back, 42 stays in
    // the table, and the next call returns 42.
    EXPECT_EQ(o->config->proximo_mensaje(), 41);
    EXPECT_EQ(entero(QStringLiteral("select nro_mensaje from configds")), 42);
    EXPECT_EQ(o->config->proximo_mensaje(), 42);
    EXPECT_EQ(o->config->proximo_envio(), 7);
    EXPECT_EQ(entero(QStringLiteral("select nro_envio from configds")), 8);
    // Without a settings row there is no number to give. The call has to throw, because a made-up
    // default could repeat a number already used.
    ejecuto(QStringLiteral("delete from configds where 1=1"));
    EXPECT_ANY_THROW(o->config->proximo_envio());
}

TEST_P(CatalogosDs, DosEstacionesNuncaSacanElMismoNumero)
{
    if (!es_postgres())
        GTEST_SKIP() << "dos conexiones a la vez: solo en el servidor";
    // The returned object is dropped; what counts is the database left behind, where nro_mensaje
    // must start at 1 for the final 101 to hold.
    arranco();
    // Each thread works on a connection and a __config_ds of its own, as one database connection
    // cannot serve two threads at once. The connections are declared before a and b, so they are
    // destroyed after them.
    auto otra = otra_conexion();
    auto tercera = otra_conexion();
    __config_ds a(otra.get());
    __config_ds b(tercera.get());
    std::vector<int> de_a, de_b;
    std::string error;
    auto saco = [&](__config_ds& cfg, std::vector<int>& nums) {
        // An exception that left the thread's function would end the whole test program through
        // std::terminate, so its text is kept and reported after the joins.
        try {
            for (int i = 0; i < 50; ++i)
                nums.push_back(cfg.proximo_mensaje());
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    std::thread ta(saco, std::ref(a), std::ref(de_a));
    std::thread tb(saco, std::ref(b), std::ref(de_b));
    // Both joins come before error and the two vectors are read, since the threads write to them
    // by reference.
    ta.join();
    tb.join();
    ASSERT_TRUE(error.empty()) << error;
    QSet<int> todos;
    for (int v : de_a)
        todos.insert(v);
    for (int v : de_b)
        todos.insert(v);
    // Fifty numbers from each side make 100 different ones only if none was repeated; a single
    // clash would leave 99. The stored 101 shows that none was skipped either: 1 to 100 were
    // handed out.
    EXPECT_EQ(todos.size(), 100);
    EXPECT_EQ(entero(QStringLiteral("select nro_mensaje from configds")), 101);
}

TEST_P(CatalogosDs, TiposDeOperacion)
{
    auto o = arranco();
    __ds_tipos_operacion& t = *o->tipos;
    EXPECT_TRUE(t.lleva_asociacion(QStringLiteral("Q")));
    EXPECT_TRUE(t.lleva_asociacion(QStringLiteral("D")));
    for (const char* c : {"S", "Z", "G", "V"})
        EXPECT_FALSE(t.lleva_asociacion(QLatin1String(c))) << c;
    EXPECT_EQ(t.doy_codigo(QStringLiteral("TRASBORDO")), QStringLiteral("T"));
    EXPECT_EQ(t.doy_codigo(QStringLiteral("NADA")), QString());
    EXPECT_EQ(t.doy_nombre(QStringLiteral("A")), QStringLiteral("D.S.T. ANEXO"));
    // A lone apostrophe is a code like another that nobody has: it gives an empty name and no
    // error.
    EXPECT_EQ(t.doy_nombre(QStringLiteral("'")), QString());

    QComboBox combo;
    t.cargo_combo(&combo);
    EXPECT_EQ(textos(combo), (QStringList{QStringLiteral("D.S.E."), QStringLiteral("D.S.T."), QStringLiteral("D.S.T. ANEXO"),
                                          QStringLiteral("DS GRANEL"), QStringLiteral("REEMBARCO"), QStringLiteral("TRASBORDO"),
                                          QStringLiteral("TRASLADO"), QStringLiteral("TRASLADO CONTEN VACIOS")}));
    // The full list leaves nothing chosen, while a list reduced to one entry comes with that entry
    // chosen, as index 0 shows below.
    EXPECT_EQ(combo.currentIndex(), -1);
    // This second argument is not the operation's own code: TRASBORDO has code T, yet M brings it.
    // Choosing by code is the work of cargo_combo_por_codigo.
    t.cargo_combo(&combo, QStringLiteral("M"));
    EXPECT_EQ(textos(combo), QStringList{QStringLiteral("TRASBORDO")});
    EXPECT_EQ(combo.currentIndex(), 0);
    t.cargo_combo_por_codigo(&combo, QStringLiteral("R"));
    EXPECT_EQ(textos(combo), QStringList{QStringLiteral("REEMBARCO")});
    EXPECT_EQ(combo.currentText(), QStringLiteral("REEMBARCO"));
    // An empty code means no filter. The count of 8 also shows that the combo is emptied first,
    // for the REEMBARCO left by the previous call would make it 9.
    t.cargo_combo_por_codigo(&combo, QString());
    EXPECT_EQ(combo.count(), 8);

    // The conversions between number and letter are static and need no loaded object. What they do
    // not know gives an empty string one way and 0 the other.
    EXPECT_EQ(__ds_tipos_operacion::convierto_scod(2), QStringLiteral("R"));
    EXPECT_EQ(__ds_tipos_operacion::convierto_scod(4), QString());
    EXPECT_EQ(__ds_tipos_operacion::convierto_icod(QStringLiteral("T")), 3);
    EXPECT_EQ(__ds_tipos_operacion::convierto_icod(QStringLiteral("Z")), 0);
}

TEST_P(CatalogosDs, TiposDeModificacionPorOperacion)
{
    auto o = arranco();
    QComboBox combo;
    // The blank entry comes first whatever the operation has: R adds two modifications to it, T
    // adds none and keeps the blank alone.
    o->modificaciones->cargo_combo(&combo, QStringLiteral("R"));
    EXPECT_EQ(textos(combo), (QStringList{QString(), QStringLiteral("MODIFICACION DE MANIFIESTO DE SALIDA"),
                                          QStringLiteral("BAJA DE CONTENEDORES DE LA MS")}));
    o->modificaciones->cargo_combo(&combo, QStringLiteral("T"));
    EXPECT_EQ(textos(combo), QStringList{QString()});
    EXPECT_EQ(o->modificaciones->doy_nombre(QStringLiteral("E")), QStringLiteral("BAJA DE CONTENEDORES DE LA MS"));
    EXPECT_EQ(o->modificaciones->doy_Codigo(QStringLiteral("MODIFICACION DE MANIFIESTO DE SALIDA")), QStringLiteral("M"));
}

TEST_P(CatalogosDs, EstadoDeCadaFiltro)
{
    // Upper and lower case are the same for the filter's text. -1 stands for every state, and an
    // unknown text gives 0, the same as DS EN ARMADO.
    const struct {
        const char* filtro;
        int estado;
    } casos[] = {{"TODAS LAS DS", -1}, {"dst cumplidas", 7}, {"DS ENVIADAS A DNA", 5}, {"Ds Con Errores", 4},
                 {"DS NUMERADAS", 3},  {"DS EN ARMADO", 0},  {"cualquiera", 0}};
    for (const auto& k : casos)
        EXPECT_EQ(__config_ds::doy_estado(QLatin1String(k.filtro)), k.estado) << k.filtro;
}

TEST_P(CatalogosDs, TitulosDelTransportistaYElConsignatario)
{
    auto o = arranco();
    EXPECT_EQ(o->config->caption_transportista(), QStringLiteral("Transportista"));
    // A title made of blanks counts as no title and gives the default, and blanks around a real
    // one are cut. The object was made before the update, so the titles must come from the row as
    // it is now.
    ejecuto(QStringLiteral("update configds set cap_trans='   ', cap_consig=' Destinatario ' where 1=1"));
    EXPECT_EQ(o->config->caption_transportista(), QStringLiteral("Transportista"));
    EXPECT_EQ(o->config->caption_consignatario(), QStringLiteral("Destinatario"));
    ejecuto(QStringLiteral("update configds set cap_trans='Fletero' where 1=1"));
    EXPECT_EQ(o->config->caption_transportista(), QStringLiteral("Fletero"));
}

TEST_P(CatalogosDs, LosAjustesSeGuardanYSeLeen)
{
    auto o = arranco();
    __config_ds& c = *o->config;
    EXPECT_FALSE(c.no_sugiere_fecha_manif);
    c.cargo(); // adds the place column
    EXPECT_TRUE(hay_columna(QStringLiteral("configds"), QStringLiteral("idlugar")));
    c.ruc = QStringLiteral("211234560018");
    c.nombre = QStringLiteral("Courier O'Hara & Hijos");
    c.idlugar = QStringLiteral("MVD12345");
    c.no_sugiere_fecha_manif = true;
    c.salvo();
    __config_ds otra(db.get());
    otra.cargo();
    EXPECT_EQ(otra.ruc, QStringLiteral("211234560018"));
    EXPECT_EQ(otra.nombre, QStringLiteral("Courier O'Hara & Hijos"));
    // Only the first four characters of the place come back: MVD12345 is read as MVD1.
    EXPECT_EQ(otra.idlugar, QStringLiteral("MVD1"));
    EXPECT_TRUE(otra.no_sugiere_fecha_manif);
    // The flag is also saved back to false, which a save that wrote only the true values would
    // miss.
    c.no_sugiere_fecha_manif = false;
    c.salvo();
    otra.cargo();
    EXPECT_FALSE(otra.no_sugiere_fecha_manif);
}

TEST_P(CatalogosDs, Declarantes)
{
    auto o = arranco();
    // The table is created after arranco(), so the declarants cannot have been read at the start;
    // the look-ups below must go to it when called.
    ejecuto(QStringLiteral("create table CONFIGURACION (declarante varchar(60), garante varchar(20), email varchar(100))"));
    ejecuto(QStringLiteral("insert into CONFIGURACION values ('PEREZ & CIA', '210000000012', 'avisos@perez.com.uy')"));
    QComboBox combo;
    o->declarantes->cargo_combo(&combo);
    EXPECT_EQ(textos(combo), QStringList{QStringLiteral("PEREZ & CIA")});
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(o->declarantes->doy_ruc(QStringLiteral("PEREZ & CIA")), QStringLiteral("210000000012"));
    EXPECT_EQ(o->declarantes->doy_ruc(QStringLiteral("OTRO")), QString());
    EXPECT_EQ(o->declarantes->doyCorreo(QStringLiteral("PEREZ & CIA")), QStringLiteral("avisos@perez.com.uy"));
    // The look-up does not work backwards: the number that doy_ruc has just given finds no name.
    // Nor does 0 from doy_codigo mean that the name is missing.
    EXPECT_EQ(o->declarantes->doy_nombre(QStringLiteral("210000000012")), QString());
    EXPECT_EQ(o->declarantes->doy_codigo(QStringLiteral("PEREZ & CIA")), 0);
}

TEST_P(CatalogosDs, TiposDeContenedor)
{
    auto o = arranco();
    TTipo_contenedor& t = *o->contenedores;
    EXPECT_EQ(t.doy_nombre(QStringLiteral("42G1")), QStringLiteral("40 PIES"));
    EXPECT_EQ(t.doy_nombre(QStringLiteral("99")), QString());
    QComboBox combo;
    t.cargo_combo(&combo);
    EXPECT_EQ(textos(combo), (QStringList{QStringLiteral("20 PIES"), QStringLiteral("40 PIES")}));
    t.cargo_combo_codigos(&combo);
    EXPECT_EQ(textos(combo), (QStringList{QStringLiteral("22G1"), QStringLiteral("42G1")}));
    EXPECT_TRUE(t.existe(QStringLiteral("22G1")));
    EXPECT_FALSE(t.existe(QStringLiteral("45R1")));
    EXPECT_EQ(t.doy_pies(QStringLiteral("42G1")), 40);
    EXPECT_DOUBLE_EQ(t.doy_tara(QStringLiteral("22G1")), 2200);
    EXPECT_EQ(t.doy_pies(QStringLiteral("45R1")), 0);
    // the four checks read the table again
    ejecuto(QStringLiteral("insert into CARGA022 (codigo,nombre,frio,Largo,Tara) values ('45R1','40 PIES REEFER',1,40,4800.5)"));
    // es_reefer takes the name of the type, while existe, doy_pies and doy_tara take its code. An
    // unknown name is no reefer.
    EXPECT_TRUE(t.es_reefer(QStringLiteral("40 PIES REEFER")));
    EXPECT_FALSE(t.es_reefer(QStringLiteral("20 PIES")));
    EXPECT_FALSE(t.es_reefer(QStringLiteral("NINGUNO")));
    EXPECT_TRUE(t.existe(QStringLiteral("45R1")));
    EXPECT_DOUBLE_EQ(t.doy_tara(QStringLiteral("45R1")), 4800.5);
}

TEST_P(CatalogosDs, UnCatalogoDeContenedoresVacioRecibeLosDosTamanos)
{
    arranco();
    ejecuto(QStringLiteral("delete from CARGA022 where 1=1"));
    // The first start leaves the tables in place, the delete empties the catalogue, and only this
    // second start can put the two sizes back.
    auto o = arranco();
    EXPECT_EQ(cuenta(QStringLiteral("CARGA022")), 2);
    EXPECT_EQ(o->contenedores->doy_codigo(QStringLiteral("20 PIES")), QStringLiteral("22G1"));
}

KORVANDA_MOTORES(CatalogosDs);

} // namespace korvanda::prueba
