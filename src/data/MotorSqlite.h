#pragma once
// The embedded database reached through sqlite3's own C API. A data source
// whose driver is SQLite is opened here rather than through an ODBC driver,
// which would turn every value into text and build each whole result in
// memory before the first row is read.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace korvanda {

class EDatabaseError;
class TField;

// The columns of a prepared statement's result: their names and types, and
// the upper-cased name of each with its position (a repeated name: the last
// column). Kept with the statement while it lives (on a server, with the
// shape of statement prepared on the connection), so that a statement run
// again is not described again: a row of 44 columns took longer to describe
// than to read.
struct DescripcionResultado {
    std::vector<TField> campos;
    QHash<QString, int> indice;
    // the engine's count of the statement's compilations when it was
    // described: a change of the schema compiles it again, and its columns
    // are described again
    int compilada = 0;
};

// The settings of an SQLite data source in the ODBC configuration.
struct OrigenSqlite {
    QString archivo;
    int espera_ms = 100000; // busy time-out: how long a write of another connection is waited for
    bool crear = true;      // a missing file is created unless the source says NoCreat=1
};

// Reads Database, Timeout and NoCreat of the data source `alias` from the
// ODBC data-source configuration (odbc.ini of the user, then of the system).
OrigenSqlite lee_origen_sqlite(const QString& alias);

// How a rule's fixed refusal begins: the text of a rule kept in the file,
// which any program on it reads (see FUNCION_RECHAZO for the program's own).
inline constexpr char TEXTO_REGLA_FIJA[] = "Regla de la base de datos";

class MotorSqlite {
public:
    // Opens the file; raises EDatabaseError with a clear message when it is
    // missing, is no database, or cannot be read.
    static std::unique_ptr<MotorSqlite> abro(const OrigenSqlite& origen);
    ~MotorSqlite();
    MotorSqlite(const MotorSqlite&) = delete;
    MotorSqlite& operator=(const MotorSqlite&) = delete;

    sqlite3* db() const { return db_; }

    // Gives a connection the functions the database's rules call (see
    // FUNCION_RECHAZO): every connection that writes the program's tables
    // needs them, its own and a tool's.
    static void doy_funciones(sqlite3* db);
    // Statements every connection opened from now on runs once it has the
    // functions (the rules' texts for the user, made by the layer that knows
    // the rules); one that fails (a table not made yet) is passed over.
    static void fijo_sentencias_al_abrir(const QStringList& sentencias);

    // The main files of every database open in this process, as the engine
    // names them: a file a user chooses is checked against them (and their
    // -wal, -shm, -journal) before anything opens it.
    static QStringList bases_abiertas();

    // A statement of `sql` ready to run: the cached one when the same text ran
    // before and nobody is using it. Raises EDatabaseError when it does not
    // prepare. `resto` receives what follows the first statement of the text.
    sqlite3_stmt* preparo(const QString& sql, QByteArray* resto = nullptr);
    // Gives a statement back when its reader is done with it.
    void devuelvo(const QString& sql, sqlite3_stmt* st);
    // The same, for a statement of the program's literal SQL: its literals
    // are taken out as values (see TSentenciaConValores) so that the same
    // statement with other values is the one cached, and given back bound
    // to them. `clave` receives the text it is cached under (for devuelvo).
    // A text that is not one statement of rows goes to preparo as it is.
    sqlite3_stmt* preparo_con_valores(const QString& sql, QString& clave, QByteArray* resto = nullptr);
    // Runs every statement of the text.
    void ejecuto(const QString& sql);
    // The last failure of the connection as the program's error.
    EDatabaseError error(const QString& contexto = {}) const;

    void begin();
    void commit();
    void rollback();
    // A read transaction (DBConn::abro_lectura): false when the connection
    // is already in a transaction, or the begin failed (the reads then run
    // each on its own, as without it).
    bool abro_lectura();
    void cierro_lectura();

