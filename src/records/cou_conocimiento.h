#pragma once
// The house air waybill: one row of CONOCIMIENTOS with its six child lists,
// loaded by id, saved all or nothing, and deleted with its rows. A save writes
// what changed since the waybill was loaded (TCopiaCargada): never its copy
// over what another station stored meanwhile.

#include "CopiaCargada.h"
#include "cou_conoc_listas.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

struct TEleccion;

// A validation message of a waybill: `estado` 1 blocks sending, 2 warns.
class __error_conoc {
public:
    QString texto_error;
    int estado = 0;
};

class __errores_conoc : public TListaHijos<__error_conoc> {};

// What a row of the waybill list keeps as its data (dato_fila): the packages
// (the column read as a whole number) and the gross weight of its waybill,
// for the sums of a selection.
struct TDatosGuia {
    double bultos = 0.0;
    double peso = 0.0;
};

class __conocimiento {
public:
    // `crearIndicePrimario` runs the index routine (the program's global does).
    __conocimiento(DBConn* db, bool crearIndicePrimario);
    ~__conocimiento();
    __conocimiento(const __conocimiento&) = delete;
    __conocimiento& operator=(const __conocimiento&) = delete;

    std::unique_ptr<TQndQuery> cons;
    std::unique_ptr<TQndQuery> cons1;
    std::unique_ptr<TQndQuery> cons_numeracion;
    std::unique_ptr<TQndQuery> cons_Rep;

    int id = 0;
    int manifiesto = 0;
    QString numero;
    // 0 import, 1 export, -1 unset: set by the callers, never stored
    int tipo = -1;
    QString NombreCons;
    int CodDocCons = -1;
    QString NumeroCons;
    QString DireccionConsig;
    QString TelefonoCons;
    QString CorreoCons;
    QString fechaNacimientoCons; // yyyyMMdd
    int validoFecha = 0;
    bool Numerado = false;
    int estado = 0;
    int NumeroDNA = 0;
    int Pais = 0;
    QString embarque;
    QString descarga;
    QString master;
    QString operacion;
    QString tipo_registro;
    QString NombreRemitente;
    QString DirRemitente;
    QString TelRemitente;
    int TipoDocRemitente = 0;
    QString DocumentoRemitente;
    int cantEncomiendas = 0;
    QString observacion;
    QString MailAgente;
    int opera = 0;
    double PesoBruto = 0.0;
    QString TipoBulto;
    double Bultos = 0.0;
    QString Descripcion;
    int TipoEnvio = 0;
    int MonedaFOB = 0;
    double ValorFOB = 0.0;
    int MonedaFlete = 0;
    double ValorFlete = 0.0;
    int padre = 0;
    std::unique_ptr<__partidas> partidas;
    QString sust_peli;
    int dnamaster = 0;
    bool noexpresa = false;
    bool obsequio = false;
    bool pagoConfirmado = false;
    std::unique_ptr<__errores_conoc> errores;
    std::unique_ptr<__mercaderias> mercaderias;
    std::unique_ptr<__pagos> pagos;
    std::unique_ptr<__asociaciones> Asoc;
    std::unique_ptr<__imagenes> imagenes;
    std::unique_ptr<__vuces> vuces;

    // The next free id: the largest plus one (1 on an empty table).
    int nuevo_numero(TQndQuery* consulta = nullptr);
    // Stores, in one transaction, what changed since the waybill was loaded:
    // the columns and the child lists (those that belong to this waybill)
    // that differ from what was loaded; a new waybill, or one saved under
    // another id than it was loaded with, whole. Another station's change to
    // anything it writes, or to customs' group (customs number, numbered
    // mark, state, registration letter, operation, manifest) when it writes
    // any of it, stops it with a message that names each change; the customs
    // number and the numbered mark are not changed by it (salvo_respuesta
    // does). A failure is shown (a refusal as its message, anything else in
    // the "Error de sistema" window) and leaves the stored waybill as it was.
    // The id when stored, 0 when not.
    [[nodiscard]] int salvo();
    // The save of the paths that store customs' answers: as salvo, and it may
    // change the customs number and the numbered mark, and the rows its
    // message carried while it owes (see TEscrituraDna); a change of its
    // number is kept with `motivo` (by default customs' answer).
    // The change answers transaction `idTransaccion` (by default the one the
    // waybill owes).
    [[nodiscard]] int salvo_respuesta(const QString& motivo = {}, const QString& idTransaccion = {});
    // State 9, to send: the next save writes it even when it was 9 already,
    // so that a waybill another station sent or numbered meanwhile is not
    // taken for one still waiting (customs' group stops that save).
    void marco_para_enviar();
    // What the waybill stores, column by column (SQL literals) and list by
    // list (their rows, when its lists are its own).
    TValoresGuardados valores_guardados() const;
    // False when there is no waybill `cod`; then nothing changes.
    [[nodiscard]] bool cargo(int cod, bool para_mensaje = false, bool soloConcimiento = false);
    void inicializo();
    // Deletes the waybill and its child rows in one transaction; false (after
    // showing the "Error de sistema" window) when nothing was deleted.
    bool baja(int cod);

