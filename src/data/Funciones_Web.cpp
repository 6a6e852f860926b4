/*
 * Talks to the program's service host: it builds the request addresses, fetches print-out
 * templates, update scripts, exchange rates and parcel counts, and shows the notice of a new
 * version. Downloads run under a TEsperaDescarga, which holds a single time limit and a single
 * cancelled state for a whole series of requests; preparo has to run before each request so that
 * the client takes the time left and reports its progress. Single look-ups go through descargo_en,
 * which opens a wait of its own when the caller brings none. A failure becomes a Spanish sentence
 * in falla_servicio or respuesta_ilegible and travels back through a `motivo`, while the template
 * download reports name by name in its result.
 */
#include "Funciones_Web.h"

#include "ArchivosSalida.h"
#include "Codificacion.h"
#include "EsperaTrabajo.h"
#include "Funciones_Generales.h"
#include "HttpsClientX.h"
#include "PageBuffer.h"
#include "Registro.h"
#include "cou_configuracion.h"

#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <optional>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace korvanda {

// The setting is asked for on each call and nothing is kept here. One that is missing or holds
// only blanks falls back to the built-in host.
QString doy_host_servicios()
{
    const QString host = leo_valor_programa(QStringLiteral("HOST_SERVICIOS")).trimmed();
    return host.isEmpty() ? QString::fromLatin1(HOST_SERVICIOS_DEFECTO) : host;
}

// The value is percent-encoded from its Windows-1252 bytes, not from UTF-8: "ñ" travels as %F1 and
// not as %C3%B1, and a blank as %20. "&", "=" and "+" are encoded too, so a value cannot end its
// parameter or start another. The result is plain ASCII, so fromLatin1 loses nothing.
QString codifico_valor_url(const QString& valor)
{
    return QString::fromLatin1(a_win1252(valor).toPercentEncoding());
}

// `camino` is appended as it stands: it must begin with "/" and have its values already passed
// through codifico_valor_url, because encoding the finished address would also encode its
// separators.
QString servicio(const QString& esquema, const QString& camino)
{
    return esquema + QStringLiteral("://") + doy_host_servicios() + camino;
}

// An empty name stands for the running program's own key, so callers can leave the argument out.
static QString programa_o_clave(const QString& programa)
{
    return programa.isEmpty() ? doy_clave_programa() : programa;
}

// The program's own four-part version.
static QString version_programa()
{
    return doy_version(4);
}

// The cause alone (the first line of falla_servicio), for a name in a list.
static QString causa_servicio(const THttpsClient& cliente)
{
    // Relies on falla_servicio putting the cause before the first line break and the advice after
    // it. The final point goes because callers write the cause inside parentheses after a name.
    QString c = falla_servicio(cliente).section(QLatin1Char('\n'), 0, 0);
    if (c.endsWith(QLatin1Char('.')))
        c.chop(1);
    return c;
}

// ------------------------------------------------------------ downloads

TEsperaDescarga::TEsperaDescarga(QWidget* ventana, const QString& que, int segundos)
    : que_(que), segundos_(qMax(1, segundos)), inicio_ms_(QDateTime::currentMSecsSinceEpoch())
{
    // shown once a request keeps the clerk waiting, not for each quick one;
    // a run without windows (a tool, the gateway alone) keeps the total time
    // and has no bar to show
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        barra_ = std::make_unique<TEsperaTrabajo>(ventana, QStringLiteral("Descargando %1...").arg(que), 500);
}

// The form without a bar: progress and cancelling go through `avance`, and with an empty one
// nothing here can cancel. The time runs from construction, not from the first request, and a
// limit below one second is raised to 1.
TEsperaDescarga::TEsperaDescarga(const TAvanceDescarga& avance, const QString& que, int segundos)
    : que_(que), segundos_(qMax(1, segundos)), inicio_ms_(QDateTime::currentMSecsSinceEpoch()), avance_(avance)
{
}

// Progress callbacks left in a client hold their own copy of this pointer. Once it reads false
// they answer "go on" without touching the destroyed object.
TEsperaDescarga::~TEsperaDescarga()
{
    *vivo_ = false;
}

