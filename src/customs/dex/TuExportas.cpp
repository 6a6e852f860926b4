/*
 * Lets the user record export entries, each a DUA header with its TRAC lines, then list them by
 * state and date and send the ticked ones to customs or to a web service. The entry dialog fills
 * the record object it shares with the list dialog and saves it as pending. Both sends take the
 * same path: ticked rows are grouped by header, each header is built, signed and posted alone, and
 * its answer is stored, shown on its rows and noted for a closing summary. That summary relies on
 * the groups and the noted ends keeping the same order, so the groups must not change during a
 * run.
 */
#include "respuesta_envio.h"
#include "TuExportas.h"

#include "AlmacenCertificados.h"
#include "Codificacion.h"
#include "Controles.h"
#include "EnvioDexDna.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "UtilSoapDNA.h"
#include "cou_configuracion.h"
#include "cou_dae.h"
#include "cou_numeracion.h"
#include "envio_dna.h"
#include "ob_aduanas.h"
#include "ob_tuExportas.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// Where a header goes on whose message may have reached customs unanswered.
const char kVerifiqueEnDna[] = "DNA pudo recibirlo: verifique allí si registró el DUA antes de enviarlo de nuevo";

// Handed to guardo by both windows, so the list window's operations also go under the entry
// window's name.
const QString kModulo = QStringLiteral("TfrmTuExportas");

// While a header's post waits: which one goes, and how to stop it.
void muestro_espera(QLabel* fin, const Cabezal& c, qsizetype n, qsizetype de)
{
    // The label may still be red from the last failed send that creo_lista shows in it, so the
    // style is reset first.
    fin->setStyleSheet(QString());
    fin->setText(QStringLiteral("Enviando el DUA %1/%2 (%3 de %4)... \"Cancelar\" o Escape lo detienen.")
                     .arg(c.dua)
                     .arg(c.anoDua)
                     .arg(n)
                     .arg(de));
    // Both sends hide the label before their loop, so it has to be shown again here.
    fin->setVisible(true);
}

// For a scroll area such as a tree, Qt gives the requested point in viewport coordinates. It is
// therefore mapped through the viewport and not the tree, or the menu would open shifted by the
// header's height.
void menu_de_lista(QTreeWidget* lista, QMenu* menu)
{
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(lista, &QWidget::customContextMenuRequested, menu,
                     [lista, menu](const QPoint& p) { menu->popup(lista->viewport()->mapToGlobal(p)); });
}

} // namespace

// Builds the message of one header as lines of text, which firmo_cabezal joins and signs. A number
// is asked of g::numeros on each call, so sending the same header again does not reuse the old one
// from here. The g::configuracion and g::numeros pointers must be set, as neither is checked.
QStringList dae_tu_exportas(__tuExportas& registro, int idCabezal)
{
    const __configuracion& conf = *g::configuracion;
    const int numero = g::numeros->doy_nuevo_numero();
    QStringList dae;
    abro_mensaje_envio(dae, conf, QStringLiteral("WS_ASOC_DUA_CERT"), doy_nro_transaccion(conf.casilla, numero));
    dae << QStringLiteral("<Objeto>") << registro.objeto(idCabezal, conf.email) << QStringLiteral("</Objeto>");
    cierro_dae(dae);
    return dae;
}

// Turns one answer entry into the text for the rows and the state to store. Type "A" counts as
// accepted only with code "AC00" or "IM00", while "S" is an error whatever its code. With
// Descripcion "X" and Ayuda "Y" the text is "X - Y"; without Ayuda it is just "X".
TAccionTuExportas decido_respuesta_tu_exportas(const TRespuestaDna& r)
{
    const QString texto = r.Ayuda.isEmpty() ? r.Descripcion : r.Descripcion + QStringLiteral(" - ") + r.Ayuda;
    const QString tipo = r.Tipo.trimmed();
    const QString codigo = r.Codigo.trimmed();
    if (tipo == QLatin1String("A") && codigo == QLatin1String("AC00"))
        return {texto, teAceptadoDna};
    // The web acceptance shows the description alone, leaving out the help text.
    if (tipo == QLatin1String("A") && codigo == QLatin1String("IM00"))
        return {r.Descripcion, teAceptadoWeb};
    if (tipo == QLatin1String("S"))
        return {texto, teConErrores};
    // State 0 means there is nothing to store: proceso_respuesta only shows the text and the entry
    // keeps its state. An "A" with some other code ends here too.
    return {texto, 0};
}

