// "Envio de Asociaciones a Aduana": the ticked associations of a manifest's
// waybills sent as one signed, zipped "WS_MANIFIESTO" message to the relay
// stand-in, and the answer stored on each association, on both engines.

#include "seguimiento_comun.h"

#include "ListViewEx.h"
#include "cou_conoc_listas.h"
#include "envio_dna_aso.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Relay path used twice in a test: to install the canned answer, and to read back what was posted
// to it. Both must name the same path or the post count proves nothing.
const QString kManif = QStringLiteral("/soap/asManif.exe");
// Mixes accented letters with & < >, so a single document number exercises the output encoding,
// the XML escaping and the matching of the answer back to its row.
const QString kPena = QStringLiteral("Peña & <Cía>");

// One association to store on a test waybill. Only the last two members have defaults, so an entry
// such as {1, "A-1", 2024, 3, "A"} stops at the operation, and a fifth value overrides the state.
struct Aso {
    int tipo;
    QString numero;
    int ano;
    int serie;
    // "A" registers, "B" removes and "M" modifies. An empty operation together with state 3 makes
    // a row the window does not list.
    QString operacion;
    // State 9 with a pending operation is what the window lists as still to send. Tests that
    // expect nothing to be stored check that it is still 9 afterwards.
    int estado = 9;
    double cantidad = 2.5;
};

// Builds one entry of the customs answer. A null string leaves its reference out altogether, which
// differs from sending it empty: passing {} for year and item gives an answer that names neither.
// The document code is fixed at "1" even for an association of type 2, since answers are matched
// by waybill, number, year and item.
EntradaDna aso_dna(const QString& codigo, const QString& dna, const QString& numero, const QString& ano,
                   const QString& item, const QString& descripcion = "Asociacion registrada")
{
    QList<QPair<QString, QString>> r;
    if (!dna.isNull())
        r << qMakePair(QStringLiteral("CONOCIMIENTONUMEROSECUENCIAL"), dna);
    r << qMakePair(QStringLiteral("DOCUMENTOCODIGO"), QStringLiteral("1"));
    if (!numero.isNull())
        r << qMakePair(QStringLiteral("DOCUMENTONUMERO"), numero);
    if (!ano.isNull())
        r << qMakePair(QStringLiteral("DOCUMENTOANO"), ano);
    if (!item.isNull())
        r << qMakePair(QStringLiteral("DOCUMENTOITEM"), item);
    return {"A", codigo, descripcion, "Ayuda " + codigo, r};
}

class EnvioAsociaciones : public PruebaSeguimiento {
protected:
    // A numbered waybill with its associations.
    int guia_con_asociaciones(const QString& numero, int dna, const QList<Aso>& asos)
    {
        // The waybill is saved first because the associations need its id; it is then read again,
        // filled and saved a second time.
        const int id = guia(numero, [&](__conocimiento& c) {
            c.NumeroDNA = dna;
            c.Numerado = true;
            c.estado = 3;
            c.tipo_registro.clear();
        });
        auto c = leo(id);
        for (const Aso& a : asos) {
            __asociacion* x = c->Asoc->add();
            x->tipo_doc = a.tipo;
            x->numero_doc = a.numero;
            x->aduana = 1;
            x->ano_prese = a.ano;
            x->nume_serie = a.serie;
            x->operacion = a.operacion;
            x->estado = a.estado;
            x->cantidad = a.cantidad;
        }
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns int.
        EXPECT_GT(c->salvo(), 0);
        return id;
    }

    // Creates the window, loads the manifest's list and shows it. The list is a picture of the
    // database at this moment: tests that simulate another station change the data after this
    // call.
    std::unique_ptr<Tenvio_dna_aso> ventana()
    {
        auto w = std::make_unique<Tenvio_dna_aso>(*g::manifiesto, *g::conocimiento);
        w->cargoform(id_manif);
        muestro(*w);
        return w;
    }

    // Reads the waybill from the database on each call, so the result shows what was really
    // stored. A pointer obtained before a send keeps the old values; call again after it. The
    // second argument is the zero-based position within the waybill.
    const __asociacion* aso(int id, int orden)
    {
        guias_.push_back(leo(id));
        return guias_.back()->Asoc->get_item(orden);
    }

