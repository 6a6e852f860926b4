// The main window's operations on waybills and manifests: deleting, marks,
// the operation owed, master, acta, endorsement, grouping, pool and send type
// changes, moving waybills to another manifest by dropping them on its row,
// the copy into an export declaration, the manifest's delete and marks, the
// waybill drags and the operations bar's icons other than "Aduana".

#include "Unit1.h"
#include "Unit3.h"

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "ListViewEx.h"
#include "QndQuery.h"
#include "Registro.h"
#include "cg_lugares.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "cou_conoc_listas.h"
#include "cou_adeudos.h"
#include "cou_guias_elegidas.h"
#include "cou_conocimiento.h"
#include "cou_errores.h"
#include "cou_manifiesto.h"
#include "cou_operaciones.h"
#include "cou_tipos_pagos.h"
#include "cou_vistas.h"
#include "dialogos_operaciones.h"
#include "endoso.h"
#include "formListaDePagos.h"
#include "frmDex.h"
#include "ob_dex.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTreeWidget>
#include <functional>
#include <optional>

namespace korvanda {

namespace {

const char* const kModulo = "Principal";
const QString pendiente = QStringLiteral("Manifiesto pendiente - No se pueden hacer cambios");
const QString puerto_propio = QStringLiteral("UY MVD");

// Waybill rows in a drag: "conocimientos:" and their ids, comma-separated.
const char kMimeGuias[] = "application/x-korvanda-guias";
// As the "Aduana" icon's handler reads it.
const char kMimeManifiesto[] = "application/x-korvanda-manifiesto";

enum : int {
    iconoAsociaciones = 1,
    iconoActas = 2,
    iconoImpresion = 3,
    iconoMaster = 4,
    iconoEndoso = 5,
    iconoAgrupar = 6,
    iconoDex = 7,
    iconoExcelReducida = 8,
    iconoExcelCompleta = 9
};

bool icono_de_guias(int i)
{
    return i == iconoActas || i == iconoMaster || i == iconoEndoso || i == iconoAgrupar || i == iconoDex;
}

bool icono_de_manifiesto(int i)
{
    return i == iconoAsociaciones || i == iconoImpresion || i == iconoExcelReducida || i == iconoExcelCompleta;
}

QList<int> guias_arrastradas(const QMimeData* datos)
{
    QList<int> r;
    if (!datos || !datos->hasFormat(QString::fromLatin1(kMimeGuias)))
        return r;
    const QString texto = QString::fromLatin1(datos->data(QString::fromLatin1(kMimeGuias)));
    if (!texto.startsWith(QStringLiteral("conocimientos:")))
        return r;
    for (const QString& p : texto.mid(14).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = p.toInt(&ok);
        if (ok)
            r << id;
    }
    return r;
}

std::optional<int> manifiesto_arrastrado(const QMimeData* datos)
{
    if (!datos || !datos->hasFormat(QString::fromLatin1(kMimeManifiesto)))
        return std::nullopt;
    bool ok = false;
    const int id = QString::fromLatin1(datos->data(QString::fromLatin1(kMimeManifiesto))).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

// Starts a drag of the selected waybill rows, and takes drops of waybills on
// the manifest rows.
class TArrastreGuias : public QObject {
public:
    explicit TArrastreGuias(TPrincipal* v)
        : QObject(v), v_(v), vista_guias_(v->conocimientos->viewport()), vista_manif_(v->manif->viewport())
    {
    }

protected:
    // While the window is being destroyed the lists go before this filter and
    // their viewports still send it events: it compares the object with the
    // viewports it was installed on and never reads the lists to tell them.
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        if (!vista_guias_ || !vista_manif_)
            return false;
        if (objeto == vista_guias_.data())
            return en_guias(e);
        if (objeto == vista_manif_.data())
            return en_manifiestos(e);
        return false;
    }

private:
    bool en_guias(QEvent* e)
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            inicio_.reset();
            retenida_ = nullptr;
            // a press on a selected row may start a drag of the whole selection
            if (m->button() == Qt::LeftButton && m->modifiers() == Qt::NoModifier) {
                QTreeWidgetItem* fila = v_->conocimientos->itemAt(m->position().toPoint());
                if (fila && fila->isSelected() && v_->conocimientos->selectedItems().size() > 1) {
                    inicio_ = m->position().toPoint();
                    retenida_ = fila;
                    return true; // keeps the selection for the drag
                }
                if (fila)
                    inicio_ = m->position().toPoint();
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            // a click without a drag on a row of the selection chooses that row alone
            if (inicio_ && retenida_)
                v_->conocimientos->setCurrentItem(retenida_, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            inicio_.reset();
            retenida_ = nullptr;
            return false;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!inicio_ || !(m->buttons() & Qt::LeftButton))
                return false;
            if ((m->position().toPoint() - *inicio_).manhattanLength() < QApplication::startDragDistance())
                return true;
            inicio_.reset();
            retenida_ = nullptr;
            QMimeData* datos = v_->datos_arrastre_guias();
            if (!datos)
                return false;
            auto* arrastre = new QDrag(v_->conocimientos);
            arrastre->setMimeData(datos);
            const bool varias = v_->conocimientos->selectedItems().size() > 1;
            arrastre->setPixmap(QApplication::style()
                                    ->standardIcon(varias ? QStyle::SP_FileDialogListView : QStyle::SP_FileIcon)
                                    .pixmap(32, 32));
            arrastre->exec(Qt::MoveAction | Qt::CopyAction);
            v_->conocimientos->unsetCursor();
            return true;
        }
        default:
            return false;
        }
    }

    bool en_manifiestos(QEvent* e)
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (v_->acepto_en_manifiestos(v_->manif->itemAt(d->position().toPoint()), d->mimeData()))
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            QTreeWidgetItem* fila = v_->manif->itemAt(d->position().toPoint());
            if (!v_->acepto_en_manifiestos(fila, d->mimeData())) {
                d->ignore();
                return true;
            }
            d->acceptProposedAction();
            const int destino = id_fila(fila);
            const QList<int> guias = guias_arrastradas(d->mimeData());
            // the move opens message boxes: it runs once the drag is over
            QMetaObject::invokeMethod(
                v_, [v = v_, destino, guias] { v->manifDragDrop(destino, guias); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

    TPrincipal* v_;
    QPointer<QWidget> vista_guias_;
    QPointer<QWidget> vista_manif_;
    std::optional<QPoint> inicio_;
    QTreeWidgetItem* retenida_ = nullptr;
};

void ejecuto_operacion(TPrincipal* v, int i);

// The keyboard of the operations bar: Enter and Space run the icon that has
// the focus. A double click's second half is the first click's: it runs
// nothing again (the first click already ran the icon).
class TClicOperaciones : public QObject {
public:
    explicit TClicOperaciones(TPrincipal* v) : QObject(v), v_(v), barra_(v->operaciones), vista_(v->operaciones->viewport())
    {
        barra_->installEventFilter(this);
        vista_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        if (!barra_ || !vista_)
            return false;
        if (objeto == vista_.data()) {
            if (e->type() == QEvent::MouseButtonDblClick) {
                doble_ = true;
                return true;
            }
            if (e->type() == QEvent::MouseButtonRelease && doble_) {
                doble_ = false;
                return true;
            }
            if (e->type() == QEvent::MouseButtonPress)
                doble_ = false;
            return false;
        }
        if (objeto == barra_.data() && e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(e)->key();
            if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Space) && barra_->currentItem()) {
                ejecuto_operacion(v_, barra_->currentRow());
                return true;
            }
        }
        return false;
    }

private:
    TPrincipal* v_;
    QPointer<QListWidget> barra_;
    QPointer<QWidget> vista_;
    bool doble_ = false;
};

