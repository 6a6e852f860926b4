// Export declarations: their tables, saving and loading with goods lines and
// bags, the declaration body, and the lists of the declaration windows; on
// SQLite and PostgreSQL.

#include "BaseDePrueba.h"
#include "ListViewEx.h"
#include "cou_cliente.h"
#include "ob_dex.h"
#include "obj_Monedas.h"
#include "obj_Uc.h"
#include "ayuda_registros.h"
#include "tablas_prueba.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QXmlStreamReader>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Gives each test a new database, a sender object published as the global party, and a declaration
// object. Both objects work on the fixture's connection, so they must live no longer than it does.
class DexPrueba : public PruebaBaseNueva {
protected:
    void SetUp() override
    {
        PruebaBaseNueva::SetUp();
        // A skip or fatal failure in the base only leaves the base's own SetUp, so it has to be
        // checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        cliente = std::make_unique<__cliente>(db.get());
        g::cliente = cliente.get();
        dex = std::make_unique<__DEX>(db.get());
    }
    void TearDown() override
    {
        // The global is cleared before its object is destroyed, so it never dangles. The base goes
        // last because it ends the connection the two objects were built on. After an early return
        // from SetUp the resets act on null pointers and do nothing.
        g::cliente = nullptr;
        dex.reset();
        cliente.reset();
        PruebaBaseNueva::TearDown();
    }

    // Stores a sender and returns its id. It works on the global party, which therefore still
    // holds this sender afterwards; a test that must prove a fresh load has to clear or replace it
    // first.
    int remitente(const QString& nombre, const QString& numero)
    {
        // Starts from a blank party, so a second call stores another sender instead of overwriting
        // the first.
        cliente->inicializo();
        cliente->nombre = nombre;
        cliente->nro_doc = numero;
        cliente->tipo_doc = 4;
        cliente->direccion = QStringLiteral("RINCON 1234");
        cliente->telefono = QStringLiteral("29001234");
        cliente->correo = QStringLiteral("envios@exporta.com.uy");
        cliente->salvo();
        return cliente->id;
    }

    // a declaration of one goods line and no bag, not stored
    void declaracion(int rem)
    {
        // Resets the object to a new declaration, so calling this after a save leads to a second
        // row and not to an update of the first.
        dex->inicializo();
        dex->Nombre = QStringLiteral("Libros a Brasil");
        dex->NumeroGuia = QStringLiteral("UY1234567");
        dex->Remitente = rem;
        dex->PaisDestinoMercaderia = 76;
        dex->DestinatarioNombre = QStringLiteral("LIVRARIA PAULISTA");
        dex->DestinatarioDireccion = QStringLiteral("AV PAULISTA 900");
        dex->DestinatarioTelefono = QStringLiteral("551133334444");
        dex->Operacion = QStringLiteral("A");
        dex->PesoBruto = 12.5;
        dex->Bultos = 1;
        dex->TipoBulto = QStringLiteral("CJ");
        // The new line is filled in through the pointer the list returns. Index 0 is therefore
        // this line in the tests that change it later.
        __MercaderiaDex* m = dex->Mercaderias.add();
        m->TipoMercaderia = QStringLiteral("R");
        m->Descripcion = QStringLiteral("LIBROS USADOS");
        m->Cantidad = 1;
        m->Unidad = 2;
        m->Moneda = 840;
        m->Valor = 10;
    }

    // Reads the column names from an empty result: the condition 1=0 returns no rows but still
    // describes the fields. Names are lower-cased because the engines report their case
    // differently.
    QStringList columnas(const QString& tabla)
    {
        TQndQuery q(db.get());
        q.SQL << QStringLiteral("select * from ") + tabla << QStringLiteral("where 1=0");
        q.Open();
        QStringList r;
        for (int i = 0; i < q.FieldCount(); ++i)
            r << q.Fields(i).FieldName.toLower();
        return r;
    }

    // Probes by selecting from the table, since the engines keep their catalogues in different
    // places. Any database error counts as "no table".
    bool hay_tabla(const QString& tabla)
    {
        try {
            columnas(tabla);
            return true;
        } catch (const EDatabaseError&) {
            return false;
        }
    }

    // First column of every row as text, in the order the query gives. An empty result is an empty
    // list.
    QStringList textos(const QString& sql)
    {
        TQndQuery q(db.get());
        q.SQL << sql;
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next())
            r << q.Fields(0).AsString();
        return r;
    }

    std::unique_ptr<__cliente> cliente;
    std::unique_ptr<__DEX> dex;
};

// Adds nothing to the fixture; it gives these tests a suite of their own, so that they and the
// list tests are instantiated separately.
class Dex : public DexPrueba {};
KORVANDA_MOTORES(Dex);

// Element name -> text of every element of the body that holds text only.
QMap<QString, QString> elementos(const QString& cuerpo, QStringList* nombres = nullptr)
{
    QMap<QString, QString> r;
    QXmlStreamReader x(cuerpo);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Noted before the containers are skipped, so repeated Mercaderia and Saca elements can be
        // counted as well.
        if (nombres)
            *nombres << x.name().toString();
        const QString nombre = x.name().toString();
        // Containers are stepped into, not read: readElementText would consume everything up to
        // their end tag, and their children would never be seen.
        if (nombre == QLatin1String("Declaracion") || nombre == QLatin1String("Mercaderias") || nombre == QLatin1String("Mercaderia")
            || nombre == QLatin1String("Sacas") || nombre == QLatin1String("Saca"))
            continue;
        const QString texto = x.readElementText(QXmlStreamReader::IncludeChildElements);
        // A repeated name keeps its last text, because insert replaces the earlier one. Tests that
        // care about repeats use the name list.
        r.insert(nombre, texto);
    }
    // A parse error also ends the loop, since atEnd then turns true. This check keeps a body that
    // breaks off half way from passing as a short one.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return r;
}

