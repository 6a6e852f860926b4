// The waybill window's child lists: their columns, their pop-up menus and
// the painting of their rows from the waybill's collections.

#include "Unit3.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "cou_conocimiento.h"
#include "cou_tipos_pagos.h"
#include "ob_aduanas.h"
#include "ob_tipodocdna.h"
#include "ob_tipos_mercaderia.h"
#include "principal_imagenes.h"

#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

namespace korvanda {

namespace {

// Gives the caption for the letter kept in an image or a VUCE line. The comparison is exact, and a
// letter without a caption comes back as it is: "A" gives "Alta", "" gives "Sin Operacion", "M"
// stays "M".
QString operacion_texto(const QString& letra)
{
    if (letra == QLatin1String("A"))
        return QStringLiteral("Alta");
    if (letra == QLatin1String("B"))
        return QStringLiteral("Baja");
    if (letra.isEmpty())
        return QStringLiteral("Sin Operacion");
    return letra;
}

} // namespace

// Builds one list inside PageControl1 with the look and behaviour the five share. `anchos` and
// `a_derecha` go by zero-based column, so both must be kept in step with `columnas` when a column
// is added or moved.
QTreeWidget* TfrmConocimiento::creo_lista(const char* nombre, const QStringList& columnas, const QList<int>& anchos,
                                          const QList<int>& a_derecha)
{
    auto* l = control<QTreeWidget>(PageControl1, nombre);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    // Several rows may be chosen at once: marco changes the whole selection, while elimino and
    // modifico work on the one row fila_elegida gives.
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setAllColumnsShowFocus(true);
    l->setHeaderLabels(columnas);
    pongo_cuadricula(l);
    for (int i = 0; i < anchos.size(); ++i)
        l->setColumnWidth(i, anchos.at(i));
    for (int c : a_derecha)
        l->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // A Qt view does not own its delegate; the list is given as parent so that the delegate dies
    // with it.
    l->setItemDelegate(new TDelegadoImagen(icono_guia, l));
    // Without this policy customContextMenuRequested is not emitted, and the menus that creo_menu
    // connects to it would not open with the mouse.
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    return l;
}

// Runs in three steps whose order matters: the lists, their tabs, their menus. The captions stand
// in the order in which the cargo_ methods hand over their values, so a column has to change in
// both places.
void TfrmConocimiento::creo_listas()
{
    listaMercaderias = creo_lista("listaMercaderias", {QStringLiteral("Tipo de Mercaderia"), QStringLiteral("Descripción")},
                                  {320, 470});
    listaPagos = creo_lista("listaPagos",
                            {QStringLiteral("Forma de Pago"), QStringLiteral("Emisor"), QStringLiteral("Ultimos 4 digitos")},
                            {220, 220, 140});
    listaAso = creo_lista("listaAso",
                          {QStringLiteral("Tipo de Documento"), QStringLiteral("Aduana"), QStringLiteral("Numero"),
                           QStringLiteral("Año"), QStringLiteral("Serie")},
                          {200, 180, 120, 60, 60});
    listaImagenes = creo_lista("listaImagenes", {QStringLiteral("Secuencial"), QStringLiteral("Imagen"), QStringLiteral("Operacion")},
                               {120, 160, 140});
    listaVuce = creo_lista("listaVuce",
                           {QStringLiteral("Codigo"), QStringLiteral("Numero"), QStringLiteral("Linea"), QStringLiteral("Cantidad"),
                            QStringLiteral("Valor"), QStringLiteral("Peso"), QStringLiteral("Operacion")},
                           {90, 140, 60, 90, 90, 90, 110}, {3, 4, 5});
    PageControl1->addTab(listaMercaderias, QStringLiteral("Otras Descripciones"));
    PageControl1->addTab(listaPagos, QStringLiteral("Pagos"));
    PageControl1->addTab(listaAso, QStringLiteral("Asociaciones"));
    PageControl1->addTab(listaImagenes, QStringLiteral("Imagenes"));
    PageControl1->addTab(listaVuce, QStringLiteral("VUCE"));

    // These calls need the lists to exist: creo_menu takes the widget from lista_de and connects
    // to it. Associations pass false, so they get no "Alta" or "Baja", marks that marco_hijo
    // ignores for them.
    creo_menu(TListaHija::Mercaderias, "popDescripcion", true);
    creo_menu(TListaHija::Pagos, "popPagos", true);
    creo_menu(TListaHija::Asociaciones, "popAso", false);
    creo_menu(TListaHija::Imagenes, "popImagenes", true);
    creo_menu(TListaHija::Vuces, "popVuce", true);
}

TfrmConocimiento::TMenuHijo& TfrmConocimiento::menu_de(TListaHija lista)
{
    switch (lista) {
    case TListaHija::Mercaderias: return popDescripcion;
    case TListaHija::Pagos: return popPagos;
    case TListaHija::Asociaciones: return popAso;
    case TListaHija::Imagenes: return popImagenes;
    case TListaHija::Vuces: return popVuce;
    }
    return popDescripcion;
}

// Links the kind of list to its widget; creo_listas must have made the lists before. A new kind
// needs its case here and in menu_de, since callers use the pointer without testing it.
QTreeWidget* TfrmConocimiento::lista_de(TListaHija lista) const
{
    switch (lista) {
    case TListaHija::Mercaderias: return listaMercaderias;
    case TListaHija::Pagos: return listaPagos;
    case TListaHija::Asociaciones: return listaAso;
    case TListaHija::Imagenes: return listaImagenes;
    case TListaHija::Vuces: return listaVuce;
    }
    return nullptr;
}

// The captions differ between the lists as they always did: goods and
// payments "Marcar como" with "Enviar a DNA" last; associations "Marcar
// como..." with "Envar a DNA" first; images and VUCE "Marcar como..." with
// "Envar a DNA" last.
void TfrmConocimiento::creo_menu(TListaHija lista, const char* nombre, bool con_alta_baja)
{
    TMenuHijo& m = menu_de(lista);
    const QString n = QString::fromLatin1(nombre);
    m.menu = new QMenu(this);
    m.menu->setObjectName(n);
    // The object name joins the menu's name and a suffix, as in popPagos_Agregar. The suffix is
    // separate from the caption, so "Enviar a DNA" and "Envar a DNA" both end in EnviarDna.
    auto item = [&](QMenu* menu, const QString& caption, const QString& sufijo) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(n + QLatin1Char('_') + sufijo);
        return a;
    };
    m.agregar = item(m.menu, QStringLiteral("Agregar"), QStringLiteral("Agregar"));
    m.modificar = item(m.menu, QStringLiteral("Modificar"), QStringLiteral("Modificar"));
    m.eliminar = item(m.menu, QStringLiteral("Eliminar"), QStringLiteral("Eliminar"));
    const bool goods_o_pagos = lista == TListaHija::Mercaderias || lista == TListaHija::Pagos;
    // With false, m.alta and m.baja are not assigned here; the loop that connects the marks passes
    // over null actions.
    if (con_alta_baja) {
        QMenu* asignar = m.menu->addMenu(QStringLiteral("Asignar Operación"));
        m.alta = item(asignar, QStringLiteral("Alta"), QStringLiteral("Alta"));
        m.baja = item(asignar, QStringLiteral("Baja"), QStringLiteral("Baja"));
    }
    QMenu* marcar = m.menu->addMenu(goods_o_pagos ? QStringLiteral("Marcar como") : QStringLiteral("Marcar como..."));
    if (lista == TListaHija::Asociaciones) {
        m.enviar_dna = item(marcar, QStringLiteral("Envar a DNA"), QStringLiteral("EnviarDna"));
        m.sin_operacion = item(marcar, QStringLiteral("Sin Operación"), QStringLiteral("SinOperacion"));
        m.numerado = item(marcar, QStringLiteral("Numerado"), QStringLiteral("Numerado"));
        m.no_numerado = item(marcar, QStringLiteral("No Numerado"), QStringLiteral("NoNumerado"));
    } else {
        m.numerado = item(marcar, QStringLiteral("Numerado"), QStringLiteral("Numerado"));
        m.no_numerado = item(marcar, goods_o_pagos ? QStringLiteral("No numerado") : QStringLiteral("No Numerado"),
                             QStringLiteral("NoNumerado"));
        m.sin_operacion = item(marcar, goods_o_pagos ? QStringLiteral("Sin operación") : QStringLiteral("Sin Operación"),
                               QStringLiteral("SinOperacion"));
        m.enviar_dna = item(marcar, goods_o_pagos ? QStringLiteral("Enviar a DNA") : QStringLiteral("Envar a DNA"),
                            QStringLiteral("EnviarDna"));
    }

