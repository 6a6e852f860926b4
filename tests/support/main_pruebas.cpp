// The main of every test program: a private ODBC registry, a private settings
// folder, message boxes answered in advance, a widget application on the
// offscreen platform, the Uruguayan user's locale and the "C" numeric locale.

#include "Aplicacion.h"
#include "BaseDePrueba.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "MotorSqlite.h"
#include "PageBuffer.h"
#include "Registro.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a refused allocation ends the process unless the
// allocator may answer null: the tests that cap a child's memory see that
// child fail cleanly (Qt raises std::bad_alloc) as in the plain build. The
// libraries the tests initialise (OpenSSL, xmlsec, fontconfig) keep what they
// hold to the end, so leaks are not looked for; ASAN_OPTIONS may still ask.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=0";
}
#endif

namespace {

// The tests assert what an Uruguayan office sees (the decimal comma, Spanish
// dates), whatever the locale of the shell that runs them: the user's locale
// is put in the environment before the application reads it, so the program's
// children that a test starts get it as well. Qt's own locale data serves even
// where the C library has no es_UY.
void fijo_locale_del_usuario()
{
    const QStringList claves = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& clave : claves)
        if (clave.startsWith(QLatin1String("LC_")))
            qunsetenv(clave.toLocal8Bit().constData());
    qunsetenv("LANGUAGE");
    qputenv("LANG", "es_UY.UTF-8");
}

// A test that puts templates in the program's templates folder leaves them
// to no other: the folder goes with the test, whatever its end.
class SinPlantillasAjenas : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { QDir(korvanda::carpeta_plantillas()).removeRecursively(); }
};

// The statements a database's rules give every SQLite connection opened
// after them (temporary triggers that refuse what the rules refuse) belong
// to that test's database: the next test opens one of its own, perhaps of a
// version before the rules, whose start must change what they would refuse.
class SinReglasAjenas : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { korvanda::MotorSqlite::fijo_sentencias_al_abrir({}); }
};

} // namespace

int main(int argc, char** argv)
{
    using namespace korvanda;
    const QString carpeta = prueba::carpeta_prueba();
    const QString ini = carpeta + QStringLiteral("/odbc.ini");
    QFile::remove(ini);
    QFile(ini).open(QIODevice::WriteOnly);
    qputenv("ODBCINI", ini.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (carpeta + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (carpeta + QStringLiteral("/data")).toLocal8Bit());
    // the user's documents folder, where the office's print-outs and
    // workbooks go by default, is the test's too
    QDir().mkpath(carpeta + QStringLiteral("/config"));
    if (QFile dirs(carpeta + QStringLiteral("/config/user-dirs.dirs")); dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOCUMENTS_DIR=\"" + (carpeta + QStringLiteral("/Documentos")).toUtf8() + "\"\n");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    fijo_locale_del_usuario();

    // the program's own: a failure in a window's handler is reported, as there
    TAplicacion app(argc, argv);
    fijo_formatos_proceso();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, carpeta + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, carpeta + QStringLiteral("/config"));
    Mensajes::automatico(true);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SinPlantillasAjenas);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SinReglasAjenas);
    const int r = RUN_ALL_TESTS();
    // a passing process leaves nothing behind
    if (r == 0)
        QDir(carpeta).removeRecursively();
    return r;
}
