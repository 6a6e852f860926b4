// The declaration chooser "Leer Operacion" on 20,000 declarations of the last
// 30 days: the time from a click on "Todas" to the painted list, against the
// bare SELECT of the same rows through the sqlite3 C API in the same run.

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "dsleer_oper.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

using namespace korvanda;
using namespace korvanda::bench;

namespace {

constexpr int declaraciones = 20000;
const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);
// This and seleccion are set in main before a benchmark runs, as they depend on the process id and
// on today's date.
QString archivo;
std::string seleccion;

void creo_declaraciones()
{
    sqlite3* db = abro_para_llenar(archivo);
    compruebo(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    compruebo(sqlite3_prepare_v2(db,
                                 "insert into ds000001 (id, numero, ds, tpotmt, mandes, estado, fechaIngresado, NombreDcl, TpoRgC) "
                                 "values (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'DESPACHANTE', '')",
                                 -1, &st, nullptr),
              db);
    const QDate hoy = QDate::currentDate();
    // String literals live for the whole run, so these are bound as SQLITE_STATIC; the texts built
    // in the loop die at the end of a turn and are bound as SQLITE_TRANSIENT, which makes SQLite
    // copy them.
    const char* const operaciones[] = {"D", "R", "T"};
    for (int i = 1; i <= declaraciones; ++i) {
        const std::string numero = "VUV-" + std::to_string(100000 + i);
        const std::string mandes = i % 3 ? "2026MVD" + std::to_string(i % 500) : std::string(" ");
        // Spreads the rows over today and the 29 days before it: row 29 is 29 days old, row 30 is
        // of today. They all fall inside the window main puts in seleccion, so the count can be
        // checked against declaraciones.
        const std::string fecha = hoy.addDays(-(i % 30)).toString(QStringLiteral("yyyyMMdd")).toStdString();
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, numero.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, i % 2 ? 50000 + i : 0);
        sqlite3_bind_text(st, 4, operaciones[i % 3], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, mandes.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, i % 2 ? 3 : 0);
        sqlite3_bind_text(st, 7, fecha.c_str(), -1, SQLITE_TRANSIENT);
        compruebo(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    compruebo(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

void BM_elegidor_todas(benchmark::State& st, DBConn* db)
{
    __ds_tipos_operacion tipos(db);
    __ds_cabezal ds(db);
    Tdsleer_oper w(ds, tipos);
    w.cargo_form();
    w.show();
    // Lets the first layout and painting happen before the clock is used.
    QApplication::processEvents();
    for (auto _ : st) {
        st.PauseTiming();
        // With the clock stopped, puts the window back to the unchecked list; click() flips the
        // box, so without this a second turn would uncheck it.
        w.todas->setChecked(false);
        w.cargo_operaciones();
        QApplication::processEvents();
        st.ResumeTiming();
        w.todas->click();
        // repaint() paints at once, where update() would only queue it, so the painting is inside
        // the measured time.
        w.lista->viewport()->repaint();
        if (w.lista->topLevelItemCount() != declaraciones)
            st.SkipWithError("no se listaron todas las declaraciones");
    }
    st.SetItemsProcessed(st.iterations() * declaraciones);
}

void BM_select_sqlite3(benchmark::State& st)
{
    mido_select_sqlite3(st, archivo, seleccion.c_str(), declaraciones);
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
    const QString ini = carpeta + QStringLiteral("/odbc_ds_elegir.ini");
    const QString alias = QStringLiteral("bench_ds_elegir_") + QString::number(getpid());
    archivo = carpeta + QLatin1Char('/') + alias + QStringLiteral(".db");
    QFile::remove(archivo);
    registro_origen_sqlite(ini, alias, archivo);

    auto db = conecto(alias);
    g::base_datos = db.get();
    preparo_base_nueva(db.get());
    {
        // the declaration tables come with their record
        __ds_tipos_operacion tipos(db.get());
        // Built only for the tables and gone at the end of the block, before the rows go in
        // through another connection.
        __ds_cabezal ds(db.get());
    }
    creo_declaraciones();
    const QDate hoy = QDate::currentDate();
    // The upper bound is tomorrow, excluded, and the lower one thirty days back, included, so rows
    // from 0 to 29 days old match, with a day to spare if midnight passes after they were written.
    seleccion = ("select * from ds000001 where 1=1 and fechaIngresado <'" + hoy.addDays(1).toString(QStringLiteral("yyyyMMdd")) +
                 "' and fechaIngresado >='" + hoy.addDays(-30).toString(QStringLiteral("yyyyMMdd")) + "' order by id desc")
                    .toStdString();

    // The lambda keeps a bare pointer; db owns the connection and is reset only after the runs.
    DBConn* conexion = db.get();
    benchmark::RegisterBenchmark("elegidor_todas_20000", [conexion](benchmark::State& st) { BM_elegidor_todas(st, conexion); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
    benchmark::RegisterBenchmark("select_sqlite3_20000", BM_select_sqlite3)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

    benchmark::Initialize(&argc, argv);
    ReporteroMejorTiempo reportero;
    benchmark::RunSpecifiedBenchmarks(&reportero);
    benchmark::Shutdown();

    reportero.imprimo_razon("elegidor_todas_20000", "select_sqlite3_20000", 2.5);

    // Clears the global first so that it does not point at a closed connection; the file is
    // removed after the connection has let go of it.
    g::base_datos = nullptr;
    db.reset();
    QFile::remove(archivo);
    return 0;
}