// Takes the bar away before the object ends. The time limit and a cancel already heard stay in
// force, and sigo can still be called.
void TEsperaDescarga::cierro()
{
    barra_.reset();
}

// Widened to 64 bits before multiplying, since a limit of 3,000,000 seconds is 3,000,000,000 ms,
// beyond an int. Reaching the limit exactly already counts as out of time.
bool TEsperaDescarga::agotada() const
{
    return QDateTime::currentMSecsSinceEpoch() - inicio_ms_ >= qint64(segundos_) * 1000;
}

// True while the download may go on. It is called between requests and, through the client's
// progress callback, during them, so a cancel is noticed at both moments. It does not look at the
// time limit; preparo does that.
bool TEsperaDescarga::sigo()
{
    // A cancel is final: once heard, neither the bar nor the callback is asked again, and every
    // later step of the same wait is refused.
    if (cancelada_)
        return false;
    if (barra_) {
        // Cancelar is heard here, while the request waits
        cancelada_ = !barra_->avance(hechas_, total_,
                                     total_ > 0 ? QStringLiteral("Descargando %1 (%2 de %3)...").arg(que_).arg(hechas_).arg(total_)
                                                : QString());
    } else if (avance_ && !avance_(hechas_, total_)) {
        cancelada_ = true;
    }
    return !cancelada_;
}

// The counts are stored first because sigo shows them, also later while a request is under way. A
// total of 0 means the number is not known yet, and the bar then gets no "k of n" text.
bool TEsperaDescarga::avance(int hechas, int total)
{
    hechas_ = hechas;
    total_ = total;
    return sigo();
}

// Readies the client for one request. False has two causes, a cancel or no time left; callers tell
// them apart with cancelada().
bool TEsperaDescarga::preparo(THttpsClient& cliente)
{
    if (!sigo())
        return false;
    // What is left is rounded up to whole seconds below, so 1,200 ms give 2 and a last millisecond
    // still gives 1 instead of 0. The client's own limit wins when shorter: with 45,000 ms left
    // and a client set to 10 seconds, the request gets 10. In a series on the same client the
    // limit can therefore only stay or shrink.
    const qint64 queda_ms = qint64(segundos_) * 1000 - (QDateTime::currentMSecsSinceEpoch() - inicio_ms_);
    if (queda_ms <= 0)
        return false;
    // each request takes what is left of the whole download's time
    cliente.TiempoTotal = int(qMin<qint64>((queda_ms + 999) / 1000, cliente.TiempoTotal));
    // a client kept beyond this wait goes on without it
    cliente.Progreso = [this, vivo = vivo_](qint64) { return *vivo ? sigo() : true; };
    return true;
}

// The order matters: a cancel also ends the request as a failure of the client, so it is looked at
// first and told as the user's decision.
QString TEsperaDescarga::motivo(const THttpsClient& cliente) const
{
    if (cancelada_)
        return QStringLiteral("Se canceló la descarga de %1.").arg(que_);
    // out of time between two requests (the last one came) or within one
    const bool sin_tiempo = cliente.UltimaFalla() == TFallaHttp::Ninguna || cliente.UltimaFalla() == TFallaHttp::TiempoAgotado;
    // Time is blamed only when the client reports no failure or a timeout of its own. A request
    // that failed for another reason, a TLS error for instance, keeps that reason even if the
    // limit has passed meanwhile. After a timeout within a request, the client's explanation
    // follows on a new line.
    if (agotada() && sin_tiempo)
        return QStringLiteral("La descarga de %1 superó sus %2 segundos: no se completó.").arg(que_).arg(segundos_)
             + (cliente.UltimaFalla() == TFallaHttp::Ninguna ? QString() : QLatin1Char('\n') + falla_servicio(cliente));
    return falla_servicio(cliente);
}

