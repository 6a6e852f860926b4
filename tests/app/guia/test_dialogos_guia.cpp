// The waybill's small dialogs driven through their real widgets, on both
// engines: checks with their messages and focus, combos kept in step,
// visibility rules, keyboard, and the one-call entries the waybill window
// uses ("Agregar", "Modificar", "Partidas Arancelarias").

#include "dialogos_guia_comun.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "ayuda_combos.h"
#include "Registro.h"
#include "asoc_duamic.h"
#include "cou_cliente.h"
#include "cou_conocimiento.h"
#include "cou_tipos_pagos.h"
#include "dialogos_guia.h"
#include "endoso.h"
#include "frmDetalleMercaderia.h"
#include "frmDetallePago.h"
#include "frmElegirConsign.h"
#include "frmImagen.h"
#include "frmVuce.h"
#include "ob_aduanas.h"
#include "ob_tipodocdna.h"
#include "ob_tipos_mercaderia.h"
#include "obj_Paises.h"
#include "partidas.h"
#include "sumoValores.h"
#include "formListaDePagos.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Common ground for the tests below, which run once for each engine. The dialogs take their
// catalogues from the shared g:: objects, so a test that needs other rows in the tables changes
// them before it builds the dialog.
class DialogosGuiaTest : public PruebaDialogosGuia {
protected:
    // Gives a new association dialog, already shown and in its opening state. The caller owns it,
    // and it is destroyed at the end of the caller's scope, which lets a test open a second one as
    // if the user had come back.
    std::unique_ptr<Tasoc_duamic> asociacion()
    {
        auto v = std::make_unique<Tasoc_duamic>(*g::tipo_doc_dna, *g::aduanas);
        muestro(*v);
        return v;
    }
    // Series and packages as the user sees them.
    static bool veo_serie_bultos(const Tasoc_duamic& v)
    {
        // isHidden tells whether the widget itself was hidden, whatever the state of its parents.
        // A field and its label must go together, and series and packages too: the EXPECT_EQ
        // reports a dialog that shows only one of the two pairs, in whichever test is running.
        const bool serie = !v.serie->isHidden() && !v.lblSerie->isHidden();
        const bool bultos = !v.bultos->isHidden() && !v.lblBultos->isHidden();
        EXPECT_EQ(serie, bultos);
        return serie && bultos;
    }
};
KORVANDA_MOTORES(DialogosGuiaTest);

// ---------------------------------------------------------------- association

TEST_P(DialogosGuiaTest, AsociacionAbreConElTipo19LaAduana1YElAnoEnCurso)
{
    // Type 19 is one of those without series and packages, so the dialog opens with both hidden
    // and with 0 packages. The "Es DST" box is hidden as well, because it belongs to type 34 only.
    auto v = asociacion();
    EXPECT_EQ(v->cod_doc->currentText(), "CONOCIMIENTO DE EMBARQUE");
    EXPECT_EQ(objeto_combo(v->cod_doc), 19);
    EXPECT_EQ(v->adu_doc->currentText(), "MONTEVIDEO");
    EXPECT_EQ(v->ano_prese->text(), QDate::currentDate().toString("yyyy"));
    EXPECT_FALSE(veo_serie_bultos(*v));
    EXPECT_EQ(v->bultos->text(), "0");
    EXPECT_TRUE(v->es_dst->isHidden());
    EXPECT_EQ(v->focusWidget(), v->num_doc);
    // offices valid today only, by name
    EXPECT_EQ(v->adu_doc->findText("PASO DE LOS TOROS"), -1);
    // The first office by name is not the one chosen on opening, so the choice of MONTEVIDEO comes
    // from a rule and not from taking the first row.
    EXPECT_EQ(v->adu_doc->itemText(0), "ACEGUA");
}

TEST_P(DialogosGuiaTest, DuaDeCuatroCifrasSeCompletaConCeros)
{
    // Type DUA is the one whose number is read as a number and completed to six digits. The filled
    // number is expected in the field as well as in the result, so the user sees 001234 after
    // typing 1234.
    auto v = asociacion();
    elijo(v->cod_doc, "DUA");
    escribo(v->num_doc, "1234");
    escribo(v->serie, "3");
    escribo(v->bultos, "2");
    clic(v->ok);
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(v->num_doc->text(), "001234");
    const TDatosAsociacion d = v->resultado();
    EXPECT_EQ(d.tipo_doc, 1);
    EXPECT_EQ(d.numero_doc, "001234");
    EXPECT_EQ(d.aduana, 1);
    EXPECT_EQ(d.nume_serie, 3);
    EXPECT_EQ(d.cantidad, 2.0);
}

// Each row breaks one field and leaves the others valid, so the message and the focus point to a
// single check. The number must be numeric for a DUA only: T-1 passes for a TRANSITO. Year and
// series are whole numbers, so 20A6 and 1.5 are refused, and a number made of blanks counts as
// missing.
TEST_P(DialogosGuiaTest, AsociacionRechazaEnOrdenConSuMensajeYElFoco)
{
    struct Caso {
        const char* tipo;
        const char* numero;
        const char* ano;
        const char* serie;
        const char* bultos;
        const char* mensaje;
        const char* campo;
    } casos[] = {
        {"DUA", "", "2026", "1", "1", "Debe ingresar Nro de Documento", "num_doc"},
        {"DUA", "   ", "2026", "1", "1", "Debe ingresar Nro de Documento", "num_doc"},
        {"DUA", "0", "2026", "1", "1", "Numero de DUA incorrecto", "num_doc"},
        {"DUA", "ABC", "2026", "1", "1", "Numero de DUA incorrecto", "num_doc"},
        {"DUA", "-5", "2026", "1", "1", "Numero de DUA incorrecto", "num_doc"},
        {"TRANSITO", "T-1", "", "1", "1", "Año del Documento incorrecto", "ano_prese"},
        {"TRANSITO", "T-1", "0", "1", "1", "Año del Documento incorrecto", "ano_prese"},
        {"TRANSITO", "T-1", "20A6", "1", "1", "Año del Documento incorrecto", "ano_prese"},
        {"TRANSITO", "T-1", "2026", "", "1", "Serie Incorrecta", "serie"},
        {"TRANSITO", "T-1", "2026", "0", "1", "Serie Incorrecta", "serie"},
        {"TRANSITO", "T-1", "2026", "X", "1", "Serie Incorrecta", "serie"},
        {"TRANSITO", "T-1", "2026", "1.5", "1", "Serie Incorrecta", "serie"},
        {"TRANSITO", "T-1", "2026", "1", "0", "Cantidad de Bultos Incorrecta", "bultos"},
        {"TRANSITO", "T-1", "2026", "1", "-2", "Cantidad de Bultos Incorrecta", "bultos"},
        {"TRANSITO", "T-1", "2026", "1", "DOS", "Cantidad de Bultos Incorrecta", "bultos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " / " + c.numero + " / " + c.ano + " / " + c.serie + " / " + c.bultos);
        // Messages pile up until they are cleared. Without this the comparison with a list of one
        // text would fail from the second row on.
        Mensajes::limpio();
        auto v = asociacion();
        elijo(v->cod_doc, QString::fromUtf8(c.tipo));
        escribo(v->num_doc, QString::fromUtf8(c.numero));
        escribo(v->ano_prese, QString::fromUtf8(c.ano));
        escribo(v->serie, QString::fromUtf8(c.serie));
        escribo(v->bultos, QString::fromUtf8(c.bultos));
        clic(v->ok);
        // The whole list is compared, not just its first text: the checks must stop at the first
        // failure, with one message for each try.
        EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(c.mensaje)});
        EXPECT_EQ(Mensajes::mostrados().value(0).tipo, Mensajes::Tipo::Error);
        // A fatal check, because the next line dereferences the focus widget.
        ASSERT_NE(v->focusWidget(), nullptr);
        EXPECT_EQ(v->focusWidget()->objectName(), QLatin1String(c.campo));
        EXPECT_TRUE(v->isVisible());
        EXPECT_NE(v->result(), QDialog::Accepted);
        // The chosen office is remembered when the dialog is accepted, so a refused try must leave
        // nothing stored under ADUANA_DUA.
        EXPECT_EQ(leo_ini(QString(), "CONFIGURACION", "ADUANA_DUA"), "");
    }
}

