/*
 * Holds one manifest of MANIFIESTOS as an editable record and answers questions about any other by
 * its id. cargo fills the fields and takes a copy of them; a save hands the fields and that copy
 * to TGuardadoCopia and writes inside one transaction. The methods that take an id go straight to
 * the database, except doy_estado, which loads that manifest into this record first. Waybills hang
 * from a manifest through the manifiesto column of CONOCIMIENTOS, where 0 and -1 are the pools
 * without a manifest row. PENDIENTES ties each transaction id to its manifest, and the last part
 * fills the lists the user sees.
 */
#include "cou_manifiesto.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "QndQuery.h"
#include "cg_operaciones.h"
#include "cou_conocimiento.h"
#include "cou_configuracion.h"
#include "cou_tipo_envio.h"
#include "ob_dex.h"
#include "ob_tipodocdna.h"

#include <QComboBox>
#include <QHash>
#include <QDateTime>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>
#include <vector>

namespace korvanda {

namespace g {
// The shared record starts as null, so code that runs before it is assigned must check it.
__manifiesto* manifiesto = nullptr;
}

namespace {
// PENDIENTES.idtransaccion is varchar(20)
constexpr int largo_transaccion = 20;

// Numbers go into the SQL text as plain digits and need no quoting; text goes through StrQuoted
// instead.
QString n(int v)
{
    return QString::number(v);
}
} // namespace

// Gives the form in which dates are stored: 5 March 2024 becomes "20240305", so comparing the
// texts compares the dates. An invalid date becomes "18991230". Saving and searching both use it,
// so a manifest stored without a date is still found when it is searched for without one.
QString fecha_manifiesto(const QDate& fecha)
{
    return (fecha.isValid() ? fecha : QDate(1899, 12, 30)).toString(QStringLiteral("yyyyMMdd"));
}

__manifiesto::__manifiesto()
{
    inicializar();
}

// Leaves the record as a new manifest: id 0 makes the next save ask for a number, and -1 means
// that no transport or manifest kind is chosen yet. The copy is forgotten as well, since it
// belonged to the manifest held before.
void __manifiesto::inicializar()
{
    id = 0;
    tipo_transp = -1;
    tipo_manif = -1;
    numero_manif.clear();
    recinto.clear();
    RUCTransp.clear();
    partida.clear();
    destino.clear();
    observacion.clear();
    operacion.clear();
    arribo = QDate();
    numerado = false;
    estado = 0;
    para_enviar_ = false;
    copia_.olvido();
}

// The fields are touched only once the row is found, so after a false they still hold the previous
// manifest and must not be taken for the one asked for.
bool __manifiesto::cargo(int idmanif)
{
    TQndQuery q(g::base_datos);
    if (!abro_consulta(q, {QStringLiteral("Select * from MANIFIESTOS"), QStringLiteral("Where id=") + n(idmanif)}))
        return false;
    // Must run while the query stands on the row, before the Close below.
    copia_.leo_fila(q);
    id = q.FieldByName(QStringLiteral("id")).AsInteger();
    tipo_transp = q.FieldByName(QStringLiteral("tipo_transporte")).AsInteger();
    tipo_manif = q.FieldByName(QStringLiteral("tipo_manif")).AsInteger();
    estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
    numero_manif = q.FieldByName(QStringLiteral("numero_manif")).AsString();
    recinto = q.FieldByName(QStringLiteral("recinto")).AsString();
    RUCTransp = q.FieldByName(QStringLiteral("transportista")).AsString();
    partida = q.FieldByName(QStringLiteral("partida")).AsString();
    destino = q.FieldByName(QStringLiteral("destino")).AsString();
    observacion = q.FieldByName(QStringLiteral("observacion")).AsString();
    operacion = q.FieldByName(QStringLiteral("operacion")).AsString();
    arribo = TQndQuery::strYYYYMMDDtodate(q.FieldByName(QStringLiteral("fecha")).AsString());
    // Only a stored 1 counts as numbered; other values read as not numbered.
    numerado = q.FieldByName(QStringLiteral("numerado")).AsInteger() == 1;
    q.Close();
    // Comes last because the copy is built from the fields, which must already hold the row just
    // read.
    tomo_copia();
    return true;
}

// Turns the fields into column values written as SQL text. Both the copy and the save are built
// here, so the two sides are compared in the same form. A new stored field must be added here as
// well as in cargo and inicializar, or it is neither compared nor saved.
TValoresGuardados __manifiesto::valores_guardados() const
{
    anchos_.preparo(g::base_datos);
    TQndQuery q(g::base_datos);
    // Cuts to the column's width first and quotes afterwards; cutting a text already quoted could
    // take off its closing quote.
    auto t = [&](const char* columna, const QString& valor) { return q.StrQuoted(anchos_.corto(QLatin1String(columna), valor)); };
    TValoresGuardados v;
    v.columna(QStringLiteral("tipo_transporte"), QStringLiteral("Tipo de transporte"), n(tipo_transp))
        .columna(QStringLiteral("tipo_manif"), QStringLiteral("Tipo de manifiesto"), n(tipo_manif))
        .columna(QStringLiteral("numero_manif"), QStringLiteral("Número"), t("numero_manif", numero_manif))
        .columna(QStringLiteral("recinto"), QStringLiteral("Recinto"), t("recinto", recinto))
        .columna(QStringLiteral("fecha"), QStringLiteral("Fecha de arribo"), q.StrQuoted(fecha_manifiesto(arribo)))
        .columna(QStringLiteral("partida"), QStringLiteral("Partida"), t("partida", partida))
        .columna(QStringLiteral("destino"), QStringLiteral("Destino"), t("destino", destino))
        .columna(QStringLiteral("observacion"), QStringLiteral("Observación"), t("observacion", observacion))
        .columna(QStringLiteral("transportista"), QStringLiteral("Transportista"), t("transportista", RUCTransp))
        .aduana(QStringLiteral("numerado"), QStringLiteral("Numerado"), numerado ? QStringLiteral("1") : QStringLiteral("0"), true)
        .aduana(QStringLiteral("operacion"), QStringLiteral("Operación"), t("operacion", operacion))
        .aduana(QStringLiteral("estado"), QStringLiteral("Estado"), n(estado));
    // A manifest loaded with estado 2 and marked to send again still has 2, the same as its copy,
    // so the value alone does not show the mark. The column is therefore named apart whenever the
    // mark is set.
    if (para_enviar_)
        v.siempre(QStringLiteral("estado"));
    return v;
}

// Makes the present fields the base that the next save is compared with, so it is to be called
// only when they match the stored row. A pending mark to send belonged to the earlier state and is
// dropped.
void __manifiesto::tomo_copia()
{
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    copia_.tomo(id, valores_guardados());
    para_enviar_ = false;
}

// Changes only the record in memory; the database learns of it at the next save, and loading a
// manifest before that discards the mark.
void __manifiesto::marco_para_enviar()
{
    estado = 2;
    para_enviar_ = true;
}

void __manifiesto::salvo()
{
    salvo_en(TModoGuardado::edicion);
}

// Takes the same path as salvo and differs only in the mode, which travels through
// valores_guardados' comparison in TGuardadoCopia.
void __manifiesto::salvo_respuesta()
{
    salvo_en(TModoGuardado::respuesta);
}

// Stores a new or loaded manifest, or throws with nothing kept. On failure the fields keep what
// the user typed and the mark to send stays set, so the same save can be tried again.
void __manifiesto::salvo_en(TModoGuardado modo)
{
    TQndQuery q(g::base_datos);
    anchos_.preparo(g::base_datos);
    // Remembered outside the try so that the catch can put it back: 0 for a new manifest, its own
    // id for a loaded one.
    const int id_anterior = id;
    try {
        TTransaccion transaccion(g::base_datos);
        if (id == 0) {
            // The number is asked for inside the transaction that stores the row, so both steps
            // stand or fall together.
            const int nuevo = q.ProximoCodigo(QStringLiteral("MANIFIESTOS"), 0, QStringLiteral("id"));
            // 0 is the pending list's id: never store a manifest under it
            if (nuevo <= 0)
                throw EDatabaseError(QStringLiteral("No se pudo obtener un nuevo número de manifiesto"));
            id = nuevo;
        }
        // The same query object serves the steps below, so whatever the request for a number left
        // open is closed first.
        q.Close();
        // Needs the final id, as it is the key of the row to write; that is why a new manifest
        // gets its number before this point.
        TGuardadoCopia guardado(copia_, {QStringLiteral("MANIFIESTOS"), QStringLiteral("id"), id, QStringLiteral("el manifiesto ") + numero_manif},
                                valores_guardados(), modo);
        // The check comes before the write and in the same transaction, so an exception from it
        // leaves the row as it was.
        guardado.compruebo(q, {});
        guardado.escribo_fila(q);
        transaccion.commit();
        // Only after the commit: confirmed earlier, the copy could claim values that a failed
        // commit never stored.
        guardado.confirmo();
    } catch (...) {
        // nothing of this save is stored: a new manifest is new again
        id = id_anterior;
        // The caller must handle the exception. By now the transaction object has already been
        // destroyed without reaching its commit.
        throw;
    }
    para_enviar_ = false;
}

// Deletes a manifest and sends its waybills back to the pool of its kind: kind 0 to pool 0, any
// other to pool -1. Deleting manifest 57 of kind 1 leaves its waybills with manifiesto=-1,
// numerado=0 and numerodna=0. An id without a row changes nothing.
void __manifiesto::bajo(int idManif)
{
    TQndQuery q(g::base_datos);
    if (!abro_consulta(q, {QStringLiteral("select tipo_manif from MANIFIESTOS"), QStringLiteral("where id=") + n(idManif)}))
        return;
    // The kind has to be read before the delete, as it decides the pool and goes away with the
    // row.
    const int tipo = q.FieldByName(QStringLiteral("tipo_manif")).AsInteger();
    q.Close();

    // One transaction for both statements, so no waybill is left pointing at a manifest that has
    // been deleted.
    TTransaccion t(g::base_datos);
    ejecuto_sentencia(q, {QStringLiteral("delete from MANIFIESTOS"), QStringLiteral("where id=") + n(idManif)});
    ejecuto_sentencia(q, {QStringLiteral("update CONOCIMIENTOS"), QStringLiteral("set numerado=0,"),
                          (tipo == 0 ? QStringLiteral("manifiesto=0") : QStringLiteral("manifiesto=-1")),
                          QStringLiteral(",numerodna=0"), QStringLiteral("where manifiesto=") + n(idManif)});
    t.commit();
}

// Moves the waybills of one manifest to another, leaving behind those whose number the target
// already has. If 57 holds A and B and 60 holds B, A moves to 60 and B stays in 57. The caller is
// not told which ones stayed.
void __manifiesto::modifico_conocimientos(int idManif, int idNuevoManif)
{
    TQndQuery q(g::base_datos);
    ejecuto_sentencia(q, {QStringLiteral("Update CONOCIMIENTOS"), QStringLiteral("Set Manifiesto=") + n(idNuevoManif),
                          QStringLiteral("Where Manifiesto=") + n(idManif),
                          QStringLiteral("and numero not in (select numero from CONOCIMIENTOS where Manifiesto=")
                              + n(idNuevoManif) + QLatin1Char(')')});
}

// Writes the state straight into the row, without the comparison that salvo makes. The pools, 0
// and below, have no row to update.
void __manifiesto::modifico_estado(int idmanif, int est)
{
    if (idmanif <= 0)
        return;
    TQndQuery q(g::base_datos);
    ejecuto_sentencia(q, {QStringLiteral("update MANIFIESTOS"), QStringLiteral("set estado=") + n(est),
                          QStringLiteral("where id=") + n(idmanif)});
}

// Only the first character is stored: "AB" is written as "A", and an empty text stays empty.
void __manifiesto::modifico_operacion(int idmanif, const QString& oper)
{
    TQndQuery q(g::base_datos);
    ejecuto_sentencia(q, {QStringLiteral("update MANIFIESTOS"), QStringLiteral("set operacion=") + q.StrQuoted(oper.left(1)),
                          QStringLiteral("where id=") + n(idmanif)});
}

// An id without a row, such as a pool's, answers false.
bool __manifiesto::esta_numerado(int idmanif)
{
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("Select * from MANIFIESTOS"), QStringLiteral("Where id=") + n(idmanif)});
    return !q.Eof() && q.FieldByName(QStringLiteral("numerado")).AsInteger() == 1;
}

