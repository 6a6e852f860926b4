// The manifest window, the carrier dialogs and the archive dialogs, driven
// through their widgets and, where the user starts them there, from the main
// window's commands.

#include "test_principal_comun.h"

#include "archivar.h"
#include "ayuda_combos.h"
#include "cou_manifiesto.h"
#include "cou_transportistas.h"
#include "desarchivar.h"
#include "frmManifiesto.h"
#include "manifiesto_no_declarado.h"
#include "nuevo_transp.h"
#include "selec_nombre.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Worked out once, when the program loads, in the same day/month/year form as the date field's
// text, so the arrival date a new window proposes can be compared as a string.
const QString hoy = QDate::currentDate().toString("dd/MM/yyyy");

// Fixture for the whole suite. Each test starts from the same catalogues, three carriers and four
// declared numbers, so the literal counts in the tests (4 declared, 3 carriers) depend on SetUp.
// The helpers insert rows directly, open the window over the shared g::manifiesto and act on its
// widgets as a user would. Tests then check both the widgets and the tables.
class Manifiestos : public PrincipalPrueba {
protected:
    void SetUp() override
    {
        PrincipalPrueba::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function. Without
        // this check the inserts below would still run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // manifiesto_completo stores transport type 1, so a manifest made with it must show "VIA
        // AEREA" in the window.
        for (const char* t : {"(1,'VIA AEREA')", "(2,'VIA MARITIMA')", "(3,'VIA TERRESTRE')"})
            ejecuto(QStringLiteral("insert into TIPO_DOC (codigo,nombre) values ") + QLatin1String(t));
        // Order by code would put 1010 first and order by name puts "AEROPUERTO..." first, so the
        // test of the sorted list can tell one from the other. Code 2081 is the one
        // manifiesto_completo stores.
        for (const char* r : {"(2081,'AEROPUERTO INTERNACIONAL DE CARRASCO',2,'D')", "(1010,'PUERTO DE MONTEVIDEO',1,'')",
                              "(2093,'ZONA FRANCA DE CARRASCO',2,'')"})
            ejecuto(QStringLiteral("insert into RECINTOS (codigo,nombre,aduana,htoh) values ") + QLatin1String(r));
        // The third value is the prefix that typing a manifest number looks for: "AA1234" picks
        // AMERICAN AIRLINES. The tests also use numbers such as CX123 and ZZ501, whose prefixes
        // belong to none of these carriers.
        transportista("AMERICAN AIRLINES", "211234560019", "AA");
        transportista("COPA AIRLINES", "213456780012", "CM");
        transportista("LATAM CARGO", "214567890015", "LA");
        // The last argument is the kind, 0 entry and 1 exit. AA9000 is the only exit number, and
        // XAA1 contains "AA" without beginning with it; both are there to be left out when "AA" is
        // typed in an entry manifest.
        declarado("AA1234", "US MIA", "UY MVD", 0);
        declarado("AA1290", "AR EZE", "UY MVD", 0);
        declarado("AA9000", "UY MVD", "US MIA", 1);
        declarado("XAA1", "US MIA", "UY MVD", 0);
    }

    void transportista(const QString& nombre, const QString& ruc, const QString& prefijo)
    {
        // The values go into the SQL text as they are, so an apostrophe in one of them has to be
        // passed already doubled.
        ejecuto(QStringLiteral("insert into TRANSPORTISTAS (nombre,ruc,prefijo) values ('%1','%2','%3')")
                    .arg(nombre, ruc, prefijo));
    }
    void declarado(const QString& numero, const QString& partida, const QString& destino, int tipo)
    {
        ejecuto(QStringLiteral("insert into MANIFIESTOSDECLARADOS (numero,partida,destino,tipo) values ('%1','%2','%3',%4)")
                    .arg(numero, partida, destino)
                    .arg(tipo));
    }
    // A stored manifest with every field the window shows.
    void manifiesto_completo(int id, int tipo_manif, const QString& numero, const QString& fecha, bool numerado_,
                             int estado, const QString& operacion = "A", const QString& archivado = "0")
    {
        // Each arg call fills the lowest markers still left, so the calls must follow the order of
        // the column list: id takes %1, the kind %2, number and date together %3 and %4, and so on
        // to %8. The date is passed as yyyymmdd, the way the table keeps it, not as the window
        // shows it. Transport type, premises, carrier, places and remarks are the same in every
        // row, and tests compare against them.
        ejecuto(QStringLiteral("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,recinto,fecha,"
                               "transportista,partida,destino,observacion,numerado,estado,operacion,archivado) values "
                               "(%1,1,%2,'%3','2081','%4','211234560019','US MIA','UY MVD','CARGA GENERAL',%5,%6,'%7',%8)")
                    .arg(id)
                    .arg(tipo_manif)
                    .arg(numero, fecha)
                    .arg(numerado_ ? 1 : 0)
                    .arg(estado)
                    .arg(operacion, archivado));
    }
    int manifiestos() { return entero("select count(*) from MANIFIESTOS"); }
    QString campo(int id, const QString& columna)
    {
        // The column name is spliced into the query, and whatever its type the value comes back as
        // text, which is why the tests compare numbers with strings such as "1".
        return valor(QStringLiteral("select %1 from MANIFIESTOS where id=%2").arg(columna).arg(id));
    }

    // The window as the main window opens it for a new manifest.
    std::unique_ptr<TfrmManifiesto> nuevo(int tipo = 0)
    {
        // The window works on the one shared manifest object, so what an earlier window left there
        // is cleared first. After "Aceptar" the tests read the new id from this same object.
        g::manifiesto->inicializar();
        auto v = std::make_unique<TfrmManifiesto>(*g::manifiesto);
        // The flag is set before cargo_form so that the form is already loaded as a new
        // manifest's.
        v->alta = true;
        v->cargo_form();
        v->tipo_manif->setCurrentIndex(tipo);
        // Setting a combo's index from code does not emit activated, so the handler for a change
        // of kind is called by hand.
        v->tipo_manifChange();
        muestro(*v);
        return v;
    }
    std::unique_ptr<TfrmManifiesto> existente(int id)
    {
        // The row is loaded into the shared manifest before the window is built over it. EXPECT is
        // used because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(g::manifiesto->cargo(id));
        auto v = std::make_unique<TfrmManifiesto>(*g::manifiesto);
        v->alta = false;
        v->cargo_form();
        muestro(*v);
        return v;
    }

    // Typing as the user does: what the field had is replaced.
    static void escribo(QLineEdit* e, const QString& texto)
    {
        // The old text is deleted with a key press and the new one is typed key by key, so
        // whatever the field does on each key also runs. With an empty text only the deletion
        // happens, which is how a test leaves a field blank.
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
    }
    // Works only with an editable combo, since lineEdit() is null for the others.
    static void escribo(QComboBox* c, const QString& texto) { escribo(c->lineEdit(), texto); }
    // Any character, as a keyboard with it would type it (the test library
    // only types ASCII).
    static void tecleo(QWidget* w, const QString& texto)
    {
        // One press and one release per QChar, with key code 0 and the character carried as the
        // event's text. A character outside the basic plane would arrive as two halves; the texts
        // used here have none. sendEvent delivers at once and does not take ownership, so the
        // events can live on the stack.
        for (const QChar ch : texto) {
            QKeyEvent pulso(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &pulso);
            QKeyEvent suelto(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &suelto);
        }
    }
    static void elijo(QComboBox* c, const QString& texto)
    {
        // The match is exact and case-sensitive. ASSERT leaves only this helper: when the text is
        // not in the list the failure is recorded and the calling test goes on with the old
        // choice.
        const int i = c->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        // A choice made by a user emits activated but setCurrentIndex does not, so it is emitted
        // here, after the index is set, for handlers to find the new item.
        emit c->activated(i);
    }
    // A manifest filled in completely: kind, number, date, carrier.
    static void lleno(TfrmManifiesto& v, int tipo, const QString& numero, const QString& fecha,
                      const QString& transportista = "COPA AIRLINES")
    {
        // The kind goes first because it decides which declared numbers the number field offers
        // and which side gets "UY MVD".
        elijo(v.tipo_manif, v.tipo_manif->itemText(tipo));
        escribo(v.numero, numero);
        // Dates are typed as eight digits, day, month and year, without the slashes: "15032024" is
        // stored as 20240315.
        escribo(v.fecha, fecha);
        // The carrier goes last because typing the number may choose one by its prefix. With
        // AA1234 and the default argument, the prefix picks AMERICAN AIRLINES and this line then
        // replaces it with COPA AIRLINES.
        elijo(v.transportista, transportista);
    }
    static void acepto(TfrmManifiesto& v) { QTest::mouseClick(v.BitBtn1, Qt::LeftButton); }
    static void aceptar_declarado(QDialog* d, bool agregar)
    {
        auto* aviso = static_cast<Tmanifiesto_no_declarado*>(d);
        // The box is set in both cases, so the result does not depend on how the dialog opens.
        aviso->agregar->setChecked(agregar);
        QTest::mouseClick(aviso->BitBtn1, Qt::LeftButton);
    }
};
KORVANDA_MOTORES(Manifiestos);

