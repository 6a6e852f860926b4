/*
 * Builds a dialog that adds four typed amounts and shows the sum as they change. Each amount edit
 * triggers sumo, which recomputes the whole total from the four texts, so no running sum has to be
 * kept in step. pido_suma_valores wraps the dialog for callers and copies the total into their
 * field after OK.
 */
#include "sumoValores.h"

#include "Controles.h"
#include "detalle_guia.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvanda {

TsumoValores::TsumoValores(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TsumoValores"));
    setWindowTitle(QStringLiteral("Suma de Valores"));
    auto* campos = new QFormLayout;
    // Creates one right-aligned amount edit with its label and adds it as the next row.
    auto importe = [&](const char* nombre, const QString& texto) {
        auto* e = control<QLineEdit>(this, nombre);
        e->setAlignment(Qt::AlignRight);
        campos->addRow(etiqueta(this, texto, e), e);
        return e;
    };
    val1 = importe("val1", QStringLiteral("&Mercaderia:"));
    val2 = importe("val2", QStringLiteral("&Flete:"));
    val3 = importe("val3", QStringLiteral("&Seguro:"));
    val4 = importe("val4", QStringLiteral("&Gastos:"));
    total = importe("total", QStringLiteral("&Total:"));
    total->setReadOnly(true);
    // the blanks that right-align the sum line up in a fixed-pitch face
    total->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Keeps the total out of the Tab order and away from clicks, so the focus stays on the fields
    // that can be typed in.
    total->setFocusPolicy(Qt::NoFocus);
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(campos);
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    for (QLineEdit* e : {val1, val2, val3, val4})
        connect(e, &QLineEdit::textChanged, this, [this] { sumo(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(300);
}

void TsumoValores::sumo()
{
    // Writing the total does not call sumo again, because only the four amounts are connected to
    // it.
    total->setText(sumo_valores({val1->text(), val2->text(), val3->text(), val4->text()}));
}

bool pido_suma_valores(QWidget* padre, QLineEdit* fob)
{
    TsumoValores v(padre);
    // Any other way of closing leaves fob untouched.
    if (v.exec() != QDialog::Accepted)
        return false;
    // The text is copied as shown, including its alignment blanks, while the dialog on the stack
    // still exists.
    fob->setText(v.total->text());
    return true;
}

} // namespace korvanda
