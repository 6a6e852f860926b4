#include "AlmacenCertificados.h"

#include "ArchivoElegido.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <limits>
#include <mutex>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace korvanda {

EFirma::EFirma(const QString& mensaje) : std::runtime_error(mensaje.toStdString()), Message(mensaje) {}

namespace ssl {

Certificado comparto(X509* x)
{
    return Certificado(x, X509_free);
}

Clave comparto(EVP_PKEY* k)
{
    return Clave(k, EVP_PKEY_free);
}

void inicio()
{
    static std::once_flag una_vez;
    std::call_once(una_vez, [] {
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
        // Loading one provider by hand turns off the implicit default one, so
        // both are loaded. Without the legacy module only old exports fail.
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
    });
}

QString errores()
{
    QStringList t;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        t << QString::fromLatin1(buf);
    }
    return t.join(QStringLiteral("; "));
}

namespace {
struct BioLibre {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioLibre>;

Bio bio_de(const QByteArray& datos)
{
    return Bio(BIO_new_mem_buf(datos.constData(), int(datos.size())));
}

QByteArray contenido_bio(BIO* b)
{
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    return QByteArray(p, n);
}

QDateTime fecha_asn1(const ASN1_TIME* t)
{
    struct tm tm {};
    if (!t || !ASN1_TIME_to_tm(t, &tm))
        return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC)
        .toLocalTime();
}
} // namespace

QString nombre_comun(X509* x)
{
    if (!x)
        return {};
    X509_NAME* n = X509_get_subject_name(x);
    const int i = X509_NAME_get_index_by_NID(n, NID_commonName, -1);
    if (i < 0)
        return {};
    unsigned char* u = nullptr;
    const int largo = ASN1_STRING_to_UTF8(&u, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, i)));
    if (largo < 0)
        return {};
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(u), largo);
    OPENSSL_free(u);
    return r;
}

QDateTime valido_desde(X509* x)
{
    return x ? fecha_asn1(X509_get0_notBefore(x)) : QDateTime();
}

QDateTime valido_hasta(X509* x)
{
    return x ? fecha_asn1(X509_get0_notAfter(x)) : QDateTime();
}

QString huella(X509* x)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!x || !X509_digest(x, EVP_sha1(), md, &n))
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex().toUpper());
}

QByteArray der(X509* x)
{
    if (!x)
        return {};
    unsigned char* p = nullptr;
    const int n = i2d_X509(x, &p);
    if (n <= 0)
        return {};
    QByteArray r(reinterpret_cast<const char*>(p), n);
    OPENSSL_free(p);
    return r;
}

Certificado leo_certificado_pem(const QByteArray& pem)
{
    Bio b = bio_de(pem);
    return comparto(PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr));
}

Certificado leo_certificado_der(const QByteArray& datos)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(datos.constData());
    X509* x = d2i_X509(nullptr, &p, long(datos.size()));
    // trailing bytes mean the text was not one certificate
    if (x && p != reinterpret_cast<const unsigned char*>(datos.constData()) + datos.size()) {
        X509_free(x);
        x = nullptr;
    }
    return comparto(x);
}

