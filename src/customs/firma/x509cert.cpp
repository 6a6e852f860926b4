/*
 * Loads the signer's certificate, from the store, a file or text, and signs XML with it, here or
 * through an external service. Each successful load ends in cargo_datos, which copies the
 * certificate's fields into the object; the private key is fetched when a signature needs it.
 * Signing needs a certificate assigned first: SignXml then fits the text to Latin-1, drops an
 * earlier signature, builds the Signature template, has xmlsec fill it and returns canonical XML.
 * The xmlsec start-up and the text of its last error are shared by the whole process.
 */
#include "x509cert.h"

#include "ArchivoElegido.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "SoapFirmaQuendari.h"
#include "XmlDoc.h"
#include "x509cert_comun.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <mutex>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/openssl/evp.h>

namespace korvanda {

namespace g {
// Both start as null, and preparo_certificado_firma raises EFirma while either still is.
TX509Signer* X509Signer = nullptr;
TX509Certificate* X509Certificate = nullptr;
} // namespace g

// ------------------------------------------------------------ small routines

QString HexToDecimalString(const QString& hex)
{
    // BN_hex2bn creates the number and returns how many digits it read, stopping at the first bad
    // one. "00FF" reads 4 of 4 and gives "255"; "1G" reads 1 of 2 and is refused. An empty text is
    // refused as well, so callers test for it first.
    BIGNUM* bn = nullptr;
    const QByteArray h = hex.toLatin1();
    const int leidos = h.isEmpty() ? 0 : BN_hex2bn(&bn, h.constData());
    if (leidos == 0 || leidos != h.size()) {
        BN_free(bn);
        throw EFirma(QStringLiteral("'%1' no es un número hexadecimal.").arg(hex));
    }
    char* d = BN_bn2dec(bn);
    const QString r = QString::fromLatin1(d);
    OPENSSL_free(d);
    BN_free(bn);
    return r;
}

QString formateo_base64(const QString& base64)
{
    if (base64.size() <= 64)
        return base64;
    // A long text gets a line break before it and after each piece of 64: 100 characters become a
    // break, 64 characters, a break, 36 characters and a break. A text of 64 or fewer is returned
    // above without breaks.
    QString r = QStringLiteral("\n");
    for (qsizetype i = 0; i < base64.size(); i += 64)
        r += base64.mid(i, 64) + QLatin1Char('\n');
    return r;
}

QString StripXmlDeclaration(const QString& texto)
{
    if (!texto.contains(QLatin1String("<?xml")))
        return texto;
    // The cut falls after the first ">" of the text, so the declaration has to come before any
    // element.
    const qsizetype fin = texto.indexOf(QLatin1Char('>'));
    return fin < 0 ? texto : texto.mid(fin + 1);
}

namespace {

QString texto_asn1(const ASN1_STRING* s)
{
    unsigned char* u = nullptr;
    // OpenSSL converts from whatever string type the certificate used and allocates the buffer,
    // which is freed here once copied. A negative length means failure and leaves nothing to free.
    const int largo = ASN1_STRING_to_UTF8(&u, s);
    if (largo < 0)
        return {};
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(u), largo);
    OPENSSL_free(u);
    return r;
}

// The first value of an attribute of a name, empty when it has none.
QString parte(X509_NAME* n, int nid)
{
    const int i = X509_NAME_get_index_by_NID(n, nid, -1);
    return i < 0 ? QString() : texto_asn1(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, i)));
}

// Sets just these seven fields. FullName, SerialNumber and UniqueID are left alone, and
// cargo_datos fills those it needs afterwards.
void cargo_nombre(X509_NAME* n, TCertData& d)
{
    d.Country = parte(n, NID_countryName);
    d.CommonName = parte(n, NID_commonName);
    d.Email = parte(n, NID_pkcs9_emailAddress);
    d.Locality = parte(n, NID_localityName);
    d.Organization = parte(n, NID_organizationName);
    d.OrganizationUnit = parte(n, NID_organizationalUnitName);
    d.State = parte(n, NID_stateOrProvinceName);
}

// The tax number sits in the subject's serialNumber attribute as "RUC" and
// its 12 digits. OpenSSL calls that attribute "serialNumber" and keeps "SN"
// for the surname, so a surname that happens to start with RUC is no RUT.
QString rut_de(X509* x)
{
    X509_NAME* n = X509_get_subject_name(x);
    // A subject may carry several serialNumber attributes; passing the last index back resumes the
    // search after it. "RUC123456789012" gives "123456789012", and a value with another start is
    // passed over.
    for (int i = X509_NAME_get_index_by_NID(n, NID_serialNumber, -1); i >= 0;
         i = X509_NAME_get_index_by_NID(n, NID_serialNumber, i)) {
        const QString v = texto_asn1(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, i)));
        if (v.startsWith(QLatin1String("RUC")))
            return v.mid(3, 12);
    }
    return {};
}

