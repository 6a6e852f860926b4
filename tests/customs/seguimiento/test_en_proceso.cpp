// "Mensajes en Proceso" and "Actualizacion Manifiesto DNA": the re-query of a
// message in process posted signed to the relay stand-in, and the manifest's
// numbering downloaded from the maker's services stand-in, on both engines.

#include "seguimiento_comun.h"

#include "Cou_Log_Respuestas.h"
#include "FrmEnProceso.h"
#include "ListViewEx.h"
#include "cou_adeudos.h"
#include "cou_conoc_listas.h"
#include "cou_errores.h"
#include "cou_respuestas_dna.h"
#include "envio_dna.h"
#include "ob_dex.h"
#include "proceso_actualiz.h"
#include "respuesta_envio.h"

#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kCourier = QStringLiteral("/soap/ascourier.exe");
const QString kTransaccion = QStringLiteral("AB120000001234");

EntradaDna guia_dna(const QString& codigo, const QString& numero, int dna = 0, const QString& tipo = "A")
{
    return {tipo, codigo, "Descripcion " + codigo, "Ayuda " + codigo,
            {{"NUMEROGUIA", numero}, {"NUMEROGUIADNA", QString::number(dna)}, {"PREFIJOERROR", "G"}}};
}

class EnProceso : public PruebaSeguimiento {
protected:
    // A transaction of the manifest in process, with errors of two messages.
    void pendiente(const QString& transaccion = kTransaccion)
    {
        ASSERT_TRUE(g::manifiesto->agrego_en_proceso(id_manif, transaccion));
    }

    std::unique_ptr<TFrmEnProceso> ventana()
    {
        auto w = std::make_unique<TFrmEnProceso>(*g::manifiesto, *g::conocimiento);
        w->cargo_form();
        muestro(*w);
        return w;
    }

    // The window as the clerk uses it: the first transaction picked, then
    // "Procesar".
    std::unique_ptr<TFrmEnProceso> proceso_la_primera()
    {
        auto w = ventana();
        clic_fila(w->lista, w->lista->topLevelItem(0));
        QTest::mouseClick(w->procesar, Qt::LeftButton);
        return w;
    }

    // A new export declaration `nombre` (its waybill the same), holding the
    // Nro Dex `numero`/`anio` when `numero` is not 0; its code.
    int declaracion(const QString& nombre, int numero = 0, int anio = 2024)
    {
        __DEX d(db.get());
        d.inicializo();
        d.Nombre = nombre;
        d.NumeroGuia = nombre;
        d.Operacion = "A";
        d.DeclaracionNumero = numero;
        d.DeclaracionAno = numero ? anio : 0;
        d.salvo();
        return d.codigo;
    }

    // A numbered waybill `numero` of the manifest whose one association, the
    // document `documento`, is to be sent as new; its id.
    int guia_con_asociacion(const QString& numero, const QString& documento)
    {
        const int id = guia(numero, [](__conocimiento& c) {
            c.NumeroDNA = 7;
            c.Numerado = true;
            c.estado = 3;
        });
        auto c = leo(id);
        __asociacion* a = c->Asoc->add();
        a->tipo_doc = 1;
        a->numero_doc = documento;
        a->operacion = "A";
        a->estado = 9;
        EXPECT_GT(c->salvo(), 0);
        return id;
    }

    int errores(int id, int mensaje)
    {
        return entero(QStringLiteral("select count(*) from ERRORES where tipo='G' and id=%1 and mensaje=%2")
                          .arg(id)
                          .arg(mensaje));
    }
};

KORVANDA_MOTORES(EnProceso);

class ActualizoManifiesto : public PruebaSeguimiento {
protected:
    struct Fila {
        QString ruc, courier, estado, numero, dna;
    };
    static QByteArray datos(const QList<Fila>& filas)
    {
        QString t = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><MANIFIESTO><FILA_MANIFIESTO><CONOCIMIENTO>";
        for (const Fila& f : filas)
            t += "<ROW><CGRucAgeCar>" + f.ruc + "</CGRucAgeCar><CGCourier>" + f.courier + "</CGCourier><CGConEst>" +
                 f.estado + "</CGConEst><CGNroCon>" + f.numero + "</CGNroCon><CGNroConDNA>" + f.dna +
                 "</CGNroConDNA></ROW>";
        return a_latin1(t + "</CONOCIMIENTO></FILA_MANIFIESTO></MANIFIESTO>");
    }

    // The manifest's stored state and numbered flag, as "estado/numerado".
    QString guardado()
    {
        const QString donde = " from MANIFIESTOS where id=" + QString::number(id_manif);
        return QString::number(entero("select estado" + donde)) + "/" + QString::number(entero("select numerado" + donde));
    }

    // The window as the main window opens it, run to its end.
    std::unique_ptr<Tproceso_actualiz> abro()
    {
        auto w = std::make_unique<Tproceso_actualiz>(*g::manifiesto, *g::conocimiento);
        w->clave = clave_manifiesto_dna(*g::manifiesto);
        w->id_manif = id_manif;
        muestro(*w);
        QApplication::processEvents();
        return w;
    }
};

KORVANDA_MOTORES(ActualizoManifiesto);

} // namespace

// ---------------------------------------------------------------- message numbers

TEST(NroMensaje, LosUltimosDiezDigitosDeLaTransaccion)
{
    const struct {
        const char* transaccion;
        int numero;
    } casos[] = {{"AB120000001234", 1234}, {"ABCDE0000001234", 1234}, {"X0000000057", 57},
                 {"AB12000000123", 2000000123},{"AB12", 12},               {"ABCD", 0},
                 {"", 0},                  {"AB125678901234", 0} /* beyond a message number */};
    for (const auto& c : casos)
        EXPECT_EQ(nro_mensaje_de_transaccion(QString::fromLatin1(c.transaccion)), c.numero) << c.transaccion;
}

// ---------------------------------------------------------------- the re-query

TEST_P(EnProceso, ListaLasTransaccionesYExigeUnaSeleccionada)
{
    pendiente("AB120000000002");
    pendiente(kTransaccion);
    auto w = ventana();
    EXPECT_EQ(w->windowTitle(), "Mensajes en Proceso");
    EXPECT_EQ(textos_columna(w->lista, 0), QStringList({"AB120000000002", kTransaccion}));
    EXPECT_EQ(textos_columna(w->lista, 3), QStringList({"1234 - 15/03/2024", "1234 - 15/03/2024"}));
    EXPECT_EQ(w->lista->topLevelItem(0)->text(1), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_FALSE(w->barra->isVisible());

    // the fill chooses nothing for the user: "Procesar" asks to choose
    EXPECT_TRUE(w->lista->selectedItems().isEmpty());
    EXPECT_EQ(fila_elegida(w->lista), nullptr);
    QTest::mouseClick(w->procesar, Qt::LeftButton);
    EXPECT_EQ(avisos(), QStringList({"Debe seleccionar el envio a procesar"}));
    EXPECT_TRUE(w->procesar->isEnabled());

    // nor does a row left current once its choice is cleared
    clic_fila(w->lista, w->lista->topLevelItem(1));
    w->lista->clearSelection();
    ASSERT_EQ(w->lista->currentItem(), w->lista->topLevelItem(1));
    Mensajes::limpio();
    QTest::mouseClick(w->procesar, Qt::LeftButton);
    EXPECT_EQ(avisos(), QStringList({"Debe seleccionar el envio a procesar"}));
    EXPECT_TRUE(w->procesar->isEnabled());
}

// The transaction chosen was asked about and settled from another station
// while this list still showed it: it is named, nothing is posted, its row
// goes, and the other transaction can still be asked about.
TEST_P(EnProceso, LaTransaccionQueOtroPuestoProcesoSeNombraYNoSeConsulta)
{
    preparo_certificado();
    preparo_relay();
    pendiente("AB120000000002");
    pendiente(kTransaccion);
    auto w = ventana();
    clic_fila(w->lista, fila_con(w->lista, kTransaccion));
    {
        auto otra = otra_conexion();
        TQndQuery q(otra.get());
        q.SQL = QStringList{"delete from PENDIENTES where idtransaccion='" + kTransaccion + "'"};
        q.ExecSQL();
    }
    QTest::mouseClick(w->procesar, Qt::LeftButton);
    EXPECT_EQ(avisos(), QStringList({"La transaccion " + kTransaccion +
                                     " ya no esta en proceso (fue procesada desde otro puesto) y no se consulto."}));
    EXPECT_TRUE(relay->peticiones().isEmpty()) << QJsonDocument(relay->peticiones()).toJson().left(600).toStdString();
    EXPECT_EQ(textos_columna(w->lista, 0), QStringList({"AB120000000002"}));
    EXPECT_EQ(fila_elegida(w->lista), nullptr);
    EXPECT_TRUE(w->procesar->isEnabled());
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1);
}

