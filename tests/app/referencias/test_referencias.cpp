// The reference-data windows on both engines with the real widgets: places,
// the country picker, currencies' outside codes, weight coefficients and the
// exchange rates (typed, downloaded from the test server, stored in order).

#include "ayuda_ventanas_clientes.h"

#include "abridores.h"
#include "ayuda_combos.h"
#include "cambios.h"
#include "cg_lugares.h"
#include "cou_tipo_cambio.h"
#include "lugar.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"
#include "referencias.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Chooses an item of a drop-down list by typing its first letters.
void elijo(QComboBox* c, const QString& texto)
{
    c->view()->keyboardSearch(QString()); // a new search, not the last one continued
    c->setFocus();
    // The keys go through the closed list's own search, which jumps to the item whose text begins
    // with what has been typed. The whole text is sent, so items sharing their first letters are
    // still told apart.
    QTest::keyClicks(c, texto);
    // A failed ASSERT returns only from this helper. The calling test goes on with the wrong item
    // chosen, and its later checks fail as well.
    ASSERT_EQ(c->currentText(), texto);
}

// Replaces the content of a field with key events instead of setText, so that whatever the field
// does to typed text (capitals, maximum length, marking it as changed) happens as it does for a
// user. The explicit Delete matters when texto is empty: typing nothing over a selection would
// leave the old text in place.
void escribo(QLineEdit* e, const QString& texto)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    tecleo(e, texto);
}

class Referencias : public VentanasClientes {};
KORVANDA_MOTORES(Referencias);

// ------------------------------------------------------------ places

TEST_P(Referencias, LugarConCodigoPropioReemplazaLaReferenciaAnterior)
{
    // Stored before the window is opened, so that MONTEVIDEO already has a code of its own to be
    // shown and then replaced.
    ejecuto(QStringLiteral("insert into REF_LUGAR (codigo,lugar,nombre) values ('MONTE','UY MVD','MONTEVIDEO')"));
    Tlugar v(*g::lugares);
    activo(v);
    EXPECT_EQ(v.pais->currentIndex(), -1);
    EXPECT_GT(v.pais->count(), 200) << textos(*v.pais).join(QLatin1Char('|')).toStdString(); // every country
    elijo(v.pais, QStringLiteral("URUGUAY"));
    // The list is compared whole and in order: exactly the two places of the country chosen, none
    // from the other countries.
    EXPECT_EQ(textos(*v.lugares), QStringList({"MONTEVIDEO", "NUEVA PALMIRA"}));
    elijo(v.lugares, QStringLiteral("MONTEVIDEO"));
    // The field shows the code stored for the place, not the place's own key "UY MVD".
    EXPECT_EQ(v.codigo->text(), "MONTE");
    escribo(v.codigo, QStringLiteral("mvdx"));
    EXPECT_EQ(v.codigo->text(), "MVDX");
    QTest::keyClick(v.codigo, Qt::Key_Return);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(v.result(), QDialog::Accepted);
    // The caller reads the chosen code from this member once the window is accepted.
    EXPECT_EQ(v.cod, "MVDX");
    // The three counts work together. One row has the new code, one has the place's own key as its
    // code, and the place has two rows in total, so the earlier "MONTE" row must be gone.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from REF_LUGAR where codigo='MVDX' and lugar='UY MVD' and nombre='MONTEVIDEO'")), "1");
    EXPECT_EQ(valor(QStringLiteral("select count(*) from REF_LUGAR where codigo='UY MVD' and lugar='UY MVD' and nombre='MONTEVIDEO'")), "1");
    EXPECT_EQ(valor(QStringLiteral("select count(*) from REF_LUGAR where lugar='UY MVD'")), "2");
    // other places keep theirs
    EXPECT_EQ(valor(QStringLiteral("select count(*) from REF_LUGAR where lugar='UY NVP'")), "1");
}

