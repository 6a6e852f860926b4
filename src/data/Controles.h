#pragma once
// Small pieces every window built in code uses: a control created with its
// fixed name, edits that change letter case as the user types, and the
// masked edits of the original forms (their masks and their texts).

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QWidget>
#include <functional>
#include <utility>

class QComboBox;
class QDialog;
class QAction;
class QLineEdit;
class QMenu;
class QMenuBar;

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

// A one-line caption whose text may be longer than the room it has (a
// status bar's panel saying why something failed): it shows what fits, cut
// with "...", and the whole text as its tooltip (unless it has a tooltip of
// its own); it never asks its window for more width than a few letters, so
// no text makes a window wider than its screen. text() is the whole text.
class TEtiquetaRecortada : public QLabel {
public:
    explicit TEtiquetaRecortada(QWidget* padre = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // what shows of the text at the label's width
    QString texto_visible() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
};

// The two export buttons of a list told apart by caption and picture: the
// workbook and the page.
inline void botones_exportar(QPushButton* planilla, QPushButton* pagina)
{
    planilla->setText(QStringLiteral("Exportar a &Planilla"));
    planilla->setIcon(planilla->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    planilla->setToolTip(QStringLiteral("Planilla de calculo"));
    pagina->setText(QStringLiteral("Exportar a &HTML"));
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

// A window where the clerk types a record: Escape or its close button, while
// the window shows something other than what it showed when it was opened,
// ask what to do with that work: "Guardar" presses `guardar`, the window's own
// save, which closes it only when stored; "Descartar" closes it; "Seguir
// editando" (Enter's and Escape's answer) leaves it open as it is. What the
// window showed is taken when it is first shown after being opened (its opener
// has loaded the record), never again while it stays open: minimised and
// restored, or hidden and shown, it keeps its work. What is compared is what
// the clerk can change: the texts, choices and ticks of its fields and the
// rows of its lists (a widget with the property "sin_cambios" set, a search
// field, is left out). Its own "Cancelar" still closes at once.
void cuido_cambios(QDialog* ventana, QAbstractButton* guardar);
// What the window shows now is what it is compared with from here on (after
// it loaded another record, or stored this one without closing).
void marco_sin_cambios(QWidget* ventana);
// Whether the window shows something other than what it started with.
bool hay_cambios(const QWidget* ventana);
// The fields that show something other than what the window started with
// (every field when the window is not guarded).
QList<const QWidget*> campos_cambiados(const QWidget* ventana);
// How a guarded window loads its record again as stored and shows it (the
// record's loader, then cargo_form); false when it could not (a record not
// stored yet). With it, a save refused because another station changed the
// record offers "Recargar". The refusal finds the window by the name its
// failure is reported under: the window's own, or one of `tambien`, the
// names of records that report their own failures ("cou_conocimiento").
void recargo_con(QDialog* ventana, std::function<bool()> recarga, const QStringList& tambien = {});
// The shown window that can load its record again and whose failures are
// reported under that name; null if none.
QWidget* ventana_recargable(const QString& nombre);
// Loads the window's record again as stored, then puts back each field the
// clerk had changed where the other station left the stored value as it was
// loaded; where both changed a field, it shows the stored value and a message
// names the field with both values, each value on a line no wrapping breaks
// (a very long one ends in "…"). What is stored becomes the start. False
// when the window cannot reload.
bool recargo_conservando(QWidget* ventana);

// A field where a tax number is typed: what kind it takes, and the name the
// clerk knows the field by ("Ruc", "Numero"), which the messages about it
// say. A RUT takes digits only (twelve); an identity card digits with its
// points and dash; any other document anything. Letters where only digits
// go are refused as they are typed or pasted, and the field says why
// (campo_con_formato); a number whose check digit does not
// hold (valido_rut, valido_cedula) is pointed out by reviso_numeros_fiscales,
// and the clerk decides whether to keep it. Called again when the kind
// changes (a document type chosen beside the field).
enum class TNumeroFiscal : int { Libre, Rut, Cedula };
void campo_fiscal(QLineEdit* edit, const QString& nombre, TNumeroFiscal tipo);
// Each tax-number field of the window (campo_fiscal) where the clerk typed a
// number that fails its check (what the window loaded is not asked about):
// one with a character its kind does not take is refused outright; one whose
// length or check digit fails, a question naming the field, the number and
// the check, whether to keep it, whose Enter answers "No" (to mend it).
// True when every one is kept (or holds); false after putting the focus on
// the first one the clerk wants to mend. A number once kept is not asked
// about again. For the start of a window's "Aceptar".
bool reviso_numeros_fiscales(QWidget* ventana);

// The edit's text is turned into upper (or lower) case while it is typed,
// the cursor staying where it was.
void mayusculas(QLineEdit* edit);
void minusculas(QLineEdit* edit);

// An edit that takes no keys (`solo` true) looks it: the window's colour
// instead of the white of a field to type in, no stop for Tab, and `motivo`
// (where its value comes from) as its tooltip. False gives it back as a
// field to type in.
void solo_lectura(QLineEdit* edit, bool solo, const QString& motivo = {});

// The letters typed on a list of names (the combo closed or open) find the
// name without minding accents or case, as the name searches do: "nu" goes
// to "ÑUÑEZ". Call before the combo is filled: it gets a model of its own.
// An editable combo (call after setEditable) offers, as letters are typed, the
// names that hold them, folded the same way.
void busqueda_sin_acentos(QComboBox* combo);

// The keyboard of a closed list (not editable) for someone typing a form
// through: a space is one more letter of the name being typed ("UY M" finds
// "UY MVD") instead of opening the list, which F4 and Alt+Down open; in the
// list once open, Tab and Shift+Tab choose the name shown as Return would
// and move on to the next or the previous field.
void teclado_de_lista(QComboBox* combo);

// A field that takes only some characters (a tax number's digits, a date's,
// a code's letters and digits): `toma` tells which, `explicacion` says it in
// words. What the clerk pastes (Ctrl+V, Shift+Insert, the field's menu, the
// middle button) loses its blanks and line ends first, so "2112 3456 0019"
// copied from a letter goes in as 211234560019; a pasted text that still
// holds a character the field does not take goes in not at all, and the
// field says so beside it, naming what was refused, with `explicacion`. A
// key the field refuses (its validator's or its mask's) shows `explicacion`
// the same way. Called again, it replaces what it set before.
void campo_con_formato(QLineEdit* edit, std::function<bool(QChar)> toma, const QString& explicacion);
// What the field last said about what it refused (empty when nothing).
QString aviso_de_formato(const QLineEdit* edit);

// A masked field (`mascara` in Qt's letters; mascara_qt turns an original
// one): a click into it past what is written puts the caret right after the
// last character written, where typing goes on (at its start when it is
// empty), never in the middle of its blanks; and it tells what it refuses as
// campo_con_formato does, with `explicacion`.
void pongo_mascara(QLineEdit* edit, const QString& mascara, const QString& explicacion);
// A date typed into a mask of the original forms ("!99/99/9999;1;_").
void campo_fecha(QLineEdit* edit, const QString& mascara_original);

// An input mask of the original forms ("!99/99/9999;1;_") in Qt's letters:
// the original's "9" is an optional digit and "0" a required one, Qt's the
// reverse; "!" (blanks trimmed) has no Qt meaning and is dropped. The blank
// character after the last ";" stays.
QString mascara_qt(const QString& mascara_original);
// The text the original's masked edit reports: every position of the mask,
// literals kept, unfilled positions as blanks ("  /  /    " for an empty
// date), where Qt's text() drops them ("//").
QString texto_con_mascara(const QLineEdit* edit);

// Dialogs that hold only fields and buttons (no list, table or text area)
// keep the size of their contents from the moment they are shown: nothing in
// them could use more room, and a window manager draws the resize handle of a
// resizable window as an empty strip under the buttons. Installed once on the
// application at start-up; `quito_tamano_justo` takes it off again.
// It also keeps every window that opens within its screen, title bar
// included (cabe_en_pantalla), so that none reaches under a laptop's task bar;
// and in every window a list's cell, or a closed list's name, too narrow for
// its text shows the whole text as its tooltip (muestro_celda_recortada).
void pongo_tamano_justo();
void quito_tamano_justo();
// A window smaller than its screen and inside it: narrowed or lowered to fit
// (never below its minimum size), then moved in. For a window that grows
// while open, after it grew.
void cabe_en_pantalla(QWidget* w);

// Menus reached from the keyboard: every item of the bar, and of every menu
// under it, gets an Alt letter ("&") of its own within its menu. An item that
// already has one keeps it; the others take the first free letter that starts
// a word of their caption, else any free letter or digit of it.
void pongo_atajos(QMenuBar* barra);
void pongo_atajos(QMenu* menu);
// A caption without its Alt letter: "&Archivo" reads "Archivo" ("&&" is "&").
QString sin_atajo(const QString& caption);
// The Alt letter of a caption, in lower case; empty when it has none.
QString letra_atajo(const QString& caption);

} // namespace korvanda
