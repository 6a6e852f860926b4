/*
 * Asks for one goods line: a type, chosen by code or by name, and a free description. The
 * constructor builds and connects the controls, then fills both combos from the catalogue with
 * their signals held back. To change a row, the caller sets `merca` and calls cargoForm before
 * exec; for a new one it skips both. From then on each combo moves the other through the
 * catalogue, with `siguiendo_` stopping the echo. After acceptance the caller reads resultado and
 * stores it itself.
 */
#include "frmDetalleMercaderia.h"

#include "Funciones_Generales.h"
#include "Controles.h"
#include "ob_tipos_mercaderia.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvanda {

namespace {
// Used both when the combos are filled and when acceptance is refused, so the two places name the
// same catalogue and table.
const QString catalogo = QStringLiteral("tipos de mercaderia");
const QString tabla = QStringLiteral("TIPOS_MERCADERIAS");
} // namespace

TfrmDetalleMercaderia::TfrmDetalleMercaderia(__tipos_mercaderia& tipos, QWidget* parent)
    : QDialog(parent), tipos_(tipos)
{
    setObjectName(QStringLiteral("TfrmDetalleMercaderia"));
    setWindowTitle(QStringLiteral("Detalle Mercaderia"));
    // Must come first: FormCreate fills the combos made here, and cuido_cambios is given the
    // accept button.
    creo_controles();
    FormCreate();
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, BitBtn1);
}

void TfrmDetalleMercaderia::creo_controles()
{
    cboCodTipoMercaderia = control<QComboBox>(this, "cboCodTipoMercaderia");
    cboTipoMercaderia = control<QComboBox>(this, "cboTipoMercaderia");
    txtDescripcion = control<QLineEdit>(this, "txtDescripcion");
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));

    // With this size policy the width follows the character count given, not the longest entry, so
    // long catalogue names do not stretch the dialog.
    cboCodTipoMercaderia->setMinimumContentsLength(5);
    cboCodTipoMercaderia->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboTipoMercaderia->setMinimumContentsLength(52);
    cboTipoMercaderia->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The limit also cuts text set from code, so a description leaves this dialog with at most 100
    // characters.
    txtDescripcion->setMaxLength(100);
    txtDescripcion->setMinimumWidth(480);
    mayusculas(txtDescripcion);

    auto* rejilla = new QGridLayout;
    rejilla->addWidget(etiqueta(this, QStringLiteral("&Tipo de Mercaderia:"), cboCodTipoMercaderia), 0, 0);
    auto* tipos = new QHBoxLayout;
    tipos->addWidget(cboCodTipoMercaderia);
    tipos->addWidget(cboTipoMercaderia, 1);
    rejilla->addLayout(tipos, 0, 1);
    rejilla->addWidget(etiqueta(this, QStringLiteral("&Descripción:"), txtDescripcion), 1, 0);
    rejilla->addWidget(txtDescripcion, 1, 1);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(rejilla);
    todo->addStretch();
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    setTabOrder(cboCodTipoMercaderia, cboTipoMercaderia);
    setTabOrder(cboTipoMercaderia, txtDescripcion);
    setTabOrder(txtDescripcion, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    // Connected before FormCreate fills the combos, which is why that method has to block their
    // signals.
    connect(cboCodTipoMercaderia, &QComboBox::currentIndexChanged, this, [this] { cboCodTipoMercaderiaChange(); });
    connect(cboTipoMercaderia, &QComboBox::currentIndexChanged, this, [this] { cboTipoMercaderiaChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDetalleMercaderia::FormCreate()
{
    // the fillers and the look-ups of the change handlers share the
    // catalogue's one query: no handler may run in the middle of a fill
    const QSignalBlocker b1(cboCodTipoMercaderia);
    // Both blockers end with the method, so later selections reach the handlers again.
    const QSignalBlocker b2(cboTipoMercaderia);
    tipos_.CargoComboCodigo(cboCodTipoMercaderia);
    tipos_.CargoComboNombre(cboTipoMercaderia);
    marco_catalogo_vacio(cboCodTipoMercaderia, catalogo, tabla);
    marco_catalogo_vacio(cboTipoMercaderia, catalogo, tabla);
}

void TfrmDetalleMercaderia::cargoForm()
{
    if (!merca)
        return;
    // Trimmed so that a code stored with trailing blanks, such as "12  ", is looked for as "12".
    selecciono_combo_texto(merca->tipoDeMercaderia.trimmed(), cboCodTipoMercaderia);
    // Called by hand because currentIndexChanged is not emitted when the wanted code was already
    // the current one, and the name would then not follow.
    cboCodTipoMercaderiaChange();
    txtDescripcion->setText(merca->descripcion);
    // Shows the beginning of a long description; setText leaves the cursor at the end.
    txtDescripcion->setCursorPosition(0);
}

// The two lists follow each other through the catalogue: they are in
// different orders, and a code or description the other lacks leaves it
// without a selection.
void TfrmDetalleMercaderia::cboCodTipoMercaderiaChange()
{
    // Moving the other combo fires its handler, which would look the value up backwards. If codes
    // 01 and 02 shared one name, that look-up could replace a chosen 02 with 01. The flag makes
    // the nested call return at once, so the user's choice stands.
    if (siguiendo_)
        return;
    siguiendo_ = true;
    if (cboCodTipoMercaderia->currentIndex() < 0)
        cboTipoMercaderia->setCurrentIndex(-1);
    else
        selecciono_combo_texto(tipos_.doy_nombre(cboCodTipoMercaderia->currentText()), cboTipoMercaderia);
    siguiendo_ = false;
}

// Mirror of the handler above, going from name to code. Both use the same flag, so whichever
// starts first holds the other back.
void TfrmDetalleMercaderia::cboTipoMercaderiaChange()
{
    if (siguiendo_)
        return;
    siguiendo_ = true;
    if (cboTipoMercaderia->currentIndex() < 0)
        cboCodTipoMercaderia->setCurrentIndex(-1);
    else
        selecciono_combo_texto(tipos_.doy_codigo(cboTipoMercaderia->currentText()), cboCodTipoMercaderia);
    siguiendo_ = false;
}

void TfrmDetalleMercaderia::BitBtn1Click()
{
    // The name combo is the one tested: a code without a name in the catalogue leaves it
    // unselected and is refused too. With an empty list choosing is impossible, so the message
    // speaks of the catalogue instead. Either way accept is not reached and the dialog stays open.
    // The description may be empty.
    if (cboTipoMercaderia->currentIndex() < 0)
        return rechazo_campo(cboTipoMercaderia->count() == 0 ? texto_catalogo_vacio(catalogo, tabla)
                                                              : QStringLiteral("Es necesario seleccionar el tipo de mercaderia"),
                             cboTipoMercaderia);
    accept();
}

TDatosMercaderia TfrmDetalleMercaderia::resultado() const
{
    // Gives the code, not the name. Both members are strings, so swapping them would still
    // compile: the order must match TDatosMercaderia.
    return {cboCodTipoMercaderia->currentText(), txtDescripcion->text()};
}

} // namespace korvanda
