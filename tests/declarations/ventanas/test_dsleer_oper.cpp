// "Leer Operacion" driven through its widgets on the offscreen platform.

#include "ds_impresion_comun.h"

#include "LectorXlsx.h"
#include "ListViewEx.h"
#include "version.h"
#include "ds_catalogos.h"
#include "dsleer_oper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace korvanda::prueba {
namespace {

// Each test saves its declarations first and opens the window afterwards, because the list is
// filled while the form loads. What is saved later appears only after a reload.
class ElegirDs : public PruebaVentanas {
protected:
    __ds_cabezal& ds() { return *g::ds_cabezal; }

    // Loads the form without a given operation and shows it. Mouse clicks and row positions need a
    // window that has been laid out; tests that pass an operation or call exec() build their own.
    std::unique_ptr<Tdsleer_oper> abro()
    {
        auto v = std::make_unique<Tdsleer_oper>(ds(), *g::ds_tipos_operacion);
        v->cargo_form();
        muestro(*v);
        return v;
    }

    static void clic_titulo(Tdsleer_oper& v, int columna)
    {
        QHeaderView* h = v.lista->header();
        // The click goes to the header's viewport, which is what receives the mouse. Ten pixels
        // inside the section keep it off the border, where a press would start a resize.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(columna) + 10, h->height() / 2));
    }

    // Counts the list's reloads: each one empties the list first.
    static int recargas(Tdsleer_oper& v, const std::function<void()>& accion)
    {
        // An emptied list may report a reset or removed rows, so both signals are counted. The
        // total tells "none" from "some" and is not an exact number of reloads, which is why the
        // tests compare it with 0.
        int n = 0;
        auto c = QObject::connect(v.lista->model(), &QAbstractItemModel::modelReset, [&] { ++n; });
        auto c2 = QObject::connect(v.lista->model(), &QAbstractItemModel::rowsRemoved, [&] { ++n; });
        accion();
        // The model outlives this call while the lambdas hold a reference to the local n, so they
        // have to be disconnected before returning.
        QObject::disconnect(c);
        QObject::disconnect(c2);
        return n;
    }
};

// It may stand before the tests: GoogleTest joins suites and their parameters when it starts, not
// in the order of the source.
KORVANDA_MOTORES(ElegirDs);

} // namespace

TEST_P(ElegirDs, ValoresIniciales)
{
    const QDate hoy = QDate::currentDate();
    // The first two dates lie on either side of the limit: 31 days ago is left out and 30 days ago
    // is listed, so the starting day belongs to the range.
    guardo_ds(ds(), "VIEJA", hoy.addDays(-31));
    guardo_ds(ds(), "PRIMERA", hoy.addDays(-30), 3, 5);
    guardo_ds(ds(), "SEGUNDA", hoy, 0);
    auto v = abro();
    EXPECT_EQ(v->tipo->currentText(), "TODAS LAS OPERACIONES");
    EXPECT_EQ(v->tipo->count(), entero("select count(*) from ds000003") + 1) << "every operation and all of them";
    EXPECT_EQ(v->filtro->currentText(), "TODAS LAS DS");
    EXPECT_EQ(v->Desde->date(), hoy.addDays(-30));
    EXPECT_EQ(v->Hasta->date(), hoy);
    EXPECT_FALSE(v->todas->isChecked());
    EXPECT_EQ(textos_columna(v->lista), (QStringList{"SEGUNDA", "PRIMERA"}));
    // The title counts the rows listed, 2, and not the 3 declarations saved.
    EXPECT_EQ(v->windowTitle(), "Leer Operacion (2)");
    EXPECT_TRUE(v->OK->isDefault());
    EXPECT_EQ(v->lista->headerItem()->text(2), "Numero DS");
    // The tag decides how a column is compared when sorting: column 2 as a number, 4 as a date and
    // 0 as text. The sorting test further down relies on these.
    EXPECT_EQ(v->lista->tag_columna(2), tcNumero);
    EXPECT_EQ(v->lista->tag_columna(4), tcFecha);
    EXPECT_EQ(v->lista->tag_columna(0), tcTexto);
}

