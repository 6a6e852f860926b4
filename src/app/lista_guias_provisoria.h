#pragma once
// The waybill list of the main window, filled by the main window itself for
// as long as the waybill record offers no list operations of its own
// (__conocimiento::cargo_listview, cargo_combo_master and
// doy_id_conoc_busqueda). These three functions take the same arguments as
// those operations will, so that the main window changes one call each when
// they exist, and this unit is then removed.
//
// Rows are made with the one row helper (agrego_fila): caption and sub-items
// the texts of the shown columns (__cou_vistas::doy_texto_item), the id as
// the row id, the state as the image (3 shows as 0 while the waybill is not
// numbered), and as row data a QVariantList of two doubles: the packages
// (Bultos read as a whole number) and the gross weight (PesoBruto).

#include <QString>

class QComboBox;
class QLabel;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

// The waybills of manifest `manif` that pass the filters, in the database
// order of the shown column at `campo_a_ordenar` (then by number).
// `item_sel` and `top`: rows of the previous filling whose positions are
// restored (nullptr for none). `master`: the master combo's text ("-- Todos --"
// or empty: all; "-- Sin Asignar --": without master; else that master).
// `tipo`: a shipment type, 0 or below for all. `barra`: where the totals
// go, "Guias: n Bultos: p Kilos: k -" or "Manifiesto sin guias -" (nullptr:
// nowhere). `guia_sel`: a text searched in the numbers; the last row that
// contains it is selected and shown. Database failures raise.
void cargo_guias_provisorio(QTreeWidget* lista, int manif, QTreeWidgetItem* item_sel, QTreeWidgetItem* top,
                            const QString& master, int tipo, QLabel* barra, int campo_a_ordenar, bool ascendente,
                            bool ver_agrupadas, QProgressBar* barraProgreso, const QString& guia_sel);

// Refills the master filter: "-- Sin Asignar --" and "-- Todos --" first when
// `todos`, then the manifest's distinct masters that are not blank; the text
// chosen before stays chosen when it is still there, else the item at
// position 1.
void cargo_combo_master_provisorio(int idmanif, QComboBox* master, bool todos);

// The id of the first waybill of the manifest whose number contains `nro`
// (a "%" or "_" typed counts as itself); 0 when none.
int doy_id_conoc_busqueda_provisorio(int idmanif, const QString& nro);

} // namespace korvanda
