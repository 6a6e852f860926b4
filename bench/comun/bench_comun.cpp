/*
 * Gives the benchmarks their databases, row copies and measurements on SQLite and PostgreSQL. Both
 * engines are reached through data sources in one odbc.ini: registro_origen_sqlite starts that
 * file afresh and points ODBCINI at it, so it has to come before creo_base_postgres, which appends
 * to it. corro_en_los_dos_motores keeps that order, registers a benchmark per engine, runs them
 * and removes the databases. A second path reads through the bare C API in leo_select_sqlite3, and
 * ReporteroMejorTiempo gathers times by benchmark name so that one can be divided by another.
 */
#include "bench_comun.h"

#include "DBobj.h"
#include "MotorSqlite.h"
#include "QndQuery.h"

#include <QDir>
#include <sql.h>
#include <sqlext.h>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace korvanda::bench {

// Appends without looking for an earlier section of the same name, so each alias should be added
// once per file.
void agrego_origen(const QString& ini, const QString& alias, const QStringList& lineas)
{
    QFile f(ini);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("no se pudo escribir " + ini.toStdString());
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream s(&f);
    s << "[" << alias << "]\n";
    for (const QString& l : lineas)
        s << l << "\n";
    s << "\n";
}

void registro_origen_sqlite(const QString& ini, const QString& alias, const QString& archivo, const QString& opcion)
{
    // Drops every source of an earlier run; sources added to this file before this call are lost
    // too.
    QFile::remove(ini);
    agrego_origen(ini, alias, {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo, opcion});
    qputenv("ODBCINI", ini.toLocal8Bit());
}

// The host falls back to the local machine but the port has no default, so callers check
// KORVANDA_PG_PORT first.
QStringList lineas_postgres(const QString& base)
{
    return {QStringLiteral("Driver=PostgreSQL Unicode"),
            QStringLiteral("Servername=") + qEnvironmentVariable("KORVANDA_PG_HOST", QStringLiteral("127.0.0.1")),
            QStringLiteral("Port=") + qEnvironmentVariable("KORVANDA_PG_PORT"), QStringLiteral("Database=") + base,
            QStringLiteral("Username=postgres")};
}

std::unique_ptr<DBConn> conecto(const QString& alias)
{
    auto db = std::make_unique<DBConn>();
    TDBParameters p;
    p.Alias = alias;
    p.Tipo = TDBAccess::BDFireDac;
    if (!db->Connect(p))
        throw std::runtime_error("no se pudo conectar a " + alias.toStdString() + ": " + db->UltimoError.toStdString());
    return db;
}

void ejecuto(DBConn* db, const QString& sql)
{
    TQndQuery q(db);
    q.SQL << sql;
    q.ExecSQL();
}

namespace {
// Runs one administrative statement on a short-lived connection to the "postgres" database,
// because PostgreSQL can't drop the database a session is connected to.
void en_postgres(const QString& ini, const QString& sql)
{
    // Lasts for the whole process: the administrative source is written once, into the first ini
    // given, so later calls need that same file to be in use.
    static bool registrado = false;
    if (!registrado) {
        agrego_origen(ini, QStringLiteral("bench_pg_postgres"), lineas_postgres(QStringLiteral("postgres")));
        registrado = true;
    }
    auto admin = conecto(QStringLiteral("bench_pg_postgres"));
    TQndQuery q(admin.get());
    q.SQL << sql;
    q.ExecSQL();
}
} // namespace

// The name goes into the SQL unquoted, where PostgreSQL folds it to lower case, while the data
// source keeps it as written; pass it in lower case so both mean the same database.
std::unique_ptr<DBConn> creo_base_postgres(const QString& ini, const QString& nombre)
{
    if (qEnvironmentVariableIsEmpty("KORVANDA_PG_PORT"))
        return nullptr;
    en_postgres(ini, QStringLiteral("drop database if exists ") + nombre);
    // template0 is the template PostgreSQL lets be copied with an encoding other than its own, so
    // UTF8 works whatever the server's default.
    en_postgres(ini, QStringLiteral("create database ") + nombre + QStringLiteral(" encoding 'UTF8' template template0"));
    agrego_origen(ini, nombre, lineas_postgres(nombre));
    return conecto(nombre);
}

void borro_base_postgres(const QString& ini, const QString& nombre)
{
    // A failed drop is only reported on stderr, so cleaning up does not end a run whose figures
    // are already printed.
    try {
        en_postgres(ini, QStringLiteral("drop database if exists ") + nombre);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no se pudo borrar la base %s: %s\n", qPrintable(nombre), e.what());
    }
}

