// The online database update of the main window against the maker's update
// service stood in by a server on 127.0.0.1: scripts run line by line, the
// counter in CONFIG01, the stops, and a start that applied a schema step.

#include "test_principal_comun.h"

#include "QndQuery.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class PrincipalEnLinea : public PrincipalPrueba {
protected:
    void SetUp() override
    {
        PrincipalPrueba::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // the update service answers over https only
        const CertificadosPrueba cert = creo_certificados(carpeta_vacia("certificados_online"));
        ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
        s.certificado(cert.cert, cert.clave);
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
        grabo_valor_programa("HOST_SERVICIOS", s.host());
        grabo_valor_programa("CA_FILE", cert.ca);
        ejecuto("create table ONLINE_PRUEBA (n integer)");
    }

    void TearDown() override
    {
        grabo_valor_programa("CA_FILE", "");
        PrincipalPrueba::TearDown();
    }

    void ultima(int n) { s.respuesta("/ws/update.exe?PROGRAMA=Korvanda", 200, QByteArray::number(n) + "\r\n"); }
    void guion(int n, int estado, const QByteArray& cuerpo)
    {
        s.respuesta("/ws/update.exe?PROGRAMA=KORVANDA&Act=" + QString::number(n), estado, cuerpo);
    }
    int contador() { return entero("select ULT_ONLINE from CONFIG01"); }
    void fijo_contador(int n) { ejecuto("update CONFIG01 set ULT_ONLINE=" + QString::number(n) + " where 1=1"); }
    QList<int> filas()
    {
        QList<int> r;
        TQndQuery q(db.get());
        q.SQL = QStringList{"select n from ONLINE_PRUEBA order by n"};
        q.Open();
        for (; !q.Eof(); q.Next())
            r << q.FieldByName("n").AsInteger();
        q.Close();
        return r;
    }
    // The scripts the window asked for, by number.
    QList<int> pedidos()
    {
        QList<int> r;
        for (const QJsonValue& v : s.peticiones()) {
            const QJsonObject c = v.toObject()["consulta"].toObject();
            if (c.contains("Act"))
                r << c["Act"].toString().toInt();
        }
        return r;
    }

    ServidorPrueba s{ServidorPrueba::Modo::Https};
};
KORVANDA_MOTORES(PrincipalEnLinea);

TEST_P(PrincipalEnLinea, LineaQueFallaYGuionQueNoLlega)
{
    fijo_contador(5);
    ultima(8);
    guion(6, 200,
          "insert into ONLINE_PRUEBA (n) values (61)\r\n"
          "\r\n"
          "   \r\n"
          "esto no es una sentencia\r\n"
          "  insert into ONLINE_PRUEBA (n) values (62)  \r\n");
    // 7 is missing (404): 8 must wait for it
    guion(8, 200, "insert into ONLINE_PRUEBA (n) values (81)\r\n");

    TPrincipal& w = abro();
    EXPECT_EQ(contador(), 6);
    EXPECT_EQ(filas(), QList<int>({61, 62}));
    // the script that did not come is named, with why
    EXPECT_TRUE(w.panel(1).startsWith("Se proceso 1 actualizacion; la 7 no se pudo descargar: El servicio no existe "
                                      "en el servidor "))
        << w.panel(1).toStdString();
    EXPECT_EQ(pedidos(), QList<int>({6, 7}));
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    EXPECT_FALSE(w.barra_verif->isVisible());

    // the next try goes on from 7, and the window shows its progress
    guion(7, 200, "insert into ONLINE_PRUEBA (n) values (71)");
    s.olvido_peticiones();
    QStringList vistos;
    bool barra_vista = false;
    bool reloj_visto = false;
    QTimer espia;
    QObject::connect(&espia, &QTimer::timeout, [&] {
        if (!vistos.contains(w.panel(1)))
            vistos << w.panel(1);
        barra_vista = barra_vista || w.barra_verif->isVisible();
        if (const QCursor* c = QApplication::overrideCursor())
            reloj_visto = reloj_visto || c->pixmap().cacheKey() == w.cursor_espera().pixmap().cacheKey();
    });
    espia.start(0);
    w.btnActualizar->click();
    espia.stop();
    EXPECT_EQ(contador(), 8);
    EXPECT_EQ(filas(), QList<int>({61, 62, 71, 81}));
    EXPECT_EQ(pedidos(), QList<int>({7, 8}));
    EXPECT_EQ(w.panel(1), "Se procesaron 2 actualizaciones");
    EXPECT_TRUE(vistos.contains("Procesando 1 de 2 actualizaciones")) << vistos.join("|").toStdString();
    EXPECT_TRUE(vistos.contains("Procesando 2 de 2 actualizaciones")) << vistos.join("|").toStdString();
    EXPECT_TRUE(barra_vista);
    EXPECT_TRUE(reloj_visto); // the hour-glass while it runs
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.barra_verif->isVisible());

    w.btnActualizar->click();
    EXPECT_EQ(w.panel(1), "No hay actualizaciones pendientes");
    EXPECT_EQ(contador(), 8);
}

