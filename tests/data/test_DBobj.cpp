// The connection: dialects from the data-source list, connecting and failing
// to connect, transactions, statements that outlive their connection, and
// the errors that statements raise.

#include "BaseDePrueba.h"
#include "DBobj.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "QndQuery.h"

#include <QFile>

using namespace korvanda;
using namespace korvanda::prueba;

// ---------------------------------------------------------------- dialects

TEST(Dialecto, DeLaDescripcionDelControlador)
{
    struct Caso {
        const char* controlador;
        const char* dialecto;
    };
    const Caso casos[] = {
        {"Microsoft Access Driver (*.mdb, *.accdb)", "ACCESS"},
        {"SQL Server Native Client 11.0", "SQLSERVER"},
        {"ODBC Driver 17 for SQL Server", "SQLSERVER"},
        {"Adaptive Server Anywhere 9.0", "SYBASE"},
        {"InterBase 6.5 ODBC driver", "INTERBASE"},
        {"Gemini IB7 ODBC", "INTERBASE"},
        {"Oracle in OraClient11g_home1", "ORACLE"},
        {"Oracle driver with Access bridge", "ORACLE"}, // Access and Oracle: the later word wins
        {"MySQL ODBC 8.0 Unicode Driver", "MYSQL"},
        {"Microsoft dBase Driver (*.dbf)", "DBF"},
        {"Microsoft Access dBASE Driver (*.dbf, *.ndx, *.mdx)", "DBF"},
        {"SQLite3", "SQLITE"},
        {"PostgreSQL Unicode", "POSTGRESQL"},
        {"PostgreSQL ANSI", "POSTGRESQL"},
        {"Some Other Driver", ""},
    };
    int n = 0;
    for (const Caso& c : casos) {
        const QString alias = QStringLiteral("dialecto_%1").arg(++n);
        registro_origen(alias, {QStringLiteral("Driver=") + QString::fromLatin1(c.controlador)});
        EXPECT_EQ(motor_de_origen(alias), QString::fromLatin1(c.dialecto)) << c.controlador;
        // the alias is looked up without regard to case
        EXPECT_EQ(motor_de_origen(alias.toUpper()), QString::fromLatin1(c.dialecto)) << c.controlador;
    }
    EXPECT_EQ(motor_de_origen(QStringLiteral("NO_REGISTRADO_NUNCA")), QString());
    EXPECT_EQ(motor_de_origen(QString()), QString());
}

// ---------------------------------------------------------------- connecting

TEST(Conexion, FallasDevuelvenFalsoSinExcepcion)
{
    const QString falta = carpeta_prueba() + QStringLiteral("/no_existe.db");
    registro_origen(QStringLiteral("sin_archivo"),
                    {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + falta, QStringLiteral("NoCreat=1")});
    registro_origen(QStringLiteral("sin_servidor"),
                    {QStringLiteral("Driver=PostgreSQL Unicode"), QStringLiteral("Servername=127.0.0.1"),
                     QStringLiteral("Port=1"), QStringLiteral("Database=x"), QStringLiteral("Username=postgres")});
    registro_origen(QStringLiteral("sin_controlador"), {QStringLiteral("Driver=Controlador Inexistente")});

    for (const char* alias : {"NO_REGISTRADO", "sin_archivo", "sin_servidor", "sin_controlador"}) {
        DBConn c;
        TDBParameters p;
        p.Alias = QString::fromLatin1(alias);
        bool ok = true;
        EXPECT_NO_THROW(ok = c.Connect(p)) << alias;
        EXPECT_FALSE(ok) << alias;
        EXPECT_FALSE(c.conectado()) << alias;
        EXPECT_FALSE(c.UltimoError.isEmpty()) << alias;
        // the fields set before opening keep their values
        EXPECT_EQ(c.Alias, QString::fromLatin1(alias));
        EXPECT_EQ(c.Usuario, QStringLiteral("sysdba"));
    }
    EXPECT_FALSE(QFile::exists(falta));

    DBConn c;
    TDBParameters p;
    p.Alias = QStringLiteral("NO_REGISTRADO");
    EXPECT_FALSE(c.Connect(p));
    EXPECT_EQ(c.TipoMotor, QString()); // a missing data source gives the empty dialect
}

