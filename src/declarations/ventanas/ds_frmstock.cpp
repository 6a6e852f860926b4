/*
 * Edits a stock association: depot, stock number, year, packages, weight and its containers. The
 * opener sets item and then calls cargo_form for a new record or muestro_item for an existing one.
 * The depot appears in two combos, by name and by code, each of which follows the other. The
 * fields reach item only when BitBtn1Click has passed every check, while the container list is
 * handled by conts_, which is given item directly.
 */
#include "ds_frmstock.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ds_cabezal.h"
#include "ds_cont_asoc.h"
#include "ds_reglas.h"
#include "ob_recintos.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

// The declaration is held by reference and must outlive the dialog; its CodAdu picks which depots
// the two combos offer.
Tds_frmstock::Tds_frmstock(__ds_cabezal& ds, QWidget* parent) : QDialog(parent), ds_(ds)
{
    setObjectName(QStringLiteral("ds_frmstock"));
    setWindowTitle(QStringLiteral("Stock"));
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    depo = control<QComboBox>(this, "depo");
    // a premises' name reads whole ("AEROPUERTO INTERNACIONAL DE CARRASCO")
    depo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    depo->setMinimumContentsLength(36);
    coddepo = control<QComboBox>(this, "coddepo");
    nro_stock = control<QLineEdit>(this, "nro_stock");
    // The number is read through a double, which holds any whole number of 15 digits exactly; a
    // longer limit could lose digits.
    nro_stock->setMaxLength(15);
    ano_mov = control<QLineEdit>(this, "ano_mov");
    pongo_mascara(ano_mov, mascara_qt(QStringLiteral("!0000;1;_")), QStringLiteral("El año lleva solo dígitos (por ejemplo 2024)."));
    bultos = control<QLineEdit>(this, "bultos");
    bruto = control<QLineEdit>(this, "bruto");
    auto* d = new QHBoxLayout;
    d->addWidget(depo, 1);
    d->addWidget(coddepo);
    f->addRow(etiqueta(this, QStringLiteral("&Deposito Origen:"), depo), d);
    f->addRow(etiqueta(this, QStringLiteral("&Nro Stock:"), nro_stock), nro_stock);
    f->addRow(etiqueta(this, QStringLiteral("&Año Mov.:"), ano_mov), ano_mov);
    f->addRow(etiqueta(this, QStringLiteral("Cant. &Bultos:"), bultos), bultos);
    f->addRow(etiqueta(this, QStringLiteral("&Peso Bruto:"), bruto), bruto);
    v->addLayout(f);
    contenedores = control<QTreeWidget>(this, "contenedores");
    contenedores->setHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Operacion")});
    contenedores->setColumnWidth(0, 150);
    contenedores->setRootIsDecorated(false);
    contenedores->setSelectionMode(QAbstractItemView::ExtendedSelection);
    contenedores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    contenedores->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(etiqueta(this, QStringLiteral("C&ontenedores"), contenedores));
    v->addWidget(contenedores);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("Agregar"), this, &Tds_frmstock::Agregar2Click);
    PopupMenu1->addAction(QStringLiteral("Nuevo"), this, &Tds_frmstock::Nuevo1Click);
    PopupMenu1->addSeparator();
    QMenu* marcar = PopupMenu1->addMenu(QStringLiteral("Marcar Como"));
    marcar->addAction(QStringLiteral("Alta"), this, &Tds_frmstock::Alta1Click);
    marcar->addAction(QStringLiteral("Sin Operacion"), this, &Tds_frmstock::SinOperacion1Click);
    marcar->addAction(QStringLiteral("Baja"), this, &Tds_frmstock::Eliminado1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Eliminar"), this, &Tds_frmstock::Eliminar1Click);
    connect(contenedores, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(contenedores->viewport()->mapToGlobal(p)); });
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &Tds_frmstock::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(depo, &QComboBox::currentIndexChanged, this, &Tds_frmstock::depoChange);
    connect(coddepo, &QComboBox::currentIndexChanged, this, &Tds_frmstock::coddepoChange);
    // Works on the tree built above, so it must be created after it and before any list is loaded.
    conts_ = std::make_unique<TContenedoresAsoc>(ds_, contenedores);
    // FormCreate
    if (g::recintos_ds) {
        g::recintos_ds->cargo_combo(depo, ds_.CodAdu, false);
        g::recintos_ds->cargo_combo_codigo(coddepo, ds_.CodAdu);
    }
    marco_catalogo_vacio(depo, QStringLiteral("recintos"), QStringLiteral("RECINTOS"));
    marco_catalogo_vacio(coddepo, QStringLiteral("recintos"), QStringLiteral("RECINTOS"));
    // A combo filled from empty selects its first entry, which would pass for a chosen depot. Both
    // need resetting, because depoChange ignores a negative index and does not pass the reset on.
    depo->setCurrentIndex(-1);
    coddepo->setCurrentIndex(-1);
    // The current year is the default for a new movement: cargo_form leaves it alone and
    // muestro_item replaces it.
    ano_mov->setText(QString::number(QDate::currentDate().year()));
    resize(440, 480);
    cuido_cambios(this, BitBtn1);
}

// Defined here, where ds_cont_asoc.h is included, because conts_ can only delete a complete
// TContenedoresAsoc.
Tds_frmstock::~Tds_frmstock() = default;

