// The relay client against a relay stand-in on 127.0.0.1 that records what it
// receives.

#include "BaseDePrueba.h"
#include "HttpsClientX.h"
#include "Mensajes.h"
#include "Registro.h"
#include "ServidorPrueba.h"
#include "TopeMemoria.h"
#include "UtilSoapDNA.h"
#include "XmlHostil.h"
#include "respuesta_envio.h"
#include "cou_configuracion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>
#include <zip.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// The ASSERT is fatal to this helper alone: when the key cannot be opened it returns here without
// writing, and the calling test goes on with the value as it was. gtest also requires a function
// that uses ASSERT to return void.
void escribo_entero(const QString& nombre, int valor)
{
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Quendari\\" + doy_clave_programa(), true));
    r.WriteInteger(nombre, valor);
}

// A key that does not open and a value that is not there both give false. The out parameter is
// written only after a successful read, so callers start it at -1 to tell a stored 0 from a read
// that failed.
bool existe_valor(const QString& nombre, int* valor = nullptr)
{
    TRegistry r;
    if (!r.OpenKey("Software\\Quendari\\" + doy_clave_programa(), false) || !r.ValueExists(nombre))
        return false;
    int v = -1;
    if (valor && r.ReadInteger(nombre, v))
        *valor = v;
    return true;
}

// A file that cannot be opened yields the text "<no existe>" rather than an empty array, so a
// check against an empty QByteArray passes only for a copy that exists and holds nothing.
QByteArray leo_archivo(const QString& camino)
{
    QFile f(camino);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// A relay stand-in over HTTPS, its host and authority set as the program's values.
class Relay {
public:
    // gtest's fatal assertions cannot be used in a constructor, so a failure to make the
    // certificates is kept in error_ and the server is left without one. inicio() then refuses to
    // start, and the test prints the reason through error().
    Relay()
    {
        const QString carpeta = carpeta_prueba() + "/certificados";
        QDir().mkpath(carpeta);
        cert_ = creo_certificados(carpeta);
        if (!cert_.ok()) {
            error_ = cert_.error;
            return;
        }
        servidor.certificado(cert_.cert, cert_.clave);
    }
    bool inicio()
    {
        if (!error_.isEmpty())
            return false;
        if (!servidor.inicio()) {
            error_ = servidor.error();
            return false;
        }
        grabo_valor_programa("HOST_RELAY", servidor.host());
        grabo_valor_programa("CA_FILE", cert_.ca);
        return true;
    }
    std::string error() const { return error_.toStdString(); }
    // Gives the file part of a recorded request, which is the second of exactly two. Any other
    // number of parts gives an empty object, whose fields read as empty strings, so the caller's
    // comparisons fail instead of indexing out of range.
    QJsonObject archivo(const QJsonObject& peticion) const
    {
        const QJsonArray partes = peticion["partes"].toArray();
        return partes.size() == 2 ? partes.at(1).toObject() : QJsonObject();
    }

    ServidorPrueba servidor{ServidorPrueba::Modo::Https};

private:
    CertificadosPrueba cert_;
    QString error_;
};

// The bytes are ISO-8859-1, with "í" as the single byte ED. The literal is broken after \xED
// because a hex escape takes every hex digit that follows, and the "a" of "Guía" would be taken as
// part of it. It already ends in CR LF, which the test of the saved copies relies on.
const QByteArray respuesta_aduana =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Respuesta>\r\n<Respuestas><Respuesta><Tipo>A</Tipo>"
    "<Codigo>2472</Codigo><Descripcion>Gu\xED" "a numerada</Descripcion></Respuesta></Respuestas>\r\n</Respuesta>\r\n";

} // namespace

