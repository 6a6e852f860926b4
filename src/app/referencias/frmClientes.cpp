#include "frmClientes.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "ListViewEx.h"
#include "PageBuffer.h"
#include "PlanillaCalculo.h"
#include "cliente.h"
#include "cou_cliente.h"
#include "ob_tipodoc.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {
constexpr int col_documento = 2;
constexpr int col_envios = 6;
}

TfrmClientes::TfrmClientes(__cliente& cliente, __tipo_doc& tipos, QWidget* parent)
    : QDialog(parent), cliente_(cliente), tipos_(tipos)
{
    setObjectName(QStringLiteral("TfrmClientes"));
    setWindowTitle(QStringLiteral("Clientes"));
    creo_busqueda();
    creo_lista();
    creo_botones();
    auto* capa = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta(this, QStringLiteral("&Nombre: "), txtNombre));
    arriba->addWidget(txtNombre, 3);
    arriba->addWidget(etiqueta(this, QStringLiteral("&Documento: "), txtDocumento));
    arriba->addWidget(txtDocumento, 2);
    arriba->addWidget(etiqueta(this, QStringLiteral("&Tipo Doc:"), cmbTipoDoc));
    arriba->addWidget(cmbTipoDoc, 2);
    arriba->addWidget(btnBuscar);
    capa->addLayout(arriba);
    capa->addWidget(lista, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(barra, 1);
    abajo->addWidget(btnExcel);
    abajo->addWidget(btnWeb);
    capa->addLayout(abajo);
    resize(1075, 580);
    FormCreate();
}

void TfrmClientes::creo_busqueda()
{
    txtNombre = control<QLineEdit>(this, "txtNombre");
    txtDocumento = control<QLineEdit>(this, "txtDocumento");
    cmbTipoDoc = control<QComboBox>(this, "cmbTipoDoc");
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    // Enter in a search field searches; it never closes the window
    btnBuscar->setAutoDefault(false);
    connect(btnBuscar, &QPushButton::clicked, this, &TfrmClientes::listar);
    connect(txtNombre, &QLineEdit::returnPressed, this, &TfrmClientes::listar);
    connect(txtDocumento, &QLineEdit::returnPressed, this, &TfrmClientes::listar);
}

void TfrmClientes::creo_lista()
{
    lista = control<QTreeWidget>(this, "lista");
    lista->setRootIsDecorated(false);
    lista->setUniformRowHeights(true);
    lista->setAllColumnsShowFocus(true);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setAlternatingRowColors(true);
    lista->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Tipo de Doc."), QStringLiteral("Documento"),
                            QStringLiteral("Direccion"), QStringLiteral("Telefono"), QStringLiteral("Nacimiento"),
                            QStringLiteral("Envios")});
    const int anchos[] = {245, 165, 100, 205, 90, 80, 140};
    for (int i = 0; i < 7; ++i)
        lista->setColumnWidth(i, anchos[i]);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    lista->installEventFilter(this);

    popClientes = new QMenu(this);
    popClientes->setObjectName(QStringLiteral("popClientes"));
    Nuevo1 = popClientes->addAction(QStringLiteral("Nuevo"), this, &TfrmClientes::Nuevo1Click);
    Modificar1 = popClientes->addAction(QStringLiteral("Modificar"), this, &TfrmClientes::Modificar1Click);
    Eliminar1 = popClientes->addAction(QStringLiteral("Eliminar"), this, &TfrmClientes::Eliminar1Click);
    popClientes->addSeparator();
    ConsultarEncomiendas1 = popClientes->addAction(QStringLiteral("Consultar Encomiendas"), this,
                                                   &TfrmClientes::ConsultarEncomiendas1Click);
    connect(lista, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const bool hay = fila_elegida(lista) != nullptr;
        Modificar1->setEnabled(hay);
        Eliminar1->setEnabled(hay);
        ConsultarEncomiendas1->setEnabled(hay);
        popClientes->popup(lista->viewport()->mapToGlobal(p));
    });
    connect(lista, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
}

void TfrmClientes::creo_botones()
{
    barra = control<QProgressBar>(this, "barra");
    barra->setValue(0);
    barra->setTextVisible(false);
    btnExcel = control<QPushButton>(this, "btnExcel", QStringLiteral("Exportar"));
    btnWeb = control<QPushButton>(this, "btnWeb", QStringLiteral("Exportar"));
    botones_exportar(btnExcel, btnWeb);
    for (QPushButton* b : {btnExcel, btnWeb})
        b->setAutoDefault(false);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmClientes::btnExcelClick);
    connect(btnWeb, &QPushButton::clicked, this, &TfrmClientes::btnWebClick);
}

