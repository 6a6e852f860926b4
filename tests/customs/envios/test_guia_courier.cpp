// The GuiaCourier element of one waybill, on a database of a new office.

#include "../records/tablas_prueba.h"
#include "Funciones_Generales.h"
#include "XmlDoc.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_guia_courier.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "tablas.h"

#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Builds one expected line and puts `valor` in as it is, so text holding "&" or "<" must be passed
// already escaped. The line end is left out because callers join lines with "\r\n" themselves.
QString L(const QString& nombre, const QString& valor)
{
    return "<" + nombre + ">" + valor + "</" + nombre + ">";
}

// A valid company tax number (RUT) made of `cuerpo` (11 digits) and its check digit.
QString rut_valido(const QString& cuerpo)
{
    // Tries the ten possible check digits and lets `valido_rut` choose, so the check digit rule
    // isn't repeated in the test. The result has 12 digits.
    for (int d = 0; d <= 9; ++d)
        if (valido_rut(cuerpo + QString::number(d)))
            return cuerpo + QString::number(d);
    // Empty when none of the ten digits is accepted; a caller must check for this before storing
    // the number.
    return {};
}

// The value of the first line `<nombre>...</nombre>` of the element, or "<falta>".
QString valor_de(const QString& texto, const QString& nombre)
{
    // Names such as TipoRegistro and DescripcionMercaderia can occur more than once in an element,
    // and only the first occurrence is returned. The value comes back raw, with its padding and
    // escapes. "<falta>" keeps an absent line apart from an empty one, which gives "".
    for (const QString& linea : texto.split("\r\n")) {
        const QString abre = "<" + nombre + ">";
        // The closing tag is the name plus three characters, "</" and ">". For
        // `<Valor>0.00</Valor>`, 19 characters, the middle starts at 7 and is 19 - 7 - 5 - 3 = 4
        // long: "0.00". A tag with attributes, like the nil birth date, doesn't match.
        if (linea.startsWith(abre) && linea.endsWith("</" + nombre + ">"))
            return linea.mid(abre.size(), linea.size() - abre.size() - nombre.size() - 3);
    }
    return "<falta>";
}

// The user's locale writes numbers with a decimal comma (the tests run under
// LANG=es_UY.UTF-8; this holds it when they are run without it).
class LocaleUruguay {
public:
    LocaleUruguay()
    {
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // setDefault replaces it.
        anterior_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Uruguay));
    }
    // The default locale belongs to the whole process; without restoring it, later tests would run
    // with the decimal comma too.
    ~LocaleUruguay() { QLocale::setDefault(anterior_); }

private:
    QLocale anterior_;
};

// Gives each test a manifest in memory and record objects on the test database. A test stores a
// waybill with `guardo`, then has `genero` load it by id and write its element, so what is
// compared has been through the database.
class GuiaCourier : public PruebaBaseNueva {
protected:
    void SetUp() override
    {
        PruebaBaseNueva::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // tested here before `db` is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        configuracion = std::make_unique<__configuracion>(db.get());
        configuracion->ruc = "210000000011";
        cliente = std::make_unique<__cliente>(db.get());
        tipos_envio = std::make_unique<__tipo_envio>(db.get());
        conocimiento = std::make_unique<__conocimiento>(db.get(), true);

        // The manifest is only filled in memory, and its id matches the `manifiesto` value that
        // `guardo` gives each waybill. Its register type isn't set, which is why the full element
        // expects an empty TipoRegistroManifiesto.
        manifiesto.id = 7;
        manifiesto.tipo_transp = 4;
        manifiesto.tipo_manif = 0;
        manifiesto.numero_manif = "M-0001";
        manifiesto.recinto = "AEROPUERTO";
        manifiesto.arribo = QDate(2024, 3, 15);
        manifiesto.RUCTransp = "210000000029";
        manifiesto.partida = "MIA";
        manifiesto.destino = "MVD";
        manifiesto.observacion = "Sin novedad";
    }
    void TearDown() override
    {
        // The record objects were built on `db`, so they go before the base class tears the
        // database down. Resetting an empty pointer does nothing, so this also holds when SetUp
        // returned early.
        conocimiento.reset();
        cliente.reset();
        tipos_envio.reset();
        configuracion.reset();
        BaseDePrueba::TearDown();
    }

