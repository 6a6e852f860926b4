// The main window's commands that open the waybill window: a new waybill
// (once or as a series) and the change of the selected one.

#include "Unit1.h"
#include "Unit3.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"

#include <QComboBox>
#include <QDateTime>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

namespace korvanda {

namespace {

const QString manifiesto_pendiente = QStringLiteral("Manifiesto pendiente - No se pueden hacer cambios");
const QString puerto_propio = QStringLiteral("UY MVD");

} // namespace

void TPrincipal::conecto_guias()
{
    habilito(comando(wmodal, {QStringLiteral("Agregar")}), &TPrincipal::Agregar1Click, QStringLiteral("Agregar1"));
    habilito(comando(wmodal, {QStringLiteral("Agregar Repetitivo")}), &TPrincipal::AgregarRepetitivo1Click,
             QStringLiteral("AgregarRepetitivo1"));
    habilito(comando(wmodal, {QStringLiteral("Modificar")}), &TPrincipal::menuModificarMSClick, QStringLiteral("menuModificarMS"));
    if (auto* b = findChild<QToolButton*>(QStringLiteral("btnNuevaGuia"))) {
        b->setEnabled(true);
        connect(b, &QToolButton::clicked, this, &TPrincipal::Agregar1Click);
    }
    if (auto* b = findChild<QToolButton*>(QStringLiteral("btnModificarGuia"))) {
        b->setEnabled(true);
        connect(b, &QToolButton::clicked, this, &TPrincipal::menuModificarMSClick);
    }
}

void TPrincipal::Agregar1Click()
{
    Agregar(false);
}

void TPrincipal::AgregarRepetitivo1Click()
{
    Agregar(true);
}

void TPrincipal::Agregar(bool repetitivo)
{
    if (!g::conocimiento || !g::manifiesto)
        return;
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    if (!existe) {
        // nothing chosen yet (a fresh start): a gone manifest has said so
        if (manif->selectedItems().isEmpty())
            mensaje_informacion(QStringLiteral("Elija primero en la lista de manifiestos, a la izquierda, el manifiesto de "
                                               "la guia nueva (o \"Pendientes\" para una guia sin manifiesto)."));
        return;
    }
    int agregados = 0;
    int ultima = 0;
    try {
        const bool cargado = g::manifiesto->cargo(id);
        if (id > 0 && cargado && g::manifiesto->estado == 5) {
            mensaje_error(manifiesto_pendiente);
            return;
        }
        // the pending waybills take the shipment types valid today
        if (!cargado)
            g::manifiesto->arribo = QDate::currentDate();

        TfrmConocimiento v(*g::conocimiento, *g::manifiesto, this);
        do {
            g::conocimiento->inicializo();
            g::conocimiento->manifiesto = id;
            if (tipo->currentIndex() == 1)
                g::conocimiento->embarque = puerto_propio;
            else
                g::conocimiento->descarga = puerto_propio;
            v.cargo_form();
            if (v.exec() != QDialog::Accepted)
                break;
            ++agregados;
            ultima = g::conocimiento->id;
        } while (repetitivo);

        if (agregados > 0 && id > 0) {
            g::manifiesto->modifico_estado(id, 2);
            if (!manif->selectedItems().isEmpty())
                fijo_imagen_fila(manif->selectedItems().first(), 2);
        }
    } catch (const std::exception& e) {
        error_de_sistema(QStringLiteral("Principal"), QStringLiteral("Nueva guia"), &e, QString());
    }
    cargo_conocimientos(true);
    // the waybill just added (the last of a series) is the one chosen
    if (QTreeWidgetItem* fila = ultima > 0 ? fila_con_id(conocimientos, ultima) : nullptr) {
        conocimientos->setCurrentItem(fila);
        conocimientos->scrollToItem(fila);
    }
}

void TPrincipal::menuModificarMSClick()
{
    if (!g::conocimiento || !g::manifiesto)
        return;
    const int id = doy_guia_seleccionada();
    if (id == 0)
        return;
    try {
        __conocimiento& c = *g::conocimiento;
        if (!c.cargo(id))
            return;
        if (c.estado == 10) {
            mensaje_error(QStringLiteral("La Guia esta agrupada. Debe desagruparse para modificar"));
            return;
        }
        const bool cargado = g::manifiesto->cargo(c.manifiesto);
        if (c.manifiesto > 0 && cargado && g::manifiesto->estado == 5) {
            mensaje_error(manifiesto_pendiente);
            return;
        }
        // a pending waybill has no manifest date: the types valid today
        if (c.manifiesto <= 0 || !cargado)
            g::manifiesto->arribo = QDate::currentDate();

        TfrmConocimiento v(c, *g::manifiesto, this);
        v.cargo_form();
        if (v.exec() != QDialog::Accepted)
            return;
        c.cargo_combo_master(c.manifiesto, master, true);
        if (c.estado == 9)
            g::manifiesto->modifico_estado(c.manifiesto, 2);
        recargo_guias_en_su_lugar();
    } catch (const std::exception& e) {
        error_de_sistema(QStringLiteral("Principal"), QStringLiteral("Modificar guia"), &e, QString());
    }
}

void TPrincipal::recargo_guias_en_su_lugar()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    if (!existe)
        return;
    recargo_guias(id);
    QList<QTreeWidgetItem*> filas = manif->selectedItems();
    if (id > 0 && !filas.isEmpty() && g::manifiesto->cargo(id))
        fijo_imagen_fila(filas.first(), g::manifiesto->estado);
}

void TPrincipal::recargo_guias(int id_manif)
{
    int cod = -1;
    if (tipo_envio->currentIndex() > 0 && g::tipos_envio)
        cod = g::tipos_envio->doy_codigo(tipo_envio->currentText(), tipo->currentIndex());
    // What is chosen is kept by the waybills' ids, among the rows of the same
    // manifest only: another manifest's list starts at its top with nothing
    // chosen. A chosen waybill no longer listed is simply not chosen; no
    // neighbour takes its place, so no command reaches a waybill nobody chose.
    const bool mismo = guias_de_ && *guias_de_ == id_manif;
    const TEleccion eleccion = mismo ? leo_eleccion(conocimientos) : TEleccion();
    guias_de_.reset();
    g::conocimiento->cargo_listview(conocimientos, id_manif, eleccion, master->currentText(), cod, panel1_, orden, ascend,
                                    ver_agrupadas, barraProcesos, QString());
    guias_de_ = id_manif;
    mido_columnas();
    // the list wrote its totals over the sums of what was chosen
    if (conocimientos->selectionModel()->hasSelection())
        sumo_seleccionados();
}

} // namespace korvanda
