/*
 * Builds a dialog that edits one card payment through two pairs of combo boxes and a short text
 * field. The constructor creates and connects the controls first and fills the lists afterwards,
 * because filling needs existing combos. From then on a change in either list of a pair passes
 * through sigo to its partner. The caller sets pago, calls cargo_form, runs the dialog and takes
 * the values from resultado; the payment object itself is read here and not written.
 */
#include "frmDetallePago.h"

#include "Funciones_Generales.h"
#include "Controles.h"
#include "cou_tipos_pagos.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvanda {

TfrmDetallePago::TfrmDetallePago(__tipo_pagos& tipos, QWidget* parent) : QDialog(parent), tipos_(tipos)
{
    setObjectName(QStringLiteral("TfrmDetallePago"));
    setWindowTitle(QStringLiteral("Detalles del Pago"));
    creo_controles();
    FormCreate();
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, BitBtn1);
}

void TfrmDetallePago::creo_controles()
{
    cboCodFormaPago = control<QComboBox>(this, "cboCodFormaPago");
    cboFormaPago = control<QComboBox>(this, "cboFormaPago");
    cboCodEmisor = control<QComboBox>(this, "cboCodEmisor");
    cboEmisor = control<QComboBox>(this, "cboEmisor");
    txtDigitosTarjeta = control<QLineEdit>(this, "txtDigitosTarjeta");
    // The limit of four holds for text set by cargo_form as well as for typing.
    txtDigitosTarjeta->setMaxLength(4);
    txtDigitosTarjeta->setMaximumWidth(60);
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    // Width follows the minimum contents length instead of the longest item, so a long catalogue
    // text cannot stretch the dialog.
    for (QComboBox* c : {cboCodFormaPago, cboCodEmisor}) {
        c->setMinimumContentsLength(5);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    for (QComboBox* c : {cboFormaPago, cboEmisor}) {
        c->setMinimumContentsLength(30);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }

    auto* rejilla = new QGridLayout;
    rejilla->addWidget(etiqueta(this, QStringLiteral("&Forma de Pago:"), cboCodFormaPago), 0, 0);
    rejilla->addWidget(cboCodFormaPago, 0, 1);
    rejilla->addWidget(cboFormaPago, 0, 2);
    rejilla->addWidget(etiqueta(this, QStringLiteral("&Emisor:"), cboCodEmisor), 1, 0);
    rejilla->addWidget(cboCodEmisor, 1, 1);
    rejilla->addWidget(cboEmisor, 1, 2);
    rejilla->addWidget(etiqueta(this, QStringLiteral("&Ultimos 4 digitos de la tarjeta: "), txtDigitosTarjeta), 2, 0, 1, 2);
    rejilla->addWidget(txtDigitosTarjeta, 2, 2, Qt::AlignLeft);
    rejilla->setColumnStretch(2, 1);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(rejilla);
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    // Each call places its second control right after its first, so the chain has to be written in
    // the order in which Tab should travel.
    setTabOrder(cboCodFormaPago, cboFormaPago);
    setTabOrder(cboFormaPago, cboCodEmisor);
    setTabOrder(cboCodEmisor, cboEmisor);
    setTabOrder(cboEmisor, txtDigitosTarjeta);
    setTabOrder(txtDigitosTarjeta, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    // Both directions are connected, so either list can lead; the comparison in sigo is what ends
    // the echo between them.
    connect(cboFormaPago, &QComboBox::currentIndexChanged, this, [this] { sigo(cboFormaPago, cboCodFormaPago); });
    connect(cboCodFormaPago, &QComboBox::currentIndexChanged, this, [this] { sigo(cboCodFormaPago, cboFormaPago); });
    connect(cboEmisor, &QComboBox::currentIndexChanged, this, [this] { sigo(cboEmisor, cboCodEmisor); });
    connect(cboCodEmisor, &QComboBox::currentIndexChanged, this, [this] { sigo(cboCodEmisor, cboEmisor); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDetallePago::FormCreate()
{
    // The connections already exist, and the first item added to an empty combo changes its
    // current index. With signals blocked, sigo does not run while one list of a pair is full and
    // the other still empty.
    const QSignalBlocker b1(cboFormaPago), b2(cboCodFormaPago), b3(cboEmisor), b4(cboCodEmisor);
    // both lists of a pair read the same table in code order, one item per
    // row (an empty description too), so a position means one row in both
    tipos_.cargo_combo(cboFormaPago);
    tipos_.cargo_combo_codigo(cboCodFormaPago);
    tipos_.cargo_combo_codigo_emisores(cboEmisor);
    tipos_.cargo_combo_emisores(cboCodEmisor);
    for (QComboBox* c : {cboFormaPago, cboCodFormaPago})
        marco_catalogo_vacio(c, QStringLiteral("tipos de tarjeta"), QStringLiteral("TIPOS_TARJETAS"));
    for (QComboBox* c : {cboEmisor, cboCodEmisor})
        marco_catalogo_vacio(c, QStringLiteral("emisores de tarjeta"), QStringLiteral("EMISORES_TARJETAS"));
}

void TfrmDetallePago::sigo(QComboBox* elegido, QComboBox* otro)
{
    // Setting the partner's index fires its own signal, which calls sigo again with the roles
    // swapped. Moving one list from 0 to 2 sets the other to 2; the return call finds 2 and 2 and
    // stops.
    if (otro->currentIndex() != elegido->currentIndex())
        otro->setCurrentIndex(elegido->currentIndex());
}

void TfrmDetallePago::cargo_form()
{
    // Without a payment the controls stay as FormCreate left them.
    if (!pago)
        return;
    // Signals are live again here, so a change of the code list carries the description list along
    // through sigo.
    selecciono_combo_texto(pago->formaDePago, cboCodFormaPago);
    selecciono_combo_texto(pago->emisor, cboCodEmisor);
    txtDigitosTarjeta->setText(pago->tarjeta);
}

TDatosPago TfrmDetallePago::resultado() const
{
    // Just the two code lists are read; the description lists serve the choice on screen.
    return {cboCodFormaPago->currentText(), cboCodEmisor->currentText(), txtDigitosTarjeta->text()};
}

} // namespace korvanda
