// The listings and checks the main window opens: goods lines by goods type,
// waybills of a send type, retained waybills, the H-shipment check and the
// Velmora download. The maker's services are the test server.

#include "test_principal_comun.h"

#include "cou_adeudos.h"

#include "frmGuiasRetenidas.h"
#include "frmListados.h"
#include "frmVelmora.h"
#include "frmVerificarEnviosH.h"
#include "cou_conocimiento.h"
#include "cou_tipo_envio.h"
#include "obj_Monedas.h"
#include "ArchivosSalida.h"
#include "Funciones_Generales.h"
#include "LectorXlsx.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QUrlQuery>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// The fixture drives the real main window on a test database. A test stores manifests and
// waybills, gives a ServidorPrueba its answers and starts it, writes the host into HOST_SERVICIOS,
// and then opens the main window with abro(). abro_ventana triggers a command and runs the test's
// checks while that dialog is up. Results are read in three places: the rows of the lists, the
// texts kept by Mensajes, and the tables themselves. Mensajes accumulates, so a test clears it
// just before the step whose messages it compares.
class Listados : public PrincipalPrueba {
protected:
    void SetUp() override
    {
        PrincipalPrueba::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone.
        // Without this check the statements below would run with no database prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table is emptied so that the codes are exactly the two inserted here.
        // MercaderiasPorTipo compares the complete list of codes and looks up 0002 expecting
        // LIBROS.
        ejecuto("delete from TIPOS_MERCADERIAS");
        ejecuto("insert into TIPOS_MERCADERIAS (codigo,descripcion) values ('0001','ROPA')");
        ejecuto("insert into TIPOS_MERCADERIAS (codigo,descripcion) values ('0002','LIBROS')");
    }

    // Adds one goods line to waybill `conoc`. `orden` tells apart the lines of one waybill, as 1
    // and 2 do for waybill 1 in MercaderiasPorTipo. `codigo` goes between quotes as it is, so it
    // must not contain a quote.
    void mercaderia(int conoc, int orden, const QString& codigo)
    {
        ejecuto(QString("insert into CONOC_MERCADERIAS (idCono,orden,idMercaderia,descripcion,tipo_registro,estado,numerado) "
                        "values (%1,%2,'%3','X','A',0,0)")
                    .arg(conoc)
                    .arg(orden)
                    .arg(codigo));
    }

    // Runs a command of the main window and hands its window to `accion`.
    template <class V>
    void abro_ventana(QAction* item, const QString& nombre, std::function<void(V&)> accion)
    {
        // An ASSERT here leaves this helper and not the test that called it: the test goes on with
        // whatever checks follow the call.
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        // The responder has to exist before the command is triggered, because `accion` runs while
        // trigger() is still under way and the captured references are alive.
        RespondoVentana r(nombre, [&](QDialog* d) {
            // The cast gives null for a dialog of another class, so `nombre` and `V` must name the
            // same window.
            accion(*qobject_cast<V*>(d));
            // A failed ASSERT inside `accion` returns from that lambda only, so the dialog is
            // still closed here and the test does not hang on an open window.
            d->reject();
        });
        item->trigger();
        // Without this, a command that opens nothing would pass unnoticed, since every check
        // inside `accion` would simply not have run.
        EXPECT_TRUE(r.abrio());
    }

    // "Verificar envios H" on manifest M1 of a new main window, asking `s`.
    void abro_chequeo_h(ServidorPrueba& s, const std::function<void(TfrmVerificarEnviosH&)>& accion)
    {
        grabo_valor_programa("HOST_SERVICIOS", s.host());
        TPrincipal& w = abro();
        // The command belongs to the manifests' popup menu and works on the chosen manifest, so M1
        // is clicked before the command is looked up.
        clic_manifiesto("M1");
        abro_ventana<TfrmVerificarEnviosH>(w.comando(w.popmanif, {"Verificar envios H"}), "TfrmVerificarEnviosH", accion);
    }

    // "Verificar envios H" on manifest M1, the service declaring every one of
    // `numeros`: all asked, `entre` run (what happens between the query and
    // the conversion), then "Convertir en H"; `despues` looks at the window.
    void convierto_declaradas(const QStringList& numeros, const std::function<void()>& entre,
                              const std::function<void(TfrmVerificarEnviosH&)>& despues)
    {
        // The server is local to this function. That is enough because abro_chequeo_h returns
        // after the window is closed, so all the queries happen while it is alive.
        ServidorPrueba s;
        for (const QString& g : numeros)
            s.respuesta(QStringLiteral("/ws/guiascourierh.exe?guia=%1&cert=QIVU").arg(g), 200, "S");
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
        abro_chequeo_h(s, [&](TfrmVerificarEnviosH& v) {
            // the fill chooses no row for the user
            EXPECT_TRUE(v.lista->selectedItems().isEmpty());
            // The window waits this many milliseconds between one query and the next. The default
            // makes three waybills take two seconds or more, as ChequeoDeEnviosH measures.
            v.pausa_ms = 10;
            QTest::mouseClick(v.btnConsultar, Qt::LeftButton);
            ASSERT_TRUE(v.btnConvertir->isEnabled());
            // At this point the window already holds the "S" answers, but nothing is converted. A
            // change made here is one that the conversion has to discover by itself. An empty
            // function means that nothing happens in between.
            if (entre)
                entre();
            // Cleared after `entre` and after the query's own messages, so `despues` sees just
            // what the conversion said.
            Mensajes::limpio();
            QTest::mouseClick(v.btnConvertir, Qt::LeftButton);
            despues(v);
        });
    }
};
KORVANDA_MOTORES(Listados);

QString hoy_menos(int dias)
{
    // Eight digits without separators, the form the manifest dates have in these tests: on 15
    // March 2024, hoy_menos(2) gives 20240313. Dates relative to today keep the rows inside the
    // date ranges that the windows open with.
    return QDate::currentDate().addDays(-dias).toString("yyyyMMdd");
}

} // namespace

