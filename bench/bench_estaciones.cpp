// Several stations saving waybills on one database at once: waybills saved per
// second by one process, and by four processes together, on SQLite and (when
// KORVANDA_PG_PORT names a server) on PostgreSQL. Each station is this program
// started again with --estacion <alias> <count>.

#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "bench_comun.h"
#include "cou_conocimiento.h"
#include "tablas.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace korvanda;
using bench::conecto;

namespace {

// KORVANDA_BENCH_CARPETA moves the SQLite file (to a tmpfs: the processor's
// work alone, without the disk's syncs at each commit)
const QString carpeta = qEnvironmentVariable("KORVANDA_BENCH_CARPETA", QStringLiteral(KORVANDA_BENCH_DIR));
constexpr int guias = 1000;

// One station: `cuantas` new waybills with three rows in each list.
int estacion(const QString& alias, int cuantas)
{
    auto db = conecto(alias);
    g::base_datos = db.get();
    __conocimiento c(db.get(), true);
    for (int i = 0; i < cuantas; ++i) {
        c.inicializo();
        c.manifiesto = 1;
        c.numero = QStringLiteral("HAWB %1-%2").arg(getpid()).arg(i);
        c.NombreCons = QStringLiteral("Consignatario O'Hara & Peña");
        c.Pais = 840;
        c.PesoBruto = 12.5;
        c.Bultos = 3;
        for (int f = 0; f < 3; ++f) {
            auto* m = c.mercaderias->add();
            m->descripcion = QStringLiteral("Mercadería %1").arg(f);
            m->moneda = 840;
            m->valor = 10.5 * (f + 1);
            m->cantidad = f + 1;
            auto* p = c.partidas->add();
            p->partida = QStringLiteral("8471.30.%1").arg(f);
            p->pais_origen = 840;
        }
        if (c.salvo() <= 0)
            return 1;
    }
    g::base_datos = nullptr;
    return 0;
}

// Seconds that `procesos` stations take to save `guias` waybills each, all at once.
double corro_estaciones(const QString& alias, int procesos)
{
    std::vector<std::unique_ptr<QProcess>> p;
    QElapsedTimer reloj;
    reloj.start();
    for (int i = 0; i < procesos; ++i) {
        p.push_back(std::make_unique<QProcess>());
        p.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        p.back()->start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--estacion"), alias, QString::number(guias)});
    }
    for (auto& x : p)
        if (!x->waitForFinished(600000) || x->exitCode() != 0)
            throw std::runtime_error("una estacion fallo en " + alias.toStdString());
    return double(reloj.nsecsElapsed()) / 1e9;
}

// `objetivo`: the least ratio of four stations' throughput to one's. One
// station and four take turns three times, and the best run of each counts:
// other work on the machine only ever slows a run down.
void mido(const char* motor, const QString& alias, double objetivo)
{
    {
        auto db = conecto(alias);
        preparo_base_nueva(db.get());
    }
    double una = 1e9, cuatro = 1e9;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        una = std::min(una, corro_estaciones(alias, 1));
        cuatro = std::min(cuatro, corro_estaciones(alias, 4));
    }
    const double por_seg_una = guias / una, por_seg_cuatro = 4 * guias / cuatro;
    std::printf("RAZON %-10s 1 proceso: %7.1f guias/s   4 procesos: %7.1f guias/s   (x%.2f; objetivo: %.1f o mas)\n", motor,
                por_seg_una, por_seg_cuatro, por_seg_cuatro / por_seg_una, objetivo);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--estacion"))
        return estacion(args[2], args[3].toInt());

    QDir().mkpath(carpeta);
    const QString ini = carpeta + QStringLiteral("/odbc_estaciones.ini");
    const QString sufijo = QString::number(getpid());

    const QString sqlite = QStringLiteral("bench_est_sqlite_") + sufijo;
    const QString archivo = carpeta + QLatin1Char('/') + sqlite + QStringLiteral(".db");
    QFile::remove(archivo);
    bench::registro_origen_sqlite(ini, sqlite, archivo);
    mido("SQLite", sqlite, 0.9);
    QFile::remove(archivo);

    if (qEnvironmentVariable("KORVANDA_PG_PORT").isEmpty()) {
        std::printf("PostgreSQL: sin servidor (KORVANDA_PG_PORT)\n");
        return 0;
    }
    const QString pg = QStringLiteral("bench_est_pg_") + sufijo;
    bench::creo_base_postgres(ini, pg);
    try {
        mido("PostgreSQL", pg, 3.0);
    } catch (...) {
        bench::borro_base_postgres(ini, pg);
        throw;
    }
    bench::borro_base_postgres(ini, pg);
    return 0;
}
