/*
 * Edits the exchange rates of one date in two stages driven by the same button. The first press
 * parses the date, freezes it in f, loads what is stored for it and reveals the rate fields; the
 * second gathers the texts and hands them to salvo_tipos. That function knows no widgets: it
 * parses, checks and stores, and answers with a message and the field at fault, which the window
 * turns into a focus change. A download only fills the fields, so its values go through the same
 * checks as typed ones. Whether the date edit is enabled tells the two stages apart.
 */
#include "cambios.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "cou_tipo_cambio.h"
#include "obj_Monedas.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// Shared by reading and writing the date edit, so that a text produced by toString is accepted
// again by leo_fecha.
const QString formato_fecha = QStringLiteral("dd/MM/yyyy");

// An incomplete or impossible date gives an invalid QDate instead of an error, so callers test
// isValid before using it. "31/02/2024" is invalid.
QDate leo_fecha(const QString& texto)
{
    return QDate::fromString(texto.trimmed(), formato_fecha);
}

// A rate typed in the window: empty is none (0); otherwise a number above 0.
bool leo_tipo(const QString& texto, double& valor)
{
    // Set first, so that an empty text leaves 0, which salvo_tipos takes as nothing to store.
    valor = 0;
    if (texto.trimmed().isEmpty())
        return true;
    // An explicit "0" is refused here, while an empty text returned true above: the caller can
    // tell a missing rate from a wrong one.
    return leo_numero(texto, valor) && valor > 0;
}

} // namespace

// ------------------------------------------------------------ rules

QList<TTipoDescargado> leo_tipos_descargados(const QString& texto)
{
    // Cuts fixed columns: mid(10, 21) takes positions 10 to 30 and mid(31, 13) takes 31 to 43,
    // counted from 0. QString::mid past the end gives an empty text, so a line of ten characters
    // or fewer has no name and is dropped, and one that ends after the name is kept with an empty
    // value.
    QStringList lineas;
    separo_lineas(texto, lineas);
    QList<TTipoDescargado> r;
    for (const QString& l : lineas) {
        TTipoDescargado t{l.mid(10, 21).trimmed(), l.mid(31, 13).trimmed()};
        if (!t.nombre.isEmpty())
            r.append(t);
    }
    return r;
}

QString muestro_tipo(double valor)
{
    return numero_para_mostrar(valor, 4, 10);
}

// The result has an empty message on success; otherwise campo, and fila for an arbitrage, tell the
// window where to put the focus. An empty text makes no call to alta, so clearing a field does not
// ask for a stored rate to be removed.
TResultadoTipos salvo_tipos(__cou_tipo_cambio& tipos, const QDate& fecha, const TTextosTipos& x)
{
    double compra = 0, venta = 0;
    if (!leo_tipo(x.compra, compra))
        return {con_aviso_numero(QStringLiteral("Dolar Comprador FDO BCU Incorrecto"), x.compra), TCampoTipos::Compra};
    if (!leo_tipo(x.venta, venta))
        return {con_aviso_numero(QStringLiteral("Dolar Vendedor FDO BCU Incorrecto"), x.venta), TCampoTipos::Venta};
    // The two are compared only when both were given, and equal rates pass. Buying at 40 and
    // selling at 39 stops here. Both fund texts are checked before the first alta, so a fault in
    // either stores neither.
    if (compra > 0 && venta > 0 && compra > venta)
        return {QStringLiteral("Dolar Vendedor FDO BCU mayor a Comprador FDO BCU "), TCampoTipos::Venta};
    if (compra != 0)
        tipos.alta(fecha, QStringLiteral("Compra"), compra);
    if (venta != 0)
        tipos.alta(fecha, QStringLiteral("Venta"), venta);

    // the banknote rates: any number; a text that is none stores neither
    double compra_b = 0, venta_b = 0;
    // Unlike the fund rates, these go straight to leo_numero with no test for being above 0. The
    // empty case is tested apart, and leaves 0.
    if (!x.compra_b.trimmed().isEmpty() && !leo_numero(x.compra_b, compra_b))
        return {con_aviso_numero(QStringLiteral("Dolar Comprador BILLETE Incorrecto"), x.compra_b), TCampoTipos::CompraB};
    if (!x.venta_b.trimmed().isEmpty() && !leo_numero(x.venta_b, venta_b))
        return {con_aviso_numero(QStringLiteral("Dolar Vendedor BILLETE Incorrecto"), x.venta_b), TCampoTipos::VentaB};
    // A typed 0 ends up like an empty field: accepted, but not stored.
    if (compra_b != 0)
        tipos.alta(fecha, QStringLiteral("CompraB"), compra_b);
    if (venta_b != 0)
        tipos.alta(fecha, QStringLiteral("VentaB"), venta_b);

    // Here each row is stored as soon as it passes. If row 2 is wrong, the filled rows 0 and 1
    // have already been handed to alta. Empty rows are skipped but still counted by i, so the
    // index returned matches the row in the grid.
    for (int i = 0; i < x.arbitrajes.size(); ++i) {
        const auto& [nombre, texto] = x.arbitrajes.at(i);
        if (texto.trimmed().isEmpty())
            continue;
        double v = 0;
        if (!leo_numero(texto, v) || v <= 0)
            return {con_aviso_numero(QStringLiteral("Arbitraje de ") + nombre + QStringLiteral(" incorrecto"), texto),
                    TCampoTipos::Arbitraje, i};
        // The currency name is the key of the rate; cargo_tipos looks it up by the same text from
        // the grid's first column.
        tipos.alta(fecha, nombre, v);
    }
    return {};
}