void Tds_frmstock::selecciono_deposito(const QString& cod_depo)
{
    bool ok = false;
    const int cod = cod_depo.trimmed().toInt(&ok);
    // Codes are listed right-aligned in four places, so "12" is looked up as "  12". Text that is
    // not a number is looked up as 0, and a code not found gives -1, no choice. Only the code
    // combo is set; its change signal brings the name along through coddepoChange.
    coddepo->setCurrentIndex(coddepo->findText(QStringLiteral("%1").arg(ok ? cod : 0, 4)));
}

void Tds_frmstock::cargo_form()
{
    nro_stock->clear();
    bultos->clear();
    bruto->clear();
    if (item)
        selecciono_deposito(item->cod_depo);
    // With a depot already proposed, the stock number is the first thing left to type.
    if (depo->currentIndex() >= 0)
        nro_stock->setFocus();
    cargar_lista();
}

void Tds_frmstock::muestro_item()
{
    if (!item)
        return;
    nro_stock->setText(QString::number(qint64(item->nro_stock)));
    selecciono_deposito(item->cod_depo);
    // Pads with zeros to the four digits of the box: 987 becomes "0987".
    ano_mov->setText(QStringLiteral("%1").arg(item->ano_mov, 4, 10, QLatin1Char('0')));
    bultos->setText(numero_para_mostrar(item->cant_bultos, 3));
    bruto->setText(numero_para_mostrar(item->bruto, 3));
    cargar_lista();
}

void Tds_frmstock::cargar_lista()
{
    conts_->cargar_lista(item);
}

void Tds_frmstock::depoChange()
{
    if (!g::recintos_ds || depo->currentIndex() < 0)
        return;
    // Without the blocker, setting the code would call coddepoChange, which would set the name
    // again.
    const QSignalBlocker b(coddepo);
    coddepo->setCurrentIndex(coddepo->findText(QStringLiteral("%1").arg(g::recintos_ds->doy_codigo(depo->currentText()), 4)));
}

void Tds_frmstock::coddepoChange()
{
    if (!g::recintos_ds || coddepo->currentIndex() < 0)
        return;
    const QSignalBlocker b(depo);
    // The entry is padded, so "  12" is trimmed and read as 12 before the name is looked up.
    selecciono_combo_texto(g::recintos_ds->doy_nombre(coddepo->currentText().trimmed().toInt()), depo);
}

// Every refusal returns before item is touched, so a rejected or cancelled dialog leaves these
// fields of the record as they were.
void Tds_frmstock::BitBtn1Click()
{
    if (depo->currentIndex() < 0)
        return rechazo_campo("Debe indicar Deposito de Carga", depo);
    const double stock = numero_o_cero(nro_stock->text());
    if (!(stock > 0))
        return rechazo_campo("Debe indicar numero de Stock del deposito", nro_stock);
    if (ano_mov->text().trimmed().isEmpty())
        return rechazo_campo("Debe indicar año del mov. de stock", ano_mov);
    const double b = numero_o_cero(bultos->text());
    if (!(b > 0))
        return rechazo_campo("Cantidad de Bultos incorrecta", bultos);
    const double p = numero_o_cero(bruto->text());
    if (!(p > 0))
        return rechazo_campo("Peso Bruto incorrecto", bruto);
    if (item) {
        // A stock association carries no manifest data, so these fields are overwritten with zeros
        // and single blanks, whatever the record held before.
        item->tipo_transporte = 0;
        item->tipo_manifiesto = 0;
        item->numero_manif = QStringLiteral(" ");
        item->cod_recinto = QStringLiteral(" ");
        item->arribo = QStringLiteral(" ");
        item->numero_conoc = QStringLiteral(" ");
        item->numero_linea = 0;
        // Stored without padding, "12" and not "  12"; selecciono_deposito pads it again when the
        // record is shown.
        item->cod_depo = g::recintos_ds ? QString::number(g::recintos_ds->doy_codigo(depo->currentText())) : QString();
        item->ano_mov = ano_mov->text().trimmed().toInt();
        item->nro_stock = stock;
        // When algunoBaja() holds, the association itself goes as a modification, replacing the
        // "A" a new one was given.
        if (item->algunoBaja())
            item->tipo_reg = QStringLiteral("M");
        // The value by which Tds_frmlinea recognises stock, both to label the row and to reopen it
        // in this dialog.
        item->tipo = 1;
        item->cant_bultos = b;
        item->bruto = p;
    }
    accept();
}

void Tds_frmstock::Agregar2Click()
{
    // Containers belong to an association, so without item there is nothing to add them to.
    if (item)
        conts_->agregar(this, item);
}

void Tds_frmstock::Nuevo1Click()
{
    if (item)
        conts_->nuevo(this, item);
}

// The three marks share one call and differ in the code: "A", empty for no operation, and "B".
// Only "B" passes true as the last argument.
void Tds_frmstock::Alta1Click()
{
    conts_->marco(item, QStringLiteral("A"), false);
}

void Tds_frmstock::SinOperacion1Click()
{
    conts_->marco(item, QString(), false);
}

void Tds_frmstock::Eliminado1Click()
{
    conts_->marco(item, QStringLiteral("B"), true);
}

// Separate from the "B" mark: this goes through elimino_stock and not through marco.
void Tds_frmstock::Eliminar1Click()
{
    conts_->elimino_stock(item);
}

} // namespace korvanda