// The name's parts from the last to the first, "type=value" joined by
// commas, with the short type names the customs certificates were read with.
QString identificador_unico(X509_NAME* n)
{
    // Each part is put in front of the earlier ones, which reverses the order: C=UY, O=Uno, CN=Dos
    // comes out as "CN=Dos,O=Uno,C=UY".
    QStringList partes;
    for (int i = 0; i < X509_NAME_entry_count(n); ++i) {
        X509_NAME_ENTRY* e = X509_NAME_get_entry(n, i);
        const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(e));
        QString tipo;
        if (nid == NID_serialNumber)
            tipo = QStringLiteral("SN");
        else if (nid == NID_surname)
            tipo = QStringLiteral("SURNAME");
        else if (nid != NID_undef)
            tipo = QString::fromLatin1(OBJ_nid2sn(nid));
        else {
            // A type OpenSSL has no name for is written as its dotted number; the final 1 asks for
            // that form.
            char oid[80];
            OBJ_obj2txt(oid, sizeof oid, X509_NAME_ENTRY_get_object(e), 1);
            tipo = QString::fromLatin1(oid);
        }
        partes.prepend(tipo + QLatin1Char('=') + texto_asn1(X509_NAME_ENTRY_get_data(e)));
    }
    return partes.join(QLatin1Char(','));
}

// The serial number's bytes as the certificate stores them (a leading zero
// byte included), in hexadecimal.
QString serie_hexadecimal(X509* x)
{
    const ASN1_INTEGER* s = X509_get0_serialNumber(x);
    unsigned char* der = nullptr;
    // The number is encoded as DER and its header skipped, because OpenSSL's own integer drops the
    // leading zero byte that must be kept. The DER bytes 02 02 00 FF give "00FF".
    const int total = i2d_ASN1_INTEGER(s, &der);
    if (total <= 0)
        return {};
    const unsigned char* p = der;
    long largo = 0;
    int tag = 0, clase = 0;
    QString r;
    // ASN1_get_object moves p past the tag and length to the content and sets bit 0x80 in its
    // result on error; the text then stays empty.
    if (!(ASN1_get_object(&p, &largo, &tag, &clase, total) & 0x80))
        r = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), int(largo)).toHex().toUpper());
    OPENSSL_free(der);
    return r;
}

// The base id folds OpenSSL's aliases of RSA into one value. RSA-PSS keys have an id of their own
// and do not pass.
bool es_rsa(EVP_PKEY* k)
{
    return EVP_PKEY_get_base_id(k) == EVP_PKEY_RSA;
}

} // namespace

// ------------------------------------------------------------ the certificate

TX509Certificate::TX509Certificate()
{
    ssl::inicio();
}

// Common end of the loads that bring no key of their own. The entry is copied, since the callers
// pass a pointer into a list that dies when they return. A null entry drops the link to the store,
// so that a key of the previous certificate cannot be used with the new one.
void TX509Certificate::cargo(const ssl::Certificado& x, const ssl::Clave& k, const TEntradaAlmacen* entrada)
{
    cert = x;
    clave = k;
    entrada_almacen.reset(entrada ? new TEntradaAlmacen(*entrada) : nullptr);
    nombre_amigable = entrada ? entrada->nombre_amigable : QString();
    cargo_datos();
}

bool TX509Certificate::LoadByCommonName(const QString& CommonName)
{
    const QList<TEntradaAlmacen> lista = almacen.certificados();
    const QDateTime ahora = QDateTime::currentDateTime();
    const TEntradaAlmacen* hallado = nullptr;
    // There is no early exit: the last match wins, which in store order is the one imported
    // latest. Expired certificates are passed over, so a renewed certificate with the same name is
    // found whichever was imported first.
    for (const TEntradaAlmacen& e : lista)
        if (ssl::nombre_comun(e.certificado.get()) == CommonName && ssl::valido_hasta(e.certificado.get()) > ahora)
            hallado = &e;
    if (!hallado)
        return false;
    // The key is left null here; clave_privada gets it from the store when a signature needs it,
    // so loading asks for no password.
    cargo(hallado->certificado, nullptr, hallado);
    return true;
}

// Lets preparo_certificado_firma keep the certificate in use instead of reading the store again.
// The name must match exactly, upper and lower case included.
bool TX509Certificate::cargado(const QString& CommonName) const
{
    return cert && !FSerialNumber.isEmpty() && FSubjectData.CommonName == CommonName;
}

// Tells whether a key is at hand without opening it, so no password is asked. A stored key may
// still be refused later, in clave_privada.
bool TX509Certificate::HasPrivateKey() const
{
    return cert && (clave || (entrada_almacen && entrada_almacen->tiene_clave));
}

