#include "respuesta_envio.h"
#include "EnvioDexDna.h"

#include "AlmacenCertificados.h"
#include "ArchivosSalida.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "ImagenesFilas.h"
#include "ListViewEx.h"
#include "UtilSoapDNA.h"
#include "cou_adeudos.h"
#include "cou_configuracion.h"
#include "cou_dae.h"
#include "envio_dna.h"
#include "ob_dex.h"
#include "x509cert.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvanda {

namespace {

const QString kModulo = QStringLiteral("TFormEnvioDexDna");
const char kNoEncontrada[] = "No se encontro la declaracion";

} // namespace

// ---------------------------------------------------------------- answer rules

TAccionDex decido_respuesta_dex(const TRespuestaDna& r, __DEX& dex, const QString& hoy)
{
    if (r.Codigo.trimmed() != QLatin1String("EP00"))
        return {r.Descripcion + QStringLiteral(" - ") + r.Ayuda, false};
    const QString operacion = r.referencia(QStringLiteral("OPERACION")).trimmed();
    const int anio = r.referencia(QStringLiteral("DECLARACIONANIO")).trimmed().toInt();
    int numero = 0;
    const bool con_numero = numero_dna_valido(r.referencia(QStringLiteral("DECLARACIONNUMERO")), numero);
    if (operacion == QLatin1String("A")) {
        // an acceptance that brings no number would leave a numbered
        // declaration without number: nothing is stored
        if (!con_numero)
            return {QLatin1String(TEXTO_DEX_SIN_NUMERO), false};
        dex.DeclaracionAno = anio;
        dex.DeclaracionNumero = numero;
        dex.numerado = hoy;
        dex.Operacion.clear();
        return {QStringLiteral("Operacion Aceptada - Nro Dex: %1/%2").arg(numero).arg(anio), true};
    }
    if (operacion == QLatin1String("B")) {
        dex.DeclaracionAno = 0;
        dex.DeclaracionNumero = 0;
        dex.numerado.clear();
        dex.Operacion = QStringLiteral("A");
        return {QStringLiteral("Eliminacion Aceptada"), true};
    }
    if (operacion == QLatin1String("L")) {
        const QString canal = r.referencia(QStringLiteral("CANAL"));
        dex.Operacion.clear();
        dex.estado = 9;
        dex.Canal = canal;
        return {QStringLiteral("Liberacion Aceptada. Canal: ") + canal, true};
    }
    return {QLatin1String(TEXTO_DEX_NO_PROCESADA), false};
}

