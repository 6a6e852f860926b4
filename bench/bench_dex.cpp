// Export declarations in bulk: 2,000 pasted spreadsheet lines (1,000
// declarations of two goods lines each, with their senders) stored through the
// paste window's rules, against __DEX.salvo of the same declarations alone, on
// SQLite and on PostgreSQL (when KORVANDA_PG_PORT names a server); and the
// finder listing 5,000 declarations against the bare SELECT of the same rows
// through the sqlite3 C API.

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "cou_cliente.h"
#include "frmAbrirDEX.h"
#include "frmPegarExcelDEX.h"
#include "ob_dex.h"
#include "obj_Paises.h"
#include "obj_Uc.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <iostream>
#include <memory>
#include <unistd.h>

using namespace korvanda;
using namespace korvanda::bench;

namespace {

constexpr int declaraciones = 1000;
// Two lines per declaration; the paste and the plain saves both report throughput in these lines,
// so their figures can be compared.
constexpr int lineas = 2 * declaraciones;
constexpr int listadas = 5000;
const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);

// The 2,000 pasted lines: two goods lines per waybill, 200 senders.
QList<QStringList> filas()
{
    QList<QStringList> r;
    for (int i = 0; i < lineas; ++i) {
        const int d = i / 2;
        // Declarations 3, 203, 403, 603 and 803 share sender 3, so a sender comes back five times
        // in the paste.
        const int s = d % 200;
        // The twenty cells stand in the order guardo_filas_pegadas takes them, so a cell added,
        // dropped or moved here changes the meaning of those after it. The last one pads the
        // sender number to five digits: sender 3 gets 210000000003.
        r << QStringList{QStringLiteral("EXPO-%1").arg(d), QStringLiteral("1Z%1").arg(880000 + d), QStringLiteral("Remitente Peña %1").arg(s),
                         QStringLiteral("ESTADOS UNIDOS"), QStringLiteral("John Smith %1").arg(d), QStringLiteral("350 5th Ave"),
                         QStringLiteral("+1 212 555 0100"), QStringLiteral("2"), QStringLiteral("PK"), QStringLiteral("3.25"),
                         i % 2 ? QStringLiteral("02") : QStringLiteral("01"), QStringLiteral("Mercadería %1").arg(i),
                         QStringLiteral("3"), QStringLiteral("UNIDAD"), QStringLiteral("840"), QStringLiteral("45.50"),
                         QStringLiteral("Rondeau 1550"), QStringLiteral("2900 0000"), QStringLiteral("4"),
                         QStringLiteral("2100000%1").arg(s, 5, 10, QLatin1Char('0'))};
    }
    return r;
}

// Empties the declarations and their two line tables but not the senders, which remain from one
// repetition to the next.
void borro_declaraciones(DBConn* db)
{
    for (const char* t : {"DEX00001", "DEX00002", "DEX00003"})
        ejecuto(db, QStringLiteral("delete from ") + QLatin1String(t));
}

// One database with the program's global objects for it. The globals are shared by the whole
// process, so just one Base may have them at a time: globales() before a run, libero() after it,
// before another Base takes its turn.
struct Base {
    std::unique_ptr<DBConn> db;
    void globales()
    {
        g::base_datos = db.get();
        g::paises = new TPaises(db.get(), QString());
        g::unid_comerc = new TUc(db.get(), false);
        g::cliente = new __cliente(db.get());
        g::DEX = new __DEX(db.get());
    }
    // Deletes in the reverse order of creation, while the connection is still open, and clears the
    // pointers so that no stale object stays reachable. The connection itself stays with db for
    // the next run.
    void libero()
    {
        delete g::DEX;
        delete g::cliente;
        delete g::unid_comerc;
        delete g::paises;
        g::DEX = nullptr;
        g::cliente = nullptr;
        g::unid_comerc = nullptr;
        g::paises = nullptr;
        g::base_datos = nullptr;
    }
};

void pego(benchmark::State& st, Base& b)
{
    const QList<QStringList> f = filas();
    b.globales();
    for (auto _ : st) {
        st.PauseTiming();
        // Deleted with the clock stopped: the waybills of a former pass must be gone so that the
        // same lines are stored as new ones again.
        borro_declaraciones(b.db.get());
        st.ResumeTiming();
        const QStringList pasadas = guardo_filas_pegadas(f, *g::DEX, *g::cliente);
        // Two checks: no line may come back from the paste, and the last waybill, 1Z880999, must
        // be found under a code other than 0.
        if (!pasadas.isEmpty() || g::DEX->doy_codigo_por_guia(QStringLiteral("1Z%1").arg(880000 + declaraciones - 1)) == 0)
            st.SkipWithError("no se guardaron todas las lineas");
    }
    st.SetItemsProcessed(st.iterations() * lineas);
    b.libero();
}

