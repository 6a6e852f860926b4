// The main window's commands that open the waybill window: a new waybill
// (once or as a series, in a manifest or among the pending ones), the change
// of a waybill (menu, tool button, double click) and their refusals, and the
// numbers the waybill shows in every place the main window shows it.

#include "test_conocimiento_comun.h"

#include "Controles.h"
#include "Mensajes.h"
#include "impresion_manifiesto.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Drives the main window as a clerk would: a test seeds rows, opens the window with abro(), picks
// a manifest in its tree and fires a command from the menu, a tool button or a double click. A
// RespondoVentana built just before the command holds the handler that fills, accepts or cancels
// the waybill window. It has to exist first, because the results are checked as soon as the
// command returns. Checks then compare the database, the rows and icons on screen and the
// collected messages, so a stored value and its display are tested together.
class Guias : public GuiaPrueba {
protected:
    // Finds the action by its caption under wmodal and fires it only if enabled. The ASSERT macros
    // leave just this helper, so after a failure here the calling test still runs its next lines.
    void menu(const QString& caption)
    {
        QAction* a = p->comando(p->wmodal, {caption});
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled()) << caption.toStdString();
        a->trigger();
    }
    // The cast is unchecked: it holds only for dialogs that really are a TfrmConocimiento, which
    // is why the handlers using it are registered under that class name.
    static TfrmConocimiento& de(QDialog* d) { return *static_cast<TfrmConocimiento*>(d); }
    // Any waybill window that opens is closed and counted.
    struct NingunaVentana {
        // Stays 0 as long as no modal dialog has been caught; a test reads it after its last
        // command.
        int abiertas = 0;
        QTimer reloj;
        // Polls every 10 ms. A modal dialog run with exec() spins its own event loop, where the
        // timer still fires, so reject() gives control back to a command that would otherwise
        // block. The cast accepts any modal QDialog, not just the waybill window.
        NingunaVentana()
        {
            // The lambda captures this, which stays valid because the timer is a member: the
            // connection ends with the object.
            QObject::connect(&reloj, &QTimer::timeout, [this] {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    ++abiertas;
                    d->reject();
                }
            });
            reloj.start(10);
        }
    };
};
KORVANDA_MOTORES(Guias);

// Adding to a manifest stores the waybill with state 9 and record type A, and moves the manifest
// itself to state 2, both in its table and in its row's icon.
TEST_P(Guias, NuevaGuiaEnUnManifiesto)
{
    abro();
    clic_manifiesto("M7");
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) {
            TfrmConocimiento& w = de(d);
            EXPECT_EQ(w.descarga->currentText(), "UY MVD");
            // Index -1 means no choice yet: in this import case the unloading port comes filled
            // in, but the loading port doesn't.
            EXPECT_EQ(w.embarque->currentIndex(), -1);
            completo(w, "1Z999AA1");
            acepto(w);
        });
        menu("Agregar");
    }
    // Asserted before the id is read: that query has no where clause, so it names one waybill only
    // if the table holds exactly one.
    ASSERT_EQ(entero("select count(*) from CONOCIMIENTOS"), 1);
    const int id = entero("select id from CONOCIMIENTOS");
    EXPECT_EQ(campo(id, "estado"), "9");
    EXPECT_EQ(campo(id, "tipo_registro"), "A");
    EXPECT_EQ(campo(id, "manifiesto"), "7");
    EXPECT_EQ(campo(id, "descarga"), "UY MVD");
    EXPECT_EQ(estado_manifiesto(7), 2);
    EXPECT_EQ(imagen_fila(fila_con(p->manif, "M7")), 2);
    EXPECT_EQ(textos_columna(p->conocimientos), QStringList{"1Z999AA1"});
    // the waybill just added is the one chosen
    ASSERT_EQ(p->conocimientos->selectedItems().size(), 1);
    EXPECT_EQ(id_fila(p->conocimientos->selectedItems().first()), id);
}

