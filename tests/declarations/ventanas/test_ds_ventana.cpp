// The declaration window and its dialogs, driven through their widgets on
// both engines.

#include "ArchivosSalida.h"
#include "Mensajes.h"
#include "Ventanas.h"
#include "abridores.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_frmcontenedor.h"
#include "ds_formmanif.h"
#include "ds_frmlinea.h"
#include "ds_frmstock.h"
#include "ds_listas.h"
#include "ds_ppal.h"
#include "ds_reglas.h"
#include "frmDSDoc.h"
#include "obj_planillaCalculo.h"

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace korvanda::prueba {

// Seeds a small customs catalogue, then clicks, types and pastes in the declaration window and its
// dialogs, checking the messages shown, the declaration in memory and the rows stored. The windows
// work on one global declaration, reached through c(), so a test that opens several resets it with
// nueva() or reads it back with Cargo(id) in between. The usual path is cargo_form, muestro,
// completo and aceptar, after which result() and the row count tell whether it was stored. Message
// texts are compared as whole lists, so tests empty Mensajes just before the action they judge.
class VentanaDs : public PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone, and
        // control comes back here. Without this test the statements below would run on a database
        // the base did not get ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The codes are deleted before they are inserted, so a row already there under one of them
        // can neither clash with these nor give the combos a second name for it.
        ejecuto("delete from ADUANAS where codigo in (1, 2, 14)");
        ejecuto("delete from RECINTOS where codigo in (7, 81, 140)");
        ejecuto("insert into ADUANAS values (1, 'MONTEVIDEO', '19990101', '20991231')");
        ejecuto("insert into ADUANAS values (2, 'CARRASCO', '19990101', '20991231')");
        ejecuto("insert into ADUANAS values (14, 'NUEVA PALMIRA', '19990101', '20991231')");
        // The number after the name matches a code of ADUANAS: 81 and 7 carry 2, the office
        // nueva() sets, and 140 carries 14, the office that ZONA PALMIRA switches to.
        ejecuto("insert into RECINTOS values (81, 'DEPOSITO SUR', 2, 'N')");
        ejecuto("insert into RECINTOS values (7, 'AEROPUERTO', 2, 'D')");
        ejecuto("insert into RECINTOS values (140, 'PUERTO PALMIRA', 14, 'D')");
        ejecuto("insert into TRANSPORTISTAS (nombre,ruc,prefijo) values ('TRANSPORTES DEL SUR','210001','TS')");
        // These are the operation names the tests look up by text through elijo(), so a changed
        // spelling here makes findText miss. TRASLADO, REEMBARCO and TRASBORDO are chosen by tests
        // as well, but this loop does not add them.
        for (const char* f : {"('A','D.S.T. ANEXO','S',0)", "('V','TRASLADO CONTEN VACIOS','S',0)",
                              "('Z','ZONA PALMIRA','S',0)", "('S','SALIDA','S',0)", "('G','GENERAL','S',0)",
                              "('E','ENTRADA','S',0)"})
            ejecuto(QStringLiteral("insert into ds000003 values ") + QString::fromLatin1(f));
        // The condition holds for each row, so the whole table gets this declarant. completo()
        // uses the same name when the combo comes up empty, and a later test expects it in the
        // column NombreDcl.
        ejecuto("update CONFIGURACION set declarante='DESPACHANTE UNO' where 1=1");
        nueva();
    }
    // A new declaration as "Nueva" > "Manual" prepares it.
    static void nueva()
    {
        // The reset goes first because it would otherwise wipe the two values set after it. "R" is
        // the code the window shows as REEMBARCO, and 2 is CARRASCO among the offices seeded in
        // SetUp.
        c().Inicializar();
        c().TpoTmt = QStringLiteral("R");
        c().CodAdu = 2;
    }
    // Hands out a reference to the global object, not a copy: what a window writes can be read
    // here after the window is gone, and a Cargo(id) made here is what the next window shows. The
    // object has to exist by the time SetUp calls nueva().
    static __ds_cabezal& c() { return *g::ds_cabezal; }
    int cuenta(const QString& tabla) { return entero(QStringLiteral("select count(*) from ") + tabla); }

    static void elijo(QComboBox* combo, const QString& texto)
    {
        // findText matches the whole text, case included, and gives -1 when it is absent. The
        // ASSERT then leaves this helper only; the calling test goes on with the combo as it was,
        // so the first failure reported is the one to read.
        const int i = combo->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        combo->setCurrentIndex(i);
        // Qt emits activated() when a user picks an entry, not when setCurrentIndex() moves the
        // selection. It is sent by hand so that handlers connected to a user's choice run as they
        // would for the clerk.
        emit combo->activated(i);
    }
    // Goes from the visible name to the stored code through the program's own catalogue, so tests
    // need not repeat the code letters.
    static QString codigo_de(const QString& nombre) { return g::ds_tipos_operacion->doy_codigo(nombre); }

    // A window ready to store: number, declarant, carrier, depot, one line.
    void completo(TDS& v)
    {
        // The combos below are searched by text, so cargo_form() must have filled them before this
        // helper is called. The number is the same at each call: a test that stores a second
        // declaration has to change it or expect the duplicate to be refused.
        v.numero->setText(QStringLiteral("MS-100"));
        if (v.declarante->currentText().isEmpty()) {
            v.declarante->addItem(QStringLiteral("DESPACHANTE UNO"));
            // addItem() appends, so the new name is at count() - 1; adding it does not select it
            // when the combo already holds other entries.
            v.declarante->setCurrentIndex(v.declarante->count() - 1);
        }
        elijo(v.transportistas, QStringLiteral("TRANSPORTES DEL SUR"));
        v.manifiesto->setText(QStringLiteral("SAL123"));
        elijo(v.depositos, QStringLiteral("DEPOSITO SUR"));
        // A line is added only to a declaration that has none, so tests that prepared their own
        // lines keep exactly those.
        if (c().lineas->Count() == 0) {
            __ds_linea* l = c().lineas->Add();
            l->Descripcion = QStringLiteral("NEUMATICOS");
            l->CntBul = 10;
            l->PesBru = 100;
            l->TipoReg = QStringLiteral("A");
        }
    }
    // A real click rather than a call to the handler: if the button is disabled nothing is stored,
    // as for the clerk.
    static void aceptar(TDS& v) { QTest::mouseClick(v.botonOk, Qt::LeftButton); }
    // A new declaration stored through its window, as the clerk stores one:
    // its id, 0 when the window did not store it.
    int guardo_nueva()
    {
        nueva();
        TDS v(c());
        v.cargo_form(false);
        muestro(v);
        completo(v);
        aceptar(v);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The
        // messages are joined into the failure text, since they hold the window's reason for
        // refusing.
        EXPECT_EQ(v.result(), QDialog::Accepted) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
        // The id is read from the global declaration, which still holds it once this window is
        // destroyed. Callers must check for a result above 0 before they use it in SQL.
        return v.result() == QDialog::Accepted ? c().Id : 0;
    }
};

TEST_P(VentanaDs, CadaOperacionMuestraSusPaneles)
{
    // One window goes through the nine operations in a row, so each case also proves that the
    // panels of the one before are put away: ENTRADA shows the tractor plate and REEMBARCO, next,
    // must hide it again.
    struct Caso {
        const char* nombre;
        bool depo, manif, placas, empresa, via;
    } casos[] = {{"TRASLADO", true, false, false, false, false},  {"ENTRADA", true, false, true, false, false},
                 {"REEMBARCO", true, true, false, false, false},  {"TRASBORDO", false, true, false, false, false},
                 {"D.S.T. ANEXO", true, false, true, false, false}, {"SALIDA", true, false, false, false, true},
                 {"GENERAL", true, true, false, false, false},     {"ZONA PALMIRA", false, true, false, false, false},
                 {"TRASLADO CONTEN VACIOS", true, false, true, true, false}};
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        elijo(v.tipo, QString::fromLatin1(k.nombre));
        // isHidden() reads the widget's own flag. isVisible() would also depend on its parents,
        // and would be false for a panel that is merely inside something not on screen.
        EXPECT_EQ(!v.depo->isHidden(), k.depo);
        EXPECT_EQ(!v.manif->isHidden(), k.manif);
        EXPECT_EQ(!v.mtractor->isHidden(), k.placas);
        EXPECT_EQ(!v.lbltractor->isHidden(), k.placas);
        EXPECT_EQ(!v.empresa_destino->isHidden(), k.empresa);
        EXPECT_EQ(!v.via_transporte->isHidden(), k.via);
        // The code reaches the declaration as soon as the type is chosen, without "Aceptar".
        EXPECT_EQ(c().TpoTmt, codigo_de(QString::fromLatin1(k.nombre)));
    }
    // Choosing this type alone moves the office to NUEVA PALMIRA, both in the combo and in the
    // declaration, where the code becomes 14.
    elijo(v.tipo, QStringLiteral("ZONA PALMIRA"));
    EXPECT_EQ(v.aduanas->currentText(), QStringLiteral("NUEVA PALMIRA"));
    EXPECT_EQ(c().CodAdu, 14);
    // TRASLADO shows no manifest panel and leaves its date blank. A blank date reads as its two
    // separators, so the comparison is with "//" and not with an empty string.
    elijo(v.tipo, QStringLiteral("TRASLADO"));
    EXPECT_EQ(v.fecha_manif->text(), QStringLiteral("//"));
}

