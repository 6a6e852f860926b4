/*
 * Shows the transactions that customs still has to settle, asks about the chosen one again and
 * stores what comes back. Filling the list first applies the answers on record that were not
 * applied, so that what they settle is not shown as owed. Processing a row tries the owed
 * declarations and associations first, without the network, and goes on to customs for waybills or
 * for an older record still in process. The answer's result stays in reconsulta_, which feeds the
 * questions to the user and then the closing summary. sigue_en_proceso decides whether a row
 * stays, and releasing is a separate command.
 */
#include "FrmEnProceso.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "UtilSoapDNA.h"
#include "EnvioDexDna.h"
#include "cou_adeudos.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_respuestas_dna.h"
#include "cou_saldos_dna.h"
#include "Mensajes.h"
#include "envio_dna.h"
#include "envio_dna_aso.h"
#include "ob_dex.h"
#include "respuesta_envio.h"
#include "resumen_envio.h"
#include "x509cert.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// A recorded answer of a waybills message applied, as a re-query's answer
// is, to the waybills its transaction still owes, wherever they are now;
// what it did, for the user ("" nothing: it owes nothing).
QString aplico_respuesta_guias_anotada(const QString& respuesta, const QString& idTransaccion, __conocimiento& c)
{
    // An answer is applied against a manifest, and the transaction does not carry one. It is taken
    // from the first owed waybill that still loads and belongs to a manifest; the search leaves
    // that waybill loaded in `c`.
    int id_manif = 0;
    for (const TAdeudo& a : adeudos_de_transaccion(idTransaccion))
        if (a.tipo == TTipoAdeudo::guia && c.cargo(a.documento) && c.manifiesto > 0) {
            id_manif = c.manifiesto;
            break;
        }
    // A manifest of its own, so the one the window works with is not changed by applying an old
    // answer.
    __manifiesto m;
    if (id_manif <= 0 || !m.cargo(id_manif))
        return {};
    const TResultadoReconsulta r =
        proceso_reconsulta(respuesta, nro_mensaje_de_transaccion(idTransaccion), idTransaccion, m, c);
    // The parts are joined with line breaks and may appear together: entries can be stored and an
    // error told in the same text. With no part at all the text is empty and the caller says
    // nothing.
    QStringList dichos;
    if (r.aplicadas > 0)
        dichos << cantidad_de(r.aplicadas, QStringLiteral("entrada guardada"), QStringLiteral("entradas guardadas"))
                      + QStringLiteral(" en el manifiesto ") + m.numero_manif;
    if (!r.informacion.isEmpty())
        dichos << r.informacion;
    if (!r.error.isEmpty())
        dichos << r.error;
    return dichos.join(QLatin1Char('\n'));
}

} // namespace

// The slot through which another part of the program supplies the function that applies an answer
// to simplified declarations; it takes the answer and then the transaction. It is returned by
// reference so that it can be assigned, and it is empty until then, so test it before calling.
// Being a local static, it exists from the first call, whatever the start-up order of the other
// units.
std::function<QString(const QString&, const QString&)>& aplicacion_respuestas_ds()
{
    static std::function<QString(const QString&, const QString&)> aplicacion;
    return aplicacion;
}

