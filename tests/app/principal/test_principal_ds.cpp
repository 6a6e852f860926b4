// The main window's "REDUR" > "Nueva": a new simplified declaration by hand
// (operation "R" at customs office 2), from stock movements and from a cargo
// manifest (operation "T"), each ending in the declaration window.

#include "test_principal_comun.h"

#include "cou_configuracion.h"
#include "ds_generar_comun.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_generar_manif.h"
#include "ds_generar_stock.h"
#include "ds_listas.h"
#include "ds_ppal.h"
#include "ob_aduanas.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

namespace korvanda::prueba {
namespace {

// Follows "REDUR" > "Nueva" from the menu to the declaration window "DS". The manual way opens it
// directly; the other two first show a generation window, where a pasted row and a canned service
// reply build the declaration. All windows work on the shared g::ds_cabezal, which the tests
// inspect both during and after the command. Service replies are set before the main window is
// opened, and window handlers before the trigger.
class PrincipalDs : public ConServiciosDs<PrincipalPrueba> {
protected:
    // Pastes one row into the generation window and runs it.
    static void pego_y_genero(TDsGenerar& v, const QString& fila)
    {
        // The row travels through the real clipboard as tab-separated fields, which is why it is
        // cleared right after pasting: later tests in the process would otherwise find it.
        QGuiApplication::clipboard()->setText(fila);
        v.Pegar1Click();
        QGuiApplication::clipboard()->clear();
        // One pasted row must give one list entry before generating. A failure here leaves only
        // this helper, not the handler that called it.
        ASSERT_EQ(v.lista->topLevelItemCount(), 1);
        QTest::mouseClick(v.generar, Qt::LeftButton);
        EXPECT_EQ(v.errores(), QStringList());
    }
};

KORVANDA_MOTORES(PrincipalDs);

} // namespace

TEST_P(PrincipalDs, ManualAbreUnaDeclaracionNueva)
{
    TPrincipal& w = abro();
    // Leaves traces of an earlier declaration in the shared header, so the empty number and the Id
    // of 0 checked later prove that the command resets it.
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

TEST_P(PrincipalDs, DesdeMovimientosDeStockAbreLaDeclaracionGenerada)
{
    preparo_servicios();
    servicios.respuesta(QStringLiteral("/ws/wsMovStock.exe"), 200, RespuestaStock().xml());
    TPrincipal& w = abro();
    QAction* item = w.comando(nullptr, {"REDUR", "Nueva", "Desde Movimientos de Stock"});
    ASSERT_TRUE(item->isEnabled());
    // Both windows are answered within one trigger(): generating without errors closes the first
    // step and leads to "DS", so the two handlers must be armed together.
    RespondoVentana generar(QStringLiteral("ds_formGenerar"), [](QDialog* d) {
        auto* v = static_cast<Tds_formGenerar*>(d);
        EXPECT_EQ(d->windowTitle(), "Generar VUVUZ por Stock");
        EXPECT_EQ(v->aduanas->currentText(), "CARRASCO");
        // Office 2 is only the starting value; after generation the declaration shows another
        // office.
        EXPECT_EQ(g::ds_cabezal->CodAdu, 2);
        pego_y_genero(*v, "12\t345\t2023\tUYMVD\tUY NVP");
    });
    RespondoVentana ds(QStringLiteral("DS"), [](QDialog* d) {
        auto* v = static_cast<TDS*>(d);
        // the depot's office
        EXPECT_EQ(v->aduanas->currentText(), "MONTEVIDEO");
        ASSERT_EQ(g::ds_cabezal->lineas->Count(), 1);
        // The 6 is not among the pasted fields, so it shows that data beyond the row reached the
        // line.
        EXPECT_EQ(g::ds_cabezal->lineas->GetItem(0)->CntBul, 6);
        EXPECT_EQ(v->lineas->topLevelItemCount(), 1);
    });
    item->trigger();
}

TEST_P(PrincipalDs, DesdeManifiestoDeCargaAbreLaDeclaracionConOperacionT)
{
    preparo_servicios();
    servicios.respuesta(QStringLiteral("/ws/wsConoc.exe"), 200, RespuestaManifiesto().xml());
    TPrincipal& w = abro();
    QAction* item = w.comando(nullptr, {"REDUR", "Nueva", "Desde Manifiesto de Carga"});
    ASSERT_TRUE(item->isEnabled());
    RespondoVentana generar(QStringLiteral("ds_GenerarManif"), [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Generar VUVUZ por Manifiesto");
        EXPECT_EQ(g::ds_cabezal->CodAdu, 2);
        // The two trailing tabs keep the last two fields present but empty, making eight in all.
        pego_y_genero(*static_cast<Tds_GenerarManif*>(d), "2024001\t1\t15/03/2024\tBL77\t1\t12\t\t");
    });
    RespondoVentana ds(QStringLiteral("DS"), [](QDialog* d) {
        auto* v = static_cast<TDS*>(d);
        EXPECT_EQ(v->tipo->currentText(), g::ds_tipos_operacion->doy_nombre("T"));
        EXPECT_EQ(v->aduanas->currentText(), "MONTEVIDEO");
        ASSERT_EQ(g::ds_cabezal->lineas->Count(), 1);
        EXPECT_EQ(g::ds_cabezal->lineas->GetItem(0)->CntBul, 15);
    });
    item->trigger();
    // Read after the command has ended, so the operation "T" must outlast the window.
    EXPECT_EQ(g::ds_cabezal->TpoTmt, "T");
}

TEST_P(PrincipalDs, GeneracionCanceladaNoAbreLaDeclaracion)
{
    TPrincipal& w = abro();
    for (const char* comando : {"Desde Movimientos de Stock", "Desde Manifiesto de Carga"}) {
        SCOPED_TRACE(comando);
        // Declared before the handler and inside the loop, so it watches for "DS" during the whole
        // of each cancelled command.
        const NingunaVentana ninguna(QStringLiteral("DS"));
        // The text picks the window to cancel: "Desde Movimientos de Stock" contains "Stock" and
        // gives "ds_formGenerar", the other gives "ds_GenerarManif".
        RespondoVentana cancelo(QString::fromLatin1(comando).contains("Stock") ? "ds_formGenerar" : "ds_GenerarManif",
                                [](QDialog* d) { d->reject(); });
        w.comando(nullptr, {"REDUR", "Nueva", QString::fromLatin1(comando)})->trigger();
    }
}

} // namespace korvanda::prueba
