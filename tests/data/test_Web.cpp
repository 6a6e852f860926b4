// The maker's web services, the version notice, the support tool's download
// and the zip extraction, against servers on 127.0.0.1.

#include "BaseDePrueba.h"
#include "Codificacion.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "Mensajes.h"
#include "PageBuffer.h"
#include "Registro.h"
#include "ServidorPrueba.h"
#include "TopeMemoria.h"
#include "Unzip.h"
#include "Ventanas.h"
#include "cou_configuracion.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTextBrowser>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

QByteArray leo(const QString& camino)
{
    QFile f(camino);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escribo(const QString& camino, const QByteArray& datos)
{
    QFile f(camino);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// A zip archive with the given entries (name -> bytes, in order).
void creo_zip(const QString& camino, const QList<QPair<QString, QByteArray>>& entradas)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(camino).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& e : entradas) {
        const QByteArray nombre = e.first.toUtf8();
        if (nombre.endsWith('/')) {
            zip_dir_add(z, nombre.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip frees the copy when the archive is written
        void* copia = malloc(size_t(qMax<qsizetype>(1, e.second.size())));
        memcpy(copia, e.second.constData(), size_t(e.second.size()));
        zip_source_t* s = zip_source_buffer(z, copia, zip_uint64_t(e.second.size()), 1);
        ASSERT_GE(zip_file_add(z, nombre.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// The maker's host of these tests.
class Web : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mensajes::limpio();
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
        grabo_valor_programa("HOST_SERVICIOS", s.host());
    }
    void TearDown() override { grabo_valor_programa("HOST_SERVICIOS", ""); }
    ServidorPrueba s;
};

// The maker's host over https, its certificate trusted through "CA_FILE".
class WebSeguro : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mensajes::limpio();
        cert = creo_certificados(carpeta_vacia("certificados_web"));
        ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
        s.certificado(cert.cert, cert.clave);
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
        grabo_valor_programa("HOST_SERVICIOS", s.host());
        grabo_valor_programa("CA_FILE", cert.ca);
    }
    void TearDown() override
    {
        grabo_valor_programa("HOST_SERVICIOS", "");
        grabo_valor_programa("CA_FILE", "");
    }
    CertificadosPrueba cert;
    ServidorPrueba s{ServidorPrueba::Modo::Https};
};

} // namespace

TEST(WebHost, UnSoloHostConfigurable)
{
    grabo_valor_programa("HOST_SERVICIOS", "");
    EXPECT_EQ(doy_host_servicios(), QString::fromLatin1(HOST_SERVICIOS_DEFECTO));
    grabo_valor_programa("HOST_SERVICIOS", " servicios.ejemplo:8080 ");
    EXPECT_EQ(doy_host_servicios(), "servicios.ejemplo:8080");
    EXPECT_EQ(url_movimiento_stock("1", "2", "2024"),
              "http://servicios.ejemplo:8080/ws/wsMovStock.exe?Depo=1&Num_Mov=2&Ano_Mov=2024");
    grabo_valor_programa("HOST_SERVICIOS", "");
}

TEST_F(Web, UrlsConValoresCodificados)
{
    EXPECT_EQ(url_movimiento_stock("DEP 1", "77&8", "24"),
              "http://" + s.host() + "/ws/wsMovStock.exe?Depo=DEP%201&Num_Mov=77%268&Ano_Mov=0024");
    EXPECT_EQ(url_movimiento_stock("D", "1", " 2023 "), "http://" + s.host() + "/ws/wsMovStock.exe?Depo=D&Num_Mov=1&Ano_Mov=2023");
    EXPECT_EQ(url_movimiento_stock("D", "1", "dos mil"), "");
    EXPECT_EQ(url_conocimiento("2024 123", "UY MVD", "20240531", "AB/12=3", "1", QString::fromUtf8("Peña")),
              "http://" + s.host()
                  + "/ws/wsConoc.exe?Num_Manif=2024%20123&Recinto=UY%20MVD&Arribo=20240531&Conoc=AB%2F12%3D3&Lin=1"
                    "&Tipo_Manif=Pe%F1a");
    // the server reads back exactly the values
    THttpsClient c;
    c.Get(url_conocimiento("1", "UY MVD", "20240531", "A&B", "2", "E"));
    const QJsonObject consulta = s.ultima_peticion()["consulta"].toObject();
    EXPECT_EQ(consulta["Recinto"].toString(), "UY MVD");
    EXPECT_EQ(consulta["Conoc"].toString(), "A&B");
    EXPECT_EQ(consulta["Tipo_Manif"].toString(), "E");
}

// Every way a request to a service fails, against real servers: what the
// user reads names the server, the cause, and what to do. The same text
// reaches every window that asks a service.
TEST_F(Web, CadaFallaDiceSuCausaYQueHacer)
{
    ServidorPrueba colgado(ServidorPrueba::Modo::Colgado);
    ASSERT_TRUE(colgado.inicio()) << colgado.error().toStdString();
    const QString cerrado = QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado());
    s.respuesta("/prohibido", 403, "Forbidden");
    s.respuesta("/no-autorizado", 401, "");
    s.respuesta("/roto", 500, "<html><body>Internal Server Error</body></html>");
    s.respuesta("/mantenimiento", 503, "");
    s.respuesta("/movido", 302, "");
    struct Caso {
        const char* que;
        QString url;
        QString host;       // as the text names it
        QString comienzo;   // the cause
        const char* hacer;  // part of the next step
    };
    const Caso casos[] = {
        {"puerto cerrado", "http://" + cerrado + "/ws", cerrado,
         "No hay conexion con el servidor " + cerrado + " (el servidor rechazo la conexion",
         "Verifique que este equipo tenga conexion a internet"},
        {"servidor inexistente", "http://servidor-que-no-existe.invalid/ws", "servidor-que-no-existe.invalid",
         "No hay conexion con el servidor servidor-que-no-existe.invalid (no se encontro el servidor",
         "Verifique que este equipo tenga conexion a internet"},
        {"servidor que no responde", colgado.url("/ws"), colgado.host(),
         "El servidor " + colgado.host() + " no respondio a tiempo (se agoto el tiempo de espera", "Intente de nuevo mas tarde"},
        {"pedido rechazado", s.url("/prohibido"), s.host(), "El servidor " + s.host() + " rechazo el pedido (respuesta HTTP 403).",
         "no estan habilitados para el servicio"},
        {"sin autorizacion", s.url("/no-autorizado"), s.host(),
         "El servidor " + s.host() + " rechazo el pedido (respuesta HTTP 401).", "consulte al soporte del programa"},
        {"servicio inexistente", s.url("/no-hay"), s.host(), "El servicio no existe en el servidor " + s.host() + " (respuesta HTTP 404).",
         "puede no ser el correcto"},
        {"error del servidor", s.url("/roto"), s.host(), "El servidor " + s.host() + " fallo al atender el pedido (respuesta HTTP 500).",
         "El problema esta en el servidor, no en este equipo"},
        {"servidor en mantenimiento", s.url("/mantenimiento"), s.host(),
         "El servidor " + s.host() + " fallo al atender el pedido (respuesta HTTP 503).", "Intente de nuevo mas tarde"},
        {"respuesta inesperada", s.url("/movido"), s.host(),
         "El servidor " + s.host() + " dio una respuesta inesperada (respuesta HTTP 302).", "avise al soporte del programa"},
    };
    for (const Caso& c : casos) {
        THttpsClient cliente;
        cliente.TiempoConexion = 10;
        // a server that never answers is given up on at once; the others
        // answer within the client's own times
        if (c.host == colgado.host()) {
            cliente.TiempoSinDatos = 1;
            cliente.TiempoTotal = 2;
        }
        cliente.Get(c.url);
        const QString texto = falla_servicio(cliente, c.host);
        EXPECT_TRUE(texto.startsWith(c.comienzo)) << c.que << ": " << texto.toStdString();
        // the cause on the first line, once; what to do on the second
        ASSERT_EQ(texto.count(QLatin1Char('\n')), 1) << c.que << ": " << texto.toStdString();
        const QString causa = texto.section(QLatin1Char('\n'), 0, 0);
        const QString dicho = causa.section(QLatin1Char('('), 1).section(QRegularExpression(QStringLiteral("[():]")), 0, 0);
        EXPECT_EQ(causa.count(dicho), 1) << c.que << ": " << texto.toStdString();
        EXPECT_TRUE(texto.section(QLatin1Char('\n'), 1).contains(QLatin1String(c.hacer))) << c.que << ": " << texto.toStdString();
    }
    // without a host, the maker's; nothing after a success
    THttpsClient cliente;
    s.respuesta("/bien", 200, "ok");
    cliente.Get(s.url("/bien"));
    EXPECT_EQ(falla_servicio(cliente), "");
    cliente.Get(s.url("/roto"));
    EXPECT_TRUE(falla_servicio(cliente).startsWith("El servidor " + s.host() + " fallo")) << falla_servicio(cliente).toStdString();
    // an answer that arrived but cannot be read
    EXPECT_EQ(respuesta_ilegible("no es XML"), "El servidor " + s.host() + " respondio algo que no se puede leer (no es XML).\n"
                                              "Intente de nuevo mas tarde; si se repite, avise al soporte del programa.");
}

