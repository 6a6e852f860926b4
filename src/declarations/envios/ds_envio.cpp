/*
 * Sends simplified declarations to customs one by one and applies what customs answers to the
 * declaration, its errors and its pending debt. For each ticked row the window loads the
 * declaration, builds and saves the message numbers, registers the debt, signs, sends, records the
 * answer and only then applies it; that order lets an interrupted send be repeated with the same
 * transaction. The rules for one answer entry are shared by the window and by the path that
 * applies an answer already on record. All rows use the same declaration object, which holds the
 * one loaded last. Answer files are handled at the end, without the window.
 */
#include "ds_envio.h"

#include "AlmacenCertificados.h"
#include "Funciones_Generales.h"
#include "Funciones_Xml.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "UtilSoapDNA.h"
#include "cou_adeudos.h"
#include "cou_respuestas_dna.h"
#include "cou_configuracion.h"
#include "cou_dae.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_listas.h"
#include "envio_dna.h"
#include "respuesta_envio.h"
#include "x509cert.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

const QString kModulo = QStringLiteral("Tdsenviows");

// Callers build their message from the result: false means the change must not be reported as
// stored.
bool guardo_cabezal(__ds_cabezal& ds)
{
    return guardo(kModulo, QStringLiteral("Error al guardar la declaracion"), [&] { return ds.salvo_respuesta(); });
}

// What a declaration's message carries that customs may answer one by one:
// the declaration and each of its lines.
qsizetype documentos_ds(const __ds_cabezal& ds)
{
    // A declaration with 3 lines counts 4, and one without a line list counts 1. The number goes
    // to leo_respuesta_dna together with the answer.
    return 1 + (ds.lineas ? ds.lineas->Count() : 0);
}

} // namespace

// ---------------------------------------------------------------- answer rules

QString aplico_respuesta_ms(const TRespuestaDna& r, __ds_cabezal& ds, __dss_errores& errores, int& nro_ds,
                            const QString& usuario, const QDate& hoy)
{
    // Applies one entry of an answer and returns the text for the row, empty when no rule matches.
    // Apart from DD13, which leaves at once, the rules are separate tests and not a chain: an
    // entry of type S with code 3225 first sets estado 4 and then 3, and the later text replaces
    // the earlier one.
    const QString codigo = r.Codigo.trimmed();
    // This leaves before the number is read or any field of the declaration is changed, so the
    // declaration stays as it was sent.
    if (codigo == QLatin1String("DD13")) {
        // kept with this message's transaction number, sent again as it is
        if (!guardo_cabezal(ds))
            return QLatin1String(TEXTO_MS_NO_GUARDO_RESPUESTA) + QString::fromUtf8(TEXTO_MS_EN_PROCESO);
        return QString::fromUtf8(TEXTO_MS_EN_PROCESO);
    }
    // nro_ds belongs to the caller and lives through all entries of one answer, so a number read
    // in one entry can serve a 2599 in a later one. A NRO_DS that fails the check puts it back to
    // 0, and a number from an earlier entry is then no longer used.
    for (const TReferenciaDna& ref : r.Referencias)
        if (ref.Codigo.trimmed() == QLatin1String("NRO_DS") && !numero_dna_valido(ref.Valor, nro_ds))
            nro_ds = 0;
    QString texto;
    // Saves the declaration with the fields changed so far. When the save fails the text gets a
    // fixed prefix, which aplico_respuestas_ms looks for to avoid adding it twice.
    auto guardado = [&](const QString& t) {
        texto = guardo_cabezal(ds) ? t : QLatin1String(TEXTO_MS_NO_GUARDO_RESPUESTA) + t;
    };
    // The error is only gathered in memory here; whoever owns the list must call its salvo
    // afterwards.
    if (r.Tipo.trimmed() == QLatin1String("S")) {
        ds.estado = 4;
        errores.agrego_error(ds.Id, r.Codigo, r.Descripcion, r.Ayuda, r.Tipo);
        guardado(QStringLiteral("Error: ") + r.Descripcion + QStringLiteral(" - ") + r.Ayuda);
    }
    if (codigo == QLatin1String("2599")) {
        // without a number in this answer there is nothing to number with
        if (nro_ds <= 0) {
            texto = QLatin1String(TEXTO_MS_SIN_NUMERO);
        } else {
            // Plain copies, so the call and the text use the same values whatever numerar_ds
            // changes in the declaration.
            const int id = ds.Id;
            const int n = nro_ds;
            const QString t = QLatin1String(TEXTO_MS_NUMERADO) + QString::number(n);
            texto = guardo(kModulo, QStringLiteral("Error al numerar la declaracion"), [&] { ds.numerar_ds(id, n, usuario, hoy); })
                        ? t
                        : QLatin1String(TEXTO_MS_NO_GUARDO_RESPUESTA) + t;
        }
    }
    // The declaration goes back to one never numbered: no number, no date, estado 0 and operation
    // A. Clearing the transaction matters too, since a declaration that keeps one sends that same
    // one again.
    if (codigo == QLatin1String("2598")) {
        ds.ds = 0;
        ds.numerado = QDate();
        ds.estado = 0;
        ds.SetTipoReg(QStringLiteral("A"));
        ds.idtransaccion.clear();
        guardado(QLatin1String(TEXTO_MS_ELIMINADO));
    }
    // Unlike a withdrawal, a modification keeps the number and its date. The empty operation
    // leaves no change pending, and the transaction is cleared because it has been answered.
    if (codigo == QLatin1String("3225")) {
        ds.estado = 3;
        ds.SetTipoReg(QString());
        ds.idtransaccion.clear();
        guardado(QLatin1String(TEXTO_MS_MODIFICADO));
    }
    return texto;
}

