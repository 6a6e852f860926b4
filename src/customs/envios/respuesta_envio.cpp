#include "respuesta_envio.h"

#include "Cou_Log_Respuestas.h"
#include "Funciones_Generales.h"
#include "XmlDoc.h"
#include "cou_adeudos.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_errores.h"
#include "cou_manifiesto.h"
#include "ob_errores_dna.h"

#include "ArchivosSalida.h"
#include "Codificacion.h"
#include "HttpsClientX.h"
#include "UtilSoapDNA.h"
#include "x509cert.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace korvanda {

namespace {

const char* const kModulo = "respuesta_envio";

// The entry as customs wrote it; `nota`, when not empty, says what of it was
// not stored, so that the log never shows as accepted what is not.
void agrego_al_log_respuestas(const QString& guia, const TRespuestaDna& r, const QString& nota)
{
    __CouRespuesta* item = g::Courier_Log_Resp->agrego(guia)->Lista->add();
    item->Tipo = r.Tipo;
    item->Codigo = r.Codigo;
    item->Desc = nota.isEmpty() ? r.Descripcion : r.Descripcion + QStringLiteral(" - ") + nota;
    item->Ayuda = r.Ayuda;
}

template <class T>
void alterno_numeracion(T* hijo)
{
    if (hijo->numerado) {
        hijo->numerado = false;
        hijo->estado = 0;
    } else {
        hijo->numerado = true;
        hijo->estado = 3;
    }
}

bool salvo_guia(__conocimiento& c)
{
    return guardo(QLatin1String(kModulo), QStringLiteral("Error al salvar la guia ") + c.numero,
                  [&] { return c.salvo_respuesta(); });
}

bool salvo_manifiesto(__manifiesto& m)
{
    return guardo(QLatin1String(kModulo), QStringLiteral("Error al salvar el manifiesto"), [&] { m.salvo_respuesta(); });
}

// The number a waybill holds, as a record of what it had (for the question
// and for ADEUDOS_DNA_LIBERADOS when it is replaced).
TAdeudo numero_guardado(const __conocimiento& c, const QString& idTransaccion)
{
    TAdeudo a;
    a.tipo = TTipoAdeudo::guia;
    a.documento = c.id;
    a.idTransaccion = idTransaccion;
    a.numero = QString::number(c.NumeroDNA);
    a.referencia = c.numero.trimmed();
    return a;
}

// Inside the transaction that stores a waybill's answer: what it owed is
// settled when it now holds the number customs gave it, or when customs
// answered it without one (an error, an operation pending). A number owed
// that is not the one stored stays owed.
void saldo_adeudo_guia(int id, int dna)
{
    const std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::guia, id);
    if (a && (a->numero.isEmpty() || (dna > 0 && a->numero == QString::number(dna))))
        cancelo_adeudo(TTipoAdeudo::guia, id);
}

void asegura_log()
{
    if (!g::Courier_Log_Resp)
        g::Courier_Log_Resp = new __Courier_Log_Resp();
}

// What an entry changes, decided before anything is stored.
struct TCambioEntrada {
    // the row's text once stored
    QString texto;
    bool guia = false;
    bool manifiesto = false;
    // the error row of an error entry
    bool error = false;
    // the customs number the waybill takes (0 none)
    int dna = 0;
    // a waybill's own answer: what it owed is settled once it is stored
    bool salda = false;
};

} // namespace

QString texto_dna_no_guardado(int guia_dna)
{
    return QStringLiteral(" - Numero DNA sin guardar: ") + QString::number(guia_dna);
}

QString texto_con_errores(const QString& primero, int cantidad)
{
    QString t = QStringLiteral("Con Errores");
    if (cantidad > 1)
        t += QStringLiteral(" (%1)").arg(cantidad);
    if (!primero.trimmed().isEmpty())
        t += QStringLiteral(": ") + primero.trimmed();
    return t;
}

TReferencias::TReferencias(const TRespuestaDna& r)
    : guia(r.referencia(QStringLiteral("NUMEROGUIA"))),
      guia_dna_texto(r.referencia(QStringLiteral("NUMEROGUIADNA"))),
      prefijo(r.referencia(QStringLiteral("PREFIJOERROR")).toUpper()),
      tipo_tarjeta(r.referencia(QStringLiteral("TIPOTARJETA"))),
      emisor_tarjeta(r.referencia(QStringLiteral("EMISORTARJETA"))),
      digitos_tarjeta(r.referencia(QStringLiteral("ULTIMOSDIGITOSTARJETA"))),
      tipo_mercaderia(r.referencia(QStringLiteral("TIPOMERCADERIA")))
{
    if (!numero_dna_valido(guia_dna_texto, guia_dna))
        guia_dna = 0;
}

