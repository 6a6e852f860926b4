#pragma once
// A list shown as a spreadsheet: the list's cells are collected, written to a
// new .xlsx workbook in the temporary folder and opened for the user, in the
// spreadsheet program chosen by the stored preference or, when both are
// there and no preference holds, by the user.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QTreeWidget;

namespace korvanda {

class TListViewEx;

namespace PlanillaCalculo {

// Zero, empty or false means "leave".
class TCelda {
public:
    void inicializo() { *this = TCelda(); }

    int Hoja = 0;             // sheet, from 0
    QString NombreHoja;       // not used by the writers
    int Columna = 0;          // from 0
    int Linea = 0;            // from 0; row 0 is the header row
    int Color = 0;            // background, Windows colour (blue in the high byte)
    // The cell's text. A day-first date with the format "dd/mm/aaaa" becomes
    // a date, an integer without leading zeros that fits 32 bits a number, a
    // number as the window showed it (leo_numero_mostrado) a number when the
    // cell has a number format; anything else stays the very text.
    QString Contenido;
    // A number as it is stored, written as that number whatever Contenido
    // says: the format decides only how many of its decimals show.
    std::optional<double> Valor;
    int TextoTamano = 0;
    bool TextoNegrita = false;
    int TextoColor = 0;
    QString Formula;          // written instead of Contenido when not empty
    int BordeColor = 0;
    int BordeAncho = 0;       // Excel's border weight (1, 2, -4138, 4) or a line width
    bool BordeArriba = false;
    bool BordeAbajo = false;
    bool BordeDerecha = false;
    bool BordeIzquierda = false;
    double AnchoColumna = 0;  // characters
    double AltoFila = 0;
    QString formato;          // number format; "@" text, "dd/mm/aaaa" day-first date
};

class TCeldas {
public:
    // Decides the program: the stored CFG value ("PLANILLA", "TIPO"), else the
    // per-program value "tipo_planilla"; "0" Excel, "1" OpenOffice; anything
    // else is detected.
    TCeldas();
    TCeldas(const TCeldas&) = delete;
    TCeldas& operator=(const TCeldas&) = delete;

    TCelda* Add();
    TCelda* GetItem(int Index) const { return FItems.at(size_t(Index)).get(); }
    int Count() const { return int(FItems.size()); }

    // Header row of the column captions, then one row per item; a missing
    // sub-item gives an empty cell. Each cell is what it stands for
    // (valor_celda), not what the list shows of it: the whole text of a cut
    // cell, the stored number of a rounded one (shown with the decimals the
    // list showed). Sub-items that are day-first dates are marked as dates;
    // captions are not.
    void CargoXListView(const QTreeWidget* Lista);
    // The same at the given row and column, captions marked too.
    void CargoXListViewEx(const TListViewEx* Lista, int primerFila, int primeraColumna);

    // Writes and opens the workbook with the chosen program; returns the file
    // ("" when nothing was written: Tipo other than 0 and 1, or a failure,
    // which the "Error de sistema" window shows).
    QString MuestroPlanilla();
    QString CreoPlanillaXLS();
    QString CreoPlanillaOO();
    // Without LibreOffice: 0 (Excel); with it the user chooses, and Tipo
    // stays as it was when the window is closed without a choice.
    void Detector();
    TCelda* get_celdaXColumnaFila(int col, int fil) const;

    int Tipo = 0;
    // The name of the workbook's file (carpeta_documentos): the list or
    // document it holds ("Guias").
    QString Documento = QStringLiteral("Planilla");

private:
    void cargo_lista(const QTreeWidget* Lista, int primerFila, int primeraColumna, bool fechas_en_caption,
                     bool color_cero);
    QString creo_planilla(const QString& programa);
    std::vector<std::unique_ptr<TCelda>> FItems;
};

} // namespace PlanillaCalculo

using PlanillaCalculo::TCeldas;

} // namespace korvanda
