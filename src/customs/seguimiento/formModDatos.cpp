/*
 * Builds a small modal form for four consignee fields and lets it be accepted only with a usable
 * birth date. The caller fills the edits, runs the dialog and reads them back itself; nothing is
 * stored here. The date is the one field that is checked: btnAceptarClick reads it through
 * fecha_nacimiento and either keeps the window open or accepts.
 */
#include "formModDatos.h"

#include "Controles.h"
#include "Funciones_Generales.h"

#include <QDate>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

TformModDatos::TformModDatos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formModDatos"));
    setWindowTitle(QStringLiteral("Modificar Datos"));
    auto* disposicion = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    // Makes one labelled edit and adds it as the next row, so the order of the calls is the order
    // on screen. The buddy lets the letter after & in the label move the focus to the edit.
    auto campo = [&](const char* nombre, const QString& etiqueta) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nombre));
        auto* l = new QLabel(etiqueta, this);
        l->setBuddy(e);
        campos->addRow(l, e);
        return e;
    };
    txtNombre = campo("txtNombre", QStringLiteral("&Nombre:"));
    txtNombre->setMaxLength(100);
    txtDocumento = campo("txtDocumento", QStringLiteral("&Documento:"));
    txtDocumento->setMaxLength(20);
    txtFechaNacimiento = campo("txtFechaNacimiento", QStringLiteral("&Fecha Nacimiento:"));
    campo_fecha(txtFechaNacimiento, QStringLiteral("00/00/0000;1; "));
    txtFechaNacimiento->setMaximumWidth(110);
    txtDireccion = campo("txtDireccion", QStringLiteral("Di&reccion:"));
    txtDireccion->setMaxLength(250);
    disposicion->addLayout(campos);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Without auto-default, Enter goes to Aceptar even while Cancelar has the focus.
    btnCancelar->setAutoDefault(false);
    botones->addWidget(btnAceptar);
    botones->addWidget(btnCancelar);
    disposicion->addLayout(botones);
    txtNombre->setMinimumWidth(380);
    connect(btnAceptar, &QPushButton::clicked, this, &TformModDatos::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(txtNombre, txtDocumento);
    setTabOrder(txtDocumento, txtFechaNacimiento);
    setTabOrder(txtFechaNacimiento, txtDireccion);
    setTabOrder(txtDireccion, btnAceptar);
}

// One digit is enough for the whole text to be returned, so a half-typed date reaches the check in
// btnAceptarClick instead of passing as empty.
QString TformModDatos::fecha_nacimiento() const
{
    const QString t = txtFechaNacimiento->text().trimmed();
    for (QChar c : t)
        if (c.isDigit())
            return t;
    return QString();
}

void TformModDatos::btnAceptarClick()
{
    const QString t = fecha_nacimiento();
    if (!t.isEmpty()) {
        // The format must match in full and the day must exist: 31/02/1990 gives an invalid date
        // and is refused, while today's date is accepted.
        const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid() || d > QDate::currentDate()) {
            mensaje_error(QStringLiteral("La fecha de nacimiento no es valida: ") + t);
            txtFechaNacimiento->setFocus();
            return;
        }
    }
    accept();
}

// The text is set unchecked; a bad date from the caller is caught only when the user accepts.
void TformModDatos::fijo_fecha_nacimiento(const QString& fecha)
{
    txtFechaNacimiento->setText(fecha);
}

} // namespace korvanda
