/*
 * Builds declaration lines from entry manifests: a dialog collects the data of one row, and the
 * window asks the service for each row and adds its answer to the declaration. genero_fila turns
 * the row's names into codes and fetches the answer; proceso_xml has leo_respuesta check and copy
 * it into a plain structure, and only then appends the line, its association and its containers.
 * This order keeps a refused answer out of the declaration. The catalogues are shared global
 * objects that may be null, so they are tested before use. The customs office of the declaration
 * is set again as the rows go by, and the last one asked for decides it.
 */
#include "ds_generar_manif.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "Funciones_Xml.h"
#include "abridores.h"
#include "cg_lugares.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "ds_cabezal.h"
#include "ds_listas.h"
#include "ds_reglas.h"
#include "ob_recintos.h"
#include "ob_tipotransp.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace korvanda {

namespace {

// The section and keys under which the dialog keeps the last accepted transport type and premises,
// to offer them the next time it opens.
const QString kSeccion = QStringLiteral("DEFECTO");
const QString kTipoTransp = QStringLiteral("TIPO_TRANSP");
const QString kRecinto = QStringLiteral("RECINTO");
// The dialog, the list and the checks share this format: an arrival date in the list must parse
// with it or its row is not asked for.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");

// The order must match the titles given in the window's constructor and the texts that pego_lineas
// puts together; agrego_fila counts on eight columns.
enum Columna { cTipo, cManif, cArribo, cConoc, cLinea, cDeposito, cDestino, cDescarga };

QString primero_de_enero()
{
    return QStringLiteral("01/01/") + QString::number(QDate::currentDate().year());
}

bool es_anulado(const QString& estado)
{
    // An empty state counts as not annulled.
    return estado.trimmed().toUpper() == QLatin1String("ANU");
}

// ---------------------------------------------------------------- the answer
// Everything one answer puts into the declaration, read and checked before
// anything is appended, so that a faulty answer leaves no half line behind.

struct ContenedorLeido {
    QString numero, tamano;
    QStringList precintos;
};

// Filled by leo_respuesta and used by proceso_xml. The two flags tell whether the optional origin
// block and the consignee came; without them the fields they govern stay empty.
struct LineaLeida {
    bool hay_origen = false;
    QString descarga_origen, destino_final;
    // dep_id and dep_texto come from the same element: the number finds the customs office, the
    // text goes to the association.
    int tipo_trans = 0, tipo_mic = 0, nro_lin = 0, dep_id = 0;
    QString nro_mic, dep_texto, fch_arr;
    // dest_f_mer is read only when the row brings no destination of its own.
    QString pto_embar, dest_f_mer, nro_con_dna;
    bool hay_consignatario = false;
    QString consig, razon_social;
    int cod_doc = 0;
    double tot_bul = 0, bul_usa = 0, pes_bru = 0;
    QString desc, tip_bul;
    // The containers of the whole answer with their seals; contenedores_linea has just the numbers
    // that belong to this goods line.
    QList<ContenedorLeido> contenedores;
    QStringList contenedores_linea;
};

// Goes down from manifest to bill to line and stops at the first obstacle, with `error` as the
// ending that proceso_xml puts after the row's name. Existence and annulment are looked at before
// most values, so an annulled manifest is reported as such even if other elements are missing.
// After a false result `l` may be half filled and must not be used.
bool leo_respuesta(const TXmlDoc& xml, bool destino_en_fila, LineaLeida& l, QString& error)
{
    TLectorRespuesta r;
    // the ending of the error row
    auto termina = [&error](const QString& fin) {
        error = fin;
        return false;
    };
    // Takes the reason from the reader, so it has to be called right after the read that failed.
    auto mal_xml = [&] { return termina(QStringLiteral(", Error en XML: ") + r.motivo + QLatin1Char('.')); };
    const TXmlNodo raiz = xml.raiz();
    // a proxy or a web server in front of the service answers with a page of its own
    if (raiz.nombre_local().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        return termina(QStringLiteral(", Error en XML: la respuesta es una pagina HTML."));
    const TXmlNodo fm = xml_doy_hijo(raiz, QStringLiteral("FILA_MANIFIESTO"));
    // An answer with an empty root or an empty manifest row means that the service found nothing;
    // it is not treated as faulty XML.
    if (raiz.cantidad_hijos() == 0 || !fm || fm.cantidad_hijos() == 0)
        return termina(QStringLiteral(", No existe."));
    if (es_anulado(xml_doy_texto(fm, QStringLiteral("CGMICEst"))))
        return termina(QStringLiteral(",Manifiesto esta ANULADO."));
    const TXmlNodo fc = xml_doy_hijo(xml_doy_hijo(fm, QStringLiteral("CONOCIMIENTO")), QStringLiteral("FILA_CONOCIMIENTO"));
    if (!fc)
        return termina(QStringLiteral(", Conocimiento No existe."));
    if (es_anulado(xml_doy_texto(fc, QStringLiteral("CGConEst"))))
        return termina(QStringLiteral(", Conocimiento esta ANULADO."));
    const TXmlNodo fl =
        xml_doy_hijo(xml_doy_hijo(fc, QStringLiteral("LINEA_CONOCIMIENTO")), QStringLiteral("FILA_LINEA_CONOCIMIENTO"));
    if (!fl)
        return termina(QStringLiteral(", Linea No existe."));
    // The balance is the total less the packages used: 10 with 10 used leaves 0 and is refused.
    // The total is tested by itself as well, because proceso_xml divides by it.
    if (!r.real(fl, QStringLiteral("CGLinTotBul"), l.tot_bul) || !r.real(fl, QStringLiteral("CGLinBulUsa"), l.bul_usa))
        return mal_xml();
    // without packages on the line there is nothing to share the weight by
    if (l.tot_bul - l.bul_usa <= 0 || l.tot_bul <= 0)
        return termina(QStringLiteral(", No tiene saldo."));
    // Comes after the balance, so an annulled line without packages left is reported as having no
    // balance.
    if (es_anulado(xml_doy_texto(fl, QStringLiteral("CGLinEst"))))
        return termina(QStringLiteral(", Linea esta ANULADA."));

    // This block is optional: when it is missing, proceso_xml takes the places from the row or
    // from the port of the office.
    if (const TXmlNodo od = xml_doy_hijo(fm, QStringLiteral("ORIGEN_DEST"))) {
        l.hay_origen = true;
        l.descarga_origen = xml_doy_texto(od, QStringLiteral("DESCARGA"));
        l.destino_final = xml_doy_texto(od, QStringLiteral("DESTINO_FINAL"));
    }
    // The element has to be there, but it may be empty.
    if (!r.texto(fc, QStringLiteral("CGPtoEmbar"), l.pto_embar))
        return mal_xml();
    l.pto_embar = l.pto_embar.trimmed();
    // With a destination in the row this element is not required, so an answer that lacks it is
    // still accepted. proceso_xml chooses the destination by the same condition, and the two must
    // stay in step.
    if (!destino_en_fila) {
        if (!r.texto(fc, QStringLiteral("CGDestFMer"), l.dest_f_mer))
            return mal_xml();
        l.dest_f_mer = l.dest_f_mer.trimmed();
    }
    if (!r.texto(fl, QStringLiteral("CGDesc"), l.desc) || !r.texto(fl, QStringLiteral("CGLinTipBul"), l.tip_bul)
        || !r.real(fl, QStringLiteral("CGLinPesBru"), l.pes_bru))
        return mal_xml();
    // A bill without a consignee is accepted. The document type is demanded only when there is a
    // number for it to go with.
    l.consig = xml_doy_texto(fc, QStringLiteral("CGConConsig"));
    l.hay_consignatario = !l.consig.isEmpty();
    if (l.hay_consignatario) {
        if (!r.entero(fc, QStringLiteral("CGCodDoc"), l.cod_doc))
            return mal_xml();
        l.razon_social = xml_doy_texto(fc, QStringLiteral("CGRSocConsig"));
    }
    // The chain stops at the first read that fails, so the reason names that element.
    if (!r.entero(fm, QStringLiteral("CGTpoTrans"), l.tipo_trans) || !r.entero(fm, QStringLiteral("CGTpoMic"), l.tipo_mic)
        || !r.texto(fm, QStringLiteral("CGNroMic"), l.nro_mic) || !r.texto(fm, QStringLiteral("RGDepId"), l.dep_texto)
        || !r.texto(fm, QStringLiteral("CGFchArr"), l.fch_arr) || !r.texto(fc, QStringLiteral("CGNroConDNA"), l.nro_con_dna)
        || !r.entero(fl, QStringLiteral("CGNroLin"), l.nro_lin))
        return mal_xml();
    // Read a second time, now as a number: a text such as "0012" is kept as written for the
    // association, while the look-up of the office needs 12.
    if (!r.entero(fm, QStringLiteral("RGDepId"), l.dep_id))
        return mal_xml();

    // The containers hang from the root, not from the goods line, and each child is taken as one.
    if (const TXmlNodo cont = xml_doy_hijo(raiz, QStringLiteral("CONTENEDOR")))
        for (const TXmlNodo& k : cont.hijos()) {
            ContenedorLeido c;
            if (!r.texto(k, QStringLiteral("CGNroConte"), c.numero) || !r.texto(k, QStringLiteral("CGCodTamId"), c.tamano))
                return mal_xml();
            c.numero = c.numero.trimmed();
            c.tamano = c.tamano.trimmed();
            // The number is the key by which the declaration tells containers apart, so one
            // without it refuses the whole answer.
            if (c.numero.isEmpty())
                return termina(QStringLiteral(", Error en XML: contenedor sin numero."));
            // Either seal may come empty; agrego_contenedor_si_falta skips the blank ones.
            c.precintos << xml_doy_texto(k, QStringLiteral("CGConPrec1")) << xml_doy_texto(k, QStringLiteral("CGConPrec2"));
            l.contenedores << c;
        }
    for (const TXmlNodo& k : xml_doy_hijo(fl, QStringLiteral("LINEA_CONTENEDORES")).hijos())
        l.contenedores_linea << xml_doy_texto(k, QStringLiteral("CGNroConLin"));
    return true;
}

// The consignee of the line: a known client of that document, or a new one
// stored with the answer's company name.
void pongo_consignatario(__ds_linea& ln, const LineaLeida& l)
{
    // Cut to 12 characters before the search, so that a client is looked up and stored under the
    // same number that the line carries.
    ln.NDCons = l.consig.left(12).trimmed();
    ln.DTDCons = l.cod_doc;
    __cliente* cli = g::cliente_ds;
    if (!cli)
        return;
    // This is the shared client object: when the search fails it is initialised, so that no data
    // of an earlier client gets into the new one.
    if (!cli->cargo_numero(ln.DTDCons, ln.NDCons)) {
        cli->inicializo();
        // Without a company name nothing is stored, and the line takes the name that the
        // initialised object has.
        if (!l.razon_social.isEmpty()) {
            cli->nombre = l.razon_social.left(30).trimmed();
            cli->nro_doc = ln.NDCons;
            cli->tipo_doc = ln.DTDCons;
            (void)guardo(QStringLiteral("Generar VUVUZ por Manifiesto"), QStringLiteral("Consignatario"), [&] { cli->salvo(); });
        }
    }
    // For a known client the stored name is used, not the one in the answer.
    ln.NbCons = cli->nombre;
}

} // namespace

QString texto_linea_manifiesto(const QString& manifiesto, const QString& arribo, const QString& conoc,
                               const QString& linea)
{
    // The date is expected as yyyyMMdd. If it cannot be formatted, it is shown as it came, so that
    // the error row still tells the user what was entered.
    QString fecha = fecha_formateada(arribo, kFormatoFecha);
    if (fecha.isEmpty())
        fecha = arribo;
    return QStringLiteral("Manifiesto: ") + manifiesto + QStringLiteral(" Arribo: ") + fecha + QStringLiteral(" Conoc: ")
         + conoc + QStringLiteral(" Linea: ") + linea;
}

// ---------------------------------------------------------------- the dialog

Tds_frmGNManif::Tds_frmGNManif(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ds_frmGNManif"));
    setWindowTitle(QStringLiteral("Nuevo Manifiesto"));
    // The order matters: the layout places controls that must exist, and FormCreate fills them.
    creo_controles();
    creo_disposicion();
    FormCreate();
}

void Tds_frmGNManif::creo_controles()
{
    tipo_trans = control<QComboBox>(this, "tipo_trans");
    nro_manif = control<QLineEdit>(this, "nro_manif");
    nro_manif->setMaxLength(8);
    fecha = control<QLineEdit>(this, "fecha");
    campo_fecha(fecha, QStringLiteral("!00/00/0000;1;_"));
    nro_conoc = control<QLineEdit>(this, "nro_conoc");
    nro_conoc->setMaxLength(4);
    mayusculas(nro_conoc);
    linea = control<QLineEdit>(this, "linea");
    linea->setMaxLength(4);
    dep_entr = control<QComboBox>(this, "dep_entr");
    destino = control<QComboBox>(this, "destino");
    descarga = control<QComboBox>(this, "descarga");
    SpeedButton1 = control<QToolButton>(this, "SpeedButton1");
    SpeedButton2 = control<QToolButton>(this, "SpeedButton2");
    for (QToolButton* b : {SpeedButton1, SpeedButton2}) {
        b->setText(QStringLiteral("Nuevo"));
        b->setToolTip(QStringLiteral("Nuevo"));
        // Without a registered opener for choosing a place these buttons would have nothing to
        // open.
        if (!abridores().elijo_lugar)
            b->setEnabled(false);
    }
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    // This signal comes only from a choice by the user. Selecting a text from code, as
    // modifico_fila does, does not run the handler that rewrites the date.
    connect(tipo_trans, &QComboBox::activated, this, &Tds_frmGNManif::tipo_transChange);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tds_frmGNManif::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &Tds_frmGNManif::SpeedButton2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tds_frmGNManif::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    cuido_cambios(this, BitBtn1);
}

void Tds_frmGNManif::creo_disposicion()
{
    auto* v = new QVBoxLayout(this);
    auto* gr = new QGridLayout;
    int f = 0;
    // Adds one line to the grid and moves the shared counter `f` on, so the order of the calls
    // below is the order on screen. A third widget, if given, goes to its right.
    auto fila = [&](const char* texto, QWidget* w, QWidget* extra = nullptr) {
        gr->addWidget(etiqueta(this, QString::fromUtf8(texto), w), f, 0);
        gr->addWidget(w, f, 1);
        if (extra)
            gr->addWidget(extra, f, 2);
        ++f;
    };
    fila("&Tipo Transp.:", tipo_trans);
    fila("&Numero:", nro_manif);
    fila("&Fecha:", fecha);
    fila("&Conoc.:", nro_conoc);
    fila("&Linea:", linea);
    fila("&Recinto:", dep_entr);
    fila("&Destino:", destino, SpeedButton1);
    fila("D&escarga:", descarga, SpeedButton2);
    gr->setColumnStretch(1, 1);
    v->addLayout(gr);
    v->addSpacing(8);
    v->addLayout(fila_aceptar_cancelar(BitBtn1, BitBtn2));
    // each place button right after its list, so the keyboard reaches it too
    setTabOrder(tipo_trans, nro_manif);
    setTabOrder(nro_manif, fecha);
    setTabOrder(fecha, nro_conoc);
    setTabOrder(nro_conoc, linea);
    setTabOrder(linea, dep_entr);
    setTabOrder(dep_entr, destino);
    setTabOrder(destino, SpeedButton1);
    setTabOrder(SpeedButton1, descarga);
    setTabOrder(descarga, SpeedButton2);
    setTabOrder(SpeedButton2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    resize(420, sizeHint().height());
}

void Tds_frmGNManif::FormCreate()
{
    if (g::tipo_transporte_ds)
        g::tipo_transporte_ds->cargo_combo(tipo_trans);
    if (g::recintos_ds) {
        // Filled first and sorted afterwards; the remembered choice is selected later by its text,
        // so it does not depend on the position.
        g::recintos_ds->cargo_combo(dep_entr, 0, false);
        ordeno_combo(dep_entr);
    }
    marco_catalogo_vacio(tipo_trans, QStringLiteral("tipos de transporte"), QStringLiteral("TIPO_DOC"));
    marco_catalogo_vacio(dep_entr, QStringLiteral("recintos"), QStringLiteral("RECINTOS"));
    for (QComboBox* c : {destino, descarga})
        if (g::lugares) {
            g::lugares->cargo_combo(c);
            ordeno_combo(c);
        }
    // Has to follow the loading of the lists, since a text can be selected only among entries that
    // are already there.
    selecciono_combo_texto(leo_ini(QString(), kSeccion, kTipoTransp), tipo_trans);
    selecciono_combo_texto(leo_ini(QString(), kSeccion, kRecinto), dep_entr);
    fecha->setText(primero_de_enero());
}

void Tds_frmGNManif::cargo_form()
{
    linea->clear();
    nro_conoc->clear();
}

void Tds_frmGNManif::tipo_transChange()
{
    const int codigo = g::tipo_transporte_ds ? g::tipo_transporte_ds->doy_codigo(tipo_trans->currentText()) : 0;
    // Replaces whatever date was there: today for transport code 4, the first of January of this
    // year for any other type, including an unknown one, which gives code 0.
    fecha->setText(codigo == 4 ? QDate::currentDate().toString(kFormatoFecha) : primero_de_enero());
}

void Tds_frmGNManif::SpeedButton1Click()
{
    agrego_lugar(this, destino, {destino}, true);
}

void Tds_frmGNManif::SpeedButton2Click()
{
    agrego_lugar(this, descarga, {descarga}, true);
}

// Checks one field at a time, stops at the first bad one and accepts only when all have passed.
// Destination and discharge are not checked: proceso_xml has other sources for them when they are
// empty.
void Tds_frmGNManif::BitBtn1Click()
{
    if (nro_manif->text().trimmed().isEmpty())
        return rechazo_campo("Debe indicar numero de Manifiesto", nro_manif);
    if (!g::tipo_transporte_ds || g::tipo_transporte_ds->doy_codigo(tipo_trans->currentText()) == 0)
        return rechazo_campo("Debe seleccionar tipo de transporte", tipo_trans);
    // The whole text must match the format and be a real day: "31/02/2024" is refused.
    if (!QDate::fromString(fecha->text(), kFormatoFecha).isValid())
        return rechazo_campo("Fecha de Manifiesto invalida", fecha);
    if (nro_conoc->text().trimmed().isEmpty())
        return rechazo_campo("Debe indicar numero de Conocimiento", nro_conoc);
    bool ok = false;
    // The number serves only for this test; the row keeps the text as typed, so "0001" passes and
    // stays "0001".
    const int n = linea->text().trimmed().toInt(&ok);
    if (!ok || n == 0)
        return rechazo_campo("Debe indicar numero de Linea", linea);
    if (!g::recintos_ds || g::recintos_ds->doy_codigo(dep_entr->currentText()) == 0)
        return rechazo_campo("Debe indicar el codigo de Deposito", dep_entr);
    // Written only after every check, so a cancelled or refused dialog does not change the
    // remembered values.
    grabo_ini(QString(), kSeccion, kTipoTransp, tipo_trans->currentText());
    grabo_ini(QString(), kSeccion, kRecinto, dep_entr->currentText());
    accept();
}

// ---------------------------------------------------------------- the window

Tds_GenerarManif::Tds_GenerarManif(__ds_cabezal& ds, QWidget* parent)
    : TDsGenerar(ds, "ds_GenerarManif", QStringLiteral("Generar VUVUZ por Manifiesto"),
                 {QStringLiteral("Tipo Manif."), QStringLiteral("Manifiesto"), QStringLiteral("Arribo"),
                  QStringLiteral("Conoc."), QStringLiteral("Linea"), QStringLiteral("Deposito"),
                  QStringLiteral("Destino"), QStringLiteral("Descarga")},
                 parent)
{
    FormCreate();
}

void Tds_GenerarManif::FormCreate()
{
    barra->hide();
    resize(860, 520);
}

// Names, not codes, go into the type and premises columns; genero_fila looks the codes up again
// when the row is asked for.
void Tds_GenerarManif::paso_dialogo_a_fila(const Tds_frmGNManif& d, QTreeWidgetItem* fila, bool con_descarga)
{
    fila->setText(cTipo, d.tipo_trans->currentText());
    fila->setText(cManif, d.nro_manif->text().trimmed());
    fila->setText(cArribo, d.fecha->text());
    fila->setText(cConoc, d.nro_conoc->text().trimmed());
    fila->setText(cLinea, d.linea->text().trimmed());
    fila->setText(cDeposito, d.dep_entr->currentText());
    fila->setText(cDestino, d.destino->currentText());
    // modifico_fila passes false because it does not load the row's discharge place into the
    // dialog; copying the box would replace that place with one that the user never saw.
    if (con_descarga)
        fila->setText(cDescarga, d.descarga->currentText());
}

void Tds_GenerarManif::agrego_fila()
{
    Tds_frmGNManif d(this);
    d.cargo_form();
    if (d.exec() != QDialog::Accepted)
        return;
    // The row is made only after acceptance, so a cancelled dialog leaves no empty row in the
    // list.
    QTreeWidgetItem* f = agrego_fila_lista(QStringList(8, QString()));
    paso_dialogo_a_fila(d, f, true);
}

void Tds_GenerarManif::modifico_fila(QTreeWidgetItem* fila)
{
    // A new dialog starts with the remembered defaults, and the row's values are then put over
    // them.
    Tds_frmGNManif d(this);
    selecciono_combo_texto(fila->text(cTipo), d.tipo_trans);
    d.nro_manif->setText(fila->text(cManif));
    d.fecha->setText(fila->text(cArribo));
    d.nro_conoc->setText(fila->text(cConoc));
    d.linea->setText(fila->text(cLinea));
    selecciono_combo_texto(fila->text(cDeposito), d.dep_entr);
    selecciono_combo_texto(fila->text(cDestino), d.destino);
    if (d.exec() != QDialog::Accepted)
        return;
    paso_dialogo_a_fila(d, fila, false);
}

void Tds_GenerarManif::pego_lineas(const QStringList& lineas)
{
    for (const QString& l : lineas) {
        // The pasted order differs from that of the columns: manifest, type code, arrival, bill,
        // line, premises code, destination, discharge. With 1234|4|05/03/2024|77|2|12 the manifest
        // is 1234, the type is the name of code 4, the premises are those of code 12, and both
        // places come back empty.
        const QStringList k = campos_pegados_ds(l, true, 8);
        // A line without a type code is skipped without an error row.
        if (k.at(1).isEmpty())
            continue;
        // Codes become names, because the list holds names. A text that is not a number is looked
        // up as code 0.
        const QString tipo = g::tipo_transporte_ds ? g::tipo_transporte_ds->doy_nombre(k.at(1).toInt()) : QString();
        const QString depo = g::recintos_ds ? g::recintos_ds->doy_nombre(k.at(5).toInt()) : QString();
        agrego_fila_lista({tipo, k.at(0), k.at(2), k.at(3), k.at(4), depo, k.at(6), k.at(7)});
    }
}

void Tds_GenerarManif::empiezo_corrida()
{
    // The base calls this once per run, before the first row, so that a repeated run after
    // corrections does not add its lines to those of the run before.
    ds_.Inicializar();
}

QString Tds_GenerarManif::nombre_fila(QTreeWidgetItem* fila) const
{
    const QDate d = QDate::fromString(fila->text(cArribo), kFormatoFecha);
    // texto_linea_manifiesto expects yyyyMMdd, so a valid date is turned round first; an invalid
    // one goes as it stands, to be recognisable in the error row.
    return texto_linea_manifiesto(fila->text(cManif), d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : fila->text(cArribo),
                                  fila->text(cConoc), fila->text(cLinea));
}

// Turns the names and the date of the row back into the codes of the request. A row that fails
// these checks gets one error, the first found, and the declaration is left as it was.
void Tds_GenerarManif::genero_fila(QTreeWidgetItem* fila)
{
    const int tipo = g::tipo_transporte_ds ? g::tipo_transporte_ds->doy_codigo(fila->text(cTipo)) : 0;
    const QString manif = fila->text(cManif).trimmed();
    const QDate d = QDate::fromString(fila->text(cArribo).trimmed(), kFormatoFecha);
    const QString conoc = fila->text(cConoc).trimmed();
    const QString lin = fila->text(cLinea).trimmed();
    const int depo = g::recintos_ds ? g::recintos_ds->doy_codigo(fila->text(cDeposito)) : 0;
    // a row that cannot make a proper question is told, not asked
    QString falla;
    if (!d.isValid())
        falla = QStringLiteral(", Fecha de arribo invalida.");
    else if (tipo == 0)
        falla = QStringLiteral(", Tipo de transporte desconocido.");
    else if (depo == 0)
        falla = QStringLiteral(", Deposito desconocido.");
    if (!falla.isEmpty()) {
        agrego_error(nombre_fila(fila) + falla);
        return;
    }
    const QString arribo = d.toString(QStringLiteral("yyyyMMdd"));
    // The request carries the premises with at least four digits: 12 becomes "0012", and a longer
    // number is not cut.
    const QString deposito = QString::number(depo).rightJustified(4, QLatin1Char('0'));
    QString texto;
    if (pido(url_conocimiento(manif, deposito, arribo, conoc, lin, QString::number(tipo)), fila, texto))
        proceso_xml(texto, manif, fila->text(cDescarga).trimmed(), fila->text(cDestino).trimmed(), deposito, lin, conoc,
                    arribo);
    // Runs after proceso_xml, so the office of the row's premises replaces the one taken from the
    // answer. It also runs when the request failed or the answer was refused.
    if (g::recintos_ds)
        ds_.CodAdu = g::recintos_ds->doy_aduana(depo);
}

void Tds_GenerarManif::proceso_xml(const QString& texto, const QString& manifiesto, const QString& descarga,
                                   const QString& destino, const QString& deposito, const QString& linea,
                                   const QString& conoc, const QString& arribo)
{
    const QString p = texto_linea_manifiesto(manifiesto, arribo, conoc, linea);
    LineaLeida l;
    QString error;
    // The document is loaded and read in full before anything is appended. From here down to the
    // error row the declaration has not been touched.
    bool bien = xml.cargo_texto(texto);
    if (!bien)
        error = QStringLiteral(", Error en XML: ") + xml.motivo_rechazo(QStringLiteral("la respuesta no es XML")) + QLatin1Char('.');
    else
        bien = leo_respuesta(xml, !destino.isEmpty(), l, error);
    if (!bien) {
        agrego_error(p + error);
        return;
    }

    // places: the office's own port is that of the row's premises
    const int oficina = g::recintos_ds ? g::recintos_ds->doy_aduana(deposito.toInt()) : 0;
    // Empty for offices other than 1 and 14; the fallbacks below then leave the place empty too.
    const QString puerto = puerto_de_aduana(oficina);
    // From here on the line is part of the declaration. If a later step throws, generarClick
    // removes it again by its count of lines.
    __ds_linea* ln = ds_.lineas->Add();
    if (l.hay_origen) {
        registro_lugar_ds(l.descarga_origen);
        registro_lugar_ds(l.destino_final);
        // Besides being a provisional value, a port that is not empty makes the next block be
        // skipped.
        ln->PuerEmb = l.descarga_origen.isEmpty() ? puerto : l.descarga_origen;
        ln->PuerDestino = l.destino_final;
        ln->PuerDescarga = descarga;
        ln->PaisDestino = pais_de_lugar(ln->PuerDestino);
    }
    // Reached when the answer has no origin block, or when that block gives no discharge place and
    // the office has no port of its own. The row's places are then preferred to the office's port.
    if (ln->PuerEmb.isEmpty()) {
        ln->PuerDestino = destino.isEmpty() ? puerto : destino;
        ln->PuerDescarga = descarga.isEmpty() ? puerto : descarga;
        ln->PaisDestino = pais_de_lugar(ln->PuerDestino);
    }
    registro_lugar_ds(l.pto_embar);
    // The port of loading of the bill is the final value; the one set above served to choose
    // between the two blocks.
    ln->PuerEmb = l.pto_embar;
    // A destination in the row wins over that of the bill, which was not even read in that case.
    if (!destino.isEmpty())
        ln->PuerDestino = destino;
    else {
        registro_lugar_ds(l.dest_f_mer);
        ln->PuerDestino = l.dest_f_mer;
    }

    ln->Marcas = QStringLiteral("S/M - S/N");
    ln->Descripcion = l.desc.left(85).trimmed();
    ln->TpoBul = l.tip_bul;
    ln->CntBul = l.tot_bul - l.bul_usa;
    // The gross weight of the answer is for the whole line and is shared out by packages: with 10
    // in total, 4 used and 500 of weight, 6 remain and 6 * 500 / 10 gives 300. leo_respuesta has
    // already refused a total of zero.
    ln->PesBru = ln->CntBul * l.pes_bru / l.tot_bul;
    if (l.hay_consignatario)
        pongo_consignatario(*ln, l);
    ln->TipoReg = QStringLiteral("A");
    ln->estado = 0;

    // Ties the goods line to its manifest, bill and line, with the identifiers as the answer gives
    // them rather than as the row was typed.
    __ds_asociacion* a = ln->asociaciones->add();
    a->tipo_transporte = l.tipo_trans;
    a->tipo_manifiesto = l.tipo_mic;
    a->numero_manif = l.nro_mic.trimmed();
    a->cod_recinto = l.dep_texto.trimmed();
    a->arribo = l.fch_arr.trimmed();
    a->numero_conoc = l.nro_con_dna;
    a->numero_linea = l.nro_lin;
    a->cod_depo = QStringLiteral(" ");
    a->ano_mov = 0;
    a->nro_stock = 0;
    // Package count and weight are copies of the line's, so this must come after both have been
    // worked out.
    a->cant_bultos = ln->CntBul;
    a->bruto = ln->PesBru;
    a->tipo_reg = QStringLiteral("A");
    a->tipo = 0;
    a->estado = 0;

    // a manifest asked for twice (two of its lines) lists its containers
    // twice: the declaration keeps each number once
    for (const ContenedorLeido& k : l.contenedores)
        agrego_contenedor_si_falta(ds_, k.numero, k.tamano, k.precintos);
    // Must follow the loop above: only a number that the declaration already holds is linked to
    // the association, and one that the answer repeats is linked once.
    for (const QString& n : l.contenedores_linea)
        if (ds_.contenedores->esta_contenedor(n) && !a->contenedores->existe(n))
            agrego_contenedor_asoc(*a, n, 0, 0);

    // Drops the answer from the member document, which is shared by the rows; what was needed has
    // been copied into `l`.
    xml.cargo_texto(QString());
    ds_.TpoTmt = QStringLiteral("T");
    if (g::recintos_ds)
        ds_.CodAdu = g::recintos_ds->doy_aduana(l.dep_id);
}

} // namespace korvanda
