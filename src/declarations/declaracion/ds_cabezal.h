#pragma once
// The simplified declaration: its header (ds000001) with the child lists it
// owns. One instance, the global ds_cabezal, holds the declaration that a
// window of the subsystem is working on. Creating it also creates and
// upgrades the declaration tables.

#include "AnchosColumnas.h"
#include "CopiaCargada.h"
#include "QndQuery.h"
#include "ds_listas.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class QComboBox;
class QTreeWidget;

namespace korvanda {

class TXmlDoc;
struct TCabezalImpreso;

class __ds_cabezal {
public:
    explicit __ds_cabezal(DBConn* db);
    ~__ds_cabezal();
    __ds_cabezal(const __ds_cabezal&) = delete;
    __ds_cabezal& operator=(const __ds_cabezal&) = delete;

    // ---- the record
    void Inicializar();
    bool Cargo(int id);
    // Stores, in one transaction, what changed since the declaration was
    // loaded (a new one whole; TCopiaCargada): the header's changed columns
    // and the lists that changed. Another station's change to what it writes,
    // or to customs' group (number, numbering date, state, registration
    // letter, transaction) when it writes any of it, stops it with a message
    // that names each change; it does not change the number or the numbering
    // date (salvo_respuesta does). False (reported: a refusal as its message,
    // anything else in the "Error de sistema" window) when anything failed,
    // and then nothing of this save is stored.
    bool Salvo();
    // The save of the paths that store customs' answers: it may change the
    // number and the numbering date.
    // A change of its number is kept with `motivo` (by default customs'
    // answer), see TEscrituraDna.
    bool salvo_respuesta(const QString& motivo = {});
    // The state the declaration is sent with: its next save writes it even
    // when it was that already, so that a declaration numbered or answered
    // meanwhile elsewhere is not marked over.
    void marco_para_enviar(int estado_envio);
    TValoresGuardados valores_guardados();
    // The declaration and everything that hangs from it, in one transaction;
    // false (reported) when it failed.
    bool eliminar();
    void SetTipoReg(const QString& letra);
    void Cambio_Estado(int id, int estado_nuevo);
    void seteo_estado(int id, int estado_nuevo);
    void numerar_ds(int id, int nro_ds, const QString& usuario, const QDate& fecha);
    void guardoIdTransaccion(const QString& texto);

    // ---- the simplified message (ds_mensaje.cpp)
    // The whole "WS_MENSIMP" document of this declaration, every line ended
    // by CR LF. Consumes a send number when the declaration has no customs
    // number and a message number when no transaction is pending; the caller
    // stores the header. `momento` (invalid: now) dates the envelope.
    void DAE_Ms(int tipo_documento, const QString& declarante, QString& texto, const QString& id_lugar,
                const QDateTime& momento = {});

    // ---- answer files of the file exchange (ds_envio.cpp)
    void proceso_archivo(const QString& archivo, TXmlDoc& documento, const QString& usuario, QTreeWidget* lista);
    void proceso_archivo_aso_dst(const QString& archivo, TXmlDoc& documento, QTreeWidget* lista);

    // ---- look-ups
    int doy_id_por_numero(const QString& nro);
    bool existe_numero(const QString& nro, int id);
    int doy_codigo_ds(int nro_envio, int ano_envio);
    int doy_codigo_ds_por_nro_ano(int nro_ds, int ano);
    void doy_carpeta_estado(int id, QString& nro, int& nro_ds, QString& tipo_reg, int& estado_ds);
    void cargo_lista_envios(QTreeWidget* lista, const QString& declarante);
    void cargo_lista_envios_asos(QTreeWidget* lista, const QString& declarante);
    double doy_total_bultos() const;
    double doy_total_peso() const;
    static QString texto_de_la_operacion(const QString& letra);
    QString doy_desc_contenedores(int linea) const;
    void cargo_combo_clientes(QComboBox* combo);
    void cargo_combo_usuarios(QComboBox* combo);
    QString casilla_en_cargas();
    void cargo_lista_vuvuz_numeradas_segun_manif(QStringList& lista, const QString& manifiesto, const QString& fecha);
    void cargo_lista_dst_numeradas(QStringList& lista);
    int doy_linea_asociada_segun_contenedor(const QString& contenedor, int id);
    void limpiarTipoRegs();
    void limpioListaDeEnvios();

