/*
 * Edits one goods line of a declaration together with the list of stock or manifest associations
 * it draws on. The line is reached through the global g::ds_linea, which the opener sets before
 * calling cargo_form to fill the catalogs and fields. Field values stay in the widgets until
 * BitBtn1Click has checked them all and copies them to the line. Associations work differently:
 * the list's menu acts directly on the line's own collection, and cargo_asociaciones then rebuilds
 * the rows and, while there are any, the package and weight totals. Row number and collection
 * index are taken as the same thing throughout.
 */
#include "ds_frmlinea.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "abridores.h"
#include "cg_lugares.h"
#include "cou_cliente.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_formmanif.h"
#include "ds_frmstock.h"
#include "ds_reglas.h"
#include "obj_Bultos.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace g {
// Not owned by the dialog. The handlers read it anew on each call and some hold it across a nested
// exec, so it must stay on the same line while the dialog is open. Null is allowed: the handlers
// then leave without touching a line.
__ds_linea* ds_linea = nullptr;
}

static QComboBox* lista(QWidget* padre, const char* nombre, bool ordenada)
{
    auto* c = control<QComboBox>(padre, nombre);
    if (ordenada)
        c->setInsertPolicy(QComboBox::InsertAlphabetically);
    // Width follows the minimum length set below and not the longest entry, so a long catalog name
    // does not stretch the whole dialog.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(12);
    return c;
}