// The pools have no row, so their kind follows from the id: 0 is the entry pool and any negative
// id counts as exit. A positive id that is not found answers 0, the same as entry.
int __manifiesto::doy_tipo(int idmanif)
{
    if (idmanif == 0)
        return 0;
    if (idmanif < 0)
        return 1;
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("Select tipo_manif from MANIFIESTOS"), QStringLiteral("Where id=") + n(idmanif)});
    return q.Eof() ? 0 : q.FieldByName(QStringLiteral("tipo_manif")).AsInteger();
}

bool __manifiesto::tiene_guias_a_enviar(int idmanif)
{
    TQndQuery q(g::base_datos);
    // any waybill to send makes the manifest one to send, whatever the
    // states of the others (a grouped waybill, 10, must not hide it)
    abro_consulta(q, {QStringLiteral("select count(*) as cuantos from CONOCIMIENTOS"),
                      QStringLiteral("Where Manifiesto=") + n(idmanif), QStringLiteral("and estado=9")});
    // A count gives one row even when nothing matches, so there is no need to look at Eof first.
    return q.FieldByName(QStringLiteral("cuantos")).AsInteger() > 0;
}

int __manifiesto::cantidad_guias(int idmanif)
{
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("select count(*) as cuantos from CONOCIMIENTOS"),
                      QStringLiteral("where manifiesto=") + n(idmanif)});
    return q.FieldByName(QStringLiteral("cuantos")).AsInteger();
}

