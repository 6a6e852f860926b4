// The main window's commands of a new simplified declaration (menu "REDUR" >
// "Nueva": by hand, from stock movements, from a cargo manifest) and of
// changing one ("REDUR" > "Modificar").

#include "Unit1.h"

#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_generar_manif.h"
#include "ds_generar_stock.h"
#include "ds_ppal.h"
#include "ob_aduanas.h"
#include "tablas.h"

#include <QComboBox>

namespace korvanda {

void TPrincipal::conecto_ds()
{
    habilito(comando(nullptr, {QStringLiteral("REDUR"), QStringLiteral("Nueva"), QStringLiteral("Manual")}),
             &TPrincipal::Manual1Click, QStringLiteral("Manual1"));
    habilito(comando(nullptr, {QStringLiteral("REDUR"), QStringLiteral("Nueva"), QStringLiteral("Desde Movimientos de Stock")}),
             &TPrincipal::DesdeMovimientosdeStock1Click, QStringLiteral("DesdeMovimientosdeStock1"));
    habilito(comando(nullptr, {QStringLiteral("REDUR"), QStringLiteral("Nueva"), QStringLiteral("Desde Manifiesto de Carga")}),
             &TPrincipal::DesdeManifiestodeCarga1Click, QStringLiteral("DesdeManifiestodeCarga1"));
    habilito(comando(nullptr, {QStringLiteral("REDUR"), QStringLiteral("Modificar")}), &TPrincipal::ModificarREDUR1Click,
             QStringLiteral("ModificarREDUR1"));
}

void TPrincipal::Manual1Click()
{
    TDS ventana(*g::ds_cabezal, this);
    g::ds_cabezal->Inicializar();
    g::ds_cabezal->TpoTmt = QStringLiteral("R");
    g::ds_cabezal->CodAdu = 2;
    ventana.cargo_form(false);
    if (g::aduanas) {
        const int i = ventana.aduanas->findText(g::aduanas->doy_nombre(2));
        ventana.aduanas->setCurrentIndex(i);
    }
    ventana.exec();
}

namespace {

// The declaration the generation window left, in the declaration window,
// with its customs office (and, when given, its operation) chosen.
void abro_generada(QWidget* padre, const QString& operacion)
{
    TDS ventana(*g::ds_cabezal, padre);
    ventana.cargo_form(false);
    if (!operacion.isEmpty() && g::ds_tipos_operacion) {
        ventana.tipo->setCurrentIndex(ventana.tipo->findText(g::ds_tipos_operacion->doy_nombre(operacion)));
        ventana.tipoChange();
    }
    if (g::aduanas) {
        ventana.aduanas->setCurrentIndex(ventana.aduanas->findText(g::aduanas->doy_nombre(g::ds_cabezal->CodAdu)));
        ventana.aduanasChange();
    }
    ventana.exec();
}

} // namespace

void TPrincipal::DesdeMovimientosdeStock1Click()
{
    Tds_formGenerar generar(*g::ds_cabezal, this);
    g::ds_cabezal->CodAdu = 2;
    if (g::aduanas)
        generar.aduanas->setCurrentIndex(generar.aduanas->findText(g::aduanas->doy_nombre(2)));
    if (generar.exec() == QDialog::Accepted)
        abro_generada(this, QString());
}

void TPrincipal::DesdeManifiestodeCarga1Click()
{
    Tds_GenerarManif generar(*g::ds_cabezal, this);
    g::ds_cabezal->CodAdu = 2;
    if (generar.exec() != QDialog::Accepted)
        return;
    g::ds_cabezal->TpoTmt = QStringLiteral("T");
    abro_generada(this, QStringLiteral("T"));
}

void TPrincipal::ModificarREDUR1Click()
{
    if (!elijo_ds())
        return;
    // a declaration waiting for its answer may be stored again only within
    // an hour of the time mark
    const bool restaura = g::hora_ds.isValid() && g::hora_ds > QDateTime::currentDateTime().addSecs(-3600);
    TDS ventana(*g::ds_cabezal, this);
    ventana.cargo_form(restaura);
    ventana.exec();
}

} // namespace korvanda
