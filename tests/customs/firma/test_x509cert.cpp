// The certificate store and TX509Certificate: import, look-up rules, the data
// read from a certificate.

#include "AlmacenCertificados.h"
#include "BaseDePrueba.h"
#include "FabricaCertificados.h"
#include "Mensajes.h"
#include "x509cert.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QString kClave = QStringLiteral("Clave-1234");

QDateTime ahora()
{
    return QDateTime::currentDateTimeUtc();
}

QStringList items(const QComboBox& c)
{
    QStringList r;
    for (int i = 0; i < c.count(); ++i)
        r << c.itemText(i);
    return r;
}

int entradas_pedidas()
{
    int n = 0;
    for (const auto& m : Mensajes::mostrados())
        n += m.tipo == Mensajes::Tipo::Entrada;
    return n;
}

class Certificados : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mensajes::limpio();
        QDir(TAlmacenCertificados::carpeta_por_defecto()).removeRecursively();
    }
    // Issues a certificate and imports it into the user's store.
    TEmitido importo(const QString& sujeto, const QString& serie, const QDateTime& desde = ahora().addDays(-1),
                     const QDateTime& hasta = ahora().addDays(30), bool con_clave = true)
    {
        TEmitido e = fabrica.emito(sujeto, serie, desde, hasta);
        FabricaCertificados::OpcionesPfx o;
        o.con_clave = con_clave;
        EXPECT_TRUE(almacen.importo_pfx(fabrica.pfx(e, kClave, o), kClave)) << almacen.ultimo_error().toStdString();
        return e;
    }
    FabricaCertificados fabrica;
    TAlmacenCertificados almacen;
};

} // namespace

TEST_F(Certificados, ImportaPfxComoPemYClaveCifradaSinPedirContrasena)
{
    TEmitido e = fabrica.emito("/C=UY/O=Empresa/CN=Empresa Uno", "0A");
    FabricaCertificados::OpcionesPfx o;
    o.nombre_amigable = QStringLiteral("Firma de Empresa Uno");
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(e, kClave, o), kClave));

    const QList<TEntradaAlmacen> lista = almacen.certificados();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_TRUE(lista[0].tiene_clave);
    EXPECT_EQ(lista[0].nombre_amigable, "Firma de Empresa Uno");
    EXPECT_EQ(entradas_pedidas(), 0);
    // both files are what other tools read: a certificate, an encrypted key
    EXPECT_TRUE(ejecuto_programa("openssl", {"x509", "-in", lista[0].archivo_certificado(), "-noout", "-subject"})
                    .contains("Empresa Uno"));
    QFile k(lista[0].archivo_clave());
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_TRUE(k.readAll().startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
    EXPECT_EQ(k.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    ejecuto_programa("openssl", {"pkey", "-in", lista[0].archivo_clave(), "-passin", "pass:" + kClave, "-noout"});

    TX509Certificate c;
    ASSERT_TRUE(c.LoadByCommonName("Empresa Uno"));
    EXPECT_EQ(c.Subject().FullName, "Firma de Empresa Uno");

    // importing it again replaces it in its place
    o.nombre_amigable = QStringLiteral("Otro nombre");
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(e, kClave, o), kClave));
    ASSERT_EQ(almacen.certificados().size(), 1);
    EXPECT_EQ(almacen.certificados()[0].base, lista[0].base);
    EXPECT_EQ(almacen.certificados()[0].nombre_amigable, "Otro nombre");
}

TEST_F(Certificados, ImportaExportacionesAntiguasYSinClave)
{
    TEmitido e = fabrica.emito("/C=UY/CN=Antiguo", "11");
    FabricaCertificados::OpcionesPfx legado;
    legado.legado = true;
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(e, kClave, legado), kClave)) << almacen.ultimo_error().toStdString();

    TEmitido s = fabrica.emito("/C=UY/CN=Sin Clave", "12");
    FabricaCertificados::guardo_sin_clave(s, almacen.carpeta());

    TX509Certificate c;
    ASSERT_TRUE(c.LoadByCommonName("Antiguo"));
    EXPECT_TRUE(c.HasPrivateKey());
    ASSERT_TRUE(c.LoadByCommonName("Sin Clave"));
    EXPECT_FALSE(c.HasPrivateKey());
}

