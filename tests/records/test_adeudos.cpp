#include "CerrojoArchivo.h"
#include "DBobj.h"
#include "Mensajes.h"
#include "ayuda_registros.h"
#include "cou_adeudos.h"
#include "cou_configuracion.h"
#include "tablas_prueba.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

QString leo_archivo_adeudos()
{
    QFile f(archivo_adeudos());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class AdeudosTest : public PruebaBaseNueva {
protected:
    void SetUp() override
    {
        PruebaBaseNueva::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // the answers folder outlives each test
        QDir(archivo_adeudos()).removeRecursively();
        QFile::remove(archivo_adeudos());
        QFile::remove(archivo_adeudos() + ".ilegibles");
        QDir(carpeta_respuestas()).removeRecursively();
        Mensajes::limpio();
    }
    void TearDown() override
    {
        QDir(archivo_adeudos()).removeRecursively();
        QFile::remove(archivo_adeudos());
        QFile::remove(archivo_adeudos() + ".ilegibles");
        PruebaBaseNueva::TearDown();
    }
    int filas() { return entero("select count(*) from ADEUDOS_DNA"); }
    // The program's own answers folder, where a program of before kept its file.
    static QString carpeta_respuestas()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvanda/respuestas");
    }
    // This station's file written as `datos` (what a crash or a copy left).
    static void escribo_archivo_adeudos(const QByteArray& datos)
    {
        QDir().mkpath(QFileInfo(archivo_adeudos()).absolutePath());
        QFile f(archivo_adeudos());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }
    // A waybill to send (state 9, new).
    void guia(int id, const QString& numero)
    {
        ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id, manifiesto, numero, estado, tipo_registro, numerodna) "
                               "values (%1, 1, '%2', 9, 'A', 0)")
                    .arg(id)
                    .arg(numero));
    }
    // The waybills as a send window lists them, with what it listed.
    static QList<TAdeudo> listadas(const QList<std::pair<int, QString>>& guias)
    {
        QList<qint64> claves;
        for (const auto& g_ : guias)
            claves << clave_adeudo(g_.first);
        const QHash<qint64, QString> huellas = huellas_listadas(TTipoAdeudo::guia, claves);
        QList<TAdeudo> r;
        for (const auto& g_ : guias) {
            r << adeudo(TTipoAdeudo::guia, g_.first, "", "", g_.second);
            r.last().listado = huellas.value(clave_adeudo(g_.first));
            EXPECT_FALSE(r.last().listado.isEmpty());
        }
        return r;
    }
    // Another start of the program (a child process) that records `cuantos`
    // owed numbers from document `desde` on, the table unable to take them:
    // all go to this station's file. It has its own connection inside a save,
    // or with pipes, a database it lost (none: SQLite lets no second start
    // connect while another holds a save), says so on `listos` and starts
    // once `arranque` ends (the test closes it). Returns its pid.
    static pid_t inicio_que_anota(int desde, int cuantos, const int* listos = nullptr, const int* arranque = nullptr)
    {
        const pid_t hijo = fork();
        if (hijo != 0)
            return hijo;
        auto* conexion = new DBConn();
        TDBParameters p = g::parametros_bd;
        conexion->Alias = g::base_datos->Alias;
        if (!listos && !conexion->Connect(p))
            _exit(90);
        g::base_datos = conexion;
        if (!listos)
            conexion->begin();
        if (listos && arranque) {
            close(listos[0]);
            close(arranque[1]);
            char c = 'x';
            if (write(listos[1], &c, 1) != 1)
                _exit(92);
            close(listos[1]);
            while (read(arranque[0], &c, 1) > 0) {
            }
        }
        for (int i = desde; i < desde + cuantos; ++i)
            if (anoto_adeudo(adeudo(TTipoAdeudo::guia, i, "AB120000000093", QString::number(5000 + i),
                                    QStringLiteral("G-%1").arg(i))) != TDestinoAdeudo::archivo)
                _exit(91);
        _exit(0);
    }
    // The child's end: 0 when it ended by itself without failure.
    static int fin_de(pid_t hijo)
    {
        int estado = 0;
        while (waitpid(hijo, &estado, 0) < 0) {
        }
        return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    }
};
KORVANDA_MOTORES(AdeudosTest);