    // Owns the waybills read by aso(), whose associations are handed out as raw pointers. They
    // stay valid until the fixture is destroyed, even when the vector grows, because it moves the
    // owners and not the waybills.
    std::vector<std::unique_ptr<__conocimiento>> guias_;
};

KORVANDA_MOTORES(EnvioAsociaciones);

} // namespace

// Follows a whole send: the rows listed, the message built, the state stored for each kind of
// operation and the text shown on the rows. Of the six associations, five are listed and four are
// sent.
TEST_P(EnvioAsociaciones, UnMensajeFirmadoYComprimidoConLasAsociacionesMarcadas)
{
    preparo_certificado();
    preparo_relay();
    // The fourth association has state 3 and no operation, so it gets no row. The second is listed
    // and ticked but its type 99 keeps it out of the message.
    const int g7 = guia_con_asociaciones("G007", 7,
                                         {{1, kPena, 2024, 3, "A"},
                                          {99, "NO-VA", 2024, 1, "A"},
                                          {2, "  DOC-PAD  ", 2024, 1, "B"},
                                          {1, "YA-NUMERADA", 2024, 9, "", 3}});
    const int g12 = guia_con_asociaciones("G012", 12, {{1, "12345", 2023, 2, "M"}, {1, "67890", 2024, 5, "A"}});
    // The waybill number is compared as a number, so "7" and "007" both reach waybill 7. The last
    // two entries accept 67890 but without its exact year and item; if either were matched, it
    // would overwrite the rejection given just before.
    relay->respuesta(kManif, 200,
                     respuesta_dna({aso_dna("1450", "7", kPena, "2024", "3"),
                                    aso_dna("1450", "007", "DOC-PAD", "2024", "1"),
                                    aso_dna("1450", "12", "12345", "2023", "2"),
                                    aso_dna("1460", "12", "67890", "2024", "5", "Documento inexistente"),
                                    // without its own year and item: it borrows nothing
                                    aso_dna("1450", "12", "67890", {}, {}),
                                    // another year: no row
                                    aso_dna("1450", "12", "67890", "2023", "5")}));
    // With 56 as the last number used, this send takes 57, seen below in the transaction as ten
    // digits: 0000000057.
    ejecuto("insert into NUMERACION (numero, fecha) values (56, '01/01/2024 10:00:00')");

    auto w = ventana();
    EXPECT_EQ(w->windowTitle(), "Envio de Asociaciones a Aduana");
    EXPECT_EQ(textos_columna(w->lista, 0), QStringList({"G007", "G007", "G007", "G012", "G012"}));
    // DOC-PAD was stored with blanks around it and is shown without them. The answer, which also
    // carries it without blanks, must still find its row.
    EXPECT_EQ(textos_columna(w->lista, 3), QStringList({kPena, "NO-VA", "DOC-PAD", "12345", "67890"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->lista->topLevelItem(i)->checkState(0), Qt::Checked);
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join(" | ").toStdString();
    EXPECT_FALSE(w->enviows->isEnabled());

    const QJsonArray enviados = posts(kManif);
    ASSERT_EQ(enviados.size(), 1);
    // The uploaded file is named MANIF.xml although its content is a zip; the entry inside has the
    // same name, hence the two uses of it.
    const QByteArray zip = subido(enviados.at(0).toObject(), "MANIF.xml");
    ASSERT_TRUE(zip.startsWith("PK\x03\x04"));
    const QByteArray doc = descomprimo(zip, "MANIF.xml");
    // The accented letters must go out as single Latin-1 bytes, not as UTF-8. The literals are
    // split after each hex escape because the following "a" is itself a hex digit and would be
    // taken as part of it.
    EXPECT_TRUE(doc.contains("<DocumentoNumero>Pe\xF1" "a &amp; &lt;C\xED" "a&gt;</DocumentoNumero>"));
    TXmlDoc d;
    // Also fills d with the parsed document, so it has to run before the checks that walk the
    // tree.
    verifico_documento(doc, d);
    EXPECT_EQ(d.raiz().hijo("CodigoIntercambio").texto(), "WS_MANIFIESTO");
    EXPECT_EQ(d.raiz().hijo("NroTransaccion").texto(), kCasillaSeg + "0000000057");
    const TXmlNodo m = d.raiz().hijo("Objeto").hijo("Manifiestos").hijo("Manifiesto");
    EXPECT_EQ(m.hijo("TransporteTipo").texto(), "4");
    EXPECT_EQ(m.hijo("ManifiestoTipo").texto(), "0");
    EXPECT_EQ(m.hijo("ManifiestoNumero").texto(), "1234");
    EXPECT_EQ(m.hijo("Recinto").texto(), "2081");
    EXPECT_EQ(m.hijo("FechaArribo").texto(), "20240315");
    EXPECT_FALSE(m.hijo("MedioTransporteNombre").es_nulo());
    // Associations are grouped by waybill: four of them give two nodes, with the waybill numbers
    // padded to three digits, 7 as 007 and 12 as 012.
    const QList<TXmlNodo> conocs = m.hijo("Conocimientos").hijos();
    ASSERT_EQ(conocs.size(), 2);
    EXPECT_EQ(conocs.at(0).hijo("ConocimientoNumeroSecuencial").texto(), "007");
    EXPECT_EQ(conocs.at(1).hijo("ConocimientoNumeroSecuencial").texto(), "012");
    const TXmlNodo linea = conocs.at(0).hijo("Lineas").hijo("Linea");
    EXPECT_EQ(linea.hijo("LineaNumero").texto(), "001");
    const QList<TXmlNodo> asos = linea.hijo("Asociaciones").hijos();
    ASSERT_EQ(asos.size(), 2); // type 99 never goes
    EXPECT_EQ(asos.at(0).hijo("DocumentoCodigo").texto(), "1");
    EXPECT_EQ(asos.at(0).hijo("DocumentoNumero").texto(), kPena);
    // Numbers go at fixed widths: customs office 1 as 001, series 3 as 0003, and the quantity 2.5
    // with three decimals and blanks on its left.
    EXPECT_EQ(asos.at(0).hijo("DocumentoAduanaCodigo").texto(), "001");
    EXPECT_EQ(asos.at(0).hijo("DocumentoAno").texto(), "2024");
    EXPECT_EQ(asos.at(0).hijo("DocumentoLinea").texto(), "0003");
    EXPECT_EQ(asos.at(0).hijo("RegistroTipo").texto(), "A");
    EXPECT_EQ(asos.at(0).hijo("BultoCantidad").texto(), "          2.500");
    EXPECT_EQ(asos.at(0).hijo("BultoTipo").texto(), "BX");
    EXPECT_EQ(asos.at(0).hijo("UltimaAsociacion").texto(), "N");
    EXPECT_EQ(asos.at(1).hijo("RegistroTipo").texto(), "B");
    EXPECT_EQ(conocs.at(1).hijo("Lineas").hijo("Linea").hijo("Asociaciones").hijos().size(), 2);

    // the answers
    const __asociacion* a = aso(g7, 0);
    EXPECT_TRUE(a->numerado);
    EXPECT_EQ(a->estado, 3);
    EXPECT_EQ(a->operacion, "");
    // An accepted removal ends differently from an accepted registration: the association is no
    // longer numbered, its state returns to 0 and its operation becomes "A", ready to be
    // registered anew.
    const __asociacion* baja = aso(g7, 2);
    EXPECT_FALSE(baja->numerado);
    EXPECT_EQ(baja->estado, 0);
    EXPECT_EQ(baja->operacion, "A");
    // The type 99 association was not sent and got no answer, so it keeps state 9 and its row
    // shows an empty text.
    EXPECT_EQ(aso(g7, 1)->estado, 9);
    const __asociacion* modificada = aso(g12, 0);
    EXPECT_TRUE(modificada->numerado);
    EXPECT_EQ(modificada->estado, 3);
    EXPECT_EQ(modificada->operacion, "");
    // A rejection stores state 4 and keeps the operation, so what was asked for is not lost. It
    // also shows that the two later acceptances with an incomplete or different key did not reach
    // this row.
    const __asociacion* rechazada = aso(g12, 1);
    EXPECT_EQ(rechazada->estado, 4);
    EXPECT_FALSE(rechazada->numerado);
    EXPECT_EQ(rechazada->operacion, "A");
    EXPECT_EQ(textos_columna(w->lista, 4), QStringList({"Asociacion registrada Ayuda 1450", "",
                                                        "Asociacion registrada Ayuda 1450",
                                                        "Asociacion registrada Ayuda 1450",
                                                        "Documento inexistente Ayuda 1460"}));
}

// An answer that cannot be stored on its waybill leaves the association as it
// was, still to send, and its row says so beside what customs answered; the
// other waybill's answer is stored.
// An acceptance that cannot be stored is owed by its association, which a
// new window lists with it and does not send again; a rejection that cannot
// be stored owes nothing and goes again.
TEST_P(EnvioAsociaciones, UnaAceptacionQueNoSeGuardaQuedaPendienteYNoSeReenvia)
{
    preparo_certificado();
    preparo_relay();
    // One waybill for each outcome: G007 accepted and stored, G008 accepted but not stored, G009
    // rejected and not stored.
    const int g7 = guia_con_asociaciones("G007", 7, {{1, "A-1", 2024, 3, "A"}});
    const int g8 = guia_con_asociaciones("G008", 8, {{1, "B-1", 2024, 4, "A"}});
    const int g9 = guia_con_asociaciones("G009", 9, {{1, "C-1", 2024, 5, "A"}});
    rechazo_en("CONOCIMIENTOS", "update", "old.numero in ('G008', 'G009')");
    // a save writes a list of children only when it changed: its table
    // refuses as well
    rechazo_en("CONOC_ASOC", "delete", QStringLiteral("old.idcono in (%1, %2)").arg(g8).arg(g9));
    relay->respuesta(kManif, 200,
                     respuesta_dna({aso_dna("1450", "7", "A-1", "2024", "3"), aso_dna("1450", "8", "B-1", "2024", "4"),
                                    aso_dna("1451", "9", "C-1", "2024", "5", "Documento inexistente")}));
    // Confirms the starting state, so that the 9 found after the send means unchanged.
    EXPECT_EQ(aso(g8, 0)->estado, 9);

    auto w = ventana();
    Mensajes::proximo_texto(kClaveSeg);
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    ASSERT_EQ(posts(kManif).size(), 1);
    // The numbering table is empty here, so the first send takes number 1.
    const QString transaccion = kCasillaSeg + "0000000001";
    const QString pendiente = "No se envia (Dna: Alta aceptada, transaccion " + transaccion + "): use Mensajes en Proceso";
    // The row joins the storage failure, the customs text and, for the acceptance alone, the debt
    // with its transaction. G009 has no such ending because a rejection leaves nothing to recover.
    EXPECT_EQ(textos_columna(w->lista, 4),
              QStringList({"Asociacion registrada Ayuda 1450",
                           "No se pudo guardar la respuesta en la guia: Asociacion registrada Ayuda 1450 - " + pendiente,
                           "No se pudo guardar la respuesta en la guia: Documento inexistente Ayuda 1451"}));
    // The row text is not enough: the failure to save must also appear as a system error that
    // names the waybill.
    bool error_mostrado = false;
    for (const Mensajes::Mostrado& m : Mensajes::mostrados())
        error_mostrado = error_mostrado || (m.tipo == Mensajes::Tipo::ErrorSistema && m.texto.contains("G008"));
    EXPECT_TRUE(error_mostrado) << Mensajes::textos().join(" | ").toStdString();
    EXPECT_TRUE(aso(g7, 0)->numerado);
    EXPECT_EQ(aso(g7, 0)->estado, 3);
    const __asociacion* b = aso(g8, 0);
    EXPECT_FALSE(b->numerado);
    EXPECT_EQ(b->estado, 9);
    EXPECT_EQ(b->operacion, "A");
    // The debt is found by kind, waybill id and position of the association. It keeps the
    // transaction number, by which the lost acceptance can be asked for again.
    const auto owed = doy_adeudo(TTipoAdeudo::asociacion, g8, 0);
    ASSERT_TRUE(owed.has_value());
    EXPECT_EQ(owed->numero, "Alta aceptada");
    EXPECT_EQ(owed->idTransaccion, transaccion);
    EXPECT_EQ(owed->referencia, "G008 - B-1");
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::asociacion, g9, 0).has_value());
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::asociacion, g7, 0).has_value());

    // a new window lists both still to send, the owed one apart and unticked
    relay->olvido_peticiones();
    auto otra = ventana();
    EXPECT_EQ(textos_columna(otra->lista, 0), QStringList({"G008", "G009"}));
    EXPECT_EQ(textos_columna(otra->lista, 4), QStringList({pendiente, ""}));
    QTreeWidgetItem* g8_fila = otra->lista->topLevelItem(0);
    EXPECT_EQ(g8_fila->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(otra->es_adeudada(g8_fila));
    // Marking all rows must skip the owed one; otherwise a single click would send again what
    // customs already accepted.
    otra->MarcarTodos1->trigger();
    EXPECT_EQ(g8_fila->checkState(0), Qt::Unchecked);
    g8_fila->setCheckState(0, Qt::Checked); // ticked by a program: still not sent
    // Lifted before the second send so that G009 can be stored. It also makes the last check
    // meaningful: G008 keeps state 9 because it was not sent, not because its save was refused.
    quito_rechazo("CONOCIMIENTOS", "update");
    quito_rechazo("CONOC_ASOC", "delete");
    relay->respuesta(kManif, 200, respuesta_dna({aso_dna("1450", "9", "C-1", "2024", "5")}));
    QTest::mouseClick(otra->enviows, Qt::LeftButton);
    const QJsonArray p = posts(kManif);
    ASSERT_EQ(p.size(), 1);
    const QByteArray doc = descomprimo(subido(p.at(0).toObject(), "MANIF.xml"), "MANIF.xml");
    EXPECT_TRUE(doc.contains("C-1"));
    EXPECT_FALSE(doc.contains("B-1"));
    EXPECT_EQ(aso(g9, 0)->estado, 3);
    EXPECT_EQ(aso(g8, 0)->estado, 9);
}