TEST_P(Referencias, LugarSinElegirSeRechazaYCadaAperturaEmpiezaVacia)
{
    Tlugar v(*g::lugares);
    activo(v);
    elijo(v.pais, QStringLiteral("ARGENTINA"));
    QTest::mouseClick(v.boton1, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Debe definir Lugar")});
    // A rejected acceptance leaves the focus on the field to be filled in, and the window stays
    // open.
    EXPECT_EQ(QApplication::focusWidget(), v.lugares);
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(entero(QStringLiteral("select count(*) from REF_LUGAR")), 4);
    elijo(v.lugares, QStringLiteral("EZEIZA"));
    // A place with no other code stored offers its own key as the code.
    EXPECT_EQ(v.codigo->text(), "AR EZE");
    // The answer has to be queued before the key is pressed, because the question is raised and
    // answered while the key event is being handled.
    Mensajes::proximo_boton("Descartar");
    QTest::keyClick(v.codigo, Qt::Key_Escape);
    EXPECT_EQ(v.result(), QDialog::Rejected);
    // The same object is shown a second time, so this proves that opening clears what the last use
    // left. Without that, ARGENTINA and EZEIZA would still be chosen.
    activo(v);
    EXPECT_EQ(v.pais->currentIndex(), -1);
    EXPECT_EQ(v.lugares->count(), 0);
    EXPECT_EQ(v.codigo->text(), "");
    v.pais->setFocus();
    EXPECT_EQ(recorrido_tab(3), QStringList({"lugares", "codigo", "boton1"}));
}

TEST_P(Referencias, LugarPorLaTablaDeAbridoresConElPaisElegido)
{
    ASSERT_TRUE(abridores().elijo_lugar);
    QString cod;
    {
        // The responder must exist before the opener is called: the opener returns only when the
        // window has closed, so nothing after it could press the buttons. The inner block ends the
        // responder's life as soon as the call is over.
        RespondoVentana r(QStringLiteral("Tlugar"), [](QDialog* d) {
            // The callback receives a plain QDialog, so the widgets are reached by their object
            // names. Renaming one in the window makes findChild return null here.
            auto* lugares = d->findChild<QComboBox*>(QStringLiteral("lugares"));
            EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("pais"))->currentText(), "ESTADOS UNIDOS");
            lugares->setCurrentIndex(lugares->findText(QStringLiteral("MIAMI")));
            auto* codigo = d->findChild<QLineEdit*>(QStringLiteral("codigo"));
            codigo->setText(QStringLiteral("MIAX"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("boton1")), Qt::LeftButton);
        });
        cod = abridores().elijo_lugar(nullptr, QStringLiteral("ESTADOS UNIDOS"));
    }
    EXPECT_EQ(cod, "MIAX");
    // Looked up through the shared object instead of the database, to show that a code just
    // created can be turned back into its place at once.
    EXPECT_EQ(g::lugares->doy_cod_lugar(QStringLiteral("MIAX")), "US MIA");
}