// Lists the numbers of the waybills in state 4, in order and without padding blanks; the list is
// empty when there are none.
QStringList __manifiesto::guias_rechazadas(int idmanif)
{
    TQndQuery q(g::base_datos);
    QStringList r;
    q.SQL << QStringLiteral("select numero from CONOCIMIENTOS") << QStringLiteral("where manifiesto=") + n(idmanif)
          << QStringLiteral("and estado=4") << QStringLiteral("order by numero");
    for (q.Open(); !q.Eof(); q.Next())
        r << q.FieldByName(QStringLiteral("numero")).AsString().trimmed();
    return r;
}

// Works out the state from the waybills and stores it. Waybills to send win over the number: a
// numbered manifest with one waybill in state 9 becomes 2, and with none it becomes 3. One that is
// neither keeps its stored state. It replaces whatever manifest this record held, and answers 0
// when the id is not found.
int __manifiesto::doy_estado(int idmanif)
{
    if (!cargo(idmanif))
        return 0;
    if (tiene_guias_a_enviar(idmanif))
        estado = 2;
    else if (numerado)
        estado = 3;
    salvo();
    return estado;
}

// The number alone is not enough to find a manifest, so the date is asked for too, in its stored
// form. Answers 0 when there is none.
int __manifiesto::doy_codigo_manifiesto(const QString& numero, const QDate& fecha)
{
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("Select * from MANIFIESTOS"), QStringLiteral("Where numero_manif= ") + q.StrQuoted(numero),
                      QStringLiteral("and fecha=") + q.StrQuoted(fecha_manifiesto(fecha))});
    return q.Eof() ? 0 : q.FieldByName(QStringLiteral("Id")).AsInteger();
}

