/*
 * Stores exchange rates and weight coefficients through __cou_tipo_cambio and reads them back, the
 * rates also through __tipocambio. A rate is kept by day and key, a coefficient by code, and
 * storing again under the same key replaces the value. A look-up that finds nothing answers 0
 * instead of failing, but for valor_real with the dollar, which answers 1.
 */
#include "test_catalogos_comun.h"

#include "cou_tipo_cambio.h"
#include "ob_tipocambio.h"
#include "obj_Monedas.h"
#include "ayuda_registros.h"
#include "tablas_prueba.h"

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class TipoCambioTest : public PruebaBaseNueva {};
KORVANDA_MOTORES(TipoCambioTest);

TEST_P(TipoCambioTest, AltaDosVecesElMismoDiaDejaUnaFilaConElSegundoValor)
{
    __cou_tipo_cambio c(db.get());
    const QDate dia(2024, 3, 15);
    EXPECT_FALSE(c.esta_valor(dia, "Venta"));
    EXPECT_TRUE(c.alta(dia, "Venta", 38.5));
    EXPECT_TRUE(c.esta_valor(dia, "Venta"));
    EXPECT_TRUE(c.alta(dia, "Venta", 1234.56789));
    EXPECT_EQ(entero("select count(*) from D0000008"), 1);
    // four decimals, whatever the user's locale writes
    EXPECT_DOUBLE_EQ(c.valor_real(dia, "Venta"), 1234.5679);
    // another key and another day are other rows
    c.alta(dia, "Compra", 37.25);
    c.alta(dia.addDays(1), "Venta", 39);
    // Venta and Compra on the 15th and Venta on the 16th: the second Venta of the 15th replaced
    // the first.
    EXPECT_EQ(entero("select count(*) from D0000008"), 3);
    EXPECT_DOUBLE_EQ(c.valor_real(dia, "Venta"), 1234.5679);
    EXPECT_DOUBLE_EQ(c.valor_real(dia, "Compra"), 37.25);
    EXPECT_DOUBLE_EQ(c.valor_real(dia.addDays(1), "Venta"), 39);
    EXPECT_FALSE(c.esta_valor(dia.addDays(2), "Venta"));
    // The apostrophe has to survive both the write and the read.
    c.alta(dia, "D'ORO", 2);
    EXPECT_DOUBLE_EQ(c.valor_real(dia, "D'ORO"), 2);
}

TEST_P(TipoCambioTest, ValorRealSinFilaDaUnoSoloParaElDolar)
{
    Tmonedas m(db.get(), false);
    GlobalDePrueba<Tmonedas> con_monedas(g::monedas, &m);
    __cou_tipo_cambio c(db.get());
    const QDate dia(2024, 3, 15);
    EXPECT_EQ(c.valor_real(dia, "DOLARES AMERICANOS"), 1.0);
    EXPECT_EQ(c.valor_real(dia, "Venta"), 0.0);
    EXPECT_EQ(c.valor_real(dia, "EURO"), 0.0);
    EXPECT_EQ(c.valor_real(dia, ""), 0.0);
    c.alta(dia, "DOLARES AMERICANOS", 1);
    EXPECT_EQ(c.valor_real(dia, "DOLARES AMERICANOS"), 1.0);
}

// The dates hang from today, so one rate is in the past, one is today's and one is in the future,
// whenever the test runs.
TEST_P(TipoCambioTest, LecturasParaConvertir)
{
    __cou_tipo_cambio c(db.get());
    __tipocambio t(db.get());
    const QDate hoy = QDate::currentDate();
    c.alta(hoy.addDays(-10), "EURO", 1.05);
    c.alta(hoy, "EURO", 1.1);
    c.alta(hoy.addDays(3), "EURO", 1.2);
    c.alta(hoy.addDays(-1), "PESO URUGUAYO", 40);
    // exactly the day, then the latest day stored (even after today)
    EXPECT_DOUBLE_EQ(t.doy_valor(hoy, "EURO"), 1.1);
    EXPECT_DOUBLE_EQ(t.doy_valor(hoy.addDays(-10), "EURO"), 1.05);
    // A rate from eight days earlier exists, but doy_valor doesn't fall back to it.
    EXPECT_EQ(t.doy_valor(hoy.addDays(-2), "EURO"), 0.0);
    EXPECT_EQ(t.doy_valor(hoy, "PESO URUGUAYO"), 0.0);
    EXPECT_DOUBLE_EQ(t.doy_ultimo_valor("EURO"), 1.2);
    EXPECT_DOUBLE_EQ(t.doy_ultimo_valor("PESO URUGUAYO"), 40);
    EXPECT_EQ(t.doy_ultimo_valor("euro"), 0.0);
    EXPECT_EQ(t.doy_ultimo_valor(""), 0.0);
    // Taken as SQL, this key would match every row and bring back a rate; as text it matches none.
    EXPECT_EQ(t.doy_valor(hoy, "x' or '1'='1"), 0.0);
}

TEST_P(TipoCambioTest, CoeficientesDePeso)
{
    __cou_tipo_cambio c(db.get());
    EXPECT_EQ(c.doy_coef_peso("A1"), 0.0);
    c.grabo_coef_peso("A1", 1.5);
    c.grabo_coef_peso("B", 2);
    c.grabo_coef_peso("A1", 3.25);
    EXPECT_EQ(entero("select count(*) from PESO"), 2);
    EXPECT_DOUBLE_EQ(c.doy_coef_peso("A1"), 3.25);
    EXPECT_DOUBLE_EQ(c.doy_coef_peso("B"), 2);
    EXPECT_EQ(c.doy_coef_peso("a1"), 0.0);
    // a code is at most three characters
    c.grabo_coef_peso("LARGO", 4);
    // Stored as "LARGO" and found by "LAR" and by "LARGO": the code is cut to three characters
    // when written and when looked up.
    EXPECT_DOUBLE_EQ(c.doy_coef_peso("LAR"), 4);
    EXPECT_DOUBLE_EQ(c.doy_coef_peso("LARGO"), 4);
}

} // namespace
