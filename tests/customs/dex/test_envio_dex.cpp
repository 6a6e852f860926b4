// "Envio de Dex a DNA" and "Envio de Dex a Liberar": export declarations sent
// signed to a relay stand-in on 127.0.0.1 and the answers stored on them, on
// both engines, through the window's real widgets.

#include "EnvioDexDna.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "XmlDoc.h"
#include "cou_cliente.h"
#include "cou_dae.h"
#include "envio_comun.h"
#include "envio_dna.h"
#include "ob_dex.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kCamino = QStringLiteral("/soap/asDex.exe");

EntradaDna aceptada(const QString& guia, const QString& oper, int numero, int anio, const QString& canal = {})
{
    EntradaDna e{"A", "EP00", "Aceptado", "", {{"NUMEROGUIA", guia}, {"OPERACION", oper},
                                                {"DECLARACIONNUMERO", QString::number(numero)},
                                                {"DECLARACIONANIO", QString::number(anio)}}};
    if (!canal.isEmpty())
        e.referencias << qMakePair(QStringLiteral("CANAL"), canal);
    return e;
}

class EnvioDex : public PruebaEnvio {
protected:
    int remitente(const QString& nombre)
    {
        __cliente& c = *g::cliente;
        c.inicializo();
        c.nombre = nombre;
        c.tipo_doc = 4;
        c.nro_doc = "210000000029";
        c.direccion = "Rondeau 1550";
        c.salvo();
        return c.id;
    }

    // A stored declaration with one goods line.
    int declaracion(const QString& guia, const QString& oper, int numero = 0, int anio = 0, int rem = 0)
    {
        __DEX d(db.get());
        d.inicializo();
        d.Nombre = guia;
        d.NumeroGuia = guia;
        d.Remitente = rem;
        d.PaisDestinoMercaderia = 32;
        d.DestinatarioNombre = "Juan Gomez";
        d.DestinatarioDireccion = "Corrientes 1234";
        d.Bultos = 1;
        d.PesoBruto = 2.5;
        d.TipoBulto = "PK";
        d.Operacion = oper;
        d.DeclaracionNumero = numero;
        d.DeclaracionAno = anio;
        __MercaderiaDex* m = d.Mercaderias.add();
        m->TipoMercaderia = "01";
        m->Descripcion = "ROPA";
        m->Cantidad = 2;
        m->Unidad = 2;
        m->Moneda = 840;
        m->Valor = 120;
        d.salvo();
        return d.codigo;
    }

    std::unique_ptr<__DEX> leo(int codigo)
    {
        auto d = std::make_unique<__DEX>(db.get());
        EXPECT_TRUE(d->cargo(codigo));
        return d;
    }

    std::unique_ptr<TFormEnvioDexDna> ventana(int modo)
    {
        auto w = std::make_unique<TFormEnvioDexDna>(*g::DEX);
        EXPECT_TRUE(w->cargo_form(modo));
        muestro(*w);
        return w;
    }

    // The declarations of one post, parsed from the bytes as they travelled.
    QList<TXmlNodo> declaraciones(TXmlDoc& d, const QJsonValue& post)
    {
        const QByteArray doc = documento(post, "DEX.xml");
        EXPECT_TRUE(firmado_ok(doc));
        EXPECT_TRUE(d.cargo_texto(de_latin1(doc)));
        EXPECT_EQ(d.raiz().hijo("CodigoIntercambio").texto(), "WS_DEC_COURIER");
        return d.raiz().hijo("Objeto").hijo("Declaraciones").hijos();
    }
};

KORVANDA_MOTORES(EnvioDex);

} // namespace

TEST_P(EnvioDex, SinCertificadoNoSeMuestra)
{
    TFormEnvioDexDna w(*g::DEX);
    EXPECT_FALSE(w.cargo_form(1));
    // what was not done, and where the certificate is set
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos()[0].startsWith("No se cargo el certificado para firmar.\n")) << Mensajes::textos()[0].toStdString();
    EXPECT_TRUE(Mensajes::textos()[0].contains("Configuracion > Declarante")) << Mensajes::textos()[0].toStdString();
    EXPECT_EQ(w.Lista->topLevelItemCount(), 0);
}