TEST_P(Listados, MercaderiasPorTipo)
{
    // Two manifests share the number M1 on different dates. That is why the number combo below has
    // one entry and the date combo two.
    manifiesto(1, 0, "M1", hoy_menos(2));
    manifiesto(2, 0, "M1", hoy_menos(5));
    // The last value is the send type. G1 and G2 have 8, the type this listing counts.
    guia({1, 1, "G1", 1, 1, 0, 0, {}, 8});
    guia({2, 2, "G2", 1, 1, 0, 0, {}, 8});
    guia({3, 2, "G3", 1, 1, 0, 0, {}, 2}); // another send type: not counted
    mercaderia(1, 1, "0001");
    mercaderia(1, 2, "0002");
    mercaderia(2, 1, "0001");
    // G3 carries code 0001 too: if its send type were not filtered out, 0001 would count 3 and the
    // total would be 4.
    mercaderia(3, 1, "0001");
    TPrincipal& w = abro();
    abro_ventana<TformTiposDeMercaderia>(
        w.comando(nullptr, {"Listados", "Envios por tipos de Mercaderias"}), "TformTiposDeMercaderia",
        [&](TformTiposDeMercaderia& v) {
            // "Desde" after "Hasta"
            v.txtDesde->setDate(QDate::currentDate().addDays(1));
            // Tomorrow is later than the "Hasta" the window opens with, so the search must stop at
            // the message and leave the list empty.
            Mensajes::limpio();
            QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
            EXPECT_EQ(Mensajes::textos(), QStringList{"La fecha DESDE tiene que ser menor o igual a la fecha HASTA"});
            EXPECT_EQ(v.lista->topLevelItemCount(), 0);

            v.txtDesde->setDate(QDate::currentDate().addDays(-10));
            ASSERT_EQ(v.cmbManif->count(), 1);
            QTest::keyClick(v.lista, Qt::Key_Return); // Enter runs "Buscar"
            // The last row has no code: it is the total, appended after the rows of the codes.
            EXPECT_EQ(textos_columna(v.lista, 0), (QStringList{"0001", "0002", ""}));
            // 0001 is in G1 and G2, which gives 2; 0002 is in G1 alone, which gives 1; the total
            // is 3.
            EXPECT_EQ(textos_columna(v.lista, 2), (QStringList{"2", "1", "3"}));
            EXPECT_EQ(textos_columna(v.lista, 1).last(), "TOTAL:");

            // the newest date of the number restricts to its manifest
            v.cmbManif->setCurrentIndex(0);
            // The handler is called directly, so the dates are filled in whether or not setting
            // the index from code signals a change.
            v.cmbManifChange();
            ASSERT_EQ(v.cmbFecha->count(), 2);
            // Index 0 is the date of two days ago, that of manifest 1. Only G1 is left, with one
            // line of each code, hence 1, 1 and 2.
            v.cmbFecha->setCurrentIndex(0);
            QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
            EXPECT_EQ(textos_columna(v.lista, 2), (QStringList{"1", "1", "2"}));

            // a code picks its description; nothing of it in that manifest... only the total
            v.cmbFecha->setCurrentIndex(1);
            // The date now chosen is the older one, manifest 2, whose only goods line is 0001.
            // Filtering by 0002 therefore finds no row, and the total still appears, with 0.
            v.cmbCodigoMercaderia->setCurrentIndex(v.cmbCodigoMercaderia->findText("0002"));
            v.cmbCodigoChange();
            EXPECT_EQ(v.cmbMercaderia->currentText(), "LIBROS");
            QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
            EXPECT_EQ(textos_columna(v.lista, 0), QStringList{""});
            EXPECT_EQ(textos_columna(v.lista, 1), QStringList{"TOTAL:"});
            EXPECT_EQ(textos_columna(v.lista, 2), QStringList{"0"});
        });
}

TEST_P(Listados, ListadoDeGuias)
{
    manifiesto(1, 0, "M15", "20240115");
    manifiesto(2, 0, "M20", "20240220");
    guia({1, 1, "G1", 1, 2.5, 0, 0, {}, 2});
    guia({2, 2, "G2", 1, 1, 0, 0, {}, 2});
    TPrincipal& w = abro();
    abro_ventana<TfrmListadoGuias>(w.comando(nullptr, {"Listados", "Guias"}), "TfrmListadoGuias", [&](TfrmListadoGuias& v) {
        EXPECT_EQ(v.cmbTipo->currentText(), "IMPORT");
        // The send type is found by its id, 2, the one both waybills have. The dates alone must
        // therefore decide which of them is listed.
        v.cmbTipoEnvio->setCurrentIndex(v.cmbTipoEnvio->findData(2));
        v.txtDesde->setDate(QDate(2024, 1, 1));
        // The range is compared with the manifest's date: M15 is of 15 January and enters, M20 is
        // of 20 February and stays out with its G2.
        v.txtHasta->setDate(QDate(2024, 1, 31));
        QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
        EXPECT_EQ(textos_columna(v.lista, 2), QStringList{"G1"});
        EXPECT_EQ(textos_columna(v.lista, 0), QStringList{"M15"});
        EXPECT_TRUE(v.paneles[0]->text().contains("1 Guia listada"));

        // EXPORT: only the export send types valid today
        v.cmbTipo->setCurrentIndex(1);
        QStringList esperados;
        {
            QComboBox c;
            // The expected names come from the same loader the program has, asked for type 1 as of
            // today. A fixed list would stop matching when the validity dates of a send type begin
            // or end.
            g::tipos_envio->cargo_combo(&c, 1, QDate::currentDate());
            for (int i = 0; i < c.count(); ++i)
                esperados << c.itemText(i);
        }
        QStringList vistos;
        for (int i = 0; i < v.cmbTipoEnvio->count(); ++i)
            vistos << v.cmbTipoEnvio->itemText(i);
        EXPECT_EQ(vistos, esperados);
        // The comparison above would also pass if the loader itself mixed both directions, so a
        // known import type is checked to be absent.
        EXPECT_FALSE(vistos.contains("ENVIOS HASTA U$S 50"));
    });
}

// The retained waybills customs lists are shown as customs wrote them: a
// number with a direction override reads as it is, not as another.
TEST_P(Listados, GuiasRetenidasMuestranLosTextosComoSon)
{
    QList<QStringList> filas;
    // The reader is called without any window: it turns the bytes of the answer into rows of
    // texts, looking up send types and currencies in the two tables passed to it.
    ASSERT_TRUE(leo_retenidas(QString::fromUtf8("<R><Conocimientos><C><CGNroCon>AB\u202E1LMTH.exe</CGNroCon>"
                                                "<PesoBruto>3.5</PesoBruto></C></Conocimientos></R>")
                                  .toUtf8(),
                              *g::tipos_envio, *g::monedas, filas, nullptr));
    ASSERT_EQ(filas.size(), 1);
    // U+202E makes what follows it display from right to left, so the raw number would look like a
    // different one. In these rows the number is field 0; in the window's list it is column 2.
    EXPECT_EQ(filas.at(0).at(0), "AB<U+202E>1LMTH.exe");
}

