/*
 * Builds a dialog that edits one certificate line with two text fields and four numeric ones.
 * cargo_form shows an existing line, BitBtn1Click checks the raw texts one after the other and
 * accepts only when the last check passes, and resultado turns the same texts into a data record.
 * The line object is read and not written, so cancelling leaves it as it was.
 */
#include "frmVuce.h"

#include "Funciones_Generales.h"
#include "catalogo_comun.h"
#include "Controles.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvanda {

namespace {
// True only when the text parses and its value differs from 0. The sign is not tested, so a parsed
// -2 counts as valid while 0 does not.
bool numero_no_cero(const QString& texto)
{
    double v = 0.0;
    return leo_numero(texto, v) && v != 0.0;
}
} // namespace

TfrmVuce::TfrmVuce(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmVuce"));
    setWindowTitle(QStringLiteral("Certificado VUCE"));
    auto* campos = new QFormLayout;
    // Creates one edit with its label and appends it as the next form row, so the order of the
    // calls below is the order on screen. The flag numero sets right alignment and nothing else;
    // the content is checked in BitBtn1Click.
    auto campo = [&](const char* nombre, const QString& texto, bool numero) {
        auto* e = control<QLineEdit>(this, nombre);
        if (numero)
            e->setAlignment(Qt::AlignRight);
        campos->addRow(etiqueta(this, texto, e), e);
        return e;
    };
    txtTipo = campo("txtTipo", QStringLiteral("&Tipo: "), false);
    txtTipo->setMaxLength(4);
    txtNumero = campo("txtNumero", QStringLiteral("&Numero: "), false);
    txtNumero->setMaxLength(50);
    txtLinea = campo("txtLinea", QStringLiteral("&Linea:"), true);
    txtCantidad = campo("txtCantidad", QStringLiteral("&Cantidad: "), true);
    txtValor = campo("txtValor", QStringLiteral("&Valor: "), true);
    txtPeso = campo("txtPeso", QStringLiteral("&Peso: "), true);
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(campos);
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    cuido_cambios(this, BitBtn1);
    setMinimumWidth(320);
}

void TfrmVuce::cargo_form()
{
    // A new line has no object behind it, and its fields stay empty.
    if (!vuce)
        return;
    txtTipo->setText(vuce->codigo);
    txtLinea->setText(QString::number(vuce->linea));
    txtNumero->setText(vuce->numero);
    txtCantidad->setText(numero_para_mostrar(vuce->cantidad, 3));
    txtValor->setText(numero_para_mostrar(vuce->valor, 3));
    txtPeso->setText(numero_para_mostrar(vuce->peso, 3));
}

void TfrmVuce::BitBtn1Click()
{
    // Shows the message for one field; each check returns right after it, so the clerk meets one
    // failure at a time and accept is not reached.
    auto falla = [](QLineEdit* campo, const QString& mensaje) { rechazo_campo(mensaje, campo); };
    int linea = 0;
    if (txtTipo->text().trimmed().isEmpty())
        return falla(txtTipo, QStringLiteral("Falta ingresar el tipo"));
    // The line is checked before the number although its field stands below it: when both are
    // wrong, the message about the line comes first.
    if (!texto_entero(txtLinea->text(), linea) || linea == 0)
        return falla(txtLinea, QStringLiteral("Numero de linea incorrecto"));
    if (txtNumero->text().trimmed().isEmpty())
        return falla(txtNumero, QStringLiteral("Falta ingresar el numero"));
    if (!numero_no_cero(txtCantidad->text()))
        return falla(txtCantidad, QStringLiteral("Cantidad incorrecta"));
    if (!numero_no_cero(txtValor->text()))
        return falla(txtValor, QStringLiteral("Valor incorrecta"));
    if (!numero_no_cero(txtPeso->text()))
        return falla(txtPeso, QStringLiteral("Peso incorrecta"));
    accept();
}

TDatosVuce TfrmVuce::resultado() const
{
    TDatosVuce d;
    // Trimmed as in the checks, so a type typed as " AB" leaves as "AB". The length limits of the
    // edits count the blanks too, since they apply before the trim.
    d.codigo = txtTipo->text().trimmed();
    d.numero = txtNumero->text().trimmed();
    d.linea = entero_o_cero(txtLinea->text());
    d.cantidad = numero_o_cero(txtCantidad->text());
    d.valor = numero_o_cero(txtValor->text());
    d.peso = numero_o_cero(txtPeso->text());
    return d;
}

} // namespace korvanda
