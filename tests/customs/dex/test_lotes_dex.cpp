// The batch tools of the export declarations: the paste from a spreadsheet,
// the bag assignment, the waybill adjustment and the listing by goods type,
// on both engines, through the real widgets.

#include "Funciones_Generales.h"
#include "catalogos_dex.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "Ventanas.h"
#include "cou_cliente.h"
#include "formAsignarSaca.h"
#include "formListadoDEXMer.h"
#include "frmGuiaDex.h"
#include "frmPegarExcelDEX.h"
#include "ob_dex.h"
#include "obj_Paises.h"
#include "tablas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class LotesDex : public PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString& sql : kCatalogosDex)
            ejecuto(sql);
        destruyo_objetos_globales();
        creo_objetos_globales();
    }

    int cliente(const QString& nombre, int tipo, const QString& numero)
    {
        __cliente c(db.get());
        c.inicializo();
        c.nombre = nombre;
        c.tipo_doc = tipo;
        c.nro_doc = numero;
        c.direccion = "Calle " + nombre;
        c.telefono = "099 000 000";
        c.salvo();
        return c.id;
    }

    int declaracion(const QString& guia, int numero, int remitente, const QList<double>& valores,
                    const QString& tipo = QStringLiteral("01"))
    {
        __DEX d(db.get());
        d.inicializo();
        d.Nombre = "OP " + guia;
        d.NumeroGuia = guia;
        d.Remitente = remitente;
        d.DeclaracionNumero = numero;
        d.DeclaracionAno = numero ? 2024 : 0;
        d.numerado = numero ? "20240301" : "";
        for (double v : valores) {
            __MercaderiaDex* m = d.Mercaderias.add();
            m->TipoMercaderia = tipo;
            m->Descripcion = "LINEA " + QString::number(v);
            m->Cantidad = 1;
            m->Unidad = 2;
            m->Moneda = 840;
            m->Valor = v;
        }
        d.salvo();
        return d.codigo;
    }

    std::unique_ptr<__DEX> leo(int codigo)
    {
        auto d = std::make_unique<__DEX>(db.get());
        EXPECT_TRUE(d->cargo(codigo));
        return d;
    }

    static QString linea(const QStringList& campos) { return campos.join('\t'); }

    // The rows pasted into a new paste window and "Guardar" pressed, as the
    // user does, with the messages of that press alone kept.
    std::unique_ptr<TfrmPegarExcelDEX> pego_y_guardo(const QStringList& filas)
    {
        QApplication::clipboard()->setText(filas.join("\n"));
        auto w = std::make_unique<TfrmPegarExcelDEX>(*g::DEX, *g::cliente);
        muestro(*w);
        w->opPegar->trigger();
        EXPECT_EQ(w->lista->topLevelItemCount(), filas.size());
        Mensajes::limpio();
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        return w;
    }
};

KORVANDA_MOTORES(LotesDex);

} // namespace

TEST_P(LotesDex, PegarPartePorTabuladoresYSaltaLineasVacias)
{
    TfrmPegarExcelDEX w(*g::DEX, *g::cliente);
    muestro(w);
    EXPECT_TRUE(w.chkEspacios->isChecked());
    const QString texto = linea({"OP|1", "ab 12 3", "TIENDA"}) + "\r\n   \r\n" + linea({"OP 2", "x y", "R"}) + "\r\n\r\n";
    QApplication::clipboard()->setText(texto);
    w.opPegar->trigger();
    EXPECT_EQ(textos_columna(w.lista, 0), QStringList({"OP|1", "OP 2"}));
    EXPECT_EQ(textos_columna(w.lista, 1), QStringList({"ab123", "xy"}));
    EXPECT_EQ(textos_columna(w.lista, 2), QStringList({"TIENDA", "R"}));
    EXPECT_EQ(textos_columna(w.lista, 19), QStringList({"", ""}));
    QTest::mouseClick(w.chkEspacios, Qt::LeftButton);
    w.opPegar->trigger();
    EXPECT_EQ(textos_columna(w.lista, 1), QStringList({"ab 12 3", "x y"}));
    w.lista->setCurrentItem(w.lista->topLevelItem(0));
    w.opBorrarSeleccionado->trigger();
    EXPECT_EQ(textos_columna(w.lista, 0), QStringList({"OP 2"}));
    w.opBorrarTodo->trigger();
    EXPECT_EQ(w.lista->topLevelItemCount(), 0);
    // a first cell left empty keeps the others in their columns
    EXPECT_EQ(campos_pegados("\tG1\tREM").mid(0, 3), QStringList({"", "G1", "REM"}));
}