TRespuestaMsAplicada aplico_respuestas_ms(const TRespuestasDna& respuestas, __ds_cabezal& ds, __dss_errores& errores,
                                          const QString& usuario)
{
    // the customs number of this declaration's answer only
    int nro_ds = 0;
    // Taken once, so every entry of the answer gets the same date even when the work passes
    // midnight.
    const QDate hoy = QDate::currentDate();
    TRespuestaMsAplicada r;
    // The whole answer is stored with what the declaration owed settled, or
    // none of it: it then keeps its transaction, and sending it again asks
    // customs for the same answer (its record on this station finishes it
    // first).
    // the transaction an acceptance clears from the declaration
    const QString idTransaccion = ds.idtransaccion;
    // Declared outside the try because the balance worked out after the commit still needs it.
    bool en_proceso = false;
    try {
        // The declaration's saves and the cancelling of its debt share this transaction, so the
        // one cannot be stored without the other.
        TTransaccion transaccion(g::base_datos);
        bool con_error = false;
        bool aceptada = false;
        for (const TRespuestaDna& e : respuestas.entradas) {
            const QString t = aplico_respuesta_ms(e, ds, errores, nro_ds, usuario, hoy);
            if (!t.isEmpty())
                r.texto = t;
            // The three flags add up over all entries, so the order in which customs lists them
            // does not matter for the outcome. A 2599 counts as accepted only with a number above
            // 0, the same condition under which aplico_respuesta_ms numbers the declaration.
            const QString codigo = e.Codigo.trimmed();
            en_proceso = en_proceso || codigo == QLatin1String("DD13");
            con_error = con_error || e.Tipo.trimmed() == QLatin1String("S");
            aceptada = aceptada || codigo == QLatin1String("2598") || codigo == QLatin1String("3225") ||
                       (codigo == QLatin1String("2599") && nro_ds > 0);
            paso_cumplido("entrada_guardada");
        }
        // an error beside the number or the acceptance is a warning of it
        r.rechazada = con_error && !aceptada;
        // An error settles the debt just as an acceptance does, for customs has answered either
        // way. A DD13 anywhere in the answer keeps it: type S beside DD13 gives resuelta true, yet
        // nothing is cancelled. A 2599 without a number, or only codes without a rule, leaves the
        // debt as well.
        const bool resuelta = con_error || aceptada;
        if (resuelta && !en_proceso)
            cancelo_adeudo(TTipoAdeudo::simplificada, ds.Id);
        // guardada is set after the commit has returned, so a commit that raises leaves it unset
        // and the callers do not take the answer as applied.
        transaccion.commit();
        r.guardada = true;
    } catch (const std::exception& e) {
        // what failed was said where it failed; the row says what follows
        const QString que = r.texto.startsWith(QLatin1String(TEXTO_MS_NO_GUARDO_RESPUESTA))
                                ? r.texto
                                : QLatin1String(TEXTO_MS_NO_GUARDO_RESPUESTA) + QString::fromUtf8(e.what());
        // The user is told which transaction will be asked about again, since the debt was not
        // cancelled in the tables.
        r.texto = que + QStringLiteral(" - la declaracion queda pendiente: al enviarla de nuevo se consulta la misma "
                                       "transaccion ") + ds.idtransaccion;
        // Leaves before the balance is worked out. The declaration object is not read again here,
        // so callers must go by guardada and not by its fields.
        return r;
    }
    // what stays owed is settled where every answer settles it; the
    // declaration's own answer settled it already in its save
    TDocumentoRespondido documento;
    // Tells the shared settlement what customs said of this declaration: refused, or merely named
    // in the answer. An error beside an acceptance counts as named.
    documento.documento.tipo = TTipoAdeudo::simplificada;
    documento.documento.documento = ds.Id;
    documento.dicho = r.rechazada ? TDichoDocumento::rechazado : TDichoDocumento::nombrado;
    // Uses the copy taken at the start, because an accepted withdrawal or modification has emptied
    // the declaration's own field by now. This runs after the commit, so a failure here is
    // reported but does not undo the stored answer. Without a transaction there is nothing to
    // settle.
    if (!idTransaccion.trimmed().isEmpty())
        (void)guardo(kModulo, QStringLiteral("Error al registrar lo que queda pendiente de la transaccion ") + idTransaccion,
                     [&] {
                         r.saldo = saldo_respuesta(idTransaccion,
                                                   en_proceso ? TAlcanceRespuesta::en_proceso : TAlcanceRespuesta::mensaje,
                                                   {documento});
                     });
    return r;
}

