// Texts as a paste or an import may bring them (a NUL, half a character,
// ten thousand characters) through a waybill, a client, a manifest and the
// searches on both engines: no statement is cut, nothing is thrown to the
// caller, and a cut to a column's width is noted for the run that made it.

#include "AnchosColumnas.h"
#include "DBobj.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "cou_adeudos.h"
#include "cou_cliente.h"
#include "cou_manifiesto.h"
#include "test_conocimiento_comun.h"

#include <QComboBox>
#include <QFile>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

const QChar kNul(0);

// "AB" NUL "CD", an unpaired high surrogate and a real pair (U+1F600).
QString con_nul(const QString& base)
{
    return base.left(2) + kNul + base.mid(2) + QChar(0xD83D) + QStringLiteral("x") + QString::fromUcs4(U"\U0001F600");
}
QString sin_nul(const QString& base)
{
    return base + QStringLiteral("x") + QString::fromUcs4(U"\U0001F600");
}

class TextosHostiles : public PruebaConocimiento {};
KORVANDA_MOTORES(TextosHostiles);

} // namespace

TEST(TextoAlmacenable, QuitaLoQueNingunMotorGuarda)
{
    const struct {
        QString entra, sale;
    } casos[] = {
        {QStringLiteral("normal"), QStringLiteral("normal")},
        {QString(), QString()},
        {QStringLiteral("a") + kNul + QStringLiteral("b"), QStringLiteral("ab")},
        {QString(3, kNul), QString()},
        {QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b"), QStringLiteral("ab")}, // a lone low half
        {QStringLiteral("a") + QChar(0xD800), QStringLiteral("a")},                       // a high half at the end
        {QString::fromUcs4(U"\U0001F600 ñ"), QString::fromUcs4(U"\U0001F600 ñ")},          // a whole pair stays
    };
    for (const auto& c : casos)
        EXPECT_EQ(texto_almacenable(c.entra), c.sale) << c.entra.toStdString();

    TQndQuery q(nullptr);
    EXPECT_EQ(q.StrQuoted(QStringLiteral("O'") + kNul + QStringLiteral("Hara")), "'O''Hara'");
    EXPECT_EQ(texto_sql(QStringLiteral("a") + kNul + QStringLiteral("b"), false, false), "'ab'");
    // LIKE wildcards typed by the user match only themselves
    EXPECT_EQ(q.StrLikeContiene(QStringLiteral("5%_\\")), QStringLiteral("'%5\\%\\_\\\\%' ESCAPE '\\'"));
}

TEST_P(TextosHostiles, UnaGuiaConNulYTextosLargosSeGuardaEntera)
{
    lleno(*c, 7, QStringLiteral("G-NUL"), 1);
    c->NombreCons = con_nul(QStringLiteral("ABCD"));
    c->observacion = QString(10000, QLatin1Char('o'));
    c->DireccionConsig = QString(10000, QLatin1Char('d')) + kNul;
    // a list row is bound, not written as a literal, on SQLite: stored alike
    c->mercaderias->get_item(0)->descripcion = con_nul(QStringLiteral("Caja"));
    TAnotoRecortes anotador;
    const int id = c->salvo();
    ASSERT_GT(id, 0) << Mensajes::textos().join("|").toStdString();
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();

    __conocimiento leida(db.get(), true);
    ASSERT_TRUE(leida.cargo(id));
    EXPECT_EQ(leida.NombreCons, sin_nul(QStringLiteral("ABCD")));
    // the columns' widths hold, and every child row is there
    EXPECT_LT(leida.observacion.size(), 10000);
    EXPECT_TRUE(QString(10000, QLatin1Char('o')).startsWith(leida.observacion));
    EXPECT_EQ(leida.mercaderias->count(), 1);
    EXPECT_EQ(leida.mercaderias->get_item(0)->descripcion, sin_nul(QStringLiteral("Caja")));
    EXPECT_EQ(leida.NumeroDNA, numero_dna_de(QStringLiteral("G-NUL")));
    // what was stored is what the copy holds: saved again, it is no one else's change
    leida.NombreCons = QStringLiteral("Otro");
    EXPECT_EQ(leida.salvo(), id) << Mensajes::textos().join("|").toStdString();

    // what was cut is noted, with its column and length
    const QList<TRecorte> cortes = anotador.tomo();
    QStringList columnas;
    for (const TRecorte& r : cortes) {
        columnas << r.columna.toLower();
        EXPECT_GT(r.largo, r.ancho);
        EXPECT_EQ(r.tabla, "CONOCIMIENTOS");
    }
    EXPECT_TRUE(columnas.contains("observacion")) << columnas.join(",").toStdString();
    EXPECT_TRUE(columnas.contains("direccionconsig")) << columnas.join(",").toStdString();
    const auto direccion = std::find_if(cortes.begin(), cortes.end(),
                                        [](const TRecorte& r) { return r.columna.toLower() == "direccionconsig"; });
    ASSERT_NE(direccion, cortes.end());
    EXPECT_EQ(direccion->largo, 10001);
    EXPECT_TRUE(anotador.tomo().isEmpty());
}

TEST_P(TextosHostiles, LasBusquedasConNulOTextosLargosNoLanzan)
{
    lleno(*c, 7, QStringLiteral("G-100"), 0);
    const int id = c->salvo();
    ASSERT_GT(id, 0);
    const QString largo(10000, QLatin1Char('9'));
    for (const QString& buscado : {QStringLiteral("G-") + kNul + QStringLiteral("100"), largo, con_nul(largo)}) {
        Mensajes::limpio();
        int encontrada = -1, existe = -1;
        EXPECT_NO_THROW(encontrada = c->doy_id_conoc_busqueda(7, buscado));
        EXPECT_NO_THROW(existe = c->existe_conocimiento(buscado, 7, 0));
        if (buscado.startsWith(QStringLiteral("G-"))) {
            // the NUL is dropped: the waybill is found as typed without it
            EXPECT_EQ(encontrada, id);
            EXPECT_EQ(existe, id);
        } else {
            EXPECT_EQ(encontrada, 0);
            EXPECT_EQ(existe, 0);
        }
        __manifiesto m;
        bool hay = true;
        EXPECT_NO_THROW(hay = m.existe_manifiesto(buscado, QDate(2024, 1, 2), 0, 0));
        EXPECT_FALSE(hay);
        __cliente cli(db.get());
        QList<TFilaCliente> filas;
        EXPECT_NO_THROW(filas = cli.leo_lista(buscado, buscado, 0));
        EXPECT_TRUE(filas.isEmpty());
        EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    }
}

TEST_P(TextosHostiles, UnaBusquedaQueElMotorRechazaAvisaYNoLanza)
{
    // the table gone: the engine refuses every look-up; the caller gets its
    // usual "none" and the user the "Error de sistema" window, but for the
    // look-up that keeps a waybill number from being taken twice, which
    // raises: "none" would let the repeated number through
    ejecuto(QStringLiteral("drop table CONOCIMIENTOS"));
    ejecuto(QStringLiteral("drop table MANIFIESTOS"));
    ejecuto(QStringLiteral("drop table CLIENTES"));
    Mensajes::limpio();
    int r = -1;
    EXPECT_NO_THROW(r = c->doy_id_conoc_busqueda(7, QStringLiteral("G")));
    EXPECT_EQ(r, 0);
    EXPECT_THROW(c->existe_conocimiento(QStringLiteral("G"), 7, 0), EDatabaseError);
    __manifiesto m;
    bool hay = true;
    EXPECT_NO_THROW(hay = m.existe_manifiesto(QStringLiteral("M"), QDate(2024, 1, 2), 0, 0));
    EXPECT_FALSE(hay);
    __cliente cli(db.get());
    QList<TFilaCliente> filas;
    EXPECT_NO_THROW(filas = cli.leo_lista(QStringLiteral("A"), QString(), 0));
    EXPECT_TRUE(filas.isEmpty());
    int sistema = 0;
    for (const Mensajes::Mostrado& x : Mensajes::mostrados())
        sistema += x.tipo == Mensajes::Tipo::ErrorSistema;
    EXPECT_EQ(sistema, 3);
}

TEST_P(TextosHostiles, UnClienteConNulYTextosLargosSeGuarda)
{
    __cliente cli(db.get());
    cli.inicializo();
    cli.nombre = con_nul(QStringLiteral("PEREZ"));
    cli.direccion = QString(10000, QLatin1Char('d'));
    cli.nro_doc = QStringLiteral("1234") + kNul + QStringLiteral("5678");
    cli.tipo_doc = 2;
    cli.telefono = QString(10000, QLatin1Char('7'));
    TAnotoRecortes anotador;
    EXPECT_NO_THROW(cli.salvo());
    ASSERT_GT(cli.id, 0);
    __cliente leido(db.get());
    ASSERT_TRUE(leido.cargo(cli.id));
    EXPECT_EQ(leido.nombre, sin_nul(QStringLiteral("PEREZ")));
    EXPECT_EQ(leido.nro_doc, "12345678");
    EXPECT_EQ(leido.direccion, QString(250, QLatin1Char('d')));
    EXPECT_FALSE(anotador.tomo().isEmpty());
    // and found by what it holds
    const QList<TFilaCliente> filas = leido.leo_lista(QStringLiteral("PE") + kNul + QStringLiteral("REZ"), QString(), 0);
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas.at(0).codigo, cli.id);
}

