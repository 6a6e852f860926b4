// The bar of long work: up from the work's start over the window it covers,
// the work that needs no window on a thread of its own, and Cancelar heard
// by the work however long it would run.

#include "EsperaTrabajo.h"
#include "Ventanas.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvanda;
using namespace korvanda::prueba;

TEST(EsperaTrabajo, LaBarraEstaDesdeElInicioYElTrabajoCorreAparte)
{
    QWidget ventana;
    ventana.setWindowTitle("Korvanda");
    ventana.show();
    TEsperaTrabajo espera(&ventana, "Leyendo la planilla m.xlsx...");
    // up before any work is done, over the window, its only way out Cancelar
    QProgressDialog* b = barra_descarga();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isModal());
    EXPECT_EQ(b->windowTitle(), "Korvanda");
    EXPECT_EQ(b->labelText(), "Leyendo la planilla m.xlsx...");

    Qt::HANDLE hilo = nullptr;
    EXPECT_TRUE(espera.corro([&](const TAvanceTrabajo& avance) {
        hilo = QThread::currentThreadId();
        for (int i = 1; i <= 50; ++i)
            EXPECT_TRUE(avance(i, 50));
    }));
    EXPECT_NE(hilo, nullptr);
    EXPECT_NE(hilo, QThread::currentThreadId());
    // what the work said last is what the bar shows
    EXPECT_EQ(b->maximum(), 50);
    EXPECT_EQ(b->value(), 50);

    // work on the window's thread tells its steps, with its own words
    EXPECT_TRUE(espera.avance(3, 10, "Guardando las filas..."));
    EXPECT_EQ(b->labelText(), "Guardando las filas...");
    EXPECT_EQ(b->value(), 3);
    espera.cierro();
    EXPECT_EQ(barra_descarga(), nullptr);
}

TEST(EsperaTrabajo, CancelarDetieneElTrabajoQueNoTerminariaSolo)
{
    QWidget ventana;
    ventana.show();
    TEsperaTrabajo espera(&ventana, "Leyendo la planilla m.xlsx...");
    int vueltas = 0;
    bool detenido = false;
    {
        const CanceloDescarga cancelo([] { return true; });
        // work that goes on until it is told to stop (an hour at most, so a
        // failure cannot hold the run)
        EXPECT_FALSE(espera.corro([&](const TAvanceTrabajo& avance) {
            const QDeadlineTimer hora(3600 * 1000);
            while (!hora.hasExpired()) {
                ++vueltas;
                if (!avance(vueltas, 0)) {
                    detenido = true;
                    return;
                }
                QThread::msleep(1);
            }
        }));
    }
    EXPECT_TRUE(detenido);
    EXPECT_TRUE(espera.cancelada());
    // and nothing more runs under it
    EXPECT_FALSE(espera.avance(1, 2));
    EXPECT_FALSE(espera.corro([](const TAvanceTrabajo&) { ADD_FAILURE() << "corrio tras cancelar"; }));
}

TEST(EsperaTrabajo, UnFalloDelTrabajoLlegaAQuienEspera)
{
    TEsperaTrabajo espera(nullptr, "Leyendo...");
    EXPECT_THROW(espera.corro([](const TAvanceTrabajo&) { throw std::runtime_error("sin memoria"); }), std::runtime_error);
    // the bar is left as it was, ready for the caller's message
    EXPECT_FALSE(espera.cancelada());
}
