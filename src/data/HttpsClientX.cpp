#include "HttpsClientX.h"

#include "ArchivoElegido.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "Registro.h"
#include "cou_configuracion.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <arpa/inet.h>
#include <sys/stat.h>
#include <vector>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace korvanda {

namespace {

void inicio_curl()
{
    static std::once_flag una_vez;
    std::call_once(una_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The answer's body as it arrives, up to its ceiling: past it (or when the
// memory runs out) the transfer is stopped, never grown further.
struct Recepcion {
    QByteArray datos;
    qint64 tope = 0;
    bool excedida = false;
    bool sin_memoria = false;
};

size_t escribo_salida(char* datos, size_t tam, size_t n, void* usuario)
{
    auto* r = static_cast<Recepcion*>(usuario);
    if (qint64(r->datos.size()) + qint64(tam * n) > r->tope) {
        r->excedida = true;
        return 0;
    }
    try {
        r->datos.append(datos, qsizetype(tam * n));
    } catch (const std::bad_alloc&) {
        r->sin_memoria = true;
        return 0;
    }
    return tam * n;
}

// The request reached the server whole: its body all written (a request
// without one, once the connection was ready to send it), or the server
// already answering. A failure before that (name, connection, handshake) sent
// nothing the server could act on.
bool peticion_entera(CURL* e, bool hubo_respuesta)
{
    if (hubo_respuesta)
        return true;
    curl_off_t listo = 0;
    if (curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &listo) != CURLE_OK || listo <= 0)
        return false;
    curl_off_t total = -1;
    curl_off_t subido = 0;
    curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &total);
    curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &subido);
    return total <= 0 ? true : subido >= total;
}

