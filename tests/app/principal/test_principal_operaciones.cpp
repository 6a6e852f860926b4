// The main window's operations on waybills and manifests, through the real
// widgets on both engines: the drop rules of the operations bar and of the
// manifest rows, the waybill pop-up's items, deleting, acta, grouping,
// moving waybills, endorsement, the manifest's delete and marks, the page
// and both workbooks, and the copy into an export declaration.

#include "test_principal_comun.h"

#include "LectorXlsx.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "obj_Paises.h"
#include "ArchivosSalida.h"
#include "PageBuffer.h"
#include "PlanillaCalculo.h"
#include "QndQuery.h"
#include "Registro.h"
#include "cou_adeudos.h"
#include "cou_conoc_listas.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "Unit3.h"
#include "dialogos_operaciones.h"
#include "formListaDePagos.h"
#include "impresion_manifiesto.h"
#include "Controles.h"
#include "ob_dex.h"
#include "proceso_actualiz.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStandardPaths>
#include <functional>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Fixture with the gestures a user makes on the main window: selecting rows, opening pop-ups,
// dragging waybills or manifests. The helpers work on `p`, so abro() must have run first. A
// typical test stores rows, opens the window, selects through elijo_guias(), acts through elijo()
// or suelto(), then reads the database with campo() or compares two guardado() snapshots. What the
// program tells the user is read from Mensajes, which a test empties before the step it wants to
// judge.
class PrincipalOperaciones : public PrincipalPrueba {
protected:
    // A drag of `datos` over `destino` (a viewport) at `punto`; with `suelto`
    // it is dropped there. True when it was taken.
    static bool arrastro(QWidget* destino, const QPoint& punto, QMimeData* datos, bool suelto)
    {
        // The order enter, move, drop is Qt's own: QApplication passes the later events to the
        // widget that took the enter, so a move or drop without an enter before it would reach
        // nobody.
        QDragEnterEvent entra(punto, Qt::CopyAction, datos, Qt::LeftButton, {});
        QApplication::sendEvent(destino, &entra);
        QDragMoveEvent mueve(punto, Qt::CopyAction, datos, Qt::LeftButton, {});
        QApplication::sendEvent(destino, &mueve);
        if (!suelto) {
            // the drag leaves, so that no stale target outlives the window
            QDragLeaveEvent sale;
            QApplication::sendEvent(destino, &sale);
            // A hover is judged by the move event, which carries the position over one icon or
            // row; a drop further down is judged by the drop event itself.
            return mueve.isAccepted();
        }
        // The drop is sent whatever the move answered, so with `suelto` the result tells whether
        // the drop handler took the data, not whether hovering allowed it.
        QDropEvent suelta(QPointF(punto), Qt::CopyAction, datos, Qt::LeftButton, {});
        QApplication::sendEvent(destino, &suelta);
        // Work the drop handler queued for the event loop runs here, before the caller looks at
        // the lists or the database.
        QApplication::processEvents();
        return suelta.isAccepted();
    }
    // `icono` is the row in the operations bar. visualItemRect gives viewport coordinates, which
    // is why the event goes to the viewport and not to the list widget itself. By default it only
    // hovers, so one mime object can be tried on many icons without starting an operation.
    bool a_icono(int icono, QMimeData* datos, bool suelto = false)
    {
        QListWidget* barra = p->operaciones;
        return arrastro(barra->viewport(), barra->visualItemRect(barra->item(icono)).center(), datos, suelto);
    }
    // Finds the manifest row by its caption, "Pendientes" included, and drags over its centre. A
    // missing row is reported with EXPECT because the fatal assertions of gtest cannot be used in
    // a function that returns a value.
    bool a_manifiesto(const QString& caption, QMimeData* datos, bool suelto = false)
    {
        QTreeWidgetItem* fila = fila_con(p->manif, caption);
        EXPECT_NE(fila, nullptr);
        return arrastro(p->manif->viewport(), p->manif->visualItemRect(fila).center(), datos, suelto);
    }
    // Selects the waybill rows of these numbers (Ctrl+click).
    void elijo_guias(const QStringList& numeros)
    {
        // The first click is plain and so replaces what was selected before; the rest use Ctrl and
        // add to it. The last number given is therefore the last row clicked, which matters
        // because the pop-up helpers work from the current row.
        bool primera = true;
        for (const QString& n : numeros) {
            QTreeWidgetItem* f = fila_con(p->conocimientos, n);
            ASSERT_NE(f, nullptr) << n.toStdString();
            clic_fila(p->conocimientos, f, primera ? Qt::NoModifier : Qt::ControlModifier);
            primera = false;
        }
    }
    // Opens a list's pop-up on its current row; the item (by caption path) if shown.
    QAction* abro_popup(QTreeWidget* lista, QMenu* menu, const QStringList& ruta)
    {
        // The pop-up is opened on the current row, not on a row given by the caller, so a row has
        // to be clicked first. With no current row the event falls near the top left corner, as a
        // right click on an empty list would.
        QTreeWidgetItem* fila = lista->currentItem();
        const QPoint punto = fila ? lista->visualItemRect(fila).center() : QPoint(5, 5);
        QContextMenuEvent evento(QContextMenuEvent::Mouse, punto, lista->viewport()->mapToGlobal(punto));
        QApplication::sendEvent(lista->viewport(), &evento);
        // The item is looked up after the context menu event, so its visible and enabled flags are
        // those the window set for the row just clicked.
        QAction* a = p->comando(menu, ruta);
        // Hiding the menu does not disturb the result: a QAction's visibility is its own flag, and
        // callers can still read it once the menu is closed.
        menu->hide();
        return a;
    }
    // The waybills of these numbers, chosen in manifest `origen` of the open
    // window, dragged and dropped on the manifest row `destino`, and the move
    // confirmed; the question names them. What the drop said after it is kept
    // in avisos.
    void suelto(const QString& origen, const QStringList& numeros, const QString& destino)
    {
        // The origin manifest is clicked first because that fills the waybill list; the waybills
        // can only be selected afterwards, and the mime data is built from that selection.
        clic_manifiesto(origen);
        elijo_guias(numeros);
        // No QDrag takes the mime data over here, so the test owns it and must keep it alive until
        // the drop has been handled.
        std::unique_ptr<QMimeData> datos(p->datos_arrastre_guias());
        // The messages are emptied and the "yes" is prepared before the drop, since the question
        // is asked while the drop is being handled. This also makes the first recorded message the
        // question.
        Mensajes::limpio();
        Mensajes::proxima_respuesta(true);
        EXPECT_TRUE(a_manifiesto(destino, datos.get(), true));
        QApplication::processEvents();
        // Emptied before the assertion below, which leaves the helper at once when it fails;
        // otherwise a caller could read the notices of an earlier drop.
        avisos.clear();
        const QList<Mensajes::Mostrado> m = Mensajes::mostrados();
        ASSERT_FALSE(m.isEmpty());
        EXPECT_EQ(m.first().tipo, Mensajes::Tipo::Confirmacion);
        EXPECT_TRUE(m.first().texto.startsWith(QString::fromUtf8("¿Seguro que desea mover a"))) << m.first().texto.toStdString();
        EXPECT_TRUE(m.first().texto.contains(destino)) << m.first().texto.toStdString();
        for (const QString& n : numeros)
            EXPECT_TRUE(m.first().texto.contains(n)) << m.first().texto.toStdString();
        // Everything after the question: empty when the move went through without a word, the
        // refusal or the notice otherwise.
        avisos = m.mid(1);
    }
    // Filled by suelto() alone. It leaves out the confirmation question, so a test can ask for an
    // empty list or exactly one refusal.
    QList<Mensajes::Mostrado> avisos;
    QStringList textos_avisos() const
    {
        QStringList r;
        for (const Mensajes::Mostrado& m : avisos)
            r << m.texto;
        return r;
    }
    // Runs a pop-up item as the user would: it must be found, visible and enabled for the current
    // row before it is triggered. Calling the window's slot directly would skip that check, which
    // is why only some tests do so.
    void elijo(QTreeWidget* lista, QMenu* menu, const QStringList& ruta)
    {
        QAction* a = abro_popup(lista, menu, ruta);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isVisible() && a->isEnabled()) << ruta.join('>').toStdString();
        a->trigger();
        QApplication::processEvents();
    }
    // Reads one column of one waybill as text. Blanks at the ends are dropped, so an empty column
    // and one holding only blanks both compare equal to "".
    QString campo(int id, const QString& c)
    {
        return valor(QStringLiteral("select %1 from CONOCIMIENTOS where id=%2").arg(c).arg(id)).trimmed();
    }
    // In these tests 5 is a manifest waiting for customs' answer, which refuses changes, and 2 is
    // one left to be sent.
    int estado_manif(int id) { return entero(QStringLiteral("select estado from MANIFIESTOS where id=%1").arg(id)); }
    // Every stored waybill and manifest, one line each: what an operation
    // that stores nothing must leave exactly as it was.
    QStringList guardado()
    {
        // The snapshot is ordered by id so that two of them can be compared as lists. It covers
        // state, customs number, manifest, group and a few more columns, but not packages, weight
        // or the waybill's child tables: a test about those must read them itself.
        QStringList r;
        TQndQuery q(db.get());
        q.SQL << "select id,manifiesto,numero,estado,tipo_registro,operacion,master,Numerado,NumeroDNA,NombreCons,"
                 "TipoEnvio,padre from CONOCIMIENTOS order by id";
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // The loop bound is the number of columns in the select above, twelve. A column added
            // there is left out of the snapshot until this bound grows with it.
            QStringList f;
            for (int i = 0; i < 12; ++i)
                f << q.Fields(i).AsString().trimmed();
            r << f.join('|');
        }
        // The same query object is used for the second select, so it is closed and its whole SQL
        // list replaced; appending with << would join both statements. The "M" in front keeps
        // manifest lines apart from waybill lines.
        q.Close();
        q.SQL = QStringList{"select id,estado,operacion from MANIFIESTOS order by id"};
        q.Open();
        for (; !q.Eof(); q.Next())
            r << "M" + q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" + q.Fields(2).AsString().trimmed();
        return r;
    }
};
// The bodies below are parameterised by engine. Where the SQL differs between engines, as when a
// trigger is dropped, they ask es_postgres().
KORVANDA_MOTORES(PrincipalOperaciones);

// Walks every menu of the window and expects each visible command to be enabled, with one known
// exception. It then takes pictures of the "REDUR" menu and of the waybill pop-up, and checks by
// name a few commands that must be enabled.
TEST_P(PrincipalOperaciones, TodosLosComandosHabilitados)
{
    TPrincipal& w = abro();
    // every window exists: no item shown in a menu or pop-up is left
    // disabled, except "Clientes" > "Lista", which has never done anything
    QAction* lista = w.comando(nullptr, {"Archivo", "Clientes", "Lista"});
    // The exception is pinned down by its own checks, disabled and with its tooltip, so that
    // skipping it in the sweep below does not hide a change in it.
    ASSERT_NE(lista, nullptr);
    EXPECT_FALSE(lista->isEnabled());
    EXPECT_EQ(lista->toolTip(), "Disponible en una próxima versión");
    // findChildren is recursive and so also returns the submenus. That is why an action that only
    // opens a submenu can be skipped below: the items inside it are visited when their own menu
    // comes up in this loop.
    for (QMenu* m : w.findChildren<QMenu*>())
        for (QAction* a : m->actions()) {
            if (a->menu() || a->isSeparator() || !a->isVisible() || a == lista)
                continue;
            EXPECT_TRUE(a->isEnabled()) << m->title().toStdString() << " > " << a->text().toStdString();
        }
    for (const QStringList& ruta : {QStringList{"REDUR", "Nueva", "Desde Movimientos de Stock"},
                                    QStringList{"REDUR", "Nueva", "Desde Manifiesto de Carga"}})
        EXPECT_NE(w.comando(nullptr, ruta)->toolTip(), "Disponible en una próxima versión") << ruta.join('>').toStdString();
    // The caption is compared without its shortcut mark. The menu is shown with popup(), which
    // returns at once, so that it can be captured and hidden again; exec() would wait for a
    // choice.
    for (QAction* a : w.menuBar()->actions())
        if (sin_atajo(a->text()) == "REDUR" && a->menu()) {
            a->menu()->popup(w.mapToGlobal(QPoint(300, 30)));
            capturo(a->menu(), "menu_redur");
            a->menu()->hide();
        }
    w.wmodal->popup(w.mapToGlobal(QPoint(600, 200)));
    capturo(w.wmodal, "popup_guias");
    w.wmodal->hide();
    for (const QStringList& ruta : {QStringList{"Archivo", "Importar Guias"}, QStringList{"Acerca de...", "Novedades"},
                                    QStringList{"Acerca de...", "SQL"}})
        EXPECT_TRUE(w.comando(nullptr, ruta)->isEnabled()) << ruta.join('>').toStdString();
}

// The command is called directly and must end in a single message. The current folder's file list
// is compared before and after, so a file fetched or written there would be noticed.
TEST_P(PrincipalOperaciones, SoporteSqlNoDisponible)
{
    TPrincipal& w = abro();
    // no login is asked and nothing is fetched or opened: the command only
    // says that the support tool does not run on this system
    const QString antes = QDir::currentPath();
    const QStringList archivos = QDir(antes).entryList(QDir::Files);
    w.SQL1Click();
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_EQ(Mensajes::textos().at(0), "La herramienta de soporte SQL no esta disponible en este sistema.");
    EXPECT_EQ(QDir(antes).entryList(QDir::Files), archivos);
}

// "Importar Guias" starts only what a settings file in the program's own
// folders names: a Korvanda.ini in the folder the program was started from
// is not read, a value cached from one does not run, and the message says
// where the file is read. A program named by a path that would be looked
// for in the starting folder is not started either.
TEST_P(PrincipalOperaciones, ImportarGuiasSoloDesdeLasCarpetasDelPrograma)
{
    TPrincipal& w = abro();
    // An empty folder plays the part of the one the program was started from, and becomes the
    // current folder below. The previous one is kept and put back at the end, because the current
    // folder belongs to the whole process.
    const QString inicio = carpeta_vacia("inicio");
    const QString usuario = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/korvanda";
    const QString anterior = QDir::currentPath();
    QDir::setCurrent(inicio);
    // The configured program is `touch` with this path as its parameter, so the file's existence
    // is the proof that the program ran, and its absence that it did not.
    const QString tocado = inicio + "/tocado";
    // Writes a settings file, creating its folder when needed and replacing an earlier one. The
    // assertion inside leaves only the lambda, not the test.
    auto escribo = [](const QString& camino, const QByteArray& datos) {
        QDir().mkpath(QFileInfo(camino).absolutePath());
        QFile f(camino);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(datos);
    };
    // The same text is written to the starting folder now and to the user's folder in the last
    // case. Only the place differs, so the outcome depends on where the file is read and not on
    // what it says.
    const QByteArray importa = "[IMPORTACION]\nEXE_NAME=/usr/bin/touch\nPARAMETERS=\"" + QFile::encodeName(tocado) + "\"\n";
    escribo(inicio + "/Korvanda.ini", importa);
    // what a version that read the starting folder left in the settings
    grabo_ini(QString(), "IMPORTACION", "EXE_NAME", "/usr/bin/touch");
    grabo_ini(QString(), "IMPORTACION", "PARAMETERS", tocado);
    struct Caso {
        const char* que;
        QByteArray ini; // in the user's settings folder; empty: none
        QString dice;   // how the one message starts; empty: none, and the program runs
    };
    // The order matters: the last case is the one that runs the program and creates `tocado`,
    // while the earlier ones require that the file does not exist yet.
    const Caso casos[] = {
        {"solo en la carpeta de inicio", {}, "No hay una importación de guías configurada en este equipo"},
        {"un camino relativo", "[IMPORTACION]\nEXE_NAME=bin/touch\n", "No se encontró el programa de importación de guías bin/touch"},
        {"un programa que no esta", "[IMPORTACION]\nEXE_NAME=/no/existe/importador\n",
         "No se encontró el programa de importación de guías /no/existe/importador"},
        {"en la carpeta del usuario", importa, {}},
    };
    // A link to a real program at bin/touch under the starting folder: the relative path of the
    // second case would resolve there, so the expected "not found" message shows that it was not
    // looked for in that folder.
    QDir().mkpath(inicio + "/bin");
    QFile::link("/usr/bin/touch", inicio + "/bin/touch");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Each case begins without a user settings file, so the first one, whose `ini` is empty,
        // has only the file in the starting folder and the cached values to be tempted by.
        QFile::remove(usuario + "/Korvanda.ini");
        if (!c.ini.isEmpty())
            escribo(usuario + "/Korvanda.ini", c.ini);
        Mensajes::limpio();
        QAction* importar = w.comando(nullptr, {"Archivo", "Importar Guias"});
        ASSERT_NE(importar, nullptr);
        importar->trigger();
        if (c.dice.isEmpty()) {
            EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('\n').toStdString();
            // The started program runs on its own, so its file may appear after the command has
            // returned. The wait ends as soon as it does; the minute is only the limit.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(tocado); }, 60000));
            continue;
        }
        ASSERT_EQ(Mensajes::textos().size(), 1);
        const QString texto = Mensajes::textos().at(0);
        EXPECT_TRUE(texto.startsWith(c.dice)) << texto.toStdString();
        // where the file is read, the real folders
        EXPECT_TRUE(texto.contains(usuario)) << texto.toStdString();
        // The message has to give the folders' real paths and not a general phrase the user could
        // not follow.
        EXPECT_FALSE(texto.contains("carpeta del programa")) << texto.toStdString();
        EXPECT_FALSE(QFileInfo::exists(tocado));
    }
    // the cached copies are gone
    TRegistry r;
    // When the key cannot be opened nothing is cached and there is nothing to compare. Otherwise
    // neither of the two names may be left among its values.
    if (r.OpenKey("Software\\Quendari\\Korvanda\\Ini\\IMPORTACION", false))
        EXPECT_EQ(r.GetValueNames().filter("EXE_NAME") + r.GetValueNames().filter("PARAMETERS"), QStringList());
    // The file lies in the settings folder and not in the test's own one, so it is removed here;
    // left there, it would configure an import for whatever runs next.
    QFile::remove(usuario + "/Korvanda.ini");
    QDir::setCurrent(anterior);
}

