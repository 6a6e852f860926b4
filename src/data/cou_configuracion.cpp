#include "cou_configuracion.h"

#include "Registro.h"

namespace korvanda {

static QString clave_del_programa()
{
    return QStringLiteral("Software\\Quendari\\") + doy_clave_programa();
}

QString leo_valor_programa(const QString& nombre)
{
    TRegistro r;
    if (!r.OpenKey(clave_del_programa(), false))
        return {};
    return r.ReadString(nombre);
}

void grabo_valor_programa(const QString& nombre, const QString& valor)
{
    TRegistro r;
    if (r.OpenKey(clave_del_programa(), true))
        r.WriteString(nombre, valor);
}

int leo_entero_programa(const QString& nombre)
{
    TRegistro r;
    if (!r.OpenKey(clave_del_programa(), false))
        return 0;
    int valor = 0;
    if (r.ReadInteger(nombre, valor))
        return valor;
    if (!r.ValueExists(nombre))
        r.WriteInteger(nombre, 0);
    return 0;
}

QString doy_motor_bd()
{
    QString motor = leo_valor_programa(QStringLiteral("DBD"));
    if (motor.isEmpty()) {
        motor = QStringLiteral("FDC");
        grabo_valor_programa(QStringLiteral("DBD"), motor);
    }
    return motor;
}

bool es_desarrollo()
{
    return leo_entero_programa(QStringLiteral("DESA")) == 1;
}

} // namespace korvanda
