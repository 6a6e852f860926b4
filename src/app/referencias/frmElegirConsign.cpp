#include "frmElegirConsign.h"

#include "Funciones_Generales.h"
#include "Controles.h"
#include "cou_cliente.h"

#include <QComboBox>
#include <QLabel>
#include <QShowEvent>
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
    sin_clientes = control<QLabel>(this, "sin_clientes",
                                   QStringLiteral("No hay clientes registrados.\nSe crean con Archivo > Clientes > Nuevo."));
    sin_clientes->setWordWrap(true);
    sin_clientes->hide();
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(etiqueta(this, QStringLiteral("&Cliente:"), cmbConsignatarios));
    todo->addWidget(cmbConsignatarios);
    todo->addWidget(sin_clientes);
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmElegirConsign::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // shown again by the window system (restored after a minimise), it keeps
    // the client chosen and the field the clerk was in
    if (!e->spontaneous())
        FormActivate();
}

void TfrmElegirConsign::FormActivate()
{
    if (!lleno_) {
        clientes_.cargo_combo(cmbConsignatarios);
        ordeno_combo(cmbConsignatarios); // a sorted list, whatever the engine's collation
        lleno_ = true;
        // the window opens on the clients, the first one shown; with none on
        // file it says where they are made
        if (cmbConsignatarios->count() > 0)
            cmbConsignatarios->setCurrentIndex(0);
        cmbConsignatarios->setEnabled(cmbConsignatarios->count() > 0);
        BitBtn1->setEnabled(cmbConsignatarios->count() > 0);
        if (cmbConsignatarios->count() == 0) {
            sin_clientes->show();
            adjustSize(); // the window makes room for the words
        }
    }
    cmbConsignatarios->setFocus();
}

void TfrmElegirConsign::BitBtn1Click()
{
    if (cmbConsignatarios->currentIndex() < 0) {
        mensaje_error(cmbConsignatarios->count() == 0 ? sin_clientes->text() : QStringLiteral("Debe seleccionar Cliente"));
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
