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
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace korvanda {

class EDatabaseError;
class TField;

// The settings of an SQLite data source in the ODBC configuration.
struct OrigenSqlite {
    QString archivo;
    int espera_ms = 100000; // busy time-out: how long a write of another connection is waited for
    bool crear = true;      // a missing file is created unless the source says NoCreat=1
};

// Reads Database, Timeout and NoCreat of the data source `alias` from the
// ODBC data-source configuration (odbc.ini of the user, then of the system).
OrigenSqlite lee_origen_sqlite(const QString& alias);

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
    // Runs every statement of the text.
    void ejecuto(const QString& sql);
    // The last failure of the connection as the program's error.
    EDatabaseError error(const QString& contexto = {}) const;

    void begin();
    void commit();
    void rollback();

    // Statements run since the connection opened (for the benchmarks' counts).
    qint64 sentencias_ejecutadas = 0;
    qint64 transacciones_terminadas = 0;

private:
    MotorSqlite() = default;
    void ejecuto_preparada(sqlite3_stmt* st);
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
};

// One open result of a statement, read forward. The statement has run when
// the constructor returns (a failure raises there, as an ODBC execution does).
class CursorSqlite {
public:
    CursorSqlite(MotorSqlite* motor, const QString& sql);
    ~CursorSqlite();
    CursorSqlite(const CursorSqlite&) = delete;
    CursorSqlite& operator=(const CursorSqlite&) = delete;

    // The columns' names and types.
    void describo(std::vector<TField>& campos) const;
    // The next row into the fields; false when there is none.
    bool leo(std::vector<TField>& campos);

private:
    void suelto();
    MotorSqlite* motor_;
    QString sql_;
    sqlite3_stmt* st_ = nullptr;
    bool guardar_ = true;
    bool fila_pendiente_ = false; // the first step already brought a row
    bool terminado_ = false;
};

} // namespace korvanda
