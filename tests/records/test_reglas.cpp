// The database's own rules: a document that owes or holds a customs number
// is kept whole whatever statement, connection or program asks; and no key is
// given twice.

#include "Mensajes.h"
#include "cou_adeudos.h"
#include "cou_conocimiento.h"
#include "cou_guias_elegidas.h"
#include "cou_reglas.h"
#include "ob_dex.h"
#include "tablas_prueba.h"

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

    // The statement's refusal, as the user reads it; "" when it went through.
    QString rechazo(const QString& sql, DBConn* conexion = nullptr)
    {
        TQndQuery q(conexion ? conexion : db.get());
        try {
            ejecuto_sentencia(q, {sql});
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.es_regla_de_datos()) << e.Message.toStdString();
            return e.Message;
        }
        return {};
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
         "AB120000000101). Consulte la transaccion en Mensajes en Proceso para guardar ese numero."},
        {"delete from CONOCIMIENTOS where id=2",
         "No se puede eliminar la guia G-2: esta numerada en DNA con el numero 777001. Una guia numerada se da de baja "
         "con \"Eliminar\", que envia su baja a DNA."},
        {"update CONOCIMIENTOS set manifiesto=0 where id=1", "No se puede sacar de su manifiesto la guia G-1: tiene"},
        {"update CONOCIMIENTOS set manifiesto=0, numerodna=0 where id=2",
         "No se puede sacar de su manifiesto la guia G-2: esta numerada en DNA con el numero 777001."},
        {"update CONOCIMIENTOS set padre=3 where id=2", "No se puede agrupar la guia G-2"},
        {"update CONOCIMIENTOS set padre=3 where id=1", "No se puede agrupar la guia G-1"},
        {"update CONOCIMIENTOS set numero='G-1H' where id=1", "No se puede cambiar el numero de la guia G-1"},
        {"update CONOCIMIENTOS set master='M9' where id=1", "No se puede cambiar el master de la guia G-1"},
        {"update CONOCIMIENTOS set TipoEnvio=0 where id=1", "No se puede cambiar el tipo de envio de la guia G-1"},
        {"update CONOCIMIENTOS set operacion='E' where id=1", "No se puede cambiar la operacion pendiente de la guia G-1"},
        {"update CONOCIMIENTOS set tipo_registro='B' where id=1",
         "No se puede cambiar la operacion pendiente de la guia G-1"},
        // what customs received stays as it was while the answer is owed
        {"update CONOCIMIENTOS set TelefonoCons='099 123' where id=1", "No se puede cambiar la guia G-1: tiene"},
        {"update CONOCIMIENTOS set NombreCons='OTRO' where id=1", "No se puede cambiar la guia G-1: tiene"},
    };
    for (const Caso& c : casos) {
        const QString m = rechazo(QString::fromUtf8(c.sql));
        EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.mensaje))) << c.sql << "\n -> " << m.toStdString();
    }
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 3);
    EXPECT_EQ(valor("select numero from CONOCIMIENTOS where id=1"), "G-1");
    EXPECT_EQ(entero("select manifiesto from CONOCIMIENTOS where id=2"), 5);
    EXPECT_EQ(entero("select numerodna from CONOCIMIENTOS where id=2"), 777001);

    // what answers and edits of other fields do goes through
    for (const char* sql : {"update CONOCIMIENTOS set numerodna=123456, numerado=1, estado=3, tipo_registro='' where id=1",
                            "update CONOCIMIENTOS set observacion='VER', cantEncomiendas=2 where id=1",
                            "update CONOCIMIENTOS set TelefonoCons='099 123' where id=2",
                            "update CONOCIMIENTOS set numero='G-2B', tipo_registro='M', estado=9 where id=2",
                            "delete from CONOCIMIENTOS where id=3"})
        EXPECT_EQ(rechazo(QString::fromUtf8(sql)), QString()) << sql;
}

TEST_P(ReglasTest, LaReglaValeParaOtraEstacionYParaLasAsociaciones)
{
    auto otra = otra_conexion();
    EXPECT_TRUE(rechazo("delete from CONOCIMIENTOS where id=1", otra.get()).startsWith("No se puede eliminar la guia G-1"));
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
    ejecuto("insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, operacion) values (3, 0, 1, '12344', '')");
    ejecuto("insert into CONOC_ASOC (idcono, orden, tipo_doc, num_doc, operacion) values (3, 1, 1, '12345', 'A')");
    EXPECT_EQ(rechazo("delete from CONOC_ASOC where idcono=3"),
              "No se pueden cambiar ni quitar las asociaciones de la guia G-3: la asociacion 12345 (linea 2) espera la "
              "respuesta de DNA (Alta aceptada, transaccion AB120000000102). Consulte la transaccion en Mensajes en "
              "Proceso.");
    EXPECT_EQ(entero("select count(*) from CONOC_ASOC where idcono=3"), 2);
    // a save of the waybill that leaves them as they are goes through
    __conocimiento c(db.get(), false);
    ASSERT_TRUE(c.cargo(3));
    c.TelefonoCons = "099 000 000";
    EXPECT_EQ(c.salvo(), 3);
    EXPECT_EQ(valor("select TelefonoCons from CONOCIMIENTOS where id=3"), "099 000 000");
    EXPECT_EQ(rechazo("delete from CONOCIMIENTOS where id=3", otra.get()),
              "No se puede eliminar la guia G-3: la asociacion G-3 - 12345 tiene un numero DNA pendiente (Dna: Alta "
              "aceptada, transaccion AB120000000102). Consulte la transaccion en Mensajes en Proceso para guardar ese "
              "numero.");
}

TEST_P(ReglasTest, UnaDeclaracionQueDebeOTieneNumeroNoSeBorraNiCambiaSuGuia)
{
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(11, 'DEX 11', 'G-11', 0, 0, 'A')");
    ejecuto("insert into DEX00001 (codigo, nombre, numeroguia, declaracionnumero, declaracionano, operacion) values "
            "(12, 'DEX 12', 'G-12', 102, 2024, '')");
    TAdeudo a;
    a.tipo = TTipoAdeudo::dex;
    a.documento = 11;
    a.idTransaccion = "AB120000000103";
    a.referencia = "DEX 11";
    ASSERT_EQ(anoto_adeudo(a), TDestinoAdeudo::base);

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
    EXPECT_EQ(rechazo("update DEX00001 set declaracionnumero=5, declaracionano=2026, operacion='' where codigo=11"), "");
    EXPECT_EQ(entero("select count(*) from DEX00001"), 2);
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
                           "pendiente, transaccion AB120000000101). Consulte la transaccion en Mensajes en Proceso para "
                           "guardar ese numero.",
                           "Asignar master: no se pudo grabar la guia G-1. No se cambio ninguna de las guias "
                           "seleccionadas."}));
}
