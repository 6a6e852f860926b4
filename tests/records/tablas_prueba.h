#pragma once
// The base tables the record classes read and write, as a new database gets
// them, for the record tests.

#include "DBobj.h"

namespace korvanda::prueba {

void creo_tablas_registros(DBConn* db);

} // namespace korvanda::prueba
