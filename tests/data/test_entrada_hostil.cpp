// XML, workbooks, certificates, catalogues and answers as an attacker or a
// broken peer sends them, read by the readers the program uses for them. Each
// case runs in a child process whose memory and processor time are capped:
// growing without bound, or working without end, ends the child and fails the
// case instead of taking the machine down.

#include "AlmacenCertificados.h"
#include "BaseDePrueba.h"
#include "Cou_Log_Respuestas.h"
#include "Funciones_Generales.h"
#include "HttpsClientX.h"
#include "LectorPlanilla.h"
#include "LectorXlsx.h"
#include "ListViewEx.h"
#include "LibroPrueba.h"
#include "Mensajes.h"
#include "ServidorPrueba.h"
#include "TopeMemoria.h"
#include "Unzip.h"
#include "XmlDoc.h"
#include "XmlHostil.h"
#include "Codificacion.h"
#include "Funciones_Xml.h"
#include "datos_referencia.h"
#include "libro_prueba.h"
#include "verificacion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <cstring>
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// ------------------------------------------------ attributes and start tags

namespace {

// One element carrying `n` attributes made by `atributo(i)`, inside a relay
// answer's shape.
QByteArray con_atributos(qsizetype n, const std::function<QByteArray(qsizetype)>& atributo, const QByteArray& antes = {})
{
    QByteArray r = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + antes + "<RespuestaDAE><Respuestas><Respuesta";
    r.reserve(r.size() + n * 16 + 100);
    for (qsizetype i = 0; i < n; ++i)
        r += ' ' + atributo(i);
    return r + "><Codigo>1</Codigo></Respuesta></Respuestas></RespuestaDAE>";
}

QByteArray atributo_a(qsizetype i)
{
    return "a" + QByteArray::number(i) + "=\"1\"";
}

// The same document in UTF-16 little-endian, with its byte-order mark.
QByteArray en_utf16(QByteArray ascii)
{
    ascii.replace("ISO-8859-1", "UTF-16");
    QByteArray r("\xFF\xFE", 2);
    r.reserve(2 + 2 * ascii.size());
    for (char c : std::as_const(ascii)) {
        r += c;
        r += '\0';
    }
    return r;
}

} // namespace

// libxml2 compares each attribute's name with every other of its element: a
// relay answer of one element with 100,000 attributes held its reader half a
// minute. Every start tag is measured before the parser is given it.
TEST(EntradaHostil, AtributosYEtiquetasSeMidenAntesDeLeer)
{
    const QByteArray rechazo_atributos = "elemento con m\xC3\xA1s de 256 atributos";
    const QByteArray rechazo_etiqueta = "etiqueta de m\xC3\xA1s de";
    QByteArray comentario = "<!-- ";
    for (int i = 0; i < 100000; ++i)
        comentario += "x=\"1\" ";
    comentario += "-->";
    QByteArray muchos_iguales = "<r v=\"";
    muchos_iguales += QByteArray(200000, '=');
    muchos_iguales += "\"/>";
    struct Caso {
        const char* que;
        QByteArray cuerpo;
        const char* motivo; // part of the refusal; nullptr: read
        bool tambien_texto = true;
    };
    const Caso casos[] = {
        {"cien mil atributos", con_atributos(100000, atributo_a), rechazo_atributos.constData()},
        {"cien mil espacios de nombres",
         con_atributos(100000, [](qsizetype i) { return "xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\""; }),
         rechazo_atributos.constData()},
        {"atributos con comillas simples y sin blancos",
         con_atributos(100000, [](qsizetype i) { return "b" + QByteArray::number(i) + "='2'"; }), rechazo_atributos.constData()},
        {"uno mas que el tope", con_atributos(257, atributo_a), rechazo_atributos.constData()},
        {"justo el tope", con_atributos(256, atributo_a), nullptr},
        {"un valor de dos megas", con_atributos(1, [](qsizetype) { return "v=\"" + QByteArray(2 << 20, 'x') + "\""; }),
         rechazo_etiqueta.constData()},
        {"en UTF-16", en_utf16(con_atributos(100000, atributo_a)), rechazo_atributos.constData(), false},
        // what only looks like attributes is no attribute
        {"iguales en un comentario", con_atributos(3, atributo_a, comentario), nullptr},
        {"iguales en un valor", muchos_iguales, nullptr},
        {"iguales en un CDATA",
         "<r><![CDATA[<a " + QByteArray(300000, '=') + "]]></r>", nullptr},
        {"iguales en el texto", "<r>" + QByteArray(300000, '=') + "</r>", nullptr},
    };
    for (const Caso& c : casos) {
        for (const bool texto : {false, true}) {
            if (texto && !c.tambien_texto)
                continue;
            const int r = en_hijo_con_tope(kMargenMemoria, [&] {
                TXmlDoc d;
                const bool leida = texto ? d.cargo_texto(QString::fromLatin1(c.cuerpo)) : d.cargo_bytes(c.cuerpo);
                if (!c.motivo)
                    return leida ? 0 : 1;
                if (leida)
                    return 2;
                return d.error().contains(QString::fromUtf8(c.motivo)) ? 0 : 3;
            });
            EXPECT_EQ(r, 0) << c.que << (texto ? " (texto)" : " (bytes)") << ": " << que_paso(r);
        }
    }
    // the reason, as the answer's reader keeps it
    TXmlDoc d;
    EXPECT_FALSE(d.cargo_bytes(con_atributos(300, atributo_a)));
    EXPECT_EQ(d.error(), QStringLiteral("El documento XML tiene un elemento con más de 256 atributos, y se admiten hasta 256"));
}

// The measure follows the document in stretches as they arrive, whatever their
// size, in the code units the document is written in.
TEST(EntradaHostil, LasEtiquetasSeMidenPorPartes)
{
    const QByteArray doc = con_atributos(300, atributo_a);
    for (const qsizetype trozo : {qsizetype(1), qsizetype(3), qsizetype(4096)}) {
        for (const QByteArray& d : {doc, en_utf16(doc)}) {
            // in the code units of the encoding decided for the parser
            TCodificacionXml cod;
            QString motivo;
            ASSERT_TRUE(decido_codificacion_xml(d.left(kInicioXml), nullptr, cod, motivo)) << motivo.toStdString();
            TRevisoEtiquetas r(cod);
            bool ok = true;
            for (qsizetype i = cod.marca; i < d.size() && ok; i += trozo)
                ok = r.paso(d.constData() + i, std::min(trozo, d.size() - i));
            EXPECT_FALSE(ok) << trozo;
            EXPECT_TRUE(r.error().contains(QLatin1String("256 atributos"))) << r.error().toStdString();
        }
        // 256 on each of many elements is no fault
        QByteArray bien = "<r>";
        for (int e = 0; e < 20; ++e) {
            bien += "<e";
            for (int i = 0; i < 256; ++i)
                bien += " a" + QByteArray::number(i) + "='1'";
            bien += "/>";
        }
        bien += "</r>";
        TRevisoEtiquetas r{TCodificacionXml()};
        bool ok = true;
        for (qsizetype i = 0; i < bien.size() && ok; i += trozo)
            ok = r.paso(bien.constData() + i, std::min(trozo, bien.size() - i));
        EXPECT_TRUE(ok) << trozo << ": " << r.error().toStdString();
    }
    // a DTD ends the look: the readers refuse the document there
    TXmlDoc d;
    EXPECT_FALSE(d.cargo_bytes("<!DOCTYPE r []>" + con_atributos(1000, atributo_a)));
    EXPECT_TRUE(d.error().contains(QLatin1String("DTD"))) << d.error().toStdString();
}

// ------------------------------------------------ encodings and namespaces

