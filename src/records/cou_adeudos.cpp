#include "cou_adeudos.h"

#include "ArchivosSalida.h"
#include "CerrojoArchivo.h"
#include "DBobj.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "cou_configuracion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvanda {

namespace {

// the widths of ADEUDOS_DNA's and ADEUDOS_DNA_LIBERADOS's columns
constexpr int largo_transaccion = 20;
constexpr int largo_numero = 30;
constexpr int largo_referencia = 50;
constexpr int largo_fecha = 8;
constexpr int largo_hora = 8;
constexpr int largo_motivo = 250;
constexpr int largo_usuario = 100;

QString letra(TTipoAdeudo t)
{
    return QString(QLatin1Char(char(t)));
}

std::optional<TTipoAdeudo> tipo_de_letra(const QString& t)
{
    for (TTipoAdeudo tipo : {TTipoAdeudo::guia, TTipoAdeudo::dex, TTipoAdeudo::asociacion, TTipoAdeudo::simplificada})
        if (t == letra(tipo))
            return tipo;
    return std::nullopt;
}

QString condicion(TQndQuery& q, TTipoAdeudo tipo, int documento, int orden)
{
    return QStringLiteral("where tipo=") + q.StrQuoted(letra(tipo)) + QStringLiteral(" and documento=") +
           QString::number(documento) + QStringLiteral(" and orden=") + QString::number(orden);
}

TAdeudo leo_fila(const TQndQuery& q)
{
    TAdeudo a;
    a.tipo = tipo_de_letra(q.FieldByName("tipo").AsString().trimmed()).value_or(TTipoAdeudo::guia);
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

bool mismo_documento(const TAdeudo& a, TTipoAdeudo tipo, int documento, int orden)
{
    return a.tipo == tipo && a.documento == documento && a.orden == orden;
}

// The record as the table keeps it: its date and time now when it has none,
// every text within its column.
TAdeudo para_guardar(const TAdeudo& adeudo)
{
    TAdeudo a = adeudo;
    if (a.fecha.isEmpty()) {
        const QDateTime ahora = QDateTime::currentDateTime();
        a.fecha = ahora.toString(QStringLiteral("yyyyMMdd"));
        a.hora = ahora.toString(QStringLiteral("HH:mm:ss"));
    }
    a.idTransaccion = a.idTransaccion.trimmed().left(largo_transaccion);
    a.numero = a.numero.trimmed().left(largo_numero);
    a.referencia = a.referencia.trimmed().left(largo_referencia);
    a.fecha = a.fecha.left(largo_fecha);
    a.hora = a.hora.left(largo_hora);
    return a;
}

QString valores(TQndQuery& q, const TAdeudo& a)
{
    return q.StrQuoted(letra(a.tipo)) + QLatin1Char(',') + QString::number(a.documento) + QLatin1Char(',') +
           QString::number(a.orden) + QLatin1Char(',') + q.StrQuoted(a.idTransaccion) + QLatin1Char(',') +
           q.StrQuoted(a.numero) + QLatin1Char(',') + q.StrQuoted(a.referencia) + QLatin1Char(',') +
           q.StrQuoted(a.fecha) + QLatin1Char(',') + q.StrQuoted(a.hora);
}

const QString kColumnas = QStringLiteral("tipo,documento,orden,idtransaccion,numero,referencia,fecha,hora");

// The record stored in the table, in the caller's transaction: inserted, or
// the number given to a row that had none. Raises when the database refuses.
void guardo_fila(TQndQuery& q, const TAdeudo& adeudo)
{
    const TAdeudo a = para_guardar(adeudo);
    const QString donde = condicion(q, a.tipo, a.documento, a.orden);
    if (abro_consulta(q, {QStringLiteral("select numero from ADEUDOS_DNA"), donde})) {
        const QString numero = q.FieldByName("numero").AsString().trimmed();
        q.Close();
        if (!a.numero.isEmpty() && numero != a.numero)
            ejecuto_sentencia(q, {QStringLiteral("update ADEUDOS_DNA set numero=") + q.StrQuoted(a.numero), donde});
    } else {
        ejecuto_sentencia(q, {QStringLiteral("insert into ADEUDOS_DNA (") + kColumnas + QStringLiteral(") values (") +
                                  valores(q, a) + QLatin1Char(')')});
    }
}

// The table takes records only when no transaction of the program's
// connection is open: the one open is the save that failed, or one that may
// still fail, and the record must outlive it.
bool tabla_disponible()
{
    return g::base_datos && g::base_datos->conectado() && !g::base_datos->en_transaccion();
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

QByteArray linea_archivo(const TAdeudo& a)
{
    return QStringList{letra(a.tipo),
                       QString::number(a.documento),
                       QString::number(a.orden),
                       limpio_campo(a.idTransaccion),
                       limpio_campo(a.numero),
                       limpio_campo(a.referencia),
                       limpio_campo(a.fecha),
                       limpio_campo(a.hora)}
        .join(QLatin1Char('\t'))
        .toUtf8();
}

// the file where the lines that are no record are set apart, beside it
const char kSufijoIlegibles[] = ".ilegibles";

const char kCabezalArchivo[] =
    "# Numeros DNA que no se pudieron registrar en la base de datos: tipo (G guia, D DEX, A asociacion, "
    "S simplificada), documento, orden, transaccion, numero, referencia, fecha, hora";

std::optional<TAdeudo> leo_linea(const QByteArray& linea)
{
    const QStringList c = QString::fromUtf8(linea).split(QLatin1Char('\t'));
    if (c.size() < 8)
        return std::nullopt;
    const std::optional<TTipoAdeudo> tipo = tipo_de_letra(c.at(0).trimmed());
    bool ok_documento = false;
    bool ok_orden = false;
    TAdeudo a;
    a.documento = c.at(1).trimmed().toInt(&ok_documento);
    a.orden = c.at(2).trimmed().toInt(&ok_orden);
    if (!tipo || !ok_documento || !ok_orden)
        return std::nullopt;
    a.tipo = *tipo;
    a.idTransaccion = c.at(3).trimmed();
    a.numero = c.at(4).trimmed();
    a.referencia = c.at(5).trimmed();
    a.fecha = c.at(6).trimmed();
    a.hora = c.at(7).trimmed();
    a.en_archivo = true;
    return a;
}

// What one reading of a file took: its records, the lines that are none
// (kept as they are), and where the part it did not take begins (-1 none).
// A line longer than one reading (what a crash can leave) is no record: its
// bytes [larga_desde, larga_hasta) are set apart as they are, and the
// reading goes on after it.
struct TLectura {
    QList<TAdeudo> adeudos;
    QList<QByteArray> ilegibles;
    qint64 resto_desde = -1;
    qint64 larga_desde = -1;
    qint64 larga_hasta = -1;
};

TLectura leo_archivo(const QString& archivo)
{
    TLectura r;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    QByteArray datos = f.read(kTopeArchivoAdeudos);
    if (!f.atEnd()) {
        // a line cut by the bound is read with the part after it
        const qsizetype fin = datos.lastIndexOf('\n');
        datos.truncate(fin < 0 ? 0 : fin + 1);
        r.resto_desde = datos.size();
    }
    for (const QByteArray& l : datos.split('\n')) {
        const QByteArray linea = l.endsWith('\r') ? l.chopped(1) : l;
        if (linea.trimmed().isEmpty() || linea == kCabezalArchivo)
            continue;
        if (const std::optional<TAdeudo> a = leo_linea(linea))
            r.adeudos << *a;
        else
            r.ilegibles << linea;
    }
    // nothing but the heading before it: the next line does not fit in a
    // reading, and would stop every reading after this one
    if (r.resto_desde >= 0 && r.adeudos.isEmpty() && r.ilegibles.isEmpty() &&
        r.resto_desde <= qint64(sizeof(kCabezalArchivo)) + 1) {
        r.larga_desde = r.resto_desde;
        qint64 pos = r.larga_desde;
        bool fin_de_linea = false;
        f.seek(pos);
        while (!fin_de_linea) {
            const QByteArray trozo = f.read(qint64(1) << 20);
            if (trozo.isEmpty())
                break;
            const qsizetype k = trozo.indexOf('\n');
            fin_de_linea = k >= 0;
            pos += fin_de_linea ? k + 1 : trozo.size();
        }
        r.larga_hasta = pos;
        r.resto_desde = pos < f.size() ? pos : -1;
    }
    return r;
}

// A file beside the station's own opened to append, never through a link
// (O_NOFOLLOW): a link put in its place would have the lines written
// wherever it points.
bool abro_sin_enlace(QFile& f, const QString& ruta, QString& error)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        error = QStringLiteral("no se pudo abrir %1: %2").arg(ruta, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = f.errorString();
        return false;
    }
    return true;
}

// Lines of the file that are no record, set apart as they are: never
// dropped, and never read again with the records. A line longer than a
// reading goes there whole, copied from `archivo` in parts.
bool aparto_ilegibles(const QString& archivo, const TLectura& leida, QString& error)
{
    if (leida.ilegibles.isEmpty() && leida.larga_desde < 0)
        return true;
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QFile aparte;
    if (!abro_sin_enlace(aparte, archivo + QLatin1String(kSufijoIlegibles), error))
        return false;
    QByteArray datos;
    for (const QByteArray& l : leida.ilegibles)
        datos += l + '\n';
    bool ok = aparte.write(datos) == datos.size();
    if (ok && leida.larga_desde >= 0) {
        QFile origen(archivo);
        ok = origen.open(QIODevice::ReadOnly) && origen.seek(leida.larga_desde);
        bool con_fin = false;
        for (qint64 falta = leida.larga_hasta - leida.larga_desde; ok && falta > 0;) {
            const QByteArray trozo = origen.read(std::min(falta, qint64(1) << 20));
            ok = !trozo.isEmpty() && aparte.write(trozo) == trozo.size();
            con_fin = trozo.endsWith('\n');
            falta -= trozo.size();
        }
        ok = ok && (con_fin || aparte.write("\n") == 1);
    }
    if (!ok || !aparte.flush()) {
        error = aparte.errorString();
        return false;
    }
    return true;
}

// The file written again, whole or not at all: the records and the part of
// the file that was not read yet; removed when nothing is left. The lines
// that are no record go apart first. Never through a link: the new file
// takes the link's place.
bool escribo_archivo(const QString& archivo, const QList<TAdeudo>& adeudos, const TLectura& leida, QString& error)
{
    if (!aparto_ilegibles(archivo, leida, error))
        return false;
    if (adeudos.isEmpty() && leida.resto_desde < 0) {
        if ((QFileInfo::exists(archivo) || QFileInfo(archivo).isSymLink()) && !QFile::remove(archivo)) {
            error = QStringLiteral("no se pudo borrar ") + archivo;
            return false;
        }
        return true;
    }
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QByteArray datos = QByteArray(kCabezalArchivo) + '\n';
    for (const TAdeudo& a : adeudos)
        datos += linea_archivo(a) + '\n';
    // QSaveFile writes where a link points: beside it, then in its place
    const QString nuevo_nombre = archivo + QStringLiteral(".nuevo");
    QFile::remove(nuevo_nombre);
    QFile nuevo;
    if (!abro_sin_enlace(nuevo, nuevo_nombre, error))
        return false;
    bool ok = nuevo.write(datos) == datos.size();
    if (ok && leida.resto_desde >= 0) {
        QFile viejo(archivo);
        ok = viejo.open(QIODevice::ReadOnly) && viejo.seek(leida.resto_desde);
        while (ok && !viejo.atEnd()) {
            const QByteArray trozo = viejo.read(qint64(1) << 20);
            ok = !trozo.isEmpty() && nuevo.write(trozo) == trozo.size();
        }
    }
    ok = ok && nuevo.flush() && ::fsync(nuevo.handle()) == 0;
    nuevo.close();
    if (!ok || ::rename(QFile::encodeName(nuevo_nombre).constData(), QFile::encodeName(archivo).constData()) != 0) {
        error = ok ? QString::fromLocal8Bit(std::strerror(errno)) : nuevo.errorString();
        QFile::remove(nuevo_nombre);
        return false;
    }
    return true;
}

// One writer of this station's file at a time, a second start of the
// program and a program of another machine on a shared home included: a
// lock file beside it that names its holder, held around every reading,
// move and rewrite, and taken over when its holder is gone.
using TCerrojoAdeudos = TCerrojoArchivo;

QString carpeta_respuestas_propia()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvanda/respuestas");
}

// Where a program of before kept the file: the settings' answers folder, or
// the user's own when none was set. Moved into this station's file of the
// database at the first chance.
QStringList archivos_de_antes()
{
    QStringList r;
    const QString propia = carpeta_respuestas_propia();
    for (const QString& carpeta : {g::configuracion ? g::configuracion->dir_resp.trimmed() : QString(), propia})
        if (!carpeta.isEmpty() && QFileInfo(carpeta).isDir())
            r << QDir(carpeta).filePath(QStringLiteral("adeudos_dna.txt"));
    r.removeDuplicates();
    return r;
}

bool ya_saldado(TQndQuery& q, const TAdeudo& a, QHash<QString, bool>& tablas);
QHash<qint64, QString> leo_huellas(TQndQuery& q, TTipoAdeudo tipo, const QList<int>& documentos, bool retengo);


// The records of an old file outside the program's own folder that hold:
// their document is there and owes what they say. The others are set apart
// as lines for a person. False when the database cannot tell.
bool reviso_de_antes(const QString& viejo, const QList<TAdeudo>& de_antes, QList<TAdeudo>& juntos,
                     QList<QByteArray>& apartadas)
{
    try {
        TQndQuery q(g::base_datos);
        QHash<QString, bool> tablas;
        for (const TAdeudo& a : de_antes) {
            const bool existe = leo_huellas(q, a.tipo, {a.documento}, false).contains(clave_adeudo(a.documento, a.orden));
            const bool saldado = existe && ya_saldado(q, a, tablas);
            q.Close();
            if (existe && !saldado)
                juntos << a;
            else
                apartadas << QByteArray("# de ") + QFile::encodeName(viejo) +
                                 (existe ? QByteArray(", ya saldado: ") : QByteArray(", sin documento: ")) + linea_archivo(a);
        }
        return true;
    } catch (const std::exception& e) {
        qWarning("No se pudo revisar %s: %s", qUtf8Printable(viejo), e.what());
        return false;
    }
}

// Each old file's records join this station's file once checked against the
// database: the settings' folder may be shared, and a record there may be
// another station's, settled long ago, or no document's. What does not hold
// is set apart with the unreadable lines; the old file is set aside under
// another name, never deleted. Needs the table (the caller holds the lock).
void junto_archivos_de_antes()
{
    const QString archivo = archivo_adeudos();
    for (const QString& viejo : archivos_de_antes()) {
        if (!QFileInfo::exists(viejo) || QFileInfo(viejo) == QFileInfo(archivo) || !tabla_disponible())
            continue;
        const TLectura de_antes = leo_archivo(viejo);
        // the old file goes only once all it held is read in one part
        if (de_antes.resto_desde >= 0 || de_antes.larga_desde >= 0)
            continue;
        TLectura actual = leo_archivo(archivo);
        QList<TAdeudo> juntos = actual.adeudos;
        actual.ilegibles += de_antes.ilegibles;
        // the program's own folder is this user's: what it holds is taken as
        // this station's own file
        const bool propia = QFileInfo(QFileInfo(viejo).absolutePath()) == QFileInfo(carpeta_respuestas_propia());
        if (!propia && !reviso_de_antes(viejo, de_antes.adeudos, juntos, actual.ilegibles))
            continue;
        if (propia)
            juntos += de_antes.adeudos;
        QString error;
        if (!escribo_archivo(archivo, juntos, actual, error)) {
            qWarning("No se pudo pasar %s a %s: %s", qUtf8Printable(viejo), qUtf8Printable(archivo), qUtf8Printable(error));
            continue;
        }
        const QString apartado =
            viejo + QStringLiteral(".pasado-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(viejo, apartado))
            qWarning("No se pudo apartar %s", qUtf8Printable(viejo));
    }
}

// The document holds the very number the record owes it: nothing is owed.
// The tables of the declarations come with their objects: a database
// without them holds no such document.
bool ya_guardado(TQndQuery& q, const TAdeudo& a, QHash<QString, bool>& tablas)
{
    if (a.numero.isEmpty())
        return false;
    const QString tabla = a.tipo == TTipoAdeudo::dex ? QStringLiteral("DEX00001") : QStringLiteral("CONOCIMIENTOS");
    if (!tablas.contains(tabla))
        tablas.insert(tabla, pruebo_consulta(q, {QStringLiteral("select * from ") + tabla + QStringLiteral(" where 1=0")}));
    if (!tablas.value(tabla))
        return false;
    if (a.tipo == TTipoAdeudo::guia)
        return abro_consulta(q, {QStringLiteral("select numerodna from CONOCIMIENTOS"),
                                 QStringLiteral("where id=") + QString::number(a.documento)}) &&
               QString::number(q.FieldByName("numerodna").AsInteger()) == a.numero;
    if (a.tipo == TTipoAdeudo::dex)
        return abro_consulta(q, {QStringLiteral("select declaracionnumero, declaracionano from DEX00001"),
                                 QStringLiteral("where codigo=") + QString::number(a.documento)}) &&
               QStringLiteral("%1/%2")
                       .arg(q.FieldByName("declaracionnumero").AsInteger())
                       .arg(q.FieldByName("declaracionano").AsInteger()) == a.numero;
    return false;
}

// Nothing is owed by the record any more: its document holds that number,
// or it was released (ADEUDOS_DNA_LIBERADOS keeps it with its transaction).
// A copy of a file from another station brings such records back.
bool ya_saldado(TQndQuery& q, const TAdeudo& a, QHash<QString, bool>& tablas)
{
    if (ya_guardado(q, a, tablas))
        return true;
    q.Close();
    const bool liberado =
        abro_consulta(q, {QStringLiteral("select idtransaccion from ADEUDOS_DNA_LIBERADOS"),
                          condicion(q, a.tipo, a.documento, a.orden),
                          QStringLiteral("and idtransaccion=") + q.StrQuoted(a.idTransaccion.left(largo_transaccion))});
    q.Close();
    return liberado;
}

QString texto_bloqueo(const TPasoArchivo& p)
{
    return QStringLiteral("Hay %1 solo en el archivo %2 de este puesto, que la base de datos no "
                          "tomo todavia (%3). No se envia nada a DNA desde este puesto hasta que pasen a la base de "
                          "datos: se intentara de nuevo al abrir cada envio.")
        .arg(cantidad_de(p.quedan, QStringLiteral("numero DNA guardado"), QStringLiteral("numeros DNA guardados")))
        .arg(archivo_adeudos(), p.motivo.isEmpty() ? QStringLiteral("sin conexion") : p.motivo);
}

} // namespace

QString usuario_actual()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = QDir::home().dirName();
    return (u + QLatin1Char('@') + QSysInfo::machineHostName()).left(largo_usuario);
}

