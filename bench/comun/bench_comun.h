#pragma once
// What the benchmarks share: a private ODBC data source over an SQLite file,
// the bare sqlite3 C API reading of a SELECT that the program's figures are
// measured against, and a console reporter that keeps each benchmark's best
// time over its repetitions.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvanda {
class DBConn;
}

namespace korvanda::bench {

// Adds the data source `alias` to `ini`, with the driver's `lineas`
// ("Clave=valor").
void agrego_origen(const QString& ini, const QString& alias, const QStringList& lineas);

// Writes `ini` with the one data source `alias` on the SQLite file `archivo`
// (with `opcion`, a "Clave=valor" line of the driver) and makes it the
// process's odbc.ini (ODBCINI).
void registro_origen_sqlite(const QString& ini, const QString& alias, const QString& archivo,
                            const QString& opcion = QStringLiteral("Timeout=5000"));

// The driver's lines of the data source for the database `base` on the
// PostgreSQL server KORVANDA_PG_HOST:KORVANDA_PG_PORT.
QStringList lineas_postgres(const QString& base);
// Connects to the data source `alias`; throws when it cannot.
std::unique_ptr<DBConn> conecto(const QString& alias);
// Runs one statement on `db`.
void ejecuto(DBConn* db, const QString& sql);

// PostgreSQL beside SQLite: when KORVANDA_PG_PORT names a server, a new
// empty database `nombre` on it, registered in `ini` as the data source
// `nombre` and connected; null when there is no server.
std::unique_ptr<DBConn> creo_base_postgres(const QString& ini, const QString& nombre);
// Drops the database made by creo_base_postgres (closed before).
void borro_base_postgres(const QString& ini, const QString& nombre);
// Copies every row of `tabla` in the SQLite file into the same table, which
// must exist with the same columns, on `destino`, a few hundred rows per insert.
void copio_tabla(sqlite3* origen, const char* tabla, DBConn* destino);

// Registers `medida` as the benchmark `nombre` + "/SQLite" on the data source
// of a new SQLite file in `carpeta` and, when KORVANDA_PG_PORT names a server,
// as `nombre` + "/PostgreSQL" on a new database of it, `iteraciones` times
// each; runs them and removes both databases. The data sources are named
// `prefijo` + engine + the process id. The main's answer.
int corro_en_los_dos_motores(int argc, char** argv, const QString& carpeta, const QString& prefijo, const char* nombre,
                             int iteraciones, const std::function<void(benchmark::State&, const QString& alias)>& medida);

// Statements sent through the connection `db` while `accion` runs: the
// embedded engine counts its own; on an ODBC connection they are read from
// unixODBC's trace of the calls (written in `carpeta`), each SQLExecDirect one
// statement, each SQLEndTran one commit or rollback. -1 when the trace
// cannot be read.
struct Cuenta {
    int sentencias = 0;
    int fin_transacciones = 0;
};
Cuenta cuento_sentencias(DBConn* db, const QString& carpeta, const std::function<void()>& accion);

// Throws with sqlite3's message when `rc` is a failure.
void compruebo(int rc, sqlite3* db);
// The bare sqlite3 connection a benchmark fills its database through, with
// the functions the database's rules call. Throws when it does not open.
sqlite3* abro_para_llenar(const QString& archivo);

// What a reading turned its values into, so none of it can be skipped.
struct Suma {
    qint64 enteros = 0;
    double reales = 0;
    qint64 caracteres = 0;
};

// Runs `sql` and turns every column of every row into its type (texts as
// QString, as the program's lists need them); returns the rows read.
int leo_select_sqlite3(sqlite3* db, const char* sql, Suma& suma);

// A benchmark's loop over the bare SELECT: reads `sql` from the SQLite file
// `archivo` through the C API each iteration, and fails when it reads other
// than `filas` rows.
void mido_select_sqlite3(benchmark::State& st, const QString& archivo, const char* sql, int filas);

// Keeps the best real and processor time per iteration of each benchmark
// over its repetitions (a busy machine only ever makes a run slower), and
// the median of its repetitions' real times, for the ratios each benchmark
// prints at the end.
class ReporteroMejorTiempo : public benchmark::ConsoleReporter {
public:
    struct Tiempos {
        double real = 0;
        double procesador = 0;
        std::vector<double> reales; // one per repetition
        double mediana() const;
    };
    std::map<std::string, Tiempos> tiempos;
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints the ratio of the benchmark `medida` to its anchor `ancla`, both
    // best times of this run, in real and in processor time (the one to read
    // when other work loads the machine), and the ratio of their medians,
    // against the target `objetivo` (at most). Nothing when either did not
    // run.
    void imprimo_razon(const char* medida, const char* ancla, double objetivo) const;
};

} // namespace korvanda::bench