// Builds the widgets and loads the catalogs that do not depend on the line. Clients, places and
// the line's values wait for cargo_form, which the opener has to call. The declaration is held by
// reference and must outlive the dialog.
Tds_frmlinea::Tds_frmlinea(__ds_cabezal& ds, QWidget* parent) : QDialog(parent), ds_(ds)
{
    setObjectName(QStringLiteral("ds_frmlinea"));
    setWindowTitle(QStringLiteral("Linea de Mercaderia"));
    auto* v = new QVBoxLayout(this);
    auto* gr = new QGridLayout;
    bultos = control<QLineEdit>(this, "bultos");
    bruto = control<QLineEdit>(this, "bruto");
    bultos->setAlignment(Qt::AlignRight);
    bruto->setAlignment(Qt::AlignRight);
    tipo_bulto = lista(this, "tipo_bulto", true);
    cod_bulto = lista(this, "cod_bulto", true);
    cod_bulto->setMinimumContentsLength(4);
    consignatario = lista(this, "consignatario", true);
    marcas = control<QLineEdit>(this, "marcas");
    marcas->setMaxLength(60);
    // QLineEdit has no double-click signal, so eventFilter catches the event and calls
    // marcasDblClick.
    marcas->installEventFilter(this);
    descripcion = control<QLineEdit>(this, "descripcion");
    descripcion->setMaxLength(85);
    puerto_embarque = lista(this, "puerto_embarque", false);
    puerto_destino = lista(this, "puerto_destino", false);
    puerto_descarga = lista(this, "puerto_descarga", false);
    btnEmbarque = control<QToolButton>(this, "btnEmbarque");
    btnDestino = control<QToolButton>(this, "btnDestino");
    btnDescarga = control<QToolButton>(this, "btnDescarga");
    pais_destino = lista(this, "pais_destino", true);
    ncm = control<QLineEdit>(this, "ncm");
    valor = control<QLineEdit>(this, "valor");
    valor->setAlignment(Qt::AlignRight);
    moneda = lista(this, "moneda", true);

    int f = 0;
    // Adds one grid row: label in column 0, field in column 1 and an optional companion in column
    // 2. The counter f is captured by reference and moves on with each call, so the order of the
    // calls is the order on screen.
    auto fila = [&](const QString& texto, QWidget* w, QWidget* extra = nullptr) {
        gr->addWidget(etiqueta(this, texto, w), f, 0);
        gr->addWidget(w, f, 1);
        if (extra)
            gr->addWidget(extra, f, 2);
        ++f;
    };
    fila(QStringLiteral("Cant. &Bultos:"), bultos);
    fila(QStringLiteral("&Peso Bruto:"), bruto);
    fila(QStringLiteral("&Tipo :"), tipo_bulto, cod_bulto);
    fila(QStringLiteral("&Consignatario:"), consignatario);
    fila(QStringLiteral("&Marcas y Numeros:"), marcas);
    fila(QStringLiteral("M&ercaderia:"), descripcion);
    // Each button goes beside the combo it serves; the texts are narrow literals, hence the
    // fromUtf8 when the row is added.
    for (auto [b, c, t] : {std::tuple{btnEmbarque, puerto_embarque, "Embar&que:"},
                           std::tuple{btnDestino, puerto_destino, "&Destino:"},
                           std::tuple{btnDescarga, puerto_descarga, "Desca&rga:"}}) {
        b->setText(QStringLiteral("Nuevo"));
        b->setToolTip(QStringLiteral("Nuevo"));
        fila(QString::fromUtf8(t), c, b);
    }
    fila(QStringLiteral("Pai&s Dest:"), pais_destino);
    fila(QStringLiteral("&N.C.M:"), ncm);
    fila(QStringLiteral("&Valor:"), valor);
    fila(QStringLiteral("M&oneda:"), moneda);
    gr->setColumnStretch(1, 1);
    v->addLayout(gr);

    asociaciones = control<QTreeWidget>(this, "asociaciones");
    asociaciones->setHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Numero"), QStringLiteral("Acción")});
    asociaciones->setRootIsDecorated(false);
    asociaciones->setEditTriggers(QAbstractItemView::NoEditTriggers);
    asociaciones->setSelectionBehavior(QAbstractItemView::SelectRows);
    asociaciones->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(etiqueta(this, QStringLiteral("&Asociaciones"), asociaciones));
    v->addWidget(asociaciones, 1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu* agregar = PopupMenu1->addMenu(QStringLiteral("Agregar"));
    agregar->addAction(QStringLiteral("Desde Conocimiento"), this, &Tds_frmlinea::DesdeConocimiento1Click);
    agregar->addAction(QStringLiteral("Desde Stock"), this, &Tds_frmlinea::DesdeStock1Click);
    PopupMenu1->addAction(QStringLiteral("Modificar"), this, &Tds_frmlinea::Modificar1Click);
    PopupMenu1->addAction(QStringLiteral("Eliminar"), this, &Tds_frmlinea::Eliminar1Click);
    PopupMenu1->addSeparator();
    QMenu* marcar = PopupMenu1->addMenu(QStringLiteral("Marcar como"));
    marcar->addAction(QStringLiteral("Alta"), this, &Tds_frmlinea::Alta1Click);
    marcar->addAction(QStringLiteral("Modificación"), this, &Tds_frmlinea::Modificacin1Click);
    // For a scroll area the requested point is in viewport coordinates. Mapping it from the tree
    // itself would put the menu off by the height of the header.
    connect(asociaciones, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(asociaciones->viewport()->mapToGlobal(p)); });
    // The signal's item and column are dropped; Modificar1Click asks the tree for the chosen row,
    // as it does when called from the menu.
    connect(asociaciones, &QTreeWidget::itemDoubleClicked, this, &Tds_frmlinea::Modificar1Click);

    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &Tds_frmlinea::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(tipo_bulto, &QComboBox::currentIndexChanged, this, &Tds_frmlinea::tipo_bultoChange);
    connect(cod_bulto, &QComboBox::currentIndexChanged, this, &Tds_frmlinea::cod_bultoChange);
    connect(btnEmbarque, &QToolButton::clicked, this, &Tds_frmlinea::btnEmbarqueClick);
    connect(btnDestino, &QToolButton::clicked, this, &Tds_frmlinea::btnDestinoClick);
    connect(btnDescarga, &QToolButton::clicked, this, &Tds_frmlinea::btnDescargaClick);
    // Without an opener for the places window the three buttons could do nothing, so they are
    // disabled and their tooltip says why.
    if (!abridores().elijo_lugar)
        for (QToolButton* b : {btnEmbarque, btnDestino, btnDescarga}) {
            b->setEnabled(false);
            b->setToolTip(QStringLiteral("La ventana de lugares no está disponible"));
        }
    // FormCreate
    if (g::monedas)
        g::monedas->cargo_combo(moneda);
    if (g::paises)
        g::paises->cargo_combo(pais_destino);
    if (g::bultos) {
        g::bultos->cargo_combo_nombre(tipo_bulto, false);
        g::bultos->cargo_combo_codigo(cod_bulto, false);
    }
    resize(640, 640);
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, BitBtn1);
}

