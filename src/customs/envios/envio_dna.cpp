#include "envio_dna.h"

#include "ArchivosSalida.h"
#include "Codificacion.h"
#include "Cou_Log_Respuestas.h"
#include "Funciones_Generales.h"
#include "ImagenesFilas.h"
#include "ListViewEx.h"
#include "UtilSoapDNA.h"
#include "cou_adeudos.h"
#include "cou_respuestas_dna.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_dae.h"
#include "cou_errores.h"
#include "cou_guia_courier.h"
#include "cou_manifiesto.h"
#include "cou_numeracion.h"
#include "lista_errores.h"
#include "ob_errores_dna.h"
#include "obj_planillaCalculo.h"
#include "x509cert.h"
#include "frmErrores.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

const char* const kModulo = "envio_dna";

} // namespace

QHBoxLayout* creo_cabezal_envio(QWidget* ventana, QLabel*& manif, QLabel*& en_proceso)
{
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Manifiesto:"), ventana));
    manif = new QLabel(ventana);
    manif->setObjectName(QStringLiteral("manif"));
    arriba->addWidget(manif);
    arriba->addStretch();
    en_proceso = new QLabel(QStringLiteral("Mensaje en Proceso. Consulte mas tarde"), ventana);
    en_proceso->setObjectName(QStringLiteral("en_proceso"));
    en_proceso->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    en_proceso->setVisible(false);
    arriba->addWidget(en_proceso);
    return arriba;
}

TListViewEx* creo_lista_envio(QWidget* ventana, const QStringList& columnas)
{
    auto* lista = new TListViewEx(ventana);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHeaderLabels(columnas);
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setAlternatingRowColors(true);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    return lista;
}

QMenu* creo_menu_marcar(QWidget* ventana, QAction*& marcar, QAction*& desmarcar)
{
    auto* menu = new QMenu(ventana);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    marcar = menu->addAction(QStringLiteral("Marcar Todos"));
    marcar->setObjectName(QStringLiteral("MarcarTodos1"));
    desmarcar = menu->addAction(QStringLiteral("Desmarcar Todos"));
    desmarcar->setObjectName(QStringLiteral("DesmarcarTodos1"));
    return menu;
}

Tenvio_dna::Tenvio_dna(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("envio_dna"));
    setWindowTitle(QStringLiteral("Envio a Aduana"));
    // room for a few dozen rows and the longest answer texts
    resize(900, 640);
    auto* disposicion = new QVBoxLayout(this);

    disposicion->addLayout(creo_cabezal_envio(this, manif, en_proceso));

    lista = creo_lista_envio(this, {QStringLiteral("Nro Guia"), QStringLiteral("Registro"), QStringLiteral("Operacion"),
                                    QStringLiteral("Tipo"), QStringLiteral("Respuesta")});
    lista->setColumnWidth(colEnvioGuia, 140);
    lista->setColumnWidth(colEnvioRegistro, 110);
    lista->setColumnWidth(colEnvioOperacion, 110);
    lista->setColumnWidth(colEnvioTipo, 70);
    disposicion->addWidget(lista, 1);
    fin_envio = creo_fin_envio(this);
    disposicion->addWidget(fin_envio);

    auto* marcas = new QHBoxLayout;
    chkOk = new QCheckBox(QStringLiteral("Ok"), this);
    chkOk->setObjectName(QStringLiteral("chkOk"));
    chkError = new QCheckBox(QStringLiteral("Error"), this);
    chkError->setObjectName(QStringLiteral("chkError"));
    chkAdvertencia = new QCheckBox(QStringLiteral("Advertencia"), this);
    chkAdvertencia->setObjectName(QStringLiteral("chkAdvertencia"));
    for (QCheckBox* c : {chkOk, chkError, chkAdvertencia}) {
        c->setChecked(true);
        marcas->addWidget(c);
    }
    marcas->addStretch();
    btnLogResp = new QToolButton(this);
    btnLogResp->setObjectName(QStringLiteral("btnLogResp"));
    btnLogResp->setText(QStringLiteral("Log de Respuestas"));
    marcas->addWidget(btnLogResp);
    disposicion->addLayout(marcas);

    auto* botones = new QHBoxLayout;
    botones->addWidget(new QLabel(QStringLiteral("Agrupar en envio cada"), this));
    agrupa = new QComboBox(this);
    agrupa->setObjectName(QStringLiteral("agrupa"));
    agrupa->addItems({QStringLiteral("20 Guias"), QStringLiteral("50 Guias"), QStringLiteral("100 Guias"),
                      QStringLiteral("200 Guias"), QStringLiteral("Todas las guias")});
    botones->addWidget(agrupa);
    botones->addStretch();
    enviows = new QPushButton(QStringLiteral("Enviar "), this);
    enviows->setObjectName(QStringLiteral("enviows"));
    enviows->setAutoDefault(false);
    EnvioVan = new QPushButton(QStringLiteral("Enviar "), this);
    EnvioVan->setObjectName(QStringLiteral("EnvioVan"));
    EnvioVan->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    botones->addWidget(enviows);
    botones->addWidget(EnvioVan);
    botones->addWidget(BitBtn2);
    disposicion->addLayout(botones);

    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setRange(0, 100);
    bar->setValue(0);
    disposicion->addWidget(bar);
    status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("status"));
    status->setSizeGripEnabled(false);
    disposicion->addWidget(status);

    PopupMenu1 = creo_menu_marcar(this, MarcarTodos1, DesmarcarTodos1);
    Errores1 = PopupMenu1->addAction(QStringLiteral("Errores"));
    Errores1->setObjectName(QStringLiteral("Errores1"));
    PopupMenu1->addSeparator();
    Excel1 = PopupMenu1->addAction(QStringLiteral("Excel"));
    Excel1->setObjectName(QStringLiteral("Excel1"));

    connect(enviows, &QPushButton::clicked, this, [this] { enviowsClick(); });
    connect(EnvioVan, &QPushButton::clicked, this, [this] { EnvioVanClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &Tenvio_dna::reject);
    connect(btnLogResp, &QToolButton::clicked, this, [this] { btnLogRespClick(); });
    connect(chkOk, &QCheckBox::clicked, this, [this](bool v) { marco_por_imagen(0, v); });
    connect(chkError, &QCheckBox::clicked, this, [this](bool v) { marco_por_imagen(1, v); });
    connect(chkAdvertencia, &QCheckBox::clicked, this, [this](bool v) { marco_por_imagen(2, v); });
    connect(MarcarTodos1, &QAction::triggered, this, [this] { MarcarTodos1Click(); });
    connect(DesmarcarTodos1, &QAction::triggered, this, [this] { DesmarcarTodos1Click(); });
    connect(Errores1, &QAction::triggered, this, [this] { Errores1Click(); });
    connect(Excel1, &QAction::triggered, this, [this] { Excel1Click(); });
    connect(lista, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (enviando_)
            return;
        preparo_menu();
        PopupMenu1->popup(lista->viewport()->mapToGlobal(p));
    });

    // Web services is the only way this program sends; the other mode's
    // button only tells so.
    const bool por_web = g::configuracion && g::configuracion->tipo_envio_dna == 1;
    enviows->setVisible(por_web);
    EnvioVan->setVisible(!por_web);
}