// ------------------------------------------------------------ the window

Tcambios::Tcambios(Tmonedas& monedas, __cou_tipo_cambio& tipos_obj, QWidget* parent)
    : QDialog(parent), monedas_(monedas), tipos_(tipos_obj)
{
    setObjectName(QStringLiteral("Tcambios"));
    setWindowTitle(QStringLiteral("Tipos de Cambio"));
    // creo_fecha goes first because creo_tipos chains the tab order from the date edit and its
    // buttons. FormCreate needs the controls of both.
    creo_fecha();
    creo_tipos();
    auto* capa = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta(this, QStringLiteral("&Fecha:"), fecha));
    arriba->addWidget(fecha);
    arriba->addWidget(spin);
    arriba->addWidget(boton);
    arriba->addWidget(btnDescargar);
    arriba->addStretch();
    capa->addLayout(arriba);
    capa->addWidget(tipos, 1);
    // While the rates are hidden this stretch takes the spare height and keeps the date row at the
    // top.
    capa->addStretch();
    setMinimumWidth(460);
    FormCreate();
    // the date only says which rates are shown: the rates are the work
    fecha->setProperty("sin_cambios", true);
    cuido_cambios(this, boton);
}

void Tcambios::creo_fecha()
{
    fecha = control<QLineEdit>(this, "fecha");
    campo_fecha(fecha, QStringLiteral("99/99/9999;1;_"));
    fecha->setFixedWidth(100);
    // The filter sees Up and Down before the line edit does, and eventFilter turns them into a
    // day's move.
    fecha->installEventFilter(this);
    spin = control<QWidget>(this, "spin");
    spin_arriba = control<QToolButton>(spin, "spin_arriba");
    spin_arriba->setArrowType(Qt::UpArrow);
    spin_abajo = control<QToolButton>(spin, "spin_abajo");
    spin_abajo->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {spin_arriba, spin_abajo}) {
        b->setFixedSize(20, 12);
        // Holding an arrow down repeats clicked, so the date keeps moving a day at a time.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus); // Up and Down in the date do the same
    }
    auto* flechas = new QVBoxLayout(spin);
    flechas->setContentsMargins(0, 0, 0, 0);
    flechas->setSpacing(0);
    flechas->addWidget(spin_arriba);
    flechas->addWidget(spin_abajo);
    boton = control<QPushButton>(this, "boton", QStringLiteral("&Definir"));
    boton->setDefault(true);
    btnDescargar = control<QPushButton>(this, "btnDescargar", QStringLiteral("Descar&gar"));
    // In a QDialog a focused auto-default button takes over Enter. Turning that off leaves Enter
    // to "Definir" even while this one has the focus.
    btnDescargar->setAutoDefault(false);
    connect(spin_arriba, &QToolButton::clicked, this, &Tcambios::spinUpClick);
    connect(spin_abajo, &QToolButton::clicked, this, &Tcambios::spinDownClick);
    connect(boton, &QPushButton::clicked, this, &Tcambios::botonClick);
    connect(btnDescargar, &QPushButton::clicked, this, &Tcambios::btnDescargarClick);
}