// Loads the selected manifest; false (after saying so) when it is pending.
bool manifiesto_editable(__manifiesto& m, int id)
{
    if (id > 0 && m.cargo(id) && m.estado == 5) {
        mensaje_error(pendiente);
        return false;
    }
    return true;
}

// A waybill whose change is owed to customs, shown as such once stored.
struct TGuiaAEnviar {
    int id;
    int estado;
    int manifiesto;
};

// Stores the waybill. A numbered one is then owed to customs: its manifest
// becomes one to send in the same transaction, and the row is noted to be
// shown as such once the transaction holds. False when the save failed.
bool salvo_para_enviar(__conocimiento& c, QList<TGuiaAEnviar>& a_enviar)
{
    if (c.salvo() <= 0)
        return false;
    if (c.Numerado) {
        g::manifiesto->modifico_estado(c.manifiesto, 2);
        a_enviar.append({c.id, c.estado, c.manifiesto});
    }
    return true;
}


} // namespace

// ---------------------------------------------------------------- wiring

void TPrincipal::conecto_operaciones()
{
    struct Item {
        QMenu* menu;
        QStringList ruta;
        void (TPrincipal::*accion)();
        const char* nombre;
    };
    const Item items[] = {
        {wmodal, {QStringLiteral("Eliminar")}, &TPrincipal::Eliminar1Click, "Eliminar1"},
        {wmodal, {QStringLiteral("Marcar como..."), QStringLiteral("A enviar a DNA")}, &TPrincipal::Preparado1Click, "Preparado1"},
        {wmodal, {QStringLiteral("Marcar como..."), QStringLiteral("Sin Operacion")}, &TPrincipal::Modificado1Click, "Modificado1"},
        {wmodal, {QStringLiteral("Modificar Operacion"), QStringLiteral("Alta")}, &TPrincipal::Alta1Click, "Alta1"},
        {wmodal, {QStringLiteral("Modificar Operacion"), QStringLiteral("Baja")}, &TPrincipal::Baja1Click, "Baja1"},
        {wmodal, {QStringLiteral("Modificar Operacion"), QStringLiteral("Modificacion")}, &TPrincipal::Modificacion1Click,
         "Modificacion1"},
        {wmodal, {QStringLiteral("Asignar Master")}, &TPrincipal::AsignarMaster1Click, "AsignarMaster1"},
        {wmodal, {QStringLiteral("Cambiar Tipo Import/Export")}, &TPrincipal::CambiarTipoClick, "CambiarTipo"},
        {wmodal, {QStringLiteral("Acta")}, &TPrincipal::Acta1Click, "Acta1"},
        {wmodal, {QStringLiteral("Endoso")}, &TPrincipal::Endoso1Click, "Endoso1"},
        {wmodal, {QStringLiteral("Desagrupar")}, &TPrincipal::DesagruparClick, "Desagrupar"},
        {wmodal, {QStringLiteral("Cambiar Tipo de Envio"), QStringLiteral("Documentos")}, &TPrincipal::Documentos1Click,
         "Documentos1"},
        {wmodal, {QStringLiteral("Cambiar Tipo de Envio"), QStringLiteral("Mercaderia")}, &TPrincipal::Mercaderia1Click,
         "Mercaderia1"},
        {wmodal, {QStringLiteral("Pagos")}, &TPrincipal::Pagos1Click, "Pagos1"},
        {popmanif, {QStringLiteral("Eliminar")}, &TPrincipal::Eliminar5Click, "Eliminar5"},
        {popmanif, {QStringLiteral("Marcar como..."), QStringLiteral("A enviar a DNA")}, &TPrincipal::AenviaraDNA1Click,
         "AenviaraDNA1"},
        {popmanif, {QStringLiteral("Marcar como..."), QStringLiteral("Sin Operacion")}, &TPrincipal::SinOperacion1Click,
         "SinOperacion1"},
        {nullptr, {QStringLiteral("Archivo"), QStringLiteral("Importar Guias")}, &TPrincipal::ImportarGuias1Click,
         "ImportarGuias1"},
        {nullptr, {QStringLiteral("Acerca de..."), QStringLiteral("Novedades")}, &TPrincipal::Novedades1Click, "Novedades1"},
        {nullptr, {QStringLiteral("Acerca de..."), QStringLiteral("SQL")}, &TPrincipal::SQL1Click, "SQL1"},
    };
    for (const Item& i : items)
        habilito(comando(i.menu, i.ruta), i.accion, QString::fromLatin1(i.nombre));
    connect(wmodal, &QMenu::aboutToShow, this, &TPrincipal::wmodalPopup);

    // waybill drags, and waybills dropped on manifest rows
    auto* arrastre = new TArrastreGuias(this);
    conocimientos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    conocimientos->viewport()->installEventFilter(arrastre);
    manif->setAcceptDrops(true);
    manif->viewport()->setAcceptDrops(true);
    manif->viewport()->installEventFilter(arrastre);

    // an icon runs at one click, or at Enter or Space on it, as a tool bar's
    // button does; a double click runs it once
    new TClicOperaciones(this);
    connect(operaciones, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ejecuto_operacion(this, operaciones->row(item)); });
}

namespace {
// Icon `i` of the operations bar clicked (or Enter or Space on it): its
// command on what is chosen in the list it takes (the manifest, the
// waybills); with nothing chosen there, it says what to choose.
void ejecuto_operacion(TPrincipal* v, int i)
{
    if (i == 0)
        return v->AduanaClick();
    std::unique_ptr<QMimeData> datos;
    if (icono_de_guias(i))
        datos.reset(v->datos_arrastre_guias());
    else if (icono_de_manifiesto(i))
        datos.reset(v->datos_arrastre_manifiesto());
    else
        return;
    if (!datos) {
        const QString icono = v->operaciones->item(i) ? v->operaciones->item(i)->text() : QString();
        mensaje_informacion(icono_de_guias(i)
                                ? QStringLiteral("Elija primero en la lista de guías las guías para «%1» (o arrástrelas "
                                                 "sobre el icono).")
                                      .arg(icono)
                                : QStringLiteral("Elija primero en la lista de manifiestos, a la izquierda, el manifiesto "
                                                 "para «%1» (o arrástrelo sobre el icono).")
                                      .arg(icono));
        return;
    }
    if (v->acepto_en_operaciones(i, datos.get()))
        v->operacionesDragDrop(i, datos.get());
}
} // namespace

QList<int> TPrincipal::guias_seleccionadas() const
{
    QList<int> r;
    for (int i = 0; i < conocimientos->topLevelItemCount(); ++i)
        if (conocimientos->topLevelItem(i)->isSelected())
            r << id_fila(conocimientos->topLevelItem(i));
    return r;
}

QString TPrincipal::numero_de_fila(const QTreeWidgetItem* fila) const
{
    for (int k = 0; g::cou_vistas && k < conocimientos->columnCount(); ++k)
        if (const __cou_vista* d = g::cou_vistas->getvisible(k);
            d && d->campo.compare(QLatin1String("numero"), Qt::CaseInsensitive) == 0)
            return texto_celda(fila, k).trimmed();
    return texto_celda(fila, 0).trimmed();
}

TPrincipal::TGuiasElegidas TPrincipal::guias_elegidas() const
{
    return guias_elegidas(guias_seleccionadas());
}

