#pragma once
// The declarant's signing certificate and the signer of the customs documents.
//
// TX509Certificate finds a certificate of the user's store by its common name
// and describes it; TX509Signer puts the enveloped XML signature that customs
// expects on a document, made with that certificate's private key, or hands
// the document to the external signing service the settings name.

#include "AlmacenCertificados.h"

#include <QDateTime>
#include <QString>
#include <memory>

class QComboBox;
struct _xmlNode;

namespace korvanda {

class TXmlDoc;
class TXmlNodo;

class TCertData {
public:
    QString CommonName;
    QString FullName;
    QString Country;
    QString Email;
    QString Locality;
    QString Organization;
    QString OrganizationUnit;
    QString State;
    QString SerialNumber;
    QString SerialNumberDec;
    QString UniqueID;
};

class TX509Certificate {
public:
    TX509Certificate();

    // The valid (not expired) certificate of the store whose common name is
    // exactly CommonName; the last one in store order when several are. A
    // failed search keeps the certificate loaded before.
    bool LoadByCommonName(const QString& CommonName);
    // The loaded certificate carries a private key (for a store certificate:
    // the store holds its encrypted key; no password is asked here).
    bool HasPrivateKey() const;
    // The common names of the store's certificates, sorted; with `vigentes`
    // only those valid three hours from now, with `Pk` only those with a key.
    void cargo_combo_certificados(QComboBox* combo, bool vigentes, bool Pk);
    void cargo_datos();
    bool LoadFromPfx(const QString& filename, const QString& pass);
    // Base64 of the certificate's DER bytes (PEM accepted too); false when the
    // text is not a certificate, the previous one staying loaded.
    bool LoadFromBase64(const QString& encodedCert);
    QString GetEncodeCert() const;
    bool LoadFromFile(const QString& Filename);
    // A PKCS#7 file holding the certificate.
    bool SaveToFile(const QString& Filename);
    bool LoadByRUT(const QString& Rut);
    bool LoadByIssuerSerial(const QString& Issuer, const QString& Serial);

    QDateTime ValidFrom() const { return FValidFrom; }
    QDateTime ValidTo() const { return FValidTo; }
    bool IsExpired() const { return FIsExpired; }
    bool Revoked() const { return FRevoked; }
    const TCertData& Subject() const { return FSubjectData; }
    const TCertData& Issuer() const { return FIssuerData; }
    bool TrustedRoot() const { return FTrustedRoot; }
    QString Version() const { return FVersion; }
    // Empty until a certificate has been loaded.
    QString SerialNumber() const { return FSerialNumber; }
    QString SerialNumberDec() const { return FSerialNumberDec; }
    QString Rut() const { return FRut; }

    // A certificate with exactly this common name is the one loaded. The send
    // windows load the certificate when this is false, not only on the first
    // send of the run: a company whose certificate name changed in the
    // settings must not go on signing with the old one.
    bool cargado(const QString& CommonName) const;

    // For the signer.
    X509* x509() const { return cert.get(); }
    // The private key, its password asked once per run for a store key.
    // Raises EFirma (no certificate, no key, password refused or cancelled,
    // key of another certificate).
    ssl::Clave clave_privada() const;

private:
    void cargo(const ssl::Certificado& x, const ssl::Clave& clave, const TEntradaAlmacen* entrada);

    QDateTime FValidFrom;
    QDateTime FValidTo;
    bool FIsExpired = false;
    bool FRevoked = false;
    TCertData FSubjectData;
    TCertData FIssuerData;
    bool FTrustedRoot = false;
    QString FVersion;
    QString FSerialNumber;
    QString FSerialNumberDec;
    QString FRut;

    TAlmacenCertificados almacen;
    ssl::Certificado cert;
    ssl::Clave clave;                 // a key loaded with the certificate (PFX)
    std::unique_ptr<TEntradaAlmacen> entrada_almacen; // where a store key lives
    QString nombre_amigable;
};

class TX509Signer {
public:
    TX509Signer();
    ~TX509Signer();

    // Signs with `Certificate` from now on (not a copy: what is loaded into it
    // later is what signs). Returns 0.
    int AssignX509Certificate(TX509Certificate* Certificate, bool IncludeX509Cert, bool IncludeIssuerSerial);

