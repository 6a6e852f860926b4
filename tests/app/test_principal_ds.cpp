// The main window's "REDUR" > "Nueva": a new simplified declaration by hand
// (operation "R" at customs office 2), from stock movements and from a cargo
// manifest (operation "T"), each ending in the declaration window.

#include "test_principal_comun.h"

#include "ServidorPrueba.h"
#include "cou_configuracion.h"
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

// Fixture for the three ways into a new declaration. The tests share the global g::ds_cabezal,
// which the windows fill and the tests read directly, so a value found there may come from an
// earlier step unless the command resets it.
class PrincipalDs : public PrincipalPrueba {
protected:
    // Offices, the premises 12 of office 1 and the maker's host on a test
    // server.
    void preparo_servicios()
    {
        // Each insert follows a delete of the same codes, so rows already in the database cannot
        // collide with these. Premises 12 hang from office 1 while a new declaration starts at
        // office 2; that difference is what lets the generation tests see the office change.
        ejecuto("delete from ADUANAS where codigo in (1, 2)");
        ejecuto("insert into ADUANAS values (1, 'MONTEVIDEO', '19990101', '20991231')");
        ejecuto("insert into ADUANAS values (2, 'CARRASCO', '19990101', '20991231')");
        ejecuto("delete from RECINTOS where codigo=12");
        ejecuto("insert into RECINTOS values (12, 'TERMINAL CUENCA', 1, 'D')");
        ejecuto("delete from TIPO_DOC where codigo=1");
        ejecuto("insert into TIPO_DOC values (1, 'MARITIMO')");
        ASSERT_TRUE(servicios.inicio()) << servicios.error().toStdString();
        // The host is stored only after inicio() has succeeded, because servicios.host() has to
        // describe a server that is already listening.
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), servicios.host());
    }
    // Pastes one row into the generation window and runs it.
    static void pego_y_genero(TDsGenerar& v, const QString& fila)
    {
        // Pegar1Click() takes its input from the clipboard, so the text has to be there before the
        // call. Columns are separated by tabs. The clipboard is emptied straight after, so the row
        // cannot reach a later paste.
        QGuiApplication::clipboard()->setText(fila);
        v.Pegar1Click();
        QGuiApplication::clipboard()->clear();
        ASSERT_EQ(v.lista->topLevelItemCount(), 1);
        // The click comes only after the list is known to hold exactly one row, so a paste that
        // failed is reported as such and not as a generation error.
        QTest::mouseClick(v.generar, Qt::LeftButton);
        EXPECT_EQ(v.errores(), QStringList());
    }
    ServidorPrueba servicios;
};

KORVANDA_MOTORES(PrincipalDs);

} // namespace

