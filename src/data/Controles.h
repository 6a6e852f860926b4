#pragma once
// Small pieces every window built in code uses: a control created with its
// fixed name, edits that change letter case as the user types, and the
// masked edits of the original forms (their masks and their texts).

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <utility>

class QComboBox;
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

// A caption whose "&" letter moves the focus to `amigo`.
inline QLabel* etiqueta(QWidget* padre, const QString& texto, QWidget* amigo)
{
    auto* l = new QLabel(texto, padre);
    l->setBuddy(amigo);
    return l;
}

// The two "Exportar" buttons of a list told apart: the workbook and the page.
inline void iconos_exportar(QPushButton* planilla, QPushButton* pagina)
{
    planilla->setIcon(planilla->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    planilla->setToolTip(QStringLiteral("Planilla de calculo"));
    pagina->setIcon(pagina->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    pagina->setToolTip(QStringLiteral("Pagina HTML"));
}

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

// The edit's text is turned into upper (or lower) case while it is typed,
// the cursor staying where it was.
void mayusculas(QLineEdit* edit);
void minusculas(QLineEdit* edit);

// The letters typed on a list of names (the combo closed or open) find the
// name without minding accents or case, as the name searches do: "nu" goes
// to "ÑUÑEZ". Call before the combo is filled: it gets a model of its own.
void busqueda_sin_acentos(QComboBox* combo);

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
