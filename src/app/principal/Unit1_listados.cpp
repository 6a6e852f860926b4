// The main window's commands that read a courier's workbook into a manifest
// ("Verificacion"), list waybills for the office, and check or bring waybills
// from outside services.

#include "EsperaTrabajo.h"
#include "Funciones_Generales.h"
#include "LectorPlanilla.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "Unit1.h"
#include "cg_lugares.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "obj_Monedas.h"
#include "frmGuiasRetenidas.h"
#include "frmListados.h"
#include "frmVelmora.h"
#include "frmVerificarEnviosH.h"
#include "ob_tipos_mercaderia.h"
#include "verificacion.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>

namespace korvanda {

// Ties each menu entry to its handler. Entries are found by their captions, level by level, so a
// caption changed in the menu must be changed here too.
void TPrincipal::conecto_listados()
{
    habilito(comando(popmanif, {QStringLiteral("Verificacion")}), &TPrincipal::Verificacion1Click,
             QStringLiteral("Verificacion1"));
    habilito(comando(nullptr, {QStringLiteral("Listados"), QStringLiteral("Envios por tipos de Mercaderias")}),
             &TPrincipal::EnviosTiposMercaderia1Click, QStringLiteral("EnviosTiposMercaderia1"));
    habilito(comando(nullptr, {QStringLiteral("Listados"), QStringLiteral("Guias Retenidas")}),
             &TPrincipal::GuiasRetenidas1Click, QStringLiteral("GuiasRetenidas1"));
    habilito(comando(nullptr, {QStringLiteral("Listados"), QStringLiteral("Guias")}), &TPrincipal::ListadoGuias1Click,
             QStringLiteral("ListadoGuias1"));
    habilito(comando(popmanif, {QStringLiteral("Verificar envios H")}), &TPrincipal::VerificarenviosH1Click,
             QStringLiteral("VerificarenviosH1"));
    // This action is already at hand as a member, so it needs no search by caption.
    habilito(menDescargarVelmora, &TPrincipal::menDescargarVelmoraClick);
}

void TPrincipal::EnviosTiposMercaderia1Click()
{
    // exec() returns only when the window is closed, so the window can live on the stack. The
    // waybill list is not reloaded afterwards, unlike in the commands that work on the chosen
    // manifest.
    TformTiposDeMercaderia ventana(*g::conocimiento, *g::manifiesto, *g::tipos_mercaderia, this);
    ventana.exec();
}

void TPrincipal::GuiasRetenidas1Click()
{
    TfrmGuiasRetenidas ventana(*g::manifiesto, *g::tipos_envio, *g::monedas, g::configuracion->ruc, this);
    // The form is filled before it is shown, as exec() blocks until it closes.
    ventana.cargoForm();
    ventana.exec();
}

void TPrincipal::ListadoGuias1Click()
{
    TfrmListadoGuias ventana(*g::conocimiento, *g::tipos_envio, this);
    ventana.exec();
}

void TPrincipal::VerificarenviosH1Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    // An id of 0 or less is the pending group, not a real manifest, so there is nothing to check
    // even though something is selected.
    if (!existe || id <= 0)
        return;
    TfrmVerificarEnviosH ventana(*g::conocimiento, this);
    ventana.cargoForm(id);
    ventana.exec();
    // Reloaded however the window was closed, since its result is not looked at and it works with
    // the shared waybill object.
    recargo_guias_en_su_lugar();
}

void TPrincipal::menDescargarVelmoraClick()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    if (!existe || id <= 0)
        return;
    TfrmVelmora ventana(*g::manifiesto, *g::conocimiento, this);
    // The window learns its manifest through this field, so it has to be set before exec().
    ventana.idManif = id;
    ventana.exec();
    recargo_guias_en_su_lugar();
}

namespace {

void pinto_barra(QProgressBar* barra, const QColor& color)
{
    // Works on a copy of the bar's palette, so its other colours stay as they are. The caller must
    // clear both the palette and the style sheet when the run ends.
    QPalette p = barra->palette();
    p.setColor(QPalette::Highlight, color);
    barra->setPalette(p);
    // the style sheet wins over the palette on styles that draw their own chunk
    barra->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(color.name()));
}

} // namespace

