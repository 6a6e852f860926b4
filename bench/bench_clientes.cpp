// The client search on 20,000 clients: the list of a name typed without its
// accents, and the completion of the searched names of clients stored
// without them (what schema step 41 does on an office's database), on
// SQLite and, when KORVANDA_PG_PORT names a server, on PostgreSQL.

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "cou_cliente.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace korvanda;
using namespace korvanda::bench;

namespace {

constexpr int clientes = 20000;
const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);

// Names with accents, one in a hundred a "MARÍA", stored as an older
// program leaves them: without their searched form.
void creo_clientes(DBConn* db)
{
    ejecuto(db, QStringLiteral("delete from CLIENTES"));
    const char* const nombres[] = {"JOSÉ PÉREZ", "ÁNGELA NÚÑEZ", "MARTÍN GÓMEZ", "SOFÍA ÁLVAREZ", "LUCÍA RODRÍGUEZ"};
    TTransaccion t(db);
    for (int desde = 1; desde <= clientes; desde += 500) {
        QStringList filas;
        for (int i = desde; i < desde + 500 && i <= clientes; ++i) {
            const QString nombre = i % 100 == 0 ? QStringLiteral("MARÍA ÑÚÑEZ %1").arg(i)
                                                : QString::fromUtf8(nombres[i % 5]) + QLatin1Char(' ') + QString::number(i);
            filas << QStringLiteral("(%1,'%2','%1',2)").arg(i).arg(nombre);
        }
        ejecuto(db, QStringLiteral("insert into CLIENTES (codigo,nombre,numero,tipodoc) values ") + filas.join(QLatin1Char(',')));
    }
    t.commit();
}

void medida(benchmark::State& st, const QString& alias)
{
    auto db = conecto(alias);
    g::base_datos = db.get();
    preparo_base_nueva(db.get());
    creo_clientes(db.get());
    // the completion runs once per database: its time as a counter
    QElapsedTimer reloj;
    reloj.start();
    completo_nombres_busqueda(db.get());
    st.counters["completo_ms"] = double(reloj.elapsed());
    __cliente c(db.get());
    for (auto _ : st)
        if (c.leo_lista(QStringLiteral("maria"), QString(), 0).size() != clientes / 100)
            st.SkipWithError("no se encontraron las MARÍA");
    g::base_datos = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    QDir().mkpath(carpeta);
    return corro_en_los_dos_motores(argc, argv, carpeta, QStringLiteral("bench_clientes_"), "busco_maria_20000", 20, medida);
}