TEST_P(DialogosGuiaTest, SinAduanaSeRechaza)
{
    // Ending the validity of the offices in the year 2000 leaves none to offer today. This has to
    // come before the dialog is built, since the list shows the offices valid when it is loaded.
    ejecuto("update ADUANAS set hasta='20000101' where codigo>0");
    auto v = asociacion();
    EXPECT_EQ(v->adu_doc->currentIndex(), -1);
    // With the opening type 19 and the current year already in place, the number is the only other
    // thing needed, so the missing office is what stops the dialog.
    escribo(v->num_doc, "A1");
    clic(v->ok);
    EXPECT_EQ(Mensajes::textos(), QStringList{"Debe seleccionar Aduana del Documento"});
    EXPECT_EQ(v->focusWidget(), v->adu_doc);
}

TEST_P(DialogosGuiaTest, Tipos19Y99OcultanSerieYBultosYDevuelvenBultosCero)
{
    for (const char* tipo : {"CONOCIMIENTO DE EMBARQUE", "OTROS DOCUMENTOS"}) {
        SCOPED_TRACE(tipo);
        auto v = asociacion();
        // TRANSITO first, to bring the two fields into view and let 12 packages be typed. The
        // change to a type without packages must then put the field back to 0, or the hidden 12
        // would go into the result.
        elijo(v->cod_doc, "TRANSITO");
        EXPECT_TRUE(veo_serie_bultos(*v));
        escribo(v->bultos, "12");
        elijo(v->cod_doc, tipo);
        EXPECT_FALSE(veo_serie_bultos(*v));
        EXPECT_EQ(v->bultos->text(), "0");
        escribo(v->num_doc, "CE-2026-1");
        // Set by code, because a user cannot type in a hidden field.
        v->serie->setText("7");
        clic(v->ok);
        EXPECT_EQ(v->result(), QDialog::Accepted);
        EXPECT_EQ(v->resultado().cantidad, 0.0);
        // a hidden series is taken as typed
        EXPECT_EQ(v->resultado().nume_serie, 7);
    }
}

// The series is checked only while it can be seen: ABC is refused for a TRANSITO but read as 0
// here, since the user could not correct a field that is not shown.
TEST_P(DialogosGuiaTest, UnaSerieOcultaQueNoEsNumeroValeCero)
{
    auto v = asociacion();
    v->serie->setText("ABC");
    escribo(v->num_doc, "CE-1");
    clic(v->ok);
    ASSERT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(v->resultado().nume_serie, 0);

    // hidden by "Es DST" as well
    auto w = asociacion();
    elijo(w->cod_doc, "DECLARACION SIMPLIFICADA");
    // For type 34 the fields are hidden by the box and not by the type, so this takes the other
    // way to the same rule. Both 1/2 and x must be read as 0 without a message.
    w->es_dst->click();
    escribo(w->num_doc, "DS-1");
    w->serie->setText("1/2");
    w->bultos->setText("x");
    clic(w->ok);
    ASSERT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->resultado().nume_serie, 0);
    EXPECT_EQ(w->resultado().cantidad, 0.0);
    EXPECT_TRUE(w->resultado().es_dst);
}

TEST_P(DialogosGuiaTest, EsDstSoloParaElTipo34YOcultaSerieYBultos)
{
    auto v = asociacion();
    // One dialog goes through the four types in turn, so the box must stay hidden after every
    // change of type and not just on opening.
    for (const char* tipo : {"DUA", "TRANSITO", "CONOCIMIENTO DE EMBARQUE", "OTROS DOCUMENTOS"}) {
        elijo(v->cod_doc, tipo);
        EXPECT_TRUE(v->es_dst->isHidden()) << tipo;
    }
    elijo(v->cod_doc, "DECLARACION SIMPLIFICADA");
    EXPECT_FALSE(v->es_dst->isHidden());
    EXPECT_TRUE(veo_serie_bultos(*v));
    // The click goes near the left edge because a check box reacts on its mark and text, not over
    // its whole width. In a wide box the default click in the centre could miss both.
    QTest::mouseClick(v->es_dst, Qt::LeftButton, {}, QPoint(5, v->es_dst->height() / 2));
    EXPECT_TRUE(v->es_dst->isChecked());
    EXPECT_FALSE(veo_serie_bultos(*v));
    QTest::mouseClick(v->es_dst, Qt::LeftButton, {}, QPoint(5, v->es_dst->height() / 2));
    EXPECT_FALSE(v->es_dst->isChecked());
    EXPECT_TRUE(veo_serie_bultos(*v));
}

// Series and packages depend on the type and on the box together. Unticking the box must look at
// the type again before showing them, or a type 19 would get fields it does not have.
TEST_P(DialogosGuiaTest, EsDstNoMuestraSerieYBultosDelTipo19)
{
    auto v = asociacion();
    ASSERT_EQ(objeto_combo(v->cod_doc), 19);
    // setChecked works on the hidden box and emits its toggled signal, so the dialog's reaction to
    // ticking and unticking runs although no user could click there.
    v->es_dst->setChecked(true);
    v->es_dst->setChecked(false);
    EXPECT_FALSE(veo_serie_bultos(*v));
}

// Each block destroys its dialog before the next one opens, so the office can only travel through
// the stored value and not through a window still in memory.
TEST_P(DialogosGuiaTest, LaAduanaElegidaEsLaDeLaProximaAsociacionTambienTrasReiniciar)
{
    {
        auto v = asociacion();
        elijo(v->adu_doc, "NUEVA PALMIRA");
        escribo(v->num_doc, "CE-1");
        clic(v->ok);
        ASSERT_EQ(v->result(), QDialog::Accepted);
        EXPECT_EQ(v->resultado().aduana, 14);
    }
    {
        auto v = asociacion();
        EXPECT_EQ(v->adu_doc->currentText(), "NUEVA PALMIRA");
        // "Cancelar" remembers nothing
        elijo(v->adu_doc, "RIVERA");
        clic(v->BitBtn2);
        EXPECT_EQ(v->result(), QDialog::Rejected);
    }
    // the value is in the per-user registry, which a new start reads again
    TRegistry r;
    // The false asks not to create a missing key, so the check fails if the dialog never wrote
    // there.
    ASSERT_TRUE(r.OpenKey("Software\\Quendari\\korvanda\\Ini\\CONFIGURACION", false));
    // The office is stored by its name and not by its code 14. Whoever changes the wording of the
    // catalogue should know that the stored text is matched against it on opening.
    EXPECT_EQ(r.ReadString("ADUANA_DUA"), "NUEVA PALMIRA");
    auto v = asociacion();
    EXPECT_EQ(v->adu_doc->currentText(), "NUEVA PALMIRA");
}

TEST_P(DialogosGuiaTest, ModificarUnaAsociacionMuestraSusDatos)
{
    // The record is declared before the dialogs that point to it, so it outlives both of them.
    __asociacion a;
    a.tipo_doc = 5;
    a.numero_doc = QString::fromUtf8("TRÁNSITO 'N°7'");
    a.aduana = 14;
    a.ano_prese = 2024;
    a.nume_serie = 3;
    a.cantidad = 2.5;
    auto v = asociacion();
    // The record is set first and loaded afterwards: cargoForm reads from asoc and replaces the
    // opening values, including type 19 and the office.
    v->asoc = &a;
    v->cargoForm();
    EXPECT_EQ(v->cod_doc->currentText(), "TRANSITO");
    EXPECT_TRUE(veo_serie_bultos(*v));
    EXPECT_EQ(v->adu_doc->currentText(), "NUEVA PALMIRA");
    EXPECT_EQ(v->num_doc->text(), a.numero_doc);
    EXPECT_EQ(v->ano_prese->text(), "2024");
    EXPECT_EQ(v->serie->text(), "3");
    // Numbers are shown with the decimal comma of the tests' locale, so 2.5 comes out as 2,5.
    EXPECT_EQ(v->bultos->text(), "2,5");
    EXPECT_FALSE(v->es_dst->isChecked());

    // a simplified declaration marked "Es DST" opens without series and packages
    a.tipo_doc = 34;
    a.es_dst = true;
    auto w = asociacion();
    w->asoc = &a;
    w->cargoForm();
    EXPECT_FALSE(w->es_dst->isHidden());
    EXPECT_TRUE(w->es_dst->isChecked());
    EXPECT_FALSE(veo_serie_bultos(*w));
}

