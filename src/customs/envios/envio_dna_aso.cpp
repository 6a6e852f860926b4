/*
 * Sends the ticked associations of one manifest to customs in a single signed message and stores
 * what the answer says of each. cargoform fills the list; enviowsClick claims the ticked rows,
 * builds, signs and posts; posteo_mensaje puts the answer on record and proceso_respuesta_ws has
 * it applied and shown. An association is identified throughout by its waybill id and its position
 * in that waybill (Orden). The claim is recorded as owed before the message leaves, and is settled
 * by the answer or freed when the message did not go. The answer can also be applied without the
 * window, from the owed records alone.
 */
#include "envio_dna_aso.h"

#include "Cou_Log_Respuestas.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "UtilSoapDNA.h"
#include "cou_adeudos.h"
#include "cou_respuestas_dna.h"
#include "cou_configuracion.h"
#include "cou_conoc_listas.h"
#include "cou_conocimiento.h"
#include "cou_guia_courier.h"
#include "cou_numeracion.h"
#include "envio_dna.h"
#include "respuesta_envio.h"
#include "x509cert.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {
const char* const kModulo = "envio_dna_aso";

QString vacio(const char* nombre)
{
    return QStringLiteral("<%1></%1>").arg(QLatin1String(nombre));
}
} // namespace

// ---------------------------------------------------------------- grouping

TAso* TAsos::add()
{
    // The collection owns what it creates. The pointer returned is borrowed, and adding more
    // entries does not move the object it points to.
    items_.push_back(std::make_unique<TAso>());
    return items_.back().get();
}

TConocimiento* TConocimientos::add()
{
    items_.push_back(std::make_unique<TConocimiento>());
    return items_.back().get();
}

TConocimiento* TConocimientos::Agrego(int Id)
{
    // One group per waybill, so that a waybill appears once in the message even when its rows are
    // not next to each other. The search runs backwards because rows of the same waybill usually
    // follow one another, which makes the last group the likely hit.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->Id == Id)
            return it->get();
    TConocimiento* nuevo = add();
    nuevo->Id = Id;
    return nuevo;
}

// ---------------------------------------------------------------- the message

bool escribo_asociaciones(QStringList& dae, const __manifiesto& m, const TConocimientos& grupos, __conocimiento& c,
                          QList<QPair<int, int>>& fuera)
{
    // The waybills are collected apart from `dae`, so that nothing at all is written to it when no
    // group yields an element.
    QStringList guias;
    for (int i = 0; i < grupos.Count(); ++i) {
        const TConocimiento* grupo = grupos.get_item(i);
        // A waybill that cannot be loaded takes all its associations out of the message. Each is
        // reported in `fuera` as (waybill id, position), the pair armo_mensaje uses to free its
        // claim.
        if (!c.cargo(grupo->Id)) {
            for (int j = 0; j < grupo->Asos->Count(); ++j)
                fuera << qMakePair(grupo->Id, grupo->Asos->get_item(j)->Orden);
            continue;
        }
        QStringList asociaciones;
        bool alguna = false;
        for (int j = 0; j < grupo->Asos->Count(); ++j) {
            const int orden = grupo->Asos->get_item(j)->Orden;
            // The position was taken when the list was filled and the waybill has just been loaded
            // again, so it may now lie past the end. With 2 associations stored, position 2 is
            // reported in `fuera` instead of being read.
            if (orden < 0 || orden >= c.Asoc->Count()) {
                fuera << qMakePair(grupo->Id, orden);
                continue;
            }
            alguna = true;
            const __asociacion* a = c.Asoc->get_item(orden);
            if (a->tipo_doc == 99)
                continue; // never sent
            // The series is padded to four digits, so 7 goes as 0007. The package type comes from
            // the waybill, while the quantity is the association's own.
            asociaciones << QStringLiteral("<Asociacion>") << linea_xml(QStringLiteral("DocumentoCodigo"), QString::number(a->tipo_doc))
                         << linea_xml(QStringLiteral("DocumentoNumero"), recorto(a->numero_doc))
                         << linea_xml(QStringLiteral("DocumentoAduanaCodigo"), tres_digitos(a->aduana))
                         << linea_xml(QStringLiteral("DocumentoAno"), QString::number(a->ano_prese))
                         << linea_xml(QStringLiteral("DocumentoLinea"),
                                      QString::number(a->nume_serie).rightJustified(4, QLatin1Char('0')))
                         << linea_xml(QStringLiteral("RegistroTipo"), a->operacion)
                         << linea_xml(QStringLiteral("BultoCantidad"), numero_fijo(a->cantidad, 15, 3))
                         << linea_xml(QStringLiteral("BultoTipo"), c.TipoBulto)
                         << QStringLiteral("<UltimaAsociacion>N</UltimaAsociacion>") << QStringLiteral("</Asociacion>");
        }
        if (!alguna)
            continue;
        // All the associations of a waybill hang from one goods line, fixed as 001. The sequential
        // number is padded to three digits, so 5 goes as 005, and a longer one is not cut.
        guias << QStringLiteral("<Conocimiento>")
              << linea_xml(QStringLiteral("ConocimientoNumeroSecuencial"),
                           QString::number(c.NumeroDNA).rightJustified(3, QLatin1Char('0')))
              << QStringLiteral("<Lineas>") << QStringLiteral("<Linea>") << QStringLiteral("<LineaNumero>001</LineaNumero>")
              << QStringLiteral("<Asociaciones>") << asociaciones << QStringLiteral("</Asociaciones>")
              << QStringLiteral("</Linea>") << QStringLiteral("</Lineas>") << QStringLiteral("</Conocimiento>");
    }
    if (guias.isEmpty())
        return false;
    dae << QStringLiteral("<Objeto>") << QStringLiteral("<Manifiestos>") << QStringLiteral("<Manifiesto>")
        << linea_xml(QStringLiteral("TransporteTipo"), QString::number(m.tipo_transp))
        << linea_xml(QStringLiteral("ManifiestoTipo"), QString::number(m.tipo_manif))
        << linea_xml(QStringLiteral("ManifiestoNumero"), m.numero_manif) << linea_xml(QStringLiteral("Recinto"), m.recinto)
        << linea_xml(QStringLiteral("FechaArribo"), m.arribo.toString(QStringLiteral("yyyyMMdd")));
    // These elements are written with no value. The manifest is identified by the transport and
    // manifest types, number, Recinto and arrival date written above.
    for (const char* nombre : {"AgenteTransportistaTipoDocumento", "AgenteTransportistaDocumento", "LugarPartidaCodigo",
                               "LugarDestinoCodigo", "UltimoPuerto", "MedioTransporteMatricula",
                               "MedioTransporteNacionalidad", "Observacion", "MedioTransporteNombre"})
        dae << vacio(nombre);
    dae << QStringLiteral("<Conocimientos>") << guias << QStringLiteral("</Conocimientos>") << QStringLiteral("</Manifiesto>")
        << QStringLiteral("</Manifiestos>") << QStringLiteral("</Objeto>");
    return true;
}