Tenvio_dna::~Tenvio_dna() = default;

int Tenvio_dna::id_conocimiento(const QTreeWidgetItem* fila)
{
    const int id = id_fila(fila);
    if (id > 0)
        return id;
    const QVariant dato = dato_fila(fila);
    return dato.canConvert<TRegistro>() ? dato.value<TRegistro>().IdConoc : 0;
}

void Tenvio_dna::estado(const QString& texto)
{
    status->showMessage(texto);
}

QString Tenvio_dna::texto_estado() const
{
    return status->currentMessage();
}

void Tenvio_dna::pinto()
{
    pinto_imagenes(lista, imagenes_resultado());
}

void Tenvio_dna::marco_por_imagen(int imagen, bool marcar)
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        if (imagen_fila(fila) == imagen && !adeudadas_.contains(fila))
            fila->setCheckState(colEnvioGuia, marcar ? Qt::Checked : Qt::Unchecked);
    }
}

QString texto_guia_adeudada(const TAdeudo& a)
{
    return QStringLiteral("No se envia (%1): use Mensajes en Proceso").arg(detalle_adeudo(a));
}

bool aparto_adeudadas(const QString& modulo, QTreeWidget* lista, TTipoAdeudo tipo,
                      const std::function<qint64(const QTreeWidgetItem*)>& clave,
                      const std::function<void(QTreeWidgetItem*, const TAdeudo&)>& aparto)
{
    QHash<qint64, TAdeudo> adeudos;
    if (!guardo(modulo, QStringLiteral("Lectura de los numeros DNA pendientes"),
                [&] { adeudos = adeudos_al_enviar(tipo); }))
        return false;
    QList<qint64> claves;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        claves << clave(lista->topLevelItem(i));
    QHash<qint64, QString> huellas;
    if (!guardo(modulo, QStringLiteral("Lectura de los documentos listados"),
                [&] { huellas = huellas_listadas(tipo, claves); }))
        return false;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        fila->setData(0, rol_listado, huellas.value(claves.at(i)));
        const auto a = adeudos.constFind(claves.at(i));
        if (a != adeudos.constEnd())
            aparto(fila, *a);
    }
    return true;
}

QString listado_de_fila(const QTreeWidgetItem* fila)
{
    return fila->data(0, rol_listado).toString();
}

void Tenvio_dna::aparto_adeudada(QTreeWidgetItem* fila, const TAdeudo& a)
{
    adeudadas_.insert(fila);
    fila->setCheckState(colEnvioGuia, Qt::Unchecked);
    fila->setFlags(fila->flags() & ~Qt::ItemIsUserCheckable);
    // not the "Ok" mark of a waybill ready to go
    fijo_imagen_fila(fila, 2);
    fila->setText(colEnvioRespuesta, texto_guia_adeudada(a));
    en_proceso->setVisible(true);
}

bool Tenvio_dna::es_adeudada(const QTreeWidgetItem* fila) const
{
    return adeudadas_.contains(const_cast<QTreeWidgetItem*>(fila));
}

bool Tenvio_dna::marco_adeudadas()
{
    return aparto_adeudadas(
        QLatin1String(kModulo), lista, TTipoAdeudo::guia,
        [](const QTreeWidgetItem* f) { return clave_adeudo(id_conocimiento(f)); },
        [this](QTreeWidgetItem* f, const TAdeudo& a) { aparto_adeudada(f, a); });
}

