// The lock of a file a station keeps beside the database: who holds it is
// named, a holder that is gone (a program that died here, a machine of a
// shared home that stopped) is taken over, a live one is waited for, and a
// folder that cannot be written is told as such.

#include "BaseDePrueba.h"
#include "CerrojoArchivo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvanda;
using namespace std::chrono_literals;

namespace {

// One look, no waiting: what a test asks is decided by what the lock file
// says, never by how long anything takes.
TCerrojoArchivo::Tiempos sin_espera()
{
    TCerrojoArchivo::Tiempos t;
    t.espera = 0ms;
    return t;
}

class CerrojoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        carpeta = prueba::carpeta_vacia(QStringLiteral("cerrojo"));
        archivo = carpeta + QStringLiteral("/ALIAS.txt");
        cerrojo = archivo + QStringLiteral(".lock");
    }
    // A lock file as a holder of this scheme writes it, `edad` old.
    void dejo_cerrojo(const QString& equipo, const QString& maquina, const QString& arranque, qint64 proceso,
                      std::chrono::seconds edad, const QString& desde = QStringLiteral("2026-05-12T13:32:05.000Z"))
    {
        QFile f(cerrojo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("korvanda-cerrojo 1\nequipo=" + equipo.toUtf8() + "\nmaquina=" + maquina.toUtf8() +
                "\narranque=" + arranque.toUtf8() + "\nusuario=oficina\nproceso=" + QByteArray::number(proceso) +
                "\ninicio=0\ndesde=" + desde.toUtf8() + "\ntoma=dejada\n");
        f.close();
        envejezco(edad);
    }
    void envejezco(std::chrono::seconds edad)
    {
        const qint64 cuando = QDateTime::currentSecsSinceEpoch() - edad.count();
        struct timespec t[2] = {{time_t(cuando), 0}, {time_t(cuando), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(cerrojo).constData(), t, AT_SYMLINK_NOFOLLOW), 0);
    }
    QByteArray contenido() const
    {
        QFile f(cerrojo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString mi_maquina() const { return QString::fromLatin1(QSysInfo::machineUniqueId()); }
    QString mi_arranque() const { return QString::fromLatin1(QSysInfo::bootUniqueId()); }
    QString carpeta;
    QString archivo;
    QString cerrojo;
};

// A process of this machine that has ended.
pid_t proceso_terminado()
{
    const pid_t hijo = fork();
    if (hijo == 0)
        _exit(0);
    int estado = 0;
    waitpid(hijo, &estado, 0);
    return hijo;
}

TEST_F(CerrojoTest, ElCerrojoNombraASuTenedorYSeSueltaAlTerminar)
{
    {
        TCerrojoArchivo c(archivo);
        ASSERT_TRUE(c.tomado()) << c.motivo().toStdString();
        EXPECT_TRUE(c.motivo().isEmpty());
        const QByteArray dice = contenido();
        EXPECT_TRUE(dice.contains("equipo=" + QSysInfo::machineHostName().toUtf8() + "\n")) << dice.constData();
        EXPECT_TRUE(dice.contains("proceso=" + QByteArray::number(getpid()) + "\n")) << dice.constData();
        EXPECT_TRUE(dice.contains("\ndesde=")) << dice.constData();
        // a second holder of the same process waits like any other, and is
        // told who has it
        TCerrojoArchivo otro(archivo, sin_espera());
        EXPECT_FALSE(otro.tomado());
        EXPECT_TRUE(otro.motivo().contains(QStringLiteral("otro Korvanda de este puesto"))) << otro.motivo().toStdString();
        EXPECT_TRUE(otro.motivo().contains(QString::number(getpid()))) << otro.motivo().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(cerrojo));
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A lock whose holder is gone is taken at once, at the first look; one whose
// holder is there is not. Each case is one lock file as it was left.
TEST_F(CerrojoTest, UnTenedorQueYaNoEstaSeReemplazaYUnoVivoNo)
{
    const QString yo = QSysInfo::machineHostName();
    struct Caso {
        const char* que;
        std::function<void()> dejo;
        bool tomado;
        QString dice; // part of the refusal
    };
    const Caso casos[] = {
        {"otro puesto, sin renovarse hace una hora", [&] { dejo_cerrojo("PC-OFICINA2", "otra", "otro", 4242, 3600s); }, true, {}},
        {"otro puesto, sin renovarse hace un minuto", [&] { dejo_cerrojo("PC-OFICINA2", "otra", "otro", 4242, 60s); }, true, {}},
        {"otro puesto que lo renueva", [&] { dejo_cerrojo("PC-OFICINA2", "otra", "otro", 4242, 0s); }, false,
         "lo tiene tomado Korvanda en el puesto PC-OFICINA2 (proceso 4242, usuario oficina) desde el "},
        {"otro puesto con el mismo nombre", [&] { dejo_cerrojo(yo, "otra", "otro", 4242, 0s); }, false,
         "en el puesto " + yo},
        // a machine with no id (a container) is another than one with it,
        // whose boot would otherwise be taken for this machine's last
        {"otro puesto con el mismo nombre, uno de ellos sin identificador",
         [&] { dejo_cerrojo(yo, mi_maquina().isEmpty() ? "otra" : "", "otro", 4242, 0s); }, false, "en el puesto " + yo},
        {"un programa de este puesto que termino",
         [&] { dejo_cerrojo(yo, mi_maquina(), mi_arranque(), proceso_terminado(), 0s); }, true, {}},
        {"este puesto antes de arrancar de nuevo", [&] { dejo_cerrojo(yo, mi_maquina(), "otro-arranque", getppid(), 0s); },
         true, {}},
        {"un programa vivo de este puesto", [&] { dejo_cerrojo(yo, mi_maquina(), mi_arranque(), getppid(), 3600s); },
         false, "lo tiene tomado otro Korvanda de este puesto"},
        {"un cerrojo de una version anterior, de un programa que termino",
         [&] {
             QFile f(cerrojo);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray::number(proceso_terminado()) + "\nkorvanda\n" + yo.toUtf8() + "\n");
         },
         true, {}},
        {"un cerrojo que no dice de quien, reciente",
         [&] {
             QFile f(cerrojo);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         false, "lo tiene tomado otro programa desde el "},
        {"un cerrojo que no dice de quien, viejo",
         [&] {
             QFile f(cerrojo);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("basura");
             f.close();
             envejezco(3600s);
         },
         true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        QFile::remove(cerrojo);
        c.dejo();
        const QByteArray antes = contenido();
        {
            TCerrojoArchivo t(archivo, sin_espera());
            EXPECT_EQ(t.tomado(), c.tomado) << t.motivo().toStdString();
            if (!c.tomado) {
                EXPECT_TRUE(t.motivo().contains(c.dice)) << t.motivo().toStdString();
                EXPECT_FALSE(t.motivo().contains(QStringLiteral("solo lectura"))) << t.motivo().toStdString();
                EXPECT_EQ(contenido(), antes) << "a live holder's lock is left as it is";
            } else {
                EXPECT_TRUE(contenido().contains("proceso=" + QByteArray::number(getpid()))) << contenido().constData();
            }
        }
        // nothing of a takeover is left in the folder
        const QStringList quedan = QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(quedan, c.tomado ? QStringList() : QStringList{QFileInfo(cerrojo).fileName()});
    }
}

// Another process holds the lock: the refusal names it, its lock keeps
// being touched while it holds it, and once it lets go the lock is taken.
TEST_F(CerrojoTest, UnTenedorVivoSeEsperaYSuCerrojoSeRenueva)
{
    int tengo[2];
    int suelto[2];
    ASSERT_EQ(pipe(tengo), 0);
    ASSERT_EQ(pipe(suelto), 0);
    const pid_t hijo = fork();
    if (hijo == 0) {
        close(tengo[0]);
        close(suelto[1]);
        TCerrojoArchivo::Tiempos t;
        t.latido = 20ms;
        int fin = 90;
        {
            TCerrojoArchivo c(archivo, t);
            char x = c.tomado() ? 'y' : 'n';
            if (write(tengo[1], &x, 1) == 1 && c.tomado()) {
                while (read(suelto[0], &x, 1) > 0) {
                }
                fin = 0;
            }
        }
        _exit(fin);
    }
    close(tengo[1]);
    close(suelto[0]);
    char x = 0;
    ASSERT_EQ(read(tengo[0], &x, 1), 1);
    ASSERT_EQ(x, 'y');
    {
        TCerrojoArchivo t(archivo, sin_espera());
        EXPECT_FALSE(t.tomado());
        EXPECT_TRUE(t.motivo().contains(QStringLiteral("proceso %1").arg(hijo))) << t.motivo().toStdString();
    }
    // the holder touches its lock while it holds it
    const QDateTime antes = QFileInfo(cerrojo).lastModified();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(cerrojo).lastModified() > antes; }, 60000));
    close(suelto[1]);
    {
        // waited for, as long as it takes the holder to let go
        TCerrojoArchivo t(archivo);
        EXPECT_TRUE(t.tomado()) << t.motivo().toStdString();
    }
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    close(tengo[0]);
}

// Several stations find the same lock left by a machine that stopped, and
// take it over at once: one holder at a time, and each gets its turn.
TEST_F(CerrojoTest, VariosQueTomanElMismoCerrojoAbandonadoNoLoTienenALaVez)
{
    dejo_cerrojo("PC-MUERTA", "otra", "otro", 4242, 3600s);
    const QString dentro = carpeta + QStringLiteral("/dentro");
    constexpr int kTomadores = 6;
    constexpr int kVeces = 20;
    QList<pid_t> hijos;
    for (int i = 0; i < kTomadores; ++i) {
        const pid_t hijo = fork();
        if (hijo == 0) {
            for (int v = 0; v < kVeces; ++v) {
                TCerrojoArchivo c(archivo);
                if (!c.tomado())
                    _exit(91);
                // no one else inside while this one is
                const int fd = ::open(QFile::encodeName(dentro).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (fd < 0)
                    _exit(92);
                ::close(fd);
                if (!c.tomado())
                    _exit(93);
                ::unlink(QFile::encodeName(dentro).constData());
            }
            _exit(0);
        }
        hijos << hijo;
    }
    for (pid_t hijo : hijos) {
        int estado = 0;
        ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
        EXPECT_TRUE(WIFEXITED(estado)) << estado;
        EXPECT_EQ(WEXITSTATUS(estado), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(cerrojo));
}

// A folder that cannot be written is told as such, never as a lock someone
// holds. The administrator writes anywhere: the look is taken as another user.
TEST_F(CerrojoTest, UnaCarpetaDeSoloLecturaSeDiceComoTal)
{
    const QString cerrada = carpeta + QStringLiteral("/cerrada");
    ASSERT_TRUE(QDir().mkpath(cerrada));
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(cerrada).constData(), 0555), 0);
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    const pid_t hijo = fork();
    if (hijo == 0) {
        close(canal[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(90);
        QByteArray dicho;
        for (const QString& a : {cerrada + QStringLiteral("/ALIAS.txt"), cerrada + QStringLiteral("/nueva/ALIAS.txt")}) {
            TCerrojoArchivo c(a, sin_espera());
            dicho += (c.tomado() ? "tomado" : c.motivo().toUtf8()) + '\n';
        }
        _exit(write(canal[1], dicho.constData(), size_t(dicho.size())) == dicho.size() ? 0 : 91);
    }
    close(canal[1]);
    QByteArray dicho;
    char bloque[4096];
    for (ssize_t n; (n = read(canal[0], bloque, sizeof bloque)) > 0;)
        dicho.append(bloque, n);
    close(canal[0]);
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    ::chmod(QFile::encodeName(cerrada).constData(), 0755);
    const QStringList lineas = QString::fromUtf8(dicho).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 2) << dicho.constData();
    for (const QString& l : lineas) {
        EXPECT_TRUE(l.contains(QStringLiteral("es de solo lectura para el usuario"))) << l.toStdString();
        EXPECT_TRUE(l.contains(cerrada)) << l.toStdString();
        EXPECT_FALSE(l.contains(QStringLiteral("tomado"))) << l.toStdString();
    }
}

} // namespace
