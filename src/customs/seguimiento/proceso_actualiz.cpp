/*
 * Downloads one manifest's waybill data as XML and brings the stored waybills and the manifest's
 * state into line with it. The window queues FormActivate when shown with a key set; that builds
 * the address, downloads, parses, and passes the root to actualizo_manifiesto_dna. The latter
 * decides row by row, counts each outcome in a TResultadoActualiz, and lastly lets
 * escribo_estado_manifiesto settle the manifest from those counts. FormActivate then turns the
 * counts into the text shown. The manifest and waybill objects are references shared with the
 * caller, so the manifest must be loaded before rows are applied.
 */
#include "proceso_actualiz.h"

#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "Funciones_Xml.h"
#include "HttpsClientX.h"
#include "cou_adeudos.h"
#include "cou_configuracion.h"
#include "cou_dae.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "Mensajes.h"
#include "respuesta_envio.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {
const char* const kModulo = "proceso_actualiz";

// The manifest's state after a download: numbered, and done (3) unless one
// of its waybills is still to send (2). Written when this run changed a
// waybill, and also when it changed none but finds every waybill of the
// manifest numbered while the manifest is not yet done, so that running the
// update again mends a manifest whose save was refused before. A refused save
// leaves the manifest in memory as it is stored.
void escribo_estado_manifiesto(__manifiesto& m, TResultadoActualiz& r)
{
    // Rows that were all skipped, for example because none had a valid number, prove nothing about
    // the manifest, so its state is left alone.
    if (r.actualizados == 0 && r.ya_numeradas == 0)
        return;
    bool a_enviar = true;
    // The state depends on this reading, so when it fails the manifest is flagged as not stored
    // and neither its memory nor its record is touched.
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Lectura de las guias del manifiesto"),
                [&] { a_enviar = m.tiene_guias_a_enviar(m.id); })) {
        r.manifiesto_no_guardado = true;
        return;
    }
    // a message still in process (5) is left for its re-query
    if (r.actualizados == 0 && (a_enviar || m.estado == 5 || (m.numerado && m.estado == 3)))
        return;
    // The fields are changed inside the guarded call, before the save can be refused, so the old
    // pair is kept here to put back afterwards.
    const bool numerado_antes = m.numerado;
    const int estado_antes = m.estado;
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Error al salvar el manifiesto ") + m.numero_manif, [&] {
            m.numerado = true;
            m.estado = a_enviar ? 2 : 3;
            m.salvo_respuesta();
        })) {
        m.numerado = numerado_antes;
        m.estado = estado_antes;
        r.manifiesto_no_guardado = true;
    }
}

} // namespace

QString clave_manifiesto_dna(const __manifiesto& m)
{
    // Short numbers are padded on the right: "AB123" becomes "AB123+++". One of eight characters
    // or more goes in whole, since nothing is cut.
    QString numero = m.numero_manif;
    if (numero.size() < 8)
        numero += QString(8 - numero.size(), QLatin1Char('+'));
    return QStringLiteral("4++,") + QString::number(m.tipo_manif) + QLatin1Char(',') + numero + QLatin1Char(',') +
           m.recinto + QLatin1Char(',') + fecha_manifiesto(m.arribo);
}

QString url_manifiesto_dna(const QString& clave, const QString& ruc)
{
    // The four commas leave three empty fields between the key and the agent's number. Listing ","
    // and "+" as excluded keeps the separators and the padding literal, while a space, for
    // instance, becomes %20.
    const QByteArray consulta = (clave + QStringLiteral(",,,,") + ruc).toUtf8().toPercentEncoding(",+-_.~");
    return QStringLiteral("http://") + doy_host_servicios() + QStringLiteral("/ws/afMicXml.Exe?") +
           QString::fromLatin1(consulta);
}

