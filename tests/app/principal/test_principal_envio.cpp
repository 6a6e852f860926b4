// Sending a manifest from the main window: the manifest pop-up's "Enviar a
// dna", a manifest dragged on to the operations bar's "Aduana" icon or the
// icon activated, and the error lists of the manifest and waybill pop-ups,
// through the real widgets on both engines.

#include "test_principal_comun.h"

#include "UtilSoapDNA.h"
#include "cou_configuracion.h"
#include "cou_errores.h"
#include "cou_manifiesto.h"
#include "envio_dna.h"
#include "lista_err.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class PrincipalEnvio : public PrincipalPrueba {
protected:
    void SetUp() override
    {
        PrincipalPrueba::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        manifiesto(1, 0, "AA100", "20240301", 2);
        manifiesto(2, 0, "BB200", "20240302", 3);
        guia({.id = 1, .manifiesto = 1, .numero = "G1", .estado = 9});
        guia({.id = 2, .manifiesto = 1, .numero = "G2", .estado = 9});
        guia({.id = 3, .manifiesto = 1, .numero = "G3", .estado = 3, .numerado = 1});
        guia({.id = 4, .manifiesto = 2, .numero = "H1", .estado = 9});
    }

    // What the window showed when it opened.
    struct Envio {
        QString titulo;
        QString manifiesto;
        QStringList guias;
    };
    static std::function<void(QDialog*)> leo_envio(Envio& e)
    {
        return [&e](QDialog* v) {
            auto* w = qobject_cast<Tenvio_dna*>(v);
            ASSERT_NE(w, nullptr);
            e.titulo = w->windowTitle();
            e.manifiesto = w->manif->text();
            e.guias = textos_columna(w->lista);
        };
    }

    // A drag of the selected manifest row over the "Aduana" icon; true when
    // the icon takes it. `suelto` drops it there.
    bool arrastro_a_aduana(bool suelto)
    {
        std::unique_ptr<QMimeData> datos(p->datos_arrastre_manifiesto());
        if (!datos)
            return false;
        QListWidget* barra = p->operaciones;
        const QPoint punto = barra->visualItemRect(barra->item(0)).center();
        QDragEnterEvent entra(punto, Qt::CopyAction, datos.get(), Qt::LeftButton, {});
        QApplication::sendEvent(barra->viewport(), &entra);
        QDragMoveEvent mueve(punto, Qt::CopyAction, datos.get(), Qt::LeftButton, {});
        QApplication::sendEvent(barra->viewport(), &mueve);
        EXPECT_EQ(entra.isAccepted(), mueve.isAccepted());
        if (!suelto)
            return mueve.isAccepted();
        QDropEvent suelta(QPointF(punto), Qt::CopyAction, datos.get(), Qt::LeftButton, {});
        QApplication::sendEvent(barra->viewport(), &suelta);
        QApplication::processEvents();
        return suelta.isAccepted();
    }
};
KORVANDA_MOTORES(PrincipalEnvio);

TEST_P(PrincipalEnvio, EnviarADnaAbreElEnvioDelManifiestoYRecargaLaLista)
{
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    Envio e;
    {
        RespondoVentana envio("envio_dna", [&](QDialog* v) {
            leo_envio(e)(v);
            // what the window changes shows in the main window once it closes
            ejecuto("update MANIFIESTOS set estado=3 where id=1");
        });
        elijo_en_fila(w.manif, w.popmanif, fila_con(w.manif, "AA100"), "Enviar a dna");
    }
    EXPECT_EQ(e.titulo, "Envio a Aduana");
    EXPECT_EQ(e.manifiesto, "AA100 - 01/03/2024");
    EXPECT_EQ(e.guias, QStringList({"G1", "G2"}));
    EXPECT_EQ(imagen_fila(fila_con(w.manif, "AA100")), 3);
    EXPECT_EQ(g::manifiesto->id, 1);
}

