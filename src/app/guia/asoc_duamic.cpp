/*
 * Asks for one customs document and accepts it once the fields that apply to its type are right.
 * The constructor creates the controls, places them and then fills them, each step using what the
 * one before made. The type chosen decides whether series and packages are visible, and okClick
 * tests those two just while they are not hidden, so visibility is also part of the check. To
 * change an association the caller sets asoc and calls cargoForm; resultado hands back the values
 * read from the controls, and asoc itself is not written here.
 */
#include "asoc_duamic.h"

#include "Funciones_Generales.h"
#include "catalogo_comun.h"
#include "Controles.h"
#include "cou_configuracion.h"
#include "ob_aduanas.h"
#include "ob_tipodocdna.h"

#include <QShowEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvanda {

namespace {
const QString seccion_ini = QStringLiteral("CONFIGURACION");
// Written by okClick and read by FormCreate of the next dialog, so both must use the same key.
const QString clave_aduana = QStringLiteral("ADUANA_DUA");
const QString catalogo_documentos = QStringLiteral("tipos de documento");
const QString tabla_documentos = QStringLiteral("DOCDNA");
} // namespace

// Keeps references to the two catalogues, which must outlive the dialog.
Tasoc_duamic::Tasoc_duamic(__tipo_doc_dna& tipos, __aduanas& aduanas, QWidget* parent)
    : QDialog(parent), tipos_(tipos), aduanas_(aduanas)
{
    setObjectName(QStringLiteral("Tasoc_duamic"));
    setWindowTitle(QStringLiteral("Asociacion con Documento Aduanero"));
    creo_controles();
    creo_disposicion();
    FormCreate();
}

void Tasoc_duamic::creo_controles()
{
    cod_doc = control<QComboBox>(this, "cod_doc");
    cod_doc->setMinimumContentsLength(30);
    cod_doc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    num_doc = control<QLineEdit>(this, "num_doc");
    num_doc->setMaxLength(20);
    adu_doc = control<QComboBox>(this, "adu_doc");
    adu_doc->setMinimumContentsLength(40);
    adu_doc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    adu_doc->setMaxVisibleItems(20);
    ano_prese = control<QLineEdit>(this, "ano_prese");
    ano_prese->setMaxLength(4);
    serie = control<QLineEdit>(this, "serie");
    bultos = control<QLineEdit>(this, "bultos");
    for (QLineEdit* e : {ano_prese, serie, bultos})
        e->setMaximumWidth(90);
    lblSerie = etiqueta(this, QStringLiteral("&Serie:"), serie);
    lblSerie->setObjectName(QStringLiteral("lblSerie"));
    lblBultos = etiqueta(this, QStringLiteral("&Bultos:"), bultos);
    lblBultos->setObjectName(QStringLiteral("lblBultos"));
    es_dst = control<QCheckBox>(this, "es_dst", QStringLiteral("Es &DST"));
    ok = control<QPushButton>(this, "ok", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));

    // Connected after the labels, fields and tick box exist, because filling the combo in
    // FormCreate may already fire it and cod_docChange touches them.
    connect(cod_doc, &QComboBox::currentIndexChanged, this, [this] { cod_docChange(); });
    // `toggled` also answers a setChecked from code, so cargoForm gets the same hiding as a click.
    connect(es_dst, &QCheckBox::toggled, this, [this] { es_dstClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    cuido_cambios(this, ok);
}

void Tasoc_duamic::creo_disposicion()
{
    auto* rejilla = new QGridLayout;
    rejilla->addWidget(etiqueta(this, QStringLiteral("&Tipo de Documento:"), cod_doc), 0, 0);
    rejilla->addWidget(cod_doc, 0, 1, 1, 3);
    rejilla->addWidget(etiqueta(this, QStringLiteral("&Numero:"), num_doc), 1, 0);
    rejilla->addWidget(num_doc, 1, 1, 1, 3);
    rejilla->addWidget(etiqueta(this, QStringLiteral("A&duana:"), adu_doc), 2, 0);
    rejilla->addWidget(adu_doc, 2, 1, 1, 3);
    rejilla->addWidget(etiqueta(this, QStringLiteral("&Año:"), ano_prese), 3, 0);
    rejilla->addWidget(ano_prese, 3, 1);
    rejilla->addWidget(es_dst, 3, 2, 1, 2);
    rejilla->addWidget(lblSerie, 4, 0);
    rejilla->addWidget(serie, 4, 1);
    rejilla->addWidget(lblBultos, 4, 2, Qt::AlignRight);
    rejilla->addWidget(bultos, 4, 3);
    rejilla->setColumnStretch(3, 1);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(rejilla);
    todo->addStretch();
    todo->addLayout(fila_aceptar_cancelar(ok, BitBtn2));
    // Qt's default order is that of creation, where es_dst comes after bultos; this one follows
    // the rows on screen, with es_dst beside the year.
    QWidget* orden[] = {cod_doc, num_doc, adu_doc, ano_prese, es_dst, serie, bultos, ok, BitBtn2};
    for (size_t i = 1; i < std::size(orden); ++i)
        setTabOrder(orden[i - 1], orden[i]);
}

void Tasoc_duamic::FormCreate()
{
    // sorted lists, whatever the engine's collation
    aduanas_.cargo_combo(adu_doc, QDate::currentDate());
    ordeno_combo(adu_doc);
    const QString recordada = leo_ini(QString(), seccion_ini, clave_aduana);
    if (recordada.isEmpty())
        selecciono_combo_objeto(1, adu_doc);
    else
        selecciono_combo_texto(recordada, adu_doc);
    tipos_.cargo_combo(cod_doc);
    ordeno_combo(cod_doc);
    marco_catalogo_vacio(cod_doc, catalogo_documentos, tabla_documentos);
    marco_catalogo_vacio(adu_doc, QStringLiteral("aduanas"), QStringLiteral("ADUANAS"));
    selecciono_combo_objeto(19, cod_doc);
    // Called by hand because the signal does not fire when type 19 was already the current entry.
    cod_docChange();
    ano_prese->setText(QDate::currentDate().toString(QStringLiteral("yyyy")));
}

void Tasoc_duamic::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // restored after a minimise, the focus stays in the clerk's field
    if (num_doc->isEnabled() && !e->spontaneous())
        num_doc->setFocus();
}

