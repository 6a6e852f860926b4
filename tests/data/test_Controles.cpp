// The small pieces every window built in code uses: masks of the original
// forms in Qt's letters, the text such a masked edit reports, and edits that
// change letter case as the user types.

#include "Controles.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvanda;

namespace {

TEST(Controles, MascarasTraducidas)
{
    struct Caso {
        const char* original;
        const char* qt;
    };
    const Caso casos[] = {
        {"!99/99/9999;1;_", "00/00/0000;_"}, // optional digits, blank "_"
        {"000-000;0;_", "999-999;_"},        // required digits
        {"!90:00;1; ", "09:99; "},
        {"AAA", "AAA"},
    };
    for (const Caso& k : casos)
        EXPECT_EQ(mascara_qt(QString::fromLatin1(k.original)), QString::fromLatin1(k.qt)) << k.original;
}

TEST(Controles, TextoComoLoDaLaMascaraOriginal)
{
    QLineEdit e;
    e.setInputMask(mascara_qt(QStringLiteral("!99/99/9999;1;_")));
    EXPECT_EQ(e.text(), QStringLiteral("//"));
    EXPECT_EQ(texto_con_mascara(&e), QStringLiteral("  /  /    "));
    e.setText(QStringLiteral("15/03/1990"));
    EXPECT_EQ(texto_con_mascara(&e), QStringLiteral("15/03/1990"));
    e.setText(QStringLiteral("1503"));
    EXPECT_EQ(texto_con_mascara(&e), QStringLiteral("15/03/    "));
    QLineEdit sin;
    sin.setText(QStringLiteral(" libre "));
    EXPECT_EQ(texto_con_mascara(&sin), QStringLiteral(" libre "));
}

TEST(Controles, MayusculasYMinusculasAlEscribir)
{
    QLineEdit may;
    QLineEdit min;
    mayusculas(&may);
    minusculas(&min);
    QTest::keyClicks(&may, QStringLiteral("abc"));
    QTest::keyClick(&may, Qt::Key_Left);
    QTest::keyClicks(&may, QStringLiteral("x"));
    EXPECT_EQ(may.text(), QStringLiteral("ABXC"));
    EXPECT_EQ(may.cursorPosition(), 3);
    QTest::keyClicks(&min, QStringLiteral("Ana@Mail.COM"));
    EXPECT_EQ(min.text(), QStringLiteral("ana@mail.com"));
    // text set by the program is left as it is
    may.setText(QStringLiteral("sin cambio"));
    EXPECT_EQ(may.text(), QStringLiteral("sin cambio"));
}

} // namespace
