/*
 * Lists the consignees of a manifest and checks each marked one with customs: identity document
 * queried or registered, or the number of parcels of the current year counted. The rows come from
 * the database through leo_consignatarios, and after that the list itself is the working data: the
 * send loops read name, document, date and address from its columns and write the outcome back
 * into the information column and the row's image. An identity check goes through local tests, a
 * signed message, the relay and aplico_respuesta_cedula, which stores a confirmed validation.
 * cargoForm must run first, because it sets the manifest that reloading the list uses. The
 * remaining actions correct a row, search by waybill number and export the list.
 */
#include "frmValidarDoc.h"

#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "ImagenesFilas.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "UtilSoapDNA.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_dae.h"
#include "cou_manifiesto.h"
#include "formModDatos.h"
#include "respuesta_envio.h"
#include "obj_planillaCalculo.h"
#include "x509cert.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

const char* const kModulo = "frmValidarDoc";

// Drops dashes, dots and outer blanks: "1.234.567-8" becomes "12345678". The message to customs
// carries this form, while the rows and the waybills keep the document as it was typed.
QString sin_separadores(const QString& documento)
{
    QString t = documento;
    t.remove(QLatin1Char('-'));
    t.remove(QLatin1Char('.'));
    return t.trimmed();
}

// Reads back the format listoConsignatario writes into the date column. An empty or malformed text
// gives an invalid date, which envio_documentos takes as a missing birth date.
QDate fecha_fila(const QString& texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// ---------------------------------------------------------------- rules

QList<TConsignatario> leo_consignatarios(int idManif, bool todos, __conocimiento& c)
{
    QList<TConsignatario> filas;
    {
        TQndQuery q(g::base_datos);
        QStringList sql{QStringLiteral("select c.id, c.numero, c.NumeroCons, c.codDocCons, c.NombreCons, "
                                       "c.direccionConsig, c.fechaNacimientoCons, m.fecha"),
                        QStringLiteral("from CONOCIMIENTOS c, MANIFIESTOS m "),
                        QStringLiteral("where manifiesto = ") + QString::number(idManif),
                        QStringLiteral("and m.id = c.manifiesto")};
        if (!todos)
            // waybills stored before the column existed hold NULL: not validated either
            sql << QStringLiteral("and coalesce(validoFecha, 0) = 0");
        sql << QStringLiteral("order by NumeroCons");
        abro_consulta(q, sql);
        for (; !q.Eof(); q.Next()) {
            TConsignatario t;
            t.id = q.FieldByName(QStringLiteral("id")).AsInteger();
            t.numero = q.FieldByName(QStringLiteral("numero")).AsString();
            t.documento = q.FieldByName(QStringLiteral("NumeroCons")).AsString();
            t.cod_doc = q.FieldByName(QStringLiteral("codDocCons")).AsInteger();
            t.nombre = q.FieldByName(QStringLiteral("NombreCons")).AsString();
            t.direccion = q.FieldByName(QStringLiteral("direccionConsig")).AsString();
            t.nacimiento = q.FieldByName(QStringLiteral("fechaNacimientoCons")).AsString();
            // A blank or non-numeric manifest date becomes 0 instead of failing.
            t.fecha_manifiesto = q.FieldByName(QStringLiteral("fecha")).AsString().trimmed().toInt();
            filas << t;
        }
    }
    if (todos)
        return filas;
    // a consignee already validated on another waybill needs no check
    const QSet<QString> validadas = c.cedulasValidadasDelManifiesto(idManif);
    QList<TConsignatario> r;
    // Only rows with document code 2 can be dropped here. The key joins name, document and birth
    // date, so the same document with another name or date stays in the list and is checked again.
    for (const TConsignatario& t : filas)
        if (t.cod_doc != 2 || !validadas.contains(__conocimiento::clave_cedula(t.nombre, t.documento, t.nacimiento)))
            r << t;
    return r;
}

// Returns the message as unsigned lines, with the single Objeto between the opening and closing
// that abro_dae and cierro_dae write. The birth date goes as yyyy-MM-dd, so 5 March 1985 is sent
// as 1985-03-05, unlike the form shown in the list. The caller must check that the date is valid
// first, since an invalid one would be written as an empty text.
QStringList mensaje_documento_identidad(const QString& ruc, const QString& documento, const QString& nombre,
                                        const QString& direccion, const QDate& nacimiento, const QString& operacion)
{
    QStringList dae;
    TCabezalDae cabezal;
    cabezal.IdDocumento = ruc;
    cabezal.FechaHora = QDateTime::currentDateTime();
    cabezal.CodigoIntercambio = QStringLiteral("WS_DOC_IDENTIDAD");
    cabezal.declaracion = true;
    abro_dae(dae, cabezal);
    dae << QStringLiteral("<Objeto>") << linea_xml(QStringLiteral("NumeroDocumento"), documento)
        << linea_xml(QStringLiteral("Nombre"), nombre) << linea_xml(QStringLiteral("Direccion"), direccion)
        << linea_xml(QStringLiteral("Nacimiento"), nacimiento.toString(QStringLiteral("yyyy-MM-dd")))
        << linea_xml(QStringLiteral("TipoOperacion"), operacion) << QStringLiteral("</Objeto>");
    cierro_dae(dae);
    return dae;
}

// Turns an answer from customs into the text and image of the row, and stores the validation when
// the code is DI00. An empty or unreadable answer, or one without valid entries, changes nothing
// in the database and returns only a text, with the other fields of the result at their defaults.
// Should there be several entries, the last one decides what is returned.
TResultadoCedula aplico_respuesta_cedula(const QString& respuesta, bool alta, const QString& documento,
                                         const QString& nombre, const QDate& nacimiento, __conocimiento& c,
                                         __cliente& cliente)
{
    TResultadoCedula r;
    TXmlDoc xml;
    if (respuesta.trimmed().isEmpty() || !xml.cargo_texto(respuesta)) {
        r.informacion = QStringLiteral("Error en SOAP - No se pudo obtener respuesta de DNA");
        return r;
    }
    // one identity document per message
    const TRespuestasDna respuestas = leo_respuestas(xml.raiz(), 1);
    if (!respuestas.valida) {
        r.informacion = respuestas.rechazo.isEmpty() ? QStringLiteral("La respuesta de DNA no trae Respuestas: no se cambio nada")
                                                     : respuestas.rechazo + QStringLiteral(": no se cambió nada");
        return r;
    }
    for (const TRespuestaDna& e : respuestas.entradas) {
        if (e.Codigo == QLatin1String("DI00")) {
            // the client and its waybills are validated together or not at all
            const bool guardado = guardo(QLatin1String(kModulo), QStringLiteral("Error al marcar la cedula validada"), [&] {
                TTransaccion transaccion(g::base_datos);
                // Only a registration marks the client record too. It is marked under the document
                // as typed and again under the bare digits when the two differ, so a client stored
                // either way is found: "1.234.567-8" and then "12345678". A plain query marks only
                // the waybills.
                if (alta) {
                    cliente.seteoValidarCedula(documento);
                    const QString digitos = sin_separadores(documento);
                    if (digitos != documento)
                        cliente.seteoValidarCedula(digitos);
                }
                // The date is passed as yyyyMMdd, the form in which leo_consignatarios reads it
                // from the waybills. The commit has to stay last, so that a failure in any earlier
                // step leaves neither the client nor the waybills marked.
                c.seteoGuiasCedulaValidada(nombre, documento, nacimiento.toString(QStringLiteral("yyyyMMdd")));
                transaccion.commit();
            });
            // Customs has accepted the document at this point even if the local save failed. The
            // row then gets the text for that case and is not confirmed, so the user does not take
            // the validation as stored.
            r.informacion = guardado ? e.Descripcion + QStringLiteral(" - ") + e.Ayuda
                                     : QString::fromLatin1(alta ? TEXTO_ALTA_CEDULA_NO_GUARDADA : TEXTO_CEDULA_NO_GUARDADA);
            r.imagen = guardado ? 1 : 2;
            r.confirmada = guardado;
        } else {
            r.informacion = e.Descripcion + QStringLiteral(" - ") + (alta ? e.Ayuda : e.Detalle);
            r.imagen = 2;
            r.confirmada = false;
        }
    }
    return r;
}

// Returns true only when cantidad holds a real count; otherwise motivo tells why. The answer comes
// as text, and one too large for an int, such as 99999999999, fails the conversion and is reported
// as unreadable instead of being stored as 0.
bool consulto_encomiendas(const QString& documento, int ano, int& cantidad, QString& motivo, TEsperaDescarga* espera)
{
    QString texto;
    if (!doy_cantidad_encomiendas(documento, QString::number(ano), texto, &motivo, espera))
        return false;
    bool ok = false;
    cantidad = texto.toInt(&ok);
    if (!ok)
        motivo = respuesta_ilegible(QStringLiteral("cantidad fuera de rango"));
    return ok;
}

// ---------------------------------------------------------------- the window

TfrmValidarDoc::TfrmValidarDoc(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent)
    : QDialog(parent), pag(std::make_unique<THttpsClient>()), manifiesto_(manifiesto), conocimiento_(conocimiento)
{
    setObjectName(QStringLiteral("frmValidarDoc"));
    setWindowTitle(QStringLiteral("Chequeos consignatarios"));
    resize(1320, 620);
    auto* disposicion = new QVBoxLayout(this);
    // The order matters: the buttons and the list add themselves to the layout created just above,
    // from top to bottom, and the menu connects to lista, which must exist by then.
    creo_botones();
    creo_lista();
    creo_menu();
    (void)disposicion;
}

// Destroying the unique_ptr pag needs the complete THttpsClient type, which is known in this file.
TfrmValidarDoc::~TfrmValidarDoc() = default;

void TfrmValidarDoc::creo_botones()
{
    auto* disposicion = static_cast<QVBoxLayout*>(layout());
    auto* botones = new QHBoxLayout;
    auto boton = [&](const char* nombre, const QString& texto, QStyle::StandardPixmap icono) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(nombre));
        b->setText(texto);
        b->setIcon(style()->standardIcon(icono));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        botones->addWidget(b);
        return b;
    };
    btnValidarDoc = boton("btnValidarDoc", QStringLiteral("Validar Documentos"), QStyle::SP_DialogApplyButton);
    btnAltaDoc = boton("btnAltaDoc", QStringLiteral("Dar Alta el Documento"), QStyle::SP_FileDialogNewFolder);
    btnEncomiendas = boton("btnEncomiendas", QStringLiteral("Cantidad de Encomiendas"), QStyle::SP_FileDialogInfoView);
    btnVerTodas = boton("btnVerTodas", QStringLiteral("Cargar todas las guias"), QStyle::SP_BrowserReload);
    botones->addStretch();
    disposicion->addLayout(botones);

    auto* busqueda = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("&Buscar conocimiento: "), this);
    txtBuscar = new QLineEdit(this);
    txtBuscar->setObjectName(QStringLiteral("txtBuscar"));
    txtBuscar->setMaximumWidth(220);
    etiqueta->setBuddy(txtBuscar);
    btnBuscar = new QToolButton(this);
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    btnBuscar->setText(QStringLiteral("Buscar"));
    busqueda->addWidget(etiqueta);
    busqueda->addWidget(txtBuscar);
    busqueda->addWidget(btnBuscar);
    busqueda->addStretch();
    disposicion->addLayout(busqueda);

    connect(btnValidarDoc, &QToolButton::clicked, this, [this] { btnValidarDocClick(); });
    connect(btnAltaDoc, &QToolButton::clicked, this, [this] { btnAltaDocClick(); });
    connect(btnEncomiendas, &QToolButton::clicked, this, [this] { btnEncomiendasClick(); });
    connect(btnVerTodas, &QToolButton::clicked, this, [this] { btnVerTodasClick(); });
    connect(btnBuscar, &QToolButton::clicked, this, [this] { btnBuscarClick(); });
    connect(txtBuscar, &QLineEdit::returnPressed, this, [this] { btnBuscarClick(); });
    // The filter lets the window see the search box lose the focus, which is when the search
    // starts over.
    txtBuscar->installEventFilter(this);
}

