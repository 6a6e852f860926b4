#pragma once
// The program's application object: the one place where every event of every
// window is dispatched, and so the one guard that keeps a failure of the
// database or of a library inside the handler that met it.

#include <QApplication>
#include <QSet>

namespace korvanda {

class TAplicacion : public QApplication {
public:
    TAplicacion(int& argc, char** argv);

    // Dispatches as Qt does. An exception that leaves the event's handler is
    // shown in the "Error de sistema" window with its cause and with what
    // became of the database work: what the handler had begun and left open
    // is undone; an operation begun further out (by a handler that opened a
    // modal window) is marked so that it stores nothing. The program goes on
    // with the next event: the window stays open, whatever else was open
    // stays too.
    //
    // A failure of what the program does on its own, not at the user's hand
    // (painting, a timer, laying a window out), is shown after the event, not
    // inside it (a modal window opened inside a paint or a timer would run
    // the next paint or tick within it), and once: the same failure of the
    // same control is not shown again however often the event comes back.
    bool notify(QObject* receptor, QEvent* evento) override;

private:
    QSet<QString> informadas_;
};

} // namespace korvanda
