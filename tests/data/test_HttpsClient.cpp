// The HTTP client against real servers on 127.0.0.1.

#include "BaseDePrueba.h"
#include "HttpsClientX.h"
#include "Registro.h"
#include "ServidorPrueba.h"
#include "cou_configuracion.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Stores the five proxy values that a THttpsClient reads when it is constructed, so call it before
// creating the client that should use them; a client already built keeps what it read. The ASSERT
// inside a void helper leaves only this function when it fails, and the calling test goes on.
void escribo_proxy(const QString& host, int puerto, int autenticacion, const QString& usuario, const QString& clave)
{
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Quendari\\Proxy", true));
    r.WriteString("HOST", host);
    r.WriteInteger("PORT", puerto);
    r.WriteInteger("AUTENTICATION", autenticacion);
    r.WriteString("USER", usuario);
    r.WriteString("PASS", clave);
}

} // namespace

TEST(HttpsClient, FormularioConArchivoDesdeRutaYDesdeMemoria)
{
    ServidorPrueba s;
    s.respuesta("/relay", 200, "<ok/>");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();

    // The literal is split after \xF1 because a hex escape takes every hex digit that follows:
    // "\xF1a" would be read as one escape and not as the byte F1 and the letter a.
    QByteArray contenido("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><m>Pe\xF1" "a</m>");
    // A NUL, a 0xFF and a line that begins like a multipart delimiter. The content survives only
    // if it is handled by length and the form's real boundary is not confused with it.
    contenido.append(char(0)).append(char(0xFF)).append("\r\n--no es un limite\r\n");
    const QString archivo = carpeta_vacia("formulario") + "/MANIFIESTO.xml";
    {
        // The inner scope destroys the QFile, which flushes and closes it before the client opens
        // the same path.
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
    }
    // the file from memory leaves nothing in the temporary folder
    const QString temporal = carpeta_vacia("temporal");
    // Points the temporary folder at an empty one, so that a file left behind by the in-memory
    // upload shows up in the listing below.
    qputenv("TEMP", temporal.toLocal8Bit());

    THttpsClient c;
    c.ContentType = "text/xml;charset=ISO-8859-1"; // a web form sets its own
    EXPECT_EQ(c.PostFile(s.url("/relay"), archivo), "<ok/>");
    EXPECT_EQ(c.httpRes(), 200);
    EXPECT_EQ(c.PostFile(s.url("/relay"), contenido, "CONOCIMIENTO.xml"), "<ok/>");
    EXPECT_EQ(c.httpRes(), 200);
    EXPECT_TRUE(QDir(temporal).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    qunsetenv("TEMP");

    // Requests are kept in order of arrival: index 0 is the upload from the path and index 1 the
    // one from memory, which is what pairs them with nombres[i].
    const QJsonArray p = s.peticiones();
    ASSERT_EQ(p.size(), 2);
    const char* nombres[] = {"MANIFIESTO.xml", "CONOCIMIENTO.xml"};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject q = p.at(i).toObject();
        EXPECT_EQ(q["metodo"].toString(), "POST");
        EXPECT_TRUE(q["encabezados"].toObject()["content-type"].toString().startsWith("multipart/form-data"));
        const QJsonArray partes = q["partes"].toArray();
        // Both overloads must build the same form: a plain field "upload" with the text "Upload",
        // then the file, whose field name and file name are both the file's name without its
        // folder.
        ASSERT_EQ(partes.size(), 2);
        EXPECT_EQ(partes.at(0).toObject()["nombre"].toString(), "upload");
        EXPECT_EQ(partes.at(0).toObject()["texto"].toString(), "Upload");
        EXPECT_EQ(partes.at(1).toObject()["nombre"].toString(), nombres[i]);
        EXPECT_EQ(partes.at(1).toObject()["archivo"].toString(), nombres[i]);
        // The server hands the data over in base64 because JSON text could not carry the NUL and
        // 0xFF bytes unchanged.
        EXPECT_EQ(ServidorPrueba::bytes(partes.at(1).toObject()["datos_b64"]), contenido);
    }

    // a file that cannot be read is reported, not sent
    EXPECT_EQ(c.PostFile(s.url("/relay"), carpeta_prueba() + "/no_existe.xml"), "");
    // A status of 0 means that no HTTP answer was obtained; the kind of failure is then in
    // UltimaFalla.
    EXPECT_EQ(c.httpRes(), 0);
    EXPECT_EQ(c.UltimaFalla(), TFallaHttp::Transferencia);
    // Still the two uploads from before, which shows that the unreadable file caused no request at
    // all.
    EXPECT_EQ(s.peticiones().size(), 2);
}