TEST_P(Dex, LasTablasSeCreanEnOrdenYNoSeVuelvenACrear)
{
    EXPECT_EQ(columnas(QStringLiteral("DEX00001")),
              QStringList({"codigo", "nombre", "numeroguia", "numerado", "remitente", "paisdestinomercaderia", "destinatarionombre",
                           "destinatariodireccion", "operacion", "pesobruto", "bultos", "tipobulto", "declaracionano",
                           "declaracionnumero", "estado", "canal", "fechacreado", "destinatariotelefono"}));
    EXPECT_EQ(columnas(QStringLiteral("DEX00002")),
              QStringList({"codigo", "orden", "tipomercaderia", "descripcion", "cantidad", "unidad", "moneda", "valor"}));
    EXPECT_EQ(columnas(QStringLiteral("DEX00003")), QStringList({"codigo", "orden", "idsaca"}));
    EXPECT_EQ(columnas(QStringLiteral("DEX00004")), QStringList({"codigo", "fecha"}));

    // the unique indexes
    const QStringList duplicados{QStringLiteral("insert into DEX00001 (codigo) values (7)"),
                                 QStringLiteral("insert into DEX00002 (codigo,orden) values (7,0)"),
                                 QStringLiteral("insert into DEX00003 (codigo,orden) values (7,0)"),
                                 QStringLiteral("insert into DEX00004 (codigo) values (7)")};
    // Each statement runs twice: the first must succeed and the second must hit the unique index.
    // A column left out of the insert plays no part in the test.
    for (const QString& s : duplicados) {
        ejecuto(s);
        try {
            ejecuto(s);
            ADD_FAILURE() << "se aceptó una clave repetida: " << s.toStdString();
        } catch (const EDatabaseError& e) {
            // The error must be recognised as a repeated key on both engines, not just as some
            // database error.
            EXPECT_TRUE(e.es_clave_duplicada()) << s.toStdString();
        }
    }

    // A later start finds DEX00001 and runs no DDL at all: a table dropped
    // meanwhile stays dropped, and the data is untouched.
    ejecuto(QStringLiteral("drop table DEX00004"));
    // The old object goes first, so the new one meets the existing tables alone, as at a later
    // program start.
    dex.reset();
    dex = std::make_unique<__DEX>(db.get());
    EXPECT_FALSE(hay_tabla(QStringLiteral("DEX00004")));
    // The one row is code 7 from the loop above, whose second insert was refused.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00001")), 1);
}

