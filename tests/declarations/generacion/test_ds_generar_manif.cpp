// The window that builds a declaration from manifest waybill lines and its
// line dialog, driven through their widgets on both engines against a real
// HTTP server standing for the maker's manifest-line service.

#include "ds_generar_comun.h"

#include "HttpsClientX.h"
#include "ListViewEx.h"
#include "Mensajes.h"
#include "abridores.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "ds_generar_manif.h"
#include "ds_listas.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <map>

namespace korvanda::prueba {

namespace {

// The path stands alone because the recorded request reports it apart from its query: "camino" is
// compared with this text, while pedido() puts the parameters after it.
const QString kServicio = QStringLiteral("/ws/wsConoc.exe");

// The key of one row's request on the test server.
QString pedido(const QString& manif, const QString& recinto, const QString& arribo, const QString& conoc,
               const QString& lin, const QString& tipo)
{
    return kServicio + QStringLiteral("?Num_Manif=%1&Recinto=%2&Arribo=%3&Conoc=%4&Lin=%5&Tipo_Manif=%6")
                           .arg(manif, recinto, arribo, conoc, lin, tipo);
}

// The row texts: type, manifest, date, waybill, line, depot, destination, discharge.
QStringList fila(const QString& linea = QStringLiteral("1"), const QString& depo = QStringLiteral("TERMINAL CUENCA"),
                 const QString& destino = QString(), const QString& descarga = QString())
{
    // The order is that of the list's columns, 0 to 7, and tests address them by number: f[2] is
    // the date and text(7) the discharge. With both ports left empty the window has to find them
    // elsewhere, the destination in the reply and the discharge port through the premises.
    return {QStringLiteral("MARITIMO"), QStringLiteral("2024001"), QStringLiteral("15/03/2024"),
            QStringLiteral("BL77"), linea, depo, destino, descarga};
}

// Start of the error text for the default fila(). It carries no closing comma, so each expected
// ending supplies its own, as in kP + ", No existe.".
const QString kP = QStringLiteral("Manifiesto: 2024001 Arribo: 15/03/2024 Conoc: BL77 Linea: 1");

} // namespace

// The fixture adds list and reply helpers to the declaration c() and the HTTP server that the base
// provides. A reply has to be registered before genero(), and the results are then read from c()
// and from the window's errores().
class GenerarManif : public PruebaGenerarDs {
protected:
    void SetUp() override
    {
        PruebaGenerarDs::SetUp();
        // A skip or a fatal failure inside the base SetUp only leaves that function. Without this
        // check the settings below would be written although the base had not finished its
        // preparation.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Accepting the line dialog saves these two values and the next dialog proposes them.
        // Emptied here, a choice made in one test cannot appear preselected in another.
        grabo_ini(QString(), QStringLiteral("DEFECTO"), QStringLiteral("TIPO_TRANSP"), QString());
        grabo_ini(QString(), QStringLiteral("DEFECTO"), QStringLiteral("RECINTO"), QString());
        // Tests that need the place window set their own function. Starting from null keeps each
        // test independent of the one before.
        abridores().elijo_lugar = nullptr;
    }
    void TearDown() override
    {
        // One test stores a lambda that captures its fixture, so it must be gone before the
        // fixture is destroyed or it would hold a dangling pointer.
        abridores().elijo_lugar = nullptr;
        PruebaGenerarDs::TearDown();
    }

