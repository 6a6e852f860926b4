// What the manifest and carrier windows decide without widgets: the arrival
// date typed in the masked field and a carrier's complete tax number.

#include "reglas_manifiesto.h"

#include <gtest/gtest.h>

using namespace korvanda;

namespace {

TEST(ReglasManifiesto, FechaDeArribo)
{
    struct Caso {
        const char* texto;
        QDate esperada; // invalid: "Fecha de Arribo incorrecta"
    };
    const Caso casos[] = {
        {"15/03/2024", QDate(2024, 3, 15)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"31/12/1999", QDate(1999, 12, 31)},
        // what the masked field gives back when a digit was left out
        {"5/3/2024", QDate(2024, 3, 5)},
        {"31/02/2024", {}},
        {"29/02/2023", {}},
        {"00/01/2024", {}},
        {"15/13/2024", {}},
        {"15/03/24", {}},
        {"15/03/", {}},
        {"//", {}},
        {"", {}},
        {"15-03-2024", {}},
        {"15/03/2024x", {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(leo_fecha_arribo(QString::fromUtf8(c.texto)), c.esperada) << c.texto;
}

TEST(ReglasManifiesto, RucCompleto)
{
    struct Caso {
        QString ruc;
        bool completo;
    };
    const Caso casos[] = {
        {"211234560019", true},
        {"000000000000", true},
        {"21123456001", false},
        {"2112345600190", false},
        {"21123456001A", false},
        {"21123456 019", false},
        {"", false},
        // digits of other scripts are not the twelve the customs expect
        {QString::fromUtf8("٢١١٢٣٤٥٦٠٠١٩"), false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ruc_completo(c.ruc), c.completo) << c.ruc.toStdString();
}

} // namespace