bool Tds_frmlinea::eventFilter(QObject* o, QEvent* e)
{
    // The event is only observed: it still goes to the base class and then to the box, so the
    // usual double-click selection keeps working.
    if (o == marcas && e->type() == QEvent::MouseButtonDblClick)
        marcasDblClick();
    return QDialog::eventFilter(o, e);
}

// Fills the combos first, even when there is no line, and then shows the line in them. The order
// matters, since a value can only be selected in a combo that already holds its entries.
void Tds_frmlinea::cargo_form()
{
    __ds_linea* l = g::ds_linea;
    if (g::cliente_ds)
        g::cliente_ds->cargo_combo(consignatario);
    for (QComboBox* c : {puerto_embarque, puerto_destino, puerto_descarga})
        if (g::lugares)
            g::lugares->cargo_combo(c);
    if (!l)
        return;
    bultos->setText(numero_para_mostrar(l->CntBul, 3));
    bruto->setText(numero_para_mostrar(l->PesBru, 3));
    valor->setText(numero_para_mostrar(l->valor, 2));
    // Clearing to -1 fires the change handlers, but both return at once on a negative index, so
    // neither combo disturbs the other.
    tipo_bulto->setCurrentIndex(-1);
    cod_bulto->setCurrentIndex(-1);
    if (g::bultos) {
        // Both combos are set from the same stored code. With signals on, selecting the name would
        // make tipo_bultoChange move the code combo, and the other way round.
        const QSignalBlocker b1(tipo_bulto), b2(cod_bulto);
        selecciono_combo_texto(g::bultos->doy_nombre(l->TpoBul), tipo_bulto);
        selecciono_combo_texto(l->TpoBul, cod_bulto);
    }
    consignatario->setCurrentIndex(-1);
    for (int i = 0; i < consignatario->count(); ++i)
        if (consignatario->itemText(i).startsWith(l->NbCons + QStringLiteral(" (")) && !l->NbCons.isEmpty()) {
            consignatario->setCurrentIndex(i);
            break;
        }
    selecciono_combo_texto(l->PuerEmb, puerto_embarque);
    selecciono_combo_texto(l->PuerDestino, puerto_destino);
    selecciono_combo_texto(l->PuerDescarga, puerto_descarga);
    if (g::paises)
        selecciono_combo_texto(g::paises->doy_nombre(l->PaisDestino), pais_destino);
    if (g::monedas)
        selecciono_combo_texto(g::monedas->doy_nombre(l->moneda), moneda);
    marcas->setText(l->Marcas);
    descripcion->setText(l->Descripcion);
    ncm->setText(l->ncm);
    // Comes after the line's own port has been selected, so for this customs code the fixed place
    // takes precedence over the stored one.
    if (ds_.CodAdu == 14)
        selecciono_combo_texto(QStringLiteral("UY NVP"), puerto_embarque);
    // Only these three treatments let the user type packages and weight. In the others the boxes
    // are read-only and BitBtn1Click demands at least one association to supply the totals.
    const bool editable = ds_.TpoTmt == QLatin1String("Z") || ds_.TpoTmt == QLatin1String("G") ||
                          ds_.TpoTmt == QLatin1String("S");
    for (QLineEdit* e : {bultos, bruto})
        solo_lectura(e, !editable, QStringLiteral("Se toma de las asociaciones de la linea (menu de la lista Asociaciones)"));
    // Has to come last: when there are associations their totals replace the CntBul and PesBru
    // shown above. A line stored with 10 packages whose associations add up to 12 shows 12.
    cargo_asociaciones();
}