void salvo(benchmark::State& st, Base& b)
{
    b.globales();
    for (auto _ : st) {
        st.PauseTiming();
        borro_declaraciones(b.db.get());
        st.ResumeTiming();
        __DEX d(b.db.get());
        for (int i = 0; i < declaraciones; ++i) {
            d.inicializo();
            d.Nombre = QStringLiteral("EXPO-%1").arg(i);
            d.NumeroGuia = QStringLiteral("1Z%1").arg(880000 + i);
            // Takes sender codes 1 to 200 straight away, with no search by name or document, since
            // what is measured here is the save alone.
            d.Remitente = 1 + i % 200;
            d.PaisDestinoMercaderia = 840;
            d.DestinatarioNombre = QStringLiteral("John Smith %1").arg(i);
            d.DestinatarioDireccion = QStringLiteral("350 5th Ave");
            d.Bultos = 2;
            d.PesoBruto = 3.25;
            d.TipoBulto = QStringLiteral("PK");
            d.Operacion = QStringLiteral("A");
            d.estado = 9;
            for (int k = 0; k < 2; ++k) {
                __MercaderiaDex* m = d.Mercaderias.add();
                m->TipoMercaderia = k ? QStringLiteral("02") : QStringLiteral("01");
                m->Descripcion = QStringLiteral("Mercadería %1").arg(2 * i + k);
                m->Cantidad = 3;
                m->Unidad = 2;
                m->Moneda = 840;
                m->Valor = 45.5;
            }
            d.salvo();
        }
    }
    st.SetItemsProcessed(st.iterations() * lineas);
    b.libero();
}

// ---- the finder

QString archivo_lista;
// The same range the finder window gets in BM_buscador. The dates are yyyymmdd text, so comparing
// the text compares the dates.
const char* const seleccion = "select * from DEX00001 where fechacreado >= '20000101' and fechacreado <= '20991231' order by codigo desc";

