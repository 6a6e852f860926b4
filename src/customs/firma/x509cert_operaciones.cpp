// The signer's further profiles: signing from bytes, WS-Security, electronic
// invoices, the tax authority's one-line variant, hand-built SignedInfo over
// a hand-made canonical form, two SOAP envelopes, XML encryption of the
// fiscal complement, and the digests and escapes they use.

#include "x509cert.h"

#include "ArchivoElegido.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "Funciones_Xml.h"
#include "HttpsClientX.h"
#include "XmlDoc.h"
#include "cou_configuracion.h"
#include "x509cert_comun.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <libxml/c14n.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/app.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmlenc.h>
#include <xmlsec/xmlsec.h>

namespace korvanda {

namespace {

using firma_interna::agrego_algoritmo;
using firma_interna::agrego_elemento;
using firma_interna::kDsig;
const char* const kWsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char* const kWsu = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const char* const kX509v3 = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
const char* const kBase64Binary =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
// Exclusive canonicalization writes just the namespaces an element visibly uses. Declarations
// added higher up, such as those of the Security header, therefore do not alter the digest of the
// Body.
const char* const kExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
// This name links three places in Encrypt_Complemento: the loaded public key, the KeyName in the
// template and the "name:" recipient of the EncryptedKey. xmlsec looks the key up by it, so they
// must change together.
const char* const kNombreClaveDgi = "CERT_DGI_EFACTURA";

// A null pointer gives a null QString. CanonicalAttributes relies on this for an attribute with no
// value node, which is written as x="".
QString desde_xml(const xmlChar* t)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(t));
}

// The buffer fits the largest digest OpenSSL knows, and `largo` says how much of it counts: 20
// bytes for SHA-1, 16 for MD5.
QByteArray digiero(const EVP_MD* md, const QByteArray& datos)
{
    unsigned char r[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (!EVP_Digest(datos.constData(), size_t(datos.size()), r, &largo, md, nullptr)) {
        // The error queue of OpenSSL belongs to the thread. Emptying it here keeps this failure
        // from being reported as the cause of a later, unrelated one.
        ERR_clear_error();
        throw EFirma(QStringLiteral("No se pudo calcular el resumen del texto."));
    }
    return QByteArray(reinterpret_cast<const char*>(r), int(largo));
}

// The low byte goes first whatever the machine's byte order, without a byte order mark: "ab" gives
// 61 00 62 00. A character outside the basic plane is two QChars and so gives four bytes.
QByteArray utf16le(const QString& s)
{
    QByteArray b;
    b.reserve(s.size() * 2);
    for (const QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// The characters are deleted and nothing takes their place, so a text "a", CR, LF, "b" becomes
// "ab".
QString sin_cortes(QString t)
{
    t.remove(QLatin1Char('\t'));
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

// The document in its normal (not canonical) form, UTF-8, as text.
QString escribo_normal(xmlDoc* doc)
{
    xmlChar* salida = nullptr;
    int largo = 0;
    // This form keeps an empty element as <a/> and begins with an XML declaration, which is why
    // the callers pass the result through StripXmlDeclaration and trim it.
    xmlDocDumpMemoryEnc(doc, &salida, &largo, "UTF-8");
    if (!salida)
        throw EFirma(QStringLiteral("No se pudo escribir el documento firmado."));
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(salida), largo);
    xmlFree(salida);
    return r;
}

// The null node set means the whole document. Canonical XML has no declaration and writes an empty
// element as <a></a>. The buffer is allocated by libxml2 and must go back through xmlFree.
QString escribo_canonico(xmlDoc* doc, int modo, bool comentarios)
{
    xmlChar* salida = nullptr;
    const int largo = xmlC14NDocDumpMemory(doc, nullptr, modo, nullptr, comentarios ? 1 : 0, &salida);
    if (largo < 0)
        throw EFirma(QStringLiteral("No se pudo escribir el documento firmado."));
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(salida), largo);
    xmlFree(salida);
    return r;
}

// A text that parses to an empty document is refused like one that does not parse, so callers can
// use the root without checking it. `que` starts the error sentence and names the document to the
// user.
void leo(TXmlDoc& d, const QString& texto, const QString& que)
{
    if (!d.cargo_texto(texto) || d.vacio())
        throw EFirma(QStringLiteral("%1 no es un XML válido: %2").arg(que, d.error()));
}

// libxml2 keeps the local name apart from the prefix, so "soap:Body" and "Body" both match "Body".
// Where the namespace matters, as in SignSoap, the caller compares its address as well.
bool es_elemento_local(xmlNode* n, const char* nombre)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nombre);
}

// Searches `n`, its following siblings and their descendants, depth first, so the match is the
// first in document order. In <a><b><X/></b><X/></a> the X inside b is found. The starting node
// itself can be the match.
xmlNode* primer_elemento(xmlNode* n, const char* nombre)
{
    for (; n; n = n->next) {
        if (es_elemento_local(n, nombre))
            return n;
        if (n->type == XML_ELEMENT_NODE)
            if (xmlNode* h = primer_elemento(n->children, nombre))
                return h;
    }
    return nullptr;
}