TEST_F(Certificados, ImportacionesFallidasDicenPorQueYNoEscribenNada)
{
    TEmitido bueno = fabrica.emito("/C=UY/CN=Bueno", "20");
    const QString pfx = fabrica.pfx(bueno, kClave);
    QFile original(pfx);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();

    const QString cortado = fabrica.carpeta() + "/cortado.p12";
    QFile c(cortado);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(bytes.left(bytes.size() / 2));
    c.close();
    const QString texto = fabrica.carpeta() + "/texto.p12";
    QFile t(texto);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("esto no es un certificado\n");
    t.close();
    TEmitido vencido = fabrica.emito("/C=UY/CN=Vencido", "21", ahora().addDays(-60), ahora().addDays(-1));
    TEmitido solo = fabrica.emito("/C=UY/CN=Solo Certificado", "22");
    FabricaCertificados::OpcionesPfx sin_clave;
    sin_clave.con_clave = false;

    struct Caso {
        QString archivo, clave, mensaje;
    } casos[] = {
        {pfx, "otra", "contraseña del certificado"},
        {cortado, kClave, "no es un certificado PKCS#12"},
        {texto, kClave, "no es un certificado PKCS#12"},
        {fabrica.pfx(vencido, kClave), kClave, "venció"},
        {fabrica.pfx(solo, kClave, sin_clave), kClave, "no contiene la clave privada"},
        {fabrica.pfx(bueno, ""), "", "no tiene contraseña"},
        {fabrica.carpeta() + "/no-existe.p12", kClave, "No se puede leer el archivo"},
        // the customs signature is RSA: an EC key would fail only at the send
        {fabrica.pfx(fabrica.emito_con_clave({"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                                             "/C=UY/CN=Curva Eliptica", "25"),
                     kClave),
         kClave, "de tipo EC, no RSA"},
        {fabrica.pfx(fabrica.emito_con_clave({"-algorithm", "ED25519"}, "/C=UY/CN=Edwards", "26"), kClave), kClave,
         "no RSA"},
    };
    for (const Caso& k : casos) {
        Mensajes::limpio();
        EXPECT_FALSE(almacen.importo_pfx(k.archivo, k.clave)) << k.archivo.toStdString();
        EXPECT_TRUE(almacen.ultimo_error().contains(k.mensaje)) << almacen.ultimo_error().toStdString();
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::Error);
        EXPECT_EQ(Mensajes::textos()[0], almacen.ultimo_error());
    }
    EXPECT_TRUE(almacen.certificados().isEmpty());
}

TEST_F(Certificados, UnoAunNoValidoSeImportaConAviso)
{
    const QDateTime desde = ahora().addDays(10);
    TEmitido futuro = fabrica.emito("/C=UY/CN=Futuro", "23", desde, desde.addDays(30));
    Mensajes::limpio();
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(futuro, kClave), kClave)) << almacen.ultimo_error().toStdString();
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::Informacion);
    const QString dia = desde.toLocalTime().toString("dd/MM/yyyy");
    EXPECT_TRUE(Mensajes::textos()[0].contains("aún no es válido")) << Mensajes::textos()[0].toStdString();
    EXPECT_TRUE(Mensajes::textos()[0].contains(dia)) << Mensajes::textos()[0].toStdString();
    ASSERT_EQ(almacen.certificados().size(), 1);
    EXPECT_TRUE(almacen.certificados()[0].tiene_clave);

    // one valid today says nothing
    Mensajes::limpio();
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(fabrica.emito("/C=UY/CN=Vigente", "24"), kClave), kClave));
    EXPECT_TRUE(Mensajes::mostrados().isEmpty());
}

TEST_F(Certificados, UnaClaveRsaCortaSeImportaConAviso)
{
    TEmitido corta = fabrica.emito_con_clave({"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"},
                                             "/C=UY/CN=Clave Corta", "27");
    Mensajes::limpio();
    ASSERT_TRUE(almacen.importo_pfx(fabrica.pfx(corta, kClave), kClave)) << almacen.ultimo_error().toStdString();
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::Informacion);
    EXPECT_TRUE(Mensajes::textos()[0].contains("1024 bits")) << Mensajes::textos()[0].toStdString();
    EXPECT_TRUE(Mensajes::textos()[0].contains("2048")) << Mensajes::textos()[0].toStdString();
    ASSERT_EQ(almacen.certificados().size(), 1);
    EXPECT_TRUE(almacen.certificados()[0].tiene_clave);
}