TEST_P(DialogosGuiaTest, NumeroDeVeinteConApostrofosYAcentosPasaSinCambios)
{
    // Each accented letter is one QChar here, so the text is 9 characters up to the second
    // apostrophe plus 11 digits, which makes exactly 20.
    const QString numero = QString::fromUtf8("ÁÉÍ'ÓÚ-ñ'12345678901");
    ASSERT_EQ(numero.size(), 20);
    auto v = asociacion();
    elijo(v->cod_doc, "TRANSITO");
    // The typing goes on for three more characters, which the field must drop. The quotes and
    // accents before them have to come back unchanged.
    escribo(v->num_doc, numero + "XYZ"); // at most 20 characters
    escribo(v->serie, "1");
    escribo(v->bultos, "1");
    clic(v->ok);
    ASSERT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(v->resultado().numero_doc, numero);
}

// The one-call entries open the dialog, wait for its answer and pass the data on to the list
// functions, which set the marks. They return true when the dialog was accepted and false when it
// was cancelled or could not open.
TEST_P(DialogosGuiaTest, AgregarYModificarAsociacionesDesdeLaGuia)
{
    __asociaciones lista;
    bool manif = false;
    {
        // The responder is set up before the call, because the call does not return until the
        // dialog is closed. The window is found by the name given here, which must match the class
        // of the cast below it.
        RespondoVentana r("Tasoc_duamic", [&](QDialog* d) {
            auto* v = static_cast<Tasoc_duamic*>(d);
            elijo(v->cod_doc, "DUA");
            escribo(v->num_doc, "98765");
            escribo(v->serie, "2");
            escribo(v->bultos, "4");
            clic(v->ok);
        });
        EXPECT_TRUE(agrego_asociacion(nullptr, lista, manif));
    }
    ASSERT_EQ(lista.count(), 1);
    // This pointer is used down to the end of the test: a change is written into the same row and
    // does not replace it.
    __asociacion* a = lista.get_item(0);
    EXPECT_EQ(a->numero_doc, "098765");
    EXPECT_EQ(a->tipo_doc, 1);
    EXPECT_EQ(a->estado, 9);
    EXPECT_EQ(a->operacion, "A");
    EXPECT_TRUE(manif);

    // numbered by customs: the change goes as "M"
    a->numerado = true;
    a->estado = 3;
    manif = false;
    {
        RespondoVentana r("Tasoc_duamic", [&](QDialog* d) {
            auto* v = static_cast<Tasoc_duamic*>(d);
            EXPECT_EQ(v->num_doc->text(), "098765");
            escribo(v->bultos, "5");
            // Enter in the last field does what the accept button does, so this change goes
            // through the checks as well. The other fields were filled from the row and are valid
            // as they stand.
            QTest::keyClick(v->bultos, Qt::Key_Return);
        });
        EXPECT_TRUE(modifico_asociacion(nullptr, lista, 0, manif));
    }
    EXPECT_EQ(a->cantidad, 5.0);
    EXPECT_EQ(a->estado, 9);
    EXPECT_EQ(a->operacion, "M");
    EXPECT_TRUE(manif);

    // "Cancelar" changes nothing
    manif = false;
    {
        RespondoVentana r("Tasoc_duamic", [&](QDialog* d) {
            auto* v = static_cast<Tasoc_duamic*>(d);
            escribo(v->bultos, "9");
            QTest::keyClick(v, Qt::Key_Escape);
        });
        EXPECT_FALSE(modifico_asociacion(nullptr, lista, 0, manif));
    }
    EXPECT_EQ(a->cantidad, 5.0);
    // manif was put back to false before the dialog opened, so this shows that a cancelled change
    // does not mark the waybill as changed.
    EXPECT_FALSE(manif);
    // no row: nothing opens
    EXPECT_FALSE(modifico_asociacion(nullptr, lista, -1, manif));
}

// ---------------------------------------------------------------- tariff lines

TEST_P(DialogosGuiaTest, PartidasUnaVezPorPais)
{
    Tpartidas v(*g::paises);
    v.cargo_form();
    muestro(v);
    // The field has an input mask, so an empty one still returns its fixed point. The check for an
    // empty code must therefore compare with the point and not with an empty text.
    EXPECT_EQ(v.partida->text(), ".");
    // the empty mask adds nothing
    elijo(v.paises, "URUGUAY");
    clic(v.agregar);
    EXPECT_EQ(v.lista->topLevelItemCount(), 0);

    v.partida->setFocus();
    // In a masked field the cursor decides which place is filled first. Put at the start, the six
    // digits fill the places on both sides of the fixed point: 847130 becomes 8471.30.
    v.partida->setCursorPosition(0);
    QTest::keyClicks(v.partida, "847130");
    EXPECT_EQ(v.partida->text(), "8471.30");
    QTest::keyClick(v.partida, Qt::Key_Return); // Enter is "&Agregar"
    EXPECT_EQ(textos_columna(v.lista, 0), QStringList{"8471.30"});
    EXPECT_EQ(textos_columna(v.lista, 1), QStringList{"URUGUAY"});
    // The code stays in the field after it is added, so a second click offers the same pair again.
    // That one is refused, while the same code with another country is a new pair and goes in.
    clic(v.agregar);
    EXPECT_EQ(Mensajes::textos(), QStringList{"Esa Partida-Pais ya esta agregada a la lista"});
    EXPECT_EQ(v.lista->topLevelItemCount(), 1);
    elijo(v.paises, "ARGENTINA");
    clic(v.agregar);
    EXPECT_EQ(textos_columna(v.lista, 1), (QStringList{"URUGUAY", "ARGENTINA"}));
    // Still the one message from the repeated pair: adding the second country raised none, and the
    // list stays open for more.
    EXPECT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(v.isVisible());

    // without a country nothing is added either
    v.paises->setCurrentIndex(-1);
    clic(v.agregar);
    EXPECT_EQ(v.lista->topLevelItemCount(), 2);
}

TEST_P(DialogosGuiaTest, PartidasEliminarConElMenuOConSuprimir)
{
    Tpartidas v(*g::paises);
    v.cargo_form();
    for (const char* p : {"0101.10", "8471.30", "9503.00"})
        agrego_fila(v.lista, p, {"CHINA"});
    muestro(v);
    // Both ways of deleting act on the chosen row, so a row is clicked first. The key also needs
    // the focus on the list.
    clic_fila(v.lista, fila_con(v.lista, "8471.30"));
    v.lista->setFocus();
    QTest::keyClick(v.lista, Qt::Key_Delete);
    EXPECT_EQ(textos_columna(v.lista), (QStringList{"0101.10", "9503.00"}));
    clic_fila(v.lista, fila_con(v.lista, "0101.10"));
    // The menu entry is triggered directly, without opening the menu, which would wait for the
    // user.
    v.PopupMenu1->actions().value(0)->trigger();
    EXPECT_EQ(textos_columna(v.lista), QStringList{"9503.00"});
    EXPECT_EQ(v.PopupMenu1->actions().value(0)->text(), "Eliminar");
}