namespace {

// Far above what any tool writes (OpenSSL 2048, Windows 2000, the most
// careful 600,000), far below the two thousand million that would keep the
// import busy for minutes with no way out. It bounds each derivation's count
// and, counted in rounds of the hash, the work of every derivation the
// import will run together: a file of thousands of keys, each under it,
// adds up.
constexpr qint64 kMaximoIteraciones = 10000000;
// What one scrypt derivation may ask for: OpenSSL's own limit.
constexpr qint64 kMaximoMemoriaScrypt = qint64(32) << 20;

qint64 entero_asn1(const ASN1_INTEGER* n)
{
    int64_t v = 0;
    // one that does not fit in 64 bits is as good as endless
    if (!n || ASN1_INTEGER_get_int64(&v, n) != 1)
        return n ? std::numeric_limits<qint64>::max() : 0;
    return qint64(std::max<int64_t>(v, 0));
}

qint64 por(qint64 a, qint64 b)
{
    qint64 r = 0;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<qint64>::max() : r;
}

qint64 mas(qint64 a, qint64 b)
{
    qint64 r = 0;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<qint64>::max() : r;
}

// One key derivation as the file asks for it: its count as written (for
// scrypt, its rounds), the rounds of the hash it costs, and the memory.
struct Derivacion {
    qint64 iteraciones = 0;
    qint64 rondas = 0;
    qint64 memoria = 0;
};

// Bytes of the digest behind a PBKDF2 pseudo-random function (HMAC-SHA1
// when the file names none).
int largo_prf(const X509_ALGOR* prf)
{
    int digesto = NID_sha1;
    if (prf)
        EVP_PBE_find(EVP_PBE_TYPE_PRF, OBJ_obj2nid(prf->algorithm), nullptr, &digesto, nullptr);
    const EVP_MD* md = EVP_get_digestbynid(digesto);
    const int largo = md ? EVP_MD_get_size(md) : 0;
    return largo > 0 ? largo : 20;
}

// A parameter sequence read as its ASN.1 type; nothing when it is not one.
template <class T>
std::unique_ptr<T, void (*)(T*)> desempaco(const ASN1_ITEM* tipo, const ASN1_TYPE* parametro, void (*libero)(T*))
{
    return {parametro ? static_cast<T*>(ASN1_TYPE_unpack_sequence(tipo, parametro)) : nullptr, libero};
}

// The derivation of a password-based algorithm: the PKCS#12 schemes (a key
// and an IV, each from its own run), PKCS#5 v1 (PBKDF1) and PBES2 with PBKDF2
// (a run per block of the key) or with scrypt (N·r·p mixing rounds, each
// about two of a hash, and 128·r·(N + p) bytes). Nothing for an algorithm OpenSSL
// cannot run, which fails without deriving anything.
Derivacion derivacion_pbe(const X509_ALGOR* alg)
{
    Derivacion d;
    if (!alg || !alg->parameter || alg->parameter->type != V_ASN1_SEQUENCE)
        return d;
    const int nid = OBJ_obj2nid(alg->algorithm);
    if (nid == NID_pbes2) {
        const auto pbe2 = desempaco(ASN1_ITEM_rptr(PBE2PARAM), alg->parameter, PBE2PARAM_free);
        if (!pbe2 || !pbe2->keyfunc || !pbe2->keyfunc->parameter)
            return d;
        const EVP_CIPHER* cifrado = pbe2->encryption ? EVP_get_cipherbyobj(pbe2->encryption->algorithm) : nullptr;
        const qint64 clave = cifrado ? std::max(1, EVP_CIPHER_get_key_length(cifrado)) : 64;
        switch (OBJ_obj2nid(pbe2->keyfunc->algorithm)) {
        case NID_id_pbkdf2: {
            const auto kdf = desempaco(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter, PBKDF2PARAM_free);
            if (!kdf)
                return d;
            const qint64 bloque = largo_prf(kdf->prf);
            d.iteraciones = entero_asn1(kdf->iter);
            d.rondas = por(d.iteraciones, (clave + bloque - 1) / bloque);
            return d;
        }
        case NID_id_scrypt: {
            const auto kdf = desempaco(ASN1_ITEM_rptr(SCRYPT_PARAMS), pbe2->keyfunc->parameter, SCRYPT_PARAMS_free);
            if (!kdf)
                return d;
            const qint64 n = entero_asn1(kdf->costParameter), r = entero_asn1(kdf->blockSize),
                         p = entero_asn1(kdf->parallelizationParameter);
            d.rondas = por(por(por(n, r), p), 2);
            d.iteraciones = d.rondas;
            // what OpenSSL allocates for it: 128·r·(N + 2) and 128·r·p
            d.memoria = mas(por(por(128, r), mas(n, 2)), por(por(128, r), p));
            return d;
        }
        default: return d;
        }
    }
    const auto pbe = desempaco(ASN1_ITEM_rptr(PBEPARAM), alg->parameter, PBEPARAM_free);
    if (!pbe)
        return d;
    d.iteraciones = entero_asn1(pbe->iter);
    // the PKCS#12 schemes derive the key and the IV apart; the longest key
    // (3DES, 24 bytes) takes two blocks of SHA-1 and the IV one
    const bool pkcs12 = nid >= NID_pbe_WithSHA1And128BitRC4 && nid <= NID_pbe_WithSHA1And40BitRC2_CBC;
    d.rondas = por(d.iteraciones, pkcs12 ? 3 : 1);
    return d;
}

// The work an import will run: every derivation it asks for, each as many
// times as the import runs it.
struct Trabajo {
    qint64 mayor = 0;   // the largest single count
    qint64 total = 0;   // rounds of the hash of all of them
    qint64 memoria = 0; // the most one derivation asks for
    int derivaciones = 0;
    void sumo(const Derivacion& d, int veces = 1)
    {
        mayor = std::max(mayor, d.iteraciones);
        total = mas(total, por(d.rondas, veces));
        memoria = std::max(memoria, d.memoria);
        derivaciones += veces;
    }
    bool excedido() const
    {
        return mayor > kMaximoIteraciones || total > kMaximoIteraciones || memoria > kMaximoMemoriaScrypt;
    }
};

using Bolsas = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), void (*)(STACK_OF(PKCS12_SAFEBAG)*)>;

