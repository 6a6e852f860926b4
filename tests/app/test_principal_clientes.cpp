// The main window's commands of clients and reference data: each opens its
// window from the running main window; the commands that choose a client
// first stay disabled.

#include "test_principal_comun.h"

#include "cou_cliente.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Drives the main window's client and reference commands through its button and menu actions, once
// per engine supplied by KORVANDA_MOTORES. Each test opens the window with abro(), sets up a
// RespondoVentana for the expected dialog class, then triggers the command; the checks on the
// dialog run inside the responder's callback. The tests share the program's global objects, such
// as g::cliente, with the windows they open.
class PrincipalClientes : public PrincipalPrueba {};
KORVANDA_MOTORES(PrincipalClientes);

TEST_P(PrincipalClientes, BotonClientesAbreLaLista)
{
    TPrincipal& w = abro();
    auto* b = w.findChild<QToolButton*>(QStringLiteral("btnClientes"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled());
    // Declared before the click, so the callback is in place when the window opens.
    RespondoVentana r(QStringLiteral("TfrmClientes"), [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Clientes");
        EXPECT_NE(d->findChild<QTreeWidget*>(QStringLiteral("lista")), nullptr);
    });
    QTest::mouseClick(b, Qt::LeftButton);
}

TEST_P(PrincipalClientes, CadaComandoAbreSuVentana)
{
    TPrincipal& w = abro();
    struct Caso {
        QStringList ruta;
        const char* ventana;
        const char* titulo;
    };
    const Caso casos[] = {
        {{"Archivo", "Clientes", "Nuevo"}, "Tcliente", "Clientes"},
        {{"Archivo", "Clientes", "Cantidad de Encomiendas"}, "TfrmCantidadDeEncomiendas", "Cantidad De Encomiendas"},
        {{"Archivo", "Referencias", "Lugares"}, "Tlugar", "Definicion de Lugares"},
        {{"Archivo", "Referencias", "Monedas"}, "Tref_monedas", "Referencias Monedas"},
        {{"Archivo", "Referencias", "Pesos"}, "Tref_pesos", "Referencia Pesos"},
        {{"Archivo", "Tipo de Cambio"}, "Tcambios", "Tipos de Cambio"},
    };
    // One main window serves all the cases. The responder is local to the loop body, so it is
    // destroyed before the next case sets up its own.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ventana);
        QAction* a = w.comando(nullptr, c.ruta);
        // A path that finds no command ends the whole test here, so the remaining cases do not
        // run.
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
        RespondoVentana r(QString::fromLatin1(c.ventana),
                          [&c](QDialog* d) { EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.titulo)); });
        a->trigger();
    }
    // No client has been chosen in this test, so these three must still be disabled after the
    // windows above.
    for (const char* item : {"Modificar", "Eliminar", "Lista"})
        EXPECT_FALSE(w.comando(nullptr, {"Archivo", "Clientes", item})->isEnabled()) << item;
}

TEST_P(PrincipalClientes, NuevoClienteEmpiezaVacioYMonedasLlenas)
{
    ejecuto(QStringLiteral("insert into CLIENTES (codigo,nombre,direccion,numero,tipodoc,telefono) values (5,'ANA','X','1',2,'')"));
    TPrincipal& w = abro();
    // Loads client 5, ANA, into the shared g::cliente first; otherwise the id 0 and empty name
    // checked below could simply be the starting state, not the work of "Nuevo".
    ASSERT_TRUE(g::cliente->cargo(5));
    {
        RespondoVentana r(QStringLiteral("Tcliente"), [](QDialog* d) {
            EXPECT_EQ(g::cliente->id, 0);
            EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edtNombre"))->text(), "");
            EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("cmbTipoDoc"))->currentText(), "RUT");
        });
        w.comando(nullptr, {"Archivo", "Clientes", "Nuevo"})->trigger();
    }
    {
        RespondoVentana r(QStringLiteral("Tref_monedas"), [](QDialog* d) {
            auto* m = d->findChild<QComboBox*>(QStringLiteral("monedas"));
            // findText gives -1 when the text is absent, so index 0 also passes.
            EXPECT_GT(m->findText(QStringLiteral("EURO")), -1);
        });
        w.comando(nullptr, {"Archivo", "Referencias", "Monedas"})->trigger();
    }
}

} // namespace