// Customs numbered (or took the change of) waybill `c`: its fields as the
// answer leaves them, in `cambio`. False, with `resultado` told and logged,
// when the answer cannot be taken as it stands.
bool numero_guia(const TRespuestaDna& r, const TReferencias& ref, __conocimiento& c, bool envio, TCambioEntrada& cambio,
                 TEntradaAplicada& resultado)
{
    const QString op = c.operacion.trimmed();
    const QString letra = c.tipo_registro.trimmed();
    const bool sin_letra = letra.isEmpty() || letra == QLatin1String("N");
    // a waybill without a letter is sent as new: its answer, first or
    // asked again, numbers it as such
    const bool numera = !op.isEmpty() ? op == QLatin1String("P") || op == QLatin1String("E")
                                      : sin_letra || letra == QLatin1String("A") || letra == QLatin1String("M");
    if (numera && ref.guia_dna <= 0) {
        // numbered under a number that does not exist, the waybill
        // would never be sent again: it stays to be sent, and the
        // manifest keeps the state it had
        resultado.texto = QLatin1String(TEXTO_NUMERO_DNA_NO_VALIDO) + ref.guia_dna_texto;
        resultado.rechazada = true;
        agrego_al_log_respuestas(ref.guia, r, resultado.texto);
        return false;
    }
    if (numera && c.NumeroDNA > 0 && c.NumeroDNA != ref.guia_dna) {
        // a number stored is never replaced unasked: the new one stays
        // owed, and the re-query asks the user naming both
        resultado.texto = QStringLiteral("DNA dio el numero %1 a la guia, que ya tiene guardado el %2: no se "
                                         "cambio; consulte la transaccion en Mensajes en Proceso")
                              .arg(ref.guia_dna)
                              .arg(c.NumeroDNA);
        resultado.no_guardada = true;
        resultado.dna = ref.guia_dna;
        agrego_al_log_respuestas(ref.guia, r, resultado.texto);
        return false;
    }
    if (!op.isEmpty()) {
        if (op == QLatin1String("P") || op == QLatin1String("E")) {
            c.estado = 3;
            c.Numerado = true;
            c.NumeroDNA = ref.guia_dna;
            c.operacion.clear();
            cambio.guia = true;
            cambio.dna = ref.guia_dna;
            cambio.texto = op == QLatin1String("P") ? QStringLiteral("Cambio de Master realizado OK")
                                                    : QStringLiteral("Endoso realizado OK");
        }
    } else {
        if (sin_letra || letra == QLatin1String("A") || letra == QLatin1String("M")) {
            c.estado = 3;
            c.Numerado = true;
            c.NumeroDNA = ref.guia_dna;
            c.tipo_registro.clear();
            if (envio && letra == QLatin1String("A"))
                c.validoFecha = 1;
            cambio.guia = true;
            cambio.dna = ref.guia_dna;
            cambio.texto = letra == QLatin1String("A")
                               ? QStringLiteral("Numerado OK - Dna: ") + QString::number(ref.guia_dna)
                           : letra == QLatin1String("M") ? QStringLiteral("Modificacion de Conocimiento OK")
                                                         : QStringLiteral("Modificacion de Datos Adicionales OK");
        } else if (letra == QLatin1String("B")) {
            c.estado = 0;
            c.Numerado = false;
            c.NumeroDNA = 0;
            c.tipo_registro.clear();
            cambio.guia = true;
            cambio.texto = QStringLiteral("Baja de Conocimiento OK");
        }
    }
    return true;
}