    connect(m.agregar, &QAction::triggered, this, [this, lista] { agrego(lista); });
    connect(m.modificar, &QAction::triggered, this, [this, lista] { modifico(lista); });
    connect(m.eliminar, &QAction::triggered, this, [this, lista] { elimino(lista); });
    const std::pair<QAction*, TMarcaHijo> marcas[] = {
        {m.alta, TMarcaHijo::Alta},
        {m.baja, TMarcaHijo::Baja},
        {m.numerado, TMarcaHijo::Numerado},
        {m.no_numerado, TMarcaHijo::NoNumerado},
        {m.sin_operacion, TMarcaHijo::SinOperacion},
        {m.enviar_dna, TMarcaHijo::EnviarDna},
    };
    for (const auto& [a, marca] : marcas)
        if (a)
            connect(a, &QAction::triggered, this, [this, lista, marca] { marco(lista, marca); });

    QTreeWidget* l = lista_de(lista);
    QMenu* menu = m.menu;
    // the mouse's right button; the keyboard's menu key goes through eventFilter
    connect(l, &QWidget::customContextMenuRequested, this, [l, menu](const QPoint& p) {
        // For an item view the signal's point is relative to the viewport, not to the whole
        // widget; mapping it through the list itself would put the menu off by the header's
        // height.
        menu->popup(l->viewport()->mapToGlobal(p));
    });
    l->installEventFilter(this);
}

