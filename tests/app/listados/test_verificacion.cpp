// "Verificacion" of the manifest pop-up: the courier's workbook (.xlsx or
// .xls) brought into the manifest's waybills, the exchange rates from the
// maker's service, and what a wrong or empty workbook must not do.

#include "test_principal_comun.h"

#include "cou_adeudos.h"

#include "Funciones_Generales.h"
#include "LectorPlanilla.h"
#include "LibroPrueba.h"
#include "cg_lugares.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "obj_Monedas.h"
#include "cou_tipo_envio.h"
#include "verificacion.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

struct Formato {
    bool xls;
    const char* nombre;
};

// Tests here share one manifest, M100 with id 1, and drive the command through the main window. A
// test seeds waybills, writes a workbook with libro(), queues the answers the dialogs will need,
// runs verifico() and then compares the database and the messages shown. The answers must be
// queued before verifico(), because the dialogs come up inside it.
class Verificacion : public PrincipalPrueba {
protected:
    void SetUp() override
    {
        PrincipalPrueba::SetUp();
        // The base SetUp() may have skipped the test or failed fatally, and neither stops this
        // function by itself. Without the early return the lines below would run with no base set
        // up.
        if (IsSkipped() || HasFatalFailure())
            return;
        carpeta = carpeta_vacia(QStringLiteral("verificacion"));
        // Workbook rows carry bare numbers and the waybill gets this prefix, so a row written as
        // "100" is looked up and stored as AB100. The waybills seeded by hand are therefore named
        // AB200, AB300 and so on.
        g::configuracion->prefijo = QStringLiteral("AB");
        manifiesto(1, 0, "M100", "20240315", 1);
        // New waybills take their port of loading from here: ReconciliaXlsxYXls expects "US MIA"
        // in the embarque column of AB100, though no cell of the workbook says so.
        ejecuto("update MANIFIESTOS set partida='US MIA' where id=1");
        // Ties the workbook's "EUR" to currency 902, the value AB500 must have in MonedaFOB.
        g::monedas->set_codigo_externo(902, "EUR");
    }

    // Row "AB100"-style: number, weight and unit, the rest as given.
    static FilaLibro fila(const QString& numero, double peso, const QString& unidad, FilaLibro otras = {})
    {
        // The number, weight and unit given as arguments win over the same columns in otras, which
        // is a copy, so the caller's row is not touched.
        otras.insert("A", numero);
        otras.insert("U", peso);
        otras.insert("V", unidad);
        // A row has a value of 10 in AC unless the test gives its own. Two default rows for the
        // same waybill thus add up to 20, and a test of the currency columns AD and AE must pass
        // AC as 0.0 explicitly.
        if (!otras.contains("AC"))
            otras.insert("AC", 10.0);
        return otras;
    }

    // Writes the workbook into the test's folder and returns its path. The default name depends
    // only on the format, so a second call without a name reuses the same path; tests that need
    // several files side by side name them. A failed write marks the test as failed but still
    // returns the path.
    QString libro(const QList<FilaLibro>& filas, bool xls, const QString& nombre = {})
    {
        const QString archivo = carpeta + "/" + (nombre.isEmpty() ? QString(xls ? "manifiesto.xls" : "manifiesto.xlsx") : nombre);
        QString error;
        EXPECT_TRUE(escribo_libro(archivo, filas, xls, &error)) << error.toStdString();
        return archivo;
    }

    // The command as the user runs it: the manifest's row, the pop-up item,
    // the file chosen in the open dialog.
    void verifico(const QString& archivo)
    {
        // The window is opened on the first run, after the test has seeded its waybills and
        // settings, and is kept for later runs. A test that wants a fresh window must reset p
        // first.
        if (!p)
            abro();
        clic_fila(p->manif, fila_con(p->manif, "M100"));
        QAction* item = p->comando(p->popmanif, {"Verificacion"});
        // ASSERT leaves only this function, not the test that called it, so the checks after
        // verifico() still run and may fail as a consequence.
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        // The path has to be waiting before trigger(): the command runs inside that call and takes
        // the text as the file chosen in the open dialog.
        Mensajes::proximo_texto(archivo);
        item->trigger();
        // By the time trigger() returns the run is over, whether it stored, refused or was
        // answered No, and the progress bar must be hidden again in each of those cases.
        EXPECT_TRUE(p->barra_verif->isHidden());
    }

    // Reads one column of a waybill of manifest 1 by its full number, prefix included. Both
    // arguments go into the SQL as they are, so they must be plain names without quotes.
    QString campo(const QString& numero, const QString& columna)
    {
        return valor("select " + columna + " from CONOCIMIENTOS where manifiesto=1 and numero='" + numero + "'");
    }
    // Gives 0 when the waybill does not exist, since text that is not a number converts to 0.
    // Tests use that as "was not created".
    int id_de(const QString& numero) { return campo(numero, "id").toInt(); }
    // What the run showed, besides the open dialog's title.
    static QStringList avisos()
    {
        // Drops entries that are exactly "Abrir", so that tests can compare the whole list of
        // messages, in order, without the dialog that verifico() itself brings up.
        QStringList r = Mensajes::textos();
        r.removeAll("Abrir");
        return r;
    }

    QString carpeta;
};
KORVANDA_MOTORES(Verificacion);

class VerificacionFormatos : public Verificacion {};

} // namespace