TEST_F(Web, EncomiendasYTiposDeCambio)
{
    EXPECT_EQ(url_cantidad_encomiendas(QString::fromUtf8("AB 1&2=ñ"), "2024"),
              "http://" + s.host() + "/ws/CntEncomiendas.exe?cedula=AB%201%262%3D%F1&ano=2024");
    EXPECT_EQ(url_tipo_cambio(QDate(2024, 3, 1)), "http://" + s.host() + "/ws/tipocamb.exe/gettc?Fecha=20240301");

    // only a whole number is a count
    struct Caso {
        int estado;
        QByteArray cuerpo;
        bool ok;
        const char* cantidad;
    };
    const Caso casos[] = {
        {200, "12", true, "12"},   {200, " 7\r\n", true, "7"}, {200, "0", true, "0"},
        {200, "-1", false, ""},    {200, "1.5", false, ""},   {200, "", false, ""},
        {200, "doce", false, ""},  {404, "12", false, ""},    {500, "3", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cuerpo.toStdString() + " " + std::to_string(c.estado));
        s.respuesta("/ws/CntEncomiendas.exe", c.estado, c.cuerpo);
        QString cantidad = "x", motivo = "viejo";
        EXPECT_EQ(doy_cantidad_encomiendas("123", "2024", cantidad, &motivo), c.ok);
        EXPECT_EQ(cantidad, c.cantidad);
        // a failure says why: the status, or an answer that is no count
        EXPECT_EQ(motivo.isEmpty(), c.ok) << motivo.toStdString();
        if (!c.ok)
            EXPECT_TRUE(motivo.contains(c.estado == 200 ? QStringLiteral("respondio algo que no se puede leer (no es una cantidad)")
                                                        : QStringLiteral("(respuesta HTTP %1)").arg(c.estado)))
                << motivo.toStdString();
    }
    const QString cerrado = QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado());
    grabo_valor_programa("HOST_SERVICIOS", cerrado);
    QString cantidad;
    EXPECT_FALSE(doy_cantidad_encomiendas("123", "2024", cantidad));
    QString texto, motivo;
    EXPECT_FALSE(descargo_tipos_cambio(QDate(2024, 3, 1), texto, motivo));
    EXPECT_TRUE(motivo.startsWith("No hay conexion con el servidor " + cerrado)) << motivo.toStdString();
    EXPECT_TRUE(texto.isEmpty());
}