TEST_P(VentanaDs, UnaNuevaProponeLaFechaDeHoy)
{
    TDS v(c());
    v.cargo_form(false);
    // The type comes from the "R" that nueva() puts in the declaration; nothing is chosen in the
    // combo here.
    EXPECT_EQ(v.tipo->currentText(), QStringLiteral("REEMBARCO"));
    EXPECT_EQ(v.fecha_manif->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The window is not shown in this test. isHidden() still answers, because it is true only for
    // what was hidden explicitly and not for what is waiting for its parent to appear.
    EXPECT_FALSE(v.depo->isHidden());
    EXPECT_TRUE(v.paneltipomodif->isHidden());
    EXPECT_TRUE(v.SpeedButton1->isEnabled());
    EXPECT_TRUE(v.SpeedButton2->isEnabled());
}

// "Imprimir" needs a line; with one, a new office's folder holds no
// template and the page is printed from the program's own.
TEST_P(VentanaDs, ImprimirSinLineasLoDiceYConLineasAbreLaPagina)
{
    // Printing looks for its template in the current folder, which belongs to the whole process.
    // It is noted here so that the later tests get it back.
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(carpeta_vacia("ds_imprimir")));
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    // The list of opened files is emptied before the click, so that what it holds afterwards can
    // only come from this print.
    limpio_archivos_abiertos();
    QTest::mouseClick(v.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList{"La DS debe tener por lo menos una linea"});
    EXPECT_TRUE(archivos_abiertos().isEmpty());

    Mensajes::limpio();
    completo(v);
    QTest::mouseClick(v.SpeedButton1, Qt::LeftButton);
    // The folder is restored before the ASSERTs that follow. One of them failing leaves the test
    // at once, and the process would otherwise stay in the empty folder.
    QDir::setCurrent(antes);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    ASSERT_EQ(archivos_abiertos().size(), 1);
    QFile f(archivos_abiertos().at(0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pagina = f.readAll();
    EXPECT_TRUE(pagina.contains("<td>NEUMATICOS</td>")) << pagina.toStdString();
    // The page is compared as Latin-1 bytes: \xf3 is the accented o and \xba the ordinal sign, one
    // byte each. A hex escape swallows all the hex digits after it; here the "n" ends it, but a
    // letter from a to f placed there would be taken as part of the byte.
    EXPECT_TRUE(pagina.contains("<h1>Declaraci\xf3n simplificada")) << pagina.toStdString();
    // never stored: the heading is what the window shows, not the record's
    // empty fields, and what has no number yet prints nothing
    EXPECT_EQ(c().Id, 0);
    // The carrier was chosen in the window but has not been copied to the declaration, so finding
    // it in the page below shows that printing reads the widgets.
    EXPECT_TRUE(c().Transportista.isEmpty());
    EXPECT_TRUE(pagina.contains("<td> TRANSPORTES DEL SUR</td>")) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains("<td>" + v.declarante->currentText().toLatin1() + "</td>")) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains(" " + v.aduanas->currentText().toLatin1() + "</td>")) << pagina.toStdString();
    // With no number the heading keeps its blank after the ordinal sign and closes. Printing a 0
    // there would break this match.
    EXPECT_TRUE(pagina.contains("<h1>Declaraci\xf3n simplificada N\xba </h1>")) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains("<th>Fecha de numeraci\xf3n</th><td></td>")) << pagina.toStdString();

    // an operation that goes to a manifest: its number and its date as the
    // window shows them
    elijo(v.tipo, QStringLiteral("TRASBORDO"));
    ASSERT_FALSE(v.manif->isHidden());
    v.manifiesto->setText(QStringLiteral("SAL123"));
    v.fecha_manif->setText(QStringLiteral("13/12/2026"));
    // The first page is still in the list. Without emptying it, the size checked below would be 2.
    limpio_archivos_abiertos();
    // The folder was put back after the first page, so it is changed again for the second and
    // restored once more before the next ASSERT.
    ASSERT_TRUE(QDir::setCurrent(carpeta_vacia("ds_imprimir")));
    QTest::mouseClick(v.SpeedButton1, Qt::LeftButton);
    QDir::setCurrent(antes);
    ASSERT_EQ(archivos_abiertos().size(), 1);
    QFile g(archivos_abiertos().at(0));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray otra = g.readAll();
    // Number and date share one cell, joined by " / ", with the date in the day-first form the
    // window shows and not in the form it is stored in.
    EXPECT_TRUE(otra.contains("<td>SAL123 / 13/12/2026</td>")) << otra.toStdString();
}

TEST_P(VentanaDs, AceptarRechazaEnOrdenYNoGuarda)
{
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    // preparo changes the form, texto is the single message expected and foco is the widget that
    // must have the focus after it.
    struct Caso {
        std::function<void()> preparo;
        const char* texto;
        QWidget* foco;
    };
    completo(v);
    // The cases build on one another and follow the order of the window's checks. Each after the
    // first mends the previous fault and brings in the next: the second puts MS-100 back and then
    // clears the manifest, the third fills the manifest and then types day 32. Moving a case
    // leaves an earlier fault in place, and its message would come up instead.
    const QList<Caso> casos{
        {[&] { v.numero->clear(); }, "Debe indicar Numero Interno de la DS", v.numero},
        {[&] { v.numero->setText(QStringLiteral("MS-100")); v.manifiesto->clear(); }, "Debe indicar el Manifiesto de Salida.", v.manifiesto},
        {[&] { v.manifiesto->setText(QStringLiteral("S1")); v.fecha_manif->setText(QStringLiteral("32/01/2020")); },
         "Error en la Fecha de Manifiesto de Salida.", v.fecha_manif},
        {[&] { v.fecha_manif->setText(QStringLiteral("31/12/1999")); }, "Fecha de Manifiesto de Salida invalida", v.fecha_manif},
        {[&] { v.fecha_manif->setText(QStringLiteral("01/01/2000")); v.depositos->setCurrentIndex(-1); },
         "Debe indicar el Depósito Destino.", v.depositos},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        Mensajes::limpio();
        k.preparo();
        aceptar(v);
        // A list of exactly one text proves that checking stops at the first fault.
        EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(k.texto)});
        EXPECT_TRUE(v.isVisible());
        // After a refusal the focus goes to the field that caused it, so the clerk can correct it
        // straight away.
        EXPECT_EQ(QApplication::focusWidget(), k.foco);
    }
    // Five refusals have left no row. The count of 1 further down therefore belongs to the one
    // accepted click.
    EXPECT_EQ(cuenta(QStringLiteral("ds000001")), 0);
    elijo(v.depositos, QStringLiteral("DEPOSITO SUR"));
    Mensajes::limpio();
    aceptar(v);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(cuenta(QStringLiteral("ds000001")), 1);
    EXPECT_EQ(c().estado, 0);
    EXPECT_EQ(c().TpoRgC, QStringLiteral("A"));
    // Stored dates are year, month, day, so 01/01/2000 becomes 20000101. It is also the first date
    // that passes: 31/12/1999, one day earlier, was refused above.
    EXPECT_EQ(c().FechaManDes, QStringLiteral("20000101"));
    // What is stored is the depot's code as text, not the name picked in the combo.
    EXPECT_EQ(c().DepDest, QStringLiteral("81"));
}