// ---------------------------------------------------------------- the answer

int busco_asociacion(const QList<TRegistro>& filas, int nro_dna, const QString& numero, int ano, int item)
{
    // Finds the row by waybill number at customs, document number, year and series, all four
    // having to agree. The loop does not stop at the first hit, so the last row wins: if rows 2
    // and 5 are equal, 5 is returned. -1 means no row.
    const QString buscado = recorto(numero);
    int hallada = -1;
    for (int i = 0; i < filas.size(); ++i) {
        const TRegistro& r = filas.at(i);
        if (r.NroDna == nro_dna && recorto(r.NroDoc) == buscado && r.AnoDocumento == ano && r.SerieDocumento == item)
            hallada = i;
    }
    return hallada;
}

int busco_asociacion(const QList<TRegistro>& filas, const TRespuestaDna& r)
{
    // An entry is matched only when it carries all five references; otherwise a missing one would
    // be read as 0 or as an empty text and could hit the wrong row. DOCUMENTOCODIGO must be
    // present but takes no part in the comparison.
    static const char* const claves[] = {"CONOCIMIENTONUMEROSECUENCIAL", "DOCUMENTOCODIGO", "DOCUMENTONUMERO",
                                         "DOCUMENTOANO", "DOCUMENTOITEM"};
    for (const char* clave : claves)
        if (!r.tiene_referencia(QLatin1String(clave)))
            return -1;
    return busco_asociacion(filas, r.referencia(QStringLiteral("CONOCIMIENTONUMEROSECUENCIAL")).trimmed().toInt(),
                            r.referencia(QStringLiteral("DOCUMENTONUMERO")),
                            r.referencia(QStringLiteral("DOCUMENTOANO")).trimmed().toInt(),
                            r.referencia(QStringLiteral("DOCUMENTOITEM")).trimmed().toInt());
}

namespace {

// What customs' acceptance of the operation does to an association.
void acepto_asociacion(__asociacion& a, const QString& operacion)
{
    // An accepted "B" turns the association back into one still to be registered: operation "A",
    // not numbered, estado 0. An accepted "A" or "M" leaves no operation pending. With another
    // operation, or none, the association is not touched.
    if (operacion == QLatin1String("B")) {
        a.operacion = QStringLiteral("A");
        a.numerado = false;
        a.estado = 0;
    } else if (operacion == QLatin1String("A") || operacion == QLatin1String("M")) {
        a.operacion.clear();
        a.numerado = true;
        a.estado = 3;
    }
}

} // namespace

namespace {

// This text is stored with the owed record and later compared with the one built from the waybill,
// to tell whether the same association still sits in that position. Waybill G100 with document 55
// gives "G100 - 55". A change of format would stop older records from matching.
QString referencia_asociacion(const QString& guia, const QString& documento)
{
    return guia + QStringLiteral(" - ") + recorto(documento);
}

} // namespace

// Stores an acceptance that was left owed. The checks go from the waybill to the position, to the
// document in that position and to the operation; the first that fails puts its reason in `motivo`
// and returns false before anything is changed. `confirmada` lets the user vouch for an acceptance
// whose text was never recorded.
bool guardo_aceptacion_adeudada(__conocimiento& c, const TAdeudo& a, QString& motivo, bool confirmada)
{
    bool cargada = false;
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Error al leer la guia"), [&] { return cargada = c.cargo(a.documento); })) {
        motivo = QStringLiteral("No se encontro la guia en la base de datos");
        return false;
    }
    if (a.orden < 0 || a.orden >= c.Asoc->Count()) {
        motivo = QStringLiteral("la asociacion ya no esta en la guia");
        return false;
    }
    __asociacion& aso = *c.Asoc->get_item(a.orden);
    // only in the association the record names, by its place and its
    // document, which still owes the operation customs accepted
    if (a.referencia.compare(referencia_asociacion(c.numero, aso.numero_doc), Qt::CaseInsensitive) != 0) {
        motivo = QStringLiteral("en la linea %1 de la guia %2 ya no esta esa asociacion (ahora: %3)")
                     .arg(a.orden + 1)
                     .arg(c.numero, recorto(aso.numero_doc));
        return false;
    }
    // an acceptance nobody knows is not taken for one: the user says it
    // when customs confirmed it
    if (a.numero.isEmpty() && !confirmada) {
        motivo = QString::fromLatin1(TEXTO_ACEPTACION_NO_CONOCIDA);
        return false;
    }
    // Two tests are needed. If "Baja aceptada" was recorded and the operation is now "M", the
    // texts differ and it is refused. An empty operation also reads as "Alta aceptada", so an alta
    // already applied would pass the first test; the second one, which asks for a pending
    // operation, stops it from being applied twice.
    if ((!a.numero.isEmpty() && texto_aceptacion_asociacion(aso.operacion) != a.numero) ||
        (aso.operacion != QLatin1String("A") && aso.operacion != QLatin1String("B") && aso.operacion != QLatin1String("M"))) {
        motivo = QStringLiteral("la asociacion cambio desde el envio");
        return false;
    }
    acepto_asociacion(aso, aso.operacion);
    // The debt is settled inside the save of the waybill, so the two cannot drift apart. One the
    // user confirmed is freed with that reason noted; one known from customs' own answer is simply
    // cancelled.
    if (!guardo_con_saldo(QLatin1String(kModulo), c, [&] {
            if (confirmada && a.numero.isEmpty())
                libero_adeudo(a, QStringLiteral("aceptacion de DNA registrada por el usuario"));
            else
                cancelo_adeudo(TTipoAdeudo::asociacion, a.documento, a.orden);
        })) {
        motivo = QStringLiteral("no se pudo guardar");
        return false;
    }
    return true;
}

// Associations get no number from customs, so this text stands in the owed record's `numero` to
// show that the operation was accepted. guardo_aceptacion_adeudada compares it with the text of
// the current operation, so the wording must stay stable. Whatever is neither "B" nor "M" reads as
// an alta, the empty operation included.
QString texto_aceptacion_asociacion(const QString& operacion)
{
    return (operacion == QLatin1String("B")   ? QStringLiteral("Baja")
            : operacion == QLatin1String("M") ? QStringLiteral("Modificacion")
                                              : QStringLiteral("Alta")) +
           QStringLiteral(" aceptada");
}