    // Statements run since the connection opened (for the benchmarks' counts).
    qint64 sentencias_ejecutadas = 0;
    qint64 transacciones_terminadas = 0;

private:
    friend class CursorSqlite;
    MotorSqlite() = default;
    void ejecuto_preparada(sqlite3_stmt* st);
    // a statement and its description go together
    void finalizo(sqlite3_stmt* st);
    const std::shared_ptr<const DescripcionResultado>& descripcion(sqlite3_stmt* st);
    static int espero_escritor(void* motor, int veces);
    static int vacio_registro(void* motor, sqlite3* db, const char* base, int paginas);
    static void rechazo(sqlite3_context* contexto, int cantidad, sqlite3_value** valores);
    sqlite3* db_ = nullptr;
    QString archivo_; // as bases_abiertas() lists it
    // how long a statement waits for another connection's write, and since when it waits
    int espera_ms_ = 0;
    std::chrono::steady_clock::time_point esperando_desde_;
    // text -> prepared statement not in use
    QHash<QString, sqlite3_stmt*> cache_;
    // the result's columns of each statement described, while it lives
    std::unordered_map<sqlite3_stmt*, std::shared_ptr<const DescripcionResultado>> descripciones_;
};

// A value bound to the parameter at `posicion` as the engine stores its
// literal: a text, even an empty or null one, as a text, never a NULL.
void enlazo(sqlite3_stmt* st, int posicion, qint64 v);
void enlazo(sqlite3_stmt* st, int posicion, double v);
void enlazo(sqlite3_stmt* st, int posicion, QStringView v);

// A number written in ASCII (digits, a point, an exponent), as the program
// writes its literals, read without the locale machinery QString's reading
// goes through, which costs as much as the rest of a short statement. Both
// read the same integer and the nearest double. False for anything else, and
// for one out of range.
bool leo_numero(QStringView numero, qint64& v);
bool leo_numero(QStringView numero, double& v);

// One open result of a statement, read forward. The statement has run when
// the constructor returns (a failure raises there, as an ODBC execution does).
// The program writes its SQL with literal values; compiled as it stands, each
// statement would be a new one for the engine, and a table with rules would
// compile its triggers again at every UPDATE and DELETE. Its literals taken
// out as parameters, the text is the same for every row it writes: the
// statement is prepared once and reused. Only where a value means the same
// as a parameter: anywhere in an INSERT, UPDATE or DELETE, in a SELECT only
// after its WHERE (the result's columns keep their names), and never from an
// ORDER BY, GROUP BY, HAVING or LIMIT on (a number there is a column's
// position, or shapes the plan).
struct TSentenciaConValores {
    QString texto;
    // a text is seen where it stands in the statement, or in `propios` when
    // its doubled quotes had to be made single
    std::vector<std::variant<qint64, double, QStringView>> valores;
    std::vector<QString> propios;
    // For each value: where its '?' stands in `texto`, and its literal as the
    // statement wrote it (a view into the text separated)
    std::vector<qsizetype> huecos;
    std::vector<QStringView> literales;
    // False when the text is left as it stands: not one statement of rows,
    // a parameter of its own, or no literal to take out.
    bool separo(const QString& sql);
};

class CursorSqlite {
public:
    CursorSqlite(MotorSqlite* motor, const QString& sql);
    ~CursorSqlite();
    CursorSqlite(const CursorSqlite&) = delete;
    CursorSqlite& operator=(const CursorSqlite&) = delete;

    // The columns' names and types.
    void describo(std::vector<TField>& campos) const;
    // The same, with each upper-cased name's position, as the statement keeps
    // them from one run to the next.
    const std::shared_ptr<const DescripcionResultado>& descripcion() const;
    // The next row into the fields; false when there is none.
    bool leo(std::vector<TField>& campos);

private:
    void suelto();
    MotorSqlite* motor_;
    QString sql_; // the text it is cached under
    sqlite3_stmt* st_ = nullptr;
    bool guardar_ = true;
    bool fila_pendiente_ = false; // the first step already brought a row
    bool terminado_ = false;
};

} // namespace korvanda
