/*
 * Edits one document attached to a declaration, tying it to the whole list or to one of its lines.
 * The constructor fills the two type combos and connects them so that they move together.
 * cargo_form copies doc into the controls and the accept button copies them back, so doc has to be
 * set before cargo_form; cancelling leaves it unchanged.
 */
#include "frmDSDoc.h"

#include "Controles.h"
#include "ds_cabezal.h"
#include "ob_certif_dna.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvanda {

TfrmDSDoc::TfrmDSDoc(__ds_cabezal& ds, QWidget* parent) : QDialog(parent), ds_(ds)
{
    setObjectName(QStringLiteral("frmDSDoc"));
    setWindowTitle(QStringLiteral("Documento adjunto a MS"));
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    lineas = control<QComboBox>(this, "lineas");
    tipo = control<QComboBox>(this, "tipo");
    codigos = control<QComboBox>(this, "codigos");
    numero = control<QLineEdit>(this, "numero");
    imagen = control<QLineEdit>(this, "imagen");
    imagen->setAlignment(Qt::AlignRight);
    f->addRow(etiqueta(this, QStringLiteral("&Linea MS:"), lineas), lineas);
    auto* t = new QHBoxLayout;
    t->addWidget(tipo, 1);
    t->addWidget(codigos);
    f->addRow(etiqueta(this, QStringLiteral("&Tipo:"), tipo), t);
    f->addRow(etiqueta(this, QStringLiteral("&Numero:"), numero), numero);
    f->addRow(etiqueta(this, QStringLiteral("&Imagen:"), imagen), imagen);
    v->addLayout(f);
    botonOk = control<QPushButton>(this, "botonOk", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    v->addLayout(fila_aceptar_cancelar(botonOk, BitBtn2));
    // The combos are filled before their signals are connected, so the slots do not run during the
    // fill.
    if (g::certif_dna)
        g::certif_dna->cargo_combo(tipo, codigos, 0, QStringLiteral("I"));
    connect(tipo, &QComboBox::currentIndexChanged, this, &TfrmDSDoc::tipoChange);
    connect(codigos, &QComboBox::currentIndexChanged, this, &TfrmDSDoc::codigosChange);
    connect(botonOk, &QPushButton::clicked, this, &TfrmDSDoc::botonOkClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, sizeHint().height());
    cuido_cambios(this, botonOk);
}

void TfrmDSDoc::cargo_form()
{
    lineas->clear();
    // "000" takes index 0 so that line n sits at index n; botonOkClick relies on this when it
    // stores the index as the line.
    lineas->addItem(QStringLiteral("000"));
    for (int i = 0; i < ds_.lineas->Count(); ++i)
        lineas->addItem(QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
    if (!doc)
        return;
    lineas->setCurrentIndex(lineas->findText(QStringLiteral("%1").arg(doc->linea, 3, 10, QLatin1Char('0'))));
    // Selecting the code also moves tipo, through codigosChange.
    codigos->setCurrentIndex(codigos->findText(doc->CodigoDocumento));
    numero->setText(doc->NumeroDocumento);
    imagen->setText(QStringLiteral("%1").arg(doc->NumeroImagen, 15));
}

// The same index has to mean the same type in both combos. The blocker keeps codigos from
// answering with its own signal and calling codigosChange in return.
void TfrmDSDoc::tipoChange()
{
    const QSignalBlocker b(codigos);
    codigos->setCurrentIndex(tipo->currentIndex());
}

void TfrmDSDoc::codigosChange()
{
    const QSignalBlocker b(tipo);
    tipo->setCurrentIndex(codigos->currentIndex());
}

void TfrmDSDoc::botonOkClick()
{
    if (doc) {
        doc->linea = lineas->currentIndex();
        // With the catalogue loaded and a type selected, the code is looked up from the type's
        // name; otherwise the text of codigos is taken as it is.
        doc->CodigoDocumento = g::certif_dna && tipo->currentIndex() >= 0 ? g::certif_dna->doy_codigo(tipo->currentText())
                                                                         : codigos->currentText();
        doc->NumeroDocumento = numero->text();
        bool ok = false;
        // cargo_form pads the number with spaces to 15 characters, hence the trim. An empty,
        // non-numeric or overflowing text is stored as 0.
        const int n = imagen->text().trimmed().toInt(&ok);
        doc->NumeroImagen = ok ? n : 0;
    }
    accept();
}

} // namespace korvanda