// Runs `pedido`, which must use this same client, under the wait's limits. When preparo refuses,
// `pedido` is not called at all.
bool TEsperaDescarga::pido(THttpsClient& cliente, const std::function<void()>& pedido)
{
    // a client kept for other requests (a window's, the relay's) gets its
    // own time and progress back after this one
    struct TDevuelvo {
        // Holds the client by reference and its two settings by value, taken before preparo
        // overwrites them.
        THttpsClient& c;
        int tiempo;
        std::function<bool(qint64)> progreso;
        ~TDevuelvo()
        {
            // Runs on every way out, a refused preparo and an exception included, so the client
            // never keeps a shortened limit or this wait's callback.
            c.TiempoTotal = tiempo;
            c.Progreso = std::move(progreso);
        }
    } devuelvo{cliente, cliente.TiempoTotal, cliente.Progreso};
    if (!preparo(cliente))
        return false;
    pedido();
    // Both are needed: a cancel may be heard although the answer came whole, and it still counts
    // as not done.
    return cliente.exito() && !cancelada_;
}

// Emptied first, so that a request refused before it starts does not leave an earlier answer's
// bytes behind.
bool TEsperaDescarga::descargo(THttpsClient& cliente, const QString& url, QByteArray& salida)
{
    salida.clear();
    return pido(cliente, [&] { cliente.Get(url, salida); });
}

// A GET of a download: within `espera` when the caller has one (a list of
// look-ups), else within one of its own over the active window. False with
// `motivo` set when no answer of status 200 came.
static bool descargo_en(TEsperaDescarga* espera, const QString& que, THttpsClient& cliente, const QString& url,
                        QByteArray& salida, QString& motivo)
{
    // Declared in the outer scope so that a wait created here is still alive when its motivo is
    // asked for below. It stays empty when the caller's wait is used, whose remaining time then
    // covers this request as well.
    std::optional<TEsperaDescarga> propia;
    if (!espera)
        espera = &propia.emplace(QApplication::activeWindow(), que);
    const bool llego = espera->descargo(cliente, url, salida);
    motivo = llego ? QString() : espera->motivo(cliente);
    return llego;
}

// ------------------------------------------------------------ templates

TDescargaPlantillas descargo_html_programa(const QString& programa, const TAvanceDescarga& avance, int segundos)
{
    // Wraps the callback in a wait that lasts for the whole download, the list and every template
    // together, and leaves the work to the overload below.
    TEsperaDescarga espera(avance, QStringLiteral("las plantillas HTML"), segundos);
    return descargo_html_programa(programa, espera);
}