// Opens the menu of the list given and answers true; false means the widget is none of the five
// and nothing was opened.
bool TfrmConocimiento::menu_por_teclado(QTreeWidget* l)
{
    for (TListaHija lista : {TListaHija::Mercaderias, TListaHija::Pagos, TListaHija::Asociaciones, TListaHija::Imagenes,
                             TListaHija::Vuces}) {
        if (lista_de(lista) != l)
            continue;
        // beside the current row, or at the list's top when there is none
        const QTreeWidgetItem* fila = l->currentItem();
        // A row whose rectangle starts at (0, 40) and is 20 high has its bottom left at (0, 59),
        // so the menu opens at (20, 59) in the viewport.
        const QPoint p = fila ? l->visualItemRect(fila).bottomLeft() + QPoint(20, 0) : QPoint(20, 20);
        menu_de(lista).menu->popup(l->viewport()->mapToGlobal(p));
        return true;
    }
    return false;
}

// Paints one list again from the waybill, after agrego, modifico, elimino and marco. The row items
// are deleted and made anew, so no QTreeWidgetItem pointer may be kept across this call.
void TfrmConocimiento::recargo(TListaHija lista)
{
    // the rows read catalogue names from the database; a failure is reported
    (void)guardo(QStringLiteral("TfrmConocimiento"), QStringLiteral("Lista del conocimiento"), [this, lista] {
        switch (lista) {
        case TListaHija::Mercaderias: cargo_mercaderias(); break;
        case TListaHija::Pagos: cargo_pagos(); break;
        case TListaHija::Asociaciones: cargo_asociaciones(); break;
        case TListaHija::Imagenes: cargo_imagenes(); break;
        case TListaHija::Vuces: cargo_vuces(); break;
        }
    });
}

// The chosen row's index is also used as the child's index in its collection, which holds because
// the cargo_ methods add the rows in collection order.
void TfrmConocimiento::elimino(TListaHija lista)
{
    const int i = fila_elegida(lista);
    if (i < 0)
        return;
    // After a yes, elimino_hijo either takes the child out or, when it is numbered, leaves it in
    // the list marked for withdrawal.
    if (mensaje_confirmacion(pregunta_eliminar(conocimiento_, lista, i)))
        elimino_hijo(conocimiento_, lista, i, banderas);
    recargo(lista);
}

