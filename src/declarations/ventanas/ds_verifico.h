#pragma once
// The declaration window's "Validar Lineas": each cargo association is asked
// again of the maker's services (manifest lines, stock movements of bonded
// depots) and what no longer holds (cancelled, not officialised, without
// balance) is listed in the errors window, one window per association.

#include <QList>
#include <QString>

class QWidget;

namespace korvanda {

class THttpsClient;
class TXmlDoc;
class __ds_asociacion;
class __ds_cabezal;

// One row of the errors window: where, what, and the kind ("E" error, "W"
// warning).
struct TErrorAsociacion {
    QString posicion;
    QString mensaje;
    QString tipo;
    bool operator==(const TErrorAsociacion&) const = default;
};

// The checks of an association of kind 0 (manifest line) and of kind 1
// (stock movement); `linea` and `asociacion` count from 1. A request that
// gets no answer, or an answer that is not XML, is one row saying so.
QList<TErrorAsociacion> chequeo_asociacion_manifiesto(int linea, int asociacion, const __ds_asociacion& a,
                                                      TXmlDoc& xml, THttpsClient& pag);
QList<TErrorAsociacion> chequeo_asociacion_stock(int linea, int asociacion, const __ds_asociacion& a,
                                                 TXmlDoc& xml, THttpsClient& pag);

// The same, each with a client of its own, showing the errors window when
// something was found.
void verifico_asociacion_manifiesto(int linea, int asociacion, const __ds_asociacion& a, TXmlDoc& xml,
                                    QWidget* padre = nullptr);
void verifico_asociacion_stock(int linea, int asociacion, const __ds_asociacion& a, TXmlDoc& xml,
                               QWidget* padre = nullptr);

// Every association of every line of the declaration, in order.
void verifico_lineas_ds(const __ds_cabezal& c, TXmlDoc& xml, QWidget* padre = nullptr);

} // namespace korvanda
