/*
 * Prepares the database for record tests: the full base is built first, then chosen reference
 * tables are emptied, so each test sees only the rows it stores there.
 */
#include "tablas_prueba.h"

#include "QndQuery.h"
#include "tablas.h"

namespace korvanda::prueba {

void creo_tablas_registros(DBConn* db)
{
    preparo_base_nueva(db);
    // a new office's reference rows would mix with each test's own
    static const char* const vacias[] = {"CLIENTES", "LUGARES", "REF_LUGAR", "OPER", "TIPO_DOC_EMP", "DOCDNA", "TIPO_DOC",
                                         "TAMANOS", "SUST_PELI", "COUOPERACIONES", "TIPOS_MERCADERIAS", "TIPOS_TARJETAS",
                                         "EMISORES_TARJETAS", "VISTASCONOC", "RECINTOS", "TRANSPORTISTAS", "ADUANAS",
                                         "MANIFIESTOSDECLARADOS"};
    TQndQuery q(db);
    for (const char* t : vacias) {
        q.SQL = QStringList{QStringLiteral("delete from ") + QLatin1String(t)};
        q.ExecSQL();
    }
}

void PruebaRegistros::SetUp()
{
    BaseDePrueba::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it is checked
    // here before db is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    creo_tablas_registros(db.get());
}

} // namespace korvanda::prueba
