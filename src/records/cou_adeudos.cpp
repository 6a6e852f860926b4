#include "cou_adeudos.h"

#include "ArchivosSalida.h"
#include "DBobj.h"
#include "Funciones_Generales.h"
#include "QndQuery.h"
#include "cou_configuracion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTreeWidget>

namespace korvanda {

namespace {

// ADEUDOS_DNA.numero and referencia are varchar(30) and varchar(50)
constexpr int largo_numero = 30;
constexpr int largo_referencia = 50;

QString letra(TTipoAdeudo t)
{
    return QString(QLatin1Char(char(t)));
}

QString condicion(TQndQuery& q, TTipoAdeudo tipo, int documento, int orden)
{
    return QStringLiteral("where tipo=") + q.StrQuoted(letra(tipo)) + QStringLiteral(" and documento=") +
           QString::number(documento) + QStringLiteral(" and orden=") + QString::number(orden);
}

TAdeudo leo_fila(const TQndQuery& q)
{
    TAdeudo a;
    const QString t = q.FieldByName("tipo").AsString().trimmed();
    a.tipo = t == QLatin1String("D")   ? TTipoAdeudo::dex
             : t == QLatin1String("A") ? TTipoAdeudo::asociacion
                                       : TTipoAdeudo::guia;
    a.documento = q.FieldByName("documento").AsInteger();
    a.orden = q.FieldByName("orden").AsInteger();
    a.idTransaccion = q.FieldByName("idtransaccion").AsString().trimmed();
    a.numero = q.FieldByName("numero").AsString().trimmed();
    a.referencia = q.FieldByName("referencia").AsString().trimmed();
    a.fecha = q.FieldByName("fecha").AsString().trimmed();
    a.hora = q.FieldByName("hora").AsString().trimmed();
    return a;
}

QList<TAdeudo> leo_tabla(const QString& donde)
{
    QList<TAdeudo> r;
    TQndQuery q(g::base_datos);
    q.SQL << QStringLiteral("select * from ADEUDOS_DNA") << donde << QStringLiteral("order by fecha, hora, documento, orden");
    q.Open();
    for (; !q.Eof(); q.Next())
        r << leo_fila(q);
    return r;
}

// ---- the file: one record a line, its fields separated by tabs

QString limpio_campo(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return r.trimmed();
}

QString linea_archivo(const TAdeudo& a)
{
    return QStringList{letra(a.tipo),
                       QString::number(a.documento),
                       QString::number(a.orden),
                       limpio_campo(a.idTransaccion),
                       limpio_campo(a.numero),
                       limpio_campo(a.referencia),
                       a.fecha,
                       a.hora}
        .join(QLatin1Char('\t'));
}

const char kCabezalArchivo[] =
    "# Numeros DNA que no se pudieron registrar en la base de datos: tipo (G guia, D DEX, A asociacion), "
    "documento, orden, transaccion, numero, referencia, fecha, hora";

QList<TAdeudo> leo_archivo()
{
    QList<TAdeudo> r;
    QFile f(archivo_adeudos());
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& l : lineas) {
        const QString linea = l.trimmed();
        if (linea.isEmpty() || linea.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = l.split(QLatin1Char('\t'));
        if (c.size() < 8)
            continue;
        TAdeudo a;
        const QString t = c.at(0).trimmed();
        if (t != QLatin1String("G") && t != QLatin1String("D") && t != QLatin1String("A"))
            continue;
        a.tipo = TTipoAdeudo(t.at(0).toLatin1());
        bool ok = false;
        a.documento = c.at(1).toInt(&ok);
        if (!ok)
            continue;
        a.orden = c.at(2).toInt();
        a.idTransaccion = c.at(3).trimmed();
        a.numero = c.at(4).trimmed();
        a.referencia = c.at(5).trimmed();
        a.fecha = c.at(6).trimmed();
        a.hora = c.at(7).trimmed();
        a.en_archivo = true;
        r << a;
    }
    return r;
}

bool escribo_archivo(const QList<TAdeudo>& adeudos, QString& error)
{
    const QString archivo = archivo_adeudos();
    if (adeudos.isEmpty()) {
        if (QFileInfo::exists(archivo) && !QFile::remove(archivo)) {
            error = QStringLiteral("no se pudo borrar ") + archivo;
            return false;
        }
        return true;
    }
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QByteArray datos = QByteArray(kCabezalArchivo) + '\n';
    for (const TAdeudo& a : adeudos)
        datos += linea_archivo(a).toUtf8() + '\n';
    return escribo_entero(archivo, datos, error);
}

bool mismo_documento(const TAdeudo& a, TTipoAdeudo tipo, int documento, int orden)
{
    return a.tipo == tipo && a.documento == documento && a.orden == orden;
}

// The record stored in the table: inserted, or the number given to a row
// that had none. Raises when the database refuses it.
void guardo_en_tabla(const TAdeudo& a)
{
    TTransaccion transaccion(g::base_datos);
    TQndQuery q(g::base_datos);
    const QString donde = condicion(q, a.tipo, a.documento, a.orden);
    if (abro_consulta(q, {QStringLiteral("select numero from ADEUDOS_DNA"), donde})) {
        const QString numero = q.FieldByName("numero").AsString().trimmed();
        q.Close();
        if (!a.numero.isEmpty() && numero != a.numero)
            ejecuto_sentencia(q, {QStringLiteral("update ADEUDOS_DNA set numero=") + q.StrQuoted(a.numero.left(largo_numero)),
                                  donde});
    } else {
        ejecuto_sentencia(
            q, {QStringLiteral("insert into ADEUDOS_DNA (tipo,documento,orden,idtransaccion,numero,referencia,fecha,hora) "
                               "values (") +
                    q.StrQuoted(letra(a.tipo)) + QLatin1Char(',') + QString::number(a.documento) + QLatin1Char(',') +
                    QString::number(a.orden) + QLatin1Char(',') + q.StrQuoted(a.idTransaccion.left(20)) +
                    QLatin1Char(',') + q.StrQuoted(a.numero.left(largo_numero)) + QLatin1Char(',') +
                    q.StrQuoted(a.referencia.left(largo_referencia)) + QLatin1Char(',') + q.StrQuoted(a.fecha.left(8)) +
                    QLatin1Char(',') + q.StrQuoted(a.hora.left(8)) + QLatin1Char(')')});
    }
    transaccion.commit();
}

// The table takes records only when no transaction of the program's
// connection is open: the one open is the save that failed, or one that may
// still fail, and the record must outlive it.
bool tabla_disponible()
{
    return g::base_datos && g::base_datos->conectado() && !g::base_datos->en_transaccion();
}

} // namespace

qint64 clave_adeudo(int documento, int orden)
{
    return (qint64(documento) << 32) | quint32(orden);
}

QString archivo_adeudos()
{
    QString carpeta = g::configuracion ? g::configuracion->dir_resp.trimmed() : QString();
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        carpeta = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvanda/respuestas");
    return QDir(carpeta).filePath(QLatin1String(ARCHIVO_ADEUDOS));
}

TDestinoAdeudo anoto_adeudo(const TAdeudo& adeudo)
{
    TAdeudo a = adeudo;
    a.numero = a.numero.trimmed();
    if (a.fecha.isEmpty()) {
        const QDateTime ahora = QDateTime::currentDateTime();
        a.fecha = ahora.toString(QStringLiteral("yyyyMMdd"));
        a.hora = ahora.toString(QStringLiteral("HH:mm:ss"));
    }
    QString motivo;
    if (tabla_disponible()) {
        try {
            guardo_en_tabla(a);
            return TDestinoAdeudo::base;
        } catch (const std::exception& e) {
            motivo = QString::fromUtf8(e.what());
        }
    }
    qWarning("Numero DNA adeudado de %s guardado en %s: %s", qUtf8Printable(a.referencia),
             qUtf8Printable(archivo_adeudos()), qUtf8Printable(motivo));
    QList<TAdeudo> en_archivo = leo_archivo();
    bool estaba = false;
    for (TAdeudo& b : en_archivo)
        if (mismo_documento(b, a.tipo, a.documento, a.orden)) {
            estaba = true;
            if (!a.numero.isEmpty())
                b.numero = a.numero;
        }
    if (!estaba)
        en_archivo << a;
    QString error;
    if (escribo_archivo(en_archivo, error))
        return TDestinoAdeudo::archivo;
    mensaje_error(QStringLiteral("No se pudo registrar %1 de la transaccion %2 ni en la base de datos ni en el archivo "
                                 "%3 (%4): anote ese numero y consulte la transaccion en Mensajes en Proceso.")
                      .arg(nombre_adeudo(a), a.idTransaccion, archivo_adeudos(), error));
    return TDestinoAdeudo::ninguno;
}

std::optional<TAdeudo> doy_adeudo(TTipoAdeudo tipo, int documento, int orden)
{
    TQndQuery q(g::base_datos);
    if (abro_consulta(q, {QStringLiteral("select * from ADEUDOS_DNA"), condicion(q, tipo, documento, orden)}))
        return leo_fila(q);
    for (const TAdeudo& a : leo_archivo())
        if (mismo_documento(a, tipo, documento, orden))
            return a;
    return std::nullopt;
}

QList<TAdeudo> adeudos_de_transaccion(const QString& idTransaccion)
{
    TQndQuery q(g::base_datos);
    QList<TAdeudo> r = leo_tabla(QStringLiteral("where idtransaccion=") + q.StrQuoted(idTransaccion));
    for (const TAdeudo& a : leo_archivo()) {
        if (a.idTransaccion != idTransaccion.trimmed())
            continue;
        bool esta = false;
        for (const TAdeudo& b : r)
            esta = esta || mismo_documento(b, a.tipo, a.documento, a.orden);
        if (!esta)
            r << a;
    }
    return r;
}

QHash<qint64, TAdeudo> adeudos_de_tipo(TTipoAdeudo tipo)
{
    QHash<qint64, TAdeudo> r;
    TQndQuery q(g::base_datos);
    for (const TAdeudo& a : leo_tabla(QStringLiteral("where tipo=") + q.StrQuoted(letra(tipo))))
        r.insert(clave_adeudo(a.documento, a.orden), a);
    for (const TAdeudo& a : leo_archivo())
        if (a.tipo == tipo && !r.contains(clave_adeudo(a.documento, a.orden)))
            r.insert(clave_adeudo(a.documento, a.orden), a);
    return r;
}

QList<TAdeudo> adeudos_de_manifiesto(int id_manif)
{
    const QHash<qint64, TAdeudo> adeudos = adeudos_de_tipo(TTipoAdeudo::guia);
    QList<TAdeudo> r;
    if (adeudos.isEmpty())
        return r;
    TQndQuery q(g::base_datos);
    q.SQL << QStringLiteral("select id from CONOCIMIENTOS") << QStringLiteral("where manifiesto=") + QString::number(id_manif)
          << QStringLiteral("order by numero");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const auto a = adeudos.constFind(clave_adeudo(q.FieldByName("id").AsInteger()));
        if (a != adeudos.constEnd())
            r << *a;
    }
    return r;
}