// The check for ticked rows has to come before a transaction number is taken, so an empty send
// uses up no number. The button stays enabled, and the user can tick rows and try again.
TEST_P(EnvioAsociaciones, SinFilasMarcadasNoSeNumeraNiSeEnviaNada)
{
    preparo_certificado();
    preparo_relay();
    guia_con_asociaciones("G007", 7, {{1, "A-1", 2024, 3, "A"}});
    auto w = ventana();
    // what goes is what is ticked; the fill chooses no row for the user
    EXPECT_TRUE(w->lista->selectedItems().isEmpty());
    w->DesmarcarTodos1->trigger();
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    EXPECT_EQ(avisos(), QStringList({"No hay asociaciones marcadas: no se envio nada."}));
    EXPECT_TRUE(w->enviows->isEnabled());
    EXPECT_TRUE(posts(kManif).isEmpty());
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 0);
    w->MarcarTodos1->trigger();
    EXPECT_EQ(w->lista->topLevelItem(0)->checkState(0), Qt::Checked);
}

TEST_P(EnvioAsociaciones, UnaAsociacionQueYaNoEstaEnSuGuiaNoSeEnvia)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia_con_asociaciones("G007", 7, {{1, "A-1", 2024, 3, "A"}, {1, "A-2", 2024, 4, "A"}});
    relay->respuesta(kManif, 200, respuesta_dna({aso_dna("1450", "7", "A-1", "2024", "3")}));
    auto w = ventana();
    // another office removes the second one after the list was filled
    {
        // Works on its own copy of the waybill, so the open window still shows two rows while the
        // database holds one association.
        auto c = leo(id);
        c->Asoc->Delete(1);
        ASSERT_GT(c->salvo(), 0);
    }
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    // The missing association is reported on its own row and does not stop the send: the other one
    // goes and its answer is stored.
    EXPECT_EQ(w->lista->topLevelItem(1)->text(4), "La asociacion ya no esta en la guia: no se envio");
    const QJsonArray enviados = posts(kManif);
    ASSERT_EQ(enviados.size(), 1);
    TXmlDoc d;
    verifico_documento(descomprimo(subido(enviados.at(0).toObject(), "MANIF.xml"), "MANIF.xml"), d);
    EXPECT_EQ(aso(id, 0)->estado, 3);
}

