// The export declaration windows: "Declaracion de Exportacion" with its
// goods-line dialog and bag list, and the finder with its channel check
// against the maker's service stand-in, on both engines, through the real
// widgets.

#include "ArchivosSalida.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "abridores.h"
#include "ayuda_combos.h"
#include "catalogos_dex.h"
#include "cou_cliente.h"
#include "envio_comun.h"
#include "frmAbrirDEX.h"
#include "frmDetalleMercaderiaDex.h"
#include "frmDex.h"
#include "frmSacas.h"
#include "ob_dex.h"
#include "obj_Paises.h"
#include "tablas.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class VentanasDex : public PruebaEnvio {
protected:
    void SetUp() override
    {
        // The base may skip the test or fail it, and its return leaves just its own SetUp. Without
        // the check that follows, the inserts below would run on a fixture that was not fully
        // prepared.
        PruebaEnvio::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The new-declaration test expects PIEZAS/PIECES to be the package type already chosen in
        // a fresh window, while BX is the type that declaracion() stores. The two differ so that a
        // stored type cannot be mistaken for the default.
        ejecuto("insert into BULTOS (codigo,Nombre,cod_externo,uc) values ('PK','PIEZAS/PIECES','PK',0)");
        ejecuto("insert into BULTOS (codigo,Nombre,cod_externo,uc) values ('BX','CAJAS','BX',0)");
        for (const QString& sql : kCatalogosDex)
            ejecuto(sql);
        // the catalogues read their rows when they are made
        destruyo_objetos_globales();
        // Has to come after the inserts above: objects made earlier would hold catalogues without
        // these rows, and the combos filled from them would lack the package types and goods types
        // the tests choose.
        creo_objetos_globales();
        remitente = remitente_de_prueba();
    }

    // Clears the client-window hook before the base takes the rest down. One test puts a lambda
    // there that captures a local counter by reference, and it must not outlive that test's body.
    void TearDown() override
    {
        abridores().abro_cliente = nullptr;
        PruebaEnvio::TearDown();
    }

    // A stored declaration.
    int declaracion(const QString& guia, int numero, int anio, const QString& canal = {}, int estado = 0)
    {
        // A separate object on the same database, so storing a declaration does not disturb
        // g::DEX. A test that wants the declaration in a window loads it afterwards with the code
        // returned here.
        __DEX d(db.get());
        d.inicializo();
        d.Nombre = guia;
        d.NumeroGuia = guia;
        d.Remitente = remitente;
        d.PaisDestinoMercaderia = 840;
        d.DestinatarioNombre = "JOHN DOE";
        d.DestinatarioDireccion = "5TH AVENUE 100";
        d.Bultos = 1;
        d.PesoBruto = 3;
        d.TipoBulto = "BX";
        d.DeclaracionNumero = numero;
        d.DeclaracionAno = anio;
        d.Canal = canal;
        d.estado = estado;
        // A numbered declaration has no pending operation, an unnumbered one has "A" pending. So
        // declaracion("G-A", 10, 2024) stores an empty operation and declaracion("G-B", 0, 0)
        // stores "A".
        d.Operacion = numero ? "" : "A";
        // One complete goods line, with a value, so that a window opened on this declaration
        // passes the goods checks and a test sees just the refusal it is about.
        __MercaderiaDex* m = d.Mercaderias.add();
        m->TipoMercaderia = "01";
        m->Descripcion = "REMERAS";
        m->Cantidad = 3;
        m->Unidad = 2;
        m->Moneda = 840;
        m->Valor = 45.5;
        d.salvo();
        // Read after salvo(), since the tests use it as the key of the stored rows in DEX00001 and
        // DEX00002.
        return d.codigo;
    }

    // Code of the sender SetUp stores; declaracion() puts it in each declaration, and the first
    // test compares it with what the window saved.
    int remitente = 0;
};

KORVANDA_MOTORES(VentanasDex);

} // namespace

