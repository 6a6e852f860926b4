#pragma once
// Customs premises and depots (table RECINTOS), each under a customs office;
// the premises of office 99 are offered for every office.

#include "QndQuery.h"

class QComboBox;

namespace korvanda {

class __recintos {
public:
    explicit __recintos(DBConn* db);
    QString doy_nombre(int codigo);
    int doy_codigo(const QString& nombre);
    int doy_aduana(int codigo);
    // Names of the premises of the office (all when it is 0), only the default
    // ones ("D" in htoh) when def; the only item is selected.
    void cargo_combo(QComboBox* combo, int _aduana, bool def);
    // Codes of the same premises, right-aligned in four characters ("  81"),
    // the form the simplified declaration's window searches for.
    void cargo_combo_codigo(QComboBox* combo, int _aduana);

    TQndQuery cons;
};

namespace g {
extern __recintos* recintos;
extern __recintos* recintos_ds;
}

} // namespace korvanda
