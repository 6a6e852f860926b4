// Start-up of the program on its embedded database: a new office's first
// start (the whole schema and its catalogues) and a start on a database
// already at the last schema version (every table check, no step). The first
// start is set against the bare sqlite3 C API building the same database (its
// schema and rows, as a first start leaves them) in one transaction, in the
// same run; the program should take at most twice as long.

#include "Mensajes.h"
#include "Registro.h"
#include "cou_configuracion.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace korvanda;

namespace {

QString carpeta()
{
    static const QString c = [] {
        const QString d = QStringLiteral(KORVANDA_BENCH_DIR) + QStringLiteral("/arranque");
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        return d;
    }();
    return c;
}

QString archivo(const QString& nombre)
{
    return carpeta() + QLatin1Char('/') + nombre + QStringLiteral(".db");
}

void registro(const QString& nombre)
{
    bench::agrego_origen(carpeta() + QStringLiteral("/odbc.ini"), nombre,
                         {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo(nombre),
                          QStringLiteral("Timeout=5000")});
}

void BM_arranque_base_nueva(benchmark::State& estado)
{
    for (auto _ : estado) {
        estado.PauseTiming();
        QFile::remove(archivo(QStringLiteral("BENCH_NUEVA")));
        estado.ResumeTiming();
        Tt t({QStringLiteral("/ALIAS=BENCH_NUEVA")});
        if (t.FormCreate() != 0 || !t.base_nueva())
            estado.SkipWithError("no arranco sobre la base nueva");
    }
}
BENCHMARK(BM_arranque_base_nueva)->Unit(benchmark::kMillisecond);

// The database a first start leaves, as the statements that build it: every
// table and index, then every row (quote() gives each value's literal).
std::string guion_de_la_base(const QString& archivo_base)
{
    sqlite3* db = nullptr;
    std::string guion;
    if (sqlite3_open_v2(QFile::encodeName(archivo_base).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return guion;
    }
    std::vector<std::string> tablas;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select type, name, sql from sqlite_master where sql is not null and name not like 'sqlite_%' "
                           "order by type desc, rowid", -1, &st, nullptr);
    std::string indices;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string tipo = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        if (tipo == "table") {
            tablas.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            guion += sql + ";\n";
        } else {
            indices += sql + ";\n";
        }
    }
    sqlite3_finalize(st);
    guion += indices;
    for (const std::string& t : tablas) {
        const std::string consulta = "select * from \"" + t + "\"";
        sqlite3_prepare_v2(db, consulta.c_str(), -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        sqlite3_finalize(st);
        std::string valores = "select 'insert into \"" + t + "\" values(' || ";
        for (int i = 0; i < n; ++i) {
            sqlite3_prepare_v2(db, consulta.c_str(), -1, &st, nullptr);
            const std::string columna = sqlite3_column_name(st, i);
            sqlite3_finalize(st);
            valores += (i ? "|| ',' || " : "") + std::string("quote(\"") + columna + "\") ";
        }
        valores += "|| ');' from \"" + t + "\"";
        sqlite3_prepare_v2(db, valores.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            guion += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "\n";
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return guion;
}

// The same database built by sqlite3 alone: a new file in write-ahead-log
// mode, as the program opens it, and the script in one transaction.
bool construyo_con_sqlite3(const QString& archivo_base, const std::string& guion)
{
    QFile::remove(archivo_base);
    QFile::remove(archivo_base + QStringLiteral("-wal"));
    QFile::remove(archivo_base + QStringLiteral("-shm"));
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(archivo_base).constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, "pragma journal_mode=wal", nullptr, nullptr, nullptr) == SQLITE_OK
              && sqlite3_exec(db, ("begin;\n" + guion + "commit;").c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void BM_misma_base_con_sqlite3(benchmark::State& estado)
{
    {
        QFile::remove(archivo(QStringLiteral("BENCH_NUEVA")));
        Tt t({QStringLiteral("/ALIAS=BENCH_NUEVA")});
        t.FormCreate();
    }
    const std::string guion = guion_de_la_base(archivo(QStringLiteral("BENCH_NUEVA")));
    for (auto _ : estado)
        if (guion.empty() || !construyo_con_sqlite3(archivo(QStringLiteral("SQLITE3")), guion))
            estado.SkipWithError("sqlite3 no construyo la base");
}
BENCHMARK(BM_misma_base_con_sqlite3)->Unit(benchmark::kMillisecond);

// The first start against sqlite3 alone, alternated in this run so that both
// meet the same machine: min and median of `vueltas` of each, and their ratio.
void comparo_con_sqlite3(int vueltas)
{
    std::vector<double> programa, sqlite;
    std::string guion;
    for (int i = 0; i < vueltas; ++i) {
        QFile::remove(archivo(QStringLiteral("BENCH_NUEVA")));
        QElapsedTimer reloj;
        reloj.start();
        {
            Tt t({QStringLiteral("/ALIAS=BENCH_NUEVA")});
            if (t.FormCreate() != 0)
                return;
        }
        programa.push_back(reloj.nsecsElapsed() / 1e6);
        if (guion.empty())
            guion = guion_de_la_base(archivo(QStringLiteral("BENCH_NUEVA")));
        reloj.restart();
        if (!construyo_con_sqlite3(archivo(QStringLiteral("SQLITE3")), guion))
            return;
        sqlite.push_back(reloj.nsecsElapsed() / 1e6);
    }
    auto mediana = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double mp = mediana(programa), ms = mediana(sqlite);
    std::printf("Primer inicio de una oficina: %.1f ms (min %.1f) / sqlite3 con la misma base: %.1f ms (min %.1f) = %.2fx "
                "(mediana de %d; objetivo <= 2x)\n",
                mp, *std::min_element(programa.begin(), programa.end()), ms, *std::min_element(sqlite.begin(), sqlite.end()),
                mp / ms, vueltas);
}

void BM_arranque_base_en_ultima_version(benchmark::State& estado)
{
    {
        Tt t({QStringLiteral("/ALIAS=BENCH_40")});
        t.FormCreate();
    }
    for (auto _ : estado) {
        Tt t({QStringLiteral("/ALIAS=BENCH_40")});
        if (t.FormCreate() != 0 || t.paso_aplicado() != 0)
            estado.SkipWithError("no arranco sobre la base en la ultima version");
    }
}
BENCHMARK(BM_arranque_base_en_ultima_version)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("ODBCINI", (carpeta() + QStringLiteral("/odbc.ini")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (carpeta() + QStringLiteral("/config")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    fijo_clave_programa(QStringLiteral("korvanda_bench"));
    Mensajes::automatico(true);
    registro(QStringLiteral("BENCH_NUEVA"));
    registro(QStringLiteral("BENCH_40"));
    registro(QStringLiteral("SQLITE3"));
    // the statements a new office skips are expected; keep the output clean
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    comparo_con_sqlite3(9);
    benchmark::Shutdown();
    QDir(carpeta()).removeRecursively();
    return 0;
}