void TfrmValidarDoc::creo_lista()
{
    lista = new TListViewEx(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels({QStringLiteral("Conocimiento"), QStringLiteral("Nombre"), QStringLiteral("Documento"),
                            QStringLiteral("Fecha Nacimiento"), QStringLiteral("Direccion"), QStringLiteral("Información")});
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setAlternatingRowColors(true);
    lista->setColumnWidth(colConsGuia, 200);
    lista->setColumnWidth(colConsNombre, 290);
    lista->setColumnWidth(colConsDocumento, 100);
    lista->setColumnWidth(colConsNacimiento, 110);
    lista->setColumnWidth(colConsDireccion, 290);
    lista->header()->setStretchLastSection(true);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    static_cast<QVBoxLayout*>(layout())->addWidget(lista, 1);
    // A double click does the same as "Modificar" in the context menu.
    connect(lista, &QTreeWidget::itemDoubleClicked, this, [this] { IngresarFecha1Click(); });
}

void TfrmValidarDoc::creo_menu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Marcartodos1 = PopupMenu1->addAction(QStringLiteral("Marcar todos"));
    Marcartodos1->setObjectName(QStringLiteral("Marcartodos1"));
    Desmarcartodos1 = PopupMenu1->addAction(QStringLiteral("Desmarcar todos"));
    Desmarcartodos1->setObjectName(QStringLiteral("Desmarcartodos1"));
    IngresarFecha1 = PopupMenu1->addAction(QStringLiteral("Modificar"));
    IngresarFecha1->setObjectName(QStringLiteral("IngresarFecha1"));
    Excel1 = PopupMenu1->addAction(QStringLiteral("Excel"));
    Excel1->setObjectName(QStringLiteral("Excel1"));
    connect(Marcartodos1, &QAction::triggered, this, [this] { Marcartodos1Click(); });
    connect(Desmarcartodos1, &QAction::triggered, this, [this] { Desmarcartodos1Click(); });
    connect(IngresarFecha1, &QAction::triggered, this, [this] { IngresarFecha1Click(); });
    connect(Excel1, &QAction::triggered, this, [this] { Excel1Click(); });
    // For a scrolling view the requested point is relative to the viewport, not to the list with
    // its header, so it is mapped from there.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(lista->viewport()->mapToGlobal(p)); });
}