namespace {

// What each entry of an associations answer says of its row, read first: a
// waybill's associations are written together, so every answer of one
// waybill is stored in one save, with what they owed settled in it.
struct TDichoAso {
    // Index into the rows the answer is applied to, which is also the key of `textos` and the
    // value kept in `adeudadas` in the result.
    int fila;
    bool acepta;
    QString texto;
};

// What one answer has said so far, passed between the steps that apply it. The rows and the
// transaction are held by reference, so the object must not outlive the caller's own.
struct TAsociacionesEnCurso {
    TAsociacionesEnCurso(const QList<TRegistro>& f, const QString& t) : filas(f), idTransaccion(t) {}
    const QList<TRegistro>& filas;
    const QString& idTransaccion;
    // the associations this message carried, owed until their answer is stored
    QList<TAdeudo> en_el_mensaje;
    // In the order of the answer, and a row may appear more than once if several entries name it.
    QList<TDichoAso> dichos;
    QSet<int> nombradas;
    bool en_proceso = false;

    // Goes from an owed record to its row by waybill id and position. -1 when the association is
    // not among the rows given, which callers must check before using it as an index.
    int fila_de(const TAdeudo& a) const
    {
        for (int i = 0; i < filas.size(); ++i)
            if (filas[i].IdConoc == a.documento && filas[i].Orden == a.orden)
                return i;
        return -1;
    }

    // The record of what the association of `fila` owes after customs
    // accepted it, its waybill named `guia`.
    TAdeudo adeudo_de(const TRegistro& fila, const QString& guia) const
    {
        // A filled `numero` is what separates an accepted association whose save failed from one
        // merely sent and not yet answered, whose `numero` is empty.
        TAdeudo a;
        a.tipo = TTipoAdeudo::asociacion;
        a.documento = fila.IdConoc;
        a.orden = fila.Orden;
        a.idTransaccion = idTransaccion;
        a.numero = texto_aceptacion_asociacion(fila.Operacion);
        a.referencia = referencia_asociacion(guia, fila.NroDoc);
        return a;
    }
};

// No customs answer: the message may have been accepted, so what it carried
// stays owed (lo_que_queda_adeudado), to be asked for again; the user is told.
void sin_respuesta_asociaciones(const TRespuestaLeida& leida, const TAsociacionesEnCurso& e,
                                TResultadoAsociaciones& resultado)
{
    // a relay that could not be reached says why; an answer that is not
    // one of customs keeps this window's own words
    const QString motivo = texto_sin_respuesta();
    // Three cases: XML that is not a valid answer is explained by what was read in it; otherwise a
    // specific reason from the relay is shown; failing that, the general words.
    resultado.mensaje = leida.es_xml                                   ? leida.sin_respuesta()
                        : motivo != QLatin1String(TEXTO_SIN_RESPUESTA) ? motivo
                                                                       : QStringLiteral("No se recibio respuesta Valida desde DNA");
    if (!e.en_el_mensaje.isEmpty())
        resultado.mensaje += QStringLiteral(" - ") + texto_respuesta_perdida(e.idTransaccion);
}

// What stays owed once the answer is read, settled where every answer
// settles it (saldo_respuesta). Refused by customs, or left out of an answer
// that speaks of the whole message: customs holds nothing of them, and they go
// again (freed first, so that the saves after may write their waybills'
// associations). An answer still in process, or empty, keeps what it does not
// name owed.
void lo_que_queda_adeudado(const TRespuestasDna& respuestas, const TAsociacionesEnCurso& e,
                           TResultadoAsociaciones& resultado)
{
    // Reduces the entries to one verdict for each association the message carried, lets
    // saldo_respuesta settle them together, and then lists in `resultado` the rows that must be
    // held back.
    QList<TDocumentoRespondido> documentos;
    QSet<int> aceptadas;
    for (const TAdeudo& a : std::as_const(e.en_el_mensaje)) {
        const int i = e.fila_de(a);
        bool rechazada = false;
        // All the entries are looked at because a row can be answered more than once. One refusal
        // is enough for the verdict to be a refusal, while an acceptance is noted separately in
        // `aceptadas`.
        for (const TDichoAso& d : std::as_const(e.dichos)) {
            rechazada = rechazada || (d.fila == i && !d.acepta);
            if (d.fila == i && d.acepta)
                aceptadas.insert(i);
        }
        documentos << TDocumentoRespondido{a, rechazada                              ? TDichoDocumento::rechazado
                                              : i >= 0 && e.nombradas.contains(i) ? TDichoDocumento::nombrado
                                                                                  : TDichoDocumento::no_nombrado};
    }
    // The scope decides the fate of what was not named. If three associations went and the answer
    // names only rows 0 and 1, row 2 is settled under `mensaje`; with the in-process notice the
    // scope is `en_proceso` instead. An answer with no entries gives `ninguna`.
    const TAlcanceRespuesta alcance = e.en_proceso                   ? TAlcanceRespuesta::en_proceso
                                      : respuestas.entradas.isEmpty() ? TAlcanceRespuesta::ninguna
                                                                      : TAlcanceRespuesta::mensaje;
    TSaldoTransaccion saldo;
    const bool leido = guardo(QLatin1String(kModulo),
                              QStringLiteral("Error al registrar lo que queda pendiente de la transaccion ") + e.idTransaccion,
                              [&] { saldo = saldo_respuesta(e.idTransaccion, alcance, documentos); });
    // If the balance could not be read, `leido` is false and each association not accepted is held
    // back as still owed. The doubt falls on the side of not sending something twice.
    for (const TAdeudo& a : std::as_const(e.en_el_mensaje)) {
        const int i = e.fila_de(a);
        // an acceptance is settled with its save, after this
        if (i < 0 || aceptadas.contains(i) || (leido && !saldo.adeudado(a.tipo, a.documento, a.orden)))
            continue;
        resultado.adeudadas << i;
        // A row customs did name gets its text from its own entry when its waybill is stored, so
        // only the others receive the owed text here.
        if (!e.nombradas.contains(i))
            resultado.textos[i] = texto_guia_adeudada(a);
    }
    // Appended on a new line, so that an earlier message about the whole answer is kept.
    if (!saldo.fallas.isEmpty())
        resultado.mensaje += (resultado.mensaje.isEmpty() ? QString() : QStringLiteral("\n")) +
                             texto_no_liberadas(saldo.fallas, e.idTransaccion);
}

// The answers of one waybill's associations (`suyos`) stored in one save
// with what they owed settled, or not at all; an acceptance not stored stays
// owed.
void guardo_asociaciones_de_guia(int id, const QList<TDichoAso>& suyos, __conocimiento& c,
                                 const TAsociacionesEnCurso& e, TResultadoAsociaciones& resultado)
{
    const QList<TRegistro>& filas = e.filas;
    // `c` is one object reused for one waybill after another, so it is loaded again here and the
    // changes start from what is stored now.
    if (!c.cargo(id)) {
        // With the waybill gone there is nothing to save, so each row says so. An acceptance of
        // something this message carried is still written down as owed, using the waybill id in
        // place of its number: id 812 and document 55 give "812 - 55".
        for (const TDichoAso& d : suyos) {
            const TRegistro& fila = filas.at(d.fila);
            resultado.textos[d.fila] = QStringLiteral("No se encontro la guia en la base de datos");
            // gone with what customs said of it: kept by its reference
            if (d.acepta && busco_documento(e.en_el_mensaje, TTipoAdeudo::asociacion, fila.IdConoc, fila.Orden)) {
                const TAdeudo a = e.adeudo_de(fila, QString::number(fila.IdConoc));
                anoto_adeudo(a);
                resultado.adeudadas << d.fila;
                resultado.textos[d.fila] += QStringLiteral(" - ") + texto_guia_adeudada(a);
            }
        }
        return;
    }
    QList<TDichoAso> aplicados;
    for (const TDichoAso& d : suyos) {
        const TRegistro& fila = filas.at(d.fila);
        // The position is checked again against the waybill just loaded. A row that fails is left
        // out of `aplicados`, so neither the association now in the list nor its debt is touched
        // by this save.
        if (fila.Orden < 0 || fila.Orden >= c.Asoc->Count()) {
            resultado.textos[d.fila] = QStringLiteral("La asociacion ya no esta en la guia: no se guardo la respuesta");
            continue;
        }
        __asociacion* a = c.Asoc->get_item(fila.Orden);
        // The operation applied is the one the row was listed with, not the one now stored in the
        // waybill. A refusal changes only `estado`, leaving the operation pending so that it can
        // be sent again.
        if (d.acepta)
            acepto_asociacion(*a, fila.Operacion);
        else
            a->estado = 4;
        aplicados << d;
    }
    if (aplicados.isEmpty())
        return;
    // the acceptances are stored with what they owed settled, or not at all
    const bool guardada = guardo_con_saldo(QLatin1String(kModulo), c, [&] {
        // Only acceptances are settled in this save; the refusals were already dealt with by
        // lo_que_queda_adeudado before it.
        for (const TDichoAso& d : std::as_const(aplicados))
            if (d.acepta)
                cancelo_adeudo(TTipoAdeudo::asociacion, filas.at(d.fila).IdConoc, filas.at(d.fila).Orden);
    });
    if (guardada)
        paso_cumplido("entrada_guardada");
    for (const TDichoAso& d : std::as_const(aplicados)) {
        // what customs answered stays in sight; a rejection not stored
        // goes again with the next send
        resultado.textos[d.fila] = guardada ? d.texto : QLatin1String(TEXTO_NO_GUARDADO) + QStringLiteral(": ") + d.texto;
        if (!guardada && d.acepta) {
            // customs holds the association: it is not sent again until
            // its acceptance is stored
            const TAdeudo a = e.adeudo_de(filas.at(d.fila), c.numero);
            anoto_adeudo(a);
            resultado.adeudadas << d.fila;
            resultado.textos[d.fila] += QStringLiteral(" - ") + texto_guia_adeudada(a);
        }
    }
}

} // namespace

