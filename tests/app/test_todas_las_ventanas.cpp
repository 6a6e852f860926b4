// Every window of the program, opened on a new office's database as its
// opener opens it: no two of the captions shown together share an Alt letter
// (on every page of its tabs, the menu bar's too), and the window fits a
// 1366x768 laptop screen.

#include "test_principal_comun.h"

#include "Controles.h"
#include "EnvioDexDna.h"
#include "FormSelectSalidaPlanilla.h"
#include "FrmEnProceso.h"
#include "TuExportas.h"
#include "Unit3.h"
#include "archivar.h"
#include "aso_cont_lineas.h"
#include "asoc_duamic.h"
#include "cambios.h"
#include "cliente.h"
#include "configuracion.h"
#include "cou_cliente.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "cou_tipo_cambio.h"
#include "cou_tipo_envio.h"
#include "cou_transportistas.h"
#include "cou_vistas.h"
#include "dialogos_operaciones.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_envio.h"
#include "ds_formmanif.h"
#include "ds_frmcontenedor.h"
#include "ds_frmlinea.h"
#include "ds_frmstock.h"
#include "ds_generar_manif.h"
#include "ds_generar_stock.h"
#include "ds_ppal.h"
#include "ds_tablas.h"
#include "dserrores.h"
#include "dsleer_oper.h"
#include "endoso.h"
#include "envio_dna.h"
#include "envio_dna_aso.h"
#include "formAsignarSaca.h"
#include "formListaDePagos.h"
#include "formListadoDEXMer.h"
#include "formModDatos.h"
#include "frmAbrirDEX.h"
#include "frmCantidadDeEncomiendas.h"
#include "frmClientes.h"
#include "frmDSDoc.h"
#include "frmDetalleMercaderia.h"
#include "frmDetalleMercaderiaDex.h"
#include "frmDetallePago.h"
#include "frmDex.h"
#include "frmElegirConsign.h"
#include "frmErrores.h"
#include "frmGuiaDex.h"
#include "frmGuiasRetenidas.h"
#include "frmImagen.h"
#include "frmListados.h"
#include "frmManifiesto.h"
#include "frmPegarExcelDEX.h"
#include "frmSacas.h"
#include "frmValidarDoc.h"
#include "frmVelmora.h"
#include "frmVerificarEnviosH.h"
#include "frmVuce.h"
#include "lista_err.h"
#include "lista_errores.h"
#include "lugar.h"
#include "manifiesto_no_declarado.h"
#include "nuevo_transp.h"
#include "ob_aduanas.h"
#include "ob_dex.h"
#include "ob_tipodoc.h"
#include "ob_tipodocdna.h"
#include "ob_tipos_mercaderia.h"
#include "ob_tuExportas.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"
#include "partidas.h"
#include "proceso_actualiz.h"
#include "referencias.h"
#include "selec_nombre.h"
#include "sumoValores.h"
#include "cou_tipos_pagos.h"
#include "cg_lugares.h"

#include <QGroupBox>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

using Fabrica = std::function<std::unique_ptr<QWidget>()>;

// Makes a factory that builds a V from the given objects each time it is called. The arguments are
// kept by reference, so they must outlive the factory. Literals and temporaries cannot bind to A&,
// which is why windows taking nullptr or QString() are written as plain lambdas in the list below.
template <class V, class... A>
Fabrica ventana(A&... a)
{
    return [&a...]() -> std::unique_ptr<QWidget> { return std::make_unique<V>(a...); };
}

