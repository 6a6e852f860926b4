/*
 * Keeps in-memory copies of whole tables and answers look-ups from them, by code, by name or by
 * any pair of columns. CreateDataSet loads the rows together with the table's change stamp from
 * TABLESUPDATE; ValidData compares that stamp with the current one and reads the rows again when
 * they differ. For this to work, whoever writes a table must call marco_cambio_tabla afterwards.
 * Columns are found through aliases, so a table with other column names can serve look-ups that
 * ask for "codigo" and "nombre" once its aliases are renamed.
 */
#include "Obj_DataSet.h"

#include "Funciones_Generales.h"

#include <QComboBox>
#include <QDateTime>

namespace korvanda {

namespace g {
// One instance for the whole program: the field name kept by CreateDataSet is therefore shared,
// and the last call's value is the one CodigoField() gives.
TQndDataSet qnd_dataset;
}

// ---------------------------------------------------------------- TCampos

TCampo& TCampos::add()
{
    items_.append(TCampo());
    // Fill the item in before the next add, which may move the items and leave this reference
    // dangling.
    return items_.last();
}

// From alias to real column name. The loop has no early exit, so when two aliases are equal the
// last one wins; an unknown alias gives an empty string.
QString TCampos::Doy_Nombre(const QString& FieldName) const
{
    const QString alias = FieldName.toUpper();
    QString columna;
    for (const TCampo& c : items_)
        if (c.Nombre == alias)
            columna = c.FieldName;
    return columna;
}

// ---------------------------------------------------------------- TQndClientDataset

int TQndClientDataset::columna(const QString& alias) const
{
    // Two steps: alias to column name, then name to position. After DESCRIPCION is renamed to
    // "nombre", asking for "nombre" finds DESCRIPCION here and then its place in columnas_.
    const QString nombre = campos.Doy_Nombre(alias);
    if (nombre.isEmpty())
        return -1;
    for (size_t i = 0; i < columnas_.size(); ++i)
        if (columnas_[i].FieldName.compare(nombre, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TField* TQndClientDataset::celda(size_t fila, const QString& alias) const
{
    const int c = columna(alias);
    if (c < 0)
        return nullptr;
    // A row past the end answers with the column's blank definition, so an empty copy still gives
    // a null-valued field; nullptr is kept for an unknown alias. The row is indexed unchecked
    // because lectura_filas makes each one as wide as columnas_.
    return fila < filas_.size() ? &filas_[fila][size_t(c)] : &columnas_[size_t(c)];
}

const TField* TQndClientDataset::FieldByName(const QString& FieldName) const
{
    return celda(actual_, FieldName);
}

// Changes the alias only, never the column's FieldName, so reloads still find the column in the
// query. The old alias stops answering. Returns false when the copy is not active or no alias
// matched.
bool TQndClientDataset::Cambio_Nombre_Campo(const QString& CampoAnterior, const QString& Campo_Actual)
{
    if (!activa)
        return false;
    const QString anterior = CampoAnterior.toUpper();
    bool cambio = false;
    for (int i = 0; i < campos.Count(); ++i) {
        TCampo& c = campos.get_item(i);
        if (c.Nombre == anterior) {
            c.Nombre = Campo_Actual.toUpper();
            cambio = true;
        }
    }
    return cambio;
}

// ---------------------------------------------------------------- TQndDataSet

QString TQndDataSet::CodigoField() const
{
    return codigo_field_.isEmpty() ? QStringLiteral("codigo") : codigo_field_;
}

// Never returns null and lets no failure of the query out: the caller must look at `activa`.
// `where` and `orden` come without their keywords, which are added here. The copy keeps `Cons` as
// a bare pointer and ValidData reaches the connection through it, so the query must outlive the
// copy.
std::unique_ptr<TQndClientDataset> TQndDataSet::CreateDataSet(const QString& Tabla, TQndQuery* Cons,
                                                              const QString& orden, bool Cod, int largo,
                                                              const QString& where, const QString& CodigoField)
{
    auto data = std::make_unique<TQndClientDataset>();
    codigo_field_ = CodigoField;
    data->TableName = Tabla;
    data->usar_Codigo = Cod;
    data->Largo_Codigo = largo;
    data->ConsData = Cons;
    if (!Cons)
        return data;
    try {
        Cons->Close();
        Cons->SQL.clear();
        Cons->SQL << QStringLiteral("select * from ") + Tabla;
        if (!where.isEmpty())
            Cons->SQL << QStringLiteral("where ") + where;
        if (!orden.isEmpty())
            Cons->SQL << QStringLiteral("order by ") + orden;
        // The full text, with its filter and order, is what ValidData runs again.
        data->Query = Cons->texto().trimmed();
        // the stamp before the rows: a change made while they are read is
        // seen by the next check
        if (creo_tabla_sellos(Cons->Database)) {
            try {
                data->sello = doy_sello_tabla(Cons->Database, Tabla);
                data->con_sellos = true;
            } catch (const std::exception&) {
                // Without a stamp the copy is still loaded and usable, but ValidData leaves it as
                // it is.
                data->con_sellos = false;
            }
        }
        Cons->Open();
    } catch (const std::exception&) {
        data->activa = false;
        return data;
    }
    data->activa = true;
    for (int i = 0; i < Cons->FieldCount(); ++i) {
        TField definicion = Cons->Fields(i);
        // The value is wiped and the type and size stay: this definition stands in for a missing
        // cell, so nothing of the first row may remain in it.
        definicion.nulo = true;
        definicion.entero = 0;
        definicion.real = 0.0;
        definicion.texto.clear();
        definicion.fecha = {};
        definicion.FieldName = definicion.FieldName.toUpper();
        data->columnas_.push_back(definicion);
        TCampo& alias = data->campos.add();
        // Each alias starts equal to its column. Upper case matters, as Doy_Nombre upper-cases
        // what it is asked for and then compares exactly.
        alias.Nombre = definicion.FieldName;
        alias.FieldName = definicion.FieldName;
        alias.Largo = definicion.Size;
    }
    data->filas_ = lectura_filas(*Cons, data->columnas_);
    Cons->Close();
    data->First();
    return data;
}

// Reads from the query's current row to its end. Every row gets the columns of `columnas` in the
// same order, so a position found by columna() holds for all rows.
std::vector<std::vector<TField>> TQndDataSet::lectura_filas(TQndQuery& Cons, const std::vector<TField>& columnas)
{
    std::vector<std::vector<TField>> filas;
    try {
        while (!Cons.Eof()) {
            std::vector<TField> fila;
            fila.reserve(columnas.size());
            for (size_t i = 0; i < columnas.size(); ++i) {
                // by name: a reload after the table gained a column keeps the copy's own
                const TField* f = Cons.FindField(columnas[i].FieldName);
                fila.push_back(f ? *f : columnas[i]);
                fila.back().FieldName = columnas[i].FieldName;
            }
            // A row is added only once complete, so a read that breaks leaves no short row behind.
            filas.push_back(std::move(fila));
            Cons.Next();
        }
    } catch (const std::exception&) {
        // a read that breaks half-way keeps the rows read so far
    }
    return filas;
}

// True means that the rows were replaced just now, not that the data is good: false covers an
// unchanged table, a copy that cannot be checked and a failed query alike.
bool TQndDataSet::ValidData(const TQndClientDataset* data) const
{
    if (!data || !data->activa || !data->con_sellos || !data->ConsData || !data->ConsData->Database)
        return false;
    DBConn* db = data->ConsData->Database;
    TQndQuery q(db);
    try {
        // Read before the rows, as in CreateDataSet. If the table goes from stamp A to B during
        // the reading, the copy keeps A, and the next call sees B and reads again.
        const QString sello = doy_sello_tabla(db, data->TableName);
        if (sello == data->sello)
            return false;
        q.SQL = QStringList{data->Query};
        q.Open();
        auto filas = lectura_filas(q, data->columnas_);
        q.Close();
        // the look-ups take their copy as const; every copy is made
        // non-const by CreateDataSet, and its rows are what this refreshes
        auto* copia = const_cast<TQndClientDataset*>(data);
        // Pointers obtained earlier from celda or FieldByName point into the old rows and are dead
        // after this.
        copia->filas_ = std::move(filas);
        copia->sello = sello;
        copia->First();
        return true;
    } catch (const std::exception&) {
        // the rows it had are still the best answer there is
        q.Close();
        return false;
    }
}

// ---------------------------------------------------------------- change stamps

bool creo_tabla_sellos(DBConn* db)
{
    if (!db)
        return false;
    TQndQuery q(db);
    if (q.Driver == QLatin1String("POSTGRESQL")) {
        // there a failed statement spoils the open transaction: ask the
        // catalogue, which never fails, and create nothing inside one
        try {
            q.SQL = QStringList{QStringLiteral("select count(*) from information_schema.tables "
                                               "where upper(table_name) = 'TABLESUPDATE' "
                                               "and table_schema = current_schema()")};
            q.Open();
            const bool existe = q.Fields(0).AsInteger() > 0;
            q.Close();
            if (existe)
                return true;
        } catch (const std::exception&) {
            q.Close();
            return false;
        }
    } else if (pruebo_consulta(q, {QStringLiteral("select TABLA, FECHA from TABLESUPDATE where 1=0")})) {
        return true;
    }
    // This holds for every driver: inside a transaction a missing table is only reported as false,
    // and a later call outside one can create it.
    if (db->en_transaccion())
        return false;
    // FECHA holds exactly one stamp, yyyyMMddhhmmsszzz: 4+2+2+2+2+2+3 = 17 characters. The key on
    // TABLA keeps one row for each table. The outcome of the create is ignored, since the query
    // below decides.
    ejecuto_sin_error(q, {QStringLiteral("create table TABLESUPDATE (TABLA varchar(50) not null primary key, "
                                         "FECHA varchar(17))")});
    // another office may have created it at the same moment
    return pruebo_consulta(q, {QStringLiteral("select TABLA, FECHA from TABLESUPDATE where 1=0")});
}

// An empty stamp means that the table was never marked; its first mark then differs from it and
// makes copies reload. Failures are raised to the caller.
QString doy_sello_tabla(DBConn* db, const QString& tabla)
{
    TQndQuery q(db);
    q.SQL = QStringList{QStringLiteral("select FECHA from TABLESUPDATE where TABLA=") + q.StrQuoted(tabla.toUpper())};
    q.Open();
    const QString sello = q.Eof() ? QString() : q.FieldByName(QStringLiteral("FECHA")).AsString().trimmed();
    q.Close();
    return sello;
}

// To be called after a table is changed, with the connection that may write TABLESUPDATE. False
// means that no new stamp was written, so copies will not notice the change.
bool marco_cambio_tabla(DBConn* db, const QString& tabla)
{
    if (!creo_tabla_sellos(db))
        return false;
    const QString nombre = tabla.toUpper();
    try {
        TQndQuery q(db);
        q.SQL = QStringList{QStringLiteral("select FECHA from TABLESUPDATE where TABLA=") + q.StrQuoted(nombre)};
        q.Open();
        const bool existe = !q.Eof();
        const QString anterior = existe ? q.FieldByName(QStringLiteral("FECHA")).AsString().trimmed() : QString();
        q.Close();
        const QString formato = QStringLiteral("yyyyMMddhhmmsszzz");
        QDateTime ahora = QDateTime::currentDateTime();
        // The stamp only ever grows. Changes within one millisecond, or a
        // clock set back, must never give a stamp that a copy may already
        // hold: three changes in one millisecond once gave the first's stamp
        // back, and a copy loaded between them missed the last.
        const QDateTime previo = QDateTime::fromString(anterior, formato);
        // With a stored stamp ending in 005 and a clock at 003, or at 005 too, the new one ends in
        // 006. An empty or unreadable stamp is not valid, and the clock is used as it is.
        if (previo.isValid() && ahora <= previo)
            ahora = previo.addMSecs(1);
        const QString sello = ahora.toString(formato);
        // Decided by the row's existence, not by its stamp: a row with an empty FECHA must be
        // updated, as an insert would repeat the key.
        if (existe)
            q.SQL = QStringList{QStringLiteral("update TABLESUPDATE set FECHA=") + q.StrQuoted(sello)
                                + QStringLiteral(" where TABLA=") + q.StrQuoted(nombre)};
        else
            q.SQL = QStringList{QStringLiteral("insert into TABLESUPDATE (TABLA, FECHA) values (") + q.StrQuoted(nombre)
                                + QLatin1Char(',') + q.StrQuoted(sello) + QLatin1Char(')')};
        q.ExecSQL();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The first row whose `busqueda` matches answers, even with an empty value
// (or none, when it lacks the resulting column).
template <typename Coincide, typename Valor, typename R>
static R primer_valor(const TQndClientDataset* data, const QString& busqueda, const QString& resultante,
                      Coincide coincide, Valor valor, R vacio)
{
    // A missing or inactive copy answers just like a value that was not found.
    if (!data || !data->activa)
        return vacio;
    for (size_t f = 0; f < size_t(data->RecordCount()); ++f) {
        const TField* b = data->celda(f, busqueda);
        if (b && coincide(*b)) {
            const TField* r = data->celda(f, resultante);
            return r ? valor(*r) : vacio;
        }
    }
    return vacio;
}

// The name must match exactly, upper and lower case included. 0 is also the answer when nothing
// matches.
int TQndDataSet::doy_codigo(const QString& nombre, const TQndClientDataset* data) const
{
    return primer_valor(
        data, QStringLiteral("nombre"), QStringLiteral("codigo"), [&](const TField& n) { return n.AsString() == nombre; },
        [](const TField& c) { return c.AsInteger(); }, 0);
}

QString TQndDataSet::doy_codigo_String(const QString& nombre, const TQndClientDataset* data) const
{
    return primer_valor(
        data, QStringLiteral("nombre"), QStringLiteral("codigo"), [&](const TField& n) { return n.AsString() == nombre; },
        [](const TField& c) { return c.AsString(); }, QString());
}

// Reads the rows as they are held, whereas the overload taking a text code checks the stamp first.
QString TQndDataSet::doy_nombre(int codigo, const TQndClientDataset* data) const
{
    return primer_valor(
        data, QStringLiteral("codigo"), QStringLiteral("nombre"), [&](const TField& c) { return c.AsInteger() == codigo; },
        [](const TField& n) { return n.AsString(); }, QString());
}

QString TQndDataSet::doy_nombre(const QString& codigo, const TQndClientDataset* data) const
{
    // Must come before the search, since it may replace the rows being searched.
    ValidData(data);
    return primer_valor(
        data, QStringLiteral("codigo"), QStringLiteral("nombre"), [&](const TField& c) { return c.AsString() == codigo; },
        [](const TField& n) { return n.AsString(); }, QString());
}

// Sorted as a sorted combo box keeps its items; the only item selected, else none.
static void termino_combo(QComboBox* Combo)
{
    ordeno_combo(Combo);
    Combo->setCurrentIndex(Combo->count() == 1 ? 0 : -1);
}

void TQndDataSet::cargo_combo_nombre(QComboBox* Combo, const TQndClientDataset* data) const
{
    if (!Combo || !data || !data->activa)
        return;
    // Before the loop, which runs over the rows this may replace. The combo is cleared only past
    // the checks above, so an inactive copy leaves its items alone.
    ValidData(data);
    Combo->clear();
    for (size_t f = 0; f < data->filas_.size(); ++f) {
        const TField* c = data->celda(f, QStringLiteral("codigo"));
        const TField* n = data->celda(f, QStringLiteral("nombre"));
        if (!c || !n)
            continue;
        // An integer code travels as the item's data. A text code is not stored with the item, so
        // it has to be looked up again from the name. Rows with any other type of code are left
        // out.
        if (c->es_entero())
            Combo->addItem(n->AsString(), c->AsInteger());
        else if (c->DataType == TFieldType::ftString)
            Combo->addItem(n->AsString());
    }
    termino_combo(Combo);
}

void TQndDataSet::cargo_combo_codigo(QComboBox* Combo, const TQndClientDataset* data) const
{
    if (!Combo || !data || !data->activa)
        return;
    Combo->clear();
    for (size_t f = 0; f < data->filas_.size(); ++f) {
        const TField* c = data->celda(f, QStringLiteral("codigo"));
        // Text codes only: a table with integer codes leaves the combo empty.
        if (c && c->DataType == TFieldType::ftString)
            Combo->addItem(c->AsString());
    }
    termino_combo(Combo);
}

bool TQndDataSet::Cambio_Nombre_Campo(const QString& CampoAnterior, const QString& Campo_Actual,
                                      TQndClientDataset* data)
{
    return data && data->Cambio_Nombre_Campo(CampoAnterior, Campo_Actual);
}

// Scans while the result is still empty: a matching row whose result is 0
// (or empty) lets a later matching row answer.
template <typename Coincide, typename Valor, typename R>
static R busco_valor(const TQndClientDataset* data, const QString& busqueda, const QString& resultante,
                     Coincide coincide, Valor valor, R vacio)
{
    R resultado = vacio;
    if (!data || !data->activa)
        return resultado;
    // With rows (A, 0) and (A, 5), searching A gives 5 here, while primer_valor would stop at 0. A
    // result equal to `vacio` cannot be told from no match.
    for (size_t f = 0; f < size_t(data->RecordCount()) && resultado == vacio; ++f) {
        const TField* b = data->celda(f, busqueda);
        const TField* r = data->celda(f, resultante);
        if (b && r && coincide(*b))
            resultado = valor(*r);
    }
    return resultado;
}

// The searched value's type picks the comparison: here the cell is read as an integer, in the text
// overloads as a string.
int TQndDataSet::Doy_Valor_Int(const QString& Campo_busqueda, const QString& Campo_Resultante, int Valor_Busqueda,
                               const TQndClientDataset* data) const
{
    return busco_valor(
        data, Campo_busqueda, Campo_Resultante, [&](const TField& b) { return b.AsInteger() == Valor_Busqueda; },
        [](const TField& r) { return r.AsInteger(); }, 0);
}

// Compared as text, so "01" does not find a cell holding "1".
int TQndDataSet::Doy_Valor_Int(const QString& Campo_busqueda, const QString& Campo_Resultante,
                               const QString& Valor_Busqueda, const TQndClientDataset* data) const
{
    return busco_valor(
        data, Campo_busqueda, Campo_Resultante, [&](const TField& b) { return b.AsString() == Valor_Busqueda; },
        [](const TField& r) { return r.AsInteger(); }, 0);
}

QString TQndDataSet::Doy_Valor_Str(const QString& Campo_busqueda, const QString& Campo_Resultante, int Valor_Busqueda,
                                   const TQndClientDataset* data) const
{
    return busco_valor(
        data, Campo_busqueda, Campo_Resultante, [&](const TField& b) { return b.AsInteger() == Valor_Busqueda; },
        [](const TField& r) { return r.AsString(); }, QString());
}

QString TQndDataSet::Doy_Valor_Str(const QString& Campo_busqueda, const QString& Campo_Resultante,
                                   const QString& Valor_Busqueda, const TQndClientDataset* data) const
{
    return busco_valor(
        data, Campo_busqueda, Campo_Resultante, [&](const TField& b) { return b.AsString() == Valor_Busqueda; },
        [](const TField& r) { return r.AsString(); }, QString());
}

} // namespace korvanda
