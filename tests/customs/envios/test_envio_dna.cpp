// "Envio a Aduana": a manifest's waybills sent in signed batches to a relay
// stand-in on 127.0.0.1, and the customs answers stored on the records, on a
// new office's database of each engine, with the window's real widgets.

#include "AlmacenCertificados.h"
#include "ArchivosSalida.h"
#include "Codificacion.h"
#include "Cou_Log_Respuestas.h"
#include "FabricaCertificados.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "ServidorPrueba.h"
#include "UtilSoapDNA.h"
#include "Ventanas.h"
#include "XmlDoc.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_errores.h"
#include "cou_manifiesto.h"
#include "envio_base.h"
#include "envio_dna.h"
#include "EnvioDexDna.h"
#include "ob_dex.h"
#include "FrmEnProceso.h"
#include "HttpsClientX.h"
#include "frmErrores.h"
#include "lista_err.h"
#include "tablas.h"
#include "x509cert.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QToolButton>
#include <QTreeWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kCourier = QStringLiteral("/soap/ascourier.exe");

// One entry of a customs answer.
struct Entrada {
    QString tipo;
    QString codigo;
    QString descripcion;
    QString ayuda;
    QList<QPair<QString, QString>> referencias;
};

Entrada guia_ok(const QString& numero, int dna, const QString& prefijo = QStringLiteral("G"))
{
    return {"A", "2472", "Conocimiento registrado", "", {{"NUMEROGUIA", numero}, {"NUMEROGUIADNA", QString::number(dna)}, {"PREFIJOERROR", prefijo}}};
}

QString texto_respuesta(const QList<Entrada>& entradas)
{
    QString t = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<RespuestaDAE><Respuestas>");
    auto e = [](const QString& s) { return s.toHtmlEscaped(); };
    for (const Entrada& x : entradas) {
        t += "<Respuesta><Tipo>" + e(x.tipo) + "</Tipo><Codigo>" + e(x.codigo) + "</Codigo><Descripcion>" +
             e(x.descripcion) + "</Descripcion><Ayuda>" + e(x.ayuda) + "</Ayuda>";
        if (!x.referencias.isEmpty()) {
            t += "<Referencias>";
            for (const auto& [codigo, valor] : x.referencias)
                t += "<Referencia><Codigo>" + codigo + "</Codigo><Valor>" + e(valor) + "</Valor></Referencia>";
            t += "</Referencias>";
        }
        t += "</Respuesta>";
    }
    return t + QStringLiteral("</Respuestas></RespuestaDAE>\r\n");
}

QByteArray respuesta(const QList<Entrada>& entradas)
{
    return a_latin1(texto_respuesta(entradas));
}

QByteArray leo_archivo(const QString& camino)
{
    QFile f(camino);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

class EnvioDna : public PruebaEnvioBase {
protected:
    void SetUp() override
    {
        PruebaEnvioBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        limpio_archivos_abiertos();
        id_manif = manifiesto("M-0001");
    }

    // An entry manifest to send, loaded in the global one; its id.
    int manifiesto(const QString& numero) { return PruebaEnvioBase::manifiesto(numero, 0, QDate(2024, 3, 15), "1"); }

    void ajusto_configuracion(__configuracion& c) override
    {
        c.tipo_envio_dna = 1;
        c.cantEnvios = 0;
        c.salvar_resp = false;
        c.dir_resp = QString();
    }

    // The signing certificate in the user's store; its password is answered
    // by each test.
    void preparo_certificado(const QDateTime& hasta = QDateTime::currentDateTimeUtc().addDays(30))
    {
        importo_certificado(hasta);
    }

    void configuro(const std::function<void(__configuracion&)>& cambio)
    {
        g::configuracion->cargo();
        cambio(*g::configuracion);
        g::configuracion->salvo();
    }

    // A waybill of the manifest, to send (state 9), new (letter "A").
    int guia(const QString& numero, const std::function<void(__conocimiento&)>& cambio = {})
    {
        return guardo_guia(id_manif, numero, [](__conocimiento& c) {
            c.embarque = "US MIA";
            c.descarga = "UY MVD";
            c.master = "MST-1";
            c.NombreRemitente = "Shop Inc";
            c.DirRemitente = "1 Main St";
        }, cambio);
    }

    QJsonArray posts() const { return PruebaEnvioBase::posts(*relay, kCourier); }

    // The document uploaded by one post, as its bytes travelled.
    static QByteArray documento(const QJsonObject& post) { return subido(post, "COURIER.xml"); }

    std::unique_ptr<Tenvio_dna> ventana()
    {
        auto w = std::make_unique<Tenvio_dna>();
        w->cargoform(id_manif);
        w->show();
        return w;
    }

    // "Mensajes en Proceso" opened, its only transaction asked for again; no
    // message but the certificate's password.
    void reconsulto(const QString& transaccion)
    {
        Mensajes::limpio();
        Mensajes::proximo_texto(kClaveCert);
        TFrmEnProceso en_proceso(*g::manifiesto, *g::conocimiento);
        en_proceso.cargo_form();
        en_proceso.show();
        ASSERT_EQ(en_proceso.lista->topLevelItemCount(), 1);
        EXPECT_EQ(en_proceso.lista->topLevelItem(0)->text(0), transaccion);
        clic_fila(en_proceso.lista, en_proceso.lista->topLevelItem(0));
        QTest::mouseClick(en_proceso.procesar, Qt::LeftButton);
        for (const Mensajes::Mostrado& m : Mensajes::mostrados())
            EXPECT_EQ(m.tipo, Mensajes::Tipo::Entrada) << m.texto.toStdString();
    }

    int id_manif = 0;
};

KORVANDA_MOTORES(EnvioDna);

} // namespace

// ---------------------------------------------------------------- the window

