#include "referencias.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "cou_tipo_cambio.h"
#include "obj_Monedas.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// The fields over Aceptar (the default button) and Cancelar.
void pongo_capa(QDialog* v, QFormLayout* campos, QPushButton* aceptar, QPushButton* cancelar)
{
    QObject::connect(cancelar, &QPushButton::clicked, v, &QDialog::reject);
    auto* capa = new QVBoxLayout(v);
    capa->addLayout(campos);
    capa->addLayout(fila_aceptar_cancelar(aceptar, cancelar));
}

} // namespace

// ------------------------------------------------------------ currencies

Tref_monedas::Tref_monedas(Tmonedas& monedas_obj, QWidget* parent) : QDialog(parent), monedas_(monedas_obj)
{
    setObjectName(QStringLiteral("Tref_monedas"));
    setWindowTitle(QStringLiteral("Referencias Monedas"));
    monedas = control<QComboBox>(this, "monedas");
    monedas->setMaxVisibleItems(20);
    codigo = control<QLineEdit>(this, "codigo");
    codigo->setMaxLength(6);
    mayusculas(codigo);
    codigo->setMaximumWidth(90);
    btnAceptar = control<QPushButton>(this, "btnAceptar", QStringLiteral("&Aceptar"));
    btnCancelar = control<QPushButton>(this, "btnCancelar", QStringLiteral("Cancelar"));
    auto* campos = new QFormLayout;
    campos->addRow(etiqueta(this, QStringLiteral("&Moneda:"), monedas), monedas);
    campos->addRow(etiqueta(this, QStringLiteral("&Codigo:"), codigo), codigo);
    pongo_capa(this, campos, btnAceptar, btnCancelar);
    setMinimumWidth(380);
    connect(monedas, &QComboBox::currentIndexChanged, this, &Tref_monedas::monedasChange);
    connect(btnAceptar, &QPushButton::clicked, this, &Tref_monedas::btnAceptarClick);
    cuido_cambios(this, btnAceptar);
}

void Tref_monedas::cargo_form()
{
    const QSignalBlocker bloqueo(monedas);
    monedas_.cargo_combo(monedas);
    monedas->setCurrentIndex(-1);
    codigo->clear();
}

void Tref_monedas::monedasChange()
{
    if (monedas->currentIndex() >= 0)
        codigo->setText(monedas_.doy_codigo_externo(monedas->currentData().toInt()));
}

void Tref_monedas::btnAceptarClick()
{
    if (monedas->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe seleccionar una moneda"));
        monedas->setFocus();
        return;
    }
    const int moneda = monedas->currentData().toInt();
    if (!guardo(QStringLiteral("Tref_monedas"), QStringLiteral("Error al grabar el codigo de la moneda"),
                [&] { monedas_.set_codigo_externo(moneda, codigo->text().trimmed()); }))
        return;
    accept();
}

// ------------------------------------------------------------ weights

Tref_pesos::Tref_pesos(__cou_tipo_cambio& tipos, QWidget* parent) : QDialog(parent), tipos_(tipos)
{
    setObjectName(QStringLiteral("Tref_pesos"));
    setWindowTitle(QStringLiteral("Referencia Pesos"));
    cod = control<QLineEdit>(this, "cod");
    cod->setMaxLength(3);
    cod->setMaximumWidth(70);
    coef = control<QLineEdit>(this, "coef");
    coef->setMaximumWidth(120);
    btnAceptar = control<QPushButton>(this, "btnAceptar", QStringLiteral("&Aceptar"));
    btnCancelar = control<QPushButton>(this, "btnCancelar", QStringLiteral("Cancelar"));
    auto* campos = new QFormLayout;
    campos->addRow(etiqueta(this, QStringLiteral("&Codigo:"), cod), cod);
    campos->addRow(etiqueta(this, QStringLiteral("C&oeficiente:"), coef), coef);
    pongo_capa(this, campos, btnAceptar, btnCancelar);
    setMinimumWidth(300);
    cod->installEventFilter(this);
    connect(btnAceptar, &QPushButton::clicked, this, &Tref_pesos::btnAceptarClick);
    cuido_cambios(this, btnAceptar);
}

bool Tref_pesos::eventFilter(QObject* objeto, QEvent* evento)
{
    // leaving the code, whichever way
    if (objeto == cod && evento->type() == QEvent::FocusOut)
        codExit();
    return QDialog::eventFilter(objeto, evento);
}

void Tref_pesos::codExit()
{
    coef->setText(numero_para_mostrar(tipos_.doy_coef_peso(cod->text().trimmed()), 4));
}

void Tref_pesos::btnAceptarClick()
{
    const QString codigo = cod->text().trimmed();
    if (codigo.isEmpty()) {
        mensaje_error(QStringLiteral("Debe indicar el codigo"));
        cod->setFocus();
        return;
    }
    double valor = 0;
    if (!leo_numero(coef->text(), valor)) {
        rechazo_campo(QStringLiteral("Coeficiente incorrecto"), coef);
        return;
    }
    if (!guardo(QStringLiteral("Tref_pesos"), QStringLiteral("Error al grabar el coeficiente"),
                [&] { tipos_.grabo_coef_peso(codigo, valor); }))
        return;
    accept();
}

} // namespace korvanda
