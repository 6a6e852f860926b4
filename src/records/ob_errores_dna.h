#pragma once
// The customs authority's error and observation codes (DUA00047).

#include "AnchosColumnas.h"
#include "QndQuery.h"

namespace korvanda {

class __errores_dna {
public:
    explicit __errores_dna(DBConn* db);
    bool existe(int cod);
    // Learns a code from a customs answer; a failure (a code inserted twice)
    // is harmless and ignored.
    void alta_error(int codigo, const QString& texto, const QString& tranca);
    QString doy_nombre(int cod);

private:
    TQndQuery cons;
    TQndQuery cons1;
    TAnchosColumnas anchos_;
};

namespace g {
extern __errores_dna* errores_dna;
}

} // namespace korvanda
