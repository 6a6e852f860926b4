#pragma once
// Transport types (kept in the table TIPO_DOC, despite its name).

#include "QndQuery.h"

class QComboBox;

namespace korvanda {

class __tipo_transporte {
public:
    explicit __tipo_transporte(DBConn* db);
    QString doy_nombre(int cod);
    int doy_codigo(const QString& nom);
    void cargo_combo(QComboBox* combo);

    TQndQuery cons;
};

namespace g {
extern __tipo_transporte* tipo_transporte;
extern __tipo_transporte* tipo_transporte_ds;
}

} // namespace korvanda
