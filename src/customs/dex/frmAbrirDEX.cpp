/*
 * Lets the user find a declaration by date range, state and waybill, and leaves the id of the
 * chosen one in cod when the dialog is accepted. It can also ask a web service for the channel of
 * each numbered declaration that has none: btnCanalesClick walks the rows, pido_canal_dex makes
 * one request and sorts its outcome, and an accepted channel is saved through dex_ and shown in
 * the row. All rows share one TEsperaDescarga, so cancelling or running out of time ends the whole
 * round. dex_ is the caller's record, and the channel round reloads it row after row.
 */
#include "frmAbrirDEX.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "PageBuffer.h"
#include "ob_dex.h"

#include <QRegularExpression>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

// These values must keep the order of the header labels set in creo_lista.
enum : int { colAbNombre = 0, colAbNumero, colAbRemitente, colAbGuia, colAbCanal };

}

// The whole text must be 1 to 10 unaccented letters or digits: "A1" passes, while "NO HAY" fails
// on its space. Empty text fails too, so pido_canal_dex tests for it separately.
bool es_canal_dex(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return forma.match(texto).hasMatch();
}

// Tells four outcomes apart. A channel is returned as text; an empty result with neither output
// set means the service answered with no channel; `falla` is filled when the download failed, and
// `rechazo` when the answer did not look like a channel. Either pointer may be null if the caller
// does not need that detail.
QString pido_canal_dex(int numero, int ano, TEsperaDescarga& espera, QString* rechazo, QString* falla)
{
    THttpsClient cliente;
    const QString url = servicio(QStringLiteral("http"), QStringLiteral("/ws/dex.exe/canal?numero=%1&ano=%2").arg(numero).arg(ano));
    QByteArray bytes;
    // an error page is never a channel
    if (!espera.descargo(cliente, url, bytes)) {
        if (falla)
            *falla = espera.motivo(cliente);
        return {};
    }
    const QString canal = cliente.OutputString().trimmed();
    // An empty answer is a valid one and is passed on as it is, without being reported as a
    // rejection.
    if (canal.isEmpty() || es_canal_dex(canal))
        return canal;
    if (rechazo) {
        // The rejected text ends up in a message with one line per declaration, so line breaks and
        // runs of blanks become single spaces and the length is limited: 200 characters become the
        // first 60 plus "...", 63 in all.
        QString corto = canal.simplified();
        if (corto.size() > 60)
            corto = corto.left(60) + QStringLiteral("...");
        *rechazo = corto;
    }
    return {};
}

TfrmAbrirDEX::TfrmAbrirDEX(__DEX& dex, QWidget* parent) : QDialog(parent), dex_(dex)
{
    setObjectName(QStringLiteral("TfrmAbrirDEX"));
    setWindowTitle(QStringLiteral("Abrir Declaracion de Exportacion"));
    resize(860, 500);
    // The order matters: creo_filtros installs the main layout, and creo_lista adds to it. The
    // list stays empty until cargo_lista runs.
    creo_filtros();
    creo_lista();
}

void TfrmAbrirDEX::creo_filtros()
{
    auto* disposicion = new QVBoxLayout(this);
    auto* filtros = new QHBoxLayout;
    txtDesde = control<QDateEdit>(this, "txtDesde", QDate::currentDate().addDays(-30));
    txtHasta = control<QDateEdit>(this, "txtHasta", QDate::currentDate());
    for (QDateEdit* f : {txtDesde, txtHasta}) {
        f->setCalendarPopup(true);
        f->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    cmbEstados = control<QComboBox>(this, "cmbEstados");
    // The position in this combo, not its text, is what cargo_lista passes on as the state filter:
    // 0 for the blank entry, 1 to 3 for the others. Reordering the items would change the meaning
    // of the search.
    cmbEstados->addItems({QString(), QStringLiteral("SIN NUMERAR"), QStringLiteral("NUMERADOS"), QStringLiteral("LIBERADOS")});
    txtguia = control<QLineEdit>(this, "txtguia");
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    btnBuscar->setAutoDefault(false);
    auto etiqueta = [this, filtros](const QString& texto, QWidget* buddy) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(buddy);
        filtros->addWidget(l);
        filtros->addWidget(buddy);
    };
    etiqueta(QStringLiteral("&Desde: "), txtDesde);
    etiqueta(QStringLiteral("&Hasta: "), txtHasta);
    etiqueta(QStringLiteral("&Estado: "), cmbEstados);
    etiqueta(QStringLiteral("&Guia: "), txtguia);
    filtros->addWidget(btnBuscar);
    disposicion->addLayout(filtros);
    connect(btnBuscar, &QPushButton::clicked, this, [this] { cargo_lista(); });
    connect(txtguia, &QLineEdit::returnPressed, this, [this] { cargo_lista(); });
}