bool Tenvio_dna::cargoform(int id)
{
    bool existe = false;
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Lectura del manifiesto"),
                [&] { existe = g::manifiesto->cargo(id); }))
        return false;
    if (!existe) {
        mensaje_error(QStringLiteral("El manifiesto ya no existe: fue eliminado desde otro puesto."));
        return false;
    }
    g::manifiesto->muestro_conocimientos_a_enviar(lista, id);
    // a waybill listed here may have been answered in a message still in
    // process: "Mensajes en Proceso" is to be asked first (a transaction
    // that owes nothing any more is no longer in process, whoever left it).
    // A failure goes up as the look-up's own would: the window does not open
    limpio_en_proceso_saldados();
    en_proceso->setVisible(g::manifiesto->tiene_en_proceso(id));
    // every row gets a box, ticked or not, before the boxes are applied
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        if (!fila->data(colEnvioGuia, Qt::CheckStateRole).isValid())
            fila->setCheckState(colEnvioGuia, Qt::Unchecked);
    }
    marco_por_imagen(0, chkOk->isChecked());
    marco_por_imagen(1, chkError->isChecked());
    marco_por_imagen(2, chkAdvertencia->isChecked());

    // an index the list does not have sends 20 at a time: what the window
    // shows is what it sends
    const int c = g::configuracion->cantEnvios;
    agrupa->setCurrentIndex(c >= 0 && c < agrupa->count() ? c : 0);

    // the listed waybills are validated loaded whole, all read at once (one
    // statement per table); a row the reading did not bring is loaded alone
    // each waybill's lowest error state and what its errors say
    QHash<int, std::pair<int, QString>> errores;
    auto valido = [&errores] {
        __conocimiento& c = *g::conocimiento;
        // the checks of an address go by the manifest's direction
        c.tipo = g::manifiesto->tipo_manif;
        const int estado = c.errores_conoc(false);
        QStringList textos;
        for (int k = 0; k < c.errores->Count(); ++k)
            textos << c.errores->get_item(k)->texto_error;
        return errores.insert(c.id, {estado, textos.join(QLatin1Char('\n'))});
    };
    {
        TLectorConocimientos lector(g::base_datos, QStringLiteral("estado=9 and manifiesto=") + QString::number(id));
        while (lector.siguiente(*g::conocimiento))
            valido();
    }
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        const int guia = id_conocimiento(fila);
        auto conocido = errores.constFind(guia);
        if (conocido == errores.constEnd()) {
            if (!g::conocimiento->cargo(guia))
                continue;
            conocido = valido();
        }
        if (conocido->first > 0) {
            fijo_imagen_fila(fila, 1);
            fila->setCheckState(colEnvioGuia, Qt::Unchecked);
            // the red mark says why the waybill is not sent
            fila->setToolTip(colEnvioGuia, QStringLiteral("No se envia hasta corregir la guia:\n") + conocido->second);
        }
    }
    // a waybill a message may already have numbered is not sent again as
    // new: its number is asked for in "Mensajes en Proceso"
    if (!marco_adeudadas())
        return false;
    pinto();
    estado(QStringLiteral("Guías listadas: ") + QString::number(lista->topLevelItemCount()));
    // a send that failed is still told when the window opens again
    log = leo_log_envio(clave_log());
    if (const QString fallo = ultimo_fallo_envio(clave_log()); !fallo.isEmpty()) {
        fin_envio->setText(QStringLiteral("Ultimo envio: ") + fallo);
        fin_envio->setStyleSheet(QStringLiteral("color: #b00000;"));
        fin_envio->setVisible(true);
    }
    return true;
}

int Tenvio_dna::doy_tamano_envio() const
{
    switch (agrupa->currentIndex()) {
    case 1: return 50;
    case 2: return 100;
    case 3: return 200;
    case 4: return 20000;
    default: return 20;
    }
}

void Tenvio_dna::MarcarTodos1Click()
{
    marco_todos_ex(lista, true);
    for (QTreeWidgetItem* fila : std::as_const(adeudadas_))
        fila->setCheckState(colEnvioGuia, Qt::Unchecked);
    for (QCheckBox* c : {chkOk, chkError, chkAdvertencia})
        c->setChecked(true);
}

void Tenvio_dna::DesmarcarTodos1Click()
{
    marco_todos_ex(lista, false);
    for (QCheckBox* c : {chkOk, chkError, chkAdvertencia})
        c->setChecked(false);
}

void Tenvio_dna::preparo_menu()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    Errores1->setVisible(fila && imagen_fila(fila) != 0);
}

void Tenvio_dna::Errores1Click()
{
    QTreeWidgetItem* fila = fila_elegida(lista);
    if (!fila || !g::conocimiento->cargo(id_conocimiento(fila)))
        return;
    g::conocimiento->tipo = g::manifiesto->tipo_manif;
    g::conocimiento->errores_conoc(false);
    Tlista_errores ventana(this);
    ventana.cargoform(*g::conocimiento);
    ventana.exec();
}

void Tenvio_dna::Excel1Click()
{
    THojaDeCalculo libro;
    libro.GetHoja(QString())->procesoLista(1, 1, lista);
    libro.setRutaDestino(g::configuracion->dirExpoExcel);
    libro.setNombreArchivo(QStringLiteral("Respuesta") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    libro.AbrirArchivo = mensaje_confirmacion(QStringLiteral("¿Quiere abrir el archivo salvado?"));
    libro.bar = bar;
    libro.Exportar();
}

void Tenvio_dna::btnLogRespClick()
{
    TfrmErrores ventana(this);
    ventana.cargoForm(log);
    ventana.exec();
}

void Tenvio_dna::EnvioVanClick()
{
    mensaje_informacion(QStringLiteral("No se envio ningun mensaje: el envio a Aduana no esta configurado por "
                                       "WebServices (Configuracion, Mensajes: \"Via WebServices\")."));
    accept();
}

void Tenvio_dna::reject()
{
    // a send that keeps the window painted must not lose its window half-way:
    // "Cancelar" stops it, and the window tells what became of the message
    if (enviando_ && !cancelado_)
        estado(QStringLiteral("Cancelando el envio..."));
    if (!detengo_envio(enviando_, cancelado_))
        QDialog::reject();
}

void Tenvio_dna::closeEvent(QCloseEvent* evento)
{
    if (enviando_) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

void Tenvio_dna::enviowsClick()
{
    if (enviando_ || !enviows->isEnabled())
        return;
    __configuracion& conf = *g::configuracion;
    conf.cargo();
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());

    // nothing is sent yet, whatever a fill or a send before left on the bar
    bar->setValue(0);
    QList<QTreeWidgetItem*> marcadas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->checkState(colEnvioGuia) == Qt::Checked && !es_adeudada(lista->topLevelItem(i)))
            marcadas << lista->topLevelItem(i);
    // nothing ticked goes nowhere: nothing is asked for it
    if (!marcadas.isEmpty() && !preparo_firma_envio(conf))
        return;
    const int b = doy_tamano_envio();
    const int n = int(marcadas.size());
    const int mensajes = n / b + (n % b ? 1 : 0);

    enviows->setEnabled(false);
    enviando_ = true;
    struct TFin {
        bool& activo;
        ~TFin() { activo = false; }
    } fin{enviando_};

    // what was no longer as listed is said once, and the list read again
    // (its rows go with it: after the last message)
    cambiados_.clear();
    struct TRelectura {
        Tenvio_dna& ventana;
        ~TRelectura()
        {
            if (ventana.cambiados_.isEmpty())
                return;
            mensaje_error(texto_cambiados(ventana.cambiados_));
            ventana.cambiados_.clear();
            (void)guardo(QLatin1String(kModulo), QStringLiteral("Lectura de las guias a enviar"),
                         [&] { return !g::manifiesto || ventana.cargoform(g::manifiesto->id); });
        }
    } relectura{*this};

    // the bar counts the waybills whose message has gone and been answered:
    // building and signing a message (the key's password) is not yet work done
    int hechas = 0;
    cancelado_ = false;
    final_.clear();
    donde_relay_.clear();
    fin_envio->setVisible(false);
    for (int i = 1; i <= mensajes && !cancelado_; ++i) {
        const QList<QTreeWidgetItem*> filas = marcadas.mid((i - 1) * b, b);
        const TPasoEnvio paso = envio_mensaje(conf, filas, i, mensajes, depuro);
        if (paso == TPasoEnvio::detenido)
            return;
        if (paso == TPasoEnvio::interrumpido)
            break;
        hechas += int(filas.size());
        avanzo_progreso(hechas, n, bar);
        lista->viewport()->update();
        QCoreApplication::processEvents();
    }
    termino_envio(marcadas);
}