// Builds multi-row inserts from the values SQLite returns. The table name is joined into both
// statements unquoted, so it must be a plain identifier.
void copio_tabla(sqlite3* origen, const char* tabla, DBConn* destino)
{
    sqlite3_stmt* st = nullptr;
    compruebo(sqlite3_prepare_v2(origen, (std::string("select * from ") + tabla).c_str(), -1, &st, nullptr), origen);
    const int columnas = sqlite3_column_count(st);
    // Naming the columns in the order of the select keeps values and columns paired even if the
    // destination declares them in another order.
    QString nombres;
    for (int c = 0; c < columnas; ++c)
        nombres += (c ? QStringLiteral(",") : QString()) + QString::fromUtf8(sqlite3_column_name(st, c));
    TQndQuery q(destino);
    QStringList filas;
    // Sends the pending rows as one insert and empties the list; with no rows it does nothing, so
    // an empty table or an exact multiple of 500 produces no insert without values.
    auto vuelco = [&] {
        if (filas.isEmpty())
            return;
        ejecuto_sentencia(q, {QStringLiteral("insert into ") + QLatin1String(tabla) + QStringLiteral(" (") + nombres
                                  + QStringLiteral(") values ") + filas.join(QLatin1Char(','))});
        filas.clear();
    };
    TTransaccion t(destino);
    while (sqlite3_step(st) == SQLITE_ROW) {
        QString fila = QStringLiteral("(");
        for (int c = 0; c < columnas; ++c) {
            if (c)
                fila += QLatin1Char(',');
            // SQLite types each value rather than each column, so the type is asked again on every
            // row.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                fila += QStringLiteral("NULL");
                break;
            case SQLITE_INTEGER:
                fila += QString::number(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                // 17 significant digits are enough to get the same double back: 0.1 is written as
                // 0.10000000000000001.
                fila += QString::number(sqlite3_column_double(st, c), 'g', 17);
                break;
            default:
                fila += q.StrQuoted(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                      sqlite3_column_bytes(st, c)));
                break;
            }
        }
        filas << fila + QLatin1Char(')');
        if (filas.size() >= 500)
            vuelco();
    }
    // Sends the remainder: 1200 rows go as 500, 500 and 200, all before the single commit.
    vuelco();
    t.commit();
    sqlite3_finalize(st);
}

Cuenta cuento_sentencias(DBConn* db, const QString& carpeta, const std::function<void()>& accion)
{
    if (MotorSqlite* m = db->sqlite()) {
        // The engine's counters keep running across calls, so the result is the difference around
        // the action.
        const qint64 s0 = m->sentencias_ejecutadas, t0 = m->transacciones_terminadas;
        accion();
        return {int(m->sentencias_ejecutadas - s0), int(m->transacciones_terminadas - t0)};
    }
    const QString traza = carpeta + QStringLiteral("/traza_%1.log").arg(getpid());
    // A leftover trace with this name would add its calls to the count.
    QFile::remove(traza);
    const QByteArray ruta = traza.toLocal8Bit();
    // The file is set before tracing is switched on, so the calls of the action land in this
    // trace.
    SQLSetConnectAttr(db->handle(), SQL_ATTR_TRACEFILE, (SQLPOINTER)ruta.constData(), SQL_NTS);
    SQLSetConnectAttr(db->handle(), SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_ON, 0);
    accion();
    SQLSetConnectAttr(db->handle(), SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_OFF, 0);
    Cuenta c;
    QFile f(traza);
    if (!f.open(QIODevice::ReadOnly))
        return {-1, -1};
    QString anterior;
    while (!f.atEnd()) {
        const QString linea = QString::fromLocal8Bit(f.readLine()).trimmed();
        // unixODBC names the function on the line above "Entry:", hence the previous line is kept.
        // Matching entries alone counts a call once, not again at its exit; two SQLExecDirect and
        // one SQLEndTran give {2, 1}.
        if (linea == QLatin1String("Entry:")) {
            if (anterior.contains(QLatin1String("[SQLExecDirect")))
                ++c.sentencias;
            else if (anterior.contains(QLatin1String("[SQLEndTran")))
                ++c.fin_transacciones;
        }
        anterior = linea;
    }
    f.close();
    QFile::remove(traza);
    return c;
}

// SQLITE_ROW and SQLITE_DONE are the normal answers of sqlite3_step, so they pass along with
// SQLITE_OK.
void compruebo(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

sqlite3* abro_para_llenar(const QString& archivo)
{
    sqlite3* db = nullptr;
    // sqlite3_open normally hands back a handle even when it fails, which is where compruebo reads
    // the message.
    compruebo(sqlite3_open(archivo.toUtf8().constData(), &db), db);
    // a head before the rules has no functions to give (the benchmarks build on it, for figures side by side)
    [db]<class M = MotorSqlite>() {
        // The template parameter makes the check depend on M, so a MotorSqlite without
        // doy_funciones skips the call instead of failing to compile.
        if constexpr (requires { M::doy_funciones(db); })
            M::doy_funciones(db);
    }();
    return db;
}

// Adds to the totals in `suma` without resetting them; nulls and blobs add nothing. Rows (1, 2.5,
// 'abc') and (2, NULL, 'ñ') give 3, 2.5 and 4 characters, and the answer 2.
int leo_select_sqlite3(sqlite3* db, const char* sql, Suma& suma)
{
    int n = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int columnas = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columnas; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                suma.enteros += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                suma.reales += sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                suma.caracteres += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                     sqlite3_column_bytes(st, c))
                                       .size();
                break;
            default:
                break;
            }
        }
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

