// TX509Signer.SignXml: the enveloped signature customs expects, checked by
// the xmlsec1 command line tool and by a verification of our own.

#include "AlmacenCertificados.h"
#include "BaseDePrueba.h"
#include "FabricaCertificados.h"
#include "Codificacion.h"
#include "Mensajes.h"
#include "TopeMemoria.h"
#include "XmlDoc.h"
#include "x509cert.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kClave = QStringLiteral("Clave-1234");
const char* const kDsig = "http://www.w3.org/2000/09/xmldsig#";

// A waybill batch as the senders build it, line by line.
QString documento(const QString& descripcion = QStringLiteral("Peña & Cía <repuestos>"))
{
    // The sample holds what canonical form and encoding can alter: a declaration, CRLF line ends,
    // an empty element, an empty attribute, accents and escaped marks. The description is escaped
    // here, so callers pass plain text; "Peña & Cía" travels as "Peña &amp; Cía".
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                          "<DAE>\r\n"
                          "  <IdDocumento>211234560019</IdDocumento>\r\n"
                          "  <CodIntercambio>WS_COURIER</CodIntercambio>\r\n"
                          "  <Objeto tipo=\"guia\" vacio=\"\"/>\r\n"
                          "  <Conocimiento><Numero>123</Numero><Descripcion>%1</Descripcion></Conocimiento>\r\n"
                          "</DAE>\r\n")
        .arg(descripcion.toHtmlEscaped());
}

// The independent tool on the document as it travels; both checks agree.
bool xmlsec1_verifica(const QString& firmado, const QString& certificado, const QString& autoridad)
{
    // The tool checks once with the holder's certificate and once through the authority. A
    // disagreement between the two is a failure in its own right, even in tests that expect the
    // signature to be refused.
    const VerificadoXmlsec1 v = verifico_con_xmlsec1(a_latin1(firmado), certificado, autoridad);
    EXPECT_EQ(v.con_clave, v.con_autoridad) << v.errores.toStdString();
    return v.ok();
}

// Our own check with the xmlsec library: the document as it travels,
// verified with the holder's certificate.
bool verifico(const QString& firmado, const QString& certificado)
{
    const QByteArray bytes = a_latin1(firmado);
    // The encoding is given by hand because the signed text carries no declaration. libxml2 would
    // otherwise take the bytes as UTF-8 and stumble on the first accented letter. NONET keeps the
    // parser off the network.
    xmlDoc* doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "ISO-8859-1", XML_PARSE_NONET);
    if (!doc)
        return false;
    bool ok = false;
    // ours is the root's last Signature child
    xmlNode* firma = nullptr;
    // The check compares local name and namespace, not prefix, so a ds:Signature matches too.
    // Going on to the end leaves the last one, which is where the signer puts its own.
    for (xmlNode* h = xmlDocGetRootElement(doc)->children; h; h = h->next)
        if (xmlSecCheckNodeName(h, xmlSecNodeSignature, xmlSecDSigNs))
            firma = h;
    xmlSecDSigCtx* ctx = xmlSecDSigCtxCreate(nullptr);
    // With the key set beforehand the verification uses this certificate and not whatever KeyInfo
    // carries. That is why a signature with just issuer and serial can be checked, and why another
    // holder's certificate must fail. The context owns the key and frees it.
    ctx->signKey = xmlSecCryptoAppKeyLoad(certificado.toUtf8().constData(), xmlSecKeyDataFormatCertPem, nullptr,
                                          nullptr, nullptr);
    // Accepts just the empty URI, meaning the whole document. A reference to a fragment or to
    // another file makes the verification fail.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty;
    // A result of zero or more says that the check could be carried out, not that the signature is
    // good. For an altered document the call can succeed and the status tell the mismatch, so both
    // are needed.
    if (firma && ctx->signKey && xmlSecDSigCtxVerify(ctx, firma) >= 0)
        ok = ctx->status == xmlSecDSigStatusSucceeded;
    // The context points to nodes of the document, so it is destroyed first.
    xmlSecDSigCtxDestroy(ctx);
    xmlFreeDoc(doc);
    return ok;
}