// Applies an answer already on record to each simplified declaration that still owes its
// transaction, and returns one line per declaration handled. An answer that cannot be read becomes
// a line and the loop goes on; one that cannot be stored raises, so the caller does not go on as
// if it had been applied.
QString aplico_respuesta_ds_anotada(const QString& respuesta, const QString& idTransaccion)
{
    QStringList dichos;
    for (const TAdeudo& a : adeudos_de_transaccion(idTransaccion)) {
        if (a.tipo != TTipoAdeudo::simplificada)
            continue;
        // only the declaration that still waits for this transaction's answer
        __ds_cabezal ds(g::base_datos);
        // A declaration that can no longer be loaded, or that now carries another transaction, is
        // passed over: this answer no longer speaks of its present state.
        if (!ds.Cargo(a.documento) || ds.idtransaccion.trimmed() != a.idTransaccion.trimmed())
            continue;
        const TRespuestaLeida leida = leo_respuesta_dna(respuesta, documentos_ds(ds));
        const TRespuestasDna& respuestas = leida.respuestas;
        // The reason is picked in order: the refusal text if there is one, then the text for XML
        // without answers, then the one for something that is not XML.
        if (!respuestas.valida) {
            dichos << QStringLiteral("%1: %2 - la declaracion queda pendiente: al enviarla de nuevo se consulta la misma "
                                     "transaccion")
                          .arg(ds.numero, !respuestas.rechazo.isEmpty() ? respuestas.rechazo
                                          : leida.es_xml                ? QString::fromLatin1(TEXTO_SIN_RESPUESTAS)
                                                                        : QString::fromLatin1(TEXTO_SIN_RESPUESTA));
            continue;
        }
        // A list of its own for each declaration, so salvo writes only the errors of this one.
        __dss_errores errores(g::base_datos);
        const TRespuestaMsAplicada r = aplico_respuestas_ms(respuestas, ds, errores, QString());
        if (!r.guardada)
            throw EDatabaseError(QStringLiteral("la declaracion %1: %2").arg(ds.numero, r.texto));
        // Comes after the check on guardada, so errors of an answer that was not stored are not
        // written either.
        errores.salvo();
        dichos << QStringLiteral("%1: %2").arg(ds.numero, r.texto);
    }
    return dichos.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- the window

Tdsenviows::Tdsenviows(__ds_cabezal& ds, __dss_errores& errores, QWidget* parent)
    : QDialog(parent), ds_(ds), errores_(errores)
{
    setObjectName(QStringLiteral("dsenviows"));
    setWindowTitle(QStringLiteral("Envio de MS via WS a Aduana"));
    resize(1000, 480);
    // The order counts: the menu attaches to Lista, and FormCreate fills the combo, the list and
    // the closing label. The declaration and the error list are kept by reference, so the caller's
    // objects must outlive the window.
    creo_controles();
    creo_menu();
    FormCreate();
}

Tdsenviows::~Tdsenviows() = default;

void Tdsenviows::creo_controles()
{
    auto* disposicion = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("&Declarante:"), this);
    declarantes = new QComboBox(this);
    declarantes->setObjectName(QStringLiteral("declarantes"));
    declarantes->setMinimumWidth(280);
    etiqueta->setBuddy(declarantes);
    arriba->addWidget(etiqueta);
    arriba->addWidget(declarantes);
    arriba->addStretch();
    disposicion->addLayout(arriba);

    Lista = new TListViewEx(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Operacion"), QStringLiteral("Nro DS"),
                            QStringLiteral("Tipo Envio"), QStringLiteral("Mensaje"), QStringLiteral("Resultado")});
    Lista->setRootIsDecorated(false);
    // Selection and tick are two different things: what gets sent is the ticked rows, and the menu
    // can turn a selection into ticks.
    Lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setAlternatingRowColors(true);
    Lista->headerItem()->setTextAlignment(colMsNroDs, Qt::AlignRight | Qt::AlignVCenter);
    Lista->setColumnWidth(colMsNumero, 120);
    Lista->setColumnWidth(colMsOperacion, 170);
    Lista->setColumnWidth(colMsNroDs, 70);
    Lista->setColumnWidth(colMsTipoEnvio, 90);
    Lista->setColumnWidth(colMsMensaje, 110);
    disposicion->addWidget(Lista, 1);

    barra = new QProgressBar(this);
    barra->setObjectName(QStringLiteral("barra"));
    barra->setValue(0);
    disposicion->addWidget(barra);
    fin_envio = creo_fin_envio(this);
    disposicion->addWidget(fin_envio);

    auto* abajo = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("&Enviar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Qt makes a focused auto-default button the one that Enter presses; switching it off keeps
    // Enter on Enviar.
    BitBtn2->setAutoDefault(false);
    abajo->addStretch();
    abajo->addWidget(BitBtn1);
    abajo->addWidget(BitBtn2);
    disposicion->addLayout(abajo);

    // activated fires only when the user chooses. The index that FormCreate sets therefore does
    // not read the list, and FormCreate reads it itself once.
    connect(declarantes, &QComboBox::activated, this, [this](int) { declarantesChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // reject is overridden below, so this button closes the window when idle and stops the send
    // while one is running.
    connect(BitBtn2, &QPushButton::clicked, this, &Tdsenviows::reject);
    setTabOrder(declarantes, Lista);
    setTabOrder(Lista, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

void Tdsenviows::creo_menu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Makes one menu entry bound to a method of this window through a member pointer, and returns
    // the action so that it can be kept in its field.
    auto item = [&](const char* caption, const char* nombre, void (Tdsenviows::*accion)()) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(nombre));
        connect(a, &QAction::triggered, this, [this, accion] { (this->*accion)(); });
        return a;
    };
    MarcarComoEnviado1 = item("Marcar como enviado", "MarcarComoEnviado1", &Tdsenviows::MarcarComoEnviado1Click);
    MarcarTodos1 = item("Marcar todos", "MarcarTodos1", &Tdsenviows::MarcarTodos1Click);
    DesmarcarTodos1 = item("Desmarcar todos", "DesmarcarTodos1", &Tdsenviows::DesmarcarTodos1Click);
    MarcarSeleccionados1 = item("Marcar seleccionados", "MarcarSeleccionados1", &Tdsenviows::MarcarSeleccionados1Click);
    QuitarDeLista1 = item("Quitar de lista", "QuitarDeLista1", &Tdsenviows::QuitarDeLista1Click);
    // The menu stays shut during a send because some of its actions read the list again, while
    // BitBtn1Click is still holding pointers to its rows.
    Lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Lista, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (!enviando_)
            PopupMenu1->popup(Lista->viewport()->mapToGlobal(p));
    });
}