TEST_P(LotesDex, GuardarCreaDeclaracionesRemitentesYRespetaLasNumeradas)
{
    const int rem4 = cliente("EXPORTADORA SA", 4, "000012345678");
    const int por_nombre = cliente("LA TIENDA", 2, "11111111");
    const int numerada = declaracion("G9", 77, rem4, {10});
    const QString pais = g::paises->doy_nombre(840);
    QStringList filas;
    filas << linea({"OP 1", "g 1", "Otro Nombre", pais, "JOHN", "5TH AV", "555", "2", "BX", "3.5", "01", "REMERAS", "4", "KILOGRAMO",
                    "858", "120.50", "", "", "4", "12345678"})
          << linea({"OP 1 bis", "G1", "", "NO EXISTE", "OTRO", "", "", "9", "", "9", "02", "ZAPATOS", "1", "NADA", "0", "30"})
          << linea({"OP 2", "G2", "LA TIENDA", pais, "ANA", "RUA 1", "", "1", "PK", "1"})
          << linea({"OP 3", "G3", QString::fromUtf8("Peña Hnos"), "Narnia", "X", "Y", "", "muchos", "PK", "pesado", "01", "COSA", "dos", "",
                    "dolar", "1,5", "Av 1", "222", "2", "3.456.789-0"})
          << linea({"OP 9", "G9", "", pais, "", "", "", "1", "PK", "1", "01", "MAS", "1", "UNIDAD", "840", "5"});
    QApplication::clipboard()->setText(filas.join("\n"));
    TfrmPegarExcelDEX w(*g::DEX, *g::cliente);
    muestro(w);
    w.opPegar->trigger();
    ASSERT_EQ(w.lista->topLevelItemCount(), 5);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().at(0).endsWith("\nG9 - OP 9")) << Mensajes::textos().at(0).toStdString();

    const auto g1 = leo(g::DEX->doy_codigo_por_guia("G1"));
    EXPECT_EQ(g1->Nombre, "OP 1"); // the second row adds a line only
    EXPECT_EQ(g1->Remitente, rem4); // type 4 looked up with twelve digits
    EXPECT_EQ(g1->PaisDestinoMercaderia, 840);
    EXPECT_EQ(g1->DestinatarioNombre, "JOHN");
    EXPECT_DOUBLE_EQ(g1->PesoBruto, 3.5);
    EXPECT_EQ(g1->TipoBulto, "BX");
    EXPECT_EQ(g1->Operacion, "A");
    EXPECT_EQ(g1->estado, 9);
    ASSERT_EQ(g1->Mercaderias.Count(), 2);
    EXPECT_EQ(g1->Mercaderias.get_item(0)->Unidad, 5);
    EXPECT_EQ(g1->Mercaderias.get_item(0)->Moneda, 858);
    EXPECT_DOUBLE_EQ(g1->Mercaderias.get_item(0)->Valor, 120.5);
    EXPECT_EQ(g1->Mercaderias.get_item(1)->Unidad, 2);
    EXPECT_EQ(g1->Mercaderias.get_item(1)->Moneda, 840);
    EXPECT_EQ(leo(g::DEX->doy_codigo_por_guia("G2"))->Remitente, por_nombre);

    const auto g3 = leo(g::DEX->doy_codigo_por_guia("G3"));
    EXPECT_EQ(g3->PaisDestinoMercaderia, 0);
    EXPECT_DOUBLE_EQ(g3->Bultos, 0.0);
    EXPECT_DOUBLE_EQ(g3->PesoBruto, 0.0);
    EXPECT_DOUBLE_EQ(g3->Mercaderias.get_item(0)->Cantidad, 0.0);
    EXPECT_EQ(g3->Mercaderias.get_item(0)->Moneda, 840);
    EXPECT_DOUBLE_EQ(g3->Mercaderias.get_item(0)->Valor, 1.5); // a decimal comma reads
    __cliente nuevo(db.get());
    ASSERT_TRUE(nuevo.cargo(g3->Remitente));
    EXPECT_EQ(nuevo.nombre, QString::fromUtf8("Peña Hnos"));
    EXPECT_EQ(nuevo.nro_doc, "3.456.789-0");
    EXPECT_EQ(nuevo.direccion, "Av 1");

    const auto g9 = leo(numerada);
    EXPECT_EQ(g9->Mercaderias.Count(), 1);
    EXPECT_EQ(g9->numerado, "20240301");
    EXPECT_EQ(g9->DeclaracionNumero, 77);
    EXPECT_EQ(g9->Operacion, "");
}