TEST_P(Referencias, SelectorDePais)
{
    ASSERT_TRUE(abridores().elijo_pais);
    int pais = -1;
    {
        RespondoVentana r(QStringLiteral("TFormSelPais"), [](QDialog* d) {
            auto* aceptar = d->findChild<QPushButton*>(QStringLiteral("btnAceptar"));
            // Accepting with nothing chosen comes first. The window has to survive it, since the
            // rest of the callback chooses the country in the same window.
            QTest::mouseClick(aceptar, Qt::LeftButton);
            EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Debe seleccionar Pais")});
            EXPECT_TRUE(d->isVisible());
            auto* paises = d->findChild<QComboBox*>(QStringLiteral("paises"));
            EXPECT_EQ(QApplication::focusWidget(), paises);
            QTest::keyClicks(paises, QStringLiteral("URUGUAY"));
            QTest::keyClick(paises, Qt::Key_Return);
        });
        pais = abridores().elijo_pais(nullptr);
    }
    // The opener hands back the numeric code of the country, not its position in the list.
    EXPECT_EQ(pais, 858);
    {
        RespondoVentana r(QStringLiteral("TFormSelPais"), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        pais = abridores().elijo_pais(nullptr);
    }
    // Cancelling gives 0. The variable still held 858 from the first round, so the 0 can only come
    // from this call.
    EXPECT_EQ(pais, 0);
}

// ------------------------------------------------------------ currencies and weights

TEST_P(Referencias, CodigoExternoDeMoneda)
{
    Tref_monedas v(*g::monedas);
    v.cargo_form();
    activo(v);
    QTest::mouseClick(v.btnAceptar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Debe seleccionar una moneda")});
    EXPECT_EQ(QApplication::focusWidget(), v.monedas);
    EXPECT_TRUE(v.isVisible());
    elijo(v.monedas, QStringLiteral("EURO"));
    // Read before anything is typed, so the comparison holds whatever outside code the reference
    // data gives the currency.
    const QString antes = valor(QStringLiteral("select CodExterno from MONEDAS where codigo=902"));
    EXPECT_EQ(v.codigo->text(), antes);
    // Seven characters go in and six stay: "eur x9z" is put in capitals and loses its last letter,
    // giving "EUR X9". The blank in the middle is kept.
    escribo(v.codigo, QStringLiteral("eur x9z"));
    EXPECT_EQ(v.codigo->text(), "EUR X9");
    QTest::keyClick(v.codigo, Qt::Key_Return);
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(valor(QStringLiteral("select CodExterno from MONEDAS where codigo=902")), "EUR X9");
    // The lookup has to find the new code as well, not only the table, so a copy held in memory
    // must not lag behind what was stored.
    EXPECT_EQ(g::monedas->doy_codigo_por_externo(QStringLiteral("EUR X9")), 902);
}

// A code or a coefficient typed is work: Escape asks, the default keeps it
// in the window, "Descartar" closes without storing.
TEST_P(Referencias, LoEscritoEnMonedasYPesosNoSePierdeConEscape)
{
    Tref_monedas monedas(*g::monedas);
    monedas.cargo_form();
    Tref_pesos pesos(*g::cou_tipo_cambio);
    // Each window is paired with a function that leads to the field to type in. It is a function
    // and not a plain pointer because the currency can be chosen only once its window is open, and
    // choosing it fills the code field, so it must come before the typing.
    const QList<std::pair<QDialog*, std::function<QLineEdit*()>>> ventanas = {
        {&monedas, [&] { elijo(monedas.monedas, QStringLiteral("EURO")); return monedas.codigo; }},
        {&pesos, [&] { return pesos.cod; }},
    };
    for (const auto& [v, campo_de] : ventanas) {
        SCOPED_TRACE(v->windowTitle().toStdString());
        activo(*v);
        QLineEdit* campo = campo_de();
        escribo(campo, QStringLiteral("QQ1"));
        // Emptied here so that the count of one below refers to this Escape alone and not to
        // messages of the previous window.
        Mensajes::limpio();
        QTest::keyClick(campo, Qt::Key_Escape);
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(campo->text(), "QQ1");
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        EXPECT_EQ(Mensajes::mostrados().first().botones, QStringList({"Guardar", "Descartar", "Seguir editando"}));
        // Only the second Escape is given an answer. The first one got the default, which is why
        // the text was still there to be checked.
        Mensajes::proximo_boton(QStringLiteral("Descartar"));
        QTest::keyClick(campo, Qt::Key_Escape);
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(v->result(), QDialog::Rejected);
    }
    EXPECT_EQ(valor(QStringLiteral("select count(*) from MONEDAS where CodExterno='QQ1'")), "0");
}

TEST_P(Referencias, CoeficienteDePeso)
{
    g::cou_tipo_cambio->grabo_coef_peso(QStringLiteral("KG"), 2.2046226);
    Tref_pesos v(*g::cou_tipo_cambio);
    activo(v);
    EXPECT_EQ(QApplication::focusWidget(), v.cod);
    QTest::keyClicks(v.cod, QStringLiteral("KG"));
    // Leaving the code field is what loads the stored coefficient. 2.2046226 is shown with four
    // decimals and a comma, as "2,2046".
    QTest::keyClick(v.cod, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), v.coef);
    EXPECT_EQ(v.coef->text(), "2,2046");
    // A code with no stored coefficient shows zero, so the value of KG does not linger beside LB.
    escribo(v.cod, QStringLiteral("LB"));
    v.coef->setFocus();
    EXPECT_EQ(v.coef->text(), "0,0000");

    // One rejected entry: what is typed in both fields, the message expected and the object name
    // of the field that must end up with the focus.
    struct Caso {
        const char* cod;
        const char* coef;
        const char* mensaje;
        const char* foco;
    };
    // A code made only of blanks counts as missing even with a valid coefficient. The other rows
    // keep a good code, so only the coefficient can be at fault: letters, nothing at all, and two
    // decimal commas.
    const Caso casos[] = {
        {"  ", "1", "Debe indicar el codigo", "cod"},
        {"LB", "abc", "Coeficiente incorrecto", "coef"},
        {"LB", "", "Coeficiente incorrecto", "coef"},
        {"LB", "0,4,5", "Coeficiente incorrecto", "coef"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coef);
        Mensajes::limpio();
        // The code goes first because leaving it rewrites the coefficient, as seen above with LB.
        // Typed in the other order, the coefficient under test would be overwritten before the
        // button is pressed.
        escribo(v.cod, QString::fromUtf8(c.cod));
        escribo(v.coef, QString::fromUtf8(c.coef));
        QTest::mouseClick(v.btnAceptar, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(c.mensaje)});
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.foco);
        EXPECT_TRUE(v.isVisible());
        // Still the single row for KG stored at the start, so no rejected entry reached the table.
        EXPECT_EQ(entero(QStringLiteral("select count(*) from PESO")), 1);
    }
    Mensajes::limpio();
    // Set directly because the focus is already in the coefficient after the last case, and this
    // leaves it there.
    v.cod->setText(QStringLiteral("LB"));
    // A point serves as the decimal mark too: "0.4536" is stored as 0.4536, although the window
    // shows its own values with a comma.
    escribo(v.coef, QStringLiteral("0.4536"));
    QTest::keyClick(v.coef, Qt::Key_Return);
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(g::cou_tipo_cambio->doy_coef_peso(QStringLiteral("LB")), 0.4536);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from PESO")), 2);
}

// ------------------------------------------------------------ exchange rates

