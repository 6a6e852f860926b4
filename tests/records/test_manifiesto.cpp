/*
 * Runs manifest records, their waybills, the error logs and the message numbering against a
 * database, and checks both what the objects answer and what the tables hold. Most tests store
 * manifests with nuevo_manifiesto and put waybills under them with guia, which writes the row by
 * plain SQL so that a test can pick its id, state and customs number. The two tests of the waybill
 * send list save through __conocimiento instead, and first publish the catalogues and the shared
 * waybill as globals. Several expectations count on a fresh database, where the first manifest
 * gets id 1 and tables hold just the rows of the test.
 */
#include "BaseDePrueba.h"
#include "Mensajes.h"
#include "cou_errores.h"
#include "cou_manifiesto.h"
#include "cou_numeracion.h"
#include "ListViewEx.h"
#include "cou_configuracion.h"
#include "ob_errores_dna.h"
#include "ayuda_registros.h"
#include "cg_operaciones.h"
#include "cou_tipo_envio.h"
#include "ob_dex.h"
#include "tablas_prueba.h"
#include "test_conocimiento_comun.h"

#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

class ManifiestoTest : public PruebaBaseNueva {
protected:
    // The id comes from salvo, which fills it in on a new record; tests pass it on to guia to tie
    // waybills to the manifest.
    int nuevo_manifiesto(const QString& numero, const QDate& fecha, int tipo, bool numerado = false)
    {
        __manifiesto m;
        m.numero_manif = numero;
        m.arribo = fecha;
        m.tipo_manif = tipo;
        m.numerado = numerado;
        m.salvo();
        return m.id;
    }

    // `numerodna` -1: a customs number of its own, 75 + id (the database
    // refuses one another waybill of the manifest holds)
    void guia(int id, const QString& numero, int manifiesto, int estado, int numerodna = -1)
    {
        // Just a negative value is replaced, so guia(2, ...) gets 77 while an explicit 0 stays 0
        // and makes an unnumbered waybill.
        if (numerodna < 0)
            numerodna = 75 + id;
        // The numerado flag is derived from numerodna, so the two columns agree: 77 stores 1, and
        // 0 stores 0.
        ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id, numero, manifiesto, estado, numerado, numerodna) "
                               "values (%1, '%2', %3, %4, %5, %6)")
                    .arg(id)
                    .arg(numero)
                    .arg(manifiesto)
                    .arg(estado)
                    .arg(numerodna > 0 ? 1 : 0)
                    .arg(numerodna));
    }
};
KORVANDA_MOTORES(ManifiestoTest);

TEST_P(ManifiestoTest, SalvoYCargoConClaveNueva)
{
    __manifiesto m;
    m.numero_manif = "CX123";
    m.arribo = QDate(2026, 3, 15);
    m.tipo_manif = 0;
    m.partida = "US MIA";
    m.destino = "UY MVD";
    // The apostrophe would end an SQL text literal if it went in unescaped, so reading this back
    // unchanged proves the whole round trip.
    m.observacion = "O'Hara & <hijos>";
    m.operacion = "A";
    m.salvo();
    EXPECT_EQ(m.id, 1);
    // The column holds the date as year, month and day text, so 15 March 2026 must read 20260315.
    EXPECT_EQ(valor("select fecha from MANIFIESTOS where id=1"), "20260315");

    __manifiesto otro;
    ASSERT_TRUE(otro.cargo(1));
    EXPECT_EQ(otro.numero_manif, "CX123");
    EXPECT_EQ(otro.observacion, "O'Hara & <hijos>");
    EXPECT_EQ(otro.arribo, QDate(2026, 3, 15));
    EXPECT_FALSE(otro.cargo(99));
    EXPECT_EQ(otro.numero_manif, "CX123") << "un manifiesto inexistente no toca el registro";

    // With arribo left unset the record is still stored: the date column gets 18991230 rather than
    // null or an empty text.
    __manifiesto sin_fecha;
    sin_fecha.numero_manif = "SF";
    sin_fecha.tipo_manif = 0;
    sin_fecha.salvo();
    EXPECT_EQ(valor(QStringLiteral("select fecha from MANIFIESTOS where id=%1").arg(sin_fecha.id)), "18991230");
}