    // A stored waybill of manifest 7 filled with plain values; `cambio` adjusts it first.
    int guardo(const std::function<void(__conocimiento&)>& cambio = {})
    {
        // A local object, separate from the member `conocimiento`, so the values seen after
        // `genero` can't be left over from the one that was saved.
        __conocimiento c(db.get(), true);
        c.inicializo();
        c.manifiesto = 7;
        c.numero = "AWB100";
        c.master = "MST-1";
        c.embarque = "MIA";
        c.descarga = "MVD";
        c.CodDocCons = 2;
        c.NumeroCons = "1234567-2";
        c.NombreCons = QString::fromUtf8("José Pérez");
        c.DireccionConsig = "Av. Italia 1234";
        c.TelefonoCons = "099123456";
        c.Pais = 32;
        c.PesoBruto = 1234.5;
        c.TipoBulto = "BX";
        c.Bultos = 2;
        c.Descripcion = "Libros";
        c.sust_peli = "";
        c.operacion = "";
        c.tipo_registro = "";
        c.Numerado = false;
        c.NombreRemitente = "Shop Inc";
        c.DirRemitente = "1 Main St";
        c.TelRemitente = "+1 305 555";
        c.TipoEnvio = 2; // "A"
        c.MonedaFOB = 2;
        c.ValorFOB = 45.5;
        c.MonedaFlete = 840;
        c.ValorFlete = 12.25;
        c.noexpresa = false;
        c.CorreoCons = "jose@ejemplo.com.uy";
        c.obsequio = false;
        c.pagoConfirmado = true;
        c.TipoDocRemitente = 0;
        c.DocumentoRemitente = "";
        c.fechaNacimientoCons = "";
        c.estado = 9;
        // Runs after the plain values and before `salvo`, so a test overrides only the fields it
        // cares about and the changes are stored. The test for an empty function is needed because
        // calling one throws.
        if (cambio)
            cambio(c);
        const int id = c.salvo();
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_GT(id, 0);
        return id;
    }

    QString genero(int id)
    {
        // Starts with text in it so that a generator that appended instead of replacing would fail
        // the comparisons. After the call the member `conocimiento` holds the loaded waybill,
        // which some tests go on to read.
        QString texto = "previo";
        genero_guia_courier(id, texto, manifiesto, *conocimiento, *configuracion, *tipos_envio, *cliente);
        return texto;
    }

    // Tests may change it before calling `genero`; the fixture is built anew for each test, so the
    // changes don't carry over.
    __manifiesto manifiesto;
    std::unique_ptr<__configuracion> configuracion;
    std::unique_ptr<__cliente> cliente;
    std::unique_ptr<__tipo_envio> tipos_envio;
    std::unique_ptr<__conocimiento> conocimiento;
};
KORVANDA_MOTORES(GuiaCourier);

} // namespace

