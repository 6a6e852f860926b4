/*
 * Checks how TMailClient lists the mail programs registered under a registry key and turns the
 * stored choice into an index. Each test starts with that key deleted and the choice empty, writes
 * the state it needs, and only then builds the TMailClient it questions.
 */
#include "Obj_MapiMail.h"
#include "Registro.h"
#include "cou_configuracion.h"

#include <gtest/gtest.h>

using namespace korvanda;

namespace {

const QString programas = QStringLiteral("SOFTWARE\\Clients\\Mail");

class MailClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRegistry(TRegistry::HKEY_LOCAL_MACHINE).DeleteKey(programas);
        grabo_valor_programa(QStringLiteral("MailClient"), QString());
    }
    void TearDown() override { SetUp(); }
    static void instalo(const QString& nombre)
    {
        TRegistry r(TRegistry::HKEY_LOCAL_MACHINE);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(r.OpenKey(programas + QStringLiteral("\\") + nombre, true));
    }
};

TEST_F(MailClientTest, SinProgramasDeCorreo)
{
    // A stored choice with no program registered must give -1, not 0.
    grabo_valor_programa(QStringLiteral("MailClient"), QStringLiteral("Thunderbird"));
    TMailClient m;
    EXPECT_TRUE(m.MailClients().isEmpty());
    EXPECT_EQ(m.ClientIndex(), -1);
}

TEST_F(MailClientTest, EleccionDelUsuarioYProgramaQueYaNoEsta)
{
    instalo(QStringLiteral("Mozilla Thunderbird"));
    instalo(QStringLiteral("Evolution"));
    struct Caso {
        QString guardado;
        QString esperado; // "" = the first program
    };
    for (const Caso& c : {Caso{QStringLiteral("evolution"), QStringLiteral("Evolution")},
                          Caso{QStringLiteral("MOZILLA THUNDERBIRD"), QStringLiteral("Mozilla Thunderbird")},
                          Caso{QStringLiteral("Outlook"), QString()}, Caso{QString(), QString()}}) {
        SCOPED_TRACE(c.guardado.toStdString());
        grabo_valor_programa(QStringLiteral("MailClient"), c.guardado);
        TMailClient m;
        ASSERT_EQ(m.MailClients().size(), 2);
        // indexOf makes the check independent of listing order: "evolution" must give the position
        // of "Evolution", while "Outlook", not installed, falls back to 0.
        EXPECT_EQ(m.ClientIndex(), c.esperado.isEmpty() ? 0 : int(m.MailClients().indexOf(c.esperado)));
        // the stored choice is never rewritten
        EXPECT_EQ(leo_valor_programa(QStringLiteral("MailClient")), c.guardado);
    }
}

} // namespace