// The encoding is decided before the parser reads a byte, from the mark or
// the declaration, among the ones our documents come in, and libxml2 is told
// it: a document declared in EBCDIC or UTF-7 hid every "<", "=" and quote from
// the measure of its start tags, and held a reader most of a minute.
TEST(EntradaHostil, SoloSeLeenLasCodificacionesDeNuestrosDocumentos)
{
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Pe\xf1" "a</r>";
    const QByteArray win1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>Pe\xf1" "a \x80</r>";
    QByteArray utf16("\xFF\xFE", 2);
    for (const char c : QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>Pe")) {
        utf16 += c;
        utf16 += '\0';
    }
    utf16 += QByteArray("\xF1\x00" "a\x00<\x00/\x00r\x00>\x00", 12);
    struct Caso {
        const char* que;
        QByteArray cuerpo;
        const char* motivo; // part of the refusal; nullptr: read, its text is `texto`
        const char* texto;
    };
    const Caso casos[] = {
        {"IBM037 con miles de atributos", declarado_en("IBM037", en_ebcdic, 20000), "codificación IBM037, que no se acepta", nullptr},
        {"UTF-7 con miles de atributos", declarado_en("UTF-7", en_utf7, 20000), "codificación UTF-7, que no se acepta", nullptr},
        {"EBCDIC de punta a punta", en_ebcdic("<?xml version=\"1.0\" encoding=\"IBM037\"?><r a=\"1\"/>"), "EBCDIC", nullptr},
        {"UCS-4", QByteArray("<\0\0\0r\0\0\0/\0\0\0>\0\0\0", 16), "UCS-4", nullptr},
        {"UTF-16 declarado en bytes de a uno", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", "UTF-16", nullptr},
        {"ISO-8859-1", latin1, nullptr, "Pe\xc3\xb1" "a"},
        {"Windows-1252", win1252, nullptr, "Pe\xc3\xb1" "a \xe2\x82\xac"},
        {"ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>Pena</r>", nullptr, "Pena"},
        {"UTF-16 con su marca", utf16, nullptr, "Pe\xc3\xb1" "a"},
        {"UTF-8 con su marca", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Pe\xc3\xb1" "a</r>", nullptr,
         "Pe\xc3\xb1" "a"},
    };
    for (const Caso& c : casos) {
        const int r = en_hijo_con_tope(kMargenMemoria, [&] {
            // the services' answers as bytes, and the relay's as text
            TXmlDoc d, t;
            const bool bytes = d.cargo_bytes(c.cuerpo);
            const bool texto = t.cargo_texto(texto_de_xml(c.cuerpo));
            if (!c.motivo)
                return bytes && texto && d.raiz().texto() == QString::fromUtf8(c.texto) &&
                               t.raiz().texto() == QString::fromUtf8(c.texto)
                    ? 0
                    : 1;
            if (bytes)
                return 2;
            if (!d.error().startsWith(QLatin1String("El documento XML ")) || !d.error().contains(QString::fromUtf8(c.motivo)))
                return 3;
            // the text form is refused too (its declaration still names the encoding)
            return texto && QByteArray(c.que).contains("miles") ? 4 : 0;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
    // the signing readers name the encoding they hand over, and the declaration is still held to the list
    QString error;
    EXPECT_EQ(leo_xml_ajeno(declarado_en("UTF-7", igual, 3), "ISO-8859-1", 0, error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("codificación UTF-7, que no se acepta"))) << error.toStdString();
    TXmlDoc d;
    EXPECT_FALSE(d.cargo_bytes(declarado_en("IBM037", en_ebcdic, 1)));
    EXPECT_EQ(d.error(), QStringLiteral("El documento XML declara la codificación IBM037, que no se acepta (se aceptan "
                                        "UTF-8, UTF-16, ISO-8859-1, Windows-1252 y ASCII)"));
}

// Each prefixed name is looked up through the declarations in scope: 250
// nested elements of 250 prefixes each held a relay answer's reader half a
// minute per parse. The parser's own elements are counted as it reports them,
// and it is stopped at the first past a bound.
TEST(EntradaHostil, LosEspaciosDeNombresYLaProfundidadTienenTope)
{
    const char* espacios = "declara más de 256 espacios de nombres a la vez, y se admiten hasta 256";
    const char* profundidad = "anida más de 128 elementos uno dentro de otro, y se admiten hasta 128";
    struct Caso {
        const char* que;
        QByteArray cuerpo;
        const char* motivo; // nullptr: read
    };
    const Caso casos[] = {
        {"250 por 250", espacios_anidados(250, 250), espacios},
        // within the depth: the bound of the declarations alone stops it
        {"120 por 250 y 20.000 nombres", espacios_anidados(120, 250, 20000), espacios},
        {"uno mas que el tope en dos elementos", espacios_anidados(2, 129, 1), espacios},
        {"justo el tope", espacios_anidados(64, 4), nullptr},
        {"129 anidados", anidados(129), profundidad},
        {"128 anidados", anidados(128), nullptr},
        {"los que se cierran no cuentan", QByteArray("<r>") + QByteArray("<e xmlns:a='urn:a' xmlns:b='urn:b'/>").repeated(1000) + "</r>", nullptr},
    };
    for (const Caso& c : casos) {
        const int r = en_hijo_con_tope(kMargenMemoria, [&] {
            TXmlDoc d, t;
            const bool bytes = d.cargo_bytes(c.cuerpo);
            const bool texto = t.cargo_texto(QString::fromUtf8(c.cuerpo));
            QString firma;
            std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> f(leo_xml_ajeno(c.cuerpo, "ISO-8859-1", 0, firma), xmlFreeDoc);
            if (!c.motivo)
                return bytes && texto && f ? 0 : 1;
            if (bytes || texto || f)
                return 2;
            const QString esperado = QStringLiteral("El documento XML ") + QString::fromUtf8(c.motivo);
            return d.error() == esperado && t.error() == esperado && firma == esperado ? 0 : 3;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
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

// A further run of a part: `unidad` written `veces` times, then `fin`.
struct Tramo {
    QString unidad;
    qint64 veces = 0;
    QString fin;
};

// One part of a hostile workbook: `inicio`, then `unidad` written `veces`
// times, then `fin`, then each of `mas` (python streams it, so a part of many
// megabytes costs the test nothing to hold). "NS" stands for the
// spreadsheet's namespaces.
struct ParteLibro {
    QString nombre;
    QString inicio;
    QString unidad;
    qint64 veces = 0;
    QString fin;
    QList<Tramo> mas = {};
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
    for (const ParteLibro& p : todas) {
        QJsonArray tramos{QJsonObject{{"unidad", p.unidad}, {"veces", double(p.veces)}, {"fin", p.fin}}};
        for (const Tramo& t : p.mas)
            tramos.append(QJsonObject{{"unidad", t.unidad}, {"veces", double(t.veces)}, {"fin", t.fin}});
        spec.append(QJsonObject{{"nombre", p.nombre}, {"inicio", p.inicio}, {"tramos", tramos}});
    }
    corro_python(QStringLiteral(R"PY(
import sys, json, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9)
for p in json.loads(sys.argv[2]):
    with z.open(p["nombre"], "w", force_zip64=True) as f:
        f.write(p["inicio"].replace("NS", ns).encode())
        for t in p["tramos"]:
            veces = int(t["veces"])
            if veces:
                unidad = t["unidad"].encode()
                lote = max(1, (1 << 20) // len(unidad))
                bloque = unidad * lote
                while veces >= lote:
                    f.write(bloque)
                    veces -= lote
                f.write(unidad * veces)
            f.write(t["fin"].encode())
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

// ------------------------------------------------ one text under every row

namespace {

// What a row keeps of a name made of two cells holding `texto`.
QString nombre_guardado(const QString& texto)
{
    return texto_de_fuera(limpio_texto_planilla((texto + QStringLiteral(" - ") + texto).trimmed().left(50)));
}

// Checks the rows read from a sheet whose name, phone, address and
// description cells all hold `texto` (`filas` rows, from row 2): what each
// keeps is its first characters, cleaned, and the length the text had.
int reviso_filas(const QList<TFilaVerificacion>& filas, int cuantas, const QString& texto)
{
    if (filas.size() != cuantas)
        return 10;
    const QString dir = texto_de_fuera(limpio_texto_planilla(texto.left(kCorteTextoPlanilla)));
    // the names as the whole texts would give them, worked out once
    const QString remitente = nombre_guardado(texto);
    const QString consignatario = nombre_guardado(texto.trimmed());
    for (const TFilaVerificacion& f : filas) {
        if (f.remitente != remitente || f.consignatario != consignatario)
            return 11;
        if (f.dir_remitente != dir || f.dir_cons != dir || f.tel_remitente != dir || f.descripcion != dir)
            return 12;
        if (texto.size() > kCorteTextoPlanilla && f.largos.value(QStringLiteral("DirRemitente")) != texto.size())
            return 13;
    }
    return 0;
}

// The manifest's rows of `archivo` read in a child held to a workbook's
// bound, and checked with reviso_filas; 0 when they are as they should be.
int filas_en_hijo(const QString& archivo, int cuantas, const QString& texto)
{
    return en_hijo_con_tope(kMargenLibro, [&] {
        QString error;
        const auto hoja = abro_planilla(archivo, error);
        if (!hoja)
            return 1;
        QList<TFilaVerificacion> leidas;
        if (!leo_filas_verificacion(*hoja, QString(), leidas, error))
            return 2;
        return reviso_filas(leidas, cuantas, texto);
    });
}

} // namespace

// A shared string of megabytes under every row of the manifest's workbook:
// its bytes are read, trimmed, cleaned and measured once, and each row
// copies what it keeps (a name's 50 letters, the width of a column). Copied
// and cleaned per cell, as it was, a few dozen rows fill the memory the child
// has; in the bound it has, a sheet of thousands of rows is read whole.
TEST_F(LibrosHostiles, UnTextoCompartidoPorTodasLasFilasSeLeeUnaVez)
{
    // 4,000,000 characters: accents and signs to clean, a direction
    // override to make visible
    const QString unidad = QString::fromUtf8("Ab&c<\u00E1\u202E ");
    const int veces = 500000;
    const int filas = 3000;
    const QString s = QStringLiteral("<c t=\"s\"><v>0</v></c>");
    const QString vacia = QStringLiteral("<c/>");
    // A, then C, D, E, F, L, M, N, O and Y holding the text
    const QString fila = QStringLiteral("<row><c t=\"inlineStr\"><is><t>G1</t></is></c>") + vacia + s.repeated(4)
                         + vacia.repeated(5) + s.repeated(4) + vacia.repeated(9) + s + QStringLiteral("</row>");
    const QString archivo = libro_por_partes(
        carpeta + QStringLiteral("/compartido.xlsx"),
        {{QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("<sst NS><si><t>"),
          QStringLiteral("Ab&amp;c&lt;\u00E1\u202E "), veces, QStringLiteral("</t></si></sst>")},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          QStringLiteral("<worksheet NS><sheetData><row><c t=\"inlineStr\"><is><t>Guia</t></is></c></row>"), fila, filas,
          QStringLiteral("</sheetData></worksheet>")}});
    const int r = filas_en_hijo(archivo, filas, unidad.repeated(veces));
    EXPECT_EQ(r, 0) << que_paso(r);
}

// The same through the .xls reader: a shared text converted once, not once
// per cell that holds it (8,000 characters: what one record of the shared
// texts holds).
TEST_F(LibrosHostiles, UnTextoCompartidoDeUnXlsSeConvierteUnaVez)
{
    const QString archivo = carpeta + QStringLiteral("/compartido.xls");
    const int filas = 20000;
    corro_python(QStringLiteral(R"PY(
import sys, xlwt
libro = xlwt.Workbook(encoding="utf-8")
hoja = libro.add_sheet("Hoja")
texto = "Ab&c<\u00e1\u202e " * 1000
hoja.write(0, 0, "Guia")
for f in range(1, int(sys.argv[2]) + 1):
    hoja.write(f, 0, "G1")
    for c in (2, 3, 4, 5, 11, 12, 13, 14, 24):
        hoja.write(f, c, texto)
libro.save(sys.argv[1])
)PY"),
                 {archivo, QString::number(filas)});
    const int r = filas_en_hijo(archivo, filas, QString::fromUtf8("Ab&c<\u00E1\u202E ").repeated(1000));
    EXPECT_EQ(r, 0) << que_paso(r);
}

// ------------------------------------------------ workbooks that cost time

namespace {

// A workbook whose cell A1 (a number) has the style 1, whose number format
// 164 is `inicio`, then `unidad` `veces` times, then `fin`; `estilos` styles
// use it.
QString libro_con_formato(const QString& archivo, const QString& inicio, const QString& unidad, qint64 veces,
                          const QString& fin, qint64 estilos = 1)
{
    return libro_por_partes(
        archivo,
        {{QStringLiteral("xl/_rels/workbook.xml.rels"),
          QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                         "<Relationship Id=\"rId2\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"),
          {}, 0, {}},
         {QStringLiteral("xl/styles.xml"),
          QStringLiteral("<styleSheet NS><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"") + inicio, unidad, veces,
          fin + QStringLiteral("\"/></numFmts><cellXfs><xf numFmtId=\"0\"/>"),
          {{QStringLiteral("<xf numFmtId=\"164\"/>"), estilos, QStringLiteral("</cellXfs></styleSheet>")}}},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          QStringLiteral("<worksheet NS><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c></row></sheetData>"
                         "</worksheet>"),
          {}, 0, {}}});
}

// A zip archive whose directory lists `partes` empty entries, all of them the
// one stored entry at its start (about 50 bytes each): a zip64 directory
// above 65,534.
// With `fin_falso`, the archive's comment holds a second end record of 22
// bytes that declares a single entry: the last one in the file, not the one
// libzip takes.
QString libro_de_partes_vacias(const QString& archivo, qint64 partes, bool fin_falso = false)
{
    corro_python(QStringLiteral(R"PY(
import sys, struct
n = int(sys.argv[2])
falso = sys.argv[3] == "1"
with open(sys.argv[1], "wb") as f:
    nombre = b"xl/workbook.xml"
    local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 0, 0, 0, 0, 0, 0, len(nombre), 0) + nombre
    f.write(local)
    tam = 0
    lote = []
    for i in range(n):
        nm = b"%x" % i
        lote.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0, 0, 0, 0, 0, 0, 0, len(nm), 0, 0, 0, 0, 0, 0) + nm)
        tam += len(lote[-1])
        if len(lote) == 10000:
            f.write(b"".join(lote))
            lote = []
    f.write(b"".join(lote))
    comentario = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, 46 + 2, len(local), 0) if falso else b""
    if n >= 0xFFFF:
        f.write(struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, n, n, tam, len(local)))
        f.write(struct.pack("<IIQI", 0x07064b50, 0, len(local) + tam, 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, len(comentario)))
    else:
        f.write(struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, n, n, tam, len(local), len(comentario)))
    f.write(comentario)
)PY"),
                 {archivo, QString::number(partes), fin_falso ? QStringLiteral("1") : QStringLiteral("0")});
    return archivo;
}

} // namespace

TEST_F(LibrosHostiles, UnFormatoDeNumeroSeJuzgaUnaVezYEnTiempoLineal)
{
    struct Caso {
        const char* que;
        QString inicio, unidad;
        qint64 veces;
        QString fin;
        qint64 estilos;
        bool fecha; // A1 read as a date
        bool rechazado = false; // its start tag passes the ceiling of one
    };
    const QString corchete = QStringLiteral("[");
    const Caso casos[] = {
        // what spreadsheet programs write
        {"fecha corriente", "dd/mm/yyyy", {}, 0, {}, 1, true},
        {"fecha con region", "[$-409]d-mmm-yy;@", {}, 0, {}, 1, true},
        {"horas transcurridas", "[h]:mm:ss", {}, 0, {}, 1, true},
        {"minutos transcurridos en mayusculas", "[MM]:SS", {}, 0, {}, 1, true},
        {"texto citado", "&quot;Dias &quot;0", {}, 0, {}, 1, false},
        {"letra escapada", "\\d0.00", {}, 0, {}, 1, false},
        {"relleno y repeticion", "_(* #,##0_);_(* (#,##0);_(* &quot;-&quot;_)", {}, 0, {}, 1, false},
        {"fecha solo en la segunda seccion", "0.00;[Red]dd/mm", {}, 0, {}, 1, false},
        {"color", "[Red]0.00", {}, 0, {}, 1, false},
        {"condicion", "[&lt;=9999999]###-####", {}, 0, {}, 1, false},
        {"comilla sin cerrar", "&quot;0 d", {}, 0, {}, 1, true},
        {"corchetes dentro de corchetes", "0[[[", {}, 0, "[h]", 1, false},
        // many "[" never closed: each one searched to the end, once
        {"cien mil [", {}, corchete, 100000, {}, 1, false},
        {"trescientos mil [ y una fecha", {}, corchete, 300000, "]d", 1, false},
        // a start tag of megabytes is refused before it is parsed
        {"nueve millones de [", {}, corchete, 9000000, {}, 1, false, true},
        {"un formato de 200 kB en 99.000 estilos", {}, corchete, 200000, {}, 99000, false},
        // Excel's longest code is judged; anything longer is no date
        {"un formato de 255 caracteres", "0", corchete, 252, "]d", 1, true},
        {"un formato de 257 caracteres", "0", corchete, 254, "]d", 1, false},
    };
    int n = 0;
    for (const Caso& c : casos) {
        ASSERT_FALSE(HasFailure()) << c.que;
        const QString archivo =
            libro_con_formato(carpeta + QStringLiteral("/formato%1.xlsx").arg(++n), c.inicio, c.unidad, c.veces, c.fin, c.estilos);
        const int r = en_hijo_con_tope(kMargenLibro, [&] {
            TLectorXlsx l;
            if (!l.Abro(archivo))
                return c.rechazado && l.Error().contains(QStringLiteral("etiqueta de más de")) ? 0 : 1;
            if (c.rechazado)
                return 3;
            const QVariant v = l.Valor(1, 1);
            return (v.typeId() == QMetaType::QDateTime) == c.fecha ? 0 : 2;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
}

TEST_F(LibrosHostiles, UnArchivoDeMuchasPartesSeRechazaAntesDeLeerlas)
{
    const struct {
        const char* que;
        qint64 partes;
        bool fin_falso;
    } casos[] = {{"sesenta mil partes", 60000, false},
                 {"doscientas mil partes (zip64)", 200000, false},
                 // libzip weighs every end record it finds, not only the last
                 {"un fin falso en el comentario", 60000, true},
                 {"un fin falso tras el zip64", 200000, true}};
    for (const auto& c : casos) {
        const QString archivo = libro_de_partes_vacias(
            carpeta + QStringLiteral("/partes%1%2.xlsx").arg(c.partes).arg(c.fin_falso ? "f" : ""), c.partes, c.fin_falso);
        const int r = en_hijo_con_tope(std::size_t(64) << 20, [&] {
            QString error;
            if (abro_planilla(archivo, error))
                return 1;
            return error.contains(QStringLiteral("declara %1 partes").arg(c.partes)) ? 0 : 2;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
        // the other reader of archives from outside keeps the same ceiling
        const int u = en_hijo_con_tope(std::size_t(64) << 20, [&] {
            TUnzip z;
            z.ArchiveFile = archivo;
            z.ExtractDir = carpeta + QStringLiteral("/extraido");
            if (z.Extract())
                return 1;
            return z.error().contains(QStringLiteral("declara %1 entradas").arg(c.partes)) ? 0 : 2;
        });
        EXPECT_EQ(u, 0) << c.que << " (zip): " << que_paso(u);
    }
    EXPECT_FALSE(QFileInfo::exists(carpeta + QStringLiteral("/extraido")));
}

// An entry whose size (or place) is 0xFFFFFFFF, the mark that a zip64 record
// holds the true one, with no such record: libzip calls it "No such file",
// which names no cause. Both readers of archives from outside say what it is.
TEST_F(LibrosHostiles, UnaParteDeTamanoImposibleSeNombraComoTal)
{
    for (const char* campo : {"descomprimido", "comprimido", "posicion"}) {
        const QString archivo = carpeta + QStringLiteral("/imposible_%1.xlsx").arg(QLatin1String(campo));
        corro_python(QStringLiteral(R"PY(
import sys, zipfile, struct
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
z.writestr("xl/workbook.xml", '<workbook %s><sheets><sheet name="Hoja" sheetId="1" r:id="rId1"/></sheets></workbook>' % ns)
z.writestr("xl/worksheets/sheet1.xml", '<worksheet %s><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>' % ns)
z.close()
d = bytearray(open(sys.argv[1], "rb").read())
# the sheet's record in the central directory
i = d.find(b"PK\x01\x02" , d.find(b"PK\x01\x02") + 4)
desde = {"comprimido": 20, "descomprimido": 24, "posicion": 42}[sys.argv[2]]
d[i + desde:i + desde + 4] = b"\xff\xff\xff\xff"
open(sys.argv[1], "wb").write(d)
)PY"),
                     {archivo, QLatin1String(campo)});
        QString error;
        EXPECT_EQ(abro_planilla(archivo, error), nullptr) << campo;
        EXPECT_TRUE(error.contains(QStringLiteral("declara un tamaño o una posición de 4294967295 bytes (0xFFFFFFFF)")))
            << campo << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("No such file"))) << campo;
        TUnzip z;
        z.ArchiveFile = archivo;
        z.ExtractDir = carpeta + QStringLiteral("/extraido");
        EXPECT_FALSE(z.Extract()) << campo;
        EXPECT_TRUE(z.error().contains(QStringLiteral("(0xFFFFFFFF)"))) << campo << ": " << z.error().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(carpeta + QStringLiteral("/extraido")));
}

// A cell of 400,000 attributes held the reconciliation's reader for most of
// a minute: its start tag is refused before the parser is given it, whatever
// part of the workbook it is in.
TEST_F(LibrosHostiles, UnaEtiquetaDeMilesDeAtributosSeRechazaAntesDeLeerla)
{
    const struct {
        const char* que;
        const char* parte;
        const char* abre; // the element that carries them
        const char* cierra;
    } casos[] = {
        {"una celda", "xl/worksheets/sheet1.xml",
         "<worksheet NS><sheetData><row r=\"1\"><c r=\"A1\"", "><v>1</v></c></row></sheetData></worksheet>"},
        {"un estilo", "xl/styles.xml", "<styleSheet NS><cellXfs><xf", "/></cellXfs></styleSheet>"},
    };
    for (const auto& c : casos) {
        const QString archivo = carpeta + QStringLiteral("/atributos_%1.xlsx").arg(QString::fromLatin1(c.parte).section(QLatin1Char('/'), -1));
        corro_python(QStringLiteral(R"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr("xl/workbook.xml", '<workbook %s><sheets><sheet name="Hoja" sheetId="1" r:id="rId1"/></sheets></workbook>' % ns)
z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
           '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
           'Target="worksheets/sheet1.xml"/></Relationships>')
atributos = "".join(' a%d="1"' % i for i in range(400000))
parte = sys.argv[2]
if parte != "xl/worksheets/sheet1.xml":
    z.writestr("xl/worksheets/sheet1.xml", '<worksheet %s><sheetData/></worksheet>' % ns)
z.writestr(parte, (sys.argv[3] + atributos + sys.argv[4]).replace("NS", ns, 1))
z.close()
)PY"),
                     {archivo, QLatin1String(c.parte), QLatin1String(c.abre), QLatin1String(c.cierra)});
        const int r = en_hijo_con_tope(kMargenLibro, [&] {
            QString error;
            if (abro_planilla(archivo, error))
                return 1;
            return error.contains(QLatin1String(c.parte)) && error.contains(QStringLiteral("más de 256 atributos")) ? 0 : 2;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
}

// A sheet declared in EBCDIC or UTF-7 hid its start tags from the measure and
// held the workbook's opening most of a minute; one of 250 nested elements of
// 250 prefixes each, over a minute. Each is refused naming its part.
TEST_F(LibrosHostiles, UnaParteEnOtraCodificacionOConMilesDeEspaciosSeRechaza)
{
    const struct {
        const char* que;
        const char* forma;
        const char* motivo;
    } casos[] = {
        {"IBM037", "ibm037", "codificación IBM037, que no se acepta"},
        {"UTF-7", "utf7", "codificación UTF-7, que no se acepta"},
        {"250 por 250 espacios", "espacios", "declara más de 256 espacios de nombres a la vez"},
        // within the depth: the bound of the declarations alone stops it
        {"120 por 250 espacios y 20.000 nombres", "espacios120", "declara más de 256 espacios de nombres a la vez"},
        {"200 anidados", "anidados", "anida más de 128 elementos"},
    };
    for (const auto& c : casos) {
        const QString archivo = carpeta + QStringLiteral("/%1.xlsx").arg(QLatin1String(c.forma));
        corro_python(QStringLiteral(R"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr("xl/workbook.xml", '<workbook %s><sheets><sheet name="Hoja" sheetId="1" r:id="rId1"/></sheets></workbook>' % ns)
z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
           '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
           'Target="worksheets/sheet1.xml"/></Relationships>')
forma = sys.argv[2]
celda = '<c r="A1"' + "".join(' a%d="1"' % i for i in range(20000)) + '><v>1</v></c>'
hoja = '<worksheet %s><sheetData><row r="1">%s</row></sheetData></worksheet>' % (ns, celda)
if forma == "ibm037":
    datos = b'<?xml version="1.0" encoding="IBM037"?>' + hoja.encode("cp037")
elif forma == "utf7":
    cuerpo = hoja.replace("<", "+ADw-").replace(">", "+AD4-").replace("=", "+AD0-").replace('"', "+ACI-")
    datos = ('<?xml version="1.0" encoding="UTF-7"?>' + cuerpo).encode()
elif forma.startswith("espacios"):
    niveles, nombres = (120, 20000) if forma == "espacios120" else (250, 2000)
    abre = "".join("<e%d %s>" % (l, " ".join('xmlns:p%d_%d="urn:%d:%d"' % (l, p, l, p) for p in range(250))) for l in range(niveles))
    cierra = "".join("</e%d>" % l for l in reversed(range(niveles)))
    datos = ('<worksheet %s><sheetData>%s%s%s</sheetData></worksheet>' % (ns, abre, '<p0_0:x p0_0:a="1"/>' * nombres, cierra)).encode()
else:
    datos = ('<worksheet %s><sheetData>%s%s</sheetData></worksheet>' % (ns, "<row>" * 200, "</row>" * 200)).encode()
z.writestr("xl/worksheets/sheet1.xml", datos)
z.close()
)PY"),
                     {archivo, QLatin1String(c.forma)});
        const int r = en_hijo_con_tope(kMargenLibro, [&] {
            QString error;
            if (abro_planilla(archivo, error))
                return 1;
            return error.contains(QLatin1String("xl/worksheets/sheet1.xml")) && error.contains(QString::fromUtf8(c.motivo))
                ? 0
                : 2;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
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
    // a shared-strings table (SST) that declares ten million texts: FreeXL
    // gives up on it and says OK without a workbook
    QByteArray textos = bytes;
    const qsizetype t = textos.indexOf(QByteArray("\xfc\x00", 2));
    ASSERT_GE(t, 0);
    textos.replace(t + 4, 8, QByteArray("\x80\x96\x98\x00\x80\x96\x98\x00", 8));

    const CasoLibro casos[] = {
        {"cortado a la mitad", variante("cortado.xls", bytes.left(bytes.size() / 2)), "está dañado"},
        {"sin el libro", variante("sin_libro.xls", sin_libro), "protegido con contraseña"},
        {"cabecera sola", variante("cabecera.xls", bytes.left(8)), "está dañado"},
        {"hoja de 16 millones de celdas", variante("dimensiones.xls", dimensiones), "celdas"},
        {"diez millones de textos", variante("textos.xls", textos), "(FreeXL) no lo pudo abrir"},
    };
    for (const CasoLibro& c : casos) {
        const int r = en_hijo_con_tope(kMargenLibro, [&] {
            QString e;
            if (abro_planilla(c.archivo, e))
                return 1;
            // words, never a bare number of the library's, nor nothing after the colon
            if (e.contains(QLatin1String("error -")) || e.contains(QLatin1String("(error")) || e.trimmed().endsWith(':'))
                return 2;
            return e.contains(QString::fromUtf8(c.motivo)) && e.contains(c.archivo) ? 0 : 3;
        });
        EXPECT_EQ(r, 0) << c.que;
    }
    EXPECT_NE(abro_planilla(sano, error), nullptr) << error.toStdString();
}

// ------------------------------------------------ texts from outside, shown

namespace {

// What a person reads of a text of `largo` characters once it is cut.
QString largo_mostrado(qsizetype largo)
{
    return QStringLiteral("(%1 caracteres").arg(numero_con_miles(double(largo), 0));
}

} // namespace

TEST(TextosDeAfuera, SeMuestraUnTrozoConElLargoEntero)
{
    const qsizetype treinta_mb = 31457280;
    struct Caso {
        const char* que;
        std::function<QString()> mostrado; // what ends up shown
        qsizetype tope;                    // the most it may hold
        qsizetype largo;                   // the whole length it must name
    };
    const QString enorme(treinta_mb, QLatin1Char('9'));
    const QString siete_mb = QStringLiteral("Rechazo: ") + QString(7 * 1024 * 1024, QLatin1Char('x'));
    QString muchas_lineas;
    for (int i = 0; i < 20000; ++i)
        muchas_lineas += QStringLiteral("linea %1\n").arg(i);
    const Caso casos[] = {
        {"mensaje de error", [&] { Mensajes::error(QStringLiteral("No es un numero: ") + enorme); return Mensajes::textos().last(); },
         11000, treinta_mb + 17},
        {"informacion", [&] { Mensajes::informacion(siete_mb); return Mensajes::textos().last(); }, 11000, siete_mb.size()},
        {"confirmacion", [&] { Mensajes::confirmacion(siete_mb); return Mensajes::textos().last(); }, 11000, siete_mb.size()},
        {"ventana de error de sistema",
         [&] { Mensajes::error_sistema(QStringLiteral("insert into X values ('") + enorme + QStringLiteral("')")); return Mensajes::textos().last(); },
         45000, treinta_mb + 25},
        {"mensaje de muchas lineas", [&] { Mensajes::error(muchas_lineas); return Mensajes::textos().last(); }, 11000,
         muchas_lineas.size()},
        {"fila nueva", [&] { std::unique_ptr<QTreeWidgetItem> f(agrego_fila(nullptr, siete_mb, {siete_mb})); return f->text(1); },
         600, siete_mb.size()},
        {"texto puesto en una fila",
         [&] {
             std::unique_ptr<QTreeWidgetItem> f(agrego_fila(nullptr, QStringLiteral("G1"), {QString()}));
             f->setText(1, siete_mb);
             return f->text(1);
         },
         600, siete_mb.size()},
    };
    for (const Caso& c : casos) {
        const int r = en_hijo_con_tope(kMargenMemoria, [&] {
            Mensajes::limpio();
            const QString t = c.mostrado();
            if (t.size() > c.tope)
                return 1;
            // the start of the text, and how long it was
            if (!t.contains(largo_mostrado(c.largo)))
                return 2;
            return t.startsWith(c.que == QByteArrayLiteral("mensaje de muchas lineas") ? QStringLiteral("linea 0")
                                                                                       : QString())
                ? 0
                : 3;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
    // a short text is shown as it is
    Mensajes::limpio();
    Mensajes::error(QStringLiteral("corto"));
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("corto")});
}

// A text from outside is kept as it reads: what would hide, reverse or break
// it is written as its code, a blank that only breaks or pads the line as a
// blank; a text without any is the same text, not a copy.
TEST(TextosDeAfuera, LoQueNoSeVeSeEscribeComoSuCodigo)
{
    const struct {
        const char* que;
        QString de_fuera;
        QString guardado;
    } casos[] = {
        {"direccion invertida", QString::fromUtf8("T8\u202Eexe.HTML"), "T8<U+202E>exe.HTML"},
        {"invisibles juntos", QString::fromUtf8("Rem\u200B\u202Eitente"), "Rem<U+200B><U+202E>itente"},
        {"aislado y marca de orden", QString::fromUtf8("Con\u2066sig\u00A0natario \uFEFF"), "Con<U+2066>sig natario <U+FEFF>"},
        {"C1", QString::fromUtf8("Calle\xC2\x85" " 1\xC2\x9B"), "Calle<U+0085> 1<U+009B>"},
        {"C0", QStringLiteral("a\x1b[31mb\x7f"), "a<U+001B>[31mb<U+007F>"},
        {"saltos y tabuladores", QStringLiteral("Av.\r\n18 de Julio\t1234\nap. 2\r"), "Av. 18 de Julio 1234 ap. 2 "},
        {"espacios que no cortan", QString::fromUtf8("1\u20072\u202F3"), "1 2 3"},
        {"etiqueta fuera del plano basico", QString::fromUtf8("A\U000E0041B"), "A<U+E0041>B"},
        {"separador de linea", QString::fromUtf8("a\u2028b"), "a<U+2028>b"},
        {"sin nada que mostrar", QString::fromUtf8("Peña & Cía"), QString::fromUtf8("Peña & Cía")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(texto_de_fuera(c.de_fuera), c.guardado) << c.que;
    // nothing to write otherwise: the same characters
    const QString limpio = QStringLiteral("Calle 1");
    EXPECT_EQ(texto_de_fuera(QString(limpio)).constData(), limpio.constData());

    // the XML readers: a value as kept, a key as it came for its caller to refuse
    TXmlDoc doc;
    ASSERT_TRUE(doc.cargo_texto(QString::fromUtf8("<G><nombre> Rem\u202Eitente </nombre><numero>T8\u202E1</numero></G>")));
    EXPECT_EQ(xml_doy_texto(doc.raiz(), "nombre"), "Rem<U+202E>itente");
    EXPECT_EQ(xml_doy_clave(doc.raiz(), "numero"), QString::fromUtf8("T8\u202E1"));
    EXPECT_EQ(caracter_no_aceptado("El numero", xml_doy_clave(doc.raiz(), "numero"), "en un numero"),
              "El numero tiene un caracter de control, invisible o de direccion del texto (U+202E) en la posicion 3, que "
              "no se acepta en un numero");
}

TEST_F(LibrosHostiles, LaConciliacionCitaUnTrozoDeLaCeldaQueNoEsNumero)
{
    // a cell of 30 MB in the weight's column (U) of the manifest's workbook
    const QString archivo = libro_por_partes(
        carpeta + QStringLiteral("/conciliacion.xlsx"),
        {{QStringLiteral("xl/worksheets/sheet1.xml"),
          QStringLiteral("<worksheet NS><sheetData><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>G1</t></is></c>"
                         "<c r=\"U2\" t=\"inlineStr\"><is><t>"),
          QStringLiteral("9"), 30000000, QStringLiteral("x</t></is></c></row></sheetData></worksheet>")}});
    const int r = en_hijo_con_tope(kMargenLibro, [&] {
        QString error;
        const auto hoja = abro_planilla(archivo, error);
        if (!hoja)
            return 1;
        QList<TFilaVerificacion> filas;
        if (leo_filas_verificacion(*hoja, QString(), filas, error))
            return 2;
        if (!error.contains(QLatin1String("columna U no es un numero")))
            return 3;
        return error.size() < 600 && error.contains(largo_mostrado(30000001)) ? 0 : 4;
    });
    EXPECT_EQ(r, 0) << que_paso(r);
}

// ------------------------------------------------ certificates

namespace {

// A .p12 made by openssl (`opciones` added to "pkcs12 -export") whose
// iteration counts of 2048 are then written as `iteraciones`: the integrity
// check's ("mac") or every other one ("resto"). The DER is walked by python,
// into the octet strings that hold DER, and written again with its lengths.
QString pfx_con_iteraciones(const QString& carpeta, const QString& nombre, const QStringList& opciones, const QString& cual,
                            qint64 iteraciones)
{
    const QString clave = carpeta + QStringLiteral("/clave.pem"), cert = carpeta + QStringLiteral("/cert.pem");
    if (!QFile::exists(cert))
        corro_python(QStringLiteral(R"PY(
import subprocess, sys
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                "-keyout", sys.argv[1], "-out", sys.argv[2], "-subj", "/CN=Iteraciones", "-days", "2"],
               check=True, capture_output=True)
)PY"),
                     {clave, cert});
    const QString original = carpeta + QLatin1Char('/') + nombre + QStringLiteral(".original.p12");
    const QString archivo = carpeta + QLatin1Char('/') + nombre + QStringLiteral(".p12");
    corro_python(QStringLiteral(R"PY(
import subprocess, sys
clave, cert, original, archivo, cual, iteraciones = sys.argv[1:7]
subprocess.run(["openssl", "pkcs12", "-export", "-inkey", clave, "-in", cert, "-out", original,
                "-passout", "pass:clave", "-iter", "2048"] + sys.argv[7:], check=True, capture_output=True)
datos = open(original, "rb").read()

def lee(b, i):
    t = b[i]; l = b[i + 1]; i += 2
    if l & 0x80:
        n = l & 0x7f
        l = int.from_bytes(b[i:i + n], "big"); i += n
    return t, i, l

def arbol(b):
    r, i = [], 0
    while i < len(b):
        if i + 2 > len(b):
            return None
        t, s, l = lee(b, i)
        if s + l > len(b) or (b[i + 1] == 0x80):
            return None
        c = b[s:s + l]
        hijos = arbol(c) if (t & 0x20) or (t == 0x04 and l > 2 and c[0] == 0x30) else None
        if (t & 0x20) and hijos is None:
            return None
        # an octet string of random bytes (a salt, a digest) that happens to
        # read as DER is left as it is
        if hijos is not None and escribo(hijos) != c:
            if t & 0x20:
                return None
            hijos = None
        r.append([t, c, hijos]); i = s + l
    return r

def largo(n):
    if n < 0x80:
        return bytes([n])
    s = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(s)]) + s

def escribo(nodos):
    return b"".join(bytes([t]) + largo(len(c2)) + c2
                    for t, c, h in nodos for c2 in [escribo(h) if h is not None else c])

nuevo = int(iteraciones).to_bytes((int(iteraciones).bit_length() + 8) // 8, "big")
pfx = arbol(datos)
mac = pfx[0][2][2][2][2] if len(pfx[0][2]) > 2 else None
def cambio(nodos):
    for n in nodos:
        if n[2] is not None:
            cambio(n[2])
        elif n[0] == 0x02 and n[1] == b"\x08\x00" and (n is mac) == (cual == "mac"):
            n[1] = nuevo
cambio(pfx)
open(archivo, "wb").write(escribo(pfx))
)PY"),
                 QStringList{clave, cert, original, archivo, cual, QString::number(iteraciones)} + opciones);
    return archivo;
}

// Imports `archivo` into a store of its own in a child under the usual
// ceilings: 0 when it was imported and `motivo` is nullptr, or refused with
// `motivo` and the file's name in the reason; another code otherwise.
int importo_en_hijo(const QString& carpeta, const char* que, const QString& archivo, const char* motivo)
{
    return en_hijo_con_tope(kMargenMemoria, [&] {
        Mensajes::limpio();
        TAlmacenCertificados almacen(carpeta + QStringLiteral("/almacen_") + QString::fromLatin1(que).replace(' ', '_'));
        const bool ok = almacen.importo_pfx(archivo, QStringLiteral("clave"));
        if (!motivo)
            return ok ? 0 : 1;
        if (ok)
            return 2;
        // said as such, with the file's name
        return almacen.ultimo_error().contains(QString::fromUtf8(motivo))
                && almacen.ultimo_error().contains(QFileInfo(archivo).fileName())
            ? 0
            : 3;
    });
}

} // namespace

TEST(CertificadosHostiles, UnaCuentaDeIteracionesDesmedidaSeRechazaSinCalcularla)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("iteraciones"));
    struct Caso {
        const char* que;
        QString archivo;
        bool importa;
    };
    const Caso casos[] = {
        {"como lo exporta openssl", pfx_con_iteraciones(carpeta, "sano", {}, "mac", 2048), true},
        {"integridad de dos mil millones", pfx_con_iteraciones(carpeta, "mac", {}, "mac", 2000000000), false},
        // without an integrity check the key is the first thing derived
        {"clave de dos mil millones",
         pfx_con_iteraciones(carpeta, "clave", {"-nomac", "-certpbe", "NONE"}, "resto", 2000000000), false},
        {"certificados cifrados con dos mil millones",
         pfx_con_iteraciones(carpeta, "cifrados", {"-nomac", "-keypbe", "NONE", "-certpbe", "AES-256-CBC"}, "resto",
                             2000000000),
         false},
        {"una cuenta que no cabe en 64 bits",
         pfx_con_iteraciones(carpeta, "enorme", {"-nomac", "-certpbe", "NONE"}, "resto", std::numeric_limits<qint64>::max()),
         false},
        {"apenas por encima del tope", pfx_con_iteraciones(carpeta, "tope", {}, "mac", 10000001), false},
    };
    for (const Caso& c : casos) {
        ASSERT_FALSE(HasFailure()) << c.que;
        const int r = importo_en_hijo(carpeta, c.que, c.archivo, c.importa ? nullptr : "iteraciones");
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
    TAlmacenCertificados almacen(carpeta + QStringLiteral("/almacen_mensaje"));
    EXPECT_FALSE(almacen.importo_pfx(casos[1].archivo, QStringLiteral("otra")));
    EXPECT_TRUE(almacen.ultimo_error().contains(QStringLiteral("%1 iteraciones").arg(numero_con_miles(2000000000, 0))))
        << almacen.ultimo_error().toStdString();
}

namespace {

// A key and a certificate of its own for the files below, made once.
struct ParPrueba {
    EVP_PKEY* clave = nullptr;
    X509* cert = nullptr;
};

const ParPrueba& par_prueba()
{
    static const ParPrueba par = [] {
        ParPrueba r;
        r.clave = EVP_RSA_gen(2048);
        r.cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(r.cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(r.cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(r.cert), 86400);
        X509_set_pubkey(r.cert, r.clave);
        X509_NAME* n = X509_get_subject_name(r.cert);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Derivaciones"), -1, -1, 0);
        X509_set_issuer_name(r.cert, n);
        X509_sign(r.cert, r.clave, EVP_sha256());
        return r;
    }();
    return par;
}

// A .p12 under the password "clave" (its integrity check of 2048 rounds)
// holding the certificate and `claves` shrouded copies of the key, each
// encrypted with the algorithm `uso` makes and then described by the one
// `declaro` makes (nothing: the one used). What a file declares is what an
// import would run, without anybody having run it to make the file.
QString pfx_armado(const QString& archivo, int claves, const std::function<X509_ALGOR*()>& uso,
                   const std::function<X509_ALGOR*()>& declaro = {})
{
    const ParPrueba& par = par_prueba();
    STACK_OF(PKCS12_SAFEBAG)* bolsas = sk_PKCS12_SAFEBAG_new_null();
    sk_PKCS12_SAFEBAG_push(bolsas, PKCS12_SAFEBAG_create_cert(par.cert));
    for (int i = 0; i < claves; ++i) {
        PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(par.clave);
        X509_SIG* sobre = PKCS8_set0_pbe("clave", 5, p8, uso());
        PKCS8_PRIV_KEY_INFO_free(p8);
        if (declaro) {
            X509_ALGOR* alg = nullptr;
            X509_SIG_getm(sobre, &alg, nullptr);
            X509_ALGOR* d = declaro();
            X509_ALGOR_copy(alg, d);
            X509_ALGOR_free(d);
        }
        sk_PKCS12_SAFEBAG_push(bolsas, PKCS12_SAFEBAG_create0_pkcs8(sobre));
    }
    STACK_OF(PKCS7)* partes = sk_PKCS7_new_null();
    sk_PKCS7_push(partes, PKCS12_pack_p7data(bolsas));
    sk_PKCS12_SAFEBAG_pop_free(bolsas, PKCS12_SAFEBAG_free);
    PKCS12* p12 = PKCS12_add_safes(partes, 0);
    sk_PKCS7_pop_free(partes, PKCS7_free);
    PKCS12_set_mac(p12, "clave", -1, nullptr, 0, 2048, nullptr);
    unsigned char* der = nullptr;
    const int largo = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    QFile f(archivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(der), largo);
    OPENSSL_free(der);
    return archivo;
}

X509_ALGOR* scrypt(uint64_t n, uint64_t r, uint64_t p)
{
    return PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), nullptr, 0, nullptr, n, r, p);
}

// The same with numbers OpenSSL would not even write: a small one made, its
// numbers written over.
X509_ALGOR* scrypt_declarado(uint64_t n, uint64_t r, uint64_t p)
{
    X509_ALGOR* a = scrypt(1024, 8, 1);
    auto* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), a->parameter));
    auto* kdf = static_cast<SCRYPT_PARAMS*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(SCRYPT_PARAMS), pbe2->keyfunc->parameter));
    ASN1_INTEGER_set_uint64(kdf->costParameter, n);
    ASN1_INTEGER_set_uint64(kdf->blockSize, r);
    ASN1_INTEGER_set_uint64(kdf->parallelizationParameter, p);
    ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(SCRYPT_PARAMS), kdf, &pbe2->keyfunc->parameter);
    ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), pbe2, &a->parameter);
    SCRYPT_PARAMS_free(kdf);
    PBE2PARAM_free(pbe2);
    return a;
}

X509_ALGOR* pbkdf2(int iteraciones)
{
    return PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), iteraciones, nullptr, 0, nullptr, NID_hmacWithSHA256);
}

} // namespace

