/*
 * Sends customs documents to a relay server over HTTPS and hands back the answer as text,
 * optionally leaving a copy of both directions on disk. A request turns a document type into a
 * relay path, joins the lines into bytes, zips them for some types, posts them and decodes the
 * reply. Raw bytes, status and the posted flag stay in the object after the call, so a caller
 * reads them before the next request resets them. A busy flag shared by calls on the same object
 * turns nested ones away.
 */
#include "UtilSoapDNA.h"

#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "HttpsClientX.h"
#include "Registro.h"
#include "cou_configuracion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringConverter>
#include <QStringDecoder>
#include <ctime>
#include <optional>
#include <zip.h>

namespace korvanda {

namespace g {
TSoapDNA* SoapDNA = nullptr;
}

namespace {

// The lookup upper-cases what it is given and then compares exactly, so a tipo added here in lower
// case would never match.
struct TCaminoRelay {
    const char* tipo;
    const char* camino;
};

// The relay's paths are case-sensitive as written.
const TCaminoRelay caminos_relay[] = {
    {"VIAJES", "/soap/asviajes.exe"},
    {"STOCK", "/soap/AsStock.exe"},
    {"FACTURAS", "/soap/asDoc.exe"},
    {"SOBRE", "/soap/asSobre.exe"},
    {"RELIQUIDACION", "/soap/asReliquidacion.exe"},
    {"ORIGEN", "/soap/asOrigen.exe"},
    {"MS", "/soap/asMS.exe"},
    {"MANIF", "/soap/asManif.exe"},
    {"IMAGEN", "/soap/asImagen.exe"},
    {"CONSOLIDA", "/soap/asConsolida.exe"},
    {"CONVALIDADA", "/soap/asconvalida.exe"},
    {"DECRETO", "/soap/asdecreto.exe"},
    {"COURIER", "/soap/ascourier.exe"},
    {"AMPARO", "/soap/asamparo.exe"},
    {"DERIVADO", "/soap/asDerivado.exe"},
    {"TELEDESP", "/soap/asteledespX.exe"},
    {"DAS", "/soap/asdas.exe"},
    {"TRAMITE", "/soap/astramite.exe"},
    {"CORREL", "/soap/asCorrel.exe"},
    {"FORMDUA", "/soap/asFormDua.exe"},
    {"CEDULA", "/soap/asDocIdent.exe"},
    {"DEX", "/soap/asDex.exe"},
    {"ASODUACERT", "/soap/AsAsoDuaCert.exe"},
    {"DERIVADO_IMG", "/soap/asDerivadoImg.exe"},
    {"DSCA", "/soap/asDsca.exe"},
    {"NOTIFICA", "/soap/asnotifica.exe"},
};

// Empty until a cursor is set; the getter then falls back to the size-all shape.
std::optional<QCursor> cursor_relay;

// The copies are written as the documents travel, one byte per character, so
// an answer's bytes come back as they were received.
QStringList lineas_de_respuesta(const QByteArray& bytes)
{
    QString texto;
    // Detection here rests on a byte order mark. Without one the bytes are read as Latin-1,
    // whatever encoding the XML declares.
    if (const auto codificacion = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decodificador(*codificacion);
        texto = decodificador(bytes);
    } else {
        texto = de_latin1(bytes);
    }
    QStringList lineas;
    qsizetype inicio = 0;
    const qsizetype largo = texto.size();
    // CR, LF and CRLF each end a line, and empty lines are kept: "a\r\nb\n\nc" gives "a", "b", ""
    // and "c".
    for (qsizetype i = 0; i < largo; ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lineas << texto.mid(inicio, i - inicio);
        // Skipping the LF of a CRLF pair keeps it from being counted as a second, empty line.
        if (c == QLatin1Char('\r') && i + 1 < largo && texto.at(i + 1) == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    // Text after the last break is still a line, while a final break adds no empty one.
    if (inicio < largo)
        lineas << texto.mid(inicio);
    return lineas;
}

// A proxy's or a web server's error page is not a customs answer.
bool es_pagina_web(const QString& tipo_contenido, const QByteArray& cuerpo)
{
    // A prefix test, because the header may go on with a charset after the type.
    if (tipo_contenido.trimmed().startsWith(QLatin1String("text/html"), Qt::CaseInsensitive))
        return true;
    QByteArray inicio = cuerpo.left(512);
    // The byte order mark has to go first: trimmed() does not remove it, and it would hide the tag
    // from the prefix tests.
    if (inicio.startsWith("\xEF\xBB\xBF"))
        inicio.remove(0, 3);
    inicio = inicio.trimmed().toLower();
    return inicio.startsWith("<!doctype html") || inicio.startsWith("<html");
}

} // namespace

QString doy_host_relay()
{
    return leo_valor_programa(QStringLiteral("HOST_RELAY")).trimmed();
}

QString doy_dir_intercambio()
{
    // the program's own folder is not writable on Linux
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/korvanda/Intercambio");
}

void fijo_cursor_relay(const QCursor& cursor)
{
    cursor_relay = cursor;
}

QCursor doy_cursor_relay()
{
    return cursor_relay.value_or(QCursor(Qt::SizeAllCursor));
}

TCursorRelay::TCursorRelay()
{
    // Override cursors need a GUI application. In a console program or with no application object,
    // puesto_ stays unset and the destructor restores nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QApplication::setOverrideCursor(doy_cursor_relay());
    puesto_ = true;
}

TCursorRelay::~TCursorRelay()
{
    if (puesto_)
        QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- TSoapDNA

TSoapDNA::TSoapDNA() : pag(std::make_unique<THttpsClient>()) {}

TSoapDNA::~TSoapDNA() = default;

// Accepts the type in any letter case and returns an empty string for an unknown one, which
// callers take as "not served".
QString TSoapDNA::doy_camino(const QString& tipo)
{
    const QString t = tipo.toUpper();
    for (const auto& c : caminos_relay)
        if (t == QLatin1String(c.tipo))
            return QString::fromLatin1(c.camino);
    return {};
}

// These types travel as a zip holding one XML entry; the others go as plain text.
bool TSoapDNA::va_comprimido(const QString& tipo)
{
    const QString t = tipo.toUpper();
    return t == QLatin1String("TELEDESP") || t == QLatin1String("MANIF") || t == QLatin1String("DSCA");
}

// The result goes out as the User-Agent, not as an Authorization header. User "a" with password
// "b" gives "BASIC YTpi"; if either is blank after trimming, a fixed name is used instead.
QString TSoapDNA::doy_agente(const QString& username, const QString& password)
{
    const QString usuario = username.trimmed();
    const QString clave = password.trimmed();
    if (usuario.isEmpty() || clave.isEmpty())
        return QStringLiteral("Quendari");
    // the customs user's letters as the program has always sent them
    const QByteArray credencial = a_win1252(usuario + QLatin1Char(':') + clave);
    return QStringLiteral("BASIC ") + QString::fromLatin1(credencial.toBase64());
}

// The host is not checked here, so an empty setting still yields a non-empty address;
// RequestSoapDna checks it separately. For COURIER with desa the address ends in
// "/soap/ascourier.exe/desa".
QString TSoapDNA::doy_direccion(const QString& tipo, bool desa)
{
    const QString camino = doy_camino(tipo);
    if (camino.isEmpty())
        return {};
    QString direccion = QStringLiteral("https://") + doy_host_relay() + camino;
    if (desa)
        direccion += QStringLiteral("/desa");
    return direccion;
}

// The last line gets its CRLF too, and an empty list gives no bytes.
QByteArray TSoapDNA::doy_texto(const QStringList& lineas)
{
    QByteArray r;
    for (const QString& l : lineas) {
        r += a_latin1(l);
        r += "\r\n";
    }
    return r;
}

// Builds the zip in memory with contenido as its single entry. An empty result means failure,
// since even a zip of empty content has headers.
QByteArray TSoapDNA::comprimo(const QString& nombre, const QByteArray& contenido)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* archivo = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_error_fini(&ze);
    if (!archivo)
        return {};
    zip_error_init(&ze);
    zip_t* z = zip_open_from_source(archivo, ZIP_TRUNCATE, &ze);
    zip_error_fini(&ze);
    if (!z) {
        zip_source_free(archivo);
        return {};
    }
    // the archive's buffer must outlive zip_close, which would free it
    zip_source_keep(archivo);

    const QByteArray nombre_entrada = nombre.toUtf8();
    // The source points at contenido without copying it, so those bytes must stay alive until
    // zip_close has read them.
    zip_source_t* datos = zip_source_buffer(z, contenido.constData(), zip_uint64_t(contenido.size()), 0);
    const zip_int64_t i = datos ? zip_file_add(z, nombre_entrada.constData(), datos, ZIP_FL_ENC_GUESS) : -1;
    // zip_file_add takes over datos only when it succeeds; after a failure it must be freed here.
    if (i < 0) {
        if (datos)
            zip_source_free(datos);
        zip_discard(z);
        zip_source_free(archivo);
        return {};
    }
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFAULT, 0);
    zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_DOS, 0x20); // archive bit
    zip_file_set_mtime(z, zip_uint64_t(i), std::time(nullptr), 0);
    // Compression happens in this call. When it fails the archive is still open, so it is
    // discarded before the kept reference to the buffer is released.
    if (zip_close(z) < 0) {
        zip_discard(z);
        zip_source_free(archivo);
        return {};
    }

