/*
 * Gives each database test a database of its own and takes it away afterwards. SetUp has creo_base
 * make the database and write its data source to the odbc.ini named by ODBCINI, connects through
 * that alias and publishes the connection in the globals; TearDown undoes this in reverse. The
 * helpers in between run SQL on that connection, inject refusals with triggers, or open further
 * connections to the same alias. PostgreSQL databases are created and dropped through a separate
 * administrative data source.
 */
#include "BaseDePrueba.h"

#include "Mensajes.h"
#include "cou_adeudos.h"
#include "cou_reglas.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <atomic>
#include <unistd.h>

namespace korvanda::prueba {

// A variable that is set but empty counts as no server.
bool hay_postgresql()
{
    return !qEnvironmentVariable("KORVANDA_PG_PORT").isEmpty();
}

// Both engines are listed even without a server, so the PostgreSQL tests show up as skipped
// instead of disappearing.
std::vector<Motor> motores()
{
    return {Motor::SQLite, Motor::PostgreSQL};
}

std::string nombre_motor(const ::testing::TestParamInfo<Motor>& info)
{
    return info.param == Motor::SQLite ? "SQLite" : "PostgreSQL";
}

QString carpeta_prueba()
{
    // The static initialiser runs once per process: it clears what an earlier process with the
    // same id left, and later calls return the path without touching the contents.
    static const QString carpeta = [] {
        const QString c = QStringLiteral(KORVANDA_TEST_DIR) + QStringLiteral("/p%1").arg(getpid());
        QDir(c).removeRecursively();
        QDir().mkpath(c);
        return c;
    }();
    return carpeta;
}

QString carpeta_vacia(const QString& prefijo)
{
    // One counter serves all prefixes: "a" and then "b" give a1 and b2.
    static std::atomic<int> n{0};
    const QString c = carpeta_prueba() + QLatin1Char('/') + prefijo + QString::number(++n);
    QDir(c).removeRecursively();
    QDir().mkpath(c);
    return c;
}

void registro_origen(const QString& nombre, const QStringList& lineas)
{
    const QString ini = QString::fromLocal8Bit(qgetenv("ODBCINI"));
    QFile f(ini);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("no se pudo escribir odbc.ini");
    // Declared after the file, so it is destroyed first and flushes its text before the file
    // closes.
    QTextStream s(&f);
    s << "[" << nombre << "]\n";
    for (const QString& l : lineas)
        s << l << "\n";
    s << "\n";
}

// The section of data source `nombre` taken out of the private odbc.ini.
// unixODBC stops finding the sections of a file that has grown to a few
// hundred of them: a program that runs every test in one process would lose
// its new databases from then on, so each goes with its database.
static void quito_origen(const QString& nombre)
{
    const QString ini = QString::fromLocal8Bit(qgetenv("ODBCINI"));
    QFile f(ini);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    f.close();
    const QString cabecera = QLatin1Char('[') + nombre + QLatin1Char(']');
    QStringList quedan;
    bool dentro = false;
    for (const QString& l : lineas) {
        // A header switches the state until the next header. The comparison includes the closing
        // bracket, so removing k12_1 leaves k12_10 alone.
        if (l.startsWith(QLatin1Char('[')))
            dentro = l.trimmed() == cabecera;
        if (!dentro)
            quedan << l;
    }
    if (quedan.size() == lineas.size())
        return;
    // The new text replaces the old file only at commit, so a failed write leaves the existing
    // data sources as they were.
    QSaveFile nuevo(ini);
    if (!nuevo.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error("no se pudo escribir odbc.ini");
    // every line ends, so that the next section appended starts a line of its own
    for (const QString& l : std::as_const(quedan))
        nuevo.write((l + QLatin1Char('\n')).toUtf8());
    if (!nuevo.commit())
        throw std::runtime_error("no se pudo escribir odbc.ini");
}

static std::atomic<int> contador{0};

static QString nuevo_nombre()
{
    // For example k4321_1 and then k4321_2. The process id keeps apart processes that share a
    // server, and lower-case letters, digits and underscore need no quoting in SQL.
    return QStringLiteral("k%1_%2").arg(getpid()).arg(++contador);
}

// Connects to the postgres database, because PostgreSQL cannot drop the database a session is
// connected to. The data source is registered on first use and reused by later calls.
static void ejecuto_admin(const QString& sql)
{
    static bool registrado = false;
    const QString admin = QStringLiteral("pg_admin");
    if (!registrado) {
        registro_origen(admin, {QStringLiteral("Driver=PostgreSQL Unicode"),
                                QStringLiteral("Servername=") + qEnvironmentVariable("KORVANDA_PG_HOST", QStringLiteral("127.0.0.1")),
                                QStringLiteral("Port=") + qEnvironmentVariable("KORVANDA_PG_PORT"),
                                QStringLiteral("Database=postgres"), QStringLiteral("Username=postgres")});
        registrado = true;
    }
    DBConn c;
    TDBParameters p;
    p.Alias = admin;
    if (!c.Connect(p))
        throw std::runtime_error("no se pudo conectar con el servidor PostgreSQL de prueba: " + c.UltimoError.toStdString());
    TQndQuery q(&c);
    q.SQL << sql;
    q.ExecSQL();
}

QString creo_base(Motor motor)
{
    const QString nombre = nuevo_nombre();
    if (motor == Motor::SQLite) {
        registro_origen(nombre, {QStringLiteral("Driver=SQLite3"),
                                 QStringLiteral("Database=") + carpeta_prueba() + QLatin1Char('/') + nombre + QStringLiteral(".db"),
                                 QStringLiteral("Timeout=5000")});
    } else {
        // a process of an earlier run with the same id may have left its
        // database behind when it died
        ejecuto_admin(QStringLiteral("DROP DATABASE IF EXISTS ") + nombre);
        // template0 accepts an encoding other than that of the server's default template.
        ejecuto_admin(QStringLiteral("CREATE DATABASE ") + nombre + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
        registro_origen(nombre, {QStringLiteral("Driver=PostgreSQL Unicode"),
                                 QStringLiteral("Servername=") + qEnvironmentVariable("KORVANDA_PG_HOST", QStringLiteral("127.0.0.1")),
                                 QStringLiteral("Port=") + qEnvironmentVariable("KORVANDA_PG_PORT"),
                                 QStringLiteral("Database=") + nombre, QStringLiteral("Username=postgres")});
    }
    return nombre;
}

void borro_base(Motor motor, const QString& alias)
{
    if (motor == Motor::PostgreSQL) {
        // A failed drop is swallowed so that the data source is still removed and the test keeps
        // its own result.
        try {
            ejecuto_admin(QStringLiteral("DROP DATABASE IF EXISTS ") + alias);
        } catch (...) {
        }
    }
    quito_origen(alias);
}

void BaseDePrueba::SetUp()
{
    if (es_postgres() && !hay_postgresql())
        GTEST_SKIP() << "sin servidor PostgreSQL de prueba (KORVANDA_PG_PORT)";
    Mensajes::limpio();
    alias = creo_base(motor());
    db = std::make_unique<DBConn>();
    TDBParameters p;
    p.Alias = alias;
    p.Tipo = TDBAccess::BDFireDac;
    // A failure here returns with alias already set, so TearDown still removes the database; the
    // globals have not been touched yet.
    ASSERT_TRUE(db->Connect(p)) << "no se pudo conectar a " << alias.toStdString() << ": " << db->UltimoError.toStdString();
    g::base_datos = db.get();
    g::parametros_bd = p;
}

void BaseDePrueba::TearDown()
{
    // Compared before the reset, while db still holds the pointer, and cleared only if a test has
    // not put another connection there.
    if (g::base_datos == db.get())
        g::base_datos = nullptr;
    // The connection must close first: PostgreSQL refuses to drop a database that has open
    // sessions. After a skipped SetUp alias is empty and there is nothing to drop.
    db.reset();
    if (!alias.isEmpty())
        borro_base(motor(), alias);
}

void BaseDePrueba::ejecuto(const QString& sql)
{
    TQndQuery q(db.get());
    q.SQL << sql;
    q.ExecSQL();
}

void BaseDePrueba::ejecuto_como_respuesta(TTipoAdeudo tipo, int documento, const QString& sql)
{
    // The transaction is opened before the answer and committed after it is closed. If the
    // statement raises, neither cierro nor commit is reached, and the answer is destroyed before
    // the transaction.
    TTransaccion transaccion(db.get());
    TEscrituraDna respuesta(db.get(), tipo, documento, QStringLiteral("prueba"));
    ejecuto(sql);
    respuesta.cierro();
    transaccion.commit();
}

QString BaseDePrueba::valor(const QString& sql)
{
    TQndQuery q(db.get());
    q.SQL << sql;
    q.Open();
    // No row gives a null string, which entero turns into 0.
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

void BaseDePrueba::rechazo_en(const QString& tabla, const QString& evento, const QString& condicion)
{
    const QString nombre = QStringLiteral("rechazo_") + tabla + QLatin1Char('_') + evento;
    if (es_postgres()) {
        // PostgreSQL needs a function for the trigger to call. quito_rechazo drops only the
        // trigger, so "or replace" lets the same refusal be injected again.
        ejecuto(QStringLiteral("create or replace function %1() returns trigger as $$ begin raise exception "
                               "'fila bloqueada'; end $$ language plpgsql")
                    .arg(nombre));
        ejecuto(QStringLiteral("create trigger %1 before %2 on %3 for each row when (%4) execute function %1()")
                    .arg(nombre, evento, tabla, condicion));
    } else {
        // SQLite carries the action in the trigger itself; abort undoes the current statement but
        // leaves the transaction open, whereas the exception in PostgreSQL makes the whole
        // transaction fail.
        ejecuto(QStringLiteral("create trigger %1 before %2 on %3 when %4 begin select raise(abort, 'fila bloqueada'); end")
                    .arg(nombre, evento, tabla, condicion));
    }
}

TAdeudo BaseDePrueba::adeudo(TTipoAdeudo tipo, int documento, const QString& transaccion, const QString& numero,
                             const QString& referencia, int orden)
{
    TAdeudo a;
    a.tipo = tipo;
    a.documento = documento;
    a.orden = orden;
    a.idTransaccion = transaccion;
    a.numero = numero;
    a.referencia = referencia;
    return a;
}

void BaseDePrueba::debe(TTipoAdeudo tipo, int documento, const QString& transaccion, const QString& numero,
                        const QString& referencia, int orden)
{
    // The assertion returns from this function only: the test is marked as failed, but its body
    // goes on unless it checks.
    ASSERT_EQ(anoto_adeudo(adeudo(tipo, documento, transaccion, numero, referencia, orden)), TDestinoAdeudo::base);
}

QString BaseDePrueba::rechazo(const QString& sql, DBConn* conexion)
{
    TQndQuery q(conexion ? conexion : db.get());
    try {
        ejecuto_sentencia(q, {sql});
    } catch (const EDatabaseError& e) {
        // Not fatal, so the message is returned even when the failure was of another kind.
        // Exceptions of other types pass through to the caller.
        EXPECT_TRUE(e.es_regla_de_datos()) << e.Message.toStdString();
        return e.Message;
    }
    return {};
}

void BaseDePrueba::vacio_guias()
{
    ejecuto(QStringLiteral("delete from ADEUDOS_DNA"));
    // the rules are taken away while the test's own rows go, and come back
    for (const char* regla : {"KV_CONOCIMIENTOS_BD", "KV_CONOCIMIENTOS_BU", "KV_CONOCIMIENTOS_BN"}) {
        if (es_postgres()) {
            ejecuto(QStringLiteral("drop trigger if exists %1 on CONOCIMIENTOS").arg(QLatin1String(regla)));
        } else {
            // the file's rule and this connection's own
            ejecuto(QStringLiteral("drop trigger if exists main.%1").arg(QLatin1String(regla)));
            ejecuto(QStringLiteral("drop trigger if exists temp.%1_T").arg(QLatin1String(regla)));
        }
    }
    ejecuto(QStringLiteral("delete from CONOCIMIENTOS"));
    TQndQuery q(db.get());
    // Puts back the rules dropped above; without it the rest of the test would run with the
    // waybills unprotected.
    aseguro_reglas_adeudos(q);
}

void BaseDePrueba::quito_rechazo(const QString& tabla, const QString& evento)
{
    const QString nombre = QStringLiteral("rechazo_") + tabla + QLatin1Char('_') + evento;
    // PostgreSQL names triggers per table and needs the table; SQLite does not. Without "if
    // exists", removing a refusal that was never injected raises.
    ejecuto(es_postgres() ? QStringLiteral("drop trigger %1 on %2").arg(nombre, tabla)
                          : QStringLiteral("drop trigger %1").arg(nombre));
}

// Opens a second connection beside db, which stays open. The caller owns it and must release it
// before TearDown, or the PostgreSQL database cannot be dropped.
std::unique_ptr<DBConn> BaseDePrueba::otra_conexion()
{
    auto c = std::make_unique<DBConn>();
    TDBParameters p;
    p.Alias = alias;
    p.Tipo = TDBAccess::BDFireDac;
    if (!c->Connect(p))
        throw std::runtime_error("segunda conexión fallida");
    return c;
}

void BaseDePrueba::compruebo_columnas(const QString& tabla, const QString& donde, const QStringList& columnas)
{
    for (const QString& c : columnas) {
        // Only the first "=" separates: "Nota=a=b" expects "a=b" in Nota. The stored value is
        // trimmed but the expected one is not, and a missing row compares as empty text.
        const QString columna = c.section(QLatin1Char('='), 0, 0);
        EXPECT_EQ(valor(QStringLiteral("select %1 from %2 where %3").arg(columna, tabla, donde)).trimmed(),
                  c.section(QLatin1Char('='), 1))
            << c.toStdString();
    }
}

void BaseDePrueba::otro_puesto(const QString& sql)
{
    if (sql.isEmpty())
        return;
    auto otra = otra_conexion();
    TQndQuery q(otra.get());
    // The split is purely textual, so a literal that contains "; " would be cut in two.
    for (const QString& sentencia : sql.split(QStringLiteral("; "))) {
        // Assigned rather than appended with <<, so each run holds one statement only.
        q.SQL = QStringList{sentencia};
        q.ExecSQL();
    }
}

} // namespace korvanda::prueba