ssl::Clave TX509Certificate::clave_privada() const
{
    if (!cert)
        throw EFirma(QStringLiteral("No hay ningún certificado cargado para firmar."));
    // A key that came with a .pfx is used directly; otherwise the store is asked, which may prompt
    // for the password and raise EFirma if that is cancelled or refused.
    if (clave)
        return clave;
    if (entrada_almacen)
        return TAlmacenCertificados::clave_privada(*entrada_almacen);
    throw EFirma(QStringLiteral("El certificado %1 no tiene clave privada.").arg(FSubjectData.CommonName));
}

void TX509Certificate::cargo_combo_certificados(QComboBox* combo, bool vigentes, bool Pk)
{
    combo->clear();
    const QDateTime t = QDateTime::currentDateTime().addSecs(3 * 3600);
    QStringList nombres;
    for (const TEntradaAlmacen& e : almacen.certificados()) {
        X509* x = e.certificado.get();
        if (vigentes && !(ssl::valido_desde(x) <= t && t <= ssl::valido_hasta(x)))
            continue;
        if (Pk && !e.tiene_clave)
            continue;
        nombres << ssl::nombre_comun(x);
    }
    // Names are ordered without regard to case, and those equal in that way by exact comparison,
    // so the order does not depend on the store: "ana", "Beto", "Ana" become "Ana", "ana", "Beto".
    // Repeated names stay repeated.
    std::stable_sort(nombres.begin(), nombres.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    combo->addItems(nombres);
}

// Refreshes the fields that are read from the certificate; it must run after each change of cert
// and nombre_amigable, or the getters would describe the previous certificate.
void TX509Certificate::cargo_datos()
{
    X509* x = cert.get();
    if (!x)
        return;
    FValidFrom = ssl::valido_desde(x);
    FValidTo = ssl::valido_hasta(x);

    cargo_nombre(X509_get_subject_name(x), FSubjectData);
    FSubjectData.FullName = nombre_amigable;
    FSubjectData.SerialNumber = serie_hexadecimal(x);
    FSerialNumber = FSubjectData.SerialNumber;
    // An unreadable serial number is an empty text, which HexToDecimalString would refuse with an
    // exception; hence the test.
    FSerialNumberDec = FSerialNumber.isEmpty() ? QString() : HexToDecimalString(FSerialNumber);
    FRut = rut_de(x);

    cargo_nombre(X509_get_issuer_name(x), FIssuerData);
    FIssuerData.FullName = FIssuerData.CommonName;
    FIssuerData.UniqueID = identificador_unico(X509_get_issuer_name(x));
}

bool TX509Certificate::LoadFromPfx(const QString& filename, const QString& pass)
{
    QByteArray datos;
    QString rechazo;
    if (!leo_elegido(filename, kTopeCertificado, datos, rechazo))
        return false;
    try {
        // Nothing of the object is touched until the file has been read and its password accepted,
        // so a failure there leaves the earlier certificate in place. The reason inside EFirma is
        // not passed on: the caller gets just false.
        const ssl::TContenidoPfx pfx = ssl::leo_pfx(datos, pass, QFileInfo(filename).fileName());
        nombre_amigable = pfx.nombre_amigable;
        cert = pfx.certificado;
        clave = pfx.clave;
        // The certificate now comes from a file, so the link to the store is dropped; its key is
        // the one just read.
        entrada_almacen.reset();
        cargo_datos();
        return true;
    } catch (const EFirma&) {
        return false;
    }
}

// Accepts PEM text or the bare base64 of the DER bytes, such as GetEncodeCert gives. The
// certificate arrives without a key, so it serves for reading its data and not for signing.
bool TX509Certificate::LoadFromBase64(const QString& encodedCert)
{
    QString t = encodedCert;
    ssl::Certificado x;
    if (t.contains(QLatin1String("-----BEGIN")))
        x = ssl::leo_certificado_pem(t.toLatin1());
    else {
        // White space goes first because the strict decoding below rejects any character outside
        // the base64 alphabet, line breaks included.
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        const auto r = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (r && !r.decoded.isEmpty())
            x = ssl::leo_certificado_der(r.decoded);
    }
    // A failed parse leaves entries in OpenSSL's error queue; they are removed so that a later
    // signature does not report them as its own cause.
    ERR_clear_error();
    if (!x)
        return false;
    cargo(x, nullptr, nullptr);
    return true;
}

QString TX509Certificate::GetEncodeCert() const
{
    return QString::fromLatin1(ssl::der(cert.get()).toBase64());
}

bool TX509Certificate::LoadFromFile(const QString& Filename)
{
    QByteArray datos;
    QString rechazo;
    if (!leo_elegido(Filename, kTopeCertificado, datos, rechazo))
        return false;
    // The form is decided by the content and not by the file's extension: PEM has its BEGIN line,
    // and anything else is tried as DER.
    ssl::Certificado x = datos.contains("-----BEGIN") ? ssl::leo_certificado_pem(datos) : ssl::leo_certificado_der(datos);
    ERR_clear_error();
    if (!x)
        return false;
    cargo(x, nullptr, nullptr);
    return true;
}

// Writes a PKCS#7 "signed data" structure that has no signers and carries the certificate alone,
// the form of a .p7b file. The private key is not part of it.
bool TX509Certificate::SaveToFile(const QString& Filename)
{
    if (!cert)
        return false;
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(PKCS7_new(), PKCS7_free);
    // The order matters: the type has to be set before the content, and a certificate can be added
    // only to a type that has room for one. PKCS7_add_certificate takes its own reference, so
    // freeing p7 leaves cert alive.
    if (!p7 || !PKCS7_set_type(p7.get(), NID_pkcs7_signed) || !PKCS7_content_new(p7.get(), NID_pkcs7_data) ||
        !PKCS7_add_certificate(p7.get(), cert.get())) {
        ERR_clear_error();
        return false;
    }
    unsigned char* p = nullptr;
    const int n = i2d_PKCS7(p7.get(), &p);
    if (n <= 0) {
        ERR_clear_error();
        return false;
    }
    const QByteArray datos(reinterpret_cast<const char*>(p), n);
    OPENSSL_free(p);
    QFile f(Filename);
    return f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size();
}

bool TX509Certificate::LoadByRUT(const QString& Rut)
{
    const QList<TEntradaAlmacen> lista = almacen.certificados();
    const TEntradaAlmacen* hallado = nullptr;
    // As with the common name, the last match wins. The dates are not looked at here;
    // compruebo_firmante refuses an expired certificate when it comes to signing.
    for (const TEntradaAlmacen& e : lista)
        if (rut_de(e.certificado.get()) == Rut)
            hallado = &e;
    if (!hallado)
        return false;
    cargo(hallado->certificado, nullptr, hallado);
    return true;
}

bool TX509Certificate::LoadByIssuerSerial(const QString&, const QString&)
{
    return false;
}

// ------------------------------------------------------------ the signer

namespace {

using firma_interna::agrego_algoritmo;
using firma_interna::agrego_elemento;
using firma_interna::kDsig;

// xmlsec reports its errors through a callback (on standard error by
// default); the first one of a signature is its cause, shown to the user.
QString& causa_xmlsec()
{
    static QString causa;
    return causa;
}

// Callback that xmlsec calls for each error, from the innermost outwards. Once a text is noted the
// later ones are ignored, as they just repeat the failure at higher levels. The text is built as
// "object: standard message: detail", leaving out the parts that are missing.
void anoto_error_xmlsec(const char*, int, const char*, const char* objeto, const char*, int razon, const char* msg)
{
    if (!causa_xmlsec().isEmpty())
        return;
    QString t;
    // The table of messages has no fixed size: xmlSecErrorsGetMsg gives null past its end, which
    // stops the loop.
    for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i); ++i)
        if (xmlSecErrorsGetCode(i) == razon) {
            t = QString::fromUtf8(xmlSecErrorsGetMsg(i));
            break;
        }
    if (msg && *msg)
        t += (t.isEmpty() ? QString() : QStringLiteral(": ")) + QString::fromUtf8(msg);
    if (objeto && *objeto && qstrcmp(objeto, "unknown") != 0)
        t = QString::fromUtf8(objeto) + QStringLiteral(": ") + t;
    causa_xmlsec() = t;
}