QString Tenvio_dna::clave_log() const
{
    return QStringLiteral("envio_dna_%1").arg(g::manifiesto ? g::manifiesto->id : 0);
}

TFinDocumento Tenvio_dna::fin_de_fila(const QTreeWidgetItem* fila) const
{
    if (es_adeudada(fila))
        return TFinDocumento::adeudado;
    const QString t = fila->text(colEnvioRespuesta);
    if (t.startsWith(QLatin1String("Con Errores")) || t.startsWith(QLatin1String(TEXTO_MENSAJE_RECHAZADO)) ||
        t.startsWith(QLatin1String(TEXTO_NUMERO_DNA_NO_VALIDO)) || t == QLatin1String(TEXTO_GUIA_SIN_RESPUESTA))
        return TFinDocumento::rechazado;
    if (t.endsWith(QLatin1String(" OK")) || t.contains(QLatin1String(" OK - Dna: ")) ||
        t == QLatin1String("Operacion Pendiente"))
        return TFinDocumento::numerado;
    return TFinDocumento::no_enviado;
}

void Tenvio_dna::termino_envio(const QList<QTreeWidgetItem*>& marcadas)
{
    // what stopped the send, for the rows it left unsent without a word
    const QString parada = cancelado_ ? QStringLiteral("Envio cancelado por el usuario") : final_;
    TResumenEnvio resumen;
    QStringList lineas;
    for (QTreeWidgetItem* fila : marcadas) {
        const TFinDocumento fin = fin_de_fila(fila);
        const QString texto = fila->text(colEnvioRespuesta).isEmpty() ? parada : fila->text(colEnvioRespuesta);
        resumen.cuento(fin, texto, fin == TFinDocumento::rechazado ? QString() : donde_relay_);
        marco_fin_fila(fila, fin);
        if (fin == TFinDocumento::numerado)
            continue;
        lineas << fila->text(colEnvioGuia) + QStringLiteral(" - ") + (texto.isEmpty() ? QStringLiteral("No se envio") : texto);
    }
    resumen.anoto_causa(parada);
    pinto();
    // the warning says what is owed now: this window's waybills, or a
    // message of the manifest in process
    // (unread, as when the database went away, it stays as it was)
    bool otro_en_proceso = en_proceso->isVisible();
    try {
        if (!g::base_datos->perdida())
            otro_en_proceso = g::manifiesto && g::manifiesto->tiene_en_proceso(g::manifiesto->id);
    } catch (const std::exception&) {
    }
    en_proceso->setVisible(!adeudadas_.isEmpty() || otro_en_proceso);
    muestro_fin_envio(resumen, QStringLiteral("guia"), QStringLiteral("guias"), true, bar, fin_envio, &log, clave_log(), lineas);
    // the line under the bar is short: the whole of it is above
    estado(resumen.conteo(QStringLiteral("guia"), QStringLiteral("guias")));
}