Bolsas bolsas(STACK_OF(PKCS12_SAFEBAG)* b)
{
    return Bolsas(b, [](STACK_OF(PKCS12_SAFEBAG)* s) { sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free); });
}

// The shrouded keys among these bags (and the bags they nest, a few levels
// deep), each opened once by the import. Counting them runs nothing.
void trabajo_bolsas(const STACK_OF(PKCS12_SAFEBAG)* lista, Trabajo& t, int nivel = 0)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(lista); ++i) {
        const PKCS12_SAFEBAG* b = sk_PKCS12_SAFEBAG_value(lista, i);
        switch (PKCS12_SAFEBAG_get_nid(b)) {
        case NID_pkcs8ShroudedKeyBag: {
            const X509_ALGOR* alg = nullptr;
            X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(b), &alg, nullptr);
            t.sumo(derivacion_pbe(alg));
            break;
        }
        case NID_safeContentsBag:
            if (nivel < 8)
                trabajo_bolsas(PKCS12_SAFEBAG_get0_safes(b), t, nivel + 1);
            break;
        default: break;
        }
    }
}

// The work of importing the file, read from its structure without running
// any derivation. The integrity check runs twice (here and in OpenSSL's
// parse), four times without a password (each tries an absent one and an
// empty one); each encrypted part is opened twice (to see its keys, and in
// the parse); each shrouded key once. With `pw` (the integrity check passed)
// the keys inside the encrypted parts are counted too, which are known only
// once a part is opened, and only while what was counted so far is allowed.
Trabajo trabajo_pfx(PKCS12* p12, const char* pw, bool abiertas, bool sin_clave)
{
    Trabajo t;
    if (PKCS12_mac_present(p12)) {
        const ASN1_INTEGER* iter = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &iter, p12);
        Derivacion mac;
        // an absent count is one (RFC 7292); the key is one block of the digest
        mac.iteraciones = iter ? entero_asn1(iter) : 1;
        mac.rondas = mac.iteraciones;
        t.sumo(mac, sin_clave ? 4 : 2);
    }
    std::unique_ptr<STACK_OF(PKCS7), void (*)(STACK_OF(PKCS7)*)> partes(
        PKCS12_unpack_authsafes(p12), [](STACK_OF(PKCS7)* s) { sk_PKCS7_pop_free(s, PKCS7_free); });
    for (int i = 0; partes && i < sk_PKCS7_num(partes.get()); ++i) {
        PKCS7* p7 = sk_PKCS7_value(partes.get(), i);
        const int tipo = OBJ_obj2nid(p7->type);
        if (tipo == NID_pkcs7_data) {
            const Bolsas b = bolsas(PKCS12_unpack_p7data(p7));
            trabajo_bolsas(b.get(), t);
        } else if (tipo == NID_pkcs7_encrypted && p7->d.encrypted && p7->d.encrypted->enc_data) {
            t.sumo(derivacion_pbe(p7->d.encrypted->enc_data->algorithm), 2);
            if (abiertas && !t.excedido()) {
                const Bolsas b = bolsas(PKCS12_unpack_p7encdata(p7, pw, pw ? -1 : 0));
                trabajo_bolsas(b.get(), t);
            }
        }
    }
    ERR_clear_error();
    return t;
}