// The event is always handed on to QDialog, so the edit still handles its own loss of focus.
// Clicking "Buscar" does not reset the search, because a tool button takes no focus from a click
// by default.
bool TfrmValidarDoc::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == txtBuscar && evento->type() == QEvent::FocusOut)
        txtBuscarExit();
    return QDialog::eventFilter(objeto, evento);
}

// Keeps the manifest for "Cargar todas las guias", lists only the waybills still to be validated
// and puts the search back at the first row.
void TfrmValidarDoc::cargoForm(int idManif)
{
    idManifieso = idManif;
    listoConsignatario(idManif, false);
    contador = 0;
}

// The list is emptied before anything is read, so a manifest that does not load or a failed query
// leaves it empty and never shows the rows of the previous one.
void TfrmValidarDoc::listoConsignatario(int idManif, bool todos)
{
    lista->clear();
    if (!manifiesto_.cargo(idManif))
        return;
    QList<TConsignatario> filas;
    try {
        filas = leo_consignatarios(idManif, todos, conocimiento_);
    } catch (const std::exception& e) {
        error_de_sistema(QLatin1String(kModulo), QStringLiteral("No se pudo leer los consignatarios"), &e, QString());
        return;
    }
    const QList<QIcon> imagenes = imagenes_consignatarios();
    Congelo congelado(lista);
    for (const TConsignatario& t : filas) {
        // An empty or impossible stored date becomes an empty cell, and the row then counts as
        // incomplete.
        const QDate nacimiento = fecha_de_yyyymmdd(t.nacimiento.trimmed());
        const QString fecha = nacimiento.isValid() ? nacimiento.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        // Date, address and document are required; the name is not. Complete rows start checked
        // with image 0, the others unchecked with image 2 and a note, so a run started at once
        // leaves them out.
        const bool completo = !fecha.isEmpty() && !t.direccion.trimmed().isEmpty() && !t.documento.trimmed().isEmpty();
        // The waybill id travels with the row; id_fila gives it back when a parcel count or a
        // correction is stored.
        QTreeWidgetItem* fila = agrego_fila(lista, t.numero, {t.nombre, t.documento, fecha, t.direccion, QString()},
                                            completo ? 0 : 2, t.id, t.fecha_manifiesto);
        fila->setCheckState(colConsGuia, completo ? Qt::Checked : Qt::Unchecked);
        if (!completo)
            fila->setText(colConsInfo, QStringLiteral("Faltan datos del consignatario"));
        pinto_imagen(fila, imagenes);
    }
}

