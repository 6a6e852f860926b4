#pragma once
// The courier export declaration (DEX): header (DEX00001), goods lines
// (DEX00002), bags (DEX00003) and the message counter of the declaration
// sender (DEX00004), the lists of the declaration windows and the
// "<Declaracion>" body that goes inside the customs envelope.

#include "CopiaCargada.h"
#include "QndQuery.h"

#include <QDate>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace korvanda {

class TAnchosColumnas;

// One goods line.
class __MercaderiaDex {
public:
    QString TipoMercaderia;
    QString Descripcion;
    double Cantidad = 0.0;
    int Unidad = 0;
    int Moneda = 0;
    double Valor = 0.0;
};

class __MercaderiasDex {
public:
    __MercaderiasDex();
    ~__MercaderiasDex();
    __MercaderiasDex(const __MercaderiasDex&) = delete;
    __MercaderiasDex& operator=(const __MercaderiasDex&) = delete;

    // appends an empty line and returns it (owned by the collection)
    __MercaderiaDex* add();
    __MercaderiaDex* get_item(int i) const;
    int Count() const { return int(items_.size()); }
    void Delete(int i);
    void Clear() { items_.clear(); }

    void cargo(TQndQuery& Cons, int Codigo);
    // the statement cargo reads the list with
    static QStringList lectura(int Codigo);
    // Rewrites the declaration's lines with orden 0, 1, ... in one
    // transaction (joining the caller's, when there is one).
    void Salvo(TQndQuery& Cons, int Codigo);
    // What Salvo writes, as one text (TFirmaFilas).
    QString firma(TQndQuery& Cons) const;

private:
    // every line's values to `destino`: the INSERT of Salvo, or the text of firma
    template <class Destino>
    void filas(Destino& destino, int Codigo) const;
    std::vector<std::unique_ptr<__MercaderiaDex>> items_;
    std::unique_ptr<TAnchosColumnas> anchos_;
};

// One bag.
class __Saca {
public:
    QString idSaca;
};

class __Sacas {
public:
    __Sacas();
    ~__Sacas();
    __Sacas(const __Sacas&) = delete;
    __Sacas& operator=(const __Sacas&) = delete;

    __Saca* add();
    __Saca* get_item(int i) const;
    int Count() const { return int(items_.size()); }
    void Delete(int i);
    void Clear() { items_.clear(); }

    void cargo(TQndQuery& Cons, int Codigo);
    // the statement cargo reads the list with
    static QStringList lectura(int Codigo);
    // Rewrites the declaration's bags, as __MercaderiasDex::Salvo does its lines.
    void Salvo(TQndQuery& Cons, int Codigo);
    // What Salvo writes, as one text (TFirmaFilas).
    QString firma(TQndQuery& Cons) const;

    bool esta_saca(const QString& nom) const;
    // the first bag of that identifier; nullptr when none
    __Saca* get_item_nombre(const QString& nom) const;
    // sets the first bag's identifier, appending a bag when there is none
    void seteo_primera_saca(const QString& saca);
    QString Primera_saca() const;

private:
    template <class Destino>
    void filas(Destino& destino, int Codigo) const;
    std::vector<std::unique_ptr<__Saca>> items_;
    std::unique_ptr<TAnchosColumnas> anchos_;
};

// What a row of the declaration lists carries as its data; the row's id is
// the declaration's codigo as well.
struct Reg {
    int codigo = 0;
    int Numero = 0; // customs number
    int Ano = 0;    // customs year
    QString Guia;
    QString canal;
};

class __DEX {
public:
    // Creates the four tables (and their unique indexes) when DEX00001 is missing.
    explicit __DEX(DBConn* db);
    ~__DEX();
    __DEX(const __DEX&) = delete;
    __DEX& operator=(const __DEX&) = delete;

    TQndQuery cons;
    TQndQuery consListado;

private:
    std::optional<QHash<QString, int>> codigos_por_guia_;

public:

    int codigo = 0;
    QString Nombre;
    QString NumeroGuia;
    QString numerado; // "yyyyMMdd" of the numbering, empty before
    int Remitente = 0;
    int PaisDestinoMercaderia = 0;
    QString DestinatarioNombre;
    QString DestinatarioDireccion;
    QString DestinatarioTelefono;
    QString DepositoLocalizacion; // never stored; the body carries 2081
    QString Operacion;            // "A", "B", "L" or empty
    double PesoBruto = 0.0;
    double Bultos = 0.0;
    QString TipoBulto;
    int estado = 0; // 0, 1 (released by hand) or 9 (released)
    QString Canal;
    int DeclaracionAno = 0;
    int DeclaracionNumero = 0;
    QString fechacreado; // "yyyyMMdd", set on the first save
    __Sacas Sacas;
    __MercaderiasDex Mercaderias;

