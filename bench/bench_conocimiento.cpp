// Saving and reloading one waybill with ten rows in each of its six child
// lists, on SQLite (and on PostgreSQL when KORVANDA_PG_PORT names a server):
// the time of a save, of a reload, and how many statements a save sends.

#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "cou_conocimiento.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <iostream>
#include <unistd.h>

using namespace korvanda;

namespace {

const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);

void registro_origen(const QString& nombre, const QStringList& lineas)
{
    bench::agrego_origen(carpeta + QStringLiteral("/odbc.ini"), nombre, lineas);
}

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

void lleno(__conocimiento& c, int filas)
{
    c.inicializo();
    c.manifiesto = 1;
    c.numero = QStringLiteral("HAWB 0001");
    c.NombreCons = QStringLiteral("Consignatario O'Hara & Peña");
    c.DireccionConsig = QStringLiteral("Av. 18 de Julio 1234, Montevideo");
    c.CorreoCons = QStringLiteral("cliente@ejemplo.com.uy");
    c.Pais = 840;
    c.embarque = QStringLiteral("US MIA");
    c.descarga = QStringLiteral("UY MVD");
    c.NombreRemitente = QStringLiteral("Remitente");
    c.PesoBruto = 12.5;
    c.Bultos = 3;
    c.Descripcion = QStringLiteral("Repuestos varios");
    c.TipoEnvio = 4;
    c.MonedaFOB = 840;
    c.ValorFOB = 199.99;
    for (int i = 0; i < filas; ++i) {
        auto* p = c.partidas->add();
        p->partida = QStringLiteral("8471.30.%1").arg(i);
        p->pais_origen = 840;
        p->operacion = QStringLiteral("A");
        p->estado = 9;
        auto* m = c.mercaderias->add();
        m->tipoDeMercaderia = QString::number(i + 1);
        m->descripcion = QStringLiteral("Mercadería número %1").arg(i);
        m->moneda = 840;
        m->valor = 10.5 * i;
        m->cantidad = i;
        m->tipo_registro = QStringLiteral("A");
        m->estado = 9;
        auto* g = c.pagos->add();
        g->formaDePago = QStringLiteral("C");
        g->emisor = QStringLiteral("VISA");
        g->tarjeta = QString::number(1000 + i);
        g->tipo_registro = QStringLiteral("A");
        g->estado = 9;
        auto* a = c.Asoc->add();
        a->tipo_doc = 34;
        a->cantidad = 1;
        a->numero_doc = QStringLiteral("DOC-%1").arg(i);
        a->aduana = 1;
        a->ano_prese = 2024;
        a->operacion = QStringLiteral("A");
        a->estado = 9;
        auto* im = c.imagenes->add();
        im->secuencial = i;
        im->numero = 100 + i;
        im->tipo_registro = QStringLiteral("A");
        im->estado = 9;
        auto* v = c.vuces->add();
        v->codigo = QStringLiteral("V%1").arg(i);
        v->numero = QStringLiteral("VUCE-%1").arg(i);
        v->linea = i + 1;
        v->cantidad = 1.5;
        v->valor = 20.25;
        v->peso = 0.5;
        v->tipo_registro = QStringLiteral("A");
        v->estado = 9;
    }
}

// Statements sent through one connection while `accion` runs, from unixODBC's
// own trace of the calls: each SQLExecDirect is one statement, each
// SQLEndTran one commit or rollback.
struct Cuenta {
    int sentencias = 0;
    int fin_transacciones = 0;
};

template <class F>
Cuenta cuento_sentencias(DBConn* db, F accion)
{
    const QString traza = carpeta + QStringLiteral("/traza_%1.log").arg(getpid());
    QFile::remove(traza);
    const QByteArray ruta = traza.toLocal8Bit();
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

void salvo_y_cargo(benchmark::State& st, const QString& alias)
{
    auto db = conecto(alias);
    preparo_base_nueva(db.get());
    g::base_datos = db.get();
    __conocimiento c(db.get(), true);
    lleno(c, 10);
    if (c.salvo() <= 0) {
        st.SkipWithError("la primera grabación falló");
        return;
    }
    const int id = c.id;
    double salvar = 0, cargar = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        if (c.salvo() != id) {
            st.SkipWithError("una grabación falló");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (!c.cargo(id)) {
            st.SkipWithError("la carga falló");
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        salvar += std::chrono::duration<double, std::milli>(t1 - t0).count();
        cargar += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = double(st.iterations());
    st.counters["ms_por_salvo"] = salvar / n;
    st.counters["ms_por_carga"] = cargar / n;
    const Cuenta s = cuento_sentencias(db.get(), [&] { (void)c.salvo(); });
    const Cuenta l = cuento_sentencias(db.get(), [&] { (void)c.cargo(id); });
    st.counters["sentencias_por_salvo"] = s.sentencias;
    st.counters["transacciones_por_salvo"] = s.fin_transacciones;
    st.counters["sentencias_por_carga"] = l.sentencias;
    g::base_datos = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    QDir().mkpath(carpeta);
    QFile::remove(carpeta + QStringLiteral("/odbc.ini"));
    qputenv("ODBCINI", (carpeta + QStringLiteral("/odbc.ini")).toLocal8Bit());

    const QString sufijo = QString::number(getpid());
    const QString sqlite = QStringLiteral("bench_conoc_sqlite_") + sufijo;
    const QString archivo = carpeta + QLatin1Char('/') + sqlite + QStringLiteral(".db");
    QFile::remove(archivo);
    registro_origen(sqlite, {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo,
                             QStringLiteral("Timeout=5000")});
    benchmark::RegisterBenchmark("conocimiento_salvo_y_cargo/SQLite",
                                 [sqlite](benchmark::State& st) { salvo_y_cargo(st, sqlite); })
        ->Iterations(1000)
        ->Unit(benchmark::kMillisecond);

    const bool con_postgres = !qEnvironmentVariable("KORVANDA_PG_PORT").isEmpty();
    const QString pg = QStringLiteral("bench_conoc_pg_") + sufijo;
    std::unique_ptr<DBConn> admin;
    if (con_postgres) {
        registro_origen(QStringLiteral("bench_pg_admin"), lineas_postgres(QStringLiteral("postgres")));
        registro_origen(pg, lineas_postgres(pg));
        admin = conecto(QStringLiteral("bench_pg_admin"));
        ejecuto(admin.get(), QStringLiteral("create database ") + pg + QStringLiteral(" encoding 'UTF8' template template0"));
        benchmark::RegisterBenchmark("conocimiento_salvo_y_cargo/PostgreSQL",
                                     [pg](benchmark::State& st) { salvo_y_cargo(st, pg); })
            ->Iterations(1000)
            ->Unit(benchmark::kMillisecond);
    } else {
        std::cout << "PostgreSQL: sin servidor (KORVANDA_PG_PORT)\n";
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    QFile::remove(archivo);
    if (admin)
        ejecuto(admin.get(), QStringLiteral("drop database if exists ") + pg);
    return 0;
}