// Every derivation the format allows is counted before any runs: PBES2 with
// scrypt (its rounds and its memory), the PKCS#12 scheme of old exports, and
// the work of all the file's derivations together, not each one alone.
TEST(CertificadosHostiles, TodaDerivacionSeCuentaYSeSumaAntesDeCorrer)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("derivaciones"));
    auto archivo = [&](const char* n) { return carpeta + QLatin1Char('/') + QLatin1String(n) + QStringLiteral(".p12"); };
    struct Caso {
        const char* que;
        QString archivo;
        const char* motivo; // nullptr: imported
    };
    const Caso casos[] = {
        {"scrypt como lo usa openssl", pfx_armado(archivo("scrypt"), 1, [] { return scrypt(16384, 8, 1); }), nullptr},
        // within the memory OpenSSL allows, minutes of work
        {"scrypt de veinte mil pasadas",
         pfx_armado(archivo("pasadas"), 1, [] { return scrypt(1024, 8, 1); }, [] { return scrypt(8192, 8, 20000); }),
         "iteraciones"},
        {"scrypt de un giga de memoria",
         pfx_armado(archivo("memoria"), 1, [] { return scrypt(1024, 8, 1); }, [] { return scrypt_declarado(1 << 20, 8, 1); }),
         "MB de memoria"},
        {"scrypt de pasadas sin fin",
         pfx_armado(archivo("sin_fin"), 1, [] { return scrypt(1024, 8, 1); },
                    [] { return scrypt_declarado(1024, 1, (uint64_t(1) << 62)); }),
         "MB de memoria"},
        // each under the ceiling, together far above it
        {"ocho claves de dos millones",
         pfx_armado(archivo("ocho"), 8, [] { return pbkdf2(1000); }, [] { return pbkdf2(2000000); }), "en total"},
        {"doce claves 3DES de medio millon",
         pfx_armado(archivo("legado"), 12, [] { return pbkdf2(1000); },
                    [] { return PKCS5_pbe_set(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, 500000, nullptr, 0); }),
         "en total"},
    };
    for (const Caso& c : casos) {
        ASSERT_FALSE(HasFailure()) << c.que;
        const int r = importo_en_hijo(carpeta, c.que, c.archivo, c.motivo);
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
    TAlmacenCertificados almacen(carpeta + QStringLiteral("/almacen_mensaje"));
    EXPECT_FALSE(almacen.importo_pfx(casos[4].archivo, QStringLiteral("clave")));
    EXPECT_TRUE(almacen.ultimo_error().contains(QStringLiteral("(10 derivaciones de su contraseña)")))
        << almacen.ultimo_error().toStdString();
}