TEST_P(ManifiestoTest, BajoDeSalidaDevuelveGuiasAPendientesDeSalida)
{
    const int salida = nuevo_manifiesto("S1", QDate(2026, 1, 2), 1);
    // The explicit 0 leaves this waybill without a customs number, which is what allows it to be
    // taken out of its manifest below.
    guia(1, "G1", salida, 9, 0);
    __manifiesto m;
    m.tipo_manif = 0; // the record in memory says entry: the stored row must win
    m.bajo(salida);
    EXPECT_EQ(entero("select count(*) from MANIFIESTOS"), 0);
    // Waybills of a deleted exit manifest go to the group -1, the id that the exit list gives its
    // pending row. Had the entry type in memory been used, the waybill would have ended in group
    // 0.
    EXPECT_EQ(entero("select manifiesto from CONOCIMIENTOS where id=1"), -1);
    EXPECT_EQ(entero("select numerado from CONOCIMIENTOS where id=1"), 0);

    // a numbered waybill never leaves its manifest losing its number: the
    // whole delete is refused, naming it
    const int otra = nuevo_manifiesto("S2", QDate(2026, 1, 2), 1);
    // No customs number is given, so this one is numbered 75 + 2 = 77, the number the refusal must
    // quote.
    guia(2, "G2", otra, 3);
    try {
        m.bajo(otra);
        // Without this line the test would pass when bajo throws nothing, since the checks in the
        // catch block would simply not run.
        ADD_FAILURE() << "se elimino un manifiesto con una guia numerada";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.es_regla_de_datos());
        EXPECT_TRUE(e.Message.startsWith("No se puede sacar de su manifiesto la guia G2: esta numerada en DNA con el "
                                         "numero 77."))
            << e.Message.toStdString();
    }
    // The refusal must leave both sides as they were: the manifest row is still there and the
    // waybill keeps its number 77.
    EXPECT_EQ(entero("select count(*) from MANIFIESTOS where id=" + QString::number(otra)), 1);
    EXPECT_EQ(entero("select numerodna from CONOCIMIENTOS where id=2"), 77);
}

TEST_P(ManifiestoTest, ModificoConocimientosDejaLosRepetidos)
{
    const int a = nuevo_manifiesto("A", QDate(2026, 1, 2), 0);
    const int b = nuevo_manifiesto("B", QDate(2026, 1, 2), 0);
    // All three waybills are unnumbered, so the rule against moving a numbered one plays no part.
    // X1 exists in both manifests, X2 just in the first.
    guia(1, "X1", a, 9, 0);
    guia(2, "X2", a, 9, 0);
    guia(3, "X1", b, 9, 0);
    __manifiesto m;
    // Moves the waybills of a to b, except those whose number b already holds: X2 changes
    // manifest, while X1 stays in a because of waybill 3.
    m.modifico_conocimientos(a, b);
    EXPECT_EQ(entero("select manifiesto from CONOCIMIENTOS where id=1"), a);
    EXPECT_EQ(entero("select manifiesto from CONOCIMIENTOS where id=2"), b);
}

TEST_P(ManifiestoTest, DoyEstadoDesdeLasGuias)
{
    // One manifest to build: the states of its waybills, its own stored numbered flag, and the
    // state that doy_estado must work out from them.
    struct Caso {
        std::vector<int> estados;
        bool numerado;
        int esperado;
    };
    // A waybill in state 9 gives 2 whatever stands beside it; when the waybills are all in 3 or 10
    // the result is 3. The last case, unnumbered and with no waybills, gives 0.
    const Caso casos[] = {
        {{3, 9}, true, 2},
        {{3}, true, 3},
        {{9, 10}, true, 2}, // a grouped waybill must not hide one to send
        {{10}, true, 3},
        {{}, false, 0},
    };
    // Runs on across the cases because waybill ids must not repeat in the table. It also names the
    // manifests M0, M2, M3, M5 and M6; the case without waybills comes last, since one placed
    // after it would take the name M6 again.
    int id_guia = 0;
    for (const Caso& c : casos) {
        const int m = nuevo_manifiesto(QStringLiteral("M%1").arg(id_guia), QDate(2026, 1, 2), 0, c.numerado);
        for (int e : c.estados) {
            ++id_guia;
            guia(id_guia, QStringLiteral("G%1").arg(id_guia), m, e);
        }
        __manifiesto r;
        EXPECT_EQ(r.doy_estado(m), c.esperado);
        // doy_estado does more than answer: it also writes the state to the manifest's row, so
        // both are compared.
        EXPECT_EQ(entero(QStringLiteral("select estado from MANIFIESTOS where id=%1").arg(m)), c.esperado);
    }
    const int antes = entero("select count(*) from MANIFIESTOS");
    __manifiesto r;
    EXPECT_EQ(r.doy_estado(999), 0);
    EXPECT_EQ(entero("select count(*) from MANIFIESTOS"), antes) << "un id inexistente no guarda nada";
}