// The pending list isn't a stored manifest: its waybills carry 0 as manifest number when they are
// imports and -1 when they are exports. Both keep state 0, unlike the 9 given inside a manifest.
TEST_P(Guias, NuevaGuiaEntreLasPendientes)
{
    abro();
    clic_manifiesto("Pendientes");
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) {
            completo(de(d), "PEND-IMP");
            acepto(de(d));
        });
        menu("Agregar");
    }
    // the pending ones keep the caller's state
    const int imp = entero("select id from CONOCIMIENTOS where numero='PEND-IMP'");
    EXPECT_EQ(campo(imp, "manifiesto"), "0");
    EXPECT_EQ(campo(imp, "estado"), "0");
    EXPECT_EQ(campo(imp, "descarga"), "UY MVD");

    // EXPORT: from the tool button
    p->tipo->setCurrentIndex(1);
    // setCurrentIndex() doesn't emit activated(), which Qt reserves for a choice made by the user,
    // so the signal is sent by hand to make the window react to the new type.
    emit p->tipo->activated(1);
    clic_manifiesto("Pendientes");
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) {
            TfrmConocimiento& w = de(d);
            EXPECT_EQ(w.tipo->currentText(), "EXPORT");
            EXPECT_EQ(sin_atajo(w.labelpais->text()), "Pais Destino");
            escribo(w.conocimiento, "PEND-EXP");
            elijo(w.tipo_envio, "DOCUMENTOS");
            elijo(w.paises, "ARGENTINA");
            acepto(w);
        });
        auto* b = p->findChild<QToolButton*>("btnNuevaGuia");
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    const int exp = entero("select id from CONOCIMIENTOS where numero='PEND-EXP'");
    EXPECT_EQ(campo(exp, "manifiesto"), "-1");
    // Mirror of the import case: for an export the local port is stored as the loading port, not
    // as the unloading one.
    EXPECT_EQ(campo(exp, "embarque"), "UY MVD");
    EXPECT_EQ(campo(exp, "TipoEnvio"), "5");
    EXPECT_EQ(campo(exp, "estado"), "0");
    EXPECT_EQ(textos_columna(p->conocimientos), QStringList{"PEND-EXP"});
}

TEST_P(Guias, AgregarRepetitivoHastaQueSeCancela)
{
    abro();
    clic_manifiesto("M7");
    // Builds one handler per waybill number. The inner lambda copies numero because it runs later,
    // when the outer call has already returned.
    auto nueva = [](const QString& numero) {
        return [numero](QDialog* d) {
            TfrmConocimiento& w = de(d);
            // every pass starts from a new waybill
            EXPECT_EQ(w.txtNombreCons->text(), "");
            completo(w, numero);
            escribo(w.txtNombreCons, "cliente " + numero);
            acepto(w);
        };
    };
    {
        // Four handlers for four openings in a row: three accept and the fourth presses the cancel
        // button, which ends the series. The three waybills accepted before it stay stored.
        RespondoVentana r("TfrmConocimiento",
                          {nueva("R1"), nueva("R2"), nueva("R3"), [](QDialog* d) { QTest::mouseClick(de(d).BitBtn2, Qt::LeftButton); }});
        menu("Agregar Repetitivo");
    }
    // The list shows the newest first, so the series R1, R2, R3 reads backwards.
    EXPECT_EQ(textos_columna(p->conocimientos), QStringList({"R3", "R2", "R1"}));
    // the last of the series is the one chosen
    ASSERT_EQ(p->conocimientos->selectedItems().size(), 1);
    EXPECT_EQ(p->conocimientos->selectedItems().first()->text(0), "R3");
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=7 and estado=9"), 3);
    // Typed as "cliente R2" and stored in capitals.
    EXPECT_EQ(valor("select NombreCons from CONOCIMIENTOS where numero='R2'"), "CLIENTE R2");
    EXPECT_EQ(estado_manifiesto(7), 2);

    // a series cancelled at once adds nothing and leaves the manifest alone
    ejecuto("update MANIFIESTOS set estado=1 where id=8");
    // M8 was just set to state 1, so a series that wrongly touched the manifest would show as a 2
    // in the check below.
    clic_manifiesto("M8");
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        menu("Agregar Repetitivo");
    }
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=8"), 0);
    EXPECT_EQ(estado_manifiesto(8), 1);
}

