/*
 * Builds printable pages from templates and HTML reports from tree widgets. For a page, a
 * SourceFrom method splits the template into lines, SetVarVal and SetBloque store values, Content
 * puts them in place of the marks, and ViewContent encodes, saves and opens the result. Content
 * charges the new text it makes to an Estado held through TTopePagina, so texts sharing one state
 * meet one ceiling. The reports instead gather HTML fragments in a QStringList, which
 * escribo_reporte joins and saves without that ceiling.
 */
#include "PageBuffer.h"

#include "ArchivoElegido.h"
#include "ArchivosSalida.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTreeWidget>
#include <algorithm>

namespace korvanda {

// ---------------------------------------------------------------- text helpers

QStringList separo_lineas_texto(const QString& texto)
{
    QStringList lineas;
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lineas << texto.mid(inicio, i - inicio);
            // CR LF counts as one break, while a lone CR or LF is a break of its own: "a\r\n\r\nb"
            // gives "a", "" and "b".
            if (c == QLatin1Char('\r') && i + 1 < n && texto.at(i + 1) == QLatin1Char('\n'))
                ++i;
            inicio = i + 1;
        }
        ++i;
    }
    // Text after the last break still makes a line, but a final break adds no empty one: "a\n"
    // gives just "a", and an empty text gives no lines.
    if (inicio < n)
        lineas << texto.mid(inicio);
    return lineas;
}

// Picks the encoding from the byte order mark and drops the mark from the text, as it would
// otherwise stand as a character before the first line. Bytes with no mark are read as
// Windows-1252, so UTF-8 is recognised only when it carries its mark.
QString decodifico_texto(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    return de_win1252(bytes);
}

// Encodes HTML as Windows-1252 bytes and writes a character that code page lacks as a numeric
// reference, so no character is lost. Markup passes through unchanged: values must have been
// escaped before they get here.
QByteArray codifico_pagina(const QString& texto)
{
    QByteArray r;
    r.reserve(texto.size());
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = texto.at(i).unicode();
        // These two ranges have the same byte values in Unicode and Windows-1252. 0x80 to 0x9F
        // differ, so they take the slower path through a_win1252.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            r += char(u);
            continue;
        }
        char32_t punto = u;
        // A character beyond U+FFFF takes two UTF-16 units and must become one reference: U+1F600
        // arrives as D83D DE00 and leaves as "&#128512;". The extra ++i steps over the second
        // unit.
        if (QChar::isHighSurrogate(u) && i + 1 < n && texto.at(i + 1).isLowSurrogate()) {
            punto = QChar::surrogateToUcs4(u, texto.at(i + 1).unicode());
            ++i;
        } else {
            // 0x1A serves as the sign for "no such character". It can't be confused with a real
            // U+001A, which the range test above has already copied. The euro sign, for example,
            // comes back as the byte 0x80 and is kept.
            const QByteArray b = a_win1252(QString(QChar(u)), '\x1A');
            if (b != "\x1A") {
                r += b;
                continue;
            }
        }
        r += "&#" + QByteArray::number(uint(punto)) + ';';
    }
    return r;
}

// Works in a single pass over the source, so the "&" of an entity just written isn't escaped
// again. Apply it once per value: a second call would turn "&lt;" into "&amp;lt;".
QString escapo_html(const QString& texto)
{
    QString t;
    t.reserve(texto.size());
    for (QChar c : texto) {
        switch (c.unicode()) {
        case '&': t += QLatin1String("&amp;"); break;
        case '<': t += QLatin1String("&lt;"); break;
        case '>': t += QLatin1String("&gt;"); break;
        case '"': t += QLatin1String("&quot;"); break;
        default: t += c;
        }
    }
    return t;
}