Tenvio_dna::TPasoEnvio Tenvio_dna::envio_mensaje(const __configuracion& conf, const QList<QTreeWidgetItem*>& filas, int i,
                                               int mensajes, bool depuro)
{
    auto interrumpo = [&](const QString& por_que) {
        final_ = QStringLiteral("Proceso interrumpido: %1 %2/%3").arg(por_que).arg(i).arg(mensajes);
        return TPasoEnvio::interrumpido;
    };
    int nro_envio = 0;
    try {
        nro_envio = g::numeros->doy_nuevo_numero();
    } catch (const std::exception& e) {
        error_de_sistema(QLatin1String(kModulo), QStringLiteral("No se pudo obtener el numero del mensaje"), &e, QString());
        return interrumpo(QStringLiteral("no se pudo numerar el mensaje"));
    }
    TMensajeGuias m;
    m.transaccion = doy_nro_transaccion(conf.casilla, nro_envio);
    m.nro_envio = nro_envio;
    m.i = i;
    m.mensajes = mensajes;

    // On record before it leaves: whatever happens from here on (a crash, a
    // server lost, another station), every station holds these waybills back
    // and "Mensajes en Proceso" asks customs for what it gave them.
    QList<TAdeudo> documentos;
    for (QTreeWidgetItem* fila : filas)
        documentos << documento_de_fila(fila);
    TReserva reserva;
    if (!registro_antes_de_enviar(QLatin1String(kModulo), m.transaccion, documentos, reserva,
                                  QStringLiteral("el mensaje %1/%2").arg(i).arg(mensajes)))
        return interrumpo(QStringLiteral("no se pudo registrar el mensaje"));
    const QList<QTreeWidgetItem*> reservadas = filas_reservadas(filas, reserva);

    QStringList dae;
    abro_mensaje_envio(dae, conf, QStringLiteral("WS_COURIER"), m.transaccion);
    dae << QStringLiteral("<Objeto>") << QStringLiteral("<GuiasCourier>");
    QList<TAdeudo> sin_enviar;
    try {
        for (QTreeWidgetItem* fila : reservadas) {
            QString guia;
            genero_guia_courier(id_conocimiento(fila), guia);
            if (guia.isEmpty()) {
                fila->setText(colEnvioRespuesta, QStringLiteral("No se encontro la guia en la base de datos"));
                sin_enviar << documento_de_fila(fila);
                continue;
            }
            dae << guia;
            m.enviadas << fila;
        }
    } catch (const std::exception& e) {
        // a waybill that cannot be read: this message and the next ones stay unsent
        for (QTreeWidgetItem* fila : filas)
            if (!es_adeudada(fila))
                fila->setCheckState(colEnvioGuia, Qt::Checked);
        libero_sin_enviar(m.transaccion, reserva.reservados);
        error_de_sistema(QLatin1String(kModulo), QStringLiteral("No se pudo armar el mensaje"), &e, m.transaccion);
        return interrumpo(QStringLiteral("no se pudo armar el mensaje"));
    }
    libero_sin_enviar(m.transaccion, sin_enviar);
    dae << QStringLiteral("</GuiasCourier>") << QStringLiteral("</Objeto>");
    cierro_dae(dae);
    if (m.enviadas.isEmpty())
        return TPasoEnvio::seguido;
    for (QTreeWidgetItem* fila : std::as_const(m.enviadas))
        m.en_el_mensaje << documento_de_fila(fila);
    return posteo_mensaje(conf, m, dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), depuro);
}

QList<QTreeWidgetItem*> Tenvio_dna::filas_reservadas(const QList<QTreeWidgetItem*>& filas, const TReserva& reserva)
{
    QList<QTreeWidgetItem*> reservadas;
    for (QTreeWidgetItem* fila : filas) {
        fila->setCheckState(colEnvioGuia, Qt::Unchecked);
        const int id = id_conocimiento(fila);
        if (const TAdeudo* a = busco_documento(reserva.ajenos, TTipoAdeudo::guia, id)) {
            // another station sent it meanwhile
            aparto_adeudada(fila, *a);
            log << fila->text(colEnvioGuia) + QStringLiteral(" - ") + fila->text(colEnvioRespuesta);
        } else if (const TAdeudo* c = busco_documento(reserva.cambiados, TTipoAdeudo::guia, id)) {
            cambiados_ << *c;
        } else if (busco_documento(reserva.reservados, TTipoAdeudo::guia, id)) {
            reservadas << fila;
        } else {
            fila->setText(colEnvioRespuesta, QStringLiteral("No se encontro la guia en la base de datos"));
        }
    }
    return reservadas;
}

Tenvio_dna::TPasoEnvio Tenvio_dna::posteo_mensaje(const __configuracion& conf, const TMensajeGuias& m,
                                                 const QString& texto, bool depuro)
{
    QString firmado;
    try {
        firmado = firmo_envio(conf, texto);
    } catch (const EFirma& e) {
        // nothing of this message went out: its rows stay ticked, as
        // every row that was not sent
        libero_sin_enviar(m.transaccion, m.en_el_mensaje);
        for (QTreeWidgetItem* fila : m.enviadas) {
            fila->setCheckState(colEnvioGuia, Qt::Checked);
            fila->setText(colEnvioRespuesta, QLatin1String(TEXTO_NO_FIRMADO) + e.Message);
            log << fila->text(colEnvioGuia) + QStringLiteral(" - ") + QLatin1String(TEXTO_NO_FIRMADO) + e.Message;
        }
        mensaje_error(QStringLiteral("No se pudo firmar el mensaje %1/%2: %3\nNo se enviaron este mensaje ni los "
                                     "siguientes.")
                          .arg(m.i)
                          .arg(m.mensajes)
                          .arg(e.Message));
        final_ = QStringLiteral("Proceso interrumpido: no se pudo firmar el mensaje %1/%2").arg(m.i).arg(m.mensajes);
        return TPasoEnvio::interrumpido;
    }

    if (depuro) {
        guardo_copia_depuracion(QStringLiteral("Envio%1.xml").arg(m.i), firmado);
        if (mensaje_confirmacion(QStringLiteral("Se salvo el archivo de envio ¿Quiere detener el proceso?"))) {
            libero_sin_enviar(m.transaccion, m.en_el_mensaje);
            return TPasoEnvio::detenido;
        }
    }

    estado(QStringLiteral("Enviando mensaje: %1/%2").arg(m.i).arg(m.mensajes));
    QCoreApplication::processEvents();
    paso_cumplido("mensaje_registrado");
    QString respuesta;
    {
        const TEsperaCancelable espera(this, BitBtn2);
        respuesta = envio_firmado(conf, QStringLiteral("COURIER"), firmado, depuro, QString(),
                                  QStringLiteral("Courier/Resp.xml"));
    }
    if (respuesta.trimmed().isEmpty() && donde_relay_.isEmpty())
        donde_relay_ = donde_corregir_envio();
    paso_cumplido("respuesta_recibida");
    if (respuesta.trimmed().isEmpty() && envio_no_llego()) {
        // nothing reached customs: the waybills are free to go again
        libero_sin_enviar(m.transaccion, m.en_el_mensaje);
        const QString texto_fila = texto_sin_respuesta();
        for (QTreeWidgetItem* fila : m.enviadas) {
            fila->setCheckState(colEnvioGuia, Qt::Checked);
            fila->setText(colEnvioRespuesta, texto_fila);
            log << fila->text(colEnvioGuia) + QStringLiteral(" - ") + texto_fila;
        }
        return TPasoEnvio::seguido;
    }
    guardo_respuesta(respuesta, m);
    return TPasoEnvio::seguido;
}