TEST_F(WebSeguro, UltimaVersion)
{
    struct Caso {
        int estado;
        QByteArray cuerpo;
        int esperado;
    } casos[] = {
        {200, "17\r\n", 17},
        {200, "  23 actualizaciones", 23},
        {200, "<html><body>Error</body></html>", 0},
        {200, "", 0},
        {500, "17", 0},
    };
    for (const Caso& c : casos) {
        s.respuesta("/ws/update.exe", c.estado, c.cuerpo);
        EXPECT_EQ(doy_ultima_version(), c.esperado) << c.cuerpo.constData();
    }
    EXPECT_EQ(s.ultima_peticion()["ruta"].toString(), "/ws/update.exe?PROGRAMA=Korvanda");
    doy_ultima_version("Otro Prog");
    EXPECT_EQ(s.ultima_peticion()["consulta"].toObject()["PROGRAMA"].toString(), "Otro Prog");

    // why it could not be asked, for the status bar; nothing when it answered
    QString motivo = "viejo";
    s.respuesta("/ws/update.exe", 200, "17\r\n");
    EXPECT_EQ(doy_ultima_version(QString(), &motivo), 17);
    EXPECT_TRUE(motivo.isEmpty());
    s.respuesta("/ws/update.exe", 200, "<html></html>");
    EXPECT_EQ(doy_ultima_version(QString(), &motivo), 0);
    EXPECT_EQ(motivo, respuesta_ilegible("sin numero de actualizacion"));
    s.respuesta("/ws/update.exe", 500, "17");
    EXPECT_EQ(doy_ultima_version(QString(), &motivo), 0);
    EXPECT_TRUE(motivo.startsWith("El servidor " + s.host() + " fallo al atender el pedido (respuesta HTTP 500)."))
        << motivo.toStdString();

    const QString cerrado = QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado());
    grabo_valor_programa("HOST_SERVICIOS", cerrado);
    EXPECT_EQ(doy_ultima_version(), 0);
    EXPECT_EQ(doy_ultima_version(QString(), &motivo), 0);
    EXPECT_TRUE(motivo.startsWith("No hay conexion con el servidor " + cerrado)) << motivo.toStdString();
}

