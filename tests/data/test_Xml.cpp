// XML documents and the value procedures that read customs and service answers.

#include "BaseDePrueba.h"
#include "Funciones_Xml.h"
#include "XmlDoc.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace korvanda;

namespace {

// A failed parse is recorded with EXPECT, so the calling test carries on with an empty document
// and its later checks fail too; the parser's error is printed beside the first failure.
TXmlDoc doc_de(const QString& texto)
{
    TXmlDoc d;
    EXPECT_TRUE(d.cargo_texto(texto)) << d.error().toStdString();
    return d;
}

} // namespace

TEST(Xml, BuscaPorNombreCalificadoYLuegoPorNombreLocalSinMayusculas)
{
    const TXmlDoc d = doc_de(QStringLiteral(
        "<Respuesta xmlns:a=\"urn:a\">"
        "<dato> uno </dato><a:DATO>dos</a:DATO>"
        "<Otro>x</Otro><a:otro>y</a:otro><OTRO>z</OTRO>"
        "</Respuesta>"));
    const TXmlNodo r = d.raiz();
    // exact qualified name first
    EXPECT_EQ(xml_doy_texto(r, "dato"), "uno");
    EXPECT_EQ(xml_doy_texto(r, "a:DATO"), "dos");
    // Three children share this local name ignoring case, but the exact spelling wins, so the
    // answer is x. With oTrO no spelling matches, and the last of the three gives z.
    EXPECT_EQ(xml_doy_texto(r, "Otro"), "x");
    // no exact match: the last child whose local name matches, any case
    EXPECT_EQ(xml_doy_texto(r, "Dato"), "dos");
    EXPECT_EQ(xml_doy_texto(r, "otro_no"), "");
    EXPECT_EQ(xml_doy_texto(r, "oTrO"), "z");
    // the asked name keeps its prefix in the second look-up
    EXPECT_EQ(xml_doy_texto(r, "a:dato"), "");
    // The node comes back under the name written in the document, prefix included. A null parent
    // is accepted and gives a null node, so look-ups can be chained without a check between them.
    EXPECT_EQ(xml_busco_nodo(r, "DATO").nombre(), "a:DATO");
    EXPECT_TRUE(xml_busco_nodo(TXmlNodo(), "dato").es_nulo());
    EXPECT_EQ(xml_quito_prefijo("ns2:Codigo"), "Codigo");
    EXPECT_EQ(xml_quito_prefijo("Codigo"), "Codigo");
}

TEST(Xml, HijoConElementosNoEsTexto)
{
    const TXmlDoc d = doc_de(QStringLiteral("<r><grupo><v>7</v></grupo><vacio/><cdata><![CDATA[a<b]]></cdata></r>"));
    const TXmlNodo r = d.raiz();
    // An element child makes the text empty, so the 7 further down does not leak into grupo and
    // its integer is 0. To reach it, the caller first steps down to grupo and then asks for v.
    EXPECT_EQ(xml_doy_texto(r, "grupo"), "");
    EXPECT_EQ(xml_doy_entero(r, "grupo"), 0);
    EXPECT_EQ(xml_doy_texto(r, "vacio"), "");
    EXPECT_EQ(xml_doy_texto(r, "cdata"), "a<b");
    EXPECT_EQ(xml_doy_entero(r.hijo("grupo"), "v"), 7);
}

TEST(Xml, EnterosYRealesDeTextos)
{
    // Both readers take the number at the start of the text and ignore what follows. The integer
    // stops at a point or an exponent, the real does not: 1e3 gives 1 and 1000. A comma ends both,
    // so 3,5 gives 3. A value beyond the int range, such as 99999999999, gives 0 rather than a
    // clamped or wrapped number, while the real keeps it.
    struct Caso {
        const char* texto;
        int entero;
        double real;
    } casos[] = {
        {"12abc", 12, 12.0},   {"  42 ", 42, 42.0},     {"-7", -7, -7.0},       {"abc", 0, 0.0},
        {"", 0, 0.0},          {"12.75", 12, 12.75},    {"3,5", 3, 3.0},        {"1e3", 1, 1000.0},
        {"99999999999", 0, 99999999999.0},              {"+8 kg", 8, 8.0},      {"&lt;html&gt;", 0, 0.0},
    };
    for (const Caso& c : casos) {
        // The text goes into the markup as it stands, so a row containing markup characters must
        // already be escaped. The parser turns the last row into a tag-like text with no leading
        // digits, hence 0.
        const TXmlDoc d = doc_de(QStringLiteral("<r><v>%1</v></r>").arg(QString::fromUtf8(c.texto)));
        EXPECT_EQ(xml_doy_entero(d.raiz(), "v"), c.entero) << c.texto;
        EXPECT_DOUBLE_EQ(xml_doy_real(d.raiz(), "v"), c.real) << c.texto;
    }
    const TXmlDoc d = doc_de("<r/>");
    // A missing child, a null node and unreadable text all give the same 0 as a genuine zero. Code
    // that must tell them apart has to look at the node itself.
    EXPECT_EQ(xml_doy_entero(d.raiz(), "falta"), 0);
    EXPECT_EQ(xml_doy_real(d.raiz(), "falta"), 0.0);
    EXPECT_EQ(xml_doy_entero(TXmlNodo(), "v"), 0);
}