namespace {

// Expects the dot in the extension: ".HTML" matches in any case, "html" without a dot doesn't.
bool es_html(const QString& extension)
{
    const QString e = extension.toLower();
    return e.endsWith(QLatin1String(".html")) || e.endsWith(QLatin1String(".htm"));
}

// A new file of the office's documents holding `datos`, named after
// `documento`; "" after telling the user why not.
QString escribo_pagina(const QByteArray& datos, const QString& documento, const QString& extension)
{
    QString error;
    const QString archivo = reservo_documento(documento, extension, error);
    if (archivo.isEmpty()) {
        mensaje_error(QStringLiteral("No se pudo crear un archivo en la carpeta %1: %2").arg(carpeta_documentos(), error));
        return {};
    }
    if (!escribo_entero(archivo, datos, error)) {
        // Removes whatever the failed write left, so that no partial page stays among the
        // documents.
        QFile::remove(archivo);
        mensaje_error(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(archivo, error));
        return {};
    }
    return archivo;
}

} // namespace

// ---------------------------------------------------------------- templates

QString carpeta_plantillas()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvanda/plantillas");
}

QStringList nombres_plantillas()
{
    QStringList r = QDir(QStringLiteral(":/plantillas")).entryList(QDir::Files, QDir::Name);
    r << QStringLiteral("fondo.gif");
    return r;
}

// The list is built on the first call and kept for the rest of the run. The comparison is
// case-sensitive.
bool es_nombre_plantilla(const QString& nombre)
{
    static const QStringList nombres = nombres_plantillas();
    return nombres.contains(nombre);
}

// Takes a bare file name. A "/" is refused so that a name can't lead to a resource outside the
// templates folder; an unknown name gives "".
QString plantilla_incluida(const QString& nombre)
{
    if (nombre.isEmpty() || nombre.contains(QLatin1Char('/')))
        return {};
    const QString ruta = QStringLiteral(":/plantillas/") + nombre;
    return QFileInfo(ruta).isFile() ? ruta : QString();
}

// Mirrors the fallback of SourceFromFile: a path whose file is missing still counts when the
// program carries a template with the same last name. Backslashes are turned first, because
// fileName splits the path at "/".
bool existe_plantilla(const QString& ruta)
{
    QString camino = ruta;
    camino.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(camino);
    return info.isFile() || !plantilla_incluida(info.fileName()).isEmpty();
}

// Tells the user when a page is blank and returns true, so the caller stops there. The advice to
// check or delete the template is added only for one on disk, since a path that begins with ":" is
// a built-in resource.
bool pagina_vacia(const QString& pagina, const QString& plantilla)
{
    if (!recorto(pagina).isEmpty())
        return false;
    QString texto = QStringLiteral("La página salió vacía: no se imprimió nada.");
    if (!plantilla.isEmpty() && !plantilla.startsWith(QLatin1Char(':')))
        texto += QStringLiteral("\nRevise la plantilla %1, o bórrela para usar la que trae el programa.")
                     .arg(QDir::toNativeSeparators(plantilla));
    mensaje_error(texto);
    return true;
}

// ---------------------------------------------------------------- TPageBuffer

void TPageBuffer::fijo_delimitadores()
{
    FVarDelimStart = QStringLiteral("<#");
    FVarDelimEnd = QStringLiteral(">");
}

// Loads a template from disk or, when nothing exists at that path, the built-in one of the same
// name. The old source is dropped first, so after a false return the buffer has no lines. The
// stored values stay, while the delimiters go back to "<#" and ">"; different ones have to be set
// after loading.
bool TPageBuffer::SourceFromFile(const QString& FileName)
{
    FBufSource.clear();
    FOrigen.clear();
    FPlantilla.clear();
    fijo_delimitadores();
    QString camino = FileName;
    camino.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(camino);
    if (info.exists()) {
        // one that is there but cannot be read is never replaced by another
        QByteArray bytes;
        QString rechazo;
        if (!leo_elegido(camino, kTopePlantilla, bytes, rechazo)) {
            mensaje_error(QStringLiteral("No se pudo leer la plantilla: %1\nRevise la plantilla, o bórrela para usar la "
                                         "que trae el programa.").arg(rechazo));
            return false;
        }
        FBufSource = separo_lineas_texto(decodifico_texto(bytes));
        FOrigen = camino;
        return true;
    }

    // a new office prints with the templates the program brings
    const QString nombre = info.fileName();
    const QString incluida = plantilla_incluida(nombre);
    if (incluida.isEmpty()) {
        mensaje_error(QStringLiteral("No se encontró la plantilla %1 en la carpeta %2, y el programa no trae una con ese "
                                     "nombre.\nCopie la plantilla en esa carpeta, o descárguela con \"Actualizar HTML's\" "
                                     "en la configuración.")
                          .arg(nombre, QDir::toNativeSeparators(info.absolutePath())));
        return false;
    }
    QFile f(incluida);
    f.open(QIODevice::ReadOnly);
    FBufSource = separo_lineas_texto(decodifico_texto(f.readAll()));
    FOrigen = incluida;
    return true;
}

