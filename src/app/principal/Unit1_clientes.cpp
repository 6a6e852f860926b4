// The main window's commands of clients and reference data: the client list,
// a new client, the parcel counts, places, currencies, weights and exchange
// rates.
#include "Unit1.h"

#include "cambios.h"
#include "cliente.h"
#include "cou_cliente.h"
#include "cou_tipo_cambio.h"
#include "frmCantidadDeEncomiendas.h"
#include "frmClientes.h"
#include "frmElegirConsign.h"
#include "Funciones_Generales.h"
#include "lugar.h"
#include "ob_tipodoc.h"
#include "obj_Monedas.h"
#include "cg_lugares.h"
#include "referencias.h"

#include <QAction>
#include <QToolButton>

namespace korvanda {

// Ties the client and reference-data commands to their menu entries and the clients button, then
// runs each one as a modal dialog. The dialogs work on shared objects reached through the g::
// pointers, which the commands dereference without a test, so these must be set before a command
// can run. Changing or deleting a client first goes through a chooser, and a cancelled chooser
// ends the command there.
void TPrincipal::conecto_clientes()
{
    if (auto* b = findChild<QToolButton*>(QStringLiteral("btnClientes"))) {
        b->setEnabled(true);
        // A QToolButton follows the enabled state of its default action, so both are enabled;
        // otherwise a later change of the action could grey the button again.
        if (b->defaultAction())
            b->defaultAction()->setEnabled(true);
        connect(b, &QToolButton::clicked, this, &TPrincipal::btnClientesClick);
    }
    const QString archivo = QStringLiteral("Archivo");
    const QString clientes = QStringLiteral("Clientes");
    habilito(comando(nullptr, {archivo, clientes, QStringLiteral("Nuevo")}), &TPrincipal::NuevoCliente1Click,
             QStringLiteral("NuevoCliente1"));
    // "Modificar" and "Eliminar" choose the client in the consignee chooser
    habilito(comando(nullptr, {archivo, clientes, QStringLiteral("Modificar")}), &TPrincipal::ModificarCliente1Click,
             QStringLiteral("ModificarCliente1"));
    habilito(comando(nullptr, {archivo, clientes, QStringLiteral("Eliminar")}), &TPrincipal::EliminarCliente1Click,
             QStringLiteral("EliminarCliente1"));
    habilito(comando(nullptr, {archivo, clientes, QStringLiteral("Cantidad de Encomiendas")}),
             &TPrincipal::CantidadEncomiendas1Click, QStringLiteral("CantidadEncomiendas1"));
    const QString referencias = QStringLiteral("Referencias");
    habilito(comando(nullptr, {archivo, referencias, QStringLiteral("Lugares")}), &TPrincipal::Lugares1Click,
             QStringLiteral("Lugares1"));
    habilito(comando(nullptr, {archivo, referencias, QStringLiteral("Monedas")}), &TPrincipal::Monedas1Click,
             QStringLiteral("Monedas1"));
    habilito(comando(nullptr, {archivo, referencias, QStringLiteral("Pesos")}), &TPrincipal::Pesos1Click,
             QStringLiteral("Pesos1"));
    habilito(comando(nullptr, {archivo, QStringLiteral("Tipo de Cambio")}), &TPrincipal::TipodeCambio1Click,
             QStringLiteral("TipodeCambio1"));
}

void TPrincipal::btnClientesClick()
{
    // The dialog lives on the stack with this window as parent: it is destroyed on return, before
    // the parent could delete it.
    TfrmClientes v(*g::cliente, *g::tipo_doc, this);
    v.exec();
}

void TPrincipal::NuevoCliente1Click()
{
    // The id is set to zero on the shared client before the dialog is built on it, so the id of a
    // client handled earlier is not carried in.
    g::cliente->id = 0;
    Tcliente v(*g::cliente, *g::tipo_doc, this);
    v.exec();
}

void TPrincipal::ModificarCliente1Click()
{
    // The chooser stays in scope until the end, because the chosen client is read from it after it
    // has closed.
    TfrmElegirConsign v(*g::cliente, this);
    if (v.exec() != QDialog::Accepted)
        return;
    // a client that cannot be read is reported, never raised out of the command
    (void)guardo(QStringLiteral("TPrincipal"), QStringLiteral("Error al cargar el cliente"),
                 [&] { (void)modifico_cliente(this, *g::cliente, v.cliente_elegido()); });
}

void TPrincipal::EliminarCliente1Click()
{
    // Both the chosen client and its text come from this chooser, so it must outlive the call that
    // deletes.
    TfrmElegirConsign v(*g::cliente, this);
    if (v.exec() != QDialog::Accepted)
        return;
    (void)elimino_cliente(*g::cliente, v.cliente_elegido(), v.texto_elegido());
}

void TPrincipal::CantidadEncomiendas1Click()
{
    TfrmCantidadDeEncomiendas v(*g::cliente, this);
    v.exec();
}

void TPrincipal::Lugares1Click()
{
    Tlugar v(*g::lugares, this);
    v.exec();
}

void TPrincipal::Monedas1Click()
{
    Tref_monedas v(*g::monedas, this);
    // The currencies form is filled by this separate call, made before exec shows it.
    v.cargo_form();
    v.exec();
}

void TPrincipal::Pesos1Click()
{
    // The weights window works on the same shared object as the exchange rates.
    Tref_pesos v(*g::cou_tipo_cambio, this);
    v.exec();
}

void TPrincipal::TipodeCambio1Click()
{
    Tcambios v(*g::monedas, *g::cou_tipo_cambio, this);
    v.exec();
}

} // namespace korvanda
