// "REDUR" > "Enviar DNA WS" opens the send window of the simplified
// declarations with the declarant's declarations that owe customs a message.

#include "test_principal_comun.h"

#include "ds_cabezal.h"
#include "ds_envio.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>

namespace korvanda::prueba {
namespace {

class PrincipalDsEnvio : public PrincipalPrueba {};

KORVANDA_MOTORES(PrincipalDsEnvio);

} // namespace

TEST_P(PrincipalDsEnvio, EnviarDnaWsAbreLaVentanaDeEnvio)
{
    __configuracion& c = *g::configuracion;
    c.cargo();
    c.declarante = "DESPACHANTE";
    c.salvo();
    __ds_cabezal& d = *g::ds_cabezal;
    d.Inicializar();
    d.numero = "MS-9";
    d.NombreDcl = "DESPACHANTE";
    d.TpoTmt = "D";
    ASSERT_TRUE(d.Salvo());
    TPrincipal& w = abro();
    QAction* item = w.comando(nullptr, {"REDUR", "Enviar DNA WS"});
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    RespondoVentana r("dsenviows", [](QDialog* v) {
        EXPECT_EQ(v->windowTitle(), "Envio de MS via WS a Aduana");
        EXPECT_EQ(v->findChild<QComboBox*>("declarantes")->currentText(), "DESPACHANTE");
        EXPECT_EQ(textos_columna(v->findChild<QTreeWidget*>("Lista")), QStringList({"MS-9"}));
    });
    item->trigger();
}

} // namespace korvanda::prueba
