#include "CerrojoArchivo.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvanda {

namespace {

constexpr char kCabezal[] = "korvanda-cerrojo 1";
// more than any lock of ours holds: a file grown by hand is not read whole
constexpr qint64 kTopeLectura = 4096;

std::atomic<long long> espera_fijada{-1};

// What a lock file says of its holder. `propio`: written by this scheme;
// otherwise what a lock of an earlier version (process, application and
// host name, one a line) or nothing readable gave.
struct TTenedor {
    bool propio = false;
    QString equipo;
    QString maquina;
    QString arranque;
    QString usuario;
    qint64 proceso = 0;
    quint64 inicio = 0;
    QDateTime desde;
    QByteArray toma;
};

// A lock file as one look found it.
struct TVisto {
    bool existe = false;
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 mtime_ns = 0;
    QByteArray datos;

    bool mismo(const TVisto& o) const
    {
        return existe && o.existe && dev == o.dev && ino == o.ino && mtime_ns == o.mtime_ns && datos == o.datos;
    }
};

QString usuario_del_proceso()
{
    if (const passwd* p = ::getpwuid(::geteuid()); p && p->pw_name)
        return QString::fromLocal8Bit(p->pw_name);
    return qEnvironmentVariable("USER");
}

// When process `pid` started, in clock ticks since the machine's boot (0
// when it cannot be read): a number given again to another process starts
// at another moment.
quint64 inicio_de_proceso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray datos = f.read(kTopeLectura);
    // the command's name, in parentheses, may hold blanks and parentheses
    const qsizetype fin_nombre = datos.lastIndexOf(')');
    if (fin_nombre < 0)
        return 0;
    const QList<QByteArray> campos = datos.mid(fin_nombre + 2).split(' ');
    // field 22 of the line; the state, field 3, comes first after the name
    return campos.size() > 19 ? campos.at(19).toULongLong() : 0;
}

TTenedor yo()
{
    TTenedor t;
    t.propio = true;
    t.equipo = QSysInfo::machineHostName();
    t.maquina = QString::fromLatin1(QSysInfo::machineUniqueId());
    t.arranque = QString::fromLatin1(QSysInfo::bootUniqueId());
    t.usuario = usuario_del_proceso();
    t.proceso = ::getpid();
    t.inicio = inicio_de_proceso(t.proceso);
    t.desde = QDateTime::currentDateTimeUtc();
    t.toma = QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
             QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return t;
}

// One value a line, so no name can break into the next.
QByteArray linea(const char* clave, const QString& valor)
{
    QString v = valor;
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QByteArray(clave) + '=' + v.toUtf8() + '\n';
}

QByteArray contenido(const TTenedor& t)
{
    return QByteArray(kCabezal) + '\n' + linea("equipo", t.equipo) + linea("maquina", t.maquina) +
           linea("arranque", t.arranque) + linea("usuario", t.usuario) +
           linea("proceso", QString::number(t.proceso)) + linea("inicio", QString::number(t.inicio)) +
           linea("desde", t.desde.toString(Qt::ISODateWithMs)) + linea("toma", QString::fromLatin1(t.toma));
}

TTenedor leo_tenedor(const QByteArray& datos)
{
    TTenedor t;
    const QList<QByteArray> lineas = datos.split('\n');
    if (lineas.value(0) == kCabezal) {
        t.propio = true;
        for (const QByteArray& l : lineas) {
            const qsizetype igual = l.indexOf('=');
            if (igual <= 0)
                continue;
            const QByteArray clave = l.left(igual);
            const QString valor = QString::fromUtf8(l.mid(igual + 1));
            if (clave == "equipo")
                t.equipo = valor;
            else if (clave == "maquina")
                t.maquina = valor;
            else if (clave == "arranque")
                t.arranque = valor;
            else if (clave == "usuario")
                t.usuario = valor;
            else if (clave == "proceso")
                t.proceso = valor.toLongLong();
            else if (clave == "inicio")
                t.inicio = valor.toULongLong();
            else if (clave == "desde")
                t.desde = QDateTime::fromString(valor, Qt::ISODateWithMs);
            else if (clave == "toma")
                t.toma = valor.toLatin1();
        }
        return t;
    }
    // a lock of an earlier version: process, application, host name
    bool numero = false;
    const qint64 proceso = lineas.value(0).trimmed().toLongLong(&numero);
    if (numero && proceso > 0 && lineas.size() >= 3) {
        t.proceso = proceso;
        t.equipo = QString::fromUtf8(lineas.at(2).trimmed());
    }
    return t;
}

