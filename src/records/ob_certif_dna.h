#pragma once
// Customs certificate and document types of the declarations (table
// DUA00038, created here when the database lacks it).

#include "QndQuery.h"

class QComboBox;

namespace korvanda {

class __certif_dna {
public:
    explicit __certif_dna(DBConn* db);
    QString doy_nombre(const QString& cod);
    QString doy_codigo(const QString& nom);
    // Names (and, when combo_cod is given, codes row by row) of the types of
    // kind tip or 0 (and 10 when tip is 1); only the correctable ones unless
    // the action is "I".
    void cargo_combo(QComboBox* combo, QComboBox* combo_cod, int tip, const QString& accion);

    TQndQuery cons;

private:
    bool existe_tabla_certificados();
    void creo_tabla_certificados();
};

namespace g {
extern __certif_dna* certif_dna;
}

} // namespace korvanda