void TPrincipal::Verificacion1Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    // Loading also puts the manifest in g::manifiesto, the object handed to TVerificacion further
    // down.
    if (!existe || id <= 0 || !g::manifiesto->cargo(id))
        return;
    // archivo goes into the dialog as the last folder used and comes out as the chosen file. Only
    // the folder is stored again: for /planillas/mayo.xls that is /planillas.
    QString archivo = leo_ini(QString(), QStringLiteral("EXCEL"), QStringLiteral("DIR"));
    if (!Mensajes::elijo_archivo(QStringLiteral("Abrir"),
                                 QStringLiteral("Todos los archivos (*);;Archivo Excel (*.xls);;Archivo Excel (*.xlsx)"),
                                 archivo))
        return;
    grabo_ini(QString(), QStringLiteral("EXCEL"), QStringLiteral("DIR"), QFileInfo(archivo).absolutePath());

    // from the first byte read to the last row stored, under one bar whose
    // Cancelar stops it; the workbook and its rows are read on a thread of
    // their own, the database is written here
    const QString nombre = QFileInfo(archivo).fileName();
    TEsperaTrabajo espera(this, QStringLiteral("Leyendo la planilla %1...").arg(nombre));
    QString error;
    QList<TFilaVerificacion> filas;
    // Copied before the work starts, so the reading thread uses its own text and not the shared
    // configuration.
    const QString prefijo = g::configuracion->prefijo;
    // The work writes error and filas by reference, and they are read here only after corro has
    // returned. A false result is taken as cancelled. If the workbook can't be opened, no rows are
    // read.
    const bool leida = espera.corro([&](const TAvanceTrabajo& avance) {
        const auto hoja = abro_planilla(archivo, error);
        if (hoja)
            leo_filas_verificacion(*hoja, prefijo, filas, error, avance);
    });
    if (!leida || !error.isEmpty()) {
        espera.cierro();
        // Cancelling is tested before the error, so a reading stopped halfway is reported as
        // cancelled even if it also left an error text.
        if (!leida)
            mensaje_informacion(texto_resultado(TResultadoVerificacion{.cancelado = true}));
        else
            mensaje_error(error);
        return;
    }
    // This stop must come before ejecuto: its second stage withdraws or deletes the waybills
    // missing from the workbook, and with no rows none of them could be found there.
    if (filas.isEmpty()) {
        espera.cierro();
        mensaje_error(QStringLiteral("La planilla no tiene filas de guias (la columna A de la fila 2 esta vacia): "
                                     "no se cambio ninguna guia del manifiesto"));
        return;
    }

    TVerificacion v(*g::conocimiento, *g::manifiesto, *g::lugares, *g::tipos_envio, *g::monedas);
    barra_verif->setRange(0, 100);
    barra_verif->setValue(0);
    pinto_barra(barra_verif, QColor(0, 0, 255));
    barra_verif->show();
    // Kept outside the callback so that it lasts from call to call: the bar turns red once, at the
    // first report of the second stage, and is not restyled at every step.
    bool segunda_pintada = false;
    const QString guardando = QStringLiteral("Guardando las filas de la planilla %1 en el manifiesto...").arg(nombre);
    const QString retirando = QStringLiteral("Dando de baja o eliminando las guías que faltan en la planilla %1...").arg(nombre);
    // One report feeds both bars, and the answer of espera.avance is handed back to the run, which
    // is how Cancelar reaches it. The callback holds locals by reference, so it must not be called
    // after this method ends.
    v.avance = [&](bool segunda, int porcentaje) {
        if (segunda && !segunda_pintada) {
            pinto_barra(barra_verif, QColor(255, 0, 0));
            segunda_pintada = true;
        }
        barra_verif->setValue(porcentaje);
        return espera.avance(porcentaje, 100, segunda ? retirando : guardando);
    };
    const TResultadoVerificacion r = v.ejecuto(id, filas);
    espera.cierro();
    barra_verif->setValue(0);
    // Undoes both halves of pinto_barra: the empty style sheet drops the chunk's colour and the
    // default QPalette gives the bar back its inherited colours.
    barra_verif->setStyleSheet(QString());
    barra_verif->setPalette(QPalette());
    barra_verif->hide();
    // Rows that were only changed don't touch the icon; it takes state 2, as in Agregar, when
    // waybills were created or withdrawn and the result doesn't say the manifest was left
    // unmarked.
    if ((r.creadas > 0 || r.retiradas > 0) && !r.manifiesto_sin_marcar) {
        const QList<QTreeWidgetItem*> sel = manif->selectedItems();
        // The row is matched by id, not just taken from the selection, so the icon can't land on
        // another manifest if the selection is no longer the one the run started with.
        if (!sel.isEmpty() && id_fila(sel.first()) == id)
            fijo_imagen_fila(sel.first(), 2);
    }
    // one closing word: what the run did, then any text it had to store cut
    QString cierre = texto_resultado(r);
    if (!r.recortes.isEmpty())
        cierre += QStringLiteral("\n\nEstos textos de la planilla eran mas largos que su campo y se guardaron cortados:\n") +
                  r.recortes.join(QLatin1Char('\n'));
    mensaje_informacion(cierre);
    // the waybills just created, changed or deleted, as they now are
    recargo_guias_en_su_lugar();
}

} // namespace korvanda
