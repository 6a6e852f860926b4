#pragma once
// The package types (table BULTOS) held in memory, and their outside
// references (table bultos_referencias).

#include "QndQuery.h"

#include <QString>
#include <memory>

class QComboBox;

namespace korvanda {

class TQndClientDataset;

class Tbultos {
public:
    // Cod: the cached copy's usar_Codigo option (the program passes false).
    Tbultos(DBConn* Db, bool Cod);
    ~Tbultos();
    Tbultos(const Tbultos&) = delete;
    Tbultos& operator=(const Tbultos&) = delete;

    // Codes and names compare exactly; empty when none.
    QString doy_nombre(const QString& c);
    QString doy_codigo(const QString& n);
    // The names (or codes) of the rows whose uc is 1 (Uc) or 0 or null (not
    // Uc), sorted, each with its text code as item data; the only item selected.
    void cargo_combo_nombre(QComboBox* combo, bool Uc);
    void cargo_combo_codigo(QComboBox* combo, bool Uc);

    std::unique_ptr<TQndQuery> cons;
    std::unique_ptr<TQndQuery> cons1;
    std::unique_ptr<TQndClientDataset> Data;

private:
    void cargo_combo(QComboBox* combo, bool Uc, const QString& columna);
};

namespace g {
extern Tbultos* bultos;
}

} // namespace korvanda
