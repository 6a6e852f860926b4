#pragma once
// Small pieces every window built in code uses: a control created with its
// fixed name, edits that change letter case as the user types, and the
// masked edits of the original forms (their masks and their texts).

#include <QString>
#include <QWidget>
#include <utility>

class QLineEdit;

namespace korvanda {

// A control of `padre` carrying its fixed name as objectName.
template <class W, class... A>
W* control(QWidget* padre, const char* nombre, A&&... a)
{
    auto* w = new W(std::forward<A>(a)..., padre);
    w->setObjectName(QString::fromLatin1(nombre));
    return w;
}

// The edit's text is turned into upper (or lower) case while it is typed,
// the cursor staying where it was.
void mayusculas(QLineEdit* edit);
void minusculas(QLineEdit* edit);

// An input mask of the original forms ("!99/99/9999;1;_") in Qt's letters:
// the original's "9" is an optional digit and "0" a required one, Qt's the
// reverse; "!" (blanks trimmed) has no Qt meaning and is dropped. The blank
// character after the last ";" stays.
QString mascara_qt(const QString& mascara_original);
// The text the original's masked edit reports: every position of the mask,
// literals kept, unfilled positions as blanks ("  /  /    " for an empty
// date), where Qt's text() drops them ("//").
QString texto_con_mascara(const QLineEdit* edit);

} // namespace korvanda
