// Several stations of one office on one database: the station set-up script
// against the test server, the start-up refusals, two program processes
// drawing keys and numbers at once, and catalogues seen fresh across stations.
//
// The second station is this same test program started again with
// --gtest_filter=OficinaOtraEstacion.<work> and the station's work named in the
// environment; run alone, those tests are skipped.

#include "../records/test_conocimiento_comun.h"

#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "Obj_DataSet.h"
#include "cou_numeracion.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"
#include "tablas.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTextStream>

namespace korvanda::prueba {
namespace {

const char* const var_trabajo = "KORVANDA_ESTACION_TRABAJO";
const char* const var_alias = "KORVANDA_ESTACION_ALIAS";
const char* const var_odbcini = "KORVANDA_ESTACION_ODBCINI";
const char* const var_marca = "KORVANDA_ESTACION_MARCA";

constexpr int guias_por_estacion = 200;

// Starts this test program as another station doing `trabajo` on the alias.
std::unique_ptr<QProcess> otra_estacion(const QString& trabajo, const QString& alias, const QString& marca)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(var_trabajo), trabajo);
    env.insert(QLatin1String(var_alias), alias);
    env.insert(QLatin1String(var_odbcini), qEnvironmentVariable("ODBCINI"));
    env.insert(QLatin1String(var_marca), marca);
    p->setProcessEnvironment(env);
    p->setProgram(QCoreApplication::applicationFilePath());
    // only the one test of this work: the output of a skipped one would make
    // the first station's test read as skipped
    p->setArguments({QStringLiteral("--gtest_filter=OficinaOtraEstacion.") + trabajo});
    p->start();
    return p;
}

// Waits for a station; its exit code and what it wrote.
struct Fin {
    int codigo = -1;
    QString salida;
};
Fin espero(QProcess& p)
{
    Fin f;
    if (!p.waitForFinished(280000)) {
        p.kill();
        p.waitForFinished();
        f.salida = QStringLiteral("la estacion no termino");
        return f;
    }
    f.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    f.salida = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return f;
}

// The other station's connection, on the data sources of the station that started it.
std::unique_ptr<DBConn> conexion_de_estacion()
{
    qputenv("ODBCINI", qgetenv(var_odbcini));
    auto db = std::make_unique<DBConn>();
    TDBParameters p;
    p.Alias = qEnvironmentVariable(var_alias);
    p.Tipo = TDBAccess::BDFireDac;
    if (!db->Connect(p))
        return nullptr;
    return db;
}

bool soy_otra_estacion(const char* trabajo)
{
    return qEnvironmentVariable(var_trabajo) == QLatin1String(trabajo);
}

} // namespace

// ---------------------------------------------------------------- the other station

TEST(OficinaOtraEstacion, GuardoGuiasYPidoNumeros)
{
    if (!soy_otra_estacion("GuardoGuiasYPidoNumeros"))
        GTEST_SKIP() << "solo como otra estacion";
    auto db = conexion_de_estacion();
    ASSERT_TRUE(db);
    g::base_datos = db.get();
    __conocimiento c(db.get(), true);
    __numeros numeros(db.get());
    const QString marca = qEnvironmentVariable(var_marca);
    QTextStream out(stdout);
    // each waybill's key and each message number, one line each, for the first station to check
    for (int i = 0; i < guias_por_estacion; ++i) {
        lleno(c, 0, marca + QString::number(i), 2);
        const int id = c.salvo();
        ASSERT_GT(id, 0) << Mensajes::textos().join(QLatin1Char('\n')).toStdString();
        const int numero = numeros.doy_nuevo_numero();
        out << "guia " << id << ' ' << marca << i << "\nnumero " << numero << '\n';
    }
    out.flush();
    g::base_datos = nullptr;
}

TEST(OficinaOtraEstacion, AgregoMonedaYPais)
{
    if (!soy_otra_estacion("AgregoMonedaYPais"))
        GTEST_SKIP() << "solo como otra estacion";
    auto db = conexion_de_estacion();
    ASSERT_TRUE(db);
    TQndQuery q(db.get());
    ejecuto_sentencia(q, {QStringLiteral("insert into MONEDAS (codigo, moneda) values (991, 'CORONA DE PRUEBA')")});
    ASSERT_TRUE(marco_cambio_tabla(db.get(), QStringLiteral("MONEDAS")));
    ejecuto_sentencia(q, {QStringLiteral("insert into PAISES (codigo, nombre) values (992, 'PAIS DE PRUEBA')")});
    ASSERT_TRUE(marco_cambio_tabla(db.get(), QStringLiteral("PAISES")));
}