TEST_P(ManifiestoTest, TipoEstadoYNumerado)
{
    __manifiesto m;
    // 0 and -1 are the pending groups rather than stored manifests, and they answer entry and exit
    // without a row. An id that does not exist, such as 55, answers 0.
    EXPECT_EQ(m.doy_tipo(0), 0);
    EXPECT_EQ(m.doy_tipo(-1), 1);
    EXPECT_EQ(m.doy_tipo(55), 0);
    const int s = nuevo_manifiesto("S", QDate(2026, 1, 2), 1, true);
    EXPECT_EQ(m.doy_tipo(s), 1);
    EXPECT_TRUE(m.esta_numerado(s));
    // The ids of the two pending groups have no row to update, and the calls must pass quietly;
    // the third one changes the real manifest.
    m.modifico_estado(0, 2);
    m.modifico_estado(-1, 2);
    m.modifico_estado(s, 2);
    // The first manifest of a fresh database has id 1, so this reads the row of s.
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=1"), 2);
    EXPECT_EQ(m.doy_codigo_manifiesto("S", QDate(2026, 1, 2)), s);
    // The last argument is an id to leave out of the search. With 0 the stored manifest is found;
    // with its own id it no longer counts as a duplicate of itself, which is what editing a record
    // needs.
    EXPECT_TRUE(m.existe_manifiesto("S", QDate(2026, 1, 2), 1, 0));
    EXPECT_FALSE(m.existe_manifiesto("S", QDate(2026, 1, 2), 1, s));
}

TEST_P(ManifiestoTest, VuelosPredeclaradosDelTipo)
{
    __manifiesto m;
    // The flight is filed under the type that the record holds at the time of the call, so this
    // must be set before declaring.
    m.tipo_manif = 1;
    m.agrego_manifiesto_predeclarado("CX123", "US MIA", "UY MVD");
    m.agrego_manifiesto_predeclarado("CX9", "US MIA", "UY MVD");
    m.agrego_manifiesto_predeclarado("ACX1", "US MIA", "UY MVD");
    m.tipo_manif = 0;
    m.agrego_manifiesto_predeclarado("CX5", "US MIA", "UY MVD");
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText("CX");
    // Fills with the flights of type 1 that begin with the text already typed. ACX1 has CX in the
    // wrong place and CX5 was declared under type 0, which leaves two.
    m.cargo_combo_vuelos(&combo, 1);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "CX123");
    EXPECT_EQ(combo.itemText(1), "CX9");
    // The fill must not replace what the user has typed so far with the first flight found.
    EXPECT_EQ(combo.currentText(), "CX");
    QString partida, destino;
    // The two places come back through the reference arguments, found by flight number.
    m.cargo_datos_manif("CX9", partida, destino);
    EXPECT_EQ(partida, "US MIA");
    EXPECT_EQ(destino, "UY MVD");
}

TEST_P(ManifiestoTest, CadaTextoSeCortaASuColumna)
{
    // the widths of a new office's columns; a text that fits is stored whole
    const struct {
        const char* columna;
        QString __manifiesto::*campo;
        int largo;
        int ancho;
    } casos[] = {
        {"numero_manif", &__manifiesto::numero_manif, 40, 50}, {"numero_manif", &__manifiesto::numero_manif, 60, 50},
        {"recinto", &__manifiesto::recinto, 25, 20},           {"partida", &__manifiesto::partida, 12, 10},
        {"destino", &__manifiesto::destino, 12, 10},           {"observacion", &__manifiesto::observacion, 300, 250},
        {"transportista", &__manifiesto::RUCTransp, 40, 50},   {"operacion", &__manifiesto::operacion, 2, 1},
    };
    for (const auto& c : casos) {
        __manifiesto m;
        m.tipo_manif = 0;
        m.arribo = QDate(2026, 5, 1);
        // A number for the rows that test another column. It has to be set before the tested
        // member, because two rows overwrite it with their own text.
        m.numero_manif = "N";
        const QString texto = QString(c.largo, QChar(0xF1)); // "ñ": characters, not bytes
        m.*c.campo = texto;
        m.salvo();
        ASSERT_GT(m.id, 0) << c.columna;
        // left() with the smaller of both lengths covers both outcomes: 25 characters of recinto
        // come back as 20, and 40 of transportista come back as 40.
        EXPECT_EQ(valor(QStringLiteral("select %1 from MANIFIESTOS where id=%2").arg(QLatin1String(c.columna)).arg(m.id)),
                  texto.left(qMin(c.largo, c.ancho)))
            << c.columna << " " << c.largo;
    }

    // a predeclared manifest with a long place is kept, cut
    __manifiesto m;
    m.tipo_manif = 0;
    m.agrego_manifiesto_predeclarado(QString(40, 'X'), "MIAMI BEACH1", "MONTEVIDEO12");
    EXPECT_EQ(valor("select numero from MANIFIESTOSDECLARADOS"), QString(40, 'X'));
    // Places keep ten characters, the space included, so twelve-character MIAMI BEACH1 ends at its
    // C; the 40-character number above fits and is not touched.
    EXPECT_EQ(valor("select partida from MANIFIESTOSDECLARADOS"), "MIAMI BEAC");
    EXPECT_EQ(valor("select destino from MANIFIESTOSDECLARADOS"), "MONTEVIDEO");
}

