/*
 * Checks TRegistry against the real per-user settings store, under a subtree that the fixture
 * clears around each test. Several tests write through one object inside a block and read through
 * a second one, so what is read must have outlived the writer. Together they fix the rules callers
 * rely on: names match in any case, looking creates nothing, integers and strings stay distinct,
 * and a failed integer read leaves the caller's variable alone. The last test skips the writer and
 * feeds the reader a hand-written file.
 */
#include "Registro.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace korvanda;

namespace {
// The file test rebuilds this path as organization plus lower-case application name, and other
// tests spell parts of it out, so a change here must be made there too.
const QString raiz = QStringLiteral("Software\\Quendari\\PruebaRegistro");

class RegistroTest : public ::testing::Test {
protected:
    // Clearing beforehand as well covers a run that died before TearDown. The result is ignored
    // because DeleteKey returns false when the key is not there.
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
    // The listing keeps the spelling of the first write, "Nombre", even after the write as
    // "NOMBRE".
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
    // Only direct children are listed, by their own name and not their path.
    EXPECT_EQ(r.GetKeyNames(), QStringList{"Dos"});
    r.CloseKey();

    EXPECT_TRUE(r.DeleteKey(raiz + "\\UNO\\DOS"));
    EXPECT_FALSE(r.KeyExists(raiz + "\\Uno\\Dos"));
    EXPECT_FALSE(r.DeleteKey(raiz + "\\Uno\\Dos"));
    // "Uno" still exists below at this point, so this also proves that deleting a key takes its
    // subkeys along.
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

    // a string of digits reads as that integer too (settings typed by hand), and
    // a string that looks like a stored integer stays a string
    n = 99;
    EXPECT_TRUE(r.ReadInteger("Texto", n));
    EXPECT_EQ(n, 17);
    EXPECT_EQ(r.ReadString("Texto"), "17");
    n = 99;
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
    // "%2F" guards against an escaping that turns "/" into "%2F" but leaves "%" alone: that name
    // would then read back as "/".
    const QStringList nombres{"a\\b", "c/d", "50%", "%2F"};
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(raiz, true));
        // Each value carries its own name, so two names stored in one place would show up as a
        // wrong text.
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
    // Had a slash been taken as a path separator, "a\b" would have left a subkey "a" here.
    EXPECT_TRUE(r.GetKeyNames().isEmpty());
}

TEST_F(RegistroTest, EnterosLeidosDeTextos)
{
    struct Caso {
        const char* guardado;
        bool es_entero;
        int valor;
    };
    // Surrounding blanks, a sign and leading zeros are accepted, and "007" is decimal 7.
    // "99999999999" is all digits but does not fit a 32-bit int, so it is refused and not
    // truncated.
    const Caso casos[] = {
        {"1", true, 1},          {"3128", true, 3128},  {"-7", true, -7},    {"+8", true, 8},
        {"007", true, 7},        {" 12 ", true, 12},    {"\t5", true, 5},    {"", false, 0},
        {"   ", false, 0},       {"uno", false, 0},     {"1a", false, 0},    {"1 2", false, 0},
        {"0x10", false, 0},      {"1.5", false, 0},     {"-", false, 0},     {"99999999999", false, 0},
        {"dword:5", false, 0},   {"sz:5", false, 0},
    };
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(raiz, true));
        int i = 0;
        for (const Caso& c : casos)
            r.WriteString(QStringLiteral("v%1").arg(i++), QString::fromUtf8(c.guardado));
        r.WriteInteger("guardado", 42);
        r.WriteInteger("negativo", -3);
    }
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(raiz, false));
    int i = 0;
    for (const Caso& c : casos) {
        // No case holds -1000, so finding it afterwards proves that a refused text such as "1a"
        // left n untouched.
        int n = -1000;
        EXPECT_EQ(r.ReadInteger(QStringLiteral("v%1").arg(i++), n), c.es_entero)
            << "'" << c.guardado << "'";
        EXPECT_EQ(n, c.es_entero ? c.valor : -1000) << "'" << c.guardado << "'";
    }
    int n = 0;
    EXPECT_TRUE(r.ReadInteger("guardado", n));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(r.ReadInteger("negativo", n));
    EXPECT_EQ(n, -3);
}

// The settings file edited by hand, as an office does for the test environment
// or a proxy: plain lines with no type marks.
TEST_F(RegistroTest, EnterosEscritosAManoEnElArchivo)
{
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(raiz, true));
    }
    // On Linux the native format is an INI text file, which is why it can be overwritten as plain
    // text. The lower-case name has to match the file TRegistry uses for raiz.
    const QString archivo =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendari", "pruebaregistro").fileName();
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) << archivo.toStdString();
    // QSettings keeps keys without a group under [General], so these lines are values of raiz
    // itself.
    f.write("[General]\nDESA=1\nPORT=3128\nAUTENTICATION = 1\nHOST=proxy.local\nUSER=\n");
    // Closing flushes the text to disk before the reader opens the key.
    f.close();

    TRegistry r;
    ASSERT_TRUE(r.OpenKey(raiz, false));
    int n = 0;
    EXPECT_TRUE(r.ReadInteger("DESA", n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(r.ReadInteger("port", n));
    EXPECT_EQ(n, 3128);
    EXPECT_TRUE(r.ReadInteger("AUTENTICATION", n));
    EXPECT_EQ(n, 1);
    // Neither a host name nor an empty value is an integer, so the 9 must survive both reads.
    n = 9;
    EXPECT_FALSE(r.ReadInteger("HOST", n));
    EXPECT_FALSE(r.ReadInteger("USER", n));
    EXPECT_EQ(n, 9);
    EXPECT_EQ(r.ReadString("HOST"), "proxy.local");
}
