#pragma once
// The maker's web services: print-out templates, the numbered database
// updates, the notice of new versions, the look-up URLs of manifest data and
// stock movements, and the support tool's download from the maker's file
// server. Every request goes through THttpsClient and never raises; a failure
// shows as an empty result.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace korvanda {

class THttpsClient;
class TEsperaTrabajo;

// The maker's host when the per-program value "HOST_SERVICIOS" is empty.
inline constexpr char HOST_SERVICIOS_DEFECTO[] = "servicios.quendari.com.uy";

// The maker's host ("name" or "name:port"): the per-program value
// "HOST_SERVICIOS", or HOST_SERVICIOS_DEFECTO. Every service and the file
// server are reached there.
QString doy_host_servicios();

// The URL of a service on the maker's host: `esquema` "http" or "https",
// `camino` the path and its query, every value already through
// codifico_valor_url. Every URL of the maker's services is built here.
QString servicio(const QString& esquema, const QString& camino);

// A query value as it goes into a URL: its Windows-1252 bytes (what the
// maker's services have always read), percent-encoded.
QString codifico_valor_url(const QString& valor);

// Why the last request of `cliente` to a service (the maker's or an outside
// look-up) gave nothing usable, and what the user can do about it, in a few
// sentences for a message box or a row of a list: no connection (host not
// found, connection refused), no answer in time, a secure connection that
// failed, or the status of an answer other than 200. `host` names the server
// (the maker's when empty). Empty after a success. Every caller of a service
// tells its failures with this and respuesta_ilegible.
QString falla_servicio(const THttpsClient& cliente, const QString& host = QString());
// The same for an answer that arrived (status 200) but cannot be read;
// `detalle` says what is wrong with it ("no es un documento XML").
QString respuesta_ilegible(const QString& detalle, const QString& host = QString());

// Seconds a download the clerk waits for may take in all, every request of
// it together: a service that drips a byte at a time must not hold a window
// one request's time-out after another.
inline constexpr int kTiempoDescarga = 120;

// Told how far a download went (parts done of `total`; 0 of 0 while what
// comes is not counted), some 20 times a second while a request waits;
// false cancels the download.
using TAvanceDescarga = std::function<bool(int hechas, int total)>;

// The wait of one download (one request or many): one total time for the
// whole of it, and a way to cancel it at any moment. Every download the
// clerk waits for is made through one: each of its requests is prepared by
// preparo(), which gives the client what is left of the total time and has
// it ask, while it waits, whether to go on.
//
// Made over a window, it shows the bar of a wait (TEsperaTrabajo) titled as
// the window, reading "Descargando <que>...", whose Cancelar stops the
// request waiting at once; while it is up the clerk can click nothing else of
// the program (a run without windows has no bar, and the total time all the
// same). Made with an `avance` function instead, no bar is shown and the
// function decides.
class TEsperaDescarga {
public:
    // `que` names the service in the bar and in motivo(): "las plantillas
    // HTML", "los tipos de cambio".
    TEsperaDescarga(QWidget* ventana, const QString& que, int segundos = kTiempoDescarga);
    TEsperaDescarga(const TAvanceDescarga& avance, const QString& que, int segundos = kTiempoDescarga);
    ~TEsperaDescarga();
    TEsperaDescarga(const TEsperaDescarga&) = delete;
    TEsperaDescarga& operator=(const TEsperaDescarga&) = delete;

