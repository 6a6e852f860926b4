#pragma once
// The one object through which the program runs SQL: a list of literal SQL
// lines, a forward-only result read row by row, and the literal builders of
// each dialect.

#include "DBobj.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

namespace korvanda {

class CursorSqlite;
struct DescripcionResultado;

enum class TFieldType { ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftFloat, ftDateTime };

// One column of the current row. NULL reads as "", 0 and 0.0.
class TField {
public:
    QString FieldName;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;

    bool IsNull() const { return nulo; }
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const { return AsInteger() != 0; }
    bool es_entero() const
    {
        return DataType == TFieldType::ftSmallint || DataType == TFieldType::ftInteger
            || DataType == TFieldType::ftLargeint;
    }

    // filled by the query at each row
    bool nulo = true;
    qint64 entero = 0;
    double real = 0.0;
    QString texto;
    QDateTime fecha;
    short tipo_c = 0;
    // fixed-width columns are bound: the driver writes them at every fetch
    bool enlazado = false;
    // an SQLite expression with no declared type: each value is read as what it holds
    bool dinamico = false;
    SQLLEN indicador = 0;
    SQL_TIMESTAMP_STRUCT marca{};
};

class TQndQuery {
public:
    explicit TQndQuery(DBConn* Db, bool UniDirectional = true);
    ~TQndQuery();
    TQndQuery(const TQndQuery&) = delete;
    TQndQuery& operator=(const TQndQuery&) = delete;

    QStringList SQL;
    QString Driver;
    DBConn* Database;
    TDBAccess Tipo;

    bool Active() const { return activa_; }
    // Opening runs the SQL again; a failure raises EDatabaseError.
    void setActive(bool valor);
    void Open() { setActive(true); }
    void Close() { setActive(false); }
    bool Eof() const { return eof_; }
    void Next();
    // Any string form (QString, QLatin1String, a literal) is found as fast.
    const TField& FieldByName(QAnyStringView nombre) const;
    const TField* FindField(QAnyStringView nombre) const;
    const TField& Fields(int i) const;
    int FieldCount() const { return int(campos_.size()); }
    int RecordCount();
    void ExecSQL();
    void Disconnect() { Close(); }
    // The statement as the database receives it.
    QString texto() const;
    // The text of a statement of these lines, as a query sends it.
    static QString texto_de(const QStringList& lineas);

    // literals of the dialect
    QString StrQuoted(const QString& s, bool ReplaceQuote = true, bool btrim = true) const;
    // The right side of a LIKE that finds `s` anywhere in a column (only at
    // its start with `al_comienzo`), taken letter by letter: "%", "_" and "\"
    // typed by the user match only themselves ("'%50\%%' ESCAPE '\'"). Every
    // search of typed text goes through here.
    QString StrLikeContiene(const QString& s, bool al_comienzo = false) const;
    static QString FloatToStr(double valor);
    QString fecha_sql(const QDateTime& f) const;
    QString fecha_sql(const QDate& f) const { return fecha_sql(QDateTime(f, QTime(0, 0))); }
    QString DoubleDef() const;
    static QDate strYYYYMMDDtodate(const QString& s);
    // A new key reserved by inserting it; 0 when none could be reserved.
    // `otras` are columns the same insert stores with the key (name, SQL
    // literal): a row that must never be seen without them.
    int ProximoCodigo(const QString& Tabla, int ValorID, const QString& nombre_clave,
                      const QList<std::pair<QString, QString>>& otras = {});

    // the count statement derived from a SELECT (for RecordCount)
    static QString sentencia_cuenta(const QString& texto);

    // Each column's upper-cased name with its position (a repeated name: the
    // last column), as described once per statement.
    const QHash<QString, int>& columnas_por_nombre() const { return indice_; }

private:
    friend class DBConn;
    void libero();
    // runs a statement that gives no rows, on the connection's engine
    void ejecuto_en_motor(const QString& t);
    void leo_fila();
    void leo_texto(TField& f, SQLUSMALLINT columna);
    static std::shared_ptr<const DescripcionResultado> describo(SQLHSTMT st);
    void tomo_descripcion(const std::shared_ptr<const DescripcionResultado>& d);
    int busco_indice(QAnyStringView nombre) const;
    int resuelvo_nombre(QAnyStringView nombre) const;
    // PostgreSQL's draw of a new key (see ProximoCodigo)
    int proximo_codigo_secuencia(const QString& Tabla, const QString& nombre_clave,
                                 const QList<std::pair<QString, QString>>& otras);
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    // stmt_ is the connection's, on one of the reads it announced
    bool anunciada_ = false;
    // the open result on an SQLite connection
    std::unique_ptr<CursorSqlite> cursor_;
    bool activa_ = false;
    bool eof_ = true;
    std::vector<TField> campos_;
    // upper-cased name -> column
    QHash<QString, int> indice_;
    // The names asked since the statement opened, as the callers spell them,
    // in the order first asked, with their columns. A reading loop asks the
    // same names in the same order at every row: the name after the last one
    // found is tried first, so a name costs one comparison of its characters
    // whatever its string form, and is upper-cased and hashed once per statement.
    struct NombrePedido {
        QString nombre;
        int indice;
    };
    mutable std::vector<NombrePedido> pedidos_;
    // The columns of the statement last opened (on a server, when it was
    // a prepared one), and the names asked of them while it was, kept for
    // its next run (a record loaded again asks the same names of the same
    // columns).
    std::shared_ptr<const DescripcionResultado> descripcion_;
    std::vector<NombrePedido> pedidos_de_antes_;
    mutable size_t siguiente_ = 0;
    std::vector<char16_t> buffer_;
};

// Closes the query, sets its lines and opens it; true when a row came back.
bool abro_consulta(TQndQuery& q, const QStringList& lineas);
// Opens `sql`, a look at one row inside a transaction; on PostgreSQL the row
// is then held until the transaction ends, so that no other station changes
// or deletes it between this look and the change. SQLite's transaction holds
// the whole database's write from its start. True when the row is there.
bool abro_retenida(TQndQuery& q, QStringList sql);
// Closes the query, sets its lines and runs them.
void ejecuto_sentencia(TQndQuery& q, const QStringList& lineas);
// The same, for a statement whose failure is expected and harmless (a table,
// column or index that is already there, a row already stored): false when
// the database refused it.
bool ejecuto_sin_error(TQndQuery& q, const QStringList& lineas);

// A class makes sure of its own tables by opening a probe query: true when
// the statement opens (the table, or the column, is there), false when the
// database refuses it. The query is left closed.
bool pruebo_consulta(TQndQuery& q, const QStringList& lineas);

bool amplio_columna(const QString& tabla, const QString& columna, int largo, TQndQuery* query);

} // namespace korvanda