TEST_P(EnvioDna, ListaLasGuiasASendDesmarcandoLasQueNoPasanLaValidacion)
{
    guia("G002");
    guia("G001");
    guia("G003", [](__conocimiento& c) { c.NumeroCons.clear(); }); // does not pass the checks
    guia("G005", [](__conocimiento& c) { c.TipoEnvio = 8; }); // a warning only: held back too
    guia("G004", [](__conocimiento& c) { c.estado = 3; });        // numbered already: not listed
    configuro([](__configuracion& c) { c.cantEnvios = 4; });

    auto w = ventana();
    EXPECT_EQ(w->windowTitle(), "Envio a Aduana");
    EXPECT_EQ(textos_columna(w->lista, 0), QStringList({"G001", "G002", "G003", "G005"}));
    EXPECT_EQ(w->lista->headerItem()->text(4), "Respuesta");
    EXPECT_EQ(fila_con(w->lista, "G001")->checkState(0), Qt::Checked);
    EXPECT_EQ(fila_con(w->lista, "G002")->checkState(0), Qt::Checked);
    EXPECT_EQ(fila_con(w->lista, "G003")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(imagen_fila(fila_con(w->lista, "G003")), 1);
    EXPECT_EQ(fila_con(w->lista, "G005")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(imagen_fila(fila_con(w->lista, "G005")), 1);
    EXPECT_EQ(imagen_fila(fila_con(w->lista, "G001")), 0);
    EXPECT_FALSE(fila_con(w->lista, "G001")->icon(0).isNull());
    // the red mark says why, on the row's first cell
    EXPECT_EQ(fila_con(w->lista, "G003")->toolTip(0),
              "No se envia hasta corregir la guia:\nNumero de documento consignatario invalido");
    EXPECT_TRUE(fila_con(w->lista, "G005")->toolTip(0).startsWith("No se envia hasta corregir la guia:\n"))
        << fila_con(w->lista, "G005")->toolTip(0).toStdString();
    EXPECT_EQ(fila_con(w->lista, "G001")->toolTip(0), "");
    EXPECT_EQ(w->agrupa->currentText(), "Todas las guias");
    EXPECT_EQ(w->doy_tamano_envio(), 20000);
    EXPECT_EQ(w->texto_estado(), "Guías listadas: 4");
    EXPECT_TRUE(w->enviows->isVisible());
    EXPECT_FALSE(w->EnvioVan->isVisible());
    EXPECT_FALSE(w->en_proceso->isVisible());
    EXPECT_EQ(g::manifiesto->id, id_manif);

    // "Error" unticked leaves the rows with messages alone, then ticks them again
    QTest::mouseClick(w->chkError, Qt::LeftButton);
    EXPECT_FALSE(w->chkError->isChecked());
    EXPECT_EQ(fila_con(w->lista, "G001")->checkState(0), Qt::Checked);
    QTest::mouseClick(w->chkError, Qt::LeftButton);
    EXPECT_EQ(fila_con(w->lista, "G003")->checkState(0), Qt::Checked);
    QTest::mouseClick(w->chkOk, Qt::LeftButton);
    EXPECT_EQ(fila_con(w->lista, "G001")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(fila_con(w->lista, "G003")->checkState(0), Qt::Checked);

    w->DesmarcarTodos1->trigger();
    for (QCheckBox* c : {w->chkOk, w->chkError, w->chkAdvertencia})
        EXPECT_FALSE(c->isChecked());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->lista->topLevelItem(i)->checkState(0), Qt::Unchecked);
    w->MarcarTodos1->trigger();
    for (QCheckBox* c : {w->chkOk, w->chkError, w->chkAdvertencia})
        EXPECT_TRUE(c->isChecked());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->lista->topLevelItem(i)->checkState(0), Qt::Checked);

    // "Errores" is offered on a row with messages only
    w->lista->setCurrentItem(fila_con(w->lista, "G001"));
    w->preparo_menu();
    EXPECT_FALSE(w->Errores1->isVisible());
    w->lista->setCurrentItem(fila_con(w->lista, "G003"));
    w->lista->clearSelection();
    w->preparo_menu();
    EXPECT_FALSE(w->Errores1->isVisible()); // a row only left current is nobody's choice
    {
        NingunaVentana ninguna("lista_errores");
        w->Errores1->trigger();
    }
    w->lista->setCurrentItem(fila_con(w->lista, "G003"));
    w->preparo_menu();
    EXPECT_TRUE(w->Errores1->isVisible());
    QString titulo;
    int mensajes = -1;
    {
        RespondoVentana errores("lista_errores", [&](QDialog* v) {
            titulo = v->windowTitle();
            if (auto* l = v->findChild<QTreeWidget*>("lista"))
                mensajes = l->topLevelItemCount();
        });
        w->Errores1->trigger();
    }
    EXPECT_EQ(titulo, "Errores y Advertencias");
    EXPECT_GT(mensajes, 0);
}

TEST_P(EnvioDna, UnManifiestoQueYaNoExisteNoSeMuestra)
{
    guia("G001");
    ejecuto("delete from MANIFIESTOS where id=" + QString::number(id_manif));
    Tenvio_dna w;
    EXPECT_FALSE(w.cargoform(id_manif));
    EXPECT_EQ(Mensajes::textos(), QStringList("El manifiesto ya no existe: fue eliminado desde otro puesto."));
    EXPECT_EQ(w.lista->topLevelItemCount(), 0);
}

TEST_P(EnvioDna, TamanoDelEnvioSegunLaConfiguracion)
{
    const struct {
        int cantEnvios;
        QString texto;
        int tamano;
    } casos[] = {{0, "20 Guias", 20},   {1, "50 Guias", 50},          {2, "100 Guias", 100},
                 {3, "200 Guias", 200}, {4, "Todas las guias", 20000}, {7, "20 Guias", 20}};
    for (const auto& c : casos) {
        configuro([&](__configuracion& x) { x.cantEnvios = c.cantEnvios; });
        Tenvio_dna w;
        w.cargoform(id_manif);
        EXPECT_EQ(w.agrupa->currentText(), c.texto) << c.cantEnvios;
        EXPECT_EQ(w.doy_tamano_envio(), c.tamano) << c.cantEnvios;
    }
}

TEST_P(EnvioDna, SinEnvioPorWebServicesDiceQueNoSeEnvioNada)
{
    const int id = guia("G001");
    for (const int tipo : {0, 5}) {
        configuro([&](__configuracion& c) { c.tipo_envio_dna = tipo; });
        Mensajes::limpio();
        Tenvio_dna w;
        w.cargoform(id_manif);
        w.show();
        EXPECT_FALSE(w.enviows->isVisible());
        EXPECT_TRUE(w.EnvioVan->isVisible());
        QTest::mouseClick(w.EnvioVan, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        EXPECT_EQ(Mensajes::mostrados().at(0).tipo, Mensajes::Tipo::Informacion);
        EXPECT_TRUE(Mensajes::textos().at(0).startsWith("No se envio ningun mensaje"));
    }
    EXPECT_EQ(leo(id)->estado, 9);
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 0);
}

// ---------------------------------------------------------------- sending

TEST_P(EnvioDna, CuarentaYCincoGuiasEnMensajesDeVeinteFirmados)
{
    preparo_certificado();
    preparo_relay();
    QList<int> ids;
    for (int i = 1; i <= 45; ++i)
        ids << guia(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')));
    ejecuto("insert into NUMERACION (numero, fecha) values (56, '01/01/2024 10:00:00')");
    QList<QPair<int, QByteArray>> respuestas;
    for (int lote = 0; lote < 3; ++lote) {
        QList<Entrada> e;
        for (int i = lote * 20 + 1; i <= qMin(45, lote * 20 + 20); ++i)
            e << guia_ok(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')), 9000 + i);
        respuestas << qMakePair(200, respuesta(e));
    }
    relay->respuestas_en_orden(kCourier, respuestas);

    auto w = ventana();
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(w->lista->topLevelItem(i)->checkState(0), Qt::Checked) << i;
    QStringList estados;
    // the bar as each status shows: the work done, none before the first
    // message goes (the key's password is asked before it), all at the end
    QList<int> avance;
    QObject::connect(w->status, &QStatusBar::messageChanged, [&](const QString& t) {
        estados << t;
        avance << w->bar->value();
    });
    w->bar->setValue(100); // what an earlier fill or send may have left
    Mensajes::proximo_texto(kClaveCert);
    QTest::mouseClick(w->enviows, Qt::LeftButton);

    EXPECT_EQ(estados, QStringList({"Enviando mensaje: 1/3", "Enviando mensaje: 2/3", "Enviando mensaje: 3/3",
                                    "Proceso finalizado (45 guias): 45 numeradas"}));
    EXPECT_EQ(avance, QList<int>({0, 20 * 100 / 45, 40 * 100 / 45, 100}));
    EXPECT_FALSE(w->enviows->isEnabled());
    EXPECT_EQ(w->bar->value(), 100);

    const QJsonArray enviados = posts();
    ASSERT_EQ(enviados.size(), 3);
    const int por_mensaje[] = {20, 20, 5};
    for (int k = 0; k < 3; ++k) {
        const QJsonObject p = enviados.at(k).toObject();
        EXPECT_EQ(p["metodo"].toString(), "POST");
        EXPECT_EQ(p["encabezados"].toObject()["user-agent"].toString(),
                  "BASIC " + QString::fromLatin1(QByteArray("usuario:secreto").toBase64()));
        const QByteArray doc = documento(p);
        ASSERT_FALSE(doc.isEmpty());
        EXPECT_TRUE(verifico_con_xmlsec1(doc, titular.certificado, fabrica->autoridad()).ok()) << k;
        TXmlDoc d;
        ASSERT_TRUE(d.cargo_texto(de_latin1(doc)));
        EXPECT_EQ(d.raiz().nombre(), "DAE");
        EXPECT_EQ(d.raiz().hijo("TipoDocumento").texto(), "4");
        EXPECT_EQ(d.raiz().hijo("IdDocumento").texto(), kRucPrueba);
        EXPECT_EQ(d.raiz().hijo("CodigoIntercambio").texto(), "WS_COURIER");
        EXPECT_EQ(d.raiz().hijo("NroTransaccion").texto(), kCasillaPrueba + QStringLiteral("00000000%1").arg(57 + k));
        const QList<TXmlNodo> guias = d.raiz().hijo("Objeto").hijo("GuiasCourier").hijos();
        ASSERT_EQ(guias.size(), por_mensaje[k]);
        EXPECT_EQ(guias.first().hijo("NumeroGuia").texto(), QStringLiteral("G%1").arg(k * 20 + 1, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(d.raiz().hijos().last().nombre(), "Signature");
    }
    EXPECT_EQ(entero("select max(numero) from NUMERACION"), 59);

    // every answer stored on its own waybills
    for (int i = 1; i <= 45; ++i) {
        const auto c = leo(ids.at(i - 1));
        EXPECT_EQ(c->estado, 3) << i;
        EXPECT_TRUE(c->Numerado) << i;
        EXPECT_EQ(c->NumeroDNA, 9000 + i) << i;
        EXPECT_EQ(c->tipo_registro, "") << i;
        QTreeWidgetItem* f = fila_con(w->lista, QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(f->text(4), QStringLiteral("Numerado OK - Dna: %1").arg(9000 + i));
        EXPECT_EQ(f->checkState(0), Qt::Unchecked);
    }
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 3);
    // the log holds one line per entry of every answer; the answer log the last answer
    EXPECT_EQ(w->log.size(), 45);
    EXPECT_EQ(w->log.first(), "G001 - Conocimiento registrado | ");
    ASSERT_EQ(g::Courier_Log_Resp->Count(), 5);
    EXPECT_EQ(g::Courier_Log_Resp->get_item(0)->Conocimiento, "G041");

    // "Log de Respuestas" shows the log
    QStringList mostradas;
    {
        RespondoVentana registro("frmErrores", [&](QDialog* v) {
            auto* l = v->findChild<QTreeWidget*>("lista");
            ASSERT_NE(l, nullptr);
            mostradas = textos_columna(l, 0);
            EXPECT_EQ(v->windowTitle(), "Errores");
            EXPECT_EQ(l->headerItem()->text(0), "Información");
        });
        QTest::mouseClick(w->btnLogResp, Qt::LeftButton);
    }
    EXPECT_EQ(mostradas, w->log);
}

TEST_P(EnvioDna, UnMensajeSinRespuestaNoFrenaAlSiguienteNiPierdeLoNumerado)
{
    preparo_certificado();
    preparo_relay();
    QList<int> ids;
    for (int i = 1; i <= 45; ++i)
        ids << guia(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')));
    QList<Entrada> primero;
    for (int i = 1; i <= 20; ++i)
        primero << guia_ok(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')), 9000 + i);
    // the first message numbered; the second answered by a page that is no
    // XML; the third by an answer that numbers waybills that were not in it
    // (told, never taken) and one that was
    relay->respuestas_en_orden(kCourier, {{200, respuesta(primero)},
                                          {200, "Servicio no disponible, intente mas tarde"},
                                          {200, respuesta({guia_ok("G001", 1), guia_ok("G099", 2), guia_ok("G041", 3)})}});

    auto w = ventana();
    w->MarcarTodos1->trigger();
    Mensajes::proximo_texto(kClaveCert);
    QTest::mouseClick(w->enviows, Qt::LeftButton);

    EXPECT_EQ(posts().size(), 3);
    // the second message's waybills may have been numbered: owed, and said
    EXPECT_EQ(w->texto_estado(), "Envio con fallas (45 guias): 21 numeradas, 4 rechazadas, 20 pendientes de respuesta "
                                 "(pudieron llegar a DNA).");
    const QString fin = w->fin_envio->text();
    EXPECT_TRUE(fin.startsWith(w->texto_estado() + " Causa: No se recibio respuesta desde DNA")) << fin.toStdString();
    EXPECT_TRUE(fin.endsWith("Consulte la transaccion en Mensajes en Proceso.")) << fin.toStdString();
    for (int i = 1; i <= 45; ++i) {
        const auto c = leo(ids.at(i - 1));
        const QString texto = fila_con(w->lista, c->numero)->text(4);
        if (i <= 20) {
            EXPECT_EQ(c->estado, 3) << i;
            EXPECT_EQ(c->NumeroDNA, 9000 + i) << i; // not taken by the third answer
            EXPECT_EQ(texto, QStringLiteral("Numerado OK - Dna: %1").arg(9000 + i));
        } else if (i == 41) {
            // numbered after the numbers that were not its own: stored all the same
            EXPECT_EQ(c->estado, 3);
            EXPECT_EQ(c->NumeroDNA, 3);
            EXPECT_EQ(texto, "Numerado OK - Dna: 3");
        } else {
            EXPECT_EQ(c->estado, 9) << i;
            EXPECT_FALSE(c->Numerado) << i;
        }
    }
    const int ultimo = entero("select max(numero) from NUMERACION");
    const QString segunda = kCasillaPrueba + QStringLiteral("%1").arg(ultimo - 1, 10, 10, QLatin1Char('0'));
    const QString tercera = kCasillaPrueba + QStringLiteral("%1").arg(ultimo, 10, 10, QLatin1Char('0'));
    // the relay took the second message whole and sent back no customs
    // answer: customs may have numbered its waybills, which stay owed
    const QString en_proceso = "No se recibio respuesta desde DNA - el mensaje pudo llegar a DNA: la transaccion " +
                               segunda + " queda en proceso, consultela en Mensajes en Proceso";
    for (int i = 21; i <= 40; ++i) {
        EXPECT_EQ(fila_con(w->lista, QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')))->text(4), en_proceso) << i;
        const auto a = doy_adeudo(TTipoAdeudo::guia, ids.at(i - 1));
        ASSERT_TRUE(a) << i;
        EXPECT_EQ(a->idTransaccion, segunda);
        EXPECT_EQ(a->numero, "");
    }
    EXPECT_TRUE(w->log.contains("G021 - " + en_proceso));
    // the third answer speaks of its message without numbering these: free again
    for (int i = 42; i <= 45; ++i)
        EXPECT_EQ(fila_con(w->lista, QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')))->text(4),
                  "Sin respuesta de DNA para esta guia")
            << i;
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA_LIBERADOS where idtransaccion='" + tercera + "'"), 4);
    EXPECT_TRUE(w->log.contains("G001 - Conocimiento registrado |  - Numero DNA sin guardar: 1"));
    EXPECT_TRUE(w->log.contains("G099 - Conocimiento registrado |  - Numero DNA sin guardar: 2"));
    // the numbers that could not be placed are told, none is owed to a waybill
    EXPECT_TRUE(Mensajes::textos().contains("DNA dio el numero 1 a la guia G001 en la transaccion " + tercera +
                                            ", que no la llevaba; la guia ya tiene el numero DNA 9001: no se guardo.\n"
                                            "No se encontro la guia G099 (Dna: 2) de la transaccion " + tercera +
                                            ": el numero DNA no se guardo."))
        << Mensajes::textos().join(" | ").toStdString();
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 20);
}

TEST_P(EnvioDna, ConElRelayCaidoCadaMensajeQuedaSinRespuesta)
{
    preparo_certificado();
    // the relay's host is a port where nothing listens
    QList<int> ids;
    for (int i = 1; i <= 25; ++i)
        ids << guia(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')));
    auto w = ventana();
    w->MarcarTodos1->trigger();
    QStringList estados;
    QObject::connect(w->status, &QStatusBar::messageChanged, [&](const QString& t) { estados << t; });
    Mensajes::proximo_texto(kClaveCert);
    QTest::mouseClick(w->enviows, Qt::LeftButton);

    ASSERT_EQ(estados.size(), 3);
    EXPECT_EQ(estados.mid(0, 2), QStringList({"Enviando mensaje: 1/2", "Enviando mensaje: 2/2"}));
    // nothing went: the end says so, why, and where the relay is set
    EXPECT_EQ(estados.last(), "Envio con fallas (25 guias): 0 numeradas, 25 sin enviar.");
    const QString fin = w->fin_envio->text();
    EXPECT_TRUE(fin.startsWith(estados.last() + " Causa: Sin respuesta del relay 127.0.0.1:")) << fin.toStdString();
    EXPECT_TRUE(fin.endsWith("Revise Configuracion > Envios a DNA > Servidor.")) << fin.toStdString();
    EXPECT_EQ(w->bar->value(), 0);
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 2);
    for (int id : ids)
        EXPECT_EQ(leo(id)->estado, 9);
    // every row, and its line of the answers' log, says why nothing came back
    const QStringList filas = textos_columna(w->lista, 4);
    ASSERT_EQ(filas.size(), 25);
    EXPECT_TRUE(filas.first().startsWith("Sin respuesta del relay ")) << filas.first().toStdString();
    EXPECT_TRUE(filas.first().contains("el servidor rechazo la conexion")) << filas.first().toStdString();
    EXPECT_EQ(filas, QStringList(25, filas.first()));
    ASSERT_EQ(w->log.size(), 26);
    EXPECT_TRUE(w->log.first().endsWith(filas.first())) << w->log.first().toStdString();
    EXPECT_TRUE(w->log.last().endsWith(" - " + fin)) << w->log.last().toStdString();
    // nothing went out: nothing is owed, nothing is in process, all can go again
    EXPECT_FALSE(filas.first().contains("pudo llegar")) << filas.first().toStdString();
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 0);
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
    EXPECT_EQ(textos_columna(ventana()->lista, 4), QStringList(25, QString()));
}

// A row's whole answer is read where the row is: the send window shows a
// cut answer whole, wrapped, when the pointer rests on it, and "Log de
// Respuestas" does the same with its lines; the failure's cause is in
// Spanish in both.
TEST_P(EnvioDna, LaRespuestaEnteraDondeEstaLaFila)
{
    preparo_certificado();
    // the relay's host is a port where nothing listens
    guia("G001");
    auto w = ventana();
    w->MarcarTodos1->trigger();
    Mensajes::proximo_texto(kClaveCert);
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    QTreeWidgetItem* fila = fila_con(w->lista, "G001");
    ASSERT_NE(fila, nullptr);
    const QString texto = fila->text(colEnvioRespuesta);
    ASSERT_TRUE(texto.startsWith("Sin respuesta del relay ")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(": no se pudo conectar con 127.0.0.1, puerto ")) << texto.toStdString();
    const QRect celda = w->lista->visualRect(w->lista->model()->index(0, colEnvioRespuesta));
    ASSERT_GT(w->lista->fontMetrics().horizontalAdvance(texto), celda.width()) << "la respuesta entra en la columna";

    QHelpEvent pregunta(QEvent::ToolTip, celda.center(), w->lista->viewport()->mapToGlobal(celda.center()));
    QApplication::sendEvent(w->lista->viewport(), &pregunta);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(texto.toHtmlEscaped())) << QToolTip::text().toStdString();
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    // a cell that fits says nothing more
    const QRect guia = w->lista->visualRect(w->lista->model()->index(0, colEnvioGuia));
    QHelpEvent otra(QEvent::ToolTip, guia.center(), w->lista->viewport()->mapToGlobal(guia.center()));
    QApplication::sendEvent(w->lista->viewport(), &otra);
    EXPECT_FALSE(QToolTip::isVisible());

    RespondoVentana log("frmErrores", [&](QDialog* d) {
        auto* l = d->findChild<QTreeWidget*>("lista");
        ASSERT_NE(l, nullptr);
        // the row's line, and the summary of the send that failed
        ASSERT_EQ(l->topLevelItemCount(), 2);
        EXPECT_TRUE(l->topLevelItem(1)->text(0).endsWith(" - " + w->fin_envio->text()));
        const QTreeWidgetItem* linea = l->topLevelItem(0);
        EXPECT_TRUE(linea->text(0).endsWith(texto));
        // a line longer than the window is shown whole where it is: wrapped
        // within the window onto as many lines as it needs
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            const QRect r = l->visualItemRect(l->topLevelItem(i));
            EXPECT_LE(r.right(), l->viewport()->width());
            const int lineas = qMax(1, r.height() / l->fontMetrics().lineSpacing());
            EXPECT_GE(lineas * l->viewport()->width(), l->fontMetrics().horizontalAdvance(l->topLevelItem(i)->text(0))) << i;
        }
    });
    QTest::mouseClick(w->btnLogResp, Qt::LeftButton);
}

TEST_P(EnvioDna, SinTildesNoSeEnviaNada)
{
    preparo_certificado();
    preparo_relay();
    guia("G001");
    auto w = ventana();
    w->DesmarcarTodos1->trigger();
    Mensajes::proximo_texto(kClaveCert);
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    EXPECT_EQ(w->texto_estado(), "Proceso finalizado: no se envio nada");
    EXPECT_FALSE(w->enviows->isEnabled());
    EXPECT_EQ(posts().size(), 0);
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 0);
}

TEST_P(EnvioDna, CertificadoQueFaltaOVencioNoEnviaNada)
{
    preparo_relay();
    const int id = guia("G001");
    const struct {
        const char* caso;
        bool vencido;
    } casos[] = {{"no está en el almacén", false}, {"vencido", true}};
    for (const auto& c : casos) {
        if (c.vencido)
            preparo_certificado(QDateTime::currentDateTimeUtc().addDays(-1));
        Mensajes::limpio();
        auto w = ventana();
        QTest::mouseClick(w->enviows, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList("No se encontro el certificado digital \"" + kNombreCertPrueba + "\" entre los certificados de este usuario: importelo "
                          "en Configuracion > Declarante > Certif. Firma, con \"Importar...\" (un archivo .pfx o .p12), "
                          "o elija alli otro.")) << c.caso;
        EXPECT_TRUE(w->enviows->isEnabled()) << c.caso;
        EXPECT_EQ(fila_con(w->lista, "G001")->checkState(0), Qt::Checked) << c.caso;
    }
    EXPECT_EQ(posts().size(), 0);
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 0);
    EXPECT_EQ(leo(id)->estado, 9);
}

TEST_P(EnvioDna, UnaFirmaFallidaSeInformaYNoSeEnviaNadaMas)
{
    preparo_relay();
    // the external signer: the first message signed, the second refused
    ServidorPrueba firmador;
    firmador.respuestas_en_orden("/firmar", {{200, "<DAE xmlns=\"http://www.aduanas.gub.uy/LUCIA/DAE\"/>"},
                                             {500, "firmador fuera de servicio"}});
    ASSERT_TRUE(firmador.inicio()) << firmador.error().toStdString();
    ejecuto(QStringLiteral("update CONFIGURACION set usar_firmador_externo=1, Id_firmador_externo=3, Addr_firmador_externo=") +
            "'" + firmador.url("/firmar") + "'" + " where 1=1");
    QList<int> ids;
    for (int i = 1; i <= 30; ++i)
        ids << guia(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')));
    QList<Entrada> primero;
    for (int i = 1; i <= 20; ++i)
        primero << guia_ok(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')), 100 + i);
    relay->respuesta(kCourier, 200, respuesta(primero));

    auto w = ventana();
    w->MarcarTodos1->trigger();
    QTest::mouseClick(w->enviows, Qt::LeftButton);

    EXPECT_EQ(posts().size(), 1);
    EXPECT_EQ(w->texto_estado(), "Envio con fallas (30 guias): 20 numeradas, 10 sin enviar.");
    EXPECT_TRUE(w->fin_envio->text().startsWith(w->texto_estado() + " Causa: No se envio: no se pudo firmar el mensaje."))
        << w->fin_envio->text().toStdString();
    EXPECT_EQ(w->bar->value(), 20 * 100 / 30); // what was sent, not the whole

    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().at(0).tipo, Mensajes::Tipo::Error);
    EXPECT_TRUE(Mensajes::textos().at(0).startsWith("No se pudo firmar el mensaje 2/2: ")) << Mensajes::textos().at(0).toStdString();
    for (int i = 1; i <= 30; ++i) {
        const auto c = leo(ids.at(i - 1));
        QTreeWidgetItem* f = fila_con(w->lista, c->numero);
        if (i <= 20) {
            EXPECT_EQ(c->estado, 3) << i; // the answer already received is stored
            EXPECT_EQ(f->checkState(0), Qt::Unchecked);
        } else {
            EXPECT_EQ(c->estado, 9) << i;
            EXPECT_EQ(f->checkState(0), Qt::Checked); // not sent
            EXPECT_TRUE(f->text(4).startsWith("No se envio: no se pudo firmar el mensaje. ")) << f->text(4).toStdString();
        }
    }
}

// ---------------------------------------------------------------- answers

TEST_P(EnvioDna, CadaCodigoDeRespuestaEnLaGuiaYSuFila)
{
    struct Caso {
        const char* nombre;
        std::function<void(__conocimiento&)> guia;
        Entrada entrada;
        QString texto;
        int estado;
        bool numerado;
        int dna;
        QString registro;
        QString operacion;
        int valido_fecha;
    };
    const QList<Caso> casos = {
        {"alta", {}, guia_ok("W", 777), "Numerado OK - Dna: 777", 3, true, 777, "", "", 1},
        {"baja", [](__conocimiento& c) { c.tipo_registro = "B"; c.Numerado = true; c.NumeroDNA = 55; },
         guia_ok("W", 55), "Baja de Conocimiento OK", 0, false, 0, "", "", 0},
        {"modificacion", [](__conocimiento& c) { c.tipo_registro = "M"; c.Numerado = true; c.NumeroDNA = 55; },
         guia_ok("W", 55), "Modificacion de Conocimiento OK", 3, true, 55, "", "", 0},
        {"sin letra", [](__conocimiento& c) { c.tipo_registro = ""; c.Numerado = true; c.NumeroDNA = 55; },
         guia_ok("W", 55), "Modificacion de Datos Adicionales OK", 3, true, 55, "", "", 0},
        {"cambio de master", [](__conocimiento& c) { c.tipo_registro = "M"; c.operacion = "P"; c.Numerado = true; },
         guia_ok("W", 60), "Cambio de Master realizado OK", 3, true, 60, "M", "", 0},
        {"endoso", [](__conocimiento& c) { c.tipo_registro = ""; c.operacion = "E"; },
         guia_ok("W", 61), "Endoso realizado OK", 3, true, 61, "", "", 0},
        {"otra operacion", [](__conocimiento& c) { c.operacion = "X"; }, guia_ok("W", 62), "", 9, false, 0, "A", "X", 0},
        {"pendiente", {},
         {"A", "2471", "Operacion pendiente", "", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "G"}}},
         "Operacion Pendiente", 5, false, 0, "", "", 0},
        {"error", {},
         {"S", "1234", "Consignatario invalido", "Revise el documento", {{"NUMEROGUIA", "w"}, {"PREFIJOERROR", "G"}}},
         "Con Errores: Consignatario invalido", 4, false, 0, "A", "", 0},
        {"error sin tipo S", {},
         {"W", "1234", "Aviso", "", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "G"}}}, "",
         9, false, 0, "A", "", 0},
    };
    int nro = 10;
    for (const Caso& c : casos) {
        vacio_guias();
        ejecuto("update MANIFIESTOS set estado=2 where id=" + QString::number(id_manif));
        const int id = guia("W", c.guia);
        auto w = ventana();
        w->proceso_respuesta_ws(texto_respuesta({c.entrada}), ++nro, kCasillaPrueba + "0000000099", w->lista);
        const auto g = leo(id);
        EXPECT_EQ(fila_con(w->lista, "W")->text(4), c.texto) << c.nombre;
        EXPECT_EQ(g->estado, c.estado) << c.nombre;
        EXPECT_EQ(g->Numerado, c.numerado) << c.nombre;
        EXPECT_EQ(g->NumeroDNA, c.dna) << c.nombre;
        EXPECT_EQ(g->tipo_registro, c.registro) << c.nombre;
        EXPECT_EQ(g->operacion, c.operacion) << c.nombre;
        EXPECT_EQ(g->validoFecha, c.valido_fecha) << c.nombre;
        // an error leaves the manifest alone; a waybill still to send keeps it to send
        const bool toca_manifiesto = c.entrada.codigo != "1234";
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)),
                  toca_manifiesto && c.estado != 9 ? 3 : 2)
            << c.nombre;
        EXPECT_EQ(w->log, QStringList(c.entrada.referencias.at(0).second + " - " + c.entrada.descripcion + " | " +
                                      c.entrada.ayuda))
            << c.nombre;
    }
}