TEST_P(VentanaDs, MatriculaDelAnexoYContenedoresSinTipo)
{
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    completo(v);
    elijo(v.tipo, QStringLiteral("D.S.T. ANEXO"));
    // completo() chose the depot under the earlier type. It is chosen again after the change, so
    // that whatever a new type does to that combo, the depot check cannot be what refuses.
    elijo(v.depositos, QStringLiteral("DEPOSITO SUR"));
    // A plate of blanks counts as no plate at all and gets the first message. A blank in the
    // middle and small letters are both errors of format: ab12 is refused, while AB12, set after
    // the loop, passes.
    for (auto [placa, texto] : {std::pair{"   ", "Si el tipo de DS es D.S.T. ANEXO, debe especificar la matricula del tractor"},
                                std::pair{"AB 12", "El formato de la matricula del tractor no es correcto."},
                                std::pair{"ab12", "El formato de la matricula del tractor no es correcto."}}) {
        Mensajes::limpio();
        v.mtractor->setText(QString::fromLatin1(placa));
        aceptar(v);
        EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(texto)});
        EXPECT_EQ(QApplication::focusWidget(), v.mtractor);
    }
    v.mtractor->setText(QStringLiteral("AB12"));
    // One container has an empty type and the other a single blank, and both count as having none.
    agrego_contenedor_ds(c(), QStringLiteral("AAAU-111111-1"), QString(), {});
    agrego_contenedor_ds(c(), QStringLiteral("BBBU-222222-2"), QStringLiteral(" "), {});
    Mensajes::limpio();
    aceptar(v);
    // Unlike the checks of the header fields, this one does not stop at the first fault: a single
    // click names both containers.
    EXPECT_EQ(Mensajes::textos(), (QStringList{QStringLiteral("Contenedor AAAU-111111-1 no tiene definido el tipo"),
                                               QStringLiteral("Contenedor BBBU-222222-2 no tiene definido el tipo")}));
    EXPECT_EQ(cuenta(QStringLiteral("ds000001")), 0);
}

TEST_P(VentanaDs, DosMovimientosDeStockEnElDepositoDestinoDanDosAvisos)
{
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    completo(v);
    v.fecha_manif->setText(QStringLiteral("01/02/2020"));
    // The chosen depot is 81 and codes are compared as numbers. "81" and " 81" both give 81 and
    // produce one message each; "B1" gives no number, so three associations yield two messages.
    for (const char* cod : {"81", " 81", "B1"}) {
        __ds_asociacion* a = c().lineas->GetItem(0)->asociaciones->add();
        // Type 1 marks the association as a stock movement, the kind this check looks at.
        a->tipo = 1;
        a->cod_depo = QString::fromLatin1(cod);
    }
    Mensajes::limpio();
    aceptar(v);
    // the depot code that is no number matches nothing
    EXPECT_EQ(Mensajes::textos(), QStringList(2, QStringLiteral("Deposito destino no puede coincidir con el de los Mov. de Stock")));
    EXPECT_EQ(QApplication::focusWidget(), v.depositos);
    EXPECT_EQ(cuenta(QStringLiteral("ds000001")), 0);
}

TEST_P(VentanaDs, NumeradaQuedaEnUnoYModificadaYSuNumeroSeAceptaDeNuevo)
{
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    completo(v);
    aceptar(v);
    ASSERT_EQ(cuenta(QStringLiteral("ds000001")), 1);
    // The id is kept apart because c() is reset further down for another declaration.
    const int id = c().Id;
    c().numerar_ds(id, 555, QStringLiteral("YO"), QDate(2024, 5, 2));
    c().seteo_estado(id, 5);
    // The number and the state were set by id, so the declaration is read again before a window is
    // built on it.
    ASSERT_TRUE(c().Cargo(id));
    {
        TDS w(c());
        // The same numbered declaration is opened twice: with false it can only be looked at,
        // "Aceptar" being disabled, and with true, below, it can be stored.
        w.cargo_form(false);
        EXPECT_FALSE(w.botonOk->isEnabled());
        EXPECT_FALSE(w.numerado_ok->isHidden());
        EXPECT_EQ(w.num_ds->text(), QStringLiteral("555"));
    }
    TDS w(c());
    w.cargo_form(true);
    muestro(w);
    ASSERT_TRUE(w.botonOk->isEnabled());
    Mensajes::limpio();
    // The declaration still carries MS-100, which is already in the table on its own row. No
    // message may appear, so the search for duplicates has to leave out the declaration being
    // stored.
    aceptar(w);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
    ASSERT_TRUE(c().Cargo(id));
    // Storing a modification takes the state from 5 to 1 and the letter from the "A" of a new
    // declaration to "M".
    EXPECT_EQ(c().estado, 1);
    EXPECT_EQ(c().TpoRgC, QStringLiteral("M"));
    // another declaration may not take that number
    nueva();
    // This one has no row yet, and completo() gives it MS-100 too. The number is now found under
    // another id and is refused.
    TDS x(c());
    x.cargo_form(false);
    muestro(x);
    completo(x);
    Mensajes::limpio();
    aceptar(x);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Numero Interno de DS ya existe")});
}

