// "Tu Exportas": entries typed and stored (one transaction), listed, sent
// signed to the relay stand-in and uploaded to the maker's service stand-in,
// and the answers stored on their headers, on both engines.

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "TuExportas.h"
#include "XmlDoc.h"
#include "envio_comun.h"
#include "envio_dna.h"
#include "ob_aduanas.h"
#include "ob_tuExportas.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {


// Fixture for the tests below. Entries are stored through the global g::tuExportas, the same
// object the windows are built on, and results are read back from tuExportasCabezal and
// tuExportasLineas by header id, so a test sees what reached the database and not just what the
// object holds.
class TuExportas : public PruebaEnvio {
protected:
    void SetUp() override
    {
        PruebaEnvio::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // has to be looked at here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        hoy = QDate::currentDate().toString("yyyyMMdd");
        // Path under which the relay receives these messages; the tests use the same value to
        // queue answers and to count posts, so both must agree.
        camino = TSoapDNA::doy_camino("ASODUACERT");
    }

    // A stored entry: header of DUA `dua` with its lines.
    int entrada(int dua, const QList<TLineaTuExportas>& lineas, int estado = teAEnviar, int aduana = 1)
    {
        // The object is shared, so each call overwrites the previous entry's fields and id.
        // Callers keep the returned id and do not read t.id later.
        __tuExportas& t = *g::tuExportas;
        t.inicializar();
        t.dua = dua;
        t.ano = 2024;
        t.aduana = aduana;
        t.estado = estado;
        // EXPECT and not ASSERT because a fatal assertion returns without a value, which does not
        // compile in a function returning int.
        EXPECT_TRUE(t.salvo_entrada(lineas));
        return t.id;
    }

    // States come back as text, so they are compared with strings: "9" is teAEnviar, the state
    // entrada() gives by default.
    QString estado_de(int id) { return valor("select estado from tuExportasCabezal where id=" + QString::number(id)); }
    QString respuesta_de(int id) { return valor("select respuesta from tuExportasCabezal where id=" + QString::number(id)); }

    // The list is loaded on opening, so the entries a test wants to see must be stored before this
    // call.
    std::unique_ptr<TfrmTuExportasEnviar> ventana()
    {
        auto w = std::make_unique<TfrmTuExportasEnviar>(*g::tuExportas);
        muestro(*w);
        return w;
    }

    QString hoy;
    QString camino;
};

// Instantiates the TEST_P cases of the fixture for the database engines; without it they would not
// run.
KORVANDA_MOTORES(TuExportas);

} // namespace

// Checks the message body as a list with one element per XML line: office padded to 3 digits, DUA
// number to 6 and item number to 4, so DUA 123 gives 000123.
TEST_P(TuExportas, ElMensajeLlevaLosNumerosRellenosConCeros)
{
    const int id = entrada(123, {{"TR-2", 2}, {QString::fromUtf8("Peña & <Cía>"), 1}});
    const QStringList objeto = g::tuExportas->objeto(id, "a@b.uy");
    EXPECT_EQ(objeto.mid(0, 5), QStringList({"<DUAAduana>001</DUAAduana>", "<DUAAno>2024</DUAAno>", "<DUANumero>000123</DUANumero>",
                                             "<CorreoNotificacion>a@b.uy</CorreoNotificacion>", "<Items>"}));
    // Positions 0 to 4 hold the header and the opening of Items. Each item then takes five
    // elements, so the first item's number is at 6 and the second's at 6 + 5 = 11.
    EXPECT_EQ(objeto.at(6), "<ItemNumero>0001</ItemNumero>");
    EXPECT_EQ(objeto.at(7), "<CodigoDocumento>TRCK</CodigoDocumento>");
    // Only the XML characters are escaped; ñ and í stay as they are here and become Latin-1 bytes
    // when the document is sent.
    EXPECT_EQ(objeto.at(8), QString::fromUtf8("<NumeroDocumento>Peña &amp; &lt;Cía&gt;</NumeroDocumento>"));
    EXPECT_EQ(objeto.at(11), "<ItemNumero>0002</ItemNumero>");
    // An id with no stored header gives an empty list, not a message with blank fields.
    EXPECT_TRUE(g::tuExportas->objeto(id + 50, "a@b.uy").isEmpty());
}

