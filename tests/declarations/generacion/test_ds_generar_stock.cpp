// A declaration built from stock movements: the window with its list, its
// movement dialog and the run that asks a real HTTP server standing for the
// maker's stock-movement service, on both engines.

#include "Mensajes.h"
#include "abridores.h"
#include "ayuda_combos.h"
#include "cou_configuracion.h"
#include "ds_cabezal.h"
#include "ds_generar_comun.h"
#include "ds_generar_stock.h"
#include "ds_listas.h"
#include "HttpsClientX.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace korvanda::prueba {

namespace {

// Builds one CONTENEDOR element for an answer. NUMERO is wrapped in spaces, so tests expecting
// "MSCU1111111" also show that the value read is trimmed. The seals go in as ready-made markup:
// pass whole PRECINTO elements, or an empty string for none.
QString contenedor(const QString& numero, const QString& tipo, const QString& precintos, const QString& tara)
{
    return QStringLiteral("<CONTENEDOR><NUMERO> %1 </NUMERO><TIPO>%2</TIPO>%3<TARA>%4</TARA></CONTENEDOR>")
        .arg(numero, tipo, precintos, tara);
}

// The path under which an answer is scripted on the test server. It has to match the window's
// request character for character, so the parameter order and padding here follow the request that
// UnMovimientoDaSuLineaYSuAsociacion spells out in full.
QString ruta(int stock, int depo = 12, int ano = 2023)
{
    // The depot is padded with zeros to four digits while stock and year go as they are: ruta(345)
    // gives Depo=0012, Num_Mov=345, Ano_Mov=2023.
    return QStringLiteral("/ws/wsMovStock.exe?Depo=%1&Num_Mov=%2&Ano_Mov=%3")
        .arg(depo, 4, 10, QLatin1Char('0'))
        .arg(stock)
        .arg(ano);
}

// Feeds rows through the system clipboard, replacing whatever it held. Rows are separated by line
// breaks and fields by tabs, in the order depot code, stock, year, destination, unloading place.
void pego(Tds_formGenerar& v, const QString& texto)
{
    QGuiApplication::clipboard()->setText(texto);
    v.Pegar1Click();
}

// Reads one list row as its column texts, left to right. The row must exist, because topLevelItem
// returns null beyond the end; that is why callers assert the row count first.
QStringList fila(const QTreeWidget* lista, int i)
{
    QStringList r;
    for (int k = 0; k < lista->columnCount(); ++k)
        r << lista->topLevelItem(i)->text(k);
    return r;
}

// The place window stood in for by a function; the table gets back what it had.
class LugarDePrueba {
public:
    explicit LugarDePrueba(std::function<QString(QWidget*, const QString&)> f) : antes_(abridores().elijo_lugar)
    {
        abridores().elijo_lugar = std::move(f);
    }
    ~LugarDePrueba() { abridores().elijo_lugar = antes_; }

private:
    std::function<QString(QWidget*, const QString&)> antes_;
};

} // namespace

// Adds to the common fixture the countries and places that the expected ports and country codes
// below rely on. The tests share the declaration c() and the scripted server servicios, and each
// one runs once per engine.
class GenerarStock : public PruebaGenerarDs {
protected:
    void SetUp() override
    {
        // The base goes first because the statements below need the database it prepares.
        PruebaGenerarDs::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone, so it
        // has to be checked here before any SQL is run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Removing the three codes first makes the inserts work whether or not the rows were
        // already there. The tests count on 600 for PY and 858 for UY.
        ejecuto("delete from PAISES where codigo in (600, 858, 76)");
        ejecuto("insert into PAISES (codigo, nombre, codigo_pais) values (858, 'URUGUAY', 'UY')");
        ejecuto("insert into PAISES (codigo, nombre, codigo_pais) values (600, 'PARAGUAY', 'PY')");
        ejecuto("insert into PAISES (codigo, nombre, codigo_pais) values (76, 'BRASIL', 'BR')");
        // The table is emptied so that it holds exactly these three places. The dialog test
        // compares its whole list with them, and BR SSZ has to be absent for a run to be seen
        // adding it.
        ejecuto("delete from REF_LUGAR where 1=1");
        for (const char* l : {"UY MVD", "UY NVP", "PY ASU"})
            ejecuto(QStringLiteral("insert into REF_LUGAR (codigo, lugar, nombre) values ('%1', '%1', '%1')")
                        .arg(QLatin1String(l)));
        // The clipboard belongs to the process, not to the test, so text pasted by an earlier test
        // would still be there.
        QGuiApplication::clipboard()->clear();
    }
    // Scripts an answer for depot 12 and year 2023. The stock number here sets just the path; the
    // MOVIMIENTO inside the body is separate and has to be changed with con() when a test checks
    // the number that gets stored.
    void respondo(int stock, const RespuestaStock& m, int estado = 200) { servicios.respuesta(ruta(stock), estado, m.xml()); }
    int clientes() { return entero("select count(*) from CLIENTES"); }
    // An unchecked cast: it is valid only inside a responder waiting for "ds_nuevo_mov", where the
    // dialog received is a Tds_nuevo_mov.
    static Tds_nuevo_mov* dialogo(QDialog* d) { return static_cast<Tds_nuevo_mov*>(d); }
};

// ---------------------------------------------------------------- a run