namespace {

void anoto_liberado(TQndQuery& q, const TAdeudo& adeudo, const QString& motivo)
{
    const TAdeudo a = para_guardar(adeudo);
    const QDateTime ahora = QDateTime::currentDateTime();
    ejecuto_sentencia(q, {QStringLiteral("insert into ADEUDOS_DNA_LIBERADOS (") + kColumnas +
                              QStringLiteral(",liberado,motivo,usuario) values (") + valores(q, a) + QLatin1Char(',') +
                              q.StrQuoted(ahora.toString(QStringLiteral("yyyyMMdd HH:mm:ss"))) + QLatin1Char(',') +
                              q.StrQuoted(motivo.left(largo_motivo)) + QLatin1Char(',') + q.StrQuoted(usuario_actual()) +
                              QLatin1Char(')')});
}

// A document of any kind, as a key.
QString clave_de(const TAdeudo& a)
{
    return letra(a.tipo) + QString::number(a.documento) + QLatin1Char(':') + QString::number(a.orden);
}

// Where a document's row is, and the columns that say how it would go to
// customs: its state, its number, the kind of send and operation.
struct TTablaDocumento {
    const char* tabla;
    const char* clave;
    const char* orden; // nullptr: one row per document
    const char* huella;
};

TTablaDocumento tabla_huella(TTipoAdeudo t)
{
    switch (t) {
    case TTipoAdeudo::dex: return {"DEX00001", "codigo", nullptr, "estado,declaracionnumero,declaracionano,operacion"};
    case TTipoAdeudo::simplificada: return {"ds000001", "id", nullptr, "estado,ds,tporgc"};
    case TTipoAdeudo::asociacion: return {"CONOC_ASOC", "idcono", "orden", "estado,numerado,ano,serie,num_doc,operacion"};
    default: return {"CONOCIMIENTOS", "id", nullptr, "estado,numerodna,tipo_registro,operacion"};
    }
}

// The fingerprints of the documents of one kind as their rows hold them now,
// keyed by clave_adeudo; with `retengo`, the rows held until the caller's
// transaction ends. An empty value and a zero are one: a save may write
// either for "none".
QHash<qint64, QString> leo_huellas(TQndQuery& q, TTipoAdeudo tipo, const QList<int>& documentos, bool retengo)
{
    QHash<qint64, QString> r;
    const TTablaDocumento t = tabla_huella(tipo);
    const QStringList columnas = QString::fromLatin1(t.huella).split(QLatin1Char(','));
    QStringList ids;
    for (int d : QSet<int>(documentos.cbegin(), documentos.cend()))
        ids << QString::number(d);
    for (qsizetype i = 0; i < ids.size(); i += 500) {
        QStringList sql{QStringLiteral("select ") + QLatin1String(t.clave) + QStringLiteral(" as clave_doc, ") +
                            (t.orden ? QLatin1String(t.orden) : QLatin1String("0")) + QStringLiteral(" as orden_doc, ") +
                            QLatin1String(t.huella) + QStringLiteral(" from ") + QLatin1String(t.tabla),
                        QStringLiteral("where ") + QLatin1String(t.clave) + QStringLiteral(" in (") +
                            ids.mid(i, 500).join(QLatin1Char(',')) + QLatin1Char(')')};
        q.Close();
        for (retengo ? abro_retenida(q, sql) : abro_consulta(q, sql); !q.Eof(); q.Next()) {
            QStringList valores;
            for (const QString& c : columnas) {
                const QString v = q.FieldByName(c).AsString().trimmed();
                valores << (v == QLatin1String("0") ? QString() : v);
            }
            r.insert(clave_adeudo(q.FieldByName("clave_doc").AsInteger(), q.FieldByName("orden_doc").AsInteger()),
                     valores.join(QLatin1Char('|')));
        }
        q.Close();
    }
    return r;
}

// The rows of the documents' records held until the caller's transaction
// ends, so that no station deletes one while it is claimed; the documents
// found.
QSet<QString> retengo_documentos(TQndQuery& q, const QList<TAdeudo>& documentos)
{
    QSet<QString> r;
    struct Tabla {
        const char* tabla;
        const char* clave;
    };
    auto tabla_de = [](TTipoAdeudo t) -> Tabla {
        switch (t) {
        case TTipoAdeudo::dex: return {"DEX00001", "codigo"};
        case TTipoAdeudo::simplificada: return {"ds000001", "id"};
        default: return {"CONOCIMIENTOS", "id"};
        }
    };
    QMap<char, QStringList> por_tipo;
    for (const TAdeudo& a : documentos)
        por_tipo[char(a.tipo)] << QString::number(a.documento);
    for (auto it = por_tipo.cbegin(); it != por_tipo.cend(); ++it) {
        const Tabla t = tabla_de(TTipoAdeudo(it.key()));
        QSet<int> hallados;
        for (qsizetype i = 0; i < it.value().size(); i += 500) {
            q.Close();
            QStringList sql{QStringLiteral("select ") + QLatin1String(t.clave) + QStringLiteral(" as clave from ") +
                                QLatin1String(t.tabla),
                            QStringLiteral("where ") + QLatin1String(t.clave) + QStringLiteral(" in (") +
                                it.value().mid(i, 500).join(QLatin1Char(',')) + QLatin1Char(')')};
            for (abro_retenida(q, sql); !q.Eof(); q.Next())
                hallados.insert(q.FieldByName("clave").AsInteger());
            q.Close();
        }
        for (const TAdeudo& a : documentos)
            if (char(a.tipo) == it.key() && hallados.contains(a.documento))
                r.insert(clave_de(a));
    }
    return r;
}

// The documents of `documentos` that are no longer as their window listed
// them, read on their rows held (abro_retenida) in the caller's transaction:
// what another station sent, numbered or changed since is not to go. One the
// message `propia` claimed already is its own and is not compared again.
QSet<QString> cambiados_desde_listado(TQndQuery& q, const QString& propia, const QList<TAdeudo>& documentos)
{
    QSet<QString> r;
    QSet<QString> propios;
    for (const TAdeudo& a : leo_tabla(QStringLiteral("where idtransaccion=") + q.StrQuoted(propia)))
        propios.insert(clave_de(a));
    QMap<char, QList<int>> por_tipo;
    for (const TAdeudo& a : documentos)
        if (!a.listado.isEmpty() && !propios.contains(clave_de(a)))
            por_tipo[char(a.tipo)] << a.documento;
    for (auto it = por_tipo.cbegin(); it != por_tipo.cend(); ++it) {
        const TTipoAdeudo tipo = TTipoAdeudo(it.key());
        const QHash<qint64, QString> ahora = leo_huellas(q, tipo, it.value(), true);
        // one no longer there is no document to send: its sender says so
        for (const TAdeudo& a : documentos) {
            const auto huella = ahora.constFind(clave_adeudo(a.documento, a.orden));
            if (a.tipo == tipo && !a.listado.isEmpty() && !propios.contains(clave_de(a)) && huella != ahora.constEnd() &&
                *huella != a.listado)
                r.insert(clave_de(a));
        }
    }
    return r;
}

// This station's file read while no other start of the program rewrites
// it (read all the same when the lock cannot be had: it is only replaced
// whole).
TLectura leo_archivo_tomado()
{
    const QString archivo = archivo_adeudos();
    if (!QFileInfo::exists(archivo))
        return {};
    const TCerrojoAdeudos cerrojo(archivo);
    return leo_archivo(archivo);
}

} // namespace