TEST_P(EnvioDex, TresMarcadasUnEnvioPorGuiaSonTresMensajesNumerados)
{
    preparo_certificado();
    preparo_relay();
    const int rem = remitente(QString::fromUtf8("Peña & <Cía>"));
    const int a = declaracion("G1", "A", 0, 0, rem);
    const int b = declaracion("G2", "A");
    const int c = declaracion("G3", "A");
    declaracion("G4", ""); // nothing owed: not listed
    relay->respuestas_en_orden(kCamino, {{200, respuesta_dna({aceptada("G3", "A", 103, 2024)})},
                                         {200, respuesta_dna({aceptada("G2", "A", 102, 2024)})},
                                         {200, respuesta_dna({aceptada("G1", "A", 101, 2024)})}});
    auto w = ventana(1);
    EXPECT_EQ(w->windowTitle(), "Envio de Dex a DNA");
    EXPECT_EQ(textos_columna(w->Lista, 0), QStringList({"G3", "G2", "G1"}));
    EXPECT_EQ(textos_columna(w->Lista, colDexOperacion), QStringList({"Alta", "Alta", "Alta"}));
    EXPECT_FALSE(w->chkLiberados->isVisible());
    w->MercarTodos1->trigger();
    QTest::mouseClick(w->de_a_una, Qt::LeftButton);
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    EXPECT_FALSE(w->enviows->isEnabled());

    const QJsonArray p = posts(*relay, kCamino);
    ASSERT_EQ(p.size(), 3);
    for (int k = 0; k < 3; ++k) {
        TXmlDoc d;
        const QList<TXmlNodo> decl = declaraciones(d, p.at(k));
        ASSERT_EQ(decl.size(), 1);
        EXPECT_EQ(decl.at(0).hijo("NumeroGuia").texto(), QStringLiteral("G%1").arg(3 - k));
        EXPECT_EQ(decl.at(0).hijo("TipoOperacion").texto(), "A");
        EXPECT_EQ(d.raiz().hijo("NroTransaccion").texto(), kCasillaPrueba + QStringLiteral("%1").arg(k + 1, 10, 10, QLatin1Char('0')));
    }
    // the sender's name travels as ISO-8859-1, escaped
    EXPECT_TRUE(documento(p.at(2), "DEX.xml").contains("<RemitenteNombre>Pe\xF1" "a &amp; &lt;C\xED" "a&gt;</RemitenteNombre>"));
    const QString hoy = QDate::currentDate().toString("yyyyMMdd");
    int numero = 101;
    for (int cod : {a, b, c}) {
        const auto d = leo(cod);
        EXPECT_EQ(d->DeclaracionNumero, numero++);
        EXPECT_EQ(d->DeclaracionAno, 2024);
        EXPECT_EQ(d->numerado, hoy);
        EXPECT_EQ(d->Operacion, "");
    }
    EXPECT_EQ(textos_columna(w->Lista, colDexRespuesta),
              QStringList({"Operacion Aceptada - Nro Dex: 103/2024", "Operacion Aceptada - Nro Dex: 102/2024",
                           "Operacion Aceptada - Nro Dex: 101/2024"}));
    w->close();
    EXPECT_EQ(leo_valor_programa("ENVIAR_MULTIPLES"), "SI");
    // the next opening ticks it again; unticked and closed, "NO"
    auto otra = ventana(1);
    EXPECT_TRUE(otra->de_a_una->isChecked());
    QTest::mouseClick(otra->de_a_una, Qt::LeftButton);
    otra->close();
    EXPECT_EQ(leo_valor_programa("ENVIAR_MULTIPLES"), "NO");
}