// Rebuilds the rows in collection order, one per association. The other handlers use the row
// number as the index into l->asociaciones, so sorting or filtering the tree would make them act
// on the wrong association.
void Tds_frmlinea::cargo_asociaciones()
{
    asociaciones->clear();
    __ds_linea* l = g::ds_linea;
    if (!l)
        return;
    for (int j = 0; j < l->asociaciones->Count(); ++j) {
        const __ds_asociacion* a = l->asociaciones->GetItem(j);
        // Any mark other than "A" or "M", the empty one included, shows as without operation.
        const QString accion = a->tipo_reg == QLatin1String("A")   ? QStringLiteral("Alta")
                               : a->tipo_reg == QLatin1String("M") ? QStringLiteral("Modificación")
                                                                   : QStringLiteral("Sin Operación");
        // Type 1 is stock and every other value is treated as manifest, the same split
        // abro_asociacion makes. The cast picks the integer form of QString::number, which prints
        // 1234567 in full where the double form would give 1.23457e+06.
        agrego_fila(asociaciones, a->tipo == 1 ? QStringLiteral("MOV. STOCK") : QStringLiteral("MANIFIESTO"),
                    {a->tipo == 1 ? QString::number(qint64(a->nro_stock)) : a->numero_manif, accion});
    }
    // With no associations the boxes are left as they are, so a total typed in an editable line is
    // not overwritten with zero.
    if (l->asociaciones->Count() > 0) {
        double b = 0, p = 0;
        sumo_asociaciones(*l, b, p);
        bultos->setText(numero_para_mostrar(b, 3));
        bruto->setText(numero_para_mostrar(p, 3));
    }
}