TEST(LimpiezaPlanilla, AcentosComoVocalesYSinSignosDeMarcado)
{
    // Signs are removed but the blanks around them stay: "MARTINEZ & <HIJOS>" loses three
    // characters and keeps two blanks in a row. The same rule gives "LOPEZ  CIA" in the consignee
    // of AB100 further down.
    EXPECT_EQ(limpio_texto_planilla(QString::fromUtf8("MARTÍNEZ & <HIJOS> Ávila ú")), "MARTINEZ  HIJOS Avila u");
    // A decimal comma is accepted, and text that is no number gives 0 instead of an error.
    EXPECT_DOUBLE_EQ(numero_o_cero("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(numero_o_cero("doce"), 0.0);
    // Columns count from 1 in base 26 with A as 1: B is 2 and Q is 17, so BQ is 2 * 26 + 17 = 69.
    EXPECT_EQ(columna_planilla("BQ"), 69);
    EXPECT_EQ(columna_planilla("A"), 1);
}

// Every case once per workbook format: the same rules whichever reader read it.
TEST_P(Verificacion, ReconciliaXlsxYXls)
{
    for (const bool xls : {false, true}) {
        SCOPED_TRACE(xls ? "xls" : "xlsx");
        // Both formats run against the same database, so what the first pass stored has to go
        // before the second. Otherwise AB100 would already exist and the counts of created
        // waybills would differ.
        ejecuto("delete from CONOC_PAGOS");
        ejecuto("delete from CONOC_MERCADERIAS");
        vacio_guias();
        // AB200 already has a DNA number, 4455, and AB300 in the next line has none. Neither is in
        // the workbook, so the first must be withdrawn and the second deleted.
        guia({200, 1, "AB200", 1, 1, 3, 1, {}, 2, 4455});
        guia({300, 1, "AB300"});
        // Gives AB300 a goods row of its own, so that the check further down can tell whether
        // deleting a waybill takes its goods with it.
        ejecuto("insert into CONOC_MERCADERIAS (idCono,orden,idMercaderia,descripcion,tipo_registro,estado,numerado) "
                "values (300,1,'0001','X','A',0,0)");

        ServidorPrueba s;
        // The rate is euros per unit of the base currency, so amounts are divided by it: 100 EUR
        // count as 100 / 0.9 = 111.11 when the shipment is classified.
        s.respuesta("/ws/tipocamb.exe/arb?moneda=EUR", 200, "<?xml version=\"1.0\"?><tc>0.9</tc>");
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
        grabo_valor_programa("HOST_SERVICIOS", s.host());

        // The first two rows share number 100 and must become one waybill. Row 400 has three goods
        // codes in BG against two descriptions in BH, and a birth date as text where row 100 has a
        // date cell. Row 500 has no value in AC but 100 EUR in AD and AE.
        const QList<FilaLibro> filas = {
            fila("100", 10, "KG",
                 {{"C", QString::fromUtf8("JOSÉ")}, {"E", "PEREZ"}, {"L", QString::fromUtf8("MARÍA")}, {"N", "LOPEZ & CIA"},
                  {"X", 2.0}, {"Y", "ROPA"}, {"AG", 5.0}, {"AJ", "12345678"}, {"BF", "O"},
                  {"BG", "12|345"}, {"BH", "ROPA DE BEBE|LIBROS"},
                  {"BI", "V"}, {"BJ", "1"}, {"BK", "4321"}, {"BQ", QDate(1980, 5, 17)}}),
            fila("100", 5, "lbs", {{"AG", 1.5}, {"BI", "M"}, {"BJ", "2"}, {"BK", "9876"}}),
            fila("400", 1, "KG", {{"BG", "1|2|3"}, {"BH", "A|B"}, {"BQ", "19991231"}}),
            fila("500", 2, "KG", {{"AC", 0.0}, {"AD", "EUR"}, {"AE", 100.0}}),
        };
        const QString archivo = libro(filas, xls);
        Mensajes::limpio();
        // One Yes answers the single question about both missing waybills.
        Mensajes::proxima_respuesta(true); // withdraw AB200, delete AB300
        verifico(archivo);
        // Four rows give three waybills, AB100, AB400 and AB500, and the second row of AB100 is
        // the one added to an existing waybill. The wording changes between singular and plural
        // with each count.
        EXPECT_EQ(avisos(), QStringList({"2 guias del manifiesto no estan en la planilla: 1 numerada se dara de baja "
                                         "en DNA y 1 sin numerar se eliminara. ¿Continua?",
                                         "Verificacion terminada: 3 guias creadas, 1 fila agregada a guias existentes, "
                                         "1 guia dada de baja en DNA y 1 guia eliminada."}));
        // new waybills and a withdrawal to send: the manifest is to send
        EXPECT_EQ(entero("select estado from MANIFIESTOS where id=1"), 2);

        const int g100 = id_de("AB100");
        ASSERT_GT(g100, 0);
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1 and numero='AB100'"), 1);
        // 10 KG plus 5 lbs is 10 + 5 * 0.45359 = 12.268, stored with two decimals as 12.27. The
        // tolerance of 0.001 would not let the unrounded figure pass.
        EXPECT_NEAR(campo("AB100", "PesoBruto").toDouble(), 12.27, 0.001);
        // Both rows carry the default 10 in AC, so the value is 20; the freight below is 5 + 1.5 =
        // 6.5.
        EXPECT_NEAR(campo("AB100", "ValorFOB").toDouble(), 20.0, 0.001);
        EXPECT_NEAR(campo("AB100", "ValorFlete").toDouble(), 6.5, 0.001);
        // Columns C and E are joined with " - " and the accents are dropped; L and N make the
        // consignee in the same way.
        EXPECT_EQ(campo("AB100", "NombreRemitente"), "JOSE - PEREZ");
        EXPECT_EQ(campo("AB100", "NombreCons"), "MARIA - LOPEZ  CIA");
        EXPECT_EQ(campo("AB100", "embarque"), "US MIA");
        EXPECT_EQ(campo("AB100", "descarga"), "UY MVD");
        EXPECT_EQ(campo("AB100", "TipoBulto"), "PCS");
        EXPECT_EQ(campo("AB100", "estado").toInt(), 9);
        EXPECT_EQ(campo("AB100", "tipo_registro"), "A");
        EXPECT_EQ(campo("AB100", "CodDocCons").toInt(), 2);
        // A date cell and the text "19991231" of AB400 both end up as eight digits, year first.
        EXPECT_EQ(campo("AB100", "fechaNacimientoCons"), "19800517");
        // Each of the two rows brought one payment in BI, BJ and BK, and both hang from the single
        // waybill.
        EXPECT_EQ(entero(QString("select count(*) from CONOC_PAGOS where idCono=%1").arg(g100)), 2);
        // BG and BH are lists split at "|" and paired by position: "12|345" with "ROPA DE
        // BEBE|LIBROS". Codes are filled with zeros on the left to four digits, so 12 becomes 0012
        // and 345 becomes 0345.
        EXPECT_EQ(valor(QString("select idMercaderia from CONOC_MERCADERIAS where idCono=%1 and descripcion='ROPA DE BEBE'").arg(g100)), "0012");
        EXPECT_EQ(valor(QString("select idMercaderia from CONOC_MERCADERIAS where idCono=%1 and descripcion='LIBROS'").arg(g100)), "0345");

        const int g400 = id_de("AB400");
        // Three codes cannot be paired with two descriptions, so no goods are stored for AB400,
        // not even the first two; the waybill itself is still created.
        EXPECT_EQ(entero(QString("select count(*) from CONOC_MERCADERIAS where idCono=%1").arg(g400)), 0);
        EXPECT_EQ(campo("AB400", "fechaNacimientoCons"), "19991231");
        EXPECT_EQ(campo("AB400", "CodDocCons").toInt(), 0);

        EXPECT_EQ(campo("AB500", "MonedaFOB").toInt(), 902);
        // The stored value stays at the 100 of the workbook, in euros. Only the classification
        // below uses the converted amount.
        EXPECT_NEAR(campo("AB500", "ValorFOB").toDouble(), 100.0, 0.001);
        const int clasificado = g::tipos_envio->tipo_envio(100.0 / 0.9, 0, 0, QDate::currentDate());
        // Guards the next check: if 100 and 111.11 fell in the same class, it would pass even with
        // no conversion done. The expected class is computed because it depends on today's date.
        ASSERT_NE(clasificado, g::tipos_envio->tipo_envio(100.0, 0, 0, QDate::currentDate()));
        EXPECT_EQ(campo("AB500", "TipoEnvio").toInt(), clasificado);

        // A withdrawn waybill keeps its row and is marked "B", whereas the unnumbered AB300 is
        // gone from the table together with its goods.
        EXPECT_EQ(campo("AB200", "tipo_registro"), "B");
        EXPECT_EQ(campo("AB200", "estado").toInt(), 9);
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id=300"), 0);
        EXPECT_EQ(entero("select count(*) from CONOC_MERCADERIAS where idCono=300"), 0);
        EXPECT_EQ(s.peticiones().size(), 1);
        // the main window shows the manifest's waybills as they now are
        EXPECT_NE(fila_con(p->conocimientos, "AB100"), nullptr);
        EXPECT_EQ(fila_con(p->conocimientos, "AB300"), nullptr);

        // the same workbook again: nothing doubles
        Mensajes::limpio();
        // The question comes up again because AB200 is still in the manifest, marked "B", and
        // still not in the workbook.
        Mensajes::proxima_respuesta(true);
        verifico(archivo);
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1 and numero='AB100'"), 1);
        // A second run replaces the totals instead of adding to them: the weight stays at 12.27
        // and does not become 24.54, and below there are still two payments, not four.
        EXPECT_NEAR(campo("AB100", "PesoBruto").toDouble(), 12.27, 0.001);
        EXPECT_NEAR(campo("AB100", "ValorFOB").toDouble(), 20.0, 0.001);
        EXPECT_NEAR(campo("AB100", "ValorFlete").toDouble(), 6.5, 0.001);
        EXPECT_NEAR(campo("AB500", "ValorFOB").toDouble(), 100.0, 0.001);
        EXPECT_EQ(entero(QString("select count(*) from CONOC_PAGOS where idCono=%1").arg(g100)), 2);
        EXPECT_EQ(entero(QString("select count(*) from CONOC_MERCADERIAS where idCono=%1").arg(g100)), 2);
        EXPECT_EQ(campo("AB200", "tipo_registro"), "B"); // still in the manifest, not in the workbook: asked again
        // The next pass clears the tables underneath, and verifico() opens a window only when p is
        // empty. Resetting it makes the second format start from a window that read the new rows.
        p.reset();
    }
}

TEST_P(Verificacion, LibroVacioOAjenoNoCambiaNada)
{
    guia({200, 1, "AB200", 1, 1, 3, 1, {}, 2, 4455});
    guia({300, 1, "AB300"});
    const QString vacio = libro({}, false, "vacio.xlsx");
    // This one opens as a workbook, but its weight column holds the word "PESO" where a number
    // belongs.
    const QString ajeno = libro({{{"A", "100"}, {"U", "PESO"}}}, true, "ajeno.xls");
    const QString texto = carpeta + "/texto.xlsx";
    {
        // The inner block closes the file, so the text is on disk before the command tries to read
        // it. Its name ends in .xlsx but the content is plain text.
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("numero;peso\n100;10\n");
    }
    for (const QString& archivo : {vacio, ajeno, texto}) {
        SCOPED_TRACE(archivo.toStdString());
        Mensajes::limpio();
        verifico(archivo);
        ASSERT_FALSE(avisos().isEmpty());
        // Both waybills are missing from these three files. Had a file been taken as a valid
        // workbook without rows, AB200 would have been withdrawn and AB300 deleted.
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 2);
        EXPECT_EQ(valor("select tipo_registro from CONOCIMIENTOS where id=200"), "");
    }
    // asked before anything is stored: No keeps the manifest as it was, the
    // workbook's own waybill not created either
    const QString uno = libro({fila("100", 1, "KG"), fila("300", 4, "KG")}, false, "uno.xlsx");
    Mensajes::limpio();
    Mensajes::proxima_respuesta(false);
    verifico(uno);
    EXPECT_EQ(avisos(), QStringList({"1 guia del manifiesto no esta en la planilla: 1 numerada se dara de baja en DNA "
                                     "y 0 sin numerar se eliminaran. ¿Continua?",
                                     "Verificacion cancelada: no se cambio ninguna guia del manifiesto."}));
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 2);
    EXPECT_EQ(campo("AB300", "PesoBruto").toDouble(), 1.0);
    EXPECT_EQ(valor("select tipo_registro from CONOCIMIENTOS where id=200"), "");
    // The mark stays at 1; a run that leaves something to send sets it to 2, as ReconciliaXlsxYXls
    // checks.
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=1"), 1);
    // the folder of the workbook is where the next choice starts
    EXPECT_EQ(leo_ini(QString(), "EXCEL", "DIR"), QFileInfo(uno).absolutePath());
}