class ConexionTest : public BaseDePrueba {};
KORVANDA_MOTORES(ConexionTest);

TEST_P(ConexionTest, UsuarioYClavePorDefecto)
{
    DBConn c;
    TDBParameters p;
    p.Alias = alias;
    p.Tipo = TDBAccess::BDAdo;
    ASSERT_TRUE(c.Connect(p)) << c.UltimoError.toStdString();
    EXPECT_EQ(c.Usuario, QStringLiteral("sysdba"));
    EXPECT_EQ(c._usuario(), QStringLiteral("sysdba"));
    EXPECT_EQ(c.Password, QStringLiteral("plumbtide"));
    EXPECT_EQ(p.Username, QStringLiteral("sysdba"));
    EXPECT_EQ(p.Password, QStringLiteral("plumbtide"));
    EXPECT_EQ(c.tipo, TDBAccess::BDAdo);
    EXPECT_EQ(c.TipoMotor, es_postgres() ? QStringLiteral("POSTGRESQL") : QStringLiteral("SQLITE"));
    TQndQuery q(&c);
    EXPECT_EQ(q.Driver, c.TipoMotor);
    EXPECT_EQ(q.Tipo, TDBAccess::BDAdo);

    // connecting again elsewhere and failing leaves nothing open
    TDBParameters otro;
    otro.Alias = QStringLiteral("NO_REGISTRADO");
    EXPECT_FALSE(c.Connect(otro));
    EXPECT_FALSE(c.conectado());
}

TEST_P(ConexionTest, CadaTipoDeAcceso)
{
    for (TDBAccess t : {TDBAccess::BDAdo, TDBAccess::BDSqlConn, TDBAccess::BDFireDac}) {
        DBConn c;
        TDBParameters p;
        p.Alias = alias;
        p.Tipo = t;
        EXPECT_TRUE(c.Connect(p)) << int(t);
    }
    for (TDBAccess t : {TDBAccess::BDParadox, TDBAccess::BDBDE, TDBAccess::BDUnDefined, TDBAccess::BdWebData}) {
        DBConn c;
        EXPECT_EQ(c.tipo, TDBAccess::BDFireDac);
        TDBParameters p;
        p.Alias = alias;
        p.Tipo = t;
        EXPECT_FALSE(c.Connect(p)) << int(t);
        EXPECT_EQ(c.tipo, t);
    }
}

TEST(Conexion, ArchivoGanaAlOrigenDeDatos)
{
    // two SQLite files: the data source names one, the path the other
    const QString origen = creo_base(Motor::SQLite);
    const QString archivo = carpeta_prueba() + QStringLiteral("/archivo_directo.db");
    {
        registro_origen(QStringLiteral("crea_archivo"),
                        {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo});
        DBConn c;
        TDBParameters p;
        p.Alias = QStringLiteral("crea_archivo");
        ASSERT_TRUE(c.Connect(p));
        TQndQuery q(&c);
        q.SQL << "create table SOLO_EN_ARCHIVO (x integer)";
        q.ExecSQL();
    }
    for (TDBAccess t : {TDBAccess::BDAdo, TDBAccess::BDFireDac}) {
        DBConn c;
        TDBParameters p;
        p.Alias = origen;
        p.Path = archivo;
        p.Tipo = t;
        ASSERT_TRUE(c.Connect(p)) << c.UltimoError.toStdString();
        EXPECT_EQ(c.TipoMotor, QStringLiteral("SQLITE"));
        TQndQuery q(&c);
        q.SQL << "select count(*) from SOLO_EN_ARCHIVO";
        EXPECT_NO_THROW(q.Open());
    }
    {
        // dbExpress only ever opens the data source
        DBConn c;
        TDBParameters p;
        p.Alias = origen;
        p.Path = archivo;
        p.Tipo = TDBAccess::BDSqlConn;
        ASSERT_TRUE(c.Connect(p));
        TQndQuery q(&c);
        q.SQL << "select count(*) from SOLO_EN_ARCHIVO";
        EXPECT_THROW(q.Open(), EDatabaseError);
    }
    {
        // a missing file is not created
        const QString falta = carpeta_prueba() + QStringLiteral("/falta.db");
        DBConn c;
        TDBParameters p;
        p.Alias = origen;
        p.Path = falta;
        EXPECT_FALSE(c.Connect(p));
        EXPECT_FALSE(QFile::exists(falta));
    }
}

