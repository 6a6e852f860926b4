// The signer's further profiles: digests and escapes against known values,
// the hand-made canonical forms, and every signature and the encryption
// checked by the xmlsec1 command line tool.

#include "BaseDePrueba.h"
#include "Codificacion.h"
#include "FabricaCertificados.h"
#include "Mensajes.h"
#include "ServidorPrueba.h"
#include "XmlDoc.h"
#include "cou_configuracion.h"
#include "x509cert.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kClave = QStringLiteral("Clave-1234");

QString guardo(const QString& nombre, const QByteArray& datos)
{
    const QString archivo = carpeta_prueba() + QLatin1Char('/') + nombre;
    QFile f(archivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
    return archivo;
}

// xmlsec1 on a UTF-8 document, with extra options; true when it says OK.
bool xmlsec1_verifica_utf8(const QString& documento, const QString& certificado, const QStringList& opciones = {})
{
    static int n = 0;
    const QString archivo = guardo(QStringLiteral("op_verificar%1.xml").arg(++n), documento.toUtf8());
    int salida = -1;
    QString errores;
    ejecuto_programa("xmlsec1", QStringList{"--verify"} + opciones + QStringList{"--pubkey-cert-pem", certificado, archivo},
                     &salida, &errores);
    EXPECT_EQ(salida, 0) << errores.toStdString();
    return salida == 0 && errores.contains("OK");
}

class FirmaOperaciones : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mensajes::limpio();
        titular = fabrica.emito("/C=UY/O=Empresa/serialNumber=RUC211234560019/CN=CERT211234560019", "1A2B");
        ASSERT_TRUE(certificado.LoadFromPfx(fabrica.pfx(titular, kClave), kClave));
        firmador.AssignX509Certificate(&certificado, true, false);
    }

    FabricaCertificados fabrica;
    TEmitido titular;
    TX509Certificate certificado;
    TX509Signer firmador;
};

} // namespace