// ---------------------------------------------------------------- entry window

TfrmTuExportas::TfrmTuExportas(__tuExportas& registro, QWidget* parent) : QDialog(parent), registro_(registro)
{
    // The order matters: creo_campos makes the layout that creo_lista adds to, and btnGuardar
    // exists only once creo_lista has run.
    setObjectName(QStringLiteral("TfrmTuExportas"));
    setWindowTitle(QStringLiteral("Tu Exportas"));
    resize(460, 420);
    creo_campos();
    creo_lista();
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, btnGuardar);
}

void TfrmTuExportas::creo_campos()
{
    auto* disposicion = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    txtDua = control<QLineEdit>(this, "txtDua");
    txtDua->setValidator(new QIntValidator(0, 999999, txtDua));
    txtAno = control<QLineEdit>(this, "txtAno", QString::number(QDate::currentDate().year()));
    txtAno->setValidator(new QIntValidator(0, 9999, txtAno));
    cmbAduana = control<QComboBox>(this, "cmbAduana");
    // Without the customs office table the combo stays empty and the window still opens.
    if (g::aduanas)
        g::aduanas->cargo_combo(cmbAduana, QDate::currentDate());
    selecciono_combo_objeto(2, cmbAduana);
    txtPartida = control<QLineEdit>(this, "txtPartida", QStringLiteral("0001"));
    txtPartida->setValidator(new QIntValidator(0, 9999, txtPartida));
    // a number pasted with blanks goes in without them; a letter is told
    const auto digito = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    campo_con_formato(txtDua, digito, QStringLiteral("El DUA lleva solo dígitos, hasta seis."));
    campo_con_formato(txtAno, digito, QStringLiteral("El año lleva solo dígitos (por ejemplo 2024)."));
    campo_con_formato(txtPartida, digito, QStringLiteral("La partida lleva solo dígitos, hasta cuatro."));
    txtTrac = control<QLineEdit>(this, "txtTrac");
    // a longer TRAC would be cut when stored and sent cut: it is never typed
    const int ancho_trac = registro_.ancho_trac();
    // When the record gives no usable width (0 or less) the limit falls back to 100 characters; a
    // width of 30 limits the field to 30.
    txtTrac->setMaxLength(ancho_trac > 0 ? ancho_trac : 100);
    campos->addRow(QStringLiteral("&DUA: "), txtDua);
    campos->addRow(QStringLiteral("&Año: "), txtAno);
    campos->addRow(QStringLiteral("Ad&uana: "), cmbAduana);
    campos->addRow(QStringLiteral("&Partida: "), txtPartida);
    auto* fila_trac = new QHBoxLayout;
    fila_trac->addWidget(txtTrac, 1);
    btnAgregar = control<QPushButton>(this, "btnAgregar", QStringLiteral("A&gregar"));
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter in a field
    // could then press it.
    btnAgregar->setAutoDefault(false);
    fila_trac->addWidget(btnAgregar);
    campos->addRow(QStringLiteral("&TRAC: "), fila_trac);
    // The row holds a layout, not a widget, so QFormLayout gives its label no buddy. Without this
    // the Alt shortcut of "&TRAC" would not reach the field.
    if (auto* l = qobject_cast<QLabel*>(campos->labelForField(fila_trac)))
        l->setBuddy(txtTrac);
    disposicion->addLayout(campos);
    connect(btnAgregar, &QPushButton::clicked, this, &TfrmTuExportas::btnAgregarClick);
    // Enter in the TRAC field adds the line, as the add button
    connect(txtTrac, &QLineEdit::returnPressed, this, &TfrmTuExportas::btnAgregarClick);
}

