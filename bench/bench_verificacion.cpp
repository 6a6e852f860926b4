// Reconciling a courier's workbook of 2,000 rows (1,500 waybills, 500 of them
// with a second row) into an empty manifest, then the same workbook again,
// against 1,500 bare saves of a new waybill: seconds per run. And reading the
// rows of a small workbook (30 rows, and 2,000) whose name, address and
// description cells all point at one shared text of 16 MB: seconds, and the
// peak of resident memory above the process's own.

#include "Funciones_Generales.h"
#include "LectorPlanilla.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "bench_comun.h"
#include "cg_lugares.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "obj_Monedas.h"
#include "tablas.h"
#include "verificacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <iostream>
#include <unistd.h>

using namespace korvanda;
using bench::conecto;

namespace {

// Times a reconciliation against plain saves, and the reading of a workbook whose cells share one
// huge text. main has Python write the workbooks first and registers one benchmark for each
// shared-text book and one for the reconciliation, which read them later by path; they are deleted
// only after all have run. Reading always goes through leo_libro, so both kinds of benchmark
// depend on the same reader and report its errors alike. The results that matter are the counters,
// measured with a clock of their own, since a single iteration holds several phases.
const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);
// Must stay at or below filas_libro and at least half of it, or the numbering in escribo_libro
// would no longer give exactly this many different waybills.
constexpr int guias = 1500;
constexpr int filas_libro = 2000;

