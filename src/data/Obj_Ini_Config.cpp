#include "Obj_Ini_Config.h"

#include "Funciones_Generales.h"
#include "cou_configuracion.h"

namespace korvanda {

QString leo_ini_cfg(const QString& archivo, const QString& seccion, const QString& clave)
{
    // the same file read the same way as through the cache, so both see one value
    QString valor;
    busco_en_ini(busco_archivo_ini(archivo), seccion, clave, valor);
    return valor;
}

void separo_en_lista(QStringList& lista, const QString& texto, QChar separador)
{
    if (texto.isEmpty())
        return;
    // doy_campo ends a field at every separator outside double quotes and at every "|"
    int cuantos = 1;
    bool comillas = false;
    for (QChar c : texto) {
        if (c == QLatin1Char('"'))
            comillas = !comillas;
        else if (c == QLatin1Char('|') || (!comillas && c == separador))
            ++cuantos;
    }
    for (int i = 1; i <= cuantos; ++i) {
        const QString campo = doy_campo(texto, i, separador, false);
        if (i == cuantos && recorto(campo).isEmpty())
            break;
        lista << campo;
    }
}

QString doy_campo_cfg(const QString& texto, int n, QChar separador, bool recortar)
{
    if (texto.isEmpty() || n < 1)
        return {};
    QStringList lista;
    separo_en_lista(lista, texto, separador);
    if (n > lista.size())
        return {};
    return recortar ? recorto(lista.at(n - 1)) : lista.at(n - 1);
}

QString dir_windows_cfg()
{
    return dir_windows();
}

} // namespace korvanda
