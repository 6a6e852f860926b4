#include "ArchivosSalida.h"
#include "BaseDePrueba.h"
#include "EscritorXlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <dlfcn.h>
#include <functional>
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
// rename, and the folder after it, holding the new name alone. So with every
// writer of whole files: a print-out's page and a workbook.
TEST(ArchivosSalidaTest, LaCarpetaSeSincronizaDespuesDelCambioDeNombre)
{
    const struct {
        const char* que;
        const char* nombre;
        std::function<void(const QString& archivo, const QString& texto)> escribo;
    } casos[] = {
        {"pagina", "Cou.Manifiesto.html",
         [](const QString& archivo, const QString& texto) {
             QString error;
             ASSERT_TRUE(escribo_entero(archivo, texto.toLatin1(), error)) << error.toStdString();
         }},
        {"libro", "Lista.xlsx",
         [](const QString& archivo, const QString& texto) {
             TEscritorXlsx libro(archivo);
             libro.Texto(libro.AgregoHoja(QStringLiteral("Hoja")), 0, 0, texto, {});
             libro.Cierro();
         }},
    };
    for (const auto& c : casos) {
        const QString carpeta = QFileInfo(prueba::carpeta_vacia(QStringLiteral("sincronia_") + QLatin1String(c.que))).canonicalFilePath();
        vigilado = QDir(carpeta).filePath(QLatin1String(c.nombre));
        c.escribo(vigilado, QStringLiteral("viejo"));

        sincronias.clear();
        escucho = true;
        c.escribo(vigilado, QStringLiteral("nuevo"));
        escucho = false;
        QFile escrito(vigilado);
        ASSERT_TRUE(escrito.open(QIODevice::ReadOnly)) << c.que;
        const QByteArray nuevo = escrito.readAll();

        std::vector<Sincronia> de_la_carpeta;
        for (const Sincronia& s : sincronias)
            if (s.camino == carpeta || QFileInfo(s.camino).absolutePath() == carpeta)
                de_la_carpeta.push_back(s);
        ASSERT_EQ(de_la_carpeta.size(), 2u) << c.que;
        // the temporary file's bytes first, under its own name beside the old file
        EXPECT_FALSE(de_la_carpeta[0].carpeta) << c.que;
        EXPECT_NE(QFileInfo(de_la_carpeta[0].camino).fileName(), QLatin1String(c.nombre)) << c.que;
        // then the folder, once the new file holds the name and the temporary is gone
        EXPECT_TRUE(de_la_carpeta[1].carpeta) << c.que;
        EXPECT_EQ(de_la_carpeta[1].camino, carpeta) << c.que;
        EXPECT_EQ(de_la_carpeta[1].entradas, QStringList{QLatin1String(c.nombre)}) << c.que;
        EXPECT_FALSE(nuevo.isEmpty()) << c.que;
        EXPECT_EQ(de_la_carpeta[1].contenido, nuevo) << c.que;
    }
}

} // namespace