// A transaction that owes only declaration numbers and association
// acceptances customs gave is settled here from its owed records, without
// asking customs: each stored in its document by its id, and what cannot be
// stored named and kept.
TEST_P(EnProceso, LosNumerosConocidosDeDexYAsociacionesSeGuardanSinConsultar)
{
    preparo_relay();
    const QString tx = kCasillaSeg + "0000000031";
    const int conocida = declaracion("D1");
    const int sin_numero = declaracion("D2");
    const int id_guia = guia_con_asociacion("G001", "A-1");
    debe(TTipoAdeudo::dex, conocida, tx, "102/2024", "D1");
    debe(TTipoAdeudo::dex, sin_numero, tx, "", "D2");
    debe(TTipoAdeudo::asociacion, id_guia, tx, "Alta aceptada", "G001 - A-1");

    auto w = ventana();
    ASSERT_EQ(textos_columna(w->lista, 0), QStringList({tx}));
    // the row names one of the documents the transaction owes
    EXPECT_TRUE(QStringList({"D1 (Dna: 102/2024)", "D2 (respuesta pendiente)", "G001 - A-1 (Dna: Alta aceptada)"})
                    .contains(w->lista->topLevelItem(0)->text(3)))
        << w->lista->topLevelItem(0)->text(3).toStdString();
    clic_fila(w->lista, w->lista->topLevelItem(0));
    QTest::mouseClick(w->procesar, Qt::LeftButton);
    EXPECT_TRUE(posts(kCourier).isEmpty());
    // the one nobody knows the number of: said as it is, its number asked
    // for (none typed here), and nothing released
    EXPECT_EQ(avisos(), QStringList({"Se guardo lo que DNA respondio en: D1 (Dna: 102/2024), G001 - A-1 (Dna: Alta aceptada)",
                                     "Siguen pendientes de la transaccion " + tx + ", y no se vuelven a enviar: D2 "
                                     "(respuesta pendiente): no llego la respuesta de DNA: DNA pudo haberle dado un numero. "
                                     "Si confirmo con DNA que no los registro, liberelos con \"Liberar\"."}));
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA_LIBERADOS where tipo='D'"), 0);
    __DEX d(db.get());
    ASSERT_TRUE(d.cargo(conocida));
    EXPECT_EQ(d.DeclaracionNumero, 102);
    EXPECT_EQ(d.DeclaracionAno, 2024);
    EXPECT_EQ(d.Operacion, "");
    EXPECT_EQ(d.numerado, QDate::currentDate().toString("yyyyMMdd"));
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, conocida).has_value());
    auto c = leo(id_guia);
    EXPECT_TRUE(c->Asoc->get_item(0)->numerado);
    EXPECT_EQ(c->Asoc->get_item(0)->estado, 3);
    EXPECT_EQ(c->Asoc->get_item(0)->operacion, "");
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::asociacion, id_guia).has_value());
    ASSERT_TRUE(d.cargo(sin_numero));
    EXPECT_EQ(d.Operacion, "A");
    EXPECT_TRUE(doy_adeudo(TTipoAdeudo::dex, sin_numero).has_value());
    EXPECT_EQ(w->lista->topLevelItemCount(), 1);

    // a number typed that customs could not have given is not taken
    // typed in the declaration by a program of before
    ejecuto_como_respuesta(TTipoAdeudo::dex, sin_numero,
                           "update DEX00001 set declaracionnumero=103, declaracionano=24 where codigo=" + QString::number(sin_numero));
    Mensajes::limpio();
    {
        auto w2 = ventana();
        clic_fila(w2->lista, w2->lista->topLevelItem(0));
        QTest::mouseClick(w2->procesar, Qt::LeftButton);
        ASSERT_GE(avisos().size(), 1);
        EXPECT_EQ(avisos().first(), "Siguen pendientes de la transaccion " + tx + ", y no se vuelven a enviar: D2 (respuesta "
                                    "pendiente): el Nro Dex ingresado en la declaracion (103/24) no es un numero de DNA: el "
                                    "año va de 2000 a " +
                                        QString::number(QDate::currentDate().year() + 1) +
                                        "; corrijalo y vuelva a procesar. Si confirmo con DNA que no los registro, liberelos "
                                        "con \"Liberar\".");
        EXPECT_TRUE(doy_adeudo(TTipoAdeudo::dex, sin_numero).has_value());
    }
    // its number typed in the declaration: the record is cleared, the transaction goes
    ejecuto_como_respuesta(TTipoAdeudo::dex, sin_numero,
                           "update DEX00001 set declaracionnumero=103, declaracionano=2024 where codigo=" + QString::number(sin_numero));
    Mensajes::limpio();
    auto otra = ventana();
    clic_fila(otra->lista, otra->lista->topLevelItem(0));
    QTest::mouseClick(otra->procesar, Qt::LeftButton);
    // a number the clerk typed is told as the clerk's, not as customs' answer
    EXPECT_EQ(avisos(), QStringList({QString::fromUtf8("Se guardó el número que usted ingresó en: D2 (Nro Dex 103/2024). "
                                                       "Queda anotado con su usuario.")}));
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, sin_numero).has_value());
    EXPECT_EQ(otra->lista->topLevelItemCount(), 0);
    EXPECT_TRUE(posts(kCourier).isEmpty());
}