TResultadoActualiz actualizo_manifiesto_dna(const TXmlNodo& raiz, const QString& ruc, __manifiesto& m,
                                            __conocimiento& c,
                                            const std::function<void(const QString&, int, int)>& avance)
{
    // The two early returns below leave every count at zero and differ only in the flags, which is
    // how the caller tells a missing manifest row from a manifest without waybills.
    TResultadoActualiz r;
    const TXmlNodo fila_manifiesto = xml_doy_hijo(raiz, QStringLiteral("FILA_MANIFIESTO"));
    if (!fila_manifiesto)
        return r;
    r.hay_fila_manifiesto = true;
    const TXmlNodo conocimientos = xml_doy_hijo(fila_manifiesto, QStringLiteral("CONOCIMIENTO"));
    if (!conocimientos)
        return r;
    r.hay_conocimientos = true;

    const QList<TXmlNodo> filas = conocimientos.hijos();
    const int total = int(filas.size());
    for (int i = 0; i < total; ++i) {
        const TXmlNodo& fila = filas.at(i);
        // Skipped before any count or progress call. The position still includes these rows, so
        // the progress reported may jump over several at once.
        if (xml_doy_texto(fila, QStringLiteral("CGRucAgeCar")).trimmed() != ruc.trimmed())
            continue; // another agent's waybill
        const QString guia = xml_doy_texto(fila, QStringLiteral("CGNroCon")).trimmed();
        // Both conditions are needed for a row to give a number: a courier row marked "ANU" and a
        // row that is not "S" both take the reset branch further down.
        const bool vigente = xml_doy_texto(fila, QStringLiteral("CGCourier")).trimmed() == QLatin1String("S") &&
                             xml_doy_texto(fila, QStringLiteral("CGConEst")).trimmed() != QLatin1String("ANU");
        int nro_dna = 0;
        if (vigente) {
            // Checked before the waybill is looked up, so a row without a usable number never
            // reaches the database. Rows that reset a waybill skip this test because they need no
            // number.
            if (!numero_dna_valido(xml_doy_texto(fila, QStringLiteral("CGNroConDNA")), nro_dna)) {
                ++r.sin_numero;
                if (avance)
                    avance(guia, i + 1, total);
                continue;
            }
        }
        // An empty waybill number gives id 0 without a search and so ends up counted as outside
        // the manifest.
        const int id = guia.isEmpty() ? 0 : c.doy_id_conoc(m.id, guia, m.tipo_manif);
        // the header alone: its child rows stay as they are stored
        if (id <= 0 || !c.cargo(id, false, true)) {
            // not in this manifest: nothing to change, and nothing else may be saved in its place
            ++r.fuera_del_manifiesto;
            if (avance)
                avance(guia, i + 1, total);
            continue;
        }
        // what a message may have numbered is settled with the number stored,
        // and only by the number it owes
        std::optional<TAdeudo> debe;
        // If the pending number cannot be read, there is no telling whether this row may change
        // the waybill, so it is listed as not stored and the loop goes on with the next one.
        if (!guardo(QLatin1String(kModulo), QStringLiteral("Lectura de los numeros DNA pendientes"),
                    [&] { debe = doy_adeudo(TTipoAdeudo::guia, id); })) {
            r.no_guardadas << guia;
            if (avance)
                avance(guia, i + 1, total);
            continue;
        }
        // With 500 pending, a service number of 500 passes and 501 is reported as another number.
        // A pending entry with no number recorded accepts whatever the service gives. A row that
        // would reset the waybill is held back by any pending entry, with or without a number.
        if (debe && (!vigente || (!debe->numero.isEmpty() && debe->numero != QString::number(nro_dna)))) {
            if (vigente)
                r.otro_numero << QStringLiteral("%1 (pendiente: %2, servicio: %3)").arg(guia, debe->numero).arg(nro_dna);
            else
                r.adeudadas << nombre_adeudo(*debe);
            if (avance)
                avance(guia, i + 1, total);
            continue;
        }
        bool cambia = true;
        if (vigente) {
            // Only a waybill at 0 takes the service's number. One already numbered keeps what is
            // stored and is just counted, and that count is what allows the manifest's state to be
            // mended when nothing else changed.
            if (c.NumeroDNA == 0) {
                c.NumeroDNA = nro_dna;
                c.Numerado = true;
                c.estado = 3;
                c.operacion.clear();
                c.tipo_registro.clear();
            } else {
                cambia = false; // numbered already
                ++r.ya_numeradas;
            }
        } else {
            // The reset is saved and counted as an update even when the waybill already held these
            // values, so running the update again counts such rows again.
            c.NumeroDNA = 0;
            c.Numerado = false;
            c.estado = 0;
            c.operacion.clear();
            c.tipo_registro = QStringLiteral("A");
        }
        if (cambia) {
            // The pending entry is cancelled inside the save call, not after it, and only when one
            // was found above. A refused save adds the waybill to the list for the user and does
            // not stop the remaining rows.
            if (guardo_con_saldo(QLatin1String(kModulo), c, [&] {
                    if (debe)
                        cancelo_adeudo(TTipoAdeudo::guia, id);
                }))
                ++r.actualizados;
            else
                r.no_guardadas << guia;
        }
        if (avance)
            avance(guia, i + 1, total);
    }
    // Must come after the last row, because it relies on the final counts and asks which waybills
    // are still to send once their changes are stored.
    escribo_estado_manifiesto(m, r);
    return r;
}