void TfrmConocimiento::marco(TListaHija lista, TMarcaHijo marca)
{
    QTreeWidget* l = lista_de(lista);
    // marco_hijo changes fields but neither adds nor removes children, so the indexes of the
    // remaining rows hold during the loop.
    for (QTreeWidgetItem* fila : l->selectedItems())
        marco_hijo(conocimiento_, lista, l->indexOfTopLevelItem(fila), marca);
    // After the loop, not inside it: the reload deletes the items the loop walks over.
    recargo(lista);
}

// ---------------------------------------------------------------- painting

void TfrmConocimiento::cargo_mercaderias()
{
    Congelo congelado(listaMercaderias);
    listaMercaderias->clear();
    const __mercaderias& m = *conocimiento_.mercaderias;
    for (int i = 0; i < m.count(); ++i) {
        const __mercaderia* it = m.get_item(i);
        // Column 0 comes first and the rest in braces. When the catalogue is not loaded, the
        // stored code is shown in place of the name.
        agrego_fila(listaMercaderias,
                    g::tipos_mercaderia ? g::tipos_mercaderia->doy_nombre(it->tipoDeMercaderia) : it->tipoDeMercaderia,
                    {it->descripcion}, it->estado);
    }
}

void TfrmConocimiento::cargo_pagos()
{
    Congelo congelado(listaPagos);
    listaPagos->clear();
    const __pagos& p = *conocimiento_.pagos;
    for (int i = 0; i < p.count(); ++i) {
        const __pago* it = p.get_item(i);
        // Both names come from the same catalogue, so without it the payment form and the issuer
        // both appear as codes.
        agrego_fila(listaPagos, g::tipo_pagos ? g::tipo_pagos->doy_nombre_tipo_pago(it->formaDePago) : it->formaDePago,
                    {g::tipo_pagos ? g::tipo_pagos->doy_nombre_emisor(it->emisor) : it->emisor, it->tarjeta}, it->estado);
    }
}

void TfrmConocimiento::cargo_asociaciones()
{
    Congelo congelado(listaAso);
    listaAso->clear();
    const __asociaciones& a = *conocimiento_.Asoc;
    for (int i = 0; i < a.count(); ++i) {
        const __asociacion* it = a.get_item(i);
        // Type and office are whole numbers here: without its catalogue a type 19 reads "19".
        agrego_fila(listaAso, g::tipo_doc_dna ? g::tipo_doc_dna->doy_nombre(it->tipo_doc) : QString::number(it->tipo_doc),
                    {g::aduanas ? g::aduanas->doy_nombre(it->aduana) : QString::number(it->aduana), it->numero_doc,
                     QString::number(it->ano_prese), QString::number(it->nume_serie)},
                    it->estado);
    }
}

void TfrmConocimiento::cargo_imagenes()
{
    Congelo congelado(listaImagenes);
    listaImagenes->clear();
    const __imagenes& im = *conocimiento_.imagenes;
    for (int i = 0; i < im.count(); ++i) {
        const __imagen* it = im.get_item(i);
        // A letter that marco_hijo has cleared shows as "Sin Operacion".
        agrego_fila(listaImagenes, QString::number(it->secuencial),
                    {QString::number(it->numero), operacion_texto(it->tipo_registro)}, it->estado);
    }
}

void TfrmConocimiento::cargo_vuces()
{
    Congelo congelado(listaVuce);
    listaVuce->clear();
    const __vuces& v = *conocimiento_.vuces;
    for (int i = 0; i < v.count(); ++i) {
        const __vuce* it = v.get_item(i);
        // Seven values for seven columns: the code, then number, line, quantity, value, weight and
        // operation. Quantity, value and weight fall in columns 3, 4 and 5, whose headings
        // creo_listas aligns right.
        agrego_fila(listaVuce, it->codigo,
                    {it->numero, QString::number(it->linea), numero_para_mostrar(it->cantidad, -1),
                     numero_para_mostrar(it->valor, -1), numero_para_mostrar(it->peso, -1), operacion_texto(it->tipo_registro)},
                    it->estado);
    }
}

} // namespace korvanda