// Walks a blank declaration through the checks of "Aceptar". Each step supplies what the previous
// message asked for, so the messages must come in exactly this order, and the last click stores
// the declaration.
TEST_P(VentanasDex, AceptarControlaCadaCampoEnOrdenYGuardaUnaNueva)
{
    // The window works on this same object, not on a copy. That is why the goods line and its
    // value can be put straight into dex further down and the next click sees them.
    __DEX& dex = *g::DEX;
    dex.inicializo();
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    EXPECT_EQ(w.windowTitle(), "Declaracion de Exportacion");
    EXPECT_EQ(w.tipobultos->currentText(), "PIEZAS/PIECES");
    EXPECT_TRUE(w.nombre->hasFocus());
    // the program registered the client window at start-up
    EXPECT_TRUE(w.nuevoRemitente->isEnabled());
    EXPECT_TRUE(w.modRemitente->isEnabled());

    w.guia->setFocus();
    // Typed key by key, because the point is what the field does with typing: lower case comes out
    // as upper case.
    QTest::keyClicks(w.guia, "g-100");
    EXPECT_EQ(w.guia->text(), "G-100");
    // This click only fills the empty name from the waybill number and stops there, with no
    // message and the window open. The checks for the other fields begin with the next click,
    // which is why the first step of the table changes nothing.
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(w.nombre->text(), "G-100"); // the name takes the waybill number, silently
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    EXPECT_TRUE(w.isVisible());

    // each missing field in turn: its message, the window stays open
    const struct {
        // What the clerk does before clicking again. The steps build on one another, so moving or
        // removing one changes the message that the later ones get.
        std::function<void()> antes;
        QString mensaje;
    } pasos[] = {
        {[] {}, "No fue seleccionado el remitente"},
        {[&] { elijo_texto(w.remitentes, "TIENDA SA (210000000029)"); }, "No seleccionado el pais"},
        {[&] { elijo_texto(w.paises, g::paises->doy_nombre(840)); }, "Falta ingresar el destinatario"},
        {[&] { w.nombredest->setEditText("JANE ROE"); }, "Falta ingresar la direccion del destinatario"},
        {[&] { w.direcciondest->setText("MAIN ST 1"); }, "Faltan la cantidad de bultos"},
        {[&] {
             // The package type has to be cleared by hand, since a new window comes with one
             // chosen; otherwise the check for a missing type would not be reached after the count
             // is given.
             w.bultos->setText("2");
             w.tipobultos->setCurrentIndex(-1);
         },
         "No seleccionado el tipo de bulto"},
        {[&] { elijo_texto(w.tipobultos, "CAJAS"); }, "Falta ingresar el peso"},
        {[&] { w.peso->setText("1.234,5"); }, "Falta ingresar el peso"}, // no group separator is typed
        {[&] { w.peso->setText("1,5"); }, "Falta ingresar las mercaderias"},
        {[&] {
             // Everything but the value, to reach the check of each line. The message counts lines
             // from 1, while get_item() counts from 0: "La linea 1" is get_item(0).
             __MercaderiaDex* m = dex.Mercaderias.add();
             m->TipoMercaderia = "01";
             m->Descripcion = "REMERAS";
             m->Cantidad = 1;
             m->Unidad = 2;
             m->Moneda = 840;
         },
         "La linea 1 de mercaderia esta incompleta: le falta el valor.\nModifiquela con doble clic en la lista."},
    };
    for (const auto& p : pasos) {
        p.antes();
        // Emptied at each step so that the comparison below sees this click alone. Comparing the
        // whole list also proves that the checks stop at the first missing field instead of
        // reporting several.
        Mensajes::limpio();
        QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList({p.mensaje}));
        EXPECT_TRUE(w.isVisible());
    }
    // None of the refused clicks may have left a partial declaration behind.
    EXPECT_EQ(entero("select count(*) from DEX00001"), 0);

    dex.Mercaderias.get_item(0)->Valor = 25;
    Mensajes::limpio();
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // A second object loads the declaration from the database, so the values compared are the
    // stored ones and not those still held by the window's object. The weight typed as "1,5" must
    // come back as 1.5.
    __DEX leida(db.get());
    ASSERT_TRUE(leida.cargo(dex.codigo));
    EXPECT_EQ(leida.Nombre, "G-100");
    EXPECT_EQ(leida.Remitente, remitente);
    EXPECT_EQ(leida.PaisDestinoMercaderia, 840);
    EXPECT_EQ(leida.DestinatarioNombre, "JANE ROE");
    EXPECT_EQ(leida.TipoBulto, "BX");
    EXPECT_DOUBLE_EQ(leida.PesoBruto, 1.5);
    EXPECT_EQ(leida.Operacion, "A");
    EXPECT_EQ(leida.estado, 0);
    EXPECT_EQ(leida.numerado, "");
    EXPECT_EQ(leida.Mercaderias.Count(), 1);
}

// Typing "optic" must find "ÓPTICA ÑANDÚ": the search in the sender combo ignores both case and
// accents.
TEST_P(VentanasDex, RemitenteBuscadoConLetrasSinAcentos)
{
    __cliente& c = *g::cliente;
    c.inicializo();
    c.nombre = QString::fromUtf8("ÓPTICA ÑANDÚ");
    c.tipo_doc = 4;
    c.nro_doc = "210000000030";
    // Stored before the window is made and loaded, so that the sender is there to be listed in its
    // combo.
    c.salvo();
    __DEX& dex = *g::DEX;
    dex.inicializo();
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    w.remitentes->setFocus();
    QTest::keyClicks(w.remitentes, "optic");
    EXPECT_EQ(w.remitentes->currentText(), QString::fromUtf8("ÓPTICA ÑANDÚ (210000000030)"));
}

// Opens a released declaration, which comes locked, unlocks it with btnDatosDex and then spoils
// one field at a time. Each bad value must give its own message and put the focus on the field at
// fault.
TEST_P(VentanasDex, NombreYGuiaEnBlancoYNumerosIncorrectos)
{
    const int cod = declaracion("G-7", 123, 2024, "", 9);
    __DEX& dex = *g::DEX;
    ASSERT_TRUE(dex.cargo(cod));
    // Set in the loaded copy alone; the stored operation is empty, as the declaration has a
    // number. After "Aceptar" the table must still show it empty, so this "B" must not be stored
    // with a numbered declaration.
    dex.Operacion = "B";
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    EXPECT_EQ(w.txtNumero->text(), "123");
    EXPECT_EQ(w.tipobultos->currentText(), "CAJAS");
    EXPECT_EQ(w.nombredest->currentText(), "JOHN DOE");
    // Quantities are shown with a decimal comma and three decimals: the 1 stored reads "1,000",
    // which is one and not a thousand.
    EXPECT_EQ(w.bultos->text(), "1,000");
    EXPECT_FALSE(w.btnAceptar->isEnabled()); // released: locked
    EXPECT_TRUE(w.txtNumero->isReadOnly());
    QTest::mouseClick(w.btnDatosDex, Qt::LeftButton);
    EXPECT_TRUE(w.btnAceptar->isEnabled());
    EXPECT_FALSE(w.txtNumero->isReadOnly());

    const struct {
        // Points at the widget in the window above, so the same entry serves to write the bad text
        // and to check where the focus ends.
        QLineEdit* campo;
        QString texto;
        QString mensaje;
    } casos[] = {{w.nombre, "  ", QString::fromUtf8("Falta ingresar un nombre para la operación")},
                 {w.guia, "  ", QString::fromUtf8("Falta ingresar el numero de Guía")},
                 {w.txtNumero, "12a", "Numero de DEX incorrecto"},
                 {w.txtAno, "", QString::fromUtf8("Año de DEX incorrecto")}};
    for (const auto& c : casos) {
        // All four fields are made valid again before one is spoiled. Each case then has a single
        // fault, and its message does not depend on the order in which the window checks the
        // fields.
        w.nombre->setText("G-7");
        w.guia->setText("G-7");
        w.txtNumero->setText("123");
        w.txtAno->setText("2024");
        c.campo->setText(c.texto);
        Mensajes::limpio();
        QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList({c.mensaje}));
        EXPECT_TRUE(c.campo->hasFocus()) << c.mensaje.toStdString();
    }
    // The last case left the year empty and the other three fields valid, so restoring the year is
    // enough for the declaration to be accepted.
    w.txtAno->setText("2024");
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(valor("select operacion from DEX00001 where codigo=" + QString::number(cod)), "");
    EXPECT_EQ(entero("select declaracionnumero from DEX00001 where codigo=" + QString::number(cod)), 123);
}