TEST_P(AdeudosTest, UnaFilaPorDocumentoQueTomaElNumeroCuandoLlegaYSeBorraAlGuardarlo)
{
    EXPECT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::guia, 7, "AB120000000011", "", "G-7")), TDestinoAdeudo::base);
    auto a = doy_adeudo(TTipoAdeudo::guia, 7);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->numero, "");
    EXPECT_EQ(texto_adeudo(*a), "respuesta pendiente");
    EXPECT_EQ(nombre_adeudo(*a), "G-7 (respuesta pendiente)");
    EXPECT_FALSE(a->en_archivo);
    EXPECT_EQ(a->fecha.size(), 8);

    // the number given later fills the same row; an answer without it never empties it
    EXPECT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::guia, 7, "AB120000000011", "123456", "G-7")), TDestinoAdeudo::base);
    EXPECT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::guia, 7, "AB120000000099", "", "G-7")), TDestinoAdeudo::base);
    EXPECT_EQ(filas(), 1);
    a = doy_adeudo(TTipoAdeudo::guia, 7);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->numero, "123456");
    EXPECT_EQ(a->idTransaccion, "AB120000000011");
    EXPECT_EQ(nombre_adeudo(*a), "G-7 (Dna: 123456)");

    // the same id under another kind is another document
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, 7));
    anoto_adeudo(adeudo(TTipoAdeudo::dex, 7, "AB120000000011", "55/2026", "DEX 7"));
    anoto_adeudo(adeudo(TTipoAdeudo::asociacion, 7, "AB120000000012", "", "G-7", 2));
    EXPECT_EQ(adeudos_de_transaccion("AB120000000011").size(), 2);
    EXPECT_EQ(adeudos_de_tipo(TTipoAdeudo::guia).keys(), QList<qint64>{clave_adeudo(7)});
    EXPECT_TRUE(adeudos_de_tipo(TTipoAdeudo::asociacion).contains(clave_adeudo(7, 2)));
    EXPECT_FALSE(adeudos_de_tipo(TTipoAdeudo::asociacion).contains(clave_adeudo(7, 1)));

    cancelo_adeudo(TTipoAdeudo::guia, 7);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, 7));
    EXPECT_TRUE(doy_adeudo(TTipoAdeudo::dex, 7));
    EXPECT_EQ(filas(), 2);
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

TEST_P(AdeudosTest, LoQueLaTablaRechazaVaAlArchivoYPasaALaTablaCuandoLaToma)
{
    rechazo_en("ADEUDOS_DNA", "insert", "1=1");
    EXPECT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::guia, 9, "AB120000000021", "777", "G-9")), TDestinoAdeudo::archivo);
    EXPECT_EQ(filas(), 0);
    EXPECT_TRUE(leo_archivo_adeudos().contains("G\t9\t0\tAB120000000021\t777\tG-9\t"));
    // the look-ups of a window see it as owed all the same
    const auto en_archivo = adeudos_de_tipo(TTipoAdeudo::guia).value(clave_adeudo(9));
    EXPECT_TRUE(en_archivo.en_archivo);
    EXPECT_EQ(en_archivo.numero, "777");
    EXPECT_EQ(adeudos_de_transaccion("AB120000000021").size(), 1);

    // still refused: it stays in the file, and this station sends nothing
    TPasoArchivo paso = paso_adeudos_de_archivo();
    EXPECT_EQ(paso.movidos, 0);
    EXPECT_EQ(paso.quedan, 1);
    EXPECT_TRUE(QFileInfo::exists(archivo_adeudos()));
    try {
        (void)reservo_envio("AB120000000022", {adeudo(TTipoAdeudo::guia, 10, "", "", "G-10")});
        ADD_FAILURE() << "un puesto con numeros solo en su archivo no envia";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.es_regla_de_datos());
        EXPECT_TRUE(e.Message.contains(archivo_adeudos())) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("No se envia nada a DNA desde este puesto")) << e.Message.toStdString();
    }
    EXPECT_EQ(filas(), 0);

    quito_rechazo("ADEUDOS_DNA", "insert");
    paso = paso_adeudos_de_archivo();
    EXPECT_EQ(paso.movidos, 1);
    EXPECT_EQ(paso.quedan, 0);
    EXPECT_FALSE(QFileInfo::exists(archivo_adeudos()));
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where tipo='G' and documento=9"), "777");
    EXPECT_EQ(valor("select idtransaccion from ADEUDOS_DNA where tipo='G' and documento=9"), "AB120000000021");
    auto a = doy_adeudo(TTipoAdeudo::guia, 9);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->en_archivo);
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