// Looks for another manifest with the same number, date and kind. The one being edited is left out
// through id_manif, or it would clash with itself; a new one passes 0, an id no stored manifest
// has.
bool __manifiesto::existe_manifiesto(const QString& nro, const QDate& fecha, int tipo, int id_manif)
{
    TQndQuery q(g::base_datos);
    try {
        abro_consulta(q, {QStringLiteral("select * from MANIFIESTOS"), QStringLiteral("Where numero_manif=") + q.StrQuoted(nro),
                          QStringLiteral("and fecha=") + q.StrQuoted(fecha_manifiesto(fecha)),
                          QStringLiteral("and tipo_manif=") + n(tipo), QStringLiteral("and id<>") + n(id_manif)});
        return !q.Eof();
    } catch (const std::exception& e) {
        // shown as a failed save shows it; the caller's answer is "none"
        error_de_sistema(QStringLiteral("cou_manifiesto"), QStringLiteral("Error al buscar el manifiesto ") + nro, &e,
                         q.texto());
        return false;
    }
}

// An archived manifest leaves cargo_listview and appears in cargo_lista_arch when that is called
// with false.
void __manifiesto::marco_archivado(bool archivar, int idManif)
{
    TQndQuery q(g::base_datos);
    ejecuto_sentencia(q, {QStringLiteral("Update MANIFIESTOS set archivado="),
                          (archivar ? QStringLiteral("1") : QStringLiteral("0")), QStringLiteral("WHere id=") + n(idManif)});
}

void __manifiesto::cargo_datos_manif(const QString& manif, QString& _partida, QString& _destino)
{
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("Select * from MANIFIESTOSDECLARADOS"),
                      QStringLiteral("Where numero=") + q.StrQuoted(manif)});
    // For a number not declared the caller's two texts stay as they were, so they should hold a
    // sensible value before the call.
    if (q.Eof())
        return;
    _partida = q.FieldByName(QStringLiteral("partida")).AsString();
    _destino = q.FieldByName(QStringLiteral("destino")).AsString();
}

// Declares a flight number under the kind of the manifest this record holds, so the record must be
// set to the right kind beforehand. A kind not yet chosen, -1, is stored as 0.
void __manifiesto::agrego_manifiesto_predeclarado(const QString& num, const QString& embarque, const QString& destino_)
{
    TQndQuery q(g::base_datos);
    // the kind is written too, or the flight-number combo of that kind never
    // offers the number
    anchos_declarados_.preparo(g::base_datos);
    auto t = [&](const char* columna, const QString& valor) {
        return q.StrQuoted(anchos_declarados_.corto(QLatin1String(columna), valor));
    };
    ejecuto_sin_error(q, {QStringLiteral("insert into MANIFIESTOSDECLARADOS (numero,partida,destino,tipo) values (")
                          + t("numero", num) + QLatin1Char(',') + t("partida", embarque) + QLatin1Char(',')
                          + t("destino", destino_) + QLatin1Char(',') + n(qMax(tipo_manif, 0)) + QLatin1Char(')')});
}