// A goods line exists in the declaration only if its dialog was accepted. The first dialog is left
// without accepting and must leave no line in the object or the list; the second is corrected
// until it is accepted.
TEST_P(VentanasDex, LineaDeMercaderiaCanceladaNoQuedaYAceptadaSeLista)
{
    __DEX& dex = *g::DEX;
    dex.inicializo();
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    {
        // Prepared before the key press, since F9 opens the dialog and does not return until it
        // ends. The block limits the responder to this one dialog, so the next one gets its own.
        RespondoVentana r("TfrmDetalleMercaderiaDex", [](QDialog*) {});
        QTest::keyClick(&w, Qt::Key_F9);
    }
    EXPECT_EQ(dex.Mercaderias.Count(), 0);
    EXPECT_EQ(w.listaMercaderias->topLevelItemCount(), 0);
    {
        RespondoVentana r("TfrmDetalleMercaderiaDex", [](QDialog* d) {
            auto* v = qobject_cast<TfrmDetalleMercaderiaDex*>(d);
            ASSERT_NE(v, nullptr);
            // What a new line starts with, left unchanged here: the line stored below must
            // therefore have currency 840 and unit 2, the code listed as "UNIDAD".
            EXPECT_EQ(objeto_combo(v->cmbMonedas), 840);
            EXPECT_EQ(v->cmbUnidadComercial->currentText(), "UNIDAD");
            QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
            // The messages are not cleared between the clicks of this dialog, so each check looks
            // at the last one.
            EXPECT_EQ(Mensajes::textos().last(), "Es necesario seleccionar el tipo de mercaderia");
            elijo_texto(v->cboTipoMercaderia, "CALZADO");
            EXPECT_EQ(v->cboCodTipoMercaderia->currentText(), "02");
            QTest::keyClicks(v->txtDescripcion, "zapatos");
            // Two commas make no number, so the quantity is refused. The next value, "1,5", is
            // read as 1.5.
            v->txtCantidad->setText("1,2,5");
            QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
            EXPECT_EQ(Mensajes::textos().last(), "El dato ingresado en cantidad no es correcto");
            EXPECT_TRUE(v->txtCantidad->hasFocus());
            v->txtCantidad->setText("1,5");
            v->txtValor->setText("abc");
            QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
            EXPECT_EQ(Mensajes::textos().last(), "El dato ingresado en valor no es correcto");
            // A point is taken as the decimal separator too: "10.25" is stored as 10.25 and the
            // list shows it as "10,25".
            v->txtValor->setText("10.25");
            QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
        });
        w.Agregar1->trigger();
    }
    // Stops the test if the line is not there, as the next statement takes a reference to the
    // first one. That reference lasts while the line does and is not used after "Eliminar".
    ASSERT_EQ(dex.Mercaderias.Count(), 1);
    const __MercaderiaDex& m = *dex.Mercaderias.get_item(0);
    EXPECT_EQ(m.TipoMercaderia, "02");
    EXPECT_EQ(m.Descripcion, "ZAPATOS");
    EXPECT_DOUBLE_EQ(m.Cantidad, 1.5);
    EXPECT_DOUBLE_EQ(m.Valor, 10.25);
    EXPECT_EQ(m.Unidad, 2);
    EXPECT_EQ(m.Moneda, 840);
    ASSERT_EQ(w.listaMercaderias->topLevelItemCount(), 1);
    QTreeWidgetItem* f = w.listaMercaderias->topLevelItem(0);
    EXPECT_EQ(f->text(2), "1,500");
    EXPECT_EQ(f->text(3), "UNIDAD");
    EXPECT_EQ(f->text(5), "10,25");
    // "Modificar" on the row shows the line; "Eliminar" takes it away
    w.listaMercaderias->setCurrentItem(f);
    {
        RespondoVentana r("TfrmDetalleMercaderiaDex", [](QDialog* d) {
            auto* v = qobject_cast<TfrmDetalleMercaderiaDex*>(d);
            EXPECT_EQ(v->cboTipoMercaderia->currentText(), "CALZADO");
            EXPECT_EQ(v->txtCantidad->text(), "1,500");
            EXPECT_EQ(v->txtValor->text(), "10,25");
        });
        w.Modificar1->trigger();
    }
    // The row is not chosen again: the one selected before "Modificar" must still be the current
    // one after its dialog closes, or "Eliminar" would have nothing to take away.
    w.Eliminar1->trigger();
    EXPECT_EQ(dex.Mercaderias.Count(), 0);
}

// The bag field and the bag list show the same dex.Sacas. With one bag the field can be edited
// directly; with two it shows the first and is read-only, and it can be edited again once a single
// bag remains.
TEST_P(VentanasDex, SacasDesdeElCampoYLaLista)
{
    __DEX& dex = *g::DEX;
    dex.inicializo();
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    // Two key presses must end as one bag called "S1", not as a bag "S" followed by another.
    QTest::keyClicks(w.txtSaca, "S1");
    ASSERT_EQ(dex.Sacas.Count(), 1);
    EXPECT_EQ(dex.Sacas.get_item(0)->idSaca, "S1");
    {
        RespondoVentana r("TfrmSacas", [](QDialog* d) {
            auto* v = qobject_cast<TfrmSacas*>(d);
            EXPECT_EQ(textos_columna(v->lista), QStringList({"S1"}));
            // The text for the next prompt is queued before the action that asks for it. "S1" is
            // already in the list, so it must be refused and leave no second row.
            Mensajes::proximo_texto("S1");
            v->Agregar1->trigger();
            EXPECT_EQ(Mensajes::textos().last(), "Numero de Saca ya existe");
            Mensajes::proximo_texto("S2");
            v->Agregar1->trigger();
            v->Agregar1->trigger(); // cancelled: nothing
            EXPECT_EQ(textos_columna(v->lista), QStringList({"S1", "S2"}));
        });
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    }
    EXPECT_EQ(dex.Sacas.Count(), 2);
    EXPECT_EQ(w.txtSaca->text(), "S1");
    EXPECT_TRUE(w.txtSaca->isReadOnly());
    {
        RespondoVentana r("TfrmSacas", [](QDialog* d) {
            auto* v = qobject_cast<TfrmSacas*>(d);
            // "Eliminar" works on the current row. Taking away "S1" leaves "S2" as the only bag,
            // which the field must then show.
            v->lista->setCurrentItem(v->lista->topLevelItem(0));
            v->Eliminar1->trigger();
        });
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    }
    EXPECT_EQ(w.txtSaca->text(), "S2");
    EXPECT_FALSE(w.txtSaca->isReadOnly());
}