// Direct element children of a node (the document as signed).
QList<xmlNode*> hijos(xmlNode* n)
{
    // Text nodes are left out, so the positions used in the tests, such as hijos(info)[2], count
    // elements and do not move with white space.
    QList<xmlNode*> r;
    for (xmlNode* h = n->children; h; h = h->next)
        if (h->type == XML_ELEMENT_NODE)
            r << h;
    return r;
}

// The prefix is kept in the name: "Signature" and "ds:Signature" are different results, and the
// tests use that to tell our signature from another one.
QString nombre(xmlNode* n)
{
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(n->name));
    if (n->ns && n->ns->prefix)
        r = QString::fromUtf8(reinterpret_cast<const char*>(n->ns->prefix)) + ":" + r;
    return r;
}

// xmlNodeGetContent returns a new string with the text of all descendants; it is copied into the
// QString before being freed.
QString texto(xmlNode* n)
{
    xmlChar* c = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return r;
}

// Owns the parsed document. Nodes taken from it are valid while this object lives, so tests keep
// the pointer in a local variable as long as they use any node.
struct Leido {
    xmlDoc* doc = nullptr;
    ~Leido() { xmlFreeDoc(doc); }
    xmlNode* raiz() const { return xmlDocGetRootElement(doc); }
    // Counts direct children of the root without prefix, so a ds:Signature is not included.
    int firmas() const
    {
        int n = 0;
        for (xmlNode* h : hijos(raiz()))
            n += nombre(h) == "Signature";
        return n;
    }
};

// For looking at the structure only: the text is read as UTF-8, not as the Latin-1 bytes that
// travel. Signatures are checked with verifico and xmlsec1_verifica, which do use those bytes.
std::unique_ptr<Leido> leo(const QString& firmado)
{
    auto r = std::make_unique<Leido>();
    const QByteArray bytes = firmado.toUtf8();
    r->doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", 0);
    EXPECT_NE(r->doc, nullptr);
    return r;
}

// Gives each test a store with one certificate and a signer ready to use it. The private key is
// still locked: its password is asked for when something is signed, and the answer has to be
// queued in Mensajes before that.
class Firma : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mensajes::limpio();
        // The store is a folder on disk that outlives a test. Emptying it keeps certificates of
        // earlier tests from being found by name.
        QDir(TAlmacenCertificados::carpeta_por_defecto()).removeRecursively();
        // The CN is the name the store is searched by. The serial number is hexadecimal: 1A2B is
        // 6699 in decimal, the form that X509SerialNumber shows.
        titular = fabrica.emito("/C=UY/O=Empresa/serialNumber=RUC211234560019/CN=CERT211234560019", "1A2B");
        FabricaCertificados::OpcionesPfx o;
        o.con_cadena = true; // the key comes with its authority's certificate
        // Import has to come before loading by name, and loading before the signer gets the
        // certificate. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(titular, kClave, o), kClave));
        ASSERT_TRUE(certificado.LoadByCommonName("CERT211234560019"));
        ASSERT_TRUE(certificado.HasPrivateKey());
        // The first flag puts the certificate itself in KeyInfo, the second its issuer and serial
        // number.
        firmador.AssignX509Certificate(&certificado, true, false);
        firmador.AddX509Certificate = true;
    }
    // Counts the input dialogs shown since the last limpio(), which here are the password
    // requests.
    int contrasenas_pedidas() const
    {
        int n = 0;
        for (const auto& m : Mensajes::mostrados())
            n += m.tipo == Mensajes::Tipo::Entrada;
        return n;
    }
    // Takes a copy, so the caller's document stays unsigned. Tests that look at the rewritten
    // document call SignXml themselves.
    QString firmo(QString xml)
    {
        Mensajes::proximo_texto(kClave);
        return firmador.SignXml(xml);
    }

    FabricaCertificados fabrica;
    TAlmacenCertificados almacen;
    TEmitido titular;
    TX509Certificate certificado;
    // Keeps a pointer to certificado, not a copy, as X509Cert() shows. Declared after it, it is
    // destroyed before it.
    TX509Signer firmador;
};

} // namespace