QHash<qint64, QString> huellas_listadas(TTipoAdeudo tipo, const QList<qint64>& claves)
{
    QList<int> documentos;
    for (qint64 c : claves)
        documentos << int(c >> 32);
    if (documentos.isEmpty())
        return {};
    TQndQuery q(g::base_datos);
    return leo_huellas(q, tipo, documentos, false);
}

QString texto_cambiados(const QList<TAdeudo>& cambiados)
{
    QStringList nombres;
    for (const TAdeudo& a : cambiados)
        nombres << a.referencia;
    return QStringLiteral("No se enviaron %1: desde que se listaron fueron enviados, numerados o cambiados desde otro "
                          "puesto. Se vuelve a leer la lista: reviselos antes de enviar.")
        .arg(nombres.join(QStringLiteral(", ")));
}

qint64 clave_adeudo(int documento, int orden)
{
    return (qint64(documento) << 32) | quint32(orden);
}

QString archivo_adeudos()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/korvanda/adeudos/") + alias_como_archivo() + QStringLiteral(".txt");
}

TDestinoAdeudo anoto_adeudo(const TAdeudo& adeudo)
{
    const TAdeudo a = para_guardar(adeudo);
    QString motivo;
    if (tabla_disponible()) {
        try {
            TTransaccion transaccion(g::base_datos);
            TQndQuery q(g::base_datos);
            guardo_fila(q, a);
            transaccion.commit();
            return TDestinoAdeudo::base;
        } catch (const std::exception& e) {
            motivo = QString::fromUtf8(e.what());
        }
    }
    const QString archivo = archivo_adeudos();
    qWarning("Numero DNA adeudado de %s guardado en %s: %s", qUtf8Printable(a.referencia), qUtf8Printable(archivo),
             qUtf8Printable(motivo));
    const TCerrojoAdeudos cerrojo(archivo);
    TLectura leida = leo_archivo(archivo);
    bool estaba = false;
    for (TAdeudo& b : leida.adeudos)
        if (mismo_documento(b, a.tipo, a.documento, a.orden)) {
            estaba = true;
            if (!a.numero.isEmpty())
                b.numero = a.numero;
        }
    if (!estaba)
        leida.adeudos << a;
    QString error;
    if (cerrojo.tomado() && escribo_archivo(archivo, leida.adeudos, leida, error))
        return TDestinoAdeudo::archivo;
    if (error.isEmpty())
        error = cerrojo.motivo();
    mensaje_error(QStringLiteral("No se pudo registrar %1 de la transaccion %2 ni en la base de datos ni en el archivo "
                                 "%3 (%4): anote ese numero y consulte la transaccion en Mensajes en Proceso.")
                      .arg(nombre_adeudo(a), a.idTransaccion, archivo, error));
    return TDestinoAdeudo::ninguno;
}