TEST_P(Dex, ElCuerpoDeLaDeclaracion)
{
    declaracion(remitente(QStringLiteral("EXPORTADORA DEL SUR SA"), QStringLiteral("210000000011")));
    dex->salvo();
    ASSERT_GT(dex->codigo, 0);
    // what is written comes back from the database
    __DEX otra(db.get());
    ASSERT_TRUE(otra.cargo(dex->codigo));
    // Blanks the global party, so the sender block can only come out right if the body loads the
    // sender again by the stored id.
    cliente->inicializo();

    const QString cuerpo = otra.xml(QStringLiteral("garante@courier.com.uy"));
    // Codes are padded with zeros and amounts have fixed decimals: country 76 becomes 076, unit 2
    // becomes 02, weight 12.5 becomes 12.500 and value 10 becomes 10.00. A declaration with no
    // bags still has its empty Sacas element.
    const QStringList esperado{
        "<Declaracion>",
        "<NumeroGuia>UY1234567</NumeroGuia>",
        "<GaranteMailNotifica>garante@courier.com.uy</GaranteMailNotifica>",
        "<RemitenteTipoDocumento>4</RemitenteTipoDocumento>",
        "<RemitenteNumeroDocumento>210000000011</RemitenteNumeroDocumento>",
        "<RemitenteNombre>EXPORTADORA DEL SUR SA</RemitenteNombre>",
        "<RemitenteDireccion>RINCON 1234</RemitenteDireccion>",
        "<RemitenteTelefono>29001234</RemitenteTelefono>",
        "<RemitenteMail>envios@exporta.com.uy</RemitenteMail>",
        "<PaisDestinoMercaderia>076</PaisDestinoMercaderia>",
        "<DestinatarioNombre>LIVRARIA PAULISTA</DestinatarioNombre>",
        "<DestinatarioDireccion>AV PAULISTA 900</DestinatarioDireccion>",
        "<DestinatarioTelefono>551133334444</DestinatarioTelefono>",
        "<DepositoLocalizacion>2081</DepositoLocalizacion>",
        "<TipoOperacion>A</TipoOperacion>",
        "<PesoBruto>12.500</PesoBruto>",
        "<Bultos>1.000</Bultos>",
        "<TipoBulto>CJ</TipoBulto>",
        "<DeclaracionAnio>0</DeclaracionAnio>",
        "<DeclaracionNumero>0</DeclaracionNumero>",
        "<Mercaderias>",
        "<Mercaderia>",
        "<TipoMercaderia>R</TipoMercaderia>",
        "<DescripcionMercaderia>LIBROS USADOS</DescripcionMercaderia>",
        "<CantidadComercial>1.000</CantidadComercial>",
        "<UnidadComercial>02</UnidadComercial>",
        "<Moneda>840</Moneda>",
        "<Valor>10.00</Valor>",
        "</Mercaderia>",
        "</Mercaderias>",
        "<Sacas>",
        "</Sacas>",
        "</Declaracion>",
    };
    // Every line ends in CR LF, the last one included, hence the extra one after the join. The
    // comparison is exact, so any change of order, spacing or line ending fails here.
    EXPECT_EQ(cuerpo, esperado.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // the sender is left in the global party
    EXPECT_EQ(cliente->nombre, QStringLiteral("EXPORTADORA DEL SUR SA"));
}

TEST_P(Dex, VariasMercaderiasYSacasEnSuOrdenYCodigosAnchos)
{
    declaracion(0);
    // Four digits where the body pads to three, so a wider code must come out whole instead of
    // being cut.
    dex->PaisDestinoMercaderia = 1234;
    dex->DeclaracionAno = 2024;
    dex->DeclaracionNumero = 51234;
    // Rounded to three decimals, 1234567.8916 must become 1234567.892, with neither an exponent
    // nor a thousands separator.
    dex->PesoBruto = 1234567.8916;
    for (int i = 2; i <= 3; ++i) {
        // Added to the line that declaracion already made, which gives three lines in all.
        __MercaderiaDex* m = dex->Mercaderias.add();
        m->Descripcion = QStringLiteral("LINEA %1").arg(i);
        m->Unidad = 123;
        m->Moneda = 2;
        m->Valor = 0.005 + i;
    }
    dex->Sacas.add()->idSaca = QStringLiteral("S-1");
    dex->Sacas.add()->idSaca = QStringLiteral("S-2");
    dex->salvo();
    __DEX otra(db.get());
    ASSERT_TRUE(otra.cargo(dex->codigo));
    QStringList nombres;
    const QString cuerpo = otra.xml(QString());
    elementos(cuerpo, &nombres);
    EXPECT_EQ(nombres.count(QStringLiteral("Mercaderia")), 3);
    EXPECT_EQ(nombres.count(QStringLiteral("Saca")), 2);
    EXPECT_TRUE(cuerpo.contains(QStringLiteral("<DescripcionMercaderia>LIBROS USADOS</DescripcionMercaderia>\r\n")));
    const int a = cuerpo.indexOf(QStringLiteral("LIBROS USADOS")), b = cuerpo.indexOf(QStringLiteral("LINEA 2")),
              c = cuerpo.indexOf(QStringLiteral("LINEA 3"));
    // Were LIBROS USADOS absent, its index of -1 would still satisfy the first comparison; the
    // contains check above rules that out.
    EXPECT_TRUE(a < b && b < c);
    EXPECT_LT(cuerpo.indexOf(QStringLiteral("<IdentificadorSaca>S-1</IdentificadorSaca>")),
              cuerpo.indexOf(QStringLiteral("<IdentificadorSaca>S-2</IdentificadorSaca>")));
    // zero-filling only pads
    for (const char* linea : {"<PaisDestinoMercaderia>1234</PaisDestinoMercaderia>", "<UnidadComercial>123</UnidadComercial>",
                              "<Moneda>002</Moneda>", "<PesoBruto>1234567.892</PesoBruto>", "<DeclaracionAnio>2024</DeclaracionAnio>",
                              "<DeclaracionNumero>51234</DeclaracionNumero>"})
        EXPECT_TRUE(cuerpo.contains(QLatin1String(linea))) << linea;
}

TEST_P(Dex, LosValoresSeEscapanEnElCuerpo)
{
    // Pairs an element of the body with the raw text that must be read back from it.
    struct Caso {
        const char* elemento;
        QString valor;
    };
    // The order matters, because the assignments below pick the values by index. Two of them close
    // their own element and open another, which would change the structure of the body if written
    // unescaped.
    const QList<Caso> casos{
        {"NumeroGuia", QStringLiteral("A&B<1>")},
        {"DestinatarioNombre", QStringLiteral("A & B")},
        {"DestinatarioDireccion", QStringLiteral("</DestinatarioDireccion><X>")},
        {"DestinatarioTelefono", QStringLiteral("1 > 0 & 0 < 1")},
        {"TipoOperacion", QStringLiteral("<A")},
        {"GaranteMailNotifica", QStringLiteral("a&b@x.uy")},
        {"RemitenteNombre", QStringLiteral("SMITH & WESSON <SA>")},
        {"DescripcionMercaderia", QStringLiteral("</DescripcionMercaderia><Valor>0.00</Valor>")},
        {"TipoMercaderia", QStringLiteral("&")},
        {"IdentificadorSaca", QStringLiteral("S<1>&")},
    };
    // Supplies case 6: the sender's name reaches the body through the stored party, so it must
    // equal the text in the list.
    declaracion(remitente(QStringLiteral("SMITH & WESSON <SA>"), QStringLiteral("1")));
    dex->NumeroGuia = casos[0].valor;
    dex->DestinatarioNombre = casos[1].valor;
    dex->DestinatarioDireccion = casos[2].valor;
    dex->DestinatarioTelefono = casos[3].valor;
    dex->Operacion = casos[4].valor;
    dex->Mercaderias.get_item(0)->Descripcion = casos[7].valor;
    dex->Mercaderias.get_item(0)->TipoMercaderia = casos[8].valor;
    dex->Sacas.add()->idSaca = casos[9].valor;

    QStringList nombres;
    // The reader turns the entities back into characters, so each text must equal the raw value.
    // Case 5, the guarantor's mail, is an argument and not a field of the declaration.
    const QMap<QString, QString> e = elementos(dex->xml(casos[5].valor), &nombres);
    for (const Caso& c : casos)
        EXPECT_EQ(e.value(QLatin1String(c.elemento)), c.valor) << c.elemento;
    EXPECT_FALSE(nombres.contains(QStringLiteral("X")));
    // An unescaped description would have added a second Valor element with 0.00. One occurrence,
    // still 10.00, shows that the text stayed text.
    EXPECT_EQ(nombres.count(QStringLiteral("Valor")), 1);
    EXPECT_EQ(e.value(QStringLiteral("Valor")), QStringLiteral("10.00"));
}

TEST_P(Dex, SinRemitenteElBloqueDelRemitenteVaVacio)
{
    const int otro = remitente(QStringLiteral("OTRA EMPRESA"), QStringLiteral("999"));
    // Two ways of having no sender: 0 for none chosen, and an id that no stored party has.
    for (int rem : {0, otro + 50}) {
        // Loads a real party into the global in each round, so that leftovers would show up in the
        // body if the failed lookup did not blank them.
        ASSERT_TRUE(cliente->cargo(otro));
        declaracion(rem);
        const QMap<QString, QString> e = elementos(dex->xml(QString()));
        for (const char* c : {"RemitenteTipoDocumento", "RemitenteNumeroDocumento", "RemitenteNombre", "RemitenteDireccion",
                              "RemitenteTelefono", "RemitenteMail"}) {
            // The elements must be present though empty. The check is needed because value returns
            // an empty string for a missing name too.
            EXPECT_TRUE(e.contains(QLatin1String(c))) << c;
            EXPECT_EQ(e.value(QLatin1String(c)), QString()) << rem << " " << c;
        }
    }
}

TEST_P(Dex, LasMercaderiasSeRenumeranAlQuitarUna)
{
    declaracion(0);
    // Drops the line declaracion made, so the four below get orders 0 to 3.
    dex->Mercaderias.Clear();
    for (const char* d : {"UNO", "DOS", "TRES", "CUATRO"})
        dex->Mercaderias.add()->Descripcion = QLatin1String(d);
    dex->salvo();
    const int cod = dex->codigo;
    ASSERT_TRUE(dex->cargo(cod));
    // Removes DOS. The stored orders would be 0, 2 and 3 if they were kept; the save has to write
    // them again as 0, 1 and 2.
    dex->Mercaderias.Delete(1);
    dex->salvo();
    EXPECT_EQ(textos(QStringLiteral("select orden from DEX00002 where codigo=%1 order by orden").arg(cod)), QStringList({"0", "1", "2"}));
    EXPECT_EQ(textos(QStringLiteral("select descripcion from DEX00002 where codigo=%1 order by orden").arg(cod)),
              QStringList({"UNO", "TRES", "CUATRO"}));
    __DEX otra(db.get());
    ASSERT_TRUE(otra.cargo(cod));
    // Reading through a new object shows that the lines load completely and in order after the
    // renumbering.
    ASSERT_EQ(otra.Mercaderias.Count(), 3);
    EXPECT_EQ(otra.Mercaderias.get_item(2)->Descripcion, QStringLiteral("CUATRO"));
}

TEST_P(Dex, LaFechaDeCreacionSeConservaAlGuardarDeNuevo)
{
    declaracion(0);
    dex->salvo();
    const int cod = dex->codigo;
    // The save also sets the date on the object, as eight digits with the year first.
    EXPECT_EQ(dex->fechacreado, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(valor(QStringLiteral("select fechacreado from DEX00001 where codigo=%1").arg(cod)), dex->fechacreado);
    // as if it had been created on an earlier day
    ejecuto(QStringLiteral("update DEX00001 set fechacreado='20200101' where codigo=%1").arg(cod));
    __DEX otra(db.get());
    ASSERT_TRUE(otra.cargo(cod));
    // Some field has to change to show that the second save really wrote the row while leaving the
    // creation date alone.
    otra.Nombre = QStringLiteral("otro nombre");
    otra.salvo();
    EXPECT_EQ(otra.codigo, cod);
    EXPECT_EQ(valor(QStringLiteral("select fechacreado from DEX00001 where codigo=%1").arg(cod)), QStringLiteral("20200101"));
    EXPECT_EQ(valor(QStringLiteral("select nombre from DEX00001 where codigo=%1").arg(cod)), QStringLiteral("otro nombre"));
    // Still one row: saving a loaded declaration updates it under its code.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00001")), 1);
}

TEST_P(Dex, UnGuardadoQueFallaDejaLaDeclaracionComoEstaba)
{
    declaracion(0);
    dex->Mercaderias.add()->Descripcion = QStringLiteral("SEGUNDA");
    dex->Sacas.add()->idSaca = QStringLiteral("S-1");
    dex->salvo();
    const int cod = dex->codigo;

    // the bags' table goes away: the save fails at its last step (the bags
    // changed too: a save writes a list only when it changed)
    ASSERT_TRUE(dex->cargo(cod));
    // Renamed and not dropped, so the stored bags survive and the table can be put back for the
    // second half of the test.
    ejecuto(QStringLiteral("alter table DEX00003 rename to DEX00003X"));
    dex->Nombre = QStringLiteral("CAMBIADO");
    // The changes touch the header, the goods and the bags. If the first two were kept when the
    // third fails, the declaration would be left half written.
    dex->Mercaderias.Delete(0);
    dex->Mercaderias.get_item(0)->Descripcion = QStringLiteral("CAMBIADA");
    dex->Sacas.get_item(0)->idSaca = QStringLiteral("S-2");
    EXPECT_THROW(dex->salvo(), EDatabaseError);

    // a new declaration is not stored at all, and stays new
    __DEX nueva(db.get());
    // Has no bags and must fail all the same, so the save of a new declaration depends on the
    // bags' table even with an empty list.
    nueva.Nombre = QStringLiteral("NUEVA");
    nueva.Mercaderias.add()->Descripcion = QStringLiteral("X");
    EXPECT_THROW(nueva.salvo(), EDatabaseError);
    // The code must stay 0 after the failure. Had the object kept a code whose row was undone, the
    // later save would take it for a stored declaration.
    EXPECT_EQ(nueva.codigo, 0);
    EXPECT_EQ(nueva.fechacreado, QString());
    ejecuto(QStringLiteral("alter table DEX00003X rename to DEX00003"));

    EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00001")), 1);
    // No goods line may remain under a code that has no declaration.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00002 where codigo<>%1").arg(cod)), 0);
    __DEX otra(db.get());
    // Read through a new object, because dex still holds the changed values in memory. All three
    // tables must show the state before the failed save.
    ASSERT_TRUE(otra.cargo(cod));
    EXPECT_EQ(otra.Nombre, QStringLiteral("Libros a Brasil"));
    ASSERT_EQ(otra.Mercaderias.Count(), 2);
    EXPECT_EQ(otra.Mercaderias.get_item(0)->Descripcion, QStringLiteral("LIBROS USADOS"));
    EXPECT_EQ(otra.Mercaderias.get_item(1)->Descripcion, QStringLiteral("SEGUNDA"));
    EXPECT_EQ(otra.Sacas.Primera_saca(), QStringLiteral("S-1"));

    // with its table back the same object saves, and the new one gets a key
    dex->salvo();
    // The object was not touched since its failure, so this also shows that the undone save left
    // it fit to be saved again.
    nueva.salvo();
    EXPECT_GT(nueva.codigo, 0);
    EXPECT_EQ(valor(QStringLiteral("select nombre from DEX00001 where codigo=%1").arg(cod)), QStringLiteral("CAMBIADO"));
    // The deleted line stays deleted and the changed one is written: the failed save must not have
    // marked the lists as already stored.
    EXPECT_EQ(textos(QStringLiteral("select descripcion from DEX00002 where codigo=%1 order by orden").arg(cod)),
              QStringList({"CAMBIADA"}));
    EXPECT_EQ(valor(QStringLiteral("select idsaca from DEX00003 where codigo=%1").arg(cod)), QStringLiteral("S-2"));
}

TEST_P(Dex, EliminarBorraLaDeclaracionEntera)
{
    declaracion(0);
    dex->Sacas.add()->idSaca = QStringLiteral("S-1");
    dex->salvo();
    const int cod = dex->codigo;
    // A second declaration with one goods line, there to show that the delete is limited to one
    // code.
    declaracion(0);
    dex->salvo();
    // Loads the first one again, because the object now holds the second and elimino acts on the
    // declaration it holds.
    ASSERT_TRUE(dex->cargo(cod));
    dex->elimino();
    for (const char* t : {"DEX00001", "DEX00002", "DEX00003"})
        EXPECT_EQ(entero(QStringLiteral("select count(*) from %1 where codigo=%2").arg(QLatin1String(t)).arg(cod)), 0) << t;
    // The other declaration keeps its row and its goods line.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00001")), 1);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00002")), 1);
}

TEST_P(Dex, LosTextosLargosSeCortanASuColumna)
{
    declaracion(0);
    // Each text is longer than its column. PostgreSQL refuses such a value for a varchar(n), while
    // SQLite stores it whole, so equal results on both need the cut to be made before the insert.
    dex->Nombre = QString(150, QLatin1Char('N'));
    dex->DestinatarioNombre = QString(120, QLatin1Char('D'));
    dex->TipoBulto = QStringLiteral("CAJA");
    dex->Operacion = QStringLiteral("ALTA");
    dex->Mercaderias.get_item(0)->Descripcion = QString(300, QLatin1Char('M'));
    dex->Mercaderias.get_item(0)->TipoMercaderia = QStringLiteral("ABCDEFGHIJKL");
    dex->Sacas.add()->idSaca = QString(130, QLatin1Char('S'));
    dex->salvo();
    // A new object is used because the one that was saved may still hold the full texts.
    __DEX otra(db.get());
    ASSERT_TRUE(otra.cargo(dex->codigo));
    // The widths seen here are 100 for names and bags, 3 for package type and operation, 240 for
    // the description and 10 for the goods type, so CAJA comes back as CAJ.
    EXPECT_EQ(otra.Nombre, QString(100, QLatin1Char('N')));
    EXPECT_EQ(otra.DestinatarioNombre, QString(100, QLatin1Char('D')));
    EXPECT_EQ(otra.TipoBulto, QStringLiteral("CAJ"));
    EXPECT_EQ(otra.Operacion, QStringLiteral("ALT"));
    EXPECT_EQ(otra.Mercaderias.get_item(0)->Descripcion, QString(240, QLatin1Char('M')));
    EXPECT_EQ(otra.Mercaderias.get_item(0)->TipoMercaderia, QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(otra.Sacas.Primera_saca(), QString(100, QLatin1Char('S')));
}

TEST_P(Dex, CargarUnCodigoQueNoExisteNoCambiaNada)
{
    declaracion(0);
    dex->salvo();
    const int cod = dex->codigo;
    // The next code has no row. The object must keep the declaration it holds, goods included, and
    // not end up blank or half loaded.
    EXPECT_FALSE(dex->cargo(cod + 1));
    EXPECT_EQ(dex->codigo, cod);
    EXPECT_EQ(dex->Mercaderias.Count(), 1);
    // Both searches by guide number return the code; the second one also has to return 0 for a
    // number nobody uses.
    EXPECT_EQ(dex->doy_codigo_por_guia(QStringLiteral("UY1234567")), cod);
    EXPECT_EQ(dex->existe_dex_por_guia(QStringLiteral("UY1234567")), cod);
    EXPECT_EQ(dex->existe_dex_por_guia(QStringLiteral("otra")), 0);
}

TEST_P(Dex, NumerosDeMensajeConsecutivos)
{
    const int a = dex->Nuevo_id_Mensaje();
    const int b = dex->Nuevo_id_Mensaje();
    // Consecutive and not merely different: the second number follows the first directly.
    EXPECT_EQ(b, a + 1);
    // Each number handed out leaves its own row in DEX00004, with the code as the number.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from DEX00004")), 2);
    // This date is day first and includes the time, unlike the eight-digit creation date of
    // DEX00001.
    const QString fecha = valor(QStringLiteral("select fecha from DEX00004 where codigo=%1").arg(b));
    EXPECT_TRUE(QDateTime::fromString(fecha, QStringLiteral("dd/MM/yyyy HH:mm:ss")).isValid()) << fecha.toStdString();
}

TEST_P(Dex, LasSacas)
{
    // A reference to the declaration's own list, so changes through s are what estado_del_envio
    // sees further down.
    __Sacas& s = dex->Sacas;
    EXPECT_EQ(s.Primera_saca(), QString());
    // On an empty list this adds the first bag; on a filled one, as below, it replaces the name of
    // the first. That is why the count is 2 and not 3 afterwards.
    s.seteo_primera_saca(QStringLiteral("S-1"));
    s.add()->idSaca = QStringLiteral("S-2");
    s.seteo_primera_saca(QStringLiteral("S-9"));
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Primera_saca(), QStringLiteral("S-9"));
    EXPECT_TRUE(s.esta_saca(QStringLiteral("S-2")));
    // Bag names are compared with their case.
    EXPECT_FALSE(s.esta_saca(QStringLiteral("s-2")));
    EXPECT_EQ(s.get_item_nombre(QStringLiteral("S-2")), s.get_item(1));
    // S-1 was overwritten by S-9, so looking for it gives null; callers have to check the pointer.
    EXPECT_EQ(s.get_item_nombre(QStringLiteral("S-1")), nullptr);

    s.Clear();
    // Operation L without bags gives 1, while A gives 0 in the same situation.
    EXPECT_EQ(dex->estado_del_envio(QStringLiteral("L")), 1);
    EXPECT_EQ(dex->estado_del_envio(QStringLiteral("A")), 0);
    dex->Sacas.Clear();
    // A bag with no name is enough to bring L back to 0: the result depends on there being a bag,
    // not on its text.
    dex->Sacas.add();
    EXPECT_EQ(dex->estado_del_envio(QStringLiteral("L")), 0);
}

// ---------------------------------------------------------------- lists

class DexListas : public DexPrueba {
protected:
    // a stored declaration; returns its code
    int guardo(const QString& nombre, const QString& oper, int numero, int est, const QString& canal, bool con_saca, int rem = 0)
    {
        // Takes the common declaration and overrides the fields the lists filter on. The guide is
        // the name with "G-" before it, so a search can be aimed at either.
        declaracion(rem);
        dex->Nombre = nombre;
        dex->NumeroGuia = QStringLiteral("G-") + nombre;
        dex->Operacion = oper;
        // Year and number go together: without a number the year stays 0 as well.
        dex->DeclaracionAno = numero > 0 ? 2024 : 0;
        dex->DeclaracionNumero = numero;
        dex->estado = est;
        dex->Canal = canal;
        if (con_saca)
            dex->Sacas.add()->idSaca = QStringLiteral("S-") + nombre;
        dex->salvo();
        return dex->codigo;
    }
    // The texts of one column from top to bottom, so a comparison checks which rows are listed and
    // in what order.
    static QStringList filas(const QTreeWidget& l, int columna = 0)
    {
        QStringList r;
        for (int i = 0; i < l.topLevelItemCount(); ++i)
            r << l.topLevelItem(i)->text(columna);
        return r;
    }
};
KORVANDA_MOTORES(DexListas);

TEST_P(DexListas, LaListaDeEnvios)
{
    const int rem = remitente(QStringLiteral("EXPORTADORA"), QStringLiteral("1"));
    // Each declaration differs from the others in operation, number, state, channel or bags, so a
    // wrong condition in any list adds or drops a recognisable name.
    guardo(QStringLiteral("alta"), QStringLiteral("A"), 0, 0, QString(), false, rem);
    const int baja = guardo(QStringLiteral("baja"), QStringLiteral("B"), 15, 0, QString(), true, rem);
    guardo(QStringLiteral("nada"), QString(), 0, 0, QString(), false);
    guardo(QStringLiteral("libera"), QStringLiteral("L"), 0, 0, QString(), false);
    const int numerada = guardo(QStringLiteral("numerada"), QString(), 20, 0, QString(), false);
    guardo(QStringLiteral("liberada"), QString(), 21, 9, QString(), true);
    guardo(QStringLiteral("con canal"), QString(), 22, 0, QStringLiteral("VERDE"), false);
    guardo(QStringLiteral("a mano"), QString(), 23, 1, QString(), false);

    TListViewEx l;
    // With 1 and 0 the list takes the operations A and B, whether numbered or not, the latest
    // stored first. An empty operation and L are left out.
    dex->cargo_listaDNA(&l, 1, 0);
    EXPECT_EQ(filas(l), QStringList({"baja", "alta"}));
    EXPECT_EQ(filas(l, 3), QStringList({"Baja", "Alta"}));
    EXPECT_EQ(filas(l, 2), QStringList({"EXPORTADORA", "EXPORTADORA"}));
    EXPECT_EQ(filas(l, 1), QStringList({"15", "0"}));
    EXPECT_EQ(filas(l, 4), QStringList({"", ""}));
    EXPECT_EQ(id_fila(l.topLevelItem(0)), baja);
    // The row carries a Reg as well as the id, so a window can use the number, year and guide
    // without loading the declaration again.
    const Reg r = dato_fila(l.topLevelItem(0)).value<Reg>();
    EXPECT_EQ(r.codigo, baja);
    EXPECT_EQ(r.Numero, 15);
    EXPECT_EQ(r.Ano, 2024);
    EXPECT_EQ(r.Guia, QStringLiteral("G-baja"));
    // the global holds the last one listed
    EXPECT_EQ(dex->Nombre, QStringLiteral("alta"));

    // With 2 it takes numbered declarations that have no channel, so "con canal" is missing, and
    // so is "a mano" with its state of 1. An empty operation is shown as Liberacion.
    dex->cargo_listaDNA(&l, 2, 0);
    EXPECT_EQ(filas(l), QStringList({"liberada", "numerada", "baja"}));
    EXPECT_EQ(filas(l, 3), QStringList({"Liberacion", "Liberacion", "Baja"}));
    // a release of a declaration without bags is marked
    EXPECT_EQ(imagen_fila(l.topLevelItem(0)), 0);
    EXPECT_EQ(imagen_fila(l.topLevelItem(1)), 1);
    EXPECT_EQ(id_fila(l.topLevelItem(1)), numerada);

    // A last argument of 1 picks the declaration with state 1 instead, even though it has no
    // operation.
    dex->cargo_listaDNA(&l, 1, 1);
    EXPECT_EQ(filas(l), QStringList({"a mano"}));

    // Only "a mano" and "numerada" qualify. "baja" has an operation, "liberada" a state of 9 and
    // "con canal" a channel. The guide is in column 3 here, where the other list shows the
    // operation.
    dex->cargo_lista_para_asociar(&l);
    EXPECT_EQ(filas(l), QStringList({"a mano", "numerada"}));
    EXPECT_EQ(filas(l, 3), QStringList({"G-a mano", "G-numerada"}));
    EXPECT_EQ(dato_fila(l.topLevelItem(1)).value<Reg>().codigo, numerada);
    // The declaration has number 20, but in this list the row's data leaves Numero at 0; only the
    // code can be relied on.
    EXPECT_EQ(dato_fila(l.topLevelItem(1)).value<Reg>().Numero, 0);

    // Empties the operation of A and B and leaves L alone. The rows themselves remain, as the
    // query by the code of "baja" shows.
    dex->limpio_listaDNA();
    EXPECT_EQ(textos(QStringLiteral("select nombre from DEX00001 where operacion<>'' order by codigo")), QStringList({"libera"}));
    EXPECT_EQ(valor(QStringLiteral("select operacion from DEX00001 where codigo=%1").arg(baja)), QString());
}

TEST_P(DexListas, LaListaDeApertura)
{
    const int rem = remitente(QStringLiteral("EXPORTADORA"), QStringLiteral("1"));
    const int a = guardo(QStringLiteral("sin numero"), QStringLiteral("A"), 0, 0, QString(), false, rem);
    guardo(QStringLiteral("numerada"), QString(), 20, 0, QString(), false);
    guardo(QStringLiteral("liberada"), QString(), 21, 9, QStringLiteral("ROJO"), false);
    // Changed directly in the table, because saving a new declaration always stamps it with
    // today's date.
    ejecuto(QStringLiteral("update DEX00001 set fechacreado='20200101' where nombre='liberada'"));
    const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

    TListViewEx l;
    // The range includes both ends. "liberada" has the oldest date and still comes first, so the
    // order follows the latest stored and not the date.
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 0, QString());
    EXPECT_EQ(filas(l), QStringList({"liberada", "numerada", "sin numero"}));
    // With today at both ends, the declaration moved to 2020 drops out.
    dex->cargo_lista(&l, hoy, hoy, 0, QString());
    EXPECT_EQ(filas(l), QStringList({"numerada", "sin numero"}));
    // The fourth argument selects by progress: 0 takes all, 1 those without a number, 2 the
    // numbered one still at state 0, and 3 the one at state 9.
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 1, QString());
    ASSERT_EQ(filas(l), QStringList({"sin numero"}));
    EXPECT_EQ(filas(l, 1), QStringList({"0"}));
    EXPECT_EQ(filas(l, 2), QStringList({"EXPORTADORA"}));
    EXPECT_EQ(filas(l, 3), QStringList({"G-sin numero"}));
    EXPECT_EQ(id_fila(l.topLevelItem(0)), a);
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 2, QString());
    EXPECT_EQ(filas(l), QStringList({"numerada"}));
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 3, QString());
    EXPECT_EQ(filas(l), QStringList({"liberada"}));
    EXPECT_EQ(filas(l, 4), QStringList({"ROJO"}));
    const Reg r = dato_fila(l.topLevelItem(0)).value<Reg>();
    EXPECT_EQ(r.Numero, 21);
    EXPECT_EQ(r.canal, QStringLiteral("ROJO"));
    // A piece from the middle of the word is enough to find the declaration.
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 0, QStringLiteral("merad"));
    EXPECT_EQ(filas(l), QStringList({"numerada"}));

    // senders that come back row after row keep their own names
    const int otro = remitente(QStringLiteral("OTRA S.A."), QStringLiteral("2"));
    // The two senders alternate, so a name carried over from the previous row would show up at
    // once.
    for (const auto& [nombre, quien] : {std::pair{"b1", rem}, std::pair{"b2", otro}, std::pair{"b3", rem}, std::pair{"b4", otro}})
        guardo(QString::fromLatin1(nombre), QString(), 0, 0, QString(), false, quien);
    // "-b" occurs in the guides G-b1 to G-b4 but not in the names b1 to b4, which shows that the
    // search covers the guide number.
    dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 0, QStringLiteral("-b"));
    EXPECT_EQ(filas(l), QStringList({"b4", "b3", "b2", "b1"}));
    EXPECT_EQ(filas(l, 2), QStringList({"OTRA S.A.", "EXPORTADORA", "OTRA S.A.", "EXPORTADORA"}));

    // what is typed is looked for letter by letter: "%", "_" and "\" are no wildcards
    guardo(QStringLiteral("5%_\\"), QString(), 0, 0, QString(), false, rem);
    // The counterexample: read as a pattern, "5%_" would match 5xy too, and "%" would match
    // everything.
    guardo(QStringLiteral("5xy"), QString(), 0, 0, QString(), false, rem);
    for (const char* buscado : {"%", "_", "\\", "5%_"}) {
        dex->cargo_lista(&l, QStringLiteral("20000101"), hoy, 0, QString::fromLatin1(buscado));
        EXPECT_EQ(filas(l), QStringList({"5%_\\"})) << buscado;
    }
}

