/*
 * Builds a small dialog that edits two whole numbers, a sequence and an image number. cargo_form
 * writes an existing image into the fields, BitBtn1Click lets the dialog close with OK once both
 * texts pass, and resultado converts the texts for the caller. The image object is read and not
 * modified, so the caller applies the result itself.
 */
#include "frmImagen.h"

#include "Funciones_Generales.h"
#include "catalogo_comun.h"
#include "Controles.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvanda {

TfrmImagen::TfrmImagen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmImagen"));
    setWindowTitle(QStringLiteral("Imagen"));
    txtSecuencial = control<QLineEdit>(this, "txtSecuencial");
    txtImagen = control<QLineEdit>(this, "txtImagen");
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    auto* campos = new QFormLayout;
    campos->addRow(etiqueta(this, QStringLiteral("&Secuencial: "), txtSecuencial), txtSecuencial);
    campos->addRow(etiqueta(this, QStringLiteral("&Imagen: "), txtImagen), txtImagen);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(campos);
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    // Accept goes through BitBtn1Click instead of straight to accept, so the checks run before the
    // dialog can close.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(280);
}

void TfrmImagen::cargo_form()
{
    // With no image set, both fields stay empty for a new entry.
    if (!img)
        return;
    txtSecuencial->setText(QString::number(img->secuencial));
    txtImagen->setText(QString::number(img->numero));
}

void TfrmImagen::BitBtn1Click()
{
    int n = 0;
    // Text that does not parse and a parsed 0 are refused alike. The return leaves the dialog open
    // with the focus on the field to correct, and the second number is not looked at until the
    // first one passes.
    if (!texto_entero(txtSecuencial->text(), n) || n == 0) {
        mensaje_error(QStringLiteral("Numero de secuencial incorrecto"));
        txtSecuencial->setFocus();
        return;
    }
    if (!texto_entero(txtImagen->text(), n) || n == 0) {
        mensaje_error(QStringLiteral("Numero de imagen incorrecto"));
        txtImagen->setFocus();
        return;
    }
    accept();
}

TDatosImagen TfrmImagen::resultado() const
{
    // The texts are converted again because BitBtn1Click keeps no parsed value.
    return {entero_o_cero(txtSecuencial->text()), entero_o_cero(txtImagen->text())};
}

} // namespace korvanda
