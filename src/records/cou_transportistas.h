#pragma once
// Carriers (table TRANSPORTISTAS), known by name: a carrier is found, updated
// and deleted by its name, and two carriers may share a tax number or prefix.

#include "QndQuery.h"
#include "catalogo_comun.h"

class QComboBox;

namespace korvanda {

class __transportista {
public:
    explicit __transportista(DBConn* db);
    QString doy_nombre(const QString& cod);
    QString doy_codigo(const QString& nom);
    QString doy_prefijo(const QString& ruc);
    QString doy_nombre_por_prefijo(const QString& pref);
    // Inserts the carrier, or updates the tax number and prefix of the
    // carriers of that name. Its result is always empty.
    QString salvo(const QString& nombre, const QString& ruc, const QString& prefijo);
    void bajo(const QString& nom);
    void cargo_combo(QComboBox* combo);
    bool existe_manifiesto(const QString& numero);
    void Crear_tablas();

    TQndQuery cons;

private:
    // A name longer than its column is stored cut: the same cut name finds it.
    QString nombre_guardado(const QString& nom);
    TAnchosColumnas anchos_;
};

namespace g {
extern __transportista* transportista;
}

} // namespace korvanda
