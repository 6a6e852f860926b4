/*
 * Edits one goods line in place: the constructor fills the combos and picks defaults, cargoForm
 * replaces those with the values of an existing line, and btnAceptarClick writes the widgets back
 * into merca_. The code and name combos show the same goods type, and each one's handler moves the
 * other. Nothing reaches merca_ before Aceptar has passed its checks, so a cancelled dialog leaves
 * the line as it was. Storing the declaration is the caller's work.
 */
#include "frmDetalleMercaderiaDex.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ob_dex.h"
#include "ob_tipos_mercaderia.h"
#include "obj_Monedas.h"
#include "obj_Uc.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

TfrmDetalleMercaderiaDex::TfrmDetalleMercaderiaDex(__MercaderiaDex& merca, QWidget* parent) : QDialog(parent), merca_(merca)
{
    setObjectName(QStringLiteral("TfrmDetalleMercaderiaDex"));
    setWindowTitle(QStringLiteral("Detalle Mercaderia"));
    creo_controles();
    // Each catalogue may be null, and its combo then gets no entries from here. Without goods
    // types no line can be accepted, because btnAceptarClick insists on a chosen type.
    if (g::tipos_mercaderia) {
        g::tipos_mercaderia->CargoComboCodigo(cboCodTipoMercaderia);
        g::tipos_mercaderia->CargoComboNombre(cboTipoMercaderia);
    }
    if (g::unid_comerc)
        g::unid_comerc->cargo_combo(cmbUnidadComercial);
    if (g::monedas) {
        g::monedas->cargo_combo(cmbMonedas);
        ordeno_combo(cmbMonedas);
    }
    // The index is cleared before the default is looked up, so an entry selected by the fill
    // cannot pass for it. The defaults, object 840 for the currency and object 2 for the unit,
    // matter for a new line; cargoForm clears and sets both combos again.
    cmbMonedas->setCurrentIndex(-1);
    selecciono_combo_objeto(840, cmbMonedas);
    cmbUnidadComercial->setCurrentIndex(-1);
    selecciono_combo_objeto(2, cmbUnidadComercial);
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, btnAceptar);
}