TPrincipal::TGuiasElegidas TPrincipal::guias_elegidas(const QList<int>& ids) const
{
    TGuiasElegidas e;
    e.manifiesto = guias_de_.value_or(-99);
    e.ids = ids;
    // one pass over the rows for the numbers of the ids asked for
    QHash<int, QString> numeros;
    const QSet<int> buscadas(ids.begin(), ids.end());
    for (int i = 0; i < conocimientos->topLevelItemCount() && numeros.size() < buscadas.size(); ++i) {
        const QTreeWidgetItem* f = conocimientos->topLevelItem(i);
        if (const int id = id_fila(f); buscadas.contains(id) && !numeros.contains(id))
            numeros.insert(id, numero_de_fila(f));
    }
    for (int id : ids)
        e.numeros << numeros.value(id, QString::number(id));
    return e;
}

QMimeData* TPrincipal::datos_arrastre_guias() const
{
    const QList<int> ids = guias_seleccionadas();
    if (ids.isEmpty())
        return nullptr;
    QStringList t;
    for (int id : ids)
        t << QString::number(id);
    auto* datos = new QMimeData;
    datos->setData(QString::fromLatin1(kMimeGuias), ("conocimientos:" + t.join(QLatin1Char(','))).toLatin1());
    return datos;
}

bool TPrincipal::acepto_en_manifiestos(const QTreeWidgetItem* fila, const QMimeData* datos) const
{
    if (!fila || guias_arrastradas(datos).isEmpty())
        return false;
    return !fila->isSelected() && imagen_fila(fila) != 5;
}

// The icons other than "Aduana" (Unit1_envio.cpp asks here).
bool acepto_en_icono(int indice, const QMimeData* datos)
{
    if (icono_de_guias(indice))
        return !guias_arrastradas(datos).isEmpty();
    if (icono_de_manifiesto(indice))
        return manifiesto_arrastrado(datos).has_value();
    return false;
}

void ejecuto_icono(TPrincipal* v, int indice, const QMimeData* datos)
{
    const int id = manifiesto_arrastrado(datos).value_or(0);
    switch (indice) {
    case iconoAsociaciones:
        v->operacion_asociaciones(id);
        break;
    case iconoActas:
        v->Acta1Click();
        break;
    case iconoImpresion:
        v->ImprimirManif(id);
        break;
    case iconoMaster:
        v->AsignarMaster1Click();
        break;
    case iconoEndoso:
        v->Endoso1Click();
        break;
    case iconoAgrupar:
        v->Agrupar_conocimientos();
        break;
    case iconoDex:
        v->DeclExportClick();
        break;
    case iconoExcelReducida:
        v->genero_planilla_excel(id);
        break;
    case iconoExcelCompleta:
        v->genero_planilla_excel_completa(id);
        break;
    default:
        break;
    }
}

void TPrincipal::wmodalPopup()
{
    const QList<QTreeWidgetItem*> sel = manif->selectedItems();
    if (QAction* a = comando(wmodal, {QStringLiteral("Cambiar Tipo Import/Export")}))
        a->setVisible(!sel.isEmpty() && id_fila(sel.first()) <= 0);
    if (QAction* a = comando(wmodal, {QStringLiteral("Desagrupar")})) {
        QTreeWidgetItem* g = fila_elegida(conocimientos);
        a->setVisible(g && g->isSelected() && imagen_fila(g) == 10);
    }
    // "Errores" is shown or hidden by the error lists' own handler
}

// ---------------------------------------------------------------- waybills

void TPrincipal::Eliminar1Click()
{
    bool existe = false;
    const int id_m = doy_manifiesto_seleccionado(existe);
    if (!existe)
        return;
    __conocimiento& c = *g::conocimiento;
    try {
        if (!manifiesto_editable(*g::manifiesto, id_m))
            return;
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Eliminar guias"), e);
        return;
    }
    const TGuiasElegidas elegidas = guias_elegidas();
    if (elegidas.vacia())
        return;
    if (!confirmo_guias(QStringLiteral("Seguro desea eliminar las Guias Seleccionadas?"), elegidas))
        return;
    QList<TAdeudo> adeudadas;
    bool retiradas = false;
    const bool ok = por_cada_elegida(
        QStringLiteral("Eliminar guias"), elegidas,
        [&](int id) {
            if (!c.cargo(id))
                return true;
            if (!c.Numerado)
                return c.baja(id);
            c.estado = 9;
            c.operacion.clear();
            c.tipo_registro = QStringLiteral("B");
            if (c.salvo() <= 0)
                return false;
            g::manifiesto->modifico_estado(c.manifiesto, 2);
            retiradas = true;
            return true;
        },
        {},
        // a waybill a message may have numbered keeps its place until
        // that number is stored in it
        ninguna_adeudada(elegidas, adeudadas));
    if (ok && retiradas && id_m > 0 && !manif->selectedItems().isEmpty())
        fijo_imagen_fila(manif->selectedItems().first(), 2);
    if (ok && !adeudadas.isEmpty())
        mensaje_error(texto_rechazo_adeudadas(QStringLiteral("No se elimino ninguna guia"), adeudadas,
                                              QStringLiteral("elimine")));
    recargo_guias_en_su_lugar();
}

void TPrincipal::Marcar(int Estado)
{
    bool existe = false;
    const int id_m = doy_manifiesto_seleccionado(existe);
    if (!existe || id_m == 0)
        return;
    const TGuiasElegidas elegidas = guias_elegidas();
    if (elegidas.vacia())
        return;
    if (!confirmo_guias(Estado == 9 ? QStringLiteral("¿Seguro que desea marcar las guías seleccionadas como «A enviar a DNA»?")
                                    : QStringLiteral("¿Seguro que desea marcar las guías seleccionadas como «Sin Operacion»?"),
                        elegidas))
        return;
    // waybills to send make their manifest to send, or "Enviar a dna" would
    // find nothing to send; the state of one that owes its number is its
    // answer's
    int marcadas = 0;
    QList<TAdeudo> adeudadas;
    const bool ok = por_cada_elegida(
        QStringLiteral("Marcar guias"), elegidas,
        [&](int id) {
            g::conocimiento->cambio_estado(id, Estado);
            ++marcadas;
            return true;
        },
        [&] {
            if (Estado == 9 && id_m > 0 && marcadas > 0)
                g::manifiesto->modifico_estado(id_m, 2);
        },
        ninguna_adeudada(elegidas, adeudadas));
    if (ok && Estado == 9 && marcadas > 0 && !manif->selectedItems().isEmpty())
        fijo_imagen_fila(manif->selectedItems().first(), 2);
    if (ok && !adeudadas.isEmpty())
        mensaje_error(texto_rechazo_adeudadas(QStringLiteral("No se marcó ninguna guía"), adeudadas,
                                              QStringLiteral("marque")));
    cargo_conocimientos(true);
}

void TPrincipal::Preparado1Click()
{
    Marcar(9);
}

void TPrincipal::Modificado1Click()
{
    Marcar(3);
}