void Tds_frmlinea::BitBtn1Click()
{
    // May be null; the checks still run then, and the dialog closes as accepted with nothing to
    // copy to.
    __ds_linea* l = g::ds_linea;
    // Every check before anything is copied: a refused line keeps what it had.
    // packages and weight that take no keys are the associations' sums: none
    // yet is what the user has to mend, in the list and not in the box
    if (bultos->isReadOnly() && (!l || l->asociaciones->Count() == 0))
        return rechazo_campo(QStringLiteral("Debe declarar Asociaciones de cargas a afectar: la cantidad de bultos y el "
                                            "peso bruto de la linea se toman de ellas (menu de la lista Asociaciones)"),
                             asociaciones);
    const double cnt = numero_o_cero(bultos->text());
    // Written as a negated comparison so that a NaN is refused too, along with zero and negative
    // numbers.
    if (!(cnt > 0))
        return rechazo_campo("Cantidad de Bultos incorrecta", bultos);
    const double peso = numero_o_cero(bruto->text());
    if (!(peso > 0))
        return rechazo_campo("Peso bruto incorrecto", bruto);
    // The stored value is the code, so it is the code combo that is read, although a refusal sends
    // the user to the name combo beside it.
    const QString tpo = cod_bulto->currentIndex() >= 0 ? cod_bulto->currentText().trimmed() : QString();
    if (tpo.isEmpty())
        return rechazo_campo("Debe declarar tipo de bulto", tipo_bulto);
    if (marcas->text().trimmed().isEmpty())
        return rechazo_campo("Debe declarar las marcas y numeros", marcas);
    if (descripcion->text().trimmed().isEmpty())
        return rechazo_campo("Debe declarar descripcion de mercaderia", descripcion);
    // The value is optional: a blank box leaves 0, but text that is there must read as a number.
    double importe = 0;
    if (!valor->text().trimmed().isEmpty() && !leo_numero(valor->text(), importe))
        return rechazo_campo("Valor incorrecto", valor);
    // Catches the lines with editable totals, which pass the first check without associations,
    // when their treatment still requires them.
    if (l && g::ds_tipos_operacion && g::ds_tipos_operacion->lleva_asociacion(ds_.TpoTmt) && l->asociaciones->Count() == 0)
        return rechazo_campo("Debe declarar Asociaciones de cargas a afectar", descripcion);
    if (!l)
        return accept();
    l->CntBul = cnt;
    l->PesBru = peso;
    l->TpoBul = tpo;
    // An invalid QVariant stands for no choice. The item's data is the client's id, and cargo
    // loads that client into the shared g::cliente_ds, from which the document and name are copied
    // at once. If no client is loaded, the text of the combo serves as the name.
    const QVariant cod = consignatario->currentIndex() >= 0 ? consignatario->currentData() : QVariant();
    if (cod.isValid() && g::cliente_ds && g::cliente_ds->cargo(cod.toInt())) {
        l->DTDCons = g::cliente_ds->tipo_doc;
        l->NDCons = g::cliente_ds->nro_doc;
        l->NbCons = g::cliente_ds->nombre;
    } else {
        l->NbCons = consignatario->currentText();
    }
    l->Marcas = marcas->text();
    l->Descripcion = descripcion->text();
    // The combos show places by text and the line keeps codes, so each is translated back through
    // the catalog. Without the catalog the line keeps the codes it had.
    if (g::lugares) {
        l->PuerEmb = g::lugares->doy_cod_lugar(puerto_embarque->currentText());
        l->PuerDestino = g::lugares->doy_cod_lugar(puerto_destino->currentText());
        l->PuerDescarga = g::lugares->doy_cod_lugar(puerto_descarga->currentText());
    }
    // No country chosen is stored as 0; the currency below follows the same rule. A missing
    // catalog leaves the stored code alone.
    if (g::paises)
        l->PaisDestino = pais_destino->currentIndex() >= 0 ? g::paises->doy_codigo(pais_destino->currentText()) : 0;
    // Keeps at most the first ten characters; the box itself sets no limit.
    l->ncm = ncm->text().left(10);
    l->valor = importe;
    if (g::monedas)
        l->moneda = moneda->currentIndex() >= 0 ? g::monedas->doy_codigo(moneda->currentText()) : 0;
    // alta starts as true, so the opener must set it to false for a line that already existed or
    // it will be marked "A" again.
    l->TipoReg = alta ? QStringLiteral("A") : QStringLiteral("M");
    accept();
}

// Keeps the code combo in step with the name combo; cod_bultoChange does the reverse. The blocker
// on the other combo stops the two from calling each other back, and a negative index leaves the
// partner as it is.
void Tds_frmlinea::tipo_bultoChange()
{
    if (!g::bultos || tipo_bulto->currentIndex() < 0)
        return;
    const QSignalBlocker b(cod_bulto);
    selecciono_combo_texto(g::bultos->doy_codigo(tipo_bulto->currentText()), cod_bulto);
}

void Tds_frmlinea::cod_bultoChange()
{
    if (!g::bultos || cod_bulto->currentIndex() < 0)
        return;
    const QSignalBlocker b(tipo_bulto);
    selecciono_combo_texto(g::bultos->doy_nombre(cod_bulto->currentText()), tipo_bulto);
}

void Tds_frmlinea::marcasDblClick()
{
    // Offers the standard text for goods without marks or numbers, and only in an empty box, so
    // typed marks are never replaced.
    if (marcas->text().isEmpty())
        marcas->setText(QStringLiteral("S/M - S/N"));
}

// The three place handlers differ only in the combo passed as target; each also passes the full
// set, so another place combo would have to be added to all three calls.
void Tds_frmlinea::btnEmbarqueClick()
{
    agrego_lugar(this, puerto_embarque, {puerto_embarque, puerto_destino, puerto_descarga}, false);
}

void Tds_frmlinea::btnDestinoClick()
{
    agrego_lugar(this, puerto_destino, {puerto_embarque, puerto_destino, puerto_descarga}, false);
}