TEST_P(EnvioDex, SinUnEnvioPorGuiaUnMensajeConLasTresYCadaRespuestaEnSuFila)
{
    preparo_certificado();
    preparo_relay();
    const int a = declaracion("G1", "A");
    const int b = declaracion("G2", "A");
    const int c = declaracion("G3", "B", 55, 2023);
    const int fuera = declaracion("G9", "A");
    relay->respuesta(kCamino, 200,
                     respuesta_dna({aceptada("G1", "A", 0, 2024),                   // no number: nothing stored
                                    {"S", "E123", "Peso invalido", "Revise el peso", {{"NUMEROGUIA", "G2"}}},
                                    aceptada("G3", "B", 0, 0),
                                    aceptada("G9", "A", 999, 2024),                // not in this message
                                    {"S", "E999", "Sin referencias", "", {}}}));
    auto w = ventana(1);
    ASSERT_EQ(w->Lista->topLevelItemCount(), 4);
    for (const char* g : {"G1", "G2", "G3"})
        fila_con(w->Lista, g)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(w->enviows, Qt::LeftButton);

    const QJsonArray p = posts(*relay, kCamino);
    ASSERT_EQ(p.size(), 1);
    TXmlDoc d;
    const QList<TXmlNodo> decl = declaraciones(d, p.at(0));
    ASSERT_EQ(decl.size(), 3);
    EXPECT_EQ(decl.at(0).hijo("NumeroGuia").texto(), "G3");
    EXPECT_EQ(decl.at(0).hijo("TipoOperacion").texto(), "B");
    EXPECT_EQ(fila_con(w->Lista, "G1")->text(colDexRespuesta), TEXTO_DEX_SIN_NUMERO);
    EXPECT_EQ(fila_con(w->Lista, "G2")->text(colDexRespuesta), "Peso invalido - Revise el peso");
    EXPECT_EQ(fila_con(w->Lista, "G3")->text(colDexRespuesta), "Eliminacion Aceptada");
    EXPECT_EQ(fila_con(w->Lista, "G9")->text(colDexRespuesta), "");
    // the refused one shows the error's mark; the accepted and the one not
    // ticked keep theirs
    EXPECT_EQ(imagen_fila(fila_con(w->Lista, "G2")), 1);
    EXPECT_EQ(imagen_fila(fila_con(w->Lista, "G3")), 0);
    EXPECT_EQ(imagen_fila(fila_con(w->Lista, "G9")), 0);
    EXPECT_EQ(leo(a)->Operacion, "A");
    EXPECT_EQ(leo(a)->DeclaracionNumero, 0);
    EXPECT_EQ(leo(b)->Operacion, "A");
    const auto baja = leo(c);
    EXPECT_EQ(baja->DeclaracionNumero, 0);
    EXPECT_EQ(baja->DeclaracionAno, 0);
    EXPECT_EQ(baja->Operacion, "A");
    EXPECT_EQ(baja->numerado, "");
    EXPECT_EQ(leo(fuera)->DeclaracionNumero, 0);
}

// A number customs gave that cannot be stored on its declaration: the
// declaration keeps what it had, and its row and a message give the number,
// which the declaration takes by hand before it goes again; the other
// declaration of the answer is numbered.
TEST_P(EnvioDex, UnNumeroQueNoSeGuardaSeMuestraYLaDeclaracionQuedaComoEstaba)
{
    preparo_certificado();
    preparo_relay();
    const int a = declaracion("G1", "A");
    const int b = declaracion("G2", "A");
    rechazo_en("DEX00001", "update", "old.nombre = 'G2'");
    relay->respuesta(kCamino, 200, respuesta_dna({aceptada("G1", "A", 101, 2024), aceptada("G2", "A", 102, 2024)}));
    EXPECT_EQ(leo(b)->DeclaracionNumero, 0);
    auto w = ventana(1);
    w->de_a_una->setChecked(false);
    for (const char* g : {"G1", "G2"})
        fila_con(w->Lista, g)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(w->enviows, Qt::LeftButton);

    ASSERT_EQ(posts(*relay, kCamino).size(), 1);
    EXPECT_EQ(fila_con(w->Lista, "G1")->text(colDexRespuesta), "Operacion Aceptada - Nro Dex: 101/2024");
    EXPECT_EQ(fila_con(w->Lista, "G2")->text(colDexRespuesta), "No se guardo: Operacion Aceptada - Nro Dex: 102/2024");
    const QString transaccion = kCasillaPrueba + "0000000001";
    EXPECT_TRUE(Mensajes::textos().contains("No se pudo guardar la respuesta de DNA en las declaraciones G2 (Nro Dex: "
                                            "102/2024): el numero queda pendiente en la declaracion, que no se vuelve a "
                                            "enviar; guardelo desde Mensajes en Proceso (transaccion " + transaccion + ")."))
        << Mensajes::textos().join(" | ").toStdString();
    EXPECT_EQ(leo(a)->DeclaracionNumero, 101);
    EXPECT_EQ(leo(a)->Operacion, "");
    const auto g2 = leo(b);
    EXPECT_EQ(g2->DeclaracionNumero, 0);
    EXPECT_EQ(g2->DeclaracionAno, 0);
    EXPECT_EQ(g2->Operacion, "A");
    EXPECT_EQ(g2->numerado, "");
    // the number is owed to the declaration, apart from its refused save
    const auto owed = doy_adeudo(TTipoAdeudo::dex, b);
    ASSERT_TRUE(owed.has_value());
    EXPECT_EQ(owed->numero, "102/2024");
    EXPECT_EQ(owed->idTransaccion, transaccion);
    EXPECT_EQ(owed->referencia, "G2");
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, a).has_value());
    // not sent again from this window
    EXPECT_FALSE(w->es_adeudada(fila_con(w->Lista, "G1")));
    EXPECT_TRUE(w->es_adeudada(fila_con(w->Lista, "G2")));
}

