// The main window's waybill list of a manifest of 5,000 waybills on SQLite
// (every shown column of the default column set, with the shipment-type and
// currency names, the state images and the totals), against the bare SELECT
// of the same rows through the sqlite3 C API, in one run; and the send list
// of the same manifest, where every waybill is loaded and validated for its
// image. The ratios to the bare SELECT are printed at the end.

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "cg_operaciones.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "cou_vistas.h"
#include "ob_dex.h"
#include "ob_tipodoc.h"
#include "obj_Monedas.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace korvanda;
using namespace korvanda::bench;

namespace {

constexpr int guias = 5000;
constexpr int manifiesto = 1;
// the rows the list shows, as it asks for them
const char* const seleccion =
    "select * from CONOCIMIENTOS where manifiesto=1 and estado<>10 order by numero";
const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);
QString archivo;

// The program's global objects over one engine's connection: the benchmarks
// of each engine put theirs in place before they run.
struct Entorno {
    DBConn* db = nullptr;
    Tmonedas* monedas = nullptr;
    __tipo_doc* tipo_doc = nullptr;
    __tipo_envio* tipos_envio = nullptr;
    __operaciones* oper = nullptr;
    __configuracion* configuracion = nullptr;
    __DEX* dex = nullptr;
    __cou_vistas* vistas = nullptr;
    __conocimiento* conocimiento = nullptr;

    void creo(DBConn* c)
    {
        db = c;
        g::base_datos = c;
        monedas = g::monedas = new Tmonedas(c, false);
        tipo_doc = g::tipo_doc = new __tipo_doc(c);
        tipos_envio = g::tipos_envio = new __tipo_envio(c);
        oper = g::oper = new __operaciones(c);
        configuracion = g::configuracion = new __configuracion(c);
        dex = g::DEX = new __DEX(c);
        vistas = g::cou_vistas = new __cou_vistas(c);
        conocimiento = g::conocimiento = new __conocimiento(c, true);
    }
    void activo() const
    {
        g::base_datos = db;
        g::monedas = monedas;
        g::tipo_doc = tipo_doc;
        g::tipos_envio = tipos_envio;
        g::oper = oper;
        g::configuracion = configuracion;
        g::DEX = dex;
        g::cou_vistas = vistas;
        g::conocimiento = conocimiento;
    }
    void borro()
    {
        delete conocimiento;
        delete vistas;
        delete dex;
        delete configuracion;
        delete oper;
        delete tipos_envio;
        delete tipo_doc;
        delete monedas;
        *this = {};
    }
};
Entorno sqlite_, postgres_;