    // Before each request of the download: false, and nothing is to be
    // asked, once it was cancelled or its time is up. The client keeps the
    // time it was given: it is the download's own.
    bool preparo(THttpsClient& cliente);
    // preparo() and `pedido`, one request of `cliente` (a post to a signer,
    // to the relay): true when an answer of status 200 arrived; else
    // motivo() says why. The client's own time and progress are as before
    // afterwards. Nothing is asked once cancelled or out of time.
    bool pido(THttpsClient& cliente, const std::function<void()>& pedido);
    // pido() a GET of `url`, its body in `salida`.
    bool descargo(THttpsClient& cliente, const QString& url, QByteArray& salida);
    // `hechas` parts of `total` are done; false once cancelled.
    bool avance(int hechas, int total);
    bool cancelada() const { return cancelada_; }
    // Its total time ran out (checked by preparo and motivo).
    bool agotada() const;
    int segundos() const { return segundos_; }
    // Takes the bar down (before a message about the download); what it
    // knows stays.
    void cierro();
    // Why the last request of `cliente` gave nothing, naming the service:
    // cancelled, out of the download's total time, or falla_servicio.
    // Empty after a success.
    QString motivo(const THttpsClient& cliente) const;

private:
    bool sigo();
    QString que_;
    int segundos_;
    qint64 inicio_ms_;
    TAvanceDescarga avance_;
    std::unique_ptr<TEsperaTrabajo> barra_;
    int hechas_ = 0;
    int total_ = 0;
    bool cancelada_ = false;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

// What a download of the print-out templates did.
struct TDescargaPlantillas {
    QString carpeta;         // where they were written (carpeta_plantillas)
    QStringList guardadas;   // names written into the folder, in list order
    QStringList fallidas;    // "name (cause)" of the known ones not written
    QStringList rechazadas;  // listed names the program does not know, as listed: not fetched
    QString motivo;          // why the list could not be had and what to do (falla_servicio); "" when it came
    bool cancelada = false;  // the user stopped it: what is in `guardadas` was written, nothing after it
    bool agotada = false;    // it took kTiempoDescargaPlantillas: the rest is in `fallidas`
};

// Seconds the whole download of the templates may take, the list and every
// template.
inline constexpr int kTiempoDescargaPlantillas = kTiempoDescarga;

// Fetches the list of templates of `programa` (the program key when empty)
// over https (the certificate verified, with the configured CA file) and
// writes each one into the program's templates folder (carpeta_plantillas).
// Only the names the print-outs read (es_nombre_plantilla) are fetched; any
// other is refused and named in `rechazadas`. Only answers with status 200
// and a body of at most kTopePlantilla bytes are written, each whole or not
// at all, replacing (never following) a link of that name.
// The whole download takes at most `segundos`; `avance` is told how it goes
// and may cancel it.
TDescargaPlantillas descargo_html_programa(const QString& programa = QString(), const TAvanceDescarga& avance = {},
                                           int segundos = kTiempoDescargaPlantillas);
// The same within `espera` (templates done of those listed; 0 of 0 while the
// list is fetched).
TDescargaPlantillas descargo_html_programa(const QString& programa, TEsperaDescarga& espera);

// The number of the latest database update; 0 when the request fails, the
// status is not 200 or the answer does not begin with a number. Then
// `motivo`, when given, says why and what to do (falla_servicio; empty when
// a number came).
int doy_ultima_version(const QString& programa = QString(), QString* motivo = nullptr);

// The script of update `n`, one statement per line (a byte-order mark decides
// the encoding, else Windows-1252). False, with an empty list, when the
// request fails or the status is not 200; then `motivo`, when given, says why.
bool doy_lista_actualizacion(int n, QStringList& lista, const QString& programa = QString(), QString* motivo = nullptr);

// Shows the page of news of this version ("Actualizaciones"), unless
// `solo_si_nueva` and the user already asked not to see it for this version
// ("VersionNotificada"). At start-up (`solo_si_nueva`) a page that cannot be
// fetched shows nothing: the answer is then why, for the caller to show
// quietly; otherwise it is empty.
QString aviso_version_nueva(bool solo_si_nueva);

// Look-up URLs, trimmed, with every value percent-encoded.
QString url_conocimiento(const QString& num_manif, const QString& recinto, const QString& arribo,
                         const QString& conoc, const QString& lin, const QString& tipo_manif);
// The year is written with at least four digits; an empty URL when it is not
// a number.
QString url_movimiento_stock(const QString& depo, const QString& num_mov, const QString& ano);

// The parcel-count service: parcels sent to a document number in a year.
QString url_cantidad_encomiendas(const QString& documento, const QString& ano);
// The exchange-rate service: the rates of a day, as a fixed-width text.
QString url_tipo_cambio(const QDate& fecha);

// The count the service gives for a document and year, trimmed; false when
// the request fails, the status is not 200 or the answer is not a whole
// number (`cantidad` is then empty, and `motivo`, when given, says why).
// The request is one of `espera`'s when given (a list of documents), else
// one of its own.
bool doy_cantidad_encomiendas(const QString& documento, const QString& ano, QString& cantidad, QString* motivo = nullptr,
                              TEsperaDescarga* espera = nullptr);
// The rates of a day as the service writes them; false with the reason and
// what to do (falla_servicio).
bool descargo_tipos_cambio(const QDate& fecha, QString& texto, QString& motivo);

} // namespace korvanda