TEST_P(GenerarStock, UnMovimientoDaSuLineaYSuAsociacion)
{
    // The answer brings its own places, which win over the pasted ones. DESCARGA becomes the
    // loading port and DESTINO_FINAL the destination, so the pasted UYMVD is not used, while the
    // pasted UY NVP remains as the unloading port.
    respondo(345, RespuestaStock().mas(QStringLiteral("<ORIGEN_DEST><DESCARGA>BR SSZ</DESCARGA>"
                                           "<DESTINO_FINAL>PY ASU</DESTINO_FINAL></ORIGEN_DEST>")));
    Tds_formGenerar v(c());
    muestro(v);
    // An office different from that of the depot is chosen on purpose; otherwise the check on
    // CodAdu at the end would pass even if the run never changed it.
    v.aduanas->setCurrentIndex(v.aduanas->findText(QStringLiteral("CARRASCO")));
    pego(v, QStringLiteral("12\t345\t2023\tUYMVD\tUY NVP"));
    // The click returns once the run is over, requests included, so the results can be checked
    // straight away.
    QTest::mouseClick(v.generar, Qt::LeftButton);

    EXPECT_EQ(v.errores(), QStringList());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_FALSE(v.isVisible());
    const QJsonObject p = servicios.ultima_peticion();
    EXPECT_EQ(p[QStringLiteral("metodo")].toString(), QStringLiteral("GET"));
    EXPECT_EQ(p[QStringLiteral("ruta")].toString(), QStringLiteral("/ws/wsMovStock.exe?Depo=0012&Num_Mov=345&Ano_Mov=2023"));

    ASSERT_EQ(c().lineas->Count(), 1);
    const __ds_linea* l = c().lineas->GetItem(0);
    EXPECT_EQ(l->CntBul, 6);
    EXPECT_DOUBLE_EQ(l->PesBru, 300);
    EXPECT_EQ(l->Marcas, QStringLiteral("S/M - S/N"));
    EXPECT_EQ(l->Descripcion, QStringLiteral("NEUMATICOS"));
    EXPECT_EQ(l->TpoBul, QStringLiteral("CT"));
    EXPECT_EQ(l->PuerEmb, QStringLiteral("BR SSZ"));
    EXPECT_EQ(l->PuerDestino, QStringLiteral("PY ASU"));
    EXPECT_EQ(l->PuerDescarga, QStringLiteral("UY NVP"));
    // The country comes from the first two letters of the destination: "PY ASU" gives PY, which
    // PAISES maps to 600.
    EXPECT_EQ(l->PaisDestino, 600);
    EXPECT_EQ(l->TipoReg, QStringLiteral("A"));
    EXPECT_EQ(l->estado, 0);
    ASSERT_EQ(l->asociaciones->Count(), 1);
    const __ds_asociacion* a = l->asociaciones->GetItem(0);
    EXPECT_EQ(a->tipo, 1);
    EXPECT_EQ(a->tipo_reg, QStringLiteral("A"));
    EXPECT_EQ(a->estado, 0);
    // The association keeps the code without padding, "12", although the request carried 0012.
    EXPECT_EQ(a->cod_depo, QStringLiteral("12"));
    EXPECT_EQ(a->nro_stock, 345);
    EXPECT_EQ(a->ano_mov, 2023);
    EXPECT_EQ(a->cant_bultos, 6);
    EXPECT_DOUBLE_EQ(a->bruto, 300);
    // the office of the movement's premises, not the one chosen
    EXPECT_EQ(c().CodAdu, 1);
    // the places of the answer are known from now on
    EXPECT_EQ(entero("select count(*) from REF_LUGAR where codigo='BR SSZ'"), 1);
}

// Calls proceso_xml directly, with no server and no visible window, to look at the fallback for
// ports alone. With office 14, destination "PY ASU" and no unloading place, the line loads at UY
// NVP, goes to PY ASU and unloads at UY NVP.
TEST_P(GenerarStock, SinOrigenDestinoLosPuertosSonLosDeLaAduana)
{
    // The first three fields are the input, the last three the ports expected. Office 2 gives no
    // loading port here, so that one stays empty while the two places passed in are still used.
    struct Caso {
        int aduana;
        const char* destino;
        const char* descarga;
        const char* embarque, *puerto_destino, *puerto_descarga;
    } casos[] = {
        {1, "", "", "UY MVD", "UY MVD", "UY MVD"},
        {14, "PY ASU", "", "UY NVP", "PY ASU", "UY NVP"},
        {14, "", "UY MVD", "UY NVP", "UY NVP", "UY MVD"},
        {2, "PY ASU", "UY MVD", "", "PY ASU", "UY MVD"},
    };
    Tds_formGenerar v(c());
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.aduana);
        // proceso_xml adds to the declaration, so it is reset for each case or the line count
        // would grow. The office is set after the reset, so that the reset cannot undo it.
        c().Inicializar();
        c().CodAdu = k.aduana;
        ASSERT_TRUE(v.proceso_xml(QString::fromUtf8(RespuestaStock().xml()), QStringLiteral("0012"), QStringLiteral("345"),
                                  QStringLiteral("2023"), QString::fromLatin1(k.destino),
                                  QString::fromLatin1(k.descarga)));
        ASSERT_EQ(c().lineas->Count(), 1);
        const __ds_linea* l = c().lineas->GetItem(0);
        EXPECT_EQ(l->PuerEmb, QString::fromLatin1(k.embarque));
        EXPECT_EQ(l->PuerDestino, QString::fromLatin1(k.puerto_destino));
        EXPECT_EQ(l->PuerDescarga, QString::fromLatin1(k.puerto_descarga));
        // The expected country is worked out from the expected destination: the one that starts
        // with PY gives 600, and the others, all UY, give 858.
        EXPECT_EQ(l->PaisDestino, QString::fromLatin1(k.puerto_destino).startsWith(QLatin1String("PY")) ? 600 : 858);
    }
    // an empty DESCARGA in the answer gives the office's port too
    c().Inicializar();
    c().CodAdu = 1;
    // ORIGEN_DEST is present this time but names no final destination, and DESCRIPCION is left out
    // as well, to see which fallbacks still apply.
    ASSERT_TRUE(v.proceso_xml(QString::fromUtf8(RespuestaStock().sin("DESCRIPCION")
                                                    .mas(QStringLiteral("<ORIGEN_DEST><DESCARGA/></ORIGEN_DEST>"))
                                                    .xml()),
                              QStringLiteral("0012"), QStringLiteral("345"), QStringLiteral("2023"),
                              QStringLiteral("PY ASU"), QStringLiteral("UY NVP")));
    const __ds_linea* l = c().lineas->GetItem(0);
    EXPECT_EQ(l->PuerEmb, QStringLiteral("UY MVD"));
    // Once the answer has an ORIGEN_DEST, the destination passed in is not used, so "PY ASU" does
    // not appear and the port stays empty. The unloading port still comes from the argument.
    EXPECT_EQ(l->PuerDestino, QString());
    EXPECT_EQ(l->PuerDescarga, QStringLiteral("UY NVP"));
    // The text given to a line whose answer has no DESCRIPCION.
    EXPECT_EQ(l->Descripcion, QStringLiteral("Mercaderias"));
}