// Three ways into the same window, with three outcomes: a new master leaves G1 in state 3 and its
// manifest in 1, a new weight takes G2 to 9 and the manifest to 2, and a cancelled change stores
// nothing.
TEST_P(Guias, ModificarPorMenuBotonYDobleClic)
{
    guia({.id = 1, .manifiesto = 7, .numero = "G1", .estado = 3, .numerado = 1, .dna = 300});
    guia({.id = 2, .manifiesto = 7, .numero = "G2"});
    abro();
    clic_manifiesto("M7");

    // double click: only the master changes on a numbered waybill
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) {
            TfrmConocimiento& w = de(d);
            EXPECT_EQ(w.conocimiento->text(), "G1");
            escribo(w.master, "MAWB 1");
            acepto(w);
        });
        QTreeWidgetItem* g1 = fila_con(p->conocimientos, "G1");
        clic_fila(p->conocimientos, g1);
        const QRect rect = p->conocimientos->visualItemRect(g1);
        // The point is in viewport coordinates: the middle of the first column at the height of
        // G1's row, so the double click lands on that row whatever the column widths.
        QTest::mouseDClick(p->conocimientos->viewport(), Qt::LeftButton, {},
                           QPoint(rect.left() + p->conocimientos->columnWidth(0) / 2, rect.center().y()));
    }
    EXPECT_EQ(campo(1, "master"), "MAWB 1");
    EXPECT_EQ(campo(1, "estado"), "3");
    // The record type becomes M even though the state stays as it was.
    EXPECT_EQ(campo(1, "tipo_registro"), "M");
    EXPECT_EQ(estado_manifiesto(7), 1);
    // the master filter offers the new master
    EXPECT_GE(p->master->findText("MAWB 1"), 0);

    // tool button: a change of weight makes it one to send, and the manifest too
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) {
            escribo(de(d).PesoBruto, "4.25");
            acepto(de(d));
        });
        clic_fila(p->conocimientos, fila_con(p->conocimientos, "G2"));
        QTest::mouseClick(p->findChild<QToolButton*>("btnModificarGuia"), Qt::LeftButton);
    }
    EXPECT_EQ(campo(2, "estado"), "9");
    EXPECT_DOUBLE_EQ(campo(2, "PesoBruto").toDouble(), 4.25);
    EXPECT_EQ(estado_manifiesto(7), 2);
    EXPECT_EQ(imagen_fila(fila_con(p->manif, "M7")), 2);
    EXPECT_EQ(imagen_fila(fila_con(p->conocimientos, "G2")), 9);

    // menu, cancelled: nothing stored
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) {
            escribo(de(d).master, "NO");
            QTest::mouseClick(de(d).BitBtn2, Qt::LeftButton);
        });
        clic_fila(p->conocimientos, fila_con(p->conocimientos, "G1"));
        menu("Modificar");
    }
    // The value left by the double click step, not the "NO" typed before cancelling.
    EXPECT_EQ(campo(1, "master"), "MAWB 1");
}

TEST_P(Guias, LaRecargaConservaLaFilaDeArribaYLaElegida)
{
    // Enough rows to make the list scroll, with numbers padded to three digits (G001 to G080) so
    // that text order and number order agree.
    for (int i = 1; i <= 80; ++i)
        guia({.id = i, .manifiesto = 7, .numero = QString("G%1").arg(i, 3, 10, QChar('0'))});
    abro();
    clic_manifiesto("M7");
    QTreeWidget* l = p->conocimientos;
    l->scrollToItem(l->topLevelItem(50), QAbstractItemView::PositionAtTop);
    clic_fila(l, l->topLevelItem(55));
    // Both rows are remembered by their text, not by pointer: a reload that rebuilds the items
    // would leave the pointers dangling.
    const QString elegida = l->currentItem()->text(0);
    const QString arriba = l->itemAt(0, 0)->text(0);
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) {
            escribo(de(d).Descripcion, "zapatillas");
            acepto(de(d));
        });
        menu("Modificar");
    }
    ASSERT_NE(l->currentItem(), nullptr);
    EXPECT_EQ(l->currentItem()->text(0), elegida);
    EXPECT_TRUE(l->currentItem()->isSelected());
    // itemAt(0, 0) is the row at the top edge of the visible area, so this checks the scroll
    // position apart from the selection.
    EXPECT_EQ(l->itemAt(0, 0)->text(0), arriba);
    EXPECT_EQ(valor("select Descripcion from CONOCIMIENTOS where numero='" + elegida + "'"), "ZAPATILLAS");
}

