#pragma once
// Card types (TIPOS_TARJETAS) and card issuers (EMISORES_TARJETAS). The payment
// dialog pairs a code combo with a description combo by item index, so both
// fillers of a pair read the same table in code order and add one item per
// row, an empty description included.

#include "QndQuery.h"

class QComboBox;

namespace korvanda {

class __tipo_pagos {
public:
    explicit __tipo_pagos(DBConn* db);
    // card types: descriptions / codes
    void cargo_combo(QComboBox* combo);
    void cargo_combo_codigo(QComboBox* combo);
    // card issuers: descriptions (despite the name) / codes
    void cargo_combo_codigo_emisores(QComboBox* combo);
    void cargo_combo_emisores(QComboBox* combo);
    QString doy_nombre_tipo_pago(const QString& tipo);
    QString doy_nombre_emisor(const QString& tipo);

    TQndQuery cons;

private:
    void lleno(QComboBox* combo, const QString& tabla, const QString& columna);
};

namespace g {
extern __tipo_pagos* tipo_pagos;
}

} // namespace korvanda
