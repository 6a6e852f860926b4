// The validation of a waybill before it is sent: each check with its message
// and state, on both engines (the export declaration is looked up in the
// database).

#include "test_conocimiento_comun.h"

#include "ListViewEx.h"
#include "ayuda_registros.h"
#include "cou_configuracion.h"
#include "ob_dex.h"

#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// A waybill that takes this number is matched with the declaration that SetUp saves under it.
const QString guia_con_dex = QStringLiteral("DEX-0001");

// Every test runs on a database that already holds one saved declaration, with g::configuracion
// and g::DEX pointing at objects owned by the fixture. The two optional members hold those
// replacements of the globals and refer to conf and dex, so they are made after them and must go
// before them.
class ValidacionTest : public PruebaConocimiento {
protected:
    void SetUp() override
    {
        PruebaConocimiento::SetUp();
        // The base SetUp can skip (no PostgreSQL server) or fail to connect, and its return ends
        // only that function. Without this check the code below would go on without a usable
        // connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        conf = std::make_unique<__configuracion>(db.get());
        dex = std::make_unique<__DEX>(db.get());
        con_conf.emplace(g::configuracion, conf.get());
        con_dex.emplace(g::DEX, dex.get());

        // the export declaration of guia_con_dex: goods of 0.1 and 0.2, 12.345 kg
        dex->inicializo();
        dex->Nombre = guia_con_dex;
        dex->NumeroGuia = guia_con_dex;
        dex->PesoBruto = 12.345;
        dex->Bultos = 3;
        // As doubles, 0.1 + 0.2 gives 0.30000000000000004 and not 0.3, so a waybill with FOB 0.3
        // agrees with these goods only if the comparison allows for rounding.
        for (double v : {0.1, 0.2}) {
            __MercaderiaDex* m = dex->Mercaderias.add();
            m->TipoMercaderia = QStringLiteral("1");
            m->Descripcion = QStringLiteral("Libros");
            m->Moneda = 840;
            m->Valor = v;
        }
        dex->salvo();
        // Taken before the reset below. The later test compares it with g::DEX->codigo, and so
        // shows that the validation itself loaded the saved declaration.
        codigo_dex = dex->codigo;
        dex->inicializo();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the globals are released while their objects still exist, then
        // the objects go, and the base closes the connection they were built on. After a skipped
        // SetUp all four are empty and the resets do nothing.
        con_dex.reset();
        con_conf.reset();
        dex.reset();
        conf.reset();
        PruebaConocimiento::TearDown();
    }

    // Switches the validations of the settings on (those named) or off.
    void valido_solo(const QStringList& campos)
    {
        // The list is rebuilt on each call, so nothing carries over from the previous case. All
        // four fields get an entry: {"MASTER"} gives one with validar true and three with false. A
        // name outside these four is ignored.
        conf->validaciones.Clear();
        for (const char* c : {"PAIS", "DESCARGA", "EMBARQUE", "MASTER"}) {
            __conf_validacion* v = conf->validaciones.add();
            v->campo = QLatin1String(c);
            v->validar = campos.contains(QLatin1String(c));
        }
    }

    // A complete import waybill: no check has anything to say about it.
    void completa(__conocimiento& x)
    {
        lleno(x, 7, QStringLiteral("HAWB-1"), 1);
        // In the cases below 0 is an import and 1 an export, which decides whether the sender's
        // address is required.
        x.tipo = 0;
    }

    std::unique_ptr<__configuracion> conf;
    std::unique_ptr<__DEX> dex;
    std::optional<GlobalDePrueba<__configuracion>> con_conf;
    std::optional<GlobalDePrueba<__DEX>> con_dex;
    int codigo_dex = 0;
};
KORVANDA_MOTORES(ValidacionTest);

// Flattens the errors to "state:text" in their stored order, for example "2:Guia sin Nro de
// Master", so that one list comparison checks state, text and order together.
QStringList mensajes(const __conocimiento& c)
{
    QStringList r;
    for (int i = 0; i < c.errores->count(); ++i)
        r << QStringLiteral("%1:%2").arg(c.errores->get_item(i)->estado).arg(c.errores->get_item(i)->texto_error);
    return r;
}

