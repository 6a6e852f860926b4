#pragma once
// Certificates for the tests, made by the openssl command at test time: a
// test authority and the holders' certificates it issues, with chosen
// subjects, serial numbers and validity, and their .p12 files.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace korvanda::prueba {

// Runs a program; its standard output, or a failed test when it ends badly.
QString ejecuto_programa(const QString& programa, const QStringList& argumentos, int* salida = nullptr,
                         QString* errores = nullptr);

// The independent tool (xmlsec1) on a signed document as it travels (its
// ISO-8859-1 bytes under their declaration): checked against the holder's
// certificate, and against the authority through the certificate carried in
// KeyInfo.
struct VerificadoXmlsec1 {
    bool con_clave = false;
    bool con_autoridad = false;
    QString errores; // what the tool said on the last check
    bool ok() const { return con_clave && con_autoridad; }
};
VerificadoXmlsec1 verifico_con_xmlsec1(const QByteArray& documento, const QString& certificado, const QString& autoridad);

struct TEmitido {
    QString certificado; // PEM file
    QString clave;       // unencrypted PEM key
};

class FabricaCertificados {
public:
    FabricaCertificados();

    // A certificate issued by the test authority. `sujeto` as openssl writes
    // it ("/C=UY/O=Empresa/serialNumber=RUC211234560019/CN=Nombre"), the
    // serial in hexadecimal.
    TEmitido emito(const QString& sujeto, const QString& serie,
                   const QDateTime& desde = QDateTime::currentDateTimeUtc().addDays(-1),
                   const QDateTime& hasta = QDateTime::currentDateTimeUtc().addDays(30));
    // The same with a key of another kind, as openssl genpkey makes it
    // ({"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}); valid
    // from yesterday for 30 days.
    TEmitido emito_con_clave(const QStringList& genpkey, const QString& sujeto, const QString& serie);

    struct OpcionesPfx {
        bool con_clave = true;
        bool con_cadena = false;  // the authority's certificate goes in too
        bool legado = false;      // RC2/3DES, as older Windows exports
        QString nombre_amigable;
    };
    QString pfx(const TEmitido& e, const QString& clave, const OpcionesPfx& opciones);
    QString pfx(const TEmitido& e, const QString& clave) { return pfx(e, clave, OpcionesPfx{}); }

    // The key encrypted as the store keeps it (PKCS#8, AES-256).
    QString clave_cifrada(const TEmitido& e, const QString& clave);

    // The certificate put in a store folder without its key, as a store
    // entry whose key file was lost: only its PEM, last in store order (an
    // import refuses a file without the key).
    static void guardo_sin_clave(const TEmitido& e, const QString& almacen);

    QString carpeta() const { return carpeta_; }
    QString autoridad() const { return carpeta_ + QStringLiteral("/ca.pem"); }

private:
    TEmitido emito(const QString& sujeto, const QString& serie, const QDateTime& desde, const QDateTime& hasta,
                   const QStringList& genpkey);
    QString carpeta_;
    int cuenta_ = 0;
};

} // namespace korvanda::prueba
