// What the embedded engine's own path can break, checked on both engines:
// every kind of stored value through every accessor, long and accented
// texts, statements run again, duplicates inside nested transactions, a
// reader beside a writer, and the bad files a data source may name.

#include "AnchosColumnas.h"
#include "BaseDePrueba.h"
#include "Mensajes.h"
#include "MotorSqlite.h"

#include <QFile>
#include <sqlite3.h>
#include <QFileInfo>
#include <atomic>
#include <set>
#include <string_view>
#include <chrono>
#include <thread>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class MotorTest : public BaseDePrueba {};
KORVANDA_MOTORES(MotorTest);

struct Lectura {
    const char* columna;
    bool nulo;
    const char* texto;
    qint64 entero;
    double real;
};

void compruebo_lecturas(TQndQuery& q, const std::vector<Lectura>& casos)
{
    for (const Lectura& c : casos) {
        const TField& f = q.FieldByName(QLatin1String(c.columna));
        EXPECT_EQ(f.IsNull(), c.nulo) << c.columna;
        EXPECT_EQ(f.AsString(), QString::fromUtf8(c.texto)) << c.columna;
        EXPECT_EQ(f.AsLargeInt(), c.entero) << c.columna;
        EXPECT_EQ(f.AsInteger(), int(c.entero)) << c.columna;
        EXPECT_DOUBLE_EQ(f.AsFloat(), c.real) << c.columna;
        EXPECT_EQ(f.AsBoolean(), c.entero != 0) << c.columna;
    }
}

} // namespace

TEST_P(MotorTest, CadaClaseDeValorPorCadaLectura)
{
    ejecuto("create table V (i integer, b bigint, r double precision, t varchar(20), n integer, e varchar(5))");
    ejecuto("insert into V values (-7, 9000000000, 2.5, 'Ñandú 0012', NULL, '0012')");
    TQndQuery q(db.get());
    q.SQL << "select * from V";
    q.Open();
    ASSERT_FALSE(q.Eof());
    compruebo_lecturas(q, {
                              {"i", false, "-7", -7, -7.0},
                              {"b", false, "9000000000", 9000000000LL, 9e9},
                              {"r", false, "2.5", 3, 2.5}, // a double rounds to the nearest integer
                              {"t", false, "Ñandú 0012", 0, 0.0},
                              {"n", true, "", 0, 0.0},
                              {"e", false, "0012", 12, 12.0},
                          });
    EXPECT_FALSE(q.FieldByName("n").AsDateTime().isValid());

    // expressions have no declared type: each value reads as what it holds
    q.Close();
    q.SQL.clear();
    q.SQL << "select 41 + 1 as i, 0.25 * 3 as r, 'x' || 'y' as t, max(n) as n, count(*) as c from V";
    q.Open();
    ASSERT_FALSE(q.Eof());
    compruebo_lecturas(q, {
                              {"i", false, "42", 42, 42.0},
                              {"r", false, "0.75", 1, 0.75},
                              {"t", false, "xy", 0, 0.0},
                              {"n", true, "", 0, 0.0},
                              {"c", false, "1", 1, 1.0},
                          });
}

TEST_P(MotorTest, FechasGuardadasComoTexto)
{
    ejecuto("create table F (f timestamp)");
    TQndQuery q(db.get());
    const QDateTime tarde(QDate(2024, 2, 29), QTime(23, 59, 58));
    const QDateTime medianoche(QDate(1999, 12, 31), QTime(0, 0));
    for (const QDateTime& d : {tarde, medianoche}) {
        q.SQL.clear();
        q.SQL << "insert into F values (" + q.fecha_sql(d) + ")";
        q.ExecSQL();
    }
    ejecuto("insert into F values (NULL)");
    q.SQL.clear();
    q.SQL << "select f from F order by f";
    q.Open();
    // NULL comes first on SQLite, last on PostgreSQL
    QList<QDateTime> leidas;
    int nulas = 0;
    for (; !q.Eof(); q.Next()) {
        EXPECT_EQ(q.FieldByName("f").DataType, TFieldType::ftDateTime);
        if (q.FieldByName("f").IsNull())
            ++nulas;
        else
            leidas << q.FieldByName("f").AsDateTime();
    }
    EXPECT_EQ(nulas, 1);
    EXPECT_EQ(leidas, (QList<QDateTime>{medianoche, tarde}));
}