TEST_P(AdeudosTest, UnBorradoQueSeDeshaceNoPierdeElNumeroQueSoloEstabaEnElArchivo)
{
    {
        TTransaccion t(db.get());
        ejecuto("update CONFIG01 set ult_act=ult_act where 1=1");
        // inside a save that may fail: never in its transaction
        EXPECT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::dex, 3, "AB120000000031", "12/2026", "DEX 3")), TDestinoAdeudo::archivo);
        // the clear of the number, in the transaction that stores it, is
        // undone with it: the file is not touched by it
        cancelo_adeudo(TTipoAdeudo::dex, 3);
        // no commit: the save failed and is undone
    }
    EXPECT_EQ(paso_adeudos_de_archivo().movidos, 1);
    auto a = doy_adeudo(TTipoAdeudo::dex, 3);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->numero, "12/2026");
    EXPECT_FALSE(QFileInfo::exists(archivo_adeudos()));
    // cleared in a transaction that holds: gone
    {
        TTransaccion t(db.get());
        cancelo_adeudo(TTipoAdeudo::dex, 3);
        t.commit();
    }
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, 3));
}

TEST_P(AdeudosTest, ElArchivoNoPierdeLineasYSeLeeHastaSuTope)
{
    // a line it cannot read, a record, a tail past the bound of one reading
    QDir().mkpath(QFileInfo(archivo_adeudos()).absolutePath());
    const QString aparte = archivo_adeudos() + ".ilegibles";
    {
        QFile f(archivo_adeudos());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# una nota\nesto no es un registro\nG\t21\t0\tAB120000000051\t5151\tG-21\t20261201\t10:00:00\n");
        const QByteArray relleno(200, 'x');
        while (f.size() < 2 * kTopeArchivoAdeudos)
            f.write("basura " + relleno + "\n");
        f.write("D\t22\t0\tAB120000000052\t7/2026\tDEX 22\t20261201\t10:00:00\n");
    }
    TPasoArchivo paso = paso_adeudos_de_archivo();
    EXPECT_EQ(paso.movidos, 1);
    EXPECT_GT(paso.ilegibles, 2);
    // what lies past the bound is still to read: sends stay held back
    EXPECT_EQ(paso.quedan, 1);
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where tipo='G' and documento=21"), "5151");
    // each reading takes no more than its bound, and goes on where it stopped
    for (int i = 0; i < 4 && paso.quedan > 0; ++i)
        paso = paso_adeudos_de_archivo();
    EXPECT_EQ(paso.quedan, 0);
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where tipo='D' and documento=22"), "7/2026");
    EXPECT_FALSE(QFileInfo::exists(archivo_adeudos()));
    // no line is dropped: those that are no record are set apart as they were
    QFile f(aparte);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray apartadas = f.readAll();
    EXPECT_TRUE(apartadas.startsWith("# una nota\nesto no es un registro\nbasura "));
    EXPECT_EQ(apartadas.count("basura "), apartadas.count('\n') - 2);
    // and a send window says so
    Mensajes::limpio();
    (void)adeudos_al_enviar(TTipoAdeudo::guia);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().first().startsWith("El archivo " + aparte + " guarda lineas"))
        << Mensajes::textos().first().toStdString();
}