TEST_P(EnProceso, ReconsultaFirmadaSinObjetoQueNumeraYBorraSoloErroresAnteriores)
{
    preparo_certificado();
    preparo_relay();
    desa(1);
    const int id = guia("G001");
    const int otra = guia("G002", [](__conocimiento& c) { c.tipo_registro = "B"; c.NumeroDNA = 55; c.Numerado = true; });
    // a waybill of the same number in another manifest stays as it is
    const int ajena = guia("G001", {}, manifiesto("9999", 0, QDate(2024, 3, 16)));
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));
    g::errores->alta_error("G", id, 1233, 100, "viejo", "S");
    g::errores->alta_error("G", id, 1234, 101, "de este mensaje", "S");
    g::errores->alta_error("G", id, 1235, 102, "de un mensaje posterior", "S");
    pendiente();
    relay->respuesta(kCourier + "/desa", 200,
                     respuesta_dna({guia_dna("2472", "G001", 4321), guia_dna("2472", "G002", 0),
                                    guia_dna("2472", "G404", 99)}));

    auto w = proceso_la_primera();
    // a number no waybill of the office can take is told, never passed over
    EXPECT_EQ(avisos(), QStringList({"No se encontro la guia G404 (Dna: 99) de la transaccion " + kTransaccion +
                                     ": el numero DNA no se guardo."}));
    EXPECT_FALSE(w->procesar->isEnabled());
    EXPECT_FALSE(w->barra->isVisible());

    const QJsonArray enviados = posts(kCourier + "/desa");
    ASSERT_EQ(enviados.size(), 1) << QJsonDocument(relay->peticiones()).toJson().left(600).toStdString();
    TXmlDoc d;
    verifico_documento(subido(enviados.at(0).toObject(), "COURIER.xml"), d);
    EXPECT_EQ(d.raiz().hijo("CodigoIntercambio").texto(), "WS_COURIER");
    EXPECT_EQ(d.raiz().hijo("NroTransaccion").texto(), kTransaccion);
    EXPECT_EQ(d.raiz().hijo("IdDocumento").texto(), kRucSeg);
    EXPECT_TRUE(d.raiz().hijo("Objeto").es_nulo());

    const auto c = leo(id);
    EXPECT_EQ(c->estado, 3);
    EXPECT_TRUE(c->Numerado);
    EXPECT_EQ(c->NumeroDNA, 4321);
    EXPECT_EQ(c->tipo_registro, "");
    EXPECT_EQ(c->validoFecha, 0); // the re-query does not mark the consignee's date
    const auto b = leo(otra);
    EXPECT_EQ(b->estado, 0);
    EXPECT_FALSE(b->Numerado);
    EXPECT_EQ(b->NumeroDNA, 0);
    EXPECT_EQ(leo(ajena)->estado, 9);
    EXPECT_EQ(leo(ajena)->NumeroDNA, 0);
    EXPECT_EQ(errores(id, 1233), 0);
    EXPECT_EQ(errores(id, 1234), 1);
    EXPECT_EQ(errores(id, 1235), 1);
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 3);
    // G404's number, which no waybill of the office holds, was told: with
    // nothing of it owed, the transaction is in process no more
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
    EXPECT_EQ(w->lista->topLevelItemCount(), 0);
    ASSERT_EQ(g::Courier_Log_Resp->Count(), 2);
    EXPECT_EQ(g::Courier_Log_Resp->get_item(0)->Conocimiento, "G001");
}

// The customs number of a waybill whose save failed is only in this answer:
// the transaction stays in process to be asked again, and the user is told.
TEST_P(EnProceso, UnaGuiaQueNoSeGrabaDejaLaTransaccionEnProceso)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia("G001");
    const int otra = guia("G002");
    pendiente();
    rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'G002'");
    relay->respuesta(kCourier, 200, respuesta_dna({guia_dna("2472", "G001", 4321), guia_dna("2472", "G002", 99)}));
    Mensajes::proximo_texto(kClaveSeg);
    auto w = proceso_la_primera();
    EXPECT_TRUE(avisos().contains("No se pudo guardar la respuesta de DNA en las guias G002 (Dna: 99): la transaccion " +
                                  kTransaccion + " queda en proceso para volver a consultarla."))
        << avisos().join(" | ").toStdString();
    EXPECT_EQ(leo(id)->NumeroDNA, 4321);
    EXPECT_EQ(leo(otra)->NumeroDNA, 0);
    EXPECT_EQ(leo(otra)->estado, 9);
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1);
    // G002 is still owed: the manifest is not done
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2);
    // the answer log says what was not stored
    EXPECT_EQ(g::Courier_Log_Resp->agrego("G002")->Lista->get_item(0)->Desc,
              "Descripcion 2472 - No se pudo guardar la respuesta en la guia - Numero DNA sin guardar: 99");

    // mended, the same re-query numbers it and the transaction is done
    quito_rechazo("CONOCIMIENTOS", "update");
    Mensajes::limpio();
    Mensajes::proximo_texto(kClaveSeg);
    w = ventana();
    clic_fila(w->lista, w->lista->topLevelItem(0));
    QTest::mouseClick(w->procesar, Qt::LeftButton);
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join(" | ").toStdString();
    EXPECT_EQ(leo(otra)->NumeroDNA, 99);
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 3);
}

TEST_P(EnProceso, PendienteErrorYCasillaLarga)
{
    preparo_certificado();
    preparo_relay();

    g::configuracion->casilla = "ABCDE";
    g::configuracion->salvo();
    const int id = guia("G001");
    const int mala = guia("G002");
    g::errores->alta_error("G", mala, 1235, 7, "de un mensaje posterior", "S");
    const QString transaccion = "ABCDE0000001234";
    pendiente(transaccion);
    relay->respuesta(kCourier, 200,
                     respuesta_dna({guia_dna("2471", "G001"), guia_dna("1520", "G002", 0, "S"),
                                    guia_dna("1520", "G002", 0, "S")}));
    auto w = proceso_la_primera();
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join(" | ").toStdString();
    EXPECT_EQ(leo(id)->estado, 5);
    EXPECT_EQ(leo(id)->tipo_registro, "");
    EXPECT_EQ(leo(mala)->estado, 4);
    // message 1234 read from the last ten digits: the later message's error stays
    EXPECT_EQ(errores(mala, 1235), 1);
    EXPECT_EQ(errores(mala, 1234), 2);
    EXPECT_EQ(entero("select count(*) from DUA00047 where codigo=1520"), 1);
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 3);
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
}

TEST_P(EnProceso, LoQueNoEsRespuestaNoCambiaNadaYLaTransaccionSigue)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia("G001");
    pendiente();
    const struct {
        const char* caso;
        int estado;
        QByteArray cuerpo;
        QString mensaje;
    } casos[] = {
        {"sigue en proceso", 200,
         respuesta_dna({{"S", "DD13", "Mensaje en proceso", "", {{"NUMEROGUIA", ""}}}}), "Mensaje aun en Proceso"},
        {"no es XML", 200, "esto no es XML", "No se recibio respuesta desde DNA"},
        {"sin Respuestas", 200, "<RespuestaDAE><Otra/></RespuestaDAE>", "La respuesta de DNA no trae Respuestas"},
        {"error 500 con una pagina", 500, "<html><body>Internal error</body></html>",
         "El relay " + relay->host() + " respondio con error (respuesta 500)"},
        {"mensaje sin referencias", 200,
         respuesta_dna({{"S", "0001", "Firma invalida", "Revise el certificado", {}, {}, true},
                        guia_dna("1520", "G001", 0, "S")}),
         "Firma invalida - Revise el certificado"},
    };
    for (const auto& c : casos) {
        relay->respuesta(kCourier, c.estado, c.cuerpo);
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveSeg);
        auto w = proceso_la_primera();
        EXPECT_EQ(avisos(), QStringList({c.mensaje})) << c.caso;
        EXPECT_EQ(leo(id)->estado, 9) << c.caso;
        EXPECT_EQ(leo(id)->NumeroDNA, 0) << c.caso;
        EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1) << c.caso;
    }
    // the relay down
    relay.reset();
    Mensajes::limpio();
    Mensajes::proximo_texto(kClaveSeg);
    auto w = proceso_la_primera();
    // why nothing came back, not that customs did not answer
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos().first().startsWith("Sin respuesta del relay ")) << avisos().first().toStdString();
    EXPECT_TRUE(avisos().first().contains("el servidor rechazo la conexion")) << avisos().first().toStdString();
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1);
    // the window's end says nothing was numbered, why and where to mend it
    EXPECT_EQ(w->fin_envio->text(), "Envio con fallas: no se numero nada. Causa: " + avisos().first() +
                                        ". Revise Configuracion > Envios a DNA > Servidor.");
}