// The drop rules are tried by hovering alone, so nothing is moved and the same two mime objects
// serve throughout. The three manifests are in states 2, 3 and 5: the first is the selected one,
// the second can take waybills, and the third is pending.
TEST_P(PrincipalOperaciones, ReglasDeArrastre)
{
    manifiesto(1, 0, "AA100", "20240301", 2);
    manifiesto(2, 0, "BB200", "20240302", 3);
    manifiesto(3, 0, "CC300", "20240303", 5);
    guia({.id = 1, .manifiesto = 1, .numero = "G1"});
    guia({.id = 2, .manifiesto = 1, .numero = "G2"});
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    elijo_guias({"G1", "G2"});
    std::unique_ptr<QMimeData> guias(w.datos_arrastre_guias());
    ASSERT_NE(guias, nullptr);
    // waybills go to the waybill icons only
    for (int i : {0, 1, 3, 8, 9})
        EXPECT_FALSE(a_icono(i, guias.get())) << i;
    // Rows 2, 4, 5, 6 and 7 of the bar take waybills, and rows 1, 3, 8 and 9 take a manifest. The
    // two sets do not overlap, and each is tried with both kinds of data. Reordering the bar's
    // icons breaks these numbers.
    for (int i : {2, 4, 5, 6, 7})
        EXPECT_TRUE(a_icono(i, guias.get())) << i;
    // a manifest goes to the manifest icons only
    std::unique_ptr<QMimeData> manif(w.datos_arrastre_manifiesto());
    for (int i : {2, 4, 5, 6, 7})
        EXPECT_FALSE(a_icono(i, manif.get())) << i;
    for (int i : {1, 3, 8, 9})
        EXPECT_TRUE(a_icono(i, manif.get())) << i;
    // waybills on the selected row or a pending one: refused; on another: taken
    EXPECT_FALSE(a_manifiesto("AA100", guias.get()));
    // AA100 is refused above because it is the selected row, the waybills' own manifest; CC300 is
    // refused because its state is 5. BB200, in state 3 and not selected, is the only row left
    // that takes them.
    EXPECT_FALSE(a_manifiesto("CC300", guias.get()));
    EXPECT_TRUE(a_manifiesto("BB200", guias.get()));
    // The manifest rows take waybills only: the row that has just accepted two waybills refuses a
    // manifest.
    EXPECT_FALSE(a_manifiesto("BB200", manif.get()));
}

// Checks which pop-up items appear for which waybill. Each item is tried on a row where it must
// show and on one where it must not, because an item that is visible everywhere would pass half of
// the checks.
TEST_P(PrincipalOperaciones, ItemsDelPopupDeGuias)
{
    manifiesto(1, 0, "AA100", "20240301", 2);
    guia({.id = 1, .manifiesto = 1, .numero = "G1", .estado = 10});
    guia({.id = 2, .manifiesto = 1, .numero = "G2"});
    guia({.id = 3, .manifiesto = 0, .numero = "P1"});
    // The error row belongs to waybill 2, so "Errores" is expected on G2 and not on G1.
    ejecuto("insert into ERRORES (tipo,id,error,texto,mensaje) values ('G',2,1,'Falta el consignatario',0)");
    TPrincipal& w = abro();
    // G1 is in state 10, that of a grouped waybill. The tests that select such rows call this
    // before choosing the manifest.
    w.ver_todasClick();
    clic_manifiesto("AA100");
    const QStringList cambiar = {"Cambiar Tipo Import/Export"};
    elijo_guias({"G1"});
    EXPECT_TRUE(abro_popup(w.conocimientos, w.wmodal, {"Desagrupar"})->isVisible());
    // The change between import and export is offered only for waybills without a manifest: hidden
    // on G1, inside AA100, and shown on P1, in the pool.
    EXPECT_FALSE(abro_popup(w.conocimientos, w.wmodal, cambiar)->isVisible());
    EXPECT_FALSE(abro_popup(w.conocimientos, w.wmodal, {"Errores"})->isVisible());
    elijo_guias({"G2"});
    EXPECT_FALSE(abro_popup(w.conocimientos, w.wmodal, {"Desagrupar"})->isVisible());
    EXPECT_TRUE(abro_popup(w.conocimientos, w.wmodal, {"Errores"})->isVisible());
    clic_manifiesto("Pendientes");
    elijo_guias({"P1"});
    EXPECT_TRUE(abro_popup(w.conocimientos, w.wmodal, cambiar)->isVisible());
}

// One delete takes two paths within the same selection. N1, numbered by customs, stays and is
// turned into a withdrawal to send: state 9, record type "B". S1, not numbered, is removed with
// its child rows. A pending manifest refuses the whole command.
TEST_P(PrincipalOperaciones, EliminarGuias)
{
    manifiesto(1, 0, "AA100", "20240301", 1);
    manifiesto(2, 0, "BB200", "20240302", 5);
    guia({.id = 1, .manifiesto = 1, .numero = "N1", .estado = 3, .numerado = 1, .dna = 55});
    guia({.id = 2, .manifiesto = 1, .numero = "S1"});
    guia({.id = 3, .manifiesto = 2, .numero = "P5"});
    // Gives N1 an operation beforehand, so that finding it blank after the delete shows that the
    // command cleared it.
    ejecuto("update CONOCIMIENTOS set operacion='P' where id=1");
    // Puts one row for waybill 2 in each child table. The statement is built with the values
    // (2,1), and for CONOC_VUCE the replacement turns them into (2,'1'), because its second column
    // is text.
    for (const char* t : {"CONOC_PAGOS (idCono,orden)", "CONOC_MERCADERIAS (idCono,orden)", "PARTIDAS_ARANC (idConoc,Orden)",
                          "CONOC_ASOC (idcono,orden)", "CONOC_IMAGENES (idCono,secuencial)", "CONOC_VUCE (idCono,codigo)"})
        ejecuto(QStringLiteral("insert into %1 values (2,1)").arg(QLatin1String(t)).replace("codigo) values (2,1)", "codigo) values (2,'1')"));
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    elijo_guias({"N1", "S1"});
    Mensajes::proxima_respuesta(true);
    elijo(w.conocimientos, w.wmodal, {"Eliminar"});
    // The question names the waybills in the order of the list, which shows the highest numbers
    // first: S1 before N1, whatever the order of the clicks.
    EXPECT_EQ(Mensajes::textos(), QStringList({"Seguro desea eliminar las Guias Seleccionadas?\nGuias S1 y N1"}));
    EXPECT_EQ(campo(1, "estado"), "9");
    EXPECT_EQ(campo(1, "tipo_registro"), "B");
    EXPECT_EQ(campo(1, "operacion"), "");
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id=2"), 0);
    for (const char* t : {"CONOC_PAGOS where idCono", "CONOC_MERCADERIAS where idCono", "PARTIDAS_ARANC where idConoc",
                          "CONOC_ASOC where idcono", "CONOC_IMAGENES where idCono", "CONOC_VUCE where idCono"})
        EXPECT_EQ(entero(QStringLiteral("select count(*) from %1=2").arg(QLatin1String(t))), 0) << t;
    // The withdrawal of N1 still has to be sent, so its manifest goes from state 1 to state 2.
    EXPECT_EQ(estado_manif(1), 2);
    // a pending manifest refuses
    Mensajes::limpio();
    // No answer is prepared for this part. The only message expected is the refusal, so the state
    // of the manifest is checked before the user is asked anything.
    clic_manifiesto("BB200");
    elijo_guias({"P5"});
    elijo(w.conocimientos, w.wmodal, {"Eliminar"});
    EXPECT_EQ(Mensajes::textos(), QStringList({"Manifiesto pendiente - No se pueden hacer cambios"}));
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id=3"), 1);
}

// An acta records the packages and kilos that really arrived against those declared, here 5 and
// 10. The operation stored depends on the difference, and the waybill is left to send only if
// there is one. The real window is filled in for each case.
TEST_P(PrincipalOperaciones, Acta)
{
    struct Caso {
        const char* bultos;
        const char* kilos;
        const char* operacion;
        double bultos_fin;
        double kilos_fin;
    };
    // Against 5 packages and 10 kilos: 4 packages give "G"; 6 packages give "S"; 5 packages with
    // 9.5 kilos also give "S"; and the same figures give no operation. The inputs use a decimal
    // comma, so "9,500" is nine and a half.
    const Caso casos[] = {
        {"4", "10,000", "G", 4, 10},
        {"6", "10,000", "S", 6, 10},
        {"5", "9,500", "S", 5, 9.5},
        {"5", "10,000", "", 5, 10},
    };
    // Written out in full because the manifest has to be one customs already numbered, in state 3,
    // so that its change to state 2 further down can be seen.
    ejecuto("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,numerado,estado,operacion,archivado) "
            "values (1,1,0,'AA100','20240301',1,3,'A',0)");
    for (int i = 1; i <= int(std::size(casos)); ++i)
        guia({.id = i, .manifiesto = 1, .numero = QStringLiteral("N%1").arg(i), .bultos = 5, .peso = 10, .estado = 3,
              .numerado = 1, .dna = 10 + i});
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    int id = 0;
    for (const Caso& c : casos) {
        ++id;
        SCOPED_TRACE(id);
        elijo_guias({QStringLiteral("N%1").arg(id)});
        Mensajes::proxima_respuesta(true);
        // The answer to the window is set up before the command, because the command does not
        // return until the window is closed. The lambda runs while the window is open and plays
        // the user.
        RespondoVentana acta("frmacta", [&](QDialog* d) {
            auto* v = qobject_cast<Tfrmacta*>(d);
            ASSERT_NE(v, nullptr);
            // The declared count is shown with three decimals and padded on the left: "     5,000"
            // is five packages, not five thousand.
            EXPECT_EQ(v->bultos_declarados->text(), "     5,000");
            if (id == 1)
                capturo(v, "acta");
            v->bultos_resultantes->setText(QString::fromLatin1(c.bultos));
            v->kilos_resultantes->setText(QString::fromLatin1(c.kilos));
            QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        });
        w.Acta1Click();
        EXPECT_EQ(campo(id, "operacion"), QString::fromLatin1(c.operacion));
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("select Bultos from CONOCIMIENTOS where id=%1").arg(id)).toDouble(), c.bultos_fin);
        EXPECT_DOUBLE_EQ(valor(QStringLiteral("select PesoBruto from CONOCIMIENTOS where id=%1").arg(id)).toDouble(), c.kilos_fin);
        // An operation means something to send, so the state becomes 9. The case without a
        // difference has an empty operation and keeps state 3.
        EXPECT_EQ(campo(id, "estado"), *c.operacion ? "9" : "3");
    }
    EXPECT_EQ(estado_manif(1), 2);
    // a count that is no number is said and the window stays open
    elijo_guias({"N4"});
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    RespondoVentana acta("frmacta", [&](QDialog* d) {
        auto* v = qobject_cast<Tfrmacta*>(d);
        v->bultos_resultantes->setText("cuatro");
        QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        // Accepting with a text that is not a number must leave the window open, so that the user
        // can correct it. The second button then closes it; without that, Acta1Click would not
        // return.
        EXPECT_TRUE(v->isVisible());
        QTest::mouseClick(v->BitBtn2, Qt::LeftButton);
    });
    w.Acta1Click();
    EXPECT_TRUE(Mensajes::textos().contains("Los bultos resultantes deben ser un numero"));
}

// Groupings that must be refused come first, then one that goes through. The waybills are built so
// that each refused selection breaks a different rule, and mostly more than one, which also fixes
// the order in which the rules are checked.
TEST_P(PrincipalOperaciones, AgruparRechazosYExito)
{
    manifiesto(1, 0, "AA100", "20240301", 1);
    guia({.id = 1, .manifiesto = 1, .numero = "D1", .bultos = 1, .peso = 2, .master = "M1", .tipoenvio = 1});
    guia({.id = 2, .manifiesto = 1, .numero = "D2", .bultos = 2, .peso = 3, .master = "M1", .tipoenvio = 1});
    guia({.id = 3, .manifiesto = 1, .numero = "D3", .master = "M1", .tipoenvio = 1, .dna = 9});
    guia({.id = 4, .manifiesto = 1, .numero = "D4", .master = "M1", .tipoenvio = 3});
    guia({.id = 5, .manifiesto = 1, .numero = "D5", .master = "M2", .tipoenvio = 1});
    guia({.id = 6, .manifiesto = 1, .numero = "D6", .master = "M1", .tipoenvio = 1});
    guia({.id = 7, .manifiesto = 1, .numero = "D7", .estado = 10, .master = "M1", .tipoenvio = 1});
    // D7 names waybill 6 as its parent, which makes D6 the result of an earlier grouping. Nothing
    // else sets D6 apart from D1.
    ejecuto("update CONOCIMIENTOS set padre=6 where id=7");
    grabo_ini(QString(), "AGRUPAR", "DESCRIPCION", "DOCUMENTOS VARIOS");
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    // The first rule broken is the one told. D1, D3, D4 has a numbered waybill and one of goods,
    // and the number is named. D1, D4, D5 has goods and a second master, and the goods are named.
    // D1, D5, D6 has two masters and a grouped result, and the masters are named. D1, D6 breaks
    // only the last rule.
    const std::pair<QStringList, const char*> rechazos[] = {
        {{"D1", "D3", "D4"}, "No se pueden agrupar Conocimientos que ya esten Numerados en DNA"},
        {{"D1", "D4", "D5"}, "No se pueden agrupar Conocimientos de Mercaderias - Solo Documentos"},
        {{"D1", "D5", "D6"}, "No se pueden agrupar Conocimientos con distintos Masters"},
        {{"D1", "D6"}, "Una de las Guias a Agrupar es Resultante de Agrupamiento"},
    };
    for (const auto& [guias, texto] : rechazos) {
        Mensajes::limpio();
        elijo_guias(guias);
        // While this object lives no such window may open: a refused grouping has to stop before
        // the new waybill is shown.
        NingunaVentana ninguna("TfrmConocimiento");
        w.Agrupar_conocimientos();
        EXPECT_EQ(Mensajes::textos(), QStringList({QString::fromUtf8(texto)}));
    }
    elijo_guias({"D1", "D2"});
    // The command fills g::conocimiento before it opens the window, so the lambda can read the
    // proposed waybill there: packages 1 + 2 = 3, weight 2 + 3 = 5, the common master, and the
    // description from the settings.
    RespondoVentana ventana("TfrmConocimiento", [&](QDialog* d) {
        auto* v = qobject_cast<TfrmConocimiento*>(d);
        ASSERT_NE(v, nullptr);
        EXPECT_DOUBLE_EQ(g::conocimiento->Bultos, 3);
        EXPECT_DOUBLE_EQ(g::conocimiento->PesoBruto, 5);
        EXPECT_EQ(g::conocimiento->master, "M1");
        EXPECT_EQ(g::conocimiento->Descripcion, "DOCUMENTOS VARIOS");
        EXPECT_EQ(g::conocimiento->descarga, "UY MVD");
        // the user keeps the data and names the new waybill
        g::conocimiento->numero = "AGR1";
        g::conocimiento->Descripcion = "SOBRES";
        g::conocimiento->NombreCons = "AGRUPADA";
        // The new waybill is saved inside the window and then accepted. The command links the
        // chosen waybills to it afterwards, so it needs the window to end with a stored record.
        ASSERT_NE(g::conocimiento->salvo(), 0);
        d->accept();
    });
    w.Agrupar_conocimientos();
    const int padre = entero("select id from CONOCIMIENTOS where numero='AGR1'");
    ASSERT_GT(padre, 0);
    // The grouped waybills keep their own records: they get the new waybill's id as parent, and
    // state 10.
    EXPECT_EQ(campo(1, "padre"), QString::number(padre));
    EXPECT_EQ(campo(2, "estado"), "10");
    // The description typed in the window is written back to the setting it was proposed from, so
    // the next grouping will propose "SOBRES".
    EXPECT_EQ(leo_ini(QString(), "AGRUPAR", "DESCRIPCION"), "SOBRES");
}

