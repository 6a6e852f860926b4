#include "resumen_envio.h"

#include "DBobj.h"
#include "Funciones_Generales.h"
#include "HttpsClientX.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "UtilSoapDNA.h"
#include "respuesta_envio.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvanda {

namespace {

constexpr int kLineasLog = 2000;
const QString kMarcaFallo = QStringLiteral("Envio con fallas");

QString archivo_log(const QString& clave)
{
    QString nombre = clave;
    for (QChar& c : nombre)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return carpeta_log_envio() + QLatin1Char('/') + nombre.left(100) + QStringLiteral(".log");
}

} // namespace

void TResumenEnvio::cuento(TFinDocumento fin, const QString& texto, const QString& donde_corregir)
{
    switch (fin) {
    case TFinDocumento::numerado: ++numerados; return;
    case TFinDocumento::rechazado:
        ++rechazados;
        anoto_causa(texto, donde_corregir.isEmpty() ? QStringLiteral("Corrija el documento y envielo de nuevo") : donde_corregir);
        return;
    case TFinDocumento::adeudado:
        ++adeudados;
        anoto_causa(texto, donde_corregir.isEmpty() ? QStringLiteral("Consulte la transaccion en Mensajes en Proceso")
                                                    : donde_corregir);
        return;
    case TFinDocumento::no_enviado:
        ++no_enviados;
        anoto_causa(texto, donde_corregir);
        return;
    }
}

void TResumenEnvio::anoto_relay()
{
    anoto_causa(texto_sin_respuesta(), donde_corregir_envio());
}

void TResumenEnvio::anoto_causa(const QString& texto, const QString& donde_corregir)
{
    if (texto.trimmed().isEmpty())
        return;
    if (causa.isEmpty())
        causa = texto.trimmed();
    if (donde.isEmpty())
        donde = donde_corregir;
}

QString TResumenEnvio::texto(const QString& documento, const QString& documentos, bool femenino) const
{
    auto cuenta = [&](int n, const QString& raiz) {
        return femenino ? cantidad_de(n, raiz + QLatin1Char('a'), raiz + QStringLiteral("as"))
                        : cantidad_de(n, raiz + QLatin1Char('o'), raiz + QStringLiteral("os"));
    };
    const QString de = QStringLiteral(" (") + cantidad_de(total(), documento, documentos) + QLatin1Char(')');
    if (sin_fallas())
        return total() == 0 ? QStringLiteral("Proceso finalizado: no se envio nada")
                            : QStringLiteral("Proceso finalizado") + de + QStringLiteral(": ") +
                                  cuenta(numerados, QStringLiteral("numerad"));
    QStringList partes{cuenta(numerados, QStringLiteral("numerad"))};
    if (rechazados > 0)
        partes << cuenta(rechazados, QStringLiteral("rechazad"));
    if (adeudados > 0)
        partes << cantidad_de(adeudados, QStringLiteral("pendiente de respuesta (pudo llegar a DNA)"),
                              QStringLiteral("pendientes de respuesta (pudieron llegar a DNA)"));
    if (no_enviados > 0)
        partes << QString::number(no_enviados) + QStringLiteral(" sin enviar");
    // no document counted (a re-query of a transaction that owes none): the
    // counts would only say "0"
    QString t = kMarcaFallo + (total() > 0 ? de + QStringLiteral(": ") + partes.join(QStringLiteral(", "))
                                           : QStringLiteral(": no se numero nada")) +
                QLatin1Char('.');
    if (!causa.isEmpty())
        t += QStringLiteral(" Causa: ") + causa + (causa.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    // said once: a cause that already names where it is mended needs no more
    const QString lugar = donde.startsWith(QLatin1String("Revise ")) ? donde.mid(7) : donde;
    if (!donde.isEmpty() && !causa.contains(lugar))
        t += QLatin1Char(' ') + donde + (donde.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    return t;
}

QString TResumenEnvio::conteo(const QString& documento, const QString& documentos, bool femenino) const
{
    const QString t = texto(documento, documentos, femenino);
    const qsizetype causa_en = t.indexOf(QLatin1String(" Causa: "));
    return causa_en < 0 ? t : t.left(causa_en);
}

void marco_fin_fila(QTreeWidgetItem* fila, TFinDocumento fin)
{
    fijo_imagen_fila(fila, fin == TFinDocumento::numerado ? 0 : fin == TFinDocumento::rechazado ? 1 : 2);
}

QString donde_corregir_envio()
{
    const QString relay = QStringLiteral("Revise ") + QString::fromLatin1(DONDE_HOST_RELAY);
    const THttpsClient* pag = g::SoapDNA && g::SoapDNA->posteado ? g::SoapDNA->pag.get() : nullptr;
    if (!pag)
        return {};
    if (pag->UltimaFalla() == TFallaHttp::Cancelada)
        return pag->respuesta_perdida() ? QStringLiteral("Consulte la transaccion en Mensajes en Proceso")
                                        : QStringLiteral("No salio nada: envielo de nuevo");
    if (pag->respuesta_perdida())
        return QStringLiteral("Consulte la transaccion en Mensajes en Proceso; si el relay no responde, ") +
               relay.at(0).toLower() + relay.mid(1);
    switch (pag->UltimaFalla()) {
    case TFallaHttp::Url:
    case TFallaHttp::Conexion:
    case TFallaHttp::TiempoAgotado:
        return relay;
    case TFallaHttp::Tls:
        return relay + QStringLiteral(" y Autoridades (CA)");
    case TFallaHttp::Ninguna:
        if (pag->httpRes() >= 500)
            return QStringLiteral("El relay fallo: reintente mas tarde; si sigue, ") + relay.at(0).toLower() + relay.mid(1);
        if (pag->httpRes() == 401 || pag->httpRes() == 403)
            return QStringLiteral("Revise el usuario y la contraseña de DNA en Configuracion > Envios a DNA");
        if (pag->httpRes() != 0 && pag->httpRes() != 200)
            return relay;
        return {};
    default:
        return relay;
    }
}

QString muestro_fin_envio(const TResumenEnvio& resumen, const QString& documento, const QString& documentos, bool femenino,
                          QProgressBar* bar, QLabel* fin, QStringList* log, const QString& clave, const QStringList& lineas)
{
    const QString texto = resumen.texto(documento, documentos, femenino);
    if (bar) {
        const int total = resumen.total();
        // the share that went as it should: a document refused, owed or
        // not sent is no part of it
        if (resumen.sin_fallas() && total > 0)
            bar->setValue(bar->maximum());
        else
            bar->setValue(total > 0 ? bar->minimum() + (bar->maximum() - bar->minimum()) * resumen.numerados / total
                                    : bar->minimum());
    }
    if (fin) {
        fin->setText(texto);
        fin->setStyleSheet(resumen.sin_fallas() ? QString() : QStringLiteral("color: #b00000; font-weight: bold;"));
        fin->setVisible(true);
    }
    if (resumen.sin_fallas())
        return texto;
    const QString fecha = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    QStringList nuevas;
    for (const QString& l : lineas)
        nuevas << fecha + QStringLiteral(" - ") + l;
    nuevas << fecha + QStringLiteral(" - ") + texto;
    if (log)
        *log << nuevas.last();
    anoto_log_envio(clave, nuevas);
    return texto;
}

QLabel* creo_fin_envio(QWidget* ventana)
{
    auto* fin = new QLabel(ventana);
    fin->setObjectName(QStringLiteral("fin_envio"));
    fin->setWordWrap(true);
    fin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fin->setVisible(false);
    return fin;
}

QString carpeta_log_envio()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/korvanda/log_envios/") + alias_como_archivo();
}

QStringList leo_log_envio(const QString& clave)
{
    QFile f(archivo_log(clave));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // a file grown by hand is read only to a size no log of ours reaches
    const QString texto = QString::fromUtf8(f.read(qint64(kLineasLog) * 4096));
    QStringList lineas = texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lineas.size() > kLineasLog)
        lineas = lineas.mid(lineas.size() - kLineasLog);
    return lineas;
}

