// The main window's commands of the settings window and the about box.

#include "Unit1.h"

#include "ListViewEx.h"
#include "configuracion.h"
#include "cou_configuracion.h"
#include "cou_tipo_envio.h"
#include "cou_vistas.h"

#include <QScopedValueRollback>
#include <QTreeWidget>

namespace korvanda {

void TPrincipal::conecto_configuracion()
{
    habilito(comando(nullptr, {QStringLiteral("Archivo"), QStringLiteral("Configuracion")}), &TPrincipal::Configuracion1Click,
             QStringLiteral("Configuracion1"));
    habilito(comando(nullptr, {QStringLiteral("Acerca de..."), QStringLiteral("Acerca de...")}),
             &TPrincipal::Acercade1Click, QStringLiteral("Acercade1"));
}

void TPrincipal::Configuracion1Click()
{
    if (!g::configuracion || !g::tipos_envio || !g::cou_vistas)
        return;
    const bool con_manifiesto = !manif->selectedItems().isEmpty();
    Tconfiguracion ventana(*g::configuracion, *g::tipos_envio, *g::cou_vistas, this);
    if (ventana.exec() != QDialog::Accepted)
        return;
    // the columns keep the widths the user gave them; their order is the one
    // just set in the window
    if (columnas_puestas_ && anchos_fijados_)
        salvo_columnas(conocimientos, conocimientos->objectName());
    {
        const QScopedValueRollback<bool> propios(poniendo_anchos_, true);
        g::cou_vistas->seteo_listview(conocimientos);
        columnas_puestas_ = true;
        anchos_fijados_ = restauro_columnas(conocimientos, conocimientos->objectName(), false);
    }
    if (con_manifiesto)
        cargo_conocimientos(false);
}

void TPrincipal::Acercade1Click()
{
    Tacerca_korvanda ventana(this);
    ventana.exec();
}

} // namespace korvanda
