// "Chequeos consignatarios": identity cards checked and registered with
// signed "WS_DOC_IDENTIDAD" messages to the relay stand-in, parcel counts
// from the services stand-in, corrections and the search, on both engines.

#include "seguimiento_comun.h"

#include "ListViewEx.h"
#include "formModDatos.h"
#include "frmValidarDoc.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kCedula = QStringLiteral("/soap/asDocIdent.exe");
const QString kEncomiendas = QStringLiteral("/ws/CntEncomiendas.exe");
// One name with two accented letters and three characters XML must escape, so a single value tests
// both the ISO-8859-1 encoding and the escaping.
const QString kPena = QStringLiteral("Peña & <Cía>");

// Builds one entry of a customs answer. The row shows descripcion followed by a second text: ayuda
// when the card is accepted or a registration is refused, detalle when a check is refused. Tests
// that expect a refusal give the two different words to tell them apart.
EntradaDna cedula_dna(const QString& codigo, const QString& descripcion, const QString& ayuda,
                      const QString& detalle = {})
{
    return {"A", codigo, descripcion, ayuda, {}, detalle, true};
}

// Adds the window under test and a look at the stored mark to the base, whose SetUp has already
// saved manifest 1234 under id_manif.
class ValidarDoc : public PruebaSeguimiento {
protected:
    // Opens the window on the test's manifest. The pause between checks is set to zero so that
    // runs over several rows do not wait; a test about the pause sets it again afterwards. Save
    // the waybills before calling this, since the tests read the list as it stands on return.
    std::unique_ptr<TfrmValidarDoc> ventana()
    {
        auto w = std::make_unique<TfrmValidarDoc>(*g::manifiesto, *g::conocimiento);
        w->pausa_chequeo_ms = 0;
        w->cargoForm(id_manif);
        muestro(*w);
        return w;
    }

    // Reads the mark from the database rather than from the row, so it shows what was stored and
    // also reaches waybills of other manifests, which the list does not show.
    int valido(int id) { return entero("select validoFecha from CONOCIMIENTOS where id=" + QString::number(id)); }
};

// Runs each TEST_P of this suite once per engine. The plain TEST further down needs no database
// and runs once.
KORVANDA_MOTORES(ValidarDoc);

} // namespace

TEST_P(ValidarDoc, ListaLosConsignatariosSinValidar)
{
    // Saved before G001 on purpose: the list must come out ordered by number, not by insertion.
    // With the usual weights 2,9,8,7,6,3,4 the digit for 3.333.333 is 3 (the sum is 117), not 1,
    // yet the row is expected as ready, so the listing does not judge the check digit.
    guia("G003", [](__conocimiento& c) { c.NumeroCons = "3.333.333-1"; c.NombreCons = "Carla Rodriguez Fernandez"; });
    guia("G001", [](__conocimiento& c) { c.NumeroCons = "1.111.111-1"; c.fechaNacimientoCons.clear(); });
    guia("G002", [](__conocimiento& c) { c.NumeroCons = "2.222.222-2"; c.validoFecha = 1; });
    // validated on another waybill: this one needs no check
    guia("G004", [](__conocimiento& c) { c.NumeroCons = "4.444.444-4"; });
    // Same card and same default birth date as G004, but on another manifest and already
    // validated. That is enough to leave G004 out of the pending list, while G002 is left out by
    // its own mark.
    guia("G104", [](__conocimiento& c) { c.NumeroCons = "4.444.444-4"; c.validoFecha = 1; },
         manifiesto("7777", 0, QDate(2024, 3, 1)));
    // The window is built from the global manifest, so the test's own one is loaded again after
    // another has been saved.
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));

    auto w = ventana();
    EXPECT_EQ(w->windowTitle(), "Chequeos consignatarios");
    EXPECT_EQ(textos_columna(w->lista, 0), QStringList({"G001", "G003"}));
    // Without a birth date the row is still listed, but with the problem icon and unmarked, so a
    // run started straight away would skip it.
    QTreeWidgetItem* sin_fecha = fila_con(w->lista, "G001");
    EXPECT_EQ(sin_fecha->text(3), "");
    EXPECT_EQ(sin_fecha->text(5), "Faltan datos del consignatario");
    EXPECT_EQ(imagen_fila(sin_fecha), 2);
    EXPECT_EQ(sin_fecha->checkState(0), Qt::Unchecked);
    QTreeWidgetItem* completa = fila_con(w->lista, "G003");
    EXPECT_EQ(completa->text(1), "Carla Rodriguez Fernandez");
    EXPECT_EQ(completa->text(2), "3.333.333-1");
    EXPECT_EQ(completa->text(3), "15/03/1990");
    EXPECT_EQ(completa->text(4), "Av. Italia 1234");
    EXPECT_EQ(imagen_fila(completa), 0);
    EXPECT_EQ(completa->checkState(0), Qt::Checked);
    EXPECT_EQ(id_fila(completa), entero("select id from CONOCIMIENTOS where numero='G003'"));
    // The row carries a date as a plain number: 20240315 is the 2024-03-15 that SetUp gives the
    // manifest.
    EXPECT_EQ(dato_fila(completa).toInt(), 20240315);

    // Showing all brings back the two rows left out before, G002 and G004.
    QTest::mouseClick(w->btnVerTodas, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w->lista, 0), QStringList({"G001", "G002", "G003", "G004"}));
    w->Desmarcartodos1->trigger();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->lista->topLevelItem(i)->checkState(0), Qt::Unchecked);
    // Marking all also marks G001, which has no birth date. A mark therefore does not prove the
    // data complete, and the run itself has to check each row.
    w->Marcartodos1->trigger();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->lista->topLevelItem(i)->checkState(0), Qt::Checked);
}

