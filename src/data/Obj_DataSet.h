#pragma once
// In-memory copies of small reference tables (currencies, countries, package
// types...), read once when their catalogue object is created, that answer
// look-ups by code and name and fill combo boxes without touching the
// database again.

#include "QndQuery.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QComboBox;

namespace korvanda {

// The alias by which callers ask for a column.
class TCampo {
public:
    QString Nombre;    // the alias, upper case
    QString FieldName; // the column's own name, upper case
    TFieldType FieldType = TFieldType::ftUnknown; // left unset, as callers never read it
    int Largo = 0;     // the column's declared size
};

class TCampos {
public:
    TCampo& add();
    TCampo& get_item(int i) { return items_[i]; }
    const TCampo& get_item(int i) const { return items_[i]; }
    int Count() const { return int(items_.size()); }
    // The column behind an alias (the alias upper-cased first); "" when none.
    QString Doy_Nombre(const QString& FieldName) const;
    void clear() { items_.clear(); }

private:
    QList<TCampo> items_;
};

// The copy: the columns (name, type, size) and every row of a table as it was
// when the copy was made, or when ValidData last found the table's change
// stamp moved.
class TQndClientDataset {
public:
    TQndClientDataset() = default;
    TQndClientDataset(const TQndClientDataset&) = delete;
    TQndClientDataset& operator=(const TQndClientDataset&) = delete;

    bool activa = false; // the source could be read; an inactive copy answers empty or 0
    bool usar_Codigo = false;
    int Largo_Codigo = 0;
    QString TableName;
    QString Query;
    TQndQuery* ConsData = nullptr; // not owned
    TCampos campos;

    // The column of the current row whose alias matches the upper-cased name
    // (the last one when several do); nullptr when no alias matches. With no
    // current row the column reads as NULL.
    const TField* FieldByName(const QString& FieldName) const;
    bool Cambio_Nombre_Campo(const QString& CampoAnterior, const QString& Campo_Actual);

    void First() { actual_ = 0; }
    void Next()
    {
        if (actual_ < filas_.size())
            ++actual_;
    }
    bool Eof() const { return actual_ >= filas_.size(); }
    int RecordCount() const { return int(filas_.size()); }
    int FieldCount() const { return int(columnas_.size()); }
    // The column of a row by alias, without moving the current row.
    const TField* celda(size_t fila, const QString& alias) const;

    // The change stamp of the table in TABLESUPDATE when the rows were read
    // ("" when it had none); `con_sellos` is false when the stamps could not
    // be read at all (then the copy is never reloaded).
    QString sello;
    bool con_sellos = false;

private:
    friend class TQndDataSet;
    int columna(const QString& alias) const;
    std::vector<TField> columnas_; // definitions, all NULL
    std::vector<std::vector<TField>> filas_;
    size_t actual_ = 0;
};

class TQndDataSet {
public:
    QString CodigoField() const;
    void setCodigoField(const QString& valor) { codigo_field_ = valor; }

    // Reads "select * from" Tabla [where ...] [order by ...] through Cons into
    // a new copy; a table that cannot be read gives an inactive copy.
    std::unique_ptr<TQndClientDataset> CreateDataSet(const QString& Tabla, TQndQuery* Cons, const QString& orden = {},
                                                     bool Cod = false, int largo = 0, const QString& where = {},
                                                     const QString& CodigoField = {});

    // Look-ups through the aliases "codigo" and "nombre"; exact comparison,
    // first match from the first row.
    int doy_codigo(const QString& nombre, const TQndClientDataset* data) const;
    QString doy_codigo_String(const QString& nombre, const TQndClientDataset* data) const;
    QString doy_nombre(int codigo, const TQndClientDataset* data) const;
    QString doy_nombre(const QString& codigo, const TQndClientDataset* data) const;

    // The names, with the integer code as item data when the code column is
    // an integer column (a text code carries none); sorted; the only item
    // selected when there is exactly one. An inactive copy leaves the combo as it was.
    void cargo_combo_nombre(QComboBox* Combo, const TQndClientDataset* data) const;
    // The codes of a copy whose code column is a text column, sorted.
    void cargo_combo_codigo(QComboBox* Combo, const TQndClientDataset* data) const;

    bool Cambio_Nombre_Campo(const QString& CampoAnterior, const QString& Campo_Actual, TQndClientDataset* data);

    // The freshness check: when the table's change stamp in TABLESUPDATE is
    // not the one seen when the rows were read (another office, or another
    // window of this one, changed the table), the rows are read again; the
    // columns and their aliases stay. True when the copy was reloaded. Never
    // raises: a failed reload keeps the rows it had.
    bool ValidData(const TQndClientDataset* data) const;

    // The value of Campo_Resultante in the first row whose Campo_busqueda
    // equals the value and whose result is not 0 (or empty).
    int Doy_Valor_Int(const QString& Campo_busqueda, const QString& Campo_Resultante, int Valor_Busqueda,
                      const TQndClientDataset* data) const;
    int Doy_Valor_Int(const QString& Campo_busqueda, const QString& Campo_Resultante, const QString& Valor_Busqueda,
                      const TQndClientDataset* data) const;
    QString Doy_Valor_Str(const QString& Campo_busqueda, const QString& Campo_Resultante, int Valor_Busqueda,
                          const TQndClientDataset* data) const;
    QString Doy_Valor_Str(const QString& Campo_busqueda, const QString& Campo_Resultante, const QString& Valor_Busqueda,
                          const TQndClientDataset* data) const;

private:
    // Every row of the open query, each column of the copy by its name.
    static std::vector<std::vector<TField>> lectura_filas(TQndQuery& Cons, const std::vector<TField>& columnas);
    QString codigo_field_;
};

// Change stamps ("yyyyMMddhhmmsszzz") of the cached tables, one row per
// table in TABLESUPDATE (TABLA, FECHA), so that every office sharing the
// database sees a change without a restart. Whatever changes a cached table
// calls marco_cambio_tabla after it. The table is created when missing,
// never inside a transaction.
bool creo_tabla_sellos(DBConn* db);
// "" when the table has no stamp; raises when TABLESUPDATE cannot be read.
QString doy_sello_tabla(DBConn* db, const QString& tabla);
// A new stamp for the table, never equal to the one it had. False when it
// could not be written.
bool marco_cambio_tabla(DBConn* db, const QString& tabla);

namespace g {
// created when the program loads; lives for the whole run
extern TQndDataSet qnd_dataset;
}

} // namespace korvanda