qint64 nanosegundos(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TVisto veo(const QByteArray& ruta)
{
    TVisto v;
    struct stat st {};
    if (::lstat(ruta.constData(), &st) != 0)
        return v;
    v.existe = true;
    v.regular = S_ISREG(st.st_mode);
    v.dev = st.st_dev;
    v.ino = st.st_ino;
    v.mtime_ns = nanosegundos(st);
    if (!v.regular)
        return v;
    const int fd = ::open(ruta.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return v;
    // what was read and the file it was read from, told together
    if (::fstat(fd, &st) == 0) {
        v.dev = st.st_dev;
        v.ino = st.st_ino;
        v.mtime_ns = nanosegundos(st);
    }
    char bloque[kTopeLectura];
    ssize_t n = 0;
    while ((n = ::read(fd, bloque, sizeof bloque)) < 0 && errno == EINTR) {
    }
    if (n > 0)
        v.datos = QByteArray(bloque, qsizetype(n));
    ::close(fd);
    return v;
}

// The time a file gets in `carpeta`, minus this machine's: on a network home
// the server stamps files with its own clock.
qint64 desfase_de_carpeta(const QString& carpeta)
{
    const QByteArray prueba = QFile::encodeName(carpeta) + "/.korvanda-hora." +
                              QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const int fd = ::open(prueba.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const qint64 antes = QDateTime::currentMSecsSinceEpoch();
    struct stat st {};
    const bool ok = ::futimens(fd, nullptr) == 0 && ::fstat(fd, &st) == 0;
    ::close(fd);
    ::unlink(prueba.constData());
    return ok ? nanosegundos(st) / 1000000 - antes : 0;
}

bool misma_maquina(const TTenedor& t, const TTenedor& y)
{
    if (t.equipo.isEmpty() || t.equipo != y.equipo)
        return false;
    // a lock of a version that wrote neither id says only the host name
    if (t.maquina.isEmpty() && t.arranque.isEmpty())
        return true;
    // otherwise the ids must agree: a machine that has no id (a container, a
    // minimal system) is not one that has one, whatever its name
    return t.maquina == y.maquina;
}

// A holder of this machine that is no longer there: the machine started
// again since, or its process ended, or its number is another process's.
bool proceso_ido(const TTenedor& t, const TTenedor& y)
{
    if (!t.arranque.isEmpty() && !y.arranque.isEmpty() && t.arranque != y.arranque)
        return true;
    if (t.proceso <= 0 || t.proceso > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(t.proceso), 0) != 0 && errno == ESRCH)
        return true;
    if (t.inicio != 0) {
        const quint64 ahora = inicio_de_proceso(t.proceso);
        return ahora != 0 && ahora != t.inicio;
    }
    return false;
}

bool escribo_todo(int fd, const QByteArray& datos)
{
    const char* p = datos.constData();
    qsizetype falta = datos.size();
    while (falta > 0) {
        const ssize_t n = ::write(fd, p, size_t(falta));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        falta -= n;
    }
    return true;
}

QString fecha_y_hora(const QDateTime& momento)
{
    const QDateTime local = momento.toLocalTime();
    return QStringLiteral("el %1 a las %2")
        .arg(local.toString(QStringLiteral("dd/MM/yyyy")), local.toString(QStringLiteral("HH:mm:ss")));
}

// Why the folder cannot hold the lock, for the clerk.
QString texto_carpeta(int codigo, const QString& carpeta)
{
    switch (codigo) {
    case EROFS:
        return QStringLiteral("la carpeta %1 está en un disco de solo lectura: no se puede escribir en ella").arg(carpeta);
    case EACCES:
    case EPERM:
        return QStringLiteral("la carpeta %1 es de solo lectura para el usuario %2: pida permiso de escritura en ella")
            .arg(carpeta, usuario_del_proceso());
    case ENOSPC:
        return QStringLiteral("no queda lugar en el disco de la carpeta %1: libere espacio y vuelva a intentar").arg(carpeta);
    case EDQUOT:
        return QStringLiteral("el usuario %1 llegó a su cuota de disco en la carpeta %2: libere espacio y vuelva a intentar")
            .arg(usuario_del_proceso(), carpeta);
    case ENOTDIR:
    case EEXIST:
        return QStringLiteral("%1 no es una carpeta: hay un archivo en su lugar").arg(carpeta);
    default:
        return QStringLiteral("no se pudo escribir en la carpeta %1: %2")
            .arg(carpeta, QString::fromLocal8Bit(std::strerror(codigo)));
    }
}

// Removes a lock file (or whatever took its name).
void borro(const QByteArray& ruta)
{
    const QFileInfo fi(QFile::decodeName(ruta));
    if (fi.isDir() && !fi.isSymLink())
        QDir(fi.filePath()).removeRecursively();
    else
        ::unlink(ruta.constData());
}

// A lock moved aside that was not the one judged goes back under its name,
// unless a newer one is there; where the folder cannot link, it stays moved
// and its holder finds it lost before it writes.
void devuelvo(const QByteArray& aparte, const QByteArray& ruta)
{
    (void)::link(aparte.constData(), ruta.constData());
    ::unlink(aparte.constData());
}

} // namespace

struct TCerrojoArchivo::Estado {
    QByteArray ruta;
    Tiempos tiempos;
    QString motivo;
    bool tomado = false;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    QByteArray toma;

    std::thread latido;
    std::mutex m;
    std::condition_variable cv;
    bool fin = false;

    void tomo(const QString& carpeta);
    // True when the lock file was made, this holder's; otherwise `codigo`
    // says why (EEXIST: there is one).
    bool creo(const TTenedor& y, int& codigo);
    bool ido(const TTenedor& t, const TVisto& v, const TTenedor& y, const QString& carpeta,
             std::optional<qint64>& desfase) const;
    struct Quito {
        enum Que { hecho, espero, error } que;
        int codigo;
    };
    Quito quito(const TVisto& visto, const TTenedor& y, const QString& carpeta, std::optional<qint64>& desfase) const;
    QString texto_tenedor(const TTenedor& t, const TVisto& v, const TTenedor& y) const;
    void late();
};

bool TCerrojoArchivo::Estado::creo(const TTenedor& y, int& codigo)
{
    const int f = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (f < 0) {
        codigo = errno;
        return false;
    }
    struct stat st {};
    if (!escribo_todo(f, contenido(y)) || ::fstat(f, &st) != 0) {
        // a full disk takes the name and refuses what it says
        codigo = errno;
        ::unlink(ruta.constData());
        ::close(f);
        return false;
    }
    fd = f;
    dev = st.st_dev;
    ino = st.st_ino;
    toma = y.toma;
    tomado = true;
    return true;
}

bool TCerrojoArchivo::Estado::ido(const TTenedor& t, const TVisto& v, const TTenedor& y, const QString& carpeta,
                                  std::optional<qint64>& desfase) const
{
    if (misma_maquina(t, y) && t.proceso > 0)
        return proceso_ido(t, y);
    // another machine's, or one that does not say whose: gone when it went
    // untouched longer than a holder ever leaves it
    if (!desfase)
        desfase = desfase_de_carpeta(carpeta);
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch() + *desfase;
    return ahora - v.mtime_ns / 1000000 > qint64(tiempos.vencido.count());
}

// Removes the lock judged gone, when it is still that lock. One taker at a
// time does it, under a second lock beside it ("<lock>.toma", held for a
// moment): between a look and a removal another taker could have put a lock
// of its own, which must stay. A taker that died holding that second lock
// leaves it to be judged as any other; such a lock is moved to a name of
// this taker's first, and removed only when it is the one judged.
TCerrojoArchivo::Estado::Quito TCerrojoArchivo::Estado::quito(const TVisto& visto, const TTenedor& y,
                                                              const QString& carpeta,
                                                              std::optional<qint64>& desfase) const
{
    const QByteArray toma_ruta = ruta + ".toma";
    const int f = ::open(toma_ruta.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (f < 0) {
        if (errno != EEXIST)
            return {Quito::error, errno};
        const TVisto otra = veo(toma_ruta);
        if (!otra.existe || !ido(leo_tenedor(otra.datos), otra, y, carpeta, desfase))
            return {Quito::espero, 0};
        const QByteArray aparte =
            toma_ruta + ".ido." + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        if (::rename(toma_ruta.constData(), aparte.constData()) != 0)
            return errno == ENOENT ? Quito{Quito::hecho, 0} : Quito{Quito::error, errno};
        if (veo(aparte).mismo(otra))
            borro(aparte);
        else
            devuelvo(aparte, toma_ruta);
        return {Quito::hecho, 0};
    }
    (void)escribo_todo(f, contenido(y));
    if (veo(ruta).mismo(visto))
        borro(ruta);
    ::unlink(toma_ruta.constData());
    ::close(f);
    return {Quito::hecho, 0};
}

QString TCerrojoArchivo::Estado::texto_tenedor(const TTenedor& t, const TVisto& v, const TTenedor& y) const
{
    const qint64 segundos = std::max<qint64>(1, (tiempos.vencido.count() + 999) / 1000);
    const QDateTime desde =
        t.desde.isValid() ? t.desde : QDateTime::fromMSecsSinceEpoch(v.mtime_ns / 1000000, QTimeZone::utc());
    if (t.equipo.isEmpty())
        return QStringLiteral("lo tiene tomado otro programa desde %1 (el cerrojo %2 no dice cuál): espere y vuelva a "
                              "intentar; si nadie lo usa, se libera solo cuando pasen %3 segundos sin que se renueve")
            .arg(fecha_y_hora(desde), QFile::decodeName(ruta))
            .arg(segundos);
    if (misma_maquina(t, y))
        return QStringLiteral("lo tiene tomado otro Korvanda de este puesto (%1, proceso %2) desde %3: espere a que "
                              "termine lo que está haciendo, o ciérrelo, y vuelva a intentar")
            .arg(t.equipo)
            .arg(t.proceso)
            .arg(fecha_y_hora(desde));
    return QStringLiteral("lo tiene tomado Korvanda en el puesto %1 (proceso %2%3) desde %4: espere a que termine y "
                          "vuelva a intentar; si ese programa ya no está abierto, se libera solo cuando pasen %5 "
                          "segundos sin que ese puesto lo renueve")
        .arg(t.equipo)
        .arg(t.proceso)
        .arg(t.usuario.isEmpty() ? QString() : QStringLiteral(", usuario ") + t.usuario, fecha_y_hora(desde))
        .arg(segundos);
}

void TCerrojoArchivo::Estado::tomo(const QString& carpeta)
{
    const TTenedor y = yo();
    std::optional<qint64> desfase;
    QByteArray holding_visto;
    QElapsedTimer reloj;
    reloj.start();
    int pausa = 2;
    for (;;) {
        int codigo = 0;
        if (creo(y, codigo))
            return;
        if (codigo == EINTR)
            continue;
        if (codigo != EEXIST) {
            motivo = texto_carpeta(codigo, carpeta);
            return;
        }
        const TVisto visto = veo(ruta);
        if (!visto.existe)
            continue; // let go meanwhile
        const TTenedor t = leo_tenedor(visto.datos);
        bool espero = !ido(t, visto, y, carpeta, desfase);
        if (!espero) {
            const Quito q = quito(visto, y, carpeta, desfase);
            if (q.que == Quito::error) {
                motivo = texto_carpeta(q.codigo, carpeta);
                return;
            }
            espero = q.que == Quito::espero;
        }
        if (!espero)
            continue;
        // one holding is waited for at most `espera`; a lock that changes
        // hands is a station at work, and the wait starts again
        const QByteArray holding = t.toma.isEmpty() ? QByteArray::number(qulonglong(visto.ino)) + visto.datos : t.toma;
        if (holding != holding_visto) {
            holding_visto = holding;
            reloj.restart();
        }
        if (reloj.elapsed() >= tiempos.espera.count()) {
            motivo = texto_tenedor(t, visto, y);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pausa + int(QRandomGenerator::global()->bounded(pausa))));
        pausa = std::min(pausa * 2, 50);
    }
}

void TCerrojoArchivo::Estado::late()
{
    std::unique_lock<std::mutex> l(m);
    while (!cv.wait_for(l, tiempos.latido, [this] { return fin; }))
        ::futimens(fd, nullptr);
}

namespace {
TCerrojoArchivo::Tiempos tiempos_del_programa()
{
    TCerrojoArchivo::Tiempos t;
    if (const long long espera = espera_fijada.load(); espera >= 0)
        t.espera = std::chrono::milliseconds(espera);
    return t;
}
} // namespace

TCerrojoArchivo::TCerrojoArchivo(const QString& archivo) : TCerrojoArchivo(archivo, tiempos_del_programa())
{
}

TCerrojoArchivo::TCerrojoArchivo(const QString& archivo, const Tiempos& tiempos) : e_(std::make_unique<Estado>())
{
    e_->ruta = QFile::encodeName(archivo + QStringLiteral(".lock"));
    e_->tiempos = tiempos;
    const QString carpeta = QFileInfo(archivo).absolutePath();
    if (!QDir().mkpath(carpeta)) {
        const int codigo = ::mkdir(QFile::encodeName(carpeta).constData(), 0700) == 0 ? 0 : errno;
        e_->motivo = texto_carpeta(codigo == 0 ? EIO : codigo, carpeta);
        return;
    }
    e_->tomo(carpeta);
    if (e_->tomado)
        e_->latido = std::thread([e = e_.get()] { e->late(); });
}

TCerrojoArchivo::~TCerrojoArchivo()
{
    if (e_->latido.joinable()) {
        {
            const std::lock_guard<std::mutex> l(e_->m);
            e_->fin = true;
        }
        e_->cv.notify_all();
        e_->latido.join();
    }
    if (tomado())
        ::unlink(e_->ruta.constData());
    if (e_->fd >= 0)
        ::close(e_->fd);
}

bool TCerrojoArchivo::tomado() const
{
    if (!e_->tomado)
        return false;
    // still the file this holder made: a holder whose machine stopped longer
    // than a lock may go untouched may have lost it
    const TVisto v = veo(e_->ruta);
    return v.existe && v.dev == e_->dev && v.ino == e_->ino && leo_tenedor(v.datos).toma == e_->toma;
}

QString TCerrojoArchivo::motivo() const
{
    if (e_->tomado && !tomado())
        return QStringLiteral("otro puesto tomó el archivo mientras este lo tenía (el cerrojo %1 dejó de renovarse): "
                              "vuelva a intentar")
            .arg(QFile::decodeName(e_->ruta));
    return e_->motivo;
}

QString TCerrojoArchivo::archivo_cerrojo() const
{
    return QFile::decodeName(e_->ruta);
}

void TCerrojoArchivo::fijo_espera(std::chrono::milliseconds espera)
{
    espera_fijada = espera.count() < 0 ? -1 : espera.count();
}

} // namespace korvanda
