#include "BaseDePrueba.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"

#include <QLocale>
#include <atomic>
#include <clocale>
#include <thread>

using namespace korvanda;
using namespace korvanda::prueba;

class QndQueryTest : public BaseDePrueba {};
KORVANDA_MOTORES(QndQueryTest);

TEST_P(QndQueryTest, LeeFilasPorNombreYNulos)
{
    ejecuto("create table T (codigo integer, nombre varchar(40), valor DOUBLE PRECISION, nada varchar(10))");
    ejecuto("insert into T values (1, 'Peña', 12.5, NULL)");
    ejecuto("insert into T values (2, 'Ñandú', NULL, NULL)");
    TQndQuery q(db.get());
    q.SQL << "select * from T" << "order by codigo";
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("CODIGO").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("Nombre").AsString(), QString::fromUtf8("Peña"));
    EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 12.5);
    EXPECT_EQ(q.FieldByName("nada").AsString(), "");
    EXPECT_TRUE(q.FieldByName("nada").IsNull());
    q.Next();
    EXPECT_EQ(q.FieldByName("nombre").AsString(), QString::fromUtf8("Ñandú"));
    EXPECT_EQ(q.FieldByName("valor").AsFloat(), 0.0);
    EXPECT_EQ(q.FieldByName("valor").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("valor").AsString(), "");
    EXPECT_TRUE(q.FieldByName("valor").IsNull());
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.FieldByName("noexiste"), EDatabaseError);
    EXPECT_EQ(q.FindField("noexiste"), nullptr);
}

// A column is found by its name however the caller spells the name's string,
// whatever order the names come in row after row, and a new statement's
// columns are never answered from the one before.
TEST_P(QndQueryTest, NombresEnCualquierFormaYOrden)
{
    ejecuto("create table T (a integer, b varchar(10), c integer)");
    ejecuto("insert into T values (1, 'uno', 10)");
    ejecuto("insert into T values (2, 'dos', 20)");
    ejecuto("insert into T values (3, 'tres', 30)");
    TQndQuery q(db.get());
    q.SQL << "select a, b, c from T order by a";
    q.Open();
    char nombre[4] = "a";
    const QString b = QStringLiteral("B");
    for (int fila = 1; fila <= 3; ++fila, q.Next()) {
        ASSERT_FALSE(q.Eof());
        // the same answers in each form, and in an order that changes each row
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            const int k = (fila + vuelta) % 3;
            if (k == 0) {
                EXPECT_EQ(q.FieldByName(QLatin1String("A")).AsInteger(), fila);
                EXPECT_EQ(q.FieldByName("a").AsInteger(), fila);
                EXPECT_EQ(q.FieldByName(QStringView(u"a")).AsInteger(), fila);
            } else if (k == 1) {
                EXPECT_EQ(q.FieldByName(b).AsInteger(), 0) << "b es texto";
                EXPECT_EQ(q.FieldByName(b).AsString(), (QStringList{"uno", "dos", "tres"}[fila - 1]));
                EXPECT_EQ(q.FieldByName(QString(b)).AsString(), q.FieldByName("b").AsString());
            } else {
                EXPECT_EQ(q.FieldByName(QLatin1String("c")).AsInteger(), fila * 10);
                EXPECT_EQ(q.FindField(QLatin1String("noexiste")), nullptr);
            }
        }
        // one buffer that names another column each time
        nombre[0] = 'a';
        EXPECT_EQ(q.FieldByName(QLatin1String(nombre)).AsInteger(), fila);
        nombre[0] = 'c';
        EXPECT_EQ(q.FieldByName(QLatin1String(nombre)).AsInteger(), fila * 10);
        nombre[0] = 'x';
        EXPECT_EQ(q.FindField(QLatin1String(nombre)), nullptr);
    }
    try {
        q.FieldByName(QLatin1String("noexiste"));
        ADD_FAILURE() << "un nombre que no es columna se acepto";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains("noexiste")) << e.Message.toStdString();
    }

    // the same names, other columns
    q.Close();
    q.SQL.clear();
    q.SQL << "select c as a, a as c from T order by a";
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QLatin1String("A")).AsInteger(), 10);
    EXPECT_EQ(q.FieldByName("c").AsInteger(), 1);
    EXPECT_EQ(q.FindField(b), nullptr);
}