// ---------------------------------------------------------------- two stations

class Estaciones : public PruebaBaseNueva {};
KORVANDA_MOTORES(Estaciones);

TEST_P(Estaciones, DosProcesosGuardanGuiasYPidenNumerosSinRepetir)
{
    auto a = otra_estacion(QStringLiteral("GuardoGuiasYPidoNumeros"), alias, QStringLiteral("A-"));
    auto b = otra_estacion(QStringLiteral("GuardoGuiasYPidoNumeros"), alias, QStringLiteral("B-"));
    const Fin fa = espero(*a), fb = espero(*b);
    ASSERT_EQ(fa.codigo, 0) << fa.salida.toStdString();
    ASSERT_EQ(fb.codigo, 0) << fb.salida.toStdString();

    QSet<int> ids, numeros;
    QHash<int, QString> guia_de;
    int lineas_guia = 0, lineas_numero = 0;
    for (const QString& salida : {fa.salida, fb.salida}) {
        for (const QString& l : salida.split(QLatin1Char('\n'))) {
            const QStringList c = l.split(QLatin1Char(' '));
            if (c.size() == 3 && c[0] == QLatin1String("guia")) {
                ++lineas_guia;
                ids.insert(c[1].toInt());
                guia_de.insert(c[1].toInt(), c[2]);
            } else if (c.size() == 2 && c[0] == QLatin1String("numero")) {
                ++lineas_numero;
                numeros.insert(c[1].toInt());
            }
        }
    }
    ASSERT_EQ(lineas_guia, 2 * guias_por_estacion);
    ASSERT_EQ(lineas_numero, 2 * guias_por_estacion);
    EXPECT_EQ(ids.size(), 2 * guias_por_estacion);
    EXPECT_EQ(numeros.size(), 2 * guias_por_estacion);
    EXPECT_FALSE(ids.contains(0));
    EXPECT_FALSE(numeros.contains(0));

    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 2 * guias_por_estacion);
    EXPECT_EQ(entero("select count(distinct id) from CONOCIMIENTOS"), 2 * guias_por_estacion);
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 2 * guias_por_estacion);
    // every waybill whole: its own number on its own key, and both rows of each list
    TQndQuery q(db.get());
    abro_consulta(q, {QStringLiteral("select id, numero from CONOCIMIENTOS")});
    int revisadas = 0;
    for (; !q.Eof(); q.Next(), ++revisadas)
        EXPECT_EQ(q.FieldByName("numero").AsString(), guia_de.value(q.FieldByName("id").AsInteger()));
    q.Close();
    EXPECT_EQ(revisadas, 2 * guias_por_estacion);
    for (const QString& tabla : tablas_hijas()) {
        const QString clave = tabla == QLatin1String("PARTIDAS_ARANC") ? QStringLiteral("idConoc") : QStringLiteral("idCono");
        EXPECT_EQ(entero(QStringLiteral("select count(*) from ") + tabla), 2 * 2 * guias_por_estacion) << tabla.toStdString();
        EXPECT_EQ(entero(QStringLiteral("select count(*) from (select ") + clave + QStringLiteral(" from ") + tabla
                         + QStringLiteral(" group by ") + clave + QStringLiteral(" having count(*) <> 2) x")),
                  0)
            << tabla.toStdString();
    }
}

TEST_P(Estaciones, UnaMonedaYUnPaisAgregadosEnOtraEstacionSeOfrecenSinReiniciar)
{
    Tmonedas monedas(db.get(), false);
    TPaises paises(db.get());
    QComboBox combo_monedas, combo_paises;
    monedas.cargo_combo(&combo_monedas);
    paises.cargo_combo(&combo_paises);
    ASSERT_GT(combo_monedas.count(), 0);
    ASSERT_GT(combo_paises.count(), 0);
    EXPECT_EQ(combo_monedas.findText("CORONA DE PRUEBA"), -1);
    EXPECT_EQ(combo_paises.findText("PAIS DE PRUEBA"), -1);

    auto otra = otra_estacion(QStringLiteral("AgregoMonedaYPais"), alias, {});
    const Fin f = espero(*otra);
    ASSERT_EQ(f.codigo, 0) << f.salida.toStdString();

    monedas.cargo_combo(&combo_monedas);
    paises.cargo_combo(&combo_paises);
    const int m = combo_monedas.findText("CORONA DE PRUEBA");
    ASSERT_NE(m, -1);
    EXPECT_EQ(combo_monedas.itemData(m).toInt(), 991);
    const int p = combo_paises.findText("PAIS DE PRUEBA");
    ASSERT_NE(p, -1);
    EXPECT_EQ(combo_paises.itemData(p).toInt(), 992);
    EXPECT_EQ(monedas.doy_codigo("CORONA DE PRUEBA"), 991);
    EXPECT_EQ(paises.doy_nombre(992), "PAIS DE PRUEBA");
}