void rechazo_trabajo(const Trabajo& t, const QString& nombre_archivo)
{
    auto miles = [](qint64 n) { return numero_con_miles(double(n), 0); };
    if (t.memoria > kMaximoMemoriaScrypt)
        throw EFirma(QStringLiteral("El certificado %1 protege su contraseña con una derivación (scrypt) que pide %2 MB de "
                                   "memoria, y se admiten hasta %3 MB: no se lee.")
                         .arg(nombre_archivo, miles(t.memoria >> 20), miles(kMaximoMemoriaScrypt >> 20)));
    if (t.mayor > kMaximoIteraciones)
        throw EFirma(QStringLiteral("El certificado %1 protege su contraseña con %2 iteraciones, y se admiten hasta %3 (los "
                                   "programas que exportan certificados usan unos pocos miles): no se lee.")
                         .arg(nombre_archivo, miles(t.mayor), miles(kMaximoIteraciones)));
    if (t.total > kMaximoIteraciones)
        throw EFirma(QStringLiteral("El certificado %1 pide %2 iteraciones en total para abrirse (%3 derivaciones de su "
                                   "contraseña), y se admiten hasta %4 (los programas que exportan certificados usan unos "
                                   "pocos miles): no se lee.")
                         .arg(nombre_archivo, miles(t.total), miles(t.derivaciones), miles(kMaximoIteraciones)));
}

} // namespace

TContenidoPfx leo_pfx(const QByteArray& datos, const QString& clave, const QString& nombre_archivo)
{
    inicio();
    ERR_clear_error();
    Bio b = bio_de(datos);
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12_bio(b.get(), nullptr), PKCS12_free);
    if (!p12) {
        ERR_clear_error();
        throw EFirma(QStringLiteral("El archivo %1 no es un certificado PKCS#12 (.pfx/.p12) válido o está dañado.")
                         .arg(nombre_archivo));
    }
    // every derivation below runs as many rounds as the file asks for
    const QByteArray pass = clave.toUtf8();
    rechazo_trabajo(trabajo_pfx(p12.get(), nullptr, false, pass.isEmpty()), nombre_archivo);
    const char* pw = pass.constData();
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), pw, -1)) {
        // some exporters protect "no password" as an absent one, not an empty one
        if (pass.isEmpty() && PKCS12_verify_mac(p12.get(), nullptr, 0))
            pw = nullptr;
        else {
            ERR_clear_error();
            throw EFirma(QStringLiteral("La contraseña del certificado %1 es incorrecta.").arg(nombre_archivo));
        }
    }
    rechazo_trabajo(trabajo_pfx(p12.get(), pw, true, pass.isEmpty()), nombre_archivo);
    EVP_PKEY* k = nullptr;
    X509* c = nullptr;
    STACK_OF(X509)* cadena = nullptr;
    if (!PKCS12_parse(p12.get(), pw, &k, &c, &cadena)) {
        const QString causa = errores();
        throw EFirma(QStringLiteral("No se pudo leer el certificado %1 (%2).").arg(nombre_archivo, causa));
    }
    TContenidoPfx r;
    r.clave = comparto(k);
    r.certificado = comparto(c);
    // without a key nothing says which certificate is the holder's: the one
    // that is no authority
    for (int i = 0; i < sk_X509_num(cadena); ++i) {
        X509* x = sk_X509_value(cadena, i);
        if (!r.certificado && !k && X509_check_ca(x) == 0) {
            X509_up_ref(x);
            r.certificado = comparto(x);
        }
    }
    if (!r.certificado && sk_X509_num(cadena) > 0) {
        X509* x = sk_X509_value(cadena, 0);
        X509_up_ref(x);
        r.certificado = comparto(x);
    }
    sk_X509_pop_free(cadena, X509_free);
    if (!r.certificado)
        throw EFirma(QStringLiteral("El archivo %1 no contiene ningún certificado.").arg(nombre_archivo));
    if (r.clave && !X509_check_private_key(r.certificado.get(), r.clave.get())) {
        ERR_clear_error();
        throw EFirma(QStringLiteral("La clave privada del archivo %1 no corresponde a su certificado.").arg(nombre_archivo));
    }
    int largo = 0;
    if (const unsigned char* a = X509_alias_get0(r.certificado.get(), &largo))
        r.nombre_amigable = QString::fromUtf8(reinterpret_cast<const char*>(a), largo);
    return r;
}

} // namespace ssl

// ---------------------------------------------------------------- the store

namespace {

const QByteArray kNombreAmigable = QByteArrayLiteral("friendlyName: ");

// A shorter RSA key still signs, and an office may hold no other certificate
// yet: it is imported, with a word about it.
constexpr int kBitsRecomendados = 2048;

int numero_de(const QString& base)
{
    const QString nombre = QFileInfo(base).fileName();
    return nombre.section(QLatin1Char('_'), 0, 0).toInt();
}

bool escribo(const QString& archivo, const QByteArray& datos, bool privado)
{
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (privado)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(datos) != datos.size())
        return false;
    return f.commit();
}

