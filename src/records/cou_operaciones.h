#pragma once
// Courier operation kinds (table COUOPERACIONES); the row named "ENDOSO"
// gives the endorsement's operation code.

#include "QndQuery.h"

namespace korvanda {

class __couoperaciones {
public:
    explicit __couoperaciones(DBConn* db);
    QString doy_codigo(const QString& nom);

    TQndQuery cons;
};

namespace g {
extern __couoperaciones* couoperaciones;
}

} // namespace korvanda
