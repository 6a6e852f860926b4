#pragma once
// Reads the first sheet of an .xlsx workbook: every cell by its position,
// texts (shared or inline), numbers, dates (numbers in a date format) and
// logical values.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

namespace korvanda {

class TLectorXlsx {
public:
    // False, with the reason in Error(), when the file cannot be read as a
    // workbook; the reader is then empty.
    bool Abro(const QString& archivo);
    QString Error() const { return FError; }
    QString NombreHoja() const { return FNombreHoja; }

    // Rows and columns from 1, as the spreadsheet numbers them; 0 for an
    // empty sheet.
    int UltimaFila() const { return FUltimaFila; }
    int UltimaColumna() const { return FUltimaColumna; }

    // QString, double, bool or QDateTime; an invalid QVariant for an empty
    // cell. A cell holding an error reads as its text ("#N/A").
    QVariant Valor(int fila, int columna) const;
    // The value as text: numbers with a point and without trailing zeros,
    // dates "dd/MM/yyyy" (with " hh:mm:ss" when they carry a time), logical
    // values "VERDADERO"/"FALSO"; "" for an empty cell.
    QString Texto(int fila, int columna) const;

    // "B12" -> row 12, column 2; false for anything else, and for a cell
    // beyond the sheet's limits (past row 1048576 or column XFD).
    static bool leo_referencia(const QString& ref, int& fila, int& columna);

private:
    void limpio();
    QHash<quint64, QVariant> FCeldas;
    QString FError;
    QString FNombreHoja;
    int FUltimaFila = 0;
    int FUltimaColumna = 0;
};

} // namespace korvanda