TEST_P(Listados, GuiasRetenidas)
{
    manifiesto(1, 0, "AV100", hoy_menos(2));
    // The recinto, like the ruc set next, has to be in place before the look-up, because both
    // travel in the query checked further down.
    ejecuto("update MANIFIESTOS set recinto='2081' where id=1");
    g::configuracion->ruc = "210000000019";
    ServidorPrueba s;
    // One waybill with two lines that differ in send type, value and packages, to show how several
    // lines are brought together into one row.
    const QByteArray xml =
        "<?xml version=\"1.0\"?><R><Conocimientos>"
        "<C><CGNroCon>AB1</CGNroCon><PesoBruto>3.5</PesoBruto><Lineas>"
        "<L><CGTpoEnv>A</CGTpoEnv><CGLinValDec>40</CGLinValDec><CGMonValDec>2</CGMonValDec><CGLinTotBul>1</CGLinTotBul></L>"
        "<L><CGTpoEnv>Z</CGTpoEnv><CGLinValDec>45</CGLinValDec><CGMonValDec>2</CGMonValDec><CGLinTotBul>2</CGLinTotBul></L>"
        "</Lineas></C></Conocimientos></R>";
    // The answer is registered for the path without its query. What was asked is checked
    // afterwards, on the last request the server received.
    s.respuesta("/ws/axwscamic.exe", 200, xml);
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    grabo_valor_programa("HOST_SERVICIOS", s.host());
    TPrincipal& w = abro();
    abro_ventana<TfrmGuiasRetenidas>(w.comando(nullptr, {"Listados", "Guias Retenidas"}), "TfrmGuiasRetenidas",
                                     [&](TfrmGuiasRetenidas& v) {
        ASSERT_EQ(textos_columna(v.listaManif, 0), QStringList{"AV100"});
        v.marcar(true);
        // A manifest already processed can be asked again. The second run adds its row to the list
        // and leaves the first, which is why AB1 appears twice below.
        for (int vez = 0; vez < 2; ++vez) {
            Mensajes::limpio();
            QTest::mouseClick(v.btnProcesar, Qt::LeftButton);
            EXPECT_EQ(Mensajes::textos(), QStringList{"Proceso finalizado"});
        }
        EXPECT_EQ(imagen_fila(v.listaManif->topLevelItem(0)), 2);
        EXPECT_EQ(textos_columna(v.listaGuias, 2), (QStringList{"AB1", "AB1"}));
        const QTreeWidgetItem* f = v.listaGuias->topLevelItem(0);
        // The types of both lines are joined with " / ". The one with code Z is shown as NO
        // DETERMINADO and does not make the waybill fail.
        EXPECT_EQ(f->text(3), "(A) ENVIOS HASTA U$S 50 / (Z) NO DETERMINADO");
        // The lines declare 40 and 45. The row shows 45, not their sum of 85.
        EXPECT_EQ(f->text(4), "45");
        EXPECT_EQ(f->text(6), "2");
        EXPECT_EQ(f->text(7), "3,5"); // customs' point, the user's comma
        // The parameters are separated by commas and have no names, so their order is the
        // contract: the manifest's number, its recinto and its date, then RETCOURIER and the ruc.
        const QString consulta = s.ultima_peticion()["ruta"].toString();
        EXPECT_TRUE(consulta.endsWith("/ws/axwscamic.exe?1,0,AV100,2081," + hoy_menos(2) + ",RETCOURIER,210000000019"))
            << consulta.toStdString();

        // Each way the look-up fails: what the user reads names the manifest,
        // the cause and what to do about it.
        const QString cerrado = "127.0.0.1:" + QString::number(puerto_cerrado());
        // `estado` decides two things in the loop: 0 sends the query to the closed port, and 200
        // expects the "could not read" wording, since bytes did arrive. The last case nests 5000
        // elements where the reader admits 128, and must be refused with that limit named.
        const struct {
            const char* que;
            int estado;         // 0: nothing listens on the port
            QByteArray cuerpo;
            QString causa;      // the second line starts so
            QString que_hacer;  // and goes on with it
        } casos[] = {
            {"puerto cerrado", 0, {}, "No hay conexion con el servidor " + cerrado + " (el servidor rechazo la conexion",
             "Verifique que este equipo tenga conexion a internet"},
            {"servidor que rechaza el pedido", 403, "Forbidden", "El servidor " + s.host() + " rechazo el pedido (respuesta HTTP 403)",
             "consulte al soporte del programa"},
            {"error del servidor", 500, "<html>Internal Server Error</html>",
             "El servidor " + s.host() + " fallo al atender el pedido (respuesta HTTP 500)", "no en este equipo"},
            {"respuesta que no es XML", 200, "<R><Conocimientos>",
             "El servidor " + s.host() + " respondio algo que no se puede leer (no es un documento XML)", "Intente de nuevo mas tarde"},
            {"respuesta vacia", 200, {}, "El servidor " + s.host() + " respondio algo que no se puede leer", "avise al soporte"},
            // the reader's bound, named: a service's answer takes at most seconds, whatever it nests
            {"respuesta que anida sin fin", 200,
             QByteArray("<R>") + QByteArray("<e xmlns:a='urn:a'>").repeated(5000) + QByteArray("</e>").repeated(5000) + "</R>",
             "El servidor " + s.host() + " respondio algo que no se puede leer (El documento XML anida más de 128 elementos",
             "Intente de nuevo mas tarde"},
        };
        for (const auto& c : casos) {
            // The window is already open and still takes the new host, because the setting is read
            // again for each look-up. When the port is closed, the answer registered next is not
            // asked for.
            grabo_valor_programa("HOST_SERVICIOS", c.estado == 0 ? cerrado : s.host());
            s.respuesta("/ws/axwscamic.exe", c.estado, c.cuerpo);
            Mensajes::limpio();
            QTest::mouseClick(v.btnProcesar, Qt::LeftButton);
            // Checked with ASSERT because the next line takes element 0.
            ASSERT_EQ(Mensajes::textos().size(), 1) << c.que;
            const QString texto = Mensajes::textos()[0];
            // With a 200 the answer came but could not be read ("leer"); with any other result
            // there was nothing to read ("obtener").
            const QString primera = c.estado == 200 ? "No se pudieron leer las guias retenidas del manifiesto AV100.\n"
                                                    : "No se pudieron obtener las guias retenidas del manifiesto AV100.\n";
            EXPECT_TRUE(texto.startsWith(primera + c.causa)) << c.que << ": " << texto.toStdString();
            EXPECT_TRUE(texto.contains(c.que_hacer)) << c.que << ": " << texto.toStdString();
            // the manifest is left to be asked again
            EXPECT_EQ(imagen_fila(v.listaManif->topLevelItem(0)), 0) << c.que;
        }

        // a service that never answers: the bar's Cancelar stops the look-up
        // at once, and the message names what was being downloaded
        grabo_valor_programa("HOST_SERVICIOS", s.host());
        // From here on the server takes the request and leaves it without an answer, so only
        // Cancelar can end the download.
        s.colgar("/ws/axwscamic.exe");
        Mensajes::limpio();
        {
            // The count is taken before the click so that Cancelar is pressed once a new request
            // has reached the server. Pressed earlier, it would not prove that a download under
            // way can be stopped.
            const qsizetype antes = s.peticiones().size();
            CanceloDescarga cancelo([&] { return s.peticiones().size() > antes; });
            QTest::mouseClick(v.btnProcesar, Qt::LeftButton);
        }
        EXPECT_EQ(Mensajes::textos(), QStringList{"No se pudieron obtener las guias retenidas del manifiesto AV100.\n"
                                                  "Se canceló la descarga de las guias retenidas."});
        EXPECT_EQ(imagen_fila(v.listaManif->topLevelItem(0)), 0);
    });
}