TEST_P(GuiaCourier, ElementoCompletoConComaDecimalEnElLocale)
{
    const QString rut = rut_valido("21123456001");
    ASSERT_FALSE(rut.isEmpty());
    // The client must be stored before generating: the sender's type 4 in the expected text comes
    // from this row, as the waybill itself is saved with type 0.
    cliente->inicializo();
    cliente->nombre = "Shop Inc";
    cliente->nro_doc = rut;
    cliente->tipo_doc = 4;
    cliente->salvo();

    const int id = guardo([&](__conocimiento& c) {
        c.TipoEnvio = 8; // "G"
        // 1980 is a leap year, so this is a real date and comes out as 1980-02-29.
        c.fechaNacimientoCons = "19800229";
        c.noexpresa = true;
        c.obsequio = true;
        c.DocumentoRemitente = rut; // type 0 with a valid RUT: looked up as type 4
        auto* m = c.mercaderias->add();
        m->tipoDeMercaderia = "1";
        m->descripcion = QString::fromUtf8("Cámara");
        m->estado = 9;
        // A numbered row in state 3 leaves no trace in the expected text; only the first item is
        // listed.
        auto* m2 = c.mercaderias->add();
        m2->tipoDeMercaderia = "2";
        m2->descripcion = "ya numerada";
        m2->estado = 3;
        m2->numerado = true;
        auto* p = c.pagos->add();
        p->formaDePago = "C";
        p->emisor = "visa";
        p->tarjeta = "1234";
        p->estado = 9;
        // No register letter is set on this payment, and being numbered makes it "B", while the
        // unnumbered item above gets "A". A numbered waybill without a letter gets "M" instead.
        p->numerado = true;
        auto* v = c.vuces->add();
        v->codigo = "V1";
        v->numero = "N-1";
        v->linea = 3;
        // These amounts are expected without padding or fixed decimals, as 2.5, 100.125 and 1,
        // unlike the waybill's own weight and values.
        v->cantidad = 2.5;
        v->valor = 100.125;
        v->peso = 1;
        v->tipo_registro = "A";
        v->estado = 9;
    });

    QString texto;
    {
        // Lives only in this block, so the comma locale covers the generation and is undone before
        // the comparison, also when the assertion below returns early.
        const LocaleUruguay locale;
        // Without a decimal comma in force the test would pass without proving anything about the
        // number format.
        ASSERT_EQ(QLocale().decimalPoint(), ",");
        texto = genero(id);
    }
    // The order of the lines is part of what is checked. Weights and packages are padded to 15
    // characters with three decimals, amounts to 15 with two: 1234.5 becomes seven spaces and
    // "1234.500". Country and currency codes take three digits, 32 giving "032".
    const QStringList esperado{
        "<GuiaCourier>",
        L("TipoTransporte", "4"),
        L("TipoManifiesto", "0"),
        L("NumeroManifiesto", "M-0001"),
        L("Recinto", "AEROPUERTO"),
        L("FechaArribo", "2024-03-15"),
        L("TipoRegistroManifiesto", ""),
        L("RutTransportista", "210000000029"),
        L("LugarPartida", "MIA"),
        L("LugarDestino", "MVD"),
        L("Observacion", "Sin novedad"),
        L("NumeroEnvio", "0"),
        L("NumeroGuia", "AWB100"),
        L("TipoRegistroGuia", "A"),
        L("RutAgente", "210000000011"),
        L("NumeroConocimientoMaster", "MST-1"),
        L("LugarEmbarque", "MIA"),
        L("LugarDescarga", "MVD"),
        L("ConsignatarioTipoDocumento", "2"),
        L("ConsignatarioNumeroDocumento", "1234567-2"),
        L("ConsignatarioNombre", "Jose Perez"),
        L("ConsignatarioDireccion", "Av. Italia 1234"),
        L("ConsignatarioTelefono", "099123456"),
        L("PaisProcedencia", "032"),
        L("PesoBruto", "       1234.500"),
        L("TipoBulto", "BX"),
        L("TotalBultos", "          2.000"),
        L("DescripcionMercaderia", "Libros"),
        L("CodigoSustanciaPeligrosa", ""),
        L("TipoOperacion", ""),
        L("RemitenteNombre", "Shop Inc"),
        L("RemitenteDireccion", "1 Main St"),
        L("RemitenteTelefono", "+1 305 555"),
        L("TipoEnvio", "G"),
        L("Moneda", "002"),
        L("Valor", "          45.50"),
        L("FleteMoneda", "840"),
        L("FleteValor", "          12.25"),
        L("EntregaNoExpresa", "S"),
        L("MailComprador", "jose@ejemplo.com.uy"),
        L("CompraUObsequio", "O"),
        L("PagoConfirmado", "S"),
        L("MailAgente", ""),
        L("RemitenteTipoDocumento", "4"),
        L("RemitenteNumeroDocumento", rut),
        L("ConsignatarioFechaNacimiento", "1980-02-29"),
        "<Mercaderias>",
        "<Mercaderia>",
        L("TipoMercaderia", "1"),
        L("DescripcionMercaderia", "Camara"),
        L("TipoRegistro", "A"),
        "</Mercaderia>",
        "</Mercaderias>",
        "<Pagos>",
        "<Pago>",
        L("TipoTarjeta", "C"),
        L("EmisorTarjeta", "VISA"),
        L("UltimosDigitosTarjeta", "1234"),
        L("TipoRegistro", "B"),
        "</Pago>",
        "</Pagos>",
        "<DocumentosVUCE>",
        "<DocumentoVUCE>",
        L("DocumentoVUCECodigo", "V1"),
        L("DocumentoVUCENumero", "N-1"),
        L("DocumentoVUCELinea", "3"),
        L("DocumentoVUCECantidad", "2.5"),
        L("DocumentoVUCEValor", "100.125"),
        L("DocumentoVUCEPeso", "1"),
        L("TipoRegistro", "A"),
        "</DocumentoVUCE>",
        "</DocumentosVUCE>",
        "</GuiaCourier>",
    };
    // `join` puts line ends only between items, so the last one is added by hand.
    EXPECT_EQ(texto, esperado.join("\r\n") + "\r\n");
    // the sender's type was taken on the loaded waybill only
    EXPECT_EQ(entero("select TipoDocRemitente from CONOCIMIENTOS where id=" + QString::number(id)), 0);

    // the element is well-formed
    TXmlDoc doc;
    EXPECT_TRUE(doc.cargo_texto(texto)) << doc.error().toStdString();
}