// A modification answered with another number than the one the waybill
// holds: nothing replaced unasked; the row names both numbers, the new one is
// owed under the message, and "Mensajes en Proceso" asks the user.
TEST_P(EnvioDna, UnaModificacionConOtroNumeroNoReemplazaElGuardado)
{
    const int id = guia("W", [](__conocimiento& c) {
        c.tipo_registro = "M";
        c.Numerado = true;
        c.NumeroDNA = 55;
    });
    auto w = ventana();
    const QString transaccion = kCasillaPrueba + "0000000098";
    w->proceso_respuesta_ws(texto_respuesta({guia_ok("W", 56)}), 30, transaccion, w->lista);
    EXPECT_EQ(fila_con(w->lista, "W")->text(4), "DNA dio el numero 56 a la guia, que ya tiene guardado el 55: no se "
                                                "cambio; consulte la transaccion en Mensajes en Proceso");
    EXPECT_EQ(leo(id)->NumeroDNA, 55);
    const auto a = doy_adeudo(TTipoAdeudo::guia, id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->numero, "56");
    EXPECT_EQ(a->idTransaccion, transaccion);
}

// A waybill whose answer cannot be stored keeps what it had, its row says
// so with the customs number it was given, and the message stays in process
// so that "Mensajes en Proceso" asks for that answer again; its manifest is
// not done while the waybill is still to send.
TEST_P(EnvioDna, UnaGrabacionRechazadaLoDiceEnSuFilaYDejaLaGuiaComoEstaba)
{
    const QString no_guardado = "No se pudo guardar la respuesta en la guia";
    const struct {
        const char* caso;
        std::function<void(__conocimiento&)> guia;
        Entrada entrada;
        QString texto;
    } casos[] = {
        {"alta", {}, guia_ok("B1", 77), no_guardado + " - Numero DNA sin guardar: 77"},
        {"baja", [](__conocimiento& c) { c.tipo_registro = "B"; c.Numerado = true; c.NumeroDNA = 70; },
         guia_ok("B1", 70), no_guardado},
        {"endoso", [](__conocimiento& c) { c.operacion = "E"; }, guia_ok("B1", 77),
         no_guardado + " - Numero DNA sin guardar: 77"},
        {"pendiente", {}, {"A", "2471", "Pendiente", "", {{"NUMEROGUIA", "B1"}, {"PREFIJOERROR", "G"}}}, no_guardado},
        {"error", {}, {"S", "1234", "Consignatario invalido", "", {{"NUMEROGUIA", "B1"}, {"PREFIJOERROR", "G"}}},
         no_guardado},
        {"pago",
         [](__conocimiento& c) {
             __pago* p = c.pagos->add();
             p->formaDePago = "C";
             p->emisor = "VISA";
             p->tarjeta = "1234";
             p->estado = 9;
         },
         {"A", "2472", "Pago", "", {{"NUMEROGUIA", "B1"}, {"PREFIJOERROR", "P"}, {"TIPOTARJETA", "C"},
                                    {"EMISORTARJETA", "VISA"}, {"ULTIMOSDIGITOSTARJETA", "1234"}}},
         no_guardado},
    };
    rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'B1'");
    int nro = 20;
    for (const auto& c : casos) {
        vacio_guias();
        ejecuto("delete from CONOC_PAGOS");
        ejecuto("delete from ERRORES");
        ejecuto("delete from PENDIENTES");
        ejecuto("update MANIFIESTOS set estado=2 where id=" + QString::number(id_manif));
        const int a = guia("A1");
        const int b = guia("B1", c.guia);
        // a save writes a list of children only when it changed: its table
        // refuses as well
        rechazo_en("CONOC_PAGOS", "delete", "old.idcono = " + QString::number(b));
        const auto antes = leo(b);
        Mensajes::limpio();
        auto w = ventana();
        const QString transaccion = kCasillaPrueba + QStringLiteral("00000000%1").arg(++nro);
        w->proceso_respuesta_ws(texto_respuesta({c.entrada, guia_ok("A1", 5)}), nro, transaccion, w->lista);

        EXPECT_EQ(fila_con(w->lista, "B1")->text(4), c.texto) << c.caso;
        const auto despues = leo(b);
        EXPECT_EQ(despues->estado, antes->estado) << c.caso;
        EXPECT_EQ(despues->Numerado, antes->Numerado) << c.caso;
        EXPECT_EQ(despues->NumeroDNA, antes->NumeroDNA) << c.caso;
        EXPECT_EQ(despues->tipo_registro, antes->tipo_registro) << c.caso;
        EXPECT_EQ(despues->operacion, antes->operacion) << c.caso;
        EXPECT_EQ(despues->pagos->count(), antes->pagos->count()) << c.caso;
        if (despues->pagos->count() > 0) {
            EXPECT_FALSE(despues->pagos->get_item(0)->numerado) << c.caso;
        }
        // the error row of an error entry goes with its waybill's state
        EXPECT_EQ(entero("select count(*) from ERRORES where id=" + QString::number(b)), 0) << c.caso;
        // the failure was shown, and the next entry was still applied
        ASSERT_FALSE(Mensajes::mostrados().isEmpty()) << c.caso;
        EXPECT_EQ(Mensajes::mostrados().at(0).tipo, Mensajes::Tipo::ErrorSistema) << c.caso;
        EXPECT_EQ(leo(a)->estado, 3) << c.caso;
        EXPECT_EQ(fila_con(w->lista, "A1")->text(4), "Numerado OK - Dna: 5") << c.caso;
        // the message is asked for again, and the user is told which waybill
        EXPECT_EQ(valor("select idtransaccion from PENDIENTES"), transaccion) << c.caso;
        EXPECT_EQ(entero("select manifiesto from PENDIENTES"), id_manif) << c.caso;
        EXPECT_TRUE(w->en_proceso->isVisible()) << c.caso;
        const QString guia_nombrada = c.texto.contains("77") ? "B1 (Dna: 77)" : "B1";
        EXPECT_TRUE(Mensajes::textos().contains("No se pudo guardar la respuesta de DNA en las guias " + guia_nombrada +
                                                ": la transaccion " + transaccion +
                                                " queda en proceso para volver a consultarla."))
            << c.caso << " " << Mensajes::textos().join(" | ").toStdString();
        // B1 is still to send: the manifest is not done
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2) << c.caso;
        // the log says what was not stored
        const QString linea = w->log.filter(QRegularExpression("^B1 - ")).value(0);
        EXPECT_TRUE(linea.endsWith(" - " + c.texto)) << c.caso << " " << linea.toStdString();
        quito_rechazo("CONOC_PAGOS", "delete");
    }
}

