#pragma once
// Unpacks a zip archive with libzip. The archive
// is read whole into memory and every entry is extracted into the target
// folder, replacing files of the same name. An archive with an entry that
// would land outside the target folder (an absolute path, "..", a drive
// letter, a link in the folder that points away), or with more entries than
// kMaximoEntradasZip, is refused whole: nothing of it is written. Each file
// is written whole (escribo_entero): a link in its place is replaced.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvanda {

class TUnzip {
public:
    TUnzip() = default;

    QStringList FileSpec; // patterns the callers fill ("*.*"); every entry is extracted
    QByteArray Ms;        // the archive, read into memory by Extract
    QString ArchiveFile;  // the archive's path
    QString ExtractDir;   // the target folder (created when missing)

    // False, with error(), when the archive cannot be read or is refused, or
    // an entry cannot be written.
    bool Extract();
    QString error() const { return error_; }
    // The files written by the last Extract.
    QStringList extraidos() const { return extraidos_; }

private:
    QString error_;
    QStringList extraidos_;
};

// The entry's path inside the target folder ("a/b.txt"), or empty when it
// would leave the folder. Directory entries keep their trailing "/".
QString ruta_segura_zip(const QString& nombre_entrada);

// Entries an archive read from outside may have: a workbook has dozens, the
// support tool a handful. Past it the archive is refused before libzip reads
// its directory, which costs a structure per declared entry.
inline constexpr quint64 kMaximoEntradasZip = 10000;

// The most entries any end record of the archive open at `fd` declares: every
// "end of central directory" record libzip could take (all of them in the
// file's last 64 kB, as libzip reads each one it finds there; the archive's
// comment may hold fake ones) and the zip64 record each one points to. 0
// when there is none (libzip then says what is wrong).
quint64 entradas_declaradas_zip(int fd);

// Why libzip would not open an archive (its error code `codigo`), in words
// that name the cause: an entry that declares a size or a place of
// 0xFFFFFFFF bytes (the mark that the zip64 record holds the true one)
// without that record is what libzip calls "No such file", and is told as
// such, not as a missing file.
QString motivo_zip(int codigo);

} // namespace korvanda