void TfrmValidarDoc::btnVerTodasClick()
{
    listoConsignatario(idManifieso, true);
    contador = 0;
}

void TfrmValidarDoc::Marcartodos1Click()
{
    marco_todos(lista, true);
}

void TfrmValidarDoc::Desmarcartodos1Click()
{
    marco_todos(lista, false);
}

// Sets text and image number together, then draws the image, so that the row never shows a new
// result beside the old icon.
void TfrmValidarDoc::informo(QTreeWidgetItem* fila, const QString& texto, int imagen)
{
    fila->setText(colConsInfo, texto);
    fijo_imagen_fila(fila, imagen);
    pinto_imagen(fila, imagenes_consignatarios());
}

void TfrmValidarDoc::muestro_fila(QTreeWidgetItem* fila)
{
    // the row in hand is shown, never chosen: "Ingresar Fecha" after a run
    // acts on the row the user chose, not on the last one validated
    lista->setCurrentItem(fila, 0, QItemSelectionModel::NoUpdate);
    lista->scrollToItem(fila);
    // Painted at once instead of scheduled, because the loops that call this keep control and a
    // scheduled paint could wait until they let events through.
    lista->viewport()->repaint();
}

void TfrmValidarDoc::espero(int ms)
{
    // the window keeps painting; no click can start anything meanwhile
    QElapsedTimer reloj;
    reloj.start();
    while (reloj.elapsed() < ms) {
        // User input is held back, not discarded: clicks made during the pause are delivered once
        // normal event processing resumes. Each turn takes some 10 to 30 ms, so the pause can run
        // slightly over ms.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(10);
    }
}

