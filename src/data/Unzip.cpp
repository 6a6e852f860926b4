#include "Unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <zip.h>

namespace korvanda {

QString ruta_segura_zip(const QString& nombre_entrada)
{
    QString n = nombre_entrada;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return {};
    // "C:..." is absolute on the systems that made most of these archives
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':'))
        return {};
    const bool carpeta = n.endsWith(QLatin1Char('/'));
    QStringList partes;
    for (const QString& p : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            return {};
        if (p != QLatin1String("."))
            partes << p;
    }
    if (partes.isEmpty())
        return {};
    return partes.join(QLatin1Char('/')) + (carpeta ? QStringLiteral("/") : QString());
}

// Inside `raiz` once links are followed.
static bool dentro_de(const QString& raiz_canonica, const QString& camino)
{
    const QString c = QFileInfo(camino).canonicalFilePath();
    return !c.isEmpty() && (c == raiz_canonica || c.startsWith(raiz_canonica + QLatin1Char('/')));
}

bool TUnzip::Extract()
{
    error_.clear();
    extraidos_.clear();
    QFile f(ArchiveFile);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("No se pudo leer ") + ArchiveFile + QStringLiteral(": ") + f.errorString();
        return false;
    }
    Ms = f.readAll();
    f.close();

    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* fuente = zip_source_buffer_create(Ms.constData(), zip_uint64_t(Ms.size()), 0, &ze);
    zip_t* z = fuente ? zip_open_from_source(fuente, ZIP_RDONLY, &ze) : nullptr;
    if (!z) {
        error_ = ArchiveFile + QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        if (fuente)
            zip_source_free(fuente);
        return false;
    }
    zip_error_fini(&ze);

    struct Entrada {
        zip_uint64_t indice;
        QString ruta;
    };
    QList<Entrada> entradas;
    const zip_int64_t cantidad = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < cantidad; ++i) {
        const char* nombre = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString original = nombre ? QString::fromUtf8(nombre) : QString();
        const QString ruta = ruta_segura_zip(original);
        if (ruta.isEmpty()) {
            error_ = QStringLiteral("El archivo comprimido tiene una entrada fuera de la carpeta de destino: ") + original;
            zip_close(z);
            return false;
        }
        entradas << Entrada{zip_uint64_t(i), ruta};
    }

    const QString destino = ExtractDir.isEmpty() ? QDir::currentPath() : ExtractDir;
    if (!QDir().mkpath(destino)) {
        error_ = QStringLiteral("No se pudo crear la carpeta ") + destino;
        zip_close(z);
        return false;
    }
    const QString raiz = QFileInfo(destino).canonicalFilePath();
    bool ok = true;
    for (const Entrada& en : entradas) {
        const QString camino = raiz + QLatin1Char('/') + en.ruta;
        const bool es_carpeta = en.ruta.endsWith(QLatin1Char('/'));
        const QString carpeta = es_carpeta ? camino : QFileInfo(camino).path();
        if (!QDir().mkpath(carpeta) || !dentro_de(raiz, carpeta)) {
            error_ = QStringLiteral("No se pudo crear la carpeta de ") + en.ruta;
            ok = false;
            break;
        }
        if (es_carpeta)
            continue;
        zip_file_t* zf = zip_fopen_index(z, en.indice, 0);
        if (!zf) {
            error_ = en.ruta + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(z));
            ok = false;
            break;
        }
        QByteArray datos;
        char bloque[65536];
        zip_int64_t leidos;
        while ((leidos = zip_fread(zf, bloque, sizeof bloque)) > 0)
            datos.append(bloque, qsizetype(leidos));
        const bool leido = leidos == 0;
        const QString error_lectura = leido ? QString() : QString::fromUtf8(zip_file_strerror(zf));
        zip_fclose(zf);
        if (!leido) {
            error_ = en.ruta + QStringLiteral(": ") + error_lectura;
            ok = false;
            break;
        }
        // a link in its place is replaced, never followed (QSaveFile would
        // write to the link's target)
        if (QFileInfo(camino).isSymLink())
            QFile::remove(camino);
        QSaveFile salida(camino);
        if (!salida.open(QIODevice::WriteOnly) || salida.write(datos) != datos.size() || !salida.commit()) {
            error_ = QStringLiteral("No se pudo escribir ") + camino + QStringLiteral(": ") + salida.errorString();
            ok = false;
            break;
        }
        extraidos_ << camino;
    }
    zip_close(z);
    return ok;
}

} // namespace korvanda
