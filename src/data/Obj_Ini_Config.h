#pragma once
// INI look-up of the CFG values (no registry cache) and its small text helpers.

#include <QString>
#include <QStringList>

namespace korvanda {

// The value of `clave` in section `seccion` of an INI file (`archivo` empty:
// the program's own), read straight from the file; nothing is cached.
QString leo_ini_cfg(const QString& archivo, const QString& seccion, const QString& clave);
// Appends the fields of `texto` to `lista`, split as doy_campo splits them; a
// last field that is blank is left out.
void separo_en_lista(QStringList& lista, const QString& texto, QChar separador);
// The n-th field (from 1) of `texto`; "" for an empty text or fewer fields.
QString doy_campo_cfg(const QString& texto, int n, QChar separador, bool recortar);
QString dir_windows_cfg();

} // namespace korvanda
