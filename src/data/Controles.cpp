#include "Controles.h"

#include "ArchivoElegido.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeWidget>
#include <QSet>
#include <QStandardItemModel>
#include <QValidator>

namespace korvanda {

// ---------------------------------------------------------------- TEtiquetaRecortada

TEtiquetaRecortada::TEtiquetaRecortada(QWidget* padre) : QLabel(padre)
{
    setTextFormat(Qt::PlainText);
}

QSize TEtiquetaRecortada::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
}

QSize TEtiquetaRecortada::sizeHint() const
{
    return minimumSizeHint();
}

QString TEtiquetaRecortada::texto_visible() const
{
    return fontMetrics().elidedText(text().section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, contentsRect().width());
}

void TEtiquetaRecortada::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), texto_visible(), foregroundRole());
}

bool TEtiquetaRecortada::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (texto_visible() != text())
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                               QStringLiteral("<p>") + text().toHtmlEscaped() + QStringLiteral("</p>"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}

namespace {

// The keyboard search of item views asks the model for matches: here the
// starts-with and contains searches that ignore case compare the folded texts.
class TModeloSinAcentos : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;

    // the folded name, for the completion of an editable list
    QVariant data(const QModelIndex& i, int rol) const override
    {
        if (rol == kRolPlegado)
            return texto_busqueda(QStandardItemModel::data(i, Qt::DisplayRole).toString());
        return QStandardItemModel::data(i, rol);
    }
    static constexpr int kRolPlegado = Qt::UserRole + 0x4b4f;

    QModelIndexList match(const QModelIndex& inicio, int rol, const QVariant& valor, int cuantos,
                          Qt::MatchFlags banderas) const override
    {
        const int tipo = int(banderas & Qt::MatchTypeMask);
        if (!inicio.isValid() || (tipo != Qt::MatchStartsWith && tipo != Qt::MatchContains)
            || banderas.testFlag(Qt::MatchCaseSensitive) || banderas.testFlag(Qt::MatchRecursive))
            return QStandardItemModel::match(inicio, rol, valor, cuantos, banderas);
        const QString buscado = texto_busqueda(valor.toString());
        const QModelIndex padre = inicio.parent();
        const int filas = rowCount(padre);
        QModelIndexList r;
        int fila = inicio.row();
        for (int paso = 0; paso < filas; ++paso, ++fila) {
            if (fila >= filas) {
                if (!banderas.testFlag(Qt::MatchWrap))
                    break;
                fila = 0;
            }
            const QModelIndex i = index(fila, inicio.column(), padre);
            const QString t = texto_busqueda(i.data(rol).toString());
            if (tipo == Qt::MatchStartsWith ? t.startsWith(buscado) : t.contains(buscado)) {
                r << i;
                if (cuantos != -1 && r.size() >= cuantos)
                    break;
            }
        }
        return r;
    }
};

// The completion of an editable list of names: what is typed and each name are
// compared folded, so "maria" offers "MARÍA ÑÚÑEZ"; the name is put back into
// the edit as it is written, never folded.
class TCompletaSinAcentos : public QCompleter {
public:
    using QCompleter::QCompleter;

    QStringList splitPath(const QString& camino) const override { return {texto_busqueda(camino)}; }
    QString pathFromIndex(const QModelIndex& i) const override { return i.data(Qt::DisplayRole).toString(); }
};

void convierto(QLineEdit* edit, bool a_mayusculas)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, a_mayusculas](const QString& t) {
        const QString nuevo = a_mayusculas ? t.toUpper() : t.toLower();
        if (nuevo == t)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(nuevo);
        edit->setCursorPosition(cursor);
    });
}

