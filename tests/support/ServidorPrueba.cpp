#include "ServidorPrueba.h"

#include "BaseDePrueba.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvanda::prueba {

static QString script()
{
    return QStringLiteral(KORVANDA_SOURCE_DIR "/tests/support/servidor_prueba.py");
}

ServidorPrueba::ServidorPrueba(Modo modo) : modo_(modo)
{
    static std::atomic<int> contador{0};
    carpeta_ = carpeta_prueba() + QStringLiteral("/servidor%1").arg(++contador);
    QDir(carpeta_).removeRecursively();
    QDir().mkpath(carpeta_);
}

ServidorPrueba::~ServidorPrueba()
{
    detengo();
}

void ServidorPrueba::certificado(const QString& cert, const QString& clave)
{
    cert_ = cert;
    clave_cert_ = clave;
}

void ServidorPrueba::credenciales(const QString& usuario, const QString& clave)
{
    usuario_ = usuario;
    clave_ = clave;
}

void ServidorPrueba::carpeta(const QString& raiz)
{
    raiz_ftp_ = raiz;
}

void ServidorPrueba::respuesta(const QString& ruta, int estado, const QByteArray& cuerpo,
                               const QMap<QString, QString>& encabezados)
{
    QJsonObject r;
    r[QStringLiteral("estado")] = estado;
    r[QStringLiteral("cuerpo_b64")] = QString::fromLatin1(cuerpo.toBase64());
    QJsonObject e;
    for (auto it = encabezados.begin(); it != encabezados.end(); ++it)
        e[it.key()] = it.value();
    r[QStringLiteral("encabezados")] = e;
    respuestas_[ruta] = r;
    escribo_respuestas();
}

void ServidorPrueba::respuestas_en_orden(const QString& ruta, const QList<QPair<int, QByteArray>>& respuestas)
{
    QJsonArray secuencia;
    for (const auto& [estado, cuerpo] : respuestas) {
        QJsonObject r;
        r[QStringLiteral("estado")] = estado;
        r[QStringLiteral("cuerpo_b64")] = QString::fromLatin1(cuerpo.toBase64());
        secuencia.append(r);
    }
    QJsonObject r;
    r[QStringLiteral("secuencia")] = secuencia;
    respuestas_[ruta] = r;
    escribo_respuestas();
}

void ServidorPrueba::colgar(const QString& ruta)
{
    QJsonObject r;
    r[QStringLiteral("colgar")] = true;
    respuestas_[ruta] = r;
    escribo_respuestas();
}

void ServidorPrueba::numera(const QString& ruta, int desde, double demora, bool colgar)
{
    QJsonObject r;
    r[QStringLiteral("numera")] = QJsonObject{{QStringLiteral("desde"), desde},
                                              {QStringLiteral("demora"), demora},
                                              {QStringLiteral("colgar"), colgar}};
    respuestas_[ruta] = r;
    escribo_respuestas();
}

QJsonObject ServidorPrueba::numeradas() const
{
    QFile f(carpeta_ + QStringLiteral("/numeradas.json"));
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

void ServidorPrueba::hostil(const QString& ruta, const QJsonObject& como)
{
    QJsonObject r;
    r[QStringLiteral("hostil")] = como;
    respuestas_[ruta] = r;
    escribo_respuestas();
}

void ServidorPrueba::sin_fin(const QString& ruta)
{
    hostil(ruta, {{QStringLiteral("tipo"), QStringLiteral("sin_fin")}});
}

void ServidorPrueba::goteo(const QString& ruta, double intervalo)
{
    hostil(ruta, {{QStringLiteral("tipo"), QStringLiteral("goteo")}, {QStringLiteral("intervalo"), intervalo}});
}

void ServidorPrueba::relleno(const QString& ruta, qint64 bytes, bool sin_largo)
{
    hostil(ruta, {{QStringLiteral("tipo"), QStringLiteral("relleno")},
                  {QStringLiteral("bytes"), double(bytes)},
                  {QStringLiteral("sin_largo"), sin_largo}});
}

void ServidorPrueba::corte(const QString& ruta, const QByteArray& principio, qint64 largo)
{
    hostil(ruta, {{QStringLiteral("tipo"), QStringLiteral("corte")},
                  {QStringLiteral("datos_b64"), QString::fromLatin1(principio.toBase64())},
                  {QStringLiteral("largo"), double(largo)}});
}

void ServidorPrueba::escribo_respuestas()
{
    // written whole and renamed, so the server never reads half a file
    QSaveFile f(carpeta_ + QStringLiteral("/respuestas.json"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(respuestas_).toJson(QJsonDocument::Compact));
        f.commit();
    }
}

bool ServidorPrueba::inicio()
{
    detengo();
    error_.clear();
    escribo_respuestas();
    // a (re)started server starts a new list
    QFile::remove(carpeta_ + QStringLiteral("/registro.json"));
    QFile::remove(carpeta_ + QStringLiteral("/numeradas.json"));
    olvidadas_ = 0;
    QStringList args{script(), QStringLiteral("--registro"), carpeta_ + QStringLiteral("/registro.json"),
                     QStringLiteral("--respuestas"), carpeta_ + QStringLiteral("/respuestas.json"),
                     QStringLiteral("--numeradas"), carpeta_ + QStringLiteral("/numeradas.json")};
    switch (modo_) {
    case Modo::Http: args << QStringLiteral("--modo") << QStringLiteral("http"); break;
    case Modo::Https:
        args << QStringLiteral("--modo") << QStringLiteral("https") << QStringLiteral("--cert") << cert_
             << QStringLiteral("--key") << clave_cert_;
        break;
    case Modo::Colgado: args << QStringLiteral("--modo") << QStringLiteral("colgado"); break;
    case Modo::Proxy: args << QStringLiteral("--modo") << QStringLiteral("proxy"); break;
    case Modo::Ftp:
        args << QStringLiteral("--modo") << QStringLiteral("ftp") << QStringLiteral("--carpeta")
             << (raiz_ftp_.isEmpty() ? carpeta_ : raiz_ftp_);
        break;
    }
    if (!usuario_.isEmpty())
        args << QStringLiteral("--usuario") << usuario_ << QStringLiteral("--clave") << clave_;

    proceso_ = std::make_unique<QProcess>();
    proceso_->setProgram(QStringLiteral("/usr/bin/python3"));
    proceso_->setArguments(args);
    proceso_->start();
    if (!proceso_->waitForStarted(10000)) {
        error_ = QStringLiteral("no arranco /usr/bin/python3: ") + proceso_->errorString();
        proceso_.reset();
        return false;
    }
    QByteArray salida;
    QDeadlineTimer limite(20000);
    while (!limite.hasExpired()) {
        if (!salida.contains('\n') && proceso_->state() == QProcess::Running)
            proceso_->waitForReadyRead(200);
        salida += proceso_->readAllStandardOutput();
        const qsizetype fin = salida.indexOf('\n');
        if (fin >= 0) {
            const QByteArray linea = salida.left(fin).trimmed();
            if (linea.startsWith("LISTO ")) {
                puerto_ = linea.mid(6).toInt();
                return puerto_ > 0;
            }
            error_ = QString::fromUtf8(linea);
            break;
        }
        if (proceso_->state() != QProcess::Running)
            break;
    }
    if (error_.isEmpty())
        error_ = QStringLiteral("el servidor de prueba no quedo escuchando");
    error_ += QLatin1Char(' ') + QString::fromUtf8(proceso_->readAllStandardError());
    detengo();
    return false;
}

void ServidorPrueba::detengo()
{
    if (!proceso_)
        return;
    if (proceso_->state() != QProcess::NotRunning) {
        proceso_->closeWriteChannel(); // the script ends when its input closes
        proceso_->terminate();
        if (!proceso_->waitForFinished(5000)) {
            proceso_->kill();
            proceso_->waitForFinished(5000);
        }
    }
    proceso_.reset();
    puerto_ = 0;
}

bool ServidorPrueba::activo() const
{
    return proceso_ && proceso_->state() == QProcess::Running;
}

QString ServidorPrueba::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(puerto_);
}