// One row of the table: cambio spoils a complete waybill, envio is passed on to errores_conoc, and
// resultado is the lowest state among the expected messages, or 0 when there are none. Messages of
// states 2 and 1 therefore give 1.
struct Caso {
    const char* nombre;
    QStringList validaciones;
    bool envio;
    std::function<void(__conocimiento&)> cambio;
    QStringList esperados; // "state:text", in the order of the checks
    int resultado;
};

TEST_P(ValidacionTest, CadaCasoDaSusMensajesYElEstadoMenor)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString dex_valor = QStringLiteral("1:El valor del conocimiento difiere del valor del Dex");
    const QString dex_peso = QStringLiteral("1:El peso del conocimiento difiere del peso del Dex");
    const QString dex_tipo = QStringLiteral("1:Guia tiene DEX y tipo de envio distinto a I");
    const QString dex_doc = QStringLiteral("1:Guia tiene DEX y le falta el documento del remitente.");
    // the waybill of the declaration, as it should be: type 11 ("I"), FOB 0.3
    auto con_dex = [&](__conocimiento& x) {
        x.numero = guia_con_dex;
        x.TipoEnvio = 11;
        x.ValorFOB = 0.3;
        x.PesoBruto = 12.345;
    };

    // The lambdas that capture by reference use nan and the local con_dex, which hides the
    // fixture's member of that name. Both outlive the table, so the references stay valid through
    // the loop.
    const std::vector<Caso> casos{
        {"completa", {"PAIS", "DESCARGA", "EMBARQUE", "MASTER"}, true, [](__conocimiento&) {}, {}, 0},
        {"sin master, MASTER validado", {"MASTER"}, true, [](__conocimiento& x) { x.master.clear(); },
         {"2:Guia sin Nro de Master"}, 2},
        {"sin master, MASTER sin validar", {}, true, [](__conocimiento& x) { x.master.clear(); }, {}, 0},
        {"sin manifiesto al enviar", {}, true, [](__conocimiento& x) { x.manifiesto = 0; }, {"1:Manifiesto no valido"}, 1},
        {"sin manifiesto sin enviar", {}, false, [](__conocimiento& x) { x.manifiesto = -1; }, {}, 0},
        {"exportacion sin remitente", {}, true,
         [](__conocimiento& x) {
             // The same empty address gives no message in the import case that follows, where tipo
             // stays 0.
             x.tipo = 1;
             x.NombreRemitente.clear();
             x.DirRemitente.clear();
         },
         {"1:Nombre del Remitente Invalido", "1:Direccion del Remitente Invalida"}, 1},
        {"importacion sin direccion de remitente", {}, true, [](__conocimiento& x) { x.DirRemitente.clear(); }, {}, 0},
        {"importacion sin direccion de consignatario", {}, true, [](__conocimiento& x) { x.DireccionConsig = QStringLiteral("  "); },
         {"1:Direccion del Consignatario Invalida"}, 1},
        {"pago sin tipo ni emisor y tres digitos", {}, true,
         [](__conocimiento& x) {
             // This payment is added after the one the complete waybill already has. Three
             // messages, not more, show that the good payment before it is not reported.
             __pago* p = x.pagos->add();
             p->formaDePago.clear();
             p->emisor.clear();
             p->tarjeta = QStringLiteral("123");
         },
         {"1:Forma de pago invalida", "1:Emisor Invalida", "1:Numero de tarjeta Invalida"}, 1},
        {"pago de tipo y emisor desconocidos", {}, true,
         [](__conocimiento& x) {
             // Codes that are filled in but unknown must give the same two messages as empty ones.
             x.pagos->get_item(0)->formaDePago = QStringLiteral("X");
             x.pagos->get_item(0)->emisor = QStringLiteral("ZZZ");
         },
         {"1:Forma de pago invalida", "1:Emisor Invalida"}, 1},
        {"mercaderia sin tipo", {}, true, [](__conocimiento& x) { x.mercaderias->get_item(0)->tipoDeMercaderia.clear(); },
         {"1:Tipo de Mercaderia invalido"}, 1},
        {"dos encomiendas", {}, true, [](__conocimiento& x) { x.cantEncomiendas = 2; }, {}, 0},
        {"tres encomiendas", {}, true, [](__conocimiento& x) { x.cantEncomiendas = 3; }, {"2:Supera las 3 compras permitidas"}, 2},
        {"cedula sin validar en tipo 8", {"MASTER"}, true,
         [](__conocimiento& x) {
             // Two warnings of state 2 do not add up to a block: the result stays 2.
             x.TipoEnvio = 8;
             x.validoFecha = 0;
             x.master.clear();
         },
         {"2:Guia sin Nro de Master", "2:La cedula no fue validada"}, 2},
        {"advertencia y bloqueo", {"MASTER"}, true,
         [](__conocimiento& x) {
             x.master.clear();
             x.Descripcion.clear();
         },
         {"2:Guia sin Nro de Master", "1:Descripcion de la mercaderia Invalida"}, 1},
        {"dex de 0.1 y 0.2 contra FOB 0.3", {}, true, con_dex, {}, 0},
        {"dex con tipo de envio distinto de I", {}, true,
         [&](__conocimiento& x) {
             // con_dex must run first, since it sets TipoEnvio to 11 and would undo a change made
             // before it.
             con_dex(x);
             x.TipoEnvio = 4;
         },
         {dex_tipo}, 1},
        {"dex con otro valor, otro peso y sin documento", {}, true,
         [&](__conocimiento& x) {
             con_dex(x);
             // Differences of 0.01 in value and 0.001 in weight must be reported, although the
             // rounding of 0.1 + 0.2 is not. A document made only of blanks counts as missing.
             x.ValorFOB = 0.31;
             x.PesoBruto = 12.346;
             x.DocumentoRemitente = QStringLiteral(" \t");
         },
         {dex_valor, dex_peso, dex_doc}, 1},
        {"dex con valor y peso que no son numeros", {}, true,
         [&](__conocimiento& x) {
             con_dex(x);
             // Comparisons such as greater or less are false for NaN, so a plain "difference >
             // tolerance" test would let these values through. The case expects both differences
             // to be reported.
             x.ValorFOB = nan;
             x.PesoBruto = nan;
         },
         {"1:Peso bruto Incorrecto", dex_valor, dex_peso}, 1},
        {"valores absurdos", {"PAIS"}, true,
         [&](__conocimiento& x) {
             // Infinity is greater than zero, so a check for a positive quantity is not enough to
             // refuse it. A name of blanks together with a negative document type counts as no
             // consignee at all.
             x.Pais = -5;
             x.PesoBruto = -1;
             x.Bultos = std::numeric_limits<double>::infinity();
             x.MonedaFOB = -840;
             x.NombreCons = QStringLiteral("   ");
             x.CodDocCons = -1;
         },
         {"1:Consignatario invalido - O se declara Nombre o tipo y Nro de Documento", "1:Pais de la Guia Invalido",
          "1:Peso bruto Incorrecto", "1:Cantidad de Bultos Invalida", "1:Moneda Invalida"},
         1},
        {"todo vacio", {"PAIS", "DESCARGA", "EMBARQUE", "MASTER"}, true,
         [](__conocimiento& x) {
             // Everything is missing at once: the list fixes the order of the checks, and the
             // single state 2 among the 1s leaves the result at 1.
             x.inicializo();
             x.TipoBulto.clear();
         },
         {"1:Manifiesto no valido", "1:Numero de Guia invalida", "1:Numero de documento consignatario invalido",
          "1:Consignatario invalido - O se declara Nombre o tipo y Nro de Documento", "1:Pais de la Guia Invalido",
          "1:Puerto de Descarga Invalido", "1:Puerto de Embarque Invalido", "1:Nombre del Remitente Invalido",
          "1:Peso bruto Incorrecto", "1:Tipo de Bulto Invalido", "1:Cantidad de Bultos Invalida",
          "2:Guia sin Nro de Master", "1:Descripcion de la mercaderia Invalida", "1:Moneda Invalida"},
         1},
    };

    // Counted before the loop, so the check at the end holds whatever rows the fixture has already
    // stored.
    const int guias_antes = entero(QStringLiteral("select count(*) from CONOCIMIENTOS"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        valido_solo(caso.validaciones);
        completa(*c);
        caso.cambio(*c);
        // No case expects -1, so a value left unassigned cannot pass for a result.
        int r = -1;
        ASSERT_NO_THROW(r = c->errores_conoc(caso.envio));
        EXPECT_EQ(mensajes(*c), caso.esperados);
        EXPECT_EQ(r, caso.resultado);
    }
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS")), guias_antes) << "validar no graba";
    // The two goods of the declaration: loading it over and over neither adds rows nor removes
    // them.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00002")), 2);
}