TEST_P(PrincipalEnLinea, LoQueNoEsUnGuionNoSeEjecuta)
{
    struct Caso {
        const char* que;
        int estado;
        QByteArray cuerpo;
    };
    const Caso casos[] = {
        {"error del servidor", 500, "insert into ONLINE_PRUEBA (n) values (1)"},
        {"no encontrado", 404, "insert into ONLINE_PRUEBA (n) values (1)"},
        {"pagina de error con 200", 200,
         "<html><body><h1>Servicio no disponible</h1>\r\ninsert into ONLINE_PRUEBA (n) values (1)\r\n</body></html>"},
        {"pagina con blancos delante", 200, "\r\n  <!DOCTYPE html>\r\ninsert into ONLINE_PRUEBA (n) values (1)\r\n"},
    };
    TPrincipal& w = abro();
    for (const Caso& c : casos) {
        fijo_contador(3);
        ultima(4);
        guion(4, c.estado, c.cuerpo);
        w.btnActualizar->click();
        EXPECT_EQ(contador(), 3) << c.que;
        EXPECT_TRUE(filas().isEmpty()) << c.que;
        // the status bar says why the script did not run, the tooltip what to do
        EXPECT_TRUE(w.panel(1).startsWith("Se procesaron 0 actualizaciones; la 4 no se pudo descargar: El servi"))
            << c.que << ": " << w.panel(1).toStdString();
        EXPECT_TRUE(w.panel(1).contains(c.estado == 200 ? QStringLiteral("respondio algo que no se puede leer")
                                                        : QStringLiteral("(respuesta HTTP %1)").arg(c.estado)))
            << c.que << ": " << w.panel(1).toStdString();
        EXPECT_TRUE(w.findChild<QLabel*>("panel1")->toolTip().contains("soporte del programa")) << c.que;
    }
    // a service that answers nothing useful, or is not there at all: the
    // status bar says it could not ask, never that nothing is pending
    for (const QByteArray& respuesta : {QByteArray("sin numero"), QByteArray()}) {
        s.respuesta("/ws/update.exe?PROGRAMA=Korvanda", 200, respuesta);
        w.btnActualizar->click();
        EXPECT_TRUE(w.panel(1).startsWith("No se pudo consultar si hay actualizaciones: El servidor "));
        EXPECT_TRUE(w.panel(1).endsWith(" respondio algo que no se puede leer (sin numero de actualizacion).")) << w.panel(1).toStdString();
    }
    s.detengo();
    w.btnActualizar->click();
    EXPECT_TRUE(w.panel(1).startsWith("No se pudo consultar si hay actualizaciones: No hay conexion con el servidor ")) << w.panel(1).toStdString();
    EXPECT_EQ(contador(), 3);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
}

TEST_P(PrincipalEnLinea, UnUpdateSinWhereSeRechaza)
{
    ultima(1);
    guion(1, 200,
          "insert into ONLINE_PRUEBA (n) values (1)\n"
          "update ONLINE_PRUEBA set n=5\n"
          "update ONLINE_PRUEBA set n=7 where n=1\n");
    TPrincipal& w = abro();
    EXPECT_EQ(filas(), QList<int>({7}));
    EXPECT_EQ(contador(), 1);
    const auto mostrados = Mensajes::mostrados();
    ASSERT_EQ(mostrados.size(), 1);
    EXPECT_EQ(mostrados.first().tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_TRUE(mostrados.first().texto.contains("update ONLINE_PRUEBA set n=5")) << mostrados.first().texto.toStdString();
    EXPECT_EQ(w.panel(1), "Se proceso 1 actualizacion");
}

TEST_P(PrincipalEnLinea, ContadorSinFilaEnConfig01)
{
    ejecuto("delete from CONFIG01");
    ultima(2);
    guion(1, 200, "insert into ONLINE_PRUEBA (n) values (1)");
    guion(2, 200, "insert into ONLINE_PRUEBA (n) values (2)");
    abro();
    EXPECT_EQ(entero("select count(*) from CONFIG01"), 1);
    EXPECT_EQ(contador(), 2);
    EXPECT_EQ(filas(), QList<int>({1, 2}));
}

TEST_P(PrincipalEnLinea, UnArranqueQueActualizoElEsquemaNoLeeNada)
{
    ejecuto("update CONFIG01 set ult_act=39 where 1=1");
    ejecuto("insert into MANIFIESTOS (id,tipo_manif,numero_manif,fecha,estado) values (1,0,'AA100','20240301',1)");
    ultima(1);
    guion(1, 200, "insert into ONLINE_PRUEBA (n) values (1)");
    const QString anchos = valor("select sum(ancho) from VISTASCONOC");

    // what the program's main routine does
    auto* splash = new QWidget();
    QPointer<QWidget> vigilado(splash);
    {
        TPrincipal w;
        w.inicio = splash;
        Tt t({QStringLiteral("/ALIAS=") + alias});
        ASSERT_EQ(t.FormCreate(), 0);
        ASSERT_TRUE(t.terminacion_pedida());
        if (t.terminacion_pedida())
            w.marco_terminacion_pedida();
        else
            w.cargo_manifiestos();
        w.cargo_manifiestos();
        EXPECT_EQ(w.manif->topLevelItemCount(), 0);
        w.FormActivate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(vigilado.isNull());
        EXPECT_EQ(w.conocimientos->columnCount(), 1); // no layout applied
        w.btnActualizar->click();
        w.show();
        w.close();
    }
    EXPECT_TRUE(s.peticiones().isEmpty());
    EXPECT_EQ(contador(), 0);
    EXPECT_TRUE(filas().isEmpty());
    EXPECT_EQ(valor("select sum(ancho) from VISTASCONOC"), anchos);
    EXPECT_EQ(entero("select ult_act from CONFIG01"), 40);
}

} // namespace
