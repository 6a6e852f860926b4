/*
 * Turns rows copied from a spreadsheet into stored export declarations. Pasted text is split into
 * lines and tab-separated fields, shown in a list that keeps each row's full fields as data, and
 * saved from that data when the user accepts. Saving works in the caller's single declaration and
 * client objects, reused for one waybill after another, so afterwards they hold whatever was
 * handled last. Consecutive rows of one waybill become one declaration with several goods lines,
 * and the whole batch shares one transaction.
 */
#include "frmPegarExcelDEX.h"

#include "AnchosColumnas.h"
#include "Controles.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "cou_cliente.h"
#include "ob_dex.h"
#include "obj_Paises.h"
#include "obj_Uc.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// The fields are used by position: 0 name, 1 waybill, 2 sender's name, 3 country, 4 to 6
// recipient, 7 to 9 packages and weight, 10 to 15 goods line, 16 to 19 the sender's address,
// telephone, document type and number. The list's header labels follow the same order, so a change
// here must be made there too.
enum : int { kCampos = 20 };

// A number of a pasted cell, with a comma or a point (a spreadsheet copies
// what the user's locale shows); words or an empty cell give 0.
double numero(const QString& texto)
{
    return numero_o_cero(texto);
}

// Goes through numero so that a whole number shown with decimals is still read: "4,00" gives 4.
// The conversion drops the fraction, so 4.9 gives 4 as well.
int entero(const QString& texto)
{
    return int(numero(texto));
}

// Looks for the sender by document first and by name second, and creates a client only when both
// fail and type, number and name are all present. A client found is used as stored: the address,
// telephone and document of the row are not written into it.
void remitente_de(const QStringList& f, __DEX& dex, __cliente& cliente)
{
    const int tipo = entero(f.at(18));
    QString documento = f.at(19);
    // Numbers of type 4 are filled with zeros to 12 characters before the lookup, and the same
    // form is stored for a new client. An 8-character number gets 4 zeros.
    if (tipo == 4)
        documento = relleno_ceros(documento, 12, true);
    const QString nombre = f.at(2);
    // Set to 0 first, and it stays 0 when no branch finds or creates a client.
    dex.Remitente = 0;
    if (!f.at(19).isEmpty() && cliente.cargo_por_numero(tipo, documento)) {
        dex.Remitente = cliente.id;
    } else if (!nombre.isEmpty() && cliente.cargo_nombre(nombre)) {
        dex.Remitente = cliente.id;
    } else if (tipo > 0 && !documento.isEmpty() && !nombre.isEmpty()) {
        // The client object still holds what was loaded before, so it is reset before the new
        // client's fields go in.
        cliente.inicializo();
        cliente.nombre = nombre;
        cliente.direccion = f.at(16);
        cliente.telefono = f.at(17);
        cliente.tipo_doc = tipo;
        cliente.nro_doc = documento;
        if (guardo(QStringLiteral("TfrmPegarExcelDEX"), QStringLiteral("Error al salvar el cliente ") + nombre,
                   [&] { cliente.salvo(); }))
            dex.Remitente = cliente.id;
        else
            cliente.id = 0;
    }
}

// Uses value() and not at(), because the follow-on rows of a waybill come here straight from the
// caller's list, without filling up to twenty fields. A missing field then reads as an empty
// string.
void agrego_linea(__DEX& dex, const QStringList& f)
{
    __MercaderiaDex* m = dex.Mercaderias.add();
    m->TipoMercaderia = f.value(10);
    m->Descripcion = f.value(11);
    m->Cantidad = numero(f.value(12));
    // Unit and currency have fallbacks. A unit that is not found, or no unit table loaded, ends as
    // code 2; a currency cell that is empty or holds a word reads as 0 and ends as 840.
    m->Unidad = g::unid_comerc ? g::unid_comerc->doy_codigo(f.value(13)) : 0;
    if (m->Unidad == 0)
        m->Unidad = 2;
    m->Moneda = entero(f.value(14));
    if (m->Moneda == 0)
        m->Moneda = 840;
    m->Valor = numero(f.value(15));
}

} // namespace

QStringList campos_pegados(const QString& linea)
{
    // Split before trimming: trimming the whole line first would eat leading tabs and move the
    // fields to the left. "A", tab, tab, "B" gives "A", "", "B" and seventeen empty fields. Fields
    // beyond the twentieth are kept here and dropped when the list row is made.
    QStringList f = linea.split(QLatin1Char('\t'));
    for (QString& c : f)
        c = recorto(c);
    while (f.size() < kCampos)
        f << QString();
    return f;
}