// Two validations of the same object: the second must leave only its own message, not add it to
// the master warning of the first. It also leaves the matching declaration loaded in g::DEX, goods
// included.
TEST_P(ValidacionTest, LaDeclaracionQuedaCargadaYLosMensajesSeReemplazan)
{
    valido_solo({QStringLiteral("MASTER")});
    completa(*c);
    c->master.clear();
    EXPECT_EQ(c->errores_conoc(true), 2);
    ASSERT_EQ(c->errores->count(), 1);

    c->numero = guia_con_dex;
    c->master = QStringLiteral("M");
    c->ValorFOB = 0.3;
    c->PesoBruto = 12.345;
    EXPECT_EQ(c->errores_conoc(true), 1);
    EXPECT_EQ(mensajes(*c), QStringList{QStringLiteral("1:Guia tiene DEX y tipo de envio distinto a I")});
    EXPECT_EQ(g::DEX->codigo, codigo_dex);
    EXPECT_EQ(g::DEX->NumeroGuia, guia_con_dex);
    EXPECT_EQ(g::DEX->Mercaderias.Count(), 2);

    QTreeWidget lista;
    c->cargo_lista_errores(&lista);
    ASSERT_EQ(lista.topLevelItemCount(), 1);
    EXPECT_EQ(lista.topLevelItem(0)->text(0), "Guia tiene DEX y tipo de envio distinto a I");
    EXPECT_EQ(imagen_fila(lista.topLevelItem(0)), 1);
}

