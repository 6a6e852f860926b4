// XML and workbooks as an attacker or a broken peer sends them, read by the
// one parser every answer, service and workbook part goes through. Each case
// runs in a child process whose memory is capped: growing without bound ends
// the child and fails the case instead of taking the machine down.

#include "BaseDePrueba.h"
#include "HttpsClientX.h"
#include "LectorPlanilla.h"
#include "LectorXlsx.h"
#include "LibroPrueba.h"
#include "ServidorPrueba.h"
#include "TopeMemoria.h"
#include "XmlDoc.h"
#include "libro_prueba.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <unistd.h>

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
            return error.contains(QString::fromUtf8(c.motivo)) && error.contains(QLatin1String("No se pudo leer el libro")) ? 0 : 2;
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

// ------------------------------------------------ workbooks built part by part

namespace {

// One part of a hostile workbook: `inicio`, then `unidad` written `veces`
// times, then `fin` (python streams it, so a part of many megabytes costs the
// test nothing to hold). "NS" stands for the spreadsheet's namespaces.
struct ParteLibro {
    QString nombre;
    QString inicio;
    QString unidad;
    qint64 veces = 0;
    QString fin;
};

const QString kHojaMinima =
    QStringLiteral("<worksheet NS><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>");

// A workbook of one sheet; `partes` replace or add to the usual workbook,
// relationships and sheet.
QString libro_por_partes(const QString& archivo, const QList<ParteLibro>& partes)
{
    QList<ParteLibro> todas{
        {QStringLiteral("[Content_Types].xml"),
         QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"), {}, 0, {}},
        {QStringLiteral("xl/workbook.xml"),
         QStringLiteral("<workbook NS><sheets><sheet name=\"Hoja\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"), {}, 0,
         {}},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
         {}, 0, {}},
        {QStringLiteral("xl/worksheets/sheet1.xml"), kHojaMinima, {}, 0, {}},
    };
    for (const ParteLibro& p : partes) {
        bool reemplazada = false;
        for (ParteLibro& t : todas)
            if (t.nombre == p.nombre) {
                t = p;
                reemplazada = true;
            }
        if (!reemplazada)
            todas << p;
    }
    QJsonArray spec;
    for (const ParteLibro& p : todas)
        spec.append(QJsonObject{{"nombre", p.nombre},
                                {"inicio", p.inicio},
                                {"unidad", p.unidad},
                                {"veces", double(p.veces)},
                                {"fin", p.fin}});
    corro_python(QStringLiteral(R"PY(
import sys, json, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9)
for p in json.loads(sys.argv[2]):
    with z.open(p["nombre"], "w", force_zip64=True) as f:
        f.write(p["inicio"].replace("NS", ns).encode())
        veces = int(p["veces"])
        if veces:
            unidad = p["unidad"].encode()
            lote = max(1, (1 << 20) // len(unidad))
            bloque = unidad * lote
            while veces >= lote:
                f.write(bloque)
                veces -= lote
            f.write(unidad * veces)
        f.write(p["fin"].encode())
z.close()
)PY"),
                 {archivo, QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact))});
    return archivo;
}

// What a whole workbook may cost to open, refused or not: the address space
// the child gets above the test's own.
constexpr std::size_t kMargenLibro = std::size_t(300) << 20;

} // namespace

