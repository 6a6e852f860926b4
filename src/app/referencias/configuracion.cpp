/*
 * Shows the program's settings in a tabbed dialog and stores them back, and holds the small about
 * box. The constructor builds the tabs, then FormCreate copies the shared settings record, the INI
 * file and the per-program values into the controls. Accepting runs the other way: checks first,
 * then the record is overwritten from the controls, then everything is stored. Because the record
 * is live and shared, a failed store puts the old folders back and reloads it while the window
 * stays open. The certificate import and the template download act at once, without waiting for
 * "Aceptar".
 */
#include "Controles.h"
#include "configuracion.h"

#include "AlmacenCertificados.h"
#include "ArchivoElegido.h"
#include "DBobj.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "cou_configuracion.h"
#include "cou_tipo_envio.h"
#include "cou_vistas.h"
#include "principal_imagenes.h"
#include "x509cert.h"
#include "UtilSoapDNA.h"

#include <QShowEvent>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// A list of check boxes with one column.
QTreeWidget* lista_marcas(QWidget* padre, const char* nombre, const QString& columna)
{
    auto* l = control<QTreeWidget>(padre, nombre);
    l->setHeaderLabels({columna});
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops the labels from being edited; the check boxes still answer to clicks, which
    // depend on each item's own flags.
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return l;
}

// A folder edit with its picker button beside it, made in reading order.
QWidget* con_selector(QWidget* padre, const char* nombre_edit, QLineEdit*& edit, const char* nombre_boton,
                      QToolButton*& boton)
{
    // The edit and the button are handed back through the reference parameters, so callers pass
    // the dialog's members and place only the returned container in their layout.
    auto* w = new QWidget(padre);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    edit = control<QLineEdit>(w, nombre_edit);
    boton = control<QToolButton>(w, nombre_boton);
    boton->setText(QStringLiteral("..."));
    boton->setToolTip(QStringLiteral("Seleccione Directorio"));
    h->addWidget(edit, 1);
    h->addWidget(boton);
    w->setFocusProxy(edit); // its label's short cut goes to the edit
    return w;
}

// Both calls are needed: the flag lets the user toggle the box, and the state makes Qt draw it at
// all.
void marco(QTreeWidgetItem* item, bool marcado)
{
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, marcado ? Qt::Checked : Qt::Unchecked);
}

bool marcado(const QCheckBox* c)
{
    return c->isChecked();
}

} // namespace

// ---------------------------------------------------------------- settings

Tconfiguracion::Tconfiguracion(__configuracion& configuracion, __tipo_envio& tipos_envio, __cou_vistas& vistas,
                               QWidget* parent)
    : QDialog(parent), configuracion_(configuracion), tipos_envio_(tipos_envio), vistas_(vistas)
{
    setObjectName(QStringLiteral("Tconfiguracion"));
    setWindowTitle(QStringLiteral("Configuracion"));
    // The controls have to exist before FormCreate fills them.
    creo_controles();
    FormCreate();
    // what the clerk types here is not lost to Escape or the close button
    cuido_cambios(this, BitBtn1);
}

void Tconfiguracion::creo_controles()
{
    // This layout is installed on the dialog itself, and creo_botones later fetches it through
    // layout() to add its row under the tabs.
    auto* capa = new QVBoxLayout(this);
    PageControl1 = control<QTabWidget>(this, "PageControl1");
    PageControl1->addTab(creo_declarante(), QStringLiteral("Declarante"));
    PageControl1->addTab(creo_envios(), QStringLiteral("Envios a DNA"));
    PageControl1->addTab(creo_importacion(), QStringLiteral("Importacion Datos"));
    PageControl1->addTab(creo_vistas(), QStringLiteral("Vistas"));
    // The index is kept so that the tab can be hidden by position. Its page is built all the same,
    // because FormCreate and paso_a_registro use its controls.
    pestana_mensajeria_ = PageControl1->addTab(creo_mensajeria(), QStringLiteral("Mensajeria"));
    // its settings are still loaded and stored, but nothing reads them
    PageControl1->setTabVisible(pestana_mensajeria_, false);
    PageControl1->addTab(creo_exportar(), QStringLiteral("Exportar"));
    capa->addWidget(PageControl1, 1);
    creo_botones();
    resize(620, 520);
}