TEST_P(QndQueryTest, TiposDeColumna)
{
    ejecuto("create table T (c smallint, i integer, b bigint, d double precision, t varchar(10), f timestamp)");
    ejecuto("insert into T values (7, 70000, 5000000000, 2.25, '0012', '2024-02-29 13:45:10')");
    ejecuto("insert into T values (NULL, NULL, NULL, NULL, NULL, NULL)");
    TQndQuery q(db.get());
    q.SQL << "select * from T";
    q.Open();
    EXPECT_EQ(q.FieldByName("c").DataType, TFieldType::ftSmallint);
    EXPECT_EQ(q.FieldByName("i").DataType, TFieldType::ftInteger);
    EXPECT_EQ(q.FieldByName("b").DataType, TFieldType::ftLargeint);
    for (const char* n : {"c", "i", "b"})
        EXPECT_TRUE(q.FieldByName(n).es_entero()) << n;
    EXPECT_EQ(q.FieldByName("d").DataType, TFieldType::ftFloat);
    EXPECT_EQ(q.FieldByName("t").DataType, TFieldType::ftString);
    EXPECT_EQ(q.FieldByName("f").DataType, TFieldType::ftDateTime);
    EXPECT_EQ(q.FieldByName("c").AsInteger(), 7);
    EXPECT_EQ(q.FieldByName("i").AsString(), "70000");
    EXPECT_EQ(q.FieldByName("b").AsLargeInt(), 5000000000LL);
    EXPECT_EQ(q.FieldByName("d").AsString(), "2.25");
    EXPECT_EQ(q.FieldByName("t").AsInteger(), 12);
    EXPECT_EQ(q.FieldByName("f").AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
    EXPECT_EQ(q.FieldByName("f").AsString(), "29/02/2024 13:45:10");
    q.Next();
    for (int i = 0; i < q.FieldCount(); ++i) {
        EXPECT_TRUE(q.Fields(i).IsNull());
        EXPECT_EQ(q.Fields(i).AsString(), "");
        EXPECT_EQ(q.Fields(i).AsInteger(), 0);
        EXPECT_EQ(q.Fields(i).AsFloat(), 0.0);
        EXPECT_FALSE(q.Fields(i).AsDateTime().isValid());
    }
    // the maximum of an empty result reads as 0
    q.Close();
    q.SQL.clear();
    q.SQL << "select max(i) as m from T where i > 100000";
    q.Open();
    EXPECT_EQ(q.FieldByName("M").AsInteger(), 0);
}

TEST_P(QndQueryTest, TextosLargosYAcentosIdaYVuelta)
{
    ejecuto("create table T (codigo integer, nombre varchar(3000))");
    const QString largo = QString::fromUtf8("Ñandú y Peña ").repeated(200); // beyond one read buffer
    const QStringList nombres = {QString::fromUtf8("Peña"), QString::fromUtf8("Ñandú"), QStringLiteral("O'Neill"),
                                 largo.left(2600)};
    TQndQuery q(db.get());
    for (int i = 0; i < nombres.size(); ++i) {
        q.SQL.clear();
        q.SQL << QStringLiteral("insert into T values (%1, ").arg(i) + q.StrQuoted(nombres[i]) + ")";
        q.ExecSQL();
    }
    q.SQL.clear();
    q.SQL << "select codigo, nombre from T order by codigo";
    q.Open();
    for (const QString& n : nombres) {
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("nombre").AsString(), n);
        q.Next();
    }
    EXPECT_TRUE(q.Eof());
    // a text compared in SQL finds the row: the database holds the same characters
    q.Close();
    q.SQL.clear();
    q.SQL << "select codigo from T where nombre = " + q.StrQuoted(QString::fromUtf8("Ñandú"));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("codigo").AsInteger(), 1);
}

TEST_P(QndQueryTest, VariasConsultasAbiertasALaVez)
{
    ejecuto("create table A (x integer)");
    ejecuto("create table B (y varchar(5))");
    ejecuto("create table C (z integer)");
    for (int i = 1; i <= 3; ++i) {
        ejecuto(QStringLiteral("insert into A values (%1)").arg(i));
        ejecuto(QStringLiteral("insert into B values ('b%1')").arg(i));
    }
    TQndQuery a(db.get()), b(db.get()), c(db.get());
    a.SQL << "select x from A order by x";
    b.SQL << "select y from B order by y";
    a.Open();
    b.Open();
    QStringList leido;
    while (!a.Eof() && !b.Eof()) {
        leido << QString::number(a.FieldByName("x").AsInteger()) + b.FieldByName("y").AsString();
        // a statement in the middle of both readings
        c.SQL.clear();
        c.SQL << QStringLiteral("insert into C values (%1)").arg(a.FieldByName("x").AsInteger());
        c.ExecSQL();
        a.Next();
        b.Next();
    }
    EXPECT_EQ(leido, QStringList({"1b1", "2b2", "3b3"}));
    EXPECT_EQ(entero("select count(*) from C"), 3);
}

