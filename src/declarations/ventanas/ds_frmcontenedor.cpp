/*
 * Two modal dialogs that only collect input: one describes a container by number, size and four
 * seals, the other picks one from a list. In the first, the masked text of the number is the
 * shared form: the empty test, the split into parts and the duplicate search all work on it.
 * Accepting runs the checks in order and stops at the first that fails, with the focus on the
 * field at fault. Neither dialog writes to the declaration, so the opener reads the widgets after
 * Accepted.
 */
#include "ds_frmcontenedor.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ds_catalogos.h"
#include "ds_listas.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvanda {

// Reads by fixed position, so the dashes must still be in the text: in "MSCU-123456-7" the letters
// are at 0 to 3, the serial at 5 to 10 and the digit at 12, with dashes at 4 and 11.
void partes_contenedor(const QString& texto, QString& prefijo, QString& serie, int& digito)
{
    prefijo = texto.mid(0, 4);
    serie = texto.mid(5, 6);
    bool ok = false;
    digito = texto.mid(12, 1).trimmed().toInt(&ok);
    // A blank digit does not convert and counts as 0, so the caller cannot tell it from a typed 0.
    if (!ok)
        digito = 0;
}

// The pointer is kept, not owned, and must outlive the dialog; null skips the duplicate check.
Tds_frmcontenedor::Tds_frmcontenedor(const __ds_contenedores* existentes, QWidget* parent)
    : QDialog(parent), existentes_(existentes)
{
    setObjectName(QStringLiteral("ds_frmcontenedor"));
    setWindowTitle(QStringLiteral("Contenedor"));
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    edtnumero = control<QLineEdit>(this, "edtnumero");
    // four letters, six digits, one optional check digit; the text keeps
    // the dashes ("    -      - " when empty)
    pongo_mascara(edtnumero, QStringLiteral(">AAAA-999999-0;_"),
                  QStringLiteral("El número de contenedor lleva cuatro letras, seis dígitos y el dígito de control "
                                 "(por ejemplo MSCU-123456-7)."));
    tamano = control<QComboBox>(this, "tamano");
    if (g::tipo_contenedor)
        g::tipo_contenedor->cargo_combo(tamano);
    // Starts with no size chosen, so that OKBtnClick can tell a choice from the first item of the
    // catalog.
    tamano->setCurrentIndex(-1);
    f->addRow(etiqueta(this, QStringLiteral("&Contenedor:"), edtnumero), edtnumero);
    f->addRow(etiqueta(this, QStringLiteral("&Tamaño:"), tamano), tamano);
    auto* sellos = new QHBoxLayout;
    // Addresses of the members, so the loop can create each box and store it in its own field, in
    // the order precintos() returns them.
    QLineEdit** ps[] = {&precinto1, &precinto2, &precinto3, &precinto4};
    const char* nombres[] = {"precinto1", "precinto2", "precinto3", "precinto4"};
    for (int i = 0; i < 4; ++i) {
        *ps[i] = control<QLineEdit>(this, nombres[i]);
        (*ps[i])->setMaxLength(12);
        sellos->addWidget(*ps[i]);
    }
    f->addRow(etiqueta(this, QStringLiteral("&Precintos:"), precinto1), sellos);
    bultos = control<QLineEdit>(this, "bultos");
    peso = control<QLineEdit>(this, "peso");
    // Neither box is in a layout; left visible they would lie over the other controls.
    bultos->hide();
    peso->hide();
    v->addLayout(f);
    OKBtn = control<QPushButton>(this, "OKBtn", QStringLiteral("Aceptar"));
    CancelBtn = control<QPushButton>(this, "CancelBtn", QStringLiteral("Cancelar"));
    v->addLayout(fila_aceptar_cancelar(OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, &Tds_frmcontenedor::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, sizeHint().height());
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, OKBtn);
}

QString Tds_frmcontenedor::numero_texto() const
{
    // QLineEdit::text() drops the mask's blanks, which would shift the positions partes_contenedor
    // counts on.
    return texto_con_mascara(edtnumero);
}

QStringList Tds_frmcontenedor::precintos() const
{
    return {precinto1->text(), precinto2->text(), precinto3->text(), precinto4->text()};
}

void Tds_frmcontenedor::OKBtnClick()
{
    const QString texto = numero_texto();
    if (texto == QLatin1String("    -      - ")) {
        mensaje_error(QStringLiteral("Debe definir Numero de Contenedor"));
        edtnumero->setFocus();
        return;
    }
    // The enabled state of the number box tells a new container from an existing one. An opener
    // that disables it skips the digit and duplicate checks, which concern only a newly typed
    // number.
    const bool nuevo = edtnumero->isEnabled();
    if (nuevo) {
        QString prefijo, serie;
        int tecleado = 0;
        partes_contenedor(texto, prefijo, serie, tecleado);
        const int calculado = digito_contenedor(prefijo, serie);
        // A wrong digit is a question, not a refusal. For CSQU-305438 the ISO digit is 3: typing 3
        // passes silently, while 5 or a blank (read as 0) asks, and a yes goes on to the next
        // checks.
        if (calculado != tecleado &&
            !mensaje_confirmacion(QStringLiteral("Atencion: Digito control no verifica!! Continua? ") +
                                  QStringLiteral("Digito Ingresado: ") + QString::number(tecleado) +
                                  QStringLiteral(" - Digito Calculado: ") + QString::number(calculado))) {
            edtnumero->setFocus();
            return;
        }
    }
    if (tamano->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe definir Tamaño del Contenedor"));
        tamano->setFocus();
        return;
    }
    // The search uses the masked text, dashes included, so the stored numbers have to be in that
    // same form to match.
    if (nuevo && existentes_ && existentes_->esta_contenedor(texto)) {
        mensaje_error(QStringLiteral("Ese contenedor ya existe en el DS. Ingreselo con la opcion \"Agregar\""));
        edtnumero->setFocus();
        return;
    }
    accept();
}

// The list starts empty here; the opener fills lista_cont before exec and reads the chosen entry
// afterwards.
Tds_frmAgregarCont::Tds_frmAgregarCont(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ds_frmAgregarCont"));
    setWindowTitle(QStringLiteral("Agregar Contenedor"));
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    lista_cont = control<QComboBox>(this, "lista_cont");
    f->addRow(etiqueta(this, QStringLiteral("&Contenedor:"), lista_cont), lista_cont);
    bultos = control<QLineEdit>(this, "bultos");
    peso = control<QLineEdit>(this, "peso");
    bultos->hide();
    peso->hide();
    v->addLayout(f);
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &Tds_frmAgregarCont::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, sizeHint().height());
}

void Tds_frmAgregarCont::BitBtn1Click()
{
    if (lista_cont->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe seleccionar el contenedor"));
        lista_cont->setFocus();
        return;
    }
    accept();
}

} // namespace korvanda
