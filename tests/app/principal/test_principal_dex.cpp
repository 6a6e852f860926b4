// The main window's export declaration and Tu Exportas commands: every item
// of the "DEX" menu, "Tu Exportas" > "Lista" and the tool button "Mensaje Dex"
// open their windows; "Eliminar" withdraws or deletes as the declaration says.

#include "test_principal_comun.h"

#include "cou_adeudos.h"
#include "ob_dex.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>

namespace korvanda::prueba {
namespace {

// Runs the export declaration commands against rows of DEX00001 that the fixture saves itself.
// declaracion() stores a declaration in a chosen state and returns its key; elijo_en_buscador()
// fires a command and picks that declaration by name in the finder it opens. The tests then
// compare the texts collected in Mensajes with what the row has become. An answer to a question
// has to be queued before the command runs, and the texts cleared before a new exact comparison.
class PrincipalDex : public PrincipalPrueba {
protected:
    // numero decides the state. With 6 the row gets number 6, year 2024 and an empty operation;
    // with 0 it gets number 0, year 0 and operation "A", a declaration still without a number. The
    // guide also serves as name, which is what the finder is searched by, so each test uses
    // distinct ones. The key is read from the object after salvo().
    int declaracion(const QString& guia, int numero, const QString& canal)
    {
        __DEX d(db.get());
        d.inicializo();
        d.Nombre = guia;
        d.NumeroGuia = guia;
        d.DeclaracionNumero = numero;
        d.DeclaracionAno = numero ? 2024 : 0;
        d.Canal = canal;
        d.Operacion = numero ? "" : "A";
        d.salvo();
        return d.codigo;
    }

