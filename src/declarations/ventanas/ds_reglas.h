#pragma once
// The rules of the declaration window and its dialogs that need no widget:
// removing and pasting lines, the depot check of the save, the sums of a
// line's associations and the spreadsheet copy of a declaration.

#include <QString>
#include <QStringList>

namespace korvanda {

class __ds_cabezal;
class __ds_linea;
class __ds_asociacion;
namespace obj_planillaCalculo {
class THoja;
}

// A declaration that customs has numbered.
bool ds_numerada(const __ds_cabezal& c);

// "Eliminar" of line `i`: its containers are withdrawn from the whole
// declaration. Not numbered, or a line still "A" since the numbering: the
// line goes. A numbered line stays, marked "B" with its associations, so the
// next message withdraws it under its own number.
void elimino_linea_ds(__ds_cabezal& c, int i);

// "Pegar": the lines of the tab-separated text (description, marks,
// packages, package type, weight, consignee, port of shipment, destination,
// N.C.M., value, currency). The current lines go (on a numbered declaration
// they stay, marked "B"); a row whose packages are not above 0 is skipped;
// each new line is "A". Numbers are read with a comma or a point. The lines added.
// With `recortes`, every text kept cut to its field is listed there, by the
// pasted row it came in ("Fila 3: el campo Descripcion ...").
int pego_lineas_ds(__ds_cabezal& c, const QString& texto, QStringList* recortes = nullptr);

// The stock associations whose depot is `deposito` (a depot code that is not
// a whole number matches nothing).
int asociaciones_en_deposito(const __ds_cabezal& c, int deposito);

// Packages and weight of the line's associations.
void sumo_asociaciones(const __ds_linea& l, double& bultos, double& peso);

// A container of the declaration with its seals; "A" everywhere.
void agrego_contenedor_ds(__ds_cabezal& c, const QString& numero, const QString& tamano, const QStringList& precintos);
// The container's seals replaced by the non-empty ones given, each "A".
void cambio_precintos_ds(__ds_cabezal& c, const QString& numero, const QString& tamano, const QStringList& precintos);

// An association entry of that container, "A".
void agrego_contenedor_asoc(__ds_asociacion& a, const QString& numero, double bultos, double peso);
// Every entry of that number in every association of the declaration
// gets the letter.
void marco_contenedor_asoc(__ds_cabezal& c, const QString& numero, const QString& letra);

// Fills the sheet: the header values (rows 2 to 14, in order), the lines
// from row 15, the containers after them.
void lleno_hoja_ds(obj_planillaCalculo::THoja* hoja, const __ds_cabezal& c, const QStringList& valores_cabezal);

} // namespace korvanda
