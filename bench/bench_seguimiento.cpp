// Following up a 5,000-waybill manifest on SQLite (and on PostgreSQL when
// KORVANDA_PG_PORT names a server): the manifest update from a 5,000-row
// manifest-data answer downloaded from a server on 127.0.0.1, per waybill,
// against loading and saving the same waybills' headers alone; and the
// consignee list of that manifest against its bare SELECT.

#include "Funciones_Generales.h"
#include "HttpsClientX.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "Registro.h"
#include "XmlDoc.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "frmValidarDoc.h"
#include "proceso_actualiz.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>

using namespace korvanda;
using bench::conecto;
using bench::ejecuto;

namespace {

// Measures the work of following up a manifest from HTTP download to saved rows, beside cheaper
// runs over the same data that give it a scale. main writes one XML answer to disk, serves it from
// a child Python process and registers the same set of benchmarks for each database engine in use.
// Those benchmarks connect by alias and fill their database on first use, so later ones work on
// rows that earlier ones may have changed. They share g::base_datos, which points at the
// connection of the benchmark that is running. The times are finally found by benchmark name and
// printed as costs per waybill and ratios.
const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);
// Written into each row of the answer and also passed to actualizo_manifiesto_dna, so that both
// sides name the same agent.
const QString kRuc = QStringLiteral("211234560019");
// The rows inserted, the rows of the answer, the ids loaded and the counts checked all follow this
// number, so they change together.
constexpr int kGuias = 5000;

// Pads to six digits, so 42 gives HAWB000042. The database rows and the XML answer both take their
// numbers from here, which is what lets a row of the answer find its waybill.
QString numero(int i)
{
    return QStringLiteral("HAWB%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The manifest and its waybills, new and to send, each consignee its own.
void lleno_base(DBConn* db, const QString& alias)
{
    // Lives as long as the process and remembers the aliases already filled. The benchmarks of one
    // engine share its database, and a second filling would insert the same ids again.
    static QStringList hechas;
    if (hechas.contains(alias))
        return;
    hechas << alias;
    preparo_base_nueva(db);
    ejecuto(db, QStringLiteral("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,numerado,estado,"
                               "operacion,archivado,recinto) values (1,4,0,'1234','20240315',0,2,'A',0,'2081')"));
    // One transaction holds all the inserts, so the engine does not have to commit 5,000 times.
    TTransaccion t(db);
    // The birth date is 19850 followed by three digits, 101 + i % 28 + 100 * (i % 9), which stay
    // between 101 and 928: months 01 to 09 and days 01 to 28, valid in any month. For i = 1 that
    // is 202, giving 19850202, and the document number is 1000007. The step of 7 keeps the
    // document numbers distinct. validoFecha is 0 in every row, which the consignee queries rely
    // on.
    for (int i = 1; i <= kGuias; ++i)
        ejecuto(db, QStringLiteral("insert into CONOCIMIENTOS (id,manifiesto,numero,NombreCons,CodDocCons,NumeroCons,"
                                   "DireccionConsig,fechaNacimientoCons,validoFecha,Numerado,estado,NumeroDNA,Pais,master,"
                                   "PesoBruto,TipoBulto,Bultos,Descripcion,TipoEnvio,MonedaFOB,ValorFOB,padre,"
                                   "tipo_registro) values (%1,1,'%2','CONSIGNATARIO NUMERO %1 DE APELLIDO LARGO',2,"
                                   "'%3','Av. 18 de Julio %1, apto. 1203, Montevideo','19850%4',0,0,9,0,840,'MST-1',"
                                   "2.5,'BX',1,'ROPA Y ACCESORIOS',2,840,45.5,0,'A')")
                            .arg(i)
                            .arg(numero(i))
                            .arg(1000000 + i * 7)
                            .arg(101 + i % 28 + 100 * (i % 9)));
    t.commit();
}

// Undoes what an update leaves in these columns, so that each iteration of actualizacion starts
// with waybills that have no DNA number. It writes the same values that lleno_base inserted.
void reinicio_guias(DBConn* db)
{
    ejecuto(db, QStringLiteral("update CONOCIMIENTOS set NumeroDNA=0, Numerado=0, estado=9, tipo_registro='A' where manifiesto=1"));
    ejecuto(db, QStringLiteral("update MANIFIESTOS set estado=2, numerado=0 where id=1"));
}

// The manifest-data answer: every waybill of the flight is ours and a courier one.
QByteArray respuesta_manifiesto()
{
    // The declared encoding is ISO-8859-1, so the text put in below goes through toLatin1.
    QByteArray t = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><MANIFIESTO><FILA_MANIFIESTO><CONOCIMIENTO>";
    // Waybill i gets DNA number 70000 + i, so HAWB000001 is answered with 70001: never 0, the
    // value a waybill has before the update.
    for (int i = 1; i <= kGuias; ++i)
        t += "<ROW><CGRucAgeCar>" + kRuc.toLatin1() + "</CGRucAgeCar><CGCourier>S</CGCourier><CGConEst>ACT</CGConEst>"
             "<CGNroCon>" + numero(i).toLatin1() + "</CGNroCon><CGNroConDNA>" + QByteArray::number(70000 + i) +
             "</CGNroConDNA></ROW>";
    return t + "</CONOCIMIENTO></FILA_MANIFIESTO></MANIFIESTO>";
}

// A plain HTTP server on 127.0.0.1 serving a folder (the query is not looked at).
class Servidor {
public:
    explicit Servidor(const QString& raiz)
    {
        // Port 0 lets the system choose a free port, which the script prints as its only line of
        // output. The flush is needed because Python buffers output to a pipe, and the parent
        // would otherwise wait for a line that stays in the buffer. log_message is emptied so that
        // requests do not write to an error pipe that nobody reads here.
        const QString script = QStringLiteral(
            "import http.server, os, sys\n"
            "os.chdir(sys.argv[1])\n"
            "class H(http.server.SimpleHTTPRequestHandler):\n"
            "    def log_message(self, *a): pass\n"
            "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
            "print(s.server_address[1], flush=True)\n"
            "s.serve_forever()\n");
        p_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, raiz});
        // The port is printed once the socket is already listening, so a client may connect as
        // soon as this wait ends. After ten seconds without output the constructor throws.
        if (!p_.waitForReadyRead(10000))
            throw std::runtime_error("el servidor no arranco");
        puerto = p_.readLine().trimmed().toInt();
    }
    ~Servidor()
    {
        // serve_forever does not return by itself, so the child has to be killed; the wait then
        // lets it be reaped before p_ is destroyed.
        p_.kill();
        p_.waitForFinished(3000);
    }
    int puerto = 0;

private:
    QProcess p_;
};

