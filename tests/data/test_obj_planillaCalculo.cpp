#include "ArchivosSalida.h"
#include "BaseDePrueba.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "Ventanas.h"
#include "libro_prueba.h"
#include "obj_planillaCalculo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::obj_planillaCalculo;
using korvanda::prueba::celda;
using korvanda::prueba::leo_con_openpyxl;

namespace {

class HojaDeCalculoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        carpeta = prueba::carpeta_vacia(QStringLiteral("libros"));
        anterior = QDir::currentPath();
        Mensajes::limpio();
        limpio_archivos_abiertos();
    }
    void TearDown() override { QDir::setCurrent(anterior); }
    QString carpeta;
    QString anterior;
};

TEST_F(HojaDeCalculoTest, NombreYDestino)
{
    THojaDeCalculo l;
    l.setNombreArchivo(QStringLiteral("MS_12/34\\5"));
    EXPECT_EQ(l.nombreArchivo(), QStringLiteral("MS_12-34-5"));
    // a declaration's number as its record holds it names the file as every
    // other file made from a record's text
    const QString ajeno = QStringLiteral("MS_12") + QChar(0x2215) + QChar(0x202E) + QString(120, QChar(0x4E2D));
    l.setNombreArchivo(ajeno);
    EXPECT_EQ(l.nombreArchivo(), nombre_archivo(ajeno));
    EXPECT_TRUE(l.nombreArchivo().startsWith(QStringLiteral("MS_12--")));
    const QString destino = carpeta + QStringLiteral("/nueva/sub");
    l.setRutaDestino(QStringLiteral("  ") + destino + QStringLiteral(" \t"));
    EXPECT_EQ(l.RutaDestino(), destino + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(destino).isDir());
    l.setRutaDestino(destino + QLatin1Char('/'));
    EXPECT_EQ(l.RutaDestino(), destino + QLatin1Char('/'));
    l.setRutaDestino(QStringLiteral("  "));
    EXPECT_TRUE(l.RutaDestino().isEmpty());

    THoja* primera = l.GetHoja(QString());
    EXPECT_EQ(primera, l.GetHoja(QStringLiteral("Hoja0")));
    l.GetHoja(QString());
    l.GetHoja(QStringLiteral("MS"));
    EXPECT_EQ(l.GetHoja(QStringLiteral("MS")), l.GetHoja(QStringLiteral("MS")));
    EXPECT_EQ(l.Hojas(), QStringList({QStringLiteral("Hoja0"), QStringLiteral("Hoja1"), QStringLiteral("MS")}));
    EXPECT_TRUE(l.TieneExcel());
}