void inicio_xmlsec()
{
    static std::once_flag una_vez;
    static bool listo = false;
    // Order of start: the OpenSSL providers, libxml2's parser, xmlsec's core and last its OpenSSL
    // part, each resting on the one before. A failure is final for the process, because call_once
    // does not run again and listo stays false, so every later call raises EFirma.
    std::call_once(una_vez, [] {
        ssl::inicio();
        xmlInitParser();
        if (xmlSecInit() < 0)
            return;
        if (xmlSecCheckVersion() != 1 || xmlSecOpenSSLAppInit(nullptr) < 0 || xmlSecOpenSSLInit() < 0)
            return;
        xmlSecErrorsSetCallback(anoto_error_xmlsec);
        listo = true;
    });
    if (!listo)
        throw EFirma(QStringLiteral("No se pudo iniciar la biblioteca de firma XML (xmlsec con OpenSSL)."));
}

// Frees the tree with all its nodes, so node pointers taken from a Doc are good only while it
// lives.
struct DocLibre {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocLibre>;

Doc leo_documento(const QByteArray& latin1)
{
    // read as any document from outside: it may carry texts that came from
    // customs, a workbook or a service
    QString causa;
    Doc doc(leo_xml_ajeno(latin1, "ISO-8859-1", 0, causa));
    if (doc)
        return doc;
    throw EFirma(QStringLiteral("El documento a firmar no es un XML válido: %1. No se firmó.")
                     .arg(causa.isEmpty() ? QStringLiteral("documento vacío") : causa));
}

// Looks at direct children in the XML signature namespace, so an element of the same name from the
// document's own vocabulary is not taken. A null parent gives null.
xmlNode* busco_hijo(xmlNode* padre, const char* nombre)
{
    for (xmlNode* n = padre ? padre->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nombre) && n->ns &&
            xmlStrEqual(n->ns->href, BAD_CAST kDsig))
            return n;
    return nullptr;
}