// The last direct child whose qualified name, upper-cased, is one of these.
TXmlNodo ultimo_hijo(const TXmlNodo& padre, std::initializer_list<const char*> nombres)
{
    // Each match overwrites the one before, and a null node comes back when there is none. The
    // names passed in must be upper case, since just the child's name is converted.
    TXmlNodo r;
    for (const TXmlNodo& h : padre.hijos()) {
        const QString n = h.nombre().toUpper();
        for (const char* e : nombres)
            if (n == QLatin1String(e))
                r = h;
    }
    return r;
}

// The qualified name is compared, so a "ds:Signature" child is not found here, while "Signature"
// and "signature" are.
TXmlNodo FindSignatureChild(const TXmlNodo& raiz)
{
    return ultimo_hijo(raiz, {"SIGNATURE"});
}

// A detached node, with no parent, counts as a root too. nodo_canonico then keeps its namespace
// declarations even when asked to omit them.
bool es_raiz(const TXmlNodo& n)
{
    xmlNode* x = n.nativo();
    return x && (!x->parent || x->parent->type == XML_DOCUMENT_NODE);
}

// Writes the element recursively. `omit` drops the namespace declarations of descendants but never
// those of the root, which must still declare what they use. `compacto` shortens empty
// descendants: <b></b> becomes <b/>. Once an element has child elements just those are written, so
// text lying between them would not appear in the result.
QString nodo_canonico(const TXmlNodo& n, bool omit, bool compacto)
{
    const QString nombre = n.nombre();
    const bool raiz = es_raiz(n);
    const QString atributos = CanonicalAttributes(n, raiz ? false : omit);
    const QList<TXmlNodo> hijos = n.hijos();
    if (hijos.isEmpty()) {
        const QString texto = n.texto();
        if (compacto && raiz && texto.isEmpty())
            return QLatin1Char('<') + nombre + atributos + QLatin1Char('>');
        if (compacto && texto.isEmpty())
            return QLatin1Char('<') + nombre + atributos + QStringLiteral("/>");
        return QLatin1Char('<') + nombre + atributos + QLatin1Char('>') + NormalizeLineEnds(texto) +
               QStringLiteral("</") + nombre + QLatin1Char('>');
    }
    QString r = QLatin1Char('<') + nombre + atributos + QLatin1Char('>');
    for (const TXmlNodo& h : hijos)
        r += nodo_canonico(h, omit, compacto);
    return r + QStringLiteral("</") + nombre + QLatin1Char('>');
}