TReserva reservo_envio(const QString& idTransaccion, const QList<TAdeudo>& documentos)
{
    if (!g::base_datos || g::base_datos->en_transaccion())
        throw std::logic_error("un mensaje se registra fuera de toda transaccion");
    const TPasoArchivo paso = paso_adeudos_de_archivo();
    if (paso.quedan > 0)
        throw EDatabaseError(texto_bloqueo(paso), QLatin1String(SQLSTATE_REGLA));
    TReserva r;
    TTransaccion transaccion(g::base_datos);
    TQndQuery q(g::base_datos);
    const QSet<QString> existen = retengo_documentos(q, documentos);
    const QString propia = idTransaccion.trimmed().left(largo_transaccion);
    const QSet<QString> cambiados = cambiados_desde_listado(q, propia, documentos);
    for (const TAdeudo& documento : documentos) {
        if (!existen.contains(clave_de(documento)))
            continue;
        if (cambiados.contains(clave_de(documento))) {
            r.cambiados << documento;
            continue;
        }
        TAdeudo a = para_guardar(documento);
        a.idTransaccion = propia;
        a.numero.clear();
        // a document another message owes already is left as it is
        ejecuto_sentencia(q, {QStringLiteral("insert into ADEUDOS_DNA (") + kColumnas + QStringLiteral(") select ") +
                                  valores(q, a),
                              QStringLiteral("where not exists (select 1 from ADEUDOS_DNA ") +
                                  condicion(q, a.tipo, a.documento, a.orden) + QLatin1Char(')')});
    }
    // what this message owes now, in one reading; a document it does not
    // owe is owed by another message, read on its own (seldom)
    QHash<QString, TAdeudo> registrados;
    for (const TAdeudo& a : leo_tabla(QStringLiteral("where idtransaccion=") + q.StrQuoted(propia)))
        registrados.insert(clave_de(a), a);
    for (const TAdeudo& documento : documentos) {
        if (!existen.contains(clave_de(documento)) || registrados.contains(clave_de(documento)) ||
            cambiados.contains(clave_de(documento)))
            continue;
        if (abro_consulta(q, {QStringLiteral("select * from ADEUDOS_DNA"),
                              condicion(q, documento.tipo, documento.documento, documento.orden)}))
            registrados.insert(clave_de(documento), leo_fila(q));
        q.Close();
    }
    transaccion.commit();
    for (const TAdeudo& documento : documentos) {
        const auto a = registrados.constFind(clave_de(documento));
        if (a == registrados.constEnd())
            continue;
        if (a->idTransaccion == propia && a->numero.isEmpty())
            r.reservados << *a;
        else
            r.ajenos << *a;
    }
    return r;
}