    void inicializo();
    // false when there is no such declaration; the object is then unchanged
    [[nodiscard]] bool cargo(int cod);
    // Stores, in one transaction, what changed since the declaration was
    // loaded (a new one whole; TCopiaCargada): the header's changed columns,
    // the lines and the bags when they changed. Raises ECambioAjeno, naming
    // the changes, when another station changed what it writes, or customs'
    // group (number, year, numbering date, state, operation, channel) when it
    // writes any of it, and when it would change the customs number, year,
    // numbering date or channel (salvo_respuesta does); raises any other
    // failure. The stored declaration then stays as it was (a new one is not
    // stored at all and keeps codigo 0).
    void salvo();
    // The save of the paths that store customs' answers, and of a number
    // customs gave that the user types (checked for its form by the window).
    // A change of its number is kept with `motivo` (by default customs'
    // answer), see TEscrituraDna.
    void salvo_respuesta(const QString& motivo = {});
    TValoresGuardados valores_guardados();
    // The three deletes in one transaction.
    void elimino();
    void marco_para_baja();
    void setEstado(int cod, int estado_);
    void setOperacion(int cod, const QString& oper);
    void limpio_listaDNA();
    // The next message number of the declaration sender; raises when no
    // number can be reserved.
    int Nuevo_id_Mensaje();
    // The codigo of the declaration of that waybill; 0 when none. Both names
    // are the same look-up.
    // Who else has the Nro Dex `numero`/`anio`: the declaration other than
    // `codigo_propio` that holds it, or owes it (customs gave it, not stored
    // yet), named for the user ("la declaración <Nombre>"); "" none.
    // Raises when the tables cannot be read.
    QString quien_tiene_numero(int numero, int anio, int codigo_propio);
    int doy_codigo_por_guia(const QString& NumeroGuia_);
    int existe_dex_por_guia(const QString& NroGuia);
    // A list that checks thousands of waybills asks for the declarations of
    // all of them at once: the codes of the waybills that `condicion` (a
    // WHERE of CONOCIMIENTOS, values already literals) picks are read in one
    // statement, and the two look-ups above answer from them until
    // olvido_guias.
    void conozco_guias(const QString& condicion);
    void olvido_guias() { codigos_por_guia_.reset(); }
    // The "<Declaracion>" body, one element a line, every line ended by CR LF.
    QString xml(const QString& GaranteMail);
    int estado_del_envio(const QString& oper) const;

    // The declaration lists (lista is the windows' TListViewEx).
    // estado: 1 not numbered, 2 numbered and not released, 3 released, other: all
    void cargo_lista(QTreeWidget* lista, const QString& desde, const QString& hasta, int estado_, const QString& guia);
    // oper 1: pending "A"/"B"; 2: numbered without channel; codEstado > 0: that state
    void cargo_listaDNA(QTreeWidget* lista, int oper, int codEstado);
    void cargo_lista_para_asociar(QTreeWidget* lista);
    void cargo_lista_destinatarios(int remitente, QComboBox* nombredest);
    void cargo_datos_destinatario(const QString& nombre, QLineEdit* direccion, QLineEdit* telefono);
    void cargoDexSegunMercaderia(QTreeWidget* lista, const QString& codigoMercaderia);

private:
    void salvo_en(TModoGuardado modo, const QString& motivo = {});
    void tomo_copia();
    QString firma_guardada(const QString& tabla);
    TCopiaCargada copia_;
    void creo_tablas();
    QString nombre_remitente(int cod);
    static QString nombre_unidad(int cod);
    static QString nombre_moneda(int cod);
    std::unique_ptr<TAnchosColumnas> anchos_;
};

// A customs number of a declaration and the year it was numbered, as the
// user types them (after "Datos del DEX", when customs numbered it and its
// answer was lost): the number 1 to 9 digits above 0, the year 4 digits from
// 2000 to the year after `hoy`'s. What is wrong, for the user (empty when
// they are right), and whether it is the year.
struct TRevisionNumeroDex {
    QString mensaje;
    bool anio = false;
};
TRevisionNumeroDex reviso_numero_dex(const QString& numero, const QString& anio, const QDate& hoy);

namespace g {
extern __DEX* DEX;
}

} // namespace korvanda

Q_DECLARE_METATYPE(korvanda::Reg)