// Applies the recorded answers that were left unapplied and returns what was done, as text for the
// user. Each answer has its own guardo call, so one that fails is passed over without being marked
// and the rest still go on. When the records themselves cannot be read it returns an empty text at
// once, without the clean-up at the end.
QString termino_respuestas_anotadas(__conocimiento& c)
{
    QStringList dichos;
    QList<TRespuestaDnaAnotada> anotadas;
    if (!guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de las respuestas de DNA"), [&] {
            // Owed records kept in the file are brought over first, so that the answers are then
            // matched against all that is owed.
            paso_adeudos_de_archivo();
            anotadas = respuestas_sin_aplicar();
        }))
        return {};
    for (const TRespuestaDnaAnotada& r : std::as_const(anotadas)) {
        // without its declarations' part a simplified declaration's answer
        // is brought back by sending the same transaction again: its record
        // is done once nothing is owed
        if (r.tipo == TTipoAdeudo::simplificada && !aplicacion_respuestas_ds()) {
            (void)guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de los numeros DNA pendientes"), [&] {
                // Marked only when nothing is owed. While something is, the record stays unapplied
                // and is looked at again on the next call.
                if (adeudos_de_transaccion(r.idTransaccion).isEmpty())
                    marco_respuesta_aplicada(r);
            });
            continue;
        }
        QString hecho;
        if (!guardo(QStringLiteral("FrmEnProceso"),
                    QStringLiteral("Error al guardar la respuesta de DNA de la transaccion ") + r.idTransaccion, [&] {
                        // Picks the function by the type of the record; what is none of the first
                        // three is taken as waybills. The slot for simplified declarations can be
                        // called here because the empty case has already gone to the next record
                        // above: calling an empty std::function throws.
                        hecho = r.tipo == TTipoAdeudo::dex        ? aplico_respuesta_dex_anotada(r.respuesta, r.idTransaccion)
                                : r.tipo == TTipoAdeudo::asociacion ? aplico_respuesta_asociaciones_anotada(r.respuesta, r.idTransaccion, c)
                                : r.tipo == TTipoAdeudo::simplificada ? aplicacion_respuestas_ds()(r.respuesta, r.idTransaccion)
                                                                    : aplico_respuesta_guias_anotada(r.respuesta, r.idTransaccion, c);
                        // Marked in the same call and after the applying, so an exception above
                        // skips the mark and the answer remains to be applied.
                        marco_respuesta_aplicada(r);
                    }))
            continue;
        if (!hecho.isEmpty())
            dichos << QStringLiteral("Se guardo la respuesta de DNA a la transaccion %1, que habia llegado sin "
                                     "guardarse:\n%2")
                          .arg(r.idTransaccion, hecho);
    }
    // a transaction that owes nothing is in process no more, whatever left
    // it listed (a program of before, a station that stopped half-way)
    (void)guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de los mensajes en proceso"),
                 [] { limpio_en_proceso_saldados(); });
    return dichos.join(QLatin1Char('\n'));
}

// Only builds the controls. The list stays empty until cargo_form is called.
TFrmEnProceso::TFrmEnProceso(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent)
    : QDialog(parent), manifiesto_(manifiesto), conocimiento_(conocimiento)
{
    setObjectName(QStringLiteral("FrmEnProceso"));
    setWindowTitle(QStringLiteral("Mensajes en Proceso"));
    resize(620, 380);
    creo_controles();
}

// The first column holds the transaction identifier, so this gives the transactions already
// listed, which cargo_form uses to avoid a second row for the same one.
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
    liberar = new QToolButton(this);
    liberar->setObjectName(QStringLiteral("liberar"));
    liberar->setText(QStringLiteral("Liberar"));
    liberar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    arriba->addWidget(liberar);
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
    fin_envio = creo_fin_envio(this);
    disposicion->addWidget(fin_envio);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Buttons of a dialog answer Enter by default. Without this, Enter on a row could press
    // "Cancelar" as well as ask about the row.
    BitBtn2->setAutoDefault(false);
    abajo->addWidget(BitBtn2);
    disposicion->addLayout(abajo);
    // Goes to this class's reject, so the same button stops a query in course or, when there is
    // none, closes the window.
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmEnProceso::reject);
    log = leo_log_envio(QStringLiteral("en_proceso"));
    // A failure left by the last query is shown again on opening, under the same "en_proceso" key
    // that termino_reconsulta passes when it reports the end of a query.
    if (const QString fallo = ultimo_fallo_envio(QStringLiteral("en_proceso")); !fallo.isEmpty()) {
        fin_envio->setText(QStringLiteral("Ultima consulta: ") + fallo);
        fin_envio->setStyleSheet(QStringLiteral("color: #b00000;"));
        fin_envio->setVisible(true);
    }

    connect(procesar, &QToolButton::clicked, this, [this] { procesarClick(); });
    connect(liberar, &QToolButton::clicked, this, [this] { liberarClick(); });
    // Enter on a row asks about it
    connect(lista, &QTreeWidget::itemActivated, this, [this] {
        // Activating a row does not go through the button, so the disabled state has to be tested
        // here too; otherwise Enter could start a query while the button forbids it.
        if (procesar->isEnabled())
            procesarClick();
    });
}

// Finds the manifest a transaction belongs to, first by its record in process and then by its owed
// waybills. Returns 0 when neither gives one. The second way loads waybills into conocimiento_, so
// whatever that object held before is lost.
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