TEST_P(QndQueryTest, ResultadoVacioYSentenciaSinFilas)
{
    ejecuto("create table T (x integer)");
    TQndQuery q(db.get());
    q.SQL << "select * from T";
    q.Open();
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.Eof());
    q.Next(); // reading past the end does nothing
    EXPECT_TRUE(q.Eof());
    q.setActive(false);
    EXPECT_FALSE(q.Active());
}

TEST_P(QndQueryTest, NombreCortadoEnDbf)
{
    ejecuto("create table T (abcdefghij integer)");
    ejecuto("insert into T values (4)");
    TQndQuery q(db.get());
    q.Driver = "DBF";
    q.SQL << "select * from T";
    q.Open();
    EXPECT_EQ(q.FieldByName("ABCDEFGHIJKL").AsInteger(), 4);
    q.Driver = "";
    q.Open();
    EXPECT_EQ(q.FindField("ABCDEFGHIJKL"), nullptr);
}

// ---------------------------------------------------------------- the UPDATE guard

TEST_P(QndQueryTest, GuardaDelUpdate)
{
    ejecuto("create table T (x integer, y integer, nowhere integer)");
    ejecuto("insert into T values (1, 0, 0)");
    struct Caso {
        QStringList lineas;
        bool corre;
    };
    // the statement's words decide, wherever its lines break
    const Caso casos[] = {
        {{"update T set y = 1"}, false},
        {{"UPDATE T SET y = 1"}, false},
        {{"update T set y = 2 where x = 1"}, true},
        {{"update T set y = 3", "where x = 1"}, true},
        {{"update T set y = 4", "where 1 = 1"}, true},
        {{"", "update T set y = 5"}, false},          // a leading line break
        {{" update T set y = 6"}, false},             // a leading blank
        {{"\tUpdate\tT set y = 6"}, false},           // tabs
        {{"", "", "  update T", "set y = 6"}, false},
        {{"update T set y = 7 where", "x = 1"}, true}, // WHERE ending a line
        {{"update T set y = 8 WHERE", "", "  x = 1"}, true},
        {{"update T set y = 9\twhere\tx = 1"}, true},
        {{"", "update T set y = 10", "where x = 1"}, true},
        {{"update T set y = 11, nowhere = 1"}, false},                  // a word that holds WHERE
        {{"update T set y = 11 where nowhere = 0"}, true},
        {{"update T set y = 12 -- where x = 1"}, false},                // a comment
        {{"update T set y = 12 /* where", "x = 1 */"}, false},
        {{"update T set y = (select max(x) from T where x > 0)"}, false}, // a sub-select's WHERE
        {{"update T set y = 13 where x = (select min(x) from T)"}, true},
        {{"update T set y = 14 where x = 1; update T set y = 15"}, false}, // a second statement
        {{"select * from T where y = 13"}, true}, // not an update: runs, changes nothing
    };
    for (const Caso& c : casos) {
        Mensajes::limpio();
        const int antes = entero("select y from T");
        TQndQuery q(db.get());
        q.SQL = c.lineas;
        EXPECT_NO_THROW(q.ExecSQL()) << c.lineas.join('|').toStdString();
        const auto mostrados = Mensajes::mostrados();
        if (c.corre) {
            EXPECT_TRUE(mostrados.isEmpty()) << c.lineas.join('|').toStdString();
            if (c.lineas.join(' ').contains("update"))
                EXPECT_NE(entero("select y from T"), antes) << c.lineas.join('|').toStdString();
        } else {
            EXPECT_EQ(entero("select y from T"), antes) << c.lineas.join('|').toStdString();
            ASSERT_EQ(mostrados.size(), 1) << c.lineas.join('|').toStdString();
            EXPECT_EQ(mostrados[0].tipo, Mensajes::Tipo::ErrorSistema);
            EXPECT_TRUE(mostrados[0].texto.contains("Formulario: QndQuery"));
            EXPECT_TRUE(mostrados[0].texto.contains(QString::fromUtf8("Descripción: Falta el where en la consulta")));
            EXPECT_TRUE(mostrados[0].texto.contains("Otros Datos: " + c.lineas.join("\r\n")));
            EXPECT_FALSE(mostrados[0].texto.contains("Error: "));
        }
    }
    // a delete without a condition is not guarded
    TQndQuery q(db.get());
    q.SQL << "delete from T";
    q.ExecSQL();
    EXPECT_EQ(entero("select count(*) from T"), 0);
}

// ---------------------------------------------------------------- counting