TEST(SoapDNA, TablaDeCaminosPorTipo)
{
    // The paths are compared with their exact case, and that case follows no rule: "asviajes.exe"
    // but "AsStock.exe". Some do not resemble the type either, as CEDULA, which goes to
    // asDocIdent.exe. Three types are marked as travelling compressed: MANIF, TELEDESP and DSCA.
    const struct {
        const char* tipo;
        const char* camino;
        bool zip;
    } casos[] = {
        {"VIAJES", "/soap/asviajes.exe", false},       {"STOCK", "/soap/AsStock.exe", false},
        {"FACTURAS", "/soap/asDoc.exe", false},        {"SOBRE", "/soap/asSobre.exe", false},
        {"RELIQUIDACION", "/soap/asReliquidacion.exe", false},
        {"ORIGEN", "/soap/asOrigen.exe", false},       {"MS", "/soap/asMS.exe", false},
        {"MANIF", "/soap/asManif.exe", true},          {"IMAGEN", "/soap/asImagen.exe", false},
        {"CONSOLIDA", "/soap/asConsolida.exe", false}, {"CONVALIDADA", "/soap/asconvalida.exe", false},
        {"DECRETO", "/soap/asdecreto.exe", false},     {"COURIER", "/soap/ascourier.exe", false},
        {"AMPARO", "/soap/asamparo.exe", false},       {"DERIVADO", "/soap/asDerivado.exe", false},
        {"TELEDESP", "/soap/asteledespX.exe", true},   {"DAS", "/soap/asdas.exe", false},
        {"TRAMITE", "/soap/astramite.exe", false},     {"CORREL", "/soap/asCorrel.exe", false},
        {"FORMDUA", "/soap/asFormDua.exe", false},     {"CEDULA", "/soap/asDocIdent.exe", false},
        {"DEX", "/soap/asDex.exe", false},             {"ASODUACERT", "/soap/AsAsoDuaCert.exe", false},
        {"DERIVADO_IMG", "/soap/asDerivadoImg.exe", false},
        {"DSCA", "/soap/asDsca.exe", true},            {"NOTIFICA", "/soap/asnotifica.exe", false},
    };
    // Counts the rows of this table, so a row dropped by accident while editing is noticed. It
    // says nothing about how many types the program itself knows; a type added there needs its row
    // here and a new count.
    EXPECT_EQ(std::size(casos), 26u);
    for (const auto& c : casos) {
        const QString tipo = QString::fromLatin1(c.tipo);
        EXPECT_EQ(TSoapDNA::doy_camino(tipo), c.camino) << c.tipo;
        EXPECT_EQ(TSoapDNA::doy_camino(tipo.toLower()), c.camino) << c.tipo;
        EXPECT_EQ(TSoapDNA::va_comprimido(tipo), c.zip) << c.tipo;
    }
    // The lookup ignores case but is otherwise exact. "COURIER " with a trailing blank is not
    // trimmed into a match, and "asCourier", which is close to the name in the path, is not a
    // type. An unknown type is reported by an empty path.
    for (const char* otro : {"", "CONOCIMIENTO", "COURIER ", "asCourier"})
        EXPECT_EQ(TSoapDNA::doy_camino(QString::fromLatin1(otro)), "") << otro;

    grabo_valor_programa("HOST_RELAY", "");
    // no server set is no server: the example the settings show is never used
    EXPECT_EQ(doy_host_relay(), "");
    grabo_valor_programa("HOST_RELAY", "relay.prueba");
    EXPECT_EQ(TSoapDNA::doy_direccion("courier", false), "https://relay.prueba/soap/ascourier.exe");
    grabo_valor_programa("HOST_RELAY", " relay.prueba:8443 ");
    // The blanks around the stored host are dropped and its port is kept. The test environment is
    // chosen by "/desa" added after the type's path, not by another host.
    EXPECT_EQ(TSoapDNA::doy_direccion("Dex", true), "https://relay.prueba:8443/soap/asDex.exe/desa");
    // An unknown type gives an empty address even for the test environment; the host followed by a
    // bare "/desa" would look like something that can be posted to.
    EXPECT_EQ(TSoapDNA::doy_direccion("OTRO", true), "");
}

TEST(SoapDNA, AgenteDeUsuario)
{
    EXPECT_EQ(TSoapDNA::doy_agente("usuario", "clave"), "BASIC " + QByteArray("usuario:clave").toBase64());
    // Blanks at both ends of user and password are dropped before they are joined with a colon and
    // encoded, while a blank inside the password stays: " cla ve " becomes "cla ve".
    EXPECT_EQ(TSoapDNA::doy_agente("  usuario ", " cla ve "), "BASIC " + QByteArray("usuario:cla ve").toBase64());
    // If either of the two is empty after trimming, no credentials are built and the plain agent
    // name goes out, so a user without a password is not sent half filled.
    EXPECT_EQ(TSoapDNA::doy_agente("   ", "clave"), "Quendari");
    EXPECT_EQ(TSoapDNA::doy_agente("usuario", "  "), "Quendari");
    EXPECT_EQ(TSoapDNA::doy_agente("", ""), "Quendari");
    // letters beyond ASCII as the program has always sent them
    EXPECT_EQ(TSoapDNA::doy_agente(QString::fromUtf8("peña"), "x"), "BASIC " + QByteArray("pe\xF1" "a:x").toBase64());
}

TEST(SoapDNA, CourierComoArchivoDeFormulario)
{
    Relay relay;
    relay.servidor.respuesta("/soap/ascourier.exe", 200, respuesta_aduana);
    ASSERT_TRUE(relay.inicio()) << relay.error();

    TSoapDNA soap;
    // Each entry of the list becomes one line of the document, so two entries are expected to
    // arrive as two lines ended by CR LF, the last one included. The user has blanks around it to
    // show that trimming also applies on the way out.
    const QStringList dae{QString::fromUtf8("<DAE><Lugar>Écija</Lugar>"), "</DAE>"};
    const QString r = soap.RequestSoapDna("courier", dae, " usuario ", "clave", false);

    // The same answer is available in two forms: the returned text, decoded as ISO-8859-1, and
    // ResponseStream, which keeps the bytes as they came. Decoding as UTF-8 would spoil the lone
    // ED byte and fail here.
    EXPECT_EQ(r, QString::fromLatin1(respuesta_aduana));
    EXPECT_EQ(soap.httpRes, 200);
    EXPECT_EQ(soap.ResponseStream, respuesta_aduana);

    const QJsonArray peticiones = relay.servidor.peticiones();
    ASSERT_EQ(peticiones.size(), 1);
    const QJsonObject p = peticiones.at(0).toObject();
    EXPECT_EQ(p["metodo"].toString(), "POST");
    EXPECT_EQ(p["ruta"].toString(), "/soap/ascourier.exe");
    const QJsonObject enc = p["encabezados"].toObject();
    EXPECT_EQ(enc["user-agent"].toString(), "BASIC " + QByteArray("usuario:clave").toBase64());
    // The credentials travel in the User-Agent header, as the line above checks. There must be no
    // Authorization header beside it, so moving them to the client's ordinary authentication would
    // break this test.
    EXPECT_FALSE(enc.contains("authorization"));
    EXPECT_TRUE(enc["content-type"].toString().startsWith("multipart/form-data"));
    const QJsonArray partes = p["partes"].toArray();
    ASSERT_EQ(partes.size(), 2);
    EXPECT_EQ(partes.at(0).toObject()["nombre"].toString(), "upload");
    EXPECT_EQ(partes.at(0).toObject()["texto"].toString(), "Upload");
    const QJsonObject archivo = partes.at(1).toObject();
    // The file is named after the type in capitals although the call passed "courier", and the
    // same name serves as the form field and as the file name.
    EXPECT_EQ(archivo["nombre"].toString(), "COURIER.xml");
    EXPECT_EQ(archivo["archivo"].toString(), "COURIER.xml");
    // ISO-8859-1: "É" is the one byte C9; every line ends with CR LF
    EXPECT_EQ(ServidorPrueba::bytes(archivo["datos_b64"]), QByteArray("<DAE><Lugar>\xC9" "cija</Lugar>\r\n</DAE>\r\n"));
    EXPECT_EQ(soap.pag->ContentType, "text/xml;charset=ISO-8859-1");
    EXPECT_EQ(archivo["tipo"].toString(), "text/xml") << "the file part carries the document's content type";

    // blanks only count as no user
    soap.RequestSoapDna("COURIER", dae, "   ", "clave", false);
    EXPECT_EQ(relay.servidor.ultima_peticion()["encabezados"].toObject()["user-agent"].toString(), "Quendari");
    EXPECT_EQ(relay.servidor.ultima_peticion()["ruta"].toString(), "/soap/ascourier.exe");
}

