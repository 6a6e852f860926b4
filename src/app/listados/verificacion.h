#pragma once
// Bringing the waybills of a manifest into line with the courier's workbook:
// one row per shipment line from row 2 of the first sheet, columns by
// position. The first pass creates each waybill or adds the row to it, the
// second withdraws (numbered) or deletes the manifest's waybills that the
// workbook no longer lists. Widget-free: the caller shows the progress.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "EsperaTrabajo.h"

namespace korvanda {

class __conocimiento;
class __manifiesto;
class __lugares;
class __tipo_envio;
class Tmonedas;
class THttpsClient;
class TLectorPlanilla;

// The text as the waybill stores what comes from the workbook: "&", "<" and
// ">" removed, accented vowels as plain ones ("MARTÍNEZ" -> "MARTINEZ").
QString limpio_texto_planilla(const QString& texto);

// One data row of the workbook, its cells already read.
struct TFilaVerificacion {
    int fila = 0;          // row of the sheet
    QString numero;        // prefix + trimmed column A
    QString remitente, tel_remitente, dir_remitente;
    QString consignatario, tel_cons, dir_cons;
    QString origen;        // I
    double peso = 0.0;     // kilograms (U, with the pound rule of V)
    double bultos = 0.0;   // X
    QString descripcion;   // Y
    double fob_usd = 0.0;  // AC
    QString moneda;        // AD
    double fob = 0.0;      // AE
    double flete = 0.0;    // AG
    QString cedula;        // AJ
    QString correo;        // BE
    bool obsequio = false; // BF
    QStringList codigos, descripciones; // BG, BH
    QString forma_pago, emisor, tarjeta; // BI, BJ, BK
    QString embarque, descarga;          // BM, BN
    int tipo_doc_rem = 0;  // BO
    QString doc_rem;       // BP
    QString nacimiento;    // BQ; a date cell as "yyyyMMdd"
    // The texts this row's reading cut, for the run's result.
    QStringList recortes;
    // The whole length of each waybill column (CONOCIMIENTOS) whose text
    // was read cut (kCorteTextoPlanilla): the run names it when it tells
    // the cut its save made.
    QHash<QString, qsizetype> largos;
};

// What a row keeps of a cell's text: far more than any column of a waybill
// holds, so that what is stored is as if the whole text had been read.
inline constexpr qsizetype kCorteTextoPlanilla = 1000;

// The rows of the sheet, from row 2 up to the first whose column A is empty,
// at the cost of the workbook's bytes: a text that many cells share (or one
// far longer than any column) is trimmed and measured once, and a row copies
// only what it keeps of it. Names, phones, addresses and descriptions are
// kept as a text from outside is (texto_de_fuera); a key (the waybill's
// number, a document, a code, a date) holding a character that would make it
// read otherwise is refused, as is a waybill number longer than its column.
// False, with the reason, for such a sheet and for one that is not of the
// manifest's layout (a number column holding text); `filas` is then empty.
// `avance` is told the rows read of the sheet's; false from it stops the
// reading (false, `error` empty).
bool leo_filas_verificacion(const TLectorPlanilla& hoja, const QString& prefijo, QList<TFilaVerificacion>& filas,
                            QString& error, const TAvanceTrabajo& avance = {});

// Exchange rates of the maker's service, asked once per currency in a run.
// A service that cannot be reached is reported once and not asked again.
class TCotizacionesVerificacion {
public:
    TCotizacionesVerificacion();
    ~TCotizacionesVerificacion();
    // Units of `moneda` per US dollar; 0 when unknown.
    double cotizacion(const QString& moneda);
    int pedidos() const { return pedidos_; }

private:
    std::unique_ptr<THttpsClient> web_;
    QHash<QString, double> cache_;
    bool caido_ = false;
    int pedidos_ = 0;
};

struct TResultadoVerificacion {
    int creadas = 0;
    int modificadas = 0; // rows added to a waybill
    int retiradas = 0;   // numbered, marked "B"
    int borradas = 0;
    bool cancelado = false; // nothing done: no rows, or the user said No
    // What was left undone when the user stopped the run (Cancelar) after
    // storing some of it, in words; empty when it ran to its end.
    QString interrumpida;
    // Rows of the workbook that were not stored ("Fila 4, guia X"), and
    // waybills missing from it that could not be withdrawn or deleted: each
    // one already said why; the closing message names them all.
    QStringList filas_sin_guardar;
    QStringList guias_sin_cambiar;
    bool manifiesto_sin_marcar = false; // its state 2 could not be stored
    // Every text of the workbook that was stored cut: which row and waybill,
    // which field, how long it was.
    QStringList recortes;
};

// What a run did, in the words shown to the user at its end.
QString texto_resultado(const TResultadoVerificacion& r);

class TVerificacion {
public:
    TVerificacion(__conocimiento& conoc, __manifiesto& manif, __lugares& lugares, __tipo_envio& tipos,
                  Tmonedas& monedas);

    // Called with the percentage after each row and each waybill of the
    // second pass; `segunda` tells which pass. False from it stops the run
    // there (Cancelar): what was stored stays, the rest is not done.
    std::function<bool(bool segunda, int porcentaje)> avance;

    // Both passes over the rows for manifest `id_manif` (loaded into the
    // manifest record). With no row nothing changes; when some waybill would
    // be withdrawn or deleted the user is asked once, with their counts,
    // before anything is stored, and No changes nothing.
    TResultadoVerificacion ejecuto(int id_manif, const QList<TFilaVerificacion>& filas);

private:
    struct TAusente {
        int id;
        QString numero;
        bool numerada;
    };
    // The second pass: each waybill missing from the workbook withdrawn or
    // deleted, unless it owes a number.
    void retiro_ausentes(const QList<TAusente>& ausentes);
    struct TEstadoGuia {
        int id = 0;
        bool previa = false;       // stored before this run
        QSet<QString> pagos, mercaderias; // what it had before this run
    };
    // Each false when the row was not stored.
    bool primera_fila(const TFilaVerificacion& f);
    bool nueva_guia(const TFilaVerificacion& f);
    bool agrego_fila(const TFilaVerificacion& f, TEstadoGuia& e, bool primera);
    void agrego_pago(const TFilaVerificacion& f, const TEstadoGuia* e);
    void agrego_mercaderias(const TFilaVerificacion& f, const TEstadoGuia* e);
    int busco(const QString& numero);

    __conocimiento& conoc_;
    __manifiesto& manif_;
    __lugares& lugares_;
    __tipo_envio& tipos_;
    Tmonedas& monedas_;
    TCotizacionesVerificacion cotizaciones_;
    QHash<QString, TEstadoGuia> vistas_;
    TResultadoVerificacion res_;
};

} // namespace korvanda