    QByteArray r;
    zip_stat_t st;
    zip_stat_init(&st);
    // After the close the buffer holds the finished zip, which is reopened for reading to learn
    // its size and copy it out.
    if (zip_source_open(archivo) == 0) {
        if (zip_source_stat(archivo, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            r.resize(qsizetype(st.size));
            const zip_int64_t leidos = zip_source_read(archivo, r.data(), st.size);
            // A short read would leave a truncated archive, so it is turned into the empty failure
            // result.
            if (leidos != zip_int64_t(st.size))
                r.clear();
        }
        zip_source_close(archivo);
    }
    zip_source_free(archivo);
    return r;
}

// Copies are saved only when the setting is exactly 1. If the value is absent it is written as 0,
// which leaves an entry ready to be edited.
bool TSoapDNA::salvar_intercambio()
{
    const QString programa = doy_clave_programa();
    if (programa.isEmpty())
        return false;
    TRegistry r;
    if (!r.OpenKey(QStringLiteral("Software\\Quendari\\") + programa, true))
        return false;
    const QString nombre = QStringLiteral("SAVEREQUESTWS");
    if (!r.ValueExists(nombre)) {
        r.WriteInteger(nombre, 0);
        return false;
    }
    int valor = 0;
    return r.ReadInteger(nombre, valor) && valor == 1;
}

// The name holds just type and suffix, such as COURIER_OU.xml, so each exchange of a type
// overwrites the previous copy.
void TSoapDNA::salvo_intercambio(const QString& sufijo, const QString& tipo, const QStringList& lista)
{
    if (!salvar_intercambio())
        return;
    const QString carpeta = doy_dir_intercambio();
    if (!QDir().mkpath(carpeta)) {
        mensaje_error(QStringLiteral("Se establecio guardar archivos de Intercambio y no se pudo crear ") + carpeta);
        return;
    }
    QFile f(carpeta + QLatin1Char('/') + tipo + QLatin1Char('_') + sufijo + QStringLiteral(".xml"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(doy_texto(lista));
}

// An empty return covers several outcomes; posteado, httpRes and ResponseStream tell them apart.
// An unknown type or a failed zip leaves posteado false.
QString TSoapDNA::RequestSoapDna(const QString& tipo, const QStringList& Dae, const QString& username,
                                 const QString& password, bool Desa)
{
    if (ocupado_) {
        // a call from an event handled while this one waits: the running
        // call keeps its results and its copies
        return {};
    }
    // Clears the flag on every return path, so an early exit cannot leave the object refusing
    // later calls.
    struct TOcupado {
        bool& b;
        explicit TOcupado(bool& x) : b(x) { b = true; }
        ~TOcupado() { b = false; }
    } ocupado(ocupado_);
    const TCursorRelay cursor;
    // Reset before the first early return, so a failed call does not show the previous one's
    // results.
    httpRes = 0;
    ResponseStream.clear();
    posteado = false;

    const QString t = tipo.toUpper();
    const QString direccion = doy_direccion(t, Desa || es_desarrollo());
    if (direccion.isEmpty())
        return {}; // the relay serves no such document: nothing goes out
    // The setting names a server and nothing else: a user before it or a
    // path after it would post somewhere else than it seems to say. Nothing
    // goes out; the call fails as one refused before sending, with why.
    const QString host = doy_host_relay();
    if (host.isEmpty()) {
        pag->rechazo_direccion(QStringLiteral("no hay servidor del relay configurado. Reviselo en ")
                               + QString::fromLatin1(DONDE_HOST_RELAY));
        // Set although nothing was sent, so this refusal is told apart from an unknown type, and
        // the reason is left in pag.
        posteado = true;
        return {};
    }
    if (QString motivo; !es_host_y_puerto(host, &motivo)) {
        pag->rechazo_direccion(QStringLiteral("el servidor del relay configurado no se puede usar: ") + motivo
                               + QStringLiteral(". Corrijalo en ") + QString::fromLatin1(DONDE_HOST_RELAY));
        posteado = true;
        return {};
    }

    pag->UserAgent = doy_agente(username, password);
    pag->ContentType = QStringLiteral("text/xml;charset=ISO-8859-1");

    // Saved before any compression, so the copy is readable XML even for the zipped types.
    salvo_intercambio(QStringLiteral("OU"), t, Dae);

    const QString nombre = t + QStringLiteral(".xml");
    QByteArray cuerpo = doy_texto(Dae);
    if (va_comprimido(t)) {
        cuerpo = comprimo(nombre, cuerpo);
        if (cuerpo.isEmpty())
            return {};
    }

    pag->PostFile(direccion, cuerpo, nombre);
    posteado = true;
    ResponseStream = pag->OutputBytes();
    httpRes = pag->httpRes();
    // the answer is read in the encoding it declares, not the client's default
    QString respuesta = texto_de_xml(ResponseStream);
    // Only the returned text is dropped; ResponseStream and httpRes still hold what the server
    // sent, for the caller to examine.
    if (httpRes != 200 || es_pagina_web(pag->encabezado_respuesta(QStringLiteral("Content-Type")), ResponseStream))
        respuesta.clear();

    // Runs for failed answers and web pages too, so the copy shows what came back. Line ends are
    // rewritten as CRLF.
    salvo_intercambio(QStringLiteral("IN"), t, lineas_de_respuesta(ResponseStream));
    return respuesta;
}

} // namespace korvanda