size_t escribo_encabezado(char* datos, size_t tam, size_t n, void* usuario)
{
    auto* lista = static_cast<QList<QPair<QByteArray, QByteArray>>*>(usuario);
    try {
        const QByteArray linea = QByteArray(datos, qsizetype(tam * n)).trimmed();
        if (linea.startsWith("HTTP/")) {
            lista->clear(); // a new answer (after a redirect, an authentication round...)
        } else {
            const qsizetype dos_puntos = linea.indexOf(':');
            // libcurl bounds each header line; their number is bounded here
            if (dos_puntos > 0 && lista->size() < 10000)
                lista->append(qMakePair(linea.left(dos_puntos).trimmed(), linea.mid(dos_puntos + 1).trimmed()));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return tam * n;
}

// The trusted authorities of a CA file, parsed once per content of the file
// and shared by every request until it holds something else: a bundle of
// megabytes parsed again for each request would cost seconds, counted
// against the server's time. The file is read at every request and the
// cache is keyed by a digest of the bytes read, never by what the file's
// times say: a file replaced, or written in place with its time set back,
// between a look and the read can never keep authorities it no longer holds.
struct Autoridades {
    QByteArray archivo;
    QByteArray huella; // SHA-256 of the bytes that were parsed
    std::vector<X509*> certificados;
    std::vector<X509_CRL*> revocaciones;
    Autoridades() = default;
    Autoridades(const Autoridades&) = delete;
    Autoridades& operator=(const Autoridades&) = delete;
    ~Autoridades()
    {
        for (X509* x : certificados)
            X509_free(x);
        for (X509_CRL* c : revocaciones)
            X509_CRL_free(c);
    }
};

// Far more certificates than any real bundle holds (the system's has about 150).
constexpr int kMaximoAutoridades = 1000;

// The "-----BEGIN " lines of a PEM text, in one pass.
int cuento_pem(const QByteArray& datos)
{
    int n = 0;
    for (qsizetype i = datos.indexOf("-----BEGIN "); i >= 0; i = datos.indexOf("-----BEGIN ", i + 11))
        ++n;
    return n;
}

std::mutex mutex_autoridades;
std::shared_ptr<const Autoridades> ultimas_autoridades;

// The authorities of `archivo`, from the cache while the file holds the same
// bytes; nullptr, with `motivo`, when it cannot be used.
std::shared_ptr<const Autoridades> leo_autoridades(const QString& archivo, QString& motivo)
{
    const QByteArray nombre = QFile::encodeName(archivo);
    QByteArray datos;
    if (!leo_elegido(archivo, kTopeAutoridades, datos, motivo))
        return nullptr;
    const QByteArray huella = QCryptographicHash::hash(datos, QCryptographicHash::Sha256);
    {
        std::lock_guard<std::mutex> l(mutex_autoridades);
        if (ultimas_autoridades && ultimas_autoridades->archivo == nombre && ultimas_autoridades->huella == huella)
            return ultimas_autoridades;
    }
    // counted before anything is parsed: a file of thousands of them is no
    // bundle of authorities
    if (const int n = cuento_pem(datos); n > kMaximoAutoridades) {
        motivo = QStringLiteral("El archivo %1 tiene %2 certificados, y un archivo de autoridades admite hasta %3 (el del "
                                "sistema tiene unos 150)")
                     .arg(archivo)
                     .arg(n)
                     .arg(kMaximoAutoridades);
        return nullptr;
    }
    auto a = std::make_shared<Autoridades>();
    a->archivo = nombre;
    a->huella = huella;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(datos.constData(), int(datos.size())), BIO_free);
    STACK_OF(X509_INFO)* info = bio ? PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    for (int i = 0; i < sk_X509_INFO_num(info); ++i) {
        X509_INFO* x = sk_X509_INFO_value(info, i);
        if (x->x509 && X509_up_ref(x->x509))
            a->certificados.push_back(x->x509);
        if (x->crl && X509_CRL_up_ref(x->crl))
            a->revocaciones.push_back(x->crl);
    }
    sk_X509_INFO_pop_free(info, X509_INFO_free);
    ERR_clear_error();
    if (a->certificados.empty()) {
        motivo = QStringLiteral("El archivo ") + archivo + QStringLiteral(" no contiene certificados de autoridades (PEM)");
        return nullptr;
    }
    std::lock_guard<std::mutex> l(mutex_autoridades);
    ultimas_autoridades = a;
    return a;
}

// What a request hands the TLS set-up: the authorities, and where the time
// spent adding them is counted.
struct AutoridadesEnUso {
    const Autoridades* autoridades = nullptr;
    qint64 ms = 0;
};

// Adds the authorities of the configured PEM file to those libcurl loaded
// from the system, so a privately certified server is trusted besides the
// public ones.
CURLcode agrego_autoridades(CURL*, void* ssl_ctx, void* usuario)
{
    auto* uso = static_cast<AutoridadesEnUso*>(usuario);
    QElapsedTimer reloj;
    reloj.start();
    X509_STORE* almacen = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    bool ok = almacen != nullptr;
    for (X509* x : uso->autoridades->certificados)
        ok = ok && X509_STORE_add_cert(almacen, x) == 1;
    for (X509_CRL* c : uso->autoridades->revocaciones)
        ok = ok && X509_STORE_add_crl(almacen, c) == 1;
    ERR_clear_error();
    uso->ms += reloj.elapsed();
    return ok ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// After a time-out: where the time went, the program's own set-up (the
// authorities) or the server, so that a slow set-up is not blamed on it.
QString reparto_del_tiempo(qint64 ms_programa, qint64 ms_total)
{
    const QString programa = numero_para_mostrar(double(ms_programa) / 1000.0, 1);
    const QString servidor = numero_para_mostrar(double(std::max<qint64>(0, ms_total - ms_programa)) / 1000.0, 1);
    if (ms_programa * 2 > ms_total)
        return QStringLiteral("; el tiempo se fue en la preparacion del programa (%1 s con el archivo de autoridades), "
                              "no en el servidor (%2 s)")
            .arg(programa, servidor);
    return QStringLiteral("; el tiempo se fue esperando al servidor (%1 s; la preparacion del programa llevo %2 s)")
        .arg(servidor, programa);
}

TFallaHttp clasifico(CURLcode c)
{
    switch (c) {
    case CURLE_OK: return TFallaHttp::Ninguna;
    case CURLE_ABORTED_BY_CALLBACK: return TFallaHttp::Cancelada;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_WEIRD_SERVER_REPLY:
        return TFallaHttp::Conexion;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return TFallaHttp::Tls;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
        return TFallaHttp::Acceso;
    case CURLE_OPERATION_TIMEDOUT:
        return TFallaHttp::TiempoAgotado;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return TFallaHttp::Url;
    default:
        return TFallaHttp::Transferencia;
    }
}

} // namespace

// Every failure libcurl can end an HTTP or HTTPS request with, by its kind,
// for when its own text names none of the causes an office meets.
QString falla_curl_en_palabras(int codigo)
{
    switch (CURLcode(codigo)) {
    case CURLE_UNSUPPORTED_PROTOCOL: return QStringLiteral("protocolo no soportado");
    case CURLE_FAILED_INIT: return QStringLiteral("no se pudo iniciar la transferencia");
    case CURLE_URL_MALFORMAT: return QStringLiteral("direccion no valida");
    case CURLE_NOT_BUILT_IN: return QStringLiteral("la biblioteca de transferencias no incluye lo que se pidio");
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("no se encontro el proxy");
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("no se encontro el servidor");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("no se pudo conectar");
    case CURLE_WEIRD_SERVER_REPLY: return QStringLiteral("el servidor respondio algo que no es HTTP");
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED: return QStringLiteral("acceso denegado");
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return QStringLiteral("fallo el protocolo HTTP/2 con el servidor");
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR: return QStringLiteral("fallo el protocolo HTTP/3 con el servidor");
    case CURLE_PARTIAL_FILE: return QStringLiteral("la respuesta llego incompleta");
    case CURLE_HTTP_RETURNED_ERROR: return QStringLiteral("el servidor respondio con un error");
    case CURLE_WRITE_ERROR: return QStringLiteral("no se pudo guardar la respuesta");
    case CURLE_UPLOAD_FAILED: return QStringLiteral("el servidor no acepto el envio");
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE: return QStringLiteral("no se pudo leer lo que se iba a enviar");
    case CURLE_OUT_OF_MEMORY: return QStringLiteral("no hay memoria suficiente para la transferencia");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("se agoto el tiempo de espera");
    case CURLE_RANGE_ERROR:
    case CURLE_BAD_DOWNLOAD_RESUME: return QStringLiteral("el servidor no pudo continuar una descarga");
    case CURLE_HTTP_POST_ERROR: return QStringLiteral("fallo el envio del formulario");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("fallo el inicio de la conexion segura");
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("la transferencia fue interrumpida por el programa");
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_SETOPT_OPTION_SYNTAX:
    case CURLE_RECURSIVE_API_CALL: return QStringLiteral("la peticion esta mal armada por el programa");
    case CURLE_INTERFACE_FAILED: return QStringLiteral("no se pudo usar la interfaz de red indicada");
    case CURLE_TOO_MANY_REDIRECTS: return QStringLiteral("demasiadas redirecciones");
    case CURLE_GOT_NOTHING: return QStringLiteral("el servidor no respondio nada");
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED: return QStringLiteral("no se pudo usar el motor criptografico");
    case CURLE_SEND_ERROR: return QStringLiteral("fallo el envio de datos");
    case CURLE_RECV_ERROR: return QStringLiteral("fallo la recepcion de datos");
    case CURLE_SSL_CERTPROBLEM: return QStringLiteral("no se pudo usar el certificado propio");
    case CURLE_SSL_CIPHER: return QStringLiteral("no hay un cifrado en comun con el servidor");
    case CURLE_PEER_FAILED_VERIFICATION: return QStringLiteral("no se pudo verificar el certificado del servidor");
    case CURLE_BAD_CONTENT_ENCODING: return QStringLiteral("la respuesta viene comprimida de un modo que no se entiende");
    case CURLE_FILESIZE_EXCEEDED: return QStringLiteral("la respuesta supera el tamano que se admite");
    case CURLE_USE_SSL_FAILED: return QStringLiteral("el servidor no ofrece conexion segura");
    case CURLE_SEND_FAIL_REWIND: return QStringLiteral("no se pudo repetir el envio de datos");
    case CURLE_SSL_CACERT_BADFILE: return QStringLiteral("no se pudo usar el archivo de autoridades");
    case CURLE_SSL_SHUTDOWN_FAILED: return QStringLiteral("fallo el cierre de la conexion segura");
    case CURLE_AGAIN: return QStringLiteral("la conexion no estaba lista para enviar o recibir");
    case CURLE_SSL_CRL_BADFILE: return QStringLiteral("no se pudo usar la lista de certificados revocados");
    case CURLE_SSL_ISSUER_ERROR: return QStringLiteral("el emisor del certificado del servidor no es el esperado");
    case CURLE_CHUNK_FAILED: return QStringLiteral("fallo la transferencia por partes");
    case CURLE_NO_CONNECTION_AVAILABLE: return QStringLiteral("no hay conexiones disponibles");
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return QStringLiteral("la clave del servidor no es la esperada");
    case CURLE_SSL_INVALIDCERTSTATUS: return QStringLiteral("el estado del certificado del servidor no es valido");
    case CURLE_AUTH_ERROR: return QStringLiteral("fallo la autenticacion");
    case CURLE_PROXY: return QStringLiteral("el proxy no acepto la conexion");
    case CURLE_SSL_CLIENTCERT: return QStringLiteral("el servidor pide un certificado propio");
    case CURLE_UNRECOVERABLE_POLL: return QStringLiteral("fallo la espera de la red");
    default: return QStringLiteral("fallo la transferencia");
    }
}

namespace {

// libcurl tells a failure in English, in its words and in those of the TLS
// library under it. The clerk reads it in Spanish: the causes an office meets
// are told with the host, port or time they name; any other failure by its
// kind, with libcurl's number for whoever looks into it.
QString detalle_en_castellano(CURLcode codigo, const QString& detalle)
{
    struct Causa {
        const char* patron;
        const char* texto; // %1, %2: the parts the pattern captured
    };
    static const Causa causas[] = {
        {"self[- ]signed certificate in certificate chain", "hay un certificado autofirmado en la cadena del servidor"},
        {"self[- ]signed certificate(?! in)", "el certificado del servidor es autofirmado"},
        {"unable to get (local )?issuer certificate", "no se conoce la autoridad que emitio el certificado del servidor"},
        {"certificate has expired", "el certificado del servidor esta vencido"},
        {"certificate is not yet valid", "el certificado del servidor todavia no es valido"},
        {"certificate revoked", "el certificado del servidor fue revocado"},
        {"host ?name '([^']*)'", "el certificado no es del servidor %1"},
        {"Could not resolve host: ?([^ ;]+)", "no se encontro el servidor %1"},
        {"Could not resolve proxy: ?([^ ;]+)", "no se encontro el proxy %1"},
        {"Failed to connect to ([^ ]+) port ([0-9]+)", "no se pudo conectar con %1, puerto %2"},
        {"Connection refused", "la conexion fue rechazada"},
        {"Connection timed out after ([0-9]+) milli", "no hubo conexion en %1 ms"},
        {"Operation timed out after ([0-9]+) milli", "sin terminar despues de %1 ms"},
        {"Less than ([0-9]+) bytes/sec transferred the last ([0-9]+) seconds",
         "llegaron menos de %1 bytes por segundo durante %2 segundos"},
        {"Connection reset by peer", "el servidor corto la conexion"},
        {"wrong version number|packet length too long|record layer failure",
         "el servidor no atiende conexiones seguras en ese puerto"},
        {"unexpected eof|Empty reply from server|Server returned nothing", "el servidor cerro la conexion sin responder"},
        {"alert (unknown ca|bad certificate|certificate required|handshake failure)",
         "el servidor no acepto la conexion segura"},
        {"No route to host", "no hay ruta hasta el servidor"},
        {"Network is unreachable", "la red no esta disponible"},
    };
    QStringList dichas;
    for (const Causa& c : causas) {
        const QRegularExpressionMatch m =
            QRegularExpression(QLatin1String(c.patron), QRegularExpression::CaseInsensitiveOption).match(detalle);
        if (!m.hasMatch())
            continue;
        QString texto = QString::fromLatin1(c.texto);
        for (int i = 1; i <= m.lastCapturedIndex() && texto.contains(QLatin1Char('%')); ++i)
            texto = texto.arg(m.captured(i));
        if (!dichas.contains(texto))
            dichas << texto;
    }
    if (!dichas.isEmpty())
        return dichas.join(QStringLiteral("; "));
    return falla_curl_en_palabras(int(codigo)) + QStringLiteral(" (codigo %1 de libcurl)").arg(int(codigo));
}

// Keeps the Qt events of the waiting thread moving (paint, timers, sockets),
// but holds user input back until the request is over.
void proceso_eventos(bool con_usuario)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(con_usuario ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

// libcurl asks on its own at least once a second, also while nothing moves:
// a relay that never answers is left as soon as the user says so
int miro_cancelacion(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return *static_cast<const bool*>(usuario) ? 1 : 0;
}

// Frees what a request allocated, whatever way it ends.
struct Recursos {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* encabezados = nullptr;
    curl_mime* formulario = nullptr;
    ~Recursos()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (formulario)
            curl_mime_free(formulario);
        if (encabezados)
            curl_slist_free_all(encabezados);
    }
};

// What every request sets alike: its address, where its answer and headers
// go, its bounds and the verification of certificates. The time-outs: to
// connect, and for a transfer that stalls (the total one is watched while
// the request runs).
void preparo_transferencia(CURL* e, const QByteArray& url, char* error_curl, Recepcion& recibido,
                           QList<QPair<QByteArray, QByteArray>>& encabezados, int tiempo_conexion, int tiempo_sin_datos)
{
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_curl);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, escribo_salida);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &recibido);
    // an answer that announces its size is refused before its body arrives
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(recibido.tope));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, escribo_encabezado);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &encabezados);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(qMax(1, tiempo_conexion)));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(qMax(1, tiempo_sin_datos)));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
}

