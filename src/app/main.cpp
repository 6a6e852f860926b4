// Korvanda: the program's entry.
#include "Funciones_Generales.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt takes the locale from the environment; numbers written into SQL,
    // documents and files must never follow it.
    korvanda::fijo_formatos_proceso();
    QApplication::setOrganizationName(QStringLiteral("Quendari"));
    QApplication::setApplicationName(QStringLiteral("korvanda"));

    korvanda::TPrincipal principal;
    principal.show();
    return app.exec();
}