TEntradaAplicada aplico_entrada_guia(const TRespuestaDna& r, const TReferencias& ref, __conocimiento& c,
                                     __manifiesto& m, int nro_envio, TModoRespuesta modo)
{
    asegura_log();
    const bool envio = modo == TModoRespuesta::envio;
    const int nro_error = r.Codigo.trimmed().toInt();
    TEntradaAplicada resultado;
    TCambioEntrada cambio;
    // the entries a waybill's log keeps
    bool al_log = false;
    const bool numerado_antes = m.numerado;
    const QString operacion_antes = m.operacion;
    const int estado_antes = m.estado;
    if (r.Codigo == QLatin1String("2472")) {
        if (ref.prefijo == QLatin1String("M")) {
            if (m.operacion == QLatin1String("B")) {
                m.numerado = false;
                m.operacion = QStringLiteral("A");
                m.estado = 0;
            } else {
                m.numerado = true;
                m.operacion = QStringLiteral("M");
                m.estado = 3;
            }
            cambio.manifiesto = true;
        } else if (ref.prefijo == QLatin1String("G")) {
            al_log = true;
            if (!numero_guia(r, ref, c, envio, cambio, resultado))
                return resultado;
            m.estado = 3;
            cambio.manifiesto = true;
            cambio.salda = cambio.guia;
        } else if (envio && ref.prefijo == QLatin1String("P")) {
            // a payment the waybill does not have is left alone
            if (__pago* p = c.pagos->get_Pago(ref.tipo_tarjeta, ref.emisor_tarjeta, ref.digitos_tarjeta)) {
                alterno_numeracion(p);
                cambio.guia = true;
            }
        } else if (envio && ref.prefijo == QLatin1String("D")) {
            if (__mercaderia* merca = c.mercaderias->get_merca(ref.tipo_mercaderia)) {
                alterno_numeracion(merca);
                cambio.guia = true;
            }
        }
    } else if (r.Codigo == QLatin1String("2471")) {
        if (ref.prefijo == QLatin1String("G")) {
            al_log = true;
            c.estado = 5;
            c.tipo_registro.clear();
            cambio.guia = true;
            cambio.texto = QStringLiteral("Operacion Pendiente");
            m.estado = 3;
            cambio.manifiesto = true;
            cambio.salda = true;
        }
    } else if (ref.prefijo == QLatin1String("G") && r.Tipo == QLatin1String("S")) {
        al_log = true;
        // a catalogue learned from the answers, kept whatever happens to the waybill
        if (!g::errores_dna->existe(nro_error))
            g::errores_dna->alta_error(nro_error, r.Descripcion, QStringLiteral("E"));
        c.estado = 4;
        cambio.guia = true;
        cambio.error = true;
        cambio.salda = true;
        cambio.texto = texto_con_errores(r.Descripcion);
    }

    if (cambio.guia || cambio.manifiesto) {
        bool guia_guardada = !cambio.guia;
        bool guardada = false;
        (void)guardo(QLatin1String(kModulo), QStringLiteral("Error al guardar la respuesta de DNA de la guia ") + ref.guia,
                     [&] {
                         TTransaccion transaccion(g::base_datos);
                         if (cambio.error)
                             g::errores->alta_error(QStringLiteral("G"), c.id, nro_envio, nro_error, r.Ayuda, r.Tipo);
                         if (cambio.guia && !(guia_guardada = salvo_guia(c)))
                             return false;
                         if (cambio.salda)
                             saldo_adeudo_guia(c.id, cambio.dna);
                         // read after the waybill's save, inside its transaction:
                         // a waybill still to send keeps its manifest to send
                         if (cambio.manifiesto) {
                             resultado.termina_manifiesto = m.estado == 3;
                             if (m.tiene_guias_a_enviar(m.id))
                                 m.estado = 2;
                             if (!salvo_manifiesto(m))
                                 return false;
                         }
                         transaccion.commit();
                         guardada = true;
                         return true;
                     });
        paso_cumplido(guardada ? "entrada_guardada" : "guardado_rechazado");
        if (!guardada) {
            // the manifest in memory is what is stored, for the next entries' saves
            m.numerado = numerado_antes;
            m.operacion = operacion_antes;
            m.estado = estado_antes;
            resultado.no_guardada = true;
            resultado.termina_manifiesto = false;
            resultado.dna = cambio.dna;
            cambio.texto = QString::fromLatin1(guia_guardada ? TEXTO_MANIFIESTO_NO_GUARDADO : TEXTO_NO_GUARDADO);
            if (cambio.dna > 0)
                cambio.texto += texto_dna_no_guardado(cambio.dna);
        }
    }
    resultado.texto = cambio.texto;
    if (al_log)
        agrego_al_log_respuestas(ref.guia, r, resultado.no_guardada ? resultado.texto : QString());
    return resultado;
}

void cierro_manifiesto(__manifiesto& m)
{
    if (m.estado != 2)
        return;
    bool a_enviar = true;
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Lectura de las guias del manifiesto"),
                [&] { a_enviar = m.tiene_guias_a_enviar(m.id); }) ||
        a_enviar)
        return;
    m.estado = 3;
    if (!salvo_manifiesto(m))
        m.estado = 2;
}

TSaldoTransaccion termino_respuesta_guias(const QString& idTransaccion, TAlcanceRespuesta alcance,
                                          const QList<TDocumentoRespondido>& guias, __manifiesto& m,
                                          bool termina_manifiesto)
{
    if (termina_manifiesto)
        cierro_manifiesto(m);
    return saldo_respuesta(idTransaccion, alcance, guias, m.id);
}

void anoto_no_guardada(QStringList& guias, const QString& guia, int guia_dna, int id_guia, const QString& idTransaccion)
{
    // owed, with the number when customs gave one: what it answered is asked
    // for again, and the waybill does not go meanwhile
    if (id_guia > 0) {
        TAdeudo a;
        a.tipo = TTipoAdeudo::guia;
        a.documento = id_guia;
        a.idTransaccion = idTransaccion;
        a.numero = guia_dna > 0 ? QString::number(guia_dna) : QString();
        a.referencia = guia;
        anoto_adeudo(a);
    }
    const QString nombre =
        guia_dna > 0 ? guia + QStringLiteral(" (Dna: ") + QString::number(guia_dna) + QLatin1Char(')') : guia;
    if (!guias.contains(nombre, Qt::CaseInsensitive))
        guias << nombre;
}