void cancelo_adeudo(TTipoAdeudo tipo, int documento, int orden)
{
    TQndQuery q(g::base_datos);
    ejecuto_sentencia(q, {QStringLiteral("delete from ADEUDOS_DNA"), condicion(q, tipo, documento, orden)});
    QList<TAdeudo> en_archivo = leo_archivo();
    const qsizetype antes = en_archivo.size();
    en_archivo.removeIf([&](const TAdeudo& a) { return mismo_documento(a, tipo, documento, orden); });
    QString error;
    if (en_archivo.size() != antes && !escribo_archivo(en_archivo, error))
        qWarning("No se pudo quitar un numero DNA ya guardado de %s: %s", qUtf8Printable(archivo_adeudos()),
                 qUtf8Printable(error));
}

int paso_adeudos_de_archivo()
{
    const QList<TAdeudo> en_archivo = leo_archivo();
    if (en_archivo.isEmpty() || !tabla_disponible())
        return 0;
    QList<TAdeudo> quedan;
    for (const TAdeudo& a : en_archivo) {
        try {
            guardo_en_tabla(a);
        } catch (const std::exception&) {
            quedan << a;
        }
    }
    QString error;
    if (!escribo_archivo(quedan, error))
        qWarning("No se pudo reescribir %s: %s", qUtf8Printable(archivo_adeudos()), qUtf8Printable(error));
    return int(en_archivo.size() - quedan.size());
}