TEST_F(Firma, FirmaQueVerificanXmlsec1YNuestroCodigo)
{
    QString xml = documento();
    Mensajes::proximo_texto(kClave);
    const QString firmado = firmador.SignXml(xml);
    EXPECT_EQ(xml, firmado); // the caller's document now holds the signed one
    EXPECT_TRUE(firmado.contains(QStringLiteral("<Descripcion>Peña &amp; Cía &lt;repuestos&gt;</Descripcion>")));
    EXPECT_TRUE(xmlsec1_verifica(firmado, titular.certificado, fabrica.autoridad()));
    EXPECT_TRUE(verifico(firmado, titular.certificado));

    // a changed letter, inside or outside an element, breaks it
    const QStringList alterados = {
        QString(firmado).replace(QStringLiteral("Peña"), QStringLiteral("Pena")),
        QString(firmado).replace(QStringLiteral("<Numero>123<"), QStringLiteral("<Numero>124<")),
        QString(firmado).replace(QStringLiteral("tipo=\"guia\""), QStringLiteral("tipo=\"guia \"")),
    };
    for (const QString& t : alterados) {
        // If a replacement found nothing, the text would still verify and the failure would point
        // at the signature instead of at the sample.
        ASSERT_NE(t, firmado);
        EXPECT_FALSE(xmlsec1_verifica(t, titular.certificado, fabrica.autoridad()));
        EXPECT_FALSE(verifico(t, titular.certificado));
    }
}

TEST_F(Firma, LaFirmaTieneLaFormaQueEsperaAduana)
{
    const QString firmado = firmo(documento());
    EXPECT_FALSE(firmado.contains("<?xml"));
    EXPECT_EQ(firmado, firmado.trimmed());
    EXPECT_TRUE(firmado.startsWith("<DAE>"));
    EXPECT_TRUE(firmado.endsWith("</Signature></DAE>"));
    // canonical form: empty elements written as start and end tag
    EXPECT_TRUE(firmado.contains("<Objeto tipo=\"guia\" vacio=\"\"></Objeto>"));

    // Holds the parsed document for the rest of the test; firma, info and the other nodes below
    // belong to it.
    auto d = leo(firmado);
    xmlNode* firma = hijos(d->raiz()).last();
    EXPECT_EQ(nombre(firma), "Signature");
    ASSERT_NE(firma->ns, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(firma->ns->href), kDsig);
    EXPECT_EQ(d->firmas(), 1);

    // the signature written without white space between its tags
    const QString sig = firmado.mid(firmado.indexOf("<Signature"));
    // Compared as one string because the attribute order, the namespace on Signature alone and the
    // start and end tags of empty elements are all part of the expected form.
    EXPECT_TRUE(sig.startsWith("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                               "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
                               "</CanonicalizationMethod>"
                               "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
                               "<Reference URI=\"\"><Transforms>"
                               "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
                               "</Transforms>"
                               "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
                               "<DigestValue>"))
        << sig.toStdString();
    EXPECT_FALSE(QString(sig).remove(QRegularExpression(">[A-Za-z0-9+/=\\n]*<")).contains(QRegularExpression(">\\s+<")));
    // The pattern above also removes gaps made up of line feeds alone, along with the base64 text.
    // Here the signature is searched as it is, so those are caught too.
    EXPECT_FALSE(sig.contains(QRegularExpression(">\\s+<")));

    QStringList nombres;
    for (xmlNode* h : hijos(firma))
        nombres << nombre(h);
    EXPECT_EQ(nombres, QStringList({"SignedInfo", "SignatureValue", "KeyInfo"}));
    xmlNode* info = hijos(firma)[0];
    // SignedInfo holds the canonicalization method, the signature method and then the reference;
    // the digest value is the last child of the reference.
    xmlNode* referencia = hijos(info)[2];
    xmlNode* resumen = hijos(referencia).last();
    EXPECT_EQ(nombre(resumen), "DigestValue");
    // A SHA-1 digest has 20 bytes: six groups of three give 24 characters and the two bytes left
    // give three more and one "=", 28 in all.
    EXPECT_TRUE(texto(resumen).contains(QRegularExpression("^[A-Za-z0-9+/]{27}=$"))) << texto(resumen).toStdString();

    // 2048-bit key: LF, five lines of 64, one of 24, each ended by LF
    const QString valor = texto(hijos(firma)[1]);
    // The signature of a 2048-bit key has 256 bytes, which are 344 base64 characters: five lines
    // of 64 make 320, and the last 24 end in "==" because one byte is left over.
    EXPECT_TRUE(valor.contains(QRegularExpression("^\\n([A-Za-z0-9+/]{64}\\n){5}[A-Za-z0-9+/]{22}==\\n$")))
        << valor.toStdString();

    // only the holder's own certificate, though the key came with a chain
    xmlNode* info_clave = hijos(firma)[2];
    ASSERT_EQ(hijos(info_clave).size(), 1);
    xmlNode* datos = hijos(info_clave)[0];
    EXPECT_EQ(nombre(datos), "X509Data");
    ASSERT_EQ(hijos(datos).size(), 1);
    EXPECT_EQ(nombre(hijos(datos)[0]), "X509Certificate");
    const QString cert = texto(hijos(datos)[0]);
    EXPECT_TRUE(cert.startsWith("\n") && cert.endsWith("\n"));
    // Every line but the last must have 64 characters. The text has a leading LF and one after
    // each line, so three lines give four LFs, and count minus two leaves the first two lines to
    // check.
    for (const QString& linea : cert.mid(1, cert.size() - 2).split('\n').mid(0, cert.count('\n') - 2))
        EXPECT_EQ(linea.size(), 64);
    EXPECT_EQ(QString(cert).remove('\n'), certificado.GetEncodeCert());
    EXPECT_EQ(firmado.count("<X509Certificate>"), 1);
}

