#pragma once
// A new office's database for the record tests: every base table and schema
// step, with the reference tables the tests fill themselves left empty; and
// the fixtures that start each test on one.

#include "BaseDePrueba.h"
#include "tablas.h"

namespace korvanda::prueba {

void creo_tablas_registros(DBConn* db);

// A test on a new office's database, as the program's first start leaves it.
// (Defined here: the tests of the layers above use it too.)
class PruebaBaseNueva : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        preparo_base_nueva(db.get());
    }
};

// A test on a new office's database whose reference tables are empty: each
// test stores its own rows (creo_tablas_registros).
class PruebaRegistros : public BaseDePrueba {
protected:
    void SetUp() override;
};

} // namespace korvanda::prueba