    // Registers a good reply for the default manifest, changing only line and premises. The XML is
    // produced during the call, so the caller may alter and reuse r afterwards. Tests that loop
    // over cases register the same key again and depend on the newer reply taking the place of the
    // older.
    void contesto(const QString& lin, const RespuestaManifiesto& r, const QString& recinto = QStringLiteral("0012"))
    {
        servicios.respuesta(pedido(QStringLiteral("2024001"), recinto, QStringLiteral("20240315"), QStringLiteral("BL77"),
                                   lin, QStringLiteral("1")),
                            200, r.xml());
    }
    // The constructor hands the item to the tree, which then owns it. The row goes in without the
    // dialog, so its values skip the dialog's checks, and a bad date can be listed on purpose.
    static void agrego(Tds_GenerarManif& v, const QStringList& textos) { new QTreeWidgetItem(v.lista, textos); }
    // Callers look at errores() and the declaration on the very next line, so they depend on the
    // click returning only when the whole run is over.
    static void genero(Tds_GenerarManif& v) { QTest::mouseClick(v.generar, Qt::LeftButton); }
    static __ds_linea* linea(int i) { return c().lineas->GetItem(i); }
    // Takes the first association without looking at the count, so both the line and its
    // association must already exist.
    static __ds_asociacion* asoc(int i) { return linea(i)->asociaciones->GetItem(0); }
    // The numbers come back in stored order and with any repeats, so comparing the list checks
    // sequence and duplicates as well as content.
    static QStringList contenedores_asoc(int i)
    {
        QStringList r;
        for (int k = 0; k < asoc(i)->contenedores->Count(); ++k)
            r << asoc(i)->contenedores->GetItem(k)->numero;
        return r;
    }
};

TEST_P(GenerarManif, SaldoYPesoProporcionalEnLineaYAsociacion)
{
    // The untouched reply is the good case that the failure tests start from. Its balance is what
    // matters here: 15 packages remain, whereas setting CGLinBulUsa to 20 leaves none.
    contesto(QStringLiteral("1"), RespuestaManifiesto{});
    Tds_GenerarManif v(c());
    muestro(v);
    agrego(v, fila());
    genero(v);
    // Stops here with the messages in the output, because the checks further down dereference the
    // first line and would follow a bad pointer if the row had failed.
    ASSERT_TRUE(v.errores().isEmpty()) << v.errores().join(QLatin1Char('\n')).toStdString();
    // A run without errors closes the window as accepted. With an error it stays open, as the
    // failure tests check.
    EXPECT_EQ(v.result(), QDialog::Accepted);
    const QJsonObject p = servicios.ultima_peticion();
    EXPECT_EQ(p[QStringLiteral("camino")].toString(), kServicio);
    // The request carries converted values, not the listed texts: 15/03/2024 travels as 20240315,
    // MARITIMO as 1, and TERMINAL CUENCA as its code 12 padded to four digits, 0012.
    const QJsonObject q = p[QStringLiteral("consulta")].toObject();
    EXPECT_EQ(q[QStringLiteral("Num_Manif")].toString(), QStringLiteral("2024001"));
    EXPECT_EQ(q[QStringLiteral("Recinto")].toString(), QStringLiteral("0012"));
    EXPECT_EQ(q[QStringLiteral("Arribo")].toString(), QStringLiteral("20240315"));
    EXPECT_EQ(q[QStringLiteral("Conoc")].toString(), QStringLiteral("BL77"));
    EXPECT_EQ(q[QStringLiteral("Lin")].toString(), QStringLiteral("1"));
    EXPECT_EQ(q[QStringLiteral("Tipo_Manif")].toString(), QStringLiteral("1"));

    ASSERT_EQ(c().lineas->Count(), 1);
    const __ds_linea* l = linea(0);
    // Line and association must both show the remaining 15 packages and their 300 of weight. The
    // same figures are checked again on the association below.
    EXPECT_DOUBLE_EQ(l->CntBul, 15);
    EXPECT_DOUBLE_EQ(l->PesBru, 300);
    EXPECT_EQ(l->Marcas, QStringLiteral("S/M - S/N"));
    EXPECT_EQ(l->Descripcion, QStringLiteral("REPUESTOS DE MAQUINARIA"));
    EXPECT_EQ(l->TpoBul, QStringLiteral("PK"));
    EXPECT_EQ(l->PuerEmb, QStringLiteral("BR SSZ"));
    EXPECT_EQ(l->TipoReg, QStringLiteral("A"));
    ASSERT_EQ(l->asociaciones->Count(), 1);
    const __ds_asociacion* a = asoc(0);
    EXPECT_EQ(a->tipo, 0);
    EXPECT_DOUBLE_EQ(a->cant_bultos, 15);
    EXPECT_DOUBLE_EQ(a->bruto, 300);
    EXPECT_EQ(a->numero_manif, QStringLiteral("2024001"));
    // The padding belongs to the request alone: 0012 was asked for, but the association keeps 12.
    EXPECT_EQ(a->cod_recinto, QStringLiteral("12"));
    EXPECT_EQ(a->arribo, QStringLiteral("20240315"));
    // The comparison is exact, so the space after the number is part of the expected value. The
    // depot code below is likewise one space and not an empty text.
    EXPECT_EQ(a->numero_conoc, QStringLiteral("BL77 "));
    EXPECT_EQ(a->numero_linea, 1);
    EXPECT_EQ(a->tipo_transporte, 1);
    EXPECT_EQ(a->cod_depo, QStringLiteral(" "));
    EXPECT_EQ(a->tipo_reg, QStringLiteral("A"));
    // Header fields are filled from the rows too. With TERMINAL CUENCA the customs code is 1, and
    // the test with two premises ends with 14.
    EXPECT_EQ(c().TpoTmt, QStringLiteral("T"));
    EXPECT_EQ(c().CodAdu, 1);
}

TEST_P(GenerarManif, CadaFallaDeLaRespuestaEsUnaFilaDeErrorSinLinea)
{
    struct Caso {
        const char* nombre;
        std::function<void(RespuestaManifiesto&)> cambio;
        const char* fin;
    };
    // Each case starts from a good reply and changes one thing, and "-" makes an element count as
    // missing. States are recognised in lower case and with spaces around them, as " anu " shows.
    // A missing CGDestFMer is an error here because the default row has no destination. In the
    // last case the line names only the complete container, yet the nameless one still fails the
    // row.
    const QList<Caso> casos{
        {"sin manifiesto", [](RespuestaManifiesto& r) { r.fila_manifiesto = false; }, ", No existe."},
        {"manifiesto anulado", [](RespuestaManifiesto& r) { r.v["CGMICEst"] = " anu "; }, ",Manifiesto esta ANULADO."},
        {"sin conocimiento", [](RespuestaManifiesto& r) { r.conocimiento = false; }, ", Conocimiento No existe."},
        {"conocimiento anulado", [](RespuestaManifiesto& r) { r.v["CGConEst"] = "ANU"; }, ", Conocimiento esta ANULADO."},
        {"sin linea", [](RespuestaManifiesto& r) { r.linea = false; }, ", Linea No existe."},
        {"sin saldo", [](RespuestaManifiesto& r) { r.v["CGLinBulUsa"] = "20"; }, ", No tiene saldo."},
        {"linea anulada", [](RespuestaManifiesto& r) { r.v["CGLinEst"] = "anu"; }, ", Linea esta ANULADA."},
        {"sin CGLinTotBul", [](RespuestaManifiesto& r) { r.v["CGLinTotBul"] = "-"; }, ", Error en XML: falta CGLinTotBul."},
        {"sin CGDesc", [](RespuestaManifiesto& r) { r.v["CGDesc"] = "-"; }, ", Error en XML: falta CGDesc."},
        {"sin CGPtoEmbar", [](RespuestaManifiesto& r) { r.v["CGPtoEmbar"] = "-"; }, ", Error en XML: falta CGPtoEmbar."},
        {"sin CGTpoTrans", [](RespuestaManifiesto& r) { r.v["CGTpoTrans"] = "-"; }, ", Error en XML: falta CGTpoTrans."},
        {"sin RGDepId", [](RespuestaManifiesto& r) { r.v["RGDepId"] = "-"; }, ", Error en XML: falta RGDepId."},
        {"RGDepId no entero", [](RespuestaManifiesto& r) { r.v["RGDepId"] = "DOCE"; },
         ", Error en XML: RGDepId no es un numero entero (DOCE)."},
        {"CGLinTotBul no numero", [](RespuestaManifiesto& r) { r.v["CGLinTotBul"] = "veinte"; },
         ", Error en XML: CGLinTotBul no es un numero (veinte)."},
        {"sin CGDestFMer y sin destino en la fila", [](RespuestaManifiesto& r) { r.v["CGDestFMer"] = "-"; },
         ", Error en XML: falta CGDestFMer."},
        {"contenedor sin numero",
         [](RespuestaManifiesto& r) { r.contenedores = {{"TCLU1234567", "40"}, {"-", "20"}}; r.contenedores_linea = {"TCLU1234567"}; },
         ", Error en XML: falta CGNroConte."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        RespuestaManifiesto r;
        k.cambio(r);
        contesto(QStringLiteral("1"), r);
        // The window is new in each case but the declaration is shared, so a line left behind by
        // one case would show up in the counts of the next.
        Tds_GenerarManif v(c());
        muestro(v);
        agrego(v, fila());
        genero(v);
        // The whole list is compared, so the row must give exactly one message, with the offending
        // value in brackets where there is one, as in "(DOCE)".
        EXPECT_EQ(v.errores(), QStringList{kP + QString::fromUtf8(k.fin)});
        EXPECT_EQ(c().lineas->Count(), 0);
        // In the last case the first container is complete, and not even that one may remain once
        // its row has failed.
        EXPECT_EQ(c().contenedores->Count(), 0);
        // The window must be ready for another attempt: still open, its button enabled again and
        // the progress bar hidden.
        EXPECT_TRUE(v.isVisible());
        EXPECT_TRUE(v.generar->isEnabled());
        EXPECT_FALSE(v.barra->isVisible());
    }
}

TEST_P(GenerarManif, RespuestasQueNoSonXmlNiLlegan)
{
    struct Caso {
        const char* nombre;
        // Receives the window because one case changes a setting of its HTTP client. It runs after
        // the window is shown and before the click.
        std::function<void(Tds_GenerarManif&)> preparo;
        // When given, this is the complete text after the row's prefix. Null stands for a
        // connection failure, where "Error de Conexion: " comes before the prefix and only the
        // start is compared.
        const char* empieza;
    };
    // Same key that contesto() would build for the default row. It is spelled out because
    // contesto() can only answer 200 with a well-formed reply.
    const QString clave = pedido(QStringLiteral("2024001"), QStringLiteral("0012"), QStringLiteral("20240315"),
                                 QStringLiteral("BL77"), QStringLiteral("1"), QStringLiteral("1"));
    // The two HTML bodies take different paths: the first leaves its html element open and fails
    // as XML, while the second is well formed and has to be recognised as a page. The last case
    // changes the service address and nothing in the loop puts it back, so a case placed after it
    // would no longer reach the server.
    const QList<Caso> casos{
        {"html", [&](Tds_GenerarManif&) { servicios.respuesta(clave, 200, "<html><body>Mantenimiento</body>"); },
         ", Error en XML: la respuesta no es XML."},
        {"pagina html", [&](Tds_GenerarManif&) { servicios.respuesta(clave, 200, "<html><body><p>Mantenimiento</p></body></html>"); },
         ", Error en XML: la respuesta es una pagina HTML."},
        {"vacia", [&](Tds_GenerarManif&) { servicios.respuesta(clave, 200, ""); },
         ", Error en XML: la respuesta no es XML."},
        {"declarada en EBCDIC",
         [&](Tds_GenerarManif&) {
             // The bytes themselves are plain ASCII. The declared encoding alone causes the
             // refusal, and the message names it.
             servicios.respuesta(clave, 200, "<?xml version=\"1.0\" encoding=\"IBM037\"?><CONOC/>");
         },
         ", Error en XML: El documento XML declara la codificación IBM037, que no se acepta (se aceptan UTF-8, UTF-16, "
         "ISO-8859-1, Windows-1252 y ASCII)."},
        {"500", [&](Tds_GenerarManif&) { servicios.respuesta(clave, 500, "<CONOC/>"); }, nullptr},
        {"colgado",
         [&](Tds_GenerarManif& v) {
             servicios.colgar(clave);
             // Shortens the client's wait for data, so the unanswered request ends quickly instead
             // of holding up the test for the normal limit.
             v.pag->TiempoSinDatos = 1;
         },
         nullptr},
        {"puerto cerrado",
         [&](Tds_GenerarManif&) {
             // The window already exists when this is saved, so the case also requires the address
             // to be read when generating and not when the window is built.
             grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"),
                                  QStringLiteral("127.0.0.1:") + QString::number(puerto_cerrado()));
         },
         nullptr},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Tds_GenerarManif v(c());
        muestro(v);
        k.preparo(v);
        agrego(v, fila());
        genero(v);
        // Stops before at(0), which needs an element to be there.
        ASSERT_EQ(v.errores().size(), 1);
        if (k.empieza)
            EXPECT_EQ(v.errores().at(0), kP + QString::fromUtf8(k.empieza));
        else
            EXPECT_TRUE(v.errores().at(0).startsWith(QStringLiteral("Error de Conexion: ") + kP))
                << v.errores().at(0).toStdString();
        EXPECT_EQ(c().lineas->Count(), 0);
        EXPECT_TRUE(v.isVisible());
        EXPECT_TRUE(v.generar->isEnabled());
    }
}

TEST_P(GenerarManif, UnaFilaQueFallaNoDetieneALasOtras)
{
    RespuestaManifiesto buena;
    contesto(QStringLiteral("1"), buena);
    buena.v["CGNroLin"] = "3";
    contesto(QStringLiteral("3"), buena);
    // The middle row is the one that fails, so there is one row before it to keep and one after it
    // that must still be requested.
    servicios.respuesta(pedido(QStringLiteral("2024001"), QStringLiteral("0012"), QStringLiteral("20240315"),
                               QStringLiteral("BL77"), QStringLiteral("2"), QStringLiteral("1")),
                        500, "error");
    Tds_GenerarManif v(c());
    muestro(v);
    agrego(v, fila(QStringLiteral("1")));
    agrego(v, fila(QStringLiteral("2")));
    agrego(v, fila(QStringLiteral("3")));
    genero(v);
    ASSERT_EQ(v.errores().size(), 1);
    EXPECT_TRUE(v.errores().at(0).startsWith(
        QStringLiteral("Error de Conexion: Manifiesto: 2024001 Arribo: 15/03/2024 Conoc: BL77 Linea: 2")))
        << v.errores().at(0).toStdString();
    ASSERT_EQ(c().lineas->Count(), 2);
    EXPECT_EQ(asoc(0)->numero_linea, 1);
    EXPECT_EQ(asoc(1)->numero_linea, 3);
    // One failed row is enough to keep the window open, even though two lines were created.
    EXPECT_TRUE(v.isVisible());

    // a second run starts again from an empty declaration
    genero(v);
    // Both results are reset and not added to: still one error and two lines, where keeping the
    // first run would give two and four.
    EXPECT_EQ(v.errores().size(), 1);
    EXPECT_EQ(c().lineas->Count(), 2);
}

TEST_P(GenerarManif, CadaCorridaEmpiezaDeUnaDeclaracionVacia)
{
    contesto(QStringLiteral("1"), RespuestaManifiesto{});
    // Contents from before the run, one line and one container, which must survive a click with
    // nothing listed and disappear on a real run.
    c().lineas->Add()->Descripcion = QStringLiteral("DE ANTES");
    c().contenedores->Add()->Numero = QStringLiteral("VIEJO0000001");
    Tds_GenerarManif v(c());
    muestro(v);
    genero(v); // nothing listed: nothing happens
    // The old line is still there, so the declaration is emptied only when there are rows to
    // process.
    EXPECT_EQ(c().lineas->Count(), 1);
    agrego(v, fila());
    genero(v);
    ASSERT_EQ(c().lineas->Count(), 1);
    EXPECT_EQ(linea(0)->Descripcion, QStringLiteral("REPUESTOS DE MAQUINARIA"));
    // The default reply brings no containers, so zero means that the old one was removed.
    EXPECT_EQ(c().contenedores->Count(), 0);
}

TEST_P(GenerarManif, ElDestinoDeLaFilaGanaAlDeLaRespuesta)
{
    struct Caso {
        const char* destino_fila;
        const char* destino;
    };
    // The first case has a destination in the row and keeps it, UY MVD. The second leaves it empty
    // and takes AR BUE from the reply. The port of loading is BR SSZ in both, since the row has no
    // column for it.
    for (const Caso& k : {Caso{"UY MVD", "UY MVD"}, Caso{"", "AR BUE"}}) {
        SCOPED_TRACE(k.destino_fila);
        contesto(QStringLiteral("1"), RespuestaManifiesto{});
        Tds_GenerarManif v(c());
        muestro(v);
        agrego(v, fila(QStringLiteral("1"), QStringLiteral("TERMINAL CUENCA"), QString::fromUtf8(k.destino_fila)));
        genero(v);
        ASSERT_EQ(c().lineas->Count(), 1);
        EXPECT_EQ(linea(0)->PuerDestino, QString::fromUtf8(k.destino));
        EXPECT_EQ(linea(0)->PuerEmb, QStringLiteral("BR SSZ"));
    }
    // The reply's ports must be in the place table exactly once, although BR SSZ came in both
    // runs.
    EXPECT_EQ(entero("select count(*) from REF_LUGAR where codigo='AR BUE'"), 1);
    EXPECT_EQ(entero("select count(*) from REF_LUGAR where codigo='BR SSZ'"), 1);
}

TEST_P(GenerarManif, SinDescargaSeTomaElPuertoDelRecintoDeLaPropiaFila)
{
    // the first row of a run too: its port is that of its own premises
    contesto(QStringLiteral("1"), RespuestaManifiesto{});
    // The premises code has two forms: the reply carries 140, while the request for the same row
    // asks for 0140.
    RespuestaManifiesto palmira;
    palmira.v["RGDepId"] = "140";
    contesto(QStringLiteral("2"), palmira, QStringLiteral("0140"));
    Tds_GenerarManif v(c());
    muestro(v);
    agrego(v, fila(QStringLiteral("1"), QStringLiteral("TERMINAL CUENCA")));
    agrego(v, fila(QStringLiteral("2"), QStringLiteral("PUERTO PALMIRA")));
    genero(v);
    ASSERT_TRUE(v.errores().isEmpty()) << v.errores().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(c().lineas->Count(), 2);
    // Neither row lists a discharge port, so each takes the one of its own premises: UY MVD for
    // TERMINAL CUENCA and UY NVP for PUERTO PALMIRA. A port carried over from the other row would
    // make one of these fail.
    EXPECT_EQ(linea(0)->PuerDescarga, QStringLiteral("UY MVD"));
    EXPECT_EQ(linea(1)->PuerDescarga, QStringLiteral("UY NVP"));
    // The declaration holds a single customs code, and with rows from two premises it ends with
    // that of the second.
    EXPECT_EQ(c().CodAdu, 14);
}

TEST_P(GenerarManif, UnConsignatarioNuevoSeGuardaComoCliente)
{
    // Five characters over the 30 that are kept. The cut falls inside a word and leaves
    // "IMPORTADORA DEL RIO DE LA PLAT", which has no space at the end to trim.
    const QString largo = QStringLiteral("IMPORTADORA DEL RIO DE LA PLATA SAS"); // 35
    ASSERT_EQ(largo.size(), 35);
    RespuestaManifiesto con_nombre;
    con_nombre.v["CGConConsig"] = "211003420017";
    con_nombre.v["CGRSocConsig"] = largo;
    contesto(QStringLiteral("1"), con_nombre);
    // This consignee has a number but no name. The line is still created, with an empty name, and
    // no client is saved.
    RespuestaManifiesto sin_nombre;
    sin_nombre.v["CGConConsig"] = "219999990011";
    contesto(QStringLiteral("2"), sin_nombre);
    Tds_GenerarManif v(c());
    muestro(v);
    agrego(v, fila(QStringLiteral("1")));
    agrego(v, fila(QStringLiteral("2")));
    genero(v);
    ASSERT_TRUE(v.errores().isEmpty()) << v.errores().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(c().lineas->Count(), 2);
    EXPECT_EQ(linea(0)->NbCons, largo.left(30).trimmed());
    EXPECT_EQ(linea(0)->NDCons, QStringLiteral("211003420017"));
    EXPECT_EQ(linea(0)->DTDCons, 4);
    // The client is stored under number and document type together, with the same shortened name
    // that the line shows.
    EXPECT_EQ(valor("select nombre from CLIENTES where numero='211003420017' and tipodoc=4"), largo.left(30).trimmed());
    EXPECT_EQ(linea(1)->NbCons, QString());
    EXPECT_EQ(entero("select count(*) from CLIENTES where numero='219999990011'"), 0);
}

TEST_P(GenerarManif, DosLineasDeUnManifiestoNoRepitenSusContenedores)
{
    RespuestaManifiesto r;
    r.contenedores = {{"TCLU1234567", "40", "P1", "P2"}, {"MSKU7654321", "20", "P3", ""}};
    r.contenedores_linea = {"TCLU1234567", "TCLU1234567", "NOESTA00001"};
    contesto(QStringLiteral("1"), r);
    r.v["CGNroLin"] = "2";
    r.contenedores_linea = {"MSKU7654321", "TCLU1234567"};
    contesto(QStringLiteral("2"), r);
    Tds_GenerarManif v(c());
    muestro(v);
    agrego(v, fila(QStringLiteral("1")));
    agrego(v, fila(QStringLiteral("2")));
    genero(v);
    ASSERT_TRUE(v.errores().isEmpty()) << v.errores().join(QLatin1Char('\n')).toStdString();
    // Over both lines TCLU1234567 is named three times and MSKU7654321 once, yet the declaration
    // holds each once. NOESTA00001 adds nothing and causes no error.
    ASSERT_EQ(c().contenedores->Count(), 2);
    const __ds_contenedor* k = c().contenedores->doy_item(QStringLiteral("TCLU1234567"));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->Tamano, QStringLiteral("40"));
    EXPECT_EQ(k->precintos->Count(), 2);
    // The second seal of this container is an empty text and is not counted, so one remains.
    EXPECT_EQ(c().contenedores->doy_item(QStringLiteral("MSKU7654321"))->precintos->Count(), 1);
    // The repeat and the unknown number are dropped here. The second line lists both containers in
    // its own order, not the manifest's.
    EXPECT_EQ(contenedores_asoc(0), QStringList{QStringLiteral("TCLU1234567")});
    EXPECT_EQ(contenedores_asoc(1), (QStringList{QStringLiteral("MSKU7654321"), QStringLiteral("TCLU1234567")}));
}

