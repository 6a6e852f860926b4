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

// Reserves a new, empty file in carpeta_documentos (made when missing) named
// after its document, as the clerk would look for it: "Manifiesto AA1234.HTML";
// when that name is taken, "Manifiesto AA1234 (2).HTML" and so on. Characters
// no file name takes become "-"; no name at all is "Documento". "" and
// `error` set when the folder cannot be written.
QString reservo_documento(const QString& documento, const QString& extension, QString& error);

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