// ---------------------------------------------------------------- statements and the connection

TEST_P(ConexionTest, ConsultasQueSobrevivenALaConexion)
{
    ejecuto("create table T (x integer)");
    ejecuto("insert into T values (1)");
    auto c = otra_conexion();
    TQndQuery abierta(c.get());
    abierta.SQL << "select x from T";
    abierta.Open();
    ASSERT_FALSE(abierta.Eof());
    // closing the connection frees the open statement first
    c->Disconnect();
    EXPECT_FALSE(c->conectado());
    EXPECT_FALSE(abierta.Active());
    EXPECT_THROW(abierta.Open(), EDatabaseError);

    TDBParameters p;
    p.Alias = alias;
    ASSERT_TRUE(c->Connect(p));
    abierta.Open();
    EXPECT_EQ(abierta.FieldByName("x").AsInteger(), 1);

    auto huerfana = std::make_unique<TQndQuery>(c.get());
    huerfana->SQL << "select x from T";
    huerfana->Open();
    c.reset(); // the connection goes first
    EXPECT_EQ(huerfana->Database, nullptr);
    EXPECT_THROW(huerfana->Open(), EDatabaseError);
    huerfana.reset();
    EXPECT_EQ(abierta.Database, nullptr);
}

TEST_P(ConexionTest, ErroresConElMensajeDelControlador)
{
    TQndQuery q(db.get());
    q.SQL << "select * from NOEXISTE";
    try {
        q.Open();
        FAIL() << "la consulta no falló";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("noexiste"), Qt::CaseInsensitive)) << e.what();
        EXPECT_FALSE(e.Message.contains(QStringLiteral("Error while executing"))) << e.what();
        EXPECT_FALSE(e.SqlState.isEmpty());
        EXPECT_FALSE(e.es_clave_duplicada());
    }
    EXPECT_FALSE(q.Active());

    ejecuto("create table T (codigo integer not null, nombre varchar(10))");
    ejecuto("create unique index TPX on T (codigo)");
    ejecuto("insert into T values (1, 'a')");
    struct Caso {
        const char* sql;
        bool duplicada;
    };
    for (const Caso& c : {Caso{"insert into T values (1, 'b')", true}, Caso{"selec mal escrito", false},
                          Caso{"insert into T (codigo, noexiste) values (5, 1)", false}}) {
        TQndQuery e(db.get());
        e.SQL << c.sql;
        try {
            e.ExecSQL();
            ADD_FAILURE() << c.sql << " no falló";
        } catch (const EDatabaseError& err) {
            EXPECT_EQ(err.es_clave_duplicada(), c.duplicada) << c.sql << ": " << err.what();
            EXPECT_FALSE(err.Message.contains(QStringLiteral("Error while executing"))) << err.what();
        }
    }
    EXPECT_EQ(entero("select count(*) from T"), 1);
}

// ---------------------------------------------------------------- transactions

class TransaccionTest : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        if (!IsSkipped())
            ejecuto("create table T (x integer)");
    }
    int visibles_desde_otra()
    {
        auto c = otra_conexion();
        TQndQuery q(c.get());
        q.SQL << "select count(*) as n from T";
        q.Open();
        return q.FieldByName("n").AsInteger();
    }
};
KORVANDA_MOTORES(TransaccionTest);

TEST_P(TransaccionTest, RollbackDeshaceYCommitGuarda)
{
    db->begin();
    EXPECT_TRUE(db->en_transaccion());
    ejecuto("insert into T values (1)");
    EXPECT_EQ(entero("select count(*) from T"), 1);
    EXPECT_EQ(visibles_desde_otra(), 0);
    db->rollback();
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(entero("select count(*) from T"), 0);

    db->begin();
    ejecuto("insert into T values (2)");
    db->commit();
    EXPECT_EQ(visibles_desde_otra(), 1);

    // back in autocommit: every statement takes effect when it runs
    ejecuto("insert into T values (3)");
    EXPECT_EQ(visibles_desde_otra(), 2);
}