// A number after a message-level answer is stored all the same; the
// transaction stays in process, as the message-level answer says.
TEST_P(EnProceso, UnNumeroDespuesDeUnMensajeSinReferenciasSeGuarda)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia("G001");
    const int otra = guia("G002");
    pendiente();
    relay->respuesta(kCourier, 200,
                     respuesta_dna({{"S", "0001", "Firma invalida", "Revise el certificado", {}, {}, true},
                                    guia_dna("1520", "G002", 0, "S"), guia_dna("2472", "G001", 5)}));
    Mensajes::proximo_texto(kClaveSeg);
    auto w = proceso_la_primera();
    EXPECT_EQ(avisos(), QStringList({"Firma invalida - Revise el certificado"}));
    EXPECT_EQ(leo(id)->estado, 3);
    EXPECT_EQ(leo(id)->NumeroDNA, 5);
    // what is not a number is not read after it
    EXPECT_EQ(leo(otra)->estado, 9);
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1);
}

// The re-query resolves each waybill the transaction owes a number to, by its
// id wherever it is now: a letterless one numbered as the send numbers it,
// one moved to another manifest numbered there, one deleted named with its
// number and kept owed, and one owed without number that the whole answer
// does not name released to be sent again.
TEST_P(EnProceso, ReconsultaGuardaCadaNumeroAdeudadoDondeEsteLaGuia)
{
    preparo_certificado();
    preparo_relay();
    const int sin_letra = guia("G001", [](__conocimiento& c) { c.tipo_registro.clear(); });
    const int movida = guia("G002");
    const int borrada = guia("G003");
    const int libre = guia("G004");
    const int otro_manif = manifiesto("9999", 0, QDate(2024, 3, 16));
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));
    pendiente();
    // moved and deleted by a program that did not keep the rule, before the
    // database kept it
    ejecuto(QStringLiteral("update CONOCIMIENTOS set manifiesto=%1 where id=%2").arg(otro_manif).arg(movida));
    ejecuto(QStringLiteral("delete from CONOCIMIENTOS where id=%1").arg(borrada));
    adeudo_guia(sin_letra, kTransaccion, "", "G001");
    adeudo_guia(movida, kTransaccion, "77", "G002");
    adeudo_guia(borrada, kTransaccion, "88", "G003");
    adeudo_guia(libre, kTransaccion, "", "G004");
    relay->respuesta(kCourier, 200,
                     respuesta_dna({guia_dna("2472", "G001", 4321), guia_dna("2472", "G002", 77),
                                    guia_dna("2472", "G003", 88)}));
    Mensajes::proximo_texto(kClaveSeg);
    auto w = ventana();
    ASSERT_EQ(textos_columna(w->lista, 0), QStringList({kTransaccion}));
    clic_fila(w->lista, w->lista->topLevelItem(0));
    QTest::mouseClick(w->procesar, Qt::LeftButton);

    const auto a = leo(sin_letra);
    EXPECT_EQ(a->estado, 3);
    EXPECT_TRUE(a->Numerado);
    EXPECT_EQ(a->NumeroDNA, 4321);
    const auto b = leo(movida);
    EXPECT_EQ(b->NumeroDNA, 77);
    EXPECT_EQ(b->estado, 3);
    EXPECT_EQ(b->manifiesto, otro_manif);
    EXPECT_EQ(leo(libre)->estado, 9);
    EXPECT_EQ(avisos(), QStringList({"No se encontro la guia G003 (Dna: 88) de la transaccion " + kTransaccion +
                                     ": el numero DNA no se guardo.\n"
                                     "DNA no numero en la transaccion " + kTransaccion +
                                     " las guias G004: quedan para enviar."}));
    // only G003's number is still owed, and its transaction in process
    EXPECT_EQ(valor("select documento from ADEUDOS_DNA"), QString::number(borrada));
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA"), "88");
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 1);
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1);
}

// A re-query that gives another number than the one owed stores neither:
// both are named, and the user decides; a re-query whose answer does not
// settle a waybill (customs does not know the transaction) leaves it owed
// until the user, told what follows, releases it. Each choice is kept.
TEST_P(EnProceso, OtroNumeroOTransaccionDesconocidaLosResuelveElUsuarioYQuedaConstancia)
{
    preparo_certificado();
    preparo_relay();
    const int con_numero = guia("G001");
    const int sin_numero = guia("G002");
    pendiente();
    adeudo_guia(con_numero, kTransaccion, "500", "G001");
    adeudo_guia(sin_numero, kTransaccion, "", "G002");
    // customs answers another number for G001, and does not know G002
    relay->respuesta(kCourier, 200,
                     respuesta_dna({guia_dna("2472", "G001", 501),
                                    {"S", "0107", "Transaccion inexistente", "No se encontro la transaccion", {}, {}, true}}));
    Mensajes::proximo_texto(kClaveSeg);
    // no to storing 501; G002 is named and not released: nothing changes
    Mensajes::proxima_respuesta(false);
    proceso_la_primera();
    const QStringList dichos = avisos();
    EXPECT_TRUE(dichos.contains("Transaccion inexistente - No se encontro la transaccion")) << dichos.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(dichos.cbegin(), dichos.cend(), [](const QString& t) {
        return t.contains("DNA responde ahora el numero 501 para la guia G001 de la transaccion " + kTransaccion +
                          ", que tenia pendiente el numero 500: no se guardo ninguno.");
    })) << dichos.join(" | ").toStdString();
    EXPECT_TRUE(dichos.contains("DNA responde ahora el numero 501 para la guia G001 de la transaccion " + kTransaccion +
                                ", que tenia pendiente el numero 500 de una respuesta anterior.\n¿Guardar en la guia el "
                                "numero 501 que DNA responde ahora? Si no, la guia sigue pendiente y no se envia."))
        << dichos.join(" | ").toStdString();
    EXPECT_TRUE(dichos.contains("Las guias G002 siguen pendientes en la transaccion " + kTransaccion +
                                " y no se envian: DNA respondio: Transaccion inexistente - No se encontro la transaccion. Si "
                                "confirmo con DNA que no las registro, liberelas con \"Liberar\"."))
        << dichos.join(" | ").toStdString();
    EXPECT_EQ(dichos.filter("¿Liberar").size(), 0) << dichos.join(" | ").toStdString();
    EXPECT_EQ(leo(con_numero)->NumeroDNA, 0);
    EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, con_numero)->numero, "500");
    EXPECT_TRUE(doy_adeudo(TTipoAdeudo::guia, sin_numero));
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1);
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA_LIBERADOS"), 0);

    // yes to 501: stored and named; G002 only by "Liberar", with a reason:
    // both kept on record, with who released it
    Mensajes::limpio();
    Mensajes::proximo_texto(kClaveSeg);
    Mensajes::proxima_respuesta(true);
    auto w = proceso_la_primera();
    EXPECT_TRUE(doy_adeudo(TTipoAdeudo::guia, sin_numero));
    const QStringList dichos_si = avisos();
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    Mensajes::proximo_texto("DNA confirmo por telefono que no la registro");
    clic_fila(w->lista, fila_con(w->lista, kTransaccion));
    QTest::mouseClick(w->liberar, Qt::LeftButton);
    EXPECT_TRUE(dichos_si.contains("Se guardo el numero DNA 501 en la guia G001 (tenia pendiente el 500)."))
        << dichos_si.join(" | ").toStdString();
    // the release names the document, its transaction and the risk
    EXPECT_TRUE(avisos().contains("¿Liberar la guia G002 de la transaccion " + kTransaccion +
                                  " (respuesta pendiente) para enviarla de nuevo?\nDNA pudo haberla registrado con esa "
                                  "transaccion: si fue asi, al enviarla de nuevo quedara registrada dos veces. Hagalo solo "
                                  "si confirmo con DNA que no la registro."))
        << avisos().join(" | ").toStdString();
    const auto c = leo(con_numero);
    EXPECT_EQ(c->NumeroDNA, 501);
    EXPECT_EQ(c->estado, 3);
    EXPECT_TRUE(c->Numerado);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, con_numero));
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, sin_numero));
    EXPECT_EQ(valor("select motivo from ADEUDOS_DNA_LIBERADOS where documento=" + QString::number(con_numero)),
              "DNA respondio el numero 501 en lugar del 500; se guardo el 501 por decision del usuario");
    EXPECT_EQ(valor("select motivo from ADEUDOS_DNA_LIBERADOS where documento=" + QString::number(sin_numero)),
              "liberada por el usuario: DNA confirmo por telefono que no la registro");
    EXPECT_FALSE(valor("select usuario from ADEUDOS_DNA_LIBERADOS where documento=" + QString::number(sin_numero)).isEmpty());
    EXPECT_EQ(leo(sin_numero)->estado, 9);
}