TEST_P(ManifiestoTest, LosErroresGuardanHastaMilCaracteres)
{
    __errores errores(db.get());
    __errores_dna codigos(db.get());
    // Lengths under, at and over the limit of 1000. Each length has its own error code so that the
    // queries below find one row.
    const struct {
        int codigo;
        int largo;
    } casos[] = {{1, 600}, {2, 1000}, {3, 1200}};
    for (const auto& c : casos) {
        const QString texto = QString(c.largo, QChar(0xE9));
        // The codes GX and SX are a character too long on purpose: the row must be stored with G
        // and S instead of being refused. The catalogue does the same with EX.
        errores.alta_error("GX", 7, 3, c.codigo, texto, "SX");
        codigos.alta_error(c.codigo, texto, "EX");
        const QString donde = " where error=" + QString::number(c.codigo);
        EXPECT_EQ(valor("select texto from ERRORES" + donde), texto.left(1000)) << c.largo;
        EXPECT_EQ(valor("select tipo from ERRORES" + donde), "G");
        EXPECT_EQ(valor("select tipo_err from ERRORES" + donde), "S");
        EXPECT_EQ(codigos.doy_nombre(c.codigo), texto.left(1000)) << c.largo;
        EXPECT_EQ(valor("select tranca from DUA00047 where codigo=" + QString::number(c.codigo)), "E");
    }
}

TEST_P(ManifiestoTest, MensajesEnProceso)
{
    __manifiesto m;
    EXPECT_TRUE(m.agrego_en_proceso(7, "CASI0000000042"));
    // A transaction already pending is accepted again but adds no row, so the repeat answers true
    // while the count stays at 1 and the transaction still leads to 7.
    EXPECT_TRUE(m.agrego_en_proceso(8, "CASI0000000042"));
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 1);
    EXPECT_EQ(m.doy_id_por_IdTransaccion("CASI0000000042"), 7) << "la primera fila se conserva";
    EXPECT_EQ(m.doy_id_por_IdTransaccion("NADA"), 0);
    // Id 7 is pending, but no manifest with that id was stored, so the answer is this fixed text
    // instead of an empty one.
    EXPECT_EQ(m.doy_id_manif_para_transaccion(7), "No Encontrado");
    // A transaction of 21 characters does not fit: the call answers false and shows one message.
    // The count of 1 also proves that the earlier calls showed none.
    EXPECT_FALSE(m.agrego_en_proceso(7, QString(21, QLatin1Char('9'))));
    EXPECT_EQ(Mensajes::mostrados().size(), 1);
    m.elimino_transaccion("CASI0000000042");
    EXPECT_EQ(entero("select count(*) from PENDIENTES"), 0);
}

TEST_P(ManifiestoTest, NumeracionReservada)
{
    __numeros numeros(db.get());
    EXPECT_EQ(numeros.doy_nuevo_numero(), 1);
    for (int i = 2; i <= 41; ++i)
        numeros.doy_nuevo_numero();
    // The loop draws 2 to 41, so this must be 42, with no gap or repeat on the way.
    EXPECT_EQ(numeros.doy_nuevo_numero(), 42);
    EXPECT_FALSE(valor("select fecha from NUMERACION where numero=42").isEmpty());

    // a second office on the same database: numbers never repeat
    auto otra = otra_conexion();
    __numeros numeros2(otra.get());
    // A set drops repeats, so 20 entries after 20 draws mean that no number came out twice. The
    // draws alternate between the connections, so a block of numbers kept by one would clash here.
    QSet<int> vistos;
    for (int i = 0; i < 10; ++i) {
        vistos.insert(numeros.doy_nuevo_numero());
        vistos.insert(numeros2.doy_nuevo_numero());
    }
    EXPECT_EQ(vistos.size(), 20);
    // 42 numbers from the first part and 20 from the second: each draw leaves one row.
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 62);
}