TEST_F(Certificados, BuscaPorNombreComunExactoVigenteYElUltimoGana)
{
    importo("/C=UY/CN=Empresa SA", "31");
    importo("/C=UY/CN=Empresa SA", "32");
    importo("/C=UY/CN=Futura SA", "34", ahora().addDays(2), ahora().addDays(60));
    // the expired one was refused at import; put it there as a file would be
    TEmitido vencido = fabrica.emito("/C=UY/CN=Vencida SA", "35", ahora().addDays(-60), ahora().addSecs(-60));
    QFile::copy(vencido.certificado, almacen.carpeta() + "/0099_vencido.pem");

    TX509Certificate c;
    EXPECT_FALSE(c.LoadByCommonName("empresa sa"));
    EXPECT_FALSE(c.LoadByCommonName("Empresa SA "));
    EXPECT_FALSE(c.LoadByCommonName("Vencida SA"));
    EXPECT_TRUE(c.SerialNumber().isEmpty());

    ASSERT_TRUE(c.LoadByCommonName("Empresa SA"));
    EXPECT_EQ(c.SerialNumber(), "32");
    EXPECT_TRUE(c.cargado("Empresa SA"));
    EXPECT_FALSE(c.cargado("Futura SA"));

    // a failed search keeps what was loaded
    EXPECT_FALSE(c.LoadByCommonName("Nadie"));
    EXPECT_EQ(c.SerialNumber(), "32");
    EXPECT_EQ(c.Subject().CommonName, "Empresa SA");

    // not yet valid, but not expired: found
    ASSERT_TRUE(c.LoadByCommonName("Futura SA"));
    EXPECT_EQ(c.SerialNumber(), "34");
    EXPECT_TRUE(c.cargado("Futura SA"));
    EXPECT_FALSE(c.cargado("Empresa SA"));
}