TEST(HttpsClient, EncabezadosYCuerposDePost)
{
    ServidorPrueba s;
    // The "*" route answers whatever path is asked for, so the test can use /datos, /lista and
    // /privado without registering them.
    s.respuesta("*", 200, "ok");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    THttpsClient c;
    c.UserAgent = "Korvanda prueba";
    c.ContentType = "text/xml;charset=ISO-8859-1";
    c.SoapAction = "urn:envio";
    c.Authorization = "Bearer abc";
    // Four shapes of header line: a value that holds a colon, a name with spaces around it and no
    // value, a line with no colon, and quotes with a backslash that must arrive untouched. The
    // empty one needs care because libcurl takes "Name:" with nothing after it as an order to
    // remove that header, and sends an empty one only for "Name;".
    c.Headers << "X-Id:a:b" << " X-Vacio : " << "sin dos puntos" << "X-Ruta: \"c:\\x\"";
    c.Post(s.url("/datos"), QByteArray("<a>\xF1</a>"));
    QJsonObject q = s.ultima_peticion();
    QJsonObject e = q["encabezados"].toObject();
    EXPECT_EQ(e["user-agent"].toString(), "Korvanda prueba");
    EXPECT_EQ(e["content-type"].toString(), "text/xml;charset=ISO-8859-1");
    EXPECT_EQ(e["soapaction"].toString(), "urn:envio");
    EXPECT_EQ(e["authorization"].toString(), "Bearer abc");
    EXPECT_EQ(e["x-id"].toString(), "a:b"); // split at the first colon only
    EXPECT_TRUE(e.contains("x-vacio"));
    EXPECT_EQ(e["x-ruta"].toString(), "\"c:\\x\"");
    // With an Expect header the body would be held back until the server answered 100 Continue, or
    // until a wait ran out.
    EXPECT_FALSE(e.contains("expect"));
    // A lone F1 byte is not valid UTF-8, so the comparison fails if the body passes through a
    // UTF-8 conversion on its way out.
    EXPECT_EQ(ServidorPrueba::bytes(q["cuerpo_b64"]), QByteArray("<a>\xF1</a>"));

    // a list goes as Windows-1252 lines ended by CR LF
    c.Post(s.url("/lista"), QStringList{QString::fromUtf8("uno ñ"), QString::fromUtf8("dos €")});
    q = s.ultima_peticion();
    // In Windows-1252 ñ (U+00F1) is the byte F1 and € (U+20AC) is the byte 80. The last line gets
    // its CR LF too.
    EXPECT_EQ(ServidorPrueba::bytes(q["cuerpo_b64"]), QByteArray("uno \xF1\r\ndos \x80\r\n"));

    // server authentication (basic); an explicit Authorization would replace it
    c.Authorization.clear();
    c.UserName = "usuario";
    c.Password = "clave";
    c.Get(s.url("/privado"));
    // Basic credentials are the user, a colon and the password, encoded together in base64.
    EXPECT_EQ(s.ultima_peticion()["encabezados"].toObject()["authorization"].toString(),
              "Basic " + QByteArray("usuario:clave").toBase64());
}

