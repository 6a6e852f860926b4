// The main window's commands of the export declarations (menu "DEX", the
// tool button "Mensaje Dex") and of "Tu Exportas".

#include "Unit1.h"

#include "EnvioDexDna.h"
#include "Funciones_Generales.h"
#include "TuExportas.h"
#include "cou_cliente.h"
#include "frmAbrirDEX.h"
#include "formAsignarSaca.h"
#include "formListadoDEXMer.h"
#include "frmDex.h"
#include "frmGuiaDex.h"
#include "frmPegarExcelDEX.h"
#include "ob_dex.h"
#include "ob_tuExportas.h"

#include <QToolButton>

namespace korvanda {

// Connects the export declaration commands and the "Tu Exportas" list, then carries them out
// through modal windows. Most of them share one declaration object, g::DEX: a command first resets
// it or loads a chosen record into it, and the window then shows and edits that state. The order
// therefore matters: reset or load, then cargo_form, then exec. Deleting takes one of two paths,
// depending on whether the declaration already has a number.
void TPrincipal::conecto_dex()
{
    const QString dex = QStringLiteral("DEX");
    // One row per menu entry: the caption that finds it under "DEX", the method it runs and the
    // name given to it. A new command needs only a new row.
    const struct {
        const char* caption;
        void (TPrincipal::*accion)();
        const char* nombre;
    } items[] = {
        {"Nueva", &TPrincipal::NuevaDex1Click, "NuevaDex1"},
        {"Nueva repetitiva", &TPrincipal::NuevaRepetitiva1Click, "NuevaRepetitiva1"},
        {"Modificar", &TPrincipal::ModificarDex1Click, "ModificarDex1"},
        {"Eliminar", &TPrincipal::EliminarDex1Click, "EliminarDex1"},
        {"Enviar a DNA", &TPrincipal::EnviarDexDna1Click, "EnviarDexDna1"},
        {"Limpiar envios a DNA", &TPrincipal::LimpiarEnviosDna1Click, "LimpiarEnviosDna1"},
        {"Asociar Sacas", &TPrincipal::AsociarSacas1Click, "AsociarSacas1"},
        {"Enviar Liberacion", &TPrincipal::EnviarLiberacion1Click, "EnviarLiberacion1"},
        {"Pegar desde Excel", &TPrincipal::PegarExcelDex1Click, "PegarExcelDex1"},
        {"Modificar Guias Asociadas", &TPrincipal::ModificarGuiasAsociadas1Click, "ModificarGuiasAsociadas1"},
        {"DEX según mercadería", &TPrincipal::DexSegunMercaderia1Click, "DexSegunMercaderia1"},
    };
    // Captions are decoded as UTF-8 because one has accented letters; the names are plain ASCII,
    // so Latin-1 is enough.
    for (const auto& i : items)
        habilito(comando(nullptr, {dex, QString::fromUtf8(i.caption)}), i.accion, QString::fromLatin1(i.nombre));
    habilito(comando(nullptr, {QStringLiteral("Tu Exportas"), QStringLiteral("Lista")}), &TPrincipal::ListaTuExportas1Click,
             QStringLiteral("ListaTuExportas1"));
    if (auto* b = findChild<QToolButton*>(QStringLiteral("btnDex"))) {
        b->setEnabled(true);
        connect(b, &QToolButton::clicked, this, &TPrincipal::NuevaDex1Click);
    }
}

void TPrincipal::NuevaDex1Click()
{
    // The shared declaration may still hold the record of an earlier command, so it is reset
    // before the window reads it.
    g::DEX->inicializo();
    TfrmDex ventana(*g::DEX, *g::cliente, this);
    ventana.cargo_form();
    ventana.exec();
}

void TPrincipal::NuevaRepetitiva1Click()
{
    // Each accepted declaration leads to a fresh, reset one, and closing without accepting ends
    // the loop. Accepting two and cancelling the third opens three windows.
    for (;;) {
        g::DEX->inicializo();
        TfrmDex ventana(*g::DEX, *g::cliente, this);
        ventana.cargo_form();
        if (ventana.exec() != QDialog::Accepted)
            return;
    }
}

void TPrincipal::ModificarDex1Click()
{
    TfrmAbrirDEX buscador(*g::DEX, this);
    buscador.cargo_form();
    if (buscador.exec() != QDialog::Accepted)
        return;
    // The lambda returns the result of cargo as well as storing it, so guardo receives it and a
    // false return from guardo stops before the editor opens.
    bool cargada = false;
    if (!guardo(QStringLiteral("TPrincipal"), QStringLiteral("Error al leer la declaracion"),
                [&] { return cargada = g::DEX->cargo(buscador.cod); }))
        return;
    // No inicializo here, unlike for a new declaration: it would reset the record just loaded.
    TfrmDex ventana(*g::DEX, *g::cliente, this);
    ventana.cargo_form();
    ventana.exec();
}

void TPrincipal::EliminarDex1Click()
{
    TfrmAbrirDEX buscador(*g::DEX, this);
    buscador.cargo_form();
    if (buscador.exec() != QDialog::Accepted)
        return;
    // A reference, not a copy: the load, the checks and the deletion act on the same shared
    // declaration.
    __DEX& dex = *g::DEX;
    bool cargada = false;
    if (!guardo(QStringLiteral("TPrincipal"), QStringLiteral("Error al leer la declaracion"),
                [&] { return cargada = dex.cargo(buscador.cod); }))
        return;
    // Number 0 means not numbered, and Canal is then not checked. With number 1234, a Canal of
    // only spaces trims to empty and the deletion may go on, while any other text refuses it.
    const bool numerada = dex.DeclaracionNumero != 0;
    if (numerada && !dex.Canal.trimmed().isEmpty()) {
        mensaje_error(QStringLiteral("Dex esta Liberado. No se puede Eliminar"));
        return;
    }
    // The question names the action that will follow: withdrawal at DNA for a numbered
    // declaration, plain deletion for the rest.
    if (!mensaje_confirmacion(numerada ? QStringLiteral("Confirma Dar de Baja en DNA la Declaracion de Exportacion Courier?")
                                       : QStringLiteral("Confirma Eliminacion de Declaracion de Exportacion Courier?")))
        return;
    (void)guardo(QStringLiteral("TPrincipal"), QStringLiteral("Error al eliminar la declaracion"), [&] {
        // A numbered declaration is marked for withdrawal instead of being deleted here.
        if (numerada)
            dex.marco_para_baja();
        else
            dex.elimino();
    });
}

void TPrincipal::EnviarDexDna1Click()
{
    TFormEnvioDexDna ventana(*g::DEX, this);
    // The argument is the only difference from the release command, which passes 2 to the same
    // window. When cargo_form returns false the window is not shown.
    if (ventana.cargo_form(1))
        ventana.exec();
}

void TPrincipal::LimpiarEnviosDna1Click()
{
    if (!mensaje_confirmacion(QString::fromUtf8("La lista de envios a DNA quedara vacia. ¿Continua?")))
        return;
    (void)guardo(QStringLiteral("TPrincipal"), QStringLiteral("Error al limpiar los envios a DNA"), [] { g::DEX->limpio_listaDNA(); });
}

void TPrincipal::EnviarLiberacion1Click()
{
    TFormEnvioDexDna ventana(*g::DEX, this);
    if (ventana.cargo_form(2))
        ventana.exec();
}

void TPrincipal::AsociarSacas1Click()
{
    TformAsignarSaca ventana(*g::DEX, this);
    ventana.exec();
}

void TPrincipal::PegarExcelDex1Click()
{
    TfrmPegarExcelDEX ventana(*g::DEX, *g::cliente, this);
    ventana.exec();
}

void TPrincipal::ModificarGuiasAsociadas1Click()
{
    {
        // The inner block destroys the window before the manifest list is reloaded.
        TfrmGuiaDex ventana(g::base_datos, *g::cliente, this);
        ventana.exec();
    }
    // The result of exec is not looked at, so the list is reloaded even after a cancel.
    cargo_manifiestos();
}

void TPrincipal::DexSegunMercaderia1Click()
{
    TformListadoDEXMer ventana(*g::DEX, this);
    ventana.exec();
}

void TPrincipal::ListaTuExportas1Click()
{
    TfrmTuExportasEnviar ventana(*g::tuExportas, this);
    ventana.exec();
}

} // namespace korvanda