// Fetches the list of names and then each template. `motivo` tells why the download could not
// start or go on as a whole; trouble with one name goes to `fallidas` and the loop continues. A
// cancel ends at once, and what `guardadas` already lists stays on disk.
TDescargaPlantillas descargo_html_programa(const QString& programa, TEsperaDescarga& espera)
{
    TDescargaPlantillas r;
    r.carpeta = carpeta_plantillas();
    const QString prog = programa_o_clave(programa);
    // over https, the certificate verified: what arrives is what every
    // later print-out shows
    THttpsClient cliente;
    const QString agotada = QStringLiteral("no se descargó: la descarga entera superó sus %1 segundos").arg(espera.segundos());
    // The call with 0, 0 gives the user a chance to cancel before anything is asked for. After a
    // refusal the cause is either the cancel or the time, so one flag follows from the other.
    if (!espera.avance(0, 0) || !espera.preparo(cliente)) {
        r.cancelada = espera.cancelada();
        r.agotada = !r.cancelada;
        if (r.agotada)
            r.motivo = espera.motivo(cliente);
        return r;
    }
    cliente.Get(servicio(QStringLiteral("https"), QStringLiteral("/ws/htmlxprog.exe?programa=") + codifico_valor_url(prog)));
    // Looked at before the client's outcome, because a cancelled request also counts as failed and
    // would be reported as a fault of the service.
    if (espera.cancelada()) {
        r.cancelada = true;
        return r;
    }
    if (!cliente.exito()) {
        r.motivo = espera.motivo(cliente);
        return r;
    }
    QStringList nombres;
    separo_lineas(cliente.OutputString(), nombres);
    // The accepted names, each once and in the order of the list. Its size is the total shown, so
    // blank, repeated and refused names do not count.
    QStringList pedidas;
    for (const QString& nombre : std::as_const(nombres)) {
        if (nombre.isEmpty() || pedidas.contains(nombre))
            continue;
        // The list names what to fetch, never where it goes: a name the
        // print-outs do not read (a shell's start-up file, a name with a
        // folder in it, one of the program's own data files) is refused.
        if (!es_nombre_plantilla(nombre)) {
            if (!r.rechazadas.contains(nombre))
                r.rechazadas << nombre;
            continue;
        }
        pedidas << nombre;
    }
    // An empty list is no failure: it returns without a motive and without creating the folder,
    // and `rechazadas` still tells what was turned down.
    if (pedidas.isEmpty())
        return r;
    if (!QDir().mkpath(r.carpeta)) {
        r.motivo = QStringLiteral("No se pudo crear la carpeta de las plantillas %1.").arg(QDir::toNativeSeparators(r.carpeta));
        return r;
    }
    // Set only now, so the cap applies to each template and not to the list fetched above with the
    // same client.
    cliente.TopeRespuesta = kTopePlantilla;
    const int total = int(pedidas.size());
    int hechas = 0;
    for (const QString& nombre : std::as_const(pedidas)) {
        // told as the k-th of them while it arrives
        if (!espera.avance(++hechas, total)) {
            r.cancelada = true;
            return r;
        }
        // Once time has run out the loop still walks the remaining names without asking for them,
        // so that each is reported. With ten names and the limit reached before the seventh, names
        // 7 to 10 end in `fallidas`.
        if (r.agotada || !espera.preparo(cliente)) {
            if (espera.cancelada()) {
                r.cancelada = true;
                return r;
            }
            r.agotada = true;
            r.fallidas << nombre + QStringLiteral(" (") + agotada + QLatin1Char(')');
            continue;
        }
        cliente.Get(servicio(QStringLiteral("https"), QStringLiteral("/ws/htmlxprog.exe/html?programa=")
                                                        + codifico_valor_url(prog) + QStringLiteral("&html=")
                                                        + codifico_valor_url(nombre)));
        // Checked before anything is written, so a template cut off by the cancel leaves the file
        // on disk as it was.
        if (espera.cancelada()) {
            r.cancelada = true;
            return r;
        }
        // an error page or an empty answer must not replace a good template
        if (!cliente.exito() || cliente.OutputBytes().isEmpty()) {
            r.fallidas << nombre + QStringLiteral(" (")
                              + (cliente.exito() ? QStringLiteral("respuesta vacia") : causa_servicio(cliente))
                              + QLatin1Char(')');
            continue;
        }
        // a template's own bytes (Windows-1252), ended by a line break; a
        // picture as it came
        QByteArray datos = cliente.OutputBytes();
        if (nombre.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
            datos += "\r\n";
        // whole or not at all, and a link under the name is replaced, never
        // written through
        QString error;
        if (escribo_entero(r.carpeta + QLatin1Char('/') + nombre, datos, error))
            r.guardadas << nombre;
        else
            r.fallidas << nombre + QStringLiteral(" (") + error + QLatin1Char(')');
    }
    // Last report of the count; its answer is ignored because nothing is left to cancel.
    espera.avance(hechas, total);
    return r;
}

static QString host_o_servicios(const QString& host)
{
    return host.isEmpty() ? doy_host_servicios() : host;
}

// Closing advice for failures that may pass by themselves. Those that need a change in the
// settings or a permission carry their own text.
static const QString kReintente = QStringLiteral("Intente de nuevo mas tarde; si se repite, avise al soporte del programa.");

// Explains the client's last request, or answers "" when it succeeded, so callers can test the
// text itself. Except for a cancel, the cause stands on the first line and the advice after the
// break; causa_servicio cuts at that break, so new texts must keep the layout.
QString falla_servicio(const THttpsClient& cliente, const QString& host)
{
    if (cliente.exito())
        return {};
    const QString h = host_o_servicios(host);
    const QString detalle = cliente.motivo_falla();
    const QString entre = detalle.isEmpty() ? QString() : QStringLiteral(" (") + detalle + QLatin1Char(')');
    // Failures of the transport come first, since they have no HTTP status to explain. Only
    // Ninguna leaves the switch and goes on to the status.
    switch (cliente.UltimaFalla()) {
    case TFallaHttp::Conexion:
        return QStringLiteral("No hay conexion con el servidor ") + h + entre
             + QStringLiteral(".\nVerifique que este equipo tenga conexion a internet. Si la tiene, el servicio no esta "
                              "disponible ahora: ")
             + kReintente;
    case TFallaHttp::TiempoAgotado:
        return QStringLiteral("El servidor ") + h + QStringLiteral(" no respondio a tiempo") + entre
             + QStringLiteral(".\nPuede estar sobrecargado, o la conexion de este equipo ser lenta. ") + kReintente;
    case TFallaHttp::Tls:
        return QStringLiteral("No se pudo establecer una conexion segura con ") + h + entre
             + QStringLiteral(".\nVerifique la fecha y la hora de este equipo y, si la oficina usa un archivo de "
                              "autoridades propio (CA) en la configuracion, que sea el correcto. Si todo esta bien, "
                              "avise al soporte del programa.");
    case TFallaHttp::Transferencia:
        return QStringLiteral("La comunicacion con ") + h + QStringLiteral(" se corto antes de terminar") + entre
             + QStringLiteral(".\nVerifique la conexion a internet de este equipo. ") + kReintente;
    case TFallaHttp::Cancelada:
        return QStringLiteral("El pedido a ") + h + QStringLiteral(" se cancelo") + entre + QLatin1Char('.');
    case TFallaHttp::Acceso:
    case TFallaHttp::Url:
        return QStringLiteral("No se pudo hacer el pedido a ") + h + entre
             + QStringLiteral(".\nAvise al soporte del programa: la direccion o el acceso del servicio no son validos.");
    case TFallaHttp::Ninguna:
        break;
    }
    // The codes with advice of their own are tested first; what matches none, a 400 for example,
    // ends in the general text. A 503 reads "fallo al atender el pedido (respuesta HTTP 503)".
    const int estado = cliente.httpRes();
    const QString respuesta = QStringLiteral(" (respuesta HTTP %1)").arg(estado);
    if (estado == 401 || estado == 403)
        return QStringLiteral("El servidor ") + h + QStringLiteral(" rechazo el pedido") + respuesta
             + QStringLiteral(".\nLa oficina o este equipo no estan habilitados para el servicio: consulte al soporte "
                              "del programa.");
    if (estado == 404)
        return QStringLiteral("El servicio no existe en el servidor ") + h + respuesta
             + QStringLiteral(".\nEl servidor de servicios configurado puede no ser el correcto: consulte al soporte "
                              "del programa.");
    if (estado >= 500)
        return QStringLiteral("El servidor ") + h + QStringLiteral(" fallo al atender el pedido") + respuesta
             + QStringLiteral(".\nEl problema esta en el servidor, no en este equipo. ") + kReintente;
    return QStringLiteral("El servidor ") + h + QStringLiteral(" dio una respuesta inesperada") + respuesta
         + QStringLiteral(".\n") + kReintente;
}

// For an answer that arrived well but whose content makes no sense. falla_servicio would give ""
// there, because to the client the request succeeded.
QString respuesta_ilegible(const QString& detalle, const QString& host)
{
    return QStringLiteral("El servidor ") + host_o_servicios(host) + QStringLiteral(" respondio algo que no se puede leer")
         + (detalle.isEmpty() ? QString() : QStringLiteral(" (") + detalle + QLatin1Char(')')) + QStringLiteral(".\n")
         + kReintente;
}

// ------------------------------------------------------------ updates

int doy_ultima_version(const QString& programa, QString* motivo)
{
    // Cleared at the start so that an old text is not taken for this call's failure. Without a
    // pointer the caller only gets the 0.
    if (motivo)
        motivo->clear();
    THttpsClient cliente;
    // over https, the certificate verified: what the update service names
    // decides which scripts run on the office database
    QByteArray bytes;
    QString falla;
    if (!descargo_en(nullptr, QStringLiteral("el numero de la ultima actualizacion"), cliente,
                     servicio(QStringLiteral("https"), QStringLiteral("/ws/update.exe?PROGRAMA=")
                                                         + codifico_valor_url(programa_o_clave(programa))),
                     bytes, falla)) {
        if (motivo)
            *motivo = falla;
        return 0;
    }
    const QString r = cliente.OutputString();
    // Takes the number at the very start of the answer, after blanks or tabs, and ignores what
    // follows: "  118 ok" gives 118. Text or a line break ahead of it is no match.
    static const QRegularExpression numero(QStringLiteral("^[ \\t]*([+-]?\\d+)"));
    const auto m = numero.match(r);
    if (!m.hasMatch()) {
        if (motivo)
            *motivo = respuesta_ilegible(QStringLiteral("sin numero de actualizacion"));
        return 0;
    }
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    // The pattern takes any count of digits, so toInt can still fail; a number beyond int's range
    // answers 0.
    return ok ? n : 0;
}

// Text loading as the class library did it: a byte-order mark decides, else
// the ANSI code page; lines end at CR LF, LF or CR.
static QStringList lineas_de(const QByteArray& bytes)
{
    QString texto;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        texto = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        texto = QStringDecoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom).decode(bytes);
    else
        texto = de_win1252(bytes);
    // The pair goes first. Were lone CRs replaced before it, each CR LF would become two breaks
    // and put an empty line after every real one.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lineas = texto.split(QLatin1Char('\n'));
    // "a\r\nb\r\n" splits into "a", "b" and "", and the last is dropped. Empty input splits into
    // one empty text and so gives an empty list. Only one is removed, so a blank line at the end
    // of the script stays.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast(); // the break after the last line starts no new one
    return lineas;
}

