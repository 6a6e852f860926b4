#pragma once
// A real server on 127.0.0.1 for network tests: HTTP or HTTPS with canned
// answers, a server that never answers, a forwarding proxy with Basic
// authentication, or a small FTP server. It runs tests/support/
// servidor_prueba.py under /usr/bin/python3 on a free port, records every
// request it receives into a JSON file that the test reads back, and stops
// when the object is destroyed (or, should the test die, when its standard
// input closes).
//
// Use (the customs relay stand-in is the same thing with a canned answer):
//
//     ServidorPrueba s;                                   // Modo::Http
//     s.respuesta("/ws/update.exe", 200, "17\r\n");       // any time, also while running
//     ASSERT_TRUE(s.inicio()) << s.error().toStdString();
//     THttpsClient c;
//     c.Get(s.url("/ws/update.exe?PROGRAMA=x"));
//     QJsonObject p = s.ultima_peticion();
//     p["metodo"], p["ruta"], p["camino"], p["consulta"]["PROGRAMA"],
//     p["encabezados"]["content-type"]                    // lower-case names
//     ServidorPrueba::bytes(p["cuerpo_b64"])              // the body as sent
//     p["partes"][i]["nombre"|"archivo"|"tipo"|"texto"|"datos_b64"] // multipart
//
// HTTPS: `auto c = creo_certificados(carpeta)` makes a test CA and a server
// certificate for 127.0.0.1 with openssl; `ServidorPrueba s(Modo::Https);
// s.certificado(c.cert, c.clave)`; the client trusts `c.ca`.
// Proxy: `ServidorPrueba p(Modo::Proxy); p.credenciales("u", "c")`; it
// forwards to loopback addresses only; each recorded request carries
// "autorizado" (true/false). Ftp: `credenciales` and `carpeta` (the root).
// Colgado: accepts, records the request and never answers; `colgar(ruta)`
// does the same for one path of an HTTP server.
// Keys of canned answers: "METHOD /path?query", "/path?query",
// "METHOD /path", "/path", "*"; without a match the answer is 404.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QMap>
#include <QString>
#include <memory>

class QProcess;

namespace korvanda::prueba {

class ServidorPrueba {
public:
    enum class Modo { Http, Https, Colgado, Proxy, Ftp };

    explicit ServidorPrueba(Modo modo = Modo::Http);
    ~ServidorPrueba();
    ServidorPrueba(const ServidorPrueba&) = delete;
    ServidorPrueba& operator=(const ServidorPrueba&) = delete;

    // ---- before inicio()
    void certificado(const QString& cert, const QString& clave);
    void credenciales(const QString& usuario, const QString& clave);
    void carpeta(const QString& raiz);

    // ---- canned answers (read by the server on every request)
    void respuesta(const QString& ruta, int estado, const QByteArray& cuerpo,
                   const QMap<QString, QString>& encabezados = {});
    void colgar(const QString& ruta);
    // Answers that a broken relay sends: a body without end, one that drips a
    // byte every `intervalo` seconds, and one of `bytes` bytes (its size
    // announced unless `sin_largo`).
    void sin_fin(const QString& ruta);
    void goteo(const QString& ruta, double intervalo);
    void relleno(const QString& ruta, qint64 bytes, bool sin_largo = false);
    // An answer cut short: status 200 announcing `largo` bytes, then only
    // `principio`, and the connection closed (after the whole request was read).
    void corte(const QString& ruta, const QByteArray& principio, qint64 largo);
    // Customs itself on `ruta`: each waybill of a "WS_COURIER" message is
    // registered with the next number from `desde` and answered "2472"; a
    // transaction registered before gets the same answer again (the
    // re-query), one never registered and without waybills "Transaccion
    // inexistente". The answer comes after `demora` seconds, or as soon as
    // `ruta` is numbered again without one; with `colgar` the message is
    // registered and never answered.
    void numera(const QString& ruta, int desde = 900001, double demora = 0, bool colgar = false);
    // What it registered: {transaction: {waybill: number}}.
    QJsonObject numeradas() const;
    // Answers in order: the n-th request of `ruta` gets the n-th (status,
    // body); the last one repeats.
    void respuestas_en_orden(const QString& ruta, const QList<QPair<int, QByteArray>>& respuestas);

    // Starts the server and waits until it listens; false with error().
    bool inicio();
    void detengo();
    bool activo() const;
    QString error() const { return error_; }

    int puerto() const { return puerto_; }
    QString host() const; // "127.0.0.1:<port>"
    // "http://127.0.0.1:<port>" (https in Https mode) + ruta
    QString url(const QString& ruta = QStringLiteral("/")) const;

    // Every request received so far, oldest first.
    QJsonArray peticiones() const;
    // The same once at least `n` were received (at most kEsperaMaxima): a
    // request its client gave up on (a time-out) may be recorded after the
    // client returned.
    QJsonArray espero_peticiones(qsizetype n) const;
    QJsonObject ultima_peticion() const;
    // Later calls of peticiones() leave out what was received until now.
    void olvido_peticiones();

    static QByteArray bytes(const QJsonValue& base64);

private:
    void escribo_respuestas();
    void hostil(const QString& ruta, const QJsonObject& como);
    Modo modo_;
    QString carpeta_;
    QString cert_, clave_cert_, usuario_, clave_, raiz_ftp_;
    QJsonObject respuestas_;
    std::unique_ptr<QProcess> proceso_;
    int puerto_ = 0;
    qsizetype olvidadas_ = 0;
    QString error_;
};

struct CertificadosPrueba {
    QString ca;    // the test CA (PEM): what the client trusts
    QString cert;  // the server certificate for 127.0.0.1 and localhost
    QString clave; // its private key
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};
// Makes a test CA and a server certificate signed by it, in `carpeta`.
CertificadosPrueba creo_certificados(const QString& carpeta);

// A port on 127.0.0.1 where nothing listens (bound and released).
int puerto_cerrado();

} // namespace korvanda::prueba