    // ---- validation
    // Validates the waybill in memory (never the stored one, and never writes
    // anything), refills `errores` and returns the lowest state of its
    // messages: 0 without messages, 1 when any blocks sending, else 2.
    // `envio` adds the check of the manifest. A waybill whose number has an
    // export declaration leaves that declaration loaded in g::DEX.
    int errores_conoc(bool envio);
    // One row per message: caption the text, image index its state.
    void cargo_lista_errores(QTreeWidget* lista) const;

    // ---- the main window's waybill list
    // Fills `lista` with the waybills of manifest `manif` (0 and -1: the
    // pending ones), one column per visible column of g::cou_vistas in its
    // order, ordered in the database by the column shown at position
    // `campo_a_ordenar` (then by number), ascending or not.
    //   eleccion       the waybills chosen in the previous filling: those
    //                  still listed are chosen again, wherever they are now,
    //                  and nothing in place of one that is gone; the row of
    //                  its top waybill goes back to the top
    //   master         the master filter combo's text: "-- Todos --" (any
    //                  text with "-- ") or empty keeps all, "-- Sin Asignar --"
    //                  the waybills without master, any other text that master
    //   tipo           a shipment type; 0 or below: all
    //   barra          the status bar panel that gets the totals, "Guias: n
    //                  Bultos: p Kilos: k -" or "Manifiesto sin guias -"
    //                  (nullptr: none)
    //   ver_agrupadas  false hides the grouped waybills (state 10)
    //   barraProgreso  advanced while the rows are read (nullptr: none)
    //   guia_sel       a text searched in the numbers; the last row whose
    //                  number contains it is selected, shown and focused
    // Each row: id (id_fila) the waybill's id, image (imagen_fila) its state,
    // 0 for a state 3 not numbered, data (dato_fila) a TDatosGuia.
    void cargo_listview(QTreeWidget* lista, int manif, const TEleccion& eleccion, const QString& master, int tipo, QLabel* barra, int campo_a_ordenar, bool ascendente,
                        bool ver_agrupadas, QProgressBar* barraProgreso, const QString& guia_sel);
    // Refills the master filter combo: with `todos`, "-- Sin Asignar --" and
    // "-- Todos --" first; then the manifest's distinct masters. The text
    // chosen before stays chosen, else the item at position 1.
    void cargo_combo_master(int idmanif, QComboBox* master, bool todos);
    // The waybills of one shipment type in the manifests dated from `desde`
    // to `hasta` ("yyyyMMdd"), newest manifest first, with their payments.
    // `status` are the four panels of the status bar (nullptr ones skipped):
    // the count, and the sums of weight, FOB value and freight.
    void cargoListaDeConocimientos(QTreeWidget* lista, int tipoEnvio, const QString& desde, const QString& hasta,
                                   const QList<QLabel*>& status);
    // Goods lines of waybills of type 8 counted per goods type, with a last
    // "TOTAL:" row; `codigoManif` above 0 and a non-empty code narrow it.
    void cantidadPorTiposDeMercaderia(QTreeWidget* lista, int codigoManif, const QDate& desde, const QDate& hasta,
                                      const QString& codigoMercaderia);