// Fills the list from two sources, the records in process and the owed documents, in that order.
// The second adds only transactions that the first did not list.
void TFrmEnProceso::cargo_form()
{
    // an answer that came and was not applied whole is finished first: it
    // settles what the list would otherwise show as owed
    const QString terminadas = termino_respuestas_anotadas(conocimiento_);
    if (!terminadas.isEmpty())
        mensaje_informacion(terminadas);
    manifiesto_.cargo_en_proceso(lista);
    // the transactions that owe a waybill its number are asked about too,
    // even when their record in process could not be stored
    (void)guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de los numeros DNA pendientes"), [&] {
        paso_adeudos_de_archivo();
        // Taken after the list is filled from the records in process, and extended with each row
        // added below, so it covers both sources.
        QStringList listadas = textos_columna_lista();
        // waybills first: their transactions name a manifest
        for (const TTipoAdeudo tipo :
             {TTipoAdeudo::guia, TTipoAdeudo::dex, TTipoAdeudo::asociacion, TTipoAdeudo::simplificada}) {
            for (const TAdeudo& a : adeudos_de_tipo(tipo)) {
                if (a.idTransaccion.isEmpty() || listadas.contains(a.idTransaccion))
                    continue;
                // Noted at once, so a transaction that owes three waybills gets one row and not
                // three.
                listadas << a.idTransaccion;
                // The last column names the manifest for waybills. The other types show the name
                // of the first document found owing, since they are not looked up by manifest
                // here.
                const QString donde =
                    tipo == TTipoAdeudo::guia
                        ? manifiesto_.doy_id_manif_para_transaccion(manifiesto_de_transaccion(a.idTransaccion))
                        : nombre_adeudo(a);
                agrego_fila(lista, a.idTransaccion, {fecha_formateada(a.fecha, QStringLiteral("dd/MM/yyyy")), a.hora, donde});
            }
        }
        // The added rows went in by type, after the others; sorting by transaction mixes both
        // sources into one order.
        lista->sortItems(0, Qt::AscendingOrder);
    });
}