TEST_P(EnvioAsociaciones, RespuestasQueNoSirvenNoCambianNada)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia_con_asociaciones("G007", 7, {{1, "A-1", 2024, 3, "A"}});
    // Each case gives the relay's status and body, the message the user must see and whether a
    // debt must remain. The message in the last column's sense is lost only when no usable customs
    // answer came back.
    const struct {
        const char* caso;
        int estado;
        QByteArray cuerpo;
        QString mensaje;
        // the relay took the message whole without a customs answer: it may
        // have been accepted, and stays owed to be asked for again
        bool en_proceso;
    } casos[] = {
        {"no es XML", 200, "no es XML", "No se recibio respuesta Valida desde DNA", true},
        {"pagina de error", 500, "<html><body>Error</body></html>",
         "El relay " + relay->host() + " respondio con error (respuesta 500)", true},
        {"sin Respuestas", 200, "<RespuestaDAE/>", "La respuesta de DNA no trae Respuestas", true},
        {"mensaje sin referencias", 200,
         respuesta_dna({{"S", "0001", "Firma invalida", "Revise el certificado", {}, {}, true},
                        aso_dna("1450", "7", "A-1", "2024", "3")}),
         "Firma invalida - Revise el certificado", false},
    };
    for (const auto& c : casos) {
        // A debt left by the previous case would make the new window list the association unticked
        // and not send it, and this case would then test nothing.
        ejecuto("delete from ADEUDOS_DNA");
        relay->respuesta(kManif, c.estado, c.cuerpo);
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveSeg);
        auto w = ventana();
        QTest::mouseClick(w->enviows, Qt::LeftButton);
        const auto debe = doy_adeudo(TTipoAdeudo::asociacion, id, 0);
        EXPECT_EQ(debe.has_value(), c.en_proceso) << c.caso;
        EXPECT_EQ(avisos(), QStringList({c.en_proceso ? c.mensaje + " - " + texto_respuesta_perdida(debe->idTransaccion)
                                                      : c.mensaje}))
            << c.caso;
        EXPECT_EQ(aso(id, 0)->estado, 9) << c.caso;
        EXPECT_FALSE(aso(id, 0)->numerado) << c.caso;
    }
    ejecuto("delete from ADEUDOS_DNA");
    // Shuts the relay down, so the connection itself is refused. Unlike the cases above, the
    // message cannot have arrived.
    relay.reset();
    Mensajes::limpio();
    auto w = ventana();
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    // why nothing came back, not that customs' answer was no good
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos().first().startsWith("Sin respuesta del relay ")) << avisos().first().toStdString();
    EXPECT_TRUE(avisos().first().contains("el servidor rechazo la conexion")) << avisos().first().toStdString();
    EXPECT_EQ(aso(id, 0)->estado, 9);
    // nothing reached customs: nothing is owed
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::asociacion, id, 0).has_value());
}