// Reads from the stream's current position to its end. With no origin recorded, messages about
// this page can't name a template.
void TPageBuffer::SourceFromStream(QIODevice& Stream)
{
    FOrigen.clear();
    FPlantilla.clear();
    FBufSource = separo_lineas_texto(decodifico_texto(Stream.readAll()));
    fijo_delimitadores();
}

// The string is already decoded, so no byte order mark is looked for. `plantilla` isn't read from:
// it serves to name the template in messages.
void TPageBuffer::SourceFromString(const QString& Str, const QString& plantilla)
{
    FOrigen.clear();
    FPlantilla = plantilla;
    FBufSource = separo_lineas_texto(Str);
    fijo_delimitadores();
}

// Replaces the value of a name that matches in any case, or appends a new pair. A replaced pair
// keeps its position, which matters because Content substitutes in list order. An empty value is
// stored as one space.
void TPageBuffer::SetVarVal(const QString& VarKey, const QString& VarVal)
{
    const QString valor = VarVal.isEmpty() ? QStringLiteral(" ") : VarVal;
    for (auto& par : FBufPairs)
        if (par.first.compare(VarKey, Qt::CaseInsensitive) == 0) {
            par = {VarKey, valor};
            return;
        }
    FBufPairs.append({VarKey, valor});
}

// Stores a value made by an earlier Content call, so that its length isn't charged twice. The name
// remains a block until ResetVarVals, even if SetVarVal later changes its value.
void TPageBuffer::SetBloque(const QString& VarKey, const QString& bloques)
{
    SetVarVal(VarKey, bloques);
    if (!FBloques.contains(VarKey, Qt::CaseInsensitive))
        FBloques << VarKey;
}

// Forgets values and block names, ready for another record with the same template. The source, the
// delimiters and the amount already charged to the ceiling remain.
void TPageBuffer::ResetVarVals()
{
    FBufPairs.clear();
    FBloques.clear();
}

// The state sits behind a shared_ptr, so holders of the same Estado see one remaining amount and
// one exceeded flag.
TTopePagina::TTopePagina() : estado_(std::make_shared<Estado>()) {}

bool TTopePagina::excedido() const
{
    return estado_->excedido;
}

// Marks the shared state as exceeded and returns "", which lets Content end with `return
// excedo()`. The flag is set before the message, so other buffers on the same state stay silent
// and the user sees one warning per page.
QString TPageBuffer::excedo() const
{
    TTopePagina::Estado& e = *FTope.estado_;
    if (e.excedido)
        return {};
    e.excedido = true;
    const QString tope = QStringLiteral(" pasa de %1 millones de caracteres, el tope de una página impresa: no se imprimió "
                                        "nada.")
                             .arg(kTopePagina >> 20);
    // The wording follows where the source came from: a string with a named template, an unnamed
    // text, a built-in resource or a file on disk. Only the last can be edited or deleted by the
    // user, so only it gets that advice.
    if (FOrigen.isEmpty() && !FPlantilla.isEmpty())
        mensaje_error(QStringLiteral("La página que arma la plantilla %1").arg(QDir::toNativeSeparators(FPlantilla)) + tope
                      + QStringLiteral("\nHay más datos de los que caben en una página."));
    else if (FOrigen.isEmpty())
        mensaje_error(QStringLiteral("La página") + tope);
    else if (FOrigen.startsWith(QLatin1Char(':')))
        mensaje_error(QStringLiteral("La página que arma la plantilla %1 que trae el programa").arg(QFileInfo(FOrigen).fileName())
                      + tope + QStringLiteral("\nHay más datos de los que caben en una página."));
    else
        mensaje_error(QStringLiteral("La página que arma la plantilla %1").arg(QDir::toNativeSeparators(FOrigen)) + tope
                      + QStringLiteral("\nRevise la plantilla (una marca <#...> repetida miles de veces la hace crecer sin "
                                       "medida), o bórrela para usar la que trae el programa."));
    return {};
}

