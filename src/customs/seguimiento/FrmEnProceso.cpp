#include "FrmEnProceso.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "UtilSoapDNA.h"
#include "EnvioDexDna.h"
#include "cou_adeudos.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "envio_dna.h"
#include "envio_dna_aso.h"
#include "ob_dex.h"
#include "respuesta_envio.h"
#include "x509cert.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanda {

TFrmEnProceso::TFrmEnProceso(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent)
    : QDialog(parent), manifiesto_(manifiesto), conocimiento_(conocimiento)
{
    setObjectName(QStringLiteral("FrmEnProceso"));
    setWindowTitle(QStringLiteral("Mensajes en Proceso"));
    resize(620, 380);
    creo_controles();
}

QStringList TFrmEnProceso::textos_columna_lista() const
{
    QStringList r;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        r << lista->topLevelItem(i)->text(0);
    return r;
}

void TFrmEnProceso::creo_controles()
{
    auto* disposicion = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    procesar = new QToolButton(this);
    procesar->setObjectName(QStringLiteral("procesar"));
    procesar->setText(QStringLiteral("Procesar"));
    procesar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    arriba->addWidget(procesar);
    arriba->addStretch();
    disposicion->addLayout(arriba);

    lista = new TListViewEx(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QStringLiteral("Transaccion"), QStringLiteral("Fecha"), QStringLiteral("Hora"),
                            QStringLiteral("Manifiesto")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setColumnWidth(0, 170);
    lista->setColumnWidth(1, 90);
    lista->setColumnWidth(2, 80);
    lista->header()->setStretchLastSection(true);
    disposicion->addWidget(lista, 1);

    barra = new QProgressBar(this);
    barra->setObjectName(QStringLiteral("barra"));
    barra->setRange(0, 100);
    barra->setVisible(false);
    disposicion->addWidget(barra);

    connect(procesar, &QToolButton::clicked, this, [this] { procesarClick(); });
    // Enter on a row asks about it
    connect(lista, &QTreeWidget::itemActivated, this, [this] {
        if (procesar->isEnabled())
            procesarClick();
    });
}

int TFrmEnProceso::manifiesto_de_transaccion(const QString& idTransaccion)
{
    const int id = manifiesto_.doy_id_por_IdTransaccion(idTransaccion);
    if (id > 0)
        return id;
    // a transaction whose record could not be stored is known by the
    // waybills it owes a number to
    for (const TAdeudo& a : adeudos_de_transaccion(idTransaccion))
        if (a.tipo == TTipoAdeudo::guia && conocimiento_.cargo(a.documento) && conocimiento_.manifiesto > 0)
            return conocimiento_.manifiesto;
    return 0;
}

void TFrmEnProceso::cargo_form()
{
    manifiesto_.cargo_en_proceso(lista);
    // the transactions that owe a waybill its number are asked about too,
    // even when their record in process could not be stored
    (void)guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de los numeros DNA pendientes"), [&] {
        paso_adeudos_de_archivo();
        QStringList listadas = textos_columna_lista();
        // waybills first: their transactions name a manifest
        for (const TTipoAdeudo tipo :
             {TTipoAdeudo::guia, TTipoAdeudo::dex, TTipoAdeudo::asociacion, TTipoAdeudo::simplificada}) {
            for (const TAdeudo& a : adeudos_de_tipo(tipo)) {
                if (a.idTransaccion.isEmpty() || listadas.contains(a.idTransaccion))
                    continue;
                listadas << a.idTransaccion;
                const QString donde =
                    tipo == TTipoAdeudo::guia
                        ? manifiesto_.doy_id_manif_para_transaccion(manifiesto_de_transaccion(a.idTransaccion))
                        : nombre_adeudo(a);
                agrego_fila(lista, a.idTransaccion, {fecha_formateada(a.fecha, QStringLiteral("dd/MM/yyyy")), a.hora, donde});
            }
        }
        lista->sortItems(0, Qt::AscendingOrder);
    });
}

