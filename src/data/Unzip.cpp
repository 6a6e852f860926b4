/*
 * Reads a zip archive into memory and writes its entries under a target folder, in stages that go
 * from cheap checks to writing. The entry count declared in the file's tail is checked first, then
 * libzip opens the bytes, then each entry name is turned into a relative path, and only after that
 * are folders and files created. The first failure at any stage ends the extraction and leaves its
 * reason, in Spanish, in error_. The free functions keep no state; the result of a run lives in
 * the TUnzip object.
 */
#include "Unzip.h"

#include "ArchivosSalida.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace korvanda {

// Backslashes become "/" before any test, so "..\x" is caught like "../x". Empty and "." parts are
// dropped: "a\.\b.txt" gives "a/b.txt". A name with no part left, such as "./", gives empty too.
QString ruta_segura_zip(const QString& nombre_entrada)
{
    QString n = nombre_entrada;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return {};
    // "C:..." is absolute on the systems that made most of these archives
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':'))
        return {};
    // Noted before the split, which drops empty parts and with them the trailing "/" that tells a
    // folder from a file.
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

namespace {

// Little-endian: starts at the last byte and shifts towards the first. The bytes 10 27
// (hexadecimal) give 0x27, then 0x2710, which is 10000. `bytes` may be at most 8, the width of the
// result.
quint64 entero_le(const unsigned char* p, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

// Reads with pread, which leaves the descriptor's position alone, so Extract can still read the
// file from its start afterwards.
quint64 entradas_declaradas_zip(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 22)
        return 0;
    // an end record is 22 bytes and its comment at most 65535; a zip64
    // locator of 20 bytes may stand before it
    const qint64 largo = std::min<qint64>(st.st_size, 22 + 65535 + 20);
    QByteArray cola(largo, Qt::Uninitialized);
    if (::pread(fd, cola.data(), size_t(largo), st.st_size - largo) != largo)
        return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(cola.constData());
    const QByteArray firma("PK\x05\x06", 4);
    quint64 mayor = 0;
    // Moves on one byte after each match, so a signature inside another record's comment is seen
    // too. The upper limit keeps a whole 22-byte record within `cola`, as the counts are read at
    // offsets 8 and 10.
    for (qsizetype fin = cola.indexOf(firma); fin >= 0 && fin <= largo - 22; fin = cola.indexOf(firma, fin + 1)) {
        // the entries of this disk and of the whole archive
        mayor = std::max({mayor, entero_le(u + fin + 8, 2), entero_le(u + fin + 10, 2)});
        // With fewer than 20 bytes before the record no locator fits in the buffer, and the
        // comparison would read ahead of it.
        if (fin < 20 || std::memcmp(u + fin - 20, "PK\x06\x07", 4) != 0)
            continue;
        // zip64: the locator before the end record says where its record is
        unsigned char registro[56];
        const quint64 donde = entero_le(u + fin - 20 + 8, 8);
        // `donde` comes from the archive and can be any 64-bit number. Comparing it with the size
        // minus 56 avoids a sum that could wrap around, and the size test before it keeps that
        // subtraction from going below zero.
        if (quint64(st.st_size) >= sizeof registro && donde <= quint64(st.st_size) - sizeof registro
            && ::pread(fd, registro, sizeof registro, off_t(donde)) == qint64(sizeof registro)
            && std::memcmp(registro, "PK\x06\x06", 4) == 0)
            mayor = std::max({mayor, entero_le(registro + 24, 8), entero_le(registro + 32, 8)});
    }
    return mayor;
}

// The texts start in lower case because Extract puts them after the archive's path and a colon.
QString motivo_zip(int codigo)
{
    switch (codigo) {
    case ZIP_ER_NOENT:
        return QStringLiteral("una de sus partes declara un tamaño o una posición de 4294967295 bytes (0xFFFFFFFF) sin el "
                              "registro zip64 que diga el verdadero: el archivo no puede contener esa parte");
    case ZIP_ER_NOZIP: return QStringLiteral("no es un archivo comprimido (zip)");
    case ZIP_ER_INCONS: return QStringLiteral("su índice no concuerda con sus partes: el archivo comprimido está dañado");
    case ZIP_ER_MEMORY: return QStringLiteral("no hay memoria suficiente para leerlo");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF: return QStringLiteral("no se pudo leer entero: el archivo está cortado o dañado");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD: return QStringLiteral("está cifrado");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("está comprimido de una forma que no se puede leer");
    default: {
        zip_error_t e;
        // The error object exists only to get libzip's wording, which is copied into `motivo`
        // before the object is released.
        zip_error_init_with_code(&e, codigo);
        const QString motivo = QStringLiteral("el archivo comprimido está dañado (%1, código %2 de libzip)")
                                   .arg(QString::fromUtf8(zip_error_strerror(&e)))
                                   .arg(codigo);
        zip_error_fini(&e);
        return motivo;
    }
    }
}

// Inside `raiz` once links are followed.
static bool dentro_de(const QString& raiz_canonica, const QString& camino)
{
    // canonicalFilePath is empty for a path that does not exist, so the folder must have been
    // created before this is asked. The "/" added to the root keeps "/a/bc" from passing as inside
    // "/a/b".
    const QString c = QFileInfo(camino).canonicalFilePath();
    return !c.isEmpty() && (c == raiz_canonica || c.startsWith(raiz_canonica + QLatin1Char('/')));
}

// Clears the results of the previous run first, so one object can extract again. Each return after
// the archive is opened must close `z`.
bool TUnzip::Extract()
{
    error_.clear();
    extraidos_.clear();
    QFile f(ArchiveFile);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("No se pudo leer ") + ArchiveFile + QStringLiteral(": ") + f.errorString();
        return false;
    }
    if (const quint64 n = entradas_declaradas_zip(f.handle()); n > kMaximoEntradasZip) {
        error_ = QStringLiteral("El archivo comprimido %1 declara %2 entradas, y se admiten hasta %3")
                     .arg(ArchiveFile)
                     .arg(n)
                     .arg(kMaximoEntradasZip);
        return false;
    }
    Ms = f.readAll();
    f.close();

    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 leaves the bytes owned by Ms: libzip reads them in place, so Ms must not change until
    // zip_close.
    zip_source_t* fuente = zip_source_buffer_create(Ms.constData(), zip_uint64_t(Ms.size()), 0, &ze);
    zip_t* z = fuente ? zip_open_from_source(fuente, ZIP_RDONLY, &ze) : nullptr;
    if (!z) {
        error_ = ArchiveFile + QStringLiteral(": ") + motivo_zip(zip_error_code_zip(&ze));
        zip_error_fini(&ze);
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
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
    // The earlier check looked only at the file's tail; this is the count libzip holds after
    // opening, and the one the loop below runs on.
    if (cantidad < 0 || quint64(cantidad) > kMaximoEntradasZip) {
        error_ = QStringLiteral("El archivo comprimido %1 tiene %2 entradas, y se admiten hasta %3")
                     .arg(ArchiveFile)
                     .arg(cantidad)
                     .arg(kMaximoEntradasZip);
        zip_close(z);
        return false;
    }
    // All names are checked before the target folder is touched, so one refused name stops the
    // extraction with nothing created. An entry without a name counts as empty and is refused too.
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
    // Taken after mkpath, since a missing folder has no canonical path.
    const QString raiz = QFileInfo(destino).canonicalFilePath();
    bool ok = true;
    for (const Entrada& en : entradas) {
        const QString camino = raiz + QLatin1Char('/') + en.ruta;
        const bool es_carpeta = en.ruta.endsWith(QLatin1Char('/'));
        const QString carpeta = es_carpeta ? camino : QFileInfo(camino).path();
        // For a file this is its parent folder, as an archive need not hold an entry for each
        // folder. Failures in this loop use break so that zip_close still runs; files already
        // written stay listed in extraidos_.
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
        // zip_fread gives 0 at the end of the entry and a negative number on an error, so a partly
        // read entry is never written.
        const bool leido = leidos == 0;
        // Copied before zip_fclose, which frees the handle that holds the message.
        const QString error_lectura = leido ? QString() : QString::fromUtf8(zip_file_strerror(zf));
        zip_fclose(zf);
        if (!leido) {
            error_ = en.ruta + QStringLiteral(": ") + error_lectura;
            ok = false;
            break;
        }
        // whole, and a link in its place is replaced, never followed
        QString error;
        if (!escribo_entero(camino, datos, error)) {
            error_ = error;
            ok = false;
            break;
        }
        extraidos_ << camino;
    }
    zip_close(z);
    return ok;
}

} // namespace korvanda