void Tenvio_dna::guardo_respuesta(const QString& respuesta, const TMensajeGuias& m)
{
    // on record before any waybill is touched: what a kill or a failure
    // leaves unapplied is finished from it; without the database, each
    // number goes where the owed records go
    TRespuestaDnaAnotada anotada;
    const bool en_registro = anoto_respuesta_dna(m.transaccion, TTipoAdeudo::guia, respuesta, &anotada);
    if (!en_registro)
        adeudo_lo_no_guardado(respuesta, m.transaccion, m.enviadas);
    paso_cumplido("respuesta_anotada");
    try {
        proceso_respuesta_ws(respuesta, m.nro_envio, m.transaccion, lista, m.enviadas);
        if (en_registro)
            marco_aplicada_o_dejo(anotada);
    } catch (const std::exception& e) {
        // the database went away half-way: what was stored stays, and every
        // number of the answer not stored stays owed to its waybill, where
        // "Mensajes en Proceso" stores it
        const QStringList pendientes = adeudo_lo_no_guardado(respuesta, m.transaccion, m.enviadas);
        error_de_sistema(QLatin1String(kModulo), QStringLiteral("Error al guardar la respuesta de DNA"), &e,
                         m.transaccion);
        mensaje_error(QStringLiteral("No se pudo guardar toda la respuesta de DNA de la transaccion %1: %2 quedan "
                                     "pendientes y no se vuelven a enviar; consulte la transaccion en Mensajes en "
                                     "Proceso.")
                          .arg(m.transaccion, pendientes.isEmpty() ? QStringLiteral("sus guias")
                                                                   : pendientes.join(QStringLiteral(", "))));
        en_proceso->setVisible(true);
    }
}

TAdeudo Tenvio_dna::documento_de_fila(const QTreeWidgetItem* fila)
{
    TAdeudo a;
    a.tipo = TTipoAdeudo::guia;
    a.documento = id_conocimiento(fila);
    a.referencia = fila->text(colEnvioGuia);
    a.listado = listado_de_fila(fila);
    return a;
}

QStringList Tenvio_dna::adeudo_lo_no_guardado(const QString& respuesta, const QString& idTransaccion,
                                              const QList<QTreeWidgetItem*>& filas)
{
    QStringList pendientes;
    TXmlDoc doc;
    const TRespuestasDna respuestas =
        !respuesta.trimmed().isEmpty() && doc.cargo_texto(respuesta) ? leo_respuestas(doc.raiz(), filas.size()) : TRespuestasDna();
    // the number each waybill was given, the last entry's, read once
    QHash<QString, int> numeros;
    for (const TRespuestaDna& r : respuestas.entradas) {
        const TReferencias ref(r);
        if (r.Codigo == QLatin1String("2472") && ref.prefijo == QLatin1String("G") && ref.guia_dna > 0)
            numeros.insert(ref.guia.toUpper(), ref.guia_dna);
    }
    for (QTreeWidgetItem* fila : filas) {
        const int dna = numeros.value(fila->text(colEnvioGuia).toUpper());
        // one stored before the failure owes nothing any more
        TAdeudo a = documento_de_fila(fila);
        const std::optional<TAdeudo> debe = adeudo_tras_fallo(a);
        if (!debe)
            continue;
        a.idTransaccion = debe->idTransaccion.isEmpty() ? idTransaccion : debe->idTransaccion;
        if (dna > 0)
            a.numero = QString::number(dna);
        if (!a.numero.isEmpty())
            anoto_adeudo(a);
        adeudadas_.insert(fila);
        fila->setText(colEnvioRespuesta, QString::fromLatin1(TEXTO_NO_GUARDADO) +
                                             (dna > 0 ? texto_dna_no_guardado(dna) : QString()));
        pendientes << nombre_adeudo(a);
    }
    return pendientes;
}

// What an answer of the send did so far, entry by entry.
struct Tenvio_dna::TEnCurso {
    QStringList vistas;
    QSet<QTreeWidgetItem*> atendidas;
    bool hay_en_proceso = false;
    QString rechazo;
    // the waybills whose answer could not be stored: their customs numbers
    // are only in this answer, which "Mensajes en Proceso" asks for again
    QStringList no_guardadas;
    // what the user is told of the numbers given to waybills that no row of
    // the message holds and that cannot owe them
    QStringList ajenas;
    // rows whose entry could not be read for what it says: they stay owed
    QSet<QTreeWidgetItem*> retenidas;
    bool termina_manifiesto = false;
};

void Tenvio_dna::sin_respuesta_valida(const QString& motivo, const QList<QTreeWidgetItem*>& filas,
                                      const QString& idTransaccion)
{
    // a message that reached the relay may have been registered by customs
    // although no answer of it came back whole: its waybills owe a number
    // that only its re-query can give
    const QString texto = motivo + QStringLiteral(" - ") + texto_respuesta_perdida(idTransaccion);
    for (QTreeWidgetItem* fila : filas) {
        log << fila->text(colEnvioGuia) + QStringLiteral(" - ") + texto;
        fila->setText(colEnvioRespuesta, texto);
    }
    TEnCurso e;
    lo_que_queda_adeudado(filas, TAlcanceRespuesta::ninguna, idTransaccion, e);
}

