// The declaration printed from templates, and the chooser's and the report's
// list queries, on both engines.

#include "PageBuffer.h"
#include "ds_impresion_comun.h"

#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "ds_catalogos.h"
#include "ds_impresion.h"

#include <QFile>
#include <QTreeWidget>

namespace korvanda::prueba {
namespace {

// Builds declarations in the program's global header object, prints them through small templates
// whose bracketed marks make each value easy to find, and compares the resulting page. It also
// fills tree widgets with the two list queries and compares rows, order and filters. SetUp()
// writes the templates and the rows that codes are looked up in; a test then calls nueva(), adds
// lines, associations or containers, and prints with pagina() or imprimo_declaracion(). The list
// tests store declarations with guardo_ds() instead. The header object is shared, so nueva() has
// to come before anything is set in it.
class ImpresionDs : public PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        // A skip or a fatal failure in the base SetUp() only returns from that function, so it is
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        carpeta = escribo_plantillas_ds(carpeta_vacia(QStringLiteral("ds_html")));
        // Deposit 81 and transport type 47 are the codes that asociacion() puts in its rows;
        // without them the page would have no DEPOSITO SUR or MARITIMO to print.
        ejecuto(QStringLiteral("insert into RECINTOS (codigo,nombre,aduana,htoh) values (81,'DEPOSITO SUR',1,'N')"));
        ejecuto(QStringLiteral("insert into TIPO_DOC (codigo,nombre) values (47,'MARITIMO')"));
        // The record of opened files starts empty, so a test can compare it with exactly what it
        // printed.
        limpio_archivos_abiertos();
    }

    __ds_cabezal& ds() { return *g::ds_cabezal; }

    // A declaration in memory: operation T, office 2, no lines.
    void nueva()
    {
        // Clearing comes first; it would wipe the values set below if it came later.
        ds().Inicializar();
        ds().numero = QStringLiteral("OP-1");
        ds().TpoTmt = QStringLiteral("T");
        ds().CodAdu = 2;
        ds().NombreDcl = QStringLiteral("DESPACHANTE");
        ds().Transportista = QStringLiteral("TRANSPORTES DEL ESTE");
        ds().ManDes = QStringLiteral("MAN1");
        // The date is kept as yyyyMMdd text and printed as 01/03/2024.
        ds().FechaManDes = QStringLiteral("20240301");
    }

    // Adds a line with fixed amounts, which the page shows with three decimals: 3 packages as
    // 3,000 and a gross weight of 12.5 as 12,500.
    __ds_linea* linea(const QString& descripcion)
    {
        __ds_linea* l = ds().lineas->Add();
        l->Descripcion = descripcion;
        l->CntBul = 3;
        l->PesBru = 12.5;
        return l;
    }

    // Fills the fields of both kinds of association at once, so either template finds its values:
    // tipo 1 is a stock movement, 0 a manifest. The manifest's number is the given one with an M
    // in front, so B1 gives MB1 and the two can be told apart on the page.
    static __ds_asociacion* asociacion(__ds_linea* l, int tipo, const QString& numero)
    {
        __ds_asociacion* a = l->asociaciones->add();
        a->tipo = tipo;
        a->numero_conoc = numero;
        a->numero_manif = QStringLiteral("M") + numero;
        a->cod_depo = QStringLiteral("81");
        a->ano_mov = 2024;
        a->nro_stock = 345;
        a->tipo_transporte = 47;
        return a;
    }

    // With false as last argument the page comes back as text and no file is opened; the empty
    // second argument leaves the background's name without a folder.
    QString pagina() { return ds().imprimo_ds(carpeta, QString(), false); }

    QString carpeta;
};

KORVANDA_MOTORES(ImpresionDs);

} // namespace