// True with an empty `lista` means that the script came and holds nothing; false means that it did
// not come, and `lista` is then empty too.
bool doy_lista_actualizacion(int n, QStringList& lista, const QString& programa, QString* motivo)
{
    lista.clear();
    if (motivo)
        motivo->clear();
    THttpsClient cliente;
    QByteArray respuesta;
    // Every line of the script runs as SQL on the office database: it comes
    // over https with the server's certificate verified, never plain http.
    QString falla;
    // a script that did not arrive is not an empty script: the caller must
    // not count it as run
    if (!descargo_en(nullptr, QStringLiteral("la actualizacion %1").arg(n), cliente,
                     servicio(QStringLiteral("https"), QStringLiteral("/ws/update.exe?PROGRAMA=")
                                                         + codifico_valor_url(programa_o_clave(programa).toUpper())
                                                         + QStringLiteral("&Act=") + QString::number(n)),
                     respuesta, falla)) {
        if (motivo)
            *motivo = falla;
        return false;
    }
    // Split from the raw bytes and not from the client's text, so that a byte-order mark decides
    // how accents inside the SQL are read.
    lista = lineas_de(respuesta);
    return true;
}

// ------------------------------------------------------------ version notice

// The page as a browser would read it: the charset of the answer's header,
// else of the page itself.
static QString pagina_html(const THttpsClient& cliente)
{
    const QByteArray& bytes = cliente.OutputBytes();
    // The same pattern serves for the header ("text/html; charset=utf-8") and for a page's meta
    // tag, where a quote may come before the name.
    static const QRegularExpression juego(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_.:-]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString charset;
    const auto m = juego.match(cliente.encabezado_respuesta(QStringLiteral("Content-Type")));
    if (m.hasMatch())
        charset = m.captured(1).toLower();
    if (charset.isEmpty()) {
        // Only the first 2048 bytes are searched. Latin-1 turns each byte into one character, so
        // the search works before the real encoding is known.
        const auto en_pagina = juego.match(QString::fromLatin1(bytes.left(2048)));
        if (en_pagina.hasMatch())
            charset = en_pagina.captured(1).toLower();
    }
    // Pages marked ISO-8859-1 are read as Windows-1252, as browsers do: the two differ only in
    // codes 128 to 159, where the latter has curly quotes and the euro sign. Any other charset, or
    // none, is read as UTF-8.
    if (charset == QLatin1String("windows-1252") || charset == QLatin1String("iso-8859-1")
        || charset == QLatin1String("latin1") || charset == QLatin1String("cp1252"))
        return de_win1252(bytes);
    return QString::fromUtf8(bytes);
}

