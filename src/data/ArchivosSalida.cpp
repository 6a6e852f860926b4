#include "ArchivosSalida.h"

#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "cou_configuracion.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvanda {

namespace {
QStringList pedidos;
}

QString reservo_temporal(const QString& extension, QString& error)
{
    // The reserved file itself carries the extension, so the name stays
    // unique without leaving an empty companion file behind.
    QTemporaryFile f(QDir(doy_dir_temp()).filePath(QStringLiteral("GESXXXXXX") + extension));
    f.setAutoRemove(false);
    if (!f.open()) {
        error = f.errorString();
        return {};
    }
    const QString nombre = QFileInfo(f.fileName()).absoluteFilePath();
    f.close();
    return nombre;
}

QString carpeta_documentos()
{
    if (g::configuracion && !g::configuracion->dirExpoExcel.trimmed().isEmpty())
        return g::configuracion->dirExpoExcel.trimmed();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Korvanda");
}

namespace {

// The most bytes a folder entry's name holds (NAME_MAX of Linux file systems).
constexpr qsizetype kLargoNombre = 255;

// Signs drawn as a slash or a backslash that are none: in a name they would
// read as a folder that is not there.
bool parece_barra(char32_t c)
{
    switch (c) {
    case 0x0337: case 0x0338: case 0x20E5: case 0x20EB: // solidus overlays, drawn over the letter before
    case 0x1735:                                        // Philippine single punctuation
    case 0x2044: case 0x2215: case 0x2216:              // fraction slash, division slash, set minus
    case 0x2571: case 0x2572:                           // box drawing diagonals
    case 0x27CB: case 0x27CD:                           // mathematical rising and falling diagonals
    case 0x29F5: case 0x29F8: case 0x29F9:              // reverse solidus operator, big solidus, big reverse solidus
    case 0x2AFB: case 0x2AFD:                           // triple and double solidus operators
    case 0x2F03: case 0x3033:                           // Kangxi radical slash, vertical kana repeat mark
    case 0xFE68: case 0xFF0F: case 0xFF3C:              // small reverse solidus, fullwidth solidus and reverse solidus
        return true;
    default:
        return false;
    }
}

// Characters a file name must not carry: what no file system takes or
// Windows refuses, control characters (C0, C1), format characters (Unicode
// Cf: direction marks and overrides, zero-width signs), noncharacters and
// halves of a character, and the look-alike slashes.
bool fuera_de_nombre(char32_t c)
{
    if (c < 0x80)
        return c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", int(c)) != nullptr;
    const QChar::Category categoria = QChar::category(c);
    return categoria == QChar::Other_Control || categoria == QChar::Other_Format || categoria == QChar::Other_Surrogate ||
           categoria == QChar::Separator_Line || categoria == QChar::Separator_Paragraph || QChar::isNonCharacter(c) ||
           c == 0xFFFD || parece_barra(c);
}

} // namespace

QString corto_nombre(const QString& texto, qsizetype bytes)
{
    if (texto.toUtf8().size() <= bytes)
        return texto;
    // whole letters: a letter with its accents, a pair of surrogates, an
    // emoji with its joiners are cut before or kept whole
    QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, texto);
    qsizetype usados = 0;
    qsizetype fin = 0;
    for (qsizetype b = letras.toNextBoundary(); b > 0; b = letras.toNextBoundary()) {
        usados += QStringView(texto).mid(fin, b - fin).toUtf8().size();
        if (usados > bytes)
            break;
        fin = b;
    }
    return texto.left(fin);
}

QString nombre_archivo(const QString& texto, const QString& cola)
{
    QString base;
    base.reserve(texto.size());
    // a lone half of a surrogate pair reads as U+FFFD, replaced as such
    for (const char32_t c : texto.simplified().toUcs4())
        base += fuera_de_nombre(c) ? QStringLiteral("-") : QString::fromUcs4(&c, 1);
    // a leading dot hides the file
    qsizetype puntos = 0;
    while (puntos < base.size() && base.at(puntos) == QLatin1Char('.'))
        ++puntos;
    base = base.mid(puntos).trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Documento");
    return corto_nombre(base, std::max<qsizetype>(1, kLargoNombre - cola.toUtf8().size())).trimmed() + cola;
}

QString reservo_documento(const QString& documento, const QString& extension, QString& error)
{
    return reservo_documento_en(carpeta_documentos(), documento, extension, error);
}

