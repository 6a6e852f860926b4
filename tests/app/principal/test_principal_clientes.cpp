// The main window's commands of clients and reference data: each opens its
// window from the running main window; "Modificar" and "Eliminar" choose the
// client first.

#include "test_principal_comun.h"

#include "cou_cliente.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Drives the client and reference-data commands of a running main window on a test database. Tests
// that need clients insert their rows first, then open the window with abro(), find an action by
// its menu texts and trigger it. A RespondoVentana names the expected window and carries the
// checks and clicks to run inside it, so it has to be in place before the trigger. Results are
// then read back from CLIENTES, from the texts gathered in Mensajes and from the shared
// g::cliente.
class PrincipalClientes : public PrincipalPrueba {};
KORVANDA_MOTORES(PrincipalClientes);

TEST_P(PrincipalClientes, BotonClientesAbreLaLista)
{
    TPrincipal& w = abro();
    auto* b = w.findChild<QToolButton*>(QStringLiteral("btnClientes"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled());
    // The handler goes in before the click, because the window opens while mouseClick() is still
    // running.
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
    // Each row holds the menu texts from the top down, the window to expect and its title. The
    // window is matched by its own name, which can differ from the title: "Tcambios" is titled
    // "Tipos de Cambio".
    const Caso casos[] = {
        {{"Archivo", "Clientes", "Nuevo"}, "Tcliente", "Clientes"},
        {{"Archivo", "Clientes", "Cantidad de Encomiendas"}, "TfrmCantidadDeEncomiendas", "Cantidad De Encomiendas"},
        {{"Archivo", "Referencias", "Lugares"}, "Tlugar", "Definicion de Lugares"},
        {{"Archivo", "Referencias", "Monedas"}, "Tref_monedas", "Referencias Monedas"},
        {{"Archivo", "Referencias", "Pesos"}, "Tref_pesos", "Referencia Pesos"},
        {{"Archivo", "Tipo de Cambio"}, "Tcambios", "Tipos de Cambio"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ventana);
        QAction* a = w.comando(nullptr, c.ruta);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
        // A new r is made for each case and ends with the iteration, so a handler never meets the
        // next command's window. Capturing c by reference is fine for the same reason.
        RespondoVentana r(QString::fromLatin1(c.ventana),
                          [&c](QDialog* d) { EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.titulo)); });
        a->trigger();
    }
    // "Lista" does nothing
    EXPECT_FALSE(w.comando(nullptr, {"Archivo", "Clientes", "Lista"})->isEnabled());
}