void Tdsenviows::FormCreate()
{
    if (g::ds_declarantes)
        g::ds_declarantes->cargo_combo(declarantes);
    const QString recordado = leo_ini(QString(), QStringLiteral("DS"), QStringLiteral("DECLARANTEENVIO"));
    // A single declarant is chosen without asking. Otherwise the remembered one is looked up by
    // its exact name, and if it is gone findText gives -1, which leaves the combo with no choice.
    if (declarantes->count() == 1)
        declarantes->setCurrentIndex(0);
    else
        declarantes->setCurrentIndex(declarantes->findText(recordado, Qt::MatchExactly));
    // Must follow the choice of declarant, as the list is read for the combo's current text.
    cargo_lista();
    // a send that failed is still told when the window opens again
    log = leo_log_envio(QStringLiteral("ds_envio"));
    if (const QString fallo = ultimo_fallo_envio(QStringLiteral("ds_envio")); !fallo.isEmpty()) {
        fin_envio->setText(QStringLiteral("Ultimo envio: ") + fallo);
        fin_envio->setStyleSheet(QStringLiteral("color: #b00000;"));
        fin_envio->setVisible(true);
    }
}

void Tdsenviows::declarantesChange()
{
    cargo_lista();
}

void Tdsenviows::cargo_lista()
{
    (void)guardo(kModulo, QStringLiteral("Error al leer las declaraciones"), [&] {
        // The list is filled for the chosen declarant, and each row then gets a fingerprint of the
        // declaration as it stood when listed. envio_fila compares it before sending, to notice
        // changes made from another station.
        ds_.cargo_lista_envios(Lista, declarantes->currentText());
        // what each row listed, compared when it is claimed
        QList<qint64> claves;
        // Keys are gathered in row order, so position i below means the same row in both loops,
        // and one call fetches the fingerprints of all rows.
        for (int i = 0; i < Lista->topLevelItemCount(); ++i)
            claves << clave_adeudo(id_fila(Lista->topLevelItem(i)));
        const QHash<qint64, QString> huellas = huellas_listadas(TTipoAdeudo::simplificada, claves);
        // A key without a fingerprint stores an empty text, and envio_fila then skips its early
        // comparison for that row.
        for (int i = 0; i < Lista->topLevelItemCount(); ++i)
            Lista->topLevelItem(i)->setData(0, rol_listado, huellas.value(claves.at(i)));
    });
    // Setting a check state is what makes Qt draw the box, so each row needs it after every
    // reading of the list. All start unticked: nothing is sent unless someone picks it.
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = Lista->topLevelItem(i);
        f->setCheckState(colMsNumero, Qt::Unchecked);
        f->setTextAlignment(colMsNroDs, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Returns the rows in list order. The pointers hold only until the list is read again, so callers
// finish with them before calling cargo_lista.
QList<QTreeWidgetItem*> Tdsenviows::marcadas() const
{
    QList<QTreeWidgetItem*> r;
    for (int i = 0; i < Lista->topLevelItemCount(); ++i)
        if (Lista->topLevelItem(i)->checkState(colMsNumero) == Qt::Checked)
            r << Lista->topLevelItem(i);
    return r;
}

void Tdsenviows::MarcarTodos1Click()
{
    marco_todos_ex(Lista, true);
}

void Tdsenviows::DesmarcarTodos1Click()
{
    marco_todos_ex(Lista, false);
}

void Tdsenviows::MarcarSeleccionados1Click()
{
    // the chosen rows only: ticking all would send declarations nobody chose
    for (int i = 0; i < Lista->topLevelItemCount(); ++i)
        if (Lista->topLevelItem(i)->isSelected())
            Lista->topLevelItem(i)->setCheckState(colMsNumero, Qt::Checked);
}

void Tdsenviows::MarcarComoEnviado1Click()
{
    const QList<QTreeWidgetItem*> filas = marcadas();
    // With a maximum of 0 Qt would show an endless busy bar, hence at least 1 when nothing is
    // ticked.
    barra->setMaximum(qMax(1, int(filas.size())));
    barra->setValue(0);
    for (QTreeWidgetItem* f : filas) {
        const int id = id_fila(f);
        (void)guardo(kModulo, QStringLiteral("Error al marcar la declaracion como enviada"), [&] { ds_.seteo_estado(id, 3); });
        barra->setValue(barra->value() + 1);
    }
    // Only after the loop, since reading the list again would invalidate the rows being walked.
    cargo_lista();
}

void Tdsenviows::QuitarDeLista1Click()
{
    if (!mensaje_confirmacion(QString::fromUtf8(PREGUNTA_MS_QUITAR)))
        return;
    const QList<QTreeWidgetItem*> filas = marcadas();
    barra->setMaximum(qMax(1, int(filas.size())));
    barra->setValue(0);
    for (QTreeWidgetItem* f : filas) {
        const int id = id_fila(f);
        bool cargada = false;
        // cargada is tested besides guardo's own result, so the declaration is changed and saved
        // only when Cargo itself reported it as loaded.
        if (guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = ds_.Cargo(id); }) && cargada) {
            // The number decides the new state: a declaration with ds 0 goes to -1, while one
            // numbered 51234 goes to 3, the state an accepted modification also leaves.
            ds_.estado = ds_.ds == 0 ? -1 : 3;
            (void)guardo_cabezal(ds_);
        }
        barra->setValue(barra->value() + 1);
    }
    cargo_lista();
}

