/*
 * Fetches one manifest's data from the courier's web service and stores its guides as waybills.
 * The dialog asks by the number in its text box, trims the answer to its XML with xml_de_velmora
 * and hands that to proceso_velmora. That function touches no widget: it reports through
 * callbacks, which the dialog ties to its list, its bar and the cancel check. Waybills are saved
 * one at a time through the caller's conocimiento object, so a run that stops early keeps what it
 * had stored. The caller has to set idManif before the dialog is shown.
 */
#include "frmVelmora.h"

#include "AnchosColumnas.h"
#include "ArchivoElegido.h"
#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "Funciones_Xml.h"
#include "HttpsClientX.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "XmlDoc.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace korvanda {

// Cuts at the first "<": an answer of three mark bytes followed by "<a/>" gives inicio 3 and comes
// out as "<a/>". With no "<" at all the result is empty, which proceso_velmora reports as an empty
// answer.
QByteArray xml_de_velmora(const QByteArray& respuesta)
{
    const qsizetype inicio = respuesta.indexOf('<');
    return inicio < 0 ? QByteArray() : respuesta.mid(inicio);
}

// False is returned just for an empty or unparseable document. A cancel or a failed look-up
// returns true, having already told its story through linea, so the caller shows no message about
// unreadable data. linea and avance are called without being tested and must hold a function; sigo
// may be empty.
bool proceso_velmora(const QByteArray& xml, int idManif, __conocimiento& conoc, QString& error,
                     const std::function<void(const QString&)>& linea, const std::function<void(int)>& avance,
                     const TAvanceTrabajo& sigo)
{
    TXmlDoc doc;
    if (xml.isEmpty() || !doc.cargo_bytes(xml)) {
        error = xml.isEmpty() ? QStringLiteral("La respuesta esta vacia") : doc.error();
        return false;
    }
    linea(QStringLiteral("Procesando XML"));
    const TXmlNodo raiz = doc.raiz();
    // Pieces is the base of the percentage, while the loop runs over the elements really present.
    // With Pieces at 8, the third guide gives 3 * 100 / 8 = 37.
    const int piezas = xml_doy_entero(raiz, QStringLiteral("Pieces"));
    const TXmlNodo guias = raiz.hijo(QStringLiteral("vManifiesto"));
    int hechas = 0;
    // a text longer than its column is stored cut: each one gets its line
    TAnotoRecortes anotador;
    // Without a vManifiesto element the list is empty, and the run ends with true and nothing
    // added.
    const QList<TXmlNodo> lista = guias ? guias.hijos() : QList<TXmlNodo>();
    for (const TXmlNodo& g : lista) {
        // hechas also counts the guides refused, already present or not saved, so the size minus
        // hechas is what was never reached: a cancel at 4 of 10 reports 6.
        if (sigo && !sigo(hechas, int(lista.size()))) {
            linea(QStringLiteral("Se canceló la descarga: ")
                  + cantidad_de(lista.size() - hechas, QStringLiteral("guía que faltaba no se agregó"),
                                QStringLiteral("guías que faltaban no se agregaron")));
            return true;
        }
        // the keys as they came: one that would read otherwise is refused,
        // the texts are kept as a text from outside is (xml_doy_texto)
        const QString numero = xml_doy_clave(g, QStringLiteral("nro_cliente"));
        const QString documento = xml_doy_clave(g, QStringLiteral("receptor_doc_nro"));
        const QString tarjeta = xml_doy_clave(g, QStringLiteral("receptor_tarjeta"));
        // The three keys are tested in turn, and the first one refused gives the reason; later
        // tests are skipped once rechazo has text.
        QString rechazo = caracter_no_aceptado(QStringLiteral("su número (nro_cliente)"), numero, "en un número");
        if (rechazo.isEmpty())
            rechazo = caracter_no_aceptado(QStringLiteral("el documento del destinatario (receptor_doc_nro)"), documento,
                                           "en un número");
        if (rechazo.isEmpty())
            rechazo = caracter_no_aceptado(QStringLiteral("la tarjeta (receptor_tarjeta)"), tarjeta, "en un número");
        if (!rechazo.isEmpty()) {
            linea(QStringLiteral("La guía %1 no se agrega: %2").arg(texto_de_fuera(recorte_valor(numero)), rechazo));
            ++hechas;
            if (piezas > 0)
                avance(hechas * 100 / piezas);
            continue;
        }
        int existente = 0;
        try {
            existente = conoc.existe_conocimiento(numero, idManif, 0);
        } catch (const std::exception& e) {
            // not knowing whether it is there, a second copy could be added:
            // the run stops here, what came before stays
            error_de_sistema(QStringLiteral("formVelmora"), QStringLiteral("Error al buscar la guía ") + numero, &e,
                             QString());
            linea(QStringLiteral("No se pudo buscar la guía %1 en el manifiesto: se detuvo la descarga").arg(numero));
            return true;
        }
        // A guide already in the manifest still counts as done, so repeating a download moves the
        // bar along without storing second copies.
        if (existente > 0) {
            linea(QStringLiteral("La guía %1 ya está en el manifiesto: no se agrega").arg(numero));
            ++hechas;
            if (piezas > 0)
                avance(hechas * 100 / piezas);
            continue;
        }
        // One conoc object serves all the guides, so it is reset before the next one's fields are
        // filled in.
        conoc.inicializo();
        conoc.numero = numero;
        linea(QStringLiteral("Procesando la guía:") + numero);
        conoc.manifiesto = idManif;
        conoc.tipo = 0;
        conoc.embarque = QStringLiteral("US MIA");
        conoc.descarga = QStringLiteral("UY MVD");
        conoc.Pais = 840;
        conoc.NombreCons = xml_doy_texto(g, QStringLiteral("receptor_nombre"));
        conoc.CodDocCons = 2;
        conoc.NumeroCons = documento;
        conoc.TelefonoCons = xml_doy_texto(g, QStringLiteral("receptor_telefono"));
        conoc.DireccionConsig = xml_doy_texto(g, QStringLiteral("receptor_direccion"));
        conoc.CorreoCons.clear();
        conoc.fechaNacimientoCons.clear();
        conoc.NombreRemitente = xml_doy_texto(g, QStringLiteral("remitente_nombre"));
        conoc.DirRemitente = xml_doy_texto(g, QStringLiteral("remitente_direccion"));
        conoc.TelRemitente = xml_doy_texto(g, QStringLiteral("remitente_telefono"));
        conoc.PesoBruto = xml_doy_real(g, QStringLiteral("peso"));
        conoc.Bultos = 1;
        conoc.TipoEnvio = 8;
        conoc.MonedaFOB = 840;
        conoc.ValorFOB = xml_doy_real(g, QStringLiteral("valor"));
        const QString mercaderia = xml_doy_texto(g, QStringLiteral("mercaderia"));
        __mercaderia* m = conoc.mercaderias->add();
        // The goods text is a four-character code, one separator and the description: "0123 Ropa"
        // gives "0123" and "Ropa". The separator is dropped whatever it is, and a text of five
        // characters or fewer leaves the description empty.
        m->tipoDeMercaderia = mercaderia.left(4);
        m->descripcion = mercaderia.mid(5);
        conoc.Descripcion = m->descripcion;
        __pago* p = conoc.pagos->add();
        p->formaDePago = xml_doy_texto(g, QStringLiteral("forma_de_pago"));
        p->emisor = xml_doy_texto(g, QStringLiteral("receptor_tarjeta_cod"));
        p->tarjeta = tarjeta;
        ++hechas;
        if (piezas > 0)
            avance(hechas * 100 / piezas);
        if (conoc.salvo() == 0) {
            linea(QStringLiteral("No se pudo grabar la guía ") + numero);
            // The result is dropped on purpose: cuts noted for a waybill that was not stored would
            // otherwise be listed under the next one.
            anotador.tomo();
        } else {
            for (const QString& r : describo_recortes(QStringLiteral("Guía ") + numero, anotador.tomo()))
                linea(r);
        }
    }
    return true;
}