TEST_P(AdeudosTest, UnMensajeReservaSusDocumentosAntesDeSalirYLiberaLosQueNoSalieron)
{
    ejecuto("insert into CONOCIMIENTOS (id, manifiesto, numero) values (31, 1, 'G-31')");
    ejecuto("insert into CONOCIMIENTOS (id, manifiesto, numero) values (32, 1, 'G-32')");
    ejecuto("insert into CONOCIMIENTOS (id, manifiesto, numero) values (33, 1, 'G-33')");
    // G-33 owes a message of before; G-34 is no longer in the database
    anoto_adeudo(adeudo(TTipoAdeudo::guia, 33, "AB120000000060", "", "G-33"));
    const QList<TAdeudo> documentos{adeudo(TTipoAdeudo::guia, 31, "", "", "G-31"), adeudo(TTipoAdeudo::guia, 32, "", "", "G-32"),
                                    adeudo(TTipoAdeudo::guia, 33, "", "", "G-33"), adeudo(TTipoAdeudo::guia, 34, "", "", "G-34")};
    const TReserva r = reservo_envio("AB120000000061", documentos);
    ASSERT_EQ(r.reservados.size(), 2);
    EXPECT_EQ(r.reservados[0].referencia, "G-31");
    EXPECT_EQ(r.reservados[1].referencia, "G-32");
    ASSERT_EQ(r.ajenos.size(), 1);
    EXPECT_EQ(r.ajenos[0].idTransaccion, "AB120000000060");
    // committed: another station sees them before the message leaves
    auto otra = otra_conexion();
    TQndQuery q(otra.get());
    ASSERT_TRUE(abro_consulta(q, {"select count(*) as n from ADEUDOS_DNA where idtransaccion='AB120000000061' and numero=''"}));
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 2);
    q.Close();

    // the same message claims nothing twice
    EXPECT_EQ(reservo_envio("AB120000000061", documentos).reservados.size(), 2);
    EXPECT_EQ(filas(), 3);

    // a number known stays, and so does a row of another message
    anoto_adeudo(adeudo(TTipoAdeudo::guia, 32, "AB120000000061", "9032", "G-32"));
    libero_envio("AB120000000061", documentos);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, 31));
    EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, 32)->numero, "9032");
    EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, 33)->idTransaccion, "AB120000000060");

    // never inside a transaction of the program's connection
    TTransaccion t(db.get());
    EXPECT_THROW((void)reservo_envio("AB120000000062", documentos), std::logic_error);
}

TEST_P(AdeudosTest, LiberarDejaConstanciaDeQueSeLiberoYPorQue)
{
    anoto_adeudo(adeudo(TTipoAdeudo::dex, 41, "AB120000000071", "", "DEX 41"));
    auto a = doy_adeudo(TTipoAdeudo::dex, 41);
    ASSERT_TRUE(a);
    libero_adeudo(*a, "DNA no conoce la transaccion");
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, 41));
    EXPECT_EQ(valor("select motivo from ADEUDOS_DNA_LIBERADOS where tipo='D' and documento=41"),
              "DNA no conoce la transaccion");
    EXPECT_EQ(valor("select idtransaccion from ADEUDOS_DNA_LIBERADOS where tipo='D' and documento=41"), "AB120000000071");
    EXPECT_FALSE(valor("select usuario from ADEUDOS_DNA_LIBERADOS where tipo='D' and documento=41").isEmpty());
}

TEST_P(AdeudosTest, ElArchivoDeUnProgramaDeAntesPasaAlDeEsteBaseSinPerderNada)
{
    // the user's own answers folder, where a program of before kept it when
    // the settings named none
    const QString carpeta =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvanda/respuestas");
    QDir().mkpath(carpeta);
    {
        QFile f(QDir(carpeta).filePath("adeudos_dna.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("G\t61\t0\tAB120000000081\t6161\tG-61\t20261201\t10:00:00\nrenglon roto\n");
    }
    EXPECT_EQ(paso_adeudos_de_archivo().movidos, 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(carpeta).filePath("adeudos_dna.txt")));
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where tipo='G' and documento=61"), "6161");
    QFile aparte(archivo_adeudos() + ".ilegibles");
    ASSERT_TRUE(aparte.open(QIODevice::ReadOnly));
    EXPECT_EQ(aparte.readAll(), "renglon roto\n");
}

TEST_P(AdeudosTest, SinTablaNiArchivoSeLeDiceAlUsuarioElNumero)
{
    // the file's place taken by a folder: it cannot be written
    QDir().mkpath(archivo_adeudos());
    TTransaccion t(db.get());
    EXPECT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::guia, 4, "AB120000000041", "4444", "G-4")), TDestinoAdeudo::ninguno);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().first().startsWith("No se pudo registrar G-4 (Dna: 4444) de la transaccion "
                                                      "AB120000000041 ni en la base de datos ni en el archivo"))
        << Mensajes::textos().first().toStdString();
    EXPECT_TRUE(Mensajes::textos().first().contains("anote ese numero"));
}