// Refills the combo while the user types, offering the declared numbers of that kind which contain
// the text written so far. Signals stay blocked meanwhile, or the refill would set off the combo's
// own change handlers.
void __manifiesto::cargo_combo_vuelos(QComboBox* combo, int tipo)
{
    // Taken before clear, which also empties the text being edited.
    const QString escrito = combo->currentText();
    combo->blockSignals(true);
    combo->clear();
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("Select numero from MANIFIESTOSDECLARADOS"),
                      QStringLiteral("Where numero like ") + q.StrLikeContiene(escrito, true),
                      QStringLiteral("And tipo=") + n(tipo), QStringLiteral("order by numero")});
    for (; !q.Eof(); q.Next())
        combo->addItem(q.FieldByName(QStringLiteral("numero")).AsString());
    // Without an exact match findText gives -1, which leaves no item selected instead of choosing
    // one the user did not type.
    combo->setCurrentIndex(combo->findText(escrito, Qt::MatchExactly));
    if (combo->isEditable()) {
        // Has to follow setCurrentIndex, which rewrites the edit text; the cursor then returns to
        // the end so that typing goes on where it was.
        combo->setEditText(escrito);
        combo->lineEdit()->setCursorPosition(int(escrito.size()));
    }
    combo->blockSignals(false);
}

// Both ends of the range are included. A number used on several dates appears once, and
// distintasFechasParaUnManifiesto then gives its dates.
void __manifiesto::distintosManifiestosEnRangoDeFecha(QComboBox* combo, const QDate& desde, const QDate& hasta)
{
    combo->clear();
    combo->setEditText(QString());
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("select distinct numero_manif from MANIFIESTOS"),
                      QStringLiteral("where fecha >= ") + q.StrQuoted(desde.toString(QStringLiteral("yyyyMMdd"))),
                      QStringLiteral("and fecha <= ") + q.StrQuoted(hasta.toString(QStringLiteral("yyyyMMdd"))),
                      QStringLiteral("order by numero_manif")});
    for (; !q.Eof(); q.Next())
        combo->addItem(q.FieldByName(QStringLiteral("numero_manif")).AsString());
}

// The newest date comes first. The order is made on the stored yyyyMMdd text, before each date is
// turned into dd/MM/yyyy for display.
void __manifiesto::distintasFechasParaUnManifiesto(QComboBox* combo, const QString& numero, const QDate& desde,
                                                   const QDate& hasta)
{
    combo->clear();
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("select distinct fecha from MANIFIESTOS"),
                      QStringLiteral("where fecha >= ") + q.StrQuoted(desde.toString(QStringLiteral("yyyyMMdd"))),
                      QStringLiteral("and fecha <= ") + q.StrQuoted(hasta.toString(QStringLiteral("yyyyMMdd"))),
                      QStringLiteral("and numero_manif = ") + q.StrQuoted(numero), QStringLiteral("order by fecha desc")});
    for (; !q.Eof(); q.Next())
        combo->addItem(fecha_formateada(q.FieldByName(QStringLiteral("fecha")).AsString(), QStringLiteral("dd/MM/yyyy")));
}

// ---------------------------------------------------------------- in process

bool __manifiesto::agrego_en_proceso(int idmanif, const QString& idTransaccion)
{
    // A longer id is refused and not cut, because the later searches compare the whole id and
    // would not find a shortened one. Twenty characters pass, twenty-one do not.
    if (idTransaccion.size() > largo_transaccion) {
        mensaje_error(QStringLiteral("El número de transacción ") + idTransaccion
                      + QStringLiteral(" es demasiado largo para registrarlo como mensaje en proceso"));
        return false;
    }
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("select * from PENDIENTES"),
                      QStringLiteral("where idtransaccion=") + q.StrQuoted(idTransaccion)});
    // An id already registered counts as done: its row keeps the manifest, date and time it was
    // first stored with, so repeating the call is harmless.
    if (!q.Eof())
        return true;
    q.Close();
    // The clock is read once for both columns; two readings around midnight could pair one day's
    // date with the next day's time.
    const QDateTime ahora = QDateTime::currentDateTime();
    ejecuto_sentencia(q, {QStringLiteral("insert into PENDIENTES (idtransaccion,fecha,hora,manifiesto) values (")
                              + q.StrQuoted(idTransaccion) + QLatin1Char(',')
                              + q.StrQuoted(ahora.toString(QStringLiteral("yyyyMMdd"))) + QLatin1Char(',')
                              + q.StrQuoted(ahora.toString(QStringLiteral("HH:mm:ss"))) + QLatin1Char(',') + n(idmanif)
                              + QLatin1Char(')')});
    return true;
}