TEST(Xml, Fechas)
{
    const TXmlDoc d = doc_de(QStringLiteral("<r><Fecha>2024-05-31T10:00:00</Fecha><Dia>20240229</Dia>"
                                            "<Mala>2024-13-01</Mala><Barra>2023/12/24</Barra><Texto>ayer</Texto></r>"));
    const TXmlNodo r = d.raiz();
    // The pattern covers only the first ten characters; the time after them does not spoil the
    // date.
    EXPECT_EQ(xml_doy_fecha(r, "Fecha", "yyyy-MM-dd"), QDate(2024, 5, 31));
    EXPECT_EQ(xml_doy_fecha(r, "Barra", "yyyy/MM/dd"), QDate(2023, 12, 24));
    EXPECT_EQ(xml_doy_fecha(r, "Dia", "yyyyMMdd"), QDate(2024, 2, 29));
    // Month 13 gives an invalid date and does not roll over into the next year.
    EXPECT_FALSE(xml_doy_fecha(r, "Mala", "yyyy-MM-dd").isValid());
    EXPECT_FALSE(xml_doy_fecha(r, "Texto", "yyyyMMdd").isValid());
    // exact name only
    EXPECT_FALSE(xml_doy_fecha(r, "fecha", "yyyy-MM-dd").isValid());
    EXPECT_FALSE(xml_doy_fecha(r, "Falta", "yyyy-MM-dd").isValid());
    EXPECT_EQ(xml_convierto_fecha("20240101"), QDate(2024, 1, 1));
    EXPECT_FALSE(xml_convierto_fecha("").isValid());
    EXPECT_FALSE(xml_convierto_fecha("2024011x").isValid());
}

TEST(Xml, LimpioTexto)
{
    const QString t = QString::fromUtf8("ÑANDÚ & <b>");
    // Accented letters fall back to their base letter, the ampersand is escaped, and angle
    // brackets are dropped while the text between them stays.
    EXPECT_EQ(xml_limpio_texto(t), "NANDU &amp; b");
    EXPECT_EQ(xml_limpio_texto(t, 3), "NAN");
    // "&amp;" counts five characters when cutting
    EXPECT_EQ(xml_limpio_texto("a&b", 4), "a&am");
    // UTF-8 read as Latin-1 / Windows-1252
    EXPECT_EQ(xml_limpio_texto(QString::fromLatin1("\xC3\xB3")), "o");
    EXPECT_EQ(xml_limpio_texto(QString::fromLatin1("\xC3\xA9")), QString::fromUtf8("A©"));
    // Ñ is C3 91 in UTF-8, and Windows-1252 shows byte 91 as the quote U+2018, so this pair also
    // has to be recognised as Ñ.
    EXPECT_EQ(xml_limpio_texto(QString(QChar(0xC3)) + QChar(0x2018) + QStringLiteral("u")), "Nu");
    // Line breaks and control characters are removed, not replaced by a space, so the two words
    // run together. Outer blanks go too; the next check shows that an inner blank stays.
    EXPECT_EQ(xml_limpio_texto(QString::fromUtf8(" línea\r\nnueva\x01 ") + QChar(0x81)), "lineanueva");
    EXPECT_EQ(xml_limpio_texto(QString::fromUtf8("áéíóú ñ")), "aeiou n");
}

TEST(Xml, CamposYCeros)
{
    QString r;
    // Fields count from 1. A separator inside quotes belongs to the field, and the quotes
    // themselves are not returned.
    xml_doy_campo(QStringLiteral("uno\t\"dos\ty tres\"\tcuatro"), 2, QLatin1Char('\t'), r, true);
    EXPECT_EQ(r, "dos\ty tres");
    xml_doy_campo(QStringLiteral("a/b/ c "), 3, QLatin1Char('/'), r, true);
    EXPECT_EQ(r, "c");
    // Asking past the last field overwrites the result with an empty text; the c from the call
    // before does not survive.
    xml_doy_campo(QStringLiteral("a/b"), 5, QLatin1Char('/'), r, true);
    EXPECT_EQ(r, "");
    xml_doy_campo(QString(), 1, QLatin1Char('/'), r, true);
    EXPECT_EQ(r, "");
    // Inner blanks become zeros as well as leading ones, so the length stays at six.
    EXPECT_EQ(xml_espacios_a_ceros("  12 3"), "001203");
}

