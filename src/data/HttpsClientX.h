#pragma once
// The program's one HTTP/HTTPS client (also FTP downloads), over libcurl.
//
// No request raises. Each call starts by clearing the status, the answer and
// the error of the call before, and ends with:
//   httpRes()      the status of the answer (200, 404, 500...; the last FTP
//                  reply for ftp:// URLs); 0 when no complete answer arrived
//   OutputBytes()  the answer body exactly as received (empty when httpRes()
//                  is 0); OutputString() reads it as Windows-1252, one byte
//                  one character, as the program always has
//   UltimoError()  what went wrong on the way (empty when an answer arrived,
//                  whatever its status) and UltimaFalla() its kind
//
// Server certificates are verified against the system's trusted authorities
// and, when the per-program value "CA_FILE" names one, the authorities in that
// PEM file as well (a privately certified relay); the value is read again at
// every request, so a change in the settings counts from the next one. Every request has a connect
// time-out, is abandoned when nothing arrives for `TiempoSinDatos` seconds,
// and ends when it has taken `TiempoTotal` seconds in all, so an answer that
// drips a byte now and then cannot hold a window for ever. An answer body
// larger than `TopeRespuesta` bytes is refused as it arrives, never kept
// whole; no allocation failure leaves a request (it is reported as one).
// While waiting, the calling thread's Qt events are processed except user
// input: windows repaint and timers run, but no click can start another
// request. A request made with `Cancelable` set processes user input too, so
// that a window that leaves only its cancel button alive (TEsperaCancelable)
// can stop it with Cancelar(). A call made on this client from such an event (a timer) while it
// waits returns an empty text at once and leaves the running call's results
// alone.
//
// The proxy comes from "Software\Quendari\Proxy" (HOST, PORT, AUTENTICATION
// 0 none / 1 basic / 2 digest / 3 NTLM, USER, PASS), created with empty values
// the first time; an empty HOST means no proxy (environment proxies are not
// used either).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvanda {

enum class TFallaHttp {
    Ninguna,       // an answer arrived (look at httpRes())
    Conexion,      // the host or the proxy could not be resolved or reached
    Tls,           // the TLS handshake failed or the certificate was refused
    Acceso,        // login refused (FTP)
    TiempoAgotado, // connect time-out, or nothing arrived for too long
    Transferencia, // the connection broke, the file to send could not be read...
    Url,           // the URL cannot be used
    Cancelada,     // the user stopped it (Cancelar) while it waited
};

struct TProxyHttp {
    QString Host; // empty: no proxy
    int Port = 0;
    int Autenticacion = 0; // 0 none, 1 basic, 2 digest, 3 NTLM, else libcurl's default
    QString User;
    QString Pass;
};

// True when the file can serve as "CA_FILE": readable, holding at least one
// certificate in PEM form as the client loads it and no more than a real
// bundle does (1,000, counted before anything is parsed); otherwise `motivo`
// says why not. What it parsed is kept for the requests, which parse the file
// again only once it changed.
bool es_archivo_autoridades(const QString& archivo, QString& motivo);

// A server as a setting names one ("HOST_RELAY"): a host name (labels of
// letters, digits and "-", of at most 63 characters, joined by dots), an IPv4
// address or an IPv6 one in brackets, and an optional ":port" (1 to 65535);
// at most 261 characters in all. Nothing else: no scheme, no user before it
// ("x@otro.invalid" would send to otro.invalid), no path, query or blank.
// False, with `motivo` when given, for anything else.
bool es_host_y_puerto(const QString& texto, QString* motivo = nullptr);

// A failure of libcurl (its CURLcode) in words, by its kind: every code an
// HTTP or HTTPS transfer can end with has its own.
QString falla_curl_en_palabras(int codigo);

// Reads (creating what is missing) the proxy key of the registry; false, and
// an empty proxy, when the key cannot be opened.
bool leo_proxy_registro(TProxyHttp& proxy);

class THttpsClient {
public:
    // Reads the proxy (`seteo_proxy`) and the per-program "CA_FILE".
    THttpsClient();
    ~THttpsClient();
    THttpsClient(const THttpsClient&) = delete;
    THttpsClient& operator=(const THttpsClient&) = delete;