// Joins the lines, substitutes the values and charges the result to the shared ceiling. A repeated
// call charges again, so call it once per text wanted. Marks without a stored value stay in the
// text as they are.
QString TPageBuffer::Content() const
{
    TTopePagina::Estado& e = *FTope.estado_;
    if (e.excedido)
        return {};
    // what this text may reach: what is left, and the blocks it takes in,
    // already counted
    qint64 bloques = 0;
    for (const auto& [nombre, valor] : FBufPairs)
        if (FBloques.contains(nombre, Qt::CaseInsensitive))
            bloques += valor.size();
    // The credit for blocks can't exceed the text made so far under this ceiling, so calling a
    // value a block doesn't by itself win room. With 1000 left, 300 made and blocks of 200, this
    // text may reach 1200.
    bloques = std::min<qint64>(bloques, e.sueltos);
    const qint64 cabe = qint64(e.restante) + bloques;
    qint64 plantilla = 0;
    // The 2 is for the CR LF added to each line below. Measuring first avoids building a template
    // that is already too long.
    for (const QString& linea : FBufSource)
        plantilla += linea.size() + 2;
    if (plantilla > cabe)
        return excedo();
    QString texto;
    texto.reserve(qsizetype(plantilla));
    for (const QString& linea : FBufSource) {
        texto += linea;
        texto += QLatin1String("\r\n");
    }
    // Pairs are applied in the order they were first set, each to the result of the previous ones.
    // A value that contains the mark of a later pair therefore has it filled in too; the mark of
    // an earlier pair stays as text.
    for (const auto& [nombre, valor] : FBufPairs) {
        QString v = recorto(valor);
        if (v.isEmpty() && !FValNull.isEmpty())
            v = recorto(FValNull);
        const QString marca = FVarDelimStart + nombre + FVarDelimEnd;
        const qint64 veces = texto.count(marca, Qt::CaseInsensitive);
        if (veces == 0)
            continue;
        // measured before it is made: no replacement builds a text larger
        // than what is left of the page's ceiling
        if (qint64(texto.size()) + veces * (qint64(v.size()) - qint64(marca.size())) > cabe)
            return excedo();
        texto.replace(marca, v, Qt::CaseInsensitive);
    }
    // counted once: the blocks it holds were counted when they were made
    const qsizetype ya_contado = qsizetype(std::min<qint64>(texto.size(), bloques));
    if (texto.size() - ya_contado > e.restante)
        return excedo();
    // Only the new part is charged. With 1000 left and 300 made, a text of 450 holding blocks of
    // 200 costs 250: 750 are left and 550 are made, and this text can in turn go into another as a
    // block.
    e.restante -= texto.size() - ya_contado;
    e.sueltos += texto.size() - ya_contado;
    return texto;
}