void TfrmAbrirDEX::creo_lista()
{
    Lista = control<TListViewEx>(this, "Lista");
    Lista->setSorted(true);
    Lista->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Nro DEX"), QStringLiteral("Remitente"), QStringLiteral("Guia"),
                            QStringLiteral("Canal")});
    Lista->headerItem()->setTextAlignment(colAbNumero, Qt::AlignRight | Qt::AlignVCenter);
    Lista->setTagColumna(colAbNumero, tcNumero);
    Lista->setRootIsDecorated(false);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setAlternatingRowColors(true);
    const int anchos[] = {200, 80, 220, 150};
    // Only the first four columns get a width; Canal, the fifth, is left out.
    for (int i = 0; i < 4; ++i)
        Lista->setColumnWidth(i, anchos[i]);
    // The cast holds because creo_filtros made the dialog's layout a QVBoxLayout; another kind of
    // layout there would break this line and the one that adds the buttons.
    static_cast<QVBoxLayout*>(layout())->addWidget(Lista, 1);
    connect(Lista, &QTreeWidget::itemDoubleClicked, this, &TfrmAbrirDEX::btnAceptarClick);

    auto* botones = new QHBoxLayout;
    btnListado = control<QPushButton>(this, "btnListado", QStringLiteral("Generar &Listado"));
    btnCanales = control<QPushButton>(this, "btnCanales", QStringLiteral("&Verificar Canal"));
    btnAceptar = control<QPushButton>(this, "btnAceptar", QStringLiteral("Aceptar"));
    btnCancelar = control<QPushButton>(this, "btnCancelar", QStringLiteral("Cancelar"));
    for (QPushButton* b : {btnListado, btnCanales, btnCancelar})
        b->setAutoDefault(false);
    btnAceptar->setDefault(true);
    botones->addWidget(btnListado);
    botones->addWidget(btnCanales);
    botones->addStretch();
    botones->addWidget(btnAceptar);
    botones->addWidget(btnCancelar);
    static_cast<QVBoxLayout*>(layout())->addLayout(botones);
    connect(btnAceptar, &QPushButton::clicked, this, &TfrmAbrirDEX::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnListado, &QPushButton::clicked, this, &TfrmAbrirDEX::btnListadoClick);
    connect(btnCanales, &QPushButton::clicked, this, &TfrmAbrirDEX::btnCanalesClick);
}

void TfrmAbrirDEX::cargo_form()
{
    cargo_lista();
}

// Returns false, with the list emptied, when the range is reversed, so rows of an earlier search
// cannot be taken for the result of this one. Equal dates are accepted and give a range of a
// single day.
bool TfrmAbrirDEX::cargo_lista()
{
    if (txtHasta->date() < txtDesde->date()) {
        Lista->clear();
        mensaje_error(QStringLiteral("La fecha Desde no puede ser superior a la fecha Hasta"));
        txtDesde->setFocus();
        return false;
    }
    const QString formato = QStringLiteral("yyyyMMdd");
    dex_.cargo_lista(Lista, txtDesde->date().toString(formato), txtHasta->date().toString(formato), cmbEstados->currentIndex(),
                     txtguia->text().trimmed());
    return true;
}

void TfrmAbrirDEX::btnAceptarClick()
{
    QTreeWidgetItem* fila = fila_elegida(Lista);
    if (!fila) {
        mensaje_error(QStringLiteral("Debe seleccionar Operacion a Abrir"));
        return;
    }
    // Set before accept, so that the id is in place when the caller gets control back. Without a
    // selected row the dialog stays open and cod is left alone.
    cod = id_fila(fila);
    accept();
}

