// The main window's lists: manifests of each kind, the waybills of a
// manifest with their filters, totals and selection sums, sorting by the
// column kinds, the search, rows deleted by another office, and the column
// layout applied at the first activation and stored at closing.

#include "test_principal_comun.h"

#include "Controles.h"
#include "ListViewEx.h"
#include "Registro.h"
#include "UtilSoapDNA.h"
#include "cou_vistas.h"

#include <QAction>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class Principal : public PrincipalPrueba {};
KORVANDA_MOTORES(Principal);

TEST_P(Principal, BultosFraccionadosEnLosTotales)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1", .bultos = 13.5, .peso = 1.5});
    guia({.id = 2, .manifiesto = 1, .numero = "G2", .bultos = 0.25, .peso = 2});
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    const QString totales = "Guias: 2 Bultos: 13,75 Kilos: 3,500";
    EXPECT_EQ(w.panel(1), totales + " -");
    clic_fila(w.conocimientos, fila_con(w.conocimientos, "G1"));
    EXPECT_EQ(w.panel(1), totales + "- Seleccionadas: Guias: 1 Bultos: 13,50 Kilos: 1,500 -");
}

// A new office's first manifest: from the "Archivo" menu and its key as well
// as from the manifest list's menu, which Shift+F10 opens like the Menu key.
TEST_P(Principal, NuevoManifiestoDesdeElMenuElTecladoYShiftF10)
{
    manifiesto(1, 0, "AA100", "20240301");
    TPrincipal& w = abro();
    QAction* nuevo = w.comando(nullptr, {"Archivo", "Nuevo Manifiesto"});
    ASSERT_NE(nuevo, nullptr);
    EXPECT_TRUE(nuevo->isEnabled());
    EXPECT_EQ(nuevo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    {
        RespondoVentana r("TfrmManifiesto", [](QDialog*) {});
        nuevo->trigger();
    }
    ASSERT_TRUE(activa(&w));
    {
        RespondoVentana r("TfrmManifiesto", [](QDialog*) {});
        QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    }

    pongo_menu_de_teclado();
    clic_manifiesto("AA100");
    w.manif->setFocus();
    QTest::keyClick(w.manif, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(w.popmanif->isVisible());
    w.popmanif->hide();
    // a list without a menu of its own is left alone
    w.tipo->setFocus();
    QTest::keyClick(w.tipo, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_FALSE(w.popmanif->isVisible());
    EXPECT_FALSE(w.wmodal->isVisible());
}

// A cell of the waybill list too narrow for its text shows it whole when
// pointed at, as the send windows' lists do.
TEST_P(Principal, CeldaRecortadaDeLaListaMuestraSuTextoEntero)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1"});
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    QTreeWidgetItem* fila = fila_con(w.conocimientos, "G1");
    ASSERT_NE(fila, nullptr);
    int columna = -1;
    for (int c = 0; c < w.conocimientos->columnCount(); ++c)
        if (fila->text(c) == "CONSIGNATARIO 1")
            columna = c;
    ASSERT_GE(columna, 0);
    w.conocimientos->setColumnWidth(columna, 30);
    const QRect celda = w.conocimientos->visualRect(w.conocimientos->model()->index(w.conocimientos->indexOfTopLevelItem(fila), columna));
    QHelpEvent pregunta(QEvent::ToolTip, celda.center(), w.conocimientos->viewport()->mapToGlobal(celda.center()));
    QApplication::sendEvent(w.conocimientos->viewport(), &pregunta);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("CONSIGNATARIO 1")) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST_P(Principal, ListaDeManifiestosPorTipo)
{
    manifiesto(1, 0, "AA100", "20240301");
    manifiesto(2, 0, "9", "20240305", 2);
    manifiesto(3, 0, "10", "20240305", 3);
    manifiesto(4, 0, "AA200", "20240310");
    manifiesto(5, 0, "ARCH1", "20240320", 1, "1");
    manifiesto(6, 1, "EX1", "20240302");
    manifiesto(7, 1, "EX2", "20240311", 1, "NULL");
    grabo_ini(QString(), "DHL", "ZOOM", "SI");
    grabo_ini(QString(), "DHL", "VIAJES", "si");
    grabo_ini(QString(), "DHL", "PREALERTAS", "SI ");
    grabo_ini(QString(), "DHL", "ESHOP", "SI");

    TPrincipal& w = abro();
    // newest first, within a date by number as text; archived ones absent
    EXPECT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "Zoom", "eShop", "AA200", "10", "9", "AA100"}));
    EXPECT_EQ(ids(w.manif), QList<int>({0, 999999, 999996, 4, 3, 2, 1}));
    EXPECT_EQ(textos_columna(w.manif, 1), QStringList({"", "", "", "10/03/2024", "05/03/2024", "05/03/2024", "01/03/2024"}));
    EXPECT_EQ(imagen_fila(fila_con(w.manif, "10")), 3);
    EXPECT_EQ(imagen_fila(fila_con(w.manif, "9")), 2);
    EXPECT_EQ(w.conocimientos->topLevelItemCount(), 0);

    // the kind as the user picks it: exit has no fixed rows, "Pendientes" is -1
    w.tipo->setCurrentIndex(1);
    emit w.tipo->activated(1);
    EXPECT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "EX2", "EX1"}));
    EXPECT_EQ(ids(w.manif), QList<int>({-1, 7, 6}));
    EXPECT_EQ(w.conocimientos->topLevelItemCount(), 0);
    EXPECT_EQ(w.panel(1), "Manifiesto sin guias -");
    // the send types follow the kind
    EXPECT_EQ(w.tipo_envio->itemText(0), "-- Todos los Envios --");
    EXPECT_GE(w.tipo_envio->findText("DOCUMENTOS"), 1);
    EXPECT_EQ(w.tipo_envio->findText("ENVIOS CON FRANQUICIA"), -1);
}