QHash<QString, ssl::Clave>& claves_de_la_sesion()
{
    static QHash<QString, ssl::Clave> claves;
    return claves;
}

} // namespace

TAlmacenCertificados::TAlmacenCertificados() : carpeta_(carpeta_por_defecto()) {}

TAlmacenCertificados::TAlmacenCertificados(const QString& carpeta) : carpeta_(carpeta) {}

QString TAlmacenCertificados::carpeta_por_defecto()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/korvanda/certificados");
}

QList<TEntradaAlmacen> TAlmacenCertificados::certificados() const
{
    ssl::inicio();
    QList<TEntradaAlmacen> r;
    const QDir dir(carpeta_);
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.pem")}, QDir::Files)) {
        QFile f(fi.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray pem = f.readAll();
        TEntradaAlmacen e;
        e.certificado = ssl::leo_certificado_pem(pem);
        if (!e.certificado) {
            ERR_clear_error();
            continue;
        }
        e.base = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
        e.huella = ssl::huella(e.certificado.get());
        if (pem.startsWith(kNombreAmigable))
            e.nombre_amigable = QString::fromUtf8(pem.mid(kNombreAmigable.size(), pem.indexOf('\n') - kNombreAmigable.size()));
        QFile k(e.archivo_clave());
        if (k.open(QIODevice::ReadOnly)) {
            const QByteArray datos = k.readAll();
            BIO* b = BIO_new_mem_buf(datos.constData(), int(datos.size()));
            X509_SIG* cifrada = PEM_read_bio_PKCS8(b, nullptr, nullptr, nullptr);
            e.tiene_clave = cifrada != nullptr;
            X509_SIG_free(cifrada);
            BIO_free(b);
            ERR_clear_error();
        }
        r.append(e);
    }
    std::stable_sort(r.begin(), r.end(), [](const TEntradaAlmacen& a, const TEntradaAlmacen& b) {
        return numero_de(a.base) < numero_de(b.base);
    });
    return r;
}