// Returns the path of the saved file, or "" when nothing was saved. The ceiling is tested before
// blankness, because exceeding it also gives an empty text and has already been reported.
QString TPageBuffer::ViewContent(const QString& Ext)
{
    const QString texto = Content();
    if (excedido() || pagina_vacia(texto, FOrigen.isEmpty() ? FPlantilla : FOrigen))
        return {};
    // Numeric references mean something only in HTML, so other extensions get plain Windows-1252.
    const QByteArray datos = es_html(Ext) ? codifico_pagina(texto) : a_win1252(texto);
    // Without a document name the template's own is used, less its last extension: "recibo.v2.htm"
    // gives "recibo.v2".
    const QString archivo =
        escribo_pagina(datos, Documento.isEmpty() ? QFileInfo(FOrigen).completeBaseName() : Documento, Ext);
    if (!archivo.isEmpty())
        abro_archivo(archivo);
    return archivo;
}

QStringList TPageBuffer::BufPairs() const
{
    QStringList r;
    for (const auto& [nombre, valor] : FBufPairs)
        r << nombre + QLatin1Char('=') + valor;
    return r;
}

// ---------------------------------------------------------------- list reports

namespace {

// Opens a FONT element; whoever adds it must add the closing tag too.
const QString fuente_1 =
    QStringLiteral("<FONT FACE=\"Verdana, Arial, Helvetica\" SIZE=\"1\" COLOR=\"#000000\">");

// Adds a full row to the outer table. `medio` goes in as markup, unescaped, so it must not carry
// data.
void regla(QStringList& p, const QString& medio = QStringLiteral("<HR COLOR=\"#000000\">"))
{
    p << QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">") << medio << QStringLiteral("</TD></TR>");
}

// Starts the document and leaves BODY and the outer TABLE open. What follows must be rows of that
// table, until tablas_y_cierre closes both.
void cabeza(QStringList& p, const QString& titulo)
{
    p << QStringLiteral("<HTML><HEAD><TITLE>Reportes - Quendari")
      << QStringLiteral("</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\" TOPMARGIN=\"20\" LEFTMARGIN=\"0\">")
      << QStringLiteral("<BASEFONT FACE=\"Verdana, Arial, Helvetica\" SIZE=\"1\" COLOR=\"#000000\">")
      << QStringLiteral("<TABLE WIDTH=95% CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\" ALIGN=\"CENTER\">");
    p << QStringLiteral("<TR><TD ALIGN=\"LEFT\" VALIGN=\"MIDDLE\">")
      << QStringLiteral("<FONT FACE=\"Arial, Verdana, Helvetica\" SIZE=\"3\" COLOR=\"#000000\">")
      << QStringLiteral("<STRONG>") << QString() << QStringLiteral("</STRONG>") << QStringLiteral("</FONT>")
      << QStringLiteral("</TD></TR>");
    regla(p);
    p << QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">")
      << QStringLiteral("<FONT FACE=\"Verdana, Arial, Helvetica\" SIZE=\"3\" COLOR=\"#000000\">")
      << QStringLiteral("<STRONG>") << escapo_html(titulo) << QStringLiteral("</STRONG>")
      << QStringLiteral("</FONT>") << QStringLiteral("</TD></TR>");
    regla(p);
}