TEST_P(Principal, TotalesYSumasDeLaSeleccion)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1", .bultos = 1, .peso = 1.5});
    guia({.id = 2, .manifiesto = 1, .numero = "G2", .bultos = 2, .peso = 2.25, .estado = 3, .numerado = 0});
    guia({.id = 3, .manifiesto = 1, .numero = "G3", .bultos = 7, .peso = 7, .estado = 10});
    guia({.id = 4, .manifiesto = 2, .numero = "G4", .bultos = 9, .peso = 9});

    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    // by number, descending until the user sorts otherwise
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"G2", "G1"}));
    EXPECT_EQ(ids(w.conocimientos), QList<int>({2, 1}));
    // a numbered state without the number shows as none
    EXPECT_EQ(imagen_fila(w.conocimientos->topLevelItem(0)), 0);
    const QString totales = "Guias: 2 Bultos: 3,00 Kilos: 3,750";
    EXPECT_EQ(w.panel(1), totales + " -");

    const QString seleccion = totales + "- Seleccionadas: Guias: 2 Bultos: 3,00 Kilos: 3,750 -";
    clic_fila(w.conocimientos, w.conocimientos->topLevelItem(0));
    EXPECT_EQ(w.panel(1), totales + "- Seleccionadas: Guias: 1 Bultos: 2,00 Kilos: 2,250 -");
    clic_fila(w.conocimientos, w.conocimientos->topLevelItem(1), Qt::ControlModifier);
    EXPECT_EQ(w.panel(1), seleccion);
    // selecting again never makes the text grow
    for (int vez = 0; vez < 3; ++vez) {
        clic_fila(w.conocimientos, w.conocimientos->topLevelItem(1));
        clic_fila(w.conocimientos, w.conocimientos->topLevelItem(0), Qt::ShiftModifier);
        EXPECT_EQ(w.panel(1), seleccion);
    }
    w.conocimientos->clearSelection();
    EXPECT_EQ(w.panel(1), totales + "-");

    // grouped waybills come in only when asked for, with their image
    w.ver_todas->trigger();
    EXPECT_TRUE(w.ver_todas->isChecked());
    EXPECT_FALSE(w.ver_no_agr->isChecked());
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"G3", "G2", "G1"}));
    EXPECT_EQ(imagen_fila(w.conocimientos->topLevelItem(0)), 10);
    EXPECT_EQ(w.panel(1), "Guias: 3 Bultos: 10,00 Kilos: 10,750 -");
    w.ver_no_agr->trigger();
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"G2", "G1"}));

    // the waybills of "Pendientes" and an empty manifest
    manifiesto(5, 0, "VACIO", "20240302");
    guia({.id = 5, .manifiesto = 0, .numero = "P1", .bultos = 1, .peso = 0.5});
    w.btnActualizarDNAClick(); // the hidden "Actualizar " button
    clic_manifiesto("Pendientes");
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"P1"}));
    clic_manifiesto("VACIO");
    EXPECT_EQ(w.conocimientos->topLevelItemCount(), 0);
    EXPECT_EQ(w.panel(1), "Manifiesto sin guias -");
}

