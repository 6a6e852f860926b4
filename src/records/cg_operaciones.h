#pragma once
// Registration letters and waybill operation codes (table OPER).

#include "QndQuery.h"

namespace korvanda {

class __operaciones {
public:
    explicit __operaciones(DBConn* db);
    QString doy_nombre(const QString& cod);

    TQndQuery cons;
};

namespace g {
extern __operaciones* oper;
}

} // namespace korvanda