    // Puts the enveloped signature on the document `xml` (replacing the
    // unprefixed Signature the root may already hold as a direct child) and
    // returns the signed text, which `xml` then holds too: canonical XML, no
    // declaration, trimmed. Characters ISO-8859-1 cannot hold are replaced
    // first, as the document travels in that form. Raises EFirma with the
    // reason (no certificate assigned or loaded, expired, no key, password,
    // text that is not XML); `xml` is then left as it was.
    QString SignXml(QString& xml);
    // The same on a document object (a window's XML document): its text is
    // signed and it then holds the signed document, in ISO-8859-1.
    QString SignXml(TXmlDoc& xml);

    // Signs through the external service: id 1 the SOAP operation
    // firmarArchivo, id 3 an HTTPS POST; returns the signed document. Raises
    // EFirma when the service fails or answers nothing, and for any other id
    // ("Firmador externo no configurado"): an unsigned document never leaves.
    // The clerk waits for it as for a download (TEsperaDescarga): within its
    // total time, with a bar whose Cancelar stops it.
    QString Firmador_extermo(int id_Firmador, const QString& addr, const QString& Texto);

    TX509Certificate* X509Cert() const { return Cert; }
    bool AddX509Certificate = false;
    bool AddRSAKeyValue = false;

    // ---- further signature, digest and encryption profiles
    // (x509cert_operaciones.cpp; no window of the program calls them)

    // The enveloped signature of a document given as ISO-8859-1 bytes (an
    // old signature stays); the document as written, from "<DAE" on when it
    // holds one, without declaration, trimmed. Raises EFirma on failure.
    QString SignXml(const QByteArray& Ms);
    // WS-Security 1.0 (X.509 token profile) signature of a SOAP 1.1/1.2
    // envelope's Body, referenced through its Id attribute (wsu:Id="Body"
    // added when it has none); the result, which `xml` then holds, in
    // Canonical XML 1.1 with comments.
    QString SignSoap(QString& xml);
    // The signature of an electronic invoice: the certificate into
    // Caratula/X509Certificate, the signing time (UTC) into the first CFE
    // child's TmstFirma when empty, the signature into the last root child
    // named "CFE" (or the root). A document whose root already holds a
    // Signature comes back unchanged. TAB, CR and LF are removed before
    // signing, as the result carries none.
    QString SignXmlEFact(QString& xml);
    // Like SignXml on a one-line UTF-8 document: TAB, CR and LF removed
    // before and after, no old signature removed.
    QString SignXmlDGI(QString& xml);
    // A SignedInfo of our own (no SignatureValue, no KeyInfo) whose digest is
    // sha1ENC of the hand-made canonical form; the root's canonical form after.
    QString AddSignedInfo(TXmlDoc& xml, const QString& Url);
    // The same with URI "" and the digest of the document's trimmed text;
    // the document's text after.
    QString AddSignedInfoDAE(TXmlDoc& xml);
    static QString HashNode(const TXmlNodo& node);
    // The document as one CDATA section (split where it holds "]]>") of
    // Envelope/Body/`action`/Datain/xmlData, on one line.
    static QString create_ENV_DGI(const QString& source, const QString& action, const QString& xmlns);
    // The document escaped as the string Data of an rpc/encoded NS1:Add.
    static QString create_ENV_RADE(const QString& source);
    // XML encryption (Triple DES, the key sent with RSA PKCS#1 v1.5 under the
    // name "CERT_DGI_EFACTURA") of the first Compl_Fiscal_Data element, for
    // the certificate named by doy_certificado_dgi(). Raises EFirma without
    // that certificate or element; one line, no declaration.
    QString Encrypt_Complemento(const QString& s);
    // The certificate of Signature/KeyInfo/X509Data/X509Certificate under the
    // node; null when any of them is missing or it is no certificate.
    static std::unique_ptr<TX509Certificate> X509CertOnXml(const TXmlNodo& RootNode);
    static QString GetSignCertificateEnc(const TXmlNodo& node);
    // Base64 of SHA-1 / MD5 over the text's UTF-16LE bytes.
    static QString sha1ENC(const QString& Input);
    static QString md5ENC(const QString& Input);
    // Lower-case hexadecimal MD5 of the text's UTF-8 bytes.
    static QString md5(const QString& Input);
    static QString Sha1Body(const QByteArray& Request);
    // The bytes as ISO-8859-1 text; "" for no stream.
    static QString MemoryStreamToString(const QByteArray* M);
    // Base64 to text, the bytes read as UTF-8.
    static QString Decode(const QString& texto);
    // U+00A1..U+00FF (not U+00AD) as decimal character references.
    static QString EscXmlFirmaIso(const QString& source);
    // Checks that the text (TAB, CR, LF removed) is XML; raises EFirma when
    // not. Returns "".
    QString Canonico(const QString& Source);
    // KeyInfo/X509Data/X509IssuerSerial of the signer's certificate (issuer
    // name and decimal serial), lines ended by CR LF.
    QString get_Issuer_Info_node() const;
    // Signs with that certificate (not a copy) from now on.
    void AssignCert(TX509Certificate* X509Cert);
    // Posts the bytes to an HTTPS signing service (id 3) and returns its
    // answer; raises EFirma for a failed post, an error status or an empty
    // answer, and "Firmador externo no configurado" for any other id.
    QString Firmador_extermo(int id_Firmador, const QString& addr, const QString& filename, const QByteArray& Ms);
    // None of these three signs anything: each raises EFirma saying so
    // (SignCode first reports a certificate without private key).
    QString SignCode(const QString& Code);
    QString SignXmlDAE(QString& xml, const QString& PemFile);
    QString SignHash(const QString& Hash);

