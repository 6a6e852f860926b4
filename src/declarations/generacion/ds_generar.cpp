/*
 * Turns a list of rows into goods lines of one declaration by asking a web service about each row.
 * A derived window fills the list and supplies the hooks; generarClick walks the rows in order and
 * hands each to genero_fila, which can fetch its answer with pido and check it with the element
 * reader. Failures become rows of the error list, and that list decides at the end whether the
 * window closes or stays open for corrections. The free functions split pasted text, handle place
 * codes and append containers. empiezo_corrida has to come before the first row, because the rows
 * add to the same declaration.
 */
#include "ds_generar.h"

#include "Codificacion.h"
#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "Funciones_Xml.h"
#include "HttpsClientX.h"
#include "ListViewEx.h"
#include "cg_lugares.h"
#include "ds_cabezal.h"
#include "ds_listas.h"
#include "obj_Paises.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace korvanda {

QString puerto_de_aduana(int cod_adu)
{
    if (cod_adu == 14)
        return QStringLiteral("UY NVP");
    if (cod_adu == 1)
        return QStringLiteral("UY MVD");
    return {};
}

void registro_lugar_ds(const QString& codigo)
{
    if (codigo.isEmpty() || !g::lugares)
        return;
    // The code is cut by position, with one separator after the country: "UY MVD" gives "UY" and
    // "MVD" for the name look-up.
    g::lugares->alta_referencia(codigo, codigo, g::lugares->doy_nombre(codigo.left(2), codigo.mid(3, 3)));
}

int pais_de_lugar(const QString& codigo)
{
    if (codigo.size() < 2 || !g::paises)
        return 0;
    // Only the first two letters count, so "UYMVD" and "UY MVD" give the same country.
    return g::paises->doy_codigo_por_Codigo_Pais(codigo.left(2));
}

QString lugar_con_espacio(const QString& texto)
{
    // The length alone decides: "UY MVD" already has six characters and passes unchanged.
    if (texto.size() == 5)
        return texto.left(2) + QLatin1Char(' ') + texto.mid(2);
    return texto;
}

QStringList lineas_pegadas_ds(const QString& texto)
{
    QString t = texto;
    // The pair goes first; otherwise the next replacement would turn one Windows line end into two
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lineas;
    for (const QString& l : t.split(QLatin1Char('\n'))) {
        // Trimming also takes the tabs of empty cells at the end of a line; campos_pegados_ds
        // gives those fields back through `minimo`.
        const QString r = l.trimmed();
        if (!r.isEmpty())
            lineas << r;
    }
    return lineas;
}

// Reads the line one character at a time, with a flag that each double quote flips. With `barra`,
// the line "a|b"|c gives the two fields a|b and c. A quote that is never closed makes the rest of
// the line one field.
QStringList campos_pegados_ds(const QString& linea, bool barra, int minimo)
{
    QStringList campos;
    QString campo;
    bool entre_comillas = false;
    for (const QChar ch : linea) {
        if (ch == QLatin1Char('"'))
            entre_comillas = !entre_comillas;
        else if (!entre_comillas && (ch == QLatin1Char('\t') || (barra && ch == QLatin1Char('|')))) {
            campos << campo.trimmed();
            campo.clear();
        } else
            campo += ch;
    }
    // The last field has no separator after it, so it is added here; an empty line therefore still
    // gives one empty field.
    campos << campo.trimmed();
    while (campos.size() < minimo)
        campos << QString();
    return campos;
}

void agrego_contenedor_si_falta(__ds_cabezal& c, const QString& numero, const QString& tamano,
                                const QStringList& precintos)
{
    // The number alone identifies a container. One that is already there keeps its size and seals,
    // whatever this call brings.
    if (c.contenedores->esta_contenedor(numero))
        return;
    __ds_contenedor* k = c.contenedores->Add();
    k->Numero = numero;
    k->Tamano = tamano;
    k->tipo_reg = QStringLiteral("A");
    k->estado = 0;
    for (const QString& p : precintos) {
        if (p.trimmed().isEmpty())
            continue;
        __ds_precinto* s = k->precintos->add();
        s->precinto = p.trimmed();
        s->tipo_reg = QStringLiteral("A");
        s->estado = 0;
    }
}

// ---------------------------------------------------------------- reading answers

namespace {

// What an error row shows of a bad value, short.
QString muestra(const QString& texto)
{
    const QString t = texto.trimmed();
    return t.size() > 30 ? t.left(30) + QStringLiteral("...") : t;
}

} // namespace

bool TLectorRespuesta::falla(const QString& por)
{
    // The result is false in every case, so a reader can record the reason and fail in one return
    // statement.
    motivo = por;
    return false;
}