TEST_P(Principal, FiltrosDeMasterYTipoDeEnvio)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1", .master = "M-1", .tipoenvio = 1});
    guia({.id = 2, .manifiesto = 1, .numero = "G2", .master = "M-2", .tipoenvio = 2});
    guia({.id = 3, .manifiesto = 1, .numero = "G3", .master = "", .tipoenvio = 2});
    guia({.id = 4, .manifiesto = 1, .numero = "G4", .master = "M-1", .tipoenvio = 2});

    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    QStringList masters;
    for (int i = 0; i < w.master->count(); ++i)
        masters << w.master->itemText(i);
    EXPECT_EQ(masters, QStringList({"-- Sin Asignar --", "-- Todos --", "M-1", "M-2"}));
    EXPECT_EQ(w.master->currentText(), "-- Todos --");
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"G4", "G3", "G2", "G1"}));
    // the shipment type by its letter and name, the same for every row of a type
    auto nombre_tipo = [this](int codigo) {
        const QString w = " from TIPO_ENVIOS where codigo=" + QString::number(codigo);
        return valor("select codigoDNA" + w) + " - " + valor("select texto" + w);
    };
    ASSERT_EQ(w.conocimientos->headerItem()->text(4), "Tipo de Envio");
    EXPECT_EQ(textos_columna(w.conocimientos, 4), QStringList({nombre_tipo(2), nombre_tipo(2), nombre_tipo(2), nombre_tipo(1)}));
    EXPECT_TRUE(nombre_tipo(1).startsWith("D - ")) << nombre_tipo(1).toStdString();

    struct Caso {
        const char* master;
        const char* tipo;
        QStringList guias;
    };
    const Caso casos[] = {
        {"M-1", "-- Todos los Envios --", {"G4", "G1"}},
        {"-- Sin Asignar --", "-- Todos los Envios --", {"G3"}},
        {"-- Todos --", "ENVIOS HASTA U$S 50", {"G4", "G3", "G2"}},
        {"M-1", "ENVIOS HASTA U$S 50", {"G4"}},
        {"M-2", "DOCUMENTOS", {}},
    };
    for (const Caso& c : casos) {
        const int m = w.master->findText(c.master);
        const int t = w.tipo_envio->findText(c.tipo);
        ASSERT_GE(m, 0) << c.master;
        ASSERT_GE(t, 0) << c.tipo;
        w.master->setCurrentIndex(m);
        emit w.master->activated(m);
        w.tipo_envio->setCurrentIndex(t);
        emit w.tipo_envio->activated(t);
        EXPECT_EQ(textos_columna(w.conocimientos), c.guias) << c.master << " / " << c.tipo;
    }
    // the chosen master stays when the manifest is clicked again
    clic_manifiesto("AA100");
    EXPECT_EQ(w.master->currentText(), "M-2");
}