    static TXmlNodo FindCFEElement(const TXmlNodo& raiz);
    static TXmlNodo FindKeyInfoChild(const TXmlNodo& firma);
    // A certificate from a PEM, DER or (with its password) PKCS#12 file;
    // null when it cannot be read.
    static ssl::Certificado LoadKeyDataCertificate(const QString& archivo, const QString& clave);
    static QString Sha1Base64(const QString& texto);

private:
    // Checks that a usable certificate is assigned and starts xmlsec.
    void compruebo_firmante();
    // Builds the enveloped signature (URI "") as the last child of `destino`
    // and signs it.
    void firmo_en(_xmlNode* destino);
    // Signs a Signature template already in the document.
    void firmo_plantilla(_xmlNode* firma, bool referencias_por_id);
    static void inicio_biblioteca_xml();
    static QString causa_biblioteca_xml();
    std::unique_ptr<TX509Certificate> propio;
    TX509Certificate* Cert = nullptr;
    bool hay_datos_clave = false;
    bool incluyo_certificado = false;
    bool incluyo_emisor_serie = false;
};

// Base64 text laid out as the customs signatures carry it: up to 64
// characters on one line as they are; longer, a line feed and then lines of
// 64 characters, each ended by a line feed.
QString formateo_base64(const QString& base64);
// A serial number in hexadecimal written in decimal, whatever its size ("0"
// for zero). Raises EFirma for a character that is no hexadecimal digit.
QString HexToDecimalString(const QString& hex);
// Everything up to and including the first ">" when the text holds "<?xml".
QString StripXmlDeclaration(const QString& texto);

// The hand-made canonical form of the further signing operations: elements
// hold either only elements or only text.
QString EscapeAttributeValue(const QString& valor);
QString NormalizeLineEnds(const QString& texto);
QString CanonicalAttributes(const TXmlNodo& node, bool omit);
QString CanonicalNode(const TXmlNodo& node, bool omit = false);
QString CompactNode(const TXmlNodo& node, bool omit = false);

// The tax authority's certificate that Encrypt_Complemento encrypts for: the
// per-program value "CERT_DGI", or "dgi/cert/dgi.pem" in the program's user
// data folder.
QString doy_certificado_dgi();

// What a clerk is told when the signing certificate `nombre_comun` cannot be
// had: that none is chosen (empty name) or which one is missing from this
// user's store, and where in the settings it is chosen or imported.
QString falta_certificado(const QString& nombre_comun);

// The senders' certificate step on the globals: unless the certificate named
// `nombre_comun` is the one loaded, it is loaded from the store (a name
// changed in the settings is loaded again, not only the first one of the
// run); it must carry a private key; then it is handed to X509Signer with its
// certificate in KeyInfo. False after showing, as an error, what could not be
// done (`que`, a line of its own when given) and falta_certificado, or
// "Certificado no tiene clave privada".
bool preparo_certificado_firma(const QString& nombre_comun, const QString& que = {});

namespace g {
extern TX509Signer* X509Signer;
extern TX509Certificate* X509Certificate;
} // namespace g

} // namespace korvanda
