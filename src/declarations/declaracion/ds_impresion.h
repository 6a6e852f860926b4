#pragma once
// The printed declaration: what both "Imprimir" commands (the main window's
// and the declaration window's) call. The page itself is built by
// __ds_cabezal::imprimo_ds (ds_impresion.cpp).

#include <QDate>
#include <QString>

namespace korvanda {

class __ds_cabezal;

// The heading of a printed declaration: the stored declaration's
// (cabezal_impreso), or what its window shows before it is stored, so that
// the page says what the clerk reads on the screen.
struct TCabezalImpreso {
    QString declarante;
    QString operacion;      // the operation's code (TpoTmt)
    int aduana = 0;
    QString transportista;
    QString deposito;       // the destination deposit's code
    QString manifiesto;
    QDate fecha_manifiesto; // invalid: none
};
TCabezalImpreso cabezal_impreso(const __ds_cabezal& ds);

// The templates' folder (carpeta_plantillas) followed by "/".
QString carpeta_plantillas_ds();

// Builds the page of the declaration held in `ds` from the templates of the
// program's templates folder (the shipped ones where it has none) and opens it
// once. Returns the page file ("" after its message when a template cannot
// be had, the page came out empty or the file could not be written). The
// heading is `cabezal` when given, else the declaration's own.
QString imprimo_declaracion(__ds_cabezal& ds, const TCabezalImpreso* cabezal = nullptr);

} // namespace korvanda