TEST_P(MotorTest, TextoDeUnMegaConAcentos)
{
    ejecuto("create table T (codigo integer, nombre text)");
    const QString trozo = QString::fromUtf8("Ñandú, pingüino y Peña O'Neill € 日本 ");
    QString grande = trozo.repeated(1024 * 1024 / trozo.size() + 1).left(1024 * 1024);
    ASSERT_FALSE(grande.contains(QChar(0)));
    TQndQuery q(db.get());
    q.SQL << "insert into T values (1, " + q.StrQuoted(grande) + ")";
    q.ExecSQL();
    q.SQL.clear();
    q.SQL << "insert into T values (2, " + q.StrQuoted(trozo.trimmed()) + ")";
    q.ExecSQL();
    q.SQL.clear();
    q.SQL << "select codigo, nombre from T order by codigo";
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("nombre").DataType, TFieldType::ftString);
    EXPECT_EQ(q.FieldByName("nombre").AsString().size(), grande.size());
    EXPECT_TRUE(q.FieldByName("nombre").AsString() == grande);
    q.Next();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("nombre").AsString(), trozo.trimmed());
    // a text column without a length cuts nothing that is saved into it
    EXPECT_TRUE(TAnchosColumnas(QStringLiteral("T"), db.get()).corto(QStringLiteral("nombre"), grande) == grande);
    // the database holds the characters themselves: it compares and measures them
    EXPECT_EQ(entero("select codigo from T where nombre = " + q.StrQuoted(trozo.trimmed())), 2);
    EXPECT_EQ(entero("select length(nombre) from T where codigo = 1"), grande.size());
}

TEST_P(MotorTest, LaMismaSentenciaOtraVezConOtrosDatos)
{
    ejecuto("create table T (x integer)");
    TQndQuery q(db.get()), otra(db.get());
    const QStringList lectura{"select * from T order by x"};
    auto leo = [&](TQndQuery& c) {
        QStringList v;
        c.Close();
        c.SQL = lectura;
        for (c.Open(); !c.Eof(); c.Next())
            v << QString::number(c.Fields(0).AsInteger()) + QLatin1Char('/') + QString::number(c.FieldCount());
        c.Close();
        return v;
    };
    EXPECT_TRUE(leo(q).isEmpty());
    for (int i = 1; i <= 3; ++i) {
        // the same insert text each time, and different values each time
        ejecuto_sentencia(q, {"insert into T values (1)"});
        ejecuto_sentencia(q, {"update T set x = x + 1 where x >= 1"});
    }
    EXPECT_EQ(leo(q), QStringList({"2/1", "3/1", "4/1"}));
    // the same text open twice at once: two readings that do not disturb each other
    otra.SQL = lectura;
    otra.Open();
    EXPECT_EQ(leo(q), QStringList({"2/1", "3/1", "4/1"}));
    EXPECT_EQ(otra.Fields(0).AsInteger(), 2);
    otra.Next();
    EXPECT_EQ(otra.Fields(0).AsInteger(), 3);
    otra.Close();
    // the table changes shape: the same text reads the new column
    ejecuto("alter table T add column y integer");
    ejecuto("update T set y = 5 where x = 2");
    EXPECT_EQ(leo(q), QStringList({"2/2", "3/2", "4/2"}));
    // a failed run does not spoil the next run of the same text
    ejecuto("create unique index TX on T (x)");
    EXPECT_THROW(ejecuto_sentencia(q, {"insert into T (x) values (2)"}), EDatabaseError);
    ejecuto("delete from T where x = 2");
    EXPECT_NO_THROW(ejecuto_sentencia(q, {"insert into T (x) values (2)"}));
    EXPECT_EQ(entero("select count(*) from T"), 3);
}