// "In process" means something is owed: a transaction leaves the list and
// its record in process as soon as nothing of it is owed, whichever way that
// came about (a release, the clerk's choice, customs' answer), and the send
// window of its manifest warns no more. A choice keeps its transaction, the
// old and new number, who and why.
TEST_P(EnProceso, SinNadaAdeudadoLaTransaccionDejaDeEstarEnProceso)
{
    importo_certificado();
    preparo_relay();
    const struct Caso {
        const char* nombre;
        QString adeudado; // the number owed before ("" not known)
        int responde;     // the number the re-query's answer gives (0: no re-query, a release)
    } casos[] = {
        {"una liberacion", "", 0},
        {"una decision del usuario", "500", 501},
        {"una respuesta de DNA", "", 502},
    };
    int k = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ++k;
        const QString guia_k = QStringLiteral("G10%1").arg(k);
        const QString tx = kCasillaSeg + QStringLiteral("000000010%1").arg(k);
        const int id = guia(guia_k);
        pendiente(tx);
        adeudo_guia(id, tx, c.adeudado, guia_k);
        Mensajes::limpio();
        auto w = ventana();
        ASSERT_NE(fila_con(w->lista, tx), nullptr);
        clic_fila(w->lista, fila_con(w->lista, tx));
        if (c.responde == 0) {
            Mensajes::proxima_respuesta(true);
            Mensajes::proximo_texto("DNA confirmo que no la registro");
            QTest::mouseClick(w->liberar, Qt::LeftButton);
        } else {
            relay->respuesta(kCourier, 200, respuesta_dna({guia_dna("2472", guia_k, c.responde)}));
            Mensajes::proximo_texto(kClaveCert);
            // yes to the number customs gives now in place of the one owed
            Mensajes::proxima_respuesta(true);
            QTest::mouseClick(w->procesar, Qt::LeftButton);
            EXPECT_EQ(leo(id)->NumeroDNA, c.responde);
        }
        EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, id).has_value());
        EXPECT_EQ(fila_con(w->lista, tx), nullptr) << textos_columna(w->lista, 0).join(", ").toStdString();
        EXPECT_EQ(entero("select count(*) from PENDIENTES where idtransaccion='" + tx + "'"), 0);
        // nor listed when the window opens again
        EXPECT_EQ(fila_con(ventana()->lista, tx), nullptr);
    }
    // the clerk's choice is on record with its transaction
    EXPECT_EQ(valor("select anterior || '>' || nuevo || '|' || coalesce(idtransaccion, '') || '|' || motivo from "
                    "CAMBIOS_NUMERO_DNA where tipo='G' and nuevo='501'"),
              "0>501|" + kCasillaSeg + "0000000102|DNA respondio el numero 501 en lugar del 500; se guardo el 501 por "
                                       "decision del usuario");
    EXPECT_FALSE(valor("select usuario from CAMBIOS_NUMERO_DNA where nuevo='501'").isEmpty());
    Tenvio_dna envio;
    ASSERT_TRUE(envio.cargoform(id_manif));
    EXPECT_FALSE(envio.en_proceso->isVisibleTo(&envio));
}

// A start (and every opening of "Mensajes en Proceso" or of the send window)
// clears a record in process whose transaction owes nothing, whoever left
// it; one that still owes stays, and so does one of a program that kept no
// owed numbers, which only a re-query can settle.
TEST_P(EnProceso, UnInicioQuitaLoQueQuedoEnProcesoSinNadaAdeudado)
{
    const QString respondida = kCasillaSeg + "0000000201";
    const QString liberada = kCasillaSeg + "0000000202";
    const QString adeuda = kCasillaSeg + "0000000203";
    const QString de_antes = kCasillaSeg + "0000000204";
    for (const QString& tx : {respondida, liberada, adeuda, de_antes})
        pendiente(tx);
    ASSERT_TRUE(anoto_respuesta_dna(respondida, TTipoAdeudo::guia, "<RespuestaDAE><Respuestas/></RespuestaDAE>"));
    const int g1 = guia("G001");
    adeudo_guia(g1, liberada, "", "G001");
    libero_adeudo(*doy_adeudo(TTipoAdeudo::guia, g1), "liberada por el usuario: prueba");
    const int g2 = guia("G002");
    adeudo_guia(g2, adeuda, "", "G002");
    EXPECT_TRUE(termino_respuestas_anotadas(*g::conocimiento).isEmpty());
    EXPECT_EQ(valor("select idtransaccion from PENDIENTES order by idtransaccion"), adeuda);
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 2);
    EXPECT_EQ(entero("select count(*) from PENDIENTES where idtransaccion='" + de_antes + "'"), 1);

    // the send window of a manifest whose only message in process owes
    // nothing: no warning, and the record gone
    const int otro = manifiesto("5678", 0, QDate(2024, 3, 16));
    const QString sin_deuda = kCasillaSeg + "0000000205";
    ASSERT_TRUE(g::manifiesto->agrego_en_proceso(otro, sin_deuda));
    ASSERT_TRUE(anoto_respuesta_dna(sin_deuda, TTipoAdeudo::guia, "<RespuestaDAE><Respuestas/></RespuestaDAE>"));
    Tenvio_dna envio;
    ASSERT_TRUE(envio.cargoform(otro));
    EXPECT_FALSE(envio.en_proceso->isVisibleTo(&envio));
    EXPECT_EQ(entero("select count(*) from PENDIENTES where idtransaccion='" + sin_deuda + "'"), 0);
}