// Shows the notice in a modal window and returns "" once it is closed, or at once when there is
// nothing new. A text comes back only when `solo_si_nueva` is set and the page did not arrive; no
// window is opened then.
QString aviso_version_nueva(bool solo_si_nueva)
{
    const QString version = version_programa();
    const QString notificada = leo_valor_programa(QStringLiteral("VersionNotificada"));
    // Compared for equality, not for order: any version other than the one stored shows the
    // notice, an older one included.
    if (solo_si_nueva && version == notificada)
        return {};
    // Base64 may hold "+", "/" and "=", which mean something else in a query, so the result still
    // goes through codifico_valor_url.
    const QString p = QString::fromLatin1(doy_clave_programa().toUtf8().toBase64());
    const QString url = servicio(QStringLiteral("https"), QStringLiteral("/versiones/web/index.php?p=")
                                                            + codifico_valor_url(p) + QStringLiteral("&v=")
                                                            + codifico_valor_url(version));
    THttpsClient cliente;
    QByteArray bytes;
    QString falla;
    QString html;
    if (descargo_en(nullptr, QStringLiteral("las novedades de esta version"), cliente, url, bytes, falla)) {
        html = pagina_html(cliente);
    } else if (solo_si_nueva) {
        // At start-up a service that is down must not greet the user with an
        // error page at every start: the notice waits for the next one.
        return falla;
    } else {
        // The text is escaped before its line breaks become paragraphs; the other way round the
        // added tags would be escaped and shown as text.
        html = QStringLiteral("<html><body><h3>No se pudo mostrar la pagina</h3><p>")
             + falla.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("</p><p>"))
             + QStringLiteral("</p><p>") + url.toHtmlEscaped() + QStringLiteral("</p></body></html>");
    }

    QDialog ventana(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                 | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    ventana.setObjectName(QStringLiteral("Actualizaciones"));
    ventana.setWindowTitle(QStringLiteral("Actualizaciones"));
    ventana.resize(1033, 616);
    // The layout, the browser and the panel belong to the window, which lives on the stack and
    // deletes them on return. `borrar` belongs to the panel, so it can still be read after exec.
    auto* disposicion = new QVBoxLayout(&ventana);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    auto* navegador = new QTextBrowser(&ventana);
    navegador->setObjectName(QStringLiteral("navegador"));
    navegador->setOpenExternalLinks(true);
    navegador->setHtml(html);
    disposicion->addWidget(navegador, 1);
    auto* panel = new QWidget(&ventana);
    panel->setFixedHeight(40);
    auto* borrar = new QCheckBox(QStringLiteral("No volver a desplegar este mensaje"), panel);
    borrar->setObjectName(QStringLiteral("borrar"));
    // The given size is a minimum: the box grows when the desktop's font needs more room for the
    // text.
    borrar->setGeometry(21, 13, qMax(201, borrar->sizeHint().width()), qMax(17, borrar->sizeHint().height()));
    disposicion->addWidget(panel);
    // move places the top left corner, so half the window is taken from the screen's centre. On a
    // free area of 1920 by 1080 from 0,0 the centres are 959,539 and 516,307, which puts the
    // window at 443,232.
    if (QScreen* pantalla = QGuiApplication::primaryScreen())
        ventana.move(pantalla->availableGeometry().center() - ventana.rect().center());

    // the window has only its close box: it always ends as cancelled
    ventana.exec();
    // Stored only when ticked, and for this version alone: the next one differs from the stored
    // text and is announced again.
    if (borrar->isChecked())
        grabo_valor_programa(QStringLiteral("VersionNotificada"), version);
    return {};
}