void TfrmValidarDoc::btnValidarDocClick()
{
    envio_documentos(false);
}

void TfrmValidarDoc::btnAltaDocClick()
{
    envio_documentos(true);
}

// Sends one message for each checked row, "A" to register or "C" to query. Relay and certificate
// are tested before the loop, so a missing one stops everything with nothing sent. Inside the loop
// a bad date, a wrong check digit or a failed signature costs only its own row, while a cancel or
// the time running out ends the whole run.
void TfrmValidarDoc::envio_documentos(bool alta)
{
    const __configuracion& conf = *g::configuracion;
    if (!relay_configurado())
        return;
    try {
        // always our own signature, whatever the settings say of an external signer
        if (!preparo_certificado_firma(leo_valor_programa(QStringLiteral("CERT") + conf.ruc),
                                       QStringLiteral("No se cargo el certificado para firmar.")))
            return;
    } catch (const EFirma& e) {
        mensaje_error(e.Message);
        return;
    }
    const QString usuario = conf.userdna;
    const QString clave = conf.passdna;
    int total = 0, hechas = 0;
    // Counted beforehand because both the time limit and the progress shown need the number of
    // checked rows.
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        total += lista->topLevelItem(i)->checkState(colConsGuia) == Qt::Checked ? 1 : 0;
    // the pauses between documents count in the whole time: a list of many
    // takes longer than one check
    TEsperaDescarga espera(this, QStringLiteral("la verificacion de los documentos en DNA"),
                           kTiempoDescarga + total * (pausa_chequeo_ms / 1000 + 1));
    // The client that belongs to g::SoapDNA, not this window's own pag: the wait has to follow the
    // connection the request goes through, to stop it and to ask it afterwards whether an answer
    // was lost.
    THttpsClient& relay = *g::SoapDNA->pag;
    QString detenida; // why the checks stopped before the last row
    for (int i = 0; i < lista->topLevelItemCount() && detenida.isEmpty(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        if (fila->checkState(colConsGuia) != Qt::Checked)
            continue;
        espera.avance(hechas++, total);
        const QString documento = fila->text(colConsDocumento);
        const QDate nacimiento = fecha_fila(fila->text(colConsNacimiento));
        // Both tests are local and come before signing, so a row that fails them sends nothing.
        // The check digit is tested on the document as shown, separators included.
        if (!nacimiento.isValid()) {
            informo(fila, QStringLiteral("Necesita la fecha de nacimiento"), 2);
        } else if (!valido_cedula(documento)) {
            informo(fila, QStringLiteral("Número de cédula incorrecto, dígito verificador no coincide."), 2);
        } else {
            const QStringList dae =
                mensaje_documento_identidad(conf.ruc, sin_separadores(documento), fila->text(colConsNombre),
                                            fila->text(colConsDireccion), nacimiento,
                                            alta ? QStringLiteral("A") : QStringLiteral("C"));
            QString respuesta, firmado;
            try {
                // The lines are joined with CRLF, the last one included, before signing. The
                // signed text must then go out unchanged, since an edit after this point could
                // break the signature.
                QString texto = dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
                firmado = g::X509Signer->SignXml(texto);
            } catch (const EFirma& e) {
                informo(fila, QStringLiteral("No se pudo firmar el mensaje: ") + e.Message, 2);
                muestro_fila(fila);
                continue;
            }
            const bool llego = espera.pido(relay, [&] {
                respuesta = g::SoapDNA->RequestSoapDna(QStringLiteral("CEDULA"), QStringList{firmado}, usuario, clave,
                                                       false);
            });
            // Any other failure does not stop the run: it goes on with whatever respuesta holds,
            // and if that is empty aplico_respuesta_cedula reports the error on this row and the
            // loop takes the next one.
            if (!llego && (espera.cancelada() || espera.agotada())) {
                detenida = espera.motivo(relay);
                // a registration whose answer was lost may have been made
                if (alta && relay.respuesta_perdida())
                    detenida += QStringLiteral("\nDNA pudo haber registrado el documento %1: consultelo con "
                                               "\"Validar Documentos\" antes de darlo de alta otra vez.")
                                    .arg(documento);
                // The row shows only the first line of the reason; the closing message shows it
                // whole, with the warning about a registration that may have been made.
                informo(fila, detenida.section(QLatin1Char('\n'), 0, 0), 2);
                muestro_fila(fila);
                break;
            }
            if (!respuesta.trimmed().isEmpty())
                XML.cargo_texto(respuesta);
            // Only queries are spaced out; registrations follow each other without a pause.
            if (!alta)
                espero(pausa_chequeo_ms);
            // The document goes as the row shows it, not stripped as in the message, because the
            // waybills to be marked hold it in that form. XML keeps a parsed copy of the last
            // answer, but the result here comes from the raw text.
            const TResultadoCedula r = aplico_respuesta_cedula(respuesta, alta, documento, fila->text(colConsNombre),
                                                               nacimiento, conocimiento_, *g::cliente);
            informo(fila, r.informacion, r.imagen);
        }
        muestro_fila(fila);
    }
    // The wait is closed before the error message appears, so the two are not open together.
    espera.cierro();
    if (!detenida.isEmpty())
        mensaje_error(QStringLiteral("No se verificaron todos los documentos marcados.\n") + detenida);
}

// Asks for the parcel count of each checked row for the current calendar year. A failed query does
// not stop the loop: the row says so and carries its reason as a tooltip, and one message at the
// end gives the number of failures and the last reason.
void TfrmValidarDoc::btnEncomiendasClick()
{
    const int ano = QDate::currentDate().year();
    int fallidas = 0;
    QString ultimo_motivo;
    int total = 0, hechas = 0;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        total += lista->topLevelItem(i)->checkState(colConsGuia) == Qt::Checked ? 1 : 0;
    TEsperaDescarga espera(this, QStringLiteral("la cantidad de encomiendas"));
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        muestro_fila(fila);
        if (fila->checkState(colConsGuia) != Qt::Checked)
            continue;
        espera.avance(hechas++, total);
        fila->setText(colConsInfo, QStringLiteral("Consultando..."));
        repaint();
        int cantidad = 0;
        QString motivo;
        if (!consulto_encomiendas(fila->text(colConsDocumento), ano, cantidad, motivo, &espera)) {
            fila->setText(colConsInfo, QStringLiteral("No se pudo verificar"));
            fila->setToolTip(colConsInfo, motivo);
            ++fallidas;
            ultimo_motivo = motivo;
            continue;
        }
        // The count is stored on the waybill before it is shown, so a row that tells a number has
        // it saved. A failed save is noted on its row and is not counted in fallidas, which covers
        // the queries only.
        if (!guardo(QLatin1String(kModulo), QStringLiteral("Error al guardar la cantidad de encomiendas"),
                    [&] { conocimiento_.seteoCantidadEncomiendas(id_fila(fila), cantidad); })) {
            fila->setText(colConsInfo, QStringLiteral("No se pudo guardar la cantidad de encomiendas"));
            continue;
        }
        informo(fila, QStringLiteral("Tiene ") + QString::number(cantidad) + QStringLiteral(" encomienda/s en el ") +
                          QString::number(ano),
                cantidad == 3 ? 2 : 1);
    }
    espera.cierro();
    if (fallidas > 0)
        mensaje_error(QStringLiteral("No se pudo verificar la cantidad de encomiendas de %1.\n")
                          .arg(cantidad_de(fallidas, QStringLiteral("guia"), QStringLiteral("guias")))
                      + ultimo_motivo);
}

