// The database's own rules: a document that owes or holds a customs number
// is kept whole whatever statement, connection or program asks; and no key is
// given twice.

#include "Mensajes.h"
#include "cou_adeudos.h"
#include "cou_conocimiento.h"
#include "cou_guias_elegidas.h"
#include "MotorSqlite.h"
#include "cou_reglas.h"
#include "ob_dex.h"
#include "tablas_prueba.h"

#include <sqlite3.h>
#include <thread>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class ReglasTest : public PruebaBaseNueva {
protected:
    void SetUp() override
    {
        PruebaBaseNueva::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // the declarations' tables come with their object
        dex_ = std::make_unique<__DEX>(db.get());
        TQndQuery q(db.get());
        aseguro_reglas_adeudos(q);
        ejecuto("insert into CONOCIMIENTOS (id, manifiesto, numero, master, TipoEnvio, numerodna, padre) values "
                "(1, 5, 'G-1', 'M1', 1, 0, 0)");
        ejecuto("insert into CONOCIMIENTOS (id, manifiesto, numero, master, TipoEnvio, numerodna, padre) values "
                "(2, 5, 'G-2', 'M1', 1, 777001, 0)");
        ejecuto("insert into CONOCIMIENTOS (id, manifiesto, numero, master, TipoEnvio, numerodna, padre) values "
                "(3, 5, 'G-3', 'M1', 1, 0, 0)");
        TAdeudo a;
        a.documento = 1;
        a.idTransaccion = "AB120000000101";
        a.referencia = "G-1";
        ASSERT_EQ(anoto_adeudo(a), TDestinoAdeudo::base);
    }
    void TearDown() override
    {
        dex_.reset();
        PruebaBaseNueva::TearDown();
    }

    // Declaration 11, whose message (transaction AB120000000103) waits for
    // its number.
    void dex_11_debe()
    {
        ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
                "(11, 'DEX 11', 'G-11', 0, 0, 'A')");
        TAdeudo a;
        a.tipo = TTipoAdeudo::dex;
        a.documento = 11;
        a.idTransaccion = "AB120000000103";
        a.referencia = "DEX 11";
        ASSERT_EQ(anoto_adeudo(a), TDestinoAdeudo::base);
    }

    std::unique_ptr<__DEX> dex_;
};
KORVANDA_MOTORES(ReglasTest);

} // namespace

TEST_P(ReglasTest, UnaGuiaQueDebeOTieneNumeroNoSeBorraNiSaleDeSuManifiesto)
{
    struct Caso {
        const char* sql;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"delete from CONOCIMIENTOS where id=1",
         "No se puede eliminar la guia G-1: tiene un numero DNA pendiente (respuesta pendiente, transaccion "
         "AB120000000101). Espere la respuesta de DNA y intentelo de nuevo."},
        {"delete from CONOCIMIENTOS where id=2",
         "No se puede eliminar la guia G-2: esta numerada en DNA con el numero 777001. Una guia numerada se da de baja "
         "con \"Eliminar\", que envia su baja a DNA."},
        {"update CONOCIMIENTOS set manifiesto=0 where id=1", "No se puede sacar de su manifiesto la guia G-1: tiene"},
        {"update CONOCIMIENTOS set manifiesto=0 where id=2",
         "No se puede sacar de su manifiesto la guia G-2: esta numerada en DNA con el numero 777001."},
        {"update CONOCIMIENTOS set padre=3 where id=2", "No se puede agrupar la guia G-2"},
        {"update CONOCIMIENTOS set padre=3 where id=1", "No se puede agrupar la guia G-1"},
        {"update CONOCIMIENTOS set numero='G-1H' where id=1", "No se puede cambiar el numero de la guia G-1"},
        {"update CONOCIMIENTOS set master='M9' where id=1", "No se puede cambiar el master de la guia G-1"},
        {"update CONOCIMIENTOS set TipoEnvio=0 where id=1", "No se puede cambiar el tipo de envio de la guia G-1"},
        {"update CONOCIMIENTOS set operacion='E' where id=1", "No se puede cambiar la operacion pendiente de la guia G-1"},
        {"update CONOCIMIENTOS set tipo_registro='B' where id=1",
         "No se puede cambiar la operacion pendiente de la guia G-1"},
        // what customs received stays as it was while the answer is owed,
        // each field named
        {"update CONOCIMIENTOS set TelefonoCons='099 123' where id=1",
         "No se puede cambiar el teléfono del consignatario de la guia G-1: tiene"},
        {"update CONOCIMIENTOS set NombreCons='OTRO' where id=1",
         "No se puede cambiar el nombre del consignatario de la guia G-1: tiene"},
        {"update CONOCIMIENTOS set PesoBruto=99 where id=1", "No se puede cambiar el peso bruto de la guia G-1: tiene"},
        // its state and numbered mark are its answer's: the list would show
        // it to send, or numbered
        {"update CONOCIMIENTOS set estado=9 where id=1", "No se puede cambiar el estado de la guia G-1: tiene"},
        {"update CONOCIMIENTOS set numerado=1 where id=1", "No se puede cambiar la marca de numerada de la guia G-1: tiene"},
        // the owed record would name a document that is not there
        {"update CONOCIMIENTOS set id=91 where id=1", "No se puede cambiar la clave de la guia G-1: tiene"},
        {"update CONOCIMIENTOS set id=92 where id=2",
         "No se puede cambiar la clave de la guia G-2: esta numerada en DNA con el numero 777001."},
    };
    for (const Caso& c : casos) {
        const QString m = rechazo(QString::fromUtf8(c.sql));
        EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.mensaje))) << c.sql << "\n -> " << m.toStdString();
    }
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 3);
    EXPECT_EQ(valor("select numero from CONOCIMIENTOS where id=1"), "G-1");
    EXPECT_EQ(entero("select manifiesto from CONOCIMIENTOS where id=2"), 5);
    EXPECT_EQ(entero("select numerodna from CONOCIMIENTOS where id=2"), 777001);

    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id in (1, 2) and coalesce(estado, 0)=0 and "
                     "coalesce(numerado, 0)=0"),
              2);

    // what answers and edits of other fields do goes through
    ejecuto_como_respuesta(TTipoAdeudo::guia, 1, "update CONOCIMIENTOS set numerado=1, estado=3, tipo_registro='' where id=1");
    for (const char* sql : {"update CONOCIMIENTOS set observacion='VER', cantEncomiendas=2 where id=1",
                            "update CONOCIMIENTOS set id=33 where id=3", "update CONOCIMIENTOS set id=3 where id=33",
                            "update CONOCIMIENTOS set TelefonoCons='099 123' where id=2",
                            "update CONOCIMIENTOS set numero='G-2B', tipo_registro='M', estado=9 where id=2",
                            "delete from CONOCIMIENTOS where id=3"})
        EXPECT_EQ(rechazo(QString::fromUtf8(sql)), QString()) << sql;
}

