/*
 * Searches clients by name, asks how many shipments each listed one has in the current year, and
 * exports the result. The list widget holds all the working data: a search fills its rows with the
 * count left blank, the update reads each row's document back out of the widget and writes the
 * count beside it, and both exports take the widget as it stands. So a search has to come before
 * an update, and a new search drops the counts already obtained.
 */
#include "frmCantidadDeEncomiendas.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "PageBuffer.h"
#include "PlanillaCalculo.h"
#include "cou_cliente.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {
// These positions must match both the header labels and the order of values given to agrego_fila.
// The document column is read back as the key of the query, so moving it without changing this
// index would query by another field.
constexpr int col_documento = 2;
constexpr int col_envios = 5;
}

// Drops hyphens and dots only, so "8-123-456" becomes "8123456"; spaces and letters stay as they
// are. It works on a copy, and the list keeps showing the number as it was stored.
QString documento_para_encomiendas(const QString& numero)
{
    QString n = numero;
    n.remove(QLatin1Char('-'));
    n.remove(QLatin1Char('.'));
    return n;
}

// The client object is held by reference and used on every search, so it must outlive the dialog.
TfrmCantidadDeEncomiendas::TfrmCantidadDeEncomiendas(__cliente& cliente, QWidget* parent)
    : QDialog(parent), cliente_(cliente)
{
    setObjectName(QStringLiteral("TfrmCantidadDeEncomiendas"));
    setWindowTitle(QStringLiteral("Cantidad De Encomiendas"));
    creo_controles();
    resize(990, 560);
}

void TfrmCantidadDeEncomiendas::creo_controles()
{
    txtNombre = control<QLineEdit>(this, "txtNombre");
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    btnActualizar = control<QPushButton>(this, "btnActualizar", QStringLiteral("&Actualizar"));
    lista = control<QTreeWidget>(this, "lista");
    lista->setRootIsDecorated(false);
    lista->setUniformRowHeights(true);
    lista->setAllColumnsShowFocus(true);
    lista->setAlternatingRowColors(true);
    lista->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Tipo de Doc."), QStringLiteral("Documento"),
                            QStringLiteral("Direccion"), QStringLiteral("Telefono"), QStringLiteral("Envios")});
    // One width per header label, in the same order; the loop's limit of 6 has to change along
    // with them.
    const int anchos[] = {245, 165, 110, 205, 90, 140};
    for (int i = 0; i < 6; ++i)
        lista->setColumnWidth(i, anchos[i]);
    btnExcel = control<QPushButton>(this, "btnExcel", QStringLiteral("Exportar"));
    btnWeb = control<QPushButton>(this, "btnWeb", QStringLiteral("Exportar"));
    botones_exportar(btnExcel, btnWeb);
    barra = control<QProgressBar>(this, "barra");
    // The bar counts in percent, which is what btnActualizarClick writes to it whatever the number
    // of rows.
    barra->setRange(0, 100);
    barra->setValue(0);
    // Enter in the name searches; no button closes the window
    for (QPushButton* b : {btnBuscar, btnActualizar, btnExcel, btnWeb})
        b->setAutoDefault(false);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta(this, QStringLiteral("&Nombre: "), txtNombre));
    arriba->addWidget(txtNombre, 1);
    arriba->addWidget(btnBuscar);
    arriba->addWidget(btnActualizar);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(barra, 1);
    abajo->addWidget(btnExcel);
    abajo->addWidget(btnWeb);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(arriba);
    capa->addWidget(lista, 1);
    capa->addLayout(abajo);

    connect(btnBuscar, &QPushButton::clicked, this, &TfrmCantidadDeEncomiendas::btnBuscarClick);
    connect(txtNombre, &QLineEdit::returnPressed, this, &TfrmCantidadDeEncomiendas::btnBuscarClick);
    connect(btnActualizar, &QPushButton::clicked, this, &TfrmCantidadDeEncomiendas::btnActualizarClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmCantidadDeEncomiendas::btnExcelClick);
    connect(btnWeb, &QPushButton::clicked, this, &TfrmCantidadDeEncomiendas::btnWebClick);
}