// Follows one check from the click to the database: the signed document as it reached the relay,
// the row's text and icon, and which waybills the answer marks.
TEST_P(ValidarDoc, ChequeoFirmadoAquiQueValidaTodasLasGuiasDeLaCedula)
{
    preparo_certificado();
    preparo_relay();
    // an external signer is set: the identity documents are signed here all the same
    g::configuracion->usar_firmador_externo = true;
    g::configuracion->Id_firmador_externo = 1;
    // A port nobody listens on: if the run tried the external signer, it would fail and the
    // warnings would not be empty.
    g::configuracion->Addr_firmador_externo = QStringLiteral("http://127.0.0.1:%1/firmo").arg(puerto_cerrado());
    g::configuracion->salvo();
    auto pena = [](__conocimiento& c) { c.NumeroCons = "1.234.567-2"; c.NombreCons = kPena; };
    // Four variations of one card. A confirmation must mark the waybills whose number and birth
    // date both match, on any manifest. G101 matches from another manifest; G102 differs by one
    // day; G103 has the same digits without dots, and as the number is compared as written, it
    // stays unmarked.
    const int id = guia("G001", pena);
    const int misma = guia("G101", pena, manifiesto("8888", 0, QDate(2024, 2, 1)));
    const int otra_fecha = guia("G102", [&](__conocimiento& c) { pena(c); c.fechaNacimientoCons = "19900316"; });
    const int sin_puntos = guia("G103", [&](__conocimiento& c) { pena(c); c.NumeroCons = "12345672"; });
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));
    relay->respuesta(kCedula, 200, respuesta_dna({cedula_dna("DI00", "Documento confirmado", "Cedula vigente")}));

    auto w = ventana();
    w->pausa_chequeo_ms = 1000;
    // G102 and G103 are listed too, so everything is unmarked first and just G001 is sent;
    // otherwise the count of posts would not be one.
    w->Desmarcartodos1->trigger();
    fila_con(w->lista, "G001")->setCheckState(0, Qt::Checked);
    QElapsedTimer reloj;
    reloj.start();
    QTest::mouseClick(w->btnValidarDoc, Qt::LeftButton);
    // The click returns when the run is over, so the elapsed time includes the pause. Even a run
    // of a single row has to wait it out.
    EXPECT_GE(reloj.elapsed(), 1000);
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join(" | ").toStdString();

    const QJsonArray enviados = posts(kCedula);
    ASSERT_EQ(enviados.size(), 1);
    const QByteArray doc = subido(enviados.at(0).toObject(), "CEDULA.xml");
    // \xF1 and \xED are ñ and í as single ISO-8859-1 bytes. The literals are split because a hex
    // escape takes in every hex digit that follows, and the next letter, a, is one.
    EXPECT_TRUE(doc.contains("<Nombre>Pe\xF1" "a &amp; &lt;C\xED" "a&gt;</Nombre>"));
    TXmlDoc d;
    verifico_documento(doc, d);
    EXPECT_EQ(d.raiz().hijo("CodigoIntercambio").texto(), "WS_DOC_IDENTIDAD");
    // The transaction number must be missing altogether, not present and empty.
    EXPECT_TRUE(d.raiz().hijo("NroTransaccion").es_nulo());
    const TXmlNodo o = d.raiz().hijo("Objeto");
    // Stored values are reshaped for the message: 1.234.567-2 loses its dots and dash, and
    // 19900315 becomes 1990-03-15. The operation is C for a check and A for a registration.
    EXPECT_EQ(o.hijo("NumeroDocumento").texto(), "12345672");
    EXPECT_EQ(o.hijo("Nombre").texto(), kPena);
    EXPECT_EQ(o.hijo("Direccion").texto(), "Av. Italia 1234");
    EXPECT_EQ(o.hijo("Nacimiento").texto(), "1990-03-15");
    EXPECT_EQ(o.hijo("TipoOperacion").texto(), "C");

    QTreeWidgetItem* f = fila_con(w->lista, "G001");
    EXPECT_EQ(f->text(5), "Documento confirmado - Cedula vigente");
    EXPECT_EQ(imagen_fila(f), 1);
    EXPECT_EQ(valido(id), 1);
    EXPECT_EQ(valido(misma), 1);
    // These two rows were neither sent nor matched, so the answer for G001 must leave them alone,
    // in the database and in the list.
    EXPECT_EQ(valido(otra_fecha), 0);
    EXPECT_EQ(valido(sin_puntos), 0);
    EXPECT_EQ(fila_con(w->lista, "G102")->text(5), "");
}