// ---------------------------------------------------------------- the manifest window

TEST_P(Manifiestos, MismoNumeroFechaYTipoYaExiste)
{
    // Declared beforehand so that "Aceptar" does not stop at the dialog for undeclared numbers.
    // The declaration is for entry only, yet the exit case below is also expected to be stored
    // with no dialog answered.
    declarado("CX123", "US MIA", "UY MVD", 0);
    {
        auto v = nuevo(0);
        lleno(*v, 0, "CX123", "15032024");
        acepto(*v);
        ASSERT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    }
    struct Caso {
        const char* numero;
        int tipo;
        const char* fecha;
        bool guardado;
    };
    // blanks typed around the number do not make it another manifest
    const Caso casos[] = {{"CX123", 0, "15032024", false},
                          {" CX123 ", 0, "15032024", false},
                          {"CX123", 0, "16032024", true},
                          {"CX123", 1, "15032024", true}};
    // Starts at 1 for the manifest stored above. Only the accepted cases raise it, so a refused
    // case that stored something would show in the count.
    int esperados = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.numero) + " " + std::to_string(c.tipo) + " " + c.fecha);
        Mensajes::limpio();
        auto v = nuevo(c.tipo);
        lleno(*v, c.tipo, c.numero, c.fecha);
        acepto(*v);
        if (c.guardado) {
            ++esperados;
            EXPECT_EQ(v->result(), QDialog::Accepted);
            EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
        } else {
            EXPECT_TRUE(v->isVisible());
            EXPECT_EQ(Mensajes::textos(), QStringList({"Manifiesto ya existe"}));
            // An editable combo may report the focus on itself or on its inner line edit; either
            // one means the number field.
            EXPECT_TRUE(v->focusWidget() == v->numero || v->focusWidget() == v->numero->lineEdit());
        }
        EXPECT_EQ(manifiestos(), esperados);
    }
    // Shows that the blanks around " CX123 " reached no stored row.
    EXPECT_EQ(entero("select count(*) from MANIFIESTOS where numero_manif<>'CX123'"), 0);
    // The two accepted repeats must differ from the first manifest just in what the case changed:
    // here the kind, with the same date, and in the next line the date, with the same kind.
    EXPECT_EQ(valor("select count(*) from MANIFIESTOS where numero_manif='CX123' and fecha='20240315' and tipo_manif=1"), "1");
    EXPECT_EQ(valor("select count(*) from MANIFIESTOS where numero_manif='CX123' and fecha='20240316' and tipo_manif=0"), "1");
}

// Each check in its order: its message, the focus where named, the window
// open and nothing stored.
TEST_P(Manifiestos, ComprobacionesAlAceptar)
{
    struct Caso {
        const char* numero;
        const char* fecha;
        const char* transportista; // "" none
        const char* mensaje;
        const char* foco;
    };
    // 31022024 is complete but no such day exists, 1503 is incomplete, and the empty date is
    // refused too. The last row breaks all three rules and must give just the date's message.
    // CX123 is not declared in this test, so a single message also means these checks come before
    // the dialog for undeclared numbers.
    const Caso casos[] = {
        {"CX123", "31022024", "COPA AIRLINES", "Fecha de Arribo incorrecta", "fecha"},
        {"CX123", "1503", "COPA AIRLINES", "Fecha de Arribo incorrecta", "fecha"},
        {"CX123", "", "COPA AIRLINES", "Fecha de Arribo incorrecta", "fecha"},
        {"   ", "15032024", "COPA AIRLINES", "Debe especificar el numero de vuelo", "numero"},
        {"", "15032024", "COPA AIRLINES", "Debe especificar el numero de vuelo", "numero"},
        {"CX123", "15032024", "", "Debe especificar el ruc del transportista", "transportista"},
        // the date is checked first
        {"", "99999999", "", "Fecha de Arribo incorrecta", "fecha"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.numero) + "/" + c.fecha + "/" + c.transportista);
        Mensajes::limpio();
        auto v = nuevo(0);
        escribo(v->numero, c.numero);
        escribo(v->fecha, c.fecha);
        // CX is no carrier's prefix, so when the case names no carrier, typing the number has not
        // chosen one either.
        if (*c.transportista)
            elijo(v->transportista, c.transportista);
        // The focus is moved away from the fields under test, so finding it in the named field
        // afterwards proves that the window put it there.
        v->observa->setFocus();
        acepto(*v);
        EXPECT_EQ(Mensajes::textos(), QStringList({c.mensaje}));
        EXPECT_TRUE(v->isVisible());
        QWidget* foco = v->focusWidget();
        ASSERT_NE(foco, nullptr);
        // When the focus sits in a nameless inner widget, such as the line edit of an editable
        // combo, the parent's name is the one to compare.
        const QString nombre = foco->objectName().isEmpty() && foco->parentWidget() ? foco->parentWidget()->objectName()
                                                                                   : foco->objectName();
        EXPECT_EQ(nombre, c.foco);
    }
    EXPECT_EQ(manifiestos(), 0);
    // Still the four from SetUp: a refused manifest does not leave its number among the declared
    // ones.
    EXPECT_EQ(entero("select count(*) from MANIFIESTOSDECLARADOS"), 4);
}