TEST_P(GuiaCourier, LetraDeRegistroYTipoDeOperacion)
{
    // A stored letter wins over the numbered flag; with no letter, unnumbered gives "A" and
    // numbered gives "M". The operation is written only when the resulting letter isn't "A":
    // letter "A" with "P" gives an empty operation even on a numbered waybill, while "M" with "E"
    // keeps "E" on an unnumbered one.
    const struct {
        const char* registro;
        bool numerado;
        const char* operacion;
        const char* letra;
        const char* tipo_operacion;
    } casos[] = {
        {"", false, "P", "A", ""},  // new: no operation even when one is owed
        {"", true, "P", "M", "P"},  // numbered: a change of master
        {"", true, "", "M", ""},
        {"B", true, "E", "B", "E"},
        {"A", true, "P", "A", ""},
        {"M", false, "E", "M", "E"},
    };
    for (const auto& c : casos) {
        const int id = guardo([&](__conocimiento& k) {
            k.tipo_registro = c.registro;
            k.Numerado = c.numerado;
            k.operacion = c.operacion;
        });
        const QString texto = genero(id);
        EXPECT_EQ(valor_de(texto, "TipoRegistroGuia"), c.letra) << c.registro << c.numerado << c.operacion;
        EXPECT_EQ(valor_de(texto, "TipoOperacion"), c.tipo_operacion) << c.registro << c.numerado << c.operacion;
        // Reads the waybill that `genero` has just loaded into the member, so it must come after
        // that call.
        EXPECT_EQ(doy_registro_guia(*conocimiento), c.letra);
    }
}