// All the bad answers go through a single run, followed by a good one, so the test shows both the
// wording of each error and that no error stops the movements after it.
TEST_P(GenerarStock, CadaRespuestaMalaDaSuFilaDeErrorYNadaMas)
{
    // The common start of the messages. Each case fills in its own stock number, which must be its
    // position in the list counting from 1, because the loop below scripts the answers by
    // position.
    const QString n = QStringLiteral("Deposito: 0012 Stock: %1 Año: 2023");
    struct Caso {
        int estado;
        QByteArray cuerpo;
        QString error;
    };
    // A case inserted in the middle means renumbering the ones after it. The cases also fix
    // details: " anu " counts as ANU despite spaces and lower case, an empty MOVSTOCK is reported
    // without the XML prefix while a missing TOTAL_BULTO carries it, and USADOS leaves no balance
    // both when it equals the total (10) and when it exceeds it (12).
    const QList<Caso> casos = {
        {200, RespuestaStock().con("ESTADO", " anu ").xml(), n.arg(1) + ", Esta ANULADO."},
        {200, "<MOVSTOCK/>", n.arg(2) + ", No existe."},
        {200, RespuestaStock().con("TOTAL_BULTO", "0").xml(), n.arg(3) + ", No existe."},
        {200, RespuestaStock().sin("TOTAL_BULTO").xml(), "Error en XML: " + n.arg(4) + ", No existe."},
        {200, "esto no es XML", "Error en XML: " + n.arg(5) + ", No existe."},
        {200, "<html><head><title>Error</title></head><body><h1>Servicio no disponible</h1></body></html>",
         "Error en XML: " + n.arg(6) + ", No existe."},
        {200, "<html><body>Error<br></body></html>", "Error en XML: " + n.arg(7) + ", No existe."},
        {500, "Internal Server Error",
         "Error de Conexion: " + n.arg(8) + ". El servidor " + servicios.host()
             + " fallo al atender el pedido (respuesta HTTP 500). El problema esta en el servidor, no en este equipo. "
               "Intente de nuevo mas tarde; si se repite, avise al soporte del programa."},
        {200, RespuestaStock().con("USADOS", "10").xml(), n.arg(9) + ", No tiene saldo."},
        {200, RespuestaStock().con("USADOS", "12").xml(), n.arg(10) + ", No tiene saldo."},
        {200, RespuestaStock().sin("USADOS").xml(), "Error en XML: " + n.arg(11) + ", falta USADOS."},
        {200, RespuestaStock().sin("ESTADO").xml(), "Error en XML: " + n.arg(12) + ", falta ESTADO."},
        {200, RespuestaStock().sin("TIPO_BULTO").xml(), "Error en XML: " + n.arg(13) + ", falta TIPO_BULTO."},
        {200, RespuestaStock().sin("PESO").xml(), "Error en XML: " + n.arg(14) + ", falta PESO."},
        {200, RespuestaStock().sin("DEPOSITO").xml(), "Error en XML: " + n.arg(15) + ", falta DEPOSITO."},
        {200, RespuestaStock().sin("MOVIMIENTO").xml(), "Error en XML: " + n.arg(16) + ", falta MOVIMIENTO."},
        {200, RespuestaStock().sin("ANO_MOV").xml(), "Error en XML: " + n.arg(17) + ", falta ANO_MOV."},
        {200, RespuestaStock().con("DEPOSITO", "12A").xml(),
         "Error en XML: " + n.arg(18) + ", DEPOSITO no es un numero entero (12A)."},
        {200, RespuestaStock().con("PESO", "quinientos").xml(), "Error en XML: " + n.arg(19) + ", PESO no es un numero (quinientos)."},
        // the first container is good, the second has no number: nothing of the answer stays
        {200,
         RespuestaStock().mas("<CONTENEDORES>" + contenedor("MSCU1111111", "40", "<PRECINTO1>P1</PRECINTO1>", "3800") +
                   "<CONTENEDOR><TIPO>20</TIPO></CONTENEDOR></CONTENEDORES>")
             .xml(),
         "Error en XML: " + n.arg(20) + ", falta el NUMERO de un contenedor."},
        {404, "",
         "Error de Conexion: " + n.arg(21) + ". El servicio no existe en el servidor " + servicios.host()
             + " (respuesta HTTP 404). El servidor de servicios configurado puede no ser el correcto: consulte al "
               "soporte del programa."},
    };
    QStringList esperados;
    QString pegado;
    for (int i = 0; i < casos.size(); ++i) {
        // Case i answers for stock i + 1, so the first case is stock 1. Status and body are sent
        // raw, which lets a case return text that is not XML.
        servicios.respuesta(ruta(i + 1), casos[i].estado, casos[i].cuerpo);
        pegado += QStringLiteral("12\t%1\t2023\n").arg(i + 1);
        esperados << casos[i].error;
    }
    // The good movement comes last, with a number above those of the cases, so it yields a line
    // only if the run got past every error.
    respondo(100, RespuestaStock().con("MOVIMIENTO", "100"));
    pegado += QStringLiteral("12\t100\t2023\n");
    Tds_formGenerar v(c());
    muestro(v);
    pego(v, pegado);
    // Checks that each pasted row reached the list; a row lost in pasting would otherwise show up
    // as a confusing difference in the errors.
    ASSERT_EQ(v.lista->topLevelItemCount(), casos.size() + 1);
    QTest::mouseClick(v.generar, Qt::LeftButton);

    // Comparing the whole list fixes the order as well as the text, and shows that no movement
    // gives two errors and the good one gives none.
    EXPECT_EQ(v.errores(), esperados);
    // the window stays open with its list and the errors; the good movement's line stays
    EXPECT_TRUE(v.isVisible());
    EXPECT_NE(v.result(), QDialog::Accepted);
    EXPECT_TRUE(v.generar->isEnabled());
    EXPECT_TRUE(v.barra->isHidden());
    EXPECT_EQ(v.lista->topLevelItemCount(), casos.size() + 1);
    ASSERT_EQ(c().lineas->Count(), 1);
    EXPECT_EQ(c().lineas->GetItem(0)->asociaciones->GetItem(0)->nro_stock, 100);
    EXPECT_EQ(c().lineas->GetItem(0)->CntBul, 6);
    // The answer with one good container and one without a number had already supplied
    // MSCU1111111; zero here means that container was not left behind.
    EXPECT_EQ(c().contenedores->Count(), 0);
    // One request per row, so failed answers such as the 500 and the 404 are not asked for again.
    EXPECT_EQ(servicios.peticiones().size(), casos.size() + 1);
}