TEST_P(EnvioAsociaciones, EnDesarrolloElTituloLoDice)
{
    // Must be set before the window is built: the title is checked straight after construction,
    // without loading a manifest.
    desa(1);
    Tenvio_dna_aso w(*g::manifiesto, *g::conocimiento);
    EXPECT_EQ(w.windowTitle(), "Envio de Asociaciones a Aduana (DESA)");
}

// Needs no database, so it runs once instead of per engine. Rows 0 and 1 are equal once blanks are
// trimmed, and the last one, 1, wins. Changing the year to 2023 gives row 3 and the waybill to 12
// gives row 2; a year or series found in no row gives -1.
TEST(BuscoAsociacion, LaUltimaFilaIgualConElNumeroSinBlancos)
{
    QList<TRegistro> filas;
    auto fila = [](int dna, const QString& doc, int ano, int serie) {
        TRegistro r;
        r.NroDna = dna;
        r.NroDoc = doc;
        r.AnoDocumento = ano;
        r.SerieDocumento = serie;
        return r;
    };
    filas << fila(7, "A-1", 2024, 3) << fila(7, " A-1  ", 2024, 3) << fila(12, "A-1", 2024, 3) << fila(7, "A-1", 2023, 3);
    EXPECT_EQ(busco_asociacion(filas, 7, "A-1", 2024, 3), 1);
    EXPECT_EQ(busco_asociacion(filas, 7, "A-1", 2023, 3), 3);
    EXPECT_EQ(busco_asociacion(filas, 12, "A-1", 2024, 3), 2);
    EXPECT_EQ(busco_asociacion(filas, 7, "A-1", 2022, 3), -1);
    EXPECT_EQ(busco_asociacion(filas, 7, "A-1", 2024, 4), -1);
}

