#pragma once
// The six lists of child rows of an air waybill: tariff lines, goods lines,
// card payments, associated customs documents, document images and VUCE
// permit lines. Each list owns its items and is stored in a table of its own,
// keyed by the waybill's id.

#include "AnchosColumnas.h"
#include "DBobj.h"
#include "QndQuery.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class QTreeWidget;

namespace korvanda {

// A list of child items that owns them. `add` appends a new empty item.
template <class TItem>
class TListaHijos {
public:
    TListaHijos() = default;
    TListaHijos(const TListaHijos&) = delete;
    TListaHijos& operator=(const TListaHijos&) = delete;
    virtual ~TListaHijos() = default;

    TItem* add()
    {
        items_.push_back(std::make_unique<TItem>());
        return items_.back().get();
    }
    TItem* get_item(int i) const { return items_.at(size_t(i)).get(); }
    int count() const { return int(items_.size()); }
    int Count() const { return count(); }
    void Delete(int i) { items_.erase(items_.begin() + i); }
    void Clear() { items_.clear(); }

protected:
    std::vector<std::unique_ptr<TItem>> items_;
};

// ---------------------------------------------------------------- tariff lines

class __item_partidas {
public:
    QString partida;
    int pais_origen = 0;
    QString operacion;
    bool numerado = false;
    int estado = 0;
};

class __partidas : public TListaHijos<__item_partidas> {
public:
    // `db` is the connection of the waybill that owns the list; the program's
    // connection when none is given.
    explicit __partidas(DBConn* db = nullptr) : db_(db) {}
    __item_partidas* getitem(int i) const { return get_item(i); }

    void cargo(int idConoc);
    // the statement cargo reads the list with
    static QStringList lectura(int idConoc);
    // a new item from the current row of a reading of the table
    void agrego_de(const TQndQuery& q);
    void salvo(int idConoc, TQndQuery* cons);
    // The rows salvo writes, as one text (TFirmaFilas): what the waybill's
    // save compares with the list as loaded.
    QString firma() const;
    // every row's values to `fila` (the INSERT, or a TFirmaFilas), texts cut
    // to their columns
    template <class Filas>
    void filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const;
    void cargo_lista(QTreeWidget* lista) const;
    void salvo_lista(QTreeWidget* lista);
    void preparo_anchos(DBConn* db) { anchos_.preparo(db); }

private:
    DBConn* db_;
    mutable TAnchosColumnas anchos_{QStringLiteral("PARTIDAS_ARANC")};
};

// ---------------------------------------------------------------- goods lines

class __mercaderia {
public:
    int conocimiento = 0;
    int orden = 0;
    QString tipoDeMercaderia;
    QString descripcion;
    int moneda = 0;
    int uc = 0;
    double valor = 0.0;
    int cantidad = 0;
    QString tipo_registro;
    int estado = 0;
    bool numerado = false;
};

class __mercaderias : public TListaHijos<__mercaderia> {
public:
    explicit __mercaderias(DBConn* db = nullptr) : db_(db) {}

    void cargo(int idConoc);
    // the statement cargo reads the list with
    static QStringList lectura(int idConoc);
    // a new item from the current row of a reading of the table
    void agrego_de(const TQndQuery& q);
    void salvo(int idConoc, TQndQuery* cons);
    // The rows salvo writes, as one text (TFirmaFilas): what the waybill's
    // save compares with the list as loaded.
    QString firma() const;
    // every row's values to `fila` (the INSERT, or a TFirmaFilas), texts cut
    // to their columns
    template <class Filas>
    void filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const;
    void cambio_operacion(int cod, int estado, int numerado);
    __mercaderia* get_merca(const QString& cod) const;
    bool esUnTipoValido(const QString& tipo) const;
    void preparo_anchos(DBConn* db) { anchos_.preparo(db); }

private:
    DBConn* db_;
    mutable TAnchosColumnas anchos_{QStringLiteral("CONOC_MERCADERIAS")};
};

// ---------------------------------------------------------------- card payments

class __pago {
public:
    int conocimiento = 0;
    int orden = 0;
    QString formaDePago;
    QString emisor;
    QString tarjeta;
    QString tipo_registro;
    int estado = 0;
    bool numerado = false;
};

class __pagos : public TListaHijos<__pago> {
public:
    explicit __pagos(DBConn* db = nullptr) : db_(db) {}