// The destination already holds a waybill with the number of the one dropped on it. The dropped
// one is then copied over that record, and the original stays where it was: two waybills before
// and two after.
TEST_P(PrincipalOperaciones, GuiaSoltadaSobreOtroManifiesto)
{
    manifiesto(7, 0, "SIETE", "20240301", 1);
    manifiesto(8, 0, "OCHO", "20240302", 1);
    guia({.id = 1, .manifiesto = 7, .numero = "123", .bultos = 3, .estado = 3, .numerado = 1, .dna = 44});
    guia({.id = 2, .manifiesto = 8, .numero = "123", .bultos = 1});
    // The payment and the goods start as type "M", state 3 and numbered, so that the values found
    // in the copy show they were reset and not carried over.
    ejecuto("insert into CONOC_PAGOS (idCono,orden,formaPago,emisor,tarjeta,tipo_registro,estado,numerado) values (1,1,'T','VISA','1234','M',3,1)");
    ejecuto("insert into CONOC_MERCADERIAS (idCono,orden,idMercaderia,descripcion,tipo_registro,estado,numerado) values (1,1,'01','ROPA','M',3,1)");
    TPrincipal& w = abro();
    clic_manifiesto("SIETE");
    elijo_guias({"123"});
    std::unique_ptr<QMimeData> datos(w.datos_arrastre_guias());
    Mensajes::proxima_respuesta(true);
    EXPECT_TRUE(a_manifiesto("OCHO", datos.get(), true));
    QApplication::processEvents();
    capturo(&w, "principal_tras_soltar");
    // The 3 packages of the source replace the destination's 1.
    EXPECT_EQ(campo(2, "Bultos").toDouble(), 3.0);
    EXPECT_EQ(campo(2, "estado"), "9");
    EXPECT_EQ(campo(2, "tipo_registro"), "A");
    // A customs number belongs to the record customs received and is not copied. The destination
    // was never numbered, so it is left as a new record to send: type "A", state 9, with both
    // number marks at zero.
    EXPECT_EQ(campo(2, "Numerado"), "0");
    EXPECT_EQ(campo(2, "NumeroDNA"), "0");
    EXPECT_EQ(valor("select tipo_registro from CONOC_PAGOS where idCono=2").trimmed(), "A");
    EXPECT_EQ(entero("select estado from CONOC_MERCADERIAS where idCono=2"), 9);
    EXPECT_EQ(estado_manif(8), 2);
    EXPECT_EQ(campo(1, "manifiesto"), "7");
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 2);
}

// The opposite of the case before: here the waybill on the destination holds number 99, and
// copying over it would lose that number. The whole drop is refused.
TEST_P(PrincipalOperaciones, SoltarSobreUnaGuiaNumeradaDelMismoNumeroNoLeQuitaSuNumero)
{
    manifiesto(7, 0, "SIETE", "20240301", 1);
    manifiesto(8, 0, "OCHO", "20240302", 3);
    guia({.id = 1, .manifiesto = 7, .numero = "123", .bultos = 3});
    // Nothing on the destination has the number 456, so this waybill could move by itself. It is
    // here to show that one refusal holds back the whole drop.
    guia({.id = 5, .manifiesto = 7, .numero = "456"});
    guia({.id = 2, .manifiesto = 8, .numero = "123", .estado = 3, .numerado = 1, .dna = 99});
    const QStringList antes = guardado();
    abro();
    suelto("SIETE", {"123", "456"}, "OCHO");
    // neither waybill moved: the one of the other number waits with the first
    EXPECT_EQ(guardado(), antes);
    EXPECT_EQ(campo(2, "NumeroDNA"), "99");
    // The name the test's rows are created with carries the waybill's id. Finding the 2 here shows
    // that the contents of waybill 1 were not written over it.
    EXPECT_EQ(campo(2, "NombreCons"), "CONSIGNATARIO 2");
    ASSERT_EQ(avisos.size(), 1) << textos_avisos().join('\n').toStdString();
    const QString texto = avisos.first().texto;
    EXPECT_EQ(avisos.first().tipo, Mensajes::Tipo::Error);
    EXPECT_TRUE(texto.startsWith("No se movio ninguna guia: la guia 123 del manifiesto SIETE iria sobre la guia 123 del "
                                 "manifiesto OCHO, numerada en DNA con el numero 99"))
        << texto.toStdString();
}

// One waybill of the selection cannot be stored (the engine refuses it): the
// operation stores nothing for any of them and names the one that failed.
TEST_P(PrincipalOperaciones, UnaOperacionSobreVariasGuiasEsTodoONada)
{
    manifiesto(1, 0, "AA100", "20240301", 3);
    ejecuto("insert into CLIENTES (codigo,nombre,direccion,tipodoc,numero,telefono) values (77,'NUEVO DUENO','RAMBLA 1',2,'3456789','099')");
    // Types a master into the window and accepts it with Enter. It is kept apart from the table so
    // that the table stays readable.
    const auto respondo_master = [](QDialog* d) {
        auto* v = qobject_cast<Tasigno_master*>(d);
        ASSERT_NE(v, nullptr);
        v->master->setCurrentText("M9");
        QTest::keyClick(v->master, Qt::Key_Return);
    };
    // Picks the new client by the start of its text, since the list may show more than the name,
    // and accepts.
    const auto respondo_endoso = [](QDialog* d) {
        auto* c = d->findChild<QComboBox*>("clientes");
        c->setCurrentIndex(c->findText("NUEVO DUENO", Qt::MatchStartsWith));
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    };
    // Each command is tried with a refusal on B2, the waybill in the middle of the three chosen.
    // The aviso begins with the command's own name, and the rest of the text is the same for all
    // of them.
    const struct {
        const char* caso;
        const char* evento; // what the engine refuses on B2
        QStringList ruta;   // the waybill pop-up's item
        const char* ventana;
        std::function<void(QDialog*)> respuesta;
        QString aviso;
    } casos[] = {
        {"eliminar", "update", {"Eliminar"}, nullptr, {},
         "Eliminar guias: no se pudo grabar la guia B2. No se cambio ninguna de las guias seleccionadas."},
        {"eliminar sin numero", "delete", {"Eliminar"}, nullptr, {},
         "Eliminar guias: no se pudo grabar la guia B2. No se cambio ninguna de las guias seleccionadas."},
        {"master", "update", {"Asignar Master"}, "asigno_master", respondo_master,
         "Asignar master: no se pudo grabar la guia B2. No se cambio ninguna de las guias seleccionadas."},
        {"endoso", "update", {"Endoso"}, "Tendoso", respondo_endoso,
         "Endoso: no se pudo grabar la guia B2. No se cambio ninguna de las guias seleccionadas."},
        {"tipo de envio", "update", {"Cambiar Tipo de Envio", "Documentos"}, nullptr, {},
         "Cambiar tipo de envio: no se pudo grabar la guia B2. No se cambio ninguna de las guias seleccionadas."},
        {"marcar", "update", {"Marcar como...", "A enviar a DNA"}, nullptr, {},
         "Marcar guias: no se pudo grabar la guia B2. No se cambio ninguna de las guias seleccionadas."},
        {"operacion", "update", {"Modificar Operacion", "Baja"}, nullptr, {},
         "Operacion de las guias: no se pudo grabar la guia B2. No se cambio ninguna de las guias seleccionadas."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        vacio_guias();
        ejecuto("update MANIFIESTOS set estado=3");
        guia({.id = 1, .manifiesto = 1, .numero = "B1", .estado = 3, .numerado = 1, .dna = 11});
        // The engine is asked to refuse either updates or deletes. "Eliminar" updates a numbered
        // waybill and deletes one without a number, so for the delete case B2 has to be stored
        // without one; numbered, it would never reach the trigger.
        const bool sin_numero = QLatin1String(c.evento) == QLatin1String("delete");
        guia({.id = 2, .manifiesto = 1, .numero = "B2", .estado = sin_numero ? 0 : 3, .numerado = sin_numero ? 0 : 1,
              .dna = sin_numero ? 0 : 22});
        guia({.id = 3, .manifiesto = 1, .numero = "B3"});
        // A trigger on the table refuses the event only for the row that meets the condition. B1
        // and B3 could be stored, so a command that saved row by row would leave a change that the
        // snapshot shows.
        rechazo_en("CONOCIMIENTOS", c.evento, "old.numero = 'B2'");
        const QStringList antes = guardado();
        TPrincipal& w = abro();
        clic_manifiesto("AA100");
        elijo_guias({"B1", "B2", "B3"});
        Mensajes::limpio();
        Mensajes::proxima_respuesta(true);
        {
            // Only some commands open a window, so the object that answers it is made on demand.
            // It has to exist before the command starts, and goes at the end of this block, before
            // the results are read.
            std::unique_ptr<RespondoVentana> ventana;
            if (c.ventana)
                ventana = std::make_unique<RespondoVentana>(c.ventana, c.respuesta);
            elijo(w.conocimientos, w.wmodal, c.ruta);
        }
        EXPECT_EQ(guardado(), antes);
        EXPECT_EQ(campo(1, "NumeroDNA"), "11");
        EXPECT_TRUE(Mensajes::textos().contains(c.aviso)) << Mensajes::textos().join('\n').toStdString();
        // The window is closed before its rows and trigger are replaced; the next case opens a new
        // one on the new data.
        p.reset();
        // The trigger carries the table and the event in its name. It must go before the next
        // case, which may create one with the same name. PostgreSQL wants the table named in DROP
        // TRIGGER; the other engine gets the statement without it.
        ejecuto(QStringLiteral("drop trigger rechazo_CONOCIMIENTOS_%1%2")
                    .arg(QLatin1String(c.evento), es_postgres() ? " on CONOCIMIENTOS" : ""));
    }
}

// The new waybill is saved by the window, before the chosen ones are linked to it. When one of
// those cannot be stored, the new one has to disappear too, although its own save had succeeded.
TEST_P(PrincipalOperaciones, AgruparQueNoSeGrabaNoDejaLaGuiaNueva)
{
    manifiesto(1, 0, "AA100", "20240301", 1);
    guia({.id = 1, .manifiesto = 1, .numero = "D1", .master = "M1", .tipoenvio = 1});
    guia({.id = 2, .manifiesto = 1, .numero = "D2", .master = "M1", .tipoenvio = 1});
    // The condition also asks for the new state 10, so only the step that puts D2 in the group is
    // refused and any other update of it passes.
    rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'D2' and new.estado = 10");
    const QStringList antes = guardado();
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    elijo_guias({"D1", "D2"});
    RespondoVentana ventana("TfrmConocimiento", [&](QDialog* d) {
        g::conocimiento->numero = "AGR1";
        ASSERT_NE(g::conocimiento->salvo(), 0);
        d->accept();
    });
    Mensajes::limpio();
    w.Agrupar_conocimientos();
    // The snapshot holds every waybill, so it would show an AGR1 left behind as well as a D1
    // already grouped.
    EXPECT_EQ(guardado(), antes);
    EXPECT_TRUE(Mensajes::textos().contains(
        "Agrupar guias: no se pudo grabar la guia D2. No se cambio ninguna de las guias seleccionadas."))
        << Mensajes::textos().join('\n').toStdString();
}

// The same rule for a drop on "Pendientes": B1 could move and B2 is refused by the engine, so both
// stay in their manifest.
TEST_P(PrincipalOperaciones, SoltarVariasGuiasEnPendientesEsTodoONada)
{
    manifiesto(1, 0, "AA100", "20240301", 1);
    guia({.id = 1, .manifiesto = 1, .numero = "B1"});
    guia({.id = 2, .manifiesto = 1, .numero = "B2"});
    rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'B2'");
    const QStringList antes = guardado();
    abro();
    suelto("AA100", {"B1", "B2"}, "Pendientes");
    EXPECT_EQ(guardado(), antes);
    EXPECT_TRUE(textos_avisos().contains(
        "Mover guias: no se pudo grabar la guia B2. No se cambio ninguna de las guias seleccionadas."))
        << textos_avisos().join('\n').toStdString();
}

// A numbered waybill dropped on "Pendientes" would lose its customs number
// there with no withdrawal owed: the drop is refused, naming the waybill and
// its number, and none of the dropped waybills moves. "Numerado" or a customs
// number alone is numbered enough.
TEST_P(PrincipalOperaciones, SoltarUnaGuiaNumeradaEnPendientesNoLeQuitaSuNumero)
{
    // Either mark is enough for the refusal. The message gives the number only when there is one:
    // the case with `numerado` 1 and `dna` 0 ends at "numerada en DNA".
    const struct {
        int numerado;
        int dna;
        const char* aviso;
    } casos[] = {
        {1, 55, "la guia N1 del manifiesto AA100 esta numerada en DNA con el numero 55"},
        {1, 0, "la guia N1 del manifiesto AA100 esta numerada en DNA"},
        {0, 55, "la guia N1 del manifiesto AA100 esta numerada en DNA con el numero 55"},
    };
    manifiesto(1, 0, "AA100", "20240301", 3);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aviso);
        vacio_guias();
        // L1 has no number and could leave. It goes in the same drop to show that it waits with
        // N1, and is dropped alone after the loop.
        guia({.id = 1, .manifiesto = 1, .numero = "L1"});
        guia({.id = 2, .manifiesto = 1, .numero = "N1", .estado = 3, .numerado = c.numerado, .dna = c.dna});
        const QStringList antes = guardado();
        abro();
        suelto("AA100", {"L1", "N1"}, "Pendientes");
        EXPECT_EQ(guardado(), antes);
        ASSERT_EQ(avisos.size(), 1) << textos_avisos().join('\n').toStdString();
        EXPECT_EQ(avisos.first().tipo, Mensajes::Tipo::Error);
        EXPECT_EQ(avisos.first().texto,
                  QStringLiteral("No se movio ninguna guia: %1. Esa guia perderia su numero de DNA. Una guia numerada sale "
                                 "del manifiesto con \"Eliminar\", que envia su baja a DNA.")
                      .arg(QLatin1String(c.aviso)));
        p.reset();
    }
    // the waybill without a number still goes to the pool, with neither mark
    abro();
    // The rows of the last case are still there, so nothing is created again: L1, without N1
    // beside it, now goes to manifest 0, the import pool.
    suelto("AA100", {"L1"}, "Pendientes");
    EXPECT_TRUE(avisos.isEmpty()) << textos_avisos().join('\n').toStdString();
    EXPECT_EQ(campo(1, "manifiesto"), "0");
    EXPECT_EQ(campo(1, "Numerado"), "0");
    EXPECT_EQ(campo(1, "NumeroDNA"), "0");
    EXPECT_EQ(campo(2, "manifiesto"), "1");
}