TEST(FormatoBase64, HastaSesentaYCuatroEnUnaLineaDespuesLineasDeSesentaYCuatro)
{
    // The limit lies between 64 and 65 characters. Exactly 64 come back bare, without any LF; from
    // 65 on there is a leading LF and one after each line. An exact multiple such as 128 must not
    // leave an empty line at the end.
    const QString a64(64, 'A');
    EXPECT_EQ(formateo_base64(a64), a64);
    EXPECT_EQ(formateo_base64(""), "");
    EXPECT_EQ(formateo_base64(a64 + "B"), "\n" + a64 + "\nB\n");
    EXPECT_EQ(formateo_base64(a64 + a64), "\n" + a64 + "\n" + a64 + "\n");
    EXPECT_EQ(StripXmlDeclaration("<?xml version=\"1.0\"?><a/>"), "<a/>");
    EXPECT_EQ(StripXmlDeclaration("<a>x</a>"), "<a>x</a>");
}

TEST_F(Firma, FirmarDeNuevoReemplazaLaFirmaSinPrefijo)
{
    QString xml = documento();
    Mensajes::proximo_texto(kClave);
    firmador.SignXml(xml);
    // xml already carries the first signature, which has to be taken out before the new one is
    // made. No second password is queued, so this also shows that the unlocked key is kept.
    const QString segunda = firmador.SignXml(xml); // the same object, signed again
    auto d = leo(segunda);
    EXPECT_EQ(d->firmas(), 1);
    EXPECT_EQ(segunda.count("<Signature "), 1);
    EXPECT_TRUE(xmlsec1_verifica(segunda, titular.certificado, fabrica.autoridad()));
    EXPECT_EQ(contrasenas_pedidas(), 1); // once per run

    // a prefixed signature is someone else's: it stays, and ours is added
    QString con_ds = QStringLiteral("<DAE><A>1</A><ds:Signature xmlns:ds=\"%1\"><ds:SignedInfo/></ds:Signature></DAE>")
                         .arg(kDsig);
    // The foreign signature is content like any other and is covered by ours, since the enveloped
    // transform leaves out just the signature being checked. verifico takes the last Signature
    // child, so it checks the one added here.
    const QString r = firmador.SignXml(con_ds);
    auto e = leo(r);
    QStringList nombres;
    for (xmlNode* h : hijos(e->raiz()))
        nombres << nombre(h);
    EXPECT_EQ(nombres, QStringList({"A", "ds:Signature", "Signature"}));
    EXPECT_TRUE(verifico(r, titular.certificado));
}