TEST_P(PrincipalEnvio, EnviarADnaSoloConElManifiestoEnEstadoDos)
{
    TPrincipal& w = abro();
    // stored state 3 (its row says so too)
    clic_manifiesto("BB200");
    {
        NingunaVentana ninguna("envio_dna");
        elijo_en_fila(w.manif, w.popmanif, fila_con(w.manif, "BB200"), "Enviar a dna");
    }
    // the row still shows 2, but another office already sent it: the stored
    // state decides
    clic_manifiesto("AA100");
    ejecuto("update MANIFIESTOS set estado=3 where id=1");
    {
        NingunaVentana ninguna("envio_dna");
        elijo_en_fila(w.manif, w.popmanif, fila_con(w.manif, "AA100"), "Enviar a dna");
    }
    // "Pendientes" is no manifest to send
    ejecuto("update MANIFIESTOS set estado=2 where id=1");
    clic_manifiesto("Pendientes");
    {
        NingunaVentana ninguna("envio_dna");
        elijo_en_fila(w.manif, w.popmanif, fila_con(w.manif, "Pendientes"), "Enviar a dna");
    }
    // a manifest with nothing to send says so; "Pendientes" is none
    const QString nada = QString::fromUtf8("no tiene nada para enviar a DNA: ninguna guía ni el manifiesto están marcados "
                                           "para enviar. Para enviar una guía corregida, elíjala en la lista de guías y, "
                                           "con el botón derecho, use \"Marcar como... > A enviar a DNA\"; luego vuelva a "
                                           "\"Aduana\".");
    EXPECT_EQ(Mensajes::textos(), QStringList({"El manifiesto BB200 " + nada, "El manifiesto AA100 " + nada}));
}

TEST_P(PrincipalEnvio, ManifiestoEliminadoDesdeOtroPuesto)
{
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    ejecuto("delete from MANIFIESTOS where id=1");
    {
        NingunaVentana ninguna("envio_dna");
        elijo_en_fila(w.manif, w.popmanif, fila_con(w.manif, "AA100"), "Enviar a dna");
    }
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().at(0).startsWith("El manifiesto AA100 ya no existe"));
    EXPECT_EQ(fila_con(w.manif, "AA100"), nullptr);
}

TEST_P(PrincipalEnvio, ManifiestoArrastradoAAduana)
{
    TPrincipal& w = abro();
    // state 3 is refused, state 2 taken
    clic_manifiesto("BB200");
    {
        NingunaVentana ninguna("envio_dna");
        EXPECT_FALSE(arrastro_a_aduana(false));
        EXPECT_FALSE(arrastro_a_aduana(true));
    }
    clic_manifiesto("AA100");
    EXPECT_TRUE(arrastro_a_aduana(false));
    Envio e;
    {
        RespondoVentana envio("envio_dna", leo_envio(e));
        EXPECT_TRUE(arrastro_a_aduana(true));
    }
    EXPECT_EQ(e.manifiesto, "AA100 - 01/03/2024");
    EXPECT_EQ(e.guias, QStringList({"G1", "G2"}));

    // no other icon takes a manifest for sending, and no other drag is a manifest
    std::unique_ptr<QMimeData> datos(w.datos_arrastre_manifiesto());
    EXPECT_FALSE(w.acepto_en_operaciones(-1, datos.get()));
    QMimeData texto;
    texto.setText("AA100");
    EXPECT_FALSE(w.acepto_en_operaciones(0, &texto));
}

TEST_P(PrincipalEnvio, ArrastreDesdeLaListaDeManifiestos)
{
    TPrincipal& w = abro();
    QTreeWidgetItem* fila = fila_con(w.manif, "AA100");
    const QPoint desde = w.manif->visualItemRect(fila).center();
    QTest::mousePress(w.manif->viewport(), Qt::LeftButton, {}, desde);
    QMouseEvent mueve(QEvent::MouseMove, QPointF(desde + QPoint(0, 40)), w.manif->viewport()->mapToGlobal(QPointF(desde + QPoint(0, 40))),
                      Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w.manif->viewport(), &mueve);
    QTest::mouseRelease(w.manif->viewport(), Qt::LeftButton, {}, desde);
    // the drag carried the row that was pressed and left the selection on it
    ASSERT_EQ(w.manif->selectedItems().size(), 1);
    EXPECT_EQ(w.manif->selectedItems().first(), fila);
    EXPECT_FALSE(w.esta_en_drag);
}

