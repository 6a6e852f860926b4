// Saving and reloading one simplified declaration of 200 lines (each with
// two cargo associations carrying two containers) and 50 containers with two
// seals each, on SQLite (and on PostgreSQL when KORVANDA_PG_PORT names a
// server): the time of a save, of a reload, and how many statements a save
// sends.

#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "bench_comun.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <iostream>

using namespace korvanda;
using bench::conecto;

namespace {

const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);

QString contenedor(int i)
{
    // Pads to seven digits, so 7 gives MSCU0000007. The declaration's own containers and those
    // named by the associations both get their numbers here, which is what makes them match.
    return QStringLiteral("MSCU%1").arg(i, 7, 10, QLatin1Char('0'));
}

// Adds children through their parents' lists: Add and add hand back a pointer that is filled in
// place and not freed here. Filled this way the declaration has 200 lines, 400 associations and
// 800 associated containers.
void lleno(__ds_cabezal& c)
{
    c.Inicializar();
    c.numero = QStringLiteral("DS-BENCH");
    c.NombreDcl = QStringLiteral("DESPACHANTE");
    c.TpoTmt = QStringLiteral("R");
    c.Transportista = QStringLiteral("Transportes O'Hara & Peña");
    c.Cliente = QStringLiteral("Cliente de prueba");
    for (int i = 0; i < 50; ++i) {
        __ds_contenedor* k = c.contenedores->Add();
        k->Numero = contenedor(i);
        k->Tamano = QStringLiteral("42G1");
        k->tipo_reg = QStringLiteral("A");
        for (int s = 0; s < 2; ++s) {
            __ds_precinto* p = k->precintos->add();
            p->precinto = QStringLiteral("P%1-%2").arg(i).arg(s);
            p->tipo_reg = QStringLiteral("A");
        }
    }
    for (int i = 0; i < 200; ++i) {
        __ds_linea* l = c.lineas->Add();
        l->PuerEmb = QStringLiteral("UYMVD");
        l->PuerDestino = QStringLiteral("BRSSZ");
        l->Marcas = QStringLiteral("S/M");
        l->Descripcion = QStringLiteral("Mercadería línea %1").arg(i);
        l->TpoBul = QStringLiteral("CJ");
        l->CntBul = 10 + i;
        l->PesBru = 100.5 + i;
        l->TipoReg = QStringLiteral("A");
        for (int a = 0; a < 2; ++a) {
            __ds_asociacion* as = l->asociaciones->add();
            as->numero_manif = QStringLiteral("M%1").arg(i);
            as->numero_conoc = QStringLiteral("HAWB-%1-%2").arg(i).arg(a);
            as->cant_bultos = 5;
            as->bruto = 50.25;
            as->tipo_reg = QStringLiteral("A");
            for (int k = 0; k < 2; ++k) {
                __ds_contenedor_asoc* ca = as->contenedores->add();
                ca->numero = contenedor((i + a + k) % 50);
                ca->cant_bultos = 2.5;
                ca->peso_bruto = 25;
                ca->tipo_reg = QStringLiteral("A");
            }
        }
    }
}

void salvo_y_cargo(benchmark::State& st, const QString& alias)
{
    auto db = conecto(alias);
    g::base_datos = db.get();
    __ds_tipos_operacion tipos(db.get());
    __ds_cabezal c(db.get());
    lleno(c);
    // Saved once before the timing starts, to fix the id; the measured saves then rewrite a stored
    // declaration and do not create one.
    if (!c.Salvo()) {
        st.SkipWithError("la primera grabación falló");
        return;
    }
    const int id = c.Id;
    double salvar = 0, cargar = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        // An id that changed would mean a second declaration was written, so it counts as a
        // failure as much as a false result.
        if (!c.Salvo() || c.Id != id) {
            st.SkipWithError("una grabación falló");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        // Loads into the same object that was just saved, so the next turn saves what came from
        // the database. The line count catches a load that succeeds with lines missing.
        if (!c.Cargo(id) || c.lineas->Count() != 200) {
            st.SkipWithError("la carga falló");
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        // Added up by hand because the benchmark's own time covers save and reload together;
        // dividing by the iterations below gives the mean of each.
        salvar += std::chrono::duration<double, std::milli>(t1 - t0).count();
        cargar += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = double(st.iterations());
    st.counters["ms_por_salvo"] = salvar / n;
    st.counters["ms_por_carga"] = cargar / n;
    // Counted after the loop, on one extra save and one extra load, so that the counting has no
    // part in the times.
    const bench::Cuenta s = bench::cuento_sentencias(db.get(), carpeta, [&] { (void)c.Salvo(); });
    const bench::Cuenta l = bench::cuento_sentencias(db.get(), carpeta, [&] { (void)c.Cargo(id); });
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
    return bench::corro_en_los_dos_motores(argc, argv, carpeta, QStringLiteral("bench_ds_"), "declaracion_salvo_y_cargo", 200,
                                           salvo_y_cargo);
}
