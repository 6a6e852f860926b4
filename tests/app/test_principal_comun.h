#pragma once
// The main window on the database of a new office with the program's global
// objects, on both engines. The maker's services are a closed port on
// 127.0.0.1 unless a test starts a server, and the new-version notice is taken
// as seen, so the first activation never waits on a window.

#include "Ventanas.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "ServidorPrueba.h"
#include "Unit1.h"
#include "cou_configuracion.h"
#include "tablas.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace korvanda::prueba {

class PrincipalPrueba : public PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), QStringLiteral("127.0.0.1:") + QString::number(puerto_cerrado()));
        grabo_valor_programa(QStringLiteral("VersionNotificada"), doy_version(4));
        // no column arrangement left by an earlier test
        for (const char* lista : {"COLUMNAS_MANIF", "COLUMNAS_CONOCIMIENTOS"})
            grabo_valor_programa(QLatin1String(lista), QString());
        for (const char* clave : {"ZOOM", "VIAJES", "PREALERTAS", "ESHOP"})
            grabo_ini(QString(), QStringLiteral("DHL"), QLatin1String(clave), QStringLiteral("NO"));
    }

    void TearDown() override
    {
        p.reset();
        PruebaVentanas::TearDown();
    }

    // The pop-up of a list as the user opens it on a row, and the click on
    // one of its items.
    static void elijo_en_fila(QTreeWidget* lista, QMenu* menu, QTreeWidgetItem* fila, const QString& caption)
    {
        ASSERT_NE(fila, nullptr);
        const QPoint punto = lista->visualItemRect(fila).center();
        QContextMenuEvent evento(QContextMenuEvent::Mouse, punto, lista->viewport()->mapToGlobal(punto));
        QApplication::sendEvent(lista->viewport(), &evento);
        ASSERT_TRUE(menu->isVisible());
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == caption)
                item = a;
        ASSERT_NE(item, nullptr) << caption.toStdString();
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << caption.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QApplication::processEvents();
    }

    // The window as the program opens it: created, lists filled, first
    // activation done, shown.
    TPrincipal& abro()
    {
        p = std::make_unique<TPrincipal>();
        p->cargo_manifiestos();
        p->FormActivate();
        // room for every column of the stored layout
        p->setWindowState(Qt::WindowNoState);
        p->resize(1900, 900);
        p->show();
        QApplication::processEvents();
        return *p;
    }

    void manifiesto(int id, int tipo_manif, const QString& numero, const QString& fecha, int estado = 1,
                    const QString& archivado = QStringLiteral("0"))
    {
        ejecuto(QStringLiteral("insert into MANIFIESTOS (id,tipo_transporte,tipo_manif,numero_manif,fecha,numerado,estado,"
                               "operacion,archivado) values (%1,1,%2,'%3','%4',0,%5,'A',%6)")
                    .arg(id)
                    .arg(tipo_manif)
                    .arg(numero, fecha)
                    .arg(estado)
                    .arg(archivado));
    }

    struct Guia {
        int id;
        int manifiesto;
        QString numero;
        double bultos = 1;
        double peso = 1;
        int estado = 0;
        int numerado = 0;
        QString master = {};
        int tipoenvio = 2;
        int dna = 0;
    };
    void guia(const Guia& g)
    {
        ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id,manifiesto,numero,NombreCons,CodDocCons,NumeroCons,Numerado,"
                               "estado,NumeroDNA,Pais,master,PesoBruto,TipoBulto,Bultos,Descripcion,TipoEnvio,MonedaFOB,"
                               "ValorFOB,padre) values (%1,%2,'%3','CONSIGNATARIO %1',2,'1234567',%4,%5,%6,858,'%7',%8,"
                               "'CJ',%9,'ROPA',%10,2,10,0)")
                    .arg(g.id)
                    .arg(g.manifiesto)
                    .arg(g.numero)
                    .arg(g.numerado)
                    .arg(g.estado)
                    .arg(g.dna)
                    .arg(g.master)
                    .arg(QString::number(g.peso, 'f', 3))
                    .arg(QString::number(g.bultos, 'f', 3))
                    .arg(g.tipoenvio));
    }

    static QList<int> ids(const QTreeWidget* lista)
    {
        QList<int> r;
        for (int i = 0; i < lista->topLevelItemCount(); ++i)
            r << id_fila(lista->topLevelItem(i));
        return r;
    }
    void clic_manifiesto(const QString& caption) { clic_fila(p->manif, fila_con(p->manif, caption)); }
    static void clic_encabezado(QTreeWidget* lista, int columna)
    {
        QHeaderView* h = lista->header();
        if (h->sectionViewportPosition(columna) + h->sectionSize(columna) > h->viewport()->width())
            lista->horizontalScrollBar()->setValue(h->sectionPosition(columna));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(columna) + h->sectionSize(columna) / 2, h->height() / 2));
    }

    // The user's answer in the place window ("Definicion de Lugares") opened
    // by a "Nuevo" button: the country and the place chosen in their lists,
    // the code typed, "Aceptar".
    static void defino_lugar(QDialog* d, const QString& pais, const QString& lugar, const QString& codigo)
    {
        auto* paises = d->findChild<QComboBox*>(QStringLiteral("pais"));
        auto* lugares = d->findChild<QComboBox*>(QStringLiteral("lugares"));
        auto* cod = d->findChild<QLineEdit*>(QStringLiteral("codigo"));
        ASSERT_TRUE(paises && lugares && cod);
        EXPECT_EQ(d->windowTitle(), "Definicion de Lugares");
        paises->setCurrentIndex(paises->findText(pais));
        lugares->setCurrentIndex(lugares->findText(lugar));
        ASSERT_GE(lugares->currentIndex(), 0) << lugar.toStdString();
        cod->setFocus();
        cod->selectAll();
        QTest::keyClicks(cod, codigo);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("boton1")), Qt::LeftButton);
    }

    std::unique_ptr<TPrincipal> p;
};

} // namespace korvanda::prueba