// The answer customs gave for a waybill that could not be stored, asked for
// again from "Mensajes en Proceso" once the fault is mended, numbers it and
// ends the transaction: the number is never lost, and the manifest is done
// only then.
TEST_P(EnvioDna, ElNumeroQueNoSeGuardoLoGuardaLaReconsulta)
{
    preparo_certificado();
    preparo_relay();
    const int a = guia("A1");
    const int b = guia("B1");
    ejecuto("insert into NUMERACION (numero, fecha) values (56, '01/01/2024 10:00:00')");
    const QString transaccion = kCasillaPrueba + "0000000057";
    const QByteArray contestacion = respuesta({guia_ok("A1", 5), guia_ok("B1", 77)});
    relay->respuesta(kCourier, 200, contestacion);
    rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'B1'");
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);

    auto w = ventana();
    Mensajes::proximo_texto(kClaveCert);
    QTest::mouseClick(w->enviows, Qt::LeftButton);

    ASSERT_EQ(posts().size(), 1);
    EXPECT_EQ(fila_con(w->lista, "A1")->text(4), "Numerado OK - Dna: 5");
    EXPECT_EQ(fila_con(w->lista, "B1")->text(4), "No se pudo guardar la respuesta en la guia - Numero DNA sin guardar: 77");
    EXPECT_TRUE(w->en_proceso->isVisible());
    EXPECT_TRUE(Mensajes::textos().contains("No se pudo guardar la respuesta de DNA en las guias B1 (Dna: 77): la "
                                            "transaccion " + transaccion + " queda en proceso para volver a consultarla."))
        << Mensajes::textos().join(" | ").toStdString();
    EXPECT_EQ(leo(a)->NumeroDNA, 5);
    EXPECT_EQ(leo(b)->estado, 9);
    EXPECT_EQ(leo(b)->NumeroDNA, 0);
    EXPECT_EQ(valor("select idtransaccion from PENDIENTES"), transaccion);
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2);
    // the answer log says the entry was not stored
    ASSERT_EQ(g::Courier_Log_Resp->Count(), 2);
    EXPECT_EQ(g::Courier_Log_Resp->agrego("B1")->Lista->get_item(0)->Desc,
              "Conocimiento registrado - No se pudo guardar la respuesta en la guia - Numero DNA sin guardar: 77");
    EXPECT_EQ(g::Courier_Log_Resp->agrego("A1")->Lista->get_item(0)->Desc, "Conocimiento registrado");
    // the number is owed to B1, apart from the save that failed
    EXPECT_EQ(valor("select numero from ADEUDOS_DNA where tipo='G' and documento=" + QString::number(b)), "77");
    EXPECT_EQ(valor("select idtransaccion from ADEUDOS_DNA"), transaccion);
    // the send window opened again lists B1 out of the send, and says a
    // message is in process
    {
        auto otra = ventana();
        EXPECT_EQ(textos_columna(otra->lista, 0), QStringList({"B1"}));
        EXPECT_EQ(fila_con(otra->lista, "B1")->checkState(0), Qt::Unchecked);
        EXPECT_EQ(fila_con(otra->lista, "B1")->text(4),
                  "No se envia (Dna: 77, transaccion " + transaccion + "): use Mensajes en Proceso");
        EXPECT_TRUE(otra->en_proceso->isVisible());
    }

    // mended, the re-query of that transaction stores the number
    ejecuto(es_postgres() ? "drop trigger rechazo_CONOCIMIENTOS_update on CONOCIMIENTOS"
                          : "drop trigger rechazo_CONOCIMIENTOS_update");
    reconsulto(transaccion);
    EXPECT_EQ(posts().size(), 2);
    EXPECT_EQ(leo(b)->estado, 3);
    EXPECT_EQ(leo(b)->NumeroDNA, 77);
    EXPECT_EQ(leo(a)->NumeroDNA, 5);
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 0);
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 3);
    EXPECT_FALSE(ventana()->en_proceso->isVisible());
}

// When not even the message in process can be recorded, the number is still
// owed to its waybill (in the table, or in the answers folder's file when the
// table refuses it too): the next send window does not send it again, and
// "Mensajes en Proceso" lists its transaction.
TEST_P(EnvioDna, SinPoderRegistrarElMensajeEnProcesoElNumeroQuedaAdeudado)
{
    for (const bool archivo : {false, true}) {
        vacio_guias();
        ejecuto("delete from ADEUDOS_DNA");
        QFile::remove(archivo_adeudos());
        guia("A1");
        const int b = guia("B1");
        rechazo_en("CONOCIMIENTOS", "update", "old.numero = 'B1'");
        rechazo_en("PENDIENTES", "insert", "new.manifiesto > 0");
        if (archivo)
            rechazo_en("ADEUDOS_DNA", "insert", "new.documento > 0");
        Mensajes::limpio();
        auto w = ventana();
        const QString transaccion = kCasillaPrueba + "0000000071";
        w->proceso_respuesta_ws(texto_respuesta({guia_ok("A1", 5), guia_ok("B1", 77)}), 71, transaccion, w->lista);
        EXPECT_EQ(fila_con(w->lista, "B1")->text(4), "No se pudo guardar la respuesta en la guia - Numero DNA sin guardar: 77");
        EXPECT_EQ(leo(b)->NumeroDNA, 0);
        EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
        EXPECT_TRUE(w->en_proceso->isVisible());
        EXPECT_TRUE(Mensajes::textos().contains("No se pudo guardar la respuesta de DNA en las guias B1 (Dna: 77) ni "
                                                "registrar la transaccion " + transaccion + " en Mensajes en Proceso: "
                                                "los numeros DNA quedan pendientes en esas guias, consulte la "
                                                "transaccion en Mensajes en Proceso."))
            << Mensajes::textos().join(" | ").toStdString();
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2);
        EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), archivo ? 0 : 1);
        EXPECT_EQ(QFile::exists(archivo_adeudos()), archivo);
        const TAdeudo a = adeudos_de_tipo(TTipoAdeudo::guia).value(clave_adeudo(b));
        EXPECT_EQ(a.numero, "77");
        EXPECT_EQ(a.en_archivo, archivo);

        if (archivo) {
            // a number only in this station's file holds back every send
            // from it, until the table takes it
            Mensajes::limpio();
            auto otra = std::make_unique<Tenvio_dna>();
            EXPECT_FALSE(otra->cargoform(id_manif));
            ASSERT_EQ(Mensajes::textos().size(), 1);
            EXPECT_TRUE(Mensajes::textos().first().startsWith("Hay 1 numero DNA guardado solo en el archivo " +
                                                              archivo_adeudos()))
                << Mensajes::textos().first().toStdString();
        } else {
            auto otra = ventana();
            EXPECT_EQ(fila_con(otra->lista, "B1")->checkState(0), Qt::Unchecked);
            EXPECT_EQ(fila_con(otra->lista, "B1")->text(4),
                      "No se envia (Dna: 77, transaccion " + transaccion + "): use Mensajes en Proceso");
        }
        TFrmEnProceso en_proceso(*g::manifiesto, *g::conocimiento);
        en_proceso.cargo_form();
        ASSERT_EQ(en_proceso.lista->topLevelItemCount(), 1);
        EXPECT_EQ(en_proceso.lista->topLevelItem(0)->text(0), transaccion);
        EXPECT_EQ(en_proceso.lista->topLevelItem(0)->text(3), "M-0001 - 15/03/2024");
        for (const char* t : {"CONOCIMIENTOS_update", "PENDIENTES_insert", "ADEUDOS_DNA_insert"})
            ejecuto(es_postgres() ? QStringLiteral("drop trigger if exists rechazo_%1 on %2")
                                        .arg(t, QString(t).section('_', 0, -2))
                                  : QStringLiteral("drop trigger if exists rechazo_%1").arg(t));
    }
}