void Tdsenviows::BitBtn1Click()
{
    // The loop below processes events, so a second click could arrive while a send is still
    // running.
    if (!BitBtn1->isEnabled() || enviando_)
        return;
    const QString declarante = declarantes->currentText();
    if (declarante.trimmed().isEmpty())
        return mensaje_error(__ds_declarantes::falta_declarante());
    // FormCreate reads this back to propose the same declarant next time.
    grabo_ini(QString(), QStringLiteral("DS"), QStringLiteral("DECLARANTEENVIO"), declarante);
    if (!relay_configurado())
        return;
    BitBtn1->setEnabled(false);
    // The mere presence of this file turns on the debugging path, in which envio_fila keeps a copy
    // of the signed message and asks before sending it.
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());
    QString ruc;
    (void)guardo(kModulo, QStringLiteral("Error al leer el declarante"), [&] { ruc = g::ds_declarantes->doy_ruc(declarante); });
    __configuracion& conf = *g::configuracion;
    // Read again for each send, so a setting changed since the window opened takes effect.
    conf.cargo();
    // With an external signer no certificate is loaded here, and the declarant's RUC is not
    // required at this point.
    if (!conf.usar_firmador_externo) {
        // without a tax number there is no certificate to look for
        if (ruc.trimmed().isEmpty()) {
            mensaje_error(QStringLiteral("El declarante \"%1\" no tiene RUC, y sin el no hay certificado con que firmar: "
                                         "indiquelo en Configuracion > Declarante > Ruc, y elija alli su certificado en "
                                         "Certif. Firma.")
                              .arg(declarante));
            return;
        }
        // The setting is named CERT followed by the declarant's RUC, so each declarant has its
        // own. When the certificate cannot be prepared, nothing has been built or registered yet.
        try {
            // the declarant's own certificate, also after another one was
            // loaded for the company's sends
            if (!preparo_certificado_firma(leo_valor_programa(QStringLiteral("CERT") + ruc)))
                return;
        } catch (const EFirma& e) {
            mensaje_error(e.Message);
            return;
        }
    }
    // The list belongs to the caller and outlives a send; emptied here, it will hold only the
    // errors of this one.
    errores_.Clear();
    // Fixed before the loop, so ticks changed while events are processed do not alter this send,
    // and termino_envio sums up the very same rows.
    const QList<QTreeWidgetItem*> filas = marcadas();
    barra->setMaximum(qMax(1, int(filas.size())));
    barra->setValue(0);
    enviando_ = true;
    cancelado_ = false;
    fines_.clear();
    donde_relay_.clear();
    fin_envio->setVisible(false);
    // Puts enviando_ back to false on every way out, an exception included. Left true, it would
    // make closeEvent refuse to close the window.
    struct Fin {
        bool& b;
        ~Fin() { b = false; }
    } fin{enviando_};
    cambiados_.clear();
    for (QTreeWidgetItem* f : filas) {
        // false stops the whole send; a row that merely failed or was skipped returns true and the
        // next one follows.
        const bool sigo = envio_fila(f, ruc, depuro);
        barra->setValue(barra->value() + 1);
        // Keeps the window painted and lets a press of Cancelar set cancelado_, which is looked at
        // right after.
        QCoreApplication::processEvents();
        if (!sigo || cancelado_)
            break;
    }
    // every declaration's errors, also when the user stopped the send
    (void)guardo(kModulo, QStringLiteral("Error al guardar los errores de DNA"), [&] { errores_.salvo(); });
    // Has to run before the list is read again, because it takes each row's texts through the
    // pointers in filas.
    termino_envio(filas);
    // what was no longer as listed is said once, and the list read again
    if (!cambiados_.isEmpty()) {
        // These items exist only to carry the numbers to texto_cambiados; no field but referencia
        // is filled in.
        QList<TAdeudo> nombrados;
        for (const QString& numero : std::as_const(cambiados_)) {
            nombrados << TAdeudo();
            nombrados.last().referencia = numero;
        }
        cambiados_.clear();
        mensaje_error(texto_cambiados(nombrados));
        cargo_lista();
    }
}

// Records how a row ended, testing in order: did not arrive, still owed, refused, otherwise
// numbered. It must run after proceso_respuesta, which settles the debt and sets rechazada_, and
// while the shared declaration is still this row's. An accepted modification or withdrawal
// therefore also ends as numerado, and an unreadable answer as adeudado because its debt remains.
void Tdsenviows::anoto_fin_fila(QTreeWidgetItem* fila, bool no_llego)
{
    // Stays empty when there is no debt and also when reading it fails; the outcome then rests on
    // rechazada_.
    std::optional<TAdeudo> debe;
    (void)guardo(kModulo, QStringLiteral("Lectura de los numeros DNA pendientes"),
                 [&] { debe = doy_adeudo(TTipoAdeudo::simplificada, ds_.Id); });
    // what customs said settles the end: a refusal is one whatever number the
    // declaration held, an accepted withdrawal no refusal
    fines_[fila] = no_llego    ? TFinDocumento::no_enviado
                   : debe       ? TFinDocumento::adeudado
                   : rechazada_ ? TFinDocumento::rechazado
                                : TFinDocumento::numerado;
}

void Tdsenviows::termino_envio(const QList<QTreeWidgetItem*>& filas)
{
    TResumenEnvio resumen;
    QStringList lineas;
    for (QTreeWidgetItem* fila : filas) {
        // Rows that returned early or were not reached before a cancel have no recorded end and
        // count as not sent.
        const TFinDocumento fin = fines_.value(fila, TFinDocumento::no_enviado);
        QString texto = fila->text(colMsResultado);
        // Only rows without a final text get one here; a reason already written by envio_fila is
        // kept.
        if (texto.isEmpty() || texto == QLatin1String("Enviando..."))
            texto = cancelado_ ? QStringLiteral("Envio cancelado por el usuario") : QStringLiteral("No se envio");
        // The hint about the relay is left out for a refusal, since there the message did arrive
        // and customs answered it.
        resumen.cuento(fin, texto, fin == TFinDocumento::rechazado ? QString() : donde_relay_);
        if (fin != TFinDocumento::numerado)
            lineas << fila->text(colMsNumero) + QStringLiteral(" - ") + texto;
    }
    muestro_fin_envio(resumen, QStringLiteral("declaración"), QStringLiteral("declaraciones"), true, barra, fin_envio, &log,
                      QStringLiteral("ds_envio"), lineas);
}