TEST(CertificadosHostiles, UnArchivoDeAutoridadesDeMilesSeRechazaAlElegirlo)
{
    const CertificadosPrueba cert = creo_certificados(carpeta_vacia(QStringLiteral("autoridades_muchas")));
    ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
    QFile f(cert.ca);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray una = f.readAll();
    f.close();
    // the same authority written many times: counted, never parsed
    const QString muchas = QFileInfo(cert.ca).path() + QStringLiteral("/muchas.pem");
    QFile g(muchas);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    for (int i = 0; i < 5000; ++i)
        g.write(una);
    g.close();
    const int r = en_hijo_con_tope(kMargenMemoria, [&] {
        QString motivo;
        if (es_archivo_autoridades(muchas, motivo))
            return 1;
        return motivo.contains(QLatin1String("5000 certificados")) && motivo.contains(muchas) ? 0 : 2;
    });
    EXPECT_EQ(r, 0) << que_paso(r);
}

namespace {

// Two test authorities and an https server certified by the first.
class AutoridadesHostiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        cert = creo_certificados(carpeta_vacia(QStringLiteral("autoridades_version")));
        ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
        otra = creo_certificados(carpeta_vacia(QStringLiteral("autoridades_otra")));
        ASSERT_TRUE(otra.ok()) << otra.error.toStdString();
        s.certificado(cert.cert, cert.clave);
        s.respuesta("/seguro", 200, "secreto");
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    }
    static QByteArray leo(const QString& a)
    {
        QFile f(a);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    CertificadosPrueba cert, otra;
    ServidorPrueba s{ServidorPrueba::Modo::Https};
};

} // namespace

