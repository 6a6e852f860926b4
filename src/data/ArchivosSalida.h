#pragma once
// Files the program writes for the user to look at (printed pages, workbooks):
// a file named after its document in the office's folder (or a new name in
// the temporary folder, for what is only passed on), and handing the file to
// the desktop.
// Under test (messages answered automatically) nothing is started; the
// request is only noted.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvanda {

// Reserves a new, empty file in the temporary folder (doy_dir_temp) named
// "GES", a unique part and `extension`. "" and `error` set when the folder
// cannot be written.
QString reservo_temporal(const QString& extension, QString& error);

// The office's folder for the documents it prints and the workbooks it
// exports: the one set in Configuracion ("Listados Excel"), else "Korvanda"
// in the user's documents folder (~/Documentos/Korvanda on a Spanish desktop).
QString carpeta_documentos();

// The name of a file that holds `texto` (a document's name or number as
// its record has it) followed by `cola` (" (2).xlsx"; kept whole): blanks
// run together; characters no file name takes, control and format
// characters (direction marks, zero-width signs) and signs drawn as a slash
// become "-"; leading dots go; whole letters are cut from the end so that
// the name fits the 255 bytes (UTF-8) a folder entry holds. "Documento" when
// nothing is left of `texto`. Every name the program makes from a record's
// text comes from here.
QString nombre_archivo(const QString& texto, const QString& cola = {});
// `texto` cut to at most `bytes` of UTF-8 at the end of a whole letter.
QString corto_nombre(const QString& texto, qsizetype bytes);

// Reserves a new, empty file in carpeta_documentos (made when missing) named
// after its document (nombre_archivo), as the clerk would look for it:
// "Manifiesto AA1234.HTML"; when that name is taken, "Manifiesto AA1234
// (2).HTML" and so on. "" and `error` set when the folder cannot be written.
QString reservo_documento(const QString& documento, const QString& extension, QString& error);
// The same in `carpeta`.
QString reservo_documento_en(const QString& carpeta, const QString& documento, const QString& extension, QString& error);

// Writes `datos` to `archivo` as a whole: a new file beside it takes the
// name only once everything was written and synced, so a full disk or a
// crash never leaves half a file under the name. A link (or anything else
// that is no regular file) under the name is replaced, never followed; a
// regular file there keeps its permissions; the folder is synced after the
// rename, so the new name survives a power cut. False and `error` set on
// failure.
bool escribo_entero(const QString& archivo, const QByteArray& datos, QString& error);

// Opens `archivo` with the desktop's default program, or with `programa`
// (an executable found on the PATH) when one is given. False when the desktop
// or the program refused it, or the program is not there; the user is then
// told where the file was saved.
bool abro_archivo(const QString& archivo, const QString& programa = {});

// What was asked to open while messages were answered automatically, in order.
QStringList archivos_abiertos();
void limpio_archivos_abiertos();

} // namespace korvanda
