/*
 * Checks that TLectorXlsx turns the first sheet of an .xlsx into typed values (Valor) and display
 * texts (Texto), addressed by row and column from 1. Each test gets an empty folder, puts a
 * workbook in it and opens it with Abro, whose result must be true before cells are read. The
 * workbooks come from three sources: openpyxl, XML parts zipped by hand and the program's own
 * exporter. A last test covers files that are not workbooks and the parsing of cell references.
 */
#include "BaseDePrueba.h"
#include "LectorXlsx.h"
#include "libro_prueba.h"
#include "obj_planillaCalculo.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvanda;

namespace {

// Empties the folder before each test, so no workbook from an earlier one can be opened by
// mistake.
class LectorXlsxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        carpeta = prueba::carpeta_vacia(QStringLiteral("lector"));
    }
    QString carpeta;
};

TEST_F(LectorXlsxTest, LibroEscritoConOpenpyxl)
{
    const QString archivo = carpeta + QStringLiteral("/verificacion.xlsx");
    // The script receives the path as sys.argv[1]. Its cells leave gaps on purpose (row 2 is
    // absent and AB12 stands alone), and a second sheet with its own A1 shows whether the reader
    // stays on the first.
    prueba::corro_python(QStringLiteral(R"PY(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Datos"
ws["A1"] = "Guia"
ws["B1"] = 123
ws["C1"] = 12.5
ws["D1"] = datetime.datetime(2024, 12, 25)
ws["D1"].number_format = "dd/mm/yyyy"
ws["E1"] = datetime.datetime(2024, 1, 31, 13, 45, 10)
ws["F1"] = True
ws["G1"] = "=SUM(B1:C1)"
ws["A3"] = "0012"
ws["B3"] = "Pérez & <SA>"
ws["C3"] = 123456789012
ws["D3"] = 0.1
ws["D3"].number_format = "0.00%"
ws["AB12"] = "lejos"
otra = wb.create_sheet("Otra")
otra["A1"] = "no"
wb.save(sys.argv[1])
)PY"),
                        {archivo});
    TLectorXlsx l;
    ASSERT_TRUE(l.Abro(archivo)) << l.Error().toStdString();
    EXPECT_EQ(l.NombreHoja(), QStringLiteral("Datos"));
    EXPECT_EQ(l.UltimaFila(), 12);
    // Set by the lone cell AB12: AB is 26 + 2 = 28.
    EXPECT_EQ(l.UltimaColumna(), 28);
    EXPECT_EQ(l.Valor(1, 1), QVariant(QStringLiteral("Guia")));
    EXPECT_EQ(l.Valor(1, 2).toDouble(), 123);
    EXPECT_EQ(l.Texto(1, 2), QStringLiteral("123"));
    EXPECT_EQ(l.Texto(1, 3), QStringLiteral("12.5"));
    // The file stores a date as a plain number; only the cell's number format makes it a date, so
    // the styles must be read as well as the sheet.
    EXPECT_EQ(l.Valor(1, 4).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(l.Valor(1, 4).toDateTime(), QDateTime(QDate(2024, 12, 25), QTime(0, 0)));
    // A date at midnight is shown without its time, while the next cell, which has one, shows it
    // to the second.
    EXPECT_EQ(l.Texto(1, 4), QStringLiteral("25/12/2024"));
    EXPECT_EQ(l.Texto(1, 5), QStringLiteral("31/01/2024 13:45:10"));
    EXPECT_EQ(l.Valor(1, 6), QVariant(true));
    EXPECT_FALSE(l.Valor(1, 7).isValid()); // a formula without a computed value
    // Written as text, so its leading zeros must stay; read as a number it would become 12.
    EXPECT_EQ(l.Texto(3, 1), QStringLiteral("0012"));
    EXPECT_EQ(l.Texto(3, 2), QStringLiteral("Pérez & <SA>"));
    // Twelve digits come out in full, with no exponent.
    EXPECT_EQ(l.Texto(3, 3), QStringLiteral("123456789012"));
    EXPECT_EQ(l.Valor(3, 4).typeId(), QMetaType::Double); // a percentage is no date
    EXPECT_EQ(l.Texto(12, 28), QStringLiteral("lejos"));
    EXPECT_TRUE(l.Texto(2, 1).isEmpty());
    // Rows count from 1, so row 0 gives an invalid value and not the first row.
    EXPECT_FALSE(l.Valor(0, 1).isValid());
}

TEST_F(LectorXlsxTest, TextosEnLineaErroresYSistema1904)
{
    // parts as other programs write them: inline and rich texts, formula
    // results, errors, rows and cells without references, the 1904 date system
    const QString archivo = carpeta + QStringLiteral("/otro.xlsx");
    // The sheet is reachable only through its relationship rId7, with a target relative to xl/,
    // while the styles use an absolute target. The date format carries a colour and a quoted
    // literal, "dia ", whose letters must not be taken for part of the date pattern.
    prueba::corro_python(QStringLiteral(R"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook %s><workbookPr date1904="1"/><sheets><sheet name="Primera" sheetId="1" r:id="rId7"/></sheets></workbook>' % ns)
z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="hojas/h.xml"/><Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/xl/estilos.xml"/></Relationships>')
z.writestr("xl/estilos.xml", '<?xml version="1.0"?><styleSheet %s><numFmts count="1"><numFmt numFmtId="164" formatCode="[Red]&quot;dia &quot;d/m/yy"/></numFmts><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>' % ns)
z.writestr("xl/hojas/h.xml", '<?xml version="1.0"?><worksheet %s><sheetData>'
  '<row><c t="inlineStr"><is><r><t>Uno </t></r><r><t>dos</t></r></is></c><c t="str"><f>A1</f><v>calculado</v></c><c t="e"><v>#N/A</v></c></row>'
  '<row r="4"><c r="B4" s="1"><v>0</v></c><c><v>-7</v></c></row>'
  '</sheetData></worksheet>' % ns)
z.close()
)PY"),
                         {archivo});
    TLectorXlsx l;
    ASSERT_TRUE(l.Abro(archivo)) << l.Error().toStdString();
    EXPECT_EQ(l.NombreHoja(), QStringLiteral("Primera"));
    // This row and its cells carry no reference, so their places come from their order: row 1,
    // columns 1 to 3. The two runs of rich text are joined with the space kept.
    EXPECT_EQ(l.Texto(1, 1), QStringLiteral("Uno dos"));
    EXPECT_EQ(l.Texto(1, 2), QStringLiteral("calculado"));
    EXPECT_EQ(l.Texto(1, 3), QStringLiteral("#N/A"));
    // In the 1904 system day 0 is 1 January 1904.
    EXPECT_EQ(l.Valor(4, 2).toDateTime(), QDateTime(QDate(1904, 1, 1), QTime(0, 0)));
    // This cell has no reference and follows B4, so it is C4: row 4, column 3.
    EXPECT_EQ(l.Texto(4, 3), QStringLiteral("-7"));
    EXPECT_EQ(l.UltimaFila(), 4);
}

TEST_F(LectorXlsxTest, LibroDelPropioExportador)
{
    // A round trip: what the exporter writes, the reader must give back at the same row and
    // column.
    THojaDeCalculo libro;
    libro.setRutaDestino(carpeta);
    libro.setNombreArchivo(QStringLiteral("MS_1"));
    THoja* h = libro.GetHoja(QStringLiteral("MS"));
    h->ObtengoCelda(2, 3)->Valor = QStringLiteral("05/06/2024");
    h->ObtengoCelda(2, 3)->Formato = fcFecha;
    // Must come back as this very text. Had it been written as a live formula without a computed
    // value, the reader would find no value in the cell.
    h->ObtengoCelda(2, 4)->Valor = QStringLiteral("=A1+1");
    ASSERT_TRUE(libro.ExportarExcel());
    TLectorXlsx l;
    ASSERT_TRUE(l.Abro(libro.Archivo())) << l.Error().toStdString();
    EXPECT_EQ(l.Texto(2, 3), QStringLiteral("05/06/2024"));
    EXPECT_EQ(l.Texto(2, 4), QStringLiteral("=A1+1"));
}

TEST_F(LectorXlsxTest, ArchivoQueNoEsUnLibro)
{
    const QString archivo = carpeta + QStringLiteral("/falso.xlsx");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no soy un zip");
    // Closed before opening it with the reader, so that the text is on disk and not still in the
    // buffer.
    f.close();
    TLectorXlsx l;
    EXPECT_FALSE(l.Abro(archivo));
    EXPECT_TRUE(l.Error().contains(QLatin1String("falso.xlsx")));
    EXPECT_FALSE(l.Abro(carpeta + QStringLiteral("/no_existe.xlsx")));
    // After two failed openings the reader reports no rows.
    EXPECT_EQ(l.UltimaFila(), 0);
    int fila = 0, columna = 0;
    // Letters give the column and digits the row: AB12 is row 12, column 28. The reverse order,
    // "12A", is refused.
    EXPECT_TRUE(TLectorXlsx::leo_referencia(QStringLiteral("AB12"), fila, columna));
    EXPECT_EQ(fila, 12);
    EXPECT_EQ(columna, 28);
    EXPECT_FALSE(TLectorXlsx::leo_referencia(QStringLiteral("12A"), fila, columna));
}

} // namespace