TEST_F(LibrosHostiles, UnLibroEnteroTieneUnSoloPresupuesto)
{
    const QString ns_rel = QStringLiteral("xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"");
    auto relaciones = [&](const QString& destino_hoja) {
        return ParteLibro{QStringLiteral("xl/_rels/workbook.xml.rels"),
                          QStringLiteral("<Relationships ") + ns_rel + QStringLiteral("><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"")
                              + destino_hoja + QStringLiteral("\"/></Relationships>"),
                          {}, 0, {}};
    };
    const QString muchas_celdas_fila = QStringLiteral("<worksheet NS><sheetData><row r=\"1\">");
    const CasoLibro casos[] = {
        // a relationship that climbs above the archive's root
        {"relacion fuera del libro", libro_por_partes(carpeta + "/arriba.xlsx", {relaciones("../../x")}), "falta la parte ../../x"},
        {"relacion muy por encima", libro_por_partes(carpeta + "/muy_arriba.xlsx", {relaciones("../../../../../../../etc/passwd")}),
         "falta la parte"},
        {"relacion absoluta que sube", libro_por_partes(carpeta + "/absoluta.xlsx", {relaciones("/../x")}), "falta la parte"},
        {"relacion a una parte que no esta",
         libro_por_partes(carpeta + "/ausente.xlsx", {relaciones("worksheets/nada.xml")}), "falta la parte xl/worksheets/nada.xml"},
        {"diez millones de textos vacios",
         libro_por_partes(carpeta + "/textos.xlsx",
                          {{"xl/sharedStrings.xml", "<sst NS>", "<si/>", 10000000, "</sst>"}}),
         "textos"},
        {"cuatro millones de celdas en una fila",
         libro_por_partes(carpeta + "/fila.xlsx",
                          {{"xl/worksheets/sheet1.xml", "<worksheet NS><sheetData><row>", "<c><v>1</v></c>", 4000000,
                            "</row></sheetData></worksheet>"}}),
         "columna 16385"},
        {"dos millones de celdas en filas",
         libro_por_partes(carpeta + "/celdas.xlsx",
                          {{"xl/worksheets/sheet1.xml", "<worksheet NS><sheetData>",
                            "<row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c><c><v>4</v></c></row>", 500000,
                            "</sheetData></worksheet>"}}),
         "más de 1000000 celdas"},
        {"tres partes de 63 MB",
         libro_por_partes(carpeta + "/partes.xlsx",
                          {{"xl/workbook.xml",
                            "<workbook NS><sheets><sheet name=\"Hoja\" sheetId=\"1\" r:id=\"rId1\"/></sheets>", " ",
                            qint64(63) << 20, "</workbook>"},
                           {"xl/sharedStrings.xml", "<sst NS>", " ", qint64(63) << 20, "</sst>"},
                           {"xl/worksheets/sheet1.xml", "<worksheet NS>", " ", qint64(63) << 20,
                            "<sheetData/></worksheet>"}}),
         "descomprimida"},
        {"un texto de 60 MB en celdas en linea",
         libro_por_partes(carpeta + "/enlinea.xlsx",
                          {{"xl/worksheets/sheet1.xml", muchas_celdas_fila,
                            "<c t=\"inlineStr\"><is><t>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</t></is></c>", 1000000,
                            "</row></sheetData></worksheet>"}}),
         "descomprimida"},
        // the last row would be walked by whoever reads the sheet
        {"fila dos mil millones sin referencias",
         libro_por_partes(carpeta + "/fila_lejana.xlsx",
                          {{"xl/worksheets/sheet1.xml", "<worksheet NS><sheetData><row r=\"2000000000\"><c><v>1</v></c>", "", 0,
                            "</row></sheetData></worksheet>"}}),
         "celda fuera de la hoja: fila 2000000000"},
        {"columna diecisiete mil contada",
         libro_por_partes(carpeta + "/columna_lejana.xlsx",
                          {{"xl/worksheets/sheet1.xml", "<worksheet NS><sheetData><row r=\"1\">", "<c/>", 16384,
                            "<c><v>1</v></c></row></sheetData></worksheet>"}}),
         "columna 16385"},
        {"un millon de estilos",
         libro_por_partes(carpeta + "/estilos.xlsx",
                          {{"xl/styles.xml", "<styleSheet NS><cellXfs>", "<xf numFmtId=\"14\"/>", 1000000,
                            "</cellXfs></styleSheet>"}}),
         "estilos"},
    };
    for (const CasoLibro& c : casos) {
        ASSERT_FALSE(HasFailure()) << c.que;
        const int r = en_hijo_con_tope(kMargenLibro, [&] {
            QString error;
            if (abro_planilla(c.archivo, error))
                return 1;
            if (!error.contains(QLatin1String("No se pudo leer el libro")) || !error.contains(QString::fromUtf8(c.motivo)))
                return 2;
            // the file is named, and the message stays a message
            return error.contains(c.archivo) && error.size() < 600 ? 0 : 3;
        });
        EXPECT_EQ(r, 0) << c.que;
    }
    // the reason, as the user reads it: the reader says which budget ran out
    QString error;
    EXPECT_EQ(abro_planilla(carpeta + "/celdas.xlsx", error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("1000000 celdas"))) << error.toStdString();
}

TEST_F(LibrosHostiles, UnLibroGrandeDeVerdadSeLeeEntero)
{
    // far more than a manifest, still under every limit: the budget refuses
    // hostile workbooks, not big ones
    const QString archivo = libro_por_partes(
        carpeta + "/grande.xlsx",
        {{"xl/sharedStrings.xml", "<sst NS>", "<si><t>Guia</t></si>", 1, "<si><r><t>Pe</t></r><r><t>&#241;a &amp; Cia</t></r>"
                                                                            "<rPh><t>fonetica</t></rPh></si></sst>"},
         {"xl/worksheets/sheet1.xml", "<worksheet NS><sheetData>",
          "<row><c t=\"s\"><v>0</v></c><c><v>12.5</v></c><c t=\"inlineStr\"><is><t>texto</t></is></c></row>", 200000,
          "<row><c t=\"s\"><v>1</v></c></row></sheetData></worksheet>"}});
    const int r = en_hijo_con_tope(kMargenLibro, [&] {
        TLectorXlsx l;
        if (!l.Abro(archivo))
            return 1;
        if (l.UltimaFila() != 200001 || l.UltimaColumna() != 3)
            return 2;
        if (l.Texto(1, 1) != QLatin1String("Guia") || l.Texto(200000, 2) != QLatin1String("12.5")
            || l.Texto(200000, 3) != QLatin1String("texto"))
            return 3;
        return l.Texto(200001, 1) == QString::fromUtf8("Peña & Cia") ? 0 : 4;
    });
    EXPECT_EQ(r, 0);
}

// ---------------------------------------------------------------- answers

namespace {

struct CasoRespuesta {
    const char* que;
    QString ruta;
    int tiempo_total;   // seconds; the client's own when 0
    const char* motivo; // part of motivo_falla(); empty: the answer is taken
    qint64 bytes;       // of the answer taken
};

// What any answer may cost above the program's own.
constexpr std::size_t kMargenRespuesta = std::size_t(128) << 20;

} // namespace

TEST(RespuestasHttpHostiles, ElClienteSeDetieneEnSuTopeYEnSuTiempo)
{
    ServidorPrueba s;
    s.sin_fin(QStringLiteral("/sin_fin"));
    s.goteo(QStringLiteral("/goteo"), 0.3);
    s.relleno(QStringLiteral("/anunciada"), qint64(50) << 20);
    s.relleno(QStringLiteral("/sin_anunciar"), qint64(50) << 20, true);
    s.relleno(QStringLiteral("/justa"), qint64(7) << 20, true);
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();

    const CasoRespuesta casos[] = {
        {"respuesta sin fin", "/sin_fin", 0, "la respuesta supera los 8 MB", 0},
        {"50 MB anunciados", "/anunciada", 0, "la respuesta supera los 8 MB", 0},
        {"50 MB sin anunciar", "/sin_anunciar", 0, "la respuesta supera los 8 MB", 0},
        // a short limit for the test: the client's own is minutes
        {"un byte cada 0,3 s", "/goteo", 2, "tiempo total de 2 segundos", 0},
        {"7 MB, bajo el tope", "/justa", 0, "", qint64(7) << 20},
    };
    for (const CasoRespuesta& c : casos) {
        const int r = en_hijo_con_tope(kMargenRespuesta, [&] {
            alarm(60);
            THttpsClient cliente;
            if (c.tiempo_total > 0)
                cliente.TiempoTotal = c.tiempo_total;
            const QString texto = cliente.Get(s.url(c.ruta));
            if (*c.motivo == 0)
                return cliente.exito() && cliente.OutputBytes().size() == c.bytes && texto.size() == c.bytes ? 0 : 1;
            if (cliente.exito() || cliente.httpRes() != 0 || !cliente.OutputBytes().isEmpty())
                return 2;
            return cliente.motivo_falla().contains(QString::fromUtf8(c.motivo)) ? 0 : 3;
        });
        EXPECT_EQ(r, 0) << c.que;
    }
    // and as the user reads it
    THttpsClient cliente;
    cliente.TiempoTotal = 1;
    cliente.Get(s.url("/goteo"));
    EXPECT_EQ(cliente.UltimaFalla(), TFallaHttp::TiempoAgotado);
    EXPECT_TRUE(cliente.motivo_falla().startsWith(QLatin1String("se agoto el tiempo"))) << cliente.motivo_falla().toStdString();
}

TEST(RespuestasHttpHostiles, SinMemoriaLaPeticionFallaYNadaSaleDeElla)
{
    ServidorPrueba s;
    s.sin_fin(QStringLiteral("/sin_fin"));
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    // a ceiling far above the memory the child has: the memory runs out first
    const int r = en_hijo_con_tope(std::size_t(48) << 20, [&] {
        alarm(60);
        THttpsClient cliente;
        cliente.TopeRespuesta = qint64(4) << 30;
        cliente.Get(s.url("/sin_fin"));
        if (cliente.exito() || !cliente.OutputBytes().isEmpty())
            return 1;
        return cliente.motivo_falla().isEmpty() ? 2 : 0;
    });
    EXPECT_EQ(r, 0);
}

// ---------------------------------------------------------------- .xls

TEST_F(LibrosHostiles, UnXlsQueNoSePuedeLeerDiceQueLePasa)
{
    const QString sano = carpeta + "/sano.xls";
    QString error;
    ASSERT_TRUE(escribo_libro(sano, {FilaLibro{{"A", "Guia"}}, FilaLibro{{"A", "G1"}, {"B", 3.5}}}, true, &error))
        << error.toStdString();
    QFile f(sano);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    auto variante = [&](const char* nombre, QByteArray datos) {
        const QString archivo = carpeta + QLatin1Char('/') + QLatin1String(nombre);
        QFile g(archivo);
        EXPECT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(datos);
        return archivo;
    };
    // the container without its "Workbook" stream: what a workbook saved
    // with a password looks like to the reader
    QByteArray sin_libro = bytes;
    const QByteArray nombre_libro("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    ASSERT_GE(sin_libro.indexOf(nombre_libro), 0);
    sin_libro.replace(sin_libro.indexOf(nombre_libro), 16, QByteArray("X\0o\0r\0k\0b\0o\0o\0k\0", 16));
    // a sheet that declares 65536 rows by 256 columns (BIFF8 DIMENSIONS)
    QByteArray dimensiones = bytes;
    const qsizetype d = dimensiones.indexOf(QByteArray("\x00\x02\x0e\x00", 4));
    ASSERT_GE(d, 0);
    dimensiones.replace(d + 4, 12, QByteArray("\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x01", 12));

    const CasoLibro casos[] = {
        {"cortado a la mitad", variante("cortado.xls", bytes.left(bytes.size() / 2)), "está dañado"},
        {"sin el libro", variante("sin_libro.xls", sin_libro), "protegido con contraseña"},
        {"cabecera sola", variante("cabecera.xls", bytes.left(8)), "está dañado"},
        {"hoja de 16 millones de celdas", variante("dimensiones.xls", dimensiones), "celdas"},
    };
    for (const CasoLibro& c : casos) {
        const int r = en_hijo_con_tope(kMargenLibro, [&] {
            QString e;
            if (abro_planilla(c.archivo, e))
                return 1;
            // words, never a bare number of the library's
            if (e.contains(QLatin1String("error -")) || e.contains(QLatin1String("(error")))
                return 2;
            return e.contains(QString::fromUtf8(c.motivo)) && e.contains(c.archivo) ? 0 : 3;
        });
        EXPECT_EQ(r, 0) << c.que;
    }
    EXPECT_NE(abro_planilla(sano, error), nullptr) << error.toStdString();
}