// Settles what can be settled of the row without asking customs. True means the caller must stop:
// the row was dealt with or its records could not be read. False means customs still has to be
// asked, for waybills or for an older record that names no owed document.
bool TFrmEnProceso::guardo_adeudos_conocidos(QTreeWidgetItem* fila)
{
    // Copied out of the row, because the row may be taken off the list further down while the text
    // is still needed.
    const QString transaccion = fila->text(0);
    QList<TAdeudo> propios;
    bool hay_guias = false;
    bool en_proceso = false;
    if (!guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de los numeros DNA pendientes"), [&] {
            // Splits the owed documents: waybills only raise a flag, since their numbers come from
            // a query, and the rest are kept to be settled one by one here.
            for (const TAdeudo& a : adeudos_de_transaccion(transaccion)) {
                if (a.tipo == TTipoAdeudo::guia)
                    hay_guias = true;
                else
                    propios << a;
            }
            // Read now because sigue_en_proceso closes the transaction, after which the record may
            // no longer tell. It only chooses between the two messages below.
            en_proceso = manifiesto_.doy_id_por_IdTransaccion(transaccion) > 0;
        }))
        return true;
    if (propios.isEmpty() && !hay_guias) {
        // a record in process of before the owed numbers is asked about
        if (sigue_en_proceso(transaccion))
            return false;
        // another station asked about it and stored what customs answered
        // while this list still showed it, or what settled it left it
        // listed: nothing is left to ask
        mensaje_error(en_proceso ? QStringLiteral("La transacción %1 ya no está en proceso: no le queda ningún documento "
                                                  "pendiente. Se quitó de la lista sin consultarla.")
                                       .arg(transaccion)
                                 : QStringLiteral("La transaccion %1 ya no esta en proceso (fue procesada desde otro "
                                                  "puesto) y no se consulto.")
                                       .arg(transaccion));
        quito_fila(fila);
        return true;
    }
    if (propios.isEmpty())
        return false;
    // an answer of customs on record says more than a guess
    std::optional<TRespuestaDnaAnotada> respuesta;
    (void)guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de las respuestas de DNA"),
                 [&] { respuesta = ultima_respuesta_dna(transaccion); });
    // Stays empty when no answer is on record; the reason given to the user then keeps its own
    // wording.
    const QString sin_respuesta =
        respuesta ? QStringLiteral("la respuesta de DNA del %1 no lo dice").arg(fecha_formateada(respuesta->fecha, QStringLiteral("dd/MM/yyyy")))
                  : QString();
    QStringList guardados;
    // what the clerk typed or confirmed, told apart from what customs said
    QStringList ingresados;
    QStringList confirmadas;
    QStringList pendientes;
    // One object for all the declarations. After a typed number is stored, its number and year are
    // read back from it for the message.
    __DEX dex(g::base_datos);
    // Each document is tried on its own and ends in one of four lists: stored from what customs
    // said, typed by the clerk, confirmed by the clerk, or still pending with its reason. One that
    // fails does not stop the next.
    for (const TAdeudo& a : std::as_const(propios)) {
        QString motivo;
        bool guardado = false;
        if (a.tipo == TTipoAdeudo::simplificada) {
            // its send asks customs for the same transaction again
            motivo = QStringLiteral("se consulta enviandola de nuevo desde \"Enviar DNA WS\", que manda la misma "
                                    "transaccion: DNA no la registra dos veces");
        } else {
            // The first attempt uses only what the owed record says. The user is asked afterwards,
            // and only when the record has no number and the reason is precisely that nobody knows
            // it; any other failure goes straight to the pending list.
            guardado = a.tipo == TTipoAdeudo::dex ? guardo_numero_adeudado_dex(dex, a, motivo)
                                                  : guardo_aceptacion_adeudada(conocimiento_, a, motivo);
            // what nobody knows is asked of the user, who may know it from
            // customs' own records
            if (!guardado && a.numero.isEmpty() &&
                (motivo == QLatin1String(TEXTO_DEX_NUMERO_NO_CONOCIDO) ||
                 motivo == QLatin1String(TEXTO_ACEPTACION_NO_CONOCIDA))) {
                // An answer did come, so "no answer arrived" would mislead the user about to
                // decide. The phrase is replaced with one that gives the day of that answer. The
                // replacement matches the exact wording of the two constant texts, so a change
                // there must be made here too.
                if (!sin_respuesta.isEmpty())
                    motivo.replace(QStringLiteral("no llego la respuesta de DNA"), sin_respuesta);
                guardado = a.tipo == TTipoAdeudo::dex ? anoto_numero_dado(dex, a, motivo)
                                                      : anoto_aceptacion_dada(a, motivo);
            }
        }
        // a record without customs' number or acceptance was stored with the
        // clerk's
        if (guardado && !a.numero.isEmpty())
            guardados << nombre_adeudo(a);
        else if (guardado && a.tipo == TTipoAdeudo::dex)
            ingresados << QStringLiteral("%1 (Nro Dex %2/%3)").arg(a.referencia).arg(dex.DeclaracionNumero).arg(dex.DeclaracionAno);
        else if (guardado)
            confirmadas << a.referencia;
        else
            pendientes << nombre_adeudo(a) + QStringLiteral(": ") + motivo;
    }
    if (!guardados.isEmpty())
        mensaje_informacion(QStringLiteral("Se guardo lo que DNA respondio en: ") + guardados.join(QStringLiteral(", ")));
    // Told apart from the message above, so that a number typed or an acceptance confirmed by the
    // user is not taken for something customs answered.
    if (!ingresados.isEmpty() || !confirmadas.isEmpty()) {
        QStringList dichos;
        if (!ingresados.isEmpty())
            dichos << QStringLiteral("Se guardó el número que usted ingresó en: ") + ingresados.join(QStringLiteral(", ")) +
                          QLatin1Char('.');
        if (!confirmadas.isEmpty())
            dichos << QStringLiteral("Se guardó la aceptación que usted confirmó en: ") +
                          confirmadas.join(QStringLiteral(", ")) + QLatin1Char('.');
        mensaje_informacion(dichos.join(QLatin1Char(' ')) + QStringLiteral(" Queda anotado con su usuario."));
    }
    // nothing is released here: a release is its own command ("Liberar")
    if (!pendientes.isEmpty())
        mensaje_error(QStringLiteral("Siguen pendientes de la transaccion %1, y no se vuelven a enviar: %2. Si confirmo con "
                                     "DNA que no los registro, liberelos con \"Liberar\".")
                          .arg(transaccion, pendientes.join(QStringLiteral("; "))));
    // nothing of it is left to ask customs about once its waybills owe
    // nothing: it leaves the list when nothing of it is owed
    const bool sigue = sigue_en_proceso(transaccion);
    // With waybills the query goes on even when all the rest was settled. A transaction with one
    // declaration and two waybills has its declaration tried here and is then asked about for the
    // waybills. The closing above has already run, so what was settled is recorded either way.
    if (hay_guias)
        return false;
    if (!sigue)
        quito_fila(fila);
    return true;
}