void TfrmTuExportas::creo_lista()
{
    lista = control<QTreeWidget>(this, "lista");
    lista->setHeaderLabels({QStringLiteral("TRAC"), QStringLiteral("Partida")});
    lista->setRootIsDecorated(false);
    lista->setColumnWidth(0, 280);
    layout()->addWidget(lista);
    PopupMenu1 = new QMenu(this);
    Eliminar1 = PopupMenu1->addAction(QStringLiteral("Eliminar"));
    Eliminar1->setObjectName(QStringLiteral("Eliminar1"));
    connect(Eliminar1, &QAction::triggered, this, &TfrmTuExportas::Eliminar1Click);
    menu_de_lista(lista, PopupMenu1);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    btnGuardar = control<QPushButton>(this, "btnGuardar", QStringLiteral("Guardar"));
    auto* cancelar = control<QPushButton>(this, "btnCancelar", QStringLiteral("Cancelar"));
    cancelar->setAutoDefault(false);
    botones->addWidget(btnGuardar);
    botones->addWidget(cancelar);
    // The cast holds because creo_campos installed a QVBoxLayout; plain QLayout has no addLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(botones);
    connect(btnGuardar, &QPushButton::clicked, this, &TfrmTuExportas::btnGuardarClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Stops at the first blank field, in the order of the table, tells the user and puts the focus
// there. It looks only for blank text; the limits on digits and length are set on the fields in
// creo_campos.
bool TfrmTuExportas::campos_completos()
{
    const struct {
        QWidget* campo;
        QString texto;
        const char* mensaje;
    } checks[] = {{txtDua, txtDua->text(), "Falta ingresar el numero de DUA"},
                  {txtAno, txtAno->text(), "Falta ingresar el Año del DUA"},
                  {txtPartida, txtPartida->text(), "Falta ingresar la partida del DUA"},
                  {txtTrac, txtTrac->text(), "Falta ingresar el TRAC"}};
    for (const auto& c : checks)
        if (c.texto.trimmed().isEmpty()) {
            // The messages are narrow literals with accented letters ("Año"), so they must be
            // decoded as UTF-8.
            mensaje_error(QString::fromUtf8(c.mensaje));
            c.campo->setFocus();
            return false;
        }
    return true;
}

// Adds a line to the list only; nothing is stored until btnGuardarClick reads the rows back.
void TfrmTuExportas::btnAgregarClick()
{
    if (!campos_completos())
        return;
    // The item number goes through an integer, which drops leading zeros: "0001" is listed as "1".
    // The tree given as parent owns the new row.
    auto* fila = new QTreeWidgetItem(lista, {txtTrac->text().trimmed(), QString::number(txtPartida->text().trimmed().toInt())});
    lista->setCurrentItem(fila);
    // every line of an entry shares its DUA
    txtDua->setEnabled(false);
    txtAno->setEnabled(false);
    cmbAduana->setEnabled(false);
    // the field keeps the last TRAC ("Guardar" asks for one), selected so
    // that the next one is typed over it
    txtTrac->setFocus();
    txtTrac->selectAll();
}

// Takes the line out of the list on screen only, as stored data is not touched in this window
// before saving.
void TfrmTuExportas::Eliminar1Click()
{
    quito_fila(fila_elegida(lista));
}

// Rebuilds the lines from the list rows, fills the shared record as a pending entry dated today
// and saves both together. If the save fails the window stays open with everything typed, so the
// user can try again.
void TfrmTuExportas::btnGuardarClick()
{
    if (!campos_completos())
        return;
    QList<TLineaTuExportas> lineas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        lineas << TLineaTuExportas{lista->topLevelItem(i)->text(0), lista->topLevelItem(i)->text(1).toInt()};
    // The record is the same object the list window uses, so it is reset before the new values go
    // in. Called after them, the reset could undo them.
    registro_.inicializar();
    registro_.dua = txtDua->text().trimmed().toInt();
    registro_.ano = txtAno->text().trimmed().toInt();
    registro_.aduana = objeto_combo(cmbAduana);
    // The same year, month, day text is used by the date filter of the list window: 5 March 2024
    // becomes "20240305".
    registro_.fecha = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    registro_.estado = teAEnviar;
    if (!guardo(kModulo, QStringLiteral("Error al salvar Tu Exportas"), [&] { return registro_.salvo_entrada(lineas); })) {
        mensaje_error(QStringLiteral("genero un problema al salvar los datos, verifique"));
        return;
    }
    accept();
}

// ---------------------------------------------------------------- list window

TfrmTuExportasEnviar::TfrmTuExportasEnviar(__tuExportas& registro, QWidget* parent) : QDialog(parent), registro_(registro)
{
    // The filters come first because they create the layout and the values that the first listing
    // reads. The certificate is tried last: if it cannot be prepared, only the two send buttons
    // are disabled, and the user can still list, add and delete entries.
    setObjectName(QStringLiteral("TfrmTuExportasEnviar"));
    setWindowTitle(QStringLiteral("Tu Exportas - Enviar"));
    resize(900, 520);
    creo_filtros();
    creo_lista();
    btnRefrescarClick();
    g::configuracion->cargo();
    if (!preparo_certificado_envio(*g::configuracion, false)) {
        btnEnviarWeb->setEnabled(false);
        btnEnviarAduana->setEnabled(false);
    }
}

void TfrmTuExportasEnviar::creo_filtros()
{
    auto* disposicion = new QVBoxLayout(this);
    auto* filtros = new QHBoxLayout;
    cmbEstado = control<QComboBox>(this, "cmbEstado");
    // Each combo entry carries its state constant, which estado_elegido reads back, so the order
    // or wording of the entries can change without touching the query.
    agrego_combo(cmbEstado, QStringLiteral("A Enviar"), teAEnviar);
    agrego_combo(cmbEstado, QStringLiteral("Aceptado DNA"), teAceptadoDna);
    agrego_combo(cmbEstado, QStringLiteral("Con errores"), teConErrores);
    agrego_combo(cmbEstado, QStringLiteral("Aceptado WEB"), teAceptadoWeb);
    // The window opens on the entries waiting to be sent.
    cmbEstado->setCurrentIndex(0);
    txtDesde = control<QDateEdit>(this, "txtDesde", primer_dia_mes(0));
    txtHasta = control<QDateEdit>(this, "txtHasta", QDate::currentDate());
    for (QDateEdit* f : {txtDesde, txtHasta}) {
        f->setCalendarPopup(true);
        f->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    btnRefrescar = control<QPushButton>(this, "btnRefrescar", QStringLiteral("&Refrescar"));
    btnRefrescar->setAutoDefault(false);
    // Places a label and then its field at the end of the filter row, so the order of the calls
    // below is the order on screen.
    auto etiqueta = [this, filtros](const QString& texto, QWidget* buddy) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(buddy);
        filtros->addWidget(l);
        filtros->addWidget(buddy);
    };
    etiqueta(QStringLiteral("&Estado: "), cmbEstado);
    etiqueta(QStringLiteral("&Desde: "), txtDesde);
    etiqueta(QStringLiteral("&Hasta:"), txtHasta);
    filtros->addWidget(btnRefrescar);
    filtros->addStretch();
    disposicion->addLayout(filtros);
    connect(btnRefrescar, &QPushButton::clicked, this, &TfrmTuExportasEnviar::btnRefrescarClick);
}

void TfrmTuExportasEnviar::creo_lista()
{
    lista = control<TListViewEx>(this, "lista");
    // The order of these headers has to match the colTe column indexes, since grouping reads the
    // DUA, year and customs office back from the cells and answers are written by column.
    lista->setHeaderLabels({QStringLiteral("DUA"), QStringLiteral("Año"), QStringLiteral("Partida"), QStringLiteral("Aduana"),
                            QStringLiteral("TRAC"), QStringLiteral("Observaciones")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setAlternatingRowColors(true);
    // Widths for the first five columns only; the loop bound must follow this array if it changes.
    const int anchos[] = {90, 60, 70, 150, 200};
    for (int i = 0; i < 5; ++i)
        lista->setColumnWidth(i, anchos[i]);
    static_cast<QVBoxLayout*>(layout())->addWidget(lista, 1);
    PopupMenu1 = new QMenu(this);
    Agregar1 = PopupMenu1->addAction(QStringLiteral("Agregar"));
    Agregar1->setObjectName(QStringLiteral("Agregar1"));
    Eliminar1 = PopupMenu1->addAction(QStringLiteral("Eliminar"));
    Eliminar1->setObjectName(QStringLiteral("Eliminar1"));
    connect(Agregar1, &QAction::triggered, this, &TfrmTuExportasEnviar::Agregar1Click);
    connect(Eliminar1, &QAction::triggered, this, &TfrmTuExportasEnviar::Eliminar1Click);
    menu_de_lista(lista, PopupMenu1);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    btnEnviarWeb = control<QPushButton>(this, "btnEnviarWeb", QStringLiteral("Enviar a la &Web"));
    btnEnviarAduana = control<QPushButton>(this, "btnEnviarAduana", QStringLiteral("Enviar a la D&NA"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    for (QPushButton* b : {btnEnviarWeb, btnEnviarAduana, BitBtn2}) {
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    fin_envio = creo_fin_envio(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(fin_envio);
    static_cast<QVBoxLayout*>(layout())->addLayout(botones);
    // Goes to the overridden reject, as Escape does, so during a send both ask it to stop before
    // they can close the window.
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmTuExportasEnviar::reject);
    log = leo_log_envio(QStringLiteral("tu_exportas"));
    // Brings back the failure kept under the same "tu_exportas" key that termino_envio passes on,
    // so a send that ended badly is still told at the next opening.
    if (const QString fallo = ultimo_fallo_envio(QStringLiteral("tu_exportas")); !fallo.isEmpty()) {
        fin_envio->setText(QStringLiteral("Ultimo envio: ") + fallo);
        fin_envio->setStyleSheet(QStringLiteral("color: #b00000;"));
        fin_envio->setVisible(true);
    }
    connect(btnEnviarWeb, &QPushButton::clicked, this, &TfrmTuExportasEnviar::btnEnviarWebClick);
    connect(btnEnviarAduana, &QPushButton::clicked, this, &TfrmTuExportasEnviar::btnEnviarAduanaClick);
}

int TfrmTuExportasEnviar::estado_elegido() const
{
    return objeto_combo(cmbEstado);
}

void TfrmTuExportasEnviar::btnRefrescarClick()
{
    const QString formato = QStringLiteral("yyyyMMdd");
    // The state goes between the two dates: from, state, to.
    registro_.listar(lista, txtDesde->date().toString(formato), estado_elegido(), txtHasta->date().toString(formato));
}

void TfrmTuExportasEnviar::Agregar1Click()
{
    // The entry window works on this window's own record and runs modally, so the two do not fill
    // it at once. The list is read again only after a save.
    TfrmTuExportas ventana(registro_, this);
    if (ventana.exec() == QDialog::Accepted)
        btnRefrescarClick();
}

void TfrmTuExportasEnviar::Eliminar1Click()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    if (!fila)
        return;
    // The id belongs to the header and is shared by the rows of its lines, so the delete is asked
    // for the header and not for the chosen line alone.
    const int id = id_fila(fila);
    (void)guardo(kModulo, QStringLiteral("Error al eliminar Tu Exportas"), [&] { return registro_.elimino(id); });
    // The list is read again even when the delete failed, so that it shows what is really stored.
    btnRefrescarClick();
}

// Collects the ticked rows into one Cabezal per id, in list order. Ticked rows with ids 7, 7 and 9
// give two groups, the first holding two rows.
void TfrmTuExportasEnviar::agrupo_marcadas()
{
    // one group per header: each header travels once, and its answer shows on
    // every row of its lines
    listaTuExportas.clear();
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = lista->topLevelItem(i);
        if (f->checkState(0) != Qt::Checked)
            continue;
        const int id = id_fila(f);
        auto it = std::find_if(listaTuExportas.begin(), listaTuExportas.end(), [id](const Cabezal& c) { return c.id == id; });
        if (it == listaTuExportas.end()) {
            Cabezal c;
            c.id = id;
            // These values come from the first ticked row of the header; later rows with the same
            // id only add themselves to the group.
            c.dua = f->text(colTeDua).toInt();
            c.anoDua = f->text(colTeAno).toInt();
            c.aduana = g::aduanas ? g::aduanas->doy_codigo(f->text(colTeAduana)) : 0;
            listaTuExportas << c;
            // Appending may move the list's storage and invalidate the iterator, so it is taken
            // again before use.
            it = listaTuExportas.end() - 1;
        }
        // The rows still belong to the tree. These pointers hold only while the rows exist.
        it->filas << f;
    }
}

// Returns the signed message of one header, or an empty text when it could not be built or signed.
// In that case the reason is already on its rows, and the callers note the header as not sent and
// go on with the next.
QString TfrmTuExportasEnviar::firmo_cabezal(const Cabezal& c)
{
    auto muestro = [&](const QString& texto) {
        for (QTreeWidgetItem* f : c.filas)
            f->setText(colTeObservaciones, texto);
    };
    QStringList dae;
    if (!guardo(kModulo, QStringLiteral("No se pudo armar el mensaje"), [&] { dae = dae_tu_exportas(registro_, c.id); })) {
        muestro(QStringLiteral("No se pudo armar el mensaje"));
        return {};
    }
    try {
        // The lines are joined with CRLF and end with one before signing, so the signature covers
        // these exact line breaks.
        return firmo_envio(*g::configuracion, dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (const EFirma& e) {
        muestro(QLatin1String(TEXTO_NO_FIRMADO) + e.Message);
        return {};
    }
}

// Sends each ticked header through envio_firmado, one at a time and waiting for each answer. The
// settings are reloaded first so that changes made since the window opened count.
void TfrmTuExportasEnviar::btnEnviarAduanaClick()
{
    g::configuracion->cargo();
    if (!preparo_certificado_envio(*g::configuracion))
        return;
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());
    btnEnviarAduana->setEnabled(false);
    agrupo_marcadas();
    enviando_ = true;
    cancelado_ = false;
    fines_.clear();
    donde_relay_.clear();
    fin_envio->setVisible(false);
    // The loop goes over the list as const so that it cannot detach: anoto_fin keeps the address
    // of each header, and termino_envio uses it after the loop.
    for (const Cabezal& c : std::as_const(listaTuExportas)) {
        if (cancelado_)
            break;
        const QString firmado = firmo_cabezal(c);
        if (firmado.isEmpty()) {
            // A header that was not signed is noted too. Each header handled must add exactly one
            // end, because termino_envio takes the number of ends as the place where a cancel
            // stopped the run.
            anoto_fin(c, QString(), true);
            continue;
        }
        QString respuesta;
        {
            muestro_espera(fin_envio, c, fines_.size() + 1, listaTuExportas.size());
            const TEsperaCancelable espera(this, BitBtn2);
            respuesta = envio_firmado(*g::configuracion, QStringLiteral("ASODUACERT"), firmado, depuro,
                                      QStringLiteral("EnvioTuExportas.xml"), QStringLiteral("RespTuExportad.xml"));
        }
        // Tells a message that never arrived from one whose answer was lost. A blank answer alone
        // does not prove that customs lacks the message.
        const bool no_llego = respuesta.trimmed().isEmpty() && envio_no_llego();
        // no record keeps a header whose answer did not come ("Mensajes en
        // Proceso" knows nothing of it): only customs knows whether it has it
        if (respuesta.trimmed().isEmpty() && donde_relay_.isEmpty())
            donde_relay_ = no_llego ? donde_corregir_envio() : QString::fromUtf8(kVerifiqueEnDna);
        proceso_respuesta(respuesta, c);
        anoto_fin(c, respuesta, no_llego);
    }
    // Cleared before the summary, so that closing the window is no longer treated as stopping a
    // send.
    enviando_ = false;
    termino_envio();
    btnEnviarAduana->setEnabled(true);
}

void TfrmTuExportasEnviar::reject()
{
    // The window stays open when detengo_envio takes the request as a stop. web_ is set only
    // during a web send, where it gives access to the running client.
    if (!detengo_envio(enviando_, cancelado_, web_))
        QDialog::reject();
}

// Classifies how one header ended. Not delivered is no_enviado; delivered without a valid answer
// is adeudado; a valid answer is numerado if some entry accepts it and none reports errors, else
// rechazado.
void TfrmTuExportasEnviar::anoto_fin(const Cabezal& c, const QString& respuesta, bool no_llego)
{
    TFinDocumento fin = no_llego ? TFinDocumento::no_enviado : TFinDocumento::adeudado;
    TXmlDoc doc;
    if (!no_llego && !respuesta.trimmed().isEmpty() && doc.cargo_texto(respuesta)) {
        const TRespuestasDna respuestas = leo_respuestas(doc.raiz(), c.filas.size());
        if (respuestas.valida) {
            fin = TFinDocumento::rechazado;
            for (const TRespuestaDna& r : respuestas.entradas) {
                const int estado = decido_respuesta_tu_exportas(r).estado;
                if (estado == teConErrores) {
                    // One error outweighs any acceptance: entries "A"/"AC00" followed by "S" end
                    // as rechazado, and nothing after the error is read.
                    fin = TFinDocumento::rechazado;
                    break;
                }
                if (estado == teAceptadoDna || estado == teAceptadoWeb)
                    fin = TFinDocumento::numerado;
            }
        }
    }
    fines_ << qMakePair(&c, int(fin));
}

// Counts the noted ends with their cause and advice, adds the headers a cancel left unsent, and
// shows and logs the result. It must run while listaTuExportas is as the loop left it, since the
// ends point into it.
void TfrmTuExportasEnviar::termino_envio()
{
    TResumenEnvio resumen;
    QStringList lineas;
    for (const auto& [c, dicho] : std::as_const(fines_)) {
        // An answer is written alike on the rows of its header, so the first row speaks for them.
        const QString texto = c->filas.isEmpty() ? QString() : c->filas.first()->text(colTeObservaciones);
        const QString causa = texto.isEmpty() ? QStringLiteral("No se envio") : texto;
        // an acceptance that could not be stored is no end that went well
        const bool no_guardada = texto.startsWith(QLatin1String("No se guardo"));
        // Depends on the "No se guardo" prefix that proceso_respuesta writes; changing the wording
        // there would count an unsaved acceptance as a success.
        const TFinDocumento fin = no_guardada && TFinDocumento(dicho) == TFinDocumento::numerado ? TFinDocumento::rechazado
                                                                                               : TFinDocumento(dicho);
        // The advice follows the end. A delivered header with no advice noted, such as one whose
        // answer came but was not valid, is to be checked at customs; other ends that are not
        // rejections use the noted advice; a rejection gets one only when the answer could not be
        // stored.
        resumen.cuento(fin, causa,
                       fin == TFinDocumento::adeudado && donde_relay_.isEmpty() ? QString::fromUtf8(kVerifiqueEnDna)
                       : fin != TFinDocumento::rechazado                       ? donde_relay_
                       : no_guardada ? QStringLiteral("DNA respondió, pero no se pudo guardar: revise el DUA antes de "
                                                      "enviarlo de nuevo")
                                     : QString());
        if (fin != TFinDocumento::numerado)
            lineas << QStringLiteral("DUA %1/%2 - ").arg(c->dua).arg(c->anoDua) + causa;
    }
    // the headers the cancel left behind, which their rows say too
    const QString cancelado = QStringLiteral("No se envio: envio cancelado por el usuario");
    // The ends run parallel to the groups, so their count is the index of the first header not
    // reached: with 5 headers and 2 ends, indexes 2, 3 and 4 are marked as cancelled.
    for (qsizetype i = fines_.size(); i < listaTuExportas.size(); ++i) {
        resumen.cuento(TFinDocumento::no_enviado, cancelado);
        for (QTreeWidgetItem* f : std::as_const(listaTuExportas[i].filas))
            f->setText(colTeObservaciones, cancelado);
    }
    muestro_fin_envio(resumen, QStringLiteral("DUA"), QStringLiteral("DUA"), false, nullptr, fin_envio, &log, QStringLiteral("tu_exportas"),
                      lineas);
}

// Follows the same steps as the customs send but posts each message itself with one HTTP client
// kept for the whole run, so it also writes the debug copy and works out the failure text here.
void TfrmTuExportasEnviar::btnEnviarWebClick()
{
    g::configuracion->cargo();
    if (!preparo_certificado_envio(*g::configuracion, false))
        return;
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());
    btnEnviarAduana->setEnabled(false);
    THttpsClient cliente;
    const QString url = servicio(QStringLiteral("http"), QStringLiteral("/ws/wsAsoDuaCert.exe"));
    agrupo_marcadas();
    enviando_ = true;
    cancelado_ = false;
    // Lets reject reach the request in progress. The client is local to this method, so the
    // pointer has to be cleared before returning.
    web_ = &cliente;
    fines_.clear();
    donde_relay_.clear();
    fin_envio->setVisible(false);
    for (const Cabezal& c : std::as_const(listaTuExportas)) {
        if (cancelado_)
            break;
        const QString firmado = firmo_cabezal(c);
        if (firmado.isEmpty()) {
            anoto_fin(c, QString(), true);
            continue;
        }
        if (depuro)
            guardo_copia_depuracion(QStringLiteral("EnvioTuExportas.xml"), firmado);
        QString respuesta;
        {
            muestro_espera(fin_envio, c, fines_.size() + 1, listaTuExportas.size());
            const TEsperaCancelable espera(this, BitBtn2, &cliente);
            // The signed text is posted as Latin-1 bytes under a fixed file name.
            respuesta = cliente.PostFile(url, a_latin1(firmado), QStringLiteral("DUA.XML"));
        }
        // an error page of the service is no answer
        QString falla = falla_servicio(cliente).simplified();
        if (!falla.isEmpty())
            respuesta.clear();
        const bool perdida = cliente.respuesta_perdida();
        const bool cancelada = cliente.UltimaFalla() == TFallaHttp::Cancelada;
        // A cancel replaces the client's own failure text, and the wording tells whether the
        // request had already gone out and only its answer was lost.
        if (cancelada)
            falla = perdida ? QStringLiteral("Envio cancelado por el usuario esperando la respuesta de ") + doy_host_servicios()
                            : QStringLiteral("Envio cancelado por el usuario antes de llegar a ") + doy_host_servicios();
        // the service may have taken what it did not answer: the entry stays
        // "A Enviar", and only sending it again brings its answer
        if (donde_relay_.isEmpty() && (perdida || cancelada))
            donde_relay_ = perdida ? QStringLiteral("El servicio pudo recibirlo; el DUA sigue A Enviar: envielo de nuevo "
                                                    "para tener su respuesta")
                                   : QStringLiteral("No salio nada: envielo de nuevo");
        proceso_respuesta(respuesta, c, falla);
        // Only a failure with no lost answer counts as not sent; a lost one is noted as owed,
        // because the service may hold the message.
        anoto_fin(c, respuesta, !falla.isEmpty() && !perdida);
    }
    web_ = nullptr;
    enviando_ = false;
    termino_envio();
    btnEnviarAduana->setEnabled(true);
}

// Shows the answer on the header's rows and stores the state each entry decides. Without a valid
// answer nothing is stored, and sin_respuesta, when given, is the reason shown if no XML came.
void TfrmTuExportasEnviar::proceso_respuesta(const QString& respuesta, const Cabezal& cabezal, const QString& sin_respuesta)
{
    auto muestro = [&](const QString& texto) {
        for (QTreeWidgetItem* f : cabezal.filas)
            f->setText(colTeObservaciones, texto);
        lista->viewport()->update();
        // The send loop runs on the window's own thread, so events are handled here to let the
        // rows repaint between headers. Clicks are delivered too, so slots of this window may run
        // inside this call.
        QCoreApplication::processEvents();
    };
    const bool es_xml = !respuesta.trimmed().isEmpty() && xml.cargo_texto(respuesta);
    const TRespuestasDna respuestas = es_xml ? leo_respuestas(xml.raiz(), cabezal.filas.size()) : TRespuestasDna();
    if (!respuestas.valida) {
        // The most specific reason wins: the rejection text, then XML without answers, then the
        // caller's failure, and the general text when the caller gave none.
        muestro(!respuestas.rechazo.isEmpty() ? respuestas.rechazo
                : es_xml                     ? QString::fromLatin1(TEXTO_SIN_RESPUESTAS)
                : sin_respuesta.isEmpty()    ? texto_sin_respuesta()
                                             : sin_respuesta);
        return;
    }
    // an answer that could not be stored stays in its rows whatever the
    // entries after it say: the user must see that the header still waits
    QStringList no_guardadas;
    for (const TRespuestaDna& r : respuestas.entradas) {
        if (r.Tipo.trimmed().isEmpty())
            continue;
        const TAccionTuExportas accion = decido_respuesta_tu_exportas(r);
        // With state 0 the save is skipped and the text is only shown; otherwise a failed save
        // leads to the first branch.
        if (accion.estado != 0
            && !guardo(kModulo, QStringLiteral("Error al guardar la respuesta"),
                       [&] { registro_.Seteo_Estado(cabezal.id, accion.texto, accion.estado); })) {
            no_guardadas << QStringLiteral("No se guardo: ") + accion.texto;
            muestro(no_guardadas.join(QStringLiteral(" / ")));
        } else {
            // If the entry with text "X" could not be stored and a later one says "Y", the rows
            // read "No se guardo: X / Y". With no failed save, the last entry's text replaces the
            // earlier ones.
            muestro(no_guardadas.isEmpty() ? accion.texto
                                           : no_guardadas.join(QStringLiteral(" / ")) + QStringLiteral(" / ") + accion.texto);
        }
    }
}

} // namespace korvanda