// Customs refuses a manifest without a transport type or a premises: the
// window does first, and an empty catalogue is named instead of an empty list.
TEST_P(Manifiestos, SinTipoDeTransporteORecintoNoSeGuarda)
{
    struct Caso {
        const char* nombre;
        const char* vacio;      // the catalogue emptied first ("" none)
        bool sin_transporte;    // no transport type chosen
        bool sin_recinto;       // no premises chosen
        const char* mensaje;
        const char* foco;
    };
    // In every case number, date and carrier are valid, so only the transport type or the premises
    // can cause the refusal. When both are missing the transport type is the one named.
    const Caso casos[] = {
        {"sin tipo de transporte", "", true, false, "Debe seleccionar el tipo de transporte", "tipo_transp"},
        {"sin recinto", "", false, true, "Debe seleccionar el recinto", "recintos"},
        {"sin ninguno", "", true, true, "Debe seleccionar el tipo de transporte", "tipo_transp"},
        {"sin recintos cargados", "RECINTOS", false, false, "No hay recintos cargados (tabla RECINTOS vacia)", "recintos"},
        // the premises are still missing: the transport type is named first
        {"sin tipos de transporte cargados", "TIPO_DOC", false, false,
         "No hay tipos de transporte cargados (tabla TIPO_DOC vacia)", "tipo_transp"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A table emptied here stays empty for the cases that follow, as SetUp runs once per test
        // and not per case. The emptying cases therefore come last, and the fifth runs with both
        // tables empty.
        if (*c.vacio)
            ejecuto(QStringLiteral("delete from ") + QLatin1String(c.vacio));
        Mensajes::limpio();
        auto v = nuevo(0);
        if (*c.vacio) {
            // The same message serves as the list's tooltip and as the refusal at "Aceptar", while
            // the placeholder is a shorter text that names the table.
            QComboBox* lista = QLatin1String(c.vacio) == QLatin1String("TIPO_DOC") ? v->tipo_transp : v->recintos;
            EXPECT_EQ(lista->count(), 0);
            EXPECT_EQ(lista->placeholderText(), QStringLiteral("Sin datos (tabla ") + QLatin1String(c.vacio) + " vacia)");
            EXPECT_EQ(lista->toolTip(), QLatin1String(c.mensaje));
        }
        escribo(v->numero, QStringLiteral("CX123"));
        escribo(v->fecha, QStringLiteral("15032024"));
        elijo(v->transportista, QStringLiteral("COPA AIRLINES"));
        // The window opens with a transport type and a premises already chosen, so the lack of one
        // has to be forced with index -1.
        if (c.sin_transporte)
            v->tipo_transp->setCurrentIndex(-1);
        if (c.sin_recinto)
            v->recintos->setCurrentIndex(-1);
        v->observa->setFocus();
        acepto(*v);
        EXPECT_EQ(Mensajes::textos(), QStringList({c.mensaje}));
        EXPECT_TRUE(v->isVisible());
        QWidget* foco = v->focusWidget();
        ASSERT_NE(foco, nullptr);
        const QString nombre = foco->objectName().isEmpty() && foco->parentWidget() ? foco->parentWidget()->objectName()
                                                                                   : foco->objectName();
        EXPECT_EQ(nombre, c.foco);
        EXPECT_EQ(manifiestos(), 0);
    }
}

// Follows a new exit manifest from the main window's command to the stored row. The dialog opens
// inside trigger(), so its checks are in the function given to RespondoVentana, which has to exist
// before the command is triggered.
TEST_P(Manifiestos, NuevoDesdeLaListaDeExportacion)
{
    TPrincipal& w = abro();
    w.tipo->setCurrentIndex(1);
    // Switches the main list to the exit manifests as a user's choice would; the new window has to
    // take its kind from there.
    emit w.tipo->activated(1);
    RespondoVentana r("TfrmManifiesto", [](QDialog* d) {
        auto* v = static_cast<TfrmManifiesto*>(d);
        EXPECT_EQ(v->windowTitle(), "Manifiesto");
        EXPECT_EQ(v->tipo_manif->currentText(), "SALIDA");
        // An exit manifest leaves from "UY MVD" and its destination starts empty; for an entry it
        // is the other way round, as the key presses further down check.
        EXPECT_EQ(v->partida->currentText(), "UY MVD");
        EXPECT_EQ(v->destino->currentText(), "");
        EXPECT_EQ(v->recintos->currentText(), "AEROPUERTO INTERNACIONAL DE CARRASCO");
        EXPECT_EQ(v->tipo_transp->currentText(), "VIA AEREA");
        EXPECT_EQ(v->fecha->text(), hoy);
        EXPECT_EQ(v->numero->currentText(), "");
        EXPECT_EQ(v->transportista->currentIndex(), -1);
        EXPECT_FALSE(v->numerado->isChecked());
        EXPECT_TRUE(v->numero->isEnabled());
        // the premises and places are offered sorted
        EXPECT_EQ(textos(*v->recintos), QStringList({"AEROPUERTO INTERNACIONAL DE CARRASCO", "PUERTO DE MONTEVIDEO",
                                                     "ZONA FRANCA DE CARRASCO"}));
        // Both place lists must offer the same entries in the same order.
        EXPECT_EQ(textos(*v->destino), textos(*v->partida));
        EXPECT_GE(v->partida->findText("US MIA"), 0);

        // switching the kind by keyboard moves "UY MVD" to the destination
        v->tipo_manif->setFocus();
        // The list has ENTRADA at index 0 and SALIDA at index 1, so Up goes to the entry kind and
        // Down comes back. The second change also checks that the side left behind is emptied
        // again.
        QTest::keyClick(v->tipo_manif, Qt::Key_Up);
        EXPECT_EQ(v->tipo_manif->currentText(), "ENTRADA");
        EXPECT_EQ(v->destino->currentText(), "UY MVD");
        EXPECT_EQ(v->partida->currentText(), "");
        QTest::keyClick(v->tipo_manif, Qt::Key_Down);
        EXPECT_EQ(v->partida->currentText(), "UY MVD");
        EXPECT_EQ(v->destino->currentText(), "");

        // The destination is empty at this point and is not chosen by hand, so the "US MIA" found
        // later in the stored row can come only from the declared number AA9000.
        lleno(*v, 1, "AA9000", "02042024", "AMERICAN AIRLINES");
        acepto(*v);
    });
    w.comando(w.popmanif, {"Nuevo"})->trigger();
    // If the window had not opened, none of the checks inside the function would have run and the
    // test could pass without testing anything.
    ASSERT_TRUE(r.abrio());
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    // stored and listed after the reload
    EXPECT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "AA9000"}));
    // No condition is needed, as this test stores just one manifest.
    const int id = entero("select id from MANIFIESTOS");
    EXPECT_GT(id, 0);
    EXPECT_EQ(campo(id, "tipo_manif"), "1");
    EXPECT_EQ(campo(id, "tipo_transporte"), "1");
    EXPECT_EQ(campo(id, "recinto"), "2081");
    EXPECT_EQ(campo(id, "fecha"), "20240402");
    // The row keeps the carrier's tax number, not the name shown in the list.
    EXPECT_EQ(campo(id, "transportista"), "211234560019");
    // the declared number brought its places
    EXPECT_EQ(campo(id, "partida"), "UY MVD");
    EXPECT_EQ(campo(id, "destino"), "US MIA");
    EXPECT_EQ(campo(id, "estado"), "2");
    EXPECT_EQ(campo(id, "operacion"), "A");
    EXPECT_EQ(campo(id, "numerado"), "0");
}

// A new manifest is the one chosen once stored, with its (empty) waybill
// list, whatever was chosen before; one of the other kind brings the list of
// its kind with it chosen.
TEST_P(Manifiestos, NuevoQuedaElegidoEnLaListaDeSuTipo)
{
    manifiesto(1, 0, "VIEJO1", "20240301");
    guia({.id = 1, .manifiesto = 1, .numero = "G1"});
    TPrincipal& w = abro();
    clic_manifiesto("VIEJO1");
    ASSERT_EQ(textos_columna(w.conocimientos), QStringList{"G1"});
    // The first manifest is of the kind already listed. The second is of the other kind, so the
    // main window has to change its selector from 0 to 1 before it can show the manifest as
    // chosen.
    const struct {
        int tipo;
        const char* numero;
        const char* transportista;
    } casos[] = {{0, "AA1234", "AMERICAN AIRLINES"}, {1, "AA9000", "AMERICAN AIRLINES"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        {
            // Made anew on each pass and gone at the closing brace, so each opening of the window
            // is answered with its own case.
            RespondoVentana r("TfrmManifiesto", [&](QDialog* d) {
                auto* v = static_cast<TfrmManifiesto*>(d);
                lleno(*v, c.tipo, c.numero, "02042024", c.transportista);
                acepto(*v);
            });
            w.comando(w.popmanif, {"Nuevo"})->trigger();
        }
        EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
        const int id = entero(QStringLiteral("select id from MANIFIESTOS where numero_manif='%1'").arg(c.numero));
        EXPECT_EQ(w.tipo->currentIndex(), c.tipo);
        ASSERT_EQ(w.manif->selectedItems().size(), 1);
        EXPECT_EQ(w.manif->selectedItems().first()->text(0), c.numero);
        // The number alone could match another row, so the id behind the current row is compared
        // with the stored one.
        EXPECT_EQ(id_fila(w.manif->currentItem()), id);
        EXPECT_EQ(w.conocimientos->topLevelItemCount(), 0) << "the new manifest's waybills, none yet";
    }
}

// Typing in the number field has three effects, tested in turn: the prefix chooses the carrier,
// the list is refilled with the declared numbers of the manifest's kind that begin with the text,
// and a complete declared number brings its places.
TEST_P(Manifiestos, PrefijoEligeTransportistaYOfreceLosDeclarados)
{
    auto v = nuevo(0);
    escribo(v->numero, "AA");
    EXPECT_EQ(v->transportista->currentText(), "AMERICAN AIRLINES");
    EXPECT_EQ(v->ruct->text(), "211234560019");
    // the entry numbers that begin with it, not the exit one nor XAA1
    EXPECT_EQ(textos(*v->numero), QStringList({"AA1234", "AA1290"}));
    // Refilling the list must leave the typed text and the cursor as they were. A cursor moved
    // back from 2 would put the next character in the wrong place.
    EXPECT_EQ(v->numero->currentText(), "AA");
    EXPECT_EQ(v->numero->lineEdit()->cursorPosition(), 2);
    // the list completes what is typed
    QCompleter* c = v->numero->completer();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->completionPrefix(), "AA");
    EXPECT_EQ(c->completionCount(), 2);
    EXPECT_TRUE(c->popup()->isVisible());
    // choosing from the completion list brings departure and destination
    QTest::keyClick(c->popup(), Qt::Key_Down);
    // The first Down stops at AA1234 and this one at AA1290. Their departures differ, US MIA and
    // AR EZE, so the place checked below shows which of the two was taken.
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Return);
    EXPECT_EQ(v->numero->currentText(), "AA1290");
    EXPECT_EQ(v->partida->currentText(), "AR EZE");
    EXPECT_EQ(v->destino->currentText(), "UY MVD");

    // lower case is typed in upper case; another prefix picks its carrier
    escribo(v->numero, "la");
    EXPECT_EQ(v->numero->currentText(), "LA");
    EXPECT_EQ(v->transportista->currentText(), "LATAM CARGO");
    EXPECT_EQ(v->ruct->text(), "214567890015");
    // No declared number begins with LA, so the entries offered for "AA" must be gone.
    EXPECT_EQ(v->numero->count(), 0);

    // typing a whole declared number fills the places too
    escribo(v->numero, "aa1234");
    EXPECT_EQ(v->numero->currentText(), "AA1234");
    EXPECT_EQ(v->partida->currentText(), "US MIA");
    EXPECT_EQ(v->destino->currentText(), "UY MVD");
    // the carrier stays the one the prefix chose last
    EXPECT_EQ(v->transportista->currentText(), "AMERICAN AIRLINES");

    // the exit list offers the exit numbers
    elijo(v->tipo_manif, "SALIDA");
    // The number is typed again after the change of kind because typing is what fills the list.
    // The same "AA" now gives only AA9000.
    escribo(v->numero, "AA");
    EXPECT_EQ(textos(*v->numero), QStringList({"AA9000"}));
}