TEST_P(ReglasTest, LaReglaValeParaOtraEstacionYParaLasAsociaciones)
{
    auto otra = otra_conexion();
    EXPECT_TRUE(rechazo("delete from CONOCIMIENTOS where id=1", otra.get()).startsWith("No se puede eliminar la guia G-1"));
    ejecuto("insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, operacion) values (3, 0, 1, '12344', '')");
    ejecuto("insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, operacion) values (3, 1, 1, '12345', 'A')");
    // a waybill one of whose associations owes the acceptance of its operation
    TAdeudo a;
    a.tipo = TTipoAdeudo::asociacion;
    a.documento = 3;
    a.orden = 1;
    a.idTransaccion = "AB120000000102";
    a.numero = "Alta aceptada";
    a.referencia = "G-3 - 12345";
    ASSERT_EQ(anoto_adeudo(a), TDestinoAdeudo::base);
    // its associations are not rewritten while one of them owes
    const QString quito = rechazo("delete from CONOC_ASOC where idcono=3");
    EXPECT_TRUE(quito.startsWith("No se pueden cambiar") && quito.contains("de la guia G-3: la asociacion") &&
                quito.contains("12345") && quito.contains("transaccion AB120000000102"))
        << quito.toStdString();
    EXPECT_EQ(entero("select count(*) from CONOC_ASOC where idcono=3"), 2);
    // a save of the waybill that leaves them as they are goes through
    __conocimiento c(db.get(), false);
    ASSERT_TRUE(c.cargo(3));
    c.TelefonoCons = "099 000 000";
    EXPECT_EQ(c.salvo(), 3);
    EXPECT_EQ(valor("select TelefonoCons from CONOCIMIENTOS where id=3"), "099 000 000");
    EXPECT_EQ(rechazo("delete from CONOCIMIENTOS where id=3", otra.get()),
              "No se puede eliminar la guia G-3: la asociacion G-3 - 12345 tiene un numero DNA pendiente (Dna: Alta "
              "aceptada, transaccion AB120000000102). Resuelvalo en Mensajes en Proceso, donde espera ese numero.");
}

// An export declaration that owes keeps every header field its message
// carried (a record save once changed its weight and consignee), and its
// numbered mark but by its answer; one that owes or holds a number keeps its
// key; one that owes nothing, or only holds its number, changes as the office
// wishes.
TEST_P(ReglasTest, UnaDeclaracionQueDebeOTieneNumeroNoSeBorraNiCambiaLoQueLlevoSuMensaje)
{
    dex_11_debe();
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(12, 'DEX 12', 'G-12', 102, 2024, '')");
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(13, 'DEX 13', 'G-13', 0, 0, 'A')");
    const struct {
        const char* asignacion;
        const char* campo;
    } campos[] = {
        {"numeroguia='G-99'", "el numero de guia"},
        {"remitente=7", "el remitente"},
        {"paisdestinomercaderia=76", "el país de destino"},
        {"destinatarionombre='OTRO'", "el nombre del destinatario"},
        {"destinatariodireccion='CALLE 2'", "la dirección del destinatario"},
        {"destinatariotelefono='099'", "el teléfono del destinatario"},
        {"pesobruto=12.5", "el peso bruto"},
        {"bultos=3", "la cantidad de bultos"},
        {"tipobulto='CJ'", "el tipo de bulto"},
        {"numerado='20260101'", "la fecha de numeración"},
        {"codigo=111", "la clave"},
    };
    for (const auto& c : campos) {
        SCOPED_TRACE(c.asignacion);
        EXPECT_EQ(rechazo(QStringLiteral("update DEX00001 set %1 where codigo=11").arg(QLatin1String(c.asignacion))),
                  QStringLiteral("No se puede cambiar %1 de la declaracion DEX 11: tiene un numero DNA pendiente (respuesta "
                                 "pendiente, transaccion AB120000000103). Espere la respuesta de DNA y guarde de nuevo.")
                      .arg(QString::fromUtf8(c.campo)));
        // the same edits of one that owes nothing, or holds its number
        for (int otra : {12, 13})
            if (QByteArray(c.asignacion).startsWith("codigo") && otra == 12)
                EXPECT_EQ(rechazo("update DEX00001 set codigo=112 where codigo=12"),
                          "No se puede cambiar la clave de la declaracion DEX 12: esta numerada en DNA con el Nro Dex "
                          "102/2024.");
            else
                EXPECT_EQ(rechazo(QStringLiteral("update DEX00001 set %1 where codigo=%2")
                                      .arg(QString::fromLatin1(c.asignacion).replace(QStringLiteral("111"),
                                                                                     QStringLiteral("113")))
                                      .arg(otra)),
                          QString());
    }
    EXPECT_EQ(entero("select count(*) from DEX00001 where codigo=113"), 1);
    compruebo_columnas("DEX00001", "codigo=11", {"numeroguia=G-11", "pesobruto=", "destinatarionombre=", "numerado="});

    EXPECT_TRUE(rechazo("delete from DEX00001 where codigo=11")
                    .startsWith("No se puede eliminar la declaracion DEX 11: tiene un numero DNA pendiente (respuesta "
                                "pendiente, transaccion AB120000000103)."));
    EXPECT_TRUE(rechazo("delete from DEX00001 where codigo=12")
                    .startsWith("No se puede eliminar la declaracion DEX 12: esta numerada en DNA con el Nro Dex "
                                "102/2024."));
    EXPECT_TRUE(rechazo("update DEX00001 set numeroguia='G-99' where codigo=11")
                    .startsWith("No se puede cambiar el numero de guia de la declaracion DEX 11"));
    EXPECT_TRUE(rechazo("update DEX00001 set operacion='B' where codigo=11")
                    .startsWith("No se puede cambiar la operacion pendiente de la declaracion DEX 11"));
    // its answer: numbered, the operation cleared
    {
        TTransaccion t(db.get());
        TEscrituraDna respuesta(db.get(), TTipoAdeudo::dex, 11, "respuesta de DNA");
        EXPECT_EQ(rechazo("update DEX00001 set declaracionnumero=5, declaracionano=2026, operacion='' where codigo=11"), "");
        respuesta.cierro();
        t.commit();
    }
    EXPECT_EQ(entero("select count(*) from DEX00001"), 3);
}

TEST_P(ReglasTest, UnaClaveBorradaNoSeVuelveADar)
{
    // the waybill with the highest key goes: the next one gets a new key
    TQndQuery q(db.get());
    const int primera = q.ProximoCodigo("CONOCIMIENTOS", 0, "id");
    ASSERT_GT(primera, 3);
    ejecuto(QStringLiteral("delete from CONOCIMIENTOS where id=%1").arg(primera));
    const int segunda = q.ProximoCodigo("CONOCIMIENTOS", 0, "id");
    EXPECT_GT(segunda, primera);
    // the same for a declaration, drawn from another connection
    auto otra = otra_conexion();
    TQndQuery q2(otra.get());
    const int dex = q2.ProximoCodigo("DEX00001", 0, "CODIGO");
    ejecuto(QStringLiteral("delete from DEX00001 where codigo=%1").arg(dex));
    EXPECT_GT(q.ProximoCodigo("DEX00001", 0, "CODIGO"), dex);
}