QString ServidorPrueba::url(const QString& ruta) const
{
    const QString esquema = modo_ == Modo::Https ? QStringLiteral("https://")
                          : modo_ == Modo::Ftp   ? QStringLiteral("ftp://")
                                                 : QStringLiteral("http://");
    return esquema + host() + ruta;
}

QJsonArray ServidorPrueba::peticiones() const
{
    QFile f(carpeta_ + QStringLiteral("/registro.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray todas = QJsonDocument::fromJson(f.readAll()).array();
    QJsonArray r;
    for (qsizetype i = olvidadas_; i < todas.size(); ++i)
        r.append(todas.at(i));
    return r;
}

QJsonArray ServidorPrueba::espero_peticiones(qsizetype n) const
{
    const QDeadlineTimer hasta(kEsperaMaxima);
    QJsonArray r = peticiones();
    while (r.size() < n && !hasta.hasExpired()) {
        QThread::msleep(20);
        r = peticiones();
    }
    return r;
}

QJsonObject ServidorPrueba::ultima_peticion() const
{
    const QJsonArray a = peticiones();
    return a.isEmpty() ? QJsonObject() : a.last().toObject();
}

void ServidorPrueba::olvido_peticiones()
{
    // the server keeps its whole list; forgetting is remembering where it ended
    olvidadas_ += peticiones().size();
}

QByteArray ServidorPrueba::bytes(const QJsonValue& base64)
{
    return QByteArray::fromBase64(base64.toString().toLatin1());
}

// ------------------------------------------------------------ certificates

static bool openssl(const QString& carpeta, const QStringList& args, QString& error)
{
    QProcess p;
    p.setWorkingDirectory(carpeta);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("openssl ") + args.join(QLatin1Char(' ')) + QStringLiteral(": ")
              + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

CertificadosPrueba creo_certificados(const QString& carpeta)
{
    QDir().mkpath(carpeta);
    CertificadosPrueba c;
    c.ca = carpeta + QStringLiteral("/ca.pem");
    c.cert = carpeta + QStringLiteral("/servidor.pem");
    c.clave = carpeta + QStringLiteral("/servidor.key");
    const QString ext = carpeta + QStringLiteral("/servidor.ext");
    QFile f(ext);
    if (f.open(QIODevice::WriteOnly)) {
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\n"
                "keyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n");
        f.close();
    }
    const QStringList curva{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!openssl(carpeta,
                 QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + curva
                     + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                   QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=Korvanda CA de prueba"),
                                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                   QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                 c.error))
        return c;
    if (!openssl(carpeta,
                 QStringList{QStringLiteral("req")} + curva
                     + QStringList{QStringLiteral("-keyout"), QStringLiteral("servidor.key"), QStringLiteral("-out"),
                                   QStringLiteral("servidor.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                 c.error))
        return c;
    openssl(carpeta,
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("servidor.csr"),
             QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
             QStringLiteral("-set_serial"), QStringLiteral("2"), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-extfile"), QStringLiteral("servidor.ext"), QStringLiteral("-out"),
             QStringLiteral("servidor.pem")},
            c.error);
    return c;
}

int puerto_cerrado()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 9; // discard: nothing listens there on a test machine
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int puerto = 9;
    socklen_t largo = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo) == 0)
        puerto = ntohs(a.sin_port);
    ::close(s);
    return puerto;
}

} // namespace korvanda::prueba