    // ---- print-out and lists (ds_impresion.cpp)
    // The declaration as an HTML page from the templates of `dir_html` (the
    // program's own where the folder has none), with the background picture
    // of `dir_fondo`; with `mostrar` the page is opened. Returns the page; ""
    // after its message when a template cannot be had.
    // `archivo`, when given, receives the file opened ("" when none). The
    // heading is `cabezal` when given (what a window shows), else the
    // declaration's own; dates print day first, and a declaration without a
    // customs number prints none.
    QString imprimo_ds(const QString& dir_html, const QString& dir_fondo, bool mostrar, QString* archivo = nullptr,
                       const TCabezalImpreso* cabezal = nullptr);
    // The chooser's list: dates "yyyyMMdd" apply only without a number filter;
    // empty `operacion` and `estado` -1 mean every one; at most 100 rows
    // unless `todas`.
    void cargo_lista(QTreeWidget* lista, bool todas, const QString& nro_ds, const QString& nro_propio, const QDate& hasta,
                     const QDate& desde, int estado, const QString& operacion);
    // The report list: `numeradas` 0 every one, 1 numbered, above 1 not numbered.
    void Listado(QTreeWidget* lista, const QString& operacion, int numeradas, const QString& usuario, const QString& cliente,
                 const QDate& hasta, const QDate& desde);

    // ---- containers
    void eliminar_contenedor(const QString& nro);
    void desasociar_contenedor(const QString& nro);
    void elimino_contenedores_de_lineas_que_no_estan_en_contenedores();

    // ---- tables
    void Crear_Tablas();
    bool tablas_creadas();
    void cambio_tipo_de_dato(const QString& columna, const QString& tabla);

    TQndQuery Cons;
    TQndQuery Cons1;
    QString origen;
    int Id = 0;
    QString numero;
    int ds = 0;
    QDate numerado;
    QString NombreDcl;
    int AnoEnv = 0;
    int NroEnv = 0;
    int CodAdu = 0;
    QString TpoTmt;
    QString Transportista;
    QString TpoRgC;
    QString DepDest;
    QString ManDes;
    QString FechaManDes;
    int estado = 0;
    QString Cliente;
    QString correo;
    int tipo_manif = 0;
    int tipo_transp = 0;
    int depo_manif = 0;
    QString MatTractor;
    QString MatSemi;
    QString MatZorra;
    QString empresa_destinataria;
    int viaTransporte = 0;
    std::unique_ptr<__ds_lineas> lineas;
    std::unique_ptr<__ds_contenedores> contenedores;
    std::unique_ptr<__ds_errores> errores;
    std::unique_ptr<__ds_asociaciones_dst> asociaciones_dst;
    std::unique_ptr<__ds_documentos> documentos;
    QDate fechaIngresado;
    QString idtransaccion;
    QString tipomodificacion;

private:
    void paso_de_version(int version);
    void pruebo_columnas();
    void paso_modificacion();
    void creo_indices();
    void lleno_fechas_ingreso();
    void copio_contenedores_asoc();
    void amplio_nombres();
    bool salvo_en(TModoGuardado modo, const QString& motivo = {});
    void tomo_copia();
    QString firma_guardada(const QString& tabla);
    // the copy follows `columnas`, stored by a statement of their own
    void anoto_guardadas(const QStringList& columnas);
    TCopiaCargada copia_;
    bool para_enviar_ = false;
    DBConn* db_;
    std::unique_ptr<TAnchosColumnas> anchos_;
};

namespace g {
extern __ds_cabezal* ds_cabezal;
}

} // namespace korvanda