void anoto_log_envio(const QString& clave, const QStringList& lineas)
{
    if (lineas.isEmpty())
        return;
    QStringList todas = leo_log_envio(clave);
    for (const QString& l : lineas)
        todas << QString(l).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (todas.size() > kLineasLog)
        todas = todas.mid(todas.size() - kLineasLog);
    if (!QDir().mkpath(carpeta_log_envio()))
        return;
    QSaveFile f(archivo_log(clave));
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write((todas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    f.commit();
}

QString ultimo_fallo_envio(const QString& clave)
{
    const QStringList lineas = leo_log_envio(clave);
    if (lineas.isEmpty())
        return {};
    const QString& l = lineas.last();
    const qsizetype i = l.indexOf(kMarcaFallo);
    return i < 0 ? QString() : l.mid(i);
}

TEsperaCancelable::TEsperaCancelable(QWidget* ventana, QPushButton* cancelar, THttpsClient* cliente)
    : cliente_(cliente ? cliente : g::SoapDNA ? g::SoapDNA->pag.get() : nullptr)
{
    if (ventana) {
        for (QWidget* w : ventana->findChildren<QWidget*>()) {
            if (w == cancelar || !w->isEnabled())
                continue;
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QComboBox*>(w) ||
                qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
                w->setEnabled(false);
                apagados_ << w;
            }
        }
    }
    if (cancelar)
        cancelar->setEnabled(true);
    if (cliente_)
        cliente_->Cancelable = true;
}

TEsperaCancelable::~TEsperaCancelable()
{
    if (cliente_)
        cliente_->Cancelable = false;
    for (QWidget* w : std::as_const(apagados_))
        w->setEnabled(true);
}

bool detengo_envio(bool enviando, bool& cancelado, THttpsClient* cliente)
{
    if (!enviando)
        return false;
    if (!cancelado) {
        cancelado = true;
        if (cliente)
            cliente->Cancelar();
        else if (g::SoapDNA)
            g::SoapDNA->pag->Cancelar();
    }
    return true;
}

} // namespace korvanda
