#pragma once
// The child lists of a simplified declaration: goods lines (ds000002) with
// their cargo associations (ds000004) and the containers of each association
// (ds000006); the declaration's containers (ds000005) with their seals
// (ds000007); the associations with local waybill lines (ds000010); the
// attached documents (ds000011); the errors of the last answer (ds000012),
// and the errors of several declarations gathered during one send.
//
// An item's place in its list is its key in the table: every save deletes
// the parent's rows and writes the items again numbered 0, 1, 2...

#include "AnchosColumnas.h"
#include "QndQuery.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QTreeWidget;

namespace korvanda {

// A list that owns its items.
template <class TItem>
class TColeccionDs {
public:
    TColeccionDs() = default;
    TColeccionDs(const TColeccionDs&) = delete;
    TColeccionDs& operator=(const TColeccionDs&) = delete;

    TItem* GetItem(int i) const { return items_.at(size_t(i)).get(); }
    TItem* getitem(int i) const { return GetItem(i); }
    int Count() const { return int(items_.size()); }
    int count() const { return Count(); }
    void Delete(int i) { items_.erase(items_.begin() + i); }
    void Clear() { items_.clear(); }

protected:
    TItem* agrego(std::unique_ptr<TItem> item)
    {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    std::vector<std::unique_ptr<TItem>> items_;
};

// The text cut to its column of a declaration table (widths read once per
// connection and shared by every list).
QString corto_ds(const QString& tabla, const QString& columna, const QString& texto, DBConn* db);

// Where a list's save sends its statements: run on the declaration's
// connection, or gathered into the list's firma (what a save would write,
// compared with the list as loaded). Each list writes through `escribo`,
// with `q` giving the dialect's literals.
using TSentenciasDs = std::function<void(const QStringList&)>;

// ---------------------------------------------------------------- association containers (ds000006)

class __ds_contenedor_asoc {
public:
    QString numero;
    double cant_bultos = 0;
    double peso_bruto = 0;
    QString tipo_reg;
    int estado = 0;
};

class __ds_contenedores_asoc : public TColeccionDs<__ds_contenedor_asoc> {
public:
    explicit __ds_contenedores_asoc(DBConn* db);
    __ds_contenedor_asoc* add() { return agrego(std::make_unique<__ds_contenedor_asoc>()); }
    void cargo(int id, int linea, int asociacion);
    void salvo(int id, int linea, int asociacion);
    void escribo(int id, int linea, int asociacion, const TQndQuery& q, const TSentenciasDs& sentencia) const;
    void eliminar(int id, int linea, int asociacion);
    bool existe(const QString& numero) const;

    TQndQuery cons;
};

// ---------------------------------------------------------------- associations (ds000004)

class __ds_asociacion {
public:
    explicit __ds_asociacion(DBConn* db) : contenedores(std::make_unique<__ds_contenedores_asoc>(db)) {}
    void SetTipoReg(const QString& letra);
    __ds_contenedor_asoc* get_contenedor(const QString& numero) const;
    bool algunoBaja() const;

    int tipo_transporte = 0;
    int tipo_manifiesto = 0;
    QString numero_manif;
    QString cod_recinto;
    QString arribo;
    QString numero_conoc;
    int numero_linea = 0;
    QString cod_depo;
    int ano_mov = 0;
    double nro_stock = 0;
    double cant_bultos = 0;
    double bruto = 0;
    QString tipo_reg;
    int tipo = 0;
    int estado = 0;
    std::unique_ptr<__ds_contenedores_asoc> contenedores;
};

class __ds_asociaciones : public TColeccionDs<__ds_asociacion> {
public:
    explicit __ds_asociaciones(DBConn* db) : base_sql(db) {}
    __ds_asociacion* add() { return agrego(std::make_unique<__ds_asociacion>(base_sql)); }
    void cargo(int id, int linea, TQndQuery* q);
    void salvo(int id, int linea, TQndQuery* q);
    void escribo(int id, int linea, const TQndQuery& q, const TSentenciasDs& sentencia) const;
    void eliminar(int id, int linea, TQndQuery* q);
    void lista_de_contenedores(QStringList& lista) const;