// Works in two stages: first each entry is matched to a row and kept, then the balance of the
// message is settled and the waybills are saved one by one. The result speaks of rows by their
// index in `filas`, so the caller must not reorder them before using it. Exceptions are left to
// the caller.
TResultadoAsociaciones aplico_respuesta_asociaciones(const QString& respuesta, const QList<TRegistro>& filas,
                                                     __conocimiento& c, const QString& idTransaccion)
{
    // The log object is global and created on first use. It is emptied each time, so that it does
    // not keep lines from an earlier answer.
    if (!g::Courier_Log_Resp)
        g::Courier_Log_Resp = new __Courier_Log_Resp();
    g::Courier_Log_Resp->Clear();
    TResultadoAsociaciones resultado;

    TAsociacionesEnCurso e(filas, idTransaccion);
    // Only records still waiting for an answer count as carried by this message. One with `numero`
    // filled is an acceptance already known, so an answer that omits it must not settle it as
    // though customs held nothing. Without a transaction the list stays empty.
    if (!idTransaccion.isEmpty())
        for (const TAdeudo& a : adeudos_de_transaccion(idTransaccion))
            if (a.tipo == TTipoAdeudo::asociacion && a.numero.isEmpty() && !a.en_archivo)
                e.en_el_mensaje << a;

    const TRespuestaLeida leida = leo_respuesta_dna(respuesta, filas.size());
    const TRespuestasDna& respuestas = leida.respuestas;
    // No entry is applied, but the balance is still worked out, so that the rows of the message
    // are held back and say that they are owed.
    if (!respuestas.valida) {
        sin_respuesta_asociaciones(leida, e, resultado);
        lo_que_queda_adeudado(respuestas, e, resultado);
        return resultado;
    }
    for (const TRespuestaDna& r : respuestas.entradas) {
        // An entry without references speaks of the whole message, so its text goes to the user
        // and the reading stops there. Entries already matched to rows are still stored
        // afterwards. Code DD13 marks the message as in process.
        if (r.Referencias.isEmpty()) {
            resultado.mensaje = r.Descripcion + QStringLiteral(" - ") + r.Ayuda;
            e.en_proceso = r.Codigo.trimmed() == QLatin1String("DD13");
            break;
        }
        const int i = busco_asociacion(filas, r);
        if (i < 0)
            continue;
        e.nombradas.insert(i);
        // Code 1450 alone counts as acceptance; an entry with another code on a matched row is a
        // refusal. Entries that match no row were skipped above.
        e.dichos << TDichoAso{i, r.Codigo == QLatin1String("1450"), r.Descripcion + QLatin1Char(' ') + r.Ayuda};
    }
    lo_que_queda_adeudado(respuestas, e, resultado);

    // one save per waybill, in the order its rows were answered
    QList<int> guias;
    // If the answers come for waybills 8, 3 and 8, `guias` becomes 8, 3: the first save takes both
    // answers of 8 and the second the one of 3. Saving 8 twice could leave it half stored if the
    // second save failed.
    for (const TDichoAso& d : std::as_const(e.dichos))
        if (!guias.contains(filas.at(d.fila).IdConoc))
            guias << filas.at(d.fila).IdConoc;
    for (int id : std::as_const(guias)) {
        QList<TDichoAso> suyos;
        for (const TDichoAso& d : std::as_const(e.dichos))
            if (filas.at(d.fila).IdConoc == id)
                suyos << d;
        guardo_asociaciones_de_guia(id, suyos, c, e, resultado);
    }
    return resultado;
}