// A waybill that a message may already have numbered (its number owed: its
// save refused, or the message's answer lost) keeps its place and its record
// until "Mensajes en Proceso" stores that number: dropping it on
// "Pendientes", copying another over it, deleting it or deleting its manifest
// is refused naming the waybill, its number and its transaction, and nothing
// changes.
TEST_P(PrincipalOperaciones, UnaGuiaConNumeroAdeudadoNoSeMueveNiSeBorra)
{
    // Starts without the file of owed numbers, so that only the debts written below count.
    QFile::remove(archivo_adeudos());
    manifiesto(1, 0, "AA100", "20240301", 2);
    manifiesto(2, 0, "BB200", "20240302", 1);
    guia({.id = 1, .manifiesto = 1, .numero = "D1"});
    guia({.id = 2, .manifiesto = 1, .numero = "L1"});
    guia({.id = 3, .manifiesto = 2, .numero = "D1"});
    // Four ways to lose the record a number is owed to, all expected to end with the same
    // snapshot. The debt takes two forms: with the number known, "Dna: 77", or with the answer
    // lost, "respuesta pendiente". The advice differs too: settle it in the window for the first,
    // wait for customs for the second.
    const struct {
        const char* caso;
        const char* numero; // owed to waybill 1; "" the answer was lost
        std::function<void(TPrincipal&)> accion;
        const char* aviso;
    } casos[] = {
        {"soltada en Pendientes", "77",
         [this](TPrincipal&) { suelto("AA100", {"L1", "D1"}, "Pendientes"); },
         "No se movio ninguna guia: la guia D1 tiene un numero DNA pendiente (Dna: 77, transaccion AB120000000057) en "
         "el manifiesto AA100. Esa guia perderia su numero de DNA."},
        {"otra soltada encima", "",
         [this](TPrincipal&) { suelto("BB200", {"D1"}, "AA100"); },
         "No se movio ninguna guia: la guia D1 del manifiesto BB200 iria sobre la guia D1 del manifiesto AA100, que "
         "tiene un numero DNA pendiente (respuesta pendiente, transaccion AB120000000057). Esa guia perderia su numero "
         "de DNA."},
        {"eliminada", "77",
         [this](TPrincipal& w) {
             clic_manifiesto("AA100");
             elijo_guias({"L1", "D1"});
             Mensajes::limpio();
             Mensajes::proxima_respuesta(true);
             elijo(w.conocimientos, w.wmodal, {"Eliminar"});
         },
         "No se elimino ninguna guia: la guia D1 (Dna: 77, transaccion AB120000000057) tiene un numero DNA pendiente. "
         "Resuelvalo en Mensajes en Proceso."},
        {"su manifiesto eliminado", "",
         [this](TPrincipal& w) {
             clic_manifiesto("AA100");
             Mensajes::limpio();
             Mensajes::proxima_respuesta(true);
             elijo(w.manif, w.popmanif, {"Eliminar"});
         },
         "No se elimino el manifiesto AA100: la guia D1 (respuesta pendiente, transaccion AB120000000057) tiene un "
         "numero DNA pendiente. Espere la respuesta de DNA y elimine de nuevo."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ejecuto("delete from ADEUDOS_DNA");
        // The debt names waybill 1, the D1 of AA100. The D1 of BB200 has none, which is why
        // dropping it is refused for what lies under it and not for itself.
        debe(TTipoAdeudo::guia, 1, "AB120000000057", c.numero, "D1");
        const QStringList antes = guardado();
        TPrincipal& w = abro();
        c.accion(w);
        EXPECT_EQ(guardado(), antes);
        // The question is recorded too, so the list is filtered down to the refusal. Comparing
        // with a list of one also shows that it is told once.
        EXPECT_EQ(Mensajes::textos().filter("DNA pendiente"), QStringList({QString::fromUtf8(c.aviso)}))
            << Mensajes::textos().join('\n').toStdString();
        // A refusal leaves the debt as it was: the number still has to be stored later.
        EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 1);
        p.reset();
    }
    // once stored, the same drop goes
    ejecuto("delete from ADEUDOS_DNA");
    // The same waybill with its debt gone moves to the pool, so it was the debt and nothing else
    // that held it.
    abro();
    suelto("AA100", {"D1"}, "Pendientes");
    // only the drop's own question, no refusal
    EXPECT_EQ(Mensajes::textos(), QStringList({QString::fromUtf8("¿Seguro que desea mover a Pendientes las guías seleccionadas?\nGuia D1")}))
        << Mensajes::textos().join('\n').toStdString();
    EXPECT_EQ(campo(1, "manifiesto"), "0");
}

// Every command that would change what customs received of a waybill whose
// message is on its way (or take it out of its manifest, or group it) is
// refused by the database whole, naming the waybill, its pending number and
// where to settle it; nothing of the selection is stored.
TEST_P(PrincipalOperaciones, NingunComandoCambiaUnaGuiaQueEsperaSuRespuesta)
{
    manifiesto(1, 0, "AA100", "20240301", 2);
    ejecuto("insert into CLIENTES (codigo,nombre,direccion,tipodoc,numero,telefono) values (77,'NUEVO DUENO','RAMBLA 1',2,'3456789','099')");
    // The common ending of several refusals; the table puts the command's own words in front of
    // it. The commands that check the selection themselves have a text of their own, written out
    // in full.
    const QString pendiente = "la guia D1: tiene un numero DNA pendiente (respuesta pendiente, transaccion "
                              "AB120000000058). Espere la respuesta de DNA y intentelo de nuevo.";
    const struct {
        const char* caso;
        QStringList ruta;
        const char* ventana;
        std::function<void(QDialog*)> respuesta;
        QString aviso;
    } casos[] = {
        {"asignar master", {"Asignar Master"}, "asigno_master",
         [](QDialog* d) {
             auto* v = qobject_cast<Tasigno_master*>(d);
             v->master->setCurrentText("M9");
             QTest::keyClick(v->master, Qt::Key_Return);
         },
         "No se puede cambiar el master de " + pendiente},
        {"endoso", {"Endoso"}, "Tendoso",
         [](QDialog* d) {
             auto* c = d->findChild<QComboBox*>("clientes");
             c->setCurrentIndex(c->findText("NUEVO DUENO", Qt::MatchStartsWith));
             QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
         },
         "No se puede cambiar el nombre del consignatario de " + pendiente},
        {"tipo de envio", {"Cambiar Tipo de Envio", "Documentos"}, nullptr, {},
         "No se puede cambiar el tipo de envio de " + pendiente},
        {"operacion", {"Modificar Operacion", "Baja"}, nullptr, {},
         QString::fromUtf8("No se cambió la operación de ninguna guía: la guia D1 (respuesta pendiente, transaccion "
                           "AB120000000058) tiene un numero DNA pendiente. Espere la respuesta de DNA y cambie la "
                           "operación de nuevo.")},
        // its state is its answer's: the list would show it to send, or done
        {"marcar a enviar", {"Marcar como...", "A enviar a DNA"}, nullptr, {},
         QString::fromUtf8("No se marcó ninguna guía: la guia D1 (respuesta pendiente, transaccion AB120000000058) "
                           "tiene un numero DNA pendiente. Espere la respuesta de DNA y marque de nuevo.")},
        {"marcar sin operacion", {"Marcar como...", "Sin Operacion"}, nullptr, {},
         QString::fromUtf8("No se marcó ninguna guía: la guia D1 (respuesta pendiente, transaccion AB120000000058) "
                           "tiene un numero DNA pendiente. Espere la respuesta de DNA y marque de nuevo.")},
        {"agrupar", {}, "TfrmConocimiento",
         [](QDialog* d) {
             g::conocimiento->numero = "AGR1";
             ASSERT_NE(g::conocimiento->salvo(), 0);
             d->accept();
         },
         "No se puede agrupar " + pendiente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        vacio_guias();
        // Both waybills are alike, in state 9 and under one master, so that every command,
        // grouping included, could be applied to them. Only the debt on D1 tells them apart.
        guia({.id = 1, .manifiesto = 1, .numero = "D1", .estado = 9, .master = "M1", .tipoenvio = 1});
        guia({.id = 2, .manifiesto = 1, .numero = "D2", .estado = 9, .master = "M1", .tipoenvio = 1});
        debe(TTipoAdeudo::guia, 1, "AB120000000058", "", "D1");
        const QStringList antes = guardado();
        TPrincipal& w = abro();
        clic_manifiesto("AA100");
        // D2, which owes nothing, is chosen with D1, so that a command that stored it before
        // meeting the refusal would be seen in the snapshot.
        elijo_guias({"D2", "D1"});
        Mensajes::limpio();
        Mensajes::proxima_respuesta(true);
        {
            std::unique_ptr<RespondoVentana> ventana;
            if (c.ventana)
                ventana = std::make_unique<RespondoVentana>(c.ventana, c.respuesta);
            // An empty route stands for grouping, which is called directly; the other commands go
            // through the pop-up.
            if (c.ruta.isEmpty())
                w.Agrupar_conocimientos();
            else
                elijo(w.conocimientos, w.wmodal, c.ruta);
        }
        EXPECT_EQ(guardado(), antes);
        // For grouping this matters on its own account: the window has already saved AGR1 when the
        // refusal comes, and that new waybill must be gone again.
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 2);
        EXPECT_EQ(Mensajes::textos().filter("DNA pendiente"), QStringList({c.aviso}))
            << Mensajes::textos().join('\n').toStdString();
        // The debt is still there under the same transaction, so the answer can find its waybill
        // when it arrives.
        EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, 1)->idTransaccion, "AB120000000058");
        p.reset();
    }
}