// The workbook of a listing holds what the clerk's cells stand for: the
// whole text of a cell the list cuts, and the stored weight the list rounds.
TEST_P(Listados, LaPlanillaDeUnListadoLlevaLosValoresGuardados)
{
    manifiesto(1, 0, "AV100", hoy_menos(2));
    guia({1, 1, "G1", 1, 1, 0, 0, {}, 2});
    // Four decimals, one more than the list shows, so a workbook filled from the list's text would
    // give 0.375 and be told apart.
    ejecuto("update CONOCIMIENTOS set PesoBruto=0.3754 where id=1");
    g::configuracion->ruc = "210000000019";
    ServidorPrueba s;
    QByteArray lineas;
    // Each line adds the same 23-character type text. Forty of them with 39 separators of 3
    // characters make 1037, longer than what the list shows in a cell.
    for (int i = 0; i < 40; ++i)
        lineas += "<L><CGTpoEnv>A</CGTpoEnv><CGLinValDec>40</CGLinValDec><CGMonValDec>2</CGMonValDec><CGLinTotBul>1</CGLinTotBul></L>";
    s.respuesta("/ws/axwscamic.exe", 200,
                "<?xml version=\"1.0\"?><R><Conocimientos><C><CGNroCon>AB1</CGNroCon><PesoBruto>3.5</PesoBruto><Lineas>" + lineas
                    + "</Lineas></C></Conocimientos></R>");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    grabo_valor_programa("HOST_SERVICIOS", s.host());
    TPrincipal& w = abro();
    // Opens the workbook that the last click on Excel produced. It requires exactly one opened
    // file, so the record of opened files must be cleared before each click; otherwise the second
    // window would find two.
    auto libro = [](TLectorXlsx& l) {
        ASSERT_EQ(archivos_abiertos().size(), 1);
        ASSERT_TRUE(l.Abro(archivos_abiertos().constFirst())) << l.Error().toStdString();
    };

    abro_ventana<TfrmGuiasRetenidas>(w.comando(nullptr, {"Listados", "Guias Retenidas"}), "TfrmGuiasRetenidas",
                                     [&](TfrmGuiasRetenidas& v) {
        v.marcar(true);
        QTest::mouseClick(v.btnProcesar, Qt::LeftButton);
        ASSERT_EQ(v.listaGuias->topLevelItemCount(), 1);
        const QString entero = QStringList(40, "(A) ENVIOS HASTA U$S 50").join(" / ");
        EXPECT_LT(v.listaGuias->topLevelItem(0)->text(3).size(), entero.size()) << "the list shows a piece";
        limpio_archivos_abiertos();
        QTest::mouseClick(v.btnExcel, Qt::LeftButton);
        TLectorXlsx l;
        libro(l);
        // The sheet counts rows and columns from 1 and has its headings in row 1, so cell (2,4) is
        // the list's row 0, column 3.
        EXPECT_EQ(l.Texto(2, 4), entero);
        // Read as a number: the cell holds 3.5 itself and not the text "3,5" of the list.
        EXPECT_DOUBLE_EQ(l.Valor(2, 8).toDouble(), 3.5);
    });

    abro_ventana<TfrmListadoGuias>(w.comando(nullptr, {"Listados", "Guias"}), "TfrmListadoGuias", [&](TfrmListadoGuias& v) {
        v.cmbTipoEnvio->setCurrentIndex(v.cmbTipoEnvio->findData(2));
        v.txtDesde->setDate(QDate::currentDate().addDays(-10));
        QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
        ASSERT_EQ(textos_columna(v.lista, 2), QStringList{"G1"});
        // The stored 0.3754 is rounded to three decimals on screen; the workbook, read below,
        // keeps all four.
        EXPECT_EQ(v.lista->topLevelItem(0)->text(7), numero_para_mostrar(0.375, 3));
        limpio_archivos_abiertos();
        QTest::mouseClick(v.btnExcel, Qt::LeftButton);
        TLectorXlsx l;
        libro(l);
        EXPECT_EQ(l.Texto(2, 3), "G1");
        EXPECT_DOUBLE_EQ(l.Valor(2, 8).toDouble(), 0.3754);
    });
}

