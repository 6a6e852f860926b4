#pragma once
// The user's personal certificate store: a folder of the user's data holding
// each certificate as PEM (listable without a password) and, beside it, its
// private key as encrypted PKCS#8. It is filled by importing the .pfx/.p12
// files that Windows and the certifying authorities hand out. A key's
// password is asked the first time the key is used in a run and kept only in
// memory, as the decrypted key; it is never written anywhere.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <openssl/types.h>
#include <stdexcept>

namespace korvanda {

// A failure of the certificate store, of a certificate or of a signature, with
// the message to show the user.
class EFirma : public std::runtime_error {
public:
    explicit EFirma(const QString& mensaje);
    QString Message;
};

namespace ssl {
using Certificado = std::shared_ptr<X509>;
using Clave = std::shared_ptr<EVP_PKEY>;
// Shared ownership of objects that OpenSSL counts itself.
Certificado comparto(X509* x);
Clave comparto(EVP_PKEY* k);

// Loads the default and the legacy providers once per process: the legacy one
// reads the RC2 and 3DES encryption of older Windows exports.
void inicio();
// The pending OpenSSL errors as one text (the queue is emptied).
QString errores();

QString nombre_comun(X509* x);
QDateTime valido_desde(X509* x);
QDateTime valido_hasta(X509* x);
// Upper-case hexadecimal SHA-1 of the certificate's DER bytes.
QString huella(X509* x);
QByteArray der(X509* x);
Certificado leo_certificado_pem(const QByteArray& pem);
Certificado leo_certificado_der(const QByteArray& der);

// What a PKCS#12 file holds for the signer: the certificate that goes with
// the private key (or the only certificate when there is no key).
struct TContenidoPfx {
    Certificado certificado;
    Clave clave;
    QString nombre_amigable;
};
// Raises EFirma with the reason (not PKCS#12, wrong password, no
// certificate, key and certificate that do not match).
TContenidoPfx leo_pfx(const QByteArray& datos, const QString& clave, const QString& nombre_archivo);
} // namespace ssl

// One certificate of the store.
struct TEntradaAlmacen {
    QString base;             // path of its files without the extension
    QString huella;           // SHA-1 of the certificate
    ssl::Certificado certificado;
    QString nombre_amigable;  // the friendly name the exporting system kept
    bool tiene_clave = false; // an encrypted private key is stored with it
    QString archivo_certificado() const { return base + QStringLiteral(".pem"); }
    QString archivo_clave() const { return base + QStringLiteral(".key"); }
};

class TAlmacenCertificados {
public:
    // The user's store (see carpeta_por_defecto).
    TAlmacenCertificados();
    explicit TAlmacenCertificados(const QString& carpeta);

    // "korvanda/certificados" under the user's data folder (XDG_DATA_HOME).
    static QString carpeta_por_defecto();
    const QString& carpeta() const { return carpeta_; }

    // Every certificate of the store in store order (the order of import); no
    // password is needed. Unreadable files are skipped.
    QList<TEntradaAlmacen> certificados() const;

    // Imports a .pfx/.p12 file: its certificate as PEM and its private key as
    // PKCS#8 encrypted with the same password. Importing a certificate that is
    // already there replaces it in its place. A file without the private key
    // is refused; a certificate not valid yet is imported with a warning that
    // names its first valid day. On failure shows the reason
    // (mensaje_error), keeps it in ultimo_error() and returns false; nothing
    // is written then.
    bool importo_pfx(const QString& archivo, const QString& clave);
    const QString& ultimo_error() const { return error_; }
    // What the last successful import stored (empty before one).
    const TEntradaAlmacen& ultimo_importado() const { return importado_; }

    // The decrypted private key of a stored certificate. The password is asked
    // (hidden) the first time in the run; the key then stays in memory. Raises
    // EFirma when there is no key, the password is refused or cancelled, the
    // key file is damaged or the key does not belong to the certificate.
    static ssl::Clave clave_privada(const TEntradaAlmacen& entrada);

private:
    QString carpeta_;
    QString error_;
    TEntradaAlmacen importado_;
};

} // namespace korvanda
