// The waybill window's entries and buttons that open other windows, through
// the real widgets: each opens its window, and what that window answers
// reaches the list, the fields and, after "Aceptar", the database.

#include "test_conocimiento_comun.h"

#include "ListViewEx.h"
#include "Mensajes.h"
#include "asoc_duamic.h"
#include "frmDetalleMercaderia.h"
#include "frmDetallePago.h"
#include "frmImagen.h"
#include "frmVuce.h"
#include "partidas.h"
#include "sumoValores.h"

#include <QAction>
#include <QToolButton>
#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Drives the waybill window's child dialogs by simulated keys and clicks. SetUp seeds small
// catalogues whose texts and codes the tests look up by name, and guia_con_hijos stores a waybill
// with two rows per list for the tests that start from existing children. A test opens the window,
// places a RespondoVentana in its own block, then triggers the control; the responder's lambda
// plays the user inside the dialog. Results are checked first in the lists and in the shared
// g::conocimiento, then, after acepto, in the database. That order matters because the dialogs
// change only memory until the waybill is accepted.
class GuiaVentanas : public GuiaPrueba {
protected:
    void SetUp() override
    {
        // The base goes first: it adds the hazardous substance row and manifests 7, 8 and 9, and
        // manifest 7 is the one these tests hang their waybills on.
        GuiaPrueba::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked about here; otherwise the statements below would run on a fixture that was
        // not prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        // the catalogues the dialogs offer
        for (const char* t : {"TIPOS_MERCADERIAS", "TIPOS_TARJETAS", "EMISORES_TARJETAS", "DOCDNA", "ADUANAS"})
            ejecuto(QStringLiteral("delete from ") + QLatin1String(t));
        // The tables were emptied above, so these rows are the whole catalogue. The dates run from
        // 2020 to 2099 to take in the day of the run, and code 77 is what the goods test later
        // expects to find stored for JUGUETES.
        ejecuto("insert into TIPOS_MERCADERIAS (codigo,fechaIni,fechaFin,descripcion) values "
                "('3','20200101','20991231','EQUIPOS ELECTRONICOS Y SUS PARTES'),('77','20200101','20991231','JUGUETES')");
        ejecuto("insert into TIPOS_TARJETAS (codigo,descripcion) values ('C','TARJETA DE CREDITO'),('D','TARJETA DE DEBITO')");
        ejecuto("insert into EMISORES_TARJETAS (codigo,fechaIni,fechaFin,descripcion) values "
                "('MAST','20200101','20991231','MASTERCARD'),('VISA','20200101','20991231','VISA')");
        // Code 5 here and customs office 3 below are the ones guia_con_hijos gives its
        // associations, which is why the dialog can show them as TRANSITO and COLONIA.
        ejecuto("insert into DOCDNA (codigo,nombre) values (1,'DUA'),(5,'TRANSITO'),(19,'CONOCIMIENTO DE EMBARQUE')");
        ejecuto("insert into ADUANAS (codigo,nombre,desde,hasta) values (1,'MONTEVIDEO','19990101','20401231'),"
                "(3,'COLONIA','19990101','20401231')");
        grabo_ini(QString(), QStringLiteral("CONFIGURACION"), QStringLiteral("ADUANA_DUA"), QString());
    }

