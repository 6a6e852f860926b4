// The main window's "REDUR" > "Nueva" > "Manual": a new simplified
// declaration, operation "R" at customs office 2, in the declaration window.

#include "test_principal_comun.h"

#include "ds_cabezal.h"
#include "ds_ppal.h"
#include "ob_aduanas.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>

namespace korvanda::prueba {
namespace {

class PrincipalDs : public PrincipalPrueba {};

KORVANDA_MOTORES(PrincipalDs);

} // namespace

TEST_P(PrincipalDs, ManualAbreUnaDeclaracionNueva)
{
    TPrincipal& w = abro();
    g::ds_cabezal->numero = QStringLiteral("QUEDO DE ANTES");
    g::ds_cabezal->Id = 9;
    QAction* item = w.comando(nullptr, {QStringLiteral("REDUR"), QStringLiteral("Nueva"), QStringLiteral("Manual")});
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    RespondoVentana r(QStringLiteral("DS"), [](QDialog* d) {
        auto* v = static_cast<TDS*>(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Mensaje Simplificado"));
        EXPECT_TRUE(v->numero->text().isEmpty());
        EXPECT_EQ(v->tipo->currentText(), QStringLiteral("REEMBARCO"));
        EXPECT_EQ(v->aduanas->currentText(), g::aduanas->doy_nombre(2));
    });
    item->trigger();
    EXPECT_EQ(g::ds_cabezal->Id, 0);
    EXPECT_EQ(g::ds_cabezal->TpoTmt, QStringLiteral("R"));
}

} // namespace korvanda::prueba
