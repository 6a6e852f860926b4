#pragma once
// The cargo manifest (MANIFIESTOS), the manifest numbers declared beforehand
// (MANIFIESTOSDECLARADOS), the customs messages still in process (PENDIENTES)
// and the lists that the send windows offer.

#include "AnchosColumnas.h"
#include "CopiaCargada.h"

#include <QDate>
#include <QMetaType>
#include <QString>

class QComboBox;
class QTreeWidget;

namespace korvanda {

class TListViewEx;

// The record behind each row of the send lists.
struct TRegistro {
    int IdConoc = 0;
    int NroDna = 0;
    QString NroDoc;
    int AnoDocumento = 0;
    int SerieDocumento = 0;
    QString Operacion;
    int Orden = 0;
};

class __manifiesto {
public:
    __manifiesto();

    int id = 0;
    int tipo_transp = -1;
    int tipo_manif = -1;
    QString numero_manif;
    QString recinto;
    QDate arribo;
    QString RUCTransp;
    QString partida;
    QString destino;
    QString observacion;
    bool numerado = false;
    int estado = 0;
    QString operacion;
    QString master;

    void inicializar();
    [[nodiscard]] bool cargo(int idmanif);
    // Stores, in one transaction, what changed since the manifest was loaded
    // (a new one whole; TCopiaCargada). Raises ECambioAjeno, naming the
    // changes, when another station changed what it writes, or customs' group
    // (state, numbered mark, operation letter) when it writes any of it, and
    // when it would change the numbered mark (salvo_respuesta does); raises
    // any other failure; the stored manifest is then as it was.
    void salvo();
    // The save of the paths that store customs' answers: it may change the
    // numbered mark.
    void salvo_respuesta();
    // State 2, to send: the next save writes it even when it was 2 already,
    // so that a manifest numbered meanwhile elsewhere is not marked over.
    void marco_para_enviar();
    TValoresGuardados valores_guardados() const;
    // Deletes the manifest and sends its waybills back to the pending list of
    // its kind, in one transaction; the kind is read from the stored row.
    void bajo(int idManif);
    // Moves the manifest's waybills to another (a pool) but those whose number
    // is already there; raises when the move fails.
    void modifico_conocimientos(int idManif, int idNuevoManif);
    void modifico_estado(int idmanif, int est);
    void modifico_operacion(int idmanif, const QString& oper);
    bool esta_numerado(int idmanif);
    int doy_tipo(int idmanif);
    // True when one of its waybills is still to send (state 9); raises
    // when the look-up fails.
    bool tiene_guias_a_enviar(int idmanif);
    // How many waybills it holds; raises when the look-up fails.
    int cantidad_guias(int idmanif);
    // The numbers of its waybills customs refused (state 4, "Con Errores"),
    // in their order; raises when the look-up fails.
    QStringList guias_rechazadas(int idmanif);
    // The state from the waybills, stored; 0 and nothing stored for an id
    // that does not exist.
    int doy_estado(int idmanif);
    int doy_codigo_manifiesto(const QString& numero, const QDate& fecha);
    bool existe_manifiesto(const QString& nro, const QDate& fecha, int tipo, int id_manif);

    void cargo_listview(QTreeWidget* lista, int tipo);
    void cargo_lista_arch(bool archivar, QTreeWidget* lista, int tipo);
    void marco_archivado(bool archivar, int idManif);
    void cargo_combo_vuelos(QComboBox* combo, int tipo);
    void cargo_datos_manif(const QString& manif, QString& _partida, QString& _destino);
    void agrego_manifiesto_predeclarado(const QString& num, const QString& embarque, const QString& destino);
    void distintosManifiestosEnRangoDeFecha(QComboBox* combo, const QDate& desde, const QDate& hasta);
    void distintasFechasParaUnManifiesto(QComboBox* combo, const QString& numero, const QDate& desde,
                                         const QDate& hasta);

    // messages still in process
    // false (with a message) when the transaction number does not fit its column
    bool agrego_en_proceso(int idmanif, const QString& idTransaccion);
    void cargo_en_proceso(QTreeWidget* lista);
    int doy_id_por_IdTransaccion(const QString& idTransaccion);
    // True when a message of the manifest is still in process.
    bool tiene_en_proceso(int idmanif);
    void elimino_transaccion(const QString& idTransaccion);
    QString doy_id_manif_para_transaccion(int id_manif);

    // the send lists
    void muestro_conocimientos_a_enviar(TListViewEx* lista, int manifiesto);
    void muestro_asociaciones_a_enviar(QTreeWidget* lista, int manifiesto);

private:
    void salvo_en(TModoGuardado modo);
    void tomo_copia();
    TCopiaCargada copia_;
    bool para_enviar_ = false;
    // texts are cut to their columns before they are written
    mutable TAnchosColumnas anchos_{QStringLiteral("MANIFIESTOS")};
    TAnchosColumnas anchos_declarados_{QStringLiteral("MANIFIESTOSDECLARADOS")};
};

// The "yyyyMMdd" text of a manifest's date; a missing date is the day zero
// of the date type, as the original stored it.
QString fecha_manifiesto(const QDate& fecha);

namespace g {
extern __manifiesto* manifiesto;
}

} // namespace korvanda

Q_DECLARE_METATYPE(korvanda::TRegistro)
