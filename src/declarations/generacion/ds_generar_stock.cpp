/*
 * Turns depot stock movements into goods lines of a declaration, one list row per movement. Rows
 * come from the movement dialog or from pasted text; for a run, empiezo_corrida resets the
 * declaration, and then genero_fila turns each row into numbers, checks them, asks the service and
 * hands the answer to proceso_xml. There leo_movimiento_stock parses and judges the answer without
 * touching the declaration, and agrego_movimiento_stock adds the line, its association and its
 * containers only if no error text came back. Window, dialog and rules share the one declaration
 * ds_, whose CodAdu decides which premises the dialog offers and which port stands in for missing
 * places.
 */
#include "ds_generar_stock.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "Funciones_Xml.h"
#include "abridores.h"
#include "catalogo_comun.h"
#include "cg_lugares.h"
#include "cou_cliente.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_listas.h"
#include "ds_reglas.h"
#include "ob_aduanas.h"
#include "ob_recintos.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace korvanda {

namespace {

// Shared by reviso_movimiento_stock and the dialog, so that a pasted row and a typed one are
// refused with the same words. They are UTF-8 bytes, hence the fromUtf8 where they become a
// QString.
const char* const sin_deposito = "Debe indicar Deposito de Carga";
const char* const sin_stock = "Debe indicar numero de Stock del deposito";
const char* const ano_incorrecto = "Año del movimiento incorrecto";

// The containers of the answer; false (with the reason) when one has no number.
bool leo_contenedores(const TXmlNodo& raiz, TLectorRespuesta& lee, QList<TContenedorStock>& contenedores)
{
    const TXmlNodo lista = xml_doy_hijo(raiz, QStringLiteral("CONTENEDORES"));
    // A movement without a container list is valid and leaves the list empty.
    if (lista.es_nulo())
        return true;
    for (const TXmlNodo& n : lista.hijos()) {
        TContenedorStock k;
        k.numero = xml_doy_texto(n, QStringLiteral("NUMERO"));
        // One container without a number makes the whole answer fail. Containers read before it
        // stay in the list, so the caller must not use the result after false.
        if (k.numero.isEmpty())
            return lee.falla(QStringLiteral("falta el NUMERO de un contenedor"));
        k.tamano = xml_doy_texto(n, QStringLiteral("TIPO"));
        // Empty seals are skipped, so precintos holds none, one or two texts, and a lone second
        // seal becomes the first entry.
        for (const char* p : {"PRECINTO1", "PRECINTO2"})
            if (const QString s = xml_doy_texto(n, QString::fromLatin1(p)); !s.isEmpty())
                k.precintos << s;
        k.tara = xml_doy_real(n, QStringLiteral("TARA"));
        contenedores << k;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- rules

QString nombre_movimiento_stock(const QString& depo, const QString& stock, const QString& ano)
{
    return QStringLiteral("Deposito: ") + depo + QStringLiteral(" Stock: ") + stock + QStringLiteral(" Año: ") + ano;
}

// Gives the first reason to refuse the movement, or an empty text when it can be asked for. The
// checks run in the order premises, stock, year; the year 1999 passes and 1998 does not.
QString reviso_movimiento_stock(int deposito, double stock, int ano)
{
    if (deposito <= 0)
        return QString::fromUtf8(sin_deposito);
    // Written as a negation so that a NaN is refused too, which a plain "stock <= 0" would let
    // through.
    if (!(stock > 0))
        return QString::fromUtf8(sin_stock);
    if (ano < 1999)
        return QString::fromUtf8(ano_incorrecto);
    return {};
}

// Returns an empty text on success, otherwise the full error row starting from nombre. m is reset
// first and filled step by step, so after an error it may be half filled and must be ignored.
QString leo_movimiento_stock(TXmlDoc& xml, const QString& texto, const QString& nombre, TMovimientoStock& m)
{
    m = TMovimientoStock();
    const QString no_existe = nombre + QStringLiteral(", No existe.");
    if (!xml.cargo_texto(texto)) {
        // a bound of the reader is named; any other fault reads as before
        const QString rechazo = xml.motivo_rechazo(QString());
        return QStringLiteral("Error en XML: ")
             + (rechazo.isEmpty() ? no_existe : nombre + QStringLiteral(", ") + rechazo + QLatin1Char('.'));
    }
    const TXmlNodo raiz = xml.raiz();
    if (raiz.cantidad_hijos() == 0)
        return no_existe;
    TLectorRespuesta lee;
    const QString mal_xml = QStringLiteral("Error en XML: ") + nombre + QStringLiteral(", ");
    // A total that cannot be read is reported as an XML error, while a total that reads as zero
    // means that the movement does not exist.
    if (!lee.real(raiz, QStringLiteral("TOTAL_BULTO"), m.total_bulto))
        return QStringLiteral("Error en XML: ") + no_existe;
    // Past this point total_bulto is not zero, which agrego_movimiento_stock needs because it
    // divides the weight by it.
    if (m.total_bulto == 0)
        return no_existe;
    // State and used packages are read before the remaining fields, so an annulled or used-up
    // movement is reported as such even when another field of its answer is bad.
    if (!lee.real(raiz, QStringLiteral("USADOS"), m.usados) || !lee.texto(raiz, QStringLiteral("ESTADO"), m.estado))
        return mal_xml + lee.motivo + QLatin1Char('.');
    // Spaces and case are evened out first, so " anu " counts as annulled as well.
    m.estado = m.estado.trimmed().toUpper();
    if (m.estado == QLatin1String("ANU"))
        return nombre + QStringLiteral(", Esta ANULADO.");
    // nothing left in the depot: a line of no packages (or fewer) is no line
    if (m.usados >= m.total_bulto)
        return nombre + QStringLiteral(", No tiene saldo.");
    // The flag records that the node was there, even if both places in it are empty;
    // agrego_movimiento_stock chooses its source of places by it.
    if (const TXmlNodo o = xml_doy_hijo(raiz, QStringLiteral("ORIGEN_DEST")); !o.es_nulo()) {
        m.hay_origen_dest = true;
        m.descarga = xml_doy_texto(o, QStringLiteral("DESCARGA"));
        m.destino_final = xml_doy_texto(o, QStringLiteral("DESTINO_FINAL"));
    }
    m.descripcion = xml_doy_texto(raiz, QStringLiteral("DESCRIPCION"));
    // The chain stops at the first field that fails, and lee.motivo then gives the reason.
    // DEPOSITO is read twice: as text for the association and as a number for finding the customs
    // office of the premises.
    if (!lee.texto(raiz, QStringLiteral("TIPO_BULTO"), m.tipo_bulto) || !lee.real(raiz, QStringLiteral("PESO"), m.peso) ||
        !lee.texto(raiz, QStringLiteral("DEPOSITO"), m.deposito) ||
        !lee.entero(raiz, QStringLiteral("DEPOSITO"), m.cod_deposito) ||
        !lee.real(raiz, QStringLiteral("MOVIMIENTO"), m.movimiento) ||
        !lee.entero(raiz, QStringLiteral("ANO_MOV"), m.ano_mov) || !leo_contenedores(raiz, lee, m.contenedores))
        return mal_xml + lee.motivo + QLatin1Char('.');
    m.tipo_bulto = m.tipo_bulto.trimmed();
    m.deposito = m.deposito.trimmed();
    return {};
}

// Finds the declarant among the clients by tax number and stores it when it is not there. An empty
// declarant gives an empty consignee; one without a tax number gives a consignee that is not
// stored. The type 4 in the result, in the search and in the stored client must stay the same, or
// a client stored here would not match the next search.
TConsignatarioDs consignatario_ds(const QString& declarante, const QString& ruc, __cliente& clientes)
{
    TConsignatarioDs k;
    if (declarante.trimmed().isEmpty())
        return k;
    // Only the name for the goods line is cut to 30 characters; a client stored below gets the
    // full one. When the client is found, its stored name replaces this one.
    k.nombre = declarante.left(30);
    k.numero = ruc;
    k.tipo = 4;
    // without a tax number there is no client to find, and storing one per
    // movement would fill the client list with nameless copies
    if (ruc.trimmed().isEmpty())
        return k;
    if (clientes.cargo_numero(4, ruc)) {
        k.nombre = clientes.nombre;
        return k;
    }
    clientes.inicializo();
    clientes.nombre = declarante;
    clientes.nro_doc = ruc;
    clientes.tipo_doc = 4;
    clientes.salvo();
    return k;
}

// Adds one goods line with its association and containers. m must come from a successful
// leo_movimiento_stock. The office of the declaration changes only at the end, so this line's own
// port comes from the office in force on entry, and the next movement starts from the office set
// here.
void agrego_movimiento_stock(__ds_cabezal& c, const TMovimientoStock& m, const QString& destino,
                             const QString& descarga, const TConsignatarioDs& consignatario,
                             const QStringList& solo)
{
    // what reads the database comes first, so that a failure there leaves no
    // half-made line behind
    const QString propio = puerto_de_aduana(c.CodAdu);
    QString embarque, final;
    // Places named by the answer win over those of the row: with an ORIGEN_DEST that lacks
    // DESCARGA, the port of loading is the office's own port, and the destination stays what the
    // answer gave.
    if (m.hay_origen_dest) {
        embarque = m.descarga;
        final = m.destino_final;
        registro_lugar_ds(embarque);
        registro_lugar_ds(final);
        if (embarque.isEmpty())
            embarque = propio;
    }
    QString puerto_descarga = descarga;
    // Without places in the answer, the row's texts are used and the office's port fills each gap.
    // A row with destination X and no discharge place gives the own port for loading and
    // discharge, and X as destination.
    if (embarque.isEmpty()) {
        embarque = propio;
        final = destino.isEmpty() ? propio : destino;
        puerto_descarga = descarga.isEmpty() ? propio : descarga;
    }
    const int pais = pais_de_lugar(final);
    // Zero stands for an unknown office, either because there is no catalogue or because the
    // premises have none; the last step then leaves CodAdu alone.
    const int aduana = g::recintos_ds ? g::recintos_ds->doy_aduana(m.cod_deposito) : 0;

    __ds_linea* l = c.lineas->Add();
    l->PuerEmb = embarque;
    l->PuerDestino = final;
    l->PuerDescarga = puerto_descarga;
    l->PaisDestino = pais;
    l->Marcas = QStringLiteral("S/M - S/N");
    // Trimming after the cut removes a space that the cut at 85 characters may leave at the end.
    l->Descripcion = (m.descripcion.isEmpty() ? QStringLiteral("Mercaderias") : m.descripcion).left(85).trimmed();
    l->TpoBul = m.tipo_bulto;
    // Only what is left in the depot is declared. With 100 packages in total, 40 used and a weight
    // of 250, the line gets 60 packages.
    l->CntBul = m.total_bulto - m.usados;
    // The movement's weight is shared out by packages: in the same example 60 * 250 / 100 = 150.
    l->PesBru = l->CntBul * m.peso / m.total_bulto;
    // An empty consignee leaves the line's consignee fields as Add() made them.
    if (!consignatario.vacio()) {
        l->NbCons = consignatario.nombre;
        l->NDCons = consignatario.numero;
        l->DTDCons = consignatario.tipo;
    }
    l->TipoReg = QStringLiteral("A");
    l->estado = 0;

    // The association ties the line to its stock movement and takes packages and weight from the
    // line itself, so the two agree.
    __ds_asociacion* a = l->asociaciones->add();
    a->cod_depo = m.deposito;
    a->nro_stock = m.movimiento;
    a->ano_mov = m.ano_mov;
    a->cant_bultos = l->CntBul;
    a->bruto = l->PesBru;
    a->tipo_reg = QStringLiteral("A");
    a->tipo = 1;
    a->estado = 0;
    // An empty solo means no restriction. With solo holding only A and a movement carrying A and
    // B, A is added to the declaration and B is not.
    for (const TContenedorStock& k : m.contenedores) {
        if (solo.isEmpty() || solo.contains(k.numero))
            agrego_contenedor_si_falta(c, k.numero, k.tamano, k.precintos);
        // Asks the declaration rather than solo, so a container that an earlier movement brought
        // in is associated here too. It has to follow the step above, which may just have added
        // it, and the second test prevents a duplicate within the association.
        if (c.contenedores->esta_contenedor(k.numero) && !a->get_contenedor(k.numero))
            agrego_contenedor_asoc(*a, k.numero, 0, k.tara);
    }
    // a premises missing from the catalogue must not leave the declaration
    // without an office
    if (aduana != 0)
        c.CodAdu = aduana;
}

// ---------------------------------------------------------------- the window

Tds_formGenerar::Tds_formGenerar(__ds_cabezal& ds, QWidget* parent)
    : TDsGenerar(ds, "ds_formGenerar", QStringLiteral("Generar VUVUZ por Stock"),
                 {QStringLiteral("Deposito"), QStringLiteral("Stock"), QStringLiteral("Año"), QStringLiteral("Destino"),
                  QStringLiteral("Descarga")},
                 parent)
{
    // The header controls must exist before FormCreate, which loads and reads the office combo.
    creo_cabecera();
    // short numbers and place codes must not crowd their captions
    lista->header()->setMinimumSectionSize(72);
    FormCreate();
}

Tds_formGenerar::~Tds_formGenerar() = default;

void Tds_formGenerar::creo_cabecera()
{
    aduanas = control<QComboBox>(this, "aduanas");
    aduanas->setMinimumContentsLength(20);
    declarantes = control<QComboBox>(this, "declarantes");
    // Stays hidden because it is no input: consignatario() loads it to learn how many declarants
    // there are and what the single one is called.
    declarantes->hide();
    cabecera()->addWidget(etiqueta(this, QStringLiteral("&Aduana:"), aduanas));
    cabecera()->addWidget(aduanas);
    cabecera()->addStretch();
    setTabOrder(aduanas, lista);
    setTabOrder(lista, lista_errores);
    setTabOrder(lista_errores, generar);
    connect(aduanas, &QComboBox::currentIndexChanged, this, &Tds_formGenerar::aduanasChange);
}

// Puts window and declaration back to their starting state. An empty listaContenedores lets all
// containers of a movement through.
void Tds_formGenerar::FormCreate()
{
    listaContenedores.clear();
    barra->hide();
    ds_.Inicializar();
    {
        // Loading and preselecting would fire aduanasChange for passing values; with signals held
        // back, the explicit call at the end stores the final choice once.
        const QSignalBlocker b(aduanas);
        if (g::aduanas)
            g::aduanas->cargo_combo(aduanas, QDate());
        selecciono_combo_texto(QStringLiteral("MONTEVIDEO"), aduanas);
        // Without the default office in the list, a single entry is taken, as there is nothing to
        // choose from. With several, the user has to pick.
        if (aduanas->currentIndex() < 0 && aduanas->count() == 1)
            aduanas->setCurrentIndex(0);
    }
    aduanasChange();
}

void Tds_formGenerar::aduanasChange()
{
    // With no office selected, the declaration keeps the code it has.
    if (aduanas->currentIndex() >= 0)
        ds_.CodAdu = aduanas->currentData().toInt();
}

// The office can change only while the list is empty, because the dialog offered the premises of
// the rows for the office chosen at that time.
void Tds_formGenerar::habilito_aduanas()
{
    aduanas->setEnabled(lista->topLevelItemCount() == 0);
}

void Tds_formGenerar::agrego_fila()
{
    Tds_nuevo_mov d(ds_, this);
    // A further row usually shares premises and places with the first one, so these are proposed.
    // Stock and year are passed empty; muestro then leaves the current year in place.
    if (const QTreeWidgetItem* primera = lista->topLevelItem(0))
        d.muestro({primera->text(0), QString(), QString(), primera->text(3), primera->text(4)});
    if (d.exec() == QDialog::Accepted)
        agrego_fila_lista(d.fila());
    habilito_aduanas();
}

void Tds_formGenerar::modifico_fila(QTreeWidgetItem* fila)
{
    Tds_nuevo_mov d(ds_, this);
    QStringList textos;
    for (int i = 0; i < 5; ++i)
        textos << fila->text(i);
    d.muestro(textos);
    // Cancelling leaves the row untouched, since its texts are replaced only after the dialog was
    // accepted.
    if (d.exec() != QDialog::Accepted)
        return;
    const QStringList nuevos = d.fila();
    for (int i = 0; i < nuevos.size(); ++i)
        fila->setText(i, nuevos.at(i));
}

void Tds_formGenerar::fila_eliminada()
{
    habilito_aduanas();
}

// Pasted fields come in the order of the list columns, but the first is a premises code. It is
// turned into the name, because the first column holds names and pedido_de looks the code up again
// from there.
void Tds_formGenerar::pego_lineas(const QStringList& lineas)
{
    bool avisado = false;
    for (const QString& linea : lineas) {
        const QStringList campos = campos_pegados_ds(linea, false, 5);
        int codigo = 0;
        // An unreadable code becomes 0, which skips the catalogue and takes the same way out as an
        // unknown premises.
        if (!texto_entero(campos.at(0), codigo))
            codigo = 0;
        const QString nombre = codigo > 0 && g::recintos_ds ? g::recintos_ds->doy_nombre(codigo) : QString();
        if (nombre.isEmpty()) {
            // one message per paste: a sheet of another office would otherwise
            // ask for a click per line
            if (!avisado)
                mensaje_error(QStringLiteral("No se encontro Deposito ") + QString::number(codigo));
            avisado = true;
            continue;
        }
        agrego_fila_lista({nombre, campos.at(1), campos.at(2), lugar_con_espacio(campos.at(3)), campos.at(4)});
    }
}

void Tds_formGenerar::empiezo_corrida()
{
    // every run builds the declaration again from the whole list: the lines
    // of an earlier run with errors must not be added twice
    const int aduana = aduanas->currentIndex() >= 0 ? aduanas->currentData().toInt() : ds_.CodAdu;
    // The office is read before the reset and put back after it. An earlier run may have moved
    // CodAdu to the office of some premises, so the combo's choice goes first.
    ds_.Inicializar();
    ds_.CodAdu = aduana;
}

// Turns the texts of a row into numbers for checking and into the padded texts of the request:
// code 7 becomes "0007". Premises that cannot be looked up give code 0, which
// reviso_movimiento_stock refuses.
Tds_formGenerar::TPedido Tds_formGenerar::pedido_de(const QTreeWidgetItem* fila) const
{
    TPedido p;
    p.deposito = g::recintos_ds && !fila->text(0).isEmpty() ? g::recintos_ds->doy_codigo(fila->text(0)) : 0;
    p.stock = numero_o_cero(fila->text(1));
    p.ano = int(numero_o_cero(fila->text(2)));
    p.depo = QStringLiteral("%1").arg(p.deposito, 4, 10, QLatin1Char('0'));
    // Rounded to an integer because QString::number on a double keeps six significant digits by
    // default and would write 1234567 as "1.23457e+06".
    p.nro = QString::number(qRound64(p.stock));
    p.anio = QStringLiteral("%1").arg(p.ano, 4, 10, QLatin1Char('0'));
    return p;
}

QString Tds_formGenerar::nombre_fila(QTreeWidgetItem* fila) const
{
    // called while a failure is reported: a database that failed a moment ago
    // must not make the report itself fail
    try {
        const TPedido p = pedido_de(fila);
        return nombre_movimiento_stock(p.depo, p.nro, p.anio);
    } catch (const std::exception&) {
        // Falls back to the texts of the row as they are, which needs no catalogue.
        return nombre_movimiento_stock(fila->text(0), fila->text(1), fila->text(2));
    }
}

void Tds_formGenerar::genero_fila(QTreeWidgetItem* fila)
{
    const TPedido p = pedido_de(fila);
    // a pasted row the dialog would have refused is not worth a request
    if (const QString e = reviso_movimiento_stock(p.deposito, p.stock, p.ano); !e.isEmpty()) {
        // The refusal becomes an error row and the run can go on with the next movement.
        agrego_error(nombre_movimiento_stock(p.depo, p.nro, p.anio) + QStringLiteral(", ") + e);
        return;
    }
    QString texto;
    if (!pido(url_movimiento_stock(p.depo, p.nro, p.anio), fila, texto))
        return;
    proceso_xml(texto, p.depo, p.nro, p.anio, fila->text(3), fila->text(4));
}

// Gives the consignee for a line, and a filled one only when there is exactly one declarant. With
// none or several the choice would be a guess, so the result stays empty.
TConsignatarioDs Tds_formGenerar::consignatario()
{
    TConsignatarioDs k;
    if (!g::ds_declarantes || !g::cliente_ds)
        return k;
    g::ds_declarantes->cargo_combo(declarantes);
    if (declarantes->count() != 1)
        return k;
    // k is assigned only once consignatario_ds has returned, so a failure while storing the client
    // leaves no half-filled consignee.
    const QString nombre = declarantes->itemText(0);
    (void)guardo(QStringLiteral("Tds_formGenerar"), QStringLiteral("Error al salvar el cliente ") + nombre,
                 [&] { k = consignatario_ds(nombre, g::ds_declarantes->doy_ruc(nombre), *g::cliente_ds); });
    return k;
}

bool Tds_formGenerar::proceso_xml(const QString& texto, const QString& depo, const QString& stock,
                                  const QString& ano, const QString& destino, const QString& descarga)
{
    TMovimientoStock m;
    // The parser writes into a local movement, so a refused answer adds an error row and leaves
    // the declaration as it was.
    const QString error = leo_movimiento_stock(xml, texto, nombre_movimiento_stock(depo, stock, ano), m);
    if (!error.isEmpty()) {
        agrego_error(error);
        return false;
    }
    // consignatario() may store a client, so it is called only for an answer that was accepted.
    agrego_movimiento_stock(ds_, m, destino, descarga, consignatario(), listaContenedores);
    return true;
}

// Tests plain membership: an empty list gives false here, whereas agrego_movimiento_stock reads an
// empty list as no restriction.
bool Tds_formGenerar::correspondeContenedor(const QString& numero) const
{
    return listaContenedores.contains(numero);
}

bool Tds_formGenerar::esta_movimiento(const QString& deposito, int ano, double stock) const
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* f = lista->topLevelItem(i);
        // Stock and year are compared as numbers, so "007" and "7" are the same movement; the
        // premises are compared by the name shown in the row.
        if (f->text(0) == deposito && numero_o_cero(f->text(1)) == stock && int(numero_o_cero(f->text(2))) == ano)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- the movement dialog

Tds_nuevo_mov::Tds_nuevo_mov(__ds_cabezal& ds, QWidget* parent) : QDialog(parent), ds_(ds)
{
    setObjectName(QStringLiteral("ds_nuevo_mov"));
    setWindowTitle(QStringLiteral("Nuevo Movimiento"));
    // Controls first, since FormCreate fills them. Callers use muestro after construction to put a
    // row's values over these defaults.
    creo_controles();
    FormCreate();
}

void Tds_nuevo_mov::creo_controles()
{
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    deposito = control<QComboBox>(this, "deposito");
    // a premises' name reads whole ("AEROPUERTO INTERNACIONAL DE CARRASCO")
    deposito->setMinimumContentsLength(36);
    cod_Depo = control<QComboBox>(this, "cod_Depo");
    nro_stock = control<QLineEdit>(this, "nro_stock");
    nro_stock->setMaxLength(15);
    ano_mov = control<QLineEdit>(this, "ano_mov");
    pongo_mascara(ano_mov, mascara_qt(QStringLiteral("!9999;1;_")), QStringLiteral("El año lleva solo dígitos (por ejemplo 2024)."));
    ano_mov->setMaximumWidth(ano_mov->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    destino = control<QComboBox>(this, "destino");
    SpeedButton1 = control<QToolButton>(this, "SpeedButton1");
    descarga = control<QComboBox>(this, "descarga");
    SpeedButton2 = control<QToolButton>(this, "SpeedButton2");
    for (QToolButton* b : {SpeedButton1, SpeedButton2}) {
        b->setText(QStringLiteral("Nuevo"));
        b->setToolTip(QStringLiteral("Nuevo"));
        b->setFocusPolicy(Qt::StrongFocus);
    }
    auto* d = new QHBoxLayout;
    d->addWidget(deposito, 1);
    d->addWidget(cod_Depo);
    f->addRow(etiqueta(this, QStringLiteral("&Deposito:"), deposito), d);
    f->addRow(etiqueta(this, QStringLiteral("&Nro. Stock:"), nro_stock), nro_stock);
    f->addRow(etiqueta(this, QStringLiteral("&Año:"), ano_mov), ano_mov);
    auto* de = new QHBoxLayout;
    de->addWidget(destino, 1);
    de->addWidget(SpeedButton1);
    f->addRow(etiqueta(this, QStringLiteral("D&estino:"), destino), de);
    auto* dc = new QHBoxLayout;
    dc->addWidget(descarga, 1);
    dc->addWidget(SpeedButton2);
    f->addRow(etiqueta(this, QStringLiteral("Des&carga:"), descarga), dc);
    v->addLayout(f);
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    // Tab order follows this array pair by pair, so a new control has to be inserted at its place
    // here.
    QWidget* orden[] = {deposito, cod_Depo, nro_stock, ano_mov, destino, SpeedButton1, descarga, SpeedButton2, BitBtn1, BitBtn2};
    for (size_t i = 1; i < std::size(orden); ++i)
        setTabOrder(orden[i - 1], orden[i]);
    connect(BitBtn1, &QPushButton::clicked, this, &Tds_nuevo_mov::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(deposito, &QComboBox::currentIndexChanged, this, &Tds_nuevo_mov::depositoChange);
    connect(cod_Depo, &QComboBox::currentIndexChanged, this, &Tds_nuevo_mov::cod_DepoChange);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tds_nuevo_mov::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &Tds_nuevo_mov::SpeedButton2Click);
    // Without a window for choosing places the "Nuevo" buttons have nothing to open; the place
    // combos themselves stay usable.
    if (!abridores().elijo_lugar)
        for (QToolButton* b : {SpeedButton1, SpeedButton2}) {
            b->setEnabled(false);
            b->setToolTip(QStringLiteral("La ventana de lugares no está disponible"));
        }
}

void Tds_nuevo_mov::FormCreate()
{
    // Held back so that filling one combo does not run the handler that selects in the other.
    const QSignalBlocker b1(deposito), b2(cod_Depo);
    if (g::recintos_ds) {
        g::recintos_ds->cargo_combo(deposito, ds_.CodAdu, false);
        g::recintos_ds->cargo_combo_codigo(cod_Depo, ds_.CodAdu);
    }
    for (QComboBox* c : {deposito, cod_Depo}) {
        ordeno_combo(c);
        // Starts with nothing selected, so the premises must be a deliberate choice; BitBtn1Click
        // refuses the dialog while the index is negative.
        c->setCurrentIndex(-1);
    }
    for (QComboBox* c : {destino, descarga}) {
        if (g::lugares)
            g::lugares->cargo_combo(c);
        ordeno_combo(c);
        c->setCurrentIndex(-1);
    }
    nro_stock->clear();
    ano_mov->setText(QString::number(QDate::currentDate().year()));
}

// Keeps the code combo in step with the name; cod_DepoChange does the reverse. Each blocks the
// other's signals while selecting, otherwise the two would call each other.
void Tds_nuevo_mov::depositoChange()
{
    if (!g::recintos_ds || deposito->currentIndex() < 0)
        return;
    const QSignalBlocker b(cod_Depo);
    // The code is padded with spaces to four places, 7 becoming three spaces and "7". findText
    // matches exactly, so the format must equal the entries of the code combo; without a match the
    // code shows no selection.
    cod_Depo->setCurrentIndex(
        cod_Depo->findText(QStringLiteral("%1").arg(g::recintos_ds->doy_codigo(deposito->currentText()), 4)));
}

void Tds_nuevo_mov::cod_DepoChange()
{
    if (!g::recintos_ds || cod_Depo->currentIndex() < 0)
        return;
    int codigo = 0;
    if (!texto_entero(cod_Depo->currentText(), codigo))
        return;
    const QSignalBlocker b(deposito);
    selecciono_combo_texto(g::recintos_ds->doy_nombre(codigo), deposito);
}

void Tds_nuevo_mov::SpeedButton1Click()
{
    agrego_lugar(this, destino, {destino, descarga}, true);
}

void Tds_nuevo_mov::SpeedButton2Click()
{
    agrego_lugar(this, descarga, {destino, descarga}, true);
}

// Applies the same checks, order and texts as reviso_movimiento_stock, but stops at the offending
// field. A change of limits has to be made in both.
void Tds_nuevo_mov::BitBtn1Click()
{
    if (deposito->currentIndex() < 0)
        return rechazo_campo(sin_deposito, deposito);
    if (!(numero_o_cero(nro_stock->text()) > 0))
        return rechazo_campo(sin_stock, nro_stock);
    int ano = 0;
    if (!texto_entero(ano_mov->text(), ano) || ano < 1999)
        return rechazo_campo(ano_incorrecto, ano_mov);
    accept();
}

// Shows a row in the dialog. Signals stay on, so selecting the premises also brings up their code
// through depositoChange.
void Tds_nuevo_mov::muestro(const QStringList& fila)
{
    // A row shorter than five texts reads as empty in the missing places.
    auto texto = [&fila](int i) { return i < fila.size() ? fila.at(i) : QString(); };
    selecciono_combo_texto(texto(0), deposito);
    nro_stock->setText(texto(1).trimmed());
    // An empty year keeps the current one that FormCreate put there.
    if (!texto(2).trimmed().isEmpty())
        ano_mov->setText(texto(2).trimmed());
    // a pasted place the catalogue does not list yet is kept, not dropped
    for (auto [combo, lugar] : {std::pair{destino, texto(3)}, std::pair{descarga, texto(4)}}) {
        if (!lugar.isEmpty() && combo->findText(lugar) < 0)
            combo->addItem(lugar);
        selecciono_combo_texto(lugar, combo);
    }
    // With the premises already known, the stock number is the next thing to type.
    if (deposito->currentIndex() >= 0)
        nro_stock->setFocus();
}

// The order must match the list's columns, since modifico_fila, pedido_de and genero_fila read
// them by position.
QStringList Tds_nuevo_mov::fila() const
{
    return {deposito->currentText(), nro_stock->text().trimmed(), ano_mov->text().trimmed(), destino->currentText(),
            descarga->currentText()};
}

} // namespace korvanda