// Fills the finder's tables through the C API in one transaction, so the file is not synced at
// each row. The tables must already exist.
void creo_declaraciones_lista()
{
    sqlite3* db = abro_para_llenar(archivo_lista);
    compruebo(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    for (int s = 1; s <= 200; ++s) {
        const std::string sql = "insert into CLIENTES (codigo, nombre, tipodoc, numero) values (" + std::to_string(s) +
                                ", 'Remitente " + std::to_string(s) + "', 4, '2100000" + std::to_string(10000 + s) + "')";
        compruebo(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
    }
    sqlite3_stmt* st = nullptr;
    compruebo(sqlite3_prepare_v2(db,
                                 "insert into DEX00001 (codigo, nombre, numeroguia, numerado, remitente, paisdestinomercaderia, "
                                 "destinatarionombre, destinatariodireccion, operacion, pesobruto, bultos, tipobulto, declaracionano, "
                                 "declaracionnumero, estado, canal, fechacreado, destinatariotelefono) values "
                                 "(?1, ?2, ?3, '', ?4, 840, 'John Smith', '350 5th Ave', 'A', 3.25, 2, 'PK', ?5, ?6, 0, ?7, '20260301', '+1 212')",
                                 -1, &st, nullptr),
              db);
    for (int i = 1; i <= listadas; ++i) {
        const std::string nombre = "EXPO-" + std::to_string(i);
        const std::string guia = "1Z" + std::to_string(880000 + i);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, nombre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, guia.c_str(), -1, SQLITE_TRANSIENT);
        // Stays within the 200 clients inserted above: i = 199 gives 200 and i = 200 gives 1.
        sqlite3_bind_int(st, 4, 1 + i % 200);
        // Odd rows get a year and a number (4001 for row 1), even rows zeros, and below one row in
        // seven gets a channel, so the list has rows of differing kinds to show.
        sqlite3_bind_int(st, 5, i % 2 ? 2026 : 0);
        sqlite3_bind_int(st, 6, i % 2 ? 4000 + i : 0);
        sqlite3_bind_text(st, 7, i % 7 ? "" : "V", -1, SQLITE_TRANSIENT);
        compruebo(sqlite3_step(st), db);
        // A stepped statement has to be reset before its parameters can be bound again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    compruebo(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

void BM_buscador(benchmark::State& st)
{
    // The window is built once, outside the timed loop, and needs g::DEX, so globales() must have
    // run on the finder's base.
    TfrmAbrirDEX w(*g::DEX);
    w.txtDesde->setDate(QDate(2000, 1, 1));
    w.txtHasta->setDate(QDate(2099, 12, 31));
    for (auto _ : st) {
        w.cargo_lista();
        // A short list would make the finder look faster than it is, so it is reported as an
        // error.
        if (w.Lista->topLevelItemCount() != listadas)
            st.SkipWithError("no se listaron todas las declaraciones");
    }
    st.SetItemsProcessed(st.iterations() * listadas);
}

void BM_select_sqlite3(benchmark::State& st)
{
    mido_select_sqlite3(st, archivo_lista, seleccion, listadas);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, because Qt picks its platform plugin there; a value given
    // from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    QDir().mkpath(carpeta);
    const QString ini = carpeta + QStringLiteral("/odbc_dex.ini");
    const QString sufijo = QString::number(getpid());

    // one base per engine for the paste, one SQLite base for the finder
    std::vector<std::pair<std::string, std::shared_ptr<Base>>> bases;
    const QString sqlite = QStringLiteral("bench_dex_sqlite_") + sufijo;
    const QString archivo = carpeta + QLatin1Char('/') + sqlite + QStringLiteral(".db");
    QFile::remove(archivo);
    registro_origen_sqlite(ini, sqlite, archivo);
    const QString lista = QStringLiteral("bench_dex_lista_") + sufijo;
    archivo_lista = carpeta + QLatin1Char('/') + lista + QStringLiteral(".db");
    QFile::remove(archivo_lista);
    agrego_origen(ini, lista, {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo_lista, QStringLiteral("Timeout=5000")});

    auto b = std::make_shared<Base>();
    b->db = conecto(sqlite);
    preparo_base_nueva(b->db.get());
    bases.emplace_back("SQLite", b);

    const bool con_postgres = !qEnvironmentVariable("KORVANDA_PG_PORT").isEmpty();
    const QString pg = QStringLiteral("bench_dex_pg_") + sufijo;
    if (con_postgres) {
        auto p = std::make_shared<Base>();
        p->db = creo_base_postgres(ini, pg);
        preparo_base_nueva(p->db.get());
        bases.emplace_back("PostgreSQL", p);
    } else {
        std::cout << "PostgreSQL: sin servidor (KORVANDA_PG_PORT)\n";
    }
    for (auto& [motor, base] : bases) {
        // The benchmark keeps a bare pointer, valid because bases holds the Base until after the
        // last run.
        Base* x = base.get();
        benchmark::RegisterBenchmark(("pego_2000_lineas/" + motor).c_str(), [x](benchmark::State& st) { pego(st, *x); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(2);
        benchmark::RegisterBenchmark(("salvo_1000_declaraciones/" + motor).c_str(), [x](benchmark::State& st) { salvo(st, *x); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(2);
    }

    Base b_lista;
    b_lista.db = conecto(lista);
    preparo_base_nueva(b_lista.db.get());
    // the declaration tables come with their record
    b_lista.globales();
    b_lista.libero();
    // Runs after globales() has made the tables and libero() has released the globals, which the
    // finder benchmark takes again at its own start.
    creo_declaraciones_lista();
    benchmark::RegisterBenchmark("buscador_5000", [&b_lista](benchmark::State& st) {
        b_lista.globales();
        BM_buscador(st);
        b_lista.libero();
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
    benchmark::RegisterBenchmark("select_sqlite3_5000", BM_select_sqlite3)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

    benchmark::Initialize(&argc, argv);
    ReporteroMejorTiempo reportero;
    benchmark::RunSpecifiedBenchmarks(&reportero);
    benchmark::Shutdown();

    const auto& t = reportero.tiempos;
    for (const auto& [motor, base] : bases) {
        const std::string p = "pego_2000_lineas/" + motor, s = "salvo_1000_declaraciones/" + motor;
        // A benchmark left out by a filter has no time, and then no ratio is printed. With 3000 ms
        // for the paste and 2000 ms for the saves this gives 1.500 and 1.000 ms per line, 1.50
        // times.
        if (t.count(p) && t.count(s) && t.at(s).real > 0)
            std::printf("%s: pegado %.3f ms por linea, salvo solo %.3f ms por linea (%.2f veces)\n", motor.c_str(),
                        t.at(p).real / lineas, t.at(s).real / lineas, t.at(p).real / t.at(s).real);
    }
    reportero.imprimo_razon("buscador_5000", "select_sqlite3_5000", 2.5);

    // Ends the PostgreSQL connection, which has no other owner, since PostgreSQL refuses to drop a
    // database that is in use.
    bases.clear();
    b_lista.db.reset();
    QFile::remove(archivo);
    QFile::remove(archivo_lista);
    if (con_postgres)
        borro_base_postgres(ini, pg);
    return 0;
}
