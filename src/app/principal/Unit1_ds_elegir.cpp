// The main window's commands that choose a stored simplified declaration
// from "Leer Operacion": "REDUR" > "Imprimir" and "Eliminar".

#include "Unit1.h"

#include "Funciones_Generales.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_impresion.h"
#include "dsleer_oper.h"

namespace korvanda {

namespace {

const QString modulo = QStringLiteral("TPrincipal");

} // namespace

void TPrincipal::conecto_ds_elegir()
{
    const QString redur = QStringLiteral("REDUR");
    habilito(comando(nullptr, {redur, QStringLiteral("Imprimir")}), &TPrincipal::Imprimir1Click, QStringLiteral("Imprimir1"));
    habilito(comando(nullptr, {redur, QStringLiteral("Eliminar")}), &TPrincipal::EliminarREDUR1Click, QStringLiteral("EliminarREDUR1"));
}

bool TPrincipal::elijo_ds(const QString& titulo)
{
    Tdsleer_oper elegir(*g::ds_cabezal, *g::ds_tipos_operacion, this);
    if (!titulo.isEmpty())
        elegir.setWindowTitle(titulo);
    elegir.cargo_form();
    if (elegir.exec() != QDialog::Accepted)
        return false;
    bool cargada = false;
    return guardo(modulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = g::ds_cabezal->Cargo(elegir.codigo); });
}

void TPrincipal::Imprimir1Click()
{
    if (!elijo_ds())
        return;
    // imprimo_declaracion opens the page itself: it is opened once
    imprimo_declaracion(*g::ds_cabezal);
}

void TPrincipal::EliminarREDUR1Click()
{
    if (!elijo_ds(QStringLiteral("Eliminar REDUR")))
        return;
    __ds_cabezal& ds = *g::ds_cabezal;
    if (ds.estado == 5) {
        mensaje_error(QStringLiteral("No se puede eliminar una DS pendiente de respuesta"));
        return;
    }
    if (!mensaje_confirmacion(QStringLiteral("Confirma la eliminacion de la DS Nro:") + ds.numero))
        return;
    if (ds.ds <= 0) {
        (void)guardo(modulo, QStringLiteral("Error al eliminar la declaracion"), [&] { return ds.eliminar(); });
        return;
    }
    // a numbered declaration is withdrawn at customs with the next send
    ds.SetTipoReg(QStringLiteral("B"));
    ds.estado = 0;
    (void)guardo(modulo, QStringLiteral("Error al guardar la declaracion"), [&] { return ds.Salvo(); });
}

} // namespace korvanda