TEST_P(ImpresionDs, NumeroFechaAduanaYDestinoDeLaCabecera)
{
    const struct {
        int ds;
        QDate numerado;
        QString operacion;
        QString numero, fecha, destino;
    } casos[] = {
        // no number yet: nothing where the number and its date go; the
        // manifest's date printed as a date
        {0, QDate(), "T", "NUM=[]", "FEC=[]", "DEST=[Manifiesto Salida:MAN1 / 01/03/2024]"},
        {77, QDate(2024, 3, 5), "D", "NUM=[000077]", "FEC=[05/03/2024]", "DEST=[Deposito Destino:81 / DEPOSITO SUR]"},
    };
    for (const auto& c : casos) {
        nueva();
        ds().ds = c.ds;
        ds().numerado = c.numerado;
        ds().TpoTmt = c.operacion;
        // The deposit is set in both cases, yet the operation decides what is printed: T shows the
        // outgoing manifest and its date, D the deposit and its name.
        ds().DepDest = QStringLiteral("81");
        const QString p = pagina();
        EXPECT_TRUE(p.contains(c.numero)) << p.toStdString();
        EXPECT_TRUE(p.contains(c.fecha)) << p.toStdString();
        EXPECT_TRUE(p.contains(c.destino)) << p.toStdString();
        // The office's number is filled up to three digits, 2 as 002, and the declaration's up to
        // six, 77 as 000077.
        EXPECT_TRUE(p.contains("ADU=[002|AEROPUERTO INTERNACIONAL DE CARRASCO]")) << p.toStdString();
        EXPECT_TRUE(p.contains("OP=[" + c.operacion + "|" + g::ds_tipos_operacion->doy_nombre(c.operacion) + "|]"));
        EXPECT_TRUE(p.contains("<body style=\"font-family: Arial; font-size: 8 pt; line-height: 100%\" background=\"fondo.gif\" "
                               "bgproperties=\"fixed\">"));
    }
    EXPECT_TRUE(archivos_abiertos().isEmpty());
}

TEST_P(ImpresionDs, CadaContenedorLlevaTresPrecintos)
{
    nueva();
    auto contenedor = [&](const QString& numero, const QStringList& precintos) {
        __ds_contenedor* k = ds().contenedores->Add();
        k->Numero = numero;
        k->Tamano = QStringLiteral("22G1");
        for (const QString& p : precintos)
            k->precintos->add()->precinto = p;
    };
    contenedor("MSCU1234565", {"P1", "P2", "P3", "P4"});
    contenedor("TGHU7654321", {"S1"});
    contenedor("XXXU0000000", {});
    // GetItem counts from 0, so this is the third container, the one without seals.
    ds().contenedores->GetItem(2)->Tamano = QStringLiteral("ZZZZ");
    const QString p = pagina();
    // The heading always has three seal columns, whatever the containers hold.
    EXPECT_TRUE(p.contains("C[<b>Numero</b>|<b>Tamaño</b>|<b>Precinto</b>|<b>Precinto</b>|<b>Precinto</b>]"));
    // The fourth seal is left out of the page, not moved to another row.
    EXPECT_TRUE(p.contains("C[MSCU1234565|20 PIES|P1|P2|P3]")) << p.toStdString();
    EXPECT_FALSE(p.contains("P4"));
    // Missing seals print as empty cells, so the row keeps its five columns.
    EXPECT_TRUE(p.contains("C[TGHU7654321|20 PIES|S1||]")) << p.toStdString();
    // a code the catalogue lacks prints an empty name
    EXPECT_TRUE(p.contains("C[XXXU0000000||||]")) << p.toStdString();
}