TEST_P(Principal, OrdenPorTipoDeColumna)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "B1", .bultos = 1, .peso = 10.5, .dna = 70000});
    guia({.id = 2, .manifiesto = 1, .numero = "a2", .bultos = 2, .peso = 9.25, .dna = 5});
    guia({.id = 3, .manifiesto = 1, .numero = "C3", .bultos = 3, .peso = 100, .dna = 300});

    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    // the stored layout: "Guia" CHR, "Peso" FLO at 6, "Nro. DNA" INT at 10
    ASSERT_EQ(w.conocimientos->headerItem()->text(6), "Peso");
    ASSERT_EQ(w.conocimientos->headerItem()->text(10), "Nro. DNA");
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"a2", "C3", "B1"})); // by number, descending
    clic_fila(w.conocimientos, fila_con(w.conocimientos, "a2"));

    struct Caso {
        int columna;
        bool ascendente;
        QStringList guias;
    };
    const Caso casos[] = {
        {0, true, {"a2", "B1", "C3"}},   // the same column flips the direction; texts compare upper-cased
        {0, false, {"C3", "B1", "a2"}},  // and back
        {10, false, {"B1", "C3", "a2"}}, // another column keeps it: 70000, 300, 5 as whole numbers
        {10, true, {"a2", "C3", "B1"}},
        {6, true, {"a2", "B1", "C3"}}, // 9.250, 10.500, 100.000 as decimal numbers
    };
    for (const Caso& c : casos) {
        clic_encabezado(w.conocimientos, c.columna);
        EXPECT_EQ(w.orden, c.columna);
        EXPECT_EQ(w.ascend, c.ascendente) << c.columna;
        EXPECT_EQ(textos_columna(w.conocimientos), c.guias) << c.columna;
        // the rows move whole: their ids and the selection go with them
        EXPECT_EQ(id_fila(fila_con(w.conocimientos, "a2")), 2);
        ASSERT_EQ(w.conocimientos->selectedItems().size(), 1);
        EXPECT_EQ(w.conocimientos->selectedItems().first()->text(0), "a2");
    }
    // the database order follows the last sort when the list is filled again
    clic_manifiesto("AA100");
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"a2", "B1", "C3"}));

    // the comparison itself
    __cou_vista chr, entero, real, otro;
    chr.tipo = "CHR";
    entero.tipo = "INT";
    real.tipo = "FLO";
    otro.tipo = "XYZ";
    EXPECT_EQ(TPrincipal::comparo("abc", "ABD", &chr), -1);
    EXPECT_EQ(TPrincipal::comparo("abc", "ABC", &chr), 0);
    EXPECT_EQ(TPrincipal::comparo("5", "70000", &entero), -1);
    EXPECT_EQ(TPrincipal::comparo("SI", "0", &entero), 0); // no number reads as 0
    EXPECT_EQ(TPrincipal::comparo("10.5", "9.25", &real), 1);
    EXPECT_EQ(TPrincipal::comparo("1", "2", &otro), 0);
    EXPECT_EQ(TPrincipal::comparo("1", "2", nullptr), 0);
}

TEST_P(Principal, OrdenDeLaListaDeManifiestos)
{
    manifiesto(1, 0, "b7", "20231201");
    manifiesto(2, 0, "A9", "20240305");
    manifiesto(3, 0, "C1", "20240310");

    TPrincipal& w = abro();
    clic_encabezado(w.manif, 0);
    EXPECT_EQ(textos_columna(w.manif), QStringList({"A9", "C1", "Pendientes", "b7"})); // character codes, case kept
    clic_encabezado(w.manif, 1);                                                // keeps the direction: ascending
    EXPECT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "b7", "A9", "C1"})); // dates as dates
    clic_encabezado(w.manif, 1);
    EXPECT_EQ(textos_columna(w.manif), QStringList({"C1", "A9", "b7", "Pendientes"}));
    EXPECT_EQ(ids(w.manif), QList<int>({3, 2, 1, 0}));
}

TEST_P(Principal, BusquedaPorNumero)
{
    manifiesto(1, 0, "AA100", "20240301");
    manifiesto(2, 0, "AA200", "20240302");
    guia({.id = 1, .manifiesto = 1, .numero = "HAWB-111"});
    guia({.id = 2, .manifiesto = 1, .numero = "HAWB-222"});
    guia({.id = 3, .manifiesto = 1, .numero = "HAWB-333"});
    guia({.id = 4, .manifiesto = 2, .numero = "HAWB-444"});

    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    clic_fila(w.conocimientos, w.conocimientos->topLevelItem(0));

    w.txtNumero->setFocus();
    QTest::keyClicks(w.txtNumero, "222");
    QTest::keyClick(w.txtNumero, Qt::Key_Return);
    ASSERT_EQ(w.conocimientos->selectedItems().size(), 1);
    EXPECT_EQ(id_fila(w.conocimientos->selectedItems().first()), 2);
    EXPECT_EQ(w.panel(1), "Guias: 3 Bultos: 3,00 Kilos: 3,000- Seleccionadas: Guias: 1 Bultos: 1,00 Kilos: 1,000 -");

    // nothing matches, or only in another manifest: the selection is cleared
    for (const char* texto : {"999", "444"}) {
        w.txtNumero->clear();
        QTest::keyClicks(w.txtNumero, texto);
        QTest::keyClick(w.txtNumero, Qt::Key_Return);
        EXPECT_TRUE(w.conocimientos->selectedItems().isEmpty()) << texto;
    }
}

