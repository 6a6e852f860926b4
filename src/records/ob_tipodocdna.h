#pragma once
// Customs document types (table DOCDNA).

#include "QndQuery.h"

class QComboBox;

namespace korvanda {

class __tipo_doc_dna {
public:
    explicit __tipo_doc_dna(DBConn* db);
    QString doy_nombre(int cod);
    int doy_codigo(const QString& nom);
    // Appends (the combo is not emptied first), by name, the code as object.
    void cargo_combo(QComboBox* combo);

    TQndQuery cons;
};

namespace g {
extern __tipo_doc_dna* tipo_doc_dna;
}

} // namespace korvanda