// The engine of the main window's commands, without the window: a command
// over the chosen waybills that meets one the rule keeps stores nothing for
// any of them, and the user reads the rule's refusal and what was undone.
TEST_P(ReglasTest, UnComandoSobreVariasGuiasQueTopaConLaReglaNoGuardaNada)
{
    Mensajes::limpio();
    TGuiasElegidas e;
    e.manifiesto = 5;
    e.ids = {3, 1};
    e.numeros = {"G-3", "G-1"};
    const bool ok = por_cada_elegida("Asignar master", e, [&](int id) {
        ejecuto_sentencia(*std::make_unique<TQndQuery>(db.get()),
                          {QStringLiteral("update CONOCIMIENTOS set master='M9' where id=%1").arg(id)});
        return true;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(valor("select master from CONOCIMIENTOS where id=3"), "M1");
    EXPECT_EQ(valor("select master from CONOCIMIENTOS where id=1"), "M1");
    EXPECT_EQ(Mensajes::textos(),
              QStringList({"No se puede cambiar el master de la guia G-1: tiene un numero DNA pendiente (respuesta "
                           "pendiente, transaccion AB120000000101). Espere la respuesta de DNA y intentelo de nuevo.",
                           "Asignar master: no se pudo grabar la guia G-1. No se cambio ninguna de las guias "
                           "seleccionadas."}));
}

// What a waybill's message carried (goods, payments, images, VUCE lines,
// associations) stays as customs received it while the waybill owes its
// number: no insert, change or delete of those rows, whatever statement asks;
// the rows of a waybill that owes nothing, and the answer being stored, pass.
TEST_P(ReglasTest, LoQueLlevoElMensajeNoCambiaMientrasEsperaLaRespuesta)
{
    // declaration 11 owes its number, 13 owes nothing
    dex_11_debe();
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(13, 'DEX 13', 'G-13', 0, 0, 'A')");

    struct Hija {
        const char* tabla;
        const char* columnas; // the document's key first
        const char* que;
        TTipoAdeudo tipo;
        int debe, libre; // the document that owes, one that owes nothing
        const char* documento;
        const char* transaccion;
    };
    const Hija hijas[] = {
        {"CONOC_MERCADERIAS", "idCono, orden, descripcion", "las mercaderias", TTipoAdeudo::guia, 1, 3, "la guia G-1",
         "AB120000000101"},
        {"PARTIDAS_ARANC", "idConoc, Orden, partida", "las partidas arancelarias", TTipoAdeudo::guia, 1, 3, "la guia G-1",
         "AB120000000101"},
        {"CONOC_PAGOS", "idCono, orden, tarjeta", "los pagos", TTipoAdeudo::guia, 1, 3, "la guia G-1", "AB120000000101"},
        {"CONOC_IMAGENES", "idCono, secuencial, numero", "las imagenes", TTipoAdeudo::guia, 1, 3, "la guia G-1",
         "AB120000000101"},
        {"CONOC_VUCE", "idCono, linea, numero", "los certificados VUCE", TTipoAdeudo::guia, 1, 3, "la guia G-1",
         "AB120000000101"},
        {"CONOC_ASOC", "idcono, orden, num_doc", "las asociaciones", TTipoAdeudo::guia, 1, 3, "la guia G-1",
         "AB120000000101"},
        {"DEX00002", "codigo, orden, descripcion", "las mercaderias", TTipoAdeudo::dex, 11, 13, "la declaracion DEX 11",
         "AB120000000103"},
        {"DEX00003", "codigo, orden, idsaca", "las sacas", TTipoAdeudo::dex, 11, 13, "la declaracion DEX 11",
         "AB120000000103"},
    };
    for (const Hija& h : hijas) {
        SCOPED_TRACE(h.tabla);
        const QString tabla = QString::fromLatin1(h.tabla);
        const QString columnas = QString::fromLatin1(h.columnas);
        const QString clave = columnas.section(',', 0, 0);
        const QString texto = columnas.section(", ", 2, 2);
        const QString debe = QString::number(h.debe);
        const QString libre = QString::number(h.libre);
        ejecuto(QStringLiteral("insert into %1 (%2) values (%3, 0, '1005')").arg(tabla, columnas, libre));
        // what the message carried, there before it went out
        ejecuto_como_respuesta(h.tipo, h.debe, QStringLiteral("insert into %1 (%2) values (%3, 0, '1001')").arg(tabla, columnas, debe));
        const QString refusal = QStringLiteral("No se pueden cambiar %1 de %2: tiene un numero DNA pendiente (respuesta "
                                               "pendiente, transaccion %3). Lo que su mensaje llevo a DNA queda como se "
                                               "envio hasta guardar su respuesta. Espere la respuesta de DNA y guarde de "
                                               "nuevo.")
                                    .arg(QLatin1String(h.que), QLatin1String(h.documento), QLatin1String(h.transaccion));
        for (const QString& sql :
             {QStringLiteral("insert into %1 (%2) values (%3, 1, '1002')").arg(tabla, columnas, debe),
              QStringLiteral("update %1 set %2='1003' where %3=%4").arg(tabla, texto, clave, debe),
              QStringLiteral("update %1 set %2=%3 where %2=%4").arg(tabla, clave, debe, libre),
              QStringLiteral("delete from %1 where %2=%3").arg(tabla, clave, debe),
              // a copy of another document's rows into it
              QStringLiteral("insert into %1 (%2) select %3, 7, %4 from %1 where %5=%6")
                  .arg(tabla, columnas, debe, texto, clave, libre)}) {
            EXPECT_EQ(rechazo(sql), refusal) << sql.toStdString();
        }
        EXPECT_EQ(valor(QStringLiteral("select %1 from %2 where %3=%4").arg(texto, tabla, clave, debe)), "1001");
        EXPECT_EQ(entero(QStringLiteral("select count(*) from %1 where %2=%3").arg(tabla, clave, debe)), 1);
        // a document that owes nothing changes as the office wishes
        EXPECT_EQ(rechazo(QStringLiteral("update %1 set %2='1002' where %3=%4").arg(tabla, texto, clave, libre)), "");
        EXPECT_EQ(rechazo(QStringLiteral("delete from %1 where %2=%3").arg(tabla, clave, libre)), "");
        // the answer being stored writes them (a payment's numbered mark)
        ejecuto_como_respuesta(h.tipo, h.debe, QStringLiteral("update %1 set %2='1004' where %3=%4").arg(tabla, texto, clave, debe));
        EXPECT_EQ(valor(QStringLiteral("select %1 from %2 where %3=%4").arg(texto, tabla, clave, debe)), "1004");
        EXPECT_EQ(entero("select count(*) from ESCRITURAS_DNA"), 0);
    }
    // once the answer settled what it owed, they are the office's again
    cancelo_adeudo(TTipoAdeudo::guia, 1);
    cancelo_adeudo(TTipoAdeudo::dex, 11);
    EXPECT_EQ(rechazo("delete from CONOC_PAGOS where idCono=1"), "");
    EXPECT_EQ(rechazo("delete from DEX00002 where codigo=11"), "");
}

// The save of the waybill window, on a waybill that owes its number: a goods
// line's description or a card's digits changed is refused whole; the
// office's own note and parcel count are still saved.
TEST_P(ReglasTest, LaGuiaQueEsperaSuNumeroNoGuardaOtrasMercaderiasNiPagos)
{
    {
        TTransaccion t(db.get());
        TEscrituraDna respuesta(db.get(), TTipoAdeudo::guia, 1, "prueba");
        ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, idMercaderia, descripcion) values (1, 0, '0001', 'ROPA')");
        ejecuto("insert into CONOC_PAGOS (idCono, orden, formaPago, emisor, tarjeta) values (1, 0, 'V', '1', '4321')");
        respuesta.cierro();
        t.commit();
    }
    Mensajes::limpio();
    for (const int caso : {0, 1}) {
        __conocimiento c(db.get(), false);
        ASSERT_TRUE(c.cargo(1));
        ASSERT_EQ(c.mercaderias->count(), 1);
        ASSERT_EQ(c.pagos->count(), 1);
        if (caso == 0)
            c.mercaderias->get_item(0)->descripcion = "LIBROS";
        else
            c.pagos->get_item(0)->tarjeta = "9999";
        EXPECT_EQ(c.salvo(), 0);
    }
    EXPECT_EQ(valor("select descripcion from CONOC_MERCADERIAS where idCono=1"), "ROPA");
    EXPECT_EQ(valor("select tarjeta from CONOC_PAGOS where idCono=1"), "4321");
    ASSERT_FALSE(Mensajes::textos().isEmpty());
    EXPECT_TRUE(Mensajes::textos().join("\n").contains("No se pueden cambiar los pagos de la guia G-1"))
        << Mensajes::textos().join("\n").toStdString();
    __conocimiento c(db.get(), false);
    ASSERT_TRUE(c.cargo(1));
    c.observacion = "LLAMAR ANTES";
    c.cantEncomiendas = 3;
    EXPECT_EQ(c.salvo(), 1);
    EXPECT_EQ(valor("select observacion from CONOCIMIENTOS where id=1"), "LLAMAR ANTES");
}

// A customs number changes only by customs' answer or the user's recorded
// choice: plain statements neither clear nor replace it, nor give an owed
// document one, on any kind of document; a numbered simplified declaration is
// not deleted. What an answer writes passes, and is kept with the number
// before, who and why.
TEST_P(ReglasTest, UnNumeroDeDnaCambiaSoloConLaRespuestaYQuedaAnotado)
{
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(11, 'DEX 11', 'G-11', 0, 0, 'A')");
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(12, 'DEX 12', 'G-12', 102, 2024, '')");
    {
        // the simplified declarations' table, as its object makes it
        TQndQuery q(db.get());
        if (!pruebo_consulta(q, {"select id from ds000001 where 1=0"})) {
            ejecuto("create table ds000001 (id integer, Numero varchar(30), NombreDcl varchar(100), AnoEnv integer, NroEnv "
                    "integer, CodAdu integer, TpoTmt varchar(1), Transportista varchar(30), TpoRgC varchar(1), DepDes "
                    "varchar(4), ManDes varchar(8), FechaManDes varchar(8), DS integer, estado integer, numerado "
                    "varchar(8), MatTractor varchar(25), MatSemi varchar(25), MatZorra varchar(25), empresa_destinataria "
                    "varchar(100), idtransaccion varchar(100), tipomodificacion varchar(3), viaTransporte integer)");
            aseguro_reglas_adeudos(q);
        }
    }
    ejecuto("insert into ds000001 (id, Numero, NombreDcl, DS, idtransaccion) values (21, 'DS-21', 'D', 0, "
            "'AB120000000104')");
    ejecuto("insert into ds000001 (id, Numero, NombreDcl, DS) values (22, 'DS-22', 'D', 4455)");
    debe(TTipoAdeudo::dex, 11, "AB120000000103", "", "DEX 11");
    debe(TTipoAdeudo::simplificada, 21, "AB120000000104", "", "DS-21");
    struct Caso {
        const char* sql;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"update CONOCIMIENTOS set numerodna=0 where id=2", "No se puede cambiar el numero DNA de la guia G-2 (777001 a 0): "
                                                           "Un numero que dio DNA cambia solo con su respuesta"},
        {"update CONOCIMIENTOS set numerodna=777002 where id=2", "No se puede cambiar el numero DNA de la guia G-2 (777001 a 777002)"},
        {"update CONOCIMIENTOS set numerodna=5 where id=1",
         "No se puede cambiar el numero DNA de la guia G-1 (0 a 5): tiene un numero DNA pendiente (respuesta pendiente"},
        {"update DEX00001 set declaracionnumero=0, declaracionano=0 where codigo=12",
         "No se puede cambiar el Nro Dex de la declaracion DEX 12 (102/2024 a 0/0)"},
        {"update DEX00001 set declaracionano=2025 where codigo=12", "No se puede cambiar el Nro Dex de la declaracion DEX 12"},
        {"update DEX00001 set declaracionnumero=9, declaracionano=2026 where codigo=11",
         "No se puede cambiar el Nro Dex de la declaracion DEX 11 (0/0 a 9/2026): tiene un numero DNA pendiente"},
        {"update ds000001 set DS=0 where id=22", "No se puede cambiar el numero DNA de la declaracion simplificada DS-22 (4455 a 0)"},
        {"update ds000001 set DS=77 where id=21",
         "No se puede cambiar el numero DNA de la declaracion simplificada DS-21 (0 a 77): su mensaje espera"},
        {"delete from ds000001 where id=22",
         "No se puede eliminar la declaracion simplificada DS-22: esta numerada en DNA con el numero 4455."},
        // the transaction its owed record names, cleared or replaced
        {"update ds000001 set idtransaccion='' where id=21",
         "No se puede cambiar la transaccion de la declaracion simplificada DS-21: su mensaje de la transaccion "
         "AB120000000104 espera la respuesta de DNA. Espere la respuesta de DNA y intentelo de nuevo."},
        {"update ds000001 set idtransaccion='AB120000000999' where id=21",
         "No se puede cambiar la transaccion de la declaracion simplificada DS-21"},
    };
    for (const Caso& c : casos) {
        const QString m = rechazo(QString::fromUtf8(c.sql));
        EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.mensaje))) << c.sql << "\n -> " << m.toStdString();
    }
    EXPECT_EQ(entero("select numerodna from CONOCIMIENTOS where id=2"), 777001);
    EXPECT_EQ(entero("select declaracionnumero from DEX00001 where codigo=12"), 102);
    EXPECT_EQ(entero("select DS from ds000001 where id=22"), 4455);
    // a number given to a document that owes nothing and held none is no change
    EXPECT_EQ(rechazo("update CONOCIMIENTOS set numerodna=31 where id=3"), "");
    EXPECT_EQ(entero("select count(*) from CAMBIOS_NUMERO_DNA"), 0);

    // what the answers write
    struct Respuesta {
        TTipoAdeudo tipo;
        int documento;
        const char* sql;
        const char* anterior;
        const char* nuevo;
    };
    const Respuesta respuestas[] = {
        {TTipoAdeudo::guia, 1, "update CONOCIMIENTOS set numerodna=123456, numerado=1 where id=1", "0", "123456"},
        {TTipoAdeudo::guia, 2, "update CONOCIMIENTOS set numerodna=0, numerado=0 where id=2", "777001", "0"},
        {TTipoAdeudo::dex, 11, "update DEX00001 set declaracionnumero=9, declaracionano=2026 where codigo=11", "0/0", "9/2026"},
        {TTipoAdeudo::simplificada, 21, "update ds000001 set DS=77 where id=21", "0", "77"},
    };
    for (const Respuesta& r : respuestas) {
        SCOPED_TRACE(r.sql);
        TTransaccion t(db.get());
        TEscrituraDna respuesta(db.get(), r.tipo, r.documento, "respuesta de DNA");
        EXPECT_EQ(rechazo(QString::fromUtf8(r.sql)), "");
        respuesta.cierro();
        t.commit();
        EXPECT_EQ(valor(QStringLiteral("select anterior || '>' || nuevo || '|' || coalesce(idtransaccion, '') || '|' || "
                                       "motivo from CAMBIOS_NUMERO_DNA where tipo='%1' and documento=%2")
                            .arg(QLatin1Char(char(r.tipo)))
                            .arg(r.documento)),
                  QStringLiteral("%1>%2|%3|respuesta de DNA")
                      .arg(QLatin1String(r.anterior), QLatin1String(r.nuevo),
                           QLatin1String(r.documento == 1    ? "AB120000000101"
                                         : r.documento == 11 ? "AB120000000103"
                                         : r.documento == 21 ? "AB120000000104"
                                                             : "")));
        EXPECT_FALSE(valor(QStringLiteral("select usuario from CAMBIOS_NUMERO_DNA where documento=%1").arg(r.documento)).isEmpty());
    }
    // its number cleared by customs' answer, the waybill is the office's again
    EXPECT_EQ(rechazo("delete from CONOCIMIENTOS where id=2"), "");
}

