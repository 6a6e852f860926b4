// The main of every test program: a private ODBC registry, a private settings
// folder, message boxes answered in advance, a widget application on the
// offscreen platform and the "C" numeric locale.

#include "BaseDePrueba.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "Registro.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    fijo_formatos_proceso();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, carpeta + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, carpeta + QStringLiteral("/config"));
    Mensajes::automatico(true);

    ::testing::InitGoogleTest(&argc, argv);
    const int r = RUN_ALL_TESTS();
    // a passing process leaves nothing behind
    if (r == 0)
        QDir(carpeta).removeRecursively();
    return r;
}
