/*
 * Checks a manifest's waybills against the H-shipment service and converts the declared ones to
 * send type H. cargoForm fills the list, btnConsultarClick asks for the ticked rows one by one,
 * and btnConvertirClick then converts the rows found declared. What links these steps is the state
 * that muestroInformacion stores on each row: it selects the picture and also decides which rows
 * are converted. The conversion goes by the id kept in the row's data and checks the database
 * again, since other stations may have changed the waybill after the list was loaded.
 */
#include "frmVerificarEnviosH.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "ImagenesFilas.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "cou_conocimiento.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvanda {

namespace {
// 0 not asked, 1 asking, 2 declared, 3 not declared, 4 changed, 5 not changed
const QList<QIcon>& imagenes_h()
{
    // The position in this list is the row state, so its order must follow the h... constants of
    // the header. The icons come from the application's style and are built on the first call,
    // which therefore needs a running QApplication. State 0 has an empty icon: rows not asked show
    // no picture.
    static const QList<QIcon> imagenes = [] {
        QStyle* s = QApplication::style();
        return QList<QIcon>{QIcon(), s->standardIcon(QStyle::SP_BrowserReload), s->standardIcon(QStyle::SP_DialogApplyButton),
                            s->standardIcon(QStyle::SP_MessageBoxWarning), s->standardIcon(QStyle::SP_DialogSaveButton),
                            s->standardIcon(QStyle::SP_MessageBoxCritical)};
    }();
    return imagenes;
}
} // namespace

bool consulto_envio_h(THttpsClient& web, TEsperaDescarga& espera, const QString& numero, QString& respuesta, QString& error)
{
    QByteArray bytes;
    if (!espera.descargo(web, servicio(QStringLiteral("http"),
                                       QStringLiteral("/ws/guiascourierh.exe?guia=") + codifico_valor_url(numero)
                                           + QStringLiteral("&cert=QIVU")),
                         bytes)) {
        error = espera.motivo(web);
        return false;
    }
    // Trimmed because the caller compares the whole text: "S" followed by a line break must still
    // equal "S". On failure respuesta is left untouched and error carries the reason.
    respuesta = web.OutputString().trimmed();
    return true;
}

// The work runs inside guardo, whose function can only say stored or not stored. The reasons for
// leaving a waybill alone therefore travel out in dejada and ya_h, which are looked at before
// guardada when the row's text is chosen.
QString convierto_en_h(__conocimiento& conoc, int id, int manifiesto, bool* cambiada)
{
    if (cambiada)
        *cambiada = false;
    QString dejada; // why the waybill was left as it was
    bool ya_h = false;
    // read and stored in one transaction with the waybill's row held, so that
    // no other station moves or deletes it in between
    const bool guardada = guardo(QStringLiteral("frmVerificarEnviosH"), QStringLiteral("Convertir en H"), [&] {
        TTransaccion t(conoc.cons->Database);
        TQndQuery q(conoc.cons->Database);
        // The row is held first and loaded afterwards, so the fields that salvo writes back are
        // those of a waybill no other station can change meanwhile.
        const std::optional<int> donde = manifiesto_retenido(q, id);
        if (!donde || !conoc.cargo(id)) {
            dejada = QStringLiteral("La guia ya no existe: fue eliminada desde otro puesto");
            return false;
        }
        // With the list opened for manifest 12 and the waybill now in 15, nothing is written and
        // the row says it was moved.
        if (*donde != manifiesto) {
            dejada = QStringLiteral("La guia ya no esta en este manifiesto: fue movida desde otro puesto");
            return false;
        }
        // Nothing needs saving, so the function leaves as if not stored; ya_h turns that into a
        // success further down.
        if (conoc.TipoEnvio == 9) {
            ya_h = true;
            return false;
        }
        if (conoc.Numerado) {
            // a numbered waybill goes to customs again as a modification
            conoc.estado = 9;
            conoc.tipo_registro = QStringLiteral("M");
        }
        conoc.TipoEnvio = 9;
        conoc.pagoConfirmado = true;
        if (conoc.salvo() <= 0)
            return false;
        // the modification goes to customs only when its manifest is to send too
        if (conoc.Numerado && conoc.manifiesto > 0)
            ejecuto_sentencia(q, {QStringLiteral("update MANIFIESTOS"), QStringLiteral("set estado=2"),
                                  QStringLiteral("where id=") + QString::number(conoc.manifiesto)});
        // The waybill and its manifest's state are written in the same transaction and become
        // lasting with this commit. The earlier returns leave without reaching it.
        t.commit();
        return true;
    });
    if (ya_h) {
        // The caller wants to know whether the waybill is of type H now, not whether this call
        // changed it, so one already converted counts as done.
        if (cambiada)
            *cambiada = true;
        return QStringLiteral("La guia ya es tipo ") + QStringLiteral("H");
    }
    if (!dejada.isEmpty())
        return dejada;
    if (cambiada)
        *cambiada = guardada;
    return guardada ? QStringLiteral("Guia modificada") : QStringLiteral("No se pudo grabar la guia");
}