TEST_P(EnvioAsociaciones, ConElInterruptorDeDepuracionGuardaLasCopiasYPregunta)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia_con_asociaciones("G007", 7, {{1, "A-1", 2024, 3, "A"}});
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    QDir().mkpath(carpeta_depuracion_envio());
    // Its mere existence turns the debug mode on; it is left empty.
    QFile interruptor(archivo_depuracion_envio());
    ASSERT_TRUE(interruptor.open(QIODevice::WriteOnly));
    interruptor.close();
    relay->respuesta(kManif, 200, respuesta_dna({aso_dna("1450", "7", "A-1", "2024", "3")}));

    auto w = ventana();
    // Queues a "no" for the question that debug mode asks before sending. It must be set before
    // the click, which runs the whole send.
    Mensajes::proxima_respuesta(false);
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    EXPECT_EQ(avisos(), QStringList({"¿Continuar con el proceso?"}));
    EXPECT_TRUE(posts(kManif).isEmpty());
    // The unsigned copy is written before the question is asked, so it exists even though the user
    // declined and nothing was posted.
    QFile sin_firmar(carpeta_depuracion_envio() + "/courierASO.xml");
    ASSERT_TRUE(sin_firmar.open(QIODevice::ReadOnly));
    const QByteArray copia = sin_firmar.readAll();
    EXPECT_TRUE(copia.contains("<DocumentoNumero>A-1</DocumentoNumero>"));
    EXPECT_FALSE(copia.contains("Signature"));
    EXPECT_EQ(aso(id, 0)->estado, 9);

    Mensajes::limpio();
    Mensajes::proximo_texto(kClaveSeg);
    auto otra = ventana();
    Mensajes::proxima_respuesta(true);
    QTest::mouseClick(otra->enviows, Qt::LeftButton);
    ASSERT_EQ(posts(kManif).size(), 1) << Mensajes::textos().join(" | ").toStdString();
    // The copy is checked with an independent tool, xmlsec1, against the signer's certificate and
    // its authority, so an error shared by the program's own signing and checking would not go
    // unnoticed.
    QFile firmado(carpeta_depuracion_envio() + "/courierEnvio.xml");
    ASSERT_TRUE(firmado.open(QIODevice::ReadOnly));
    EXPECT_TRUE(verifico_con_xmlsec1(firmado.readAll(), titular.certificado, fabrica->autoridad()).ok());
    QFile respuesta(carpeta_depuracion_envio() + "/CourierResp.xml");
    ASSERT_TRUE(respuesta.open(QIODevice::ReadOnly));
    EXPECT_TRUE(respuesta.readAll().contains("<Codigo>1450</Codigo>"));
    EXPECT_EQ(aso(id, 0)->estado, 3);
}