TEST_P(GenerarManif, UnaFechaListadaQueNoEsFechaNoSePide)
{
    Tds_GenerarManif v(c());
    muestro(v);
    QStringList f = fila();
    // The text has the right form, but February has no day 31, so it is the calendar and not the
    // pattern that must reject it.
    f[2] = QStringLiteral("31/02/2024");
    agrego(v, f);
    genero(v);
    EXPECT_EQ(v.errores(), QStringList{QStringLiteral("Manifiesto: 2024001 Arribo: 31/02/2024 Conoc: BL77 Linea: 1, "
                                                      "Fecha de arribo invalida.")});
    // The date is checked before anything is sent: the server saw no request at all, and no reply
    // was prepared for one.
    EXPECT_TRUE(servicios.peticiones().isEmpty());
    EXPECT_EQ(c().lineas->Count(), 0);
}

TEST_P(GenerarManif, PegarLeeTabuladoresBarrasYComillas)
{
    // Pasted columns start with manifest and then type code, the reverse of the list. Codes become
    // names: 1 and 4 are MARITIMO and TERRESTRE, 12 and 81 are TERMINAL CUENCA and DEPOSITO SUR.
    // Quotes protect the bar in "2024|002". The blank line is skipped, the row without a type is
    // dropped, and the unknown premises 999 leave an empty depot in a row that is kept.
    QApplication::clipboard()->setText(QStringLiteral(
        "2024001\t1\t15/03/2024\tBL77\t1\t12\tUY MVD\tUY NVP\r\n"
        "  \r\n"
        "\"2024|002\"|4|16/03/2024|C9|2|81\n"
        "2024003\t\t15/03/2024\tBL1\t1\t12\n"
        "2024004\t1\t15/03/2024\tBL2\t1\t999\t\"AR BUE\"\n"));
    Tds_GenerarManif v(c());
    muestro(v);
    v.Pegar1Click();
    ASSERT_EQ(v.lista->topLevelItemCount(), 3);
    // Reads all eight columns, so columns missing from the pasted text are checked to be empty.
    auto textos = [&](int i) {
        QStringList r;
        for (int k = 0; k < 8; ++k)
            r << v.lista->topLevelItem(i)->text(k);
        return r;
    };
    EXPECT_EQ(textos(0), (QStringList{"MARITIMO", "2024001", "15/03/2024", "BL77", "1", "TERMINAL CUENCA", "UY MVD",
                                      "UY NVP"}));
    EXPECT_EQ(textos(1), (QStringList{"TERRESTRE", "2024|002", "16/03/2024", "C9", "2", "DEPOSITO SUR", "", ""}));
    EXPECT_EQ(textos(2), (QStringList{"MARITIMO", "2024004", "15/03/2024", "BL2", "1", "", "AR BUE", ""}));
    EXPECT_TRUE(Mensajes::textos().isEmpty());

    // the paste chooses no row: "Modificar" and "Eliminar" wait for the user's choice
    EXPECT_EQ(fila_elegida(v.lista), nullptr);
    {
        // Lives only inside these braces, so the rule that no line dialog may open covers this one
        // call.
        NingunaVentana ninguna(QStringLiteral("ds_frmGNManif"));
        v.Modificar1Click();
    }
    v.Eliminar1Click();
    EXPECT_EQ(v.lista->topLevelItemCount(), 3);
    // one chosen and deleted leaves none chosen in its place
    clic_fila(v.lista, v.lista->topLevelItem(1));
    v.Eliminar1Click();
    EXPECT_EQ(textos_columna(v.lista, 1), QStringList({"2024001", "2024004"}));
    EXPECT_EQ(fila_elegida(v.lista), nullptr);
    // A Qt tree normally moves its current row to a neighbour when one is removed. If that were
    // kept, this second call would delete a row that nobody chose.
    v.Eliminar1Click();
    EXPECT_EQ(v.lista->topLevelItemCount(), 2);
}