TEST_P(MotorTest, ClaveDuplicadaEnTransaccionesAnidadas)
{
    ejecuto("create table T (x integer primary key, nombre varchar(10) not null)");
    ejecuto("insert into T values (1, 'uno')");
    TQndQuery q(db.get());
    db->begin();
    ejecuto_sentencia(q, {"insert into T values (2, 'dos')"});
    db->begin();
    try {
        ejecuto_sentencia(q, {"insert into T values (1, 'otro')"});
        ADD_FAILURE() << "la clave repetida no falló";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.es_clave_duplicada()) << e.what();
    }
    // a NOT NULL refused fails too; on SQLite it is told apart from a
    // duplicate key (PostgreSQL's whole class 23 counts as one)
    try {
        ejecuto_sentencia(q, {"insert into T (x) values (9)"});
        ADD_FAILURE() << "el nulo no falló";
    } catch (const EDatabaseError& e) {
        if (!es_postgres()) {
            EXPECT_FALSE(e.es_clave_duplicada()) << e.what();
        }
    }
    db->rollback();
    EXPECT_TRUE(db->en_transaccion());
    EXPECT_THROW(db->commit(), EDatabaseError);
    EXPECT_FALSE(db->en_transaccion());
    // the outer transaction's row went with it; the connection works on
    EXPECT_EQ(entero("select count(*) from T"), 1);
    ejecuto_sentencia(q, {"insert into T values (3, 'tres')"});
    EXPECT_EQ(entero("select count(*) from T"), 2);
}

TEST_P(MotorTest, UnaConexionLeeMientrasOtraEscribe)
{
    ejecuto("create table T (x integer)");
    for (int i = 1; i <= 50; ++i)
        ejecuto(QStringLiteral("insert into T values (%1)").arg(i));
    auto lectora = otra_conexion();
    auto escritora = otra_conexion();

    // a reading left open half-way does not hold the writer up (held, the
    // write would wait out its busy time-out and fail: "database is locked")
    TQndQuery abierta(lectora.get());
    abierta.SQL << "select x from T order by x";
    abierta.Open();
    ASSERT_FALSE(abierta.Eof());

    {
        TTransaccion t(escritora.get());
        TQndQuery w(escritora.get());
        ejecuto_sentencia(w, {"insert into T values (1000)"});
        // while the write is not committed, another connection reads the
        // last committed state at once
        TQndQuery r(lectora.get());
        ASSERT_TRUE(abro_consulta(r, {"select count(*) as n from T"}));
        EXPECT_EQ(r.FieldByName("n").AsInteger(), 50);
        r.Close();
        t.commit();
    }

    // the open reading goes on over what it started with
    int filas = 0;
    for (; !abierta.Eof(); abierta.Next())
        ++filas;
    EXPECT_GE(filas, 50);
    abierta.Close();
    TQndQuery r(lectora.get());
    ASSERT_TRUE(abro_consulta(r, {"select count(*) as n from T"}));
    EXPECT_EQ(r.FieldByName("n").AsInteger(), 51);
}

// ---------------------------------------------------------------- bad files

namespace {

struct Resultado {
    bool conecto;
    QString error;
};

// Connects `c` through a data source `nombre` on the SQLite file `archivo`,
// with any further lines of the source.
bool conecto_archivo(DBConn& c, const QString& nombre, const QString& archivo, const QStringList& opciones = {})
{
    registro_origen(nombre, QStringList{QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo} + opciones);
    TDBParameters p;
    p.Alias = nombre;
    return c.Connect(p);
}

Resultado conecto_origen(const QString& nombre, const QStringList& lineas)
{
    registro_origen(nombre, lineas);
    DBConn c;
    TDBParameters p;
    p.Alias = nombre;
    const bool ok = c.Connect(p);
    return {ok, c.UltimoError};
}

} // namespace

TEST(MotorSqlite, ArchivosQueNoSonUnaBaseUsable)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("malos"));
    // a folder that is not there: nothing can be created in it
    auto r = conecto_origen(QStringLiteral("sin_carpeta"), {QStringLiteral("Driver=SQLite3"),
                                                            QStringLiteral("Database=") + carpeta + QStringLiteral("/no/hay/x.db")});
    EXPECT_FALSE(r.conecto);
    EXPECT_TRUE(r.error.contains(QStringLiteral("/no/hay/x.db"))) << r.error.toStdString();

    // a file that is not a database
    const QString texto = carpeta + QStringLiteral("/texto.db");
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Esto no es una base de datos, es una carta.\n").repeated(200));
    }
    const QByteArray contenido = [&] {
        QFile f(texto);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    r = conecto_origen(QStringLiteral("no_es_base"), {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + texto});
    EXPECT_FALSE(r.conecto);
    EXPECT_TRUE(r.error.contains(QStringLiteral("not a database"))) << r.error.toStdString();
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), contenido) << "el archivo se tocó";
    }
    EXPECT_FALSE(QFile::exists(texto + QStringLiteral("-wal")));
}

