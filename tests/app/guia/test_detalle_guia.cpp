// What the waybill window does with its small dialogs' answers, without
// widgets: the rows appended or changed and how they are marked, the
// refusals, and the dialogs' number readings.

#include "Funciones_Generales.h"
#include "detalle_guia.h"

#include <gtest/gtest.h>

using namespace korvanda;

namespace {

// Each agrego_ function appends one row to the list it is given, copies the dialog's data into it,
// marks it with estado 9 and numerado false, and raises the caller's flag. The flag is false
// before each call, so a call that forgets to raise it fails instead of passing on the true left
// by the previous one.
TEST(DetalleGuia, AgregarMarcaCadaHijoNuevoComoSuListaPide)
{
    bool otros = false;
    __mercaderias mercaderias;
    __mercaderia* m = agrego_mercaderia(mercaderias, {QStringLiteral("2"), QStringLiteral("CAMISAS")}, otros);
    ASSERT_EQ(mercaderias.count(), 1);
    // The returned pointer is the row held by the list, not a copy, so what is checked through m
    // is what the list keeps.
    EXPECT_EQ(m, mercaderias.get_item(0));
    EXPECT_EQ(m->tipoDeMercaderia, "2");
    EXPECT_EQ(m->descripcion, "CAMISAS");
    EXPECT_EQ(m->estado, 9);
    EXPECT_FALSE(m->numerado);
    EXPECT_EQ(m->tipo_registro, "");
    // goods lines added here carry no currency, unit, value or quantity
    EXPECT_EQ(m->moneda, 0);
    EXPECT_EQ(m->valor, 0.0);
    EXPECT_TRUE(otros);

    otros = false;
    __pagos pagos;
    __pago* p = agrego_pago(pagos, {QStringLiteral("C"), QStringLiteral("VISA"), QStringLiteral("4321")}, otros);
    EXPECT_EQ(p->formaDePago, "C");
    EXPECT_EQ(p->emisor, "VISA");
    EXPECT_EQ(p->tarjeta, "4321");
    EXPECT_EQ(p->estado, 9);
    EXPECT_FALSE(p->numerado);
    EXPECT_TRUE(otros);

    bool manif = false;
    __asociaciones asociaciones;
    TDatosAsociacion da{1, QStringLiteral("001234"), 2, 2026, 7, 3.5, false};
    __asociacion* a = agrego_asociacion(asociaciones, da, manif);
    EXPECT_EQ(a->tipo_doc, 1);
    EXPECT_EQ(a->numero_doc, "001234");
    EXPECT_EQ(a->aduana, 2);
    EXPECT_EQ(a->ano_prese, 2026);
    EXPECT_EQ(a->nume_serie, 7);
    EXPECT_EQ(a->cantidad, 3.5);
    EXPECT_EQ(a->estado, 9);
    EXPECT_FALSE(a->numerado);
    EXPECT_EQ(a->operacion, "A");
    EXPECT_TRUE(manif);

    otros = false;
    __imagenes imagenes;
    __imagen* i = agrego_imagen(imagenes, {3, 77}, otros);
    EXPECT_EQ(i->secuencial, 3);
    EXPECT_EQ(i->numero, 77);
    EXPECT_EQ(i->estado, 9);
    // Images and VUCE rows carry the letter A in tipo_registro, while an association carries it in
    // operacion.
    EXPECT_EQ(i->tipo_registro, "A");
    EXPECT_TRUE(otros);

    otros = false;
    __vuces vuces;
    __vuce* v = agrego_vuce(vuces, {QStringLiteral("CO"), QStringLiteral("2026-00012"), 2, 2.5, 12.75, 0.5}, otros);
    EXPECT_EQ(v->codigo, "CO");
    EXPECT_EQ(v->numero, "2026-00012");
    EXPECT_EQ(v->linea, 2);
    EXPECT_EQ(v->cantidad, 2.5);
    EXPECT_EQ(v->valor, 12.75);
    EXPECT_EQ(v->peso, 0.5);
    EXPECT_EQ(v->estado, 9);
    EXPECT_EQ(v->tipo_registro, "A");
    EXPECT_TRUE(otros);
}

// Each row starts with an estado of 0 or 3, so the 9 read afterwards can only come from the
// change. A goods line is also expected to keep its tipo_registro letter.
TEST(DetalleGuia, ModificarMarcaParaEnviarYLevantaLaMarcaDeLaVentana)
{
    bool otros = false;
    __mercaderia m;
    m.tipo_registro = QStringLiteral("A");
    m.estado = 0;
    modifico_mercaderia(m, {QStringLiteral("3"), QStringLiteral("CELULAR")}, otros);
    EXPECT_EQ(m.tipoDeMercaderia, "3");
    EXPECT_EQ(m.descripcion, "CELULAR");
    EXPECT_EQ(m.estado, 9);
    EXPECT_EQ(m.tipo_registro, "A");
    EXPECT_TRUE(otros);

    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three lambdas would have three different types and the type of the braced list could not be
    // deduced. Each one makes its own row and returns whether it was changed as expected; the flag
    // is checked in the loop body.
    for (auto cambio : {+[](bool& o) {
                            __pago p;
                            p.estado = 3;
                            modifico_pago(p, {QStringLiteral("D"), QStringLiteral("MAST"), QStringLiteral("1111")}, o);
                            return p.estado == 9 && !p.numerado && p.emisor == "MAST";
                        },
                        +[](bool& o) {
                            __imagen i;
                            i.estado = 0;
                            modifico_imagen(i, {5, 6}, o);
                            return i.estado == 9 && !i.numerado && i.secuencial == 5 && i.numero == 6;
                        },
                        +[](bool& o) {
                            __vuce v;
                            v.estado = 0;
                            modifico_vuce(v, {QStringLiteral("CO"), QStringLiteral("N"), 1, 1, 2, 3}, o);
                            return v.estado == 9 && !v.numerado && v.peso == 3;
                        }}) {
        bool o = false;
        EXPECT_TRUE(cambio(o));
        EXPECT_TRUE(o);
    }
}

// An association that is already numbered can be changed in place: it stays numbered, goes to
// estado 9 and its operacion turns from A to M. One that is not numbered keeps its A through the
// same change.
TEST(DetalleGuia, UnaAsociacionNumeradaModificadaSeEnviaComoCambio)
{
    const TDatosAsociacion d{5, QStringLiteral("T-99"), 14, 2025, 3, 2, false};
    bool manif = false;
    __asociacion numerada;
    numerada.numerado = true;
    numerada.estado = 3;
    numerada.operacion = QStringLiteral("A");
    modifico_asociacion(numerada, d, manif);
    EXPECT_EQ(numerada.estado, 9);
    EXPECT_EQ(numerada.operacion, "M");
    EXPECT_TRUE(numerada.numerado);
    EXPECT_EQ(numerada.numero_doc, "T-99");
    EXPECT_TRUE(manif);

    // one that customs never held keeps its letter and state
    manif = false;
    __asociacion nueva;
    nueva.estado = 9;
    nueva.operacion = QStringLiteral("A");
    modifico_asociacion(nueva, d, manif);
    EXPECT_EQ(nueva.estado, 9);
    EXPECT_EQ(nueva.operacion, "A");
    EXPECT_EQ(nueva.aduana, 14);
    EXPECT_TRUE(manif);
}

TEST(DetalleGuia, UnHijoNumeradoNoSeModifica)
{
    __mercaderia m;
    __pago p;
    __imagen i;
    __vuce v;
    EXPECT_EQ(rechazo_modificar(m), "");
    EXPECT_EQ(rechazo_modificar(p), "");
    EXPECT_EQ(rechazo_modificar(i), "");
    EXPECT_EQ(rechazo_modificar(v), "");
    // The same four rows pass first and are refused once numerado is set, so that flag alone
    // decides. Associations are not among them, since a numbered one is changed with operacion M
    // instead of being refused.
    m.numerado = p.numerado = i.numerado = v.numerado = true;
    EXPECT_EQ(rechazo_modificar(m), "No se puede modificar una mercaderia. Debe darla de baja y nuevamente de alta ante DNA");
    EXPECT_EQ(rechazo_modificar(p), "No se puede modificar el pago. Debe darla de baja y nuevamente de alta ante DNA");
    EXPECT_EQ(rechazo_modificar(i), "No se puede modificar la imagen. Debe darla de baja y nuevamente de alta ante DNA");
    EXPECT_EQ(rechazo_modificar(v), "No se puede modificar el certificado. Debe darla de baja y nuevamente de alta ante DNA");
}

TEST(DetalleGuia, AltaYBajaDePagosSoloEnLasFilasElegidas)
{
    __pagos pagos;
    for (int k = 0; k < 3; ++k) {
        __pago* p = pagos.add();
        p->estado = 3;
        p->numerado = true;
        p->tipo_registro = QStringLiteral("A");
    }
    // Indexes 7 and -1 lie outside the three rows and must be skipped. The false asks for a
    // "Baja": rows 0 and 2 go to estado 9 and letter B but stay numbered.
    asigno_operacion_pagos(pagos, {0, 2, 7, -1}, false);
    for (int k : {0, 2}) {
        EXPECT_EQ(pagos.get_item(k)->estado, 9);
        EXPECT_TRUE(pagos.get_item(k)->numerado);
        EXPECT_EQ(pagos.get_item(k)->tipo_registro, "B");
    }
    EXPECT_EQ(pagos.get_item(1)->estado, 3);
    EXPECT_EQ(pagos.get_item(1)->tipo_registro, "A");

    // True asks for an "Alta": row 1 goes to estado 9 with letter A and loses its numerado mark.
    asigno_operacion_pagos(pagos, {1}, true);
    EXPECT_EQ(pagos.get_item(1)->estado, 9);
    EXPECT_FALSE(pagos.get_item(1)->numerado);
    EXPECT_EQ(pagos.get_item(1)->tipo_registro, "A");
}

// Either mark is read; the sum is shown with the tests' es_UY decimal comma.
TEST(DetalleGuia, SumaDeValores)
{
    // Each text is read alone and counts as zero when it is not a number. In the third row 10 + 0
    // + 0 + 0.125 gives 10.125, shown as 10,13 because the half is rounded up; 1,2,5 has two marks
    // and adds nothing. The total is padded on the left to 15 characters.
    struct Caso {
        QStringList textos;
        QString total;
    } casos[] = {
        {{"100", "20.5", "", "3"}, "         123,50"},
        {{"", "", "", ""}, "           0,00"},
        {{" 10", "abc", "1,2,5", "0.125"}, "          10,13"},
        {{"1,5", "2.25", "", ""}, "           3,75"},
        {{"-5", "2", "", ""}, "          -3,00"},
    };
    for (const Caso& c : casos) {
        const QString t = sumo_valores(c.textos);
        EXPECT_EQ(t, c.total) << c.textos.join('|').toStdString();
        EXPECT_EQ(t.size(), 15);
    }
}

// The number is rounded and then padded to at least six digits: 12.6 becomes 13 and then 000013,
// while 1234567 keeps its seven digits. Zero is refused after rounding, so 0.4 fails like 0.
TEST(DetalleGuia, NumeroDeDua)
{
    struct Caso {
        const char* texto;
        bool valido;
        const char* numero;
    } casos[] = {
        {"1234", true, "001234"}, {" 42 ", true, "000042"}, {"12.6", true, "000013"},
        {"123456", true, "123456"}, {"1234567", true, "1234567"},
        {"0", false, ""}, {"ABC", false, ""}, {"-5", false, ""}, {"", false, ""}, {"0.4", false, ""},
        {"12A", false, ""}, {"1e40", false, ""},
    };
    for (const Caso& c : casos) {
        // A refused text must leave the output argument as it was, so n starts with a marker that
        // a stray write would replace.
        QString n = QStringLiteral("sin tocar");
        EXPECT_EQ(numero_dua(QString::fromLatin1(c.texto), n), c.valido) << c.texto;
        if (c.valido)
            EXPECT_EQ(n, QLatin1String(c.numero)) << c.texto;
        else
            EXPECT_EQ(n, "sin tocar") << c.texto;
    }
}

// An integer reading gives 0 for 7.5 instead of cutting it to 7, while the decimal reading takes a
// point or a comma. Leading blanks are ignored by both.
TEST(DetalleGuia, NumerosQueNoLoSonValenCero)
{
    EXPECT_EQ(entero_o_cero(" 17 "), 17);
    EXPECT_EQ(entero_o_cero("abc"), 0);
    EXPECT_EQ(entero_o_cero("7.5"), 0);
    EXPECT_EQ(entero_o_cero(""), 0);
    EXPECT_EQ(numero_o_cero(" 2.5"), 2.5);
    EXPECT_EQ(numero_o_cero("2,5"), 2.5);
    EXPECT_EQ(numero_o_cero("X"), 0.0);
}

} // namespace