// A declaration whose answer is owed opens, even through "Modificar", with
// every header field its message carries locked and the reason shown; a save
// that would change one anyway (a paste by program, a window of before) is
// refused naming the field; a save of the office's own client, or of nothing,
// keeps all the message carried, its transaction and the state it was sent in,
// so that customs and the office hold the same.
TEST_P(VentanaDs, UnaAdeudadaNoCambiaLoQueLlevoSuMensaje)
{
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    completo(v);
    aceptar(v);
    ASSERT_EQ(cuenta(QStringLiteral("ds000001")), 1);
    const int id = c().Id;
    // The row is put by hand in the state of one already sent. The debt itself is recorded apart,
    // by the next call, with the same transaction; the two have to agree for the messages below to
    // name T-DS.
    ejecuto(QStringLiteral("update ds000001 set estado=2, idtransaccion='T-DS' where id=%1").arg(id));
    debe(TTipoAdeudo::simplificada, id, QStringLiteral("T-DS"), QString(), QStringLiteral("MS-100"));
    // The tail shared by the five refusals further down. Each is "No se cambia ", then the field's
    // name, then this text.
    const QString por_que = QStringLiteral(" de la declaracion simplificada MS-100: espera la respuesta de DNA a la "
                                           "transaccion T-DS, y DNA la tiene como se envio. Espere la respuesta de DNA y "
                                           "guarde de nuevo.");
    // The columns that must read the same after each refused save and after the saves that go
    // through. MatTractor is listed empty because completo() fills in no plate.
    const QStringList guardada{QStringLiteral("numero=MS-100"), QStringLiteral("ManDes=SAL123"), QStringLiteral("estado=2"),
                               QStringLiteral("idtransaccion=T-DS"), QStringLiteral("NombreDcl=DESPACHANTE UNO"),
                               QStringLiteral("MatTractor=")};
    const QString donde = QStringLiteral("id=") + QString::number(id);
    {
        // Each window here starts from a fresh read: the row was changed by SQL, and a window used
        // earlier may have left its edits in c().
        ASSERT_TRUE(c().Cargo(id));
        TDS w(c());
        w.cargo_form(true);
        muestro(w);
        EXPECT_FALSE(w.aviso_adeudo->isHidden());
        EXPECT_EQ(w.aviso_adeudo->text(),
                  QStringLiteral("No se cambia lo que el mensaje llevó a DNA en la declaracion simplificada MS-100: espera "
                                 "la respuesta de DNA a la transaccion T-DS, y DNA la tiene como se envio. Espere la "
                                 "respuesta de DNA y guarde de nuevo."));
        // Line edits are made read-only, which still lets the clerk select and copy the text. A
        // combo has no such mode for its choice, so the ones below are disabled instead.
        for (QLineEdit* e : {w.numero, w.manifiesto, w.fecha_manif, w.mtractor, w.msemi, w.mzorra, w.txtIdTransaccion})
            EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        for (QComboBox* b : {w.declarante, w.aduanas, w.tipo, w.transportistas, w.depositos, w.tipomodificacion,
                             w.emp_destino, w.viaTransporte})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // The client is the office's own datum and is not in the message, so it stays open to
        // change.
        EXPECT_TRUE(w.cliente->isEnabled());
        EXPECT_EQ(w.manifiesto->toolTip(), w.aviso_adeudo->text());
        // and looks locked, as the lists' greyed fields do
        EXPECT_EQ(w.manifiesto->palette().color(QPalette::Base), w.manifiesto->palette().color(QPalette::Window));
        w.manifiesto->setFocus();
        // Typed keys go through the widget's event handling, which honours read-only. setText()
        // does not, and that is how the cases below manage to change a locked field.
        QTest::keyClicks(w.manifiesto, QStringLiteral("9"));
        EXPECT_EQ(w.manifiesto->text(), QStringLiteral("SAL123"));
    }
    // cambio alters one field by program and returns the widget expected to hold the focus after
    // the refusal, or null where there is none to check. campo is the field's name as the message
    // gives it, which is not always the widget's name.
    const struct {
        const char* caso;
        std::function<QWidget*(TDS&)> cambio;
        const char* campo;
    } casos[] = {
        {"el numero interno", [](TDS& w) { w.numero->setText(QStringLiteral("MS-101")); return w.numero; }, "el número interno"},
        {"el manifiesto", [](TDS& w) { w.manifiesto->setText(QStringLiteral("SAL999")); return w.manifiesto; },
         "el manifiesto de salida"},
        {"el mensaje borrado", [](TDS& w) { w.txtIdTransaccion->clear(); return w.txtIdTransaccion; }, "la transacción"},
        {"la fecha del manifiesto", [](TDS& w) { w.fecha_manif->setText(QStringLiteral("01/02/2030")); return w.fecha_manif; },
         "la fecha del manifiesto de salida"},
        {"el declarante",
         [](TDS& w) {
             w.declarante->addItem(QStringLiteral("OTRO DESPACHANTE"));
             w.declarante->setCurrentIndex(w.declarante->count() - 1);
             // The declarant's combo is disabled and a disabled widget cannot take the focus, so
             // there is nothing to compare.
             return static_cast<QWidget*>(nullptr);
         },
         "el declarante"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        ASSERT_TRUE(c().Cargo(id));
        TDS w(c());
        w.cargo_form(true);
        muestro(w);
        // "Aceptar" stays enabled even though the header is locked, because the client may still
        // be stored. The refusal has to come from the save itself.
        ASSERT_TRUE(w.botonOk->isEnabled());
        QWidget* campo = k.cambio(w);
        Mensajes::limpio();
        aceptar(w);
        EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("No se cambia ") + QString::fromUtf8(k.campo) + por_que});
        EXPECT_TRUE(w.isVisible());
        if (campo)
            EXPECT_TRUE(campo->hasFocus());
        // The row is read back after each refusal, so a save that warned but wrote all the same
        // would show here.
        compruebo_columnas(QStringLiteral("ds000001"), donde, guardada);
    }
    // a save of nothing goes through, and the office's own client is stored
    for (const bool cliente : {false, true}) {
        // First a save with nothing changed, then one that changes the client. In both the row
        // must keep state 2 and transaction T-DS, whereas a modification of a declaration that
        // owes nothing ended in state 1 in the test before this one.
        SCOPED_TRACE(cliente);
        ASSERT_TRUE(c().Cargo(id));
        TDS w(c());
        w.cargo_form(true);
        muestro(w);
        if (cliente) {
            w.cliente->addItem(QStringLiteral("CLIENTE DOS"));
            w.cliente->setCurrentIndex(w.cliente->count() - 1);
        }
        Mensajes::limpio();
        aceptar(w);
        EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        compruebo_columnas(QStringLiteral("ds000001"), donde,
                           cliente ? guardada + QStringList{QStringLiteral("CLIENTE=CLIENTE DOS")} : guardada);
    }
    // The two saves have neither settled the debt nor recorded it a second time.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from ADEUDOS_DNA where tipo='S' and documento=%1").arg(id)), 1);
    // once it owes nothing, the window opens as ever
    cancelo_adeudo(TTipoAdeudo::simplificada, id);
    ASSERT_TRUE(c().Cargo(id));
    TDS w(c());
    w.cargo_form(true);
    muestro(w);
    EXPECT_TRUE(w.aviso_adeudo->isHidden());
    EXPECT_FALSE(w.manifiesto->isReadOnly());
    // The same comparison as for the locked field, reversed: the background must differ again from
    // the window's grey.
    EXPECT_NE(w.manifiesto->palette().color(QPalette::Base), w.manifiesto->palette().color(QPalette::Window));
    EXPECT_TRUE(w.declarante->isEnabled());
}

TEST_P(VentanaDs, UnGuardadoQueFallaDejaLaVentanaAbierta)
{
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    completo(v);
    // The lines are stored in this table, so the save cannot complete. The count of 0 below shows
    // that the header is not left behind without its lines.
    ejecuto("drop table ds000002");
    Mensajes::limpio();
    aceptar(v);
    EXPECT_TRUE(v.isVisible());
    EXPECT_NE(v.result(), QDialog::Accepted);
    EXPECT_EQ(cuenta(QStringLiteral("ds000001")), 0);
    // The text of a database error depends on the engine, so the test asks only that something was
    // shown.
    EXPECT_FALSE(Mensajes::mostrados().isEmpty());
}

TEST_P(VentanaDs, EliminarUnaLineaSinYConNumeroDeAduana)
{
    for (bool numerada : {false, true}) {
        SCOPED_TRACE(numerada);
        c().Inicializar();
        // ds is the number given by customs, and 0 means it has none. That alone decides whether
        // deleting removes a record or keeps it marked.
        c().ds = numerada ? 77 : 0;
        agrego_contenedor_ds(c(), QStringLiteral("CSQU-305438-3"), QStringLiteral("22G1"), {});
        for (const char* d : {"UNO", "DOS", "TRES"}) {
            __ds_linea* l = c().lineas->Add();
            l->Descripcion = QString::fromLatin1(d);
            l->TipoReg = QStringLiteral("M");
        }
        __ds_asociacion* a = c().lineas->GetItem(0)->asociaciones->add();
        agrego_contenedor_asoc(*a, QStringLiteral("CSQU-305438-3"), 1, 1);
        // The third line becomes one added after the numbering; the first two stay as lines
        // customs already has.
        c().lineas->GetItem(2)->TipoReg = QStringLiteral("A");
        TDS v(c());
        v.cargo_form(false);
        muestro(v);
        clic_fila(v.lineas, v.lineas->topLevelItem(0));
        v.Eliminar1Click();
        // Without a number the line really goes, and so does its container, since no other line
        // used it. With a number the count stays at 3, and the line, its association and its
        // container are marked "B" so that the deletion can be declared.
        if (!numerada) {
            EXPECT_EQ(textos_columna(v.lineas, 1), (QStringList{QStringLiteral("DOS"), QStringLiteral("TRES")}));
            EXPECT_EQ(c().contenedores->Count(), 0);
        } else {
            ASSERT_EQ(c().lineas->Count(), 3);
            EXPECT_EQ(c().lineas->GetItem(0)->TipoReg, QStringLiteral("B"));
            EXPECT_EQ(c().lineas->GetItem(0)->asociaciones->GetItem(0)->tipo_reg, QStringLiteral("B"));
            EXPECT_EQ(c().contenedores->GetItem(0)->tipo_reg, QStringLiteral("B"));
            // a line added since the numbering goes as before
            clic_fila(v.lineas, v.lineas->topLevelItem(2));
            v.Eliminar1Click();
            // The line marked "A" is dropped outright, because customs was not told of it. The
            // count goes from 3 to 2, the "B" line being one of those left.
            EXPECT_EQ(c().lineas->Count(), 2);
        }
    }
}

