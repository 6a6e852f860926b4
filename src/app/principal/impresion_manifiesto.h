#pragma once
// The printed page of a manifest and its two workbooks, built without
// widgets so that the window only writes and opens them.

#include <QString>

namespace korvanda {

namespace PlanillaCalculo {
class TCeldas;
}

// The page of manifest `id_manif` from the templates "Cou.Manifiesto.html",
// "Cou.Guia.html" and "Cou.Partida.html" of `carpeta`, or the program's own
// where the folder has none. Every value taken from the database is escaped,
// except the blocks the page nests. False when the manifest cannot be
// loaded, or, after telling the user, when a template cannot be had, the
// page passes its ceiling (kTopePagina) or comes out empty. The print
// command passes the program's templates folder (carpeta_plantillas).
bool armo_pagina_manifiesto(int id_manif, const QString& carpeta, QString& pagina);

// The reduced sheet: "Numero Guia" and "DNA" on row 1, the waybills from row 5.
void lleno_planilla_reducida(int id_manif, PlanillaCalculo::TCeldas& celdas);
// The complete sheet: headings on row 1, one waybill per row from row 2; a
// waybill of a country not in PAISES keeps its row, country empty.
void lleno_planilla_completa(int id_manif, PlanillaCalculo::TCeldas& celdas);

} // namespace korvanda