bool guardo_numero_adeudado_dex(__DEX& dex, const TAdeudo& a, QString& motivo)
{
    bool cargada = false;
    if (!guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = dex.cargo(a.documento); })) {
        motivo = cargada ? QStringLiteral("no se pudo leer la declaracion") : QString::fromLatin1(kNoEncontrada);
        return false;
    }
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,9})/(\\d{1,4})$"));
    const auto m = forma.match(a.numero.trimmed());
    if (!m.hasMatch() && dex.DeclaracionNumero <= 0) {
        // only customs knows it: the declaration takes it by hand
        motivo = QStringLiteral("DNA no dio su numero: ingreselo en la declaracion y vuelva a procesar");
        return false;
    }
    // a number typed by hand is taken only when it is one customs could give
    const int este_anio = QDate::currentDate().year();
    if (!m.hasMatch() && (dex.DeclaracionNumero > 999999999 || dex.DeclaracionAno < 2000 || dex.DeclaracionAno > este_anio + 1)) {
        motivo = QStringLiteral("el Nro Dex ingresado en la declaracion (%1/%2) no es un numero de DNA: el año va de 2000 a "
                                "%3; corrijalo y vuelva a procesar")
                     .arg(dex.DeclaracionNumero)
                     .arg(dex.DeclaracionAno)
                     .arg(este_anio + 1);
        return false;
    }
    if (m.hasMatch()) {
        const int numero = m.captured(1).toInt();
        const int anio = m.captured(2).toInt();
        if (dex.DeclaracionNumero > 0 && (dex.DeclaracionNumero != numero || dex.DeclaracionAno != anio)) {
            motivo = QStringLiteral("la declaracion ya tiene el Nro Dex %1/%2").arg(dex.DeclaracionNumero).arg(dex.DeclaracionAno);
            return false;
        }
        if (dex.DeclaracionNumero <= 0)
            dex.numerado = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        dex.DeclaracionNumero = numero;
        dex.DeclaracionAno = anio;
        dex.Operacion.clear();
    }
    // the number now in its declaration is owed no more
    if (!guardo(kModulo, QStringLiteral("Error al guardar el numero DNA pendiente de ") + a.referencia, [&] {
            TTransaccion transaccion(g::base_datos);
            dex.salvo_respuesta();
            cancelo_adeudo(TTipoAdeudo::dex, a.documento);
            transaccion.commit();
        })) {
        motivo = QStringLiteral("no se pudo guardar");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the window

TFormEnvioDexDna::TFormEnvioDexDna(__DEX& dex, QWidget* parent) : QDialog(parent), dex_(dex)
{
    setObjectName(QStringLiteral("TFormEnvioDexDna"));
    setWindowTitle(QStringLiteral("Envio de Dex a DNA"));
    resize(820, 480);
    creo_controles();
    creo_menu();
}

TFormEnvioDexDna::~TFormEnvioDexDna() = default;

void TFormEnvioDexDna::creo_controles()
{
    auto* disposicion = new QVBoxLayout(this);
    Lista = new TListViewEx(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setSorted(true);
    Lista->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Nro DEX"), QStringLiteral("Remitente"),
                            QStringLiteral("Operacion"), QStringLiteral("Respuesta")});
    Lista->headerItem()->setTextAlignment(colDexNumero, Qt::AlignRight | Qt::AlignVCenter);
    Lista->setTagColumna(colDexNumero, tcNumero);
    Lista->setRootIsDecorated(false);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setAlternatingRowColors(true);
    Lista->setColumnWidth(colDexNombre, 170);
    Lista->setColumnWidth(colDexNumero, 80);
    Lista->setColumnWidth(colDexRemitente, 180);
    Lista->setColumnWidth(colDexOperacion, 90);
    disposicion->addWidget(Lista, 1);

    auto* abajo = new QHBoxLayout;
    de_a_una = new QCheckBox(QStringLiteral("Un Envio por Guia"), this);
    de_a_una->setObjectName(QStringLiteral("de_a_una"));
    chkLiberados = new QCheckBox(QStringLiteral("Ver los liberados manualmente"), this);
    chkLiberados->setObjectName(QStringLiteral("chkLiberados"));
    chkLiberados->setVisible(false);
    enviows = new QPushButton(QStringLiteral("Enviar "), this);
    enviows->setObjectName(QStringLiteral("enviows"));
    enviows->setDefault(true);
    abajo->addWidget(de_a_una);
    abajo->addWidget(chkLiberados);
    abajo->addStretch();
    abajo->addWidget(enviows);
    disposicion->addLayout(abajo);

    connect(enviows, &QPushButton::clicked, this, &TFormEnvioDexDna::btnWebClick);
    connect(chkLiberados, &QCheckBox::clicked, this, &TFormEnvioDexDna::chkLiberadosClick);
    setTabOrder(Lista, de_a_una);
    setTabOrder(de_a_una, chkLiberados);
    setTabOrder(chkLiberados, enviows);
}

void TFormEnvioDexDna::creo_menu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MercarTodos1 = PopupMenu1->addAction(QStringLiteral("Mercar Todos"));
    MercarTodos1->setObjectName(QStringLiteral("MercarTodos1"));
    DesmarcarTodos1 = PopupMenu1->addAction(QStringLiteral("Desmarcar Todos"));
    DesmarcarTodos1->setObjectName(QStringLiteral("DesmarcarTodos1"));
    menMarcarLiberado = PopupMenu1->addAction(QStringLiteral("Marcar como Liberado"));
    menMarcarLiberado->setObjectName(QStringLiteral("menMarcarLiberado"));
    connect(MercarTodos1, &QAction::triggered, this, &TFormEnvioDexDna::MercarTodos1Click);
    connect(DesmarcarTodos1, &QAction::triggered, this, &TFormEnvioDexDna::DesmarcarTodos1Click);
    connect(menMarcarLiberado, &QAction::triggered, this, &TFormEnvioDexDna::menMarcarLiberadoClick);
    Lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(Lista->viewport()->mapToGlobal(p)); });
}

