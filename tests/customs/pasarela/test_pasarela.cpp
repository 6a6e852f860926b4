// The relay gateway's side of TSoapDNA on a relay database the test fills:
// checking requests, re-signing with the declarant's certificate, error
// answers, numbering and filing, and the customs call's preparation.

#include "BaseDePrueba.h"
#include "Codificacion.h"
#include "FabricaCertificados.h"
#include "HttpsClientX.h"
#include "Mensajes.h"
#include "ServidorPrueba.h"
#include "UtilSoapDNA.h"
#include "Ventanas.h"
#include "XmlDoc.h"
#include "cou_configuracion.h"
#include "x509cert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// The PFX files the fixture and tests create are protected with this password, and
// wsdeclarantes.pfxpass stores the same one. The two must agree for the gateway to open decla.pfx;
// a case below sets pfxpass to 'mala' to break that.
const QString kClave = QStringLiteral("Clave-1234");
// With document type 4 this number picks out declarant 5, so the default of documento() and the
// row inserted in SetUp have to share it.
const QString kRut = QStringLiteral("211234560019");

// The code argument is the whole element, not just its text, so a test can pass "" to leave it out
// or an empty tag to leave it blank. The defaults carry blanks and lower case on purpose: "
// courier " has to come out of the check as "COURIER".
QString documento(const QString& codigo = QStringLiteral("<CodigoIntercambio> courier </CodigoIntercambio>"),
                  const QString& rut = kRut)
{
    return QStringLiteral("<DAE><TipoDocumento>4</TipoDocumento><IdDocumento> %1 </IdDocumento>%2"
                          "<Nombre>Peña &amp; Cía</Nombre></DAE>")
        .arg(rut, codigo);
}

// Encodes the Latin-1 bytes, so "ñ" travels as one byte, matching how the tests turn decoded
// requests and filed messages back into text.
QString base64(const QString& texto)
{
    return QString::fromLatin1(a_latin1(texto).toBase64());
}

// A file that cannot be opened reads as an empty string, so a message that was not filed shows up
// as a failed comparison with its expected text.
QString leo_archivo(const QString& camino)
{
    QFile f(camino);
    return f.open(QIODevice::ReadOnly) ? de_latin1(f.readAll()) : QString();
}