QWidget* Tconfiguracion::creo_declarante()
{
    auto* p = new QWidget(this);
    auto* f = new QFormLayout(p);
    rucdeclarante = control<QLineEdit>(p, "rucdeclarante");
    // Fields set up this way are the ones BitBtn1Click has reviewed through
    // reviso_numeros_fiscales before storing.
    campo_fiscal(rucdeclarante, QStringLiteral("Ruc"), TNumeroFiscal::Rut);
    casilla = control<QLineEdit>(p, "casilla");
    declarante = control<QLineEdit>(p, "declarante");
    declarante->setMaxLength(100);
    mayusculas(declarante);
    prefijo = control<QLineEdit>(p, "prefijo");
    prefijo->setMaxLength(10);
    agregar_prefijo = control<QCheckBox>(p, "agregar_prefijo", QStringLiteral("Agregar Prefijo al Nro de Guia"));
    quitar_espacios = control<QCheckBox>(p, "quitar_espacios", QStringLiteral("Quitar espacios al Nro de Guia"));

    auto* fila_cert = new QWidget(p);
    auto* h = new QHBoxLayout(fila_cert);
    h->setContentsMargins(0, 0, 0, 0);
    certificados = control<QComboBox>(fila_cert, "certificados");
    // Keeps a long certificate name from widening the whole window.
    certificados->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnImportarCert = control<QPushButton>(fila_cert, "btnImportarCert", QStringLiteral("Importar..."));
    btnImportarCert->setAutoDefault(false);
    h->addWidget(certificados, 1);
    h->addWidget(btnImportarCert);
    // QFormLayout makes the row's container the buddy of its label; the proxy passes the label's
    // short cut on to the combo.
    fila_cert->setFocusProxy(certificados);

    // The position is what gets stored, in tipo_envio_dna: 0 is the VAN and 1 the web services.
    // Reordering or inserting entries would change the meaning of settings already saved.
    tipo_mensajeria = control<QComboBox>(p, "tipo_mensajeria");
    tipo_mensajeria->addItems({QStringLiteral("Via VAN"), QStringLiteral("Via WebServices")});
    // this program sends by web services only: an office on the VAN is told
    // here, where it chooses, and not first by a send that goes nowhere
    aviso_van = control<QLabel>(p, "aviso_van",
                                QStringLiteral("El envío \"Via VAN\" no está disponible en este programa: los mensajes "
                                               "a Aduana se envían \"Via WebServices\"."));
    aviso_van->setWordWrap(true);
    aviso_van->setStyleSheet(QStringLiteral("color: #b00020;"));
    // Set by hand because the signal is connected only afterwards. If the stored setting is also
    // entry 0, selecting it in FormCreate changes nothing and emits nothing, so the notice would
    // depend on this line.
    aviso_van->setVisible(tipo_mensajeria->currentIndex() == 0);
    connect(tipo_mensajeria, &QComboBox::currentIndexChanged, aviso_van,
            [this](int i) { aviso_van->setVisible(i == 0); });
    // Stored by position too, in cantEnvios: "100 Guias" is saved as 2, not as 100. New sizes can
    // only go at the end without altering saved settings.
    agrupa = control<QComboBox>(p, "agrupa");
    agrupa->addItems({QStringLiteral("20 Guias"), QStringLiteral("50 Guias"), QStringLiteral("100 Guias"),
                      QStringLiteral("200 Guias"), QStringLiteral("Todas las guias")});
    email = control<QLineEdit>(p, "email");
    email->setMaxLength(100);
    avisar = control<QCheckBox>(p, "avisar", QStringLiteral("Avisar Nuevas Versiones Publicadas"));
    btnActHTML = control<QPushButton>(p, "btnActHTML", QStringLiteral("Actualizar HTML's"));
    // Without this, Enter would start the download while the button has the focus, instead of
    // accepting the dialog.
    btnActHTML->setAutoDefault(false);

    f->addRow(QStringLiteral("&Ruc:"), rucdeclarante);
    f->addRow(QStringLiteral("&Casilla Van:"), casilla);
    f->addRow(QStringLiteral("&Declarante:"), declarante);
    f->addRow(QStringLiteral("&Prefijo:"), prefijo);
    f->addRow(QString(), agregar_prefijo);
    f->addRow(QString(), quitar_espacios);
    f->addRow(QStringLiteral("Certif. &Firma:"), fila_cert);
    f->addRow(QStringLiteral("&Mensajes: "), tipo_mensajeria);
    f->addRow(QString(), aviso_van);
    f->addRow(QStringLiteral("E&nvios por defecto: "), agrupa);
    f->addRow(QStringLiteral("EMail &Garante:"), email);
    f->addRow(QString(), avisar);
    auto* fila_html = new QHBoxLayout;
    fila_html->addStretch(1);
    fila_html->addWidget(btnActHTML);
    f->addRow(fila_html);

    connect(btnImportarCert, &QPushButton::clicked, this, &Tconfiguracion::btnImportarCertClick);
    connect(btnActHTML, &QPushButton::clicked, this, &Tconfiguracion::btnActHTMLClick);
    return p;
}