TEST(SentenciaCuenta, Texto)
{
    struct Caso {
        QStringList lineas;
        QString esperada;
    };
    const Caso casos[] = {
        {{"select * from CONOCIMIENTOS", "where id_manifiesto = 3", "and estado<>10", "order by numero"},
         "select count(*) from CONOCIMIENTOS where id_manifiesto = 3 and estado<>10"},
        // a column ORDEN and a literal BORDER are not the ORDER BY
        {{"select ORDEN, nombre from T", "where nombre <> 'BORDER' and ORDEN > 0", "ORDER BY ORDEN"},
         "select count(*) from T where nombre <> 'BORDER' and ORDEN > 0"},
        {{"select * from T where nombre = 'x order by y'"}, "select count(*) from T where nombre = 'x order by y'"},
        {{"select a\nfrom T\nwhere a = 'it''s'", "order by a"}, "select count(*) from T where a = 'it''s'"},
        // grouping keeps the text as written: 'Ana' stays 'Ana'
        {{"select nombre, count(*) from T", "where nombre <> 'Ana'", "group by nombre", "order by nombre"},
         "select count(*) from (select nombre, count(*) from T where nombre <> 'Ana' group by nombre) as consulta"},
        {{"select distinct nombre from T order by nombre"}, "select count(distinct nombre) from T"},
        {{"select distinct nombre, x from T"}, "select count(*) from (select distinct nombre, x from T) as consulta"},
        // an ORDER BY or DISTINCT inside a sub-select is not the statement's own
        {{"select * from T where x in (select distinct x from U order by x)"},
         "select count(*) from T where x in (select distinct x from U order by x)"},
        {{"select x from T union select x from U order by 1"},
         "select count(*) from (select x from T union select x from U) as consulta"},
    };
    for (const Caso& c : casos) {
        QString texto;
        for (const QString& l : c.lineas)
            texto += l + "\r\n";
        EXPECT_EQ(TQndQuery::sentencia_cuenta(texto), c.esperada) << c.lineas.join('|').toStdString();
    }
}

TEST_P(QndQueryTest, RecordCount)
{
    ejecuto("create table T (x integer, nombre varchar(20), ORDEN integer)");
    ejecuto("create table U (x integer)");
    const char* filas[] = {"(1, 'Ana', 1)", "(2, 'ANA', 2)", "(3, 'BORDER', 3)", "(4, 'Ana', 4)", "(5, 'Luis', 5)"};
    for (const char* f : filas)
        ejecuto(QStringLiteral("insert into T values ") + f);
    ejecuto("insert into U values (2)");
    ejecuto("insert into U values (9)");
    struct Caso {
        QStringList lineas;
        int filas;
    };
    const Caso casos[] = {
        {{"select * from T", "order by x"}, 5},
        {{"select ORDEN from T where nombre <> 'BORDER'", "order by ORDEN"}, 4},
        {{"select nombre from T where nombre = 'Ana'"}, 2},
        // upper-cased, 'Luis' would find nothing and the count would be 1
        {{"select nombre, count(*) as n from T", "where nombre = 'Luis' or x = 1", "group by nombre", "order by nombre"},
         2},
        {{"select distinct nombre from T"}, 4},
        {{"select distinct nombre, x from T"}, 5},
        {{"select * from T where x in (select distinct x from U)"}, 1},
        {{"select x from T union select x from U order by 1"}, 6},
        {{"select * from T where x > 100"}, 0},
    };
    for (const Caso& c : casos) {
        TQndQuery q(db.get());
        q.SQL = c.lineas;
        q.Open();
        int leidas = 0;
        for (; !q.Eof(); q.Next())
            ++leidas;
        EXPECT_EQ(leidas, c.filas) << c.lineas.join('|').toStdString();
        EXPECT_EQ(q.RecordCount(), c.filas) << c.lineas.join('|').toStdString();
    }
}

// ---------------------------------------------------------------- literals

// The user's locale writes decimal commas; none may reach SQL.
class LocaleUruguayo {
public:
    LocaleUruguayo()
    {
        anterior_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Uruguay));
        hay_c_ = std::setlocale(LC_ALL, "es_UY.UTF-8") != nullptr;
    }
    ~LocaleUruguayo()
    {
        QLocale::setDefault(anterior_);
        std::setlocale(LC_ALL, "");
        fijo_formatos_proceso();
    }
    bool hay_locale_c() const { return hay_c_; }

private:
    QLocale anterior_;
    bool hay_c_ = false;
};