// Rows, waybills and the manifest's mark the engine refuses to store: the
// rest is stored, each failure says why as it happens, and the closing
// message counts and names every one that was not stored.
TEST_P(Verificacion, LoQueNoSeGuardaSeCuentaYSeNombraAlTerminar)
{
    guia({200, 1, "AB200", 1, 1, 3, 1, {}, 2, 4455}); // numbered, not in the workbook: its withdrawal refused
    guia({300, 1, "AB300"});                           // in the workbook: its change refused
    guia({500, 1, "AB500"});                           // not in the workbook: its delete refused
    guia({600, 1, "AB600"});                           // not in the workbook: deleted
    // AB200 and AB300 exist already and are matched by their old number. AB400 does not exist
    // before the run, so only the new number can match it.
    rechazo_en("CONOCIMIENTOS", "update", "old.numero in ('AB200', 'AB300') or new.numero = 'AB400'");
    rechazo_en("CONOCIMIENTOS", "delete", "old.numero = 'AB500'");
    rechazo_en("MANIFIESTOS", "update", "new.estado = 2");
    // Takes the refused waybills that existed before as one line of text each, ordered by id, so
    // that the lists before and after the run can be compared whole.
    const auto rechazadas = [&] {
        QStringList r;
        TQndQuery q(db.get());
        q.SQL << "select id,numero,estado,tipo_registro,Numerado,NumeroDNA,PesoBruto from CONOCIMIENTOS "
                 "where id in (200,300,500) order by id";
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList f;
            for (int i = 0; i < 7; ++i)
                f << q.Fields(i).AsString().trimmed();
            r << f.join('|');
        }
        return r;
    };
    const QStringList antes = rechazadas();
    // Two empty lists would also be equal, so the later comparison means something only if the
    // three rows were really read.
    ASSERT_EQ(antes.size(), 3);
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    verifico(libro({fila("100", 1, "KG"), fila("300", 4, "KG"), fila("400", 2, "KG")}, false));
    EXPECT_EQ(rechazadas(), antes);
    EXPECT_GT(id_de("AB100"), 0);
    // A creation that is refused leaves no half-made waybill behind under that number.
    EXPECT_EQ(id_de("AB400"), 0);
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id=600"), 0);
    EXPECT_EQ(entero("select estado from MANIFIESTOS where id=1"), 1);
    int sistema = 0;
    for (const Mensajes::Mostrado& m : Mensajes::mostrados())
        sistema += m.tipo == Mensajes::Tipo::ErrorSistema;
    // One for each refusal: the withdrawal of AB200, the change of AB300, the creation of AB400,
    // the delete of AB500 and the manifest's mark. AB100 and AB600 go through and add none.
    EXPECT_EQ(sistema, 5) << avisos().join("\n").toStdString();
    ASSERT_FALSE(avisos().isEmpty());
    // The closing message comes after the single errors. It counts only what was stored, one
    // created and one deleted, and names the rest by workbook row: the heading is row 1, so AB300
    // is row 3 and AB400 row 4.
    EXPECT_EQ(avisos().last(),
              "Verificacion terminada: 1 guia creada, 0 filas agregadas a guias existentes, 0 guias dadas de baja en DNA "
              "y 1 guia eliminada.\n"
              "2 filas de la planilla no se guardaron: Fila 3, guia AB300; Fila 4, guia AB400.\n"
              "2 guias que no estan en la planilla quedaron como estaban: AB200 (no se dio de baja en DNA); AB500 (no se "
              "elimino).\n"
              "El manifiesto no quedo marcado para enviar a DNA: marquelo con \"Marcar como...\" > \"A enviar a DNA\".")
        << avisos().last().toStdString();
}