// The last direct child written "Signature" without prefix (any case).
xmlNode* busco_firma(xmlNode* raiz)
{
    xmlNode* r = nullptr;
    for (xmlNode* n = raiz->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && (!n->ns || !n->ns->prefix) &&
            QString::fromUtf8(reinterpret_cast<const char*>(n->name)).toUpper() == QLatin1String("SIGNATURE"))
            r = n;
    return r;
}

QString ajustado(const xmlChar* t)
{
    return ajusto_a_latin1(QString::fromUtf8(reinterpret_cast<const char*>(t)));
}

// True when the Latin-1 step would change the text: anything beyond ASCII
// is looked at (a non-breaking space or « » has a plain form too).
bool fuera_de_latin1(const xmlChar* t)
{
    // Pure ASCII text, the usual case, ends here without a conversion. The first byte from 0x80 up
    // has the whole text converted and compared once. A null text counts as unchanged, which
    // covers attributes with an empty value.
    for (const xmlChar* b = t; b && *b; ++b)
        if (*b >= 0x80) {
            const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(t));
            return ajusto_a_latin1(texto) != texto;
        }
    return false;
}

// Character references ("&#8364;", "&#160;") reach the tree as characters
// the Latin-1 step changes: they are changed in the tree too, before the
// digest, so that nothing changes after it.
void ajusto_arbol_a_latin1(xmlNode* n)
{
    // Walks the siblings in this loop and goes down to the children by recursion, so the depth of
    // calls follows the nesting of the document and not its length.
    for (; n; n = n->next) {
        // On text and CDATA nodes libxml2 stores the content as given, without reading "&" as the
        // start of a reference, so no escaping is needed.
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && fuera_de_latin1(n->content))
            xmlNodeSetContent(n, BAD_CAST ajustado(n->content).toUtf8().constData());
        if (n->type != XML_ELEMENT_NODE)
            continue;
        for (xmlAttr* a = n->properties; a; a = a->next) {
            // An attribute's value may be split over several nodes; this joins them into one text,
            // allocated for the caller and freed below.
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            // xmlSetNsProp replaces the value of the existing attribute in place, so "a" stays
            // valid and the loop can go on to the next.
            if (fuera_de_latin1(v))
                xmlSetNsProp(n, a->ns, a->name, BAD_CAST ajustado(v).toUtf8().constData());
            xmlFree(v);
        }
        ajusto_arbol_a_latin1(n->children);
    }
}

QString nombre_rfc2253(X509_NAME* n)
{
    BIO* b = BIO_new(BIO_s_mem());
    // RFC 2253 order is last part first. Taking out the ESC_MSB flag keeps letters beyond ASCII as
    // UTF-8: "Ñ" stays "Ñ" instead of becoming "\C3\91".
    X509_NAME_print_ex(b, n, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* p = nullptr;
    // The pointer belongs to the BIO, so the text is copied before the BIO is freed.
    const long largo = BIO_get_mem_data(b, &p);
    const QString r = QString::fromUtf8(p, largo);
    BIO_free(b);
    return r;
}

} // namespace

// Cert points to the certificate in use without owning it, at first the signer's own empty one. It
// is set from propio, so propio has to be declared before it in the class.
TX509Signer::TX509Signer() : propio(std::make_unique<TX509Certificate>()), Cert(propio.get()) {}

TX509Signer::~TX509Signer() = default;

int TX509Signer::AssignX509Certificate(TX509Certificate* Certificate, bool IncludeX509Cert, bool IncludeIssuerSerial)
{
    // The signer keeps just the pointer: the caller's certificate must outlive its signatures.
    // Null goes back to the signer's own certificate and clears hay_datos_clave, which makes
    // compruebo_firmante refuse to sign. The two flags choose what KeyInfo will carry.
    Cert = Certificate ? Certificate : propio.get();
    hay_datos_clave = Certificate != nullptr;
    incluyo_certificado = IncludeX509Cert;
    incluyo_emisor_serie = IncludeIssuerSerial;
    return 0;
}

// Checks that need no password, made before any work on the document. A certificate whose last
// moment is exactly now already counts as expired.
void TX509Signer::compruebo_firmante()
{
    if (!hay_datos_clave)
        throw EFirma(QStringLiteral("No se asignó un certificado al firmador: no se puede firmar el documento."));
    X509* x = Cert->x509();
    if (!x)
        throw EFirma(QStringLiteral("No hay ningún certificado cargado para firmar."));
    const QString cn = Cert->Subject().CommonName;
    if (Cert->ValidTo() <= QDateTime::currentDateTime())
        throw EFirma(QStringLiteral("El certificado %1 venció el %2: no se puede firmar con él.")
                         .arg(cn, Cert->ValidTo().toString(QStringLiteral("dd/MM/yyyy HH:mm"))));

    inicio_xmlsec();
}