// Another program holds the database's write while a message number is
// drawn: the draw fails whole, leaving no row (none without its time) and no
// number taken; once the other lets go, the next number is stored with its time.
TEST_P(ManifiestoTest, NumeroDeMensajeConLaBaseOcupadaNoDejaFilaSinHora)
{
    // the drawing station waits 300 ms for another's write
    std::unique_ptr<DBConn> propia;
    // PostgreSQL takes the shorter wait as a setting of the session already open. SQLite gets it
    // when connecting, so there the station becomes a second connection to the same file.
    DBConn* estacion = db.get();
    if (es_postgres()) {
        ejecuto("set lock_timeout = 300");
    } else {
        const QString corta = alias + "_espera_corta";
        // The name has to be registered before Connect, which is given just the alias. The
        // database file must be the one the fixture uses, or the two connections would not compete
        // for the same write.
        registro_origen(corta, {"Driver=SQLite3", "Database=" + carpeta_prueba() + "/" + alias + ".db", "Timeout=300"});
        propia = std::make_unique<DBConn>();
        TDBParameters p;
        p.Alias = corta;
        p.Tipo = TDBAccess::BDFireDac;
        ASSERT_TRUE(propia->Connect(p)) << propia->UltimoError.toStdString();
        estacion = propia.get();
    }
    __numeros numeros(estacion);
    // Draws once while the base is free, so that a later failure can be laid on the lock and there
    // is one row to compare with.
    ASSERT_EQ(numeros.doy_nuevo_numero(), 1);

    auto otra = otra_conexion();
    {
        // The inner block ends the query before its connection is used for anything else or
        // closed.
        TQndQuery q(otra.get());
        otra->begin();
        // SQLite's transaction holds the write from its start
        if (es_postgres())
            ejecuto_sentencia(q, {"lock table NUMERACION in exclusive mode"});
        // The draw gives up after its short wait and throws; it must not return a number that was
        // not stored.
        EXPECT_THROW(numeros.doy_nuevo_numero(), EDatabaseError);
        // The lock has to go before the next draw, which would otherwise fail in the same way.
        otra->rollback();
    }
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 1);
    // 2 and not 3: the failed attempt did not use up a number.
    EXPECT_EQ(numeros.doy_nuevo_numero(), 2);
    EXPECT_EQ(entero("select count(*) from NUMERACION"), 2);
    EXPECT_EQ(entero("select count(*) from NUMERACION where fecha is null or fecha = ''"), 0);
    // Parsing with the exact format checks that the column holds a complete date and time, not
    // merely some text.
    EXPECT_TRUE(QDateTime::fromString(valor("select fecha from NUMERACION where numero=2"), "dd/MM/yyyy HH:mm:ss").isValid());
}

TEST_P(ManifiestoTest, RegistroDeErroresPorMensaje)
{
    const int m = nuevo_manifiesto("M", QDate(2026, 1, 2), 0);
    guia(15, "G15", m, 4);
    __errores_dna codigos(db.get());
    // The error list takes its descriptions from the global catalogue, so the one of this test has
    // to be in place before cargo_lista runs.
    GlobalDePrueba<__errores_dna> con_codigos(g::errores_dna, &codigos);
    __errores log(db.get());
    log.alta_error("G", 15, 29, 100, "viejo", "S");
    log.alta_error("G", 15, 30, 101, "nuevo", "W");
    log.alta_error("M", 15, 29, 102, "manifiesto", "S");
    // Removes the errors of this waybill from messages before 30: the one of message 29 goes and
    // that of 30 stays. The manifest error with the same id 15 and message 29 stays too, because
    // the type letter is part of the match.
    log.elimino_errores_anteriores("G", 15, 30);
    EXPECT_EQ(entero("select count(*) from ERRORES where tipo='G'"), 1);
    EXPECT_EQ(entero("select count(*) from ERRORES where tipo='M'"), 1);
    EXPECT_TRUE(log.tiene_errores("G", 15));
    EXPECT_FALSE(log.tiene_errores("G", 0));

    codigos.alta_error(101, "Peso O'Brien", "E");
    // Adding a code that exists keeps the first text, as the two checks that follow show.
    codigos.alta_error(101, "repetido", "E");
    EXPECT_TRUE(codigos.existe(101));
    EXPECT_EQ(codigos.doy_nombre(101), "Peso O'Brien");
    EXPECT_EQ(codigos.doy_nombre(5), "Codigo de error no determinado");

    // Code 5 is not in the catalogue, so its row must show the default description, while its own
    // text still appears in column 2.
    log.alta_error("G", 15, 31, 5, "otro", "E");
    QTreeWidget lista;
    log.cargo_lista("G", 15, &lista);
    ASSERT_EQ(lista.topLevelItemCount(), 2);
    EXPECT_EQ(lista.topLevelItem(0)->text(2), "otro") << "el mensaje más nuevo primero";
    EXPECT_EQ(lista.topLevelItem(0)->text(1), "Codigo de error no determinado");
    EXPECT_EQ(lista.topLevelItem(1)->text(1), "Peso O'Brien");
}

