#pragma once
// Message numbers: every message sent to customs carries the next one.

#include "QndQuery.h"

namespace korvanda {

class __numeros {
public:
    explicit __numeros(DBConn* db);
    // Takes the next number and records when it was taken. The number is
    // reserved by its insert (NUMERACION.numero is unique), so two offices on
    // one database never send two messages under one number. Raises when no
    // number can be had.
    int doy_nuevo_numero();

private:
    TQndQuery cons;
};

namespace g {
extern __numeros* numeros;
}

} // namespace korvanda
