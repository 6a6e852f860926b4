// The application's event dispatch: a handler that fails with an exception is
// reported in the "Error de sistema" window, what it had begun in the database
// is undone, and the program goes on handling events, on both engines.

#include "Aplicacion.h"
#include "BaseDePrueba.h"
#include "DBobj.h"
#include "Mensajes.h"
#include "QndQuery.h"

#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <functional>
#include <stdexcept>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class Aplicacion : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ejecuto("create table FILAS (id integer primary key, texto varchar(20))");
        boton.setObjectName("boton_prueba");
        QObject::connect(&boton, &QPushButton::clicked, [this] {
            ++clics;
            accion();
        });
        boton.show();
    }
    void TearDown() override
    {
        // no test leaves a transaction behind for the next one
        if (db) {
            EXPECT_FALSE(db->en_transaccion());
        }
        BaseDePrueba::TearDown();
    }

    void inserto(int id)
    {
        ejecuto(QStringLiteral("insert into FILAS (id, texto) values (%1, 'fila')").arg(id));
    }
    // The user's click, dispatched as every event of the program is.
    void clic() { QTest::mouseClick(&boton, Qt::LeftButton); }

    QPushButton boton;
    int clics = 0;
    std::function<void()> accion = [] {};
};
KORVANDA_MOTORES(Aplicacion);

TEST_P(Aplicacion, ElProgramaEsElDeLaAplicacion)
{
    EXPECT_NE(dynamic_cast<TAplicacion*>(QCoreApplication::instance()), nullptr);
}

// A handler that began a transaction of its own (no transaction object to end
// it) and failed half-way: the failure is shown with its cause, nothing it
// wrote stays, and the next click is handled.
TEST_P(Aplicacion, UnaFallaEnElManejadorSeMuestraYLoEmpezadoSeDeshace)
{
    struct Caso {
        const char* nombre;
        std::function<void()> falla;
        const char* causa;
    };
    const Caso casos[] = {
        {"de la base", [this] { ejecuto("select * from NO_EXISTE"); }, "NO_EXISTE"},
        {"de una biblioteca", [] { throw std::runtime_error("sin memoria para la planilla"); }, "sin memoria para la planilla"},
        {"sin causa", [] { throw 42; }, nullptr},
    };
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Mensajes::limpio();
        const int antes = clics;
        ++id;
        accion = [&] {
            db->begin();
            inserto(id);
            db->begin();
            inserto(id + 100);
            c.falla();
            db->commit();
            db->commit();
        };
        clic();
        EXPECT_EQ(clics, antes + 1);
        EXPECT_FALSE(db->en_transaccion());
        EXPECT_EQ(entero("select count(*) from FILAS"), 0);
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        const Mensajes::Mostrado m = Mensajes::mostrados().first();
        EXPECT_EQ(m.tipo, Mensajes::Tipo::ErrorSistema);
        EXPECT_TRUE(m.texto.startsWith("Formulario: QPushButton\n")) << m.texto.toStdString();
        EXPECT_TRUE(m.texto.contains("el programa sigue abierto")) << m.texto.toStdString();
        EXPECT_TRUE(m.texto.contains("boton_prueba")) << m.texto.toStdString();
        EXPECT_TRUE(m.texto.contains("se deshizo")) << m.texto.toStdString();
        if (c.causa)
            EXPECT_TRUE(m.texto.contains(QLatin1String(c.causa), Qt::CaseInsensitive)) << m.texto.toStdString();
        else
            EXPECT_FALSE(m.texto.contains("\nError: ")) << m.texto.toStdString();
    }
    // the program goes on: the next click is handled and stores what it does
    Mensajes::limpio();
    accion = [this] {
        TTransaccion t(db.get());
        inserto(7);
        t.commit();
    };
    clic();
    EXPECT_TRUE(Mensajes::mostrados().isEmpty());
    EXPECT_EQ(entero("select count(*) from FILAS"), 1);
}