// A refused command must leave three traces and no more: its message, no window opened, and
// unchanged waybill and manifest data.
TEST_P(Guias, NegativasDeLosComandos)
{
    manifiesto(5, 0, "PEND5", hoy(), 5);
    guia({.id = 1, .manifiesto = 5, .numero = "EN5"});
    guia({.id = 2, .manifiesto = 7, .numero = "AGRUP", .estado = 10});
    abro();
    // Has to be alive before the first command and until the final count, since it both closes an
    // unexpected window and records it.
    NingunaVentana ninguna;
    const QString pendiente = "Manifiesto pendiente - No se pueden hacer cambios";

    clic_manifiesto("PEND5");
    Mensajes::limpio();
    menu("Agregar");
    EXPECT_EQ(Mensajes::textos(), QStringList{pendiente});
    Mensajes::limpio();
    clic_fila(p->conocimientos, fila_con(p->conocimientos, "EN5"));
    menu("Modificar");
    EXPECT_EQ(Mensajes::textos(), QStringList{pendiente});

    p->ver_todasClick(); // grouped waybills shown
    clic_manifiesto("M7");
    Mensajes::limpio();
    clic_fila(p->conocimientos, fila_con(p->conocimientos, "AGRUP"));
    menu("Modificar");
    EXPECT_EQ(Mensajes::textos(), QStringList{"La Guia esta agrupada. Debe desagruparse para modificar"});

    // nothing selected: nothing happens, and the clerk is told why, from
    // the menu and from the button alike
    p->conocimientos->setCurrentItem(nullptr);
    // In Qt the current item and the selection are separate, so both are cleared to reach a list
    // with nothing chosen.
    p->conocimientos->clearSelection();
    Mensajes::limpio();
    menu("Modificar");
    QTest::mouseClick(p->findChild<QToolButton*>("btnModificarGuia"), Qt::LeftButton);
    // A list of two equal texts: one from the menu and one from the button.
    EXPECT_EQ(Mensajes::textos(), QStringList(2, "Elija primero en la lista la guia sobre la que actuar."));

    // Lets events still queued run before the count of windows is read.
    QApplication::processEvents();
    EXPECT_EQ(ninguna.abiertas, 0);
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 2);
    EXPECT_EQ(estado_manifiesto(5), 5);
}

TEST_P(Guias, LasPendientesListanLosTiposDeHoy)
{
    // a type that begins long after the old manifest's date
    ejecuto("insert into TIPO_ENVIOS (codigo,tipo,texto,codigoDNA,minimo,maximo,minpeso,maxpeso,DESDE,HASTA) values "
            "(60,0,'ENVIOS NUEVOS','A',0,100,0,999999,'20200101','20400101')");
    // Dated 2010-01-05, ten years before the new type's start on 2020-01-01, so V1 must not be
    // offered that type. P1 has no manifest date to go by; the check on it needs today to fall
    // between the type's two dates, 2020 to 2040.
    manifiesto(3, 0, "VIEJO", "20100105");
    guia({.id = 1, .manifiesto = 3, .numero = "V1"});
    guia({.id = 2, .manifiesto = 0, .numero = "P1"});
    abro();
    clic_manifiesto("VIEJO");
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) { EXPECT_EQ(de(d).tipo_envio->findText("ENVIOS NUEVOS"), -1); });
        clic_fila(p->conocimientos, fila_con(p->conocimientos, "V1"));
        menu("Modificar");
    }
    clic_manifiesto("Pendientes");
    {
        RespondoVentana r("TfrmConocimiento", [](QDialog* d) { EXPECT_GE(de(d).tipo_envio->findText("ENVIOS NUEVOS"), 0); });
        clic_fila(p->conocimientos, fila_con(p->conocimientos, "P1"));
        menu("Modificar");
    }
}

