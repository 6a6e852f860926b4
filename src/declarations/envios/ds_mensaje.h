#pragma once
// The simplified message ("WS_MENSIMP") of a declaration: the value formats
// of its elements and the consignee company's look-up. The message itself is
// __ds_cabezal::DAE_Ms (ds_mensaje.cpp).

#include <QString>

namespace korvanda {

class __cliente;

// An integer right-aligned with blanks in `ancho` characters (a wider number
// is written in full).
QString ms_ancho(qint64 valor, int ancho);
// The same with zeros in place of the blanks.
QString ms_digitos(qint64 valor, int ancho);
// A real with a point and exactly `decimales` decimals, right-aligned with
// blanks in `ancho` characters, whatever the locale.
QString ms_real(double valor, int ancho, int decimales);
// "yyyyMMdd" rewritten as "dd/MM/yyyy"; empty stays empty.
QString ms_fecha_manifiesto(const QString& yyyymmdd);

// The consignee company of a declaration, as stored by the declaration window
// ("name (number)") or as a bare name, loaded into `cliente`. False (the
// object unchanged) when no client matches.
bool cargo_empresa_destinataria(__cliente& cliente, const QString& empresa);

} // namespace korvanda