// Covers two ways of getting no answer: a server that accepts the request and stays silent, and a
// port where nobody listens. Both must end as an error row and let the run go on.
TEST_P(GenerarStock, UnServicioCaidoOColgadoNoDetieneLaCorrida)
{
    servicios.colgar(ruta(1));
    respondo(2, RespuestaStock().con("MOVIMIENTO", "2"));
    Tds_formGenerar v(c());
    // Shortens the wait for data, so the silent route gives up quickly instead of holding the test
    // for the normal time.
    v.pag->TiempoSinDatos = 1;
    muestro(v);
    pego(v, QStringLiteral("12\t1\t2023\n12\t2\t2023"));
    QTest::mouseClick(v.generar, Qt::LeftButton);
    ASSERT_EQ(v.errores().size(), 1);
    // Just the start of the message is compared, which is enough to tell which movement failed and
    // that it was the connection.
    EXPECT_TRUE(v.errores().at(0).startsWith(QStringLiteral("Error de Conexion: Deposito: 0012 Stock: 1 Año: 2023")))
        << v.errores().at(0).toStdString();
    EXPECT_EQ(c().lineas->Count(), 1);
    EXPECT_TRUE(v.isVisible());

    // nobody listens on the maker's host
    grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado()));
    QTest::mouseClick(v.generar, Qt::LeftButton);
    // Two errors, not three: the error of the first run is cleared when the second one starts. The
    // new host is also picked up without opening the window again.
    ASSERT_EQ(v.errores().size(), 2);
    for (int i : {0, 1})
        EXPECT_TRUE(v.errores().at(i).startsWith(QStringLiteral("Error de Conexion: Deposito: 0012 Stock: %1 Año: 2023").arg(i + 1)))
            << v.errores().at(i).toStdString();
    // The line for stock 2 left by the first run is gone too, since a new run drops earlier
    // results even when it obtains nothing itself.
    EXPECT_EQ(c().lineas->Count(), 0);
    EXPECT_TRUE(v.isVisible());
    EXPECT_TRUE(v.generar->isEnabled());
}

// Runs the same list twice, the first time with a cancelled movement in the middle, to see that
// the second run replaces the partial result instead of adding to it.
TEST_P(GenerarStock, OtraCorridaNoRepiteLasLineas)
{
    respondo(1, RespuestaStock().con("MOVIMIENTO", "1").mas("<CONTENEDORES>" + contenedor("MSCU1111111", "40", "", "3800") +
                                                  "</CONTENEDORES>"));
    respondo(2, RespuestaStock().con("MOVIMIENTO", "2").con("ESTADO", "ANU"));
    respondo(3, RespuestaStock().con("MOVIMIENTO", "3"));
    Tds_formGenerar v(c());
    muestro(v);
    // The office chosen has UY NVP as its port while the depot's has UY MVD, so the loading port
    // shows which office was in force for each line.
    v.aduanas->setCurrentIndex(v.aduanas->findText(QStringLiteral("NUEVA PALMIRA")));
    pego(v, QStringLiteral("12\t1\t2023\n12\t2\t2023\n12\t3\t2023"));
    QTest::mouseClick(v.generar, Qt::LeftButton);
    EXPECT_EQ(v.errores(), QStringList{QStringLiteral("Deposito: 0012 Stock: 2 Año: 2023, Esta ANULADO.")});
    ASSERT_EQ(c().lineas->Count(), 2);
    // the first line's ports come from the office chosen, the next ones from the premises' office
    EXPECT_EQ(c().lineas->GetItem(0)->PuerEmb, QStringLiteral("UY NVP"));
    // Stock 2 failed, so this second line is stock 3. By then the first movement had already
    // switched the declaration to the office of its depot.
    EXPECT_EQ(c().lineas->GetItem(1)->PuerEmb, QStringLiteral("UY MVD"));

    // Replaces the scripted answer for stock 2, so the same list now succeeds completely.
    respondo(2, RespuestaStock().con("MOVIMIENTO", "2"));
    QTest::mouseClick(v.generar, Qt::LeftButton);
    EXPECT_EQ(v.errores(), QStringList());
    EXPECT_EQ(v.result(), QDialog::Accepted);
    // Three lines, not five: the two kept from the first run are not counted again.
    ASSERT_EQ(c().lineas->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c().lineas->GetItem(i)->asociaciones->GetItem(0)->nro_stock, i + 1);
    EXPECT_EQ(c().contenedores->Count(), 1);
    // each run starts again from the office chosen
    EXPECT_EQ(c().lineas->GetItem(0)->PuerEmb, QStringLiteral("UY NVP"));
}

// An empty list has to be noticed before anything is reset, requested or shown as progress.
TEST_P(GenerarStock, ConLaListaVaciaNoPasaNada)
{
    Tds_formGenerar v(c());
    muestro(v);
    // A marker in the header: if the run cleared the declaration before looking at the list, this
    // text would be lost.
    c().numero = QStringLiteral("SIN TOCAR");
    QTest::mouseClick(v.generar, Qt::LeftButton);
    EXPECT_TRUE(v.isVisible());
    EXPECT_TRUE(v.generar->isEnabled());
    EXPECT_TRUE(v.barra->isHidden());
    EXPECT_EQ(servicios.peticiones().size(), 0);
    EXPECT_EQ(c().numero, QStringLiteral("SIN TOCAR"));
    EXPECT_EQ(v.errores(), QStringList());
}

// ---------------------------------------------------------------- containers

