/*
 * Puts one question to the user and leaves the answer in the dialog itself. The constructor does
 * all the work: it builds the widgets, stacks them in layouts and ties the two buttons directly to
 * QDialog's accept and reject. The caller reads the result code to learn whether to go on, and the
 * check box to learn whether the number should be kept; nothing is stored here.
 */
#include "manifiesto_no_declarado.h"

#include "Controles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korvanda {

Tmanifiesto_no_declarado::Tmanifiesto_no_declarado(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tmanifiesto_no_declarado"));
    setWindowTitle(QStringLiteral("Manifiesto No previamente Declarado"));
    Image1 = control<QLabel>(this, "Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignTop);
    Label1 = control<QLabel>(this, "Label1",
                             QStringLiteral("Atencion: El numero de manifiesto no corresponde con ninguno de los "
                                            "declarados previamente, continua?"));
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(320);
    agregar = control<QCheckBox>(this, "agregar", QStringLiteral("&Agregar a Manifiestos Previos"));
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Continuar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));

    // Created without a parent: adding it to the dialog's layout below is what gives it an owner.
    auto* texto = new QHBoxLayout;
    texto->addWidget(Image1);
    texto->addWidget(Label1, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(texto);
    v->addWidget(agregar);
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    BitBtn1->setFocus();
    setTabOrder(agregar, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace korvanda