TEST_P(Principal, FilasBorradasDesdeOtroPuesto)
{
    manifiesto(1, 0, "AA100", "20240301");
    manifiesto(2, 0, "AA200", "20240302");
    guia({.id = 1, .manifiesto = 1, .numero = "G1"});
    guia({.id = 2, .manifiesto = 1, .numero = "G2"});

    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    ASSERT_EQ(w.conocimientos->topLevelItemCount(), 2);

    // the waybill goes while its row is on the screen
    auto otra = otra_conexion();
    TQndQuery q(otra.get());
    q.SQL = QStringList{"delete from CONOCIMIENTOS where id=2"};
    q.ExecSQL();
    QTreeWidgetItem* g2 = fila_con(w.conocimientos, "G2");
    clic_fila(w.conocimientos, g2);
    QTest::mouseDClick(w.conocimientos->viewport(), Qt::LeftButton, {},
                       QPoint(20, w.conocimientos->visualItemRect(g2).center().y()));
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().first().contains("La guia G2 ya no existe")) << Mensajes::textos().first().toStdString();
    EXPECT_EQ(textos_columna(w.conocimientos), QStringList({"G1"}));
    w.conocimientos->setCurrentItem(w.conocimientos->topLevelItem(0));
    EXPECT_EQ(w.doy_guia_seleccionada(), 1);

    // the manifest goes too
    Mensajes::limpio();
    q.SQL = QStringList{"delete from MANIFIESTOS where id=2"};
    q.ExecSQL();
    clic_manifiesto("AA200");
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().first().contains("El manifiesto AA200 ya no existe")) << Mensajes::textos().first().toStdString();
    EXPECT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "AA100"}));
    EXPECT_EQ(w.conocimientos->topLevelItemCount(), 0);
}

TEST_P(Principal, PrimeraActivacionYCierre)
{
    auto* splash = new QWidget();
    splash->show();
    QPointer<QWidget> vigilado(splash);
    grabo_valor_programa("Path", "");
    grabo_valor_programa("Version", "");

    p = std::make_unique<TPrincipal>();
    TPrincipal& w = *p;
    EXPECT_EQ(w.objectName(), "Principal");
    EXPECT_EQ(w.windowTitle(), "Declaracion Korvanda");
    w.inicio = splash;
    w.cargo_manifiestos();
    w.FormActivate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigilado.isNull());
    // the service is down: the status bar says so, and the program goes on
    EXPECT_TRUE(w.panel(1).startsWith("No se pudo consultar si hay actualizaciones: No hay conexion con el servidor ")) << w.panel(1).toStdString();
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();

    // the stored layout
    const int visibles = g::cou_vistas->count_visibles();
    ASSERT_EQ(w.conocimientos->columnCount(), visibles);
    EXPECT_EQ(w.conocimientos->headerItem()->text(0), "Guia");
    EXPECT_EQ(w.conocimientos->columnWidth(0), entero("select ancho from VISTASCONOC where posicion=1"));
    EXPECT_TRUE(w.conocimientos->headerItem()->textAlignment(6) & Qt::AlignRight);
    // path and version of the program
    EXPECT_EQ(leo_valor_programa("Version"), doy_version(4));
    EXPECT_FALSE(leo_valor_programa("Path").isEmpty());
    // the send-type filter
    EXPECT_EQ(w.tipo_envio->currentIndex(), 0);
    EXPECT_EQ(w.tipo_envio->currentText(), "-- Todos los Envios --");
    EXPECT_GE(w.tipo_envio->findText("ENVIOS CON FRANQUICIA"), 1);
    EXPECT_FALSE(w.menDescargarVelmora->isVisible());
    EXPECT_FALSE(w.ver_agrupadas);
    // the program's own cursors: the relay client's heart is the window's
    EXPECT_EQ(doy_cursor_relay().shape(), Qt::BitmapCursor);
    EXPECT_EQ(doy_cursor_relay().pixmap().cacheKey(), w.cursor_relay().pixmap().cacheKey());
    EXPECT_EQ(w.cursor_espera().shape(), Qt::BitmapCursor);

    // later activations do nothing
    w.fijo_panel(1, "x");
    w.FormActivate();
    EXPECT_EQ(w.panel(1), "x");

    // closing stores the widths, also of the definitions nobody touched
    w.conocimientos->setColumnWidth(0, 222);
    ejecuto("update VISTASCONOC set ancho=1 where posicion=2");
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(entero("select ancho from VISTASCONOC where posicion=1"), 222);
    EXPECT_EQ(entero("select ancho from VISTASCONOC where posicion=2"), g::cou_vistas->getvisible(1)->ancho);
    EXPECT_NE(entero("select ancho from VISTASCONOC where posicion=2"), 1);
}