// A window listed three waybills; meanwhile another station sent one (it now
// holds a number) and changed another to a modification. The claim takes
// only the one still as listed: the others are named, and owe nothing.
TEST_P(AdeudosTest, UnEnvioReservaSoloLoQueSigueComoSeListo)
{
    guia(41, "G-41");
    guia(42, "G-42");
    guia(43, "G-43");
    const QList<TAdeudo> documentos = listadas({{41, "G-41"}, {42, "G-42"}, {43, "G-43"}});
    {
        auto otra = otra_conexion();
        TQndQuery q(otra.get());
        ejecuto_sentencia(q, {"update CONOCIMIENTOS set numerodna=103001, estado=3 where id=42"});
        ejecuto_sentencia(q, {"update CONOCIMIENTOS set tipo_registro='M', operacion='X' where id=43"});
    }
    const TReserva r = reservo_envio("AB120000000091", documentos);
    ASSERT_EQ(r.reservados.size(), 1);
    EXPECT_EQ(r.reservados[0].documento, 41);
    ASSERT_EQ(r.cambiados.size(), 2);
    EXPECT_EQ(r.cambiados[0].referencia, "G-42");
    EXPECT_EQ(r.cambiados[1].referencia, "G-43");
    EXPECT_TRUE(r.ajenos.isEmpty());
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, 42));
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, 43));
    EXPECT_TRUE(texto_cambiados(r.cambiados).startsWith("No se enviaron G-42, G-43: desde que se listaron"));
    // the message's own claim is not compared again when it is retried
    EXPECT_EQ(reservo_envio("AB120000000091", documentos).reservados.size(), 1);
}

// The comparison is made on the rows held: a station that is changing a
// listed document (its save not committed yet) makes the claim wait for it,
// never read the row as it was. Without the hold, PostgreSQL would hand the
// claim the old row and the document would go again. An association's own
// row is held by the comparison itself: the claim holds only its waybill.
TEST_P(AdeudosTest, LaReservaComparaConLaFilaRetenidaNoConLaDeAntes)
{
    if (!es_postgres())
        GTEST_SKIP() << "una sola escritura a la vez en SQLite: la otra conexion no deja escribir";
    guia(51, "G-51");
    guia(52, "G-52");
    ejecuto("insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, cantidad, aduana, ano, numerado, serie, estado, "
            "operacion) values (52, 0, 1, 'DOC-1', 1, 1, 2024, 0, 1, 9, 'A')");
    const struct {
        const char* nombre;
        TAdeudo documento;
        const char* cambio;
    } casos[] = {
        {"guia", adeudo(TTipoAdeudo::guia, 51, "", "", "G-51"), "update CONOCIMIENTOS set numerodna=103051, estado=3 where id=51"},
        {"asociacion", adeudo(TTipoAdeudo::asociacion, 52, "", "", "G-52 - DOC-1", 0),
         "update CONOC_ASOC set numerado=1, estado=3, operacion='' where idcono=52 and orden=0"},
    };
    ejecuto("set lock_timeout = 300");
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString transaccion = QStringLiteral("AB12000000009%1").arg(++n);
        QList<TAdeudo> documentos{c.documento};
        const qint64 clave = clave_adeudo(c.documento.documento, c.documento.orden);
        documentos[0].listado = huellas_listadas(c.documento.tipo, {clave}).value(clave);
        ASSERT_FALSE(documentos[0].listado.isEmpty());
        auto otra = otra_conexion();
        TQndQuery q(otra.get());
        otra->begin();
        ejecuto_sentencia(q, {QString::fromLatin1(c.cambio)});
        TReserva r;
        EXPECT_THROW(r = reservo_envio(transaccion, documentos), EDatabaseError);
        EXPECT_TRUE(r.reservados.isEmpty());
        EXPECT_FALSE(doy_adeudo(c.documento.tipo, c.documento.documento, c.documento.orden));
        otra->commit();
        r = reservo_envio(transaccion, documentos);
        EXPECT_TRUE(r.reservados.isEmpty());
        ASSERT_EQ(r.cambiados.size(), 1);
        EXPECT_FALSE(doy_adeudo(c.documento.tipo, c.documento.documento, c.documento.orden));
    }
}