void TPrincipal::operacion(const QString& letra)
{
    bool existe = false;
    const int id_m = doy_manifiesto_seleccionado(existe);
    if (!existe || id_m == 0)
        return;
    __conocimiento& c = *g::conocimiento;
    const TGuiasElegidas elegidas = guias_elegidas();
    if (elegidas.vacia())
        return;
    const QString nombre = letra == QLatin1String("A") ? QStringLiteral("Alta")
                           : letra == QLatin1String("B") ? QStringLiteral("Baja")
                                                         : QStringLiteral("Modificacion");
    if (!confirmo_guias(QStringLiteral("¿Seguro que desea cambiar a %1 la operación de las guías seleccionadas?").arg(nombre),
                        elegidas))
        return;
    int cambiadas = 0;
    QList<TAdeudo> adeudadas;
    const bool ok = por_cada_elegida(
        QStringLiteral("Operacion de las guias"), elegidas,
        [&](int id) {
            c.cambio_operacion(id, letra);
            c.mercaderias->cambio_operacion(id, 9, 0);
            c.pagos->cambio_operacion(id, 9, 0);
            c.Asoc->cambio_operacion(id, 9, letra);
            c.cambio_estado(id, 9);
            ++cambiadas;
            return true;
        },
        [&] {
            if (id_m > 0 && cambiadas > 0)
                g::manifiesto->modifico_estado(id_m, 2);
        },
        ninguna_adeudada(elegidas, adeudadas));
    if (ok && !adeudadas.isEmpty())
        mensaje_error(texto_rechazo_adeudadas(QStringLiteral("No se cambió la operación de ninguna guía"), adeudadas,
                                              QStringLiteral("cambie la operación")));
    cargo_manifiestos();
}

void TPrincipal::Alta1Click()
{
    operacion(QStringLiteral("A"));
}

void TPrincipal::Baja1Click()
{
    operacion(QStringLiteral("B"));
}

void TPrincipal::Modificacion1Click()
{
    operacion(QStringLiteral("M"));
}

namespace {

// After a change that leaves a numbered waybill to send, stored: its row shows
// its state, and its manifest's row shows 2.
void muestro_para_enviar(TPrincipal* v, const TGuiaAEnviar& c)
{
    for (int i = 0; i < v->conocimientos->topLevelItemCount(); ++i)
        if (id_fila(v->conocimientos->topLevelItem(i)) == c.id)
            fijo_imagen_fila(v->conocimientos->topLevelItem(i), c.estado);
    if (c.manifiesto > 0) {
        const QList<QTreeWidgetItem*> sel = v->manif->selectedItems();
        if (!sel.isEmpty() && id_fila(sel.first()) > 0)
            fijo_imagen_fila(sel.first(), 2);
    }
}

// A change of the chosen waybills, stored as one transaction as
// por_cada_elegida does: `cambio` changes each waybill once loaded; a
// numbered one is then owed to customs as a modification ("M", state 9), its
// manifest to send, and once all of them are stored their rows show it.
// False when nothing was stored.
bool cambio_para_enviar(TPrincipal* v, const QString& que, const TGuiasElegidas& elegidas,
                        const std::function<void(__conocimiento&)>& cambio)
{
    __conocimiento& c = *g::conocimiento;
    QList<TGuiaAEnviar> a_enviar;
    const bool ok = por_cada_elegida(que, elegidas, [&](int id) {
        if (!c.cargo(id))
            return true;
        cambio(c);
        if (c.Numerado) {
            c.tipo_registro = QStringLiteral("M");
            c.estado = 9;
        }
        return salvo_para_enviar(c, a_enviar);
    });
    if (ok)
        for (const TGuiaAEnviar& e : a_enviar)
            muestro_para_enviar(v, e);
    return ok;
}

} // namespace

void TPrincipal::AsignarMaster1Click()
{
    const int id = doy_guia_seleccionada();
    __conocimiento& c = *g::conocimiento;
    if (id == 0 || !c.cargo(id))
        return;
    const TGuiasElegidas elegidas = guias_elegidas();
    Tasigno_master v(this);
    nombro_guias_en(&v, elegidas.texto());
    try {
        c.cargo_combo_master(c.manifiesto, v.master, false);
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Masters del manifiesto"), e);
        return;
    }
    if (v.exec() != QDialog::Accepted)
        return;
    const QString nuevo = v.master->currentText().trimmed();
    cambio_para_enviar(this, QStringLiteral("Asignar master"), elegidas, [&](__conocimiento& guia) {
        guia.master = nuevo;
        if (guia.Numerado)
            guia.operacion = QStringLiteral("P");
    });
    recargo_guias_en_su_lugar();
}

void TPrincipal::Acta1Click()
{
    const int id = doy_guia_seleccionada();
    __conocimiento& c = *g::conocimiento;
    if (id == 0 || !c.cargo(id))
        return;
    const bool manif_numerado = c.manifiesto > 0 && g::manifiesto->esta_numerado(c.manifiesto);
    if (!manif_numerado) {
        mensaje_error(QStringLiteral("El manifiesto no esta Numerado: lo numera la respuesta de DNA. Envielo con "
                                     "\"Enviar a dna\" (boton derecho sobre el manifiesto) y traiga la respuesta con "
                                     "\"Actualizar DNA\"; despues podra hacer el acta."));
        return;
    }
    if (!c.Numerado) {
        mensaje_error(QStringLiteral("El conocimiento no esta Numerado: lo numera la respuesta de DNA. Envielo a DNA y "
                                     "traiga la respuesta con \"Actualizar DNA\"; despues podra hacer el acta."));
        return;
    }
    if (c.estado == 5) {
        mensaje_error(QStringLiteral("El conocimiento esta Pendiente de respuesta"));
        return;
    }
    if (!mensaje_confirmacion(
            QStringLiteral("Atencion: Las Actas solo se declaran si el manifiesto esta Oficializado. Seguro continua??\n")
            + guias_elegidas({id}).texto()))
        return;
    Tfrmacta v(this);
    v.fijo_valores(c.Bultos, c.PesoBruto);
    bool guardada = false;
    // stored from the window: a save refused keeps it open with what was typed
    v.al_aceptar = [&] {
        double bd = 0, br = 0, kd = 0, kr = 0;
        if (!v.leo_valores(bd, br, kd, kr))
            return false;
        if (bd != br) {
            c.tipo_registro = QStringLiteral("M");
            c.operacion = bd > br ? QStringLiteral("G") : QStringLiteral("S");
            c.marco_para_enviar();
            c.Bultos = br;
            c.PesoBruto = kr;
        } else if (kd != kr) {
            c.tipo_registro = QStringLiteral("M");
            c.operacion = QStringLiteral("S");
            c.marco_para_enviar();
            c.PesoBruto = kr;
        } else {
            return true;
        }
        // the manifest is to send together with its waybill, so that "Enviar
        // a dna" finds the acta
        return por_cada_elegida(QStringLiteral("Acta de la guia"), guias_elegidas({id}), [&](int) {
            if (c.salvo() <= 0)
                return false;
            g::manifiesto->modifico_estado(c.manifiesto, 2);
            guardada = true;
            return true;
        });
    };
    if (v.exec() != QDialog::Accepted)
        return;
    if (guardada)
        muestro_para_enviar(this, {c.id, c.estado, c.manifiesto});
}