// Letters a keyboard types with Alt alone: plain ASCII letters and digits.
bool letra_de_atajo(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// Where the Alt letter goes: word-initial letters first, in reading order.
qsizetype lugar_atajo(const QString& t, const QSet<QChar>& usadas)
{
    for (int pasada = 0; pasada < 2; ++pasada)
        for (qsizetype i = 0; i < t.size(); ++i) {
            const bool inicio = i == 0 || !t.at(i - 1).isLetterOrNumber();
            if ((pasada == 0 && !inicio) || !letra_de_atajo(t.at(i)) || usadas.contains(t.at(i).toLower()))
                continue;
            return i;
        }
    return -1;
}

void atajos_de(const QList<QAction*>& acciones)
{
    QSet<QChar> usadas;
    for (const QAction* a : acciones)
        if (const QString l = letra_atajo(a->text()); !l.isEmpty())
            usadas.insert(l.at(0));
    for (QAction* a : acciones) {
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        if (letra_atajo(a->text()).isEmpty()) {
            const QString t = a->text();
            const qsizetype i = lugar_atajo(t, usadas);
            if (i >= 0) {
                usadas.insert(t.at(i).toLower());
                a->setText(t.left(i) + QLatin1Char('&') + t.mid(i));
            }
        }
        if (a->menu())
            atajos_de(a->menu()->actions());
    }
}

class TTecladoLista : public QObject {
public:
    explicit TTecladoLista(QComboBox* combo) : QObject(combo), combo_(combo)
    {
        setObjectName(QStringLiteral("teclado_de_lista"));
        combo->installEventFilter(this);
        combo->view()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() != QEvent::KeyPress || combo_->isEditable())
            return false;
        const auto* k = static_cast<QKeyEvent*>(evento);
        if (objeto == combo_ && k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
            busco(QStringLiteral(" "));
            return true;
        }
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (objeto == combo_->view() && tab && combo_->view()->isVisible()) {
            const QModelIndex i = combo_->view()->currentIndex();
            const bool elige = i.isValid() && (i.flags() & Qt::ItemIsEnabled);
            if (elige)
                combo_->setCurrentIndex(i.row());
            combo_->hidePopup();
            if (elige)
                emit combo_->activated(i.row());
            // the focus is back on the list: the key now moves it on
            QKeyEvent otra(QEvent::KeyPress, k->key(), k->modifiers());
            QCoreApplication::sendEvent(combo_, &otra);
            return true;
        }
        return false;
    }

private:
    // the list's own search of the letters typed, which a space continues
    void busco(const QString& texto)
    {
        QAbstractItemView* v = combo_->view();
        v->setCurrentIndex(combo_->model()->index(combo_->currentIndex(), combo_->modelColumn(), combo_->rootModelIndex()));
        const int antes = v->currentIndex().row();
        v->keyboardSearch(texto);
        const int ahora = v->currentIndex().row();
        if (ahora != antes && ahora >= 0) {
            combo_->setCurrentIndex(ahora);
            emit combo_->activated(ahora);
        }
    }

    QComboBox* combo_;
};

// A list, table or text area of the dialog itself (a drop-down list's popup
// is a window of its own and does not count).
bool tiene_area_que_crece(const QDialog* d)
{
    const QList<QAbstractScrollArea*> areas = d->findChildren<QAbstractScrollArea*>();
    return std::any_of(areas.begin(), areas.end(), [d](const QAbstractScrollArea* a) { return a->window() == d; });
}

// The whole text of a cut cell of a list, or of a closed list's name cut by
// its width, as the tooltip; true when shown.
bool muestro_recortado(QWidget* w, const QHelpEvent* ayuda)
{
    if (auto* lista = qobject_cast<QTreeWidget*>(w->parentWidget());
        lista && lista->viewport() == w && !qobject_cast<TListViewEx*>(lista))
        return muestro_celda_recortada(lista, ayuda);
    auto* combo = qobject_cast<QComboBox*>(w);
    if (!combo || combo->isEditable() || !combo->toolTip().isEmpty() || combo->currentText().isEmpty())
        return false;
    QStyleOptionComboBox opcion;
    opcion.initFrom(combo);
    const QRect campo = combo->style()->subControlRect(QStyle::CC_ComboBox, &opcion, QStyle::SC_ComboBoxEditField, combo);
    if (combo->fontMetrics().horizontalAdvance(combo->currentText()) <= campo.width() - 4)
        return false;
    QToolTip::showText(ayuda->globalPos(), combo->currentText(), combo);
    return true;
}

class TTamanoJusto : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // sent before the window is mapped, so the window manager places it
        // at its new size
        if (evento->type() == QEvent::Show && objeto->isWidgetType()) {
            auto* w = static_cast<QWidget*>(objeto);
            if (w->isWindow())
                cabe_en_pantalla(w);
        }
        // a list's cell or a closed list's name too narrow for its text shows
        // it whole when pointed at, in every window (TListViewEx's own lists
        // do it themselves)
        if (evento->type() == QEvent::ToolTip && objeto->isWidgetType())
            return muestro_recortado(static_cast<QWidget*>(objeto), static_cast<QHelpEvent*>(evento));
        // before the window is mapped: the window manager reads its size
        // limits then
        if (evento->type() == QEvent::Polish) {
            auto* d = qobject_cast<QDialog*>(objeto);
            // a message box sizes itself to its text
            if (d && d->isWindow() && !d->inherits("QMessageBox") && d->layout()
                && d->layout()->sizeConstraint() != QLayout::SetFixedSize && !tiene_area_que_crece(d)) {
                d->layout()->setSizeConstraint(QLayout::SetFixedSize);
                d->layout()->activate();
            }
        }
        return false;
    }
};