TEST(HttpsClient, RespuestaComoBytes)
{
    // Every byte value once, so that a conversion, a cut at NUL or a change of line ends in the
    // answer shows up.
    QByteArray todos;
    for (int i = 0; i < 256; ++i)
        todos.append(char(i));
    ServidorPrueba s;
    s.respuesta("/bytes", 200, todos, {{"Content-Type", "application/octet-stream"}, {"X-Otro", "valor: con dos puntos"}});
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    THttpsClient c;
    // Starts with content to prove that the call replaces the caller's buffer and does not append
    // to it.
    QByteArray salida("lo que habia");
    const QString texto = c.Get(s.url("/bytes"), salida);
    // The raw bytes come back twice, in the caller's buffer and in OutputBytes; the returned
    // string is the decoded form of the same answer.
    EXPECT_EQ(salida, todos);
    EXPECT_EQ(c.OutputBytes(), todos);
    // one byte one character, as Windows-1252
    ASSERT_EQ(texto.size(), 256);
    // F1 has the same number in Windows-1252 and in Unicode, while 80 becomes U+20AC; the second
    // check is the one that tells Windows-1252 from Latin-1.
    EXPECT_EQ(texto.at(0xF1), QChar(0xF1));
    EXPECT_EQ(texto.at(0x80), QChar(0x20AC));
    // The NUL is an ordinary character of the text and does not end it, hence the size of 256
    // above.
    EXPECT_EQ(texto.at(0), QChar(0));
    // Answer headers are found whatever the case of the name asked for, and a value keeps its own
    // colons.
    EXPECT_EQ(c.encabezado_respuesta("content-type"), "application/octet-stream");
    EXPECT_EQ(c.encabezado_respuesta("X-OTRO"), "valor: con dos puntos");
}

TEST(HttpsClient, EstadoYRespuestaSeReinicianEnCadaLlamada)
{
    ServidorPrueba s;
    s.respuesta("/error", 500, "fallo interno");
    s.respuesta("/vacio", 200, "");
    s.respuesta("/html", 200, "<html><body>Mantenimiento</body></html>", {{"Content-Type", "text/html"}});
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    // A port where nothing listens, so the connection is refused at once and the test need not
    // wait for a time-out.
    const QString cerrado = QStringLiteral("http://127.0.0.1:%1/x").arg(puerto_cerrado());

    // One client serves the whole sequence on purpose: each call follows one with a different
    // outcome, and anything left over from it would fail the checks.
    THttpsClient c;
    EXPECT_EQ(c.Get(s.url("/error")), "fallo interno");
    EXPECT_EQ(c.httpRes(), 500);
    // A 500 is a complete HTTP answer, so it counts as no failure of the transfer, yet exito() is
    // false. Callers have to look at both.
    EXPECT_EQ(c.UltimaFalla(), TFallaHttp::Ninguna);
    EXPECT_FALSE(c.exito());

    // The call before left status 500 and the body "fallo interno"; a refused connection must wipe
    // the status, the bytes and the headers.
    EXPECT_EQ(c.Get(cerrado), "");
    EXPECT_EQ(c.httpRes(), 0);
    EXPECT_TRUE(c.OutputBytes().isEmpty());
    EXPECT_EQ(c.UltimaFalla(), TFallaHttp::Conexion);
    EXPECT_FALSE(c.UltimoError().isEmpty());
    EXPECT_TRUE(c.EncabezadosRespuesta().isEmpty());

    // An empty answer with status 200 returns the same "" as the failed call above. Only
    // httpRes(), exito() or UltimaFalla() tell them apart.
    EXPECT_EQ(c.Get(s.url("/vacio")), "");
    EXPECT_EQ(c.httpRes(), 200);
    EXPECT_TRUE(c.exito());
    EXPECT_TRUE(c.UltimoError().isEmpty());

    EXPECT_EQ(c.Get(s.url("/no_hay")), "no encontrado");
    EXPECT_EQ(c.httpRes(), 404);

    EXPECT_TRUE(c.Get(s.url("/html")).contains("Mantenimiento"));
    EXPECT_EQ(c.httpRes(), 200);

    // Addresses that cannot be requested: an empty one, one that is no URL and one with a scheme
    // the client does not take. Only the presence of a failure is checked, not its kind.
    for (const char* malo : {"", "no es una url", "gopher://127.0.0.1/x"}) {
        EXPECT_EQ(c.Get(QString::fromLatin1(malo)), "") << malo;
        EXPECT_EQ(c.httpRes(), 0) << malo;
        EXPECT_NE(c.UltimaFalla(), TFallaHttp::Ninguna) << malo;
    }
}

