// The catalogue objects as the start-up creates them, on the database of a
// new office: what each one adds, and that a second start adds nothing.
#include "test_catalogos_comun.h"

#include "Mensajes.h"
#include "cou_tipo_cambio.h"
#include "cou_tipo_envio.h"
#include "ob_tipocambio.h"
#include "obj_Bultos.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"
#include "obj_Uc.h"
#include "tablas.h"

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class CatalogosArranqueTest : public BaseDePrueba {};
KORVANDA_MOTORES(CatalogosArranqueTest);

// Members are constructed in declaration order, whatever the initialiser list says, so moving a
// field here changes the order in which the catalogues reach the database.
struct Catalogos {
    explicit Catalogos(DBConn* db)
        : bultos(db, false)
        , monedas(db, false)
        , tipos_envio(db)
        , paises(db, {})
        , cou_tipo_cambio(db)
        , tipocambio(db)
        , unid_comerc(db, false)
    {
    }
    // in the order of the start-up
    Tbultos bultos;
    Tmonedas monedas;
    __tipo_envio tipos_envio;
    TPaises paises;
    __cou_tipo_cambio cou_tipo_cambio;
    __tipocambio tipocambio;
    TUc unid_comerc;
};

TEST_P(CatalogosArranqueTest, PrimerArranqueCreaLoQueFaltaYElSegundoNada)
{
    preparo_base_nueva(db.get());
    ContadorDDL ddl(db.get(), es_postgres());
    Mensajes::limpio();
    {
        Catalogos c(db.get());
        // Something must have been created, and without a message to the user, since a new office
        // would otherwise meet warnings at its first start.
        EXPECT_GT(ddl.cambios(), 0);
        EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join(" | ").toStdString();
        EXPECT_EQ(c.monedas.doy_codigo("EURO"), 902);
        EXPECT_EQ(c.paises.doy_codigo_por_Codigo_Pais("UY"), 858);
        EXPECT_FALSE(c.paises.doy_nombre(858).isEmpty());
        EXPECT_EQ(c.bultos.doy_nombre("PCS"), "PIEZAS");
    }
    EXPECT_EQ(entero("select count(*) from MONEDAS"), 25);
    // A count of zero also proves that the table exists, because the query would fail without it.
    EXPECT_EQ(entero("select count(*) from PAISESR"), 0);
    EXPECT_EQ(entero("select count(*) from DUA00023"), 0);
    EXPECT_EQ(valor("select referencia from bultos_referencias where codigo='PCS'"), "PCS");
    // Compared with the full count instead of a number, so that the check holds however many
    // package types a new database brings.
    EXPECT_EQ(entero("select count(*) from BULTOS where uc is null"), entero("select count(*) from BULTOS"));
    EXPECT_EQ(entero("select count(*) from MONEDAS where CodExterno is null"), 25);

    ddl.reinicio();
    // Built while the database keeps what the first start added. The messages have not been
    // cleared since then, so the last check covers both starts.
    Catalogos otra(db.get());
    EXPECT_EQ(ddl.cambios(), 0);
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

} // namespace