void Tenvio_dna::entrada_sin_fila(const TRespuestaDna& r, const TReferencias& ref, bool numera,
                                  const QString& idTransaccion, TEnCurso& e, qsizetype linea_log)
{
    if (r.Codigo == QLatin1String("DD13")) {
        e.hay_en_proceso = true;
        return;
    }
    // an entry with a description that no row of the message matches (the
    // message as a whole refused, or an answer about waybills that were not
    // sent in it) ends the answer here but for the numbers customs gave,
    // which are no refusal
    if (!numera && !r.Descripcion.isEmpty() && e.rechazo.isEmpty())
        e.rechazo = r.Descripcion;
    if (!numera)
        return;
    // a number for a waybill this message did not carry is never passed
    // over: owed to that waybill of the manifest when it has none, for the
    // re-query of this transaction to store
    int id = 0;
    int dna = 0;
    (void)guardo(QLatin1String(kModulo), QStringLiteral("Lectura de la guia ") + ref.guia, [&] {
        id = g::conocimiento->doy_id_conoc(g::manifiesto->id, ref.guia, g::manifiesto->tipo_manif);
        if (id > 0 && g::conocimiento->cargo(id))
            dna = g::conocimiento->NumeroDNA;
    });
    if (id > 0 && dna <= 0)
        anoto_no_guardada(e.no_guardadas, ref.guia, ref.guia_dna, id, idTransaccion);
    else
        e.ajenas << (id > 0 ? texto_numero_ajeno(ref.guia, ref.guia_dna, dna, idTransaccion)
                            : texto_guia_sin_ubicar(ref.guia + QStringLiteral(" (Dna: ") + QString::number(ref.guia_dna) +
                                                        QLatin1Char(')'),
                                                    idTransaccion));
    log[linea_log] += QStringLiteral(" - ") + texto_dna_no_guardado(ref.guia_dna).mid(3);
}

void Tenvio_dna::aplico_entrada_fila(const TRespuestaDna& r, const TReferencias& ref, bool numera, QTreeWidgetItem* fila,
                                     int nro_envio, const QString& idTransaccion, TEnCurso& e, qsizetype linea_log)
{
    e.atendidas.insert(fila);
    __conocimiento& c = *g::conocimiento;
    // with its child lists: the save below writes them back under this id
    bool cargada = false;
    if (!guardo(QLatin1String(kModulo), QStringLiteral("Lectura de la guia ") + ref.guia, [&] {
            cargada = c.cargo(id_conocimiento(fila));
            if (cargada && !e.vistas.contains(ref.guia, Qt::CaseInsensitive)) {
                g::errores->elimino_errores_anteriores(QStringLiteral("G"), c.id, nro_envio);
                e.vistas << ref.guia;
            }
        })) {
        // what customs answered for it is asked for again
        anoto_no_guardada(e.no_guardadas, ref.guia, numera ? ref.guia_dna : 0, id_conocimiento(fila), idTransaccion);
        fila->setText(colEnvioRespuesta, QString::fromLatin1(TEXTO_NO_GUARDADO) +
                                             (ref.guia_dna > 0 ? texto_dna_no_guardado(ref.guia_dna) : QString()));
        log[linea_log] += QStringLiteral(" - ") + fila->text(colEnvioRespuesta);
        return;
    }
    if (!cargada) {
        // gone although it owed: what customs gave it stays owed by its
        // reference, and the user is told
        anoto_no_guardada(e.no_guardadas, ref.guia, numera ? ref.guia_dna : 0, id_conocimiento(fila), idTransaccion);
        fila->setText(colEnvioRespuesta, QStringLiteral("No se encontro la guia en la base de datos") +
                                             (numera ? texto_dna_no_guardado(ref.guia_dna) : QString()));
        log[linea_log] += QStringLiteral(" - ") + fila->text(colEnvioRespuesta);
        return;
    }

    const TEntradaAplicada aplicada = aplico_entrada_guia(r, ref, c, *g::manifiesto, nro_envio, TModoRespuesta::envio);
    if (!aplicada.texto.isEmpty())
        fila->setText(colEnvioRespuesta, aplicada.texto);
    if (aplicada.no_guardada)
        anoto_no_guardada(e.no_guardadas, ref.guia, aplicada.dna, c.id, idTransaccion);
    // what customs said of it is not understood: asked for again
    if (aplicada.rechazada)
        e.retenidas.insert(fila);
    e.termina_manifiesto = e.termina_manifiesto || aplicada.termina_manifiesto;
    if (aplicada.no_guardada || aplicada.rechazada)
        log[linea_log] += QStringLiteral(" - ") + aplicada.texto;
}