// A declaration that owes a number (stored or not by customs' answer, or a
// message whose answer was lost) is listed with it in a new send window, not
// as "Alta", and left out of the send whatever is ticked.
TEST_P(EnvioDex, UnaDeclaracionAdeudadaNoSeVuelveAEnviar)
{
    preparo_certificado();
    preparo_relay();
    const int a = declaracion("G1", "A");
    const int b = declaracion("G2", "A");
    const int c = declaracion("G3", "A");
    TAdeudo conocido;
    conocido.tipo = TTipoAdeudo::dex;
    conocido.documento = b;
    conocido.idTransaccion = kCasillaPrueba + "0000000007";
    conocido.numero = "102/2024";
    conocido.referencia = "G2";
    ASSERT_EQ(anoto_adeudo(conocido), TDestinoAdeudo::base);
    TAdeudo pendiente = conocido;
    pendiente.documento = c;
    pendiente.numero.clear();
    pendiente.referencia = "G3";
    ASSERT_EQ(anoto_adeudo(pendiente), TDestinoAdeudo::base);
    relay->respuesta(kCamino, 200, respuesta_dna({aceptada("G1", "A", 101, 2024)}));

    auto w = ventana(1);
    QTreeWidgetItem* g2 = fila_con(w->Lista, "G2");
    QTreeWidgetItem* g3 = fila_con(w->Lista, "G3");
    EXPECT_EQ(g2->text(colDexNumero), "102/2024");
    EXPECT_EQ(g2->text(colDexOperacion), "En proceso");
    EXPECT_EQ(g2->text(colDexRespuesta), "No se envia (Dna: 102/2024, transaccion AB120000000007): use Mensajes en Proceso");
    EXPECT_EQ(g3->text(colDexNumero), "respuesta pendiente");
    EXPECT_EQ(g3->text(colDexRespuesta),
              "No se envia (respuesta pendiente, transaccion AB120000000007): use Mensajes en Proceso");
    EXPECT_EQ(fila_con(w->Lista, "G1")->text(colDexOperacion), "Alta");
    EXPECT_FALSE(g2->flags() & Qt::ItemIsUserCheckable);
    w->MercarTodos1->trigger();
    EXPECT_EQ(g2->checkState(colDexNombre), Qt::Unchecked);
    EXPECT_EQ(fila_con(w->Lista, "G1")->checkState(colDexNombre), Qt::Checked);
    EXPECT_EQ(imagen_fila(g2), 2);
    g3->setCheckState(colDexNombre, Qt::Checked); // ticked by a program: still not sent
    w->de_a_una->setChecked(false);
    QTest::mouseClick(w->enviows, Qt::LeftButton);

    const QJsonArray p = posts(*relay, kCamino);
    ASSERT_EQ(p.size(), 1);
    TXmlDoc d;
    const QList<TXmlNodo> enviadas = declaraciones(d, p.at(0));
    ASSERT_EQ(enviadas.size(), 1);
    EXPECT_EQ(leo(a)->DeclaracionNumero, 101);
    EXPECT_EQ(leo(b)->Operacion, "A");
    EXPECT_EQ(leo(b)->DeclaracionNumero, 0);
    EXPECT_EQ(doy_adeudo(TTipoAdeudo::dex, b)->numero, "102/2024");
}