// A failure in a handler that ran inside another's transaction (one that
// opened a modal window from inside it): that transaction is not ended under
// its owner, but can no longer be committed, so the outer operation fails
// whole instead of storing its part without the failed one. The message says
// it as it is: what the handler began is undone; the outer operation is not
// undone yet, only bound to store nothing.
TEST_P(Aplicacion, UnaFallaDentroDeLaTransaccionDeOtroLaAnula)
{
    for (bool propia : {true, false}) {
        SCOPED_TRACE(propia ? "con transaccion propia" : "solo la de afuera");
        Mensajes::limpio();
        accion = [this, propia] {
            if (propia)
                db->begin();
            inserto(2);
            throw std::runtime_error("falla interna");
        };
        TTransaccion exterior(db.get());
        inserto(1);
        clic();
        EXPECT_TRUE(db->en_transaccion());
        EXPECT_EQ(db->nivel_transaccion(), 1);
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        const QString texto = Mensajes::mostrados().first().texto;
        EXPECT_TRUE(texto.contains("falla interna"));
        EXPECT_EQ(texto.contains("se deshizo"), propia) << texto.toStdString();
        EXPECT_TRUE(texto.contains("La operación que estaba en curso en la base de datos no se guardará"))
            << texto.toStdString();
        EXPECT_THROW(exterior.commit(), EDatabaseError);
        EXPECT_FALSE(db->en_transaccion());
        EXPECT_EQ(entero("select count(*) from FILAS"), 0);
    }
}

// What the program does on its own, failing every time it comes back (a
// paint, a timer's tick, a layout): the failure is told after the event, never
// inside it (where a modal window would run the next paint or tick within
// it), and once, however often the event comes back. A click that fails is
// still told at once, every time.
TEST_P(Aplicacion, UnaFallaDePinturaTemporizadorOCapaSeDiceUnaVezDespues)
{
    class Fallida : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override { throw std::runtime_error("no se pudo pintar"); }
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::LayoutRequest)
                throw std::runtime_error("no se pudo acomodar");
            return QWidget::event(e);
        }
    };
    // the program tells a failure of its own once, and the other engine's
    // run of this test in the same process had its own failures
    const QString motor = es_postgres() ? QStringLiteral("_pg") : QStringLiteral("_sqlite");
    Fallida w;
    w.setObjectName("fallida" + motor);
    w.resize(80, 40);
    QTimer reloj;
    reloj.setObjectName("reloj_prueba" + motor);
    QObject::connect(&reloj, &QTimer::timeout, [] { throw std::runtime_error("no se pudo medir"); });
    struct Caso {
        const char* que;
        std::function<void()> vez;
        const char* causa;
    };
    const Caso casos[] = {
        {"pintura", [&] { QPaintEvent p(w.rect()); QCoreApplication::sendEvent(&w, &p); }, "no se pudo pintar"},
        {"capa", [&] { QEvent c(QEvent::LayoutRequest); QCoreApplication::sendEvent(&w, &c); }, "no se pudo acomodar"},
        {"temporizador", [&] { QTimerEvent t(reloj.timerId()); QCoreApplication::sendEvent(&reloj, &t); }, "no se pudo medir"},
    };
    reloj.start(3600000); // a timer of its own, for its id; it never ticks here
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Mensajes::limpio();
        for (int vez = 0; vez < 3; ++vez) {
            c.vez();
            if (vez == 0)
                EXPECT_TRUE(Mensajes::mostrados().isEmpty()) << "nothing is told inside the event";
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(Mensajes::mostrados().size(), 1);
        EXPECT_EQ(Mensajes::mostrados().first().tipo, Mensajes::Tipo::ErrorSistema);
        EXPECT_TRUE(Mensajes::mostrados().first().texto.contains(QLatin1String(c.causa))) << Mensajes::mostrados().first().texto.toStdString();
    }
    // a timer that really ticks, failing at every tick
    Mensajes::limpio();
    QTimer tictac;
    tictac.setObjectName("tictac" + motor);
    int ticks = 0;
    QObject::connect(&tictac, &QTimer::timeout, [&ticks] {
        ++ticks;
        throw std::runtime_error("falla en cada tic");
    });
    tictac.start(5);
    QTRY_VERIFY(ticks >= 4);
    tictac.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(Mensajes::mostrados().size(), 1);

    // the user's failing click, at once and each time
    Mensajes::limpio();
    accion = [] { throw std::runtime_error("falla del clic"); };
    clic();
    EXPECT_EQ(Mensajes::mostrados().size(), 1);
    clic();
    EXPECT_EQ(Mensajes::mostrados().size(), 2);
}

// A handler that fails with no transaction open has nothing to undo and says
// nothing about it; what it stored before failing was its own to keep.
TEST_P(Aplicacion, SinTransaccionNoHayNadaQueDeshacer)
{
    accion = [this] {
        inserto(3);
        throw std::runtime_error("despues de guardar");
    };
    clic();
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_FALSE(Mensajes::mostrados().first().texto.contains("se deshizo"));
    EXPECT_EQ(entero("select count(*) from FILAS"), 1);
}

} // namespace
