// The copy of what a record loaded (TCopiaCargada) and the save that writes
// what changed since (TGuardadoCopia), on both engines: a small record of one
// row and one list of children, used as the program's records use them, with
// a second connection standing for another station.

#include "BaseDePrueba.h"
#include "CopiaCargada.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"

#include <functional>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class CopiaCargada : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ejecuto("create table COPIA (id integer primary key, texto varchar(20), plegado varchar(20), numero integer, "
                "real_ DOUBLE PRECISION, estado integer, dna integer)");
        ejecuto("create table COPIA_HIJOS (id integer, orden integer, nombre varchar(20))");
        ejecuto("insert into COPIA values (1, 'A', 'A', 1, 1.5, 9, 0)");
        ejecuto("insert into COPIA_HIJOS values (1, 0, 'h1')");
    }

    QString fila(int id = 1)
    {
        TQndQuery q(db.get());
        if (!abro_consulta(q, {"select * from COPIA where id=" + QString::number(id)}))
            return "ninguna";
        return QStringList{q.FieldByName("texto").AsString(), q.FieldByName("plegado").AsString(),
                           q.FieldByName("numero").AsString(), q.FieldByName("real_").AsString(),
                           q.FieldByName("estado").AsString(), q.FieldByName("dna").AsString()}
            .join('|');
    }

    QStringList hijos(int id = 1)
    {
        TQndQuery q(db.get());
        QStringList r;
        abro_consulta(q, {"select nombre from COPIA_HIJOS where id=" + QString::number(id) + " order by orden"});
        for (; !q.Eof(); q.Next())
            r << q.Fields(0).AsString();
        return r;
    }
};
KORVANDA_MOTORES(CopiaCargada);

// A record of COPIA as the program's records are: loaded into fields, the
// copy kept, saved through TGuardadoCopia in its own transaction.
struct Fila {
    explicit Fila(DBConn* db) : db(db), q(db) {}
    DBConn* db;
    TQndQuery q;
    int id = 0;
    QString texto;
    int numero = 0;
    double real_ = 0;
    int estado = 0;
    int dna = 0;
    QStringList hijos;
    bool enviar = false;
    TCopiaCargada copia;

    static QString firma(const QStringList& nombres, const TQndQuery& q)
    {
        TFirmaFilas f;
        for (const QString& n : nombres) {
            f << q.StrQuoted(n);
            f.ejecuto();
        }
        return f.texto();
    }
    TValoresGuardados valores() const
    {
        TValoresGuardados v;
        v.columna("texto", "Texto", q.StrQuoted(texto))
            .derivada("plegado", "Texto", q.StrQuoted(texto.toUpper()))
            .columna("numero", "Número", QString::number(numero))
            .columna("real_", "Real", TQndQuery::FloatToStr(real_))
            .aduana("estado", "Estado", QString::number(estado))
            .aduana("dna", "Número DNA", QString::number(dna), true)
            .lista("COPIA_HIJOS", "Hijos", firma(hijos, q));
        if (enviar)
            v.siempre("estado");
        return v;
    }
    bool cargo(int clave)
    {
        if (!abro_consulta(q, {"select * from COPIA where id=" + QString::number(clave)}))
            return false;
        copia.leo_fila(q);
        id = clave;
        texto = q.FieldByName("texto").AsString();
        numero = q.FieldByName("numero").AsInteger();
        real_ = q.FieldByName("real_").AsFloat();
        estado = q.FieldByName("estado").AsInteger();
        dna = q.FieldByName("dna").AsInteger();
        // a result left open would keep SQLite's reading of before
        q.Close();
        hijos = leo_hijos(clave);
        copia.tomo(id, valores());
        enviar = false;
        return true;
    }
    QStringList leo_hijos(int clave)
    {
        TQndQuery h(db);
        QStringList r;
        abro_consulta(h, {"select nombre from COPIA_HIJOS where id=" + QString::number(clave) + " order by orden"});
        for (; !h.Eof(); h.Next())
            r << h.Fields(0).AsString();
        return r;
    }
    void salvo(TModoGuardado modo = TModoGuardado::edicion)
    {
        TTransaccion t(db);
        if (id == 0)
            id = q.ProximoCodigo("COPIA", 0, "id");
        TGuardadoCopia g(copia, {"COPIA", "id", id, "la fila " + texto}, valores(), modo);
        g.compruebo(q, [this](const QString&) { return firma(leo_hijos(id), q); });
        g.escribo_fila(q);
        if (g.escribe("COPIA_HIJOS")) {
            ejecuto_sentencia(q, {"delete from COPIA_HIJOS where id=" + QString::number(id)});
            for (int i = 0; i < hijos.size(); ++i)
                ejecuto_sentencia(q, {QStringLiteral("insert into COPIA_HIJOS values (%1, %2, %3)").arg(id).arg(i).arg(q.StrQuoted(hijos[i]))});
        }
        t.commit();
        g.confirmo();
        enviar = false;
    }
};

