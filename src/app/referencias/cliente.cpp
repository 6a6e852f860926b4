/*
 * Edits one client record through a dialog and holds the checks and the copying apart from it. The
 * record is shared by reference with the caller, and its id decides the mode: 0 is a new client,
 * anything else a loaded one. Accepting takes a snapshot of the controls, checks it, and only then
 * writes it into the record and stores it, so a refused form leaves the record untouched. The
 * functions at the end load a client by code before opening the window or deleting it.
 */
#include "cliente.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "cou_cliente.h"
#include "ob_tipodoc.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvanda {

// The texts are trimmed only to test for emptiness; what is stored later is the text as typed. For
// a new client this also looks up the document number and type among the existing ones.
TRevisionCliente reviso_cliente(__cliente& cliente, const TDatosCliente& d)
{
    if (d.nombre.trimmed().isEmpty())
        return {QStringLiteral("Debe Indicar Nombre del Cliente"), TCampoCliente::Nombre};
    if (const QString m = caracter_no_aceptado(QStringLiteral("El nombre del cliente"), d.nombre); !m.isEmpty())
        return {m, TCampoCliente::Nombre};
    if (d.direccion.trimmed().isEmpty())
        return {QStringLiteral("Debe Indicar Direccion del Cliente"), TCampoCliente::Direccion};
    if (d.numero.trimmed().isEmpty())
        return {QStringLiteral("Debe Indicar Numero del Cliente"), TCampoCliente::Numero};
    const QString fecha = d.fecha_nacimiento;
    // The empty mask still yields its separators, so emptiness is judged by the absence of digits.
    // "//" passes as no date, while "05/03/" and "31/02/1980" hold digits, do not parse and are
    // refused.
    if (std::any_of(fecha.begin(), fecha.end(), [](QChar c) { return c.isDigit(); })
        && !QDate::fromString(fecha, QStringLiteral("dd/MM/yyyy")).isValid())
        return {QStringLiteral("Fecha de Nacimiento Incorrecta"), TCampoCliente::Nacimiento};
    // a changed client may take any number; a new one may not repeat one
    if (cliente.id == 0 && cliente.existe_cliente_doc(d.numero, d.tipo_doc))
        return {QStringLiteral("El cliente ya existe"), TCampoCliente::Nombre};
    return {};
}

void paso_cliente(__cliente& cliente, const TDatosCliente& d)
{
    // The reset must come before the copying, or it would undo the fields set below.
    if (cliente.id == 0)
        cliente.inicializo();
    cliente.nombre = d.nombre;
    cliente.direccion = d.direccion;
    cliente.tipo_doc = d.tipo_doc;
    cliente.nro_doc = d.numero;
    cliente.telefono = d.telefono;
    cliente.correo = d.correo;
    // "05/03/1980" is kept as "19800305".
    cliente.fechaNacimiento = invierto_fecha(d.fecha_nacimiento, QLatin1Char('/'));
}

Tcliente::Tcliente(__cliente& cliente, __tipo_doc& tipos, QWidget* parent)
    : QDialog(parent), cliente_(cliente), tipos_(tipos)
{
    setObjectName(QStringLiteral("Tcliente"));
    setWindowTitle(QStringLiteral("Clientes"));
    // FormCreate fills and selects in the combo that creo_controles makes, so the order is fixed.
    creo_controles();
    FormCreate();
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, btnAceptar);
    // after another station's change the clerk goes on from what it stored
    recargo_con(this, [this] {
        // A new client has no stored version to go back to, and a failed load leaves the controls
        // alone.
        if (cliente_.id == 0 || !cliente_.cargo(cliente_.id))
            return false;
        cargo_form();
        return true;
    });
}