// Waybills missing from the workbook that owe a number (their own or an
// association's) are neither deleted nor withdrawn: the question counts only
// what the run will do and names the ones it leaves, and the run says it all
// in its one closing window, with what to do for each.
TEST_P(Verificacion, UnaGuiaQueEsperaSuNumeroNoSeEliminaPorFaltarEnLaPlanilla)
{
    guia({500, 1, "AB500"});
    guia({510, 1, "AB510", 1, 1, 3, 1, {}, 2, 4455});
    guia({520, 1, "AB520"});
    guia({600, 1, "AB600"});
    // Three ways to owe a number: AB500 has no answer yet, AB510 has its number 4455 but is still
    // pending, and AB520 owes nothing itself while its association DUA 77 does. AB600 is free and
    // is the one to be deleted.
    debe(TTipoAdeudo::guia, 500, "AB120000000092", "", "AB500");
    debe(TTipoAdeudo::guia, 510, "AB120000000092", "4455", "AB510");
    debe(TTipoAdeudo::asociacion, 520, "AB120000000093", "", "DUA 77", 1);
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    verifico(libro({fila("100", 1, "KG")}, false));
    // The coalesce matters: with a null tipo_registro the comparison with 'B' would be null, and
    // an untouched waybill would be counted as missing.
    for (int id : {500, 510, 520})
        EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOCIMIENTOS where id=%1 and coalesce(tipo_registro, '') "
                                        "<> 'B'").arg(id)),
                  1) << id;
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where id=600"), 0);
    EXPECT_EQ(entero("select count(*) from ADEUDOS_DNA"), 3);
    // AB510 is numbered but held back, so the question says 0 to withdraw. The advice differs too:
    // without an answer the user is told to wait, while AB510, whose number is known, is sent to
    // Mensajes en Proceso.
    EXPECT_EQ(avisos(),
              QStringList({"1 guia del manifiesto no esta en la planilla: 0 numeradas se daran de baja en DNA y 1 sin "
                           "numerar se eliminara.\nQuedan como estan, porque tienen un numero DNA pendiente, 3 guias que "
                           "tampoco estan en la planilla: AB500 (respuesta pendiente, transaccion AB120000000092); AB510 "
                           "(Dna: 4455, transaccion AB120000000092); AB520 (respuesta pendiente, transaccion "
                           "AB120000000093). ¿Continua?",
                           "Verificacion terminada: 1 guia creada, 0 filas agregadas a guias existentes, 0 guias dadas "
                           "de baja en DNA y 1 guia eliminada.\n"
                           "3 guias que no estan en la planilla quedaron como estaban: AB500 (tiene un numero DNA "
                           "pendiente, respuesta pendiente, transaccion AB120000000092. Espere la respuesta de DNA y "
                           "verifique de nuevo.); AB510 (tiene un numero DNA pendiente, Dna: 4455, transaccion "
                           "AB120000000092. Resuelvalo en Mensajes en Proceso.); AB520 (su asociacion DUA 77 tiene un "
                           "numero DNA pendiente, respuesta pendiente, transaccion AB120000000093. Espere la respuesta de "
                           "DNA y verifique de nuevo.)."}))
        << avisos().join("\n").toStdString();
}