void TPrincipal::Endoso1Click()
{
    const int id = doy_guia_seleccionada();
    __conocimiento& c = *g::conocimiento;
    if (id == 0 || !c.cargo(id))
        return;
    const TGuiasElegidas elegidas = guias_elegidas();
    const QList<int>& ids = elegidas.ids;
    Tendoso v(*g::cliente, this);
    nombro_guias_en(&v, elegidas.texto());
    v.cargo_form();
    if (v.exec() != QDialog::Accepted)
        return;
    __cliente& cli = *g::cliente;
    if (!cli.cargo(v.cliente_elegido()))
        return;
    QString codigo;
    try {
        // a numbered waybill's endorsement needs its operation code: without it
        // customs would take it as a plain change
        bool hay_numeradas = false;
        for (int g_id : ids)
            if (c.cargo(g_id) && c.Numerado)
                hay_numeradas = true;
        if (hay_numeradas) {
            codigo = g::couoperaciones->doy_codigo(QStringLiteral("ENDOSO")).trimmed();
            if (codigo.isEmpty()) {
                mensaje_error(QStringLiteral("No esta definida la operacion ENDOSO: no se puede endosar una guia numerada"));
                return;
            }
        }
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Endoso"), e);
        return;
    }
    cambio_para_enviar(this, QStringLiteral("Endoso"), elegidas, [&](__conocimiento& guia) {
        guia.CodDocCons = cli.tipo_doc;
        guia.NumeroCons = cli.nro_doc;
        if (g::manifiesto->doy_tipo(guia.manifiesto) != 0) {
            guia.NombreRemitente = cli.nombre;
            guia.DirRemitente = cli.direccion;
            guia.TelRemitente = cli.telefono;
        } else {
            guia.NombreCons = cli.nombre;
            guia.DireccionConsig = cli.direccion;
            guia.TelefonoCons = cli.telefono;
        }
        if (guia.Numerado)
            guia.operacion = codigo;
    });
    recargo_guias_en_su_lugar();
}

void TPrincipal::Agrupar_conocimientos()
{
    __conocimiento& c = *g::conocimiento;
    const QList<QTreeWidgetItem*> filas = conocimientos->selectedItems();
    if (filas.isEmpty())
        return;
    bool numerados = false, mercaderias = false, resultante = false;
    QStringList masters;
    double bultos = 0, peso = 0;
    int tipo_envio_ = 0, pais = 0;
    QString embarque;
    try {
        for (int id : guias_seleccionadas()) {
            if (!c.cargo(id, false, true))
                continue;
            numerados |= c.NumeroDNA > 0;
            mercaderias |= c.TipoEnvio != 1 && c.TipoEnvio != 5;
            if (!masters.contains(c.master))
                masters << c.master;
            tipo_envio_ = c.TipoEnvio;
            if (pais == 0)
                pais = c.Pais;
            if (embarque.isEmpty())
                embarque = c.embarque;
            resultante |= c.es_guia_resultante_de_agrupar(id);
        }
        for (const QTreeWidgetItem* f : filas) {
            const TDatosGuia d = dato_fila(f).value<TDatosGuia>();
            bultos += d.bultos;
            peso += d.peso;
        }
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Agrupar guias"), e);
        return;
    }
    if (numerados)
        return mensaje_error(QStringLiteral("No se pueden agrupar Conocimientos que ya esten Numerados en DNA"));
    if (mercaderias)
        return mensaje_error(QStringLiteral("No se pueden agrupar Conocimientos de Mercaderias - Solo Documentos"));
    if (masters.size() > 1)
        return mensaje_error(QStringLiteral("No se pueden agrupar Conocimientos con distintos Masters"));
    if (resultante)
        return mensaje_error(QStringLiteral("Una de las Guias a Agrupar es Resultante de Agrupamiento"));

    bool existe = false;
    int destino = doy_manifiesto_seleccionado(existe);
    if (!existe)
        destino = tipo->currentIndex() == 1 ? -1 : 0;
    if (!manifiesto_editable(*g::manifiesto, destino))
        return;
    if (!(destino > 0 && g::manifiesto->cargo(destino)))
        g::manifiesto->arribo = QDate::currentDate();

    const TGuiasElegidas hijos = guias_elegidas();
    c.inicializo();
    c.PesoBruto = peso;
    c.Bultos = bultos;
    c.master = masters.value(0);
    c.TipoEnvio = tipo_envio_;
    c.Pais = pais;
    c.embarque = embarque;
    c.Descripcion = leo_ini(QString(), QStringLiteral("AGRUPAR"), QStringLiteral("DESCRIPCION"));
    c.manifiesto = destino;
    if (tipo->currentIndex() == 1)
        c.embarque = puerto_propio;
    else
        c.descarga = puerto_propio;
    if (g::configuracion && g::configuracion->declarante.trimmed() == QStringLiteral("FEDEX")) {
        c.NombreCons = QStringLiteral("FEDEX");
        c.NombreRemitente = QStringLiteral("FEDEX");
        c.master.clear();
        c.Pais = 32;
        c.Descripcion = QStringLiteral("DOCS");
        c.tipo = 1;
        c.MonedaFOB = 840;
        c.embarque = QStringLiteral("AR EZE");
        c.descarga = puerto_propio;
    }
    TfrmConocimiento v(c, *g::manifiesto, this);
    v.cargo_form();
    if (v.exec() != QDialog::Accepted)
        return;
    const int padre = c.id;
    int agrupadas = 0;
    const bool ok = por_cada_elegida(QStringLiteral("Agrupar guias"), hijos, [&](int h) {
        c.seteo_padre(h, padre);
        ++agrupadas;
        return true;
    });
    // without children (they failed, or all of them went meanwhile) the new
    // waybill groups nothing
    if (!ok || agrupadas == 0) {
        // the window stored the new waybill on its own: it goes again
        if (padre > 0)
            (void)c.baja(padre);
        cargo_conocimientos(true);
        return;
    }
    cargo_conocimientos(true);
    grabo_ini(QString(), QStringLiteral("AGRUPAR"), QStringLiteral("DESCRIPCION"), c.Descripcion);
}

void TPrincipal::DesagruparClick()
{
    QList<int> agrupadas;
    for (int i = 0; i < conocimientos->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* f = conocimientos->topLevelItem(i); f->isSelected() && imagen_fila(f) == 10)
            agrupadas << id_fila(f);
    const TGuiasElegidas elegidas = guias_elegidas(agrupadas);
    if (elegidas.vacia())
        return;
    // A group's customs number covers its waybills: one taken out of a group
    // that holds or owes a number would be loose here and inside it for
    // customs. Those stay, named with why in the question itself, and the
    // question counts only the ones it will ungroup.
    TGuiasElegidas quedan;
    quedan.manifiesto = elegidas.manifiesto;
    QStringList rechazos;
    if (!guardo(QStringLiteral("Principal"), QStringLiteral("Desagrupar"), [&] {
            for (qsizetype i = 0; i < elegidas.ids.size(); ++i) {
                const QString rechazo = rechazo_desagrupar(elegidas.ids[i]);
                if (!rechazo.isEmpty()) {
                    rechazos << rechazo;
                    continue;
                }
                quedan.ids << elegidas.ids[i];
                quedan.numeros << elegidas.numeros.value(i);
            }
        }))
        return;
    // by waybill number, whatever the order of the list
    rechazos.sort();
    if (quedan.vacia()) {
        mensaje_error(rechazos.join(QLatin1Char('\n')));
        return;
    }
    QString pregunta = QStringLiteral("¿Seguro que desea desagrupar las guías seleccionadas?");
    if (!rechazos.isEmpty())
        pregunta = QStringLiteral("Quedan agrupadas:\n") + rechazos.join(QLatin1Char('\n')) +
                   QStringLiteral("\n\n¿Seguro que desea desagrupar las demás?");
    if (!confirmo_guias(pregunta, quedan))
        return;
    (void)por_cada_elegida(QStringLiteral("Desagrupar"), quedan, [](int id) {
        // its group may have been sent meanwhile from another station
        if (const QString rechazo = rechazo_desagrupar(id); !rechazo.isEmpty()) {
            mensaje_error(rechazo);
            return false;
        }
        g::conocimiento->desagrupar_guia(id);
        return true;
    });
    cargo_conocimientos(true);
}