TEST_P(TransaccionTest, UnaLecturaUnicaVeUnSoloEstadoYCedeAUnGuardado)
{
    ejecuto("insert into T values (1)");
    auto otra = otra_conexion();
    auto escribo_desde_otra = [&] {
        TQndQuery q(otra.get());
        q.SQL << "insert into T values (9)";
        q.ExecSQL();
    };
    // SQLite reads the record's statements in one state; a server reads each on its own
    const int propias = db->sqlite() ? 0 : 1;
    {
        TLecturaUnica una(db.get());
        EXPECT_EQ(entero("select count(*) from T"), 1);
        escribo_desde_otra(); // another station's save is not held up by the reading
        {
            TLecturaUnica dentro(db.get()); // inside one, another does nothing
            EXPECT_EQ(entero("select count(*) from T"), 1 + propias);
        }
        EXPECT_EQ(entero("select count(*) from T"), 1 + propias);
        // a save inside it ends it and checks the present state
        TTransaccion t(db.get());
        EXPECT_EQ(entero("select count(*) from T"), 2);
        ejecuto("insert into T values (2)");
        t.commit();
        EXPECT_EQ(visibles_desde_otra(), 3);
        escribo_desde_otra();
        EXPECT_EQ(entero("select count(*) from T"), 4);
    }
    EXPECT_FALSE(db->en_transaccion());
    // the connection is back to each statement on its own
    escribo_desde_otra();
    EXPECT_EQ(entero("select count(*) from T"), 5);
    TTransaccion t(db.get());
    ejecuto("insert into T values (3)");
    t.commit();
    EXPECT_EQ(visibles_desde_otra(), 6);
}

// A record's reads announced together (one round trip on a server) answer
// each statement with its own rows, on both engines, however they are asked
// for: in their order; one skipped, or one not announced, in between; one
// still being read when the next opens; one that fails, told as its own
// failure; after a held write, which they see.
TEST_P(TransaccionTest, LasLecturasAnunciadasDanCadaUnaSusFilas)
{
    ejecuto("create table L (codigo integer, orden integer, nombre varchar(10))");
    for (int orden = 1; orden <= 3; ++orden) {
        ejecuto(QStringLiteral("insert into T values (%1)").arg(orden));
        ejecuto(QStringLiteral("insert into L values (1, %1, 'fila %1')").arg(orden));
    }
    const QStringList a{"select * from T", "where x = 2"};
    const QStringList b{"select nombre from L", "where codigo = 1", "order by orden"};
    const QStringList c{"select count(*) from L where codigo = 1"};
    auto lineas = [](TQndQuery& q) {
        QStringList filas;
        for (; !q.Eof(); q.Next())
            filas << q.Fields(0).AsString();
        q.Close();
        return filas.join(',');
    };
    auto leo = [&](const QStringList& sql) {
        TQndQuery q(db.get());
        abro_consulta(q, sql);
        return lineas(q);
    };
    const QString en_a = "2", en_b = "fila 1,fila 2,fila 3", en_c = "3";
    {
        SCOPED_TRACE("en su orden, dos veces");
        for (int vez = 0; vez < 2; ++vez) {
            TLecturaUnica una(db.get(), {a, b, c});
            EXPECT_EQ(leo(a), en_a);
            EXPECT_EQ(leo(b), en_b);
            EXPECT_EQ(leo(c), en_c);
        }
    }
    {
        SCOPED_TRACE("una saltada y una ajena en medio");
        TLecturaUnica una(db.get(), {a, b, c});
        EXPECT_EQ(leo(a), en_a);
        EXPECT_EQ(leo({"select count(*) from T"}), "3");
        EXPECT_EQ(leo(c), en_c);
        EXPECT_EQ(leo(b), en_b);
    }
    {
        SCOPED_TRACE("una abierta cuando se abre la siguiente");
        TLecturaUnica una(db.get(), {b, a, c});
        TQndQuery primera(db.get());
        abro_consulta(primera, b);
        EXPECT_EQ(primera.Fields(0).AsString(), "fila 1");
        EXPECT_EQ(leo(a), en_a);
        primera.Next();
        EXPECT_EQ(primera.Fields(0).AsString(), "fila 2");
        EXPECT_EQ(leo(c), en_c);
        primera.Next();
        EXPECT_EQ(primera.Fields(0).AsString(), "fila 3");
    }
    {
        SCOPED_TRACE("una de la lectura anterior cerrada cuando ya se anuncio otra");
        TQndQuery vieja(db.get());
        {
            TLecturaUnica una(db.get(), {b, a});
            abro_consulta(vieja, b);
        }
        TLecturaUnica otra(db.get(), {a, c});
        EXPECT_EQ(vieja.Fields(0).AsString(), "fila 1");
        vieja.Close();
        EXPECT_EQ(leo(a), en_a);
        EXPECT_EQ(leo(c), en_c);
    }
    {
        SCOPED_TRACE("una que falla");
        const QStringList mala{"select * from NO_EXISTE where codigo = 1"};
        TLecturaUnica una(db.get(), {a, mala, c});
        EXPECT_EQ(leo(a), en_a);
        try {
            leo(mala);
            ADD_FAILURE() << "se leyo una tabla que no existe";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains("no_existe", Qt::CaseInsensitive)) << e.what();
        }
        EXPECT_EQ(leo(c), en_c);
    }
    {
        SCOPED_TRACE("tras una escritura retenida");
        TTransaccion t(db.get());
        TLoteEscrituras lote(db.get());
        ejecuto("insert into L values (1, 4, 'fila 4')");
        TLecturaUnica una(db.get(), {b, c});
        EXPECT_EQ(leo(b), en_b + ",fila 4");
        EXPECT_EQ(leo(c), "4");
        t.commit();
    }
    EXPECT_EQ(entero("select count(*) from L"), 4);
}