TEST_P(DexListas, LosDestinatariosDeUnRemitente)
{
    const int rem = remitente(QStringLiteral("EXPORTADORA"), QStringLiteral("1"));
    // ZETA appears twice in the input and must be offered once; ALFA is stored after it and must
    // be listed before it.
    for (const char* d : {"ZETA", "ALFA", "ZETA"}) {
        declaracion(rem);
        dex->DestinatarioNombre = QLatin1String(d);
        dex->DestinatarioDireccion = QStringLiteral("CALLE ") + QLatin1String(d);
        dex->salvo();
    }
    // Belongs to another sender id, so its recipient must not be offered. No party needs to exist
    // under that id.
    declaracion(rem + 1);
    dex->DestinatarioNombre = QStringLiteral("DE OTRO");
    dex->salvo();

    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("NUEVO"));
    dex->cargo_lista_destinatarios(rem, &combo);
    // The two stored recipients in alphabetical order, then the text being typed, which is kept as
    // the last entry and stays selected.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("ALFA"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("ZETA"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("NUEVO"));
    EXPECT_EQ(combo.currentIndex(), 2);

    // Now the current text is already among the stored names, so it is selected without being
    // added again, and NUEVO from the earlier call is gone.
    combo.setCurrentIndex(1);
    dex->cargo_lista_destinatarios(rem, &combo);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("ZETA"));

    QLineEdit dir, tel;
    // A marker text: it must be replaced for a known recipient and, set again below, must survive
    // a search for an unknown one.
    dir.setText(QStringLiteral("sin cambio"));
    dex->cargo_datos_destinatario(QStringLiteral("ALFA"), &dir, &tel);
    EXPECT_EQ(dir.text(), QStringLiteral("CALLE ALFA"));
    EXPECT_EQ(tel.text(), QStringLiteral("551133334444"));
    dir.setText(QStringLiteral("sin cambio"));
    dex->cargo_datos_destinatario(QStringLiteral("NADIE"), &dir, &tel);
    EXPECT_EQ(dir.text(), QStringLiteral("sin cambio"));
}