QString texto_transaccion_en_proceso(const QStringList& guias, const QString& idTransaccion)
{
    return QStringLiteral("No se pudo guardar la respuesta de DNA en las guias %1: la transaccion %2 "
                          "queda en proceso para volver a consultarla.")
        .arg(guias.join(QStringLiteral(", ")), idTransaccion);
}

int nro_mensaje_de_transaccion(const QString& idTransaccion)
{
    static const QRegularExpression digitos(QStringLiteral("(\\d{1,10})$"));
    const auto m = digitos.match(idTransaccion.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

TRespuestaLeida leo_respuesta_dna(const QString& respuesta, qsizetype documentos)
{
    TRespuestaLeida r;
    TXmlDoc xml;
    r.es_xml = !respuesta.trimmed().isEmpty() && xml.cargo_texto(respuesta);
    if (r.es_xml)
        r.respuestas = leo_respuestas(xml.raiz(), documentos);
    return r;
}

QString TRespuestaLeida::sin_respuesta() const
{
    if (!respuestas.rechazo.isEmpty())
        return respuestas.rechazo;
    return es_xml ? QString::fromLatin1(TEXTO_SIN_RESPUESTAS) : texto_sin_respuesta();
}

namespace {

// What a re-query's answer did so far, entry by entry.
struct TReconsultaEnCurso {
    // what the transaction owes its waybills, found by their id wherever
    // they are now, not by their number in the manifest
    QList<TAdeudo> adeudos;
    QStringList vistas;
    QStringList no_guardadas;
    // numbers whose waybill cannot be found (not owed, not in the manifest)
    QStringList sin_ubicar;
    // waybills whose owed record names a waybill that is no longer it
    QStringList cambiadas;
    // the waybills the answer names, and those it could not store (upper case)
    QSet<QString> nombradas;
    QSet<QString> sin_guardar;
    bool termina_manifiesto = false;
    bool en_proceso = false;
    bool cortada = false;

    const TAdeudo* adeudo_de_guia(const QString& guia) const
    {
        for (const TAdeudo& a : adeudos)
            if (!guia.isEmpty() && a.referencia.compare(guia, Qt::CaseInsensitive) == 0)
                return &a;
        return nullptr;
    }
};

// One entry of a re-query's answer applied to the waybill it names: owed by
// the transaction, or found by its number in the manifest.
void aplico_entrada_reconsulta(const TRespuestaDna& r, const TReferencias& ref, bool numera, int nro_envio,
                               const QString& idTransaccion, __manifiesto& m, __conocimiento& c,
                               TReconsultaEnCurso& e, TResultadoReconsulta& resultado)
{
    e.nombradas.insert(ref.guia.toUpper());
    const TAdeudo* adeudo = e.adeudo_de_guia(ref.guia);
    const int id = adeudo                ? adeudo->documento
                   : ref.guia.isEmpty() ? 0
                                        : c.doy_id_conoc(m.id, ref.guia, m.tipo_manif);
    if (id > 0 && c.cargo(id)) {
        // only in the waybill the record names: its key and its number
        if (adeudo && c.numero.trimmed().compare(adeudo->referencia, Qt::CaseInsensitive) != 0) {
            e.cambiadas << QStringLiteral("%1 (la guia de esa clave es ahora %2)").arg(nombre_adeudo(*adeudo), c.numero);
            e.sin_guardar.insert(ref.guia.toUpper());
        } else if (adeudo && numera && !adeudo->numero.isEmpty() && adeudo->numero != QString::number(ref.guia_dna)) {
            // customs answers another number than the one it gave: both
            // are named, and the user decides
            resultado.otro_numero << qMakePair(*adeudo, ref.guia_dna);
            e.sin_guardar.insert(ref.guia.toUpper());
        } else if (numera && c.NumeroDNA > 0 && c.NumeroDNA != ref.guia_dna) {
            // a number stored is never replaced unasked
            resultado.otro_guardado << qMakePair(numero_guardado(c, idTransaccion), ref.guia_dna);
            e.sin_guardar.insert(ref.guia.toUpper());
        } else {
            ++resultado.aplicadas;
            if (!e.vistas.contains(ref.guia, Qt::CaseInsensitive)) {
                g::errores->elimino_errores_anteriores(QStringLiteral("G"), c.id, nro_envio);
                e.vistas << ref.guia;
            }
            const TEntradaAplicada aplicada = aplico_entrada_guia(r, ref, c, m, nro_envio, TModoRespuesta::reconsulta);
            if (aplicada.no_guardada) {
                anoto_no_guardada(e.no_guardadas, ref.guia, aplicada.dna, c.id, idTransaccion);
                e.sin_guardar.insert(ref.guia.toUpper());
            }
            e.termina_manifiesto = e.termina_manifiesto || aplicada.termina_manifiesto;
            // an owed waybill customs refused is settled, and not numbered
            if (adeudo && !aplicada.no_guardada && aplicada.texto.startsWith(QLatin1String("Con Errores")))
                resultado.rechazadas.insert(ref.guia.toUpper());
        }
    } else if (adeudo || numera) {
        // a number customs gave is never passed over: it stays owed to
        // the waybill it was owed to, and the user is told
        if (adeudo && numera) {
            TAdeudo a = *adeudo;
            a.numero = QString::number(ref.guia_dna);
            anoto_adeudo(a);
        }
        anoto_no_guardada(e.sin_ubicar, ref.guia, numera ? ref.guia_dna : adeudo->numero.toInt(), 0, QString());
        e.sin_guardar.insert(ref.guia.toUpper());
    } else if (r.Codigo == QLatin1String("DD13")) {
        e.en_proceso = true;
    }
}

// What stays owed once a re-query's answer is applied, as every answer
// settles it (termino_respuesta_guias): a waybill the message may have
// numbered that a whole answer does not name is free to go again
// (`liberadas`); one the answer names, or a number known, stays owed until it
// is stored (`pendientes`).
void lo_que_queda_adeudado(const QString& idTransaccion, TAlcanceRespuesta alcance, const TReconsultaEnCurso& e,
                           __manifiesto& m, QStringList& liberadas, QStringList& pendientes,
                           TResultadoReconsulta& resultado)
{
    QList<TDocumentoRespondido> guias;
    for (const TAdeudo& a : e.adeudos) {
        const QString guia = a.referencia.toUpper();
        guias << TDocumentoRespondido{a, e.nombradas.contains(guia) || e.sin_guardar.contains(guia)
                                             ? TDichoDocumento::nombrado
                                             : TDichoDocumento::no_nombrado};
    }
    resultado.saldo = termino_respuesta_guias(idTransaccion, alcance, guias, m, e.termina_manifiesto);
    for (const TAdeudo& a : std::as_const(resultado.saldo.liberados))
        liberadas << a.referencia;
    for (const TAdeudo& a : std::as_const(resultado.saldo.adeudados)) {
        if (a.tipo != TTipoAdeudo::guia || e.sin_guardar.contains(a.referencia.toUpper()))
            continue;
        pendientes << nombre_adeudo(a);
        if (!e.en_proceso && !e.nombradas.contains(a.referencia.toUpper()))
            resultado.sin_resolver << a;
    }
}

// Everything the user is told of a re-query, one notice a line.
QString avisos_reconsulta(const QString& idTransaccion, const TReconsultaEnCurso& e, const QStringList& liberadas,
                          const QStringList& pendientes, const TResultadoReconsulta& resultado)
{
    QStringList avisos;
    if (!resultado.error.isEmpty())
        avisos << resultado.error;
    // the answer of a waybill that could not be stored is asked for again:
    // its customs number is only in that answer
    if (!e.no_guardadas.isEmpty())
        avisos << texto_transaccion_en_proceso(e.no_guardadas, idTransaccion);
    for (const QString& guia : e.sin_ubicar)
        avisos << texto_guia_sin_ubicar(guia, idTransaccion);
    for (const QString& guia : e.cambiadas)
        avisos << QStringLiteral("No se guardo el numero de %1 de la transaccion %2: queda pendiente.")
                      .arg(guia, idTransaccion);
    for (const auto& [a, otro] : std::as_const(resultado.otro_guardado))
        avisos << QStringLiteral("DNA responde ahora el numero %1 para la guia %2 de la transaccion %3, que ya tiene "
                                 "guardado el numero %4: no se cambio.")
                      .arg(otro)
                      .arg(a.referencia, idTransaccion, a.numero);
    for (const auto& [a, otro] : std::as_const(resultado.otro_numero))
        avisos << QStringLiteral("DNA responde ahora el numero %1 para la guia %2 de la transaccion %3, que tenia "
                                 "pendiente el numero %4: no se guardo ninguno.")
                      .arg(otro)
                      .arg(a.referencia, idTransaccion, a.numero);
    if (!pendientes.isEmpty())
        avisos << texto_adeudos_pendientes(pendientes, idTransaccion);
    if (!liberadas.isEmpty())
        avisos << QStringLiteral("DNA no numero en la transaccion %1 las guias %2: quedan para enviar.")
                      .arg(idTransaccion, liberadas.join(QStringLiteral(", ")));
    if (!resultado.saldo.fallas.isEmpty())
        avisos << texto_no_liberadas(resultado.saldo.fallas, idTransaccion);
    return avisos.join(QLatin1Char('\n'));
}

} // namespace

TResultadoReconsulta proceso_reconsulta(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                                        __manifiesto& m, __conocimiento& c,
                                        const std::function<void(int, int)>& avance)
{
    asegura_log();
    g::Courier_Log_Resp->Clear();
    TResultadoReconsulta resultado;

    // the message carried waybills of this manifest, and at most all of them
    const TRespuestaLeida leida = leo_respuesta_dna(respuesta, m.cantidad_guias(m.id));
    const TRespuestasDna& respuestas = leida.respuestas;
    if (!respuestas.valida) {
        resultado.error = leida.sin_respuesta();
        return resultado;
    }
    resultado.valida = true;

    TReconsultaEnCurso e;
    paso_adeudos_de_archivo();
    for (const TAdeudo& a : adeudos_de_transaccion(idTransaccion))
        if (a.tipo == TTipoAdeudo::guia)
            e.adeudos << a;

    g::errores->elimino_errores_anteriores(QStringLiteral("M"), m.id, nro_envio);

    const int total = int(respuestas.entradas.size());
    for (int i = 0; i < total; ++i) {
        const TRespuestaDna& r = respuestas.entradas.at(i);
        if (r.Referencias.isEmpty()) {
            // a message-level answer: shown, and only the numbers after it
            // are still read
            if (!e.cortada)
                resultado.informacion = r.Descripcion + QStringLiteral(" - ") + r.Ayuda;
            e.cortada = true;
            continue;
        }
        const TReferencias ref(r);
        const bool numera = r.Codigo == QLatin1String("2472") && ref.prefijo == QLatin1String("G") && ref.guia_dna > 0;
        if (e.cortada && !numera)
            continue;
        aplico_entrada_reconsulta(r, ref, numera, nro_envio, idTransaccion, m, c, e, resultado);
        if (avance)
            avance(i + 1, total);
    }
    if (e.en_proceso)
        resultado.error = QStringLiteral("Mensaje aun en Proceso");

    if (!e.cortada && g::configuracion && g::configuracion->salvar_resp)
        g::Courier_Log_Resp->salvo(idTransaccion, g::configuracion->dir_resp);

    QStringList liberadas;
    QStringList pendientes;
    const TAlcanceRespuesta alcance = e.en_proceso                                   ? TAlcanceRespuesta::en_proceso
                                      : !e.cortada && !respuestas.entradas.isEmpty() ? TAlcanceRespuesta::mensaje
                                                                                     : TAlcanceRespuesta::ninguna;
    lo_que_queda_adeudado(idTransaccion, alcance, e, m, liberadas, pendientes, resultado);
    resultado.error = avisos_reconsulta(idTransaccion, e, liberadas, pendientes, resultado);
    resultado.resuelta = !resultado.saldo.en_proceso && resultado.saldo.adeudados.isEmpty();
    return resultado;
}

QString pregunta_numero_guardado(const TAdeudo& a, int numero)
{
    return QStringLiteral("DNA responde ahora el numero %1 para la guia %2 de la transaccion %3, que ya tiene guardado "
                          "el numero %4.\n¿Reemplazar en la guia el numero %4 por el %1? El %4 queda anotado. Si no, "
                          "la guia conserva el %4.")
        .arg(numero)
        .arg(a.referencia, a.idTransaccion, a.numero);
}

bool reemplazo_numero_guardado(__conocimiento& c, const TAdeudo& a, int numero, QString& motivo)
{
    // stored meanwhile with another number: asked again with that one
    bool cargada = false;
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Error al leer la guia"), [&] { return cargada = c.cargo(a.documento); }) ||
        QString::number(c.NumeroDNA) != a.numero) {
        motivo = cargada ? QStringLiteral("la guia ya no tiene el numero %1").arg(a.numero)
                         : QStringLiteral("la guia ya no esta en la base de datos");
        return false;
    }
    return guardo_otro_numero(c, a, numero, motivo);
}

bool guardo_otro_numero(__conocimiento& c, const TAdeudo& a, int numero, QString& motivo)
{
    bool cargada = false;
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Error al leer la guia"), [&] { return cargada = c.cargo(a.documento); })) {
        motivo = cargada ? QStringLiteral("no se pudo leer la guia") : QStringLiteral("la guia ya no esta en la base de datos");
        return false;
    }
    if (c.numero.trimmed().compare(a.referencia, Qt::CaseInsensitive) != 0) {
        motivo = QStringLiteral("la guia de esa clave es ahora %1").arg(c.numero);
        return false;
    }
    c.estado = 3;
    c.Numerado = true;
    c.NumeroDNA = numero;
    c.tipo_registro.clear();
    c.operacion.clear();
    const QString hecho = a.numero.isEmpty() || a.numero == QString::number(numero)
                              ? QStringLiteral("se guardo el numero %1 por decision del usuario").arg(numero)
                              : QStringLiteral("DNA respondio el numero %1 en lugar del %2; se guardo el %1 por "
                                               "decision del usuario")
                                    .arg(numero)
                                    .arg(a.numero);
    // the change of number is kept with the transaction it answers
    if (!guardo_con_saldo(QLatin1String(kModulo), c, [&] { libero_adeudo(a, hecho); }, hecho, a.idTransaccion)) {
        motivo = QStringLiteral("no se pudo guardar");
        return false;
    }
    return true;
}

