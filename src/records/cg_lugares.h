#pragma once
// Places (LUGARES, read only) and place references (REF_LUGAR). A place code
// is the two-letter country, one blank and the three-letter place ("UY MVD");
// each place in use has a self-reference and at most one external code.

#include "QndQuery.h"
#include "catalogo_comun.h"

class QComboBox;

namespace korvanda {

class __lugares {
public:
    // The references may live in another database (dbCarga).
    __lugares(DBConn* db, DBConn* dbCarga);

    void CrearTablas();
    // The place code of what stands in a place combo (a reference, a code with
    // or without its blank, a bare place); empty when it names no place. The
    // text becomes the place's external code.
    QString doy_cod_lugar(const QString& s);
    void alta_referencia(const QString& ref, const QString& iso, const QString& nombre);
    void cargo_combo(QComboBox* combo);
    void cargo_paises(QComboBox* l);
    void cargo_lugar_por_pais(const QString& pais, QComboBox* l);
    QString doy_cod_por_nombre(const QString& pais, const QString& lugar);
    QString doy_cod_externo(const QString& pais, const QString& lugar);
    QString doy_nombre(const QString& pais, const QString& lugar);
    int doy_cod_pais(const QString& Iso);

    TQndQuery cons;
    TQndQuery cons_pais;
    TQndQuery cons_ref;
    TQndQuery cons_en_cliente;

private:
    // the country row ("000") of a country's name; false when there is none
    bool busco_pais(const QString& pais, QString& codigo);
    DBConn* dbCarga_;
    TAnchosColumnas anchos_ref_;
};

namespace g {
extern __lugares* lugares;
}

} // namespace korvanda