// The dialog edits rows on the screen, and accepting compares them with the list. A missing row
// that is numbered stays in the list as B with estado 9, a missing one that is not numbered is
// removed, a kept numbered one becomes M, and a new one enters as A with estado 9. Three rows less
// one removed plus one added makes three again.
TEST_P(DialogosGuiaTest, PartidasDeLaGuiaVuelvenComoAltaModificacionYBaja)
{
    __partidas partidas;
    // Makes a row as it would be found in a waybill: estado 3 when it is numbered, 9 when it is
    // not.
    auto linea = [&](const char* p, int pais, bool numerado) {
        __item_partidas* it = partidas.add();
        it->partida = p;
        it->pais_origen = pais;
        it->numerado = numerado;
        it->estado = numerado ? 3 : 9;
        it->operacion = QStringLiteral("A");
    };
    linea("0101.10", 858, true);  // dropped, customs holds it: "B"
    linea("8471.30", 858, true);  // kept: "M"
    linea("6109.10", 32, false);  // dropped, never sent: goes
    {
        RespondoVentana r("Tpartidas", [&](QDialog* d) {
            auto* v = static_cast<Tpartidas*>(d);
            EXPECT_EQ(textos_columna(v->lista), (QStringList{"0101.10", "8471.30", "6109.10"}));
            EXPECT_EQ(textos_columna(v->lista, 1), (QStringList{"URUGUAY", "URUGUAY", "ARGENTINA"}));
            // The picture of a row has the number of its estado, here 3 for a numbered row.
            EXPECT_EQ(imagen_fila(v->lista->topLevelItem(0)), 3);
            // the first row's country once shown
            EXPECT_EQ(v->paises->currentText(), "URUGUAY");
            // The row must be the current one before Eliminar1Click, which takes no argument and
            // works on the choice in the list.
            clic_fila(v->lista, fila_con(v->lista, "0101.10"));
            v->Eliminar1Click();
            clic_fila(v->lista, fila_con(v->lista, "6109.10"));
            v->Eliminar1Click();
            v->partida->setFocus();
            v->partida->setCursorPosition(0);
            QTest::keyClicks(v->partida, "950300");
            elijo(v->paises, "CHINA");
            clic(v->agregar);
            clic(v->BitBtn1);
        });
        // BRASIL is the country offered when there are no rows. With rows in the list the first
        // one's country is shown instead, as checked inside the responder.
        EXPECT_TRUE(edito_partidas(nullptr, partidas, "BRASIL"));
    }
    ASSERT_EQ(partidas.count(), 3);
    struct Esperado {
        const char* partida;
        int pais;
        const char* operacion;
        // The kept row has operacion M and still estado 3: only the dropped and the new rows are
        // taken to 9.
        int estado;
        bool numerado;
    } esperado[] = {{"0101.10", 858, "B", 9, true}, {"8471.30", 858, "M", 3, true}, {"9503.00", 156, "A", 9, false}};
    for (int i = 0; i < 3; ++i) {
        const __item_partidas* it = partidas.getitem(i);
        EXPECT_EQ(it->partida, esperado[i].partida) << i;
        EXPECT_EQ(it->pais_origen, esperado[i].pais) << i;
        EXPECT_EQ(it->operacion, esperado[i].operacion) << i;
        EXPECT_EQ(it->estado, esperado[i].estado) << i;
        EXPECT_EQ(it->numerado, esperado[i].numerado) << i;
    }

    // "Cancelar" changes nothing
    {
        RespondoVentana r("Tpartidas", [&](QDialog* d) {
            auto* v = static_cast<Tpartidas*>(d);
            // The rows on the screen are emptied before cancelling, so the count of three
            // afterwards shows that the list is not touched until the dialog is accepted.
            v->lista->clear();
            clic(v->BitBtn2);
        });
        EXPECT_FALSE(edito_partidas(nullptr, partidas, "BRASIL"));
    }
    EXPECT_EQ(partidas.count(), 3);
}

TEST_P(DialogosGuiaTest, PartidasSinFilasMuestranElPaisDeLaGuia)
{
    __partidas partidas;
    // With no rows to take a country from, the waybill's own is proposed and the cursor waits in
    // the code. The responder presses no button, and the call is expected to return false.
    RespondoVentana r("Tpartidas", [&](QDialog* d) {
        auto* v = static_cast<Tpartidas*>(d);
        EXPECT_EQ(v->paises->currentText(), "BRASIL");
        EXPECT_EQ(v->focusWidget(), v->partida);
    });
    EXPECT_FALSE(edito_partidas(nullptr, partidas, "BRASIL"));
}

// ---------------------------------------------------------------- sum of values

TEST_P(DialogosGuiaTest, SumaDeValoresAlFob)
{
    // The sum goes into a field that belongs to the caller, here one on the stack that outlives
    // both dialogs.
    QLineEdit fob;
    fob.setText("0.00");
    {
        RespondoVentana r("TsumoValores", [&](QDialog* d) {
            auto* v = static_cast<TsumoValores*>(d);
            // The third box is left blank and counts as zero: 100 + 20.5 + 3 is 123.50. The total
            // is read before Enter, so it must follow the typing.
            QTest::keyClicks(v->val1, "100");
            QTest::keyClicks(v->val2, "20.5");
            QTest::keyClicks(v->val4, "3");
            EXPECT_EQ(v->total->text(), "         123,50");
            EXPECT_TRUE(v->total->isReadOnly());
            QTest::keyClick(v->val4, Qt::Key_Return);
        });
        EXPECT_TRUE(pido_suma_valores(nullptr, &fob));
    }
    // The caller's field receives the total as it is shown, with its leading blanks and decimal
    // comma. Whoever reads that field as a number has to allow for both.
    EXPECT_EQ(fob.text(), "         123,50");
    {
        RespondoVentana r("TsumoValores", [&](QDialog* d) {
            auto* v = static_cast<TsumoValores*>(d);
            QTest::keyClicks(v->val1, "abc");
            EXPECT_EQ(v->total->text(), "           0,00");
            QTest::keyClick(v->val1, Qt::Key_Escape);
        });
        EXPECT_FALSE(pido_suma_valores(nullptr, &fob));
    }
    // The second dialog reached a total of 0,00 but was closed with Escape, so the earlier sum
    // must still be there.
    EXPECT_EQ(fob.text(), "         123,50");
}

// ---------------------------------------------------------------- VUCE

TEST_P(DialogosGuiaTest, VuceRechazaEnOrdenConSuMensajeYElFoco)
{
    // Each row breaks one field. Zero, a blank and a word are all refused for the quantity, and a
    // number with two decimal marks, such as 12,7,5, is not taken for the value.
    struct Caso {
        const char *tipo, *linea, *numero, *cantidad, *valor, *peso, *mensaje, *campo;
    } casos[] = {
        {"", "1", "N1", "1", "1", "1", "Falta ingresar el tipo", "txtTipo"},
        {"  ", "1", "N1", "1", "1", "1", "Falta ingresar el tipo", "txtTipo"},
        {"CO", "0", "N1", "1", "1", "1", "Numero de linea incorrecto", "txtLinea"},
        {"CO", "", "N1", "1", "1", "1", "Numero de linea incorrecto", "txtLinea"},
        {"CO", "uno", "N1", "1", "1", "1", "Numero de linea incorrecto", "txtLinea"},
        {"CO", "1", "", "1", "1", "1", "Falta ingresar el numero", "txtNumero"},
        {"CO", "1", "N1", "0", "1", "1", "Cantidad incorrecta", "txtCantidad"},
        {"CO", "1", "N1", "", "1", "1", "Cantidad incorrecta", "txtCantidad"},
        {"CO", "1", "N1", "dos", "1", "1", "Cantidad incorrecta", "txtCantidad"},
        {"CO", "1", "N1", "1", "0.000", "1", "Valor incorrecta", "txtValor"},
        {"CO", "1", "N1", "1", "12,7,5", "1", "Valor incorrecta", "txtValor"},
        {"CO", "1", "N1", "1", "1", "0", "Peso incorrecta", "txtPeso"},
        {"CO", "1", "N1", "1", "1", "kg", "Peso incorrecta", "txtPeso"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje + std::string(" ") + c.campo);
        Mensajes::limpio();
        // A new dialog for each row, so that texts, focus and result left by one case cannot help
        // or spoil the next.
        TfrmVuce v;
        muestro(v);
        escribo(v.txtTipo, c.tipo);
        escribo(v.txtLinea, c.linea);
        escribo(v.txtNumero, c.numero);
        escribo(v.txtCantidad, c.cantidad);
        escribo(v.txtValor, c.valor);
        escribo(v.txtPeso, c.peso);
        clic(v.BitBtn1);
        // The texts are compared to the letter, so a change of wording in the dialog has to be
        // made here too.
        EXPECT_EQ(Mensajes::textos(), QStringList{c.mensaje});
        ASSERT_NE(v.focusWidget(), nullptr);
        EXPECT_EQ(v.focusWidget()->objectName(), QLatin1String(c.campo));
        EXPECT_TRUE(v.isVisible());
    }
}

