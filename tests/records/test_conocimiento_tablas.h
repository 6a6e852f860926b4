#pragma once
// The waybill tables for the waybill tests, as a new database has them.

#include "DBobj.h"

namespace korvanda::prueba {

void creo_tablas_conocimiento(DBConn* db);
// The settings tables, as far as the settings record reads them.
void creo_tablas_configuracion(DBConn* db);

} // namespace korvanda::prueba