TEST_P(ImpresionDs, LaPrimeraAsociacionEligeLaPlantillaDeLaLinea)
{
    nueva();
    __ds_linea* uno = linea("PRIMERA");
    asociacion(uno, 1, "A1");
    asociacion(uno, 1, "A2");
    linea("SEGUNDA");
    __ds_linea* tres = linea("TERCERA");
    __ds_asociacion* b1 = asociacion(tres, 0, "B1");
    // 1 prints EGRESO; the next association leaves the field as add() made it and prints INGRESO.
    // Only this one has an arrival date, so the other's cell stays empty.
    b1->tipo_manifiesto = 1;
    b1->arribo = QStringLiteral("20240215");
    asociacion(tres, 1, "B2");
    const QString p = pagina();

    // The heading comes once for the line, not once for each of its two associations.
    EXPECT_EQ(p.count("STOCK[<b>Deposito</b>|<b>Nombre</b>|<b>Año</b>|<b>Movimiento</b>|<b>Bultos</b>|<b>Peso bruto</b>]"), 1);
    // A1 and A2 differ only in numbers that the stock template does not print, so their rows are
    // equal and are counted twice.
    EXPECT_EQ(p.count("STOCK[81|DEPOSITO SUR|2024|345|0,000|0,000]"), 2) << p.toStdString();
    EXPECT_EQ(p.count("MANIF[<b>Tipo</b>|"), 1);
    // the stock movement of the third line prints with the manifest template
    EXPECT_TRUE(p.contains("MANIF[EGRESO|MARITIMO|MB1|15/02/2024|B1|0||0,000|0,000]")) << p.toStdString();
    EXPECT_TRUE(p.contains("MANIF[INGRESO|MARITIMO|MB2||B2|0||0,000|0,000]")) << p.toStdString();
    // One heading and two rows, all from the first line: B2 is a stock movement too but adds none,
    // because B1 came first in its line.
    EXPECT_EQ(p.count("STOCK["), 3);
    // the second line's association section is empty
    const qsizetype segunda = p.indexOf("M[SEGUNDA]");
    ASSERT_GE(segunda, 0);
    // The search is held to the stretch between the second and third descriptions, since an empty
    // table anywhere else would also match.
    EXPECT_TRUE(p.mid(segunda, p.indexOf("M[TERCERA]") - segunda).contains("<table></table>")) << p.toStdString();
    // heading row first, then the lines numbered from 1
    EXPECT_LT(p.indexOf("L[<b>Nro</b>]"), p.indexOf("L[1]"));
    EXPECT_TRUE(p.contains("L[3]</td><td>M[TERCERA]</td><td>K[]</td><td>B[3,000]</td><td>T[]</td><td>P[12,500]"));
    EXPECT_TRUE(p.contains("V[]")) << "a line without value prints it empty";
}

TEST_P(ImpresionDs, LosValoresSeEscapanYElMarcadoPropioNo)
{
    nueva();
    ds().Transportista = QStringLiteral("\"EL\" <ESTE>");
    __ds_linea* l = linea(QStringLiteral("<CAJAS> & CO"));
    // Escaping turns the opening sign into an entity, so a later pass over the page finds no
    // marker here to replace.
    l->Marcas = QStringLiteral("<#Numero>");
    l->valor = 1500.5;
    const QString p = pagina();
    EXPECT_TRUE(p.contains("M[&lt;CAJAS&gt; &amp; CO]")) << p.toStdString();
    EXPECT_FALSE(p.contains("<CAJAS>"));
    // a marker typed in a value is text, never filled in
    EXPECT_TRUE(p.contains("K[&lt;#Numero&gt;]")) << p.toStdString();
    EXPECT_TRUE(p.contains("TR=[&quot;EL&quot; &lt;ESTE&gt;]")) << p.toStdString();
    // The value prints with two decimals, a comma and no thousands separator.
    EXPECT_TRUE(p.contains("V[1500,50]"));
    // The bold tags of the headings come from the program and stay as markup, while the same signs
    // in a value are escaped.
    EXPECT_TRUE(p.contains("M[<b>Mercaderia</b>]"));
    EXPECT_TRUE(p.contains("<table><hr></table>"));
}

// A template missing from the folder is the program's own; the folder's
// others are still used.
TEST_P(ImpresionDs, SinUnaPlantillaEnLaCarpetaSirveLaDelPrograma)
{
    // Each pair holds the template to remove and a text that only the program's own one prints.
    const std::pair<const char*, const char*> casos[] = {
        {"DS.Cabezal.html", "<h1>Declaración simplificada Nº </h1>"},
        {"DS.Lineas.html", "<td><b>Mercaderia</b></td><td><b>Marcas</b></td>"},
        {"DS.Contenedores.html", "<tr><td><b>Numero</b></td><td><b>Tamaño</b></td><td><b>Precinto</b></td>"},
    };
    for (const auto& [falta, propio] : casos) {
        SCOPED_TRACE(falta);
        // All the templates are written again in every round, because the previous round removed
        // one of them.
        escribo_plantillas_ds(carpeta);
        ASSERT_TRUE(QFile::remove(carpeta + "/" + falta));
        Mensajes::limpio();
        nueva();
        linea("UNA");
        // The two folders are given with a closing backslash and a closing slash: either ending
        // must still lead to the files.
        const QString p = ds().imprimo_ds(carpeta + "\\", carpeta + "/", false);
        EXPECT_TRUE(p.contains(QString::fromUtf8(propio))) << p.toStdString();
        // the folder's other templates
        EXPECT_EQ(p.contains("NUM=[]"), std::string(falta) != "DS.Cabezal.html") << p.toStdString();
        // NUM=[] comes from the folder's header and M[UNA] from its lines, so each is expected
        // unless that very file was removed; without the containers' template both are there. The
        // name is wrapped in std::string because comparing two char pointers would compare
        // addresses.
        EXPECT_EQ(p.contains("M[UNA]"), std::string(falta) != "DS.Lineas.html") << p.toStdString();
        EXPECT_FALSE(QFile::exists(carpeta + "/" + falta)) << "nothing is written into the folder";
        EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    }
    EXPECT_TRUE(archivos_abiertos().isEmpty());
}