TEST_P(TuExportas, GuardarControlaLosCamposYGuardaCabezalYLineas)
{
    TfrmTuExportas w(*g::tuExportas);
    muestro(w);
    EXPECT_EQ(w.txtAno->text(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(w.txtPartida->text(), "0001");
    EXPECT_EQ(objeto_combo(w.cmbAduana), 2);
    // Each case pairs the field left blank with the one message it must raise.
    const struct {
        QLineEdit* campo;
        QString mensaje;
    } casos[] = {{w.txtDua, "Falta ingresar el numero de DUA"},
                 {w.txtAno, QString::fromUtf8("Falta ingresar el Año del DUA")},
                 {w.txtPartida, "Falta ingresar la partida del DUA"},
                 {w.txtTrac, "Falta ingresar el TRAC"}};
    for (const auto& c : casos) {
        // The four fields are filled again on each turn, since the one blanked in the turn before
        // would otherwise still be missing and could raise its own message.
        w.txtDua->setText("4567");
        w.txtAno->setText("2024");
        w.txtPartida->setText("0003");
        w.txtTrac->setText("1Z999");
        // Two spaces, not an empty text: a field holding only blanks counts as missing.
        c.campo->setText("  ");
        // Emptied before the click so that the comparison proves exactly one message for this
        // turn.
        Mensajes::limpio();
        QTest::mouseClick(w.btnGuardar, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList({c.mensaje}));
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(c.campo->hasFocus()) << c.mensaje.toStdString();
    }
    EXPECT_EQ(entero("select count(*) from tuExportasCabezal"), 0);

    // The last turn left the TRAC blank; DUA 4567, year 2024 and partida 0003 are still in place
    // and go into the saved entry.
    w.txtTrac->setText("1Z999");
    QTest::mouseClick(w.btnAgregar, Qt::LeftButton);
    w.txtPartida->setText("12");
    QTest::keyClicks(w.txtTrac, "1Z888"); // typed over the last one, selected
    // Return in the TRAC field adds the line just as the Agregar button does.
    QTest::keyClick(w.txtTrac, Qt::Key_Return);
    EXPECT_EQ(textos_columna(w.lista, 0), QStringList({"1Z999", "1Z888"}));
    // The partida is listed as a number, so the "0003" typed shows as 3.
    EXPECT_EQ(textos_columna(w.lista, 1), QStringList({"3", "12"}));
    // The lines share one header, so its fields are locked once there are lines in the list.
    EXPECT_FALSE(w.txtDua->isEnabled());
    EXPECT_FALSE(w.cmbAduana->isEnabled());
    // Typed but never added: the save takes the lines of the list, so two are stored and X is not
    // among them.
    w.txtTrac->setText("X");
    QTest::mouseClick(w.btnGuardar, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const QString id = QString::number(g::tuExportas->id);
    EXPECT_EQ(valor("select dua from tuExportasCabezal where id=" + id), "4567");
    EXPECT_EQ(valor("select aduana from tuExportasCabezal where id=" + id), "2");
    EXPECT_EQ(valor("select fecha from tuExportasCabezal where id=" + id), hoy);
    EXPECT_EQ(estado_de(id.toInt()), "9");
    EXPECT_EQ(valor("select count(*) from tuExportasLineas where idCabezal=" + id), "2");
    EXPECT_EQ(valor("select partida from tuExportasLineas where trac='1Z888'"), "12");
}

// The field's limit matches the 100 characters of the column, so the text listed, the text stored
// and the text seen by the clerk are the same.
TEST_P(TuExportas, ElTracNoPasaDeSuColumna)
{
    TfrmTuExportas w(*g::tuExportas);
    muestro(w);
    EXPECT_EQ(w.txtTrac->maxLength(), 100);
    w.txtDua->setText("4567");
    w.txtAno->setText("2024");
    w.txtPartida->setText("0003");
    // pasted longer than the column: what the field keeps is what is sent and stored
    QApplication::clipboard()->setText(QString(150, QLatin1Char('T')));
    w.txtTrac->setFocus();
    w.txtTrac->paste();
    EXPECT_EQ(w.txtTrac->text(), QString(100, QLatin1Char('T')));
    QTest::mouseClick(w.btnAgregar, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w.lista, 0), QStringList({QString(100, QLatin1Char('T'))}));
    QTest::mouseClick(w.btnGuardar, Qt::LeftButton);
    // Fatal, because the query that follows relies on the id left by a successful save; the
    // messages shown are printed to tell why it was refused.
    ASSERT_EQ(w.result(), QDialog::Accepted) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(valor("select trac from tuExportasLineas where idCabezal=" + QString::number(g::tuExportas->id)),
              QString(100, QLatin1Char('T')));
}

// Header and lines are saved in one transaction: when the second line is refused, the header and
// the first line already written must go too.
TEST_P(TuExportas, UnaLineaQueFallaNoDejaCabezalAMedias)
{
    TfrmTuExportas w(*g::tuExportas);
    w.txtDua->setText("1");
    // setText cuts at the field's limit, so 101 nines become 100 and this line fits the column.
    w.txtTrac->setText(QString(101, QLatin1Char('9'))); // one line fine, then one the table refuses
    QTest::mouseClick(w.btnAgregar, Qt::LeftButton);
    ejecuto("create unique index tuExportasLineasUX on tuExportasLineas (trac)");
    // This row holds the value the second line will repeat. Its header id, 77, belongs to no entry
    // of the test, and it is the single line expected to remain at the end.
    ejecuto("insert into tuExportasLineas (idCabezal, trac, partida) values (77, 'DUPLICADO', 1)");
    w.txtTrac->setText("DUPLICADO");
    QTest::mouseClick(w.btnAgregar, Qt::LeftButton);
    QTest::mouseClick(w.btnGuardar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos().last(), "genero un problema al salvar los datos, verifique");
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(entero("select count(*) from tuExportasCabezal"), 0);
    EXPECT_EQ(entero("select count(*) from tuExportasLineas"), 1);
}

TEST_P(TuExportas, ListaPorEstadoYFechasYEliminaConSusLineas)
{
    const int a = entrada(10, {{"T1", 1}, {"T2", 2}});
    const int b = entrada(5, {{"T3", 1}}, teConErrores);
    // Of the 250 characters, the first 200 are kept in the header; the same 200 appear later in
    // the observations column.
    g::tuExportas->Seteo_Estado(b, QString(250, QLatin1Char('x')), teConErrores);
    EXPECT_EQ(respuesta_de(b).size(), 200);
    auto w = ventana();
    EXPECT_EQ(w->windowTitle(), "Tu Exportas - Enviar");
    EXPECT_EQ(w->txtDesde->date(), primer_dia_mes(0));
    // The window opens on the entries still to be sent, so the two lines of the first header are
    // listed and T3, stored with errors, is not.
    EXPECT_EQ(textos_columna(w->lista, colTeTrac), QStringList({"T1", "T2"}));
    EXPECT_EQ(textos_columna(w->lista, colTePartida), QStringList({"0001", "0002"}));
    EXPECT_EQ(w->lista->topLevelItem(0)->text(colTeAduana), g::aduanas->doy_nombre(1));
    EXPECT_EQ(w->lista->topLevelItem(0)->checkState(0), Qt::Checked);
    // Index 2 of the combo selects the entries with errors and index 0 those to be sent.
    w->cmbEstado->setCurrentIndex(2);
    EXPECT_EQ(w->lista->topLevelItemCount(), 2); // changing the state alone does not reload
    QTest::mouseClick(w->btnRefrescar, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w->lista, colTeTrac), QStringList({"T3"}));
    EXPECT_EQ(w->lista->topLevelItem(0)->text(colTeObservaciones).size(), 200);
    w->cmbEstado->setCurrentIndex(0);
    QTest::mouseClick(w->btnRefrescar, Qt::LeftButton);
    // The second row is chosen to show that deleting works on the header: T1 goes along with the
    // selected T2.
    w->lista->setCurrentItem(w->lista->topLevelItem(1));
    w->Eliminar1->trigger();
    EXPECT_EQ(w->lista->topLevelItemCount(), 0);
    EXPECT_EQ(entero("select count(*) from tuExportasLineas where idCabezal=" + QString::number(a)), 0);
    EXPECT_EQ(entero("select count(*) from tuExportasCabezal where id=" + QString::number(a)), 0);
}

// No certificate is prepared here, so opening the window gives one message that says where to
// configure it, and both send buttons stay disabled.
TEST_P(TuExportas, SinCertificadoNoSeEnvia)
{
    entrada(10, {{"T1", 1}});
    auto w = ventana();
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos()[0].startsWith("No se cargo el certificado para firmar.\n")) << Mensajes::textos()[0].toStdString();
    EXPECT_TRUE(Mensajes::textos()[0].contains("Configuracion > Declarante")) << Mensajes::textos()[0].toStdString();
    EXPECT_FALSE(w->btnEnviarWeb->isEnabled());
    EXPECT_FALSE(w->btnEnviarAduana->isEnabled());
}