// 5,000 waybills of one manifest to send, each with one payment and one goods
// line, written straight into the file after the schema is made.
void creo_guias()
{
    sqlite3* db = abro_para_llenar(archivo);
    compruebo(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    compruebo(sqlite3_exec(db, "insert into MANIFIESTOS (id, tipo_manif, numero_manif, fecha, estado) values (1, 0, 'CX 123', '20260301', 2)",
                           nullptr, nullptr, nullptr),
              db);
    sqlite3_stmt* g = nullptr;
    compruebo(sqlite3_prepare_v2(db,
                                 "insert into CONOCIMIENTOS (id, manifiesto, numero, nombrecons, coddoccons, numerocons, "
                                 "direccionconsig, telefonocons, numerado, estado, numerodna, pais, embarque, descarga, master, "
                                 "operacion, tipo_registro, nombreremitente, dirremitente, telremitente, opera, pesobruto, "
                                 "tipobulto, bultos, descripcion, tipoenvio, monedafob, valorfob, sust_peli, dnamaster, padre, "
                                 "monedaflete, valorflete, noexpresa, mailconsig, obsequio, pagoconfirmado, validofecha, "
                                 "cantencomiendas, documentoremitente) values "
                                 "(?1, 1, ?2, ?3, 2, ?4, ?5, '099 123 456', 0, 9, 0, 840, 'US MIA', 'UY MVD', ?6, '', 'A', "
                                 "'Remitente Inc.', '1 Main St, Miami', '+1 305 555 0100', 0, ?7, 'PCS', ?8, ?9, ?10, 840, ?11, "
                                 "'', 0, 0, 840, 12.5, 0, 'cliente@ejemplo.com.uy', 0, 1, 1, 0, '')",
                                 -1, &g, nullptr),
              db);
    sqlite3_stmt* p = nullptr;
    compruebo(sqlite3_prepare_v2(db, "insert into CONOC_PAGOS (idCono, orden, formaPago, emisor, tarjeta, tipo_registro, estado, numerado) "
                                     "values (?1, 0, 'C', 'VISA', ?2, 'A', 9, 0)",
                                 -1, &p, nullptr),
              db);
    sqlite3_stmt* m = nullptr;
    compruebo(sqlite3_prepare_v2(db, "insert into CONOC_MERCADERIAS (idCono, orden, idMercaderia, descripcion, tipo_registro, estado, "
                                     "numerado, moneda, uc, valor, cantidad) values (?1, 0, '01', 'Ropa', 'A', 9, 0, 840, 1, ?2, 1)",
                                 -1, &m, nullptr),
              db);
    const int tipos[] = {1, 2, 3, 4, 8};
    for (int i = 1; i <= guias; ++i) {
        const std::string numero = "HAWB" + std::to_string(1000000 + (i * 7919) % 1000003);
        const std::string nombre = "Consignatario Peña " + std::to_string(i);
        const std::string documento = std::to_string(1000000 + i) + "-" + std::to_string(i % 10);
        const std::string direccion = "Avenida 18 de Julio " + std::to_string(i % 3000) + ", Montevideo";
        const std::string master = "123-" + std::to_string(4560000 + i % 25);
        const std::string descripcion = "Ñandú y otros artículos, caja " + std::to_string(i);
        const double valor = 10.25 * (i % 97) + 1;
        sqlite3_bind_int(g, 1, i);
        sqlite3_bind_text(g, 2, numero.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g, 3, nombre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g, 4, documento.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g, 5, direccion.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g, 6, master.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(g, 7, 0.5 + i % 40);
        sqlite3_bind_double(g, 8, 1 + i % 3);
        sqlite3_bind_text(g, 9, descripcion.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(g, 10, tipos[i % 5]);
        sqlite3_bind_double(g, 11, valor);
        compruebo(sqlite3_step(g), db);
        sqlite3_reset(g);
        const std::string tarjeta = std::to_string(1000 + i % 9000);
        sqlite3_bind_int(p, 1, i);
        sqlite3_bind_text(p, 2, tarjeta.c_str(), -1, SQLITE_TRANSIENT);
        compruebo(sqlite3_step(p), db);
        sqlite3_reset(p);
        sqlite3_bind_int(m, 1, i);
        sqlite3_bind_double(m, 2, valor);
        compruebo(sqlite3_step(m), db);
        sqlite3_reset(m);
    }
    sqlite3_finalize(g);
    sqlite3_finalize(p);
    sqlite3_finalize(m);
    compruebo(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

void lista_guias(benchmark::State& state, const Entorno* e)
{
    e->activo();
    TListViewEx lista;
    g::cou_vistas->seteo_listview(&lista);
    QLabel barra;
    QProgressBar progreso;
    for (auto _ : state) {
        g::conocimiento->cargo_listview(&lista, manifiesto, TEleccion(), QStringLiteral("-- Todos --"), 0, &barra, 0,
                                        true, false, &progreso, QString());
        if (lista.topLevelItemCount() != guias)
            state.SkipWithError("no se listaron todas las guias");
    }
    state.SetItemsProcessed(state.iterations() * guias);
    state.SetLabel(barra.text().toStdString());
}

// The same rows through the C API, every column read into its type (texts
// as QString, as the list needs them).
void BM_select_sqlite3(benchmark::State& state)
{
    mido_select_sqlite3(state, archivo, seleccion, guias);
}

void lista_envio(benchmark::State& state, const Entorno* e)
{
    e->activo();
    TListViewEx lista;
    __manifiesto m;
    for (auto _ : state) {
        m.muestro_conocimientos_a_enviar(&lista, manifiesto);
        if (lista.topLevelItemCount() != guias)
            state.SkipWithError("no se listaron todas las guias");
    }
    state.SetItemsProcessed(state.iterations() * guias);
}

BENCHMARK(BM_select_sqlite3)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void registro(const char* sufijo, const Entorno* e)
{
    benchmark::RegisterBenchmark((std::string("BM_lista_guias") + sufijo).c_str(),
                                 [e](benchmark::State& st) { lista_guias(st, e); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5);
    benchmark::RegisterBenchmark((std::string("BM_lista_envio") + sufijo).c_str(),
                                 [e](benchmark::State& st) { lista_envio(st, e); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    QDir().mkpath(carpeta);
    const QString ini = carpeta + QStringLiteral("/odbc_lista_guias.ini");
    archivo = carpeta + QStringLiteral("/lista_guias_%1.db").arg(getpid());
    QFile::remove(archivo);
    registro_origen_sqlite(ini, QStringLiteral("KLISTA"), archivo);

    DBConn db;
    TDBParameters p;
    p.Alias = QStringLiteral("KLISTA");
    p.Tipo = TDBAccess::BDFireDac;
    if (!db.Connect(p)) {
        std::fprintf(stderr, "no se pudo conectar a KLISTA: %s\n", db.UltimoError.toUtf8().constData());
        return 1;
    }
    g::base_datos = &db;
    preparo_base_nueva(&db);
    creo_guias();

    // the catalogues the lists read
    sqlite_.creo(&db);
    registro("", &sqlite_);

    // the same manifest on PostgreSQL, a new office's database with the same rows
    const QString pg = QStringLiteral("bench_lista_pg_%1").arg(getpid());
    std::unique_ptr<DBConn> postgres = creo_base_postgres(ini, pg);
    if (postgres) {
        preparo_base_nueva(postgres.get());
        TQndQuery q(postgres.get());
        for (const char* t : {"MANIFIESTOS", "CONOCIMIENTOS", "CONOC_PAGOS", "CONOC_MERCADERIAS"})
            ejecuto_sentencia(q, {QStringLiteral("delete from ") + QLatin1String(t)});
        sqlite3* origen = nullptr;
        sqlite3_open_v2(archivo.toUtf8().constData(), &origen, SQLITE_OPEN_READONLY, nullptr);
        for (const char* t : {"MANIFIESTOS", "CONOCIMIENTOS", "CONOC_PAGOS", "CONOC_MERCADERIAS"})
            copio_tabla(origen, t, postgres.get());
        sqlite3_close(origen);
        postgres_.creo(postgres.get());
        registro("_PostgreSQL", &postgres_);
    } else {
        std::printf("PostgreSQL: sin servidor (KORVANDA_PG_PORT)\n");
    }

    benchmark::Initialize(&argc, argv);
    ReporteroMejorTiempo reportero;
    benchmark::RunSpecifiedBenchmarks(&reportero);
    benchmark::Shutdown();

    const auto& t = reportero.tiempos;
    reportero.imprimo_razon("BM_lista_guias", "BM_select_sqlite3", 2.5);
    // the send list against the SELECT of its rows
    reportero.imprimo_razon("BM_lista_envio", "BM_select_sqlite3", 3.0);
    for (const char* n : {"BM_lista_guias_PostgreSQL", "BM_lista_envio_PostgreSQL"})
        if (t.count(n))
            std::printf("%s: %.1f ms\n", n, t.at(n).real);

    postgres_.borro();
    sqlite_.borro();
    g::base_datos = nullptr;
    if (postgres) {
        postgres.reset();
        borro_base_postgres(ini, pg);
    }
    db.Disconnect();
    QFile::remove(archivo);
    return 0;
}