// ---------------------------------------------------------------- start-up refusals

class ArranqueRechazado : public BaseDePrueba {
protected:
    // The start form on an alias: its exit code, with the message it showed.
    int arranco(const QString& con_alias)
    {
        Mensajes::limpio();
        Tt t({QStringLiteral("/ALIAS=") + con_alias});
        const int r = t.FormCreate();
        if (r == 0)
            destruyo_objetos_globales();
        return r;
    }
    void espero_rechazo(const QString& con_alias)
    {
        EXPECT_EQ(arranco(con_alias), 1);
        ASSERT_FALSE(Mensajes::textos().isEmpty());
        EXPECT_TRUE(Mensajes::textos().constLast().startsWith(QStringLiteral("No se Conecto a base de datos - Alias: ")
                                                              + con_alias.toUpper()))
            << Mensajes::textos().constLast().toStdString();
    }
};
KORVANDA_MOTORES(ArranqueRechazado);

TEST_P(ArranqueRechazado, UnaBaseDeOtroProgramaQuedaComoEstaba)
{
    ejecuto("create table FACTURAS (numero integer, cliente varchar(40))");
    espero_rechazo(alias);
    EXPECT_EQ(entero(es_postgres()
                         ? "select count(*) from information_schema.tables where table_schema = current_schema()"
                         : "select count(*) from sqlite_master where type = 'table'"),
              1);
    // an empty database is a new office's: the schema is built
    ejecuto("drop table FACTURAS");
    EXPECT_EQ(arranco(alias), 0);
    EXPECT_EQ(entero("select count(*) from CONFIG01"), 1);
}

TEST_P(ArranqueRechazado, UnControladorQueNoExiste)
{
    const QString otro = alias + QStringLiteral("_sin_controlador");
    registro_origen(otro, {QStringLiteral("Driver=Controlador Que No Existe"), QStringLiteral("Database=x")});
    espero_rechazo(otro);
}

TEST_P(ArranqueRechazado, UnServidorQueNoResponde)
{
    if (!es_postgres())
        GTEST_SKIP() << "solo un servidor";
    // a port where nothing listens
    const QString otro = alias + QStringLiteral("_caido");
    registro_origen(otro, {QStringLiteral("Driver=PostgreSQL Unicode"), QStringLiteral("Servername=127.0.0.1"),
                           QStringLiteral("Port=1"), QStringLiteral("Database=") + alias, QStringLiteral("Username=postgres")});
    espero_rechazo(otro);
}

// ---------------------------------------------------------------- the station set-up script

class ScriptOficina : public BaseDePrueba {
protected:
    struct Corrida {
        int codigo = -1;
        QString salida;
    };
    // Runs the script as a station would, on this test's odbc.ini and password file.
    Corrida corro(const QStringList& argumentos, const QString& clave)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ODBCINI"), qEnvironmentVariable("ODBCINI"));
        env.insert(QStringLiteral("PGPASSFILE"), pgpass());
        env.insert(QStringLiteral("KORVANDA_PG_HOST"), qEnvironmentVariable("KORVANDA_PG_HOST", QStringLiteral("127.0.0.1")));
        env.insert(QStringLiteral("KORVANDA_PG_PORT"), qEnvironmentVariable("KORVANDA_PG_PORT"));
        env.insert(QStringLiteral("KORVANDA_PG_PASSWORD"), clave);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(KORVANDA_SOURCE_DIR "/scripts/oficina-postgres.sh")} + argumentos);
        Corrida c;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return c;
        }
        c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        c.salida = QString::fromUtf8(p.readAll());
        return c;
    }
    static QString pgpass()
    {
        static const QString archivo = carpeta_prueba() + QStringLiteral("/pgpass");
        return archivo;
    }
    static QString odbc_ini()
    {
        QFile f(qEnvironmentVariable("ODBCINI"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    int arranco(const QString& con_alias)
    {
        Mensajes::limpio();
        Tt t({QStringLiteral("/ALIAS=") + con_alias});
        const int r = t.FormCreate();
        if (r == 0)
            destruyo_objetos_globales();
        return r;
    }
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!es_postgres())
            GTEST_SKIP() << "la oficina en un servidor PostgreSQL";
        qputenv("PGPASSFILE", pgpass().toLocal8Bit());
    }
};
KORVANDA_MOTORES(ScriptOficina);