void TfrmDetalleMercaderiaDex::creo_controles()
{
    auto* disposicion = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    cboCodTipoMercaderia = control<QComboBox>(this, "cboCodTipoMercaderia");
    cboTipoMercaderia = control<QComboBox>(this, "cboTipoMercaderia");
    cboTipoMercaderia->setMinimumWidth(260);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(cboCodTipoMercaderia);
    tipo->addWidget(cboTipoMercaderia, 1);
    txtDescripcion = control<QLineEdit>(this, "txtDescripcion");
    mayusculas(txtDescripcion);
    cmbUnidadComercial = control<QComboBox>(this, "cmbUnidadComercial");
    txtCantidad = control<QLineEdit>(this, "txtCantidad");
    cmbMonedas = control<QComboBox>(this, "cmbMonedas");
    txtValor = control<QLineEdit>(this, "txtValor");
    for (QLineEdit* e : {txtCantidad, txtValor})
        e->setAlignment(Qt::AlignRight);
    campos->addRow(QStringLiteral("&Tipo de Mercaderia: "), tipo);
    campos->addRow(QStringLiteral("&Descripcion: "), txtDescripcion);
    campos->addRow(QStringLiteral("&Unidad comercial: "), cmbUnidadComercial);
    if (sin_unidades_comerciales()) {
        // an empty list with no word would look like a fault of the window
        auto* aviso = control<QLabel>(this, "avisoUnidades");
        aviso->setText(aviso_sin_unidades());
        aviso->setWordWrap(true);
        aviso->setTextInteractionFlags(Qt::TextSelectableByMouse);
        campos->addRow(QString(), aviso);
    }
    campos->addRow(QStringLiteral("Ca&ntidad: "), txtCantidad);
    campos->addRow(QStringLiteral("&Moneda:"), cmbMonedas);
    campos->addRow(QStringLiteral("&Valor: "), txtValor);
    // A row whose field is a layout gets a label without a buddy, so it is set by hand; otherwise
    // the Alt+T mnemonic would have no field to go to.
    if (auto* l = qobject_cast<QLabel*>(campos->labelForField(tipo)))
        l->setBuddy(cboTipoMercaderia);
    disposicion->addLayout(campos);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    btnAceptar = control<QPushButton>(this, "btnAceptar", QStringLiteral("Aceptar"));
    btnAceptar->setDefault(true);
    btnCancelar = control<QPushButton>(this, "btnCancelar", QStringLiteral("Cancelar"));
    botones->addWidget(btnAceptar);
    botones->addWidget(btnCancelar);
    disposicion->addLayout(botones);
    connect(btnAceptar, &QPushButton::clicked, this, &TfrmDetalleMercaderiaDex::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes from a choice by the user, not from setCurrentIndex in code. That
    // is why the two handlers can move each other's combo without calling one another in a loop.
    connect(cboCodTipoMercaderia, &QComboBox::activated, this, &TfrmDetalleMercaderiaDex::cboCodTipoMercaderiaChange);
    connect(cboTipoMercaderia, &QComboBox::activated, this, &TfrmDetalleMercaderiaDex::cboTipoMercaderiaChange);
}

void TfrmDetalleMercaderiaDex::cargoForm()
{
    selecciono_combo_texto(merca_.TipoMercaderia, cboCodTipoMercaderia);
    // Selecting the code above does not emit activated, so the handler is called directly to bring
    // the name combo into step.
    cboCodTipoMercaderiaChange();
    txtDescripcion->setText(merca_.Descripcion);
    cmbMonedas->setCurrentIndex(-1);
    selecciono_combo_objeto(merca_.Moneda, cmbMonedas);
    cmbUnidadComercial->setCurrentIndex(-1);
    selecciono_combo_objeto(merca_.Unidad, cmbUnidadComercial);
    txtCantidad->setText(numero_para_mostrar(merca_.Cantidad, 3));
    txtValor->setText(numero_para_mostrar(merca_.Valor, 2));
}

void TfrmDetalleMercaderiaDex::cboCodTipoMercaderiaChange()
{
    // Goes from code to name; cboTipoMercaderiaChange makes the opposite trip. Without the
    // catalogue an empty text is looked for in the other combo.
    const QString nombre = g::tipos_mercaderia ? g::tipos_mercaderia->doy_nombre(cboCodTipoMercaderia->currentText()) : QString();
    selecciono_combo_texto(nombre, cboTipoMercaderia);
}

void TfrmDetalleMercaderiaDex::cboTipoMercaderiaChange()
{
    const QString codigo = g::tipos_mercaderia ? g::tipos_mercaderia->doy_codigo(cboTipoMercaderia->currentText()) : QString();
    selecciono_combo_texto(codigo, cboCodTipoMercaderia);
}

void TfrmDetalleMercaderiaDex::btnAceptarClick()
{
    if (cboTipoMercaderia->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Es necesario seleccionar el tipo de mercaderia"));
        cboTipoMercaderia->setFocus();
        return;
    }
    // Both numbers are read into locals before merca_ is touched, so a bad value cannot leave the
    // line half changed. A blank field skips leo_numero and stays 0.0: blank quantity and value
    // "12" give 0.0 and 12. The declaration window treats 0.0 as missing when it is saved.
    double cantidad = 0.0;
    double valor = 0.0;
    if (!txtCantidad->text().trimmed().isEmpty() && !leo_numero(txtCantidad->text(), cantidad)) {
        rechazo_campo(QStringLiteral("El dato ingresado en cantidad no es correcto"), txtCantidad);
        return;
    }
    if (!txtValor->text().trimmed().isEmpty() && !leo_numero(txtValor->text(), valor)) {
        rechazo_campo(QStringLiteral("El dato ingresado en valor no es correcto"), txtValor);
        return;
    }
    merca_.TipoMercaderia = cboCodTipoMercaderia->currentText();
    merca_.Descripcion = txtDescripcion->text();
    // No selection is stored as 0, the value that falta_en_linea in the declaration window reads
    // as a missing currency or unit.
    merca_.Moneda = cmbMonedas->currentIndex() < 0 ? 0 : objeto_combo(cmbMonedas);
    merca_.Unidad = cmbUnidadComercial->currentIndex() < 0 ? 0 : objeto_combo(cmbUnidadComercial);
    merca_.Cantidad = cantidad;
    merca_.Valor = valor;
    accept();
}

} // namespace korvanda