// Three marked rows give two posts, because G002 is stopped before sending. Each row ends with its
// own text, and a bad one does not stop those after it.
TEST_P(ValidarDoc, AltaMarcaAlClienteYRechazosYErroresPorFila)
{
    preparo_certificado();
    preparo_relay();
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc, validoCedula) values (1, 'Ana Perez', '1.234.567-2', 2, 0)");
    const int id = guia("G001", [](__conocimiento& c) { c.NumeroCons = "1.234.567-2"; });
    // For 1234567 the weighted sum is 2+18+24+28+30+18+28 = 148, and 10 minus its last digit 8
    // gives 2. So -2 is right and -0 is refused locally.
    guia("G002", [](__conocimiento& c) { c.NumeroCons = "1.234.567-0"; }); // wrong check digit
    guia("G003", [](__conocimiento& c) { c.NumeroCons = "3.333.333-3"; });
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));
    // The answers are used up in order of arrival. As G002 sends nothing, the second one, the
    // refusal, goes to G003.
    relay->respuestas_en_orden(kCedula, {{200, respuesta_dna({cedula_dna("DI00", "Alta realizada", "Documento registrado")})},
                                         {200, respuesta_dna({cedula_dna("DI05", "Documento rechazado", "Ayuda DI05",
                                                                         "Nombre no coincide")})}});
    auto w = ventana();
    QTest::mouseClick(w->btnAltaDoc, Qt::LeftButton);
    EXPECT_EQ(posts(kCedula).size(), 2);
    TXmlDoc d;
    verifico_documento(subido(posts(kCedula).at(0).toObject(), "CEDULA.xml"), d);
    EXPECT_EQ(d.raiz().hijo("Objeto").hijo("TipoOperacion").texto(), "A");
    EXPECT_EQ(fila_con(w->lista, "G001")->text(5), "Alta realizada - Documento registrado");
    EXPECT_EQ(valido(id), 1);
    // A registration also marks the client who has this card number. A plain check leaves the
    // client as it was.
    EXPECT_EQ(entero("select validoCedula from CLIENTES where codigo=1"), 1);
    QTreeWidgetItem* mala = fila_con(w->lista, "G002");
    EXPECT_EQ(mala->text(5), "Número de cédula incorrecto, dígito verificador no coincide.");
    EXPECT_EQ(imagen_fila(mala), 2);
    // a registration refused shows its help text
    EXPECT_EQ(fila_con(w->lista, "G003")->text(5), "Documento rechazado - Ayuda DI05");

    // a check refused shows the detail; the relay down shows why
    Mensajes::proximo_texto(kClaveSeg);
    relay->respuesta(kCedula, 200, respuesta_dna({cedula_dna("DI05", "Documento rechazado", "Ayuda", "Nombre no coincide")}));
    w->Desmarcartodos1->trigger();
    fila_con(w->lista, "G003")->setCheckState(0, Qt::Checked);
    QTest::mouseClick(w->btnValidarDoc, Qt::LeftButton);
    EXPECT_EQ(fila_con(w->lista, "G003")->text(5), "Documento rechazado - Nombre no coincide");
    EXPECT_EQ(imagen_fila(fila_con(w->lista, "G003")), 2);
    relay.reset();
    // The refused row is still marked, so a second click sends it again without marking it anew.
    QTest::mouseClick(w->btnValidarDoc, Qt::LeftButton);
    EXPECT_EQ(fila_con(w->lista, "G003")->text(5), "Error en SOAP - No se pudo obtener respuesta de DNA");
    EXPECT_EQ(entero("select validoFecha from CONOCIMIENTOS where numero='G003'"), 0);
}

