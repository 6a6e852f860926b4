#include "EsperaTrabajo.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>

namespace korvanda {

TEsperaTrabajo::TEsperaTrabajo(QWidget* ventana, const QString& etiqueta, int espera_ms)
{
    // a run without windows (a tool, the gateway alone) has no bar to show
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    barra_ = new QProgressDialog(etiqueta, QStringLiteral("Cancelar"), 0, 0, ventana);
    barra_->setObjectName(QStringLiteral("espera_descarga"));
    barra_->setWindowTitle(ventana ? ventana->window()->windowTitle() : etiqueta);
    // the only thing the clerk can click while it is up
    barra_->setWindowModality(Qt::ApplicationModal);
    barra_->setAutoReset(false);
    barra_->setAutoClose(false);
    barra_->setMinimumDuration(espera_ms);
    barra_->setValue(0);
    if (espera_ms <= 0)
        barra_->show();
}

TEsperaTrabajo::~TEsperaTrabajo()
{
    delete barra_;
}

void TEsperaTrabajo::cierro()
{
    delete barra_;
    barra_ = nullptr;
}

void TEsperaTrabajo::muestro(int hechas, int total, const QString& etiqueta)
{
    if (barra_->maximum() != total)
        barra_->setMaximum(total);
    if (!etiqueta.isEmpty() && barra_->labelText() != etiqueta)
        barra_->setLabelText(etiqueta);
    barra_->setValue(hechas);
}

bool TEsperaTrabajo::avance(int hechas, int total, const QString& etiqueta)
{
    if (cancelada_)
        return false;
    if (!barra_)
        return true;
    muestro(hechas, total, etiqueta);
    // Cancelar is heard here; before the bar is up (and modal) no click
    // reaches the windows below it
    QCoreApplication::processEvents(barra_->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    cancelada_ = barra_->wasCanceled();
    return !cancelada_;
}

bool TEsperaTrabajo::corro(const std::function<void(const TAvanceTrabajo& avance)>& trabajo)
{
    if (cancelada_)
        return false;
    if (!barra_) {
        trabajo([](int, int) { return true; });
        return true;
    }
    std::atomic<bool> cancelar{false};
    std::atomic<int> hechas{0}, total{0};
    std::exception_ptr fallo;
    std::unique_ptr<QThread> hilo(QThread::create([&] {
        try {
            trabajo([&](int h, int t) {
                total = t;
                hechas = h;
                return !cancelar.load();
            });
        } catch (...) {
            // raised again on the window's thread, where it is told
            fallo = std::current_exception();
        }
    }));
    QEventLoop bucle;
    // queued: quits the loop even when the work ended before it ran
    QObject::connect(hilo.get(), &QThread::finished, &bucle, &QEventLoop::quit, Qt::QueuedConnection);
    // the bar shows how far the work went, and its Cancelar (the button,
    // Escape, or closing it) reaches the work, twenty times a second
    QTimer reloj;
    reloj.setInterval(50);
    QObject::connect(&reloj, &QTimer::timeout, &bucle, [&] {
        muestro(hechas, total, QString());
        if (barra_->wasCanceled())
            cancelar = true;
    });
    hilo->start();
    reloj.start();
    bucle.exec();
    hilo->wait();
    if (fallo)
        std::rethrow_exception(fallo);
    cancelada_ = cancelar || barra_->wasCanceled();
    if (!cancelada_)
        muestro(hechas, total, QString());
    return !cancelada_;
}

} // namespace korvanda