TEST_P(LotesDex, PegarListaLosTextosCortados)
{
    const QString pais = g::paises->doy_nombre(840);
    QStringList filas;
    filas << linea({"OP 1", "G1", "", pais, QString(5000, 'J'), "5TH AV", "555", "2", "BX", "3.5", "01", "REMERAS", "4",
                    "KILOGRAMO", "858", "120.50"})
          << linea({"OP 2", "G2", "", pais, "ANA", "RUA 1", "", "1", "PK", "1"});
    QApplication::clipboard()->setText(filas.join("\n"));
    TfrmPegarExcelDEX w(*g::DEX, *g::cliente);
    muestro(w);
    w.opPegar->trigger();
    ASSERT_EQ(w.lista->topLevelItemCount(), 2);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(Mensajes::textos().size(), 1) << Mensajes::textos().join("|").toStdString();
    const QString aviso = Mensajes::textos().at(0);
    EXPECT_TRUE(aviso.startsWith("Estos textos pegados eran mas largos que su campo")) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains("Guia G1: el campo ")) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains("tenia 5000 caracteres")) << aviso.toStdString();
    EXPECT_FALSE(aviso.contains("G2"));
    const auto g1 = leo(g::DEX->doy_codigo_por_guia("G1"));
    EXPECT_LT(g1->DestinatarioNombre.size(), 5000);
    EXPECT_TRUE(QString(5000, 'J').startsWith(g1->DestinatarioNombre));
}

// A row that cannot be stored leaves none stored and the window open; once
// mended, "Guardar" again adds each goods line once (no doubled value).
TEST_P(LotesDex, GuardarEsTodoONadaYRepetirloNoDuplica)
{
    const int g1 = declaracion("G1", 0, 0, {10});
    const int antes = entero("select count(*) from DEX00001");
    const QString pais = g::paises->doy_nombre(840);
    QStringList filas;
    filas << linea({"OP 1", "G1", "", pais, "JOHN", "", "", "1", "PK", "1", "01", "MAS", "1", "UNIDAD", "840", "5"})
          << linea({"OP 2", "G2", "", pais, "ANA", "", "", "1", "PK", "1", "01", "COSA", "1", "UNIDAD", "840", "7"})
          << linea({"OP 3", "G3", "", pais, "EVA", "", "", "1", "PK", "1", "01", "OTRA", "1", "UNIDAD", "840", "9"});
    rechazo_en("DEX00001", "update", "new.nombre = 'OP 3'");
    const auto ventana = pego_y_guardo(filas);
    TfrmPegarExcelDEX& w = *ventana;
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(Mensajes::textos().contains("No se guardo ninguna de las lineas: corrija el problema y pulse Guardar de nuevo."))
        << Mensajes::textos().join('\n').toStdString();
    EXPECT_EQ(entero("select count(*) from DEX00001"), antes);
    EXPECT_EQ(leo(g1)->Mercaderias.Count(), 1);
    EXPECT_EQ(g::DEX->doy_codigo_por_guia("G2"), 0);

    ejecuto(es_postgres() ? "drop trigger rechazo_DEX00001_update on DEX00001" : "drop trigger rechazo_DEX00001_update");
    Mensajes::limpio();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const auto primera = leo(g1);
    ASSERT_EQ(primera->Mercaderias.Count(), 2);
    double fob = 0;
    for (int i = 0; i < primera->Mercaderias.Count(); ++i)
        fob += primera->Mercaderias.get_item(i)->Valor;
    EXPECT_DOUBLE_EQ(fob, 15.0);
    EXPECT_EQ(entero("select count(*) from DEX00001"), antes + 2);
    EXPECT_EQ(leo(g::DEX->doy_codigo_por_guia("G3"))->Mercaderias.Count(), 1);
}