// Starts with one declarant (5), one client (9) and the interchanges COURIER (14) and MANIF (8),
// and with no authorisation between them. A client's request is therefore refused with -12 until a
// test calls autorizo().
class Pasarela : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        // A skip or a fatal failure in the base's SetUp returns only from that function, so it has
        // to be checked here before a database that may not be there is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        raiz = carpeta_vacia("soapdna");
        // The gateway finds its PFX files in cert/ under this root and files messages in folders
        // by interchange and day under it, so each test starts from an empty one.
        grabo_valor_programa("DIR_SOAPDNA", raiz);
        ASSERT_TRUE(QDir().mkpath(raiz + "/cert"));

        declarante = fabrica.emito("/C=UY/O=Empresa/CN=Declarante SA", "01D1");
        // The "&" in this common name is there to be copied into the error answers, which are
        // well-formed XML only if it is escaped.
        cliente = fabrica.emito("/C=UY/O=Software/CN=Perez & Cia", "02C2");
        // Only the declarant's PFX goes where the gateway looks for it. The client's private key
        // stays with the test, as the gateway needs it for nothing: it either keeps the client's
        // signature or signs as the declarant.
        ASSERT_TRUE(QFile::copy(fabrica.pfx(declarante, kClave), raiz + "/cert/decla.pfx"));
        ASSERT_TRUE(cert_declarante.LoadFromPfx(raiz + "/cert/decla.pfx", kClave));
        ASSERT_TRUE(cert_cliente.LoadFromPfx(fabrica.pfx(cliente, kClave), kClave));

        // Only mensajes has its ids given by the database, and the two engines write that
        // differently. The other tables take fixed ids that the tests can name.
        const QString id = es_postgres() ? "id serial primary key" : "id integer primary key autoincrement";
        ejecuto("create table wsdeclarantes (id integer, tipo_doc integer, nro_doc varchar(20), intercambio integer, "
                "certserial varchar(60), pfxfile varchar(100), pfxpass varchar(60), vencimiento varchar(8))");
        ejecuto("create table wsclientes (id integer, certserial varchar(60), vencimiento varchar(8))");
        ejecuto("create table wsautorizaciones (iddeclarante integer, idcliente integer, intercambio integer, "
                "tipo_firmado integer)");
        ejecuto("create table wsintercambio (id integer, nombre varchar(30))");
        ejecuto("create table mensajes (" + id + ", hash varchar(60), fecha varchar(14), declarante integer, "
                "cliente integer, intercambio integer, userdna varchar(60), passdna varchar(60))");
        ejecuto("insert into wsintercambio (id, nombre) values (14, 'COURIER')");
        // MANIF exists as an interchange but declarant 5 has no row for it, which is what the
        // "intercambio no habilitado" case relies on.
        ejecuto("insert into wsintercambio (id, nombre) values (8, 'MANIF')");
        // The serial is taken from the loaded certificate, not from the "01D1" it was issued with,
        // so it has the form SerialNumber() gives and that lookups compare. The expiry date starts
        // empty so a test can see the check fill it in.
        ejecuto(QStringLiteral("insert into wsdeclarantes values (5, 4, '%1', 14, '%2', 'decla.pfx', '%3', '')")
                    .arg(kRut, cert_declarante.SerialNumber(), kClave));
        ejecuto(QStringLiteral("insert into wsclientes values (9, '%1', '')").arg(cert_cliente.SerialNumber()));

        s.origen_ws = alias;
    }
    void TearDown() override
    {
        // Cleared before the base is torn down, so the setting does not go on pointing at this
        // test's folder.
        grabo_valor_programa("DIR_SOAPDNA", "");
        BaseDePrueba::TearDown();
    }

    // The request as a client program sends it: signed, in Base64.
    QString peticion(TX509Certificate& c, const QString& texto = documento())
    {
        TX509Signer f;
        f.AssignX509Certificate(&c, true, false);
        QString xml = texto;
        return base64(f.SignXml(xml));
    }
    // Drops the escaped document and returns the status alone. The call still matters for what it
    // leaves in s: signer, ids and interchange are then used by SignDae, XmlError and the filing
    // methods, so it has to come before them.
    int estado(const QString& req)
    {
        QString dae;
        return s.GetXmlStatus(req, dae);
    }
    // Links declarant 5 and client 9 for interchange 14. With tipo_firmado 0 the message is signed
    // again as the declarant; with 1 the client's signature is kept.
    void autorizo(int tipo_firmado = 0)
    {
        ejecuto(QStringLiteral("insert into wsautorizaciones values (5, 9, 14, %1)").arg(tipo_firmado));
    }
    // The signature is checked by xmlsec1, a tool apart from the code that made it, over the
    // Latin-1 bytes of the text; in UTF-8 a "ñ" would be two bytes.
    bool verifica(const QString& firmado, const TEmitido& e)
    {
        return verifico_con_xmlsec1(a_latin1(firmado), e.certificado, fabrica.autoridad()).ok();
    }

    FabricaCertificados fabrica;
    TEmitido declarante, cliente;
    TX509Certificate cert_declarante, cert_cliente;
    QString raiz;
    TSoapDNA s;
};

} // namespace

// No authorisation row exists here: when the signer's serial is the declarant's own, none is
// needed and the status is still 0.
TEST_P(Pasarela, ElDeclaranteFirmaPorSiMismo)
{
    const QString req = peticion(cert_declarante);
    QString dae;
    EXPECT_EQ(s.GetXmlStatus(req, dae), 0);
    EXPECT_EQ(s.tipo_doc, 4);
    EXPECT_EQ(s.nro_doc, kRut);
    EXPECT_EQ(s.Intercambio, "COURIER");
    EXPECT_EQ(s.codintercambio, 14);
    EXPECT_EQ(s.coddecla, 5);
    EXPECT_EQ(s.sn_mensaje, s.sn_decla);
    // the request's text escaped once
    EXPECT_TRUE(dae.startsWith("&lt;DAE&gt;&lt;TipoDocumento&gt;4"));
    // The document already holds "&amp;", so escaping it once more gives "&amp;amp;". Undoing one
    // level returns the XML exactly as it was signed.
    EXPECT_TRUE(dae.contains(QStringLiteral("Peña &amp;amp; Cía")));
    EXPECT_EQ(s._dae, dae);
    EXPECT_TRUE(s.log.first().startsWith("remplazo caracteres "));
    EXPECT_TRUE(s.log.last().startsWith("paso "));
    // A request that passes also refreshes the stored expiry date, written as yyyyMMdd to fit the
    // eight characters of the column.
    EXPECT_EQ(valor("select vencimiento from wsdeclarantes where id=5"),
              cert_declarante.ValidTo().toString("yyyyMMdd"));

    // the declaration its client program puts in front goes away
    const QString con_declaracion = QString::fromLatin1(
        ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>" + QByteArray::fromBase64(req.toLatin1()))
            .toBase64());
    EXPECT_EQ(s.GetXmlStatus(con_declaracion, dae), 0);
    EXPECT_TRUE(dae.startsWith("&lt;DAE&gt;"));

    // signed by the declarant: SignDae hands it on as it came
    const QString original = de_latin1(QByteArray::fromBase64(req.toLatin1()));
    // The text must come back unchanged, because altering the signed content would spoil the
    // declarant's signature. SignDae relies here on the signer found by the check just above.
    EXPECT_EQ(s.SignDae(req), original);
    // "ÿ" is a letter like any other: it goes on as it came
    const QString con_ye = QString::fromUtf8("<DAE><Nombre>Ma\u00ff</Nombre></DAE>");
    EXPECT_EQ(s.SignDae(QString::fromLatin1(a_latin1(con_ye).toBase64())), con_ye);
}