// A manifest waiting for customs' answer takes no drop and gives no waybill
// away, whatever its row showed when the drag began (another station may
// have sent it since); nothing changes and the user is told why.
TEST_P(PrincipalOperaciones, NadaSeSueltaDesdeNiSobreUnManifiestoPendiente)
{
    manifiesto(7, 0, "SIETE", "20240301", 1);
    manifiesto(8, 0, "OCHO", "20240302", 1);
    guia({.id = 1, .manifiesto = 7, .numero = "123"});
    const struct {
        const char* caso;
        int pendiente;       // the manifest sent meanwhile
        const char* destino; // the row dropped on
    } casos[] = {
        {"sobre un manifiesto pendiente", 8, "OCHO"},
        {"desde un manifiesto pendiente", 7, "Pendientes"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Both manifests are free when the window reads them. The next change goes straight to the
        // database, so the rows on screen still show the old state, as they would after another
        // station had sent the manifest.
        ejecuto("update MANIFIESTOS set estado=1");
        abro();
        ejecuto(QStringLiteral("update MANIFIESTOS set estado=5 where id=%1").arg(c.pendiente));
        // Taken after the other station's change: that change is part of what must remain.
        const QStringList antes = guardado();
        // The row still takes the drop and the question is still asked, because the screen knows
        // no better. The refusal comes after the "yes", from the state in the database.
        suelto("SIETE", {"123"}, c.destino);
        EXPECT_EQ(guardado(), antes);
        EXPECT_EQ(textos_avisos(), QStringList({"Manifiesto pendiente - No se pueden hacer cambios"}));
        p.reset();
    }
}

// The manifest's marks check its state as its other edits do: a pending
// manifest keeps its state and operation.
TEST_P(PrincipalOperaciones, MarcarUnManifiestoPendienteNoLoCambia)
{
    manifiesto(1, 0, "PEND", "20240301", 5);
    TPrincipal& w = abro();
    for (const char* marca : {"A enviar a DNA", "Sin Operacion"}) {
        SCOPED_TRACE(marca);
        const QStringList antes = guardado();
        clic_manifiesto("PEND");
        Mensajes::limpio();
        // No answer is prepared: the only message is the refusal, so the state is checked before
        // anything is asked.
        elijo(w.manif, w.popmanif, {"Marcar como...", marca});
        EXPECT_EQ(guardado(), antes);
        EXPECT_EQ(estado_manif(1), 5);
        EXPECT_EQ(Mensajes::textos(), QStringList({"Manifiesto pendiente - No se pueden hacer cambios"}));
    }
}

// Deleting a manifest that customs never numbered moves its waybills to the
// pool and then deletes it; when either step fails, neither is stored and no
// waybill leaves it (numbered ones keep it before either step, see
// EliminarManifiestoNombraTodasLasGuiasQueLoRetienen).
TEST_P(PrincipalOperaciones, EliminarUnManifiestoSinNumeroEsTodoONada)
{
    // One failure for each of the two steps. In the second case the waybills have already been
    // moved when the manifest's delete fails, so they must come back.
    const struct {
        const char* caso;
        const char* tabla;
        const char* evento;
        const char* condicion;
    } casos[] = {
        {"no se mueven las guias", "CONOCIMIENTOS", "update", "old.numero = 'X1'"},
        {"no se borra el manifiesto", "MANIFIESTOS", "delete", "old.id = 2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        vacio_guias();
        ejecuto("delete from MANIFIESTOS");
        manifiesto(2, 0, "LIBRE", "20240302", 1);
        guia({.id = 1, .manifiesto = 2, .numero = "X1"});
        guia({.id = 2, .manifiesto = 2, .numero = "X2"});
        // A waybill in the pool with the same number as one about to be moved there, so that the
        // move has to deal with a repeated number. The snapshot covers this row as well.
        guia({.id = 3, .manifiesto = 0, .numero = "X2"});
        rechazo_en(c.tabla, c.evento, c.condicion);
        const QStringList antes = guardado();
        TPrincipal& w = abro();
        clic_manifiesto("LIBRE");
        Mensajes::limpio();
        Mensajes::proxima_respuesta(true);
        elijo(w.manif, w.popmanif, {"Eliminar"});
        EXPECT_EQ(guardado(), antes);
        EXPECT_EQ(campo(1, "manifiesto"), "2");
        EXPECT_EQ(campo(2, "manifiesto"), "2");
        EXPECT_TRUE(Mensajes::textos().contains(
            "No se pudo eliminar el manifiesto LIBRE: no se cambio ni el manifiesto ni sus guias."))
            << Mensajes::textos().join('\n').toStdString();
        p.reset();
        // The trigger sits on a different table in each case, so its name and PostgreSQL's "on"
        // part are both built from the case.
        ejecuto(QStringLiteral("drop trigger rechazo_%1_%2%3")
                    .arg(QLatin1String(c.tabla), QLatin1String(c.evento),
                         es_postgres() ? QStringLiteral(" on ") + QLatin1String(c.tabla) : QString()));
    }
}

// Three steps on a manifest customs already has. With nothing marked, sending only explains what
// is missing. Marking a waybill, and then an acta, each leave the waybill in state 9 and the
// manifest in state 2, which is what sending looks for.
TEST_P(PrincipalOperaciones, MarcarYActaDejanElManifiestoParaEnviarYEnviarADnaSinNadaLoDice)
{
    ejecuto("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,numerado,estado,operacion,archivado) "
            "values (1,1,0,'NUM1','20240301',1,3,'M',0)");
    guia({.id = 1, .manifiesto = 1, .numero = "N1", .bultos = 4, .peso = 10, .estado = 3, .numerado = 1, .dna = 5});
    // one customs refused, corrected since
    guia({.id = 2, .manifiesto = 1, .numero = "N2", .bultos = 1, .peso = 2, .estado = 4});
    TPrincipal& w = abro();
    // nothing to send yet: the user is told so, with the refused waybill and
    // the way to send it again
    clic_manifiesto("NUM1");
    Mensajes::limpio();
    {
        // The sending window must not open when there is nothing to send; the user gets the
        // explanation in its place.
        NingunaVentana ninguna("envio_dna");
        elijo(w.manif, w.popmanif, {"Enviar a dna"});
    }
    EXPECT_EQ(Mensajes::textos(),
              QStringList({QString::fromUtf8("El manifiesto NUM1 no tiene nada para enviar a DNA: ninguna guía ni el "
                                             "manifiesto están marcados para enviar. DNA rechazó la guía N2. Para enviar "
                                             "una guía corregida, elíjala en la lista de guías y, con el botón derecho, "
                                             "use \"Marcar como... > A enviar a DNA\"; luego vuelva a \"Aduana\".")}));
    // marked to send, the waybill takes its manifest with it
    clic_manifiesto("NUM1");
    elijo_guias({"N1"});
    Mensajes::proxima_respuesta(true);
    elijo(w.conocimientos, w.wmodal, {"Marcar como...", "A enviar a DNA"});
    EXPECT_EQ(campo(1, "estado"), "9");
    EXPECT_EQ(estado_manif(1), 2);
    // an acta leaves the waybill and its manifest to send
    ejecuto("update MANIFIESTOS set estado=3");
    ejecuto("update CONOCIMIENTOS set estado=3");
    clic_manifiesto("NUM1");
    elijo_guias({"N1"});
    Mensajes::proxima_respuesta(true);
    RespondoVentana acta("frmacta", [](QDialog* d) {
        auto* v = qobject_cast<Tfrmacta*>(d);
        ASSERT_NE(v, nullptr);
        // Only the packages are typed, 3 against the 4 declared. The kilos stay as the window
        // proposed them, and one difference is enough.
        v->bultos_resultantes->setText("3");
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    w.Acta1Click();
    EXPECT_EQ(campo(1, "estado"), "9");
    EXPECT_EQ(estado_manif(1), 2);
}

// Endorsing a waybill of an export manifest changes the sender's name and not the consignee's,
// though the client's document number goes to NumeroCons. As customs already has the waybill, the
// change is left as a modification to send: operation "E", type "M", state 9, and the manifest in
// state 2.
TEST_P(PrincipalOperaciones, EndosoDeGuiaNumerada)
{
    manifiesto(1, 1, "SALIDA", "20240301", 3);
    guia({.id = 1, .manifiesto = 1, .numero = "E1", .estado = 3, .numerado = 1, .dna = 5});
    ejecuto("insert into CLIENTES (codigo,nombre,direccion,tipodoc,numero,telefono) values (77,'NUEVO DUENO','RAMBLA 1',2,'3456789','099')");
    TPrincipal& w = abro();
    // The manifest is of kind 1, and the window has to be switched to that kind before its row can
    // be clicked. The handler is called by hand after the index is set.
    w.tipo->setCurrentIndex(1);
    w.tipoChange();
    clic_manifiesto("SALIDA");
    // Checked with ASSERT because the rest needs this row. On failure the manifests listed are
    // printed, which shows whether the change of kind worked.
    ASSERT_EQ(textos_columna(w.conocimientos), QStringList({"E1"})) << textos_columna(w.manif).join(',').toStdString();
    elijo_guias({"E1"});
    RespondoVentana endoso("Tendoso", [](QDialog* d) {
        auto* c = d->findChild<QComboBox*>("clientes");
        c->setCurrentIndex(c->findText("NUEVO DUENO", Qt::MatchStartsWith));
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    elijo(w.conocimientos, w.wmodal, {"Endoso"});
    EXPECT_EQ(campo(1, "NombreRemitente"), "NUEVO DUENO");
    EXPECT_EQ(campo(1, "NombreCons"), "CONSIGNATARIO 1");
    EXPECT_EQ(campo(1, "NumeroCons"), "3456789");
    EXPECT_EQ(campo(1, "operacion"), "E");
    EXPECT_EQ(campo(1, "estado"), "9");
    EXPECT_EQ(campo(1, "tipo_registro"), "M");
    EXPECT_EQ(estado_manif(1), 2);
}

// The operations table is emptied, so the endorsement has no operation to record. The user gets
// one message, and the waybill keeps its consignee and state 3: the new name is not stored without
// its operation.
TEST_P(PrincipalOperaciones, EndosoSinOperacionDefinidaNoCambiaNada)
{
    manifiesto(1, 0, "ENTRADA", "20240301", 3);
    guia({.id = 1, .manifiesto = 1, .numero = "E1", .estado = 3, .numerado = 1, .dna = 5});
    ejecuto("insert into CLIENTES (codigo,nombre,direccion,tipodoc,numero,telefono) values (77,'NUEVO DUENO','RAMBLA 1',2,'3456789','099')");
    ejecuto("delete from COUOPERACIONES");
    TPrincipal& w = abro();
    clic_manifiesto("ENTRADA");
    elijo_guias({"E1"});
    RespondoVentana endoso("Tendoso", [](QDialog* d) {
        auto* c = d->findChild<QComboBox*>("clientes");
        c->setCurrentIndex(c->findText("NUEVO DUENO", Qt::MatchStartsWith));
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    w.Endoso1Click();
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_EQ(campo(1, "NombreCons"), "CONSIGNATARIO 1");
    EXPECT_EQ(campo(1, "estado"), "3");
}

// Compares a manifest that customs numbered with one it did not. Deleting the first only marks it
// as a withdrawal to send. The second would really be deleted, but its waybills hold customs
// numbers, so that is refused.
TEST_P(PrincipalOperaciones, EliminarYMarcarManifiestos)
{
    ejecuto("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,numerado,estado,operacion,archivado) "
            "values (1,1,0,'NUM1','20240301',1,3,'A',0)");
    manifiesto(2, 0, "LIBRE", "20240302", 1);
    guia({.id = 1, .manifiesto = 2, .numero = "X1", .dna = 7});
    guia({.id = 2, .manifiesto = 2, .numero = "X2", .dna = 8});
    guia({.id = 3, .manifiesto = 0, .numero = "X2", .dna = 9});
    TPrincipal& w = abro();
    clic_manifiesto("NUM1");
    Mensajes::proxima_respuesta(true);
    elijo(w.manif, w.popmanif, {"Eliminar"});
    // The first message is the question, with the manifest's date as day, month and year: 20240301
    // is shown as 01/03/2024.
    EXPECT_EQ(Mensajes::textos().value(0), "Confirma eliminar el Manifiesto NUM1 01/03/2024");
    EXPECT_EQ(valor("select operacion from MANIFIESTOS where id=1").trimmed(), "B");
    EXPECT_EQ(estado_manif(1), 2);
    clic_manifiesto("NUM1");
    elijo(w.manif, w.popmanif, {"Marcar como...", "Sin Operacion"});
    // "Sin Operacion" goes back to the state that fits the manifest: 3 with operation "M" for
    // NUM1, which is numbered, and 1 with operation "A" for LIBRE, which is not. In NUM1 it also
    // takes back the withdrawal just marked.
    EXPECT_EQ(estado_manif(1), 3);
    EXPECT_EQ(valor("select operacion from MANIFIESTOS where id=1").trimmed(), "M");

    clic_manifiesto("LIBRE");
    elijo(w.manif, w.popmanif, {"Marcar como...", "A enviar a DNA"});
    EXPECT_EQ(estado_manif(2), 2);
    clic_manifiesto("LIBRE");
    elijo(w.manif, w.popmanif, {"Marcar como...", "Sin Operacion"});
    EXPECT_EQ(estado_manif(2), 1);
    EXPECT_EQ(valor("select operacion from MANIFIESTOS where id=2").trimmed(), "A");
    // its waybills hold customs numbers: they never leave it, nor lose them,
    // and the manifest stays, the user told which waybill and why
    clic_manifiesto("LIBRE");
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo(w.manif, w.popmanif, {"Eliminar"});
    EXPECT_EQ(entero("select count(*) from MANIFIESTOS where id=2"), 1);
    EXPECT_EQ(campo(1, "manifiesto"), "2");
    EXPECT_EQ(campo(1, "NumeroDNA"), "7");
    EXPECT_EQ(campo(2, "manifiesto"), "2");
    EXPECT_EQ(campo(2, "NumeroDNA"), "8");
    // every one of them named in one window, not the first one the database met
    EXPECT_EQ(Mensajes::textos(),
              QStringList({"Confirma eliminar el Manifiesto LIBRE 02/03/2024",
                           "No se elimino el manifiesto LIBRE: 2 guias estan numeradas en DNA y no pueden quedar sin "
                           "manifiesto: X1 (Dna: 7); X2 (Dna: 8). Una guia numerada se da de baja con \"Eliminar\", que "
                           "envia su baja a DNA; elimine el manifiesto cuando ya no tenga guias numeradas."}));
}

// A manifest whose delete is refused names all the waybills that keep it, the
// owed with what to do and the numbered past ten with how many more, in one
// window.
TEST_P(PrincipalOperaciones, EliminarManifiestoNombraTodasLasGuiasQueLoRetienen)
{
    manifiesto(2, 0, "LIBRE", "20240302", 1);
    guia({.id = 1, .manifiesto = 2, .numero = "A01"});
    guia({.id = 2, .manifiesto = 2, .numero = "A02"});
    // Twelve numbered waybills, ids 3 to 14, numbered N03 to N14 with customs numbers 103 to 114.
    // The message lists ten of them, up to N12, and counts the other two as "2 mas".
    for (int i = 3; i <= 14; ++i)
        guia({.id = i, .manifiesto = 2, .numero = QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')), .dna = 100 + i});
    // One debt without its number and one with 881, so the message has to give both pieces of
    // advice: wait for the answer for the first, settle it in the window for the second.
    debe(TTipoAdeudo::guia, 1, "AB120000000071", "", "A01");
    debe(TTipoAdeudo::guia, 2, "AB120000000071", "881", "A02");
    TPrincipal& w = abro();
    clic_manifiesto("LIBRE");
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo(w.manif, w.popmanif, {"Eliminar"});
    EXPECT_EQ(entero("select count(*) from MANIFIESTOS where id=2"), 1);
    // None of the 14 has left: the 2 owed and the 12 numbered are all still in the manifest.
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=2"), 14);
    EXPECT_EQ(Mensajes::textos(),
              QStringList({"Confirma eliminar el Manifiesto LIBRE 02/03/2024",
                           "No se elimino el manifiesto LIBRE: 2 guias tienen un numero DNA pendiente: A01 (respuesta "
                           "pendiente, transaccion AB120000000071); A02 (Dna: 881, transaccion AB120000000071). Las de "
                           "respuesta pendiente: espere la respuesta de DNA y elimine de nuevo; las que tienen su "
                           "numero: resuelvalo en Mensajes en Proceso.\n"
                           "12 guias estan numeradas en DNA y no pueden quedar sin manifiesto: N03 (Dna: 103); N04 (Dna: "
                           "104); N05 (Dna: 105); N06 (Dna: 106); N07 (Dna: 107); N08 (Dna: 108); N09 (Dna: 109); N10 "
                           "(Dna: 110); N11 (Dna: 111); N12 (Dna: 112) y 2 mas. Una guia numerada se da de baja con "
                           "\"Eliminar\", que envia su baja a DNA; elimine el manifiesto cuando ya no tenga guias "
                           "numeradas."}))
        << Mensajes::textos().join("\n").toStdString();
}

// A grouped waybill leaves its group only while the group neither holds nor
// owes a number: one covered by its group's number stays grouped, named with
// why and what to do in the question itself, which counts only the ones it
// will ungroup; the others go.
TEST_P(PrincipalOperaciones, DesagruparRespetaElNumeroDeSuGrupo)
{
    manifiesto(1, 0, "AA100", "20240301", 2);
    // Three groups with one waybill each: GRP1 holds number 500, GRP2 gets a debt further down,
    // and GRP3 has neither. Only H3, under GRP3, is free to leave.
    guia({.id = 1, .manifiesto = 1, .numero = "GRP1", .estado = 3, .numerado = 1, .dna = 500});
    guia({.id = 2, .manifiesto = 1, .numero = "GRP2"});
    guia({.id = 3, .manifiesto = 1, .numero = "GRP3"});
    guia({.id = 11, .manifiesto = 1, .numero = "H1", .estado = 10});
    guia({.id = 12, .manifiesto = 1, .numero = "H2", .estado = 10});
    guia({.id = 13, .manifiesto = 1, .numero = "H3", .estado = 10});
    ejecuto("update CONOCIMIENTOS set padre=1 where id=11");
    ejecuto("update CONOCIMIENTOS set padre=2 where id=12");
    ejecuto("update CONOCIMIENTOS set padre=3 where id=13");
    debe(TTipoAdeudo::guia, 2, "AB120000000077", "", "GRP2");
    const QString numerada = "No se desagrupa la guia H1: la guia agrupada GRP1 esta numerada en DNA con el numero 500, que "
                             "la cubre. Sigue agrupada; para sacarla del grupo, de de baja en DNA la guia GRP1 con "
                             "\"Eliminar\" y agrupe de nuevo las que quedan.";
    const QString adeudada = "No se desagrupa la guia H2, porque DNA la tiene dentro de la guia agrupada GRP2: espera la "
                             "respuesta de DNA a la transaccion AB120000000077, y DNA la tiene como se envio. Espere la "
                             "respuesta de DNA y desagrupe de nuevo.";
    TPrincipal& w = abro();
    w.ver_todasClick();
    clic_manifiesto("AA100");
    // only refused ones: one window saying why, nothing asked
    elijo_guias({"H1", "H2"});
    Mensajes::limpio();
    w.DesagruparClick();
    // No answer is prepared here: when nothing can be ungrouped the reasons are all there is, in
    // one message and without a question.
    EXPECT_EQ(Mensajes::textos(), QStringList({numerada + "\n" + adeudada}));
    // with one it will do: the question counts only that one
    clic_manifiesto("AA100");
    elijo_guias({"H1", "H2", "H3"});
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    w.DesagruparClick();
    // The reasons come first and the question after them, naming H3 alone. A "yes" therefore
    // covers only what is going to be done.
    EXPECT_EQ(Mensajes::textos(), QStringList({"Quedan agrupadas:\n" + numerada + "\n" + adeudada +
                                               "\n\n¿Seguro que desea desagrupar las demás?\nGuia H3"}));
    EXPECT_EQ(campo(11, "padre"), "1");
    EXPECT_EQ(campo(11, "estado"), "10");
    EXPECT_EQ(campo(12, "padre"), "2");
    EXPECT_EQ(campo(13, "padre"), "0");
    // once its group's answer is stored without a number, it leaves it
    ejecuto("delete from ADEUDOS_DNA");
    // Without the debt GRP2 neither holds nor owes a number, so H2 may leave. The question goes
    // back to its plain form, since nothing stays behind.
    clic_manifiesto("AA100");
    elijo_guias({"H2"});
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    w.DesagruparClick();
    EXPECT_EQ(Mensajes::textos(), QStringList({QString::fromUtf8("¿Seguro que desea desagrupar las guías seleccionadas?\nGuia H2")}));
    EXPECT_EQ(campo(12, "padre"), "0");
}

// A grouped waybill whose own message is on its way stays in its group, its
// state its answer's: the command says so before it asks, and the database
// refuses that state on any route all the same.
TEST_P(PrincipalOperaciones, DesagruparNoTocaUnaGuiaQueEsperaSuNumero)
{
    manifiesto(1, 0, "AA100", "20240301", 2);
    guia({.id = 3, .manifiesto = 1, .numero = "GRP3"});
    guia({.id = 14, .manifiesto = 1, .numero = "H4", .estado = 10});
    ejecuto("update CONOCIMIENTOS set padre=3 where id=14");
    // The debt is on the grouped waybill itself and not on its group, unlike the test before; GRP3
    // would let it go.
    debe(TTipoAdeudo::guia, 14, "AB120000000078", "", "H4");
    TPrincipal& w = abro();
    w.ver_todasClick();
    clic_manifiesto("AA100");
    elijo_guias({"H4"});
    Mensajes::limpio();
    w.DesagruparClick();
    EXPECT_EQ(Mensajes::textos(),
              QStringList({"No se desagrupa la guia H4: espera la respuesta de DNA a la transaccion AB120000000078, y DNA "
                           "la tiene como se envio. Espere la respuesta de DNA y desagrupe de nuevo."}));
    EXPECT_EQ(campo(14, "padre"), "3");
    EXPECT_EQ(campo(14, "estado"), "10");
    // The same change written straight to the database, around the window: the refusal must come
    // from there too, so that no other route can change the state.
    EXPECT_TRUE(rechazo("update CONOCIMIENTOS set padre=0, estado=0 where id=14")
                    .startsWith("No se puede cambiar el estado de la guia H4: tiene un numero DNA pendiente"));
}

// The key is made of fields joined by commas. The manifest's number is filled with "+" up to eight
// characters, so "1234" becomes "1234++++", while a number of eight characters goes in as it is.
// The date is written as year, month and day without separators.
TEST_P(PrincipalOperaciones, ClaveDeActualizacion)
{
    __manifiesto m;
    m.tipo_manif = 0;
    m.numero_manif = "1234";
    m.recinto = "2081";
    m.arribo = QDate(2024, 3, 15);
    EXPECT_EQ(clave_manifiesto_dna(m), "4++,0,1234++++,2081,20240315");
    m.numero_manif = "12345678";
    EXPECT_EQ(clave_manifiesto_dna(m), "4++,0,12345678,2081,20240315");
}

// Builds the page from three small templates whose output is easy to read, one nested in the
// other: the page takes the waybills, and each waybill takes its tariff lines. It checks that
// values land in their places, that missing ones are blank, and that text is escaped.
TEST_P(PrincipalOperaciones, PaginaDelManifiesto)
{
    ejecuto("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,numerado,estado,operacion,archivado,"
            "recinto,observacion) values (1,1,0,'M1','20240301',0,1,'A',0,'X9','A<B')");
    manifiesto(2, 0, "VACIO", "20240302", 1);
    guia({.id = 1, .manifiesto = 1, .numero = "X1", .bultos = 2, .dna = 77});
    guia({.id = 3, .manifiesto = 1, .numero = "X2", .bultos = 1});
    ejecuto("update CONOCIMIENTOS set CodDocCons=0, NumeroCons='', TipoBulto='' where id=3");
    const QString dir = carpeta_vacia("plantillas");
    auto escribo = [&](const char* nombre, const QByteArray& texto) {
        QFile f(dir + "/" + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    };
    // The bars between the placeholders keep blank values visible in the result: two bars together
    // mean that the field between them was empty.
    escribo("Cou.Manifiesto.html", "<p><#observacion>|<#recinto>|<#guias></p>");
    escribo("Cou.Guia.html", "[<#GUIA>|<#cantidad>|<#tipo_bulto>|<#numdna>|<#tipo_doc>|<#partidas_aran>]");
    escribo("Cou.Partida.html", "{<#partida>}");
    TPrincipal& w = abro();
    (void)w;
    QString pagina;
    ASSERT_TRUE(armo_pagina_manifiesto(1, dir, pagina));
    EXPECT_TRUE(pagina.contains("[X1|2|")) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains("|77|")) << pagina.toStdString();
    // what is not there is blank: no number yet, no document type chosen
    EXPECT_TRUE(pagina.contains("[X2|1||||]")) << pagina.toStdString();
    // "A<B" must come out as "A&lt;B", or the stored text could be read as markup. The blank after
    // it is the place of `recinto`, empty for the code X9.
    EXPECT_TRUE(pagina.contains("<p>A&lt;B||")) << pagina.toStdString();
    ASSERT_TRUE(armo_pagina_manifiesto(2, dir, pagina));
    // A manifest without waybills still makes a page, with all three placeholders blank. The same
    // variable is used again, so it must not keep anything of the first page.
    EXPECT_TRUE(pagina.trimmed().startsWith("<p>") && pagina.contains("||</p>")) << pagina.toStdString();
}

// Templates that repeat the waybills' placeholder and a waybill's field
// thousands of times made a page of hundreds of megabytes out of one
// waybill. The page, its waybills and their lines share one ceiling: the
// print stops at once, says which template and opens nothing.
TEST_P(PrincipalOperaciones, UnaPaginaQueCreceSinMedidaNoSeImprime)
{
    manifiesto(1, 0, "M1", "20240301", 1);
    guia({.id = 1, .manifiesto = 1, .numero = "X1", .dna = 77});
    ejecuto("update CONOCIMIENTOS set NombreCons='" + QString(40, 'N') + "' where id=1");
    const QString carpeta = carpeta_plantillas();
    // The templates' folder is emptied first, so that the two files written below are the only
    // ones of the office.
    QDir(carpeta).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    auto escribo = [&](const char* nombre, const QByteArray& texto) {
        QFile f(carpeta + "/" + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    };
    // The repetitions multiply: 1600 waybill blocks with 1600 names of 40 characters each would
    // make 1600 x 1600 x 40 = 102,400,000 characters from the consignee alone, well past the
    // ceiling of 32 million.
    escribo("Cou.Manifiesto.html", QByteArray("<#guias>").repeated(1600));
    escribo("Cou.Guia.html", QByteArray("<#Consignatario><#desc>").repeated(1600));
    TPrincipal& w = abro();
    limpio_archivos_abiertos();
    Mensajes::limpio();
    w.ImprimirManif(1);
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    ASSERT_EQ(Mensajes::textos().size(), 1) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(Mensajes::textos().at(0),
              "La página que arma la plantilla " + carpeta + "/Cou.Manifiesto.html pasa de 32 millones de caracteres, el tope "
              "de una página impresa: no se imprimió nada.\nRevise la plantilla (una marca <#...> repetida miles de veces la "
              "hace crecer sin medida), o bórrela para usar la que trae el programa.");
    // the shipped templates print the same manifest
    QDir(carpeta).removeRecursively();
    Mensajes::limpio();
    w.ImprimirManif(1);
    EXPECT_EQ(archivos_abiertos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
}

// A new office prints a manifest with nothing in its templates' folder: the
// program's templates, the record's values, Windows-1252. A template of that
// folder wins (never one of the folder the program was started from); one
// that leaves the page empty prints nothing and says which.
TEST_P(PrincipalOperaciones, ImpresionConLasPlantillasDelPrograma)
{
    ejecuto("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,transportista,partida,destino,numerado,"
            "estado,operacion,archivado,recinto,observacion) values (1,4,0,'M-2026-15','20260310','211234560019','US MIA',"
            "'UY MVD',0,1,'A',0,'9001','CARGA <FRÁGIL>')");
    // The page shows names where the record holds codes, so the customs area 9001 and the
    // transport type 48 need rows in their tables.
    ejecuto("insert into RECINTOS (codigo,nombre,aduana,htoh) values (9001,'TERMINAL DE CARGAS DEL NORTE',1,'N')");
    ejecuto("insert into TIPO_DOC (codigo,nombre) values (48,'AEREO EXPRESO')");
    ejecuto("update MANIFIESTOS set tipo_transporte=48 where id=1");
    guia({.id = 1, .manifiesto = 1, .numero = "AWB-123", .bultos = 2, .peso = 12.5, .master = "MAWB-7", .dna = 4411});
    guia({.id = 2, .manifiesto = 1, .numero = "AWB-124"});
    ejecuto("update CONOCIMIENTOS set NombreCons='JOSÉ PEÑA & CIA', DireccionConsig='AV. ITALIA 1234', "
            "NombreRemitente='SHOP INC' where id=1");
    // Two tariff lines with a different `Orden`, so that the page can be checked for keeping that
    // order.
    ejecuto("insert into PARTIDAS_ARANC (idConoc,Orden,partida,origen,operacion,numerado,estado) values (1,1,'8471.30.00',858,"
            "'A',0,9)");
    ejecuto("insert into PARTIDAS_ARANC (idConoc,Orden,partida,origen,operacion,numerado,estado) values (1,2,'6109.10.00',858,"
            "'A',0,9)");
    const QString carpeta = carpeta_plantillas();
    QDir(carpeta).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString inicio = carpeta_vacia("impresion_inicio");
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(inicio));
    // A waybill template in the starting folder, with a word that appears nowhere else: if that
    // word reaches the page, the file was read from the wrong place.
    QFile ajena(inicio + "/Cou.Guia.html");
    ASSERT_TRUE(ajena.open(QIODevice::WriteOnly));
    ajena.write("<script>ajena</script>");
    ajena.close();
    TPrincipal& w = abro();
    limpio_archivos_abiertos();
    // Prints and returns the page's text, or an empty string when no file was opened. It tells by
    // comparing the count of opened files before and after, so the list may keep those of earlier
    // prints.
    auto imprimo = [&]() -> QString {
        const qsizetype abiertos = archivos_abiertos().size();
        w.ImprimirManif(1);
        if (archivos_abiertos().size() == abiertos)
            return {};
        QFile f(archivos_abiertos().last());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // 0xC9 and 0xD1 are É and Ñ in Windows-1252; in UTF-8 each would take two bytes. The
        // literal is cut before the "A" because C++ would otherwise take that letter as one more
        // digit of the escape.
        EXPECT_TRUE(bytes.contains("JOS\xc9 PE\xd1" "A")) << "Windows-1252, as the template says";
        return de_win1252(bytes);
    };

    // From here to the end of the test `p` is the page's text and hides the fixture's window
    // pointer of that name; the window is reached through `w`.
    const QString p = imprimo();
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    // The country is stored by its code, and the expected name is asked of the same table the
    // program uses. It is also checked not to be empty, since a blank name would make the expected
    // cell prove nothing.
    const QString uruguay = g::paises->doy_nombre(858);
    for (const QString& esperado :
         {QStringLiteral("<h1>Manifiesto de carga Nº M-2026-15</h1>"), QStringLiteral("<td>10/03/2026</td>"),
          QStringLiteral("<td>IMPORT</td>"), QStringLiteral("<td>TERMINAL DE CARGAS DEL NORTE</td>"),
          QStringLiteral("<td>AEREO EXPRESO</td>"), QStringLiteral("<td>211234560019</td>"), QStringLiteral("<td>US MIA</td>"),
          QStringLiteral("<td colspan=\"3\">CARGA &lt;FRÁGIL&gt;</td>"), QStringLiteral("<h2>Guía AWB-123</h2>"),
          QStringLiteral("<td>MAWB-7</td>"), QStringLiteral("<td>4411</td>"), QStringLiteral("<td>JOSÉ PEÑA &amp; CIA</td>"),
          QStringLiteral("<td>AV. ITALIA 1234</td>"), QStringLiteral("<td>SHOP INC</td>"),
          QStringLiteral("<td>") + numero_para_mostrar(12.5, 3) + QStringLiteral("</td>"),
          QStringLiteral("<td colspan=\"3\">ROPA</td>"), QStringLiteral("<tr><td>8471.30.00</td><td>") + uruguay + QStringLiteral("</td></tr>"),
          QStringLiteral("<tr><td>6109.10.00</td>"), QStringLiteral("<h2>Guía AWB-124</h2>"),
          QStringLiteral("<td>CONSIGNATARIO 2</td>")})
        EXPECT_TRUE(p.contains(esperado)) << esperado.toStdString() << "\n" << p.toStdString();
    EXPECT_FALSE(uruguay.isEmpty());
    // Positions in the text give the order: the two tariff lines as numbered, both before the
    // second waybill, so they were printed under the first one.
    EXPECT_LT(p.indexOf("8471.30.00"), p.indexOf("6109.10.00"));
    EXPECT_LT(p.indexOf("6109.10.00"), p.indexOf("AWB-124"));
    // A placeholder left on the page would mean that a template uses a name the program does not
    // fill in.
    EXPECT_FALSE(p.contains("<#")) << p.toStdString();
    EXPECT_FALSE(p.contains("ajena")) << "a template of the folder it was started from is not read";
    EXPECT_TRUE(QDir(carpeta).entryList(QDir::Files).isEmpty()) << "nothing is written into the folder";

    // the office's own tariff-line block, the program's page and waybill
    QFile propia(carpeta + "/Cou.Partida.html");
    // Templates are replaced one by one: the office supplies only the block for tariff lines, and
    // the page and the waybill still come from the program.
    ASSERT_TRUE(propia.open(QIODevice::WriteOnly));
    propia.write("<tr><td>PARTIDA PROPIA <#partida></td></tr>");
    propia.close();
    const QString q = imprimo();
    EXPECT_TRUE(q.contains("<tr><td>PARTIDA PROPIA 8471.30.00</td></tr>")) << q.toStdString();
    EXPECT_TRUE(q.contains("<h2>Guía AWB-123</h2>"));

    // a page template that leaves nothing
    QFile vacia(carpeta + "/Cou.Manifiesto.html");
    ASSERT_TRUE(vacia.open(QIODevice::WriteOnly));
    // Not an empty file but one with only a line break, so a page with nothing except blanks has
    // to count as empty too.
    vacia.write("\r\n");
    vacia.close();
    Mensajes::limpio();
    EXPECT_EQ(imprimo(), QString());
    EXPECT_EQ(Mensajes::textos(), QStringList{"La página salió vacía: no se imprimió nada.\nRevise la plantilla "
                                              + carpeta + "/Cou.Manifiesto.html"
                                              + ", o bórrela para usar la que trae el programa."});
    // Two files in all, one for each of the first two prints; the empty page added none.
    EXPECT_EQ(archivos_abiertos().size(), 2);
    QDir::setCurrent(antes);
}

// Fills the short and the full workbook for one manifest, writes each to a file and reads it back,
// so what is checked is what a spreadsheet program would find. It then checks the names the main
// window gives to the files.
TEST_P(PrincipalOperaciones, Planillas)
{
    manifiesto(1, 0, "M1", "20240301", 1);
    guia({.id = 1, .manifiesto = 1, .numero = "A1", .peso = 1234.5, .dna = 1001});
    guia({.id = 2, .manifiesto = 1, .numero = "A2", .peso = 0.375, .dna = 1002});
    ejecuto("update CONOCIMIENTOS set Pais=0 where id=2");
    const QString nombre_largo = QStringLiteral("CONSIGNATARIO CON UN NOMBRE DE MAS DE VEINTE LETRAS");
    ejecuto("update CONOCIMIENTOS set NombreCons='" + nombre_largo + "', ValorFOB=10.125 where id=2");
    TPrincipal& w = abro();
    (void)w;
    using PlanillaCalculo::TCeldas;
    // Writes the cells to a workbook and opens that file with the reader. The assertions leave
    // only the lambda; after a failure the cell checks that follow fail as well.
    auto leo = [](TCeldas& c, TLectorXlsx& l) {
        const QString archivo = c.CreoPlanillaXLS();
        ASSERT_FALSE(archivo.isEmpty());
        ASSERT_TRUE(l.Abro(archivo)) << l.Error().toStdString();
    };
    {
        TCeldas c;
        lleno_planilla_reducida(1, c);
        TLectorXlsx l;
        leo(c, l);
        EXPECT_EQ(l.Texto(1, 1), "Numero Guia");
        EXPECT_EQ(l.Texto(1, 2), "DNA");
        // the rows right under the captions, the numbers numbers
        EXPECT_EQ(l.Texto(2, 1), "A1");
        // The type is checked and not only the text: a customs number stored as text would look
        // the same but could not be added up or sorted as a number.
        EXPECT_EQ(l.Valor(2, 2).typeId(), QMetaType::Double);
        EXPECT_EQ(l.Valor(2, 2).toInt(), 1001);
        EXPECT_EQ(l.Texto(3, 1), "A2");
        // Row 1 has the captions and rows 2 and 3 the two waybills, so a blank row 4 shows that
        // nothing was written after them.
        EXPECT_EQ(l.Texto(4, 1), "");
    }
    {
        TCeldas c;
        lleno_planilla_completa(1, c);
        TLectorXlsx l;
        leo(c, l);
        EXPECT_EQ(l.Texto(1, 1), "Numero Guia");
        EXPECT_EQ(l.Texto(1, 14), "Tipo de Envío");
        EXPECT_EQ(l.Texto(1, 16), "Master");
        EXPECT_EQ(l.Texto(2, 1), "A1");
        // the weight a number a spreadsheet can sum, shown with its thousands
        EXPECT_EQ(l.Valor(2, 9).typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(l.Valor(2, 9).toDouble(), 1234.5);
        EXPECT_EQ(l.Texto(3, 1), "A2");
        EXPECT_EQ(l.Texto(3, 6), "");
        // the stored numbers, not their rounding: the format shows the
        // weight's three decimals as the main list does, the value's two
        EXPECT_DOUBLE_EQ(l.Valor(3, 9).toDouble(), 0.375);
        // With two decimals 10.125 would be shown rounded, so finding the third decimal shows that
        // the cell holds the stored value. Both this and 0.375 are exact in binary, which makes
        // the comparison strict.
        EXPECT_DOUBLE_EQ(l.Valor(3, 13).toDouble(), 10.125);
        EXPECT_EQ(l.Texto(3, 3), nombre_largo) << "a name whole; the column's width shows what fits";
    }
    // from the main window: named after the manifest, in the office's folder
    // set in Configuracion
    const QString oficina = carpeta_vacia("oficina");
    // The configuration is shared by the whole process, so the folder is cleared again at the end
    // of the test.
    g::configuracion->dirExpoExcel = oficina;
    limpio_archivos_abiertos();
    w.genero_planilla_excel(1);
    w.genero_planilla_excel_completa(1);
    w.genero_planilla_excel(1);
    // The third file has the same name as the first and gets "(2)" in place of overwriting it: the
    // first may still be open in the user's spreadsheet.
    EXPECT_EQ(archivos_abiertos(), QStringList({oficina + "/Manifiesto M1 reducida.xlsx", oficina + "/Manifiesto M1 completa.xlsx",
                                                oficina + "/Manifiesto M1 reducida (2).xlsx"}));
    // a number stored with a direction override and a sign drawn as a slash
    // names no file that reads otherwise than it is
    manifiesto(2, 0, QStringLiteral("X") + QChar(0x202E) + QStringLiteral("fdp") + QChar(0x2215) + QStringLiteral("9"),
               "20240302", 1);
    limpio_archivos_abiertos();
    w.genero_planilla_excel(2);
    // Both characters become a hyphen: U+202E, which would make the rest of the name read
    // backwards, and U+2215, which looks like a slash. So the X, fdp and 9 of the stored number
    // end up as X-fdp-9.
    EXPECT_EQ(archivos_abiertos(), QStringList({oficina + "/Manifiesto X-fdp-9 reducida.xlsx"}));
    g::configuracion->dirExpoExcel.clear();
}

// Copies two waybills in turn into the same export declaration. The first has two rows of goods
// and the second has none, so it covers both how the value is shared out and what becomes of the
// lines of an earlier copy.
TEST_P(PrincipalOperaciones, CopiaDeGuiaADex)
{
    manifiesto(1, 1, "M1", "20240301", 1);
    guia({.id = 1, .manifiesto = 1, .numero = "X1"});
    guia({.id = 2, .manifiesto = 1, .numero = "X2"});
    ejecuto("update CONOCIMIENTOS set ValorFOB=150 where id in (1,2)");
    ejecuto("insert into CONOC_MERCADERIAS (idCono,orden,idMercaderia,descripcion,tipo_registro,estado,numerado) values (1,1,'01','ROPA','A',9,0)");
    ejecuto("insert into CONOC_MERCADERIAS (idCono,orden,idMercaderia,descripcion,tipo_registro,estado,numerado) values (1,2,'02','LIBROS','A',9,0)");
    TPrincipal& w = abro();
    (void)w;
    __DEX& d = *g::DEX;
    ASSERT_TRUE(g::conocimiento->cargo(1));
    TPrincipal::copio_guia_a_dex(*g::conocimiento, d);
    ASSERT_EQ(d.Mercaderias.Count(), 2);
    EXPECT_EQ(d.NumeroGuia, "X1");
    EXPECT_EQ(d.Mercaderias.get_item(0)->Descripcion, "ROPA");
    // The waybill has a single value, 150, for all its goods. It goes whole to the first line and
    // the others get zero, so the declaration adds up to 150 and not to 300.
    EXPECT_DOUBLE_EQ(d.Mercaderias.get_item(0)->Valor, 150);
    EXPECT_DOUBLE_EQ(d.Mercaderias.get_item(1)->Valor, 0);
    ASSERT_TRUE(g::conocimiento->cargo(2));
    TPrincipal::copio_guia_a_dex(*g::conocimiento, d);
    // The second copy replaces the lines of the first; added to them, they would be three. A
    // waybill without rows of goods gives one line made from its own description, without a goods
    // type and with the whole value.
    ASSERT_EQ(d.Mercaderias.Count(), 1);
    EXPECT_EQ(d.Mercaderias.get_item(0)->Descripcion, "ROPA");
    EXPECT_EQ(d.Mercaderias.get_item(0)->TipoMercaderia, "");
    EXPECT_DOUBLE_EQ(d.Mercaderias.get_item(0)->Valor, 150);
}

} // namespace

namespace {

// Three pop-up commands that change waybills one way or another according to where they stand: a
// new master on a numbered one, a shipment type on one without a number, and the change of pool
// for one without a manifest.
TEST_P(PrincipalOperaciones, MasterTipoDeEnvioYPendientes)
{
    manifiesto(1, 0, "AA100", "20240301", 3);
    guia({.id = 1, .manifiesto = 1, .numero = "N1", .estado = 3, .numerado = 1, .master = "M1", .dna = 5});
    guia({.id = 2, .manifiesto = 1, .numero = "S1", .master = "M1", .tipoenvio = 3});
    guia({.id = 3, .manifiesto = 0, .numero = "P1"});
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    // a numbered waybill's new master is owed to customs: the manifest is to send, stored
    elijo_guias({"N1"});
    RespondoVentana master("asigno_master", [](QDialog* d) {
        auto* v = qobject_cast<Tasigno_master*>(d);
        ASSERT_NE(v, nullptr);
        // The master already used in this manifest is the first one the window offers. The label
        // below it names the waybills that are going to change.
        EXPECT_EQ(v->master->findText("M1"), 0);
        auto* guias = v->findChild<QLabel*>("guias");
        ASSERT_NE(guias, nullptr);
        EXPECT_EQ(guias->text(), "Guia N1");
        v->master->setCurrentText("M9");
        QTest::keyClick(v->master, Qt::Key_Return);
    });
    elijo(w.conocimientos, w.wmodal, {"Asignar Master"});
    EXPECT_EQ(campo(1, "master"), "M9");
    // Customs already has this waybill, so its new master is a change to send: operation "P" and
    // state 9.
    EXPECT_EQ(campo(1, "operacion"), "P");
    EXPECT_EQ(campo(1, "estado"), "9");
    EXPECT_EQ(estado_manif(1), 2);
    // goods on a waybill not numbered: the type stays, state 2
    elijo_guias({"S1"});
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo(w.conocimientos, w.wmodal, {"Cambiar Tipo de Envio", "Mercaderia"});
    EXPECT_EQ(Mensajes::textos(),
              QStringList({QString::fromUtf8("¿Seguro que desea cambiar a Mercaderia el tipo de envío de las guías seleccionadas?\nGuia S1")}));
    // S1 was already of type 3, the one for goods, so only its state shows that the command ran.
    EXPECT_EQ(campo(2, "TipoEnvio"), "3");
    EXPECT_EQ(campo(2, "estado"), "2");
    // the import pool's waybill goes to the export pool
    clic_manifiesto("Pendientes");
    elijo_guias({"P1"});
    RespondoVentana tipo("Form7", [](QDialog* d) {
        auto* v = qobject_cast<TForm7*>(d);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->tipo->currentText(), "IMPORT");
        auto* guias = v->findChild<QLabel*>("guias");
        ASSERT_NE(guias, nullptr);
        EXPECT_EQ(guias->text(), "Guia P1");
        v->tipo->setCurrentIndex(1);
        QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
    });
    elijo(w.conocimientos, w.wmodal, {"Cambiar Tipo Import/Export"});
    // The pools are manifests without a row of their own: 0 for import and -1 for export. Changing
    // the kind moves the waybill from one to the other.
    EXPECT_EQ(campo(3, "manifiesto"), "-1");
}

// Every reload of the window (a refresh, a mark of the manifest, a mark of
// waybills) leaves the manifest chosen with its waybills listed and counted,
// and the waybills that were chosen chosen again by what they are, not by
// where they were: a row another office deleted above them moves them up.
// (The list shows the highest numbers first.)
TEST_P(PrincipalOperaciones, LaRecargaConservaLoElegido)
{
    struct Caso {
        const char* nombre;
        std::function<void(TPrincipal&)> recargo;
    };
    // Three commands that reload the lists by different routes. The first is a plain refresh,
    // while the other two also store something and need a current row, because the pop-up is
    // opened on it.
    const Caso casos[] = {
        {"actualizar", [](TPrincipal& w) { w.btnActualizarDNAClick(); }},
        {"marcar el manifiesto", [this](TPrincipal& w) { elijo(w.manif, w.popmanif, {"Marcar como...", "A enviar a DNA"}); }},
        {"marcar las guias",
         [this](TPrincipal& w) {
             Mensajes::proxima_respuesta(true);
             elijo(w.conocimientos, w.wmodal, {"Marcar como...", "A enviar a DNA"});
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        vacio_guias();
        ejecuto("delete from MANIFIESTOS");
        manifiesto(1, 0, "AA100", "20240301");
        manifiesto(2, 0, "AA200", "20240302");
        guia({.id = 1, .manifiesto = 1, .numero = "G1", .bultos = 2, .peso = 1.5});
        guia({.id = 2, .manifiesto = 1, .numero = "G2", .bultos = 3, .peso = 2});
        guia({.id = 3, .manifiesto = 1, .numero = "G3", .bultos = 4, .peso = 2.5});
        guia({.id = 4, .manifiesto = 1, .numero = "G4", .bultos = 5, .peso = 3});
        TPrincipal& w = abro();
        clic_manifiesto("AA100");
        // G1 is clicked last and is therefore the current row, which is checked apart from the
        // selection after the reload.
        elijo_guias({"G3", "G1"});
        ASSERT_EQ(w.conocimientos->selectedItems().size(), 2);

        // the top waybill goes from another office meanwhile
        auto otra = otra_conexion();
        TQndQuery q(otra.get());
        q.SQL = QStringList{"delete from CONOCIMIENTOS where id=4"};
        q.ExecSQL();

        c.recargo(w);
        const QList<QTreeWidgetItem*> manif = w.manif->selectedItems();
        ASSERT_EQ(manif.size(), 1);
        EXPECT_EQ(manif.first()->text(0), "AA100");
        EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"G3", "G2", "G1"}));
        QStringList elegidas;
        for (const QTreeWidgetItem* f : w.conocimientos->selectedItems())
            elegidas << f->text(0);
        // Sorted because Qt does not promise an order for the selected items; only which ones they
        // are matters here.
        elegidas.sort();
        EXPECT_EQ(elegidas, QStringList({"G1", "G3"}));
        ASSERT_NE(w.conocimientos->currentItem(), nullptr);
        EXPECT_EQ(w.conocimientos->currentItem()->text(0), "G1");
        // The count in the status bar is that of the new list, 3 and not 4, with the 2 chosen ones
        // still counted as chosen.
        EXPECT_TRUE(w.panel(1).startsWith("Guias: 3 ")) << w.panel(1).toStdString();
        EXPECT_TRUE(w.panel(1).contains("Seleccionadas: Guias: 2 ")) << w.panel(1).toStdString();
        p.reset();
    }
}

// After a reload the chosen waybill that is gone (deleted by the user or by
// another station) is chosen by nobody: no neighbour takes its place, the
// status bar counts no choice, and "Eliminar" then deletes nothing.
TEST_P(PrincipalOperaciones, LaGuiaElegidaQueSeVaNoDejaOtraElegida)
{
    manifiesto(1, 0, "AA100", "20240301");
    for (int i = 1; i <= 4; ++i)
        guia({.id = i, .manifiesto = 1, .numero = QStringLiteral("G%1").arg(i)});
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    // Checks that nothing is left chosen, both by the list's own selection and by the row that the
    // commands would work on.
    auto nada_elegido = [&w](const char* cuando) {
        SCOPED_TRACE(cuando);
        EXPECT_TRUE(w.conocimientos->selectedItems().isEmpty());
        EXPECT_EQ(fila_elegida(w.conocimientos), nullptr);
        EXPECT_FALSE(w.panel(1).contains("Selected")) << w.panel(1).toStdString();
    };

    // deleted by the user
    elijo_guias({"G2"});
    Mensajes::proxima_respuesta(true);
    elijo(w.conocimientos, w.wmodal, {"Eliminar"});
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"G4", "G3", "G1"}));
    nada_elegido("eliminada aqui");
    EXPECT_TRUE(w.panel(1).startsWith("Guias: 3 ")) << w.panel(1).toStdString();

    // deleted by another station, then a reload
    elijo_guias({"G3"});
    // G3 is chosen when another connection deletes it, so the reload finds the chosen waybill
    // missing. Unlike the first half, this window had no part in the delete.
    auto otra = otra_conexion();
    TQndQuery q(otra.get());
    q.SQL = QStringList{"delete from CONOCIMIENTOS where id=3"};
    q.ExecSQL();
    w.btnActualizarDNAClick();
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"G4", "G1"}));
    nada_elegido("eliminada desde otro puesto");
    EXPECT_TRUE(w.panel(1).startsWith("Guias: 2 ")) << w.panel(1).toStdString();
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo(w.conocimientos, w.wmodal, {"Eliminar"});
    // No question and no notice: with nothing chosen the command ends before it asks, and both
    // waybills that are left stay stored.
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('\n').toStdString();
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 2);
    // The "yes" prepared above was not used, as no question came. It is replaced by a "no", so
    // that a later question does not get it by accident.
    Mensajes::proxima_respuesta(false);
}

// A chosen waybill that another station deletes or moves to another manifest
// while this list still shows it: the command acts on the other chosen ones
// only, names the one it left alone, and touches nothing else.
TEST_P(PrincipalOperaciones, GuiaQueOtroPuestoSeLlevaSeNombraYSeDejaDeLado)
{
    const QString aviso_fmt = QStringLiteral("%1: la guia G2 ya no esta en el manifiesto AA100 (fue eliminada o movida "
                                             "desde otro puesto) y no se toco.");
    // G1 and G2 are chosen and G3 is not. Each case says what happens to G2 behind the window's
    // back and what should have become of G1: an empty text when it was deleted, or its manifest
    // and state, such as "1|9" for marked in its place and "0|0" for moved to the pool.
    const struct {
        const char* caso;
        const char* otro; // what the other station does to G2
        const char* que;  // the command's name in its messages
        std::function<void(TPrincipal&)> comando;
        const char* g1;   // G1's manifest and state afterwards
    } casos[] = {
        {"eliminar la borrada", "delete from CONOCIMIENTOS where id=2", "Eliminar guias",
         [this](TPrincipal& w) { elijo(w.conocimientos, w.wmodal, {"Eliminar"}); }, ""},
        {"eliminar la movida", "update CONOCIMIENTOS set manifiesto=2 where id=2", "Eliminar guias",
         [this](TPrincipal& w) { elijo(w.conocimientos, w.wmodal, {"Eliminar"}); }, ""},
        {"marcar la movida", "update CONOCIMIENTOS set manifiesto=2 where id=2", "Marcar guias",
         [this](TPrincipal& w) {
             elijo(w.conocimientos, w.wmodal, {"Marcar como...", "A enviar a DNA"});
         },
         "1|9"},
        {"mover a Pendientes la movida", "update CONOCIMIENTOS set manifiesto=2 where id=2", "Mover guias",
         [this](TPrincipal& w) {
             // This drop does not go through suelto(), which would click and select again and
             // empty the messages. Here the selection made before the other station's change has
             // to stand.
             std::unique_ptr<QMimeData> datos(w.datos_arrastre_guias());
             EXPECT_TRUE(a_manifiesto("Pendientes", datos.get(), true));
             QApplication::processEvents();
         },
         "0|0"},
        {"mover a Pendientes la borrada", "delete from CONOCIMIENTOS where id=2", "Mover guias",
         [this](TPrincipal& w) {
             std::unique_ptr<QMimeData> datos(w.datos_arrastre_guias());
             EXPECT_TRUE(a_manifiesto("Pendientes", datos.get(), true));
             QApplication::processEvents();
         },
         "0|0"},
    };
    manifiesto(1, 0, "AA100", "20240301");
    manifiesto(2, 0, "BB200", "20240302");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        vacio_guias();
        for (int i = 1; i <= 3; ++i)
            guia({.id = i, .manifiesto = 1, .numero = QStringLiteral("G%1").arg(i)});
        TPrincipal& w = abro();
        clic_manifiesto("AA100");
        elijo_guias({"G1", "G2"});
        {
            // In a block of its own, so that the other station's connection is closed before the
            // command starts.
            auto otra = otra_conexion();
            TQndQuery q(otra.get());
            q.SQL = QStringList{QLatin1String(c.otro)};
            q.ExecSQL();
        }
        // Read after the other station's change: "2" when it moved G2, and empty when it deleted
        // it. The same value must be found at the end.
        const QString g2_antes = valor("select manifiesto from CONOCIMIENTOS where id=2").trimmed();
        Mensajes::limpio();
        Mensajes::proxima_respuesta(true);
        c.comando(w);
        const QStringList textos = Mensajes::textos();
        // Exactly two messages, the question and then the notice. The question still names G2,
        // because it is built from the list on screen; the database is what shows later that it is
        // gone.
        ASSERT_EQ(textos.size(), 2) << textos.join('\n').toStdString();
        EXPECT_TRUE(textos.first().endsWith("\nGuias G2 y G1")) << textos.first().toStdString();
        EXPECT_EQ(textos.last(), aviso_fmt.arg(QLatin1String(c.que)));
        // G1 done, G2 as the other station left it, G3 (not chosen) untouched
        if (*c.g1)
            EXPECT_EQ(campo(1, "manifiesto") + "|" + campo(1, "estado"), QLatin1String(c.g1));
        else
            EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id=1"), 0);
        EXPECT_EQ(valor("select manifiesto from CONOCIMIENTOS where id=2").trimmed(), g2_antes);
        EXPECT_EQ(campo(3, "manifiesto") + "|" + campo(3, "estado"), "1|0");
        p.reset();
    }
}

// "Pagos" stores the payments of the waybill chosen only while it is still in
// the manifest it was chosen in: one another station moved or deleted while
// its payments were open is named, and nothing is stored in its place; one
// moved before the command opens nothing.
TEST_P(PrincipalOperaciones, PagosDeUnaGuiaQueOtroPuestoSeLlevaNoSeGuardan)
{
    const QString movida = QStringLiteral("update CONOCIMIENTOS set manifiesto=2 where id=1");
    // The payments are deleted before their waybill, so that none is left pointing to a waybill
    // that does not exist.
    const QString borrada = QStringLiteral("delete from CONOC_PAGOS where idCono=1; delete from CONOCIMIENTOS where id=1");
    const QString aviso = QStringLiteral("Pagos de la guia: la guia G1 ya no esta en el manifiesto AA100 (fue eliminada o "
                                         "movida desde otro puesto) y no se toco.");
    // The payment begins as "3,0,A", and marking it for withdrawal and storing it gives "9,1,B".
    // Finding "3,0,A" afterwards therefore means that nothing was stored, and an empty text that
    // the other station's delete stands.
    const struct {
        const char* caso;
        QString antes;    // what the other station does before the command
        QString abiertos; // ... or while the payments are open
        QStringList avisos;
        const char* pago; // G1's payment afterwards: "estado,numerado,tipo_registro"; "" when none
    } casos[] = {
        {"en su lugar", {}, {}, {}, "9,1,B"},
        {"movida con los pagos abiertos", {}, movida, {aviso}, "3,0,A"},
        {"borrada con los pagos abiertos", {}, borrada, {aviso}, ""},
        {"movida antes", movida, {},
         {"La guia G1 ya no esta en este manifiesto: fue movida desde otro puesto. Se actualiza la lista."}, "3,0,A"},
    };
    manifiesto(1, 0, "AA100", "20240301");
    manifiesto(2, 0, "BB200", "20240302");
    // All the payments of waybill 1 in one text, joined with ";", so a second row added by mistake
    // would show up and not only a changed one.
    auto pagos_g1 = [this] {
        TQndQuery q(db.get());
        q.SQL << "select estado, numerado, tipo_registro from CONOC_PAGOS where idCono=1";
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next())
            r << q.Fields(0).AsString() + "," + q.Fields(1).AsString() + "," + q.Fields(2).AsString().trimmed();
        return r.join(';');
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ejecuto("delete from CONOC_PAGOS");
        vacio_guias();
        guia({.id = 1, .manifiesto = 1, .numero = "G1"});
        guia({.id = 2, .manifiesto = 1, .numero = "G2"});
        ejecuto("insert into CONOC_PAGOS (idCono,orden,formaPago,emisor,tarjeta,tipo_registro,estado,numerado) "
                "values (1,1,'C','VISA','1111','A',3,0)");
        TPrincipal& w = abro();
        clic_manifiesto("AA100");
        elijo_guias({"G1"});
        if (!c.antes.isEmpty())
            otro_puesto(c.antes);
        QStringList guardado_antes;
        Mensajes::limpio();
        if (!c.antes.isEmpty()) {
            guardado_antes = guardado();
            // A waybill moved before the command must not open its payments at all: the user would
            // be working on one that is no longer in this manifest.
            NingunaVentana ninguna("TformListaDePagos");
            w.Pagos1Click();
        } else {
            RespondoVentana pagos("TformListaDePagos", [&](QDialog* d) {
                auto* v = qobject_cast<TformListaDePagos*>(d);
                ASSERT_NE(v, nullptr);
                ASSERT_EQ(textos_columna(v->lista, 2), QStringList({"1111"}));
                clic_fila(v->lista, v->lista->topLevelItem(0));
                v->Baja1->trigger();
                // The other station acts while the list is open and after the payment has been
                // marked, so the list holds a change made on data that is no longer current.
                if (!c.abiertos.isEmpty())
                    otro_puesto(c.abiertos);
                // Taken between the other station's change and the closing of the list, which is
                // when the payments are stored. Whatever differs later was written by the closing.
                guardado_antes = guardado();
                v->close();
            });
            w.Pagos1Click();
        }
        EXPECT_EQ(Mensajes::textos(), c.avisos);
        EXPECT_EQ(pagos_g1(), QLatin1String(c.pago));
        // nothing else stored: the waybills and manifests as the other station left them
        if (!c.avisos.isEmpty())
            EXPECT_EQ(guardado(), guardado_antes);
        // A list that looked for its waybill again by position could store into G2, the neighbour,
        // and this count would show it.
        EXPECT_EQ(entero("select count(*) from CONOC_PAGOS where idCono<>1"), 0);
        p.reset();
    }
}

// The question names the chosen waybills: all of them up to five, past five
// their count and the first five. A "No" changes nothing.
TEST_P(PrincipalOperaciones, LaConfirmacionNombraLasGuiasElegidas)
{
    manifiesto(1, 0, "AA100", "20240301");
    QStringList numeros;
    // Seven waybills, two more than the five that a question names one by one.
    for (int i = 1; i <= 7; ++i) {
        guia({.id = i, .manifiesto = 1, .numero = QStringLiteral("G%1").arg(i)});
        numeros << QStringLiteral("G%1").arg(i);
    }
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    const QStringList antes = guardado();
    // The names follow the list, highest first, and not the order of the clicks. With all seven
    // the question gives the count, the five from G7 to G3, and "2 mas" for the rest.
    const struct {
        QStringList elegidas;
        QStringList ruta;
        const char* texto;
    } casos[] = {
        {{"G4"}, {"Eliminar"}, "Seguro desea eliminar las Guias Seleccionadas?\nGuia G4"},
        {{"G2", "G5", "G7"}, {"Eliminar"}, "Seguro desea eliminar las Guias Seleccionadas?\nGuias G7, G5 y G2"},
        {numeros, {"Eliminar"}, "Seguro desea eliminar las Guias Seleccionadas?\n7 guias: G7, G6, G5, G4, G3 y 2 mas"},
        {{"G1", "G3"}, {"Marcar como...", "Sin Operacion"},
         "¿Seguro que desea marcar las guías seleccionadas como «Sin Operacion»?\nGuias G3 y G1"},
        {{"G6"}, {"Modificar Operacion", "Alta"}, "¿Seguro que desea cambiar a Alta la operación de las guías seleccionadas?\nGuia G6"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        elijo_guias(c.elegidas);
        Mensajes::limpio();
        Mensajes::proxima_respuesta(false);
        elijo(w.conocimientos, w.wmodal, c.ruta);
        EXPECT_EQ(Mensajes::textos(), QStringList({QString::fromUtf8(c.texto)}));
        // The answer was "no", so the rows are as they were and the next case can go on with the
        // same window.
        EXPECT_EQ(guardado(), antes);
    }
}

// A manifest no longer listed after the reload (archived, deleted, of the
// other kind) leaves no waybills of its own on the screen.
TEST_P(PrincipalOperaciones, LaRecargaSinElManifiestoVaciaLasGuias)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1"});
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    ASSERT_EQ(w.conocimientos->topLevelItemCount(), 1);
    // Archived straight in the database, as another station would do it, so the window still shows
    // the manifest until it is told to refresh.
    ejecuto("update MANIFIESTOS set archivado=1 where id=1");
    w.btnActualizarDNAClick();
    EXPECT_TRUE(w.manif->selectedItems().isEmpty());
    EXPECT_EQ(w.conocimientos->topLevelItemCount(), 0);
    EXPECT_TRUE(w.panel(1).startsWith("Manifiesto sin guias")) << w.panel(1).toStdString();
}

} // namespace