TfrmVerificarEnviosH::TfrmVerificarEnviosH(__conocimiento& conocimiento, QWidget* parent)
    : QDialog(parent), conoc_(conocimiento)
{
    setObjectName(QStringLiteral("TfrmVerificarEnviosH"));
    setWindowTitle(QStringLiteral("Chequeo de envios H"));
    creo_controles();
    resize(620, 520);
}

TfrmVerificarEnviosH::~TfrmVerificarEnviosH() = default;

void TfrmVerificarEnviosH::creo_controles()
{
    lista = control<QTreeWidget>(this, "lista");
    lista->setRootIsDecorated(false);
    lista->setAllColumnsShowFocus(true);
    lista->setHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Observaciones")});
    lista->setColumnWidth(0, 180);
    // Needed for customContextMenuRequested to be emitted. The point it brings is in viewport
    // coordinates, hence the mapping through the viewport where the menu is opened.
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("popup"));
    connect(popup->addAction(QStringLiteral("Marcar todos")), &QAction::triggered, this, [this] { marco_todos(lista, true); });
    connect(popup->addAction(QStringLiteral("Desmarcar todos")), &QAction::triggered, this,
            [this] { marco_todos(lista, false); });
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup->popup(lista->viewport()->mapToGlobal(p)); });
    btnConsultar = control<QPushButton>(this, "btnConsultar", QStringLiteral("&Consultar en DNA"));
    btnConvertir = control<QPushButton>(this, "btnConvertir", QStringLiteral("Con&vertir en H"));
    // Stays disabled until a check has found at least one declared waybill.
    btnConvertir->setEnabled(false);
    btnConsultar->setDefault(true);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(btnConsultar);
    botones->addWidget(btnConvertir);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lista, 1);
    capa->addLayout(botones);
    setTabOrder(lista, btnConsultar);
    setTabOrder(btnConsultar, btnConvertir);
    connect(btnConsultar, &QPushButton::clicked, this, &TfrmVerificarEnviosH::btnConsultarClick);
    connect(btnConvertir, &QPushButton::clicked, this, &TfrmVerificarEnviosH::btnConvertirClick);
}

// Remembers the manifest so that convierto_en_h can tell when a waybill has left it. Rows start
// ticked and not asked, each carrying its id and number as a TDatosConoc.
void TfrmVerificarEnviosH::cargoForm(int idManif)
{
    manifiesto_ = idManif;
    lista->clear();
    TQndQuery q(conoc_.cons->Database);
    abro_consulta(q, {QStringLiteral("select id, numero from CONOCIMIENTOS where manifiesto = ") + QString::number(idManif),
                      QStringLiteral("order by numero")});
    for (; !q.Eof(); q.Next()) {
        const TDatosConoc d{q.FieldByName(QStringLiteral("id")).AsInteger(), q.FieldByName(QStringLiteral("numero")).AsString()};
        QTreeWidgetItem* f = agrego_fila(lista, d.numero, {QString()}, hNoConsultada, d.id, QVariant::fromValue(d));
        f->setCheckState(0, Qt::Checked);
    }
}

void TfrmVerificarEnviosH::muestroInformacion(QTreeWidgetItem* item, const QString& texto, int estado)
{
    item->setText(1, texto);
    fijo_imagen_fila(item, estado);
    pinto_imagen(item, imagenes_h());
    // NoUpdate makes the row current without altering the selection. Processing events afterwards
    // lets the row be painted while the click handler is still running.
    lista->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    lista->scrollToItem(item);
    lista->repaint();
    QApplication::processEvents();
}