QWidget* Tconfiguracion::creo_envios()
{
    auto* p = new QWidget(this);
    auto* v = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Directorio &Entrada:"), con_selector(p, "dir_in", dir_in, "SpeedButton1", SpeedButton1));
    f->addRow(QStringLiteral("Directorio &Salida:"), con_selector(p, "dir_out", dir_out, "SpeedButton2", SpeedButton2));
    f->addRow(QStringLiteral("Directorio &Temporal:"),
              con_selector(p, "dir_temp", dir_temp, "SpeedButton3", SpeedButton3));
    salvar_resp = control<QCheckBox>(p, "salvar_resp", QStringLiteral("Respuesta en directorio:"));
    // The check box takes the place of the row's label, so the folder sits beside the option that
    // goes with it.
    f->addRow(salvar_resp, con_selector(p, "dir_resp", dir_resp, "SpeedButton6", SpeedButton6));
    v->addLayout(f);

    auto* grupo = new QGroupBox(QStringLiteral("Datos DNA"), p);
    auto* g = new QFormLayout(grupo);
    txtUsuario = control<QLineEdit>(grupo, "txtUsuario");
    txtPasswd = control<QLineEdit>(grupo, "txtPasswd");
    txtPasswd->setEchoMode(QLineEdit::Password);
    g->addRow(QStringLiteral("&Usuario:"), txtUsuario);
    g->addRow(QStringLiteral("C&ontraseña:"), txtPasswd);
    v->addWidget(grupo);

    auto* relay = new QGroupBox(QStringLiteral("Pasarela de envío a Aduana"), p);
    auto* r = new QFormLayout(relay);
    txtHostRelay = control<QLineEdit>(relay, "txtHostRelay");
    // A placeholder is only a hint on screen: text() stays empty, so the example host is not
    // stored unless somebody types it.
    txtHostRelay->setPlaceholderText(QStringLiteral("por ejemplo ") + QString::fromLatin1(HOST_RELAY_DEFECTO));
    txtHostRelay->setToolTip(QStringLiteral("Servidor (y :puerto) al que se envian los documentos; vacio: no se "
                                            "envia nada a Aduana"));
    r->addRow(QStringLiteral("Ser&vidor:"), txtHostRelay);
    r->addRow(QStringLiteral("Autoridades (&CA):"), con_selector(relay, "txtArchivoCA", txtArchivoCA, "btnArchivoCA", btnArchivoCA));
    // Replaces the folder tip that con_selector gives to its buttons, since this one picks a file.
    btnArchivoCA->setToolTip(QStringLiteral("Seleccione Archivo"));
    txtArchivoCA->setPlaceholderText(QStringLiteral("solo las autoridades del sistema"));
    v->addWidget(relay);
    v->addStretch(1);

    connect(SpeedButton1, &QToolButton::clicked, this, &Tconfiguracion::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &Tconfiguracion::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &Tconfiguracion::SpeedButton3Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &Tconfiguracion::SpeedButton6Click);
    connect(btnArchivoCA, &QToolButton::clicked, this, &Tconfiguracion::btnArchivoCAClick);
    return p;
}

// The rows are filled later by configuracion_.cargo_validaciones and read back by
// actualizo_validaciones, so this page only provides the empty list.
QWidget* Tconfiguracion::creo_importacion()
{
    auto* p = new QWidget(this);
    auto* v = new QVBoxLayout(p);
    auto* titulo = new QLabel(QStringLiteral("&Validar al Importar"), p);
    validaciones = lista_marcas(p, "validaciones", QStringLiteral("Campo"));
    titulo->setBuddy(validaciones);
    embarque_igual_manif = control<QCheckBox>(p, "embarque_igual_manif",
                                              QStringLiteral("Embarque/Destino en Guias igual al Manifiesto"));
    v->addWidget(titulo);
    v->addWidget(validaciones, 1);
    v->addWidget(embarque_igual_manif);
    return p;
}

// The list carries two settings at once: the tick says whether a column is visible, and the
// position of the row gives its place. The two arrows change the position of the selected row.
QWidget* Tconfiguracion::creo_vistas()
{
    auto* p = new QWidget(this);
    auto* v = new QVBoxLayout(p);
    auto* titulo = new QLabel(QStringLiteral("Configuracion de &Vistas"), p);
    vista = lista_marcas(p, "vista", QStringLiteral("Dato de la Vista"));
    vista->setAlternatingRowColors(true);
    pongo_cuadricula(vista, false);
    titulo->setBuddy(vista);
    SpeedButton4 = control<QToolButton>(p, "SpeedButton4");
    SpeedButton4->setArrowType(Qt::UpArrow);
    SpeedButton4->setToolTip(QStringLiteral("Subir Posicion"));
    SpeedButton5 = control<QToolButton>(p, "SpeedButton5");
    SpeedButton5->setArrowType(Qt::DownArrow);
    SpeedButton5->setToolTip(QStringLiteral("Bajas Posicion"));
    auto* h = new QHBoxLayout;
    h->addWidget(vista, 1);
    auto* botones = new QVBoxLayout;
    botones->addWidget(SpeedButton4);
    botones->addWidget(SpeedButton5);
    botones->addStretch(1);
    h->addLayout(botones);
    v->addWidget(titulo);
    v->addLayout(h, 1);
    connect(SpeedButton4, &QToolButton::clicked, this, &Tconfiguracion::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &Tconfiguracion::SpeedButton5Click);
    return p;
}