// A new sender that cannot be stored ends the paste on both engines: no
// declaration and no client is left, the window stays open, and the user
// reads which client failed and that no line was stored.
TEST_P(LotesDex, UnRemitenteQueNoSeGuardaNoDejaNingunaLinea)
{
    const int g1 = declaracion("G1", 0, 0, {10});
    const QString pais = g::paises->doy_nombre(840);
    QStringList filas;
    filas << linea({"OP 1", "G1", "", pais, "JOHN", "", "", "1", "PK", "1", "01", "MAS", "1", "UNIDAD", "840", "5"})
          << linea({"OP 2", "G2", "NUEVO REMITENTE", pais, "ANA", "", "", "1", "PK", "1", "01", "COSA", "1", "UNIDAD", "840",
                    "7", "Av 1", "222", "2", "1234567-8"})
          << linea({"OP 3", "G3", "", pais, "EVA", "", "", "1", "PK", "1", "01", "OTRA", "1", "UNIDAD", "840", "9"});
    rechazo_en("CLIENTES", "update", "new.nombre = 'NUEVO REMITENTE'");
    const auto guardado = [&] {
        return valor("select count(*) from DEX00001") + "|" + valor("select count(*) from DEX00002") + "|"
            + valor("select count(*) from CLIENTES");
    };
    const QString antes = guardado();
    const auto w = pego_y_guardo(filas);
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(guardado(), antes);
    EXPECT_EQ(leo(g1)->Mercaderias.Count(), 1);
    EXPECT_EQ(g::DEX->doy_codigo_por_guia("G2"), 0);
    EXPECT_EQ(g::DEX->doy_codigo_por_guia("G3"), 0);
    const QString todo = Mensajes::textos().join('\n');
    EXPECT_TRUE(todo.contains("Error al salvar el cliente NUEVO REMITENTE")) << todo.toStdString();
    EXPECT_TRUE(todo.contains("fila bloqueada")) << todo.toStdString();
    EXPECT_TRUE(Mensajes::textos().contains("No se guardo ninguna de las lineas: corrija el problema y pulse Guardar de nuevo."))
        << todo.toStdString();
}

TEST_P(LotesDex, AsignarSacaALasMarcadas)
{
    const int a = declaracion("G1", 11, 0, {1});
    const int b = declaracion("G2", 12, 0, {1});
    declaracion("G3", 0, 0, {1}); // not numbered: not offered
    TformAsignarSaca w(*g::DEX);
    muestro(w);
    EXPECT_EQ(textos_columna(w.Lista), QStringList({"OP G2", "OP G1"}));
    fila_con(w.Lista, "OP G1")->setCheckState(0, Qt::Checked);
    w.saca->setText("   ");
    QTest::mouseClick(w.btnAsignar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList({"Identificador de Saca Invalido"}));
    EXPECT_TRUE(w.saca->hasFocus());
    EXPECT_EQ(leo(a)->Sacas.Count(), 0);
    w.saca->setText("SACA-1");
    QTest::mouseClick(w.btnAsignar, Qt::LeftButton);
    EXPECT_EQ(leo(a)->Sacas.Primera_saca(), "SACA-1");
    EXPECT_EQ(leo(b)->Sacas.Count(), 0);
    EXPECT_EQ(textos_columna(w.Lista), QStringList({"OP G2"}));
    w.Marcartodos1->trigger();
    EXPECT_EQ(w.Lista->topLevelItem(0)->checkState(0), Qt::Checked);
}

