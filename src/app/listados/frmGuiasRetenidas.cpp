/*
 * Lists the entry manifests of a date range, asks the retention service about each ticked one and
 * gathers the answered waybills in a second list that can go to a spreadsheet. Each manifest is
 * loaded into the shared manif_, turned into a query by consulta_retenidas, downloaded, read by
 * leo_retenidas and added as rows, while its row image shows how far it got. The constructor only
 * builds the controls; cargoForm sets the dates and makes the first filling. The manifest,
 * shipment type and currency records are held by reference, so they must outlive the dialog, and
 * processing replaces the manifest loaded in the caller's record.
 */
#include "frmGuiasRetenidas.h"

#include "Controles.h"
#include "DBobj.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "ImagenesFilas.h"
#include "ListViewEx.h"
#include "PlanillaCalculo.h"
#include "QndQuery.h"
#include "XmlDoc.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "obj_Monedas.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {
// 0 waiting, 1 being asked, 2 done
const QList<QIcon>& imagenes_manif()
{
    // Built on the first call and then kept, because the style's icons need a running
    // QApplication, which does not exist yet while namespace-level statics are set up. The
    // position in the list is the state number, so a new state needs its icon at the same index.
    static const QList<QIcon> imagenes = [] {
        QStyle* s = QApplication::style();
        return QList<QIcon>{QIcon(), s->standardIcon(QStyle::SP_BrowserReload), s->standardIcon(QStyle::SP_DialogApplyButton)};
    }();
    return imagenes;
}

// The number is stored in the row first: pinto_imagen is given only the row and the icons, so it
// depends on the number already being there.
void fijo_estado(QTreeWidgetItem* f, int estado)
{
    fijo_imagen_fila(f, estado);
    pinto_imagen(f, imagenes_manif());
}

// A missing child gives an empty text instead of a failure, so callers can go straight on; toInt()
// on it, for instance, yields 0.
QString texto_hijo(const TXmlNodo& n, const char* nombre)
{
    const TXmlNodo h = n.hijo(QLatin1String(nombre));
    return h ? texto_de_fuera(h.texto().trimmed()) : QString();
}
} // namespace

// The values carry no names, so the service can tell them apart by position only: their order must
// not change, and an empty one still keeps its place between two commas. Each value is trimmed and
// encoded before the join, so the separators themselves stay plain commas.
QString consulta_retenidas(const __manifiesto& m, const QString& ruc)
{
    const QStringList valores{QString::number(m.tipo_transp), QString::number(m.tipo_manif), m.numero_manif, m.recinto,
                              m.arribo.toString(QStringLiteral("yyyyMMdd")), QStringLiteral("RETCOURIER"), ruc};
    QStringList codificados;
    for (const QString& v : valores)
        codificados << codifico_valor_url(v.trimmed());
    return codificados.join(QLatin1Char(','));
}