TEST(HttpsClient, ServidorQueNoRespondeSeAbandonaSinBloquearEventos)
{
    // In this mode the server takes the request and never answers, so only the client's own time
    // limit can end the call.
    ServidorPrueba s(ServidorPrueba::Modo::Colgado);
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    THttpsClient c;
    c.TiempoSinDatos = 2;
    int ticks = 0;
    // The starting text separates "the timer never made the call" from "the call was made and
    // returned nothing", which is what is checked at the end.
    QString anidada = "sin llamar";
    QTimer reloj;
    // The first tick calls Get while Post is still waiting on the same client. That inner call
    // must come back empty at once and leave the outer one to end with its own time-out; later
    // ticks only count.
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        // a call on the same client from an event while it waits
        if (ticks++ == 0)
            anidada = c.Get(s.url("/otra"));
    });
    reloj.start(20);
    // Post waits with the event loop running, which is what lets the 20 ms timer fire inside this
    // call.
    EXPECT_EQ(c.Post(s.url("/aduana"), QByteArray("<envio/>")), "");
    reloj.stop();
    EXPECT_EQ(c.httpRes(), 0);
    EXPECT_EQ(c.UltimaFalla(), TFallaHttp::TiempoAgotado);
    EXPECT_FALSE(c.UltimoError().isEmpty());
    EXPECT_GT(ticks, 0); // the event loop moved while waiting
    EXPECT_EQ(anidada, "");
    // the request did reach the server: a time-out is not "not sent"
    EXPECT_EQ(s.espero_peticiones(1).size(), 1);
}

TEST(HttpsClient, CertificadoRechazadoSinLaAutoridadYAceptadoConElla)
{
    const CertificadosPrueba cert = creo_certificados(carpeta_vacia("certificados"));
    ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
    ServidorPrueba s(ServidorPrueba::Modo::Https);
    s.certificado(cert.cert, cert.clave);
    s.respuesta("/seguro", 200, "secreto");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();

    // The client takes its CA file from this setting when constructed, so it is emptied first;
    // otherwise a value left there could make the first request succeed.
    grabo_valor_programa("CA_FILE", "");
    {
        THttpsClient c;
        EXPECT_EQ(c.Get(s.url("/seguro")), "");
        EXPECT_EQ(c.httpRes(), 0);
        EXPECT_EQ(c.UltimaFalla(), TFallaHttp::Tls);
        EXPECT_FALSE(c.UltimoError().isEmpty());
        // The certificate is checked during the TLS handshake, before any HTTP is written, so the
        // server has no request to record.
        EXPECT_TRUE(s.peticiones().isEmpty()); // nothing was sent

        // ArchivoCA is read again on each call: the same client that was just refused now gets
        // through.
        c.ArchivoCA = cert.ca;
        EXPECT_EQ(c.Get(s.url("/seguro")), "secreto");
        EXPECT_EQ(c.httpRes(), 200);

        // the name must match too: the certificate is for 127.0.0.1 and localhost
        c.ArchivoCA = carpeta_prueba() + "/no_existe.pem";
        // A CA file that does not exist ends as a TLS failure; the client does not go on with the
        // file it used before or without checking.
        EXPECT_EQ(c.Get(s.url("/seguro")), "");
        EXPECT_EQ(c.UltimaFalla(), TFallaHttp::Tls);
    }
    // the per-program value names the file for every new client
    grabo_valor_programa("CA_FILE", cert.ca);
    THttpsClient c;
    EXPECT_EQ(c.ArchivoCA, cert.ca);
    EXPECT_EQ(c.Get(QStringLiteral("https://localhost:%1/seguro").arg(s.puerto())), "secreto");
    grabo_valor_programa("CA_FILE", "");
}