// Five lines under four headers must give four posts, and each answer must reach the header that
// was posted in that position.
TEST_P(TuExportas, EnviarALaDnaUnMensajePorCabezalYSuRespuestaEnTodasSusFilas)
{
    preparo_certificado();
    preparo_relay();
    const int a = entrada(10, {{QString::fromUtf8("Peña & <Cía>"), 1}, {"T2", 2}});
    const int b = entrada(20, {{"T3", 1}});
    const int c = entrada(30, {{"T4", 1}});
    const int d = entrada(40, {{"T5", 1}});
    // Answers are used in posting order. The first, type A with AC00, accepts (state 3); the
    // second, type S, is an error (state 4); the third is XML with no answers in it; the fourth
    // has one entry without type and one with a code that changes nothing. The last two leave the
    // header in state 9.
    relay->respuestas_en_orden(camino, {{200, respuesta_dna({{"A", "AC00", "Aceptado", "Asociacion registrada", {}}})},
                                        {200, respuesta_dna({{"S", "E01", "DUA inexistente", "", {}}})},
                                        {200, QByteArray("<?xml version=\"1.0\"?><Otra/>")},
                                        {200, respuesta_dna({{"", "X", "sin tipo", "", {}}, {"A", "ZZ99", "Otro", "", {}}})}});
    auto w = ventana();
    QTest::mouseClick(w->btnEnviarAduana, Qt::LeftButton);
    EXPECT_TRUE(w->btnEnviarAduana->isEnabled());
    const QJsonArray p = posts(*relay, camino);
    ASSERT_EQ(p.size(), 4); // one per header, not one per line
    const QByteArray doc = documento(p.at(0), "ASODUACERT.xml");
    EXPECT_TRUE(firmado_ok(doc));
    // The document travels in Latin-1, so ñ is the byte F1 and í the byte ED. The literals are
    // split because the "a" that follows is a hexadecimal digit and would be taken as part of the
    // escape.
    EXPECT_TRUE(doc.contains("<NumeroDocumento>Pe\xF1" "a &amp; &lt;C\xED" "a&gt;</NumeroDocumento>"));
    TXmlDoc x;
    ASSERT_TRUE(x.cargo_texto(de_latin1(doc)));
    EXPECT_EQ(x.raiz().hijo("CodigoIntercambio").texto(), "WS_ASOC_DUA_CERT");
    EXPECT_EQ(x.raiz().hijo("Objeto").hijo("Items").hijos().size(), 2);
    // Transaction number: the mailbox prefix followed by a ten digit counter, which starts at 1 in
    // this test.
    EXPECT_EQ(x.raiz().hijo("NroTransaccion").texto(), kCasillaPrueba + "0000000001");
    EXPECT_EQ(estado_de(a), "3");
    EXPECT_EQ(respuesta_de(a), "Aceptado - Asociacion registrada");
    // T2 is the second line of the first header; the answer is written in its row too, not just in
    // the first one.
    EXPECT_EQ(fila_con(w->lista, "T2", colTeTrac)->text(colTeObservaciones), "Aceptado - Asociacion registrada");
    EXPECT_EQ(estado_de(b), "4");
    EXPECT_EQ(respuesta_de(b), "DUA inexistente");
    EXPECT_EQ(estado_de(c), "9");
    EXPECT_EQ(fila_con(w->lista, "T4", colTeTrac)->text(colTeObservaciones), TEXTO_SIN_RESPUESTAS);
    EXPECT_EQ(estado_de(d), "9");
    // The text of an answer that changes no state is still shown in the row, though the header
    // stays to be sent.
    EXPECT_EQ(fila_con(w->lista, "T5", colTeTrac)->text(colTeObservaciones), "Otro");
}