void Tcambios::creo_tipos()
{
    tipos = control<QGroupBox>(this, "tipos", QStringLiteral("Arbitrajes y Tipos de Cambio"));
    // Builds one buy/sell pair inside a group. The edits come in as references to pointers, so the
    // lambda assigns the window's own members.
    auto par = [this](QGroupBox* grupo, QLineEdit*& compra, const char* n_compra, QLineEdit*& venta, const char* n_venta) {
        compra = control<QLineEdit>(grupo, n_compra);
        venta = control<QLineEdit>(grupo, n_venta);
        auto* campos = new QFormLayout(grupo);
        campos->addRow(etiqueta(grupo, QStringLiteral("Compra"), compra), compra);
        campos->addRow(etiqueta(grupo, QStringLiteral("Venta"), venta), venta);
        for (QLineEdit* e : {compra, venta})
            e->setAlignment(Qt::AlignRight);
    };
    auto* fondo = control<QGroupBox>(tipos, "GroupBox1", QStringLiteral("Dolares USA FDO BCU"));
    par(fondo, dolarcompra, "dolarcompra", dolarventa, "dolarventa");
    auto* billete = control<QGroupBox>(tipos, "GroupBox2", QStringLiteral("Dolares USA BILLETE"));
    par(billete, compra_b, "compra_b", venta_b, "venta_b");

    arbitrajes = control<QTableWidget>(tipos, "arbitrajes");
    arbitrajes->setColumnCount(2);
    arbitrajes->horizontalHeader()->hide();
    arbitrajes->verticalHeader()->hide();
    arbitrajes->horizontalHeader()->setStretchLastSection(true);
    arbitrajes->setColumnWidth(0, 220);
    arbitrajes->setSelectionMode(QAbstractItemView::SingleSelection);
    arbitrajes->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab leaves the grid for the next control instead of walking through its cells.
    arbitrajes->setTabKeyNavigation(false);
    arbitrajes->verticalHeader()->setDefaultSectionSize(arbitrajes->fontMetrics().height() + 6);
    arbitrajes->setMinimumHeight(300);

    auto* dolares = new QHBoxLayout;
    dolares->addWidget(fondo);
    dolares->addWidget(billete);
    auto* capa = new QVBoxLayout(tipos);
    capa->addLayout(dolares);
    capa->addWidget(etiqueta(tipos, QStringLiteral("A&rbitrajes"), arbitrajes));
    capa->addWidget(arbitrajes, 1);
    // Both widgets of each setTabOrder call must exist already, which is why the chain is built
    // here, after the grid.
    setTabOrder(fecha, boton);
    setTabOrder(boton, btnDescargar);
    setTabOrder(btnDescargar, dolarcompra);
    setTabOrder(dolarcompra, dolarventa);
    setTabOrder(dolarventa, compra_b);
    setTabOrder(compra_b, venta_b);
    setTabOrder(venta_b, arbitrajes);
}