    // Waybill 1 of manifest 7, stored with a numbered child (row 0) and one
    // customs never held (row 1) in each list.
    void guia_con_hijos(int tipo_envio = 2)
    {
        // This is the same global object that ventana() loads and the window edits, so it is reset
        // before being filled; children left from earlier use would otherwise be stored with this
        // waybill.
        __conocimiento& c = *g::conocimiento;
        c.inicializo();
        c.manifiesto = 7;
        c.numero = "HIJOS1";
        c.NombreCons = "ANA PEREZ";
        c.NumeroCons = "12345672";
        c.CodDocCons = 1;
        c.Pais = 858;
        c.TipoEnvio = tipo_envio;
        c.MonedaFOB = 840;
        c.ValorFOB = tipo_envio == 4 ? 500 : 20; // within what the type allows
        c.PesoBruto = 1.5;
        c.Bultos = 1;
        c.TipoBulto = "PCS";
        c.descarga = "UY MVD";
        // The waybill starts as numbered, in state 3. Tests that change something customs must
        // hear about rely on this to see it move to 9.
        c.estado = 3;
        c.NumeroDNA = 500;
        c.Numerado = true;
        for (int i = 0; i < 2; ++i) {
            // Row 0 is numbered in state 3 and row 1 is new in state 9, in every list. The tests
            // address rows by these positions, so the order must not change.
            const bool num = i == 0;
            __mercaderia* m = c.mercaderias->add();
            m->tipoDeMercaderia = "3";
            m->descripcion = num ? "AURICULARES" : "CARGADOR";
            m->estado = num ? 3 : 9;
            m->numerado = num;
            __pago* p = c.pagos->add();
            p->formaDePago = "C";
            p->emisor = "VISA";
            p->tarjeta = num ? "1234" : "9876";
            p->estado = num ? 3 : 9;
            p->numerado = num;
            __asociacion* a = c.Asoc->add();
            a->tipo_doc = 5;
            a->numero_doc = num ? "100200" : "300400";
            a->aduana = 3;
            a->ano_prese = 2025;
            a->nume_serie = 1;
            a->cantidad = 2;
            a->estado = num ? 3 : 9;
            a->numerado = num;
            // A new association carries "A" and a numbered one carries nothing until it is
            // changed, when the association test expects "M".
            a->operacion = num ? "" : "A";
            agrego_imagen_y_vuce_hijo(c, i);
        }
        ASSERT_NE(c.salvo(), 0);
        // The tests open the waybill with ventana(1) and query idCono=1, so it must be the first
        // one stored in the database.
        ASSERT_EQ(c.id, 1);
    }

    // The row `fila` of the list chosen with the mouse, its page shown.
    static void elijo_fila(TfrmConocimiento& w, TListaHija lista, int fila)
    {
        // Each list is itself a page of the tab control. The page is brought to the front before
        // clicking because a row on a hidden page has no usable place on screen for the mouse.
        QTreeWidget* l = w.lista_de(lista);
        w.PageControl1->setCurrentWidget(l);
        clic_fila(l, l->topLevelItem(fila));
        // Confirms that the click landed on the row; the menu actions work on the selection and
        // would otherwise do nothing or act on another row.
        ASSERT_TRUE(l->topLevelItem(fila)->isSelected());
    }
    static QList<int> estados(const QTreeWidget* l)
    {
        // The state is read from the row's image and not from the waybill, so a check on it also
        // proves that the list was redrawn: 3 for a numbered row, 9 for one to be sent.
        QList<int> r;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            r << imagen_fila(l->topLevelItem(i));
        return r;
    }
};
KORVANDA_MOTORES(GuiaVentanas);