QPointer<TTamanoJusto> tamano_justo;

} // namespace

void cabe_en_pantalla(QWidget* w)
{
    const QScreen* pantalla = w->screen();
    if (!pantalla || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) || w->isMaximized()
        || w->isFullScreen())
        return;
    const QRect libre = pantalla->availableGeometry();
    // before the window is mapped its frame is not known: room for a title
    // bar and thin borders
    const QRect marco = w->frameGeometry();
    const bool conocido = marco.size() != w->size();
    const QSize extra = conocido ? QSize()
                                 : QSize(8, w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w) + 8);
    const QSize bordes = marco.size() - w->size() + extra;
    const QSize tope = libre.size() - bordes;
    if (w->width() > tope.width() || w->height() > tope.height())
        w->resize(w->size().boundedTo(tope).expandedTo(w->minimumSize()));
    const QRect ahora = w->frameGeometry();
    const QSize ocupa = ahora.size() + extra;
    const int x = std::clamp(ahora.left(), libre.left(), std::max(libre.left(), libre.right() + 1 - ocupa.width()));
    const int y = std::clamp(ahora.top(), libre.top(), std::max(libre.top(), libre.bottom() + 1 - ocupa.height()));
    if (x != ahora.left() || y != ahora.top())
        w->move(x, y);
}

// ---------------------------------------------------------------- unsaved work

