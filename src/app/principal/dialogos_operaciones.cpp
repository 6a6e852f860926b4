/*
 * Builds three small modal forms in code and leaves their chosen or typed values in public widgets
 * for the caller to read after exec. They share the same frame: the button pair is created first,
 * the form and the button row go into a vertical layout, and the size is then locked. The acta
 * form adds its own path, in which its values are filled in, edited, parsed again and passed to a
 * callback before the window may close. A separate helper puts a text above the contents of a
 * finished dialog.
 */
#include "dialogos_operaciones.h"

#include "Controles.h"
#include "Funciones_Generales.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// Only Cancelar is connected here, because accepting differs: two dialogs accept at once, while
// Tfrmacta checks its values first.
void botones(QDialog* d, QPushButton*& aceptar, QPushButton*& cancelar)
{
    aceptar = control<QPushButton>(d, "BitBtn1", QStringLiteral("Aceptar"));
    cancelar = control<QPushButton>(d, "BitBtn2", QStringLiteral("Cancelar"));
    QObject::connect(cancelar, &QPushButton::clicked, d, &QDialog::reject);
}

void fijo_tamano(QDialog* d)
{
    // Needs the dialog's layout to be installed already, since layout() is null before that. The
    // window then follows its size hint and cannot be resized by hand, but it still grows when a
    // widget is added later, as nombro_guias_en does.
    d->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace

Tasigno_master::Tasigno_master(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("asigno_master"));
    setWindowTitle(QStringLiteral("Asignar Nro Master"));
    master = control<QComboBox>(this, "master");
    master->setEditable(true);
    master->setMinimumWidth(220);
    botones(this, BitBtn1, BitBtn2);
    auto* f = new QFormLayout;
    f->addRow(etiqueta(this, QStringLiteral("Nro &Master:"), master), master);
    auto* v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    fijo_tamano(this);
    setTabOrder(master, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    cuido_cambios(this, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

Tfrmacta::Tfrmacta(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmacta"));
    setWindowTitle(QStringLiteral("Acta del Conocimiento"));
    bultos_declarados = control<QLineEdit>(this, "bultos_declarados");
    bultos_resultantes = control<QLineEdit>(this, "bultos_resultantes");
    kilos_declarados = control<QLineEdit>(this, "kilos_declarados");
    kilos_resultantes = control<QLineEdit>(this, "kilos_resultantes");
    for (QLineEdit* e : {bultos_declarados, bultos_resultantes, kilos_declarados, kilos_resultantes}) {
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(120);
    }
    // The declared figures are for comparison only: they cannot be edited, and without a focus
    // policy neither Tab nor a click stops on them.
    bultos_declarados->setReadOnly(true);
    kilos_declarados->setReadOnly(true);
    bultos_declarados->setFocusPolicy(Qt::NoFocus);
    kilos_declarados->setFocusPolicy(Qt::NoFocus);
    botones(this, BitBtn1, BitBtn2);
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Bultos declarados:"), bultos_declarados);
    f->addRow(etiqueta(this, QStringLiteral("&Bultos Resultantes:"), bultos_resultantes), bultos_resultantes);
    f->addRow(QStringLiteral("Kilos declarados:"), kilos_declarados);
    f->addRow(etiqueta(this, QStringLiteral("&Kilos Resultantes:"), kilos_resultantes), kilos_resultantes);
    auto* v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    fijo_tamano(this);
    setTabOrder(bultos_resultantes, kilos_resultantes);
    setTabOrder(kilos_resultantes, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmacta::BitBtn1Click);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Tfrmacta::fijo_valores(double bultos, double kilos)
{
    auto texto = [](double x) { return numero_para_mostrar(x, 3, 10); };
    bultos_declarados->setText(texto(bultos));
    // The resulting figures start equal to the declared ones, so the user only types over what
    // differs.
    bultos_resultantes->setText(texto(bultos));
    kilos_declarados->setText(texto(kilos));
    kilos_resultantes->setText(texto(kilos));
}

bool Tfrmacta::leo_valores(double& bultos_dec, double& bultos_res, double& kilos_dec, double& kilos_res) const
{
    // Reading stops at the first text that is no number, so on false the later outputs keep what
    // the caller had put in them; use the four values only on true.
    return leo_numero(bultos_declarados->text(), bultos_dec) && leo_numero(bultos_resultantes->text(), bultos_res)
           && leo_numero(kilos_declarados->text(), kilos_dec) && leo_numero(kilos_resultantes->text(), kilos_res);
}

void Tfrmacta::BitBtn1Click()
{
    double a = 0, b = 0, c = 0, d = 0;
    // The editable fields are tested one at a time, so that the message and the field passed to
    // rechazo_campo belong to the value that failed, packages before kilos.
    if (!leo_numero(bultos_resultantes->text(), b)) {
        rechazo_campo(QStringLiteral("Los bultos resultantes deben ser un numero"), bultos_resultantes);
        return;
    }
    if (!leo_numero(kilos_resultantes->text(), d)) {
        rechazo_campo(QStringLiteral("Los kilos resultantes deben ser un numero"), kilos_resultantes);
        return;
    }
    if (!leo_valores(a, b, c, d))
        return;
    // The callback is optional: when none is set the dialog simply accepts. It runs only after all
    // four values have parsed, so it can read them again with leo_valores.
    if (al_aceptar && !al_aceptar())
        return;
    accept();
}

void nombro_guias_en(QDialog* dialogo, const QString& guias)
{
    // Works only on a dialog whose main layout is a box layout, as the ones built here are; for
    // another layout, or none, it returns without adding anything. Each call inserts one more
    // label at the top, so call it once per dialog.
    auto* caja = qobject_cast<QBoxLayout*>(dialogo->layout());
    if (!caja)
        return;
    auto* etiqueta_guias = new QLabel(guias, dialogo);
    etiqueta_guias->setObjectName(QStringLiteral("guias"));
    // A long list of waybills wraps onto further lines instead of stretching the window sideways.
    etiqueta_guias->setWordWrap(true);
    caja->insertWidget(0, etiqueta_guias);
}

TForm7::TForm7(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Cambiar tipo de Conocimiento"));
    tipo = control<QComboBox>(this, "tipo");
    // In an empty combo the first item added becomes the current one, so IMPORT is preselected
    // unless the caller chooses otherwise.
    tipo->addItems({QStringLiteral("IMPORT"), QStringLiteral("EXPORT")});
    botones(this, BitBtn1, BitBtn2);
    auto* f = new QFormLayout;
    f->addRow(etiqueta(this, QStringLiteral("&Nuevo tipo:"), tipo), tipo);
    auto* v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    fijo_tamano(this);
    setTabOrder(tipo, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace korvanda
