// XML and workbooks as an attacker or a broken peer sends them, read by the
// one parser every answer, service and workbook part goes through. Each case
// runs in a child process whose memory is capped: growing without bound ends
// the child and fails the case instead of taking the machine down.

#include "BaseDePrueba.h"
#include "LectorPlanilla.h"
#include "LectorXlsx.h"
#include "TopeMemoria.h"
#include "XmlDoc.h"
#include "libro_prueba.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

enum class Lectura { Rechazada, Leida, Cualquiera };

QByteArray entidad_plana()
{
    // one 40,000-character entity used 40,000 times: 1.6 billion characters
    // once expanded, from a document of about 200 kB
    QByteArray usos;
    for (int i = 0; i < 40000; ++i)
        usos += "&a;";
    return "<?xml version=\"1.0\"?><!DOCTYPE RespuestaDAE [<!ENTITY a \"" + QByteArray(40000, 'x') +
           "\">]><RespuestaDAE><Respuestas><Respuesta><Descripcion>" + usos +
           "</Descripcion></Respuesta></Respuestas></RespuestaDAE>";
}

QByteArray entidades_anidadas()
{
    QByteArray dtd = "<!ENTITY e0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            dtd += "&e" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
    }
    return "<?xml version=\"1.0\"?><!DOCTYPE r [" + dtd + "]><r>&e9;</r>";
}

QByteArray muchos_elementos(qsizetype bytes)
{
    QByteArray r = "<RespuestaDAE><Respuestas>";
    const QByteArray e = "<Respuesta><Tipo>S</Tipo><Codigo>1</Codigo><Descripcion>texto</Descripcion></Respuesta>";
    r.reserve(bytes + 100);
    while (r.size() < bytes)
        r += e;
    return r + "</Respuestas></RespuestaDAE>";
}

struct CasoXml {
    const char* que;
    QByteArray cuerpo;
    Lectura lectura;
};

// 0 when the document behaves as the case expects; a code that tells what
// went wrong otherwise.
int leo_en_hijo(const CasoXml& c, bool como_texto)
{
    TXmlDoc d;
    const bool leida = como_texto ? d.cargo_texto(QString::fromUtf8(c.cuerpo)) : d.cargo_bytes(c.cuerpo);
    if (c.lectura == Lectura::Rechazada && leida)
        return 1;
    if (c.lectura == Lectura::Leida && !leida)
        return 2;
    if (!leida)
        return d.error().isEmpty() ? 3 : 0;
    // no text grows beyond the document it came in
    if (d.raiz().texto().size() > c.cuerpo.size())
        return 4;
    // nothing outside the document is ever read into it
    if (d.raiz().texto().contains(QLatin1String("root:")))
        return 5;
    return 0;
}

} // namespace