// Another program on the SQLite file (without the program's function, as an
// older version of it or sqlite3 in a terminal): rows that owe and hold
// nothing change and go; what a rule keeps is refused with the rule's fixed
// text.
TEST_P(ReglasTest, OtroProgramaSobreElArchivoCambiaLoQueNingunaReglaGuarda)
{
    if (es_postgres())
        GTEST_SKIP() << "only a file has other programs without the program's function";
    const QString archivo = QString::fromUtf8(sqlite3_db_filename(db->sqlite()->db(), "main"));
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open_v2(archivo.toUtf8().constData(), &otro, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(otro, 5000);
    auto corro = [&](const char* sql) {
        char* error = nullptr;
        QString r;
        if (sqlite3_exec(otro, sql, nullptr, nullptr, &error) != SQLITE_OK)
            r = QString::fromUtf8(error ? error : "error");
        sqlite3_free(error);
        return r;
    };
    ejecuto("insert into CONOC_PAGOS (idCono, orden, tarjeta) values (3, 0, '1111')");
    EXPECT_EQ(corro("update CONOCIMIENTOS set NombreCons='OTRO' where id=3"), "");
    EXPECT_EQ(corro("update CONOC_PAGOS set tarjeta='2222' where idCono=3"), "");
    EXPECT_EQ(corro("insert into CONOC_MERCADERIAS (idCono, orden, descripcion) values (3, 0, 'X')"), "");
    EXPECT_EQ(corro("delete from CONOC_PAGOS where idCono=3"), "");
    EXPECT_EQ(corro("delete from CONOCIMIENTOS where id=3"), "");
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id=3"), 0);
    for (const char* sql : {"update CONOCIMIENTOS set NombreCons='OTRO' where id=1", "delete from CONOCIMIENTOS where id=2",
                            "update CONOCIMIENTOS set numerodna=0 where id=2",
                            "insert into CONOC_PAGOS (idCono, orden, tarjeta) values (1, 0, '1111')"})
        EXPECT_TRUE(corro(sql).startsWith(TEXTO_REGLA_FIJA)) << sql;
    sqlite3_close(otro);
    EXPECT_EQ(valor("select NombreCons from CONOCIMIENTOS where id=1"), "");
    EXPECT_EQ(entero("select numerodna from CONOCIMIENTOS where id=2"), 777001);
}

// Every start makes the rules as this version defines them, in the office's
// own schema: one dropped, one replaced by a version that lets everything
// through, one disabled (PostgreSQL), and one an earlier version made under a
// name this one no longer makes, are each set right; a trigger of a rule's
// name in another schema of the same database is another office's.
TEST_P(ReglasTest, UnInicioRehaceLasReglasBorradasCambiadasODesactivadas)
{
    auto reglas_en_la_oficina = [&] {
        return entero(es_postgres() ? "select count(*) from pg_trigger t join pg_class c on c.oid=t.tgrelid join "
                                      "pg_namespace n on n.oid=c.relnamespace where n.nspname=current_schema() and "
                                      "t.tgname like 'kv\\_%' and t.tgenabled='O'"
                                    : "select count(*) from sqlite_master where type='trigger' and name like 'KV\\_%' "
                                      "escape '\\'");
    };
    const int hechas = reglas_en_la_oficina();
    ASSERT_GT(hechas, 30);
    // rules as this version makes them are left as they are
    auto identidades = [&] {
        return valor(es_postgres() ? "select string_agg(t.oid::text, ',' order by t.tgname) from pg_trigger t join pg_class "
                                     "c on c.oid=t.tgrelid join pg_namespace n on n.oid=c.relnamespace where "
                                     "n.nspname=current_schema() and t.tgname like 'kv\\_%'"
                                   : "select group_concat(rowid, ',') from (select rowid from sqlite_master where "
                                     "type='trigger' order by name)");
    };
    const QString antes = identidades();
    {
        TQndQuery q(db.get());
        aseguro_reglas_adeudos(q);
    }
    EXPECT_EQ(identidades(), antes);
    if (es_postgres()) {
        ejecuto("drop trigger KV_CONOC_MERCADERIAS_CI on CONOC_MERCADERIAS");
        ejecuto("create or replace function KV_CONOCIMIENTOS_BN() returns trigger language plpgsql as $v$ begin return "
                "new; end $v$");
        ejecuto("alter table CONOCIMIENTOS disable trigger KV_CONOCIMIENTOS_BU");
        // a function that runs with another search path is not the rule's
        ejecuto("alter function KV_PARTIDAS_ARANC_CI() set search_path = public");
        ejecuto("create trigger KV_VIEJA before update on CONOCIMIENTOS for each row execute function "
                "KV_CONOCIMIENTOS_BN()");
        ejecuto("create schema otra_oficina");
        ejecuto("create table otra_oficina.CONOC_MERCADERIAS (idCono integer)");
        ejecuto("create trigger KV_CONOC_MERCADERIAS_CI before insert on otra_oficina.CONOC_MERCADERIAS for each row "
                "execute function KV_CONOCIMIENTOS_BN()");
    } else {
        ejecuto("drop trigger main.KV_CONOC_MERCADERIAS_CI");
        ejecuto("drop trigger main.KV_CONOCIMIENTOS_BN");
        ejecuto("create trigger KV_CONOCIMIENTOS_BN before update on CONOCIMIENTOS for each row when 0 begin select "
                "raise(abort, 'vieja'); end");
        ejecuto("create trigger KV_VIEJA before update on CONOCIMIENTOS for each row when new.id = 3 begin select "
                "raise(abort, 'vieja'); end");
    }
    {
        TQndQuery q(db.get());
        aseguro_reglas_adeudos(q);
    }
    EXPECT_EQ(reglas_en_la_oficina(), hechas);
    // each rule's function keeps one plan (planned again at every row, the
    // rules cost a waybill's save several times their work) and sets nothing else
    if (es_postgres())
        EXPECT_EQ(valor("select string_agg(p.proname || ' ' || coalesce(array_to_string(p.proconfig, ','), '-'), '; ') "
                        "from pg_proc p join pg_namespace n on n.oid=p.pronamespace where n.nspname=current_schema() and "
                        "p.proname like 'kv\\_%' and p.proconfig is distinct from '{plan_cache_mode=force_generic_plan}'"),
                  QString());
    // what each rule keeps, asked as another program on the file would (the
    // program's own connections carry the rules besides), or as another
    // station on the server
    const QString archivo = es_postgres() ? QString() : QString::fromUtf8(sqlite3_db_filename(db->sqlite()->db(), "main"));
    auto otro = otra_conexion();
    auto refusal = [&](const char* sql) -> QString {
        if (es_postgres())
            return rechazo(QString::fromUtf8(sql), otro.get());
        sqlite3* s = nullptr;
        EXPECT_EQ(sqlite3_open_v2(archivo.toUtf8().constData(), &s, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(s, 5000);
        char* error = nullptr;
        QString r;
        if (sqlite3_exec(s, sql, nullptr, nullptr, &error) != SQLITE_OK)
            r = QString::fromUtf8(error ? error : "error");
        sqlite3_free(error);
        sqlite3_close(s);
        return r;
    };
    EXPECT_FALSE(refusal("insert into CONOC_MERCADERIAS (idCono, orden, descripcion) values (1, 5, 'X')").isEmpty());
    EXPECT_FALSE(refusal("update CONOCIMIENTOS set numerodna=0 where id=2").isEmpty());
    EXPECT_FALSE(refusal("update CONOCIMIENTOS set PesoBruto=77 where id=1").isEmpty());
    EXPECT_EQ(refusal("update CONOCIMIENTOS set TelefonoCons='1' where id=3"), QString());
    EXPECT_EQ(entero("select count(*) from CONOC_MERCADERIAS where idCono=1"), 0);
    EXPECT_EQ(entero("select numerodna from CONOCIMIENTOS where id=2"), 777001);
    if (es_postgres())
        EXPECT_EQ(entero("select count(*) from pg_trigger t join pg_class c on c.oid=t.tgrelid join pg_namespace n on "
                         "n.oid=c.relnamespace where n.nspname='otra_oficina'"),
                  1);
}

// Two starts at once make the rules once, whole: the second waits for the
// first and finds them made.
TEST_P(ReglasTest, DosIniciosALaVezNoSeEstorban)
{
    auto una = otra_conexion();
    auto otra = otra_conexion();
    const QString todas = es_postgres() ? "select t.tgname as nombre, c.relname as tabla from pg_trigger t join pg_class c "
                                          "on c.oid=t.tgrelid join pg_namespace n on n.oid=c.relnamespace where "
                                          "n.nspname=current_schema() and t.tgname like 'kv\\_%'"
                                        : "select name as nombre, tbl_name as tabla from sqlite_master where "
                                          "type='trigger' and name like 'KV\\_%' escape '\\'";
    const int hechas = entero("select count(*) from (" + todas + ") r");
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        SCOPED_TRACE(vuelta);
        // every rule to be made again, by both
        QStringList borrar;
        {
            TQndQuery q(db.get());
            for (abro_consulta(q, {todas}); !q.Eof(); q.Next())
                borrar << QStringLiteral("drop trigger %1%2").arg(q.FieldByName("nombre").AsString(),
                                                                  es_postgres() ? " on " + q.FieldByName("tabla").AsString()
                                                                                : QString());
        }
        for (const QString& sql : borrar)
            ejecuto(sql);
        ejecuto("delete from REGLAS_DNA");
        std::string error_una, error_otra;
        auto arranco = [](DBConn* c, std::string& error) {
            try {
                TQndQuery q(c);
                aseguro_reglas_adeudos(q);
            } catch (const std::exception& e) {
                error = e.what();
            }
        };
        std::thread a(arranco, una.get(), std::ref(error_una));
        std::thread b(arranco, otra.get(), std::ref(error_otra));
        a.join();
        b.join();
        EXPECT_EQ(error_una, "");
        EXPECT_EQ(error_otra, "");
        EXPECT_EQ(entero("select count(*) from (" + todas + ") r"), hechas);
        EXPECT_EQ(entero("select count(*) from REGLAS_DNA"), 1);
    }
    EXPECT_TRUE(rechazo("update CONOCIMIENTOS set numerodna=0 where id=2", otra.get())
                    .startsWith("No se puede cambiar el numero DNA de la guia G-2"));
}

// The database keeps the lowest program version that may write it: a start
// of this version leaves the floor its rules bring, and a program older than
// the floor, or than the rules, is told which version the office needs and
// changes nothing; rules of an older version are replaced, the floor raised.
TEST_P(ReglasTest, UnaBaseDeUnaVersionPosteriorNoLaTocaUnProgramaAnterior)
{
    const TVersionPrograma este = TVersionPrograma::del_programa();
    EXPECT_EQ(este.texto(), QStringLiteral(KORVANDA_VERSION));
    EXPECT_EQ(valor("select version from PROGRAMA_MINIMO"), kProgramaDeReglas[kVersionReglas - 1].texto());
    EXPECT_EQ(entero("select version from REGLAS_DNA"), kVersionReglas);
    TQndQuery q(db.get());
    EXPECT_EQ(rechazo_version_programa(q), QString());

    TVersionPrograma posterior = este;
    ++posterior.partes[2];
    ejecuto("update PROGRAMA_MINIMO set version='" + posterior.texto() + "' where 1=1");
    const QString necesita =
        QStringLiteral("La base de datos %1 necesita Korvanda %2 o posterior, y este programa es la versión %3. Para no "
                       "enviar a DNA nada que después no podría guardar, este programa no trabaja con ella: instale en "
                       "este puesto Korvanda %2 o posterior.")
            .arg(db->Alias, posterior.texto(), este.texto());
    EXPECT_EQ(rechazo_version_programa(q), necesita);
    // its rules are the newer program's: none is made again
    ejecuto(es_postgres() ? "drop trigger KV_CONOCIMIENTOS_BD on CONOCIMIENTOS" : "drop trigger main.KV_CONOCIMIENTOS_BD");
    try {
        aseguro_reglas_adeudos(q);
        ADD_FAILURE() << "un programa anterior rehizo las reglas";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, necesita);
    }
    EXPECT_EQ(entero(es_postgres() ? "select count(*) from pg_trigger where tgname='kv_conocimientos_bd'"
                                   : "select count(*) from sqlite_master where name='KV_CONOCIMIENTOS_BD'"),
              0);
    // rules newer than this program knows, their floor lost
    ejecuto("delete from PROGRAMA_MINIMO");
    ejecuto(QStringLiteral("update REGLAS_DNA set version=%1 where 1=1").arg(kVersionReglas + 1));
    EXPECT_EQ(rechazo_version_programa(q),
              QStringLiteral("La base de datos %1 tiene las reglas de una versión de Korvanda posterior a esta (%2). Para "
                             "no enviar a DNA nada que después no podría guardar, este programa no trabaja con ella: "
                             "instale en este puesto la versión de Korvanda con que se actualizó la base.")
                  .arg(db->Alias, este.texto()));
    // an office whose rules an older program made: replaced, the floor raised
    ejecuto(QStringLiteral("update REGLAS_DNA set version=%1 where 1=1").arg(kVersionReglas - 1));
    aseguro_reglas_adeudos(q);
    EXPECT_EQ(rechazo_version_programa(q), QString());
    EXPECT_EQ(entero("select version from REGLAS_DNA"), kVersionReglas);
    EXPECT_EQ(valor("select version from PROGRAMA_MINIMO"), kProgramaDeReglas[kVersionReglas - 1].texto());
    EXPECT_TRUE(rechazo("delete from CONOCIMIENTOS where id=2", otra_conexion().get())
                    .startsWith("No se puede eliminar la guia G-2"));
}

TEST(VersionPrograma, SeComparaPorPartes)
{
    EXPECT_LT(TVersionPrograma::de_texto("3.0.9.9"), TVersionPrograma::de_texto("3.0.10"));
    EXPECT_EQ(TVersionPrograma::de_texto("3.0.2"), TVersionPrograma::de_texto("3.0.2.0"));
    EXPECT_EQ(TVersionPrograma::de_texto("3.0.2.0").texto(), "3.0.2.0");
    EXPECT_EQ(TVersionPrograma::de_texto("").texto(), "0.0.0.0");
    for (int i = 1; i < kVersionReglas; ++i)
        EXPECT_LE(kProgramaDeReglas[i - 1], kProgramaDeReglas[i]);
}

// A customs number is one document's: one another document of its kind holds
// is refused when it is written, on every route (plain SQL, a new row, an
// answer); rows an office already holds stay as they are.
TEST_P(ReglasTest, UnNumeroDeDnaQueTieneOtroDocumentoSeRechaza)
{
    const QString fin = QString::fromUtf8(". Un número de DNA es de un solo documento: confirme con DNA a cuál de los dos "
                                          "corresponde.");
    // customs numbers a manifest's waybills: the same number in another
    // manifest is another waybill's
    EXPECT_EQ(rechazo("update CONOCIMIENTOS set numerodna=777001 where id=3"),
              QString::fromUtf8("No se puede dar el número DNA 777001 a la guía G-3: ya lo tiene la guía G-2 en el mismo "
                                "manifiesto") +
                  fin);
    EXPECT_EQ(rechazo("insert into CONOCIMIENTOS (id, manifiesto, numero, numerodna) values (9, 5, 'G-9', 777001)"),
              QString::fromUtf8("No se puede dar el número DNA 777001 a la guía G-9: ya lo tiene la guía G-2 en el mismo "
                                "manifiesto") +
                  fin);
    EXPECT_EQ(rechazo("insert into CONOCIMIENTOS (id, manifiesto, numero, numerodna) values (10, 6, 'G-10', 777001)"),
              QString());
    try {
        ejecuto_como_respuesta(TTipoAdeudo::guia, 1, "update CONOCIMIENTOS set numerodna=777001, numerado=1 where id=1");
        ADD_FAILURE() << "una respuesta dio un numero que ya tiene otra guia";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.es_regla_de_datos());
        EXPECT_TRUE(e.Message.startsWith(QString::fromUtf8("No se puede dar el número DNA 777001 a la guía G-1")))
            << e.Message.toStdString();
    }
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where numerodna=777001 and manifiesto=5"), 1);
    EXPECT_EQ(rechazo("update CONOCIMIENTOS set numerodna=777002 where id=3"), QString());

    dex_11_debe();
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(12, 'DEX 12', 'G-12', 102, 2024, '')");
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(13, 'DEX 13', 'G-13', 0, 0, '')");
    EXPECT_EQ(rechazo("update DEX00001 set declaracionnumero=102, declaracionano=2024 where codigo=13"),
              QString::fromUtf8("No se puede dar el Nro Dex 102/2024 a la declaración DEX 13: ya lo tiene la declaración "
                                "DEX 12") +
                  fin);
    EXPECT_EQ(rechazo("update DEX00001 set declaracionnumero=102, declaracionano=2025 where codigo=13"), QString());

    // two waybills of one number from before the rule: an edit of one goes on
    for (const char* regla : {"KV_CONOCIMIENTOS_BR", "KV_CONOCIMIENTOS_IR"}) {
        if (es_postgres()) {
            ejecuto(QStringLiteral("drop trigger %1 on CONOCIMIENTOS").arg(QLatin1String(regla)));
        } else {
            ejecuto(QStringLiteral("drop trigger main.%1").arg(QLatin1String(regla)));
            ejecuto(QStringLiteral("drop trigger temp.%1_T").arg(QLatin1String(regla)));
        }
    }
    ejecuto_como_respuesta(TTipoAdeudo::guia, 3, "update CONOCIMIENTOS set numerodna=777001 where id=3");
    {
        TQndQuery q(db.get());
        aseguro_reglas_adeudos(q);
    }
    EXPECT_EQ(rechazo("update CONOCIMIENTOS set TelefonoCons='099', NombreCons='X' where numerodna=777001 and manifiesto=5"),
              QString());
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where numerodna=777001 and manifiesto=5"), 2);
}

