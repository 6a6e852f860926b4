// Saving and reloading one waybill with ten rows in each of its six child
// lists, on SQLite (and on PostgreSQL when KORVANDA_PG_PORT names a server):
// the time of a save that writes (a field and a goods line changed), of one
// that changed nothing (it writes nothing), of a new waybill, of a reload,
// and how many statements each sends; on SQLite also the whole waybill
// written through the sqlite3 C API and the ratio of a new one to it.

#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "MotorSqlite.h"
#include "QndQuery.h"
#include "cou_conocimiento.h"
#include "tablas.h"
#include "bench_comun.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <algorithm>
#include <iostream>

using namespace korvanda;
using bench::conecto;

namespace {

// Measures what it costs to store and read back a record with six child lists. main hands
// salvo_y_cargo to the shared runner; it fills a record with lleno, saves it once to obtain an id,
// and then in each iteration saves a change, saves again with nothing touched and loads the
// record. New records and statement counts follow the loop, and on SQLite salvo_c_api rewrites the
// same row and its children directly. The values bound there repeat those of lleno, so the two
// must be edited together or the ratio compares different work.
const QString carpeta = QStringLiteral(KORVANDA_BENCH_DIR);

// Gives the record the same contents on every call, so that each new record costs the same to
// write. salvo_y_cargo also calls it on an object that has just been saved and times the result as
// a new record, so it counts on inicializo, which has to come first, to drop the former id and
// rows.
void lleno(__conocimiento& c, int filas)
{
    c.inicializo();
    c.manifiesto = 1;
    c.numero = QStringLiteral("HAWB 0001");
    // The apostrophe would end an SQL literal unless it is doubled or bound as a parameter, and
    // the ñ lies outside ASCII; keep both so that the saves go on covering such text.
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
    // With filas = 10, i runs from 0 to 9: partida goes from "8471.30.0" to "8471.30.9", the goods
    // value from 0 to 94.5 and tarjeta from "1000" to "1009".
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
        // secuencial counts from 0 while linea below counts from 1; salvo_c_api binds i and i + 1
        // for them in the same way.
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

// The floor under a save: the same writing through the sqlite3 C API on the
// same file, each statement prepared once: in one transaction the row's
// update, the deletes of the six child tables and the sixty inserts.
double salvo_c_api(const QString& archivo, int id, int veces)
{
    sqlite3* db = bench::abro_para_llenar(archivo);
    // The caller's DBConn still has this file open, so a lock held there is waited for, up to 5000
    // ms, instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    auto preparo = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        bench::compruebo(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        return st;
    };
    // The fourteen values take parameters 1 to 14 and the id takes 15. An update that matches no
    // row still succeeds, so the id has to be that of a record already saved, or the timing would
    // leave out the row's write.
    sqlite3_stmt* cabezal = preparo("update CONOCIMIENTOS set numero=?, nombrecons=?, DireccionConsig=?, MailConsig=?, "
                                    "Pais=?, embarque=?, descarga=?, NombreRemitente=?, PesoBruto=?, Bultos=?, "
                                    "Descripcion=?, TipoEnvio=?, MonedaFOB=?, ValorFOB=? where id=?");
    // The parent column is idConoc in the first table and idCono in the other five, hence the
    // pairs. Identifiers cannot be bound as parameters, so both names are joined into the SQL
    // text.
    const char* const hijas[][2] = {{"PARTIDAS_ARANC", "idConoc"}, {"CONOC_MERCADERIAS", "idCono"}, {"CONOC_PAGOS", "idCono"},
                                    {"CONOC_ASOC", "idCono"},      {"CONOC_IMAGENES", "idCono"},    {"CONOC_VUCE", "idCono"}};
    // The delete text is a temporary string; that is enough because sqlite3_prepare_v2 keeps what
    // it needs of the SQL and does not refer to the buffer afterwards.
    std::vector<sqlite3_stmt*> borrados;
    for (const auto& h : hijas)
        borrados.push_back(preparo((std::string("delete from ") + h[0] + " where " + h[1] + "=?").c_str()));
    // Without a column list, the number of question marks must equal the number of columns in the
    // table, and the binds must follow their declared order. A column added to the table makes
    // this prepare fail; CONOC_ASOC below names its columns and does not depend on their order.
    sqlite3_stmt* partida = preparo("insert into PARTIDAS_ARANC values(?,?,?,?,?,?,?)");
    sqlite3_stmt* mercaderia = preparo("insert into CONOC_MERCADERIAS values(?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* pago = preparo("insert into CONOC_PAGOS values(?,?,?,?,?,?,?,?)");
    sqlite3_stmt* asoc = preparo("insert into CONOC_ASOC (idcono,orden,tipo_doc,cantidad,num_doc,aduana,ano,serie,estado,"
                                 "numerado,operacion) values(?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* imagen = preparo("insert into CONOC_IMAGENES values(?,?,?,?,?,?)");
    sqlite3_stmt* vuce = preparo("insert into CONOC_VUCE values(?,?,?,?,?,?,?,?,?,?)");
    // The reset makes the statement ready for its next run. It keeps the old bindings, so a
    // parameter that is not bound again would silently carry the value of the previous row.
    auto corro = [db](sqlite3_stmt* st) {
        bench::compruebo(sqlite3_step(st), db);
        sqlite3_reset(st);
    };
    // The length is in bytes and a QString holds UTF-16 units, so "US MIA" passes 6 * 2 = 12.
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because many callers pass a
    // temporary that is gone before the statement runs.
    auto texto = [](sqlite3_stmt* st, int i, const QString& v) {
        sqlite3_bind_text16(st, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
    };
    // The clock starts after the statements are prepared and stops before they are finalized, so
    // only binding, running and committing are measured.
    const auto t0 = std::chrono::steady_clock::now();
    for (int vez = 0; vez < veces; ++vez) {
        // Takes the write lock at the start rather than at the first update, so any wait for
        // another connection happens here. Each round has its own transaction and therefore pays
        // for its own commit, as a separate save does.
        bench::compruebo(sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr), db);
        texto(cabezal, 1, QStringLiteral("HAWB 0001"));
        texto(cabezal, 2, QStringLiteral("Consignatario O'Hara & Peña"));
        texto(cabezal, 3, QStringLiteral("Av. 18 de Julio 1234, Montevideo"));
        texto(cabezal, 4, QStringLiteral("cliente@ejemplo.com.uy"));
        sqlite3_bind_int(cabezal, 5, 840);
        texto(cabezal, 6, QStringLiteral("US MIA"));
        texto(cabezal, 7, QStringLiteral("UY MVD"));
        texto(cabezal, 8, QStringLiteral("Remitente"));
        sqlite3_bind_double(cabezal, 9, 12.5);
        sqlite3_bind_double(cabezal, 10, 3);
        texto(cabezal, 11, QStringLiteral("Repuestos varios"));
        sqlite3_bind_int(cabezal, 12, 4);
        sqlite3_bind_int(cabezal, 13, 840);
        sqlite3_bind_double(cabezal, 14, 199.99);
        sqlite3_bind_int(cabezal, 15, id);
        corro(cabezal);
        // The children of the previous round, or of the program's own save, go first; otherwise
        // the same ten rows per table would be inserted on top of them.
        for (sqlite3_stmt* b : borrados) {
            sqlite3_bind_int(b, 1, id);
            corro(b);
        }
        // Ten rounds of six inserts make 60, which with the six deletes and the update gives 67
        // writes per transaction. The 10 must equal the row count salvo_y_cargo passes to lleno.
        for (int i = 0; i < 10; ++i) {
            // Bind positions start at 1, hence the pre-increment, and k goes back to 0 before each
            // statement. The order of the calls alone decides which column gets a value, so lines
            // cannot be swapped.
            int k = 0;
            sqlite3_bind_int(partida, ++k, id);
            sqlite3_bind_int(partida, ++k, i + 1);
            texto(partida, ++k, QStringLiteral("8471.30.%1").arg(i));
            sqlite3_bind_int(partida, ++k, 840);
            texto(partida, ++k, QStringLiteral("A"));
            sqlite3_bind_int(partida, ++k, 0);
            sqlite3_bind_int(partida, ++k, 9);
            corro(partida);
            k = 0;
            sqlite3_bind_int(mercaderia, ++k, id);
            sqlite3_bind_int(mercaderia, ++k, i + 1);
            texto(mercaderia, ++k, QString::number(i + 1));
            texto(mercaderia, ++k, QStringLiteral("Mercadería número %1").arg(i));
            texto(mercaderia, ++k, QStringLiteral("A"));
            sqlite3_bind_int(mercaderia, ++k, 9);
            sqlite3_bind_int(mercaderia, ++k, 0);
            sqlite3_bind_int(mercaderia, ++k, 840);
            sqlite3_bind_int(mercaderia, ++k, 0);
            sqlite3_bind_double(mercaderia, ++k, 10.5 * i);
            sqlite3_bind_int(mercaderia, ++k, i);
            corro(mercaderia);
            k = 0;
            sqlite3_bind_int(pago, ++k, id);
            sqlite3_bind_int(pago, ++k, i + 1);
            texto(pago, ++k, QStringLiteral("C"));
            texto(pago, ++k, QStringLiteral("VISA"));
            texto(pago, ++k, QString::number(1000 + i));
            texto(pago, ++k, QStringLiteral("A"));
            sqlite3_bind_int(pago, ++k, 9);
            sqlite3_bind_int(pago, ++k, 0);
            corro(pago);
            k = 0;
            sqlite3_bind_int(asoc, ++k, id);
            // orden runs from 0 to 9 here, whereas the second column of partida, mercaderia and
            // pago gets i + 1, from 1 to 10.
            sqlite3_bind_int(asoc, ++k, i);
            sqlite3_bind_int(asoc, ++k, 34);
            sqlite3_bind_double(asoc, ++k, 1);
            texto(asoc, ++k, QStringLiteral("DOC-%1").arg(i));
            sqlite3_bind_int(asoc, ++k, 1);
            sqlite3_bind_int(asoc, ++k, 2024);
            sqlite3_bind_int(asoc, ++k, 0);
            sqlite3_bind_int(asoc, ++k, 9);
            sqlite3_bind_int(asoc, ++k, 0);
            texto(asoc, ++k, QStringLiteral("A"));
            corro(asoc);
            k = 0;
            sqlite3_bind_int(imagen, ++k, id);
            sqlite3_bind_int(imagen, ++k, i);
            sqlite3_bind_int(imagen, ++k, 100 + i);
            texto(imagen, ++k, QStringLiteral("A"));
            sqlite3_bind_int(imagen, ++k, 9);
            sqlite3_bind_int(imagen, ++k, 0);
            corro(imagen);
            k = 0;
            sqlite3_bind_int(vuce, ++k, id);
            texto(vuce, ++k, QStringLiteral("V%1").arg(i));
            texto(vuce, ++k, QStringLiteral("VUCE-%1").arg(i));
            sqlite3_bind_int(vuce, ++k, i + 1);
            sqlite3_bind_double(vuce, ++k, 1.5);
            sqlite3_bind_double(vuce, ++k, 20.25);
            sqlite3_bind_double(vuce, ++k, 0.5);
            texto(vuce, ++k, QStringLiteral("A"));
            sqlite3_bind_int(vuce, ++k, 9);
            sqlite3_bind_int(vuce, ++k, 0);
            corro(vuce);
        }
        bench::compruebo(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so both
    // groups are released first.
    for (sqlite3_stmt* st : borrados)
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : {cabezal, partida, mercaderia, pago, asoc, imagen, vuce})
        sqlite3_finalize(st);
    sqlite3_close(db);
    // Mean time of one transaction; veces must be at least 1.
    return ms / veces;
}

// One iteration holds three different operations, so the time Benchmark gives for it is their sum
// plus the edits; the separate figures are taken with a steady clock and reported as counters.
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
    // Saving a record again must return this same id; any other value is treated as a failed save.
    const int id = c.id;
    // a save that writes (the consignee's name and one goods line changed),
    // one that changed nothing, and the load
    double cambiado = 0, sin_cambios = 0, cargar = 0;
    // Counting from 1 gives each iteration a name and a value not used before, so the first save
    // has something to write. lleno leaves the first goods value at 10.5 * 0 = 0, so even the
    // first iteration, which sets 1, changes it.
    int vez = 0;
    for (auto _ : st) {
        c.NombreCons = QStringLiteral("Consignatario %1").arg(++vez);
        c.mercaderias->get_item(0)->valor = vez;
        const auto t0 = std::chrono::steady_clock::now();
        if (c.salvo() != id) {
            st.SkipWithError("una grabación falló");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        // Nothing is touched since the save above, which is what makes this the unchanged case; an
        // edit placed between them would turn it into another writing save.
        if (c.salvo() != id) {
            st.SkipWithError("una grabación falló");
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        // Loading comes last, so the next iteration edits a record as read from the database and
        // not one left over in memory.
        if (!c.cargo(id)) {
            st.SkipWithError("la carga falló");
            break;
        }
        const auto t3 = std::chrono::steady_clock::now();
        cambiado += std::chrono::duration<double, std::milli>(t1 - t0).count();
        sin_cambios += std::chrono::duration<double, std::milli>(t2 - t1).count();
        cargar += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    // The counters carry no flags, so Benchmark prints them as given and the averages have to be
    // worked out here.
    const double n = double(st.iterations());
    st.counters["ms_por_salvo_cambiado"] = cambiado / n;
    st.counters["ms_por_salvo_sin_cambios"] = sin_cambios / n;
    st.counters["ms_por_carga"] = cargar / n;
    // a new waybill with its sixty rows, a tenth as many times
    {
        __conocimiento nueva(db.get(), true);
        // 1000 iterations give 100 new records; fewer than ten would give 0, so the minimum of 1
        // keeps the division below valid.
        const int veces = std::max(1, int(st.iterations()) / 10);
        // This interval includes lleno, unlike the changed save above, whose clock starts after
        // its edits.
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < veces; ++i) {
            lleno(nueva, 10);
            if (nueva.salvo() <= 0) {
                st.SkipWithError("una grabación nueva falló");
                break;
            }
        }
        st.counters["ms_por_salvo_nueva"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / veces;
    }
    // The loop never uses this name, so the first counted save has to write, the second finds
    // nothing changed and the third call loads; their order matters. Only the name differs here,
    // so the first count does not include a changed goods line. Counting happens outside the timed
    // loop and does not affect its figures.
    c.NombreCons = QStringLiteral("Consignatario contado");
    const bench::Cuenta s = bench::cuento_sentencias(db.get(), carpeta, [&] { (void)c.salvo(); });
    const bench::Cuenta u = bench::cuento_sentencias(db.get(), carpeta, [&] { (void)c.salvo(); });
    const bench::Cuenta l = bench::cuento_sentencias(db.get(), carpeta, [&] { (void)c.cargo(id); });
    st.counters["sentencias_por_salvo_cambiado"] = s.sentencias;
    st.counters["transacciones_por_salvo_cambiado"] = s.fin_transacciones;
    st.counters["sentencias_por_salvo_sin_cambios"] = u.sentencias;
    st.counters["sentencias_por_carga"] = l.sentencias;
    if (db->sqlite()) {
        // the floor under a save that writes the whole waybill
        const double c_api = salvo_c_api(lee_origen_sqlite(alias).archivo, id, int(st.iterations()));
        st.counters["ms_c_api"] = c_api;
        // Reads back the counter set above, so it must come after the new records: 3 ms against 2
        // ms gives 1.5. A result of 0 means that there was no usable time to divide by.
        st.counters["salvo_nueva_por_c_api"] = c_api > 0 ? st.counters["ms_por_salvo_nueva"] / c_api : 0;
        // the C API wrote the rows its own way: the record is loaded again
        (void)c.cargo(id);
    }
    // The connection is destroyed when this function returns, so the global pointer must not keep
    // its address.
    g::base_datos = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    return bench::corro_en_los_dos_motores(argc, argv, carpeta, QStringLiteral("bench_conoc_"), "conocimiento_salvo_y_cargo", 1000,
                                           salvo_y_cargo);
}