// Customs confirms the card but the waybills cannot be marked: neither the
// client nor any waybill stays validated, and the row says what was not
// stored instead of customs' text; the same send, once mended, marks them all.
TEST_P(ValidarDoc, UnaConfirmacionQueNoSeGuardaNoDejaNadaAMedias)
{
    preparo_certificado();
    preparo_relay();
    // Both operations get the same answer from the relay, so the confirmed text is equal. They
    // differ in the text shown when the save fails and in whether the client is marked.
    const struct {
        bool alta;
        const char* confirmacion;
        const char* no_guardada;
    } casos[] = {{true, "Alta realizada - Documento registrado", TEXTO_ALTA_CEDULA_NO_GUARDADA},
                 {false, "Alta realizada - Documento registrado", TEXTO_CEDULA_NO_GUARDADA}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.alta ? "alta" : "chequeo");
        // Both rounds share one database, so the first one's client and waybills must go before
        // the same numbers are saved again.
        ejecuto("delete from CLIENTES");
        vacio_guias();
        ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc, validoCedula) values (1, 'Ana Perez', '12345672', 2, 0)");
        const int id = guia("G001");
        const int otra = guia("G101", {}, manifiesto("8888", 0, QDate(2024, 2, 1)));
        ASSERT_TRUE(g::manifiesto->cargo(id_manif));
        // Just the update of G101 is refused; G001 could be marked by itself. Finding G001
        // unmarked afterwards is what shows that the marks are undone together.
        rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'G101'");
        relay->respuesta(kCedula, 200, respuesta_dna({cedula_dna("DI00", "Alta realizada", "Documento registrado")}));
        Mensajes::limpio();
        // Tells the first round by its address, which works because caso is a reference into the
        // array; with a copy the comparison would be false in both rounds.
        if (&caso == casos) // the certificate's password, asked the first time only
            Mensajes::proximo_texto(kClaveSeg);
        auto w = ventana();
        QToolButton* boton = caso.alta ? w->btnAltaDoc : w->btnValidarDoc;
        QTest::mouseClick(boton, Qt::LeftButton);
        // The post did reach the relay, so the failure tested is the one that comes after customs
        // has answered.
        ASSERT_EQ(posts(kCedula).size(), 1);
        QTreeWidgetItem* f = fila_con(w->lista, "G001");
        EXPECT_EQ(f->text(5), QString::fromLatin1(caso.no_guardada));
        EXPECT_EQ(imagen_fila(f), 2);
        ASSERT_EQ(avisos().size(), 1); // the error window of the refused save
        EXPECT_TRUE(avisos().first().contains("Error al marcar la cedula validada")) << avisos().first().toStdString();
        EXPECT_EQ(valido(id), 0);
        EXPECT_EQ(valido(otra), 0);
        EXPECT_EQ(entero("select validoCedula from CLIENTES where codigo=1"), 0);

        // With the refusal lifted, the same window and the still marked row are used again: the
        // retry needs no new window and no new mark.
        quito_rechazo("CONOCIMIENTOS", "update");
        Mensajes::limpio();
        QTest::mouseClick(boton, Qt::LeftButton);
        EXPECT_TRUE(avisos().isEmpty()) << avisos().join(" | ").toStdString();
        EXPECT_EQ(f->text(5), caso.confirmacion);
        EXPECT_EQ(imagen_fila(f), 1);
        EXPECT_EQ(valido(id), 1);
        EXPECT_EQ(valido(otra), 1);
        EXPECT_EQ(entero("select validoCedula from CLIENTES where codigo=1"), caso.alta ? 1 : 0);
        // Each round expects exactly one post at its first click, so the two of this round are
        // forgotten.
        relay->olvido_peticiones();
    }
}