TEST_P(GenerarStock, DosMovimientosCompartenUnContenedor)
{
    respondo(1, RespuestaStock().con("MOVIMIENTO", "1").mas("<CONTENEDORES>" +
                                                  contenedor("MSCU1111111", "40",
                                                             "<PRECINTO1> P1 </PRECINTO1><PRECINTO2>P2</PRECINTO2>", "3800") +
                                                  "</CONTENEDORES>"));
    // The second answer repeats MSCU1111111 with another seal, and adds one container with an
    // empty seal and another with no size, no tare and just its second seal filled in.
    respondo(2, RespuestaStock().con("MOVIMIENTO", "2").mas("<CONTENEDORES>" +
                                                  contenedor("MSCU1111111", "40", "<PRECINTO1>OTRO</PRECINTO1>", "3800") +
                                                  contenedor("TGHU2222222", "20", "<PRECINTO1></PRECINTO1>", "2200") +
                                                  contenedor("TGHU3333333", "", "<PRECINTO1/><PRECINTO2>S9</PRECINTO2>", "") +
                                                  "</CONTENEDORES>"));
    Tds_formGenerar v(c());
    muestro(v);
    pego(v, QStringLiteral("12\t1\t2023\n12\t2\t2023"));
    QTest::mouseClick(v.generar, Qt::LeftButton);
    ASSERT_EQ(v.errores(), QStringList());

    // One container from the first answer and three from the second, less the shared one, give
    // three.
    ASSERT_EQ(c().contenedores->Count(), 3);
    const __ds_contenedor* k = c().contenedores->GetItem(0);
    EXPECT_EQ(k->Numero, QStringLiteral("MSCU1111111"));
    EXPECT_EQ(k->Tamano, QStringLiteral("40"));
    EXPECT_EQ(k->tipo_reg, QStringLiteral("A"));
    // The seals are those of the first answer; OTRO, from the second, is not added to a container
    // already known.
    ASSERT_EQ(k->precintos->Count(), 2);
    EXPECT_EQ(k->precintos->GetItem(0)->precinto, QStringLiteral("P1"));
    EXPECT_EQ(k->precintos->GetItem(1)->precinto, QStringLiteral("P2"));
    EXPECT_EQ(c().contenedores->GetItem(1)->precintos->Count(), 0);
    // An empty PRECINTO1 does not end the reading of seals: PRECINTO2 is still taken and becomes
    // the single seal.
    ASSERT_EQ(c().contenedores->GetItem(2)->precintos->Count(), 1);
    EXPECT_EQ(c().contenedores->GetItem(2)->precintos->GetItem(0)->precinto, QStringLiteral("S9"));
    EXPECT_EQ(c().contenedores->GetItem(2)->Tamano, QString());

    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const __ds_asociacion* a = c().lineas->GetItem(i)->asociaciones->GetItem(0);
        // The shared container counts in both associations, so the first has one entry and the
        // second three.
        ASSERT_EQ(a->contenedores->Count(), i == 0 ? 1 : 3);
        const __ds_contenedor_asoc* e = a->contenedores->GetItem(0);
        EXPECT_EQ(e->numero, QStringLiteral("MSCU1111111"));
        EXPECT_EQ(e->cant_bultos, 0);
        // The weight of the entry is the container's TARA, and its package count stays at zero.
        EXPECT_DOUBLE_EQ(e->peso_bruto, 3800);
        EXPECT_EQ(e->tipo_reg, QStringLiteral("A"));
    }
    // An empty TARA is read as zero and is not treated as an error.
    EXPECT_DOUBLE_EQ(c().lineas->GetItem(1)->asociaciones->GetItem(0)->contenedores->GetItem(2)->peso_bruto, 0);
}

TEST_P(GenerarStock, LaListaDeContenedoresRestringeLosDeLaDeclaracion)
{
    Tds_formGenerar v(c());
    // With an empty list the answer is false, yet the other tests, which never fill the list, do
    // get their containers. So an empty list means no restriction, and that is decided outside
    // this method.
    EXPECT_FALSE(v.correspondeContenedor(QStringLiteral("MSCU1111111")));
    v.listaContenedores << QStringLiteral("MSCU1111111");
    EXPECT_TRUE(v.correspondeContenedor(QStringLiteral("MSCU1111111")));
    ASSERT_TRUE(v.proceso_xml(QString::fromUtf8(RespuestaStock().mas("<CONTENEDORES>" +
                                                          contenedor("MSCU1111111", "40", "", "1") +
                                                          contenedor("TGHU2222222", "20", "", "2") + "</CONTENEDORES>")
                                                    .xml()),
                              QStringLiteral("0012"), QStringLiteral("345"), QStringLiteral("2023"), {}, {}));
    // The container not listed is left out quietly: proceso_xml still succeeds, and neither the
    // declaration nor the association has it.
    ASSERT_EQ(c().contenedores->Count(), 1);
    EXPECT_EQ(c().contenedores->GetItem(0)->Numero, QStringLiteral("MSCU1111111"));
    EXPECT_EQ(c().lineas->GetItem(0)->asociaciones->GetItem(0)->contenedores->Count(), 1);
}

// ---------------------------------------------------------------- consignee

TEST_P(GenerarStock, ElUnicoDeclaranteEsElConsignatario)
{
    const QString texto = QString::fromUtf8(RespuestaStock().xml());
    auto proceso = [&](Tds_formGenerar& v) {
        return v.proceso_xml(texto, QStringLiteral("0012"), QStringLiteral("345"), QStringLiteral("2023"), {}, {});
    };
    Tds_formGenerar v(c());
    // without a declarant the lines have no consignee and no client is made up
    const int antes = clientes();
    ASSERT_TRUE(proceso(v));
    EXPECT_EQ(c().lineas->GetItem(0)->NbCons, QString());
    EXPECT_EQ(clientes(), antes);

    // The configuration changes while the window is already open, so the following calls must read
    // it again and not rely on values kept from the start.
    ejecuto("update CONFIGURACION set declarante='DESPACHANTE DE ADUANA CON NOMBRE LARGO', garante='210000000012' "
            "where 1=1");
    ASSERT_TRUE(proceso(v));
    ASSERT_TRUE(proceso(v));
    for (int i : {1, 2}) {
        const __ds_linea* l = c().lineas->GetItem(i);
        // the declarant's name, cut, while there is no client; the client's name after
        EXPECT_EQ(l->NbCons, i == 1 ? QStringLiteral("DESPACHANTE DE ADUANA CON NOMB")
                                    : QStringLiteral("DESPACHANTE DE ADUANA CON NOMBRE LARGO"));
        EXPECT_EQ(l->NDCons, QStringLiteral("210000000012"));
        EXPECT_EQ(l->DTDCons, 4);
    }
    // one new client, not one per movement
    EXPECT_EQ(clientes(), antes + 1);
    // The client is stored with the uncut name, under the same document number and type 4 that the
    // lines carry.
    EXPECT_EQ(valor("select nombre from CLIENTES where numero='210000000012' and tipodoc=4"),
              QStringLiteral("DESPACHANTE DE ADUANA CON NOMBRE LARGO"));

    // a client already known gives its own name
    ejecuto("update CLIENTES set nombre='DESPACHOS UNO SA' where numero='210000000012'");
    ASSERT_TRUE(proceso(v));
    EXPECT_EQ(c().lineas->GetItem(3)->NbCons, QStringLiteral("DESPACHOS UNO SA"));
    EXPECT_EQ(clientes(), antes + 1);
}

