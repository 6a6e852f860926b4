#pragma once
// Settings kept per user: values under the program's registry key, INI files
// read through their registry cache, and the program's version.

#include <QString>

namespace korvanda {

// ---- per-program registry values ("Software\Quendari\<program key>")
QString leo_valor_programa(const QString& nombre);
void grabo_valor_programa(const QString& nombre, const QString& valor);
int leo_entero_programa(const QString& nombre);
QString doy_motor_bd();
bool es_desarrollo();

} // namespace korvanda