TEST_P(GuiaCourier, AnchosDecimalesYCodigos)
{
    const int id = guardo([](__conocimiento& c) {
        c.PesoBruto = 12.5;
        // Zero packages are still written in the padded form, ten spaces and "0.000".
        c.Bultos = 0;
        c.Pais = 840;
        c.MonedaFOB = 2;
        c.ValorFOB = 0.005; // rounds half away in fixed notation
        // A freight other than zero, to show that the stored amount is dropped when the type
        // letter isn't "G".
        c.ValorFlete = 999;
        c.CodDocCons = 4;
    });
    const QString texto = genero(id);
    EXPECT_EQ(valor_de(texto, "PesoBruto"), QString(9, ' ') + "12.500");
    EXPECT_EQ(valor_de(texto, "PesoBruto").size(), 15);
    EXPECT_EQ(valor_de(texto, "TotalBultos"), QString(10, ' ') + "0.000");
    EXPECT_EQ(valor_de(texto, "PaisProcedencia"), "840");
    EXPECT_EQ(valor_de(texto, "Moneda"), "002");
    EXPECT_EQ(valor_de(texto, "Valor").size(), 15);
    EXPECT_EQ(valor_de(texto, "ConsignatarioTipoDocumento"), "4");
    // a letter other than "G": no freight and no birth date
    EXPECT_EQ(valor_de(texto, "TipoEnvio"), "A");
    // The zero for a dropped freight is written bare, without the padding to 15 characters that a
    // real freight gets.
    EXPECT_EQ(valor_de(texto, "FleteValor"), "0.00");
    // Searches for the bare name, so that the nil form with attributes, which `valor_de` wouldn't
    // find, is ruled out as well.
    EXPECT_FALSE(texto.contains("ConsignatarioFechaNacimiento"));
    // no sender document: no client lines; no child rows: no groups
    EXPECT_FALSE(texto.contains("RemitenteTipoDocumento"));
    EXPECT_FALSE(texto.contains("Mercaderias"));
    EXPECT_FALSE(texto.contains("Pagos"));
    // With no sender document, birth date or child rows, MailAgente is the last line before the
    // closing tag.
    EXPECT_TRUE(texto.endsWith(L("MailAgente", "") + "\r\n</GuiaCourier>\r\n"));
}

TEST_P(GuiaCourier, FranquiciaSinFechaYTipoFueraDelCatalogo)
{
    const int franquicia = guardo([](__conocimiento& c) {
        c.TipoEnvio = 8;
        // Month 13 and day 32 make no date. With letter "G" the birth date line is still required,
        // so it goes out as a nil element instead of being left out.
        c.fechaNacimientoCons = "19801332";
    });
    const QString texto = genero(franquicia);
    EXPECT_TRUE(texto.contains(
        "\r\n<ConsignatarioFechaNacimiento xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>\r\n"));
    EXPECT_EQ(valor_de(texto, "FleteValor"), "          12.25");
    TXmlDoc doc;
    ASSERT_TRUE(doc.cargo_texto(texto));
    const TXmlNodo nacimiento = doc.raiz().hijo("ConsignatarioFechaNacimiento");
    // The element declares the xsi prefix itself, and the attribute is read back under its
    // prefixed name.
    EXPECT_EQ(nacimiento.atributo("xsi:nil"), "true");

    // A type that isn't in the catalogue gives an empty letter and is then treated like any letter
    // other than "G": zero freight and no birth date.
    const int fuera = guardo([](__conocimiento& c) { c.TipoEnvio = 99; });
    const QString otro = genero(fuera);
    EXPECT_EQ(valor_de(otro, "TipoEnvio"), "");
    EXPECT_EQ(valor_de(otro, "FleteValor"), "0.00");
    EXPECT_FALSE(otro.contains("ConsignatarioFechaNacimiento"));
}