// "Aduana" runs at one click (or Enter) with a manifest to send chosen; with
// none chosen, or one with nothing to send, nothing opens and the clerk is
// told why.
TEST_P(PrincipalEnvio, AduanaConUnClicYUnManifiestoSeleccionado)
{
    TPrincipal& w = abro();
    QListWidget* barra = w.operaciones;
    const QPoint icono = barra->visualItemRect(barra->item(0)).center();
    {
        NingunaVentana ninguna("envio_dna");
        Mensajes::limpio();
        w.manif->clearSelection();
        barra->setCurrentRow(0);
        QTest::keyClick(barra, Qt::Key_Return);
        EXPECT_EQ(Mensajes::textos(), QStringList({"Elija primero en la lista el manifiesto a enviar a DNA."}));
        clic_manifiesto("BB200");
        Mensajes::limpio();
        QTest::mouseClick(barra->viewport(), Qt::LeftButton, {}, icono);
        EXPECT_EQ(Mensajes::textos(), QStringList({QString::fromUtf8("El manifiesto BB200 no tiene nada para enviar a "
                                                                     "DNA: ninguna guía ni el manifiesto están marcados "
                                                                     "para enviar. Para enviar una guía corregida, "
                                                                     "elíjala en la lista de guías y, con el botón "
                                                                     "derecho, use \"Marcar como... > A enviar a DNA\"; "
                                                                     "luego vuelva a \"Aduana\".")}));
    }
    clic_manifiesto("AA100");
    Envio e;
    {
        RespondoVentana envio("envio_dna", leo_envio(e));
        QTest::mouseClick(barra->viewport(), Qt::LeftButton, {}, icono);
    }
    EXPECT_EQ(e.manifiesto, "AA100 - 01/03/2024");
    // from the keyboard (the send reloaded the list: the manifest is chosen again)
    clic_manifiesto("AA100");
    Envio t;
    {
        RespondoVentana envio("envio_dna", leo_envio(t));
        barra->setCurrentRow(0);
        QTest::keyClick(barra, Qt::Key_Return);
    }
    EXPECT_EQ(t.guias, QStringList({"G1", "G2"}));
}

TEST_P(PrincipalEnvio, ErroresDelManifiestoYDeLaGuia)
{
    g::errores->alta_error("G", 1, 5, 1234, "Consignatario invalido", "S");
    g::errores->alta_error("G", 2, 5, 1235, "Peso invalido", "S");
    g::errores->alta_error("G", 4, 5, 1236, "De otro manifiesto", "S");
    TPrincipal& w = abro();
    clic_manifiesto("AA100");

    QStringList textos;
    auto leo_lista = [&textos](QDialog* v) {
        auto* l = qobject_cast<Tlista_err*>(v);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->windowTitle(), "Listado de Errores");
        textos = textos_columna(l->lista, 2);
    };
    {
        RespondoVentana lista("lista_err", leo_lista);
        elijo_en_fila(w.manif, w.popmanif, fila_con(w.manif, "AA100"), "Errores");
    }
    EXPECT_EQ(textos.size(), 2);
    EXPECT_TRUE(textos.contains("Consignatario invalido"));
    EXPECT_TRUE(textos.contains("Peso invalido"));

    // the waybill pop-up offers "Errores" on a waybill with errors only
    clic_fila(w.conocimientos, fila_con(w.conocimientos, "G2"));
    {
        RespondoVentana lista("lista_err", leo_lista);
        elijo_en_fila(w.conocimientos, w.wmodal, fila_con(w.conocimientos, "G2"), "Errores");
    }
    EXPECT_EQ(textos, QStringList({"Peso invalido"}));
    w.wmodal->hide();
    clic_fila(w.conocimientos, fila_con(w.conocimientos, "G3"));
    const QPoint punto = w.conocimientos->visualItemRect(fila_con(w.conocimientos, "G3")).center();
    QContextMenuEvent evento(QContextMenuEvent::Mouse, punto, w.conocimientos->viewport()->mapToGlobal(punto));
    QApplication::sendEvent(w.conocimientos->viewport(), &evento);
    EXPECT_FALSE(w.comando(w.wmodal, {"Errores"})->isVisible());
    w.wmodal->hide();
}