    // Chooses the declaration of that name in the finder the command opens.
    void elijo_en_buscador(const QString& nombre, const std::function<void()>& comando)
    {
        // The command is passed in as a function so that this handler is armed before it runs.
        // Capturing by reference holds because comando() is called before this method returns.
        RespondoVentana r("TfrmAbrirDEX", [&](QDialog* d) {
            auto* lista = d->findChild<QTreeWidget*>("Lista");
            clic_fila(lista, fila_con(lista, nombre));
            QTest::mouseClick(d->findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
        });
        comando();
    }
};

KORVANDA_MOTORES(PrincipalDex);

} // namespace

TEST_P(PrincipalDex, CadaComandoAbreSuVentana)
{
    TPrincipal& w = abro();
    const struct {
        QStringList ruta;
        QString ventana;
    } casos[] = {
        {{"DEX", "Nueva"}, "TfrmDex"},
        {{"DEX", "Nueva repetitiva"}, "TfrmDex"},
        {{"DEX", "Modificar"}, "TfrmAbrirDEX"},
        {{"DEX", "Eliminar"}, "TfrmAbrirDEX"},
        {{"DEX", "Asociar Sacas"}, "TformAsignarSaca"},
        {{"DEX", "Pegar desde Excel"}, "TfrmPegarExcelDEX"},
        {{"DEX", "Modificar Guias Asociadas"}, "TfrmGuiaDex"},
        {{"DEX", QString::fromUtf8("DEX según mercadería")}, "TformListadoDEXMer"},
        {{"Tu Exportas", "Lista"}, "TfrmTuExportasEnviar"},
    };
    for (const auto& c : casos) {
        QAction* item = w.comando(nullptr, c.ruta);
        ASSERT_NE(item, nullptr) << c.ruta.join(">").toStdString();
        EXPECT_TRUE(item->isEnabled()) << c.ruta.join(">").toStdString();
        // The empty handler checks nothing inside the window: this loop is only about which window
        // each command opens. Two commands share "TfrmDex" and two share "TfrmAbrirDEX".
        RespondoVentana r(c.ventana, [](QDialog*) {});
        item->trigger();
    }
    auto* dex = w.findChild<QToolButton*>("btnDex");
    ASSERT_NE(dex, nullptr);
    EXPECT_TRUE(dex->isEnabled());
    RespondoVentana r("TfrmDex", [](QDialog* d) { EXPECT_EQ(d->windowTitle(), "Declaracion de Exportacion"); });
    QTest::mouseClick(dex, Qt::LeftButton);
}

TEST_P(PrincipalDex, EnviarSinCertificadoNoAbreLaVentana)
{
    // a relay's server is set: what is missing is the certificate
    grabo_valor_programa("HOST_RELAY", QStringLiteral("127.0.0.1:1"));
    TPrincipal& w = abro();
    for (const char* item : {"Enviar a DNA", "Enviar Liberacion"}) {
        // Cleared on each pass so that the count of one below refers to this command alone.
        Mensajes::limpio();
        w.comando(nullptr, {"DEX", item})->trigger();
        ASSERT_EQ(Mensajes::textos().size(), 1) << item;
        // Only the start and the menu path are compared, leaving the text between them free to
        // vary.
        EXPECT_TRUE(Mensajes::textos()[0].startsWith("No se cargo el certificado para firmar.\n")) << item;
        EXPECT_TRUE(Mensajes::textos()[0].contains("Configuracion > Declarante")) << Mensajes::textos()[0].toStdString();
    }
}

TEST_P(PrincipalDex, EliminarBajaOBorraSegunLaDeclaracion)
{
    TPrincipal& w = abro();
    // Three states, three outcomes: channel "V" is refused as released, number 6 with a blank
    // channel is withdrawn, and number 0 is deleted from the table. The channel of two spaces
    // checks that blanks do not count as released.
    const int liberada = declaracion("LIB", 5, "V");
    const int numerada = declaracion("NUM", 6, "  ");
    const int nueva = declaracion("NUE", 0, "");
    QAction* eliminar = w.comando(nullptr, {"DEX", "Eliminar"});

    elijo_en_buscador("LIB", [&] { eliminar->trigger(); });
    // Exactly one text: the refusal comes without any confirmation question before it.
    EXPECT_EQ(Mensajes::textos(), QStringList({"Dex esta Liberado. No se puede Eliminar"}));
    EXPECT_EQ(entero("select count(*) from DEX00001 where codigo=" + QString::number(liberada)), 1);

    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo_en_buscador("NUM", [&] { eliminar->trigger(); });
    EXPECT_EQ(Mensajes::textos(), QStringList({"Confirma Dar de Baja en DNA la Declaracion de Exportacion Courier?"}));
    // A numbered declaration is not removed. Its row stays and its operation goes from empty to
    // "B".
    EXPECT_EQ(valor("select operacion from DEX00001 where codigo=" + QString::number(numerada)), "B");

    Mensajes::limpio();
    Mensajes::proxima_respuesta(false);
    elijo_en_buscador("NUE", [&] { eliminar->trigger(); });
    EXPECT_EQ(Mensajes::textos(), QStringList({"Confirma Eliminacion de Declaracion de Exportacion Courier?"}));
    // Answered "no", the row must survive; the same declaration is then chosen again with "yes"
    // and disappears.
    EXPECT_EQ(entero("select count(*) from DEX00001 where codigo=" + QString::number(nueva)), 1);
    Mensajes::proxima_respuesta(true);
    elijo_en_buscador("NUE", [&] { eliminar->trigger(); });
    EXPECT_EQ(entero("select count(*) from DEX00001 where codigo=" + QString::number(nueva)), 0);

    // "Limpiar envios a DNA" after its question
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    w.comando(nullptr, {"DEX", "Limpiar envios a DNA"})->trigger();
    EXPECT_EQ(Mensajes::textos(), QStringList({QString::fromUtf8("La lista de envios a DNA quedara vacia. ¿Continua?")}));
    // The "B" left by the withdrawal above is what this clears, so the check depends on that
    // earlier step.
    EXPECT_EQ(valor("select operacion from DEX00001 where codigo=" + QString::number(numerada)), "");
}

// A declaration whose message is on its way (or whose number is known only
// to its owed record) is neither deleted nor withdrawn: the refusal names it,
// its number and where to settle it. Its key is never given to another.
TEST_P(PrincipalDex, EliminarNoTocaUnaDeclaracionQueEsperaSuNumero)
{
    TPrincipal& w = abro();
    const int nueva = declaracion("NUE", 0, "");
    const int numerada = declaracion("NUM", 6, "");
    // Gives both declarations an owed record with the same transaction. The new one has no number
    // there, the other has "6/2024", matching the number and year that declaracion() stored, so
    // the two wordings of the refusal are covered.
    for (const auto& [codigo, numero] : {std::pair{nueva, QString()}, std::pair{numerada, QStringLiteral("6/2024")}}) {
        debe(TTipoAdeudo::dex, codigo, "AB120000000091", numero, codigo == nueva ? "NUE" : "NUM");
    }
    QAction* eliminar = w.comando(nullptr, {"DEX", "Eliminar"});
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo_en_buscador("NUE", [&] { eliminar->trigger(); });
    // The order matters: the question is asked and accepted first, and the refusal follows, so a
    // "yes" does not override the owed record.
    EXPECT_EQ(Mensajes::textos(),
              QStringList({"Confirma Eliminacion de Declaracion de Exportacion Courier?",
                           "No se puede eliminar la declaracion NUE: tiene un numero DNA pendiente (respuesta pendiente, "
                           "transaccion AB120000000091). Espere la respuesta de DNA y intentelo de nuevo."}));
    EXPECT_EQ(entero("select count(*) from DEX00001 where codigo=" + QString::number(nueva)), 1);

    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    elijo_en_buscador("NUM", [&] { eliminar->trigger(); });
    // Must be an ASSERT, since at(1) below needs a second text to exist.
    ASSERT_EQ(Mensajes::textos().size(), 2);
    EXPECT_TRUE(Mensajes::textos().at(1).startsWith("No se puede cambiar la operacion pendiente de la declaracion NUM: tiene "
                                                    "un numero DNA pendiente (Nro Dex: 6/2024, transaccion "
                                                    "AB120000000091)."))
        << Mensajes::textos().at(1).toStdString();
    // Still empty and not "B": the refused withdrawal left the row as it was.
    EXPECT_EQ(valor("select operacion from DEX00001 where codigo=" + QString::number(numerada)), "");

    // a declaration deleted never gives its key to the next one
    const int libre = declaracion("LIBRE", 0, "");
    Mensajes::proxima_respuesta(true);
    elijo_en_buscador("LIBRE", [&] { eliminar->trigger(); });
    ASSERT_EQ(entero("select count(*) from DEX00001 where codigo=" + QString::number(libre)), 0);
    // libre was the newest key when its row was deleted. Numbering by highest remaining key plus
    // one would hand it out again: with keys 1, 2 and 3, deleting 3 would give 3. The new key must
    // be greater.
    EXPECT_GT(declaracion("OTRA", 0, ""), libre);
}

} // namespace korvanda::prueba