// Both objects are held by reference and belong to the caller, so they must outlive the dialog.
TfrmVelmora::TfrmVelmora(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent)
    : QDialog(parent), manifiesto_(manifiesto), conoc_(conocimiento)
{
    setObjectName(QStringLiteral("TfrmVelmora"));
    setWindowTitle(QStringLiteral("Descargar de Velmora"));
    creo_controles();
    resize(560, 460);
}

void TfrmVelmora::creo_controles()
{
    txtManifiesto = control<QLineEdit>(this, "txtManifiesto");
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    btnBuscar->setDefault(true);
    lista = control<QTreeWidget>(this, "lista");
    lista->setRootIsDecorated(false);
    lista->setHeaderLabels({QStringLiteral("Acciones")});
    bar = control<QProgressBar>(this, "bar");
    // The range matches the percentages that proceso_velmora hands to avance.
    bar->setRange(0, 100);
    bar->setValue(0);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta(this, QStringLiteral("&Manifiesto: "), txtManifiesto));
    arriba->addWidget(txtManifiesto, 1);
    arriba->addWidget(btnBuscar);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(arriba);
    capa->addWidget(lista, 1);
    capa->addWidget(bar);
    setTabOrder(txtManifiesto, btnBuscar);
    setTabOrder(btnBuscar, lista);
    connect(btnBuscar, &QPushButton::clicked, this, &TfrmVelmora::btnBuscarClick);
}