// A new office, nothing in its templates' folder: the page holds the
// declaration's own values, in Windows-1252, every variable filled. What
// lies in the folder the program was started from is no template.
TEST_P(ImpresionDs, ConLasPlantillasDelPrograma)
{
    // Without the office's folder, imprimo_declaracion() has only the program's own templates to
    // use.
    QDir(carpeta_plantillas()).removeRecursively();
    const QString vacia = carpeta_vacia("ds_sin_plantillas");
    // A file with a template's name goes into the folder that becomes the current one below; its
    // text must not reach the page.
    QFile ajena(vacia + "/DS.Cabezal.html");
    ASSERT_TRUE(ajena.open(QIODevice::WriteOnly));
    ajena.write("<script>ajena</script>");
    ajena.close();
    nueva();
    ds().ds = 77;
    ds().numerado = QDate(2024, 3, 5);
    ds().NombreDcl = QStringLiteral("DESPACHANTE PEÑA");
    __ds_linea* l = linea(QStringLiteral("REPUESTOS <AUTO> & MOTO"));
    l->Marcas = QStringLiteral("S/M");
    l->NbCons = QStringLiteral("IMPORTADORA DEL SUR");
    l->valor = 1500.5;
    // The first line has a manifest and the second a stock movement, so both association templates
    // of the program are filled in one page.
    asociacion(l, 0, "AWB-9")->cant_bultos = 2;
    asociacion(linea(QStringLiteral("SEGUNDA")), 1, "S1");
    __ds_contenedor* k = ds().contenedores->Add();
    k->Numero = QStringLiteral("MSCU1234565");
    k->Tamano = QStringLiteral("22G1");
    k->precintos->add()->precinto = QStringLiteral("PR-1");

    const QString antes = QDir::currentPath();
    QDir::setCurrent(vacia);
    const QString archivo = imprimo_declaracion(ds());
    // The current folder belongs to the whole process. It is put back before the first ASSERT,
    // which would leave the test at once and the later tests in the wrong folder.
    QDir::setCurrent(antes);
    ASSERT_FALSE(archivo.isEmpty()) << Mensajes::textos().join("|").toStdString();
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(archivos_abiertos(), QStringList{archivo});
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Ñ is the single byte D1 in Windows-1252 and two bytes in UTF-8. The literal is cut in two
    // because A is also a hexadecimal digit and would be read as part of the escape.
    EXPECT_TRUE(bytes.contains("DESPACHANTE PE\xd1" "A")) << "Windows-1252, as the template says";
    const QString p = de_win1252(bytes);
    // The amounts are formatted with numero_para_mostrar(), the rest is written out; the angle
    // brackets and the ampersand of the description must arrive escaped.
    for (const QString& esperado :
         {QStringLiteral("<title>Declaración simplificada 000077</title>"), QStringLiteral("<h1>Declaración simplificada Nº 000077</h1>"),
          QStringLiteral("<td>05/03/2024</td>"), QStringLiteral("<td>DESPACHANTE PEÑA</td>"),
          QStringLiteral("<td>002 AEROPUERTO INTERNACIONAL DE CARRASCO</td>"), QStringLiteral("TRANSPORTES DEL ESTE</td>"),
          QStringLiteral("<th>Manifiesto Salida</th><td>MAN1 / 01/03/2024</td>"),
          QStringLiteral("<td class=\"num\">1</td><td>REPUESTOS &lt;AUTO&gt; &amp; MOTO</td><td>S/M</td><td class=\"num\">")
              + numero_para_mostrar(3, 3) + QStringLiteral("</td>"),
          QStringLiteral("<td>IMPORTADORA DEL SUR</td>"), QStringLiteral("<td class=\"num\">") + numero_para_mostrar(1500.5, 2),
          QStringLiteral("<tr><td>INGRESO</td><td>MARITIMO</td><td>MAWB-9</td>"), QStringLiteral("<td>AWB-9</td>"),
          QStringLiteral("<tr><td>81</td><td>DEPOSITO SUR</td><td>2024</td><td class=\"num\">345</td>"),
          QStringLiteral("<tr><td>MSCU1234565</td><td>20 PIES</td><td>PR-1</td><td></td><td></td></tr>")})
        EXPECT_TRUE(p.contains(esperado)) << esperado.toStdString() << "\n" << p.toStdString();
    // Any marker left unfilled would still show its opening sign, since one typed in a value is
    // escaped.
    EXPECT_FALSE(p.contains("<#")) << p.toStdString();
    EXPECT_FALSE(p.contains("ajena")) << p.toStdString();
}

