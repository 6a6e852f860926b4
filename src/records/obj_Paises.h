#pragma once
// The country catalogue (table PAISES) held in memory by name, with the
// table of outside references PAISESR and the two-letter country code.

#include "QndQuery.h"

#include <QString>
#include <memory>

class QComboBox;

namespace korvanda {

class TQndClientDataset;

class TPaises {
public:
    // where: a filter without the word "where" (the program passes none).
    TPaises(DBConn* Db, const QString& where = {});
    ~TPaises();
    TPaises(const TPaises&) = delete;
    TPaises& operator=(const TPaises&) = delete;

    // Empty when no country has the code.
    QString doy_nombre(int codigo);
    // The first country in name order whose name is exactly n; 0 when none.
    int doy_codigo(const QString& n);
    // Every name with its code as the item's object, sorted.
    void cargo_combo(QComboBox* combo);
    // The country of a two-letter code (asked to the database); 0 when none.
    int doy_codigo_por_Codigo_Pais(const QString& pais);

    std::unique_ptr<TQndQuery> cons;
    std::unique_ptr<TQndClientDataset> Data;
};

namespace g {
extern TPaises* paises;
}

} // namespace korvanda