bool guardo_con_saldo(const QString& modulo, __conocimiento& c, const std::function<void()>& saldo, const QString& motivo,
                      const QString& idTransaccion)
{
    return guardo(modulo, QStringLiteral("Error al salvar la guia ") + c.numero, [&] {
        TTransaccion transaccion(g::base_datos);
        saldo();
        if (c.salvo_respuesta(motivo, idTransaccion) <= 0)
            return false;
        transaccion.commit();
        return true;
    });
}

QString texto_no_liberadas(const QStringList& documentos, const QString& idTransaccion)
{
    return QStringLiteral("DNA no numero %1 en la transaccion %2, pero no se pudieron liberar: siguen pendientes y no "
                          "se envian; liberelos con \"Liberar\" en Mensajes en Proceso.")
        .arg(documentos.join(QStringLiteral(", ")), idTransaccion);
}

QString texto_adeudos_pendientes(const QStringList& guias, const QString& idTransaccion)
{
    return QStringLiteral("Siguen sin guardar los numeros DNA de las guias %1 de la transaccion %2: consulte "
                          "de nuevo en Mensajes en Proceso.")
        .arg(guias.join(QStringLiteral(", ")), idTransaccion);
}

namespace {

// The certificate named by "CERT" + the settings' `ruc` handed to the signer;
// false after showing why, and where it is set.
bool cargo_certificado_envio(const __configuracion& conf, const QString& que)
{
    if (conf.ruc.trimmed().isEmpty()) {
        mensaje_error((que.isEmpty() ? QString() : que + QLatin1Char('\n'))
                      + QStringLiteral("Falta el RUC de la empresa: indiquelo en Configuracion > Declarante > Ruc, y elija "
                                       "alli su certificado en Certif. Firma."));
        return false;
    }
    try {
        return preparo_certificado_firma(leo_valor_programa(QStringLiteral("CERT") + conf.ruc), que);
    } catch (const EFirma& e) {
        mensaje_error(e.Message);
        return false;
    }
}

} // namespace