// ---------------------------------------------------------------- the window

Tproceso_actualiz::Tproceso_actualiz(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent)
    : QDialog(parent), http(std::make_unique<THttpsClient>()), manifiesto_(manifiesto), conocimiento_(conocimiento)
{
    setObjectName(QStringLiteral("proceso_actualiz"));
    setWindowTitle(QStringLiteral("Actualizacion Manifiesto DNA"));
    resize(460, 200);
    auto* disposicion = new QVBoxLayout(this);
    status = new QLabel(QStringLiteral("Status..."), this);
    status->setObjectName(QStringLiteral("status"));
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->setMinimumHeight(90);
    disposicion->addWidget(status, 1);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setRange(0, 100);
    // Stays hidden until there are rows to process; the download itself reports no progress here.
    bar->setVisible(false);
    disposicion->addWidget(bar);
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("btnCerrar"));
    cerrar->setDefault(true);
    disposicion->addWidget(cerrar, 0, Qt::AlignRight);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    // the service is asked as any browser would
    http->Headers << QStringLiteral("Accept: text/html, */*");
}

Tproceso_actualiz::~Tproceso_actualiz() = default;

// The work is queued instead of called directly, so that showing the window finishes first and the
// download starts from the event loop. Without a key nothing is queued.
void Tproceso_actualiz::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!hecho_ && !clave.isEmpty())
        QMetaObject::invokeMethod(this, &Tproceso_actualiz::FormActivate, Qt::QueuedConnection);
}