// A message that went out whole but whose answer was cut short: its new
// declarations owe a number that only customs knows, and are not sent again.
TEST_P(EnvioDex, UnaRespuestaPerdidaDejaLasAltasPendientes)
{
    preparo_certificado();
    preparo_relay();
    const int a = declaracion("G1", "A");
    const int b = declaracion("G2", "B", 55, 2023);
    relay->corte(kCamino, "<?xml version=\"1.0\"?><RespuestaDAE><Respuestas>", 4000);
    auto w = ventana(1);
    w->de_a_una->setChecked(false);
    w->MercarTodos1->trigger();
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    ASSERT_EQ(posts(*relay, kCamino).size(), 1);
    const QString transaccion = kCasillaPrueba + "0000000001";
    const QString texto = fila_con(w->Lista, "G1")->text(colDexRespuesta);
    EXPECT_TRUE(texto.endsWith("el mensaje pudo llegar a DNA: la transaccion " + transaccion +
                               " queda en proceso, consultela en Mensajes en Proceso"))
        << texto.toStdString();
    const auto owed = doy_adeudo(TTipoAdeudo::dex, a);
    ASSERT_TRUE(owed.has_value());
    EXPECT_EQ(owed->numero, "");
    EXPECT_EQ(owed->idTransaccion, transaccion);
    // a withdrawal gives no number: it owes none
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, b).has_value());
    EXPECT_EQ(leo(a)->Operacion, "A");

    auto otra = ventana(1);
    EXPECT_TRUE(otra->es_adeudada(fila_con(otra->Lista, "G1")));
    EXPECT_FALSE(otra->es_adeudada(fila_con(otra->Lista, "G2")));
}

TEST_P(EnvioDex, NadaMarcadoNoNumeraNiEnvia)
{
    preparo_certificado();
    preparo_relay();
    declaracion("G1", "A");
    for (const bool de_a_una : {false, true}) {
        Mensajes::limpio();
        auto w = ventana(1);
        w->de_a_una->setChecked(de_a_una);
        QTest::mouseClick(w->enviows, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList({TEXTO_DEX_SIN_MARCAR}));
        EXPECT_TRUE(w->enviows->isEnabled());
    }
    EXPECT_EQ(posts(*relay, kCamino).size(), 0);
    EXPECT_EQ(entero("select count(*) from DEX00004"), 0);
}

TEST_P(EnvioDex, LiberacionSiempreConLYLaRespuestaGuardaElCanal)
{
    preparo_certificado();
    preparo_relay();
    const int a = declaracion("G1", "A", 201, 2024); // stored letter "A": released as "L" all the same
    const int b = declaracion("G2", "", 202, 2024);
    const int c = declaracion("G3", "", 203, 2024);
    relay->respuesta(kCamino, 200,
                     respuesta_dna({aceptada("", "L", 201, 2024, "V"), aceptada("", "X", 202, 2024), aceptada("G3", "L", 0, 0, "R")}));
    auto w = ventana(2);
    EXPECT_EQ(w->windowTitle(), "Envio de Dex a Liberar");
    EXPECT_TRUE(w->chkLiberados->isVisible());
    w->MercarTodos1->trigger();
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    const QJsonArray p = posts(*relay, kCamino);
    ASSERT_EQ(p.size(), 1);
    TXmlDoc d;
    const QList<TXmlNodo> decl = declaraciones(d, p.at(0));
    ASSERT_EQ(decl.size(), 3);
    for (const TXmlNodo& x : decl)
        EXPECT_EQ(x.hijo("TipoOperacion").texto(), "L");
    EXPECT_EQ(fila_con(w->Lista, "G1")->text(colDexRespuesta), "Liberacion Aceptada. Canal: V");
    EXPECT_EQ(fila_con(w->Lista, "G2")->text(colDexRespuesta), TEXTO_DEX_NO_PROCESADA);
    EXPECT_EQ(fila_con(w->Lista, "G3")->text(colDexRespuesta), "Liberacion Aceptada. Canal: R");
    EXPECT_EQ(leo(a)->estado, 9);
    EXPECT_EQ(leo(a)->Canal, "V");
    EXPECT_EQ(leo(a)->Operacion, "");
    EXPECT_EQ(leo(b)->estado, 0);
    EXPECT_EQ(leo(b)->Canal, "");
    EXPECT_EQ(leo(c)->Canal, "R");
}