TEST_P(Pasarela, ClienteAutorizadoYFirmaDelDeclarante)
{
    autorizo();
    const QString req = peticion(cert_cliente);
    EXPECT_EQ(estado(req), 0);
    EXPECT_EQ(s.codcliente, 9);
    EXPECT_EQ(s.sn_mensaje, cert_cliente.SerialNumber());
    // The signer is the client, so the check also has to load the declarant's certificate, from
    // the pfxfile and pfxpass of its row, ready for SignDae.
    EXPECT_EQ(s.certDecla->SerialNumber(), cert_declarante.SerialNumber());
    EXPECT_EQ(valor("select vencimiento from wsclientes where id=9"), cert_cliente.ValidTo().toString("yyyyMMdd"));
    EXPECT_EQ(valor("select vencimiento from wsdeclarantes where id=5"), cert_declarante.ValidTo().toString("yyyyMMdd"));

    // signed again with the declarant's certificate
    const QString firmado = s.SignDae(req);
    // One signature, not two: the client's is taken out before the declarant's goes in. The checks
    // below confirm whose it is, as it verifies against the declarant's certificate and not the
    // client's.
    EXPECT_EQ(firmado.count("<Signature "), 1);
    EXPECT_TRUE(firmado.contains(cert_declarante.GetEncodeCert().left(60)));
    EXPECT_TRUE(verifica(firmado, declarante));
    EXPECT_FALSE(verifica(firmado, cliente));

    // tipo_firmado 1: the client's signature goes on
    ejecuto("update wsautorizaciones set tipo_firmado=1 where iddeclarante=5");
    // The request is checked again because the signing type is picked up during the check; SignDae
    // then follows the value left in tipo_de_firma.
    EXPECT_EQ(estado(req), 0);
    EXPECT_EQ(s.tipo_de_firma, 1);
    EXPECT_TRUE(verifica(s.SignDae(req), cliente));

    EXPECT_THROW(s.SignDae("%%% no es base64"), EPasarela);
}

