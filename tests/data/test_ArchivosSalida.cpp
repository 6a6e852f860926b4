#include "ArchivosSalida.h"
#include "BaseDePrueba.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace korvanda;

namespace {

// What the disk was told to keep, in order, while a test listens: for a
// folder, what it held and what the file it is watched for held at that
// moment.
struct Sincronia {
    bool carpeta = false;
    QString camino;
    QStringList entradas;
    QByteArray contenido;
};

std::atomic<bool> escucho{false};
std::mutex cerrojo;
std::vector<Sincronia> sincronias;
QString vigilado;

} // namespace

// Every fsync of this test program passes here (the program's own code is
// linked into it) and goes on to the system's: only while a test listens is
// it written down.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync sistema = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (escucho.load()) {
        Sincronia s;
        struct stat st {};
        s.carpeta = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        s.camino = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
        if (s.carpeta) {
            s.entradas = QDir(s.camino).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QFile f(vigilado);
            if (f.open(QIODevice::ReadOnly))
                s.contenido = f.readAll();
        }
        const std::lock_guard<std::mutex> g(cerrojo);
        sincronias.push_back(s);
    }
    return sistema(fd);
}

namespace {

// A file written whole replaces the old one for good only once the folder
// that names it reached the disk: the file's bytes are synced before the
// rename, and the folder after it, holding the new name alone.
TEST(ArchivosSalidaTest, LaCarpetaSeSincronizaDespuesDelCambioDeNombre)
{
    const QString carpeta = QFileInfo(prueba::carpeta_vacia(QStringLiteral("sincronia"))).canonicalFilePath();
    vigilado = QDir(carpeta).filePath(QStringLiteral("Cou.Manifiesto.html"));
    QString error;
    ASSERT_TRUE(escribo_entero(vigilado, "viejo", error)) << error.toStdString();

    sincronias.clear();
    escucho = true;
    const bool ok = escribo_entero(vigilado, "nuevo", error);
    escucho = false;
    ASSERT_TRUE(ok) << error.toStdString();

    std::vector<Sincronia> de_la_carpeta;
    for (const Sincronia& s : sincronias)
        if (s.camino == carpeta || QFileInfo(s.camino).absolutePath() == carpeta)
            de_la_carpeta.push_back(s);
    ASSERT_EQ(de_la_carpeta.size(), 2u);
    // the temporary file's bytes first, under its own name beside the old file
    EXPECT_FALSE(de_la_carpeta[0].carpeta);
    EXPECT_NE(QFileInfo(de_la_carpeta[0].camino).fileName(), QStringLiteral("Cou.Manifiesto.html"));
    // then the folder, once the new file holds the name and the temporary is gone
    EXPECT_TRUE(de_la_carpeta[1].carpeta);
    EXPECT_EQ(de_la_carpeta[1].camino, carpeta);
    EXPECT_EQ(de_la_carpeta[1].entradas, QStringList{QStringLiteral("Cou.Manifiesto.html")});
    EXPECT_EQ(de_la_carpeta[1].contenido, QByteArray("nuevo"));
}

} // namespace
