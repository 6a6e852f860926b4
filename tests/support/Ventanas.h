#pragma once
// The window-test toolkit: every test that drives a window goes through it.
// - RespondoVentana answers the next modal window of a name and fails the test
//   when that window never opens; NingunaVentana fails it when one opens;
// - barra_descarga finds the bar of a download the clerk waits for, and
//   CanceloDescarga clicks its Cancelar;
// - textos_columna / fila_con read a list as the user sees it;
// - PruebaVentanas starts a test on a new office's database with the
//   program's global objects, messages cleared, and tears everything down
//   again (open windows, globals, database), so that a test program also
//   passes when all its tests run in one process.
// - LocaleDelUsuario puts a test under another user's locale.
// Message boxes are not windows here: they are answered through Mensajes.

#include "BaseDePrueba.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QDialog;
class QProgressDialog;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace korvanda::prueba {

// Waits for a modal window whose objectName is `nombre` (the windows carry
// the original form names, the class name without its "T": "envio_dna" for
// Tenvio_dna, "lista_err" for Tlista_err), runs `accion` on it once it is
// shown and, when `accion` left it open, rejects it. Declare it before the
// call that opens the window; at the end of its scope the test fails when
// the window never opened.
//
// With a list of actions it answers as many successive openings of that
// window (the same instance shown again, or a new one), one action each, and
// fails when fewer happened. Windows opened from inside an action (a window
// over a window) are answered by another RespondoVentana declared inside it.
class RespondoVentana {
public:
    RespondoVentana(const QString& nombre, std::function<void(QDialog*)> accion);
    RespondoVentana(const QString& nombre, QList<std::function<void(QDialog*)>> acciones);
    ~RespondoVentana();
    RespondoVentana(const RespondoVentana&) = delete;
    RespondoVentana& operator=(const RespondoVentana&) = delete;

    bool abrio() const { return abrio_; }
    int veces() const { return int(hechas_); }

private:
    void miro();

    QString nombre_;
    QList<std::function<void(QDialog*)>> acciones_;
    qsizetype hechas_ = 0;
    QTimer reloj_;
    bool abrio_ = false;
    bool en_accion_ = false;
};

// The opposite: while it lives, a modal window named `nombre` that opens is
// closed at once and fails the test (a command that must refuse).
class NingunaVentana {
public:
    explicit NingunaVentana(const QString& nombre);
    ~NingunaVentana();
    NingunaVentana(const NingunaVentana&) = delete;
    NingunaVentana& operator=(const NingunaVentana&) = delete;

    bool abrio() const { return abrio_; }

private:
    QString nombre_;
    QTimer reloj_;
    bool abrio_ = false;
};

// The bar of a download the clerk waits for (TEsperaDescarga), found among
// the windows (it is modal to the whole program); nullptr when none is up.
QProgressDialog* barra_descarga();

// While it lives, the bar of a download is cancelled as its Cancelar would,
// `ms` milliseconds after it was first seen; what it read and its title then
// are kept. At the end of its scope the test fails when no bar was cancelled.
class CanceloDescarga {
public:
    explicit CanceloDescarga(int ms = 400);
    ~CanceloDescarga();
    CanceloDescarga(const CanceloDescarga&) = delete;
    CanceloDescarga& operator=(const CanceloDescarga&) = delete;

    bool cancelo() const { return cancelo_; }
    QString etiqueta() const { return etiqueta_; }
    QString titulo() const { return titulo_; }

private:
    int ms_;
    QTimer reloj_;
    qint64 vista_ms_ = -1;
    bool cancelo_ = false;
    QString etiqueta_, titulo_;
};

// A case of a window open while another station stores in its record.
struct TCasoOtroPuesto {
    const char* caso;
    QString otro;         // the other station's statements (otro_puesto)
    const char* nombrado; // what the refusal names; empty when the save goes through
    QStringList despues;  // "columna=valor" of the row afterwards (compruebo_columnas)
};
// The first message shown is the refusal of a save over what another station
// changed in `registro` ("la guía G1"), or deleted, since it was loaded, and
// names `nombrado`.
void compruebo_rechazo_ajeno(const QString& registro, const QString& nombrado);

// The texts of one column of a list, top to bottom.
QStringList textos_columna(const QTreeWidget* lista, int columna = 0);
// The first row whose text in `columna` is `texto`; nullptr when none.
QTreeWidgetItem* fila_con(const QTreeWidget* lista, const QString& texto, int columna = 0);
// A click of the mouse on a row, as the user makes it.
void clic_fila(QTreeWidget* lista, QTreeWidgetItem* item, Qt::KeyboardModifiers teclas = {});

// While it lives, the user's locale as the program reads it (QLocale's
// default, the environment's unless set) is `locale`; the one before comes
// back at its end, so that the next test of the process sees the user's.
class LocaleDelUsuario {
public:
    explicit LocaleDelUsuario(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleDelUsuario() { QLocale::setDefault(anterior_); }
    LocaleDelUsuario(const LocaleDelUsuario&) = delete;
    LocaleDelUsuario& operator=(const LocaleDelUsuario&) = delete;

private:
    QLocale anterior_;
};

// A window test on a new office's database with the program's global objects.
class PruebaVentanas : public BaseDePrueba {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows a window as the program would and lets it paint.
    static void muestro(QWidget& ventana);
};

} // namespace korvanda::prueba