// A relay that never answers holds the checks no longer than the clerk wants:
// they wait under the bar of a download, whose Cancelar stops the post that
// waits and every row after it. A registration whose answer was lost may
// have been made: the message says so.
TEST_P(ValidarDoc, UnRelayQueNoRespondeSeCancelaDesdeLaBarra)
{
    preparo_certificado();
    preparo_relay();
    const int primera = guia("G001", [](__conocimiento& c) { c.NumeroCons = "1.234.567-2"; });
    guia("G002", [](__conocimiento& c) { c.NumeroCons = "3.333.333-3"; });
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));
    // The relay takes the post and leaves it unanswered, so the run ends by the cancel and not by
    // an error.
    relay->colgar(kCedula);
    const QString cancelada = QStringLiteral("Se canceló la descarga de la verificacion de los documentos en DNA.");
    for (const bool alta : {false, true}) {
        auto w = ventana();
        relay->olvido_peticiones();
        // The warnings pile up over both rounds, so each one counts from what was there before.
        const qsizetype antes = avisos().size();
        {
            // Set up before the click, which blocks until the run ends. The condition holds the
            // cancel back until the relay has the first post, so it interrupts a request under way
            // and not a run yet to start.
            CanceloDescarga cancelo([&] { return !posts(kCedula).isEmpty(); });
            QTest::mouseClick(alta ? w->btnAltaDoc : w->btnValidarDoc, Qt::LeftButton);
            EXPECT_EQ(cancelo.etiqueta(), "Descargando la verificacion de los documentos en DNA (0 de 2)...");
            EXPECT_EQ(cancelo.titulo(), "Chequeos consignatarios");
        }
        EXPECT_EQ(barra_descarga(), nullptr);
        // One post and an empty text on G002 show that the cancel also drops the rows still
        // waiting.
        EXPECT_EQ(posts(kCedula).size(), 1) << alta;
        EXPECT_EQ(textos_columna(w->lista, 5), QStringList({cancelada, ""})) << alta;
        ASSERT_EQ(avisos().size(), antes + 1) << alta;
        const QString aviso = avisos().last();
        EXPECT_TRUE(aviso.startsWith("No se verificaron todos los documentos marcados.\n" + cancelada)) << aviso.toStdString();
        // The warning about a possible registration must appear for the registration and be absent
        // for the check, which registers nothing.
        EXPECT_EQ(aviso.contains("DNA pudo haber registrado el documento 1.234.567-2"), alta) << aviso.toStdString();
        EXPECT_EQ(valido(primera), 0);
    }
}

// The certificate is left out on purpose while the relay is ready, so an empty list of posts means
// the run stopped before sending.
TEST_P(ValidarDoc, SinCertificadoNoSeEnviaNada)
{
    preparo_relay();
    guia("G001");
    auto w = ventana();
    QTest::mouseClick(w->btnValidarDoc, Qt::LeftButton);
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos()[0].startsWith("No se cargo el certificado para firmar.\n")) << avisos()[0].toStdString();
    EXPECT_TRUE(avisos()[0].contains("Configuracion > Declarante > Certif. Firma")) << avisos()[0].toStdString();
    EXPECT_TRUE(posts(kCedula).isEmpty());
}