TEST(MotorSqlite, ArchivoDeSoloLecturaSeLeePeroNoSeEscribe)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "el administrador escribe cualquier archivo";
    const QString carpeta = carpeta_vacia(QStringLiteral("lectura"));
    const QString archivo = carpeta + QStringLiteral("/base.db");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(archivo.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "create table T (x integer); insert into T values (7);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QFile::setPermissions(archivo, QFile::ReadOwner | QFile::ReadUser);
    DBConn c;
    ASSERT_TRUE(conecto_archivo(c, QStringLiteral("solo_lectura"), archivo)) << c.UltimoError.toStdString();
    TQndQuery q(&c);
    ASSERT_TRUE(abro_consulta(q, {"select x from T"}));
    EXPECT_EQ(q.FieldByName("x").AsInteger(), 7);
    EXPECT_THROW(ejecuto_sentencia(q, {"insert into T values (8)"}), EDatabaseError);
}

TEST(MotorSqlite, BaseBloqueadaMasAllaDelTiempoDeEspera)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("bloqueo"));
    const QString archivo = carpeta + QStringLiteral("/base.db");
    DBConn c;
    ASSERT_TRUE(conecto_archivo(c, QStringLiteral("con_espera"), archivo, {QStringLiteral("Timeout=300")}))
        << c.UltimoError.toStdString();
    TQndQuery q(&c);
    ejecuto_sentencia(q, {"create table T (x integer)"});
    ejecuto_sentencia(q, {"insert into T values (1)"});

    // another program holds a write for longer than the time-out
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(archivo.toUtf8().constData(), &otro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otro, "begin immediate; insert into T values (2);", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto inicio = std::chrono::steady_clock::now();
    try {
        TTransaccion t(&c);
        ejecuto_sentencia(q, {"insert into T values (3)"});
        t.commit();
        ADD_FAILURE() << "la escritura no esperó al otro programa";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("locked"))) << e.what();
        EXPECT_FALSE(e.es_clave_duplicada());
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
    EXPECT_GE(ms.count(), 250);
    EXPECT_FALSE(c.en_transaccion());
    // reading is not held up meanwhile
    ASSERT_TRUE(abro_consulta(q, {"select count(*) as n from T"}));
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 1);
    q.Close();

    sqlite3_exec(otro, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(otro);
    // nothing half-written: the row of the refused save is not there, and the
    // connection writes again once the other lets go
    ejecuto_sentencia(q, {"insert into T values (4)"});
    ASSERT_TRUE(abro_consulta(q, {"select count(*) as n, sum(x) as s from T"}));
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("s").AsInteger(), 5);
}

TEST(MotorSqlite, RegistroDeEscrituraNoCreceConOtroLeyendoSinPausa)
{
    // another station reads all the time while this one saves: the
    // write-ahead log must still start again from its beginning now and then
    // instead of growing with every save of the day
    const QString carpeta = carpeta_vacia(QStringLiteral("registro"));
    const QString archivo = carpeta + QStringLiteral("/base.db");
    DBConn c;
    ASSERT_TRUE(conecto_archivo(c, QStringLiteral("registro"), archivo, {QStringLiteral("Timeout=5000")}))
        << c.UltimoError.toStdString();
    TQndQuery q(&c);
    ejecuto_sentencia(q, {"create table T (x integer, relleno varchar(5000))"});

    std::atomic<bool> fin{false};
    std::thread lector([&] {
        sqlite3* otro = nullptr;
        sqlite3_open(archivo.toUtf8().constData(), &otro);
        sqlite3_busy_timeout(otro, 5000);
        while (!fin)
            sqlite3_exec(otro, "select count(*) from T", nullptr, nullptr, nullptr);
        sqlite3_close(otro);
    });
    const QString relleno = QString(4000, QLatin1Char('k'));
    for (int i = 0; i < 4000; ++i)
        ejecuto_sentencia(q, {QStringLiteral("insert into T values (%1, '%2')").arg(i).arg(relleno)});
    fin = true;
    lector.join();

    // a log started again stays near the thousand pages after which it is
    // copied into the database; the 4,000 saves wrote over 8,000
    EXPECT_LT(QFileInfo(archivo + QStringLiteral("-wal")).size(), 2000 * (4096 + 24));
    ASSERT_TRUE(abro_consulta(q, {"select count(*) as n from T"}));
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 4000);
}