TEST_P(ElegirDs, UnaOperacionDadaEsLaUnicaDelTipo)
{
    guardo_ds(ds(), "UNA", QDate::currentDate(), 0, 0, "D");
    guardo_ds(ds(), "OTRA", QDate::currentDate(), 0, 0, "T");
    // Built by hand because abro() gives no operation. The window is not even shown: loading the
    // form is enough to fill the list.
    Tdsleer_oper v(ds(), *g::ds_tipos_operacion);
    v.cargo_form("D");
    // A given operation replaces the whole choice; not even the entry for all operations remains,
    // so the user cannot leave it.
    EXPECT_EQ(v.tipo->count(), 1);
    EXPECT_EQ(v.tipo->currentText(), g::ds_tipos_operacion->doy_nombre("D"));
    EXPECT_EQ(textos_columna(v.lista), QStringList{"UNA"});
}

TEST_P(ElegirDs, LosFiltrosRecarganLaLista)
{
    // All three have today's date, so the date range hides none of them and only the filters
    // decide. The two saved without an operation are expected later under "T".
    const QDate hoy = QDate::currentDate();
    guardo_ds(ds(), "ARMADO", hoy, 0);
    guardo_ds(ds(), "NUMERADA", hoy, 3, 40);
    guardo_ds(ds(), "PENDIENTE", hoy, 5, 0, "D");
    auto v = abro();
    // Changing the index is enough to reload the list; the search button is not pressed until the
    // dates are tried.
    v->filtro->setCurrentIndex(v->filtro->findText("DS NUMERADAS"));
    EXPECT_EQ(textos_columna(v->lista), QStringList{"NUMERADA"});
    EXPECT_EQ(v->windowTitle(), "Leer Operacion (1)");
    v->filtro->setCurrentIndex(v->filtro->findText("DS ENVIADAS A DNA"));
    EXPECT_EQ(textos_columna(v->lista), QStringList{"PENDIENTE"});
    // The two filters add up, so this one is opened again before trying the type. Left on the
    // declarations sent, it would hide both rows of operation "T".
    v->filtro->setCurrentIndex(v->filtro->findText("TODAS LAS DS"));
    v->tipo->setCurrentIndex(v->tipo->findText(g::ds_tipos_operacion->doy_nombre("T")));
    EXPECT_EQ(textos_columna(v->lista), (QStringList{"NUMERADA", "ARMADO"}));

    // dates alone do not reload; the search button does
    v->tipo->setCurrentIndex(v->tipo->findText("TODAS LAS OPERACIONES"));
    // The new range, from tomorrow to the day after, contains no row. Three rows still in the list
    // therefore prove that the dates have not been applied yet, and the search then brings it to
    // 0.
    EXPECT_EQ(recargas(*v, [&] { v->Desde->setDate(hoy.addDays(1)); v->Hasta->setDate(hoy.addDays(2)); }), 0);
    EXPECT_EQ(v->lista->topLevelItemCount(), 3);
    QTest::mouseClick(v->btnBuscar, Qt::LeftButton);
    EXPECT_EQ(v->lista->topLevelItemCount(), 0);
    EXPECT_EQ(v->windowTitle(), "Leer Operacion (0)");
}

TEST_P(ElegirDs, TodasListaMasDeCien)
{
    const QDate hoy = QDate::currentDate();
    // 105 is just above the 100 rows listed at first. All have today's date, so the five missing
    // are cut by that limit and not by the range.
    for (int i = 1; i <= 105; ++i)
        guardo_ds(ds(), QString("N%1").arg(i, 3, 10, QChar('0')), hoy);
    auto v = abro();
    EXPECT_EQ(v->lista->topLevelItemCount(), 100);
    EXPECT_EQ(v->windowTitle(), "Leer Operacion (100)");
    // Ticking the box reloads by itself, and the title follows the new count.
    QTest::mouseClick(v->todas, Qt::LeftButton);
    EXPECT_EQ(v->lista->topLevelItemCount(), 105);
    EXPECT_EQ(v->windowTitle(), "Leer Operacion (105)");
}

