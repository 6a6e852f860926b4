#include "lugar.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "cg_lugares.h"
#include "obj_Paises.h"

#include <QShowEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvanda {

QString defino_referencia_lugar(__lugares& lugares, const QString& pais, const QString& lugar, const QString& codigo)
{
    const QString c = lugares.doy_cod_por_nombre(pais, lugar);
    if (c.isEmpty())
        return {};
    const QString nombre = lugares.doy_nombre(c.left(2), c.mid(3, 3));
    lugares.alta_referencia(codigo, c, nombre);
    lugares.alta_referencia(c, c, nombre);
    return c;
}

Tlugar::Tlugar(__lugares& lugares_obj, QWidget* parent) : QDialog(parent), lugares_(lugares_obj)
{
    setObjectName(QStringLiteral("Tlugar"));
    setWindowTitle(QStringLiteral("Definicion de Lugares"));
    creo_controles();
    // FormCreate (the fill reads with the query the change handler uses)
    const QSignalBlocker bloqueo(pais);
    lugares_.cargo_paises(pais);
    ordeno_combo(pais);
    pais->setCurrentIndex(-1);
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, boton1);
}

void Tlugar::creo_controles()
{
    pais = control<QComboBox>(this, "pais");
    pais->setMaxVisibleItems(20);
    lugares = control<QComboBox>(this, "lugares");
    lugares->setMaxVisibleItems(20);
    codigo = control<QLineEdit>(this, "codigo");
    codigo->setMaxLength(6);
    mayusculas(codigo);
    codigo->setMaximumWidth(90);
    boton1 = control<QPushButton>(this, "boton1", QStringLiteral("&Aceptar"));
    boton2 = control<QPushButton>(this, "boton2", QStringLiteral("Cancelar"));

    auto* campos = new QFormLayout;
    campos->addRow(etiqueta(this, QStringLiteral("&Pais:"), pais), pais);
    campos->addRow(etiqueta(this, QStringLiteral("&Lugar:"), lugares), lugares);
    campos->addRow(etiqueta(this, QStringLiteral("&Codigo:"), codigo), codigo);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(campos);
    capa->addLayout(fila_aceptar_cancelar(boton1, boton2));
    setMinimumWidth(420);

    connect(pais, &QComboBox::currentIndexChanged, this, &Tlugar::paisChange);
    connect(lugares, &QComboBox::currentIndexChanged, this, &Tlugar::lugaresChange);
    connect(boton1, &QPushButton::clicked, this, &Tlugar::boton1Click);
    connect(boton2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tlugar::showEvent(QShowEvent* e)
{
    // shown again by the window system (restored after a minimise), the
    // window keeps what the clerk chose
    if (e->spontaneous())
        return QDialog::showEvent(e);
    // every opening starts without a choice
    const QSignalBlocker bloqueo_pais(pais);
    const QSignalBlocker bloqueo_lugares(lugares);
    pais->setCurrentIndex(-1);
    lugares->clear();
    codigo->clear();
    QDialog::showEvent(e);
}

void Tlugar::paisChange()
{
    const QSignalBlocker bloqueo(lugares);
    lugares->clear();
    codigo->clear();
    if (pais->currentIndex() < 0)
        return;
    lugares_.cargo_lugar_por_pais(pais->currentText(), lugares);
    ordeno_combo(lugares);
    lugares->setCurrentIndex(-1);
}

void Tlugar::lugaresChange()
{
    if (lugares->currentIndex() < 0 || pais->currentIndex() < 0)
        return;
    codigo->setText(lugares_.doy_cod_externo(pais->currentText(), lugares->currentText()));
}

void Tlugar::boton1Click()
{
    if (lugares->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe definir Lugar"));
        lugares->setFocus();
        return;
    }
    const QString texto = codigo->text().trimmed();
    if (!guardo(QStringLiteral("Tlugar"), QStringLiteral("Error al grabar la referencia del lugar"), [&] {
            return !defino_referencia_lugar(lugares_, pais->currentText(), lugares->currentText(), texto).isEmpty();
        }))
        return;
    cod = texto;
    accept();
}

TFormSelPais::TFormSelPais(TPaises& paises_obj, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormSelPais"));
    setWindowTitle(QStringLiteral("Seleccionar Pais"));
    paises = control<QComboBox>(this, "paises");
    paises->setMaxVisibleItems(20);
    btnAceptar = control<QPushButton>(this, "btnAceptar", QStringLiteral("&Aceptar"));
    btnCancelar = control<QPushButton>(this, "btnCancelar", QStringLiteral("Cancelar"));
    auto* campos = new QFormLayout;
    campos->addRow(etiqueta(this, QStringLiteral("&Pais:"), paises), paises);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(campos);
    capa->addLayout(fila_aceptar_cancelar(btnAceptar, btnCancelar));
    setMinimumWidth(380);
    connect(btnAceptar, &QPushButton::clicked, this, &TFormSelPais::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // FormCreate
    paises_obj.cargo_combo(paises);
    paises->setCurrentIndex(-1);
}

void TFormSelPais::btnAceptarClick()
{
    if (paises->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe seleccionar Pais"));
        paises->setFocus();
        return;
    }
    accept();
}

QString elijo_lugar(QWidget* parent, const QString& pais)
{
    Tlugar v(*g::lugares, parent);
    // chosen once the window shows, after it has cleared its choices
    if (!pais.isEmpty())
        QMetaObject::invokeMethod(&v, [&v, pais] { selecciono_combo_texto(pais, v.pais); }, Qt::QueuedConnection);
    return v.exec() == QDialog::Accepted ? v.cod : QString();
}

int elijo_pais(QWidget* parent)
{
    TFormSelPais v(*g::paises, parent);
    return v.exec() == QDialog::Accepted ? g::paises->doy_codigo(v.paises->currentText()) : 0;
}

} // namespace korvanda