// When the update is refused the window stays open with what was typed, one system error is shown,
// and after giving up neither the waybill nor the manifest has changed state.
TEST_P(Guias, UnGuardadoFallidoNoMarcaNiRecarga)
{
    guia({.id = 1, .manifiesto = 7, .numero = "G1"});
    abro();
    clic_manifiesto("M7");
    {
        RespondoVentana r("TfrmConocimiento", [this](QDialog* d) {
            TfrmConocimiento& w = de(d);
            escribo(w.PesoBruto, "9");
            // Makes the database refuse updates of waybill 1 only, so the failure comes from the
            // save itself and not from the window's own checks.
            rechazo_en("CONOCIMIENTOS", "update", "old.id = 1");
            Mensajes::limpio();
            acepto(w);
            // Lifted right after the attempt, before the checks, so that a failing ASSERT can't
            // leave the refusal in place.
            quito_rechazo("CONOCIMIENTOS", "update");
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.PesoBruto->text(), "9");
            ASSERT_EQ(Mensajes::mostrados().size(), 1);
            EXPECT_EQ(Mensajes::mostrados().first().tipo, Mensajes::Tipo::ErrorSistema);
            // the user gives up
            QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        });
        clic_fila(p->conocimientos, fila_con(p->conocimientos, "G1"));
        menu("Modificar");
    }
    EXPECT_EQ(campo(1, "estado"), "0");
    EXPECT_DOUBLE_EQ(campo(1, "PesoBruto").toDouble(), 1.0);
    EXPECT_EQ(estado_manifiesto(7), 1);
}