// Each case passes the checks that come before the one it is meant to fail, so the statuses also
// fix the order: readable XML, the header's elements, the signature, the declarant and, last, the
// client's authorisation.
TEST_P(Pasarela, EstadosDeUnaPeticionRechazada)
{
    struct Caso {
        const char* que;
        QString req;
        int estado;
    };
    TX509Signer sin_clave_info;
    const QString sin_firma = base64(documento());
    TX509Certificate desconocido;
    // Issued by the same factory but with a serial that wsclientes does not hold. It gets the same
    // -12 as a known client without authorisation, so the status does not tell the two apart.
    ASSERT_TRUE(desconocido.LoadFromPfx(fabrica.pfx(fabrica.emito("/C=UY/CN=Desconocido", "03C3"), kClave), kClave));
    QString sin_keyinfo = documento();
    sin_clave_info.AssignX509Certificate(&cert_declarante, false, false);
    sin_clave_info.SignXml(sin_keyinfo);
    // Two cases are easy to misread. The loose "&" gives -9 and not -1, which shows that the text
    // was read and only the signature was missing. The unknown declarant is signed with a known
    // certificate and still gives -10, because the declarant is looked up by the document's type
    // and number, not by the signer.
    const Caso casos[] = {
        {"no es base64", "@@@ no es base64 @@@", -1},
        {"no es XML", base64("<DAE><sin cerrar>"), -1},
        {"sin tipo de documento", peticion(cert_declarante, "<DAE><IdDocumento>1</IdDocumento></DAE>"), -6},
        {"sin número", peticion(cert_declarante, "<DAE><TipoDocumento>4</TipoDocumento></DAE>"), -7},
        {"sin código de intercambio", peticion(cert_declarante, documento("")), -3},
        {"código vacío", peticion(cert_declarante, documento("<CodigoIntercambio/>")), -4},
        {"sin firma", sin_firma, -9},
        {"un & suelto se lee", base64("<DAE><TipoDocumento>4</TipoDocumento><IdDocumento>1</IdDocumento>"
                                      "<CodigoIntercambio>COURIER</CodigoIntercambio><N>a & b</N></DAE>"), -9},
        {"firma sin KeyInfo", base64(sin_keyinfo), -9},
        {"declarante desconocido", peticion(cert_declarante, documento(QStringLiteral("<CodigoIntercambio>COURIER</CodigoIntercambio>"), "219999990011")), -10},
        {"intercambio no habilitado", peticion(cert_declarante, documento("<CodigoIntercambio>MANIF</CodigoIntercambio>")), -10},
        {"cliente no autorizado", peticion(cert_cliente), -12},
        {"cliente desconocido", peticion(desconocido), -12},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(estado(c.req), c.estado) << c.que;

    // a declarant without its certificate's serial
    ejecuto("update wsdeclarantes set certserial='' where id=5");
    // The declarant's row is found, so this is not -10, but without a stored serial there is
    // nothing to compare the signer with, even when the declarant signs.
    EXPECT_EQ(estado(peticion(cert_declarante)), -11);
    ejecuto(QStringLiteral("update wsdeclarantes set certserial='%1' where id=5").arg(cert_declarante.SerialNumber()));

    // authorised, but the declarant's PFX is missing or its password wrong
    autorizo();
    ejecuto("update wsdeclarantes set pfxfile='otro.pfx' where id=5");
    // A missing file, a wrong password and an empty file name all end in the same -14. It is
    // reached only with a client's signature and an authorisation in place, since only then is the
    // declarant's PFX needed.
    EXPECT_EQ(estado(peticion(cert_cliente)), -14);
    ejecuto("update wsdeclarantes set pfxfile='decla.pfx', pfxpass='mala' where id=5");
    EXPECT_EQ(estado(peticion(cert_cliente)), -14);
    ejecuto("update wsdeclarantes set pfxfile='' where id=5");
    EXPECT_EQ(estado(peticion(cert_cliente)), -14);
    // none of this touched the messages
    EXPECT_EQ(entero("select count(*) from mensajes"), 0);
}

TEST_P(Pasarela, RespuestasDeErrorBienFormadas)
{
    const QString req = peticion(cert_cliente, documento("<CodigoIntercambio>A&amp;B</CodigoIntercambio>"));
    // No declarant is enabled for "A&B", but what matters is what the request leaves behind:
    // XmlError builds its answers from the state of the last check, and Intercambio is kept there
    // unescaped.
    estado(req);
    EXPECT_EQ(s.Intercambio, "A&B");

    const QString r3 = s.XmlError(-3);
    // Compared as a whole to fix the CRLF after each line, the last included, and the exact
    // spacing of the declaration.
    EXPECT_EQ(r3, "<?xml version = \"1.0\" encoding = \"ISO-8859-1\"?>\r\n<DAERespuesta>\r\n<Respuestas>\r\n<Respuesta>\r\n"
                  "<Tipo>S</Tipo>\r\n<Codigo>I003</Codigo>\r\n"
                  "<Descripcion>No se encontro tag de Codigo de Intercambio</Descripcion>\r\n"
                  "</Respuesta>\r\n</Respuestas>\r\n</DAERespuesta>\r\n");

    // the client's common name carries "&"
    TXmlDoc d;
    ASSERT_TRUE(d.cargo_texto(s.XmlError(0))) << s.XmlError(0).toStdString();
    const TXmlNodo respuesta = d.raiz().hijo("Respuestas").hijo("Respuesta");
    EXPECT_EQ(respuesta.hijo("Codigo").texto(), "I000");
    // The signer's name and serial are there although the request named an interchange nobody is
    // enabled for, so the signer is read for refused requests too.
    EXPECT_EQ(respuesta.hijo("CN").texto(), "Perez & Cia");
    EXPECT_EQ(respuesta.hijo("Serial").texto(), cert_cliente.SerialNumber());

    // after a client's request the answer names the declarant too; after the
    // declarant's own, no declarant of an earlier request is left in it
    autorizo();
    ASSERT_EQ(estado(peticion(cert_cliente)), 0);
    TXmlDoc con;
    ASSERT_TRUE(con.cargo_texto(s.XmlError(0)));
    EXPECT_EQ(con.raiz().hijo("Respuestas").hijo("Respuesta").hijo("CNDec").texto(), "Declarante SA");
    ASSERT_EQ(estado(peticion(cert_declarante)), 0);
    TXmlDoc sin;
    ASSERT_TRUE(sin.cargo_texto(s.XmlError(0)));
    EXPECT_EQ(sin.raiz().hijo("Respuestas").hijo("Respuesta").hijo("CNDec").texto(), "");
    EXPECT_EQ(sin.raiz().hijo("Respuestas").hijo("Respuesta").hijo("CN").texto(), "Declarante SA");
    // Takes the authorisation away again, so the client's request near the end of this test is
    // refused with -12.
    ejecuto("delete from wsautorizaciones where iddeclarante=5");

    // The address and the log now hold markup characters, so an answer in the loop below that
    // quoted either one raw would fail to parse.
    s.Datos.direccion = "https://a.b/c?x=1&y=2";
    s.log << "linea <1> & otra";
    // The code is the status without its sign, padded to three digits: -3 gives I003 and -16 gives
    // I016. Just outside the range, at -17 and 1, there is no answer at all.
    for (int e = 0; e >= -16; --e) {
        const QString t = s.XmlError(e);
        TXmlDoc x;
        EXPECT_TRUE(x.cargo_texto(t)) << e << ": " << x.error().toStdString() << "\n" << t.toStdString();
        EXPECT_EQ(x.raiz().hijo("Respuestas").hijo("Respuesta").hijo("Codigo").texto(),
                  QStringLiteral("I%1").arg(-e, 3, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(s.XmlError(-17), "");
    EXPECT_EQ(s.XmlError(1), "");

    // -1 carries the request, escaped once
    estado(base64("<DAE>x & y"));
    TXmlDoc m;
    ASSERT_TRUE(m.cargo_texto(s.XmlError(-1)));
    // The refused text is not XML itself, so it can only travel as escaped text. Parsing the
    // answer once gives it back exactly, which would fail with no escaping or with a double one.
    EXPECT_EQ(m.raiz().hijo("Respuestas").hijo("Respuesta").hijo("Descripcion1").texto(), "<DAE>x & y");
    TXmlDoc d12;
    estado(peticion(cert_cliente));
    ASSERT_TRUE(d12.cargo_texto(s.XmlError(-12)));
    // The ids come from the check that was refused: the client is identified as 9 before its
    // authorisation is found missing.
    EXPECT_EQ(d12.raiz().hijo("Respuestas").hijo("Respuesta").hijo("Detalle").texto(),
              "Id Declarante: 5 Cliente: 9 Intercambio: 14");
}

TEST_P(Pasarela, NumeraYArchivaLosMensajes)
{
    // Has to run before filing: salvo_archivo_in is not told the declarant, and the 5 expected in
    // the row below comes from this check.
    estado(peticion(cert_declarante));
    // The quote in the user name would end the SQL text early if it were pasted into the
    // statement; it has to be stored as it is.
    s.userdna = "usuario'1";
    s.passdna = "clave";
    const QString texto = documento();
    s.salvo_archivo_in(base64(texto), "COURIER");
    EXPECT_GT(s.id_mensaje, 0);
    const QString dia = raiz + "/COURIER/" + QDate::currentDate().toString("yyyyMMdd");
    // The message's id padded to 14 digits names the file, so id 57 is IN00000000000057.xml.
    const QString entrada = dia + QStringLiteral("/IN%1.xml").arg(s.id_mensaje, 14, 10, QLatin1Char('0'));
    EXPECT_EQ(leo_archivo(entrada), texto);
    const QString where = " from mensajes where id=" + QString::number(s.id_mensaje);
    // The hash is taken over the decoded document, not over the Base64 it arrived in.
    EXPECT_EQ(valor("select hash" + where), TX509Signer::sha1ENC(texto));
    EXPECT_EQ(valor("select intercambio" + where), "14");
    EXPECT_EQ(valor("select declarante" + where), "5");
    EXPECT_EQ(valor("select userdna" + where), "usuario'1");
    // the customs password is never filed in plain text
    EXPECT_EQ(valor("select passdna" + where), "");
    EXPECT_EQ(valor("select fecha" + where).size(), 14);

    // Uses the id left by salvo_archivo_in, so the answer's OU file carries the same number as its
    // request's IN file.
    s.salvo_archivo_out("<Respuesta>ñ</Respuesta>", "COURIER");
    EXPECT_EQ(leo_archivo(dia + QStringLiteral("/OU%1.xml").arg(s.id_mensaje, 14, 10, QLatin1Char('0'))),
              QStringLiteral("<Respuesta>ñ</Respuesta>"));
    s.salvo_archivo_in_DNA({"a", "b"}, "COURIER");
    // What was sent on to customs replaces the client's original under the same IN name, with a
    // CRLF after each line, the last one included.
    EXPECT_EQ(leo_archivo(entrada), "a\r\nb\r\n");

    const int primero = s.id_mensaje;
    // Asking for an id adds a row to mensajes, so the next number follows the last one directly as
    // long as nothing else inserts in between.
    EXPECT_EQ(s.GetIdMensaje("otro", 8), primero + 1);

    // a root folder that cannot be written: a clear error
    QFile archivo(raiz + "/ocupado");
    // A plain file stands where the root folder should be, so folders cannot be made under it
    // whatever the user's permissions; a read-only folder would not stop an administrator.
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.close();
    grabo_valor_programa("DIR_SOAPDNA", raiz + "/ocupado");
    EXPECT_THROW(s.salvo_archivo_in(base64(texto), "COURIER"), EPasarela);
    EXPECT_THROW(s.salvo_archivo_in("@@", "COURIER"), EPasarela);
}

TEST_P(Pasarela, ConsultasDeLaBaseDelRelay)
{
    EXPECT_TRUE(s.existe_declarante(4, kRut, 14));
    // Pasted into the SQL, this value would make the condition true for any row. The false shows
    // that it is compared as a plain document number.
    EXPECT_FALSE(s.existe_declarante(4, "x' or '1'='1", 14));
    EXPECT_EQ(s.doy_certserial_declarante(4, kRut, 14), cert_declarante.SerialNumber());
    EXPECT_EQ(s.doy_id_declarante(cert_declarante.SerialNumber()), 5);
    EXPECT_EQ(s.doy_pfxfile(5), "decla.pfx");
    EXPECT_EQ(s.doy_pfxpass(5), kClave);
    EXPECT_EQ(s.doy_id_cliente(cert_cliente.SerialNumber()), 9);
    EXPECT_EQ(s.doy_id_cliente("nada"), 0);
    EXPECT_FALSE(s.existe_autorizacion(5, 9, 14));
    // The 0 for a missing authorisation is also a real signing type, so existe_autorizacion has to
    // be asked first to tell the two apart.
    EXPECT_EQ(s.doy_tipo_firmado(5, 9, 14), 0);
    autorizo(2);
    EXPECT_TRUE(s.existe_autorizacion(5, 9, 14));
    EXPECT_EQ(s.doy_tipo_firmado(5, 9, 14), 2);
    EXPECT_EQ(s.doy_id_intercambio("MANIF"), 8);
    // The 2 selects the clients' table, as the query below shows, and only the date part of the
    // time given is kept.
    s.actualizo_vencimiento(2, cert_cliente.SerialNumber(), QDateTime(QDate(2030, 5, 6), QTime(1, 2)));
    EXPECT_EQ(valor("select vencimiento from wsclientes"), "20300506");

    QString pfx = "antes", clave = "antes";
    // An unknown document number leaves both arguments as they were, so a caller has to clear them
    // first or it will go on with older values.
    s.Get_Certificate_Data("219999990011", pfx, clave);
    EXPECT_EQ(pfx, "antes");
    s.Get_Certificate_Data(kRut, pfx, clave);
    EXPECT_EQ(pfx, "decla.pfx");
    EXPECT_EQ(clave, kClave);

    const TDBParameters antes = g::parametros_bd;
    EXPECT_EQ(g::parametros_bd.Alias, antes.Alias); // the shared parameters stay
}

TEST_P(Pasarela, SinLaBaseDelRelayUnErrorClaro)
{
    // A separate gateway object whose alias is not defined, so opening the relay database fails
    // while the fixture's own stays usable.
    TSoapDNA otro;
    otro.origen_ws = "NO_EXISTE_WS";
    const TDBParameters antes = g::parametros_bd;
    try {
        otro.existe_declarante(4, kRut, 14);
        ADD_FAILURE() << "no se quejó";
    } catch (const EPasarela& e) {
        EXPECT_TRUE(e.Message.contains("NO_EXISTE_WS")) << e.Message.toStdString();
    }
    QString dae;
    EXPECT_THROW(otro.GetXmlStatus(peticion(cert_declarante), dae), EPasarela);
    EXPECT_THROW(otro.doy_id_cliente("x"), EPasarela);
    // The shared connection parameters have to survive a failed connection too, since the rest of
    // the program uses them.
    EXPECT_EQ(g::parametros_bd.Alias, antes.Alias);
    EXPECT_EQ(g::parametros_bd.Username, antes.Username);
}

// Tests written with TEST_P do not run until their suite is instantiated, which is done here for
// the database engines.
KORVANDA_MOTORES(Pasarela);

// Names match in any case but only as a whole: CONVALIDA is 11 while CONVALIDADA is unknown and
// gives 0. No database is used, though COURIER has the same 14 as the fixture's table.
TEST(PasarelaSinBase, CodigosDeIntercambio)
{
    EXPECT_EQ(TSoapDNA::doy_codigo_intercambio("viajes"), 1);
    EXPECT_EQ(TSoapDNA::doy_codigo_intercambio("MS"), 7);
    EXPECT_EQ(TSoapDNA::doy_codigo_intercambio("CONVALIDA"), 11);
    EXPECT_EQ(TSoapDNA::doy_codigo_intercambio("CONVALIDADA"), 0);
    EXPECT_EQ(TSoapDNA::doy_codigo_intercambio("Courier"), 14);
    EXPECT_EQ(TSoapDNA::doy_codigo_intercambio("AMPARO"), 15);
    EXPECT_EQ(TSoapDNA::doy_codigo_intercambio("DEX"), 0);
}

TEST(PasarelaSinBase, RespuestaSoapYPedido)
{
    TSoapDNA s;
    // The answer's content is text inside the envelope, so reading it removes one level of
    // escaping: "&lt;DAE&gt;ok" becomes "<DAE>ok".
    EXPECT_EQ(s.ExtractResponse("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
                                "\t<SOAP-ENV:Body><r:ExecuteResponse xmlns:r=\"urn:r\"><r:Out>&lt;DAE&gt;ok</r:Out>"
                                "</r:ExecuteResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
              "<DAE>ok");
    // Text that is not XML gives the word "error", while XML without a response in it gives an
    // empty string, so a caller has to test for both.
    EXPECT_EQ(s.ExtractResponse("no es soap"), "error");
    EXPECT_EQ(s.ExtractResponse("<a><b/></a>"), "");
    EXPECT_EQ(s.ExtractResponse("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"urn:s\"><SOAP-ENV:Body/></SOAP-ENV:Envelope>"), "");

    QByteArray pedido("<Execute xmlns=\"urn:x\">\r\n<In_>dato</In_>\n</Execute>");
    // Rewrites the request in place: the default namespace moves to the prefix m, the service's
    // name goes before Execute, "In_" loses its underscore, and the line breaks between elements
    // go.
    s.ConfigRequest("WSCourier", pedido);
    EXPECT_EQ(pedido, "<m:WSCourier.Execute xmlns:m=\"urn:x\"><m:In>dato</m:In></m:WSCourier.Execute>");

    const QString archivo = carpeta_prueba() + "/prueba_pasarela.xml";
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split because a hex escape takes all the hex digits that follow it, and "a"
    // is one: "\xF1a" would be read as a single value too big for a char.
    f.write("<DAE>Pe\xF1" "a</DAE>");
    f.close();
    // The file's bytes go into Base64 as they are; the single byte F1 is not turned into UTF-8.
    EXPECT_EQ(QByteArray::fromBase64(s.GetTestFile(archivo).toLatin1()), QByteArray("<DAE>Pe\xF1" "a</DAE>"));
    EXPECT_THROW(s.GetTestFile(carpeta_prueba() + "/no_existe.xml"), EPasarela);
    EXPECT_EQ(s.sha1ENC("abc"), TX509Signer::sha1ENC("abc"));
}

TEST(PasarelaSinBase, UsuarioDeAduanaYWsdl)
{
    ServidorPrueba servidor;
    servidor.respuesta("/ws/aduana.wsdl", 200, "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"urn:s\"/>");
    ASSERT_TRUE(servidor.inicio()) << servidor.error().toStdString();

    TSoapDNA s;
    TClienteSoap soap;
    soap.WSDLLocation = servidor.url("/ws/aduana.wsdl?wsdl");
    TPeticionWeb peticion;
    // The password has a colon of its own, so the decoded text must be split at the first one
    // only: "usuario" and "cla:ve".
    peticion.Authorization = "Basic " + QString::fromLatin1(QByteArray("usuario:cla:ve").toBase64());
    s.setSoapuserPass(soap, &peticion);
    EXPECT_EQ(s.userdna, "usuario");
    EXPECT_EQ(s.passdna, "cla:ve");
    EXPECT_EQ(soap.UserName, "usuario");
    EXPECT_EQ(soap.Password, "cla:ve");
    // userok tells whether the WSDL could be read with these credentials: true after this 200,
    // false after the 404 further down.
    EXPECT_TRUE(s.userok);
    const QJsonObject p = servidor.ultima_peticion();
    EXPECT_EQ(p["camino"].toString(), "/ws/aduana.wsdl");
    EXPECT_EQ(p["metodo"].toString(), "GET");
    EXPECT_EQ(p["encabezados"].toObject()["authorization"].toString(),
              "Basic " + QString::fromLatin1(QByteArray("usuario:cla:ve").toBase64()));

    // without a Basic authorisation the user comes from aduana.ini in the
    // user's settings folder; one in the folder the program was started from,
    // or a value in the settings' cache, is not taken
    const QString aduana_ini =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/korvanda/aduana.ini";
    QDir().mkpath(QFileInfo(aduana_ini).absolutePath());
    const QString anterior = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    QDir::setCurrent(prueba::carpeta_vacia("inicio_pasarela"));
    for (const QString& camino : {QDir::current().filePath("aduana.ini"), aduana_ini}) {
        QFile f(camino);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each file holds a different user, so the name that comes out tells which of the two was
        // read.
        f.write(camino == aduana_ini ? "[CONFIGSOAP]\r\nUSER=ini_usuario\r\nPASS=ini_clave\r\n"
                                     : "[CONFIGSOAP]\r\nUSER=ajeno\r\nPASS=ajena\r\n");
    }
    grabo_ini("aduana.ini", "CONFIGSOAP", "USER", "de_la_cache");
    TPeticionWeb otra;
    otra.Authorization = "Bearer xyz";
    soap.WSDLLocation = servidor.url("/ws/no_existe.wsdl");
    s.setSoapuserPass(soap, &otra);
    EXPECT_EQ(s.userdna, "ini_usuario");
    EXPECT_EQ(s.passdna, "ini_clave");
    EXPECT_FALSE(s.userok); // 404
    // No request at all is treated like one without a Basic authorisation: the user comes from the
    // settings file.
    s.setSoapuserPass(soap, nullptr);
    EXPECT_EQ(soap.UserName, "ini_usuario");
    QFile::remove(aduana_ini);
    QDir::setCurrent(anterior);
    // With the file gone the user has to become empty. This shows that the file is read on each
    // call and that the name already set in soap is not left there.
    s.setSoapuserPass(soap, nullptr);
    EXPECT_EQ(soap.UserName, "");
}

// A WSDL that never comes is waited for as a download: under its bar, whose
// Cancelar stops it at once; the relay's client keeps its own time after it.
TEST(PasarelaSinBase, UnWsdlQueNoLlegaSeCancelaDesdeLaBarra)
{
    ServidorPrueba servidor;
    servidor.colgar("/ws/aduana.wsdl");
    ASSERT_TRUE(servidor.inicio()) << servidor.error().toStdString();
    TSoapDNA s;
    // The download runs under limits of its own, so the client's value is noted here to check that
    // it is put back even after a cancelled wait.
    const int tiempo = s.pag->TiempoTotal;
    TClienteSoap soap;
    soap.WSDLLocation = servidor.url("/ws/aduana.wsdl?wsdl");
    TPeticionWeb peticion;
    peticion.Authorization = "Basic " + QString::fromLatin1(QByteArray("u:c").toBase64());
    {
        // Cancels only once the server has received the request, so the stop falls on a download
        // under way and not before it starts.
        CanceloDescarga cancelo([&] { return !servidor.peticiones().isEmpty(); });
        s.setSoapuserPass(soap, &peticion);
        EXPECT_EQ(cancelo.etiqueta(), "Descargando el WSDL de DNA...");
    }
    EXPECT_FALSE(s.userok);
    EXPECT_EQ(s.pag->UltimaFalla(), TFallaHttp::Cancelada);
    EXPECT_EQ(s.pag->TiempoTotal, tiempo);
    EXPECT_FALSE(s.pag->Progreso);
    // A cancelled download is not tried again: the server saw a single request.
    EXPECT_EQ(servidor.peticiones().size(), 1);
    EXPECT_EQ(barra_descarga(), nullptr);
}

TEST(PasarelaSinBase, ElWsdlSeLeeConTlsVerificado)
{
    const CertificadosPrueba c = creo_certificados(carpeta_vacia("tls_pasarela"));
    ASSERT_TRUE(c.ok()) << c.error.toStdString();
    ServidorPrueba servidor(ServidorPrueba::Modo::Https);
    servidor.certificado(c.cert, c.clave);
    servidor.respuesta("/ws/aduana.wsdl", 200, "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"urn:s\"/>");
    ASSERT_TRUE(servidor.inicio()) << servidor.error().toStdString();

    TSoapDNA s;
    TClienteSoap soap;
    soap.WSDLLocation = servidor.url("/ws/aduana.wsdl");
    TPeticionWeb peticion;
    peticion.Authorization = "Basic " + QString::fromLatin1(QByteArray("u:c").toBase64());
    // an authority the client does not know: nothing is read
    s.setSoapuserPass(soap, &peticion);
    EXPECT_FALSE(s.userok);
    // Only the authority file changes between the two calls, so the first failure can be put down
    // to the unknown issuer and not to the server or its answer.
    s.pag->ArchivoCA = c.ca;
    s.setSoapuserPass(soap, &peticion);
    EXPECT_TRUE(s.userok);
}