// Finds which manifest a message belongs to, or 0 when the transaction is not registered, for
// instance after elimino_transaccion.
int __manifiesto::doy_id_por_IdTransaccion(const QString& idTransaccion)
{
    TQndQuery q(g::base_datos);
    abro_consulta(q, {QStringLiteral("select manifiesto from PENDIENTES"),
                      QStringLiteral("where idtransaccion=") + q.StrQuoted(idTransaccion)});
    return q.Eof() ? 0 : q.FieldByName(QStringLiteral("manifiesto")).AsInteger();
}

bool __manifiesto::tiene_en_proceso(int idmanif)
{
    TQndQuery q(g::base_datos);
    return abro_consulta(q, {QStringLiteral("select idtransaccion from PENDIENTES"),
                             QStringLiteral("where manifiesto=") + n(idmanif)});
}

void __manifiesto::elimino_transaccion(const QString& idTransaccion)
{
    TQndQuery q(g::base_datos);
    ejecuto_sentencia(q, {QStringLiteral("delete from PENDIENTES"),
                          QStringLiteral("where idtransaccion=") + q.StrQuoted(idTransaccion)});
}

// Gives text for the user, such as "123 - 05/03/2024", not an id. A manifest without a row, the
// pools included, reads "No Encontrado".
QString __manifiesto::doy_id_manif_para_transaccion(int id_manif)
{
    TQndQuery q(g::base_datos);
    if (!abro_consulta(q, {QStringLiteral("select numero_manif, fecha from MANIFIESTOS"), QStringLiteral("Where id=") + n(id_manif)}))
        return QStringLiteral("No Encontrado");
    return q.FieldByName(QStringLiteral("numero_manif")).AsString() + QStringLiteral(" - ")
        + fecha_formateada(q.FieldByName(QStringLiteral("fecha")).AsString(), QStringLiteral("dd/MM/yyyy"));
}

// ---------------------------------------------------------------- lists

void __manifiesto::cargo_listview(QTreeWidget* lista, int tipo)
{
    Congelo congelado(lista);
    lista->clear();
    // The pool goes first, carrying 0 or -1 as its id, the same values the waybills in it have in
    // their manifiesto column.
    agrego_fila(lista, QStringLiteral("Pendientes"), {QString()}, 0, tipo == 0 ? 0 : -1);
    if (tipo == 0) {
        struct Virtual {
            const char* clave;
            const char* caption;
            int id;
        };
        // These entries are not rows of MANIFIESTOS; their fixed ids must stay apart from the
        // numbers given to real manifests.
        static const Virtual virtuales[] = {{"ZOOM", "Zoom", 999999},
                                            {"VIAJES", "Viajes", 999998},
                                            {"PREALERTAS", "Pre Alertas G", 999997},
                                            {"ESHOP", "eShop", 999996}};
        // Each entry appears only when its key in the settings reads exactly "SI"; a missing or
        // different value hides it.
        for (const Virtual& v : virtuales)
            if (leo_ini(QString(), QStringLiteral("DHL"), QLatin1String(v.clave)) == QLatin1String("SI"))
                agrego_fila(lista, QLatin1String(v.caption), {QString()}, 0, v.id);
    }
    TQndQuery q(g::base_datos);
    // Rows whose archivado was never filled hold NULL, which does not equal 0 in SQL, so they are
    // asked for by name or they would drop out of the list.
    abro_consulta(q, {QStringLiteral("select * from MANIFIESTOS"), QStringLiteral("where tipo_manif=") + n(tipo),
                      QStringLiteral("and (archivado=") + QStringLiteral("0") + QStringLiteral(" or archivado is NULL)"),
                      QStringLiteral("order by fecha desc, numero_manif")});
    for (; !q.Eof(); q.Next()) {
        const QDate fecha = TQndQuery::strYYYYMMDDtodate(q.FieldByName(QStringLiteral("fecha")).AsString());
        agrego_fila(lista, q.FieldByName(QStringLiteral("numero_manif")).AsString(),
                    {(fecha.isValid() ? fecha : QDate(1899, 12, 30)).toString(QStringLiteral("dd/MM/yyyy"))},
                    q.FieldByName(QStringLiteral("estado")).AsInteger(), q.FieldByName(QStringLiteral("id")).AsInteger());
    }
}