// The sender button opens the client window through a hook, so the test puts its own function
// there. It stores a client as the real window would, and the combo must then list that client and
// have it chosen.
TEST_P(VentanasDex, RemitenteNuevoPorLaVentanaDeClientes)
{
    int llamadas = 0;
    abridores().abro_cliente = [&](QWidget*, __cliente& c) {
        ++llamadas;
        // An id of 0 means that the window hands over a blank client. If it passed the one last
        // loaded, salvo() here could overwrite a stored sender.
        EXPECT_EQ(c.id, 0);
        c.nombre = "NUEVO REMITENTE";
        c.tipo_doc = 2;
        c.nro_doc = "12345672";
        c.salvo();
        return true;
    };
    __DEX& dex = *g::DEX;
    dex.inicializo();
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    ASSERT_TRUE(w.nuevoRemitente->isEnabled());
    QTest::mouseClick(w.nuevoRemitente, Qt::LeftButton);
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(w.remitentes->currentText(), "NUEVO REMITENTE (12345672)");
}

// Takes the finder through its whole course: the list with the newest first, the date check, the
// filter by state, the channel query and the choice of a row, whose code is left in w.cod.
TEST_P(VentanasDex, BuscadorFechasSeleccionYCanal)
{
    preparo_servicios();
    // Three different situations: numbered without a channel, not numbered, and numbered with
    // channel "R". Only the first has to be asked about when the channels are checked.
    const int a = declaracion("G-A", 10, 2024);
    declaracion("G-B", 0, 0);
    declaracion("G-C", 11, 2024, "R");
    TfrmAbrirDEX w(*g::DEX);
    w.cargo_form();
    muestro(w);
    EXPECT_EQ(textos_columna(w.Lista), QStringList({"G-C", "G-B", "G-A"}));
    EXPECT_EQ(textos_columna(w.Lista, 2), QStringList({"TIENDA SA", "TIENDA SA", "TIENDA SA"}));
    // the declaration number is painted to the right in every row: the column says so
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(alineacion_celda(w.Lista->model()->index(i, 1)) & Qt::AlignRight) << i;
        EXPECT_FALSE(alineacion_celda(w.Lista->model()->index(i, 0)) & Qt::AlignRight) << i;
    }

    // Tomorrow is later than the "Hasta" date the finder opens with, so the range is refused. The
    // list must be emptied as well, so that old rows are not taken for the result of this search.
    w.txtDesde->setDate(QDate::currentDate().addDays(1));
    QTest::mouseClick(w.btnBuscar, Qt::LeftButton);
    EXPECT_EQ(w.Lista->topLevelItemCount(), 0);
    EXPECT_EQ(Mensajes::textos(), QStringList({"La fecha Desde no puede ser superior a la fecha Hasta"}));
    w.txtDesde->setDate(QDate::currentDate());
    w.cmbEstados->setCurrentIndex(2); // numbered
    QTest::mouseClick(w.btnBuscar, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w.Lista), QStringList({"G-C", "G-A"}));

    // No row has been chosen since the search, so there is nothing to open and the finder must
    // stay on screen.
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos().last(), "Debe seleccionar Operacion a Abrir");
    EXPECT_TRUE(w.isVisible());

    // The answer comes with spaces and a line end around it; what is listed and stored must be the
    // bare "V". It is queued before the click because the query is made during it.
    servicios->respuestas_en_orden("/ws/dex.exe/canal", {{200, " V \r\n"}});
    QTest::mouseClick(w.btnCanales, Qt::LeftButton);
    const QJsonArray pedidos = posts(*servicios, "/ws/dex.exe/canal");
    ASSERT_EQ(pedidos.size(), 1); // only the numbered one without channel
    // The number and the year travel as text in the JSON, so they are compared as strings.
    EXPECT_EQ(pedidos.at(0).toObject()["consulta"].toObject()["numero"].toString(), "10");
    EXPECT_EQ(pedidos.at(0).toObject()["consulta"].toObject()["ano"].toString(), "2024");
    // The channel must reach both the row on screen and the table. Checking one alone would not
    // notice a list refreshed without storing, or the reverse.
    EXPECT_EQ(fila_con(w.Lista, "G-A")->text(4), "V");
    EXPECT_EQ(valor("select canal from DEX00001 where codigo=" + QString::number(a)), "V");

    clic_fila(w.Lista, fila_con(w.Lista, "G-A"));
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.cod, a);
}

TEST_P(VentanasDex, CanalVacioOPaginaDeErrorNoCambianNada)
{
    preparo_servicios();
    const int a = declaracion("G-A", 10, 2024);
    // The second answer has a body that would be a good channel, so its status 500 is the one
    // thing that can stop it. The first is a correct answer with nothing in it but blanks.
    for (const auto& [estado, cuerpo] : {std::pair{200, QByteArray("  ")}, std::pair{500, QByteArray("V")}}) {
        // Forgets the requests of the previous pass, so that the count of one below belongs to
        // this click.
        servicios->olvido_peticiones();
        servicios->respuestas_en_orden("/ws/dex.exe/canal", {{estado, cuerpo}});
        Mensajes::limpio();
        TfrmAbrirDEX w(*g::DEX);
        w.cargo_form();
        QTest::mouseClick(w.btnCanales, Qt::LeftButton);
        EXPECT_EQ(posts(*servicios, "/ws/dex.exe/canal").size(), 1);
        EXPECT_EQ(fila_con(w.Lista, "G-A")->text(4), "");
        EXPECT_EQ(valor("select canal from DEX00001 where codigo=" + QString::number(a)), "");
        // no channel yet is no failure; an error page is, and says so
        if (estado == 200) {
            EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
        } else {
            ASSERT_EQ(Mensajes::textos().size(), 1);
            EXPECT_TRUE(Mensajes::textos()[0].startsWith("No se pudo consultar el canal de 1 declaración; queda sin "
                                                         "canal.\nEl servidor "))
                << Mensajes::textos()[0].toStdString();
            EXPECT_TRUE(Mensajes::textos()[0].contains("(respuesta HTTP 500)"));
        }
    }
}

