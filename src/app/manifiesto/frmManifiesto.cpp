/*
 * Builds the manifest window, fills it from the record and writes it back. The constructor creates
 * and connects the widgets but loads no data; cargo_form fills the combos and then the fields,
 * with defaults when alta is set and from the record otherwise. Handlers keep related fields in
 * step: the kind sets the places, the number brings carrier, flights and places, and the carrier
 * shows its RUC. The catalogues are global objects that must exist before the window is
 * constructed. BitBtn1Click checks the fields, copies them into the record shared with the opener,
 * and closes the window only after a successful store.
 */
#include "frmManifiesto.h"

#include "Funciones_Generales.h"
#include "cg_lugares.h"
#include "Controles.h"
#include "cou_manifiesto.h"
#include "cou_transportistas.h"
#include "lugar.h"
#include "manifiesto_no_declarado.h"
#include "nuevo_transp.h"
#include "ob_recintos.h"
#include "ob_tipotransp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

const QString mvd = QStringLiteral("UY MVD");
const QString formato_fecha = QStringLiteral("dd/MM/yyyy");
// premises and transport type of a new manifest
constexpr int recinto_omision = 2081;
const QString transporte_omision = QStringLiteral("VIA AEREA");
const QString catalogo_transportes = QStringLiteral("tipos de transporte");
const QString tabla_transportes = QStringLiteral("TIPO_DOC");
const QString catalogo_recintos = QStringLiteral("recintos");
const QString tabla_recintos = QStringLiteral("RECINTOS");

// The text in a combo: its item when it has one, else typed in (free-text
// combos) or nothing selected.
void pongo_texto(QComboBox* combo, const QString& texto)
{
    // The combo stays silent while code fills it, so its listeners do not take a load for a choice
    // of the user.
    const QSignalBlocker bloqueo(combo);
    // Empty text becomes -1 without a search, so a blank item is not picked. A code that is not in
    // the list also gives -1, yet an editable combo still shows it: the text is set after the
    // index because setCurrentIndex(-1) clears the edit field.
    const int i = texto.isEmpty() ? -1 : combo->findText(texto, Qt::MatchExactly);
    combo->setCurrentIndex(i);
    if (combo->isEditable())
        combo->setEditText(texto);
}

QToolButton* boton_nuevo(QWidget* padre, const char* nombre, const QString& ayuda)
{
    auto* b = control<QToolButton>(padre, nombre);
    b->setText(QStringLiteral("+"));
    b->setToolTip(ayuda);
    // Tab reaches the button, but a mouse click does not take the focus from the field being
    // filled in.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

TfrmManifiesto::TfrmManifiesto(__manifiesto& manifiesto, QWidget* parent)
    : QDialog(parent), manifiesto_(manifiesto), tipos_(*g::tipo_transporte), recintos_(*g::recintos),
      lugares_(*g::lugares), transportistas_(*g::transportista)
{
    setObjectName(QStringLiteral("TfrmManifiesto"));
    setWindowTitle(QStringLiteral("Manifiesto"));
    // The layout, the tab order and the connections use the widget pointers, so the three creating
    // calls run first.
    creo_controles();
    creo_lugares();
    creo_botones();
    creo_disposicion();
    conecto();
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, BitBtn1);
    // after another station's change the clerk goes on from what it stored
    recargo_con(this, [this] {
        if (alta || !manifiesto_.cargo(manifiesto_.id))
            return false;
        // Only a stored manifest gets here. A new one has nothing stored to go back to, and when
        // cargo fails the fields keep what they show.
        cargo_form();
        return true;
    });
}

