/*
 * Runs the openssl and xmlsec1 commands to issue test certificates and to check signed XML. The
 * constructor empties its folder and leaves there an issuing database, its configuration and a
 * self-signed root; emito() then makes a key, a request and a certificate signed by that root, and
 * pfx() and clave_cifrada() repackage the files it returns. The commands go through
 * ejecuto_programa(), which fails the test on a bad ending unless the caller asks for the exit
 * code. Output names take their number from the shared counter cuenta_, so one factory's files do
 * not overwrite each other.
 */
#include "FabricaCertificados.h"

#include "BaseDePrueba.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace korvanda::prueba {

QString ejecuto_programa(const QString& programa, const QStringList& argumentos, int* salida, QString* errores)
{
    QProcess p;
    p.start(programa, argumentos);
    // Waits at most two minutes. A program that could not be started also ends up here as not
    // finished.
    const bool terminado = p.waitForFinished(120000);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (errores)
        *errores = err;
    // A caller that passes `salida` judges the result itself and gets -1 for a timeout or a crash.
    // Without it, anything but a normal exit with code 0 fails the test.
    if (salida)
        *salida = terminado && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    else
        EXPECT_TRUE(terminado && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            << programa.toStdString() << " " << argumentos.join(' ').toStdString() << ": " << err.toStdString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

VerificadoXmlsec1 verifico_con_xmlsec1(const QByteArray& documento, const QString& certificado, const QString& autoridad)
{
    static int n = 0;
    const QString archivo = carpeta_prueba() + QStringLiteral("/verificar%1.xml").arg(++n);
    QFile f(archivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // the relay writes the text in ISO-8859-1 under that content type
    f.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + documento);
    f.close();
    VerificadoXmlsec1 v;
    int salida = -1;
    // Two separate runs: this one checks the signature with the holder's own certificate, the next
    // one by the chain up to the authority. Each needs both exit code 0 and "OK" in the error
    // output, and the second run replaces the text of the first.
    ejecuto_programa("xmlsec1", {"--verify", "--enabled-reference-uris", "empty", "--pubkey-cert-pem", certificado, archivo},
                     &salida, &v.errores);
    v.con_clave = salida == 0 && v.errores.contains("OK");
    ejecuto_programa("xmlsec1", {"--verify", "--enabled-reference-uris", "empty", "--trusted-pem", autoridad, archivo},
                     &salida, &v.errores);
    v.con_autoridad = salida == 0 && v.errores.contains("OK");
    return v;
}

namespace {
QString openssl(const QStringList& a)
{
    return ejecuto_programa(QStringLiteral("openssl"), a);
}

// The UTC form that openssl takes for validity dates: 15 March 2024, 10:30:00 UTC becomes
// 20240315103000Z.
QString fecha(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z');
}

void escribo(const QString& archivo, const QByteArray& datos)
{
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
}
} // namespace

FabricaCertificados::FabricaCertificados() : carpeta_(carpeta_prueba() + QStringLiteral("/fabrica"))
{
    QDir(carpeta_).removeRecursively();
    QDir().mkpath(carpeta_);
    // `openssl ca` needs its database file to exist, even with nothing issued yet.
    escribo(carpeta_ + QStringLiteral("/index.txt"), {});
    // unique_subject = no lets a test issue several certificates to the same subject. The policy
    // names only commonName; the other subject fields are kept because emito() passes -preserveDN.
    escribo(carpeta_ + QStringLiteral("/ca.cnf"),
            "[ca]\ndefault_ca = c\n"
            "[c]\ndir = " + carpeta_.toUtf8() + "\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\n"
            "serial = $dir/serial\ndefault_md = sha256\npolicy = p\nunique_subject = no\n"
            "[p]\ncommonName = optional\n");
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", carpeta_ + "/ca.key", "-out", autoridad(),
             "-days", "3650", "-subj", "/C=UY/O=Autoridad de Prueba/CN=Raiz de Prueba"});
}

TEmitido FabricaCertificados::emito(const QString& sujeto, const QString& serie, const QDateTime& desde,
                                    const QDateTime& hasta)
{
    return emito(sujeto, serie, desde, hasta, {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
}

TEmitido FabricaCertificados::emito_con_clave(const QStringList& genpkey, const QString& sujeto, const QString& serie)
{
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    return emito(sujeto, serie, ahora.addDays(-1), ahora.addDays(30), genpkey);
}

TEmitido FabricaCertificados::emito(const QString& sujeto, const QString& serie, const QDateTime& desde,
                                    const QDateTime& hasta, const QStringList& genpkey)
{
    const QString base = carpeta_ + QStringLiteral("/c%1").arg(++cuenta_);
    TEmitido e{base + QStringLiteral(".pem"), base + QStringLiteral(".key")};
    openssl(QStringList{"genpkey"} + genpkey + QStringList{"-out", e.clave});
    openssl({"req", "-new", "-utf8", "-key", e.clave, "-subj", sujeto, "-out", base + ".csr"});
    // Written before each issue because `openssl ca` takes the serial from this file and then
    // leaves the next number in it; the caller's value replaces that one.
    escribo(carpeta_ + QStringLiteral("/serial"), serie.toLatin1() + '\n');
    openssl({"ca", "-batch", "-config", carpeta_ + "/ca.cnf", "-utf8", "-preserveDN", "-notext", "-startdate",
             fecha(desde), "-enddate", fecha(hasta), "-cert", autoridad(), "-keyfile", carpeta_ + "/ca.key", "-in",
             base + ".csr", "-out", e.certificado});
    return e;
}

QString FabricaCertificados::pfx(const TEmitido& e, const QString& clave, const OpcionesPfx& o)
{
    const QString archivo = carpeta_ + QStringLiteral("/p%1.p12").arg(++cuenta_);
    QStringList a{"pkcs12", "-export", "-in", e.certificado, "-out", archivo, "-passout", "pass:" + clave};
    if (o.con_clave)
        a << "-inkey" << e.clave;
    else
        a << "-nokeys";
    if (o.con_cadena)
        a << "-certfile" << autoridad();
    if (o.legado)
        a << "-legacy";
    if (!o.nombre_amigable.isEmpty())
        a << "-name" << o.nombre_amigable;
    openssl(a);
    return archivo;
}

void FabricaCertificados::guardo_sin_clave(const TEmitido& e, const QString& almacen)
{
    QDir().mkpath(almacen);
    // Numbers the entry after the .pem files already there: with two present it is
    // 0003_sin_clave.pem. The zero padding keeps the order by name equal to the order by number.
    const int siguiente = int(QDir(almacen).entryList({QStringLiteral("*.pem")}, QDir::Files).size()) + 1;
    const QString destino = almacen + QStringLiteral("/%1_sin_clave.pem").arg(siguiente, 4, 10, QLatin1Char('0'));
    // QFile::copy() does not overwrite, so a file left under this name has to go first.
    QFile::remove(destino);
    ASSERT_TRUE(QFile::copy(e.certificado, destino)) << destino.toStdString();
}

QString FabricaCertificados::clave_cifrada(const TEmitido& e, const QString& clave)
{
    const QString archivo = carpeta_ + QStringLiteral("/k%1.key").arg(++cuenta_);
    openssl({"pkcs8", "-topk8", "-v2", "aes-256-cbc", "-in", e.clave, "-passout", "pass:" + clave, "-out", archivo});
    return archivo;
}

} // namespace korvanda::prueba