// The captions the user sees at once in `w` and their Alt letters: a letter
// twice is a clash, "que" says where.
void miro_letras(QWidget* w, const QString& donde, QStringList& choques)
{
    // Maps each letter to the first caption that uses it. The map starts empty on every call, so
    // only captions shown in the same pass can clash with one another.
    QMap<QString, QString> letras;
    // Notes one caption. Captions without a letter are skipped, and so are controls not visible to
    // `w`. The pages of a tab widget that are not in front count as hidden, so one call covers
    // only the current pages and the caller has to repeat it for each tab.
    auto anoto = [&](const QString& caption, const QWidget* control) {
        const QString l = letra_atajo(caption);
        if (l.isEmpty() || !control->isVisibleTo(w))
            return;
        // The first holder of a letter stays in the map, so a third caption with that letter is
        // reported against the first one and not against the second.
        if (letras.contains(l))
            choques << QStringLiteral("%1: Alt+%2 es \"%3\" y \"%4\"").arg(donde, l.toUpper(), letras.value(l), sin_atajo(caption));
        else
            letras.insert(l, sin_atajo(caption));
    };
    // findChildren() goes down through the whole tree and also returns controls of dialogs
    // parented to `w`. Those have another top-level window and letters of their own, so comparing
    // window() leaves them out. The loops below do the same.
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->window() == w)
            anoto(l->text(), l);
    // QAbstractButton is the common base of push buttons, tool buttons, check boxes and radio
    // buttons, so this one loop covers them all.
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->window() == w)
            anoto(b->text(), b);
    for (const QGroupBox* g : w->findChildren<QGroupBox*>())
        if (g->window() == w)
            anoto(g->title(), g);
    // Tab captions belong to the bar and are not widgets, so they are read by index. Hidden tabs
    // are left out one by one, since the visibility test in anoto() only looks at the bar as a
    // whole.
    for (const QTabBar* t : w->findChildren<QTabBar*>())
        if (t->window() == w)
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    anoto(t->tabText(i), t);
    // Only a QMainWindow has this menu bar; for other windows the cast gives null and the step is
    // skipped. Only the top-level titles are read, because the entries inside a menu are not on
    // screen together with the window's captions.
    if (auto* principal = qobject_cast<QMainWindow*>(w))
        for (const QAction* a : principal->menuBar()->actions())
            if (a->isVisible())
                anoto(a->text(), principal->menuBar());
}

// Adds nothing to the base: TEST_P takes the suite's name from the class, so these tests need a
// class of their own.
class TodasLasVentanas : public PrincipalPrueba {};
KORVANDA_MOTORES(TodasLasVentanas);

} // namespace