TEST_P(GuiaCourier, GruposConFilasEnEstados3Y9)
{
    const int id = guardo([](__conocimiento& c) {
        // Both items are in state 3, so none is written, yet the group's opening and closing tags
        // still appear. Having rows decides the group; the state of each row decides its entry.
        for (int i = 0; i < 2; ++i) {
            auto* m = c.mercaderias->add();
            m->tipoDeMercaderia = QString::number(i + 1);
            m->descripcion = "numerada";
            m->estado = 3;
            m->numerado = true;
        }
        auto* im = c.imagenes->add();
        im->secuencial = 1;
        im->numero = 10;
        im->tipo_registro = "A";
        im->estado = 9;
        auto* im2 = c.imagenes->add();
        im2->secuencial = 2;
        im2->numero = 11;
        im2->tipo_registro = "B";
        im2->estado = 9;
        im2->numerado = true;
        auto* im3 = c.imagenes->add();
        im3->secuencial = 3;
        im3->numero = 12;
        // State 0 keeps this image out of the group, next to two in state 9 that are written.
        im3->estado = 0;
        auto* v = c.vuces->add();
        v->codigo = "V";
        v->estado = 3;
    });
    const QString texto = genero(id);
    EXPECT_TRUE(texto.contains("\r\n<Mercaderias>\r\n</Mercaderias>\r\n"));
    // The waybill has no payment rows at all, so here even the empty group is absent.
    EXPECT_FALSE(texto.contains("<Pagos>"));
    // One unbroken string from the opening to the closing tag, which also proves the order of the
    // two images and that the third isn't between or after them.
    const QString imagenes = "<Imagenes>\r\n<Imagen>\r\n" + L("ImagenSecuencial", "1") + "\r\n" + L("ImagenNumero", "10") +
                             "\r\n" + L("TipoRegistro", "A") + "\r\n</Imagen>\r\n<Imagen>\r\n" +
                             L("ImagenSecuencial", "2") + "\r\n" + L("ImagenNumero", "11") + "\r\n" +
                             L("TipoRegistro", "B") + "\r\n</Imagen>\r\n</Imagenes>\r\n";
    EXPECT_TRUE(texto.contains(imagenes)) << texto.toStdString();
    EXPECT_TRUE(texto.endsWith("</Imagenes>\r\n<DocumentosVUCE>\r\n</DocumentosVUCE>\r\n</GuiaCourier>\r\n"));
}