// The proxy of the settings, or none: not even one from the environment.
// libcurl keeps its own copy of each text.
void pongo_proxy(CURL* e, const TProxyHttp& proxy)
{
    const QByteArray host = proxy.Host.trimmed().toUtf8();
    if (host.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(e, CURLOPT_PROXY, host.constData());
    if (proxy.Port > 0)
        curl_easy_setopt(e, CURLOPT_PROXYPORT, long(proxy.Port));
    const QByteArray usuario = proxy.User.toUtf8(), clave = proxy.Pass.toUtf8();
    if (!usuario.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, usuario.constData());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, clave.constData());
    }
    switch (proxy.Autenticacion) {
    case 0: curl_easy_setopt(e, CURLOPT_PROXYAUTH, long(CURLAUTH_NONE)); break;
    case 1: curl_easy_setopt(e, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC)); break;
    case 2: curl_easy_setopt(e, CURLOPT_PROXYAUTH, long(CURLAUTH_DIGEST)); break;
    case 3: curl_easy_setopt(e, CURLOPT_PROXYAUTH, long(CURLAUTH_NTLM)); break;
    default: break; // libcurl's default
    }
}

// The request's headers: the client's content type (of a body given whole,
// `con_tipo`), SOAP action, authorization and further "Name: value" lines.
curl_slist* encabezados_pedido(const THttpsClient& c, bool con_tipo)
{
    curl_slist* lista = nullptr;
    auto agrego = [&lista](const QByteArray& linea) { lista = curl_slist_append(lista, linea.constData()); };
    agrego("Expect:"); // no "100-continue" round before a body
    if (!c.ContentType.isEmpty() && con_tipo)
        agrego("Content-Type: " + c.ContentType.toUtf8());
    if (!c.SoapAction.isEmpty())
        agrego("SOAPAction: " + c.SoapAction.toUtf8());
    if (!c.Authorization.isEmpty())
        agrego("Authorization: " + c.Authorization.toUtf8());
    for (const QString& linea : c.Headers) {
        const qsizetype dos_puntos = linea.indexOf(QLatin1Char(':'));
        if (dos_puntos <= 0)
            continue;
        const QString nombre = linea.left(dos_puntos).trimmed();
        const QString valor = linea.mid(dos_puntos + 1).trimmed();
        if (nombre.isEmpty())
            continue;
        // "Name;" is how libcurl sends a header with an empty value
        agrego(valor.isEmpty() ? nombre.toUtf8() + ';' : nombre.toUtf8() + ": " + valor.toUtf8());
    }
    return lista;
}