TEST_P(Manifiestos, CambioDeTransportistaMuestraSuRuc)
{
    auto v = nuevo(0);
    EXPECT_EQ(v->ruct->text(), "");
    EXPECT_EQ(textos(*v->transportista), QStringList({"AMERICAN AIRLINES", "COPA AIRLINES", "LATAM CARGO"}));
    v->transportista->setFocus();
    // With nothing chosen, Down goes to the first carrier. The tax number has to follow a change
    // made by keyboard as well as the choice from the list made further down.
    QTest::keyClick(v->transportista, Qt::Key_Down);
    EXPECT_EQ(v->transportista->currentText(), "AMERICAN AIRLINES");
    EXPECT_EQ(v->ruct->text(), "211234560019");
    elijo(v->transportista, "COPA AIRLINES");
    EXPECT_EQ(v->ruct->text(), "213456780012");
}

// A manifest customs has already numbered opens with its identifying fields locked, while carrier,
// places and remarks can still change. Storing it marks it to be sent again as a modification.
TEST_P(Manifiestos, NumeradoSeModificaSinCambiarLoNumerado)
{
    manifiesto_completo(7, 0, "AA1234", "20240310", true, 3, "A");
    TPrincipal& w = abro();
    RespondoVentana r("TfrmManifiesto", [](QDialog* d) {
        auto* v = static_cast<TfrmManifiesto*>(d);
        // the numbered mark is shown, not changed: customs' answers store it
        for (QWidget* c :
             std::initializer_list<QWidget*>{v->tipo_manif, v->tipo_transp, v->numero, v->fecha, v->recintos, v->numerado})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        for (QWidget* c : std::initializer_list<QWidget*>{v->transportista, v->partida, v->destino, v->observa})
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_EQ(v->numero->currentText(), "AA1234");
        EXPECT_EQ(v->fecha->text(), "10/03/2024");
        EXPECT_EQ(v->tipo_transp->currentText(), "VIA AEREA");
        EXPECT_EQ(v->recintos->currentText(), "AEROPUERTO INTERNACIONAL DE CARRASCO");
        EXPECT_EQ(v->transportista->currentText(), "AMERICAN AIRLINES");
        EXPECT_EQ(v->ruct->text(), "211234560019");
        EXPECT_EQ(v->partida->currentText(), "US MIA");
        EXPECT_EQ(v->destino->currentText(), "UY MVD");
        EXPECT_EQ(v->observa->text(), "CARGA GENERAL");
        EXPECT_TRUE(v->numerado->isChecked());
        escribo(v->observa, "CAMBIO DE AERONAVE");
        // The carrier is changed as well as the remarks, to check that the new tax number is
        // stored and not the one the window was opened with.
        elijo(v->transportista, "LATAM CARGO");
        acepto(*v);
    });
    // the double click opens it as "Modificar" does
    clic_manifiesto("AA1234");
    // visualItemRect gives coordinates of the viewport, so the double click has to be sent to the
    // viewport and not to the tree itself.
    QTest::mouseDClick(w.manif->viewport(), Qt::LeftButton, {},
                       w.manif->visualItemRect(fila_con(w.manif, "AA1234")).center());
    ASSERT_TRUE(r.abrio());
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(campo(7, "fecha"), "20240310");
    // The state goes from 3 back to 2 and the operation from A to M, because the stored manifest
    // was already numbered. The numbered mark and the date stay as they were.
    EXPECT_EQ(campo(7, "estado"), "2");
    EXPECT_EQ(campo(7, "operacion"), "M");
    EXPECT_EQ(campo(7, "numerado"), "1");
    EXPECT_EQ(campo(7, "observacion"), "CAMBIO DE AERONAVE");
    EXPECT_EQ(campo(7, "transportista"), "214567890015");
    EXPECT_EQ(manifiestos(), 1);
    // the list shows the new state
    EXPECT_EQ(imagen_fila(fila_con(w.manif, "AA1234")), 2);
}

// Ticking the numbered box by hand on a new manifest stores the mark but leaves the operation at
// A; a manifest that was stored as numbered gets M instead.
TEST_P(Manifiestos, NuevoMarcadoNumeradoLlevaAlta)
{
    auto v = nuevo(0);
    lleno(*v, 0, "AA1234", "10032024");
    v->numerado->setChecked(true);
    acepto(*v);
    ASSERT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    // The window stores through the shared manifest, which is left holding the id of the new row.
    const int id = g::manifiesto->id;
    EXPECT_GT(id, 0);
    EXPECT_EQ(campo(id, "numerado"), "1");
    EXPECT_EQ(campo(id, "operacion"), "A");
    EXPECT_EQ(campo(id, "estado"), "2");
}

// Until it is numbered, a stored manifest can change everything, its number and kind included.
// Saving updates the same row and keeps operation A, and only the state moves, from 1 to 2.
TEST_P(Manifiestos, ExistenteSinNumerarGuardaLoCambiado)
{
    manifiesto_completo(3, 1, "CM77", "20240301", false, 1, "A");
    auto v = existente(3);
    for (QWidget* c : std::initializer_list<QWidget*>{v->tipo_manif, v->tipo_transp, v->numero, v->fecha, v->recintos})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_EQ(v->tipo_manif->currentText(), "SALIDA");
    escribo(v->fecha, "05032024");
    elijo(v->recintos, "ZONA FRANCA DE CARRASCO");
    elijo(v->tipo_transp, "VIA MARITIMA");
    // an existing manifest is not asked about declared numbers
    escribo(v->numero, "CM78");
    acepto(*v);
    ASSERT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(manifiestos(), 1);
    EXPECT_EQ(campo(3, "numero_manif"), "CM78");
    EXPECT_EQ(campo(3, "fecha"), "20240305");
    EXPECT_EQ(campo(3, "recinto"), "2093");
    EXPECT_EQ(campo(3, "tipo_transporte"), "2");
    EXPECT_EQ(campo(3, "estado"), "2");
    EXPECT_EQ(campo(3, "operacion"), "A");
    // CM78 is not a declared number, and after saving it is still not added as one.
    EXPECT_EQ(entero("select count(*) from MANIFIESTOSDECLARADOS"), 4);
}

// The manifest itself does not count as the one that exists; another one of
// the same number, date and kind does.
TEST_P(Manifiestos, ExistenteChocaConOtroNoConsigoMismo)
{
    // The two rows differ only in number, so typing CM78 over CM77 makes an exact clash with the
    // other row.
    manifiesto_completo(3, 0, "CM77", "20240301", false, 1);
    manifiesto_completo(4, 0, "CM78", "20240301", false, 1);
    auto v = existente(3);
    escribo(v->numero, "CM78");
    acepto(*v);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(Mensajes::textos(), QStringList({"Manifiesto ya existe"}));
    EXPECT_EQ(campo(3, "numero_manif"), "CM77");
    Mensajes::limpio();
    // With its own number typed back, the only row with that number, date and kind is the manifest
    // itself, which must not block the saving.
    escribo(v->numero, "CM77");
    acepto(*v);
    EXPECT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(manifiestos(), 2);
    EXPECT_EQ(campo(3, "estado"), "2");
}

