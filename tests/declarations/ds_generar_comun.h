#pragma once
// What the tests of the windows that build a declaration from the maker's
// services share: a new office with customs offices, premises and transport
// types, and a real HTTP server on 127.0.0.1 standing for the maker's host.

#include "ServidorPrueba.h"
#include "Ventanas.h"
#include "cou_configuracion.h"
#include "ds_cabezal.h"

#include <QString>

namespace korvanda::prueba {

class PruebaGenerarDs : public PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ejecuto("delete from ADUANAS where codigo in (1, 2, 14)");
        ejecuto("insert into ADUANAS values (1, 'MONTEVIDEO', '19990101', '20991231')");
        ejecuto("insert into ADUANAS values (2, 'CARRASCO', '19990101', '20991231')");
        ejecuto("insert into ADUANAS values (14, 'NUEVA PALMIRA', '19990101', '20991231')");
        ejecuto("delete from RECINTOS where codigo in (7, 12, 81, 140)");
        ejecuto("insert into RECINTOS values (12, 'TERMINAL CUENCA', 1, 'D')");
        ejecuto("insert into RECINTOS values (81, 'DEPOSITO SUR', 2, 'N')");
        ejecuto("insert into RECINTOS values (7, 'AEROPUERTO', 2, 'D')");
        ejecuto("insert into RECINTOS values (140, 'PUERTO PALMIRA', 14, 'D')");
        ejecuto("delete from TIPO_DOC where codigo in (1, 4)");
        ejecuto("insert into TIPO_DOC values (1, 'MARITIMO')");
        ejecuto("insert into TIPO_DOC values (4, 'TERRESTRE')");
        c().Inicializar();
        ASSERT_TRUE(servicios.inicio()) << servicios.error().toStdString();
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), servicios.host());
    }

    static __ds_cabezal& c() { return *g::ds_cabezal; }

    // The maker's host: canned answers by path and query.
    ServidorPrueba servicios;
};

} // namespace korvanda::prueba