// With the row loaded here, another station changes it; then this one saves
// its own change. A value this save does not write may have changed
// elsewhere: it stays. One it writes, or customs' group when it writes any of
// it, stops the save with a message that names each change, and nothing is
// stored.
TEST_P(CopiaCargada, GuardaLoCambiadoYNoPisaLoAjeno)
{
    const struct Caso {
        const char* que;
        QString otro;
        std::function<void(Fila&)> cambio;
        TModoGuardado modo;
        QStringList nombrados; // empty: stored
        QString despues;
        QStringList hijos_despues;
    } casos[] = {
        {"otra columna allá", "update COPIA set numero=7 where id=1", [](Fila& f) { f.texto = "B"; },
         TModoGuardado::edicion, {}, "B|B|7|1.5|9|0", {"h1"}},
        {"el mismo texto", "update COPIA set texto='OTRO' where id=1", [](Fila& f) { f.texto = "B"; },
         TModoGuardado::edicion, {"Texto (era «A», ahora «OTRO»)"}, "OTRO|A|1|1.5|9|0", {"h1"}},
        {"el mismo real", "update COPIA set real_=2.5 where id=1", [](Fila& f) { f.real_ = 3; }, TModoGuardado::edicion,
         {"Real (era 1,5, ahora 2,5)"}, "A|A|1|2.5|9|0", {"h1"}},
        {"el texto vaciado allá", "update COPIA set texto=NULL where id=1", [](Fila& f) { f.texto = "B"; },
         TModoGuardado::edicion, {"Texto (era «A», ahora vacío)"}, "|A|1|1.5|9|0", {"h1"}},
        {"la copia plegada allá", "update COPIA set plegado='Z' where id=1", [](Fila& f) { f.texto = "b"; },
         TModoGuardado::edicion, {}, "b|B|1|1.5|9|0", {"h1"}},
        {"el grupo allá, nada del grupo aquí", "update COPIA set dna=99, estado=3 where id=1",
         [](Fila& f) { f.numero = 2; }, TModoGuardado::edicion, {}, "A|A|2|1.5|3|99", {"h1"}},
        {"el grupo allá, el estado aquí", "update COPIA set dna=99 where id=1", [](Fila& f) { f.estado = 4; },
         TModoGuardado::edicion, {"Número DNA (era 0, ahora 99)"}, "A|A|1|1.5|9|99", {"h1"}},
        // a NULL reads as 0: no change of the group
        {"el número vaciado allá, el estado aquí", "update COPIA set dna=NULL where id=1", [](Fila& f) { f.estado = 4; },
         TModoGuardado::edicion, {}, "A|A|1|1.5|4|", {"h1"}},
        {"el estado allá, aquí marcado sin cambiarlo", "update COPIA set estado=3 where id=1",
         [](Fila& f) { f.enviar = true; }, TModoGuardado::edicion, {"Estado (era 9, ahora 3)"}, "A|A|1|1.5|3|0", {"h1"}},
        {"la lista allá y aquí", "insert into COPIA_HIJOS values (1, 1, 'h2')", [](Fila& f) { f.hijos << "x"; },
         TModoGuardado::edicion, {"Hijos"}, "A|A|1|1.5|9|0", {"h1", "h2"}},
        {"la lista allá, una columna aquí", "insert into COPIA_HIJOS values (1, 1, 'h2')", [](Fila& f) { f.texto = "B"; },
         TModoGuardado::edicion, {}, "B|B|1|1.5|9|0", {"h1", "h2"}},
        {"la lista aquí", {}, [](Fila& f) { f.hijos = QStringList{"x", "y"}; }, TModoGuardado::edicion, {},
         "A|A|1|1.5|9|0", {"x", "y"}},
        {"eliminada allá", "delete from COPIA where id=1", [](Fila& f) { f.texto = "B"; }, TModoGuardado::edicion,
         {"Otro puesto eliminó la fila B desde que se abrió aquí"}, "ninguna", {"h1"}},
        {"nada aquí", "update COPIA set texto='OTRO' where id=1", [](Fila&) {}, TModoGuardado::edicion, {},
         "OTRO|A|1|1.5|9|0", {"h1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        ejecuto("delete from COPIA");
        ejecuto("delete from COPIA_HIJOS");
        ejecuto("insert into COPIA values (1, 'A', 'A', 1, 1.5, 9, 0)");
        ejecuto("insert into COPIA_HIJOS values (1, 0, 'h1')");
        Fila f(db.get());
        ASSERT_TRUE(f.cargo(1));
        otro_puesto(c.otro);
        c.cambio(f);
        if (c.nombrados.isEmpty()) {
            EXPECT_NO_THROW(f.salvo(c.modo));
        } else {
            try {
                f.salvo(c.modo);
                ADD_FAILURE() << "guardado";
            } catch (const ECambioAjeno& e) {
                for (const QString& n : c.nombrados)
                    EXPECT_TRUE(e.texto().contains(n)) << e.texto().toStdString() << " / " << n.toStdString();
                EXPECT_TRUE(e.texto().contains("No se guardó nada")) << e.texto().toStdString();
            }
        }
        EXPECT_EQ(fila(), c.despues);
        EXPECT_EQ(hijos(), c.hijos_despues);
    }
}

// The customs number and the numbered mark: an edit's save refuses to change
// them, naming the value it holds and the one it would write; customs'
// answer stores them.
TEST_P(CopiaCargada, SoloLaRespuestaCambiaElNumero)
{
    Fila f(db.get());
    ASSERT_TRUE(f.cargo(1));
    f.dna = 5;
    f.texto = "B";
    try {
        f.salvo();
        ADD_FAILURE() << "guardado";
    } catch (const ECambioAjeno& e) {
        EXPECT_EQ(e.texto(), "No se guardó nada: en la fila B, Número DNA (es 0, no 5) lo guarda solo la respuesta de DNA, no "
                             "una edición.");
    }
    EXPECT_EQ(fila(), "A|A|1|1.5|9|0");
    f.salvo(TModoGuardado::respuesta);
    EXPECT_EQ(fila(), "B|B|1|1.5|9|5");
    // the message reaches the user as it stands, not as a system error
    Mensajes::limpio();
    const ECambioAjeno e("Otro puesto cambió la fila B");
    error_de_sistema("modulo", "Error al salvar", &e, "update COPIA");
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().first().tipo, Mensajes::Tipo::Error);
    EXPECT_EQ(Mensajes::mostrados().first().texto, "Otro puesto cambió la fila B");
}

// After a save the copy is what was stored: saving again finds no change of
// its own; a value another station changed before the first save and this
// one did not write is still told apart when this one changes it later. A
// new record, or one saved under another key than it was loaded with, is
// written whole.
TEST_P(CopiaCargada, TrasGuardarLaCopiaEsLoGuardado)
{
    Fila f(db.get());
    ASSERT_TRUE(f.cargo(1));
    otro_puesto("update COPIA set numero=7 where id=1");
    f.texto = "B";
    f.salvo();
    f.texto = "C";
    f.real_ = 4;
    f.hijos << "h9";
    EXPECT_NO_THROW(f.salvo());
    EXPECT_EQ(fila(), "C|C|7|4|9|0");
    EXPECT_EQ(hijos(), QStringList({"h1", "h9"}));
    f.numero = 8;
    EXPECT_THROW(f.salvo(), ECambioAjeno);
    EXPECT_EQ(fila(), "C|C|7|4|9|0");

    Fila nueva(db.get());
    nueva.texto = "N";
    nueva.hijos = QStringList{"n1"};
    nueva.salvo();
    EXPECT_EQ(fila(nueva.id), "N|N|0|0|0|0");
    EXPECT_EQ(hijos(nueva.id), QStringList({"n1"}));
    // a loaded record saved as a copy under a new key
    Fila copia(db.get());
    ASSERT_TRUE(copia.cargo(1));
    copia.id = 0;
    copia.salvo();
    EXPECT_EQ(fila(copia.id), "C|C|7|4|9|0");
    EXPECT_EQ(hijos(copia.id), QStringList({"h1", "h9"}));
}

// The check goes with the UPDATE as its conditions, written as literals: a
// value stored in a form no literal writes (a NUL inside a text, which only
// another program can store on SQLite) makes the UPDATE find nothing. The row
// read then tells that nothing changed, and the save is written.
TEST_P(CopiaCargada, UnValorQueLaCondicionNoEscribeSeCompruebaLeyendoLaFila)
{
    if (!db->sqlite())
        GTEST_SKIP() << "PostgreSQL no guarda un NUL en un texto";
    otro_puesto("update COPIA set texto='A'||char(0)||'B' where id=1");
    Fila f(db.get());
    ASSERT_TRUE(f.cargo(1));
    f.numero = 5;
    f.texto = "C";
    EXPECT_NO_THROW(f.salvo());
    EXPECT_EQ(fila(), "C|C|5|1.5|9|0");
    // and a change of another station is still told
    ASSERT_TRUE(f.cargo(1));
    otro_puesto("update COPIA set texto='D'||char(0) where id=1");
    f.texto = "E";
    EXPECT_THROW(f.salvo(), ECambioAjeno);
}

// The row gone between the check and the write (on a server, where each
// statement reads the state of its own start): the write finds nothing, and
// the save is not taken for done.
TEST_P(CopiaCargada, UnaFilaQueYaNoEstaAlEscribirlaNoSeDaPorGuardada)
{
    Fila f(db.get());
    ASSERT_TRUE(f.cargo(1));
    f.texto = "B";
    TTransaccion t(db.get());
    TGuardadoCopia g(f.copia, {"COPIA", "id", 1, "la fila B"}, f.valores(), TModoGuardado::edicion);
    g.compruebo(f.q, {});
    ejecuto("delete from COPIA where id=1");
    try {
        g.escribo_fila(f.q);
        ADD_FAILURE() << "se dio por escrita";
    } catch (const ECambioAjeno& e) {
        EXPECT_TRUE(e.texto().contains("eliminó la fila B")) << e.texto().toStdString();
    }
}

} // namespace

// The rows of a list as one text: a separator, or the escape itself, typed in
// a value never makes two different lists read alike.
TEST(FirmaFilas, UnSeparadorEscritoNoJuntaDosListas)
{
    auto firma = [](const QList<QStringList>& filas) {
        TFirmaFilas f;
        for (const QStringList& fila : filas) {
            for (const QString& v : fila)
                f << v;
            f.ejecuto();
        }
        return f.texto();
    };
    const QString u(QChar(0x1f)), r(QChar(0x1e));
    const QList<std::pair<QList<QStringList>, QList<QStringList>>> distintas = {
        {{{"a" + u + "'b"}}, {{"a", "b"}}},             // a value's separator
        {{{"a" + r + "'b"}}, {{"a"}, {"b"}}},           // a row's separator
        {{{"a\\u"}}, {{"a" + u}}},                      // the escape typed
        {{{"a\\" + u}}, {{"a\\\\u"}}},
    };
    for (const auto& [una, otra] : distintas)
        EXPECT_NE(firma(una), firma(otra)) << firma(una).toStdString();
    EXPECT_EQ(firma({{"Peña O'Hara", "x"}}), firma({{"Peña O'Hara", "x"}}));
}