// A text of many statements runs each of them in order, whatever blanks and
// comments lie between and after them; one that fails stops the text there
// with the engine's error, and those before it stay done.
TEST(MotorSqlite, UnTextoDeVariasSentencias)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("guion"));
    DBConn c;
    ASSERT_TRUE(conecto_archivo(c, QStringLiteral("guion"), carpeta + QStringLiteral("/base.db"))) << c.UltimoError.toStdString();
    ASSERT_NE(c.sqlite(), nullptr);

    QString texto = QStringLiteral("-- una tabla\ncreate table T (x integer, t varchar(20));\n\n");
    for (int i = 1; i <= 300; ++i)
        texto += QStringLiteral("insert into T values (%1, 'fila; %1');  -- la %1\n").arg(i);
    texto += QStringLiteral("create unique index TX on T (x);\n  -- fin\n\n");
    c.sqlite()->ejecuto(texto);
    TQndQuery q(&c);
    ASSERT_TRUE(abro_consulta(q, {"select count(*) as n, sum(x) as s, max(t) as m from T"}));
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 300);
    EXPECT_EQ(q.FieldByName("s").AsInteger(), 300 * 301 / 2);
    EXPECT_EQ(q.FieldByName("m").AsString(), QStringLiteral("fila; 99"));
    q.Close();

    try {
        c.sqlite()->ejecuto(QStringLiteral("insert into T values (3001, 'a'); insert into T values (5, 'repetida'); "
                                           "insert into T values (3002, 'b');"));
        ADD_FAILURE() << "la clave repetida no se rechazo";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.es_clave_duplicada()) << e.Message.toStdString();
    }
    ASSERT_TRUE(abro_consulta(q, {"select count(*) as n from T where x > 3000"}));
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 1);
    q.Close();
    // a statement that does not parse stops the text there too
    EXPECT_THROW(c.sqlite()->ejecuto(QStringLiteral("insert into T values (4001, 'c'); insert inot T values (4002, 'd');")),
                 EDatabaseError);
    ASSERT_TRUE(abro_consulta(q, {"select count(*) as n from T where x > 4000"}));
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 1);
}