TEST_P(GenerarManif, AgregarYModificarPorElDialogo)
{
    Tds_GenerarManif v(c());
    muestro(v);
    {
        // The responder has to exist before Agregar1Click(), because that call does not return
        // until the dialog is closed. The lambda fills in the dialog while it is open and closes
        // it with the accept button.
        RespondoVentana r(QStringLiteral("ds_frmGNManif"), [](QDialog* w) {
            auto* d = static_cast<Tds_frmGNManif*>(w);
            EXPECT_TRUE(d->nro_conoc->text().isEmpty());
            d->tipo_trans->setCurrentIndex(d->tipo_trans->findText(QStringLiteral("MARITIMO")));
            d->nro_manif->setText(QStringLiteral("2024001"));
            d->fecha->setText(QStringLiteral("15/03/2024"));
            QTest::keyClicks(d->nro_conoc, QStringLiteral("bl77")); // typed: upper case
            d->linea->setText(QStringLiteral("1"));
            d->dep_entr->setCurrentIndex(d->dep_entr->findText(QStringLiteral("TERMINAL CUENCA")));
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        });
        v.Agregar1Click();
    }
    ASSERT_EQ(v.lista->topLevelItemCount(), 1);
    QTreeWidgetItem* f = v.lista->topLevelItem(0);
    EXPECT_EQ(f->text(0), QStringLiteral("MARITIMO"));
    EXPECT_EQ(f->text(2), QStringLiteral("15/03/2024"));
    EXPECT_EQ(f->text(3), QStringLiteral("BL77"));
    EXPECT_EQ(f->text(5), QStringLiteral("TERMINAL CUENCA"));
    // Writes the discharge straight into the row, so that the next dialog starts from a row which
    // already has one.
    f->setText(7, QStringLiteral("UY NVP"));
    clic_fila(v.lista, f);
    {
        RespondoVentana r(QStringLiteral("ds_frmGNManif"), [](QDialog* w) {
            auto* d = static_cast<Tds_frmGNManif*>(w);
            EXPECT_EQ(d->nro_manif->text(), QStringLiteral("2024001"));
            EXPECT_EQ(d->linea->text(), QStringLiteral("1"));
            EXPECT_EQ(d->dep_entr->currentText(), QStringLiteral("TERMINAL CUENCA"));
            d->linea->setText(QStringLiteral("7"));
            // Removes every entry and the text with it, so the dialog is accepted with no
            // discharge at all.
            d->descarga->clear();
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        });
        v.Modificar1Click();
    }
    EXPECT_EQ(f->text(4), QStringLiteral("7"));
    // A discharge left empty in the dialog does not erase the row's value. Only the line number
    // changed, from 1 to 7.
    EXPECT_EQ(f->text(7), QStringLiteral("UY NVP"));
    // The row is still the chosen one after being modified, so no new click is needed. Its item is
    // destroyed here and f must not be used afterwards.
    v.Eliminar1Click();
    EXPECT_EQ(v.lista->topLevelItemCount(), 0);
}

