#pragma once
// The waybill window on the main window's fixture: reference rows a waybill
// needs, manifests dated today, and the user's hands on the window's controls.

#include "test_principal_comun.h"

#include "Unit3.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace korvanda::prueba {

class GuiaPrueba : public PrincipalPrueba {
protected:
    void SetUp() override
    {
        PrincipalPrueba::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ejecuto("insert into SUST_PELI (codigo,nombre) values ('3','LIQUIDOS INFLAMABLES')");
        manifiesto(7, 0, "M7", hoy());
        manifiesto(8, 0, "M8", hoy());
        manifiesto(9, 1, "EX9", hoy());
    }
    void TearDown() override
    {
        v.reset();
        PrincipalPrueba::TearDown();
    }

    static QString hoy() { return QDate::currentDate().toString("yyyyMMdd"); }

    // The window on waybill `id` (0: a new one of manifest `manif`), filled
    // and shown, as the main window opens it but not modal.
    TfrmConocimiento& ventana(int id, int manif = 7)
    {
        __conocimiento& c = *g::conocimiento;
        if (id == 0) {
            c.inicializo();
            c.manifiesto = manif;
            c.descarga = "UY MVD";
        } else {
            EXPECT_TRUE(c.cargo(id));
        }
        if (!g::manifiesto->cargo(c.manifiesto))
            g::manifiesto->arribo = QDate::currentDate();
        v = std::make_unique<TfrmConocimiento>(c, *g::manifiesto);
        v->cargo_form();
        muestro(*v);
        return *v;
    }

    // The user's hands
    static void escribo(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        if (!e->inputMask().isEmpty())
            QTest::keyClick(e, Qt::Key_Home);
        // QTest's key table knows ASCII only: other letters go as typed text
        for (const QChar ch : texto) {
            if (ch.unicode() < 128)
                QTest::keyClick(e, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    static void elijo(QComboBox* c, const QString& texto)
    {
        const int i = c->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    static void acepto(TfrmConocimiento& w) { QTest::mouseClick(w.BitBtn1, Qt::LeftButton); }
    // what a waybill's new window needs to pass every check
    static void completo(TfrmConocimiento& w, const QString& numero)
    {
        escribo(w.conocimiento, numero);
        elijo(w.tipo_envio, "DOCUMENTOS");
        elijo(w.paises, "URUGUAY");
    }
    QString campo(int id, const QString& columna)
    {
        return valor("select " + columna + " from CONOCIMIENTOS where id=" + QString::number(id));
    }
    int estado_manifiesto(int id) { return entero("select estado from MANIFIESTOS where id=" + QString::number(id)); }

    std::unique_ptr<TfrmConocimiento> v;
};

// The image and VUCE rows `i` of a waybill with children in every list:
// row 0 numbered (state 3), row 1 new (state 9, "A").
inline void agrego_imagen_y_vuce_hijo(__conocimiento& c, int i)
{
    const bool num = i == 0;
    __imagen* im = c.imagenes->add();
    im->secuencial = i + 1;
    im->numero = 5000 + i;
    im->estado = num ? 3 : 9;
    im->numerado = num;
    im->tipo_registro = num ? "" : "A";
    __vuce* v = c.vuces->add();
    v->codigo = "CO";
    v->numero = num ? "V-1" : "V-2";
    v->linea = i + 1;
    v->cantidad = 2.5;
    v->valor = 100;
    v->peso = 0.125;
    v->estado = num ? 3 : 9;
    v->numerado = num;
    v->tipo_registro = num ? "" : "A";
}

} // namespace korvanda::prueba
