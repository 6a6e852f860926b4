// Customs answers as an attacker or a broken relay sends them, through the
// reading every answer reader shares (the XML document and the answer
// entries), and numbers that are not numbers: the stored rows are the same
// before and after, on both engines.

#include "seguimiento_comun.h"

#include "EnvioDexDna.h"
#include "cou_dae.h"
#include "cou_errores.h"
#include "ob_dex.h"
#include "respuesta_envio.h"

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kTransaccion = QStringLiteral("AB120000001234");

// An accepted answer entry that would number the waybill. The DNA goes in as raw text, so a test
// can pass a real number such as 77 or something that is not a number and keep the rest of the
// entry good.
EntradaDna numerada(const QString& numero, const QString& dna)
{
    return {"A", "2472", "Aceptado", "", {{"NUMEROGUIA", numero}, {"NUMEROGUIADNA", dna}, {"PREFIJOERROR", "G"}}};
}

class RespuestasHostiles : public PruebaSeguimiento {
protected:
    // Every row of the tables an answer may change, as text.
    QStringList guardado()
    {
        QStringList r;
        for (const char* tabla : {"CONOCIMIENTOS", "MANIFIESTOS", "ERRORES", "PENDIENTES"}) {
            TQndQuery q(db.get());
            q.SQL << QStringLiteral("select * from ") + QLatin1String(tabla);
            q.Open();
            for (; !q.Eof(); q.Next()) {
                // The table name is the first cell, so equal values in two tables still give
                // different rows.
                QStringList fila{QLatin1String(tabla)};
                for (int i = 0; i < q.FieldCount(); ++i)
                    fila << q.Fields(i).AsString();
                r << fila.join(QLatin1Char('|'));
            }
            q.Close();
        }
        // The selects have no order by, so the engine may return rows in any order. Sorting makes
        // two snapshots comparable.
        r.sort();
        return r;
    }
};
KORVANDA_MOTORES(RespuestasHostiles);

QByteArray entidad_plana()
{
    // One entity of 40,000 characters referred to 40,000 times: a body of some 160 KB that would
    // expand to 1.6 billion characters without nesting. The rest is a good answer numbering G001
    // as 77, so a reader that let it through would also change the waybill.
    QByteArray usos;
    for (int i = 0; i < 40000; ++i)
        usos += "&a;";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE RespuestaDAE [<!ENTITY a \"" +
           QByteArray(40000, 'x') + "\">]><RespuestaDAE><Respuestas><Respuesta><Tipo>A</Tipo><Codigo>2472</Codigo>"
                                    "<Descripcion>" + usos + "</Descripcion><Referencias><Referencia><Codigo>NUMEROGUIA"
                                    "</Codigo><Valor>G001</Valor></Referencia><Referencia><Codigo>NUMEROGUIADNA</Codigo>"
                                    "<Valor>77</Valor></Referencia><Referencia><Codigo>PREFIJOERROR</Codigo><Valor>G"
                                    "</Valor></Referencia></Referencias></Respuesta></Respuestas></RespuestaDAE>";
}

QByteArray con_dtd(const QByteArray& dtd)
{
    // a well-formed answer that would number the waybill, behind a DTD
    QByteArray r = respuesta_dna({numerada("G001", "77")});
    // A DOCTYPE must stand between the XML declaration and the root, so the DTD goes in right
    // after "?>". This relies on respuesta_dna writing a declaration: without one indexOf gives -1
    // and the text would be cut after its first character.
    const int fin = r.indexOf("?>") + 2;
    return r.left(fin) + dtd + r.mid(fin);
}

} // namespace

TEST(NumeroDna, SoloEnterosPositivosQueCabenEnSuColumna)
{
    // Zero can mark a refused text because it is not a valid DNA itself. 2147483647 is the largest
    // 32-bit signed value and 2147483648 the first that does not fit. The last text is 12 in
    // Arabic-Indic digits, which Unicode counts as digits too.
    const struct {
        const char* texto;
        int numero; // 0: not valid
    } casos[] = {{"4321", 4321}, {" 12 ", 12}, {"0001", 1}, {"2147483647", 2147483647}, {"ABC", 0},
                 {"", 0},        {"12.5", 0},  {"1e3", 0},  {"99999999999999999999", 0}, {"2147483648", 0},
                 {"-5", 0},      {"0", 0},     {"+5", 0},   {"0x10", 0},  {"5 5", 0},    {"١٢", 0}};
    for (const auto& c : casos) {
        // Starts at -1, a value that no accepted text gives, so a write on refusal would show.
        int n = -1;
        const bool valido = numero_dna_valido(QString::fromUtf8(c.texto), n);
        EXPECT_EQ(valido, c.numero > 0) << c.texto;
        if (valido)
            EXPECT_EQ(n, c.numero) << c.texto;
        else
            EXPECT_EQ(n, -1) << c.texto; // left alone
    }
}