void TfrmManifiesto::creo_controles()
{
    tipo_manif = control<QComboBox>(this, "tipo_manif");
    // The order matters: datos() and numero1Change pass the index on as the kind, 0 for ENTRADA
    // and 1 for SALIDA.
    tipo_manif->addItems({QStringLiteral("ENTRADA"), QStringLiteral("SALIDA")});
    tipo_transp = control<QComboBox>(this, "tipo_transp");
    numero = control<QComboBox>(this, "numero");
    numero->setEditable(true);
    // Enter in the field must not add the typed text to the list of declared numbers.
    numero->setInsertPolicy(QComboBox::NoInsert);
    mayusculas(numero->lineEdit());
    numero->lineEdit()->setMaxLength(30);
    // the declared numbers that begin with what is typed, under the field
    numero->completer()->setCompletionMode(QCompleter::PopupCompletion);
    numero->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    fecha = control<QLineEdit>(this, "fecha");
    campo_fecha(fecha, QStringLiteral("!00/00/0000;1;_"));
    fecha->setMaximumWidth(100);
    recintos = control<QComboBox>(this, "recintos");
    recintos->setMinimumWidth(300);
    transportista = control<QComboBox>(this, "transportista");
    transportista->setMinimumWidth(200);
    btnNuevoTransp = boton_nuevo(this, "btnNuevoTransp", QStringLiteral("Nuevo Transportista"));
    ruct = control<QLabel>(this, "ruct");
    ruct->setMinimumWidth(110);
    ruct->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TfrmManifiesto::creo_lugares()
{
    // The loop walks the addresses of the two members, so each new combo is stored in its own
    // pointer and both get the same settings.
    for (QComboBox** c : {&partida, &destino}) {
        *c = control<QComboBox>(this, c == &partida ? "partida" : "destino");
        (*c)->setEditable(true);
        (*c)->setInsertPolicy(QComboBox::NoInsert);
        mayusculas((*c)->lineEdit());
        (*c)->lineEdit()->setMaxLength(10);
        (*c)->setMinimumWidth(110);
    }
    SpeedButton2 = boton_nuevo(this, "SpeedButton2", QStringLiteral("Nuevo"));
    SpeedButton1 = boton_nuevo(this, "SpeedButton1", QStringLiteral("Nuevo"));
    observa = control<QLineEdit>(this, "observa");
    observa->setMaxLength(250);
    numerado = control<QCheckBox>(this, "numerado", QStringLiteral("N&umerado en DNA"));
}

void TfrmManifiesto::creo_botones()
{
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("&Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("&Cancelar"));
}

void TfrmManifiesto::creo_disposicion()
{
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(8);
    // The row is created without a parent; addLayout on the grid takes ownership of it.
    auto con_boton = [this](QWidget* campo, QToolButton* boton) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(campo, 1);
        h->addWidget(boton);
        return h;
    };
    g->addWidget(etiqueta(this, QStringLiteral("&Tipo:"), tipo_manif), 0, 0);
    g->addWidget(tipo_manif, 0, 1);
    g->addWidget(etiqueta(this, QStringLiteral("T&ransporte:"), tipo_transp), 0, 2);
    g->addWidget(tipo_transp, 0, 3);
    g->addWidget(etiqueta(this, QStringLiteral("&Numero:"), numero), 1, 0);
    g->addWidget(numero, 1, 1);
    g->addWidget(etiqueta(this, QStringLiteral("&Fecha:"), fecha), 1, 2);
    g->addWidget(fecha, 1, 3, Qt::AlignLeft);
    g->addWidget(etiqueta(this, QStringLiteral("R&ecinto:"), recintos), 2, 0);
    g->addWidget(recintos, 2, 1, 1, 3);
    g->addWidget(etiqueta(this, QStringLiteral("Tran&sportista:"), transportista), 3, 0);
    g->addLayout(con_boton(transportista, btnNuevoTransp), 3, 1);
    g->addWidget(new QLabel(QStringLiteral("R.U.C.:"), this), 3, 2);
    g->addWidget(ruct, 3, 3);
    g->addWidget(etiqueta(this, QStringLiteral("&Partida:"), partida), 4, 0);
    g->addLayout(con_boton(partida, SpeedButton2), 4, 1);
    g->addWidget(etiqueta(this, QStringLiteral("&Destino:"), destino), 4, 2);
    g->addLayout(con_boton(destino, SpeedButton1), 4, 3);
    g->addWidget(etiqueta(this, QStringLiteral("&Observaciones:"), observa), 5, 0);
    g->addWidget(observa, 5, 1, 1, 3);
    g->addWidget(numerado, 6, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addSpacing(6);
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    setMinimumWidth(620);

    // setTabOrder links one pair at a time, so the chain has to be built from first to last: 15
    // widgets take 14 calls. Each "+" button follows the combo it belongs to.
    QWidget* orden[] = {tipo_manif, tipo_transp, numero, fecha, recintos, transportista, btnNuevoTransp, partida,
                        SpeedButton2, destino, SpeedButton1, observa, numerado, BitBtn1, BitBtn2};
    for (size_t i = 1; i < std::size(orden); ++i)
        setTabOrder(orden[i - 1], orden[i]);
}

void TfrmManifiesto::conecto()
{
    // activated is emitted for a choice of the user and not for setCurrentIndex, so loading a
    // stored manifest does not overwrite its places.
    connect(tipo_manif, &QComboBox::activated, this, [this] { tipo_manifChange(); });
    // what the user types, and a number chosen from the list or the completer
    // read back after the upper-casing of what was typed
    connect(numero->lineEdit(), &QLineEdit::textEdited, this, [this] { numero1Change(numero->currentText()); });
    connect(numero, &QComboBox::textActivated, this, [this](const QString& t) { numero1Change(t); });
    // Unlike activated, this signal also fires when code changes the index. That is why
    // lleno_combos, cargo_existente and btnNuevoTranspClick block it while they work on the combo.
    connect(transportista, &QComboBox::currentIndexChanged, this, [this] { transportistaChange(); });
    connect(btnNuevoTransp, &QToolButton::clicked, this, [this] { btnNuevoTranspClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------- loading

void TfrmManifiesto::lleno_combos()
{
    tipos_.cargo_combo(tipo_transp);
    marco_catalogo_vacio(tipo_transp, catalogo_transportes, tabla_transportes);
    recintos_.cargo_combo(recintos, 0, false);
    ordeno_combo(recintos);
    marco_catalogo_vacio(recintos, catalogo_recintos, tabla_recintos);
    lugares_.cargo_combo(partida);
    ordeno_combo(partida);
    {
        // destino copies the items already read and sorted for partida, which saves a second read
        // and keeps both lists equal.
        const QSignalBlocker bloqueo(destino);
        destino->clear();
        for (int i = 0; i < partida->count(); ++i)
            destino->addItem(partida->itemText(i));
    }
    // Blocked until the function ends; otherwise each change of index during the refill would look
    // up a RUC for a carrier nobody chose.
    const QSignalBlocker bloqueo(transportista);
    transportistas_.cargo_combo(transportista);
    ordeno_combo(transportista);
}

void TfrmManifiesto::cargo_form()
{
    try {
        // The lists come first because both loads below select items by their text.
        lleno_combos();
        if (alta)
            cargo_alta();
        else
            cargo_existente();
        numerado->setChecked(manifiesto_.numerado);
    } catch (const std::exception& e) {
        // A failed load is reported and the lines below still run, so a numbered manifest is
        // locked even when its fields are only partly filled.
        error_de_sistema(objectName(), QStringLiteral("Carga del manifiesto"), &e, QString());
    }
    // a numbered manifest keeps what customs numbered
    const bool libre = alta || !manifiesto_.numerado;
    // BitBtn1Click reads this state as well: it skips its checks of the date, number, transport
    // type and premises while those fields are disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{tipo_manif, tipo_transp, numero, fecha, recintos})
        w->setEnabled(libre);
    // the numbered mark of a stored manifest is what customs' answers stored:
    // it is shown, and only a new manifest (one numbered before it was
    // entered here) is marked by hand
    numerado->setEnabled(alta);
}

void TfrmManifiesto::cargo_alta()
{
    // Setting the index from code does not run tipo_manifChange, so both places of a new manifest
    // start empty.
    tipo_manif->setCurrentIndex(0);
    selecciono_combo_texto(transporte_omision, tipo_transp);
    selecciono_combo_texto(recintos_.doy_nombre(recinto_omision), recintos);
    pongo_texto(partida, QString());
    pongo_texto(destino, QString());
    transportista->setCurrentIndex(-1);
    ruct->clear();
    observa->clear();
    pongo_texto(numero, QString());
    fecha->setText(QDate::currentDate().toString(formato_fecha));
}

void TfrmManifiesto::cargo_existente()
{
    // A kind other than 1 is shown as ENTRADA, so the combo has a selection whatever the record
    // holds.
    tipo_manif->setCurrentIndex(manifiesto_.tipo_manif == 1 ? 1 : 0);
    selecciono_combo_texto(tipos_.doy_nombre(manifiesto_.tipo_transp), tipo_transp);
    recintos_.cargo_combo(recintos, 0, false);
    ordeno_combo(recintos);
    marco_catalogo_vacio(recintos, catalogo_recintos, tabla_recintos);
    // The record keeps the premises as text: " 2081 " gives 2081, and text that is not a number
    // gives 0.
    selecciono_combo_texto(recintos_.doy_nombre(manifiesto_.recinto.trimmed().toInt()), recintos);
    {
        const QSignalBlocker bloqueo(transportista);
        const QString nombre = manifiesto_.RUCTransp.isEmpty() ? QString() : transportistas_.doy_nombre(manifiesto_.RUCTransp);
        // A carrier missing from the list leaves nothing selected, and BitBtn1Click then refuses
        // to store until one is chosen.
        transportista->setCurrentIndex(nombre.isEmpty() ? -1 : transportista->findText(nombre, Qt::MatchExactly));
    }
    // The signal was blocked above, so the RUC label has to be brought up to date by hand.
    refresco_ruc();
    pongo_texto(partida, manifiesto_.partida);
    pongo_texto(destino, manifiesto_.destino);
    observa->setText(manifiesto_.observacion);
    pongo_texto(numero, manifiesto_.numero_manif);
    fecha->setText(manifiesto_.arribo.isValid() ? manifiesto_.arribo.toString(formato_fecha) : QString());
}

// ---------------------------------------------------------------- events

void TfrmManifiesto::tipo_manifChange()
{
    // Going from ENTRADA with "UY MVD" as destino to SALIDA puts "UY MVD" in partida and empties
    // destino, so the two ends do not both hold it. A different code at the far end is kept.
    if (tipo_manif->currentIndex() == 0) {
        pongo_texto(destino, mvd);
        if (partida->currentText() == mvd)
            pongo_texto(partida, QString());
    } else {
        pongo_texto(partida, mvd);
        if (destino->currentText() == mvd)
            pongo_texto(destino, QString());
    }
}

void TfrmManifiesto::numero1Change(const QString& t)
{
    // Selecting a carrier or refilling the list below can change widgets that report back here;
    // the flag makes such a nested call return at once.
    if (en_numero_)
        return;
    en_numero_ = true;
    try {
        // The lookup runs at exactly two characters, so for "AB123" it happens when "B" is typed,
        // and a carrier picked by hand afterwards stands while the digits follow. An unknown
        // prefix leaves the carrier as it is.
        if (t.size() == 2) {
            const QString nombre = transportistas_.doy_nombre_por_prefijo(t);
            if (!nombre.isEmpty())
                selecciono_combo_texto(nombre, transportista);
            refresco_ruc();
        }
        // Taken before the refill, because replacing the items or the text can move the cursor
        // while the clerk is typing in the middle of the number.
        const int cursor = numero->lineEdit()->cursorPosition();
        if (t.size() > 1)
            manifiesto_.cargo_combo_vuelos(numero, tipo_manif->currentIndex());
        {
            // The typed text is put back if the refill changed it, and then the cursor, in that
            // order, since setEditText moves the cursor to the end.
            const QSignalBlocker bloqueo(numero);
            if (numero->currentText() != t)
                numero->setEditText(t);
            numero->lineEdit()->setCursorPosition(cursor);
        }
        // A place that comes back empty does not replace the one on screen, so what was typed for
        // an undeclared number stays.
        QString p, d;
        manifiesto_.cargo_datos_manif(t, p, d);
        if (!p.isEmpty())
            pongo_texto(partida, p);
        if (!d.isEmpty())
            pongo_texto(destino, d);
    } catch (const std::exception& e) {
        error_de_sistema(objectName(), QStringLiteral("Busqueda del numero de manifiesto"), &e, QString());
    }
    // Reached after an error too, since the catch above does not leave the method. A return added
    // inside the try block would leave the flag set and this handler dead until the window is
    // rebuilt.
    en_numero_ = false;
}

void TfrmManifiesto::refresco_ruc()
{
    ruct->setText(transportista->currentIndex() >= 0 ? transportistas_.doy_codigo(transportista->currentText()) : QString());
}

void TfrmManifiesto::transportistaChange()
{
    try {
        refresco_ruc();
    } catch (const std::exception& e) {
        error_de_sistema(objectName(), QStringLiteral("Busqueda del transportista"), &e, QString());
    }
}

void TfrmManifiesto::btnNuevoTranspClick()
{
    Tnuevo_transp v(transportistas_, this);
    if (v.exec() != QDialog::Accepted)
        return;
    // The refill loses the selection, so the earlier carrier is remembered and selected again if
    // the save fails.
    const QString antes = transportista->currentText();
    const bool salvado = guardo(objectName(), QStringLiteral("Error al salvar el transportista"),
                                [&] { (void)transportistas_.salvo(v.nombre->text(), v.ruc->text(), v.prefijo->text()); });
    try {
        // With the signal blocked, the RUC is looked up once, by refresco_ruc, after the final
        // selection is made.
        const QSignalBlocker bloqueo(transportista);
        transportistas_.cargo_combo(transportista);
        ordeno_combo(transportista);
        // the carrier just added is the one the user meant for this manifest
        const QString elegido = salvado ? transportistas_.doy_nombre(v.ruc->text()) : antes;
        transportista->setCurrentIndex(elegido.isEmpty() ? -1 : transportista->findText(elegido, Qt::MatchExactly));
        refresco_ruc();
    } catch (const std::exception& e) {
        error_de_sistema(objectName(), QStringLiteral("Lista de transportistas"), &e, QString());
    }
}

void TfrmManifiesto::SpeedButton2Click()
{
    const QString codigo = elijo_lugar(this);
    // An empty code means there is no place to show, and both combos are left alone.
    if (!codigo.isEmpty())
        lugar_definido(partida, codigo);
}

void TfrmManifiesto::SpeedButton1Click()
{
    const QString codigo = elijo_lugar(this);
    if (!codigo.isEmpty())
        lugar_definido(destino, codigo);
}

void TfrmManifiesto::lugar_definido(QComboBox* junto, const QString& codigo)
{
    QComboBox* otro = junto == partida ? destino : partida;
    // Read before the refill, which can drop the text of this combo.
    const QString antes = otro->currentText();
    try {
        lugares_.cargo_combo(junto);
        ordeno_combo(junto);
        lugares_.cargo_combo(otro);
        ordeno_combo(otro);
    } catch (const std::exception& e) {
        error_de_sistema(objectName(), QStringLiteral("Lista de lugares"), &e, QString());
    }
    // These run after a failed read too: both combos are editable, so they show their codes even
    // when the lists lack them.
    pongo_texto(junto, codigo);
    pongo_texto(otro, antes);
}

// ---------------------------------------------------------------- saving

TDatosManifiesto TfrmManifiesto::datos() const
{
    // The arrival date is not part of this copy; BitBtn1Click parses it and writes it straight to
    // the record.
    TDatosManifiesto d;
    d.tipo_manif = tipo_manif->currentIndex();
    d.transporte = tipo_transp->currentText();
    d.recinto = recintos->currentText();
    d.transportista = transportista->currentText();
    d.numero = numero->currentText();
    d.partida = partida->currentText();
    d.destino = destino->currentText();
    d.observacion = observa->text();
    d.numerado = numerado->isChecked();
    return d;
}

bool TfrmManifiesto::confirmo_no_declarado()
{
    // This reads the record and not the fields, so it must run after paso_a_manifiesto. A number
    // already declared needs no question.
    if (transportistas_.existe_manifiesto(manifiesto_.numero_manif))
        return true;
    Tmanifiesto_no_declarado aviso(this);
    if (aviso.exec() != QDialog::Accepted) {
        numero->setFocus();
        return false;
    }
    // a failing insert is reported and the manifest is stored all the same
    if (aviso.agregar->isChecked())
        (void)guardo(objectName(), QStringLiteral("Error al agregar el manifiesto previo"), [&] {
            manifiesto_.agrego_manifiesto_predeclarado(manifiesto_.numero_manif, manifiesto_.partida, manifiesto_.destino);
        });
    return true;
}

void TfrmManifiesto::BitBtn1Click()
{
    try {
        if (fecha->isEnabled()) {
            const QDate f = leo_fecha_arribo(fecha->text());
            if (!f.isValid())
                return rechazo_campo(QStringLiteral("Fecha de Arribo incorrecta"), fecha);
            // From here on the shared record changes in memory, even if a later check refuses; the
            // manifest itself is stored only by salvo at the end.
            manifiesto_.arribo = f;
        }
        if (numero->isEnabled() && numero->currentText().trimmed().isEmpty())
            return rechazo_campo(QStringLiteral("Debe especificar el numero de vuelo"), numero);
        // The carrier combo is not locked for a numbered manifest, so this check has no isEnabled
        // condition.
        if (transportista->currentIndex() < 0)
            return rechazo_campo(QStringLiteral("Debe especificar el ruc del transportista"), transportista);
        // customs refuses a manifest without them; a numbered one keeps its own
        if (tipo_transp->isEnabled() && tipo_transp->currentIndex() < 0)
            return rechazo_campo(tipo_transp->count() == 0 ? texto_catalogo_vacio(catalogo_transportes, tabla_transportes)
                                                           : QStringLiteral("Debe seleccionar el tipo de transporte"),
                                 tipo_transp);
        // An empty catalogue gets its own message, because asking the clerk to select from a list
        // without items would not help.
        if (recintos->isEnabled() && recintos->currentIndex() < 0)
            return rechazo_campo(recintos->count() == 0 ? texto_catalogo_vacio(catalogo_recintos, tabla_recintos)
                                                        : QStringLiteral("Debe seleccionar el recinto"),
                                 recintos);
        // The fields are copied first because the duplicate check and confirmo_no_declarado both
        // work on the values in the record.
        paso_a_manifiesto(manifiesto_, datos(), tipos_, recintos_, transportistas_);
        if (manifiesto_.existe_manifiesto(manifiesto_.numero_manif, manifiesto_.arribo, manifiesto_.tipo_manif, manifiesto_.id))
            return rechazo_campo(QStringLiteral("Manifiesto ya existe"), numero);
        if (alta) {
            if (!confirmo_no_declarado())
                return;
            // Done only once the clerk has accepted the notice for an undeclared number, so
            // cancelling there leaves the record without the marks of a new manifest.
            marco_alta(manifiesto_);
        }
    } catch (const std::exception& e) {
        error_de_sistema(objectName(), QStringLiteral("Error al salvar el manifiesto"), &e, QString());
        return;
    }
    // The lambda hands the result of salvo to guardo. On failure the window stays open with the
    // fields as typed, so the clerk can try again.
    if (!guardo(objectName(), QStringLiteral("Error al salvar el manifiesto"), [&] { return manifiesto_.salvo(); }))
        return;
    // Closing with Accepted is the opener's sign that the manifest was stored.
    accept();
}

} // namespace korvanda