// The program's literal SQL, its literals taken out as parameters only where a
// parameter means the same; anything else stays as written.
TEST(MotorSqlite, LiteralesComoParametrosSoloDondeSignificanLoMismo)
{
    struct Caso {
        const char* sql;
        const char* texto; // nullptr: left as it stands
        int valores;
    };
    const Caso casos[] = {
        {"update T set a='O''Hara', b=12.5, c=-3 where id=7", "update T set a=?, b=?, c=-? where id=?", 4},
        {"delete from CONOC_ASOC where idCono=15", "delete from CONOC_ASOC where idCono=?", 1},
        {"insert into DEX00001 values(1,'x',2.0e3)", "insert into DEX00001 values(?,?,?)", 3},
        // the result's columns keep their names; a position stays a position
        {"select 1 as uno, a from T where b='z' and c in (1,2) order by 1 limit 5",
         "select 1 as uno, a from T where b=? and c in (?,?) order by 1 limit 5", 3},
        {"select max(id)+1 from T", nullptr, 0},
        {"select a from T where x=(select 2) group by a having count(*)>1", "select a from T where x=(select ?) group by a having count(*)>1", 1},
        {"create table T (a varchar(20) default 'x')", nullptr, 0},
        {"update T set a=? where id=1", nullptr, 0},
        {"update T set a=1; delete from T", nullptr, 0},
        {"update \"T 1\" set [a 2]=X'00ff' where `b`=3 -- 4\n", "update \"T 1\" set [a 2]=X'00ff' where `b`=?", 1},
    };
    for (const Caso& c : casos) {
        TSentenciaConValores s;
        const bool separada = s.separo(QString::fromUtf8(c.sql));
        EXPECT_EQ(separada, c.texto != nullptr) << c.sql;
        if (separada) {
            EXPECT_EQ(s.texto.trimmed(), QString::fromUtf8(c.texto)) << c.sql;
            EXPECT_EQ(int(s.valores.size()), c.valores) << c.sql;
        }
    }
    TSentenciaConValores s;
    ASSERT_TRUE(s.separo(QStringLiteral("update T set a='It''s', b=2.5, c=9000000000 where d='' ")));
    ASSERT_EQ(s.valores.size(), 4u);
    EXPECT_EQ(std::get<QStringView>(s.valores[0]), QStringLiteral("It's"));
    EXPECT_EQ(std::get<double>(s.valores[1]), 2.5);
    EXPECT_EQ(std::get<qint64>(s.valores[2]), 9000000000LL);
    EXPECT_TRUE(std::get<QStringView>(s.valores[3]).isEmpty());
    // a decimal is bound as the nearest double, the one QString reads
    for (const char* n : {"0.1", ".5", "5.", "12.345678", "1e-3", "2.5E+10", "1.7976931348623157e308", "4.9e-324",
                          "123456789012345678901234567890.5"}) {
        ASSERT_TRUE(s.separo(QStringLiteral("update T set r=%1 where id=1").arg(QLatin1String(n)))) << n;
        ASSERT_TRUE(std::holds_alternative<double>(s.valores[0])) << n;
        EXPECT_EQ(std::get<double>(s.valores[0]), QString::fromLatin1(n).toDouble()) << n;
    }
    // one past a double stays in the text, for the engine to read
    ASSERT_TRUE(s.separo(QStringLiteral("update T set r=1e999 where id=1")));
    EXPECT_EQ(s.valores.size(), 1u);
}

// A table with a trigger written again and again with other values: one
// statement is prepared (the trigger compiled once), and every value lands
// as its literal would have stored it.
TEST_P(MotorTest, LaMismaEscrituraConOtrosValoresSePreparaUnaVez)
{
    if (es_postgres())
        GTEST_SKIP() << "la sentencia preparada es la del motor embebido";
    ejecuto("create table T (id integer primary key, a varchar(20), r double precision, n integer)");
    ejecuto("create table H (id integer, antes varchar(20))");
    ejecuto("create trigger TT before update on T for each row when old.a <> new.a "
            "begin insert into H values (old.id, old.a); end");
    for (int i = 1; i <= 3; ++i)
        ejecuto(QStringLiteral("insert into T values (%1, 'v%1', %1.5, NULL)").arg(i));
    sqlite3* s = db->sqlite()->db();
    std::set<void*> preparadas;
    sqlite3_trace_v2(
        s, SQLITE_TRACE_STMT,
        [](unsigned, void* conjunto, void* st, void* x) {
            // the trigger's own steps are traced as comments
            if (std::string_view(static_cast<const char*>(x)).rfind("--", 0) != 0)
                static_cast<std::set<void*>*>(conjunto)->insert(st);
            return 0;
        },
        &preparadas);
    for (int i = 1; i <= 3; ++i)
        ejecuto(QStringLiteral("update T set a='O''H %1', r=%1.25, n=-%1 where id=%1").arg(i));
    sqlite3_trace_v2(s, 0, nullptr, nullptr);
    EXPECT_EQ(preparadas.size(), 1u);
    EXPECT_EQ(valor("select a from T where id=2"), QStringLiteral("O'H 2"));
    EXPECT_EQ(valor("select typeof(r) || ' ' || r || ' ' || typeof(n) || ' ' || n from T where id=2"),
              QStringLiteral("real 2.25 integer -2"));
    EXPECT_EQ(entero("select count(*) from H"), 3);
    // an empty text stays a text, and a doubled quote alone one quote
    ejecuto("update T set a='', r=0.5, n=0 where id=1");
    ejecuto("update T set a='''', r=0.5, n=0 where id=3");
    EXPECT_EQ(valor("select typeof(a) || ':' || a from T where id=1"), QStringLiteral("text:"));
    EXPECT_EQ(valor("select a from T where id=3"), QStringLiteral("'"));
}
