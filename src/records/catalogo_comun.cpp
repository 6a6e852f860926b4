#include "catalogo_comun.h"

#include "QndQuery.h"

#include <QComboBox>

namespace korvanda {

bool abro_consulta(TQndQuery& q, const QStringList& lineas)
{
    q.Close();
    q.SQL = lineas;
    q.Open();
    return !q.Eof();
}

void ejecuto_sentencia(TQndQuery& q, const QStringList& lineas)
{
    q.Close();
    q.SQL = lineas;
    q.ExecSQL();
}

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

bool texto_entero(const QString& texto, int& valor)
{
    bool ok = false;
    const QString t = texto.trimmed();
    valor = t.toInt(&ok);
    return ok && !t.isEmpty();
}

TAnchosColumnas::TAnchosColumnas(DBConn* db, const QString& tabla) : db_(db), tabla_(tabla) {}

void TAnchosColumnas::leo()
{
    if (leido_)
        return;
    leido_ = true;
    TQndQuery q(db_);
    q.SQL << QStringLiteral("select * from ") + tabla_ << QStringLiteral("where 1 = 0");
    try {
        q.Open();
    } catch (const EDatabaseError&) {
        // a missing table fails again, and is reported, at the statement itself
        return;
    }
    for (int i = 0; i < q.FieldCount(); ++i) {
        const TField& f = q.Fields(i);
        // Drivers report unbounded text as several thousand characters
        // (8190, 65536): such a column cuts nothing.
        if (f.DataType == TFieldType::ftString && f.Size > 0 && f.Size < 8000)
            anchos_.insert(f.FieldName.toUpper(), f.Size);
    }
    q.Close();
}

int TAnchosColumnas::ancho(const QString& columna)
{
    leo();
    return anchos_.value(columna.toUpper(), 0);
}

QString TAnchosColumnas::corto(const QString& columna, const QString& texto)
{
    const int n = ancho(columna);
    return n > 0 && texto.size() > n ? texto.left(n) : texto;
}

} // namespace korvanda
