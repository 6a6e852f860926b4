#pragma once
// The shipment types of table TIPO_ENVIOS: names, customs letters and codes,
// the combos and lists of the windows, the classifier that picks the type of
// a value, a weight and a date, and the check of a declared FOB value against
// a chosen type. Nothing is cached: every operation runs its own query.

#include "QndQuery.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <memory>

class QComboBox;
class QTreeWidget;

namespace korvanda {

class __tipo_envio {
public:
    // Adds the weight columns to an older table (see the upgrade in the .cpp).
    explicit __tipo_envio(DBConn* db);

    // Types of a direction (0 entry, 1 exit, -1 both) valid on the date, by
    // code, each with its code as the item's object.
    void cargo_combo(QComboBox* combo, int tipo, const QDate& fecha);
    // "NO DETERMINADO" when no row has the code.
    QString doy_nombre(int cod);
    // The classifier: the type of the direction, valid on the date, whose
    // value band holds the value and, when Peso > 0, whose weight band holds
    // the weight; the smallest band top wins, then the smallest code. -1 when none.
    int tipo_envio(double valor, int tipo, double Peso, const QDate& fecha);
    // The customs letter; empty when no row has the code.
    QString doy_codigo_dna(int Cod);
    // Every type as a list shows it, "letter - name", by code, in one query.
    QHash<int, QString> letras_y_nombres();
    // The name of a code no row has.
    static QString nombre_no_determinado();
    // Only letter "B" declares tariff lines; an unknown code does too.
    bool declara_partidas(int Cod);
    QString doyNombrePorLetra(const QString& letra);
    // -1 when no type of the direction has that name.
    int doy_codigo(const QString& nombre, int tipo);
    // Appends one row per type of the direction: ticked when aplica_cliente
    // is 1, caption the name, image index (and row id) the code.
    void cargo_listview_config(QTreeWidget* lista, int tipo);
    // Writes every row's tick back to aplica_cliente of the row's image index.
    void salvo_listview_config(QTreeWidget* lista, int tipo);
    // Whether the type fits a FOB value in a currency, converted to dollars
    // with today's rate (or the latest one). Dolares receives the dollars,
    // except for the default types of each direction, accepted at once.
    bool es_codigo_valido(int tipoenvio, int moneda, double ValorFOB, int tipo, double& Dolares);
    // The rate es_codigo_valido converts a currency with: today's, or the
    // latest stored; 1 for the dollar, 0 when none is stored.
    double cambio_de(int moneda);
    bool valor_en_rango(double dolares, int tipoenvio, int tipo);

    std::unique_ptr<TQndQuery> cons;
};

namespace g {
extern __tipo_envio* tipos_envio;
}

} // namespace korvanda