// All the answers here come with status 200, so the text of the body alone decides. Of the five,
// just " R2 \r\n" is stored, once trimmed; the others leave the channel empty and give a message.
TEST_P(VentanasDex, SoloSeGuardaUnCanalConFormaDeCanal)
{
    preparo_servicios();
    const int a = declaracion("G-A", 10, 2024);
    // The filling makes the page longer than 200 characters, so the limit on the size of the
    // message below can hold only if the page is cut.
    const QByteArray pagina = "<html><body><h1>Mantenimiento</h1>" + QByteArray(200, 'x') + "</body></html>";
    struct Caso {
        QByteArray cuerpo;
        const char* guardado;
        bool avisa;
    } casos[] = {
        {pagina, "", true},
        {"Canal: V", "", true},
        {"V;drop", "", true},
        {QByteArray(11, 'V'), "", true},
        {" R2 \r\n", "R2", false},
    };
    for (const Caso& c : casos) {
        // A declaration that has a channel is not asked about again, so each case starts by
        // emptying it, whatever the one before stored.
        ejecuto("update DEX00001 set canal='' where codigo=" + QString::number(a));
        servicios->olvido_peticiones();
        servicios->respuestas_en_orden("/ws/dex.exe/canal", {{200, c.cuerpo}});
        Mensajes::limpio();
        TfrmAbrirDEX w(*g::DEX);
        w.cargo_form();
        QTest::mouseClick(w.btnCanales, Qt::LeftButton);
        EXPECT_EQ(valor("select canal from DEX00001 where codigo=" + QString::number(a)), c.guardado) << c.cuerpo.toStdString();
        EXPECT_EQ(fila_con(w.Lista, "G-A")->text(4), c.guardado);
        ASSERT_EQ(Mensajes::textos().size(), c.avisa ? 1 : 0) << c.cuerpo.toStdString();
        if (c.avisa) {
            EXPECT_TRUE(Mensajes::textos().at(0).startsWith("El servicio no respondio un canal"));
            // The message names the declaration by number and year, so the clerk knows which one
            // is left without a channel.
            EXPECT_TRUE(Mensajes::textos().at(0).contains("10/2024"));
            EXPECT_LT(Mensajes::textos().at(0).size(), 200); // the page is cut, not shown whole
        }
    }
}

