// The waybill window: what it stores from its controls, its refusals in
// their order, the bad input it turns away, the child lists' entries, the
// keyboard, and a store that the engine refuses.

#include "cou_adeudos.h"
#include "test_conocimiento_comun.h"

#include "Controles.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "detalle_guia.h"

#include <QAction>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QMap>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class Conocimiento : public GuiaPrueba {};
KORVANDA_MOTORES(Conocimiento);

// A waybill of manifest 7 as the office left it, with its own state.
void guia_completa(PrincipalPrueba& p, int id, int manif, const QString& numero, int estado, int dna)
{
    (void)p;
    __conocimiento& c = *g::conocimiento;
    c.inicializo();
    c.manifiesto = manif;
    c.numero = numero;
    c.NombreCons = "ANA PEREZ";
    c.NumeroCons = "12345672";
    c.CodDocCons = 1;
    c.Pais = 858;
    c.TipoEnvio = 2;
    c.MonedaFOB = 840;
    c.ValorFOB = 20;
    c.PesoBruto = 1.5;
    c.Bultos = 1;
    c.TipoBulto = "PCS";
    c.descarga = "UY MVD";
    c.estado = estado;
    c.NumeroDNA = dna;
    c.Numerado = dna > 0;
    c.tipo_registro = dna > 0 ? "" : "A";
    // A row of that id left by an earlier case is written over: a key once
    // handed out may not come back after its row is deleted.
    TQndQuery q(g::base_datos);
    const bool escrita = abro_consulta(q, {"select id from CONOCIMIENTOS where id=" + QString::number(id)});
    if (escrita)
        c.id = id;
    q.Close();
    // its number as customs' answer would leave it
    ASSERT_NE(escrita ? c.salvo_respuesta() : c.salvo(), 0);
    ASSERT_EQ(c.id, id);
}

TEST_P(Conocimiento, LasNegativasEnSuOrdenSinGuardarNada)
{
    guia_completa(*this, 1, 7, "DUP1", 0, 0);
    guia_completa(*this, 2, 8, "OTRO8", 0, 0);
    TfrmConocimiento& w = ventana(0);
    // blanks only: no number at all
    escribo(w.conocimiento, "   ");
    elijo(w.tipo_envio, "ENVIOS CON FRANQUICIA");
    escribo(w.fob, "250");
    w.PageControl1->setCurrentIndex(2);
    const int antes = entero("select count(*) from CONOCIMIENTOS");

    struct Paso {
        QString mensaje;
        QWidget* foco;
        std::function<void()> arreglo;
    };
    const Paso pasos[] = {
        {"Debe ingresar el numero del conocimiento", w.conocimiento, [&] { escribo(w.conocimiento, "DUP1"); }},
        {"Conocimiento ya Existe", w.conocimiento, [&] { escribo(w.conocimiento, "OTRO8"); }},
        {"Para envios tipo G, es necesario el documento del consignatario", w.edtDocumento,
         [&] { escribo(w.edtDocumento, "12345672"); }},
        {"Tipo de Envio no es valido para el importe Declarado en esa Moneda. Dolares Calculados U$S 250,00", w.tipo_envio,
         [&] { escribo(w.fob, "150.5"); }},
        {"Debe seleccionar Pais Origen", w.paises, [&] { elijo(w.paises, "URUGUAY"); }},
    };
    for (const Paso& p : pasos) {
        Mensajes::limpio();
        acepto(w);
        EXPECT_EQ(Mensajes::textos(), QStringList{p.mensaje});
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), p.foco) << p.mensaje.toStdString();
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), antes) << p.mensaje.toStdString();
        if (p.foco == w.tipo_envio) {
            EXPECT_EQ(w.PageControl1->currentIndex(), 0);
        }
        p.arreglo();
    }
    // the same number in another manifest is no obstacle
    Mensajes::limpio();
    acepto(w);
    EXPECT_EQ(Mensajes::textos(), QStringList());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const int id = g::conocimiento->id;
    EXPECT_EQ(campo(id, "numero"), "OTRO8");
    EXPECT_EQ(campo(id, "NumeroCons"), "12345672");
    EXPECT_DOUBLE_EQ(campo(id, "ValorFOB").toDouble(), 150.5);
    EXPECT_EQ(campo(id, "TipoEnvio"), "8");
    EXPECT_EQ(campo(id, "Pais"), "858");
}

// A value in a currency with no exchange rate cannot be judged against the
// shipment type: the refusal names the currency and where its rate is typed,
// with the focus on the amount, instead of calling the type wrong at U$S 0.
TEST_P(Conocimiento, MonedaSinTipoDeCambioSeNombraConDondeCargarlo)
{
    ASSERT_EQ(entero("select count(*) from D0000008"), 0);
    TfrmConocimiento& w = ventana(0);
    completo(w, "EU1");
    elijo(w.tipo_envio, "ENVIOS CON FRANQUICIA");
    escribo(w.edtDocumento, "12345672");
    elijo(w.moneda, "EURO");
    escribo(w.fob, "100");
    Mensajes::limpio();
    acepto(w);
    EXPECT_EQ(Mensajes::textos(),
              QStringList{QString::fromUtf8("No hay tipo de cambio de EURO para pasar el importe declarado a dolares: "
                                            "cárguelo en Archivo > Tipo de Cambio.")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.fob);
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where numero='EU1'"), 0);
}

TEST_P(Conocimiento, EntradaQueNoEsNumeroNiFechaSeRechaza)
{
    struct Caso {
        const char* control;
        QString texto;
        QString mensaje;
    };
    const Caso casos[] = {
        {"PesoBruto", "1.234,5", "El peso bruto no es un número"},
        {"PesoBruto", "1,2,3", "El peso bruto no es un número"},
        {"Bultos", "dos", "La cantidad de bultos no es un número"},
        {"fob", "U$S 10", "El importe FOB no es un número"},
        {"flete", "1.2.3", "El importe del flete no es un número"},
        {"txtFechaNacimiento", "31021990", "La fecha de nacimiento no es una fecha válida"},
        {"txtFechaNacimiento", "1503", "La fecha de nacimiento no es una fecha válida"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.control + std::string(" ") + k.texto.toStdString());
        TfrmConocimiento& w = ventana(0);
        completo(w, "G-MALA");
        auto* e = w.findChild<QLineEdit*>(k.control);
        ASSERT_NE(e, nullptr);
        escribo(e, k.texto);
        w.PageControl1->setCurrentIndex(3);
        Mensajes::limpio();
        acepto(w);
        ASSERT_EQ(Mensajes::textos().size(), 1);
        EXPECT_TRUE(Mensajes::textos().first().startsWith(k.mensaje)) << Mensajes::textos().first().toStdString();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), e);
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 0);
    }
}