TEST_P(Listados, ChequeoDeEnviosH)
{
    manifiesto(1, 0, "M1", hoy_menos(1));
    guia({1, 1, "H1"});
    guia({2, 1, "H2"});
    guia({3, 1, "H3"});
    guia({4, 1, "H4", 1, 1, 3, 1, {}, 9, 77}); // already H
    guia({5, 1, "H5", 1, 1, 3, 1, {}, 2, 78}); // numbered
    // Type 9 is H, so H4 already is what the conversion would make it. H5 has type 2 and the DNA
    // number 78. The service says "S" for yes and "N" for no; the "X" given for H3 is neither.
    ServidorPrueba s;
    s.respuesta("/ws/guiascourierh.exe?guia=H1&cert=QIVU", 200, "S");
    s.respuesta("/ws/guiascourierh.exe?guia=H2&cert=QIVU", 200, "N");
    s.respuesta("/ws/guiascourierh.exe?guia=H3&cert=QIVU", 200, "X");
    s.respuesta("/ws/guiascourierh.exe?guia=H4&cert=QIVU", 200, "S");
    s.respuesta("/ws/guiascourierh.exe?guia=H5&cert=QIVU", 200, "S");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    abro_chequeo_h(s, [&](TfrmVerificarEnviosH& v) {
        ASSERT_EQ(textos_columna(v.lista, 0), (QStringList{"H1", "H2", "H3", "H4", "H5"}));
        // There is nothing to convert until a query has brought a "S".
        EXPECT_FALSE(v.btnConvertir->isEnabled());
        // only the first three asked first
        v.lista->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
        // The row has to be current before the key is sent, because Space acts on the current row.
        v.lista->setCurrentItem(v.lista->topLevelItem(4));
        QTest::keyClick(v.lista, Qt::Key_Space); // Space unticks the current row
        EXPECT_EQ(v.lista->topLevelItem(4)->checkState(0), Qt::Unchecked);
        QElapsedTimer reloj;
        reloj.start();
        Mensajes::limpio();
        QTest::mouseClick(v.btnConsultar, Qt::LeftButton);
        // pausa_ms keeps its default here. The wait between queries spares the service, and three
        // waybills must take at least two seconds.
        EXPECT_GE(reloj.elapsed(), 2000);
        // an answer that is neither yes nor no is named, never left "Consultando..."
        ASSERT_EQ(Mensajes::textos().size(), 1);
        EXPECT_TRUE(Mensajes::textos()[0].startsWith("Proceso finalizado. 1 guia quedo sin verificar.\nEl servidor "))
            << Mensajes::textos()[0].toStdString();
        EXPECT_TRUE(Mensajes::textos()[0].contains("respondio algo que no se puede leer (ni S ni N)"));
        // One request for each ticked row: H4 and H5, unticked, were not asked.
        EXPECT_EQ(s.peticiones().size(), 3);
        QList<int> imagenes;
        for (int i = 0; i < 3; ++i)
            imagenes << imagen_fila(v.lista->topLevelItem(i));
        // Picture 2 is a declared waybill, 3 one that is not, and 0 one still unknown. The "X"
        // leaves H3 at 0 so that it can be asked again.
        EXPECT_EQ(imagenes, (QList<int>{2, 3, 0}));
        EXPECT_EQ(v.lista->topLevelItem(2)->text(1), "Respuesta no reconocida: \"X\"");
        // One "S", that of H1, is enough to enable the conversion, even though H3 stayed
        // unverified.
        EXPECT_TRUE(v.btnConvertir->isEnabled());
        EXPECT_TRUE(v.btnConsultar->isEnabled());

        // the others, now: H4 already H, H5 numbered
        v.lista->topLevelItem(3)->setCheckState(0, Qt::Checked);
        v.lista->topLevelItem(4)->setCheckState(0, Qt::Checked);
        // H1 is unticked here and is still converted below: the ticks choose what is asked, while
        // the conversion goes by the answers held, including those of the first query.
        for (int i = 0; i < 3; ++i)
            v.lista->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        v.pausa_ms = 10;
        QTest::mouseClick(v.btnConsultar, Qt::LeftButton);
        Mensajes::limpio();
        QTest::mouseClick(v.btnConvertir, Qt::LeftButton);
        // H1 keeps its "S" from the first query, and H5 has one from the second.
        EXPECT_EQ(v.lista->topLevelItem(0)->text(1), "Guia modificada");
        // H4 was answered "S" as well, but its type is already 9, so the row says so and the
        // waybill is not counted as modified.
        EXPECT_EQ(v.lista->topLevelItem(3)->text(1), "La guia ya es tipo H");
        EXPECT_EQ(v.lista->topLevelItem(4)->text(1), "Guia modificada");
        EXPECT_EQ(imagen_fila(v.lista->topLevelItem(0)), 4);
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=1"), 9);
        // Besides the type, the conversion marks the payment as confirmed.
        EXPECT_EQ(entero("select pagoConfirmado from CONOCIMIENTOS where id=1"), 1);
        // H2 was answered "N" and keeps type 2.
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=2"), 2);
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=5"), 9);
        // A waybill that already has a DNA number needs more than the new type: tipo_registro
        // becomes M and estado goes from 3 to 9. The M belongs in tipo_registro and must not end
        // up in operacion.
        EXPECT_EQ(valor("select tipo_registro from CONOCIMIENTOS where id=5"), "M");
        EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=5"), 9);
        EXPECT_NE(valor("select operacion from CONOCIMIENTOS where id=5"), "M");

        // a service that does not answer: said, and both buttons back
        grabo_valor_programa("HOST_SERVICIOS", "127.0.0.1:" + QString::number(puerto_cerrado()));
        Mensajes::limpio();
        QTest::mouseClick(v.btnConsultar, Qt::LeftButton);
        // H4 and H5 are both ticked, yet there is one message, and it names H4: the first failure
        // to connect ends the run, so the clerk does not get the same message for each waybill.
        ASSERT_EQ(Mensajes::textos().size(), 1);
        EXPECT_TRUE(Mensajes::textos()[0].startsWith("No se pudo consultar la guia H4 en DNA.\nNo hay conexion con el servidor 127.0.0.1:"))
            << Mensajes::textos()[0].toStdString();
        EXPECT_TRUE(Mensajes::textos()[0].contains("Verifique que este equipo tenga conexion a internet"));
        EXPECT_TRUE(v.btnConsultar->isEnabled());
    });
}