TEST(Literales, NumerosYTextos)
{
    LocaleUruguayo uy;
    ASSERT_TRUE(uy.hay_locale_c()) << "falta el locale es_UY.UTF-8";
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    char prueba[16];
    std::snprintf(prueba, sizeof prueba, "%.1f", 0.5);
    ASSERT_STREQ(prueba, "0,5"); // the C library writes commas now

    struct Caso {
        double valor;
        const char* texto;
    };
    for (const Caso& c : {Caso{12.5, "12.500000"}, Caso{0.5, "0.500000"}, Caso{-3, "-3.000000"},
                          Caso{1.23456789, "1.234568"}, Caso{1234567.25, "1234567.250000"}, Caso{0, "0.000000"},
                          Caso{-0.0000001, "0.000000"}, Caso{-0.0, "0.000000"}, Caso{-0.0000006, "-0.000001"}})
        EXPECT_EQ(TQndQuery::FloatToStr(c.valor), QString::fromLatin1(c.texto)) << c.valor;

    TQndQuery q(nullptr);
    EXPECT_EQ(q.StrQuoted("O'Neill"), "'O''Neill'");
    EXPECT_EQ(q.StrQuoted(""), "''");
    EXPECT_EQ(q.StrQuoted("''"), "''''''");
    q.Driver = "ACCESS";
    EXPECT_EQ(q.StrQuoted(""), "' '");
    EXPECT_EQ(q.DoubleDef(), "DOUBLE");
    for (const char* d : {"SQLITE", "POSTGRESQL", "SQLSERVER", ""}) {
        q.Driver = d;
        EXPECT_EQ(q.DoubleDef(), "DOUBLE PRECISION") << d;
    }
}

TEST(Literales, FechasPorDialecto)
{
    LocaleUruguayo uy;
    const QDateTime mediodia(QDate(2024, 3, 5), QTime(12, 0, 0));
    const QDateTime medianoche(QDate(2024, 3, 5), QTime(0, 0, 0));
    const QDateTime tarde(QDate(2024, 3, 5), QTime(17, 4, 9));
    struct Caso {
        const char* dialecto;
        QDateTime f;
        const char* literal;
    };
    const Caso casos[] = {
        {"SQLSERVER", mediodia, "'03/05/2024 12:00:00'"},
        {"SQLSERVER", medianoche, "'03/05/2024'"},
        {"INTERBASE", tarde, "'03/05/2024 17:04:09'"},
        {"INTERBASE", medianoche, "'03/05/2024'"},
        {"ACCESS", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), "36526.0000000000"},
        {"ACCESS", QDateTime(QDate(2000, 1, 1), QTime(18, 0)), "36526.7500000000"},
        {"SYBASE", medianoche, "'2024-03-05 00:00:00'"},
        {"MYSQL", tarde, "'2024-03-05 17:04:09'"},
        {"ORACLE", tarde, "'05/03/24 17:04:09'"},
        {"ORACLE", medianoche, "'05/03/24'"},
        {"SQLITE", medianoche, "'2024-03-05 00:00:00'"},
        {"SQLITE", tarde, "'2024-03-05 17:04:09'"},
        {"POSTGRESQL", medianoche, "'2024-03-05 00:00:00'"},
        {"POSTGRESQL", tarde, "'2024-03-05 17:04:09'"},
        {"SQLITE", QDateTime(), "'1899-12-30 00:00:00'"}, // the empty date
        {"ACCESS", QDateTime(), "0.0000000000"},
        {"DBF", tarde, ""},
        {"", tarde, ""},
    };
    TQndQuery q(nullptr);
    for (const Caso& c : casos) {
        q.Driver = c.dialecto;
        EXPECT_EQ(q.fecha_sql(c.f), QString::fromLatin1(c.literal)) << c.dialecto;
    }
    q.Driver = "POSTGRESQL";
    EXPECT_EQ(q.fecha_sql(QDate(2024, 2, 29)), "'2024-02-29 00:00:00'");
}

TEST(Literales, FechaDeTextoYYYYMMDD)
{
    EXPECT_EQ(TQndQuery::strYYYYMMDDtodate("20240229"), QDate(2024, 2, 29));
    EXPECT_EQ(TQndQuery::strYYYYMMDDtodate("19991231"), QDate(1999, 12, 31));
    for (const char* malo : {"", "2024", "20230229", "20241301", "2024AB01", "abcdefgh"})
        EXPECT_FALSE(TQndQuery::strYYYYMMDDtodate(malo).isValid()) << malo;
}

// Literals written under the user's locale reach the database as written.
TEST_P(QndQueryTest, LiteralesIdaYVuelta)
{
    ejecuto("create table T (importe double precision, fecha timestamp, nombre varchar(20))");
    TQndQuery q(db.get());
    {
        LocaleUruguayo uy;
        q.SQL << "insert into T values (" + TQndQuery::FloatToStr(1234.5678) + ", "
                + q.fecha_sql(QDateTime(QDate(2024, 2, 29), QTime(8, 30))) + ", " + q.StrQuoted("Peña's") + ")";
    }
    q.ExecSQL();
    q.SQL.clear();
    q.SQL << "select * from T";
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName("importe").AsFloat(), 1234.5678);
    EXPECT_EQ(q.FieldByName("fecha").AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 30)));
    EXPECT_EQ(q.FieldByName("nombre").AsString(), QString::fromUtf8("Peña's"));
}

