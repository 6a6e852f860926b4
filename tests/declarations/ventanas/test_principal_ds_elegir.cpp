// The main window's "REDUR" commands that choose a stored declaration:
// "Eliminar" refuses, deletes or withdraws; "Imprimir" opens one page;
// "Modificar" opens the declaration window.

#include "../app/test_principal_comun.h"

#include "ArchivosSalida.h"
#include "PageBuffer.h"
#include "ds_impresion_comun.h"

#include <QAction>
#include <QDir>
#include <QPushButton>

namespace korvanda::prueba {
namespace {

class PrincipalDsElegir : public PrincipalPrueba {
protected:
    // Chooses the declaration of that number in the chooser the command opens.
    static void elijo(const QString& numero, const std::function<void()>& comando)
    {
        // The responder must exist before the command runs, because the chooser opens and is
        // answered inside that call; it picks the row by its number and presses OK. The lambda
        // borrows numero, so both have to outlive comando().
        RespondoVentana r("dsleer_oper", [&](QDialog* d) {
            auto* lista = d->findChild<QTreeWidget*>("lista");
            clic_fila(lista, fila_con(lista, numero));
            QTest::mouseClick(d->findChild<QPushButton*>("OK"), Qt::LeftButton);
        });
        comando();
    }
    // Counts by id, so the result is 1 while the row is stored and 0 once it is really deleted; a
    // withdrawn declaration still counts.
    int cuantas(int id) { return entero("select count(*) from ds000001 where id=" + QString::number(id)); }
};

KORVANDA_MOTORES(PrincipalDsElegir);

} // namespace

TEST_P(PrincipalDsElegir, LosComandosDelMenu)
{
    TPrincipal& w = abro();
    EXPECT_TRUE(w.comando(nullptr, {"REDUR", "Imprimir"})->isEnabled());
    EXPECT_TRUE(w.comando(nullptr, {"REDUR", "Eliminar"})->isEnabled());
    RespondoVentana r("dsleer_oper", [](QDialog* d) { EXPECT_TRUE(d->windowTitle().startsWith("Leer Operacion (")); });
    w.comando(nullptr, {"REDUR", "Eliminar"})->trigger();
}

// Three declarations take the three paths of one command: PEND-1 is refused, NUEVA-1 is deleted
// after a yes, and NUM-1 keeps its row but is marked as withdrawn.
TEST_P(PrincipalDsElegir, EliminarRechazaBorraODaDeBaja)
{
    TPrincipal& w = abro();
    __ds_cabezal& ds = *g::ds_cabezal;
    const QDate hoy = QDate::currentDate();
    const int pendiente = guardo_ds(ds, "PEND-1", hoy, 5, 30);
    const int nueva = guardo_ds(ds, "NUEVA-1", hoy, 4, 0);
    const int numerada = guardo_ds(ds, "NUM-1", hoy, 3, 31);
    QAction* eliminar = w.comando(nullptr, {"REDUR", "Eliminar"});

    Mensajes::limpio();
    // No answer is prepared here: the refusal must be the sole message, with no confirmation
    // asked, and the row must stay.
    elijo("PEND-1", [&] { eliminar->trigger(); });
    EXPECT_EQ(Mensajes::textos(), QStringList{"No se puede eliminar una DS pendiente de respuesta"});
    EXPECT_EQ(cuantas(pendiente), 1);

    // "No" keeps it
    Mensajes::limpio();
    // The answer is set before the command, since the confirmation is asked while elijo is still
    // running.
    Mensajes::proxima_respuesta(false);
    elijo("NUEVA-1", [&] { eliminar->trigger(); });
    EXPECT_EQ(Mensajes::textos(), QStringList{"Confirma la eliminacion de la DS Nro:NUEVA-1"});
    EXPECT_EQ(cuantas(nueva), 1);

    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo("NUEVA-1", [&] { eliminar->trigger(); });
    EXPECT_EQ(cuantas(nueva), 0);

    // Messages are cleared before each step because textos() is compared as a whole list; one left
    // from the step before would break the match.
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo("NUM-1", [&] { eliminar->trigger(); });
    EXPECT_EQ(Mensajes::textos(), QStringList{"Confirma la eliminacion de la DS Nro:NUM-1"});
    EXPECT_EQ(cuantas(numerada), 1);
    // The question is the same as for NUEVA-1, but the row survives with TpoRgC "B" and estado 0,
    // and it keeps its number 31.
    EXPECT_EQ(valor("select TpoRgC from ds000001 where id=" + QString::number(numerada)), "B");
    EXPECT_EQ(entero("select estado from ds000001 where id=" + QString::number(numerada)), 0);
    EXPECT_EQ(entero("select ds from ds000001 where id=" + QString::number(numerada)), 31);
}

TEST_P(PrincipalDsElegir, ImprimirAbreUnaPaginaYCancelarNinguna)
{
    TPrincipal& w = abro();
    escribo_plantillas_ds(carpeta_plantillas());
    guardo_ds(*g::ds_cabezal, "IMP-1", QDate::currentDate(), 3, 77);
    limpio_archivos_abiertos();
    QAction* imprimir = w.comando(nullptr, {"REDUR", "Imprimir"});
    {
        // This block ends the cancelling responder before elijo sets up another for the same
        // window name. Cancelling must open no file.
        RespondoVentana r("dsleer_oper", [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("CancelBtn"), Qt::LeftButton); });
        imprimir->trigger();
    }
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    elijo("IMP-1", [&] { imprimir->trigger(); });
    // A fatal check, because at(0) below is not valid on an empty list.
    ASSERT_EQ(archivos_abiertos().size(), 1);
    QFile f(archivos_abiertos().at(0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The stored number 77 is printed padded with zeros to six digits, 000077.
    EXPECT_TRUE(QString::fromLatin1(f.readAll()).contains("NUM=[000077]"));
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
}

// "Modificar" opens the declaration window on the chosen declaration.
TEST_P(PrincipalDsElegir, ModificarAbreLaVentanaConLaElegida)
{
    TPrincipal& w = abro();
    const int id = guardo_ds(*g::ds_cabezal, "MOD-1", QDate::currentDate(), 0, 0);
    // A second declaration, stored after MOD-1, makes the choice count: opening the latest one
    // would fail the test.
    guardo_ds(*g::ds_cabezal, "OTRA-1", QDate::currentDate(), 0, 0);
    QAction* modificar = w.comando(nullptr, {"REDUR", "Modificar"});
    ASSERT_TRUE(modificar->isEnabled());
    int abierta = 0;
    QString numero;
    // This responder waits for the second window while elijo answers the chooser, so it must live
    // across the whole call. It copies the global's values while the window is open; if the window
    // never opens, numero stays empty and the last check fails.
    RespondoVentana ds("DS", [&](QDialog*) {
        abierta = g::ds_cabezal->Id;
        numero = g::ds_cabezal->numero;
    });
    elijo("MOD-1", [&] { modificar->trigger(); });
    EXPECT_EQ(abierta, id);
    EXPECT_EQ(numero, "MOD-1");
}

} // namespace korvanda::prueba