TEST_P(DialogosGuiaTest, VuceAceptaDecimalesYUnaLineaModificadaSinCambios)
{
    __vuces lista;
    bool otros = false;
    {
        RespondoVentana r("TfrmVuce", [&](QDialog* d) {
            auto* v = static_cast<TfrmVuce*>(d);
            escribo(v->txtTipo, "CO");
            escribo(v->txtNumero, "2026/000123");
            escribo(v->txtLinea, "2");
            // The decimals are typed with a point here and come back with a comma when the row is
            // opened again, so the dialog has to read both marks.
            escribo(v->txtCantidad, "2.5");
            escribo(v->txtValor, "12.75");
            escribo(v->txtPeso, "0.5");
            QTest::keyClick(v->txtPeso, Qt::Key_Return);
        });
        EXPECT_TRUE(agrego_vuce(nullptr, lista, otros));
    }
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    ASSERT_EQ(lista.count(), 1);
    // This pointer is read again after the change, which works because the row is changed in
    // place.
    const __vuce* v = lista.get_item(0);
    EXPECT_EQ(v->codigo, "CO");
    EXPECT_EQ(v->numero, "2026/000123");
    EXPECT_EQ(v->linea, 2);
    EXPECT_EQ(v->cantidad, 2.5);
    EXPECT_EQ(v->valor, 12.75);
    EXPECT_EQ(v->peso, 0.5);
    EXPECT_EQ(v->estado, 9);
    EXPECT_EQ(v->tipo_registro, "A");
    EXPECT_TRUE(otros);

    // Without this the row would already be at 9 and the check after the change would prove
    // nothing.
    lista.get_item(0)->estado = 0;
    otros = false;
    {
        RespondoVentana r("TfrmVuce", [&](QDialog* d) {
            auto* f = static_cast<TfrmVuce*>(d);
            // The dialog writes its numbers with three decimals and a comma. Accepting them
            // untouched must give the same values: 12.75 is shown as 12,750 and has to be read
            // back as 12.75, not as 12750 and not as an error.
            EXPECT_EQ(f->txtCantidad->text(), "2,500");
            EXPECT_EQ(f->txtValor->text(), "12,750");
            EXPECT_EQ(f->txtPeso->text(), "0,500");
            clic(f->BitBtn1);
        });
        EXPECT_TRUE(modifico_vuce(nullptr, lista, 0, otros));
    }
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(v->cantidad, 2.5);
    EXPECT_EQ(v->valor, 12.75);
    EXPECT_EQ(v->peso, 0.5);
    EXPECT_EQ(v->estado, 9);
    EXPECT_TRUE(otros);
}

// ---------------------------------------------------------------- images

TEST_P(DialogosGuiaTest, ImagenRechazaNumerosQueNoLoSon)
{
    // Both fields take whole numbers above zero. The row with 1.5 shows that a decimal is refused
    // and not cut to 1.
    struct Caso {
        const char *secuencial, *imagen, *mensaje, *campo;
    } casos[] = {
        {"0", "5", "Numero de secuencial incorrecto", "txtSecuencial"},
        {"", "5", "Numero de secuencial incorrecto", "txtSecuencial"},
        {"1.5", "5", "Numero de secuencial incorrecto", "txtSecuencial"},
        {"A", "5", "Numero de secuencial incorrecto", "txtSecuencial"},
        {"1", "0", "Numero de imagen incorrecto", "txtImagen"},
        {"1", "IMG", "Numero de imagen incorrecto", "txtImagen"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje);
        Mensajes::limpio();
        TfrmImagen v;
        muestro(v);
        escribo(v.txtSecuencial, c.secuencial);
        escribo(v.txtImagen, c.imagen);
        clic(v.BitBtn1);
        EXPECT_EQ(Mensajes::textos(), QStringList{c.mensaje});
        EXPECT_EQ(v.focusWidget()->objectName(), QLatin1String(c.campo));
        EXPECT_TRUE(v.isVisible());
    }
}

TEST_P(DialogosGuiaTest, ImagenesAgregarYModificar)
{
    __imagenes lista;
    bool otros = false;
    {
        RespondoVentana r("TfrmImagen", [&](QDialog* d) {
            auto* v = static_cast<TfrmImagen*>(d);
            escribo(v->txtSecuencial, "1");
            escribo(v->txtImagen, "40213");
            // Key_Enter is the key of the number pad, which Qt tells apart from Key_Return. Both
            // must accept.
            QTest::keyClick(v->txtImagen, Qt::Key_Enter);
        });
        EXPECT_TRUE(agrego_imagen(nullptr, lista, otros));
    }
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.get_item(0)->numero, 40213);
    EXPECT_EQ(lista.get_item(0)->tipo_registro, "A");
    EXPECT_TRUE(otros);
    lista.get_item(0)->numerado = true;
    otros = false;
    // No responder is set up, because a numbered row has to be refused before any window opens.
    // The refusal comes as a message, and the flag stays down.
    EXPECT_FALSE(modifico_imagen(nullptr, lista, 0, otros));
    EXPECT_EQ(Mensajes::textos(),
              QStringList{"No se puede modificar la imagen. Debe darla de baja y nuevamente de alta ante DNA"});
    EXPECT_FALSE(otros);
}

// ---------------------------------------------------------------- goods lines

TEST_P(DialogosGuiaTest, MercaderiaCodigoYDescripcionSeSiguenPorElCatalogo)
{
    TfrmDetalleMercaderia v(*g::tipos_mercaderia);
    muestro(v);
    // different orders: by code as text, by description
    EXPECT_EQ(textos(*v.cboCodTipoMercaderia), (QStringList{"1", "10", "2", "21", "3"}));
    EXPECT_EQ(v.cboTipoMercaderia->itemText(0), "ALIMENTOS");
    EXPECT_EQ(v.cboCodTipoMercaderia->currentIndex(), -1);
    elijo(v.cboCodTipoMercaderia, "21");
    EXPECT_EQ(v.cboTipoMercaderia->currentText(), "MEDICAMENTOS Y PRODUCTOS FARMACEUTICOS CON RECETA");
    elijo(v.cboTipoMercaderia, "LIBROS");
    EXPECT_EQ(v.cboCodTipoMercaderia->currentText(), "10");
    // a code the descriptions lack leaves them without a choice
    ejecuto("insert into TIPOS_MERCADERIAS (codigo,descripcion) values ('9','')");
    // The code is added to the open list by hand, since the dialog had already loaded its codes
    // before the row was inserted.
    v.cboCodTipoMercaderia->addItem("9");
    elijo(v.cboCodTipoMercaderia, "9");
    // The earlier description must be cleared. If it stayed, the dialog would show one type beside
    // the code of another.
    EXPECT_EQ(v.cboTipoMercaderia->currentIndex(), -1);
    clic(v.BitBtn1);
    EXPECT_EQ(Mensajes::textos(), QStringList{"Es necesario seleccionar el tipo de mercaderia"});
    EXPECT_EQ(v.focusWidget(), v.cboTipoMercaderia);
    EXPECT_TRUE(v.isVisible());
}

TEST_P(DialogosGuiaTest, MercaderiasAgregarYModificarDesdeLaGuia)
{
    __mercaderias lista;
    bool otros = false;
    {
        RespondoVentana r("TfrmDetalleMercaderia", [&](QDialog* d) {
            auto* v = static_cast<TfrmDetalleMercaderia*>(d);
            elijo(v->cboTipoMercaderia, "EQUIPOS ELECTRONICOS Y SUS PARTES");
            v->txtDescripcion->setFocus();
            // The text is typed in small letters and must be stored in capitals, with ñ and ú
            // turned into Ñ and Ú as well and the apostrophes left alone.
            tecleo(v->txtDescripcion, QString::fromUtf8("auriculares 'pro' ñandú"));
            QTest::keyClick(v->txtDescripcion, Qt::Key_Return);
        });
        EXPECT_TRUE(agrego_mercaderia(nullptr, lista, otros));
    }
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.get_item(0)->tipoDeMercaderia, "3");
    EXPECT_EQ(lista.get_item(0)->descripcion, QString::fromUtf8("AURICULARES 'PRO' ÑANDÚ"));
    EXPECT_EQ(lista.get_item(0)->estado, 9);
    EXPECT_FALSE(lista.get_item(0)->numerado);
    EXPECT_TRUE(otros);

    // changed: the dialog shows the line; the description may be empty
    lista.get_item(0)->tipoDeMercaderia = QStringLiteral(" 3 ");
    lista.get_item(0)->estado = 0;
    otros = false;
    {
        RespondoVentana r("TfrmDetalleMercaderia", [&](QDialog* d) {
            auto* v = static_cast<TfrmDetalleMercaderia*>(d);
            EXPECT_EQ(v->cboCodTipoMercaderia->currentText(), "3");
            EXPECT_EQ(v->cboTipoMercaderia->currentText(), "EQUIPOS ELECTRONICOS Y SUS PARTES");
            v->txtDescripcion->clear();
            clic(v->BitBtn1);
        });
        EXPECT_TRUE(modifico_mercaderia(nullptr, lista, 0, otros));
    }
    EXPECT_EQ(lista.get_item(0)->tipoDeMercaderia, "3");
    EXPECT_EQ(lista.get_item(0)->descripcion, "");
    EXPECT_EQ(lista.get_item(0)->estado, 9);
    EXPECT_TRUE(otros);

    // numbered: refused, no dialog
    lista.get_item(0)->numerado = true;
    otros = false;
    // No responder here either: the refusal has to come before the dialog, or the call would wait
    // for an answer.
    EXPECT_FALSE(modifico_mercaderia(nullptr, lista, 0, otros));
    EXPECT_EQ(Mensajes::textos(),
              QStringList{"No se puede modificar una mercaderia. Debe darla de baja y nuevamente de alta ante DNA"});
    EXPECT_FALSE(otros);
}