TEST(HttpsClient, ProxyDelRegistroConAutenticacionBasica)
{
    // a first construction creates the key with empty values and no proxy
    TRegistry r;
    // Removes the key so that the constructor below has to create it with its defaults.
    r.DeleteKey("Software\\Quendari\\Proxy");
    {
        THttpsClient c;
        EXPECT_TRUE(c.Proxy.Host.isEmpty());
        ASSERT_TRUE(r.OpenKey("Software\\Quendari\\Proxy", false));
        for (const char* v : {"HOST", "PORT", "AUTENTICATION", "USER", "PASS"})
            EXPECT_TRUE(r.ValueExists(v)) << v;
        // Begins at -1 so that the 0 checked next can only come from the stored value.
        int puerto = -1;
        EXPECT_TRUE(r.ReadInteger("PORT", puerto));
        EXPECT_EQ(puerto, 0);
        EXPECT_EQ(r.ReadString("HOST"), "");
        r.CloseKey();
    }

    ServidorPrueba destino;
    destino.respuesta("/ws/update.exe", 200, "17");
    ASSERT_TRUE(destino.inicio()) << destino.error().toStdString();
    ServidorPrueba proxy(ServidorPrueba::Modo::Proxy);
    // The password holds a colon on purpose. In Basic credentials the user ends at the first
    // colon, so "usuario:cl:ave" is still the user "usuario" with the password "cl:ave".
    proxy.credenciales("usuario", "cl:ave");
    ASSERT_TRUE(proxy.inicio()) << proxy.error().toStdString();

    escribo_proxy("127.0.0.1", proxy.puerto(), 1, "usuario", "cl:ave");
    {
        THttpsClient c;
        EXPECT_EQ(c.Proxy.Host, "127.0.0.1");
        // The route was registered without a query and still answers this address, so the server
        // matches by path alone.
        EXPECT_EQ(c.Get(destino.url("/ws/update.exe?PROGRAMA=Korvanda")), "17");
        EXPECT_EQ(c.httpRes(), 200);
        const QJsonObject q = proxy.ultima_peticion();
        EXPECT_TRUE(q["autorizado"].toBool());
        EXPECT_EQ(q["encabezados"].toObject()["proxy-authorization"].toString(),
                  "Basic " + QByteArray("usuario:cl:ave").toBase64());
        // One request at the destination as well as at the proxy: the proxy passed it on and did
        // not answer by itself.
        EXPECT_EQ(destino.peticiones().size(), 1);
    }
    // the port and the authentication typed by hand in the settings file, as
    // plain text: the same proxy, the same credentials
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("Software\\Quendari\\Proxy", false));
        // Replaces the integer stored before with text; the client has to turn it back into the
        // same number.
        r.WriteString("PORT", QString::number(proxy.puerto()));
        r.WriteString("AUTENTICATION", "1");
    }
    {
        THttpsClient c;
        EXPECT_EQ(c.Proxy.Port, proxy.puerto());
        EXPECT_EQ(c.Proxy.Autenticacion, 1);
        // Forgets the earlier traffic so that the count of 1 below belongs to this client alone.
        proxy.olvido_peticiones();
        EXPECT_EQ(c.Get(destino.url("/ws/update.exe")), "17");
        ASSERT_EQ(proxy.peticiones().size(), 1);
        EXPECT_TRUE(proxy.ultima_peticion()["autorizado"].toBool());
    }
    // a wrong password: the proxy's 407 is the answer
    escribo_proxy("127.0.0.1", proxy.puerto(), 1, "usuario", "otra");
    {
        THttpsClient c;
        c.Get(destino.url("/ws/update.exe"));
        // The refusal arrives as an ordinary HTTP status, so it shows in httpRes() like an answer
        // from the destination.
        EXPECT_EQ(c.httpRes(), 407);
        EXPECT_FALSE(proxy.ultima_peticion()["autorizado"].toBool());
    }
    // authentication 0 sends no credentials
    escribo_proxy("127.0.0.1", proxy.puerto(), 0, "usuario", "cl:ave");
    {
        // The user and password are stored as before; it is the 0 that keeps them from being sent,
        // and the proxy then refuses with 407.
        THttpsClient c;
        c.Get(destino.url("/ws/update.exe"));
        EXPECT_EQ(c.httpRes(), 407);
        EXPECT_FALSE(proxy.ultima_peticion()["encabezados"].toObject().contains("proxy-authorization"));
    }
    // an unknown kind leaves libcurl's default (basic)
    escribo_proxy("127.0.0.1", proxy.puerto(), 7, "usuario", "cl:ave");
    {
        THttpsClient c;
        // Success here proves that the credentials were sent, because this proxy answers 407
        // without them.
        EXPECT_EQ(c.Get(destino.url("/ws/update.exe")), "17");
    }
    // a proxy that is not there
    escribo_proxy("127.0.0.1", puerto_cerrado(), 1, "usuario", "cl:ave");
    {
        THttpsClient c;
        // The destination is up and would answer, so the empty result shows that the client does
        // not fall back to a direct connection when its proxy is down.
        EXPECT_EQ(c.Get(destino.url("/ws/update.exe")), "");
        EXPECT_EQ(c.httpRes(), 0);
        EXPECT_EQ(c.UltimaFalla(), TFallaHttp::Conexion);
    }
    // Leaves no proxy behind: the key outlives this test, and any client built later would read
    // it.
    escribo_proxy("", 0, 0, "", "");
}