void TX509Signer::firmo_en(_xmlNode* destino)
{
    compruebo_firmante();
    X509* x = Cert->x509();
    const QString cn = Cert->Subject().CommonName;
    // The password may be asked here. This and the RSA check come before the tree is touched, so a
    // refusal leaves the document without a half-built Signature.
    const ssl::Clave clave = Cert->clave_privada();
    if (!es_rsa(clave.get()))
        throw EFirma(QStringLiteral("La clave del certificado %1 no es RSA: no sirve para la firma RSA-SHA1.").arg(cn));

    // No white space between the tags: the signed SignedInfo is exactly this.
    xmlNode* firma = xmlNewDocNode(destino->doc, nullptr, BAD_CAST "Signature", nullptr);
    xmlNs* ns = xmlNewNs(firma, BAD_CAST kDsig, nullptr);
    xmlSetNs(firma, ns);
    // The Signature joins the document before it is signed, as its last child: xmlsec needs it in
    // place to resolve the empty URI and to leave it out of the digest.
    xmlAddChild(destino, firma);
    xmlNode* info = agrego_elemento(firma, ns, "SignedInfo");
    agrego_algoritmo(info, ns, "CanonicalizationMethod", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    agrego_algoritmo(info, ns, "SignatureMethod", "http://www.w3.org/2000/09/xmldsig#rsa-sha1");
    xmlNode* ref = agrego_elemento(info, ns, "Reference");
    // An empty URI means the whole document. The enveloped-signature transform then takes out this
    // Signature, so filling in its values does not change the digest.
    xmlNewProp(ref, BAD_CAST "URI", BAD_CAST "");
    agrego_algoritmo(agrego_elemento(ref, ns, "Transforms"), ns, "Transform", "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
    agrego_algoritmo(ref, ns, "DigestMethod", "http://www.w3.org/2000/09/xmldsig#sha1");
    // DigestValue and SignatureValue are created empty, and xmlsec fills them in. The XML
    // signature standard fixes the order SignedInfo, SignatureValue, KeyInfo.
    agrego_elemento(ref, ns, "DigestValue");
    agrego_elemento(firma, ns, "SignatureValue");
    if (incluyo_certificado || incluyo_emisor_serie) {
        // Only the signer's own certificate, never the chain the key came with.
        xmlNode* datos = agrego_elemento(agrego_elemento(firma, ns, "KeyInfo"), ns, "X509Data");
        if (incluyo_emisor_serie) {
            xmlNode* es = agrego_elemento(datos, ns, "X509IssuerSerial");
            agrego_elemento(es, ns, "X509IssuerName", nombre_rfc2253(X509_get_issuer_name(x)));
            agrego_elemento(es, ns, "X509SerialNumber", Cert->SerialNumberDec());
        }
        if (incluyo_certificado)
            agrego_elemento(datos, ns, "X509Certificate", formateo_base64(QString::fromLatin1(ssl::der(x).toBase64())));
    }

    firmo_plantilla(firma, false);
}

// Signs a template that is already in its document and fills it in place. With referencias_por_id
// a Reference may point to a part of the same document, as "#id"; without it just the empty URI is
// accepted. Other files and network addresses are refused in both cases.
void TX509Signer::firmo_plantilla(_xmlNode* firma, bool referencias_por_id)
{
    const QString cn = Cert->Subject().CommonName;
    const ssl::Clave clave = Cert->clave_privada();
    std::unique_ptr<xmlSecDSigCtx, decltype(&xmlSecDSigCtxDestroy)> ctx(xmlSecDSigCtxCreate(nullptr),
                                                                        xmlSecDSigCtxDestroy);
    if (!ctx)
        throw EFirma(QStringLiteral("No se pudo preparar la firma XML."));
    // xmlsec takes over the reference it is given. The extra one leaves "clave" with its own, so
    // the key survives this signature; if the adoption fails, the extra reference is given back.
    EVP_PKEY_up_ref(clave.get());
    xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(clave.get());
    if (!valor) {
        EVP_PKEY_free(clave.get());
        throw EFirma(QStringLiteral("No se pudo usar la clave privada del certificado %1.").arg(cn));
    }
    // The key carries no certificate, so xmlsec leaves the KeyInfo built above
    // as it is.
    xmlSecKeyPtr llave = xmlSecKeyCreate();
    // Ownership moves step by step: until xmlSecKeySetValue succeeds both pieces must be destroyed
    // here; afterwards the value belongs to llave, and llave to the context, which frees it on
    // every way out.
    if (!llave || xmlSecKeySetValue(llave, valor) < 0) {
        xmlSecKeyDataDestroy(valor);
        if (llave)
            xmlSecKeyDestroy(llave);
        throw EFirma(QStringLiteral("No se pudo usar la clave privada del certificado %1.").arg(cn));
    }
    ctx->signKey = llave;
    ctx->enabledReferenceUris = referencias_por_id ? xmlSecTransformUriTypeSameDocument : xmlSecTransformUriTypeEmpty;
    // The noted cause outlives each signature, so it is cleared right before signing; otherwise
    // the callback would keep an older text and ignore the new error.
    causa_xmlsec().clear();
    // Both tests are needed: the call can end without an error and still leave a status other than
    // success.
    if (xmlSecDSigCtxSign(ctx.get(), firma) < 0 || ctx->status != xmlSecDSigStatusSucceeded) {
        const QString causa = causa_xmlsec().isEmpty() ? ssl::errores() : causa_xmlsec();
        ERR_clear_error();
        throw EFirma(QStringLiteral("No se pudo firmar el documento con el certificado %1 (%2).").arg(cn, causa));
    }

    // The signature is written again in lines of 64, like the certificate. A 2048-bit key gives
    // 256 bytes, 344 base64 characters: five full lines and one of 24. In the template of firmo_en
    // this may follow the signing, since the Signature is outside its own digest and base64
    // readers skip white space.
    xmlNode* valor_firma = busco_hijo(firma, "SignatureValue");
    xmlChar* b64 = xmlNodeGetContent(valor_firma);
    QString limpio = QString::fromLatin1(reinterpret_cast<const char*>(b64));
    xmlFree(b64);
    limpio.remove(QRegularExpression(QStringLiteral("\\s")));
    xmlNodeSetContent(valor_firma, nullptr);
    xmlNodeAddContent(valor_firma, BAD_CAST formateo_base64(limpio).toLatin1().constData());
}

// For callers that use xmlsec on their own: this goes before their operation, and
// causa_biblioteca_xml gives the reason if it fails.
void TX509Signer::inicio_biblioteca_xml()
{
    inicio_xmlsec();
    causa_xmlsec().clear();
}

QString TX509Signer::causa_biblioteca_xml()
{
    // The cause xmlsec noted comes first; OpenSSL's queue is asked only when there is none. The
    // queue is then emptied, so its errors do not show up in a later operation.
    const QString causa = causa_xmlsec().isEmpty() ? ssl::errores() : causa_xmlsec();
    ERR_clear_error();
    return causa;
}

// The signed text is returned and also replaces xml. That happens at the very end, so an exception
// leaves the caller's text as it was.
QString TX509Signer::SignXml(QString& xml)
{
    compruebo_firmante();
    // what is signed is what travels: the ISO-8859-1 form
    Doc doc = leo_documento(ajusto_xml_a_latin1(xml).toLatin1());
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    ajusto_arbol_a_latin1(raiz);
    // The old signature must go before the new one is made: the enveloped transform leaves out
    // just the Signature it belongs to, and another one would be digested as part of the document.
    if (xmlNode* vieja = busco_firma(raiz)) {
        xmlUnlinkNode(vieja);
        xmlFreeNode(vieja);
    }

    firmo_en(raiz);

    xmlChar* salida = nullptr;
    // Writes the same kind of canonical form that was digested: C14N 1.0 without comments, as
    // UTF-8. It has no XML declaration, and empty elements come out as a pair of tags.
    const int largo = xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_0, nullptr, 0, &salida);
    if (largo < 0)
        throw EFirma(QStringLiteral("No se pudo escribir el documento firmado."));
    const QString firmado = recorto(StripXmlDeclaration(QString::fromUtf8(reinterpret_cast<const char*>(salida), largo)));
    xmlFree(salida);
    xml = firmado;
    return firmado;
}

QString TX509Signer::SignXml(TXmlDoc& xml)
{
    QString texto = xml.escribo_texto(true);
    // The text is signed in place through the reference and then read into a new document. The
    // caller's xml is replaced only once that reading has succeeded.
    SignXml(texto);
    TXmlDoc firmado;
    if (!firmado.cargo_texto(texto))
        throw EFirma(QStringLiteral("No se pudo leer el documento firmado: %1").arg(firmado.error()));
    // The canonical text carries no declaration, so the encoding has to be set again on the new
    // document.
    firmado.fijo_codificacion(QStringLiteral("ISO-8859-1"));
    xml = std::move(firmado);
    return texto;
}

QString falta_certificado(const QString& nombre_comun)
{
    if (nombre_comun.trimmed().isEmpty())
        return QStringLiteral("No hay un certificado digital elegido para firmar: elijalo en Configuracion > Declarante > "
                              "Certif. Firma (si no esta en la lista, importelo alli con \"Importar...\").");
    return QStringLiteral("No se encontro el certificado digital \"%1\" entre los certificados de este usuario: importelo "
                          "en Configuracion > Declarante > Certif. Firma, con \"Importar...\" (un archivo .pfx o .p12), "
                          "o elija alli otro.")
        .arg(nombre_comun);
}

// To be called before signing with the program's own certificate. False means the user has already
// been shown why, and the caller should simply stop; EFirma is kept for the case where the shared
// objects were not created. A non-empty "que" becomes the first line of the message for a missing
// certificate.
bool preparo_certificado_firma(const QString& nombre_comun, const QString& que)
{
    TX509Certificate* c = g::X509Certificate;
    if (!c || !g::X509Signer)
        throw EFirma(QStringLiteral("No se crearon el certificado y el firmador del programa."));
    // The order saves work: a certificate already loaded under that name is kept, and the store is
    // read only when it is another one.
    if (nombre_comun.trimmed().isEmpty() || (!c->cargado(nombre_comun) && !c->LoadByCommonName(nombre_comun))) {
        mensaje_error((que.isEmpty() ? QString() : que + QLatin1Char('\n')) + falta_certificado(nombre_comun));
        return false;
    }
    if (!c->HasPrivateKey()) {
        mensaje_error(QStringLiteral("Certificado no tiene clave privada"));
        return false;
    }
    // KeyInfo will carry the certificate itself and not its issuer and serial number.
    g::X509Signer->AssignX509Certificate(c, true, false);
    g::X509Signer->AddX509Certificate = true;
    return true;
}

// Service 1 is called by SOAP and 3 by a plain HTTP POST; any other number, or a blank address,
// counts as not configured.
QString TX509Signer::Firmador_extermo(int id_Firmador, const QString& addr, const QString& Texto)
{
    if ((id_Firmador != 1 && id_Firmador != 3) || addr.trimmed().isEmpty())
        throw EFirma(QStringLiteral("Firmador externo no configurado"));
    // the service signs the form that travels, on one line
    QString uno = ajusto_xml_a_latin1(Texto);
    // Line breaks are removed and not replaced by a space, so a text value split over two lines
    // comes out joined.
    uno.remove(QLatin1Char('\r'));
    uno.remove(QLatin1Char('\n'));

    QString firmado;
    if (id_Firmador == 1) {
        // The proxy cannot be null here, because a blank address was refused above. The false
        // sends the call to the address as configured.
        firmado = GetIGetFirmaPortType(false, addr)->firmarArchivo(uno);
    } else {
        THttpsClient http;
        // Percent-encoding comes first and base64 second, so the service must undo them in the
        // opposite order: "<a>" becomes "%3Ca%3E" and then "JTNDYSUzRQ==".
        const QByteArray linea = QUrl::toPercentEncoding(uno).toBase64();
        firma_interna::posteo_al_firmador(http, addr,
                                          [&] { firmado = http.Post(addr, QStringList{QString::fromLatin1(linea)}); });
        firma_interna::compruebo_post_firmador(http, addr, firmado);
    }
    return firma_interna::exijo_firmado(addr, firmado);
}

namespace firma_interna {

// Shared by both kinds of service. A cancelled or exhausted wait raises EFirma here; other
// failures stay in http, and the caller has to check them afterwards. The callers read the result
// of "post" as soon as this returns.
void posteo_al_firmador(THttpsClient& http, const QString& addr, const std::function<void()>& post)
{
    TEsperaDescarga espera(QApplication::activeWindow(), QStringLiteral("la firma del firmador externo ") + addr);
    espera.pido(http, post);
    if (espera.cancelada() || espera.agotada())
        throw EFirma(QStringLiteral("El firmador externo %1 no firmo el documento: %2").arg(addr, espera.motivo(http)));
}

void compruebo_post_firmador(const THttpsClient& http, const QString& addr, const QString& firmado)
{
    // The connection is checked before the status, so that a network failure is told with its own
    // reason and not as an HTTP error.
    if (http.UltimaFalla() != TFallaHttp::Ninguna)
        throw EFirma(QStringLiteral("No se pudo conectar con el firmador externo %1: %2").arg(addr, http.UltimoError()));
    if (http.httpRes() != 200)
        throw EFirma(QStringLiteral("El firmador externo %1 respondió con un error (HTTP %2): %3")
                         .arg(addr)
                         .arg(http.httpRes())
                         .arg(recorto(firmado).left(200)));
}

QString exijo_firmado(const QString& addr, const QString& firmado)
{
    // Trimming serves only for the test: the signed text is returned just as it arrived, since
    // changing it could spoil its signature.
    if (recorto(firmado).isEmpty())
        throw EFirma(QStringLiteral("El firmador externo %1 no devolvió el documento firmado.").arg(addr));
    return firmado;
}

} // namespace firma_interna

} // namespace korvanda