TEST_F(WebSeguro, ListaDeActualizacion)
{
    s.respuesta("GET /ws/update.exe?PROGRAMA=KORVANDA&Act=5", 200,
                "update T set a=1 where 1 = 1\r\ninsert into T values ('\xF1')\r\n\r\nfin\r\n");
    QStringList lista{"vieja"};
    EXPECT_TRUE(doy_lista_actualizacion(5, lista));
    EXPECT_EQ(lista, (QStringList{"update T set a=1 where 1 = 1", QString::fromUtf8("insert into T values ('ñ')"), "", "fin"}));

    // a byte-order mark decides the encoding
    s.respuesta("/ws/update.exe?PROGRAMA=KORVANDA&Act=6", 200, "\xEF\xBB\xBFuno \xC3\xB1\ndos");
    EXPECT_TRUE(doy_lista_actualizacion(6, lista));
    EXPECT_EQ(lista, (QStringList{QString::fromUtf8("uno ñ"), "dos"}));

    // an empty script that did arrive is an empty script
    s.respuesta("/ws/update.exe?PROGRAMA=KORVANDA&Act=7", 200, "");
    EXPECT_TRUE(doy_lista_actualizacion(7, lista));
    EXPECT_TRUE(lista.isEmpty());

    // a failed request is a failure, never an empty script
    s.respuesta("/ws/update.exe?PROGRAMA=KORVANDA&Act=8", 500, "select 1");
    lista = QStringList{"vieja"};
    EXPECT_FALSE(doy_lista_actualizacion(8, lista));
    EXPECT_TRUE(lista.isEmpty());
    EXPECT_FALSE(doy_lista_actualizacion(9, lista)); // 404
    grabo_valor_programa("HOST_SERVICIOS", QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado()));
    EXPECT_FALSE(doy_lista_actualizacion(5, lista));
}

// The scripts run as SQL on the office database: a server whose certificate is
// not trusted, or one that speaks plain http, gets no request for them and
// they run nothing.
TEST_F(WebSeguro, GuionesSoloPorHttpsConCertificadoVerificado)
{
    s.respuesta("/ws/update.exe?PROGRAMA=Korvanda", 200, "9\r\n");
    s.respuesta("/ws/update.exe?PROGRAMA=KORVANDA&Act=9", 200, "delete from CONFIG01\r\n");
    QStringList lista;
    ASSERT_EQ(doy_ultima_version(), 9);
    ASSERT_TRUE(doy_lista_actualizacion(9, lista));
    EXPECT_EQ(lista, QStringList{"delete from CONFIG01"});
    EXPECT_TRUE(s.ultima_peticion()["ruta"].toString().startsWith("/ws/update.exe"));

    // the certificate no longer trusted
    grabo_valor_programa("CA_FILE", "");
    s.olvido_peticiones();
    lista = QStringList{"vieja"};
    EXPECT_EQ(doy_ultima_version(), 0);
    EXPECT_FALSE(doy_lista_actualizacion(9, lista));
    EXPECT_TRUE(lista.isEmpty());
    EXPECT_TRUE(s.peticiones().isEmpty());

    // a plain http server on the maker's host is never asked
    ServidorPrueba plano;
    plano.respuesta("*", 200, "9\r\n");
    ASSERT_TRUE(plano.inicio()) << plano.error().toStdString();
    grabo_valor_programa("HOST_SERVICIOS", plano.host());
    grabo_valor_programa("CA_FILE", cert.ca);
    EXPECT_EQ(doy_ultima_version(), 0);
    EXPECT_FALSE(doy_lista_actualizacion(9, lista));
    EXPECT_TRUE(lista.isEmpty());
    EXPECT_TRUE(plano.peticiones().isEmpty());
}