TEST_F(Firma, LoQueSeFirmaEsLoQueViajaEnLatin1)
{
    // the euro sign, the ellipsis and the typographic apostrophe do not exist
    // in ISO-8859-1: their plain forms travel, never a "?"
    QString xml = QStringLiteral("<DAE><Descripcion>Peña 10€… ñandú D’Alessandro</Descripcion></DAE>");
    const QString firmado = firmo(xml);
    EXPECT_TRUE(firmado.contains(QStringLiteral("<Descripcion>Peña 10EUR... ñandú D'Alessandro</Descripcion>")))
        << firmado.toStdString();
    // Adjusting the signed text again must change nothing. If it did, the bytes sent would differ
    // from those the digest was computed on.
    EXPECT_EQ(ajusto_a_latin1(firmado), firmado);
    EXPECT_TRUE(xmlsec1_verifica(firmado, titular.certificado, fabrica.autoridad()));
}

TEST_F(Firma, CargarOtroCertificadoCambiaLaClaveDelFirmador)
{
    TEmitido otro = fabrica.emito("/C=UY/serialNumber=RUC219999990011/CN=CERT219999990011", "2C");
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(otro, "otra-clave"), "otra-clave"));
    // Signing first leaves the holder's key unlocked in the signer, which is the state in which a
    // stale key could be used after the change.
    const QString primero = firmo(documento());
    EXPECT_TRUE(verifico(primero, titular.certificado));

    // the mended sender rule: a different name is loaded again
    ASSERT_FALSE(certificado.cargado("CERT219999990011"));
    // The signer is not assigned the certificate again. It holds a pointer to the same object and
    // has to notice that its content is now another certificate, ask for the new password and drop
    // the old key.
    ASSERT_TRUE(certificado.LoadByCommonName("CERT219999990011"));
    Mensajes::proximo_texto("otra-clave");
    QString xml = documento();
    const QString segundo = firmador.SignXml(xml);
    EXPECT_TRUE(verifico(segundo, otro.certificado));
    // Checking against the former holder as well shows that the key changed, not just the
    // certificate written in KeyInfo.
    EXPECT_FALSE(verifico(segundo, titular.certificado));
    EXPECT_TRUE(xmlsec1_verifica(segundo, otro.certificado, fabrica.autoridad()));
}

TEST_F(Firma, SinCertificadoAsignadoFallaConMensaje)
{
    TX509Signer nuevo;
    QString xml = documento();
    try {
        nuevo.SignXml(xml);
        FAIL() << "firmó sin certificado";
    } catch (const EFirma& e) {
        EXPECT_TRUE(e.Message.contains("No se asignó un certificado")) << e.Message.toStdString();
    }
    // A refused signing leaves the caller's document as it was; documento() builds the same text
    // again for the comparison.
    EXPECT_EQ(xml, documento());

    // A certificate object with nothing loaded is refused like having none assigned.
    TX509Certificate vacio;
    nuevo.AssignX509Certificate(&vacio, true, false);
    EXPECT_THROW(nuevo.SignXml(xml), EFirma);
    EXPECT_EQ(xml, documento());
}