// A write that gives back what it wrote, and finds no row: an empty result,
// on both engines (ODBC ends it with no cursor at all), and the connection
// goes on.
TEST_P(QndQueryTest, UnaEscrituraQueDevuelveFilasYNoEncuentraNingunaDaUnResultadoVacio)
{
    ejecuto("create table R (codigo integer, nombre varchar(10))");
    ejecuto("insert into R values (1, 'uno')");
    TQndQuery q(db.get());
    for (const char* sql : {"update R set nombre='otro' where codigo=9 returning codigo, nombre",
                            "delete from R where codigo=9 returning codigo",
                            "insert into R select codigo, nombre from R where codigo=9 returning codigo"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(abro_consulta(q, {QString::fromLatin1(sql)}));
        q.Close();
    }
    ASSERT_TRUE(abro_consulta(q, {"update R set nombre='uno bis' where codigo=1 returning nombre"}));
    EXPECT_EQ(q.Fields(0).AsString(), "uno bis");
    q.Close();
    EXPECT_EQ(entero("select count(*) from R"), 1);
}

// A statement that comes again in the same shape (on a server, run from its
// second time as the statement prepared for the shape) stores and finds the
// same as the first time, written as it stands: each literal read as the
// same type, a decimal into a text column, a whole number past 32 bits, a
// date in a string, a literal in arithmetic.
TEST_P(QndQueryTest, UnaSentenciaRepetidaHaceLoMismoQueLaPrimeraVez)
{
    ejecuto("create table V (n integer, texto varchar(20), real double precision, grande bigint, fecha timestamp, "
            "mitad double precision)");
    TQndQuery q(db.get());
    for (int n = 1; n <= 3; ++n) {
        q.SQL.clear();
        q.SQL << QStringLiteral("insert into V (n, texto, real, grande, fecha) values (%1, 10.500000, 7, "
                                "5000000000, '2026-12-14 08:30:00')")
                     .arg(n);
        q.ExecSQL();
        q.SQL.clear();
        q.SQL << QStringLiteral("update V set mitad = n * 0.5 + 1, texto = texto || 'O''Hara' where n = %1").arg(n);
        q.ExecSQL();
    }
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(abro_consulta(q, {QStringLiteral("select * from V where n = %1").arg(n)}));
        EXPECT_TRUE(q.FieldByName("texto").AsString().endsWith("O'Hara")) << q.FieldByName("texto").AsString().toStdString();
        EXPECT_DOUBLE_EQ(q.FieldByName("real").AsFloat(), 7);
        EXPECT_EQ(q.FieldByName("grande").AsString(), "5000000000");
        EXPECT_EQ(q.FieldByName("fecha").AsDateTime(), QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
        EXPECT_DOUBLE_EQ(q.FieldByName("mitad").AsFloat(), n * 0.5 + 1);
        q.Close();
    }
    // every row as the first: the text column got the decimal as written
    EXPECT_EQ(entero("select count(distinct texto) from V"), 1);
    if (es_postgres())
        EXPECT_EQ(valor("select texto from V where n = 3"), "10.500000O'Hara");
    for (int vez = 0; vez < 3; ++vez)
        EXPECT_EQ(entero(QStringLiteral("select count(*) from V where texto like '10.5%' and grande > 4000000000")), 3);
}

// A prepared SELECT * whose table another station changed (a column added at
// its start): the server refuses it, and the statement is sent again as
// written, in the transaction it was in, which goes on and stores.
TEST_P(QndQueryTest, UnaConsultaRepetidaSigueTrasCambiarSuTabla)
{
    if (!es_postgres())
        GTEST_SKIP() << "la consulta preparada en el servidor";
    ejecuto("create table T (codigo integer, nombre varchar(10))");
    ejecuto("insert into T values (1, 'uno')");
    TQndQuery q(db.get());
    for (int vez = 0; vez < 3; ++vez) {
        ASSERT_TRUE(abro_consulta(q, {"select * from T where codigo = 1"}));
        EXPECT_EQ(q.FieldByName("nombre").AsString(), "uno");
        q.Close();
    }
    otro_puesto("alter table T add column extra integer; update T set extra = 7 where codigo = 1");
    {
        TTransaccion t(db.get());
        ejecuto("insert into T values (2, 'dos', 8)");
        ASSERT_TRUE(abro_consulta(q, {"select * from T where codigo = 1"}));
        EXPECT_EQ(q.FieldByName("extra").AsInteger(), 7);
        q.Close();
        t.commit();
    }
    EXPECT_EQ(entero("select count(*) from T"), 2);
    ASSERT_TRUE(abro_consulta(q, {"select * from T where codigo = 2"}));
    EXPECT_EQ(q.FieldByName("extra").AsInteger(), 8);
}

// A shape the server will not prepare (a value whose type nothing around it
// says) is sent as written every time, and the transaction it came in goes
// on and stores what came before it.
TEST_P(QndQueryTest, UnaSentenciaQueElServidorNoPreparaSeEnviaComoEsta)
{
    ejecuto("create table T (codigo integer)");
    TTransaccion t(db.get());
    for (int vez = 1; vez <= 3; ++vez) {
        ejecuto(QStringLiteral("insert into T values (%1)").arg(vez));
        EXPECT_EQ(entero(QStringLiteral("select count(*) from T where 'x' is not null and codigo <= %1").arg(vez)), vez);
    }
    t.commit();
    EXPECT_EQ(entero("select count(*) from T"), 3);
}

// ---------------------------------------------------------------- next keys

TEST_P(QndQueryTest, ProximoCodigo)
{
    ejecuto("create table K (codigo integer not null, nombre varchar(10))");
    ejecuto("create unique index KPX on K (codigo)");
    TQndQuery q(db.get());
    EXPECT_EQ(q.ProximoCodigo("K", 0, "codigo"), 1);
    EXPECT_EQ(entero("select count(*) from K where codigo = 1"), 1);
    EXPECT_EQ(q.ProximoCodigo("K", 0, "codigo"), 2);
    ejecuto("insert into K values (10, 'x')");
    EXPECT_EQ(q.ProximoCodigo("K", 0, "CODIGO"), 11);
    EXPECT_EQ(entero("select count(*) from K"), 4);
    // the count goes on from the highest key, not from the last one drawn
    EXPECT_EQ(q.ProximoCodigo("K", 0, "codigo"), 12);

    // a missing table or column gives 0 and shows nothing
    Mensajes::limpio();
    EXPECT_EQ(q.ProximoCodigo("NOEXISTE", 0, "codigo"), 0);
    EXPECT_EQ(q.ProximoCodigo("K", 0, "noexiste"), 0);
    EXPECT_TRUE(Mensajes::mostrados().isEmpty());
}

TEST_P(QndQueryTest, ProximoCodigoQueNoPuedeInsertar)
{
    // every insert of a bare key fails on the other column: the attempts end
    ejecuto("create table K (codigo integer not null, nombre varchar(10) not null)");
    ejecuto("create unique index KPX on K (codigo)");
    TQndQuery q(db.get());
    EXPECT_EQ(q.ProximoCodigo("K", 0, "codigo"), 0);
    EXPECT_EQ(entero("select count(*) from K"), 0);
    // so does a failure that is not about keys at all
    ejecuto("create table V (codigo varchar(1))");
    ejecuto("insert into V values ('9')");
    EXPECT_EQ(q.ProximoCodigo("V", 0, "codigo"), es_postgres() ? 0 : 10);
}

// Another office reserves the candidate between our read of the maximum and
// our insert: the key after it is reserved instead.
TEST_P(QndQueryTest, ProximoCodigoTomadoPorOtraConexion)
{
    ejecuto("create table K (codigo integer not null)");
    ejecuto("create unique index KPX on K (codigo)");
    auto otra = otra_conexion();
    otra->begin();
    {
        TQndQuery o(otra.get());
        o.SQL << "insert into K (codigo) values (1)";
        o.ExecSQL();
    }
    auto vigia = es_postgres() ? otra_conexion() : nullptr;
    std::thread termina([&] {
        if (vigia) {
            // commit only once our insert waits on the other's key
            TQndQuery espera(vigia.get());
            espera.SQL << "select count(*) as n from pg_locks where not granted";
            for (int i = 0; i < 20000; ++i) {
                espera.Open();
                if (espera.FieldByName("n").AsInteger() > 0)
                    break;
                espera.Close();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        otra->commit();
    });
    TQndQuery q(db.get());
    const int codigo = q.ProximoCodigo("K", 0, "codigo");
    termina.join();
    EXPECT_EQ(codigo, 2);
    EXPECT_EQ(entero("select count(*) from K"), 2);
    EXPECT_EQ(entero("select max(codigo) from K"), 2);
}

// A key drawn inside a save that is then undone leaves no row behind, and
// the next draw never repeats a key that is stored.
TEST_P(QndQueryTest, ProximoCodigoDentroDeUnGuardadoDeshecho)
{
    ejecuto("create table K (codigo integer not null, nombre varchar(10))");
    ejecuto("create unique index KPX on K (codigo)");
    TQndQuery q(db.get());
    EXPECT_EQ(q.ProximoCodigo("K", 0, "codigo"), 1);
    int deshecho = 0;
    {
        TTransaccion t(db.get());
        deshecho = q.ProximoCodigo("K", 0, "codigo");
        EXPECT_EQ(deshecho, 2);
        // the transaction is rolled back on leaving
    }
    EXPECT_EQ(entero("select count(*) from K"), 1);
    const int siguiente = q.ProximoCodigo("K", 0, "codigo");
    EXPECT_GE(siguiente, 2) << "una clave guardada no se repite";
    EXPECT_EQ(entero("select count(*) from K"), 2);
    EXPECT_EQ(entero("select count(distinct codigo) from K"), 2);
}

// Another station's save still open does not hold this station's draw: each
// gets its own key at once, and both are stored when both commit.
TEST_P(QndQueryTest, ProximoCodigoNoEsperaElGuardadoDeOtraEstacion)
{
    if (!es_postgres())
        GTEST_SKIP() << "un solo escritor a la vez: solo en el servidor";
    ejecuto("create table K (codigo integer not null, nombre varchar(10))");
    ejecuto("create unique index KPX on K (codigo)");
    TQndQuery q(db.get());
    EXPECT_EQ(q.ProximoCodigo("K", 0, "codigo"), 1);
    auto otra = otra_conexion();
    // a wait would end in an error here instead of hanging the test
    {
        TQndQuery espera(otra.get());
        espera.SQL << "set lock_timeout = '3s'";
        espera.ExecSQL();
    }
    db->begin();
    const int mia = q.ProximoCodigo("K", 0, "codigo");
    TQndQuery o(otra.get());
    otra->begin();
    const int suya = o.ProximoCodigo("K", 0, "codigo");
    otra->commit();
    db->commit();
    EXPECT_GT(mia, 1);
    EXPECT_GT(suya, 1);
    EXPECT_NE(mia, suya);
    EXPECT_EQ(entero("select count(distinct codigo) from K"), 3);
}

// ---------------------------------------------------------------- widening columns

TEST_P(QndQueryTest, AmplioColumna)
{
    ejecuto("create table T (c varchar(5))");
    TQndQuery q(db.get());
    Mensajes::limpio();
    EXPECT_TRUE(amplio_columna("T", "c", 20, &q));
    EXPECT_TRUE(Mensajes::mostrados().isEmpty());
    // the wider text now fits (PostgreSQL refuses it otherwise)
    ejecuto("insert into T values ('quince caracter')");
    EXPECT_EQ(valor("select c from T"), "quince caracter");

    // a failing statement is shown and answers false
    if (es_postgres()) {
        EXPECT_FALSE(amplio_columna("NOEXISTE", "c", 20, &q));
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::Error);
    }
}

TEST(AmplioColumna, SentenciaPorDialecto)
{
    Mensajes::limpio();
    TQndQuery q(nullptr);
    // a dialect without its own statement runs nothing and says nothing
    for (const char* d : {"ORACLE", "SYBASE", "DBF", ""}) {
        q.Driver = d;
        EXPECT_FALSE(amplio_columna("T", "c", 20, &q)) << d;
    }
    q.Driver = "SQLITE"; // SQLite keeps any length: nothing to run
    EXPECT_TRUE(amplio_columna("T", "c", 20, &q));
    EXPECT_TRUE(Mensajes::mostrados().isEmpty());
    // the others build their statement (which fails here: there is no connection)
    struct Caso {
        const char* dialecto;
        const char* sentencia;
    };
    for (const Caso& c : {Caso{"SQLSERVER", "ALTER TABLE T ALTER COLUMN c varchar(20)"},
                          Caso{"ACCESS", "ALTER TABLE T ALTER COLUMN c varchar(20)"},
                          Caso{"MYSQL", "ALTER TABLE T MODIFY c varchar(20)"},
                          Caso{"INTERBASE", "ALTER TABLE T ALTER c type varchar(20)"},
                          Caso{"POSTGRESQL", "ALTER TABLE T ALTER COLUMN c TYPE varchar(20)"}}) {
        q.Driver = c.dialecto;
        Mensajes::limpio();
        EXPECT_FALSE(amplio_columna("T", "c", 20, &q));
        EXPECT_EQ(q.SQL, QStringList{QString::fromLatin1(c.sentencia)}) << c.dialecto;
        EXPECT_EQ(Mensajes::mostrados().size(), 1) << c.dialecto;
    }
}