// Tells "could not be read" (false) from "read, but nothing retained" (true with no rows). The
// rows hold six cells, "Guia" to "Kilos Brutos"; btnProcesarClick puts flight and date in front of
// them.
bool leo_retenidas(const QByteArray& respuesta, __tipo_envio& tipos, Tmonedas& monedas, QList<QStringList>& filas,
                   QString* error)
{
    filas.clear();
    TXmlDoc doc;
    // An empty or blank body fails too, but with an empty error text, since the reader has no
    // reason to give for it; only a refused document brings motivo_rechazo().
    if (respuesta.trimmed().isEmpty() || !doc.cargo_bytes(respuesta)) {
        if (error)
            *error = respuesta.trimmed().isEmpty() ? QString() : doc.motivo_rechazo();
        return false;
    }
    // An answer without this element is a valid one with no retained waybills.
    const TXmlNodo conocimientos = doc.raiz().hijo(QStringLiteral("Conocimientos"));
    if (!conocimientos)
        return true;
    for (const TXmlNodo& c : conocimientos.hijos()) {
        // These start afresh for each waybill. The shipment types pile up over its lines, so
        // letters A and B give "(A) name / (B) name" in one cell, while value, currency and
        // packages are overwritten on each turn and end as those of the last line.
        QStringList tipos_envio;
        QString valor, moneda, bultos;
        const TXmlNodo lineas = c.hijo(QStringLiteral("Lineas"));
        // Without a "Lineas" element the loop runs over an empty list and the waybill still gets
        // its row.
        for (const TXmlNodo& l : lineas ? lineas.hijos() : QList<TXmlNodo>()) {
            const QString letra = texto_hijo(l, "CGTpoEnv");
            tipos_envio << QStringLiteral("(") + letra + QStringLiteral(") ") + tipos.doyNombrePorLetra(letra);
            valor = texto_hijo(l, "CGLinValDec");
            moneda = monedas.doy_nombre(texto_hijo(l, "CGMonValDec").toInt());
            bultos = texto_hijo(l, "CGLinTotBul");
        }
        // several lines share one cell, so the values stay under their headings
        filas << QStringList{texto_hijo(c, "CGNroCon"), tipos_envio.join(QStringLiteral(" / ")), numero_c_para_mostrar(valor),
                             moneda, numero_c_para_mostrar(bultos), numero_c_para_mostrar(texto_hijo(c, "PesoBruto"))};
    }
    return true;
}

TfrmGuiasRetenidas::TfrmGuiasRetenidas(__manifiesto& manifiesto, __tipo_envio& tipos, Tmonedas& monedas,
                                       const QString& ruc, QWidget* parent)
    : QDialog(parent), cons(std::make_unique<TQndQuery>(g::base_datos)), manif_(manifiesto), tipos_(tipos),
      monedas_(monedas), ruc_(ruc)
{
    setObjectName(QStringLiteral("TfrmGuiasRetenidas"));
    setWindowTitle(QStringLiteral("Guias Retenidas"));
    creo_controles();
    resize(1280, 560);
}

// Defined here and not in the header, because destroying the unique_ptr needs the full TQndQuery
// type, which the header only declares.
TfrmGuiasRetenidas::~TfrmGuiasRetenidas() = default;