void Tasoc_duamic::muestro_serie_bultos(bool ver)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lblSerie, serie, lblBultos, bultos})
        w->setVisible(ver);
}

void Tasoc_duamic::cod_docChange()
{
    const int codigo = objeto_combo(cod_doc);
    if (codigo == 19 || codigo == 99) {
        muestro_serie_bultos(false);
        // With the field hidden okClick does not test it, and resultado then reads 0 whatever was
        // typed before.
        bultos->setText(QStringLiteral("0"));
    } else {
        muestro_serie_bultos(true);
    }
    es_dst->setVisible(codigo == 34);
}

// For type 34, ticking hides both fields and unticking brings them back. Type 19 returns early,
// since an untick would otherwise show fields that type does not have.
void Tasoc_duamic::es_dstClick()
{
    if (objeto_combo(cod_doc) == 19)
        return;
    muestro_serie_bultos(!es_dst->isChecked());
}

void Tasoc_duamic::cargoForm()
{
    if (!asoc)
        return;
    selecciono_combo_texto(tipos_.doy_nombre(asoc->tipo_doc), cod_doc);
    // Before the values: for types 19 and 99 this writes "0" in bultos, which would replace the
    // stored quantity if it ran later.
    cod_docChange();
    selecciono_combo_texto(aduanas_.doy_nombre(asoc->aduana), adu_doc);
    num_doc->setText(asoc->numero_doc);
    ano_prese->setText(QString::number(asoc->ano_prese));
    serie->setText(QString::number(asoc->nume_serie));
    bultos->setText(numero_para_mostrar(asoc->cantidad, -1));
    // Last, since a change of the tick runs es_dstClick, which settles whether series and packages
    // show.
    es_dst->setChecked(asoc->es_dst);
}

bool Tasoc_duamic::falla(QWidget* campo, const QString& mensaje)
{
    rechazo_campo(mensaje, campo);
    return false;
}

void Tasoc_duamic::okClick()
{
    if (num_doc->text().trimmed().isEmpty()) {
        falla(num_doc, QStringLiteral("Debe ingresar Nro de Documento"));
        return;
    }
    if (cod_doc->count() == 0) {
        falla(cod_doc, texto_catalogo_vacio(catalogo_documentos, tabla_documentos));
        return;
    }
    // The number goes back to the field in the form numero_dua gives it, and resultado reads it
    // from there.
    if (cod_doc->currentIndex() >= 0 && cod_doc->currentText() == QLatin1String("DUA")) {
        QString numero;
        if (!numero_dua(num_doc->text(), numero)) {
            falla(num_doc, QStringLiteral("Numero de DUA incorrecto"));
            return;
        }
        num_doc->setText(numero);
    }
    if (adu_doc->currentIndex() < 0) {
        falla(adu_doc, QStringLiteral("Debe seleccionar Aduana del Documento"));
        return;
    }
    int n = 0;
    if (!texto_entero(ano_prese->text(), n) || n <= 0) {
        falla(ano_prese, QStringLiteral("Año del Documento incorrecto"));
        return;
    }
    // isHidden tells whether the field itself was hidden; isVisible would also be false while the
    // dialog is not on screen. For type 19 this test and the next are passed over.
    if (!serie->isHidden() && (!texto_entero(serie->text(), n) || n <= 0)) {
        falla(serie, QStringLiteral("Serie Incorrecta"));
        return;
    }
    double cantidad = 0.0;
    if (!bultos->isHidden() && (!leo_numero(bultos->text(), cantidad) || cantidad <= 0.0)) {
        falla(bultos, QStringLiteral("Cantidad de Bultos Incorrecta"));
        return;
    }
    // Reached when the checks have passed, so a cancelled or refused dialog leaves the remembered
    // office as it was.
    grabo_ini(QString(), seccion_ini, clave_aduana, adu_doc->currentText());
    accept();
}

// Reads the texts again instead of values kept by okClick, whose `n` and `cantidad` serve the
// checks alone.
TDatosAsociacion Tasoc_duamic::resultado() const
{
    TDatosAsociacion d;
    d.tipo_doc = objeto_combo(cod_doc);
    d.numero_doc = num_doc->text();
    d.aduana = objeto_combo(adu_doc);
    d.ano_prese = entero_o_cero(ano_prese->text());
    d.nume_serie = entero_o_cero(serie->text());
    d.cantidad = numero_o_cero(bultos->text());
    d.es_dst = es_dst->isChecked();
    return d;
}

} // namespace korvanda
