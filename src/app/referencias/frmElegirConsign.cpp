#include "frmElegirConsign.h"

#include "Funciones_Generales.h"
#include "Controles.h"
#include "cou_cliente.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace korvanda {

TfrmElegirConsign::TfrmElegirConsign(__cliente& clientes, QWidget* parent) : QDialog(parent), clientes_(clientes)
{
    setObjectName(QStringLiteral("TfrmElegirConsign"));
    setWindowTitle(QStringLiteral("Seleccionar Cliente"));
    cmbConsignatarios = control<QComboBox>(this, "cmbConsignatarios");
    busqueda_sin_acentos(cmbConsignatarios);
    cmbConsignatarios->setMinimumContentsLength(45);
    cmbConsignatarios->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("&Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(etiqueta(this, QStringLiteral("&Cliente:"), cmbConsignatarios));
    todo->addWidget(cmbConsignatarios);
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmElegirConsign::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void TfrmElegirConsign::FormActivate()
{
    if (!lleno_) {
        clientes_.cargo_combo(cmbConsignatarios);
        ordeno_combo(cmbConsignatarios); // a sorted list, whatever the engine's collation
        lleno_ = true;
    }
    cmbConsignatarios->setFocus();
}

void TfrmElegirConsign::BitBtn1Click()
{
    if (cmbConsignatarios->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe seleccionar Cliente"));
        cmbConsignatarios->setFocus();
        return;
    }
    accept();
}

int TfrmElegirConsign::cliente_elegido() const
{
    return objeto_combo(cmbConsignatarios);
}

QString TfrmElegirConsign::texto_elegido() const
{
    return cmbConsignatarios->currentIndex() < 0 ? QString() : cmbConsignatarios->currentText();
}

} // namespace korvanda