// Takes one declaration through the whole send. It returns false only when the send must stop for
// all rows: the debt could not be registered, or the user declined in the debugging question.
// Every other end, good or bad, returns true with its text or its place in cambiados_.
bool Tdsenviows::envio_fila(QTreeWidgetItem* fila, const QString& ruc, bool depuro)
{
    const int id = id_fila(fila);
    bool cargada = false;
    if (!guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = ds_.Cargo(id); }) || !cargada)
        return true;
    // sent, numbered or changed from another station since it was listed:
    // nothing of it is built or kept (the claim below compares it again,
    // its row held)
    const QString listado = listado_de_fila(fila);
    // Starts equal to the listed fingerprint, so a row listed without one passes the comparison
    // without a query.
    QString ahora = listado;
    if (!listado.isEmpty() && !guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] {
            ahora = huellas_listadas(TTipoAdeudo::simplificada, {clave_adeudo(id)}).value(clave_adeudo(id));
        }))
        return true;
    // The row is unticked and its number kept; BitBtn1Click names all such declarations in one
    // message at the end.
    if (ahora != listado) {
        cambiados_ << fila->text(colMsNumero);
        fila->setCheckState(colMsNumero, Qt::Unchecked);
        return true;
    }
    QString texto;
    // Fills texto with the message and gives the declaration the numbers it travels under, which
    // is why the save comes directly after it.
    if (!guardo(kModulo, QStringLiteral("Error al armar el mensaje"), [&] { ds_.DAE_Ms(4, ruc, texto, idLugar); })) {
        fila->setText(colMsResultado, QLatin1String(TEXTO_MS_NO_ARMADO));
        return true;
    }
    // the numbers this build took are kept before anything travels: a retry
    // sends the same transaction
    if (!guardo_cabezal(ds_)) {
        fila->setText(colMsResultado, QLatin1String(TEXTO_MS_NO_GUARDADO));
        return true;
    }
    fila->setText(colMsMensaje, ds_.idtransaccion);
    // and owed by it: no station deletes it or changes what customs knows it
    // by until its answer is stored, and "Mensajes en Proceso" lists it
    TAdeudo documento;
    documento.tipo = TTipoAdeudo::simplificada;
    documento.documento = ds_.Id;
    documento.referencia = ds_.numero;
    documento.listado = listado;
    TReserva reserva;
    // Without the debt on record the message must not travel, so a failure here ends the whole
    // send and not just this row.
    if (!registro_antes_de_enviar(kModulo, ds_.idtransaccion, {documento}, reserva,
                                  QStringLiteral("la declaracion ") + ds_.numero)) {
        fila->setText(colMsResultado, QLatin1String(TEXTO_MS_NO_GUARDADO));
        return false;
    }
    // Someone else already holds a debt that blocks this one. Nothing is sent, and the row names
    // the first of them.
    if (!reserva.ajenos.isEmpty()) {
        fila->setText(colMsResultado, texto_guia_adeudada(reserva.ajenos.first()));
        return true;
    }
    // The same finding as the earlier comparison, this time made by the claim itself, for a change
    // that came in between.
    if (!reserva.cambiados.isEmpty()) {
        cambiados_ << fila->text(colMsNumero);
        return true;
    }
    QString firmado;
    try {
        // Loading and signing share one try, so a message that cannot be loaded is also shown as
        // not signed, with the reason added.
        xml.cargo_texto(texto);
        firmado = firmo_envio(*g::configuracion, texto);
    } catch (const EFirma& e) {
        fila->setText(colMsResultado, QLatin1String(TEXTO_MS_NO_FIRMADO) + e.Message);
        return true;
    } catch (const std::exception& e) {
        fila->setText(colMsResultado, QLatin1String(TEXTO_MS_NO_FIRMADO) + QString::fromLocal8Bit(e.what()));
        return true;
    }
    if (depuro) {
        guardo_copia_depuracion(QStringLiteral("DAEMS.xml"), firmado);
        // Declining gives back the reservation, since the message has not left and no answer is to
        // be expected.
        if (!mensaje_confirmacion(QStringLiteral("Continuar con el envio"))) {
            libero_sin_enviar(ds_.idtransaccion, reserva.reservados);
            return false;
        }
    }
    // termino_envio compares with this exact text to recognise a row that got no result, so both
    // must change together.
    fila->setText(colMsResultado, QStringLiteral("Enviando..."));
    Lista->scrollToItem(fila);
    QCoreApplication::processEvents();
    paso_cumplido("mensaje_registrado");
    QString respuesta;
    {
        // Lives only for this block, so the waiting tied to BitBtn2 ends before the answer is
        // recorded and applied.
        const TEsperaCancelable espera(this, BitBtn2);
        respuesta = envio_firmado(*g::configuracion, QStringLiteral("MS"), firmado, depuro, QString(),
                                  QStringLiteral("DAEMSRESP.xml"));
    }
    paso_cumplido("respuesta_recibida");
    // Only the first hint is kept for the whole send; later rows without an answer do not replace
    // it.
    if (respuesta.trimmed().isEmpty() && donde_relay_.isEmpty())
        donde_relay_ = donde_corregir_envio();
    // nothing reached customs: free again (its transaction stays with it,
    // and goes again with it)
    const bool no_llego = respuesta.trimmed().isEmpty() && envio_no_llego();
    // An empty answer alone does not lead here: the message may have arrived and only its answer
    // been lost, and then the debt has to stay. The reservation is freed before anoto_fin_fila,
    // and proceso_respuesta still runs to put the reason in the row.
    if (no_llego) {
        libero_sin_enviar(ds_.idtransaccion, reserva.reservados);
        proceso_respuesta(fila, respuesta);
        anoto_fin_fila(fila, no_llego);
        return true;
    }
    // on record before the declaration is touched, as every answer; what a
    // kill leaves unapplied the same transaction sent again brings back
    TRespuestaDnaAnotada anotada;
    const bool en_registro = anoto_respuesta_dna(ds_.idtransaccion, TTipoAdeudo::simplificada, respuesta, &anotada);
    paso_cumplido("respuesta_anotada");
    proceso_respuesta(fila, respuesta);
    // Only an answer that got on record has an entry to mark, and only after proceso_respuesta has
    // worked on it; marking earlier would lose it if the program ended in between.
    if (en_registro)
        marco_aplicada_o_dejo(anotada);
    anoto_fin_fila(fila, no_llego);
    return true;
}