namespace {

bool dentro_de(const QWidget* w, const char* clase, const QWidget* ventana)
{
    for (const QWidget* p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
        if (p->inherits(clase))
            return true;
    return false;
}

bool excluido(const QWidget* w, const QWidget* ventana)
{
    for (const QWidget* p = w; p && p != ventana; p = p->parentWidget())
        if (p->property("sin_cambios").toBool())
            return true;
    return false;
}

void filas_de(const QAbstractItemModel* m, const QModelIndex& padre, QString& foto)
{
    for (int f = 0; f < m->rowCount(padre); ++f) {
        for (int c = 0; c < m->columnCount(padre); ++c) {
            const QModelIndex i = m->index(f, c, padre);
            foto += i.data(Qt::DisplayRole).toString() + QLatin1Char('\t') + i.data(Qt::CheckStateRole).toString()
                    + QLatin1Char('\t');
        }
        foto += QLatin1Char('\n');
        if (m->hasChildren(m->index(f, 0, padre)))
            filas_de(m, m->index(f, 0, padre), foto);
    }
}

// What the clerk can change in a window, as text, field by field (by the
// field itself: a window moves its pages and fields about as it works).
using TFoto = QHash<const QWidget*, QString>;
TFoto foto_de(const QWidget* ventana)
{
    TFoto foto;
    for (const QWidget* w : ventana->findChildren<QWidget*>()) {
        if (w->window() != ventana || excluido(w, ventana))
            continue;
        if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            // the edit inside a list of names or a number box is theirs
            if (!dentro_de(e, "QComboBox", ventana) && !dentro_de(e, "QAbstractSpinBox", ventana))
                foto.insert(w, e->text());
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            foto.insert(w, c->currentText());
        } else if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
            foto.insert(w, s->text());
        } else if (const auto* t = qobject_cast<const QTextEdit*>(w)) {
            foto.insert(w, t->toPlainText());
        } else if (const auto* t = qobject_cast<const QPlainTextEdit*>(w)) {
            foto.insert(w, t->toPlainText());
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) {
            foto.insert(w, b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (const auto* v = qobject_cast<const QAbstractItemView*>(w); v && v->model()
                   && !dentro_de(v, "QComboBox", ventana) && !v->inherits("QHeaderView")) {
            QString filas;
            filas_de(v->model(), v->rootIndex(), filas);
            foto.insert(w, filas);
        }
    }
    return foto;
}

class TGuardaCambios : public QObject {
public:
    TGuardaCambios(QDialog* ventana, QAbstractButton* guardar) : QObject(ventana), ventana_(ventana), guardar_(guardar)
    {
        setObjectName(QStringLiteral("guarda_cambios"));
        ventana->installEventFilter(this);
        // a window closed and opened again has been handed its record anew
        connect(ventana, &QDialog::finished, this, [this] { por_marcar_ = true; });
    }
    void marco()
    {
        foto_ = foto_de(ventana_);
        por_marcar_ = false;
    }
    bool cambio() const { return foto_de(ventana_) != foto_; }
    const TFoto& foto() const { return foto_; }
    std::function<bool()> recarga;
    // the names besides the window's own its saves report failures under
    QStringList tambien;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto != ventana_)
            return false;
        switch (evento->type()) {
        case QEvent::Show:
            // Its opener has filled it: what the clerk then changes is the
            // work. Only the first showing after it was opened: a window
            // restored from the task bar, or shown again after a window of
            // its own, keeps the work it had.
            if (por_marcar_)
                marco();
            break;
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(evento);
            if (k->key() == Qt::Key_Escape && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !sigo())
                return true;
            break;
        }
        case QEvent::Close:
            if (ventana_->isVisible() && !sigo()) {
                evento->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // true to go on closing: nothing would be lost, the clerk throws it away,
    // or it was stored (the window's own save closed it)
    bool sigo()
    {
        if (!cambio())
            return true;
        const int respuesta = Mensajes::pregunto(
            QStringLiteral("%1 tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?")
                .arg(ventana_->windowTitle().isEmpty() ? QStringLiteral("La ventana")
                                                       : QStringLiteral("La ventana \"%1\"").arg(ventana_->windowTitle())),
            {QStringLiteral("Guardar"), QStringLiteral("Descartar"), QStringLiteral("Seguir editando")}, 2);
        if (respuesta == 1)
            return true;
        if (respuesta != 0 || !guardar_ || !guardar_->isEnabled())
            return false;
        // The window's own save checks and stores; a refusal has said why
        // and leaves the window open with the work. Most saves close the
        // window themselves; one that stores and stays open (a window of
        // several records) has marked what it shows as the start, and the
        // close asked for goes on.
        guardar_->click();
        return ventana_->isVisible() && !cambio();
    }

    QDialog* ventana_;
    QPointer<QAbstractButton> guardar_;
    TFoto foto_;
    bool por_marcar_ = true;
};

TGuardaCambios* guarda_de(const QWidget* ventana)
{
    return ventana ? ventana->findChild<TGuardaCambios*>(QStringLiteral("guarda_cambios"), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

} // namespace

void cuido_cambios(QDialog* ventana, QAbstractButton* guardar)
{
    if (!guarda_de(ventana))
        new TGuardaCambios(ventana, guardar);
}

void marco_sin_cambios(QWidget* ventana)
{
    if (TGuardaCambios* g = guarda_de(ventana))
        g->marco();
}

bool hay_cambios(const QWidget* ventana)
{
    const TGuardaCambios* g = guarda_de(ventana);
    return g && g->cambio();
}

QList<const QWidget*> campos_cambiados(const QWidget* ventana)
{
    const TFoto ahora = foto_de(ventana);
    const TGuardaCambios* g = guarda_de(ventana);
    if (!g)
        return ahora.keys();
    QList<const QWidget*> r;
    for (auto it = ahora.cbegin(); it != ahora.cend(); ++it)
        if (g->foto().value(it.key()) != it.value())
            r << it.key();
    return r;
}

void recargo_con(QDialog* ventana, std::function<bool()> recarga, const QStringList& tambien)
{
    cuido_cambios(ventana, nullptr);
    TGuardaCambios* g = guarda_de(ventana);
    g->recarga = std::move(recarga);
    g->tambien = tambien;
}

QWidget* ventana_recargable(const QString& nombre)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (const TGuardaCambios* g = guarda_de(w);
                g && g->recarga && (w->objectName() == nombre || g->tambien.contains(nombre)))
                return w;
    return nullptr;
}

namespace {
// A field's value put back as the clerk had typed or chosen it; false for
// what cannot be put back by its text (a list, a number box).
bool pongo_valor(QWidget* w, const QString& valor)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(valor);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        const int i = c->findText(valor, Qt::MatchExactly);
        if (i >= 0 || valor.isEmpty())
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(valor);
        else
            return false;
    } else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(valor);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        t->setPlainText(valor);
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
        b->setChecked(valor == QLatin1String("1"));
    else
        return false;
    return true;
}

// The name the clerk reads beside a field: its label's, or its own.
QString nombre_de_campo(const QWidget* w, const QWidget* ventana)
{
    for (const QLabel* l : ventana->findChildren<QLabel*>())
        if (l->buddy() == w) {
            QString t = sin_atajo(l->text()).trimmed();
            if (t.endsWith(QLatin1Char(':')))
                t.chop(1);
            return t;
        }
    return w->objectName();
}

QString como_valor(const QString& v)
{
    return v.trimmed().isEmpty() ? QStringLiteral("vacío") : QStringLiteral("«%1»").arg(v.trimmed());
}

// A line of the reload's message that reads whole: a message box wraps a
// long line at its spaces, which cut a value in two ("«OTRA" and "1»"), so
// its spaces are ones no line breaks at and the box grows to hold the line.
// A value longer than a line of the box ends in "…"; a text of several lines
// reads as one.
QString linea_entera(const QString& que, const QString& valor)
{
    constexpr qsizetype kLargoValor = 60;
    QString v = valor.simplified();
    if (v.size() > kLargoValor)
        v = v.left(kLargoValor - 1).trimmed() + QChar(0x2026);
    QString linea = QStringLiteral("    ") + que + QStringLiteral(": ") + como_valor(v);
    return linea.replace(QLatin1Char(' '), QChar(0xA0));
}
} // namespace