void libero_envio(const QString& idTransaccion, const QList<TAdeudo>& documentos)
{
    if (documentos.isEmpty())
        return;
    TTransaccion transaccion(g::base_datos);
    TQndQuery q(g::base_datos);
    for (const TAdeudo& a : documentos)
        ejecuto_sentencia(q, {QStringLiteral("delete from ADEUDOS_DNA"), condicion(q, a.tipo, a.documento, a.orden),
                              QStringLiteral("and idtransaccion=") + q.StrQuoted(idTransaccion.trimmed().left(largo_transaccion)),
                              QStringLiteral("and (numero is null or numero=") + q.StrQuoted(QString()) + QLatin1Char(')')});
    transaccion.commit();
}

std::optional<TAdeudo> doy_adeudo(TTipoAdeudo tipo, int documento, int orden)
{
    TQndQuery q(g::base_datos);
    if (abro_consulta(q, {QStringLiteral("select * from ADEUDOS_DNA"), condicion(q, tipo, documento, orden)}))
        return leo_fila(q);
    return std::nullopt;
}

std::optional<TAdeudo> adeudo_tras_fallo(const TAdeudo& documento)
{
    try {
        return doy_adeudo(documento.tipo, documento.documento, documento.orden);
    } catch (const std::exception&) {
        return documento;
    }
}