// A waybill that owes a number (its save refused, or its message's answer
// lost) is listed with that number, or "respuesta pendiente", out of the
// send whatever is ticked: it is never registered twice.
TEST_P(EnvioDna, UnaGuiaAdeudadaNoSeEnviaDeNuevo)
{
    preparo_certificado();
    preparo_relay();
    guia("A1");
    const int b = guia("B1");
    const int c = guia("C1", [](__conocimiento& x) { x.tipo_registro.clear(); });
    const QString t1 = kCasillaPrueba + "0000000031";
    const QString t2 = kCasillaPrueba + "0000000032";
    adeudo_guia(b, t1, "77", "B1");
    adeudo_guia(c, t2, "", "C1");
    relay->respuesta(kCourier, 200, respuesta({guia_ok("A1", 5)}));

    auto w = ventana();
    EXPECT_EQ(textos_columna(w->lista, 0), QStringList({"A1", "B1", "C1"}));
    EXPECT_EQ(textos_columna(w->lista, 4),
              QStringList({"", "No se envia (Dna: 77, transaccion " + t1 + "): use Mensajes en Proceso",
                           "No se envia (respuesta pendiente, transaccion " + t2 + "): use Mensajes en Proceso"}));
    EXPECT_TRUE(w->en_proceso->isVisible());
    // neither the menu, the boxes nor a click ticks them
    w->MarcarTodos1->trigger();
    QTest::mouseClick(w->chkOk, Qt::LeftButton);
    QTest::mouseClick(w->chkOk, Qt::LeftButton);
    for (const char* n : {"B1", "C1"}) {
        EXPECT_EQ(fila_con(w->lista, n)->checkState(0), Qt::Unchecked) << n;
        EXPECT_FALSE(fila_con(w->lista, n)->flags() & Qt::ItemIsUserCheckable) << n;
        EXPECT_TRUE(w->es_adeudada(fila_con(w->lista, n))) << n;
        EXPECT_EQ(imagen_fila(fila_con(w->lista, n)), 2) << n;
    }
    // ticked by force, still left out
    fila_con(w->lista, "B1")->setCheckState(0, Qt::Checked);
    Mensajes::proximo_texto(kClaveCert);
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    ASSERT_EQ(posts().size(), 1);
    const QByteArray doc = documento(posts().at(0).toObject());
    EXPECT_TRUE(doc.contains("<NumeroGuia>A1</NumeroGuia>"));
    EXPECT_FALSE(doc.contains("<NumeroGuia>B1</NumeroGuia>"));
    EXPECT_FALSE(doc.contains("<NumeroGuia>C1</NumeroGuia>"));
    EXPECT_EQ(leo(b)->estado, 9);
    EXPECT_EQ(leo(c)->estado, 9);
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 2);
}

// A message that went out whole but whose answer did not come back whole
// (the relay stalls past the total time, or closes mid-answer) may have been
// registered by customs: its waybills owe a number, the transaction stays in
// process, the rows say so, and the re-query stores what customs gave.
TEST_P(EnvioDna, UnaRespuestaPerdidaDejaLaTransaccionEnProceso)
{
    preparo_certificado();
    preparo_relay();
    const int tiempo_total = g::SoapDNA->pag->TiempoTotal;
    for (const bool colgado : {true, false}) {
        vacio_guias();
        ejecuto("delete from PENDIENTES");
        const int a = guia("A1");
        const int c = guia("C1", [](__conocimiento& x) { x.tipo_registro.clear(); });
        if (colgado)
            relay->colgar(kCourier);
        else
            relay->corte(kCourier, "<?xml version=\"1.0\"?><RespuestaDAE><Respuestas>", 4000);
        // a short total time where it is what ends the post
        g::SoapDNA->pag->TiempoTotal = colgado ? 2 : tiempo_total;
        relay->olvido_peticiones();
        Mensajes::limpio();
        auto w = ventana();
        w->MarcarTodos1->trigger();
        Mensajes::proximo_texto(kClaveCert);
        QTest::mouseClick(w->enviows, Qt::LeftButton);
        relay->espero_peticiones(1);
        ASSERT_EQ(posts().size(), 1);
        const QString transaccion = valor("select idtransaccion from PENDIENTES");
        ASSERT_FALSE(transaccion.isEmpty());
        const QString fila = fila_con(w->lista, "A1")->text(4);
        EXPECT_TRUE(fila.startsWith("Sin respuesta del relay ")) << fila.toStdString();
        EXPECT_TRUE(fila.endsWith(" - el mensaje pudo llegar a DNA: la transaccion " + transaccion +
                                  " queda en proceso, consultela en Mensajes en Proceso"))
            << fila.toStdString();
        EXPECT_EQ(fila_con(w->lista, "C1")->text(4), fila);
        EXPECT_TRUE(w->en_proceso->isVisible());
        EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA where numero='' or numero is null"), 2);
        EXPECT_EQ(leo(a)->estado, 9);

        // not sent again
        {
            auto otra = ventana();
            EXPECT_EQ(textos_columna(otra->lista, 4),
                      QStringList(2, "No se envia (respuesta pendiente, transaccion " + transaccion +
                                         "): use Mensajes en Proceso"));
        }

        // customs did register them: the re-query stores both numbers, the
        // letterless waybill numbered as the send would have
        relay->respuesta(kCourier, 200, respuesta({guia_ok("A1", 11), guia_ok("C1", 12)}));
        reconsulto(transaccion);
        EXPECT_EQ(posts().size(), 2);
        EXPECT_EQ(leo(a)->NumeroDNA, 11);
        EXPECT_EQ(leo(c)->NumeroDNA, 12);
        EXPECT_EQ(leo(c)->estado, 3);
        EXPECT_EQ(leo(c)->tipo_registro, "");
        EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 0);
        EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
    }
}

// An answer that numbers some waybills but refuses one's number or says
// nothing of another leaves the manifest to send, in the transaction of the
// entry stored; the logs say what was not stored.
TEST_P(EnvioDna, UnaGuiaQueQuedaAEnviarDejaElManifiestoAEnviar)
{
    const struct {
        const char* caso;
        QList<Entrada> entradas;
        QString texto_b;
        int estado_b;
        int estado_manifiesto;
    } casos[] = {
        {"todas numeradas", {guia_ok("A1", 5), guia_ok("B1", 6)}, "Numerado OK - Dna: 6", 3, 3},
        {"numero no valido",
         {guia_ok("A1", 5),
          {"A", "2472", "Conocimiento registrado", "", {{"NUMEROGUIA", "B1"}, {"NUMEROGUIADNA", "abc"}, {"PREFIJOERROR", "G"}}}},
         "Numero DNA no valido: abc", 9, 2},
        {"numero no valido primero",
         {{"A", "2472", "Conocimiento registrado", "", {{"NUMEROGUIA", "B1"}, {"NUMEROGUIADNA", "-3"}, {"PREFIJOERROR", "G"}}},
          guia_ok("A1", 5)},
         "Numero DNA no valido: -3", 9, 2},
        {"sin respuesta", {guia_ok("A1", 5)}, "Sin respuesta de DNA para esta guia", 9, 2},
        // the error comes after the entry that left the manifest to send:
        // nothing is left to send once it is stored
        {"con errores despues",
         {guia_ok("A1", 5), {"S", "1234", "Consignatario invalido", "", {{"NUMEROGUIA", "B1"}, {"PREFIJOERROR", "G"}}}},
         "Con Errores: Consignatario invalido", 4, 3},
    };
    int nro = 40;
    for (const auto& c : casos) {
        vacio_guias();
        ejecuto("update MANIFIESTOS set estado=2 where id=" + QString::number(id_manif));
        const int a = guia("A1");
        const int b = guia("B1");
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2) << c.caso;
        auto w = ventana();
        w->proceso_respuesta_ws(texto_respuesta(c.entradas), ++nro, kCasillaPrueba + "0000000099", w->lista);

        EXPECT_EQ(leo(a)->estado, 3) << c.caso;
        EXPECT_EQ(leo(a)->NumeroDNA, 5) << c.caso;
        EXPECT_EQ(fila_con(w->lista, "B1")->text(4), c.texto_b) << c.caso;
        EXPECT_EQ(leo(b)->estado, c.estado_b) << c.caso;
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), c.estado_manifiesto)
            << c.caso;
        // nothing was lost: no transaction to ask for again
        EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0) << c.caso;
        EXPECT_FALSE(w->en_proceso->isVisible()) << c.caso;
        if (c.texto_b.startsWith("Numero DNA no valido")) {
            EXPECT_TRUE(w->log.contains("B1 - Conocimiento registrado |  - " + c.texto_b))
                << c.caso << " " << w->log.join(" | ").toStdString();
            EXPECT_EQ(g::Courier_Log_Resp->agrego("B1")->Lista->get_item(0)->Desc,
                      "Conocimiento registrado - " + c.texto_b)
                << c.caso;
        }
        EXPECT_TRUE(w->log.contains("A1 - Conocimiento registrado | ")) << c.caso;
    }
}

TEST_P(EnvioDna, UnManifiestoQueNoSeGrabaLoDiceEnLaFila)
{
    rechazo_en("MANIFIESTOS", "update", "old.id = " + QString::number(id_manif));
    // the waybill's change and its manifest's are stored together or not at
    // all: a number not stored stays in process
    const struct {
        const char* caso;
        std::function<void(__conocimiento&)> guia;
        Entrada entrada;
        QString texto;
    } casos[] = {
        {"alta", {}, guia_ok("W", 9), "No se pudo guardar la respuesta en el manifiesto - Numero DNA sin guardar: 9"},
        {"pendiente", {}, {"A", "2471", "Pendiente", "", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "G"}}},
         "No se pudo guardar la respuesta en el manifiesto"},
        // an answer that changes neither the waybill nor its manifest (still
        // to send) writes neither: nothing fails
        {"otra operacion", [](__conocimiento& c) { c.operacion = "X"; }, guia_ok("W", 9), {}},
        {"aceptacion del manifiesto", {}, guia_ok("W", 0, "M"), "No se pudo guardar la respuesta en el manifiesto"},
    };
    int nro = 3;
    for (const auto& c : casos) {
        vacio_guias();
        ejecuto("delete from PENDIENTES");
        const int id = guia("W", c.guia);
        Mensajes::limpio();
        auto w = ventana();
        w->proceso_respuesta_ws(texto_respuesta({c.entrada}), ++nro, "x", w->lista);
        const bool falla = !c.texto.isEmpty();
        if (falla) {
            EXPECT_EQ(fila_con(w->lista, "W")->text(4), c.texto) << c.caso;
        }
        EXPECT_EQ(leo(id)->estado, 9) << c.caso;
        EXPECT_FALSE(leo(id)->Numerado) << c.caso;
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2) << c.caso;
        EXPECT_EQ(entero("select numerado from MANIFIESTOS where id=" + QString::number(id_manif)), 0) << c.caso;
        EXPECT_EQ(Mensajes::textos().join("\n").contains("Error al salvar el manifiesto"), falla) << c.caso;
        EXPECT_EQ(valor("select idtransaccion from PENDIENTES"), falla ? "x" : "") << c.caso;
    }
}

TEST_P(EnvioDna, AceptacionDelManifiesto)
{
    const int id = guia("W");
    for (const int estado_guia : {3, 9}) {
        for (const char* operacion : {"A", "B"}) {
            ejecuto(QStringLiteral("update MANIFIESTOS set estado=2, numerado=%1, operacion='%2' where id=%3")
                        .arg(QLatin1String(operacion) == "B" ? 1 : 0)
                        .arg(QLatin1String(operacion))
                        .arg(id_manif));
            ejecuto(QStringLiteral("update CONOCIMIENTOS set estado=9 where id=%1").arg(id));
            auto w = ventana();
            // listed to send; no longer to send when the answer comes
            ejecuto(QStringLiteral("update CONOCIMIENTOS set estado=%1 where id=%2").arg(estado_guia).arg(id));
            w->proceso_respuesta_ws(texto_respuesta({guia_ok("W", 0, "M")}), 5, "x", w->lista);
            const bool baja = QLatin1String(operacion) == "B";
            EXPECT_EQ(valor("select operacion from MANIFIESTOS where id=" + QString::number(id_manif)), baja ? "A" : "M");
            // a waybill still to send keeps the manifest to send
            EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)),
                      estado_guia == 9 ? 2 : baja ? 0 : 3)
                << operacion << estado_guia;
            EXPECT_EQ(entero("select numerado from MANIFIESTOS where id=" + QString::number(id_manif)), baja ? 0 : 1);
        }
    }
}

TEST_P(EnvioDna, PagosYMercaderiasSeAlternanYLosQueNoEstanNoSeTocan)
{
    const int id = guia("W", [](__conocimiento& c) {
        __pago* p = c.pagos->add();
        p->formaDePago = "C";
        p->emisor = "VISA";
        p->tarjeta = "1234";
        p->estado = 9;
        __pago* q = c.pagos->add();
        q->formaDePago = "D";
        q->emisor = "MAST";
        q->tarjeta = "9999";
        q->numerado = true;
        q->estado = 9;
        __mercaderia* m = c.mercaderias->add();
        m->tipoDeMercaderia = "ROPA";
        m->descripcion = "Camisas";
        m->estado = 9;
    });
    auto tarjeta = [](const QString& tipo, const QString& emisor, const QString& digitos) {
        return Entrada{"A", "2472", "Pago", "", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "P"}, {"TIPOTARJETA", tipo},
                                                 {"EMISORTARJETA", emisor}, {"ULTIMOSDIGITOSTARJETA", digitos}}};
    };
    auto w = ventana();
    w->proceso_respuesta_ws(
        texto_respuesta({tarjeta("C", "VISA", "1234"), tarjeta("D", "MAST", "9999"), tarjeta("O", "AMEX", "0000"),
                         {"A", "2472", "Merca", "", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "D"}, {"TIPOMERCADERIA", "ROPA"}}},
                         {"A", "2472", "Merca", "", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "D"}, {"TIPOMERCADERIA", "AUTO"}}}}),
        3, "x", w->lista);
    const auto c = leo(id);
    ASSERT_EQ(c->pagos->count(), 2);
    EXPECT_TRUE(c->pagos->get_item(0)->numerado);
    EXPECT_EQ(c->pagos->get_item(0)->estado, 3);
    EXPECT_FALSE(c->pagos->get_item(1)->numerado);
    EXPECT_EQ(c->pagos->get_item(1)->estado, 0);
    ASSERT_EQ(c->mercaderias->count(), 1);
    EXPECT_TRUE(c->mercaderias->get_item(0)->numerado);
    EXPECT_EQ(c->mercaderias->get_item(0)->estado, 3);
    EXPECT_EQ(c->estado, 9);
}