TEST_P(ScriptOficina, DosVecesRegistraUnOrigenYElProgramaConstruyeLaBase)
{
    // a database the script creates itself
    const QString base = alias + QStringLiteral("_oficina");
    const QString origen = alias.toUpper() + QStringLiteral("_OFICINA");
    const Corrida primera = corro({QStringLiteral("127.0.0.1"), base, QStringLiteral("postgres"), origen}, {});
    ASSERT_EQ(primera.codigo, 0) << primera.salida.toStdString();
    EXPECT_TRUE(primera.salida.contains(QStringLiteral("Base de datos ") + base + QStringLiteral(" creada"))) << primera.salida.toStdString();
    const QString ini_despues = odbc_ini();

    const Corrida segunda = corro({QStringLiteral("127.0.0.1"), base, QStringLiteral("postgres"), origen}, {});
    ASSERT_EQ(segunda.codigo, 0) << segunda.salida.toStdString();
    EXPECT_FALSE(segunda.salida.contains(QStringLiteral("creada"))) << segunda.salida.toStdString();
    EXPECT_EQ(odbc_ini(), ini_despues);
    EXPECT_EQ(odbc_ini().count(QStringLiteral("[") + origen + QStringLiteral("]")), 1);
    EXPECT_EQ(descripcion_origen(origen), QStringLiteral("PostgreSQL Unicode"));

    // the station starts on it: the first start builds the schema
    EXPECT_EQ(arranco(origen), 0) << Mensajes::textos().join(QLatin1Char('\n')).toStdString();
    {
        DBConn c;
        TDBParameters p;
        p.Alias = origen;
        ASSERT_TRUE(c.Connect(p)) << c.UltimoError.toStdString();
        TQndQuery q(&c);
        ASSERT_TRUE(abro_consulta(q, {QStringLiteral("select ult_act from CONFIG01")}));
        EXPECT_EQ(q.FieldByName("ult_act").AsInteger(), version_ultima);
        q.Close();
        EXPECT_TRUE(abro_consulta(q, {QStringLiteral("select count(*) as n from PAISES")}));
        EXPECT_GT(q.FieldByName("n").AsInteger(), 200);
    }
    borro_base(Motor::PostgreSQL, base);
}

TEST_P(ScriptOficina, UnaClaveEquivocadaDaElMensajeDeInicioYCodigo1)
{
    // the test server lets every role in without a password except this one
    const QString rol = QStringLiteral("korvanda_con_clave");
    if (entero("select count(*) from pg_hba_file_rules where '" + rol + "' = any(user_name) and auth_method <> 'trust'") == 0)
        GTEST_SKIP() << "el servidor de prueba no pide clave a " << rol.toStdString();
    try {
        ejecuto("create role " + rol + " login password 'clave-buena'");
    } catch (const EDatabaseError&) {
        // made by an earlier test: only its password is set again
        ejecuto("alter role " + rol + " login password 'clave-buena'");
    }
    const QString origen = alias.toUpper() + QStringLiteral("_CLAVE");
    const QStringList args{QStringLiteral("--sin-crear"), QStringLiteral("127.0.0.1"), alias, rol, origen};

    // the script itself refuses a wrong password and registers nothing
    const Corrida mala = corro(args, QStringLiteral("clave-mala"));
    EXPECT_EQ(mala.codigo, 1) << mala.salida.toStdString();
    EXPECT_FALSE(odbc_ini().contains(QStringLiteral("[") + origen + QStringLiteral("]")));

    const Corrida buena = corro(args, QStringLiteral("clave-buena"));
    ASSERT_EQ(buena.codigo, 0) << buena.salida.toStdString();
    {
        // the password the station keeps lets it in
        DBConn c;
        TDBParameters p;
        p.Alias = origen;
        EXPECT_TRUE(c.Connect(p)) << c.UltimoError.toStdString();
    }

    // the password changes on the server: the station's start-up is refused
    ejecuto("alter role " + rol + " password 'otra-clave'");
    EXPECT_EQ(arranco(origen), 1);
    ASSERT_FALSE(Mensajes::textos().isEmpty());
    EXPECT_EQ(Mensajes::textos().constLast(), QStringLiteral("No se Conecto a base de datos - Alias: ") + origen);
}

} // namespace korvanda::prueba
