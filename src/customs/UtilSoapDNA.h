#pragma once
// The client of the maker's relay service: every signed customs document is
// posted there as an uploaded file, and the relay answers with the customs
// authority's answer in the same call.
//
// RequestSoapDna never raises and never shows a message for a failed post: the
// caller gets the answer text (empty when no customs answer came) and
// `httpRes` the HTTP status (0 when no answer arrived at all). The relay
// cursor is shown while the call runs and taken away on every way out.

#include <QByteArray>
#include <QCursor>
#include <QString>
#include <QStringList>
#include <memory>

namespace korvanda {

class THttpsClient;

// The relay's host when the per-program value "HOST_RELAY" is empty.
inline constexpr char HOST_RELAY_DEFECTO[] = "relay.quendari.com.uy";

// The relay's host ("name" or "name:port"): the per-program value
// "HOST_RELAY", or HOST_RELAY_DEFECTO. Every post to the relay goes there.
QString doy_host_relay();

// The folder of the copies of requests and answers ("Intercambio" in the
// user's data folder of the program).
QString doy_dir_intercambio();

// The cursor shown while a relay call runs. The main window may install its
// own picture; until then it is the size-all cursor.
void fijo_cursor_relay(const QCursor& cursor);
QCursor doy_cursor_relay();

// Shows the relay cursor for the life of the object (when there is a
// widget application); the cursor that was there comes back however the scope
// is left.
class TCursorRelay {
public:
    TCursorRelay();
    ~TCursorRelay();
    TCursorRelay(const TCursorRelay&) = delete;
    TCursorRelay& operator=(const TCursorRelay&) = delete;

private:
    bool puesto_ = false;
};

class TSoapDNA {
public:
    TSoapDNA();
    ~TSoapDNA();
    TSoapDNA(const TSoapDNA&) = delete;
    TSoapDNA& operator=(const TSoapDNA&) = delete;

    // Posts the document in `Dae` (its entries, each followed by CR LF, as
    // ISO-8859-1 bytes) as the file `tipo` + ".xml" of a web form, zipped for
    // "TELEDESP", "MANIF" and "DSCA". `tipo` is looked up in upper case; a type
    // the relay does not serve sends nothing. The user and password travel in
    // the User-Agent. `Desa` (or the per-program "DESA" = 1) asks for the
    // customs test environment.
    // Returns the answer text (decoded by its XML declaration, texto_de_xml)
    // when the relay answered 200 with something that is not a web page;
    // otherwise "". Afterwards `httpRes` holds the status
    // and `ResponseStream` the bytes received. A call made while another one
    // waits (from a timer) returns "" at once and changes nothing.
    QString RequestSoapDna(const QString& tipo, const QStringList& Dae, const QString& username,
                           const QString& password, bool Desa);

    // Whether copies of requests and answers are kept (the per-program integer
    // "SAVEREQUESTWS" is 1; it is created as 0 when missing).
    bool salvar_intercambio();
    // Writes `lista` as `tipo`_`sufijo`.xml into the copies' folder when copies
    // are kept; a folder that cannot be created is reported and nothing is
    // written.
    void salvo_intercambio(const QString& sufijo, const QString& tipo, const QStringList& lista);

    // ---- the pieces of a request
    // The relay's path of a type ("/soap/ascourier.exe"); "" when the relay
    // does not serve it. Letter case of `tipo` does not matter.
    static QString doy_camino(const QString& tipo);
    // "TELEDESP", "MANIF" and "DSCA" travel zipped.
    static bool va_comprimido(const QString& tipo);
    // "BASIC " + Base64 of user ":" password when both are set after
    // trimming; else "Quendari".
    static QString doy_agente(const QString& username, const QString& password);
    // The address of a type; "" for a type the relay does not serve.
    static QString doy_direccion(const QString& tipo, bool desa);
    // The entries, each followed by CR LF, as ISO-8859-1 bytes.
    static QByteArray doy_texto(const QStringList& lineas);
    // A zip archive holding one entry `nombre` with `contenido`; empty when
    // it cannot be built.
    static QByteArray comprimo(const QString& nombre, const QByteArray& contenido);

    int httpRes = 0;
    QByteArray ResponseStream;
    // kept between calls: it holds the User-Agent and content type of the last
    // request, and the proxy and authorities read at creation
    std::unique_ptr<THttpsClient> pag;

private:
    bool ocupado_ = false;
};

namespace g {
extern TSoapDNA* SoapDNA;
}

} // namespace korvanda
