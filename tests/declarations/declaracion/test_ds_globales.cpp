// The seven objects of the declarations among the program's global objects.

#include "Mensajes.h"
#include "Ventanas.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_listas.h"
#include "tablas.h"

namespace korvanda::prueba {

// Checks that a new office has the declarations' global objects and that they work together: the
// look-ups answer, a header with one line is saved and the counter gives its first number. The
// pointers are asserted first because the rest of the test goes through them.
class GlobalesDs : public PruebaVentanas {};

TEST_P(GlobalesDs, LaOficinaNuevaTieneLosSieteYUnaDeclaracionSeGraba)
{
    ASSERT_NE(g::ds_tipos_operacion, nullptr);
    ASSERT_NE(g::ds_cabezal, nullptr);
    ASSERT_NE(g::ds_declarantes, nullptr);
    ASSERT_NE(g::tipo_modificacion_ds, nullptr);
    ASSERT_NE(g::dss_errores, nullptr);
    ASSERT_NE(g::config_ds, nullptr);
    ASSERT_NE(g::tipo_contenedor, nullptr);
    EXPECT_EQ(g::ds_cabezal->origen, QStringLiteral("KORVANDA"));
    EXPECT_EQ(g::tipo_contenedor->doy_nombre(QStringLiteral("22G1")), QStringLiteral("20 PIES"));
    EXPECT_EQ(g::tipo_modificacion_ds->doy_nombre(QStringLiteral("M")), QStringLiteral("MODIFICACION DE MANIFIESTO DE SALIDA"));

    __ds_cabezal& c = *g::ds_cabezal;
    c.Inicializar();
    c.numero = QStringLiteral("PRIMERA");
    c.TpoTmt = QStringLiteral("V");
    __ds_linea* l = c.lineas->Add();
    l->Descripcion = QStringLiteral("CONTENEDORES VACIOS");
    // A failed save prints the messages shown to the user, which hold the reason.
    ASSERT_TRUE(c.Salvo()) << Mensajes::textos().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(c.Id, 1);
    // The first number is still free after the save, so saving a declaration uses up no sending
    // number.
    EXPECT_EQ(g::config_ds->proximo_envio(), 1);
    EXPECT_EQ(g::ds_tipos_operacion->doy_nombre(QStringLiteral("V")), QStringLiteral("TRASLADO CONTEN VACIOS"));
}

KORVANDA_MOTORES(GlobalesDs);

} // namespace korvanda::prueba
