// Every write of a waybill a clerk makes all day, one waybill at a time, 1,000
// waybills with six lines each (three goods, three tariff lines) per pass, on
// SQLite and (when KORVANDA_PG_PORT names a server) on PostgreSQL: a new
// waybill, its load, a save that changed nothing, a save of one changed
// field, its delete; and as many export declarations (three goods, one bag),
// new and with one field changed. Each is measured on a database with the rules (the
// triggers the program makes) and on the same database without them, for
// what the rules themselves cost; on SQLite each also against the floor: the
// sqlite3 C API (on PostgreSQL libpq, where the benchmarks are built with it)
// running the same writes (reading the same rows), each statement prepared
// once. The best of the passes counts: other work on the
// machine only ever slows one down.
//
// The program's own part needs nothing but the waybill's public interface, so
// this file builds as it is on an older head as well, for figures side by side
// (the floor needs what the waybill stores, valores_guardados, and is left
// out where that is missing).

#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "MotorSqlite.h"
#include "QndQuery.h"
#include "bench_comun.h"
#include "cou_conocimiento.h"
#include "ob_dex.h"
#include "tablas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

#if __has_include("CopiaCargada.h")
// Set only where the header with the stored values exists. Without it the SQLite floor is left
// out, and the libpq floor too, by undefining KORVANDA_CON_LIBPQ, since it takes its values from
// the same place.
#define CON_PISO 1
#include "CopiaCargada.h"
#else
#undef KORVANDA_CON_LIBPQ
#endif
#ifdef KORVANDA_CON_LIBPQ
#include <libpq-fe.h>
#include <stdexcept>
#endif

using namespace korvanda;

