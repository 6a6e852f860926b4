#pragma once
// The GuiaCourier element: one air waybill inside a "WS_COURIER" message.

#include <QString>

namespace korvanda {

class __cliente;
class __configuracion;
class __conocimiento;
class __manifiesto;
class __tipo_envio;

// The whole element of waybill `id`, one element per line, every line ended
// by CR LF. The manifest must be loaded already; the waybill is loaded here
// with its child lists, and the sender is looked up as a client. An id that
// is not stored gives an empty text.
// Texts the customs format wants plain are cleaned (limpio_texto); every
// other text is written with "&", "<" and ">" escaped. Numbers are written
// with a point whatever the user's locale.
void genero_guia_courier(int id, QString& texto);
// The same on the given objects (the program passes its globals).
void genero_guia_courier(int id, QString& texto, const __manifiesto& manifiesto, __conocimiento& conocimiento,
                         const __configuracion& configuracion, __tipo_envio& tipos_envio, __cliente& cliente);

// The letter of a waybill for the customs authority: its own `tipo_registro`,
// else "M" when it is numbered, else "A".
QString doy_registro_guia(const __conocimiento& conocimiento);

// Right-aligned in `ancho` characters with `decimales` decimals and a point
// (a gross weight of 1234.5 in 15 with 3: seven blanks and "1234.500").
QString numero_fijo(double valor, int ancho, int decimales);
// The integer with leading zeros to three digits.
QString tres_digitos(int valor);

} // namespace korvanda