void TfrmAbrirDEX::btnListadoClick()
{
    genero_reporte_html_lineas(QStringLiteral("Listado de Operacion por cliente"), nullptr, {Lista}, {1}, {QString()}, true,
                               archivo_listado);
}

// Goes over the list twice: once to count the rows that need a channel, so progress has a total,
// and once to ask for them. Rejections and failures are collected on the way and told at the end,
// so no message box halts the round at each row.
void TfrmAbrirDEX::btnCanalesClick()
{
    QStringList rechazados;
    int fallidas = 0;
    QString ultima_falla;
    int total = 0, hechas = 0;
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        // Must be the same test as the one that skips rows in the second loop, or the progress and
        // the count of failures after a cancellation would be off.
        const Reg r = dato_fila(Lista->topLevelItem(i)).value<Reg>();
        total += r.Numero > 0 && r.canal.trimmed().isEmpty() ? 1 : 0;
    }
    TEsperaDescarga espera(this, QStringLiteral("los canales de las declaraciones"));
    for (int i = 0; i < Lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = Lista->topLevelItem(i);
        const Reg r = dato_fila(fila).value<Reg>();
        if (r.Numero <= 0 || !r.canal.trimmed().isEmpty())
            continue;
        // Progress is reported with the rows done before this one, and hechas is raised at once;
        // from here on it includes the current row, which the count after a cancellation relies
        // on.
        espera.avance(hechas++, total);
        // shown, not chosen: "Aceptar" opens the declaration the user chose
        Lista->setCurrentItem(fila, 0, QItemSelectionModel::NoUpdate);
        Lista->scrollToItem(fila);
        bool cargada = false;
        // The declaration has to be in dex_ before the channel is set and saved further down; when
        // guardo gives false the row is left without asking the service.
        if (!guardo(QStringLiteral("TfrmAbrirDEX"), QStringLiteral("Error al leer la declaracion"),
                    [&] { return cargada = dex_.cargo(r.codigo); }))
            continue;
        QString rechazo, falla;
        const QString canal = pido_canal_dex(r.Numero, r.Ano, espera, &rechazo, &falla);
        if (!falla.isEmpty()) {
            ++fallidas;
            ultima_falla = falla;
            // cancelled or out of time: the rest stay without a channel too
            if (espera.cancelada() || espera.agotada()) {
                // The current row is already counted in both numbers, so only the untried ones are
                // added: with 10 pending and a cancellation during the 4th, 1 is counted above and
                // 10 - 4 = 6 here.
                fallidas += total - hechas;
                break;
            }
        }
        if (!rechazo.isEmpty())
            rechazados << QStringLiteral("%1/%2: \"%3\"").arg(r.Numero).arg(r.Ano).arg(rechazo);
        // Covers a failed request, a rejected answer and a service that has no channel yet; in
        // each case nothing is saved.
        if (canal.isEmpty())
            continue;
        // dex_ still holds the declaration loaded for this row. The cell changes only if guardo
        // reports success, so the list does not show a channel that was not stored.
        dex_.Canal = canal;
        if (guardo(QStringLiteral("TfrmAbrirDEX"), QStringLiteral("Error al guardar el canal"), [&] { dex_.salvo_respuesta(); }))
            fila->setText(colAbCanal, canal);
        dejo_pintar();
    }
    // The wait is closed before the messages below, so they do not come up while it is still open.
    espera.cierro();
    if (!rechazados.isEmpty())
        mensaje_error(QStringLiteral("El servicio no respondio un canal para estas declaraciones; no se guardo nada "
                                     "en ellas:\n") +
                      rechazados.join(QLatin1Char('\n')));
    // The count covers both failed requests and rows never tried after a cancellation or timeout;
    // only the reason of the last failure is shown.
    if (fallidas > 0)
        mensaje_error(cantidad_de(fallidas, QStringLiteral("No se pudo consultar el canal de %1 declaración; queda sin canal.\n"),
                                  QStringLiteral("No se pudo consultar el canal de %1 declaraciones; quedan sin canal.\n"))
                      + ultima_falla);
}

} // namespace korvanda