// Two starts of the program at once: one writes the numbers the table refuses
// to the station file while the other moves the file into the table. No
// record ends in neither.
TEST_P(AdeudosTest, DosIniciosQueEscribenElArchivoNoPierdenRegistros)
{
    constexpr int kRegistros = 40;
    const pid_t hijo = inicio_que_anota(1001, kRegistros);
    ASSERT_GT(hijo, 0);
    int estado = 0;
    pid_t fin = 0;
    // the file is moved whenever the child left something in it: the lock
    // is taken only then, and a writer waits for each holding, not for the
    // other start to stop taking it
    while ((fin = waitpid(hijo, &estado, WNOHANG)) == 0) {
        if (QFileInfo::exists(archivo_adeudos()))
            (void)paso_adeudos_de_archivo();
        else
            usleep(1000);
    }
    ASSERT_EQ(fin, hijo);
    ASSERT_TRUE(WIFEXITED(estado));
    ASSERT_EQ(WEXITSTATUS(estado), 0);
    (void)paso_adeudos_de_archivo();
    EXPECT_FALSE(QFileInfo::exists(archivo_adeudos()));
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA where idtransaccion='AB120000000093'"), kRegistros);
}

// Two starts of the program write the station file at the same moment, each
// from inside a save: one writer at a time, so neither rewrites the file over
// what the other just added, and every record of both reaches the table.
// Whatever the engine: the file is this station's, not the database's.
TEST_P(AdeudosTest, DosIniciosQueEscribenElArchivoALaVezNoSePisan)
{
    constexpr int kRegistros = 60;
    int listos[2];
    int arranque[2];
    ASSERT_EQ(pipe(listos), 0);
    ASSERT_EQ(pipe(arranque), 0);
    const pid_t uno = inicio_que_anota(2001, kRegistros, listos, arranque);
    const pid_t otro = inicio_que_anota(3001, kRegistros, listos, arranque);
    ASSERT_GT(uno, 0);
    ASSERT_GT(otro, 0);
    close(listos[1]);
    close(arranque[0]);
    // both connected and waiting: they start together
    int dichos = 0;
    for (char c; dichos < 2 && read(listos[0], &c, 1) == 1;)
        ++dichos;
    EXPECT_EQ(dichos, 2);
    close(listos[0]);
    close(arranque[1]);
    EXPECT_EQ(fin_de(uno), 0);
    EXPECT_EQ(fin_de(otro), 0);
    const TPasoArchivo paso = paso_adeudos_de_archivo();
    EXPECT_EQ(paso.quedan, 0);
    EXPECT_FALSE(QFileInfo::exists(archivo_adeudos()));
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA where idtransaccion='AB120000000093'"), 2 * kRegistros);
}