// "%", "_" and "\" typed in a search stand for themselves, on both engines:
// the waybill search, the clients' list, the flights' combo (which looks at
// the start of the number) and the export declarations' list.
TEST_P(TextosHostiles, LasBusquedasTomanLoEscritoLetraPorLetra)
{
    lleno(*c, 7, QStringLiteral("GX1"), 0);
    const int gx = c->salvo();
    lleno(*c, 7, QStringLiteral("G_1"), 0);
    const int g_ = c->salvo();
    lleno(*c, 7, QStringLiteral("G\\1"), 0);
    const int gb = c->salvo();
    ASSERT_GT(gx, 0);
    ASSERT_GT(g_, 0);
    ASSERT_GT(gb, 0);
    EXPECT_EQ(c->doy_id_conoc_busqueda(7, QStringLiteral("_")), g_);
    EXPECT_EQ(c->doy_id_conoc_busqueda(7, QStringLiteral("\\")), gb);
    EXPECT_EQ(c->doy_id_conoc_busqueda(7, QStringLiteral("%")), 0);
    EXPECT_EQ(c->doy_id_conoc_busqueda(7, QStringLiteral("X1")), gx);

    __cliente cli(db.get());
    for (const auto& [nombre, documento] : {std::pair{"PEXREZ", "1x2"}, std::pair{"PE%REZ", "1_2"}, std::pair{"PE\\REZ", "1\\2"}}) {
        cli.inicializo();
        cli.nombre = QString::fromLatin1(nombre);
        cli.direccion = QStringLiteral("D");
        cli.nro_doc = QString::fromLatin1(documento);
        cli.tipo_doc = 2;
        cli.salvo();
    }
    auto nombres = [&](const QString& nombre, const QString& documento) {
        QStringList r;
        for (const TFilaCliente& f : cli.leo_lista(nombre, documento, 0))
            r << f.nombre;
        return r;
    };
    EXPECT_EQ(nombres(QStringLiteral("E%R"), QString()), QStringList{"PE%REZ"});
    EXPECT_EQ(nombres(QStringLiteral("E_R"), QString()), QStringList());
    EXPECT_EQ(nombres(QStringLiteral("E\\R"), QString()), QStringList{"PE\\REZ"});
    EXPECT_EQ(nombres(QString(), QStringLiteral("1_")), QStringList{"PE%REZ"});
    EXPECT_EQ(nombres(QString(), QStringLiteral("%")), QStringList());
    EXPECT_EQ(nombres(QStringLiteral("PE"), QString()).size(), 3);

    for (const char* vuelo : {"AB%1", "ABX1", "XAB%"})
        ejecuto(QStringLiteral("insert into MANIFIESTOSDECLARADOS (numero,partida,destino,tipo) values ('%1','A','B',0)")
                    .arg(QLatin1String(vuelo)));
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("AB%"));
    __manifiesto m;
    m.cargo_combo_vuelos(&combo, 0);
    QStringList vuelos;
    for (int i = 0; i < combo.count(); ++i)
        vuelos << combo.itemText(i);
    EXPECT_EQ(vuelos, QStringList{"AB%1"});
}

