/*
 * Draws the program's badges, button pictures and cursors with QPainter instead of loading image
 * files, and holds two widgets' painting code. State badges are drawn on first use and then served
 * from a cache, one for manifests and one for waybills. The delegate joins them to the lists: it
 * reads the image number stored in a row's first cell and asks the icon function it was given for
 * the picture. Pixmaps need a running GUI application, so none of these pictures may be requested
 * before it exists.
 */
#include "principal_imagenes.h"

#include "ListViewEx.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvanda {

namespace {

// A round badge of one colour with an optional mark, 16 pixels.
QIcon insignia(const QColor& relleno, const QColor& borde, const QString& marca = QString())
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(borde, 1));
    pintor.setBrush(relleno);
    // The circle spans 1.5 to 14.5 and its one-pixel outline reaches from 1 to 15, which leaves a
    // transparent pixel on each side and keeps the edge from being cut off.
    pintor.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    if (!marca.isEmpty()) {
        QFont letra = pintor.font();
        letra.setPixelSize(10);
        letra.setBold(true);
        pintor.setFont(letra);
        pintor.setPen(Qt::white);
        pintor.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, marca);
    }
    return QIcon(p);
}

// The drawing function is called only when the key is absent, so a list with thousands of rows
// paints each distinct state once.
QIcon de_cache(QHash<int, QIcon>& cache, int clave, const std::function<QIcon()>& hago)
{
    auto it = cache.find(clave);
    if (it == cache.end())
        it = cache.insert(clave, hago());
    return *it;
}

} // namespace

QIcon icono_manifiesto(int estado)
{
    // The caches of the two functions must stay separate because the same number means different
    // pictures: 2 is a blue E for a manifest and a plain yellow badge for a waybill.
    static QHash<int, QIcon> cache;
    return de_cache(cache, estado, [estado] {
        switch (estado) {
        case 1:
            return insignia(QColor(0x9e, 0x9e, 0x9e), QColor(0x61, 0x61, 0x61));
        case 2:
            return insignia(QColor(0x1e, 0x88, 0xe5), QColor(0x0d, 0x47, 0xa1), QStringLiteral("E"));
        case 3:
            return insignia(QColor(0x43, 0xa0, 0x47), QColor(0x1b, 0x5e, 0x20), QStringLiteral("N"));
        case 5:
            return insignia(QColor(0xfb, 0x8c, 0x00), QColor(0xe6, 0x51, 0x00), QStringLiteral("P"));
        // State 0 and any number without a case, such as 4, get the pale badge, so an unexpected
        // state still shows something.
        default:
            return insignia(QColor(0xf5, 0xf5, 0xf5), QColor(0x9e, 0x9e, 0x9e));
        }
    });
}

QIcon icono_guia(int estado)
{
    static QHash<int, QIcon> cache;
    return de_cache(cache, estado, [estado] {
        switch (estado) {
        case 2:
            return insignia(QColor(0xfd, 0xd8, 0x35), QColor(0xf5, 0x7f, 0x17));
        case 3:
            return insignia(QColor(0x43, 0xa0, 0x47), QColor(0x1b, 0x5e, 0x20), QStringLiteral("N"));
        case 4:
            return insignia(QColor(0xe5, 0x39, 0x35), QColor(0xb7, 0x1c, 0x1c), QStringLiteral("!"));
        case 5:
            return insignia(QColor(0xfb, 0x8c, 0x00), QColor(0xe6, 0x51, 0x00), QStringLiteral("P"));
        case 9:
            return insignia(QColor(0x1e, 0x88, 0xe5), QColor(0x0d, 0x47, 0xa1), QStringLiteral("E"));
        case 10:
            return insignia(QColor(0x8e, 0x24, 0xaa), QColor(0x4a, 0x14, 0x8c), QStringLiteral("A"));
        default:
            return insignia(QColor(0xf5, 0xf5, 0xf5), QColor(0x9e, 0x9e, 0x9e));
        }
    });
}