// The flag says what the user is about to do, not what is listed: true shows the manifests still
// unarchived, ready to be archived, and false shows the archived ones.
void __manifiesto::cargo_lista_arch(bool archivar, QTreeWidget* lista, int tipo)
{
    Congelo congelado(lista);
    lista->clear();
    TQndQuery q(g::base_datos);
    q.SQL << QStringLiteral("Select * from MANIFIESTOS") << QStringLiteral("where tipo_manif = ") + n(tipo);
    if (archivar)
        q.SQL << QStringLiteral("and (archivado=0 or archivado is NULL)");
    else
        q.SQL << QStringLiteral("and archivado>") + QStringLiteral("0");
    q.SQL << QStringLiteral("order by fecha, numero_manif,  tipo_manif");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        QTreeWidgetItem* fila = agrego_fila(
            lista, q.FieldByName(QStringLiteral("tipo_manif")).AsInteger() != 0 ? QStringLiteral("SALIDA") : QStringLiteral("ENTRADA"),
            {q.FieldByName(QStringLiteral("numero_manif")).AsString(), q.FieldByName(QStringLiteral("fecha")).AsString()}, -1,
            q.FieldByName(QStringLiteral("id")).AsInteger());
        // Qt draws a check box only once an item has a check state, so it is set even though it
        // starts unchecked.
        fila->setCheckState(0, Qt::Unchecked);
    }
}

// Each row looks up its manifest by id, so a message whose manifest has been deleted is still
// listed, with "No Encontrado" in its place.
void __manifiesto::cargo_en_proceso(QTreeWidget* lista)
{
    Congelo congelado(lista);
    lista->clear();
    TQndQuery q(g::base_datos);
    q.SQL << QStringLiteral("select * from PENDIENTES") << QStringLiteral("order by idtransaccion");
    q.Open();
    for (; !q.Eof(); q.Next())
        agrego_fila(lista, q.FieldByName(QStringLiteral("idtransaccion")).AsString(),
                    {fecha_formateada(q.FieldByName(QStringLiteral("fecha")).AsString(), QStringLiteral("dd/MM/yyyy")),
                     q.FieldByName(QStringLiteral("hora")).AsString(),
                     doy_id_manif_para_transaccion(q.FieldByName(QStringLiteral("manifiesto")).AsInteger())});
}

// Lists the waybills in state 9 with an image that tells the outcome of their validation. It works
// in three steps: a light read of the columns to show, a full load and check of each waybill, and
// the building of the rows, which joins both by waybill id.
void __manifiesto::muestro_conocimientos_a_enviar(TListViewEx* lista, int manifiesto)
{
    Congelo congelado(lista);
    lista->clear();
    struct Guia {
        int id;
        QString numero, tipo_registro, operacion;
        int tipo_envio;
    };
    // read whole before the waybills are loaded one by one on the same connection
    std::vector<Guia> guias;
    {
        TQndQuery q(g::base_datos);
        q.SQL << QStringLiteral("select id, numero, tipo_registro, operacion, TipoEnvio from CONOCIMIENTOS")
              << QStringLiteral("where estado=") + QStringLiteral("9") << QStringLiteral("and manifiesto=") + n(manifiesto)
              << QStringLiteral("order by numero");
        q.Open();
        for (; !q.Eof(); q.Next())
            guias.push_back({q.FieldByName(QStringLiteral("id")).AsInteger(), q.FieldByName(QStringLiteral("numero")).AsString(),
                             q.FieldByName(QStringLiteral("tipo_registro")).AsString(),
                             q.FieldByName(QStringLiteral("operacion")).AsString(),
                             q.FieldByName(QStringLiteral("TipoEnvio")).AsInteger()});
    }
    if (guias.empty())
        return;

    // The shared record is borrowed when there is one, and each waybill read overwrites it, so
    // afterwards it no longer holds what it held before. Otherwise a record is made here, owned by
    // propio until the method ends.
    __conocimiento* conoc = g::conocimiento;
    std::unique_ptr<__conocimiento> propio;
    if (!conoc) {
        propio = std::make_unique<__conocimiento>(g::base_datos, false);
        conoc = propio.get();
    }
    // The consignee's address (entry) and the sender's (exit) are checked by
    // direction: the waybills take the direction of this manifest, not the one
    // the record happened to hold.
    const int direccion = doy_tipo(manifiesto);
    // a few codes repeat over thousands of waybills: each name is asked once
    QHash<QString, QString> nombres_oper;
    // Without the operations catalogue the name is blank, and that blank is remembered like any
    // other answer.
    auto nombre_oper = [&](const QString& cod) {
        auto it = nombres_oper.constFind(cod);
        if (it == nombres_oper.constEnd())
            it = nombres_oper.insert(cod, g::oper ? g::oper->doy_nombre(cod) : QString());
        return *it;
    };
    QHash<int, QString> letras;
    auto letra = [&](int tipo_envio) {
        auto it = letras.constFind(tipo_envio);
        if (it == letras.constEnd())
            it = letras.insert(tipo_envio, g::tipos_envio ? g::tipos_envio->doy_codigo_dna(tipo_envio) : QString());
        return *it;
    };
    // Every waybill is validated loaded whole: all of them are read in one
    // statement per table, not seven statements each.
    QHash<int, int> imagenes;
    {
        // The same filter as the first read, so the outcomes stored by id match the rows gathered
        // there.
        const QString condicion = QStringLiteral("estado=9 and manifiesto=") + n(manifiesto);
        // the check of each waybill's export declaration reads them all at once
        struct Declaraciones {
            explicit Declaraciones(const QString& c)
            {
                if (g::DEX)
                    g::DEX->conozco_guias(c);
            }
            // Done in a destructor so that the declarations held in memory are dropped even if
            // reading or checking a waybill throws. Being declared before the reader, it is
            // destroyed after it.
            ~Declaraciones()
            {
                if (g::DEX)
                    g::DEX->olvido_guias();
            }
        } declaraciones(condicion);
        TLectorConocimientos lector(g::base_datos, condicion);
        while (lector.siguiente(*conoc)) {
            conoc->tipo = direccion;
            imagenes.insert(conoc->id, conoc->errores_conoc(true));
            // Lets the window repaint after waybills 100, 200 and so on, since checking thousands
            // would otherwise leave it frozen.
            if (imagenes.size() % 100 == 0)
                dejo_pintar();
        }
    }
    // The rows are built outside the tree and added in one go, which costs far less than inserting
    // them one by one. Until then they belong to this method.
    QList<QTreeWidgetItem*> filas;
    filas.reserve(qsizetype(guias.size()));
    try {
        for (const Guia& g_ : guias) {
            const QString registro = nombre_oper(g_.tipo_registro);
            // The operation is shown only for registration types other than "A"; for "A" the
            // column stays blank.
            const QString operacion_ = g_.tipo_registro != QLatin1String("A") ? nombre_oper(g_.operacion) : QString();
            const QString tipo = QStringLiteral("Tipo: ") + letra(g_.tipo_envio);
            // A waybill that was in the first read but not in the second, because its state
            // changed in between, gets image 0.
            const int imagen = imagenes.value(g_.id, 0);
            TRegistro r;
            r.IdConoc = g_.id;
            QTreeWidgetItem* fila = agrego_fila(nullptr, g_.numero, {registro, operacion_, tipo, QString()}, imagen, g_.id,
                                                QVariant::fromValue(r));
            fila->setCheckState(0, Qt::Unchecked);
            filas.append(fila);
        }
    } catch (...) {
        // No tree owns the rows yet, so they must be deleted here or they would leak.
        qDeleteAll(filas);
        throw;
    }
    // From here on the tree owns the rows and deletes them when it is cleared.
    lista->addTopLevelItems(filas);
}