// ---------------------------------------------------------------- a whole send

QByteArray respuesta_numerado(const QList<QPair<QString, int>>& guias)
{
    QString t = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<RespuestaDAE><Respuestas>");
    for (const auto& [numero, dna] : guias)
        t += "<Respuesta><Tipo>A</Tipo><Codigo>2472</Codigo><Descripcion>Conocimiento registrado</Descripcion>"
             "<Ayuda></Ayuda><Referencias><Referencia><Codigo>NUMEROGUIA</Codigo><Valor>" + numero +
             "</Valor></Referencia><Referencia><Codigo>NUMEROGUIADNA</Codigo><Valor>" + QString::number(dna) +
             "</Valor></Referencia><Referencia><Codigo>PREFIJOERROR</Codigo><Valor>G</Valor></Referencia>"
             "</Referencias></Respuesta>";
    return (t + QStringLiteral("</Respuestas></RespuestaDAE>\r\n")).toLatin1();
}

TEST_P(PrincipalEnvio, EnvioCompletoDesdeElMenu)
{
    // the relay stand-in over HTTPS and an external signer
    const QString carpeta = carpeta_vacia("relay");
    const CertificadosPrueba cert = creo_certificados(carpeta);
    ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
    ServidorPrueba relay(ServidorPrueba::Modo::Https);
    relay.certificado(cert.cert, cert.clave);
    relay.respuesta("/soap/ascourier.exe", 200, respuesta_numerado({{"G1", 501}, {"G2", 502}}));
    ASSERT_TRUE(relay.inicio()) << relay.error().toStdString();
    ServidorPrueba firmador;
    firmador.respuesta("/firmar", 200, "<DAE xmlns=\"http://www.aduanas.gub.uy/LUCIA/DAE\"/>");
    ASSERT_TRUE(firmador.inicio()) << firmador.error().toStdString();
    grabo_valor_programa("HOST_RELAY", relay.host());
    grabo_valor_programa("CA_FILE", cert.ca);
    grabo_valor_programa("SAVEREQUESTWS", "0");
    delete g::SoapDNA;
    g::SoapDNA = new TSoapDNA();
    __configuracion& c = *g::configuracion;
    c.cargo();
    c.casilla = "AB12";
    c.ruc = "211234560019";
    c.userdna = "usuario";
    c.passdna = "secreto";
    c.tipo_envio_dna = 1;
    c.cantEnvios = 0;
    c.salvar_resp = false;
    c.salvo();
    ejecuto("update CONFIGURACION set usar_firmador_externo=1, Id_firmador_externo=3, Addr_firmador_externo='" +
            firmador.url("/firmar") + "' where 1=1");

    ejecuto("update CONOCIMIENTOS set tipo_registro='A' where manifiesto=1");
    TPrincipal& w = abro();
    clic_manifiesto("AA100");
    QStringList respuestas;
    {
        RespondoVentana envio("envio_dna", [&](QDialog* v) {
            auto* e = qobject_cast<Tenvio_dna*>(v);
            ASSERT_NE(e, nullptr);
            e->MarcarTodos1->trigger();
            QTest::mouseClick(e->enviows, Qt::LeftButton);
            respuestas = textos_columna(e->lista, colEnvioRespuesta);
        });
        elijo_en_fila(w.manif, w.popmanif, fila_con(w.manif, "AA100"), "Enviar a dna");
    }
    EXPECT_EQ(respuestas, QStringList({"Numerado OK - Dna: 501", "Numerado OK - Dna: 502"})) << Mensajes::textos().join("\n").toStdString();
    EXPECT_EQ(entero("select NumeroDNA from CONOCIMIENTOS where id=2"), 502);
    EXPECT_EQ(entero("select estado from CONOCIMIENTOS where id=1"), 3);
    // the list was reloaded: the manifest shows its new state
    EXPECT_EQ(imagen_fila(fila_con(w.manif, "AA100")), 3);
    EXPECT_EQ(relay.peticiones().size(), 1);
}

} // namespace
