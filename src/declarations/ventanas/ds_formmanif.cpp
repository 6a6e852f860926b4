#include "ds_formmanif.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ds_cabezal.h"
#include "ds_cont_asoc.h"
#include "ds_reglas.h"
#include "ob_recintos.h"
#include "ob_tipotransp.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

Tds_formmanif::Tds_formmanif(__ds_cabezal& ds, QWidget* parent) : QDialog(parent), ds_(ds)
{
    setObjectName(QStringLiteral("ds_formmanif"));
    setWindowTitle(QStringLiteral("Manifiesto"));
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    tipo_manif = control<QComboBox>(this, "tipo_manif");
    tipo_manif->addItems({QStringLiteral("INGRESO"), QStringLiteral("EGRESO")});
    tipo_manif->setCurrentIndex(-1);
    nro_manif = control<QLineEdit>(this, "nro_manif");
    nro_manif->setMaxLength(8);
    fecha = control<QLineEdit>(this, "fecha");
    campo_fecha(fecha, QStringLiteral("!00/00/0000;1;_"));
    nro_conoc = control<QLineEdit>(this, "nro_conoc");
    nro_conoc->setMaxLength(25); // as long as its column
    mayusculas(nro_conoc);
    linea = control<QLineEdit>(this, "linea");
    linea->setMaxLength(4);
    dep_entr = control<QComboBox>(this, "dep_entr");
    tipo_trans = control<QComboBox>(this, "tipo_trans");
    bultos = control<QLineEdit>(this, "bultos");
    bruto = control<QLineEdit>(this, "bruto");
    f->addRow(etiqueta(this, QStringLiteral("Tipo &Manif:"), tipo_manif), tipo_manif);
    f->addRow(etiqueta(this, QStringLiteral("&Numero:"), nro_manif), nro_manif);
    f->addRow(etiqueta(this, QStringLiteral("&Fecha:"), fecha), fecha);
    f->addRow(etiqueta(this, QStringLiteral("&Conoc.:"), nro_conoc), nro_conoc);
    f->addRow(etiqueta(this, QStringLiteral("&Linea:"), linea), linea);
    f->addRow(etiqueta(this, QStringLiteral("&Recinto:"), dep_entr), dep_entr);
    f->addRow(etiqueta(this, QStringLiteral("&Tipo Transporte:"), tipo_trans), tipo_trans);
    f->addRow(etiqueta(this, QStringLiteral("Cant. &Bultos:"), bultos), bultos);
    f->addRow(etiqueta(this, QStringLiteral("&Peso Bruto:"), bruto), bruto);
    v->addLayout(f);
    contenedores = control<QTreeWidget>(this, "contenedores");
    contenedores->setHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Operación")});
    contenedores->setColumnWidth(0, 150);
    contenedores->setRootIsDecorated(false);
    contenedores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    contenedores->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(etiqueta(this, QStringLiteral("C&ontenedores"), contenedores));
    v->addWidget(contenedores);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("Agregar"), this, &Tds_formmanif::Agregar2Click);
    PopupMenu1->addAction(QStringLiteral("Nuevo"), this, &Tds_formmanif::Nuevo1Click);
    PopupMenu1->addSeparator();
    QMenu* marcar = PopupMenu1->addMenu(QStringLiteral("Marcar como"));
    marcar->addAction(QStringLiteral("Alta"), this, &Tds_formmanif::Alta1Click);
    marcar->addAction(QStringLiteral("Sin Operación"), this, &Tds_formmanif::SinOperacin1Click);
    marcar->addAction(QStringLiteral("Baja"), this, &Tds_formmanif::Baja1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Eliminar"), this, &Tds_formmanif::Eliminar1Click);
    connect(contenedores, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(contenedores->viewport()->mapToGlobal(p)); });
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &Tds_formmanif::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    conts_ = std::make_unique<TContenedoresAsoc>(ds_, contenedores);
    // FormCreate
    if (g::tipo_transporte_ds)
        g::tipo_transporte_ds->cargo_combo(tipo_trans);
    if (g::recintos_ds)
        g::recintos_ds->cargo_combo(dep_entr, ds_.CodAdu, false);
    marco_catalogo_vacio(tipo_trans, QStringLiteral("tipos de transporte"), QStringLiteral("TIPO_DOC"));
    marco_catalogo_vacio(dep_entr, QStringLiteral("recintos"), QStringLiteral("RECINTOS"));
    resize(440, 560);
    cuido_cambios(this, BitBtn1);
}

