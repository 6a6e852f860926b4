#pragma once
// The house air waybill: one row of CONOCIMIENTOS with its six child lists,
// loaded by id, saved whole or not at all, and deleted with its rows.

#include "cou_conoc_listas.h"

#include <QString>
#include <memory>

namespace korvanda {

// A validation message of a waybill: `estado` 1 blocks sending, 2 warns.
class __error_conoc {
public:
    QString texto_error;
    int estado = 0;
};

class __errores_conoc : public TListaHijos<__error_conoc> {};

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
    // Stores the row and, when they belong to this waybill, its child rows, in
    // one transaction. A failure is shown in the "Error de sistema" window and
    // leaves the stored waybill as it was. The id when stored, 0 when not.
    int salvo();
    // False when there is no waybill `cod`; then nothing changes.
    bool cargo(int cod, bool para_mensaje = false, bool soloConcimiento = false);
    void inicializo();
    // Deletes the waybill and its child rows in one transaction; false (after
    // showing the "Error de sistema" window) when nothing was deleted.
    bool baja(int cod);

private:
    void creo_indices();
    void escribo_cabezal(TQndQuery& q);
    void borro_hijos(TQndQuery& q, int cod);

    DBConn* db_;
    // The id whose child rows the lists hold: a header-only load leaves the
    // lists of another waybill in memory, and those must not be written
    // under this one.
    int id_hijos_ = 0;
    bool hijos_ajenos_ = false;
    TAnchosColumnas anchos_{QStringLiteral("CONOCIMIENTOS")};
};

namespace g {
extern __conocimiento* conocimiento;
}

} // namespace korvanda
