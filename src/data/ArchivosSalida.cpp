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

QString reservo_documento(const QString& documento, const QString& extension, QString& error)
{
    QString base;
    for (const QChar c : documento.simplified())
        base += (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QLatin1Char('-') : c;
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    base = base.left(120).trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Documento");
    const QString carpeta = carpeta_documentos();
    if (!QDir().mkpath(carpeta)) {
        error = QStringLiteral("no se pudo crear la carpeta");
        return {};
    }
    const QDir dir(carpeta);
    for (int n = 1; n < 10000; ++n) {
        const QString nombre = dir.absoluteFilePath(
            n == 1 ? base + extension : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension));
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
        temporal = "." + nombre.left(200) + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36)
                 + ".tmp";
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