namespace {

// KORVANDA_BENCH_CARPETA moves the SQLite file (to a tmpfs, to see the
// processor's work alone, without the disk's syncs at each commit)
const QString carpeta = qEnvironmentVariable("KORVANDA_BENCH_CARPETA", QStringLiteral(KORVANDA_BENCH_DIR));
// Waybills per pass, and below the passes per database; --guias and --pasadas replace them and
// main keeps both at 1 or more, because anoto divides by guias.
int guias = 1000;
int pasadas = 3;

using reloj = std::chrono::steady_clock;
double ms(reloj::time_point desde)
{
    return std::chrono::duration<double, std::milli>(reloj::now() - desde).count();
}

// Gives waybill i its own number and the same contents otherwise. The floors take the waybill's
// columns from a record filled here, but write the three goods and three tariff lines out by hand
// with the same values, so a change to a line has to be made there too.
void lleno(__conocimiento& c, int i)
{
    c.inicializo();
    c.manifiesto = 1;
    c.numero = QStringLiteral("HAWB %1").arg(i);
    c.NombreCons = QStringLiteral("Consignatario O'Hara & Peña");
    c.DireccionConsig = QStringLiteral("Av. 18 de Julio 1234, Montevideo");
    c.Pais = 840;
    c.embarque = QStringLiteral("US MIA");
    c.descarga = QStringLiteral("UY MVD");
    c.PesoBruto = 12.5;
    c.Bultos = 3;
    c.Descripcion = QStringLiteral("Repuestos varios");
    c.MonedaFOB = 840;
    c.ValorFOB = 199.99;
    for (int f = 0; f < 3; ++f) {
        auto* m = c.mercaderias->add();
        m->descripcion = QStringLiteral("Mercadería %1").arg(f);
        m->moneda = 840;
        m->valor = 10.5 * (f + 1);
        m->cantidad = f + 1;
        auto* p = c.partidas->add();
        p->partida = QStringLiteral("8471.30.%1").arg(f);
        p->pais_origen = 840;
    }
}

// Three goods and one bag, the contents dex_nueva is measured on. As with lleno, the floors take
// the declaration's own columns from here and repeat the lines by hand.
void lleno_dex(__DEX& d, int i)
{
    d.inicializo();
    d.Nombre = QStringLiteral("DEX %1").arg(i);
    d.NumeroGuia = QStringLiteral("HAWB %1").arg(i);
    d.Remitente = 1;
    d.PaisDestinoMercaderia = 840;
    d.DestinatarioNombre = QStringLiteral("Destinatario O'Hara & Peña");
    d.DestinatarioDireccion = QStringLiteral("1200 Brickell Ave, Miami");
    d.PesoBruto = 4.5;
    d.Bultos = 1;
    d.TipoBulto = QStringLiteral("CJ");
    for (int f = 0; f < 3; ++f) {
        auto* m = d.Mercaderias.add();
        m->TipoMercaderia = QStringLiteral("G");
        m->Descripcion = QStringLiteral("Mercadería %1").arg(f);
        m->Cantidad = f + 1;
        m->Moneda = 840;
        m->Valor = 10.5 * (f + 1);
    }
    d.Sacas.add()->idSaca = QStringLiteral("SACA %1").arg(i);
}

// ms per waybill of each path, best of the passes
using Tiempos = std::map<std::string, double>;
// Divides a pass's total by the waybills and keeps the smallest figure seen: with 1,000 waybills,
// 850 ms is noted as 0.85, a later 900 ms leaves it and 800 ms makes it 0.80. A path first seen is
// simply added.
void anoto(Tiempos& t, const std::string& camino, double total_ms)
{
    const double v = total_ms / guias;
    const auto it = t.find(camino);
    if (it == t.end() || v < it->second)
        t[camino] = v;
}

// One pass of the program's writes; false when one failed.
bool paso_programa(DBConn* db, Tiempos& t)
{
    // One record is used for the whole pass. The steps depend on each other: the ids of the first
    // feed the rest, the changed field comes after the save without changes, and the deletion is
    // last, so that the next pass starts without these waybills.
    __conocimiento c(db, true);
    std::vector<int> ids;
    ids.reserve(size_t(guias));
    // the save alone, as in the paths below: filling the record is the
    // window's work, not the save's
    double total = 0;
    for (int i = 0; i < guias; ++i) {
        lleno(c, i);
        const auto t1 = reloj::now();
        const int id = c.salvo();
        total += ms(t1);
        if (id <= 0)
            return false;
        ids.push_back(id);
    }
    anoto(t, "nueva", total);

    // Here the loop is timed as a whole, since it does nothing but load; the two save steps below
    // load with the clock off and add up the saves one by one.
    auto t0 = reloj::now();
    for (int id : ids)
        if (!c.cargo(id))
            return false;
    anoto(t, "carga", ms(t0));

    total = 0;
    for (int id : ids) {
        if (!c.cargo(id))
            return false;
        const auto t1 = reloj::now();
        // The id must come back unchanged: another one would mean a new waybill was written where
        // a save of the loaded one was meant.
        if (c.salvo() != id)
            return false;
        total += ms(t1);
    }
    anoto(t, "sin_cambios", total);

    total = 0;
    int vez = 0;
    for (int id : ids) {
        if (!c.cargo(id))
            return false;
        // The running number gives a text unlike the stored one, so there is a real change to
        // write.
        c.NombreCons = QStringLiteral("Otro consignatario %1").arg(++vez);
        const auto t1 = reloj::now();
        if (c.salvo() != id)
            return false;
        total += ms(t1);
    }
    anoto(t, "un_campo", total);

    t0 = reloj::now();
    for (int id : ids)
        if (!c.baja(id))
            return false;
    anoto(t, "baja", ms(t0));

    // an export declaration: new, then one field changed
    __DEX d(db);
    std::vector<int> codigos;
    codigos.reserve(size_t(guias));
    // The key of a new declaration is read from d.codigo, and a failure that arrives as an
    // exception is printed and turned into the false that mido looks for.
    try {
        total = 0;
        for (int i = 0; i < guias; ++i) {
            lleno_dex(d, i);
            const auto t1 = reloj::now();
            d.salvo();
            total += ms(t1);
            codigos.push_back(d.codigo);
        }
        anoto(t, "dex_nueva", total);
        total = 0;
        vez = 0;
        for (int codigo : codigos) {
            if (!d.cargo(codigo))
                return false;
            d.DestinatarioNombre = QStringLiteral("Otro destinatario %1").arg(++vez);
            const auto t1 = reloj::now();
            d.salvo();
            total += ms(t1);
        }
        anoto(t, "dex_un_campo", total);
        // Not timed: clears this pass's declarations so that the next pass starts without them.
        // Only codigo is set, with no load, before elimino.
        for (int codigo : codigos) {
            d.codigo = codigo;
            d.elimino();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "declaracion: %s\n", e.what());
        return false;
    }
    return true;
}

// The temporary triggers of an SQLite connection (the rules as the program's
// connections tell them, made at every open), dropped when its file has none:
// on the database without rules the connection must carry none either, or
// the rule's cost is measured on both sides.
void quito_temporales(sqlite3* db)
{
    sqlite3_stmt* cuenta = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from sqlite_master where type='trigger'", -1, &cuenta, nullptr);
    const bool archivo_con_reglas = sqlite3_step(cuenta) == SQLITE_ROW && sqlite3_column_int(cuenta, 0) > 0;
    sqlite3_finalize(cuenta);
    if (archivo_con_reglas)
        return;
    // The names are collected and the query finalized before the first drop, so that the schema
    // table is not being read while it is changed.
    std::vector<std::string> nombres;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select name from sqlite_temp_master where type='trigger'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        nombres.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // The temp. prefix limits the drop to the connection's own schema; a trigger in the file
    // cannot be hit.
    for (const std::string& n : nombres)
        sqlite3_exec(db, ("drop trigger temp." + n).c_str(), nullptr, nullptr, nullptr);
}

#ifdef CON_PISO
// A literal of the program's as the value it stands for, bound to `st`.
void enlazo_literal(sqlite3_stmt* st, int i, const QString& literal)
{
    // The kind is told from the literal's look, in this order: NULL, a leading quote, a point or
    // an e, and otherwise a whole number. The quote has to be tested before the point, or a text
    // such as 'Av. 18' would be read as a number. 12.5 is bound as a double, 840 as an integer.
    if (literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        sqlite3_bind_null(st, i);
    } else if (literal.startsWith(QLatin1Char('\''))) {
        // Drops the outer quotes, then halves the doubled ones inside: 'O''Hara' becomes O'Hara.
        QString t = literal.mid(1, literal.size() - 2);
        t.replace(QLatin1String("''"), QLatin1String("'"));
        // The length is in bytes, two for a UTF-16 unit, and SQLite is made to copy the text
        // because t ends with this block.
        sqlite3_bind_text16(st, i, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
    } else if (literal.contains(QLatin1Char('.')) || literal.contains(QLatin1Char('e'))) {
        sqlite3_bind_double(st, i, literal.toDouble());
    } else {
        sqlite3_bind_int64(st, i, literal.toLongLong());
    }
}

// The floor's own connection with the statements prepared on it. It owns both: preparo enters a
// statement in todas and the destructor finalizes what is there, so callers keep bare pointers and
// must not finalize them.
struct Piso {
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> todas;
    sqlite3_stmt* preparo(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        bench::compruebo(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), db);
        todas.push_back(st);
        return st;
    }
    // Runs a statement to its end, passing over rows it may return. The last code, SQLITE_DONE on
    // success, is checked, and the reset leaves the statement ready to be bound again.
    void corro(sqlite3_stmt* st)
    {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        bench::compruebo(rc, db);
        sqlite3_reset(st);
    }
    // a write of one row that must find it: a floor that wrote nothing would
    // measure nothing
    void corro_una(sqlite3_stmt* st)
    {
        corro(st);
        // An update or delete that matches nothing still ends in SQLITE_DONE, so the count is
        // needed. sqlite3_changes leaves out rows changed by triggers, so 1 is also the right
        // count on the database with rules.
        if (sqlite3_changes(db) != 1)
            bench::compruebo(SQLITE_NOTFOUND, db);
    }
    void exec(const char* sql) { bench::compruebo(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
    // the first column of the statement's first row
    qint64 entero(sqlite3_stmt* st)
    {
        // A query that ends with no row is reported as SQLITE_NOTFOUND, as SQLITE_DONE itself
        // would pass for success; other codes are passed on as they are.
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW)
            bench::compruebo(rc == SQLITE_DONE ? SQLITE_NOTFOUND : rc, db);
        const qint64 v = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        return v;
    }
    ~Piso()
    {
        // Finalized before the close, because sqlite3_close refuses a connection that still has
        // statements.
        for (sqlite3_stmt* st : todas)
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
};

// Tables of a waybill's lists with the column that holds its id, which is idConoc in the first and
// idCono in the others. Both floors load from and delete in all six, though the waybills the
// floors make have rows in the first two alone.
const char* const hijas[][2] = {{"PARTIDAS_ARANC", "idConoc"}, {"CONOC_MERCADERIAS", "idCono"}, {"CONOC_PAGOS", "idCono"},
                                {"CONOC_ASOC", "idCono"},      {"CONOC_IMAGENES", "idCono"},    {"CONOC_VUCE", "idCono"}};

// The same writes through the C API: a new waybill (its key taken as the
// program takes it, its row, its six lines), the load of its row and lists,
// the update of one field, the delete of its row and lists; each in its own
// transaction as the program's.
void paso_piso(const QString& archivo, DBConn* programa, Tiempos& t)
{
    Piso p;
    p.db = bench::abro_para_llenar(archivo);
    // The program's connection has the same file open, hence the wait of up to five seconds for a
    // lock.
    sqlite3_busy_timeout(p.db, 5000);
    quito_temporales(p.db);
    // what the program's save of a new waybill stores
    __conocimiento c(programa, true);
    // Filled but not saved: it serves to tell which columns a save writes and with what values, so
    // that the floor's update writes the same ones. The values are taken once and bound again for
    // each waybill, so they all get the contents of waybill 0.
    lleno(c, 0);
    QList<TValorGuardado> columnas;
    const TValoresGuardados guardados = c.valores_guardados();
    // Entries marked lista are left out here because the floor writes the lines with statements of
    // their own.
    for (const TValorGuardado& v : guardados.valores())
        if (!v.lista)
            columnas << v;
    std::string asignaciones;
    // Builds a=?,b=? in the order of columnas, so the values can be bound by position in that same
    // order.
    for (const TValorGuardado& v : columnas)
        asignaciones += (asignaciones.empty() ? "" : ",") + v.clave.toStdString() + "=?";
    // The new key is one above the larger of the highest id in the table and the last key given:
    // ids up to 7 and a last key of 9 give 10, and with both empty it is 1. So a key deleted at
    // the end is not given out again.
    sqlite3_stmt* clave = p.preparo("insert into CONOCIMIENTOS (id) select max(coalesce(max(id),0), coalesce((select ultima from "
                                    "CLAVES_DADAS where tabla='CONOCIMIENTOS'),0))+1 from CONOCIMIENTOS");
    // the key is a column of its own, not the row's rowid: read back as the program reads it
    sqlite3_stmt* clave_dada = p.preparo("select id from CONOCIMIENTOS where rowid = last_insert_rowid()");
    sqlite3_stmt* dada = p.preparo("insert into CLAVES_DADAS (tabla, ultima) values ('CONOCIMIENTOS',?) on conflict(tabla) do "
                                   "update set ultima=excluded.ultima");
    // The row is made with its key alone and gets its columns from this update; the id is bound
    // after the last column.
    sqlite3_stmt* fila = p.preparo("update CONOCIMIENTOS set " + asignaciones + " where id=?");
    // No column names here, so the bindings below follow the order of the table's definition, and
    // a column added to it breaks the statement.
    sqlite3_stmt* partida = p.preparo("insert into PARTIDAS_ARANC values(?,?,?,?,?,?,?)");
    sqlite3_stmt* mercaderia = p.preparo("insert into CONOC_MERCADERIAS values(?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* campo = p.preparo("update CONOCIMIENTOS set nombrecons=? where id=?");
    sqlite3_stmt* borro = p.preparo("delete from CONOCIMIENTOS where id=?");
    std::vector<sqlite3_stmt*> borro_hijas, leo_hijas;
    for (const auto& h : hijas) {
        borro_hijas.push_back(p.preparo(std::string("delete from ") + h[0] + " where " + h[1] + "=?"));
        leo_hijas.push_back(p.preparo(std::string("select * from ") + h[0] + " where " + h[1] + "=?"));
    }
    sqlite3_stmt* leo_fila = p.preparo("select * from CONOCIMIENTOS where id=?");
    auto texto = [](sqlite3_stmt* st, int i, const QString& v) {
        sqlite3_bind_text16(st, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
    };

    std::vector<qint64> ids;
    auto t0 = reloj::now();
    for (int i = 0; i < guias; ++i) {
        // Takes the write lock at the start, so the highest id read for the new key cannot change
        // before the row is in, and the transaction need not turn from reader into writer midway.
        p.exec("begin immediate");
        p.corro(clave);
        // Read before the insert into CLAVES_DADAS, which could move last_insert_rowid to a row of
        // that table.
        const qint64 id = p.entero(clave_dada);
        sqlite3_bind_int64(dada, 1, id);
        p.corro(dada);
        int k = 0;
        for (const TValorGuardado& v : columnas)
            enlazo_literal(fila, ++k, v.valor);
        sqlite3_bind_int64(fila, ++k, id);
        p.corro_una(fila);
        for (int f = 0; f < 3; ++f) {
            k = 0;
            sqlite3_bind_int64(partida, ++k, id);
            sqlite3_bind_int(partida, ++k, f + 1);
            texto(partida, ++k, QStringLiteral("8471.30.%1").arg(f));
            sqlite3_bind_int(partida, ++k, 840);
            texto(partida, ++k, QStringLiteral("A"));
            sqlite3_bind_int(partida, ++k, 0);
            sqlite3_bind_int(partida, ++k, 0);
            p.corro(partida);
            k = 0;
            sqlite3_bind_int64(mercaderia, ++k, id);
            sqlite3_bind_int(mercaderia, ++k, f + 1);
            texto(mercaderia, ++k, QString());
            texto(mercaderia, ++k, QStringLiteral("Mercadería %1").arg(f));
            texto(mercaderia, ++k, QStringLiteral("A"));
            sqlite3_bind_int(mercaderia, ++k, 0);
            sqlite3_bind_int(mercaderia, ++k, 0);
            sqlite3_bind_int(mercaderia, ++k, 840);
            sqlite3_bind_int(mercaderia, ++k, 0);
            sqlite3_bind_double(mercaderia, ++k, 10.5 * (f + 1));
            sqlite3_bind_int(mercaderia, ++k, f + 1);
            p.corro(mercaderia);
        }
        p.exec("commit");
        ids.push_back(id);
    }
    anoto(t, "nueva", ms(t0));

    t0 = reloj::now();
    bench::Suma suma;
    for (qint64 id : ids) {
        // Adds up what it reads so that the values are really fetched from the row. Texts are
        // decoded into QString to count their characters, while NULLs and blobs are passed over.
        // The reset at the end makes the statement ready for the next waybill.
        auto leo = [&](sqlite3_stmt* st) {
            sqlite3_bind_int64(st, 1, id);
            const int columnas_ = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int col = 0; col < columnas_; ++col)
                    switch (sqlite3_column_type(st, col)) {
                    case SQLITE_INTEGER:
                        suma.enteros += sqlite3_column_int64(st, col);
                        break;
                    case SQLITE_FLOAT:
                        suma.reales += sqlite3_column_double(st, col);
                        break;
                    case SQLITE_TEXT:
                        suma.caracteres += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                                             sqlite3_column_bytes(st, col))
                                               .size();
                        break;
                    default:
                        break;
                    }
            sqlite3_reset(st);
        };
        leo(leo_fila);
        for (sqlite3_stmt* st : leo_hijas)
            leo(st);
    }
    // Keeps the compiler from dropping the sums as unused.
    benchmark::DoNotOptimize(suma);
    anoto(t, "carga", ms(t0));

    t0 = reloj::now();
    int vez = 0;
    for (qint64 id : ids) {
        p.exec("begin immediate");
        texto(campo, 1, QStringLiteral("Otro consignatario %1").arg(++vez));
        sqlite3_bind_int64(campo, 2, id);
        p.corro_una(campo);
        p.exec("commit");
    }
    anoto(t, "un_campo", ms(t0));

    t0 = reloj::now();
    for (qint64 id : ids) {
        p.exec("begin immediate");
        sqlite3_bind_int64(borro, 1, id);
        p.corro_una(borro);
        // Plain corro and not corro_una: four of the six lists have no rows for these waybills, so
        // deleting nothing is expected.
        for (sqlite3_stmt* st : borro_hijas) {
            sqlite3_bind_int64(st, 1, id);
            p.corro(st);
        }
        p.exec("commit");
    }
    anoto(t, "baja", ms(t0));

    // an export declaration: its key reserved in a transaction of its own, as
    // the program reserves it, then its row and lines; one field changed
    __DEX d(programa);
    lleno_dex(d, 0);
    QList<TValorGuardado> columnas_dex;
    std::string asignaciones_dex;
    const TValoresGuardados guardados_dex = d.valores_guardados();
    for (const TValorGuardado& v : guardados_dex.valores())
        if (!v.lista) {
            columnas_dex << v;
            asignaciones_dex += (asignaciones_dex.empty() ? "" : ",") + v.clave.toStdString() + "=?";
        }
    // The waybill's key rule again, for codigo: one above the larger of the highest code and the
    // last one given. Its own row in CLAVES_DADAS keeps the two counts apart.
    sqlite3_stmt* clave_dex = p.preparo("insert into DEX00001 (codigo) select max(coalesce(max(codigo),0), coalesce((select "
                                        "ultima from CLAVES_DADAS where tabla='DEX00001'),0))+1 from DEX00001");
    sqlite3_stmt* codigo_dado = p.preparo("select codigo from DEX00001 where rowid = last_insert_rowid()");
    sqlite3_stmt* dada_dex = p.preparo("insert into CLAVES_DADAS (tabla, ultima) values ('DEX00001',?) on conflict(tabla) do "
                                       "update set ultima=excluded.ultima");
    sqlite3_stmt* fila_dex = p.preparo("update DEX00001 set " + asignaciones_dex + " where codigo=?");
    sqlite3_stmt* mercaderia_dex = p.preparo("insert into DEX00002 (codigo,orden,tipomercaderia,descripcion,cantidad,unidad,"
                                             "moneda,valor) values(?,?,?,?,?,?,?,?)");
    sqlite3_stmt* saca_dex = p.preparo("insert into DEX00003 (codigo,orden,idsaca) values(?,?,?)");
    sqlite3_stmt* campo_dex = p.preparo("update DEX00001 set destinatarionombre=? where codigo=?");
    std::vector<qint64> codigos;
    t0 = reloj::now();
    for (int i = 0; i < guias; ++i) {
        // Makes two commits for a declaration against the waybill's one, which counts on a disk
        // where a commit waits for a sync.
        p.exec("begin immediate");
        p.corro(clave_dex);
        const qint64 codigo = p.entero(codigo_dado);
        sqlite3_bind_int64(dada_dex, 1, codigo);
        p.corro(dada_dex);
        p.exec("commit");
        p.exec("begin immediate");
        int k = 0;
        for (const TValorGuardado& v : columnas_dex)
            enlazo_literal(fila_dex, ++k, v.valor);
        sqlite3_bind_int64(fila_dex, ++k, codigo);
        p.corro_una(fila_dex);
        for (int f = 0; f < 3; ++f) {
            k = 0;
            sqlite3_bind_int64(mercaderia_dex, ++k, codigo);
            // The order starts at 0 here; in the waybill's tables it starts at 1.
            sqlite3_bind_int(mercaderia_dex, ++k, f);
            texto(mercaderia_dex, ++k, QStringLiteral("G"));
            texto(mercaderia_dex, ++k, QStringLiteral("Mercadería %1").arg(f));
            sqlite3_bind_double(mercaderia_dex, ++k, f + 1);
            sqlite3_bind_int(mercaderia_dex, ++k, 0);
            sqlite3_bind_int(mercaderia_dex, ++k, 840);
            sqlite3_bind_double(mercaderia_dex, ++k, 10.5 * (f + 1));
            p.corro(mercaderia_dex);
        }
        sqlite3_bind_int64(saca_dex, 1, codigo);
        sqlite3_bind_int(saca_dex, 2, 0);
        texto(saca_dex, 3, QStringLiteral("SACA %1").arg(i));
        p.corro(saca_dex);
        p.exec("commit");
        codigos.push_back(codigo);
    }
    anoto(t, "dex_nueva", ms(t0));
    t0 = reloj::now();
    vez = 0;
    for (qint64 codigo : codigos) {
        p.exec("begin immediate");
        texto(campo_dex, 1, QStringLiteral("Otro destinatario %1").arg(++vez));
        sqlite3_bind_int64(campo_dex, 2, codigo);
        p.corro_una(campo_dex);
        p.exec("commit");
    }
    anoto(t, "dex_un_campo", ms(t0));
    p.exec("begin immediate");
    for (const char* tabla : {"DEX00001", "DEX00002", "DEX00003"})
        p.exec((std::string("delete from ") + tabla).c_str());
    p.exec("commit");
}
#endif

#ifdef KORVANDA_CON_LIBPQ
// The same writes and reads on PostgreSQL through libpq, each statement
// prepared once on the server; the waybill's key drawn as the program draws it.
struct PisoPg {
    PGconn* c = nullptr;
    int n = 0;
    // PQfinish also frees a connection that failed to open, so the throw in paso_piso_pg leaks
    // nothing. The prepared statements belong to the session and end with it.
    ~PisoPg() { PQfinish(c); }
    void exec(const char* sql)
    {
        PGresult* r = PQexec(c, sql);
        // The status is taken before PQclear frees the result; the message can be read after it,
        // as it belongs to the connection.
        const auto e = PQresultStatus(r);
        PQclear(r);
        if (e != PGRES_COMMAND_OK && e != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(c));
    }
    std::string preparo(const std::string& sql, int parametros)
    {
        // Names the statements p1, p2 and so on, as a session cannot hold two of one name.
        const std::string nombre = "p" + std::to_string(++n);
        // With no types given the server works out the parameters' types from the statement, so
        // callers may pass 0 as the count.
        PGresult* r = PQprepare(c, nombre.c_str(), sql.c_str(), parametros, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(c));
        return nombre;
    }
    // runs `nombre` with `valores` (null: SQL NULL); the rows' texts summed in `suma`
    qint64 corro(const std::string& nombre, const std::vector<const char*>& valores, qint64* suma = nullptr)
    {
        // Parameters go as null-terminated text and the results come back as text too, so the
        // strings passed must stay alive until the call returns.
        PGresult* r = PQexecPrepared(c, nombre.c_str(), int(valores.size()), valores.data(), nullptr, nullptr, 0);
        const auto e = PQresultStatus(r);
        if (e != PGRES_COMMAND_OK && e != PGRES_TUPLES_OK) {
            PQclear(r);
            throw std::runtime_error(PQerrorMessage(c));
        }
        // The first field of the first row as a number, which is how the RETURNING of the key
        // statements comes out; 0 when there is no row. For the loads the number means nothing and
        // is not used.
        qint64 primero = 0;
        if (e == PGRES_TUPLES_OK && PQntuples(r) > 0)
            primero = atoll(PQgetvalue(r, 0, 0));
        if (suma)
            for (int f = 0; f < PQntuples(r); ++f)
                for (int k = 0; k < PQnfields(r); ++k)
                    if (!PQgetisnull(r, f, k))
                        *suma += QString::fromUtf8(PQgetvalue(r, f, k), PQgetlength(r, f, k)).size();
        PQclear(r);
        return primero;
    }
};

// The columns a save writes, as libpq parameters: each value's text (a
// quoted literal unquoted) and the "column=$n" list of the UPDATE.
void columnas_pg(const TValoresGuardados& guardados, std::vector<QByteArray>& textos, std::string& asignaciones)
{
    // The number after $ is the size of textos once the value is in it, so skipped lists leave no
    // gap: the first column kept is $1, the second $2. The caller gives the id the next one.
    for (const TValorGuardado& v : guardados.valores()) {
        if (v.lista)
            continue;
        QString t = v.valor;
        if (t.startsWith(QLatin1Char('\''))) {
            t = t.mid(1, t.size() - 2);
            t.replace(QLatin1String("''"), QLatin1String("'"));
        }
        textos.push_back(t.toUtf8());
        asignaciones += (asignaciones.empty() ? "" : ",") + v.clave.toStdString() + "=$" + std::to_string(textos.size());
    }
}

void paso_piso_pg(const QString& base, DBConn* programa, Tiempos& t)
{
    PisoPg p;
    // The database name is lower-cased because PostgreSQL folds unquoted names to lower case,
    // while a connection string is taken literally.
    const QByteArray conexion = QStringLiteral("host=%1 port=%2 dbname=%3 user=postgres")
                                    .arg(qEnvironmentVariable("KORVANDA_PG_HOST", QStringLiteral("127.0.0.1")),
                                         qEnvironmentVariable("KORVANDA_PG_PORT"), base.toLower())
                                    .toUtf8();
    p.c = PQconnectdb(conexion.constData());
    if (PQstatus(p.c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(p.c));
    __conocimiento c(programa, true);
    lleno(c, 0);
    const TValoresGuardados guardados = c.valores_guardados();
    std::vector<QByteArray> textos;
    std::string asignaciones;
    columnas_pg(guardados, textos, asignaciones);
    // Draws the next number of the sequence and uses it unless the table already has an id as
    // high; then the sequence is moved up to one past the highest. With a highest id of 41,
    // drawing 43 gives 43, while drawing 5 sets and gives 42.
    const std::string clave = p.preparo(
        "INSERT INTO CONOCIMIENTOS (id) SELECT CASE WHEN s.v >= m.x THEN s.v ELSE setval('korvanda_conocimientos_id', m.x) END "
        "FROM (SELECT nextval('korvanda_conocimientos_id') AS v) s, (SELECT COALESCE(MAX(id), 0) + 1 AS x FROM CONOCIMIENTOS) m "
        "ON CONFLICT DO NOTHING RETURNING id",
        0);
    const std::string fila =
        p.preparo("update CONOCIMIENTOS set " + asignaciones + " where id=$" + std::to_string(textos.size() + 1), 0);
    const std::string partida = p.preparo("insert into PARTIDAS_ARANC values($1,$2,$3,$4,$5,$6,$7)", 0);
    const std::string mercaderia = p.preparo("insert into CONOC_MERCADERIAS values($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11)", 0);
    const std::string campo = p.preparo("update CONOCIMIENTOS set nombrecons=$1 where id=$2", 0);
    const std::string borro = p.preparo("delete from CONOCIMIENTOS where id=$1", 0);
    std::vector<std::string> borro_hijas, leo_hijas;
    for (const auto& h : hijas) {
        borro_hijas.push_back(p.preparo(std::string("delete from ") + h[0] + " where " + h[1] + "=$1", 0));
        leo_hijas.push_back(p.preparo(std::string("select * from ") + h[0] + " where " + h[1] + "=$1", 0));
    }
    const std::string leo_fila = p.preparo("select * from CONOCIMIENTOS where id=$1", 0);

    std::vector<qint64> ids;
    auto t0 = reloj::now();
    for (int i = 0; i < guias; ++i) {
        p.exec("begin");
        const qint64 id = p.corro(clave, {});
        const std::string sid = std::to_string(id);
        std::vector<const char*> v;
        // These pointers borrow from textos, which outlives the loop, and from sid, which lasts
        // for this turn.
        for (const QByteArray& x : textos)
            v.push_back(x.constData());
        v.push_back(sid.c_str());
        p.corro(fila, v);
        for (int f = 0; f < 3; ++f) {
            const std::string orden = std::to_string(f + 1);
            const QByteArray nombre = QStringLiteral("8471.30.%1").arg(f).toUtf8();
            p.corro(partida, {sid.c_str(), orden.c_str(), nombre.constData(), "840", "A", "0", "0"});
            const QByteArray desc = QStringLiteral("Mercadería %1").arg(f).toUtf8();
            const std::string valor = std::to_string(10.5 * (f + 1));
            // Eleven values in the order of the table's columns; orden goes in twice, the second
            // time as the quantity, as both are f + 1.
            p.corro(mercaderia, {sid.c_str(), orden.c_str(), "", desc.constData(), "A", "0", "0", "840", "0", valor.c_str(),
                                 orden.c_str()});
        }
        p.exec("commit");
        ids.push_back(id);
    }
    anoto(t, "nueva", ms(t0));

    t0 = reloj::now();
    qint64 suma = 0;
    for (qint64 id : ids) {
        const std::string sid = std::to_string(id);
        p.corro(leo_fila, {sid.c_str()}, &suma);
        for (const std::string& h : leo_hijas)
            p.corro(h, {sid.c_str()}, &suma);
    }
    benchmark::DoNotOptimize(suma);
    anoto(t, "carga", ms(t0));

    t0 = reloj::now();
    int vez = 0;
    for (qint64 id : ids) {
        const std::string sid = std::to_string(id);
        const QByteArray nombre = QStringLiteral("Otro consignatario %1").arg(++vez).toUtf8();
        p.exec("begin");
        p.corro(campo, {nombre.constData(), sid.c_str()});
        p.exec("commit");
    }
    anoto(t, "un_campo", ms(t0));

    t0 = reloj::now();
    for (qint64 id : ids) {
        const std::string sid = std::to_string(id);
        p.exec("begin");
        p.corro(borro, {sid.c_str()});
        for (const std::string& h : borro_hijas)
            p.corro(h, {sid.c_str()});
        p.exec("commit");
    }
    anoto(t, "baja", ms(t0));

    // an export declaration, as on SQLite
    __DEX d(programa);
    lleno_dex(d, 0);
    std::vector<QByteArray> textos_dex;
    std::string asignaciones_dex;
    const TValoresGuardados guardados_dex = d.valores_guardados();
    columnas_pg(guardados_dex, textos_dex, asignaciones_dex);
    const std::string clave_dex = p.preparo(
        "INSERT INTO DEX00001 (codigo) SELECT CASE WHEN s.v >= m.x THEN s.v ELSE setval('korvanda_dex00001_codigo', m.x) END "
        "FROM (SELECT nextval('korvanda_dex00001_codigo') AS v) s, (SELECT COALESCE(MAX(codigo), 0) + 1 AS x FROM DEX00001) m "
        "ON CONFLICT DO NOTHING RETURNING codigo",
        0);
    const std::string fila_dex =
        p.preparo("update DEX00001 set " + asignaciones_dex + " where codigo=$" + std::to_string(textos_dex.size() + 1), 0);
    const std::string mercaderia_dex = p.preparo(
        "insert into DEX00002 (codigo,orden,tipomercaderia,descripcion,cantidad,unidad,moneda,valor) values($1,$2,$3,$4,$5,$6,$7,$8)", 0);
    const std::string saca_dex = p.preparo("insert into DEX00003 (codigo,orden,idsaca) values($1,$2,$3)", 0);
    const std::string campo_dex = p.preparo("update DEX00001 set destinatarionombre=$1 where codigo=$2", 0);
    std::vector<qint64> codigos;
    t0 = reloj::now();
    for (int i = 0; i < guias; ++i) {
        // Run before begin, so it commits by itself: the key is reserved in a transaction of its
        // own, as on SQLite.
        const qint64 codigo = p.corro(clave_dex, {});
        const std::string sc = std::to_string(codigo);
        p.exec("begin");
        std::vector<const char*> v;
        for (const QByteArray& x : textos_dex)
            v.push_back(x.constData());
        v.push_back(sc.c_str());
        p.corro(fila_dex, v);
        for (int f = 0; f < 3; ++f) {
            const std::string orden = std::to_string(f), cantidad = std::to_string(f + 1),
                              valor = std::to_string(10.5 * (f + 1));
            const QByteArray desc = QStringLiteral("Mercadería %1").arg(f).toUtf8();
            p.corro(mercaderia_dex, {sc.c_str(), orden.c_str(), "G", desc.constData(), cantidad.c_str(), "0", "840", valor.c_str()});
        }
        const QByteArray saca = QStringLiteral("SACA %1").arg(i).toUtf8();
        p.corro(saca_dex, {sc.c_str(), "0", saca.constData()});
        p.exec("commit");
        codigos.push_back(codigo);
    }
    anoto(t, "dex_nueva", ms(t0));
    t0 = reloj::now();
    vez = 0;
    for (qint64 codigo : codigos) {
        const std::string sc = std::to_string(codigo);
        const QByteArray nombre = QStringLiteral("Otro destinatario %1").arg(++vez).toUtf8();
        p.exec("begin");
        p.corro(campo_dex, {nombre.constData(), sc.c_str()});
        p.exec("commit");
    }
    anoto(t, "dex_un_campo", ms(t0));
    for (const char* tabla : {"DEX00001", "DEX00002", "DEX00003"})
        p.exec((std::string("delete from ") + tabla).c_str());
}
#endif

// The rules' triggers of the database, dropped.
void quito_reglas(DBConn* db)
{
    TQndQuery q(db);
    // Name and table of a trigger; the table is needed on PostgreSQL, where a trigger's name
    // belongs to its table and DROP TRIGGER must say on which.
    std::vector<std::pair<QString, QString>> disparadores;
    if (db->sqlite()) {
        abro_consulta(q, {QStringLiteral("select name, tbl_name from sqlite_master where type='trigger'")});
    } else {
        // tgisinternal leaves out the triggers PostgreSQL makes for itself, such as those that
        // enforce foreign keys.
        abro_consulta(q, {QStringLiteral("select t.tgname, c.relname from pg_trigger t join pg_class c on c.oid=t.tgrelid "
                                         "where not t.tgisinternal")});
    }
    for (; !q.Eof(); q.Next())
        disparadores.emplace_back(q.Fields(0).AsString(), q.Fields(1).AsString());
    // The query is closed before the drops, which is why the names were copied out first.
    q.Close();
    for (const auto& [nombre, tabla] : disparadores)
        bench::ejecuto(db, QStringLiteral("drop trigger ") + nombre + (db->sqlite() ? QString() : QStringLiteral(" on ") + tabla));
    // and the copies the program's connection made of them at its open
    if (db->sqlite())
        quito_temporales(db->sqlite()->db());
}

// The names under which anoto files the times, in the order they are printed. The floors have no
// sin_cambios, as there is nothing to write, so its floor figures print as 0.
const char* const caminos[] = {"nueva", "carga", "sin_cambios", "un_campo", "baja", "dex_nueva", "dex_un_campo"};

void imprimo(const char* motor, const Tiempos& con, const Tiempos& sin, const Tiempos& piso, const Tiempos& piso_sin)
{
    std::printf("\n%s, ms por guia (6 lineas), mejor de %d pasadas de %d guias\n", motor, pasadas, guias);
    std::printf("%-12s %10s %10s %8s %10s %10s %12s\n", "camino", "con reglas", "sin reglas", "reglas", "C API", "C API sin",
                "prog/C API");
    for (const char* c : caminos) {
        // A path without a time counts as 0 and so shows as 0, and the ratios below test for 0
        // before they divide.
        auto v = [c](const Tiempos& t) {
            const auto it = t.find(c);
            return it == t.end() ? 0.0 : it->second;
        };
        const double a = v(con), b = v(sin), p = v(piso), ps = v(piso_sin);
        // The reglas column is the cost of the rules, with over without: 1.2 ms against 1.0 prints
        // 1.20x. The last column sets the program with rules against the floor with rules.
        std::printf("%-12s %10.3f %10.3f %7.2fx %10.3f %10.3f %11.2fx\n", c, a, b, b > 0 ? a / b : 0.0, p, ps,
                    p > 0 ? a / p : 0.0);
    }
    // the same figures a line each, for bench/lado_a_lado.sh's table
    for (const char* c : caminos) {
        auto v = [c](const Tiempos& t) {
            const auto it = t.find(c);
            return it == t.end() ? 0.0 : it->second;
        };
        std::printf("FILA %s %s %.4f %.4f %.4f %.4f\n", motor, c, v(con), v(sin), v(piso), v(piso_sin));
    }
    std::fflush(stdout);
}

// Two databases made alike, the rules then dropped from the second, and the
// passes on each in turn (the program's, then the floor's), so that other
// work on the machine weighs on both alike.
void mido(const char* motor, const QString& con_reglas, const QString& sin_reglas, const QString& archivo_con,
          const QString& archivo_sin)
{
    // Local to this call, so both connections are closed when it returns, before main removes the
    // files or drops the databases.
    auto db = bench::conecto(con_reglas);
    auto db_sin = bench::conecto(sin_reglas);
    preparo_base_nueva(db.get());
    preparo_base_nueva(db_sin.get());
    // Dropped after both were prepared the same way, so the rules are the one difference between
    // them.
    quito_reglas(db_sin.get());
    Tiempos con, sin, piso, piso_sin;
    for (int p = 0; p < pasadas; ++p) {
        for (int fase = 0; fase < 2; ++fase) {
            DBConn* base = fase == 0 ? db.get() : db_sin.get();
            g::base_datos = base;
            // A failed pass stops the engine and prints no table, since figures from an unfinished
            // pass would mean nothing.
            if (!paso_programa(base, fase == 0 ? con : sin)) {
                std::fprintf(stderr, "%s: una escritura falló\n", motor);
                return;
            }
#ifdef CON_PISO
            const QString& archivo = fase == 0 ? archivo_con : archivo_sin;
            if (!archivo.isEmpty())
                paso_piso(archivo, base, fase == 0 ? piso : piso_sin);
#endif
#ifdef KORVANDA_CON_LIBPQ
            if (!base->sqlite())
                paso_piso_pg(fase == 0 ? con_reglas : sin_reglas, base, fase == 0 ? piso : piso_sin);
#endif
        }
    }
    (void)archivo_con;
    (void)archivo_sin;
    g::base_datos = nullptr;
    imprimo(motor, con, sin, piso, piso_sin);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fijo_formatos_proceso();
    Mensajes::automatico(true);
    // Stops one short of the end, as an option needs a value after it. atoi gives 0 for text that
    // is no number, and max turns that into 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--guias") == 0)
            guias = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--pasadas") == 0)
            pasadas = std::max(1, atoi(argv[i + 1]));
    }
    const bool solo_sqlite = app.arguments().contains(QStringLiteral("--solo-sqlite"));
    const bool solo_pg = app.arguments().contains(QStringLiteral("--solo-postgres"));
    QDir().mkpath(carpeta);
    const QString ini = carpeta + QStringLiteral("/odbc_escrituras_%1.ini").arg(getpid());
    const QString sqlite = QStringLiteral("bench_esc_sqlite_%1").arg(getpid());
    const QString archivo = carpeta + QLatin1Char('/') + sqlite + QStringLiteral(".db");
    const QString archivo_sin = carpeta + QLatin1Char('/') + sqlite + QStringLiteral("_sin.db");
    // SQLite may keep a log and a shared-memory file beside the database; one left behind would be
    // taken as belonging to a new file of the same name.
    auto borro = [](const QString& a) {
        for (const char* s : {"", "-wal", "-shm"})
            QFile::remove(a + QLatin1String(s));
    };
    borro(archivo);
    borro(archivo_sin);
    bench::registro_origen_sqlite(ini, sqlite, archivo);
    bench::agrego_origen(ini, sqlite + QStringLiteral("_sin"),
                         {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo_sin, QStringLiteral("Timeout=5000")});
    if (!solo_pg)
        mido("SQLite", sqlite, sqlite + QStringLiteral("_sin"), archivo, archivo_sin);
    borro(archivo);
    borro(archivo_sin);
    if (!solo_sqlite) {
        if (qEnvironmentVariable("KORVANDA_PG_PORT").isEmpty()) {
            std::printf("PostgreSQL: sin servidor (KORVANDA_PG_PORT)\n");
        } else {
            const QString pg = QStringLiteral("bench_esc_pg_%1").arg(getpid());
            const QString pg_sin = pg + QStringLiteral("_sin");
            // The connection these return is let go at once; mido opens its own through the
            // source's name.
            bench::creo_base_postgres(ini, pg);
            bench::creo_base_postgres(ini, pg_sin);
            try {
                mido("PostgreSQL", pg, pg_sin, {}, {});
            } catch (...) {
                // These databases live on the server and not in carpeta, so they are dropped
                // before the exception goes on, which may end the program.
                bench::borro_base_postgres(ini, pg);
                bench::borro_base_postgres(ini, pg_sin);
                throw;
            }
            bench::borro_base_postgres(ini, pg);
            bench::borro_base_postgres(ini, pg_sin);
        }
    }
    QFile::remove(ini);
    return 0;
}
