// Customs answers reach the error catalogue (DUA00047) with their letters
// intact, whatever encoding the answer declares: the relay client reads the
// bytes by their XML declaration, the answer reader takes the entries, and
// the catalogue stores what the send stores.

#include "Codificacion.h"
#include "Registro.h"
#include "ServidorPrueba.h"
#include "UtilSoapDNA.h"
#include "cou_configuracion.h"
#include "cou_dae.h"
#include "ob_errores_dna.h"
#include "tablas_prueba.h"

#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Every letter here exists in Latin-1, yet "ú", "í", "á", "«" and "»" have other bytes in UTF-8:
// "ú" is FA in one and C3 BA in the other, so an answer read with the wrong encoding can't compare
// equal.
const QString numero = QString::fromUtf8("Número de guía inválido «1»");

// Joins bytes without converting them, so descripcion must already be in the encoding that
// declaracion names. The tags are plain ASCII and read the same in each of them.
QByteArray respuesta(const QByteArray& declaracion, int codigo, const QByteArray& descripcion)
{
    return declaracion + "<Respuesta><Respuestas><Respuesta><Tipo>S</Tipo><Codigo>" + QByteArray::number(codigo)
           + "</Codigo><Descripcion>" + descripcion + "</Descripcion></Respuesta></Respuestas></Respuesta>\r\n";
}

class RespuestasAduana : public PruebaBaseNueva {
protected:
    void SetUp() override
    {
        PruebaBaseNueva::SetUp();
        // A skip or a fatal failure in the base SetUp only ends that function, so it is asked for
        // here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        cert = creo_certificados(carpeta_vacia("certificados_relay"));
        ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
        relay.certificado(cert.cert, cert.clave);
    }
    void TearDown() override
    {
        // Both settings point to this test's own server and certificates, so they are blanked for
        // whatever runs next.
        grabo_valor_programa("HOST_RELAY", "");
        grabo_valor_programa("CA_FILE", "");
        PruebaBaseNueva::TearDown();
    }
    CertificadosPrueba cert;
    ServidorPrueba relay{ServidorPrueba::Modo::Https};
};
KORVANDA_MOTORES(RespuestasAduana);

} // namespace

TEST_P(RespuestasAduana, DescripcionGuardadaIntactaEnCadaCodificacion)
{
    struct Caso {
        const char* nombre;
        int codigo;
        QByteArray bytes;
    };
    const QByteArray utf8 = numero.toUtf8();
    const QByteArray latin1 = numero.toLatin1();
    // Codes 9102 to 9104 carry Latin-1 bytes; windows-1252 shares them for these letters. 9105 and
    // 9106 name no encoding and carry UTF-8, the XML default. Each case has its own code, so a row
    // left by an earlier round can't satisfy a later one.
    const Caso casos[] = {
        {"UTF-8 declarado", 9101, respuesta("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 9101, utf8)},
        {"ISO-8859-1", 9102, respuesta("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n", 9102, latin1)},
        {"iso-8859-1 comillas simples", 9103, respuesta("<?xml version='1.0' encoding='iso-8859-1'?>", 9103, latin1)},
        {"windows-1252", 9104, respuesta("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", 9104, latin1)},
        {"sin declaracion", 9105, respuesta("", 9105, utf8)},
        {"declaracion sin encoding", 9106, respuesta("<?xml version=\"1.0\"?>\n", 9106, utf8)},
        {"marca UTF-8", 9107, "\xEF\xBB\xBF" + respuesta("<?xml version=\"1.0\"?>", 9107, utf8)},
    };
    __errores_dna codigos(db.get());
    for (const Caso& c : casos) {
        // The Content-Type names no charset, which leaves the bytes and their XML declaration as
        // the only sign of the encoding.
        relay.respuesta("/soap/ascourier.exe", 200, c.bytes, {{"Content-Type", "text/xml"}});
        if (!relay.activo()) {
            ASSERT_TRUE(relay.inicio()) << relay.error().toStdString();
            grabo_valor_programa("HOST_RELAY", relay.host());
            grabo_valor_programa("CA_FILE", cert.ca);
        }
        // as the send does: post, read the entries, learn the codes it does not know
        TSoapDNA soap;
        const QString texto = soap.RequestSoapDna("COURIER", {"<DAE/>"}, "u", "c", false);
        ASSERT_EQ(soap.httpRes, 200) << c.nombre;
        const TRespuestasDna r = leo_respuestas(texto, 1);
        ASSERT_TRUE(r.valida) << c.nombre << ": " << texto.toStdString();
        ASSERT_EQ(r.entradas.size(), 1) << c.nombre;
        EXPECT_EQ(r.entradas[0].Descripcion, numero) << c.nombre;
        const int nro = r.entradas[0].Codigo.trimmed().toInt();
        ASSERT_FALSE(codigos.existe(nro)) << c.nombre;
        codigos.alta_error(nro, r.entradas[0].Descripcion, "E");

        // what the catalogue and the table hold
        EXPECT_EQ(codigos.doy_nombre(c.codigo), numero) << c.nombre;
        // Read straight from the table, so a name held only in the catalogue object would not
        // pass.
        EXPECT_EQ(valor(QStringLiteral("select nombre from DUA00047 where codigo=%1").arg(c.codigo)), numero)
            << c.nombre;
    }
}
