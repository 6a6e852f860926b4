#include "ArchivosSalida.h"

#include "Funciones_Generales.h"
#include "Mensajes.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>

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

bool escribo_entero(const QString& archivo, const QByteArray& datos, QString& error)
{
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly)) {
        error = f.errorString();
        return false;
    }
    if (f.write(datos) != datos.size()) {
        error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

bool abro_archivo(const QString& archivo, const QString& programa)
{
    if (Mensajes::es_automatico()) {
        pedidos << archivo;
        return true;
    }
    if (!programa.isEmpty())
        return QProcess::startDetached(programa, {archivo});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(archivo));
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
