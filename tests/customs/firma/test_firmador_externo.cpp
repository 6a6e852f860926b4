// TX509Signer.Firmador_extermo against signing services on 127.0.0.1: the
// SOAP operation firmarArchivo (id 1) and the HTTPS POST (id 3).

#include "BaseDePrueba.h"
#include "FabricaCertificados.h"
#include "Mensajes.h"
#include "ServidorPrueba.h"
#include "SoapFirmaQuendari.h"
#include "Ventanas.h"
#include "XmlDoc.h"
#include "x509cert.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kRuta = QStringLiteral("/ws2/firmador.exe/soap/IGetFirmaPortType");
const QString kEspacio = QStringLiteral("urn:GetFirmaPortTypeIntf-IGetFirmaPortType");

// Lines as a sender writes them: CR LF, a character that is no Latin-1.
const QString kDocumento = QStringLiteral("<DAE>\r\n<IdDocumento>211234560019</IdDocumento>\r\n"
                                          "<Descripcion>Peña &amp; Cía 10€</Descripcion>\r\n</DAE>\r\n");
const QString kUnaLinea = QStringLiteral("<DAE><IdDocumento>211234560019</IdDocumento>"
                                         "<Descripcion>Peña &amp; Cía 10EUR</Descripcion></DAE>");

QByteArray respuesta_soap(const QString& devuelto)
{
    TXmlDoc d;
    TXmlNodo sobre = d.creo_raiz("SOAP-ENV:Envelope", "http://schemas.xmlsoap.org/soap/envelope/");
    TXmlNodo r = sobre.agrego_hijo("SOAP-ENV:Body").agrego_hijo("NS1:firmarArchivoResponse", kEspacio);
    r.agrego_hijo_texto("return", devuelto);
    return d.escribo_bytes();
}

QByteArray falla_soap(const QString& texto)
{
    return ("<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
            texto.toUtf8() + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

QString mensaje_de(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EFirma& e) {
        return e.Message;
    }
    return QStringLiteral("(sin error)");
}

class FirmadorExterno : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mensajes::limpio();
        ASSERT_TRUE(servidor.inicio()) << servidor.error().toStdString();
    }
    ServidorPrueba servidor;
    TX509Signer firmador;
};

} // namespace

TEST_F(FirmadorExterno, SoapFirmarArchivoConElDocumentoEnUnaLinea)
{
    // the stand-in service answers a document really signed
    FabricaCertificados fabrica;
    TEmitido e = fabrica.emito("/C=UY/CN=Servicio de Firma", "51");
    TX509Certificate cert;
    ASSERT_TRUE(cert.LoadFromPfx(fabrica.pfx(e, "clave"), "clave"));
    TX509Signer local;
    local.AssignX509Certificate(&cert, true, false);
    QString firmado = kUnaLinea;
    local.SignXml(firmado);
    servidor.respuesta("POST " + kRuta, 200, respuesta_soap(firmado), {{"Content-Type", "text/xml; charset=utf-8"}});

    const QString r = firmador.Firmador_extermo(1, servidor.url(kRuta), kDocumento);
    EXPECT_EQ(r, firmado);

    const QJsonObject p = servidor.ultima_peticion();
    EXPECT_EQ(p["metodo"].toString(), "POST");
    EXPECT_EQ(p["camino"].toString(), kRuta);
    const QJsonObject enc = p["encabezados"].toObject();
    EXPECT_EQ(enc["soapaction"].toString(), "\"" + kEspacio + "#firmarArchivo\"");
    EXPECT_TRUE(enc["content-type"].toString().startsWith("text/xml"));

    TXmlDoc pedido;
    ASSERT_TRUE(pedido.cargo_bytes(ServidorPrueba::bytes(p["cuerpo_b64"]))) << pedido.error().toStdString();
    TXmlNodo sobre = pedido.raiz();
    EXPECT_EQ(sobre.nombre_local(), "Envelope");
    EXPECT_EQ(sobre.espacio_nombres(), "http://schemas.xmlsoap.org/soap/envelope/");
    TXmlNodo cuerpo = sobre.hijos().first();
    EXPECT_EQ(cuerpo.nombre_local(), "Body");
    EXPECT_EQ(cuerpo.atributo("SOAP-ENV:encodingStyle"), "http://schemas.xmlsoap.org/soap/encoding/");
    TXmlNodo op = cuerpo.hijos().first();
    EXPECT_EQ(op.nombre_local(), "firmarArchivo");
    EXPECT_EQ(op.espacio_nombres(), kEspacio);
    TXmlNodo parametro = op.hijos().first();
    EXPECT_EQ(parametro.nombre(), "inputFile");
    EXPECT_EQ(parametro.atributo("xsi:type"), "xsd:string");
    EXPECT_EQ(parametro.texto(), kUnaLinea); // neither CR nor LF, and Latin-1 only
}

