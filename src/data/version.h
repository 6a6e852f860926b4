#pragma once
// Values under the program's CFG key ("Software\Quendari\<PROGRAM KEY>\CFG\<section>"),
// falling back to the program's own INI file without caching.

#include <QString>

namespace korvanda {

// The CFG value; when the key is missing or the value empty, the value of the
// same section and key in the program's own INI file. Nothing is copied.
QString leo_valor_cfg(const QString& seccion, const QString& clave);
void grabo_valor_cfg(const QString& seccion, const QString& clave, const QString& valor);

} // namespace korvanda