bool TFrmEnProceso::guardo_adeudos_conocidos(QTreeWidgetItem* fila)
{
    const QString transaccion = fila->text(0);
    QList<TAdeudo> propios;
    bool hay_guias = false;
    bool en_proceso = false;
    if (!guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de los numeros DNA pendientes"), [&] {
            for (const TAdeudo& a : adeudos_de_transaccion(transaccion)) {
                if (a.tipo == TTipoAdeudo::guia)
                    hay_guias = true;
                else
                    propios << a;
            }
            en_proceso = manifiesto_.doy_id_por_IdTransaccion(transaccion) > 0;
        }))
        return true;
    if (propios.isEmpty() && !hay_guias && !en_proceso) {
        // another station asked about it and stored what customs answered
        // while this list still showed it: nothing is left to ask
        mensaje_error(QStringLiteral("La transaccion %1 ya no esta en proceso (fue procesada desde otro puesto) y no se "
                                     "consulto.")
                          .arg(transaccion));
        quito_fila(fila);
        return true;
    }
    if (propios.isEmpty())
        return false;
    QStringList guardados;
    QStringList pendientes;
    QList<TAdeudo> sin_numero;
    __DEX dex(g::base_datos);
    for (const TAdeudo& a : std::as_const(propios)) {
        QString motivo;
        bool guardado = false;
        if (a.tipo == TTipoAdeudo::simplificada) {
            // its send asks customs for the same transaction again
            motivo = QStringLiteral("se consulta enviandola de nuevo desde \"Enviar DNA WS\", que manda la misma "
                                    "transaccion: DNA no la registra dos veces");
        } else {
            guardado = a.tipo == TTipoAdeudo::dex ? guardo_numero_adeudado_dex(dex, a, motivo)
                                                  : guardo_aceptacion_adeudada(conocimiento_, a, motivo);
            if (!guardado && a.numero.isEmpty())
                sin_numero << a;
        }
        if (guardado)
            guardados << nombre_adeudo(a);
        else
            pendientes << nombre_adeudo(a) + QStringLiteral(": ") + motivo;
    }
    if (!guardados.isEmpty())
        mensaje_informacion(QStringLiteral("Se guardo lo que DNA respondio en: ") + guardados.join(QStringLiteral(", ")));
    if (!pendientes.isEmpty())
        mensaje_error(QStringLiteral("Siguen pendientes de la transaccion %1: %2")
                          .arg(transaccion, pendientes.join(QStringLiteral("; "))));
    // no answer of customs tells their number: the user may free them
    for (const TAdeudo& a : std::as_const(sin_numero))
        if (libero_con_confirmacion(a, QString()))
            pendientes.removeIf([&](const QString& p) { return p.startsWith(nombre_adeudo(a)); });
    if (hay_guias || en_proceso)
        return false;
    // nothing of it is left to ask customs about
    if (pendientes.isEmpty())
        quito_fila(fila);
    return true;
}