// ---------------------------------------------------------------- the list

TEST_P(GenerarStock, PegarLeeDepositoStockAnoYLugares)
{
    Tds_formGenerar v(c());
    muestro(v);
    pego(v, QStringLiteral("12\t345\t2023\tUYMVD\tUY NVP"));
    ASSERT_EQ(v.lista->topLevelItemCount(), 1);
    // Code 12 becomes the name of the depot, and "UYMVD" is written with its space as "UY MVD".
    EXPECT_EQ(fila(v.lista, 0), (QStringList{"TERMINAL CUENCA", "345", "2023", "UY MVD", "UY NVP"}));
    EXPECT_EQ(Mensajes::textos(), QStringList());
    // pasting leaves the office as it was
    EXPECT_TRUE(v.aduanas->isEnabled());

    // unknown premises: one message per paste; quotes, blank lines and short rows
    pego(v, QStringLiteral("999\t1\t2023\r\n\r\n998\t2\t2023\n\"81\"\t\" 77 \"\t2024\t\"UY\tMVD\"\n140\t9"));
    // Both 999 and 998 are unknown, but just the first is reported. Their rows are skipped and the
    // two good ones are added, which takes the list from one row to three.
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("No se encontro Deposito 999")});
    ASSERT_EQ(v.lista->topLevelItemCount(), 3);
    // The quotes and the spaces around 77 are removed, while a tab inside quotes belongs to the
    // field and does not split it.
    EXPECT_EQ(fila(v.lista, 1), (QStringList{"DEPOSITO SUR", "77", "2024", "UY\tMVD", ""}));
    // A row with two fields is still accepted, and its missing columns stay blank.
    EXPECT_EQ(fila(v.lista, 2), (QStringList{"PUERTO PALMIRA", "9", "", "", ""}));

    Mensajes::limpio();
    pego(v, QStringLiteral("Deposito\tStock\tAño"));
    // A pasted heading row is treated like any other: its first field is not a number, reads as 0,
    // and is reported as an unknown depot.
    EXPECT_EQ(Mensajes::textos(), QStringList{QStringLiteral("No se encontro Deposito 0")});
    EXPECT_EQ(v.lista->topLevelItemCount(), 3);

    // The match needs depot, year and stock from the same row. The last check joins the depot of
    // one row with the year and stock of another, and must fail.
    EXPECT_TRUE(v.esta_movimiento(QStringLiteral("TERMINAL CUENCA"), 2023, 345));
    EXPECT_TRUE(v.esta_movimiento(QStringLiteral("DEPOSITO SUR"), 2024, 77));
    EXPECT_FALSE(v.esta_movimiento(QStringLiteral("TERMINAL CUENCA"), 2024, 345));
    EXPECT_FALSE(v.esta_movimiento(QStringLiteral("TERMINAL CUENCA"), 2023, 346));
    EXPECT_FALSE(v.esta_movimiento(QStringLiteral("DEPOSITO SUR"), 2023, 345));
}

// Pasting lets incomplete rows in; they are stopped by the run, before any request is sent. An
// empty stock appears in the message as 0.
TEST_P(GenerarStock, UnaFilaIncompletaNoSePide)
{
    Tds_formGenerar v(c());
    muestro(v);
    pego(v, QStringLiteral("12\t\t2023\n12\t5\t1998"));
    QTest::mouseClick(v.generar, Qt::LeftButton);
    EXPECT_EQ(v.errores(),
              (QStringList{QStringLiteral("Deposito: 0012 Stock: 0 Año: 2023, Debe indicar numero de Stock del deposito"),
                           QStringLiteral("Deposito: 0012 Stock: 5 Año: 1998, Año del movimiento incorrecto")}));
    EXPECT_EQ(servicios.peticiones().size(), 0);
}

// The office can be changed while the list is empty, is locked by a movement added through the
// dialog, and is freed when the last row is deleted.
TEST_P(GenerarStock, LaAduanaEsLaElegidaMientrasNoHayMovimientos)
{
    Tds_formGenerar v(c());
    muestro(v);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Generar VUVUZ por Stock"));
    EXPECT_EQ(v.aduanas->currentText(), QStringLiteral("MONTEVIDEO"));
    EXPECT_EQ(c().CodAdu, 1);
    EXPECT_TRUE(v.declarantes->isHidden());
    v.aduanas->setCurrentIndex(v.aduanas->findText(QStringLiteral("CARRASCO")));
    EXPECT_EQ(c().CodAdu, 2);
    v.aduanas->setCurrentIndex(v.aduanas->findText(QStringLiteral("MONTEVIDEO")));

    // The responder has to exist before Agregar1Click, because that call opens the dialog and does
    // not return until it has been answered.
    RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [](QDialog* d) {
        auto* m = dialogo(d);
        m->deposito->setCurrentIndex(m->deposito->findText(QStringLiteral("TERMINAL CUENCA")));
        QTest::keyClicks(m->nro_stock, QStringLiteral("345"));
        QTest::mouseClick(m->BitBtn1, Qt::LeftButton);
    });
    v.Agregar1Click();
    ASSERT_EQ(v.lista->topLevelItemCount(), 1);
    EXPECT_FALSE(v.aduanas->isEnabled());
    // Eliminar1Click works on the current row, so one is made current first.
    v.lista->setCurrentItem(v.lista->topLevelItem(0));
    v.Eliminar1Click();
    EXPECT_EQ(v.lista->topLevelItemCount(), 0);
    EXPECT_TRUE(v.aduanas->isEnabled());
}