TEST_P(EnvioDna, CadaEntradaSeLeeConSusPropiasReferencias)
{
    const int w1 = guia("W1");
    const int w2 = guia("W2", [](__conocimiento& c) {
        __pago* p = c.pagos->add();
        p->formaDePago = "C";
        p->emisor = "VISA";
        p->tarjeta = "1234";
        p->estado = 9;
    });
    auto w = ventana();
    // the second entry names no waybill, the third no prefix, the fourth only
    // a waybill: none of them may fall on the waybill of the entry before
    w->proceso_respuesta_ws(texto_respuesta({
                                {"S", "1234", "Error", "", {{"NUMEROGUIA", "W1"}, {"PREFIJOERROR", "G"}}},
                                {"S", "1235", "", "Sin guia", {{"PREFIJOERROR", "G"}}},
                                {"A", "2472", "Sin prefijo", "", {{"NUMEROGUIA", "W2"}, {"NUMEROGUIADNA", "5"}}},
                                {"A", "2472", "Pago", "", {{"NUMEROGUIA", "W2"}, {"PREFIJOERROR", "P"}}},
                            }),
                            8, "x", w->lista);
    EXPECT_EQ(leo(w1)->estado, 4);
    EXPECT_EQ(entero("select count(*) from ERRORES"), 1);
    const auto c2 = leo(w2);
    EXPECT_EQ(c2->estado, 9);
    EXPECT_FALSE(c2->Numerado);
    EXPECT_FALSE(c2->pagos->get_item(0)->numerado);
    EXPECT_EQ(w->log.size(), 4);
    EXPECT_EQ(w->log.at(1), " -  | Sin guia");
}

TEST_P(EnvioDna, ErroresRegistradosYCodigosAprendidos)
{
    const int id = guia("W");
    const int otra = guia("V");
    ejecuto("insert into ERRORES (id,tipo,error,texto,mensaje,tipo_err) values (" + QString::number(id) +
            ",'G',1,'viejo',4,'S')");
    ejecuto("insert into ERRORES (id,tipo,error,texto,mensaje,tipo_err) values (" + QString::number(id_manif) +
            ",'M',1,'viejo',4,'S')");
    ejecuto("insert into ERRORES (id,tipo,error,texto,mensaje,tipo_err) values (" + QString::number(otra) +
            ",'G',1,'de otra guia',4,'S')");
    ejecuto("insert into DUA00047 (codigo,nombre,tranca) values (2001,'Ya conocido','X')");
    auto w = ventana();
    w->proceso_respuesta_ws(
        texto_respuesta({{"S", "2001", "Fecha invalida", "Corrija la fecha", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "G"}}},
                         {"S", "3002", "Peso & bultos <mal>", "Revise el peso", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "G"}}}}),
        5, "x", w->lista);
    EXPECT_EQ(leo(id)->estado, 4);
    EXPECT_EQ(entero("select count(*) from ERRORES where id=" + QString::number(id) + " and tipo='G'"), 2);
    EXPECT_EQ(entero("select count(*) from ERRORES where mensaje=4 and tipo='G'"), 1); // the other waybill's
    EXPECT_EQ(entero("select count(*) from ERRORES where tipo='M'"), 0);
    EXPECT_EQ(valor("select texto from ERRORES where error=3002"), "Revise el peso");
    EXPECT_EQ(valor("select tipo_err from ERRORES where error=3002"), "S");
    EXPECT_EQ(entero("select mensaje from ERRORES where error=3002"), 5);
    EXPECT_EQ(valor("select nombre from DUA00047 where codigo=2001"), "Ya conocido");
    EXPECT_EQ(valor("select nombre from DUA00047 where codigo=3002"), "Peso & bultos <mal>");
    EXPECT_EQ(valor("select tranca from DUA00047 where codigo=3002"), "E");
    ASSERT_EQ(g::Courier_Log_Resp->Count(), 1);
    EXPECT_EQ(g::Courier_Log_Resp->get_item(0)->Lista->Count(), 2);

    // "Listado de Errores" of the waybill, and its spreadsheet
    Tlista_err lista;
    g::errores->cargo_lista("G", id, lista.lista);
    lista.muestro_imagenes();
    EXPECT_EQ(lista.windowTitle(), "Listado de Errores");
    ASSERT_EQ(lista.lista->topLevelItemCount(), 2);
    EXPECT_EQ(lista.lista->topLevelItem(0)->text(2), "Corrija la fecha");
    EXPECT_EQ(lista.lista->topLevelItem(0)->toolTip(2), "Corrija la fecha");
    EXPECT_FALSE(lista.lista->topLevelItem(0)->icon(0).isNull());
    limpio_archivos_abiertos();
    QTest::mouseClick(lista.Excel, Qt::LeftButton);
    EXPECT_EQ(archivos_abiertos().size(), 1);
}

TEST_P(EnvioDna, MensajeEnProcesoQuedaEnPendientes)
{
    const int id = guia("W");
    auto w = ventana();
    const QString transaccion = kCasillaPrueba + "0000000042";
    w->proceso_respuesta_ws(texto_respuesta({{"A", "DD13", "Mensaje en proceso", "Consulte luego", {}}}), 42,
                            transaccion, w->lista);
    EXPECT_TRUE(w->en_proceso->isVisible());
    EXPECT_EQ(w->en_proceso->text(), "Mensaje en Proceso. Consulte mas tarde");
    EXPECT_EQ(valor("select idtransaccion from PENDIENTES"), transaccion);
    EXPECT_EQ(entero("select manifiesto from PENDIENTES"), id_manif);
    EXPECT_EQ(leo(id)->estado, 9);
    EXPECT_EQ(fila_con(w->lista, "W")->text(4), "Mensaje en Proceso");
    // customs may number W in that message: W waits for its answer
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA where documento=" + QString::number(id)), 1);
    auto otra = ventana();
    EXPECT_EQ(fila_con(otra->lista, "W")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(fila_con(otra->lista, "W")->text(4),
              "No se envia (respuesta pendiente, transaccion " + transaccion + "): use Mensajes en Proceso");
}

TEST_P(EnvioDna, UnaEntradaConDescripcionSinFilaCortaLaRespuestaMenosLosNumeros)
{
    // After a numbered A1, an entry that matches no row of the message: with a
    // description it ends the answer (C1's error not read, no answers file)
    // but for the numbers after it (B1 stored; D1, a waybill of the manifest
    // this message did not carry, owed its number); without one, or when it
    // is a number itself (Z9's, told to the user), it is passed over.
    const struct {
        const char* caso;
        Entrada entrada;
        bool corta;
    } casos[] = {
        {"mensaje rechazado", {"S", "9", "Firma invalida", "", {}}, true},
        {"guia que no se envio", {"S", "9", "Guia desconocida", "", {{"NUMEROGUIA", "Z9"}, {"PREFIJOERROR", "G"}}}, true},
        {"aceptacion de otra guia", guia_ok("Z9", 4), false},
        {"sin descripcion", {"S", "9", "", "Ayuda", {{"NUMEROGUIA", "Z9"}, {"PREFIJOERROR", "G"}}}, false},
        {"sin descripcion ni guia", {"A", "7", "", "", {}}, false},
    };
    int nro = 3;
    for (const auto& c : casos) {
        vacio_guias();
        ejecuto("delete from ADEUDOS_DNA");
        ejecuto("delete from PENDIENTES");
        const int a = guia("A1");
        const int b = guia("B1");
        const int cc = guia("C1");
        const int d = guia("D1", [](__conocimiento& x) { x.estado = 4; });
        const QString carpeta = carpeta_vacia("rechazo");
        configuro([&](__configuracion& x) {
            x.salvar_resp = true;
            x.dir_resp = carpeta;
        });
        Mensajes::limpio();
        auto w = ventana();
        const Entrada error_c1{"S", "1234", "Consignatario invalido", "", {{"NUMEROGUIA", "C1"}, {"PREFIJOERROR", "G"}}};
        w->proceso_respuesta_ws(texto_respuesta({guia_ok("A1", 7), c.entrada, error_c1, guia_ok("B1", 8), guia_ok("D1", 9)}),
                                ++nro, "RESPUESTA", w->lista);
        EXPECT_EQ(leo(a)->estado, 3) << c.caso;
        EXPECT_EQ(leo(b)->estado, 3) << c.caso;
        EXPECT_EQ(leo(b)->NumeroDNA, 8) << c.caso;
        EXPECT_EQ(fila_con(w->lista, "B1")->text(4), "Numerado OK - Dna: 8") << c.caso;
        EXPECT_EQ(leo(cc)->estado, c.corta ? 9 : 4) << c.caso;
        EXPECT_EQ(fila_con(w->lista, "C1")->text(4),
                  c.corta ? "Mensaje rechazado por DNA: " + c.entrada.descripcion
                          : QString("Con Errores: Consignatario invalido"))
            << c.caso;
        // D1 was not in the message: its number is owed to it, asked for again
        EXPECT_EQ(leo(d)->NumeroDNA, 0) << c.caso;
        EXPECT_EQ(valor("select numero from ADEUDOS_DNA where documento=" + QString::number(d)), "9") << c.caso;
        EXPECT_EQ(valor("select idtransaccion from PENDIENTES"), "RESPUESTA") << c.caso;
        EXPECT_TRUE(Mensajes::textos().contains("No se pudo guardar la respuesta de DNA en las guias D1 (Dna: 9): la "
                                                "transaccion RESPUESTA queda en proceso para volver a consultarla."))
            << c.caso << Mensajes::textos().join(" | ").toStdString();
        EXPECT_EQ(w->log.size(), c.corta ? 4 : 5) << c.caso;
        EXPECT_EQ(QFile::exists(carpeta + "/RESPUESTA.xml"), !c.corta) << c.caso;
    }
}

TEST_P(EnvioDna, RespuestaQueNoEsXml)
{
    const int id = guia("W");
    auto w = ventana();
    for (const QString& r : {QString("<html><body>Error 502</body>"), QString(), QString("<a><b/></a>")}) {
        w->log.clear();
        w->proceso_respuesta_ws(r, 3, "x", w->lista);
        // what reached the relay may have reached customs: in process
        const QString texto = QString(r.startsWith("<a>") ? "La respuesta de DNA no trae Respuestas"
                                                          : "No se recibio respuesta desde DNA") +
                              " - el mensaje pudo llegar a DNA: la transaccion x queda en proceso, consultela en "
                              "Mensajes en Proceso";
        EXPECT_EQ(fila_con(w->lista, "W")->text(4), texto);
        EXPECT_EQ(w->log, QStringList("W - " + texto));
        EXPECT_EQ(leo(id)->estado, 9);
        EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, id)->idTransaccion, "x");
    }
}

// Customs' texts are shown and stored as they read: a direction override
// ("rechazada \u202Eadazahcer" reads "rechazada rechazada"), an invisible
// character or an isolate is written as its code in the rows, the window's
// log, "Log de Respuestas", the errors table and the codes learned.
TEST_P(EnvioDna, LosTextosDeLaRespuestaSeMuestranYGuardanComoSon)
{
    const int id = guia("W");
    guia("V");
    auto w = ventana();
    const QString descripcion = QString::fromUtf8("rechazada \u202Eadazahcer");
    const QString ayuda = QString::fromUtf8("revise\u200B el \u2066peso\u2069");
    w->log.clear();
    w->proceso_respuesta_ws(texto_respuesta({{"S", "3003", descripcion, ayuda, {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "G"}}},
                                             {"E", "99", QString::fromUtf8("mensaje \u202Eodazahcer"), "", {}}}),
                            5, "x", w->lista);
    const QString desc_vista = "rechazada <U+202E>adazahcer";
    const QString ayuda_vista = "revise<U+200B> el <U+2066>peso<U+2069>";
    EXPECT_EQ(fila_con(w->lista, "W")->text(colEnvioRespuesta), texto_con_errores(desc_vista));
    EXPECT_EQ(fila_con(w->lista, "V")->text(colEnvioRespuesta),
              QLatin1String(TEXTO_MENSAJE_RECHAZADO) + "mensaje <U+202E>odazahcer");
    const QStringList lineas{"W - " + desc_vista + " | " + ayuda_vista, " - mensaje <U+202E>odazahcer | "};
    EXPECT_EQ(w->log, lineas);
    EXPECT_EQ(leo(id)->estado, 4);
    EXPECT_EQ(valor("select texto from ERRORES where error=3003"), ayuda_vista);
    EXPECT_EQ(valor("select nombre from DUA00047 where codigo=3003"), desc_vista);
    ASSERT_EQ(g::Courier_Log_Resp->Count(), 1);
    EXPECT_EQ(g::Courier_Log_Resp->get_item(0)->Lista->get_item(0)->Desc, desc_vista);
    RespondoVentana log("frmErrores", [&](QDialog* d) {
        auto* l = d->findChild<QTreeWidget*>("lista");
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(textos_columna(l), lineas);
    });
    QTest::mouseClick(w->btnLogResp, Qt::LeftButton);
}