// Corrects the chosen row through TformModDatos, which closes with OK only on an empty or valid
// birth date.
void TfrmValidarDoc::IngresarFecha1Click()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    if (!fila)
        return;
    TformModDatos dialogo(this);
    dialogo.txtNombre->setText(fila->text(colConsNombre));
    dialogo.txtDocumento->setText(fila->text(colConsDocumento));
    dialogo.fijo_fecha_nacimiento(fila->text(colConsNacimiento));
    dialogo.txtDireccion->setText(fila->text(colConsDireccion));
    if (dialogo.exec() != QDialog::Accepted)
        return;
    const QString nombre = dialogo.txtNombre->text().trimmed();
    const QString documento = dialogo.txtDocumento->text().trimmed();
    const QString fecha = dialogo.fecha_nacimiento();
    const QString direccion = dialogo.txtDireccion->text().trimmed();
    // The database is written first; if that fails the row keeps its old texts and still matches
    // what is stored. An empty date is saved as an empty text instead of being inverted.
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Error al salvar los datos del consignatario"), [&] {
            conocimiento_.salvoDatosCedula(nombre, documento,
                                           fecha.isEmpty() ? QString() : invierto_fecha(fecha, QLatin1Char('/')),
                                           direccion, id_fila(fila));
        }))
        return;
    fila->setText(colConsNombre, nombre);
    fila->setText(colConsDocumento, documento);
    fila->setText(colConsNacimiento, fecha);
    fila->setText(colConsDireccion, direccion);
    // With a date the row is checked, ready for the next run. Without one its check mark and image
    // stay as they were, and envio_documentos would ask for the date before sending.
    if (!fecha.isEmpty()) {
        fila->setCheckState(colConsGuia, Qt::Checked);
        fijo_imagen_fila(fila, 0);
        pinto_imagen(fila, imagenes_consignatarios());
    }
    muestro_fila(fila);
}

