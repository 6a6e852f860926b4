#pragma once
// Shared by the tests of the client and reference-data windows: the window
// test fixture with the maker's services pointed at a closed port, clients
// written straight into the table, and a window shown and made active so that
// the keyboard reaches it.

#include "Ventanas.h"
#include "Mensajes.h"
#include "cou_configuracion.h"
#include "version.h"
#include "ServidorPrueba.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace korvanda::prueba {

// Types a text key by key, letters outside ASCII too (QTest::keyClicks
// knows ASCII only).
inline void tecleo(QWidget* w, const QString& texto)
{
    for (QChar c : texto) {
        const QChar mayuscula = c.toUpper();
        const Qt::Key tecla = mayuscula.unicode() < 128 && (mayuscula.isLetterOrNumber() || mayuscula == u' ')
                                  ? Qt::Key(mayuscula.unicode())
                                  : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, w, tecla, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, tecla, QString(c), Qt::NoModifier);
    }
}

class VentanasClientes : public PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), QStringLiteral("127.0.0.1:") + QString::number(puerto_cerrado()));
    }
    void TearDown() override
    {
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), QString());
        PruebaVentanas::TearDown();
    }

    void cliente(int codigo, const QString& nombre, const QString& numero, int tipo, const QString& direccion = QStringLiteral("CALLE 1"),
                 const QString& telefono = QString(), const QString& nacimiento = QString())
    {
        ejecuto(QStringLiteral("insert into CLIENTES (codigo,nombre,direccion,numero,tipodoc,telefono,mail,fechaNacimiento,validoCedula) "
                               "values (%1,'%2','%3','%4',%5,'%6','','%7',0)")
                    .arg(codigo)
                    .arg(QString(nombre).replace(QLatin1Char('\''), QLatin1String("''")), direccion, numero)
                    .arg(tipo)
                    .arg(telefono, nacimiento));
    }

    // Shown, active and with the focus where the window put it.
    static void activo(QWidget& v)
    {
        v.show();
        ASSERT_TRUE(activa(&v));
    }

    // Presses Tab from the focused control `n` times and gives the object
    // names the focus went through.
    static QStringList recorrido_tab(int n)
    {
        QStringList r;
        for (int i = 0; i < n; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            r << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        return r;
    }
};

} // namespace korvanda::prueba