TEST(HttpsClient, HttpsATravesDelProxy)
{
    const CertificadosPrueba cert = creo_certificados(carpeta_vacia("certificados_proxy"));
    ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
    ServidorPrueba s(ServidorPrueba::Modo::Https);
    s.certificado(cert.cert, cert.clave);
    s.respuesta("/relay", 200, "respuesta");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    ServidorPrueba proxy(ServidorPrueba::Modo::Proxy);
    proxy.credenciales("u", "c");
    ASSERT_TRUE(proxy.inicio()) << proxy.error().toStdString();
    escribo_proxy("127.0.0.1", proxy.puerto(), 1, "u", "c");
    THttpsClient c;
    c.ArchivoCA = cert.ca;
    EXPECT_EQ(c.Post(s.url("/relay"), QByteArray("x")), "respuesta");
    EXPECT_EQ(c.httpRes(), 200);
    // For https the proxy is only asked to open a tunnel. It sees CONNECT and never the POST,
    // whose body is checked at the destination on the next line.
    EXPECT_EQ(proxy.ultima_peticion()["metodo"].toString(), "CONNECT");
    EXPECT_EQ(ServidorPrueba::bytes(s.ultima_peticion()["cuerpo_b64"]), "x");
    escribo_proxy("", 0, 0, "", "");
}

// What a failed call says about its request: nothing went out (the server may
// not have it), or it went out whole and only its answer was lost (the server
// may have acted on it).
TEST(HttpsClient, DistingueLoQueNoSeEnvioDeLoQueSeEnvioSinRespuestaEntera)
{
    const CertificadosPrueba cert = creo_certificados(carpeta_vacia("certificados"));
    ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
    ServidorPrueba https(ServidorPrueba::Modo::Https);
    https.certificado(cert.cert, cert.clave);
    https.respuesta("/ok", 200, "bien");
    ASSERT_TRUE(https.inicio()) << https.error().toStdString();
    ServidorPrueba s;
    s.respuesta("/ok", 200, "bien");
    s.respuesta("/no", 404, "no esta");
    // Four ways to lose an answer after the request was received: silence, an answer that trickles
    // in, one with no end and one cut off midway.
    s.colgar("/colgado");
    s.goteo("/goteo", 0.3);
    s.sin_fin("/sin_fin");
    s.corte("/corte", "<Respuestas><Respu", 5000);
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    grabo_valor_programa("CA_FILE", "");

    // perdida and falla are separate answers: a failure before anything was sent has perdida
    // false, and a complete 404 has neither a failure nor a loss. A caller can repeat the first
    // without risk of doing the work twice, but not a request marked perdida.
    const struct {
        const char* caso;
        QString url;
        TFallaHttp falla;
        bool perdida;
        bool llego; // the server recorded the request
    } casos[] = {
        {"conexion rechazada", QStringLiteral("http://127.0.0.1:%1/x").arg(puerto_cerrado()), TFallaHttp::Conexion, false, false},
        {"certificado rechazado", https.url("/ok"), TFallaHttp::Tls, false, false},
        {"sin respuesta en el tiempo total", s.url("/colgado"), TFallaHttp::TiempoAgotado, true, true},
        {"goteo", s.url("/goteo"), TFallaHttp::TiempoAgotado, true, true},
        {"respuesta sobre el tope", s.url("/sin_fin"), TFallaHttp::Transferencia, true, true},
        {"conexion cortada a mitad de la respuesta", s.url("/corte"), TFallaHttp::Transferencia, true, true},
        {"respuesta entera", s.url("/ok"), TFallaHttp::Ninguna, false, true},
        {"respuesta entera de otro estado", s.url("/no"), TFallaHttp::Ninguna, false, true},
    };
    for (const auto& c : casos) {
        // The plain server is shared by all the cases, so its record is emptied before each one
        // and the count below belongs to that case.
        s.olvido_peticiones();
        THttpsClient cliente;
        // a short total time where it is what ends the request; any other
        // ends within the client's own times
        if (c.falla == TFallaHttp::TiempoAgotado)
            cliente.TiempoTotal = 2;
        // 2 << 20 is 2097152 bytes. This limit is what ends the endless answer, and it is reported
        // as Transferencia and not as a time-out.
        cliente.TopeRespuesta = qint64(2) << 20;
        cliente.PostFile(c.url, QByteArray(20000, 'a'), "COURIER.xml");
        EXPECT_EQ(cliente.UltimaFalla(), c.falla) << c.caso << " " << cliente.UltimoError().toStdString();
        EXPECT_EQ(cliente.respuesta_perdida(), c.perdida) << c.caso;
        // Only addresses of the plain server are counted here; the refused port has no server, and
        // the https one is checked once after the loop.
        if (c.url.startsWith(s.url("/")))
            EXPECT_EQ(s.espero_peticiones(c.llego ? 1 : 0).size(), c.llego ? 1 : 0) << c.caso;
    }
    EXPECT_TRUE(https.peticiones().isEmpty());
    // a new call forgets what the one before lost
    THttpsClient cliente;
    cliente.Get(s.url("/corte"));
    EXPECT_TRUE(cliente.respuesta_perdida());
    cliente.Get(s.url("/ok"));
    EXPECT_FALSE(cliente.respuesta_perdida());
}