// The update as the window runs it: download, parse, apply.
void actualizacion(benchmark::State& st, const QString& alias)
{
    auto db = conecto(alias);
    lleno_base(db.get(), alias);
    // Set before m is built, since m is given no connection while c receives one explicitly.
    g::base_datos = db.get();
    __manifiesto m;
    __conocimiento c(db.get(), true);
    THttpsClient http;
    // The key is worked out once, outside the timed loop. The result of this load can be dropped
    // because the loop loads the manifest again and checks it.
    const QString clave = [&] {
        (void)m.cargo(1);
        return clave_manifiesto_dna(m);
    }();
    double total = 0;
    int actualizados = 0;
    for (auto _ : st) {
        // Resetting the rows and reloading the manifest are preparation, kept out of the
        // benchmark's clock. The second clock, t0, also starts only after them, so the counter and
        // the reported time cover the same work.
        st.PauseTiming();
        reinicio_guias(db.get());
        if (!m.cargo(1)) {
            st.SkipWithError("sin manifiesto");
            break;
        }
        st.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        http.Get(url_manifiesto_dna(clave, kRuc));
        TXmlDoc xml;
        if (!http.exito() || !xml.cargo_bytes(http.OutputBytes())) {
            st.SkipWithError("la descarga fallo");
            break;
        }
        // Holds the count of the last iteration, compared with kGuias after the loop so that a
        // quick run that updated too few waybills is not taken for a good time.
        actualizados = actualizo_manifiesto_dna(xml.raiz(), kRuc, m, c).actualizados;
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    if (actualizados != kGuias)
        st.SkipWithError("no se actualizaron todas las guias");
    // Milliseconds per iteration divided by the waybills: 10,000 ms in one iteration gives 2 ms
    // per waybill.
    st.counters["ms_por_guia"] = total / double(st.iterations()) / kGuias;
    // The connection ends with this function, so the global pointer must not keep its address.
    g::base_datos = nullptr;
}

// The same waybills' headers loaded and saved, nothing else.
void cabezales(benchmark::State& st, const QString& alias)
{
    auto db = conecto(alias);
    lleno_base(db.get(), alias);
    g::base_datos = db.get();
    __conocimiento c(db.get(), true);
    double total = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        // The ids are those lleno_base inserted, 1 to kGuias. Loading and saving are timed
        // together, and a salvo of 0 or less counts as a failure.
        for (int i = 1; i <= kGuias; ++i) {
            if (!c.cargo(i, false, true) || c.salvo() <= 0) {
                st.SkipWithError("una guia fallo");
                return;
            }
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    st.counters["ms_por_guia"] = total / double(st.iterations()) / kGuias;
    g::base_datos = nullptr;
}

// The consignee list (rows read, validated consignees left out) and the
// bare query it runs.
void consignatarios(benchmark::State& st, const QString& alias, int modo)
{
    auto db = conecto(alias);
    lleno_base(db.get(), alias);
    g::base_datos = db.get();
    __conocimiento c(db.get(), true);
    int filas = 0;
    for (auto _ : st) {
        // Mode 2 runs the query by hand, while 0 and 1 call leo_consignatarios with its flag false
        // and true. The numbers are the positions in the array of names in registro.
        if (modo == 2) {
            TQndQuery q(db.get());
            abro_consulta(q, {QStringLiteral("select c.id, c.numero, c.NumeroCons, c.codDocCons, c.NombreCons, "
                                             "c.direccionConsig, c.fechaNacimientoCons, m.fecha"),
                              QStringLiteral("from CONOCIMIENTOS c, MANIFIESTOS m "), QStringLiteral("where manifiesto = 1"),
                              QStringLiteral("and m.id = c.manifiesto"), QStringLiteral("and coalesce(validoFecha, 0) = 0"),
                              QStringLiteral("order by NumeroCons")});
            // Set back on each pass, so the check after the loop sees the rows of one reading and
            // not the sum of five.
            filas = 0;
            qint64 suma = 0;
            for (; !q.Eof(); q.Next(), ++filas) {
                suma += q.FieldByName(QStringLiteral("id")).AsInteger() + q.FieldByName(QStringLiteral("codDocCons")).AsInteger();
                // Each selected column is fetched and added to a total, so the bare query also
                // pays for converting its values.
                for (const char* n : {"numero", "NumeroCons", "NombreCons", "direccionConsig", "fechaNacimientoCons", "fecha"})
                    suma += q.FieldByName(QLatin1String(n)).AsString().size();
            }
            benchmark::DoNotOptimize(suma);
        } else {
            filas = int(leo_consignatarios(1, modo == 1, c).size());
        }
    }
    // The same count holds for the three modes, because no consignee in this data has been
    // validated and the filter on validoFecha leaves out none.
    if (filas != kGuias)
        st.SkipWithError("faltan filas");
    g::base_datos = nullptr;
}

// Reads the same rows straight through the sqlite3 library, as a floor for the query layer. It
// does not fill the database: it needs an earlier SQLite benchmark to have done so, and a
// read-only open does not create a missing file.
void select_sqlite3(benchmark::State& st, const QString& archivo)
{
    sqlite3* db = nullptr;
    bench::compruebo(sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    bench::Suma suma;
    for (auto _ : st)
        bench::leo_select_sqlite3(db,
                                  "select c.id, c.numero, c.NumeroCons, c.codDocCons, c.NombreCons, c.direccionConsig, "
                                  "c.fechaNacimientoCons, m.fecha from CONOCIMIENTOS c, MANIFIESTOS m where manifiesto = 1 "
                                  "and m.id = c.manifiesto and coalesce(validoFecha, 0) = 0 order by NumeroCons",
                                  suma);
    benchmark::DoNotOptimize(suma.caracteres);
    sqlite3_close(db);
}

// The lambdas copy alias because they run from RunSpecifiedBenchmarks, long after this function
// has returned. main builds these same names to look up the times, so a name changed here must
// change there too.
void registro(const QString& motor, const QString& alias)
{
    benchmark::RegisterBenchmark(("actualizacion_manifiesto/" + motor).toStdString().c_str(),
                                 [alias](benchmark::State& st) { actualizacion(st, alias); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("cabezales_cargo_y_salvo/" + motor).toStdString().c_str(),
                                 [alias](benchmark::State& st) { cabezales(st, alias); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    const char* modos[] = {"consignatarios_sin_validar", "consignatarios_todos", "consignatarios_select"};
    for (int modo = 0; modo < 3; ++modo)
        benchmark::RegisterBenchmark((QString::fromLatin1(modos[modo]) + "/" + motor).toStdString().c_str(),
                                     [alias, modo](benchmark::State& st) { consignatarios(st, alias, modo); })
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    QDir().mkpath(carpeta);
    const QString ini = carpeta + QStringLiteral("/odbc.ini");

    // the manifest-data answer, served from 127.0.0.1
    const QString raiz = carpeta + QStringLiteral("/servicios");
    QDir().mkpath(raiz + QStringLiteral("/ws"));
    {
        // The inner block closes the file, and so writes out its buffer, before the server can be
        // asked for it.
        QFile f(raiz + QStringLiteral("/ws/afMicXml.Exe"));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(respuesta_manifiesto());
    }
    Servidor servidor(raiz);
    // The port is known only once the server has started, so the setting is stored after it and
    // before any benchmark runs.
    grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), QStringLiteral("127.0.0.1:%1").arg(servidor.puerto));

    // The process id in the names keeps two runs at once from sharing a database.
    const QString sufijo = QString::number(getpid());
    const QString sqlite = QStringLiteral("bench_seg_sqlite_") + sufijo;
    const QString archivo = carpeta + QLatin1Char('/') + sqlite + QStringLiteral(".db");
    QFile::remove(archivo);
    bench::registro_origen_sqlite(ini, sqlite, archivo);
    registro(QStringLiteral("SQLite"), sqlite);
    benchmark::RegisterBenchmark("consignatarios_select_sqlite3/SQLite",
                                 [archivo](benchmark::State& st) { select_sqlite3(st, archivo); })
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);

    // Decides both the creation of the PostgreSQL database and its removal at the end.
    const bool con_postgres = !qEnvironmentVariable("KORVANDA_PG_PORT").isEmpty();
    const QString pg = QStringLiteral("bench_seg_pg_") + sufijo;
    if (con_postgres) {
        // the data source alone: each benchmark connects by itself
        bench::creo_base_postgres(ini, pg);
        registro(QStringLiteral("PostgreSQL"), pg);
    } else {
        std::cout << "PostgreSQL: sin servidor (KORVANDA_PG_PORT)\n";
    }

    benchmark::Initialize(&argc, argv);
    bench::ReporteroMejorTiempo reportero;
    benchmark::RunSpecifiedBenchmarks(&reportero);
    benchmark::Shutdown();

    const auto& t = reportero.tiempos;
    for (const char* motor : {"SQLite", "PostgreSQL"}) {
        const std::string m = motor;
        // A benchmark that did not run, because it was filtered out or its engine is absent, gives
        // 0. The conditions below test for that, which also avoids dividing by zero.
        auto tiempo = [&](const std::string& n) { return t.count(n + "/" + m) ? t.at(n + "/" + m).real : 0.0; };
        const double act = tiempo("actualizacion_manifiesto"), cab = tiempo("cabezales_cargo_y_salvo");
        if (act > 0 && cab > 0)
            std::printf("%s: actualizacion %.3f ms por guia, cabezales solos %.3f ms por guia (%.1f veces)\n", motor,
                        act / kGuias, cab / kGuias, act / cab);
        const double sel = tiempo("consignatarios_select");
        if (sel > 0)
            std::printf("%s: consignatarios %.1f ms sin validar (%.1f veces el SELECT), %.1f ms todos (%.1f veces), "
                        "SELECT %.1f ms\n",
                        motor, tiempo("consignatarios_sin_validar"), tiempo("consignatarios_sin_validar") / sel,
                        tiempo("consignatarios_todos"), tiempo("consignatarios_todos") / sel, sel);
    }
    if (t.count("consignatarios_select_sqlite3/SQLite"))
        std::printf("SQLite: SELECT pelado con sqlite3 %.1f ms\n", t.at("consignatarios_select_sqlite3/SQLite").real);

    QFile::remove(archivo);
    if (con_postgres)
        bench::borro_base_postgres(ini, pg);
    return 0;
}