TEST_P(VentanasDex, GenerarListadoEscribeElInformeDeLaLista)
{
    declaracion("G-A", 10, 2024);
    declaracion("G-B", 0, 0);
    // Clears the record of opened files so that the comparison below finds the report alone,
    // opened once.
    limpio_archivos_abiertos();
    TfrmAbrirDEX w(*g::DEX);
    w.cargo_form();
    muestro(w);
    QTest::mouseClick(w.btnListado, Qt::LeftButton);
    ASSERT_FALSE(w.archivo_listado.isEmpty());
    EXPECT_EQ(archivos_abiertos(), QStringList({w.archivo_listado}));
    // Read from disk, to check that the report was really written. Both declarations must be in
    // it, the numbered one and the one without a number.
    QFile f(w.archivo_listado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    EXPECT_TRUE(html.contains("Listado de Operacion por cliente"));
    EXPECT_TRUE(html.contains("G-A"));
    EXPECT_TRUE(html.contains("G-B"));
}

// With the window open, another station stores in the declaration: "Aceptar"
// writes what the clerk changed and nothing of the window's copy over it (the
// number customs' answer stored stays). A change of what the clerk changed is
// refused, named, and the window stays open with what was typed.
TEST_P(VentanasDex, OtroPuestoGuardaConLaVentanaAbierta)
{
    // Each case has the statement the other station runs, with %1 for the code, the change that
    // the refusal must name (empty when "Aceptar" has to succeed) and the columns expected
    // afterwards. In the first, the window still holds number 0 and operation "A" while the table
    // already has 102 and none, and the table's values must win.
    const TCasoOtroPuesto casos[] = {
        {"la respuesta de otro puesto la numera",
         "update DEX00001 set declaracionnumero=102, declaracionano=2024, numerado='20240301', operacion='' where codigo=%1", "",
         {"declaracionnumero=102", "declaracionano=2024", "numerado=20240301", "operacion=", "destinatariotelefono=099 555"}},
        {"otro puesto cambia una mercaderia", "update DEX00002 set descripcion='BUZOS' where codigo=%1", "",
         {"destinatariotelefono=099 555", "declaracionnumero=0"}},
        {"los dos el telefono", "update DEX00001 set destinatariotelefono='091' where codigo=%1",
         "Teléfono del destinatario (era vacío, ahora «091»)", {"destinatariotelefono=091"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const int cod = declaracion("G-8", 0, 0);
        __DEX& dex = *g::DEX;
        ASSERT_TRUE(dex.cargo(cod));
        TfrmDex w(dex, *g::cliente);
        w.cargo_form();
        muestro(w);
        // The order matters: the declaration was loaded first, so the window holds the old values
        // when the row changes beneath it. Run before cargo(), this would be no conflict at all.
        otro_puesto(c.otro.arg(cod));
        w.telefonodest->setText("099 555");
        Mensajes::limpio();
        QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
        // An empty text, not a null pointer, marks the cases where the two stations touched
        // different things and both changes must remain.
        if (!*c.nombrado) {
            EXPECT_EQ(w.result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
        } else {
            EXPECT_TRUE(w.isVisible());
            compruebo_rechazo_ajeno("la declaración G-8", QString::fromUtf8(c.nombrado));
            EXPECT_EQ(w.telefonodest->text(), "099 555");
        }
        compruebo_columnas("DEX00001", "codigo=" + QString::number(cod), c.despues);
        // The goods lines are in another table, which the check above does not read. The window
        // still holds "REMERAS", and as the clerk did not touch the line, "BUZOS" must survive the
        // save.
        if (QString(c.caso) == "otro puesto cambia una mercaderia") {
            EXPECT_EQ(valor(QStringLiteral("select descripcion from DEX00002 where codigo=%1").arg(cod)), "BUZOS");
        }
    }
}

// Refused over another station's change, the clerk reloads instead of
// retyping: the field only the clerk changed keeps what was typed, the one
// only the other station changed shows what it stored, and where both
// changed it the window shows what is stored and a message gives both. The
// next "Aceptar" stores on top of the other station's change.
TEST_P(VentanasDex, RecargarConservaLoPropioYMuestraLoDeAmbos)
{
    const int cod = declaracion("G-8", 0, 0);
    __DEX& dex = *g::DEX;
    ASSERT_TRUE(dex.cargo(cod));
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    // Together with the two fields typed below, this gives the three situations: the telephone
    // changed by both, the address by the other station alone and the waybill number by the clerk
    // alone.
    otro_puesto(QStringLiteral("update DEX00001 set destinatariotelefono='091', destinatariodireccion='OTRA 1' where codigo=%1")
                    .arg(cod));
    w.telefonodest->setText("099 555");
    w.guia->setText("G-8B");
    Mensajes::limpio();
    // Chooses the button of the refusal message in advance, since the message is answered while
    // "Aceptar" is still running.
    Mensajes::proximo_boton("Recargar");
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    ASSERT_TRUE(w.isVisible());
    compruebo_rechazo_ajeno("la declaración G-8", QString::fromUtf8("Teléfono del destinatario (era vacío, ahora «091»)"));
    // Two messages in this order: the refusal, which names just the telephone because the clerk
    // did not touch the address, and after reloading the one that gives both telephones.
    ASSERT_EQ(Mensajes::mostrados().size(), 2) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(Mensajes::mostrados().first().botones, QStringList({"Recargar", "Seguir editando"}));
    // each value on a line of its own, whose spaces no wrapping breaks at
    EXPECT_EQ(QString(Mensajes::textos().at(1)).replace(QChar(0xA0), ' '),
              QString::fromUtf8("Otro puesto también cambió lo que usted cambió; se muestra lo que guardó el otro puesto.\n"
                                "Telefono:\n"
                                "    usted escribió: «099 555»\n"
                                "    el otro puesto guardó: «091»"));
    EXPECT_EQ(w.telefonodest->text(), "091");
    EXPECT_EQ(w.direcciondest->text(), "OTRA 1");
    EXPECT_EQ(w.guia->text(), "G-8B");
    Mensajes::limpio();
    // Nothing is typed again. The reload took the stored values as the new starting point, so this
    // click finds no conflict: it stores the clerk's "G-8B" and leaves "091" and "OTRA 1" in
    // place.
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    compruebo_columnas("DEX00001", "codigo=" + QString::number(cod),
                       {"destinatariotelefono=091", "destinatariodireccion=OTRA 1", "numeroguia=G-8B"});
}

// The number customs gave, typed when its answer was lost, is checked for its
// form before anything is stored, and stored as customs' answer would store
// it; a number the declaration holds is never taken away from here.
TEST_P(VentanasDex, UnNumeroTecleadoSeRevisaAntesDeGuardarse)
{
    const int cod = declaracion("G-9", 0, 0);
    __DEX& dex = *g::DEX;
    ASSERT_TRUE(dex.cargo(cod));
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    // The number and year are changed after pressing this button, as in the other tests that type
    // a number.
    QTest::mouseClick(w.btnDatosDex, Qt::LeftButton);
    // Next year is the last one accepted and the year after it the first refused. Both are worked
    // out from today's date, so the limits in the messages stay right as the years pass.
    const QString proximo = QString::number(QDate::currentDate().year() + 1);
    const QString lejano = QString::number(QDate::currentDate().year() + 2);
    // "12a" is no number at all and gets a message of its own; "-5" and "1234567890" are numbers
    // but not of 1 to 9 digits. The last would still fit in a 32-bit integer, so it is the count
    // of digits that refuses it.
    const struct {
        const char* numero;
        QString anio;
        QString mensaje;
        QLineEdit* campo;
    } casos[] = {
        {"12a", "2024", "Numero de DEX incorrecto", w.txtNumero},
        {"-5", "2024", "El número de DEX es el que dio DNA: de 1 a 9 cifras, sin letras ni signos (se escribió \"-5\").",
         w.txtNumero},
        {"1234567890", "2024",
         "El número de DEX es el que dio DNA: de 1 a 9 cifras, sin letras ni signos (se escribió \"1234567890\").",
         w.txtNumero},
        {"102", "24", "El año de DEX es el año en que DNA lo numeró: 4 cifras, de 2000 a " + proximo + " (se escribió \"24\").",
         w.txtAno},
        {"102", "1999",
         "El año de DEX es el año en que DNA lo numeró: 4 cifras, de 2000 a " + proximo + " (se escribió \"1999\").", w.txtAno},
        {"102", lejano,
         "El año de DEX es el año en que DNA lo numeró: 4 cifras, de 2000 a " + proximo + " (se escribió \"" + lejano + "\").",
         w.txtAno},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.numero) + "/" + c.anio.toStdString());
        w.txtNumero->setText(c.numero);
        w.txtAno->setText(c.anio);
        Mensajes::limpio();
        QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList({c.mensaje}));
        EXPECT_TRUE(c.campo->hasFocus());
        EXPECT_TRUE(w.isVisible());
        // A refused number must not have reached the table, not even when the number was good and
        // the year was the one at fault.
        EXPECT_EQ(entero(QStringLiteral("select declaracionnumero from DEX00001 where codigo=%1").arg(cod)), 0);
    }
    w.txtNumero->setText("102");
    w.txtAno->setText("2024");
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(entero(QStringLiteral("select declaracionnumero from DEX00001 where codigo=%1").arg(cod)), 102);
    EXPECT_EQ(entero(QStringLiteral("select declaracionano from DEX00001 where codigo=%1").arg(cod)), 2024);
    // declaracion() stored it with operation "A" pending. Taking the number ends that operation,
    // just as when the answer from customs is stored.
    EXPECT_EQ(valor(QStringLiteral("select operacion from DEX00001 where codigo=%1").arg(cod)), "");

    // once it has one, it is not cleared from the window
    ASSERT_TRUE(dex.cargo(cod));
    TfrmDex x(dex, *g::cliente);
    x.cargo_form();
    muestro(x);
    QTest::mouseClick(x.btnDatosDex, Qt::LeftButton);
    // A zero is how a declaration without a number is stored, so accepting it would erase the one
    // it has. The refusal must leave 102 in the table.
    x.txtNumero->setText("0");
    Mensajes::limpio();
    QTest::mouseClick(x.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList({"El número de DEX 102/2024 lo dio DNA: no se borra desde esta ventana."}));
    EXPECT_TRUE(x.isVisible());
    EXPECT_EQ(entero(QStringLiteral("select declaracionnumero from DEX00001 where codigo=%1").arg(cod)), 102);
}

// A number typed in the window is taken only by a declaration that holds
// none and owes none. One that owes is refused with what to do; one numbered
// changes only when the user, asked with both numbers, says yes and why, and
// the number replaced is kept with the reason and who chose it.
TEST_P(VentanasDex, UnNumeroTecleadoSoloSinNumeroNiAdeudo)
{
    const QString pregunta = "La declaracion G-5 tiene el numero de DEX 102/2024 que dio DNA.\n¿Reemplazarlo por "
                             "el 103/2024? Hágalo solo si DNA le confirmó el 103/2024: el 102/2024 queda "
                             "registrado como reemplazado, con su motivo y quien lo cambio.";
    const QString motivo = "Por que se cambia el numero 102/2024 por el 103/2024:";
    // In each case 103/2024 is typed; what changes is the number held, the debt and the user's
    // answers. The typed number must be stored in two of them: with no number and no debt, and
    // with a number replaced after a yes and a reason.
    const struct {
        const char* caso;
        int tiene;        // the number it holds, of 2024
        const char* debe; // nullptr: owes nothing; "": its answer is on its way; else the number owed
        QList<bool> respuestas;
        QStringList dichos; // the reason typed, when asked
        QStringList textos; // what the user was shown
        int queda;          // its number afterwards
    } casos[] = {
        {"sin numero ni adeudo", 0, nullptr, {}, {}, {}, 103},
        {"numerada, el usuario no confirma", 102, nullptr, {false}, {}, {pregunta}, 102},
        {"numerada, sin motivo", 102, nullptr, {true}, {"  "},
         {pregunta, motivo,
          "No se cambio el numero de DEX 102/2024 de la declaracion G-5: sin el motivo del cambio se mantiene. Para "
          "cambiarlo guarde de nuevo y escriba por que."},
         102},
        {"numerada, confirmada con motivo", 102, nullptr, {true}, {"la Aduana lo corrigio"}, {pregunta, motivo}, 103},
        {"su respuesta viene en camino", 0, "", {}, {},
         {"No se guarda el numero de DEX 103/2024 tecleado en la declaracion G-5: espera la respuesta de DNA a la "
          "transaccion T-DEX, y DNA la tiene como se envio. Espere la respuesta de DNA y guarde de nuevo."},
         0},
        {"debe un numero guardado en Mensajes en Proceso", 0, "555/2024", {}, {},
         {"No se guarda el numero de DEX 103/2024 tecleado en la declaracion G-5: tiene el numero DNA 555/2024 de la "
          "transaccion T-DEX guardado solo en Mensajes en Proceso. Resuelvalo en Mensajes en Proceso."},
         0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The debts and the released numbers are counted at the end of each case, so both tables
        // start empty.
        ejecuto("delete from ADEUDOS_DNA");
        ejecuto("delete from ADEUDOS_DNA_LIBERADOS");
        // the earlier cases' declarations give their numbers back, as a
        // number is one declaration's
        QList<int> numeradas;
        {
            // The codes are gathered first and the query ends with this block, so the updates that
            // follow do not run while its rows are still being read.
            TQndQuery q(db.get());
            for (abro_consulta(q, {"select codigo from DEX00001 where declaracionnumero > 0"}); !q.Eof(); q.Next())
                numeradas << q.FieldByName("codigo").AsInteger();
        }
        for (int vieja : numeradas)
            ejecuto_como_respuesta(TTipoAdeudo::dex, vieja,
                                   QStringLiteral("update DEX00001 set declaracionnumero=0, declaracionano=0 where codigo=%1")
                                       .arg(vieja));
        // c.debe is tested as a pointer: "" is not null, so a declaration whose answer is on its
        // way also gets state 1 and a debt. Only nullptr means that nothing is owed.
        const int cod = declaracion("G-5", c.tiene, c.tiene ? 2024 : 0, {}, c.debe ? 1 : 0);
        if (c.debe)
            debe(TTipoAdeudo::dex, cod, "T-DEX", c.debe, "G-5");
        __DEX& dex = *g::DEX;
        ASSERT_TRUE(dex.cargo(cod));
        TfrmDex w(dex, *g::cliente);
        w.cargo_form();
        muestro(w);
        QTest::mouseClick(w.btnDatosDex, Qt::LeftButton);
        w.txtNumero->setText("103");
        w.txtAno->setText("2024");
        Mensajes::limpio();
        // Queued in the order they are asked: first the yes or no, then the reason. The lists are
        // empty where no question is expected, and a reason made of blanks counts as none.
        for (bool r : c.respuestas)
            Mensajes::proxima_respuesta(r);
        for (const QString& t : c.dichos)
            Mensajes::proximo_texto(t);
        QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), c.textos);
        // The window closes only when the typed number was taken; in the other cases it stays open
        // with the focus on the number.
        EXPECT_EQ(w.result() == QDialog::Accepted, c.queda == 103);
        if (c.queda != 103) {
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(w.txtNumero->hasFocus());
        }
        EXPECT_EQ(entero(QStringLiteral("select declaracionnumero from DEX00001 where codigo=%1").arg(cod)), c.queda);
        // what it owes is kept until its answer
        EXPECT_EQ(entero(QStringLiteral("select count(*) from ADEUDOS_DNA where documento=%1").arg(cod)), c.debe ? 1 : 0);
        // A replacement needs a number to replace. The first case also ends with 103, but it held
        // none, so no row may appear in ADEUDOS_DNA_LIBERADOS for it.
        if (c.tiene && c.queda == 103) {
            compruebo_columnas("ADEUDOS_DNA_LIBERADOS", QStringLiteral("tipo='D' and documento=%1").arg(cod),
                               {"numero=102/2024", "referencia=G-5",
                                "motivo=reemplazado por el numero 103/2024 por decision del usuario: la Aduana lo "
                                "corrigio"});
            EXPECT_FALSE(valor("select usuario from ADEUDOS_DNA_LIBERADOS").isEmpty());
        } else {
            EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA_LIBERADOS"), 0);
        }
    }
}