TEST_P(ManifiestoTest, ListaPrincipalConPendientesYVirtuales)
{
    // Three spellings of yes, and just the exact SI turns its row on: the expected list has Zoom
    // but nothing for VIAJES, in lower case, or ESHOP, with a trailing space.
    grabo_ini(QString(), "DHL", "ZOOM", "SI");
    grabo_ini(QString(), "DHL", "VIAJES", "si");
    grabo_ini(QString(), "DHL", "ESHOP", "SI ");
    nuevo_manifiesto("9", QDate(2026, 2, 1), 0);
    nuevo_manifiesto("10", QDate(2026, 2, 1), 0);
    nuevo_manifiesto("V", QDate(2026, 3, 1), 0);
    const int archivado = nuevo_manifiesto("ARCH", QDate(2026, 4, 1), 0);
    nuevo_manifiesto("SAL", QDate(2026, 4, 1), 1);
    __manifiesto m;
    // ARCH has the latest arrival of the entry manifests, so it would head them if archiving did
    // not take it out of the list.
    m.marco_archivado(true, archivado);

    QTreeWidget entrada;
    m.cargo_listview(&entrada, 0);
    QStringList captions;
    for (int i = 0; i < entrada.topLevelItemCount(); ++i)
        captions << entrada.topLevelItem(i)->text(0);
    // The virtual rows come first, then the manifests from the latest arrival back: V of March
    // before the two of February.
    EXPECT_EQ(captions, (QStringList{"Pendientes", "Zoom", "V", "10", "9"}));
    EXPECT_EQ(id_fila(entrada.topLevelItem(0)), 0);
    // The Zoom row stands for no stored manifest and carries this fixed id, as the pending rows
    // carry 0 for entry and -1 for exit.
    EXPECT_EQ(id_fila(entrada.topLevelItem(1)), 999999);
    EXPECT_EQ(entrada.topLevelItem(2)->text(1), "01/03/2026");

    QTreeWidget salida;
    m.cargo_listview(&salida, 1);
    // The exit list has its pending row and SAL; the Zoom row belongs to the entry list.
    ASSERT_EQ(salida.topLevelItemCount(), 2);
    EXPECT_EQ(id_fila(salida.topLevelItem(0)), -1);
    EXPECT_EQ(salida.topLevelItem(1)->text(0), "SAL");

    QTreeWidget archivo;
    m.cargo_lista_arch(false, &archivo, 0);
    ASSERT_EQ(archivo.topLevelItemCount(), 1);
    EXPECT_EQ(archivo.topLevelItem(0)->text(1), "ARCH");
    EXPECT_EQ(id_fila(archivo.topLevelItem(0)), archivado);
}

TEST_P(ManifiestoTest, ListaDeAsociacionesAEnviar)
{
    const int m = nuevo_manifiesto("M", QDate(2026, 1, 2), 0);
    const int otro = nuevo_manifiesto("O", QDate(2026, 1, 2), 0);
    guia(1, "G1", m, 3);
    guia(2, "G2", otro, 3);
    // Of the three associations this alone qualifies: it is in state 9 and its waybill belongs to
    // m. The second has state 3, and the third hangs from a waybill of the other manifest.
    ejecuto("insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, ano, serie, operacion, estado) "
            "values (1, 2, 5, '  D-1  ', 2026, 3, 'A', 9)");
    ejecuto("insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, ano, serie, operacion, estado) "
            "values (1, 3, 5, 'D-2', 2026, 3, 'A', 3)");
    ejecuto("insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, ano, serie, operacion, estado) "
            "values (2, 1, 5, 'D-3', 2026, 3, 'A', 9)");
    __manifiesto man;
    QTreeWidget lista;
    man.muestro_asociaciones_a_enviar(&lista, m);
    ASSERT_EQ(lista.topLevelItemCount(), 1);
    EXPECT_EQ(lista.topLevelItem(0)->text(0), "G1");
    // The list shows the document number trimmed, while the record attached to the row keeps the
    // spaces as stored, as checked below.
    EXPECT_EQ(lista.topLevelItem(0)->text(3), "D-1");
    const TRegistro r = dato_fila(lista.topLevelItem(0)).value<TRegistro>();
    EXPECT_EQ(r.IdConoc, 1);
    EXPECT_EQ(r.Orden, 2);
    EXPECT_EQ(r.NroDoc, "  D-1  ");
    EXPECT_EQ(r.AnoDocumento, 2026);
}