// "Modificar" chooses the client, then shows it loaded in the client window;
// without a choice the chooser stays open and nothing follows.
TEST_P(PrincipalClientes, ModificarEligeElClienteYLoMuestra)
{
    // The doubled quote is SQL's escape, so the stored name is O'NEILL JUAN with one apostrophe.
    // Client 5 is there to show that editing client 6 leaves other rows alone.
    ejecuto(QStringLiteral("insert into CLIENTES (codigo,nombre,direccion,numero,tipodoc,telefono) values "
                           "(5,'ANA PÉREZ','RIVERA 1234','1234567-2',2,'099111222'),(6,'O''NEILL JUAN','COLONIA 9','7654321-0',2,'')"));
    TPrincipal& w = abro();
    QAction* modificar = w.comando(nullptr, {"Archivo", "Clientes", "Modificar"});
    ASSERT_TRUE(modificar->isEnabled());
    {
        RespondoVentana elijo(QStringLiteral("TfrmElegirConsign"), [](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Seleccionar Cliente");
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("cmbConsignatarios"));
            auto* aceptar = d->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
            // Index -1 leaves the combo without a selection, which brings out the refusal;
            // accepting must then give exactly one message and keep the window open for the second
            // attempt.
            combo->setCurrentIndex(-1);
            QTest::mouseClick(aceptar, Qt::LeftButton);
            EXPECT_EQ(Mensajes::textos(), QStringList{"Debe seleccionar Cliente"});
            EXPECT_TRUE(d->isVisible());
            combo->setCurrentIndex(combo->findText(QStringLiteral("O'NEILL JUAN (7654321-0)")));
            // findText() gives -1 for an absent text, and setCurrentIndex(-1) would silently clear
            // the choice, so this stops before accepting. ASSERT_GE returns from the lambda only;
            // the test body goes on.
            ASSERT_GE(combo->currentIndex(), 0);
            QTest::mouseClick(aceptar, Qt::LeftButton);
        });
        // Both handlers are armed before the single trigger(), since the client window opens
        // inside that same call once the chooser has been accepted.
        RespondoVentana cambio(QStringLiteral("Tcliente"), [](QDialog* d) {
            auto* telefono = d->findChild<QLineEdit*>(QStringLiteral("telefono"));
            EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edtNombre"))->text(), "O'NEILL JUAN");
            EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edtDireccion"))->text(), "COLONIA 9");
            telefono->setText(QStringLiteral("24005555"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnAceptar")), Qt::LeftButton);
        });
        modificar->trigger();
    }
    // The new telephone must reach row 6 only. The count staying at 2 shows that the change
    // updated the row and did not insert another.
    EXPECT_EQ(valor(QStringLiteral("select telefono from CLIENTES where codigo=6")), "24005555");
    EXPECT_EQ(valor(QStringLiteral("select telefono from CLIENTES where codigo=5")), "099111222");
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CLIENTES")), 2);

    // the chooser cancelled: no client window
    {
        // Escape rejects a QDialog. No handler for "Tcliente" is armed here, as the command should
        // end with the chooser.
        RespondoVentana r(QStringLiteral("TfrmElegirConsign"), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        modificar->trigger();
    }
    EXPECT_EQ(valor(QStringLiteral("select telefono from CLIENTES where codigo=6")), "24005555");
}

// "Eliminar" asks with the chosen client's text; "No" keeps it, "OK" deletes it.
TEST_P(PrincipalClientes, EliminarPreguntaConElClienteElegido)
{
    ejecuto(QStringLiteral("insert into CLIENTES (codigo,nombre,direccion,numero,tipodoc,telefono) values "
                           "(5,'ANA PÉREZ','RIVERA 1234','1234567-2',2,''),(6,'O''NEILL JUAN','COLONIA 9','7654321-0',2,'')"));
    TPrincipal& w = abro();
    QAction* eliminar = w.comando(nullptr, {"Archivo", "Clientes", "Eliminar"});
    ASSERT_TRUE(eliminar->isEnabled());
    auto elige = [](const QString& texto) {
        // texto is captured by value: the handler runs later, inside trigger(), when the temporary
        // string passed to elige() is already gone. A reference would dangle.
        return [texto](QDialog* d) {
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("cmbConsignatarios"));
            combo->setCurrentIndex(combo->findText(texto));
            ASSERT_GE(combo->currentIndex(), 0) << texto.toStdString();
            // Accepts by keyboard from the combo, where the "Modificar" test clicks the button, so
            // both ways of confirming are covered.
            QTest::keyClick(combo, Qt::Key_Return);
        };
    };
    const QString pregunta = QStringLiteral("Seguro desea eliminar al Cliente \"O'NEILL JUAN (7654321-0)\"?");
    // The answer is set beforehand because the question is asked during trigger(), with no chance
    // to reply from the test body.
    Mensajes::proxima_respuesta(false);
    {
        RespondoVentana r(QStringLiteral("TfrmElegirConsign"), elige(QStringLiteral("O'NEILL JUAN (7654321-0)")));
        eliminar->trigger();
    }
    EXPECT_EQ(Mensajes::textos(), QStringList{pregunta});
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CLIENTES")), 2);

    // Texts pile up in Mensajes, so without this the second check would find the question twice.
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    {
        RespondoVentana r(QStringLiteral("TfrmElegirConsign"), elige(QStringLiteral("O'NEILL JUAN (7654321-0)")));
        eliminar->trigger();
    }
    EXPECT_EQ(Mensajes::textos(), QStringList{pregunta});
    // Row 6 gone and row 5 still present: the deletion follows the chosen client, not the position
    // or the whole table.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CLIENTES where codigo=6")), 0);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CLIENTES where codigo=5")), 1);
}

TEST_P(PrincipalClientes, NuevoClienteEmpiezaVacioYMonedasLlenas)
{
    ejecuto(QStringLiteral("insert into CLIENTES (codigo,nombre,direccion,numero,tipodoc,telefono) values (5,'ANA','X','1',2,'')"));
    TPrincipal& w = abro();
    // Loads client 5 into the shared g::cliente first. Otherwise the id of 0 and the empty name
    // checked below could be mere initial values, and would not show that "Nuevo" clears the
    // previous client.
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
            // findText() returns -1 when nothing matches and 0 for the first entry, so the
            // comparison is with -1.
            EXPECT_GT(m->findText(QStringLiteral("EURO")), -1);
        });
        w.comando(nullptr, {"Archivo", "Referencias", "Monedas"})->trigger();
    }
}

} // namespace