// Checks the message lines before signing and encoding. The heading already says ISO-8859-1, but
// the text is still Unicode here, so ñ is compared as a character and not as a byte.
TEST(DocumentoIdentidad, DeclaracionSinTransaccionYValoresEscapados)
{
    const QStringList dae = mensaje_documento_identidad("211234560019", "12345672", kPena, "Av. 18 de Julio 1234 <B>",
                                                        QDate(1990, 3, 15), "C");
    EXPECT_EQ(dae.first(), "<?xml version = \"1.0\" encoding=\"ISO-8859-1\"?>");
    EXPECT_FALSE(dae.join("").contains("NroTransaccion"));
    EXPECT_TRUE(dae.contains("<Nombre>Peña &amp; &lt;Cía&gt;</Nombre>"));
    EXPECT_TRUE(dae.contains("<Direccion>Av. 18 de Julio 1234 &lt;B&gt;</Direccion>"));
    EXPECT_TRUE(dae.contains("<Nacimiento>1990-03-15</Nacimiento>"));
    EXPECT_TRUE(dae.contains("<TipoOperacion>C</TipoOperacion>"));
}

TEST_P(ValidarDoc, CantidadDeEncomiendas)
{
    preparo_servicios();
    for (const char* n : {"G001", "G002", "G003", "G004"})
        guia(n, [&](__conocimiento& c) { c.NumeroCons = QStringLiteral("1.234.567-2"); });
    // A known starting count of 9 tells a row left alone from one overwritten with zero after a
    // failed query.
    ejecuto("update CONOCIMIENTOS set cantEncomiendas = 9 where id > 0");
    ASSERT_EQ(entero("select count(*) from CONOCIMIENTOS where cantEncomiendas = 9"), 4);
    // One answer per row in list order: a plain number, a number with a line end that must be
    // trimmed, a text that is no number, and a server error.
    servicios->respuestas_en_orden(kEncomiendas, {{200, "3"}, {200, "2\r\n"}, {200, "abc"}, {500, "<html>500</html>"}});
    auto w = ventana();
    QTest::mouseClick(w->btnEncomiendas, Qt::LeftButton);
    const QString ano = QString::number(QDate::currentDate().year());
    EXPECT_EQ(textos_columna(w->lista, 5), QStringList({"Tiene 3 encomienda/s en el " + ano,
                                                        "Tiene 2 encomienda/s en el " + ano, "No se pudo verificar",
                                                        "No se pudo verificar"}));
    // Three parcels get the problem icon and two the good one, so the limit lies between them.
    EXPECT_EQ(imagen_fila(w->lista->topLevelItem(0)), 2);
    EXPECT_EQ(imagen_fila(w->lista->topLevelItem(1)), 1);
    // Looks the waybill up by the number shown in the row, which ties the stored count to the row
    // whose text was checked.
    auto cantidad = [&](const QString& n) {
        return entero("select cantEncomiendas from CONOCIMIENTOS where numero='" + n + "'");
    };
    EXPECT_EQ(cantidad(w->lista->topLevelItem(0)->text(0)), 3);
    EXPECT_EQ(cantidad(w->lista->topLevelItem(1)->text(0)), 2);
    EXPECT_EQ(cantidad(w->lista->topLevelItem(2)->text(0)), 9);
    EXPECT_EQ(cantidad(w->lista->topLevelItem(3)->text(0)), 9);
    const QJsonObject p = servicios->peticiones().at(0).toObject();
    // This service gets the card as stored, with dots and dash, unlike the signed document, which
    // carries digits alone.
    EXPECT_EQ(p["consulta"].toObject()["cedula"].toString(), "1.234.567-2");
    EXPECT_EQ(p["consulta"].toObject()["ano"].toString(), ano);
    // the two failures, told once with the last one's cause
    ASSERT_FALSE(Mensajes::textos().isEmpty());
    // The cause told is that of the fourth row, the last to fail. The third row's own cause is
    // kept in its tooltip.
    EXPECT_TRUE(Mensajes::textos().last().startsWith("No se pudo verificar la cantidad de encomiendas de 2 guias.\nEl servidor "
                                                     + servicios->host() + " fallo al atender el pedido (respuesta HTTP 500)."))
        << Mensajes::textos().last().toStdString();
    EXPECT_TRUE(w->lista->topLevelItem(2)->toolTip(5).contains("no es una cantidad"));
}