TEST(XmlDoc, NoCargaEntidadesExternasNiDtd)
{
    const QString secreto = prueba::carpeta_prueba() + "/secreto.txt";
    {
        // The inner block destroys the QFile, which closes it and flushes the text to disk before
        // the parser runs. The external entity thus points at a file that really exists, and the
        // refusal cannot be put down to a missing one.
        QFile f(secreto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SECRETO");
    }
    TXmlDoc d;
    const QString texto = QStringLiteral("<!DOCTYPE r SYSTEM \"file://%1\" [<!ENTITY x SYSTEM \"file://%1\">"
                                         "<!ENTITY y \"interna\">]><r><a>&x;</a><b>&y;</b></r>")
                              .arg(secreto);
    // a document that declares a DTD is refused whole: no answer has a use
    // for one, and its entities are how a small document grows huge
    EXPECT_FALSE(d.cargo_texto(texto));
    EXPECT_TRUE(d.error().contains("DTD")) << d.error().toStdString();
    EXPECT_TRUE(d.vacio());
    EXPECT_FALSE(d.cargo_bytes(texto.toUtf8()));
}

TEST(XmlDoc, MalFormadoInformaError)
{
    // In order: a tag left open, no input, text without an element, an undeclared entity, and a
    // declaration without a root. Each must leave an error, an empty document and a null root that
    // the value procedures still accept.
    for (const char* malo : {"<r><a></r>", "", "texto", "<r>&nada;</r>", "<?xml version=\"1.0\"?>"}) {
        TXmlDoc d;
        EXPECT_FALSE(d.cargo_texto(QString::fromLatin1(malo))) << malo;
        EXPECT_FALSE(d.error().isEmpty()) << malo;
        EXPECT_TRUE(d.vacio());
        EXPECT_TRUE(d.raiz().es_nulo());
        EXPECT_EQ(xml_doy_texto(d.raiz(), "a"), "");
    }
    TXmlDoc d;
    EXPECT_FALSE(d.cargo_archivo(prueba::carpeta_prueba() + "/no_existe.xml"));
    EXPECT_FALSE(d.error().isEmpty());
}

TEST(XmlDoc, ConstruyeConEspaciosYLoEscribe)
{
    TXmlDoc d;
    TXmlNodo sobre = d.creo_raiz("soap:Envelope", "http://schemas.xmlsoap.org/soap/envelope/");
    // No namespace is passed here: the soap prefix is looked up in the scope of the parent.
    // Mensaje, without a prefix, instead opens a default namespace that its own children inherit.
    TXmlNodo cuerpo = sobre.agrego_hijo("soap:Body");
    TXmlNodo msg = cuerpo.agrego_hijo("Mensaje", "urn:aduana");
    // Text is handed over raw; escaping happens on writing, so escaping it beforehand would double
    // it.
    msg.agrego_hijo_texto("Nombre", QString::fromUtf8("Peña & <Cía>"));
    msg.agrego_hijo("Importe").fijo_texto("12.50");
    msg.fijo_atributo("version", "2");
    sobre.fijo_atributo("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    msg.fijo_atributo("xsi:type", "Tipo");

    EXPECT_EQ(cuerpo.espacio_nombres(), "http://schemas.xmlsoap.org/soap/envelope/");
    EXPECT_EQ(msg.hijo("Nombre").espacio_nombres(), "urn:aduana"); // the default namespace in scope
    EXPECT_EQ(msg.atributo("xsi:type"), "Tipo");
    EXPECT_EQ(sobre.atributo("xmlns:xsi"), "http://www.w3.org/2001/XMLSchema-instance");

    d.fijo_codificacion("ISO-8859-1");
    const QByteArray bytes = d.escribo_bytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // The literals are split because a hex escape takes in every hex digit that follows, and the
    // letter a is one. F1 and ED are ñ and í in ISO-8859-1.
    EXPECT_TRUE(bytes.contains("Pe\xF1" "a &amp; &lt;C\xED" "a&gt;"));
    EXPECT_FALSE(d.escribo_texto(false).startsWith("<?xml"));
    EXPECT_TRUE(d.escribo_texto(true).contains(QString::fromUtf8("Peña")));

    TXmlDoc leido;
    ASSERT_TRUE(leido.cargo_bytes(bytes)) << leido.error().toStdString();
    EXPECT_EQ(leido.codificacion().toUpper(), "ISO-8859-1");
    // The first step matches the qualified name with its prefix, the second the namespace and
    // local name, which holds whatever prefix the sender chose.
    const TXmlNodo m = leido.raiz().hijo("soap:Body").hijo_ns("urn:aduana", "Mensaje");
    ASSERT_FALSE(m.es_nulo());
    EXPECT_EQ(xml_doy_texto(m, "Nombre"), QString::fromUtf8("Peña & <Cía>"));
    EXPECT_DOUBLE_EQ(xml_doy_real(m, "Importe"), 12.5);
    EXPECT_EQ(m.atributo("version"), "2");
    EXPECT_EQ(m.cantidad_hijos(), 2);
    EXPECT_EQ(m.hijos().at(1).nombre(), "Importe");
    // Equality compares the node referred to, so two handles obtained by different routes are
    // equal.
    EXPECT_EQ(m.hijos().at(0).siguiente(), m.hijos().at(1));
    EXPECT_EQ(m.padre().nombre_local(), "Body");
}

TEST(XmlDoc, EspacioPorDefectoComoAtributo)
{
    // the way documents were built before: the root's namespace set as an
    // attribute, children added by plain name
    TXmlDoc d;
    TXmlNodo raiz = d.creo_raiz("DAE");
    // Setting xmlns as an attribute must really move the root into that namespace, not just store
    // a text. Item, added afterwards, then inherits it; otherwise writing could give it an empty
    // xmlns, which would take it out of the namespace.
    raiz.fijo_atributo("xmlns", "urn:dae");
    TXmlNodo item = raiz.agrego_hijo("Item");
    item.fijo_texto("1");
    EXPECT_EQ(raiz.espacio_nombres(), "urn:dae");
    EXPECT_EQ(item.espacio_nombres(), "urn:dae");
    const QString texto = d.escribo_texto(false);
    EXPECT_TRUE(texto.contains("<DAE xmlns=\"urn:dae\"><Item>1</Item></DAE>")) << texto.toStdString();
    EXPECT_FALSE(texto.contains("xmlns=\"\""));
}

TEST(XmlDoc, CopiaEntreDocumentosYElimina)
{
    const TXmlDoc origen = doc_de(QStringLiteral("<a xmlns:p=\"urn:p\"><p:b x=\"1\"><c>t</c></p:b></a>"));
    TXmlDoc d;
    TXmlNodo r = d.creo_raiz("raiz");
    // The prefix p is declared on the parent, outside the copied element, so the copy has to bring
    // the declaration along. Writing and reading back proves that the result stands on its own.
    TXmlNodo copia = r.agrego_copia(origen.raiz().hijo("p:b"));
    ASSERT_FALSE(copia.es_nulo());
    EXPECT_EQ(copia.espacio_nombres(), "urn:p");
    EXPECT_EQ(xml_doy_texto(copia, "c"), "t");
    TXmlDoc leido;
    ASSERT_TRUE(leido.cargo_texto(d.escribo_texto())) << d.escribo_texto().toStdString();
    EXPECT_EQ(leido.raiz().hijos().at(0).espacio_nombres(), "urn:p");
    // Removal also nulls the handle it is called on, so the handle can be tested afterwards.
    copia.elimino();
    EXPECT_TRUE(copia.es_nulo());
    EXPECT_EQ(r.cantidad_hijos(), 0);
}

TEST(XmlDoc, TextoConDeclaracionConservaSuCodificacion)
{
    TXmlDoc d;
    // A QString is already Unicode, so the declared encoding must not be used to decode it again.
    // It is only kept for output, where ñ becomes the single byte F1.
    ASSERT_TRUE(d.cargo_texto(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>ñ</r>")));
    // The look-up searches the children of the given node, never the node itself, so the root's
    // own text has to be read directly.
    EXPECT_EQ(xml_doy_texto(d.raiz(), "r"), "");
    EXPECT_EQ(d.raiz().texto(), QString::fromUtf8("ñ"));
    EXPECT_TRUE(d.escribo_bytes().contains("<r>\xF1</r>"));
    const auto attrs = doc_de("<r a=\"1\" xmlns=\"urn:x\"/>").raiz().atributos();
    ASSERT_EQ(attrs.size(), 2);
    // Namespace declarations are listed ahead of ordinary attributes, even though a was written
    // first.
    EXPECT_EQ(attrs.at(0).first, "xmlns");
    EXPECT_EQ(attrs.at(1), qMakePair(QString("a"), QString("1")));
}