// What the clerk types is the clerk's: a number another declaration holds,
// or owes, or that the clerk just gave another one, is refused naming that
// declaration; what is stored is told as the clerk's, not as customs'
// answer, and kept with its transaction, who and why. An association's
// acceptance the clerk confirms is told the same way.
TEST_P(EnProceso, ElNumeroQueIngresaElUsuarioEsSuyoYNoSeRepite)
{
    preparo_relay();
    const int anio = QDate::currentDate().year();
    const auto nro = [anio](int n) { return QStringLiteral("%1/%2").arg(n).arg(anio); };
    const QString tx = kCasillaSeg + "0000000301";
    declaracion("D0", 7003, anio);
    const int d4 = declaracion("D4");
    debe(TTipoAdeudo::dex, d4, kCasillaSeg + "0000000300", nro(7010), "D4");
    QList<int> dex;
    for (const char* nombre : {"D1", "D2", "D3"}) {
        dex << declaracion(QString::fromLatin1(nombre));
        debe(TTipoAdeudo::dex, dex.last(), tx, "", QString::fromLatin1(nombre));
    }
    const QString sigue = "Siguen pendientes de la transaccion " + tx + ", y no se vuelven a enviar: ";
    const QString fin = ". Si confirmo con DNA que no los registro, liberelos con \"Liberar\".";
    const struct Ronda {
        QStringList tecleados;
        QStringList dichos;
    } rondas[] = {
        // D0's number, a new one, and the one just given to D2
        {{nro(7003), nro(7004), nro(7004)},
         {QString::fromUtf8("Se guardó el número que usted ingresó en: D2 (Nro Dex %1). Queda anotado con su usuario.")
              .arg(nro(7004)),
          sigue + QString::fromUtf8("D1 (respuesta pendiente): el Nro Dex %1 ya es de la declaración D0: no se guardó; "
                                    "ingrese el número que DNA dio a D1; D3 (respuesta pendiente): el Nro Dex %2 ya es "
                                    "de la declaración D2: no se guardó; ingrese el número que DNA dio a D3")
                      .arg(nro(7003), nro(7004)) +
              fin}},
        // the number customs gave D4 in another transaction, and one of its own
        {{nro(7010), nro(7005)},
         {QString::fromUtf8("Se guardó el número que usted ingresó en: D3 (Nro Dex %1). Queda anotado con su usuario.")
              .arg(nro(7005)),
          sigue + QString::fromUtf8("D1 (respuesta pendiente): el Nro Dex %1 ya es de la declaración D4 (DNA se lo dio en "
                                    "la transacción %2 y está pendiente de guardar): no se guardó; ingrese el número que "
                                    "DNA dio a D1")
                      .arg(nro(7010), kCasillaSeg + "0000000300") +
              fin}},
        {{nro(7006)},
         {QString::fromUtf8("Se guardó el número que usted ingresó en: D1 (Nro Dex %1). Queda anotado con su usuario.")
              .arg(nro(7006))}},
    };
    const auto proceso = [this](const QString& transaccion) {
        auto w = ventana();
        ASSERT_NE(fila_con(w->lista, transaccion), nullptr);
        clic_fila(w->lista, fila_con(w->lista, transaccion));
        QTest::mouseClick(w->procesar, Qt::LeftButton);
    };
    for (const Ronda& r : rondas) {
        SCOPED_TRACE(r.tecleados.join(", ").toStdString());
        Mensajes::limpio();
        for (const QString& t : r.tecleados)
            Mensajes::proximo_texto(t);
        proceso(tx);
        EXPECT_EQ(avisos(), r.dichos);
    }
    // each holds what the clerk typed for it, and the transaction is settled
    const int numeros[] = {7006, 7004, 7005};
    for (int i = 0; i < 3; ++i) {
        __DEX d(db.get());
        ASSERT_TRUE(d.cargo(dex.at(i)));
        EXPECT_EQ(d.DeclaracionNumero, numeros[i]);
        EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, dex.at(i)).has_value());
        const QString motivo = QStringLiteral("numero %1 ingresado por el usuario").arg(nro(numeros[i]));
        EXPECT_EQ(valor("select idtransaccion || '|' || motivo from ADEUDOS_DNA_LIBERADOS where tipo='D' and documento=" +
                        QString::number(dex.at(i))),
                  tx + "|" + motivo);
        EXPECT_EQ(valor("select anterior || '>' || nuevo || '|' || coalesce(idtransaccion, '') || '|' || motivo from "
                        "CAMBIOS_NUMERO_DNA where tipo='D' and documento=" + QString::number(dex.at(i))),
                  "0/0>" + nro(numeros[i]) + "|" + tx + "|" + motivo);
    }
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA where idtransaccion='" + tx + "'"), 0);
    EXPECT_EQ(fila_con(ventana()->lista, tx), nullptr);
    EXPECT_TRUE(posts(kCourier).isEmpty());

    // an association's acceptance the clerk confirms
    const QString tx_aso = kCasillaSeg + "0000000302";
    const int id_guia = guia_con_asociacion("G001", "A-1");
    debe(TTipoAdeudo::asociacion, id_guia, tx_aso, "", "G001 - A-1");
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    proceso(tx_aso);
    EXPECT_TRUE(avisos().contains(QString::fromUtf8("Se guardó la aceptación que usted confirmó en: G001 - A-1. Queda "
                                                    "anotado con su usuario.")))
        << avisos().join(" | ").toStdString();
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::asociacion, id_guia).has_value());
}

// An answer with no entry frees nothing; the number is stored only in the
// waybill its record names, by key and number: a key that now holds another
// waybill keeps the number owed and says so.
TEST_P(EnProceso, UnaRespuestaVaciaNoLiberaYElNumeroVaSoloALaGuiaQueNombraSuRegistro)
{
    preparo_certificado();
    preparo_relay();
    const int g1 = guia("G001");
    const int g2 = guia("G002");
    pendiente();
    adeudo_guia(g1, kTransaccion, "", "G001");
    // the record names G009 under G002's key: not G002's number to take
    adeudo_guia(g2, kTransaccion, "", "G009");
    relay->respuestas_en_orden(kCourier, {{200, respuesta_dna({})},
                                          {200, respuesta_dna({guia_dna("2472", "G001", 71), guia_dna("2472", "G009", 79)})}});
    for (int vez = 0; vez < 2; ++vez) {
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveSeg);
        auto w = proceso_la_primera();
        if (vez == 0) {
            // nothing said of them: both still owed, nothing asked
            EXPECT_TRUE(doy_adeudo(TTipoAdeudo::guia, g1));
            EXPECT_TRUE(doy_adeudo(TTipoAdeudo::guia, g2));
            EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA_LIBERADOS"), 0);
        }
    }
    EXPECT_EQ(leo(g1)->NumeroDNA, 71);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, g1));
    EXPECT_EQ(leo(g2)->NumeroDNA, 0);
    ASSERT_TRUE(doy_adeudo(TTipoAdeudo::guia, g2));
    EXPECT_TRUE(avisos().join("\n").contains("No se guardo el numero de G009 (respuesta pendiente) (la guia de esa clave es "
                                             "ahora G002) de la transaccion " + kTransaccion + ": queda pendiente."))
        << avisos().join(" | ").toStdString();
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1);
}

TEST_P(EnProceso, SinCertificadoNoSeEnviaYProcesarSigueHabilitado)
{
    preparo_relay();
    pendiente();
    auto w = proceso_la_primera();
    EXPECT_EQ(avisos(), QStringList({"No se encontro el certificado digital \"" + kNombreCertSeg + "\" entre los certificados de este usuario: importelo "
                          "en Configuracion > Declarante > Certif. Firma, con \"Importar...\" (un archivo .pfx o .p12), "
                          "o elija alli otro."}));
    EXPECT_TRUE(w->procesar->isEnabled());
    EXPECT_TRUE(posts(kCourier).isEmpty());
}

