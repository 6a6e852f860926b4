#pragma once
// The printed declaration: what both "Imprimir" commands (the main window's
// and the declaration window's) call. The page itself is built by
// __ds_cabezal::imprimo_ds (ds_impresion.cpp).

#include <QString>

namespace korvanda {

class __ds_cabezal;

// The templates' folder (carpeta_plantillas) followed by "/".
QString carpeta_plantillas_ds();

// Builds the page of the declaration held in `ds` from the templates of the
// program's templates folder (the shipped ones where it has none) and opens it
// once. Returns the page file ("" after its message when a template cannot
// be had, the page came out empty or the file could not be written).
QString imprimo_declaracion(__ds_cabezal& ds);

} // namespace korvanda