// ------------------------------------------------------------ look-up URLs

QString url_conocimiento(const QString& num_manif, const QString& recinto, const QString& arribo,
                         const QString& conoc, const QString& lin, const QString& tipo_manif)
{
    // Only builds the address and sends nothing. Each value is encoded on its own, and an empty
    // one still leaves its parameter in place.
    return servicio(QStringLiteral("http"),
                    QStringLiteral("/ws/wsConoc.exe?Num_Manif=") + codifico_valor_url(num_manif)
                        + QStringLiteral("&Recinto=") + codifico_valor_url(recinto) + QStringLiteral("&Arribo=")
                        + codifico_valor_url(arribo) + QStringLiteral("&Conoc=") + codifico_valor_url(conoc)
                        + QStringLiteral("&Lin=") + codifico_valor_url(lin) + QStringLiteral("&Tipo_Manif=")
                        + codifico_valor_url(tipo_manif))
        .trimmed();
}

// Returns "" when the year is not a whole number, so the caller must check before using the
// address.
QString url_movimiento_stock(const QString& depo, const QString& num_mov, const QString& ano)
{
    bool ok = false;
    const int n = ano.trimmed().toInt(&ok);
    if (!ok)
        return {};
    // The year is padded to four digits with the sign kept apart: "24" gives "0024" and "-5" gives
    // "-0005". It is widened to 64 bits before qAbs because the lowest int has no positive
    // counterpart in an int.
    const QString anio = (n < 0 ? QStringLiteral("-") : QString())
                       + QString::number(qAbs(qint64(n))).rightJustified(4, QLatin1Char('0'));
    return servicio(QStringLiteral("http"), QStringLiteral("/ws/wsMovStock.exe?Depo=") + codifico_valor_url(depo)
                                              + QStringLiteral("&Num_Mov=") + codifico_valor_url(num_mov)
                                              + QStringLiteral("&Ano_Mov=") + anio)
        .trimmed();
}