// Builds, shows and examines the windows one at a time. Clashes and oversized windows are
// collected and reported at the end, so one run lists them all instead of stopping at the first.
TEST_P(TodasLasVentanas, NingunaLetraAltDosVecesYCadaUnaCabeEnLaPantalla)
{
    // The factory of TfrmDetalleMercaderiaDex keeps a reference to this record, so it is declared
    // before the list and must live as long as it.
    __MercaderiaDex merca;
    // Pairs a name for the messages with a factory. The global objects are dereferenced while the
    // list is being built, so they must exist by then; the windows themselves are built only when
    // the loop calls each factory. A new window is covered by adding its entry here.
    const QList<std::pair<QString, Fabrica>> ventanas = {
        {"TPrincipal", [] { return std::make_unique<TPrincipal>(); }},
        {"TfrmConocimiento", ventana<TfrmConocimiento>(*g::conocimiento, *g::manifiesto)},
        {"Tasoc_duamic", ventana<Tasoc_duamic>(*g::tipo_doc_dna, *g::aduanas)},
        {"TfrmDetallePago", ventana<TfrmDetallePago>(*g::tipo_pagos)},
        {"Tpartidas", ventana<Tpartidas>(*g::paises)},
        {"TfrmVuce", ventana<TfrmVuce>()},
        {"TfrmImagen", ventana<TfrmImagen>()},
        {"TfrmDetalleMercaderia", ventana<TfrmDetalleMercaderia>(*g::tipos_mercaderia)},
        {"TsumoValores", ventana<TsumoValores>()},
        {"TformListaDePagos", ventana<TformListaDePagos>(*g::conocimiento, *g::tipo_pagos)},
        {"Tasigno_master", ventana<Tasigno_master>()},
        {"Tfrmacta", ventana<Tfrmacta>()},
        {"TForm7", ventana<TForm7>()},
        {"Tendoso", ventana<Tendoso>(*g::cliente)},
        {"Tnuevo_transp", ventana<Tnuevo_transp>(*g::transportista)},
        {"TfrmManifiesto", ventana<TfrmManifiesto>(*g::manifiesto)},
        {"Tselec_nombre", ventana<Tselec_nombre>()},
        {"Tmanifiesto_no_declarado", ventana<Tmanifiesto_no_declarado>()},
        {"Tarchivar", ventana<Tarchivar>(*g::manifiesto)},
        {"TfrmVelmora", ventana<TfrmVelmora>(*g::manifiesto, *g::conocimiento)},
        {"TfrmListadoGuias", ventana<TfrmListadoGuias>(*g::conocimiento, *g::tipos_envio)},
        {"TformTiposDeMercaderia", ventana<TformTiposDeMercaderia>(*g::conocimiento, *g::manifiesto, *g::tipos_mercaderia)},
        {"TfrmVerificarEnviosH", ventana<TfrmVerificarEnviosH>(*g::conocimiento)},
        {"TfrmGuiasRetenidas", [] { return std::make_unique<TfrmGuiasRetenidas>(*g::manifiesto, *g::tipos_envio, *g::monedas, QString()); }},
        {"Tcambios", ventana<Tcambios>(*g::monedas, *g::cou_tipo_cambio)},
        {"Tlugar", ventana<Tlugar>(*g::lugares)},
        {"TFormSelPais", ventana<TFormSelPais>(*g::paises)},
        {"TfrmCantidadDeEncomiendas", ventana<TfrmCantidadDeEncomiendas>(*g::cliente)},
        {"Tcliente", ventana<Tcliente>(*g::cliente, *g::tipo_doc)},
        {"Tconfiguracion", ventana<Tconfiguracion>(*g::configuracion, *g::tipos_envio, *g::cou_vistas)},
        {"Tacerca_korvanda", ventana<Tacerca_korvanda>()},
        {"TfrmClientes", ventana<TfrmClientes>(*g::cliente, *g::tipo_doc)},
        {"TfrmElegirConsign", ventana<TfrmElegirConsign>(*g::cliente)},
        {"Tref_monedas", ventana<Tref_monedas>(*g::monedas)},
        {"Tref_pesos", ventana<Tref_pesos>(*g::cou_tipo_cambio)},
        {"Tdsenviows", ventana<Tdsenviows>(*g::ds_cabezal, *g::dss_errores)},
        {"Tds_frmGNManif", ventana<Tds_frmGNManif>()},
        {"Tds_GenerarManif", ventana<Tds_GenerarManif>(*g::ds_cabezal)},
        {"Tds_formGenerar", ventana<Tds_formGenerar>(*g::ds_cabezal)},
        {"Tds_nuevo_mov", ventana<Tds_nuevo_mov>(*g::ds_cabezal)},
        {"Taso_cont_lineas", ventana<Taso_cont_lineas>(*g::ds_cabezal)},
        {"TfrmDSDoc", ventana<TfrmDSDoc>(*g::ds_cabezal)},
        {"Tdserrores", ventana<Tdserrores>()},
        {"Tds_formmanif", ventana<Tds_formmanif>(*g::ds_cabezal)},
        {"Tdsleer_oper", ventana<Tdsleer_oper>(*g::ds_cabezal, *g::ds_tipos_operacion)},
        {"Tds_frmcontenedor", [] { return std::make_unique<Tds_frmcontenedor>(nullptr); }},
        {"Tds_frmAgregarCont", ventana<Tds_frmAgregarCont>()},
        {"Tds_frmstock", ventana<Tds_frmstock>(*g::ds_cabezal)},
        {"TDS", ventana<TDS>(*g::ds_cabezal)},
        {"Tds_frmlinea", ventana<Tds_frmlinea>(*g::ds_cabezal)},
        {"TfrmSelectSalidaPlanilla", ventana<TfrmSelectSalidaPlanilla>()},
        {"Tlista_err", ventana<Tlista_err>()},
        {"Tenvio_dna_aso", ventana<Tenvio_dna_aso>(*g::manifiesto, *g::conocimiento)},
        {"TfrmErrores", ventana<TfrmErrores>()},
        {"Tlista_errores", ventana<Tlista_errores>()},
        {"Tenvio_dna", ventana<Tenvio_dna>()},
        {"TfrmGuiaDex", [] { return std::make_unique<TfrmGuiaDex>(g::base_datos, *g::cliente); }},
        {"TfrmDex", ventana<TfrmDex>(*g::DEX, *g::cliente)},
        {"TformAsignarSaca", ventana<TformAsignarSaca>(*g::DEX)},
        {"TfrmPegarExcelDEX", ventana<TfrmPegarExcelDEX>(*g::DEX, *g::cliente)},
        {"TfrmAbrirDEX", ventana<TfrmAbrirDEX>(*g::DEX)},
        {"TfrmDetalleMercaderiaDex", ventana<TfrmDetalleMercaderiaDex>(merca)},
        {"TFormEnvioDexDna", ventana<TFormEnvioDexDna>(*g::DEX)},
        {"TfrmTuExportas", ventana<TfrmTuExportas>(*g::tuExportas)},
        {"TfrmTuExportasEnviar", ventana<TfrmTuExportasEnviar>(*g::tuExportas)},
        {"TfrmSacas", ventana<TfrmSacas>(g::DEX->Sacas)},
        {"TformListadoDEXMer", ventana<TformListadoDEXMer>(*g::DEX)},
        {"TFrmEnProceso", ventana<TFrmEnProceso>(*g::manifiesto, *g::conocimiento)},
        {"TformModDatos", ventana<TformModDatos>()},
        {"TfrmValidarDoc", ventana<TfrmValidarDoc>(*g::manifiesto, *g::conocimiento)},
        {"Tproceso_actualiz", ventana<Tproceso_actualiz>(*g::manifiesto, *g::conocimiento)},
    };
    QStringList choques, grandes;
    for (const auto& [nombre, fabrica] : ventanas) {
        SCOPED_TRACE(nombre.toStdString());
        // The window belongs to this turn of the loop and is destroyed at its end, before the next
        // one is built.
        std::unique_ptr<QWidget> w = fabrica();
        ASSERT_NE(w, nullptr);
        // Each dimension is capped separately: 1500x700 becomes 1366x700. A resize does not go
        // below the window's minimum size, so whether it really fits is decided from the minimum
        // below.
        w->resize(w->size().boundedTo(QSize(1366, 768)));
        muestro(*w);
        // Takes the larger of the layout's minimum and the one set explicitly, dimension by
        // dimension: 800x600 and 900x500 give 900x600. A window without a layout has an invalid
        // hint of -1x-1, and then the explicit minimum decides.
        const QSize minimo = w->minimumSizeHint().expandedTo(w->minimumSize());
        // The full width may be used, but 40 pixels of the height are kept back, so the limit is
        // 1366x728: a minimum height of 728 passes and 729 is reported.
        if (minimo.width() > 1366 || minimo.height() > 768 - 40)
            grandes << QStringLiteral("%1: %2x%3").arg(nombre).arg(minimo.width()).arg(minimo.height());
        const QList<QTabWidget*> pestanas = w->findChildren<QTabWidget*>();
        // First pass, with the tabs and choices the window opens with. It is also the only pass
        // for windows without tabs, other than TDS.
        miro_letras(w.get(), nombre, choques);
        // a window whose fields come and go with a choice: every choice
        if (auto* ds = qobject_cast<TDS*>(w.get()))
            for (int i = 0; i < ds->tipo->count(); ++i) {
                ds->tipo->setCurrentIndex(i);
                // setCurrentIndex() does not emit activated(), which Qt sends only when the user
                // chooses. It is emitted by hand so that whatever the window does on a user's
                // choice also runs. The last type stays selected after the loop, and the pass over
                // the tabs below runs with it.
                emit ds->tipo->activated(i);
                miro_letras(w.get(), nombre + " (" + ds->tipo->itemText(i) + ")", choques);
            }
        // Each tab widget is stepped through on its own and left on its last visible page while
        // the next one is tried. With several tab widgets, not every combination of pages is seen.
        for (QTabWidget* t : pestanas)
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i)) {
                    t->setCurrentIndex(i);
                    miro_letras(w.get(), nombre + " > " + sin_atajo(t->tabText(i)), choques);
                }
        marco_sin_cambios(w.get());
        w->hide();
    }
    // Only identical messages are merged. The same clash found on opening and again under a tab
    // carries a different place in its text, so both remain.
    choques.removeDuplicates();
    EXPECT_TRUE(choques.isEmpty()) << choques.join('\n').toStdString();
    EXPECT_TRUE(grandes.isEmpty()) << grandes.join('\n').toStdString();
}