TEST_P(ManifiestoTest, ListaDeGuiasAEnviarSoloEstado9ConSuValidacion)
{
    const int m = nuevo_manifiesto("M", QDate(2026, 1, 2), 0);
    const int otro = nuevo_manifiesto("O", QDate(2026, 1, 2), 0);
    __operaciones oper(db.get());
    __tipo_envio tipos(db.get());
    __configuracion conf(db.get());
    // Turns on the check of the master field; the waybill saved below with an empty master is
    // listed with a warning because of it.
    __conf_validacion* v = conf.validaciones.add();
    v->campo = QStringLiteral("MASTER");
    v->validar = true;
    __DEX dex(db.get());
    __conocimiento global(db.get(), false);
    // These guards are declared after the objects they publish, so they are destroyed first, while
    // those objects still exist.
    GlobalDePrueba<__operaciones> con_oper(g::oper, &oper);
    GlobalDePrueba<__tipo_envio> con_tipos(g::tipos_envio, &tipos);
    GlobalDePrueba<__configuracion> con_conf(g::configuracion, &conf);
    GlobalDePrueba<__DEX> con_dex(g::DEX, &dex);
    GlobalDePrueba<__conocimiento> con_conoc(g::conocimiento, &global);

    __conocimiento c(db.get(), false);
    // lleno comes first because it fills the whole record; the state and the change of each case
    // are then laid over it. The object is reused, so the id must be taken right after salvo.
    auto guarda = [&](int manif, const QString& numero, int estado, const std::function<void()>& cambio) {
        lleno(c, manif, numero, 1);
        c.estado = estado;
        cambio();
        EXPECT_NE(c.salvo(), 0);
        return c.id;
    };
    const int ok = guarda(m, "B-OK", 9, [&] {
        c.tipo_registro = "M";
        c.operacion = "P";
        c.TipoEnvio = 4;
    });
    const int advertencia = guarda(m, "A-ADV", 9, [&] {
        c.tipo_registro = "A";
        c.operacion = "P";
        c.master.clear();
        c.TipoEnvio = 1;
    });
    // an entry waybill needs its consignee's address
    const int error = guarda(m, "C-ERR", 9, [&] { c.DireccionConsig.clear(); });
    // These three must stay out of the list: states 10 and 4 are not to be sent, and the last one
    // is in state 9 but in another manifest.
    guarda(m, "D-AGR", 10, [] {});
    guarda(m, "E-ERR", 4, [] {});
    guarda(otro, "F-OTRO", 9, [] {});

    global.tipo = 1; // whatever the record held before
    TListViewEx lista;
    __manifiesto man;
    man.muestro_conocimientos_a_enviar(&lista, m);
    // Rows come out by waybill number, not in the order of saving: B-OK was saved first and is
    // listed second.
    ASSERT_EQ(lista.topLevelItemCount(), 3);
    auto fila = [&](int i) {
        QStringList r;
        for (int k = 0; k < 5; ++k)
            r << lista.topLevelItem(i)->text(k);
        return r;
    };
    EXPECT_EQ(fila(0), (QStringList{"A-ADV", "ALTA", "", "Tipo: D", ""})) << "con la letra A no se nombra la operacion";
    EXPECT_EQ(fila(1), (QStringList{"B-OK", "MODIFICACION", "CAMBIO DE MASTER", "Tipo: B", ""}));
    EXPECT_EQ(fila(2).first(), "C-ERR");
    // The image tells the result of the check: 2 for a warning, 0 for nothing found, 1 for an
    // error.
    EXPECT_EQ(imagen_fila(lista.topLevelItem(0)), 2);
    EXPECT_EQ(imagen_fila(lista.topLevelItem(1)), 0);
    EXPECT_EQ(imagen_fila(lista.topLevelItem(2)), 1);
    // Ordered as the rows are listed, so that index i fits both.
    const int ids[] = {advertencia, ok, error};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lista.topLevelItem(i)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(dato_fila(lista.topLevelItem(i)).value<TRegistro>().IdConoc, ids[i]);
        EXPECT_EQ(id_fila(lista.topLevelItem(i)), ids[i]);
    }
    EXPECT_EQ(global.numero, "C-ERR") << "el registro global queda con la ultima guia listada";
    EXPECT_EQ(global.tipo, 0);

    TListViewEx vacia;
    man.muestro_conocimientos_a_enviar(&vacia, 999);
    EXPECT_EQ(vacia.topLevelItemCount(), 0);
}