// Each waybill is its own step: one whose save fails shows the "not changed"
// picture and is named at the end; the others are H, and a numbered one
// leaves its manifest to send.
TEST_P(Listados, ConvertirEnHQueNoSeGrabaLoMuestraYLoDice)
{
    manifiesto(1, 0, "M1", hoy_menos(1), 3);
    guia({1, 1, "H1"});
    guia({2, 1, "H2", 1, 1, 3, 1, {}, 2, 78});
    guia({3, 1, "H3", 1, 1, 3, 1, {}, 2, 79});
    // The database itself refuses any update of H2. The failure thus happens at the moment of
    // saving, after the window has accepted the row.
    rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'H2'");
    // The empty function means that nothing is changed between the query and the conversion.
    convierto_declaradas({"H1", "H2", "H3"}, {}, [&](TfrmVerificarEnviosH& v) {
        QList<int> imagenes;
        for (int i = 0; i < 3; ++i)
            imagenes << imagen_fila(v.lista->topLevelItem(i));
        EXPECT_EQ(imagenes, (QList<int>{hCambiada, hNoCambiada, hCambiada}));
        EXPECT_EQ(v.lista->topLevelItem(1)->text(1), "No se pudo grabar la guia");
        EXPECT_TRUE(Mensajes::textos().contains("Proceso finalizado. No se convirtieron en H: H2 (No se pudo grabar la guia)"))
            << Mensajes::textos().join('\n').toStdString();
        // Nothing of H2 may be left half changed: type 2, estado 3 and number 78 are the values it
        // was created with.
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=2"), 2);
        EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=2"), 3);
        EXPECT_EQ(entero("select NumeroDNA from CONOCIMIENTOS where id=2"), 78);
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=3"), 9);
        EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=3"), 9);
        // The manifest starts at estado 3 and goes to 2 because H3, which has a number, was
        // changed. The failed save of H2 does not prevent it.
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=1"), 2);
    });
}

// A waybill whose message is on its way is not turned into H: the database
// refuses it, the user reads why, and the others are converted.
TEST_P(Listados, ConvertirEnHNoTocaUnaGuiaQueEsperaSuNumero)
{
    manifiesto(1, 0, "M1", hoy_menos(1), 3);
    guia({1, 1, "H1"});
    guia({2, 1, "H2"});
    // Records that waybill 2 has a message sent under this transaction and still unanswered. The
    // transaction number is what the clerk must find in the text below.
    debe(TTipoAdeudo::guia, 2, "AB120000000093", "", "H2");
    convierto_declaradas({"H1", "H2"}, {}, [&](TfrmVerificarEnviosH& v) {
        EXPECT_EQ(imagen_fila(v.lista->topLevelItem(1)), hNoCambiada);
        EXPECT_TRUE(Mensajes::textos().contains("No se puede cambiar el tipo de envio de la guia H2: tiene un numero DNA "
                                                "pendiente (respuesta pendiente, transaccion AB120000000093). Espere la respuesta de DNA y intentelo de nuevo."))
            << Mensajes::textos().join('\n').toStdString();
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=2"), 2);
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=1"), 9);
    });
}

// A waybill another station moved to another manifest or deleted after the
// query is not turned into H: named on its row and at the end, and neither it
// nor the manifest it went to is touched.
TEST_P(Listados, ConvertirEnHDejaLaGuiaQueOtroPuestoSeLlevo)
{
    manifiesto(1, 0, "M1", hoy_menos(1), 3);
    // M2 also starts at estado 3, so that the check at the end can show that converting M1's
    // waybills did not put it back to be sent.
    manifiesto(2, 0, "M2", hoy_menos(1), 3);
    guia({1, 1, "H1"});
    // (a numbered one no station moves: the database keeps it in its manifest)
    guia({2, 1, "H2", 1, 1, 3, 0, {}, 2, 0});
    guia({3, 1, "H3"});
    // What another station would do between the query and the conversion. It works on a connection
    // of its own, so the window learns of it only by looking at the database again.
    auto otro_puesto = [this] {
        auto otra = otra_conexion();
        TQndQuery q(otra.get());
        q.SQL = QStringList{"update CONOCIMIENTOS set manifiesto=2 where id=2"};
        q.ExecSQL();
        q.SQL = QStringList{"delete from CONOCIMIENTOS where id=3"};
        q.ExecSQL();
    };
    convierto_declaradas({"H1", "H2", "H3"}, otro_puesto, [&](TfrmVerificarEnviosH& v) {
        // All three had an "S", so the rows differ just by what the conversion found: H1 in its
        // place, H2 in another manifest, H3 gone.
        EXPECT_EQ(textos_columna(v.lista, 1),
                  QStringList({"Guia modificada", "La guia ya no esta en este manifiesto: fue movida desde otro puesto",
                               "La guia ya no existe: fue eliminada desde otro puesto"}));
        // The whole list is compared: one final message names both waybills with their reasons,
        // and no separate message appears for each.
        EXPECT_EQ(Mensajes::textos(),
                  QStringList({"Proceso finalizado. No se convirtieron en H: H2 (La guia ya no esta en este manifiesto: "
                               "fue movida desde otro puesto), H3 (La guia ya no existe: fue eliminada desde otro puesto)"}));
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=1"), 9);
        // H2 keeps its type and estado and stays in manifest 2: the conversion neither changes it
        // there nor brings it back.
        EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where id=2"), 2);
        EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=2"), 3);
        EXPECT_EQ(entero("select manifiesto from CONOCIMIENTOS where id=2"), 2);
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=2"), 3);
        // Saving must not insert the deleted waybill again.
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id=3"), 0);
    });
}