// Not a plain question: it runs cierro_transaccion, which closes the transaction as far as its
// balance allows, and then tells whether anything is left. Call it after the changes to the owed
// documents have been stored, since it answers by what is on record at that moment.
bool TFrmEnProceso::sigue_en_proceso(const QString& transaccion)
{
    TSaldoTransaccion saldo;
    if (!guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Error al registrar lo que queda pendiente de la transaccion ") +
                                                    transaccion,
                [&] { saldo = cierro_transaccion(transaccion); }))
        return true;
    // Either sign is enough to stay: a record in process with no owed document, as older ones
    // have, or an owed document whose record is gone.
    return saldo.en_proceso || !saldo.adeudados.isEmpty();
}

// Asks the user for the number of a declaration and stores it. `motivo` comes in as the reason to
// show in the question; when the user cancels or leaves the box blank it goes back unchanged, and
// the caller lists the declaration as pending with it.
bool TFrmEnProceso::anoto_numero_dado(__DEX& dex, const TAdeudo& a, QString& motivo)
{
    QString numero;
    if (!Mensajes::pido_texto(QStringLiteral("Nro Dex"),
                              QStringLiteral("La declaracion %1 de la transaccion %2 sigue pendiente: %3.\nSi DNA le dio un "
                                             "numero, ingreselo (numero/año); si no, cancele.")
                                  .arg(a.referencia, a.idTransaccion, motivo),
                              numero) ||
        numero.trimmed().isEmpty())
        return false;
    // Tested before anything is stored. The test is given `motivo` too, as that is what the caller
    // shows when this returns false.
    if (!numero_dex_valido(numero, motivo))
        return false;
    // A copy gets the typed number. The caller's record keeps its empty number, and by that
    // guardo_adeudos_conocidos knows that the number came from the user and not from customs.
    TAdeudo dado = a;
    dado.numero = numero.trimmed();
    // The added text leaves the origin of the number with what is stored: typed by the user, not
    // answered by customs.
    return guardo_numero_adeudado_dex(dex, dado, motivo,
                                      QStringLiteral("numero %1 ingresado por el usuario").arg(dado.numero));
}

// An acceptance has no number to type, so a yes or no is enough. A "no" leaves `motivo` as it was
// and the association pending.
bool TFrmEnProceso::anoto_aceptacion_dada(const TAdeudo& a, QString& motivo)
{
    if (!mensaje_confirmacion(QStringLiteral("La asociacion %1 de la transaccion %2 sigue pendiente: %3.\n¿DNA la acepto? "
                                             "Responda Si solo si lo confirmo con DNA.")
                                  .arg(a.referencia, a.idTransaccion, motivo)))
        return false;
    // The last argument sets this call apart from the first attempt, which was made without the
    // user's confirmation.
    return guardo_aceptacion_adeudada(conocimiento_, a, motivo, true);
}

