/*
 * Builds the main window with its object name, title and starting size.
 */
#include "Unit1.h"

namespace korvanda {

TPrincipal::TPrincipal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Principal"));
    setWindowTitle(QStringLiteral("Declaracion Korvanda"));
    resize(1024, 700);
}

} // namespace korvanda