// Minimised and restored (the window system shows it again, not the program),
// a window stays as the clerk left it: its tab, its choices, its focus and its
// place. What a window sets up when the program shows it is not done again.
TEST_P(TodasLasVentanas, RestauradaCadaVentanaSigueComoLaDejoElEmpleado)
{
    // One window and the state to be kept. `dejo` and `compruebo` share nothing but the window,
    // and each casts it back to its own class, so both must agree with the type that `fabrica`
    // builds.
    struct Caso {
        const char* ventana;
        Fabrica fabrica;
        std::function<void(QWidget*)> dejo;    // what the clerk does before minimising
        std::function<void(QWidget*)> compruebo;
    };
    // The cases cover a tab, a combo choice, a choice together with the focus, the focus alone and
    // a moved window. The last one has an empty check because the position is compared for every
    // case in the loop.
    const QList<Caso> casos = {
        {"Tconfiguracion", ventana<Tconfiguracion>(*g::configuracion, *g::tipos_envio, *g::cou_vistas),
         [](QWidget* w) { static_cast<Tconfiguracion*>(w)->PageControl1->setCurrentIndex(3); },
         [](QWidget* w) { EXPECT_EQ(static_cast<Tconfiguracion*>(w)->PageControl1->currentIndex(), 3); }},
        {"Tlugar", ventana<Tlugar>(*g::lugares),
         [](QWidget* w) { static_cast<Tlugar*>(w)->pais->setCurrentIndex(1); },
         [](QWidget* w) { EXPECT_EQ(static_cast<Tlugar*>(w)->pais->currentIndex(), 1); }},
        {"Tpartidas",
         [] {
             // Built by hand because this window needs its form loaded and a row in its list
             // before it is shown. The row says CHINA and the clerk's choice is URUGUAY, so a
             // value taken again from the row could not pass for the choice.
             auto v = std::make_unique<Tpartidas>(*g::paises);
             v->cargo_form();
             agrego_fila(v->lista, "0101.10", {"CHINA"});
             return std::unique_ptr<QWidget>(std::move(v));
         },
         [](QWidget* w) {
             auto* v = static_cast<Tpartidas*>(w);
             // findText() gives -1 if the country is not in the combo, which would leave nothing
             // selected; the later check for "URUGUAY" would then fail.
             v->paises->setCurrentIndex(v->paises->findText("URUGUAY"));
             v->agregar->setFocus();
         },
         [](QWidget* w) {
             auto* v = static_cast<Tpartidas*>(w);
             EXPECT_EQ(v->paises->currentText(), "URUGUAY");
             EXPECT_EQ(QApplication::focusWidget(), v->agregar);
         }},
        {"TfrmElegirConsign", ventana<TfrmElegirConsign>(*g::cliente),
         [](QWidget* w) { static_cast<TfrmElegirConsign*>(w)->BitBtn2->setFocus(); },
         [](QWidget* w) { EXPECT_EQ(QApplication::focusWidget(), static_cast<TfrmElegirConsign*>(w)->BitBtn2); }},
        {"TfrmConocimiento", ventana<TfrmConocimiento>(*g::conocimiento, *g::manifiesto),
         [](QWidget* w) { w->move(w->pos() + QPoint(-37, -23)); },
         [](QWidget*) {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ventana);
        std::unique_ptr<QWidget> w = c.fabrica();
        muestro(*w);
        c.dejo(w.get());
        // Read after dejo(), because that step may move the window: what counts is where the clerk
        // left it, not where it opened.
        const QPoint donde = w->pos();
        // as the window manager does it: shown again by the window system
        w->showMinimized();
        // Lets the minimising take effect before the restore is asked for; without it the two
        // changes could run together and the window might never be seen minimised.
        QApplication::processEvents();
        w->showNormal();
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        c.compruebo(w.get());
        // where the clerk left it (give or take the frame the platform adds back)
        EXPECT_LE((w->pos() - donde).manhattanLength(), 8) << w->pos().x() << "," << w->pos().y();
        marco_sin_cambios(w.get());
        w->hide();
    }
}

// The send windows' log ("Log de Respuestas") reads whole: a line longer than
// the window wraps onto the lines it needs, within the window's width, also
// after the window is made narrower.
TEST_P(TodasLasVentanas, LasLineasDelRegistroSeLeenEnteras)
{
    const QString larga = "Guia KV-0002: rechazada: Consignatario sin documento. El consignatario de la guia debe tener "
                          "un documento de identidad o RUT valido para el tipo de documento declarado (codigo 1234)";
    TfrmErrores v;
    // Row 0 is the short line, whose height serves as the measure of one line of text; row 1 is
    // the long one under test.
    v.cargoForm({"Guia KV-0001: numerada 1234/2024", larga});
    muestro(v);
    // The same window goes from 900 to 600, so the second turn checks that lines already laid out
    // are wrapped again when it narrows.
    for (int ancho : {900, 600}) {
        SCOPED_TRACE(ancho);
        v.resize(ancho, v.height());
        // The layout follows the resize through events, so they have to run before any rectangle
        // or viewport width is measured.
        QApplication::processEvents();
        const QRect corta = v.lista->visualItemRect(v.lista->topLevelItem(0));
        const QRect entera = v.lista->visualItemRect(v.lista->topLevelItem(1));
        EXPECT_LE(entera.right(), v.lista->viewport()->width());
        // Estimates the lines needed by dividing the text's width on a single line by the visible
        // width and adding one: 1000 pixels in 580 give 1 + 1 = 2. qMax() avoids a division by
        // zero if the viewport has no width.
        const int lineas_necesarias =
            v.lista->fontMetrics().horizontalAdvance(larga) / qMax(1, v.lista->viewport()->width()) + 1;
        // One tenth is allowed for, since a wrapped row need not be an exact multiple of a single
        // one: with a short row of 20 pixels and 2 lines, 36 is enough.
        EXPECT_GE(entera.height(), corta.height() * lineas_necesarias * 9 / 10) << entera.height() << " " << corta.height();
        // Needed besides the estimate: if that came to one line, an unwrapped row would satisfy
        // it. This demands a taller row at both widths.
        EXPECT_GT(entera.height(), corta.height());
    }
}