bool TFormEnvioDexDna::cargo_form(int oper)
{
    TipoEnvio = oper;
    setWindowTitle(oper == 2 ? QStringLiteral("Envio de Dex a Liberar") : QStringLiteral("Envio de Dex a DNA"));
    if (!preparo_envio())
        return false;
    chkLiberados->setVisible(oper == 2);
    menMarcarLiberado->setVisible(oper == 2);
    listo();
    de_a_una->setChecked(leo_valor_programa(QStringLiteral("ENVIAR_MULTIPLES")) == QLatin1String("SI"));
    return true;
}

bool TFormEnvioDexDna::preparo_envio()
{
    __configuracion& conf = *g::configuracion;
    conf.cargo();
    userdna = conf.userdna;
    passdna = conf.passdna;
    email = conf.email;
    return preparo_certificado_envio(conf);
}

void TFormEnvioDexDna::listo()
{
    if (TipoEnvio == 2 && chkLiberados->isChecked())
        dex_.cargo_listaDNA(Lista, TipoEnvio, 1);
    else
        dex_.cargo_listaDNA(Lista, TipoEnvio, 0);
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = Lista->topLevelItem(i);
        f->setCheckState(colDexNombre, Qt::Unchecked);
        f->setTextAlignment(colDexNumero, Qt::AlignRight | Qt::AlignVCenter);
    }
    // a declaration a message may already have numbered is not sent again
    // as new: its number is stored from "Mensajes en Proceso"
    if (!marco_adeudadas())
        Lista->clear();
    pinto_imagenes(Lista, imagenes_resultado());
}

bool TFormEnvioDexDna::marco_adeudadas()
{
    adeudadas_.clear();
    return aparto_adeudadas(
        kModulo, Lista, TTipoAdeudo::dex, [](const QTreeWidgetItem* f) { return clave_adeudo(codigo_fila(f)); },
        [this](QTreeWidgetItem* f, const TAdeudo& a) { aparto_adeudada(f, a); });
}

void TFormEnvioDexDna::aparto_adeudada(QTreeWidgetItem* fila, const TAdeudo& a)
{
    adeudadas_.insert(fila);
    fila->setCheckState(colDexNombre, Qt::Unchecked);
    fila->setFlags(fila->flags() & ~Qt::ItemIsUserCheckable);
    fila->setText(colDexNumero, a.numero.isEmpty() ? QString::fromLatin1(TEXTO_RESPUESTA_PENDIENTE) : a.numero);
    fila->setText(colDexOperacion, QStringLiteral("En proceso"));
    fila->setText(colDexRespuesta, texto_guia_adeudada(a));
    for (int col : {colDexNumero, colDexRespuesta})
        fila->setToolTip(col, fila->text(col));
    // the warning picture: neither sent nor numbered here
    fijo_imagen_fila(fila, 2);
}

bool TFormEnvioDexDna::es_adeudada(const QTreeWidgetItem* fila) const
{
    return adeudadas_.contains(const_cast<QTreeWidgetItem*>(fila));
}

void TFormEnvioDexDna::anoto_adeudada(QTreeWidgetItem* fila, const QString& numero)
{
    TAdeudo a;
    a.tipo = TTipoAdeudo::dex;
    a.documento = codigo_fila(fila);
    a.idTransaccion = transaccion_;
    a.numero = numero;
    a.referencia = fila->text(colDexNombre);
    anoto_adeudo(a);
    adeudadas_.insert(fila);
}