bool recargo_conservando(QWidget* ventana)
{
    TGuardaCambios* g = guarda_de(ventana);
    if (!g || !g->recarga)
        return false;
    const TFoto cargado = g->foto();
    const QList<const QWidget*> cambiados = campos_cambiados(ventana);
    const TFoto mio = foto_de(ventana);
    if (!g->recarga())
        return false;
    const TFoto guardado = foto_de(ventana);
    g->marco();
    QStringList ambos, perdidos;
    for (const QWidget* w : cambiados) {
        const QString antes = cargado.value(w);
        const QString escrito = mio.value(w);
        const QString suyo = guardado.value(w);
        auto* campo = const_cast<QWidget*>(w);
        const QString nombre = nombre_de_campo(campo, ventana);
        if (suyo == antes || suyo == escrito) {
            if (!pongo_valor(campo, escrito))
                perdidos << nombre;
            continue;
        }
        // both changed it: the field shows what is stored, the message both,
        // the field's name on a line and each value on one of its own
        ambos << nombre + QLatin1Char(':') << linea_entera(QStringLiteral("usted escribió"), escrito)
              << linea_entera(QStringLiteral("el otro puesto guardó"), suyo);
    }
    QString aviso;
    if (!ambos.isEmpty())
        aviso = QStringLiteral("Otro puesto también cambió lo que usted cambió; se muestra lo que guardó el otro puesto.\n")
                + ambos.join(QLatin1Char('\n'));
    if (!perdidos.isEmpty())
        aviso += (aviso.isEmpty() ? QString() : QStringLiteral("\n"))
                 + QStringLiteral("Vuelva a hacer sus cambios en: %1.").arg(perdidos.join(QStringLiteral(", ")));
    if (!aviso.isEmpty())
        Mensajes::informacion(aviso);
    return true;
}

// ---------------------------------------------------------------- fields of a set form

namespace {

const char* const kCampoConFormato = "campo_con_formato";
const char* const kAvisoFormato = "korvanda_aviso_formato";

// What a field of a set form does with a paste, a refused key and a click
// (campo_con_formato, pongo_mascara).
class TCampoConFormato : public QObject {
public:
    explicit TCampoConFormato(QLineEdit* edit) : QObject(edit), edit_(edit)
    {
        setObjectName(QLatin1String(kCampoConFormato));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::inputRejected, this, [this] { aviso(explicacion); });
    }