bool TLectorRespuesta::nodo(const TXmlNodo& padre, const QString& nombre, TXmlNodo& hijo)
{
    hijo = xml_doy_hijo(padre, nombre);
    return hijo ? true : falla(QStringLiteral("falta ") + nombre);
}

// Only the presence of the element is required: an empty one passes. When it is missing, `valor`
// keeps what it had.
bool TLectorRespuesta::texto(const TXmlNodo& padre, const QString& nombre, QString& valor)
{
    TXmlNodo n;
    if (!nodo(padre, nombre, n))
        return false;
    valor = texto_de_fuera(n.texto());
    return true;
}

bool TLectorRespuesta::real(const TXmlNodo& padre, const QString& nombre, double& valor)
{
    QString t;
    if (!texto(padre, nombre, t))
        return false;
    bool ok = false;
    valor = t.trimmed().toDouble(&ok);
    if (ok && std::isfinite(valor))
        return true;
    return falla(nombre + QStringLiteral(" no es un numero (") + muestra(t) + QLatin1Char(')'));
}

bool TLectorRespuesta::entero(const TXmlNodo& padre, const QString& nombre, int& valor)
{
    QString t;
    if (!texto(padre, nombre, t))
        return false;
    bool ok = false;
    // Base ten, so "0012" reads as 12; "12.0", an empty text and a number too big for an int are
    // refused.
    valor = t.trimmed().toInt(&ok);
    return ok ? true : falla(nombre + QStringLiteral(" no es un numero entero (") + muestra(t) + QLatin1Char(')'));
}

// ---------------------------------------------------------------- the window

TDsGenerar::TDsGenerar(__ds_cabezal& ds, const char* nombre, const QString& titulo, const QStringList& columnas,
                       QWidget* parent)
    : QDialog(parent), pag(std::make_unique<THttpsClient>()), ds_(ds)
{
    setObjectName(QString::fromLatin1(nombre));
    setWindowTitle(titulo);
    // a service that stops answering gives up this row, not the office's afternoon
    pag->TiempoSinDatos = 30;
    auto* v = new QVBoxLayout(this);
    cabecera_ = new QHBoxLayout;
    v->addLayout(cabecera_);
    lista = control<QTreeWidget>(this, "lista");
    lista->setHeaderLabels(columnas);
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setAlternatingRowColors(true);
    // Without this policy the list would not emit the signal that creo_menu uses to open the menu.
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    lista->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lista_errores = control<QTreeWidget>(this, "lista_errores");
    lista_errores->setHeaderLabels({QStringLiteral("Error")});
    lista_errores->setRootIsDecorated(false);
    lista_errores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    divisor = control<QSplitter>(this, "divisor", Qt::Vertical);
    divisor->addWidget(lista);
    divisor->addWidget(lista_errores);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 1);
    v->addWidget(divisor, 1);
    // Never shown: Pegar1Click passes the pasted text through it.
    Memo = control<QPlainTextEdit>(this, "Memo");
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->hide();
    barra = control<QProgressBar>(this, "barra");
    barra->hide();
    generar = control<QPushButton>(this, "generar", QStringLiteral("&Generar VUVUZ"));
    // Enter on the list must not start a run of every row
    generar->setAutoDefault(false);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(barra, 1);
    abajo->addStretch();
    abajo->addWidget(generar);
    v->addLayout(abajo);
    creo_menu();
    connect(generar, &QPushButton::clicked, this, &TDsGenerar::generarClick);
    connect(lista, &QTreeWidget::itemDoubleClicked, this, [this] { Modificar1Click(); });
    resize(760, 480);
}

// Defined here because the header only forward-declares THttpsClient, and the unique_ptr needs the
// complete type to destroy it.
TDsGenerar::~TDsGenerar() = default;

void TDsGenerar::creo_menu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The action goes to the list as well as to the menu: with this shortcut context the keys work
    // while the focus is in a widget that holds the action, or in a child of it.
    auto accion = [this](const QString& texto, QKeySequence tecla, void (TDsGenerar::*que)()) {
        QAction* a = PopupMenu1->addAction(texto, this, que);
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        lista->addAction(a);
    };
    accion(QStringLiteral("Agregar"), QKeySequence(Qt::Key_Insert), &TDsGenerar::Agregar1Click);
    accion(QStringLiteral("Modificar"), QKeySequence(Qt::Key_Return), &TDsGenerar::Modificar1Click);
    accion(QStringLiteral("Eliminar"), QKeySequence(QKeySequence::Delete), &TDsGenerar::Eliminar1Click);
    PopupMenu1->addSeparator();
    accion(QStringLiteral("Pegar"), QKeySequence(QKeySequence::Paste), &TDsGenerar::Pegar1Click);
    // The point comes in coordinates of the list's viewport, not of the list itself, so the
    // viewport has to map it.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(lista->viewport()->mapToGlobal(p)); });
}

