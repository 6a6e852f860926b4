// Reading a large result by column name through TQndQuery on the embedded
// database against the same SELECT read through the sqlite3 C API, in one
// run; and the same reading through TQndQuery on PostgreSQL (ODBC) when
// KORVANDA_PG_PORT names a server. The ratio and both figures are printed at
// the end.

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "QndQuery.h"
#include "bench_comun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <stdexcept>
#include <string>

using namespace korvanda;
using namespace korvanda::bench;

namespace {

// Fills one table in a SQLite file and times reading all its columns, through TQndQuery with three
// spellings of the column names and through the C API by position. main sets base and runs
// creo_datos before anything opens the file, then connects and registers the TQndQuery benchmarks,
// while BM_sqlite3 is registered statically. Both readers add what they read into a Suma and check
// the row count, so neither can look faster by reading less. With a PostgreSQL server, the table
// is copied there and goes through the same lectura.
constexpr int filas = 50000;
// BM_sqlite3 reads this result by position, so its indices depend on the column order of the
// table. As id is SQLite's integer primary key, the order follows the table's own storage and
// needs no sort.
const char* const seleccion = "select * from GUIAS order by id";
// Empty until main assigns it; creo_datos and BM_sqlite3 both read it later.
QString base;
// Points at the DBConn local to main, which owns it. Being global, it can be read by the benchmark
// lambdas without a capture; the parameter of the same name hides it inside lectura.
DBConn* conexion = nullptr;

// Ten columns as the program's lists read them: keys, texts, amounts, dates as text.
void creo_datos()
{
    // A file left by an earlier run already has the table, and create table would fail on it.
    QFile::remove(base);
    sqlite3* db = abro_para_llenar(base);
    compruebo(sqlite3_exec(db,
                           "create table GUIAS (id integer primary key, numero varchar(20), manifiesto integer, "
                           "nombre varchar(60), direccion varchar(80), peso double precision, valor double precision, "
                           "fecha varchar(8), estado smallint, observaciones varchar(120))",
                           nullptr, nullptr, nullptr),
               db);
    // A single transaction for all the inserts; without it each of the 50,000 rows would be
    // committed on its own.
    compruebo(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    compruebo(sqlite3_prepare_v2(db, "insert into GUIAS values (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr), db);
    for (int i = 1; i <= filas; ++i) {
        // Adding 1000000 keeps the length fixed at 11 characters, from "HAWB1000001" to
        // "HAWB1050000".
        const std::string numero = "HAWB" + std::to_string(1000000 + i);
        const std::string nombre = "Consignatario Peña " + std::to_string(i);
        const std::string direccion = "Avenida 18 de Julio " + std::to_string(i % 3000) + ", Montevideo";
        // The month is i % 12 + 1, with a zero in front below ten: a remainder of 8 gives
        // "20240915" and 9 gives "20241015", so the text has eight characters in all cases.
        const std::string fecha = "2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "15";
        const std::string obs = i % 5 == 0 ? std::string() : "Ñandú y otros bultos, caja " + std::to_string(i);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, numero.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, i / 100);
        sqlite3_bind_text(st, 4, nombre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, direccion.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 6, 0.5 + i % 40);
        sqlite3_bind_double(st, 7, 12.25 * (i % 1000));
        sqlite3_bind_text(st, 8, fecha.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 9, i % 11);
        // One row in five, 10,000 in all, stores null instead of an empty text, so the readers
        // meet nulls too.
        if (obs.empty())
            sqlite3_bind_null(st, 10);
        else
            sqlite3_bind_text(st, 10, obs.c_str(), -1, SQLITE_TRANSIENT);
        compruebo(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    compruebo(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The forms in which the program's code spells a column name.
enum class Forma { literal_qstring, latin1, utf8 };

// Reads every column of every row by name, the names spelt as `forma`.
template <Forma forma>
void lectura(benchmark::State& state, DBConn* conexion)
{
    // One query object serves all the passes, so its construction stays outside the measured time.
    TQndQuery q(conexion);
    // a name passed as QLatin1String, or as the bare literal
    auto campo = [&q](const char* n) -> const TField& {
        // The spelling is chosen at compile time, so no test is added at run time to the 10 *
        // 50,000 = 500,000 lookups of a pass.
        if constexpr (forma == Forma::latin1)
            return q.FieldByName(QLatin1String(n));
        else
            return q.FieldByName(n);
    };
    for (auto _ : state) {
        Suma s;
        int n = 0;
        // Each pass starts from a closed query and an empty text; since << appends, without the
        // clear the second pass would hold the SELECT twice.
        q.Close();
        q.SQL.clear();
        q.SQL << QString::fromLatin1(seleccion);
        q.Open();
        while (!q.Eof()) {
            // QStringLiteral needs the literal itself and cannot take the pointer campo receives,
            // so this form writes out its columns. Both branches must read the same ten columns
            // with the same conversions for their times to be comparable.
            if constexpr (forma == Forma::literal_qstring) {
                s.enteros += q.FieldByName(QStringLiteral("id")).AsInteger();
                s.caracteres += q.FieldByName(QStringLiteral("numero")).AsString().size();
                s.enteros += q.FieldByName(QStringLiteral("manifiesto")).AsInteger();
                s.caracteres += q.FieldByName(QStringLiteral("nombre")).AsString().size();
                s.caracteres += q.FieldByName(QStringLiteral("direccion")).AsString().size();
                s.reales += q.FieldByName(QStringLiteral("peso")).AsFloat();
                s.reales += q.FieldByName(QStringLiteral("valor")).AsFloat();
                s.caracteres += q.FieldByName(QStringLiteral("fecha")).AsString().size();
                s.enteros += q.FieldByName(QStringLiteral("estado")).AsInteger();
                s.caracteres += q.FieldByName(QStringLiteral("observaciones")).AsString().size();
            } else {
                s.enteros += campo("id").AsInteger();
                s.caracteres += campo("numero").AsString().size();
                s.enteros += campo("manifiesto").AsInteger();
                s.caracteres += campo("nombre").AsString().size();
                s.caracteres += campo("direccion").AsString().size();
                s.reales += campo("peso").AsFloat();
                s.reales += campo("valor").AsFloat();
                s.caracteres += campo("fecha").AsString().size();
                s.enteros += campo("estado").AsInteger();
                s.caracteres += campo("observaciones").AsString().size();
            }
            ++n;
            q.Next();
        }
        q.Close();
        if (n != filas)
            state.SkipWithError("no se leyeron todas las filas");
        // Keeps the sums in use; otherwise the compiler could drop work whose result nobody reads.
        benchmark::DoNotOptimize(s);
    }
    // Lets Benchmark report rows per second as well as the time of a pass.
    state.SetItemsProcessed(state.iterations() * filas);
}

// The same SELECT with the values turned into the same types (texts as QString).
void BM_sqlite3(benchmark::State& state)
{
    sqlite3* db = nullptr;
    // The file is opened once, outside the loop, just as lectura receives a connection that is
    // already open.
    sqlite3_open_v2(base.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        Suma s;
        int n = 0;
        sqlite3_stmt* st = nullptr;
        // Prepared anew in each pass, since lectura also sets and opens its SELECT each time.
        sqlite3_prepare_v2(db, seleccion, -1, &st, nullptr);
        // Columns count from 0 here, unlike the bind positions in creo_datos. SQLite's pointer
        // lasts only until the next step, so the text is copied into a QString; a null column
        // gives a null pointer and 0 bytes, which becomes an empty string of size 0.
        auto texto = [st](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                     sqlite3_column_bytes(st, c));
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            s.enteros += sqlite3_column_int(st, 0);
            s.caracteres += texto(1).size();
            s.enteros += sqlite3_column_int(st, 2);
            s.caracteres += texto(3).size();
            s.caracteres += texto(4).size();
            s.reales += sqlite3_column_double(st, 5);
            s.reales += sqlite3_column_double(st, 6);
            s.caracteres += texto(7).size();
            s.enteros += sqlite3_column_int(st, 8);
            s.caracteres += texto(9).size();
            ++n;
        }
        sqlite3_finalize(st);
        if (n != filas)
            state.SkipWithError("no se leyeron todas las filas");
        benchmark::DoNotOptimize(s);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * filas);
}

// Registered before main starts but run only by RunSpecifiedBenchmarks, when base is set and the
// table exists. The unit, clock and repetitions match those of the other benchmarks, which keeps
// the ratios fair.
BENCHMARK(BM_sqlite3)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fijo_formatos_proceso();
    const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);
    QDir().mkpath(carpeta);
    base = carpeta + QStringLiteral("/consulta.db");
    // The table must exist before the source is used: NoCreat=1 is the SQLite ODBC driver's option
    // not to create a missing file.
    creo_datos();
    registro_origen_sqlite(carpeta + QStringLiteral("/odbc.ini"), QStringLiteral("KBENCH"), base,
                           QStringLiteral("NoCreat=1"));

    DBConn db;
    TDBParameters p;
    p.Alias = QStringLiteral("KBENCH");
    p.Tipo = TDBAccess::BDFireDac;
    if (!db.Connect(p)) {
        std::fprintf(stderr, "no se pudo conectar a KBENCH: %s\n", db.UltimoError.toUtf8().constData());
        return 1;
    }
    conexion = &db;
    // The names given here are looked up again after the run to print the ratios, so a rename has
    // to be made in both places.
    benchmark::RegisterBenchmark("BM_TQndQuery", [](benchmark::State& st) { lectura<Forma::literal_qstring>(st, conexion); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5);
    benchmark::RegisterBenchmark("BM_TQndQuery_QLatin1String", [](benchmark::State& st) { lectura<Forma::latin1>(st, conexion); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5);
    benchmark::RegisterBenchmark("BM_TQndQuery_char", [](benchmark::State& st) { lectura<Forma::utf8>(st, conexion); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5);

    // the same rows on PostgreSQL
    const QString pg = QStringLiteral("bench_consulta_pg_%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<DBConn> postgres = creo_base_postgres(carpeta + QStringLiteral("/odbc.ini"), pg);
    // A null pointer takes the branch that only reports the absence of a server; the SQLite
    // figures are produced either way.
    if (postgres) {
        TQndQuery q(postgres.get());
        // The same ten columns in the same order as in creo_datos, since the rows are copied from
        // there and lectura asks for the same names.
        ejecuto_sentencia(q, {QStringLiteral("create table GUIAS (id integer primary key, numero varchar(20), manifiesto integer, "
                                             "nombre varchar(60), direccion varchar(80), peso double precision, valor double precision, "
                                             "fecha varchar(8), estado smallint, observaciones varchar(120))")});
        sqlite3* origen = nullptr;
        sqlite3_open_v2(base.toUtf8().constData(), &origen, SQLITE_OPEN_READONLY, nullptr);
        copio_tabla(origen, "GUIAS", postgres.get());
        sqlite3_close(origen);
        // The lambda copies this plain pointer, so postgres has to keep the connection alive until
        // the benchmarks have run.
        DBConn* c = postgres.get();
        benchmark::RegisterBenchmark("BM_TQndQuery_PostgreSQL", [c](benchmark::State& st) { lectura<Forma::literal_qstring>(st, c); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5);
    } else {
        std::printf("PostgreSQL: sin servidor (KORVANDA_PG_PORT)\n");
    }

    // Runs after the registrations and takes Benchmark's own flags out of argv, among them the
    // filter that selects which benchmarks run.
    benchmark::Initialize(&argc, argv);
    ReporteroMejorTiempo reportero;
    benchmark::RunSpecifiedBenchmarks(&reportero);
    benchmark::Shutdown();

    // The entry is absent when there was no server or when a filter left that benchmark out; the
    // comparison with fin covers both.
    const auto pgt = reportero.tiempos.find("BM_TQndQuery_PostgreSQL");
    const auto fin = reportero.tiempos.end();
    for (const char* n : {"BM_TQndQuery", "BM_TQndQuery_QLatin1String", "BM_TQndQuery_char"})
        reportero.imprimo_razon(n, "BM_sqlite3", 1.5);
    if (pgt != fin)
        std::printf("PostgreSQL: TQndQuery %.1f ms\n", pgt->second.real);
    // PostgreSQL does not drop a database that still has sessions, so the connection goes before
    // the database is removed.
    postgres.reset();
    if (postgres == nullptr && !qEnvironmentVariableIsEmpty("KORVANDA_PG_PORT"))
        borro_base_postgres(carpeta + QStringLiteral("/odbc.ini"), pg);
    return 0;
}