// Its row would commit by itself and leave the document's rules open for good:
// the let-through of an answer acts only inside a transaction.
TEST_P(ReglasTest, LaEscrituraDeUnaRespuestaSoloDentroDeUnaTransaccion)
{
    try {
        TEscrituraDna respuesta(db.get(), TTipoAdeudo::guia, 1, "prueba");
        ADD_FAILURE() << "se abrio fuera de una transaccion";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, QString::fromUtf8("No se guardó la respuesta de DNA del documento 1: se guarda solo dentro de "
                                               "una transacción, que no estaba abierta. No se cambió nada."));
    }
    EXPECT_EQ(entero("select count(*) from ESCRITURAS_DNA"), 0);
    EXPECT_TRUE(rechazo("update CONOCIMIENTOS set numerodna=5 where id=1").startsWith("No se puede cambiar el numero DNA"));
}

// No ordinary edit of a document that owes nothing, or only holds its number,
// is refused: every field its message carries, its state and marks, its rows;
// the key of a free one. (A rule grown past what owes is caught here.)
TEST_P(ReglasTest, LoQueNoSeDebeCambiaComoLaOficinaQuiere)
{
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(12, 'DEX 12', 'G-12', 102, 2024, '')");
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(13, 'DEX 13', 'G-13', 0, 0, 'A')");
    for (const char* sql :
         {"update CONOCIMIENTOS set numero=numero || 'B', master='M2', TipoEnvio=2, NombreCons='N', CodDocCons=2, "
          "NumeroCons='1', DireccionConsig='D', TelefonoCons='T', mailconsig='m', fechaNacimientoCons='20000101', Pais=1, "
          "embarque='E', descarga='D', NombreRemitente='R', DirRemitente='D', TelRemitente='T', TipoDocRemitente=1, "
          "DocumentoRemitente='1', MailAgente='a', opera=1, PesoBruto=1, TipoBulto='C', Bultos=1, Descripcion='X', "
          "MonedaFOB=1, ValorFOB=1, monedaflete=1, valorflete=1, sust_peli='1', dnamaster=1, noexpresa=1, obsequio=1, "
          "pagoConfirmado=1, estado=9, numerado=1, tipo_registro='M', operacion='P', observacion='o', cantEncomiendas=2, "
          "validoFecha=1 where id in (2, 3)",
          "update CONOCIMIENTOS set id=30 where id=3", "update CONOCIMIENTOS set id=3 where id=30",
          "update DEX00001 set numeroguia='G', remitente=1, paisdestinomercaderia=2, destinatarionombre='N', "
          "destinatariodireccion='D', destinatariotelefono='T', pesobruto=1, bultos=2, tipobulto='C', numerado='20260101', "
          "operacion='M', estado=9, canal='V' where codigo in (12, 13)",
          "update DEX00001 set codigo=130 where codigo=13"})
        EXPECT_EQ(rechazo(QString::fromUtf8(sql)), QString()) << sql;
    for (const char* tabla : {"CONOC_MERCADERIAS", "CONOC_PAGOS", "CONOC_IMAGENES", "CONOC_VUCE", "CONOC_ASOC"}) {
        SCOPED_TRACE(tabla);
        const QString t = QString::fromLatin1(tabla);
        const QString clave = t == "CONOC_ASOC" ? "idcono" : "idCono";
        const QString orden = t == "CONOC_IMAGENES" ? "secuencial" : t == "CONOC_VUCE" ? "linea" : "orden";
        for (int guia : {2, 3}) {
            EXPECT_EQ(rechazo(QStringLiteral("insert into %1 (%2, %3) values (%4, 0)").arg(t, clave, orden).arg(guia)), "");
            EXPECT_EQ(rechazo(QStringLiteral("update %1 set %3=1 where %2=%4").arg(t, clave, orden).arg(guia)), "");
            EXPECT_EQ(rechazo(QStringLiteral("delete from %1 where %2=%3").arg(t, clave).arg(guia)), "");
        }
    }
    for (int dex : {12, 130}) {
        EXPECT_EQ(rechazo(QStringLiteral("insert into DEX00002 (codigo, orden, descripcion) values (%1, 0, 'X')").arg(dex)), "");
        EXPECT_EQ(rechazo(QStringLiteral("update DEX00002 set descripcion='Y' where codigo=%1").arg(dex)), "");
        EXPECT_EQ(rechazo(QStringLiteral("delete from DEX00002 where codigo=%1").arg(dex)), "");
    }
    // the whole record, saved as its window saves it
    __conocimiento c(db.get(), false);
    ASSERT_TRUE(c.cargo(2));
    c.TelefonoCons = "099 111 222";
    c.mercaderias->add()->descripcion = "LIBROS";
    EXPECT_EQ(c.salvo(), 2);
    __DEX d(db.get());
    ASSERT_TRUE(d.cargo(12));
    d.PesoBruto = 44;
    d.salvo();
    EXPECT_EQ(valor("select pesobruto from DEX00001 where codigo=12").toDouble(), 44.0);
}

