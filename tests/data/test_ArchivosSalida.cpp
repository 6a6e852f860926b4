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

// A name made from a record's text: nothing in it hides, turns or fakes a
// folder, and it fits what a folder entry holds, cut at whole letters with
// its extension kept.
TEST(ArchivosSalidaTest, NombreDeArchivoDeUnTextoAjeno)
{
    const auto u = [](std::initializer_list<char32_t> c) { return QString::fromUcs4(c.begin(), qsizetype(c.size())); };
    struct Caso {
        const char* que;
        QString texto;
        QString cola;
        QString esperado;
    };
    const Caso casos[] = {
        {"vuelta de la escritura", "Manifiesto X" + u({0x202E}) + "fdp", ".HTML", "Manifiesto X-fdp.HTML"},
        {"invisibles y marcas de direccion",
         "Rem" + u({0x200B, 0x202E}) + "itente " + u({0x2066}) + "Con" + u({0x2069, 0x200D, 0x061C, 0x00AD}) + "X",
         ".xlsx", "Rem--itente -Con----X.xlsx"},
        {"C1 y controles", "Calle" + u({0x009B}) + "1" + u({0x0007}) + "2\t3", "", "Calle-1-2 3"},
        {"prohibidos en Windows", "a/b\\c:d*e?f\"g<h>i|j", ".xml", "a-b-c-d-e-f-g-h-i-j.xml"},
        {"puntos al comienzo", "..oculto", ".HTML", "oculto.HTML"},
        {"nada queda", "  ", ".HTML", "Documento.HTML"},
        {"media pareja de sustitutos", QString(QChar(0xD800)) + "x", "", "-x"},
        {"letras con acento se quedan", "Año Ñandú", ".HTML", "Año Ñandú.HTML"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(nombre_archivo(c.texto, c.cola), c.esperado) << c.que;
    // every sign drawn as a slash or a backslash
    for (const char32_t barra : {0x2044, 0x2215, 0x2216, 0x2571, 0x2572, 0x27CB, 0x27CD, 0x29F5, 0x29F8, 0x29F9,
                                 0x2AFB, 0x2AFD, 0x2F03, 0x3033, 0xFE68, 0xFF0F, 0xFF3C, 0x0338, 0x20E5, 0x1735})
        EXPECT_EQ(nombre_archivo("AA" + u({barra}) + "1234", ".HTML"), "AA-1234.HTML") << std::hex << int(barra);

    // long names: at most 255 bytes, whole letters, the extension kept
    const struct {
        const char* que;
        QString letra; // one letter, repeated
        QString cola;
    } largos[] = {
        {"120 letras de tres bytes", u({0x20AC}), ".HTML"},
        {"con el numero de copia", u({0x4E2D}), " (9999).xlsx"},
        {"pares de sustitutos", u({0x1F600}), ".xlsx"},
        {"letra con acento aparte", "e" + u({0x0301}), ".HTML"},
        {"bandera de dos letras", u({0x1F1FA, 0x1F1FE}), ".xml"},
    };
    for (const auto& l : largos) {
        const QString nombre = nombre_archivo(l.letra.repeated(120), l.cola);
        EXPECT_LE(nombre.toUtf8().size(), 255) << l.que;
        EXPECT_TRUE(nombre.endsWith(l.cola)) << l.que;
        const QString base = nombre.chopped(l.cola.size());
        EXPECT_TRUE(base.isValidUtf16()) << l.que;
        EXPECT_EQ(base.size() % l.letra.size(), 0) << l.que;
        EXPECT_EQ(base, l.letra.repeated(base.size() / l.letra.size())) << l.que;
        // as many as fit
        EXPECT_GT((base + l.letra).toUtf8().size() + l.cola.toUtf8().size(), 255) << l.que;
    }
}

// Such names are made on disk: a print-out, its copies and a workbook, each
// written whole through a temporary name beside it, which fits as well.
TEST(ArchivosSalidaTest, UnNombreLargoSeReservaYSeEscribe)
{
    const QString carpeta = prueba::carpeta_vacia(QStringLiteral("nombres_largos"));
    const QString documento = "Manifiesto " + QString(120, QChar(0x20AC)) + QChar(0x2215) + QChar(0x202E) + "lmth";
    QStringList hechos;
    for (int i = 0; i < 3; ++i) {
        QString error;
        const QString archivo = reservo_documento_en(carpeta, documento, QStringLiteral(".HTML"), error);
        ASSERT_FALSE(archivo.isEmpty()) << error.toStdString();
        ASSERT_TRUE(escribo_entero(archivo, "<html></html>", error)) << error.toStdString();
        hechos << QFileInfo(archivo).fileName();
    }
    QString error;
    const QString libro = reservo_documento_en(carpeta, documento, QStringLiteral(".xlsx"), error);
    ASSERT_FALSE(libro.isEmpty()) << error.toStdString();
    {
        TEscritorXlsx w(libro);
        w.Texto(w.AgregoHoja(QStringLiteral("Hoja")), 0, 0, documento, {});
        w.Cierro();
    }
    hechos << QFileInfo(libro).fileName();
    for (const QString& h : hechos) {
        EXPECT_LE(h.toUtf8().size(), 255) << h.toStdString();
        EXPECT_FALSE(h.contains(QChar(0x202E)) || h.contains(QChar(0x2215))) << h.toStdString();
    }
    EXPECT_TRUE(hechos.at(1).endsWith(" (2).HTML"));
    EXPECT_TRUE(hechos.at(2).endsWith(" (3).HTML"));
    QStringList en_carpeta = QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
    QStringList esperados = hechos;
    en_carpeta.sort();
    esperados.sort();
    EXPECT_EQ(en_carpeta, esperados) << "nothing left beside them";
}

} // namespace