// Takes the alignment from the list's header, so the printed column follows the one on screen; a
// header with no horizontal flag gives left.
QString alineacion(const QTreeWidget* lista, int columna)
{
    const int a = lista->headerItem()->textAlignment(columna) & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

// A cell's whole text (a cell cut for the eye keeps it as its value); a
// number as the list shows it, for a page is read, not summed.
QString celda(const QTreeWidgetItem* item, int columna)
{
    const QVariant valor = valor_celda(item, columna);
    return valor.typeId() == QMetaType::QString ? valor.toString() : texto_celda(item, columna);
}

// Counts the columns after the first from 0: k = 0 is column 1.
QString subitem(const QTreeWidgetItem* item, int k)
{
    return celda(item, k + 1);
}

// Layout 1: a title row across the whole width, the header texts, then a row for each top-level
// item. Child items aren't printed.
void tabla_completa(QStringList& p, const QTreeWidget* lista, const QString& titulo_tabla)
{
    const int columnas = lista->columnCount();
    p << QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">")
      << QStringLiteral("<TABLE WIDTH=100% CELLPADDING=\"1\" CELLSPACING=\"0\" BORDER=\"1\" BORDERCOLOR=\"#FFFFFF\" "
                        "ALIGN=\"CENTER\">");
    p << QStringLiteral("<TR><TD BGCOLOR=\"#DDDDDD\" COLSPAN=\"") + QString::number(columnas) +
             QStringLiteral("\" ALIGN=\"center\"><FONT SIZE=\"1\"><STRONG>") + escapo_html(titulo_tabla) +
             QStringLiteral("</STRONG></FONT></TD></TR>");
    p << QStringLiteral("<TR BGCOLOR=\"#DDDDDD\">");
    for (int c = 0; c < columnas; ++c)
        p << QStringLiteral("<TD ALIGN=\"CENTER\" VALIGN=\"TOP\">") << fuente_1 << QStringLiteral("<STRONG>")
          << escapo_html(lista->headerItem()->text(c)) << QStringLiteral("</STRONG>") << QStringLiteral("</FONT>")
          << QStringLiteral("</TD>");
    p << QStringLiteral("</TR>");
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lista->topLevelItem(i);
        p << QStringLiteral("<TR BGCOLOR=\"#DDDDDD\">");
        for (int c = 0; c < columnas; ++c) {
            QString valor;
            if (c == 0) {
                valor = escapo_html(celda(item, 0));
            } else {
                const QString s = subitem(item, c - 1);
                // The blank is chosen instead of escaping, since escapo_html would turn "&nbsp;"
                // into visible text.
                valor = s.isEmpty() ? QStringLiteral("&nbsp;") : escapo_html(s);
            }
            p << QStringLiteral("<TD ALIGN=\"") + alineacion(lista, c) + QStringLiteral("\" VALIGN=\"TOP\">")
              << fuente_1 << valor << QStringLiteral("</FONT>") << QStringLiteral("</TD>");
        }
        p << QStringLiteral("</TR>");
    }
    p << QStringLiteral("</TABLE>") << QStringLiteral("</TD></TR>");
}

// A missing number cell reads as a blank, as a missing value does in layout 1.
QString numero(const QTreeWidgetItem* item, int k)
{
    const QString s = subitem(item, k);
    return s.isEmpty() ? QStringLiteral("&nbsp;") : escapo_html(s);
}

// Layouts 2 and 3: the first column as a label with one number beside it, or two when `dos` is
// true. The title spans 2 or 3 columns to match, and further columns of the list are left out.
void tabla_numeros(QStringList& p, const QTreeWidget* lista, const QString& titulo_tabla, bool dos)
{
    p << QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">")
      << QStringLiteral("<TABLE ALIGN=\"center\" BORDER=\"1\" BORDERCOLOR=\"#FFFFFF\" CELLSPACING=\"0\" "
                        "CELLPADDING=\"1\">");
    p << QStringLiteral("<TR><TD BGCOLOR=\"#DDDDDD\" COLSPAN=\"") + QLatin1String(dos ? "3" : "2") +
             QStringLiteral("\" ALIGN=\"center\"><FONT SIZE=\"1\"><STRONG>") + escapo_html(titulo_tabla) +
             QStringLiteral("</STRONG></FONT></TD></TR>");
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lista->topLevelItem(i);
        p << QStringLiteral("<TR BGCOLOR=\"#DDDDDD\">");
        p << QStringLiteral("<TD WIDTH=\"50%\" ALIGN=\"left\"><FONT SIZE=\"1\">") + escapo_html(celda(item, 0)) +
                 QStringLiteral("</FONT></TD>");
        if (dos) {
            p << QStringLiteral("<TD WIDTH=\"25%\" ALIGN=\"right\"><FONT SIZE=\"1\">") + numero(item, 0) +
                     QStringLiteral("</FONT></TD>");
            p << QStringLiteral("<TD WIDTH=\"25%\" ALIGN=\"right\"><FONT SIZE=\"1\">") + numero(item, 1) +
                     QStringLiteral("</FONT></TD>");
        } else {
            p << QStringLiteral("<TD WIDTH=\"50%\" ALIGN=\"right\"><FONT SIZE=\"1\">") + numero(item, 0) +
                     QStringLiteral("</FONT></TD>");
        }
        p << QStringLiteral("</TR>");
    }
    p << QStringLiteral("</TABLE>") << QStringLiteral("</TD></TR>");
}

