#pragma once
// The waybill window's child-list entries, one call each: "Agregar" and
// "Modificar" of the goods, payment, association, image and VUCE lists, and
// the "Partidas Arancelarias" button. Each opens its dialog on the program's
// catalogues, and after "Aceptar" applies the answer to the list as
// detalle_guia.h says and raises the window's change flag. True when the
// list changed (the window then refills it); false after "Cancelar", without
// a row, or after a refusal, which is shown here.

#include <QString>

class QWidget;

namespace korvanda {

class __asociaciones;
class __imagenes;
class __mercaderias;
class __pagos;
class __partidas;
class __vuces;

bool agrego_mercaderia(QWidget* padre, __mercaderias& lista, bool& modificado_otros);
bool modifico_mercaderia(QWidget* padre, __mercaderias& lista, int fila, bool& modificado_otros);
bool agrego_pago(QWidget* padre, __pagos& lista, bool& modificado_otros);
bool modifico_pago(QWidget* padre, __pagos& lista, int fila, bool& modificado_otros);
bool agrego_asociacion(QWidget* padre, __asociaciones& lista, bool& modificado_manif);
bool modifico_asociacion(QWidget* padre, __asociaciones& lista, int fila, bool& modificado_manif);
bool agrego_imagen(QWidget* padre, __imagenes& lista, bool& modificado_otros);
bool modifico_imagen(QWidget* padre, __imagenes& lista, int fila, bool& modificado_otros);
bool agrego_vuce(QWidget* padre, __vuces& lista, bool& modificado_otros);
bool modifico_vuce(QWidget* padre, __vuces& lista, int fila, bool& modificado_otros);

// "Partidas Arancelarias": the waybill's tariff lines in the dialog, `pais`
// (the country shown in the waybill window) preselected; after "Aceptar" the
// rows are merged back (new "A", dropped "B", kept "M").
bool edito_partidas(QWidget* padre, __partidas& partidas, const QString& pais);

} // namespace korvanda