// Unlike in url_movimiento_stock, the year goes out as received, neither checked nor padded.
QString url_cantidad_encomiendas(const QString& documento, const QString& ano)
{
    return servicio(QStringLiteral("http"), QStringLiteral("/ws/CntEncomiendas.exe?cedula=") + codifico_valor_url(documento)
                                              + QStringLiteral("&ano=") + codifico_valor_url(ano));
}

// An invalid date formats as an empty text, so the address would then carry "Fecha=" without a
// value.
QString url_tipo_cambio(const QDate& fecha)
{
    return servicio(QStringLiteral("http"), QStringLiteral("/ws/tipocamb.exe/gettc?Fecha=")
                                              + codifico_valor_url(fecha.toString(QStringLiteral("yyyyMMdd"))));
}

// The count comes back as text, digits only, so its length is not bound by an integer type. On
// failure `cantidad` is empty. A caller with many documents passes its own `espera`, and all the
// look-ups then share one time limit and one cancel.
bool doy_cantidad_encomiendas(const QString& documento, const QString& ano, QString& cantidad, QString* motivo,
                              TEsperaDescarga* espera)
{
    cantidad.clear();
    if (motivo)
        motivo->clear();
    THttpsClient cliente;
    QByteArray bytes;
    QString falla;
    // The returned bool is not needed, since `falla` is emptied when the answer comes and holds
    // the cause when it does not.
    descargo_en(espera, QStringLiteral("la cantidad de encomiendas"), cliente, url_cantidad_encomiendas(documento, ano), bytes,
                falla);
    const QString respuesta = cliente.OutputString().trimmed();
    // The empty answer is tested apart because all_of is true for an empty range. Comparing with
    // '0' to '9' keeps out digits of other scripts, which isDigit would accept. "12" passes, while
    // "-3", "1.5" or an error page are refused.
    if (falla.isEmpty()
        && (respuesta.isEmpty()
            || !std::all_of(respuesta.begin(), respuesta.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })))
        falla = respuesta_ilegible(QStringLiteral("no es una cantidad"));
    if (!falla.isEmpty()) {
        if (motivo)
            *motivo = falla;
        return false;
    }
    cantidad = respuesta;
    return true;
}

// `motivo` is set on both outcomes, to "" when the answer came. The text is handed over without
// looking into it, so making sense of it is up to the caller.
bool descargo_tipos_cambio(const QDate& fecha, QString& texto, QString& motivo)
{
    texto.clear();
    THttpsClient cliente;
    QByteArray bytes;
    if (!descargo_en(nullptr, QStringLiteral("los tipos de cambio"), cliente, url_tipo_cambio(fecha), bytes, motivo))
        return false;
    texto = cliente.OutputString();
    return true;
}

} // namespace korvanda
