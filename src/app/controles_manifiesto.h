#pragma once
// Making the controls of the manifest, carrier and archive windows: one call
// per control, which carries its fixed name as objectName.

#include <QLabel>
#include <QString>
#include <QValidator>
#include <QWidget>

namespace korvanda {

template <class W, class... A>
W* control(QWidget* padre, const char* nombre, A&&... a)
{
    W* w = new W(std::forward<A>(a)..., padre);
    w->setObjectName(QString::fromLatin1(nombre));
    return w;
}

// A label for `socio`, its buddy: the "&" letter takes the focus there.
inline QLabel* etiqueta(QWidget* padre, const QString& texto, QWidget* socio)
{
    auto* l = new QLabel(texto, padre);
    l->setBuddy(socio);
    return l;
}

// Upper case as the user types (a flight number, a carrier's name).
class TMayusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& texto, int&) const override
    {
        texto = texto.toUpper();
        return Acceptable;
    }
};

} // namespace korvanda