// The update runs in the window's own thread, so the label is repainted at once and waiting events
// are handled; otherwise the text would not appear until the end. Clicks and keys are held back,
// not lost, so the window cannot be closed by the user from within this call.
void Tproceso_actualiz::estado(const QString& texto)
{
    status->setText(texto);
    status->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tproceso_actualiz::FormActivate()
{
    if (hecho_ || clave.isEmpty())
        return;
    // Set before the first call that handles events, so a second activation arriving meanwhile
    // returns at once. It is not cleared on failure: another attempt needs a new window.
    hecho_ = true;
    estado(QStringLiteral("Descargando Informacion de DNA...."));
    const QString ruc = g::configuracion->ruc;
    bool llego = false;
    QString motivo;
    {
        // The block ends the waiting object before any error box is shown, which is why the cause
        // is copied out of it while it still exists.
        TEsperaDescarga espera(this, QStringLiteral("los datos del manifiesto de DNA"));
        QByteArray bytes;
        llego = espera.descargo(*http, url_manifiesto_dna(clave, ruc), bytes);
        motivo = espera.motivo(*http);
    }
    if (!llego) {
        mensaje_error(QStringLiteral("No se pudieron obtener los datos del manifiesto.\n") + motivo);
        estado(QStringLiteral("Error al actualizar los datos!\n\n1) Verifique conectividad\n"
                              "2) Confirme que los datos del vuelo sean los correctos"));
        return;
    }
    estado(QStringLiteral("Cargando informacion recibida...."));
    const QByteArray& bytes = http->OutputBytes();
    // When the start of the answer declares its encoding, the raw bytes go to the parser so that
    // the declaration can be honoured. Otherwise the text already decoded by the client is parsed.
    const bool declarada = bytes.left(200).contains("encoding=");
    if (!(declarada ? xml.cargo_bytes(bytes) : xml.cargo_texto(http->OutputString()))) {
        mensaje_error(QStringLiteral("La informacion recibida no es un documento XML valido.\n")
                      + respuesta_ilegible(xml.error()));
        estado(QStringLiteral("No se pudo leer la informacion recibida. No se actualizo ningun conocimiento."));
        return;
    }
    const TXmlNodo raiz = xml.raiz();
    // A well-formed document with an empty root is taken as the service's way of saying it has no
    // such manifest, and nothing is changed.
    if (raiz.cantidad_hijos() == 0) {
        estado(QStringLiteral("Manifiesto no existe."));
        xml = TXmlDoc();
        return;
    }
    estado(QStringLiteral("Procesando informacion recibida...."));
    bar->setValue(0);
    bar->setVisible(true);
    // Loads only when the caller gave an id and another manifest is in memory. With id 0 the
    // manifest is used as it stands.
    if (id_manif > 0 && manifiesto_.id != id_manif && !manifiesto_.cargo(id_manif)) {
        bar->setVisible(false);
        estado(QStringLiteral("Manifiesto no existe."));
        return;
    }
    const TResultadoActualiz r =
        actualizo_manifiesto_dna(raiz, ruc, manifiesto_, conocimiento_, [this](const QString& guia, int hechas, int total) {
            status->setText(QStringLiteral("Conocimiento: ") + guia);
            avanzo_progreso(hechas, total, bar);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    // The parsed tree is released only now that all rows are applied; the report below uses
    // nothing but the counts and strings in the result.
    xml = TXmlDoc();
    bar->setVisible(false);
    // This outcome closes the window by itself, while the others leave it open with their text.
    if (!r.hay_fila_manifiesto) {
        estado(QStringLiteral("No se pudo obtener informacion"));
        accept();
        return;
    }
    if (!r.hay_conocimientos) {
        estado(QStringLiteral("No se pudo obtener informacion: la respuesta no trae conocimientos. "
                              "No se actualizo ningun conocimiento."));
        return;
    }
    QString texto = cantidad_de(r.actualizados, QStringLiteral("Se actualizo %1 conocimiento numerado...."),
                                QStringLiteral("Se actualizaron %1 concimientos numerados...."));
    if (r.sin_numero > 0)
        texto += cantidad_de(r.sin_numero, QStringLiteral("\nNo se cambio %1 conocimiento sin numero DNA valido."),
                             QStringLiteral("\nNo se cambiaron %1 conocimientos sin numero DNA valido."));
    if (r.fuera_del_manifiesto > 0)
        texto += cantidad_de(r.fuera_del_manifiesto,
                             QStringLiteral("\nNo se cambio %1 conocimiento que no esta en el manifiesto."),
                             QStringLiteral("\nNo se cambiaron %1 conocimientos que no estan en el manifiesto."));
    if (!r.no_guardadas.isEmpty())
        texto += cantidad_de(r.no_guardadas.size(), QStringLiteral("\nNo se pudo guardar %1 conocimiento"),
                             QStringLiteral("\nNo se pudieron guardar %1 conocimientos"))
                 + QStringLiteral(" (%1): vuelva a actualizar el manifiesto.").arg(r.no_guardadas.join(QStringLiteral(", ")));
    // The list fills %2 after cantidad_de has returned, so the count must already have replaced
    // %1: arg fills the lowest marker left.
    if (!r.otro_numero.isEmpty())
        texto += cantidad_de(r.otro_numero.size(),
                             QStringLiteral("\nNo se cambio %1 conocimiento que tiene pendiente otro numero DNA (%2): "
                                            "consultelo en Mensajes en Proceso."),
                             QStringLiteral("\nNo se cambiaron %1 conocimientos que tienen pendiente otro numero DNA (%2): "
                                            "consultelos en Mensajes en Proceso."))
                     .arg(r.otro_numero.join(QStringLiteral(", ")));
    if (!r.adeudadas.isEmpty())
        texto += cantidad_de(r.adeudadas.size(),
                             QStringLiteral("\nNo se cambio %1 conocimiento con un numero DNA pendiente (%2): consultelo "
                                            "en Mensajes en Proceso."),
                             QStringLiteral("\nNo se cambiaron %1 conocimientos con un numero DNA pendiente (%2): "
                                            "consultelos en Mensajes en Proceso."))
                     .arg(r.adeudadas.join(QStringLiteral(", ")));
    // Added last and independently of the waybill counts, since the waybills may be stored while
    // the manifest's own save was refused.
    if (r.manifiesto_no_guardado)
        texto += QStringLiteral("\nNo se pudo guardar el estado del manifiesto %1: vuelva a actualizar el manifiesto.")
                     .arg(manifiesto_.numero_manif);
    estado(texto);
}

} // namespace korvanda