class Cambios : public VentanasClientes {
protected:
    // A skip or a fatal failure in the base set-up returns only from the base function, so it has
    // to be looked for here. Otherwise the window would be built on an environment that is not
    // ready.
    void SetUp() override
    {
        VentanasClientes::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        v = std::make_unique<Tcambios>(*g::monedas, *g::cou_tipo_cambio);
        activo(*v);
    }
    // The window is destroyed before the base takes the environment down, the reverse of the order
    // in SetUp.
    void TearDown() override
    {
        v.reset();
        VentanasClientes::TearDown();
    }
    // Takes the window from its date stage to its rates stage. It must be called while the date
    // can be edited, because the same button stores the rates once a date is defined. The date may
    // be typed as bare digits or with slashes.
    void defino(const QString& fecha)
    {
        escribo(v->fecha, fecha);
        QTest::mouseClick(v->boton, Qt::LeftButton);
        ASSERT_TRUE(v->tipos->isVisible());
    }
    // Finds the grid row by the exact currency name in the first column and gives -1 when there is
    // none. Rows are looked up by name so that the tests don't depend on the order of the
    // currencies.
    int fila(const QString& moneda) const
    {
        for (int i = 0; i < v->arbitrajes->rowCount(); ++i)
            if (v->arbitrajes->item(i, 0)->text() == moneda)
                return i;
        return -1;
    }
    // The currency must have a row in the grid: with -1, item() returns null and there is nothing
    // to read. The same holds for pongo.
    QString celda(const QString& moneda) const { return v->arbitrajes->item(fila(moneda), 1)->text(); }
    void pongo(const QString& moneda, const QString& texto) { v->arbitrajes->item(fila(moneda), 1)->setText(texto); }
    // The date is written year first, as in "2024-03-01", unlike the day-first dates typed in the
    // window. A rate that isn't stored gives an empty text, which the tests use to tell "no row"
    // from a value.
    QString guardado(const QString& fecha, const QString& moneda)
    {
        return valor(QStringLiteral("select valor from D0000008 where fecha='%1 00:00:00' and moneda='%2'").arg(fecha, moneda));
    }
    // Counts the rates of every date, so a test that stores on two dates sees the sum.
    int tipos() { return entero(QStringLiteral("select count(*) from D0000008")); }
    // Held by pointer because it can be built only after the base set-up and must be gone before
    // the base tear-down.
    std::unique_ptr<Tcambios> v;
};
KORVANDA_MOTORES(Cambios);