// A blank name is refused before the list is touched, so the earlier rows survive it. A search
// that finds nothing does empty the list.
void TfrmCantidadDeEncomiendas::btnBuscarClick()
{
    const QString nombre = txtNombre->text().trimmed();
    if (nombre.isEmpty())
        return rechazo_campo(QStringLiteral("Escriba el nombre (o parte del nombre) de los clientes a buscar."), txtNombre);
    QList<TFilaCliente> filas;
    {
        // The wait cursor and the list's freeze are scoped to this block, so both objects are gone
        // before the message box below can open.
        TCursorEspera espera;
        filas = cliente_.leo_lista(nombre, QString(), 0);
        Congelo congelado(lista);
        lista->clear();
        for (const TFilaCliente& f : filas)
            agrego_fila(lista, f.nombre, {f.tipo_nombre, f.numero, f.direccion, f.telefono, QString()}, f.codigo);
    }
    if (filas.isEmpty())
        mensaje_informacion(QStringLiteral("No hay clientes cuyo nombre contenga \"%1\".").arg(nombre));
}

void TfrmCantidadDeEncomiendas::habilito_botones(bool si)
{
    for (QPushButton* b : {btnBuscar, btnActualizar, btnExcel, btnWeb})
        b->setEnabled(si);
}

// Runs one query per row, in list order. A failed query marks its own row and the loop goes on, so
// one bad document doesn't cost the others their counts.
void TfrmCantidadDeEncomiendas::btnActualizarClick()
{
    const int n = lista->topLevelItemCount();
    if (n == 0)
        return rechazo_campo(QStringLiteral("La lista esta vacia: busque primero los clientes por su nombre."), txtNombre);
    habilito_botones(false);
    barra->setValue(0);
    // Taken once, so every row is asked about the same year even if the run passes midnight on 31
    // December.
    const QString ano = QDate::currentDate().toString(QStringLiteral("yyyy"));
    int fallidas = 0;
    QString ultimo_motivo;
    TEsperaDescarga espera(this, QStringLiteral("la cantidad de encomiendas"));
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* f = lista->topLevelItem(i);
        // Declared inside the loop so that each row starts with empty texts and can't inherit the
        // previous row's count or reason.
        QString cantidad, motivo;
        espera.avance(i, n);
        if (!doy_cantidad_encomiendas(documento_para_encomiendas(f->text(col_documento)), ano, cantidad, &motivo, &espera)) {
            cantidad = QStringLiteral("No se pudo verificar");
            ++fallidas;
            // Only the last reason reaches the final message; each row's own stays in its tooltip.
            ultimo_motivo = motivo;
        }
        f->setText(col_envios, cantidad);
        f->setToolTip(col_envios, motivo);
        // Integer percent of rows done: with 3 rows it gives 33, 66 and 100. The early return on
        // an empty list keeps n from being zero here.
        barra->setValue((i + 1) * 100 / n);
        // Lets the new count and the bar be painted between queries, since the loop runs in the
        // window's own thread.
        QApplication::processEvents();
    }
    espera.cierro();
    habilito_botones(true);
    barra->setValue(0);
    // one word for the whole list, not a box per client
    if (fallidas > 0)
        mensaje_error(QStringLiteral("No se pudo verificar la cantidad de encomiendas de %1 de %2.\n")
                          .arg(fallidas)
                          .arg(cantidad_de(n, QStringLiteral("cliente"), QStringLiteral("clientes")))
                      + ultimo_motivo);
}

// Loads the cells from the widget without querying again, so rows not yet updated go out with a
// blank count and failed ones with their failure text.
void TfrmCantidadDeEncomiendas::btnExcelClick()
{
    TCeldas celdas;
    celdas.CargoXListView(lista);
    celdas.MuestroPlanilla();
}

void TfrmCantidadDeEncomiendas::btnWebClick()
{
    QString archivo;
    genero_reporte_html(QStringLiteral("Cantidad de Encomiendas por Cliente"), QString(), {lista}, {1}, {QString()}, true,
                        archivo);
}

} // namespace korvanda