TEST(SoapDNA, ManifiestoViajaComprimido)
{
    Relay relay;
    relay.servidor.respuesta("*", 200, "<ok/>");
    ASSERT_TRUE(relay.inicio()) << relay.error();

    TSoapDNA soap;
    const QStringList dae{"<DAE>", QString::fromUtf8("<Nombre>Peña &amp; Cía</Nombre>"), "</DAE>"};
    EXPECT_EQ(soap.RequestSoapDna("Manif", dae, "u", "c", false), "<ok/>");
    const QJsonObject p = relay.servidor.ultima_peticion();
    EXPECT_EQ(p["ruta"].toString(), "/soap/asManif.exe");
    const QJsonObject archivo = relay.archivo(p);
    // The form still calls the part MANIF.xml although its bytes are a zip archive; what tells
    // them apart is the content, checked next by the signature of a local file header.
    EXPECT_EQ(archivo["nombre"].toString(), "MANIF.xml");
    const QByteArray zip = ServidorPrueba::bytes(archivo["datos_b64"]);
    ASSERT_TRUE(zip.startsWith("PK\x03\x04"));

    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 tells libzip not to free the buffer, which still belongs to the QByteArray. The array
    // must therefore outlive the archive opened on it, and it does, since zip_close comes before
    // the end of the test.
    zip_source_t* fuente = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &ze);
    ASSERT_NE(fuente, nullptr);
    // ZIP_CHECKCONS makes libzip apply stricter consistency checks and refuse an archive whose
    // headers disagree. Once this call succeeds the archive owns the source, so zip_close releases
    // both and the source must not be freed separately.
    zip_t* z = zip_open_from_source(fuente, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    ASSERT_NE(z, nullptr) << zip_error_strerror(&ze);
    ASSERT_EQ(zip_get_num_entries(z, 0), 1);
    EXPECT_STREQ(zip_get_name(z, 0, 0), "MANIF.xml");
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    QByteArray contenido(qsizetype(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zip_fread(f, contenido.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    // The attributes are read together with the system they are meant for, because the same bits
    // mean different things on each. The entry must be marked as made on DOS and have bit 0x20
    // set; the mask leaves the other bits free to vary.
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    ASSERT_EQ(zip_file_get_external_attributes(z, 0, 0, &sistema, &atributos), 0);
    EXPECT_EQ(sistema, ZIP_OPSYS_DOS);
    EXPECT_EQ(atributos & 0x20, 0x20u); // archive
    zip_close(z);
    zip_error_fini(&ze);
    // Unpacked, the entry must equal the plain document sent for DEX below: ISO-8859-1, CR LF
    // after every line, and "&amp;" left as it was given rather than escaped a second time.
    EXPECT_EQ(contenido, QByteArray("<DAE>\r\n<Nombre>Pe\xF1" "a &amp; C\xED" "a</Nombre>\r\n</DAE>\r\n"));

    // every other type goes as plain text
    soap.RequestSoapDna("DEX", dae, "u", "c", false);
    const QJsonObject plano = relay.archivo(relay.servidor.ultima_peticion());
    EXPECT_EQ(plano["nombre"].toString(), "DEX.xml");
    EXPECT_EQ(ServidorPrueba::bytes(plano["datos_b64"]), QByteArray("<DAE>\r\n<Nombre>Pe\xF1" "a &amp; C\xED" "a</Nombre>\r\n</DAE>\r\n"));
}

TEST(SoapDNA, AmbienteDePrueba)
{
    Relay relay;
    relay.servidor.respuesta("*", 200, "<ok/>");
    ASSERT_TRUE(relay.inicio()) << relay.error();
    TSoapDNA soap;

    // the value is created as 0 when missing
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Quendari\\" + doy_clave_programa(), true));
    // Removing the value first makes the next send meet a missing DESA, whatever an earlier test
    // left in it. With the parameter false as well, the path must be the production one.
    r.DeleteValue("DESA");
    soap.RequestSoapDna("MS", {"<DAE/>"}, "u", "c", false);
    EXPECT_EQ(relay.servidor.ultima_peticion()["ruta"].toString(), "/soap/asMS.exe");

    soap.RequestSoapDna("MS", {"<DAE/>"}, "u", "c", true);
    EXPECT_EQ(relay.servidor.ultima_peticion()["ruta"].toString(), "/soap/asMS.exe/desa");

    // Either switch is enough to reach the test environment. Above, the parameter was true with
    // DESA not set to 1; here DESA is 1 and the parameter false, and "/desa" is added in both
    // cases.
    escribo_entero("DESA", 1);
    soap.RequestSoapDna("cedula", {"<DAE/>"}, "u", "c", false);
    EXPECT_EQ(relay.servidor.ultima_peticion()["ruta"].toString(), "/soap/asDocIdent.exe/desa");
    escribo_entero("DESA", 0);
    soap.RequestSoapDna("cedula", {"<DAE/>"}, "u", "c", false);
    EXPECT_EQ(relay.servidor.ultima_peticion()["ruta"].toString(), "/soap/asDocIdent.exe");
}

TEST(SoapDNA, TipoDesconocidoNoEnviaNada)
{
    Relay relay;
    relay.servidor.respuesta("*", 200, "<ok/>");
    ASSERT_TRUE(relay.inicio()) << relay.error();
    escribo_entero("SAVEREQUESTWS", 1);
    TSoapDNA soap;
    // A good send comes first so that httpRes holds 200 and ResponseStream holds bytes. Without
    // it, the checks in the loop could pass merely because the object was new, and would not show
    // that an unknown type clears what the last call left.
    soap.RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false);
    ASSERT_EQ(soap.httpRes, 200);

    // Both switches move together, so the second round asks for the test environment in the two
    // ways at once. The suffix must not turn the missing path into an address.
    for (bool desa : {false, true}) {
        escribo_entero("DESA", desa ? 1 : 0);
        EXPECT_EQ(soap.RequestSoapDna("CONOCIMIENTO", {"<DAE/>"}, "u", "c", desa), "");
        EXPECT_EQ(soap.httpRes, 0);
        EXPECT_TRUE(soap.ResponseStream.isEmpty());
    }
    // the tests after this one send to production paths
    escribo_entero("DESA", 0);
    // The one request is the COURIER send made at the start. Saving copies was switched on before
    // it, so the missing CONOCIMIENTO_OU.xml below shows that the call gave up before writing the
    // request copy.
    EXPECT_EQ(relay.servidor.peticiones().size(), 1);
    EXPECT_FALSE(QFile::exists(doy_dir_intercambio() + "/CONOCIMIENTO_OU.xml"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(SoapDNA, CopiasEnIntercambio)
{
    Relay relay;
    relay.servidor.respuesta("/soap/ascourier.exe", 200, respuesta_aduana);
    relay.servidor.respuesta("/soap/asDex.exe", 500, "fallo");
    ASSERT_TRUE(relay.inicio()) << relay.error();
    const QString carpeta = doy_dir_intercambio();
    EXPECT_TRUE(carpeta.endsWith("/korvanda/Intercambio"));
    EXPECT_TRUE(carpeta.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    // Copies left by other tests would satisfy the checks below, and an existing folder would hide
    // whether a send with copies switched off creates it.
    QDir(carpeta).removeRecursively();

    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software\\Quendari\\" + doy_clave_programa(), true));
    r.DeleteValue("SAVEREQUESTWS");
    TSoapDNA soap;
    const QStringList dae{QString::fromUtf8("<DAE>Écija</DAE>")};

    // missing: created as 0, no copies
    soap.RequestSoapDna("courier", dae, "u", "c", false);
    // Starts at -1 so that the 0 expected below can come only from the value that was read.
    int valor = -1;
    EXPECT_TRUE(existe_valor("SAVEREQUESTWS", &valor));
    EXPECT_EQ(valor, 0);
    EXPECT_FALSE(QDir(carpeta).exists());

    escribo_entero("SAVEREQUESTWS", 1);
    soap.RequestSoapDna("courier", dae, "u", "c", false);
    EXPECT_EQ(leo_archivo(carpeta + "/COURIER_OU.xml"), QByteArray("<DAE>\xC9" "cija</DAE>\r\n"));
    // The answer already ends in CR LF and is saved unchanged. Further down, "fallo" has no line
    // end and its copy gains one, so the ending is added only where it is missing.
    EXPECT_EQ(leo_archivo(carpeta + "/COURIER_IN.xml"), respuesta_aduana);

    // a failed post still leaves both copies; a dead relay gives an empty answer copy
    soap.RequestSoapDna("dex", dae, "u", "c", false);
    EXPECT_EQ(leo_archivo(carpeta + "/DEX_OU.xml"), QByteArray("<DAE>\xC9" "cija</DAE>\r\n"));
    EXPECT_EQ(leo_archivo(carpeta + "/DEX_IN.xml"), QByteArray("fallo\r\n"));
    relay.servidor.detengo();
    soap.RequestSoapDna("dex", {"<otro/>"}, "u", "c", false);
    EXPECT_EQ(soap.httpRes, 0);
    EXPECT_EQ(leo_archivo(carpeta + "/DEX_OU.xml"), QByteArray("<otro/>\r\n"));
    EXPECT_EQ(leo_archivo(carpeta + "/DEX_IN.xml"), QByteArray());
}

TEST(SoapDNA, CarpetaDeCopiasQueNoSePuedeCrear)
{
    Relay relay;
    relay.servidor.respuesta("*", 200, "<ok/>");
    ASSERT_TRUE(relay.inicio()) << relay.error();
    escribo_entero("SAVEREQUESTWS", 1);
    const QString carpeta = doy_dir_intercambio();
    QDir(carpeta).removeRecursively();
    // Only the parent is created, because the folder's own name is about to be taken by a plain
    // file, which makes creating the folder fail. The inner block closes that file before the
    // send.
    QDir().mkpath(QFileInfo(carpeta).path());
    {
        QFile f(carpeta); // a file where the folder should be
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Mensajes::limpio();
    TSoapDNA soap;
    // The copies are an aid beside the send, so failing to save them is told to the user but must
    // neither stop the request nor lose its answer.
    EXPECT_EQ(soap.RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false), "<ok/>");
    EXPECT_EQ(soap.httpRes, 200);
    const QStringList textos = Mensajes::textos();
    ASSERT_EQ(textos.size(), 2); // request and answer copies
    EXPECT_EQ(textos.at(0), "Se establecio guardar archivos de Intercambio y no se pudo crear " + carpeta);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // the folder's place is free again for the tests after this one
    QFile::remove(carpeta);
}

TEST(SoapDNA, RelayCaidoErrorPaginaWebOSinRespuesta)
{
    Relay relay;
    relay.servidor.respuesta("/soap/asDex.exe", 500, "<Respuestas/>");
    relay.servidor.respuesta("/soap/asMS.exe", 200, "<html><body>Mantenimiento</body></html>", {{"Content-Type", "text/html"}});
    // Here no content type is given and the page begins with a line end and a blank before its
    // DOCTYPE. The page for MS is declared as text/html; this one has to be recognised by its
    // body.
    relay.servidor.respuesta("/soap/asDocIdent.exe", 200, "\r\n <!DOCTYPE html>\n<html><body>Proxy</body></html>");
    relay.servidor.respuesta("/soap/AsAsoDuaCert.exe", 200, "<Respuesta><Respuestas/></Respuesta>",
                             {{"Content-Type", "text/xml"}});
    ASSERT_TRUE(relay.inicio()) << relay.error();
    TSoapDNA soap;

    // The body is well-formed XML, so it is the status 500 that makes the returned text empty.
    EXPECT_EQ(soap.RequestSoapDna("DEX", {"<DAE/>"}, "u", "c", false), "");
    EXPECT_EQ(soap.httpRes, 500);
    EXPECT_EQ(soap.ResponseStream, "<Respuestas/>"); // what came, for whoever looks into it

    EXPECT_EQ(soap.RequestSoapDna("MS", {"<DAE/>"}, "u", "c", false), "");
    EXPECT_EQ(soap.httpRes, 200);
    // An empty result together with status 200 is a valid outcome: the relay answered, but with a
    // web page. Code that looks at httpRes alone would take this for a customs answer.
    EXPECT_EQ(soap.RequestSoapDna("CEDULA", {"<DAE/>"}, "u", "c", false), "");
    EXPECT_EQ(soap.httpRes, 200);
    EXPECT_EQ(soap.RequestSoapDna("ASODUACERT", {"<DAE/>"}, "u", "c", false), "<Respuesta><Respuestas/></Respuesta>");

    // a relay that is down
    grabo_valor_programa("HOST_RELAY", QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado()));
    EXPECT_EQ(soap.RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false), "");
    EXPECT_EQ(soap.httpRes, 0);
    EXPECT_TRUE(soap.ResponseStream.isEmpty());
    EXPECT_EQ(soap.pag->UltimaFalla(), TFallaHttp::Conexion);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The relay's setting names a server and its port, nothing else: a user
// before it ("x@otro.invalid" would post to otro.invalid), a path or a query
// after it, or a value of megabytes posts nothing, and the failure says why
// in a few words; it is no answer lost on the way.
TEST(SoapDNA, UnRelayQueNoEsSoloUnServidorNoRecibeNada)
{
    Relay relay;
    relay.servidor.respuesta("/soap/ascourier.exe", 200, "<ok/>", {{"Content-Type", "text/xml"}});
    ASSERT_TRUE(relay.inicio()) << relay.error();
    const QString host = relay.servidor.host();
    const struct {
        const char* que;
        QString valor;
        const char* motivo;
    } casos[] = {
        {"usuario delante", "x@" + host, "lleva un usuario antes del servidor"},
        {"usuario que parece el servidor", "relay.quendari.com.uy@" + host, "lleva un usuario antes del servidor"},
        {"camino detras", host + "/soap/otro.exe?x=", "lleva un camino o una consulta"},
        {"esquema delante", "https://" + host, "lleva un camino o una consulta"},
        {"puerto que no es numero", "127.0.0.1:99999", "no es un numero de 1 a 65535"},
        {"un mega de texto", QString(1 << 20, QLatin1Char('a')), "caracteres"},
        {"un caracter de control", host + QChar(0x1b), "no va en un nombre de servidor"},
    };
    for (const auto& c : casos) {
        grabo_valor_programa("HOST_RELAY", c.valor);
        // Clears what was recorded, so the check after the call speaks of this row alone. The
        // count of one at the end of the test also depends on the last of these clearings.
        relay.servidor.olvido_peticiones();
        // The work runs in a child with a memory ceiling, where a failed gtest check would not
        // reach this process, so the outcome comes back as a number: 1 an answer was returned, 2
        // the wrong kind of failure, 3 the wrong opening words, 4 the reason missing or too long,
        // 0 as expected.
        const int r = en_hijo_con_tope(kMargenMemoria, [&] {
            // SIGALRM ends the process by default, so a call that hangs becomes a failed row after
            // a minute instead of a test run that does not finish.
            alarm(60);
            TSoapDNA soap;
            if (!soap.RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false).isEmpty())
                return 1;
            if (soap.pag->UltimaFalla() != TFallaHttp::Url || soap.pag->respuesta_perdida() || soap.httpRes != 0)
                return 2;
            const QString motivo = soap.pag->motivo_falla();
            if (!motivo.startsWith(QStringLiteral("el servidor del relay configurado no se puede usar: ")))
                return 3;
            // The limit on the length matters for the row of a million characters: the reason must
            // describe the value and not quote it whole.
            return motivo.contains(QLatin1String(c.motivo)) && motivo.size() < 600 ? 0 : 4;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
        EXPECT_TRUE(relay.servidor.peticiones().isEmpty()) << c.que;
    }
    // a value written by hand into the settings file is read to its ceiling
    grabo_valor_programa("HOST_RELAY", "x");
    EXPECT_EQ(leo_valor_programa("HOST_RELAY"), "x");
    grabo_valor_programa("HOST_RELAY", QString(100000, QLatin1Char('r')));
    // The stored text is longer than kLargoAjuste, so reading it back must give exactly the first
    // kLargoAjuste characters, cut and not refused.
    EXPECT_EQ(leo_valor_programa("HOST_RELAY"), QString(kLargoAjuste, QLatin1Char('r')));
    // the server alone is posted to
    grabo_valor_programa("HOST_RELAY", " " + host + " ");
    TSoapDNA soap;
    EXPECT_EQ(soap.RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false), "<ok/>");
    EXPECT_EQ(relay.servidor.peticiones().size(), 1);
}

// What any client refuses: a user before the host, whoever built the address.
TEST(SoapDNA, NingunaDireccionLlevaUsuarioAntesDelServidor)
{
    Relay relay;
    relay.servidor.respuesta("*", 200, "<ok/>");
    ASSERT_TRUE(relay.inicio()) << relay.error();
    THttpsClient c;
    EXPECT_EQ(c.Get("https://relay.quendari.com.uy@" + relay.servidor.host() + "/soap/ascourier.exe"), "");
    EXPECT_EQ(c.UltimaFalla(), TFallaHttp::Url);
    EXPECT_TRUE(c.UltimoError().contains("nombra un usuario antes del servidor")) << c.UltimoError().toStdString();
    EXPECT_TRUE(relay.servidor.peticiones().isEmpty());
}

TEST(SoapDNA, RelayQueNoRespondeConElCursorDelRelay)
{
    Relay relay;
    relay.servidor.colgar("/soap/ascourier.exe");
    ASSERT_TRUE(relay.inicio()) << relay.error();
    escribo_entero("SAVEREQUESTWS", 1);
    QDir(doy_dir_intercambio()).removeRecursively(); // copies of earlier tests

    TSoapDNA soap;
    soap.pag->TiempoConexion = 1;
    soap.pag->TiempoSinDatos = 1;
    // Override cursors in Qt form a stack. This one plays the part of the caller's, so that the
    // end of the test can see whether the send removed its own and nothing more.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); // the send window's
    int forma = -1;
    QString anidada = "sin llamar";
    // A zero timer fires only when events are processed, and here that happens while
    // RequestSoapDna waits, so the body runs in the middle of the first call. If the wait
    // processed no events, forma would stay at -1 and anidada at "sin llamar", and the checks
    // would fail.
    QTimer::singleShot(0, [&] {
        if (const QCursor* c = QApplication::overrideCursor())
            forma = c->shape();
        // a second call while the first one waits sends nothing
        anidada = soap.RequestSoapDna("DEX", {"<DAE/>"}, "u", "c", false);
    });
    EXPECT_EQ(soap.RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false), "");
    EXPECT_EQ(soap.httpRes, 0);
    EXPECT_EQ(soap.pag->UltimaFalla(), TFallaHttp::TiempoAgotado);
    EXPECT_EQ(relay.servidor.espero_peticiones(1).size(), 1); // it did reach the relay
    EXPECT_EQ(forma, int(Qt::SizeAllCursor));
    EXPECT_EQ(anidada, "");
    EXPECT_TRUE(QFile::exists(doy_dir_intercambio() + "/COURIER_OU.xml"));
    // The nested call must stop before it writes its copy, not just before it posts. It returns
    // empty at once and leaves the waiting request to end by its own timeout.
    EXPECT_FALSE(QFile::exists(doy_dir_intercambio() + "/DEX_OU.xml"));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // The wait cursor is on top again, so the send took off exactly the one it had put on. The
    // test then removes its own, and nothing may be left.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(SoapDNA, CursorRestauradoAunConExcepcion)
{
    // A shape other than the SizeAllCursor the previous test expects, so the check shows that
    // TCursorRelay uses the cursor set here and not a fixed one.
    fijo_cursor_relay(QCursor(Qt::PointingHandCursor));
    try {
        const TCursorRelay cursor;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        // Leaving the block by an exception unwinds the stack and destroys the guard, whose
        // destructor must take the cursor off. Restoring it by a plain call after the work would
        // be skipped here.
        throw std::runtime_error("zip");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The relay's cursor is shared by the whole process, so it goes back to the shape other tests
    // rely on.
    fijo_cursor_relay(QCursor(Qt::SizeAllCursor));
}

TEST(SoapDNA, ZipEnMemoria)
{
    const QByteArray contenido("<a>\xF1</a>\r\n");
    const QByteArray zip = TSoapDNA::comprimo("TELEDESP.xml", contenido);
    ASSERT_FALSE(zip.isEmpty());
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* fuente = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &ze);
    zip_t* z = zip_open_from_source(fuente, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(zip_get_num_entries(z, 0), 1);
    EXPECT_STREQ(zip_get_name(z, 0, 0), "TELEDESP.xml");
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_EQ(st.size, zip_uint64_t(contenido.size()));
    // The entry must carry a modification time; a zero would be the epoch, which the archive's
    // date format cannot express as it starts in 1980.
    EXPECT_GT(st.mtime, 0);
    zip_close(z);
    zip_error_fini(&ze);
    // an empty document is still one entry
    EXPECT_FALSE(TSoapDNA::comprimo("DSCA.xml", QByteArray()).isEmpty());
}

// What the relay answered but the XML reader refused for one of its bounds
// (the encoding it declares, the depth of its elements) is told in the
// send's row with the relay and the bound, not as an answer that never came.
TEST(SoapDNA, UnaRespuestaQueElLectorRechazaDiceDeQuienYPorQue)
{
    Relay relay;
    ASSERT_TRUE(relay.inicio()) << relay.error();
    // texto_sin_respuesta() takes no argument and reports on the last send of this global object,
    // so the send has to go through it. A new object starts without the failure or answer of an
    // earlier test; deleting a null pointer does nothing.
    delete g::SoapDNA;
    g::SoapDNA = new TSoapDNA();
    const QByteArray declaracion = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const struct {
        const char* que;
        QByteArray cuerpo;
        const char* motivo;
    } casos[] = {
        {"200 elementos anidados", declaracion + QByteArray("<e>").repeated(200) + QByteArray("</e>").repeated(200),
         "El documento XML anida más de 128 elementos uno dentro de otro, y se admiten hasta 128"},
        {"declarada en EBCDIC", "<?xml version=\"1.0\" encoding=\"IBM037\"?><RespuestaDAE/>",
         "El documento XML declara la codificación IBM037, que no se acepta"},
    };
    for (const auto& c : casos) {
        relay.servidor.respuesta("/soap/ascourier.exe", 200, c.cuerpo, {{"Content-Type", "text/xml"}});
        g::SoapDNA->RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false);
        const QString texto = texto_sin_respuesta();
        // Only the start is compared, so the reader may add details after the reason. The reasons
        // hold accents in UTF-8, hence fromUtf8. In the first row 200 nested elements exceed the
        // 128 admitted; in the second the declared encoding is enough, since the bytes themselves
        // are plain ASCII.
        EXPECT_TRUE(texto.startsWith("La respuesta del relay " + relay.servidor.host() + " no se pudo leer: "
                                     + QString::fromUtf8(c.motivo)))
            << c.que << ": " << texto.toStdString();
    }
}

// A send window reads the relay's answer on its own thread, the one that
// paints it: an answer made to keep a reader busy (markup in an encoding the
// measure of start tags cannot see, 250 nested elements of 250 prefixes each,
// thousands of attributes) is refused, and the reason told, within a bounded
// memory and processor time, as the window reads it (bench_respuestas_hostiles
// measures that it takes well under a second).
TEST(SoapDNA, UnaRespuestaHostilSeRechazaEnElHiloDeLaVentana)
{
    Relay relay;
    ASSERT_TRUE(relay.inicio()) << relay.error();
    // Sizes go far beyond the bound they test. With 250 prefixes on each element, the first
    // element is still under 256 and the second brings the total in scope to 500, so the reader
    // can refuse there and need not go through all 62,500 declarations.
    const struct {
        const char* que;
        QByteArray cuerpo;
        const char* motivo;
    } casos[] = {
        {"IBM037 de 45.000 atributos", declarado_en("IBM037", en_ebcdic, 45000), "declara la codificación IBM037, que no se acepta"},
        {"UTF-7 de 45.000 atributos", declarado_en("UTF-7", en_utf7, 45000), "declara la codificación UTF-7, que no se acepta"},
        {"250 por 250 espacios de nombres", espacios_anidados(250, 250), "declara más de 256 espacios de nombres a la vez"},
        {"120 por 250 espacios de nombres y 20.000 nombres", espacios_anidados(120, 250, 20000),
         "declara más de 256 espacios de nombres a la vez"},
        {"200.000 atributos", declarado_en("UTF-8", igual, 200000), "atributos"},
    };
    for (const auto& c : casos) {
        relay.servidor.respuesta("/soap/ascourier.exe", 200, c.cuerpo, {{"Content-Type", "text/xml"}});
        // 128 << 20 is 128 MiB for the child. The global object is replaced inside it, so the
        // send, the reading and the reason all happen under that ceiling.
        const int r = en_hijo_con_tope(std::size_t(128) << 20, [&] {
            alarm(60);
            delete g::SoapDNA;
            g::SoapDNA = new TSoapDNA();
            const QString respuesta = g::SoapDNA->RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false);
            // The whole body must have arrived with status 200. Otherwise a transfer cut short
            // could pass for a refusal by the reader, which is what the row is about.
            if (g::SoapDNA->httpRes != 200 || g::SoapDNA->ResponseStream.size() != c.cuerpo.size())
                return 1;
            // Confirms that the reading below happens on the application's own thread, the one the
            // bound on time is meant for; on a worker thread the result would say nothing about a
            // window.
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                return 2;
            // what a send window does with it: reads it, and tells why it was no answer
            const TRespuestaLeida leida = leo_respuesta_dna(respuesta, 1);
            const QString motivo = leida.sin_respuesta();
            if (leida.es_xml)
                return 3;
            if (!motivo.startsWith("La respuesta del relay " + relay.servidor.host() + " no se pudo leer: El documento XML ")
                || !motivo.contains(QString::fromUtf8(c.motivo)))
                return 4;
            return 0;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
}

// A send that got no customs answer says why in its row: each way of failing
// before customs answers has its own words, and "No se recibio respuesta
// desde DNA" is left for what came back but was no customs answer.
TEST(SoapDNA, CadaFallaDelTransporteTieneSuTexto)
{
    Relay relay;
    relay.servidor.respuesta("/soap/ascourier.exe", 200, "<html><body>Mantenimiento</body></html>",
                             {{"Content-Type", "text/html"}});
    relay.servidor.colgar("/soap/asDex.exe");
    ASSERT_TRUE(relay.inicio()) << relay.error();
    const QString ca = leo_valor_programa("CA_FILE");
    delete g::SoapDNA;
    g::SoapDNA = new TSoapDNA();
    const int sin_datos = g::SoapDNA->pag->TiempoSinDatos;

    struct Caso {
        const char* nombre;
        QString host;
        QString archivo_ca;
        const char* tipo;
        QString esperado; // contained in the row's text
    };
    // The order is part of the test: the checks after the loop take the texts of rows 0, 1 and 2
    // by position. Names under ".invalid" are reserved and do not resolve, which makes the second
    // row fail at name lookup.
    const Caso casos[] = {
        {"certificado rechazado", relay.servidor.host(), QString(), "COURIER", "el certificado del servidor fue rechazado"},
        {"servidor no encontrado", "relay-inexistente.invalid", ca, "COURIER", "no se encontro el servidor"},
        {"conexion rechazada", QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado()), ca, "COURIER",
         "el servidor rechazo la conexion"},
        {"tiempo agotado", relay.servidor.host(), ca, "DEX", "se agoto el tiempo de espera"},
        {"respuesta que no es de aduana", relay.servidor.host(), ca, "COURIER", QLatin1String(TEXTO_SIN_RESPUESTA)},
    };
    QStringList textos;
    for (const Caso& c : casos) {
        grabo_valor_programa("HOST_RELAY", c.host);
        grabo_valor_programa("CA_FILE", c.archivo_ca);
        // a short time without data where it is what ends the request; any
        // other ends within the relay's own times
        g::SoapDNA->pag->TiempoSinDatos = QLatin1String(c.tipo) == QLatin1String("DEX") ? 1 : sin_datos;
        EXPECT_EQ(g::SoapDNA->RequestSoapDna(c.tipo, {"<DAE/>"}, "u", "c", false), "") << c.nombre;
        const QString texto = texto_sin_respuesta();
        EXPECT_TRUE(texto.contains(c.esperado)) << c.nombre << ": " << texto.toStdString();
        // The four transport failures must name the relay and leave out the general text. The last
        // row, where a web page did come back, must be the general text and nothing else.
        if (c.esperado != QLatin1String(TEXTO_SIN_RESPUESTA)) {
            EXPECT_TRUE(texto.startsWith("Sin respuesta del relay " + c.host + ": ")) << texto.toStdString();
            EXPECT_FALSE(texto.contains(QLatin1String(TEXTO_SIN_RESPUESTA))) << c.nombre;
        } else {
            EXPECT_EQ(texto, c.esperado);
        }
        textos << texto;
    }
    // If two failures shared their words, the list would shrink below the five rows and the next
    // check would fail. The order is kept, so the positions used below still match the table, and
    // value() gives an empty string rather than fail on a short list.
    textos.removeDuplicates();
    EXPECT_EQ(textos.size(), int(std::size(casos)));
    // the cause libcurl gives, after the kind of failure, is told in Spanish
    // with the host, port or time it names, once; none of libcurl's English
    // is left
    EXPECT_TRUE(textos.value(0).endsWith(": no se conoce la autoridad que emitio el certificado del servidor"))
        << textos.value(0).toStdString();
    EXPECT_TRUE(textos.value(1).endsWith(": no se encontro el servidor relay-inexistente.invalid")) << textos.value(1).toStdString();
    // The kind of failure and its cause say the same thing for an unknown host, so the phrase must
    // be told once and not repeated after the colon.
    EXPECT_EQ(textos.value(1).count("no se encontro el servidor"), 1) << textos.value(1).toStdString();
    EXPECT_TRUE(textos.value(2).contains(": no se pudo conectar con 127.0.0.1, puerto "))
        << textos.value(2).toStdString();
    for (const QString& t : std::as_const(textos))
        for (const char* ingles : {"certificate", "Could", "Couldn't", "Failed", "Connection", "Operation", "SSL",
                                   "problem", "timed out", "resolve", "server", "bytes/sec"})
            EXPECT_FALSE(t.contains(QLatin1String(ingles))) << ingles << ": " << t.toStdString();
    // a call that posted nothing carries no reason of an earlier one
    grabo_valor_programa("HOST_RELAY", "relay-inexistente.invalid");
    // Leaves a real reason behind on purpose. The unknown type that follows posts nothing, and its
    // text must be the general one, not the lookup failure of this call.
    EXPECT_EQ(g::SoapDNA->RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false), "");
    EXPECT_TRUE(texto_sin_respuesta().contains("no se encontro el servidor"));
    EXPECT_EQ(g::SoapDNA->RequestSoapDna("TIPO_QUE_NO_EXISTE", {"<DAE/>"}, "u", "c", false), "");
    EXPECT_EQ(texto_sin_respuesta(), QLatin1String(TEXTO_SIN_RESPUESTA));
    delete g::SoapDNA;
    // Cleared after the delete so that a later test, which begins by deleting the global, does not
    // free it twice.
    g::SoapDNA = nullptr;
}