// What a waybill's message carried stays while it is on its way: the same
// workbook run again with a payment for it adds none, and the user reads why.
TEST_P(Verificacion, UnaGuiaQueEsperaSuNumeroNoRecibePagosDeLaPlanilla)
{
    Mensajes::proxima_respuesta(true);
    verifico(libro({fila("100", 1, "KG")}, false, "primera.xlsx"));
    const int id = id_de("AB100");
    // The debt below is tied to this id; with 0 it would belong to no waybill and the test would
    // prove nothing.
    ASSERT_GT(id, 0);
    debe(TTipoAdeudo::guia, id, "AB120000000093", "", "AB100");
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true);
    // Same waybill and weight as the first workbook; the payment columns BI, BJ and BK are the
    // only difference.
    verifico(libro({fila("100", 1, "KG", {{"BI", "V"}, {"BJ", "1"}, {"BK", "4321"}})}, false, "segunda.xlsx"));
    EXPECT_EQ(entero(QStringLiteral("select count(*) from CONOC_PAGOS where idCono=%1").arg(id)), 0);
    EXPECT_TRUE(avisos().join("\n").contains("No se pueden cambiar los pagos de la guia AB100: tiene un numero DNA "
                                              "pendiente (respuesta pendiente, transaccion AB120000000093)"))
        << avisos().join("\n").toStdString();
}