QString texto_adeudo(const TAdeudo& a)
{
    return a.numero.isEmpty() ? QString::fromLatin1(TEXTO_RESPUESTA_PENDIENTE) : QStringLiteral("Dna: ") + a.numero;
}

QString detalle_adeudo(const TAdeudo& a)
{
    return texto_adeudo(a) + QStringLiteral(", transaccion ") + a.idTransaccion;
}

QString texto_guia_con_adeudo(const TAdeudo& a)
{
    return QStringLiteral("la guia %1 tiene un numero DNA pendiente (%2)").arg(a.referencia, detalle_adeudo(a));
}

QString nombre_adeudo(const TAdeudo& a)
{
    return a.referencia + QStringLiteral(" (") + texto_adeudo(a) + QLatin1Char(')');
}

QHash<qint64, TAdeudo> adeudos_al_enviar(TTipoAdeudo tipo)
{
    paso_adeudos_de_archivo();
    return adeudos_de_tipo(tipo);
}

bool aparto_adeudadas(const QString& modulo, QTreeWidget* lista, TTipoAdeudo tipo,
                      const std::function<qint64(const QTreeWidgetItem*)>& clave,
                      const std::function<void(QTreeWidgetItem*, const TAdeudo&)>& aparto)
{
    QHash<qint64, TAdeudo> adeudos;
    if (!guardo(modulo, QStringLiteral("Lectura de los numeros DNA pendientes"),
                [&] { adeudos = adeudos_al_enviar(tipo); }))
        return false;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = lista->topLevelItem(i);
        const auto a = adeudos.constFind(clave(fila));
        if (a != adeudos.constEnd())
            aparto(fila, *a);
    }
    return true;
}

} // namespace korvanda
