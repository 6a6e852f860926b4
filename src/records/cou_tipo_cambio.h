#pragma once
// The exchange rates that the exchange-rate window shows and stores (table
// D0000008) and the coefficients of table PESO for the coefficient window.

#include "QndQuery.h"

#include <QDate>
#include <QString>
#include <memory>

namespace korvanda {

class __cou_tipo_cambio {
public:
    explicit __cou_tipo_cambio(DBConn* db);
    // Whether a rate is stored for the day and key.
    bool esta_valor(const QDate& fecha, const QString& moneda);
    // The rate stored for the day and key; without one, 1 for the US
    // dollar's name and 0 for anything else.
    double valor_real(const QDate& fecha, const QString& moneda);
    // Stores the day's rate of a key with four decimals, replacing the one
    // already stored for that day and key. Always true.
    bool alta(const QDate& fecha, const QString& moneda, double valor);
    // Replaces the coefficient of a code (codes are at most 3 characters).
    void grabo_coef_peso(const QString& cod, double coef);
    // 0 when the code has none.
    double doy_coef_peso(const QString& cod);

    std::unique_ptr<TQndQuery> cons;

private:
    void busco(const QDate& fecha, const QString& moneda);
};

namespace g {
extern __cou_tipo_cambio* cou_tipo_cambio;
}

} // namespace korvanda