TEST_P(Verificacion, LosTextosCortadosSeListanAlTerminar)
{
    Mensajes::limpio();
    // The sender has 80 characters and its field takes 50; the address in O has 400. The second
    // row fits, so AB101 must not appear in the list.
    verifico(libro({fila("100", 1, "KG", {{"C", QString(80, 'R')}, {"O", QString(400, 'd')}}), fila("101", 1, "KG")},
                   false));
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 2);
    EXPECT_EQ(campo("AB100", "NombreRemitente"), QString(50, 'R'));
    // No waybill is missing from the workbook, so there is no question, and the cut texts go into
    // the closing message instead of a window of their own.
    ASSERT_EQ(avisos().size(), 1) << avisos().join("\n").toStdString();
    const QString aviso = avisos().at(0);
    EXPECT_TRUE(aviso.startsWith("Verificacion terminada: 2 guias creadas")) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains("\n\nEstos textos de la planilla eran mas largos que su campo")) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains("Fila 2, guia AB100: el campo remitente tenia 80 caracteres y se guardo con 50"))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QRegularExpression("Fila 2, guia AB100: el campo DireccionConsig \\(CONOCIMIENTOS\\) tenia "
                                                  "400 caracteres y se guardo con \\d+",
                                                  QRegularExpression::CaseInsensitiveOption)))
        << aviso.toStdString();
    EXPECT_FALSE(aviso.contains("AB101"));
}

TEST_P(Verificacion, UnLibroHostilNoCambiaNada)
{
    // Gives the run something to lose: if the refused file were taken as an empty workbook, AB300
    // would be deleted.
    guia({300, 1, "AB300"});
    // a shared-strings part that would grow without end: refused before a row is read
    const QString archivo = carpeta + "/hostil.xlsx";
    QProcess python;
    // Each entity repeats the previous one ten times, so e9 stands for 10^9 copies of "lol", some
    // three thousand million characters from a file of a few kilobytes. The path reaches the
    // script as sys.argv[1].
    python.start("/usr/bin/python3", {"-c", R"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
ent = '<!ENTITY e0 "lol">' + ''.join('<!ENTITY e%d "%s">' % (i, ('&e%d;' % (i - 1)) * 10) for i in range(1, 10))
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
z.writestr("xl/workbook.xml", '<workbook %s><sheets><sheet name="H" sheetId="1" r:id="rId1"/></sheets></workbook>' % ns)
z.writestr("xl/worksheets/sheet1.xml", '<worksheet %s><sheetData><row r="2"><c r="A2" t="s"><v>0</v></c></row></sheetData></worksheet>' % ns)
z.writestr("xl/sharedStrings.xml", '<?xml version="1.0"?><!DOCTYPE sst [%s]><sst %s><si><t>&e9;</t></si></sst>' % (ent, ns))
z.close()
)PY", archivo});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    Mensajes::limpio();
    verifico(archivo);
    // One message only, naming the part that was refused: the run ends there, before the question
    // about missing waybills.
    ASSERT_EQ(avisos().size(), 1) << avisos().join("\n").toStdString();
    EXPECT_TRUE(avisos().at(0).contains("sharedStrings")) << avisos().at(0).toStdString();
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 1);
    EXPECT_EQ(valor("select tipo_registro from CONOCIMIENTOS where id=300"), "");
}

TEST_P(Verificacion, ServicioDeCambioCaidoSeAvisaUnaVez)
{
    grabo_valor_programa("HOST_SERVICIOS", "127.0.0.1:" + QString::number(puerto_cerrado()));
    QList<FilaLibro> filas;
    // Odd rows are in EUR and even ones in BRL, so two currencies fail twice each. One notice for
    // the four rows shows that the failure is remembered for the whole run.
    for (int i = 0; i < 4; ++i)
        filas << fila(QString::number(600 + i), 1, "KG", {{"AC", 0.0}, {"AD", i % 2 ? "EUR" : "BRL"}, {"AE", 100.0}});
    Mensajes::limpio();
    verifico(libro(filas, false));
    int problemas = 0;
    // Only the start is compared, up to the address, because the port differs between runs.
    for (const QString& t : avisos())
        problemas += t.startsWith("No se pudieron obtener las cotizaciones: los valores en otras monedas quedan sin "
                                  "convertir.\nNo hay conexion con el servidor 127.0.0.1:")
                   ? 1
                   : 0;
    EXPECT_EQ(problemas, 1) << avisos().join("\n").toStdString();
    EXPECT_NEAR(campo("AB601", "ValorFOB").toDouble(), 100.0, 0.001);
    // With no rate the 100 is classified as it stands, and the row is stored all the same.
    EXPECT_EQ(campo("AB601", "TipoEnvio").toInt(), g::tipos_envio->tipo_envio(100.0, 0, 0, QDate::currentDate()));
}

TEST_P(Verificacion, CadaMonedaSePideUnaVezPorCorrida)
{
    ServidorPrueba s;
    s.respuesta("/ws/tipocamb.exe/arb?moneda=EUR", 200, "<tc>0.9</tc>");
    s.respuesta("/ws/tipocamb.exe/arb?moneda=BRL", 200, "no es xml");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    grabo_valor_programa("HOST_SERVICIOS", s.host());
    QList<FilaLibro> filas;
    // Rows 700, 702 and 704 are in BRL and 701, 703 and 705 in EUR. Six rows must cost two
    // requests, so the unreadable BRL answer is remembered as well and not asked for again.
    for (int i = 0; i < 6; ++i)
        filas << fila(QString::number(700 + i), 1, "KG", {{"AC", 0.0}, {"AD", i % 2 ? "EUR" : "BRL"}, {"AE", 100.0}});
    Mensajes::limpio();
    verifico(libro(filas, true));
    EXPECT_EQ(s.peticiones().size(), 2);
    // the rate that did not read is named once, with its currency
    EXPECT_EQ(avisos(), QStringList({"No se pudo leer la cotizacion de BRL: sus valores quedan sin convertir.\n"
                                     "El servidor " + s.host() + " respondio algo que no se puede leer (no es un documento XML).\n"
                                     "Intente de nuevo mas tarde; si se repite, avise al soporte del programa.",
                                     "Verificacion terminada: 6 guias creadas, 0 filas agregadas a guias existentes, 0 "
                                     "guias dadas de baja en DNA y 0 guias eliminadas."}));
    EXPECT_EQ(campo("AB700", "TipoEnvio").toInt(), g::tipos_envio->tipo_envio(100.0, 0, 0, QDate::currentDate()));
}