TEST_P(VentanaDs, PegarLineas)
{
    ejecuto("insert into CLIENTES (codigo, nombre, numero, tipodoc) values (1, 'IMPORTADORA SA', '211234560018', 4)");
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    c().lineas->Add()->Descripcion = QStringLiteral("VIEJA");
    // The line was added behind the window's back, so the list has to be refilled to show it.
    v.listo_lineas();
    // The answer is queued before the call because the question is asked inside it. With a "no"
    // the old line must survive.
    Mensajes::proxima_respuesta(false);
    v.Pegar1Click();
    EXPECT_EQ(c().lineas->Count(), 1);

    QGuiApplication::clipboard()->clear();
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    v.Pegar1Click();
    // Saying yes clears the lines even if the clipboard has nothing to put in their place, and the
    // process still ends with its normal message.
    EXPECT_EQ(c().lineas->Count(), 0);
    EXPECT_TRUE(Mensajes::textos().contains(QStringLiteral("Proceso finalizado")));

    // Columns are split by tabs: the third is the packages, the fifth the weight, the sixth the
    // consignee, the ninth the ncm and the tenth the value. Rows with 0 or "doce" as packages are
    // skipped, so four rows give two lines. The last row has six columns and no line break at its
    // end, and is still taken.
    QGuiApplication::clipboard()->setText(QStringLiteral("TELAS\tS/M\t12\tCJ\t150.5\tIMPORTADORA SA\t\t\t5208\t1000.25\n"
                                                         "CERO\tS/M\t0\tCJ\t1\tX\n"
                                                         "TEXTO\tS/M\tdoce\tCJ\t1\tX\n"
                                                         "HILOS\tS/M\t3\tBL\t20\tOTRO"));
    Mensajes::proxima_respuesta(true);
    v.Pegar1Click();
    ASSERT_EQ(c().lineas->Count(), 2);
    const __ds_linea* l = c().lineas->GetItem(0);
    EXPECT_EQ(l->CntBul, 12);
    EXPECT_DOUBLE_EQ(l->PesBru, 150.5);
    EXPECT_DOUBLE_EQ(l->valor, 1000.25);
    // The consignee's name is looked up in CLIENTES, and its document number and type 4 come from
    // that row. OTRO is not there, so that line is checked for the bare name only.
    EXPECT_EQ(l->NDCons, QStringLiteral("211234560018"));
    EXPECT_EQ(l->DTDCons, 4);
    EXPECT_EQ(l->TipoReg, QStringLiteral("A"));
    EXPECT_EQ(c().lineas->GetItem(1)->NbCons, QStringLiteral("OTRO"));
    EXPECT_EQ(c().lineas->GetItem(1)->TipoReg, QStringLiteral("A"));
    EXPECT_EQ(textos_columna(v.lineas, 1), (QStringList{QStringLiteral("TELAS"), QStringLiteral("HILOS")}));

    // a numbered declaration keeps what customs knows, marked "B"
    c().ds = 9;
    // One line is marked "M" and the other has no mark. Both count as known to customs and must
    // turn into "B" instead of disappearing.
    c().lineas->GetItem(0)->TipoReg = QStringLiteral("M");
    c().lineas->GetItem(1)->TipoReg = QString();
    QGuiApplication::clipboard()->setText(QStringLiteral("NUEVA\tS/M\t1\tCJ\t2"));
    Mensajes::proxima_respuesta(true);
    v.Pegar1Click();
    // Two old lines kept as "B" and one pasted as "A": with a number, pasting adds to the list
    // where before it replaced it.
    ASSERT_EQ(c().lineas->Count(), 3);
    EXPECT_EQ(c().lineas->GetItem(0)->TipoReg, QStringLiteral("B"));
    EXPECT_EQ(c().lineas->GetItem(1)->TipoReg, QStringLiteral("B"));
    EXPECT_EQ(c().lineas->GetItem(2)->TipoReg, QStringLiteral("A"));
}

TEST_P(VentanaDs, PegarListaLosTextosCortados)
{
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    // The second row overflows two columns: a description of 100 characters where 85 fit, and an
    // ncm of 11 where 10 fit. The first row fits, so the message must not mention it.
    QGuiApplication::clipboard()->setText(QStringLiteral("CORTA\tS/M\t1\tCJ\t2\n") + QString(100, QLatin1Char('D')) +
                                          QStringLiteral("\tS/M\t1\tCJ\t2\t\t\t\t84713012345\n"));
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    v.Pegar1Click();
    ASSERT_EQ(c().lineas->Count(), 2);
    EXPECT_EQ(c().lineas->GetItem(1)->Descripcion, QString(85, QLatin1Char('D')));
    // The list of cut texts is part of the closing message, so only the last text is looked at.
    const QStringList t = Mensajes::textos();
    ASSERT_FALSE(t.isEmpty());
    // Cut values do not stop the paste. Both lines are in, and the clerk is told row by row what
    // was lost.
    EXPECT_TRUE(t.last().startsWith("Proceso finalizado. Estos textos")) << t.last().toStdString();
    EXPECT_TRUE(t.last().contains("Fila 2: el campo Descripcion (ds000002) tenia 100 caracteres y se guardo con 85"))
        << t.last().toStdString();
    EXPECT_TRUE(t.last().contains("Fila 2: el campo ncm (ds000002) tenia 11 caracteres y se guardo con 10"))
        << t.last().toStdString();
    EXPECT_FALSE(t.last().contains("Fila 1")) << t.last().toStdString();
}

TEST_P(VentanaDs, MarcarComoNoTocaLasAsociaciones)
{
    __ds_linea* l = c().lineas->Add();
    l->asociaciones->add()->tipo_reg = QStringLiteral("A");
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    clic_fila(v.lineas, v.lineas->topLevelItem(0));
    v.Baja1Click();
    EXPECT_EQ(l->TipoReg, QStringLiteral("B"));
    EXPECT_EQ(l->asociaciones->GetItem(0)->tipo_reg, QStringLiteral("A"));
    // Clicking a row leaves the global pointer on the very line object of the declaration, not on
    // a copy, which is why l shows the mark without being fetched again.
    EXPECT_EQ(g::ds_linea, l);
}

