// The DAE envelope and the reading of the customs answers.

#include "TopeMemoria.h"
#include "XmlDoc.h"
#include "cou_dae.h"

#include <gtest/gtest.h>

using namespace korvanda;

TEST(Dae, LineasDelSobre)
{
    TCabezalDae c;
    c.IdDocumento = "210000000011";
    c.FechaHora = QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9));
    c.CodigoIntercambio = "WS_COURIER";
    c.NroTransaccion = doy_nro_transaccion("CAS01", 57);
    QStringList dae;
    abro_dae(dae, c);
    dae << "<Objeto>" << "</Objeto>";
    cierro_dae(dae);
    const QStringList esperado{
        QString("<DAE xmlns=\"") + ESPACIO_DAE + "\">",
        "<TipoDocumento>4</TipoDocumento>",
        "<IdDocumento>210000000011</IdDocumento>",
        "<FechaHoraDocumentoElectronico>2024-03-15T14:05:09</FechaHoraDocumentoElectronico>",
        "<CodigoIntercambio>WS_COURIER</CodigoIntercambio>",
        "<NroTransaccion>CAS010000000057</NroTransaccion>",
        "<Objeto>",
        "</Objeto>",
        "</DAE>",
    };
    EXPECT_EQ(dae, esperado);
    EXPECT_TRUE(QString(ESPACIO_DAE).endsWith("/LUCIA/DAE"));

    // the document reads back with its elements in the DAE namespace
    TXmlDoc doc;
    ASSERT_TRUE(doc.cargo_texto(dae.join("\r\n")));
    EXPECT_EQ(doc.raiz().espacio_nombres(), ESPACIO_DAE);
    EXPECT_EQ(doc.raiz().hijo("NroTransaccion").texto(), "CAS010000000057");
}

TEST(Dae, HoraDeVeinticuatroYOtroDeclarante)
{
    // a simplified declaration sends another declarant's document type and number
    TCabezalDae c;
    c.TipoDocumento = 2;
    c.IdDocumento = "12345672";
    c.FechaHora = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 999));
    c.CodigoIntercambio = "WS_MENSIMP";
    c.NroTransaccion = "X123";
    QStringList dae;
    abro_dae(dae, c);
    EXPECT_EQ(dae.at(1), "<TipoDocumento>2</TipoDocumento>");
    EXPECT_EQ(dae.at(2), "<IdDocumento>12345672</IdDocumento>");
    EXPECT_EQ(dae.at(3), "<FechaHoraDocumentoElectronico>2024-12-31T23:59:58</FechaHoraDocumentoElectronico>");
    EXPECT_EQ(dae.at(5), "<NroTransaccion>X123</NroTransaccion>");
}

TEST(Dae, DocumentosDeIdentidadConDeclaracionYSinTransaccion)
{
    TCabezalDae c;
    c.IdDocumento = "210000000011";
    c.FechaHora = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    c.CodigoIntercambio = "WS_DOC_IDENTIDAD";
    c.declaracion = true;
    QStringList dae;
    abro_dae(dae, c);
    ASSERT_EQ(dae.size(), 6);
    EXPECT_EQ(dae.at(0), "<?xml version = \"1.0\" encoding=\"ISO-8859-1\"?>");
    EXPECT_EQ(dae.at(5), "<CodigoIntercambio>WS_DOC_IDENTIDAD</CodigoIntercambio>");
}

TEST(Dae, NumeroDeTransaccion)
{
    EXPECT_EQ(doy_nro_transaccion("CAS01", 57), "CAS010000000057");
    EXPECT_EQ(doy_nro_transaccion("", 0), "0000000000");
    EXPECT_EQ(doy_nro_transaccion("C", 9999999999), "C9999999999");
    EXPECT_EQ(doy_nro_transaccion("C", 12345678901), "C12345678901"); // written in full
}

TEST(Dae, ValoresEscapados)
{
    EXPECT_EQ(escapo_valor_xml("Peña & Cía <S.A.> \"x\" 'y'"), "Peña &amp; Cía &lt;S.A.&gt; \"x\" 'y'");
    const QString sin_especiales = "  Peña\r\n\"x\"  ";
    EXPECT_EQ(escapo_valor_xml(sin_especiales), sin_especiales); // byte-identical
    EXPECT_EQ(linea_xml("IdDocumento", "A&B"), "<IdDocumento>A&amp;B</IdDocumento>");

    TCabezalDae c;
    c.IdDocumento = "21<0>";
    c.FechaHora = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    c.CodigoIntercambio = "WS_COURIER";
    c.NroTransaccion = doy_nro_transaccion("A&B", 1);
    QStringList dae;
    abro_dae(dae, c);
    cierro_dae(dae);
    TXmlDoc doc;
    ASSERT_TRUE(doc.cargo_texto(dae.join("\n"))) << doc.error().toStdString();
    EXPECT_EQ(doc.raiz().hijo("IdDocumento").texto(), "21<0>");
    EXPECT_EQ(doc.raiz().hijo("NroTransaccion").texto(), "A&B0000000001");
}