// The form of a file's upload: the field "upload" and the file as `nombre`,
// read from `archivo` or, without it, `datos`; `tipo` is the file's content
// type (the form itself is multipart).
curl_mime* formulario_de(CURL* e, const QString* archivo, const QByteArray& datos, const QByteArray& nombre, const QString& tipo)
{
    curl_mime* formulario = curl_mime_init(e);
    curl_mimepart* campo = curl_mime_addpart(formulario);
    curl_mime_name(campo, "upload");
    curl_mime_data(campo, "Upload", CURL_ZERO_TERMINATED);
    curl_mimepart* parte = curl_mime_addpart(formulario);
    curl_mime_name(parte, nombre.constData());
    if (archivo)
        curl_mime_filedata(parte, QFile::encodeName(*archivo).constData());
    else
        curl_mime_data(parte, datos.constData(), size_t(datos.size()));
    curl_mime_filename(parte, nombre.constData());
    if (!tipo.isEmpty())
        curl_mime_type(parte, tipo.toUtf8().constData());
    return formulario;
}

// How a request's run ended: libcurl's result, or its total time run out.
struct FinCorrida {
    CURLcode resultado = CURLE_OK;
    bool tiempo_total = false;
};

// Runs the request of `c` to its end within its total time (counted by
// `reloj`), keeping the program's events moving (the user's input too when it
// is Cancelable); its Progreso, told what came, stops it by answering false,
// as `cancelar` set from an event does.
FinCorrida corro(const THttpsClient& c, CURLM* multi, CURL* e, const Recepcion& recibido, bool& cancelar,
                 const QElapsedTimer& reloj)
{
    curl_multi_add_handle(multi, e);
    int corriendo = 1;
    FinCorrida fin;
    while (corriendo) {
        if (reloj.hasExpired(qint64(qMax(1, c.TiempoTotal)) * 1000)) {
            fin.tiempo_total = true;
            fin.resultado = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        const CURLMcode mc = curl_multi_perform(multi, &corriendo);
        if (mc != CURLM_OK) {
            fin.resultado = CURLE_RECV_ERROR;
            break;
        }
        if (!corriendo)
            break;
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        proceso_eventos(c.Cancelable);
        if (c.Progreso && !c.Progreso(recibido.datos.size()))
            cancelar = true;
        if (cancelar) {
            // once more through libcurl, whose progress callback ends it
            // where it stands; a transfer stuck before its first call ends here
            curl_multi_perform(multi, &corriendo);
            fin.resultado = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
    }
    int quedan = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &quedan))
        if (m->msg == CURLMSG_DONE && m->easy_handle == e)
            fin.resultado = m->data.result;
    return fin;
}