// A name that would show as something else in the lists, the print-outs
// and the customs documents (reversed, cut back by a lone CR, a terminal's
// sequence) is refused where it was typed, nothing stored.
TEST_P(Conocimiento, UnNombreConCaracteresDeControlSeRechaza)
{
    const QString resto = QStringLiteral(", que no se acepta en un nombre");
    const struct {
        const char* control;
        QString texto;
        QString mensaje;
    } casos[] = {
        {"txtNombreCons", QStringLiteral("ANA") + QChar(0x202E) + QStringLiteral("ZEREP"),
         "El nombre del consignatario tiene un caracter de control, invisible o de direccion del texto (U+202E) en la posicion 4" + resto},
        {"txtNombreCons", QStringLiteral("ANA\rPEREZ"),
         "El nombre del consignatario tiene un caracter de control, invisible o de direccion del texto (CR (U+000D)) en la posicion 4"
             + resto},
        {"txtNombreEmbarcador", QStringLiteral("SHOP\x1b[31mINC"),
         "El nombre del remitente tiene un caracter de control, invisible o de direccion del texto (ESC (U+001B)) en la posicion 5" + resto},
        {"txtNombreEmbarcador", QStringLiteral("SHOP") + QChar(0x2066) + QStringLiteral("INC"),
         "El nombre del remitente tiene un caracter de control, invisible o de direccion del texto (U+2066) en la posicion 5" + resto},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.mensaje.toStdString());
        TfrmConocimiento& w = ventana(0);
        completo(w, "G-CONTROL");
        auto* e = w.findChild<QLineEdit*>(k.control);
        ASSERT_NE(e, nullptr);
        e->setText(k.texto);
        ASSERT_EQ(e->text(), k.texto);
        Mensajes::limpio();
        acepto(w);
        EXPECT_EQ(Mensajes::textos(), QStringList{k.mensaje});
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), e);
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 0);
    }
}

TEST_P(Conocimiento, ComaDecimalDelTecladoUruguayo)
{
    TfrmConocimiento& w = ventana(0);
    completo(w, "COMA1");
    escribo(w.PesoBruto, "1,25");
    acepto(w);
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    const int id = g::conocimiento->id;
    EXPECT_DOUBLE_EQ(campo(id, "PesoBruto").toDouble(), 1.25);
    // shown back with the decimal comma of the user's es_UY locale
    TfrmConocimiento& otra = ventana(id);
    EXPECT_EQ(otra.PesoBruto->text().trimmed(), "1,250");

    // a text that is no number says that either separator will do
    TfrmConocimiento& mala = ventana(0);
    completo(mala, "COMA2");
    escribo(mala.PesoBruto, "1,2,5");
    Mensajes::limpio();
    acepto(mala);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().first().contains("con coma o punto decimal")) << Mensajes::textos().first().toStdString();
    EXPECT_TRUE(mala.isVisible());
}

// "1.500" is fifteen hundred to one Uruguayan and one and a half to another:
// the weight is refused with both readings, and nothing is stored until the
// user writes one of them; the same for "1,500" where the point is decimal.
TEST_P(Conocimiento, PesoQueSeLeeDeDosManerasSePregunta)
{
    const std::tuple<QLocale, QString, QString> casos[] = {
        {QLocale(QLocale::Spanish, QLocale::Uruguay), "1.500", "\"1.500\" se lee de dos maneras: 1500 o 1,5."},
        {QLocale::c(), "1,500", "\"1,500\" se lee de dos maneras: 1500 o 1.5."},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,500", "\"1,500\" se lee de dos maneras: 1500 o 1.5."},
    };
    int n = 0;
    for (const auto& [locale, texto, lecturas] : casos) {
        SCOPED_TRACE(locale.name().toStdString());
        prueba::LocaleDelUsuario usuario(locale);
        TfrmConocimiento& w = ventana(0);
        completo(w, "DOS" + QString::number(++n));
        escribo(w.PesoBruto, texto);
        Mensajes::limpio();
        acepto(w);
        ASSERT_EQ(Mensajes::textos().size(), 1);
        const QString m = Mensajes::textos().first();
        EXPECT_TRUE(m.startsWith("El peso bruto no es un número")) << m.toStdString();
        EXPECT_TRUE(m.contains(lecturas)) << m.toStdString();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), w.PesoBruto);
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), n - 1);

        escribo(w.PesoBruto, "1500");
        Mensajes::limpio();
        acepto(w);
        ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
        EXPECT_DOUBLE_EQ(campo(g::conocimiento->id, "PesoBruto").toDouble(), 1500);
    }
}

TEST_P(Conocimiento, ValoresGuardadosYMostradosComoSeEscribieron)
{
    const QString direccion = QString("Avda. 18 de Julio 1234 apto 5 'B' & Cía, Montevideo ñandú ").repeated(5).left(250);
    TfrmConocimiento& w = ventana(0);
    completo(w, "1Z999");
    escribo(w.txtNombreCons, "josé o'hara & hnos.");
    escribo(w.txtCorreo, "Jose.OHara@Correo.COM.uy");
    escribo(w.DireccionConsig, direccion);
    escribo(w.DirRemitente, direccion);
    escribo(w.txtNombreEmbarcador, "müller gmbh");
    escribo(w.txtFechaNacimiento, "15031990");
    escribo(w.txtObservaciones, "  entregar por la tarde \t");
    escribo(w.PesoBruto, " 12.5");
    escribo(w.Bultos, "3");
    elijo(w.cmbTipoDoc, "RUT");
    elijo(w.sust_peli, "LIQUIDOS INFLAMABLES");
    // no currency chosen
    ASSERT_EQ(w.moneda->currentIndex(), -1);
    ASSERT_EQ(w.monedaflete->currentIndex(), -1);
    acepto(w);
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    const int id = g::conocimiento->id;
    EXPECT_EQ(campo(id, "NombreCons"), "JOSÉ O'HARA & HNOS.");
    EXPECT_EQ(campo(id, "MailConsig"), "jose.ohara@correo.com.uy");
    EXPECT_EQ(campo(id, "DireccionConsig"), direccion.toUpper());
    EXPECT_EQ(campo(id, "DirRemitente"), direccion);
    EXPECT_EQ(campo(id, "NombreRemitente"), "MÜLLER GMBH");
    EXPECT_EQ(campo(id, "fechaNacimientoCons"), "19900315");
    EXPECT_EQ(campo(id, "observacion"), "entregar por la tarde");
    EXPECT_DOUBLE_EQ(campo(id, "PesoBruto").toDouble(), 12.5);
    EXPECT_EQ(campo(id, "CodDocCons"), "4");
    EXPECT_EQ(campo(id, "sust_peli"), "3");
    EXPECT_EQ(campo(id, "MonedaFOB"), "840");
    EXPECT_EQ(campo(id, "MonedaFlete"), "840");
    EXPECT_EQ(campo(id, "descarga"), "UY MVD");

    // shown back as stored
    TfrmConocimiento& otra = ventana(id);
    EXPECT_EQ(otra.txtNombreCons->text(), "JOSÉ O'HARA & HNOS.");
    EXPECT_EQ(otra.DireccionConsig->text(), direccion.toUpper());
    EXPECT_EQ(otra.DirRemitente->text(), direccion);
    EXPECT_EQ(otra.txtFechaNacimiento->text(), "15/03/1990");
    EXPECT_EQ(otra.PesoBruto->text(), "         12,500");
    EXPECT_EQ(otra.Bultos->text(), "           3,00");
    EXPECT_EQ(otra.moneda->currentText(), "DOLARES AMERICANOS");
    EXPECT_EQ(otra.cmbTipoDoc->currentText(), "RUT");
    EXPECT_EQ(otra.sust_peli->currentText(), "LIQUIDOS INFLAMABLES");
    EXPECT_EQ(otra.codbulto->currentText(), "PCS");
    EXPECT_EQ(otra.tipobulto->currentText(), "PIEZAS");

    // an emptied birth date is eight blanks, shown empty again
    escribo(otra.txtFechaNacimiento, "");
    acepto(otra);
    ASSERT_FALSE(otra.isVisible());
    EXPECT_EQ(campo(id, "fechaNacimientoCons"), "        ");
    TfrmConocimiento& tercera = ventana(id);
    EXPECT_EQ(tercera.txtFechaNacimiento->text(), "//");
    EXPECT_EQ(tercera.txtFechaNacimiento->displayText(), "__/__/____");
}