    std::function<bool(QChar)> toma;
    QString explicacion;
    bool cursor_tras_lo_escrito = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (toma && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste) && !edit_->isReadOnly()) {
                pego(QClipboard::Clipboard);
                return true;
            }
            break;
        case QEvent::ContextMenu:
            return toma && menu(static_cast<QContextMenuEvent*>(e)->globalPos());
        case QEvent::MouseButtonRelease: {
            const auto* m = static_cast<QMouseEvent*>(e);
            if (toma && m->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
                && !edit_->isReadOnly()) {
                pego(QClipboard::Selection);
                return true;
            }
            if (m->button() == Qt::LeftButton && cursor_tras_lo_escrito && !edit_->hasSelectedText()) {
                const int fin = fin_de_lo_escrito();
                if (edit_->cursorPosition() > fin)
                    edit_->setCursorPosition(fin);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // The field's own menu, its "Pegar" through pego.
    bool menu(const QPoint& donde)
    {
        std::unique_ptr<QMenu> m(edit_->createStandardContextMenu());
        if (!m)
            return false;
        const QString atajo = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* a : m->actions())
            if (!atajo.isEmpty() && a->text().endsWith(QLatin1Char('\t') + atajo)) {
                a->disconnect();
                connect(a, &QAction::triggered, this, [this] { pego(QClipboard::Clipboard); });
            }
        m->exec(donde);
        return true;
    }

    void pego(QClipboard::Mode modo)
    {
        const QString pegado = QGuiApplication::clipboard()->text(modo);
        QString limpio;
        for (QChar c : pegado)
            if (!c.isSpace())
                limpio += c;
        if (toma && !std::all_of(limpio.begin(), limpio.end(), toma))
            return aviso(QStringLiteral("No se pegó \"%1\". %2").arg(recorte_valor(pegado.simplified()), explicacion));
        if (!limpio.isEmpty() || edit_->hasSelectedText())
            edit_->insert(limpio);
    }

    // Said beside the field, where the clerk is looking, for a while.
    void aviso(const QString& texto)
    {
        edit_->setProperty(kAvisoFormato, texto);
        QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), texto, edit_, QRect(), 8000);
    }

    // The first blank of the mask after the last character written (past
    // the literals that follow it: the caret never lands before a "/" it
    // would then have to jump).
    int fin_de_lo_escrito()
    {
        if (mascara_ != edit_->inputMask()) {
            mascara_ = edit_->inputMask();
            QLineEdit vacio;
            vacio.setInputMask(mascara_);
            vacio_ = vacio.displayText();
            const qsizetype pc = mascara_.lastIndexOf(QLatin1Char(';'));
            blanco_ = pc >= 0 && pc + 1 < mascara_.size() ? mascara_.at(pc + 1) : QLatin1Char(' ');
        }
        const QString t = edit_->displayText();
        int fin = 0;
        for (int i = 0; i < t.size(); ++i)
            if (i >= vacio_.size() || t.at(i) != vacio_.at(i))
                fin = i + 1;
        while (fin < vacio_.size() && vacio_.at(fin) != blanco_)
            ++fin;
        return fin;
    }

    QLineEdit* edit_;
    QString mascara_, vacio_;
    QChar blanco_;
};

TCampoConFormato* campo_de(QLineEdit* edit)
{
    auto* f = edit->findChild<TCampoConFormato*>(QLatin1String(kCampoConFormato), Qt::FindDirectChildrenOnly);
    return f ? f : new TCampoConFormato(edit);
}

bool es_digito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

void campo_con_formato(QLineEdit* edit, std::function<bool(QChar)> toma, const QString& explicacion)
{
    TCampoConFormato* f = campo_de(edit);
    f->toma = std::move(toma);
    f->explicacion = explicacion;
}

QString aviso_de_formato(const QLineEdit* edit)
{
    return edit->property(kAvisoFormato).toString();
}

void pongo_mascara(QLineEdit* edit, const QString& mascara, const QString& explicacion)
{
    edit->setInputMask(mascara);
    // the mask's own rules refuse what does not fit; a paste is refused
    // whole only for a letter where no letter goes, or a digit where no digit
    const QString forma = mascara.section(QLatin1Char(';'), 0, 0);
    const bool digitos = forma.contains(QRegularExpression(QStringLiteral("[90Dd#HhBb]")));
    const bool letras = forma.contains(QRegularExpression(QStringLiteral("[AaNnXx]")));
    campo_con_formato(edit, [digitos, letras](QChar c) { return c.isLetter() ? letras : !c.isDigit() || digitos; },
                      explicacion);
    campo_de(edit)->cursor_tras_lo_escrito = true;
}

void campo_fecha(QLineEdit* edit, const QString& mascara_original)
{
    pongo_mascara(edit, mascara_qt(mascara_original),
                  QStringLiteral("La fecha se escribe con dígitos: día, mes y año (por ejemplo 05/03/2024)."));
}

// ---------------------------------------------------------------- tax numbers

