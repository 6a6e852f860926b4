#pragma once
// Controls of the windows laid out in code: each is made with its fixed name
// as objectName, so that tests and users' scripts find it by that name.

#include <QLabel>
#include <QString>
#include <QWidget>
#include <utility>

namespace korvanda {

template <class W, class... A>
W* control(QWidget* padre, const char* nombre, A&&... a)
{
    W* w = new W(std::forward<A>(a)..., padre);
    w->setObjectName(QLatin1String(nombre));
    return w;
}

// A caption whose shortcut letter (&) moves to `companero`.
inline QLabel* etiqueta(QWidget* padre, const QString& texto, QWidget* companero)
{
    auto* l = new QLabel(texto, padre);
    l->setBuddy(companero);
    return l;
}

} // namespace korvanda

#include <QHBoxLayout>
#include <QPushButton>

namespace korvanda {

// The bottom row of a small dialog: "Aceptar" (the default button: Enter)
// and "Cancelar" (Escape closes the dialog the same way), at the right.
inline QHBoxLayout* fila_aceptar_cancelar(QPushButton* aceptar, QPushButton* cancelar)
{
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    fila->addWidget(aceptar);
    fila->addWidget(cancelar);
    aceptar->setDefault(true);
    cancelar->setAutoDefault(false);
    return fila;
}

} // namespace korvanda