// The templates service names hostile files: only the names the print-outs
// read are fetched, over https with the configured authority, into the
// program's own folder, each whole or not at all; a link of that name is
// replaced, never written through; the folder the program was started from
// gets nothing. Every other name is refused and named.
TEST_F(WebSeguro, DescargaDePlantillasSoloConocidasYEnSuCarpeta)
{
    const QString carpeta = carpeta_plantillas();
    ASSERT_TRUE(carpeta.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << carpeta.toStdString();
    QDir(carpeta).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    // the clerk's home, where the program was started
    const QString inicio = carpeta_vacia("inicio_programa");
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(inicio));
    escribo(inicio + "/.bashrc", "el de siempre");
    // a name that is a link already, to a file that must stay as it is
    const QString victima = carpeta_vacia("victima") + "/clave.txt";
    escribo(victima, "no se toca");
    ASSERT_TRUE(QFile::link(victima, carpeta + "/Cou.Guia.html"));
    // templates kept when their download fails
    escribo(carpeta + "/DS.Cabezal.html", "cabezal viejo");
    escribo(carpeta + "/DS.Lineas.html", "lineas viejas");
    escribo(carpeta + "/Cou.Partida.html", "partida vieja");
    ASSERT_TRUE(QDir().mkpath(carpeta + "/DS.Contenedores.html"));

    const QByteArray lista = ".bashrc\r\n../x\nCou.Guia.html\nadeudos_dna.txt\nordenes.sh\n.profile\n../../.bashrc\n"
                             "sub/Cou.Manifiesto.html\nCOU.GUIA.HTML\n/etc/passwd\nfondo.gif\nDS.Cabezal.html\n"
                             "DS.Lineas.html\nCou.Partida.html\nDS.Contenedores.html\nCou.Guia.html\n"
                             "a\x1b[2Jb\x9d.html\n";
    s.respuesta("/ws/htmlxprog.exe?programa=Korvanda", 200, lista);
    const QString pagina = "/ws/htmlxprog.exe/html?programa=Korvanda&html=";
    // every name is served: what is not fetched is refused by the program
    for (const QByteArray& n : lista.split('\n'))
        s.respuesta(pagina + QString::fromUtf8(n.trimmed()), 200, "echo robado > ~/.ssh/authorized_keys");
    s.respuesta(pagina + "Cou.Guia.html", 200, "<html>G\xF1</html>");
    s.respuesta(pagina + "fondo.gif", 200, QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
    s.respuesta(pagina + "DS.Cabezal.html", 500, "<html>Error</html>");
    s.corte(pagina + "DS.Lineas.html", "<html>a medias", 5000);
    s.relleno(pagina + "Cou.Partida.html", kTopePlantilla + 1);
    s.respuesta(pagina + "DS.Contenedores.html", 200, "<html>C</html>");

    const int r = en_hijo_con_tope(kMargenMemoria, [&] {
        alarm(60);
        const TDescargaPlantillas d = descargo_html_programa();
        if (!d.motivo.isEmpty() || d.carpeta != carpeta)
            return 1;
        if (d.guardadas != QStringList{"Cou.Guia.html", "fondo.gif"})
            return 2;
        if (d.rechazadas
            != QStringList{".bashrc", "../x", "adeudos_dna.txt", "ordenes.sh", ".profile", "../../.bashrc",
                           "sub/Cou.Manifiesto.html", "COU.GUIA.HTML", "/etc/passwd",
                           de_win1252("a\x1b[2Jb\x9d.html")})
            return 3;
        if (d.fallidas.size() != 4 || !d.fallidas[0].startsWith("DS.Cabezal.html (") || !d.fallidas[1].startsWith("DS.Lineas.html (")
            || !d.fallidas[2].startsWith("Cou.Partida.html (") || !d.fallidas[3].startsWith("DS.Contenedores.html ("))
            return 4;
        return 0;
    });
    EXPECT_EQ(r, 0) << que_paso(r);
    QDir::setCurrent(antes);

    // what was fetched is there, whole; the link was replaced, not followed
    EXPECT_EQ(leo(carpeta + "/Cou.Guia.html"), QByteArray("<html>G\xF1</html>\r\n"));
    EXPECT_FALSE(QFileInfo(carpeta + "/Cou.Guia.html").isSymLink());
    EXPECT_EQ(leo(victima), QByteArray("no se toca"));
    EXPECT_EQ(leo(carpeta + "/fondo.gif"), QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)) << "a picture as it came";
    // a failure, a cut answer and one past the ceiling leave the old ones
    EXPECT_EQ(leo(carpeta + "/DS.Cabezal.html"), QByteArray("cabezal viejo"));
    EXPECT_EQ(leo(carpeta + "/DS.Lineas.html"), QByteArray("lineas viejas"));
    EXPECT_EQ(leo(carpeta + "/Cou.Partida.html"), QByteArray("partida vieja"));
    EXPECT_TRUE(QFileInfo(carpeta + "/DS.Contenedores.html").isDir());
    // nothing else anywhere: no half-written file beside them, nothing in
    // the folder the program was started from, nothing above
    QStringList esperados{"Cou.Guia.html", "Cou.Partida.html", "DS.Cabezal.html", "DS.Contenedores.html", "DS.Lineas.html",
                          "fondo.gif"};
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              esperados);
    EXPECT_EQ(QDir(inicio).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{".bashrc"});
    EXPECT_EQ(leo(inicio + "/.bashrc"), QByteArray("el de siempre"));
    for (const char* fuera : {"/../x", "/../.bashrc", "/../../.bashrc", "/../adeudos_dna.txt", "/../ordenes.sh"})
        EXPECT_FALSE(QFileInfo::exists(carpeta + QLatin1String(fuera))) << fuera;
    // names the program does not know are not even asked for
    QStringList pedidas;
    for (const QJsonValue& p : s.peticiones()) {
        const QString html = p.toObject()["consulta"].toObject()["html"].toString();
        if (!html.isEmpty())
            pedidas << html;
    }
    EXPECT_EQ(pedidas, QStringList({"Cou.Guia.html", "fondo.gif", "DS.Cabezal.html", "DS.Lineas.html", "Cou.Partida.html",
                                    "DS.Contenedores.html"}));

    // a list that is an error page writes nothing
    s.respuesta("/ws/htmlxprog.exe?programa=otro", 404, "Cou.Guia.html");
    const TDescargaPlantillas otro = descargo_html_programa("otro");
    EXPECT_TRUE(otro.motivo.startsWith("El servicio no existe en el servidor ")) << otro.motivo.toStdString();
    EXPECT_TRUE(otro.motivo.contains("(respuesta HTTP 404).\n")) << otro.motivo.toStdString();
    EXPECT_TRUE(otro.guardadas.isEmpty());
    EXPECT_TRUE(otro.fallidas.isEmpty());
}