void TPrincipal::CambiarTipoClick()
{
    const QList<QTreeWidgetItem*> sel = manif->selectedItems();
    if (sel.isEmpty() || id_fila(sel.first()) > 0)
        return;
    const int fila = id_fila(sel.first());
    const TGuiasElegidas elegidas = guias_elegidas();
    if (elegidas.vacia())
        return;
    TForm7 v(this);
    nombro_guias_en(&v, elegidas.texto());
    v.tipo->setCurrentIndex(fila != 0 ? 1 : 0);
    if (v.exec() != QDialog::Accepted)
        return;
    const int nuevo = v.tipo->currentIndex() == 0 ? 0 : -1;
    __conocimiento& c = *g::conocimiento;
    (void)por_cada_elegida(QStringLiteral("Cambiar tipo"), elegidas, [&](int id) {
        if (!c.cargo(id))
            return true;
        c.manifiesto = nuevo;
        return c.salvo() > 0;
    });
    cargo_conocimientos(true);
}

void TPrincipal::Cambio_tipo_de_envio(int envio)
{
    const TGuiasElegidas elegidas = guias_elegidas();
    if (elegidas.vacia())
        return;
    if (!confirmo_guias(QStringLiteral("¿Seguro que desea cambiar a %1 el tipo de envío de las guías seleccionadas?")
                            .arg(envio == 0 ? QStringLiteral("Documentos") : QStringLiteral("Mercaderia")),
                        elegidas))
        return;
    int manif_encontrado = 0;
    cambio_para_enviar(this, QStringLiteral("Cambiar tipo de envio"), elegidas, [&](__conocimiento& guia) {
        if (manif_encontrado == 0)
            manif_encontrado = guia.manifiesto;
        guia.seteo_tipo_envio(envio == 0 ? 0 : guia.TipoEnvio);
    });
    if (manif_encontrado != 0)
        recargo_guias_en_su_lugar();
}

void TPrincipal::Documentos1Click()
{
    Cambio_tipo_de_envio(0);
}

void TPrincipal::Mercaderia1Click()
{
    Cambio_tipo_de_envio(1);
}

void TPrincipal::Pagos1Click()
{
    const int id = doy_guia_seleccionada();
    __conocimiento& c = *g::conocimiento;
    if (id == 0 || !c.cargo(id))
        return;
    bool guardada = false;
    {
        TformListaDePagos v(c, *g::tipo_pagos, this);
        // stored as the list closes, only on the waybill chosen, if it is
        // still where it was chosen: one another station moved or deleted
        // while its payments were open is named and left as that station left
        // it; a save refused keeps the list open with what was marked
        v.al_cerrar = [&] {
            return guardada = por_cada_elegida(QStringLiteral("Pagos de la guia"), guias_elegidas({id}),
                                               [&](int) { return c.salvo() > 0; });
        };
        v.exec();
    }
    if (guardada)
        recargo_guias_en_su_lugar();
}

namespace {

// The waybill's row held until the drop's transaction ends (abro_retenida):
// an answer another station is storing on it is waited for, and then read as
// stored.
void retengo_guia(TQndQuery& q, int id)
{
    (void)abro_retenida(q, {QStringLiteral("select id from CONOCIMIENTOS"), QStringLiteral("where id=") + QString::number(id)});
    q.Close();
}

QString numerada_en_dna(int numero)
{
    return numero > 0 ? QStringLiteral("numerada en DNA con el numero %1").arg(numero) : QStringLiteral("numerada en DNA");
}

// Why the drop of these waybills on manifest `destino` would lose a customs
// number or change a pending manifest; empty when it may go. Read inside the
// drop's transaction, so nothing stored by another station falls between the
// check and the drop. A look-up that fails raises, naming the waybill: not
// knowing is no "none".
QString rechazo_del_movimiento(__conocimiento& c, int destino, const QList<int>& guias)
{
    TQndQuery q(g::base_datos);
    auto estado_manifiesto = [&q](int id) {
        if (id <= 0 || !abro_consulta(q, {QStringLiteral("select estado from MANIFIESTOS"),
                                           QStringLiteral("where id=") + QString::number(id)}))
            return 0;
        const int estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
        q.Close();
        return estado;
    };
    if (estado_manifiesto(destino) == 5)
        return pendiente;
    QStringList choques;
    bool alguna_sale = false;
    // the dropped waybills' own rows are held already (sigue_en_su_lugar)
    for (int id : guias) {
        if (!c.cargo(id))
            continue;
        if (destino == 0) {
            // The waybill itself moves to the pool, where it has no customs
            // number: a numbered one would lose it, with no withdrawal owed.
            if (estado_manifiesto(c.manifiesto) == 5)
                return pendiente;
            if (const std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::guia, id)) {
                choques << texto_guia_con_adeudo(*a) + QStringLiteral(" en el manifiesto ") + nombre_manifiesto(c.manifiesto);
                continue;
            }
            if (c.Numerado || c.NumeroDNA > 0) {
                choques << QStringLiteral("la guia %1 del manifiesto %2 esta %3")
                               .arg(c.numero, nombre_manifiesto(c.manifiesto), numerada_en_dna(c.NumeroDNA));
                alguna_sale = true;
            }
            continue;
        }
        // A copy onto a manifest goes over the waybill of the same number
        // there; when that one is numbered, the copy would take its customs
        // number away and send it again as new.
        int existente = 0;
        try {
            existente = c.existe_conocimiento(c.numero, destino, 0);
        } catch (const EDatabaseError& e) {
            throw EDatabaseError(QStringLiteral("No se pudo buscar la guia %1 en el manifiesto %2: %3")
                                     .arg(c.numero, nombre_manifiesto(destino), e.Message),
                                 e.SqlState, e.CodigoNativo);
        }
        if (existente <= 0 || existente == id)
            continue;
        retengo_guia(q, existente);
        if (const std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::guia, existente)) {
            choques << QStringLiteral("la guia %1 del manifiesto %2 iria sobre la guia %1 del manifiesto %3, que tiene un "
                                      "numero DNA pendiente (%4)")
                           .arg(c.numero, nombre_manifiesto(c.manifiesto), nombre_manifiesto(destino), detalle_adeudo(*a));
            continue;
        }
        if (!abro_consulta(q, {QStringLiteral("select numerado,numerodna from CONOCIMIENTOS"),
                               QStringLiteral("where id=") + QString::number(existente)}))
            continue;
        const int dna = q.FieldByName(QStringLiteral("numerodna")).AsInteger();
        const bool numerada = q.FieldByName(QStringLiteral("numerado")).AsInteger() == 1 || dna > 0;
        q.Close();
        if (numerada)
            choques << QStringLiteral("la guia %1 del manifiesto %2 iria sobre la guia %1 del manifiesto %3, %4")
                           .arg(c.numero, nombre_manifiesto(c.manifiesto), nombre_manifiesto(destino), numerada_en_dna(dna));
    }
    if (choques.isEmpty())
        return {};
    QString texto = QStringLiteral("No se movio ninguna guia: ") + choques.join(QStringLiteral("; "))
        + (choques.size() == 1 ? QStringLiteral(". Esa guia perderia su numero de DNA.")
                               : QStringLiteral(". Esas guias perderian su numero de DNA."));
    if (alguna_sale)
        texto += QStringLiteral(" Una guia numerada sale del manifiesto con \"Eliminar\", que envia su baja a DNA.");
    return texto;
}

} // namespace