TEST(FirmaRutinas, ResumenesSobreUtf16YVectoresConocidos)
{
    // six bytes: each letter followed by a zero byte
    EXPECT_EQ(TX509Signer::sha1ENC("abc"), "nwT0GoSFFBYgUOPWjBp6u0QdwrU=");
    EXPECT_NE(TX509Signer::sha1ENC("abc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="); // SHA-1 of the three ASCII bytes
    EXPECT_EQ(TX509Signer::Sha1Base64("abc"), TX509Signer::sha1ENC("abc"));
    EXPECT_EQ(TX509Signer::md5ENC("abc"), "zhRzz4DGs/2o49/ABq3DFQ==");
    EXPECT_EQ(TX509Signer::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(TX509Signer::md5(QStringLiteral("Peña")), "a8c658e753384988b9cedbc1fa762c71"); // UTF-8 bytes
    // the body's bytes as ISO-8859-1 text
    EXPECT_EQ(TX509Signer::Sha1Body(QByteArray("abc")), TX509Signer::sha1ENC("abc"));
    EXPECT_EQ(TX509Signer::MemoryStreamToString(nullptr), "");
    const QByteArray pena("Pe\xF1" "a");
    EXPECT_EQ(TX509Signer::MemoryStreamToString(&pena), QStringLiteral("Peña"));
    EXPECT_EQ(TX509Signer::Decode(QString::fromLatin1(QStringLiteral("Peña").toUtf8().toBase64())), QStringLiteral("Peña"));
}

TEST(FirmaRutinas, EscXmlFirmaIso)
{
    struct Caso {
        QString entrada, salida;
    } casos[] = {
        {QStringLiteral("¡Año ÿ!"), QStringLiteral("&#161;A&#241;o &#255;!")},
        {QString(QChar(0xAD)) + QChar(0xA0), QString(QChar(0xAD)) + QChar(0xA0)}, // soft hyphen, no-break space
        {QStringLiteral("<DAE a=\"1\">x & y</DAE>"), QStringLiteral("<DAE a=\"1\">x & y</DAE>")},
        {QStringLiteral("€"), QStringLiteral("€")}, // outside Latin-1: left alone
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TX509Signer::EscXmlFirmaIso(c.entrada), c.salida) << c.entrada.toStdString();
    int cambiados = 0;
    for (ushort u = 0xA0; u <= 0xFF; ++u)
        cambiados += TX509Signer::EscXmlFirmaIso(QString(QChar(u))) != QString(QChar(u));
    EXPECT_EQ(cambiados, 94);
}

TEST(FirmaRutinas, FormaCanonicaYCompacta)
{
    TXmlDoc d;
    ASSERT_TRUE(d.cargo_texto(QStringLiteral("<r xmlns=\"urn:b\" z=\"2\" xmlns:a=\"urn:a\" A=\"x&quot;\ty\">"
                                             "<vacio/><t>uno\r\ndos</t><h b=\"1\" xmlns:c=\"urn:c\"><e></e></h></r>")));
    // each group sorted on its whole name="value" text, ignoring case
    EXPECT_EQ(CanonicalNode(d.raiz()), "<r xmlns:a=\"urn:a\" xmlns=\"urn:b\" A=\"x&quot; y\" z=\"2\">"
                                       "<vacio></vacio><t>uno\ndos</t><h xmlns:c=\"urn:c\" b=\"1\"><e></e></h></r>");
    EXPECT_EQ(CompactNode(d.raiz()), "<r xmlns:a=\"urn:a\" xmlns=\"urn:b\" A=\"x&quot; y\" z=\"2\">"
                                     "<vacio/><t>uno\ndos</t><h xmlns:c=\"urn:c\" b=\"1\"><e/></h></r>");
    // omit leaves the declarations out below the document element
    EXPECT_EQ(CompactNode(d.raiz(), true), "<r xmlns:a=\"urn:a\" xmlns=\"urn:b\" A=\"x&quot; y\" z=\"2\">"
                                           "<vacio/><t>uno\ndos</t><h b=\"1\"><e/></h></r>");
    EXPECT_EQ(EscapeAttributeValue("a\r\nb\rc\nd\te\""), "a b c d e&quot;");
    EXPECT_EQ(NormalizeLineEnds("a\r\nb\rc\n"), "a\nb\nc\n");
    EXPECT_EQ(TX509Signer::HashNode(d.raiz()), TX509Signer::sha1ENC(CompactNode(d.raiz())));

    TXmlDoc solo;
    ASSERT_TRUE(solo.cargo_texto("<raiz/>"));
    EXPECT_EQ(CompactNode(solo.raiz()), "<raiz>");
    EXPECT_EQ(CanonicalNode(solo.raiz()), "<raiz></raiz>");
}

TEST(FirmaRutinas, SignedInfoHechoAMano)
{
    TXmlDoc d;
    ASSERT_TRUE(d.cargo_texto("<DAE><A>1</A></DAE>"));
    const QString digesto = TX509Signer::sha1ENC(CanonicalNode(d.raiz()));
    TX509Signer f;
    const QString r = f.AddSignedInfo(d, "#ref");
    EXPECT_TRUE(r.startsWith("<DAE><A>1</A><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>")) << r.toStdString();
    EXPECT_TRUE(r.contains("<Reference URI=\"#ref\">"));
    EXPECT_TRUE(r.contains("<DigestValue>" + digesto + "</DigestValue>"));
    EXPECT_FALSE(r.contains("SignatureValue"));

    TXmlDoc e;
    ASSERT_TRUE(e.cargo_texto("<DAE><A>1</A></DAE>"));
    const QString digesto_dae = TX509Signer::sha1ENC(e.escribo_texto(true).trimmed());
    const QString t = f.AddSignedInfoDAE(e);
    EXPECT_TRUE(t.contains("<Reference URI=\"\">"));
    EXPECT_TRUE(t.contains("<DigestValue>" + digesto_dae + "</DigestValue>"));
}

TEST(FirmaRutinas, SobresSoap)
{
    const QString dgi = TX509Signer::create_ENV_DGI("<a>x]]>y</a>", "Execute", "urn:dgi");
    EXPECT_FALSE(dgi.contains('\n'));
    TXmlDoc d;
    ASSERT_TRUE(d.cargo_texto(dgi)) << d.error().toStdString();
    EXPECT_EQ(d.raiz().hijos().first().hijos().first().hijo_ns("urn:dgi", "Datain").hijo_ns("urn:dgi", "xmlData").texto(),
              "<a>x]]>y</a>");

    // the document travels as a string value: escaped, and read back whole
    const QString rade = TX509Signer::create_ENV_RADE("<Doc>Peña & Cía</Doc>");
    TXmlDoc r;
    ASSERT_TRUE(r.cargo_texto(rade)) << r.error().toStdString();
    const TXmlNodo datos = r.raiz().hijos().first().hijos().first().hijo("Data");
    EXPECT_EQ(datos.texto(), QStringLiteral("<Doc>Peña & Cía</Doc>"));
    EXPECT_EQ(datos.atributo("xsi:type"), "xsd:string");
}

TEST_F(FirmaOperaciones, FirmaDesdeBytesLatin1)
{
    const QByteArray entrada("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<DAE>\r\n <Nombre>Pe\xF1" "a</Nombre>\r\n</DAE>\r\n");
    const QString firmado = firmador.SignXml(entrada);
    EXPECT_TRUE(firmado.startsWith("<DAE>"));
    EXPECT_TRUE(firmado.contains(QStringLiteral("<Nombre>Peña</Nombre>")));
    EXPECT_TRUE(verifico_con_xmlsec1(a_latin1(firmado), titular.certificado, fabrica.autoridad()).ok());

    // an old signature stays: the new one is added after it
    const QString otra = firmador.SignXml(a_latin1(firmado));
    EXPECT_EQ(otra.count("<Signature "), 2);

    // a failure is raised, never handed back unsigned
    EXPECT_THROW(firmador.SignXml(QByteArray("<DAE><sin cerrar>")), EFirma);
    TX509Signer sin_certificado;
    EXPECT_THROW(sin_certificado.SignXml(entrada), EFirma);
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

TEST_F(FirmaOperaciones, CertificadoDelDocumentoFirmado)
{
    QString xml = "<DAE><A>1</A></DAE>";
    firmador.SignXml(xml);
    TXmlDoc d;
    ASSERT_TRUE(d.cargo_texto(xml));
    const auto c = TX509Signer::X509CertOnXml(d.raiz());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->SerialNumber(), certificado.SerialNumber());
    EXPECT_EQ(c->Subject().CommonName, "CERT211234560019");
    EXPECT_EQ(TX509Signer::GetSignCertificateEnc(d.raiz()).remove(QRegularExpression("\\s")), certificado.GetEncodeCert());

    // a signature without KeyInfo carries no certificate
    TXmlDoc sin;
    ASSERT_TRUE(sin.cargo_texto(QString(xml).replace(QRegularExpression("<KeyInfo>[\\s\\S]*</KeyInfo>"), "")));
    EXPECT_FALSE(TX509Signer::X509CertOnXml(sin.raiz()));
    EXPECT_EQ(TX509Signer::GetSignCertificateEnc(sin.raiz()), "");
    TXmlDoc nada;
    ASSERT_TRUE(nada.cargo_texto("<DAE/>"));
    EXPECT_FALSE(TX509Signer::X509CertOnXml(nada.raiz()));
}

TEST_F(FirmaOperaciones, VarianteDgiEnUnaLinea)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Doc>\r\n\t<Nombre>Peña</Nombre>\n</Doc>");
    const QString firmado = firmador.SignXmlDGI(xml);
    EXPECT_EQ(xml, firmado);
    EXPECT_FALSE(firmado.contains('\n'));
    EXPECT_FALSE(firmado.contains('\r'));
    EXPECT_TRUE(firmado.startsWith(QStringLiteral("<Doc><Nombre>Peña</Nombre><Signature")));
    EXPECT_TRUE(xmlsec1_verifica_utf8(firmado, titular.certificado, {"--enabled-reference-uris", "empty"}));
}

TEST_F(FirmaOperaciones, FacturaElectronica)
{
    QString xml = QStringLiteral(
        "<EnvioCFE xmlns=\"http://cfe.dgi.gub.uy\">\n"
        "  <Caratula><RutReceptor>214844360018</RutReceptor><X509Certificate/></Caratula>\n"
        "  <CFE><eTck><TmstFirma/><Nombre>Peña</Nombre></eTck></CFE>\n"
        "</EnvioCFE>");
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-2);
    const QString firmado = firmador.SignXmlEFact(xml);
    EXPECT_FALSE(firmado.contains('\n'));
    EXPECT_TRUE(firmado.contains("<X509Certificate>" + certificado.GetEncodeCert() + "</X509Certificate></Caratula>"));
    // signing time in UTC
    const QRegularExpressionMatch m = QRegularExpression("<TmstFirma>([^<]+)</TmstFirma>").match(firmado);
    ASSERT_TRUE(m.hasMatch());
    const QDateTime marca = QDateTime::fromString(m.captured(1), Qt::ISODate);
    EXPECT_TRUE(m.captured(1).endsWith('Z'));
    EXPECT_GE(marca, antes);
    EXPECT_LE(marca, QDateTime::currentDateTimeUtc().addSecs(2));
    // the signature sits in CFE
    EXPECT_TRUE(firmado.contains("</eTck><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_TRUE(firmado.endsWith("</Signature></CFE></EnvioCFE>"));
    EXPECT_TRUE(xmlsec1_verifica_utf8(firmado, titular.certificado, {"--enabled-reference-uris", "empty"}));

    // a filled TmstFirma is kept
    QString con_marca = "<EnvioCFE><CFE><eTck><TmstFirma>2020-01-02T03:04:05Z</TmstFirma></eTck></CFE></EnvioCFE>";
    EXPECT_TRUE(firmador.SignXmlEFact(con_marca).contains("<TmstFirma>2020-01-02T03:04:05Z</TmstFirma>"));
    // a document already signed comes back as it was
    QString ya = "<EnvioCFE>\n<CFE/><Signature>x</Signature></EnvioCFE>";
    const QString antes_texto = ya;
    EXPECT_EQ(firmador.SignXmlEFact(ya), antes_texto);
    EXPECT_EQ(ya, antes_texto);
}

TEST_F(FirmaOperaciones, WsSecurityDelCuerpoSoap)
{
    QString xml = QStringLiteral(
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soapenv:Body xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\" "
        "wsu:Id=\"cuerpo-1\"><m:Execute xmlns:m=\"urn:x\"><m:Dato>Peña</m:Dato></m:Execute></soapenv:Body>"
        "</soapenv:Envelope>");
    const QString firmado = firmador.SignSoap(xml);
    EXPECT_EQ(xml, firmado);
    EXPECT_TRUE(firmado.contains("<soapenv:Header><wsse:Security"));
    EXPECT_TRUE(firmado.contains("<ds:Reference URI=\"#cuerpo-1\">"));
    EXPECT_TRUE(firmado.contains("wsse:BinarySecurityToken"));
    EXPECT_TRUE(firmado.contains(certificado.GetEncodeCert()));
    EXPECT_TRUE(xmlsec1_verifica_utf8(firmado, titular.certificado,
                                      {"--id-attr:Id", "http://schemas.xmlsoap.org/soap/envelope/:Body"}));
    // a changed body no longer verifies
    QString alterado = QString(firmado).replace(QStringLiteral("Peña"), QStringLiteral("Pena"));
    const QString archivo = guardo("soap_alterado.xml", alterado.toUtf8());
    int salida = -1;
    ejecuto_programa("xmlsec1", {"--verify", "--id-attr:Id", "http://schemas.xmlsoap.org/soap/envelope/:Body",
                                 "--pubkey-cert-pem", titular.certificado, archivo}, &salida);
    EXPECT_NE(salida, 0);

    QString no_soap = "<DAE/>";
    EXPECT_THROW(firmador.SignSoap(no_soap), EFirma);
}

TEST_F(FirmaOperaciones, CifradoDelComplementoFiscal)
{
    const QString documento = QStringLiteral("<CFE><eFact><Encabezado>1</Encabezado>"
                                             "<Compl_Fiscal><Compl_Fiscal_Data><RUC>21</RUC><Nombre>Peña</Nombre>"
                                             "</Compl_Fiscal_Data></Compl_Fiscal></eFact></CFE>");
    // without the recipient's certificate nothing is encrypted
    grabo_valor_programa("CERT_DGI", carpeta_prueba() + "/no_existe.pem");
    EXPECT_THROW(firmador.Encrypt_Complemento(documento), EFirma);

    const TEmitido dgi = fabrica.emito("/C=UY/O=DGI/CN=DGI", "77");
    grabo_valor_programa("CERT_DGI", dgi.certificado);
    const QString cifrado = firmador.Encrypt_Complemento(documento);
    grabo_valor_programa("CERT_DGI", "");
    EXPECT_FALSE(cifrado.contains("Peña"));
    EXPECT_FALSE(cifrado.contains("<?xml"));
    EXPECT_FALSE(cifrado.contains('\n'));
    EXPECT_TRUE(cifrado.contains("<Compl_Fiscal><EncryptedData xmlns=\"http://www.w3.org/2001/04/xmlenc#\""));
    EXPECT_TRUE(cifrado.contains("Recipient=\"name:CERT_DGI_EFACTURA\""));
    EXPECT_TRUE(cifrado.contains("<KeyName>CERT_DGI_EFACTURA</KeyName>"));
    EXPECT_FALSE(cifrado.contains("X509Data")); // the recipient knows its key by name
    EXPECT_EQ(cifrado.count("<EncryptedKey"), 1);
    EXPECT_TRUE(cifrado.contains("http://www.w3.org/2001/04/xmlenc#tripledes-cbc"));
    EXPECT_TRUE(cifrado.contains("http://www.w3.org/2001/04/xmlenc#rsa-1_5"));

    const QString archivo = guardo("cifrado.xml", cifrado.toUtf8());
    const QString claro = ejecuto_programa("xmlsec1", {"--decrypt", "--privkey-pem:CERT_DGI_EFACTURA", dgi.clave, archivo});
    TXmlDoc descifrado;
    ASSERT_TRUE(descifrado.cargo_texto(claro)) << claro.toStdString();
    const TXmlNodo datos = descifrado.raiz().hijo("eFact").hijo("Compl_Fiscal").hijo("Compl_Fiscal_Data");
    EXPECT_EQ(datos.hijo("RUC").texto(), "21");
    EXPECT_EQ(datos.hijo("Nombre").texto(), QStringLiteral("Peña"));

    grabo_valor_programa("CERT_DGI", dgi.certificado);
    EXPECT_THROW(firmador.Encrypt_Complemento("<CFE/>"), EFirma);
    grabo_valor_programa("CERT_DGI", "");
}

TEST_F(FirmaOperaciones, OperacionesQueNoFirmanLoDicen)
{
    QString xml = "<DAE/>";
    EXPECT_THROW(firmador.SignXmlDAE(xml, "x.pem"), EFirma);
    EXPECT_THROW(firmador.SignHash("abc"), EFirma);
    EXPECT_THROW(firmador.SignCode("abc"), EFirma);
    EXPECT_TRUE(Mensajes::textos().isEmpty()); // this certificate has its key

    TX509Signer sin_clave;
    EXPECT_THROW(sin_clave.SignCode("abc"), EFirma);
    EXPECT_TRUE(Mensajes::textos().contains("No hay Clave Privada Disponible para firmar."));

    EXPECT_NO_THROW(firmador.Canonico("<a>\r\n<b/>\t</a>"));
    EXPECT_THROW(firmador.Canonico("<a>"), EFirma);
}

TEST_F(FirmaOperaciones, DatosDelEmisorConSuSerie)
{
    const QString t = firmador.get_Issuer_Info_node();
    EXPECT_TRUE(t.startsWith("<KeyInfo>\r\n<X509Data>\r\n<X509IssuerSerial>\r\n<X509IssuerName>"));
    EXPECT_TRUE(t.contains("<X509SerialNumber>6699</X509SerialNumber>\r\n")); // 0x1A2B
    EXPECT_TRUE(t.endsWith("</KeyInfo>\r\n"));

    TX509Certificate otro;
    const TEmitido e = fabrica.emito("/C=UY/CN=Otro", "0F");
    ASSERT_TRUE(otro.LoadFromPfx(fabrica.pfx(e, kClave), kClave));
    firmador.AssignCert(&otro);
    EXPECT_TRUE(firmador.get_Issuer_Info_node().contains("<X509SerialNumber>15</X509SerialNumber>"));
    EXPECT_EQ(firmador.X509Cert(), &otro);
}

TEST_F(FirmaOperaciones, FirmadorExternoDeBytes)
{
    ServidorPrueba s;
    s.respuesta("/bien", 200, "<DAE>firmado</DAE>");
    s.respuesta("/mal", 500, "error interno");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    EXPECT_EQ(firmador.Firmador_extermo(3, s.url("/bien"), "", QByteArray("<DAE>Pe\xF1" "a</DAE>")), "<DAE>firmado</DAE>");
    EXPECT_EQ(ServidorPrueba::bytes(s.ultima_peticion()["cuerpo_b64"]), QByteArray("<DAE>Pe\xF1" "a</DAE>"));
    EXPECT_THROW(firmador.Firmador_extermo(3, s.url("/mal"), "x.xml", QByteArray("<DAE/>")), EFirma);
    try {
        firmador.Firmador_extermo(1, s.url("/bien"), "", QByteArray("<DAE/>"));
        ADD_FAILURE() << "no se quejó";
    } catch (const EFirma& e) {
        EXPECT_EQ(e.Message, "Firmador externo no configurado");
    }
}