// ---------------------------------------------------------------- the movement dialog

TEST_P(GenerarStock, ElDialogoRevisaDepositoStockYAno)
{
    struct Caso {
        const char* deposito;
        const char* stock;
        const char* ano;
        const char* mensaje;
        const char* foco;
    } casos[] = {
        {"", "345", "2023", "Debe indicar Deposito de Carga", "deposito"},
        {"TERMINAL CUENCA", "", "2023", "Debe indicar numero de Stock del deposito", "nro_stock"},
        {"TERMINAL CUENCA", "0", "2023", "Debe indicar numero de Stock del deposito", "nro_stock"},
        {"TERMINAL CUENCA", "-4", "2023", "Debe indicar numero de Stock del deposito", "nro_stock"},
        {"TERMINAL CUENCA", "abc", "2023", "Debe indicar numero de Stock del deposito", "nro_stock"},
        {"TERMINAL CUENCA", "345", "1998", "Año del movimiento incorrecto", "ano_mov"},
        {"TERMINAL CUENCA", "345", "", "Año del movimiento incorrecto", "ano_mov"},
    };
    Tds_formGenerar v(c());
    muestro(v);
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.stock) + "/" + k.ano);
        // Messages pile up across cases, so they are cleared for the exact comparison below.
        Mensajes::limpio();
        RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [&](QDialog* d) {
            auto* m = dialogo(d);
            // For the empty name findText returns -1 unless the list has a blank entry, and index
            // -1 leaves the combo with nothing chosen.
            m->deposito->setCurrentIndex(m->deposito->findText(QString::fromUtf8(k.deposito)));
            QTest::keyClicks(m->nro_stock, QString::fromUtf8(k.stock));
            // The year comes already filled in, so it is cleared before typing; otherwise the
            // digits would be added to the current year.
            m->ano_mov->clear();
            QTest::keyClicks(m->ano_mov, QString::fromUtf8(k.ano));
            QTest::mouseClick(m->BitBtn1, Qt::LeftButton);
            EXPECT_TRUE(m->isVisible());
            EXPECT_EQ(Mensajes::textos(), QStringList{QString::fromUtf8(k.mensaje)});
            // This check guards the use of focusWidget on the next line. A failed ASSERT here
            // leaves the lambda alone, not the test.
            ASSERT_NE(m->focusWidget(), nullptr);
            EXPECT_EQ(m->focusWidget()->objectName(), QString::fromLatin1(k.foco));
        });
        v.Agregar1Click();
        EXPECT_EQ(v.lista->topLevelItemCount(), 0);
    }
}

// Adds two rows and edits the first. Each responder lives in its own block, so it is gone before
// the next one for the same window name is set up.
TEST_P(GenerarStock, ElDialogoAgregaYModificaFilas)
{
    Tds_formGenerar v(c());
    muestro(v);
    {
        RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [](QDialog* d) {
            auto* m = dialogo(d);
            EXPECT_EQ(m->windowTitle(), QStringLiteral("Nuevo Movimiento"));
            // only the premises of the declaration's office, sorted
            EXPECT_EQ(textos(*m->deposito), QStringList{QStringLiteral("TERMINAL CUENCA")});
            EXPECT_EQ(textos(*m->destino), (QStringList{"PY ASU", "UY MVD", "UY NVP"}));
            EXPECT_EQ(m->ano_mov->text(), QString::number(QDate::currentDate().year()));
            EXPECT_TRUE(m->nro_stock->text().isEmpty());
            // The codes in this combo are padded with spaces to four places, hence "  12".
            // Choosing a code also moves the combo with the depot names.
            m->cod_Depo->setCurrentIndex(m->cod_Depo->findText(QStringLiteral("  12")));
            EXPECT_EQ(m->deposito->currentText(), QStringLiteral("TERMINAL CUENCA"));
            QTest::keyClicks(m->nro_stock, QStringLiteral("345"));
            m->ano_mov->clear();
            QTest::keyClicks(m->ano_mov, QStringLiteral("2023"));
            m->destino->setCurrentIndex(m->destino->findText(QStringLiteral("PY ASU")));
            m->descarga->setCurrentIndex(m->descarga->findText(QStringLiteral("UY MVD")));
            QTest::mouseClick(m->BitBtn1, Qt::LeftButton);
        });
        v.Agregar1Click();
    }
    ASSERT_EQ(v.lista->topLevelItemCount(), 1);
    EXPECT_EQ(fila(v.lista, 0), (QStringList{"TERMINAL CUENCA", "345", "2023", "PY ASU", "UY MVD"}));
    {
        // the next one starts from the first row's depot and places
        RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [](QDialog* d) {
            auto* m = dialogo(d);
            EXPECT_EQ(m->deposito->currentText(), QStringLiteral("TERMINAL CUENCA"));
            EXPECT_EQ(m->cod_Depo->currentText(), QStringLiteral("  12"));
            EXPECT_EQ(m->destino->currentText(), QStringLiteral("PY ASU"));
            EXPECT_EQ(m->descarga->currentText(), QStringLiteral("UY MVD"));
            EXPECT_TRUE(m->nro_stock->text().isEmpty());
            QTest::keyClicks(m->nro_stock, QStringLiteral("346"));
            QTest::mouseClick(m->BitBtn1, Qt::LeftButton);
        });
        v.Agregar1Click();
    }
    ASSERT_EQ(v.lista->topLevelItemCount(), 2);
    // The year is not copied from the first row, which has 2023: the new row gets the current
    // year.
    EXPECT_EQ(fila(v.lista, 1),
              (QStringList{"TERMINAL CUENCA", "346", QString::number(QDate::currentDate().year()), "PY ASU", "UY MVD"}));
    {
        v.lista->setCurrentItem(v.lista->topLevelItem(0));
        RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [](QDialog* d) {
            auto* m = dialogo(d);
            EXPECT_EQ(m->nro_stock->text(), QStringLiteral("345"));
            EXPECT_EQ(m->ano_mov->text(), QStringLiteral("2023"));
            m->nro_stock->setText(QStringLiteral("400"));
            // Removes the destination, to check that a field emptied while editing is saved as
            // blank and does not keep its old text.
            m->destino->setCurrentIndex(-1);
            QTest::mouseClick(m->BitBtn1, Qt::LeftButton);
        });
        clic_fila(v.lista, v.lista->topLevelItem(0));
        // The event goes to the viewport, which is what receives the mouse in an item view. The
        // height is taken from the row's own rectangle, so the click lands on it whatever the font
        // or style.
        QTest::mouseDClick(v.lista->viewport(), Qt::LeftButton, {},
                           QPoint(20, v.lista->visualItemRect(v.lista->topLevelItem(0)).center().y()));
    }
    EXPECT_EQ(fila(v.lista, 0), (QStringList{"TERMINAL CUENCA", "400", "2023", "", "UY MVD"}));
}