    bool sql = true;
    DBConn* base_sql;
    void* base_ado = nullptr;
};

// ---------------------------------------------------------------- lines (ds000002)

class __ds_linea {
public:
    explicit __ds_linea(DBConn* db) : asociaciones(std::make_unique<__ds_asociaciones>(db)) {}
    void SetTipoReg(const QString& letra);
    bool todosLosContenedoresDeBaja() const;
    double doy_total_bultos() const;
    double doy_total_bruto() const;

    QString PuerEmb;
    QString PuerDestino;
    QString PuerDescarga;
    QString Marcas;
    QString Descripcion;
    QString TpoBul;
    double CntBul = 0;
    double PesBru = 0;
    int DTDCons = 0;
    QString NDCons;
    QString NbCons;
    QString TipoReg;
    int estado = 0;
    QString ncm;
    double valor = 0;
    int moneda = 0;
    int PaisDestino = 0;
    std::unique_ptr<__ds_asociaciones> asociaciones;
};

class __ds_lineas : public TColeccionDs<__ds_linea> {
public:
    explicit __ds_lineas(DBConn* db);
    __ds_linea* Add() { return agrego(std::make_unique<__ds_linea>(base_sql)); }
    __ds_linea* add() { return Add(); }
    void Cargo(int id, TQndQuery* q);
    void Salvo(int id, TQndQuery* q);
    void escribo(int id, const TQndQuery& q, const TSentenciasDs& sentencia) const;
    // What Salvo writes for declaration `id`, as one text (TFirmaFilas).
    QString firma(int id) const;
    void Eliminar(int id, TQndQuery* q);
    void marcoTodasSinTipoReg(int id);
    void contenedor_a_todas(const QString& numero);
    // ds000002, ds000004 and ds000006.
    void Crear_Tablas();
    // The columns added after the table was first made (valor, moneda).
    void agrego_columnas();

    TQndQuery Cons;
    bool es_sql = true;
    DBConn* base_sql;
    void* base_ado = nullptr;
};

// ---------------------------------------------------------------- seals (ds000007)

class __ds_precinto {
public:
    QString precinto;
    QString tipo_reg;
    int estado = 0;
};

class __ds_precintos : public TColeccionDs<__ds_precinto> {
public:
    __ds_precinto* add() { return agrego(std::make_unique<__ds_precinto>()); }
    void cargo(int id, int contenedor, TQndQuery* q);
    void salvo(int id, int contenedor, TQndQuery* q);
    void escribo(int id, int contenedor, const TQndQuery& q, const TSentenciasDs& sentencia) const;
    void eliminar(int id, int contenedor, TQndQuery* q);
};

// ---------------------------------------------------------------- containers (ds000005)

class __ds_contenedor {
public:
    __ds_contenedor() : precintos(std::make_unique<__ds_precintos>()) {}
    void SetTipoReg(const QString& letra);

    QString Numero;
    QString Tamano;
    QString tipo_reg;
    int estado = 0;
    std::unique_ptr<__ds_precintos> precintos;
};

class __ds_contenedores : public TColeccionDs<__ds_contenedor> {
public:
    explicit __ds_contenedores(DBConn* db) : consA(db, true), base(db) {}
    __ds_contenedor* Add() { return agrego(std::make_unique<__ds_contenedor>()); }
    __ds_contenedor* add() { return Add(); }
    void Cargo(int id, TQndQuery* q);
    void Salvo(int id, TQndQuery* q);
    void escribo(int id, const TQndQuery& q, const TSentenciasDs& sentencia) const;
    // What Salvo writes for declaration `id`, as one text (TFirmaFilas).
    QString firma(int id) const;
    void Eliminar(int id, TQndQuery* q);
    __ds_contenedor* doy_item(const QString& numero) const;
    bool esta_contenedor(const QString& numero) const;
    void cargar_combo(QTreeWidget* lista, QComboBox* combo) const;
    void cargar_lista(QTreeWidget* lista, QTreeWidget* otra) const;
    // ds000005 and ds000007.
    void Crear_Tablas();

