#pragma once
// The currency catalogue (table MONEDAS): created and seeded when missing,
// held in memory for look-ups and combos, with each currency's code in
// outside files and the arbitrage grid of the exchange-rate window.

#include "QndQuery.h"

#include <QString>
#include <memory>

class QComboBox;
class QTableWidget;

namespace korvanda {

class TQndClientDataset;

class Tmonedas {
public:
    // Cod: the cached copy's usar_Codigo option (the program passes false).
    Tmonedas(DBConn* Db, bool Cod);
    ~Tmonedas();
    Tmonedas(const Tmonedas&) = delete;
    Tmonedas& operator=(const Tmonedas&) = delete;

    // Names compare exactly (letter case counts); 0 when none.
    int doy_codigo(const QString& nombre);
    // Empty when no currency has the code.
    QString doy_nombre(int codigo);
    QString doy_signo_codigo(int cod);
    // Every name with its code as the item's object, sorted.
    void cargo_combo(QComboBox* combo);
    // The currency whose outside code is exactly `letras`; 0 when none.
    int doy_codigo_por_externo(const QString& letras);
    QString doy_codigo_externo(int codigo);
    // Stores the outside code (at most 6 characters) and refreshes the copy.
    void set_codigo_externo(int codigo, const QString& cod_externo);
    // One row per currency but the US dollar, by name, the name in column 0.
    void cargo_stringGrig_arbitrajes(QTableWidget* lista);

    std::unique_ptr<TQndQuery> cons;
    std::unique_ptr<TQndQuery> cons1;
    std::unique_ptr<TQndClientDataset> Data;

private:
    void cargo_copia();
    bool Cod_;
};

namespace g {
extern Tmonedas* monedas;
}

} // namespace korvanda
