#pragma once
// What a record was when it was loaded, so that its save writes what changed
// since then and never its whole copy over what another station stored
// meanwhile.
//
// A record describes what it stores as a list of values (TValoresGuardados):
// each column of its row as the literal its save writes, each list of child
// rows as the rows it writes (TFirmaFilas). Once loaded it keeps that list and
// the stored row it was read from (TCopiaCargada). Its save (TGuardadoCopia):
// - writes every value of a new record, or of one saved under a key it was
//   not loaded with (nothing it knows was stored there);
// - otherwise writes only the values that differ from what was loaded, and
//   those marked `siempre`;
// - inside the save's transaction reads its stored row again, held, and writes
//   nothing (ECambioAjeno) when another station changed a value it is about
//   to write, or deleted the row, since the load: the message names each
//   change, what it was and what it is now;
// - treats customs' group (the values customs' answers decide together: a
//   customs number, the numbered mark, the state, the registration letter) as
//   one: a save that writes any of them writes nothing when any of them
//   changed elsewhere since the load;
// - lets only a save of customs' answer (TModoGuardado::respuesta) change a
//   value marked `respuesta` (a customs number, the numbered mark).
// A value the save does not write may be changed by others meanwhile: it stays
// as they stored it. After the commit the copy is what was stored.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace korvanda {

class TField;
class TQndQuery;
class TLoteEscrituras;

// A save refused because the stored record is not what the one in memory was
// loaded from, or because it would change what only customs' answer changes.
// Its text is for the user as it stands; nothing of the save was stored.
class ECambioAjeno : public std::runtime_error {
public:
    // `consejo`, when given, is how to see what was stored without the
    // window's help (close it and open the record again): a window that can
    // load its record again offers that instead.
    explicit ECambioAjeno(const QString& texto, const QString& consejo = {});
    QString texto() const { return consejo_.isEmpty() ? texto_ : texto_ + QLatin1Char(' ') + consejo_; }
    const QString& sin_consejo() const { return texto_; }
    bool recargable() const { return !consejo_.isEmpty(); }

private:
    QString texto_;
    QString consejo_;
};

// The rows a list of children writes, as one text to compare: it takes the
// values as TInsercion takes them (`fila << a << b; fila.ejecuto();`), so
// that one writer fills both.
class TFirmaFilas {
public:
    TFirmaFilas& operator<<(int v) { return agrego(QString::number(v)); }
    TFirmaFilas& operator<<(qint64 v) { return agrego(QString::number(v)); }
    TFirmaFilas& operator<<(bool v) { return agrego(v ? QStringLiteral("1") : QStringLiteral("0")); }
    TFirmaFilas& operator<<(double v);
    TFirmaFilas& operator<<(const QString& v);
    // ends a row
    void ejecuto();
    const QString& texto() const { return texto_; }

private:
    TFirmaFilas& agrego(const QString& v);
    QString texto_;
};

// One value a record stores.
struct TValorGuardado {
    // the column; for a list of children, the name of its table
    QString clave;
    // as the user knows it ("Teléfono del consignatario", "Número DNA")
    QString etiqueta;
    // the column's SQL literal; for a list, its rows (TFirmaFilas)
    QString valor;
    bool lista = false;
    // one of customs' group
    bool aduana = false;
    // only the save of customs' answer changes it
    bool respuesta = false;
    // written and checked even when it did not change: a value the save means
    // to set whatever it was (a waybill marked to send)
    bool siempre = false;
    // follows another value of the record (a folded copy of a name): written
    // when it changes, never taken for another station's change of its own
    bool derivado = false;
};

class TValoresGuardados {
public:
    // A column anyone who edits the record may change.
    TValoresGuardados& columna(const QString& clave, const QString& etiqueta, const QString& literal);
    // A column of customs' group; `respuesta`: only customs' answer changes it.
    TValoresGuardados& aduana(const QString& clave, const QString& etiqueta, const QString& literal,
                              bool respuesta = false);
    // A column that follows another one (see TValorGuardado::derivado).
    TValoresGuardados& derivada(const QString& clave, const QString& etiqueta, const QString& literal);
    // A list of child rows.
    TValoresGuardados& lista(const QString& clave, const QString& etiqueta, const QString& firma);
    // The value `clave` (added before) is written even when it did not change.
    TValoresGuardados& siempre(const QString& clave);

    const QList<TValorGuardado>& valores() const { return valores_; }
    const TValorGuardado* busco(const QString& clave) const;

private:
    QList<TValorGuardado> valores_;
};

// A value of a stored row as read, to compare with the same column read later.
struct TValorLeido {
    enum Clase : unsigned char { nulo, entero, real, fecha, texto };
    Clase clase = nulo;
    QString valor; // the value as text, whatever its class
    bool operator==(const TValorLeido& o) const { return clase == o.clase && valor == o.valor; }
    static TValorLeido de(const TField& campo);
    // for the user: "vacío", a number with the user's decimal mark, a text
    // in quotes cut to a short piece
    QString para_mostrar() const;
};

