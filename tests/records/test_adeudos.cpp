#include "Mensajes.h"
#include "cou_adeudos.h"
#include "tablas_prueba.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
