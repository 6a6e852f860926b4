// A new office's first day, nothing set up yet: a command that cannot go on
// says what is missing and where it is set, and a command with nothing to
// do says so instead of doing nothing without a word.

#include "test_principal_comun.h"

#include "archivar.h"
#include "ds_generar.h"
#include "ds_ppal.h"
#include "frmCantidadDeEncomiendas.h"

#include <QAction>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Runs a table of commands against one open main window, over a database holding one manifest and
// one waybill, and checks the message each of them gives. A case is a label, a function that
// performs the command and the expected start of its message. The functions go through the menu,
// click a button or call the window's handler; those that open a dialog first set up a responder
// that acts inside it. All cases share the window, so selections made by one are still there for
// the next and their order matters. The loop empties the message record before each case, and at
// the end the database is checked for side effects.
class PrimerDia : public PrincipalPrueba {};
KORVANDA_MOTORES(PrimerDia);

} // namespace

TEST_P(PrimerDia, CadaComandoSinNadaQueHacerLoDice)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1"});
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    // Looks the action up by its menu path and triggers it. A failed ASSERT leaves just this
    // lambda, not the test; the case then ends without its message and the count in the loop fails
    // too.
    auto comando = [&w](const QStringList& ruta) {
        QAction* a = w.comando(nullptr, ruta);
        ASSERT_NE(a, nullptr) << ruta.join(" > ").toStdString();
        ASSERT_TRUE(a->isEnabled()) << ruta.join(" > ").toStdString();
        a->trigger();
    };
    // a command on the parcel counts window
    auto encomiendas = [&comando](const std::function<void(TfrmCantidadDeEncomiendas&)>& accion) {
        // The responder exists before the command is triggered and lives until it returns, so it
        // is there when the window opens. The cast relies on the window name given here matching
        // the type.
        RespondoVentana r("TfrmCantidadDeEncomiendas", [&accion](QDialog* d) { accion(*static_cast<TfrmCantidadDeEncomiendas*>(d)); });
        comando({"Archivo", "Clientes", "Cantidad de Encomiendas"});
    };
    struct Caso {
        const char* que;
        std::function<void()> hago;
        // A prefix is enough because a message may end in text that depends on the machine, such
        // as the list of folders searched for Korvanda.ini.
        QString dice; // how the one message starts
    };
    QList<Caso> casos = {
        {"Importar Guias sin importacion configurada", [&] { comando({"Archivo", "Importar Guias"}); },
         "No hay una importación de guías configurada en este equipo: el programa que importa se indica en la clave "
         "EXE_NAME de la sección [IMPORTACION] de Korvanda.ini, con PARAMETERS y DIRECTORY si los necesita.\n\nEl archivo "
         "Korvanda.ini se lee de la primera de estas carpetas que lo tenga:\n"},
        {"Archivar sin nada marcado",
         [&] {
             RespondoVentana r("Tarchivar", [](QDialog* d) {
                 auto* v = qobject_cast<TListaArchivo*>(d);
                 // AA100 has to be listed, otherwise the message would not be about rows left
                 // unticked.
                 ASSERT_GT(v->lista->topLevelItemCount(), 0);
                 QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
                 // The refusal must leave the window open, so the user can tick a row and try
                 // again.
                 EXPECT_TRUE(d->isVisible());
             });
             comando({"Archivo", "Archivar"});
         },
         "No hay manifiestos marcados para archivar: marque la casilla de cada uno"},
        {"Generar VUVUZ con la lista vacia",
         [&] {
             RespondoVentana r("ds_formGenerar", [](QDialog* d) {
                 QTest::mouseClick(static_cast<TDsGenerar*>(d)->generar, Qt::LeftButton);
                 EXPECT_TRUE(d->isVisible());
             });
             comando({"REDUR", "Nueva", "Desde Movimientos de Stock"});
         },
         "La lista esta vacia: no hay nada que generar."},
        {"Cantidad de Encomiendas sin nombre", [&] { encomiendas([](TfrmCantidadDeEncomiendas& v) {
             QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
         }); },
         "Escriba el nombre (o parte del nombre) de los clientes a buscar."},
        {"Cantidad de Encomiendas sin resultado", [&] { encomiendas([](TfrmCantidadDeEncomiendas& v) {
             QTest::keyClicks(v.txtNombre, "NADIE");
             QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
         }); },
         "No hay clientes cuyo nombre contenga \"NADIE\"."},
        {"Cantidad de Encomiendas sin lista que actualizar", [&] { encomiendas([](TfrmCantidadDeEncomiendas& v) {
             QTest::mouseClick(v.btnActualizar, Qt::LeftButton);
         }); },
         "La lista esta vacia: busque primero los clientes por su nombre."},
        {"Acta sin guia elegida", [&] {
             // Drops any selection first, so the case does not depend on what earlier ones left.
             w.conocimientos->clearSelection();
             w.Acta1Click();
         },
         "Elija primero en la lista la guia sobre la que actuar."},
        {"Acta con el manifiesto sin numerar", [&] {
             QTreeWidgetItem* f = fila_con(w.conocimientos, "G1");
             ASSERT_NE(f, nullptr);
             w.conocimientos->setCurrentItem(f);
             // Qt keeps the current item and the selection apart, so both are set: the previous
             // case cleared the selection.
             f->setSelected(true);
             w.Acta1Click();
         },
         "El manifiesto no esta Numerado: lo numera la respuesta de DNA. Envielo con \"Enviar a dna\" (boton derecho "
         "sobre el manifiesto) y traiga la respuesta con \"Actualizar DNA\""},
        {"Nueva declaracion sin declarante",
         [&] {
             RespondoVentana r("DS", [](QDialog* d) {
                 auto* v = static_cast<TDS*>(d);
                 EXPECT_EQ(v->declarante->currentText(), "");
                 // With a number filled in, the empty declarant is what is left to complain about.
                 v->numero->setText("MS-1");
                 QTest::mouseClick(v->botonOk, Qt::LeftButton);
                 EXPECT_TRUE(d->isVisible());
             });
             comando({"REDUR", "Nueva", "Manual"});
         },
         "No hay un declarante para elegir: la lista toma el declarante de Configuracion > Declarante (campo "
         "Declarante), que esta vacio."},
    };
    // Comes last because it clears the manifest selection, which would otherwise be missing for
    // the cases after it.
    casos.append({"Nueva Guia sin manifiesto elegido (al empezar)", [&] {
                      w.manif->clearSelection();
                      QTest::mouseClick(w.findChild<QToolButton*>("btnNuevaGuia"), Qt::LeftButton);
                  },
                  "Elija primero en la lista de manifiestos, a la izquierda, el manifiesto de la guia nueva"});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Mensajes::limpio();
        c.hago();
        // Two messages fail as surely as none. It is an ASSERT because the next line reads element
        // 0.
        ASSERT_EQ(Mensajes::textos().size(), 1) << Mensajes::textos().join('|').toStdString();
        EXPECT_TRUE(Mensajes::textos()[0].startsWith(c.dice)) << Mensajes::textos()[0].toStdString();
    }
    // A refused command must also write nothing: AA100 stays unarchived and ds000001 stays empty
    // after both REDUR cases.
    EXPECT_EQ(entero("select count(*) from MANIFIESTOS where archivado=1"), 0);
    EXPECT_EQ(entero("select count(*) from ds000001"), 0);
}