QList<QStringList> filas_pegadas(const QString& texto, bool sin_espacios_guia)
{
    QList<QStringList> filas;
    QString t = texto;
    // Windows line ends are replaced first, so that each pair counts as one break; a lone carriage
    // return is then a break too.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& linea : t.split(QLatin1Char('\n'))) {
        // a line of blanks is no row; the fields keep their places (a
        // first cell left empty does not move the others)
        if (recorto(linea).isEmpty())
            continue;
        QStringList f = campos_pegados(linea);
        // Field 1 exists even in a one-cell line because campos_pegados fills the row up. Inner
        // spaces go as well: "AB 12 34" becomes "AB1234", so differently spaced copies of a number
        // meet in the same declaration.
        if (sin_espacios_guia)
            f[1] = recorto(QString(f.at(1)).remove(QLatin1Char(' ')));
        filas << f;
    }
    return filas;
}

QStringList guardo_filas_pegadas(const QList<QStringList>& filas, __DEX& dex, __cliente& cliente, QStringList* recortes)
{
    // every row or none: a failure half-way must leave nothing stored, or the
    // rows saved before it would get their goods lines again on the next try
    TTransaccion transaccion(dex.cons.Database);
    QStringList pasadas;
    // Created before the first save and kept for the whole loop; what it has noted is fetched
    // after each declaration, so that the cuts are listed under the right waybill.
    TAnotoRecortes anotador;
    for (qsizetype i = 0; i < filas.size(); ++i) {
        QStringList f = filas.at(i);
        while (f.size() < kCampos)
            f << QString();
        // The same object serves the whole batch, so it is cleared before each declaration;
        // otherwise values of the previous waybill could remain.
        dex.inicializo();
        dex.Nombre = f.at(0);
        // Upper case is used for the lookup and for comparing with the following rows, so "ab12"
        // and "AB12" are one waybill.
        dex.NumeroGuia = f.at(1).toUpper();
        const int existente = dex.doy_codigo_por_guia(dex.NumeroGuia);
        // A declaration that exists without a customs number is loaded and keeps its recipient,
        // weight and sender: the row only adds a goods line to it. The header fields of a row are
        // used only when no declaration could be loaded.
        if (existente != 0 && dex.cargo(existente)) {
            // a declaration customs numbered is not made new again
            if (dex.DeclaracionNumero > 0) {
                pasadas << dex.NumeroGuia + QStringLiteral(" - ") + f.at(0);
                // Skips this row only. The next row of the same waybill does its own lookup and is
                // reported too.
                continue;
            }
        } else {
            dex.PaisDestinoMercaderia = g::paises ? g::paises->doy_codigo(f.at(3)) : 0;
            dex.DestinatarioNombre = f.at(4);
            dex.DestinatarioDireccion = f.at(5);
            dex.DestinatarioTelefono = f.at(6);
            dex.Bultos = numero(f.at(7));
            dex.TipoBulto = f.at(8);
            dex.PesoBruto = numero(f.at(9));
            remitente_de(f, dex, cliente);
        }
        // With rows AB1, AB1, CD2, the first pass adds two lines and leaves i at 1, and the next
        // pass starts at CD2. For a new declaration the first row alone supplies the header
        // fields; those of the second are ignored.
        agrego_linea(dex, f);
        // the next rows of the same waybill only add their goods line: the
        // declaration is stored once with all of them
        while (i + 1 < filas.size() && filas.at(i + 1).value(1).toUpper() == dex.NumeroGuia)
            agrego_linea(dex, filas.at(++i));
        // Set after any load, so that new and reloaded declarations are saved in the same state.
        dex.Operacion = QStringLiteral("A");
        dex.numerado.clear();
        dex.estado = 9;
        dex.salvo();
        const QStringList cortados = describo_recortes(QStringLiteral("Guia ") + dex.NumeroGuia, anotador.tomo());
        if (recortes)
            *recortes << cortados;
    }
    transaccion.commit();
    return pasadas;
}

