/*
 * Takes a carrier's name, tax number and manifest prefix, and closes as accepted only when name
 * and number pass the checks. The constructor creates the widgets, lays them out and then wires
 * them, in that order because each step uses the pointers set by the one before. Edits to the name
 * or number recompute whether the OK button is enabled, and okClick tests that again before asking
 * the carrier catalogue if the name is taken. The catalogue is only queried, and is held by
 * reference, so it must outlive the dialog.
 */
#include "nuevo_transp.h"

#include "Funciones_Generales.h"
#include "Controles.h"
#include "cou_transportistas.h"
#include "reglas_manifiesto.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

Tnuevo_transp::Tnuevo_transp(__transportista& transportistas, QWidget* parent)
    : QDialog(parent), transportistas_(transportistas)
{
    setObjectName(QStringLiteral("Tnuevo_transp"));
    setWindowTitle(QStringLiteral("Agente Transportista"));
    creo_controles();
    creo_disposicion();
    connect(nombre, &QLineEdit::textChanged, this, [this] { nombreChange(); });
    connect(ruc, &QLineEdit::textChanged, this, [this] { rucChange(); });
    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the button's first state; with the name still empty it starts disabled.
    nombreChange();
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, ok);
}

void Tnuevo_transp::creo_controles()
{
    nombre = control<QLineEdit>(this, "nombre");
    nombre->setMaxLength(25);
    mayusculas(nombre);
    ruc = control<QLineEdit>(this, "ruc");
    // the original's "000000000000": twelve digits, each required; what it
    // refuses is told by its kind, a RUT
    pongo_mascara(ruc, mascara_qt(QStringLiteral("000000000000;1;_")), QString());
    campo_fiscal(ruc, QStringLiteral("R.U.C."), TNumeroFiscal::Rut);
    prefijo = control<QLineEdit>(this, "prefijo");
    prefijo->setMaxLength(2);
    // compared with the first two characters of a flight number, which is
    // typed in upper case
    mayusculas(prefijo);
    ok = control<QPushButton>(this, "ok", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
}

void Tnuevo_transp::creo_disposicion()
{
    auto* campos = new QFormLayout;
    campos->addRow(etiqueta(this, QStringLiteral("&Nombre:"), nombre), nombre);
    campos->addRow(etiqueta(this, QStringLiteral("&R.U.C.:"), ruc), ruc);
    campos->addRow(etiqueta(this, QStringLiteral("&Prefijo Manif:"), prefijo), prefijo);
    nombre->setMinimumWidth(230);
    ruc->setFixedWidth(130);
    prefijo->setMaximumWidth(40);
    auto* v = new QVBoxLayout(this);
    v->addLayout(campos);
    v->addLayout(fila_aceptar_cancelar(ok, BitBtn2));
    setTabOrder(nombre, ruc);
    setTabOrder(ruc, prefijo);
    setTabOrder(prefijo, ok);
    setTabOrder(ok, BitBtn2);
}

void Tnuevo_transp::nombreChange()
{
    // The name is trimmed for this test, so one made only of blanks counts as missing. Eleven
    // digits in the number keep the button disabled just as none would.
    ok->setEnabled(!nombre->text().trimmed().isEmpty() && ruc_completo(ruc->text()));
}

void Tnuevo_transp::rucChange()
{
    nombreChange();
}

void Tnuevo_transp::okClick()
{
    if (!ok->isEnabled() || !reviso_numeros_fiscales(this))
        return;
    // With opcion 1 the name belongs to an existing carrier, so this lookup would refuse every
    // change. In the other cases a code that is not empty means the name is taken.
    if (opcion != 1) {
        try {
            if (!transportistas_.doy_codigo(nombre->text()).isEmpty()) {
                mensaje_error(QStringLiteral("Agente de Transportes ya Existe"));
                nombre->setFocus();
                return;
            }
        } catch (const std::exception& e) {
            // A failed lookup leaves it unknown whether the name is free, so the dialog stays
            // open.
            error_de_sistema(QStringLiteral("Tnuevo_transp"), QStringLiteral("Busqueda del transportista"), &e, QString());
            return;
        }
    }
    accept();
}

} // namespace korvanda