// An owed number's date and time come from whoever recorded it (an answer, a
// file): stored cut to their eight characters, which PostgreSQL would refuse
// whole, and the number is not lost.
TEST_P(TextosHostiles, LaFechaYLaHoraDeUnAdeudoVanASusColumnas)
{
    TAdeudo a;
    a.tipo = TTipoAdeudo::guia;
    a.documento = 31;
    a.idTransaccion = QStringLiteral("AB120000000077");
    a.numero = QStringLiteral("3131");
    a.referencia = QStringLiteral("G-31");
    a.fecha = QStringLiteral("20260115") + QString(1000, QLatin1Char('9'));
    a.hora = QStringLiteral("10:11:12.345678+03:00");
    QFile::remove(archivo_adeudos());
    Mensajes::limpio();
    EXPECT_EQ(anoto_adeudo(a), TDestinoAdeudo::base) << Mensajes::textos().join("|").toStdString();
    const std::optional<TAdeudo> leido = doy_adeudo(TTipoAdeudo::guia, 31);
    ASSERT_TRUE(leido.has_value());
    EXPECT_FALSE(leido->en_archivo);
    EXPECT_EQ(leido->numero, QStringLiteral("3131"));
    EXPECT_EQ(leido->fecha, QStringLiteral("20260115"));
    EXPECT_EQ(leido->hora, QStringLiteral("10:11:12"));
    EXPECT_FALSE(QFile::exists(archivo_adeudos()));
}