TEST_P(TransaccionTest, Anidadas)
{
    db->begin();
    db->begin();
    ejecuto("insert into T values (1)");
    db->commit(); // the inner commit does not reach the database
    EXPECT_TRUE(db->en_transaccion());
    EXPECT_EQ(visibles_desde_otra(), 0);
    db->commit();
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(visibles_desde_otra(), 1);

    // a rollback at any depth undoes the whole transaction
    db->begin();
    ejecuto("insert into T values (2)");
    db->begin();
    ejecuto("insert into T values (3)");
    db->rollback();
    EXPECT_THROW(db->commit(), EDatabaseError);
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(entero("select count(*) from T"), 1);

    // commit and rollback outside a transaction do nothing
    EXPECT_NO_THROW(db->commit());
    EXPECT_NO_THROW(db->rollback());
}

TEST_P(TransaccionTest, GuardaQueDeshaceAnteUnaExcepcion)
{
    try {
        TTransaccion t(db.get());
        ejecuto("insert into T values (1)");
        ejecuto("insert into NOEXISTE values (1)");
        t.commit();
    } catch (const EDatabaseError&) {
    }
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(entero("select count(*) from T"), 0);
    {
        TTransaccion t(db.get());
        ejecuto("insert into T values (1)");
        t.commit();
    }
    EXPECT_EQ(visibles_desde_otra(), 1);
}

