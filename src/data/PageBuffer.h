#pragma once
// Pages filled from HTML templates, and the list reports ("Reportes -
// Quendari") that turn list views into a page in the temporary folder.
//
// A template marks a variable as "<#name>"; names match without regard to
// case. The buffer puts values in raw, since whole rendered pages are nested
// in its variables; the list reports escape every text they take from a list.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class QIODevice;
class QTreeWidget;

namespace korvanda {

// ---- where templates live

// The folder where the program keeps its templates: "korvanda/plantillas"
// under the user's data folder (XDG_DATA_HOME), never the folder the program
// was started from. A template there wins over the one the program ships of
// the same name: an office's own, or one "Actualizar HTML's" fetched.
QString carpeta_plantillas();

// The only names a print-out reads from that folder, and so the only ones
// ever fetched into it: the templates the program ships and the
// declaration's background picture ("fondo.gif").
QStringList nombres_plantillas();
bool es_nombre_plantilla(const QString& nombre);

// ---- the ceiling of a page

// Bytes of one template file: the shipped ones are a few kB.
inline constexpr qint64 kTopePlantilla = qint64(1) << 20;
// Characters that the buffers of one page may produce together, each counted
// once (a block when it is made, the page for what it adds around its
// blocks): about 10,000 waybills of the shipped templates, far below what
// holds a machine for minutes.
inline constexpr qsizetype kTopePagina = qsizetype(32) << 20;

// The one ceiling of a printed page, shared by every buffer whose content
// goes into it (the manifest, its waybills' blocks, their tariff lines).
// Each Content() draws its template and its result from it, and no single
// replacement may make a text larger than what is left, so neither a
// template that repeats a marker thousands of times nor values that bring
// in the markers of later ones can make a page grow beyond it. Past it every
// Content() is empty and the page is not printed; the first buffer to pass
// it has said so, naming its template. Copies share the same ceiling.
class TTopePagina {
public:
    TTopePagina();
    bool excedido() const;

private:
    friend class TPageBuffer;
    struct Estado {
        qsizetype restante = kTopePagina;
        // characters of texts already made and counted that no block value
        // (SetBloque) has taken in yet: a block is counted once, when it is
        // made, not again when the page that holds it is made
        qsizetype sueltos = 0;
        bool excedido = false;
    };
    std::shared_ptr<Estado> estado_;
};

class TPageBuffer {
public:
    // A buffer with a ceiling of its own, or one shared with the other
    // buffers of the same page.
    TPageBuffer() = default;
    explicit TPageBuffer(const TTopePagina& tope) : FTope(tope) {}

    // The template from a file (full path), read as Windows-1252 unless it
    // starts with a byte-order mark. The file wins when it is there (the
    // office's own or a downloaded one); else the template of that name the
    // program ships. A file above kTopePlantilla is refused. False (template
    // empty), after showing why and what to do, when none can be had.
    bool SourceFromFile(const QString& FileName);
    // `plantilla` names, in a refusal, the template the text was made from.
    void SourceFromStream(QIODevice& Stream);
    void SourceFromString(const QString& Str, const QString& plantilla = QString());

    // Sets or replaces a variable; an empty value is kept as one blank, so
    // that the entry stays.
    void SetVarVal(const QString& VarKey, const QString& VarVal);
    // The same for a value made of blocks of this page (other buffers'
    // Content(), joined): what they hold was counted when they were made, so
    // it is not counted again, once, where the page takes it in.
    void SetBloque(const QString& VarKey, const QString& bloques);
    void ResetVarVals();

    // The finished page: template lines joined with CR LF after each, every
    // variable replaced in the order first set (cumulative: a later variable
    // also replaces markers an earlier value brought in). Empty once the
    // page's ceiling is passed (excedido()).
    QString Content() const;
    bool excedido() const { return FTope.excedido(); }

    // Writes the page to a new file named after Documento + `Ext` in the
    // office's folder (carpeta_documentos) and opens it. Returns the file; "" after showing why it could not be
    // written, that the page came out empty or that it passed its ceiling
    // (nothing is written then).
    QString ViewContent(const QString& Ext);
    // The name of the file ViewContent writes (carpeta_documentos): the
    // document it prints ("Manifiesto AA1234"); when empty, the template's.
    QString Documento;

    // Where the last template came from: the file, the shipped one
    // (":/plantillas/…"), or "" for a text or a stream.
    QString Origen() const { return FOrigen; }

    // "name=value" per variable, in the order first set.
    QStringList BufPairs() const;
    QStringList BufSource() const { return FBufSource; }

    QString VarDelimStart() const { return FVarDelimStart; }
    void setVarDelimStart(const QString& v) { FVarDelimStart = v; }
    QString VarDelimEnd() const { return FVarDelimEnd; }
    void setVarDelimEnd(const QString& v) { FVarDelimEnd = v; }
    QString ValNull() const { return FValNull; }
    void setValNull(const QString& v) { FValNull = v; }

private:
    void fijo_delimitadores();
    QString excedo() const;
    TTopePagina FTope;
    QStringList FBufSource;
    QString FOrigen;
    QString FPlantilla; // named in a refusal when there is no FOrigen
    QList<std::pair<QString, QString>> FBufPairs;
    QStringList FBloques; // the variables set by SetBloque
    QString FVarDelimStart;
    QString FVarDelimEnd;
    QString FValNull;
};

// The template named `nombre` ("Cou.Guia.html") that the program ships, as
// a resource path; "" when it ships none of that name.
QString plantilla_incluida(const QString& nombre);

// Whether a print-out has the template `ruta`: the file, or a shipped one
// of its name.
bool existe_plantilla(const QString& ruta);

// True, after telling the user, when `pagina` holds nothing but blanks: a
// print-out never opens an empty page. `plantilla` (the outer template's
// origin, may be "") is named as the thing to look at.
bool pagina_vacia(const QString& pagina, const QString& plantilla);

// Splits a text into lines at CR LF, CR or LF; a final line break adds no
// empty line.
QStringList separo_lineas_texto(const QString& texto);

// Bytes of a text file: a UTF-8 or UTF-16 byte-order mark decides, else
// Windows-1252.
QString decodifico_texto(const QByteArray& bytes);

// A page in Windows-1252; a character that code page cannot hold is written
// as an HTML character reference, so no letter of a name is lost.
QByteArray codifico_pagina(const QString& texto);

// &, <, > and " as HTML entities.
QString escapo_html(const QString& texto);

// One list report. The lists, layouts (1 all columns, 2 caption and one
// number, 3 caption and two numbers) and table titles go by position; a list
// without rows gives no table. With `abrir` the page is opened. `archivo`
// receives the page file, "" when it could not be written (the reason is shown).
void genero_reporte_html(const QString& titulo, const QString& subtitulo, const QList<QTreeWidget*>& listas,
                         const QList<int>& disenos, const QStringList& titulos_tabla, bool abrir, QString& archivo);
// The same with several heading lines under the title; nullptr for "absent"
// (one empty heading row), an empty list for no heading rows.
void genero_reporte_html_lineas(const QString& titulo, const QStringList* lineas, const QList<QTreeWidget*>& listas,
                                const QList<int>& disenos, const QStringList& titulos_tabla, bool abrir,
                                QString& archivo);

} // namespace korvanda