// A column's name as a key: the engine's description and a record's own
// spelling of it differ in case only ("NOMBRECONS", "nombrecons"), and are
// told alike without writing either again.
struct TNombreColumna {
    QString nombre;
    bool operator==(const TNombreColumna& o) const { return nombre.compare(o.nombre, Qt::CaseInsensitive) == 0; }
};
size_t qHash(const TNombreColumna& c, size_t semilla = 0) noexcept;

class TCopiaCargada {
public:
    // While a load reads the record's row, before its cursor moves on: what
    // each of its columns held.
    void leo_fila(const TQndQuery& fila);
    // Once loaded: the record's key and its values as it holds them now.
    void tomo(int clave, const TValoresGuardados& valores);
    // Once the row alone was loaded again: its columns as the record holds
    // them now; a list keeps what it was loaded with when the copy is of the
    // same record (the record's lists were not read again), else takes them
    // as they are now.
    void tomo_fila(int clave, const TValoresGuardados& valores);
    // Nothing loaded (a new record, or one reset): its next save writes all.
    void olvido();
    // A direct statement stored these columns of the loaded record as it now
    // holds them: the copy follows, so that its next save neither writes
    // them again nor takes them for another station's change. `fila` is the
    // current row of a reading of the record's row made after that statement.
    void anoto_guardadas(const TValoresGuardados& valores, const QStringList& claves, const TQndQuery& fila);
    int clave() const { return clave_; }
    bool cargada() const { return clave_ != 0; }

private:
    friend class TGuardadoCopia;
    int clave_ = 0;
    // column -> value read
    QHash<TNombreColumna, TValorLeido> fila_;
    // the values as loaded, by their key
    QHash<QString, QString> valores_;
};

// Who a save stores for.
enum class TModoGuardado {
    edicion,  // a window or a command: customs' number and numbered mark stay
    respuesta // customs' answer: it may change them
};

// The stored row of a record: its table, its key column and key, and how the
// user names it ("la guía 1234", "el manifiesto AA100 del 01/03/2024").
struct TFilaGuardada {
    QString tabla;
    QString columna_clave;
    int clave = 0;
    QString nombre;
};

// One save of a record, inside the transaction the record opens for it:
//     TGuardadoCopia g(copia_, {"CONOCIMIENTOS", "id", id, "la guía " + numero}, valores(), modo);
//     g.compruebo(q, firma_guardada);   // raises ECambioAjeno
//     g.escribo_fila(q);                // the row, given back as stored
//     if (g.escribe("CONOC_PAGOS")) ...  // the lists it rewrites
//     transaccion.commit();
//     g.confirmo();
class TGuardadoCopia {
public:
    TGuardadoCopia(TCopiaCargada& copia, TFilaGuardada fila, TValoresGuardados ahora, TModoGuardado modo);
    ~TGuardadoCopia();
    // True when this save writes the value `clave` (a column or a list).
    bool escribe(const QString& clave) const;
    // True when it writes nothing at all.
    bool vacio() const { return escritos_.isEmpty(); }
    // Raises ECambioAjeno, naming them, when the stored row is gone or
    // another station changed what this save writes; `firma_guardada` gives
    // a list's rows as now stored (the list read again by the record's own
    // loader). When the save writes columns alone, the check goes with the
    // row's UPDATE (escribo_fila) as its conditions, and the row is read
    // (held: abro_retenida) only when that UPDATE finds it other than loaded.
    // From here to the commit the save's writes go as one batch (TLoteEscrituras).
    void compruebo(TQndQuery& q, const std::function<QString(const QString& lista)>& firma_guardada);
    // The UPDATE of the columns this save writes (none when it writes none),
    // which gives them back as stored, for the copy. Raises ECambioAjeno when
    // the row is gone, or changed (the check that went with it).
    void escribo_fila(TQndQuery& q);
    // After the commit: the copy is what was stored.
    void confirmo();

private:
    QString donde() const;
    // the refusal of a save whose row another station deleted
    ECambioAjeno eliminada() const;
    // The row as stored, read and compared with the copy (compruebo).
    void comparo_guardada(TQndQuery& q);
    // The check as conditions of the UPDATE: false when it cannot be one (a
    // list, a date).
    bool condiciones(const TQndQuery& q);
    TCopiaCargada& copia_;
    TFilaGuardada fila_;
    TValoresGuardados ahora_;
    TModoGuardado modo_;
    bool todo_ = false;
    // the positions in ahora_ of the values written
    QList<int> escritos_;
    // those the check compares: what is written, and customs' group whole
    // when any of it is
    QList<int> mirados_;
    std::function<QString(const QString& lista)> firma_guardada_;
    // " and ..." of the UPDATE that carries the check; empty when none
    QString condiciones_;
    // what the row's UPDATE gave back, in the order of escritos_ (lists left out)
    QList<TValorLeido> releida_;
    std::unique_ptr<TLoteEscrituras> lote_;
};

} // namespace korvanda
