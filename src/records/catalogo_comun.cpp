/*
 * Fills combos from query rows and reads single values from a first row. The caller lends the
 * query object, and these helpers close it after reading so that it can serve the next statement.
 */
#include "catalogo_comun.h"

#include "QndQuery.h"

#include <QComboBox>

namespace korvanda {

void vacio_combo(QComboBox* combo)
{
    combo->clear();
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->clearEditText();
}

void sin_seleccion(QComboBox* combo)
{
    combo->setCurrentIndex(-1);
}

void agrego_item(QComboBox* combo, const QString& texto)
{
    combo->addItem(texto);
}

void agrego_item(QComboBox* combo, const QString& texto, int objeto)
{
    combo->addItem(texto, objeto);
}

void lleno_combo(QComboBox* combo, TQndQuery& q, const QStringList& lineas, const QString& texto, const QString& codigo)
{
    vacio_combo(combo);
    abro_consulta(q, lineas);
    for (; !q.Eof(); q.Next()) {
        if (codigo.isEmpty())
            agrego_item(combo, q.FieldByName(texto).AsString());
        else
            agrego_item(combo, q.FieldByName(texto).AsString(), q.FieldByName(codigo).AsInteger());
    }
    q.Close();
    // Adding the first item to an empty combo selects it, so the selection is cleared after the
    // loop.
    sin_seleccion(combo);
}

QString primer_texto(TQndQuery& q, const QStringList& lineas, const QString& columna)
{
    const QString r = abro_consulta(q, lineas) ? q.FieldByName(columna).AsString() : QString();
    q.Close();
    return r;
}

int primer_entero(TQndQuery& q, const QStringList& lineas, const QString& columna)
{
    const int r = abro_consulta(q, lineas) ? q.FieldByName(columna).AsInteger() : 0;
    q.Close();
    return r;
}

bool texto_entero(const QString& texto, int& valor)
{
    bool ok = false;
    const QString t = texto.trimmed();
    valor = t.toInt(&ok);
    // The value is written even on failure: " 12 " gives 12 and true, while "12a" gives 0 and
    // false, so callers must test the result first.
    return ok && !t.isEmpty();
}

} // namespace korvanda