// Why a request that ran gave no answer, and libcurl's code for it; nothing
// when an answer came whole. A time-out tells where the time went: the
// program's set-up (`ms_programa`) or the server.
struct FallaPeticion {
    TFallaHttp tipo;
    QString texto;
    int codigo_curl = 0;
};

std::optional<FallaPeticion> falla_de(const FinCorrida& fin, bool cancelada, const Recepcion& recibido, const char* error_curl,
                                      int segundos, qint64 ms_programa, qint64 ms_total)
{
    if (cancelada)
        return FallaPeticion{TFallaHttp::Cancelada, QStringLiteral("envio cancelado por el usuario"), CURLE_ABORTED_BY_CALLBACK};
    if (fin.tiempo_total)
        return FallaPeticion{TFallaHttp::TiempoAgotado,
                             QStringLiteral("la peticion supero su tiempo total de %1 segundos").arg(qMax(1, segundos))
                                 + reparto_del_tiempo(ms_programa, ms_total),
                             CURLE_OPERATION_TIMEDOUT};
    if (recibido.excedida || fin.resultado == CURLE_FILESIZE_EXCEEDED)
        return FallaPeticion{TFallaHttp::Transferencia,
                             QStringLiteral("la respuesta supera los %1 MB que se admiten").arg(recibido.tope / (1024 * 1024)),
                             CURLE_FILESIZE_EXCEEDED};
    if (recibido.sin_memoria)
        return FallaPeticion{TFallaHttp::Transferencia, QStringLiteral("no hay memoria suficiente para la respuesta")};
    if (fin.resultado == CURLE_OK)
        return std::nullopt;
    QString detalle = detalle_en_castellano(fin.resultado, QString::fromUtf8(error_curl).trimmed());
    if (fin.resultado == CURLE_OPERATION_TIMEDOUT)
        detalle += reparto_del_tiempo(ms_programa, ms_total);
    return FallaPeticion{clasifico(fin.resultado), detalle, int(fin.resultado)};
}

} // namespace

// ---------------------------------------------------------------- trusted authorities

bool es_archivo_autoridades(const QString& archivo, QString& motivo)
{
    // parsed as a request uses it, and kept for the requests that follow
    return leo_autoridades(archivo, motivo) != nullptr;
}

