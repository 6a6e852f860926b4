// The main window's commands of the simplified declarations made by hand
// (menu "REDUR" > "Nueva" > "Manual") and of changing one ("REDUR" >
// "Modificar").

#include "Unit1.h"

#include "ds_cabezal.h"
#include "ds_ppal.h"
#include "ob_aduanas.h"
#include "tablas.h"

#include <QComboBox>

namespace korvanda {

void TPrincipal::conecto_ds()
{
    habilito(comando(nullptr, {QStringLiteral("REDUR"), QStringLiteral("Nueva"), QStringLiteral("Manual")}),
             &TPrincipal::Manual1Click, QStringLiteral("Manual1"));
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