// Runs a local event loop that the timer ends after ms milliseconds, so other handlers of the
// window can run before this returns.
void TfrmVerificarEnviosH::espero(int ms)
{
    // the window keeps painting and answering while it waits
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

// Asks for the ticked rows in list order and stops at the first request that fails, while an
// answer that is neither S nor N is counted and passed over. The button is disabled throughout
// because the pauses and row updates process events, and a second click would start a nested run.
void TfrmVerificarEnviosH::btnConsultarClick()
{
    btnConsultar->setEnabled(false);
    THttpsClient web;
    bool encontrada = false;
    bool primera = true;
    int sin_respuesta = 0;
    // The ticked rows are counted beforehand, since both the time limit and the progress need the
    // total before the first request.
    int total = 0, hechas = 0;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        total += lista->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
    // the pauses between waybills count in the whole time: a list of many
    // takes longer than one look-up
    TEsperaDescarga espera(this, QStringLiteral("la verificacion de las guias en DNA"),
                           kTiempoDescarga + total * (pausa_ms / 1000 + 1));
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = lista->topLevelItem(i);
        if (f->checkState(0) != Qt::Checked)
            continue;
        // The pause falls between two requests: the first goes out at once, and unticked rows cost
        // no waiting.
        if (!primera)
            espero(pausa_ms);
        primera = false;
        // The value before the increment is passed, so the first waybill reports 0 done.
        espera.avance(hechas++, total);
        muestroInformacion(f, QStringLiteral("Consultando..."), hConsultando);
        QString respuesta, error;
        if (!consulto_envio_h(web, espera, f->text(0), respuesta, error)) {
            // The row returns to not asked, while rows answered earlier keep their state; if one
            // of those was declared, the conversion is still offered. The wait is closed before
            // the message box opens.
            muestroInformacion(f, QStringLiteral("No se pudo consultar"), hNoConsultada);
            espera.cierro();
            mensaje_error(QStringLiteral("No se pudo consultar la guia %1 en DNA.\n%2").arg(f->text(0), error));
            btnConsultar->setEnabled(true);
            btnConvertir->setEnabled(encontrada);
            return;
        }
        // The comparison is exact and sensitive to case, so a lower-case "s" goes to the last
        // branch.
        if (respuesta == QLatin1String("S")) {
            muestroInformacion(f, QStringLiteral("Guia encontrada en DNA"), hDeclarada);
            encontrada = true;
        } else if (respuesta == QLatin1String("N")) {
            muestroInformacion(f, QStringLiteral("La guia NO se encuentra declarada"), hNoDeclarada);
        } else {
            // neither yes nor no: the waybill stays unchecked, and says so
            muestroInformacion(f, QStringLiteral("Respuesta no reconocida: \"%1\"").arg(texto_de_fuera(respuesta.left(40))), hNoConsultada);
            ++sin_respuesta;
        }
    }
    espera.cierro();
    btnConvertir->setEnabled(encontrada);
    if (sin_respuesta > 0)
        mensaje_informacion(cantidad_de(sin_respuesta, QStringLiteral("Proceso finalizado. %1 guia quedo sin verificar.\n"),
                                        QStringLiteral("Proceso finalizado. %1 guias quedaron sin verificar.\n"))
                            + respuesta_ilegible(QStringLiteral("ni S ni N")));
    else
        mensaje_informacion(QStringLiteral("Proceso finalizado"));
    btnConsultar->setEnabled(true);
}

// Rows are chosen by their stored state and not by their tick. Once handled, a row becomes
// hCambiada or hNoCambiada, so another click passes over it until a new check marks it declared
// again.
void TfrmVerificarEnviosH::btnConvertirClick()
{
    // each waybill is its own step: the end names those left as they were
    QStringList no_cambiadas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = lista->topLevelItem(i);
        if (imagen_fila(f) != hDeclarada)
            continue;
        const TDatosConoc d = dato_fila(f).value<TDatosConoc>();
        bool cambiada = false;
        // The waybill's id comes from the row's data, and the manifest is the one listed, which
        // makes a waybill moved elsewhere come back unchanged with its reason.
        const QString texto = convierto_en_h(conoc_, d.id, manifiesto_, &cambiada);
        muestroInformacion(f, texto, cambiada ? hCambiada : hNoCambiada);
        if (!cambiada)
            no_cambiadas << d.numero + QStringLiteral(" (") + texto + QLatin1Char(')');
    }
    if (no_cambiadas.isEmpty())
        mensaje_informacion(QStringLiteral("Proceso finalizado"));
    else
        mensaje_error(QStringLiteral("Proceso finalizado. No se convirtieron en H: ") + no_cambiadas.join(QStringLiteral(", ")));
}

} // namespace korvanda