// A header whose answer cannot be stored keeps "No se guardo" in its rows
// after the entries that follow; the other headers of the send keep their own.
TEST_P(TuExportas, UnaRespuestaQueNoSeGuardaQuedaEnSusFilas)
{
    preparo_certificado();
    preparo_relay();
    const int a = entrada(10, {{"T1", 1}, {"T2", 2}});
    const int b = entrada(20, {{"T3", 1}});
    // Makes updates of the header with DUA 10 fail while it can still be read and sent; DUA 20 is
    // not touched by the condition.
    rechazo_en("tuExportasCabezal", "update", "old.dua = 10");
    // Of the three answers for the first header, AC00 and the one of type S try to save and are
    // refused. ZZ99 saves nothing, so it neither opens an error window nor replaces the text of
    // the failures.
    relay->respuestas_en_orden(camino, {{200, respuesta_dna({{"A", "AC00", "Aceptado", "Asociacion registrada", {}},
                                                             {"A", "ZZ99", "Otro", "", {}},
                                                             {"S", "E02", "Linea observada", "", {}}})},
                                        {200, respuesta_dna({{"A", "AC00", "Aceptado", "", {}}, {"A", "ZZ99", "Otro", "", {}}})}});
    auto w = ventana();
    QTest::mouseClick(w->btnEnviarAduana, Qt::LeftButton);
    ASSERT_EQ(posts(*relay, camino).size(), 2);
    // Both refused answers are kept, joined by " / ", rather than the last one covering the first.
    const QString esperado = "No se guardo: Aceptado - Asociacion registrada / No se guardo: Linea observada";
    EXPECT_EQ(fila_con(w->lista, "T1", colTeTrac)->text(colTeObservaciones), esperado);
    EXPECT_EQ(fila_con(w->lista, "T2", colTeTrac)->text(colTeObservaciones), esperado);
    EXPECT_EQ(estado_de(a), "9");
    EXPECT_EQ(respuesta_de(a), "");
    int errores = 0; // the error window of each refused save
    for (const Mensajes::Mostrado& m : Mensajes::mostrados())
        errores += m.tipo == Mensajes::Tipo::ErrorSistema;
    EXPECT_EQ(errores, 2);
    // the next header stored its own answer and shows its own last text
    EXPECT_EQ(estado_de(b), "3");
    EXPECT_EQ(respuesta_de(b), "Aceptado");
    // Here ZZ99 does replace the text in the row, since nothing failed before it, while the header
    // keeps the stored "Aceptado".
    EXPECT_EQ(fila_con(w->lista, "T3", colTeTrac)->text(colTeObservaciones), "Otro");
}