// Takes over the cleared settings and the place window reset of GenerarManif. Its tests drive the
// dialog directly, without the window that owns the list.
class DialogoManif : public GenerarManif {
protected:
    // Gives a valid value to each field that accepting requires. Destination and discharge stay
    // empty because they are optional.
    static void completo(Tds_frmGNManif& d)
    {
        d.tipo_trans->setCurrentIndex(d.tipo_trans->findText(QStringLiteral("MARITIMO")));
        d.nro_manif->setText(QStringLiteral("2024001"));
        d.fecha->setText(QStringLiteral("15/03/2024"));
        d.nro_conoc->setText(QStringLiteral("BL77"));
        d.linea->setText(QStringLiteral("1"));
        d.dep_entr->setCurrentIndex(d.dep_entr->findText(QStringLiteral("DEPOSITO SUR")));
    }
};

TEST_P(DialogoManif, AceptarRevisaEnOrden)
{
    Tds_frmGNManif d;
    muestro(d);
    completo(d);
    struct Caso {
        std::function<void()> preparo;
        const char* texto;
        QWidget* foco;
    };
    // The cases build on each other: each one mends the field broken by the previous case and then
    // breaks its own, so there is one bad field per click and the order cannot be changed. A line
    // number of 0 and one that is not a number get the same message.
    const QList<Caso> casos{
        {[&] { d.nro_manif->clear(); }, "Debe indicar numero de Manifiesto", d.nro_manif},
        {[&] { d.nro_manif->setText(QStringLiteral("2024001")); d.tipo_trans->setCurrentIndex(-1); },
         "Debe seleccionar tipo de transporte", d.tipo_trans},
        {[&] { d.tipo_trans->setCurrentIndex(d.tipo_trans->findText(QStringLiteral("MARITIMO"))); d.fecha->setText(QStringLiteral("30/02/2024")); },
         "Fecha de Manifiesto invalida", d.fecha},
        {[&] { d.fecha->setText(QStringLiteral("15/03/2024")); d.nro_conoc->clear(); },
         "Debe indicar numero de Conocimiento", d.nro_conoc},
        {[&] { d.nro_conoc->setText(QStringLiteral("BL77")); d.linea->setText(QStringLiteral("0")); },
         "Debe indicar numero de Linea", d.linea},
        {[&] { d.linea->setText(QStringLiteral("x")); }, "Debe indicar numero de Linea", d.linea},
        {[&] { d.linea->setText(QStringLiteral("2")); d.dep_entr->setCurrentIndex(-1); },
         "Debe indicar el codigo de Deposito", d.dep_entr},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        // Forgets the messages of the previous click, so the exact comparison below sees only
        // those of this case.
        Mensajes::limpio();
        k.preparo();
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(k.texto)});
        EXPECT_TRUE(d.isVisible());
        // A refusal also takes the keyboard to the field that has to be corrected.
        EXPECT_EQ(QApplication::focusWidget(), k.foco);
    }
    // SetUp left this setting empty and the refused attempts have not filled it: the defaults are
    // saved only on acceptance.
    EXPECT_EQ(leo_ini(QString(), QStringLiteral("DEFECTO"), QStringLiteral("RECINTO")), QString());
    d.dep_entr->setCurrentIndex(d.dep_entr->findText(QStringLiteral("AEROPUERTO")));
    d.tipo_trans->setCurrentIndex(d.tipo_trans->findText(QStringLiteral("TERRESTRE")));
    Mensajes::limpio();
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // the next dialog proposes what was accepted
    Tds_frmGNManif otro;
    EXPECT_EQ(otro.tipo_trans->currentText(), QStringLiteral("TERRESTRE"));
    EXPECT_EQ(otro.dep_entr->currentText(), QStringLiteral("AEROPUERTO"));
    // The date is not remembered: 15/03/2024 was accepted, yet the new dialog opens with 1 January
    // of this year, even though TERRESTRE is proposed.
    EXPECT_EQ(otro.fecha->text(), QStringLiteral("01/01/") + QString::number(QDate::currentDate().year()));
}