void Tdsenviows::proceso_respuesta(QTreeWidgetItem* fila, const QString& respuesta)
{
    const TRespuestaLeida leida = leo_respuesta_dna(respuesta, documentos_ds(ds_));
    const TRespuestasDna& respuestas = leida.respuestas;
    // The flag is a member left over from the previous row, and the early return below must not
    // carry that row's refusal into this one.
    rechazada_ = false;
    if (!respuestas.valida) {
        QString t = leida.sin_respuesta();
        // The status is added only to the plain no-answer text: 0 gives " (sin conexion)" and 503
        // gives " (HTTP 503)". An answer that is XML, or a status of 200, adds nothing.
        const int http = g::SoapDNA->httpRes;
        if (!leida.es_xml && http != 200)
            // the relay's own failure already names its status
            t += t != QLatin1String(TEXTO_SIN_RESPUESTA) ? QString()
                 : http == 0                              ? QStringLiteral(" (sin conexion)")
                                                          : QStringLiteral(" (HTTP %1)").arg(http);
        fila->setText(colMsResultado, t);
        fila->setToolTip(colMsResultado, t);
        return;
    }
    const TRespuestaMsAplicada aplicada = aplico_respuestas_ms(respuestas, ds_, errores_, Usuario);
    const QString& ultimo = aplicada.texto;
    // A refusal counts only once stored. If the save failed the debt is still there, and
    // anoto_fin_fila reports the row as owed.
    rechazada_ = aplicada.rechazada && aplicada.guardada;
    fila->setText(colMsResultado, ultimo);
    fila->setToolTip(colMsResultado, ultimo);
    // the row tells what the declaration holds now
    fila->setText(colMsNroDs, QString::number(ds_.ds).rightJustified(8, QLatin1Char(' ')));
    // Written again because applying the answer may have emptied it, as an accepted withdrawal
    // does.
    fila->setText(colMsMensaje, ds_.idtransaccion);
    Lista->viewport()->update();
}

// Qt also calls this for the Escape key, so the key and the button behave alike.
void Tdsenviows::reject()
{
    // a send that keeps the window painted must not lose its window half-way:
    // "Cancelar" stops it, and the window tells what became of the message
    if (!detengo_envio(enviando_, cancelado_))
        QDialog::reject();
}

