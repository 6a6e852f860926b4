#pragma once
// Small pieces shared by the record and catalogue classes: filling combos the
// way the windows expect, the list-row roles, and the widths of text columns.

#include "AnchosColumnas.h"
#include "QndQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QComboBox;

namespace korvanda {

// Empties the combo's items and its edit text; nothing stays selected.
void vacio_combo(QComboBox* combo);
// A filler adds its items without selecting any: a combo that was empty would
// otherwise select its first item by itself.
void sin_seleccion(QComboBox* combo);
// Adds one item (plain, or with its integer code as the item's object), also
// when the text is empty, so that paired combos keep one item per row.
void agrego_item(QComboBox* combo, const QString& texto);
void agrego_item(QComboBox* combo, const QString& texto, int objeto);
// A catalogue's combo: emptied, then one item per row the lines answer with
// the text of the column `texto` (and the integer column `codigo` as its
// object when one is named); nothing selected.
void lleno_combo(QComboBox* combo, TQndQuery& q, const QStringList& lineas, const QString& texto,
                 const QString& codigo = {});

// A look-up: the column of the first row the lines answer, as text (as an
// integer); "" (0) when no row comes back. The query is left closed.
QString primer_texto(TQndQuery& q, const QStringList& lineas, const QString& columna);
int primer_entero(TQndQuery& q, const QStringList& lineas, const QString& columna);

// Text with only its digits, blanks at both ends ignored, as an integer; false
// for anything else. Codes typed as text are checked with it before they are
// compared with an integer column (PostgreSQL refuses '' or 'A' there).
bool texto_entero(const QString& texto, int& valor);


} // namespace korvanda