// A declaration whose message is on its way is held by customs as it went:
// its window stores nothing typed meanwhile (a telephone fixed), says why and
// what to do, and its state and pending operation stay for the answer.
TEST_P(VentanasDex, UnaDeclaracionQueEsperaRespuestaNoSeCambiaDesdeSuVentana)
{
    const int cod = declaracion("G-6", 0, 0, {}, 1);
    // The empty text means that the answer has not come yet, as in the table of the previous test.
    // This debt is what makes the window refuse the change.
    debe(TTipoAdeudo::dex, cod, "T-DEX6", "", "G-6");
    __DEX& dex = *g::DEX;
    ASSERT_TRUE(dex.cargo(cod));
    TfrmDex w(dex, *g::cliente);
    w.cargo_form();
    muestro(w);
    w.telefonodest->setText("099 777");
    Mensajes::limpio();
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(),
              QStringList({"No se guardaron los cambios de la declaracion G-6: espera la respuesta de DNA a la "
                           "transaccion T-DEX6, y DNA la tiene como se envio. Espere la respuesta de DNA y guarde de "
                           "nuevo."}));
    EXPECT_TRUE(w.isVisible());
    // State 1 and operation "A" must stay as they were sent, since the answer that arrives later
    // is applied to them.
    compruebo_columnas("DEX00001", "codigo=" + QString::number(cod),
                       {"estado=1", "operacion=A", "destinatariotelefono=", "declaracionnumero=0"});
    // its answer stored (no number), the same fix goes
    ejecuto("delete from ADEUDOS_DNA");
    QTest::mouseClick(w.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    compruebo_columnas("DEX00001", "codigo=" + QString::number(cod), {"destinatariotelefono=099 777"});
}