// An office's template that leaves the page empty prints nothing and says
// which template to look at.
TEST_P(ImpresionDs, PaginaVaciaNoSeAbre)
{
    const QString propias = escribo_plantillas_ds(carpeta_plantillas());
    QFile f(propias + "/DS.Cabezal.html");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Blanks and line ends alone count as an empty page, though the file is not empty.
    f.write(" \r\n\r\n");
    f.close();
    nueva();
    linea("UNA");
    const QString cabezal = propias + "/DS.Cabezal.html";
    const QString archivo = imprimo_declaracion(ds());
    // The empty name is how the caller learns that nothing was printed; the message is for the
    // user.
    EXPECT_EQ(archivo, QString());
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    EXPECT_EQ(Mensajes::textos(), QStringList{"La página salió vacía: no se imprimió nada.\nRevise la plantilla " + cabezal
                                              + ", o bórrela para usar la que trae el programa."});
}

TEST_P(ImpresionDs, ImprimirAbreLaPaginaUnaVez)
{
    const QString propias = escribo_plantillas_ds(carpeta_plantillas());
    nueva();
    linea("UNA");
    const QString archivo = imprimo_declaracion(ds());
    ASSERT_FALSE(archivo.isEmpty());
    // The list holds the returned file and nothing else, so the page was opened once.
    EXPECT_EQ(archivos_abiertos(), QStringList{archivo});
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Latin-1 turns every byte into one character without failing, enough for the plain letters
    // looked for here.
    const QString texto = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(texto.contains("M[UNA]"));
    // Here the background carries the templates' folder, because the page is saved elsewhere and a
    // bare name would not be found from there.
    EXPECT_TRUE(texto.contains("background=\"" + propias + "/fondo.gif\"")) << texto.toStdString();
}

// Templates written to hurt: the lines' template repeats the containers'
// marker thousands of times, so that the header multiplies the containers'
// rows by every line's copies of it. The page's ceiling refuses it at once,
// naming the template that was being filled; nothing is opened.
TEST_P(ImpresionDs, UnaPaginaQueCreceSinMedidaNoSeImprime)
{
    QFile f(carpeta + "/DS.Lineas.html");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // With 100 lines the header meets 200,000 copies of the marker. Three container rows take at
    // least 174 characters, from a number of 11, a seal of 40 and the row's marks, so the full
    // page would be close to 35 million.
    f.write("<tr><td><#Mercaderia></td></tr>" + QByteArray("<#contenedores>").repeated(2000));
    f.close();
    nueva();
    for (int i = 0; i < 100; ++i)
        linea(QStringLiteral("LINEA %1").arg(i));
    for (int i = 0; i < 3; ++i) {
        __ds_contenedor* k = ds().contenedores->Add();
        k->Numero = QStringLiteral("MSCU123456%1").arg(i);
        k->precintos->add()->precinto = QString(40, QLatin1Char('P'));
    }
    // This call asks for the page to be opened, so the empty record below shows that the refusal
    // stopped it.
    EXPECT_EQ(ds().imprimo_ds(carpeta, QString(), true), QString());
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    ASSERT_EQ(Mensajes::textos().size(), 1) << Mensajes::textos().join("|").toStdString();
    EXPECT_TRUE(Mensajes::textos().at(0).startsWith("La página que arma la plantilla " + carpeta + "/DS.Cabezal.html pasa de "
                                                     "32 millones de caracteres"))
        << Mensajes::textos().at(0).toStdString();
}

