/*
 * Lets the user pick one name from a combo box that the caller fills before showing the dialog.
 * The cancel button rejects directly, while the OK button goes through okClick, which accepts only
 * when an entry is current. The caller can therefore count on a chosen entry after an accepted
 * close.
 */
#include "selec_nombre.h"

#include "Funciones_Generales.h"
#include "Controles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

Tselec_nombre::Tselec_nombre(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tselec_nombre"));
    setWindowTitle(QStringLiteral("Seleccionar Nombre"));
    nombre = control<QComboBox>(this, "nombre");
    busqueda_sin_acentos(nombre);
    nombre->setMinimumWidth(260);
    nombre->setMaxVisibleItems(20);
    ok = control<QPushButton>(this, "ok", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));

    auto* fila = new QHBoxLayout;
    fila->addWidget(etiqueta(this, QStringLiteral("&Nombre:"), nombre));
    fila->addWidget(nombre, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(fila);
    v->addLayout(fila_aceptar_cancelar(ok, BitBtn2));
    setTabOrder(nombre, ok);
    setTabOrder(ok, BitBtn2);

    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tselec_nombre::okClick()
{
    // QComboBox gives -1 when no entry is current, which is also the case for a list without
    // entries.
    if (nombre->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe seleccionar un nombre"));
        nombre->setFocus();
        return;
    }
    accept();
}

} // namespace korvanda