TEST_P(ElegirDs, EscribirElNumeroPropioBuscaSinRecargar)
{
    const QDate hoy = QDate::currentDate();
    for (int i = 1; i <= 60; ++i)
        guardo_ds(ds(), QString("N%1").arg(i, 3, 10, QChar('0')), hoy);
    // A year old, so outside the default range: the window opens with 60 rows and not 61. The
    // search at the end has to find it all the same.
    guardo_ds(ds(), "X12-VIEJA", hoy.addYears(-1));
    auto v = abro();
    ASSERT_EQ(v->lista->topLevelItemCount(), 60);
    // keyClicks sends one letter at a time, so the text changes three times and none of the
    // changes may reload.
    EXPECT_EQ(recargas(*v, [&] { QTest::keyClicks(v->num, "N01"); }), 0);
    EXPECT_EQ(v->lista->topLevelItemCount(), 60);
    // the first row from the top that starts with the text is in view
    QTreeWidgetItem* n019 = fila_con(v->lista, "N019");
    // N010 to N019 all begin with "N01". Rows saved later stand higher in the list, so N019 is the
    // first of them from the top.
    EXPECT_TRUE(v->lista->visualItemRect(n019).isValid());
    // visualItemRect also gives a rectangle for a row scrolled out of sight, so it has to be
    // compared with the visible area.
    EXPECT_TRUE(v->lista->viewport()->rect().intersects(v->lista->visualItemRect(n019)));
    // Text in the number is what enables OK; emptying it disables the button again.
    EXPECT_TRUE(v->OK->isEnabled());
    v->num->clear();
    EXPECT_FALSE(v->OK->isEnabled());

    // the search then lists whatever contains it, whatever its date
    QTest::keyClicks(v->num, "12");
    QTest::mouseClick(v->btnBuscar, Qt::LeftButton);
    // "12" is found in the middle of both numbers, not only at the start. X12-VIEJA comes first
    // although its date is a year older: the list is not ordered by date.
    EXPECT_EQ(textos_columna(v->lista), (QStringList{"X12-VIEJA", "N012"}));
}

TEST_P(ElegirDs, ElNumeroPropioSeBuscaLetraPorLetra)
{
    // "%" and "_" typed in the number are letters of it, not wildcards
    const QDate hoy = QDate::currentDate();
    // The numbers are chosen so that a wildcard would betray itself: "A_1" would also bring A%1,
    // AB1 and A\1, and "A%" would bring AX%Y among others.
    for (const char* n : {"A%1", "A_1", "AB1", "A\\1", "AX%Y", "ZZZ"})
        guardo_ds(ds(), QString::fromLatin1(n), hoy);
    auto v = abro();
    // "%%" matches nothing because no number has two percent signs together; taken as wildcards
    // they would list all six rows.
    const struct {
        const char* buscado;
        QStringList filas;
    } casos[] = {
        {"%", {"AX%Y", "A%1"}},
        {"_", {"A_1"}},
        {"A_1", {"A_1"}},
        {"A%", {"A%1"}},
        {"\\", {"A\\1"}},
        {"%%", {}},
    };
    for (const auto& c : casos) {
        // setText replaces the text of the case before, so each search starts from its own number
        // alone.
        v->num->setText(QString::fromLatin1(c.buscado));
        QTest::mouseClick(v->btnBuscar, Qt::LeftButton);
        EXPECT_EQ(textos_columna(v->lista), c.filas) << c.buscado;
    }
}

TEST_P(ElegirDs, ElNumeroDeDsEncuentraYSelecciona)
{
    const QDate hoy = QDate::currentDate();
    guardo_ds(ds(), "A", hoy, 3, 12);
    // 125 begins with 12 and must stay unselected: the customs number is matched whole, unlike the
    // own number, which is matched by its beginning.
    guardo_ds(ds(), "B", hoy, 3, 125);
    guardo_ds(ds(), "C", hoy, 3, 7);
    auto v = abro();
    // No row is current or selected before typing, so what is selected afterwards can only come
    // from the number typed.
    v->lista->setCurrentItem(nullptr);
    v->lista->clearSelection();
    QTest::keyClicks(v->nro_ds, "12");
    QTreeWidgetItem* a = fila_con(v->lista, "A");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(v->lista->currentItem(), a);
    EXPECT_FALSE(fila_con(v->lista, "B")->isSelected());
    // no row is touched by a number that no row has
    v->lista->clearSelection();
    v->nro_ds->setText("99");
    EXPECT_TRUE(v->lista->selectedItems().isEmpty());
    // the list keeps its rows: typing does not reload
    EXPECT_EQ(v->lista->topLevelItemCount(), 3);
}

