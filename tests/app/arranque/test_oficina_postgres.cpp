// Several stations of one office on one database: the station set-up script
// against the test server, the start-up refusals, two program processes
// drawing keys and numbers at once (for a while: KORVANDA_ESTACIONES_SEGUNDOS
// seconds, 5 when unset), catalogues seen fresh across stations, and a
// program whose file dialogs list its SQLite database's folder while another
// program works on the file.
//
// The second station is this same test program started again with
// --gtest_filter=OficinaOtraEstacion.<work> and the station's work named in the
// environment; run alone, those tests are skipped.

#include "../records/test_conocimiento_comun.h"

#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "MotorSqlite.h"
#include "Obj_DataSet.h"
#include "Ventanas.h"
#include "cou_numeracion.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"
#include "tablas.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <iostream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvanda::prueba {
namespace {

const char* const var_trabajo = "KORVANDA_ESTACION_TRABAJO";
const char* const var_alias = "KORVANDA_ESTACION_ALIAS";
const char* const var_odbcini = "KORVANDA_ESTACION_ODBCINI";
const char* const var_marca = "KORVANDA_ESTACION_MARCA";
// a station that saves for so many seconds instead of guias_por_estacion waybills
const char* const var_segundos = "KORVANDA_ESTACION_SEGUNDOS";

constexpr int guias_por_estacion = 200;

// Starts this test program as another station doing `trabajo` on the alias.
std::unique_ptr<QProcess> otra_estacion(const QString& trabajo, const QString& alias, const QString& marca,
                                        int segundos = 0)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(var_trabajo), trabajo);
    env.insert(QLatin1String(var_alias), alias);
    env.insert(QLatin1String(var_odbcini), qEnvironmentVariable("ODBCINI"));
    env.insert(QLatin1String(var_marca), marca);
    env.insert(QLatin1String(var_segundos), QString::number(segundos));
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
    const qint64 segundos = qEnvironmentVariableIntValue(var_segundos);
    QElapsedTimer reloj;
    reloj.start();
    QTextStream out(stdout);
    // each waybill's key and each message number, one line each, for the first
    // station to check; a save the other station held up past the time-out
    // counts only when it failed with the message a user would see
    for (int i = 0; segundos > 0 ? reloj.elapsed() < 1000 * segundos : i < guias_por_estacion; ++i) {
        lleno(c, 0, marca + QString::number(i), 2);
        Mensajes::limpio();
        const int id = c.salvo();
        if (id <= 0 && segundos > 0 && Mensajes::textos().join(QLatin1Char('\n')).contains(QLatin1String("database is locked"))) {
            out << "bloqueada " << marca << i << '\n';
            continue;
        }
        ASSERT_GT(id, 0) << Mensajes::textos().join(QLatin1Char('\n')).toStdString();
        out << "guia " << id << ' ' << marca << i << '\n';
        try {
            out << "numero " << numeros.doy_nuevo_numero() << '\n';
        } catch (const EDatabaseError& e) {
            if (segundos <= 0 || !e.Message.contains(QLatin1String("database is locked")))
                throw;
            out << "bloqueado numero\n";
        }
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

namespace {

// What the stations said they stored, and the saves refused as locked.
struct Dicho {
    QHash<int, QString> guia_de; // key -> waybill number
    QSet<int> numeros;
    int lineas_guia = 0, lineas_numero = 0;
    QStringList bloqueadas;
};

Dicho leo_estaciones(const QList<Fin>& fines)
{
    Dicho d;
    for (const Fin& f : fines) {
        for (const QString& l : f.salida.split(QLatin1Char('\n'))) {
            const QStringList c = l.split(QLatin1Char(' '));
            if (c.size() == 3 && c[0] == QLatin1String("guia")) {
                ++d.lineas_guia;
                d.guia_de.insert(c[1].toInt(), c[2]);
            } else if (c.size() == 2 && c[0] == QLatin1String("numero")) {
                ++d.lineas_numero;
                d.numeros.insert(c[1].toInt());
            } else if (c.size() == 2 && c[0].startsWith(QLatin1String("bloquead"))) {
                d.bloqueadas << l;
            }
        }
    }
    return d;
}

} // namespace

class Estaciones : public PruebaBaseNueva {
protected:
    // Every waybill a station said it saved is stored once, whole, under its
    // own key, every message number drawn once; a save refused as locked left
    // nothing behind.
    void compruebo_guardado(const Dicho& d)
    {
        const int guias = d.lineas_guia;
        EXPECT_EQ(d.guia_de.size(), guias) << "claves repetidas";
        EXPECT_EQ(d.numeros.size(), d.lineas_numero) << "números repetidos";
        EXPECT_FALSE(d.guia_de.contains(0));
        EXPECT_FALSE(d.numeros.contains(0));

        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), guias);
        EXPECT_EQ(entero("select count(distinct id) from CONOCIMIENTOS"), guias);
        EXPECT_EQ(entero("select count(*) from NUMERACION"), d.lineas_numero);
        // every waybill whole: its own number on its own key, and both rows of each list
        TQndQuery q(db.get());
        abro_consulta(q, {QStringLiteral("select id, numero from CONOCIMIENTOS")});
        int revisadas = 0;
        for (; !q.Eof(); q.Next(), ++revisadas)
            EXPECT_EQ(q.FieldByName("numero").AsString(), d.guia_de.value(q.FieldByName("id").AsInteger()));
        q.Close();
        EXPECT_EQ(revisadas, guias);
        for (const QString& tabla : tablas_hijas()) {
            const QString clave = tabla == QLatin1String("PARTIDAS_ARANC") ? QStringLiteral("idConoc") : QStringLiteral("idCono");
            EXPECT_EQ(entero(QStringLiteral("select count(*) from ") + tabla), 2 * guias) << tabla.toStdString();
            EXPECT_EQ(entero(QStringLiteral("select count(*) from (select ") + clave + QStringLiteral(" from ") + tabla
                             + QStringLiteral(" group by ") + clave + QStringLiteral(" having count(*) <> 2) x")),
                      0)
                << tabla.toStdString();
        }
        for (const QString& l : d.bloqueadas) {
            if (!l.startsWith(QLatin1String("bloqueada ")))
                continue;
            const QString numero = l.section(QLatin1Char(' '), 1);
            EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS where numero = '") + numero + QStringLiteral("'")), 0)
                << numero.toStdString();
        }
    }
};
KORVANDA_MOTORES(Estaciones);