// The window listed an association that another station sent meanwhile
// (customs accepted it there): it is not sent again, the user reads so in one
// message, and the list is read again.
TEST_P(EnvioAsociaciones, UnaVentanaViejaNoEnviaLaAsociacionQueOtraEstacionEnvio)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia_con_asociaciones("G008", 8, {{1, "A-1", 2024, 3, "A"}});
    relay->respuesta(kManif, 200, respuesta_dna({aso_dna("1450", "8", "A-1", "2024", "3")}));
    auto w = ventana();
    ASSERT_EQ(w->lista->topLevelItemCount(), 1);
    {
        // A separate connection changes the row behind the window's back, which leaves the list on
        // screen out of date.
        auto otra = otra_conexion();
        TQndQuery q(otra.get());
        // State 1 with an empty operation takes the association out of those to send, so the check
        // made at send time must find it in the database and not in the list.
        ejecuto_sentencia(q, {QStringLiteral("update CONOC_ASOC set estado=1, operacion='' where idcono=%1").arg(id)});
    }
    Mensajes::limpio();
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    EXPECT_TRUE(posts(kManif).isEmpty());
    const QStringList dichos = Mensajes::textos();
    ASSERT_EQ(dichos.filter("No se enviaron ").size(), 1) << dichos.join(" | ").toStdString();
    EXPECT_TRUE(dichos.filter("No se enviaron ").first().contains("A-1")) << dichos.join(" | ").toStdString();
    // Since nothing was sent, no debt may be recorded either; one would block the association for
    // an answer that will not come.
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 0);
    // read again: it is no longer one to send
    EXPECT_EQ(w->lista->topLevelItemCount(), 0);
}