// Uses the same window twice: cancelling the notice must return to it with nothing stored, and
// continuing must store both the manifest and the declared number.
TEST_P(Manifiestos, NumeroNoDeclarado)
{
    auto v = nuevo(0);
    lleno(*v, 0, "ZZ501", "20032024");
    // An undeclared number brings no places, so the departure is chosen by hand. The destination
    // keeps the "UY MVD" that an entry manifest starts with, and both must end up in the declared
    // number's row.
    elijo(v->partida, "US MIA");
    {
        RespondoVentana r("Tmanifiesto_no_declarado", [](QDialog* d) {
            auto* aviso = static_cast<Tmanifiesto_no_declarado*>(d);
            EXPECT_EQ(aviso->windowTitle(), "Manifiesto No previamente Declarado");
            EXPECT_FALSE(aviso->agregar->isChecked());
            // The box is ticked before cancelling to check that the tick alone adds nothing: the
            // count of declared numbers has to stay at 4.
            aviso->agregar->setChecked(true);
            QTest::mouseClick(aviso->BitBtn2, Qt::LeftButton);
        });
        acepto(*v);
    }
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(manifiestos(), 0);
    EXPECT_EQ(entero("select count(*) from MANIFIESTOSDECLARADOS"), 4);
    EXPECT_TRUE(v->focusWidget() == v->numero || v->focusWidget() == v->numero->lineEdit());

    {
        RespondoVentana r("Tmanifiesto_no_declarado", [](QDialog* d) { aceptar_declarado(d, true); });
        acepto(*v);
    }
    ASSERT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(manifiestos(), 1);
    EXPECT_EQ(valor("select partida from MANIFIESTOSDECLARADOS where numero='ZZ501'"), "US MIA");
    EXPECT_EQ(valor("select destino from MANIFIESTOSDECLARADOS where numero='ZZ501'"), "UY MVD");
    EXPECT_EQ(valor("select tipo from MANIFIESTOSDECLARADOS where numero='ZZ501'"), "0");
    EXPECT_EQ(campo(g::manifiesto->id, "operacion"), "A");

    // offered the next time, with its places
    auto otra = nuevo(0);
    escribo(otra->numero, "ZZ");
    // A new window has to find the number added a moment ago, so the list must come from what is
    // now stored.
    EXPECT_EQ(textos(*otra->numero), QStringList({"ZZ501"}));
    escribo(otra->numero, "ZZ501");
    EXPECT_EQ(otra->partida->currentText(), "US MIA");
}

// "Continuar" stores the manifest; the number becomes a declared one of the
// manifest's kind only when the box is ticked.
TEST_P(Manifiestos, NoDeclaradoSegunElTipoYLaCasilla)
{
    struct Caso {
        int tipo;
        bool agregar;
        const char* numero;
    };
    // Entry with the box ticked is covered by the test above; these are the three other
    // combinations of kind and box.
    const Caso casos[] = {{1, true, "ZZ701"}, {1, false, "ZZ702"}, {0, false, "ZZ703"}};
    int guardados = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        auto v = nuevo(c.tipo);
        lleno(*v, c.tipo, c.numero, "20032024");
        {
            RespondoVentana r("Tmanifiesto_no_declarado", [&c](QDialog* d) { aceptar_declarado(d, c.agregar); });
            acepto(*v);
        }
        ASSERT_EQ(v->result(), QDialog::Accepted);
        // The manifest is stored in every case, whatever the box says, so the count goes up each
        // time.
        EXPECT_EQ(manifiestos(), ++guardados);
        EXPECT_EQ(campo(g::manifiesto->id, "tipo_manif"), QString::number(c.tipo));
        EXPECT_EQ(entero(QStringLiteral("select count(*) from MANIFIESTOSDECLARADOS where numero='%1'").arg(c.numero)),
                  c.agregar ? 1 : 0);
        if (c.agregar) {
            EXPECT_EQ(valor(QStringLiteral("select tipo from MANIFIESTOSDECLARADOS where numero='%1'").arg(c.numero)),
                      QString::number(c.tipo));
        }
    }
    // offered in the exit list, not in the entry one
    for (int tipo : {1, 0}) {
        // Only ZZ701 was added, and as an exit number, so "ZZ" offers it for kind 1 and nothing
        // for kind 0.
        auto v = nuevo(tipo);
        escribo(v->numero, "ZZ");
        EXPECT_EQ(textos(*v->numero), tipo == 1 ? QStringList({"ZZ701"}) : QStringList());
    }
}

// Remarks of the greatest length, with accents, angle quotes and apostrophes, have to come back
// identical from the widget, from the table and from the manifest loaded again.
TEST_P(Manifiestos, ObservacionLargaConAcentosYApostrofes)
{
    QString texto;
    const QString trozo = QStringLiteral("Ñandú d'Árbol «frágil» O'Neil; ");
    // The piece has 31 characters, so nine of them give 279 and truncating leaves eight whole
    // pieces (248) and "Ña". The text therefore ends in a letter and not in a blank that some step
    // could trim unnoticed.
    while (texto.size() < 250)
        texto += trozo;
    texto.truncate(250);
    auto v = nuevo(0);
    lleno(*v, 0, "AA1234", "15032024");
    v->observa->setFocus();
    // The five extra characters must be dropped by the field itself, whose limit is 250. They are
    // typed as key events because setText would skip the path a user takes.
    tecleo(v->observa, texto + QStringLiteral("sobra"));
    EXPECT_EQ(v->observa->text(), texto);
    acepto(*v);
    ASSERT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(campo(g::manifiesto->id, "observacion"), texto);
    // Loading the row again refreshes the shared object, so the next check compares what was read
    // back and not what the window had put there.
    ASSERT_TRUE(g::manifiesto->cargo(g::manifiesto->id));
    EXPECT_EQ(g::manifiesto->observacion, texto);
}