// A server as a setting names it: a name or an address, and a port.
TEST(HttpsClient, UnServidorEsSoloNombreYPuerto)
{
    // Accepted forms include both ends of the port range (1 and 65535), a name that ends in a dot,
    // upper case, and an IPv6 address, which has to be in brackets so that its colons are not
    // taken for the port's.
    for (const char* bueno : {"relay.quendari.com.uy", "relay.ejemplo.com.uy:8443", "127.0.0.1", "127.0.0.1:1", "localhost",
                              "[::1]", "[::1]:443", "a-b.c.", "R2.EJEMPLO.UY:65535"})
        EXPECT_TRUE(es_host_y_puerto(QString::fromLatin1(bueno))) << bueno;
    // Each refused value comes with a fragment that its reason must contain, so a value refused
    // for the wrong reason fails too. The edges are ports 0 and 65536, and a part of 64 characters
    // where DNS allows 63.
    const struct {
        QString valor;
        const char* motivo;
    } malos[] = {
        {"", "esta vacio"},
        {"x@otro.invalid", "lleva un usuario antes del servidor"},
        {"otro.invalid/soap", "lleva un camino o una consulta"},
        {"otro.invalid?a=b", "lleva un camino o una consulta"},
        {"otro.invalid#x", "lleva un camino o una consulta"},
        {"https://otro.invalid", "lleva un camino o una consulta"},
        {"otro invalid", "el caracter U+0020"},
        {"otro.invalid:0", "no es un numero de 1 a 65535"},
        {"otro.invalid:65536", "no es un numero de 1 a 65535"},
        {"otro.invalid:", "no es un numero de 1 a 65535"},
        {"otro.invalid:+80", "el caracter \"+\""},
        {"a:1:2", "no es un numero de 1 a 65535"},
        {"[::1", "falta el \"]\""},
        {"[zz::1]:80", "no es una direccion IPv6"},
        {"::1", "no es una parte valida"},
        {"-a.b", "no es una parte valida"},
        {"a..b", "no es una parte valida"},
        {QString(64, QLatin1Char('a')) + QStringLiteral(".uy"), "no es una parte valida"},
        {QString(262, QLatin1Char('a')), "tiene 262 caracteres"},
        {QStringLiteral("relay") + QChar(0x202E) + QStringLiteral(".uy"), "el caracter U+202E no va en un nombre de servidor"},
        {QStringLiteral("relay\x1b.uy"), "ESC (U+001B)"},
    };
    for (const auto& m : malos) {
        QString motivo;
        EXPECT_FALSE(es_host_y_puerto(m.valor, &motivo)) << m.valor.toStdString();
        EXPECT_TRUE(motivo.contains(QString::fromUtf8(m.motivo))) << m.valor.toStdString() << ": " << motivo.toStdString();
        // The reason quotes the refused value, so its length is held down even for the
        // 262-character name. Control and direction characters are named by code, as in U+202E.
        EXPECT_LT(motivo.size(), 300) << "a value of megabytes is cut where it is quoted";
    }
}
