#include "Registro.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace korvanda;

namespace {
const QString raiz = QStringLiteral("Software\\Quendari\\PruebaRegistro");

class RegistroTest : public ::testing::Test {
protected:
    void SetUp() override { TRegistry().DeleteKey(raiz); }
    void TearDown() override { TRegistry().DeleteKey(raiz); }
};
} // namespace

TEST_F(RegistroTest, ClavesYValoresSinDistinguirMayusculas)
{
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(raiz + "\\Uno\\Dos", true));
        r.WriteString("Nombre", "valor");
    }
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("SOFTWARE\\quendari\\pruebaregistro\\UNO\\dos", false));
    EXPECT_TRUE(r.ValueExists("NOMBRE"));
    EXPECT_EQ(r.ReadString("nombre"), "valor");
    // writing under another case replaces the value, it does not add a second one
    r.WriteString("NOMBRE", "otro");
    EXPECT_EQ(r.GetValueNames(), QStringList{"Nombre"});
    EXPECT_EQ(r.ReadString("Nombre"), "otro");
}

TEST_F(RegistroTest, ExistenciaExplicitaDeClaves)
{
    TRegistry r;
    EXPECT_FALSE(r.KeyExists(raiz));
    EXPECT_FALSE(r.OpenKey(raiz + "\\Uno", false));
    // looking does not create
    EXPECT_FALSE(r.KeyExists(raiz));

    // an empty key exists once created, and so do its parents
    ASSERT_TRUE(r.OpenKey(raiz + "\\Uno\\Dos", true));
    EXPECT_TRUE(r.GetValueNames().isEmpty());
    r.CloseKey();
    EXPECT_TRUE(r.KeyExists(raiz + "\\Uno\\Dos"));
    EXPECT_TRUE(r.KeyExists(raiz + "\\uno"));
    EXPECT_TRUE(r.KeyExists(raiz));
    EXPECT_TRUE(r.KeyExists("Software\\Quendari"));
    EXPECT_FALSE(r.KeyExists(raiz + "\\Uno\\Tres"));
    ASSERT_TRUE(r.OpenKey(raiz + "\\Uno", false));
    EXPECT_EQ(r.GetKeyNames(), QStringList{"Dos"});
    r.CloseKey();

    EXPECT_TRUE(r.DeleteKey(raiz + "\\UNO\\DOS"));
    EXPECT_FALSE(r.KeyExists(raiz + "\\Uno\\Dos"));
    EXPECT_FALSE(r.DeleteKey(raiz + "\\Uno\\Dos"));
    EXPECT_TRUE(r.DeleteKey(raiz));
    EXPECT_FALSE(r.KeyExists(raiz));
}

TEST_F(RegistroTest, EnterosGuardadosConSuTipo)
{
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(raiz, true));
        r.WriteInteger("Entero", -42);
        r.WriteString("Texto", "17");
        r.WriteString("Parecido", "dword:5");
        r.WriteString("Marcado", "sz:x");
    }
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(raiz, false));
    int n = 0;
    EXPECT_TRUE(r.ReadInteger("entero", n));
    EXPECT_EQ(n, -42);
    EXPECT_TRUE(r.ValueIsInteger("Entero"));
    EXPECT_EQ(r.ReadString("Entero"), ""); // not a string

    // a string of digits is not an integer, and a string that looks like a stored
    // integer stays a string
    n = 99;
    EXPECT_FALSE(r.ReadInteger("Texto", n));
    EXPECT_EQ(n, 99);
    EXPECT_EQ(r.ReadString("Texto"), "17");
    EXPECT_FALSE(r.ValueIsInteger("Parecido"));
    EXPECT_FALSE(r.ReadInteger("Parecido", n));
    EXPECT_EQ(r.ReadString("Parecido"), "dword:5");
    EXPECT_EQ(r.ReadString("Marcado"), "sz:x");

    EXPECT_FALSE(r.ReadInteger("falta", n));
    EXPECT_FALSE(r.ValueExists("falta"));
    EXPECT_TRUE(r.DeleteValue("ENTERO"));
    EXPECT_FALSE(r.ValueExists("Entero"));
    EXPECT_FALSE(r.DeleteValue("Entero"));
}

TEST_F(RegistroTest, NombresDeValorConBarras)
{
    const QStringList nombres{"a\\b", "c/d", "50%", "%2F"};
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(raiz, true));
        for (const QString& n : nombres)
            r.WriteString(n, "<" + n + ">");
    }
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(raiz, false));
    for (const QString& n : nombres)
        EXPECT_EQ(r.ReadString(n), "<" + n + ">") << n.toStdString();
    QStringList leidos = r.GetValueNames();
    leidos.sort();
    QStringList esperados = nombres;
    esperados.sort();
    EXPECT_EQ(leidos, esperados);
    EXPECT_TRUE(r.GetKeyNames().isEmpty());
}
