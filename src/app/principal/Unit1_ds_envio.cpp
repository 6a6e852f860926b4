// The main window's command that sends the simplified declarations
// ("REDUR" > "Enviar DNA WS").

#include "Unit1.h"

#include "ds_cabezal.h"
#include "ds_envio.h"
#include "ds_listas.h"

namespace korvanda {

void TPrincipal::conecto_ds_envio()
{
    habilito(comando(nullptr, {QStringLiteral("REDUR"), QStringLiteral("Enviar DNA WS")}), &TPrincipal::EnviarDnaWs1Click,
             QStringLiteral("EnviarDnaWs1"));
}

void TPrincipal::EnviarDnaWs1Click()
{
    Tdsenviows ventana(*g::ds_cabezal, *g::dss_errores, this);
    ventana.exec();
}

} // namespace korvanda