TEST_P(PrincipalDs, ManualAbreUnaDeclaracionNueva)
{
    TPrincipal& w = abro();
    // Leftovers put in the shared header on purpose: the number must come up empty in the window
    // and the Id must be back to 0 afterwards, which shows that the command clears the header
    // instead of reusing it.
    g::ds_cabezal->numero = QStringLiteral("QUEDO DE ANTES");
    g::ds_cabezal->Id = 9;
    QAction* item = w.comando(nullptr, {QStringLiteral("REDUR"), QStringLiteral("Nueva"), QStringLiteral("Manual")});
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    // The answer is set up before trigger(), so that it is already in place when the command opens
    // the window. The same order holds in the other tests.
    RespondoVentana r(QStringLiteral("DS"), [](QDialog* d) {
        auto* v = static_cast<TDS*>(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Mensaje Simplificado"));
        EXPECT_TRUE(v->numero->text().isEmpty());
        EXPECT_EQ(v->tipo->currentText(), QStringLiteral("REEMBARCO"));
        // The expected name is looked up in the catalogue and not written out, because this test
        // does not call preparo_servicios() and so does not fix the name of office 2.
        EXPECT_EQ(v->aduanas->currentText(), g::aduanas->doy_nombre(2));
    });
    item->trigger();
    EXPECT_EQ(g::ds_cabezal->Id, 0);
    EXPECT_EQ(g::ds_cabezal->TpoTmt, QStringLiteral("R"));
}

TEST_P(PrincipalDs, DesdeMovimientosDeStockAbreLaDeclaracionGenerada)
{
    preparo_servicios();
    // The stock reply offers 10 packages with 4 already used, so 6 are left for the declaration,
    // the quantity checked below. Depot 12, movement 345 and year 2023 are the same values as in
    // the pasted row.
    servicios.respuesta(QStringLiteral("/ws/wsMovStock.exe"), 200,
                        "<?xml version=\"1.0\"?><MOV><TOTAL_BULTO>10</TOTAL_BULTO><USADOS>4</USADOS><ESTADO>ACT</ESTADO>"
                        "<DESCRIPCION>BOBINAS</DESCRIPCION><TIPO_BULTO>PK</TIPO_BULTO><PESO>500</PESO>"
                        "<DEPOSITO>12</DEPOSITO><MOVIMIENTO>345</MOVIMIENTO><ANO_MOV>2023</ANO_MOV></MOV>");
    TPrincipal& w = abro();
    QAction* item = w.comando(nullptr, {"REDUR", "Nueva", "Desde Movimientos de Stock"});
    ASSERT_TRUE(item->isEnabled());
    // One trigger() leads through two windows, so both answers have to be alive at once: this one
    // generates, the next one looks at the result.
    RespondoVentana generar(QStringLiteral("ds_formGenerar"), [](QDialog* d) {
        auto* v = static_cast<Tds_formGenerar*>(d);
        EXPECT_EQ(d->windowTitle(), "Generar VUVUZ por Stock");
        EXPECT_EQ(v->aduanas->currentText(), "CARRASCO");
        EXPECT_EQ(g::ds_cabezal->CodAdu, 2);
        pego_y_genero(*v, "12\t345\t2023\tUYMVD\tUY NVP");
    });
    RespondoVentana ds(QStringLiteral("DS"), [](QDialog* d) {
        auto* v = static_cast<TDS*>(d);
        // the depot's office
        EXPECT_EQ(v->aduanas->currentText(), "MONTEVIDEO");
        // The count is asserted first because GetItem(0) needs a line to exist; on failure only
        // this lambda is left, not the test.
        ASSERT_EQ(g::ds_cabezal->lineas->Count(), 1);
        EXPECT_EQ(g::ds_cabezal->lineas->GetItem(0)->CntBul, 6);
        EXPECT_EQ(v->lineas->topLevelItemCount(), 1);
    });
    item->trigger();
}

TEST_P(PrincipalDs, DesdeManifiestoDeCargaAbreLaDeclaracionConOperacionT)
{
    preparo_servicios();
    // The manifest line has 20 packages and 5 used, so 15 must reach the declaration. The pasted
    // row names the same manifest 2024001, bill BL77 and depot 12, and its date 15/03/2024 is the
    // reply's 20240315.
    servicios.respuesta(QStringLiteral("/ws/wsConoc.exe"), 200,
                        "<?xml version=\"1.0\"?><CONOC><FILA_MANIFIESTO><CGMICEst>ING</CGMICEst><CGTpoTrans>1</CGTpoTrans>"
                        "<CGTpoMic>1</CGTpoMic><CGNroMic>2024001</CGNroMic><RGDepId>12</RGDepId><CGFchArr>20240315</CGFchArr>"
                        "<CONOCIMIENTO><FILA_CONOCIMIENTO><CGConEst>ING</CGConEst><CGPtoEmbar>BR SSZ</CGPtoEmbar>"
                        "<CGDestFMer>AR BUE</CGDestFMer><CGNroConDNA>BL77</CGNroConDNA><LINEA_CONOCIMIENTO>"
                        "<FILA_LINEA_CONOCIMIENTO><CGLinTotBul>20</CGLinTotBul><CGLinBulUsa>5</CGLinBulUsa>"
                        "<CGLinEst>ING</CGLinEst><CGDesc>REPUESTOS</CGDesc><CGLinTipBul>PK</CGLinTipBul>"
                        "<CGLinPesBru>400</CGLinPesBru><CGNroLin>1</CGNroLin></FILA_LINEA_CONOCIMIENTO>"
                        "</LINEA_CONOCIMIENTO></FILA_CONOCIMIENTO></CONOCIMIENTO></FILA_MANIFIESTO></CONOC>");
    TPrincipal& w = abro();
    QAction* item = w.comando(nullptr, {"REDUR", "Nueva", "Desde Manifiesto de Carga"});
    ASSERT_TRUE(item->isEnabled());
    RespondoVentana generar(QStringLiteral("ds_GenerarManif"), [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Generar VUVUZ por Manifiesto");
        EXPECT_EQ(g::ds_cabezal->CodAdu, 2);
        // The row ends in two tabs after the depot, so its last two columns are present but empty.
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
    EXPECT_EQ(g::ds_cabezal->TpoTmt, "T");
}

TEST_P(PrincipalDs, GeneracionCanceladaNoAbreLaDeclaracion)
{
    TPrincipal& w = abro();
    // Both guards are created inside the loop body, so each command runs with its own pair and
    // nothing carries over to the next one.
    for (const char* comando : {"Desde Movimientos de Stock", "Desde Manifiesto de Carga"}) {
        SCOPED_TRACE(comando);
        const NingunaVentana ninguna(QStringLiteral("DS"));
        // The window to cancel is picked from the command's text: "Desde Movimientos de Stock"
        // contains "Stock" and gives ds_formGenerar, the other gives ds_GenerarManif.
        RespondoVentana cancelo(QString::fromLatin1(comando).contains("Stock") ? "ds_formGenerar" : "ds_GenerarManif",
                                [](QDialog* d) { d->reject(); });
        w.comando(nullptr, {"REDUR", "Nueva", QString::fromLatin1(comando)})->trigger();
    }
}

} // namespace korvanda::prueba
