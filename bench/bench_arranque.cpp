// Start-up of the program on its embedded database: a new office's first
// start (the whole schema and its catalogues) and a start on a database
// already at the last schema version (every table check, no step).

#include "Mensajes.h"
#include "Registro.h"
#include "cou_configuracion.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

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
    // the statements a new office skips are expected; keep the output clean
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(carpeta()).removeRecursively();
    return 0;
}