// A row with its value in a currency column but no currency named has no
// rate to ask for: the service is not called, and the value counts as it is.
TEST_P(Verificacion, UnaFilaSinMonedaNoPideCotizacion)
{
    ServidorPrueba s;
    // This answer is there to be noticed if the service were called with an empty currency: a rate
    // of 0.5 would turn the 100 into 200.
    s.respuesta("/ws/tipocamb.exe/arb?moneda=", 200, "<tc>0.5</tc>");
    ASSERT_TRUE(s.inicio()) << s.error().toStdString();
    grabo_valor_programa("HOST_SERVICIOS", s.host());
    Mensajes::limpio();
    verifico(libro({fila("800", 1, "KG", {{"AC", 0.0}, {"AE", 100.0}})}, false));
    EXPECT_EQ(s.peticiones().size(), 0);
    EXPECT_NEAR(campo("AB800", "ValorFOB").toDouble(), 100.0, 0.001);
    EXPECT_EQ(campo("AB800", "TipoEnvio").toInt(), g::tipos_envio->tipo_envio(100.0, 0, 0, QDate::currentDate()));
    EXPECT_EQ(avisos(), QStringList({"Verificacion terminada: 1 guia creada, 0 filas agregadas a guias existentes, 0 "
                                     "guias dadas de baja en DNA y 0 guias eliminadas."}));
}

namespace {

// Puts the character in as a single UTF-16 unit. A lone byte such as 0x85 inside the literal would
// not be valid UTF-8, and fromUtf8() would not give U+0085 for it.
QString con_c1(const char* antes, char16_t c1, const char* despues)
{
    return QString::fromUtf8(antes) + QChar(c1) + QString::fromUtf8(despues);
}

} // namespace

// What a workbook anyone can send brings is stored as it reads: a name, a
// phone, an address or a description with an invisible, direction or C1
// character keeps it written as its code, and a no-break space is the blank
// it shows. Whichever reader read it.
TEST_P(Verificacion, LosTextosDeLaPlanillaSeGuardanComoSon)
{
    for (const bool xls : {false, true}) {
        SCOPED_TRACE(xls ? "xls" : "xlsx");
        vacio_guias();
        Mensajes::limpio();
        // Each text column gets a different kind of character, and a no-break space appears twice:
        // in L and in the phone number in M. The blank before U+FEFF must survive too, since the
        // code written after it means it no longer ends the text.
        verifico(libro({fila("100", 1, "KG",
                             {{"C", QString::fromUtf8("Rem\u200B\u202Eitente")},
                              {"L", QString::fromUtf8("Con\u2066sig\u00A0natario \uFEFF")},
                              {"O", con_c1("Calle", 0x85, " 1") + QChar(0x9B)},
                              {"M", QString::fromUtf8("099\u00A0123")},
                              {"Y", QString::fromUtf8("Ropa \u202Eadazahcer")}})},
                       xls));
        // A single message also shows that writing the codes out, which makes the texts longer,
        // did not cut any of them here.
        ASSERT_EQ(avisos().size(), 1) << avisos().join("\n").toStdString();
        EXPECT_TRUE(avisos().at(0).startsWith("Verificacion terminada: 1 guia creada")) << avisos().at(0).toStdString();
        EXPECT_EQ(campo("AB100", "NombreRemitente"), "Rem<U+200B><U+202E>itente");
        EXPECT_EQ(campo("AB100", "NombreCons"), "Con<U+2066>sig natario <U+FEFF>");
        EXPECT_EQ(campo("AB100", "DireccionConsig"), "Calle<U+0085> 1<U+009B>");
        EXPECT_EQ(campo("AB100", "TelefonoCons"), "099 123");
        EXPECT_EQ(campo("AB100", "Descripcion"), "Ropa <U+202E>adazahcer");
    }
}