TEST_P(VentanaDs, ContenedorDigitoDeControl)
{
    // The last digit is a check on the ten characters before it. For CSQU305438 the letters count
    // 13, 30, 28 and 32, and each position weighs 1, 2, 4 and so on up to 512; the sum is 6185,
    // and 6185 modulo 11 is 3. For ABCU000007 the sum is 3926 and the remainder 10, which is
    // written 0. In the last case no digit is typed, and it is reported as 0.
    struct Caso {
        const char* numero;
        bool pregunta;
        const char* texto;
    } casos[] = {{"CSQU3054383", false, ""},
                 {"CSQU3054380", true, "Digito Ingresado: 0 - Digito Calculado: 3"},
                 {"ABCU0000070", false, ""},
                 {"CSQU305438", true, "Digito Ingresado: 0 - Digito Calculado: 3"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.numero);
        Tds_frmcontenedor d(c().contenedores.get());
        d.show();
        QTest::keyClicks(d.edtnumero, QString::fromLatin1(k.numero));
        d.tamano->setCurrentIndex(0);
        Mensajes::limpio();
        // The wrong digit is a question and not a refusal. Answering no must leave the dialog
        // unaccepted.
        Mensajes::proxima_respuesta(false);
        d.OKBtnClick();
        if (k.pregunta) {
            ASSERT_EQ(Mensajes::textos().size(), 1);
            EXPECT_TRUE(Mensajes::textos().first().contains(QString::fromLatin1(k.texto))) << Mensajes::textos().first().toStdString();
            EXPECT_NE(d.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }
    }
    // The stored number has hyphens and the one typed below has none, yet they must be recognised
    // as the same container.
    agrego_contenedor_ds(c(), QStringLiteral("CSQU-305438-3"), QStringLiteral("22G1"), {});
    Tds_frmcontenedor d(c().contenedores.get());
    d.show();
    QTest::keyClicks(d.edtnumero, QStringLiteral("CSQU3054383"));
    d.tamano->setCurrentIndex(0);
    Mensajes::limpio();
    d.OKBtnClick();
    EXPECT_EQ(Mensajes::textos(),
              QStringList{QStringLiteral("Ese contenedor ya existe en el DS. Ingreselo con la opcion \"Agregar\"")});
}

TEST_P(VentanaDs, ModificarDatosDeUnContenedor)
{
    // The check digit is wrong on purpose, since 3 would be right: when a stored container is
    // edited its number is locked, and the dialog must not ask about it. Five seals go in, one
    // more than are left after storing.
    agrego_contenedor_ds(c(), QStringLiteral("CSQU-305438-0"), QStringLiteral("22G1"),
                         {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4"), QStringLiteral("P5")});
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    // The containers are on the second tab, which has to be in front before a row of it can be
    // clicked.
    v.PageControl1->setCurrentIndex(1);
    clic_fila(v.contenedores, v.contenedores->topLevelItem(0));
    // The responder is set up before the call that opens the dialog, because that call does not
    // return until the dialog is closed.
    RespondoVentana r(QStringLiteral("ds_frmcontenedor"), [](QDialog* d) {
        auto* f = static_cast<Tds_frmcontenedor*>(d);
        EXPECT_FALSE(f->edtnumero->isEnabled());
        EXPECT_EQ(f->precinto4->text(), QStringLiteral("P4"));
        f->precinto2->setText(QStringLiteral("NUEVO"));
        Mensajes::limpio();
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
        EXPECT_TRUE(Mensajes::textos().isEmpty());
    });
    v.Modificardatos1Click();
    const __ds_contenedor* k = c().contenedores->GetItem(0);
    // P5 is gone after the edit: the four seals of the dialog replace the list.
    ASSERT_EQ(k->precintos->Count(), 4);
    EXPECT_EQ(k->precintos->GetItem(1)->precinto, QStringLiteral("NUEVO"));
    EXPECT_EQ(textos_columna(v.contenedores, 3), QStringList{QStringLiteral("NUEVO")});
}

TEST_P(VentanaDs, DocumentosAgregarModificarEliminar)
{
    ejecuto("insert into DUA00038 (codigo, nombre, tipo, correccion) values ('380', 'FACTURA', 0, 0)");
    for (int i = 0; i < 2; ++i)
        c().lineas->Add();
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    {
        RespondoVentana r(QStringLiteral("frmDSDoc"), [](QDialog* d) {
            auto* f = static_cast<TfrmDSDoc*>(d);
            // Two lines give three entries, because the first, 000, stands for no particular line.
            // The index therefore equals the line number: 2 is the second line, shown as 002.
            EXPECT_EQ(f->lineas->count(), 3);
            f->lineas->setCurrentIndex(2);
            f->tipo->setCurrentIndex(f->tipo->findText(QStringLiteral("FACTURA")));
            f->numero->setText(QStringLiteral("F-1"));
            f->imagen->setText(QStringLiteral("x"));
            QTest::mouseClick(f->botonOk, Qt::LeftButton);
        });
        v.Agregar2Click();
    }
    ASSERT_EQ(c().documentos->Count(), 1);
    EXPECT_EQ(c().documentos->GetItem(0)->linea, 2);
    EXPECT_EQ(c().documentos->GetItem(0)->CodigoDocumento, QStringLiteral("380"));
    // The image field takes a number, and a text such as "x" is stored as 0.
    EXPECT_EQ(c().documentos->GetItem(0)->NumeroImagen, 0);
    EXPECT_EQ(textos_columna(v.documentos), QStringList{QStringLiteral("002")});
    v.PageControl1->setCurrentIndex(2);
    clic_fila(v.documentos, v.documentos->topLevelItem(0));
    {
        RespondoVentana r(QStringLiteral("frmDSDoc"), [](QDialog* d) {
            auto* f = static_cast<TfrmDSDoc*>(d);
            EXPECT_EQ(f->lineas->currentText(), QStringLiteral("002"));
            f->lineas->setCurrentIndex(0);
            QTest::mouseClick(f->botonOk, Qt::LeftButton);
        });
        v.Modificar2Click();
    }
    EXPECT_EQ(textos_columna(v.documentos), QStringList{QStringLiteral("000")});
    {
        // The dialog is left without pressing its accept button, and the count must stay at 1.
        RespondoVentana r(QStringLiteral("frmDSDoc"), [](QDialog*) {});
        v.Agregar2Click();
    }
    EXPECT_EQ(c().documentos->Count(), 1);
    // The row is clicked again because the list has been refilled since the last selection.
    clic_fila(v.documentos, v.documentos->topLevelItem(0));
    v.Eliminar2Click();
    EXPECT_EQ(c().documentos->Count(), 0);
}

TEST_P(VentanaDs, LineaSumaAsociacionesYNoCopiaHastaPasarLosControles)
{
    __ds_linea* l = c().lineas->Add();
    l->CntBul = 4;
    l->PesBru = 40;
    l->Marcas = QStringLiteral("M");
    // The line dialog edits the line this global points at, so it must be set before the dialog is
    // built.
    g::ds_linea = l;
    c().TpoTmt = QStringLiteral("Z");
    {
        Tds_frmlinea d(c());
        d.cargo_form();
        EXPECT_FALSE(d.bultos->isReadOnly());
        d.bultos->setText(QStringLiteral("0"));
        Mensajes::limpio();
        d.BitBtn1Click();
        EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Cantidad de Bultos incorrecta")});
        // The fields are copied to the line only when the checks have passed, so the refused 0 has
        // not replaced the 4.
        EXPECT_EQ(l->CntBul, 4);
    }
    c().TpoTmt = QStringLiteral("T");
    for (auto [b, p] : {std::pair{10.0, 100.0}, std::pair{5.0, 50.0}}) {
        __ds_asociacion* a = l->asociaciones->add();
        a->cant_bultos = b;
        a->bruto = p;
    }
    Tds_frmlinea d(c());
    d.cargo_form();
    EXPECT_TRUE(d.bultos->isReadOnly());
    // The fields show the sums of the associations, 10 + 5 and 100 + 50, and not the line's own 4
    // and 40. They are written with three decimals and a decimal comma.
    EXPECT_EQ(d.bultos->text(), QStringLiteral("15,000"));
    EXPECT_EQ(d.bruto->text(), QStringLiteral("150,000"));
    EXPECT_EQ(textos_columna(d.asociaciones), QStringList(2, QStringLiteral("MANIFIESTO")));
}

// The line's packages and weight that come from its associations look so
// (no white box, no Tab stop, a tooltip that says where they come from), and
// a line without associations is told to get one, not that its packages are
// wrong; a line of an operation that types them gets them back as fields.
TEST_P(VentanaDs, LineaSinTeclasEnPesosSeVeDeSoloLecturaYPideAsociaciones)
{
    __ds_linea* l = c().lineas->Add();
    l->Marcas = QStringLiteral("M");
    l->Descripcion = QStringLiteral("CAJAS");
    g::ds_linea = l;
    c().TpoTmt = QStringLiteral("T");
    {
        Tds_frmlinea d(c());
        d.cargo_form();
        muestro(d);
        for (QLineEdit* e : {d.bultos, d.bruto}) {
            EXPECT_TRUE(e->isReadOnly());
            EXPECT_EQ(e->focusPolicy(), Qt::NoFocus);
            EXPECT_FALSE(e->toolTip().isEmpty());
            // The marks field can be typed in whatever the operation, so its background serves as
            // the reference for an open field.
            EXPECT_NE(e->palette().color(QPalette::Base), d.marcas->palette().color(QPalette::Base));
        }
        Mensajes::limpio();
        d.BitBtn1Click();
        ASSERT_EQ(Mensajes::textos().size(), 1);
        // The line has no packages either, so this also proves that the missing associations are
        // reported ahead of the quantity.
        EXPECT_TRUE(Mensajes::textos().first().startsWith(QStringLiteral("Debe declarar Asociaciones de cargas a afectar")))
            << Mensajes::textos().first().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), d.asociaciones);
        EXPECT_TRUE(d.isVisible());
    }
    c().TpoTmt = QStringLiteral("Z");
    // A second dialog is opened on the same line after changing only the operation, which shows
    // that the lock depends on the operation and not on the line.
    Tds_frmlinea d(c());
    d.cargo_form();
    EXPECT_FALSE(d.bultos->isReadOnly());
    EXPECT_EQ(d.bultos->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(d.bultos->palette().color(QPalette::Base), d.marcas->palette().color(QPalette::Base));
}

// The declaration window fits a 1366x768 laptop screen under its task bar,
// title bar included.
TEST_P(VentanaDs, CabeEnUnaPantallaDe1366x768)
{
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    // 40 pixels are left for the task bar and 30 for the title bar, which height() does not count.
    // That leaves 698 for the window.
    const QSize libre(1366, 768 - 40 - 30);
    EXPECT_LE(v.width(), libre.width());
    EXPECT_LE(v.height(), libre.height());
    // The minimum is checked too, because a layout that needs more than this would push the window
    // past the screen whatever size it is given.
    EXPECT_LE(v.minimumSizeHint().height(), libre.height());
}

TEST_P(VentanaDs, HojaDeCalculoFilas)
{
    agrego_contenedor_ds(c(), QStringLiteral("CSQU-305438-3"), QStringLiteral("22G1"),
                         {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")});
    for (const char* d : {"UNO", "DOS"}) {
        __ds_linea* l = c().lineas->Add();
        l->Descripcion = QString::fromLatin1(d);
        l->CntBul = 2.5;
    }
    obj_planillaCalculo::THoja hoja;
    QStringList valores;
    // The values run from V2 to V14 so that each one names the row it should land in: V13 is
    // looked for in row 13, column 2.
    for (int i = 0; i < 13; ++i)
        valores << QStringLiteral("V%1").arg(i + 2);
    lleno_hoja_ds(&hoja, c(), valores);
    EXPECT_EQ(hoja.ObtengoCelda(13, 2)->Valor.toString(), QStringLiteral("V13"));
    // The header values end in row 14. The title of the lines follows in 15, their headings in 16
    // and the two lines in 17 and 18; row 19 separates them from the containers, whose title is in
    // 20, headings in 21 and data in 22.
    EXPECT_EQ(hoja.ObtengoCelda(15, 1)->Valor.toString(), QStringLiteral("Lineas"));
    EXPECT_TRUE(hoja.ObtengoCelda(15, 1)->Negrita);
    EXPECT_EQ(hoja.ObtengoCelda(16, 1)->Color, 13017200);
    EXPECT_EQ(hoja.ObtengoCelda(17, 1)->Valor.toString(), QStringLiteral("UNO"));
    // The sheet writes the quantity with a decimal point, unlike the comma of the line dialog.
    EXPECT_EQ(hoja.ObtengoCelda(17, 3)->Valor.toString(), QStringLiteral("2.5"));
    EXPECT_EQ(hoja.ObtengoCelda(18, 1)->Valor.toString(), QStringLiteral("DOS"));
    EXPECT_EQ(hoja.ObtengoCelda(20, 1)->Valor.toString(), QStringLiteral("Contenedores"));
    EXPECT_EQ(hoja.ObtengoCelda(21, 3)->Valor.toString(), QStringLiteral("Precinto 1"));
    EXPECT_EQ(hoja.ObtengoCelda(22, 1)->Valor.toString(), QStringLiteral("CSQU-305438-3"));
    EXPECT_EQ(hoja.ObtengoCelda(22, 4)->Valor.toString(), QStringLiteral("S2"));
    // Only the first two seals have a column, so S3 must not appear. A cell with no value and one
    // with an empty text both count as empty.
    EXPECT_FALSE(hoja.ObtengoCelda(22, 5)->Valor.isValid() && !hoja.ObtengoCelda(22, 5)->Valor.toString().isEmpty());
}

TEST_P(VentanaDs, ClienteFijadoPasaALaSiguiente)
{
    ejecuto("insert into CLIENTES (codigo, nombre, numero) values (1, 'IMPORTADORA SA', '21')");
    {
        TDS v(c());
        v.cargo_form(false);
        muestro(v);
        completo(v);
        // The combo shows the name followed by the client's number in brackets, so the search
        // needs the whole text.
        elijo(v.cliente, QStringLiteral("IMPORTADORA SA (21)"));
        // The pin has to outlive both this window and the reset made by nueva(), so it cannot be
        // kept in the declaration.
        v.clipcliente->click();
        aceptar(v);
        ASSERT_EQ(v.result(), QDialog::Accepted) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
    }
    nueva();
    {
        TDS v(c());
        v.cargo_form(false);
        EXPECT_EQ(v.cliente->currentText(), QStringLiteral("IMPORTADORA SA (21)"));
        EXPECT_TRUE(v.clipcliente->isChecked());
        muestro(v);
        completo(v);
        // MS-100 is already stored by the first window, and using it again would be refused as a
        // duplicate.
        v.numero->setText(QStringLiteral("MS-101"));
        // A second click releases the pin. The client is still stored with this declaration, but
        // the third window must start with none chosen.
        v.clipcliente->click();
        aceptar(v);
        ASSERT_EQ(v.result(), QDialog::Accepted) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
    }
    nueva();
    TDS v(c());
    v.cargo_form(false);
    EXPECT_EQ(v.cliente->currentIndex(), -1);
    EXPECT_FALSE(v.clipcliente->isChecked());
}

TEST_P(VentanaDs, ContenedoresDeLasAsociaciones)
{
    agrego_contenedor_ds(c(), QStringLiteral("CSQU-305438-3"), QStringLiteral("22G1"), {});
    __ds_linea* l1 = c().lineas->Add();
    __ds_linea* l2 = c().lineas->Add();
    __ds_asociacion* a1 = l1->asociaciones->add();
    __ds_asociacion* a2 = l2->asociaciones->add();
    // Both associations list the same container, which the declaration itself holds only once. The
    // rest of the test turns on that sharing.
    for (__ds_asociacion* a : {a1, a2})
        agrego_contenedor_asoc(*a, QStringLiteral("CSQU-305438-3"), 1, 1);
    {
        // "Baja" in one association marks the container in every one
        Tds_formmanif d(c());
        // item tells the dialog which association it works on, and must be set before anything is
        // shown or deleted.
        d.item = a1;
        d.muestro_item();
        d.contenedores->setCurrentItem(d.contenedores->topLevelItem(0));
        d.Baja1Click();
        EXPECT_EQ(a2->contenedores->GetItem(0)->tipo_reg, QStringLiteral("B"));
        EXPECT_EQ(textos_columna(d.contenedores, 1), QStringList{QStringLiteral("Baja")});
    }
    {
        // the stock dialog asks once per entry; not numbered, both go and the container stays
        Tds_frmstock d(c());
        d.item = a1;
        d.muestro_item();
        d.contenedores->setCurrentItem(d.contenedores->topLevelItem(0));
        Mensajes::limpio();
        // Two answers are queued because the question comes once for each association that lists
        // the container. With one missing, the second entry would not get the answer meant for it.
        Mensajes::proxima_respuesta(true);
        Mensajes::proxima_respuesta(true);
        d.Eliminar1Click();
        EXPECT_EQ(Mensajes::textos(), QStringList(2, QStringLiteral("¿Seguro/a quiere eliminar el contenedor?")));
        EXPECT_EQ(a1->contenedores->Count(), 0);
        EXPECT_EQ(a2->contenedores->Count(), 0);
        EXPECT_EQ(c().contenedores->Count(), 1);
    }
    for (__ds_asociacion* a : {a1, a2})
        agrego_contenedor_asoc(*a, QStringLiteral("CSQU-305438-3"), 1, 1);
    Tds_formmanif d(c());
    d.item = a1;
    d.muestro_item();
    d.contenedores->setCurrentItem(d.contenedores->topLevelItem(0));
    // The manifest dialog behaves differently from the stock one: it removes the entry of its own
    // association only. The container stays while a2 still uses it, and goes when the last entry
    // does.
    d.Eliminar1Click();
    EXPECT_EQ(c().contenedores->Count(), 1);
    d.item = a2;
    // The same dialog is pointed at the other association, so its list must be filled again before
    // a row can be selected.
    d.cargar_lista();
    d.contenedores->setCurrentItem(d.contenedores->topLevelItem(0));
    d.Eliminar1Click();
    EXPECT_EQ(c().contenedores->Count(), 0);
}

// The association with a manifest takes a waybill number whole as it is
// typed, and what was typed there is not lost to Escape.
TEST_P(VentanaDs, AsociacionConManifiestoTomaElConocimientoEnteroYNoLoPierde)
{
    __ds_linea* l = c().lineas->Add();
    __ds_asociacion* a = l->asociaciones->add();
    Tds_formmanif d(c());
    d.item = a;
    d.cargo_form();
    muestro(d);
    QTest::keyClicks(d.nro_conoc, QStringLiteral("kv-0001"));
    // Typing turns small letters into capitals and keeps both the letters and the hyphen.
    EXPECT_EQ(d.nro_conoc->text(), QStringLiteral("KV-0001"));
    Mensajes::limpio();
    QTest::keyClick(d.nro_conoc, Qt::Key_Escape);
    // No button was queued for this question, and the outcome must be the cautious one: the window
    // stays open with its text. Only after "Descartar" does Escape close it, and the association
    // is left untouched.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Mensajes::textos(),
              QStringList{QString::fromUtf8("La ventana \"Manifiesto\" tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?")});
    EXPECT_EQ(d.nro_conoc->text(), QStringLiteral("KV-0001"));
    Mensajes::proximo_boton(QStringLiteral("Descartar"));
    QTest::keyClick(d.nro_conoc, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(a->numero_conoc.isEmpty());
}

TEST_P(VentanaDs, ChequeosDeLaAsociacionConManifiesto)
{
    __ds_linea* l = c().lineas->Add();
    __ds_asociacion* a = l->asociaciones->add();
    a->tipo_reg = QStringLiteral("A");
    Tds_formmanif d(c());
    d.item = a;
    d.cargo_form();
    // As with the header checks, the cases accumulate in the order the dialog tests its fields, so
    // each preparo fills what the previous message asked for. The first changes nothing, and a
    // line number of 0 counts as missing.
    const struct {
        std::function<void()> preparo;
        const char* texto;
    } casos[] = {
        {[] {}, "Debe seleccionar tipo de Manifiesto"},
        {[&] { d.tipo_manif->setCurrentIndex(1); }, "Debe indicar numero de Manifiesto"},
        {[&] { d.nro_manif->setText(QStringLiteral("2024MV01")); d.fecha->setText(QStringLiteral("32/01/2020")); },
         "Fecha de Manifiesto invalida"},
        {[&] { d.fecha->setText(QStringLiteral("02/03/2024")); }, "Debe indicar numero de Conocimiento"},
        {[&] { d.nro_conoc->setText(QStringLiteral("12")); d.linea->setText(QStringLiteral("0")); }, "Debe indicar numero de Linea"},
        {[&] { d.linea->setText(QStringLiteral("3")); }, "Cantidad de Bultos incorrecta"},
        {[&] { d.bultos->setText(QStringLiteral("4")); }, "Peso Bruto incorrecto"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.texto);
        k.preparo();
        Mensajes::limpio();
        d.BitBtn1Click();
        EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(k.texto)});
        // The line number is typed before the last two refusals. That it is still 0 in the
        // association shows that nothing is copied until the whole form passes.
        EXPECT_EQ(a->numero_linea, 0);
    }
    d.bruto->setText(QStringLiteral("40.5"));
    Mensajes::limpio();
    d.BitBtn1Click();
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    // The date is read day first, so 02/03/2024 is the second of March and is stored as 20240302.
    EXPECT_EQ(a->arribo, QStringLiteral("20240302"));
    EXPECT_EQ(a->numero_linea, 3);
    EXPECT_EQ(a->tipo_manifiesto, 1);
    EXPECT_DOUBLE_EQ(a->bruto, 40.5);
}

TEST_P(VentanaDs, AsignarATodasConUnContenedorElegido)
{
    agrego_contenedor_ds(c(), QStringLiteral("CSQU-305438-3"), QStringLiteral("22G1"), {});
    for (int i = 0; i < 2; ++i)
        c().lineas->Add()->asociaciones->add();
    TDS v(c());
    v.cargo_form(false);
    muestro(v);
    v.PageControl1->setCurrentIndex(1);
    clic_fila(v.contenedores, v.contenedores->topLevelItem(0));
    // A container is already selected, so the command has no need to ask for one. This object must
    // be in place before the call to notice the dialog if it opened.
    NingunaVentana n(QStringLiteral("ds_frmcontenedor"));
    v.AsignaraTodaslasMercaderias1Click();
    for (int i = 0; i < 2; ++i) {
        const __ds_contenedor_asoc* e = c().lineas->GetItem(i)->asociaciones->GetItem(0)->get_contenedor(QStringLiteral("CSQU-305438-3"));
        // A null means the association did not get the container. The check is fatal because the
        // next line reads through the pointer.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->tipo_reg, QStringLiteral("A"));
    }
}

// With the window open, another station stores in the declaration: "Aceptar"
// writes what the clerk changed and nothing of the window's copy over it. The
// window marks the state the declaration is sent with, so a change of
// customs' group (its number, numbering date, state, letter) is refused as a
// change of what the clerk changed is: named, nothing stored, the window open
// with what was typed.
TEST_P(VentanaDs, OtroPuestoGuardaConLaVentanaAbierta)
{
    // In otro, %1 takes the id of the declaration made for the case. An empty nombrado marks the
    // one case in which the save must go through: the other station changed the client and the
    // clerk the manifest, so the row ends with OTRO CLIENTE and SAL999 together.
    const TCasoOtroPuesto casos[] = {
        {"la respuesta de otro puesto la numera",
         "update ds000001 set DS=555, Numerado='20240502', estado=3, TpoRgC='' where id=%1", "Número de DS (era 0, ahora 555)",
         {"DS=555", "estado=3", "TpoRgC=", "ManDes=SAL123"}},
        {"otro puesto cambia el cliente", "update ds000001 set cliente='OTRO CLIENTE' where id=%1", "",
         {"cliente=OTRO CLIENTE", "ManDes=SAL999", "DS=0"}},
        {"los dos el manifiesto", "update ds000001 set ManDes='XYZ' where id=%1",
         "Manifiesto de destino (era «SAL123», ahora «XYZ»)", {"ManDes=XYZ"}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        // the earlier case's declaration, its number taken away as only an
        // answer may
        for (int antes = entero("select min(id) from ds000001 where DS > 0"); antes > 0;
             antes = entero("select min(id) from ds000001 where DS > 0"))
            ejecuto_como_respuesta(TTipoAdeudo::simplificada, antes,
                                   "update ds000001 set DS=0 where id=" + QString::number(antes));
        // guardo_nueva() stores each declaration as MS-100, so the row of the previous case must
        // be gone or the new one would be refused as a duplicate.
        ejecuto("delete from ds000001");
        const int id = guardo_nueva();
        ASSERT_GT(id, 0);
        ASSERT_TRUE(c().Cargo(id));
        TDS w(c());
        w.cargo_form(false);
        muestro(w);
        // The other station writes after the window has taken its copy and before "Aceptar". Done
        // any earlier, the window would have read the change and there would be no conflict.
        otro_puesto(k.otro.arg(id));
        w.manifiesto->setText(QStringLiteral("SAL999"));
        Mensajes::limpio();
        aceptar(w);
        if (!*k.nombrado) {
            EXPECT_EQ(w.result(), QDialog::Accepted) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
        } else {
            EXPECT_TRUE(w.isVisible());
            compruebo_rechazo_ajeno(QStringLiteral("la declaración simplificada MS-100"), QString::fromUtf8(k.nombrado));
            // The refusal does not cost the clerk the text already typed.
            EXPECT_EQ(w.manifiesto->text(), QStringLiteral("SAL999"));
        }
        compruebo_columnas(QStringLiteral("ds000001"), QStringLiteral("id=") + QString::number(id), k.despues);
    }
}

// Refused over another station's change, the clerk reloads instead of
// retyping: the field only the clerk changed keeps what was typed, the one
// only the other station changed shows what it stored, and where both
// changed it the window shows what is stored and a message gives both. The
// next "Aceptar" stores on top of the other station's change.
TEST_P(VentanaDs, RecargarConservaLoPropioYMuestraLoDeAmbos)
{
    const int id = guardo_nueva();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(c().Cargo(id));
    TDS w(c());
    w.cargo_form(false);
    muestro(w);
    // Three situations in one go: the manifest is changed by both sides, the semitrailer's plate
    // only by the other station and the manifest's date only by the clerk.
    otro_puesto(QStringLiteral("update ds000001 set ManDes='XYZ', MatSemi='SEMI 1' where id=%1").arg(id));
    w.manifiesto->setText(QStringLiteral("SAL999"));
    w.fecha_manif->setText(QStringLiteral("02/05/2024"));
    Mensajes::limpio();
    // The button is queued before the click because the refusal asks its question during the save.
    Mensajes::proximo_boton("Recargar");
    aceptar(w);
    ASSERT_TRUE(w.isVisible());
    compruebo_rechazo_ajeno(QStringLiteral("la declaración simplificada MS-100"),
                            QString::fromUtf8("Manifiesto de destino (era «SAL123», ahora «XYZ»)"));
    // The first message is the refusal with its two buttons. The second appears after reloading,
    // and only because there is a field both sides changed.
    ASSERT_EQ(Mensajes::mostrados().size(), 2) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(Mensajes::mostrados().first().botones, QStringList({"Recargar", "Seguir editando"}));
    // each value on a line of its own, whose spaces no wrapping breaks at
    EXPECT_EQ(QString(Mensajes::textos().at(1)).replace(QChar(0xA0), ' '),
              QString::fromUtf8("Otro puesto también cambió lo que usted cambió; se muestra lo que guardó el otro puesto.\n"
                                "Manifiesto Salida:\n"
                                "    usted escribió: «SAL999»\n"
                                "    el otro puesto guardó: «XYZ»"));
    EXPECT_EQ(w.manifiesto->text(), QStringLiteral("XYZ"));
    EXPECT_EQ(w.fecha_manif->text(), QStringLiteral("02/05/2024"));
    EXPECT_EQ(w.msemi->text(), QStringLiteral("SEMI 1"));
    Mensajes::limpio();
    // After reloading, the window compares against the other station's values and no longer
    // against those it first read, so the same click that was refused now stores.
    aceptar(w);
    EXPECT_EQ(w.result(), QDialog::Accepted) << Mensajes::textos().join(QStringLiteral("|")).toStdString();
    compruebo_columnas(QStringLiteral("ds000001"), QStringLiteral("id=") + QString::number(id),
                       {"ManDes=XYZ", "FechaManDes=20240502", "MatSemi=SEMI 1"});
}

// Tests declared with TEST_P do not run until their suite is instantiated. This line does that for
// the fixture, so it has to stay for the cases above to run on the engines.
KORVANDA_MOTORES(VentanaDs);

} // namespace korvanda::prueba
