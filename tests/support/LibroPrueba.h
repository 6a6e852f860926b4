#pragma once
// Workbooks made at test time by tests/support/libro_prueba.py: .xlsx through
// openpyxl, .xls through xlwt. Each row maps column letters to values; a
// QDate is written as a date cell. Row 1 holds a heading.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace korvanda::prueba {

using FilaLibro = QMap<QString, QVariant>;

// False, with the reason in `error`, when the workbook could not be written.
bool escribo_libro(const QString& archivo, const QList<FilaLibro>& filas, bool xls, QString* error = nullptr);

} // namespace korvanda::prueba