TEST_P(Listados, DescargaDeVelmora)
{
    manifiesto(1, 0, "VM1", hoy_menos(1));
    // Set before the main window is opened, since the menu entry for the download depends on it.
    g::configuracion->tieneVelmora = true;
    // V1 brings a recipient, goods with a code and a description, and a card payment. V2 has the
    // minimum, with goods that are a code alone.
    const QByteArray cuerpo =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><Pieces>2</Pieces><vManifiesto>"
        "<G><nro_cliente>V1</nro_cliente><receptor_nombre>ANA</receptor_nombre><receptor_doc_nro>1234567</receptor_doc_nro>"
        "<peso>2.5</peso><valor>30</valor><mercaderia>1234 ROPA</mercaderia><forma_de_pago>V</forma_de_pago>"
        "<receptor_tarjeta_cod>1</receptor_tarjeta_cod><receptor_tarjeta>4321</receptor_tarjeta></G>"
        "<G><nro_cliente>V2</nro_cliente><peso>1</peso><valor>5</valor><mercaderia>12</mercaderia></G>"
        "</vManifiesto></R>";
    ServidorPrueba s;
    // The first download gets the answer with a byte-order mark and the second without it. Both
    // must be read alike.
    s.respuestas_en_orden("/ws/velmora.exe?manif=VM1", {{200, QByteArray("\xEF\xBB\xBF") + cuerpo}, {200, cuerpo}});
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    grabo_valor_programa("HOST_SERVICIOS", s.host());
    TPrincipal& w = abro();
    clic_manifiesto("VM1");
    ASSERT_TRUE(w.menDescargarVelmora->isVisible());
    abro_ventana<TfrmVelmora>(w.menDescargarVelmora, "TfrmVelmora", [&](TfrmVelmora& v) {
        EXPECT_EQ(v.txtManifiesto->text(), "VM1");
        // Enter in the number field starts the download, so this consumes the first of the two
        // answers.
        QTest::keyClick(v.txtManifiesto, Qt::Key_Return);
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 2);
        EXPECT_EQ(v.bar->value(), 100);
        QTest::mouseClick(v.btnBuscar, Qt::LeftButton); // without a byte-order mark, the same waybills
        // The second run finds V1 and V2 already in the manifest and reports them instead of
        // adding copies, so the count stays at 2.
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 2);
        EXPECT_TRUE(textos_columna(v.lista, 0).contains(QString::fromUtf8("La guía V1 ya está en el manifiesto: no se agrega")));

        // a server error and an answer that is no manifest: each says why and what to do
        Mensajes::limpio();
        // This answer replaces the ordered ones for the same address. The two texts are checked
        // together afterwards, in the order of the clicks.
        s.respuesta("/ws/velmora.exe?manif=VM1", 500, "Internal Server Error");
        QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
        s.respuesta("/ws/velmora.exe?manif=VM1", 200, "nada");
        QTest::mouseClick(v.btnBuscar, Qt::LeftButton);
        ASSERT_EQ(Mensajes::textos().size(), 2);
        EXPECT_EQ(Mensajes::textos()[0], "No se pudieron obtener los datos del manifiesto VM1.\nEl servidor " + s.host()
                                             + " fallo al atender el pedido (respuesta HTTP 500).\nEl problema esta en el "
                                               "servidor, no en este equipo. Intente de nuevo mas tarde; si se repite, "
                                               "avise al soporte del programa.");
        // Compared up to the opening parenthesis: what follows is the reader's own reason, which
        // this test does not fix.
        EXPECT_TRUE(Mensajes::textos()[1].startsWith("No se pudieron leer los datos del manifiesto VM1.\nEl servidor " + s.host()
                                                     + " respondio algo que no se puede leer ("))
            << Mensajes::textos()[1].toStdString();
        EXPECT_TRUE(v.btnBuscar->isEnabled());
    });
    // The goods text "1234 ROPA" is split at the space into the code 1234 and the description
    // ROPA.
    EXPECT_EQ(valor("select idMercaderia from CONOC_MERCADERIAS m, CONOCIMIENTOS c where c.id=m.idCono and c.numero='V1'"), "1234");
    EXPECT_EQ(valor("select m.descripcion from CONOC_MERCADERIAS m, CONOCIMIENTOS c where c.id=m.idCono and c.numero='V1'"), "ROPA");
    // "12" has a code and no text after it, so the description is stored empty and the code is not
    // repeated in it.
    EXPECT_EQ(valor("select m.descripcion from CONOC_MERCADERIAS m, CONOCIMIENTOS c where c.id=m.idCono and c.numero='V2'"), "");
    EXPECT_EQ(entero("select TipoEnvio from CONOCIMIENTOS where numero='V1'"), 8);
    EXPECT_EQ(valor("select tarjeta from CONOC_PAGOS p, CONOCIMIENTOS c where c.id=p.idCono and c.numero='V1'"), "4321");
}

TEST(Velmora, SinPiezasNoMueveLaBarraYElXmlSeBuscaDesdeSuPrimerSigno)
{
    // Everything before the first "<" is dropped, which covers a byte-order mark as well as stray
    // text: "abc<R/>" gives "<R/>".
    EXPECT_EQ(xml_de_velmora("\xEF\xBB\xBF<R/>"), "<R/>");
    EXPECT_EQ(xml_de_velmora("abc<R/>"), "<R/>");
    EXPECT_EQ(xml_de_velmora("<R/>"), "<R/>");
    // With no "<" there is no document, and the result is empty instead of the original text.
    EXPECT_EQ(xml_de_velmora("nada"), "");
}

TEST_P(Listados, VelmoraListaLosTextosCortados)
{
    manifiesto(1, 0, "VM3", hoy_menos(1));
    QStringList lineas;
    QString error;
    // 300 characters for a column that keeps 250.
    const QByteArray direccion(300, 'd');
    // The download's processing is called without its window: it takes the answer, the manifest's
    // id, the waybill table, an error text, and two callbacks, one for the lines of the report and
    // one for the progress bar.
    ASSERT_TRUE(proceso_velmora("<R><Pieces>2</Pieces><vManifiesto><G><nro_cliente>V9</nro_cliente><receptor_direccion>" +
                                    direccion + "</receptor_direccion></G><G><nro_cliente>V10</nro_cliente></G></vManifiesto></R>",
                                1, *g::conocimiento, error, [&](const QString& l) { lineas << l; }, [](int) {}));
    EXPECT_EQ(valor("select DireccionConsig from CONOCIMIENTOS where numero='V9'"), QString(250, 'd'));
    QStringList cortes;
    // The report also has other lines, so those about a cut are picked out by their wording.
    for (const QString& l : lineas)
        if (l.contains(" caracteres y se guardo con "))
            cortes << l;
    // Exactly one cut: V10 has no address and must not produce a line of its own.
    ASSERT_EQ(cortes.size(), 1) << lineas.join("\n").toStdString();
    EXPECT_TRUE(cortes.at(0).startsWith(QString::fromUtf8("Guía V9: el campo "))) << cortes.at(0).toStdString();
    EXPECT_TRUE(cortes.at(0).contains("tenia 300 caracteres y se guardo con 250")) << cortes.at(0).toStdString();
}

// Not knowing whether a waybill is in the manifest already, the run would add
// a second copy of it: a look-up the database refuses ends the run there,
// saying which waybill, instead of reading as "not there".
TEST_P(Listados, VelmoraSeDetieneCuandoNoPuedeBuscarUnaGuia)
{
    manifiesto(1, 0, "VM4", hoy_menos(1));
    // Without the table, the search for V1 is the first thing that fails, and it fails as a
    // database error, not as an empty result.
    ejecuto("drop table CONOCIMIENTOS");
    QStringList lineas;
    QString error;
    Mensajes::limpio();
    // The result is true even though the run stops: false is for an answer that cannot be read as
    // a document, as with "no" in VelmoraSinPiezasDejaLaBarra. Stopping is told through the report
    // lines and the message.
    EXPECT_TRUE(proceso_velmora("<R><Pieces>2</Pieces><vManifiesto><G><nro_cliente>V1</nro_cliente></G><G><nro_cliente>V2"
                                "</nro_cliente></G></vManifiesto></R>",
                                1, *g::conocimiento, error, [&](const QString& l) { lineas << l; }, [](int) {}));
    EXPECT_EQ(lineas.last(), QString::fromUtf8("No se pudo buscar la guía V1 en el manifiesto: se detuvo la descarga"))
        << lineas.join("\n").toStdString();
    // V2 was not reached at all: carrying on would repeat the same failure for each waybill.
    EXPECT_FALSE(lineas.join("\n").contains("V2")) << lineas.join("\n").toStdString();
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().first().tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_TRUE(Mensajes::textos().first().contains(QString::fromUtf8("Error al buscar la guía V1")))
        << Mensajes::textos().first().toStdString();
}