// Walks both windows with the keyboard, so a control added to either one needs its place in these
// tab orders.
TEST_P(GenerarStock, ElDialogoSeUsaConElTeclado)
{
    Tds_formGenerar v(c());
    muestro(v);
    // the window: office, list, errors, button
    v.aduanas->setFocus();
    for (QWidget* w : QList<QWidget*>{v.lista, v.lista_errores, v.generar}) {
        QTest::keyClick(v.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(v.focusWidget(), w) << w->objectName().toStdString();
    }
    // Insert on the list adds a movement
    {
        RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [](QDialog* d) {
            auto* m = dialogo(d);
            m->deposito->setFocus();
            // The order ends on deposito, where it began, so the loop checks the whole circle,
            // including the step from the last button back to the first field.
            QWidget* orden[] = {m->cod_Depo, m->nro_stock, m->ano_mov,      m->destino, m->SpeedButton1,
                                m->descarga, m->SpeedButton2, m->BitBtn1, m->BitBtn2,  m->deposito};
            for (QWidget* w : orden) {
                QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(d->focusWidget(), w) << w->objectName().toStdString();
            }
            m->deposito->setCurrentIndex(0);
            QTest::keyClicks(m->nro_stock, QStringLiteral("7"));
            // Return inside a field accepts the dialog just as the button does, with no need to
            // move the focus.
            QTest::keyClick(m->nro_stock, Qt::Key_Return);
            EXPECT_EQ(d->result(), QDialog::Accepted);
        });
        v.lista->setFocus();
        QTest::keyClick(v.lista, Qt::Key_Insert);
    }
    EXPECT_EQ(v.lista->topLevelItemCount(), 1);
    {
        RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [](QDialog* d) {
            QTest::keyClicks(dialogo(d)->nro_stock, QStringLiteral("8"));
            QTest::keyClick(d, Qt::Key_Escape);
            EXPECT_EQ(d->result(), QDialog::Rejected);
        });
        v.Agregar1Click();
    }
    // Escape discards the stock number already typed, so the list keeps its single row.
    EXPECT_EQ(v.lista->topLevelItemCount(), 1);

}

TEST_P(GenerarStock, ElBotonNuevoEligeUnLugar)
{
    // Acts as the place window would for a new place: it stores the row and returns its code. The
    // dialog then has to reload its lists to be able to select it.
    LugarDePrueba lugar([this](QWidget*, const QString&) {
        ejecuto("insert into REF_LUGAR (codigo, lugar, nombre) values ('BR SSZ', 'BR SSZ', 'SANTOS')");
        return QStringLiteral("BR SSZ");
    });
    Tds_formGenerar v(c());
    muestro(v);
    RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [](QDialog* d) {
        auto* m = dialogo(d);
        EXPECT_EQ(m->SpeedButton1->toolTip(), QStringLiteral("Nuevo"));
        // An unloading place is chosen before the button is pressed, so the reload of both combos
        // can be seen to keep the choice in the other one.
        m->descarga->setCurrentIndex(m->descarga->findText(QStringLiteral("UY NVP")));
        QTest::mouseClick(m->SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(m->destino->currentText(), QStringLiteral("BR SSZ"));
        EXPECT_EQ(m->descarga->currentText(), QStringLiteral("UY NVP"));
        EXPECT_TRUE(textos(*m->descarga).contains(QStringLiteral("BR SSZ")));
    });
    v.Agregar1Click();
}

// ---------------------------------------------------------------- as the user sees it

TEST_P(GenerarStock, LaVentanaDespuesDeUnaCorridaConErrores)
{
    respondo(345, RespuestaStock());
    respondo(346, RespuestaStock().con("ESTADO", "ANU"));
    servicios.respuesta(ruta(347), 500, "Internal Server Error");
    respondo(348, RespuestaStock().con("USADOS", "10"));
    Tds_formGenerar v(c());
    v.resize(820, 520);
    muestro(v);
    pego(v, QStringLiteral("12\t345\t2023\tUYMVD\tUY NVP\n12\t346\t2023\tUYMVD\tUY NVP\n"
                           "12\t347\t2023\t\t\n12\t348\t2023\tPY ASU\tUY MVD"));
    QTest::mouseClick(v.generar, Qt::LeftButton);
    EXPECT_EQ(v.errores().size(), 3);
    EXPECT_TRUE(v.isVisible());
    EXPECT_FALSE(v.lista_errores->isHidden());
    // The errors list has to have real height, since being visible is not enough if the layout
    // squeezes it to nothing.
    EXPECT_GT(v.lista_errores->height(), 60);
    capturo(&v);
    RespondoVentana r(QStringLiteral("ds_nuevo_mov"), [](QDialog* d) { capturo(d); });
    // The last row has both places filled in, so the dialog opened by Modificar1Click is shown
    // with all its fields in use.
    clic_fila(v.lista, v.lista->topLevelItem(3));
    v.Modificar1Click();
}

// Parameterised tests run only when the fixture is instantiated; this line does that for the
// engines, so it must stay for the tests above to run.
KORVANDA_MOTORES(GenerarStock);

} // namespace korvanda::prueba