// Loads the manifest on showing, not in the constructor, because idManif is assigned after
// construction. When it cannot be loaded the text box keeps what it had.
void TfrmVelmora::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (manifiesto_.cargo(idManif))
        txtManifiesto->setText(manifiesto_.numero_manif);
}

// The download and the saving run inside the button's click handler, so pending events are
// processed here to let the new line appear. User input is handled at that moment too.
void TfrmVelmora::agrego_linea(const QString& texto)
{
    QTreeWidgetItem* f = agrego_fila(lista, texto);
    lista->scrollToItem(f);
    lista->repaint();
    QApplication::processEvents();
}

void TfrmVelmora::btnBuscarClick()
{
    const QString numero = txtManifiesto->text().trimmed();
    if (numero.isEmpty()) {
        mensaje_error(QStringLiteral("Falta ingresar el manifiesto"));
        txtManifiesto->setFocus();
        return;
    }
    // Disabled before the first agrego_linea, whose event processing could otherwise let a second
    // click start another run inside this one. Each way out of the method enables it again.
    btnBuscar->setEnabled(false);
    agrego_linea(QStringLiteral("Obteniendo datos"));
    const QString url = servicio(QStringLiteral("http"), QStringLiteral("/ws/velmora.exe?manif=") + codifico_valor_url(numero));
    THttpsClient web;
    QByteArray respuesta;
    bool llego = false;
    QString motivo;
    {
        // The reason has to be read while espera still exists; the block then ends the wait before
        // any message box opens.
        TEsperaDescarga espera(this, QStringLiteral("los datos del manifiesto ") + numero);
        llego = espera.descargo(web, url, respuesta);
        motivo = espera.motivo(web);
    }
    if (!llego) {
        agrego_linea(QStringLiteral("No se obtuvieron los datos"));
        mensaje_error(QStringLiteral("No se pudieron obtener los datos del manifiesto ") + numero + QStringLiteral(".\n")
                      + motivo);
        btnBuscar->setEnabled(true);
        return;
    }
    QString error;
    bool ok = false;
    {
        // each waybill is stored here; Cancelar stops after one
        TEsperaTrabajo espera(this, QStringLiteral("Guardando las guías del manifiesto %1...").arg(numero));
        // The typed number decides what was asked of the service, but the waybills are stored in
        // manifest idManif.
        ok = proceso_velmora(
            xml_de_velmora(respuesta), idManif, conoc_, error, [this](const QString& t) { agrego_linea(t); },
            [this](int p) {
                bar->setValue(p);
                bar->repaint();
            },
            [&](int hechas, int total) { return espera.avance(hechas, total); });
    }
    if (!ok)
        mensaje_error(QStringLiteral("No se pudieron leer los datos del manifiesto ") + numero + QStringLiteral(".\n")
                      + respuesta_ilegible(error));
    btnBuscar->setEnabled(true);
}

} // namespace korvanda