void TfrmGuiasRetenidas::creo_controles()
{
    txtDesde = control<QDateEdit>(this, "txtDesde");
    txtHasta = control<QDateEdit>(this, "txtHasta");
    for (QDateEdit* e : {txtDesde, txtHasta}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    // Enter presses this button. "Procesar" and "Excel" have autoDefault turned off below, as
    // otherwise a dialog button that gets the focus would take Enter over.
    btnBuscar->setDefault(true);
    listaManif = control<QTreeWidget>(this, "listaManif");
    listaManif->setRootIsDecorated(false);
    listaManif->setAllColumnsShowFocus(true);
    listaManif->setHeaderLabels({QStringLiteral("Vuelo"), QStringLiteral("Fecha")});
    listaManif->setColumnWidth(0, 130);
    listaManif->setContextMenuPolicy(Qt::CustomContextMenu);
    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("popup"));
    connect(popup->addAction(QStringLiteral("Marcar Todos")), &QAction::triggered, this, [this] { marcar(true); });
    connect(popup->addAction(QStringLiteral("Desmarcar Todos")), &QAction::triggered, this, [this] { marcar(false); });
    // The position arrives in viewport coordinates, below the header, so it is mapped through the
    // viewport and not through the list itself.
    connect(listaManif, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup->popup(listaManif->viewport()->mapToGlobal(p)); });
    listaGuias = control<QTreeWidget>(this, "listaGuias");
    listaGuias->setRootIsDecorated(false);
    listaGuias->setAllColumnsShowFocus(true);
    listaGuias->setAlternatingRowColors(true);
    listaGuias->setHeaderLabels({QStringLiteral("Vuelo"), QStringLiteral("Fecha"), QStringLiteral("Guia"),
                                 QStringLiteral("Tipo de Envio"), QStringLiteral("Valor"), QStringLiteral("Moneda"),
                                 QStringLiteral("Bultos"), QStringLiteral("Kilos Brutos")});
    // One width for each of the eight headings above; adding a column means changing the labels,
    // this array, the loop limit and the right-aligned columns here and in btnProcesarClick.
    const int anchos[] = {90, 80, 120, 250, 80, 150, 60, 90};
    for (int i = 0; i < 8; ++i)
        listaGuias->setColumnWidth(i, anchos[i]);
    for (int c : {4, 6, 7})
        listaGuias->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    btnProcesar = control<QPushButton>(this, "btnProcesar", QStringLiteral("&Procesar"));
    btnExcel = control<QPushButton>(this, "btnExcel", QStringLiteral("&Excel"));
    for (QPushButton* b : {btnProcesar, btnExcel})
        b->setAutoDefault(false);

    auto* fechas = new QHBoxLayout;
    fechas->addWidget(etiqueta(this, QStringLiteral("&Desde: "), txtDesde));
    fechas->addWidget(txtDesde);
    fechas->addWidget(etiqueta(this, QStringLiteral("&Hasta: "), txtHasta));
    fechas->addWidget(txtHasta);
    fechas->addWidget(btnBuscar);
    fechas->addStretch(1);
    auto* izquierda = new QWidget(this);
    auto* ci = new QVBoxLayout(izquierda);
    ci->setContentsMargins(0, 0, 0, 0);
    ci->addWidget(listaManif);
    auto* partido = new QSplitter(this);
    partido->addWidget(izquierda);
    partido->addWidget(listaGuias);
    // Extra width goes to the waybill list, as the manifest side keeps a stretch factor of 0.
    partido->setStretchFactor(1, 1);
    partido->setSizes({260, 820});
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(btnProcesar);
    botones->addWidget(btnExcel);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(fechas);
    capa->addWidget(partido, 1);
    capa->addLayout(botones);
    setTabOrder(txtDesde, txtHasta);
    setTabOrder(txtHasta, btnBuscar);
    setTabOrder(btnBuscar, listaManif);
    setTabOrder(listaManif, listaGuias);
    setTabOrder(listaGuias, btnProcesar);
    setTabOrder(btnProcesar, btnExcel);
    connect(btnBuscar, &QPushButton::clicked, this, &TfrmGuiasRetenidas::listoManifiestos);
    connect(btnProcesar, &QPushButton::clicked, this, &TfrmGuiasRetenidas::btnProcesarClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmGuiasRetenidas::btnExcelClick);
}

// To be called once the dialog is built, as the constructor leaves the manifest list empty. It
// shows the last 30 days up to today.
void TfrmGuiasRetenidas::cargoForm()
{
    txtDesde->setDate(QDate::currentDate().addDays(-30));
    txtHasta->setDate(QDate::currentDate());
    listoManifiestos();
}

// Both ends of the range count. Dates are compared as "yyyyMMdd" texts, which sort like the dates
// themselves: "20240131" comes before "20240201". Refilling drops all ticks and states but leaves
// the waybills already gathered.
void TfrmGuiasRetenidas::listoManifiestos()
{
    listaManif->clear();
    // NULL is tested on its own because in SQL "archivado=0" is not true for a NULL, and those
    // manifests would drop out of the list.
    abro_consulta(*cons, {QStringLiteral("select * from MANIFIESTOS"), QStringLiteral("where tipo_manif=0"),
                          QStringLiteral("and (archivado=0 or archivado is NULL)"),
                          QStringLiteral("and fecha >=") + cons->StrQuoted(txtDesde->date().toString(QStringLiteral("yyyyMMdd"))),
                          QStringLiteral("and fecha <=") + cons->StrQuoted(txtHasta->date().toString(QStringLiteral("yyyyMMdd"))),
                          QStringLiteral("order by fecha desc, numero_manif")});
    for (; !cons->Eof(); cons->Next()) {
        QTreeWidgetItem* f = agrego_fila(listaManif, cons->FieldByName(QStringLiteral("numero_manif")).AsString(),
                                         {fecha_formateada(cons->FieldByName(QStringLiteral("fecha")).AsString(),
                                                           QStringLiteral("dd/MM/yyyy"))},
                                         0, cons->FieldByName(QStringLiteral("id")).AsInteger());
        // Setting a state is what makes Qt draw the check box. The row id given above is what
        // btnProcesarClick later loads the manifest by.
        f->setCheckState(0, Qt::Unchecked);
        fijo_estado(f, 0);
    }
    cons->Close();
}