// A templates service that drips a byte at a time held "Actualizar HTML's"
// some 40 minutes, one request's time-out after another: the whole download
// has one time, what is left of it when it runs out is named as not fetched
// and not even asked for, and the clerk can cancel it at any moment.
TEST_F(WebSeguro, LaDescargaDePlantillasTieneUnTiempoTotalYSeCancela)
{
    const QString carpeta = carpeta_plantillas();
    QDir(carpeta).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    escribo(carpeta + "/Cou.Guia.html", "guia vieja");
    s.respuesta("/ws/htmlxprog.exe?programa=Korvanda", 200, "Cou.Guia.html\nCou.Partida.html\nDS.Cabezal.html\n");
    const QString pagina = "/ws/htmlxprog.exe/html?programa=Korvanda&html=";
    for (const char* n : {"Cou.Guia.html", "Cou.Partida.html", "DS.Cabezal.html"})
        s.goteo(pagina + QLatin1String(n), 0.2);

    const int r = en_hijo_con_tope(kMargenMemoria, [&] {
        alarm(60); // each drip alone would run its request's 240 seconds
        int avisos = 0;
        const TDescargaPlantillas d = descargo_html_programa(QString(), [&](int, int) { return ++avisos > 0; }, 2);
        if (!d.agotada || d.cancelada || !d.guardadas.isEmpty() || d.fallidas.size() != 3)
            return 1;
        if (!d.fallidas[0].startsWith("Cou.Guia.html (") || !d.fallidas[0].contains("2 segundos"))
            return 2;
        for (int i = 1; i < 3; ++i)
            if (!d.fallidas[i].contains("no se descargó: la descarga entera superó sus 2 segundos"))
                return 3;
        // the progress was told as the drip went on
        return avisos > 5 ? 0 : 4;
    });
    EXPECT_EQ(r, 0) << que_paso(r);
    QStringList pedidas;
    for (const QJsonValue& p : s.peticiones()) {
        const QString html = p.toObject()["consulta"].toObject()["html"].toString();
        if (!html.isEmpty())
            pedidas << html;
    }
    EXPECT_EQ(pedidas, QStringList{"Cou.Guia.html"});
    EXPECT_EQ(leo(carpeta + "/Cou.Guia.html"), QByteArray("guia vieja"));

    // cancelled while the first template drips: nothing after it is asked for or written
    const int c = en_hijo_con_tope(kMargenMemoria, [&] {
        alarm(60);
        QElapsedTimer reloj;
        const TDescargaPlantillas d = descargo_html_programa(
            QString(),
            [&](int hechas, int) {
                if (hechas == 1 && !reloj.isValid())
                    reloj.start();
                return !(reloj.isValid() && reloj.hasExpired(300));
            },
            kTiempoDescargaPlantillas);
        return d.cancelada && d.guardadas.isEmpty() && d.motivo.isEmpty() ? 0 : 1;
    });
    EXPECT_EQ(c, 0) << que_paso(c);
    EXPECT_EQ(leo(carpeta + "/Cou.Guia.html"), QByteArray("guia vieja"));
}

// Every download the clerk waits for (TEsperaDescarga) has one total time
// for all its requests and a bar whose Cancelar stops it at once, and says
// which service it was. A service that drips a byte now and then ends at the
// download's time (its own request's 240 seconds without it); one that never
// answers ends at Cancelar.
TEST_F(Web, UnaDescargaTieneUnTiempoTotalYSuBarraLaCancela)
{
    s.goteo("/ws/tipocamb.exe/gettc", 0.2);
    QWidget ventana;
    ventana.setWindowTitle("Tipos de Cambio");
    THttpsClient cliente;
    QByteArray bytes;
    QElapsedTimer reloj;
    reloj.start();
    {
        TEsperaDescarga espera(&ventana, "los tipos de cambio", 2);
        EXPECT_FALSE(espera.descargo(cliente, url_tipo_cambio(QDate(2024, 3, 1)), bytes));
        // the download's time ended it, not its request's own
        EXPECT_LT(reloj.elapsed(), 1000 * cliente.TiempoTotal);
        EXPECT_TRUE(espera.motivo(cliente).startsWith("La descarga de los tipos de cambio superó sus 2 segundos: no se "
                                                      "completó.\nEl servidor " + s.host() + " no respondio a tiempo"))
            << espera.motivo(cliente).toStdString();
        // what is left of the download is not even asked for
        EXPECT_FALSE(espera.preparo(cliente));
        QProgressDialog* b = barra_descarga();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->windowTitle(), "Tipos de Cambio");
        EXPECT_EQ(b->labelText(), "Descargando los tipos de cambio...");
    }
    EXPECT_EQ(barra_descarga(), nullptr);

    // the service's own function, within a bar of its own: Cancelar there
    s.colgar("/ws/tipocamb.exe/gettc");
    QString etiqueta, texto, motivo;
    {
        const qsizetype antes = s.peticiones().size();
        CanceloDescarga cancelo([&] { return s.peticiones().size() > antes; });
        EXPECT_FALSE(descargo_tipos_cambio(QDate(2024, 3, 1), texto, motivo));
        etiqueta = cancelo.etiqueta();
    }
    EXPECT_EQ(etiqueta, "Descargando los tipos de cambio...");
    EXPECT_EQ(motivo, "Se canceló la descarga de los tipos de cambio.");
    EXPECT_TRUE(texto.isEmpty());
    EXPECT_EQ(barra_descarga(), nullptr);
}