// Uploads go one per header, in listing order, and a received one takes state 5, not the 3 of an
// acceptance through the relay.
TEST_P(TuExportas, EnviarALaWebSubeCadaCabezalUnaVez)
{
    preparo_certificado();
    preparo_servicios();
    const int a = entrada(10, {{"T1", 1}});
    const int b = entrada(10, {{"T2", 2}}); // same DUA, year and office: still its own upload
    const int c = entrada(30, {{"T3", 1}});
    // The third reply carries a well formed acceptance under HTTP 500, to prove that the status is
    // looked at before the body.
    servicios->respuestas_en_orden("/ws/wsAsoDuaCert.exe",
                                   {{200, respuesta_dna({{"A", "IM00", "Recibido", "Se procesara", {}}})},
                                    {200, respuesta_dna({{"A", "IM00", "Recibido 2", "", {}}})},
                                    {500, respuesta_dna({{"A", "IM00", "no vale", "", {}}})}});
    auto w = ventana();
    QTest::mouseClick(w->btnEnviarWeb, Qt::LeftButton);
    const QJsonArray p = posts(*servicios, "/ws/wsAsoDuaCert.exe");
    ASSERT_EQ(p.size(), 3);
    QStringList tracs;
    for (const QJsonValue& v : p) {
        const QByteArray doc = documento(v, "DUA.XML");
        EXPECT_TRUE(firmado_ok(doc));
        TXmlDoc x;
        ASSERT_TRUE(x.cargo_texto(de_latin1(doc)));
        // The document number identifies each upload, which shows that the two headers with DUA 10
        // were neither merged nor sent twice.
        tracs << x.raiz().hijo("Objeto").hijo("Items").hijo("Item").hijo("NumeroDocumento").texto();
    }
    EXPECT_EQ(tracs, QStringList({"T1", "T2", "T3"}));
    EXPECT_EQ(estado_de(a), "5");
    // Only the first text is stored here; "Se procesara", the second text of the answer, is left
    // out.
    EXPECT_EQ(respuesta_de(a), "Recibido");
    EXPECT_EQ(fila_con(w->lista, "T1", colTeTrac)->text(colTeObservaciones), "Recibido");
    EXPECT_EQ(estado_de(b), "5");
    EXPECT_EQ(estado_de(c), "9"); // an error page is no answer
    EXPECT_EQ(fila_con(w->lista, "T3", colTeTrac)->text(colTeObservaciones),
              "El servidor " + servicios->host() + " fallo al atender el pedido (respuesta HTTP 500). El problema esta en "
              "el servidor, no en este equipo. Intente de nuevo mas tarde; si se repite, avise al soporte del programa.");
}