TEST_P(RespuestasHostiles, CuerposHostilesNoCambianNada)
{
    const int id = guia("G001");
    ASSERT_TRUE(g::manifiesto->cargo(id_manif));
    ASSERT_TRUE(g::manifiesto->agrego_en_proceso(id_manif, kTransaccion));
    // An earlier error and a transaction in process give the bodies something to spoil: guardado()
    // shows a deleted row as well as an added one.
    g::errores->alta_error("G", id, 1234, 101, "de antes", "S");

    QByteArray grande = "<RespuestaDAE><Respuestas>";
    // An entry takes 89 bytes, so the loop writes about 117,800 of them before passing 10 MB. None
    // names a waybill.
    while (grande.size() < 10 * 1024 * 1024)
        grande += "<Respuesta><Tipo>A</Tipo><Codigo>0</Codigo><Descripcion>relleno</Descripcion></Respuesta>";
    grande += "</Respuestas></RespuestaDAE>";

    // A body refused as a document expects TEXTO_SIN_RESPUESTA; one that is well formed but holds
    // no answers expects TEXTO_SIN_RESPUESTAS. The entities of the nested and external cases are
    // declared but not referred to, so the DTD alone must cause the refusal. An empty error means
    // that the message is checked apart, further down.
    const struct {
        const char* que;
        QByteArray cuerpo;
        const char* error;
    } casos[] = {
        {"entidad plana", entidad_plana(), TEXTO_SIN_RESPUESTA},
        {"entidades anidadas",
         con_dtd("<!DOCTYPE RespuestaDAE [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                 "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"),
         TEXTO_SIN_RESPUESTA},
        {"DTD", con_dtd("<!DOCTYPE RespuestaDAE [<!ELEMENT RespuestaDAE ANY>]>"), TEXTO_SIN_RESPUESTA},
        {"entidad externa", con_dtd("<!DOCTYPE RespuestaDAE [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"),
         TEXTO_SIN_RESPUESTA},
        {"XInclude",
         "<RespuestaDAE xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"file:///etc/passwd\" "
         "parse=\"text\"/></RespuestaDAE>",
         TEXTO_SIN_RESPUESTAS},
        {"cuerpo de 10 MB sin guias", grande, ""},
        {"pagina de error", "<html><body>502 Bad Gateway</body></html>", TEXTO_SIN_RESPUESTAS},
        {"no es XML", "502 Bad Gateway <br>", TEXTO_SIN_RESPUESTA},
        {"codificacion equivocada", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><RespuestaDAE/>", TEXTO_SIN_RESPUESTA},
    };
    for (const auto& c : casos) {
        // Taken again for every body, so a change is reported against the case that made it.
        const QStringList antes = guardado();
        // the answer as the relay client hands it over: its bytes by their declaration
        const QString texto = texto_de_xml(c.cuerpo);
        const TResultadoReconsulta r = proceso_reconsulta(texto, 1234, kTransaccion, *g::manifiesto, *g::conocimiento);
        EXPECT_EQ(r.aplicadas, 0) << c.que;
        EXPECT_FALSE(r.resuelta) << c.que;
        if (*c.error)
            EXPECT_EQ(r.error, QLatin1String(c.error)) << c.que;
        // The big body is recognised by the start of its name. Renaming that case without changing
        // this test would drop the checks on its message.
        if (QByteArray(c.que).startsWith("cuerpo")) {
            // some 100,000 entries for a manifest of one waybill: no answer,
            // and the transaction stays to be asked again
            EXPECT_FALSE(r.valida);
            EXPECT_TRUE(r.error.startsWith(QStringLiteral("La respuesta de DNA trae ")) &&
                        r.error.contains(QString::fromUtf8(" entradas para un mensaje de 1 documento, más de las 100 ")))
                << r.error.toStdString();
        }
        EXPECT_EQ(guardado(), antes) << c.que;
    }
    EXPECT_EQ(leo(id)->estado, 9);
    EXPECT_EQ(leo(id)->NumeroDNA, 0);
}

TEST_P(RespuestasHostiles, UnNumeroDnaQueNoEsNumeroDejaLaGuiaParaEnviar)
{
    const int id = guia("G001");
    // Three waybills for three situations: one never numbered, one already numbered 555 and asked
    // about again, and one whose operation is E. The refusal must read the same for the three.
    const int otra = guia("G002", [](__conocimiento& c) {
        c.tipo_registro = "M";
        c.Numerado = true;
        c.NumeroDNA = 555;
        c.estado = 9;
    });
    const int endoso = guia("G003", [](__conocimiento& c) { c.operacion = "E"; });
    // Texts that numero_dna_valido refuses, here sent through the whole path from XML to the
    // stored row.
    for (const char* texto : {"ABC", "", "12.5", "1e3", "99999999999999999999", "-5", "0"}) {
        for (const auto& [guia, numero, modo] :
             {std::tuple{id, "G001", TModoRespuesta::envio}, std::tuple{otra, "G002", TModoRespuesta::reconsulta},
              std::tuple{endoso, "G003", TModoRespuesta::envio}}) {
            // aplico_entrada_guia works on the global objects, so both are loaded again in every
            // round. Otherwise a value left in memory by one text could hide or cause a difference
            // in the next.
            ASSERT_TRUE(g::manifiesto->cargo(id_manif));
            ASSERT_TRUE(g::conocimiento->cargo(guia));
            const QStringList antes = guardado();
            const TRespuestasDna rs = leo_respuestas(texto_de_xml(respuesta_dna({numerada(numero, texto)})), 1);
            ASSERT_TRUE(rs.valida);
            // A reference into rs, which has to stay alive while r is used.
            const TRespuestaDna& r = rs.entradas.at(0);
            const QString fila = aplico_entrada_guia(r, TReferencias(r), *g::conocimiento, *g::manifiesto, 1234, modo).texto;
            // The message repeats the text as it came. For the empty one it ends after the colon
            // and the space.
            EXPECT_EQ(fila, QStringLiteral("Numero DNA no valido: ") + QString::fromLatin1(texto)) << numero << texto;
            EXPECT_EQ(guardado(), antes) << numero << texto;
        }
    }
    // the waybill is still to be sent, and the manifest as it was
    EXPECT_EQ(leo(id)->estado, 9);
    EXPECT_EQ(leo(id)->tipo_registro, "A");
    EXPECT_FALSE(leo(id)->Numerado);
    EXPECT_EQ(leo(otra)->NumeroDNA, 555);
    EXPECT_EQ(leo(endoso)->operacion, "E");
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2);

    // a real number numbers it
    ASSERT_TRUE(g::conocimiento->cargo(id));
    // The spaces around the number are accepted and dropped: " 4321 " is stored as 4321 and
    // reported that way.
    const TRespuestasDna rs = leo_respuestas(texto_de_xml(respuesta_dna({numerada("G001", " 4321 ")})), 1);
    const TRespuestaDna& r = rs.entradas.at(0);
    EXPECT_EQ(aplico_entrada_guia(r, TReferencias(r), *g::conocimiento, *g::manifiesto, 1234, TModoRespuesta::envio).texto,
              "Numerado OK - Dna: 4321");
    EXPECT_EQ(leo(id)->NumeroDNA, 4321);
    EXPECT_EQ(leo(id)->estado, 3);
    // G002 and G003 are still to send
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(id_manif)), 2);
}

TEST_P(RespuestasHostiles, LaDeclaracionDeExportacionSigueLaMismaRegla)
{
    for (const char* texto : {"ABC", "", "12.5", "-5", "99999999999999999999", "+7"}) {
        TRespuestaDna r;
        r.Codigo = "EP00";
        // The code, the operation and the year stay the same for every text, so the number alone
        // decides the result.
        r.Referencias = {{"OPERACION", "A"}, {"DECLARACIONANIO", "2024"}, {"DECLARACIONNUMERO", texto}};
        // A new object for each text, so a number taken from an earlier one cannot remain in it.
        __DEX dex(db.get());
        const TAccionDex a = decido_respuesta_dex(r, dex, "20240301");
        EXPECT_FALSE(a.guardar) << texto;
        EXPECT_EQ(a.texto, TEXTO_DEX_SIN_NUMERO) << texto;
        EXPECT_EQ(dex.DeclaracionNumero, 0) << texto;
    }
}