    // ---- look-ups: a waybill's id, 0 when none
    // Another waybill (not `idconoc`) of the manifest with that number. A
    // look-up the database refuses raises its error: its callers refuse a
    // repeated number or keep a numbered waybill from being overwritten, and
    // "none" would let either through.
    int existe_conocimiento(const QString& num, int idmanif, int idconoc);
    // The waybill of that number in a manifest of type `tipo` (0 entry,
    // 1 exit), in manifest `idmanif` when it is not 0.
    int doy_id_conoc(int idmanif, const QString& nro, int tipo);
    // The first waybill of the manifest whose number contains `nro`.
    int doy_id_conoc_busqueda(int idmanif, const QString& nro);

    // ---- single-column updates of the table; the record in memory is left alone
    // A grouped waybill (state 10) keeps its state.
    void cambio_estado(int cod, int est);
    void cambio_operacion(int cod, const QString& oper);
    void salvoDatosCedula(const QString& nom, const QString& doc, const QString& fecNac, const QString& dir,
                          int idConoc);
    void seteoCantidadEncomiendas(int conoc, int cantidad);
    // Every waybill of that identity card, name and birth date is validated.
    void seteoGuiasCedulaValidada(const QString& nombre, const QString& numDoc, const QString& fechaNac);
    bool tieneLaCedulaValidada(const QString& nombre, const QString& numDoc, const QString& fechaNac);
    // In one query, what tieneLaCedulaValidada answers for every consignee of
    // manifest `idManif`: the validated identity cards (document type 2) among
    // theirs, as clave_cedula keys.
    QSet<QString> cedulasValidadasDelManifiesto(int idManif);
    static QString clave_cedula(const QString& nombre, const QString& numDoc, const QString& fechaNac);

    // ---- grouping: a grouped waybill names its parent and has state 10
    void seteo_padre(int cod, int id_padre);
    void desagrupar_guia(int id_guia);
    bool es_guia_resultante_de_agrupar(int id_guia);

    // In memory only: 0 gives the default type of the direction (1 entry,
    // 5 exit), any other value keeps the type; the state becomes 2.
    void seteo_tipo_envio(int tipo_de_envio);

private:
    friend class TLectorConocimientos;
    // the stored fields from the current row of a "select * from CONOCIMIENTOS"
    void leo_cabezal(const TQndQuery& q);
    void creo_indices();
    int salvo_en(TModoGuardado modo, const QString& motivo = {}, const QString& idTransaccion = {});
    // A child list's rows as stored now (read again by its own loader).
    QString firma_guardada(const QString& tabla) const;
    // the copy of what was loaded, once the waybill is
    void tomo_copia();
    void borro_hijos(TQndQuery& q, int cod);
    void compruebo_dex();
    void agrego_error(const QString& texto, int estado_error);

    DBConn* db_;
    // The id whose child rows the lists hold: a header-only load leaves the
    // lists of another waybill in memory, and those must not be written
    // under this one.
    int id_hijos_ = 0;
    bool hijos_ajenos_ = false;
    bool para_enviar_ = false;
    // loaded by TLectorConocimientos: without a copy, not to be saved
    bool solo_lectura_ = false;
    TCopiaCargada copia_;
    mutable TAnchosColumnas anchos_{QStringLiteral("CONOCIMIENTOS")};
};

// The waybills a condition on CONOCIMIENTOS picks (a manifest's, say), each
// loaded whole as __conocimiento::cargo loads it, read in one statement for
// the rows and one per child table instead of seven per waybill. The
// waybills come in id order; all seven readings stay open on the connection
// while the reader lives. They are read to be checked or listed: no copy of
// what was loaded is kept, so a waybill read here is loaded again (cargo)
// before it is saved (salvo refuses it).
class TLectorConocimientos {
public:
    // `condicion`: the WHERE of CONOCIMIENTOS, values already as literals.
    TLectorConocimientos(DBConn* db, const QString& condicion);
    ~TLectorConocimientos();
    // Loads the next waybill into `c`; false when there is none left.
    bool siguiente(__conocimiento& c);

private:
    std::unique_ptr<TQndQuery> cabezal_;
    std::vector<std::unique_ptr<TQndQuery>> hijos_;
};

// Inside a transaction: the manifest waybill `id` is in now, its row held
// until the transaction ends (abro_retenida), so that no other station moves
// or deletes it before the change is stored; none when it no longer exists.
std::optional<int> manifiesto_retenido(TQndQuery& q, int id);

namespace g {
extern __conocimiento* conocimiento;
}

} // namespace korvanda

Q_DECLARE_METATYPE(korvanda::TDatosGuia)