// Asks customs again about the chosen transaction. What can be settled from the records comes
// first; then the query is written and signed, sent, its answer applied, and the end reported. The
// answer must be applied before the report, which compares the owed waybills of before and after.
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
    // Looked up on every click, so creating or removing the file takes effect on the next query
    // without a restart.
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());
    if (!preparo_firma_envio(conf))
        return;
    procesar->setEnabled(false);

    // The query carries the identifier of the transaction already sent, not a new one. Nothing is
    // added between the opening and the closing of the envelope: no document goes again, only the
    // question about those that went.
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
        // Lines are joined with CR LF and the last one ends with it too. The signature covers this
        // exact text, so the signed result goes to the sending as it is, with no later change.
        firmado = firmo_envio(conf, dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (const EFirma& e) {
        mensaje_error(QStringLiteral("No se pudo firmar el mensaje: ") + e.Message);
        procesar->setEnabled(true);
        return;
    }
    // Counted before the answer is applied, since applying it changes the count.
    // termino_reconsulta needs both figures.
    const int antes = guias_adeudadas(transaccion);
    QString respuesta;
    // While this is set, reject asks to stop the query instead of closing the window. The mark of
    // an earlier cancellation is cleared so that it is not told about this one.
    enviando_ = true;
    cancelado_ = false;
    fin_envio->setVisible(false);
    {
        // Lives only for the length of the sending: the block ends the cancellable wait before the
        // answer is stored, so "Cancelar" no longer acts on it by then.
        const TEsperaCancelable espera(this, BitBtn2);
        respuesta = envio_firmado(conf, QStringLiteral("COURIER"), firmado, depuro, QStringLiteral("courierEnvio.xml"),
                                  QStringLiteral("CourierResp.xml"));
    }
    enviando_ = false;

    proceso_respuesta_ws(respuesta, nro_envio, transaccion, lista);
    // Comes after proceso_respuesta_ws because it reads reconsulta_, which that method fills, and
    // because the user's decisions there also change how many waybills are owed.
    termino_reconsulta(transaccion, antes, respuesta, cancelado_);
    // what customs answered, and what the clerk chose after it, may have
    // left nothing of it owed
    if (!sigue_en_proceso(transaccion))
        quito_fila(fila);
    lista->viewport()->update();
    QCoreApplication::processEvents();
}

void TFrmEnProceso::reject()
{
    // A window closed in the middle of a query would go away while procesarClick is still using
    // it. When there is a query to stop, only the stop is asked for and the window stays.
    if (!detengo_envio(enviando_, cancelado_))
        QDialog::reject();
}

// Counts waybills alone. The other types a transaction may owe are not settled by a re-query and
// would upset the figures of the summary.
int TFrmEnProceso::guias_adeudadas(const QString& transaccion)
{
    int n = 0;
    (void)guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de los numeros DNA pendientes"), [&] {
        for (const TAdeudo& a : adeudos_de_transaccion(transaccion))
            if (a.tipo == TTipoAdeudo::guia)
                ++n;
    });
    return n;
}

// Turns the difference between the waybills owed before and after the query into a summary by
// outcome. It has no list of the numbered ones: it takes them as those that stopped being owed and
// were neither released nor refused.
void TFrmEnProceso::termino_reconsulta(const QString& transaccion, int antes, const QString& respuesta, bool cancelada)
{
    TResumenEnvio resumen;
    const int despues = guias_adeudadas(transaccion);
    // Three causes for what is still owed: the user cancelled, no answer came, or an answer came
    // that leaves waybills without a result. A blank answer counts as none.
    const QString causa = respuesta.trimmed().isEmpty()
                              ? (cancelada ? QStringLiteral("Consulta cancelada por el usuario") : texto_sin_respuesta())
                              : QStringLiteral("DNA no respondio aun las guias de la transaccion ") + transaccion;
    const QString donde = respuesta.trimmed().isEmpty() ? donde_corregir_envio() : QStringLiteral("Consulte mas tarde");
    // a waybill that owes no more was numbered, refused, or left without a
    // number (free to go again): each is told as what it is
    int liberadas = 0;
    // The balance may hold released documents of several types, and only waybills belong in this
    // count.
    for (const TAdeudo& a : std::as_const(reconsulta_.saldo.liberados))
        liberadas += a.tipo == TTipoAdeudo::guia ? 1 : 0;
    const int rechazadas = int(reconsulta_.rechazadas.size());
    // With 6 owed before, 2 after, 1 released and 1 refused, 6 - 2 - 1 - 1 = 2 are counted as
    // numbered. When the result is zero or less the loop does not run.
    for (int i = 0; i < antes - despues - liberadas - rechazadas; ++i)
        resumen.cuento(TFinDocumento::numerado);
    for (int i = 0; i < rechazadas; ++i)
        resumen.cuento(TFinDocumento::rechazado,
                       QStringLiteral("DNA rechazó guías de la transacción %1: tienen errores").arg(transaccion));
    // Counted with the refused so that the summary shows a failure, but with their own text: these
    // have no errors to correct and only need to be sent again.
    for (int i = 0; i < liberadas; ++i)
        resumen.cuento(TFinDocumento::rechazado,
                       QStringLiteral("DNA respondió la transacción %1 sin numerar guías que llevaba").arg(transaccion),
                       QStringLiteral("Quedan para enviar: envíelas de nuevo"));
    // Where to correct the problem may be unknown and come back empty. The user is then told to
    // ask later, so that no pending waybill is left without an indication.
    for (int i = 0; i < despues; ++i)
        resumen.cuento(TFinDocumento::adeudado, causa, donde.isEmpty() ? QStringLiteral("Consulte mas tarde") : donde);
    // a re-query with no answer says so even when the transaction owes no waybill
    if (respuesta.trimmed().isEmpty())
        resumen.anoto_causa(causa, donde);
    QStringList lineas;
    if (!resumen.sin_fallas())
        lineas << transaccion + QStringLiteral(" - ") + causa;
    muestro_fin_envio(resumen, QStringLiteral("guia"), QStringLiteral("guias"), true, nullptr, fin_envio, &log, QStringLiteral("en_proceso"),
                      lineas);
}

