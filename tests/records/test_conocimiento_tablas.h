#pragma once
// The waybill tables for the waybill tests, as a new database has them.

#include "DBobj.h"

namespace korvanda::prueba {

void creo_tablas_conocimiento(DBConn* db);

} // namespace korvanda::prueba