TEST_F(FirmadorExterno, HttpsUnaLineaBase64DelTextoCodificadoComoUrl)
{
    servidor.respuesta("POST /firmar", 200, "<DAE>firmado</DAE>");
    EXPECT_EQ(firmador.Firmador_extermo(3, servidor.url("/firmar"), kDocumento), "<DAE>firmado</DAE>");
    const QByteArray cuerpo = ServidorPrueba::bytes(servidor.ultima_peticion()["cuerpo_b64"]);
    EXPECT_TRUE(cuerpo.endsWith("\r\n"));
    EXPECT_EQ(cuerpo.count('\n'), 1);
    const QByteArray codificado = QByteArray::fromBase64(cuerpo.trimmed());
    EXPECT_EQ(QUrl::fromPercentEncoding(codificado), kUnaLinea);
    EXPECT_FALSE(codificado.contains('<'));
}

TEST_F(FirmadorExterno, FallasDelServicioNoSeTomanPorDocumentoFirmado)
{
    servidor.respuesta("POST /error", 500, "Internal Server Error");
    servidor.respuesta("POST /vacio", 200, "  \r\n");
    servidor.respuesta("POST " + kRuta, 500, falla_soap("Certificado del servicio vencido"));
    servidor.respuesta("POST /soap/vacio", 200, "<html>no es SOAP</html>");
    servidor.respuesta("POST /soap/anidado", 200,
                       "<Envelope>" + QByteArray("<e>").repeated(3000) + QByteArray("</e>").repeated(3000) + "</Envelope>");
    const QString cerrado = QStringLiteral("http://127.0.0.1:%1/firmar").arg(puerto_cerrado());

    struct Caso {
        int id;
        QString direccion, mensaje;
    } casos[] = {
        {3, servidor.url("/error"), "respondió con un error (HTTP 500)"},
        {3, servidor.url("/vacio"), "no devolvió el documento firmado"},
        {3, cerrado, "No se pudo conectar con el firmador externo"},
        {1, servidor.url(kRuta), "respondió con un error: Certificado del servicio vencido"},
        {1, servidor.url("/soap/vacio"), "no devolvió una respuesta de firmarArchivo"},
        {1, servidor.url("/soap/anidado"),
         " respondió algo que no se puede leer: El documento XML anida más de 128 elementos uno dentro de otro"},
        {1, cerrado, "No se pudo conectar con el firmador externo"},
    };
    for (const Caso& k : casos)
        EXPECT_TRUE(mensaje_de([&] { firmador.Firmador_extermo(k.id, k.direccion, kDocumento); }).contains(k.mensaje))
            << k.id << " " << k.direccion.toStdString() << ": "
            << mensaje_de([&] { firmador.Firmador_extermo(k.id, k.direccion, kDocumento); }).toStdString();
}

TEST_F(FirmadorExterno, OtroIdentificadorOSinDireccionNoEnviaNada)
{
    servidor.respuesta("*", 200, "<DAE>firmado</DAE>");
    for (int id : {0, 2, 4, -1})
        EXPECT_EQ(mensaje_de([&] { firmador.Firmador_extermo(id, servidor.url("/firmar"), kDocumento); }),
                  "Firmador externo no configurado");
    for (int id : {1, 3})
        EXPECT_EQ(mensaje_de([&] { firmador.Firmador_extermo(id, "  ", kDocumento); }), "Firmador externo no configurado");
    EXPECT_TRUE(servidor.peticiones().isEmpty());
    EXPECT_EQ(GetIGetFirmaPortType(false, ""), nullptr);
    EXPECT_EQ(GetIGetFirmaPortType(true, "http://h/ws2/firmador.exe/wsdl/IGetFirmaPortType")->endpoint(),
              "http://h/ws2/firmador.exe/soap/IGetFirmaPortType");
}

// A signer that never answers holds a send no longer than the clerk wants:
// its post waits under the bar of a download, whose Cancelar stops it at
// once; nothing signed comes back, and the message names the signer.
TEST_F(FirmadorExterno, UnFirmadorQueNoRespondeSeCancelaDesdeLaBarra)
{
    servidor.colgar("/firmar");
    servidor.colgar(kRuta);
    const struct {
        const char* que;
        QString direccion;
        std::function<QString(TX509Signer&, const QString&)> firmo;
    } casos[] = {
        {"SOAP", servidor.url(kRuta), [](TX509Signer& f, const QString& d) { return f.Firmador_extermo(1, d, kDocumento); }},
        {"HTTPS", servidor.url("/firmar"), [](TX509Signer& f, const QString& d) { return f.Firmador_extermo(3, d, kDocumento); }},
        {"bytes", servidor.url("/firmar"),
         [](TX509Signer& f, const QString& d) { return f.Firmador_extermo(3, d, "x.xml", QByteArray("<DAE/>")); }},
    };
    for (const auto& c : casos) {
        servidor.olvido_peticiones();
        QString mensaje;
        {
            CanceloDescarga cancelo([&] { return !servidor.peticiones().isEmpty(); });
            mensaje = mensaje_de([&] { c.firmo(firmador, c.direccion); });
            EXPECT_EQ(cancelo.etiqueta(), "Descargando la firma del firmador externo " + c.direccion + "...") << c.que;
        }
        EXPECT_EQ(mensaje, "El firmador externo " + c.direccion + " no firmo el documento: Se canceló la descarga de la "
                           "firma del firmador externo " + c.direccion + ".")
            << c.que;
        EXPECT_EQ(servidor.peticiones().size(), 1) << c.que;
        EXPECT_EQ(barra_descarga(), nullptr) << c.que;
    }
}