QWidget* Tconfiguracion::creo_mensajeria()
{
    auto* p = new QWidget(this);
    auto* v = new QVBoxLayout(p);
    auto* grupo = new QGroupBox(QStringLiteral("Declaracion de Consignatario/Remitente"), p);
    auto* f = new QFormLayout(grupo);
    cliente_imp = control<QComboBox>(grupo, "cliente_imp");
    cliente_exp = control<QComboBox>(grupo, "cliente_exp");
    f->addRow(QStringLiteral("En Import"), cliente_imp);
    f->addRow(QStringLiteral("En Export"), cliente_exp);
    v->addWidget(grupo);
    v->addWidget(new QLabel(QStringLiteral("Aplicar a:"), p));
    auto* h = new QHBoxLayout;
    lista_import = lista_marcas(p, "lista_import", QStringLiteral("Tipo de Documento"));
    lista_export = lista_marcas(p, "lista_export", QStringLiteral("Tipo de Documento"));
    h->addWidget(lista_import);
    h->addWidget(lista_export);
    v->addLayout(h, 1);
    auto* fila = new QHBoxLayout;
    sust_especiales = control<QCheckBox>(p, "sust_especiales", QStringLiteral("Sustituir Ascii mayores a 128 por "));
    car_especial = control<QLineEdit>(p, "car_especial");
    // The replacement is a single character; an empty field becomes "-" when the settings are
    // stored.
    car_especial->setMaxLength(1);
    car_especial->setFixedWidth(30);
    mayusculas(car_especial);
    fila->addWidget(sust_especiales);
    fila->addWidget(car_especial);
    fila->addStretch(1);
    v->addLayout(fila);
    // toggled also fires when the code changes the box, but only on a real change of state, so
    // FormCreate still calls the handler once itself.
    connect(sust_especiales, &QCheckBox::toggled, this, &Tconfiguracion::sust_especialesClick);
    return p;
}

QWidget* Tconfiguracion::creo_exportar()
{
    auto* p = new QWidget(this);
    auto* v = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("&Listados Excel: "),
              con_selector(p, "txtDirExpoExcel", txtDirExpoExcel, "btnDirExpoExcel", btnDirExpoExcel));
    v->addLayout(f);
    v->addStretch(1);
    connect(btnDirExpoExcel, &QToolButton::clicked, this, &Tconfiguracion::btnDirExpoExcelClick);
    return p;
}