TEST_P(EnvioDex, RespuestasQueNoSonRespuestaNoCambianNadaYLasOtrasSiguen)
{
    preparo_certificado();
    preparo_relay();
    const int a = declaracion("G1", "A");
    const int b = declaracion("G2", "A");
    const int c = declaracion("G3", "A");
    relay->respuestas_en_orden(kCamino, {{200, QByteArray("esto no es XML")},
                                         {200, QByteArray("<?xml version=\"1.0\"?><Otra><Cosa/></Otra>")},
                                         {200, respuesta_dna({aceptada("G1", "A", 7, 2024)})}});
    auto w = ventana(1);
    w->MercarTodos1->trigger();
    w->de_a_una->setChecked(true);
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    EXPECT_EQ(posts(*relay, kCamino).size(), 3);
    // the relay took them whole: customs may have numbered them, so they
    // stay owed ("respuesta pendiente") and are not sent again as new
    const QString en_proceso = " - el mensaje pudo llegar a DNA: la transaccion %1 queda en proceso, consultela en "
                               "Mensajes en Proceso";
    const QString primera = doy_adeudo(TTipoAdeudo::dex, c)->idTransaccion;
    const QString segunda = doy_adeudo(TTipoAdeudo::dex, b)->idTransaccion;
    EXPECT_EQ(fila_con(w->Lista, "G3")->text(colDexRespuesta), TEXTO_SIN_RESPUESTA + en_proceso.arg(primera));
    EXPECT_EQ(fila_con(w->Lista, "G2")->text(colDexRespuesta), TEXTO_SIN_RESPUESTAS + en_proceso.arg(segunda));
    EXPECT_NE(primera, segunda);
    EXPECT_EQ(leo(c)->Operacion, "A");
    EXPECT_EQ(leo(b)->Operacion, "A");
    EXPECT_EQ(leo(a)->DeclaracionNumero, 7);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, a));
    auto otra = ventana(1);
    EXPECT_EQ(fila_con(otra->Lista, "G2")->checkState(colDexNombre), Qt::Unchecked);
    EXPECT_EQ(fila_con(otra->Lista, "G2")->text(colDexNumero), TEXTO_RESPUESTA_PENDIENTE);
}