TEST_P(Conocimiento, GuiaNumeradaSinCambiosOConSoloElMasterConservaSuEstado)
{
    guia_completa(*this, 1, 7, "NUM1", 3, 4455);
    struct Caso {
        const char* que;
        std::function<void(TfrmConocimiento&)> cambio;
        int estado;
    };
    const Caso casos[] = {
        {"sin cambios", [](TfrmConocimiento&) {}, 3},
        {"master", [](TfrmConocimiento& w) { escribo(w.master, "MAWB-1"); }, 3},
        {"observacion", [](TfrmConocimiento& w) { escribo(w.txtObservaciones, "ver"); }, 3},
        {"peso", [](TfrmConocimiento& w) { escribo(w.PesoBruto, "2"); }, 9},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        TfrmConocimiento& w = ventana(1);
        EXPECT_TRUE(w.conocimiento->isReadOnly());
        k.cambio(w);
        acepto(w);
        ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
        EXPECT_EQ(campo(1, "estado"), QString::number(k.estado));
        EXPECT_EQ(campo(1, "tipo_registro"), "M");
        EXPECT_EQ(campo(1, "NumeroDNA"), "4455");
    }
    EXPECT_EQ(campo(1, "master"), "MAWB-1");
}

// The customs number is customs': the box stays shut (Ctrl on its label, which
// opened it once, says who stores it), and a number put in it some other way
// is refused with nothing stored; the letter follows the number the waybill
// holds.
TEST_P(Conocimiento, ElNumeroDnaLoGuardaSoloLaRespuesta)
{
    guia_completa(*this, 1, 7, "NUM1", 3, 4455);
    guia_completa(*this, 2, 7, "SIN2", 0, 0);

    TfrmConocimiento& w = ventana(1);
    QTest::mouseClick(w.etiquetaDna, Qt::LeftButton);
    EXPECT_TRUE(w.nrodna->isReadOnly());
    Mensajes::limpio();
    QTest::mouseClick(w.etiquetaDna, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(w.nrodna->isReadOnly());
    EXPECT_EQ(Mensajes::textos(), QStringList({texto_numero_dna_de_aduana()}));
    for (const char* texto : {"", "0", "777"}) {
        SCOPED_TRACE(texto);
        w.nrodna->setText(texto);
        Mensajes::limpio();
        acepto(w);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(Mensajes::textos(), QStringList({texto_numero_dna_de_aduana()}));
        EXPECT_TRUE(w.nrodna->hasFocus());
        EXPECT_EQ(campo(1, "NumeroDNA"), "4455");
        EXPECT_EQ(campo(1, "Numerado"), "1");
        EXPECT_EQ(campo(1, "tipo_registro"), "");
    }
    w.nrodna->setText(" 4455");
    acepto(w);
    ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(campo(1, "tipo_registro"), "M");
    EXPECT_EQ(campo(1, "NumeroDNA"), "4455");

    TfrmConocimiento& x = ventana(2);
    x.nrodna->setText("777");
    acepto(x);
    EXPECT_TRUE(x.isVisible());
    EXPECT_EQ(campo(2, "NumeroDNA"), "0");
    x.nrodna->setText("0");
    acepto(x);
    ASSERT_FALSE(x.isVisible());
    EXPECT_EQ(campo(2, "tipo_registro"), "A");
    EXPECT_EQ(campo(2, "NumeroDNA"), "0");
    EXPECT_EQ(campo(2, "Numerado"), "0");
}

TEST_P(Conocimiento, TipoDeEnvioPartidasYPagoConfirmado)
{
    guia_completa(*this, 1, 7, "PART1", 0, 0);
    __conocimiento& c = *g::conocimiento;
    ASSERT_TRUE(c.cargo(1));
    for (const char* partida : {"8471300000", "6403990000"}) {
        __item_partidas* p = c.partidas->add();
        p->partida = partida;
        p->pais_origen = 858;
        p->operacion = "A";
        p->estado = 9;
    }
    c.TipoEnvio = 4; // declares tariff lines
    c.ValorFOB = 500;
    ASSERT_NE(c.salvo(), 0);
    ASSERT_EQ(entero("select count(*) from PARTIDAS_ARANC where idConoc=1"), 2);

    // a type that declares them keeps them
    TfrmConocimiento& w = ventana(1);
    EXPECT_FALSE(w.botonpartidas->isHidden());
    EXPECT_TRUE(w.botonpartidas->isEnabled());
    EXPECT_EQ(w.letra_envio->text(), "B");
    EXPECT_EQ(sin_atajo(w.importes->title()), "Valor FOB");
    acepto(w);
    ASSERT_FALSE(w.isVisible());
    EXPECT_EQ(entero("select count(*) from PARTIDAS_ARANC where idConoc=1"), 2);

    // type 9 ticks "Pago Confirmado", any other clears it, also when ticked by hand
    TfrmConocimiento& x = ventana(1);
    elijo(x.tipo_envio, "ENCOMIENDAS NO EXPRESAS MENOS U$S 100");
    EXPECT_TRUE(x.chkPAgoConfirmado->isChecked());
    EXPECT_TRUE(x.botonpartidas->isHidden());
    elijo(x.tipo_envio, "ENVIOS CON FRANQUICIA");
    EXPECT_EQ(sin_atajo(x.importes->title()), "Valor CIF");
    EXPECT_EQ(x.letra_envio->text(), "G");
    QTest::mouseClick(x.chkPAgoConfirmado, Qt::LeftButton);
    ASSERT_TRUE(x.chkPAgoConfirmado->isChecked());
    elijo(x.tipo_envio, "ENVIOS HASTA U$S 50");
    EXPECT_FALSE(x.chkPAgoConfirmado->isChecked());
    escribo(x.fob, "20");
    acepto(x);
    ASSERT_FALSE(x.isVisible()) << Mensajes::textos().join("|").toStdString();
    // a type without tariff lines takes them out of the database with the store
    EXPECT_EQ(entero("select count(*) from PARTIDAS_ARANC where idConoc=1"), 0);
    EXPECT_EQ(campo(1, "pagoConfirmado"), "0");
    EXPECT_EQ(campo(1, "TipoEnvio"), "2");

    TfrmConocimiento& y = ventana(1);
    elijo(y.tipo_envio, "ENCOMIENDAS NO EXPRESAS MENOS U$S 100");
    acepto(y);
    ASSERT_FALSE(y.isVisible()) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(campo(1, "pagoConfirmado"), "1");
}

// ---------------------------------------------------------------- child lists

// Waybill 1, numbered, with two children in each list: the first numbered
// (state 3), the second new (state 9, "A").
void guia_con_hijos(PrincipalPrueba& p)
{
    guia_completa(p, 1, 7, "HIJOS", 3, 500);
    __conocimiento& c = *g::conocimiento;
    ASSERT_TRUE(c.cargo(1));
    for (int i = 0; i < 2; ++i) {
        const bool num = i == 0;
        __mercaderia* m = c.mercaderias->add();
        m->tipoDeMercaderia = "ROP";
        m->descripcion = num ? "CAMISAS DE ALGODÓN" : "ZAPATOS";
        m->estado = num ? 3 : 9;
        m->numerado = num;
        m->tipo_registro = num ? "" : "A";
        __pago* pg = c.pagos->add();
        pg->formaDePago = "TC";
        pg->emisor = "VISA";
        pg->tarjeta = num ? "1234" : "9876";
        pg->estado = num ? 3 : 9;
        pg->numerado = num;
        pg->tipo_registro = num ? "" : "A";
        __asociacion* a = c.Asoc->add();
        a->tipo_doc = 1;
        a->numero_doc = num ? "100200" : "300400";
        a->aduana = 1;
        a->ano_prese = 2024;
        a->nume_serie = 1;
        a->estado = num ? 3 : 9;
        a->numerado = num;
        a->operacion = num ? "" : "A";
        agrego_imagen_y_vuce_hijo(c, i);
    }
    ASSERT_NE(c.salvo(), 0);
}

struct Hijo {
    int estado;
    bool numerado;
    QString letra;
};

Hijo leo_hijo(TListaHija lista, int i)
{
    const __conocimiento& c = *g::conocimiento;
    switch (lista) {
    case TListaHija::Mercaderias: {
        auto* h = c.mercaderias->get_item(i);
        return {h->estado, h->numerado, h->tipo_registro};
    }
    case TListaHija::Pagos: {
        auto* h = c.pagos->get_item(i);
        return {h->estado, h->numerado, h->tipo_registro};
    }
    case TListaHija::Asociaciones: {
        auto* h = c.Asoc->get_item(i);
        return {h->estado, h->numerado, h->operacion};
    }
    case TListaHija::Imagenes: {
        auto* h = c.imagenes->get_item(i);
        return {h->estado, h->numerado, h->tipo_registro};
    }
    case TListaHija::Vuces: {
        auto* h = c.vuces->get_item(i);
        return {h->estado, h->numerado, h->tipo_registro};
    }
    }
    return {};
}

TEST_P(Conocimiento, EntradasDeLasListasHijas)
{
    using L = TListaHija;
    enum E { Eliminar, Alta, Baja, Numerado, NoNumerado, SinOperacion, Enviar };
    struct Caso {
        L lista;
        int fila;
        E entrada;
        int quedan;        // children of that list after the store
        Hijo hijo;         // the child at `fila` afterwards (when it stays)
        int estado_guia;   // the waybill's state afterwards
        int estado_manif;  // manifest 7 afterwards
    };
    const Caso casos[] = {
        // Eliminar: a new child leaves, a numbered one stays to be withdrawn
        {L::Mercaderias, 1, Eliminar, 1, {}, 3, 1},
        {L::Mercaderias, 0, Eliminar, 2, {9, true, ""}, 9, 1},
        {L::Pagos, 0, Eliminar, 2, {9, true, ""}, 9, 1},
        {L::Asociaciones, 0, Eliminar, 2, {9, true, "B"}, 9, 2},
        {L::Asociaciones, 1, Eliminar, 1, {}, 3, 1},
        {L::Imagenes, 0, Eliminar, 2, {9, true, "B"}, 9, 1},
        {L::Vuces, 0, Eliminar, 2, {9, true, "B"}, 9, 1},
        {L::Vuces, 1, Eliminar, 1, {}, 3, 1},
        // Asignar Operación
        {L::Mercaderias, 0, Alta, 2, {9, false, "A"}, 3, 1},
        {L::Pagos, 1, Baja, 2, {9, true, "B"}, 3, 1},
        {L::Imagenes, 0, Alta, 2, {9, false, "A"}, 3, 1},
        {L::Vuces, 1, Baja, 2, {9, true, "B"}, 3, 1},
        // Marcar como
        {L::Mercaderias, 1, Numerado, 2, {3, true, ""}, 3, 1},
        {L::Pagos, 0, NoNumerado, 2, {9, false, "A"}, 3, 1},
        {L::Asociaciones, 1, Numerado, 2, {3, true, "A"}, 3, 1},
        {L::Asociaciones, 0, NoNumerado, 2, {0, false, ""}, 3, 1},
        {L::Asociaciones, 1, SinOperacion, 2, {0, false, "A"}, 3, 1},
        {L::Asociaciones, 0, Enviar, 2, {9, true, ""}, 3, 1},
        {L::Mercaderias, 1, SinOperacion, 2, {0, false, "A"}, 3, 1},
        {L::Pagos, 0, SinOperacion, 2, {3, true, ""}, 3, 1},
        {L::Imagenes, 1, SinOperacion, 2, {0, false, ""}, 3, 1},
        {L::Vuces, 0, SinOperacion, 2, {3, true, ""}, 3, 1},
        {L::Mercaderias, 0, Enviar, 2, {9, true, ""}, 3, 1},
        {L::Pagos, 1, Enviar, 2, {9, true, "A"}, 3, 1},
        {L::Imagenes, 1, Numerado, 2, {3, true, ""}, 3, 1},
        {L::Vuces, 0, NoNumerado, 2, {9, false, "A"}, 3, 1},
        {L::Vuces, 1, Enviar, 2, {9, false, "A"}, 3, 1},
    };
    int n = 0;
    for (const Caso& k : casos) {
        SCOPED_TRACE("caso " + std::to_string(n++));
        // the waybill is stored again over its row, its children anew
        for (const char* t : {"CONOC_MERCADERIAS", "CONOC_PAGOS", "CONOC_ASOC", "CONOC_IMAGENES", "CONOC_VUCE"})
            ejecuto(QString("delete from ") + t + " where 1=1");
        ejecuto("update MANIFIESTOS set estado=1 where id>0");
        guia_con_hijos(*this);
        TfrmConocimiento& w = ventana(1);
        TfrmConocimiento::TMenuHijo& m = w.menu_de(k.lista);
        QTreeWidget* l = w.lista_de(k.lista);
        w.PageControl1->setCurrentWidget(l);
        ASSERT_EQ(l->topLevelItemCount(), 2);
        clic_fila(l, l->topLevelItem(k.fila));
        QAction* a = nullptr;
        switch (k.entrada) {
        case Eliminar: a = m.eliminar; break;
        case Alta: a = m.alta; break;
        case Baja: a = m.baja; break;
        case Numerado: a = m.numerado; break;
        case NoNumerado: a = m.no_numerado; break;
        case SinOperacion: a = m.sin_operacion; break;
        case Enviar: a = m.enviar_dna; break;
        }
        ASSERT_NE(a, nullptr);
        Mensajes::limpio();
        Mensajes::proxima_respuesta(true);
        a->trigger();
        EXPECT_EQ(l->topLevelItemCount(), k.entrada == Eliminar && !k.hijo.numerado ? 1 : 2);
        acepto(w);
        ASSERT_FALSE(w.isVisible()) << Mensajes::textos().join("|").toStdString();
        ASSERT_TRUE(g::conocimiento->cargo(1));
        ASSERT_EQ(cantidad_hijos(*g::conocimiento, k.lista), k.quedan);
        if (k.quedan == 2) {
            const Hijo h = leo_hijo(k.lista, k.fila);
            EXPECT_EQ(h.estado, k.hijo.estado);
            EXPECT_EQ(h.numerado, k.hijo.numerado);
            EXPECT_EQ(h.letra, k.hijo.letra);
        }
        EXPECT_EQ(campo(1, "estado"), QString::number(k.estado_guia));
        EXPECT_EQ(estado_manifiesto(7), k.estado_manif);
    }
}

TEST_P(Conocimiento, EliminarPreguntaYUnNoDejaTodo)
{
    guia_con_hijos(*this);
    TfrmConocimiento& w = ventana(1);
    struct Caso {
        TListaHija lista;
        QString pregunta;
    };
    const Caso casos[] = {
        {TListaHija::Mercaderias, "Seguro desea eliminar la mercaderia \"ZAPATOS\"?"},
        {TListaHija::Pagos, "Seguro desea eliminar el pago?"},
        {TListaHija::Asociaciones, "Seguro desea eliminar el documento?"},
        {TListaHija::Imagenes, "Seguro desea eliminar la imagen?"},
        {TListaHija::Vuces, "Seguro desea eliminar el certificado?"},
    };
    for (const Caso& k : casos) {
        QTreeWidget* l = w.lista_de(k.lista);
        w.PageControl1->setCurrentWidget(l);
        // nothing happens without a chosen row
        l->clearSelection();
        Mensajes::limpio();
        w.menu_de(k.lista).eliminar->trigger();
        EXPECT_EQ(Mensajes::textos(), QStringList());
        clic_fila(l, l->topLevelItem(1));
        Mensajes::proxima_respuesta(false);
        w.menu_de(k.lista).eliminar->trigger();
        EXPECT_EQ(Mensajes::textos(), QStringList{k.pregunta});
        EXPECT_EQ(l->topLevelItemCount(), 2);
    }
    EXPECT_FALSE(w.banderas.modificado_otros);
    EXPECT_FALSE(w.banderas.modificado_manif);
}

TEST_P(Conocimiento, FilasDeLasListas)
{
    ejecuto("insert into TIPOS_MERCADERIAS (codigo,descripcion) values ('ROP','ROPA Y CALZADO')");
    guia_con_hijos(*this);
    TfrmConocimiento& w = ventana(1);
    EXPECT_EQ(textos_columna(w.listaMercaderias, 1), QStringList({"CAMISAS DE ALGODÓN", "ZAPATOS"}));
    EXPECT_EQ(textos_columna(w.listaPagos, 2), QStringList({"1234", "9876"}));
    EXPECT_EQ(textos_columna(w.listaAso, 2), QStringList({"100200", "300400"}));
    EXPECT_EQ(textos_columna(w.listaAso, 3), QStringList({"2024", "2024"}));
    EXPECT_EQ(textos_columna(w.listaImagenes, 0), QStringList({"1", "2"}));
    EXPECT_EQ(textos_columna(w.listaImagenes, 2), QStringList({"Sin Operacion", "Alta"}));
    EXPECT_EQ(textos_columna(w.listaVuce, 3), QStringList({"2,5", "2,5"}));
    EXPECT_EQ(textos_columna(w.listaVuce, 5), QStringList({"0,125", "0,125"}));
    EXPECT_EQ(imagen_fila(w.listaVuce->topLevelItem(0)), 3);
    EXPECT_EQ(imagen_fila(w.listaVuce->topLevelItem(1)), 9);
    // "Baja" reads as such
    w.PageControl1->setCurrentWidget(w.listaImagenes);
    clic_fila(w.listaImagenes, w.listaImagenes->topLevelItem(0));
    w.popImagenes.baja->trigger();
    EXPECT_EQ(w.listaImagenes->topLevelItem(0)->text(2), "Baja");
}

// ---------------------------------------------------------------- failures and keyboard

TEST_P(Conocimiento, UnGuardadoQueElMotorRechazaDejaLaVentanaAbierta)
{
    guia_con_hijos(*this);
    const QString antes = campo(1, "master");
    TfrmConocimiento& w = ventana(1);
    escribo(w.master, "NUEVO-MASTER");
    rechazo_en("CONOCIMIENTOS", "update", "old.id = 1");
    Mensajes::limpio();
    acepto(w);
    quito_rechazo("CONOCIMIENTOS", "update");
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().first().tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_EQ(campo(1, "master"), antes);
    EXPECT_EQ(entero("select count(*) from CONOC_VUCE where idCono=1"), 2);
    EXPECT_EQ(w.master->text(), "NUEVO-MASTER");
    // once the engine takes it again, the same window stores it
    acepto(w);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(campo(1, "master"), "NUEVO-MASTER");
}

// A waybill whose message is on its way: its window saves none of what was
// typed (a telephone fixed, its number changed), says which waybill, why and
// what to do (wait for the answer, or settle the number customs gave in
// "Mensajes en Proceso"), and stays open with it.
TEST_P(Conocimiento, UnaGuiaQueEsperaSuNumeroNoSeCambiaDesdeSuVentana)
{
    guia_completa(*this, 1, 7, "NUEVA", 9, 0);
    const QString guia = campo(1, "numero");
    const QString telefono = campo(1, "TelefonoCons");
    const struct {
        const char* caso;
        const char* numero; // owed; "" its answer is on its way
        bool numero_guia;   // the waybill's number typed over, else its telephone
        QString texto;
    } casos[] = {
        {"el telefono, la respuesta en camino", "", false,
         "No se guardaron los cambios de la guia " + guia + ": espera la respuesta de DNA a la transaccion "
         "AB120000000094, y DNA la tiene como se envio. Espere la respuesta de DNA y guarde de nuevo."},
        {"el numero, la respuesta en camino", "", true,
         "No se guardaron los cambios de la guia " + guia + ": espera la respuesta de DNA a la transaccion "
         "AB120000000094, y DNA la tiene como se envio. Espere la respuesta de DNA y guarde de nuevo."},
        {"el telefono, su numero solo en Mensajes en Proceso", "4321", false,
         "No se guardaron los cambios de la guia " + guia + ": tiene el numero DNA 4321 de la transaccion "
         "AB120000000094 guardado solo en Mensajes en Proceso. Resuelvalo en Mensajes en Proceso."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ejecuto("delete from ADEUDOS_DNA");
        debe(TTipoAdeudo::guia, 1, "AB120000000094", c.numero, guia);
        TfrmConocimiento& w = ventana(1);
        QLineEdit* campo_tecleado = c.numero_guia ? w.conocimiento : w.TelefonoCons;
        escribo(campo_tecleado, c.numero_guia ? "OTRO-123" : "099 123 456");
        Mensajes::limpio();
        acepto(w);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(Mensajes::textos(), QStringList({c.texto}));
        EXPECT_EQ(campo(1, "numero"), guia);
        EXPECT_EQ(campo(1, "TelefonoCons"), telefono);
        EXPECT_EQ(campo_tecleado->text(), c.numero_guia ? "OTRO-123" : "099 123 456");
    }
    // the office's own note is no part of the message: saved while it owes
    {
        TfrmConocimiento& w = ventana(1);
        escribo(w.txtObservaciones, "LLAMAR ANTES");
        Mensajes::limpio();
        acepto(w);
        EXPECT_FALSE(w.isVisible()) << Mensajes::textos().join('\n').toStdString();
        EXPECT_EQ(campo(1, "observacion"), "LLAMAR ANTES");
        EXPECT_EQ(campo(1, "TelefonoCons"), telefono);
    }
    // once its answer is stored, the same fix goes
    ejecuto("delete from ADEUDOS_DNA");
    TfrmConocimiento& w = ventana(1);
    escribo(w.TelefonoCons, "099 123 456");
    Mensajes::limpio();
    acepto(w);
    EXPECT_FALSE(w.isVisible()) << Mensajes::textos().join('\n').toStdString();
    EXPECT_EQ(campo(1, "TelefonoCons"), "099 123 456");
}

TEST_P(Conocimiento, TecladoYControles)
{
    TfrmConocimiento& w = ventana(0);
    EXPECT_EQ(w.windowTitle(), "Conocimiento");
    EXPECT_EQ(w.minimumSize(), w.maximumSize()); // fixed size
    EXPECT_EQ(w.tipo->currentText(), "IMPORT");
    EXPECT_FALSE(w.tipo->isEnabled());
    EXPECT_EQ(sin_atajo(w.labelpais->text()), "Pais Origen");
    EXPECT_EQ(w.conocimiento->maxLength(), 25);
    EXPECT_EQ(w.Descripcion->maxLength(), 85);
    EXPECT_EQ(w.txtNombreCons->maxLength(), 250);
    EXPECT_EQ(w.edtDocumento->maxLength(), 50);
    EXPECT_EQ(w.PageControl1->count(), 6);
    QStringList paginas;
    for (int i = 0; i < w.PageControl1->count(); ++i)
        paginas << w.PageControl1->tabText(i);
    EXPECT_EQ(paginas, QStringList({"Mercaderia", "Otras Descripciones", "Pagos", "Asociaciones", "Imagenes", "VUCE"}));
    EXPECT_TRUE(w.nrodna->isReadOnly());

    // letter case as typed
    escribo(w.txtNombreCons, "ana pérez");
    escribo(w.txtCorreo, "ANA@MAIL.COM");
    escribo(w.conocimiento, "ab12");
    EXPECT_EQ(w.txtNombreCons->text(), "ANA PÉREZ");
    EXPECT_EQ(w.txtCorreo->text(), "ana@mail.com");
    EXPECT_EQ(w.conocimiento->text(), "AB12");

    // labels lead to their fields; Tab goes on in reading order
    for (QLabel* l : w.findChildren<QLabel*>())
        if (sin_atajo(l->text()) == "Peso Bruto:") {
            EXPECT_EQ(l->buddy(), w.PesoBruto);
        }
    w.conocimiento->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.master);
    w.txtNombreEmbarcador->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.cli_embarc);
    // the sender's address and phone of an entry are set apart: Tab goes past them
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.txtDocRemitente);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), w.TelRemitente);
    EXPECT_EQ(w.DirRemitente->focusPolicy(), Qt::ClickFocus);

    // Ctrl+Tab between pages
    w.PesoBruto->setFocus();
    QTest::keyClick(w.PesoBruto, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.PageControl1->currentIndex(), 5);

    // every entry and button that opens another window is there to use
    for (QWidget* c : std::initializer_list<QWidget*>{w.cli_embarc, w.cli_consig, w.btnNuevoEmbarque, w.btnNuevaDescarga,
                                                      w.botonpartidas})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_EQ(w.cli_embarc->toolTip(), "Nuevo remitente");
    EXPECT_EQ(w.cli_consig->toolTip(), "Modificar Consignatario");
    for (TListaHija l : {TListaHija::Mercaderias, TListaHija::Pagos, TListaHija::Asociaciones, TListaHija::Imagenes,
                         TListaHija::Vuces}) {
        EXPECT_TRUE(w.menu_de(l).agregar->isEnabled());
        EXPECT_TRUE(w.menu_de(l).modificar->isEnabled());
        EXPECT_TRUE(w.menu_de(l).eliminar->isEnabled());
    }
    EXPECT_EQ(w.popAso.alta, nullptr);
    EXPECT_EQ(w.popAso.enviar_dna->text(), "Envar a DNA");
    EXPECT_EQ(w.popDescripcion.enviar_dna->text(), "Enviar a DNA");

    // each list's pop-up from the keyboard's menu key
    w.PageControl1->setCurrentWidget(w.listaPagos);
    w.listaPagos->setFocus();
    QTest::keyClick(w.listaPagos, Qt::Key_Menu);
    EXPECT_TRUE(w.popPagos.menu->isVisible());
    w.popPagos.menu->close();

    // Escape is "Cancelar", once the clerk agrees to lose what was typed:
    // nothing stored
    Mensajes::limpio();
    Mensajes::proximo_boton("Descartar");
    QTest::keyClick(w.txtNombreCons, Qt::Key_Escape);
    EXPECT_EQ(Mensajes::textos(), QStringList{"La ventana \"Conocimiento\" tiene cambios sin guardar.\n¿Guardarlos antes de cerrarla?"});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS"), 0);

    // Enter is "Aceptar"
    TfrmConocimiento& x = ventana(0);
    completo(x, "ENTER1");
    QTest::keyClick(x.conocimiento, Qt::Key_Return);
    EXPECT_FALSE(x.isVisible());
    EXPECT_EQ(x.result(), QDialog::Accepted);
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where numero='ENTER1'"), 1);
}

