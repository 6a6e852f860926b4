/*
 * Gives the shared archive dialog a false flag and its own name and title.
 */
#include "desarchivar.h"

namespace korvanda {

Tdesarchivar::Tdesarchivar(__manifiesto& manifiesto, QWidget* parent) : TListaArchivo(manifiesto, false, parent)
{
    setObjectName(QStringLiteral("Tdesarchivar"));
    setWindowTitle(QStringLiteral("Desarchivar"));
}

} // namespace korvanda