TEST_F(Firma, EntradasMalasNoFirmanYDicenPorQue)
{
    // an expired certificate, loaded from a file with its key
    TEmitido vencido = fabrica.emito("/C=UY/CN=Vencido", "3A", QDateTime::currentDateTimeUtc().addDays(-30),
                                     QDateTime::currentDateTimeUtc().addSecs(-60));
    TX509Certificate cert_vencido;
    ASSERT_TRUE(cert_vencido.LoadFromPfx(fabrica.pfx(vencido, kClave), kClave));
    TX509Signer f_vencido;
    f_vencido.AssignX509Certificate(&cert_vencido, true, false);

    // a key in the store that is not the certificate's
    TEmitido ajeno = fabrica.emito("/C=UY/CN=Ajeno", "3B");
    TEmitido cambiado = fabrica.emito("/C=UY/CN=Cambiado", "3C");
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(cambiado, kClave), kClave));
    // Takes the last entry as the one just imported; the fixture's certificate is in the store as
    // well.
    const TEntradaAlmacen entrada = almacen.certificados().last();
    // QFile::copy does not overwrite, so the old key file has to go first.
    QFile::remove(entrada.archivo_clave());
    // The foreign key is encrypted with the same password. It therefore opens, and the refusal
    // comes from comparing it with the certificate.
    ASSERT_TRUE(QFile::copy(fabrica.clave_cifrada(ajeno, kClave), entrada.archivo_clave()));
    TX509Certificate cert_cambiado;
    ASSERT_TRUE(cert_cambiado.LoadByCommonName("Cambiado"));
    TX509Signer f_cambiado;
    f_cambiado.AssignX509Certificate(&cert_cambiado, true, false);

    // a certificate without key
    TEmitido sin = fabrica.emito("/C=UY/CN=Sin Clave", "3D");
    FabricaCertificados::guardo_sin_clave(sin, almacen.carpeta());
    TX509Certificate cert_sin;
    ASSERT_TRUE(cert_sin.LoadByCommonName("Sin Clave"));
    TX509Signer f_sin;
    f_sin.AssignX509Certificate(&cert_sin, true, false);

    // The passwords are the answers given to the dialog, in order. With none, the dialog counts as
    // cancelled; the expired and keyless certificates also have none, as they are refused for
    // their own reason. For the fixture's signer the wrong and cancelled cases must come before
    // the right password, because an accepted one is not asked for again.
    struct Caso {
        TX509Signer* firmador;
        QString documento;
        QStringList contrasenas;
        QString mensaje;
    } casos[] = {
        {&f_vencido, documento(), {}, "venció"},
        {&f_cambiado, documento(), {kClave}, "no corresponde al certificado Cambiado"},
        {&f_sin, documento(), {}, "no tiene clave privada"},
        {&firmador, documento(), {"equivocada"}, "contraseña de la clave privada del certificado CERT211234560019 es incorrecta"},
        {&firmador, documento(), {}, "Firma cancelada"},
        {&firmador, "<DAE><a></DAE>", {kClave}, "no es un XML válido"},
        {&firmador, "Conocimiento 123", {kClave}, "no es un XML válido"},
        {&firmador, "", {kClave}, "no es un XML válido"},
    };
    for (const Caso& k : casos) {
        Mensajes::limpio();
        for (const QString& c : k.contrasenas)
            Mensajes::proximo_texto(c);
        QString xml = k.documento;
        try {
            k.firmador->SignXml(xml);
            ADD_FAILURE() << "firmó: " << k.mensaje.toStdString();
        } catch (const EFirma& e) {
            EXPECT_TRUE(e.Message.contains(k.mensaje)) << e.Message.toStdString();
        }
        // Whatever the reason, the text passed in comes back untouched.
        EXPECT_EQ(xml, k.documento);
    }

    // after a refused password the right one is asked for and accepted
    Mensajes::limpio();
    const QString bien = firmo(documento());
    EXPECT_TRUE(verifico(bien, titular.certificado));
}

