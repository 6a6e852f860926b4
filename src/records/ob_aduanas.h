#pragma once
// Customs offices (table ADUANAS) with their validity, "yyyyMMdd" texts in
// desde and hasta, both days included.

#include "QndQuery.h"

#include <QDate>

class QComboBox;

namespace korvanda {

class __aduanas {
public:
    explicit __aduanas(DBConn* db);
    int doy_codigo(const QString& nom);
    QString doy_nombre(int cod);
    // The offices valid on the date, by name, the code as item object; a null
    // date (or one of the first days of 1900) lists every office.
    void cargo_combo(QComboBox* combo, const QDate& fecha);

    TQndQuery cons;
};

namespace g {
extern __aduanas* aduanas;
}

} // namespace korvanda
