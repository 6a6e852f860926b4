#pragma once
// Windows are laid out in code: each control is made by one call that gives
// it its fixed name (the objectName tests and the program find it by).

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QString>
#include <QWidget>
#include <utility>

namespace korvanda {

// A control of type W, child of `padre`, named `nombre`, built with `a...`
// after its parent-less constructor arguments (a caption, a text).
template <class W, class... A>
W* control(QWidget* padre, const char* nombre, A&&... a)
{
    auto* w = new W(std::forward<A>(a)..., padre);
    w->setObjectName(QString::fromLatin1(nombre));
    return w;
}

// A caption whose "&" letter moves the focus to `amigo`.
inline QLabel* etiqueta(QWidget* padre, const QString& texto, QWidget* amigo)
{
    auto* l = new QLabel(texto, padre);
    l->setBuddy(amigo);
    return l;
}

// An edit that turns what is typed or pasted into capitals (or small
// letters) and takes at most `largo` characters (0: no limit).
inline void caja_letras(QLineEdit* e, bool mayusculas, int largo = 0)
{
    if (largo > 0)
        e->setMaxLength(largo);
    QObject::connect(e, &QLineEdit::textEdited, e, [e, mayusculas](const QString& t) {
        const QString n = mayusculas ? t.toUpper() : t.toLower();
        if (n != t) {
            const int cursor = e->cursorPosition();
            e->setText(n);
            e->setCursorPosition(cursor);
        }
    });
}

// The two "Exportar" buttons of a list told apart: the workbook and the page.
inline void iconos_exportar(QPushButton* planilla, QPushButton* pagina)
{
    planilla->setIcon(planilla->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    planilla->setToolTip(QStringLiteral("Planilla de calculo"));
    pagina->setIcon(pagina->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    pagina->setToolTip(QStringLiteral("Pagina HTML"));
}

} // namespace korvanda
