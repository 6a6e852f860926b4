// The waybill record: load, save, reset and delete, on both engines.

#include "test_conocimiento_comun.h"

#include "cou_configuracion.h"

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class ConocimientoTest : public PruebaConocimiento {};
KORVANDA_MOTORES(ConocimientoTest);

// Every stored field of two records, as text, to compare them in one go.
QStringList campos(const __conocimiento& c)
{
    // Numbers are compared at four decimals, so 1.00004 and 1.0 both read 1.0000. A difference
    // beyond that does not fail a test.
    auto f = [](double v) { return QString::number(v, 'f', 4); };
    // A field missing from this list can be lost in a save or load without the comparisons
    // noticing, so a new stored field belongs here. padre and cantEncomiendas are left out.
    QStringList l{QString::number(c.id), QString::number(c.manifiesto), c.numero, c.NombreCons,
                  QString::number(c.CodDocCons), c.NumeroCons, c.DireccionConsig, c.TelefonoCons, c.CorreoCons,
                  c.fechaNacimientoCons, QString::number(c.validoFecha), QString::number(c.Numerado),
                  QString::number(c.estado), QString::number(c.NumeroDNA), QString::number(c.Pais), c.embarque,
                  c.descarga, c.master, c.operacion, c.tipo_registro, c.NombreRemitente, c.DirRemitente,
                  c.TelRemitente, QString::number(c.TipoDocRemitente), c.DocumentoRemitente, c.observacion,
                  c.MailAgente, QString::number(c.opera), f(c.PesoBruto), c.TipoBulto, f(c.Bultos), c.Descripcion,
                  QString::number(c.TipoEnvio), QString::number(c.MonedaFOB), f(c.ValorFOB),
                  QString::number(c.MonedaFlete), f(c.ValorFlete), c.sust_peli, QString::number(c.dnamaster),
                  QString::number(c.noexpresa), QString::number(c.obsequio), QString::number(c.pagoConfirmado)};
    for (int i = 0; i < c.partidas->count(); ++i) {
        // The leading letter keeps rows of different lists apart, so a row that moved from one
        // list to another could not compare equal. Rows are added in list order, which makes that
        // order part of the comparison.
        const auto* p = c.partidas->getitem(i);
        l << QStringLiteral("P|%1|%2|%3|%4|%5").arg(p->partida).arg(p->pais_origen).arg(p->operacion).arg(p->numerado).arg(p->estado);
    }
    for (int i = 0; i < c.mercaderias->count(); ++i) {
        const auto* m = c.mercaderias->get_item(i);
        // Both texts go into one arg call, which substitutes them in a single pass: a "%2" inside
        // the first text is not replaced by the second.
        l << QStringLiteral("M|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                 .arg(m->tipoDeMercaderia, m->descripcion)
                 .arg(m->moneda)
                 .arg(m->uc)
                 .arg(f(m->valor))
                 .arg(m->cantidad)
                 .arg(m->tipo_registro)
                 .arg(m->estado)
                 .arg(m->numerado);
    }
    for (int i = 0; i < c.pagos->count(); ++i) {
        const auto* g = c.pagos->get_item(i);
        l << QStringLiteral("G|%1|%2|%3|%4|%5|%6").arg(g->formaDePago, g->emisor, g->tarjeta, g->tipo_registro).arg(g->estado).arg(g->numerado);
    }
    for (int i = 0; i < c.Asoc->count(); ++i) {
        const auto* a = c.Asoc->get_item(i);
        l << QStringLiteral("A|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                 .arg(a->tipo_doc)
                 .arg(f(a->cantidad))
                 .arg(a->numero_doc)
                 .arg(a->aduana)
                 .arg(a->ano_prese)
                 .arg(a->nume_serie)
                 .arg(a->estado)
                 .arg(a->numerado)
                 .arg(a->operacion);
    }
    for (int i = 0; i < c.imagenes->count(); ++i) {
        const auto* im = c.imagenes->get_item(i);
        l << QStringLiteral("I|%1|%2|%3|%4|%5").arg(im->secuencial).arg(im->numero).arg(im->tipo_registro).arg(im->estado).arg(im->numerado);
    }
    // Collected apart so that sorting them does not disturb the order of the other lists, which
    // has to match exactly.
    QStringList vuces;
    for (int i = 0; i < c.vuces->count(); ++i) {
        const auto* v = c.vuces->get_item(i);
        vuces << QStringLiteral("V|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(v->codigo, v->numero)
                     .arg(v->linea)
                     .arg(f(v->cantidad))
                     .arg(f(v->valor))
                     .arg(f(v->peso))
                     .arg(v->tipo_registro)
                     .arg(v->estado)
                     .arg(v->numerado);
    }
    // the VUCE lines are read in the database's own order
    vuces.sort();
    return l + vuces;
}

TEST_P(ConocimientoTest, IdaYVueltaConTodasLasListas)
{
    // The arguments are the manifest, the waybill number and the rows to put in each list, here
    // three.
    lleno(*c, 5, QStringLiteral("HAWB-1"), 3);
    ASSERT_EQ(c->salvo(), 1) << Mensajes::textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Mensajes::mostrados().isEmpty());
    // Taken after the save, because saving changes the record as well: it assigns the id and may
    // shorten texts.
    const QStringList guardado = campos(*c);

    __conocimiento otro(db.get(), false);
    ASSERT_TRUE(otro.cargo(1));
    EXPECT_EQ(campos(otro), guardado);
    // These two are not among the fields that campos compares, so they are checked on their own.
    EXPECT_EQ(otro.padre, 0);
    EXPECT_EQ(otro.cantEncomiendas, 0);
    // the child rows take their position in the list as their order
    EXPECT_EQ(valor(QStringLiteral("select min(orden) from CONOC_MERCADERIAS")), QStringLiteral("1"));
    EXPECT_EQ(valor(QStringLiteral("select max(orden) from CONOC_PAGOS")), QStringLiteral("3"));
    // This list numbers its rows from 0, whereas the goods start at 1. Code that reads an order
    // back must not assume one base for all the tables.
    EXPECT_EQ(valor(QStringLiteral("select min(orden) from CONOC_ASOC")), QStringLiteral("0"));
    EXPECT_EQ(valor(QStringLiteral("select max(Orden) from PARTIDAS_ARANC")), QStringLiteral("3"));

    // a second save of a loaded waybill replaces its rows, it does not add to them
    otro.NombreCons = QStringLiteral("Otro nombre");
    // Deleting the first of three leaves two rows, and the former second one moves to the front.
    // That is why item 0 reads "Mercadería 1" at the end of the test.
    otro.mercaderias->Delete(0);
    ASSERT_EQ(otro.salvo(), 1);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS")), 1);
    EXPECT_EQ(cuenta(QStringLiteral("CONOC_MERCADERIAS"), 1), 2);
    // The payments were not touched and still number three: the save neither duplicated them nor
    // removed them along with the goods.
    EXPECT_EQ(cuenta(QStringLiteral("CONOC_PAGOS"), 1), 3);
    ASSERT_TRUE(c->cargo(1));
    EXPECT_EQ(c->NombreCons, QStringLiteral("Otro nombre"));
    EXPECT_EQ(c->mercaderias->get_item(0)->descripcion, raro(QStringLiteral("Mercadería 1")));
}

TEST_P(ConocimientoTest, ElPrimeroEsUnoYLosSiguientesElMayorMasUno)
{
    // Asking for a number does not use it up: the save that follows still gets 1.
    EXPECT_EQ(c->nuevo_numero(), 1);
    c->inicializo();
    c->numero = QStringLiteral("A");
    EXPECT_EQ(c->salvo(), 1);
    ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id) values (41)"));
    // The next number is the highest id plus one, 41 + 1 = 42. The gap from 2 to 40 is not filled.
    EXPECT_EQ(c->nuevo_numero(), 42);
    c->inicializo();
    c->numero = QStringLiteral("B");
    EXPECT_EQ(c->salvo(), 42);
    // The number is both returned by salvo and kept in the record, so a later save of the same
    // record updates row 42 instead of adding another.
    EXPECT_EQ(c->id, 42);
    EXPECT_EQ(valor(QStringLiteral("select numero from CONOCIMIENTOS where id=42")), QStringLiteral("B"));
}

// The settings record of the program, on the test's database.
class ConocimientoConfiguracionTest : public PruebaConocimiento {
protected:
    void SetUp() override
    {
        PruebaConocimiento::SetUp();
        // The base SetUp can return after a skip or a fatal failure, and the settings record must
        // not be built on a database that was not opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        configuracion = std::make_unique<__configuracion>(db.get());
        // The program reads its settings through this global pointer, which does not own the
        // object. The fixture does, and has to keep it alive as long as the pointer is set.
        g::configuracion = configuracion.get();
    }
    void TearDown() override
    {
        // The order matters: the global pointer is cleared before the object it points to is
        // destroyed, and the object goes before the base class takes down the database it was
        // built on.
        g::configuracion = nullptr;
        configuracion.reset();
        PruebaConocimiento::TearDown();
    }
    std::unique_ptr<__configuracion> configuracion;
};
KORVANDA_MOTORES(ConocimientoConfiguracionTest);

TEST_P(ConocimientoConfiguracionTest, QuitarEspaciosSoloQuitaLosBlancos)
{
    const QString numero = QStringLiteral(" 123 456\t78\u00a09 ");
    for (bool quitar : {false, true}) {
        configuracion->quitar_espacios = quitar;
        c->inicializo();
        c->numero = numero;
        const int id = c->salvo();
        ASSERT_GT(id, 0);
        // With the setting on, only the three ordinary spaces go, while the tab and the no-break
        // space stay in the number.
        const QString esperado = quitar ? QStringLiteral("123456\t78\u00a09") : numero;
        // The spaces are removed in the record itself during the save, so the caller sees the same
        // number that was stored.
        EXPECT_EQ(c->numero, esperado);
        __conocimiento otro(db.get(), false);
        ASSERT_TRUE(otro.cargo(id));
        EXPECT_EQ(otro.numero, esperado);
    }
}

TEST_P(ConocimientoConfiguracionTest, UnConocimientoNuevoEmpiezaConElPrefijo)
{
    configuracion->prefijo = QStringLiteral("AB-");
    configuracion->agrega_prefijo = true;
    c->inicializo();
    EXPECT_EQ(c->numero, QStringLiteral("AB-"));
    // The prefix text is still set, so the empty number shows that the switch decides, not the
    // presence of a prefix.
    configuracion->agrega_prefijo = false;
    c->inicializo();
    EXPECT_EQ(c->numero, QString());
}

TEST_P(ConocimientoTest, TipoDeEnvioCeroConFleteSeGuardaComoOcho)
{
    struct Caso {
        int tipo, moneda_flete, guardado;
    };
    // Type 0 becomes 8 only when the freight currency is above zero: 840 and 1 trigger it, 0 and
    // -1 do not. Types 3 and 5 are stored as they are, whatever the currency.
    const Caso casos[] = {{0, 840, 8}, {0, 1, 8}, {0, 0, 0}, {0, -1, 0}, {3, 840, 3}, {5, 0, 5}};
    for (const Caso& k : casos) {
        // The reset sets the id to 0, so each case is saved as a new waybill and cannot inherit
        // the type stored by the previous one.
        c->inicializo();
        c->TipoEnvio = k.tipo;
        c->MonedaFlete = k.moneda_flete;
        const int id = c->salvo();
        ASSERT_GT(id, 0);
        EXPECT_EQ(c->TipoEnvio, k.tipo) << "en memoria queda el tipo del usuario";
        EXPECT_EQ(entero(QStringLiteral("select TipoEnvio from CONOCIMIENTOS where id=%1").arg(id)), k.guardado)
            << k.tipo << " " << k.moneda_flete;
        __conocimiento otro(db.get(), false);
        ASSERT_TRUE(otro.cargo(id));
        // After a reload the record holds 8 where the saved one still holds 0, so the two copies
        // differ until the first is loaded again.
        EXPECT_EQ(otro.TipoEnvio, k.guardado);
    }
}

// The declared width of a text column of the test's database.
int ancho(DBConn* db, const QString& tabla, const QString& columna)
{
    TQndQuery q(db);
    // The condition is false for each row, so no data is read and only the description of the
    // column comes back.
    q.SQL << QStringLiteral("select ") + columna + QStringLiteral(" from ") + tabla + QStringLiteral(" where 1=0");
    q.Open();
    return q.Fields(0).Size;
}

TEST_P(ConocimientoTest, TextosLargosSeCortanAlAnchoDeSuColumna)
{
    lleno(*c, 1, QStringLiteral("LARGO"), 1);
    c->DireccionConsig = QString(300, QLatin1Char('d'));
    c->CorreoCons = QString(260, QLatin1Char('m'));
    // 299 letters and an accented one make 300 characters. The cut at 250 drops the accented
    // letter, so only n is expected back.
    c->NombreCons = QString(299, QLatin1Char('n')) + QStringLiteral("é");
    c->observacion = QString(201, QLatin1Char('o'));
    c->DocumentoRemitente = QString(60, QLatin1Char('9'));
    c->pagos->get_item(0)->emisor = QStringLiteral("VISAX");
    c->pagos->get_item(0)->tarjeta = QStringLiteral("123456");
    c->Asoc->get_item(0)->numero_doc = QString(30, QLatin1Char('7'));
    c->vuces->get_item(0)->numero = QString(60, QLatin1Char('v'));
    c->mercaderias->get_item(0)->descripcion = QString(150, QLatin1Char('x'));
    // The ñ is character 50 and takes two bytes in UTF-8. At a width of 50, a cut that counted
    // bytes would split it.
    c->NumeroCons = QString(49, QLatin1Char('1')) + QStringLiteral("ñ2345");

    const int id = c->salvo();
    ASSERT_EQ(id, 1) << Mensajes::textos().join(QLatin1Char('\n')).toStdString();
    // the address and the e-mail are cut to 250 in the record too
    EXPECT_EQ(c->DireccionConsig.size(), 250);
    EXPECT_EQ(c->CorreoCons.size(), 250);
    // The goods description is shortened in memory too, to 100. The record and the row must agree
    // here, or the next comparison between them would show a change nobody made.
    EXPECT_EQ(c->mercaderias->get_item(0)->descripcion.size(), 100);

    // The width is read from the live table instead of being written here, so the expected text
    // follows the column's declaration.
    auto cortado = [&](const QString& texto, const char* tabla, const char* columna) {
        return primeros_caracteres(texto, ancho(db.get(), QString::fromUtf8(tabla), QString::fromUtf8(columna)));
    };
    __conocimiento otro(db.get(), false);
    ASSERT_TRUE(otro.cargo(id));
    EXPECT_EQ(otro.DireccionConsig, QString(250, QLatin1Char('d')));
    // Two cuts apply in turn: the record's own at 250, then the column's. The shorter of the two
    // decides what is read back.
    EXPECT_EQ(otro.CorreoCons, cortado(QString(250, QLatin1Char('m')), "CONOCIMIENTOS", "MailConsig"));
    EXPECT_LE(otro.CorreoCons.size(), 250);
    EXPECT_EQ(otro.NombreCons, QString(250, QLatin1Char('n')));
    EXPECT_EQ(otro.observacion, QString(200, QLatin1Char('o')));
    EXPECT_EQ(otro.DocumentoRemitente, QString(50, QLatin1Char('9')));
    EXPECT_EQ(otro.NumeroCons, cortado(c->NumeroCons, "CONOCIMIENTOS", "NumeroCons"));
    EXPECT_EQ(otro.pagos->get_item(0)->emisor, QStringLiteral("VISA"));
    EXPECT_EQ(otro.pagos->get_item(0)->tarjeta, QStringLiteral("1234"));
    EXPECT_EQ(otro.Asoc->get_item(0)->numero_doc, QString(20, QLatin1Char('7')));
    EXPECT_EQ(otro.vuces->get_item(0)->numero, QString(50, QLatin1Char('v')));
    EXPECT_EQ(otro.mercaderias->get_item(0)->descripcion, QString(100, QLatin1Char('x')));
}

TEST(PrimerosCaracteres, NoPartenUnCaracterDeDosUnidades)
{
    // This character lies outside the basic plane, so QString holds it as two units and its size()
    // is 2 although it is one character.
    const QString cara = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(primeros_caracteres(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    EXPECT_EQ(primeros_caracteres(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    // A width of zero gives an empty text; it does not mean "no limit".
    EXPECT_EQ(primeros_caracteres(QStringLiteral("abc"), 0), QString());
    // PostgreSQL counts characters, not UTF-16 units
    EXPECT_EQ(primeros_caracteres(QStringLiteral("a") + cara + QStringLiteral("bc"), 3), QStringLiteral("a") + cara + QStringLiteral("b"));
    // The text has three UTF-16 units but two characters, so it fits a width of 2 and comes back
    // whole.
    EXPECT_EQ(primeros_caracteres(QStringLiteral("a") + cara, 2), QStringLiteral("a") + cara);
}

TEST_P(ConocimientoTest, CualquierTextoLargoSeGuardaCortadoASuColumna)
{
    // apostrophes, ampersands and accents everywhere, also right at each cut
    QString largo;
    // The pattern has 19 characters, so 16 repetitions give 304, which are then trimmed to exactly
    // 300.
    while (largo.size() < 300)
        largo += QStringLiteral("O'Hara & Peña ñú € ");
    largo.truncate(300);

    // The pointer to member lets one table drive both halves of the test: the same entries fill
    // the record and later check what was read back.
    struct Campo {
        QString __conocimiento::*campo;
        const char* columna;
        int previo; // the record's own cut before the column's
    };
    const Campo cabezal[] = {
        {&__conocimiento::numero, "numero", 0},
        {&__conocimiento::NombreCons, "nombrecons", 0},
        {&__conocimiento::NumeroCons, "NumeroCons", 0},
        {&__conocimiento::DireccionConsig, "DireccionConsig", 250},
        {&__conocimiento::TelefonoCons, "TelefonoCons", 0},
        {&__conocimiento::CorreoCons, "MailConsig", 250},
        {&__conocimiento::fechaNacimientoCons, "fechaNacimientoCons", 0},
        {&__conocimiento::embarque, "embarque", 0},
        {&__conocimiento::descarga, "descarga", 0},
        {&__conocimiento::master, "master", 0},
        {&__conocimiento::operacion, "operacion", 0},
        {&__conocimiento::tipo_registro, "tipo_registro", 0},
        {&__conocimiento::NombreRemitente, "NombreRemitente", 0},
        {&__conocimiento::DirRemitente, "DirRemitente", 0},
        {&__conocimiento::TelRemitente, "TelRemitente", 0},
        {&__conocimiento::DocumentoRemitente, "DocumentoRemitente", 0},
        {&__conocimiento::observacion, "observacion", 0},
        {&__conocimiento::MailAgente, "MailAgente", 0},
        {&__conocimiento::TipoBulto, "TipoBulto", 0},
        {&__conocimiento::Descripcion, "Descripcion", 0},
        {&__conocimiento::sust_peli, "sust_peli", 0},
    };
    auto esperado = [&](const QString& tabla, const char* columna, int previo) {
        // A previo of 0 means the record makes no cut of its own. Otherwise both cuts apply, and
        // since each keeps the beginning of the text, the result has the length of the smaller
        // limit.
        const QString t = previo > 0 ? primeros_caracteres(largo, previo) : largo;
        return primeros_caracteres(t, ancho(db.get(), tabla, QString::fromUtf8(columna)));
    };

    // The record is filled first with one row per list, so that there is an item 0 in each list to
    // overwrite.
    lleno(*c, 1, QStringLiteral("X"), 1);
    for (const Campo& k : cabezal)
        (*c).*k.campo = largo;
    auto* p = c->partidas->getitem(0);
    p->partida = p->operacion = largo;
    auto* m = c->mercaderias->get_item(0);
    m->tipoDeMercaderia = m->descripcion = m->tipo_registro = largo;
    auto* g = c->pagos->get_item(0);
    g->formaDePago = g->emisor = g->tarjeta = g->tipo_registro = largo;
    auto* a = c->Asoc->get_item(0);
    a->numero_doc = a->operacion = largo;
    c->imagenes->get_item(0)->tipo_registro = largo;
    auto* v = c->vuces->get_item(0);
    v->codigo = v->numero = v->tipo_registro = largo;

    const int id = c->salvo();
    ASSERT_EQ(id, 1) << Mensajes::textos().join(QLatin1Char('\n')).toStdString();

    __conocimiento otro(db.get(), false);
    ASSERT_TRUE(otro.cargo(id));
    // Each comparison names its column on failure, as otherwise one loop over so many fields would
    // not tell which one was cut wrongly.
    for (const Campo& k : cabezal)
        EXPECT_EQ(otro.*k.campo, esperado(QStringLiteral("CONOCIMIENTOS"), k.columna, k.previo)) << k.columna;
    const QString pa = QStringLiteral("PARTIDAS_ARANC"), me = QStringLiteral("CONOC_MERCADERIAS"),
                  pg = QStringLiteral("CONOC_PAGOS"), as = QStringLiteral("CONOC_ASOC"),
                  im = QStringLiteral("CONOC_IMAGENES"), vu = QStringLiteral("CONOC_VUCE");
    EXPECT_EQ(otro.partidas->getitem(0)->partida, esperado(pa, "partida", 0));
    EXPECT_EQ(otro.partidas->getitem(0)->operacion, esperado(pa, "operacion", 0));
    EXPECT_EQ(otro.mercaderias->get_item(0)->tipoDeMercaderia, esperado(me, "idMercaderia", 0));
    // Goods descriptions are the one child text here with a cut in the record, at 100, before the
    // column's own width applies.
    EXPECT_EQ(otro.mercaderias->get_item(0)->descripcion, esperado(me, "descripcion", 100));
    EXPECT_EQ(otro.mercaderias->get_item(0)->tipo_registro, esperado(me, "tipo_registro", 0));
    EXPECT_EQ(otro.pagos->get_item(0)->formaDePago, esperado(pg, "formaPago", 0));
    EXPECT_EQ(otro.pagos->get_item(0)->emisor, esperado(pg, "emisor", 0));
    EXPECT_EQ(otro.pagos->get_item(0)->tarjeta, esperado(pg, "tarjeta", 0));
    EXPECT_EQ(otro.pagos->get_item(0)->tipo_registro, esperado(pg, "tipo_registro", 0));
    EXPECT_EQ(otro.Asoc->get_item(0)->numero_doc, esperado(as, "num_doc", 0));
    EXPECT_EQ(otro.Asoc->get_item(0)->operacion, esperado(as, "operacion", 0));
    EXPECT_EQ(otro.imagenes->get_item(0)->tipo_registro, esperado(im, "tipo_registro", 0));
    EXPECT_EQ(otro.vuces->get_item(0)->codigo, esperado(vu, "codigo", 0));
    EXPECT_EQ(otro.vuces->get_item(0)->numero, esperado(vu, "numero", 0));
    EXPECT_EQ(otro.vuces->get_item(0)->tipo_registro, esperado(vu, "tipo_registro", 0));
    // what fits is kept whole: the card issuer holds four characters
    EXPECT_EQ(otro.pagos->get_item(0)->emisor, QStringLiteral("O'Ha"));
}

TEST_P(ConocimientoTest, UnaFallaAMitadDejaElConocimientoComoEstaba)
{
    // Two rows per list are needed, because the failure below comes from giving the second image
    // the sequence of the first.
    lleno(*c, 1, QStringLiteral("ORIGINAL"), 2);
    ASSERT_EQ(c->salvo(), 1);
    const QStringList antes = campos(*c);

    // two images with the same sequence break a unique index half-way
    // through the child rows, after the row and the other lists
    ejecuto(QStringLiteral("create unique index PRUEBAX on CONOC_IMAGENES (idCono, secuencial)"));
    c->numero = QStringLiteral("CAMBIADO");
    c->NombreCons = QStringLiteral("Cambiado");
    // Changes of different kinds precede the failure: the row's own fields, an emptied list and an
    // added payment. Each of them has to be undone, not just the images.
    c->mercaderias->Clear();
    c->pagos->add()->formaDePago = QStringLiteral("D");
    c->imagenes->get_item(1)->secuencial = c->imagenes->get_item(0)->secuencial;
    Mensajes::limpio();
    // A failed save returns 0, which is not a valid id, so callers can tell it from success
    // without reading the messages.
    EXPECT_EQ(c->salvo(), 0);

    const auto mostrados = Mensajes::mostrados();
    // Exactly one message is expected, even though several statements may have run by then. It
    // carries the failing SQL, which points to the table involved.
    ASSERT_EQ(mostrados.size(), 1);
    EXPECT_EQ(mostrados[0].tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_TRUE(mostrados[0].texto.contains(QStringLiteral("Error al intentar salvar el conocimiento")));
    EXPECT_TRUE(mostrados[0].texto.contains(QStringLiteral("cou_conocimiento")));
    EXPECT_TRUE(mostrados[0].texto.contains(QStringLiteral("Insert into CONOC_IMAGENES")));

    // Read through a new record, because c still holds the changed values in memory: a failed save
    // rolls back the database, not the object.
    __conocimiento otro(db.get(), false);
    ASSERT_TRUE(otro.cargo(1));
    EXPECT_EQ(campos(otro), antes);
}

TEST_P(ConocimientoTest, UnaTablaQueFaltaNoDejaUnaFilaSoloConSuNumero)
{
    lleno(*c, 1, QStringLiteral("VIEJO"), 1);
    ASSERT_EQ(c->salvo(), 1);
    const QStringList antes = campos(*c);
    ejecuto(QStringLiteral("drop table CONOC_VUCE"));

    // an existing waybill keeps its row and its rows (its VUCE lines changed
    // too: a save writes a list only when it changed)
    c->numero = QStringLiteral("NUEVO");
    c->vuces->get_item(0)->numero = QStringLiteral("OTRO");
    Mensajes::limpio();
    EXPECT_EQ(c->salvo(), 0);
    EXPECT_EQ(Mensajes::mostrados().size(), 1);
    {
        __conocimiento otro(db.get(), false);
        // The third argument loads only the waybill's row. A full load would have to read
        // CONOC_VUCE, which no longer exists.
        ASSERT_TRUE(otro.cargo(1, false, true));
        EXPECT_EQ(otro.numero, QStringLiteral("VIEJO"));
        for (const QString& t : tablas_hijas())
            if (t != QLatin1String("CONOC_VUCE")) {
                // One row in each surviving table: the failure did not leave any list emptied or
                // doubled.
                EXPECT_EQ(cuenta(t, 1), 1) << t.toStdString();
            }
    }

    // a new one leaves nothing behind and is still new
    lleno(*c, 1, QStringLiteral("OTRO"), 1);
    EXPECT_EQ(c->salvo(), 0);
    // The id goes back to 0, so that a later attempt inserts the waybill instead of updating a row
    // that was not stored.
    EXPECT_EQ(c->id, 0);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS")), 1);
    for (const QString& t : tablas_hijas())
        if (t != QLatin1String("CONOC_VUCE")) {
            // 2 is the id the failed waybill would have received, so rows under it would be left
            // without an owner.
            EXPECT_EQ(cuenta(t, 2), 0) << t.toStdString();
        }
}

TEST_P(ConocimientoTest, TrasCargarSoloLaFilaNoSeTocanSusFilasHijas)
{
    // The two waybills get different row counts, 2 and 3, so rows written under the wrong one
    // would show in the counts.
    lleno(*c, 1, QStringLiteral("A"), 2);
    ASSERT_EQ(c->salvo(), 1);
    lleno(*c, 1, QStringLiteral("B"), 3);
    ASSERT_EQ(c->salvo(), 2);

    // the lists of waybill 1 stay in memory, as the callers expect
    ASSERT_TRUE(c->cargo(1));
    ASSERT_TRUE(c->cargo(2, false, true));
    EXPECT_EQ(c->numero, QStringLiteral("B"));
    // Two goods, although waybill 2 has three: the lists in memory still belong to waybill 1 while
    // the header is that of waybill 2.
    EXPECT_EQ(c->mercaderias->count(), 2);
    c->estado = 3;
    // The record has to know which waybill its lists came from. Otherwise this save would replace
    // the three rows of waybill 2 with the two of waybill 1.
    ASSERT_EQ(c->salvo(), 2);
    EXPECT_EQ(entero(QStringLiteral("select estado from CONOCIMIENTOS where id=2")), 3);
    for (const QString& t : tablas_hijas()) {
        EXPECT_EQ(cuenta(t, 1), 2) << t.toStdString();
        EXPECT_EQ(cuenta(t, 2), 3) << t.toStdString();
    }

    // nor after a reset, whose empty lists would wipe them
    c->inicializo();
    ASSERT_TRUE(c->cargo(2, false, true));
    // The reset left the lists empty, and they do not belong to waybill 2 either, so the save must
    // leave its three rows per table alone.
    ASSERT_EQ(c->salvo(), 2);
    for (const QString& t : tablas_hijas())
        EXPECT_EQ(cuenta(t, 2), 3) << t.toStdString();

    // a header-only load of the waybill whose lists are in memory keeps
    // saving them
    ASSERT_TRUE(c->cargo(2));
    ASSERT_TRUE(c->cargo(2, false, true));
    // The earlier full load makes these lists the waybill's own, so the deletion counts: 3 - 1 = 2
    // payments are left.
    c->pagos->Delete(0);
    ASSERT_EQ(c->salvo(), 2);
    EXPECT_EQ(cuenta(QStringLiteral("CONOC_PAGOS"), 2), 2);
}

TEST_P(ConocimientoTest, UnConocimientoCargadoSeCopiaConSusFilas)
{
    lleno(*c, 1, QStringLiteral("ORIGEN"), 2);
    ASSERT_EQ(c->salvo(), 1);
    ASSERT_TRUE(c->cargo(1));
    // the main window copies a waybill into another manifest this way
    c->id = 0;
    c->manifiesto = 7;
    // Unchanged lists are normally not written, but under a new id there are no rows yet, so the
    // save has to insert all of them although nothing changed since the load.
    ASSERT_EQ(c->salvo(), 2);
    for (const QString& t : tablas_hijas()) {
        // The original keeps its own two rows: copying must not move them to the new id.
        EXPECT_EQ(cuenta(t, 1), 2) << t.toStdString();
        EXPECT_EQ(cuenta(t, 2), 2) << t.toStdString();
    }
}

TEST_P(ConocimientoTest, BajaBorraLaFilaYSusFilasEnLasSeisTablas)
{
    lleno(*c, 1, QStringLiteral("BORRAR"), 2);
    // a numbered waybill is not deleted (the database's rules)
    c->Numerado = false;
    c->NumeroDNA = 0;
    ASSERT_EQ(c->salvo(), 1);
    // The second waybill is the control: its single row per table has to survive the deletion of
    // the first.
    lleno(*c, 1, QStringLiteral("QUEDA"), 1);
    ASSERT_EQ(c->salvo(), 2);

    EXPECT_TRUE(c->baja(1));
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS where id=1")), 0);
    for (const QString& t : tablas_hijas()) {
        EXPECT_EQ(cuenta(t, 1), 0) << t.toStdString();
        EXPECT_EQ(cuenta(t, 2), 1) << t.toStdString();
    }
    __conocimiento otro(db.get(), false);
    // Loading a deleted waybill just returns false. It is an ordinary outcome for callers to
    // handle and shows no message.
    EXPECT_FALSE(otro.cargo(1));
    EXPECT_TRUE(Mensajes::mostrados().isEmpty());
}

TEST_P(ConocimientoTest, BajaQueFallaNoBorraNada)
{
    lleno(*c, 1, QStringLiteral("BORRAR"), 1);
    c->Numerado = false;
    c->NumeroDNA = 0;
    ASSERT_EQ(c->salvo(), 1);
    // Removing one of the child tables makes the deletion fail part of the way, wherever that
    // table comes in the sequence.
    ejecuto(QStringLiteral("drop table CONOC_VUCE"));
    Mensajes::limpio();
    EXPECT_FALSE(c->baja(1));
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::ErrorSistema);
    // The waybill and its remaining child rows are all there, so the statements that had already
    // run were rolled back together.
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS where id=1")), 1);
    for (const QString& t : tablas_hijas())
        if (t != QLatin1String("CONOC_VUCE")) {
            EXPECT_EQ(cuenta(t, 1), 1) << t.toStdString();
        }
}

TEST_P(ConocimientoTest, InicializoTrasUnaCarga)
{
    lleno(*c, 1, QStringLiteral("X"), 2);
    ASSERT_EQ(c->salvo(), 1);
    ASSERT_TRUE(c->cargo(1));
    // Given a value other than the default, so that the -1 expected after the reset cannot be a
    // leftover.
    c->tipo = 1;
    c->inicializo();
    EXPECT_EQ(c->id, 0);
    EXPECT_EQ(c->manifiesto, 0);
    EXPECT_EQ(c->numero, QString());
    // Not every default is zero or empty: tipo and CodDocCons use -1, and two texts start with the
    // fixed values "A" and "PCS".
    EXPECT_EQ(c->tipo, -1);
    EXPECT_EQ(c->CodDocCons, -1);
    EXPECT_EQ(c->tipo_registro, QStringLiteral("A"));
    EXPECT_EQ(c->TipoBulto, QStringLiteral("PCS"));
    EXPECT_EQ(c->validoFecha, 0);
    EXPECT_EQ(c->TipoDocRemitente, 0);
    EXPECT_EQ(c->padre, 0);
    EXPECT_EQ(c->PesoBruto, 0.0);
    EXPECT_FALSE(c->Numerado);
    EXPECT_FALSE(c->pagoConfirmado);
    for (const QString* t : {&c->NombreCons, &c->DireccionConsig, &c->CorreoCons, &c->fechaNacimientoCons,
                             &c->DocumentoRemitente, &c->MailAgente, &c->observacion, &c->Descripcion,
                             &c->master, &c->operacion})
        EXPECT_TRUE(t->isEmpty());
    EXPECT_EQ(c->partidas->count(), 0);
    EXPECT_EQ(c->mercaderias->count(), 0);
    EXPECT_EQ(c->pagos->count(), 0);
    EXPECT_EQ(c->Asoc->count(), 0);
    EXPECT_EQ(c->imagenes->count(), 0);
    EXPECT_EQ(c->vuces->count(), 0);

    // a save of the reset record is a new waybill with no rows
    c->numero = QStringLiteral("NUEVO");
    // The id was reset, so the save inserts and takes the next number, 2, instead of overwriting
    // the waybill that had been loaded.
    ASSERT_EQ(c->salvo(), 2);
    for (const QString& t : tablas_hijas())
        EXPECT_EQ(cuenta(t, 2), 0);
}

TEST_P(ConocimientoTest, CargaParaMensajeQuitaLasMarcas)
{
    lleno(*c, 1, QStringLiteral("<1>"), 1);
    ASSERT_EQ(c->salvo(), 1);
    // The second argument asks for texts ready for a message: the characters < and > are removed,
    // so "<1>" reads "1".
    ASSERT_TRUE(c->cargo(1, true));
    EXPECT_EQ(c->numero, QStringLiteral("1"));
    EXPECT_EQ(c->Descripcion, raro(QStringLiteral("Repuestos varios")));
    // The stored text still has its marks: they are removed only from the copy in memory. Saving a
    // record loaded for a message would therefore hold different texts from the row.
    ASSERT_TRUE(c->cargo(1, false));
    EXPECT_EQ(c->Descripcion, raro(QStringLiteral("Repuestos <varios>")));
}

TEST_P(ConocimientoTest, CargoDeUnNumeroQueNoEstaNoCambiaNada)
{
    lleno(*c, 1, QStringLiteral("X"), 1);
    ASSERT_EQ(c->salvo(), 1);
    ASSERT_TRUE(c->cargo(1));
    const QStringList antes = campos(*c);
    // Both kinds of load are tried. A miss leaves the record as it was, so callers must look at
    // the result and not take the fields for the waybill they asked for.
    EXPECT_FALSE(c->cargo(99));
    EXPECT_FALSE(c->cargo(99, false, true));
    EXPECT_EQ(campos(*c), antes);
}

TEST_P(ConocimientoTest, ConTodasLasListasVaciasBorraLasFilasDelConocimiento)
{
    lleno(*c, 1, QStringLiteral("X"), 2);
    ASSERT_EQ(c->salvo(), 1);
    ASSERT_TRUE(c->cargo(1));
    // These lists were loaded with the waybill, so emptying them is an edit and the save deletes
    // the rows. The empty lists of a reset record followed by a header-only load are not.
    c->partidas->Clear();
    c->mercaderias->Clear();
    c->pagos->Clear();
    c->Asoc->Clear();
    c->imagenes->Clear();
    c->vuces->Clear();
    ASSERT_EQ(c->salvo(), 1);
    for (const QString& t : tablas_hijas())
        EXPECT_EQ(cuenta(t, 1), 0) << t.toStdString();
}

TEST_P(ConocimientoTest, LosIndicesSeCreanUnaVez)
{
    // a second record finds the indexes there and goes on, and drops the
    // rows without an id
    ejecuto(QStringLiteral("insert into CONOCIMIENTOS (numero) values ('sin id')"));
    // With true as its second argument the constructor also tidies the table: the row inserted
    // without an id is gone afterwards.
    __conocimiento otro(db.get(), true);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS")), 0);
    ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id) values (1)"));
    // The second insert of id 1 is refused, which shows that a unique index on the id is in force
    // after the constructor has run.
    EXPECT_THROW(ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id) values (1)")), EDatabaseError);
    EXPECT_TRUE(Mensajes::mostrados().isEmpty());
}

} // namespace

// A manifest's waybills read together (one statement per table) are the same
// as each loaded alone, lists and all, whatever other waybills lie between.
TEST_P(ConocimientoTest, LeidosJuntosComoCadaUnoCargadoSolo)
{
    struct Guia {
        int manifiesto;
        int estado;
        int filas;
    };
    // manifest 3 in state 9 is what is read; the rest must not leak into it
    const std::vector<Guia> guias{{3, 9, 2}, {4, 9, 3}, {3, 9, 0}, {3, 5, 1}, {3, 9, 4}, {4, 9, 1}, {3, 9, 1}};
    // Four of the seven match, the first, third, fifth and seventh, with 2, 0, 4 and 1 rows per
    // list. The one without rows follows one with two, so lists that were not emptied between
    // waybills would show.
    std::vector<int> esperados;
    for (size_t i = 0; i < guias.size(); ++i) {
        lleno(*c, guias[i].manifiesto, QStringLiteral("G-%1").arg(i), guias[i].filas);
        c->estado = guias[i].estado;
        // One record is used for all of them, and an id of 0 makes each save insert a new waybill.
        c->id = 0;
        const int id = c->salvo();
        ASSERT_GT(id, 0);
        if (guias[i].manifiesto == 3 && guias[i].estado == 9)
            esperados.push_back(id);
    }
    // a child row of a waybill that is not there any more is passed over
    ejecuto(QStringLiteral("insert into CONOC_PAGOS (idCono, orden, formaPago) values (9999, 1, 'X')"));

    __conocimiento juntos(db.get(), false);
    // Two separate records, so that loading one waybill alone cannot repair or disturb what the
    // reader put in the other.
    __conocimiento solo(db.get(), false);
    std::vector<int> leidos;
    {
        // The second argument is an SQL condition on the waybills. The braces end the reader's
        // life before the saves that follow.
        TLectorConocimientos lector(db.get(), QStringLiteral("estado=9 and manifiesto=3"));
        // The same record is refilled at each step, so anything needed from a waybill has to be
        // taken before the next call.
        while (lector.siguiente(juntos)) {
            leidos.push_back(juntos.id);
            ASSERT_TRUE(solo.cargo(juntos.id));
            EXPECT_EQ(campos(juntos), campos(solo)) << juntos.id;
        }
    }
    // Compared as a sequence: the reader must deliver the waybills in the order they were saved,
    // with none missing or repeated.
    EXPECT_EQ(leidos, esperados);
    // the record read together keeps no copy of what was loaded: it is loaded
    // alone before it is saved, and then saves as one loaded alone
    const QStringList antes = campos(juntos);
    Mensajes::limpio();
    EXPECT_EQ(juntos.salvo(), 0);
    EXPECT_EQ(Mensajes::mostrados().size(), 1);
    // Loading the waybill alone replaces the batch copy with one that can be saved. The save then
    // returns the same id, and the stored fields equal those read in the batch.
    ASSERT_TRUE(juntos.cargo(juntos.id));
    ASSERT_EQ(juntos.salvo(), juntos.id);
    ASSERT_TRUE(solo.cargo(juntos.id));
    EXPECT_EQ(campos(solo), antes);
}

namespace {

// Two stations on one waybill: each loads it through its own connection and
// saves what it changed; the save of the one that loaded first writes its
// own change and never its copy over what the other stored, or stops naming
// what the other changed of what it writes.
TEST_P(ConocimientoTest, DosPuestosSobreLaMismaGuia)
{
    // In the first case a phone edit goes through although customs changed the number and the
    // state. In the second the record is also marked for sending, which makes those same two
    // changes a conflict.
    const struct Caso {
        const char* que;
        // what the other station changes, then stores (salvo_respuesta: it
        // stores customs' answer)
        std::function<void(__conocimiento&)> otro;
        bool otro_respuesta;
        // what this station changes
        std::function<void(__conocimiento&)> aqui;
        QStringList nombrados; // empty: stored
        QStringList despues;   // "columna=valor" stored afterwards
        // The waybill starts with two payments, both marked as numbered. The count is 2 if the
        // marks survive and 0 if they were removed or the rows are gone.
        int pagos_numerados;   // CONOC_PAGOS rows numbered afterwards
        // without a customs number: one that holds a number no station moves
        // or deletes (the database's rules)
        bool sin_numero = false;
    } casos[] = {
        {"la respuesta numera; aqui el telefono",
         [](__conocimiento& o) { o.NumeroDNA = 777001; o.Numerado = true; o.estado = 3; o.tipo_registro.clear(); }, true,
         [](__conocimiento& c) { c.TelefonoCons = "098 765 432"; }, {},
         {"NumeroDNA=777001", "Numerado=1", "estado=3", "tipo_registro=", "TelefonoCons=098 765 432"}, 2},
        {"la respuesta numera; aqui marcada para enviar",
         [](__conocimiento& o) { o.NumeroDNA = 777001; o.estado = 3; }, true,
         [](__conocimiento& c) { c.TelefonoCons = "098 765 432"; c.marco_para_enviar(); },
         {"Número DNA (era 4711, ahora 777001)", "Estado (era 9, ahora 3)"},
         {"NumeroDNA=777001", "estado=3", "TelefonoCons=099 123 456"}, 2},
        {"pasada a Pendientes; aqui la observacion", [](__conocimiento& o) { o.manifiesto = 0; }, false,
         [](__conocimiento& c) { c.observacion = "VER"; }, {}, {"manifiesto=0", "observacion=VER"}, 2, true},
        {"una respuesta desmarca los pagos; aqui el master",
         [](__conocimiento& o) {
             // The other station changes the payments and this one only the master. Since this
             // save does not write the payments, both changes are kept and no payment stays
             // marked.
             for (int i = 0; i < o.pagos->count(); ++i)
                 o.pagos->get_item(i)->numerado = false;
         },
         true, [](__conocimiento& c) { c.master = "NUEVO"; }, {}, {"master=NUEVO"}, 0},
        {"una respuesta desmarca los pagos; aqui otro pago",
         [](__conocimiento& o) {
             for (int i = 0; i < o.pagos->count(); ++i)
                 o.pagos->get_item(i)->numerado = false;
         },
         true,
         [](__conocimiento& c) {
             // Here the payment list itself changed, so saving it would write back the old marks.
             // The save is refused and names "Pagos", and the new payment is not stored.
             __pago* p = c.pagos->add();
             p->formaDePago = "D";
             p->emisor = "MAST";
             p->tarjeta = "5555";
         },
         {"Pagos"}, {}, 0},
        {"los dos el telefono", [](__conocimiento& o) { o.TelefonoCons = "091 000 000"; }, false,
         [](__conocimiento& c) { c.TelefonoCons = "098 765 432"; },
         {"Teléfono del consignatario (era «099 123 456», ahora «091 000 000»)"}, {"TelefonoCons=091 000 000"}, 2},
        {"eliminada; aqui el telefono", {}, false, [](__conocimiento& c) { c.TelefonoCons = "098 765 432"; },
         {"Otro puesto eliminó la guía G-1 desde que se abrió aquí"}, {}, 0, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        // The cases share one database, so the waybills and their child rows are cleared before
        // each one.
        vacio_guias();
        for (const QString& t : tablas_hijas())
            ejecuto("delete from " + t);
        lleno(*c, 7, "G-1", 2);
        // the number the cases name
        c->NumeroDNA = 4711;
        // For the cases that move or delete the waybill, which would be refused while it holds a
        // number.
        if (k.sin_numero) {
            c->Numerado = false;
            c->NumeroDNA = 0;
        }
        // keys are never given twice: each case's waybill has its own
        const int id = c->salvo();
        ASSERT_GT(id, 0);
        const QString donde = " where id=" + QString::number(id);
        // Loading before the other station acts fixes what this one believes is stored. The later
        // save compares against this copy.
        ASSERT_TRUE(c->cargo(id));
        {
            // A connection of its own makes this a true second station, and the scope closes it
            // before this station saves.
            auto otra = otra_conexion();
            __conocimiento o(otra.get(), false);
            // An empty function stands for the case in which the other station deletes the waybill
            // instead of changing it.
            if (k.otro) {
                ASSERT_TRUE(o.cargo(id));
                k.otro(o);
                ASSERT_EQ(k.otro_respuesta ? o.salvo_respuesta() : o.salvo(), id);
            } else {
                ASSERT_TRUE(o.baja(id));
            }
        }
        // The local change comes after the other station has stored its own, so this save works
        // from an outdated copy.
        k.aqui(*c);
        Mensajes::limpio();
        const int r = c->salvo();
        if (k.nombrados.isEmpty()) {
            EXPECT_EQ(r, id) << Mensajes::textos().join('|').toStdString();
        } else {
            EXPECT_EQ(r, 0);
            ASSERT_EQ(Mensajes::mostrados().size(), 1);
            // A conflict is reported as Error and not as ErrorSistema, the type shown when a
            // statement fails: nothing broke, and the user has to load the waybill again.
            EXPECT_EQ(Mensajes::mostrados().first().tipo, Mensajes::Tipo::Error);
            for (const QString& n : k.nombrados)
                EXPECT_TRUE(Mensajes::textos().first().contains(n)) << Mensajes::textos().first().toStdString() << " / " << n.toStdString();
        }
        // Each text is split at its first "=": "estado=3" checks column estado for 3, and
        // "tipo_registro=" expects an empty value.
        for (const QString& d : k.despues)
            EXPECT_EQ(valor("select " + d.section('=', 0, 0) + " from CONOCIMIENTOS" + donde).trimmed(), d.section('=', 1))
                << d.toStdString();
        EXPECT_EQ(entero("select count(*) from CONOC_PAGOS where numerado=1 and idCono=" + QString::number(id)), k.pagos_numerados);
        // a waybill deleted elsewhere gets no rows of its own back
        if (!k.otro) {
            // Writing the child lists under an id whose waybill is gone would leave rows that
            // belong to nothing.
            for (const QString& t : tablas_hijas())
                EXPECT_EQ(cuenta(t, id), 0) << t.toStdString();
        }
    }
}

// A waybill read with thousands of others (TLectorConocimientos) keeps no
// copy of what was loaded: it is not saved (it would be written whole over
// whatever another station stored) until it is loaded on its own.
TEST_P(ConocimientoTest, LaGuiaLeidaEnLoteSeCargaAntesDeGuardarse)
{
    lleno(*c, 7, "G-1", 1);
    const int id = c->salvo();
    ASSERT_GT(id, 0);
    {
        // customs' answer, stored by another station
        __conocimiento otro(db.get(), false);
        ASSERT_TRUE(otro.cargo(id));
        otro.NumeroDNA = 777001;
        // Stored through salvo_respuesta, because a plain salvo refuses a changed customs number.
        ASSERT_EQ(otro.salvo_respuesta(), id);
    }
    {
        TLectorConocimientos lector(db.get(), "manifiesto=7");
        // The reader already delivers the new customs number, so c is not outdated here. The save
        // is refused because of how the record was read, not because of a difference.
        ASSERT_TRUE(lector.siguiente(*c));
    }
    c->TelefonoCons = "098";
    Mensajes::limpio();
    EXPECT_EQ(c->salvo(), 0);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().first().contains("La guía G-1 se leyó para revisarla")) << Mensajes::textos().first().toStdString();
    // The phone from lleno is still stored, so the refusal came before anything was written.
    EXPECT_EQ(valor("select TelefonoCons from CONOCIMIENTOS where id=" + QString::number(id)), "099 123 456");
    ASSERT_TRUE(c->cargo(id));
    c->TelefonoCons = "098";
    EXPECT_EQ(c->salvo(), id);
    EXPECT_EQ(valor("select TelefonoCons from CONOCIMIENTOS where id=" + QString::number(id)), "098");
    // The customs number survives the successful save, which wrote the phone without disturbing
    // what the other station had stored.
    EXPECT_EQ(entero("select NumeroDNA from CONOCIMIENTOS where id=" + QString::number(id)), 777001);
}

// An edit does not change the customs number or the numbered mark; customs'
// answer does. After a save the copy is what was stored: saving again writes
// nothing new and finds no change of another station.
TEST_P(ConocimientoTest, ElNumeroDnaLoGuardaLaRespuesta)
{
    lleno(*c, 7, "G-1", 1);
    ASSERT_EQ(c->salvo(), 1);
    ASSERT_TRUE(c->cargo(1));
    c->NumeroDNA = 5;
    c->Numerado = false;
    Mensajes::limpio();
    // The whole save is refused, not just the two fields, and the message gives both the stored
    // value and the attempted one for each.
    EXPECT_EQ(c->salvo(), 0);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_EQ(Mensajes::textos().first(), QStringLiteral("No se guardó nada: en la guía G-1, Numerado (es 1, no 0); Número "
                                                         "DNA (es %1, no 5) lo guarda solo la respuesta de DNA, no una "
                                                         "edición.")
                                              .arg(numero_dna_de("G-1")));
    EXPECT_EQ(entero("select NumeroDNA from CONOCIMIENTOS where id=1"), numero_dna_de("G-1"));
    // The same values in the same record are accepted now, so the difference lies in the method
    // called and not in the data.
    EXPECT_EQ(c->salvo_respuesta(), 1);
    EXPECT_EQ(entero("select NumeroDNA from CONOCIMIENTOS where id=1"), 5);
    EXPECT_EQ(entero("select Numerado from CONOCIMIENTOS where id=1"), 0);
    Mensajes::limpio();
    c->TelefonoCons = "098";
    // Had the copy not been renewed by salvo_respuesta, the number 5 would look like another
    // station's change, or like an edit of the number, and this save would be refused.
    EXPECT_EQ(c->salvo(), 1);
    EXPECT_EQ(c->salvo(), 1);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(valor("select TelefonoCons from CONOCIMIENTOS where id=1"), "098");
}

} // namespace