// A service that never answers holds the upload until the clerk stops it:
// "Cancelar", Escape or the window's close stop the waiting post at once and
// the send goes no further; the window stays to say what became of each DUA
// (the one posted may have been received and stays "A Enviar", the next was
// never sent), and the failure is in its log when it opens again.
TEST_P(TuExportas, EnviarALaWebSeDetieneConCancelarYDiceQueFueDelMensaje)
{
    preparo_certificado();
    preparo_servicios();
    const QString camino_web = "/ws/wsAsoDuaCert.exe";
    servicios->colgar(camino_web);
    // Three ways to stop the same send; the checks that follow are the same for each of them.
    const struct {
        const char* como;
        std::function<void(TfrmTuExportasEnviar&)> detengo;
    } casos[] = {
        {"Cancelar", [](TfrmTuExportasEnviar& w) { QTest::mouseClick(w.BitBtn2, Qt::LeftButton); }},
        {"Escape", [](TfrmTuExportasEnviar& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"cierre", [](TfrmTuExportasEnviar& w) { w.close(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        // The window lists whatever is still to be sent and the service remembers its posts, so
        // each turn starts with neither; otherwise the "1 de 2" and the single post expected would
        // not hold.
        ejecuto("delete from tuExportasLineas");
        ejecuto("delete from tuExportasCabezal");
        servicios->olvido_peticiones();
        const int a = entrada(10, {{"T1", 1}});
        const int b = entrada(20, {{"T2", 1}});
        auto w = ventana();
        // stopped once the service holds the first post, whatever the machine's pace
        CuandoSuceda detengo([&] { return !posts(*servicios, camino_web).isEmpty(); },
                             [&] {
                                 // While sending, the upload cannot be started again but the
                                 // cancel button must remain usable, as its text promises.
                                 EXPECT_FALSE(w->btnEnviarWeb->isEnabled());
                                 EXPECT_TRUE(w->BitBtn2->isEnabled());
                                 EXPECT_TRUE(w->fin_envio->isVisible());
                                 EXPECT_EQ(w->fin_envio->text(),
                                           "Enviando el DUA 10/2024 (1 de 2)... \"Cancelar\" o Escape lo detienen.");
                                 c.detengo(*w);
                             },
                             "el primer post en el servicio");
        QTest::mouseClick(w->btnEnviarWeb, Qt::LeftButton);
        // Fatal, because if the service never held a post nothing was stopped and the texts below
        // would mean nothing.
        ASSERT_TRUE(detengo.sucedio()) << w->fin_envio->text().toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(posts(*servicios, camino_web).size(), 1);
        const QString causa = "Envio cancelado por el usuario esperando la respuesta de " + servicios->host();
        // The two rows differ on purpose: the first message may have arrived, so its row tells
        // what it was waiting for, while the second is known not to have been sent.
        EXPECT_EQ(fila_con(w->lista, "T1", colTeTrac)->text(colTeObservaciones), causa);
        EXPECT_EQ(fila_con(w->lista, "T2", colTeTrac)->text(colTeObservaciones), "No se envio: envio cancelado por el usuario");
        EXPECT_EQ(estado_de(a), QString::number(teAEnviar));
        EXPECT_EQ(estado_de(b), QString::number(teAEnviar));
        // The counts add up to the headers of the send: 0 numbered + 1 pending + 1 not sent = 2
        // DUA.
        const QString fin = "Envio con fallas (2 DUA): 0 numerados, 1 pendiente de respuesta (pudo llegar a DNA), 1 sin "
                            "enviar. Causa: " + causa + ". El servicio pudo recibirlo; el DUA sigue A Enviar: envielo de "
                            "nuevo para tener su respuesta.";
        EXPECT_EQ(w->fin_envio->text(), fin);
        EXPECT_TRUE(w->fin_envio->isVisible());
        EXPECT_TRUE(w->btnEnviarWeb->isEnabled());
        ASSERT_FALSE(w->log.isEmpty());
        // The log line has something before the " - ", so only its end is compared with the text
        // of the window.
        EXPECT_TRUE(w->log.last().endsWith(" - " + fin)) << w->log.last().toStdString();
        // the window closes once nothing waits
        w->BitBtn2->click();
        // The same button that stopped the send closes the window when none is under way.
        EXPECT_FALSE(w->isVisible());
        // A second window is built to prove that the result is read back from what was kept and
        // not from the first window's label.
        auto otra = ventana();
        EXPECT_EQ(otra->fin_envio->text(), "Ultimo envio: " + fin);
    }
}

TEST_P(TuExportas, AgregarDesdeLaListaYEliminarUnaLineaTecleada)
{
    auto w = ventana();
    EXPECT_EQ(w->lista->topLevelItemCount(), 0);
    {
        // The reply is armed before the action is triggered, since the entry dialog is answered
        // while trigger() is still running.
        RespondoVentana r("TfrmTuExportas", [](QDialog* d) {
            auto* v = qobject_cast<TfrmTuExportas*>(d);
            ASSERT_NE(v, nullptr);
            v->txtDua->setText("777");
            v->txtTrac->setText("1ZBORRADO");
            QTest::mouseClick(v->btnAgregar, Qt::LeftButton);
            v->txtTrac->setText("1ZQUEDA");
            QTest::mouseClick(v->btnAgregar, Qt::LeftButton);
            // Row 0 is 1ZBORRADO, the first line added; deleting it before saving means it never
            // reaches the table.
            v->lista->setCurrentItem(v->lista->topLevelItem(0));
            v->Eliminar1->trigger();
            EXPECT_EQ(textos_columna(v->lista), QStringList({"1ZQUEDA"}));
            QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
        });
        w->Agregar1->trigger();
    }
    // The list shows the new entry without pressing Refrescar, so accepting the dialog reloads it.
    EXPECT_EQ(textos_columna(w->lista, colTeTrac), QStringList({"1ZQUEDA"}));
    EXPECT_EQ(textos_columna(w->lista, colTeDua), QStringList({"777"}));
}
