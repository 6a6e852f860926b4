/*
 * Declares the two-way look-up between a substance's text code and its name, the combo filler, and
 * the shared instance pointer.
 */
#pragma once
// Dangerous substances (table SUST_PELI).

#include "QndQuery.h"

class QComboBox;

namespace korvanda {

class __sust_peli {
public:
    explicit __sust_peli(DBConn* db);
    QString doy_nombre(const QString& cod);
    QString doy_codigo(const QString& nom);
    void cargo_combo(QComboBox* combo);

    TQndQuery cons;
};

namespace g {
extern __sust_peli* sust_peli;
}

} // namespace korvanda