QList<TAdeudo> adeudos_de_transaccion(const QString& idTransaccion)
{
    TQndQuery q(g::base_datos);
    QList<TAdeudo> r = leo_tabla(QStringLiteral("where idtransaccion=") + q.StrQuoted(idTransaccion.trimmed()));
    for (const TAdeudo& a : leo_archivo_tomado().adeudos) {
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
    for (const TAdeudo& a : leo_archivo_tomado().adeudos)
        if (a.tipo == tipo)
            r[clave_adeudo(a.documento, a.orden)] = a;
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
}

void libero_adeudo(const TAdeudo& a, const QString& motivo)
{
    TTransaccion transaccion(g::base_datos);
    TQndQuery q(g::base_datos);
    anoto_liberado(q, a, motivo);
    ejecuto_sentencia(q, {QStringLiteral("delete from ADEUDOS_DNA"), condicion(q, a.tipo, a.documento, a.orden)});
    transaccion.commit();
}

TPasoArchivo paso_adeudos_de_archivo()
{
    TPasoArchivo r;
    const QString archivo = archivo_adeudos();
    const QString por_tope = QStringLiteral("el archivo es mas grande de lo que se lee de una vez");
    // The lock is not held while the table is written: a start that writes
    // the file from inside its own save would wait for this one, and this
    // one for its save. Whatever the file took meanwhile is read again before
    // it is rewritten, and only what went to the table leaves it.
    TLectura leida;
    {
        const TCerrojoAdeudos cerrojo(archivo);
        if (!cerrojo.tomado()) {
            r.quedan = QFileInfo::exists(archivo) ? 1 : 0;
            r.motivo = cerrojo.motivo();
            return r;
        }
        junto_archivos_de_antes();
        leida = leo_archivo(archivo);
    }
    QSet<QByteArray> movidos;
    if (!leida.adeudos.isEmpty()) {
        if (!tabla_disponible()) {
            r.quedan = int(leida.adeudos.size()) + (leida.resto_desde >= 0 ? 1 : 0);
            r.motivo = QStringLiteral("sin conexion con la base de datos");
            return r;
        }
        // all of them or none: a file is never left half moved
        try {
            TTransaccion transaccion(g::base_datos);
            TQndQuery q(g::base_datos);
            QHash<QString, bool> tablas;
            for (const TAdeudo& a : leida.adeudos) {
                const bool saldado = ya_saldado(q, a, tablas);
                q.Close();
                if (!saldado)
                    guardo_fila(q, a);
            }
            transaccion.commit();
        } catch (const std::exception& e) {
            r.quedan = int(leida.adeudos.size()) + (leida.resto_desde >= 0 ? 1 : 0);
            r.motivo = QString::fromUtf8(e.what());
            return r;
        }
        for (const TAdeudo& a : leida.adeudos)
            movidos.insert(linea_archivo(a));
        r.movidos = int(leida.adeudos.size());
    }
    const TCerrojoAdeudos cerrojo(archivo);
    if (!cerrojo.tomado()) {
        // in the table now, and still in the file: moved again next time,
        // where a record already there changes nothing
        r.quedan = 1;
        r.motivo = cerrojo.motivo();
        return r;
    }
    const TLectura ahora = leo_archivo(archivo);
    QList<TAdeudo> quedan;
    for (const TAdeudo& a : ahora.adeudos)
        if (!movidos.contains(linea_archivo(a)))
            quedan << a;
    r.ilegibles = int(ahora.ilegibles.size()) + (ahora.larga_desde >= 0 ? 1 : 0);
    const bool cambia = quedan.size() != ahora.adeudos.size() || !ahora.ilegibles.isEmpty() ||
                        ahora.larga_desde >= 0 || ahora.resto_desde >= 0;
    QString error;
    if (cambia && !escribo_archivo(archivo, quedan, ahora, error)) {
        qWarning("No se pudo reescribir %s: %s", qUtf8Printable(archivo), qUtf8Printable(error));
        quedan = ahora.adeudos;
    }
    r.quedan = int(quedan.size()) + (ahora.resto_desde >= 0 ? 1 : 0);
    if (!quedan.isEmpty())
        r.motivo = QStringLiteral("registros nuevos en el archivo; se pasan la proxima vez");
    else if (ahora.resto_desde >= 0)
        r.motivo = por_tope;
    return r;
}

QHash<qint64, TAdeudo> adeudos_al_enviar(TTipoAdeudo tipo)
{
    const TPasoArchivo paso = paso_adeudos_de_archivo();
    if (paso.quedan > 0)
        throw EDatabaseError(texto_bloqueo(paso), QLatin1String(SQLSTATE_REGLA));
    const QString aparte = archivo_adeudos() + QLatin1String(kSufijoIlegibles);
    if (QFileInfo::exists(aparte))
        mensaje_error(QStringLiteral("El archivo %1 guarda lineas del archivo de numeros DNA pendientes de este puesto que no "
                                     "se pudieron leer. Reviselas: si alguna trae un numero que DNA dio, guardelo en su "
                                     "documento; luego borre el archivo.")
                          .arg(aparte));
    return adeudos_de_tipo(tipo);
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

void unifico_adeudos(TQndQuery& q)
{
    QList<TAdeudo> filas;
    q.Close();
    q.SQL = QStringList{QStringLiteral("select * from ADEUDOS_DNA order by tipo, documento, orden, fecha, hora")};
    for (q.Open(); !q.Eof(); q.Next())
        filas << leo_fila(q);
    q.Close();
    for (qsizetype i = 0; i < filas.size();) {
        qsizetype fin = i + 1;
        while (fin < filas.size() && mismo_documento(filas[fin], filas[i].tipo, filas[i].documento, filas[i].orden))
            ++fin;
        if (fin - i > 1) {
            qsizetype queda = i;
            for (qsizetype k = i; k < fin; ++k)
                if (!filas[k].numero.isEmpty()) {
                    queda = k;
                    break;
                }
            TTransaccion transaccion(q.Database);
            for (qsizetype k = i; k < fin; ++k)
                if (k != queda)
                    anoto_liberado(q, filas[k], QStringLiteral("registro repetido del mismo documento"));
            ejecuto_sentencia(q, {QStringLiteral("delete from ADEUDOS_DNA"),
                                  condicion(q, filas[i].tipo, filas[i].documento, filas[i].orden)});
            ejecuto_sentencia(q, {QStringLiteral("insert into ADEUDOS_DNA (") + kColumnas + QStringLiteral(") values (") +
                                      valores(q, para_guardar(filas[queda])) + QLatin1Char(')')});
            transaccion.commit();
        }
        i = fin;
    }
}

} // namespace korvanda