    // ---- request parameters, kept from one call to the next
    QString UserAgent;   // "Korvanda/<version>" unless changed
    QString ContentType; // of a stream or list POST (a web form sets its own)
    QString UserName;    // server authentication (basic); also the FTP login
    QString Password;
    QString SoapAction;    // header "SOAPAction" when not empty
    QString Authorization; // header "Authorization" when not empty
    QStringList Headers;   // further headers, "Name: value" (split at the first colon)
    TProxyHttp Proxy;
    QString ArchivoCA;       // extra trusted authorities (PEM); empty: the system's only
    int TiempoConexion = 30; // seconds to connect, TLS included
    int TiempoSinDatos = 120; // seconds without a byte before giving up
    int TiempoTotal = 240;    // seconds a whole request may take, the answer's arrival included
    qint64 TopeRespuesta = qint64(8) << 20; // bytes of an answer body: far above any service's answer
    // Called while a request waits (some 20 times a second) with the bytes of
    // the answer received so far; false ends the request as cancelled
    // (UltimaFalla() Cancelada). Empty: not called.
    std::function<bool(qint64 recibidos)> Progreso;
    void seteo_proxy();       // reads Proxy from the registry again
    // The user's input is handled while a request waits, for a Cancelar()
    // from a click; the caller keeps every other control of its window off.
    bool Cancelable = false;
    // Stops the request that waits now at once (libcurl's progress callback
    // aborts it): it ends as TFallaHttp::Cancelada, respuesta_perdida() telling
    // whether it had already reached the server whole. No effect when none
    // waits.
    void Cancelar();
    bool esperando() const { return ocupado_; }

    // ---- requests; each returns OutputString()
    QString Get(const QString& url);
    // `salida` is cleared and receives the answer body.
    QString Get(const QString& url, QByteArray& salida);
    QString Post(const QString& url, const QByteArray& datos);
    // The lines, each ended by CR LF, in Windows-1252.
    QString Post(const QString& url, const QStringList& lineas);
    // A web form: the field "upload" = "Upload" and the file as a part named
    // after its bare name (the path without its folder).
    QString PostFile(const QString& url, const QString& archivo);
    // The same with the file's bytes from memory, under `nombre_archivo`.
    QString PostFile(const QString& url, const QByteArray& datos, const QString& nombre_archivo);

    // ---- the last call
    int httpRes() const { return res_; }
    const QByteArray& OutputBytes() const { return salida_; }
    QString OutputString() const;
    QString UltimoError() const { return error_; }
    TFallaHttp UltimaFalla() const { return falla_; }
    // The last request reached the server whole although its answer did not
    // come back whole (the total time, the ceiling, the connection closed
    // while answering): the server may have acted on it. False when nothing
    // could be sent (name, connection refused, TLS handshake) and after a
    // call whose answer arrived.
    bool respuesta_perdida() const { return falla_ != TFallaHttp::Ninguna && enviada_; }
    // Ends the call as one refused before anything was sent (UltimaFalla()
    // Url, `motivo` as UltimoError()): for an address a setting made that
    // cannot be used.
    void rechazo_direccion(const QString& motivo);
    // An answer arrived with status 200.
    bool exito() const { return falla_ == TFallaHttp::Ninguna && res_ == 200; }
    // Why the last call did not succeed, in words for the user: the server's
    // certificate refused, its host not found, the connection refused, the
    // time-out, followed by the client's own error; "respuesta N" for an answer
    // of another status; empty after a success.
    QString motivo_falla() const;
    // Headers of the answer, in order, and one by name (without regard to case).
    const QList<QPair<QByteArray, QByteArray>>& EncabezadosRespuesta() const { return encabezados_; }
    QString encabezado_respuesta(const QString& nombre) const;

private:
    struct Cuerpo;
    QString peticion(const QString& url, const Cuerpo& cuerpo);
    QString pido(const QString& url, const Cuerpo& cuerpo);
    int res_ = 0;
    QByteArray salida_;
    QString error_;
    TFallaHttp falla_ = TFallaHttp::Ninguna;
    bool enviada_ = false;
    int codigo_curl_ = 0;
    // the "CA_FILE" read last: ArchivoCA follows the setting while nobody
    // has set it to something else
    QString ca_programa_;
    QList<QPair<QByteArray, QByteArray>> encabezados_;
    bool ocupado_ = false;
    bool cancelar_ = false;
};

} // namespace korvanda