TEST_P(Principal, VelmoraSegunLaConfiguracion)
{
    ejecuto("update CONFIGURACION set velmora=1 where 1=1");
    g::configuracion->cargo();
    TPrincipal& w = abro();
    EXPECT_TRUE(w.menDescargarVelmora->isVisible());
}

// ---------------------------------------------------------------- keyboard

// Every menu of the bar and every item under it has an Alt letter, one per
// letter within its menu; F10 and Alt with a letter open the bar's menus.
TEST_P(Principal, MenusDesdeElTeclado)
{
    TPrincipal& w = abro();
    std::function<void(const QList<QAction*>&, const QString&)> reviso = [&](const QList<QAction*>& acciones,
                                                                           const QString& ruta) {
        QStringList letras;
        for (const QAction* a : acciones) {
            if (a->isSeparator())
                continue;
            const QString donde = ruta + " > " + sin_atajo(a->text());
            const QString letra = letra_atajo(a->text());
            EXPECT_EQ(letra.size(), 1) << donde.toStdString();
            EXPECT_EQ(a->text().count('&') - 2 * a->text().count("&&"), 1) << donde.toStdString();
            EXPECT_FALSE(letras.contains(letra)) << donde.toStdString() << " repite " << letra.toStdString();
            letras << letra;
            if (a->menu())
                reviso(a->menu()->actions(), donde);
        }
    };
    ASSERT_GE(w.menuBar()->actions().size(), 7);
    reviso(w.menuBar()->actions(), "barra");

    // the commands are still found by their captions
    EXPECT_EQ(w.comando(nullptr, {"Archivo", "Salir"}), w.menSalir);

    ASSERT_TRUE(activa(&w));
    QMenu* archivo = w.menuBar()->actions().first()->menu();
    QTest::keyClick(&w, Qt::Key_F10);
    QTRY_COMPARE(QApplication::activePopupWidget(), archivo);
    QTest::keyClick(archivo, Qt::Key_Escape);
    QTest::keyClick(w.menuBar(), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);

    ASSERT_TRUE(activa(&w));
    QMenu* listados = w.comando(nullptr, {"Listados"})->menu();
    ASSERT_NE(listados, nullptr);
    const QString letra = letra_atajo(listados->menuAction()->text());
    QTest::keyClick(&w, Qt::Key(Qt::Key_A + (letra.at(0).unicode() - 'a')), Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), listados);
    listados->hide();
}

// ---------------------------------------------------------------- columns

namespace {

int columna(const QTreeWidget* lista, const QString& caption)
{
    for (int k = 0; k < lista->columnCount(); ++k)
        if (lista->headerItem()->text(k) == caption)
            return k;
    return -1;
}

} // namespace