// ---------------------------------------------------------------- payments

TEST_P(DialogosGuiaTest, PagoLosParesSeSiguenPorPosicionAunSinDescripcion)
{
    TfrmDetallePago v(*g::tipo_pagos);
    muestro(v);
    EXPECT_EQ(textos(*v.cboCodEmisor), (QStringList{"AMER", "DINE", "MAST", "OTRO", "VISA"}));
    // Codes and descriptions stand at the same positions in their two lists. One description is
    // blank, so a search by text could not find it again, while its position 3 still leads to the
    // code OTRO.
    EXPECT_EQ(textos(*v.cboEmisor), (QStringList{"AMERICAN EXPRESS", "DINERS CLUB", "MASTERCARD", "", "VISA"}));
    EXPECT_EQ(textos(*v.cboCodFormaPago), (QStringList{"C", "D", "O"}));
    elijo(v.cboCodEmisor, "VISA");
    EXPECT_EQ(v.cboEmisor->currentText(), "VISA");
    elijo(v.cboCodEmisor, "OTRO");
    // The position is checked and not the text, because a blank text would look the same as no
    // choice at all.
    EXPECT_EQ(v.cboEmisor->currentIndex(), 3);
    elijo(v.cboEmisor, "MASTERCARD");
    EXPECT_EQ(v.cboCodEmisor->currentText(), "MAST");
    elijo(v.cboFormaPago, "TARJETA DE DEBITO");
    EXPECT_EQ(v.cboCodFormaPago->currentText(), "D");
    // Six digits are typed and the field keeps the first four.
    QTest::keyClicks(v.txtDigitosTarjeta, "123456");
    EXPECT_EQ(v.txtDigitosTarjeta->text(), "1234");
    const TDatosPago d = v.resultado();
    // The result carries the codes and not the descriptions, although both choices were last made
    // in the description lists.
    EXPECT_EQ(d.forma, "D");
    EXPECT_EQ(d.emisor, "MAST");
    EXPECT_EQ(d.tarjeta, "1234");
}

TEST_P(DialogosGuiaTest, PagosAgregarSinElegirYModificar)
{
    __pagos lista;
    bool otros = false;
    {
        // nothing is checked: empty choices are empty codes
        RespondoVentana r("TfrmDetallePago", [&](QDialog* d) { clic(static_cast<TfrmDetallePago*>(d)->BitBtn1); });
        EXPECT_TRUE(agrego_pago(nullptr, lista, otros));
    }
    ASSERT_EQ(lista.count(), 1);
    EXPECT_EQ(lista.get_item(0)->formaDePago, "");
    EXPECT_EQ(lista.get_item(0)->emisor, "");
    EXPECT_EQ(lista.get_item(0)->estado, 9);
    EXPECT_TRUE(otros);

    __pago* p = lista.get_item(0);
    p->formaDePago = "C";
    p->emisor = "OTRO";
    p->tarjeta = "9876";
    p->estado = 0;
    {
        RespondoVentana r("TfrmDetallePago", [&](QDialog* d) {
            auto* v = static_cast<TfrmDetallePago*>(d);
            EXPECT_EQ(v->cboFormaPago->currentText(), "TARJETA DE CREDITO");
            // A stored code whose description is blank must still be found on opening, at its
            // position in the list.
            EXPECT_EQ(v->cboEmisor->currentIndex(), 3);
            EXPECT_EQ(v->txtDigitosTarjeta->text(), "9876");
            elijo(v->cboEmisor, "AMERICAN EXPRESS");
            clic(v->BitBtn1);
        });
        EXPECT_TRUE(modifico_pago(nullptr, lista, 0, otros));
    }
    EXPECT_EQ(p->emisor, "AMER");
    // Only the issuer was changed in the dialog. The digits went through it untouched and must be
    // the same afterwards.
    EXPECT_EQ(p->tarjeta, "9876");
    EXPECT_EQ(p->estado, 9);

    p->numerado = true;
    EXPECT_FALSE(modifico_pago(nullptr, lista, 0, otros));
    EXPECT_EQ(Mensajes::textos().value(0), "No se puede modificar el pago. Debe darla de baja y nuevamente de alta ante DNA");
}

TEST_P(DialogosGuiaTest, VuceNumeradoNoSeModifica)
{
    __vuces lista;
    // The row needs nothing but the mark, since the refusal looks at numerado and not at the data.
    lista.add()->numerado = true;
    bool otros = false;
    EXPECT_FALSE(modifico_vuce(nullptr, lista, 0, otros));
    EXPECT_EQ(Mensajes::textos(),
              QStringList{"No se puede modificar el certificado. Debe darla de baja y nuevamente de alta ante DNA"});
}

// The whole way of a mass "Baja": the waybill is saved, the list opens on its payments, two rows
// are changed from the menu, and the table is read back. Unlike the other dialogs this one saves
// by itself, even when it is closed with its close box.
TEST_P(DialogosGuiaTest, ListaDePagosBajaEnDosFilasQuedaGuardada)
{
    __conocimiento c(db.get(), false);
    c.inicializo();
    c.numero = QStringLiteral("HAWB-100");
    c.manifiesto = 0;
    for (const auto& [f, e, t] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"C", "VISA", "1111"}, {"D", "OTRO", "2222"}, {"C", "MAST", "3333"}}) {
        __pago* p = c.pagos->add();
        p->formaDePago = f;
        p->emisor = e;
        p->tarjeta = t;
        // The rows start unnumbered, in estado 3 and with letter A, so that each of the three
        // columns changes for a row given a "Baja" and shows which rows were reached.
        p->estado = 3;
        p->numerado = false;
        p->tipo_registro = "A";
    }
    // The waybill has to be in the database first, because the query below looks for its payments
    // by its id.
    ASSERT_NE(c.salvo(), 0);
    {
        RespondoVentana r("TformListaDePagos", [&](QDialog* d) {
            auto* v = static_cast<TformListaDePagos*>(d);
            EXPECT_EQ(textos_columna(v->lista, 0),
                      (QStringList{"TARJETA DE CREDITO", "TARJETA DE DEBITO", "TARJETA DE CREDITO"}));
            EXPECT_EQ(textos_columna(v->lista, 1), (QStringList{"VISA", "", "MASTERCARD"}));
            EXPECT_EQ(textos_columna(v->lista, 2), (QStringList{"1111", "2222", "3333"}));
            clic_fila(v->lista, v->lista->topLevelItem(0));
            // The second click holds Control, which adds the row to the choice instead of
            // replacing it. The row between them stays out and serves as the control case.
            clic_fila(v->lista, v->lista->topLevelItem(2), Qt::ControlModifier);
            v->Baja1->trigger();
            // The picture must follow the new estado while the list is still open, and the row
            // that was not chosen must keep its own.
            EXPECT_EQ(imagen_fila(v->lista->topLevelItem(0)), 9);
            EXPECT_EQ(imagen_fila(v->lista->topLevelItem(1)), 3);
            // saved also when the list is closed with its close box
            v->close();
        });
        EXPECT_TRUE(muestro_pagos(nullptr, c, *g::tipo_pagos));
    }
    // The table is read directly and not through the waybill in memory, which would hold the
    // change even if nothing had been saved. The order by orden gives the rows back as they were
    // added.
    TQndQuery q(db.get());
    q.SQL << QStringLiteral("select tarjeta, estado, numerado, tipo_registro from CONOC_PAGOS where idCono=") + QString::number(c.id)
          << QStringLiteral("order by orden");
    q.Open();
    QStringList filas;
    for (; !q.Eof(); q.Next())
        filas << q.Fields(0).AsString() + "," + q.Fields(1).AsString() + "," + q.Fields(2).AsString() + "," + q.Fields(3).AsString();
    // A "Baja" writes estado 9, the numbered mark 1 and letter B, so even a row that was not
    // numbered before ends up with the mark. The row in the middle is still as it was saved.
    EXPECT_EQ(filas, (QStringList{"1111,9,1,B", "2222,3,0,A", "3333,9,1,B"}));
}