// Rebuilds, from the owed records of a transaction and the waybills as they are now, the rows an
// answer needs to be matched and stored. This makes it possible to apply an answer when no window
// lists them. On return `c` holds whatever waybill was loaded last.
QList<TRegistro> asociaciones_adeudadas(const QString& idTransaccion, __conocimiento& c)
{
    QList<TRegistro> filas;
    for (const TAdeudo& a : adeudos_de_transaccion(idTransaccion)) {
        // The order of the tests matters: the waybill has to be loaded before the position can be
        // compared with its number of associations.
        if (a.tipo != TTipoAdeudo::asociacion || !c.cargo(a.documento) || a.orden < 0 || a.orden >= c.Asoc->Count())
            continue;
        const __asociacion& aso = *c.Asoc->get_item(a.orden);
        // only the association the record names, still in its place
        if (a.referencia.compare(referencia_asociacion(c.numero, aso.numero_doc), Qt::CaseInsensitive) != 0)
            continue;
        // The customs number, document, year and series serve to match the entries; the id and
        // position to save them; the operation to know what an acceptance means.
        TRegistro r;
        r.IdConoc = a.documento;
        r.Orden = a.orden;
        r.NroDna = c.NumeroDNA;
        r.NroDoc = aso.numero_doc;
        r.AnoDocumento = aso.ano_prese;
        r.SerieDocumento = aso.nume_serie;
        r.Operacion = aso.operacion;
        filas << r;
    }
    return filas;
}