// State 5 means the manifest is waiting, and "Modificar" must answer with a message instead of
// opening the window.
TEST_P(Manifiestos, ModificarPendienteRechazado)
{
    manifiesto_completo(4, 0, "CM10", "20240301", true, 3);
    // no operation of the program sets state 5
    ejecuto("update MANIFIESTOS set estado=5 where id=4");
    TPrincipal& w = abro();
    clic_manifiesto("CM10");
    w.comando(w.popmanif, {"Modificar"})->trigger();
    EXPECT_EQ(Mensajes::textos(), QStringList({"Manifiesto pendiente - No se pueden hacer cambios"}));
    // No window may be left open behind the message.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // "Pendientes" and no row at all open nothing either
    Mensajes::limpio();
    clic_manifiesto("Pendientes");
    w.comando(w.popmanif, {"Modificar"})->trigger();
    w.manif->clearSelection();
    // Triggered a second time with no row selected. Neither this nor the "Pendientes" heading is a
    // manifest, so both must pass without a message.
    w.comando(w.popmanif, {"Modificar"})->trigger();
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

// Keyboard use of the window: Tab order, label shortcuts, Enter to accept and Escape to cancel.
// The counts of stored manifests build up through the test, 1 and then 2, and both Escape paths
// must leave them alone.
TEST_P(Manifiestos, TecladoOrdenEnterYEscape)
{
    auto v = nuevo(0);
    // Tab goes in reading order
    const QStringList orden = {"tipo_manif", "tipo_transp", "numero", "fecha", "recintos", "transportista",
                               "btnNuevoTransp", "partida", "SpeedButton2", "destino", "SpeedButton1", "observa",
                               "numerado", "BitBtn1", "BitBtn2"};
    QStringList visto;
    QWidget* w = v->tipo_manif;
    // The focus chain is circular and includes inner widgets the list does not name, so those are
    // skipped and each name counts at its first appearance. The limit of 200 steps ends the walk
    // if a name never turns up; the comparison then shows which one.
    for (int i = 0; i < 200 && visto.size() < orden.size(); ++i, w = w->nextInFocusChain())
        if (orden.contains(w->objectName()) && !visto.contains(w->objectName()))
            visto << w->objectName();
    EXPECT_EQ(visto, orden);
    // the labels lead to their fields
    for (QLabel* l : v->findChildren<QLabel*>()) {
        // The ampersand makes an Alt shortcut, which has nowhere to lead unless the label has a
        // buddy.
        if (l->text().contains('&')) {
            EXPECT_NE(l->buddy(), nullptr) << l->text().toStdString();
        }
    }

    // Enter in a text field is "Aceptar"
    lleno(*v, 0, "AA1234", "15032024");
    QTest::keyClick(v->observa, Qt::Key_Return);
    EXPECT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(manifiestos(), 1);

    // and in the number field too (its prefix chose the carrier)
    auto otra = nuevo(0);
    escribo(otra->numero, "AA1290");
    escribo(otra->fecha, "16032024");
    otra->numero->setFocus();
    // The number field has a completion list that also reacts to Enter, so accepting from there is
    // tested apart.
    QTest::keyClick(otra->numero->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(otra->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(manifiestos(), 2);

    // Escape is "Cancelar": what was typed is lost only when the clerk says
    // so, and nothing is stored
    auto tercera = nuevo(0);
    lleno(*tercera, 0, "AA1234", "17032024");
    Mensajes::limpio();
    // No button has been prepared for this question, so it gets the answer that keeps the window
    // open. The next Escape has "Descartar" prepared, and it must be set before the key because
    // the question is answered within the key press.
    QTest::keyClick(tercera->observa, Qt::Key_Escape);
    EXPECT_TRUE(tercera->isVisible()) << "Seguir editando: the window stays as it is";
    EXPECT_EQ(tercera->numero->currentText(), "AA1234");
    Mensajes::proximo_boton("Descartar");
    QTest::keyClick(tercera->observa, Qt::Key_Escape);
    EXPECT_FALSE(tercera->isVisible());
    EXPECT_EQ(tercera->result(), QDialog::Rejected);
    EXPECT_EQ(manifiestos(), 2);
    // The same question is expected twice, once for each Escape above.
    EXPECT_EQ(Mensajes::textos(), QStringList(2, "La ventana \"Manifiesto\" tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?"));
    // with nothing typed, Escape closes at once
    auto cuarta = nuevo(0);
    Mensajes::limpio();
    QTest::keyClick(cuarta->observa, Qt::Key_Escape);
    EXPECT_FALSE(cuarta->isVisible());
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
}

// The button beside a place opens the place window; the code defined there
// is shown beside that button, the other place keeps its own.
TEST_P(Manifiestos, LugarNuevoJuntoAlBoton)
{
    auto v = nuevo(0);
    EXPECT_EQ(v->btnNuevoTransp->toolTip(), "Nuevo Transportista");
    // SpeedButton2 belongs to the departure and SpeedButton1 to the destination, the reverse of
    // what their numbers suggest.
    for (QToolButton* b : {v->SpeedButton2, v->SpeedButton1}) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->toolTip(), "Nuevo");
    }
    // Both places are given values of their own first, so that a change to the wrong one would be
    // seen.
    elijo(v->destino, "US MIA");
    elijo(v->partida, "AR EZE");

    // cancelled: nothing changes
    {
        RespondoVentana r("Tlugar", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QTest::mouseClick(v->SpeedButton2, Qt::LeftButton);
    }
    EXPECT_EQ(v->partida->currentText(), "AR EZE");
    EXPECT_EQ(v->destino->currentText(), "US MIA");

    {
        RespondoVentana r("Tlugar", [](QDialog* d) { defino_lugar(d, "URUGUAY", "NUEVA PALMIRA", "NPX"); });
        QTest::mouseClick(v->SpeedButton2, Qt::LeftButton);
    }
    EXPECT_EQ(v->partida->currentText(), "NPX");
    EXPECT_EQ(v->destino->currentText(), "US MIA");
    // The new code joins the other list too, but only as an entry to choose; what was chosen there
    // stays.
    EXPECT_GE(v->destino->findText("NPX"), 0);
    EXPECT_EQ(valor("select lugar from REF_LUGAR where codigo='NPX'"), "UY NVP");

    {
        RespondoVentana r("Tlugar", [](QDialog* d) { defino_lugar(d, "ESTADOS UNIDOS", "MIAMI", "MIAX"); });
        QTest::mouseClick(v->SpeedButton1, Qt::LeftButton);
    }
    EXPECT_EQ(v->destino->currentText(), "MIAX");
    EXPECT_EQ(v->partida->currentText(), "NPX");
}

// ---------------------------------------------------------------- carriers

TEST_P(Manifiestos, NuevoTransportistaDesdeElManifiesto)
{
    auto v = nuevo(0);
    // Another carrier is chosen first, so finding IBERIA CARGO chosen at the end can only come
    // from adding it.
    elijo(v->transportista, "COPA AIRLINES");
    {
        RespondoVentana r("Tnuevo_transp", [](QDialog* d) {
            auto* t = static_cast<Tnuevo_transp*>(d);
            EXPECT_EQ(t->windowTitle(), "Agente Transportista");
            // Name and prefix are typed in lower case and must be stored in upper case, as the
            // queries below expect.
            escribo(t->nombre, "iberia cargo");
            escribo(t->ruc, "215678900028");
            escribo(t->prefijo, "ib");
            QTest::mouseClick(t->ok, Qt::LeftButton);
        });
        QTest::mouseClick(v->btnNuevoTransp, Qt::LeftButton);
    }
    EXPECT_EQ(valor("select ruc from TRANSPORTISTAS where nombre='IBERIA CARGO'"), "215678900028");
    EXPECT_EQ(valor("select prefijo from TRANSPORTISTAS where nombre='IBERIA CARGO'"), "IB");
    EXPECT_EQ(textos(*v->transportista),
              QStringList({"AMERICAN AIRLINES", "COPA AIRLINES", "IBERIA CARGO", "LATAM CARGO"}));
    // the carrier just added is the one chosen, with its tax number
    EXPECT_EQ(v->transportista->currentText(), "IBERIA CARGO");
    EXPECT_EQ(v->ruct->text(), "215678900028");
    elijo(v->transportista, "COPA AIRLINES");
    // The prefix of the new carrier must work at once, in the window that was already open when it
    // was added.
    escribo(v->numero, "IB");
    EXPECT_EQ(v->transportista->currentText(), "IBERIA CARGO");
}

// "Aceptar" in the carrier dialog is enabled only with a name that is not blank and a complete tax
// number of twelve digits. A name that already exists is found on accepting and must not overwrite
// the stored carrier.
TEST_P(Manifiestos, TransportistaExistenteORucIncompleto)
{
    TPrincipal& w = abro();
    QAction* nuevo3 = w.comando(nullptr, {"Archivo", "Transportistas", "Nuevo"});
    ASSERT_TRUE(nuevo3->isEnabled());
    {
        RespondoVentana r("Tnuevo_transp", [](QDialog* d) {
            auto* t = static_cast<Tnuevo_transp*>(d);
            EXPECT_FALSE(t->ok->isEnabled());
            escribo(t->nombre, "COPA AIRLINES");
            EXPECT_FALSE(t->ok->isEnabled());
            // partial tax numbers never enable "Aceptar", nor does Enter accept
            for (const char* parcial : {"2134", "21345678001", "ABC"}) {
                // Four digits, eleven digits and letters: eleven is the closest to complete and
                // still not enough. Enter is tried each time as it could get round the disabled
                // button.
                escribo(t->ruc, parcial);
                EXPECT_FALSE(t->ok->isEnabled()) << parcial;
                QTest::keyClick(t->ruc, Qt::Key_Return);
                EXPECT_TRUE(t->isVisible());
            }
            escribo(t->ruc, "219999990016");
            EXPECT_TRUE(t->ok->isEnabled());
            // a name of blanks is no name
            escribo(t->nombre, "   ");
            EXPECT_FALSE(t->ok->isEnabled());
            escribo(t->nombre, "COPA AIRLINES");
            // The tax number typed belongs to no stored carrier, so the refusal can come only from
            // the repeated name.
            QTest::mouseClick(t->ok, Qt::LeftButton);
            EXPECT_TRUE(t->isVisible());
            EXPECT_EQ(Mensajes::textos(), QStringList({"Agente de Transportes ya Existe"}));
            EXPECT_EQ(t->focusWidget(), t->nombre);
        });
        nuevo3->trigger();
    }
    EXPECT_EQ(valor("select ruc from TRANSPORTISTAS where nombre='COPA AIRLINES'"), "213456780012");
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS"), 3);
}

// A carrier's RUC whose check digit does not hold is pointed out naming the
// field; "No" goes back to it, the clerk may keep it.
TEST_P(Manifiestos, RucDelTransportistaConDigitoVerificadorQueNoCorresponde)
{
    TPrincipal& w = abro();
    RespondoVentana r("Tnuevo_transp", [](QDialog* d) {
        auto* t = static_cast<Tnuevo_transp*>(d);
        escribo(t->nombre, "AEROLINEAS DEL SUR");
        // Same number as the 219999990016 of the test above except for the last digit. That one
        // raised no question, so 7 is the wrong check digit here.
        escribo(t->ruc, "219999990017");
        QTest::mouseClick(t->ok, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(),
                  QStringList{"El RUT 219999990017 de \"R.U.C.\" no es válido: su dígito verificador no corresponde.\n"
                              "¿Lo deja así? (No: para corregirlo)"});
        EXPECT_TRUE(t->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), t->ruc);
        // The first question got "No" and the dialog stayed open. This prepares "Yes" for the next
        // one, and the number is then stored as typed, wrong digit included.
        Mensajes::proxima_respuesta(true);
        QTest::mouseClick(t->ok, Qt::LeftButton);
        EXPECT_FALSE(t->isVisible());
    });
    w.comando(nullptr, {"Archivo", "Transportistas", "Nuevo"})->trigger();
    EXPECT_EQ(valor("select ruc from TRANSPORTISTAS where nombre='AEROLINEAS DEL SUR'"), "219999990017");
}

// Takes one carrier through adding, modifying and deleting, with an apostrophe in the name so that
// each of the program's own statements has to cope with it.
TEST_P(Manifiestos, TransportistaConApostrofeAltaModificacionYBaja)
{
    TPrincipal& w = abro();
    {
        RespondoVentana r("Tnuevo_transp", [](QDialog* d) {
            auto* t = static_cast<Tnuevo_transp*>(d);
            escribo(t->nombre, "O'HARA");
            escribo(t->ruc, "211111110015");
            escribo(t->prefijo, "OH");
            QTest::keyClick(t->prefijo, Qt::Key_Return);
        });
        w.comando(nullptr, {"Archivo", "Transportistas", "Nuevo"})->trigger();
    }
    // The doubled apostrophe is how SQL writes a single one; the stored name is O'HARA. The next
    // line looks it up through the program with the plain name.
    EXPECT_EQ(valor("select ruc from TRANSPORTISTAS where nombre='O''HARA'"), "211111110015");
    EXPECT_EQ(g::transportista->doy_codigo("O'HARA"), "211111110015");

    // "Modificar": the name stays, RUC and prefix change
    {
        // One command opens two dialogs in turn, first the selection and then the carrier. Both
        // answers must be ready before the trigger, because control does not come back between
        // them.
        RespondoVentana s("Tselec_nombre", [](QDialog* d) {
            auto* sel = static_cast<Tselec_nombre*>(d);
            EXPECT_EQ(sel->windowTitle(), "Seleccionar Nombre");
            EXPECT_EQ(textos(*sel->nombre), QStringList({"AMERICAN AIRLINES", "COPA AIRLINES", "LATAM CARGO", "O'HARA"}));
            // nothing chosen yet
            QTest::mouseClick(sel->ok, Qt::LeftButton);
            EXPECT_TRUE(sel->isVisible());
            EXPECT_EQ(Mensajes::textos(), QStringList({"Debe seleccionar un nombre"}));
            sel->nombre->setCurrentIndex(sel->nombre->findText("O'HARA"));
            QTest::mouseClick(sel->ok, Qt::LeftButton);
        });
        RespondoVentana t("Tnuevo_transp", [](QDialog* d) {
            auto* n = static_cast<Tnuevo_transp*>(d);
            EXPECT_EQ(n->nombre->text(), "O'HARA");
            EXPECT_FALSE(n->nombre->isEnabled());
            EXPECT_EQ(n->ruc->text(), "211111110015");
            EXPECT_EQ(n->prefijo->text(), "OH");
            // An opcion of 1 goes with modifying: the name identifies the carrier and is locked,
            // and only tax number and prefix can be edited.
            EXPECT_EQ(n->opcion, 1);
            escribo(n->ruc, "211111110023");
            escribo(n->prefijo, "OX");
            QTest::mouseClick(n->ok, Qt::LeftButton);
        });
        w.comando(nullptr, {"Archivo", "Transportistas", "Modificar"})->trigger();
    }
    // One row with that name means the carrier was updated, not added a second time.
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS where nombre='O''HARA'"), 1);
    EXPECT_EQ(valor("select ruc from TRANSPORTISTAS where nombre='O''HARA'"), "211111110023");
    EXPECT_EQ(valor("select prefijo from TRANSPORTISTAS where nombre='O''HARA'"), "OX");

    // "Eliminar" asks first: No keeps it, OK deletes it
    for (bool si : {false, true}) {
        // The refusal has to go first: once the carrier is deleted there would be nothing left to
        // select in the second pass.
        Mensajes::limpio();
        Mensajes::proxima_respuesta(si);
        RespondoVentana s("Tselec_nombre", [](QDialog* d) {
            auto* sel = static_cast<Tselec_nombre*>(d);
            sel->nombre->setCurrentIndex(sel->nombre->findText("O'HARA"));
            QTest::mouseClick(sel->ok, Qt::LeftButton);
        });
        w.comando(nullptr, {"Archivo", "Transportistas", "Eliminar"})->trigger();
        EXPECT_EQ(Mensajes::textos(), QStringList({"Confirma eliminar el transportista:O'HARA"}));
        EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS where nombre='O''HARA'"), si ? 0 : 1);
    }
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS"), 3);
}

// Cancelling the selection ends the command even with a name chosen: no carrier dialog opens, no
// confirmation is asked and no row changes.
TEST_P(Manifiestos, SeleccionCanceladaNoCambiaNada)
{
    TPrincipal& w = abro();
    for (const char* item : {"Modificar", "Eliminar"}) {
        Mensajes::limpio();
        RespondoVentana s("Tselec_nombre", [](QDialog* d) {
            auto* sel = static_cast<Tselec_nombre*>(d);
            sel->nombre->setCurrentIndex(0);
            QTest::mouseClick(sel->BitBtn2, Qt::LeftButton);
        });
        w.comando(nullptr, {"Archivo", "Transportistas", item})->trigger();
        EXPECT_TRUE(Mensajes::textos().isEmpty());
    }
    EXPECT_EQ(entero("select count(*) from TRANSPORTISTAS"), 3);
    EXPECT_EQ(valor("select ruc from TRANSPORTISTAS where nombre='AMERICAN AIRLINES'"), "211234560019");
}

// ---------------------------------------------------------------- archiving

TEST_P(Manifiestos, ArchivarYDesarchivar)
{
    manifiesto_completo(1, 0, "AA100", "20240301", false, 1);
    manifiesto_completo(2, 0, "AA200", "20240302", false, 1);
    manifiesto_completo(3, 0, "AA300", "20240303", false, 1);
    manifiesto_completo(4, 1, "EX1", "20240301", false, 1);
    TPrincipal& w = abro();
    // The main list goes from newest to oldest while the archive dialogs go from oldest to newest,
    // so the same row has a different position in each. The exit manifest EX1 appears in neither,
    // as the list is on entries.
    ASSERT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "AA300", "AA200", "AA100"}));
    {
        RespondoVentana r("Tarchivar", [](QDialog* d) {
            auto* a = static_cast<Tarchivar*>(d);
            EXPECT_EQ(a->windowTitle(), "Archivar");
            EXPECT_EQ(a->tipo, 0);
            // the entry manifests, oldest first, none ticked
            EXPECT_EQ(textos_columna(a->lista, 0), QStringList({"ENTRADA", "ENTRADA", "ENTRADA"}));
            EXPECT_EQ(textos_columna(a->lista, 1), QStringList({"AA100", "AA200", "AA300"}));
            EXPECT_EQ(textos_columna(a->lista, 2), QStringList({"20240301", "20240302", "20240303"}));
            // nothing ticked: nothing archived, the same list again
            QTest::mouseClick(a->BitBtn1, Qt::LeftButton);
            EXPECT_EQ(textos_columna(a->lista, 1), QStringList({"AA100", "AA200", "AA300"}));
            EXPECT_TRUE(a->isVisible());
            // Space ticks the current row
            a->lista->setFocus();
            a->lista->setCurrentItem(a->lista->topLevelItem(0));
            QTest::keyClick(a->lista, Qt::Key_Space);
            EXPECT_EQ(a->lista->topLevelItem(0)->checkState(0), Qt::Checked);
            // With rows 0 and 2 ticked, AA100 and AA300 are archived and AA200 is left. A tick set
            // through the item must count as much as one made with the space bar.
            a->lista->topLevelItem(2)->setCheckState(0, Qt::Checked);
            QTest::mouseClick(a->BitBtn1, Qt::LeftButton);
            // listed again, the dialog stays open
            EXPECT_TRUE(a->isVisible());
            EXPECT_EQ(textos_columna(a->lista, 1), QStringList({"AA200"}));
        });
        w.comando(nullptr, {"Archivo", "Archivar"})->trigger();
    }
    EXPECT_EQ(campo(1, "archivado"), "1");
    EXPECT_EQ(campo(3, "archivado"), "1");
    EXPECT_EQ(campo(2, "archivado"), "0");
    // The main list has to drop the archived manifests once the dialog has closed, with no other
    // action by the user.
    EXPECT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "AA200"}));

    {
        RespondoVentana r("Tdesarchivar", [](QDialog* d) {
            auto* a = static_cast<Tdesarchivar*>(d);
            EXPECT_EQ(a->windowTitle(), "Desarchivar");
            EXPECT_EQ(a->BitBtn1->text().remove('&'), "Desarchivar");
            EXPECT_EQ(textos_columna(a->lista, 1), QStringList({"AA100", "AA300"}));
            // "Marcar Todos" from the pop-up menu, then bring them back
            QAction* marcar = a->PopupMenu1->findChild<QAction*>("MarcarTodos1");
            // ASSERT leaves only this function, which is enough to avoid using a null action on
            // the next line.
            ASSERT_NE(marcar, nullptr);
            marcar->trigger();
            EXPECT_EQ(a->lista->topLevelItem(1)->checkState(0), Qt::Checked);
            QTest::mouseClick(a->BitBtn1, Qt::LeftButton);
            EXPECT_EQ(a->lista->topLevelItemCount(), 0);
        });
        w.comando(nullptr, {"Archivo", "Desarchivar"})->trigger();
    }
    // The manifests brought back return to their places by date, not to the end of the list.
    EXPECT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "AA300", "AA200", "AA100"}));
    EXPECT_EQ(entero("select count(*) from MANIFIESTOS where archivado=1"), 0);
}

