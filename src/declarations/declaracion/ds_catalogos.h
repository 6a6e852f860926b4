#pragma once
// The look-ups of the simplified declarations: operation types (ds000003),
// container types (CARGA022), kinds of modification (ds000013), the
// declarations' settings row with its counters (configds) and the declarants.

#include "Obj_DataSet.h"
#include "QndQuery.h"

#include <QString>
#include <memory>

class QComboBox;
class QTreeWidget;

namespace korvanda {

class __ds_tipos_operacion {
public:
    explicit __ds_tipos_operacion(DBConn* db);

    // ds000003 with D, R and T; false when the table was already there.
    static bool Crear_Tablas(TQndQuery& q);
    bool Crear_Tablas() { return Crear_Tablas(cons); }

    QString doy_codigo(const QString& nombre);
    QString doy_nombre(const QString& codigo);
    bool lleva_asociacion(const QString& codigo);
    void cargo_combo(QComboBox* combo, const QString& tipo = {});
    void cargo_combo_por_codigo(QComboBox* combo, const QString& codigo);
    static QString convierto_scod(int codigo);
    static int convierto_icod(const QString& codigo);

    TQndQuery cons;

private:
    void agrego_fila_si_falta(const QString& codigo, const QString& nombre, const QString& tipo, int asocia);
};

class TTipo_contenedor {
public:
    explicit TTipo_contenedor(DBConn* db);

    QString doy_nombre(const QString& codigo) const;
    QString doy_codigo(const QString& nombre) const;
    void cargo_combo(QComboBox* combo) const;
    void cargo_combo_codigos(QComboBox* combo) const;
    bool es_reefer(const QString& nombre);
    bool existe(const QString& codigo);
    int doy_pies(const QString& codigo);
    double doy_tara(const QString& codigo);

    TQndQuery cons;
    std::unique_ptr<TQndClientDataset> Data;

private:
    void aseguro_tabla();
    void refresco();
};

class TTipo_Modificacion_DS {
public:
    explicit TTipo_Modificacion_DS(DBConn* db);

    QString doy_nombre(const QString& codigo) const;
    QString doy_Codigo(const QString& nombre) const;
    void cargo_combo(QComboBox* combo, const QString& operacion) const;

    TQndQuery cons;
    std::unique_ptr<TQndClientDataset> Data;
};

class __config_ds {
public:
    explicit __config_ds(DBConn* db);

    int proximo_envio();
    int proximo_mensaje();
    QString caption_transportista();
    QString caption_consignatario();
    static int doy_estado(const QString& filtro);
    void cargo();
    void salvo();

    TQndQuery Cons;
    QString ruc;
    QString nombre;
    QString idlugar;
    bool no_sugiere_fecha_manif = false;

private:
    int proximo(const QString& columna);
    QString caption(const QString& columna, const QString& defecto);
};

class __ds_declarantes {
public:
    explicit __ds_declarantes(DBConn* db);
    // What a clerk is told when no declarant can be chosen, and where the
    // list takes its declarant from.
    static QString falta_declarante();

    void cargo_combo(QComboBox* combo);
    QString doy_ruc(const QString& nombre);
    QString doyCorreo(const QString& nombre);
    QString doy_nombre(const QString& ruc);
    int doy_codigo(const QString& nombre);

    TQndQuery cons;

private:
    bool es_este_programa() const;
};

namespace g {
extern __ds_tipos_operacion* ds_tipos_operacion;
extern __ds_declarantes* ds_declarantes;
extern TTipo_Modificacion_DS* tipo_modificacion_ds;
extern __config_ds* config_ds;
extern TTipo_contenedor* tipo_contenedor;
}

} // namespace korvanda
