/*
 * Builds a workbook in memory, as named sheets holding only the cells asked for, and writes it to
 * an .xlsx file. Cells come from direct requests or from a tree list through procesoLista;
 * exporting then reserves a free file name, writes the sheets in the order they were created and,
 * if wanted, opens the result. Rows and columns count from 1 in memory and from 0 in the writer.
 * Both export routes write the same kind of file and differ in the error text and the program
 * given to open it.
 */
#include "obj_planillaCalculo.h"

#include "ArchivosSalida.h"
#include "EscritorXlsx.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTreeWidget>

namespace korvanda {

QString doy_programa_libreoffice()
{
    for (const char* nombre : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(nombre));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

namespace obj_planillaCalculo {

namespace {
const QString modulo = QStringLiteral("obj_plantillaCalculo");

// A part that is not a number counts as 1, which escribo turns into index 0.
int leo_parte(const QString& texto)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    return ok ? n : 1;
}

// The type of the value decides first; Formato matters only for what is left as text. "12" under
// fcNumero is written as a number and under fcTexto as text, and a text that cannot be read as its
// format asks stays text.
void escribo_valor(TEscritorXlsx& w, lxw_worksheet* hoja, int fila, int columna, const TCelda& celda,
                   const EstiloCelda& estilo)
{
    const QVariant& v = celda.Valor;
    if (!v.isValid() || v.isNull()) {
        w.Vacio(hoja, fila, columna, estilo);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        w.Logico(hoja, fila, columna, v.toBool(), estilo);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // A double holds whole numbers exactly only up to 9007199254740992, so longer codes have
        // to arrive as text under fcTexto to keep their digits.
        w.Numero(hoja, fila, columna, v.toDouble(), estilo);
        return;
    case QMetaType::QDate:
        w.Fecha(hoja, fila, columna, QDateTime(v.toDate(), QTime(0, 0)), estilo);
        return;
    case QMetaType::QDateTime:
        w.Fecha(hoja, fila, columna, v.toDateTime(), estilo);
        return;
    default:
        break;
    }
    const QString texto = v.toString();
    if (texto.isEmpty()) {
        w.Vacio(hoja, fila, columna, estilo);
        return;
    }
    double numero = 0;
    QDateTime fecha;
    switch (celda.Formato) {
    case fcNumero:
    case fcFloat:
    case fcMoneda:
        if (leo_numero_c(texto, numero)) {
            w.Numero(hoja, fila, columna, numero, estilo);
            return;
        }
        break;
    case fcFecha:
    case fcFechaHora:
        // The text is read day first although formato_numero shows the month first: day 3 of month
        // 4, typed 03/04, appears as 04/03.
        if (leo_fecha_dia_primero(texto.trimmed(), fecha, celda.Formato == fcFechaHora)) {
            w.Fecha(hoja, fila, columna, fecha, estilo);
            return;
        }
        break;
    default:
        break;
    }
    // Anything else stays exactly the text it was: a leading "=" is no
    // formula and "1/2" no date.
    w.Texto(hoja, fila, columna, texto, estilo);
}
} // namespace

// "@" is the spreadsheet's text format and also the answer for a value outside the list. escribo
// asks here only when the cell has no FormatoPropio.
QString formato_numero(TFormatoCelda formato)
{
    switch (formato) {
    case fcNumero: return QStringLiteral("0");
    case fcFecha: return QStringLiteral("mm/dd/yyyy");
    case fcMoneda: return QStringLiteral("$#,##0.00");
    case fcFechaHora: return QStringLiteral("mm/dd/yyyy hh:mm:ss");
    case fcFloat: return QStringLiteral("0.00");
    case fcTexto:
    default: return QStringLiteral("@");
    }
}

// ---------------------------------------------------------------- THoja

TCelda* THoja::ObtengoCelda(int Row, int Col)
{
    // Row 12, column 3 gives "12_3". escribo splits the key at the "_" to get both numbers back,
    // so the two have to change together.
    const QString clave = QStringLiteral("%1_%2").arg(Row).arg(Col);
    // Indexing inserts a null pointer for a new key, and that null marks the cell as new, so
    // FOrden takes each key once. The shared pointer keeps the returned address good while more
    // cells are added.
    auto& celda = FCeldas[clave];
    if (!celda) {
        celda = std::make_shared<TCelda>();
        FOrden << clave;
    }
    return celda.get();
}

TCelda* THoja::Celda(const QString& clave) const
{
    // Creates nothing, unlike ObtengoCelda: an unknown key gives null. The local copy ends here,
    // but the one in FCeldas keeps the cell alive.
    const auto c = FCeldas.value(clave);
    return c.get();
}

void THoja::procesoLista(int filaInicio, int columnaInicio, const QTreeWidget* lista)
{
    if (!lista)
        return;
    const QTreeWidgetItem* cabecera = lista->headerItem();
    for (int i = 0; i < lista->columnCount(); ++i) {
        TCelda* c = ObtengoCelda(filaInicio, columnaInicio + i);
        c->Valor = cabecera->text(i);
        c->Color = 0xC6A070;
    }
    QList<bool> numericas;
    // Settled for the whole column before the rows, so a text that looks like a number stays text
    // in a column not judged numeric.
    for (int i = 0; i < lista->columnCount(); ++i)
        numericas << columna_de_numeros(lista, i);
    // Only top-level items are taken, without their children. The header uses filaInicio, so with
    // 3 there the first item lands on row 4.
    for (int k = 0; k < lista->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = lista->topLevelItem(k);
        const int fila = filaInicio + 1 + k;
        // An item has its own column count: 0 still gives one cell, and it may exceed the list's,
        // hence the check of j against numericas.
        for (int j = 0; j < std::max(1, item->columnCount()); ++j) {
            TCelda* c = ObtengoCelda(fila, columnaInicio + j);
            c->Valor = item->text(j);
            double numero = 0;
            int decimales = 0;
            bool miles = false;
            if (j < numericas.size() && numericas.at(j)
                && leo_numero_mostrado(item->text(j), numero, decimales, miles)) {
                // The bare number replaces the text so that it can be calculated with; its
                // decimals and thousands marks return through the format.
                c->Valor = numero;
                c->FormatoPropio = formato_con_decimales(decimales, miles);
            }
        }
    }
}

// ---------------------------------------------------------------- THojaDeCalculo

THoja* THojaDeCalculo::GetHoja(const QString& Nombre)
{
    QString nombre = Nombre;
    if (nombre.isEmpty()) {
        // An empty name asks for a new sheet each time. With the counter at 1 and "Hoja1" already
        // taken, the result is "Hoja2".
        do
            nombre = QStringLiteral("Hoja") + QString::number(FDefaultHojaIndex++);
        while (FHojas.contains(nombre));
    }
    auto& hoja = FHojas[nombre];
    if (!hoja) {
        hoja = std::make_shared<THoja>();
        FOrdenHojas << nombre;
    }
    return hoja.get();
}

void THojaDeCalculo::setRutaDestino(const QString& ruta)
{
    QString r = recorto(ruta);
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty path stays empty so that exporto can put the documents folder in its place; a "/"
    // added to it would mean the root.
    if (!r.isEmpty()) {
        if (!QFileInfo(r).isDir())
            QDir().mkpath(r); // a failure shows when the workbook is written
        if (!r.endsWith(QLatin1Char('/')))
            r += QLatin1Char('/');
    }
    FRutaDestino = r;
}

void THojaDeCalculo::setNombreArchivo(const QString& nombre)
{
    // No name stays no name, which is how exporto knows to use "temp_".
    FNombreArchivo = nombre.isEmpty() ? QString() : nombre_archivo(nombre);
}

bool THojaDeCalculo::TieneExcel() const
{
    // Writing the workbook needs no office program, so Exportar takes this route.
    return true;
}

bool THojaDeCalculo::TieneOpenOffice() const
{
    return !doy_programa_libreoffice().isEmpty();
}

void THojaDeCalculo::Exportar()
{
    bool ok = false;
    if (TieneExcel())
        ok = ExportarExcel();
    else if (TieneOpenOffice())
        ok = ExportarOpenOffice();
    else
        return;
    // exporto has already reported a failure, so only success is announced here.
    if (ok)
        mensaje_informacion(QStringLiteral("¡Archivo procesado correctamente!"));
}

bool THojaDeCalculo::ExportarExcel()
{
    return exporto(QStringLiteral("Error al intentar guardar el archivo en Excel"), QString());
}

bool THojaDeCalculo::ExportarOpenOffice()
{
    return exporto(QStringLiteral("Error al intentar guardar el archivo en OpenOffice"), doy_programa_libreoffice());
}

bool THojaDeCalculo::exporto(const QString& descripcion_error, const QString& programa)
{
    if (FNombreArchivo.isEmpty())
        setNombreArchivo(QStringLiteral("temp_"));
    // Passing the stored path through the setter again recreates a folder that was deleted since
    // it was set.
    setRutaDestino(FRutaDestino);
    // the office's folder, never the one the program was started from
    if (FRutaDestino.isEmpty())
        setRutaDestino(carpeta_documentos());
    QString archivo;
    try {
        if (!QFileInfo(FRutaDestino).isDir())
            throw EErrorPlanilla(QStringLiteral("No se pudo crear la carpeta %1").arg(FRutaDestino).toStdString());
        // a workbook of the same name already there is the clerk's: this one
        // takes the next free name
        QString error;
        archivo = reservo_documento_en(FRutaDestino, FNombreArchivo, QStringLiteral(".xlsx"), error);
        if (archivo.isEmpty())
            throw EErrorPlanilla(
                QStringLiteral("No se pudo crear un archivo en la carpeta %1: %2").arg(FRutaDestino, error).toStdString());
        escribo(archivo);
    } catch (const std::exception& e) {
        // Empty when the failure came before a name was reserved; otherwise the reserved file is
        // removed so that no half-written workbook remains.
        if (!archivo.isEmpty())
            QFile::remove(archivo);
        if (bar)
            bar->setValue(0);
        error_de_sistema(modulo, descripcion_error, &e, archivo.isEmpty() ? FRutaDestino + FNombreArchivo : archivo);
        return false;
    }
    // Set on success only: after a failure FArchivo still names the previous export.
    FArchivo = archivo;
    if (bar)
        bar->setValue(0);
    if (AbrirArchivo)
        abro_archivo(archivo, programa);
    return true;
}

void THojaDeCalculo::escribo(const QString& archivo)
{
    TEscritorXlsx w(archivo);
    for (const QString& nombre : std::as_const(FOrdenHojas)) {
        lxw_worksheet* hoja_xlsx = w.AgregoHoja(nombre);
        const THoja* hoja = FHojas.value(nombre).get();
        const int total = hoja->Count();
        if (bar)
            bar->setValue(0);
        int hechas = 0;
        // The count starts again for each sheet, so the bar runs from 0 to 100 once per sheet that
        // has cells.
        for (const QString& clave : hoja->Claves()) {
            const TCelda& c = *hoja->Celda(clave);
            // "12_3" becomes row 11 and column 2 for the writer.
            const int fila = leo_parte(clave.section(QLatin1Char('_'), 0, 0)) - 1;
            const int columna = leo_parte(clave.section(QLatin1Char('_'), 1, 1)) - 1;
            EstiloCelda e;
            // 0 means no colour of its own, here and in LetraColor, and leaves the style's
            // default.
            if (c.Color != 0)
                e.fondo = color_a_rgb(c.Color);
            if (c.AnchoDeCelda > 0 && columna >= 0)
                w.AnchoColumna(hoja_xlsx, columna, c.AnchoDeCelda);
            e.fuente = c.LetraFuente;
            e.tamano = c.LetraTamano;
            if (c.LetraColor != 0)
                e.color_letra = color_a_rgb(c.LetraColor);
            e.negrita = c.Negrita;
            e.cursiva = c.Cursiva;
            e.alineacion = c.FAlinear == xlDerecha ? 3 : c.FAlinear == xlCentro ? 2 : 1;
            // A format of the cell's own, such as procesoLista sets for numbers, wins over the
            // general one.
            e.formato = c.FormatoPropio.isEmpty() ? formato_numero(c.Formato) : c.FormatoPropio;
            escribo_valor(w, hoja_xlsx, fila, columna, c, e);
            ++hechas;
            if (bar && total > 0)
                bar->setValue(hechas * 100 / total);
        }
    }
    // Closed as the last step inside exporto's try, so the file is finished before it is opened.
    w.Cierro();
}

} // namespace obj_planillaCalculo
} // namespace korvanda