    void cargo(int idConoc);
    // the statement cargo reads the list with
    static QStringList lectura(int idConoc);
    // a new item from the current row of a reading of the table
    void agrego_de(const TQndQuery& q);
    void salvo(int idConoc, TQndQuery* cons);
    // The rows salvo writes, as one text (TFirmaFilas): what the waybill's
    // save compares with the list as loaded.
    QString firma() const;
    // every row's values to `fila` (the INSERT, or a TFirmaFilas), texts cut
    // to their columns
    template <class Filas>
    void filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const;
    void cambio_operacion(int cod, int estado, int numerado);
    __pago* get_Pago(const QString& tipo, const QString& emisor, const QString& digitos) const;
    bool esUnTipoValido(const QString& tipo) const;
    bool esUnEmisorValido(const QString& emisor) const;
    void preparo_anchos(DBConn* db) { anchos_.preparo(db); }

private:
    DBConn* db_;
    mutable TAnchosColumnas anchos_{QStringLiteral("CONOC_PAGOS")};
};

// ---------------------------------------------------------------- associated customs documents

class __asociacion {
public:
    int tipo_doc = 0;
    double cantidad = 0.0;
    QString numero_doc;
    int aduana = 0;
    int ano_prese = 0;
    int nume_serie = 0;
    int estado = 0;
    bool numerado = false;
    QString operacion;
    // "Es DST" of the association dialog; it has no column and is not stored.
    bool es_dst = false;
};

class __asociaciones : public TListaHijos<__asociacion> {
public:
    explicit __asociaciones(DBConn* db = nullptr) : db_(db) {}

    void cargo(int idConoc);
    // the statement cargo reads the list with
    static QStringList lectura(int idConoc);
    // a new item from the current row of a reading of the table
    void agrego_de(const TQndQuery& q);
    void salvo(int idConoc, TQndQuery* cons);
    // The rows salvo writes, as one text (TFirmaFilas): what the waybill's
    // save compares with the list as loaded.
    QString firma() const;
    // every row's values to `fila` (the INSERT, or a TFirmaFilas), texts cut
    // to their columns
    template <class Filas>
    void filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const;
    void cambio_operacion(int cod, int estado, const QString& operacion);
    void preparo_anchos(DBConn* db) { anchos_.preparo(db); }

private:
    DBConn* db_;
    mutable TAnchosColumnas anchos_{QStringLiteral("CONOC_ASOC")};
};

// ---------------------------------------------------------------- document images

class __imagen {
public:
    int idConoc = 0;
    int secuencial = 0;
    int numero = 0;
    QString tipo_registro;
    int estado = 0;
    bool numerado = false;
};

class __imagenes : public TListaHijos<__imagen> {
public:
    explicit __imagenes(DBConn* db = nullptr) : db_(db) {}

    void cargo(int idConoc);
    // the statement cargo reads the list with
    static QStringList lectura(int idConoc);
    // a new item from the current row of a reading of the table
    void agrego_de(const TQndQuery& q);
    void salvo(int idConoc, TQndQuery* cons);
    // The rows salvo writes, as one text (TFirmaFilas): what the waybill's
    // save compares with the list as loaded.
    QString firma() const;
    // every row's values to `fila` (the INSERT, or a TFirmaFilas), texts cut
    // to their columns
    template <class Filas>
    void filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const;
    void preparo_anchos(DBConn* db) { anchos_.preparo(db); }

private:
    DBConn* db_;
    mutable TAnchosColumnas anchos_{QStringLiteral("CONOC_IMAGENES")};
};

// ---------------------------------------------------------------- VUCE permit lines

class __vuce {
public:
    int idConoc = 0;
    QString codigo;
    QString numero;
    int linea = 0;
    double cantidad = 0.0;
    double valor = 0.0;
    double peso = 0.0;
    QString tipo_registro;
    int estado = 0;
    bool numerado = false;
};

class __vuces : public TListaHijos<__vuce> {
public:
    explicit __vuces(DBConn* db = nullptr) : db_(db) {}

    void cargo(int idConoc);
    // the statement cargo reads the list with
    static QStringList lectura(int idConoc);
    // a new item from the current row of a reading of the table
    void agrego_de(const TQndQuery& q);
    void salvo(int idConoc, TQndQuery* cons);
    // The rows salvo writes, as one text (TFirmaFilas): what the waybill's
    // save compares with the list as loaded.
    QString firma() const;
    // every row's values to `fila` (the INSERT, or a TFirmaFilas), texts cut
    // to their columns
    template <class Filas>
    void filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const;
    void preparo_anchos(DBConn* db) { anchos_.preparo(db); }

private:
    DBConn* db_;
    mutable TAnchosColumnas anchos_{QStringLiteral("CONOC_VUCE")};
};

namespace g {
// No reader outside their own classes; created at start-up with nothing.
extern __mercaderias* mercaderias;
extern __pagos* pagos;
}

} // namespace korvanda