TEST(Dae, RespuestaConDosEntradas)
{
    const QString texto = QString::fromUtf8(R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<DAEResp xmlns="http://www.aduanas.gub.uy/LUCIA/DAE">
  <Respuestas>
    <Respuesta>
      <Tipo>A</Tipo>
      <Codigo>2472</Codigo>
      <Descripcion> Guía numerada </Descripcion>
      <Ayuda>Sin observaciones</Ayuda>
      <Referencias>
        <Referencia><Codigo>NumeroGuia</Codigo><Valor>  ABC&amp;1  </Valor></Referencia>
        <Referencia><Codigo>NUMEROGUIADNA</Codigo><Valor>123456</Valor></Referencia>
        <Referencia><Codigo>PREFIJOERROR</Codigo><Valor>G</Valor></Referencia>
      </Referencias>
    </Respuesta>
    <Otra>
      <Tipo>S</Tipo>
      <Codigo>DD13</Codigo>
      <Descripcion>Mensaje en proceso</Descripcion>
      <Ayuda>Consulte luego</Ayuda>
      <Detalle>Reintente</Detalle>
    </Otra>
  </Respuestas>
</DAEResp>)");
    const TRespuestasDna r = leo_respuestas(texto, 1);
    ASSERT_TRUE(r.valida);
    ASSERT_EQ(r.entradas.size(), 2);
    const TRespuestaDna& a = r.entradas.at(0);
    EXPECT_EQ(a.Tipo, "A");
    EXPECT_EQ(a.Codigo, "2472");
    EXPECT_EQ(a.Descripcion, QString::fromUtf8("Guía numerada"));
    EXPECT_EQ(a.Ayuda, "Sin observaciones");
    EXPECT_EQ(a.Detalle, "");
    ASSERT_EQ(a.Referencias.size(), 3);
    EXPECT_EQ(a.Referencias.at(0).Codigo, "NumeroGuia");
    EXPECT_EQ(a.referencia("NUMEROGUIA"), "ABC&1");
    EXPECT_EQ(a.referencia("numeroguiadna"), "123456");
    EXPECT_EQ(a.referencia("PREFIJOERROR"), "G");
    EXPECT_EQ(a.referencia("TIPOTARJETA"), "");
    EXPECT_FALSE(a.tiene_referencia("TIPOTARJETA"));

    // the entries are taken whatever their name; no references is no list
    const TRespuestaDna& b = r.entradas.at(1);
    EXPECT_EQ(b.Tipo, "S");
    EXPECT_EQ(b.Codigo, "DD13");
    EXPECT_EQ(b.Detalle, "Reintente");
    EXPECT_TRUE(b.Referencias.isEmpty());
    EXPECT_EQ(b.referencia("NUMEROGUIA"), "");
}

TEST(Dae, RespuestaConPrefijos)
{
    const TRespuestasDna r = leo_respuestas(
        "<ns2:Resp xmlns:ns2=\"urn:x\"><ns2:Respuestas><ns2:Respuesta><ns2:Tipo>S</ns2:Tipo>"
        "<ns2:Codigo>101</ns2:Codigo><ns2:Referencias><ns2:Referencia><ns2:Codigo>NUMEROGUIA</ns2:Codigo>"
        "<ns2:Valor>G1</ns2:Valor></ns2:Referencia></ns2:Referencias></ns2:Respuesta></ns2:Respuestas></ns2:Resp>",
        1);
    ASSERT_TRUE(r.valida);
    ASSERT_EQ(r.entradas.size(), 1);
    EXPECT_EQ(r.entradas.at(0).Codigo, "101");
    EXPECT_EQ(r.entradas.at(0).referencia("NUMEROGUIA"), "G1");
}