// Opened and grown by "Definir", the window still fits a 1366x768 laptop
// screen under its task bar, and stays within the screen it opened on.
TEST_P(Cambios, DefinidaCabeEnUnaPantallaDe1366x768)
{
    defino(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The limit is 698 pixels. It is checked against the minimum size and not the current one,
    // since the minimum is what would stop the window from shrinking to fit a small screen.
    EXPECT_LE(v->minimumSizeHint().height(), 768 - 40 - 30);
    EXPECT_LE(v->minimumSizeHint().width(), 1366);
    EXPECT_TRUE(v->screen()->availableGeometry().contains(v->geometry()))
        << v->geometry().y() << "+" << v->geometry().height();
}

TEST_P(Cambios, AperturaDefinirYTeclado)
{
    EXPECT_EQ(v->fecha->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_FALSE(v->tipos->isVisible());
    EXPECT_FALSE(v->btnDescargar->isEnabled());
    EXPECT_EQ(v->boton->text(), "&Definir");
    // The currency with code 840 has no row in the grid, and the row count below confirms that it
    // is the only one left out.
    EXPECT_EQ(fila(valor(QStringLiteral("select moneda from MONEDAS where codigo=840"))), -1);
    EXPECT_NE(fila(QStringLiteral("EURO")), -1);
    EXPECT_EQ(v->arbitrajes->rowCount(), entero(QStringLiteral("select count(*) from MONEDAS where codigo<>840")));

    // Up and Down in the date and the spin move it one day
    escribo(v->fecha, QStringLiteral("28022024"));
    // 2024 is a leap year, so two steps up from 28/02 pass through 29/02 to 01/03. The spin and
    // the Down key then bring it back to 28/02, crossing the month end in both directions.
    QTest::keyClick(v->fecha, Qt::Key_Up);
    EXPECT_EQ(v->fecha->text(), "29/02/2024");
    QTest::keyClick(v->fecha, Qt::Key_Up);
    EXPECT_EQ(v->fecha->text(), "01/03/2024");
    QTest::mouseClick(v->spin_abajo, Qt::LeftButton);
    QTest::keyClick(v->fecha, Qt::Key_Down);
    EXPECT_EQ(v->fecha->text(), "28/02/2024");
    QTest::mouseClick(v->spin_arriba, Qt::LeftButton);
    EXPECT_EQ(v->fecha->text(), "29/02/2024");
    EXPECT_TRUE(Mensajes::textos().isEmpty());

    // A date that doesn't exist is not corrected: the step warns and leaves the text as typed. The
    // two messages differ only in a capital letter, "incorrecta" from the day step and
    // "Incorrecta" from the button.
    escribo(v->fecha, QStringLiteral("31022024"));
    QTest::keyClick(v->fecha, Qt::Key_Up);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Fecha incorrecta")});
    EXPECT_EQ(v->fecha->text(), "31/02/2024");
    Mensajes::limpio();
    QTest::keyClick(v->fecha, Qt::Key_Return); // Enter is the button
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Fecha Incorrecta")});
    EXPECT_FALSE(v->tipos->isVisible());
    EXPECT_TRUE(v->fecha->isEnabled());

    escribo(v->fecha, QStringLiteral("01032024"));
    QTest::keyClick(v->fecha, Qt::Key_Return);
    EXPECT_TRUE(v->tipos->isVisible());
    // The date is locked while its rates are being edited, so what is typed can't end up under
    // another day.
    EXPECT_FALSE(v->fecha->isEnabled());
    EXPECT_FALSE(v->spin->isEnabled());
    EXPECT_TRUE(v->btnDescargar->isEnabled());
    EXPECT_EQ(v->boton->text(), "&Aceptar");
    EXPECT_EQ(v->f, QDate(2024, 3, 1));
    EXPECT_EQ(QApplication::focusWidget(), v->dolarcompra);
    // Counted from the buying rate, which has the focus. Four steps go through the other three
    // fields and end in the grid.
    EXPECT_EQ(recorrido_tab(4), QStringList({"dolarventa", "compra_b", "venta_b", "arbitrajes"}));
    // Escape closes without storing
    QTest::keyClick(v->dolarcompra, Qt::Key_Escape);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(tipos(), 0);
}

TEST_P(Cambios, CompraMayorQueVentaSeRechazaIgualesSeGuardan)
{
    defino(QStringLiteral("01032024"));
    escribo(v->dolarcompra, QStringLiteral("42"));
    escribo(v->dolarventa, QStringLiteral("41"));
    // typed into the grid and still being edited when the button is pressed
    v->arbitrajes->setFocus();
    v->arbitrajes->setCurrentCell(fila(QStringLiteral("EURO")), 1);
    QTest::keyClick(v->arbitrajes, Qt::Key_F2);
    // F2 moves the focus from the grid to the cell editor, a child widget of it. Without these
    // checks the keys could go to the grid itself and the case would no longer test an open
    // editor.
    ASSERT_NE(QApplication::focusWidget(), v->arbitrajes);
    ASSERT_TRUE(v->arbitrajes->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1.08"));
    QTest::mouseClick(v->boton, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Dolar Vendedor FDO BCU mayor a Comprador FDO BCU ")});
    EXPECT_EQ(QApplication::focusWidget(), v->dolarventa);
    EXPECT_TRUE(v->tipos->isVisible());
    // The two rates are compared before anything is written, so not even the valid EURO cell is
    // stored.
    EXPECT_EQ(tipos(), 0);

    Mensajes::limpio();
    escribo(v->dolarcompra, QStringLiteral("41.5"));
    escribo(v->dolarventa, QStringLiteral("41.5"));
    QTest::keyClick(v->dolarventa, Qt::Key_Return);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(guardado("2024-03-01", "Compra").toDouble(), 41.5);
    EXPECT_EQ(guardado("2024-03-01", "Venta").toDouble(), 41.5);
    // This is the text that was still in the editor at the first attempt. It was not typed again,
    // so pressing the button must have taken it into the cell even though the rates were rejected.
    EXPECT_EQ(guardado("2024-03-01", "EURO").toDouble(), 1.08);
    // Compra, Venta and EURO. Fields and cells left empty add no row.
    EXPECT_EQ(tipos(), 3);
    EXPECT_FALSE(v->tipos->isVisible());
    EXPECT_EQ(v->boton->text(), "&Definir");
    EXPECT_TRUE(v->fecha->isEnabled());
    // Unlike at first opening, the download button stays enabled after storing, although the
    // window is back at its date stage.
    EXPECT_TRUE(v->btnDescargar->isEnabled());

    // a buying rate alone is stored without comparing
    defino(QStringLiteral("02032024"));
    escribo(v->dolarcompra, QStringLiteral("43"));
    QTest::mouseClick(v->boton, Qt::LeftButton);
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    EXPECT_EQ(guardado("2024-03-02", "Compra").toDouble(), 43);
    EXPECT_EQ(guardado("2024-03-02", "Venta"), "");
}

// Four rates typed are work: Escape asks and, kept, they stay; "Guardar"
// stores them and the window closes; a date defined and left untouched, or
// one whose rates were stored, closes at once.
TEST_P(Cambios, LasTasasEscritasNoSePierdenConEscape)
{
    const QString pregunta = QString::fromUtf8("La ventana \"Tipos de Cambio\" tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?");
    defino(QStringLiteral("05032024"));
    const QPair<QLineEdit*, const char*> tasas[] = {
        {v->dolarcompra, "41.2"}, {v->dolarventa, "42.1"}, {v->compra_b, "40.9"}, {v->venta_b, "42.8"}};
    for (const auto& [campo, texto] : tasas)
        escribo(campo, QString::fromUtf8(texto));
    Mensajes::limpio();
    QTest::keyClick(v->venta_b, Qt::Key_Escape);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(Mensajes::textos(), QStringList{pregunta});
    for (const auto& [campo, texto] : tasas)
        EXPECT_EQ(campo->text(), QString::fromUtf8(texto));
    EXPECT_EQ(tipos(), 0);

    // This time the window is closed with close() instead of Escape, and it must raise the same
    // question.
    Mensajes::proximo_boton(QStringLiteral("Guardar"));
    v->close();
    EXPECT_FALSE(v->isVisible());
    // Two questions, because the messages were last emptied before the Escape: one from that key
    // and one from close().
    EXPECT_EQ(Mensajes::textos(), QStringList(2, pregunta));
    EXPECT_EQ(guardado("2024-03-05", "Compra").toDouble(), 41.2);
    EXPECT_EQ(guardado("2024-03-05", "VentaB").toDouble(), 42.8);
    EXPECT_EQ(tipos(), 4);

    // defined again and left as it came
    activo(*v);
    defino(QStringLiteral("05032024"));
    Mensajes::limpio();
    // The fields now hold the four stored rates, put there by the window itself. Only what the
    // user changes counts as unsaved, so there is no question.
    QTest::keyClick(v->dolarcompra, Qt::Key_Escape);
    EXPECT_FALSE(v->isVisible());
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
}

TEST_P(Cambios, ArbitrajeIncorrectoDetieneDespuesDeLosDolares)
{
    defino(QStringLiteral("04032024"));
    const int euro = fila(QStringLiteral("EURO"));
    // The test needs a currency on each side of EURO, one to be stored before the failure and one
    // to be left out after it.
    ASSERT_GT(euro, 0);
    ASSERT_LT(euro + 1, v->arbitrajes->rowCount());
    const QString antes = v->arbitrajes->item(euro - 1, 0)->text();
    const QString despues = v->arbitrajes->item(euro + 1, 0)->text();
    escribo(v->dolarcompra, QStringLiteral("39.9"));
    escribo(v->dolarventa, QStringLiteral("40.1"));
    escribo(v->compra_b, QStringLiteral("39.5"));
    pongo(antes, QStringLiteral("2.5"));
    pongo(QStringLiteral("EURO"), QStringLiteral("abc"));
    // A valid value, so its absence later can only mean that storing stopped at the EURO row.
    pongo(despues, QStringLiteral("7"));
    QTest::mouseClick(v->boton, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Arbitraje de EURO incorrecto")});
    EXPECT_EQ(v->arbitrajes->currentRow(), euro);
    EXPECT_TRUE(v->tipos->isVisible());
    // what came before the failing row stays stored, nothing after it
    EXPECT_EQ(guardado("2024-03-04", "Compra").toDouble(), 39.9);
    EXPECT_EQ(guardado("2024-03-04", "Venta").toDouble(), 40.1);
    EXPECT_EQ(guardado("2024-03-04", "CompraB").toDouble(), 39.5);
    EXPECT_EQ(guardado("2024-03-04", antes).toDouble(), 2.5);
    EXPECT_EQ(guardado("2024-03-04", despues), "");
    // Compra, Venta, CompraB and the row above EURO. The dollar rates go first, then the grid from
    // top to bottom.
    EXPECT_EQ(tipos(), 4);
}

TEST_P(Cambios, TextosQueNoSonNumerosNoGuardanNada)
{
    struct Caso {
        const char* campo;
        const char* texto;
        const char* mensaje;
    };
    // Zero and negative rates are refused like letters, and so are a number using both marks
    // ("1.041,5") and an unfinished exponent ("1e"). Every field has at least one case because
    // each has its own message.
    const Caso casos[] = {
        {"dolarcompra", "abc", "Dolar Comprador FDO BCU Incorrecto"},
        {"dolarcompra", "0", "Dolar Comprador FDO BCU Incorrecto"},
        {"dolarcompra", "-41", "Dolar Comprador FDO BCU Incorrecto"},
        {"dolarcompra", "1.041,5", "Dolar Comprador FDO BCU Incorrecto"},
        {"dolarventa", "4x", "Dolar Vendedor FDO BCU Incorrecto"},
        {"compra_b", "abc", "Dolar Comprador BILLETE Incorrecto"},
        {"venta_b", "1e", "Dolar Vendedor BILLETE Incorrecto"},
    };
    // Defined once for all the cases: a rejection leaves the window in its rates stage, ready for
    // the next one.
    defino(QStringLiteral("05032024"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        Mensajes::limpio();
        // Emptied so that the text of an earlier case can't be the one that raises the message.
        for (QLineEdit* e : {v->dolarcompra, v->dolarventa, v->compra_b, v->venta_b})
            e->clear();
        auto* campo = v->findChild<QLineEdit*>(QString::fromLatin1(c.campo));
        escribo(campo, QString::fromUtf8(c.texto));
        // A valid rate in the grid makes the count of zero mean something: if the grid were stored
        // in spite of the bad field, this row would appear.
        pongo(QStringLiteral("EURO"), QStringLiteral("1.1"));
        QTest::mouseClick(v->boton, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(c.mensaje)});
        EXPECT_EQ(QApplication::focusWidget(), campo);
        EXPECT_TRUE(v->tipos->isVisible());
        EXPECT_EQ(tipos(), 0);
    }
}

TEST_P(Cambios, OtraFechaMuestraSoloSusValores)
{
    // The two dates hold different rates on purpose. Whatever the first leaves behind would show
    // on the second, where Compra, VentaB and EURO have no value.
    g::cou_tipo_cambio->alta(QDate(2024, 3, 1), QStringLiteral("Compra"), 41.5);
    g::cou_tipo_cambio->alta(QDate(2024, 3, 1), QStringLiteral("VentaB"), 42.25);
    g::cou_tipo_cambio->alta(QDate(2024, 3, 1), QStringLiteral("EURO"), 1.0825);
    g::cou_tipo_cambio->alta(QDate(2024, 3, 2), QStringLiteral("Venta"), 40);
    defino(QStringLiteral("01032024"));
    // Stored rates are shown with four decimals, right-aligned to ten characters: "41,5000" takes
    // seven and gets three blanks in front.
    EXPECT_EQ(v->dolarcompra->text(), "   41,5000");
    EXPECT_EQ(v->dolarventa->text(), "");
    EXPECT_EQ(v->venta_b->text(), "   42,2500");
    EXPECT_EQ(celda(QStringLiteral("EURO")), "    1,0825");
    // Storing takes the window back to its date stage, which the next defino needs. It also shows
    // that the padded text with a comma is accepted as it stands.
    QTest::mouseClick(v->boton, Qt::LeftButton); // stored again as shown
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    defino(QStringLiteral("02032024"));
    EXPECT_EQ(v->dolarcompra->text(), "");
    EXPECT_EQ(v->dolarventa->text(), "   40,0000");
    EXPECT_EQ(v->venta_b->text(), "");
    EXPECT_EQ(celda(QStringLiteral("EURO")), "");
    EXPECT_EQ(guardado("2024-03-01", "EURO").toDouble(), 1.0825);
}

// ------------------------------------------------------------ download

class DescargaCambios : public Cambios {
protected:
    void SetUp() override
    {
        Cambios::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
        // Written once the server is running, so that the window's requests go to it.
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), s.host());
    }
    // One line as the service writes it: ten characters, the name in 21, the value in 13.
    static QByteArray linea(const char* nombre, const char* valor)
    {
        // 10 + 21 + 13 = 44 characters before the line end. Padding never shortens, so a name
        // longer than 21 would push the value out of its columns.
        return QByteArray("2024030100") + QByteArray(nombre).leftJustified(21, ' ') + QByteArray(valor).rightJustified(13, ' ')
             + "\r\n";
    }
    ServidorPrueba s;
};
KORVANDA_MOTORES(DescargaCambios);

TEST_P(DescargaCambios, LineasDeAnchoFijoLlenanLosCampos)
{
    // The answer leaves out VentaB, names a currency that isn't in the grid and ends with an empty
    // line, so one download covers values filled, values kept and lines ignored.
    s.respuesta(QStringLiteral("/ws/tipocamb.exe/gettc"), 200,
                linea("Compra", "38.9870") + linea("Venta", "39.1230") + linea("CompraB", "38.5000")
                    + linea("EURO", "1.0850") + linea("MONEDA DE NARNIA", "9.9") + QByteArray("\r\n"));
    defino(QStringLiteral("01032024"));
    escribo(v->venta_b, QStringLiteral("40"));
    v->arbitrajes->item(0, 1)->setText(QStringLiteral("0.2"));
    // The second column as it is just before the download, to be compared row by row afterwards.
    const QStringList antes = [&] {
        QStringList r;
        for (int i = 0; i < v->arbitrajes->rowCount(); ++i)
            r << v->arbitrajes->item(i, 1)->text();
        return r;
    }();
    QTest::mouseClick(v->btnDescargar, Qt::LeftButton);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    ASSERT_EQ(s.peticiones().size(), 1);
    // The defined date goes in the request as year, month and day with no separators.
    EXPECT_EQ(s.ultima_peticion()["ruta"].toString(), "/ws/tipocamb.exe/gettc?Fecha=20240301");
    // the service's point shown as the user's comma
    EXPECT_EQ(v->dolarcompra->text(), "38,9870");
    EXPECT_EQ(v->dolarventa->text(), "39,1230");
    EXPECT_EQ(v->compra_b->text(), "38,5000");
    // The service sent no VentaB, so the rate typed by hand survives the download.
    EXPECT_EQ(v->venta_b->text(), "40");
    // Downloaded values are shown without the leading blanks that stored ones have.
    EXPECT_EQ(celda(QStringLiteral("EURO")), "1,0850");
    // only the EURO row changed; the unknown name changed nothing
    for (int i = 0; i < v->arbitrajes->rowCount(); ++i) {
        if (i != fila(QStringLiteral("EURO"))) {
            EXPECT_EQ(v->arbitrajes->item(i, 1)->text(), antes.at(i)) << i;
        }
    }
    EXPECT_EQ(tipos(), 0); // nothing stored before "Aceptar"
    // Accepting stores the downloaded rates and the typed one together. The text with a comma is
    // read back as a number, "38,5000" as 38.5.
    QTest::mouseClick(v->boton, Qt::LeftButton);
    EXPECT_EQ(guardado("2024-03-01", "CompraB").toDouble(), 38.5);
    EXPECT_EQ(guardado("2024-03-01", "VentaB").toDouble(), 40);
    EXPECT_EQ(guardado("2024-03-01", "EURO").toDouble(), 1.085);
}

TEST_P(DescargaCambios, FallaDelServicioSeInformaYLosCamposQuedan)
{
    s.respuesta(QStringLiteral("/ws/tipocamb.exe/gettc"), 404, "no hay");
    defino(QStringLiteral("01032024"));
    escribo(v->dolarcompra, QStringLiteral("41"));
    QTest::mouseClick(v->btnDescargar, Qt::LeftButton);
    // the day, the cause, and what to do meanwhile
    EXPECT_EQ(Mensajes::textos(),
              QStringList{"No se pudieron descargar los tipos de cambio del 01/03/2024.\nEl servicio no existe en el servidor "
                          + s.host()
                          + " (respuesta HTTP 404).\nEl servidor de servicios configurado puede no ser el correcto: "
                            "consulte al soporte del programa.\nMientras tanto, los tipos de cambio se pueden escribir a mano."});
    EXPECT_EQ(v->dolarcompra->text(), "41");

    Mensajes::limpio();
    // A port nobody listens on gives the other kind of failure: no connection at all, instead of a
    // server that answers with an error.
    grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), QStringLiteral("127.0.0.1:") + QString::number(puerto_cerrado()));
    QTest::mouseClick(v->btnDescargar, Qt::LeftButton);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    // Only the beginning is compared, since the port number changes from run to run.
    EXPECT_TRUE(Mensajes::textos().at(0).startsWith(
        QLatin1String("No se pudieron descargar los tipos de cambio del 01/03/2024.\nNo hay conexion con el servidor 127.0.0.1:")))
        << Mensajes::textos().at(0).toStdString();
    EXPECT_EQ(v->dolarcompra->text(), "41");
    EXPECT_EQ(tipos(), 0);
}

TEST(TiposDescargados, ColumnasFijas)
{
    // characters 1-10 are not read, 11-31 the name, 32-44 the value
    const QString texto = QStringLiteral("0123456789") + QStringLiteral("CompraB").leftJustified(21) + QStringLiteral(" 41.1234")
                        + QStringLiteral("   \r\nXXXXXXXXXX") + QStringLiteral("  EURO").leftJustified(21)
                        + QStringLiteral("1.08         9999\n\ncorta\n");
    const QList<TTipoDescargado> t = leo_tipos_descargados(texto);
    // The empty line and "corta", too short to reach the value column, give no entry. Both "\r\n"
    // and "\n" end a line.
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t.at(0).nombre, "CompraB");
    // The value may be shorter than its 13 columns, and the blanks around it are dropped, as they
    // are for the indented "  EURO".
    EXPECT_EQ(t.at(0).valor, "41.1234");
    EXPECT_EQ(t.at(1).nombre, "EURO");
    // "1.08" and nine blanks fill the 13 columns of the value, so the "9999" after them lies
    // beyond column 44 and is not read.
    EXPECT_EQ(t.at(1).valor, "1.08");
    EXPECT_EQ(muestro_tipo(41.5), "   41,5000");
}

} // namespace