// A goods line added from its list is shown and stored to be sent.
TEST_P(GuiaVentanas, AgregarMercaderiaDejaUnaFilaParaEnviar)
{
    TfrmConocimiento& w = ventana(0);
    // Fills number, shipment type and country, without which the waybill would not pass the checks
    // behind "Aceptar".
    completo(w, "MERC1");
    w.PageControl1->setCurrentWidget(w.listaMercaderias);
    {
        // The responder is in place before the action is triggered, as the dialog has to be
        // answered while it is open. The static_cast is not checked at run time, so the class name
        // given here and the type in the cast must agree.
        RespondoVentana r("TfrmDetalleMercaderia", [](QDialog* d) {
            auto* v = static_cast<TfrmDetalleMercaderia*>(d);
            EXPECT_EQ(v->windowTitle(), "Detalle Mercaderia");
            v->cboTipoMercaderia->setCurrentIndex(v->cboTipoMercaderia->findText("JUGUETES"));
            // The accented letter goes through the non-ASCII branch of escribo. The text is typed
            // in lower case on purpose: the list is expected to show it in capitals, accent
            // included.
            escribo(v->txtDescripcion, QString::fromUtf8("autitos de colección"));
            QTest::keyClick(v->txtDescripcion, Qt::Key_Return);
        });
        w.popDescripcion.agregar->trigger();
    }
    EXPECT_EQ(textos_columna(w.listaMercaderias, 0), QStringList{"JUGUETES"});
    EXPECT_EQ(textos_columna(w.listaMercaderias, 1), QStringList{QString::fromUtf8("AUTITOS DE COLECCIÓN")});
    EXPECT_EQ(estados(w.listaMercaderias), QList<int>{9});

    acepto(w);
    // The window closes only when the waybill was accepted. If it stays open, the recorded
    // messages tell which check refused it.
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    const QString id = QString::number(g::conocimiento->id);
    // The table keeps the catalogue code, while the list shows its description.
    EXPECT_EQ(valor("select idMercaderia from CONOC_MERCADERIAS where idCono=" + id), "77");
    EXPECT_EQ(valor("select estado from CONOC_MERCADERIAS where idCono=" + id), "9");

    // "Cancelar" in the dialog adds nothing
    TfrmConocimiento& x = ventana(g::conocimiento->id);
    {
        // Escape stands for "Cancelar". The window was reopened from the database, so the single
        // row counted below is the stored one, and the flag shows that neither loading nor
        // cancelling marks the waybill as changed.
        RespondoVentana r("TfrmDetalleMercaderia", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        x.popDescripcion.agregar->trigger();
    }
    EXPECT_EQ(x.listaMercaderias->topLevelItemCount(), 1);
    EXPECT_FALSE(x.banderas.modificado_otros);
}

// "Modificar" of a row customs already holds is refused with the list's own
// message and opens nothing; the row beside it opens its dialog.
TEST_P(GuiaVentanas, ModificarUnaFilaNumeradaSeNiega)
{
    guia_con_hijos();
    // Common ending of the four refusals. Associations are left out of the table because a
    // numbered one may be modified, as the next test shows.
    const QString fin = ". Debe darla de baja y nuevamente de alta ante DNA";
    const std::pair<TListaHija, QString> casos[] = {
        {TListaHija::Mercaderias, "No se puede modificar una mercaderia" + fin},
        {TListaHija::Pagos, "No se puede modificar el pago" + fin},
        {TListaHija::Imagenes, "No se puede modificar la imagen" + fin},
        {TListaHija::Vuces, "No se puede modificar el certificado" + fin},
    };
    TfrmConocimiento& w = ventana(1);
    for (const auto& [lista, mensaje] : casos) {
        // Cleared on each turn so that the comparison below sees one message, the one belonging to
        // this list.
        Mensajes::limpio();
        elijo_fila(w, lista, 0);
        w.menu_de(lista).modificar->trigger();
        EXPECT_EQ(Mensajes::textos(), QStringList{mensaje});
        // Both rows keep their state: a refusal must not turn the numbered row from 3 into 9.
        EXPECT_EQ(estados(w.lista_de(lista)), (QList<int>{3, 9}));
    }
    EXPECT_FALSE(w.banderas.modificado_otros);

    // not numbered: its dialog shows it
    Mensajes::limpio();
    // Row 1 was never numbered, so the same menu entry now leads to the dialog, loaded with that
    // row's own data.
    elijo_fila(w, TListaHija::Mercaderias, 1);
    {
        RespondoVentana r("TfrmDetalleMercaderia", [](QDialog* d) {
            auto* v = static_cast<TfrmDetalleMercaderia*>(d);
            EXPECT_EQ(v->txtDescripcion->text(), "CARGADOR");
            escribo(v->txtDescripcion, "CARGADOR USB");
            QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        });
        w.popDescripcion.modificar->trigger();
    }
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    EXPECT_EQ(textos_columna(w.listaMercaderias, 1), (QStringList{"AURICULARES", "CARGADOR USB"}));
    EXPECT_TRUE(w.banderas.modificado_otros);

    // no row chosen: nothing opens
    w.listaPagos->clearSelection();
    // With the selection cleared the action ends quietly: no dialog, and no refusal message
    // either.
    w.popPagos.modificar->trigger();
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

// A numbered association changed goes as a change ("M") and, once the
// waybill is stored, its manifest is to be sent again.
TEST_P(GuiaVentanas, AsociacionNumeradaModificadaYManifiestoParaEnviar)
{
    guia_con_hijos();
    // Fixes the starting point, so that the 2 found at the end is known to come from this change
    // and not from storing the children.
    ASSERT_EQ(estado_manifiesto(7), 1);
    TfrmConocimiento& w = ventana(1);
    elijo_fila(w, TListaHija::Asociaciones, 0);
    {
        RespondoVentana r("Tasoc_duamic", [](QDialog* d) {
            auto* v = static_cast<Tasoc_duamic*>(d);
            EXPECT_EQ(v->windowTitle(), "Asociacion con Documento Aduanero");
            EXPECT_EQ(v->cod_doc->currentText(), "TRANSITO");
            EXPECT_EQ(v->num_doc->text(), "100200");
            EXPECT_EQ(v->adu_doc->currentText(), "COLONIA");
            escribo(v->bultos, "3");
            QTest::keyClick(v->bultos, Qt::Key_Return);
        });
        w.popAso.modificar->trigger();
    }
    // Row 0 went from 3 to 9; row 1 was 9 already. This is still only in memory, since the waybill
    // has not been accepted.
    EXPECT_EQ(estados(w.listaAso), (QList<int>{9, 9}));
    EXPECT_EQ(g::conocimiento->Asoc->get_item(0)->operacion, "M");
    // The association is the child whose change reaches the manifest: this flag is raised in the
    // window, and after "Aceptar" the manifest passes from state 1 to 2.
    EXPECT_TRUE(w.banderas.modificado_manif);

    acepto(w);
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(valor("select operacion from CONOC_ASOC where idCono=1 and num_doc='100200'"), "M");
    EXPECT_EQ(valor("select estado from CONOC_ASOC where idCono=1 and num_doc='100200'"), "9");
    // Compared as a number because database engines may write the same decimal with different
    // trailing zeros.
    EXPECT_EQ(valor("select cantidad from CONOC_ASOC where idCono=1 and num_doc='100200'").toDouble(), 3.0);
    EXPECT_EQ(estado_manifiesto(7), 2);
}

// "Agregar" of the payment, association, image and VUCE lists opens each
// one's dialog; what it answers becomes a new row to send.
TEST_P(GuiaVentanas, AgregarEnCadaListaAbreSuDialogo)
{
    guia_con_hijos();
    // One case per list: the dialog expected, what the user does in it, and the texts of the
    // resulting row. Adding a list to the test means adding an entry to the table below.
    struct Caso {
        TListaHija lista;
        const char* ventana;
        std::function<void(QDialog*)> respuesta;
        QStringList fila; // the new row's texts
    };
    const Caso casos[] = {
        {TListaHija::Pagos, "TfrmDetallePago",
         [](QDialog* d) {
             auto* v = static_cast<TfrmDetallePago*>(d);
             v->cboFormaPago->setCurrentIndex(v->cboFormaPago->findText("TARJETA DE DEBITO"));
             v->cboEmisor->setCurrentIndex(v->cboEmisor->findText("MASTERCARD"));
             escribo(v->txtDigitosTarjeta, "4455");
             QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
         },
         {"TARJETA DE DEBITO", "MASTERCARD", "4455"}},
        {TListaHija::Asociaciones, "Tasoc_duamic",
         [](QDialog* d) {
             auto* v = static_cast<Tasoc_duamic*>(d);
             v->cod_doc->setCurrentIndex(v->cod_doc->findText("DUA"));
             v->adu_doc->setCurrentIndex(v->adu_doc->findText("MONTEVIDEO"));
             // Typed with four digits but kept with six: 1234 becomes 001234 in the list, and the
             // query on num_doc further down must use the padded form.
             escribo(v->num_doc, "1234");
             escribo(v->ano_prese, "2026");
             escribo(v->serie, "4");
             escribo(v->bultos, "2");
             QTest::mouseClick(v->ok, Qt::LeftButton);
         },
         {"DUA", "MONTEVIDEO", "001234", "2026", "4"}},
        {TListaHija::Imagenes, "TfrmImagen",
         [](QDialog* d) {
             auto* v = static_cast<TfrmImagen*>(d);
             // Sequences 1 and 2 belong to the images made by guia_con_hijos, so the new one takes
             // 3.
             escribo(v->txtSecuencial, "3");
             escribo(v->txtImagen, "7788");
             QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
         },
         {"3", "7788", "Alta"}},
        {TListaHija::Vuces, "TfrmVuce",
         [](QDialog* d) {
             auto* v = static_cast<TfrmVuce*>(d);
             escribo(v->txtTipo, "FI");
             escribo(v->txtNumero, "2026-77");
             escribo(v->txtLinea, "2");
             // Decimals are typed with a point and listed with a comma: 1.5 is expected as 1,5 and
             // 12.75 as 12,75.
             escribo(v->txtCantidad, "1.5");
             escribo(v->txtValor, "12.75");
             escribo(v->txtPeso, "0.5");
             QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
         },
         {"FI", "2026-77", "2", "1,5", "12,75", "0,5", "Alta"}},
    };
    TfrmConocimiento& w = ventana(1);
    for (const Caso& k : casos) {
        // Names the dialog in any failure inside the loop, as the same lines serve all four lists.
        SCOPED_TRACE(k.ventana);
        QTreeWidget* l = w.lista_de(k.lista);
        w.PageControl1->setCurrentWidget(l);
        {
            RespondoVentana r(QString::fromLatin1(k.ventana), k.respuesta);
            w.menu_de(k.lista).agregar->trigger();
        }
        // Two rows from guia_con_hijos plus the new one. It has to be a fatal check because row 2
        // is read right after, and topLevelItem returns null for a row that is not there.
        ASSERT_EQ(l->topLevelItemCount(), 3);
        QStringList fila;
        // Only as many columns as the case lists are compared, so columns beyond those are left
        // unchecked.
        for (int c = 0; c < k.fila.size(); ++c)
            fila << l->topLevelItem(2)->text(c);
        EXPECT_EQ(fila, k.fila);
        EXPECT_EQ(estados(l), (QList<int>{3, 9, 9}));
    }
    EXPECT_TRUE(w.banderas.modificado_otros);
    EXPECT_TRUE(w.banderas.modificado_manif);
    acepto(w);
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    // Two rows in state 9 per table: the one that was never numbered and the one just added. The
    // numbered row stays in 3 and is not counted.
    for (const char* t : {"CONOC_PAGOS", "CONOC_ASOC", "CONOC_IMAGENES", "CONOC_VUCE"})
        EXPECT_EQ(entero(QStringLiteral("select count(*) from %1 where idCono=1 and estado=9").arg(QLatin1String(t))), 2) << t;
    EXPECT_EQ(valor("select operacion from CONOC_ASOC where idCono=1 and num_doc='001234'"), "A");
    // The waybill itself was stored in 3; new children are enough to put it back to 9.
    EXPECT_EQ(campo(1, "estado"), "9");
    EXPECT_EQ(estado_manifiesto(7), 2);
}

// "Partidas Arancelarias" shows the waybill's tariff lines with its country
// chosen; the lines the user leaves are merged back and stored, and the
// numbered waybill is to be sent again so that they reach customs.
TEST_P(GuiaVentanas, PartidasArancelariasDesdeLaGuia)
{
    guia_con_hijos(4); // a shipment type that declares tariff lines
    ASSERT_EQ(campo(1, "estado"), "3");
    // cancelled: nothing changes
    {
        // This window lives in its own block, since the next call to ventana() replaces the
        // fixture's pointer and destroys it; a reference kept from here would dangle.
        TfrmConocimiento& w = ventana(1);
        RespondoVentana r("Tpartidas", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QTest::mouseClick(w.botonpartidas, Qt::LeftButton);
        EXPECT_FALSE(w.banderas.modificado_otros);
    }
    TfrmConocimiento& w = ventana(1);
    // The button depends on the shipment type, so its being visible and enabled is checked before
    // clicking; a click on a disabled button would be ignored and no dialog would open.
    ASSERT_FALSE(w.botonpartidas->isHidden());
    ASSERT_TRUE(w.botonpartidas->isEnabled());
    {
        RespondoVentana r("Tpartidas", [](QDialog* d) {
            auto* v = static_cast<Tpartidas*>(d);
            EXPECT_EQ(v->windowTitle(), "Partidas Arancelarias");
            EXPECT_EQ(v->lista->topLevelItemCount(), 0);
            // The country comes from the waybill, whose Pais is 858, and the same code is found
            // below as the origin of the stored line.
            EXPECT_EQ(v->paises->currentText(), "URUGUAY");
            v->partida->setFocus();
            // The cursor is put at the start so the digits fill the field from its first position.
            // The dot is not typed: 847130 ends up in the list as 8471.30.
            v->partida->setCursorPosition(0);
            QTest::keyClicks(v->partida, "847130");
            // Return adds the line to the dialog's list and leaves the dialog open; the button
            // further down is what hands the lines back to the waybill.
            QTest::keyClick(v->partida, Qt::Key_Return);
            ASSERT_EQ(textos_columna(v->lista, 0), QStringList{"8471.30"});
            QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        });
        QTest::mouseClick(w.botonpartidas, Qt::LeftButton);
    }
    // The line is already merged into the waybill in memory here; the row in PARTIDAS_ARANC
    // appears once "Aceptar" stores it.
    ASSERT_EQ(g::conocimiento->partidas->count(), 1);
    acepto(w);
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(entero("select count(*) from PARTIDAS_ARANC where idConoc=1"), 1);
    EXPECT_EQ(valor("select operacion from PARTIDAS_ARANC where idConoc=1"), "A");
    EXPECT_EQ(valor("select origen from PARTIDAS_ARANC where idConoc=1"), "858");
    EXPECT_EQ(campo(1, "estado"), "9");
}

// The sender and the consignee picked in the client list.
TEST_P(GuiaVentanas, RemitenteYConsignatarioDeLaListaDeClientes)
{
    // The doubled quote is SQL's way of writing one, so the client is O'NEILL PATRICIA. The name
    // is followed through the list, the field and the database to prove that a quote survives each
    // step.
    ejecuto("insert into CLIENTES (codigo,nombre,direccion,numero,tipodoc,telefono,mail,fechaNacimiento,validoCedula) values "
            "(11,'O''NEILL PATRICIA','AV. ITALIA 2525 APTO 3','4567890-1',2,'099123456','patricia@correo.com.uy','19850315',0),"
            "(12,'IMPORTADORA DEL ESTE S.A.','RUTA 8 KM 17','210000000019',4,'26001111','','',0)");
    TfrmConocimiento& w = ventana(0);
    completo(w, "CLI1");
    // Builds the answer for a given client. The inner lambda copies the name because it runs after
    // this call has returned, when a reference to the parameter would no longer be valid.
    auto elige = [](const QString& nombre) {
        return [nombre](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Clientes");
            // The search is pressed before looking for the row. The controls are found by object
            // name, so renaming them in the form breaks this test at run time and not when
            // compiling.
            QTest::mouseClick(d->findChild<QPushButton*>("btnBuscar"), Qt::LeftButton);
            auto* lista = d->findChild<QTreeWidget*>("lista");
            QTreeWidgetItem* fila = fila_con(lista, nombre);
            ASSERT_NE(fila, nullptr) << nombre.toStdString();
            clic_fila(lista, fila);
            // The double click is what chooses the client. It is aimed at the list's viewport,
            // because visualItemRect gives its coordinates relative to that.
            QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, QPoint(20, lista->visualItemRect(fila).center().y()));
        };
    };
    {
        RespondoVentana r("TfrmClientes", elige("IMPORTADORA DEL ESTE S.A."));
        QTest::mouseClick(w.cli_embarc, Qt::LeftButton);
    }
    EXPECT_EQ(w.txtNombreEmbarcador->text(), "IMPORTADORA DEL ESTE S.A.");
    EXPECT_EQ(w.DirRemitente->text(), "RUTA 8 KM 17");
    EXPECT_EQ(w.txtDocRemitente->text(), "210000000019");
    EXPECT_EQ(w.TelRemitente->text(), "26001111");
    // The sender's document type is checked in the waybill itself, whereas the consignee's is read
    // from its combo box further down.
    EXPECT_EQ(g::conocimiento->TipoDocRemitente, 4);
    {
        RespondoVentana r("TfrmClientes", elige("O'NEILL PATRICIA"));
        QTest::mouseClick(w.cli_consig, Qt::LeftButton);
    }
    EXPECT_EQ(w.txtNombreCons->text(), "O'NEILL PATRICIA");
    EXPECT_EQ(w.txtCorreo->text(), "patricia@correo.com.uy");
    EXPECT_EQ(w.DireccionConsig->text(), "AV. ITALIA 2525 APTO 3");
    EXPECT_EQ(w.edtDocumento->text(), "4567890-1");
    EXPECT_EQ(w.TelefonoCons->text(), "099123456");
    // The client's date 19850315 is shown as day, month and year, and must return to its stored
    // form when the waybill is saved.
    EXPECT_EQ(w.txtFechaNacimiento->text(), "15/03/1985");
    EXPECT_EQ(w.cmbTipoDoc->currentData().toInt(), 2);

    // closed without a choice: the fields stay
    {
        RespondoVentana r("TfrmClientes", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QTest::mouseClick(w.cli_consig, Qt::LeftButton);
    }
    EXPECT_EQ(w.txtNombreCons->text(), "O'NEILL PATRICIA");

    acepto(w);
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    // Read after "Aceptar" because a new waybill receives its id when it is stored.
    const int id = g::conocimiento->id;
    EXPECT_EQ(campo(id, "NombreRemitente"), "IMPORTADORA DEL ESTE S.A.");
    EXPECT_EQ(campo(id, "TipoDocRemitente"), "4");
    EXPECT_EQ(campo(id, "NombreCons"), "O'NEILL PATRICIA");
    EXPECT_EQ(campo(id, "fechaNacimientoCons"), "19850315");
    EXPECT_EQ(campo(id, "CodDocCons"), "2");
}

// A new place beside "Embarque" or "Descarga": both lists are read again, the
// one beside the button shows the new code, the other keeps its place.
TEST_P(GuiaVentanas, LugarNuevoJuntoAlBoton)
{
    TfrmConocimiento& w = ventana(0);
    completo(w, "LUG1");
    ASSERT_EQ(w.descarga->currentText(), "UY MVD");
    {
        // The arguments are the country, the place's name and the code that the lists will show
        // for it.
        RespondoVentana r("Tlugar", [](QDialog* d) { defino_lugar(d, "URUGUAY", "NUEVA PALMIRA", "NPX"); });
        QTest::mouseClick(w.btnNuevoEmbarque, Qt::LeftButton);
    }
    EXPECT_EQ(w.embarque->currentText(), "NPX");
    EXPECT_EQ(w.descarga->currentText(), "UY MVD");
    // The discharge list was read again too: it now offers NPX although its own choice did not
    // move.
    EXPECT_GE(w.descarga->findText("NPX"), 0);
    {
        // A cancelled dialog must leave the chosen place as it was, even though the button belongs
        // to this list.
        RespondoVentana r("Tlugar", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QTest::mouseClick(w.btnNuevaDescarga, Qt::LeftButton);
    }
    EXPECT_EQ(w.descarga->currentText(), "UY MVD");
    {
        RespondoVentana r("Tlugar", [](QDialog* d) { defino_lugar(d, "ESTADOS UNIDOS", "MIAMI", "MIAX"); });
        QTest::mouseClick(w.btnNuevaDescarga, Qt::LeftButton);
    }
    EXPECT_EQ(w.descarga->currentText(), "MIAX");
    EXPECT_EQ(w.embarque->currentText(), "NPX");

    acepto(w);
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    // What is stored differs from what the list shows: NPX is saved as UY NVP, and MIAX as US MIA,
    // each with its country in front.
    EXPECT_EQ(campo(g::conocimiento->id, "embarque"), "UY NVP");
    EXPECT_EQ(campo(g::conocimiento->id, "descarga"), "US MIA");
}

// The sum of values, which no control opens, writes its total as the FOB amount.
TEST_P(GuiaVentanas, SumaDeValoresAlImporteFob)
{
    TfrmConocimiento& w = ventana(0);
    {
        // The third value is left untouched, so the sum also covers a gap: 100 + 20.5 + 3 gives
        // 123.5, written to the field with two decimals, a comma and leading blanks.
        RespondoVentana r("TsumoValores", [](QDialog* d) {
            auto* v = static_cast<TsumoValores*>(d);
            EXPECT_EQ(v->windowTitle(), "Suma de Valores");
            escribo(v->val1, "100");
            escribo(v->val2, "20.5");
            escribo(v->val4, "3");
            QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        });
        // The handler is called directly since there is no control to click.
        w.SpeedButton1Click();
    }
    EXPECT_EQ(w.fob->text(), "         123,50");
    {
        RespondoVentana r("TsumoValores", [](QDialog* d) {
            // A value is typed before Escape so that the check below proves the sum was discarded:
            // an accepted dialog would have replaced 123,50.
            escribo(static_cast<TsumoValores*>(d)->val1, "7");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        w.SpeedButton1Click();
    }
    EXPECT_EQ(w.fob->text(), "         123,50");
}

} // namespace