// A save guard that catches a failure inside someone else's transaction
// does not let that transaction commit what came before and after it: on
// both engines the next statement of the operation fails, naming the save
// that failed, and nothing of it is stored. A guard that succeeds, or one
// outside any transaction, leaves the next transaction free to commit.
TEST_P(TransaccionTest, UnGuardadoAnidadoQueFallaAnulaLaTransaccion)
{
    rechazo_en("T", "update", "old.x = 2");
    ejecuto("insert into T values (2)");
    Mensajes::limpio();
    try {
        TTransaccion t(db.get());
        ejecuto("insert into T values (1)");
        EXPECT_TRUE(guardo("prueba", "Grabo otra fila", [&] { ejecuto("insert into T values (5)"); }));
        EXPECT_FALSE(guardo("prueba", "Grabo la fila 2", [&] { ejecuto("update T set x = 20 where x = 2"); }));
        EXPECT_TRUE(db->en_transaccion());
        ejecuto("insert into T values (3)");
        ADD_FAILURE() << "la transaccion siguio sin la fila que fallo";
        t.commit();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.startsWith("La transacción fue anulada: Grabo la fila 2 (")) << e.what();
        EXPECT_TRUE(e.Message.contains("fila bloqueada")) << e.what();
    }
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(entero("select count(*) from T"), 1);
    EXPECT_EQ(visibles_desde_otra(), 1);
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().first().tipo, Mensajes::Tipo::ErrorSistema);

    // outside a transaction the guard's failure ends only its own save
    EXPECT_FALSE(guardo("prueba", "Grabo la fila 2", [&] { ejecuto("update T set x = 20 where x = 2"); }));
    {
        TTransaccion t(db.get());
        ejecuto("insert into T values (4)");
        EXPECT_NO_THROW(t.commit());
    }
    EXPECT_EQ(visibles_desde_otra(), 2);
}

// A save's writes in a batch (one round trip on a server): on both engines
// they are read back in their order inside the transaction and stored at the
// commit; a write the database refuses fails the reading that carries it, or
// the commit, with the refusal's own error, and nothing of the transaction is
// stored, even when that reading's failure is caught.
TEST_P(TransaccionTest, UnLoteDeEscriturasGuardaEnOrdenYFallaComoCadaUna)
{
    {
        TTransaccion t(db.get());
        TLoteEscrituras lote(db.get());
        ejecuto("insert into T values (1)");
        ejecuto("update T set x = 2 where x = 1");
        ejecuto("delete from T where x = 9");
        ejecuto("insert into T values (3)");
        EXPECT_EQ(entero("select sum(x) from T"), 5);
        ejecuto("insert into T values (4)");
        t.commit();
    }
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(visibles_desde_otra(), 3);
    // the commit that went with the held writes ended the transaction: the
    // connection is back to each statement stored as it runs
    ejecuto("insert into T values (5)");
    EXPECT_EQ(visibles_desde_otra(), 4);
    ejecuto("delete from T where x = 5");

    rechazo_en("T", "update", "old.x = 2");
    enum class Lleva { lectura, commit, sonda };
    const struct {
        const char* caso;
        Lleva lleva;
    } casos[] = {{"refused on the way to a reading", Lleva::lectura},
                 {"refused at the commit", Lleva::commit},
                 {"a probe that catches the reading's failure", Lleva::sonda}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            TTransaccion t(db.get());
            TLoteEscrituras lote(db.get());
            ejecuto("insert into T values (10)");
            ejecuto("update T set x = 20 where x = 2");
            ejecuto("insert into T values (11)");
            if (c.lleva == Lleva::sonda) {
                TQndQuery q(db.get());
                EXPECT_FALSE(pruebo_consulta(q, {"select * from T"}));
            } else if (c.lleva == Lleva::lectura) {
                entero("select count(*) from T");
                ADD_FAILURE() << "la lectura siguio sin la fila que fallo";
            }
            t.commit();
            ADD_FAILURE() << "la transaccion guardo sin la fila que fallo";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains("fila bloqueada")) << e.what();
        }
        EXPECT_FALSE(db->en_transaccion());
        EXPECT_EQ(entero("select count(*) from T"), 3);
        EXPECT_EQ(visibles_desde_otra(), 3);
    }

    // one record's save inside a command over many: its refused write fails
    // its own commit, where the record is named, not the next record's
    // statement; and the command stores nothing
    bool fallo_el_suyo = false;
    try {
        TTransaccion comando(db.get());
        ejecuto("insert into T values (12)");
        try {
            TTransaccion guardado(db.get());
            TLoteEscrituras lote(db.get());
            ejecuto("update T set x = 20 where x = 2");
            guardado.commit();
        } catch (const EDatabaseError& e) {
            fallo_el_suyo = true;
            EXPECT_TRUE(e.Message.contains("fila bloqueada")) << e.what();
        }
        EXPECT_TRUE(db->en_transaccion());
        comando.commit();
        ADD_FAILURE() << "el comando guardo sin el guardado que fallo";
    } catch (const EDatabaseError&) {
    }
    EXPECT_TRUE(fallo_el_suyo) << "el guardado rechazado no fallo en su propio commit";
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(visibles_desde_otra(), 3);
}

