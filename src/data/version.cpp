#include "version.h"

#include "Obj_Ini_Config.h"
#include "Registro.h"

namespace korvanda {

static QString clave_cfg(const QString& seccion)
{
    return QStringLiteral("Software\\Quendari\\") + doy_clave_programa().toUpper() + QStringLiteral("\\CFG\\") + seccion;
}

QString leo_valor_cfg(const QString& seccion, const QString& clave)
{
    QString valor;
    {
        TRegistry r;
        if (r.OpenKey(clave_cfg(seccion), false))
            valor = r.ReadString(clave);
    }
    if (valor.isEmpty())
        valor = leo_ini_cfg(QString(), seccion, clave);
    return valor;
}

void grabo_valor_cfg(const QString& seccion, const QString& clave, const QString& valor)
{
    TRegistry r;
    if (r.OpenKey(clave_cfg(seccion), true))
        r.WriteString(clave, valor);
}

} // namespace korvanda
