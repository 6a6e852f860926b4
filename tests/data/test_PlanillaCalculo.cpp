/*
 * Drives TCeldas from the choice of spreadsheet program to the finished workbook, then reads the
 * .xlsx back with openpyxl to check cell types, values and formats. Constructing a TCeldas settles
 * its Tipo, so preferences, PATH and any answer to the chooser window must be in place before
 * that. A list loader or Add then supplies the cells, and MuestroPlanilla writes the workbook and
 * returns its path, or an empty string when nothing was written. The tests share the
 * configuration, the registry, the environment and the records of shown messages and opened files,
 * so the fixture resets these before a test runs.
 */
#include "ArchivosSalida.h"
#include "BaseDePrueba.h"
#include "FormSelectSalidaPlanilla.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "PageBuffer.h"
#include "PlanillaCalculo.h"
#include "Ventanas.h"
#include "Registro.h"
#include "cou_configuracion.h"
#include "libro_prueba.h"
#include "version.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

using namespace korvanda;
using korvanda::PlanillaCalculo::TCelda;
using korvanda::prueba::celda;
using korvanda::prueba::leo_con_openpyxl;
using korvanda::prueba::RespondoVentana;
using korvanda::prueba::NingunaVentana;

namespace {

// SetUp deletes tipo_planilla under this key, fijo_tipo_planilla writes it and the first test
// reads it back, so they must agree on the path.
const QString clave_programa = QStringLiteral("Software\\Quendari\\Korvanda");

// Gives a test an empty folder, no stored preference and a PATH without programs. The environment
// values to bring back are held in const members, so a second SetUp within one test cannot
// overwrite them with the test's own values.
class PlanillaTest : public ::testing::Test {
protected:
    // The folder comes first because TEMP and PATH are built from it. PATH names a subfolder that
    // is not created here, so a program lookup finds nothing until pongo_libreoffice replaces it.
    void SetUp() override
    {
        carpeta = prueba::carpeta_vacia(QStringLiteral("planilla"));
        QDir().mkpath(carpeta + QStringLiteral("/temp"));
        qputenv("TEMP", QFile::encodeName(carpeta + QStringLiteral("/temp")));
        // no LibreOffice unless a test puts one on the PATH
        qputenv("PATH", QFile::encodeName(carpeta + QStringLiteral("/sin")));
        // An empty string stands for no stored choice; the test cases that need one write it after
        // SetUp.
        grabo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO"), QString());
        TRegistry r;
        if (r.OpenKey(clave_programa, true))
            r.DeleteValue(QStringLiteral("tipo_planilla"));
        // the office's folder as a new office has it
        QDir(carpeta_documentos()).removeRecursively();
        // The last test puts a plain file at this path. Removing the directory tree does not
        // delete a plain file, so both calls are needed to reach a clean start from either state.
        QFile::remove(carpeta_documentos());
        // Tests compare exact counts of messages and opened files, so leftovers from an earlier
        // test or table row would make them fail.
        Mensajes::limpio();
        limpio_archivos_abiertos();
    }
    // What the process had before the test, taken once: SetUp may run again
    // within a test, and the environment must come back as it was, or the
    // next tests of the process find no programs.
    void TearDown() override
    {
        qputenv("PATH", path);
        // An unset TEMP and an empty one both read as an empty QByteArray; the flag tells them
        // apart so that an unset variable is unset again.
        if (habia_temp)
            qputenv("TEMP", temp);
        else
            qunsetenv("TEMP");
    }
    // A LibreOffice stand-in on the PATH: detection only looks for the program.
    void pongo_libreoffice()
    {
        const QString bin = carpeta + QStringLiteral("/bin");
        QDir().mkpath(bin);
        QFile f(bin + QStringLiteral("/soffice"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        // A file created by QFile has no execute permission, and a program lookup on the PATH
        // skips files that cannot be executed.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin));
    }
    // Call it after SetUp, which deletes this value, and before constructing the TCeldas that must
    // see it.
    void fijo_tipo_planilla(int valor)
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(clave_programa, true));
        r.WriteInteger(QStringLiteral("tipo_planilla"), valor);
    }
    // Lists hidden files too, so a leftover with a dotted name also counts. A folder that does not
    // exist gives an empty list.
    QStringList temporales() const
    {
        return QDir(carpeta_documentos()).entryList(QDir::Files | QDir::Hidden);
    }
    QString carpeta;
    // Initialised when the fixture object is built, which happens before SetUp changes PATH and
    // TEMP.
    const QByteArray path = qgetenv("PATH");
    const bool habia_temp = qEnvironmentVariableIsSet("TEMP");
    const QByteArray temp = qgetenv("TEMP");
};

// The check box is set before the click because the click on BitBtn1 is what takes the choice. A
// name missing from the combo gives index -1, which is the same as choosing nothing.
void elijo(TfrmSelectSalidaPlanilla* v, const QString& programa, bool siempre)
{
    v->cboProgramas->setCurrentIndex(v->cboProgramas->findText(programa));
    v->chkSiempre->setChecked(siempre);
    QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
}

// Shows the order of precedence: a CFG value of 0 or 1 decides alone, and with CFG empty the
// registry value is used. Another CFG value such as 7 gives Excel directly if LibreOffice is not
// found, and opens the chooser if it is.
TEST_F(PlanillaTest, PreferenciaGuardadaDeteccionYVentana)
{
    struct Caso {
        const char* nombre;
        QString cfg;       // stored CFG value
        int tipo_planilla; // -1: missing
        bool libreoffice;
        QString eleccion;  // chosen in the window; "" closes it
        bool siempre;
        int tipo;
        bool ventana;
        // Differs from cfg in just one row: choosing OpenOffice with the box checked turns 7 into
        // 1. A choice for this time only, or closing the window, leaves 7 stored.
        QString cfg_despues;
    };
    const std::vector<Caso> casos{
        {"sin preferencia: Excel aunque haya LibreOffice", "", -1, true, "", false, 0, false, ""},
        {"CFG 1", "1", -1, false, "", false, 1, false, "1"},
        {"CFG 0 gana al registro", "0", 1, true, "", false, 0, false, "0"},
        {"tipo_planilla 1", "", 1, false, "", false, 1, false, ""},
        {"otro valor, solo Excel", "7", -1, false, "", false, 0, false, "7"},
        {"otro valor, ambos, OpenOffice siempre", "7", -1, true, "OpenOffice", true, 1, true, "1"},
        {"otro valor, ambos, Excel esta vez", "7", -1, true, "Microsoft Excel", false, 0, true, "7"},
        {"otro valor, ambos, cerrada sin elegir", "7", -1, true, "", false, 0, true, "7"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The framework runs SetUp once per test, so it is called by hand to keep one row's
        // preference, registry value or PATH from reaching the next.
        SetUp();
        grabo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO"), c.cfg);
        if (c.tipo_planilla >= 0)
            fijo_tipo_planilla(c.tipo_planilla);
        if (c.libreoffice)
            pongo_libreoffice();
        // the chooser: answered when it must show (closed when nothing is
        // chosen), a failure when it shows and must not
        std::optional<RespondoVentana> respuesta;
        std::optional<NingunaVentana> ninguna;
        // One of the two guards is active in each row, and it must exist before the TCeldas below,
        // whose constructor may open the window.
        if (c.ventana)
            respuesta.emplace(QStringLiteral("frmSelectSalidaPlanilla"), [&](QDialog* d) {
                if (!c.eleccion.isEmpty())
                    elijo(static_cast<TfrmSelectSalidaPlanilla*>(d), c.eleccion, c.siempre);
            });
        else
            ninguna.emplace(QStringLiteral("frmSelectSalidaPlanilla"));
        TCeldas celdas;
        EXPECT_EQ(celdas.Tipo, c.tipo);
        respuesta.reset();
        ninguna.reset();
        EXPECT_EQ(leo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO")), c.cfg_despues);
        TearDown();
    }
    // without any preference the program's value is written back as 0
    SetUp();
    // SetUp has just emptied the CFG value and deleted the registry one, so the 0 read below can
    // only come from this construction.
    TCeldas celdas;
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(clave_programa, false));
    // Starts at -1 so that a read that left the variable untouched could not pass for the expected
    // 0.
    int v = -1;
    EXPECT_TRUE(r.ReadInteger(QStringLiteral("tipo_planilla"), v));
    EXPECT_EQ(v, 0);
}

TEST_F(PlanillaTest, VentanaRechazaSinEleccionYGuardaLaElegida)
{
    TfrmSelectSalidaPlanilla v;
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Seleccione Salida"));
    EXPECT_EQ(v.findChild<QCheckBox*>(QStringLiteral("chkSiempre"))->text(), QStringLiteral("Usar el seleccionado siempre."));
    EXPECT_EQ(v.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Seleccione el Deseado:"));
    auto* combo = v.findChild<QComboBox*>(QStringLiteral("cboProgramas"));
    auto* ok = v.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    ASSERT_TRUE(combo && ok);
    // Entries have the form number=name. They are shown sorted by name with the number kept as
    // item data: Microsoft Excel moves from last to index 0 and still carries 2, while Zeta,
    // number 0, ends at index 2. Nothing is preselected.
    v.CargoComboxLista({QStringLiteral("0=Zeta"), QStringLiteral("1=OpenOffice"), QStringLiteral("2=Microsoft Excel")});
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Microsoft Excel"));
    EXPECT_EQ(combo->itemData(0).toInt(), 2);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Zeta"));
    EXPECT_EQ(combo->currentIndex(), -1);
    v.CargoComboxLista(g::salidas_planilla);
    v.show();
    // QApplication::focusWidget only reports a widget of the active window, so the focus check
    // below depends on this call.
    QApplication::setActiveWindow(&v);

    // Accepting with no selection shows one message, keeps the window open, puts the focus on the
    // combo and stores nothing.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("Debe seleccionar un programa")});
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(v.result(), QDialog::Rejected);
    EXPECT_EQ(QApplication::focusWidget(), combo);
    EXPECT_TRUE(leo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO")).isEmpty());

    combo->setCurrentIndex(combo->findText(QStringLiteral("OpenOffice")));
    auto* siempre = v.findChild<QCheckBox*>(QStringLiteral("chkSiempre"));
    // Clicks near the left edge, at half height, because a check box reacts only over its
    // indicator and text; the centre of a wide one may fall outside both.
    QTest::mouseClick(siempre, Qt::LeftButton, Qt::NoModifier, QPoint(6, siempre->height() / 2));
    EXPECT_TRUE(siempre->isChecked());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.programa_elegido(), 1);
    EXPECT_EQ(leo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO")), QStringLiteral("1"));
}

TEST_F(PlanillaTest, CargaDeListasYFechas)
{
    QTreeWidget l;
    l.setHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Oculta"), QStringLiteral("Dato")});
    // A column of width 0 is not visible in the list, yet its heading and its cells are loaded
    // like the others.
    l.setColumnWidth(1, 0);
    new QTreeWidgetItem(&l, {QStringLiteral("01/02/2024"), QStringLiteral("25/12/2024"), QStringLiteral("1/2")});
    // This row has one text for three columns. The missing ones still become cells with empty
    // content, so the count is 3 columns by 3 rows, headings included: 9.
    new QTreeWidgetItem(&l, {QStringLiteral("x")});
    TCeldas c;
    c.CargoXListView(&l);
    ASSERT_EQ(c.Count(), 9);
    EXPECT_EQ(c.get_celdaXColumnaFila(1, 0)->Contenido, QStringLiteral("Oculta"));
    // The arguments are column and row, and row 0 holds the headings. In a plain list the first
    // column gets no date format even when its text is a date, while the same kind of text in
    // column 1 does; 1/2 is not taken for a date.
    const TCelda* caption = c.get_celdaXColumnaFila(0, 1);
    EXPECT_EQ(caption->Contenido, QStringLiteral("01/02/2024"));
    EXPECT_TRUE(caption->formato.isEmpty());
    EXPECT_EQ(c.get_celdaXColumnaFila(1, 1)->Contenido, QStringLiteral("25/12/2024"));
    EXPECT_EQ(c.get_celdaXColumnaFila(1, 1)->formato, QStringLiteral("dd/mm/aaaa"));
    EXPECT_TRUE(c.get_celdaXColumnaFila(2, 1)->formato.isEmpty());
    EXPECT_EQ(c.get_celdaXColumnaFila(2, 2)->Contenido, QString());
    EXPECT_EQ(c.get_celdaXColumnaFila(2, 2)->Hoja, 0);
    EXPECT_EQ(c.get_celdaXColumnaFila(5, 5), nullptr);

    TListViewEx ex;
    ex.setHeaderLabels({QStringLiteral("Operacion"), QStringLiteral("Fecha")});
    agrego_fila(&ex, QStringLiteral("03/04/2024"), {QStringLiteral("05/06/2024")});
    TCeldas e;
    // The numbers shift the table by 2 rows and 1 column: the first heading lands at column 1, row
    // 2, and the data at row 3. Unlike the plain list, this loader also gives the first column its
    // date format.
    e.CargoXListViewEx(&ex, 2, 1);
    ASSERT_EQ(e.Count(), 4);
    EXPECT_EQ(e.get_celdaXColumnaFila(1, 2)->Contenido, QStringLiteral("Operacion"));
    EXPECT_EQ(e.get_celdaXColumnaFila(1, 3)->formato, QStringLiteral("dd/mm/aaaa"));
    EXPECT_EQ(e.get_celdaXColumnaFila(2, 3)->formato, QStringLiteral("dd/mm/aaaa"));
    EXPECT_EQ(e.get_celdaXColumnaFila(2, 3)->Color, 0);
}

TEST_F(PlanillaTest, LibroEnLaCarpetaTemporalReleido)
{
    QTreeWidget l;
    l.setHeaderLabels({QStringLiteral("Guia"), QStringLiteral("Fecha"), QStringLiteral("Formula"),
                       QStringLiteral("Codigo"), QStringLiteral("Cantidad"), QStringLiteral("Documento"),
                       QStringLiteral("Parte")});
    new QTreeWidgetItem(&l, {QStringLiteral("01/02/2024"), QStringLiteral("25/12/2024"), QStringLiteral("=A1+1"),
                             QStringLiteral("0012"), QStringLiteral("123"), QStringLiteral("123456789012"),
                             QStringLiteral("1/2")});
    TCeldas c;
    ASSERT_EQ(c.Tipo, 0);
    c.CargoXListView(&l);
    // Cells added by hand sit below the list, which fills rows 0 and 1. Linea counts from 0 and
    // the column is left at its default, so Linea 3, 4 and 5 become A4, A5 and A6.
    TCelda* fondo = c.Add();
    fondo->Linea = 3;
    fondo->Contenido = QStringLiteral("color");
    // The low byte is red: 0xC6A070 splits into red 70, green A0 and blue C6, which the workbook
    // holds as FF70A0C6 with opaque alpha in front.
    fondo->Color = 0xC6A070;
    fondo->TextoNegrita = true;
    fondo->formato = QStringLiteral("@");
    // It has a format but no content; nothing is written for it, and A5 reads back empty.
    TCelda* vacia = c.Add();
    vacia->Linea = 4;
    vacia->formato = QStringLiteral("dd/mm/aaaa");
    TCelda* formula = c.Add();
    formula->Linea = 5;
    // When both are set, Formula is what gets written and Contenido is ignored. This is also the
    // way to get a real formula, since a Contenido that begins with an equals sign, as in C2,
    // stays text.
    formula->Formula = QStringLiteral("=1+2");
    formula->Contenido = QStringLiteral("no");
    const QString archivo = c.MuestroPlanilla();
    ASSERT_FALSE(archivo.isEmpty());
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    EXPECT_EQ(QFileInfo(archivo).absolutePath(), QFileInfo(carpeta_documentos()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(archivo).fileName(), "Planilla.xlsx");
    EXPECT_TRUE(archivo.endsWith(QLatin1String(".xlsx")));
    EXPECT_EQ(archivos_abiertos(), QStringList{archivo});
    // A null override cursor means that any busy cursor set during the work was taken off again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const QJsonObject libro = leo_con_openpyxl(archivo);
    EXPECT_EQ(libro.value("hojas").toArray().toVariantList(), QVariantList{"Hoja1"});
    // In the cell read back, v is the value, t the type (s text, n number, f formula) and f the
    // number format.
    auto v = [&](const char* ref) { return celda(libro, QStringLiteral("Hoja1!") + ref); };
    EXPECT_EQ(v("A1").value("v").toString(), "Guia");
    EXPECT_EQ(v("A2").value("v").toString(), "01/02/2024"); // a caption stays text
    EXPECT_EQ(v("A2").value("t").toString(), "s");
    // The list's text becomes a real date, and the format dd/mm/aaaa is written to the file as
    // dd/mm/yyyy.
    EXPECT_EQ(v("B2").value("v").toString(), "2024-12-25T00:00:00");
    EXPECT_EQ(v("B2").value("f").toString(), "dd/mm/yyyy");
    EXPECT_EQ(v("C2").value("v").toString(), "=A1+1");
    EXPECT_EQ(v("C2").value("t").toString(), "s");
    // Leading zeros would be lost in a number, so 0012 stays text. 123 becomes a number, but the
    // twelve digits of F2 remain text.
    EXPECT_EQ(v("D2").value("v").toString(), "0012");
    EXPECT_EQ(v("E2").value("v").toDouble(), 123);
    EXPECT_EQ(v("E2").value("t").toString(), "n");
    EXPECT_EQ(v("F2").value("v").toString(), "123456789012");
    EXPECT_EQ(v("G2").value("v").toString(), "1/2");
    EXPECT_EQ(v("A4").value("fondo").toString(), "FF70A0C6");
    EXPECT_TRUE(v("A4").value("negrita").toBool());
    EXPECT_EQ(v("A4").value("f").toString(), "@");
    EXPECT_TRUE(v("A5").isEmpty());
    EXPECT_EQ(v("A6").value("v").toString(), "=1+2");
    EXPECT_EQ(v("A6").value("t").toString(), "f");

    // OpenOffice writes the same workbook; any other program number nothing
    c.Tipo = 1;
    EXPECT_FALSE(c.MuestroPlanilla().isEmpty());
    c.Tipo = 2;
    EXPECT_TRUE(c.MuestroPlanilla().isEmpty());
    // Two openings are on record, from Tipo 0 and Tipo 1; the call with Tipo 2 added none.
    EXPECT_EQ(archivos_abiertos().size(), 2);
}

// A list's numbers (its right-aligned columns, as the window shows them with
// the user's decimal mark) go into the workbook as number cells showing the
// same decimals, under any locale; codes and words stay text.
TEST_F(PlanillaTest, NumerosDeLaListaSonCeldasNumericasBajoCualquierLocale)
{
    for (const QLocale& locale : {QLocale(QLocale::Spanish, QLocale::Uruguay), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Must be in force before the rows are built, because numero_para_mostrar writes the
        // decimal mark of the current locale and the export has to read that same mark back.
        prueba::LocaleDelUsuario usuario(locale);
        limpio_archivos_abiertos();
        QTreeWidget l;
        l.setHeaderLabels({QStringLiteral("Guia"), QStringLiteral("Peso"), QStringLiteral("Bultos"),
                           QStringLiteral("Codigo"), QStringLiteral("Nombre")});
        // Right alignment on the heading is what marks a column as numeric. Codigo is marked too,
        // to show that 0012 and S/N stay text even there; Nombre is not, so its 7.25 stays text.
        for (int c : {1, 2, 3})
            l.headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        new QTreeWidgetItem(&l, {QStringLiteral("G1"), numero_para_mostrar(12.5, 2), numero_para_mostrar(3, 0),
                                 QStringLiteral("0012"), QStringLiteral("PEREZ 12,5")});
        new QTreeWidgetItem(&l, {QStringLiteral("G2"), numero_para_mostrar(1234.567, 3), numero_para_mostrar(-2, 1),
                                 QStringLiteral("S/N"), numero_para_mostrar(7.25, 2)});
        // A text with thousands separators is still read as 1234.5, and the grouping is kept in
        // the format: #,##0.00 instead of 0.00.
        new QTreeWidgetItem(&l, {QStringLiteral("Total"), numero_con_miles(1234.5, 2), QString()});
        TCeldas c;
        c.CargoXListView(&l);
        const QString archivo = c.MuestroPlanilla();
        ASSERT_FALSE(archivo.isEmpty()) << Mensajes::textos().join("|").toStdString();
        const QJsonObject libro = leo_con_openpyxl(archivo);
        auto v = [&](const char* ref) { return celda(libro, QStringLiteral("Hoja1!") + ref); };
        struct Numero {
            const char* ref;
            double valor;
            const char* formato;
        };
        // The decimals of the format come from the text shown: 1234.567 written with three gives
        // 0.000, and -2 written with one gives 0.0 although the value is whole.
        for (const Numero& n : {Numero{"B2", 12.5, "0.00"}, Numero{"C2", 3, "0"}, Numero{"B3", 1234.567, "0.000"},
                                Numero{"C3", -2, "0.0"}, Numero{"B4", 1234.5, "#,##0.00"}}) {
            SCOPED_TRACE(n.ref);
            EXPECT_EQ(v(n.ref).value("t").toString(), "n");
            EXPECT_DOUBLE_EQ(v(n.ref).value("v").toDouble(), n.valor);
            EXPECT_EQ(v(n.ref).value("f").toString(), n.formato);
        }
        for (const char* ref : {"A2", "B1", "D2", "D3", "E2", "E3"}) {
            SCOPED_TRACE(ref);
            EXPECT_EQ(v(ref).value("t").toString(), "s");
        }
        EXPECT_EQ(v("D2").value("v").toString(), "0012");
        EXPECT_EQ(v("E3").value("v").toString(), numero_para_mostrar(7.25, 2)); // not a number column
    }
}

// A list exported to a workbook carries what its cells stand for, not what
// they show: a text cut for the eye goes whole, a number the list rounds to
// its column's decimals goes as the number stored, shown with those
// decimals; the same whole text reaches the list's HTML page.
TEST_F(PlanillaTest, LaPlanillaLlevaLosValoresNoLoQueMuestraLaFila)
{
    // 717 characters, closed by a distinct ending, so a cut anywhere would make the comparisons
    // below fail.
    const QString largo = QStringLiteral("Con Errores: ") + QString(700, QLatin1Char('x')) + QStringLiteral(" FIN");
    for (bool ex : {false, true}) {
        SCOPED_TRACE(ex ? "TListViewEx" : "QTreeWidget");
        limpio_archivos_abiertos();
        std::unique_ptr<QTreeWidget> l(ex ? new TListViewEx : new QTreeWidget);
        l->setHeaderLabels({QStringLiteral("Guia"), QStringLiteral("Estado"), QStringLiteral("Peso"), QStringLiteral("Bultos")});
        for (int c : {2, 3})
            l->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        QTreeWidgetItem* f = agrego_fila(l.get(), QStringLiteral("G1"), {largo, numero_para_mostrar(0.3754, 3), QStringLiteral("2")});
        // The text shows 0.3754 rounded to three decimals; the unrounded number travels beside it
        // under rol_valor, and that is what the workbook must receive.
        f->setData(2, rol_valor, 0.3754);
        // a row of a plain item keeps the value as any item does
        auto* plano = new QTreeWidgetItem(l.get(), {QStringLiteral("G2"), QStringLiteral("corto"), numero_para_mostrar(1.5, 2)});
        // The value differs from the text on purpose: the row shows 1.5 with two decimals and
        // stores 1.499. Reading 1.499 back proves that the stored value was exported, while the
        // format 0.00 still follows the text.
        plano->setData(2, rol_valor, 1.499);
        // Confirms that the row really shows a shortened text; otherwise finding the whole one in
        // the workbook would prove nothing.
        ASSERT_LT(texto_celda(f, 1).size(), largo.size());
        EXPECT_EQ(valor_celda(f, 1).toString(), largo);

        TCeldas c;
        if (ex)
            c.CargoXListViewEx(static_cast<TListViewEx*>(l.get()), 0, 0);
        else
            c.CargoXListView(l.get());
        const QString archivo = c.MuestroPlanilla();
        ASSERT_FALSE(archivo.isEmpty()) << Mensajes::textos().join("|").toStdString();
        const QJsonObject libro = leo_con_openpyxl(archivo);
        auto v = [&](const char* ref) { return celda(libro, QStringLiteral("Hoja1!") + ref); };
        EXPECT_EQ(v("B2").value("v").toString(), largo);
        EXPECT_EQ(v("C2").value("t").toString(), "n");
        EXPECT_DOUBLE_EQ(v("C2").value("v").toDouble(), 0.3754);
        EXPECT_EQ(v("C2").value("f").toString(), "0.000");
        EXPECT_DOUBLE_EQ(v("D2").value("v").toDouble(), 2);
        EXPECT_DOUBLE_EQ(v("C3").value("v").toDouble(), 1.499);
        EXPECT_EQ(v("C3").value("f").toString(), "0.00");

        // a page is read, not summed: its numbers as the list shows them
        QString pagina;
        genero_reporte_html(QStringLiteral("Guias"), QString(), {l.get()}, {1}, {QString()}, false, pagina);
        ASSERT_FALSE(pagina.isEmpty());
        QFile leida(pagina);
        ASSERT_TRUE(leida.open(QIODevice::ReadOnly));
        const QByteArray html = leida.readAll();
        EXPECT_TRUE(html.contains(largo.toLatin1()));
        EXPECT_TRUE(html.contains(texto_celda(f, 2).toLatin1()));
        // The digits 3754 appear only in the unrounded value, so their absence shows that the page
        // took the number from the row's text.
        EXPECT_FALSE(html.contains("3754"));
    }
}

// One kind per column: a column of documents where some are numbers and
// some are not goes in as texts, every one; a column of whole numbers as
// numbers.
TEST_F(PlanillaTest, UnaClasePorColumna)
{
    // No heading is right-aligned here, so the kind of each column is judged from its texts. A-1
    // turns the whole Documento column into text, including 12345672, which would pass for a
    // number by itself.
    QTreeWidget l;
    l.setHeaderLabels({QStringLiteral("Documento"), QStringLiteral("Cantidad")});
    new QTreeWidgetItem(&l, {QStringLiteral("12345672"), QStringLiteral("3")});
    new QTreeWidgetItem(&l, {QStringLiteral("A-1"), QStringLiteral("12")});
    // The empty Cantidad does not count against the column: 3 and 12 are still written as numbers.
    new QTreeWidgetItem(&l, {QStringLiteral("4321"), QString()});
    TCeldas c;
    c.CargoXListView(&l);
    const QString archivo = c.MuestroPlanilla();
    ASSERT_FALSE(archivo.isEmpty());
    const QJsonObject libro = leo_con_openpyxl(archivo);
    auto v = [&](const char* ref) { return celda(libro, QStringLiteral("Hoja1!") + ref); };
    for (const char* ref : {"A2", "A3", "A4"}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(v(ref).value("t").toString(), "s");
    }
    EXPECT_EQ(v("A2").value("v").toString(), "12345672");
    for (const char* ref : {"B2", "B3"}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(v(ref).value("t").toString(), "n");
    }
}

// With no program to open it, the user is told where the workbook went.
TEST_F(PlanillaTest, SinProgramaQueLoAbraDiceDondeQuedo)
{
    const QString archivo = carpeta + QStringLiteral("/temp/libro.xlsx");
    // The program path lies in a folder that was not created, so it cannot be started. The call
    // answers false, shows one message with the file's path and records no opened file.
    EXPECT_FALSE(abro_archivo(archivo, carpeta + QStringLiteral("/sin/soffice")));
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().first().contains(QDir::toNativeSeparators(archivo))) << Mensajes::textos().first().toStdString();
    EXPECT_TRUE(archivos_abiertos().isEmpty());
}

// Covers two failures, one while the workbook is built and one while its folder is made. Both must
// return an empty path, show a single message and leave no override cursor.
TEST_F(PlanillaTest, FallaMuestraErrorDeSistemaYRestauraElCursor)
{
    TCeldas c;
    TCelda* fuera = c.Add();
    // An .xlsx sheet ends at row 1048576, so this cell cannot be placed and the export fails as a
    // whole.
    fuera->Linea = 2000000; // beyond the last row of a sheet
    fuera->Contenido = QStringLiteral("x");
    EXPECT_TRUE(c.MuestroPlanilla().isEmpty());
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().at(0).tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_TRUE(Mensajes::textos().at(0).contains(QLatin1String("PlanillaCalculo")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    // A failed export must not leave a partial workbook in the folder, hidden or not.
    EXPECT_TRUE(temporales().isEmpty());

    // Drops the first failure's message so that the count of 1 below belongs to the second.
    Mensajes::limpio();
    // a file where the office's folder would be: none can be made
    QDir(carpeta_documentos()).removeRecursively();
    // Removing the folder may leave its parent missing, and the plain file can only be created
    // inside an existing directory.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(carpeta_documentos()).absolutePath()));
    QFile tapa(carpeta_documentos());
    ASSERT_TRUE(tapa.open(QIODevice::WriteOnly));
    tapa.close();
    TCeldas d;
    d.Add()->Contenido = QStringLiteral("x");
    EXPECT_TRUE(d.MuestroPlanilla().isEmpty());
    // Removed before the assertions, since a failed ASSERT leaves the test at once and the plain
    // file would stay in the folder's place.
    QFile::remove(carpeta_documentos());
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    // The message has to name the folder that could not be made, so the user knows which path to
    // look at.
    EXPECT_TRUE(Mensajes::textos().at(0).contains(carpeta_documentos())) << Mensajes::textos().at(0).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