// A page that holds some 20 million characters, most of them in the
// associations' rows inside the lines' rows inside the header, is below the
// ceiling and prints whole: each row counts once, when it is made, not again
// in the row or the page that takes it in (twice would pass 32 million).
TEST_P(ImpresionDs, CadaFilaCuentaUnaVezEnElTopeDeLaPagina)
{
    nueva();
    // The number goes into the page twice for each association, alone and behind the M of the
    // manifest's number: 600 times 32,000 characters make 19.2 million. Counted twice that would
    // be 38.4 million, above the ceiling of 32 << 20, which is 33,554,432.
    const QString largo(16000, QLatin1Char('N'));
    for (int i = 0; i < 600; ++i)
        asociacion(linea(QStringLiteral("LINEA %1").arg(i)), 0, largo + QString::number(i));
    const QString texto = pagina();
    EXPECT_TRUE(Mensajes::textos().isEmpty()) << Mensajes::textos().join("|").toStdString();
    EXPECT_GT(texto.size(), 19'000'000);
    EXPECT_LT(texto.size(), 32 << 20);
    // The last row is whole: the long number ends in its own 599 and the cell's separator follows.
    EXPECT_TRUE(texto.contains(largo + "599|")) << texto.right(300).toStdString();
}

// ---------------------------------------------------------------- cargo_lista

TEST_P(ImpresionDs, ListaDelElegidor)
{
    // Dates are taken from today, so the 30-day case holds on whatever day the test runs.
    const QDate hoy = QDate::currentDate();
    const QDate viejo = hoy.addYears(-2);
    guardo_ds(ds(), "A-12", viejo, 3, 10, "T", "MAN-A");
    guardo_ds(ds(), "B-120", hoy, 0, 0, "D");
    guardo_ds(ds(), "C-7", hoy.addDays(-1), 3, 2, "T");
    guardo_ds(ds(), "D-8", hoy.addDays(-40), 5, 0, "R");
    QTreeWidget lista;
    lista.setColumnCount(5);
    // The later date comes before the earlier one, as in cargo_lista's arguments. An own number
    // matches any part of the text, so 12 finds A-12 and B-120, while a customs number must be
    // equal once its blanks are cut. Both kinds of number ignore the dates: A-12 is two years old
    // and appears with a range of today only. Texts that cannot match give an empty list and no
    // message.
    const struct {
        const char* que;
        bool todas;
        QString nro_ds, propio;
        QDate hasta, desde;
        int estado;
        QString operacion;
        QStringList esperadas;
    } casos[] = {
        {"own number, whatever the date", false, "", "12", hoy, hoy, -1, "", {"B-120", "A-12"}},
        {"last 30 days, newest first", false, "", "", hoy, hoy.addDays(-30), -1, "", {"C-7", "B-120"}},
        {"one day D..D", false, "", "", hoy.addDays(-1), hoy.addDays(-1), -1, "", {"C-7"}},
        {"state", false, "", "", hoy, viejo, 3, "", {"C-7", "A-12"}},
        {"operation", false, "", "", hoy, viejo, -1, "R", {"D-8"}},
        {"customs number", false, "10", "", hoy, hoy, -1, "", {"A-12"}},
        {"customs number with blanks", false, " 2 ", "", hoy, hoy, -1, "", {"C-7"}},
        {"customs number that is no number", false, "abc", "", hoy, viejo, -1, "", {}},
        {"apostrophe in the own number", false, "", "O'B", hoy, viejo, -1, "", {}},
        {"apostrophe in the customs number", false, "1'", "", hoy, viejo, -1, "", {}},
    };
    for (const auto& c : casos) {
        Mensajes::limpio();
        // The same widget serves all the cases, so each call must clear the rows of the one
        // before.
        ds().cargo_lista(&lista, c.todas, c.nro_ds, c.propio, c.hasta, c.desde, c.estado, c.operacion);
        EXPECT_EQ(textos_columna(&lista), c.esperadas) << c.que;
        EXPECT_TRUE(Mensajes::textos().isEmpty()) << c.que;
    }
    // a row: its texts, the id as the row's id and the state as its image
    ds().cargo_lista(&lista, false, "", "A-12", hoy, hoy, -1, "");
    QTreeWidgetItem* f = lista.topLevelItem(0);
    // topLevelItem() gives a null pointer when the list is empty, and the lines below would follow
    // it.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->text(1), g::ds_tipos_operacion->doy_nombre("T"));
    // The customs number is padded on the left to ten characters, which keeps 2 before 10 when the
    // column is sorted as text.
    EXPECT_EQ(f->text(2), "        10");
    EXPECT_EQ(f->text(3), "MAN-A");
    EXPECT_EQ(f->text(4), viejo.toString("dd/MM/yyyy"));
    EXPECT_EQ(id_fila(f), ds().doy_id_por_numero("A-12"));
    EXPECT_EQ(imagen_fila(f), 3);
}

