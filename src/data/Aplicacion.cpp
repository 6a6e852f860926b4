#include "Aplicacion.h"

#include "Funciones_Generales.h"

#include <QMenu>
#include <QMetaObject>
#include <QWidget>
#include <stdexcept>

namespace korvanda {

namespace {

// The window the user was working in when the event came: a menu's popup
// belongs to the window that opened it. Null for an object of no window.
const QMetaObject* ventana_de(QObject* receptor)
{
    if (!receptor || !receptor->isWidgetType())
        return nullptr;
    QWidget* w = static_cast<QWidget*>(receptor)->window();
    while (qobject_cast<QMenu*>(w) && w->parentWidget())
        w = w->parentWidget()->window();
    return w->metaObject();
}

QString sin_espacio(const QMetaObject* clase)
{
    return QString::fromLatin1(clase->className()).remove(QStringLiteral("korvanda::"));
}

// What the program does on its own, again and again: painting, timers,
// laying out and placing windows.
bool es_de_fondo(QEvent::Type tipo)
{
    switch (tipo) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Polish:
    case QEvent::PolishRequest:
        return true;
    default:
        return false;
    }
}

} // namespace

TAplicacion::TAplicacion(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TAplicacion::notify(QObject* receptor, QEvent* evento)
{
    // the transactions open before this event belong to a handler further
    // out (one that opened a modal window): only those begun inside this one
    // are this handler's to undo
    const int nivel = nivel_transaccion_abierta();
    // what names the control and its window is taken before the handler,
    // which may delete them
    const QMetaObject* const ventana = ventana_de(receptor);
    const QMetaObject* const clase = receptor ? receptor->metaObject() : nullptr;
    const QString nombre = receptor ? receptor->objectName() : QString();
    const QEvent::Type tipo = evento->type();
    QString causa;
    bool conocida = false;
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& e) {
        causa = QString::fromUtf8(e.what());
        conocida = true;
    } catch (...) {
    }
    // Outside the handler's catch: the error window runs an event loop of its
    // own, and the next event may fail as well.
    QString otros = QStringLiteral("Control: ") + nombre;
    if (clase)
        otros += QStringLiteral(" (") + sin_espacio(clase) + QLatin1Char(')');
    otros += QStringLiteral(", evento ") + QString::number(int(tipo));
    const std::runtime_error error(causa.toStdString());
    // said as it is: the handler's own transactions are rolled back; one
    // begun further out is only marked to fail, and is rolled back whole
    // when its owner ends it
    const int abiertas = nivel_transaccion_abierta();
    if (anulo_transaccion_abierta(QStringLiteral("Error no previsto"), conocida ? &error : nullptr, nivel)) {
        if (abiertas > nivel)
            otros += QStringLiteral("\nLo que la orden había empezado en la base de datos se deshizo.");
        if (nivel > 0)
            otros += QStringLiteral("\nLa operación que estaba en curso en la base de datos no se guardará: se deshará "
                                    "entera al terminar.");
    }
    const QString modulo = ventana ? sin_espacio(ventana) : clase ? sin_espacio(clase) : QStringLiteral("Korvanda");
    const QString descripcion = QStringLiteral("La orden se interrumpió por un error; el programa sigue abierto");
    if (!es_de_fondo(tipo)) {
        error_de_sistema(modulo, descripcion, conocida ? &error : nullptr, otros);
        return false;
    }
    const QString clave = modulo + QLatin1Char('\n') + otros + QLatin1Char('\n') + causa;
    if (informadas_.contains(clave))
        return false;
    informadas_.insert(clave);
    QMetaObject::invokeMethod(
        this,
        [modulo, descripcion, otros, causa, conocida] {
            const std::runtime_error e(causa.toStdString());
            error_de_sistema(modulo, descripcion, conocida ? &e : nullptr, otros);
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace korvanda