void Tdsenviows::closeEvent(QCloseEvent* evento)
{
    // Closing from the title bar is simply refused during a send; unlike Cancelar, it does not ask
    // the send to stop.
    if (enviando_) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

// ---------------------------------------------------------------- answer files of the file exchange

void __ds_cabezal::proceso_archivo(const QString& archivo, TXmlDoc& documento, const QString& usuario, QTreeWidget* lista)
{
    // Works in two passes: the first applies each record and gathers its code in the shared error
    // list, the second stores that list and marks the declarations whose codes are not good ones.
    __dss_errores& errores = *g::dss_errores;
    QString nro;
    if (documento.cargo_archivo(archivo)) {
        const TXmlNodo raiz = documento.raiz();
        const QList<TXmlNodo> hijos = raiz.hijos();
        // The records are the children of the root's first child; a root without children gives an
        // empty list and the loop does nothing.
        const QList<TXmlNodo> registros = hijos.isEmpty() ? QList<TXmlNodo>() : hijos.first().hijos();
        for (const TXmlNodo& reg : registros) {
            auto v = [&](const char* n) { return xml_doy_texto(reg, QLatin1String(n)); };
            // A missing or non-numeric value becomes 0, as toInt gives 0 for text it cannot read.
            auto e = [&](const char* n) { return v(n).trimmed().toInt(); };
            const int id = doy_codigo_ds(e("NRO_ENVIO"), e("ANO_ENVIO"));
            const QString codigo = v("CODIGO_ERROR").trimmed();
            const QString desc = v("DESCRIPCION_ERROR").trimmed();
            // Every record is added, a success too; the second pass tells them apart with
            // esta_codigo_ok. The record's one description serves as both description and help.
            errores.agrego_error(id, codigo, desc, desc, v("TIPO_ERROR").trimmed());
            int nro_ds = 0;
            if (numero_dna_valido(v("NRO_DS"), nro_ds)) {
                // The file writes day first, as in 05/03/2024. A missing or unreadable date is
                // replaced by today's.
                QDate fecha = QDate::fromString(v("FECHA_NUMERACION").trimmed(), QStringLiteral("dd/MM/yyyy"));
                if (!fecha.isValid())
                    fecha = QDate::currentDate();
                Cargo(id);
                int ds_actual = 0, estado_ds = 0;
                QString tipo_reg;
                doy_carpeta_estado(id, nro, ds_actual, tipo_reg, estado_ds);
                // A declaration without a number can only be waiting for its first one, so it is
                // treated as operation A whatever is stored.
                if (ds_actual == 0)
                    tipo_reg = QStringLiteral("A");
                // Code and pending operation must agree: 2599 numbers only an A, and 3225 confirms
                // only an M. Any other pair changes nothing here.
                if (codigo == QLatin1String("2599") && tipo_reg == QLatin1String("A")) {
                    numerar_ds(id, nro_ds, usuario, fecha);
                    if (lista)
                        agrego_fila(lista, nro, {QStringLiteral("Numerado OK - ") + QString::number(nro_ds)}, 0);
                } else if (codigo == QLatin1String("3225") && tipo_reg == QLatin1String("M")) {
                    Cambio_Estado(id, 3);
                    if (lista)
                        agrego_fila(lista, nro, {QStringLiteral("Modificado OK - ") + QString::number(nro_ds)}, 0);
                }
            } else if (codigo == QLatin1String("2598")) {
                // Reached only when the record carries no valid NRO_DS. The fields are reset as
                // for a 2598 received through the window, and the declaration is saved at once.
                if (Cargo(id)) {
                    nro = numero;
                    ds = 0;
                    numerado = QDate();
                    estado = 0;
                    SetTipoReg(QStringLiteral("A"));
                    salvo_respuesta();
                    if (lista)
                        agrego_fila(lista, nro, {QStringLiteral("Eliminado OK")}, 0);
                }
            }
        }
    }
    // Empties the caller's document, also when the file could not be loaded.
    documento = TXmlDoc();
    if (errores.Count() > 0) {
        errores.salvo();
        for (int i = 0; i < errores.Count(); ++i) {
            const __ds_errores* l = errores.GetItem(i)->item.get();
            if (l->esta_codigo_ok())
                continue;
            // The state becomes 4, as for a type S answer in the window; the row shows the first
            // error's description and how many there are.
            Cambio_Estado(l->id_ds, 4);
            if (lista)
                agrego_fila(lista, nro, {texto_con_errores(l->Count() > 0 ? l->GetItem(0)->descripcion : QString(), l->Count())},
                            1);
        }
    }
}

// Applies an answer file about associations with local waybill lines. Each record names a
// declaration by number and year and an association by its line, waybill and waybill line; records
// that match no stored declaration are skipped.
void __ds_cabezal::proceso_archivo_aso_dst(const QString& archivo, TXmlDoc& documento, QTreeWidget* lista)
{
    if (documento.cargo_archivo(archivo)) {
        const QList<TXmlNodo> hijos = documento.raiz().hijos();
        const QList<TXmlNodo> registros = hijos.isEmpty() ? QList<TXmlNodo>() : hijos.first().hijos();
        for (const TXmlNodo& reg : registros) {
            auto v = [&](const char* n) { return xml_doy_texto(reg, QLatin1String(n)); };
            auto e = [&](const char* n) { return v(n).trimmed().toInt(); };
            const int id = doy_codigo_ds_por_nro_ano(e("YCGRESDONR"), e("YCGRESDOAN"));
            if (id <= 0 || !Cargo(id))
                continue;
            const int linea_ds = e("YCGRESDOSE");
            const int conoc = e("YCGSECCON");
            const int linea = e("YCGNROLIN");
            // Gives null when the declaration has no such association; the record then changes
            // nothing in it.
            __ds_asociacion_dst* a = asociaciones_dst->getAsoPorConocLinea(linea_ds, conoc, linea);
            if (a) {
                const QString base = QStringLiteral("Asoc Linea Dst: %1 Conoc: %2 Lin: %3").arg(linea_ds).arg(conoc).arg(linea);
                // A numbered declaration shows both, for instance "A-15 - (51234)"; with ds 0 only
                // its own number appears.
                QString caption = numero;
                if (ds > 0)
                    caption += QStringLiteral(" - (") + QString::number(ds) + QLatin1Char(')');
                // 1450 is handled as the acceptance. What it means depends on the pending
                // operation: A and M leave estado 2 and numerado true, while B leaves 0 and false.
                if (e("YCGCODERR") == 1450) {
                    QString texto = base;
                    if (a->tipo_reg == QLatin1String("A")) {
                        a->estado = 2;
                        a->numerado = true;
                        texto += QStringLiteral(" Alta OK");
                    } else if (a->tipo_reg == QLatin1String("B")) {
                        a->estado = 0;
                        a->numerado = false;
                        texto += QStringLiteral(" Baja OK");
                    } else if (a->tipo_reg == QLatin1String("M")) {
                        a->estado = 2;
                        a->numerado = true;
                        texto += QStringLiteral(" Modificacion OK");
                    }
                    // Cleared last, since the branches above read it; after this no operation is
                    // pending on the association.
                    a->tipo_reg.clear();
                    if (lista)
                        agrego_fila(lista, caption, {texto}, 0);
                } else if (v("YCGERROR").trimmed() == QLatin1String("S")) {
                    a->estado = 4;
                    a->tipo_reg.clear();
                    salvo_respuesta();
                    if (lista)
                        agrego_fila(lista, caption, {base + QStringLiteral(" - ") + v("YCGDSCERR")}, 1);
                }
            }
            // Saved inside the loop because the next record's Cargo loads another declaration into
            // this same object.
            salvo_respuesta();
        }
    }
    documento = TXmlDoc();
}

} // namespace korvanda