void TfrmClientes::FormCreate()
{
    tipos_.cargo_combo(cmbTipoDoc);
    ordeno_combo(cmbTipoDoc);
    // the first, empty item stands for every type
    cmbTipoDoc->insertItem(0, QString());
    cmbTipoDoc->setCurrentIndex(0);
    setTabOrder(txtNombre, txtDocumento);
    setTabOrder(txtDocumento, cmbTipoDoc);
    setTabOrder(cmbTipoDoc, btnBuscar);
    setTabOrder(btnBuscar, lista);
    setTabOrder(lista, btnExcel);
    setTabOrder(btnExcel, btnWeb);
}

bool TfrmClientes::eventFilter(QObject* objeto, QEvent* evento)
{
    // Enter on a row picks it, as the double click does
    if (objeto == lista && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && fila_elegida(lista)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmClientes::listar()
{
    lleno_lista(0);
}

void TfrmClientes::relisto()
{
    lleno_lista(cliente_elegido());
}

void TfrmClientes::lleno_lista(int elegido)
{
    const int tipo = cmbTipoDoc->currentIndex() > 0 ? cmbTipoDoc->currentData().toInt() : 0;
    TCursorEspera espera;
    cliente_.cargo_listview(lista, txtNombre->text().trimmed(), txtDocumento->text().trimmed(), tipo);
    // a search chooses nothing for the user ("Eliminar", Enter act on the
    // client chosen); after a change the client chosen stays chosen where it
    // is still listed, and one that is gone leaves nothing chosen
    QTreeWidgetItem* fila = nullptr;
    for (int i = 0; elegido != 0 && i < lista->topLevelItemCount() && !fila; ++i)
        if (imagen_fila(lista->topLevelItem(i)) == elegido)
            fila = lista->topLevelItem(i);
    if (fila) {
        lista->setCurrentItem(fila);
        lista->scrollToItem(fila);
    }
}

int TfrmClientes::cliente_elegido() const
{
    const QTreeWidgetItem* f = fila_elegida(lista);
    return f ? imagen_fila(f) : 0;
}

void TfrmClientes::Nuevo1Click()
{
    cliente_.id = 0;
    Tcliente v(cliente_, tipos_, this);
    if (v.exec() != QDialog::Accepted || cliente_.id == 0)
        return;
    // the client just created is listed and chosen: searched by its name,
    // whatever the search showed before
    txtNombre->setText(cliente_.nombre);
    txtDocumento->clear();
    cmbTipoDoc->setCurrentIndex(0);
    lleno_lista(cliente_.id);
}

void TfrmClientes::Modificar1Click()
{
    const int codigo = cliente_elegido();
    if (codigo == 0 || !cliente_.cargo(codigo))
        return;
    Tcliente v(cliente_, tipos_, this);
    v.cargo_form();
    if (v.exec() == QDialog::Accepted)
        relisto();
}

void TfrmClientes::Eliminar1Click()
{
    const QTreeWidgetItem* f = fila_elegida(lista);
    if (!f)
        return;
    const int codigo = imagen_fila(f);
    if (!mensaje_confirmacion(QStringLiteral("Seguro desea eliminar al Cliente: ") + f->text(0) + QLatin1Char('?')))
        return;
    if (guardo(QStringLiteral("TfrmClientes"), QStringLiteral("Error al eliminar el cliente"),
               [&] { cliente_.elimino(codigo); }))
        relisto();
}

void TfrmClientes::ConsultarEncomiendas1Click()
{
    QTreeWidgetItem* f = fila_elegida(lista);
    if (!f)
        return;
    f->setText(col_envios, QStringLiteral("Consultando..."));
    lista->repaint();
    QString cantidad, motivo;
    // the number as the list shows it
    if (!doy_cantidad_encomiendas(f->text(col_documento), QDate::currentDate().toString(QStringLiteral("yyyy")), cantidad,
                                  &motivo))
        cantidad = QStringLiteral("No se pudo verificar");
    f->setText(col_envios, cantidad);
    f->setToolTip(col_envios, motivo);
    if (!motivo.isEmpty())
        mensaje_error(QStringLiteral("No se pudo consultar la cantidad de encomiendas.\n") + motivo);
}

void TfrmClientes::btnExcelClick()
{
    TCeldas celdas;
    celdas.CargoXListView(lista);
    celdas.MuestroPlanilla();
}

void TfrmClientes::btnWebClick()
{
    QString archivo;
    genero_reporte_html(QStringLiteral("Listado de Clientes"), QString(), {lista}, {1}, {QString()}, true, archivo);
}

int elijo_cliente(QWidget* parent)
{
    TfrmClientes v(*g::cliente, *g::tipo_doc, parent);
    return v.exec() == QDialog::Accepted ? v.cliente_elegido() : 0;
}

} // namespace korvanda