// The three lists are matched by position. A null or empty list is skipped with its gap, a missing
// title reads as "", and a missing layout reads as 0, which prints no table but still leaves the
// gap.
void tablas_y_cierre(QStringList& p, const QList<QTreeWidget*>& listas, const QList<int>& disenos,
                     const QStringList& titulos_tabla)
{
    regla(p, QStringLiteral("<HR COLOR=\"#000000\"><BR>"));
    for (qsizetype i = 0; i < listas.size(); ++i) {
        const QTreeWidget* lista = listas.at(i);
        if (!lista || lista->topLevelItemCount() == 0)
            continue;
        const QString titulo = titulos_tabla.value(i);
        switch (disenos.value(i)) {
        case 1: tabla_completa(p, lista, titulo); break;
        case 2: tabla_numeros(p, lista, titulo, false); break;
        case 3: tabla_numeros(p, lista, titulo, true); break;
        default: break;
        }
        p << QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\"><BR></TD></TR>");
    }
    p << QStringLiteral("</TABLE>") << QStringLiteral("</BODY></HTML>");
}

// Each fragment ends up on its own line of the file. `archivo` is always assigned: the path, or ""
// after escribo_pagina has told the user of the failure, and then nothing is opened.
void escribo_reporte(const QString& titulo, const QStringList& p, bool abrir, QString& archivo)
{
    QString texto;
    for (const QString& linea : p) {
        texto += linea;
        texto += QLatin1String("\r\n");
    }
    archivo = escribo_pagina(codifico_pagina(texto), titulo, QStringLiteral(".HTML"));
    if (abrir && !archivo.isEmpty())
        abro_archivo(archivo);
}

} // namespace

// The order is fixed by the open table: cabeza starts it, the subtitle is a row inside it, and
// tablas_y_cierre ends it before the text is written.
void genero_reporte_html(const QString& titulo, const QString& subtitulo, const QList<QTreeWidget*>& listas,
                         const QList<int>& disenos, const QStringList& titulos_tabla, bool abrir, QString& archivo)
{
    QStringList p;
    cabeza(p, titulo);
    p << QStringLiteral("<TR><TD ALIGN=\"LEFT\" VALIGN=\"MIDDLE\">") << fuente_1 << QStringLiteral("<STRONG>")
      << escapo_html(subtitulo) << QStringLiteral("</STRONG>") << QStringLiteral("</FONT>")
      << QStringLiteral("</TD></TR>");
    tablas_y_cierre(p, listas, disenos, titulos_tabla);
    escribo_reporte(titulo, p, abrir, archivo);
}

// Same report with any number of lines in place of the subtitle.
void genero_reporte_html_lineas(const QString& titulo, const QStringList* lineas, const QList<QTreeWidget*>& listas,
                                const QList<int>& disenos, const QStringList& titulos_tabla, bool abrir,
                                QString& archivo)
{
    QStringList p;
    cabeza(p, titulo);
    // A null `lineas` prints one blank row, whereas an empty list prints none.
    const QStringList una_vacia{QString()};
    for (const QString& linea : lineas ? *lineas : una_vacia)
        p << QStringLiteral("<TR>") << QStringLiteral("<TD ALIGN=\"LEFT\" VALIGN=\"MIDDLE\">") << fuente_1
          << QStringLiteral("<STRONG>") << escapo_html(linea) << QStringLiteral("</STRONG>")
          << QStringLiteral("</FONT>") << QStringLiteral("</TD>") << QStringLiteral("</TR>");
    tablas_y_cierre(p, listas, disenos, titulos_tabla);
    escribo_reporte(titulo, p, abrir, archivo);
}

} // namespace korvanda