bool relay_configurado()
{
    if (!doy_host_relay().isEmpty())
        return true;
    mensaje_error(QStringLiteral("No se envió nada a DNA: falta el servidor del relay por el que se envía. Indíquelo en %1 "
                                 "y envíe de nuevo.")
                      .arg(QLatin1String(DONDE_HOST_RELAY)));
    return false;
}

bool preparo_firma_envio(const __configuracion& conf)
{
    if (!relay_configurado())
        return false;
    if (conf.usar_firmador_externo)
        return true;
    return cargo_certificado_envio(conf, QString());
}

bool preparo_certificado_envio(const __configuracion& conf, bool por_relay)
{
    if (por_relay && !relay_configurado())
        return false;
    return cargo_certificado_envio(conf, QStringLiteral("No se cargo el certificado para firmar."));
}

void abro_mensaje_envio(QStringList& dae, const __configuracion& conf, const QString& intercambio,
                        const QString& transaccion)
{
    TCabezalDae cabezal;
    cabezal.IdDocumento = conf.ruc;
    cabezal.FechaHora = QDateTime::currentDateTime();
    cabezal.CodigoIntercambio = intercambio;
    cabezal.NroTransaccion = transaccion;
    abro_dae(dae, cabezal);
}

QString texto_sin_respuesta()
{
    // a failure of an earlier call says nothing about this one
    const THttpsClient* pag = g::SoapDNA && g::SoapDNA->posteado ? g::SoapDNA->pag.get() : nullptr;
    if (!pag || pag->UltimaFalla() == TFallaHttp::Ninguna) {
        // a relay that answered with an error status says which
        if (pag && pag->httpRes() != 0 && pag->httpRes() != 200)
            return QStringLiteral("El relay %1 respondio con error (%2)").arg(doy_host_relay(), pag->motivo_falla());
        // an answer the XML reader refused for a bound (its encoding, its
        // depth, its namespaces, a DTD) says which, naming the relay: the
        // reading is bounded, so reading it again here costs little
        if (pag && pag->httpRes() == 200 && !g::SoapDNA->ResponseStream.trimmed().isEmpty()) {
            TXmlDoc leida;
            if (!leida.cargo_texto(texto_de_xml(g::SoapDNA->ResponseStream))
                && leida.error().startsWith(QLatin1String("El documento XML ")))
                return QStringLiteral("La respuesta del relay %1 no se pudo leer: %2").arg(doy_host_relay(), leida.error());
        }
        return QString::fromLatin1(TEXTO_SIN_RESPUESTA);
    }
    const QString host = doy_host_relay();
    if (host.isEmpty() || pag->UltimaFalla() == TFallaHttp::Url)
        return QStringLiteral("No se envio: ") + pag->motivo_falla();
    if (pag->UltimaFalla() == TFallaHttp::Cancelada)
        return pag->respuesta_perdida() ? QStringLiteral("Envio cancelado por el usuario esperando la respuesta del relay ") + host
                                        : QStringLiteral("Envio cancelado por el usuario antes de llegar al relay ") + host;
    return QStringLiteral("Sin respuesta del relay ") + host + QStringLiteral(": ") + pag->motivo_falla();
}