// A weight typed with either mark is the same number wherever a person reads
// it, with the decimal mark of the user's locale and never a thousands mark
// ("12.500" would be twelve thousand five hundred to a Uruguayan); what is
// stored keeps the point, and a waybill opened and accepted untouched keeps
// its values.
TEST_P(Guias, LosNumerosSeMuestranConLaMarcaDecimalDelUsuario)
{
    // What is typed and what is read are separate: each number may be typed with a mark other than
    // the locale's, but is always expected back with marca.
    struct Caso {
        QLocale locale;
        QString numero, peso_tecleado, flete_tecleado;
        QString marca; // the decimal mark the user reads
    };
    const Caso casos[] = {
        {QLocale(QLocale::Spanish, QLocale::Uruguay), "UY1", "12,5", "1234,5", ","},
        {QLocale(QLocale::Spanish, QLocale::Uruguay), "UY2", "12.5", "1234.5", ","},
        {QLocale::c(), "C1", "12,5", "1234,5", "."},
        {QLocale(QLocale::English, QLocale::UnitedStates), "US1", "12.5", "1234.5", "."},
    };
    const QString dir = carpeta_vacia("plantillas");
    // Tiny templates that reduce the print-out to one bracketed row per waybill, for example
    // [UY1|2|12,500|45,00], so the whole page can be compared at once.
    for (const auto& [nombre, texto] : {std::pair<const char*, const char*>{"Cou.Manifiesto.html", "<#guias>"},
                                        {"Cou.Guia.html", "[<#GUIA>|<#cantidad>|<#bruto>|<#fob>]"},
                                        {"Cou.Partida.html", ""}}) {
        QFile f(dir + "/" + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.numero.toStdString());
        // Each pass starts with no waybills, because the totals below expect exactly one.
        vacio_guias();
        // Set before abro() so the window is built under this locale, and in force until the end
        // of the pass.
        LocaleDelUsuario usuario(k.locale);
        // "12<mark>500"
        auto con_marca = [&k](const char* entero, const char* decimales) { return entero + k.marca + decimales; };
        abro();
        clic_manifiesto("M7");
        {
            RespondoVentana r("TfrmConocimiento", [&k](QDialog* d) {
                TfrmConocimiento& w = de(d);
                completo(w, k.numero);
                elijo(w.tipo_envio, "ENVIOS HASTA U$S 50");
                escribo(w.PesoBruto, k.peso_tecleado);
                escribo(w.Bultos, "2");
                escribo(w.fob, "45");
                escribo(w.flete, k.flete_tecleado);
                acepto(w);
                EXPECT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
            });
            menu("Agregar");
        }
        const int id = entero("select id from CONOCIMIENTOS where numero='" + k.numero + "'");
        ASSERT_GT(id, 0);
        EXPECT_EQ(campo(id, "PesoBruto").toDouble(), 12.5);
        EXPECT_EQ(campo(id, "ValorFlete").toDouble(), 1234.5);

        // the list, the totals and the selection's sums
        const auto columna = [this](const QString& titulo) {
            // Looks the column up by its title, so the test doesn't depend on column order. An
            // unknown title is reported as a failure and column 0 is returned only to let the test
            // go on.
            for (int c = 0; c < p->conocimientos->columnCount(); ++c)
                if (p->conocimientos->headerItem()->text(c) == titulo)
                    return c;
            ADD_FAILURE() << titulo.toStdString();
            return 0;
        };
        QTreeWidgetItem* fila = fila_con(p->conocimientos, k.numero);
        ASSERT_NE(fila, nullptr);
        EXPECT_EQ(fila->text(columna("Peso")).trimmed(), con_marca("12", "500"));
        EXPECT_EQ(fila->text(columna("Valor FOB")).trimmed(), con_marca("45", "00"));
        // With a comma this gives "Guias: 1 Bultos: 2,00 Kilos: 12,500". The panel shows it twice,
        // for the list and for the selection, as the only waybill is also the selected one.
        const QString totales = "Guias: 1 Bultos: " + con_marca("2", "00") + " Kilos: " + con_marca("12", "500");
        // the new waybill is the one chosen: its sums show at once
        EXPECT_EQ(p->panel(1), totales + "- Seleccionadas: " + totales + " -");
        clic_fila(p->conocimientos, fila);
        EXPECT_EQ(p->panel(1), totales + "- Seleccionadas: " + totales + " -");

        // opened again and accepted untouched: the same numbers, nothing changed
        {
            RespondoVentana r("TfrmConocimiento", [&](QDialog* d) {
                TfrmConocimiento& w = de(d);
                EXPECT_EQ(w.PesoBruto->text().trimmed(), con_marca("12", "500"));
                EXPECT_EQ(w.Bultos->text().trimmed(), con_marca("2", "00"));
                EXPECT_EQ(w.fob->text().trimmed(), con_marca("45", "00"));
                // Two decimals and no thousands mark: 1234.5 reads "1234,50" for the Uruguayan
                // user.
                EXPECT_EQ(w.flete->text().trimmed(), con_marca("1234", "50"));
                acepto(w);
                EXPECT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
            });
            menu("Modificar");
        }
        EXPECT_EQ(campo(id, "PesoBruto").toDouble(), 12.5);
        EXPECT_EQ(campo(id, "Bultos").toDouble(), 2.0);
        EXPECT_EQ(campo(id, "ValorFOB").toDouble(), 45.0);
        EXPECT_EQ(campo(id, "ValorFlete").toDouble(), 1234.5);

        // the manifest's print-out
        QString pagina;
        ASSERT_TRUE(armo_pagina_manifiesto(7, dir, pagina));
        // in the format of the rows: the pieces counted, the kilos with three
        // decimals, the amount with two
        EXPECT_EQ(pagina.trimmed(), "[" + k.numero + "|2|" + con_marca("12", "500") + "|" + con_marca("45", "00") + "]");

        // a number column sorts by value, not by its text
        guia({.id = 101, .manifiesto = 7, .numero = "P100", .peso = 100.25});
        // These weights tell the two orders apart: by value 5.5, 9.75, 12.5, 100.25, but as plain
        // text "100,250" and "12,500" would come before "5,500".
        guia({.id = 102, .manifiesto = 7, .numero = "P9", .peso = 9.75});
        guia({.id = 103, .manifiesto = 7, .numero = "P5", .peso = 5.5});
        // The three rows went straight into the database, so the manifest is clicked again to load
        // them into the list.
        clic_manifiesto("M7");
        clic_encabezado(p->conocimientos, columna("Peso"));
        QStringList numeros = textos_columna(p->conocimientos);
        // The first click on a heading may sort either way, so a descending list is turned round.
        // A text sort still fails, since P5 and P9 would not come out in their places.
        if (numeros.first() == "P100")
            std::reverse(numeros.begin(), numeros.end());
        EXPECT_EQ(numeros, QStringList({"P5", "P9", k.numero, "P100"}));
        // Destroys the window while this pass's locale is still set; the next pass opens a new one
        // under its own.
        p.reset();
    }
}

} // namespace