// The send list checks every waybill's export declaration, all read at once:
// each row's image is the one its waybill's own check gives, and a
// declaration stored after the list is found by the next check.
TEST_P(ManifiestoTest, ListaDeEnvioCompruebaLasDeclaracionesDeExportacion)
{
    const int m = nuevo_manifiesto("M", QDate(2026, 1, 2), 0);
    const int otro = nuevo_manifiesto("O", QDate(2026, 1, 2), 0);
    __operaciones oper(db.get());
    __tipo_envio tipos(db.get());
    __configuracion conf(db.get());
    __DEX dex(db.get());
    __conocimiento global(db.get(), false);
    GlobalDePrueba<__operaciones> con_oper(g::oper, &oper);
    GlobalDePrueba<__tipo_envio> con_tipos(g::tipos_envio, &tipos);
    GlobalDePrueba<__configuracion> con_conf(g::configuracion, &conf);
    GlobalDePrueba<__DEX> con_dex(g::DEX, &dex);
    GlobalDePrueba<__conocimiento> con_conoc(g::conocimiento, &global);

    // declarations: of X-DEX (a weight that differs from its waybill's), and
    // of a waybill of another manifest with a number that differs only in case
    auto declaracion = [&](const QString& guia) {
        dex.inicializo();
        dex.Nombre = guia;
        dex.NumeroGuia = guia;
        dex.PesoBruto = 99.5;
        dex.salvo();
        return dex.codigo;
    };
    const int de_x = declaracion(QStringLiteral("X-DEX"));
    // Differs from Y-SIN of the manifest just in case. If the comparison ignored case, Y-SIN would
    // wrongly be checked against this declaration.
    declaracion(QStringLiteral("y-sin"));
    __conocimiento c(db.get(), false);
    for (const auto& [manif, numero] : std::vector<std::pair<int, QString>>{{m, "X-DEX"}, {m, "Y-SIN"}, {m, "Z-SIN"}, {otro, "y-sin"}}) {
        lleno(c, manif, numero, 1);
        c.estado = 9;
        ASSERT_NE(c.salvo(), 0);
    }
    // each waybill checked alone, one look-up each
    QHash<QString, int> solas;
    QHash<QString, QStringList> textos;
    {
        TQndQuery q(db.get());
        abro_consulta(q, {QStringLiteral("select id, numero from CONOCIMIENTOS where manifiesto=") + QString::number(m)});
        // The ids are gathered and the query closed before the checks begin, as those read the
        // same connection themselves.
        std::vector<std::pair<int, QString>> guias;
        for (; !q.Eof(); q.Next())
            guias.push_back({q.FieldByName("id").AsInteger(), q.FieldByName("numero").AsString()});
        q.Close();
        for (const auto& [id, numero] : guias) {
            __conocimiento sola(db.get(), false);
            ASSERT_TRUE(sola.cargo(id));
            // Set by hand to the type of the manifest, entry, so that the single check works under
            // the same type as the list.
            sola.tipo = 0;
            solas.insert(numero, sola.errores_conoc(true));
            for (int i = 0; i < sola.errores->count(); ++i)
                textos[numero] << sola.errores->get_item(i)->texto_error;
        }
    }
    EXPECT_TRUE(textos.value("X-DEX").contains("El peso del conocimiento difiere del peso del Dex"));
    EXPECT_FALSE(textos.value("Y-SIN").join('|').contains("Dex")) << textos.value("Y-SIN").join('|').toStdString();

    TListViewEx lista;
    __manifiesto man;
    man.muestro_conocimientos_a_enviar(&lista, m);
    ASSERT_EQ(lista.topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString numero = lista.topLevelItem(i)->text(0);
        // The default of -1 makes a row whose number was not checked alone fail here instead of
        // passing as 0.
        EXPECT_EQ(imagen_fila(lista.topLevelItem(i)), solas.value(numero, -1)) << numero.toStdString();
    }
    EXPECT_EQ(imagen_fila(lista.topLevelItem(0)), 1) << "X-DEX difiere de su declaracion";

    // after the list every look-up reads the table again
    EXPECT_EQ(dex.existe_dex_por_guia(QStringLiteral("X-DEX")), de_x);
    EXPECT_EQ(dex.existe_dex_por_guia(QStringLiteral("Z-SIN")), 0);
    // Z-SIN was just looked up without success, so finding it now shows that no earlier answer is
    // being reused.
    const int de_z = declaracion(QStringLiteral("Z-SIN"));
    EXPECT_EQ(dex.existe_dex_por_guia(QStringLiteral("Z-SIN")), de_z);
}