// An answer of more entries than its message's documents can be answered
// with (empty ones, by the thousand) is no answer: every waybill of the
// message stays owed for the re-query, as when no answer came, with one line
// of the log each. Below that, an entry with nothing in it is left out of
// the log.
TEST_P(EnvioDna, UnaRespuestaDeMasEntradasQueGuiasNoEsRespuesta)
{
    const int w_id = guia("W");
    const int v_id = guia("V");
    const int z_id = guia("Z");
    auto w = ventana();

    // a few empty entries beside a real one: the log has the real one only
    w->log.clear();
    const QString respuesta = texto_respuesta({guia_ok("Z", 77)});
    w->proceso_respuesta_ws(QString(respuesta).replace("<Respuestas>", "<Respuestas>" + QStringLiteral("<Respuesta/>").repeated(3)),
                            4, "y", w->lista, {fila_con(w->lista, "Z")});
    EXPECT_EQ(w->log, QStringList{"Z - Conocimiento registrado | "});
    EXPECT_EQ(leo(z_id)->NumeroDNA, 77);

    w->log.clear();
    const QString vacias = QStringLiteral("<Respuesta/>").repeated(5000);
    w->proceso_respuesta_ws("<RespuestaDAE><Respuestas>" + vacias + "</Respuestas></RespuestaDAE>", 3, "x", w->lista,
                            {fila_con(w->lista, "W"), fila_con(w->lista, "V")});
    const QString texto = QString::fromUtf8("La respuesta de DNA trae 5000 entradas para un mensaje de 2 documentos, más de las "
                                            "150 que puede tener: no se toma como respuesta - el mensaje pudo llegar a "
                                            "DNA: la transaccion x queda en proceso, consultela en Mensajes en Proceso");
    EXPECT_EQ(fila_con(w->lista, "W")->text(colEnvioRespuesta), texto);
    EXPECT_EQ(w->log, (QStringList{"W - " + texto, "V - " + texto}));
    for (const int id : {w_id, v_id}) {
        EXPECT_EQ(leo(id)->estado, 9);
        ASSERT_TRUE(doy_adeudo(TTipoAdeudo::guia, id).has_value());
        EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, id)->idTransaccion, "x");
    }
    EXPECT_TRUE(w->en_proceso->isVisibleTo(w.get()));
}

TEST_P(EnvioDna, ArchivoDeRespuestas)
{
    guia("W");
    guia("V");
    const QString carpeta = carpeta_prueba() + "/respuestas";
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    configuro([&](__configuracion& c) {
        c.salvar_resp = true;
        c.dir_resp = carpeta;
    });
    auto w = ventana();
    w->proceso_respuesta_ws(texto_respuesta({{"S", "12", "Descripción <mala> & otra", "Ayuda", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "G"}}},
                                             guia_ok("V", 4),
                                             {"S", "13", "Segunda", "", {{"NUMEROGUIA", "W"}, {"PREFIJOERROR", "G"}}}}),
                            3, "AB120000000003", w->lista);
    const QByteArray esperado = a_win1252(QStringList{"<xml>", "<Conocimientos>",
                                                      "<Conocimiento NUM=\"1\">", "<Numero>W</Numero>", "<Respuestas>",
                                                      "<Respuesta NUM=\"1\">",
                                                      "<Tipo>S</Tipo>", "<Codigo>12</Codigo>",
                                                      "<Descripcion>Descripción &lt;mala&gt; &amp; otra</Descripcion>",
                                                      "<Ayuda>Ayuda</Ayuda>", "</Respuesta>",
                                                      "<Respuesta NUM=\"2\">",
                                                      "<Tipo>S</Tipo>", "<Codigo>13</Codigo>",
                                                      "<Descripcion>Segunda</Descripcion>",
                                                      "<Ayuda></Ayuda>", "</Respuesta>",
                                                      "</Respuestas>", "</Conocimiento>",
                                                      "<Conocimiento NUM=\"2\">", "<Numero>V</Numero>", "<Respuestas>",
                                                      "<Respuesta NUM=\"1\">",
                                                      "<Tipo>A</Tipo>", "<Codigo>2472</Codigo>",
                                                      "<Descripcion>Conocimiento registrado</Descripcion>",
                                                      "<Ayuda></Ayuda>", "</Respuesta>",
                                                      "</Respuestas>", "</Conocimiento>",
                                                      "</Conocimientos>", "</xml>", ""}
                                              .join("\r\n"));
    EXPECT_EQ(leo_archivo(carpeta + "/AB120000000003.xml"), esperado);
    EXPECT_TRUE(Mensajes::textos().isEmpty());

    // a folder that is not there: said, nothing written, the records stored
    const QString falta = carpeta_prueba() + "/no/existe";
    configuro([&](__configuracion& c) { c.dir_resp = falta; });
    const int id = guia("X");
    auto w2 = ventana();
    w2->proceso_respuesta_ws(texto_respuesta({guia_ok("X", 77)}), 4, "AB120000000004", w2->lista);
    EXPECT_EQ(Mensajes::textos(), QStringList("Se definio salvar respuesta pero directorio \"" + falta + "\" no existe"));
    EXPECT_EQ(leo(id)->NumeroDNA, 77);
    EXPECT_FALSE(QFile::exists(falta + "/AB120000000004.xml"));
}

TEST(CourierLogResp, AgregoDevuelveElItemDeLaGuia)
{
    __Courier_Log_Resp log;
    __Cou_Log* a = log.agrego("A");
    EXPECT_EQ(log.Count(), 1);
    EXPECT_EQ(a->Lista->Count(), 0);
    EXPECT_EQ(log.agrego("A"), a);
    __Cou_Log* b = log.agrego("B");
    EXPECT_NE(b, a);
    __Cou_Log* a2 = log.add();
    a2->Conocimiento = "A";
    EXPECT_EQ(log.agrego("A"), a2); // the last of the equal ones
    EXPECT_EQ(log.Count(), 3);
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
}

// A rejection of megabytes (under the answer's ceiling) is shown as its first
// few hundred characters and its length, in the rows and in "Log de
// Respuestas"; the answers file keeps it whole.
TEST_P(EnvioDna, UnRechazoDeMegabytesSeMuestraCortoYSeGuardaEntero)
{
    guia("A1");
    guia("B1");
    const QString carpeta = carpeta_prueba() + "/respuestas_largas";
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    configuro([&](__configuracion& c) {
        c.salvar_resp = true;
        c.dir_resp = carpeta;
    });
    const QString largo = "Rechazo " + QString(7 * 1024 * 1024, 'x');
    // what a text of `n` characters ends in once it is cut
    auto cuantos = [](qsizetype n) { return QStringLiteral("(%1 caracteres)").arg(numero_con_miles(double(n), 0)); };
    auto w = ventana();
    w->proceso_respuesta_ws(texto_respuesta({{"S", "12", largo, "", {{"NUMEROGUIA", "A1"}, {"PREFIJOERROR", "G"}}}}), 3,
                            "AB120000000003", w->lista);
    QFile f(carpeta + "/AB120000000003.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(a_win1252("<Descripcion>" + largo + "</Descripcion>")));
    RespondoVentana log("frmErrores", [&](QDialog* d) {
        auto* l = d->findChild<QTreeWidget*>("lista");
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->topLevelItemCount(), 1);
        const QString linea = l->topLevelItem(0)->text(0);
        EXPECT_TRUE(linea.startsWith("A1 - Rechazo xxx")) << linea.left(80).toStdString();
        EXPECT_LT(linea.size(), 600);
        // the line is the waybill, the description and the help
        EXPECT_TRUE(linea.contains(cuantos(largo.size() + 8))) << linea.right(80).toStdString();
    });
    QTest::mouseClick(w->btnLogResp, Qt::LeftButton);

    // the message refused whole: every row not yet answered says why, briefly
    for (const char* g : {"A1", "B1"}) {
        QTreeWidgetItem* f = fila_con(w->lista, g);
        ASSERT_NE(f, nullptr) << g;
        f->setText(colEnvioRespuesta, QString());
    }
    w->proceso_respuesta_ws(texto_respuesta({{"E", "99", largo, "", {}}}), 4, "AB120000000004", w->lista);
    for (const char* g : {"A1", "B1"}) {
        const QString t = fila_con(w->lista, g)->text(colEnvioRespuesta);
        EXPECT_LT(t.size(), 600) << g;
        EXPECT_TRUE(t.startsWith(TEXTO_MENSAJE_RECHAZADO)) << g;
        EXPECT_TRUE(t.contains(cuantos(qsizetype(sizeof TEXTO_MENSAJE_RECHAZADO) - 1 + largo.size())))
            << g << ": " << t.right(80).toStdString();
    }
}

TEST_P(EnvioDna, ExcelDeLaListaEnLaCarpetaDeExportacion)
{
    guia("G001");
    const QString carpeta = carpeta_prueba() + "/excel";
    QDir(carpeta).removeRecursively();
    configuro([&](__configuracion& c) { c.dirExpoExcel = carpeta; });
    auto w = ventana();
    Mensajes::proxima_respuesta(true);
    w->Excel1->trigger();
    EXPECT_TRUE(Mensajes::textos().contains("¿Quiere abrir el archivo salvado?"));
    const QStringList archivos = QDir(carpeta).entryList({"Respuesta*.xlsx"}, QDir::Files);
    ASSERT_EQ(archivos.size(), 1);
    EXPECT_TRUE(QRegularExpression("^Respuesta\\d{8}_\\d{6}\\.xlsx$").match(archivos.at(0)).hasMatch());
    ASSERT_EQ(archivos_abiertos().size(), 1);
    EXPECT_TRUE(archivos_abiertos().at(0).endsWith(archivos.at(0)));
}

TEST_P(EnvioDna, ConElInterruptorDeDepuracionGuardaElMensajeYPuedeDetenerse)
{
    preparo_certificado();
    preparo_relay();
    const int id = guia("G001");
    // a switch in the shared temporary folder, which any local user can
    // write, is not this user's switch
    const QString temporal = carpeta_vacia("temporal");
    const QByteArray antes = qgetenv("TEMP");
    qputenv("TEMP", temporal.toLocal8Bit());
    QFile(temporal + "/ws.dat").open(QIODevice::WriteOnly);
    EXPECT_FALSE(archivo_depuracion_envio().startsWith(temporal));
    {
        auto w = ventana();
        Mensajes::proximo_texto(kClaveCert);
        QTest::mouseClick(w->enviows, Qt::LeftButton);
        EXPECT_EQ(posts().size(), 1);
        EXPECT_FALSE(Mensajes::textos().contains("Se salvo el archivo de envio ¿Quiere detener el proceso?"));
        relay->olvido_peticiones();
    }

    // the switch in the user's own folder
    const QString carpeta = carpeta_depuracion_envio();
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    QFile(archivo_depuracion_envio()).open(QIODevice::WriteOnly);
    auto w = ventana();
    Mensajes::proxima_respuesta(true); // stop
    QTest::mouseClick(w->enviows, Qt::LeftButton);
    qputenv("TEMP", antes);
    const QByteArray enviado = leo_archivo(carpeta + "/Envio1.xml");
    QDir(carpeta).removeRecursively();

    EXPECT_TRUE(Mensajes::textos().contains("Se salvo el archivo de envio ¿Quiere detener el proceso?"));
    EXPECT_TRUE(verifico_con_xmlsec1(enviado, titular.certificado, fabrica->autoridad()).ok());
    EXPECT_EQ(QDir(temporal).entryList(QDir::Files), QStringList("ws.dat"));
    EXPECT_EQ(posts().size(), 0);
    EXPECT_EQ(leo(id)->estado, 9);
    EXPECT_NE(w->texto_estado(), "Proceso finalizado");
}

// ---------------------------------------------------------------- a send that failed