// Applies the answer to the records and then takes to the user whatever could not be decided
// alone. The questions come after the progress bar is hidden, once the storing is over.
void TFrmEnProceso::proceso_respuesta_ws(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                                         QTreeWidget* /*lista*/)
{
    // the window's document holds the answer as it came, for whoever looks
    if (!respuesta.trimmed().isEmpty())
        xml.cargo_texto(respuesta);
    barra->setValue(0);
    barra->setVisible(true);
    // Cleared before each query. Otherwise an exception below would leave the refused and released
    // waybills of the previous transaction to be counted by termino_reconsulta.
    reconsulta_ = TResultadoReconsulta();
    TResultadoReconsulta& r = reconsulta_;
    try {
        r = proceso_reconsulta(respuesta, nro_envio, idTransaccion, manifiesto_, conocimiento_,
                               [this](int hechas, int total) {
                                   avanzo_progreso(hechas, total, barra);
                                   repaint();
                                   // Lets the window repaint during a long storing, but leaves
                                   // clicks and keys waiting, so that the user cannot start
                                   // another command while records are half-way.
                                   QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                               });
    } catch (const std::exception& e) {
        // After an exception the result is still the cleared one: there is no message or question
        // left to show below, and the method ends in the ordinary way.
        error_de_sistema(QStringLiteral("FrmEnProceso"), QStringLiteral("Error al guardar la respuesta de DNA"), &e,
                         idTransaccion);
    }
    barra->setVisible(false);
    if (!r.informacion.isEmpty())
        mensaje_informacion(r.informacion);
    if (!r.error.isEmpty())
        mensaje_error(r.error);
    resuelvo_con_el_usuario(idTransaccion, r.otro_numero, r.sin_resolver, r.informacion);
    // Waybills that already have a number stored, different from the one answered now. It is
    // replaced only if the user agrees; otherwise the stored number stays and the next one is
    // asked about.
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

// Takes to the user the waybills that the answer did not settle by itself. The first list brings a
// number that differs from the one pending; the second, waybills that the answer does not mention.
// Whatever the user declines stays owed and is not sent.
void TFrmEnProceso::resuelvo_con_el_usuario(const QString& idTransaccion, const QList<QPair<TAdeudo, int>>& otro_numero,
                                            const QList<TAdeudo>& sin_resolver, const QString& respuesta_dna)
{
    // Neither number is preferred by the program. For a waybill with 1500 pending and 1620
    // answered now, the user decides whether 1620 is stored; with a "no" the waybill goes on
    // owing.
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
    QStringList sin_numero;
    // Two cases are told apart: without an earlier number there is nothing to offer and the
    // waybill is only gathered for the message at the end; with one, that number can still be
    // stored if the user agrees.
    for (const TAdeudo& a : sin_resolver) {
        if (a.numero.isEmpty()) {
            sin_numero << a.referencia;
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
    // what customs answered says nothing of them: they stay owed, and only a
    // deliberate release sends them again
    if (!sin_numero.isEmpty()) {
        // Customs' own words are quoted when there are any, so the user can judge what to ask.
        // With a blank text the message says only that customs did not tell whether it registered
        // them.
        const QString dijo = respuesta_dna.trimmed().isEmpty() ? QStringLiteral("DNA no dijo si las registro")
                                                               : QStringLiteral("DNA respondio: ") + respuesta_dna.trimmed();
        mensaje_error(QStringLiteral("Las guias %1 siguen pendientes en la transaccion %2 y no se envian: %3. Si confirmo "
                                     "con DNA que no las registro, liberelas con \"Liberar\".")
                          .arg(sin_numero.join(QStringLiteral(", ")), idTransaccion, dijo));
    }
}

// Gives up waiting for the documents of a transaction so that they can be sent again. If customs
// did register them, the new sending registers them twice, and so each release needs a
// confirmation and a written reason.
void TFrmEnProceso::liberarClick()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    if (!fila) {
        mensaje_error(QStringLiteral("Debe seleccionar el envio a liberar"));
        return;
    }
    const QString transaccion = fila->text(0);
    QList<TAdeudo> adeudos;
    // If the owed documents cannot be read nothing is released and the row stays. An empty list
    // below therefore means that nothing is owed, not that the reading failed.
    if (!guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Lectura de los numeros DNA pendientes"),
                [&] { adeudos = adeudos_de_transaccion(transaccion); }))
        return;
    if (adeudos.isEmpty()) {
        // Nothing owed has two meanings. An older record still in process stays listed and has to
        // be asked about with "Procesar"; otherwise the transaction is finished and its row goes.
        if (sigue_en_proceso(transaccion)) {
            mensaje_informacion(QStringLiteral("La transacción %1 no tiene documentos pendientes registrados, y no hay "
                                               "nada que liberar: es de antes de que se registraran. Consúltela con "
                                               "\"Procesar\": deja la lista cuando DNA responda por sus guías.")
                                    .arg(transaccion));
            return;
        }
        mensaje_informacion(QStringLiteral("La transacción %1 no tiene documentos pendientes: ya no está en proceso y se "
                                           "quitó de la lista.")
                                .arg(transaccion));
        quito_fila(fila);
        return;
    }
    // Documents are released one at a time, each with its own question and reason. In a
    // transaction with three waybills the user may release one and leave the other two owed.
    for (const TAdeudo& a : std::as_const(adeudos)) {
        // Includes the article, since the text goes as it is into the middle of the sentences
        // below.
        const QString documento = a.tipo == TTipoAdeudo::dex          ? QStringLiteral("la declaracion ")
                                  : a.tipo == TTipoAdeudo::asociacion ? QStringLiteral("la asociacion ")
                                  : a.tipo == TTipoAdeudo::simplificada ? QStringLiteral("la declaracion simplificada ")
                                                                        : QStringLiteral("la guia ");
        if (!mensaje_confirmacion(QStringLiteral("¿Liberar %1%2 de la transaccion %3 (%4) para enviarla de nuevo?\nDNA pudo "
                                                 "haberla registrado con esa transaccion: si fue asi, al enviarla de nuevo "
                                                 "quedara registrada dos veces. Hagalo solo si confirmo con DNA que no la "
                                                 "registro.")
                                      .arg(documento, a.referencia, transaccion, texto_adeudo(a))))
            continue;
        QString motivo;
        // Both cancelling and a reason made only of spaces leave the document owed: a release is
        // not recorded without saying why.
        if (!Mensajes::pido_texto(QStringLiteral("Liberar"),
                                  QStringLiteral("Motivo de la liberacion de %1%2 (queda registrado con su usuario):")
                                      .arg(documento, a.referencia),
                                  motivo) ||
            motivo.trimmed().isEmpty()) {
            mensaje_error(QStringLiteral("Sin un motivo no se libera %1%2: sigue pendiente.").arg(documento, a.referencia));
            continue;
        }
        // Each release is stored on its own, so one that fails does not keep the next from being
        // asked. The prefix leaves on record that the user released it, ahead of the reason typed.
        if (guardo(QStringLiteral("FrmEnProceso"), QStringLiteral("Error al liberar ") + documento + a.referencia,
                   [&] { libero_adeudo(a, QStringLiteral("liberada por el usuario: ") + motivo.trimmed()); }))
            mensaje_informacion(QStringLiteral("Se libero %1%2 de la transaccion %3.").arg(documento, a.referencia, transaccion));
    }
    // with nothing of it owed, it is in process no more
    if (!sigue_en_proceso(transaccion))
        quito_fila(fila);
}

} // namespace korvanda