// ---------------------------------------------------------------- the manifest update

TEST(ClaveManifiesto, NumeroRellenoConMasHastaOchoCaracteres)
{
    const struct {
        const char* numero;
        int tipo;
        const char* clave;
    } casos[] = {{"1234", 0, "4++,0,1234++++,2081,20240315"},
                 {"12345678", 1, "4++,1,12345678,2081,20240315"},
                 {"123456789", 0, "4++,0,123456789,2081,20240315"},
                 {"", 0, "4++,0,++++++++,2081,20240315"}};
    for (const auto& c : casos) {
        __manifiesto m;
        m.numero_manif = QString::fromLatin1(c.numero);
        m.tipo_manif = c.tipo;
        m.recinto = "2081";
        m.arribo = QDate(2024, 3, 15);
        EXPECT_EQ(clave_manifiesto_dna(m), QString::fromLatin1(c.clave)) << c.numero;
    }
}

TEST_P(ActualizoManifiesto, NumeraLasGuiasDelAgenteYSoloLasDelManifiesto)
{
    preparo_servicios();
    const int nueva = guia("G001");
    const int numerada = guia("G002", [](__conocimiento& c) { c.NumeroDNA = 777; c.Numerado = true; c.estado = 3; c.tipo_registro.clear(); });
    const int anulada = guia("G003", [](__conocimiento& c) { c.NumeroDNA = 12; c.Numerado = true; c.estado = 3; c.operacion = "P"; });
    const int sin_numero = guia("G005");
    const int de_otro = guia("G004");
    const int otro_manif = guia("G009", {}, manifiesto("5555", 0, QDate(2024, 3, 15)));
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));
    // a child list that the update must keep
    {
        auto c = leo(nueva);
        c->Asoc->add()->numero_doc = "DOC-1";
        ASSERT_GT(c->salvo(), 0);
    }
    servicios->respuesta("/ws/afMicXml.Exe", 200,
                         datos({{kRucSeg, "S", "ACT", " G001 ", "5001"},
                                {kRucSeg, "S", "ACT", "G002", "5002"},
                                {kRucSeg, "S", "ANU", "G003", "5003"},
                                {kRucSeg, "S", "ACT", "G009", "5009"}, // not in this manifest
                                {kRucSeg, "S", "ACT", "G005", "abc"},
                                {"219999990011", "S", "ACT", "G004", "5004"}}));
    auto w = abro();
    EXPECT_EQ(w->windowTitle(), "Actualizacion Manifiesto DNA");
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join(" | ").toStdString();
    EXPECT_TRUE(w->status->text().startsWith("Se actualizaron 2 concimientos numerados...."))
        << w->status->text().toStdString();
    EXPECT_FALSE(w->bar->isVisible());

    const QJsonObject p = servicios->ultima_peticion();
    EXPECT_EQ(p["metodo"].toString(), "GET");
    EXPECT_EQ(p["ruta"].toString(), "/ws/afMicXml.Exe?4++,0,1234++++,2081,20240315,,,,211234560019");
    EXPECT_EQ(p["encabezados"].toObject()["accept"].toString(), "text/html, */*");

    auto a = leo(nueva);
    EXPECT_EQ(a->NumeroDNA, 5001);
    EXPECT_TRUE(a->Numerado);
    EXPECT_EQ(a->estado, 3);
    EXPECT_EQ(a->tipo_registro, "");
    ASSERT_EQ(a->Asoc->Count(), 1);
    EXPECT_EQ(a->Asoc->get_item(0)->numero_doc, "DOC-1");
    EXPECT_EQ(leo(numerada)->NumeroDNA, 777);
    auto b = leo(anulada);
    EXPECT_EQ(b->NumeroDNA, 0);
    EXPECT_FALSE(b->Numerado);
    EXPECT_EQ(b->estado, 0);
    EXPECT_EQ(b->tipo_registro, "A");
    EXPECT_EQ(b->operacion, "");
    EXPECT_EQ(leo(sin_numero)->NumeroDNA, 0);
    EXPECT_EQ(leo(sin_numero)->estado, 9);
    EXPECT_EQ(leo(de_otro)->NumeroDNA, 0);
    EXPECT_EQ(leo(otro_manif)->NumeroDNA, 0);
    // G005 and G004 are still to send: numbered, but not done
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2);
    EXPECT_EQ(entero("select numerado from MANIFIESTOS where id=" + QString::number(id_manif)), 1);
}

// A waybill whose number cannot be stored keeps what it had and is named, and
// the manifest stays to send; a new download, once mended, numbers it.
// What a message may have numbered is settled by the service's number only
// when it is the number owed (or none was known): stored and cleared
// together. Another number, or an owed waybill the service would make new
// again, is left for "Mensajes en Proceso" and named.
TEST_P(ActualizoManifiesto, UnaGuiaAdeudadaSoloTomaElNumeroQueDebe)
{
    preparo_servicios();
    const int pendiente = guia("G001");
    const int con_numero = guia("G002");
    const int otro = guia("G003");
    const int anulada = guia("G004");
    adeudo_guia(pendiente, kCasillaSeg + "0000000071", "", "G001");
    adeudo_guia(con_numero, kCasillaSeg + "0000000071", "6002", "G002");
    adeudo_guia(otro, kCasillaSeg + "0000000071", "7003", "G003");
    adeudo_guia(anulada, kCasillaSeg + "0000000071", "", "G004");
    servicios->respuesta("/ws/afMicXml.Exe", 200,
                         datos({{kRucSeg, "S", "ACT", "G001", "6001"},
                                {kRucSeg, "S", "ACT", "G002", "6002"},
                                {kRucSeg, "S", "ACT", "G003", "6003"},
                                {kRucSeg, "S", "ANU", "G004", "6004"}}));
    auto w = abro();
    EXPECT_EQ(leo(pendiente)->NumeroDNA, 6001);
    EXPECT_EQ(leo(con_numero)->NumeroDNA, 6002);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, pendiente));
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, con_numero));
    EXPECT_EQ(leo(otro)->NumeroDNA, 0);
    EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, otro)->numero, "7003");
    EXPECT_EQ(leo(anulada)->tipo_registro, "A");
    EXPECT_TRUE(doy_adeudo(TTipoAdeudo::guia, anulada));
    const QString texto = w->status->text();
    EXPECT_TRUE(texto.startsWith("Se actualizaron 2 concimientos numerados....")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("No se cambio 1 conocimiento que tiene pendiente otro numero DNA (G003 (pendiente: "
                               "7003, servicio: 6003)): consultelo en Mensajes en Proceso."))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("No se cambio 1 conocimiento con un numero DNA pendiente (G004 (respuesta pendiente)): "
                               "consultelo en Mensajes en Proceso."))
        << texto.toStdString();
}

