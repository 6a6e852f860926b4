#pragma once
// Exchange rates read for conversions (table D0000008, one rate per day and
// key: a currency name, or "Compra", "Venta", "CompraB", "VentaB").

#include "QndQuery.h"

#include <QDate>
#include <QString>
#include <memory>

namespace korvanda {

class __tipocambio {
public:
    explicit __tipocambio(DBConn* db);
    // The rate stored for exactly that day; 0 when none.
    double doy_valor(const QDate& fecha, const QString& moneda);
    // The rate of the latest day stored, whatever its distance from today; 0 when none.
    double doy_ultimo_valor(const QString& moneda);

    std::unique_ptr<TQndQuery> cons;
};

namespace g {
extern __tipocambio* tipocambio;
}

} // namespace korvanda