// Lists the associations waiting to be sent. The state 9 looked for is that of the association
// itself, so its waybill may be in any state.
void __manifiesto::muestro_asociaciones_a_enviar(QTreeWidget* lista, int manifiesto)
{
    Congelo congelado(lista);
    lista->clear();
    TQndQuery q(g::base_datos);
    q.SQL << QStringLiteral("select a.*,c.numero, c.numeroDNA from CONOCIMIENTOS c, CONOC_ASOC a")
          << QStringLiteral("where a.estado=") + QStringLiteral("9") << QStringLiteral("and c.id=a.idcono")
          << QStringLiteral("and c.manifiesto=") + n(manifiesto) << QStringLiteral("order by c.NumeroDNA");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // Each row carries the association's data, with waybill and order to tell it apart from
        // others of the same waybill, so whoever handles the chosen row need not read it from the
        // visible texts.
        TRegistro r;
        r.IdConoc = q.FieldByName(QStringLiteral("idcono")).AsInteger();
        r.Orden = q.FieldByName(QStringLiteral("orden")).AsInteger();
        r.NroDna = q.FieldByName(QStringLiteral("numeroDNA")).AsInteger();
        r.NroDoc = q.FieldByName(QStringLiteral("num_doc")).AsString();
        r.AnoDocumento = q.FieldByName(QStringLiteral("ano")).AsInteger();
        r.SerieDocumento = q.FieldByName(QStringLiteral("serie")).AsInteger();
        r.Operacion = q.FieldByName(QStringLiteral("operacion")).AsString();
        const QString operacion = g::oper ? g::oper->doy_nombre(r.Operacion) : QString();
        const QString tipo_doc =
            g::tipo_doc_dna ? g::tipo_doc_dna->doy_nombre(q.FieldByName(QStringLiteral("tipo_doc")).AsInteger()) : QString();
        // Only the column on screen shows the document number passed through recorto; the record
        // attached to the row keeps it as it was read.
        agrego_fila(lista, q.FieldByName(QStringLiteral("numero")).AsString(),
                    {operacion, tipo_doc, recorto(r.NroDoc), QString()}, -1, r.IdConoc, QVariant::fromValue(r));
    }
}

} // namespace korvanda