// A held write that fails for a reason of the database's own (not a rule's
// refusal) is named in the error as the program wrote it, even once its
// shape runs as a prepared statement on the server.
TEST_P(TransaccionTest, UnaEscrituraRetenidaQueFallaSeNombraComoSeEscribio)
{
    ejecuto("create unique index TX on T (x)");
    for (int x = 1; x <= 3; ++x) {
        TTransaccion t(db.get());
        TLoteEscrituras lote(db.get());
        ejecuto(QStringLiteral("insert into T values (%1)").arg(x));
        t.commit();
    }
    try {
        TTransaccion t(db.get());
        TLoteEscrituras lote(db.get());
        ejecuto("insert into T values (2)");
        t.commit();
        ADD_FAILURE() << "se guardo una clave repetida";
    } catch (const EDatabaseError& e) {
        if (es_postgres())
            EXPECT_TRUE(e.Message.contains("insert into T values (2)")) << e.what();
        EXPECT_FALSE(e.Message.contains("EXECUTE", Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_EQ(visibles_desde_otra(), 3);
}

// A save that began its own transaction without a transaction object and
// failed half-way leaves the connection at the guard as it found it: what it
// wrote is rolled back and the next save commits, on both engines. Inside
// someone else's transaction, that one is voided as well.
TEST_P(TransaccionTest, UnGuardadoQueDejaSuTransaccionAbiertaLaDeshace)
{
    rechazo_en("T", "update", "old.x = 2");
    ejecuto("insert into T values (2)");
    auto a_medias = [&] {
        db->begin();
        ejecuto("insert into T values (7)");
        db->begin();
        ejecuto("update T set x = 20 where x = 2");
        db->commit();
        db->commit();
    };
    Mensajes::limpio();
    EXPECT_FALSE(guardo("prueba", "Grabo a medias", a_medias));
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(entero("select count(*) from T"), 1);
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_TRUE(Mensajes::mostrados().first().texto.contains("fila bloqueada"));
    {
        TTransaccion t(db.get());
        ejecuto("insert into T values (4)");
        EXPECT_NO_THROW(t.commit());
    }
    EXPECT_EQ(visibles_desde_otra(), 2);

    TTransaccion exterior(db.get());
    ejecuto("insert into T values (5)");
    EXPECT_FALSE(guardo("prueba", "Grabo a medias", a_medias));
    EXPECT_EQ(db->nivel_transaccion(), 1);
    EXPECT_THROW(exterior.commit(), EDatabaseError);
    EXPECT_FALSE(db->en_transaccion());
    EXPECT_EQ(visibles_desde_otra(), 2);
}

// ---------------------------------------------------------------- SQL text procedures

TEST(TextoSql, Casos)
{
    struct Caso {
        QString texto;
        bool sin_comillas, recortar;
        QString esperado;
    };
    const Caso casos[] = {
        {QStringLiteral("  O'Brien \"el\" `x`  "), true, true, QStringLiteral("'OBrien  el  x'")},
        {QStringLiteral("  O'Brien \"el\"  "), false, false, QStringLiteral("'  OBrien \"el\"  '")},
        {QStringLiteral("  a\"b  "), true, false, QStringLiteral("'  a b  '")},
        {QStringLiteral("\t a \r\n"), false, true, QStringLiteral("'a'")},
        {QStringLiteral("   "), true, true, QStringLiteral("'   '")}, // only blanks: kept untrimmed
        {QString(), true, true, QStringLiteral("''")},
        {QStringLiteral("''"), true, true, QStringLiteral("''")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(texto_sql(c.texto, c.sin_comillas, c.recortar), c.esperado) << c.texto.toStdString();
    EXPECT_EQ(espacios_a_ceros_sql(QStringLiteral("  12 3 ")), QStringLiteral("0012030"));
}