// Draws a new picture on every call, as there is no cache here; callers should keep the icon.
QIcon icono_boton(const QString& letra, const QColor& color)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(color);
    pintor.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont f = pintor.font();
    f.setPixelSize(15);
    f.setBold(true);
    pintor.setFont(f);
    pintor.setPen(Qt::white);
    pintor.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, letra);
    return QIcon(p);
}

QCursor cursor_reloj()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(Qt::black, 1.5));
    pintor.setBrush(Qt::white);
    // The six points trace the glass from the top rim, in to the right of the waist at 17,16, down
    // to the base and back up through 15,16, leaving a neck two pixels wide.
    const QPointF vidrio[] = {{8, 5}, {24, 5}, {17, 16}, {24, 27}, {8, 27}, {15, 16}};
    pintor.drawPolygon(vidrio, 6);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(QColor(0xc8, 0x9b, 0x3c));
    const QPointF arena_arriba[] = {{11, 8}, {21, 8}, {16, 14}};
    pintor.drawPolygon(arena_arriba, 3);
    const QPointF arena_abajo[] = {{16, 20}, {22, 26}, {10, 26}};
    pintor.drawPolygon(arena_abajo, 3);
    pintor.setPen(QPen(Qt::black, 2.5));
    pintor.drawLine(QPointF(6, 4), QPointF(26, 4));
    pintor.drawLine(QPointF(6, 28), QPointF(26, 28));
    // The hot spot is the centre of the 32-pixel picture, so the click point falls on the neck.
    return QCursor(p, 16, 16);
}

QCursor cursor_corazon()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    QPainterPath corazon;
    // The outline starts at the lower tip, climbs the left side to the dip at 16,10, and mirrors
    // the way down the right side back to the tip, which closes the shape.
    corazon.moveTo(16, 27);
    corazon.cubicTo(4, 19, 3, 11, 8, 7);
    corazon.cubicTo(12, 4, 15, 7, 16, 10);
    corazon.cubicTo(17, 7, 20, 4, 24, 7);
    corazon.cubicTo(29, 11, 28, 19, 16, 27);
    pintor.setPen(QPen(Qt::black, 1.2));
    pintor.setBrush(QColor(0xd3, 0x2f, 0x2f));
    pintor.drawPath(corazon);
    return QCursor(p, 16, 16);
}

TBarraFina::TBarraFina(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // rectangle itself; its first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBarraFina::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.fillRect(rect(), palette().color(QPalette::Mid).lighter(130));
    // Widened to 64 bits before subtracting and multiplying, since extreme limits or a large value
    // times the width could overflow an int.
    const qint64 rango = qint64(maximum()) - minimum();
    // Guards the division when both limits are equal, and draws no filled part after a reset, when
    // the value lies below the minimum.
    if (rango > 0 && value() > minimum()) {
        // A bar 200 pixels wide running from 0 to 50 with value 20 fills 200 * 20 / 50 = 80
        // pixels; fractions are dropped.
        const int ancho = int(qint64(width()) * (qint64(value()) - minimum()) / rango);
        pintor.fillRect(QRect(0, 0, ancho, height()), palette().color(QPalette::Highlight));
    }
}

TDelegadoImagen::TDelegadoImagen(std::function<QIcon(int)> icono, QObject* parent)
    : TDelegadoAlineado(parent), icono_(std::move(icono))
{
}

void TDelegadoImagen::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // cells follow their column's alignment, as the header shows it
    TDelegadoAlineado::initStyleOption(option, index);
    // Only the first cell carries the picture; the other columns keep just the alignment set by
    // the base class.
    if (index.column() != 0)
        return;
    const QVariant v = index.data(rol_imagen);
    // A row with no stored number, or a negative one, gets no picture, while 0 is a valid state
    // and is drawn.
    if (!v.isValid() || v.toInt() < 0)
        return;
    option->icon = icono_(v.toInt());
    // The style paints the icon only when this flag is set; assigning the icon alone would show
    // nothing.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(16, 16);
}

} // namespace korvanda