// A row of what a message carried is not moved from or to a document that
// holds a number (customs holds that document with its rows as they were).
TEST_P(ReglasTest, UnaFilaNoPasaDeUnDocumentoNumeradoAOtro)
{
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, descripcion) values (2, 0, 'ROPA')");
    ejecuto("insert into CONOC_MERCADERIAS (idCono, orden, descripcion) values (3, 0, 'LIBROS')");
    EXPECT_EQ(rechazo("update CONOC_MERCADERIAS set idCono=3, orden=1 where idCono=2"),
              "No se pueden pasar las mercaderias de la guia G-2 a la guia G-3: la guia G-2 esta numerada en DNA, que "
              "tiene sus filas como las recibio.");
    EXPECT_EQ(rechazo("update CONOC_MERCADERIAS set idCono=2, orden=1 where idCono=3"),
              "No se pueden pasar las mercaderias de la guia G-3 a la guia G-2: la guia G-2 esta numerada en DNA, que "
              "tiene sus filas como las recibio.");
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(12, 'DEX 12', 'G-12', 102, 2024, '')");
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(13, 'DEX 13', 'G-13', 0, 0, 'A')");
    ejecuto("insert into DEX00003 (codigo, orden, idsaca) values (12, 0, 'S1')");
    EXPECT_EQ(rechazo("update DEX00003 set codigo=13 where codigo=12"),
              "No se pueden pasar las sacas de la declaracion DEX 12 a la declaracion DEX 13: la declaracion DEX 12 esta "
              "numerada en DNA, que tiene sus filas como las recibio.");
    EXPECT_EQ(valor("select descripcion from CONOC_MERCADERIAS where idCono=2"), "ROPA");
    EXPECT_EQ(entero("select count(*) from DEX00003 where codigo=12"), 1);
}

// A route no list named: the consignee's data a document check stores
// (salvoDatosCedula) on a waybill whose message is on its way.
TEST_P(ReglasTest, LosDatosDeUnaCedulaNoCambianUnaGuiaQueEsperaSuNumero)
{
    __conocimiento c(db.get(), false);
    try {
        c.salvoDatosCedula("OTRO NOMBRE", "12345672", "19800101", "CALLE 1", 1);
        ADD_FAILURE() << "se cambio el consignatario de una guia que espera su numero";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.startsWith("No se puede cambiar el nombre del consignatario de la guia G-1: tiene un numero "
                                         "DNA pendiente"))
            << e.Message.toStdString();
    }
    EXPECT_EQ(valor("select coalesce(NombreCons, '') from CONOCIMIENTOS where id=1"), "");
    c.salvoDatosCedula("OTRO NOMBRE", "12345672", "19800101", "CALLE 1", 3);
    EXPECT_EQ(valor("select NombreCons from CONOCIMIENTOS where id=3"), "OTRO NOMBRE");
}