// Puts the window in its first stage: today's date, open to change, with the rates hidden and the
// download disabled.
void Tcambios::FormCreate()
{
    fecha->setText(QDate::currentDate().toString(formato_fecha));
    fecha->setEnabled(true);
    spin->setEnabled(true);
    btnDescargar->setEnabled(false);
    tipos->hide();
    monedas_.cargo_stringGrig_arbitrajes(arbitrajes);
    for (int i = 0; i < arbitrajes->rowCount(); ++i) {
        // The currency names must already be in column 0: item() returns null for a cell without
        // an item, and this loop does not test for it.
        QTableWidgetItem* nombre = arbitrajes->item(i, 0);
        nombre->setFlags(nombre->flags() & ~Qt::ItemIsEditable);
        // Every row gets a value item, even an empty one, because loading, downloading and storing
        // call item(i, 1) without a null test. The table takes ownership of it.
        auto* valor = new QTableWidgetItem;
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        arbitrajes->setItem(i, 1, valor);
    }
}

// Up and Down are consumed even when the spin is disabled; then they just do not move the date.
// Other keys and objects follow the normal path.
bool Tcambios::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == fecha && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Up || tecla == Qt::Key_Down) {
            if (spin->isEnabled())
                muevo_fecha(tecla == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Works from the text in the edit, so a date typed by hand is the starting point. addDays carries
// over months and years: one day after 31/12/2024 is 01/01/2025. An invalid text is reported and
// left as it is.
void Tcambios::muevo_fecha(int dias)
{
    const QDate d = leo_fecha(fecha->text());
    if (!d.isValid()) {
        mensaje_error(QStringLiteral("Fecha incorrecta"));
        return;
    }
    fecha->setText(d.addDays(dias).toString(formato_fecha));
}

void Tcambios::spinUpClick()
{
    muevo_fecha(1);
}

void Tcambios::spinDownClick()
{
    muevo_fecha(-1);
}

void Tcambios::botonClick()
{
    // the second press stores
    if (!fecha->isEnabled()) {
        salvo_tipos_ventana();
        return;
    }
    const QDate d = leo_fecha(fecha->text());
    if (!d.isValid()) {
        mensaje_error(QStringLiteral("Fecha Incorrecta"));
        fecha->setFocus();
        return;
    }
    // From here the rates are loaded and stored under f, not under whatever text the edit holds.
    f = d;
    fecha->setEnabled(false);
    spin->setEnabled(false);
    // Loading comes before marco_sin_cambios so that the rates just read belong to the unchanged
    // state.
    cargo_tipos();
    marco_sin_cambios(this);
    tipos->show();
    // Must follow show(): a hidden group does not count in the layout's size.
    adjustSize();
    cabe_en_pantalla(this); // it grew downwards from where it opened
    boton->setText(QStringLiteral("&Aceptar"));
    btnDescargar->setEnabled(true);
    dolarcompra->setFocus();
}

void Tcambios::cargo_tipos()
{
    // Everything is emptied first, because a rate missing for f is skipped below and would
    // otherwise keep showing the value of the date before.
    for (QLineEdit* e : {dolarcompra, dolarventa, compra_b, venta_b})
        e->clear();
    for (int i = 0; i < arbitrajes->rowCount(); ++i)
        arbitrajes->item(i, 1)->setText(QString());
    if (arbitrajes->rowCount() > 0)
        arbitrajes->setCurrentCell(0, 1);
    const QPair<QLineEdit*, QString> dolares[] = {{dolarcompra, QStringLiteral("Compra")},
                                                  {dolarventa, QStringLiteral("Venta")},
                                                  {compra_b, QStringLiteral("CompraB")},
                                                  {venta_b, QStringLiteral("VentaB")}};
    // esta_valor is asked first, so a rate that is not stored shows as an empty field and not as a
    // number.
    for (const auto& [campo, nombre] : dolares)
        if (tipos_.esta_valor(f, nombre))
            campo->setText(muestro_tipo(tipos_.valor_real(f, nombre)));
    for (int i = 0; i < arbitrajes->rowCount(); ++i) {
        const QString nombre = arbitrajes->item(i, 0)->text();
        if (tipos_.esta_valor(f, nombre))
            arbitrajes->item(i, 1)->setText(muestro_tipo(tipos_.valor_real(f, nombre)));
    }
}

// Copies the service's rates into the fields and stores nothing. Names missing from the answer
// leave their fields as they were, so typed values survive a partial download.
void Tcambios::btnDescargarClick()
{
    const QDate d = leo_fecha(fecha->text());
    if (!d.isValid())
        return;
    QString texto, motivo;
    if (!descargo_tipos_cambio(d, texto, motivo)) {
        mensaje_error(QStringLiteral("No se pudieron descargar los tipos de cambio del ") + d.toString(QStringLiteral("dd/MM/yyyy"))
                      + QStringLiteral(".\n") + motivo
                      + QStringLiteral("\nMientras tanto, los tipos de cambio se pueden escribir a mano."));
        return;
    }
    // Taken by copy because the value is rewritten for display before use. The four dollar names
    // are the same ones salvo_tipos stores under; other names are looked up among the currencies,
    // and one without a row is ignored.
    for (TTipoDescargado t : leo_tipos_descargados(texto)) {
        t.valor = numero_c_para_mostrar(t.valor);
        if (t.nombre == QLatin1String("CompraB"))
            compra_b->setText(t.valor);
        else if (t.nombre == QLatin1String("VentaB"))
            venta_b->setText(t.valor);
        else if (t.nombre == QLatin1String("Compra"))
            dolarcompra->setText(t.valor);
        else if (t.nombre == QLatin1String("Venta"))
            dolarventa->setText(t.valor);
        else
            for (int i = arbitrajes->rowCount() - 1; i >= 0; --i)
                if (arbitrajes->item(i, 0)->text() == t.nombre) {
                    // The search runs from the last row up and stops at the first match, so of two
                    // rows with the same name the lower one gets the value.
                    arbitrajes->item(i, 1)->setText(t.valor);
                    break;
                }
    }
}

bool Tcambios::salvo_tipos_ventana()
{
    // a value still being typed in the grid counts
    // (the editor hands its text over when it loses the focus)
    if (QWidget* editor = QApplication::focusWidget(); editor && editor != arbitrajes && arbitrajes->isAncestorOf(editor))
        boton->setFocus();
    // Read after the focus has moved, so that the text of an open cell editor is already in its
    // item.
    TTextosTipos x{dolarcompra->text(), dolarventa->text(), compra_b->text(), venta_b->text(), {}};
    for (int i = 0; i < arbitrajes->rowCount(); ++i)
        x.arbitrajes.append({arbitrajes->item(i, 0)->text(), arbitrajes->item(i, 1)->text()});
    // Two kinds of failure are kept apart: guardo returning false means the storing itself failed,
    // while r carries a value the checks refused. r lives outside the lambda to survive the call.
    TResultadoTipos r;
    if (!guardo(QStringLiteral("Tcambios"), QStringLiteral("Error al grabar los tipos de cambio"),
                [&] { r = salvo_tipos(tipos_, f, x); }))
        return false;
    if (!r.mensaje.isEmpty()) {
        mensaje_error(r.mensaje);
        switch (r.campo) {
        case TCampoTipos::Compra: dolarcompra->setFocus(); break;
        case TCampoTipos::Venta: dolarventa->setFocus(); break;
        case TCampoTipos::CompraB: compra_b->setFocus(); break;
        case TCampoTipos::VentaB: venta_b->setFocus(); break;
        case TCampoTipos::Arbitraje:
            arbitrajes->setFocus();
            // fila can be used directly as a grid row because x.arbitrajes was filled one entry
            // per row, in order.
            arbitrajes->setCurrentCell(r.fila, 1);
            break;
        default: break;
        }
        return false;
    }
    // Returns to the first stage, ready for another date. After a failure this point is not
    // reached: the rates stay open with what was typed.
    marco_sin_cambios(this);
    tipos->hide();
    adjustSize();
    boton->setText(QStringLiteral("&Definir"));
    fecha->setEnabled(true);
    spin->setEnabled(true);
    fecha->setFocus();
    return true;
}

} // namespace korvanda