// The consignee's document takes what its type takes as it is typed (a RUT
// digits only, an identity card its points and dash, other documents
// anything); a RUT or identity card typed whose check digit does not hold
// is pointed out naming the field, and the clerk decides.
TEST_P(Conocimiento, ElDocumentoTomaLoQueSuTipoYSuDigitoVerificadorSeSenala)
{
    TfrmConocimiento& w = ventana(0);
    completo(w, "DOC1");
    struct Caso {
        int tipo;
        const char* escrito;
        const char* queda;
    };
    for (const Caso& c : {Caso{4, "21AB1234", "211234"}, Caso{2, "1.234.567-2", "1.234.567-2"}, Caso{0, "x-12", "x-12"}}) {
        selecciono_combo_objeto(c.tipo, w.cmbTipoDoc);
        escribo(w.edtDocumento, QString::fromLatin1(c.escrito));
        EXPECT_EQ(w.edtDocumento->text(), c.queda) << c.tipo;
    }
    selecciono_combo_objeto(2, w.cmbTipoDoc);
    escribo(w.edtDocumento, "1.234.567-8");
    Mensajes::limpio();
    acepto(w);
    EXPECT_EQ(Mensajes::textos(), QStringList{"La cédula 1.234.567-8 de \"Documento\" no es válida: su dígito verificador no "
                                              "corresponde.\n¿La deja así? (No: para corregirla)"});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.edtDocumento);
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where numero='DOC1'"), 0);
    Mensajes::proxima_respuesta(true);
    acepto(w);
    EXPECT_EQ(w.result(), QDialog::Accepted) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(valor("select NumeroCons from CONOCIMIENTOS where numero='DOC1'"), "1.234.567-8");
}