TEST(Dae, RespuestasQueNoSonRespuesta)
{
    const char* casos[] = {
        "",
        "   ",
        "fallo interno",
        "<html><body>Mantenimiento</body></html>",
        "<Respuesta><Respuestas><Respuesta><Tipo>A</Tipo>", // cut short
        "<Respuesta><Otra/></Respuesta>",                  // no Respuestas
        "<Respuestas><Respuesta><Tipo>A</Tipo></Respuesta></Respuestas>", // the root is not a child of itself
        "<a><b><Respuestas><Respuesta/></Respuestas></b></a>",             // too deep
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a><Respuestas><r><Tipo>&x;</Tipo></r></Respuestas></a>",
    };
    for (const char* c : casos) {
        const TRespuestasDna r = leo_respuestas(QString::fromLatin1(c), 1);
        if (r.valida) {
            // only the last case parses; its entity must never be read from disk
            ASSERT_EQ(r.entradas.size(), 1) << c;
            EXPECT_FALSE(r.entradas.at(0).Tipo.contains("root")) << c;
        } else {
            EXPECT_TRUE(r.entradas.isEmpty()) << c;
        }
    }
    // an empty list of entries is an answer, with nothing in it
    const TRespuestasDna vacia = leo_respuestas("<R><Respuestas/></R>", 1);
    EXPECT_TRUE(vacia.valida);
    EXPECT_TRUE(vacia.entradas.isEmpty());
    // entries without their elements read as empty values; one with nothing
    // in it says nothing, and is left out
    const TRespuestasDna incompleta = leo_respuestas(
        "<R><Respuestas><Respuesta><Codigo><x/></Codigo><Descripcion>d</Descripcion></Respuesta><Respuesta/>"
        "<Respuesta><Codigo><x/></Codigo><Referencias/></Respuesta></Respuestas></R>",
        1);
    EXPECT_TRUE(incompleta.valida);
    ASSERT_EQ(incompleta.entradas.size(), 1);
    EXPECT_EQ(incompleta.entradas.at(0).Tipo, "");
    EXPECT_EQ(incompleta.entradas.at(0).Codigo, "");
    EXPECT_EQ(incompleta.entradas.at(0).Descripcion, "d");
}

// What customs writes is read as it reads: a direction override, an invisible
// character or an isolate in any text of an entry is written as its code, so
// the rows, the log, the messages and the errors table that take it show it
// as it is ("rechazada \u202Eadazahcer" does not read "rechazada rechazada").
TEST(Dae, LosTextosDeUnaEntradaSeLeenComoSon)
{
    const QString texto = QString::fromUtf8(
        "<R><Respuestas><Respuesta><Tipo>S\u200B</Tipo><Codigo>12</Codigo>"
        "<Descripcion>rechazada \u202Eadazahcer</Descripcion><Ayuda>revise\u200B el peso\u00A0y bultos</Ayuda>"
        "<Detalle>ver \u2066detalle\u2069 \xC2\x85" "fin</Detalle><Referencias><Referencia><Codigo>NUMEROGUIA</Codigo>"
        "<Valor>G\u202E1</Valor></Referencia></Referencias></Respuesta></Respuestas></R>");
    const TRespuestasDna r = leo_respuestas(texto, 1);
    ASSERT_TRUE(r.valida);
    ASSERT_EQ(r.entradas.size(), 1);
    const TRespuestaDna& e = r.entradas.at(0);
    EXPECT_EQ(e.Tipo, "S<U+200B>");
    EXPECT_EQ(e.Descripcion, "rechazada <U+202E>adazahcer");
    // a no-break space reads as the blank it shows
    EXPECT_EQ(e.Ayuda, "revise<U+200B> el peso y bultos");
    EXPECT_EQ(e.Detalle, "ver <U+2066>detalle<U+2069> <U+0085>fin");
    // a reference that would read as another waybill's number names none
    EXPECT_EQ(e.referencia("NUMEROGUIA"), "G<U+202E>1");
}

// An answer may hold hundreds of thousands of entries in its bytes; each one
// read is a line of the log and a look-up among the message's rows. More
// than a message's documents can be answered with is no answer: nothing of
// it is read, and it says why.
TEST(Dae, UnaRespuestaDeMasEntradasQueSuMensajeNoEsRespuesta)
{
    auto respuesta = [](const QByteArray& entrada, int veces) {
        return QString::fromLatin1("<RespuestaDAE><Respuestas>" + entrada.repeated(veces) + "</Respuestas></RespuestaDAE>");
    };
    const QByteArray entrada = "<Respuesta><Tipo>S</Tipo><Codigo>1</Codigo></Respuesta>";
    // twenty waybills and their message: fifty entries each
    EXPECT_TRUE(leo_respuestas(respuesta(entrada, 21 * kEntradasPorDocumento), 20).valida);
    const TRespuestasDna de_mas = leo_respuestas(respuesta(entrada, 21 * kEntradasPorDocumento + 1), 20);
    EXPECT_FALSE(de_mas.valida);
    EXPECT_TRUE(de_mas.entradas.isEmpty());
    EXPECT_EQ(de_mas.rechazo, QString::fromUtf8("La respuesta de DNA trae 1051 entradas para un mensaje de 20 documentos, "
                                                "más de las 1050 que puede tener: no se toma como respuesta"));

    // 650,000 empty entries in 7.8 MB, read within a bound that their
    // entries would pass
    const int r = prueba::en_hijo_con_tope(std::size_t(256) << 20, [&] {
        const QString texto = respuesta("<Respuesta/>", 650000);
        if (texto.size() < 7800000)
            return 1;
        const TRespuestasDna leidas = leo_respuestas(texto, 20);
        if (leidas.valida || !leidas.entradas.isEmpty())
            return 2;
        return leidas.rechazo.contains(QStringLiteral("trae 650000 entradas")) ? 0 : 3;
    });
    EXPECT_EQ(r, 0) << prueba::que_paso(r);
}