QString texto_respuesta_perdida(const QString& idTransaccion)
{
    return QStringLiteral("el mensaje pudo llegar a DNA: la transaccion %1 queda en proceso, consultela en Mensajes "
                          "en Proceso")
        .arg(idTransaccion);
}

QString texto_consulte_transaccion(const QString& idTransaccion)
{
    return QStringLiteral("consulte la transaccion %1 en Mensajes en Proceso").arg(idTransaccion);
}

bool envio_no_llego()
{
    if (!g::SoapDNA || !g::SoapDNA->posteado)
        return true;
    const THttpsClient& pag = *g::SoapDNA->pag;
    if (pag.respuesta_perdida())
        return false;
    if (pag.UltimaFalla() != TFallaHttp::Ninguna)
        return true;
    return pag.httpRes() >= 400 && pag.httpRes() < 500;
}

bool registro_antes_de_enviar(const QString& modulo, const QString& idTransaccion, const QList<TAdeudo>& documentos,
                              TReserva& reserva, const QString& que)
{
    try {
        reserva = reservo_envio(idTransaccion, documentos);
        return true;
    } catch (const EDatabaseError& e) {
        mensaje_error(QStringLiteral("No se envio %1 (transaccion %2): no se pudo registrar en la base de datos antes "
                                     "de enviarlo, y sin ese registro un numero que DNA diera se podria perder. %3")
                          .arg(que, idTransaccion, e.Message));
    } catch (const std::exception& e) {
        error_de_sistema(modulo, QStringLiteral("No se pudo registrar el mensaje antes de enviarlo"), &e, idTransaccion);
    }
    return false;
}