// A send that failed never looks like one that worked: the window ends on the
// counts, the first cause and where to mend it, without the full bar or the
// mark of a waybill ready to go; "Cancelar" stops a relay that never answers
// at once; and the failure is still in the window and in "Log de Respuestas"
// when the window opens again.
TEST_P(EnvioDna, UnEnvioFallidoTerminaDiciendoloYQuedaEnElLog)
{
    preparo_certificado();
    const QString relay_ = QStringLiteral("Revise Configuracion > Envios a DNA > Servidor");
    const struct Caso {
        const char* nombre;
        std::function<void()> preparo;
        QString conteo;
        QString causa; // the row's text and the summary's cause begin so
        QString donde;
        bool cancelo = false;
        bool llega_al_relay = false;
    } casos[] = {
        {"puerto cerrado", [] { grabo_valor_programa("HOST_RELAY", QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado())); },
         "0 numeradas, 2 sin enviar.", "Sin respuesta del relay 127.0.0.1:", relay_},
        {"relay que no responde, cancelado",
         [this] {
             preparo_relay();
             relay->colgar(kCourier);
         },
         "0 numeradas, 2 pendientes de respuesta (pudieron llegar a DNA).",
         "Envio cancelado por el usuario esperando la respuesta del relay 127.0.0.1:",
         "Consulte la transaccion en Mensajes en Proceso", true, true},
        {"relay que responde 500",
         [this] {
             preparo_relay();
             relay->respuesta(kCourier, 500, "<html><body>Internal Server Error</body></html>",
                                {{"Content-Type", "text/html"}});
         },
         "0 numeradas, 2 pendientes de respuesta (pudieron llegar a DNA).", "El relay 127.0.0.1:",
         "El relay fallo: reintente mas tarde; si sigue, revise Configuracion > Envios a DNA > Servidor", false, true},
        {"certificado del relay rechazado",
         [this] {
             preparo_relay();
             grabo_valor_programa("CA_FILE", QString());
             delete g::SoapDNA;
             g::SoapDNA = new TSoapDNA();
         },
         "0 numeradas, 2 sin enviar.", "Sin respuesta del relay 127.0.0.1:", relay_ + " y Autoridades (CA)"},
    };
    int k = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ++k;
        // a manifest of its own: what one case leaves owed or unsent is not
        // sent by the next
        id_manif = manifiesto(QStringLiteral("M-F%1").arg(k));
        const QList<int> ids{guia(QStringLiteral("F%1-1").arg(k)), guia(QStringLiteral("F%1-2").arg(k))};
        relay.reset();
        c.preparo();

        auto w = ventana();
        ASSERT_EQ(w->lista->topLevelItemCount(), 2);
        bool apagada = false;
        QElapsedTimer reloj;
        std::optional<CuandoSuceda> cancelo;
        if (c.cancelo)
            cancelo.emplace([&] { return !posts().isEmpty(); },
                            [&] {
                                // while the post waits only "Cancelar" is alive
                                apagada = !w->lista->isEnabled() && !w->agrupa->isEnabled() && w->BitBtn2->isEnabled();
                                reloj.start();
                                QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
                            },
                            "el post del envio en el relay");
        // the key's password is asked the first time only
        if (k == 1)
            Mensajes::proximo_texto(kClaveCert);
        QTest::mouseClick(w->enviows, Qt::LeftButton);
        if (c.cancelo) {
            EXPECT_TRUE(apagada);
            // at once, not when the relay's time-out ran out
            EXPECT_LT(reloj.elapsed(), 1000 * g::SoapDNA->pag->TiempoSinDatos);
            EXPECT_TRUE(w->isVisible()); // the click stopped the send, it did not close the window
            EXPECT_TRUE(w->lista->isEnabled());
        }
        if (relay)
            EXPECT_EQ(posts().size(), c.llega_al_relay ? 1 : 0);

        // the end says it all, the status as the label under the list
        const QString fin = w->fin_envio->text();
        EXPECT_EQ(w->texto_estado(), "Envio con fallas (2 guias): " + c.conteo);
        EXPECT_TRUE(fin.startsWith("Envio con fallas (2 guias): " + c.conteo + " Causa: " + c.causa)) << fin.toStdString();
        EXPECT_TRUE(fin.endsWith(c.donde + ".")) << fin.toStdString();
        EXPECT_EQ(fin.count("Configuracion > Envios a DNA > Servidor"), c.donde.contains("Servidor") ? 1 : 0)
            << "where to mend it, once: " << fin.toStdString();
        EXPECT_FALSE(fin.contains("Proceso finalizado"));
        EXPECT_FALSE(fin.contains(HOST_RELAY_DEFECTO));
        EXPECT_TRUE(w->fin_envio->isVisible());
        EXPECT_LT(w->bar->value(), w->bar->maximum());
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem* f = w->lista->topLevelItem(i);
            EXPECT_TRUE(f->text(4).startsWith(c.causa)) << f->text(4).toStdString();
            EXPECT_NE(imagen_fila(f), 0) << "the mark of a waybill ready to go";
        }
        // what was not sent can go again; what may have reached customs is owed
        for (int id : ids)
            EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, id).has_value(), c.llega_al_relay);
        ASSERT_FALSE(w->log.isEmpty());
        EXPECT_TRUE(w->log.last().endsWith(" - " + fin)) << w->log.last().toStdString();

        // opened again, the window and its "Log de Respuestas" still tell it
        auto otra = ventana();
        EXPECT_TRUE(otra->fin_envio->isVisible());
        EXPECT_EQ(otra->fin_envio->text(), "Ultimo envio: " + fin);
        QStringList mostradas;
        {
            RespondoVentana registro("frmErrores", [&](QDialog* v) {
                auto* l = v->findChild<QTreeWidget*>("lista");
                ASSERT_NE(l, nullptr);
                mostradas = textos_columna(l, 0);
            });
            QTest::mouseClick(otra->btnLogResp, Qt::LeftButton);
        }
        ASSERT_EQ(mostradas.size(), 3);
        EXPECT_TRUE(mostradas.at(0).contains(QStringLiteral(" - F%1-1 - ").arg(k) + c.causa)) << mostradas.at(0).toStdString();
        EXPECT_TRUE(mostradas.at(2).endsWith(" - " + fin)) << mostradas.at(2).toStdString();
    }
}

// ---------------------------------------------------------------- each row's end

// A send whose answer numbers some waybills and not others: each row shows
// its own end (the success mark only on the one numbered), and the bar and the
// summary count the same. What stays owed keeps the warning of the window.
TEST_P(EnvioDna, CadaFilaMuestraElFinDeSuGuia)
{
    preparo_certificado();
    preparo_relay();
    // what the answer says of the second waybill of the message
    const auto rechazo = [](const QString& guia) {
        return Entrada{"S", "1234", "Consignatario sin documento", "Indique el documento",
                       {{"NUMEROGUIA", guia}, {"PREFIJOERROR", "G"}}};
    };
    const auto en_proceso = [](const QString&) { return Entrada{"A", "DD13", "Mensaje en proceso", "", {{"NUMEROGUIA", ""}}}; };
    const auto no_numero = [](const QString& guia) {
        return Entrada{"A", "2472", "Conocimiento registrado", "",
                       {{"NUMEROGUIA", guia}, {"NUMEROGUIADNA", "ABC"}, {"PREFIJOERROR", "G"}}};
    };
    const struct Caso {
        const char* nombre;
        std::function<Entrada(const QString&)> segunda;
        int imagen; // of the second waybill's row
        QString texto; // its row begins so
        QString conteo;
        bool adeudada;
    } casos[] = {
        {"numerada y rechazada", rechazo, 1, "Con Errores: Consignatario sin documento", "1 numerada, 1 rechazada.", false},
        {"numerada y en proceso", en_proceso, 2, "Mensaje en Proceso",
         "1 numerada, 1 pendiente de respuesta (pudo llegar a DNA).", true},
        {"numerada y con un numero que no es numero", no_numero, 2,
         "Numero DNA no valido: ABC - queda pendiente: consulte la transaccion ",
         "1 numerada, 1 pendiente de respuesta (pudo llegar a DNA).", true},
    };
    int k = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ++k;
        // a manifest of its own: what one case leaves owed is not the next's
        id_manif = manifiesto(QStringLiteral("M-K%1").arg(k));
        const QString nombre1 = QStringLiteral("KV%1-0001").arg(k);
        const QString nombre2 = QStringLiteral("KV%1-0002").arg(k);
        const int primera = guia(nombre1);
        const int segunda = guia(nombre2);
        relay->respuesta(kCourier, 200, respuesta({guia_ok(nombre1, 500 + k), c.segunda(nombre2)}));
        auto w = ventana();
        EXPECT_FALSE(w->en_proceso->isVisible());
        if (k == 1)
            Mensajes::proximo_texto(kClaveCert);
        QTest::mouseClick(w->enviows, Qt::LeftButton);

        QTreeWidgetItem* numerada = fila_con(w->lista, nombre1);
        QTreeWidgetItem* otra = fila_con(w->lista, nombre2);
        EXPECT_EQ(imagen_fila(numerada), 0);
        EXPECT_EQ(numerada->text(4), QStringLiteral("Numerado OK - Dna: %1").arg(500 + k));
        EXPECT_EQ(imagen_fila(otra), c.imagen);
        EXPECT_TRUE(otra->text(4).startsWith(c.texto)) << otra->text(4).toStdString();
        EXPECT_FALSE(otra->icon(0).isNull());
        // the bar the share that went, as the summary counts it
        EXPECT_EQ(w->bar->value(), 50);
        EXPECT_EQ(w->texto_estado(), "Envio con fallas (2 guias): " + c.conteo);
        EXPECT_EQ(leo(primera)->NumeroDNA, 500 + k);
        EXPECT_EQ(doy_adeudo(TTipoAdeudo::guia, segunda).has_value(), c.adeudada);
        EXPECT_EQ(w->es_adeudada(otra), c.adeudada);
        // in process exactly while something of it is owed
        EXPECT_EQ(entero("select count(*) from PENDIENTES where manifiesto=" + QString::number(id_manif)),
                  c.adeudada ? 1 : 0);
        EXPECT_EQ(w->en_proceso->isVisible(), c.adeudada);
    }
}

// A send that cannot go (no relay's server set) asks the user nothing, not
// the key's password: it says what is missing and where it is set, and
// nothing is claimed, numbered or changed. The re-query of "Mensajes en
// Proceso" and the associations' send alike.
TEST_P(EnvioDna, SinRelayNoSePideLaClaveYSeDiceDondeConfigurarlo)
{
    importo_certificado();
    grabo_valor_programa("HOST_RELAY", QString());
    const int id = guia("G001");
    const QString transaccion = kCasillaPrueba + "0000000077";
    const int adeudada = guia("G002");
    adeudo_guia(adeudada, transaccion, "", "G002");
    ASSERT_TRUE(g::manifiesto->agrego_en_proceso(id_manif, transaccion));
    const QString falta = QString::fromUtf8("No se envió nada a DNA: falta el servidor del relay por el que se envía. "
                                            "Indíquelo en Configuracion > Envios a DNA > Servidor y envíe de nuevo.");
    const struct {
        const char* nombre;
        std::function<void()> envio;
    } casos[] = {
        {"envio de guias",
         [&] {
             auto w = ventana();
             QTest::mouseClick(w->enviows, Qt::LeftButton);
             EXPECT_TRUE(w->enviows->isEnabled());
             EXPECT_EQ(fila_con(w->lista, "G001")->checkState(0), Qt::Checked);
             EXPECT_FALSE(w->fin_envio->isVisible());
         }},
        {"envio de declaraciones de exportacion",
         [&] {
             __DEX d(db.get());
             d.inicializo();
             d.Nombre = "DEX-1";
             d.NumeroGuia = "G-DEX-1";
             d.Operacion = "A";
             d.salvo();
             // the window does not open: nothing of it could go
             TFormEnvioDexDna w(*g::DEX);
             EXPECT_FALSE(w.cargo_form(1));
             EXPECT_FALSE(doy_adeudo(TTipoAdeudo::dex, d.codigo).has_value());
         }},
        {"Procesar en Mensajes en Proceso",
         [&] {
             TFrmEnProceso w(*g::manifiesto, *g::conocimiento);
             w.cargo_form();
             w.show();
             clic_fila(w.lista, fila_con(w.lista, transaccion));
             QTest::mouseClick(w.procesar, Qt::LeftButton);
             EXPECT_TRUE(w.procesar->isEnabled());
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Mensajes::limpio();
        c.envio();
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        EXPECT_EQ(Mensajes::mostrados().at(0).tipo, Mensajes::Tipo::Error);
        EXPECT_EQ(Mensajes::mostrados().at(0).texto, falta);
    }
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 0);
    EXPECT_FALSE(doy_adeudo(TTipoAdeudo::guia, id).has_value());
    EXPECT_EQ(leo(id)->estado, 9);
    EXPECT_TRUE(doy_adeudo(TTipoAdeudo::guia, adeudada).has_value());
}