void Tds_frmlinea::btnDescargaClick()
{
    agrego_lugar(this, puerto_descarga, {puerto_embarque, puerto_destino, puerto_descarga}, false);
}

void Tds_frmlinea::DesdeConocimiento1Click()
{
    __ds_linea* l = g::ds_linea;
    if (!l)
        return;
    // The association joins the line before its dialog opens, so the dialog has a real record to
    // fill. Any result but Accepted takes it out again, and as the new one is the last, Count() -
    // 1 is its index.
    __ds_asociacion* a = l->asociaciones->add();
    a->tipo_reg = QStringLiteral("A");
    Tds_formmanif d(ds_, this);
    d.item = a;
    d.cargo_form();
    if (d.exec() != QDialog::Accepted)
        l->asociaciones->Delete(l->asociaciones->Count() - 1);
    cargo_asociaciones();
}

void Tds_frmlinea::DesdeStock1Click()
{
    __ds_linea* l = g::ds_linea;
    if (!l)
        return;
    // Proposes the depot of the first association for the new one. It is read before add(),
    // because on an empty list item 0 would afterwards be the new, blank record.
    const QString depo = l->asociaciones->Count() > 0 ? l->asociaciones->GetItem(0)->cod_depo : QString();
    __ds_asociacion* a = l->asociaciones->add();
    a->tipo_reg = QStringLiteral("A");
    a->cod_depo = depo;
    Tds_frmstock d(ds_, this);
    d.item = a;
    // Needs item set first, since it takes the proposed depot from it.
    d.cargo_form();
    if (d.exec() != QDialog::Accepted)
        l->asociaciones->Delete(l->asociaciones->Count() - 1);
    cargo_asociaciones();
}

// Opens an existing association for change. The dialog gets the record itself and not a copy, so
// the result of exec is not looked at; the rows and totals are simply rebuilt afterwards.
void Tds_frmlinea::abro_asociacion(int fila)
{
    __ds_linea* l = g::ds_linea;
    // The tree gives -1 for an item it does not hold at top level, hence the lower bound.
    if (!l || fila < 0 || fila >= l->asociaciones->Count())
        return;
    __ds_asociacion* a = l->asociaciones->GetItem(fila);
    if (a->tipo == 1) {
        Tds_frmstock d(ds_, this);
        d.item = a;
        d.muestro_item();
        d.exec();
    } else {
        Tds_formmanif d(ds_, this);
        d.item = a;
        d.muestro_item();
        d.exec();
    }
    cargo_asociaciones();
}

void Tds_frmlinea::Modificar1Click()
{
    if (QTreeWidgetItem* f = fila_elegida(asociaciones))
        abro_asociacion(asociaciones->indexOfTopLevelItem(f));
}

void Tds_frmlinea::Eliminar1Click()
{
    __ds_linea* l = g::ds_linea;
    QTreeWidgetItem* f = fila_elegida(asociaciones);
    if (!l || !f)
        return;
    // The index must be taken while the row is still in the tree. Deleting the item below also
    // removes it from the tree, which keeps the remaining rows aligned with the collection.
    const int i = asociaciones->indexOfTopLevelItem(f);
    l->asociaciones->Delete(i);
    delete f;
}

void Tds_frmlinea::Alta1Click()
{
    __ds_linea* l = g::ds_linea;
    // Changes only the mark of the association, in memory; the rebuild then shows the new action.
    // Modificacin1Click does the same with "M".
    if (QTreeWidgetItem* f = fila_elegida(asociaciones); l && f)
        l->asociaciones->GetItem(asociaciones->indexOfTopLevelItem(f))->tipo_reg = QStringLiteral("A");
    cargo_asociaciones();
}

void Tds_frmlinea::Modificacin1Click()
{
    __ds_linea* l = g::ds_linea;
    if (QTreeWidgetItem* f = fila_elegida(asociaciones); l && f)
        l->asociaciones->GetItem(asociaciones->indexOfTopLevelItem(f))->tipo_reg = QStringLiteral("M");
    cargo_asociaciones();
}

} // namespace korvanda