// Returns what is to be told to the user: one line per row with something said of it, then the
// message about the whole answer. Empty when the transaction has no owed association still in its
// place, in which case the answer is not applied at all.
QString aplico_respuesta_asociaciones_anotada(const QString& respuesta, const QString& idTransaccion, __conocimiento& c)
{
    const QList<TRegistro> filas = asociaciones_adeudadas(idTransaccion, c);
    if (filas.isEmpty())
        return {};
    const TResultadoAsociaciones r = aplico_respuesta_asociaciones(respuesta, filas, c, idTransaccion);
    QStringList dichos;
    // Customs number 5, document 55 and their text give "5 - 55: text". The three values go in one
    // call to arg, so a percent sign followed by a digit inside customs' text is not taken for a
    // placeholder.
    for (auto it = r.textos.cbegin(); it != r.textos.cend(); ++it)
        dichos << QStringLiteral("%1 - %2: %3")
                      .arg(QString::number(filas.at(it.key()).NroDna), recorto(filas.at(it.key()).NroDoc), it.value());
    if (!r.mensaje.isEmpty())
        dichos << r.mensaje;
    return dichos.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- the window

Tenvio_dna_aso::Tenvio_dna_aso(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent)
    : QDialog(parent), manifiesto_(manifiesto), conocimiento_(conocimiento)
{
    setObjectName(QStringLiteral("envio_dna_aso"));
    setWindowTitle(QStringLiteral("Envio de Asociaciones a Aduana") +
                   (es_desarrollo() ? QStringLiteral(" (DESA)") : QString()));
    resize(1000, 500);
    // The controls come first because creo_menu connects to `lista`. The window keeps references
    // to the manifest and the waybill it was given, so both must outlive it.
    creo_controles();
    creo_menu();
}

Tenvio_dna_aso::~Tenvio_dna_aso() = default;

void Tenvio_dna_aso::creo_controles()
{
    auto* disposicion = new QVBoxLayout(this);
    disposicion->addLayout(creo_cabezal_envio(this, manif, en_proceso));

    lista = creo_lista_envio(this, {QStringLiteral("Nro Guia"), QStringLiteral("Operacion"), QStringLiteral("Tipo Documento"),
                                    QStringLiteral("Numero de Documento"), QStringLiteral("Respuesta")});
    lista->setColumnWidth(colAsoGuia, 170);
    lista->setColumnWidth(colAsoOperacion, 100);
    lista->setColumnWidth(colAsoTipo, 170);
    lista->setColumnWidth(colAsoNumero, 150);
    lista->header()->setStretchLastSection(true);
    disposicion->addWidget(lista, 1);
    fin_envio = creo_fin_envio(this);
    disposicion->addWidget(fin_envio);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    enviows = new QPushButton(QStringLiteral("Enviar "), this);
    enviows->setObjectName(QStringLiteral("enviows"));
    enviows->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // An auto-default button in a dialog becomes the default one when it has the focus. With this
    // off, "Enviar " stays the button that Enter is meant for.
    BitBtn2->setAutoDefault(false);
    botones->addWidget(enviows);
    botones->addWidget(BitBtn2);
    disposicion->addLayout(botones);

    connect(enviows, &QPushButton::clicked, this, [this] { enviowsClick(); });
    // Goes through reject, as the Escape key does in a dialog, so that both ways of leaving meet
    // the same check for a send under way.
    connect(BitBtn2, &QPushButton::clicked, this, &Tenvio_dna_aso::reject);
}

void Tenvio_dna_aso::reject()
{
    // When detengo_envio returns true the window stays open. That matters during a send, whose
    // steps still use the rows and members of this window after the wait ends.
    if (!detengo_envio(enviando_, cancelado_))
        QDialog::reject();
}

// One log per manifest: id 12 gives "envio_dna_aso_12". termino_envio writes under this key and
// cargoform reads the last failure back with it, so both must use this function.
QString Tenvio_dna_aso::clave_log() const
{
    return QStringLiteral("envio_dna_aso_%1").arg(manifiesto_.id);
}

void Tenvio_dna_aso::termino_envio(const QList<QTreeWidgetItem*>& marcadas)
{
    TResumenEnvio resumen;
    QStringList lineas;
    for (QTreeWidgetItem* fila : marcadas) {
        const QString texto = fila->text(colAsoRespuesta);
        // The order of the tests matters: a row held back as owed counts as owed whatever its text
        // says. Rows in `no_llegaron_` carry the relay's reason as text, so they have to be
        // recognised by that set, or they would be taken for refusals by customs.
        const TFinDocumento fin = es_adeudada(fila) ? TFinDocumento::adeudado
                                  : texto.endsWith(QLatin1String(" aceptada")) ? TFinDocumento::numerado
                                  : texto.isEmpty() || no_llegaron_.contains(fila) ||
                                          texto.endsWith(QLatin1String("no se envio"))
                                      ? TFinDocumento::no_enviado
                                      : TFinDocumento::rechazado;
        // Where to mend a relay failure is passed along except for refusals, which come from
        // customs and not from the connection. A row without text is explained by the
        // cancellation, if there was one.
        resumen.cuento(fin, texto.isEmpty() ? (cancelado_ ? QStringLiteral("Envio cancelado por el usuario")
                                                          : QStringLiteral("No se envio"))
                                            : texto,
                       fin == TFinDocumento::rechazado ? QString() : donde_relay_);
        if (fin != TFinDocumento::numerado)
            lineas << fila->text(colAsoGuia) + QStringLiteral(" ") + fila->text(colAsoNumero) + QStringLiteral(" - ") +
                          (texto.isEmpty() ? QStringLiteral("No se envio") : texto);
    }
    muestro_fin_envio(resumen, QStringLiteral("asociación"), QStringLiteral("asociaciones"), true, nullptr, fin_envio, &log, clave_log(), lineas);
}

void Tenvio_dna_aso::creo_menu()
{
    PopupMenu1 = creo_menu_marcar(this, MarcarTodos1, DesmarcarTodos1);
    connect(MarcarTodos1, &QAction::triggered, this, [this] { MarcarTodos1Click(); });
    connect(DesmarcarTodos1, &QAction::triggered, this, [this] { DesmarcarTodos1Click(); });
    // In a scrolling view the position arrives in the coordinates of its viewport, so it is the
    // viewport that must convert it to the screen.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(lista->viewport()->mapToGlobal(p)); });
}

void Tenvio_dna_aso::cargoform(int id)
{
    manifiesto_.muestro_asociaciones_a_enviar(lista, id);
    // Ticks first and sets apart afterwards: aparto_adeudada removes the tick, and the other order
    // would tick the owed rows again.
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        lista->topLevelItem(i)->setCheckState(colAsoGuia, Qt::Checked);
    // an association customs accepted whose acceptance could not be stored
    // is not sent again: it is stored from "Mensajes en Proceso"
    const bool leidas = aparto_adeudadas(
        QLatin1String(kModulo), lista, TTipoAdeudo::asociacion,
        [](const QTreeWidgetItem* f) {
            // An association has no id of its own, so the key combines its waybill and its
            // position. It has to be built the same way as for the owed records it is compared
            // with.
            const TRegistro r = dato_fila(f).value<TRegistro>();
            return clave_adeudo(r.IdConoc, r.Orden);
        },
        [this](QTreeWidgetItem* f, const TAdeudo& a) {
            aparto_adeudada(f);
            f->setText(colAsoRespuesta, texto_guia_adeudada(a));
        });
    // When it is not known what is owed, an empty list makes sure nothing can be ticked and sent.
    if (!leidas)
        lista->clear();
    // a send that failed is still told when the window opens again
    log = leo_log_envio(clave_log());
    if (const QString fallo = ultimo_fallo_envio(clave_log()); !fallo.isEmpty()) {
        fin_envio->setText(QStringLiteral("Ultimo envio: ") + fallo);
        fin_envio->setStyleSheet(QStringLiteral("color: #b00000;"));
        fin_envio->setVisible(true);
    }
}

void Tenvio_dna_aso::aparto_adeudada(QTreeWidgetItem* fila)
{
    adeudadas_.insert(fila);
    fila->setCheckState(colAsoGuia, Qt::Unchecked);
    // Stops the user from ticking the row by hand. Code can still set the tick, which is why marco
    // and enviowsClick also ask es_adeudada.
    fila->setFlags(fila->flags() & ~Qt::ItemIsUserCheckable);
}

bool Tenvio_dna_aso::es_adeudada(const QTreeWidgetItem* fila) const
{
    // The set holds non-const pointers, so the cast is only there to look the row up; the row is
    // not modified.
    return adeudadas_.contains(const_cast<QTreeWidgetItem*>(fila));
}

void Tenvio_dna_aso::marco(bool valor)
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        // Rows with image 1 and rows held back as owed keep their state, whichever of the two menu
        // entries is used.
        if (imagen_fila(fila) != 1 && !es_adeudada(fila))
            fila->setCheckState(colAsoGuia, valor ? Qt::Checked : Qt::Unchecked);
    }
}

void Tenvio_dna_aso::MarcarTodos1Click()
{
    marco(true);
}

void Tenvio_dna_aso::DesmarcarTodos1Click()
{
    marco(false);
}

// Fallback for an answer that could not be put on record: each acceptance in it is noted as owed
// with its text before the associations are changed. If their save then fails too, it is still
// known that customs accepted them.
void Tenvio_dna_aso::adeudo_aceptaciones(const QString& respuesta, const QString& idTransaccion)
{
    const QList<TRegistro> filas = registros();
    for (const TRespuestaDna& r : leo_respuestas(respuesta, filas.size()).entradas) {
        if (r.Codigo != QLatin1String("1450"))
            continue;
        const int i = busco_asociacion(filas, r);
        if (i < 0)
            continue;
        TAdeudo a;
        a.tipo = TTipoAdeudo::asociacion;
        a.documento = filas.at(i).IdConoc;
        a.orden = filas.at(i).Orden;
        a.idTransaccion = idTransaccion;
        a.numero = texto_aceptacion_asociacion(filas.at(i).Operacion);
        a.referencia = referencia_asociacion(lista->topLevelItem(i)->text(colAsoGuia), filas.at(i).NroDoc);
        anoto_adeudo(a);
    }
}

// Includes every row, ticked or not, so that index i here is row i of the list. The results of an
// answer are written back by that index, so the list must not be sorted or refilled in between.
QList<TRegistro> Tenvio_dna_aso::registros() const
{
    QList<TRegistro> r;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        r << dato_fila(lista->topLevelItem(i)).value<TRegistro>();
    return r;
}

QTreeWidgetItem* Tenvio_dna_aso::busco_item(int nro_dna, const QString& /*codigo*/, const QString& numero, int item,
                                            int ano) const
{
    // The document code is not used for the search. Note that this method takes the item before
    // the year, while busco_asociacion takes the year first.
    const int i = busco_asociacion(registros(), nro_dna, numero, ano, item);
    return i < 0 ? nullptr : lista->topLevelItem(i);
}