void Tcliente::creo_controles()
{
    edtNombre = control<QLineEdit>(this, "edtNombre");
    edtNombre->setMaxLength(60);
    mayusculas(edtNombre);
    edtDireccion = control<QLineEdit>(this, "edtDireccion");
    edtDireccion->setMaxLength(250);
    mayusculas(edtDireccion);
    cmbTipoDoc = control<QComboBox>(this, "cmbTipoDoc");
    edtNumero = control<QLineEdit>(this, "edtNumero");
    edtNumero->setMaxLength(12);
    mayusculas(edtNumero);
    telefono = control<QLineEdit>(this, "telefono");
    telefono->setMaxLength(50);
    txtCorreo = control<QLineEdit>(this, "txtCorreo");
    txtCorreo->setMaxLength(250);
    minusculas(txtCorreo);
    txtFechaNacimiento = control<QLineEdit>(this, "txtFechaNacimiento");
    campo_fecha(txtFechaNacimiento, QStringLiteral("!99/99/9999;1;_"));
    txtFechaNacimiento->setMaximumWidth(110);
    btnAceptar = control<QPushButton>(this, "btnAceptar", QStringLiteral("&Aceptar"));
    btnCancelar = control<QPushButton>(this, "btnCancelar", QStringLiteral("Cancelar"));

    auto* campos = new QFormLayout;
    campos->addRow(etiqueta(this, QStringLiteral("&Nombre:"), edtNombre), edtNombre);
    campos->addRow(etiqueta(this, QStringLiteral("&Direccion:"), edtDireccion), edtDireccion);
    campos->addRow(etiqueta(this, QStringLiteral("&Tipo Doc:"), cmbTipoDoc), cmbTipoDoc);
    campos->addRow(etiqueta(this, QStringLiteral("N&umero:"), edtNumero), edtNumero);
    campos->addRow(etiqueta(this, QStringLiteral("Te&lefono:"), telefono), telefono);
    campos->addRow(etiqueta(this, QStringLiteral("&E-Mail:"), txtCorreo), txtCorreo);
    campos->addRow(etiqueta(this, QStringLiteral("&Fecha Nac.:"), txtFechaNacimiento), txtFechaNacimiento);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(campos);
    capa->addLayout(fila_aceptar_cancelar(btnAceptar, btnCancelar));
    setMinimumWidth(520);

    setTabOrder(edtNombre, edtDireccion);
    setTabOrder(edtDireccion, cmbTipoDoc);
    setTabOrder(cmbTipoDoc, edtNumero);
    setTabOrder(edtNumero, telefono);
    setTabOrder(telefono, txtCorreo);
    setTabOrder(txtCorreo, txtFechaNacimiento);
    setTabOrder(txtFechaNacimiento, btnAceptar);
    setTabOrder(btnAceptar, btnCancelar);

    // the button box would accept on its own: "Aceptar" checks first
    connect(btnAceptar, &QPushButton::clicked, this, &Tcliente::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires on the user's choice only, not when the code selects an entry. That keeps
    // loading a client from proposing a number, and it is why FormCreate and cargo_form call
    // tipo_de_numero themselves.
    connect(cmbTipoDoc, &QComboBox::activated, this, &Tcliente::cmbTipoDocChange);
}

void Tcliente::FormCreate()
{
    tipos_.cargo_combo(cmbTipoDoc);
    ordeno_combo(cmbTipoDoc);
    // The starting type of a new client, selected once the combo is filled and sorted. cargo_form
    // replaces it for a loaded one.
    selecciono_combo_objeto(kTipoDocRut, cmbTipoDoc);
    tipo_de_numero();
}

void Tcliente::cargo_form()
{
    edtNombre->setText(cliente_.nombre);
    edtDireccion->setText(cliente_.direccion);
    // The type is selected and applied before the number is set, so the stored number enters a
    // field already prepared for its own type.
    selecciono_combo_texto(tipos_.doy_nombre(cliente_.tipo_doc), cmbTipoDoc);
    tipo_de_numero();
    edtNumero->setText(cliente_.nro_doc);
    telefono->setText(cliente_.telefono);
    txtCorreo->setText(cliente_.correo);
    txtFechaNacimiento->setText(fecha_formateada(cliente_.fechaNacimiento, QStringLiteral("dd/MM/yyyy")));
}

TDatosCliente Tcliente::datos() const
{
    TDatosCliente d;
    d.nombre = edtNombre->text();
    d.direccion = edtDireccion->text();
    d.numero = edtNumero->text();
    // The combo's text is turned back into a code by name, the reverse of the lookup in
    // cargo_form.
    d.tipo_doc = tipos_.doy_codigo(cmbTipoDoc->currentText());
    d.telefono = telefono->text();
    d.correo = txtCorreo->text();
    d.fecha_nacimiento = txtFechaNacimiento->text();
    return d;
}

// The number takes what its document type takes: digits for a RUT, an
// identity card with its points and dash, anything for the rest.
void Tcliente::tipo_de_numero()
{
    campo_fiscal(edtNumero, QStringLiteral("Numero"), numero_fiscal_de_tipo(tipos_.doy_codigo(cmbTipoDoc->currentText())));
}

void Tcliente::cmbTipoDocChange()
{
    tipo_de_numero();
    // The number of a stored client is not replaced when its type changes, and without a selection
    // there is no type to go by.
    if (cliente_.id != 0 || cmbTipoDoc->currentIndex() < 0)
        return;
    // Type code 0 gets the next internal code as a proposal, but only in an empty field, so a
    // number already typed is kept.
    if (tipos_.doy_codigo(cmbTipoDoc->currentText()) == 0 && edtNumero->text().isEmpty())
        edtNumero->setText(QString::number(cliente_.doy_proximo_cod_interno()));
}

void Tcliente::btnAceptarClick()
{
    if (!reviso_numeros_fiscales(this))
        return;
    // The same snapshot is checked and stored, so what passed the checks is exactly what reaches
    // the record.
    const TDatosCliente d = datos();
    const TRevisionCliente r = reviso_cliente(cliente_, d);
    if (!r.mensaje.isEmpty()) {
        mensaje_error(r.mensaje);
        switch (r.campo) {
        case TCampoCliente::Direccion: edtDireccion->setFocus(); break;
        case TCampoCliente::Numero: edtNumero->setFocus(); break;
        case TCampoCliente::Nacimiento: txtFechaNacimiento->setFocus(); break;
        // Covers the name's own faults and also the repeated client, which reviso_cliente reports
        // on the name field.
        default: edtNombre->setFocus(); break;
        }
        return;
    }
    // Kept because a save that fails halfway may already have changed the id. A new client has to
    // return to 0, or the next press would take it for a stored one and skip both the duplicate
    // check and the reset.
    const int antes = cliente_.id;
    if (!guardo(QStringLiteral("Tcliente"), QStringLiteral("Error al salvar el cliente"), [&] {
            paso_cliente(cliente_, d);
            cliente_.salvo();
        })) {
        cliente_.id = antes;
        return;
    }
    accept();
}

// A new client keeps the defaults set by FormCreate; only a loaded one is copied into the
// controls. g::tipo_doc must be set before this is called, since it is dereferenced here.
bool abro_cliente(QWidget* parent, __cliente& cliente)
{
    Tcliente v(cliente, *g::tipo_doc, parent);
    if (cliente.id != 0)
        v.cargo_form();
    return v.exec() == QDialog::Accepted;
}

} // namespace korvanda

namespace korvanda {

bool modifico_cliente(QWidget* parent, __cliente& cliente, int codigo)
{
    // When the load fails the && stops there and no window opens.
    return cliente.cargo(codigo) && abro_cliente(parent, cliente);
}

// nombre serves only for the question; the deletion goes by codigo. Answering no leaves the record
// as it was, since the load comes after the question. A failed load also gives false, without
// trying to delete.
bool elimino_cliente(__cliente& cliente, int codigo, const QString& nombre)
{
    if (!mensaje_confirmacion(QStringLiteral("Seguro desea eliminar al Cliente \"") + nombre + QStringLiteral("\"?")))
        return false;
    if (!cliente.cargo(codigo))
        return false;
    return guardo(QStringLiteral("TPrincipal"), QStringLiteral("Error al eliminar el cliente"), [&] { cliente.elimino(codigo); });
}

} // namespace korvanda