void TFormEnvioDexDna::chkLiberadosClick()
{
    listo();
}

void TFormEnvioDexDna::menMarcarLiberadoClick()
{
    QTreeWidgetItem* fila = fila_elegida(Lista);
    if (fila && mensaje_confirmacion(QStringLiteral("¿Seguro quire marcar como Liberado el DEX?"))) {
        const int cod = codigo_fila(fila);
        (void)guardo(kModulo, QStringLiteral("Error al marcar el DEX como liberado"), [&] { dex_.setEstado(cod, 1); });
    }
    listo();
}

void TFormEnvioDexDna::marco_todos(bool marcar)
{
    for (int i = 0; i < Lista->topLevelItemCount(); ++i)
        if (!es_adeudada(Lista->topLevelItem(i)))
            Lista->topLevelItem(i)->setCheckState(colDexNombre, marcar ? Qt::Checked : Qt::Unchecked);
}

void TFormEnvioDexDna::MercarTodos1Click()
{
    marco_todos(true);
}

void TFormEnvioDexDna::DesmarcarTodos1Click()
{
    marco_todos(false);
}

int TFormEnvioDexDna::codigo_fila(const QTreeWidgetItem* fila)
{
    return dato_fila(fila).value<Reg>().codigo;
}

QTreeWidgetItem* TFormEnvioDexDna::busco_item(int numero, int ano, const QString& guia, const QList<QTreeWidgetItem*>& filas)
{
    QTreeWidgetItem* hallada = nullptr;
    for (QTreeWidgetItem* f : filas) {
        const Reg r = dato_fila(f).value<Reg>();
        if (!guia.isEmpty() ? r.Guia == guia : (r.Numero == numero && r.Ano == ano))
            hallada = f;
    }
    return hallada;
}

void TFormEnvioDexDna::btnWebClick()
{
    if (!enviows->isEnabled())
        return;
    QList<QTreeWidgetItem*> marcadas;
    for (int i = 0; i < Lista->topLevelItemCount(); ++i)
        if (Lista->topLevelItem(i)->checkState(colDexNombre) == Qt::Checked && !es_adeudada(Lista->topLevelItem(i)))
            marcadas << Lista->topLevelItem(i);
    if (marcadas.isEmpty()) {
        // an empty message would still take a number and travel
        mensaje_informacion(QLatin1String(TEXTO_DEX_SIN_MARCAR));
        return;
    }
    if (!preparo_envio())
        return;
    const bool depuro = QFileInfo::exists(archivo_depuracion_envio());
    enviows->setEnabled(false);
    cambiados_.clear();
    if (de_a_una->isChecked()) {
        for (QTreeWidgetItem* fila : marcadas)
            if (!envio_mensaje({fila}, depuro))
                break;
    } else {
        envio_mensaje(marcadas, depuro);
    }
    // what was no longer as listed is said once, and the list read again
    if (!cambiados_.isEmpty()) {
        mensaje_error(texto_cambiados(cambiados_));
        cambiados_.clear();
        listo();
    }
}