// ---------------------------------------------------------------- proxy

bool leo_proxy_registro(TProxyHttp& proxy)
{
    proxy = TProxyHttp();
    TRegistry r;
    if (!r.OpenKey(QStringLiteral("Software\\Quendari\\Proxy"), true))
        return false;
    // the key is left complete for the user to fill in; nothing is overwritten
    if (!r.ValueExists(QStringLiteral("HOST")))
        r.WriteString(QStringLiteral("HOST"), QString());
    if (!r.ValueExists(QStringLiteral("PORT")))
        r.WriteInteger(QStringLiteral("PORT"), 0);
    if (!r.ValueExists(QStringLiteral("AUTENTICATION")))
        r.WriteInteger(QStringLiteral("AUTENTICATION"), 0);
    if (!r.ValueExists(QStringLiteral("USER")))
        r.WriteString(QStringLiteral("USER"), QString());
    if (!r.ValueExists(QStringLiteral("PASS")))
        r.WriteString(QStringLiteral("PASS"), QString());
    const QString host = r.ReadString(QStringLiteral("HOST")).trimmed();
    if (host.isEmpty())
        return true;
    proxy.Host = host;
    r.ReadInteger(QStringLiteral("PORT"), proxy.Port);
    r.ReadInteger(QStringLiteral("AUTENTICATION"), proxy.Autenticacion);
    proxy.User = r.ReadString(QStringLiteral("USER"));
    proxy.Pass = r.ReadString(QStringLiteral("PASS"));
    return true;
}

// ---------------------------------------------------------------- client

struct THttpsClient::Cuerpo {
    enum Tipo { Ninguno, Datos, Archivo, Memoria } tipo = Ninguno;
    QByteArray datos;     // Datos, Memoria
    QString archivo;      // Archivo: the path; Memoria: the file name
};

THttpsClient::THttpsClient()
{
    inicio_curl();
    UserAgent = QStringLiteral("Korvanda/" KORVANDA_VERSION);
    ArchivoCA = ca_programa_ = leo_valor_programa(QStringLiteral("CA_FILE")).trimmed();
    seteo_proxy();
}

THttpsClient::~THttpsClient() = default;

void THttpsClient::seteo_proxy()
{
    leo_proxy_registro(Proxy);
}

QString THttpsClient::motivo_falla() const
{
    if (exito())
        return {};
    if (falla_ == TFallaHttp::Ninguna)
        return res_ != 0 ? QStringLiteral("respuesta %1").arg(res_) : error_;
    QString que;
    switch (CURLcode(codigo_curl_)) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        que = QStringLiteral("el certificado del servidor fue rechazado");
        break;
    case CURLE_SSL_CACERT_BADFILE:
        que = QStringLiteral("el archivo de autoridades (CA) no se pudo usar");
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        que = QStringLiteral("no se encontro el servidor");
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        que = QStringLiteral("no se encontro el proxy");
        break;
    case CURLE_COULDNT_CONNECT:
        que = QStringLiteral("el servidor rechazo la conexion");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        que = QStringLiteral("se agoto el tiempo de espera");
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("envio cancelado por el usuario");
    default:
        switch (falla_) {
        case TFallaHttp::Tls: que = QStringLiteral("fallo la conexion segura"); break;
        case TFallaHttp::Conexion: que = QStringLiteral("no se pudo conectar"); break;
        case TFallaHttp::TiempoAgotado: que = QStringLiteral("se agoto el tiempo de espera"); break;
        default: break;
        }
    }
    // the detail follows the kind, unless it says the kind itself ("no se
    // encontro el servidor X" after "no se encontro el servidor"): the cause
    // is said once, and a text that puts it in brackets has one pair
    if (que.isEmpty() || error_.startsWith(que))
        return error_.isEmpty() ? que : error_;
    return error_.isEmpty() ? que : que + QStringLiteral(": ") + error_;
}

void THttpsClient::Cancelar()
{
    if (ocupado_)
        cancelar_ = true;
}

void THttpsClient::rechazo_direccion(const QString& motivo)
{
    res_ = 0;
    salida_.clear();
    encabezados_.clear();
    enviada_ = false;
    codigo_curl_ = 0;
    falla_ = TFallaHttp::Url;
    error_ = motivo;
}