// The saved draft has no waybill number. If an empty number were looked up like any other, this
// waybill would match the draft and get Dex messages too; only the invalid number may be reported.
TEST_P(ValidacionTest, UnaGuiaSinNumeroNoTomaUnaDeclaracionSinGuia)
{
    __DEX borrador(db.get());
    borrador.inicializo();
    borrador.Nombre = QStringLiteral("borrador");
    borrador.PesoBruto = 99;
    borrador.salvo();
    valido_solo({});
    completa(*c);
    c->numero.clear();
    EXPECT_EQ(c->errores_conoc(false), 1);
    EXPECT_EQ(mensajes(*c), QStringList{QStringLiteral("1:Numero de Guia invalida")});
}

TEST_P(ValidacionTest, SinDatosGlobalesValidaLoQueNoLosNecesita)
{
    // These replace the fixture's globals with null until the test body ends, before TearDown
    // releases the fixture's own. The waybill has a declared number and no master, yet the result
    // is 0 because both checks depend on the missing objects.
    GlobalDePrueba<__configuracion> sin_conf(g::configuracion, nullptr);
    GlobalDePrueba<__DEX> sin_dex(g::DEX, nullptr);
    completa(*c);
    c->numero = guia_con_dex;
    c->master.clear();
    EXPECT_EQ(c->errores_conoc(true), 0);
}

} // namespace