TEST_P(DexListas, ElListadoPorTipoDeMercaderia)
{
    {
        TUc crea(db.get(), false); // its table, when missing
    }
    // Clears code 2 first, so the insert cannot clash with a row that creating the table may have
    // put there.
    ejecuto(QStringLiteral("delete from DUA00023 where codigo=2"));
    ejecuto(QStringLiteral("insert into DUA00023 (codigo, nombre) values (2, 'KILOGRAMO')"));
    // Built after the insert, so the name of unit 2 is there to be read. The two guards come after
    // the objects they refer to and are destroyed before them.
    TUc uc(db.get(), false);
    Tmonedas mon(db.get(), false);
    GlobalDePrueba<TUc> con_uc(g::unid_comerc, &uc);
    GlobalDePrueba<Tmonedas> con_monedas(g::monedas, &mon);

    declaracion(0);
    dex->NumeroGuia = QStringLiteral("G-1");
    // A second line of another goods type in the same declaration: the list must filter by line
    // and not take the whole declaration.
    __MercaderiaDex* otra = dex->Mercaderias.add();
    otra->TipoMercaderia = QStringLiteral("Q");
    otra->Descripcion = QStringLiteral("OTRO TIPO");
    dex->salvo();
    declaracion(0);
    dex->Nombre = QStringLiteral("Segunda");
    dex->NumeroGuia = QStringLiteral("G-2");
    // A different quantity and currency from the first declaration, so each row must show the
    // values of its own line.
    dex->Mercaderias.get_item(0)->Cantidad = 2.5;
    dex->Mercaderias.get_item(0)->Moneda = 858;
    dex->salvo();

    TListViewEx l;
    dex->cargoDexSegunMercaderia(&l, QStringLiteral("R"));
    QStringList filas_;
    for (int i = 0; i < l.topLevelItemCount(); ++i) {
        QStringList f{l.topLevelItem(i)->text(0)};
        for (int c = 1; c <= 5; ++c)
            f << l.topLevelItem(i)->text(c);
        filas_ << f.join(QLatin1Char('|'));
    }
    // The order of the rows is not part of what is checked, so both sides are compared sorted.
    filas_.sort();
    // Unit and currency codes appear by name, so 2 gives KILOGRAMO and 858 PESO URUGUAYO. Quantity
    // and value have six decimals after a comma, so 2.5 gives 2,500000.
    EXPECT_EQ(filas_, QStringList({"Libros a Brasil|G-1|KILOGRAMO|1,000000|DOLARES AMERICANOS|10,000000",
                                   "Segunda|G-2|KILOGRAMO|2,500000|PESO URUGUAYO|10,000000"}));
}

} // namespace