TEST_P(ElegirDs, NumeroDsOrdenaComoNumeroYFechaComoFecha)
{
    const QDate hoy = QDate::currentDate();
    // The data make text order and real order differ. As text the numbers go 10, 100, 2. As
    // "dd/MM/yyyy" text the dates go DIEZ (01/12), DOS (02/01), CIEN (28/02), but by date CIEN
    // comes first, then DIEZ and DOS.
    guardo_ds(ds(), "DIEZ", QDate(hoy.year() - 1, 12, 1), 3, 10);
    guardo_ds(ds(), "DOS", QDate(hoy.year(), 1, 2), 3, 2);
    guardo_ds(ds(), "CIEN", QDate(hoy.year() - 1, 2, 28), 3, 100);
    auto v = abro();
    // every date: a wide range
    v->Desde->setDate(QDate(hoy.year() - 2, 1, 1));
    QTest::mouseClick(v->btnBuscar, Qt::LeftButton);
    ASSERT_EQ(v->lista->topLevelItemCount(), 3);
    // one click sorts one way, the next the other way
    auto numeros = [&] {
        // The blanks around the numbers are dropped, since only the order matters here.
        QStringList l = textos_columna(v->lista, 2);
        for (QString& n : l)
            n = n.trimmed();
        return l;
    };
    clic_titulo(*v, 2);
    const QStringList primero = numeros();
    clic_titulo(*v, 2);
    const QStringList segundo = numeros();
    const QStringList ascendente{"2", "10", "100"};
    const QStringList descendente{"100", "10", "2"};
    // Either direction may come first, but the second click must give the exact reverse. A click
    // that sorts nothing would give the same list twice and fail.
    EXPECT_TRUE((primero == ascendente && segundo == descendente) || (primero == descendente && segundo == ascendente))
        << primero.join(',').toStdString() << " / " << segundo.join(',').toStdString();
    // by date, never by the "dd/MM/yyyy" text
    clic_titulo(*v, 4);
    const QStringList f1 = textos_columna(v->lista);
    clic_titulo(*v, 4);
    const QStringList f2 = textos_columna(v->lista);
    const QStringList por_fecha{"CIEN", "DIEZ", "DOS"};
    const QStringList al_reves{"DOS", "DIEZ", "CIEN"};
    EXPECT_TRUE((f1 == por_fecha && f2 == al_reves) || (f1 == al_reves && f2 == por_fecha))
        << f1.join(',').toStdString() << " / " << f2.join(',').toStdString();
}

// The customs number is painted to the right in every row, before and after
// a sort and a new search: the column says so, not each row.
TEST_P(ElegirDs, ElNumeroDeDsSePintaALaDerecha)
{
    const QDate hoy = QDate::currentDate();
    guardo_ds(ds(), "UNO", hoy, 3, 7);
    guardo_ds(ds(), "DOS", hoy, 3, 12345);
    auto v = abro();
    auto derecha = [&](int columna) {
        QList<bool> r;
        // Asks each cell through the model for its alignment, so the result has one value for each
        // row in the order shown.
        for (int i = 0; i < v->lista->topLevelItemCount(); ++i)
            r << bool(alineacion_celda(v->lista->model()->index(i, columna)) & Qt::AlignRight);
        return r;
    };
    ASSERT_EQ(v->lista->topLevelItemCount(), 2);
    EXPECT_EQ(derecha(2), (QList<bool>{true, true}));
    EXPECT_EQ(derecha(0), (QList<bool>{false, false}));
    // Sorting moves the rows and the search builds them anew. Alignment kept only on the first
    // items would be lost in the second case.
    clic_titulo(*v, 0);
    EXPECT_EQ(derecha(2), (QList<bool>{true, true}));
    QTest::mouseClick(v->btnBuscar, Qt::LeftButton);
    EXPECT_EQ(derecha(2), (QList<bool>{true, true}));
    EXPECT_EQ(textos_columna(v->lista, 4), (QStringList{hoy.toString("dd/MM/yyyy"), hoy.toString("dd/MM/yyyy")}));
}