// The archive dialog takes its kind from the main window's selector. With the list on exits, the
// entry manifest AA100 is not offered and must stay unarchived.
TEST_P(Manifiestos, ArchivarListaElTipoDeLaVentanaPrincipal)
{
    manifiesto_completo(1, 0, "AA100", "20240301", false, 1);
    manifiesto_completo(4, 1, "EX1", "20240301", false, 1);
    manifiesto_completo(5, 1, "EX2", "20240305", false, 1);
    TPrincipal& w = abro();
    w.tipo->setCurrentIndex(1);
    emit w.tipo->activated(1);
    RespondoVentana r("Tarchivar", [](QDialog* d) {
        auto* a = static_cast<Tarchivar*>(d);
        EXPECT_EQ(a->tipo, 1);
        EXPECT_EQ(textos_columna(a->lista, 0), QStringList({"SALIDA", "SALIDA"}));
        QAction* marcar = a->PopupMenu1->findChild<QAction*>("MarcarTodos1");
        QAction* desmarcar = a->PopupMenu1->findChild<QAction*>("DesmarcarTodos1");
        marcar->trigger();
        // Marking all and then unmarking all must leave nothing ticked; otherwise EX1 would be
        // archived together with EX2, the only row ticked afterwards.
        desmarcar->trigger();
        EXPECT_EQ(a->lista->topLevelItem(0)->checkState(0), Qt::Unchecked);
        a->lista->topLevelItem(1)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(a->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(textos_columna(a->lista, 1), QStringList({"EX1"}));
        // the close button closes it
        QTest::mouseClick(a->BitBtn2, Qt::LeftButton);
    });
    w.comando(nullptr, {"Archivo", "Archivar"})->trigger();
    EXPECT_EQ(textos_columna(w.manif), QStringList({"Pendientes", "EX1"}));
    EXPECT_EQ(campo(5, "archivado"), "1");
    EXPECT_EQ(campo(1, "archivado"), "0");
}

} // namespace