TEST(EntradaHostil, DocumentosXmlQueNoCrecenNiLeenAfuera)
{
    const CasoXml casos[] = {
        {"entidad plana", entidad_plana(), Lectura::Rechazada},
        {"entidades anidadas", entidades_anidadas(), Lectura::Rechazada},
        {"DTD sin entidades", "<!DOCTYPE RespuestaDAE [<!ELEMENT RespuestaDAE ANY>]><RespuestaDAE/>", Lectura::Rechazada},
        {"DTD externo", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>", Lectura::Rechazada},
        {"entidad externa", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>", Lectura::Rechazada},
        {"entidad de parametro",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:1/x.dtd\"> %p;]><r/>", Lectura::Rechazada},
        {"XInclude",
         "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"file:///etc/passwd\" parse=\"text\"/></r>",
         Lectura::Leida},
        {"entidad sin declarar", "<r>&a;</r>", Lectura::Rechazada},
        {"texto de 10 MB", "<r>" + QByteArray(10 * 1024 * 1024 + 10, 'x') + "</r>", Lectura::Cualquiera},
        {"cuerpo de 10 MB", muchos_elementos(10 * 1024 * 1024), Lectura::Leida},
        {"pagina de error", "<html><body><h1>500 Internal Server Error</h1><br></body></html>", Lectura::Rechazada},
        {"texto plano", "Servicio no disponible", Lectura::Rechazada},
        {"vacio", "", Lectura::Rechazada},
        {"codificacion desconocida", "<?xml version=\"1.0\" encoding=\"NO-EXISTE-99\"?><r>a</r>", Lectura::Rechazada},
        {"declara UTF-16 y no lo es", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>a</r>", Lectura::Rechazada},
        {"declara UTF-8 con bytes Latin-1", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Pe\xf1" "a</r>",
         Lectura::Rechazada},
        {"numero que no es numero",
         "<RespuestaDAE><Respuestas><Respuesta><Codigo>1e3</Codigo><Referencias><Referencia><Codigo>NUMEROGUIADNA</Codigo>"
         "<Valor>99999999999999999999</Valor></Referencia></Referencias></Respuesta></Respuestas></RespuestaDAE>",
         Lectura::Leida},
    };
    for (const CasoXml& c : casos) {
        EXPECT_EQ(en_hijo_con_tope(kMargenMemoria, [&] { return leo_en_hijo(c, false); }), 0) << c.que << " (bytes)";
        // the text form (what the senders hand over) goes the same way, except
        // for the cases that are only about the bytes' encoding
        if (!QByteArray(c.que).startsWith("declara") && !QByteArray(c.que).startsWith("codificacion"))
            EXPECT_EQ(en_hijo_con_tope(kMargenMemoria, [&] { return leo_en_hijo(c, true); }), 0) << c.que << " (texto)";
    }
}

TEST(EntradaHostil, UnDtdSeRechazaDiciendoPorQue)
{
    TXmlDoc d;
    EXPECT_FALSE(d.cargo_bytes("<!DOCTYPE r [<!ENTITY a \"b\">]><r>&a;</r>"));
    EXPECT_TRUE(d.error().contains(QLatin1String("DTD"))) << d.error().toStdString();
    EXPECT_TRUE(d.vacio());
    // the document after it reads as ever: nothing of the refusal stays behind
    ASSERT_TRUE(d.cargo_bytes("<r>a &amp; b &#241;</r>"));
    EXPECT_EQ(d.raiz().texto(), QString::fromUtf8("a & b ñ"));
}

// ---------------------------------------------------------------- workbooks

namespace {

class LibrosHostiles : public ::testing::Test {
protected:
    void SetUp() override { carpeta = carpeta_vacia(QStringLiteral("libros_hostiles")); }

    // A workbook of one sheet whose parts are written as given; python's
    // zipfile streams a large part, so a bomb is made without holding it.
    QString libro(const QString& nombre, const QString& hoja, const QString& textos = QString(),
                  qint64 relleno_hoja = 0)
    {
        const QString archivo = carpeta + QLatin1Char('/') + nombre;
        corro_python(QStringLiteral(R"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook %s><sheets><sheet name="Hoja" sheetId="1" r:id="rId1"/></sheets></workbook>' % ns)
relleno = int(sys.argv[4])
if relleno > 0:
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
        f.write(('<?xml version="1.0"?><worksheet %s><sheetData>' % ns).encode())
        bloque = b" " * (1 << 20)
        for i in range(relleno >> 20):
            f.write(bloque)
        f.write(b"</sheetData></worksheet>")
else:
    z.writestr("xl/worksheets/sheet1.xml", sys.argv[2].replace("NS", ns))
if sys.argv[3]:
    z.writestr("xl/sharedStrings.xml", sys.argv[3].replace("NS", ns))
z.close()
)PY"),
                     {archivo, hoja, textos, QString::number(relleno_hoja)});
        return archivo;
    }

    QString carpeta;
};

struct CasoLibro {
    const char* que;
    QString archivo;
    const char* motivo; // part of the refusal's text
};

} // namespace

TEST_F(LibrosHostiles, SeRechazanConMotivoYSinCrecer)
{
    QString entidades = QStringLiteral("<!ENTITY e0 \"lol\">");
    for (int i = 1; i < 10; ++i) {
        entidades += QStringLiteral("<!ENTITY e%1 \"").arg(i);
        for (int j = 0; j < 10; ++j)
            entidades += QStringLiteral("&e%1;").arg(i - 1);
        entidades += QStringLiteral("\">");
    }
    const QString hoja_a1 = QStringLiteral("<worksheet NS><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>");
    // 20,000 characters used 30,000 times (kept under the size of one
    // program argument, which is how the part reaches python)
    QString usos;
    for (int i = 0; i < 30000; ++i)
        usos += QStringLiteral("&a;");

    const CasoLibro casos[] = {
        {"entidades anidadas en los textos",
         libro("anidadas.xlsx", hoja_a1,
               QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE sst [") + entidades +
                   QStringLiteral("]><sst NS><si><t>&e9;</t></si></sst>")),
         "sharedStrings"},
        {"entidad cuadratica en la hoja",
         libro("cuadratica.xlsx",
               QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"") + QString(20000, QLatin1Char('x')) +
                   QStringLiteral("\">]><worksheet NS><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>") + usos +
                   QStringLiteral("</t></is></c></row></sheetData></worksheet>")),
         "sheet1"},
        {"bomba de 200 MB", libro("bomba.xlsx", QString(), QString(), qint64(200) << 20), "MB"},
        {"celda fuera de la hoja",
         libro("fuera.xlsx", QStringLiteral("<worksheet NS><sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"
                                            "</sheetData></worksheet>")),
         "XFE1"},
        {"fila fuera de la hoja",
         libro("fila.xlsx", QStringLiteral("<worksheet NS><sheetData><row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c>"
                                           "</row></sheetData></worksheet>")),
         "A1048577"},
    };
    for (const CasoLibro& c : casos) {
        ASSERT_FALSE(HasFailure()) << c.que;
        const int r = en_hijo_con_tope(kMargenMemoria, [&] {
            QString error;
            const auto hoja = abro_planilla(c.archivo, error);
            if (hoja)
                return 1; // opened: as an empty sheet, or worse
            return error.contains(QLatin1String(c.motivo)) && error.contains(QLatin1String("No se pudo leer el libro")) ? 0 : 2;
        });
        EXPECT_EQ(r, 0) << c.que;
    }
    // and the reason, as the user reads it
    QString error;
    EXPECT_EQ(abro_planilla(carpeta + "/bomba.xlsx", error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("descomprimida"))) << error.toStdString();
}

TEST_F(LibrosHostiles, LaUltimaCeldaDeLaHojaNoArmaUnaGrilla)
{
    const QString archivo = libro("ultima.xlsx", QStringLiteral("<worksheet NS><sheetData><row r=\"1048576\">"
                                                                "<c r=\"XFD1048576\" t=\"inlineStr\"><is><t>fin</t></is></c>"
                                                                "</row></sheetData></worksheet>"));
    // a fraction of the margin: one cell is one cell, whatever its place
    const int r = en_hijo_con_tope(std::size_t(64) << 20, [&] {
        TLectorXlsx l;
        if (!l.Abro(archivo))
            return 1;
        if (l.UltimaFila() != 1048576 || l.UltimaColumna() != 16384)
            return 2;
        return l.Texto(1048576, 16384) == QLatin1String("fin") && l.Texto(1, 1).isEmpty() ? 0 : 3;
    });
    EXPECT_EQ(r, 0);
    int fila = 0, columna = 0;
    EXPECT_TRUE(TLectorXlsx::leo_referencia(QStringLiteral("XFD1048576"), fila, columna));
    EXPECT_FALSE(TLectorXlsx::leo_referencia(QStringLiteral("XFE1"), fila, columna));
    EXPECT_FALSE(TLectorXlsx::leo_referencia(QStringLiteral("A1048577"), fila, columna));
    EXPECT_FALSE(TLectorXlsx::leo_referencia(QStringLiteral("ZZZ9999999"), fila, columna));
}
