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

namespace korvanda {

class TXmlDoc;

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
    QString Firmador_extermo(int id_Firmador, const QString& addr, const QString& Texto);

    TX509Certificate* X509Cert() const { return Cert; }
    bool AddX509Certificate = false;
    bool AddRSAKeyValue = false;

private:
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

// The senders' certificate step on the globals: unless the certificate named
// `nombre_comun` is the one loaded, it is loaded from the store (a name
// changed in the settings is loaded again, not only the first one of the
// run); it must carry a private key; then it is handed to X509Signer with its
// certificate in KeyInfo. False after showing `mensaje_no_encontrado` (empty:
// "No se encontro certificado Digital de " and the name) or "Certificado no
// tiene clave privada" as an error.
bool preparo_certificado_firma(const QString& nombre_comun, const QString& mensaje_no_encontrado = {});

namespace g {
extern TX509Signer* X509Signer;
extern TX509Certificate* X509Certificate;
} // namespace g

} // namespace korvanda