TEST_P(DialogosGuiaTest, ListaDePagosAltaDesdeElMenu)
{
    __conocimiento c(db.get(), false);
    c.inicializo();
    __pago* p = c.pagos->add();
    p->formaDePago = "C";
    p->emisor = "VISA";
    p->numerado = true;
    p->estado = 3;
    // The list keeps working on this waybill, which is therefore declared first and outlives it.
    TformListaDePagos v(c, *g::tipo_pagos);
    muestro(v);
    EXPECT_EQ(v.popPagos->actions().value(0)->text(), "Asignar Operación");
    QMenu* asignar = v.popPagos->actions().value(0)->menu();
    // A fatal check, because the submenu is used right below.
    ASSERT_NE(asignar, nullptr);
    EXPECT_EQ(asignar->actions().value(0)->text(), "Alta");
    EXPECT_EQ(asignar->actions().value(1)->text(), "Baja");
    clic_fila(v.lista, v.lista->topLevelItem(0));
    asignar->actions().value(0)->trigger();
    EXPECT_EQ(p->estado, 9);
    // "Alta" takes the numbered mark away, the opposite of "Baja", so a payment that was numbered
    // goes out again as a new one.
    EXPECT_FALSE(p->numerado);
    EXPECT_EQ(p->tipo_registro, "A");
}

// ---------------------------------------------------------------- client pickers

// "Seleccionar Cliente" opens on the clients, sorted, the first one shown and
// chosen: with one client on file, "Aceptar" takes it at once. Another one is
// chosen from the list as usual.
TEST_P(DialogosGuiaTest, ElegirClienteAbreConLosClientes)
{
    {
        TfrmElegirConsign v(*g::cliente);
        // The dialog opens with the first client in the sorted list already chosen and the focus
        // on the list, so the arrow keys or a typed name work at once. The notice about missing
        // clients stays out of sight.
        muestro(v);
        EXPECT_EQ(textos(*v.cmbConsignatarios), (QStringList{"IMPORTADORA DEL ESTE S.A. (210000000019)",
                                                             "O'NEILL PATRICIA (4567890-1)", "RODRIGUEZ MARIA (1234567-2)"}));
        EXPECT_EQ(v.cmbConsignatarios->currentText(), "IMPORTADORA DEL ESTE S.A. (210000000019)");
        EXPECT_FALSE(v.sin_clientes->isVisible());
        EXPECT_EQ(v.focusWidget(), v.cmbConsignatarios);
        elijo(v.cmbConsignatarios, "O'NEILL PATRICIA (4567890-1)");
        QTest::keyClick(v.cmbConsignatarios, Qt::Key_Return);
        EXPECT_EQ(v.result(), QDialog::Accepted);
        // The result is the client's code and not the position in the list: the second row here
        // has the code 3.
        EXPECT_EQ(v.cliente_elegido(), 3);
        EXPECT_EQ(v.texto_elegido(), "O'NEILL PATRICIA (4567890-1)");
    }
    // The first dialog is gone by now, and the next one must load the shorter list when it is
    // built.
    ejecuto("delete from CLIENTES where codigo<>3");
    {
        TfrmElegirConsign v(*g::cliente);
        muestro(v);
        EXPECT_EQ(v.cmbConsignatarios->currentText(), "O'NEILL PATRICIA (4567890-1)");
        Mensajes::limpio();
        clic(v.BitBtn1);
        EXPECT_TRUE(Mensajes::textos().isEmpty());
        EXPECT_EQ(v.result(), QDialog::Accepted);
        EXPECT_EQ(v.cliente_elegido(), 3);
    }
}

// With no client on file the window says where clients are made, and offers
// nothing to accept.
TEST_P(DialogosGuiaTest, ElegirClienteSinClientesDiceDondeSeCrean)
{
    ejecuto("delete from CLIENTES");
    TfrmElegirConsign v(*g::cliente);
    muestro(v);
    EXPECT_EQ(v.cmbConsignatarios->count(), 0);
    EXPECT_TRUE(v.sin_clientes->isVisible());
    EXPECT_EQ(v.sin_clientes->text(), "No hay clientes registrados.\nSe crean con Archivo > Clientes > Nuevo.");
    // With the button disabled, the Enter sent to the window below has no default button to press
    // and cannot accept an empty choice. Escape must still close the window.
    EXPECT_FALSE(v.BitBtn1->isEnabled());
    Mensajes::limpio();
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_NE(v.result(), QDialog::Accepted);
    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_FALSE(v.isVisible());
}

TEST_P(DialogosGuiaTest, LosSelectoresDeClienteBuscanSinAcentos)
{
    // Both clients are inserted before the dialogs are built, since each one loads its list when
    // it opens.
    ejecuto(QString::fromUtf8("insert into CLIENTES (codigo,nombre,numero,tipodoc) values (4,'ÑÚÑEZ SOFÍA','5',2)"));
    ejecuto(QString::fromUtf8("insert into CLIENTES (codigo,nombre,numero,tipodoc) values (5,'ÁLVAREZ JOSÉ','6',2)"));
    TfrmElegirConsign v(*g::cliente);
    muestro(v);
    Tendoso e(*g::cliente);
    e.cargo_form();
    muestro(e);
    // The same search has to work in both pickers, so the two lists go through the same steps. The
    // trace names the one that failed.
    for (QComboBox* c : {v.cmbConsignatarios, e.clientes}) {
        SCOPED_TRACE(c->objectName().toStdString());
        c->setFocus();
        // letters typed one after the other, as a clerk types a name
        QTest::keyClicks(c, "nu");
        EXPECT_EQ(c->currentText(), QString::fromUtf8("ÑÚÑEZ SOFÍA (5)"));
        // Letters typed close together are joined into one search text. Without this reset the
        // next ones would make nualv, which matches nobody; an empty text is how Qt is told to
        // start again.
        c->view()->keyboardSearch(QString()); // a new search, as after a pause
        QTest::keyClicks(c, "alv");
        EXPECT_EQ(c->currentText(), QString::fromUtf8("ÁLVAREZ JOSÉ (6)"));
    }
    // Accepting after a typed search must give the client found by it, so the search really moves
    // the choice and not just the display.
    clic(v.BitBtn1);
    EXPECT_EQ(v.cliente_elegido(), 5);
}