void TPrincipal::manifDragDrop(int destino, const QList<int>& guias)
{
    __conocimiento& c = *g::conocimiento;
    const TGuiasElegidas elegidas = guias_elegidas(guias);
    if (elegidas.vacia())
        return;
    const QTreeWidgetItem* fila_destino = fila_con_id(manif, destino);
    const QString nombre_destino = fila_destino ? fila_destino->text(0) : nombre_manifiesto(destino);
    if (!confirmo_guias(destino <= 0
                            ? QStringLiteral("¿Seguro que desea mover a %1 las guías seleccionadas?").arg(nombre_destino)
                            : QStringLiteral("¿Seguro que desea mover al manifiesto %1 las guías seleccionadas?").arg(nombre_destino),
                        elegidas))
        return;
    QString rechazo;
    bool movida = false;
    QString guia;
    QStringList omitidas;
    TQndQuery q(g::base_datos);
    const bool ok = todas_o_ninguna(QStringLiteral("Mover guias"), guia, [&] {
        movida = false;
        omitidas.clear();
        // only the waybills still where they were dragged from: one that
        // another station deleted or moved meanwhile is left alone
        QList<int> siguen;
        for (qsizetype i = 0; i < elegidas.ids.size(); ++i) {
            if (sigue_en_su_lugar(q, elegidas.ids[i], elegidas.manifiesto))
                siguen << elegidas.ids[i];
            else
                omitidas << elegidas.numeros.value(i);
        }
        rechazo = rechazo_del_movimiento(c, destino, siguen);
        // a refused drop ends its transaction having stored nothing
        if (!rechazo.isEmpty())
            return true;
        for (int id : std::as_const(siguen)) {
            if (!c.cargo(id))
                continue;
            guia = c.numero;
            c.manifiesto = destino;
            if (destino != 0) {
                // a copy: over the waybill of that number in the target, or a new one
                const int existente = c.existe_conocimiento(c.numero, destino, 0);
                c.id = existente > 0 ? existente : 0;
                c.estado = 9;
                c.tipo_registro = QStringLiteral("A");
                c.operacion.clear();
                c.opera = 1;
            } else {
                c.estado = 0;
                c.operacion.clear();
                c.tipo_registro = QStringLiteral("A");
                c.opera = 0;
            }
            c.Numerado = false;
            c.NumeroDNA = 0;
            for (int i = 0; i < c.pagos->Count(); ++i) {
                c.pagos->get_item(i)->tipo_registro = QStringLiteral("A");
                c.pagos->get_item(i)->estado = 9;
                c.pagos->get_item(i)->numerado = false;
            }
            for (int i = 0; i < c.mercaderias->Count(); ++i) {
                c.mercaderias->get_item(i)->tipo_registro = QStringLiteral("A");
                c.mercaderias->get_item(i)->estado = 9;
                c.mercaderias->get_item(i)->numerado = false;
            }
            if (c.salvo() <= 0)
                return false;
            movida = true;
        }
        guia.clear();
        if (movida && destino != 0)
            g::manifiesto->modifico_estado(destino, 2);
        return true;
    });
    if (ok && !rechazo.isEmpty())
        mensaje_error(rechazo);
    else if (ok)
        aviso_omitidas(QStringLiteral("Mover guias"), omitidas, elegidas.manifiesto);
    if (!ok || !movida) {
        recargo_guias_en_su_lugar();
        return;
    }
    try {
        if (destino != 0)
            for (int i = 0; i < manif->topLevelItemCount(); ++i)
                if (id_fila(manif->topLevelItem(i)) == destino)
                    fijo_imagen_fila(manif->topLevelItem(i), 2);
        const QList<QTreeWidgetItem*> sel = manif->selectedItems();
        if (!sel.isEmpty() && id_fila(sel.first()) > 0)
            fijo_imagen_fila(sel.first(), g::manifiesto->doy_estado(id_fila(sel.first())));
    } catch (const std::exception& e) {
        error_datos(QStringLiteral("Mover guias"), e);
    }
    recargo_guias_en_su_lugar();
}

void TPrincipal::copio_guia_a_dex(const __conocimiento& guia, __DEX& dex)
{
    dex.inicializo();
    dex.Nombre = guia.numero;
    dex.NumeroGuia = guia.numero;
    dex.Remitente = 0;
    if (g::cliente && g::cliente->cargo_nombre(guia.NombreRemitente))
        dex.Remitente = g::cliente->id;
    dex.DestinatarioNombre = guia.NombreCons;
    dex.DestinatarioDireccion = guia.DireccionConsig;
    dex.DestinatarioTelefono = guia.TelefonoCons;
    dex.PaisDestinoMercaderia = g::lugares ? g::lugares->doy_cod_pais(guia.descarga) : 0;
    dex.PesoBruto = guia.PesoBruto;
    dex.Bultos = guia.Bultos;
    dex.TipoBulto = guia.TipoBulto;
    if (guia.mercaderias->Count() == 0) {
        __MercaderiaDex* m = dex.Mercaderias.add();
        m->TipoMercaderia.clear();
        m->Descripcion = guia.Descripcion;
        m->Moneda = guia.MonedaFOB;
        m->Valor = guia.ValorFOB;
        return;
    }
    for (int i = 0; i < guia.mercaderias->Count(); ++i) {
        const __mercaderia* origen = guia.mercaderias->get_item(i);
        __MercaderiaDex* m = dex.Mercaderias.add();
        m->TipoMercaderia = origen->tipoDeMercaderia;
        m->Descripcion = origen->descripcion;
        m->Cantidad = 0;
        m->Unidad = 0;
        m->Moneda = guia.MonedaFOB;
        m->Valor = i == 0 ? guia.ValorFOB : 0.0;
    }
}

void TPrincipal::DeclExportClick()
{
    const int id = doy_guia_seleccionada();
    __conocimiento& c = *g::conocimiento;
    if (id == 0 || !c.cargo(id))
        return;
    copio_guia_a_dex(c, *g::DEX);
    TfrmDex ventana(*g::DEX, *g::cliente, this);
    ventana.cargo_form();
    ventana.exec();
}

// ---------------------------------------------------------------- manifests