bool TFormEnvioDexDna::envio_mensaje(const QList<QTreeWidgetItem*>& filas, bool depuro)
{
    int numero = 0;
    if (!guardo(kModulo, QStringLiteral("No se pudo obtener el numero del mensaje"), [&] { return numero = dex_.Nuevo_id_Mensaje(); }))
        return false;
    const __configuracion& conf = *g::configuracion;
    transaccion_ = doy_nro_transaccion(conf.casilla, numero);

    // A new declaration (sent for its number) is on record as owed before
    // the message leaves: no crash, stopped server or other station loses the
    // number customs gives it. A withdrawal or a release gives none.
    QList<TAdeudo> nuevas;
    if (TipoEnvio == 1)
        for (QTreeWidgetItem* fila : filas)
            if (dato_fila(fila).value<Reg>().Numero == 0)
                nuevas << documento_de_fila(fila);
    TReserva reserva;
    if (!nuevas.isEmpty() &&
        !registro_antes_de_enviar(kModulo, transaccion_, nuevas, reserva, QStringLiteral("el mensaje de declaraciones")))
        return false;

    QStringList declaraciones;
    QList<QTreeWidgetItem*> enviadas;
    QList<TAdeudo> sin_enviar = reserva.reservados;
    QList<TAdeudo> en_el_mensaje;
    for (QTreeWidgetItem* fila : filas) {
        const TAdeudo documento = documento_de_fila(fila);
        if (TipoEnvio == 1 && dato_fila(fila).value<Reg>().Numero == 0) {
            if (const TAdeudo* a = busco_documento(reserva.ajenos, TTipoAdeudo::dex, documento.documento)) {
                aparto_adeudada(fila, *a);
                continue;
            }
            if (const TAdeudo* c = busco_documento(reserva.cambiados, TTipoAdeudo::dex, documento.documento)) {
                cambiados_ << *c;
                continue;
            }
            if (!busco_documento(reserva.reservados, TTipoAdeudo::dex, documento.documento)) {
                fila->setText(colDexRespuesta, QLatin1String(kNoEncontrada));
                continue;
            }
        }
        bool cargada = false;
        if (!guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = dex_.cargo(documento.documento); })) {
            if (!cargada)
                fila->setText(colDexRespuesta, QLatin1String(kNoEncontrada));
            continue;
        }
        if (TipoEnvio == 2)
            dex_.Operacion = QStringLiteral("L");
        QString elemento;
        if (!guardo(kModulo, QStringLiteral("Error al armar la declaracion"), [&] { elemento = dex_.xml(email); }))
            continue;
        declaraciones << elemento;
        enviadas << fila;
        if (busco_documento(reserva.reservados, TTipoAdeudo::dex, documento.documento)) {
            en_el_mensaje << documento;
            sin_enviar.removeIf([&](const TAdeudo& a) { return a.documento == documento.documento; });
        }
    }
    libero_sin_enviar(transaccion_, sin_enviar);
    if (enviadas.isEmpty())
        return true;

    QStringList dae;
    abro_mensaje_envio(dae, conf, QStringLiteral("WS_DEC_COURIER"), transaccion_);
    dae << QStringLiteral("<Objeto>") << QStringLiteral("<Declaraciones>");
    for (const QString& d : declaraciones)
        dae << (d.endsWith(QStringLiteral("\r\n")) ? d.chopped(2) : d);
    dae << QStringLiteral("</Declaraciones>") << QStringLiteral("</Objeto>");
    cierro_dae(dae);

    QString firmado;
    try {
        firmado = firmo_envio(conf, dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (const EFirma& e) {
        libero_sin_enviar(transaccion_, en_el_mensaje);
        for (QTreeWidgetItem* f : enviadas)
            f->setText(colDexRespuesta, QLatin1String(TEXTO_NO_FIRMADO) + e.Message);
        mensaje_error(QStringLiteral("No se pudo firmar el mensaje: ") + e.Message);
        return false;
    }
    QCoreApplication::processEvents();
    paso_cumplido("mensaje_registrado");
    const QString respuesta = envio_firmado(conf, QStringLiteral("DEX"), firmado, depuro,
                                            QStringLiteral("Courier/dexFirmado.xml"), QStringLiteral("Courier/Resp.xml"));
    paso_cumplido("respuesta_recibida");
    if (respuesta.trimmed().isEmpty() && envio_no_llego()) {
        // nothing reached customs: the declarations are free to go again
        libero_sin_enviar(transaccion_, en_el_mensaje);
        for (QTreeWidgetItem* f : enviadas)
            f->setText(colDexRespuesta, texto_sin_respuesta());
        return true;
    }
    try {
        proceso_respuesta_ws(respuesta, enviadas);
    } catch (const std::exception& e) {
        // what was stored stays; the numbers not stored stay owed
        error_de_sistema(kModulo, QStringLiteral("Error al guardar la respuesta de DNA"), &e, transaccion_);
        mensaje_error(QStringLiteral("No se pudo guardar toda la respuesta de DNA de la transaccion %1: sus "
                                     "declaraciones quedan pendientes y no se vuelven a enviar; consulte la transaccion "
                                     "en Mensajes en Proceso.")
                          .arg(transaccion_));
        adeudo_lo_no_guardado(respuesta, enviadas);
    }
    return true;
}

TAdeudo TFormEnvioDexDna::documento_de_fila(const QTreeWidgetItem* fila)
{
    TAdeudo a;
    a.tipo = TTipoAdeudo::dex;
    a.documento = codigo_fila(fila);
    a.referencia = fila->text(colDexNombre);
    a.listado = listado_de_fila(fila);
    return a;
}

void TFormEnvioDexDna::adeudo_lo_no_guardado(const QString& respuesta, const QList<QTreeWidgetItem*>& filas)
{
    TXmlDoc doc;
    const TRespuestasDna respuestas =
        !respuesta.trimmed().isEmpty() && doc.cargo_texto(respuesta) ? leo_respuestas(doc.raiz()) : TRespuestasDna();
    for (QTreeWidgetItem* fila : filas) {
        if (dato_fila(fila).value<Reg>().Numero != 0)
            continue;
        QString numero;
        for (const TRespuestaDna& r : respuestas.entradas) {
            int n = 0;
            if (busco_item(r.referencia(QStringLiteral("DECLARACIONNUMERO")).trimmed().toInt(),
                           r.referencia(QStringLiteral("DECLARACIONANIO")).trimmed().toInt(),
                           r.referencia(QStringLiteral("NUMEROGUIA")), {fila}) == fila &&
                r.Codigo.trimmed() == QLatin1String("EP00") &&
                r.referencia(QStringLiteral("OPERACION")).trimmed() == QLatin1String("A") &&
                numero_dna_valido(r.referencia(QStringLiteral("DECLARACIONNUMERO")), n))
                numero = QStringLiteral("%1/%2").arg(n).arg(r.referencia(QStringLiteral("DECLARACIONANIO")).trimmed().toInt());
        }
        if (!adeudo_tras_fallo(documento_de_fila(fila)))
            continue;
        if (!numero.isEmpty())
            anoto_adeudada(fila, numero);
        else
            adeudadas_.insert(fila);
    }
}

void TFormEnvioDexDna::proceso_respuesta_ws(const QString& respuesta, const QList<QTreeWidgetItem*>& filas)
{
    const bool es_xml = !respuesta.trimmed().isEmpty() && XML.cargo_texto(respuesta);
    const TRespuestasDna respuestas = es_xml ? leo_respuestas(XML.raiz()) : TRespuestasDna();
    if (!respuestas.valida) {
        // a message that reached the relay may have numbered its new
        // declarations although no answer of it came back whole
        const bool perdida = TipoEnvio == 1 && !transaccion_.isEmpty();
        QString texto = es_xml ? QString::fromLatin1(TEXTO_SIN_RESPUESTAS) : texto_sin_respuesta();
        if (perdida)
            texto += QStringLiteral(" - ") + texto_respuesta_perdida(transaccion_);
        for (QTreeWidgetItem* f : filas) {
            f->setText(colDexRespuesta, texto);
            // a withdrawal gives no number: only a declaration without one may owe it
            if (perdida && dato_fila(f).value<Reg>().Numero == 0)
                anoto_adeudada(f, QString());
        }
        return;
    }
    const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // the declarations customs numbered whose number could not be stored
    QStringList no_guardadas;
    // the rows the answer names, those it refused, and those whose entry
    // gave no number to a declaration without one (asked for again)
    QSet<QTreeWidgetItem*> nombradas;
    QSet<QTreeWidgetItem*> rechazadas;
    QSet<QTreeWidgetItem*> retenidas;
    for (const TRespuestaDna& r : respuestas.entradas) {
        if (r.Referencias.isEmpty())
            continue;
        QTreeWidgetItem* fila = busco_item(r.referencia(QStringLiteral("DECLARACIONNUMERO")).trimmed().toInt(),
                                           r.referencia(QStringLiteral("DECLARACIONANIO")).trimmed().toInt(),
                                           r.referencia(QStringLiteral("NUMEROGUIA")), filas);
        if (!fila)
            continue;
        bool cargada = false;
        if (!guardo(kModulo, QStringLiteral("Error al leer la declaracion"), [&] { return cargada = dex_.cargo(codigo_fila(fila)); })) {
            if (!cargada)
                fila->setText(colDexRespuesta, QLatin1String(kNoEncontrada));
            continue;
        }
        nombradas.insert(fila);
        const int numero_antes = dex_.DeclaracionNumero;
        TAccionDex accion = decido_respuesta_dex(r, dex_, hoy);
        const int numero = dex_.DeclaracionNumero;
        const int anio = dex_.DeclaracionAno;
        const bool numerada = numero > 0 && numero != numero_antes;
        if (r.Codigo.trimmed() != QLatin1String("EP00"))
            rechazadas.insert(fila);
        if (numero_antes == 0 && !numerada && !rechazadas.contains(fila))
            retenidas.insert(fila);
        // stored with what it owed settled, or not at all
        if (accion.guardar && !guardo(kModulo, QStringLiteral("Error al guardar la respuesta de DNA"), [&] {
                TTransaccion transaccion(g::base_datos);
                dex_.salvo_respuesta();
                if (numerada)
                    cancelo_adeudo(TTipoAdeudo::dex, dex_.codigo);
                transaccion.commit();
            })) {
            accion.texto = QStringLiteral("No se guardo: ") + accion.texto;
            if (numero > 0 && numero != numero_antes) {
                // the number customs gave is kept apart, so the declaration
                // is not registered again
                anoto_adeudada(fila, QStringLiteral("%1/%2").arg(numero).arg(anio));
                no_guardadas << QStringLiteral("%1 (Nro Dex: %2/%3)").arg(fila->text(colDexNombre)).arg(numero).arg(anio);
            }
        }
        fila->setText(colDexRespuesta, accion.texto);
        Lista->viewport()->update();
        QCoreApplication::processEvents();
    }
    // A new declaration customs refused, or one a whole answer does not
    // name, was not numbered by this message: free to go again. One whose
    // entry gave no number (or one not stored) stays owed.
    if (TipoEnvio == 1 && !respuestas.entradas.isEmpty())
        for (QTreeWidgetItem* f : filas) {
            if (dato_fila(f).value<Reg>().Numero != 0 || adeudadas_.contains(f) || retenidas.contains(f) ||
                (nombradas.contains(f) && !rechazadas.contains(f)))
                continue;
            (void)guardo(kModulo, QStringLiteral("Error al liberar la declaracion ") + f->text(colDexNombre), [&] {
                if (const std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::dex, codigo_fila(f));
                    a && a->numero.isEmpty() && a->idTransaccion == transaccion_)
                    libero_adeudo(*a, rechazadas.contains(f)
                                          ? QStringLiteral("DNA rechazo la declaracion en la transaccion %1").arg(transaccion_)
                                          : QStringLiteral("DNA respondio la transaccion %1 sin numerar la declaracion")
                                                .arg(transaccion_));
            });
        }
    // the numbers are owed to their declarations, which "Mensajes en
    // Proceso" stores them in
    if (!no_guardadas.isEmpty())
        mensaje_error(QStringLiteral("No se pudo guardar la respuesta de DNA en las declaraciones %1: el numero queda "
                                     "pendiente en la declaracion, que no se vuelve a enviar; guardelo desde Mensajes "
                                     "en Proceso (transaccion %2).")
                          .arg(no_guardadas.join(QStringLiteral(", ")), transaccion_));
}

void TFormEnvioDexDna::done(int r)
{
    if (!cerrada_) {
        cerrada_ = true;
        grabo_valor_programa(QStringLiteral("ENVIAR_MULTIPLES"), de_a_una->isChecked() ? QStringLiteral("SI") : QStringLiteral("NO"));
    }
    QDialog::done(r);
}

} // namespace korvanda