void Tenvio_dna::lo_que_queda_adeudado(const QList<QTreeWidgetItem*>& filas, TAlcanceRespuesta alcance,
                                       const QString& idTransaccion, TEnCurso& e)
{
    // a row the answer said nothing about keeps its state and says why
    const QString sin_respuesta = !e.rechazo.isEmpty() ? QLatin1String(TEXTO_MENSAJE_RECHAZADO) + e.rechazo
                                  : e.hay_en_proceso   ? QString::fromLatin1(TEXTO_MENSAJE_EN_PROCESO)
                                                       : QString::fromLatin1(TEXTO_GUIA_SIN_RESPUESTA);
    QList<TDocumentoRespondido> guias;
    for (QTreeWidgetItem* fila : filas) {
        const bool nombrada = e.atendidas.contains(fila) || adeudadas_.contains(fila);
        if (!nombrada && fila->text(colEnvioRespuesta).isEmpty())
            fila->setText(colEnvioRespuesta, sin_respuesta);
        guias << TDocumentoRespondido{documento_de_fila(fila), nombrada              ? TDichoDocumento::nombrado
                                                               : e.rechazo.isEmpty() ? TDichoDocumento::no_nombrado
                                                                                     : TDichoDocumento::rechazado};
    }
    // what stays owed is settled where every answer settles it: a waybill a
    // whole answer refused or left without a number is free to go again,
    // one it named and could not store, or one a message still in process
    // (or without an answer) carried, stays owed; the transaction is in
    // process while it owes
    TSaldoTransaccion saldo;
    const bool saldada = !g::base_datos->perdida() &&
                         guardo(QLatin1String(kModulo), QStringLiteral("Error al registrar lo que queda pendiente de la "
                                                                       "transaccion ") + idTransaccion,
                                [&] {
                                    saldo = termino_respuesta_guias(idTransaccion, alcance, guias, *g::manifiesto,
                                                                    e.termina_manifiesto);
                                });
    for (QTreeWidgetItem* fila : filas) {
        if (!saldo.adeudado(TTipoAdeudo::guia, id_conocimiento(fila)) || adeudadas_.contains(fila))
            continue;
        adeudadas_.insert(fila);
        // a row that names an answer not understood says where it goes on
        if (e.retenidas.contains(fila) && !fila->text(colEnvioRespuesta).contains(QLatin1String("Mensajes en Proceso")))
            fila->setText(colEnvioRespuesta, fila->text(colEnvioRespuesta) + QStringLiteral(" - queda pendiente: ") +
                                                 texto_consulte_transaccion(idTransaccion));
    }
    if (saldo.en_proceso || alcance != TAlcanceRespuesta::mensaje)
        en_proceso->setVisible(true);

    if (!e.no_guardadas.isEmpty()) {
        // the numbers are owed to their waybills whatever happened to the
        // transaction's record: "Mensajes en Proceso" lists it from them too
        en_proceso->setVisible(true);
        if (saldada && saldo.en_proceso)
            mensaje_error(texto_transaccion_en_proceso(e.no_guardadas, idTransaccion));
        else
            mensaje_error(QStringLiteral("No se pudo guardar la respuesta de DNA en las guias %1 ni registrar la "
                                         "transaccion %2 en Mensajes en Proceso: los numeros DNA quedan pendientes "
                                         "en esas guias, consulte la transaccion en Mensajes en Proceso.")
                              .arg(e.no_guardadas.join(QStringLiteral(", ")), idTransaccion));
        // not sent again from this window either
        for (QTreeWidgetItem* fila : filas)
            for (const QString& guia : std::as_const(e.no_guardadas))
                if (guia.section(QLatin1Char(' '), 0, 0).compare(fila->text(colEnvioGuia), Qt::CaseInsensitive) == 0)
                    adeudadas_.insert(fila);
    }
    if (!saldo.fallas.isEmpty())
        mensaje_error(texto_no_liberadas(saldo.fallas, idTransaccion));
    if (!e.ajenas.isEmpty())
        mensaje_error(e.ajenas.join(QLatin1Char('\n')));
}

void Tenvio_dna::proceso_respuesta_ws(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                                      TListViewEx* lista, const QList<QTreeWidgetItem*>& filas_mensaje)
{
    if (!g::Courier_Log_Resp)
        g::Courier_Log_Resp = new __Courier_Log_Resp();
    g::Courier_Log_Resp->Clear();

    QList<QTreeWidgetItem*> filas = filas_mensaje;
    if (filas.isEmpty())
        for (int i = 0; i < lista->topLevelItemCount(); ++i)
            filas << lista->topLevelItem(i);

    const TRespuestaLeida leida = leo_respuesta_dna(respuesta, filas.size());
    const TRespuestasDna& respuestas = leida.respuestas;
    if (!respuestas.valida) {
        sin_respuesta_valida(leida.sin_respuesta(), filas, idTransaccion);
        return;
    }

    g::errores->elimino_errores_anteriores(QStringLiteral("M"), g::manifiesto->id, nro_envio);

    // each entry finds its row in one look-up, not by walking the message's
    // rows; the first row of a number is the one it names
    QHash<QString, QTreeWidgetItem*> por_guia;
    for (QTreeWidgetItem* f : std::as_const(filas))
        if (const QString guia = f->text(colEnvioGuia).toUpper(); !por_guia.contains(guia))
            por_guia.insert(guia, f);
    TEnCurso e;
    for (const TRespuestaDna& r : respuestas.entradas) {
        const TReferencias ref(r);
        const bool numera = r.Codigo == QLatin1String("2472") && ref.prefijo == QLatin1String("G") && ref.guia_dna > 0;
        // after a message-level rejection only the numbers customs gave are read
        if (!e.rechazo.isEmpty() && !numera)
            continue;
        log << ref.guia + QStringLiteral(" - ") + r.Descripcion + QStringLiteral(" | ") + r.Ayuda;
        const qsizetype linea_log = log.size() - 1;

        QTreeWidgetItem* fila = ref.guia.isEmpty() ? nullptr : por_guia.value(ref.guia.toUpper());

        // the database gone (its server stopped): what the answer gives is
        // kept owed at once, without a failure window per waybill
        if (g::base_datos->perdida()) {
            if (fila) {
                e.atendidas.insert(fila);
                anoto_no_guardada(e.no_guardadas, ref.guia, numera ? ref.guia_dna : 0, id_conocimiento(fila), idTransaccion);
                fila->setText(colEnvioRespuesta, QString::fromLatin1(TEXTO_NO_GUARDADO) +
                                                     (numera ? texto_dna_no_guardado(ref.guia_dna) : QString()));
            }
            continue;
        }
        if (fila)
            aplico_entrada_fila(r, ref, numera, fila, nro_envio, idTransaccion, e, linea_log);
        else
            entrada_sin_fila(r, ref, numera, idTransaccion, e, linea_log);
    }
    lo_que_queda_adeudado(filas,
                          e.hay_en_proceso                 ? TAlcanceRespuesta::en_proceso
                          : !respuestas.entradas.isEmpty() ? TAlcanceRespuesta::mensaje
                                                           : TAlcanceRespuesta::ninguna,
                          idTransaccion, e);

    if (e.rechazo.isEmpty() && g::configuracion->salvar_resp)
        g::Courier_Log_Resp->salvo(idTransaccion, g::configuracion->dir_resp);
}

} // namespace korvanda