void TPrincipal::Eliminar5Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    __manifiesto& m = *g::manifiesto;
    if (!existe || id <= 0 || !m.cargo(id))
        return;
    if (m.estado == 5) {
        mensaje_error(pendiente);
        return;
    }
    if (!mensaje_confirmacion(QStringLiteral("Confirma eliminar el Manifiesto ") + m.numero_manif + QStringLiteral(" ")
                              + m.arribo.toString(QStringLiteral("dd/MM/yyyy"))))
        return;
    // Both steps or neither: the waybills go to the pool first, and only those
    // still in the manifest then (their number is already in the pool) lose
    // their customs number with it; a move that fails must stop the delete.
    const bool numerado = m.numerado;
    const int pendientes = m.tipo_manif == 1 ? -1 : 0;
    QList<TAdeudo> adeudadas;
    // numbered waybills of a manifest not numbered: they would leave it for
    // the pool, their number with them
    QStringList numeradas;
    const QString numero = m.numero_manif;
    bool cambiado = false;
    const bool ok = guardo(QLatin1String(kModulo), QStringLiteral("Eliminar manifiesto"), [&] {
        TTransaccion t(g::base_datos);
        // what was asked about is what is deleted: a manifest another station
        // deleted, numbered or left pending meanwhile is left alone
        TQndQuery q(g::base_datos);
        const bool sigue = abro_retenida(q, {QStringLiteral("select numerado,estado from MANIFIESTOS"),
                                             QStringLiteral("where id=") + QString::number(id)});
        cambiado = !sigue || (q.FieldByName(QStringLiteral("numerado")).AsInteger() != 0) != numerado
                   || q.FieldByName(QStringLiteral("estado")).AsInteger() == 5;
        q.Close();
        if (cambiado)
            return;
        // its waybills that a message may have numbered stay in it until
        // that number is stored
        adeudadas = adeudos_de_manifiesto(id);
        if (!numerado) {
            QSet<int> deben;
            for (const TAdeudo& a : std::as_const(adeudadas))
                deben.insert(a.documento);
            abro_consulta(q, {QStringLiteral("select id,numero,NumeroDNA from CONOCIMIENTOS"),
                              QStringLiteral("where manifiesto=") + QString::number(id) +
                                  QStringLiteral(" and NumeroDNA > 0 order by numero")});
            for (; !q.Eof(); q.Next())
                if (!deben.contains(q.FieldByName(QStringLiteral("id")).AsInteger()))
                    numeradas << QStringLiteral("%1 (Dna: %2)")
                                     .arg(q.FieldByName(QStringLiteral("numero")).AsString().trimmed())
                                     .arg(q.FieldByName(QStringLiteral("NumeroDNA")).AsInteger());
            q.Close();
        }
        if (!adeudadas.isEmpty() || !numeradas.isEmpty())
            return;
        if (numerado) {
            m.modifico_operacion(id, QStringLiteral("B"));
            m.modifico_estado(id, 2);
        } else {
            m.modifico_conocimientos(id, pendientes);
            m.bajo(id);
        }
        t.commit();
    });
    if (!ok)
        mensaje_error(QStringLiteral("No se pudo eliminar el manifiesto %1: no se cambio ni el manifiesto ni sus guias.")
                          .arg(numero));
    else if (cambiado)
        mensaje_error(QStringLiteral("El manifiesto %1 fue eliminado o cambiado desde otro puesto: no se elimino. Se "
                                     "actualiza la lista.")
                          .arg(numero));
    else if (!adeudadas.isEmpty() || !numeradas.isEmpty()) {
        // every waybill that keeps it, in one window
        const QString que = QStringLiteral("No se elimino el manifiesto %1").arg(numero);
        QStringList partes;
        if (!adeudadas.isEmpty())
            partes << texto_rechazo_adeudadas(que, adeudadas, QStringLiteral("elimine"));
        if (!numeradas.isEmpty())
            partes << (adeudadas.isEmpty() ? que + QStringLiteral(": ") : QString()) +
                          (numeradas.size() == 1
                               ? QStringLiteral("la guia %1 esta numerada en DNA y no puede quedar sin manifiesto.")
                                     .arg(numeradas.first())
                               : QStringLiteral("%1 guias estan numeradas en DNA y no pueden quedar sin manifiesto: %2.")
                                     .arg(numeradas.size())
                                     .arg(enumero_cortado(numeradas))) +
                          QStringLiteral(" Una guia numerada se da de baja con \"Eliminar\", que envia su baja a DNA; "
                                         "elimine el manifiesto cuando ya no tenga guias numeradas.");
        mensaje_error(partes.join(QLatin1Char('\n')));
    }
    cargo_manifiestos();
}

void TPrincipal::AenviaraDNA1Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    if (!existe || id <= 0 || !manifiesto_editable(*g::manifiesto, id))
        return;
    if (guardo(QLatin1String(kModulo), QStringLiteral("Marcar manifiesto"), [&] { g::manifiesto->modifico_estado(id, 2); }))
        cargo_manifiestos();
}

void TPrincipal::SinOperacion1Click()
{
    bool existe = false;
    const int id = doy_manifiesto_seleccionado(existe);
    __manifiesto& m = *g::manifiesto;
    if (!existe || id <= 0 || !manifiesto_editable(m, id))
        return;
    (void)guardo(QLatin1String(kModulo), QStringLiteral("Marcar manifiesto"), [&] {
        if (m.esta_numerado(id)) {
            m.modifico_estado(id, 3);
            m.modifico_operacion(id, QStringLiteral("M"));
        } else {
            m.modifico_estado(id, 1);
            m.modifico_operacion(id, QStringLiteral("A"));
        }
    });
    cargo_manifiestos();
}

// ---------------------------------------------------------------- others

namespace {

// The importer EXE_NAME names, as a file to start: a full path; a bare name
// on the PATH's own folders; a path inside DIRECTORY. "" for anything that
// would be looked for in the folder the program was started from.
QString programa_de_importacion(const QString& exe, const QString& carpeta)
{
    QString camino;
    if (QDir::isAbsolutePath(exe)) {
        camino = exe;
    } else if (exe.contains(QLatin1Char('/'))) {
        if (QDir::isAbsolutePath(carpeta))
            camino = QDir(carpeta).absoluteFilePath(exe);
    } else {
        QStringList en_path;
        for (const QString& c : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (QDir::isAbsolutePath(c))
                en_path << c;
        if (!en_path.isEmpty())
            camino = QStandardPaths::findExecutable(exe, en_path);
    }
    const QFileInfo fi(camino);
    return !camino.isEmpty() && fi.isFile() && fi.isExecutable() ? QDir::cleanPath(fi.absoluteFilePath()) : QString();
}

QString nombre_ini_programa()
{
    return doy_clave_programa() + QStringLiteral(".ini");
}

} // namespace

void TPrincipal::ImportarGuias1Click()
{
    // read from the office's own file every time: what starts a program is
    // never taken from the settings' cache
    const QString seccion = QStringLiteral("IMPORTACION");
    const QString exe = leo_ini_del_archivo(QString(), seccion, QStringLiteral("EXE_NAME")).trimmed();
    const QString donde = QStringLiteral("\n\n") + donde_se_lee_ini(QString());
    if (exe.isEmpty()) {
        mensaje_informacion(QStringLiteral("No hay una importación de guías configurada en este equipo: el programa que "
                                           "importa se indica en la clave EXE_NAME de la sección [IMPORTACION] de %1, "
                                           "con PARAMETERS y DIRECTORY si los necesita.")
                                .arg(nombre_ini_programa()) + donde);
        return;
    }
    const QString parametros = leo_ini_del_archivo(QString(), seccion, QStringLiteral("PARAMETERS"));
    const QString carpeta = leo_ini_del_archivo(QString(), seccion, QStringLiteral("DIRECTORY")).trimmed();
    const QString programa = programa_de_importacion(exe, carpeta);
    if (programa.isEmpty()) {
        mensaje_error(QStringLiteral("No se encontró el programa de importación de guías %1 (clave EXE_NAME de la sección "
                                     "[IMPORTACION] de %2): escriba su camino completo, o el nombre de un programa "
                                     "instalado en el sistema.")
                          .arg(exe, nombre_ini_programa()) + donde);
        return;
    }
    // the program is not waited for
    if (!QProcess::startDetached(programa, QProcess::splitCommand(parametros), carpeta))
        mensaje_error(QStringLiteral("No se pudo iniciar el programa de importación de guías %1 (clave EXE_NAME de la "
                                     "sección [IMPORTACION] de %2): revise DIRECTORY, la carpeta en que se inicia.")
                          .arg(programa, nombre_ini_programa()) + donde);
}

void TPrincipal::Novedades1Click()
{
    aviso_version_nueva(false);
}

void TPrincipal::SQL1Click()
{
    // the support tool is a Windows program fetched from the maker's server:
    // nothing of it can run here, so nothing is asked, fetched or opened
    mensaje_informacion(QStringLiteral("La herramienta de soporte SQL no esta disponible en este sistema."));
}

} // namespace korvanda
