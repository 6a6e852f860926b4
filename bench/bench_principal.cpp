// The main window on the embedded database of an office with 200 manifests
// and 50,000 waybills: the time from a click on the largest manifest (5,000
// waybills) to its painted waybill list, against the same SELECT read through
// the sqlite3 C API, in one run, and the same statement through the query
// object alone. The ratios are printed at the end.

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "MotorSqlite.h"
#include "PageBuffer.h"
#include "Registro.h"
#include "Unit1.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "QndQuery.h"
#include "ArchivosSalida.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <chrono>
#include <cstdio>
#include <string>

using namespace korvanda;
using namespace korvanda::bench;

namespace {

constexpr int manifiestos = 200;
constexpr int guias = 50000;
constexpr int guias_mayor = 5000;
constexpr int id_mayor = 137; // the largest manifest, somewhere in the middle of the list
QString base;
TPrincipal* ventana = nullptr;

// The statement the window ran for the largest manifest (taken from the
// waybill record's query after a first click).
std::string seleccion;

// Manifests over a year, waybills with the texts and numbers a courier
// office keeps; 5,000 in manifest id_mayor, the rest spread over the others.
void creo_datos()
{
    sqlite3* db = abro_para_llenar(base);
    sqlite3_busy_timeout(db, 5000);
    compruebo(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* m = nullptr;
    compruebo(sqlite3_prepare_v2(db,
                                 "insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,"
                                 "transportista,partida,destino,observacion,numerado,estado,operacion,archivado) "
                                 "values (?,1,0,?,'2',?,'211234560012','US MIA','UY MVD','',?,?,'A',0)",
                                 -1, &m, nullptr),
              db);
    for (int i = 1; i <= manifiestos; ++i) {
        const std::string numero = "AA" + std::to_string(1000 + i % 90);
        char fecha[16];
        std::snprintf(fecha, sizeof fecha, "2024%02d%02d", 1 + (i * 7) % 12, 1 + (i * 13) % 28);
        sqlite3_bind_int(m, 1, i);
        sqlite3_bind_text(m, 2, numero.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 3, fecha, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(m, 4, i % 3 == 0 ? 1 : 0);
        sqlite3_bind_int(m, 5, i % 3 == 0 ? 3 : 1 + i % 2);
        compruebo(sqlite3_step(m), db);
        sqlite3_reset(m);
    }
    sqlite3_finalize(m);

    sqlite3_stmt* g = nullptr;
    compruebo(sqlite3_prepare_v2(
                  db,
                  "insert into CONOCIMIENTOS (id,manifiesto,numero,NombreCons,CodDocCons,NumeroCons,DireccionConsig,"
                  "TelefonoCons,Numerado,estado,NumeroDNA,Pais,embarque,descarga,master,operacion,tipo_registro,"
                  "NombreRemitente,DirRemitente,TelRemitente,opera,PesoBruto,TipoBulto,Bultos,Descripcion,TipoEnvio,"
                  "MonedaFOB,ValorFOB,sust_peli,dnamaster,padre,monedaflete,valorflete,noexpresa,mailconsig,obsequio,"
                  "pagoConfirmado,validoFecha,cantEncomiendas) "
                  "values (?,?,?,?,2,?,?,'099123456',?,?,?,840,'US MIA','UY MVD',?,'','A',?,?,'+1 305 555 0100',0,"
                  "?,'CJ',?,?,?,2,?,'',0,0,2,?,0,?,0,1,0,0)",
                  -1, &g, nullptr),
              db);
    const int resto = (guias - guias_mayor) / (manifiestos - 1);
    int id = 0;
    for (int man = 1; man <= manifiestos; ++man) {
        const int cuantas = man == id_mayor ? guias_mayor : (man == manifiestos ? guias - guias_mayor - resto * (manifiestos - 2) : resto);
        for (int k = 0; k < cuantas; ++k) {
            ++id;
            const std::string numero = "729-" + std::to_string(10000000 + (id * 7919) % 89999999);
            const std::string nombre = "CONSIGNATARIO PEÑA " + std::to_string(id);
            const std::string doc = std::to_string(1000000 + id % 5000000);
            const std::string dir = "AVENIDA 18 DE JULIO " + std::to_string(id % 3000) + ", MONTEVIDEO";
            const std::string master = "729-" + std::to_string(11110000 + man);
            const std::string remitente = "SHOP " + std::to_string(id % 700) + " LLC";
            const std::string descripcion = id % 4 == 0 ? "DOCUMENTOS" : "ROPA Y ACCESORIOS VARIOS";
            const std::string mail = "cliente" + std::to_string(id) + "@correo.com.uy";
            const int estado = id % 11 == 0 ? 10 : (id % 5 == 0 ? 3 : (id % 7 == 0 ? 9 : 0));
            int c = 0;
            sqlite3_bind_int(g, ++c, id);
            sqlite3_bind_int(g, ++c, man);
            sqlite3_bind_text(g, ++c, numero.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(g, ++c, nombre.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(g, ++c, doc.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(g, ++c, dir.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(g, ++c, estado == 3 ? 1 : 0);
            sqlite3_bind_int(g, ++c, estado);
            sqlite3_bind_int(g, ++c, estado == 3 ? 40000 + id : 0);
            sqlite3_bind_text(g, ++c, master.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(g, ++c, remitente.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(g, ++c, "1200 NW 78TH AVE, MIAMI FL", -1, SQLITE_STATIC);
            sqlite3_bind_double(g, ++c, 0.25 + (id % 400) / 10.0);
            sqlite3_bind_double(g, ++c, 1 + id % 4);
            sqlite3_bind_text(g, ++c, descripcion.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(g, ++c, 1 + id % 4);
            sqlite3_bind_double(g, ++c, 12.5 * (id % 40));
            sqlite3_bind_double(g, ++c, 3.75 * (id % 9));
            sqlite3_bind_text(g, ++c, mail.c_str(), -1, SQLITE_TRANSIENT);
            compruebo(sqlite3_step(g), db);
            sqlite3_reset(g);
        }
    }
    sqlite3_finalize(g);
    compruebo(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

QTreeWidgetItem* fila_mayor()
{
    for (int i = 0; i < ventana->manif->topLevelItemCount(); ++i)
        if (id_fila(ventana->manif->topLevelItem(i)) == id_mayor)
            return ventana->manif->topLevelItem(i);
    return nullptr;
}

// A click on the manifest: master filter, count, rows, totals; then the
// visible part of the list painted.
void BM_principal(benchmark::State& state)
{
    QTreeWidgetItem* mayor = fila_mayor();
    if (!mayor) {
        state.SkipWithError("no esta el manifiesto mayor");
        return;
    }
    // where the time goes: the previous rows let go, the click (statements
    // and new rows), the painting
    double soltar = 0, clic = 0, pintar = 0;
    using reloj = std::chrono::steady_clock;
    auto ms = [](reloj::time_point a, reloj::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    for (auto _ : state) {
        const auto t0 = reloj::now();
        ventana->conocimientos->clear();
        const auto t1 = reloj::now();
        ventana->manif->setCurrentItem(mayor);
        ventana->manifClick();
        const auto t2 = reloj::now();
        ventana->conocimientos->viewport()->repaint();
        const auto t3 = reloj::now();
        soltar += ms(t0, t1);
        clic += ms(t1, t2);
        pintar += ms(t2, t3);
        const int filas = ventana->conocimientos->topLevelItemCount();
        if (filas < guias_mayor * 9 / 10)
            state.SkipWithError("no se lleno la lista");
        benchmark::DoNotOptimize(filas);
    }
    const double n = double(state.iterations());
    if (MotorSqlite* m = g::base_datos ? g::base_datos->sqlite() : nullptr) {
        const qint64 antes = m->sentencias_ejecutadas;
        ventana->manifClick();
        state.counters["sentencias_por_clic"] = double(m->sentencias_ejecutadas - antes);
    }
    state.counters["ms_soltar_filas"] = soltar / n;
    state.counters["ms_clic"] = clic / n;
    state.counters["ms_pintar"] = pintar / n;
}

// The same SELECT through the sqlite3 C API, every column turned into its
// type (texts as QString), as the window's query object reads them.
void BM_sqlite3(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(base.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        Suma s;
        if (leo_select_sqlite3(db, seleccion.c_str(), s) < guias_mayor * 9 / 10)
            state.SkipWithError("no se leyeron las filas");
        benchmark::DoNotOptimize(s);
    }
    sqlite3_close(db);
}

// The floor under the window: the same statement through the program's
// query object (every column of a row is fetched at Next), nothing else.
void BM_TQndQuery(benchmark::State& state)
{
    TQndQuery q(g::base_datos);
    for (auto _ : state) {
        int n = 0;
        q.Close();
        q.SQL = QStringList{QString::fromStdString(seleccion)};
        q.Open();
        for (; !q.Eof(); q.Next())
            ++n;
        q.Close();
        if (n < guias_mayor * 9 / 10)
            state.SkipWithError("no se leyeron las filas");
        benchmark::DoNotOptimize(n);
    }
}

// The manifest's printed page to its written file: every waybill loaded whole
// and its blocks filled.
void BM_impresion(benchmark::State& state)
{
    for (auto _ : state) {
        ventana->ImprimirManif(id_mayor);
        const QStringList abiertos = archivos_abiertos();
        if (abiertos.isEmpty() || QFileInfo(abiertos.last()).size() == 0)
            state.SkipWithError("no se escribio la pagina");
        else if (QFile f(abiertos.last()); !f.open(QIODevice::ReadOnly) || !f.readAll().contains("plantilla del banco"))
            state.SkipWithError("la pagina no se armo con las plantillas de la oficina");
        limpio_archivos_abiertos();
    }
}

// The complete workbook to its written file.
void BM_planilla_completa(benchmark::State& state)
{
    for (auto _ : state) {
        ventana->genero_planilla_excel_completa(id_mayor);
        const QStringList abiertos = archivos_abiertos();
        if (abiertos.isEmpty() || QFileInfo(abiertos.last()).size() == 0)
            state.SkipWithError("no se escribio la planilla");
        limpio_archivos_abiertos();
    }
}

// The floor under the page: the manifest's waybills loaded whole, one by one,
// with the waybill record alone.
void BM_cargo_guias(benchmark::State& state)
{
    QList<int> ids;
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("select id from CONOCIMIENTOS where manifiesto=") + QString::number(id_mayor)});
    for (; !q.Eof(); q.Next())
        ids << q.Fields(0).AsInteger();
    q.Close();
    for (auto _ : state) {
        int n = 0;
        for (int id : ids)
            n += g::conocimiento->cargo(id) ? 1 : 0;
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_principal)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_sqlite3)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_TQndQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_impresion)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_planilla_completa)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_cargo_guias)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR) + QStringLiteral("/principal");
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    base = carpeta + QStringLiteral("/principal.db");
    registro_origen_sqlite(carpeta + QStringLiteral("/odbc.ini"), QStringLiteral("KBENCHPPAL"), base);
    qputenv("XDG_CONFIG_HOME", (carpeta + QStringLiteral("/config")).toLocal8Bit());
    // the page's templates live in the user's data folder: this run's own
    qputenv("XDG_DATA_HOME", (carpeta + QStringLiteral("/datos")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fijo_formatos_proceso();
    fijo_clave_programa(QStringLiteral("korvanda_bench"));
    Mensajes::automatico(true);
    // no request leaves the machine: the maker's services are a closed port,
    // and the version notice counts as seen
    grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), QStringLiteral("127.0.0.1:9"));
    grabo_valor_programa(QStringLiteral("VersionNotificada"), doy_version(4));

    // a new office's first start, then its data
    Tt t({QStringLiteral("/ALIAS=KBENCHPPAL")});
    if (t.FormCreate() != 0) {
        std::fprintf(stderr, "no arranco sobre KBENCHPPAL\n");
        return 1;
    }
    creo_datos();
    // the page's templates where the program reads them, as the office keeps
    // them (none of the program's own)
    const QString plantillas = carpeta_plantillas();
    QDir().mkpath(plantillas);
    for (const auto& [nombre, texto] : {std::pair<const char*, const char*>{"Cou.Manifiesto.html",
                                                                          "<html><body><!-- plantilla del banco --><h1><#manif> <#fecha_manif></h1><#guias></body></html>"},
                                        {"Cou.Guia.html", "<table><tr><td><#GUIA></td><td><#Consignatario></td><td><#cantidad></td>"
                                                          "<td><#bruto></td><td><#desc></td></tr><#partidas_aran></table>"},
                                        {"Cou.Partida.html", "<tr><td><#partida></td><td><#origen_partida></td></tr>"}}) {
        QFile f(plantillas + QLatin1Char('/') + QLatin1String(nombre));
        if (f.open(QIODevice::WriteOnly))
            f.write(texto);
    }

    TPrincipal w;
    ventana = &w;
    w.cargo_manifiestos();
    w.FormActivate();
    w.setWindowState(Qt::WindowNoState);
    w.resize(1600, 900);
    w.show();
    QApplication::processEvents();
    if (QTreeWidgetItem* mayor = fila_mayor()) {
        w.manif->setCurrentItem(mayor);
        w.manifClick();
    }
    if (!g::conocimiento || w.conocimientos->topLevelItemCount() < guias_mayor * 9 / 10) {
        std::fprintf(stderr, "la ventana no lleno la lista del manifiesto mayor\n");
        return 1;
    }
    seleccion = g::conocimiento->cons->texto().toStdString();
    std::printf("%s\n", seleccion.c_str());

    benchmark::Initialize(&argc, argv);
    ReporteroMejorTiempo reportero;
    benchmark::RunSpecifiedBenchmarks(&reportero);
    benchmark::Shutdown();

    const auto c = reportero.tiempos.find("BM_sqlite3");
    reportero.imprimo_razon("BM_principal", "BM_sqlite3", 2.5);
    const auto q = reportero.tiempos.find("BM_TQndQuery");
    if (q != reportero.tiempos.end() && c != reportero.tiempos.end() && c->second.real > 0)
        std::printf("la misma consulta por TQndQuery %.1f ms: TQndQuery / sqlite3 = %.2f\n", q->second.real,
                    q->second.real / c->second.real);
    const auto imp = reportero.tiempos.find("BM_impresion");
    const auto pla = reportero.tiempos.find("BM_planilla_completa");
    const auto car = reportero.tiempos.find("BM_cargo_guias");
    if (imp != reportero.tiempos.end() && pla != reportero.tiempos.end() && car != reportero.tiempos.end() && car->second.real > 0)
        std::printf("pagina %.1f ms, planilla completa %.1f ms, guias cargadas con cargo %.1f ms: pagina / cargo = %.2f\n",
                    imp->second.real, pla->second.real, car->second.real, imp->second.real / car->second.real);
    return 0;
}
