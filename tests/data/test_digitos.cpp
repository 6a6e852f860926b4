/*
 * Checks the check-digit and seal-number helpers against fixed inputs with known results. Identity
 * cards and RUTs share one table: each row carries its kind, and a single parameterized body uses
 * it to pick the validator. Container codes and seals are compared directly in plain tests. No
 * state passes between cases, so they can run in any order.
 */
#include "Funciones_Generales.h"

#include <gtest/gtest.h>

using namespace korvanda;

namespace {

enum class Clase { Cedula, Rut };

struct Caso {
    Clase clase;
    const char* numero;
    bool valido;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Caso; without it a failing row would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const Caso& c)
{
    return os << (c.clase == Clase::Cedula ? "cedula " : "rut ") << '"' << c.numero << '"';
}

class DigitosTest : public ::testing::TestWithParam<Caso> {};

TEST_P(DigitosTest, Veredicto)
{
    const Caso& c = GetParam();
    const QString n = QString::fromUtf8(c.numero);
    EXPECT_EQ(c.clase == Clase::Cedula ? valido_cedula(n) : valido_rut(n), c.valido);
}

// Rows are named by position (Tabla/DigitosTest.Veredicto/0 and on), so inserting one renumbers
// those after it. For a RUT, text after the twelfth character is ignored, while a card with a
// leading space is refused. In 211000060010 the weights 4,3,2,9,8,7,6,5,4,3,2 give 45, remainder
// 1, and 11 - 1 = 10 is not a single digit.
INSTANTIATE_TEST_SUITE_P(
    Tabla, DigitosTest,
    ::testing::Values(
        // identity cards: 1234567 weighs 148, so its digit is 2
        Caso{Clase::Cedula, "1.234.567-2", true},
        Caso{Clase::Cedula, "12345672", true},
        Caso{Clase::Cedula, "1234567-3", false},
        Caso{Clase::Cedula, "1.2A4.567-2", false},
        // a six-digit card is the same number with a leading zero
        Caso{Clase::Cedula, "123.456-1", true},
        Caso{Clase::Cedula, "01234561", true},
        Caso{Clase::Cedula, "123456-0", false},
        // bad input
        Caso{Clase::Cedula, "", false},
        Caso{Clase::Cedula, "0", false},
        Caso{Clase::Cedula, "-", false},
        Caso{Clase::Cedula, "   ", false},
        Caso{Clase::Cedula, "1234567-A", false},
        Caso{Clase::Cedula, "1234567- ", false},
        Caso{Clase::Cedula, " 1234567-2", false},
        Caso{Clase::Cedula, "123456789012345678901234567890-1", false},
        Caso{Clase::Cedula, "12345678-0", false},
        // RUT: 21123456001 weighs 145, remainder 2, digit 9
        Caso{Clase::Rut, "211234560019", true},
        Caso{Clase::Rut, "211234560019 resto", true},
        Caso{Clase::Rut, "211234560018", false},
        Caso{Clase::Rut, "211234560119", false},  // 10th digit not 0
        Caso{Clase::Rut, "211234561019", false},  // 9th digit not 0
        Caso{Clase::Rut, "001234560019", false},  // starts with 00
        Caso{Clase::Rut, "221234560016", false},  // starts with 22, right digit
        Caso{Clase::Rut, "210000000019", false},  // digits 3 to 8 all 0
        Caso{Clase::Rut, "211000080010", true},   // remainder 0 needs 0
        Caso{Clase::Rut, "211000080011", false},
        Caso{Clase::Rut, "211000060010", false},  // remainder 1: no digit fits
        Caso{Clase::Rut, "211000060011", false},
        // bad input
        Caso{Clase::Rut, "", false},
        Caso{Clase::Rut, "21123456001", false},
        Caso{Clase::Rut, "2112345600 9", false},
        Caso{Clase::Rut, "21123456001X", false},
        Caso{Clase::Rut, "2A1234560019", false},  // a letter is not a 0
        Caso{Clase::Rut, "            ", false}));

TEST(Contenedor, ValoresDeLetras)
{
    // Values skip the multiples of 11: B jumps over 11, L over 22 and V over 33.
    EXPECT_EQ(valor_letra_contenedor("A"), 10);
    EXPECT_EQ(valor_letra_contenedor("B"), 12);
    EXPECT_EQ(valor_letra_contenedor("K"), 21);
    EXPECT_EQ(valor_letra_contenedor("L"), 23);
    EXPECT_EQ(valor_letra_contenedor("U"), 32);
    EXPECT_EQ(valor_letra_contenedor("V"), 34);
    EXPECT_EQ(valor_letra_contenedor("Z"), 38);
    EXPECT_EQ(valor_letra_contenedor("b"), 0);
    EXPECT_EQ(valor_letra_contenedor("1"), 0);
    EXPECT_EQ(valor_letra_contenedor("AB"), 0);
    EXPECT_EQ(valor_letra_contenedor(""), 0);
    // Two bytes in UTF-8 but one QString character, so this tests a letter outside A to Z, not the
    // length.
    EXPECT_EQ(valor_letra_contenedor(QString::fromUtf8("Ñ")), 0);
}

TEST(Contenedor, DigitoDeControl)
{
    // The letters give 13 + 30*2 + 28*4 + 32*8 = 441 and the digits, weighted 16 to 512, 5744;
    // 6185 mod 11 is 3.
    EXPECT_EQ(digito_contenedor("CSQU", "305438"), 3);
    EXPECT_EQ(digito_contenedor("MSKU", "907032"), 3);
    EXPECT_EQ(digito_contenedor("TGHU", "123456"), 7);
    // missing or wrong characters count as 0, never raise
    EXPECT_EQ(digito_contenedor("", ""), 0);
    EXPECT_EQ(digito_contenedor("CS", "30"), digito_contenedor("CS\x01\x01", "30xxxx"));
    for (const char* p : {"", "a", "ZZZZZZZZ"})
        for (const char* n : {"", "9", "99999999", "ab"}) {
            const int d = digito_contenedor(p, n);
            EXPECT_GE(d, 0);
            EXPECT_LE(d, 9);
        }
}

TEST(Precintos, Normalizacion)
{
    // From 20230612 on only digits are kept; a day earlier the letters stay too.
    EXPECT_EQ(normalizo_documento(" AB-12.34 ", "20230612"), "1234");
    EXPECT_EQ(normalizo_documento(" AB-12.34 ", "20230611"), "AB1234");
    // Digits alone would leave this empty, yet it is kept, in upper case.
    EXPECT_EQ(normalizo_documento("nc", "20230612"), "NC");
    EXPECT_EQ(normalizo_documento(" Nc ", "20240101"), "NC");
    EXPECT_EQ(normalizo_documento("nc", "20230611"), "nc");
    // Of 18 digits the last 15 remain.
    EXPECT_EQ(normalizo_documento("123456789012345678", "20230612"), "456789012345678");
    EXPECT_EQ(normalizo_documento("", "20230612"), "");
    // today is past the cut-over
    EXPECT_EQ(normalizo_documento("A-1"), "1");
}

} // namespace