void Tconfiguracion::creo_botones()
{
    BitBtn1 = control<QPushButton>(this, "BitBtn1", QStringLiteral("Aceptar"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn2 = control<QPushButton>(this, "BitBtn2", QStringLiteral("Cancelar"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // Keeps Enter on "Aceptar" even when the focus is on "Cancelar".
    BitBtn2->setAutoDefault(false);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(BitBtn1);
    h->addWidget(BitBtn2);
    // The cast relies on creo_controles having installed a QVBoxLayout on the dialog before
    // calling this method.
    static_cast<QVBoxLayout*>(layout())->addLayout(h);
    connect(BitBtn1, &QPushButton::clicked, this, &Tconfiguracion::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------- opening

void Tconfiguracion::FormCreate()
{
    // Read through a const reference, so that opening the window cannot alter the shared record.
    const __configuracion& c = configuracion_;
    rucdeclarante->setText(c.ruc);
    casilla->setText(c.casilla);
    declarante->setText(c.declarante);
    prefijo->setText(c.prefijo);
    agregar_prefijo->setChecked(c.agrega_prefijo);
    quitar_espacios->setChecked(c.quitar_espacios);
    dir_in->setText(c.dir_in);
    dir_out->setText(c.dir_out);
    dir_temp->setText(c.dir_temp);
    dir_resp->setText(c.dir_resp);
    txtUsuario->setText(c.userdna);
    txtPasswd->setText(c.passdna);
    email->setText(c.email);
    embarque_igual_manif->setChecked(c.lugar_guia_igual_manif);
    sust_especiales->setChecked(c.sustituir_especiales);
    car_especial->setText(c.car_especiales);
    // When the stored option is off, the box was already unchecked and toggled does not fire.
    // Without this call the replacement character would stay visible beside an option that is off.
    sust_especialesClick();
    txtDirExpoExcel->setText(c.dirExpoExcel);
    agrupa->setCurrentIndex(c.cantEnvios);
    tipo_mensajeria->setCurrentIndex(c.tipo_envio_dna);
    cargo_listas();
    // This option lives in the INI file and not in the record. Anything other than "SI", a missing
    // entry included, leaves the box unchecked.
    avisar->setChecked(leo_ini(QString(), QStringLiteral("UPDATE"), QStringLiteral("VERIFICAR")) == QLatin1String("SI"));
    // The certificate is remembered per RUC: the key is "CERT" followed by the declarant's number,
    // so changing the number leads to another entry.
    cargo_certificados(leo_valor_programa(QStringLiteral("CERT") + c.ruc));
    salvar_resp->setChecked(c.salvar_resp);
    txtHostRelay->setText(leo_valor_programa(QStringLiteral("HOST_RELAY")).trimmed());
    txtArchivoCA->setText(leo_valor_programa(QStringLiteral("CA_FILE")).trimmed());
}

void Tconfiguracion::cargo_listas()
{
    configuracion_.cargo_validaciones(validaciones);
    // Sorted before the rows are added, because the order of the rows is the order the user sees
    // and the arrows change.
    vistas_.ordeno();
    vista->clear();
    for (int i = 0; i < vistas_.count(); ++i) {
        const __cou_vista* d = vistas_.getitem(i);
        marco(agrego_fila(vista, d->nombre, {}, d->id), d->visible);
    }
    lista_import->clear();
    lista_export->clear();
    // The second argument separates the directions, 0 for import and 1 for export. salvo_todo must
    // use the same pairs when it stores the ticks.
    tipos_envio_.cargo_listview_config(lista_import, 0);
    tipos_envio_.cargo_listview_config(lista_export, 1);
}

// The valid certificates with a key, the one named selected (none when it is
// not among them any more).
void Tconfiguracion::cargo_certificados(const QString& elegido)
{
    TX509Certificate x509;
    x509.cargo_combo_certificados(certificados, true, true);
    // The selection goes by the visible text, so the combo must be filled first.
    selecciono_combo_texto(elegido, certificados);
}

void Tconfiguracion::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // restored after a minimise, the window stays on the tab the clerk was on
    if (!e->spontaneous())
        FormActivate();
}

void Tconfiguracion::FormActivate()
{
    PageControl1->setCurrentIndex(0);
}

// ---------------------------------------------------------------- events

void Tconfiguracion::sust_especialesClick()
{
    car_especial->setVisible(sust_especiales->isChecked());
}

// The picker starts from the current path and returns the choice in the same variable. The edit is
// written only when the picker reports a choice, so cancelling keeps the old folder.
void Tconfiguracion::elijo_carpeta(QLineEdit* edit)
{
    QString carpeta = edit->text();
    if (Mensajes::elijo_carpeta(QStringLiteral("Seleccione Directorio"), carpeta))
        edit->setText(carpeta);
}

void Tconfiguracion::SpeedButton1Click()
{
    elijo_carpeta(dir_in);
}

void Tconfiguracion::SpeedButton2Click()
{
    elijo_carpeta(dir_out);
}

void Tconfiguracion::SpeedButton3Click()
{
    elijo_carpeta(dir_temp);
}

void Tconfiguracion::SpeedButton6Click()
{
    elijo_carpeta(dir_resp);
}

void Tconfiguracion::btnDirExpoExcelClick()
{
    // Unlike elijo_carpeta above, the result is written without a test, so whatever
    // elijo_directorio returns becomes the new text.
    txtDirExpoExcel->setText(elijo_directorio(txtDirExpoExcel->text()));
}

// Moves a view column up by exchanging the contents of two rows; the items themselves keep their
// places. The selection then follows the contents to the row above, so pressing again goes on
// moving the same column.
void Tconfiguracion::SpeedButton4Click()
{
    QTreeWidgetItem* it = fila_elegida(vista);
    if (!it)
        return;
    const int i = vista->indexOfTopLevelItem(it);
    // Covers the top row, which has nothing above it, and the -1 that Qt returns for an item that
    // is not at the top level.
    if (i <= 0)
        return;
    QTreeWidgetItem* arriba = vista->topLevelItem(i - 1);
    intercambio_items(it, arriba);
    vista->setCurrentItem(arriba);
}

// The mirror of the move up. With five rows, the one at index 4 stops at the test because 4 + 1
// reaches the count.
void Tconfiguracion::SpeedButton5Click()
{
    QTreeWidgetItem* it = fila_elegida(vista);
    if (!it)
        return;
    const int i = vista->indexOfTopLevelItem(it);
    if (i < 0 || i + 1 >= vista->topLevelItemCount())
        return;
    QTreeWidgetItem* abajo = vista->topLevelItem(i + 1);
    intercambio_items(it, abajo);
    vista->setCurrentItem(abajo);
}

// What "Actualizar HTML's" tells the user: what was fetched, or why nothing
// was and what to do; a print-out needs no download, so it says so too. The
// names the service offered that the program does not use are named (the
// first few, as codes where they hold control characters).
static void informo_descarga_plantillas(const TDescargaPlantillas& r)
{
    // The cases are tried in order and the first that fits ends the function. Cancelling and a
    // general failure come first because they explain the whole result; the tests after them sort
    // out what happened to the single files.
    const QString donde = QDir::toNativeSeparators(r.carpeta);
    const QString mientras = QStringLiteral("Mientras tanto se imprime con las plantillas que haya en %1 o, si no hay, "
                                            "con las que trae el programa.")
                                 .arg(donde);
    // A cancelled download may have finished some files already, so those are named instead of
    // claiming that nothing arrived.
    if (r.cancelada) {
        mensaje_informacion(QStringLiteral("Se canceló la descarga de las plantillas HTML.\n")
                            + (r.guardadas.isEmpty() ? QStringLiteral("No se descargó ninguna.")
                                                     : QStringLiteral("Se descargaron antes: ") + r.guardadas.join(QStringLiteral(", ")) + QLatin1Char('.'))
                            + QLatin1Char('\n') + mientras);
        return;
    }
    if (!r.motivo.isEmpty()) {
        // the cause and what to do, as every failure of the maker's services
        mensaje_error(QStringLiteral("No se pudieron descargar las plantillas HTML.\n") + r.motivo + QLatin1Char('\n')
                      + mientras);
        return;
    }
    QString rechazadas;
    if (!r.rechazadas.isEmpty()) {
        constexpr int kNombrados = 10;
        QStringList nombres;
        // With 13 refused names the message shows ten and then "(y 3 más)", which keeps the window
        // to a readable height. The names come from outside, so each passes through recorte_valor
        // and caracteres_visibles before it is shown.
        for (const QString& n : r.rechazadas.mid(0, kNombrados))
            nombres << caracteres_visibles(recorte_valor(n));
        if (r.rechazadas.size() > kNombrados)
            nombres << QStringLiteral("(y %1 más)").arg(r.rechazadas.size() - kNombrados);
        rechazadas = QStringLiteral("No se descargaron, porque el programa no usa archivos con esos nombres:\n")
                   + nombres.join(QLatin1Char('\n'));
    }
    // Built even when nothing failed; it is used below only after checking that the list of
    // failures has entries.
    const QString fallidas = QStringLiteral("No se pudieron descargar:\n") + r.fallidas.join(QLatin1Char('\n'));
    // Nothing arrived and at least one file failed: an error that may pass, so the advice is to
    // try later. Refused names are added if there were some.
    if (r.guardadas.isEmpty() && !r.fallidas.isEmpty()) {
        mensaje_error(QStringLiteral("No se descargó ninguna plantilla HTML.\n") + fallidas
                      + (rechazadas.isEmpty() ? QString() : QLatin1Char('\n') + rechazadas)
                      + QStringLiteral("\nVuelva a intentarlo más tarde; si sigue igual, consulte al proveedor del programa.\n")
                      + mientras);
        return;
    }
    // Reached with no failures, so the service answered but offered only names the program does
    // not use. Trying again would not help, and the advice is different.
    if (r.guardadas.isEmpty() && !rechazadas.isEmpty()) {
        mensaje_error(QStringLiteral("El servicio no ofrece ninguna plantilla HTML que el programa use: no se descargó nada.\n")
                      + rechazadas + QStringLiteral("\nConsulte al proveedor del programa.\n") + mientras);
        return;
    }
    if (r.guardadas.isEmpty()) {
        mensaje_informacion(QStringLiteral("El servicio no ofrece plantillas HTML para este programa: no se descargó nada.\n")
                            + mientras);
        return;
    }
    // At least one template was stored. This is information and not an error, even when the failed
    // and refused names are added below the list.
    const QString cuantas = cantidad_de(r.guardadas.size(), QStringLiteral("Se descargó %1 plantilla HTML"),
                                        QStringLiteral("Se descargaron %1 plantillas HTML"));
    QString texto = cuantas + QStringLiteral(" en %1:\n").arg(donde) + r.guardadas.join(QLatin1Char('\n'));
    if (!r.fallidas.isEmpty())
        texto += QStringLiteral("\n\n") + fallidas;
    if (!rechazadas.isEmpty())
        texto += QStringLiteral("\n\n") + rechazadas;
    mensaje_informacion(texto);
}

void Tconfiguracion::btnActHTMLClick()
{
    // Disabled for the length of the download, so that a second press cannot start another one.
    btnActHTML->setEnabled(false);
    TDescargaPlantillas r;
    {
        // The inner block ends the life of espera before the result is reported; r is declared
        // outside so that it outlasts the block.
        TEsperaDescarga espera(this, QStringLiteral("las plantillas HTML"), kTiempoDescargaPlantillas);
        r = descargo_html_programa(QString(), espera);
    }
    btnActHTML->setEnabled(true);
    informo_descarga_plantillas(r);
}

// Linux keeps no system store to pick from: the user's store is filled from
// the .pfx/.p12 file the certifying authority handed out.
void Tconfiguracion::btnImportarCertClick()
{
    // The variable goes in as the starting folder and comes back as the chosen file, which is why
    // the home folder is put in it first.
    QString archivo = QDir::homePath();
    if (!Mensajes::elijo_archivo(QStringLiteral("Importar Certificado"),
                                 QStringLiteral("Certificados (*.pfx *.p12);;Todos los archivos (*)"), archivo)
        || archivo.isEmpty())
        return;
    QString clave;
    if (!Mensajes::pido_texto(QStringLiteral("Importar Certificado"), QStringLiteral("Contraseña del certificado:"),
                              clave, true))
        return;
    // Lives until the end of the method because x below is a bare pointer into what it imported.
    TAlmacenCertificados almacen;
    bool importado = false;
    {
        // The wait cursor lasts only for this block, so the closing message appears with the
        // normal one.
        TCursorEspera espera;
        importado = almacen.importo_pfx(archivo, clave); // a failure has shown its reason
    }
    if (!importado)
        return;
    // what was imported is what the user means to sign with
    X509* x = almacen.ultimo_importado().certificado.get();
    const QString nombre = ssl::nombre_comun(x);
    // The list is read again so that the new certificate is in it, and then selected. The import
    // itself is done by now, but the choice becomes the declarant's only when "Aceptar" stores it.
    cargo_certificados(nombre);
    mensaje_informacion(QStringLiteral("Certificado importado: ") + nombre + QStringLiteral("\nVálido hasta el ")
                        + ssl::valido_hasta(x).toString(QStringLiteral("dd/MM/yyyy")));
}

void Tconfiguracion::btnArchivoCAClick()
{
    // Opens at the file already set, or at the home folder when there is none. Cancelling leaves
    // the text as it was.
    QString archivo = txtArchivoCA->text().trimmed().isEmpty() ? QDir::homePath() : txtArchivoCA->text().trimmed();
    if (Mensajes::elijo_archivo(QStringLiteral("Autoridades de la pasarela"),
                                QStringLiteral("Certificados (*.pem *.crt *.cer);;Todos los archivos (*)"), archivo)
        && !archivo.isEmpty())
        txtArchivoCA->setText(archivo);
}

// ---------------------------------------------------------------- saving

void Tconfiguracion::paso_a_registro()
{
    // Overwrites the live record before anything is stored, so call it only once the checks have
    // passed, and reload the record if the store then fails, as BitBtn1Click does.
    __configuracion& c = configuracion_;
    c.ruc = rucdeclarante->text();
    c.casilla = casilla->text();
    c.declarante = declarante->text();
    c.prefijo = prefijo->text();
    c.agrega_prefijo = marcado(agregar_prefijo);
    c.quitar_espacios = marcado(quitar_espacios);
    c.dir_in = dir_in->text();
    c.dir_out = dir_out->text();
    c.dir_temp = dir_temp->text();
    c.dir_resp = dir_resp->text();
    c.dirExpoExcel = txtDirExpoExcel->text();
    c.salvar_resp = marcado(salvar_resp);
    c.actualizo_validaciones(validaciones);
    c.userdna = txtUsuario->text();
    c.passdna = txtPasswd->text();
    c.email = email->text();
    c.cliente_msg_imp = objeto_combo(cliente_imp);
    c.cliente_msg_exp = objeto_combo(cliente_exp);
    c.lugar_guia_igual_manif = marcado(embarque_igual_manif);
    c.sustituir_especiales = marcado(sust_especiales);
    // Written into the control first, so that the window and the record agree. It applies even
    // when the replacement option is off.
    if (car_especial->text().isEmpty())
        car_especial->setText(QStringLiteral("-"));
    c.car_especiales = car_especial->text();
    c.tipo_envio_dna = tipo_mensajeria->currentIndex();
    c.cantEnvios = agrupa->currentIndex();
}

void Tconfiguracion::salvo_todo()
{
    {
        // the settings and the send types' ticks are stored together or not at all
        TTransaccion transaccion(configuracion_.cons->Database);
        // If one of these calls throws, the block is left without reaching commit, and the error
        // goes up to the guardo in BitBtn1Click.
        configuracion_.salvo();
        tipos_envio_.salvo_listview_config(lista_import, 0);
        tipos_envio_.salvo_listview_config(lista_export, 1);
        transaccion.commit();
    }
    // in memory: the main window stores the layout when it closes
    vistas_.actualizo(vista);
    // From here on the values lie outside the database transaction. They are written after the
    // commit, so a failed database save does not reach them.
    grabo_ini(QString(), QStringLiteral("UPDATE"), QStringLiteral("VERIFICAR"),
              avisar->isChecked() ? QStringLiteral("SI") : QStringLiteral("NO"));
    // configuracion_.ruc already holds the number just typed, since paso_a_registro ran before.
    // The certificate is therefore filed under the new number, where FormCreate will look for it.
    grabo_valor_programa(QStringLiteral("CERT") + configuracion_.ruc, certificados->currentText());
    // read again by every send: they count from the next one
    grabo_valor_programa(QStringLiteral("HOST_RELAY"), txtHostRelay->text().trimmed());
    grabo_valor_programa(QStringLiteral("CA_FILE"), txtArchivoCA->text().trimmed());
}

void Tconfiguracion::BitBtn1Click()
{
    // the field at fault is shown on its own tab before the message
    auto rechazo = [this](const QString& texto, QWidget* campo) {
        // isAncestorOf finds the tab whose page contains the field at any depth, so a field inside
        // a group box works too. The tab has to change first, because a field on a hidden page
        // cannot take the focus.
        for (int i = 0; i < PageControl1->count(); ++i)
            if (PageControl1->widget(i)->isAncestorOf(campo))
                PageControl1->setCurrentIndex(i);
        rechazo_campo(texto, campo);
    };
    // a host is a name (or address) with an optional port, never a URL
    const QString host = txtHostRelay->text().trimmed();
    // An empty host is accepted and means that nothing is sent. The reason for a refusal comes
    // back in motivo and is added to the message.
    if (QString motivo; !host.isEmpty() && !es_host_y_puerto(host, &motivo))
        return rechazo(QStringLiteral("El host del relay debe ser un nombre de servidor, con :puerto si hace falta "
                                      "(por ejemplo relay.ejemplo.com.uy:8443), sin https:// ni camino: ")
                           + motivo,
                       txtHostRelay);
    QString motivo;
    // An empty path is valid as well: the system's own authorities are used then.
    if (const QString ca = txtArchivoCA->text().trimmed(); !ca.isEmpty() && !es_archivo_autoridades(ca, motivo))
        return rechazo(motivo, txtArchivoCA);
    if (!reviso_numeros_fiscales(this))
        return;
    // the folders as the INI cache holds them, put back should the save fail
    // after the record has written them
    const QStringList carpetas = {configuracion_.dir_in, configuracion_.dir_out, configuracion_.dir_temp,
                                  configuracion_.dir_resp, configuracion_.dirExpoExcel};
    // All the checks lie above this line and the copy of the old folders was taken just before, so
    // a refused form changes nothing in the record.
    paso_a_registro();
    if (guardo(QStringLiteral("Tconfiguracion"), QStringLiteral("Error al salvar la configuracion"),
               [&] { salvo_todo(); })) {
        accept();
        return;
    }
    // The record must not keep what was not stored: it is read back, and the
    // window stays open with what was typed.
    const char* const claves[] = {"ENTRADA", "SALIDA", "TEMPORAL", "DIRRESP", "DIREXPOEXCEL"};
    // The keys and the saved folders are paired by position: index 2 puts the old dir_temp back
    // under "TEMPORAL". Adding a folder means extending both lists in the same order. This runs
    // before the reload, so that the old folders are in place by then.
    for (int i = 0; i < carpetas.size(); ++i)
        grabo_ini(QString(), QStringLiteral("VAN"), QLatin1String(claves[i]), carpetas[i]);
    try {
        // Discards what paso_a_registro wrote. The controls are not filled again, so the user can
        // correct and press once more.
        configuracion_.cargo();
    } catch (const std::exception&) {
        // the database is failing: the error has been shown already
    }
}

// ---------------------------------------------------------------- about box

Tacerca_korvanda::Tacerca_korvanda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tacerca_korvanda"));
    setWindowTitle(QStringLiteral("Acerca de Korvanda"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* imagen = control<QLabel>(this, "ProgramIcon");
    // The picture is made from a letter and a colour at run time, so no image file is needed.
    imagen->setPixmap(icono_boton(QStringLiteral("K"), QColor(0x1f, 0x5f, 0x9f)).pixmap(48, 48));
    imagen->setAlignment(Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    auto* nombre = control<QLabel>(this, "ProductName", QStringLiteral("Korvanda"));
    QFont f = nombre->font();
    // Scaled from the font in use and not fixed, so it follows the desktop's setting: 10 points
    // become 16.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    nombre->setFont(f);
    Label5 = control<QLabel>(this, "Label5");
    auto* que = control<QLabel>(this, "Comments",
                                QStringLiteral("Guias y manifiestos courier ante la Direccion Nacional de Aduanas"));
    que->setWordWrap(true);
    textos->addWidget(nombre);
    textos->addWidget(Label5);
    textos->addWidget(que);
    textos->addStretch(1);
    h->addWidget(imagen);
    h->addLayout(textos, 1);
    v->addLayout(h, 1);
    OKButton = control<QPushButton>(this, "OKButton", QStringLiteral("Aceptar"));
    OKButton->setDefault(true);
    auto* b = new QHBoxLayout;
    // Equal stretches on both sides keep the button centred.
    b->addStretch(1);
    b->addWidget(OKButton);
    b->addStretch(1);
    v->addLayout(b);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(400, 170);
}

void Tacerca_korvanda::showEvent(QShowEvent* e)
{
    // There is no spontaneous test here as in the settings window: writing the version again does
    // no harm when the window is restored.
    QDialog::showEvent(e);
    FormActivate();
}

void Tacerca_korvanda::FormActivate()
{
    Label5->setText(QStringLiteral("Version ") + doy_version(4));
}

} // namespace korvanda