TEST_P(DialogoManif, ListasOrdenadasYFechaSegunElTransporte)
{
    Tds_frmGNManif d;
    muestro(d);
    QStringList depositos;
    for (int i = 0; i < d.dep_entr->count(); ++i)
        depositos << d.dep_entr->itemText(i);
    QStringList ordenados = depositos;
    ordenados.sort();
    EXPECT_EQ(depositos, ordenados);
    EXPECT_TRUE(depositos.contains(QStringLiteral("PUERTO PALMIRA"))); // every office's premises
    EXPECT_TRUE(depositos.contains(QStringLiteral("TERMINAL CUENCA")));
    // With the saved transport type cleared by SetUp, the dialog opens with none chosen.
    EXPECT_EQ(d.tipo_trans->currentIndex(), -1);
    d.tipo_trans->setFocus();
    const int terrestre = d.tipo_trans->findText(QStringLiteral("TERRESTRE"));
    d.tipo_trans->setCurrentIndex(terrestre);
    // Qt sends activated only when a user picks an entry, not from setCurrentIndex(), so the
    // signal is emitted by hand. The index is set first, so that a handler reading the combo box
    // finds the new choice.
    emit d.tipo_trans->activated(terrestre);
    // Choosing TERRESTRE proposes today, and choosing MARITIMO goes back to 1 January, replacing
    // the date already there.
    EXPECT_EQ(d.fecha->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    const int maritimo = d.tipo_trans->findText(QStringLiteral("MARITIMO"));
    d.tipo_trans->setCurrentIndex(maritimo);
    emit d.tipo_trans->activated(maritimo);
    EXPECT_EQ(d.fecha->text(), QStringLiteral("01/01/") + QString::number(QDate::currentDate().year()));
}

TEST_P(DialogoManif, NuevoLugarRecargaLaListaYLoElige)
{
    // Stands in for the place window: it adds the place to the table and returns its code. It is
    // set before the dialog is built because the place buttons are enabled only when this function
    // exists.
    abridores().elijo_lugar = [this](QWidget*, const QString&) {
        ejecuto("insert into REF_LUGAR (codigo,lugar,nombre) values ('CL VAP','CL VAP','VALPARAISO')");
        return QStringLiteral("CL VAP");
    };
    Tds_frmGNManif d;
    muestro(d);
    ASSERT_TRUE(d.SpeedButton2->isEnabled());
    EXPECT_EQ(d.SpeedButton2->toolTip(), QStringLiteral("Nuevo"));
    QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
    // The place was not in the table when the dialog opened, so it can be chosen only if the list
    // was read again.
    EXPECT_EQ(d.descarga->currentText(), QStringLiteral("CL VAP"));
    // Only the list beside the pressed button gets the new place. The destination stays without a
    // choice.
    EXPECT_EQ(d.destino->currentIndex(), -1);
}

TEST_P(DialogoManif, TecladoTabEnterYEscape)
{
    // the place window is there, so its buttons are enabled
    abridores().elijo_lugar = [](QWidget*, const QString&) { return QString(); };
    Tds_frmGNManif d;
    muestro(d);
    d.tipo_trans->setFocus();
    QList<QWidget*> orden;
    // Notes the focused widget before each Tab, so eleven rounds record the starting field and the
    // ten stops after it.
    for (int i = 0; i < 11; ++i) {
        orden << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // the place buttons too: every button is reached from the keyboard
    EXPECT_EQ(orden, (QList<QWidget*>{d.tipo_trans, d.nro_manif, d.fecha, d.nro_conoc, d.linea, d.dep_entr, d.destino,
                                      d.SpeedButton1, d.descarga, d.SpeedButton2, d.BitBtn1}));
    completo(d);
    d.linea->setFocus();
    // Enter in an ordinary field accepts the whole dialog, without going to the button first.
    QTest::keyClick(d.linea, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());

    Tds_frmGNManif e;
    muestro(e);
    completo(e);
    e.nro_manif->setFocus();
    // what was typed is not lost to the key: Escape asks, and goes only when
    // the clerk throws it away
    Mensajes::limpio();
    // No answer is prepared for the question, so the dialog has to remain open after it.
    QTest::keyClick(e.nro_manif, Qt::Key_Escape);
    EXPECT_TRUE(e.isVisible());
    ASSERT_EQ(Mensajes::mostrados().size(), 1);
    EXPECT_EQ(Mensajes::mostrados().first().botones, QStringList({"Guardar", "Descartar", "Seguir editando"}));
    // Sets the answer for the next question, so it must come before the second Escape.
    Mensajes::proximo_boton("Descartar");
    QTest::keyClick(e.nro_manif, Qt::Key_Escape);
    EXPECT_EQ(e.result(), QDialog::Rejected);
    EXPECT_FALSE(e.isVisible());
    // The value saved when the first dialog was accepted is still there after the second one is
    // thrown away.
    EXPECT_EQ(leo_ini(QString(), QStringLiteral("DEFECTO"), QStringLiteral("TIPO_TRANSP")), QStringLiteral("MARITIMO"));
}

// Parameterised tests run only for a fixture that is instantiated, and a derived fixture does not
// inherit this. Each class therefore needs its own line.
KORVANDA_MOTORES(GenerarManif);
KORVANDA_MOTORES(DialogoManif);

} // namespace korvanda::prueba