// The form from the keyboard, as the other windows: Alt and a caption's
// letter goes to its field (or ticks its box), no two captions shown together
// share a letter, and Tab always goes on. A closed list takes a space as one
// more letter of the name typed; in an open list Tab chooses the name shown
// and goes on.
TEST_P(Conocimiento, LetrasAltYTabulacion)
{
    TfrmConocimiento& w = ventana(0);
    ASSERT_EQ(w.PageControl1->currentIndex(), 0);

    QMap<QString, QString> letras; // letter: caption
    auto anoto = [&](const QString& caption) {
        const QString l = letra_atajo(caption);
        if (l.isEmpty())
            return;
        EXPECT_FALSE(letras.contains(l)) << l.toStdString() << ": " << caption.toStdString() << " y "
                                         << letras.value(l).toStdString();
        letras.insert(l, caption);
    };
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (l->isVisible())
            anoto(l->text());
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->isVisible())
            anoto(b->text());
    for (const QGroupBox* g : w.findChildren<QGroupBox*>())
        if (g->isVisible())
            anoto(g->title());

    struct Caso {
        Qt::Key tecla;
        QWidget* campo;
    };
    const Caso casos[] = {
        {Qt::Key_C, w.conocimiento}, {Qt::Key_M, w.master},        {Qt::Key_O, w.txtNombreEmbarcador},
        {Qt::Key_N, w.txtNombreCons}, {Qt::Key_E, w.txtCorreo},     {Qt::Key_R, w.DireccionConsig},
        {Qt::Key_D, w.edtDocumento},  {Qt::Key_T, w.cmbTipoDoc},    {Qt::Key_L, w.TelefonoCons},
        {Qt::Key_H, w.txtFechaNacimiento}, {Qt::Key_Q, w.embarque}, {Qt::Key_G, w.descarga},
        {Qt::Key_P, w.PesoBruto},     {Qt::Key_B, w.Bultos},        {Qt::Key_U, w.tipobulto},
        {Qt::Key_S, w.paises},        {Qt::Key_I, w.Descripcion},   {Qt::Key_V, w.tipo_envio},
        {Qt::Key_F, w.moneda},
    };
    for (const Caso& c : casos) {
        w.txtObservaciones->setFocus();
        QTest::keyClick(&w, c.tecla, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.campo) << c.campo->objectName().toStdString();
    }
    const bool antes = w.chkExpresa->isChecked();
    QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier);
    // a button answers its letter as a click does, after the click's animation
    QTRY_VERIFY(w.chkExpresa->isChecked() != antes);

    // a space while typing a place's name is part of the name
    w.embarque->setFocus();
    QTest::keyClicks(w.embarque, "UY");
    QTest::keyClick(w.embarque, Qt::Key_Space);
    QTest::keyClicks(w.embarque, "M");
    EXPECT_FALSE(w.embarque->view()->isVisible());
    EXPECT_TRUE(w.embarque->currentText().startsWith("UY M")) << w.embarque->currentText().toStdString();
    // Tab goes on from the closed list
    QTest::keyClick(w.embarque, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), w.embarque);

    // an open list: Tab chooses the name shown and goes on, Shift+Tab back
    for (const Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Backtab}) {
        w.paises->setFocus();
        w.paises->setCurrentIndex(0);
        QTest::keyClick(w.paises, Qt::Key_F4);
        ASSERT_TRUE(w.paises->view()->isVisible());
        QTest::keyClick(w.paises->view(), Qt::Key_Down);
        QTest::keyClick(w.paises->view(), Qt::Key_Down);
        QTest::keyClick(w.paises->view(), tecla, tecla == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_FALSE(w.paises->view()->isVisible());
        EXPECT_EQ(w.paises->currentIndex(), 2);
        EXPECT_NE(QApplication::focusWidget(), w.paises);
        EXPECT_NE(QApplication::focusWidget(), w.paises->view());
    }
}

} // namespace