bool es_host_y_puerto(const QString& texto, QString* motivo)
{
    auto no = [&](const QString& por_que) {
        if (motivo)
            *motivo = QStringLiteral("\"%1\" no es un servidor: %2").arg(caracteres_visibles(recorte_valor(texto)), por_que);
        return false;
    };
    if (texto.isEmpty())
        return no(QStringLiteral("esta vacio"));
    if (texto.size() > 261)
        return no(QStringLiteral("tiene %1 caracteres, y un nombre de servidor con su puerto no pasa de 261").arg(texto.size()));
    // what sends the request elsewhere first, then any other character
    if (texto.contains(QLatin1Char('@')))
        return no(QStringLiteral("lleva un usuario antes del servidor (\"...@\")"));
    for (const QChar c : texto) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return no(QStringLiteral("lleva un camino o una consulta; escriba solo el servidor y, si hace falta, \":puerto\""));
        const bool valido = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                         || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.')
                         || c == QLatin1Char(':') || c == QLatin1Char('[') || c == QLatin1Char(']');
        if (!valido)
            return no(QStringLiteral("el caracter %1 no va en un nombre de servidor")
                          .arg(c.isPrint() && !c.isSpace() ? QStringLiteral("\"") + c + QLatin1Char('"') : nombre_caracter(c)));
    }
    QString host = texto;
    QString puerto;
    bool con_puerto = false;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype cierre = host.indexOf(QLatin1Char(']'));
        if (cierre < 0)
            return no(QStringLiteral("falta el \"]\" de la direccion IPv6"));
        const QString resto = host.mid(cierre + 1);
        if (!resto.isEmpty() && !resto.startsWith(QLatin1Char(':')))
            return no(QStringLiteral("despues de la direccion solo puede ir \":puerto\""));
        con_puerto = !resto.isEmpty();
        puerto = resto.mid(1);
        host = host.mid(1, cierre - 1);
        unsigned char ip[16];
        if (host.size() > 45 || ::inet_pton(AF_INET6, host.toLatin1().constData(), ip) != 1)
            return no(QStringLiteral("lo que va entre corchetes no es una direccion IPv6"));
    } else {
        const qsizetype dos_puntos = host.indexOf(QLatin1Char(':'));
        if (dos_puntos >= 0) {
            con_puerto = true;
            puerto = host.mid(dos_puntos + 1);
            host.truncate(dos_puntos);
        }
        if (host.contains(QLatin1Char('[')) || host.contains(QLatin1Char(']')))
            return no(QStringLiteral("una direccion IPv6 va entera entre corchetes"));
        if (host.size() > 253)
            return no(QStringLiteral("el nombre tiene %1 caracteres, y uno de servidor no pasa de 253").arg(host.size()));
        QString sin_punto_final = host;
        if (sin_punto_final.endsWith(QLatin1Char('.')))
            sin_punto_final.chop(1);
        for (const QString& parte : sin_punto_final.split(QLatin1Char('.'))) {
            if (parte.isEmpty() || parte.size() > 63 || parte.startsWith(QLatin1Char('-')) || parte.endsWith(QLatin1Char('-')))
                return no(QStringLiteral("\"%1\" no es una parte valida de un nombre de servidor").arg(recorte_valor(parte)));
        }
    }
    if (con_puerto) {
        bool ok = false;
        const int n = puerto.toInt(&ok);
        if (puerto.isEmpty() || !ok || n < 1 || n > 65535
            || !std::all_of(puerto.begin(), puerto.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            return no(QStringLiteral("el puerto \"%1\" no es un numero de 1 a 65535").arg(recorte_valor(puerto)));
    }
    if (motivo)
        motivo->clear();
    return true;
}

QString THttpsClient::OutputString() const
{
    return de_win1252(salida_);
}

QString THttpsClient::encabezado_respuesta(const QString& nombre) const
{
    const QByteArray n = nombre.toLatin1();
    for (const auto& e : encabezados_)
        if (e.first.compare(n, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(e.second);
    return {};
}

QString THttpsClient::Get(const QString& url)
{
    return peticion(url, Cuerpo());
}

QString THttpsClient::Get(const QString& url, QByteArray& salida)
{
    salida.clear();
    const QString r = peticion(url, Cuerpo());
    salida = salida_;
    return r;
}

QString THttpsClient::Post(const QString& url, const QByteArray& datos)
{
    Cuerpo c;
    c.tipo = Cuerpo::Datos;
    c.datos = datos;
    return peticion(url, c);
}

QString THttpsClient::Post(const QString& url, const QStringList& lineas)
{
    QString texto;
    for (const QString& l : lineas)
        texto += l + QStringLiteral("\r\n");
    return Post(url, a_win1252(texto));
}

QString THttpsClient::PostFile(const QString& url, const QString& archivo)
{
    Cuerpo c;
    c.tipo = Cuerpo::Archivo;
    c.archivo = archivo;
    return peticion(url, c);
}

QString THttpsClient::PostFile(const QString& url, const QByteArray& datos, const QString& nombre_archivo)
{
    Cuerpo c;
    c.tipo = Cuerpo::Memoria;
    c.datos = datos;
    c.archivo = nombre_archivo;
    return peticion(url, c);
}

QString THttpsClient::peticion(const QString& url, const Cuerpo& cuerpo)
{
    try {
        return pido(url, cuerpo);
    } catch (const std::bad_alloc&) {
        // nothing of a request may leave the window that made it
        ocupado_ = false;
        res_ = 0;
        salida_.clear();
        encabezados_.clear();
        falla_ = TFallaHttp::Transferencia;
        error_ = QStringLiteral("no hay memoria suficiente para la respuesta");
        return {};
    }
}

QString THttpsClient::pido(const QString& url, const Cuerpo& cuerpo)
{
    if (ocupado_) {
        // a nested call from an event handled while this client waits: the
        // running request keeps its state
        return {};
    }
    res_ = 0;
    salida_.clear();
    error_.clear();
    falla_ = TFallaHttp::Ninguna;
    enviada_ = false;
    codigo_curl_ = 0;
    encabezados_.clear();
    if (ArchivoCA == ca_programa_)
        ArchivoCA = ca_programa_ = leo_valor_programa(QStringLiteral("CA_FILE")).trimmed();

    auto fallo = [this](TFallaHttp f, const QString& texto) {
        falla_ = f;
        error_ = texto;
        res_ = 0;
        salida_.clear();
        return QString();
    };

    Recursos r;
    r.easy = curl_easy_init();
    r.multi = curl_multi_init();
    if (!r.easy || !r.multi)
        return fallo(TFallaHttp::Transferencia, QStringLiteral("No se pudo iniciar el cliente HTTP"));

    // the URL as given, with whatever is not allowed in one percent-encoded
    const QUrl qurl(url.trimmed(), QUrl::TolerantMode);
    if (!qurl.isValid() || qurl.scheme().isEmpty())
        return fallo(TFallaHttp::Url, QStringLiteral("URL no valida: ") + recorte_valor(url));
    // a user before the host ("x@otro.invalid") would send the request to
    // another server than the one the address seems to name
    if (!qurl.userInfo().isEmpty())
        return fallo(TFallaHttp::Url, QStringLiteral("la direccion %1 nombra un usuario antes del servidor (\"...@\"), que no "
                                                     "se acepta")
                                          .arg(recorte_valor(url)));
    const QByteArray url_bytes = qurl.toEncoded();

    char error_curl[CURL_ERROR_SIZE] = {0};
    CURL* e = r.easy;
    Recepcion recibido;
    recibido.tope = qMax<qint64>(0, TopeRespuesta);
    QList<QPair<QByteArray, QByteArray>> encabezados;
    preparo_transferencia(e, url_bytes, error_curl, recibido, encabezados, TiempoConexion, TiempoSinDatos);

    // certificates are verified; a configured file adds trusted authorities
    QElapsedTimer preparacion;
    preparacion.start();
    std::shared_ptr<const Autoridades> autoridades;
    AutoridadesEnUso uso;
    if (!ArchivoCA.isEmpty()) {
        QString rechazo;
        autoridades = leo_autoridades(ArchivoCA, rechazo);
        if (!autoridades) {
            codigo_curl_ = CURLE_SSL_CACERT_BADFILE;
            return fallo(TFallaHttp::Tls, rechazo);
        }
        uso.autoridades = autoridades.get();
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, agrego_autoridades);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &uso);
    }
    uso.ms = preparacion.elapsed();
    const qint64 ms_antes = uso.ms;

    const QByteArray agente = UserAgent.toUtf8();
    if (!agente.isEmpty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, agente.constData());
    const QByteArray usuario = UserName.toUtf8(), clave = Password.toUtf8();
    if (!usuario.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, clave.constData());
    }
    pongo_proxy(e, Proxy);
    r.encabezados = encabezados_pedido(*this, cuerpo.tipo == Cuerpo::Datos);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.encabezados);

    // the body
    switch (cuerpo.tipo) {
    case Cuerpo::Ninguno:
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        break;
    case Cuerpo::Datos:
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(cuerpo.datos.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, cuerpo.datos.constData());
        break;
    case Cuerpo::Archivo:
    case Cuerpo::Memoria: {
        if (cuerpo.tipo == Cuerpo::Archivo) {
            QString rechazo;
            if (!reviso_elegido(cuerpo.archivo, kTopeImagen, rechazo))
                return fallo(TFallaHttp::Transferencia, rechazo);
        }
        const QByteArray nombre_parte = QFileInfo(cuerpo.archivo).fileName().toUtf8();
        if (nombre_parte.isEmpty())
            return fallo(TFallaHttp::Transferencia, QStringLiteral("Falta el nombre del archivo a enviar"));
        r.formulario = formulario_de(e, cuerpo.tipo == Cuerpo::Archivo ? &cuerpo.archivo : nullptr, cuerpo.datos,
                                     nombre_parte, ContentType);
        curl_easy_setopt(e, CURLOPT_MIMEPOST, r.formulario);
        break;
    }
    }

    cancelar_ = false;
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, miro_cancelacion);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &cancelar_);

    // run it, keeping the program's events moving
    ocupado_ = true;
    QElapsedTimer reloj;
    reloj.start();
    const FinCorrida fin = corro(*this, r.multi, e, recibido, cancelar_, reloj);
    ocupado_ = false;
    const bool cancelada = cancelar_;
    cancelar_ = false;
    enviada_ = peticion_entera(e, recibido.datos.size() > 0 || !encabezados.isEmpty());
    if (const auto f = falla_de(fin, cancelada, recibido, error_curl, TiempoTotal, uso.ms, ms_antes + reloj.elapsed())) {
        codigo_curl_ = f->codigo_curl;
        return fallo(f->tipo, f->texto);
    }
    long estado = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &estado);
    res_ = int(estado);
    salida_ = recibido.datos;
    encabezados_ = encabezados;
    return OutputString();
}

} // namespace korvanda