TEST_P(Estaciones, DosProcesosGuardanGuiasYPidenNumerosSinRepetir)
{
    auto a = otra_estacion(QStringLiteral("GuardoGuiasYPidoNumeros"), alias, QStringLiteral("A-"));
    auto b = otra_estacion(QStringLiteral("GuardoGuiasYPidoNumeros"), alias, QStringLiteral("B-"));
    const Fin fa = espero(*a), fb = espero(*b);
    ASSERT_EQ(fa.codigo, 0) << fa.salida.toStdString();
    ASSERT_EQ(fb.codigo, 0) << fb.salida.toStdString();

    const Dicho d = leo_estaciones({fa, fb});
    ASSERT_EQ(d.lineas_guia, 2 * guias_por_estacion);
    ASSERT_EQ(d.lineas_numero, 2 * guias_por_estacion);
    compruebo_guardado(d);
}

// Both stations save without a pause for a while. A save may fail only with
// "database is locked", and then stores nothing.
TEST_P(Estaciones, DosProcesosGuardanGuiasALaVezDuranteUnRato)
{
    const int segundos = qEnvironmentVariableIsSet("KORVANDA_ESTACIONES_SEGUNDOS")
        ? qEnvironmentVariableIntValue("KORVANDA_ESTACIONES_SEGUNDOS")
        : 5;
    auto a = otra_estacion(QStringLiteral("GuardoGuiasYPidoNumeros"), alias, QStringLiteral("A-"), segundos);
    auto b = otra_estacion(QStringLiteral("GuardoGuiasYPidoNumeros"), alias, QStringLiteral("B-"), segundos);
    const Fin fa = espero(*a), fb = espero(*b);
    ASSERT_EQ(fa.codigo, 0) << fa.salida.toStdString();
    ASSERT_EQ(fb.codigo, 0) << fb.salida.toStdString();

    const Dicho de_a = leo_estaciones({fa}), de_b = leo_estaciones({fb}), d = leo_estaciones({fa, fb});
    std::cout << "en " << segundos << " s: A guardó " << de_a.lineas_guia << " guías (" << de_a.bloqueadas.size()
              << " bloqueadas), B " << de_b.lineas_guia << " (" << de_b.bloqueadas.size() << " bloqueadas)" << std::endl;
    // both stations got their turns
    EXPECT_GT(de_a.lineas_guia, 0);
    EXPECT_GT(de_b.lineas_guia, 0);
    compruebo_guardado(d);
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

// ---------------------------------------------------------------- the database's folder in a file dialog

namespace {

// A station driven step by step says what it did on a line of its own and
// waits for a line before its next step.
void digo(const QString& linea)
{
    std::cout << linea.toStdString() << std::endl;
}

bool espero_siguiente_paso()
{
    std::string linea;
    return bool(std::getline(std::cin, linea));
}

void doy_siguiente_paso(QProcess& p)
{
    p.write("sigue\n");
    p.waitForBytesWritten(5000);
}

// The next line the station says that starts with `prefijo`; the empty text
// when it ends or says nothing of the kind within a minute. Everything it
// says goes into `salida` too, for a failure's message.
QString espero_linea(QProcess& p, const QString& prefijo, std::string& salida)
{
    QElapsedTimer reloj;
    reloj.start();
    for (;;) {
        while (p.canReadLine()) {
            const QByteArray linea = p.readLine();
            salida += linea.toStdString();
            if (linea.startsWith(prefijo.toUtf8()))
                return QString::fromUtf8(linea).trimmed();
        }
        if (p.state() == QProcess::NotRunning || reloj.elapsed() > 60000) {
            salida += p.readAllStandardError().toStdString();
            return {};
        }
        p.waitForReadyRead(200);
    }
}

// The POSIX locks the process `pid` holds on the file, as the kernel lists them.
QStringList cerrojos(qint64 pid, const QString& archivo)
{
    struct stat st {};
    if (::stat(QFile::encodeName(archivo).constData(), &st) != 0)
        return {};
    const QString dispositivo = QStringLiteral("%1:%2:%3")
                                    .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                                    .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                                    .arg(quint64(st.st_ino));
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList r;
    for (const QByteArray& linea : f.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 1234 fe:00:5678 128 128", with "->" after the number of a waiting one
        QStringList c = QString::fromLatin1(linea).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        c.removeAll(QStringLiteral("->"));
        if (c.size() >= 6 && c[4] == QString::number(pid) && c[5] == dispositivo)
            r << QString::fromLatin1(linea);
    }
    return r;
}

// Another program on the file, as sqlite3 in a terminal: runs `escritura`
// when given, then answers the first value `lectura` reads, and closes.
QString de_afuera(const QString& archivo, const char* lectura, const char* escritura = nullptr)
{
    sqlite3* otro = nullptr;
    QString r;
    if (sqlite3_open_v2(archivo.toUtf8().constData(), &otro, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        r = QStringLiteral("no abre: ") + QString::fromUtf8(sqlite3_errmsg(otro));
    } else {
        sqlite3_busy_timeout(otro, 5000);
        char* error = nullptr;
        sqlite3_stmt* st = nullptr;
        if (escritura && sqlite3_exec(otro, escritura, nullptr, nullptr, &error) != SQLITE_OK) {
            r = QStringLiteral("no escribe: ") + QString::fromUtf8(error);
            sqlite3_free(error);
        } else if (sqlite3_prepare_v2(otro, lectura, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        } else {
            r = QStringLiteral("no lee: ") + QString::fromUtf8(sqlite3_errmsg(otro));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(otro);
    return r;
}

// The names a file dialog lists in its folder, once every name of `esperados`
// is among them (or ten seconds went by), each row asked for what the user
// sees of it: icon, name, size, type and date.
QStringList nombres_listados(QFileDialog* d, const QStringList& esperados)
{
    auto* modelo = d ? d->findChild<QFileSystemModel*>() : nullptr;
    QStringList nombres;
    if (!modelo)
        return nombres;
    QElapsedTimer reloj;
    reloj.start();
    for (;;) {
        const QModelIndex raiz = modelo->index(d->directory().absolutePath());
        nombres.clear();
        for (int f = 0; f < modelo->rowCount(raiz); ++f) {
            for (int columna = 0; columna < modelo->columnCount(raiz); ++columna)
                modelo->index(f, columna, raiz).data(Qt::DecorationRole);
            for (int columna = 0; columna < modelo->columnCount(raiz); ++columna)
                modelo->index(f, columna, raiz).data();
            nombres << modelo->index(f, 0, raiz).data().toString();
        }
        const bool todos = std::all_of(esperados.begin(), esperados.end(), [&](const QString& n) { return nombres.contains(n); });
        if (todos || reloj.elapsed() > 10000)
            break;
        QTest::qWait(20);
    }
    d->grab();
    return nombres;
}

} // namespace

// The program on its SQLite database: the folder browser and the open-file
// dialog show the database's folder, then it saves waybills until it is
// killed. It says what each dialog listed and the key and number of each
// waybill it saved, and waits for a line after each of them.
TEST(OficinaOtraEstacion, MiroLaCarpetaDeLaBaseYGuardo)
{
    if (!soy_otra_estacion("MiroLaCarpetaDeLaBaseYGuardo"))
        GTEST_SKIP() << "solo como otra estacion";
    auto db = conexion_de_estacion();
    ASSERT_TRUE(db);
    g::base_datos = db.get();
    const QFileInfo base(lee_origen_sqlite(qEnvironmentVariable(var_alias)).archivo);
    const QString carpeta = base.absolutePath();

    // the dialogs are shown, as to a user, and answered as windows
    Mensajes::automatico(false);
    {
        QStringList listado;
        RespondoVentana ventana(QStringLiteral("elijo_carpeta"), [&](QDialog* d) {
            listado = nombres_listados(qobject_cast<QFileDialog*>(d), {QStringLiteral("respaldos")});
        });
        QString elegida = carpeta;
        Mensajes::elijo_carpeta(QStringLiteral("Seleccione Directorio"), elegida);
        digo(QStringLiteral("dialogo elijo_carpeta ") + listado.join(QLatin1Char('|')));
    }
    ASSERT_TRUE(espero_siguiente_paso());
    {
        const QString todos = QStringLiteral("Todos los archivos (*)");
        const QString nombre = base.fileName();
        QStringList listado;
        RespondoVentana ventana(QStringLiteral("elijo_archivo"), [&](QDialog* d) {
            auto* dialogo = qobject_cast<QFileDialog*>(d);
            if (!dialogo)
                return;
            // the certificates' filter first, then every file, as a user looking for one
            dialogo->selectNameFilter(todos);
            listado = nombres_listados(dialogo, {nombre, nombre + QStringLiteral("-wal"), nombre + QStringLiteral("-shm")});
        });
        QString elegido = carpeta;
        Mensajes::elijo_archivo(QStringLiteral("Importar Certificado"),
                                QStringLiteral("Certificados (*.pfx *.p12);;") + todos, elegido);
        digo(QStringLiteral("dialogo elijo_archivo ") + listado.join(QLatin1Char('|')));
    }
    Mensajes::automatico(true);
    ASSERT_TRUE(espero_siguiente_paso());

    __conocimiento c(db.get(), true);
    const QString marca = qEnvironmentVariable(var_marca);
    for (int i = 1;; ++i) {
        lleno(c, 0, marca + QString::number(i), 2);
        const int id = c.salvo();
        digo(QStringLiteral("guardada %1 %2").arg(id).arg(c.numero));
        ASSERT_GT(id, 0) << Mensajes::textos().join(QLatin1Char('\n')).toStdString();
        if (!espero_siguiente_paso())
            break;
    }
    g::base_datos = nullptr;
}

// A program's file dialogs list the folder of its SQLite database (with a
// certificate, a folder of copies and a link to the database beside it) while
// the file is in write-ahead-log mode. The program keeps its locks on the
// file; another program reads and writes the file beside it and closes; the
// program's saves before and after are seen by the other program and outlive
// the program's kill, and the file is sound.
class BaseSqliteCompartida : public PruebaBaseNueva {
protected:
    void SetUp() override
    {
        PruebaBaseNueva::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (es_postgres())
            GTEST_SKIP() << "una base en un archivo SQLite";
    }
};
KORVANDA_MOTORES(BaseSqliteCompartida);

TEST_P(BaseSqliteCompartida, LasVentanasDeArchivosNoLeQuitanLosCerrojosAlPrograma)
{
    const QString archivo = lee_origen_sqlite(alias).archivo;
    const QFileInfo info(archivo);
    const QString carpeta = info.absolutePath();
    // the other program on the file is the only one: this test's own
    // connection would hold the file's locks for it
    g::base_datos = nullptr;
    db.reset();
    {
        QFile f(carpeta + QStringLiteral("/certificado.pfx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, '\x30'));
    }
    ASSERT_TRUE(QDir(carpeta).mkdir(QStringLiteral("respaldos")));
    ASSERT_TRUE(QFile::link(archivo, carpeta + QStringLiteral("/acceso-base")));

    auto programa = otra_estacion(QStringLiteral("MiroLaCarpetaDeLaBaseYGuardo"), alias, QStringLiteral("G-"));
    ASSERT_TRUE(programa->waitForStarted());
    const qint64 pid = programa->processId();
    std::string salida;
    struct Dialogo {
        QString nombre;
        QStringList muestra;
    };
    const QString base = info.fileName();
    const QList<Dialogo> dialogos{
        {QStringLiteral("elijo_carpeta"), {QStringLiteral("respaldos")}},
        {QStringLiteral("elijo_archivo"),
         {base, base + QStringLiteral("-wal"), base + QStringLiteral("-shm"), QStringLiteral("acceso-base"),
          QStringLiteral("certificado.pfx")}},
    };
    for (const Dialogo& d : dialogos) {
        const QString linea = espero_linea(*programa, QStringLiteral("dialogo ") + d.nombre, salida);
        ASSERT_FALSE(linea.isEmpty()) << salida;
        const QStringList listado = linea.section(QLatin1Char(' '), 2).split(QLatin1Char('|'));
        for (const QString& n : d.muestra)
            EXPECT_TRUE(listado.contains(n)) << d.nombre.toStdString() << " no muestra " << n.toStdString() << ": "
                                             << linea.toStdString();
        // the program's read lock on the database, and its lock on the -shm
        // file that tells any newcomer the database is in use
        EXPECT_FALSE(cerrojos(pid, archivo).isEmpty()) << "sin cerrojos tras " << d.nombre.toStdString();
        EXPECT_FALSE(cerrojos(pid, archivo + QStringLiteral("-shm")).isEmpty())
            << "sin cerrojos tras " << d.nombre.toStdString();
        doy_siguiente_paso(*programa);
    }

    QString linea = espero_linea(*programa, QStringLiteral("guardada "), salida);
    ASSERT_TRUE(linea.endsWith(QLatin1String(" G-1"))) << salida;
    EXPECT_GT(linea.section(QLatin1Char(' '), 1, 1).toInt(), 0) << linea.toStdString();
    // another program reads the waybill, writes the file and closes, the
    // program's connection still open
    EXPECT_EQ(de_afuera(archivo, "select count(*) from CONOCIMIENTOS where numero = 'G-1'",
                        "insert into PAISES (codigo, nombre) values (993, 'DE AFUERA')"),
              QStringLiteral("1"));
    doy_siguiente_paso(*programa);
    linea = espero_linea(*programa, QStringLiteral("guardada "), salida);
    ASSERT_TRUE(linea.endsWith(QLatin1String(" G-2"))) << salida;
    EXPECT_GT(linea.section(QLatin1Char(' '), 1, 1).toInt(), 0) << linea.toStdString();
    // the program's next save goes where other programs read
    EXPECT_EQ(de_afuera(archivo, "select count(*) from CONOCIMIENTOS where numero = 'G-2'"), QStringLiteral("1"));

    // the program dies on the spot, nothing closed nor copied into the database
    programa->kill();
    programa->waitForFinished();
    QDir(QStringLiteral(KORVANDA_TEST_DIR "/p%1").arg(pid)).removeRecursively();

    db = otra_conexion();
    g::base_datos = db.get();
    for (const QString& numero : {QStringLiteral("G-1"), QStringLiteral("G-2")}) {
        EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS where numero = '%1'").arg(numero)), 1)
            << numero.toStdString() << " se perdió";
        // whole: both rows of each of its lists
        const QString id = valor(QStringLiteral("select id from CONOCIMIENTOS where numero = '%1'").arg(numero));
        if (id.isEmpty())
            continue;
        for (const QString& tabla : tablas_hijas()) {
            const QString clave = tabla == QLatin1String("PARTIDAS_ARANC") ? QStringLiteral("idConoc") : QStringLiteral("idCono");
            EXPECT_EQ(entero(QStringLiteral("select count(*) from %1 where %2 = %3").arg(tabla, clave, id)), 2)
                << numero.toStdString() << ' ' << tabla.toStdString();
        }
    }
    EXPECT_EQ(valor(QStringLiteral("select nombre from PAISES where codigo = 993")), QStringLiteral("DE AFUERA"));
    EXPECT_EQ(valor(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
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