void Tenvio_dna_aso::enviowsClick()
{
    // The disabled button doubles as the mark of a send under way or already made, so a direct
    // call is stopped as well. posteo_mensaje enables it again only when the message did not reach
    // customs; once an answer came, or may have been lost, it stays off.
    if (!enviows->isEnabled())
        return;
    QList<QTreeWidgetItem*> marcadas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->checkState(colAsoGuia) == Qt::Checked && !es_adeudada(lista->topLevelItem(i)))
            marcadas << lista->topLevelItem(i);
    if (marcadas.isEmpty()) {
        // an empty message would still be numbered, signed and posted
        mensaje_informacion(QStringLiteral("No hay asociaciones marcadas: no se envio nada."));
        return;
    }
    // however the send ends, the window tells how
    enviando_ = true;
    cancelado_ = false;
    no_llegaron_.clear();
    donde_relay_.clear();
    fin_envio->setVisible(false);
    // Its destructor runs on each way out from here, early returns and exceptions included. It
    // refers to `marcadas`, which is declared before it and therefore still exists when it runs.
    struct TAlTerminar {
        Tenvio_dna_aso* v;
        const QList<QTreeWidgetItem*>& filas;
        ~TAlTerminar()
        {
            v->enviando_ = false;
            // The summary reads the rows in `filas`, so it has to come before cargoform, which
            // fills the list again and may leave those pointers without a row.
            v->termino_envio(filas);
            if (v->cambiados_.isEmpty())
                return;
            mensaje_error(texto_cambiados(v->cambiados_));
            v->cambiados_.clear();
            (void)guardo(QLatin1String(kModulo), QStringLiteral("Lectura de las asociaciones a enviar"),
                         [&] { v->cargoform(v->manifiesto_.id); });
        }
    } al_terminar{this, marcadas};
    cambiados_.clear();
    enviows->setEnabled(false);
    // armo_mensaje adds to these groups, so what an earlier attempt left would otherwise go into
    // this message too.
    Conocimientos.Clear();
    __configuracion& conf = *g::configuracion;
    conf.cargo();
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());
    // Checked before taking a number and before claiming anything, so that leaving here needs
    // nothing undone.
    if (!preparo_firma_envio(conf)) {
        enviows->setEnabled(true);
        return;
    }

    int nro_envio = 0;
    try {
        nro_envio = g::numeros->doy_nuevo_numero();
    } catch (const std::exception& e) {
        error_de_sistema(QLatin1String(kModulo), QStringLiteral("No se pudo obtener el numero del mensaje"), &e, QString());
        enviows->setEnabled(true);
        return;
    }
    // The transaction ties together the message, the owed records and the answer on record, so the
    // same value goes to all the steps that follow.
    const QString transaccion = doy_nro_transaccion(conf.casilla, nro_envio);
    QList<QTreeWidgetItem*> reservadas;
    QList<TAdeudo> en_el_mensaje;
    QStringList objeto;
    // On false armo_mensaje has already freed what it had claimed and told the user, so only the
    // button is restored.
    if (!armo_mensaje(transaccion, marcadas, reservadas, en_el_mensaje, objeto)) {
        enviows->setEnabled(true);
        return;
    }
    QStringList dae;
    abro_mensaje_envio(dae, conf, QStringLiteral("WS_MANIFIESTO"), transaccion);
    dae << objeto;
    cierro_dae(dae);
    // The lines are joined into the exact text to be signed, with a line break after the last one
    // too. A change to the content has to be made before the signature.
    const QString texto = dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");

    // From here on the associations are recorded as owed, so giving up before the post has to free
    // them; otherwise they would be held back from the next send.
    if (depuro) {
        guardo_copia_depuracion(QStringLiteral("courierASO.xml"), texto);
        if (!mensaje_confirmacion(QStringLiteral("¿Continuar con el proceso?"))) {
            libero_sin_enviar(transaccion, en_el_mensaje);
            return;
        }
    }
    QString firmado;
    try {
        firmado = firmo_envio(conf, texto);
    } catch (const EFirma& e) {
        libero_sin_enviar(transaccion, en_el_mensaje);
        mensaje_error(QStringLiteral("No se pudo firmar el mensaje: ") + e.Message);
        enviows->setEnabled(true);
        return;
    }
    posteo_mensaje(conf, transaccion, nro_envio, firmado, depuro, marcadas, reservadas, en_el_mensaje);
}

