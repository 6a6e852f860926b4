#pragma once
// Container sizes (table TAMANOS). Created at start-up with the others; the
// program asks nothing of it.

#include "QndQuery.h"

namespace korvanda {

class __tamano_cont {
public:
    explicit __tamano_cont(DBConn* db);

    TQndQuery cons;
};

namespace g {
extern __tamano_cont* tamano_cont;
}

} // namespace korvanda