// A document to sign carries texts from outside (an answer, a workbook):
// an element of 100,000 attributes is refused before libxml2 reads it, by
// every way in to the signer, and nothing is signed.
TEST_F(Firma, UnDocumentoDeMilesDeAtributosNoSeFirma)
{
    QByteArray doc = "<DAE><Objeto";
    // The names a0, a1 and so on are all different, so the element is well formed and its number
    // of attributes is the one thing to refuse.
    for (int i = 0; i < 100000; ++i)
        doc += " a" + QByteArray::number(i) + "=\"1\"";
    doc += "/></DAE>";
    // The text overload, the bytes overload and SignSoap. The first and last rewrite their
    // argument, so they get a fresh QString in each call.
    const struct {
        const char* que;
        std::function<void()> firma;
    } caminos[] = {
        {"texto", [&] { QString xml = QString::fromLatin1(doc); firmador.SignXml(xml); }},
        {"bytes", [&] { firmador.SignXml(doc); }},
        {"SOAP", [&] { QString xml = QString::fromLatin1(doc); firmador.SignSoap(xml); }},
    };
    for (const auto& c : caminos) {
        // Runs in a child with a memory cap, so a parser that did take in the attributes cannot
        // bring down the test run. The result is 0 for the expected refusal, 1 if it signed and 2
        // for an EFirma with another message; que_paso puts it into words.
        const int r = en_hijo_con_tope(kMargenMemoria, [&] {
            Mensajes::limpio();
            Mensajes::proximo_texto(kClave);
            try {
                c.firma();
                return 1;
            } catch (const EFirma& e) {
                return e.Message.contains(QStringLiteral("más de 256 atributos")) ? 0 : 2;
            }
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
}

TEST_F(Firma, AsignarDeNuevoCambiaLoQueVaEnKeyInfo)
{
    // Flags the other way round from SetUp: issuer and serial number instead of the certificate.
    // The serial is written in decimal, 6699 for 1A2B, and the issuer name starts with its CN.
    firmador.AssignX509Certificate(&certificado, false, true);
    const QString con_serie = firmo(documento());
    EXPECT_TRUE(con_serie.contains("<KeyInfo><X509Data><X509IssuerSerial><X509IssuerName>"
                                   "CN=Raiz de Prueba,O=Autoridad de Prueba,C=UY</X509IssuerName>"
                                   "<X509SerialNumber>6699</X509SerialNumber></X509IssuerSerial></X509Data></KeyInfo>"))
        << con_serie.toStdString();
    EXPECT_FALSE(con_serie.contains("<X509Certificate>"));
    EXPECT_TRUE(verifico(con_serie, titular.certificado));

    // Assigning again replaces the earlier choice and does not add to it: the issuer and serial
    // must be gone.
    firmador.AssignX509Certificate(&certificado, true, false);
    QString xml = documento();
    const QString con_certificado = firmador.SignXml(xml);
    EXPECT_FALSE(con_certificado.contains("X509IssuerSerial"));
    EXPECT_EQ(con_certificado.count("<X509Certificate>"), 1);
    EXPECT_EQ(firmador.X509Cert(), &certificado);
}

TEST_F(Firma, PasoDelCertificadoDeLosEnviosCargaDeNuevoSiCambiaElNombre)
{
    TX509Certificate global;
    TX509Signer firmador_global;
    // The globals point to objects local to this test, so they are set back to null at its end.
    g::X509Certificate = &global;
    g::X509Signer = &firmador_global;

    // This one call finds the certificate by name, hands it to the global signer and turns on
    // AddX509Certificate, which the checks below confirm one by one.
    ASSERT_TRUE(preparo_certificado_firma("CERT211234560019"));
    EXPECT_EQ(global.SerialNumber(), "1A2B");
    EXPECT_EQ(firmador_global.X509Cert(), &global);
    EXPECT_TRUE(firmador_global.AddX509Certificate);
    QString xml = documento();
    Mensajes::proximo_texto(kClave);
    EXPECT_TRUE(verifico(firmador_global.SignXml(xml), titular.certificado));

    // the company's certificate name changed in the settings during the run
    TEmitido nuevo = fabrica.emito("/C=UY/serialNumber=RUC219999990011/CN=CERT219999990011", "2D");
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(nuevo, kClave), kClave));
    ASSERT_TRUE(preparo_certificado_firma("CERT219999990011"));
    EXPECT_EQ(global.SerialNumber(), "2D");
    xml = documento();
    // The new certificate has its own key, so its password is asked for although the former one
    // was already unlocked.
    Mensajes::proximo_texto(kClave);
    EXPECT_TRUE(verifico(firmador_global.SignXml(xml), nuevo.certificado));

    // a name that is not there, or none: nothing to sign with, whatever was
    // loaded; the message says which one and where it is chosen or imported
    Mensajes::limpio();
    EXPECT_FALSE(preparo_certificado_firma("CERT210000000000"));
    // The second argument goes in front of the usual message, on a line of its own. An empty name
    // gets a different message, as there is no name to quote.
    EXPECT_FALSE(preparo_certificado_firma("CERT210000000000", "No se cargo el certificado para firmar."));
    EXPECT_FALSE(preparo_certificado_firma(""));
    const QString falta = "No se encontro el certificado digital \"CERT210000000000\" entre los certificados de este "
                          "usuario: importelo en Configuracion > Declarante > Certif. Firma, con \"Importar...\" (un "
                          "archivo .pfx o .p12), o elija alli otro.";
    EXPECT_EQ(Mensajes::textos(),
              QStringList({falta, "No se cargo el certificado para firmar.\n" + falta,
                           "No hay un certificado digital elegido para firmar: elijalo en Configuracion > Declarante > "
                           "Certif. Firma (si no esta en la lista, importelo alli con \"Importar...\")."}));

    TEmitido sin = fabrica.emito("/C=UY/CN=CERT213333330011", "2E");
    FabricaCertificados::guardo_sin_clave(sin, almacen.carpeta());
    Mensajes::limpio();
    // Here the name is found but there is nothing to sign with, so the call fails with a message
    // about the key and not about the search.
    EXPECT_FALSE(preparo_certificado_firma("CERT213333330011"));
    EXPECT_EQ(Mensajes::textos(), QStringList({"Certificado no tiene clave privada"}));

    g::X509Certificate = nullptr;
    g::X509Signer = nullptr;
}

TEST_F(Firma, ReferenciasACaracteresFueraDeLatin1TambienSeReemplazan)
{
    // In the source the euro is just the ASCII text "&#8364;", so a replacement made on the raw
    // characters would not see it. It has to be applied to the parsed values, in attributes as
    // well as in text. 241 is ñ, which exists in Latin-1 and stays as a letter.
    QString xml = QStringLiteral("<DAE a=\"x&#8364;\"><D>10&#8364; y &#241;</D></DAE>");
    const QString firmado = firmo(xml);
    EXPECT_TRUE(firmado.startsWith(QStringLiteral("<DAE a=\"xEUR\"><D>10EUR y ñ</D>"))) << firmado.toStdString();
    EXPECT_TRUE(xmlsec1_verifica(firmado, titular.certificado, fabrica.autoridad()));
}

TEST_F(Firma, FirmaElDocumentoDeUnaVentana)
{
    TXmlDoc doc;
    ASSERT_TRUE(doc.cargo_texto(documento()));
    Mensajes::proximo_texto(kClave);
    // This overload signs the document object in place and also returns the signed text, so both
    // are verified.
    const QString firmado = firmador.SignXml(doc);
    EXPECT_TRUE(verifico(firmado, titular.certificado));
    EXPECT_EQ(doc.codificacion(), "ISO-8859-1");
    EXPECT_EQ(doc.raiz().hijos().last().nombre(), "Signature");
    // what the window writes out is still what was signed
    EXPECT_TRUE(xmlsec1_verifica(doc.escribo_texto(false), titular.certificado, fabrica.autoridad()));
    // Signing the same object again replaces its signature, as with text, and uses the key already
    // unlocked.
    firmador.SignXml(doc);
    EXPECT_EQ(doc.escribo_texto(false).count("<Signature "), 1);

    // A document with nothing loaded into it is refused with EFirma.
    TXmlDoc vacio;
    EXPECT_THROW(firmador.SignXml(vacio), EFirma);
}
