/*
 * Lets the user pick one client from a list, or create one on the spot, and gives back the code of
 * the chosen one. The caller fills the list with cargo_form before showing the dialog, since the
 * constructor leaves it empty, and asks cliente_elegido after it is accepted. The client object is
 * held by reference and shared with the client window, so it must outlive the dialog, and its id
 * changes when a client is created.
 */
#include "endoso.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "cliente.h"
#include "cou_cliente.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanda {

Tendoso::Tendoso(__cliente& clientes_de, QWidget* parent) : QDialog(parent), clientes_(clientes_de)
{
    setObjectName(QStringLiteral("Tendoso"));
    setWindowTitle(QStringLiteral("Endoso"));
    clientes = control<QComboBox>(this, "clientes");
    busqueda_sin_acentos(clientes);
    clientes->setMinimumContentsLength(45);
    // The width comes from the 45 characters set above, not from the longest client name loaded.
    clientes->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SpeedButton1 = control<QToolButton>(this, "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("Nuevo"));
    SpeedButton1->setToolTip(QStringLiteral("Nuevo"));
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));

    auto* fila = new QHBoxLayout;
    fila->addWidget(clientes, 1);
    fila->addWidget(SpeedButton1);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(etiqueta(this, QStringLiteral("&Endosar a:"), clientes));
    todo->addLayout(fila);
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tendoso::SpeedButton1Click);
}

void Tendoso::SpeedButton1Click()
{
    clientes_.id = 0;
    if (!abro_cliente(this, clientes_))
        return;
    // The id is kept before the list is reloaded through the same shared object. The selection has
    // to follow the reload, because the new client is not in the combo until then.
    const int nuevo = clientes_.id;
    cargo_form();
    selecciono_combo_objeto(nuevo, clientes);
}

void Tendoso::cargo_form()
{
    clientes_.cargo_combo(clientes);
    ordeno_combo(clientes); // a sorted list, whatever the engine's collation
    clientes->setFocus();
}

void Tendoso::BitBtn1Click()
{
    // The index is -1 when nothing is selected, as in an empty list; the dialog then stays open.
    if (clientes->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe seleccionar el cliente"));
        clientes->setFocus();
        return;
    }
    accept();
}

int Tendoso::cliente_elegido() const
{
    return objeto_combo(clientes);
}

} // namespace korvanda
