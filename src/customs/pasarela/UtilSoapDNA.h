#pragma once
// The client of the maker's relay service: every signed customs document is
// posted there as an uploaded file, and the relay answers with the customs
// authority's answer in the same call.
//
// RequestSoapDna never raises and never shows a message for a failed post: the
// caller gets the answer text (empty when no customs answer came) and
// `httpRes` the HTTP status (0 when no answer arrived at all). The relay
// cursor is shown while the call runs and taken away on every way out.

#include "DBobj.h"
#include "QndQuery.h"
#include "XmlDoc.h"
#include "x509cert.h"

#include <QByteArray>
#include <QCursor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace korvanda {

class THttpsClient;

// What the settings' relay server shows while empty: an example only, never
// a server anything is sent to.
inline constexpr char HOST_RELAY_DEFECTO[] = "relay.quendari.com.uy";

// Where the user sets the relay's server, as the send windows name it.
inline constexpr char DONDE_HOST_RELAY[] = "Configuracion > Envios a DNA > Servidor";

// The relay's host ("name" or "name:port"): the per-program value
// "HOST_RELAY", trimmed; empty when none is set, and then nothing is posted
// (the post fails naming DONDE_HOST_RELAY). Every post to the relay goes there.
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

// ---- relay gateway (UtilSoapDNA_pasarela.cpp)
// A failure of the gateway's side (its database, its folders, a request it
// cannot read), with the message to show.
class EPasarela : public std::runtime_error {
public:
    explicit EPasarela(const QString& mensaje);
    QString Message;
};

// A customs web service as the gateway describes it.
struct TServicioWeb {
    QString detalle, direccion, aplicacion, wsdl, Service, Port;
};

// The gateway's SOAP client: where its WSDL is and who it is.
struct TClienteSoap {
    QString WSDLLocation;
    QString UserName;
    QString Password;
};

// What the gateway reads of an incoming web request.
struct TPeticionWeb {
    QString Authorization; // the header's value ("Basic <Base64 of user:password>")
};

// The gateway's root folder (a folder per exchange type, "cert" with the
// declarants' PFX files): the per-program value "DIR_SOAPDNA", or "soapdna"
// in the program's user data folder.
QString doy_dir_soapdna();
// ---- end relay gateway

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
    // The last call did post to the relay (pag's failure, if any, is its own).
    bool posteado = false;
    // kept between calls: it holds the User-Agent and content type of the last
    // request and the proxy read at creation; the authorities are read again
    // at every request
    std::unique_ptr<THttpsClient> pag;

    // ==== relay gateway operations (UtilSoapDNA_pasarela.cpp) ====
    // They work on the relay's own database (data source `origen_ws`,
    // opened on first use with its own user; the shared connection
    // parameters are not touched) and on doy_dir_soapdna(). Without that
    // database the look-ups and GetXmlStatus raise EPasarela.

    // Checks an incoming request (Base64 of the declaration): 0 when it may
    // go on; -1 not XML (or not Base64), -2 no root, -3/-4 exchange code
    // missing/empty, -6/-7 declarant's document kind/number missing, -9 no
    // certificate in its signature, -10 declarant not enabled, -11 declarant
    // without certificate serial, -12 client not authorised, -14 declarant's
    // PFX missing or refused. `DAE` and `_dae` get the request's text
    // escaped once.
    int GetXmlStatus(const QString& req, QString& DAE);
    // The answer document of a status (ISO-8859-1 declaration, CR LF lines,
    // every value escaped); "" for a status it does not know.
    QString XmlError(int status);
    // The request (Base64) signed again with the declarant's certificate,
    // unless the declarant signed it or the authorisation asks for the
    // client's signature (tipo_de_firma 1). Raises EPasarela when it is not
    // Base64, EFirma when the signature fails.
    QString SignDae(const QString& dae);
    // Files a received message in "mensajes" and returns its id.
    int GetIdMensaje(const QString& hash, int intercambio);
    // Numbers and files the request "IN" + 14-digit id + ".xml" under
    // <root>/<tipo>/<yyyyMMdd> (or <root>/<tipo>); EPasarela when it cannot.
    void salvo_archivo_in(const QString& DAE, const QString& tipo);
    void salvo_archivo_in_DNA(const QStringList& l, const QString& tipo);
    void salvo_archivo_out(const QString& DAE, const QString& tipo);
    // The text inside Body/x/y of a SOAP answer; "error" when it is not XML,
    // "" without a body.
    QString ExtractResponse(const QString& source);
    // The file's bytes in Base64; EPasarela when it cannot be read.
    QString GetTestFile(const QString& archivo);
    // The customs user: from the request's Basic authorisation, else
    // "aduana.ini" [CONFIGSOAP] USER/PASS; then `userok` tells whether the
    // WSDL answers (TLS verified, status 200) with a SOAP envelope, fetched as
    // a download the clerk waits for (TEsperaDescarga: its total time, a bar
    // and Cancelar).
    void setSoapuserPass(TClienteSoap& soap, const TPeticionWeb* request);
    // Rewrites the SOAP client's request for the customs service `Request`.
    void ConfigRequest(const QString& Request, QByteArray& SOAPRequest);
    void Get_Certificate_Data(const QString& Rut, QString& PfxFile, QString& Pfxpass);
    QString sha1ENC(const QString& Input);

    bool existe_declarante(int tipo_doc, const QString& nro_doc, int intercambio);
    QString doy_certserial_declarante(int tipo_doc, const QString& nro_doc, int intercambio);
    int doy_id_declarante(const QString& serial);
    QString doy_pfxfile(int id);
    QString doy_pfxpass(int id);
    int doy_id_cliente(const QString& serial);
    bool existe_autorizacion(int declarante, int cliente, int intercambio);
    int doy_tipo_firmado(int declarante, int cliente, int intercambio);
    int doy_id_intercambio(const QString& nombre);
    // The exchange's number by type ("COURIER" 14, "CONVALIDA" 11...); 0
    // for a type it does not know.
    static int doy_codigo_intercambio(const QString& tipo);
    // kind 1 a declarant's certificate, 2 a client's.
    void actualizo_vencimiento(int tipo, const QString& serial, const QDateTime& fecha);

    // The query on the relay's database, connecting the first time.
    TQndQuery& consulta_ws();
    QString origen_ws = QStringLiteral("WS");

    TXmlDoc xml;
    TServicioWeb Datos;
    QString _dae;
    int tipo_doc = 0;
    QString nro_doc;
    std::unique_ptr<DBConn> base;
    std::unique_ptr<TQndQuery> Cons;
    std::unique_ptr<TX509Signer> Sign = std::make_unique<TX509Signer>();
    TClienteSoap Soap;
    int id_mensaje = 0, codintercambio = 0, coddecla = 0, codcliente = 0;
    bool notificado = false;
    bool userok = false;
    QString Intercambio;
    std::unique_ptr<TX509Certificate> cert;
    std::unique_ptr<TX509Certificate> certDecla = std::make_unique<TX509Certificate>();
    QString sn_decla, sn_cliente, sn_mensaje;
    QStringList log;
    int tipo_de_firma = 0;
    QString userdna, passdna;
    // ==== end relay gateway operations ====

private:
    bool ocupado_ = false;
};

namespace g {
extern TSoapDNA* SoapDNA;
}

} // namespace korvanda