bool Tenvio_dna_aso::armo_mensaje(const QString& transaccion, const QList<QTreeWidgetItem*>& marcadas,
                                  QList<QTreeWidgetItem*>& reservadas, QList<TAdeudo>& en_el_mensaje, QStringList& objeto)
{
    // on record as owed before the message leaves (see reservo_envio)
    QList<TAdeudo> documentos;
    for (QTreeWidgetItem* fila : marcadas) {
        const TRegistro r = dato_fila(fila).value<TRegistro>();
        TAdeudo a;
        a.tipo = TTipoAdeudo::asociacion;
        a.documento = r.IdConoc;
        a.orden = r.Orden;
        a.referencia = referencia_asociacion(fila->text(colAsoGuia), r.NroDoc);
        // What the window listed travels with the claim, so that an association modified since
        // then can be told apart and is not sent on the strength of old data.
        a.listado = listado_de_fila(fila);
        documentos << a;
    }
    TReserva reserva;
    if (!registro_antes_de_enviar(QLatin1String(kModulo), transaccion, documentos, reserva,
                                  QStringLiteral("el mensaje de asociaciones")))
        return false;
    for (QTreeWidgetItem* fila : marcadas) {
        const TRegistro r = dato_fila(fila).value<TRegistro>();
        // Each ticked row ends in one of four ways: owed by another message, changed since it was
        // listed, claimed for this one, or no longer there. Only the claimed ones enter the
        // groups; the changed ones are named to the user when the send ends.
        if (const TAdeudo* a = busco_documento(reserva.ajenos, TTipoAdeudo::asociacion, r.IdConoc, r.Orden)) {
            aparto_adeudada(fila);
            fila->setText(colAsoRespuesta, texto_guia_adeudada(*a));
        } else if (const TAdeudo* c = busco_documento(reserva.cambiados, TTipoAdeudo::asociacion, r.IdConoc, r.Orden)) {
            cambiados_ << *c;
        } else if (busco_documento(reserva.reservados, TTipoAdeudo::asociacion, r.IdConoc, r.Orden)) {
            reservadas << fila;
            // Rows (7, 0), (7, 2) and (9, 0) give two groups: waybill 7 with positions 0 and 2,
            // and waybill 9 with position 0.
            Conocimientos.Agrego(r.IdConoc)->Asos->add()->Orden = r.Orden;
        } else {
            fila->setText(colAsoRespuesta, QStringLiteral("La asociacion ya no esta en la guia: no se envio"));
            fila->setCheckState(colAsoGuia, Qt::Unchecked);
        }
    }

    QList<QPair<int, int>> fuera;
    bool hay_algo = false;
    try {
        hay_algo = !reservadas.isEmpty() && escribo_asociaciones(objeto, manifiesto_, Conocimientos, conocimiento_, fuera);
    } catch (const std::exception& e) {
        // The message will not leave, so the whole claim is given back and not just part of it.
        libero_sin_enviar(transaccion, reserva.reservados);
        error_de_sistema(QLatin1String(kModulo), QStringLiteral("No se pudo armar el mensaje"), &e, QString());
        return false;
    }
    QList<TAdeudo> sin_enviar;
    for (QTreeWidgetItem* fila : std::as_const(reservadas)) {
        const TRegistro r = dato_fila(fila).value<TRegistro>();
        // Cannot be null: a row entered `reservadas` only after its record was found in this same
        // list.
        const TAdeudo* a = busco_documento(reserva.reservados, TTipoAdeudo::asociacion, r.IdConoc, r.Orden);
        // Between the claim and the building a waybill may have disappeared or lost associations.
        // Those rows are freed, while the rest remain owed in `en_el_mensaje`. If no message came
        // out, all of them are freed.
        if (fuera.contains(qMakePair(r.IdConoc, r.Orden)) || !hay_algo) {
            fila->setText(colAsoRespuesta, QStringLiteral("La asociacion ya no esta en la guia: no se envio"));
            fila->setCheckState(colAsoGuia, Qt::Unchecked);
            sin_enviar << *a;
        } else {
            en_el_mensaje << *a;
        }
    }
    libero_sin_enviar(transaccion, sin_enviar);
    // When some rows had changed, enviowsClick already names them as it ends, so this notice is
    // left out.
    if (!hay_algo && cambiados_.isEmpty())
        mensaje_informacion(QStringLiteral("Ninguna de las asociaciones marcadas sigue en su guia: no se envio nada."));
    return hay_algo;
}

void Tenvio_dna_aso::posteo_mensaje(const __configuracion& conf, const QString& transaccion, int nro_envio,
                                    const QString& firmado, bool depuro, const QList<QTreeWidgetItem*>& marcadas,
                                    const QList<QTreeWidgetItem*>& reservadas, const QList<TAdeudo>& en_el_mensaje)
{
    paso_cumplido("mensaje_registrado");
    QString respuesta;
    {
        // The braces limit the wait to the post itself, so it is over before the answer is stored.
        // It has to be a named object, since a temporary would be destroyed at once.
        const TEsperaCancelable espera(this, BitBtn2);
        respuesta = envio_firmado(conf, QStringLiteral("MANIF"), firmado, depuro, QStringLiteral("courierEnvio.xml"),
                                  QStringLiteral("CourierResp.xml"));
    }
    if (respuesta.trimmed().isEmpty())
        donde_relay_ = donde_corregir_envio();
    paso_cumplido("respuesta_recibida");
    // The ticks are removed whatever the outcome, so that a further send takes only what the user
    // ticks again.
    for (QTreeWidgetItem* fila : marcadas)
        fila->setCheckState(colAsoGuia, Qt::Unchecked);
    // An empty answer has two meanings. If the message is known not to have arrived, the claim is
    // freed and the user may try again. Otherwise customs may have it, so the code goes on as with
    // any answer and the associations stay owed.
    if (respuesta.trimmed().isEmpty() && envio_no_llego()) {
        // nothing reached customs: the associations are free to go again
        libero_sin_enviar(transaccion, en_el_mensaje);
        for (QTreeWidgetItem* fila : reservadas) {
            fila->setText(colAsoRespuesta, texto_sin_respuesta());
            // Lets termino_envio count the row as not sent, since its text alone would look like a
            // refusal.
            no_llegaron_.insert(fila);
        }
        mensaje_informacion(texto_sin_respuesta());
        enviows->setEnabled(true);
        return;
    }

    // on record before any association is touched (see anoto_respuesta_dna)
    TRespuestaDnaAnotada anotada;
    // If the answer cannot be recorded, its acceptances are noted one by one as owed before they
    // are applied, so a failure further on does not lose them.
    const bool en_registro = anoto_respuesta_dna(transaccion, TTipoAdeudo::asociacion, respuesta, &anotada);
    if (!en_registro)
        adeudo_aceptaciones(respuesta, transaccion);
    paso_cumplido("respuesta_anotada");
    // The answer is applied first in the condition, so it is processed even when it could not be
    // recorded. It is marked as applied only if both things went well; otherwise the record stays
    // as it was.
    if (proceso_respuesta_ws(respuesta, nro_envio, transaccion, lista) && en_registro)
        marco_aplicada_o_dejo(anotada);
    lista->viewport()->update();
    QCoreApplication::processEvents();
}

// Returns whether the answer was processed without an exception, not whether each association was
// saved: a save that failed shows in the row's text and holds the row back if customs had accepted
// it.
bool Tenvio_dna_aso::proceso_respuesta_ws(const QString& respuesta, int /*nro_envio*/, const QString& idTransaccion,
                                          QTreeWidget* /*lista*/)
{
    if (!respuesta.trimmed().isEmpty())
        xml.cargo_texto(respuesta);
    TResultadoAsociaciones r;
    bool aplicada = false;
    try {
        // The rows are taken from the list now, in its current order, so the indexes in the result
        // lead straight back to them. After an exception the result stays empty, so the steps
        // below change nothing.
        r = aplico_respuesta_asociaciones(respuesta, registros(), conocimiento_, idTransaccion);
        aplicada = true;
    } catch (const std::exception& e) {
        error_de_sistema(QLatin1String(kModulo), QStringLiteral("Error al guardar la respuesta de DNA"), &e,
                         idTransaccion);
    }
    // The list parameter has no name, so `lista` here is the window's own, the one registros read
    // the rows from.
    for (auto it = r.textos.cbegin(); it != r.textos.cend(); ++it)
        lista->topLevelItem(it.key())->setText(colAsoRespuesta, it.value());
    for (int i : std::as_const(r.adeudadas))
        aparto_adeudada(lista->topLevelItem(i));
    if (!r.mensaje.isEmpty())
        mensaje_informacion(r.mensaje);
    return aplicada;
}

} // namespace korvanda
