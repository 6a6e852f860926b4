#include "inicio.h"

#include "Funciones_Generales.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace korvanda {

namespace {

QPixmap dibujo_principal()
{
    QPixmap p(600, 200);
    p.fill(Qt::white);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(QColor(0x1f, 0x4e, 0x8c));
    pintor.drawRoundedRect(QRectF(20, 40, 120, 120), 18, 18);
    pintor.setPen(Qt::white);
    QFont letra = pintor.font();
    letra.setPixelSize(84);
    letra.setBold(true);
    pintor.setFont(letra);
    pintor.drawText(QRectF(20, 40, 120, 120), Qt::AlignCenter, QStringLiteral("K"));
    pintor.setPen(QColor(0x1f, 0x4e, 0x8c));
    letra.setPixelSize(56);
    pintor.setFont(letra);
    pintor.drawText(QRectF(165, 40, 420, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Korvanda"));
    letra.setPixelSize(18);
    letra.setBold(false);
    pintor.setFont(letra);
    pintor.setPen(QColor(0x55, 0x55, 0x55));
    pintor.drawText(QRectF(168, 115, 420, 40), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Courier - Aduana del Uruguay"));
    return p;
}

QPixmap dibujo_fiesta()
{
    QPixmap p(48, 48);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(QColor(0x2e, 0x7d, 0x32));
    const QPointF arbol[] = {{24, 4}, {44, 40}, {4, 40}};
    pintor.drawPolygon(arbol, 3);
    pintor.setBrush(QColor(0x79, 0x55, 0x48));
    pintor.drawRect(QRectF(20, 40, 8, 7));
    pintor.setBrush(QColor(0xc6, 0x28, 0x28));
    pintor.drawEllipse(QPointF(18, 30), 3, 3);
    pintor.drawEllipse(QPointF(30, 22), 3, 3);
    return p;
}

} // namespace

Tinicio::Tinicio(QWidget* parent, const QDate& hoy) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("inicio"));
    setFixedSize(624, 293);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(12, 12, 600, 200);
    Image3->setPixmap(dibujo_principal());

    Label1 = new QLabel(QStringLiteral("Cargando Programa..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(32, 236, 400, 30);
    QFont letra = Label1->font();
    letra.setPixelSize(16);
    Label1->setFont(letra);

    fiesta = new QLabel(this);
    fiesta->setObjectName(QStringLiteral("fiesta"));
    fiesta->setGeometry(556, 230, 48, 48);
    fiesta->setPixmap(dibujo_fiesta());

    FormCreate(hoy);

    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void Tinicio::FormCreate(const QDate& hoy)
{
    fijo_formatos_proceso();
    fiesta->setVisible(es_temporada(hoy));
}

bool Tinicio::es_temporada(const QDate& hoy)
{
    const int m = hoy.month(), d = hoy.day();
    return (m == 12 && d >= 20) || (m == 1 && d <= 6);
}

} // namespace korvanda