TEST_F(Certificados, NumeroDeSerieEnHexadecimalYDecimalSinLimite)
{
    importo("/C=UY/CN=Serie Diez", "0A");
    importo("/C=UY/CN=Serie Alta", "C3");
    importo("/C=UY/CN=Serie Larga", "7F" + QString("FF").repeated(19));
    struct {
        const char *nombre, *hex, *dec;
    } casos[] = {
        {"Serie Diez", "0A", "10"},
        {"Serie Alta", "00C3", "195"}, // the leading zero byte stays
        {"Serie Larga", "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "730750818665451459101842416358141509827966271487"},
    };
    for (const auto& k : casos) {
        TX509Certificate c;
        ASSERT_TRUE(c.LoadByCommonName(k.nombre));
        EXPECT_EQ(c.SerialNumber(), k.hex);
        EXPECT_EQ(c.Subject().SerialNumber, k.hex);
        EXPECT_EQ(c.SerialNumberDec(), k.dec);
        EXPECT_TRUE(c.Subject().SerialNumberDec.isEmpty());
        EXPECT_TRUE(c.Issuer().SerialNumber.isEmpty());
    }
}

TEST(HexADecimal, ConvierteCualquierTamano)
{
    const std::pair<const char*, const char*> casos[] = {
        {"0A", "10"}, {"FF", "255"}, {"ff", "255"}, {"00C3", "195"}, {"00", "0"},
        {"0100000000000000000000000000000000000000000000000000000000000000",
         "452312848583266388373324160190187140051835877600158453279131187530910662656"}, // 2^248
    };
    for (const auto& [hex, dec] : casos)
        EXPECT_EQ(HexToDecimalString(hex), dec) << hex;
    EXPECT_THROW(HexToDecimalString("0G"), EFirma);
    EXPECT_THROW(HexToDecimalString(""), EFirma);
}

TEST_F(Certificados, RutDelAtributoSerialNumberNoDelApellido)
{
    importo("/C=UY/O=Empresa/serialNumber=RUC211234560019/CN=Con Rut", "41");
    importo("/C=UY/SN=RUC219999990011/CN=Apellido Rut", "42");
    importo("/C=UY/serialNumber=RUC2112345600190099/CN=Rut Largo", "43");
    importo("/C=UY/serialNumber=CI12345678/CN=Con Cedula", "44");
    const std::pair<const char*, const char*> casos[] = {
        {"Con Rut", "211234560019"}, {"Apellido Rut", ""}, {"Rut Largo", "211234560019"}, {"Con Cedula", ""}};
    for (const auto& [nombre, rut] : casos) {
        TX509Certificate c;
        ASSERT_TRUE(c.LoadByCommonName(nombre));
        EXPECT_EQ(c.Rut(), rut) << nombre;
    }
    TX509Certificate c;
    EXPECT_FALSE(c.LoadByRUT("219999990011"));
    ASSERT_TRUE(c.LoadByRUT("211234560019"));
    EXPECT_EQ(c.Subject().CommonName, "Rut Largo"); // the last match wins
}

TEST_F(Certificados, DatosDelTitularYDelEmisor)
{
    importo("/C=UY/ST=Montevideo/L=Centro/O=Empresa Peña/OU=Aduanas/CN=Titular Peña/emailAddress=firma@empresa.uy", "51");
    TX509Certificate c;
    ASSERT_TRUE(c.LoadByCommonName("Titular Peña"));
    const TCertData& s = c.Subject();
    EXPECT_EQ(s.Country, "UY");
    EXPECT_EQ(s.State, "Montevideo");
    EXPECT_EQ(s.Locality, "Centro");
    EXPECT_EQ(s.Organization, "Empresa Peña");
    EXPECT_EQ(s.OrganizationUnit, "Aduanas");
    EXPECT_EQ(s.Email, "firma@empresa.uy");
    EXPECT_TRUE(s.UniqueID.isEmpty());
    const TCertData& i = c.Issuer();
    EXPECT_EQ(i.CommonName, "Raiz de Prueba");
    EXPECT_EQ(i.FullName, "Raiz de Prueba");
    EXPECT_EQ(i.Organization, "Autoridad de Prueba");
    EXPECT_EQ(i.UniqueID, "CN=Raiz de Prueba,O=Autoridad de Prueba,C=UY");
    EXPECT_TRUE(c.ValidFrom() < QDateTime::currentDateTime());
    EXPECT_TRUE(c.ValidTo() > QDateTime::currentDateTime().addDays(29));
    EXPECT_FALSE(c.IsExpired());
}

TEST_F(Certificados, ListaDeLaVentanaDeConfiguracion)
{
    importo("/C=UY/CN=zeta", "61");
    importo("/C=UY/CN=Beta", "62");
    importo("/C=UY/CN=Beta", "63");
    importo("/C=UY/CN=Alfa", "64");
    importo("/C=UY/CN=Empieza Pronto", "65", ahora().addSecs(3600), ahora().addDays(10));
    importo("/C=UY/CN=Empieza Tarde", "66", ahora().addSecs(5 * 3600), ahora().addDays(10));
    FabricaCertificados::guardo_sin_clave(fabrica.emito("/C=UY/CN=Sin Clave", "67", ahora().addDays(-1), ahora().addDays(10)),
                                          almacen.carpeta());
    // ended an hour ago: put in as a file, since the import refuses it
    TEmitido fin = fabrica.emito("/C=UY/CN=Termino", "68", ahora().addDays(-10), ahora().addSecs(-3600));
    QFile::copy(fin.certificado, almacen.carpeta() + "/0099_termino.pem");

    TX509Certificate c;
    QComboBox combo;
    combo.addItem("viejo");
    c.cargo_combo_certificados(&combo, true, true);
    EXPECT_EQ(items(combo), QStringList({"Alfa", "Beta", "Beta", "Empieza Pronto", "zeta"}));
    c.cargo_combo_certificados(&combo, true, false);
    EXPECT_EQ(items(combo), QStringList({"Alfa", "Beta", "Beta", "Empieza Pronto", "Sin Clave", "zeta"}));
    c.cargo_combo_certificados(&combo, false, false);
    EXPECT_EQ(items(combo), QStringList({"Alfa", "Beta", "Beta", "Empieza Pronto", "Empieza Tarde", "Sin Clave",
                                         "Termino", "zeta"}));
    EXPECT_EQ(entradas_pedidas(), 0);
}

TEST_F(Certificados, CargaDesdeBase64PfxYArchivo)
{
    TEmitido e = fabrica.emito("/C=UY/serialNumber=RUC211234560019/CN=Archivo", "71");
    TX509Certificate c;
    ASSERT_TRUE(c.LoadFromFile(e.certificado));
    EXPECT_EQ(c.SerialNumber(), "71");
    EXPECT_EQ(c.Rut(), "211234560019");
    EXPECT_FALSE(c.HasPrivateKey());
    const QString b64 = c.GetEncodeCert();

    TX509Certificate d;
    EXPECT_FALSE(d.LoadFromBase64("esto no es base64 de un certificado"));
    EXPECT_FALSE(d.LoadFromBase64(""));
    EXPECT_TRUE(d.SerialNumber().isEmpty());
    ASSERT_TRUE(d.LoadFromBase64(b64));
    EXPECT_EQ(d.Subject().CommonName, "Archivo");
    EXPECT_FALSE(d.LoadFromBase64(b64.left(100)));
    EXPECT_EQ(d.Subject().CommonName, "Archivo"); // a failed load keeps the loaded one

    const QString p7 = fabrica.carpeta() + "/archivo.p7b";
    ASSERT_TRUE(d.SaveToFile(p7));
    EXPECT_TRUE(ejecuto_programa("openssl", {"pkcs7", "-inform", "DER", "-in", p7, "-print_certs", "-noout"})
                    .contains("Archivo"));

    const QString pfx = fabrica.pfx(e, kClave);
    TX509Certificate p;
    EXPECT_FALSE(p.LoadFromPfx(pfx, "mala"));
    EXPECT_FALSE(p.LoadFromPfx(fabrica.carpeta() + "/no-existe.p12", kClave));
    EXPECT_TRUE(p.SerialNumber().isEmpty());
    ASSERT_TRUE(p.LoadFromPfx(pfx, kClave));
    EXPECT_TRUE(p.HasPrivateKey());
    EXPECT_EQ(p.SerialNumber(), "71");
    EXPECT_FALSE(p.LoadByIssuerSerial("CN=Raiz de Prueba", "71"));
}