void TFrmEnProceso::procesarClick()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    if (!fila) {
        mensaje_error(QStringLiteral("Debe seleccionar el envio a procesar"));
        return;
    }
    // what the answer of a declaration or association said is stored from
    // its owed record, without asking customs again
    if (guardo_adeudos_conocidos(fila))
        return;
    const __configuracion& conf = *g::configuracion;
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());
    if (!preparo_firma_envio(conf))
        return;
    procesar->setEnabled(false);

    const QString transaccion = fila->text(0);
    QStringList dae;
    abro_mensaje_envio(dae, conf, QStringLiteral("WS_COURIER"), transaccion);
    cierro_dae(dae);

    int id = 0;
    (void)guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura del manifiesto de la transaccion"),
                 [&] { id = manifiesto_de_transaccion(transaccion); });
    if (id <= 0 || !manifiesto_.cargo(id)) {
        mensaje_error(QStringLiteral("No se pudo cargar Manifiesto por Transaccion"));
        return;
    }
    const int nro_envio = nro_mensaje_de_transaccion(transaccion);

    QString firmado;
    try {
        firmado = firmo_envio(conf, dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (const EFirma& e) {
        mensaje_error(QStringLiteral("No se pudo firmar el mensaje: ") + e.Message);
        procesar->setEnabled(true);
        return;
    }
    const QString respuesta = envio_firmado(conf, QStringLiteral("COURIER"), firmado, depuro,
                                            QStringLiteral("courierEnvio.xml"), QStringLiteral("CourierResp.xml"));

    proceso_respuesta_ws(respuesta, nro_envio, transaccion, lista);
    lista->viewport()->update();
    QCoreApplication::processEvents();
}

void TFrmEnProceso::proceso_respuesta_ws(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                                         QTreeWidget* /*lista*/)
{
    // the window's document holds the answer as it came, for whoever looks
    if (!respuesta.trimmed().isEmpty())
        xml.cargo_texto(respuesta);
    barra->setValue(0);
    barra->setVisible(true);
    TResultadoReconsulta r;
    try {
        r = proceso_reconsulta(respuesta, nro_envio, idTransaccion, manifiesto_, conocimiento_,
                               [this](int hechas, int total) {
                                   avanzo_progreso(hechas, total, barra);
                                   repaint();
                                   QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                               });
    } catch (const std::exception& e) {
        error_de_sistema(QStringLiteral("FrmEnProceso"), QStringLiteral("Error al guardar la respuesta de DNA"), &e,
                         idTransaccion);
    }
    barra->setVisible(false);
    if (!r.informacion.isEmpty())
        mensaje_informacion(r.informacion);
    if (!r.error.isEmpty())
        mensaje_error(r.error);
    resuelvo_con_el_usuario(idTransaccion, r.otro_numero, r.sin_resolver, r.informacion);
    for (const auto& [a, numero] : std::as_const(r.otro_guardado)) {
        if (!mensaje_confirmacion(pregunta_numero_guardado(a, numero)))
            continue;
        QString motivo;
        if (!reemplazo_numero_guardado(conocimiento_, a, numero, motivo))
            mensaje_error(QStringLiteral("No se guardo el numero DNA %1 en la guia %2: %3.")
                              .arg(numero)
                              .arg(a.referencia, motivo));
    }
}

void TFrmEnProceso::resuelvo_con_el_usuario(const QString& idTransaccion, const QList<QPair<TAdeudo, int>>& otro_numero,
                                            const QList<TAdeudo>& sin_resolver, const QString& respuesta_dna)
{
    for (const auto& [a, numero] : otro_numero) {
        if (!mensaje_confirmacion(QStringLiteral("DNA responde ahora el numero %1 para la guia %2 de la transaccion %3, "
                                                 "que tenia pendiente el numero %4 de una respuesta anterior.\n"
                                                 "¿Guardar en la guia el numero %1 que DNA responde ahora? Si no, la "
                                                 "guia sigue pendiente y no se envia.")
                                      .arg(numero)
                                      .arg(a.referencia, idTransaccion, a.numero)))
            continue;
        QString motivo;
        if (guardo_otro_numero(conocimiento_, a, numero, motivo))
            mensaje_informacion(QStringLiteral("Se guardo el numero DNA %1 en la guia %2 (tenia pendiente el %3).")
                                    .arg(numero)
                                    .arg(a.referencia, a.numero));
        else
            mensaje_error(QStringLiteral("No se guardo el numero DNA %1 en la guia %2: %3. Sigue pendiente.")
                              .arg(numero)
                              .arg(a.referencia, motivo));
    }
    for (const TAdeudo& a : sin_resolver) {
        if (a.numero.isEmpty()) {
            libero_con_confirmacion(a, respuesta_dna);
            continue;
        }
        // the number customs gave in its first answer is known
        if (!mensaje_confirmacion(QStringLiteral("La respuesta de DNA a la transaccion %1 no trae la guia %2, que tiene "
                                                 "pendiente el numero %3 que DNA le dio antes.\n¿Guardar en la guia el "
                                                 "numero %3?")
                                      .arg(idTransaccion, a.referencia, a.numero)))
            continue;
        QString motivo;
        if (!guardo_otro_numero(conocimiento_, a, a.numero.toInt(), motivo))
            mensaje_error(QStringLiteral("No se guardo el numero DNA %1 en la guia %2: %3. Sigue pendiente.")
                              .arg(a.numero, a.referencia, motivo));
    }
}

bool TFrmEnProceso::libero_con_confirmacion(const TAdeudo& a, const QString& respuesta_dna)
{
    const QString documento = a.tipo == TTipoAdeudo::dex          ? QStringLiteral("la declaracion ")
                              : a.tipo == TTipoAdeudo::asociacion ? QStringLiteral("la asociacion ")
                                                                  : QStringLiteral("la guia ");
    const QString dijo = respuesta_dna.trimmed().isEmpty() ? QStringLiteral("DNA no dio su numero")
                                                           : QStringLiteral("DNA respondio: ") + respuesta_dna.trimmed();
    QString inicio = documento;
    inicio[0] = inicio.at(0).toUpper();
    if (!mensaje_confirmacion(QStringLiteral("%1%2 quedo pendiente en la transaccion %3 y %4.\n¿Liberar %5%2 para "
                                             "enviarla de nuevo como nueva? Hagalo solo si confirmo con DNA que no la "
                                             "registro: si DNA la hubiera registrado, quedaria registrada dos veces.")
                                  .arg(inicio, a.referencia, a.idTransaccion, dijo, documento)))
        return false;
    return guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Error al liberar ") + documento + a.referencia, [&] {
        libero_adeudo(a, QStringLiteral("liberada por el usuario: ") + dijo);
    });
}

} // namespace korvanda