    TQndQuery consA;
    bool sql = true;
    DBConn* base;
};

// ---------------------------------------------------------------- D.S.T. associations (ds000010)

class __ds_asociacion_dst {
public:
    int linea_ds = 0;
    int orden = 0;
    int conocimiento = 0;
    int linea = 0;
    QString tipo_reg;
    int estado = 0;
    bool numerado = false;
    double bultos = 0;
};

class __ds_asociaciones_dst : public TColeccionDs<__ds_asociacion_dst> {
public:
    explicit __ds_asociaciones_dst(DBConn* db) : cons(db, true), base_sql(db) {}
    __ds_asociacion_dst* add() { return agrego(std::make_unique<__ds_asociacion_dst>()); }
    void cargo(int id);
    void salvo(int id);
    void escribo(int id, const TQndQuery& q, const TSentenciasDs& sentencia) const;
    // What salvo writes for declaration `id`, as one text (TFirmaFilas).
    QString firma(int id) const;
    __ds_asociacion_dst* getAsoPorConocLinea(int linea_ds, int conocimiento, int linea) const;
    __ds_asociacion_dst* getAso(int linea_ds, int orden) const;
    int cant_asos_de_la_linea(int linea) const;
    int mayor_orden_de_la_linea(int linea) const;
    double bultos_aso_de_la_linea(int linea) const;
    void eliminar(int id, int linea);
    void seteo_estado(int estado, int id, int linea_ds, int orden, int conocimiento, int linea);

    TQndQuery cons;
    bool es_sql = true;
    DBConn* base_sql;
    void* base_ado = nullptr;
};

// ---------------------------------------------------------------- documents (ds000011)

class __ds_documento {
public:
    int linea = 0;
    QString CodigoDocumento;
    QString NumeroDocumento;
    int NumeroImagen = 0;
    QString TipoReg;
};

class __ds_documentos : public TColeccionDs<__ds_documento> {
public:
    explicit __ds_documentos(DBConn* db) : cons(db, true), base_sql(db) {}
    __ds_documento* add() { return agrego(std::make_unique<__ds_documento>()); }
    void cargo(int id);
    void salvo(int id);
    void escribo(int id, const TQndQuery& q, const TSentenciasDs& sentencia) const;
    // What salvo writes for declaration `id`, as one text (TFirmaFilas).
    QString firma(int id) const;
    void eliminar(int id, int linea);

    TQndQuery cons;
    bool es_sql = true;
    DBConn* base_sql;
    void* base_ado = nullptr;
};

// ---------------------------------------------------------------- errors (ds000012)

class __ds_error {
public:
    QString cod_error;
    QString descripcion;
    QString ayuda;
    QString tipo_error;
};

class __ds_errores : public TColeccionDs<__ds_error> {
public:
    explicit __ds_errores(DBConn* db) : cons(db, true) {}
    __ds_error* add() { return agrego(std::make_unique<__ds_error>()); }
    void cargo(int id);
    void cargo_lista(QTreeWidget* lista) const;
    bool esta_codigo_ok() const;

    TQndQuery cons;
    int id_ds = 0;
};

class __dss_error {
public:
    explicit __dss_error(DBConn* db) : item(std::make_unique<__ds_errores>(db)) {}
    std::unique_ptr<__ds_errores> item;
};

class __dss_errores : public TColeccionDs<__dss_error> {
public:
    explicit __dss_errores(DBConn* db);
    __dss_error* add() { return agrego(std::make_unique<__dss_error>(base)); }
    __ds_errores* doy_item_ds(int id) const;
    void agrego_error(int id, const QString& codigo, const QString& descripcion, const QString& ayuda, const QString& tipo);
    // Every declaration's errors, in one transaction; raises on failure.
    void salvo();

    TQndQuery cons;
    DBConn* base;
};

namespace g {
extern __dss_errores* dss_errores;
}

} // namespace korvanda