TfrmPegarExcelDEX::TfrmPegarExcelDEX(__DEX& dex, __cliente& cliente, QWidget* parent) : QDialog(parent), dex_(dex), cliente_(cliente)
{
    setObjectName(QStringLiteral("TfrmPegarExcelDEX"));
    setWindowTitle(QStringLiteral("Pegar desde Excel - DEX"));
    resize(1100, 520);
    auto* disposicion = new QVBoxLayout(this);
    lista = control<TListViewEx>(this, "lista");
    lista->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Guia"), QStringLiteral("Remitente"), QStringLiteral("Pais Destino"),
                            QStringLiteral("Dest. Nombre"), QStringLiteral("Dest. Direccion"), QStringLiteral("Dest. Telefono"),
                            QStringLiteral("Cantidad"), QStringLiteral("Tipo Bulto"), QStringLiteral("Bruto"), QStringLiteral("Mer. Codigo"),
                            QStringLiteral("Mer. Descripcion"), QStringLiteral("Mer. Cantidad"), QStringLiteral("Mer. Unidad"),
                            QStringLiteral("Moneda"), QStringLiteral("Valor"), QStringLiteral("Rem. Direccion"), QStringLiteral("Rem. Telefono"),
                            QStringLiteral("Rem. Tipo Doc."), QStringLiteral("Rem. Numero Doc.")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    disposicion->addWidget(lista, 1);
    auto* abajo = new QHBoxLayout;
    chkEspacios = control<QCheckBox>(this, "chkEspacios", QStringLiteral("Eliminar los espacios en el numero de Guia"));
    chkEspacios->setChecked(true);
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Guardar"));
    auto* cancelar = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    cancelar->setAutoDefault(false);
    abajo->addWidget(chkEspacios);
    abajo->addStretch();
    abajo->addWidget(BitBtn1);
    abajo->addWidget(cancelar);
    disposicion->addLayout(abajo);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmPegarExcelDEX::BitBtn1Click);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    popListado = new QMenu(this);
    opPegar = popListado->addAction(QStringLiteral("Pegar"));
    opPegar->setObjectName(QStringLiteral("opPegar"));
    opPegar->setShortcut(QKeySequence::Paste);
    opBorrarSeleccionado = popListado->addAction(QStringLiteral("Borrar seleccionado"));
    opBorrarSeleccionado->setObjectName(QStringLiteral("opBorrarSeleccionado"));
    opBorrarSeleccionado->setShortcut(QKeySequence::Delete);
    opBorrarTodo = popListado->addAction(QStringLiteral("Borrar todo"));
    opBorrarTodo->setObjectName(QStringLiteral("opBorrarTodo"));
    // WidgetShortcut limits Paste and Delete to when the list has the focus. The actions must also
    // be added to the list itself, since being in the popup menu does not make their shortcuts
    // work there.
    for (QAction* a : {opPegar, opBorrarSeleccionado, opBorrarTodo})
        a->setShortcutContext(Qt::WidgetShortcut);
    lista->addActions({opPegar, opBorrarSeleccionado, opBorrarTodo});
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popListado->popup(lista->viewport()->mapToGlobal(p)); });
    connect(opPegar, &QAction::triggered, this, &TfrmPegarExcelDEX::opPegarClick);
    connect(opBorrarSeleccionado, &QAction::triggered, this, &TfrmPegarExcelDEX::opBorrarSeleccionadoClick);
    connect(opBorrarTodo, &QAction::triggered, this, &TfrmPegarExcelDEX::opBorrarTodoClick);
}

void TfrmPegarExcelDEX::opPegarClick()
{
    // An empty clipboard, or one without text, leaves the list as it was. Otherwise the paste
    // replaces the earlier rows. The check box is read at this moment, so changing it later does
    // not alter rows already pasted.
    const QString texto = QApplication::clipboard()->text();
    if (texto.isEmpty())
        return;
    Congelo congelado(lista);
    lista->clear();
    // the row shows a short piece of an over-long cell; what is stored is
    // the pasted text whole, kept with the row
    for (const QStringList& f : filas_pegadas(texto, chkEspacios->isChecked()))
        agrego_fila(lista, f.at(0), f.mid(1, kCampos - 1), -1, 0, f.mid(0, kCampos));
}

void TfrmPegarExcelDEX::opBorrarSeleccionadoClick()
{
    quito_fila(fila_elegida(lista));
}

void TfrmPegarExcelDEX::opBorrarTodoClick()
{
    lista->clear();
}

void TfrmPegarExcelDEX::BitBtn1Click()
{
    QList<QStringList> filas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        // Takes the fields from the row's data and not from its columns, which may show shortened
        // text.
        QStringList f = dato_fila(lista->topLevelItem(i)).toStringList();
        while (f.size() < kCampos)
            f << QString();
        filas << f;
    }
    QStringList pasadas, recortes;
    TCursorEspera espera;
    // After a failure the window stays open with its rows, and because nothing was stored,
    // pressing Guardar again does not double any goods line. Both result lists are local, so
    // nothing from a failed try appears in the next one.
    if (!guardo(QStringLiteral("TfrmPegarExcelDEX"), QStringLiteral("Error al guardar las declaraciones"),
                [&] { pasadas = guardo_filas_pegadas(filas, dex_, cliente_, &recortes); })) {
        mensaje_error(QStringLiteral("No se guardo ninguna de las lineas: corrija el problema y pulse Guardar de nuevo."));
        return;
    }
    if (!pasadas.isEmpty())
        mensaje_informacion(QStringLiteral("Estas lineas no se guardaron: su declaracion ya esta numerada por DNA\n") +
                            pasadas.join(QLatin1Char('\n')));
    if (!recortes.isEmpty())
        mensaje_informacion(QStringLiteral("Estos textos pegados eran mas largos que su campo y se guardaron cortados:\n") +
                            recortes.join(QLatin1Char('\n')));
    // Rows left out because their declaration is already numbered do not stop the window from
    // closing: the user has been told of them and the rest is stored.
    accept();
}

} // namespace korvanda