TEST_P(LotesDex, AjustarGuiasCopiaRemitenteDescripcionYFob)
{
    const int obrien = cliente("O'BRIEN", 4, "210000000029");
    ejecuto("insert into MANIFIESTOS (id, numero_manif, fecha, estado, archivado) values (1, 'M-B', '20240310', 3, 1)");
    ejecuto("insert into MANIFIESTOS (id, numero_manif, fecha, estado, archivado) values (2, 'M-A', '20240301', 3, 1)");
    auto guia = [&](int id, int manif, const QString& numero, int dna, int tipoenvio, int tipodoc, const QString& doc,
                    const QString& desc) {
        ejecuto(QStringLiteral("insert into CONOCIMIENTOS (id, manifiesto, numero, NumeroDNA, TipoEnvio, TipoDocRemitente, "
                               "documentoRemitente, NombreRemitente, Descripcion, estado, tipo_registro) values (%1, %2, '%3', %4, "
                               "%5, %6, '%7', 'VIEJO', '%8', 3, '')")
                    .arg(id).arg(manif).arg(numero).arg(dna).arg(tipoenvio).arg(tipodoc).arg(doc).arg(desc));
    };
    guia(1, 1, "W1", 0, 2, 0, "", "");
    guia(2, 2, "W2", 555, 2, 0, "", "LIBROS");
    guia(3, 1, "W3", 0, 11, 4, "210000000029", ""); // type 11 with its sender: not listed
    guia(4, 1, "W4", 0, 11, 0, "", "");
    guia(5, 2, "W5", 0, 2, 0, "", "");
    declaracion("W1", 101, obrien, {10, 15.5});
    declaracion("W2", 102, obrien, {7});
    declaracion("W3", 103, obrien, {1});
    declaracion("W4", 104, obrien, {2});
    declaracion("W5", 0, obrien, {1}); // not numbered
    declaracion("W6", 106, obrien, {1}); // no waybill
    const int otro = cliente("OTRO SA", 2, "12345672");
    ASSERT_TRUE(g::cliente->cargo(otro)); // the global party holds someone else
    ejecuto("update DEX00001 set remitente=9999 where numeroguia='W4'"); // a sender that is gone

    TfrmGuiaDex w(db.get(), *g::cliente);
    muestro(w);
    QTest::mouseClick(w.btnBuscar, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w.lista), QStringList({"W2", "W1", "W4"}));
    EXPECT_EQ(textos_columna(w.lista, 1), QStringList({"M-A", "M-B", "M-B"}));
    EXPECT_EQ(textos_columna(w.lista, 2), QStringList({"20240301", "20240310", "20240310"}));
    EXPECT_EQ(textos_columna(w.lista, 3), QStringList({"102", "101", "104"}));
    w.MarcarTodos1->trigger();
    QTest::mouseClick(w.btnAjustar, Qt::LeftButton);
    EXPECT_TRUE(w.btnAjustar->isEnabled());
    EXPECT_EQ(textos_columna(w.lista), QStringList({"W2", "W1", "W4"})); // not refreshed

    auto campo = [&](int id, const QString& c) { return valor("select " + c + " from CONOCIMIENTOS where id=" + QString::number(id)); };
    EXPECT_DOUBLE_EQ(campo(1, "ValorFOB").toDouble(), 25.5);
    EXPECT_EQ(campo(1, "NombreRemitente"), "O'BRIEN");
    EXPECT_EQ(campo(1, "TipoDocRemitente"), "4");
    EXPECT_EQ(campo(1, "documentoRemitente"), "210000000029");
    EXPECT_EQ(campo(1, "Descripcion"), "LINEA 10");
    EXPECT_EQ(campo(1, "tipo_registro"), "A");
    EXPECT_EQ(campo(1, "TipoEnvio"), "11");
    EXPECT_EQ(campo(1, "estado"), "9");
    EXPECT_EQ(campo(2, "tipo_registro"), "M");
    EXPECT_EQ(campo(2, "Descripcion"), "LIBROS");
    EXPECT_EQ(campo(4, "NombreRemitente"), "VIEJO"); // never the party loaded before
    EXPECT_EQ(campo(4, "TipoEnvio"), "11");
    EXPECT_EQ(campo(5, "TipoEnvio"), "2");
    for (int m : {1, 2}) {
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=" + QString::number(m)), 2);
        EXPECT_EQ(entero("select archivado from MANIFIESTOS where id=" + QString::number(m)), 0);
    }
}

TEST_P(LotesDex, ListadoSegunMercaderia)
{
    declaracion("G1", 1, 0, {10, 20}, "01");
    declaracion("G2", 2, 0, {5}, "02");
    TformListadoDEXMer w(*g::DEX);
    muestro(w);
    QTest::mouseClick(w.btnBuscar, Qt::LeftButton);
    EXPECT_EQ(Mensajes::textos(), QStringList({"Es necesario seleccionar una mercaderia"}));
    w.cboCodTipoMercaderia->setCurrentIndex(w.cboCodTipoMercaderia->findText("01"));
    emit w.cboCodTipoMercaderia->activated(w.cboCodTipoMercaderia->currentIndex());
    EXPECT_EQ(w.cboTipoMercaderia->currentText(), "ROPA");
    QTest::mouseClick(w.btnBuscar, Qt::LeftButton);
    EXPECT_EQ(textos_columna(w.lista), QStringList({"OP G1", "OP G1"}));
    EXPECT_EQ(textos_columna(w.lista, 2), QStringList({"UNIDAD", "UNIDAD"}));
}