// What the Velmora service sends is stored as it reads: its names, addresses
// and descriptions with an invisible, direction or C1 character keep it
// written as its code; a waybill whose number or document would read as
// another is not added, and its line says which character, where.
TEST_P(Listados, VelmoraGuardaLosTextosComoSonYNoAgregaUnNumeroQueSeLeeDistinto)
{
    manifiesto(1, 0, "VM5", hoy_menos(1));
    // U+0085 is one of the C1 control characters; it has no visible form, so it is built from its
    // number.
    const QString c1 = QString(QChar(0x85));
    // V1 has the odd characters in its name, address and description, which are free texts. The
    // other two have them where they identify something: T8 in its number and V3 in the
    // recipient's document.
    const QByteArray xml = (QString::fromUtf8("<R><Pieces>3</Pieces><vManifiesto><G><nro_cliente>V1</nro_cliente>"
                                              "<receptor_nombre>Con\u2066sig\u00A0natario</receptor_nombre>"
                                              "<remitente_direccion>Calle") + c1 + QString::fromUtf8(
                                              " 1</remitente_direccion><mercaderia>1234 Ropa\u202E</mercaderia></G>"
                                              "<G><nro_cliente>T8\u202Eexe.HTML</nro_cliente></G>"
                                              "<G><nro_cliente>V3</nro_cliente><receptor_doc_nro>1\u200B2</receptor_doc_nro>"
                                              "</G></vManifiesto></R>")).toUtf8();
    QStringList lineas;
    QString error;
    // Two of the three waybills are refused, and the result is still true: a refused waybill is a
    // matter for the report and does not make the answer unreadable.
    ASSERT_TRUE(proceso_velmora(xml, 1, *g::conocimiento, error, [&](const QString& l) { lineas << l; }, [](int) {}));
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 1);
    // The two characters are treated differently: U+2066 is written as its code, while the
    // no-break space U+00A0 becomes an ordinary space.
    EXPECT_EQ(valor("select NombreCons from CONOCIMIENTOS where numero='V1'"), "Con<U+2066>sig natario");
    EXPECT_EQ(valor("select DirRemitente from CONOCIMIENTOS where numero='V1'"), "Calle<U+0085> 1");
    // The code 1234 is separated first, and what remains of the text keeps its last character
    // written as a code.
    EXPECT_EQ(valor("select Descripcion from CONOCIMIENTOS where numero='V1'"), "Ropa<U+202E>");
    const QString todas = lineas.join("\n");
    // Positions count from 1: in the number "T8" is followed by U+202E, so the character is in
    // position 3. The number itself is quoted with the code written out.
    EXPECT_TRUE(todas.contains(QString::fromUtf8("La guía T8<U+202E>exe.HTML no se agrega: su número (nro_cliente) tiene un "
                                                 "caracter de control, invisible o de direccion del texto (U+202E) en la "
                                                 "posicion 3, que no se acepta en un número")))
        << todas.toStdString();
    EXPECT_TRUE(todas.contains(QString::fromUtf8("La guía V3 no se agrega: el documento del destinatario (receptor_doc_nro) "
                                                 "tiene un caracter de control, invisible o de direccion del texto (U+200B) "
                                                 "en la posicion 2")))
        << todas.toStdString();
    // The report must not contain the raw character either, or the line explaining the refusal
    // would itself be displayed reversed.
    EXPECT_FALSE(todas.contains(QChar(0x202E))) << todas.toStdString();
}

// Cancelar between two waybills: what was added stays, the rest is named.
TEST_P(Listados, VelmoraCancelarDejaLoAgregado)
{
    manifiesto(1, 0, "VM6", hoy_menos(1));
    QStringList lineas;
    QString error;
    // Counts how many times the run asks whether it may go on.
    int preguntas = 0;
    ASSERT_TRUE(proceso_velmora("<R><Pieces>3</Pieces><vManifiesto><G><nro_cliente>V1</nro_cliente></G><G><nro_cliente>V2"
                                "</nro_cliente></G><G><nro_cliente>V3</nro_cliente></G></vManifiesto></R>",
                                1, *g::conocimiento, error, [&](const QString& l) { lineas << l; }, [](int) {},
                                [&](int hechas, int total) {
                                    // The question comes before each waybill, with the number
                                    // already done: 0 the first time, 1 the second.
                                    EXPECT_EQ(hechas, preguntas);
                                    EXPECT_EQ(total, 3);
                                    // The first call gives 1 < 2 and lets V1 be added. The second
                                    // gives 2 < 2, which is false, and stops the run before V2.
                                    return ++preguntas < 2;
                                }));
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 1);
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where numero='V1'"), 1);
    // Of 3 waybills 1 was done, so the last line says that 2 were not added.
    EXPECT_EQ(lineas.last(), QString::fromUtf8("Se canceló la descarga: 2 guías que faltaban no se agregaron"));
}

TEST_P(Listados, VelmoraSinPiezasDejaLaBarra)
{
    manifiesto(1, 0, "VM2", hoy_menos(1));
    // Collects each progress value sent to the bar.
    QList<int> avances;
    QString error;
    // Pieces is what the progress is measured against. With 0 there is no percentage to work out,
    // so the bar is left alone, but the waybill in the answer is still added.
    ASSERT_TRUE(proceso_velmora("<R><Pieces>0</Pieces><vManifiesto><G><nro_cliente>Z1</nro_cliente></G></vManifiesto></R>", 1,
                                *g::conocimiento, error, [](const QString&) {}, [&](int p) { avances << p; }));
    EXPECT_TRUE(avances.isEmpty());
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 1);
    // A text with no markup is not a document: the result is false and there is nothing to add.
    EXPECT_FALSE(proceso_velmora("no", 1, *g::conocimiento, error, [](const QString&) {}, [](int) {}));
}