// Follows the edit of one row through the dialog, the list and the database, then a run over a bad
// date and a cancelled edit.
TEST_P(ValidarDoc, ModificarGuardaLosDatosYUnaFechaInvalidaNoSeEnvia)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia("G001", [](__conocimiento& c) { c.fechaNacimientoCons.clear(); });
    auto w = ventana();
    QTreeWidgetItem* f = fila_con(w->lista, "G001");
    clic_fila(w->lista, f);
    {
        // Must exist before the action is triggered, because the dialog holds the test there until
        // this function closes it. An ASSERT inside leaves just this function, not the test.
        RespondoVentana r("formModDatos", [](QDialog* d) {
            auto* m = static_cast<TformModDatos*>(d);
            // the focus checks below need the window the clerk is in to be the active one
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            EXPECT_EQ(d->windowTitle(), "Modificar Datos");
            EXPECT_EQ(m->txtNombre->text(), "Ana Perez");
            m->txtNombre->setText("Ana Maria Perez");
            m->txtDocumento->setText("1.234.567-2");
            m->txtDireccion->setText("Bv. Artigas 1500");
            // an impossible or incomplete date is refused, the window stays
            for (const char* mala : {"31021990", "010319", "3", "29022023", "01019999"}) {
                Mensajes::limpio();
                m->txtFechaNacimiento->clear();
                m->txtFechaNacimiento->setFocus();
                // Puts the cursor at the start, so the digits typed fill the date from the day
                // onwards.
                m->txtFechaNacimiento->home(false);
                QTest::keyClicks(m->txtFechaNacimiento, mala);
                QTest::mouseClick(m->btnAceptar, Qt::LeftButton);
                ASSERT_EQ(Mensajes::textos().size(), 1) << mala;
                EXPECT_TRUE(Mensajes::textos().at(0).startsWith("La fecha de nacimiento no es valida: ")) << mala;
                EXPECT_TRUE(m->isVisible()) << mala;
                // Rejected is also the result a dialog has before it is closed, so this shows that
                // Aceptar did not accept it.
                EXPECT_EQ(m->result(), QDialog::Rejected) << mala;
                EXPECT_TRUE(m->txtFechaNacimiento->hasFocus()) << mala;
            }
            Mensajes::limpio();
            m->txtFechaNacimiento->clear();
            m->txtFechaNacimiento->setFocus();
            m->txtFechaNacimiento->home(false);
            // 1992 is a leap year, so this 29 February is valid. It is shown as 29/02/1992 and
            // stored as 19920229.
            QTest::keyClicks(m->txtFechaNacimiento, "29021992");
            QTest::mouseClick(m->btnAceptar, Qt::LeftButton);
            EXPECT_TRUE(Mensajes::textos().isEmpty());
        });
        w->IngresarFecha1->trigger();
    }
    EXPECT_EQ(f->text(1), "Ana Maria Perez");
    EXPECT_EQ(f->text(3), "29/02/1992");
    EXPECT_EQ(f->text(4), "Bv. Artigas 1500");
    // Once the missing date is in, the row becomes marked and loses the problem icon, ready for
    // the next run.
    EXPECT_EQ(f->checkState(0), Qt::Checked);
    EXPECT_EQ(imagen_fila(f), 0);
    const auto c = leo(id);
    EXPECT_EQ(c->NombreCons, "Ana Maria Perez");
    EXPECT_EQ(c->NumeroCons, "1.234.567-2");
    EXPECT_EQ(c->DireccionConsig, "Bv. Artigas 1500");
    EXPECT_EQ(c->fechaNacimientoCons, "19920229");

    // a date no day has (as an older run could store it): nothing is posted
    f->setText(3, "31/02/1990");
    QTest::mouseClick(w->btnValidarDoc, Qt::LeftButton);
    EXPECT_EQ(f->text(5), "Necesita la fecha de nacimiento");
    EXPECT_EQ(imagen_fila(f), 2);
    EXPECT_TRUE(posts(kCedula).isEmpty());

    // cancelled: nothing changes
    {
        RespondoVentana r("formModDatos", [](QDialog* d) {
            static_cast<TformModDatos*>(d)->txtNombre->setText("Otro");
            QTest::mouseClick(static_cast<TformModDatos*>(d)->btnCancelar, Qt::LeftButton);
        });
        w->IngresarFecha1->trigger();
    }
    EXPECT_EQ(f->text(1), "Ana Maria Perez");
    EXPECT_EQ(leo(id)->NombreCons, "Ana Maria Perez");
}