// A send that failed ends saying so: the row why, the window how many went
// and where to mend it, also when opened again; "Cancelar" stops a relay that
// never answers, and what may have reached customs stays owed.
TEST_P(EnvioDex, UnEnvioFallidoLoDiceLaFilaYLaVentana)
{
    preparo_certificado();
    const QString relay_ = QStringLiteral("Revise Configuracion > Envios a DNA > Servidor.");
    const struct Caso {
        const char* nombre;
        std::function<void()> preparo;
        QString causa;
        QString conteo;
        QString donde;
        bool cancelo = false;
    } casos[] = {
        {"relay caido", [] { grabo_valor_programa("HOST_RELAY", QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado())); },
         "Sin respuesta del relay ", "0 numeradas, 1 sin enviar.", relay_},
        {"relay que no responde, cancelado",
         [this] {
             preparo_relay();
             relay->colgar(kCamino);
         },
         "Envio cancelado por el usuario esperando la respuesta del relay ",
         "0 numeradas, 1 pendiente de respuesta (pudo llegar a DNA).", "Consulte la transaccion en Mensajes en Proceso.",
         true},
    };
    int k = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString guia = QStringLiteral("G%1").arg(++k);
        const int a = declaracion(guia, "A");
        relay.reset();
        c.preparo();
        auto w = ventana(1);
        w->DesmarcarTodos1->trigger();
        fila_con(w->Lista, guia)->setCheckState(colDexNombre, Qt::Checked);
        std::optional<CuandoSuceda> cancelo;
        if (c.cancelo)
            cancelo.emplace([&] { return !posts(*relay, kCamino).isEmpty(); },
                            [&] { QTest::mouseClick(w->BitBtn2, Qt::LeftButton); }, "el post del envio en el relay");
        QTest::mouseClick(w->enviows, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        const QString texto = fila_con(w->Lista, guia)->text(colDexRespuesta);
        EXPECT_TRUE(texto.startsWith(c.causa)) << texto.toStdString();
        // no mark of a declaration ready to go on one that did not go
        EXPECT_EQ(imagen_fila(fila_con(w->Lista, guia)), 2);
        const QString fin = w->fin_envio->text();
        EXPECT_TRUE(w->fin_envio->isVisible());
        // where to mend it is said once, by the cause when it names it
        EXPECT_EQ(fin, "Envio con fallas (1 declaración): " + c.conteo + " Causa: " + texto + "." +
                           (c.donde.isEmpty() ? QString() : " " + c.donde));
        EXPECT_EQ(leo(a)->Operacion, "A");
        // what never left goes again with the next send; what may have
        // reached customs is owed
        EXPECT_EQ(doy_adeudo(TTipoAdeudo::dex, a).has_value(), c.cancelo);
        ASSERT_FALSE(w->log.isEmpty());
        EXPECT_TRUE(w->log.last().endsWith(" - " + fin));
        auto otra = ventana(1);
        EXPECT_EQ(otra->fin_envio->text(), "Ultimo envio: " + fin);
        EXPECT_TRUE(otra->log.contains(w->log.last()));
    }
}

TEST_P(EnvioDex, MarcarComoLiberadoYVerLosLiberados)
{
    preparo_certificado();
    const int a = declaracion("G1", "", 301, 2024);
    declaracion("G2", "", 302, 2024);
    auto w = ventana(2);
    ASSERT_EQ(w->Lista->topLevelItemCount(), 2);
    w->Lista->setCurrentItem(fila_con(w->Lista, "G1"));
    Mensajes::proxima_respuesta(true);
    w->menMarcarLiberado->trigger();
    EXPECT_EQ(Mensajes::textos().last(), QString::fromUtf8("¿Seguro quire marcar como Liberado el DEX?"));
    EXPECT_EQ(leo(a)->estado, 1);
    EXPECT_EQ(textos_columna(w->Lista, 0), QStringList({"G2"}));
    QTest::mouseClick(w->chkLiberados, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w->Lista, 0), QStringList({"G1"}));
    QTest::mouseClick(w->chkLiberados, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w->Lista, 0), QStringList({"G2"}));
}

TEST_P(EnvioDex, ConElInterruptorDeDepuracionGuardaElFirmadoYLaRespuesta)
{
    preparo_certificado();
    preparo_relay();
    const QString carpeta = carpeta_depuracion_envio();
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    QFile(archivo_depuracion_envio()).open(QIODevice::WriteOnly);
    declaracion("G1", "A");
    relay->respuesta(kCamino, 200, respuesta_dna({aceptada("G1", "A", 5, 2024)}));
    auto w = ventana(1);
    w->MercarTodos1->trigger();
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    QFile firmado(carpeta + "/Courier/dexFirmado.xml");
    ASSERT_TRUE(firmado.open(QIODevice::ReadOnly));
    EXPECT_TRUE(firmado_ok(firmado.readAll()));
    QFile resp(carpeta + "/Courier/Resp.xml");
    ASSERT_TRUE(resp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(resp.readAll().contains("EP00"));
    QDir(carpeta).removeRecursively();
}
