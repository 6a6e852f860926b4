/*
 * Fills combos with card types and card issuers and looks up the description of a code in either
 * table. The four fillers differ only in the table and column they pass to lleno, which holds the
 * common query and ordering. Everything runs on the one query member cons.
 */
#include "cou_tipos_pagos.h"

#include "catalogo_comun.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__tipo_pagos* tipo_pagos = nullptr;
}

__tipo_pagos::__tipo_pagos(DBConn* db) : cons(db, true) {}

// Both columns are always selected and columna picks the one shown. The table name goes into the
// SQL unquoted, so pass only fixed names, as the callers here do.
void __tipo_pagos::lleno(QComboBox* combo, const QString& tabla, const QString& columna)
{
    lleno_combo(combo, cons, {QStringLiteral("select descripcion,codigo from ") + tabla, QStringLiteral("order by codigo")}, columna);
}

void __tipo_pagos::cargo_combo(QComboBox* combo)
{
    lleno(combo, QStringLiteral("TIPOS_TARJETAS"), QStringLiteral("descripcion"));
}

void __tipo_pagos::cargo_combo_codigo(QComboBox* combo)
{
    lleno(combo, QStringLiteral("TIPOS_TARJETAS"), QStringLiteral("codigo"));
}

void __tipo_pagos::cargo_combo_codigo_emisores(QComboBox* combo)
{
    lleno(combo, QStringLiteral("EMISORES_TARJETAS"), QStringLiteral("descripcion"));
}

void __tipo_pagos::cargo_combo_emisores(QComboBox* combo)
{
    lleno(combo, QStringLiteral("EMISORES_TARJETAS"), QStringLiteral("codigo"));
}

// The code is compared as quoted text, not as a number.
QString __tipo_pagos::doy_nombre_tipo_pago(const QString& tipo)
{
    return primer_texto(cons, {QStringLiteral("select descripcion from TIPOS_TARJETAS"),
                               QStringLiteral("where codigo=") + cons.StrQuoted(tipo)},
                        QStringLiteral("descripcion"));
}

QString __tipo_pagos::doy_nombre_emisor(const QString& tipo)
{
    return primer_texto(cons, {QStringLiteral("select descripcion from EMISORES_TARJETAS"),
                               QStringLiteral("where codigo=") + cons.StrQuoted(tipo)},
                        QStringLiteral("descripcion"));
}

} // namespace korvanda