// A run shows each row as it goes without choosing it: "Ingresar Fecha"
// afterwards opens the row the user chose, not the last one validated, and
// nothing when nothing is chosen.
TEST_P(ValidarDoc, TrasValidarIngresarFechaEsDeLaFilaElegida)
{
    preparo_certificado();
    preparo_relay();
    // a check digit that does not match: each row is told so, nothing is posted
    guia("G001", [](__conocimiento& c) { c.NumeroCons = "1.234.567-3"; });
    // The address is what tells the two rows apart in the dialog; G001 keeps the default one.
    guia("G002", [](__conocimiento& c) { c.NumeroCons = "1.234.567-3"; c.DireccionConsig = "Rambla 9"; });
    auto w = ventana();
    ASSERT_EQ(textos_columna(w->lista, 0), QStringList({"G001", "G002"}));
    // The first row is chosen while the run ends on the second, so a run that moved the selection
    // would be noticed.
    clic_fila(w->lista, w->lista->topLevelItem(0));
    QTest::mouseClick(w->btnValidarDoc, Qt::LeftButton);
    EXPECT_EQ(w->lista->topLevelItem(1)->text(5), "Número de cédula incorrecto, dígito verificador no coincide.");
    EXPECT_EQ(fila_elegida(w->lista), w->lista->topLevelItem(0));
    QString direccion;
    {
        RespondoVentana r("formModDatos", [&](QDialog* d) {
            auto* m = static_cast<TformModDatos*>(d);
            direccion = m->txtDireccion->text();
            QTest::mouseClick(m->btnCancelar, Qt::LeftButton);
        });
        w->IngresarFecha1->trigger();
    }
    EXPECT_EQ(direccion, "Av. Italia 1234");
    // Clearing the selection in Qt leaves the current item in place, so the action must go by what
    // is selected, not by what is current.
    w->lista->clearSelection();
    {
        NingunaVentana ninguna("formModDatos");
        w->IngresarFecha1->trigger();
    }
}

// The search ignores case, starts after the last match and skips XY-0002, which lies between the
// two that match. At the end it stays on the last match instead of going round.
TEST_P(ValidarDoc, BuscarEncuentraLaSiguienteYVuelveAEmpezar)
{
    guia("AB-0001", [](__conocimiento& c) { c.NumeroCons = "1.111.111-1"; });
    guia("XY-0002", [](__conocimiento& c) { c.NumeroCons = "2.222.222-2"; });
    guia("AB-0003", [](__conocimiento& c) { c.NumeroCons = "3.333.333-3"; });
    auto w = ventana();
    w->txtBuscar->setFocus();
    QTest::keyClicks(w->txtBuscar, "ab-");
    QTest::mouseClick(w->btnBuscar, Qt::LeftButton);
    EXPECT_EQ(w->lista->currentItem()->text(0), "AB-0001");
    QTest::keyClick(w->txtBuscar, Qt::Key_Return);
    EXPECT_EQ(w->lista->currentItem()->text(0), "AB-0003");
    QTest::mouseClick(w->btnBuscar, Qt::LeftButton);
    EXPECT_EQ(w->lista->currentItem()->text(0), "AB-0003"); // no further match
    // leaving the box starts again at the top
    w->txtBuscar->setFocus();
    // Moving the focus to the list is what makes the box forget its place, so the same text is
    // searched from the first row.
    w->lista->setFocus();
    QTest::mouseClick(w->btnBuscar, Qt::LeftButton);
    EXPECT_EQ(w->lista->currentItem()->text(0), "AB-0001");
}

TEST_P(ValidarDoc, ExcelDeLaLista)
{
    const QString carpeta = carpeta_prueba() + "/excel";
    // Starts without the folder, so the one file counted below comes from this run, and the export
    // has to create the folder itself.
    QDir(carpeta).removeRecursively();
    g::configuracion->dirExpoExcel = carpeta;
    guia("G001");
    auto w = ventana();
    // Answers no to the question about opening the file, so no other program is started by the
    // test.
    Mensajes::proxima_respuesta(false);
    w->Excel1->trigger();
    const QStringList archivos = QDir(carpeta).entryList({"Consignatarios*.xlsx"});
    ASSERT_EQ(archivos.size(), 1);
    EXPECT_TRUE(avisos().contains("¿Quiere abrir el archivo salvado?"));
}