// The station file's lock on a shared home. One that another machine holds
// (it keeps it touched) is named in the refusal with since when and what to
// do: nothing moves and this station sends nothing meanwhile; a number the
// table refuses then is not stored silently in no place. One that a program
// of another machine left when it died is taken over at once, and the file
// moves into the table.
TEST_P(AdeudosTest, ElCerrojoDelArchivoNombraASuTenedorYSeTomaCuandoNoEsta)
{
    rechazo_en("ADEUDOS_DNA", "insert", "1=1");
    ASSERT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::guia, 9, "AB120000000021", "777", "G-9")), TDestinoAdeudo::archivo);
    const QString cerrojo = archivo_adeudos() + ".lock";
    {
        QFile f(cerrojo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("korvanda-cerrojo 1\nequipo=PC-OFICINA2\nmaquina=otra\narranque=otro\nusuario=oficina\n"
                "proceso=4242\ninicio=0\ndesde=2026-05-12T13:32:05.000Z\ntoma=dejada\n");
    }
    // the refusals come at the first look: the holder renews its lock
    struct Espera {
        Espera() { TCerrojoArchivo::fijo_espera(std::chrono::milliseconds(0)); }
        ~Espera() { TCerrojoArchivo::fijo_espera(std::chrono::milliseconds(-1)); }
    } espera;
    const TPasoArchivo paso = paso_adeudos_de_archivo();
    EXPECT_EQ(paso.movidos, 0);
    EXPECT_EQ(paso.quedan, 1);
    for (const char* dice : {"lo tiene tomado Korvanda en el puesto PC-OFICINA2", "desde el 12/05/2026", "espere"})
        EXPECT_TRUE(paso.motivo.contains(QLatin1String(dice))) << paso.motivo.toStdString();
    try {
        (void)reservo_envio("AB120000000022", {adeudo(TTipoAdeudo::guia, 10, "", "", "G-10")});
        ADD_FAILURE() << "un puesto con numeros solo en su archivo no envia";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains("PC-OFICINA2")) << e.Message.toStdString();
    }
    Mensajes::limpio();
    EXPECT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::guia, 11, "AB120000000023", "778", "G-11")), TDestinoAdeudo::ninguno);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().at(0).contains("778")) << Mensajes::textos().at(0).toStdString();
    EXPECT_TRUE(Mensajes::textos().at(0).contains("PC-OFICINA2")) << Mensajes::textos().at(0).toStdString();
    EXPECT_FALSE(Mensajes::textos().at(0).contains("de este puesto lo tiene")) << Mensajes::textos().at(0).toStdString();
    quito_rechazo("ADEUDOS_DNA", "insert");

    // its program died there an hour ago
    const time_t hace_una_hora = time_t(QDateTime::currentSecsSinceEpoch() - 3600);
    const struct timespec t[2] = {{hace_una_hora, 0}, {hace_una_hora, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(cerrojo).constData(), t, 0), 0);
    const TPasoArchivo tomado = paso_adeudos_de_archivo();
    EXPECT_EQ(tomado.movidos, 1) << tomado.motivo.toStdString();
    EXPECT_EQ(tomado.quedan, 0) << tomado.motivo.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archivo_adeudos()));
    EXPECT_FALSE(QFileInfo::exists(cerrojo));
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where tipo='G' and documento=9"), "777");
}

// What a crash can leave: a line longer than one reading, before and after
// records. It is set apart whole, and the readings go on: sends are not
// refused for good.
TEST_P(AdeudosTest, UnaLineaSinFinSeAparta)
{
    QByteArray datos = "G\t61\t0\tAB120000000094\t6161\tG-61\t20261201\t10:00:00\n";
    datos += QByteArray(5 << 20, '\0');
    datos += "\nG\t62\t0\tAB120000000094\t6262\tG-62\t20261201\t10:00:00\n";
    escribo_archivo_adeudos(datos);
    TPasoArchivo paso;
    for (int i = 0; i < 4 && QFileInfo::exists(archivo_adeudos()); ++i)
        paso = paso_adeudos_de_archivo();
    EXPECT_EQ(paso.quedan, 0);
    EXPECT_FALSE(QFileInfo::exists(archivo_adeudos()));
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where documento=61"), "6161");
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where documento=62"), "6262");
    // set apart as it was, not dropped
    EXPECT_GE(QFileInfo(archivo_adeudos() + ".ilegibles").size(), qint64(5 << 20));
    guia(63, "G-63");
    EXPECT_EQ(reservo_envio("AB120000000095", {adeudo(TTipoAdeudo::guia, 63, "", "", "G-63")}).reservados.size(), 1);
}