// On a screen of 1366 pixels the first rows size the columns so that the
// names of the send type and the currency are whole and "Nro. DNA" is in
// view; the widths and the order the user then sets, in both lists, are
// there again after the window is closed and opened again.
TEST_P(Principal, ColumnasComoLasDejaElUsuario)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1", .dna = 4455667});
    guia({.id = 2, .manifiesto = 1, .numero = "G2"});
    ejecuto(QString::fromUtf8("update CONOCIMIENTOS set NombreCons='MARÍA ÑÚÑEZ DE LOS SANTOS RODRÍGUEZ', "
                              "Descripcion='ROPA Y CALZADO DEPORTIVO USADO PARA USO PERSONAL DEL VIAJERO', "
                              "MonedaFOB=840 where id=1"));
    {
        TPrincipal& w = abro();
        w.resize(1366, 768);
        QApplication::processEvents();
        clic_manifiesto("AA100");
        QTreeWidget* l = w.conocimientos;
        const QHeaderView* h = l->header();
        const int dna = columna(l, "Nro. DNA");
        ASSERT_GE(dna, 0);
        EXPECT_LE(h->sectionViewportPosition(dna) + h->sectionSize(dna), h->viewport()->width());
        const QTreeWidgetItem* fila = fila_con(l, "G1");
        ASSERT_NE(fila, nullptr);
        for (const char* caption : {"Guia", "Tipo de Envio", "Moneda", "Nro. DNA"}) {
            const int k = columna(l, caption);
            ASSERT_GE(k, 0) << caption;
            EXPECT_FALSE(fila->text(k).isEmpty()) << caption;
            EXPECT_GT(l->columnWidth(k), l->fontMetrics().horizontalAdvance(fila->text(k))) << caption;
        }

        // the user's widths and order
        l->header()->resizeSection(0, 222);
        l->header()->moveSection(h->visualIndex(dna), 1);
        w.manif->header()->resizeSection(0, 161);
        EXPECT_TRUE(w.close());
        p.reset();
    }
    TPrincipal& w = abro();
    QTreeWidget* l = w.conocimientos;
    const int dna = columna(l, "Nro. DNA");
    EXPECT_EQ(l->columnWidth(0), 222);
    EXPECT_EQ(l->header()->visualIndex(dna), 1);
    EXPECT_EQ(l->header()->visualIndex(0), 0);
    EXPECT_EQ(w.manif->columnWidth(0), 161);
    // the rows shown later leave them as they are
    clic_manifiesto("AA100");
    EXPECT_EQ(l->columnWidth(0), 222);
    EXPECT_EQ(l->header()->visualIndex(dna), 1);
    EXPECT_EQ(w.conocimientos->topLevelItemCount(), 2);
}