// What the clerk typed in a declaration is not lost to Escape or to the
// window's close button: both ask, "No" leaves the window as it was; a new
// goods line is work too; a declaration opened and left as it came closes at
// once, and nothing is stored either way.
TEST_P(VentanasDex, EscapeYLaCruzPreguntanAntesDePerderLoEscrito)
{
    const QString pregunta = "La ventana \"Declaracion de Exportacion\" tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?";
    // One declaration serves all the passes, because each of them ends by discarding and must
    // leave the stored rows as they were.
    const int codigo = declaracion("G-77", 0, 0);
    // Three kinds of work: two typed fields and a goods line added through its dialog. The line
    // changes no field of the window itself, so it shows that the goods are compared too.
    const QList<std::pair<const char*, std::function<void(TfrmDex&)>>> trabajos = {
        {"nombre", [](TfrmDex& w) { QTest::keyClicks(w.nombre, "X"); }},
        {"telefono", [](TfrmDex& w) { QTest::keyClicks(w.telefonodest, "099123"); }},
        {"linea", [](TfrmDex& w) {
             RespondoVentana r("TfrmDetalleMercaderiaDex", [](QDialog* d) {
                 auto* v = qobject_cast<TfrmDetalleMercaderiaDex*>(d);
                 elijo_texto(v->cboTipoMercaderia, "CALZADO");
                 QTest::keyClicks(v->txtDescripcion, "zapatos");
                 v->txtCantidad->setText("1");
                 v->txtValor->setText("10");
                 QTest::mouseClick(v->btnAceptar, Qt::LeftButton);
             });
             w.Agregar1->trigger();
         }},
    };
    // Each kind of work is tried with both ways of closing, six passes in all.
    for (bool cruz : {false, true})
        for (const auto& [que, trabajo] : trabajos) {
            SCOPED_TRACE(std::string(que) + (cruz ? " cruz" : " escape"));
            __DEX& dex = *g::DEX;
            // Loading again replaces whatever the previous pass left in the shared object, such as
            // a discarded goods line.
            ASSERT_TRUE(dex.cargo(codigo));
            TfrmDex w(dex, *g::cliente);
            w.cargo_form();
            muestro(w);
            // close() sends the same close event as the window's button. Escape is sent to the
            // name field, where the clerk would be typing, and has to reach the dialog from there.
            auto cierro = [&] {
                if (cruz)
                    w.close();
                else
                    QTest::keyClick(w.nombre, Qt::Key_Escape);
            };
            trabajo(w);
            Mensajes::limpio();
            // The first attempt has no button queued and must leave the window open after asking.
            // The second, with "Descartar" queued, is the one that closes it.
            cierro();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(Mensajes::textos(), QStringList{pregunta});
            Mensajes::proximo_boton("Descartar");
            cierro();
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(w.result(), QDialog::Rejected);
            EXPECT_EQ(valor(QStringLiteral("select Nombre from DEX00001 where codigo=%1").arg(codigo)), "G-77");
            // The line from declaracion() is the only one stored: the one added in the "linea"
            // pass was dropped with the rest.
            EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00002 where codigo=%1").arg(codigo)), 1);
        }
    // untouched
    ASSERT_TRUE(g::DEX->cargo(codigo));
    // Merely filling the widgets from the declaration must not count as a change, or the question
    // would appear each time a clerk looks at one and leaves.
    TfrmDex w(*g::DEX, *g::cliente);
    w.cargo_form();
    muestro(w);
    Mensajes::limpio();
    QTest::keyClick(w.nombre, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
}