namespace {

// What "Agregar" and "Modificar" do to a stored waybill's children once
// their dialog answered, and the refusals of a numbered child.
void agrego_o_modifico(__conocimiento& c, TListaHija lista, bool agregar, int fila, TBanderasConocimiento& b)
{
    using L = TListaHija;
    switch (lista) {
    case L::Mercaderias: {
        const TDatosMercaderia d{"ROP", "MEDIAS"};
        agregar ? (void)agrego_mercaderia(*c.mercaderias, d, b.modificado_otros)
                : modifico_mercaderia(*c.mercaderias->get_item(fila), d, b.modificado_otros);
        break;
    }
    case L::Pagos: {
        const TDatosPago d{"TC", "MAST", "4444"};
        agregar ? (void)agrego_pago(*c.pagos, d, b.modificado_otros)
                : modifico_pago(*c.pagos->get_item(fila), d, b.modificado_otros);
        break;
    }
    case L::Asociaciones: {
        const TDatosAsociacion d{1, "555666", 1, 2025, 2, 3, false};
        agregar ? (void)agrego_asociacion(*c.Asoc, d, b.modificado_manif)
                : modifico_asociacion(*c.Asoc->get_item(fila), d, b.modificado_manif);
        break;
    }
    case L::Imagenes: {
        const TDatosImagen d{9, 9009};
        agregar ? (void)agrego_imagen(*c.imagenes, d, b.modificado_otros)
                : modifico_imagen(*c.imagenes->get_item(fila), d, b.modificado_otros);
        break;
    }
    case L::Vuces: {
        const TDatosVuce d{"CO", "V-9", 3, 1, 2, 0.5};
        agregar ? (void)agrego_vuce(*c.vuces, d, b.modificado_otros)
                : modifico_vuce(*c.vuces->get_item(fila), d, b.modificado_otros);
        break;
    }
    }
}

TEST_P(Conocimiento, AlrededorDeAgregarYModificar)
{
    using L = TListaHija;
    guia_con_hijos(*this);
    __conocimiento& c = *g::conocimiento;
    ASSERT_TRUE(c.cargo(1));
    const QString fin = ". Debe darla de baja y nuevamente de alta ante DNA";
    EXPECT_EQ(rechazo_modificar(*c.mercaderias->get_item(0)), "No se puede modificar una mercaderia" + fin);
    EXPECT_EQ(rechazo_modificar(*c.pagos->get_item(0)), "No se puede modificar el pago" + fin);
    EXPECT_EQ(rechazo_modificar(*c.imagenes->get_item(0)), "No se puede modificar la imagen" + fin);
    EXPECT_EQ(rechazo_modificar(*c.vuces->get_item(0)), "No se puede modificar el certificado" + fin);
    EXPECT_EQ(rechazo_modificar(*c.mercaderias->get_item(1)), "");
    EXPECT_EQ(rechazo_modificar(*c.pagos->get_item(1)), "");
    EXPECT_EQ(rechazo_modificar(*c.imagenes->get_item(1)), "");
    EXPECT_EQ(rechazo_modificar(*c.vuces->get_item(1)), "");

    // row 0 is numbered, row 1 not; "Agregar" appends row 2
    struct Caso {
        L lista;
        bool agregar;
        int fila;
        Hijo hijo;
        bool otros, manif;
    };
    const Caso casos[] = {
        {L::Mercaderias, true, 2, {9, false, ""}, true, false},
        {L::Mercaderias, false, 0, {9, true, ""}, true, false},
        {L::Mercaderias, false, 1, {9, false, "A"}, true, false},
        {L::Pagos, true, 2, {9, false, ""}, true, false},
        {L::Pagos, false, 0, {9, false, ""}, true, false},
        {L::Asociaciones, true, 2, {9, false, "A"}, false, true},
        {L::Asociaciones, false, 0, {9, true, "M"}, false, true},
        {L::Asociaciones, false, 1, {9, false, "A"}, false, true},
        {L::Imagenes, true, 2, {9, false, "A"}, true, false},
        {L::Imagenes, false, 0, {9, false, ""}, true, false},
        {L::Vuces, true, 2, {9, false, "A"}, true, false},
        {L::Vuces, false, 0, {9, false, ""}, true, false},
    };
    for (const Caso& k : casos) {
        ASSERT_TRUE(c.cargo(1));
        TBanderasConocimiento b;
        agrego_o_modifico(c, k.lista, k.agregar, k.fila, b);
        ASSERT_EQ(cantidad_hijos(c, k.lista), k.agregar ? 3 : 2);
        const Hijo h = leo_hijo(k.lista, k.fila);
        EXPECT_EQ(h.estado, k.hijo.estado) << int(k.lista) << k.agregar << k.fila;
        EXPECT_EQ(h.numerado, k.hijo.numerado) << int(k.lista) << k.agregar << k.fila;
        EXPECT_EQ(h.letra, k.hijo.letra) << int(k.lista) << k.agregar << k.fila;
        EXPECT_EQ(b.modificado_otros, k.otros);
        EXPECT_EQ(b.modificado_manif, k.manif);
        EXPECT_FALSE(b.modificado);
    }
}

} // namespace