// With "Pagos" or the acta open, another station stores in the waybill: the
// list or the window stores what the clerk changed and nothing of its copy
// over what that station stored. A change to what it writes (or, for the
// acta, which marks the waybill to send, to customs' group) is refused with
// a message that names it; nothing is stored and the list or the window stays
// open with what was marked or typed, until the user gives up.
TEST_P(PrincipalOperaciones, PagosYActaConOtroPuestoGuardando)
{
    // State, number mark and record type of the payment in one text: "9,1,B" is the withdrawal
    // marked in the list and stored, "3,0,A" the payment as it was created.
    auto pagos_g1 = [this] {
        return valor("select estado from CONOC_PAGOS where idCono=1") + "," + valor("select numerado from CONOC_PAGOS where idCono=1")
               + "," + valor("select tipo_registro from CONOC_PAGOS where idCono=1").trimmed();
    };
    ejecuto("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,numerado,estado,operacion,archivado) "
            "values (1,1,0,'AA100','20240301',1,3,'A',0)");

    // "Pagos": the answer that numbers the waybill stays, the payment marked here is stored
    const struct {
        const char* caso;
        QString otro;
        const char* nombrado; // empty: stored
        const char* pago;
    } pagos[] = {
        {"la respuesta numera la guia", "update CONOCIMIENTOS set NumeroDNA=777001, Numerado=1, estado=3 where id=1", "",
         "9,1,B"},
        {"una respuesta marca el pago", "update CONOC_PAGOS set estado=3, numerado=1 where idCono=1", "Pagos", "3,1,A"},
    };
    for (const auto& c : pagos) {
        SCOPED_TRACE(c.caso);
        ejecuto("delete from CONOC_PAGOS");
        vacio_guias();
        guia({.id = 1, .manifiesto = 1, .numero = "G1"});
        ejecuto("insert into CONOC_PAGOS (idCono,orden,formaPago,emisor,tarjeta,tipo_registro,estado,numerado) "
                "values (1,1,'C','VISA','1111','A',3,0)");
        TPrincipal& w = abro();
        clic_manifiesto("AA100");
        elijo_guias({"G1"});
        Mensajes::limpio();
        RespondoVentana lista("TformListaDePagos", [&](QDialog* d) {
            auto* v = qobject_cast<TformListaDePagos*>(d);
            ASSERT_NE(v, nullptr);
            clic_fila(v->lista, v->lista->topLevelItem(0));
            v->Baja1->trigger();
            // Done after the payment is marked and before the list is closed, so the clerk's copy
            // is older than what is stored.
            otro_puesto(c.otro);
            if (!*c.nombrado) {
                v->close();
                EXPECT_FALSE(v->isVisible());
                return;
            }
            // refused: the list stays as marked when the user does not give up
            Mensajes::proxima_respuesta(false);
            // The list asks whether to close without storing. "No" keeps it open with the payment
            // still marked, which the row's picture shows; the later "yes" gives the change up and
            // closes it.
            v->close();
            EXPECT_TRUE(v->isVisible());
            compruebo_rechazo_ajeno("la guía G1", QString::fromUtf8(c.nombrado));
            EXPECT_TRUE(Mensajes::textos().contains("Los pagos de la guia G1 no se guardaron. ¿Cerrar la lista sin guardarlos?"));
            EXPECT_EQ(imagen_fila(v->lista->topLevelItem(0)), 9);
            Mensajes::proxima_respuesta(true);
            v->close();
            EXPECT_FALSE(v->isVisible());
        });
        w.Pagos1Click();
        // The checks inside the lambda run only if the window opened, so without this line a
        // command that opened nothing would pass unnoticed.
        EXPECT_TRUE(lista.abrio());
        EXPECT_EQ(pagos_g1(), QLatin1String(c.pago));
        if (!*c.nombrado) {
            EXPECT_EQ(entero("select NumeroDNA from CONOCIMIENTOS where id=1"), 777001);
            EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=1"), 3);
        }
        p.reset();
    }

    // the acta
    const struct {
        const char* caso;
        QString otro;
        const char* kilos;
        const char* nombrado; // empty: stored
        QStringList despues;  // "columna=valor"
    } actas[] = {
        {"otro puesto cambia la observacion", "update CONOCIMIENTOS set observacion='VER' where id=1", "10,000", "",
         {"observacion=VER", "Bultos=4", "operacion=G", "estado=9"}},
        {"otro puesto cambia el peso", "update CONOCIMIENTOS set PesoBruto=12 where id=1", "9,500", "Peso bruto (era 10, ahora 12)",
         {"PesoBruto=12", "Bultos=5", "operacion=", "estado=3"}},
        {"la guia queda pendiente de respuesta", "update CONOCIMIENTOS set estado=5 where id=1", "10,000",
         "Estado (era 3, ahora 5)", {"estado=5", "Bultos=5", "operacion="}},
    };
    for (const auto& c : actas) {
        SCOPED_TRACE(c.caso);
        ejecuto("delete from CONOC_PAGOS");
        vacio_guias();
        guia({.id = 1, .manifiesto = 1, .numero = "N1", .bultos = 5, .peso = 10, .estado = 3, .numerado = 1, .dna = 11});
        TPrincipal& w = abro();
        clic_manifiesto("AA100");
        elijo_guias({"N1"});
        Mensajes::proxima_respuesta(true);
        RespondoVentana acta("frmacta", [&](QDialog* d) {
            auto* v = qobject_cast<Tfrmacta*>(d);
            ASSERT_NE(v, nullptr);
            v->bultos_resultantes->setText("4");
            v->kilos_resultantes->setText(QString::fromLatin1(c.kilos));
            otro_puesto(c.otro);
            // The question asked before the window opened is cleared, so only what the accept
            // button causes is left to check.
            Mensajes::limpio();
            QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
            if (!*c.nombrado) {
                EXPECT_FALSE(v->isVisible()) << Mensajes::textos().join('|').toStdString();
                return;
            }
            EXPECT_TRUE(v->isVisible());
            compruebo_rechazo_ajeno("la guía N1", QString::fromUtf8(c.nombrado));
            // The refused window keeps what was typed, so the user can look at the other station's
            // figure and decide without typing it all again.
            EXPECT_EQ(v->bultos_resultantes->text(), "4");
            QTest::mouseClick(v->BitBtn2, Qt::LeftButton);
        });
        w.Acta1Click();
        EXPECT_TRUE(acta.abrio());
        for (const QString& d : c.despues) {
            // Splits at the equals sign. "operacion=" leaves an empty expected value, which means
            // that the column must be blank.
            const QString columna = d.section('=', 0, 0);
            const QString esperado = d.section('=', 1);
            const QString hay = valor("select " + columna + " from CONOCIMIENTOS where id=1").trimmed();
            bool numero = false;
            // Numbers are compared by value, since an engine may give 4 back with decimals; the
            // rest is compared as text. An empty text is no number and so takes the second branch.
            const double v = esperado.toDouble(&numero);
            if (numero && !esperado.isEmpty())
                EXPECT_DOUBLE_EQ(hay.toDouble(), v) << columna.toStdString();
            else
                EXPECT_EQ(hay, esperado) << columna.toStdString();
        }
        p.reset();
    }
}