namespace {

const char* const kFiscalTipo = "korvanda_fiscal_tipo";
const char* const kFiscalNombre = "korvanda_fiscal_nombre";
const char* const kFiscalAceptado = "korvanda_fiscal_aceptado";
const char* const kFiscalEscrito = "korvanda_fiscal_escrito";

// Digits (and, for an identity card, its points and dash), at most twelve.
// A text stored before (with letters) can still be mended key by key: what
// takes characters away is let through.
class TValidadorFiscal : public QValidator {
public:
    TValidadorFiscal(QLineEdit* edit, bool cedula) : QValidator(edit), cedula_(cedula), anterior_(edit->text())
    {
        setObjectName(QStringLiteral("validador_fiscal"));
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { anterior_ = t; });
    }
    State validate(QString& texto, int&) const override
    {
        const bool bien = texto.size() <= 12 && std::all_of(texto.begin(), texto.end(), [this](QChar c) {
                              return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                     || (cedula_ && (c == QLatin1Char('.') || c == QLatin1Char('-')));
                          });
        if (bien)
            return Acceptable;
        return es_borrado(anterior_, texto) ? Intermediate : Invalid;
    }
    // what is left when characters are taken away and nothing put in (a
    // selection typed over is replaced, not taken away)
    static bool es_borrado(const QString& antes, const QString& ahora)
    {
        if (ahora.size() >= antes.size())
            return false;
        qsizetype p = 0;
        while (p < ahora.size() && ahora.at(p) == antes.at(p))
            ++p;
        qsizetype f = 0;
        while (f < ahora.size() - p && ahora.at(ahora.size() - 1 - f) == antes.at(antes.size() - 1 - f))
            ++f;
        return p + f == ahora.size();
    }

private:
    bool cedula_;
    QString anterior_;
};

} // namespace

void campo_fiscal(QLineEdit* edit, const QString& nombre, TNumeroFiscal tipo)
{
    // what the clerk types is checked, not what the window loaded
    if (!edit->property(kFiscalTipo).isValid())
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setProperty(kFiscalEscrito, true); });
    edit->setProperty(kFiscalTipo, int(tipo));
    edit->setProperty(kFiscalNombre, nombre);
    // a validator of the field's own, replaced when the kind changes
    delete edit->findChild<QValidator*>(QStringLiteral("validador_fiscal"), Qt::FindDirectChildrenOnly);
    edit->setValidator(nullptr);
    const QString campo = sin_atajo(nombre);
    if (tipo == TNumeroFiscal::Libre) {
        if (edit->inputMask().isEmpty())
            campo_con_formato(edit, nullptr, QString());
        return;
    }
    const bool cedula = tipo == TNumeroFiscal::Cedula;
    campo_con_formato(
        edit, [cedula](QChar c) { return es_digito(c) || (cedula && (c == QLatin1Char('.') || c == QLatin1Char('-'))); },
        cedula ? QStringLiteral("\"%1\" lleva los dígitos de la cédula, con sus puntos y su guion si los tiene.").arg(campo)
               : QStringLiteral("\"%1\" lleva solo dígitos: un RUT tiene 12.").arg(campo));
    // a field with an input mask of digits refuses letters already
    if (edit->inputMask().isEmpty())
        edit->setValidator(new TValidadorFiscal(edit, cedula));
}

namespace {
bool sin_letras(const QString& numero)
{
    return std::none_of(numero.begin(), numero.end(), [](QChar c) { return c.isLetter(); });
}

// Shown in the window, or on one of its pages that is not the one in front.
bool en_la_ventana(const QWidget* w, const QWidget* ventana)
{
    for (; w && w != ventana; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    return w == ventana;
}

// The page a field is on comes to the front.
void muestro_pagina_de(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* pila = qobject_cast<QStackedWidget*>(p->parentWidget())) {
            if (auto* pestanas = qobject_cast<QTabWidget*>(pila->parentWidget()))
                pestanas->setCurrentWidget(p);
            else
                pila->setCurrentWidget(p);
        }
}
} // namespace

bool reviso_numeros_fiscales(QWidget* ventana)
{
    for (QLineEdit* e : ventana->findChildren<QLineEdit*>()) {
        const QVariant tipo = e->property(kFiscalTipo);
        if (!tipo.isValid() || !en_la_ventana(e, ventana))
            continue;
        const QString numero = e->text().trimmed();
        if (numero.isEmpty() || !e->property(kFiscalEscrito).toBool() || e->property(kFiscalAceptado).toString() == numero)
            continue;
        const bool rut = TNumeroFiscal(tipo.toInt()) == TNumeroFiscal::Rut;
        if (TNumeroFiscal(tipo.toInt()) != TNumeroFiscal::Libre && !sin_letras(numero)) {
            // never kept: a letter is no number, whatever the clerk says
            Mensajes::error(rut ? QStringLiteral("El RUT %1 de \"%2\" no es válido: un RUT no lleva letras.")
                                      .arg(numero, sin_atajo(e->property(kFiscalNombre).toString()))
                                : QStringLiteral("La cédula %1 de \"%2\" no es válida: una cédula no lleva letras.")
                                      .arg(numero, sin_atajo(e->property(kFiscalNombre).toString())));
            muestro_pagina_de(e);
            e->setFocus();
            e->selectAll();
            return false;
        }
        if (TNumeroFiscal(tipo.toInt()) == TNumeroFiscal::Libre || (rut ? valido_rut(numero) : valido_cedula(numero)))
            continue;
        const QString campo = sin_atajo(e->property(kFiscalNombre).toString());
        const bool largo = std::count_if(numero.begin(), numero.end(), [](QChar c) { return c.isDigit(); }) == 12;
        const QString texto =
            rut ? QStringLiteral("El RUT %1 de \"%2\" no es válido: %3.\n¿Lo deja así? (No: para corregirlo)")
                      .arg(numero, campo,
                           largo ? QStringLiteral("su dígito verificador no corresponde")
                                 : QStringLiteral("no tiene los 12 dígitos de un RUT"))
                : QStringLiteral("La cédula %1 de \"%2\" no es válida: su dígito verificador no corresponde.\n"
                                 "¿La deja así? (No: para corregirla)")
                      .arg(numero, campo);
        if (!Mensajes::confirmacion(texto)) {
            muestro_pagina_de(e);
            e->setFocus();
            e->selectAll();
            return false;
        }
        e->setProperty(kFiscalAceptado, numero);
    }
    return true;
}