Tds_formmanif::~Tds_formmanif() = default;

void Tds_formmanif::cargo_form()
{
    nro_conoc->clear();
    linea->clear();
    bultos->clear();
    bruto->clear();
    cargar_lista();
}

void Tds_formmanif::muestro_item()
{
    if (!item)
        return;
    nro_manif->setText(item->numero_manif);
    nro_conoc->setText(item->numero_conoc);
    tipo_manif->setCurrentIndex(item->tipo_manifiesto >= 0 && item->tipo_manifiesto < 2 ? item->tipo_manifiesto : -1);
    if (g::tipo_transporte_ds)
        selecciono_combo_texto(g::tipo_transporte_ds->doy_nombre(item->tipo_transporte), tipo_trans);
    const QDate d = QDate::fromString(item->arribo.trimmed(), QStringLiteral("yyyyMMdd"));
    fecha->setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    if (g::recintos_ds)
        selecciono_combo_texto(g::recintos_ds->doy_nombre(item->cod_recinto.trimmed().toInt()), dep_entr);
    linea->setText(QString::number(item->numero_linea));
    bultos->setText(numero_para_mostrar(item->cant_bultos, 3));
    bruto->setText(numero_para_mostrar(item->bruto, 3));
    cargar_lista();
}

void Tds_formmanif::cargar_lista()
{
    conts_->cargar_lista(item);
}

void Tds_formmanif::BitBtn1Click()
{
    if (tipo_manif->currentIndex() < 0)
        return rechazo_campo("Debe seleccionar tipo de Manifiesto", tipo_manif);
    if (nro_manif->text().trimmed().isEmpty())
        return rechazo_campo("Debe indicar numero de Manifiesto", nro_manif);
    const QDate d = QDate::fromString(fecha->text(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return rechazo_campo("Fecha de Manifiesto invalida", fecha);
    if (nro_conoc->text().trimmed().isEmpty())
        return rechazo_campo("Debe indicar numero de Conocimiento", nro_conoc);
    bool ok = false;
    const int nlinea = linea->text().trimmed().toInt(&ok);
    if (!ok || nlinea == 0)
        return rechazo_campo("Debe indicar numero de Linea", linea);
    const double b = numero_o_cero(bultos->text());
    if (!(b > 0))
        return rechazo_campo("Cantidad de Bultos incorrecta", bultos);
    const double p = numero_o_cero(bruto->text());
    if (!(p > 0))
        return rechazo_campo("Peso Bruto incorrecto", bruto);
    if (item) {
        item->tipo_transporte = g::tipo_transporte_ds ? g::tipo_transporte_ds->doy_codigo(tipo_trans->currentText()) : 0;
        item->tipo_manifiesto = tipo_manif->currentIndex();
        item->numero_manif = nro_manif->text();
        item->cod_recinto = g::recintos_ds ? QString::number(g::recintos_ds->doy_codigo(dep_entr->currentText())) : QString();
        item->arribo = d.toString(QStringLiteral("yyyyMMdd"));
        item->numero_conoc = nro_conoc->text();
        item->numero_linea = nlinea;
        item->cod_depo = QStringLiteral(" ");
        item->ano_mov = 0;
        item->nro_stock = 0;
        item->tipo = 0;
        item->cant_bultos = b;
        item->bruto = p;
        if (item->algunoBaja())
            item->tipo_reg = QStringLiteral("M");
    }
    accept();
}

void Tds_formmanif::Agregar2Click()
{
    if (item)
        conts_->agregar(this, item);
}

void Tds_formmanif::Nuevo1Click()
{
    if (item)
        conts_->nuevo(this, item);
}

void Tds_formmanif::Alta1Click()
{
    conts_->marco(item, QStringLiteral("A"), false);
}

void Tds_formmanif::SinOperacin1Click()
{
    conts_->marco(item, QString(), false);
}

void Tds_formmanif::Baja1Click()
{
    conts_->marco(item, QStringLiteral("B"), false);
}

void Tds_formmanif::Eliminar1Click()
{
    if (item)
        conts_->elimino_manifiesto(item);
}

} // namespace korvanda
