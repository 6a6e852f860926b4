/*
 * Defines the global pointer, null at first, and binds cons to the connection.
 */
#include "ob_tamcont.h"

namespace korvanda {

namespace g {
__tamano_cont* tamano_cont = nullptr;
}

__tamano_cont::__tamano_cont(DBConn* db) : cons(db, true) {}

} // namespace korvanda