TEST_F(HojaDeCalculoTest, LibroReleidoFormatosColoresFechasYTextos)
{
    THojaDeCalculo l;
    l.setRutaDestino(carpeta);
    l.setNombreArchivo(QStringLiteral("Consignatarios20240102_030405"));
    THoja* h = l.GetHoja(QStringLiteral("Consignatarios"));
    h->ObtengoCelda(1, 1)->Valor = QStringLiteral("Lista de Consignatarios");
    TCelda* cab = h->ObtengoCelda(3, 2);
    cab->Valor = QStringLiteral("Documento");
    cab->Color = 0xC6A070;
    cab->Negrita = true;
    cab->Cursiva = true;
    cab->LetraFuente = QStringLiteral("Arial");
    cab->LetraTamano = 14;
    cab->LetraColor = 0x0000FF; // red, in the Windows order
    cab->AnchoDeCelda = 10;
    struct Caso {
        int columna;
        QString valor;
        TFormatoCelda formato;
    };
    const std::vector<Caso> casos{
        {1, QStringLiteral("1234"), fcNumero},        {2, QStringLiteral("25/12/2024"), fcFecha},
        {3, QStringLiteral("=A1+1"), fcTexto},        {4, QStringLiteral("0012"), fcTexto},
        {5, QStringLiteral("1/2"), fcTexto},          {6, QStringLiteral("12.5"), fcFloat},
        {7, QStringLiteral("1500.25"), fcMoneda},     {8, QStringLiteral("31/01/2024 13:45:10"), fcFechaHora},
        {9, QStringLiteral("no es fecha"), fcFecha},  {10, QStringLiteral("12,5"), fcNumero},
    };
    for (const Caso& c : casos) {
        TCelda* x = h->ObtengoCelda(4, c.columna);
        x->Valor = c.valor;
        x->Formato = c.formato;
    }
    h->ObtengoCelda(4, 2)->AnchoDeCelda = 25; // the last width given to the column wins
    h->ObtengoCelda(5, 1)->FAlinear = xlDerecha;
    h->ObtengoCelda(5, 1)->Valor = QStringLiteral("d");
    h->ObtengoCelda(5, 2)->FAlinear = xlCentro;
    h->ObtengoCelda(5, 2)->Valor = QStringLiteral("c");
    l.GetHoja(QStringLiteral("Otra"))->ObtengoCelda(2, 2)->Valor = 3.5;
    l.AbrirArchivo = true;
    l.Exportar();

    const QString archivo = carpeta + QStringLiteral("/Consignatarios20240102_030405.xlsx");
    EXPECT_EQ(l.Archivo(), archivo);
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("¡Archivo procesado correctamente!")});
    EXPECT_EQ(archivos_abiertos(), QStringList{archivo});
    const QJsonObject libro = leo_con_openpyxl(archivo);
    EXPECT_EQ(libro.value("hojas").toArray().toVariantList(), QVariantList({"Consignatarios", "Otra"}));

    const QJsonObject t = celda(libro, "Consignatarios!A1");
    EXPECT_EQ(t.value("v").toString(), "Lista de Consignatarios");
    EXPECT_EQ(t.value("f").toString(), "@");
    EXPECT_EQ(t.value("alin").toString(), "left");
    const QJsonObject c = celda(libro, "Consignatarios!B3");
    EXPECT_EQ(c.value("fondo").toString(), "FF70A0C6");
    EXPECT_TRUE(c.value("negrita").toBool());
    EXPECT_TRUE(c.value("cursiva").toBool());
    EXPECT_EQ(c.value("fuente").toString(), "Arial");
    EXPECT_EQ(c.value("tam").toDouble(), 14);
    EXPECT_EQ(c.value("color").toString(), "FFFF0000");

    auto valor = [&](const char* ref) { return celda(libro, QStringLiteral("Consignatarios!") + ref); };
    EXPECT_EQ(valor("A4").value("v").toDouble(), 1234);
    EXPECT_EQ(valor("A4").value("t").toString(), "n");
    EXPECT_EQ(valor("A4").value("f").toString(), "0");
    EXPECT_EQ(valor("B4").value("v").toString(), "2024-12-25T00:00:00");
    EXPECT_EQ(valor("B4").value("t").toString(), "d");
    EXPECT_EQ(valor("B4").value("f").toString(), "mm/dd/yyyy");
    EXPECT_EQ(valor("C4").value("v").toString(), "=A1+1");
    EXPECT_EQ(valor("C4").value("t").toString(), "s");
    EXPECT_EQ(valor("D4").value("v").toString(), "0012");
    EXPECT_EQ(valor("E4").value("v").toString(), "1/2");
    EXPECT_EQ(valor("E4").value("t").toString(), "s");
    EXPECT_EQ(valor("F4").value("v").toDouble(), 12.5);
    EXPECT_EQ(valor("F4").value("f").toString(), "0.00");
    EXPECT_EQ(valor("G4").value("v").toDouble(), 1500.25);
    EXPECT_EQ(valor("G4").value("f").toString(), "$#,##0.00");
    EXPECT_EQ(valor("H4").value("v").toString(), "2024-01-31T13:45:10");
    EXPECT_EQ(valor("H4").value("f").toString(), "mm/dd/yyyy hh:mm:ss");
    EXPECT_EQ(valor("I4").value("v").toString(), "no es fecha");
    EXPECT_EQ(valor("J4").value("v").toString(), "12,5");
    EXPECT_EQ(valor("A5").value("alin").toString(), "right");
    EXPECT_EQ(valor("B5").value("alin").toString(), "center");
    EXPECT_NEAR(libro.value("anchos").toObject().value("Consignatarios!B").toDouble(), 25, 1);
    EXPECT_EQ(celda(libro, "Otra!B2").value("v").toDouble(), 3.5);
}