TEST_P(GuiaCourier, ValoresEscapadosYTextosLimpios)
{
    manifiesto.numero_manif = "M&1";
    manifiesto.recinto = "R<2>";
    manifiesto.RUCTransp = "21&";
    manifiesto.partida = "A&B";
    manifiesto.destino = "<D>";
    manifiesto.observacion = "Frágil & <urgente>";
    configuracion->ruc = "2100&";
    // The 13 characters of the name's start plus 57 "x" make 70. The expected text keeps 47 "x",
    // that is 60 characters counted before escaping; "&amp;" then makes the written value longer
    // than 60.
    const QString nombre70 = "Peña & Hijos " + QString(57, 'x'); // 70 characters
    const int id = guardo([&](__conocimiento& c) {
        c.numero = "AWB&1";
        c.master = "MST<1>";
        c.embarque = "E&";
        c.descarga = "D<";
        c.NumeroCons = "12&3";
        c.NombreCons = nombre70;
        c.DireccionConsig = "Calle <1> & 2";
        c.TelRemitente = "099 & <1>";
        c.CorreoCons = "a&b@c.uy";
        c.TipoBulto = "B&";
        c.sust_peli = "<UN>";
        // Set to "M" so that the operation is written; an unnumbered waybill without a letter
        // would get "A" and an empty operation.
        c.tipo_registro = "M";
        c.operacion = "P&";
        auto* m = c.mercaderias->add();
        m->tipoDeMercaderia = "T&";
        m->descripcion = "Tornillos & <tuercas>";
        m->estado = 9;
        auto* p = c.pagos->add();
        p->formaDePago = "<";
        // The issuer is put in upper case, which has to happen before escaping: the other way
        // round "&amp;" would turn into "&AMP;", which isn't a predefined XML entity.
        p->emisor = "a&b";
        p->tarjeta = "12>";
        p->estado = 9;
        auto* v = c.vuces->add();
        v->codigo = "V&";
        v->numero = "N<1>";
        v->tipo_registro = "A";
        v->estado = 9;
    });
    const QString texto = genero(id);

    // cleaned texts: cut first, "&" escaped, "<" and ">" dropped, accents folded
    EXPECT_EQ(valor_de(texto, "ConsignatarioNombre"), "Pena &amp; Hijos " + QString(47, 'x'));
    EXPECT_EQ(valor_de(texto, "ConsignatarioDireccion"), "Calle 1 &amp; 2");
    // every other value keeps its text, escaped
    EXPECT_EQ(valor_de(texto, "NumeroManifiesto"), "M&amp;1");
    // The accent stays here, unlike in the cleaned name and address.
    EXPECT_EQ(valor_de(texto, "Observacion"), "Frágil &amp; &lt;urgente&gt;");
    EXPECT_EQ(valor_de(texto, "RemitenteTelefono"), "099 &amp; &lt;1&gt;");

    TXmlDoc doc;
    ASSERT_TRUE(doc.cargo_texto(texto)) << doc.error().toStdString() << "\n" << texto.toStdString();
    const TXmlNodo r = doc.raiz();
    EXPECT_EQ(r.nombre(), "GuiaCourier");
    // Once parsed, these values must equal the originals exactly, which catches both a missing
    // escape and a double one. The consignee's name and address aren't listed because cleaning
    // changes them.
    const std::pair<const char*, QString> valores[] = {
        {"NumeroManifiesto", "M&1"},   {"Recinto", "R<2>"},       {"RutTransportista", "21&"},
        {"LugarPartida", "A&B"},       {"LugarDestino", "<D>"},   {"Observacion", "Frágil & <urgente>"},
        {"NumeroGuia", "AWB&1"},       {"RutAgente", "2100&"},    {"NumeroConocimientoMaster", "MST<1>"},
        {"LugarEmbarque", "E&"},       {"LugarDescarga", "D<"},   {"ConsignatarioNumeroDocumento", "12&3"},
        {"TipoBulto", "B&"},           {"CodigoSustanciaPeligrosa", "<UN>"},
        {"TipoOperacion", "P&"},       {"RemitenteTelefono", "099 & <1>"},
        {"MailComprador", "a&b@c.uy"},
    };
    for (const auto& [nombre, valor] : valores)
        EXPECT_EQ(r.hijo(nombre).texto(), valor) << nombre;
    const TXmlNodo m = r.hijo("Mercaderias").hijo("Mercaderia");
    EXPECT_EQ(m.hijo("TipoMercaderia").texto(), "T&");
    // The item's description is cleaned like the name and address, so its angle brackets are gone
    // even after parsing.
    EXPECT_EQ(m.hijo("DescripcionMercaderia").texto(), "Tornillos & tuercas");
    const TXmlNodo p = r.hijo("Pagos").hijo("Pago");
    EXPECT_EQ(p.hijo("TipoTarjeta").texto(), "<");
    EXPECT_EQ(p.hijo("EmisorTarjeta").texto(), "A&B");
    EXPECT_EQ(p.hijo("UltimosDigitosTarjeta").texto(), "12>");
    const TXmlNodo v = r.hijo("DocumentosVUCE").hijo("DocumentoVUCE");
    EXPECT_EQ(v.hijo("DocumentoVUCECodigo").texto(), "V&");
    EXPECT_EQ(v.hijo("DocumentoVUCENumero").texto(), "N<1>");
}

TEST_P(GuiaCourier, ConLosObjetosGlobalesYUnIdQueNoExiste)
{
    const int id = guardo();
    const QString directo = genero(id);

    // The short overload takes its objects from these globals. They point at what the fixture owns
    // and don't own it.
    g::manifiesto = &manifiesto;
    g::conocimiento = conocimiento.get();
    g::configuracion = configuracion.get();
    g::cliente = cliente.get();
    g::tipos_envio = tipos_envio.get();
    QString texto;
    genero_guia_courier(id, texto);
    EXPECT_EQ(texto, directo);
    // The global waybill is left loaded with the requested id, so code that reads it afterwards
    // sees this waybill.
    EXPECT_EQ(g::conocimiento->id, id);

    // another waybill's data never goes out under an id that is not there
    genero_guia_courier(id + 100, texto);
    EXPECT_EQ(texto, "");
    // Cleared before TearDown frees the objects, or the globals would dangle into later tests. The
    // checks above are EXPECT, which don't return, so these lines are reached when one fails.
    g::manifiesto = nullptr;
    g::conocimiento = nullptr;
    g::configuracion = nullptr;
    g::cliente = nullptr;
    g::tipos_envio = nullptr;
}