QTreeWidgetItem* TDsGenerar::agrego_fila_lista(const QStringList& textos)
{
    // The constructor appends the item to the list, which owns it from then on.
    auto* f = new QTreeWidgetItem(lista, textos);
    // shown, not chosen: after a paste of many rows "Eliminar" or "Modificar"
    // would act on the last one, which nobody chose
    lista->scrollToItem(f);
    return f;
}

void TDsGenerar::Modificar1Click()
{
    if (QTreeWidgetItem* f = fila_elegida(lista))
        modifico_fila(f);
}

void TDsGenerar::Eliminar1Click()
{
    QTreeWidgetItem* f = fila_elegida(lista);
    if (!f)
        return;
    quito_fila(f);
    // The hook runs after the removal and gets no item, so a window that overrides it sees the
    // list without the row.
    fila_eliminada();
}

void TDsGenerar::Pegar1Click()
{
    const QString texto = QApplication::clipboard()->text();
    if (texto.isEmpty())
        return;
    Memo->setPlainText(texto);
    pego_lineas(lineas_pegadas_ds(Memo->toPlainText()));
}

void TDsGenerar::agrego_error(const QString& texto)
{
    // The qualification is needed: the member agrego_fila of this class hides the free function of
    // the same name.
    korvanda::agrego_fila(lista_errores, texto);
}

QStringList TDsGenerar::errores() const
{
    QStringList r;
    for (int i = 0; i < lista_errores->topLevelItemCount(); ++i)
        r << lista_errores->topLevelItem(i)->text(0);
    return r;
}

bool TDsGenerar::pido(const QString& url, QTreeWidgetItem* fila, QString& texto)
{
    // Cleared first, so that a failed request cannot leave the previous row's answer in the
    // caller's hands.
    texto.clear();
    QString motivo;
    // An empty address means that the row's data could not make a request; it is reported in the
    // same way as a failed connection, without using the network.
    if (url.isEmpty())
        motivo = QStringLiteral("Los datos de la fila no forman un pedido: corrijalos en la lista.");
    else {
        TEsperaDescarga espera(this, QStringLiteral("los datos de ") + nombre_fila(fila));
        QByteArray bytes;
        if (espera.descargo(*pag, url, bytes)) {
            texto = texto_de_xml(pag->OutputBytes());
            return true;
        }
        // Line breaks and runs of blanks in the reason are collapsed, so that it fits in one error
        // row.
        motivo = espera.motivo(*pag).simplified();
    }
    agrego_error(QStringLiteral("Error de Conexion: ") + nombre_fila(fila) + QStringLiteral(". ") + motivo);
    return false;
}

void TDsGenerar::generarClick()
{
    const int n = lista->topLevelItemCount();
    // Leaves before empiezo_corrida, so an empty list does not touch the declaration.
    if (n == 0) {
        mensaje_informacion(QStringLiteral("La lista esta vacia: no hay nada que generar. Agregue las lineas con Insert "
                                           "(o \"Agregar\" en el menu de la lista), o peguelas de una planilla."));
        lista->setFocus();
        return;
    }
    empiezo_corrida();
    barra->setValue(0);
    barra->show();
    generar->setEnabled(false);
    // The errors of an earlier run must go, since the test after the loop closes the window only
    // when this list is empty.
    lista_errores->clear();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        // Remembered for each row, so that a failure takes back the lines of this row alone. The
        // handler is inside the loop, and the following rows are still asked for.
        const int lineas_antes = ds_.lineas->Count();
        try {
            genero_fila(fila);
        } catch (const std::exception& e) {
            // a half-made line must not reach the declaration
            while (ds_.lineas->Count() > lineas_antes)
                ds_.lineas->Delete(ds_.lineas->Count() - 1);
            agrego_error(nombre_fila(fila) + QStringLiteral(", ") + QString::fromLocal8Bit(e.what()));
        }
        // The division is done in double: with 3 rows the first gives 33, where an integer
        // division would stay at 0 until the last row.
        barra->setValue(int(double(i + 1) / n * 100));
    }
    barra->hide();
    if (lista_errores->topLevelItemCount() == 0) {
        accept();
        return;
    }
    // Reached only with errors on show: the window stays open and the user can correct the rows
    // and run them all again.
    generar->setEnabled(true);
}

} // namespace korvanda
