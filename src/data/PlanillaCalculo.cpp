/*
 * Collects cells, writes them to an .xlsx workbook and opens it. A TCeldas settles its output
 * program when it is built, takes cells from a list (cargo_lista) or one at a time (Add), and
 * MuestroPlanilla then writes them all. The kind of each cell is settled in two steps: cargo_lista
 * leaves a stored number or a format as a hint, and escribo_celda reads the hint together with the
 * text. Both output programs get the same workbook; they differ in the program path handed over
 * for opening it.
 */
#include "PlanillaCalculo.h"

#include "ArchivosSalida.h"
#include "EscritorXlsx.h"
#include "FormSelectSalidaPlanilla.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "cou_configuracion.h"
#include "obj_planillaCalculo.h"
#include "version.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTreeWidget>

namespace korvanda::PlanillaCalculo {

namespace {

const QString modulo = QStringLiteral("PlanillaCalculo");
// A marker that cells are compared with, not a format for the workbook: escribo_celda replaces it
// with "dd/mm/yyyy" or drops it.
const QString formato_fecha = QStringLiteral("dd/mm/aaaa");

// The parsed date is thrown away. escribo_celda reads the text again with the same call, so a cell
// marked as a date here is also written as one.
bool es_fecha(const QString& texto)
{
    QDateTime f;
    return leo_fecha_dia_primero(texto.trimmed(), f, false);
}

// An integer as a number would be written: no leading zeros (a code such as
// "0012" is text), no blanks, and within 32 bits.
bool leo_entero(const QString& texto, double& valor)
{
    // At most ten digits, so toLongLong cannot overflow. The range check is still needed:
    // 9999999999 passes the pattern but not 32 bits.
    static const QRegularExpression entero(QStringLiteral("^(0|-?[1-9][0-9]{0,9})$"));
    if (!entero.match(texto).hasMatch())
        return false;
    const qlonglong n = texto.toLongLong();
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    valor = double(n);
    return true;
}

int estilo_borde(int ancho)
{
    // Excel's weights first, then line widths in hundredths of a millimetre
    switch (ancho) {
    case 1: return 7;     // hairline
    case 2: return 1;     // thin
    case -4138: return 2; // medium
    case 4: return 5;     // thick
    default: break;
    }
    // The exact weights were matched first, so 4 is thick although as a width it would be thin. As
    // widths, 50 gives 2 and 88 gives 5; 0, the default of BordeAncho, falls through to thin.
    if (ancho >= 88)
        return 5;
    if (ancho >= 35)
        return 2;
    return 1;
}


void escribo_celda(TEscritorXlsx& w, lxw_worksheet* hoja, const TCelda& c)
{
    EstiloCelda e;
    if (c.Color != 0)
        e.fondo = color_a_rgb(c.Color);
    e.negrita = c.TextoNegrita;
    if (c.TextoColor != 0)
        e.color_letra = color_a_rgb(c.TextoColor);
    e.tamano = c.TextoTamano;
    e.borde_arriba = c.BordeArriba;
    e.borde_abajo = c.BordeAbajo;
    e.borde_izquierda = c.BordeIzquierda;
    e.borde_derecha = c.BordeDerecha;
    e.borde_estilo = estilo_borde(c.BordeAncho);
    if (c.BordeColor != 0)
        e.borde_color = color_a_rgb(c.BordeColor);
    if (c.AnchoColumna != 0)
        w.AnchoColumna(hoja, c.Columna, c.AnchoColumna);
    // An AltoFila of 5 stands for 10 mm, which is 10 * 72 / 25.4 = 28.35 points.
    if (c.AltoFila != 0)
        w.AltoFila(hoja, c.Linea, c.AltoFila * 2.0 * 72.0 / 25.4); // millimetres * 2, in points

    const int fila = c.Linea;
    const int columna = c.Columna;
    // The first kind that applies wins: formula, stored number, forced text, date, and last
    // whatever the text itself looks like.
    if (!c.Formula.isEmpty()) {
        if (!c.formato.isEmpty() && c.formato != formato_fecha)
            e.formato = c.formato;
        w.Formula(hoja, fila, columna, c.Formula, e);
        return;
    }
    if (c.Valor) {
        e.formato = c.formato == formato_fecha ? QString() : c.formato;
        w.Numero(hoja, fila, columna, *c.Valor, e);
        return;
    }
    const QString& texto = c.Contenido;
    // Tested before any parsing, so that "12345672" in a text cell is not turned into a number.
    if (c.formato == QLatin1String("@")) {
        e.formato = c.formato;
        if (texto.isEmpty())
            w.Vacio(hoja, fila, columna, e);
        else
            w.Texto(hoja, fila, columna, texto, e);
        return;
    }
    QDateTime fecha;
    if (c.formato == formato_fecha) {
        if (leo_fecha_dia_primero(texto.trimmed(), fecha, false)) {
            e.formato = QStringLiteral("dd/mm/yyyy");
            w.Fecha(hoja, fila, columna, fecha, e);
        } else if (texto.isEmpty()) {
            w.Vacio(hoja, fila, columna, e);
        } else {
            w.Texto(hoja, fila, columna, texto, e); // not a day-first date: the text as it came
        }
        return;
    }
    // Without a format just a plain integer becomes a number: "12" is written as 12, "0012" as
    // text. Other spellings of a number need a format on the cell, which tells that a number is
    // meant.
    e.formato = c.formato;
    double numero = 0;
    int decimales = 0;
    bool miles = false;
    if (texto.isEmpty())
        w.Vacio(hoja, fila, columna, e);
    else if (leo_entero(texto, numero))
        w.Numero(hoja, fila, columna, numero, e);
    else if (!c.formato.isEmpty() && leo_numero_mostrado(texto, numero, decimales, miles))
        w.Numero(hoja, fila, columna, numero, e); // a number as the window showed it, under any locale
    else
        w.Texto(hoja, fila, columna, texto, e);
}

} // namespace

// A stored choice counts only if it names an entry of g::salidas_planilla; otherwise Detector
// decides, so building a TCeldas may open a modal window.
TCeldas::TCeldas()
{
    QString eleccion = leo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO"));
    if (eleccion.isEmpty())
        eleccion = QString::number(leo_entero_programa(QStringLiteral("tipo_planilla")));
    for (const QString& entrada : g::salidas_planilla)
        if (nombre_entrada(entrada) == eleccion) {
            Tipo = eleccion.toInt();
            return;
        }
    Detector();
}

// The cell belongs to this object. Each one is allocated apart, so the pointer stays valid while
// more cells are added.
TCelda* TCeldas::Add()
{
    FItems.push_back(std::make_unique<TCelda>());
    FItems.back()->inicializo();
    return FItems.back().get();
}

// Searches in the order of adding and compares column and row but not Hoja: with several sheets,
// the first match on any of them is returned. Null when there is none.
TCelda* TCeldas::get_celdaXColumnaFila(int col, int fil) const
{
    for (const auto& c : FItems)
        if (c->Columna == col && c->Linea == fil)
            return c.get();
    return nullptr;
}

void TCeldas::Detector()
{
    // "Microsoft Excel" is the program's own .xlsx writer and always there;
    // the user chooses only when LibreOffice is there too.
    if (doy_programa_libreoffice().isEmpty()) {
        Tipo = 0;
        return;
    }
    // Widgets need a QApplication. Without one nothing is asked and Tipo keeps its value, which is
    // 0 when the constructor called.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    TfrmSelectSalidaPlanilla ventana(QApplication::activeWindow());
    ventana.CargoComboxLista(g::salidas_planilla);
    if (ventana.exec() == QDialog::Accepted)
        Tipo = ventana.programa_elegido();
}

// Appends to the cells already held, all on sheet 0. Only top-level items are read; their children
// are not.
void TCeldas::cargo_lista(const QTreeWidget* Lista, int primerFila, int primeraColumna, bool fechas_en_caption,
                          bool color_cero)
{
    if (!Lista)
        return;
    const int columnas = Lista->columnCount();
    QList<bool> numericas;
    for (int i = 0; i < columnas; ++i)
        numericas << columna_de_numeros(Lista, i);
    // a column where some texts are whole numbers and some are not (a
    // document "12345672" beside a document "A-1") goes in as texts, every
    // one: one kind per column
    QList<bool> mezcladas;
    for (int i = 0; i < columnas; ++i) {
        bool alguna = false, todas = true;
        for (int k = 0; k < Lista->topLevelItemCount(); ++k) {
            const QString t = Lista->topLevelItem(k)->text(i).trimmed();
            double n = 0;
            // Blanks have no say: "12", "" and "7" leave the column unmixed, while "12" and "0012"
            // make it mixed, since leo_entero refuses the leading zero.
            if (t.isEmpty())
                continue;
            if (leo_entero(t, n))
                alguna = true;
            else
                todas = false;
        }
        mezcladas << (alguna && !todas);
    }
    for (int i = 0; i < columnas; ++i) {
        TCelda* c = Add();
        c->Hoja = 0;
        c->Linea = primerFila;
        c->Columna = primeraColumna + i;
        c->Contenido = Lista->headerItem()->text(i);
        if (color_cero)
            c->Color = 0;
    }
    for (int k = 0; k < Lista->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = Lista->topLevelItem(k);
        for (int i = 0; i < columnas; ++i) {
            TCelda* c = Add();
            c->Hoja = 0;
            c->Linea = primerFila + k + 1;
            c->Columna = primeraColumna + i;
            const QVariant valor = valor_celda(item, i);
            const QString mostrado = texto_celda(item, i);
            c->Contenido = valor.toString();
            if (color_cero)
                c->Color = 0;
            // a day-first date goes in as a date; the caption only where asked
            double numero = 0;
            int decimales = 0;
            bool miles = false;
            const bool es_numero = valor.typeId() == QMetaType::Double || valor.typeId() == QMetaType::Int
                                   || valor.typeId() == QMetaType::LongLong;
            if (es_numero) {
                // the stored number, with the decimals the list showed of it
                c->Valor = valor.toDouble();
                // A stored 1234.567 shown with two decimals keeps its full value and gets a
                // two-decimal format. If the shown text does not read as a number, the value goes
                // in without a format.
                if (leo_numero_mostrado(mostrado, numero, decimales, miles))
                    c->formato = formato_con_decimales(decimales, miles);
            } else if ((i > 0 || fechas_en_caption) && es_fecha(c->Contenido)) {
                c->formato = formato_fecha;
            } else if (numericas.at(i) && leo_numero_mostrado(c->Contenido, numero, decimales, miles)) {
                c->formato = formato_con_decimales(decimales, miles);
            } else if (!numericas.at(i) && mezcladas.at(i)) {
                c->formato = QStringLiteral("@");
            }
        }
    }
}

void TCeldas::CargoXListView(const QTreeWidget* Lista)
{
    cargo_lista(Lista, 0, 0, false, false);
}

void TCeldas::CargoXListViewEx(const TListViewEx* Lista, int primerFila, int primeraColumna)
{
    cargo_lista(Lista, primerFila, primeraColumna, true, true);
}

QString TCeldas::MuestroPlanilla()
{
    switch (Tipo) {
    case 0: return CreoPlanillaXLS();
    case 1: return CreoPlanillaOO();
    default: return {};
    }
}

QString TCeldas::CreoPlanillaXLS()
{
    return creo_planilla(QString());
}

// If LibreOffice is not found the path is empty, and this does the same as CreoPlanillaXLS.
QString TCeldas::CreoPlanillaOO()
{
    return creo_planilla(doy_programa_libreoffice());
}

QString TCeldas::creo_planilla(const QString& programa)
{
    // Declared outside the try so that the handler can remove the file.
    QString archivo;
    try {
        TCursorEspera espera;
        QString error;
        archivo = reservo_documento(Documento, QStringLiteral(".xlsx"), error);
        if (archivo.isEmpty())
            throw EErrorPlanilla(QStringLiteral("No se pudo crear un archivo en la carpeta %1: %2")
                                     .arg(carpeta_documentos(), error)
                                     .toStdString());
        // Starts at 1, so a workbook without cells still has a sheet. A cell on sheet 2 makes
        // three, the unused ones left empty.
        int hojas = 1;
        for (const auto& c : FItems) {
            // Hoja indexes the vector of sheets below, so a negative one must be refused before
            // any cell is written.
            if (c->Hoja < 0)
                throw EErrorPlanilla(QStringLiteral("Número de hoja no válido: %1").arg(c->Hoja).toStdString());
            hojas = std::max(hojas, c->Hoja + 1);
        }
        TEscritorXlsx w(archivo);
        std::vector<lxw_worksheet*> hoja;
        for (int i = 0; i < hojas; ++i)
            hoja.push_back(w.AgregoHoja(QStringLiteral("Hoja") + QString::number(i + 1)));
        for (const auto& c : FItems)
            escribo_celda(w, hoja[size_t(c->Hoja)], *c);
        // Closed inside the try, and before the file is opened for the user, so that a failure to
        // finish it also ends in the handler.
        w.Cierro();
    } catch (const std::exception& e) {
        // The writer has been destroyed by now, so the unfinished file can go. The name is empty
        // when none could be reserved.
        if (!archivo.isEmpty())
            QFile::remove(archivo);
        error_de_sistema(modulo, QStringLiteral("Error al crear la planilla"), &e, archivo);
        return {};
    }
    // Outside the try: trouble in opening does not delete a finished workbook.
    abro_archivo(archivo, programa);
    return archivo;
}

} // namespace korvanda::PlanillaCalculo