// Refused over another station's change, the clerk reloads instead of
// retyping: the field only the clerk changed keeps what was typed, the one
// only the other station changed shows what it stored, and where both
// changed it the window shows what is stored and a message gives both. The
// next "Aceptar" stores on top of the other station's change.
TEST_P(Conocimiento, RecargarConservaLoPropioYMuestraLoDeAmbos)
{
    guia_completa(*this, 1, 7, "G1", 9, 0);
    TfrmConocimiento& w = ventana(1);
    otro_puesto("update CONOCIMIENTOS set TelefonoCons='091 000 000', observacion='VER' where id=1");
    escribo(w.TelefonoCons, "099 555 555");
    escribo(w.master, "MAWB-2");
    Mensajes::limpio();
    Mensajes::proximo_boton("Recargar");
    acepto(w);
    ASSERT_TRUE(w.isVisible());
    compruebo_rechazo_ajeno("la guía G1", QString::fromUtf8("Teléfono del consignatario (era vacío, ahora «091 000 000»)"));
    ASSERT_EQ(Mensajes::mostrados().size(), 2) << Mensajes::textos().join('|').toStdString();
    EXPECT_EQ(Mensajes::mostrados().first().botones, QStringList({"Recargar", "Seguir editando"}));
    // each value on a line of its own, whose spaces no wrapping breaks at
    EXPECT_EQ(QString(Mensajes::textos().at(1)).replace(QChar(0xA0), ' '),
              QString::fromUtf8("Otro puesto también cambió lo que usted cambió; se muestra lo que guardó el otro puesto.\n"
                                "Telefono:\n"
                                "    usted escribió: «099 555 555»\n"
                                "    el otro puesto guardó: «091 000 000»"));
    EXPECT_EQ(w.TelefonoCons->text(), "091 000 000");
    EXPECT_EQ(w.txtObservaciones->text(), "VER");
    EXPECT_EQ(w.master->text(), "MAWB-2");
    Mensajes::limpio();
    acepto(w);
    EXPECT_FALSE(w.isVisible()) << Mensajes::textos().join('|').toStdString();
    compruebo_columnas("CONOCIMIENTOS", "id=1", {"TelefonoCons=091 000 000", "observacion=VER", "master=MAWB-2", "estado=9"});
}