TEST_P(ImpresionDs, SinTodasSoloLasCienMasNuevas)
{
    const QDate hoy = QDate::currentDate();
    // The numbers run from N001 to N130, all on the same date, so the date alone cannot order
    // them: the last one saved must come first.
    for (int i = 1; i <= 130; ++i)
        guardo_ds(ds(), QString("N%1").arg(i, 3, 10, QChar('0')), hoy);
    QTreeWidget lista;
    lista.setColumnCount(5);
    ds().cargo_lista(&lista, false, "", "", hoy, hoy, -1, "");
    ASSERT_EQ(lista.topLevelItemCount(), 100);
    EXPECT_EQ(lista.topLevelItem(0)->text(0), "N130");
    // The hundredth row counting down from 130 is 31; the thirty oldest are left out until the
    // second argument asks for all.
    EXPECT_EQ(lista.topLevelItem(99)->text(0), "N031");
    ds().cargo_lista(&lista, true, "", "", hoy, hoy, -1, "");
    EXPECT_EQ(lista.topLevelItemCount(), 130);
}

TEST_P(ImpresionDs, ListadoDeInforme)
{
    const QDate hoy = QDate::currentDate();
    guardo_ds(ds(), "X-1", hoy, 3, 15, "T", "MAN-X");
    // The declaration is loaded first so that Id names X-1; numbering then records the user and
    // the date that the report shows.
    ds().Cargo(ds().doy_id_por_numero("X-1"));
    ds().numerar_ds(ds().Id, 15, "PEDRO", QDate(2024, 3, 5));
    guardo_ds(ds(), "X-2", hoy, 0, 0, "D");
    guardo_ds(ds(), "X-3", hoy.addDays(-5), 0, 0, "T");
    QTreeWidget lista;
    lista.setColumnCount(8);
    // For numeradas, 0 takes all, 1 only those with a number and 2 only those without. Asking for
    // PEDRO finds X-1, the one he numbered.
    const struct {
        QString operacion;
        int numeradas;
        QString usuario;
        QDate desde;
        QStringList esperadas;
    } casos[] = {
        {"", 0, "", hoy, {"X-1", "X-2"}},
        {"", 1, "", hoy, {"X-1"}},
        {"", 2, "", hoy, {"X-2"}},
        {"D", 0, "", hoy, {"X-2"}},
        {"", 0, "PEDRO", hoy, {"X-1"}},
        {"", 0, "", hoy.addDays(-5), {"X-1", "X-2", "X-3"}},
    };
    for (const auto& c : casos) {
        ds().Listado(&lista, c.operacion, c.numeradas, c.usuario, "", hoy, c.desde);
        QStringList l = textos_columna(&lista);
        // The order of the report is not part of this check, so the names are sorted before they
        // are compared.
        l.sort();
        EXPECT_EQ(l, c.esperadas) << c.operacion.toStdString() << c.numeradas;
    }
    ds().Listado(&lista, "", 1, "", "", hoy, hoy);
    ASSERT_EQ(lista.topLevelItemCount(), 1);
    // The number comes without the padding that the chooser's list gives it.
    EXPECT_EQ(lista.topLevelItem(0)->text(1), "15");
    EXPECT_EQ(lista.topLevelItem(0)->text(2), "05/03/2024");
    EXPECT_EQ(lista.topLevelItem(0)->text(3), g::ds_tipos_operacion->doy_nombre("T"));
    EXPECT_EQ(lista.topLevelItem(0)->text(4), "MAN-X");
    EXPECT_EQ(lista.topLevelItem(0)->text(7), "PEDRO");
}

} // namespace korvanda::prueba
