#pragma once
// Every message box and input dialog of the program goes through here.
// A test answers them in advance, so code under test never blocks on a modal
// window; without a widget application nothing is shown at all.
// A text is shown, and kept for the tests, cut as recorte_valor cuts any
// text from outside: each line to kLargoMostrado characters and the whole to
// a few thousand (the system error window, to a few statements), each cut
// saying the length it had.

#include <QList>
#include <QString>
#include <QStringList>

namespace korvanda {

// A count told with what it counts: singular for exactly one, plural
// otherwise ("1 guia", "0 guias", "3 guias"). `singular` and `plural` are
// the words that follow the number; a phrase where the number goes elsewhere,
// or whose verb agrees with it, holds "%1" in its place ("Se proceso %1
// actualizacion" / "Se procesaron %1 actualizaciones").
QString cantidad_de(qint64 n, const QString& singular, const QString& plural);

class Mensajes {
public:
    enum class Tipo { Error, Informacion, Confirmacion, ErrorSistema, Entrada, Aviso, Carpeta, Archivo };
    struct Mostrado {
        Tipo tipo;
        QString texto;
        // a question's own buttons, first to last (pregunto)
        QStringList botones = {};
    };

    // Shown on screen (the normal case) or answered from the queue (tests).
    static void automatico(bool activo);
    static bool es_automatico();

    // The answer of the next confirmation or input dialog; when the queue is
    // empty a confirmation answers No and an input answers as cancelled.
    static void proxima_respuesta(bool si);
    static void proximo_texto(const QString& texto);
    // The button pressed on the next question with buttons of its own
    // (pregunto), by its text; when none is queued it answers its default.
    static void proximo_boton(const QString& boton);

    // What was shown since the last clear, for tests.
    static QList<Mostrado> mostrados();
    static QStringList textos();
    static void limpio();

    static void error(const QString& texto);
    static void informacion(const QString& texto);
    // A yes/no question: "Sí" answers true.
    static bool confirmacion(const QString& texto);
    // A question whose answers are `botones`, first to last; the index of
    // the one pressed. `por_defecto` is what Enter and Escape answer, so that
    // a key pressed out of habit never takes the answer that loses work.
    static int pregunto(const QString& texto, const QStringList& botones, int por_defecto);
    static void error_sistema(const QString& contenido);
    // false when cancelled
    static bool pido_texto(const QString& titulo, const QString& etiqueta, QString& valor, bool oculto = false);
    // The folder browser, starting at `carpeta`; answered from the text queue
    // in tests. False when cancelled.
    static bool elijo_carpeta(const QString& titulo, QString& carpeta);
    // The open-file dialog, starting at `archivo` (a file or a folder) and
    // showing the files of `filtro` ("Certificados (*.pfx *.p12)"); answered
    // from the text queue in tests. False when cancelled.
    static bool elijo_archivo(const QString& titulo, const QString& filtro, QString& archivo);
};

} // namespace korvanda