// With the window open, another station stores in the waybill: "Aceptar"
// writes what the clerk changed and never the window's copy over what that
// station stored. A change to what the clerk changed, or to customs' group
// (number, numbered mark, state, letter, manifest) when the window marks the
// waybill to send, is refused: the message names each change, nothing is
// stored and the window stays open with what was typed.
TEST_P(Conocimiento, OtroPuestoGuardaConLaVentanaAbierta)
{
    const struct Caso {
        const char* que;
        int estado, dna; // the waybill as the window opens it
        QString otro;    // what the other station stores
        std::function<void(TfrmConocimiento&)> cambio;
        QStringList nombrados; // empty: stored
        QStringList despues;   // "columna=valor" stored afterwards
    } casos[] = {
        {"la respuesta de otro puesto la numera", 9, 0,
         "update CONOCIMIENTOS set NumeroDNA=777001, Numerado=1, estado=3, tipo_registro='' where id=1",
         [](TfrmConocimiento& w) { escribo(w.TelefonoCons, "099 555 555"); },
         {"Número DNA (era 0, ahora 777001)", "Estado (era 9, ahora 3)", "Numerado (era 0, ahora 1)"},
         {"NumeroDNA=777001", "Numerado=1", "estado=3", "tipo_registro=", "TelefonoCons="}},
        {"otro puesto la pasa a Pendientes", 9, 0, "update CONOCIMIENTOS set manifiesto=0 where id=1",
         [](TfrmConocimiento& w) { escribo(w.TelefonoCons, "099 555 555"); }, {"Manifiesto (era 7, ahora 0)"},
         {"manifiesto=0", "estado=9", "TelefonoCons="}},
        {"otro puesto cambia la observacion", 9, 0, "update CONOCIMIENTOS set observacion='VER' where id=1",
         [](TfrmConocimiento& w) { escribo(w.TelefonoCons, "099 555 555"); }, {},
         {"observacion=VER", "TelefonoCons=099 555 555", "estado=9", "NumeroDNA=0", "manifiesto=7"}},
        {"los dos el telefono", 9, 0, "update CONOCIMIENTOS set TelefonoCons='091 000 000' where id=1",
         [](TfrmConocimiento& w) { escribo(w.TelefonoCons, "099 555 555"); },
         {"Teléfono del consignatario (era vacío, ahora «091 000 000»)"}, {"TelefonoCons=091 000 000"}},
        // a numbered waybill saved here owes a modification ("M"): over
        // another station's withdrawal it would undo it
        {"otro puesto la da de baja; aqui el master", 3, 4455,
         "update CONOCIMIENTOS set tipo_registro='B', estado=9 where id=1",
         [](TfrmConocimiento& w) { escribo(w.master, "MAWB-2"); },
         {"Tipo de registro (era vacío, ahora «B»)", "Estado (era 3, ahora 9)"},
         {"tipo_registro=B", "estado=9", "NumeroDNA=4455", "Numerado=1", "master="}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        guia_completa(*this, 1, 7, "G1", c.estado, c.dna);
        TfrmConocimiento& w = ventana(1);
        otro_puesto(c.otro);
        c.cambio(w);
        const QString telefono = w.TelefonoCons->text();
        Mensajes::limpio();
        acepto(w);
        if (c.nombrados.isEmpty()) {
            EXPECT_FALSE(w.isVisible()) << Mensajes::textos().join('|').toStdString();
            EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join('|').toStdString();
        } else {
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(Mensajes::mostrados().size(), 1) << Mensajes::textos().join('|').toStdString();
            for (const QString& n : c.nombrados)
                compruebo_rechazo_ajeno("la guía G1", n);
            // what was typed is still there
            EXPECT_EQ(w.TelefonoCons->text(), telefono);
            QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        }
        compruebo_columnas("CONOCIMIENTOS", "id=1", c.despues);
    }
}