TEST_P(DialogosGuiaTest, EndosoSinEleccionSeRechazaYNuevoCreaElCliente)
{
    Tendoso v(*g::cliente);
    v.cargo_form();
    muestro(v);
    EXPECT_EQ(v.clientes->count(), 3);
    EXPECT_TRUE(v.SpeedButton1->isEnabled());
    EXPECT_EQ(v.SpeedButton1->toolTip(), "Nuevo");

    // "Nuevo": a new client in the client window, then listed and chosen
    ASSERT_TRUE(g::cliente->cargo(1));
    {
        RespondoVentana r("Tcliente", [](QDialog* d) {
            EXPECT_EQ(g::cliente->id, 0);
            EXPECT_EQ(d->findChild<QLineEdit*>("edtNombre")->text(), "");
            // The fields are found by their object names, so renaming one in the client window
            // breaks this test when it runs and not when it is compiled. The name is typed in
            // small letters and appears in capitals in the list.
            escribo(d->findChild<QLineEdit*>("edtNombre"), QString::fromUtf8("núñez sofía"));
            escribo(d->findChild<QLineEdit*>("edtDireccion"), "bvar. artigas 1100");
            escribo(d->findChild<QLineEdit*>("edtNumero"), "215555550010");
            clic(d->findChild<QPushButton*>("btnAceptar"));
        });
        clic(v.SpeedButton1);
    }
    ASSERT_EQ(v.clientes->count(), 4);
    EXPECT_EQ(v.clientes->currentText(), QString::fromUtf8("NÚÑEZ SOFÍA (215555550010)"));
    // The new client is left in the shared object after saving, and the picker must choose that
    // same one in its reloaded list.
    EXPECT_EQ(v.cliente_elegido(), g::cliente->id);
    EXPECT_EQ(entero("select count(*) from CLIENTES where numero='215555550010'"), 1);
    // cancelled: the list and the choice stay
    {
        // A cancelled "Nuevo" leaves four clients in the list and the choice on the one made
        // before, so the picker must not lose its choice when no client was saved.
        RespondoVentana r("Tcliente", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        clic(v.SpeedButton1);
    }
    EXPECT_EQ(v.clientes->count(), 4);
    EXPECT_EQ(v.clientes->currentText(), QString::fromUtf8("NÚÑEZ SOFÍA (215555550010)"));

    // Takes the choice away by code, to reach the check for a missing client while there are
    // clients in the list.
    v.clientes->setCurrentIndex(-1);
    clic(v.BitBtn1);
    EXPECT_EQ(Mensajes::textos(), QStringList{"Debe seleccionar el cliente"});
    EXPECT_EQ(v.focusWidget(), v.clientes);
    EXPECT_TRUE(v.isVisible());
    elijo(v.clientes, "IMPORTADORA DEL ESTE S.A. (210000000019)");
    clic(v.BitBtn1);
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(v.cliente_elegido(), 2);
}

// ---------------------------------------------------------------- keyboard

TEST_P(DialogosGuiaTest, EnterEsAceptarYEscapeEsCancelar)
{
    // Escape closes every dialog without a result
    std::vector<std::unique_ptr<QDialog>> dialogos;
    dialogos.push_back(std::make_unique<TfrmDetalleMercaderia>(*g::tipos_mercaderia));
    dialogos.push_back(std::make_unique<TfrmDetallePago>(*g::tipo_pagos));
    dialogos.push_back(std::make_unique<Tasoc_duamic>(*g::tipo_doc_dna, *g::aduanas));
    dialogos.push_back(std::make_unique<TfrmImagen>());
    dialogos.push_back(std::make_unique<TfrmVuce>());
    dialogos.push_back(std::make_unique<TsumoValores>());
    dialogos.push_back(std::make_unique<Tpartidas>(*g::paises));
    dialogos.push_back(std::make_unique<TfrmElegirConsign>(*g::cliente));
    dialogos.push_back(std::make_unique<Tendoso>(*g::cliente));
    for (auto& d : dialogos) {
        SCOPED_TRACE(d->objectName().toStdString());
        muestro(*d);
        // A dialog may open with no focus widget, and then the key goes to the window itself.
        // Otherwise it goes to the field, which must let Escape pass on to its dialog.
        QWidget* foco = d->focusWidget() ? d->focusWidget() : d.get();
        QTest::keyClick(foco, Qt::Key_Escape);
        // The visibility is what proves that the key worked: Rejected is also the result of a
        // dialog that nobody has answered yet.
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    EXPECT_TRUE(Mensajes::textos().isEmpty());

    // Enter in a field is "Aceptar", with its checks
    TfrmImagen i;
    muestro(i);
    i.txtSecuencial->setFocus();
    // The field is left as it opens, and Enter must run the same checks as the button: the refusal
    // appears and the window stays open.
    QTest::keyClick(i.txtSecuencial, Qt::Key_Return);
    EXPECT_EQ(Mensajes::textos(), QStringList{"Numero de secuencial incorrecto"});
    EXPECT_TRUE(i.isVisible());
}

TEST_P(DialogosGuiaTest, TabRecorreLosCamposEnOrdenDeLectura)
{
    // Follows the chain that Tab uses, from one widget back to itself, and notes the names of
    // those where Tab would stop: shown, enabled and taking focus by Tab. The limit of 40 names
    // ends the walk if it never comes back to its start.
    auto orden = [](QWidget& ventana, QWidget* desde) {
        QStringList r;
        QWidget* w = desde;
        do {
            if (w->isVisibleTo(&ventana) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                r << w->objectName();
            w = w->nextInFocusChain();
        } while (w != desde && r.size() < 40);
        return r;
    };
    Tasoc_duamic a(*g::tipo_doc_dna, *g::aduanas);
    // Type 34 is the one that shows the "Es DST" box, series and packages all at once, so the
    // check covers the longest path through this dialog: nine stops.
    elijo(a.cod_doc, "DECLARACION SIMPLIFICADA");
    muestro(a);
    EXPECT_EQ(orden(a, a.cod_doc),
              (QStringList{"cod_doc", "num_doc", "adu_doc", "ano_prese", "es_dst", "serie", "bultos", "ok", "BitBtn2"}));
    TfrmDetallePago p(*g::tipo_pagos);
    muestro(p);
    EXPECT_EQ(orden(p, p.cboCodFormaPago), (QStringList{"cboCodFormaPago", "cboFormaPago", "cboCodEmisor", "cboEmisor",
                                                         "txtDigitosTarjeta", "BitBtn1", "BitBtn2"}));
    TfrmVuce v;
    muestro(v);
    // The number comes before the line here, as on the screen, although the checks look at the
    // line first.
    EXPECT_EQ(orden(v, v.txtTipo), (QStringList{"txtTipo", "txtNumero", "txtLinea", "txtCantidad", "txtValor", "txtPeso",
                                                "BitBtn1", "BitBtn2"}));
    Tpartidas t(*g::paises);
    muestro(t);
    // The list is itself a stop between the add button and the two closing buttons, which makes
    // its Delete key reachable without a mouse.
    EXPECT_EQ(orden(t, t.partida), (QStringList{"partida", "paises", "agregar", "lista", "BitBtn1", "BitBtn2"}));
}

} // namespace

namespace {

// ---------------------------------------------------------------- empty catalogues

// A list whose catalogue is empty names it, in the list and in the refusal,
// instead of offering nothing to choose.
TEST_P(DialogosGuiaTest, ListasDeCatalogosVaciosLosNombran)
{
    // The tables are emptied before the dialogs are built, so each list finds nothing when it
    // loads.
    for (const char* tabla : {"TIPOS_MERCADERIAS", "DOCDNA", "TIPOS_TARJETAS", "EMISORES_TARJETAS"})
        ejecuto(QStringLiteral("delete from ") + QLatin1String(tabla));
    const QString sin_tipos = QStringLiteral("No hay tipos de mercaderia cargados (tabla TIPOS_MERCADERIAS vacia)");
    {
        TfrmDetalleMercaderia v(*g::tipos_mercaderia);
        muestro(v);
        EXPECT_EQ(v.cboTipoMercaderia->toolTip(), sin_tipos);
        EXPECT_EQ(v.cboCodTipoMercaderia->placeholderText(), QStringLiteral("Sin datos (tabla TIPOS_MERCADERIAS vacia)"));
        clic(v.BitBtn1);
        // The refusal repeats the text of the tool tip instead of asking for a choice, which
        // nobody could make from an empty list.
        EXPECT_EQ(Mensajes::textos(), QStringList{sin_tipos});
        EXPECT_EQ(v.focusWidget(), v.cboTipoMercaderia);
        EXPECT_TRUE(v.isVisible());
    }
    // The second block also expects exactly one message, so the one from the first has to go.
    Mensajes::limpio();
    {
        auto v = asociacion();
        EXPECT_EQ(v->cod_doc->toolTip(), QStringLiteral("No hay tipos de documento cargados (tabla DOCDNA vacia)"));
        // With the number filled in, the missing document type is the thing left to refuse, and
        // the focus goes to its list.
        v->num_doc->setText("123456");
        clic(v->ok);
        EXPECT_EQ(Mensajes::textos(), QStringList{"No hay tipos de documento cargados (tabla DOCDNA vacia)"});
        EXPECT_EQ(v->focusWidget(), v->cod_doc);
        EXPECT_TRUE(v->isVisible());
    }
    {
        TfrmDetallePago v(*g::tipo_pagos);
        muestro(v);
        // Each pair of lists shares one catalogue, so both the code list and the description list
        // must name its table.
        for (QComboBox* c : {v.cboFormaPago, v.cboCodFormaPago})
            EXPECT_EQ(c->toolTip(), QStringLiteral("No hay tipos de tarjeta cargados (tabla TIPOS_TARJETAS vacia)"));
        for (QComboBox* c : {v.cboEmisor, v.cboCodEmisor})
            EXPECT_EQ(c->toolTip(), QStringLiteral("No hay emisores de tarjeta cargados (tabla EMISORES_TARJETAS vacia)"));
    }
}

} // namespace
