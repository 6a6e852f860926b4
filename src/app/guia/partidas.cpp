/*
 * Builds a dialog that keeps a list of tariff code and country pairs. The list widget is the only
 * store: the caller puts rows into it and reads them back, agregarClick appends a pair that is not
 * there yet, and Eliminar1Click removes the selected row. cargo_form has to fill the countries
 * before the dialog is shown, because showEvent leads to FormActivate, which picks a country from
 * the first row.
 */
#include "partidas.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Controles.h"
#include "obj_Paises.h"
#include "principal_imagenes.h"

#include <QShowEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {
// The same tariff code with the same country is listed once; the same code
// may come again from another country.
bool ya_listada(const QTreeWidget* lista, const QString& partida, const QString& pais)
{
    // Both columns are compared as exact text, so rows put in by the caller must spell code and
    // country as the edit and the combo do, or a repeated pair goes unnoticed.
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* f = lista->topLevelItem(i);
        if (f->text(0) == partida && f->text(1) == pais)
            return true;
    }
    return false;
}

// A row added here has no state yet: a blank picture keeps its text in line
// with the rows that show theirs.
QIcon sin_imagen()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    return QIcon(p);
}
} // namespace

Tpartidas::Tpartidas(TPaises& paises, QWidget* parent) : QDialog(parent), paises_(paises)
{
    setObjectName(QStringLiteral("Tpartidas"));
    setWindowTitle(QStringLiteral("Partidas Arancelarias"));
    // The list comes first because creo_controles puts it into the layout and the tab order.
    creo_lista();
    creo_controles();
}

void Tpartidas::creo_lista()
{
    lista = control<QTreeWidget>(this, "lista");
    lista->setHeaderLabels({QStringLiteral("Partida"), QStringLiteral("Pais Origen")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setColumnWidth(0, 140);
    lista->setMinimumSize(460, 220);
    // A view does not take ownership of its delegate; giving it the list as parent is what frees
    // it.
    lista->setItemDelegate(new TDelegadoImagen(icono_guia, lista));
    // The signal that opens the pop-up is emitted only under this policy.
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the key presses of the list before the list does.
    lista->installEventFilter(this);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* eliminar = PopupMenu1->addAction(QStringLiteral("Eliminar"));
    eliminar->setObjectName(QStringLiteral("Eliminar1"));
    connect(eliminar, &QAction::triggered, this, [this] { Eliminar1Click(); });
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(lista->viewport()->mapToGlobal(p)); });
}

void Tpartidas::creo_controles()
{
    partida = control<QLineEdit>(this, "partida");
    // With a mask the edit returns its separator even when nothing is typed. agregarClick relies
    // on that through partida_vacia, so a change of mask has to be matched there.
    pongo_mascara(partida, mascara_qt(QStringLiteral("9999.99;1;_")),
                  QStringLiteral("La partida lleva solo dígitos: cuatro, el punto y dos más (por ejemplo 8471.30)."));
    partida->setMaximumWidth(90);
    paises = control<QComboBox>(this, "paises");
    paises->setMinimumContentsLength(28);
    paises->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    agregar = control<QPushButton>(this, "agregar", QStringLiteral("&Agregar"));
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));

    auto* entrada = new QHBoxLayout;
    entrada->addWidget(etiqueta(this, QStringLiteral("&Partida:"), partida));
    entrada->addWidget(partida);
    entrada->addWidget(etiqueta(this, QStringLiteral("Pais &Origen:"), paises));
    entrada->addWidget(paises, 1);
    entrada->addWidget(agregar);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(entrada);
    todo->addWidget(lista, 1);
    todo->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    // Enter on the tariff line adds it; "Aceptar" is reached with Tab
    BitBtn1->setDefault(false);
    // An auto-default button becomes the default while it has the focus, so Enter still presses
    // "Aceptar" once Tab has reached it.
    BitBtn1->setAutoDefault(true);
    agregar->setDefault(true);
    setTabOrder(partida, paises);
    setTabOrder(paises, agregar);
    setTabOrder(agregar, lista);
    setTabOrder(lista, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(agregar, &QPushButton::clicked, this, [this] { agregarClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    cuido_cambios(this, BitBtn1);
}

void Tpartidas::cargo_form()
{
    // paises_ is the catalogue and paises the combo it fills.
    paises_.cargo_combo(paises);
    partida->clear();
}

void Tpartidas::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // restored after a minimise, the window keeps the country and the field
    // the clerk was in
    if (!e->spontaneous())
        FormActivate();
}

void Tpartidas::FormActivate()
{
    // Offers the country of the first row, which suits waybills whose lines share one origin. With
    // an empty list the combo keeps its current choice.
    if (lista->topLevelItemCount() > 0)
        selecciono_combo_texto(lista->topLevelItem(0)->text(1), paises);
    partida->setFocus();
}

bool Tpartidas::eventFilter(QObject* o, QEvent* e)
{
    // Returning true ends the event here, so the list does not handle Delete itself; other events
    // go on to the base class.
    if (o == lista && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        Eliminar1Click();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void Tpartidas::agregarClick()
{
    const QString linea = partida->text();
    // An empty masked edit gives "." and not an empty string, hence the comparison. Without a code
    // or a chosen country the click does nothing and shows no message.
    if (linea == QStringView(partida_vacia) || paises->currentIndex() < 0)
        return;
    const QString pais = paises->currentText();
    if (ya_listada(lista, linea, pais)) {
        mensaje_error(QStringLiteral("Esa Partida-Pais ya esta agregada a la lista"));
        partida->setFocus();
        return;
    }
    // The code goes to column 0 and the country to column 1, the places that ya_listada and
    // FormActivate read.
    QTreeWidgetItem* fila = agrego_fila(lista, linea, {pais});
    fila->setIcon(0, sin_imagen());
    // The new row becomes the current one, so the pop-up's removal applies to it at once. The
    // typed code stays in the edit, ready to be added again with another country.
    lista->setCurrentItem(fila);
    partida->setFocus();
}

void Tpartidas::Eliminar1Click()
{
    // selectedItems returns a separate list, so removing rows inside the loop does not disturb the
    // iteration. With nothing selected the loop does not run.
    const QList<QTreeWidgetItem*> elegidas = lista->selectedItems();
    for (QTreeWidgetItem* f : elegidas)
        quito_fila(f);
}

} // namespace korvanda
