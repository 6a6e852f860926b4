// The workbook reader is chosen by the file's content: an .xls under an
// .xlsx name, and the reverse, read the same; anything else is refused.

#include "BaseDePrueba.h"
#include "LectorPlanilla.h"
#include "LibroPrueba.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

TEST(LectorPlanilla, ElContenidoDecideElFormato)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("lector_planilla"));
    // These become rows 2 and 3 of the sheet: escribo_libro puts the headings in row 1, which is
    // why "Guia" is found there and the last row is 3.
    const QList<FilaLibro> filas = {
        {{"A", "100"}, {"U", 10.5}, {"BQ", QDate(1980, 5, 17)}, {"C", QString::fromUtf8("JOSÉ")}},
        {{"A", "200"}, {"BH", "ROPA DE BEBE|LIBROS"}},
    };
    struct Caso {
        bool xls;
        const char* nombre;
    };
    // The flag sets the real format and the name may contradict it: xls content as .xlsx, xlsx
    // content as .xls, an honest .xls, and no extension.
    for (const Caso c : {Caso{true, "libro.xlsx"}, Caso{false, "libro.xls"}, Caso{true, "libro.xls"}, Caso{false, "libro"}}) {
        SCOPED_TRACE(c.nombre);
        const QString archivo = carpeta + "/" + c.nombre;
        // "libro.xls" is used by two cases in different formats, so the earlier file is removed
        // first.
        QFile::remove(archivo);
        QString error;
        ASSERT_TRUE(escribo_libro(archivo, filas, c.xls, &error)) << error.toStdString();
        const auto hoja = abro_planilla(archivo, error);
        ASSERT_NE(hoja, nullptr) << error.toStdString();
        EXPECT_EQ(hoja->UltimaFila(), 3);
        // BQ is column 69: 2 × 26 + 17.
        EXPECT_EQ(hoja->UltimaColumna(), columna_planilla("BQ"));
        EXPECT_EQ(hoja->Texto(1, 1), "Guia");
        EXPECT_EQ(hoja->Texto(2, 1), "100");
        EXPECT_EQ(hoja->Texto(2, columna_planilla("U")), "10.5");
        EXPECT_EQ(hoja->Texto(2, 3), QString::fromUtf8("JOSÉ"));
        EXPECT_EQ(hoja->Valor(2, columna_planilla("BQ")).toDateTime().date(), QDate(1980, 5, 17));
        EXPECT_EQ(hoja->Texto(3, columna_planilla("BH")), "ROPA DE BEBE|LIBROS");
        EXPECT_EQ(hoja->Texto(4, 1), "");
        // A cell never written gives an invalid value, even inside the used range.
        EXPECT_FALSE(hoja->Valor(3, 2).isValid());
    }
    const QString texto = carpeta + "/texto.xls";
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Starts with "PK" like a real zip, so those two letters alone must not be enough to
        // accept it.
        f.write("PK no es zip");
    }
    QString error;
    EXPECT_EQ(abro_planilla(texto, error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(abro_planilla(carpeta + "/no_existe.xlsx", error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