bool TAlmacenCertificados::importo_pfx(const QString& archivo, const QString& clave)
{
    error_.clear();
    const QString nombre = QFileInfo(archivo).fileName();
    try {
        QByteArray datos;
        QString rechazo;
        if (!leo_elegido(archivo, kTopeCertificado, datos, rechazo))
            throw EFirma(rechazo);
        const ssl::TContenidoPfx pfx = ssl::leo_pfx(datos, clave, nombre);
        X509* x = pfx.certificado.get();
        const QDateTime hasta = ssl::valido_hasta(x);
        if (hasta <= QDateTime::currentDateTime())
            throw EFirma(QStringLiteral("El certificado %1 venció el %2: no se importa.")
                             .arg(ssl::nombre_comun(x), hasta.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        // a certificate alone cannot sign: the store would list it and
        // every signature would fail later, far from this import
        if (!pfx.clave)
            throw EFirma(QStringLiteral("El archivo %1 no contiene la clave privada del certificado %2: no se importa.")
                             .arg(nombre, ssl::nombre_comun(x)));
        // the customs signature is RSA: any other key would be refused at
        // the first send, far from this import
        if (EVP_PKEY_get_base_id(pfx.clave.get()) != EVP_PKEY_RSA)
            throw EFirma(QStringLiteral("La clave privada del certificado %1 es de tipo %2, no RSA: la firma de los envíos "
                                        "a Aduanas es RSA y no puede usarla. No se importa.")
                             .arg(ssl::nombre_comun(x), QString::fromLatin1(EVP_PKEY_get0_type_name(pfx.clave.get()))));
        if (pfx.clave && clave.isEmpty())
            throw EFirma(QStringLiteral("El certificado %1 no tiene contraseña: su clave privada se guarda protegida "
                                        "con ella. Expórtelo de nuevo con una contraseña.")
                             .arg(nombre));

        QByteArray pem;
        if (!pfx.nombre_amigable.isEmpty())
            pem = kNombreAmigable + pfx.nombre_amigable.toUtf8().replace('\n', ' ') + '\n';
        {
            BIO* b = BIO_new(BIO_s_mem());
            PEM_write_bio_X509(b, x);
            pem += ssl::contenido_bio(b);
            BIO_free(b);
        }
        QByteArray clave_pem;
        if (pfx.clave) {
            BIO* b = BIO_new(BIO_s_mem());
            QByteArray pass = clave.toUtf8();
            const int ok = PEM_write_bio_PKCS8PrivateKey(b, pfx.clave.get(), EVP_aes_256_cbc(), pass.data(),
                                                        int(pass.size()), nullptr, nullptr);
            clave_pem = ssl::contenido_bio(b);
            BIO_free(b);
            if (!ok)
                throw EFirma(QStringLiteral("No se pudo proteger la clave privada del certificado %1 (%2).")
                                 .arg(nombre, ssl::errores()));
        }

        const QString h = ssl::huella(x);
        QString base;
        int ultimo = 0;
        for (const TEntradaAlmacen& e : certificados()) {
            ultimo = std::max(ultimo, numero_de(e.base));
            if (e.huella == h)
                base = e.base;
        }
        if (base.isEmpty())
            base = carpeta_ + QLatin1Char('/') + QStringLiteral("%1_").arg(ultimo + 1, 4, 10, QLatin1Char('0')) + h;
        if (!QDir().mkpath(carpeta_))
            throw EFirma(QStringLiteral("No se pudo crear la carpeta de certificados %1.").arg(carpeta_));
        QFile::setPermissions(carpeta_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // the key first: a certificate is never listed with a key half written
        if (pfx.clave && !escribo(base + QStringLiteral(".key"), clave_pem, true))
            throw EFirma(QStringLiteral("No se pudo guardar la clave privada en %1.").arg(carpeta_));
        if (!escribo(base + QStringLiteral(".pem"), pem, false))
            throw EFirma(QStringLiteral("No se pudo guardar el certificado en %1.").arg(carpeta_));
        importado_ = TEntradaAlmacen{base, h, pfx.certificado, pfx.nombre_amigable, bool(pfx.clave)};
        const int bits = EVP_PKEY_get_bits(pfx.clave.get());
        if (bits < kBitsRecomendados)
            mensaje_informacion(QStringLiteral("El certificado %1 se importó, pero su clave RSA es de %2 bits, menos de los "
                                               "%3 que hoy se consideran seguros. Conviene pedir a la entidad "
                                               "certificadora uno nuevo con una clave de %3 bits o más.")
                                    .arg(ssl::nombre_comun(x))
                                    .arg(bits)
                                    .arg(kBitsRecomendados));
        const QDateTime desde = ssl::valido_desde(x);
        if (desde > QDateTime::currentDateTime())
            mensaje_informacion(QStringLiteral("El certificado %1 se importó, pero aún no es válido: lo será desde el %2. "
                                               "Hasta ese día no se podrá firmar con él.")
                                    .arg(ssl::nombre_comun(x), desde.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        return true;
    } catch (const EFirma& e) {
        error_ = e.Message;
        mensaje_error(error_);
        return false;
    }
}

ssl::Clave TAlmacenCertificados::clave_privada(const TEntradaAlmacen& entrada)
{
    ssl::inicio();
    const QString cn = ssl::nombre_comun(entrada.certificado.get());
    auto& claves = claves_de_la_sesion();
    if (auto it = claves.constFind(entrada.huella); it != claves.constEnd())
        return it.value();
    if (!entrada.tiene_clave)
        throw EFirma(QStringLiteral("El certificado %1 no tiene clave privada.").arg(cn));
    QFile f(entrada.archivo_clave());
    if (!f.open(QIODevice::ReadOnly))
        throw EFirma(QStringLiteral("No se pudo leer la clave privada del certificado %1.").arg(cn));
    const QByteArray datos = f.readAll();

    QString pass;
    if (!Mensajes::pido_texto(QStringLiteral("Clave privada"),
                              QStringLiteral("Contraseña de la clave privada del certificado %1:").arg(cn), pass, true))
        throw EFirma(QStringLiteral("Firma cancelada: no se ingresó la contraseña de la clave privada del certificado %1.")
                         .arg(cn));
    QByteArray pw = pass.toUtf8();
    ERR_clear_error();
    BIO* b = BIO_new_mem_buf(datos.constData(), int(datos.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, pw.data());
    BIO_free(b);
    ERR_clear_error();
    if (!k)
        throw EFirma(QStringLiteral("La contraseña de la clave privada del certificado %1 es incorrecta.").arg(cn));
    ssl::Clave clave = ssl::comparto(k);
    if (!X509_check_private_key(entrada.certificado.get(), k)) {
        ERR_clear_error();
        throw EFirma(QStringLiteral("La clave privada guardada no corresponde al certificado %1.").arg(cn));
    }
    claves.insert(entrada.huella, clave);
    return clave;
}

} // namespace korvanda