// Each call continues after the previous match. With matches at rows 2 and 7, the first search
// selects row 2 and leaves contador at 3, and the next selects row 7 and leaves it at 8. After the
// last match nothing more is found until contador returns to 0. The comparison is case-sensitive,
// with the typed text put in upper case.
void TfrmValidarDoc::btnBuscarClick()
{
    const QString buscado = txtBuscar->text().trimmed().toUpper();
    if (buscado.isEmpty())
        return;
    while (contador < lista->topLevelItemCount()) {
        QTreeWidgetItem* fila = lista->topLevelItem(contador++);
        if (fila->text(colConsGuia).contains(buscado)) {
            // muestro_fila never changes the selection, so the match has to be selected here.
            lista->clearSelection();
            fila->setSelected(true);
            muestro_fila(fila);
            return;
        }
    }
}

void TfrmValidarDoc::txtBuscarExit()
{
    contador = 0;
}

// Exports every row, checked or not, as the list shows it. Sheet rows and columns count from 1:
// the title is in row 1, the headings in row 3 and the data from row 4, so list row 0 lands in
// sheet row 4.
void TfrmValidarDoc::Excel1Click()
{
    THojaDeCalculo libro;
    THoja* hoja = libro.GetHoja(QString());
    hoja->ObtengoCelda(1, 1)->Valor = QStringLiteral("Lista de Consignatarios");
    // The titles must keep the order of the list columns, because the same index picks both the
    // heading and the cell text.
    const QStringList titulos{QStringLiteral("Conocimiento"), QStringLiteral("Nombre"), QStringLiteral("Documento"),
                              QStringLiteral("Fecha de Nacimiento"), QStringLiteral("Dirección"),
                              QStringLiteral("Información")};
    for (int c = 0; c < titulos.size(); ++c) {
        obj_planillaCalculo::TCelda* celda = hoja->ObtengoCelda(3, c + 1);
        celda->Valor = titulos.at(c);
        celda->Color = 0xC6A070;
    }
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* fila = lista->topLevelItem(i);
        for (int c = 0; c < titulos.size(); ++c) {
            obj_planillaCalculo::TCelda* celda = hoja->ObtengoCelda(i + 4, c + 1);
            celda->Valor = fila->text(c);
            // Document and birth date get a number and a date format; the other columns keep the
            // default one.
            if (c == colConsDocumento)
                celda->Formato = fcNumero;
            else if (c == colConsNacimiento)
                celda->Formato = fcFecha;
        }
    }
    libro.setRutaDestino(g::configuracion->dirExpoExcel);
    libro.setNombreArchivo(QStringLiteral("Consignatarios") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    // The question is asked before Exportar, which has to know by then whether to open the file.
    // The time in the name, down to the second, keeps one export from taking the name of an
    // earlier one.
    libro.AbrirArchivo = mensaje_confirmacion(QStringLiteral("¿Quiere abrir el archivo salvado?"));
    libro.Exportar();
}

} // namespace korvanda