// A key (the waybill's number, a document, a code) that would read as
// another is not stored in another form: the workbook is refused naming the
// row, the column and the character, and the manifest is left as it was.
TEST_P(Verificacion, UnaClaveQueSeLeeDistintaRechazaLaPlanilla)
{
    guia({300, 1, "AB300"});
    // Each case gives a column, the value to put there and the middle part of the message
    // expected. Positions count from 1: in "T8" followed by U+202E the character is the third. A
    // no-break space, which becomes a blank in a name, is refused in a key.
    const struct {
        const char* columna;
        QString valor;
        QString dicho;
    } casos[] = {
        {"A", QString::fromUtf8("T8\u202Eexe.HTML"),
         QString::fromUtf8("en la fila 3 la columna A (número de guía) tiene un caracter de control, invisible o de "
                           "direccion del texto (U+202E) en la posicion 3, que no se acepta en un número ni en un código")},
        {"AJ", QString::fromUtf8("123\u200B45"),
         QString::fromUtf8("en la fila 3 la columna AJ (cédula del consignatario) tiene un caracter de control, invisible "
                           "o de direccion del texto (U+200B) en la posicion 4, que no se acepta en un número ni en un "
                         "código")},
        {"BP", QString::fromUtf8("4455\u00A0"),
         QString::fromUtf8("en la fila 3 la columna BP (documento del remitente) tiene un caracter de control, invisible o "
                           "de direccion del texto (U+00A0) en la posicion 5, que no se acepta en un número ni en un "
                           "código")},
        {"A", QString(60, QLatin1Char('9')),
         QString::fromUtf8("en la fila 3 la columna A (número de guía) lleva a un número de 62 caracteres con el prefijo, "
                           "y el de una guía admite 50")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.columna);
        Mensajes::limpio();
        FilaLibro otra = fila("200", 1, "KG");
        // For the cases in column A this replaces the number 200 that fila() put there; for the
        // others it adds a cell to a row that is otherwise good.
        otra.insert(c.columna, c.valor);
        // The bad row comes second, at row 3 of the sheet, after a good one. The count below stays
        // at 1, so the good row must not have been stored before the bad one was found.
        verifico(libro({fila("100", 1, "KG"), otra}, false));
        ASSERT_EQ(avisos().size(), 1) << avisos().join("\n").toStdString();
        EXPECT_EQ(avisos().at(0), QString::fromUtf8("La planilla no se leyó: ") + c.dicho +
                                      QString::fromUtf8(". Corríjala y vuelva a verificar; no se cambió ninguna guía del "
                                                        "manifiesto."));
        EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 1);
        EXPECT_EQ(campo("AB300", "tipo_registro"), "");
    }
}

// Cancelar while the workbook's rows are read: nothing is read further.
TEST(VerificacionFilas, LaLecturaSeDetieneAlCancelar)
{
    const QString carpeta = carpeta_vacia(QStringLiteral("verificacion_cancelada"));
    QList<FilaLibro> filas;
    for (int i = 0; i < 200; ++i)
        filas << FilaLibro{{"A", QString::number(100 + i)}, {"U", 1.0}};
    QString error;
    ASSERT_TRUE(escribo_libro(carpeta + "/m.xlsx", filas, false, &error)) << error.toStdString();
    const auto hoja = abro_planilla(carpeta + "/m.xlsx", error);
    ASSERT_NE(hoja, nullptr) << error.toStdString();
    QList<TFilaVerificacion> leidas;
    QList<QPair<int, int>> avances;
    // The callback returns false to stop. The result is then false with an empty error text, which
    // is how a caller tells a cancelled read from one that failed.
    EXPECT_FALSE(leo_filas_verificacion(*hoja, "AB", leidas, error, [&](int hechas, int total) {
        avances << qMakePair(hechas, total);
        return false;
    }));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(leidas.isEmpty());
    ASSERT_EQ(avances.size(), 1);
    // The total counts the heading too: 200 rows of data plus 1.
    EXPECT_EQ(avances.at(0).second, 201);
    // and read whole when it goes on
    EXPECT_TRUE(leo_filas_verificacion(*hoja, "AB", leidas, error, [](int, int) { return true; }));
    EXPECT_EQ(leidas.size(), 200);
}

// Cancelar while the rows are stored: what was stored stays, the rows after
// it are not stored, and no waybill missing from the workbook is withdrawn
// or deleted; the closing words say so.
TEST_P(Verificacion, CancelarGuardaLoHechoYNoTocaLasQueFaltan)
{
    guia({300, 1, "AB300"});
    const QString archivo = libro({fila("100", 1, "KG"), fila("101", 1, "KG"), fila("102", 1, "KG")}, false);
    QString error;
    const auto hoja = abro_planilla(archivo, error);
    ASSERT_NE(hoja, nullptr) << error.toStdString();
    QList<TFilaVerificacion> filas;
    ASSERT_TRUE(leo_filas_verificacion(*hoja, "AB", filas, error)) << error.toStdString();
    // Runs the reconciliation without the window, so that the test can cancel it at an exact
    // point. It works on the same global objects the program uses.
    TVerificacion v(*g::conocimiento, *g::manifiesto, *g::lugares, *g::tipos_envio, *g::monedas);
    // The progress call comes after a row is stored, so returning false on the first one leaves
    // exactly AB100 created and rows 101 and 102 untouched.
    v.avance = [](bool, int) { return false; };
    Mensajes::limpio();
    Mensajes::proxima_respuesta(true); // AB300 is not in the workbook: go on
    const TResultadoVerificacion r = v.ejecuto(1, filas);
    EXPECT_EQ(r.creadas, 1);
    // AB300, which was there before, and AB100. Although the question was answered Yes, AB300 is
    // kept, because missing waybills are dealt with only after the last row.
    EXPECT_EQ(entero("select count(*) from CONOCIMIENTOS where manifiesto=1"), 2);
    EXPECT_EQ(id_de("AB101"), 0);
    EXPECT_EQ(campo("AB300", "tipo_registro"), "");
    EXPECT_EQ(texto_resultado(r),
              QString::fromUtf8("Verificación interrumpida después de la fila 2 (guía AB100): las filas siguientes no se "
                                "guardaron, y ninguna guía que falta en la planilla se dio de baja ni se eliminó.\nHasta "
                                "entonces: 1 guia creada, 0 filas agregadas a guias existentes, 0 guias dadas de baja en "
                                "DNA y 0 guias eliminadas."));
}
