#pragma once
// A new office's database for the record tests: every base table and schema
// step, with the reference tables the tests fill themselves left empty.

#include "DBobj.h"

namespace korvanda::prueba {

void creo_tablas_registros(DBConn* db);

} // namespace korvanda::prueba