// Also puts each row back to waiting, so marks of an earlier run disappear.
void TfrmGuiasRetenidas::marcar(bool si)
{
    for (int i = 0; i < listaManif->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = listaManif->topLevelItem(i);
        f->setCheckState(0, si ? Qt::Checked : Qt::Unchecked);
        fijo_estado(f, 0);
    }
}

void TfrmGuiasRetenidas::btnProcesarClick()
{
    if (listaManif->topLevelItemCount() == 0) {
        mensaje_informacion(QStringLiteral("Proceso finalizado"));
        return;
    }
    THttpsClient web;
    int total = 0, hechas = 0;
    // Counted beforehand because the progress needs the total from the first step on.
    for (int i = 0; i < listaManif->topLevelItemCount(); ++i)
        total += listaManif->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
    TEsperaDescarga espera(this, QStringLiteral("las guias retenidas"));
    for (int i = 0; i < listaManif->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = listaManif->topLevelItem(i);
        if (f->checkState(0) != Qt::Checked)
            continue;
        // Passes the number already finished, then adds one: three ticked manifests report 0, 1
        // and 2 of 3.
        espera.avance(hechas++, total);
        fijo_estado(f, 1);
        // Lets the "being asked" icon reach the screen before the download begins.
        repaint();
        QApplication::processEvents();
        // From here on the query, the messages and the new rows all read manif_, so it has to hold
        // this row's manifest until the turn ends.
        if (!manif_.cargo(id_fila(f)))
            continue;
        QByteArray respuesta;
        // the manifests asked so far keep their rows; this one and the rest
        // wait for the next "Procesar"
        if (!espera.descargo(web, servicio(QStringLiteral("http"), QStringLiteral("/ws/axwscamic.exe?") + consulta_retenidas(manif_, ruc_)),
                             respuesta)) {
            // The row returns to waiting and the wait window is closed before the message box
            // opens.
            fijo_estado(f, 0);
            espera.cierro();
            mensaje_error(QStringLiteral("No se pudieron obtener las guias retenidas del manifiesto ") + manif_.numero_manif
                          + QStringLiteral(".\n") + espera.motivo(web));
            return;
        }
        // The answer is read into a local list first, so an unreadable one adds no rows to
        // listaGuias.
        QList<QStringList> filas;
        QString ilegible;
        if (!leo_retenidas(respuesta, tipos_, monedas_, filas, &ilegible)) {
            fijo_estado(f, 0);
            espera.cierro();
            mensaje_error(QStringLiteral("No se pudieron leer las guias retenidas del manifiesto ") + manif_.numero_manif
                          + QStringLiteral(".\n") + respuesta_ilegible(ilegible));
            return;
        }
        const QString fecha = manif_.arribo.toString(QStringLiteral("dd/MM/yyyy"));
        for (const QStringList& celdas : filas) {
            // Number, date and the six cells of leo_retenidas fill the eight columns. Inside this
            // loop g is the row and hides the namespace g used in the constructor.
            QTreeWidgetItem* g = agrego_fila(listaGuias, manif_.numero_manif, QStringList{fecha} + celdas);
            for (int c : {4, 6, 7})
                g->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Also reached when the answer held no waybills: done means asked and read, not that
        // something was found.
        fijo_estado(f, 2);
    }
    espera.cierro();
    mensaje_informacion(QStringLiteral("Proceso finalizado"));
}

// Takes the rows from the list as it stands, without asking the service again.
void TfrmGuiasRetenidas::btnExcelClick()
{
    TCeldas celdas;
    celdas.CargoXListView(listaGuias);
    celdas.MuestroPlanilla();
}

} // namespace korvanda
