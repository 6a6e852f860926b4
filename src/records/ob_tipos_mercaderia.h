#pragma once
// Goods types (table TIPOS_MERCADERIAS). Its code combo and its description
// combo come in different orders: windows pair them through doy_nombre and
// doy_codigo, never by item index.

#include "QndQuery.h"

class QComboBox;

namespace korvanda {

class __tipos_mercaderia {
public:
    explicit __tipos_mercaderia(DBConn* db);
    QString doy_nombre(const QString& cod);
    QString doy_codigo(const QString& nom);
    void CargoComboCodigo(QComboBox* combo);
    void CargoComboNombre(QComboBox* combo);

    TQndQuery cons;
};

namespace g {
extern __tipos_mercaderia* tipos_mercaderia;
}

} // namespace korvanda