TEST_F(HojaDeCalculoTest, ProcesoListaCopiaTodasLasColumnasYTodosLosSubitems)
{
    QTreeWidget lista;
    lista.setHeaderLabels({QStringLiteral("Guia"), QStringLiteral("Oculta"), QStringLiteral("Estado")});
    lista.setColumnWidth(1, 0);
    new QTreeWidgetItem(&lista, {QStringLiteral("G1"), QStringLiteral("a"), QStringLiteral("b"),
                                 QStringLiteral("c"), QStringLiteral("d")});
    new QTreeWidgetItem(&lista, {QStringLiteral("G2")});
    THojaDeCalculo l;
    THoja* h = l.GetHoja(QString());
    h->procesoLista(2, 3, &lista);
    EXPECT_EQ(h->Count(), 3 + 5 + 1);
    EXPECT_EQ(h->ObtengoCelda(2, 4)->Valor.toString(), QStringLiteral("Oculta"));
    EXPECT_EQ(h->ObtengoCelda(2, 4)->Color, 0xC6A070);
    EXPECT_EQ(h->ObtengoCelda(3, 7)->Valor.toString(), QStringLiteral("d"));
    EXPECT_EQ(h->ObtengoCelda(3, 3)->Color, 0);
    EXPECT_EQ(h->ObtengoCelda(4, 3)->Valor.toString(), QStringLiteral("G2"));

    // no name and no folder: "temp_" in the office's folder, never in the
    // folder the program was started from
    QDir::setCurrent(carpeta);
    QDir(carpeta_documentos()).removeRecursively();
    EXPECT_TRUE(l.ExportarExcel());
    const QString archivo = QDir(carpeta_documentos()).absoluteFilePath(QStringLiteral("temp_.xlsx"));
    EXPECT_EQ(QFileInfo(l.Archivo()).absoluteFilePath(), archivo);
    EXPECT_TRUE(QDir(carpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    const QJsonObject libro = leo_con_openpyxl(archivo);
    EXPECT_EQ(celda(libro, "Hoja0!D2").value("fondo").toString(), "FF70A0C6");
    EXPECT_EQ(celda(libro, "Hoja0!G3").value("v").toString(), "d");
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    EXPECT_TRUE(Mensajes::textos().isEmpty());
}

// A copied list's number columns, and the simplified declaration's weights,
// read back as numbers with their decimals shown, under any locale.
TEST_F(HojaDeCalculoTest, NumerosDeUnaListaCopiadaSonNumeros)
{
    for (const QLocale& locale : {QLocale(QLocale::Spanish, QLocale::Uruguay), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        prueba::LocaleDelUsuario usuario(locale);
        QTreeWidget lista;
        lista.setHeaderLabels({QStringLiteral("Guia"), QStringLiteral("Peso"), QStringLiteral("Estado")});
        lista.headerItem()->setTextAlignment(1, Qt::AlignRight);
        new QTreeWidgetItem(&lista, {QStringLiteral("0007"), numero_para_mostrar(45.5, 6), QStringLiteral("12,50")});
        new QTreeWidgetItem(&lista, {QStringLiteral("G2"), QStringLiteral("sin peso")});
        THojaDeCalculo l;
        l.setRutaDestino(carpeta);
        l.setNombreArchivo(QStringLiteral("lista_") + locale.name());
        THoja* h = l.GetHoja(QStringLiteral("Lista"));
        h->procesoLista(1, 1, &lista);
        TCelda* peso = h->ObtengoCelda(5, 1);
        peso->Valor = 2.125;
        peso->FormatoPropio = QStringLiteral("0.000");
        ASSERT_TRUE(l.ExportarExcel());
        const QJsonObject libro = leo_con_openpyxl(l.Archivo());
        auto v = [&](const char* ref) { return celda(libro, QStringLiteral("Lista!") + ref); };
        EXPECT_EQ(v("B2").value("t").toString(), "n");
        EXPECT_DOUBLE_EQ(v("B2").value("v").toDouble(), 45.5);
        EXPECT_EQ(v("B2").value("f").toString(), "0.000000");
        EXPECT_EQ(v("A2").value("v").toString(), "0007");
        EXPECT_EQ(v("C2").value("t").toString(), "s");
        EXPECT_EQ(v("B3").value("v").toString(), "sin peso");
        EXPECT_DOUBLE_EQ(v("A5").value("v").toDouble(), 2.125);
        EXPECT_EQ(v("A5").value("f").toString(), "0.000");
    }
}

TEST_F(HojaDeCalculoTest, FallaSinMensajeDeExitoYSinTocarElArchivoAnterior)
{
    const QString archivo = carpeta + QStringLiteral("/Respuesta.xlsx");
    QFile previo(archivo);
    ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
    previo.write("anterior");
    previo.close();

    THojaDeCalculo l;
    l.setRutaDestino(carpeta);
    l.setNombreArchivo(QStringLiteral("Respuesta"));
    l.GetHoja(QStringLiteral("a[1]"))->ObtengoCelda(1, 1)->Valor = QStringLiteral("x");
    l.AbrirArchivo = true;
    l.Exportar();
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().at(0).tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_TRUE(Mensajes::textos().at(0).contains(QLatin1String("obj_plantillaCalculo")));
    EXPECT_TRUE(Mensajes::textos().at(0).contains(QLatin1String("a[1]")));
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("anterior"));
    // nothing half-written is left beside it
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Respuesta.xlsx")});
}

TEST_F(HojaDeCalculoTest, CarpetaQueNoSePuedeCrear)
{
    QFile tapa(carpeta + QStringLiteral("/archivo"));
    ASSERT_TRUE(tapa.open(QIODevice::WriteOnly));
    tapa.close();
    THojaDeCalculo l;
    l.setRutaDestino(carpeta + QStringLiteral("/archivo/Excel"));
    l.GetHoja(QString())->ObtengoCelda(1, 1)->Valor = QStringLiteral("x");
    l.Exportar();
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().at(0).tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_TRUE(Mensajes::textos().at(0).contains(QLatin1String("No se pudo crear la carpeta")));
    EXPECT_TRUE(l.Archivo().isEmpty());
}

} // namespace