TEST_F(AutoridadesHostiles, LasAutoridadesSeLeenUnaVezPorVersionDelArchivo)
{
    auto escribo = [](const QString& a, const QByteArray& datos) {
        QFile f(a);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(datos) == datos.size();
    };
    const QString elegido = QFileInfo(otra.ca).path() + QStringLiteral("/elegido.pem");
    ASSERT_TRUE(escribo(elegido, leo(cert.ca)));
    QString motivo;
    ASSERT_TRUE(es_archivo_autoridades(elegido, motivo)) << motivo.toStdString();
    THttpsClient c;
    c.ArchivoCA = elegido;
    EXPECT_EQ(c.Get(s.url("/seguro")), "secreto");
    EXPECT_EQ(c.Get(s.url("/seguro")), "secreto");
    // another authority in the same file: the next request trusts it alone
    ASSERT_TRUE(escribo(elegido, leo(otra.ca) + QByteArray(64, '\n')));
    EXPECT_EQ(c.Get(s.url("/seguro")), "");
    EXPECT_EQ(c.UltimaFalla(), TFallaHttp::Tls);
    ASSERT_TRUE(escribo(elegido, leo(cert.ca)));
    EXPECT_EQ(c.Get(s.url("/seguro")), "secreto");
}

// The cache of authorities is keyed by what was read: a file written again
// in place, of the same size and with its time set back (what a look at the
// file's version before and after reading cannot tell apart), is trusted
// for what it holds now.
TEST_F(AutoridadesHostiles, LasAutoridadesSeReconocenPorLoQueSeLeyo)
{
    // both of one size
    QByteArray buena = leo(cert.ca), ajena = leo(otra.ca);
    const qsizetype largo = std::max(buena.size(), ajena.size()) + 16;
    buena += QByteArray(largo - buena.size(), '\n');
    ajena += QByteArray(largo - ajena.size(), '\n');
    const QString elegido = QFileInfo(otra.ca).path() + QStringLiteral("/en_su_lugar.pem");
    // written in place (the same file), its time of change set back
    auto reescribo = [&](const QByteArray& datos, const struct stat& antes) {
        QFile f(elegido);
        if (!f.open(QIODevice::ReadWrite) || f.write(datos) != datos.size())
            return false;
        f.close();
        const timespec tiempos[2] = {antes.st_atim, antes.st_mtim};
        return ::utimensat(AT_FDCWD, QFile::encodeName(elegido).constData(), tiempos, 0) == 0;
    };
    {
        QFile f(elegido);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(buena);
    }
    const int r = en_hijo_con_tope(kMargenMemoria, [&] {
        alarm(60);
        THttpsClient c;
        c.ArchivoCA = elegido;
        if (c.Get(s.url("/seguro")) != QLatin1String("secreto"))
            return 1;
        struct stat antes;
        if (::stat(QFile::encodeName(elegido).constData(), &antes) != 0 || !reescribo(ajena, antes))
            return 2;
        struct stat despues;
        ::stat(QFile::encodeName(elegido).constData(), &despues);
        if (despues.st_ino != antes.st_ino || despues.st_size != antes.st_size
            || despues.st_mtim.tv_nsec != antes.st_mtim.tv_nsec || despues.st_mtim.tv_sec != antes.st_mtim.tv_sec)
            return 3; // the file must look the same from outside
        // another authority, the same look: the server is no longer trusted
        if (!c.Get(s.url("/seguro")).isEmpty() || c.UltimaFalla() != TFallaHttp::Tls)
            return 4;
        // and back: trusted again
        if (!reescribo(buena, antes) || c.Get(s.url("/seguro")) != QLatin1String("secreto"))
            return 5;
        // a file that can no longer be read is not served from the cache
        if (::geteuid() != 0) {
            QFile::setPermissions(elegido, QFileDevice::Permissions());
            c.Get(s.url("/seguro"));
            QFile::setPermissions(elegido, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (c.exito())
                return 6;
        }
        return 0;
    });
    EXPECT_EQ(r, 0) << que_paso(r);
}

TEST(RespuestasHttpHostiles, UnTiempoAgotadoDiceSiFueElServidor)
{
    ServidorPrueba s;
    s.colgar(QStringLiteral("/colgado"));
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    THttpsClient c;
    c.TiempoTotal = 1;
    c.Get(s.url("/colgado"));
    EXPECT_EQ(c.UltimaFalla(), TFallaHttp::TiempoAgotado);
    EXPECT_TRUE(c.motivo_falla().contains(QLatin1String("esperando al servidor"))) << c.motivo_falla().toStdString();
}

TEST(RespuestasHttpHostiles, CadaCodigoDeLibcurlSeDiceEnPalabras)
{
    // what an HTTP or HTTPS transfer can end with (FTP, LDAP, TFTP, SSH and
    // RTSP codes never do here)
    const int codigos[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  16, 18, 22, 23, 25, 26, 27, 28, 33, 34, 35, 36, 37, 42,
                           43, 45, 47, 48, 49, 52, 53, 54, 55, 56, 58, 59, 60, 61, 63, 64, 65, 66, 67, 77, 80, 81, 82,
                           83, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99};
    const QString generico = falla_curl_en_palabras(9999);
    for (int c : codigos) {
        const QString t = falla_curl_en_palabras(c);
        EXPECT_NE(t, generico) << c;
    }
    EXPECT_EQ(falla_curl_en_palabras(56), QStringLiteral("fallo la recepcion de datos"));
    EXPECT_EQ(falla_curl_en_palabras(27), QStringLiteral("no hay memoria suficiente para la transferencia"));
}

// ------------------------------------------------ reference catalogues

TEST(CatalogosHostiles, UnaLineaDeMillonesDeComasNoCreceConSusCampos)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("catalogos_hostiles"));
    auto escribo = [&](const QString& caso, const QByteArray& inicio, const QByteArray& unidad, qint64 veces,
                       const QByteArray& fin) {
        QDir().mkpath(carpeta + QLatin1Char('/') + caso);
        const QString archivo = carpeta + QLatin1Char('/') + caso + QStringLiteral("/TIPO_DOC.csv");
        QFile f(archivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inicio);
        QByteArray lote;
        for (qint64 i = 0; i < veces; ++i) {
            lote += unidad;
            if (lote.size() > (1 << 20)) {
                f.write(lote);
                lote.clear();
            }
        }
        f.write(lote + fin);
        return archivo;
    };
    struct Caso {
        const char* que;
        QString archivo;
        const char* motivo;
    };
    const Caso casos[] = {
        {"quince millones de comas", escribo("comas", "codigo,nombre\n1,", ",", 15000000, "\n"),
         "linea 2: tiene 15000002 campos y la cabecera 2"},
        {"cabecera de millones de columnas", escribo("cabecera", "codigo,nombre", ",x", 7000000, "\n1,a\n"),
         "la columna \"x\" no es de la tabla"},
        {"comillas que no se cierran", escribo("comillas", "codigo,nombre\n1,\"", "a,", 5000000, "\n"),
         "linea 2: faltan las comillas"},
        // each quote after the field's first letter is one more letter of it
        {"diez millones de comillas en un campo", escribo("muchas_comillas", "codigo,nombre\n1,x", "\"", 10000000, "\n"),
         "linea 2: \"nombre\" tiene 10000001 caracteres y admite 100"},
        // every line read and checked, the last one repeats the first code
        {"un millon trescientas mil lineas", escribo("lineas", "codigo,nombre\n", "", 0, QByteArray()), "ya esta en la linea 2"},
    };
    // the long honest file is written apart: a line per code
    {
        QFile f(casos[4].archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray t = "codigo,nombre\n";
        for (int i = 1; i <= 1300000; ++i)
            t += QByteArray::number(i) + ",T\n";
        f.write(t + "1,otra vez\n");
    }
    for (const Caso& c : casos) {
        const int r = en_hijo_con_tope(std::size_t(256) << 20, [&] {
            try {
                cargo_referencias(nullptr, {c.archivo});
                return 1;
            } catch (const ErrorReferencias& e) {
                return e.Message.contains(QString::fromUtf8(c.motivo)) ? 0 : 2;
            }
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
}

// A catalogue's name is shown in every list, combo and print-out: one that
// would show as something else (a terminal's sequence, a lone CR going back
// over the line, the rest reversed) is refused with its line, its column and
// the character; nothing of the file is stored.
TEST(CatalogosHostiles, UnNombreQueSeMuestraComoOtraCosaSeRechaza)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("catalogos_control"));
    struct Caso {
        const char* que;
        QByteArray nombre;
        const char* motivo;
    };
    const Caso casos[] = {
        {"ESC", "ANA\x1b[2JX", "(ESC (U+001B)) en la posicion 4"},
        {"CR solo", "AEREO\rEXPRESO", "(CR (U+000D)) en la posicion 6"},
        {"U+202E", "OTSERPXE \xe2\x80\xae" "AEREO", "(U+202E) en la posicion 10"},
        {"aislado de direccion", "AEREO \xe2\x81\xa7X", "(U+2067) en la posicion 7"},
        {"DEL", "AEREO\x7f", "(DEL (U+007F)) en la posicion 6"},
        {"C1", "A\xc2\x85" "B", "(U+0085) en la posicion 2"},
        {"tabulador", "A\tB", "(TAB (U+0009)) en la posicion 2"},
        // what cannot be seen: two names that differ only by it look the same
        {"espacio de ancho cero", "ANA\xe2\x80\x8bMARIA", "(U+200B) en la posicion 4"},
        {"union de ancho cero", "ANA\xe2\x80\x8dMARIA", "(U+200D) en la posicion 4"},
        {"marca de orden dentro del texto", "ANA\xef\xbb\xbfMARIA", "(U+FEFF) en la posicion 4"},
        {"guion suave", "ANA\xc2\xadMARIA", "(U+00AD) en la posicion 4"},
        {"caracter de etiqueta", "ANA\xf3\xa0\x81\x81", "(U+E0041) en la posicion 4"},
        {"espacio sin corte", "ANA\xc2\xa0MARIA", "(U+00A0) en la posicion 4"},
        {"espacio fino sin corte", "ANA\xe2\x80\xafMARIA", "(U+202F) en la posicion 4"},
        {"espacio de cifra", "ANA\xe2\x80\x87MARIA", "(U+2007) en la posicion 4"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        const QString dir = carpeta + QStringLiteral("/%1").arg(++n);
        QDir().mkpath(dir);
        const QString archivo = dir + QStringLiteral("/TIPO_DOC.csv");
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("codigo,nombre\r\n1,\"" + c.nombre + "\"\r\n");
        f.close();
        const int r = en_hijo_con_tope(std::size_t(256) << 20, [&] {
            try {
                // refused as the file is read, before any database is needed
                cargo_referencias(nullptr, {archivo});
                return 1;
            } catch (const ErrorReferencias& e) {
                return e.Message.contains(QStringLiteral("linea 2: \"nombre\" tiene un caracter de control, invisible o de direccion del "
                                                         "texto "))
                        && e.Message.contains(QString::fromUtf8(c.motivo))
                    ? 0
                    : 3;
            }
        });
        EXPECT_EQ(r, 0) << c.que << ": " << que_paso(r);
    }
}

// A name typed or brought from outside is held to one check: a character
// that does not show as itself (a format character, a no-break space) is
// named with its position wherever it stands, in a name of three letters or
// of a million, in time and memory that grow with the name alone; shown, it
// reads as its code.
TEST(CatalogosHostiles, UnCaracterInvisibleSeNombraDondeEsteEnUnNombre)
{
    const char32_t invisibles[] = {0x200B, 0x200D, 0xFEFF, 0x00AD, 0xE0041, 0xE007F, 0x00A0, 0x202F, 0x2007, 0x2060, 0x061C};
    for (const char32_t c : invisibles) {
        const int r = en_hijo_con_tope(std::size_t(64) << 20, [&] {
            // (fromUcs4 would take a leading U+FEFF for a byte-order mark)
            const auto unidades = QChar::fromUcs4(c);
            const QString letra = QStringView(unidades).toString();
            const struct {
                QString nombre;
                qsizetype posicion;
            } casos[] = {
                {letra + QStringLiteral("ANA"), 1},
                {QStringLiteral("ANA") + letra + QStringLiteral("MARIA"), 4},
                {QStringLiteral("ANA") + letra, 4},
                {QString(1000000, QLatin1Char('A')) + letra, 1000001},
            };
            for (const auto& k : casos)
                if (!caracter_no_aceptado(QStringLiteral("El nombre"), k.nombre)
                         .contains(QStringLiteral("(%1) en la posicion %2").arg(nombre_caracter(c)).arg(k.posicion)))
                    return 1;
            const QString codigo = QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            return caracteres_visibles(QStringLiteral("ANA") + letra) == QStringLiteral("ANA") + codigo ? 0 : 2;
        });
        EXPECT_EQ(r, 0) << "U+" << std::hex << uint(c) << ": " << que_paso(r);
    }
}

// ------------------------------------------------ the answers log

TEST(LogDeRespuestasHostil, UnaRespuestaDeMilesDeGuiasSeAnotaEnTiempoLineal)
{
    // an answer of 8 MB holds some 100,000 entries, each of another waybill
    const int r = en_hijo_con_tope(kMargenMemoria, [] {
        __Courier_Log_Resp log;
        for (int i = 0; i < 200000; ++i)
            log.agrego(QStringLiteral("G%1").arg(i))->Lista->add()->Desc = QStringLiteral("rechazada");
        // the same waybill again goes to its own item
        log.agrego(QStringLiteral("G17"))->Lista->add();
        return log.Count() == 200000 && log.agrego(QStringLiteral("G17"))->Lista->Count() == 2 ? 0 : 1;
    });
    EXPECT_EQ(r, 0) << que_paso(r);
}