// The first day, before any waybill was shown, the settings window is
// accepted or the program is closed and opened again: the widths the window
// starts with are nobody's choice and are not kept, so the first rows still
// size the columns. At 1366x768 the columns a clerk checks a send by (the
// waybill, the consignee, the customs number, the operation) are whole and
// in view, and the names of the send type and the currency are not cut.
TEST_P(Principal, ColumnasDelPrimerDiaAntesDeVerGuias)
{
    manifiesto(1, 0, "AA100", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1", .dna = 4455667});
    ejecuto(QString::fromUtf8("update CONOCIMIENTOS set NombreCons='MARÍA ÑÚÑEZ DE LOS SANTOS', "
                              "Descripcion='ROPA Y CALZADO DEPORTIVO USADO PARA USO PERSONAL DEL VIAJERO', "
                              "MonedaFOB=840 where id=1"));
    const QList<std::pair<const char*, std::function<void(TPrincipal&)>>> antes = {
        {"configuracion aceptada",
         [](TPrincipal& w) {
             RespondoVentana config("Tconfiguracion", [](QDialog* d) {
                 QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
                 EXPECT_EQ(d->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
             });
             w.Configuracion1Click();
         }},
        {"cerrada y abierta otra vez",
         [this](TPrincipal& w) {
             EXPECT_TRUE(w.close());
             p.reset();
             abro();
         }},
    };
    for (const auto& [nombre, accion] : antes) {
        SCOPED_TRACE(nombre);
        for (const char* lista : {"COLUMNAS_MANIF", "COLUMNAS_CONOCIMIENTOS"})
            grabo_valor_programa(QLatin1String(lista), QString());
        accion(abro());
        TPrincipal& w = *p;
        w.resize(1366, 768);
        QApplication::processEvents();
        clic_manifiesto("AA100");
        QTreeWidget* l = w.conocimientos;
        const QHeaderView* h = l->header();
        const QTreeWidgetItem* fila = fila_con(l, "G1");
        ASSERT_NE(fila, nullptr);
        for (const char* caption : {"Guia", "Consignatario", "Nro. DNA", "Operacion", "Tipo de Envio", "Moneda"}) {
            const int k = columna(l, caption);
            ASSERT_GE(k, 0) << caption;
            EXPECT_GE(h->sectionViewportPosition(k), 0) << caption;
            EXPECT_LE(h->sectionViewportPosition(k) + h->sectionSize(k), h->viewport()->width()) << caption;
        }
        for (const char* caption : {"Guia", "Nro. DNA", "Tipo de Envio", "Moneda"}) {
            const int k = columna(l, caption);
            EXPECT_GT(l->columnWidth(k), l->fontMetrics().horizontalAdvance(fila->text(k))) << caption;
        }
        p.reset();
    }
}

// ---------------------------------------------------------------- maker's host down

namespace {

QStringList* salida_terminal = nullptr;

void anoto_salida(QtMsgType, const QMessageLogContext&, const QString& texto)
{
    // what the offscreen platform of the tests says of itself is not the program's
    if (salida_terminal && !texto.contains("propagateSizeHints"))
        *salida_terminal << texto;
}

} // namespace

// When the maker's host cannot be reached at start-up, the status bar says
// that neither the updates nor the version notice could be asked (never
// that nothing is pending), and nothing is written on the terminal.
TEST_P(Principal, HostDelFabricanteCaidoEnLaBarraDeEstado)
{
    grabo_valor_programa("VersionNotificada", "1.0.0.0");
    QStringList salida;
    salida_terminal = &salida;
    const QtMessageHandler anterior = qInstallMessageHandler(anoto_salida);
    {
        NingunaVentana ninguna("Actualizaciones");
        abro();
    }
    qInstallMessageHandler(anterior);
    salida_terminal = nullptr;
    TPrincipal& w = *p;
    EXPECT_TRUE(salida.isEmpty()) << salida.join("|").toStdString();
    EXPECT_TRUE(w.panel(1).startsWith("No se pudo consultar si hay actualizaciones: No hay conexion con el servidor ")) << w.panel(1).toStdString();
    EXPECT_TRUE(w.panel(0).startsWith("Aviso de version no disponible: No hay conexion con el servidor ")) << w.panel(0).toStdString();
    const QLabel* panel0 = w.findChild<QLabel*>("panel0");
    ASSERT_NE(panel0, nullptr);
    EXPECT_FALSE(panel0->toolTip().isEmpty());
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    // the cause once, in one pair of brackets
    for (int i : {0, 1})
        EXPECT_EQ(w.panel(i).section('\n', 0, 0).count('('), 1) << w.panel(i).toStdString();

    // the window fits a 1366x768 laptop whatever the bar says: the bar shows
    // what fits of the text, and its tooltip the whole
    w.resize(1366, 768);
    w.show();
    QApplication::processEvents();
    EXPECT_LE(w.minimumSizeHint().width(), 1366);
    EXPECT_LE(w.minimumSizeHint().height(), 768);
    EXPECT_LE(w.width(), 1366);
    auto* panel1 = w.findChild<TEtiquetaRecortada*>("panel1");
    ASSERT_NE(panel1, nullptr);
    EXPECT_LE(panel1->geometry().right(), w.width());
    EXPECT_GT(panel1->x(), panel0->geometry().right()) << "the panels side by side";
    w.fijo_panel(1, QStringLiteral("No se pudo consultar si hay actualizaciones: ") + QString(400, 'x'));
    QApplication::processEvents();
    EXPECT_LE(w.width(), 1366);
    EXPECT_TRUE(panel1->texto_visible().endsWith(QStringLiteral("…"))) << panel1->texto_visible().toStdString();
    EXPECT_EQ(panel1->text(), w.panel(1));
}

} // namespace