// The digest is received ready made because it has to describe the document before the Signature
// element goes in, which is what the enveloped-signature transform declared below stands for.
// Calculating it after the first line would include the Signature itself.
void agrego_signed_info(TXmlDoc& xml, const QString& url, const QString& digesto)
{
    TXmlNodo firma = xml.raiz().agrego_hijo(QStringLiteral("Signature"), QString::fromLatin1(kDsig));
    TXmlNodo info = firma.agrego_hijo(QStringLiteral("SignedInfo"));
    info.agrego_hijo(QStringLiteral("CanonicalizationMethod"))
        .fijo_atributo(QStringLiteral("Algorithm"), QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    info.agrego_hijo(QStringLiteral("SignatureMethod"))
        .fijo_atributo(QStringLiteral("Algorithm"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1"));
    TXmlNodo ref = info.agrego_hijo(QStringLiteral("Reference"));
    ref.fijo_atributo(QStringLiteral("URI"), url);
    ref.agrego_hijo(QStringLiteral("Transforms"))
        .agrego_hijo(QStringLiteral("Transform"))
        .fijo_atributo(QStringLiteral("Algorithm"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    ref.agrego_hijo(QStringLiteral("DigestMethod"))
        .fijo_atributo(QStringLiteral("Algorithm"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1"));
    ref.agrego_hijo_texto(QStringLiteral("DigestValue"), digesto);
}

} // namespace

// ------------------------------------------------------------ canonical form

QString EscapeAttributeValue(const QString& valor)
{
    QString r = valor;
    r.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    r.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // The pair must be replaced before the single characters. CR LF then becomes one space; in the
    // other order it would become two.
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

QString NormalizeLineEnds(const QString& texto)
{
    QString r = texto;
    // CR LF is handled first so that it ends as one line feed. Replacing the lone CR first would
    // turn each pair into two.
    r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return r;
}

QString CanonicalAttributes(const TXmlNodo& node, bool omit)
{
    xmlNode* n = node.nativo();
    if (!n || n->type != XML_ELEMENT_NODE)
        return {};
    // libxml2 keeps namespace declarations in nsDef, apart from the ordinary attributes, so two
    // lists are gathered. Declarations are written first and can be left out as a group with
    // `omit`.
    QStringList espacios, otros;
    for (xmlNs* ns = n->nsDef; ns; ns = ns->next) {
        const QString nombre = ns->prefix ? QStringLiteral("xmlns:") + desde_xml(ns->prefix) : QStringLiteral("xmlns");
        espacios << nombre + QStringLiteral("=\"") + EscapeAttributeValue(desde_xml(ns->href)) + QLatin1Char('"');
    }
    for (xmlAttr* a = n->properties; a; a = a->next) {
        QString nombre = desde_xml(a->name);
        if (a->ns && a->ns->prefix)
            nombre = desde_xml(a->ns->prefix) + QLatin1Char(':') + nombre;
        // The value may be split over several text and entity nodes; this call joins them and
        // resolves the entities. It returns null for an empty value, which both desde_xml and
        // xmlFree accept.
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        const QString par = nombre + QStringLiteral("=\"") + EscapeAttributeValue(desde_xml(v)) + QLatin1Char('"');
        xmlFree(v);
        (nombre.toLower().startsWith(QLatin1String("xmlns")) ? espacios : otros) << par;
    }
    // The whole name="value" pair is compared without regard to case, so A="2" comes before b="1".
    // Pairs that compare equal keep their document order thanks to the stable sort. Changing this
    // order changes the digests made from the form.
    auto orden = [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; };
    std::stable_sort(espacios.begin(), espacios.end(), orden);
    std::stable_sort(otros.begin(), otros.end(), orden);
    QString r;
    if (!omit)
        for (const QString& e : espacios)
            r += QLatin1Char(' ') + e;
    for (const QString& o : otros)
        r += QLatin1Char(' ') + o;
    return r;
}

// A null node gives an empty string. Empty elements keep both tags here, unlike in CompactNode, so
// the two forms of one document can have different digests.
QString CanonicalNode(const TXmlNodo& node, bool omit)
{
    return node ? nodo_canonico(node, omit, false) : QString();
}

QString CompactNode(const TXmlNodo& node, bool omit)
{
    return node ? nodo_canonico(node, omit, true) : QString();
}

// A value of nothing but blanks counts as not set and leads to the default path. Whether the file
// exists is not checked here; Encrypt_Complemento finds that out when it loads it.
QString doy_certificado_dgi()
{
    const QString valor = leo_valor_programa(QStringLiteral("CERT_DGI")).trimmed();
    if (!valor.isEmpty())
        return valor;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/korvanda/dgi/cert/dgi.pem");
}

// ------------------------------------------------------------ digests

QString TX509Signer::Sha1Base64(const QString& texto)
{
    // The text is hashed as UTF-16LE, not UTF-8, so the result differs from what common tools give
    // for the same file. The 20 bytes of SHA-1 become 28 characters of Base64.
    return QString::fromLatin1(digiero(EVP_sha1(), utf16le(texto)).toBase64());
}

QString TX509Signer::sha1ENC(const QString& Input)
{
    return Sha1Base64(Input);
}

QString TX509Signer::md5ENC(const QString& Input)
{
    return QString::fromLatin1(digiero(EVP_md5(), utf16le(Input)).toBase64());
}

QString TX509Signer::md5(const QString& Input)
{
    // Unlike md5ENC, this hashes the UTF-8 bytes and answers in hexadecimal, 32 characters. The
    // two are not interchangeable even for plain ASCII text.
    return QString::fromLatin1(digiero(EVP_md5(), Input.toUtf8()).toHex());
}

QString TX509Signer::MemoryStreamToString(const QByteArray* M)
{
    return M ? de_latin1(*M) : QString();
}

QString TX509Signer::Sha1Body(const QByteArray& Request)
{
    const QByteArray copia = Request;
    // The bytes are widened to text before hashing, so each takes part as two: the byte F1 is
    // hashed as F1 00. The result is therefore not the SHA-1 of the request as it travels.
    return Sha1Base64(MemoryStreamToString(&copia));
}

QString TX509Signer::Decode(const QString& texto)
{
    return QString::fromUtf8(QByteArray::fromBase64(texto.toLatin1()));
}

QString TX509Signer::EscXmlFirmaIso(const QString& source)
{
    QString r;
    r.reserve(source.size());
    for (const QChar c : source) {
        const ushort u = c.unicode();
        // "ñ", U+00F1, becomes "&#241;". Markup characters such as "<" and "&" pass through
        // untouched, so the source must already be escaped where that is needed, and a second pass
        // changes nothing.
        if (u >= 0xA1 && u <= 0xFF && u != 0xAD)
            r += QStringLiteral("&#") + QString::number(u) + QLatin1Char(';');
        else
            r += c;
    }
    return r;
}

// ------------------------------------------------------------ signatures

QString TX509Signer::SignXml(const QByteArray& Ms)
{
    // The signer is checked before anything is parsed, so a missing or unusable certificate is
    // reported ahead of a fault in the document.
    compruebo_firmante();
    QString causa;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(leo_xml_ajeno(Ms, "ISO-8859-1", 0, causa), xmlFreeDoc);
    if (!doc)
        throw EFirma(QStringLiteral("El documento a firmar no es un XML válido: %1. No se firmó.")
                         .arg(causa.isEmpty() ? QStringLiteral("documento vacío") : causa));
    firmo_en(xmlDocGetRootElement(doc.get()));
    QString texto = escribo_normal(doc.get());
    // Everything before "<DAE" is dropped, the declaration included. An index of 0 means the text
    // already begins there and -1 that there is no such element; both leave it whole, and the
    // declaration is removed below.
    const qsizetype dae = texto.indexOf(QLatin1String("<DAE"));
    if (dae > 0)
        texto = texto.mid(dae);
    return recorto(StripXmlDeclaration(texto));
}

QString TX509Signer::SignSoap(QString& xml)
{
    compruebo_firmante();
    TXmlDoc d;
    leo(d, xml, QStringLiteral("El mensaje SOAP"));
    xmlDoc* doc = d.nativo();
    xmlNode* sobre = xmlDocGetRootElement(doc);
    if (!es_elemento_local(sobre, "Envelope") || !sobre->ns)
        throw EFirma(QStringLiteral("El documento no es un mensaje SOAP: falta el elemento Envelope."));
    xmlNode* cuerpo = nullptr;
    xmlNode* cabezal = nullptr;
    for (xmlNode* h = sobre->children; h; h = h->next) {
        // Comparing with the namespace of the envelope lets SOAP 1.1 and 1.2 both work, and
        // ignores a Body or Header that belongs to another vocabulary.
        if (es_elemento_local(h, "Body") && h->ns && xmlStrEqual(h->ns->href, sobre->ns->href))
            cuerpo = h;
        if (es_elemento_local(h, "Header") && h->ns && xmlStrEqual(h->ns->href, sobre->ns->href))
            cabezal = h;
    }
    if (!cuerpo)
        throw EFirma(QStringLiteral("El mensaje SOAP no tiene Body: no hay nada que firmar."));

    // the Body is referenced by its Id attribute (whatever its namespace)
    xmlAttr* id = nullptr;
    for (xmlAttr* a = cuerpo->properties; a; a = a->next)
        if (xmlStrEqual(a->name, BAD_CAST "Id"))
            id = a;
    if (!id) {
        // A declaration of this namespace already in scope is reused; otherwise one is made on the
        // Body. This must happen before signing, since the attribute and its namespace are part of
        // what is digested.
        xmlNs* wsu = xmlSearchNsByHref(doc, cuerpo, BAD_CAST kWsu);
        if (!wsu)
            wsu = xmlNewNs(cuerpo, BAD_CAST kWsu, BAD_CAST "wsu");
        id = xmlNewNsProp(cuerpo, wsu, BAD_CAST "Id", BAD_CAST "Body");
    }
    xmlChar* valor_id = xmlNodeListGetString(doc, id->children, 1);
    const QString id_cuerpo = desde_xml(valor_id);
    // A plain attribute is not an XML ID for libxml2 unless something declares it so. Without this
    // registration the reference "#Body" would find no element when the signature is calculated.
    // An identifier already known is not added again.
    if (!xmlGetID(doc, valor_id))
        xmlAddID(nullptr, doc, valor_id, id);
    xmlFree(valor_id);

    // SOAP requires the Header to come before the Body, so it goes in front of the first child
    // element, past any blank text. That element always exists, as the Body was found above.
    if (!cabezal) {
        cabezal = xmlNewDocNode(doc, sobre->ns, BAD_CAST "Header", nullptr);
        xmlNode* primero = sobre->children;
        while (primero && primero->type != XML_ELEMENT_NODE)
            primero = primero->next;
        xmlAddPrevSibling(primero, cabezal);
    }
    // The node is created without a namespace because a declaration needs a node to live on;
    // xmlSetNs then puts the element in it. The wsu declaration is repeated here since one made on
    // the Body is not in scope in the Header.
    xmlNode* seguridad = xmlNewDocNode(doc, nullptr, BAD_CAST "Security", nullptr);
    xmlNs* wsse = xmlNewNs(seguridad, BAD_CAST kWsse, BAD_CAST "wsse");
    xmlNs* wsu = xmlNewNs(seguridad, BAD_CAST kWsu, BAD_CAST "wsu");
    xmlSetNs(seguridad, wsse);
    xmlNewNsProp(seguridad, sobre->ns, BAD_CAST "mustUnderstand", BAD_CAST "1");
    xmlAddChild(cabezal, seguridad);

    // The token carries the public certificate in DER form as Base64. Its Id, "X509Token", is what
    // the KeyInfo further down points to, so the receiver can find the key to verify with.
    xmlNode* ficha = agrego_elemento(seguridad, wsse, "BinarySecurityToken",
                                     QString::fromLatin1(ssl::der(Cert->x509()).toBase64()));
    xmlNewProp(ficha, BAD_CAST "EncodingType", BAD_CAST kBase64Binary);
    xmlNewProp(ficha, BAD_CAST "ValueType", BAD_CAST kX509v3);
    xmlNewNsProp(ficha, wsu, BAD_CAST "Id", BAD_CAST "X509Token");

    xmlNode* firma = xmlNewDocNode(doc, nullptr, BAD_CAST "Signature", nullptr);
    xmlNs* ds = xmlNewNs(firma, BAD_CAST kDsig, BAD_CAST "ds");
    xmlSetNs(firma, ds);
    xmlAddChild(seguridad, firma);
    xmlNode* info = agrego_elemento(firma, ds, "SignedInfo");
    agrego_algoritmo(info, ds, "CanonicalizationMethod", kExcC14n);
    agrego_algoritmo(info, ds, "SignatureMethod", "http://www.w3.org/2000/09/xmldsig#rsa-sha1");
    xmlNode* ref = agrego_elemento(info, ds, "Reference");
    const QByteArray uri = (QLatin1Char('#') + id_cuerpo).toUtf8();
    xmlNewProp(ref, BAD_CAST "URI", BAD_CAST uri.constData());
    agrego_algoritmo(agrego_elemento(ref, ds, "Transforms"), ds, "Transform", kExcC14n);
    agrego_algoritmo(ref, ds, "DigestMethod", "http://www.w3.org/2000/09/xmldsig#sha1");
    // The digest and signature values are left empty on purpose: they are places that
    // firmo_plantilla fills in. The order of the elements follows the XML Signature schema and has
    // to be kept.
    agrego_elemento(ref, ds, "DigestValue");
    agrego_elemento(firma, ds, "SignatureValue");
    xmlNode* referencia = agrego_elemento(agrego_elemento(agrego_elemento(firma, ds, "KeyInfo"), wsse,
                                                           "SecurityTokenReference"),
                                          wsse, "Reference");
    xmlNewProp(referencia, BAD_CAST "URI", BAD_CAST "#X509Token");
    xmlNewProp(referencia, BAD_CAST "ValueType", BAD_CAST kX509v3);

    // The template is signed when the tree is complete. Any later change inside the Body or the
    // SignedInfo would break the signature, so the document is just written out after this.
    firmo_plantilla(firma, true);
    xml = escribo_canonico(doc, XML_C14N_1_1, true);
    return xml;
}

QString TX509Signer::SignXmlEFact(QString& xml)
{
    TXmlDoc d;
    leo(d, sin_cortes(xml), QStringLiteral("La factura electrónica"));
    // This check comes before the one for the certificate, so an invoice already signed is
    // accepted even with no usable certificate. The caller's text is returned as it came, tabs and
    // line ends included.
    if (FindSignatureChild(d.raiz()))
        return xml;
    compruebo_firmante();
    // Both the certificate and the time are filled in before signing, because the signature covers
    // the document and a later edit would invalidate it. A missing Caratula or X509Certificate is
    // not an error and is not created.
    if (TXmlNodo caratula = xml_busco_nodo(d.raiz(), QStringLiteral("Caratula")))
        if (TXmlNodo c = xml_busco_nodo(caratula, QStringLiteral("X509Certificate")))
            c.fijo_texto(Cert->GetEncodeCert());
    if (TXmlNodo cfe = xml_busco_nodo(d.raiz(), QStringLiteral("CFE")); cfe && cfe.cantidad_hijos() > 0) {
        TXmlNodo primero = cfe.hijos().first();
        TXmlNodo marca = xml_busco_nodo(primero, QStringLiteral("TmstFirma"));
        if (!marca)
            marca = primero.agrego_hijo(QStringLiteral("TmstFirma"));
        // A time already present is respected; just an empty or blank one is filled. The final Z
        // marks UTC, as in 2024-03-05T14:07:09Z, so the value must not be taken from local time.
        if (marca.texto().trimmed().isEmpty())
            marca.fijo_texto(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    }
    firmo_en(FindCFEElement(d.raiz()).nativo());
    xml = recorto(sin_cortes(StripXmlDeclaration(escribo_normal(d.nativo()))));
    return xml;
}

QString TX509Signer::SignXmlDGI(QString& xml)
{
    compruebo_firmante();
    TXmlDoc d;
    // Tabs and line ends go before signing because they are removed from the result too. Left in,
    // they would be digested and then vanish, and the signature would no longer match.
    leo(d, sin_cortes(xml), QStringLiteral("El documento a firmar"));
    firmo_en(d.raiz().nativo());
    xml = recorto(sin_cortes(StripXmlDeclaration(escribo_canonico(d.nativo(), XML_C14N_1_0, false))));
    return xml;
}

QString TX509Signer::AddSignedInfo(TXmlDoc& xml, const QString& Url)
{
    if (xml.vacio())
        throw EFirma(QStringLiteral("No hay documento al que agregar la información de firma."));
    // The argument is calculated before the call adds the Signature, so the digest covers the
    // document without it. The text returned afterwards does include the new element.
    agrego_signed_info(xml, Url, sha1ENC(CanonicalNode(xml.raiz())));
    return CanonicalNode(xml.raiz());
}

QString TX509Signer::AddSignedInfoDAE(TXmlDoc& xml)
{
    if (xml.vacio())
        throw EFirma(QStringLiteral("No hay documento al que agregar la información de firma."));
    // The digest is taken from the trimmed text, again before the Signature is added. The text
    // returned is not trimmed.
    agrego_signed_info(xml, QString(), sha1ENC(xml.escribo_texto(true).trimmed()));
    return xml.escribo_texto(true);
}

QString TX509Signer::HashNode(const TXmlNodo& node)
{
    return sha1ENC(CompactNode(node));
}

// ------------------------------------------------------------ envelopes

QString TX509Signer::create_ENV_DGI(const QString& source, const QString& action, const QString& xmlns)
{
    // a "]]>" inside the document would end the section early
    QString datos = source;
    // The section is closed after "]]" and a new one opens with ">". Thus "a]]>b" is sent as
    // "a]]]]><![CDATA[>b", which a parser joins back into the original text.
    datos.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    QString r = QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body><");
    // The action is written as it is, in both the opening and the closing tag, so it has to be a
    // valid element name. The namespace is an attribute value and is escaped.
    r += action;
    if (!xmlns.isEmpty())
        r += QStringLiteral(" xmlns=\"") + xmlns.toHtmlEscaped() + QLatin1Char('"');
    r += QStringLiteral("><Datain><xmlData><![CDATA[") + datos + QStringLiteral("]]></xmlData></Datain></") + action +
         QStringLiteral("></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    return r;
}

QString TX509Signer::create_ENV_RADE(const QString& source)
{
    // Here the document is escaped instead of wrapped in CDATA: <a> travels as &lt;a&gt; and the
    // receiver gets it back as one string.
    return QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                          "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                          "<NS1:Add xmlns:NS1=\"urn:WSRadeIntf-IWSRade\"><Data xsi:type=\"xsd:string\">") +
           source.toHtmlEscaped() + QStringLiteral("</Data></NS1:Add></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// ------------------------------------------------------------ encryption

ssl::Certificado TX509Signer::LoadKeyDataCertificate(const QString& archivo, const QString& clave)
{
    QByteArray datos;
    QString rechazo;
    if (!leo_elegido(archivo, kTopeCertificado, datos, rechazo))
        return nullptr;
    ssl::Certificado x;
    // PEM is recognised by its marker and anything else is tried as DER. If that gives nothing the
    // file is tried as PKCS#12, the one format here that uses the password. A wrong password ends
    // as null like any unreadable file.
    if (datos.contains("-----BEGIN"))
        x = ssl::leo_certificado_pem(datos);
    else
        x = ssl::leo_certificado_der(datos);
    if (!x) {
        try {
            x = ssl::leo_pfx(datos, clave, archivo).certificado;
        } catch (const EFirma&) {
            x = nullptr;
        }
    }
    // The formats tried in vain leave their errors in the OpenSSL queue even when a later one
    // succeeds, so it is emptied on both outcomes.
    ERR_clear_error();
    return x;
}

QString TX509Signer::Encrypt_Complemento(const QString& s)
{
    const QString archivo = doy_certificado_dgi();
    // No password is given, so a PKCS#12 file works here if it opens with an empty one. Just the
    // recipient's public key is needed to encrypt.
    const ssl::Certificado destinatario = LoadKeyDataCertificate(archivo, QString());
    if (!destinatario)
        throw EFirma(QStringLiteral("No se encontró el certificado del destinatario (%1): no se cifra el complemento "
                                    "fiscal.")
                         .arg(archivo));
    TXmlDoc d;
    leo(d, s, QStringLiteral("El documento a cifrar"));
    xmlNode* complemento = primer_elemento(d.raiz().nativo(), "Compl_Fiscal_Data");
    if (!complemento)
        throw EFirma(QStringLiteral("El documento no tiene el elemento Compl_Fiscal_Data: no hay nada que cifrar."));
    // xmlsec has to be started before any of its objects is created. The signing operations get
    // this from compruebo_firmante, which is not called here because encrypting needs no
    // certificate of the signer.
    inicio_biblioteca_xml();

    std::unique_ptr<xmlSecKeysMngr, decltype(&xmlSecKeysMngrDestroy)> claves(xmlSecKeysMngrCreate(),
                                                                           xmlSecKeysMngrDestroy);
    if (!claves || xmlSecCryptoAppDefaultKeysMngrInit(claves.get()) < 0)
        throw EFirma(QStringLiteral("No se pudo preparar el cifrado XML."));
    const QByteArray der = ssl::der(destinatario.get());
    xmlSecKeyPtr llave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.constData()),
                                                      static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer, nullptr,
                                                      nullptr, nullptr);
    // The manager takes ownership of the key when it adopts it. If any step of this condition
    // fails the key is still ours, so it is destroyed here; after success it must not be.
    if (!llave || xmlSecKeySetName(llave, BAD_CAST kNombreClaveDgi) < 0 ||
        xmlSecCryptoAppDefaultKeysMngrAdoptKey(claves.get(), llave) < 0) {
        if (llave)
            xmlSecKeyDestroy(llave);
        throw EFirma(QStringLiteral("El certificado %1 no sirve para cifrar (%2).").arg(archivo, causa_biblioteca_xml()));
    }

    // The type "Element" means that the whole Compl_Fiscal_Data element is replaced, tags
    // included, and not just its content. Until that happens the template hangs from no tree, so
    // each failure below has to free it.
    xmlNode* datos = xmlSecTmplEncDataCreate(d.nativo(), xmlSecTransformDes3CbcId, nullptr, xmlSecTypeEncElement,
                                             nullptr, nullptr);
    if (!datos)
        throw EFirma(QStringLiteral("No se pudo preparar el cifrado XML."));
    xmlNode* info = nullptr;
    xmlNode* clave_cifrada = nullptr;
    // Two places for cipher text are needed: one for the encrypted element and one, inside the
    // EncryptedKey, for the session key encrypted with RSA.
    if (!xmlSecTmplEncDataEnsureCipherValue(datos) || !(info = xmlSecTmplEncDataEnsureKeyInfo(datos, nullptr)) ||
        !(clave_cifrada = xmlSecTmplKeyInfoAddEncryptedKey(info, xmlSecTransformRsaPkcs1Id, nullptr, nullptr,
                                                            BAD_CAST "name:CERT_DGI_EFACTURA")) ||
        !xmlSecTmplEncDataEnsureCipherValue(clave_cifrada)) {
        xmlFreeNode(datos);
        throw EFirma(QStringLiteral("No se pudo preparar el cifrado XML."));
    }
    // the recipient knows its key by this name
    xmlNode* info_clave = xmlSecTmplEncDataEnsureKeyInfo(clave_cifrada, nullptr);
    if (!info_clave || !xmlSecTmplKeyInfoAddKeyName(info_clave, BAD_CAST kNombreClaveDgi)) {
        xmlFreeNode(datos);
        throw EFirma(QStringLiteral("No se pudo preparar el cifrado XML."));
    }

    std::unique_ptr<xmlSecEncCtx, decltype(&xmlSecEncCtxDestroy)> ctx(xmlSecEncCtxCreate(claves.get()),
                                                                      xmlSecEncCtxDestroy);
    if (!ctx) {
        xmlFreeNode(datos);
        throw EFirma(QStringLiteral("No se pudo preparar el cifrado XML."));
    }
    // A new session key is made for each call. Its 192 bits are the three 64-bit keys of Triple
    // DES, parity bits included. The context owns it and frees it.
    ctx->encKey = xmlSecKeyGenerate(xmlSecKeyDataDesId, 192, xmlSecKeyDataTypeSession);
    if (!ctx->encKey) {
        xmlFreeNode(datos);
        throw EFirma(QStringLiteral("No se pudo generar la clave de cifrado (%1).").arg(causa_biblioteca_xml()));
    }
    if (xmlSecEncCtxXmlEncrypt(ctx.get(), datos, complemento) < 0) {
        const QString causa = causa_biblioteca_xml();
        // On failure the template may or may not have entered the document. With a parent it is
        // freed together with the document, and freeing it here as well would free it twice. After
        // success `complemento` is gone from the tree and must not be used.
        if (!datos->parent)
            xmlFreeNode(datos);
        throw EFirma(QStringLiteral("Encrypted data saving failed. (%1)").arg(causa));
    }
    return recorto(sin_cortes(StripXmlDeclaration(escribo_normal(d.nativo()))));
}

// ------------------------------------------------------------ certificates

TXmlNodo TX509Signer::FindCFEElement(const TXmlNodo& raiz)
{
    TXmlNodo r;
    for (const TXmlNodo& h : raiz.hijos())
        if (h.nombre() == QLatin1String("CFE"))
            r = h;
    // Without a CFE child the root itself is returned, so SignXmlEFact has a place for the
    // signature either way. With several, the last one receives it.
    return r ? r : raiz;
}

TXmlNodo TX509Signer::FindKeyInfoChild(const TXmlNodo& firma)
{
    // Both spellings are needed because the comparison is made on the name with its prefix.
    return ultimo_hijo(firma, {"KEYINFO", "DS:KEYINFO"});
}

std::unique_ptr<TX509Certificate> TX509Signer::X509CertOnXml(const TXmlNodo& RootNode)
{
    const TXmlNodo firma = FindSignatureChild(RootNode);
    const TXmlNodo info = firma ? FindKeyInfoChild(firma) : TXmlNodo();
    // A missing level yields a null node that is passed on to the next lookup, so one check at the
    // end covers the whole path.
    const TXmlNodo datos = xml_doy_hijo(info, QStringLiteral("X509Data"));
    const TXmlNodo certificado = xml_doy_hijo(datos, QStringLiteral("X509Certificate"));
    if (!certificado)
        return nullptr;
    QString texto = certificado.texto().trimmed();
    // Base64 has no blank, so one inside the text is read as a "+": "ab cd" becomes "ab+cd". The
    // trim comes first, or blanks around the text would become plus signs too.
    texto.replace(QLatin1Char(' '), QLatin1Char('+'));
    auto r = std::make_unique<TX509Certificate>();
    if (!r->LoadFromBase64(texto))
        return nullptr;
    return r;
}

QString TX509Signer::GetSignCertificateEnc(const TXmlNodo& node)
{
    TXmlNodo n = node;
    // Follows the path one level at a time and stops at the first missing one. Just unprefixed
    // names match, so a "ds:KeyInfo" that X509CertOnXml accepts is not found here. The text is
    // returned as written, neither decoded nor checked.
    for (const char* nombre : {"SIGNATURE", "KEYINFO", "X509DATA", "X509CERTIFICATE"}) {
        n = ultimo_hijo(n, {nombre});
        if (!n)
            return {};
    }
    return n.es_texto() ? n.texto() : QString();
}

QString TX509Signer::get_Issuer_Info_node() const
{
    // A certificate must have been assigned before this call, since `Cert` is used without a
    // check. The serial is written in decimal because X509SerialNumber is an integer in the XML
    // Signature schema.
    const QString fin = QStringLiteral("\r\n");
    return QStringLiteral("<KeyInfo>") + fin + QStringLiteral("<X509Data>") + fin + QStringLiteral("<X509IssuerSerial>") +
           fin + QStringLiteral("<X509IssuerName>") + xml_limpio_texto(Cert->Issuer().FullName) +
           QStringLiteral("</X509IssuerName>") + fin + QStringLiteral("<X509SerialNumber>") + Cert->SerialNumberDec() +
           QStringLiteral("</X509SerialNumber>") + fin + QStringLiteral("</X509IssuerSerial>") + fin +
           QStringLiteral("</X509Data>") + fin + QStringLiteral("</KeyInfo>") + fin;
}

void TX509Signer::AssignCert(TX509Certificate* X509Cert)
{
    // A null pointer is ignored and the certificate in use stays. The signer does not take
    // ownership, so the object must outlive its use here.
    if (X509Cert)
        Cert = X509Cert;
}

QString TX509Signer::Canonico(const QString& Source)
{
    TXmlDoc d;
    leo(d, sin_cortes(Source), QStringLiteral("El documento"));
    return {};
}

// ------------------------------------------------------------ services

QString TX509Signer::Firmador_extermo(int id_Firmador, const QString& addr, const QString& filename, const QByteArray& Ms)
{
    Q_UNUSED(filename); // the service takes the bytes alone
    // A blank address is treated like an unknown service, before any connection is tried.
    if (id_Firmador != 3 || addr.trimmed().isEmpty())
        throw EFirma(QStringLiteral("Firmador externo no configurado"));
    THttpsClient http;
    QString firmado;
    firma_interna::posteo_al_firmador(http, addr, [&] { firmado = http.Post(addr, Ms); });
    // The failed post is checked before the empty answer, so a connection or status error is
    // reported as such and not as a service that gave nothing back.
    firma_interna::compruebo_post_firmador(http, addr, firmado);
    return firma_interna::exijo_firmado(addr, firmado);
}

QString TX509Signer::SignCode(const QString& Code)
{
    Q_UNUSED(Code);
    // The message is just an extra notice. The exception below is raised in either case, so no
    // caller can take the code as signed.
    if (!Cert || !Cert->HasPrivateKey())
        mensaje_error(QStringLiteral("No hay Clave Privada Disponible para firmar."));
    throw EFirma(QStringLiteral("La firma de código no está disponible: no se firmó nada."));
}

QString TX509Signer::SignXmlDAE(QString& xml, const QString& PemFile)
{
    Q_UNUSED(xml);
    Q_UNUSED(PemFile);
    // The exception leaves `xml` as it was, and the key file is never opened.
    throw EFirma(QStringLiteral("SignXmlDAE no firma documentos: use SignXml."));
}

QString TX509Signer::SignHash(const QString& Hash)
{
    Q_UNUSED(Hash);
    throw EFirma(QStringLiteral("La firma de un resumen no está disponible: no se firmó nada."));
}

} // namespace korvanda