QString reservo_documento_en(const QString& carpeta, const QString& documento, const QString& extension, QString& error)
{
    const QString base = nombre_archivo(documento);
    if (!QDir().mkpath(carpeta)) {
        error = QStringLiteral("no se pudo crear la carpeta");
        return {};
    }
    const QDir dir(carpeta);
    for (int n = 1; n < 10000; ++n) {
        const QString nombre = dir.absoluteFilePath(
            nombre_archivo(base, n == 1 ? extension : QStringLiteral(" (%1)%2").arg(n).arg(extension)));
        QFile f(nombre);
        // a name is taken by creating it: two stations never get the same
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            return nombre;
        }
        if (!f.exists()) {
            error = f.errorString();
            return {};
        }
    }
    error = QStringLiteral("demasiados archivos con ese nombre");
    return {};
}

namespace {

QString error_sistema(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// Writes all of `datos` to `fd`, through interrupted and partial writes.
bool escribo_todo(int fd, const QByteArray& datos)
{
    const char* p = datos.constData();
    qsizetype falta = datos.size();
    while (falta > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(falta, qsizetype(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        falta -= n;
    }
    return true;
}

} // namespace

bool escribo_entero(const QString& archivo, const QByteArray& datos, QString& error)
{
    const QFileInfo info(archivo);
    const QByteArray nombre = QFile::encodeName(info.fileName());
    if (nombre.isEmpty() || nombre == "." || nombre == "..") {
        error = QStringLiteral("%1 no es un nombre de archivo").arg(archivo);
        return false;
    }
    // Everything happens relative to the folder, opened once: a folder
    // swapped for another meanwhile cannot send the file elsewhere.
    const int carpeta = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta < 0) {
        error = QStringLiteral("No se puede abrir la carpeta %1: %2").arg(info.absolutePath(), error_sistema(errno));
        return false;
    }
    // a file already there keeps its permissions; a link or anything else
    // in its place is replaced, never followed
    struct stat previo;
    const bool habia = ::fstatat(carpeta, nombre.constData(), &previo, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(previo.st_mode);
    QByteArray temporal;
    int fd = -1;
    for (int intento = 0; intento < 100 && fd < 0; ++intento) {
        temporal = "." + QFile::encodeName(corto_nombre(info.fileName(), 200)) + "." +
                   QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
        fd = ::openat(carpeta, temporal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = QStringLiteral("No se puede crear un archivo en %1: %2").arg(info.absolutePath(), error_sistema(errno));
        ::close(carpeta);
        return false;
    }
    if (habia)
        ::fchmod(fd, previo.st_mode & 07777);
    bool ok = escribo_todo(fd, datos) && ::fsync(fd) == 0;
    int codigo = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        codigo = errno;
    }
    // the name changes from the old content to the new in one step
    if (ok && ::renameat(carpeta, temporal.constData(), carpeta, nombre.constData()) != 0) {
        ok = false;
        codigo = errno;
    }
    // the new name lives in the folder: until the folder reaches the disk, a
    // power cut can bring the old file back
    if (ok && ::fsync(carpeta) != 0) {
        ok = false;
        codigo = errno;
    }
    if (!ok) {
        ::unlinkat(carpeta, temporal.constData(), 0);
        error = QStringLiteral("No se pudo escribir %1: %2").arg(archivo, error_sistema(codigo));
    }
    ::close(carpeta);
    return ok;
}

bool abro_archivo(const QString& archivo, const QString& programa)
{
    bool abierto = false;
    if (!programa.isEmpty() && !QFileInfo(programa).isExecutable() && QStandardPaths::findExecutable(programa).isEmpty()) {
        abierto = false;
    } else if (Mensajes::es_automatico()) {
        pedidos << archivo;
        abierto = true;
    } else if (!programa.isEmpty()) {
        abierto = QProcess::startDetached(programa, {archivo});
    } else {
        abierto = QDesktopServices::openUrl(QUrl::fromLocalFile(archivo));
    }
    // the desktop may have no program for the file (no launcher at all on a
    // bare machine): the user still has to learn where it went
    if (!abierto)
        Mensajes::informacion(QStringLiteral("No hay en este equipo un programa que abra el archivo.\nQuedó guardado en: ")
                              + QDir::toNativeSeparators(archivo));
    return abierto;
}

QStringList archivos_abiertos()
{
    return pedidos;
}

void limpio_archivos_abiertos()
{
    pedidos.clear();
}

} // namespace korvanda