namespace {
// Every window of a name that opens is closed at once and counted.
struct CuentoVentanas {
    explicit CuentoVentanas(const QString& nombre)
    {
        // The timer runs inside the modal window's own event loop, which is what lets it close a
        // window that the command is still waiting for. The connection goes with the timer, a
        // member, so the lambda never outlives this object.
        QObject::connect(&reloj, &QTimer::timeout, [this, nombre] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The visible check keeps a window from being counted twice: after reject() it is
            // hidden, and the next tick passes it by.
            if (d && d->objectName() == nombre && d->isVisible()) {
                ++abiertas;
                d->reject();
            }
        });
        // The short interval lets a window be closed soon after it opens, so a second one opened
        // by the same gesture would be met and counted as well.
        reloj.start(5);
    }
    int abiertas = 0;
    QTimer reloj;
};
} // namespace

// An icon of the operations bar runs at one click, as a tool bar's button,
// and at Enter or Space on it; a double click runs it once. With nothing
// chosen in the list it takes, it says what to choose.
TEST_P(PrincipalOperaciones, IconoDeLaBarraConUnClicOLaTecla)
{
    manifiesto(1, 0, "AA100", "20240301", 3);
    guia({.id = 1, .manifiesto = 1, .numero = "G1"});
    TPrincipal& w = abro();
    QListWidget* barra = w.operaciones;
    const int master = 4;
    // The icon's place is worked out once, in viewport coordinates, as the mouse events below are
    // sent to the viewport.
    const QPoint icono = barra->visualItemRect(barra->item(master)).center();
    clic_manifiesto("AA100");
    // The manifest stays chosen and its waybill listed; only the selection is taken away, which is
    // the case in which the icon has to say what it needs.
    w.conocimientos->clearSelection();
    {
        NingunaVentana ninguna("asigno_master");
        Mensajes::limpio();
        QTest::mouseClick(barra->viewport(), Qt::LeftButton, {}, icono);
        EXPECT_EQ(Mensajes::textos(),
                  QStringList{QString::fromUtf8("Elija primero en la lista de guías las guías para «Asignar Master» (o "
                                                "arrástrelas sobre el icono).")});
    }
    elijo_guias({"G1"});
    // Four ways to run the same icon with G1 chosen, each expected to open the window once. The
    // keys act on the bar's current item, so they set the focus and the row first; the mouse only
    // needs the position.
    const struct {
        const char* como;
        std::function<void()> hago;
    } maneras[] = {
        {"un clic", [&] { QTest::mouseClick(barra->viewport(), Qt::LeftButton, {}, icono); }},
        {"Enter", [&] { barra->setFocus(); barra->setCurrentRow(master); QTest::keyClick(barra, Qt::Key_Return); }},
        {"espacio", [&] { barra->setFocus(); barra->setCurrentRow(master); QTest::keyClick(barra, Qt::Key_Space); }},
        {"doble clic",
         [&] {
             // as the mouse gives it: a click, then the double click and its release
             QTest::mousePress(barra->viewport(), Qt::LeftButton, {}, icono);
             // This release completes the first click, and the window opens and closes on it. The
             // double click that follows must not open it a second time.
             QTest::mouseRelease(barra->viewport(), Qt::LeftButton, {}, icono);
             QTest::mouseDClick(barra->viewport(), Qt::LeftButton, {}, icono);
             QTest::mouseRelease(barra->viewport(), Qt::LeftButton, {}, icono);
         }},
    };
    for (const auto& m : maneras) {
        SCOPED_TRACE(m.como);
        // A new counter for each way, so the count starts at zero. It has to exist before the
        // gesture, because nothing else closes the window.
        CuentoVentanas cuento("asigno_master");
        // the window opens within the command: it has come and gone when the keys or clicks end
        m.hago();
        // Gives a second opening that had been left in the event queue the chance to happen, so
        // that it is counted before the comparison.
        QApplication::processEvents();
        EXPECT_EQ(cuento.abiertas, 1);
    }
}
