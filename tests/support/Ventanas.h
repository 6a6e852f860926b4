#pragma once
// The window-test toolkit: every test that drives a window goes through it.
// - RespondoVentana answers the next modal window of a name and fails the test
//   when that window never opens; SinVentana fails it when one opens;
// - textos_columna / fila_con read a list as the user sees it;
// - PruebaVentanas starts a test on a new office's database with the
//   program's global objects, messages cleared, and tears everything down
//   again (open windows, globals, database), so that a test program also
//   passes when all its tests run in one process.
// Message boxes are not windows here: they are answered through Mensajes.

#include "BaseDePrueba.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QDialog;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace korvanda::prueba {

// Waits for a modal window whose objectName is `nombre` (the windows carry
// the original form names: "Tenvio_dna", "TfrmManifiesto"), runs `accion` on
// it once it is shown and, when `accion` left it open, rejects it. Declare it
// before the call that opens the window; at the end of its scope the test
// fails when the window never opened.
class RespondoVentana {
public:
    RespondoVentana(const QString& nombre, std::function<void(QDialog*)> accion);
    ~RespondoVentana();
    RespondoVentana(const RespondoVentana&) = delete;
    RespondoVentana& operator=(const RespondoVentana&) = delete;

    bool abrio() const { return abrio_; }

private:
    void miro();

    QString nombre_;
    std::function<void(QDialog*)> accion_;
    QTimer reloj_;
    bool abrio_ = false;
    bool en_accion_ = false;
};

// The opposite guard: a modal window whose objectName is `nombre` must not
// open while it lives. Should it open, it is rejected at once (the test goes
// on instead of waiting forever) and the test fails.
class SinVentana {
public:
    explicit SinVentana(const QString& nombre);
    ~SinVentana();
    SinVentana(const SinVentana&) = delete;
    SinVentana& operator=(const SinVentana&) = delete;

    bool abrio() const { return abrio_; }

private:
    QString nombre_;
    QTimer reloj_;
    bool abrio_ = false;
};

// The texts of one column of a list, top to bottom.
QStringList textos_columna(const QTreeWidget* lista, int columna = 0);
// The first row whose text in `columna` is `texto`; nullptr when none.
QTreeWidgetItem* fila_con(const QTreeWidget* lista, const QString& texto, int columna = 0);
// A click of the mouse on a row, as the user makes it.
void clic_fila(QTreeWidget* lista, QTreeWidgetItem* item, Qt::KeyboardModifiers teclas = {});

// A window test on a new office's database with the program's global objects.
class PruebaVentanas : public BaseDePrueba {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows a window as the program would and lets it paint.
    static void muestro(QWidget& ventana);
};

} // namespace korvanda::prueba