void mido_select_sqlite3(benchmark::State& st, const QString& archivo, const char* sql, int filas)
{
    sqlite3* db = nullptr;
    // Opened outside the loop, so the timing covers preparing, stepping and converting but not
    // opening the file.
    sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : st) {
        Suma s;
        // A run marked with an error is left out of the best times by ReportRuns.
        if (leo_select_sqlite3(db, sql, s) != filas)
            st.SkipWithError("no se leyeron todas las filas");
        benchmark::DoNotOptimize(s);
    }
    sqlite3_close(db);
    st.SetItemsProcessed(st.iterations() * filas);
}

// Works on a copy, since nth_element reorders and the repetitions should stay in order. With {5,
// 1, 4, 2} position 2 gets 4, the largest before it is 2, and the median is 3; no times give 0.
double ReporteroMejorTiempo::Tiempos::mediana() const
{
    if (reales.empty())
        return 0;
    std::vector<double> v = reales;
    const size_t mitad = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(mitad), v.end());
    if (v.size() % 2 == 1)
        return v[mitad];
    const double arriba = v[mitad];
    return (arriba + *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(mitad))) / 2;
}

void ReporteroMejorTiempo::ReportRuns(const std::vector<Run>& runs)
{
    // Aggregate rows such as the library's own mean and median are skipped, or they would count as
    // repetitions.
    for (const Run& r : runs)
        if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
            const double real = r.GetAdjustedRealTime();
            const double procesador = r.GetAdjustedCPUTime();
            // The first repetition creates the entry with an empty list; the push_back below then
            // adds its time, as for later ones. The two minimums are kept apart and may come from
            // different repetitions.
            auto [it, nuevo] = tiempos.try_emplace(r.run_name.function_name, Tiempos{real, procesador, {}});
            if (!nuevo) {
                it->second.real = std::min(it->second.real, real);
                it->second.procesador = std::min(it->second.procesador, procesador);
            }
            it->second.reales.push_back(real);
        }
    ConsoleReporter::ReportRuns(runs);
}

// Times arrive in the unit each benchmark was registered with, so both must use milliseconds for
// the printed "ms" to hold. Best times of 6.0 and 4.0 print a ratio of 1.50.
void ReporteroMejorTiempo::imprimo_razon(const char* medida, const char* ancla, double objetivo) const
{
    const auto m = tiempos.find(medida);
    const auto a = tiempos.find(ancla);
    if (m == tiempos.end() || a == tiempos.end() || a->second.real <= 0 || a->second.procesador <= 0)
        return;
    const double real = m->second.real / a->second.real;
    const double procesador = m->second.procesador / a->second.procesador;
    const double mm = m->second.mediana();
    const double ma = a->second.mediana();
    std::printf("RAZON %s / %s: %.1f / %.1f ms = %.2f; en tiempo de procesador %.1f / %.1f ms = %.2f; "
                "medianas %.1f / %.1f ms = %.2f (objetivo: %.2f o menos)\n",
                medida, ancla, m->second.real, a->second.real, real, m->second.procesador, a->second.procesador,
                procesador, mm, ma, ma > 0 ? mm / ma : 0.0, objetivo);
}

int corro_en_los_dos_motores(int argc, char** argv, const QString& carpeta, const QString& prefijo, const char* nombre,
                             int iteraciones, const std::function<void(benchmark::State&, const QString& alias)>& medida)
{
    QDir().mkpath(carpeta);
    const QString ini = carpeta + QStringLiteral("/odbc.ini");
    const QString sufijo = QString::number(getpid());
    const QString sqlite = prefijo + QStringLiteral("sqlite_") + sufijo;
    const QString archivo = carpeta + QLatin1Char('/') + sqlite + QStringLiteral(".db");
    QFile::remove(archivo);
    registro_origen_sqlite(ini, sqlite, archivo);
    // A fixed iteration count replaces the library's own search for one, so both engines do the
    // same number of rounds.
    benchmark::RegisterBenchmark((std::string(nombre) + "/SQLite").c_str(),
                                 [sqlite, medida](benchmark::State& st) { medida(st, sqlite); })
        ->Iterations(iteraciones)
        ->Unit(benchmark::kMillisecond);

    const bool con_postgres = !qEnvironmentVariable("KORVANDA_PG_PORT").isEmpty();
    const QString pg = prefijo + QStringLiteral("pg_") + sufijo;
    if (con_postgres) {
        // the data source alone: each benchmark connects by itself
        creo_base_postgres(ini, pg);
        benchmark::RegisterBenchmark((std::string(nombre) + "/PostgreSQL").c_str(),
                                     [pg, medida](benchmark::State& st) { medida(st, pg); })
            ->Iterations(iteraciones)
            ->Unit(benchmark::kMillisecond);
    } else {
        std::cout << "PostgreSQL: sin servidor (KORVANDA_PG_PORT)\n";
    }

    // Registration comes first because RunSpecifiedBenchmarks runs what is registered by then.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The databases go only after the last benchmark has returned.
    QFile::remove(archivo);
    if (con_postgres)
        borro_base_postgres(ini, pg);
    return 0;
}

} // namespace korvanda::bench