void libero_sin_enviar(const QString& idTransaccion, const QList<TAdeudo>& documentos)
{
    try {
        libero_envio(idTransaccion, documentos);
    } catch (const std::exception& e) {
        QStringList nombres;
        for (const TAdeudo& a : documentos)
            nombres << a.referencia;
        mensaje_error(QStringLiteral("El mensaje de la transaccion %1 no salio, pero no se pudo liberar %2 (%3): quedan "
                                     "como respuesta pendiente; liberelos desde Mensajes en Proceso.")
                          .arg(idTransaccion, nombres.join(QStringLiteral(", ")), QString::fromUtf8(e.what())));
    }
}

const TAdeudo* busco_documento(const QList<TAdeudo>& adeudos, TTipoAdeudo tipo, int documento, int orden)
{
    for (const TAdeudo& a : adeudos)
        if (a.tipo == tipo && a.documento == documento && a.orden == orden)
            return &a;
    return nullptr;
}

QString texto_guia_sin_ubicar(const QString& guia, const QString& idTransaccion)
{
    return QStringLiteral("No se encontro la guia %1 de la transaccion %2: el numero DNA no se guardo.")
        .arg(guia, idTransaccion);
}

QString texto_numero_ajeno(const QString& guia, int guia_dna, int dna, const QString& idTransaccion)
{
    return QStringLiteral("DNA dio el numero %1 a la guia %2 en la transaccion %3, que no la llevaba; la guia ya "
                          "tiene el numero DNA %4: no se guardo.")
        .arg(guia_dna)
        .arg(guia, idTransaccion)
        .arg(dna);
}

QString envio_firmado(const __configuracion& conf, const QString& tipo, const QString& firmado, bool depuro,
                      const QString& copia_documento, const QString& copia_respuesta)
{
    if (depuro && !copia_documento.isEmpty())
        guardo_copia_depuracion(copia_documento, firmado);
    const QString respuesta = g::SoapDNA->RequestSoapDna(tipo, QStringList{firmado}, conf.userdna, conf.passdna, false);
    if (depuro)
        guardo_copia_depuracion(copia_respuesta, respuesta);
    return respuesta;
}

QString firmo_envio(const __configuracion& conf, const QString& texto)
{
    if (conf.usar_firmador_externo)
        return g::X509Signer->Firmador_extermo(conf.Id_firmador_externo, conf.Addr_firmador_externo, texto);
    QString documento = texto;
    return g::X509Signer->SignXml(documento);
}

QString carpeta_depuracion_envio()
{
    // the user's own folder: a switch in a folder every local user can write
    // would let anyone make everyone's sends leave signed documents there
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvanda/depuracion");
}

QString archivo_depuracion_envio()
{
    return QDir(carpeta_depuracion_envio()).filePath(QStringLiteral("ws.dat"));
}

void guardo_copia_depuracion(const QString& nombre, const QString& texto)
{
    const QString archivo = QDir(carpeta_depuracion_envio()).filePath(nombre);
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QString error;
    escribo_entero(archivo, a_latin1(texto), error);
}

} // namespace korvanda