// Nothing is written through a link put where the station's files go: the
// lines set apart and the file itself take the link's place, or stay where
// they were; the file the link points at is never touched.
TEST_P(AdeudosTest, NadaSeEscribeAtravesDeUnEnlace)
{
    const QString ajeno = carpeta_prueba() + "/ajeno_" + alias + ".txt";
    {
        QFile f(ajeno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("de otro\n");
    }
    escribo_archivo_adeudos("renglon roto\nG\t71\t0\tAB120000000096\t7171\tG-71\t20261201\t10:00:00\n");
    ASSERT_TRUE(QFile::link(ajeno, archivo_adeudos() + ".ilegibles"));
    (void)paso_adeudos_de_archivo();
    QFile f(ajeno);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "de otro\n");
    f.close();
    // the unreadable line is kept where it was
    EXPECT_TRUE(leo_archivo_adeudos().contains("renglon roto"));
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where documento=71"), "7171");

    // the station file itself a link: written beside, then in its place
    QFile::remove(archivo_adeudos() + ".ilegibles");
    QFile::remove(archivo_adeudos());
    ASSERT_TRUE(QFile::link(ajeno, archivo_adeudos()));
    TTransaccion t(db.get());
    EXPECT_EQ(anoto_adeudo(adeudo(TTipoAdeudo::guia, 72, "AB120000000096", "7272", "G-72")), TDestinoAdeudo::archivo);
    EXPECT_FALSE(QFileInfo(archivo_adeudos()).isSymLink());
    EXPECT_TRUE(leo_archivo_adeudos().contains("G\t72\t0\tAB120000000096\t7272"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "de otro\n");
    QFile::remove(ajeno);
}

// A copy of another station's file brings records settled since: the number
// is in its document, or the record was released. They are not owed again.
TEST_P(AdeudosTest, UnRegistroSaldadoNoVuelveDesdeUnaCopia)
{
    guia(81, "G-81");
    ejecuto("update CONOCIMIENTOS set numerodna=8181, estado=3 where id=81");
    guia(82, "G-82");
    debe(TTipoAdeudo::guia, 82, "AB120000000097", "", "G-82");
    libero_adeudo(*doy_adeudo(TTipoAdeudo::guia, 82), "DNA no conoce la transaccion");
    guia(83, "G-83");
    escribo_archivo_adeudos("G\t81\t0\tAB120000000097\t8181\tG-81\t20261201\t10:00:00\n"
                            "G\t82\t0\tAB120000000097\t\tG-82\t20261201\t10:00:00\n"
                            "G\t83\t0\tAB120000000097\t\tG-83\t20261201\t10:00:00\n");
    EXPECT_EQ(paso_adeudos_de_archivo().quedan, 0);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, 81));
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, 82));
    // one still owed is
    EXPECT_TRUE(doy_adeudo(TTipoAdeudo::guia, 83));
    EXPECT_FALSE(QFileInfo::exists(archivo_adeudos()));
}

// The answers folder of the settings may be shared: its old file is checked
// against the database before any record of it holds anything back, and it
// is set aside under another name, never deleted.
TEST_P(AdeudosTest, ElArchivoViejoDeUnaCarpetaAjenaSeRevisaYSeAparta)
{
    const QString compartida = carpeta_prueba() + "/compartida_" + alias;
    QDir(compartida).removeRecursively();
    QDir().mkpath(compartida);
    __configuracion conf(db.get());
    conf.dir_resp = compartida;
    GlobalDePrueba<__configuracion> con_conf(g::configuracion, &conf);
    guia(91, "G-91");
    guia(93, "G-93");
    ejecuto("update CONOCIMIENTOS set numerodna=9393, estado=3 where id=93");
    {
        QFile f(compartida + "/adeudos_dna.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("G\t91\t0\tAB120000000098\t9191\tG-91\t20261201\t10:00:00\n"
                "G\t92\t0\tAB120000000098\t9292\tG-92\t20261201\t10:00:00\n"
                "G\t93\t0\tAB120000000098\t9393\tG-93\t20261201\t10:00:00\n");
    }
    EXPECT_EQ(paso_adeudos_de_archivo().quedan, 0);
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where documento=91"), "9191");
    // no document, or settled: held back nothing, kept for a person
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, 92));
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, 93));
    QFile aparte(archivo_adeudos() + ".ilegibles");
    ASSERT_TRUE(aparte.open(QIODevice::ReadOnly));
    const QByteArray apartadas = aparte.readAll();
    EXPECT_TRUE(apartadas.contains("sin documento: G\t92\t")) << apartadas.toStdString();
    EXPECT_TRUE(apartadas.contains("ya saldado: G\t93\t")) << apartadas.toStdString();
    // set aside, not deleted
    EXPECT_FALSE(QFileInfo::exists(compartida + "/adeudos_dna.txt"));
    const QStringList apartados = QDir(compartida).entryList({"adeudos_dna.txt.pasado-*"}, QDir::Files);
    ASSERT_EQ(apartados.size(), 1);
    QDir(compartida).removeRecursively();
}