TEST_P(ElegirDs, AceptarConYSinFila)
{
    guardo_ds(ds(), "UNA", QDate::currentDate());
    const int id = guardo_ds(ds(), "OTRA", QDate::currentDate());
    auto v = abro();
    v->lista->setCurrentItem(nullptr);
    v->lista->clearSelection();
    QTest::mouseClick(v->OK, Qt::LeftButton);
    EXPECT_TRUE(v->isVisible());
    // 0 is also the value of QDialog::Rejected, so the result alone would not tell a cancelled
    // window from one still open; isVisible() above does.
    EXPECT_EQ(v->result(), 0);

    // Picking the row also copies its number into num, checked at the end. Return is then pressed
    // on the list and must accept the window from there.
    clic_fila(v->lista, fila_con(v->lista, "OTRA"));
    QTest::keyClick(v->lista, Qt::Key_Return);
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(v->codigo, id);
    EXPECT_EQ(v->operacion, "OTRA");
    EXPECT_EQ(v->num->text(), "OTRA");
}

TEST_P(ElegirDs, EscapeCancelaYElDobleClicAcepta)
{
    const int id = guardo_ds(ds(), "UNA", QDate::currentDate());
    {
        auto v = abro();
        QTest::keyClick(v.get(), Qt::Key_Escape);
        EXPECT_EQ(v->result(), QDialog::Rejected);
        // The row saved was on offer, but cancelling must leave the code at 0, which the caller
        // can tell from a chosen declaration.
        EXPECT_EQ(v->codigo, 0);
    }
    Tdsleer_oper v(ds(), *g::ds_tipos_operacion);
    v.cargo_form();
    // Must be set before exec(), which does not return until the window closes. The handler gets a
    // plain QDialog, so it finds the list by its object name.
    RespondoVentana r("dsleer_oper", [](QDialog* d) {
        auto* lista = d->findChild<QTreeWidget*>("lista");
        QTreeWidgetItem* f = fila_con(lista, "UNA");
        ASSERT_TRUE(f);
        clic_fila(lista, f);
        // The mouse position is relative to the viewport: x is a little way into the row and y is
        // the middle of its rectangle.
        QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, QPoint(20, lista->visualItemRect(f).center().y()));
    });
    EXPECT_EQ(v.exec(), QDialog::Accepted);
    EXPECT_EQ(v.codigo, id);
}

TEST_P(ElegirDs, ExcelLlevaLaListaConSusTitulos)
{
    guardo_ds(ds(), "UNA", QDate::currentDate(), 3, 9);
    auto v = abro();
    // The export writes its workbook to the temporary folder, so TEMP points to an empty one
    // during the test and is removed once the action has run.
    qputenv("TEMP", QFile::encodeName(carpeta_vacia(QStringLiteral("temp"))));
    grabo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO"), QStringLiteral("0"));
    // Forgets files opened by earlier tests, so that the one counted below is this export's.
    limpio_archivos_abiertos();
    ASSERT_TRUE(v->Excel1);
    EXPECT_EQ(v->Excel1->text(), "Excel");
    // the menu key opens the list's pop-up
    QContextMenuEvent tecla(QContextMenuEvent::Keyboard, QPoint(10, 10));
    // sendEvent returns with the menu still open, which lets the test look at it and close it. The
    // action is then triggered directly.
    QApplication::sendEvent(v->lista->viewport(), &tecla);
    EXPECT_TRUE(v->PopupMenu1->isVisible());
    v->PopupMenu1->close();
    v->Excel1->trigger();
    qunsetenv("TEMP");
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    ASSERT_EQ(archivos_abiertos().size(), 1);
    TLectorXlsx libro;
    ASSERT_TRUE(libro.Abro(archivos_abiertos().at(0))) << libro.Error().toStdString();
    // The sheet counts rows and columns from 1 and has the titles in row 1. List column 4 is
    // therefore sheet column 5, and the first declaration is in row 2.
    EXPECT_EQ(libro.Texto(1, 1), "Operacion");
    EXPECT_EQ(libro.Texto(1, 5), "Fecha Ingresado");
    EXPECT_EQ(libro.Texto(2, 1), "UNA");
    EXPECT_EQ(libro.Texto(2, 3).trimmed(), "9");
}

} // namespace korvanda::prueba