namespace {

// With the window open, another station stores in the manifest: "Aceptar"
// writes what the clerk changed and never the window's copy over it. The
// window marks the manifest to send, so a change of customs' group (state,
// numbered mark, operation) is refused as a change of what the clerk
// changed is: the message names each change, nothing is stored and the
// window stays open with what was typed.
TEST_P(Manifiestos, OtroPuestoGuardaConLaVentanaAbierta)
{
    // Each case has its name, the other station's update, the changes the refusal must name and
    // the columns expected at the end. Empty names mean that the saving goes through. In the first
    // case the two changed different fields, so the row ends with both: the other's destination
    // and the clerk's remarks.
    const TCasoOtroPuesto casos[] = {
        {"otro puesto cambia el destino", "update MANIFIESTOS set destino='AR EZE' where id=5", "",
         {"destino=AR EZE", "observacion=CAMBIO DE AERONAVE", "estado=2", "numerado=0"}},
        {"la respuesta de otro puesto lo numera", "update MANIFIESTOS set numerado=1, estado=3, operacion='' where id=5",
         "Estado (era 1, ahora 3); Numerado (era 0, ahora 1); Operación (era «A», ahora vacío)",
         {"numerado=1", "estado=3", "operacion=", "observacion=CARGA GENERAL"}},
        {"los dos la observacion", "update MANIFIESTOS set observacion='OTRA' where id=5",
         "Observación (era «CARGA GENERAL», ahora «OTRA»)", {"observacion=OTRA", "estado=1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case stores id 5 again, so the row left by the previous one has to go first.
        ejecuto("delete from MANIFIESTOS");
        manifiesto_completo(5, 0, "AA1234", "20240310", false, 1);
        auto v = existente(5);
        // This has to come after the window has loaded the row and before "Aceptar", so that what
        // the window remembers is older than what is stored.
        otro_puesto(c.otro);
        escribo(v->observa, "CAMBIO DE AERONAVE");
        Mensajes::limpio();
        acepto(*v);
        if (!*c.nombrado) {
            EXPECT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
        } else {
            EXPECT_TRUE(v->isVisible());
            compruebo_rechazo_ajeno("el manifiesto AA1234", QString::fromUtf8(c.nombrado));
            EXPECT_EQ(v->observa->text(), "CAMBIO DE AERONAVE");
        }
        // Checked after a refusal too: the row must then hold the other station's values, with
        // nothing from the window.
        compruebo_columnas("MANIFIESTOS", "id=5", c.despues);
    }
}


// Refused over another station's change, the clerk reloads instead of
// retyping: what the clerk changed and the other station did not stays in
// the window; where both changed a field the window shows what is stored and
// a message gives both values. The next "Aceptar" stores on top of the
// other station's change.
TEST_P(Manifiestos, RecargarConservaLoPropioYMuestraLoDeAmbos)
{
    const struct {
        const char* caso;
        QString otro;
        QString observa; // what the window shows after reloading
        QStringList avisos;
        QStringList despues;
    } casos[] = {
        {"la respuesta de otro puesto lo numera", "update MANIFIESTOS set numerado=1, estado=3, operacion='' where id=5",
         "CAMBIO DE AERONAVE", {}, {"numerado=1", "observacion=CAMBIO DE AERONAVE"}},
        {"los dos la observacion", "update MANIFIESTOS set observacion='OTRA', destino='AR EZE' where id=5", "OTRA",
         {QString::fromUtf8("Otro puesto también cambió lo que usted cambió; se muestra lo que guardó el otro puesto.\n"
                            "Observaciones:\n"
                            "    usted escribió: «CAMBIO DE AERONAVE»\n"
                            "    el otro puesto guardó: «OTRA»")},
         {"observacion=OTRA", "destino=AR EZE"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ejecuto("delete from MANIFIESTOS");
        manifiesto_completo(5, 0, "AA1234", "20240310", false, 1);
        auto v = existente(5);
        otro_puesto(c.otro);
        escribo(v->observa, "CAMBIO DE AERONAVE");
        Mensajes::limpio();
        // Prepared before "Aceptar" because the refusal is shown and answered within that click.
        Mensajes::proximo_boton("Recargar");
        acepto(*v);
        ASSERT_TRUE(v->isVisible());
        compruebo_rechazo_ajeno("el manifiesto AA1234", "");
        ASSERT_FALSE(Mensajes::mostrados().isEmpty());
        EXPECT_EQ(Mensajes::mostrados().first().botones, QStringList({"Recargar", "Seguir editando"}));
        // the spaces of a value's line are ones no wrapping breaks at
        QStringList avisos = Mensajes::textos().mid(1);
        // The first message is the refusal, already checked, so only the later ones are compared.
        // Their non-breaking spaces are turned into plain ones to match the literals above.
        for (QString& a : avisos)
            a.replace(QChar(0xA0), ' ');
        EXPECT_EQ(avisos, c.avisos);
        EXPECT_EQ(v->observa->text(), c.observa);
        Mensajes::limpio();
        // After the reload the window compares against the current row, so the same click that was
        // refused now stores. The destination AR EZE of the second case has to survive this
        // saving.
        acepto(*v);
        EXPECT_EQ(v->result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
        compruebo_columnas("MANIFIESTOS", "id=5", c.despues);
    }
}

} // namespace