bool escribo_libro(const QString& archivo)
{
    // Rows 0 to 1499 make waybills 100000 to 101499, and the rest start over: i = 1500 gives n =
    // 0, waybill 100000 again, on sheet row 1502. Two is added because sheet rows count from 1 and
    // the first holds the heading. Column 63 takes 4000 + i, so the two rows of a repeated waybill
    // differ there.
    const QString script = QStringLiteral(
        "import openpyxl,sys\n"
        "l=openpyxl.Workbook(); h=l.active; h.cell(row=1,column=1,value='Guia')\n"
        "for i in range(%1):\n"
        "  n=i if i<%2 else i-%2\n"
        "  r=i+2\n"
        "  h.cell(row=r,column=1,value=str(100000+n)); h.cell(row=r,column=3,value='JOSÉ PÉREZ')\n"
        "  h.cell(row=r,column=12,value='MARÍA LÓPEZ'); h.cell(row=r,column=15,value='18 DE JULIO 1234')\n"
        "  h.cell(row=r,column=21,value=1.5); h.cell(row=r,column=22,value='KG'); h.cell(row=r,column=24,value=1)\n"
        "  h.cell(row=r,column=25,value='ROPA'); h.cell(row=r,column=29,value=40); h.cell(row=r,column=33,value=5)\n"
        "  h.cell(row=r,column=36,value='1234567'); h.cell(row=r,column=59,value='12|34'); h.cell(row=r,column=60,value='ROPA|LIBROS')\n"
        "  h.cell(row=r,column=61,value='V'); h.cell(row=r,column=62,value='1'); h.cell(row=r,column=63,value=str(4000+i))\n"
        "l.save(sys.argv[1])\n")
                               .arg(filas_libro)
                               .arg(guias);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, archivo});
    // False when Python cannot start, fails, for example for lack of openpyxl, or takes over two
    // minutes.
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// `filas` rows whose columns D, F and O point at one shared text of `largo`
// letters, kept once in the shared strings as Excel keeps it.
bool escribo_libro_compartido(const QString& archivo, int filas, int largo)
{
    // The package is written part by part, so the text is stored just once. Shared string 0 is the
    // heading and 1 the long text, and every D, F and O cell holds only the index 1. With 30 rows,
    // 90 cells point at 16 MB, so a reader that copied the text for each cell would need about
    // 1,440 MB; with 2,000 rows, 6,000 cells would ask for some 94 GB.
    const QString script = QStringLiteral(R"PY(
import sys, zipfile
filas, largo = int(sys.argv[2]), int(sys.argv[3])
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="r1" Type="' + rel + '/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook ' + ns + ' xmlns:r="' + rel + '"><sheets>'
        '<sheet name="Hoja1" sheetId="1" r:id="r1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="r1" Type="' + rel + '/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="r2" Type="' + rel + '/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    z.writestr("xl/sharedStrings.xml", '<?xml version="1.0"?><sst ' + ns + '><si><t>Guia</t></si><si><t>' + 'A' * largo + '</t></si></sst>')
    filas_xml = ''.join('<row r="%d"><c r="A%d"><v>%d</v></c><c r="D%d" t="s"><v>1</v></c><c r="F%d" t="s"><v>1</v></c>'
                        '<c r="O%d" t="s"><v>1</v></c></row>' % (r, r, 100000 + r, r, r, r) for r in range(2, filas + 2))
    z.writestr("xl/worksheets/sheet1.xml", '<?xml version="1.0"?><worksheet ' + ns + '><sheetData>'
        '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + filas_xml + '</sheetData></worksheet>')
)PY");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), script, archivo, QString::number(filas), QString::number(largo)});
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

// The resident set's peak so far, in kB (VmHWM).
long pico_kb()
{
    // Linux gives a line such as "VmHWM:   51200 kB"; the label's six characters are cut, the
    // blanks trimmed and the first word taken, 51200. Without the file or the line the answer is
    // 0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Uses the steady clock, so a change of the system's time does not disturb a measurement.
double segundos(std::chrono::steady_clock::time_point desde)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

// The workbook's rows as the window reads them; false, the benchmark skipped
// saying why, when it cannot.
bool leo_libro(benchmark::State& st, const QString& libro, QList<TFilaVerificacion>& filas)
{
    // Filled by whichever of the two steps fails; the second is not tried when the workbook did
    // not open.
    QString error;
    const auto hoja = abro_planilla(libro, error);
    if (hoja && leo_filas_verificacion(*hoja, QStringLiteral("AB"), filas, error))
        return true;
    st.SkipWithError(error.toStdString().c_str());
    return false;
}

void verificacion(benchmark::State& st, const QString& alias, const QString& libro)
{
    auto db = conecto(alias);
    preparo_base_nueva(db.get());
    g::base_datos = db.get();
    __conocimiento conoc(db.get(), true);
    __manifiesto manif;
    __lugares lugares(db.get(), db.get());
    __tipo_envio tipos(db.get());
    Tmonedas monedas(db.get(), false);
    {
        TQndQuery q(db.get());
        // The reconciliation below works on manifest 1, so that row must exist before it; the
        // database is otherwise new and has no waybills.
        ejecuto_sentencia(q, {QStringLiteral("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,"
                                             "numerado,estado,operacion,archivado,partida) values "
                                             "(1,1,0,'M1','20240315',0,1,'A',0,'US MIA')")});
    }
    // Read once and outside the loop, so neither run includes the time of opening the workbook.
    QList<TFilaVerificacion> filas;
    if (!leo_libro(st, libro, filas))
        return;
    double primera = 0, segunda = 0, salvos = 0;
    for (auto _ : st) {
        // Both runs use the same object and the same rows. The first finds an empty manifest and
        // creates the waybills; the second finds them all there, so its time is that of
        // recognising them.
        TVerificacion v(conoc, manif, lugares, tipos, monedas);
        auto t = std::chrono::steady_clock::now();
        const TResultadoVerificacion r1 = v.ejecuto(1, filas);
        primera = segundos(t);
        t = std::chrono::steady_clock::now();
        const TResultadoVerificacion r2 = v.ejecuto(1, filas);
        segunda = segundos(t);
        // 2,000 rows must create 1,500 waybills and then none. It also ties this benchmark to a
        // single iteration: in a second one the waybills would already exist and the first run
        // would create 0.
        if (r1.creadas != guias || r2.creadas != 0) {
            st.SkipWithError("la verificacion no creo las guias esperadas");
            break;
        }
        t = std::chrono::steady_clock::now();
        for (int i = 0; i < guias; ++i) {
            // Clears the record left by the previous save, so that each pass saves a new waybill
            // and not the same one again.
            conoc.inicializo();
            // Another manifest number keeps these waybills apart from the reconciled ones of
            // manifest 1.
            conoc.manifiesto = 2;
            conoc.numero = QStringLiteral("X%1").arg(i);
            conoc.PesoBruto = 1.5;
            if (conoc.salvo() <= 0) {
                st.SkipWithError("una grabacion fallo");
                break;
            }
        }
        salvos = segundos(t);
    }
    st.counters["s_primera_corrida"] = primera;
    st.counters["s_segunda_corrida"] = segunda;
    st.counters["s_1500_salvo"] = salvos;
    // How many times the plain saves the first run costs: 3 s against 1.5 s gives 2. It is 0 when
    // there is no time to divide by.
    st.counters["primera_vs_salvo"] = salvos > 0 ? primera / salvos : 0;
    g::base_datos = nullptr;
}

// Reports how far resident memory rose while the workbook was read. The kernel's mark only grows,
// so it still shows the peak after the rows have been freed.
void texto_compartido(benchmark::State& st, const QString& libro)
{
    // the peak starts again at what the process holds now
    QFile borro(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 to clear_refs resets the resident peak to the present size. If it cannot
    // be opened the old peak stays, and only growth beyond that is seen.
    if (borro.open(QIODevice::WriteOnly))
        borro.write("5");
    // QFile buffers the write, so closing is what sends it to the kernel; it has to come before
    // the peak is read.
    borro.close();
    const long antes = pico_kb();
    double leer = 0;
    for (auto _ : st) {
        const auto t = std::chrono::steady_clock::now();
        QList<TFilaVerificacion> filas;
        if (!leo_libro(st, libro, filas))
            return;
        // Taken while the rows are still alive, so freeing them is not part of the time.
        leer = segundos(t);
        benchmark::DoNotOptimize(filas);
    }
    st.counters["s_leer"] = leer;
    // The peak is in kB, so a rise of 51,200 is shown as 50 MB.
    st.counters["MB_pico"] = double(pico_kb() - antes) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    QDir().mkpath(carpeta);
    const QString sufijo = QString::number(getpid());
    const QString libro = carpeta + QStringLiteral("/verificacion_") + sufijo + QStringLiteral(".xlsx");
    // Without this workbook there is nothing to reconcile, so the program ends. A shared-text
    // workbook that cannot be written only leaves out its own benchmark.
    if (!escribo_libro(libro)) {
        std::cerr << "no se pudo escribir el libro con python3-openpyxl\n";
        return 1;
    }
    const QString ini = carpeta + QStringLiteral("/odbc_verif_") + sufijo + QStringLiteral(".ini");
    const QString sqlite = QStringLiteral("bench_verif_sqlite_") + sufijo;
    const QString archivo = carpeta + QLatin1Char('/') + sqlite + QStringLiteral(".db");
    QFile::remove(archivo);
    bench::registro_origen_sqlite(ini, sqlite, archivo);
    QStringList compartidos;
    for (const int filas : {30, 2000}) {
        const QString compartido = carpeta + QStringLiteral("/compartido_%1_").arg(filas) + sufijo + QStringLiteral(".xlsx");
        if (!escribo_libro_compartido(compartido, filas, 16 * 1024 * 1024))
            continue;
        compartidos << compartido;
        // The path is captured by value, since compartido is gone by the time the benchmark runs.
        benchmark::RegisterBenchmark(QStringLiteral("texto_compartido_16MB_%1_filas").arg(filas).toStdString().c_str(),
                                     [compartido](benchmark::State& st) { texto_compartido(st, compartido); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    // One iteration is required here, because the database is prepared once, before the loop, and
    // the first run needs its manifest empty.
    benchmark::RegisterBenchmark("verificacion_2000_filas/SQLite",
                                 [sqlite, libro](benchmark::State& st) { verificacion(st, sqlite, libro); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Only now can the files go, as the benchmarks open them while they run and not when they are
    // registered.
    QFile::remove(archivo);
    QFile::remove(libro);
    for (const QString& c : std::as_const(compartidos))
        QFile::remove(c);
    QFile::remove(ini);
    return 0;
}