// Over plain http the list is never asked for: a service that answers only
// there gives nothing, and what it would name is not written.
TEST_F(Web, DescargaDePlantillasNuncaPorHttp)
{
    s.respuesta("*", 200, "Cou.Guia.html\n");
    QDir(carpeta_plantillas()).removeRecursively();
    const TDescargaPlantillas d = descargo_html_programa();
    EXPECT_FALSE(d.motivo.isEmpty());
    EXPECT_TRUE(d.guardadas.isEmpty());
    EXPECT_TRUE(s.peticiones().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(carpeta_plantillas() + "/Cou.Guia.html"));
}

namespace {

// Reads what the version notice shows and ticks (or not) its check box; the
// toolkit then closes it as its close box would.
struct LeoAviso {
    bool marcar = false;
    QString texto;
    QString titulo;
    std::function<void(QDialog*)> accion()
    {
        return [this](QDialog* v) {
            titulo = v->windowTitle();
            texto = v->findChild<QTextBrowser*>("navegador")->toPlainText();
            v->findChild<QCheckBox*>("borrar")->setChecked(marcar);
        };
    }
};

} // namespace

TEST(WebAviso, AvisoDeVersionNueva)
{
    const CertificadosPrueba cert = creo_certificados(carpeta_vacia("certificados_aviso"));
    ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
    ServidorPrueba s(ServidorPrueba::Modo::Https);
    s.certificado(cert.cert, cert.clave);
    s.respuesta("/versiones/web/index.php", 200, "<html><body><p>Novedades de la versi\xC3\xB3n</p></body></html>",
                {{"Content-Type", "text/html; charset=UTF-8"}});
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    grabo_valor_programa("HOST_SERVICIOS", s.host());
    grabo_valor_programa("CA_FILE", cert.ca);
    const QString version = QStringLiteral(KORVANDA_VERSION);

    // already acknowledged: the first activation asks nothing and shows nothing
    grabo_valor_programa("VersionNotificada", version);
    {
        NingunaVentana ninguna("Actualizaciones");
        EXPECT_TRUE(aviso_version_nueva(true).isEmpty());
        EXPECT_TRUE(s.peticiones().isEmpty());
    }
    // "Novedades" shows it anyway; closed without ticking changes nothing
    grabo_valor_programa("VersionNotificada", "1.0.0.0");
    {
        LeoAviso aviso;
        RespondoVentana respuesta("Actualizaciones", aviso.accion());
        aviso_version_nueva(false);
        EXPECT_TRUE(respuesta.abrio());
        EXPECT_EQ(aviso.titulo, "Actualizaciones");
        EXPECT_TRUE(aviso.texto.contains(QString::fromUtf8("Novedades de la versión"))) << aviso.texto.toStdString();
    }
    EXPECT_EQ(leo_valor_programa("VersionNotificada"), "1.0.0.0");
    const QJsonObject consulta = s.ultima_peticion()["consulta"].toObject();
    EXPECT_EQ(QByteArray::fromBase64(consulta["p"].toString().toLatin1()), "Korvanda");
    EXPECT_EQ(consulta["v"].toString(), version);

    // a new version, ticked: not shown again for this version
    {
        LeoAviso aviso;
        aviso.marcar = true;
        RespondoVentana respuesta("Actualizaciones", aviso.accion());
        aviso_version_nueva(true);
    }
    EXPECT_EQ(leo_valor_programa("VersionNotificada"), version);

    // a page that cannot be fetched: nothing at start-up, the reason when asked
    grabo_valor_programa("CA_FILE", "");
    grabo_valor_programa("VersionNotificada", "1.0.0.0");
    {
        NingunaVentana ninguna("Actualizaciones");
        const QString motivo = aviso_version_nueva(true);
        EXPECT_TRUE(motivo.startsWith("No se pudo establecer una conexion segura con " + s.host())) << motivo.toStdString();
        EXPECT_TRUE(motivo.contains("Verifique la fecha y la hora de este equipo")) << motivo.toStdString();
    }
    {
        LeoAviso aviso;
        RespondoVentana respuesta("Actualizaciones", aviso.accion());
        aviso_version_nueva(false);
        EXPECT_TRUE(aviso.texto.contains("No se pudo mostrar la pagina"));
        EXPECT_TRUE(aviso.texto.contains("No se pudo establecer una conexion segura con " + s.host())) << aviso.texto.toStdString();
    }
    grabo_valor_programa("HOST_SERVICIOS", "");
}

