#pragma once
// The window-test toolkit: every test that drives a window goes through it.
// - RespondoVentana answers the next modal window of a name and fails the test
//   when that window never opens; NingunaVentana fails it when one opens;
// - activa waits until a window is the active one (a field has the focus only
//   then); CuandoSuceda acts once something happened, not after a fixed time;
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

#include <QDeadlineTimer>
#include <QElapsedTimer>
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

// Makes `ventana` the active window, as the user's click on it does, and waits
// until the platform made it so: that comes with the events processed after
// it is shown or asked for, and only then has a field of it the focus
// (hasFocus, QApplication::focusWidget). False when it never became active
// within kEsperaMaxima, or closed itself first.
bool activa(QWidget* ventana);

// While it lives, runs `accion` once, the first time `condicion` holds while
// the program processes events (a click the user makes once the request
// reached the server, not a fixed time after the command). When it has not
// within kEsperaMaxima the test fails and `accion` runs all the same, so that
// the test ends; at the end of its scope the test fails when it never ran.
// `que` names what it waited for, in the failure.
class CuandoSuceda {
public:
    CuandoSuceda(std::function<bool()> condicion, std::function<void()> accion, const char* que);
    ~CuandoSuceda();
    CuandoSuceda(const CuandoSuceda&) = delete;
    CuandoSuceda& operator=(const CuandoSuceda&) = delete;

    bool sucedio() const { return hecho_; }

private:
    void miro();

    std::function<bool()> condicion_;
    std::function<void()> accion_;
    const char* que_;
    QDeadlineTimer hasta_;
    QTimer reloj_;
    bool hecho_ = false;
};

// Waits for a modal window whose objectName is `nombre` (the windows carry
// the original form names, the class name without its "T": "envio_dna" for
// Tenvio_dna, "lista_err" for Tlista_err), runs `accion` on it once it is
// shown and active (what it types goes to its fields and they have the
// focus) and, when `accion` left it open, rejects it. Declare it before the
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
    QDeadlineTimer activa_hasta_{QDeadlineTimer::Forever}; // running while the window shown is not active yet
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

// With KORVANDA_CAPTURAS naming a folder, keeps a picture there under
// `nombre` (by default the widget's object name), to look at a window as a
// user would: of the whole screen under a display (run under Xvfb on the xcb
// platform), of the widget alone on the offscreen platform. Otherwise nothing.
void capturo(QWidget* w, const QString& nombre = {});

// The bar of a download the clerk waits for (TEsperaDescarga), found among
// the windows (it is modal to the whole program); nullptr when none is up.
QProgressDialog* barra_descarga();

// While it lives, the bar of a download is cancelled as its Cancelar would,
// once it is up and `listo` holds (the request reached its server); what it
// read and its title then are kept. At the end of its scope the test fails
// when no bar was cancelled (see CuandoSuceda), or when the download went on
// after Cancelar until its own time (kTiempoDescarga) ran out.
class CanceloDescarga {
public:
    explicit CanceloDescarga(std::function<bool()> listo);
    // (a time is no condition: 0 would be taken for an empty one)
    CanceloDescarga(int) = delete;
    ~CanceloDescarga();
    CanceloDescarga(const CanceloDescarga&) = delete;
    CanceloDescarga& operator=(const CanceloDescarga&) = delete;

    bool cancelo() const { return cancelo_; }
    QString etiqueta() const { return etiqueta_; }
    QString titulo() const { return titulo_; }

private:
    bool cancelo_ = false;
    QElapsedTimer desde_cancelo_;
    QString etiqueta_, titulo_;
    CuandoSuceda cuando_;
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
    // Shows a window as the program would, lets it paint and waits until it
    // is active (or closed itself, its work done).
    static void muestro(QWidget& ventana);
};

} // namespace korvanda::prueba