void pongo_tamano_justo()
{
    if (tamano_justo || !qApp)
        return;
    tamano_justo = new TTamanoJusto(qApp);
    qApp->installEventFilter(tamano_justo);
}

void quito_tamano_justo()
{
    delete tamano_justo.data();
}

void teclado_de_lista(QComboBox* combo)
{
    if (!combo->findChild<QObject*>(QStringLiteral("teclado_de_lista"), Qt::FindDirectChildrenOnly))
        new TTecladoLista(combo);
}

void pongo_atajos(QMenuBar* barra)
{
    atajos_de(barra->actions());
}

void pongo_atajos(QMenu* menu)
{
    atajos_de(menu->actions());
}

QString sin_atajo(const QString& caption)
{
    QString t;
    t.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        t += caption.at(i);
    }
    return t;
}

QString letra_atajo(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            return caption.at(i + 1).toLower();
        ++i;
    }
    return {};
}

void mayusculas(QLineEdit* edit)
{
    convierto(edit, true);
}

void minusculas(QLineEdit* edit)
{
    convierto(edit, false);
}

void solo_lectura(QLineEdit* edit, bool solo, const QString& motivo)
{
    edit->setReadOnly(solo);
    edit->setFocusPolicy(solo ? Qt::NoFocus : Qt::StrongFocus);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, solo ? edit->palette().color(QPalette::Window) : QApplication::palette(edit).color(QPalette::Base));
    edit->setPalette(p);
    edit->setToolTip(solo ? motivo : QString());
}

QString mascara_qt(const QString& original)
{
    const QStringList partes = original.split(QLatin1Char(';'));
    QString m;
    for (QChar c : partes.value(0)) {
        if (c == QLatin1Char('!'))
            continue;
        if (c == QLatin1Char('9'))
            m += QLatin1Char('0');
        else if (c == QLatin1Char('0'))
            m += QLatin1Char('9');
        else
            m += c;
    }
    if (partes.size() >= 3 && !partes.at(2).isEmpty())
        m += QLatin1Char(';') + partes.at(2).left(1);
    return m;
}

QString texto_con_mascara(const QLineEdit* edit)
{
    const QString mascara = edit->inputMask();
    if (mascara.isEmpty())
        return edit->text();
    // the blank character is the one after the last ";" (Qt's default: blank)
    const qsizetype pc = mascara.lastIndexOf(QLatin1Char(';'));
    const QChar blanco = pc >= 0 && pc + 1 < mascara.size() ? mascara.at(pc + 1) : QLatin1Char(' ');
    QString t = edit->displayText();
    if (blanco != QLatin1Char(' '))
        t.replace(blanco, QLatin1Char(' '));
    return t;
}

void busqueda_sin_acentos(QComboBox* combo)
{
    auto* modelo = new TModeloSinAcentos(combo);
    combo->setModel(modelo);
    if (!combo->isEditable())
        return;
    // typed names are completed from a list: the matching ones are offered,
    // whole and as written, wherever the letters fall in them
    auto* c = new TCompletaSinAcentos(modelo, combo);
    c->setCompletionRole(TModeloSinAcentos::kRolPlegado);
    c->setCaseSensitivity(Qt::CaseInsensitive);
    c->setFilterMode(Qt::MatchContains);
    c->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(c);
}

} // namespace korvanda
