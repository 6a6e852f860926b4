#pragma once
// Unpacks a zip archive with libzip. The archive
// is read whole into memory and every entry is extracted into the target
// folder, replacing files of the same name. An archive with an entry that
// would land outside the target folder (an absolute path, "..", a drive
// letter, a link in the folder that points away) is refused whole: nothing of
// it is written.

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

} // namespace korvanda