TEST_P(ActualizoManifiesto, UnaGuiaQueNoSeGuardaSeNombraYElManifiestoSigueAEnviar)
{
    preparo_servicios();
    const int a = guia("G001");
    const int b = guia("G002");
    rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'G002'");
    servicios->respuesta("/ws/afMicXml.Exe", 200,
                         datos({{kRucSeg, "S", "ACT", "G001", "5001"}, {kRucSeg, "S", "ACT", "G002", "5002"}}));
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2);
    {
        auto w = abro();
        EXPECT_EQ(w->status->text(), "Se actualizo 1 conocimiento numerado....\nNo se pudo guardar 1 "
                                     "conocimiento (G002): vuelva a actualizar el manifiesto.");
    }
    ASSERT_FALSE(avisos().isEmpty());
    EXPECT_EQ(leo(a)->NumeroDNA, 5001);
    EXPECT_EQ(leo(b)->NumeroDNA, 0);
    EXPECT_EQ(leo(b)->estado, 9);
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2);

    quito_rechazo("CONOCIMIENTOS", "update");
    Mensajes::limpio();
    auto w = abro();
    EXPECT_EQ(w->status->text(), "Se actualizo 1 conocimiento numerado....");
    EXPECT_EQ(leo(b)->NumeroDNA, 5002);
    EXPECT_EQ(leo(b)->estado, 3);
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 3);
}

// Every waybill numbered but the manifest's save refused: the manifest is
// named and stays to send; running the update again, with nothing left to
// number, stores it done.
TEST_P(ActualizoManifiesto, ElManifiestoQueNoSeGuardaSeNombraYOtraActualizacionLoTermina)
{
    preparo_servicios();
    const int a = guia("G001");
    const int b = guia("G002", [](__conocimiento& c) { c.NumeroDNA = 5002; c.Numerado = true; c.estado = 3; c.tipo_registro.clear(); });
    rechazo_en("MANIFIESTOS", "update", "old.estado = 2");
    servicios->respuesta("/ws/afMicXml.Exe", 200,
                         datos({{kRucSeg, "S", "ACT", "G001", "5001"}, {kRucSeg, "S", "ACT", "G002", "5002"}}));
    {
        auto w = abro();
        EXPECT_EQ(w->status->text(), "Se actualizo 1 conocimiento numerado....\nNo se pudo guardar el estado del "
                                     "manifiesto 1234: vuelva a actualizar el manifiesto.");
    }
    ASSERT_EQ(avisos().size(), 1); // the error window of the refused save
    EXPECT_TRUE(avisos().first().contains("Error al salvar el manifiesto 1234")) << avisos().first().toStdString();
    EXPECT_EQ(leo(a)->NumeroDNA, 5001);
    EXPECT_EQ(leo(a)->estado, 3);
    EXPECT_EQ(leo(b)->NumeroDNA, 5002);
    EXPECT_EQ(guardado(), "2/0");
    // the manifest in memory is the stored one
    EXPECT_EQ(g::manifiesto->estado, 2);
    EXPECT_FALSE(g::manifiesto->numerado);

    // again, still refused: nothing changes, the manifest is named again
    Mensajes::limpio();
    {
        auto w = abro();
        EXPECT_EQ(w->status->text(), "Se actualizaron 0 concimientos numerados....\nNo se pudo guardar el estado del "
                                     "manifiesto 1234: vuelva a actualizar el manifiesto.");
    }
    EXPECT_EQ(guardado(), "2/0");

    quito_rechazo("MANIFIESTOS", "update");
    Mensajes::limpio();
    auto w = abro();
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join(" | ").toStdString();
    EXPECT_EQ(w->status->text(), "Se actualizaron 0 concimientos numerados....");
    EXPECT_EQ(guardado(), "3/1");
    EXPECT_EQ(leo(a)->NumeroDNA, 5001);
}

// With nothing to number, the manifest is written only when it is complete
// and not done yet: one waybill still to send, or a message still in process,
// keeps it as it is.
TEST_P(ActualizoManifiesto, SinCambiosSoloTerminaUnManifiestoCompleto)
{
    preparo_servicios();
    const auto numerada = [](__conocimiento& c) {
        c.NumeroDNA = 5001;
        c.Numerado = true;
        c.estado = 3;
        c.tipo_registro.clear();
    };
    guia("G001", numerada);
    const int falta = guia("G002");
    servicios->respuesta("/ws/afMicXml.Exe", 200, datos({{kRucSeg, "S", "ACT", "G001", "5001"}}));
    abro();
    EXPECT_TRUE(avisos().isEmpty()) << avisos().join(" | ").toStdString();
    EXPECT_EQ(guardado(), "2/0");

    ejecuto("update CONOCIMIENTOS set estado=3, numerado=1, NumeroDNA=5002 where id=" + QString::number(falta));
    ejecuto("update MANIFIESTOS set estado=5 where id=" + QString::number(id_manif));
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));
    auto w = abro();
    EXPECT_EQ(w->status->text(), "Se actualizaron 0 concimientos numerados....");
    EXPECT_EQ(guardado(), "5/0");
}

TEST_P(ActualizoManifiesto, DescargasQueNoSirvenNoCambianNada)
{
    preparo_servicios();
    const int id = guia("G001");
    const QString error_red = "Error al actualizar los datos!\n\n1) Verifique conectividad\n"
                              "2) Confirme que los datos del vuelo sean los correctos";
    const struct {
        const char* caso;
        int estado;
        QByteArray cuerpo;
        QStringList mensajes;
        QString status;
        bool cierra;
    } casos[] = {
        {"pagina de error", 500, "<html><body>Error</body></html>",
         {"No se pudieron obtener los datos del manifiesto.\nEl servidor " + servicios->host()
          + " fallo al atender el pedido (respuesta HTTP 500).\nEl problema esta en el servidor, no en este equipo. "
            "Intente de nuevo mas tarde; si se repite, avise al soporte del programa."},
         error_red, false},
        {"no es XML", 200, "<MANIFIESTO><FILA", {}, "No se pudo leer la informacion recibida. No se actualizo ningun conocimiento.", false},
        {"vacio", 200, "<MANIFIESTO/>", {}, "Manifiesto no existe.", false},
        {"sin FILA_MANIFIESTO", 200, "<MANIFIESTO><OTRA/></MANIFIESTO>", {}, "No se pudo obtener informacion", true},
        {"sin CONOCIMIENTO", 200, "<MANIFIESTO><FILA_MANIFIESTO><X/></FILA_MANIFIESTO></MANIFIESTO>", {},
         "No se pudo obtener informacion: la respuesta no trae conocimientos. No se actualizo ningun conocimiento.", false},
    };
    for (const auto& c : casos) {
        servicios->respuesta("/ws/afMicXml.Exe", c.estado, c.cuerpo);
        Mensajes::limpio();
        auto w = abro();
        if (QString(c.caso) == "no es XML") {
            ASSERT_EQ(avisos().size(), 1);
            EXPECT_TRUE(avisos().at(0).startsWith("La informacion recibida no es un documento XML valido"));
        } else {
            EXPECT_EQ(avisos(), c.mensajes) << c.caso;
        }
        EXPECT_EQ(w->status->text(), c.status) << c.caso;
        EXPECT_EQ(w->result() == QDialog::Accepted, c.cierra) << c.caso;
        EXPECT_EQ(leo(id)->NumeroDNA, 0) << c.caso;
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2) << c.caso;
    }
    // nothing listening
    servicios.reset();
    Mensajes::limpio();
    auto w = abro();
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos().at(0).startsWith("No se pudieron obtener los datos del manifiesto.\nNo hay conexion con el servidor "))
        << avisos().at(0).toStdString();
    EXPECT_TRUE(avisos().at(0).contains("Verifique que este equipo tenga conexion a internet"));
    EXPECT_EQ(w->status->text(), error_red);
}