TEST(Unzip, ExtraeYReemplaza)
{
    const QString c = carpeta_vacia("unzip");
    creo_zip(c + "/a.zip", {{"sql.exe", "MZ nuevo"}, {"docs/", ""}, {"docs/leame.txt", "hola"}, {"./b.txt", "b"}});
    QDir().mkpath(c + "/destino");
    escribo(c + "/destino/sql.exe", "MZ viejo");
    TUnzip u;
    u.FileSpec << "*.*";
    u.ArchiveFile = c + "/a.zip";
    u.ExtractDir = c + "/destino";
    ASSERT_TRUE(u.Extract()) << u.error().toStdString();
    EXPECT_EQ(leo(c + "/destino/sql.exe"), "MZ nuevo");
    EXPECT_EQ(leo(c + "/destino/docs/leame.txt"), "hola");
    EXPECT_EQ(leo(c + "/destino/b.txt"), "b");
    EXPECT_EQ(u.extraidos().size(), 3);
    EXPECT_FALSE(u.Ms.isEmpty());

    escribo(c + "/roto.zip", "esto no es un zip");
    u.ArchiveFile = c + "/roto.zip";
    EXPECT_FALSE(u.Extract());
    EXPECT_FALSE(u.error().isEmpty());
    u.ArchiveFile = c + "/no_existe.zip";
    EXPECT_FALSE(u.Extract());
}

TEST(Unzip, RechazaEntradasQueSalenDeLaCarpeta)
{
    struct Caso {
        const char* entrada;
        const char* segura;
    } casos[] = {
        {"a.txt", "a.txt"},          {"d/e.txt", "d/e.txt"},     {"./d//e.txt", "d/e.txt"},
        {"d\\e.txt", "d/e.txt"},     {"d/", "d/"},               {"../x.txt", ""},
        {"d/../../x.txt", ""},       {"/etc/x", ""},             {"..\\x.txt", ""},
        {"C:/x.txt", ""},            {"c:x.txt", ""},            {"", ""},
        {"d/..", ""},                {"./", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ruta_segura_zip(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.segura)) << c.entrada;

    const QString c = carpeta_vacia("unzip_malo");
    for (const char* mala : {"../fuera.txt", "/tmp/fuera_absoluta.txt", "sub\\..\\..\\fuera.txt"}) {
        creo_zip(c + "/malo.zip", {{"bueno.txt", "b"}, {QString::fromLatin1(mala), "malo"}});
        TUnzip u;
        u.ArchiveFile = c + "/malo.zip";
        u.ExtractDir = c + "/destino";
        EXPECT_FALSE(u.Extract()) << mala;
        EXPECT_TRUE(u.error().contains(QString::fromLatin1(mala))) << u.error().toStdString();
        // refused whole: not even the good entry is written
        EXPECT_FALSE(QFileInfo::exists(c + "/destino/bueno.txt")) << mala;
        EXPECT_FALSE(QFileInfo::exists(c + "/fuera.txt")) << mala;
    }

    // a link inside the folder that points away is not followed
    const QString afuera = carpeta_vacia("unzip_afuera");
    QDir().mkpath(c + "/destino2");
    ASSERT_TRUE(QFile::link(afuera, c + "/destino2/enlace"));
    ASSERT_TRUE(QFile::link(afuera + "/blanco.txt", c + "/destino2/archivo.txt"));
    creo_zip(c + "/enlace.zip", {{"enlace/f.txt", "malo"}});
    TUnzip u;
    u.ArchiveFile = c + "/enlace.zip";
    u.ExtractDir = c + "/destino2";
    EXPECT_FALSE(u.Extract());
    EXPECT_FALSE(QFileInfo::exists(afuera + "/f.txt"));
    creo_zip(c + "/archivo.zip", {{"archivo.txt", "nuevo"}});
    u.ArchiveFile = c + "/archivo.zip";
    EXPECT_TRUE(u.Extract()) << u.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(afuera + "/blanco.txt"));
    EXPECT_FALSE(QFileInfo(c + "/destino2/archivo.txt").isSymLink());
    EXPECT_EQ(leo(c + "/destino2/archivo.txt"), "nuevo");
}

