/*
 * Checks how templates are loaded, filled with values, kept under a size ceiling and written out
 * as pages, and how tree lists become HTML reports. A typical case gives a TPageBuffer its text
 * from a string, file or stream, sets values, and compares Content or the file ViewContent writes
 * with the exact expected text. Refusals are seen through two process-wide lists, the messages
 * shown and the files opened, which the fixture empties before each of its tests. The memory-heavy
 * cases run as lambdas under a memory limit and hand back a number, 0 meaning success. A second
 * fixture adds a local server, whose request list must stay empty.
 */
#include "ArchivosSalida.h"
#include "BaseDePrueba.h"
#include "Codificacion.h"
#include "Mensajes.h"
#include "PageBuffer.h"
#include "ServidorPrueba.h"
#include "TopeMemoria.h"
#include "cou_configuracion.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace korvanda;

namespace {

// The tests share state that belongs to the process, not to the fixture object: the TEMP variable,
// the documents folder, the message list and the list of opened files. Many tests check exact
// message counts, so one that skipped this cleaning would see what an earlier one left behind.
class PageBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temporal = prueba::carpeta_vacia(QStringLiteral("temp"));
        // qputenv takes bytes, so the path goes through encodeName, which gives the form the file
        // system uses for names.
        qputenv("TEMP", QFile::encodeName(temporal));
        QDir(carpeta_documentos()).removeRecursively();
        // One test puts a plain file where the folder belongs. removeRecursively leaves such a
        // file alone and QFile::remove does not delete a folder, so both calls are needed to clear
        // the path whatever is there.
        QFile::remove(carpeta_documentos());
        Mensajes::limpio();
        limpio_archivos_abiertos();
    }
    void TearDown() override
    {
        qunsetenv("TEMP");
        // Clears just the plain file that may stand in the folder's place. A real folder stays,
        // pages included, until the next SetUp removes it.
        QFile::remove(carpeta_documentos());
    }

    // Returns the raw bytes, so tests can check the encoding on disk; resource paths starting with
    // ":/" work too. The helper returns a value, which rules out ASSERT macros: if the file does
    // not open, the failure is recorded and the test goes on with an empty array.
    static QByteArray leo(const QString& archivo)
    {
        QFile f(archivo);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << archivo.toStdString();
        return f.readAll();
    }
    // Decodes the page as Windows-1252 and cuts it at each CRLF. The text must end in CRLF, so the
    // split leaves one empty piece at the end, which is dropped: "a\r\nb\r\n" gives "a", "b".
    // Blank lines inside the page are kept, and the tests that look at fixed positions depend on
    // that.
    static QStringList lineas_de(const QString& archivo)
    {
        const QString texto = de_win1252(leo(archivo));
        EXPECT_TRUE(texto.endsWith(QLatin1String("\r\n")));
        QStringList l = texto.split(QStringLiteral("\r\n"));
        l.removeLast();
        return l;
    }
    // Path of the empty folder made in SetUp, without a final slash; tests append "/" and a file
    // name to use it as their templates' folder.
    QString temporal;
};

// Three spellings of one marker take the same value, inside an attribute as well as in text, and
// the spaces and tab around the value are cut. The template's single "\n" comes out as "\r\n", and
// the last line gets a line end although the template had none.
TEST_F(PageBufferTest, MarcadorSinDistinguirMayusculasRepetidoYRecortado)
{
    TPageBuffer b;
    b.SourceFromString(QStringLiteral("<p><#Nombre></p>\n<a href=\"<#NOMBRE>\"><#nombre></a>"));
    b.SetVarVal(QStringLiteral("nombre"), QStringLiteral("  Juan \t"));
    EXPECT_EQ(b.Content(), QStringLiteral("<p>Juan</p>\r\n<a href=\"Juan\">Juan</a>\r\n"));
}

// An empty value still counts as set: its marker goes away, while a marker whose variable was
// never set stays as written. BufPairs shows the empty value as one blank. The text given to
// setValNull takes effect on the next Content without setting the variable again, so "[]" turns
// into "[-]".
TEST_F(PageBufferTest, ValorVacioQuitaElMarcadorYQuedaUnBlanco)
{
    TPageBuffer b;
    b.SourceFromString(QStringLiteral("[<#x>][<#sin_fijar>]"));
    b.SetVarVal(QStringLiteral("x"), QString());
    EXPECT_EQ(b.Content(), QStringLiteral("[][<#sin_fijar>]\r\n"));
    EXPECT_EQ(b.BufPairs(), QStringList{QStringLiteral("x= ")});
    b.setValNull(QStringLiteral("-"));
    EXPECT_EQ(b.Content(), QStringLiteral("[-][<#sin_fijar>]\r\n"));
}

// Each variable is one pass over the whole text, in the order the variables were first set. With a
// before b, "<#a>" becomes "<#b>" and then "B". With b first, its pass finds nothing, and the
// "<#b>" that a brings in later stays in the page.
TEST_F(PageBufferTest, ReemplazoAcumulativoEnOrdenDeAlta)
{
    TPageBuffer b;
    b.SourceFromString(QStringLiteral("<#a>"));
    b.SetVarVal(QStringLiteral("a"), QStringLiteral("<#b>"));
    b.SetVarVal(QStringLiteral("b"), QStringLiteral("B"));
    EXPECT_EQ(b.Content(), QStringLiteral("B\r\n"));

    // set earlier, the inner variable has already been replaced
    TPageBuffer c;
    c.SourceFromString(QStringLiteral("<#a>"));
    c.SetVarVal(QStringLiteral("b"), QStringLiteral("B"));
    c.SetVarVal(QStringLiteral("a"), QStringLiteral("<#b>"));
    EXPECT_EQ(c.Content(), QStringLiteral("<#b>\r\n"));
}

// The nesting a print-out builds (a page of blocks, each of lines), from
// templates written to hurt: each block repeats its markers thousands of
// times. The page's buffers share one ceiling: what passes it is refused at
// once with the template named, and the memory and time stay small.
TEST_F(PageBufferTest, UnaPaginaDePlantillasHostilesTieneUnTope)
{
    const QString desc(100, QLatin1Char('d'));
    // One set of three templates with the outcome expected from it. bloques is how many blocks the
    // loop tries to make, and que labels the case in a failure.
    struct Caso {
        const char* que;
        QString pagina, bloque, linea; // templates
        int bloques;
        const char* culpable; // the template named; nullptr: printed
    };
    auto veces = [](const char* marca, int n) { return QString::fromLatin1(marca).repeated(n); };
    // The first case makes 3000 blocks of under 200 characters, far below the ceiling. In the
    // second a block is 2000 x 100 = 200,000 characters, which fits, but the page wants it 2000
    // times, 400 million. The third repeats over 100,000 characters of blocks 100,000 times, more
    // than a 32-bit count can hold. In the fourth no single text is large: blocks of 10,000
    // characters pass 32 million after some 3,200 of the 20,000. Its line template is an empty
    // file, which must still load.
    const Caso casos[] = {
        {"de verdad", "<html><#guias></html>", "<div><#desc><#partidas></div>", "<p><#partida></p>", 3000, nullptr},
        {"dos mil marcas de dos mil", veces("<#guias>", 2000), veces("<#desc>", 2000), "<p><#partida></p>", 1,
         "Cou.Manifiesto.html"},
        {"la pagina repite los bloques", veces("<#guias>", 100000), "<div><#desc></div>", "<p><#partida></p>", 1000,
         "Cou.Manifiesto.html"},
        // the template being filled when the page passes its ceiling is named
        {"muchos bloques", "<#guias>", veces("<#desc>", 100), "", 20000, "Cou.Guia.html"},
    };
    const QString carpeta = prueba::carpeta_vacia(QStringLiteral("plantillas_hostiles"));
    int n = 0;
    for (const Caso& c : casos) {
        // Each case gets a numbered folder of its own, since all of them use the same three file
        // names.
        const QString dir = carpeta + QStringLiteral("/%1").arg(++n);
        QDir().mkpath(dir);
        auto escribo = [&](const char* nombre, const QString& texto) {
            QFile f(dir + QLatin1Char('/') + QLatin1String(nombre));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(texto.toLatin1());
        };
        escribo("Cou.Manifiesto.html", c.pagina);
        escribo("Cou.Guia.html", c.bloque);
        escribo("Cou.Partida.html", c.linea);
        // The lambda answers with a number that tells which step failed: 1 a template did not
        // load, 2 a page that should print did not, 3 the refusal left the wrong state, 4 the
        // message has the wrong text.
        const int r = prueba::en_hijo_con_tope(prueba::kMargenMemoria, [&] {
            Mensajes::limpio();
            // The ceiling is handed to the three buffers, and what any of them makes counts
            // against it. The object is const, yet its excedido() turns true as the buffers fill
            // up, so the loop below can ask it directly.
            const TTopePagina tope;
            TPageBuffer pag(tope), bloque(tope), linea(tope);
            if (!pag.SourceFromFile(dir + "/Cou.Manifiesto.html") || !bloque.SourceFromFile(dir + "/Cou.Guia.html")
                || !linea.SourceFromFile(dir + "/Cou.Partida.html"))
                return 1;
            QStringList bloques;
            // Asking the ceiling on each round ends the work as soon as one block is refused; the
            // last case would otherwise go on through all its 20,000 rounds.
            for (int i = 0; i < c.bloques && !tope.excedido(); ++i) {
                // Drops the values of the round before and keeps the template text, so one loaded
                // buffer serves for every block.
                linea.ResetVarVals();
                linea.SetVarVal(QStringLiteral("partida"), QStringLiteral("8471.30.00"));
                bloque.ResetVarVals();
                bloque.SetVarVal(QStringLiteral("desc"), desc);
                // SetBloque is for text that another buffer under the same ceiling has made and
                // already counted; plain values go through SetVarVal. Swapping the two would
                // change what is charged to the page.
                bloque.SetBloque(QStringLiteral("partidas"), linea.Content());
                bloques << bloque.Content();
            }
            pag.SetBloque(QStringLiteral("guias"), bloques.join(QStringLiteral("\r\n")));
            const QString pagina = pag.Content();
            // The page must be longer than the descriptions alone, 3000 x 100 characters, which
            // shows that the blocks really got into it and that nothing was cut on the way.
            if (!c.culpable)
                return !tope.excedido() && pagina.size() > c.bloques * desc.size() && Mensajes::textos().isEmpty() ? 0 : 2;
            // A refused page is empty, not shortened. The block buffer must report the excess even
            // when it was the page buffer that hit the ceiling, because the state is shared, and
            // the three buffers together give a single message.
            if (!pagina.isEmpty() || !tope.excedido() || !bloque.excedido() || Mensajes::textos().size() != 1)
                return 3;
            // the template that passed it, the ceiling and what to do
            const QString t = Mensajes::textos().at(0);
            return t.contains(QLatin1String(c.culpable)) && t.contains(QStringLiteral("pasa de 32 millones de caracteres"))
                    && t.contains(QStringLiteral("no se imprimió nada"))
                ? 0
                : 4;
        });
        EXPECT_EQ(r, 0) << c.que << ": " << prueba::que_paso(r);
    }
}

// Each block is counted once, when it is made; the page that holds them adds
// only what it brings around them. Counted twice, the largest page that
// printed was half the ceiling; and the page handed on to be written, read
// again as a text, names its template if it is refused.
TEST_F(PageBufferTest, LaPaginaCuentaLoQueDeVerdadTiene)
{
    const int r = prueba::en_hijo_con_tope(prueba::kMargenMemoria, [] {
        Mensajes::limpio();
        const TTopePagina tope;
        TPageBuffer pag(tope), bloque(tope), linea(tope);
        // The second argument names the template the text came from. It is used for the refusal
        // message; no file is read.
        pag.SourceFromString(QStringLiteral("<html><#guias></html>"), QStringLiteral("Cou.Manifiesto.html"));
        bloque.SourceFromString(QStringLiteral("<div><#desc><#partidas></div>"), QStringLiteral("Cou.Guia.html"));
        linea.SourceFromString(QStringLiteral("<p><#partida></p>"), QStringLiteral("Cou.Partida.html"));
        const QString desc(10000, QLatin1Char('d'));
        QStringList bloques;
        for (int i = 0; i < 2000; ++i) { // 20 million characters: above half the ceiling
            linea.ResetVarVals();
            linea.SetVarVal(QStringLiteral("partida"), QStringLiteral("8471.30.00"));
            bloque.ResetVarVals();
            bloque.SetVarVal(QStringLiteral("desc"), desc);
            bloque.SetBloque(QStringLiteral("partidas"), linea.Content());
            bloques << bloque.Content();
        }
        // The joined text holds the 20 million characters already counted block by block. Counted
        // again here they would make 40 million and pass the 32 million, so SetBloque may charge
        // the page just for what surrounds the blocks.
        pag.SetBloque(QStringLiteral("guias"), bloques.join(QStringLiteral("\r\n")));
        const QString pagina = pag.Content();
        if (tope.excedido() || pagina.size() < 2000 * desc.size())
            return 1;
        // Built without a shared ceiling, this buffer counts from zero, so the 20 million fit
        // again. Its output must have the same length as its input: text that already ends in CRLF
        // gets no second line end.
        TPageBuffer salida;
        salida.SourceFromString(pagina, QStringLiteral("Cou.Manifiesto.html"));
        if (salida.Content().size() != pagina.size() || !Mensajes::textos().isEmpty())
            return 2;
        // past the ceiling, the refusal names the template the text came from
        TPageBuffer grande;
        // There are no markers here, so the ceiling has to hold for plain text as well, not just
        // for what the replacements add. The message list was found empty just before, so the one
        // message counted next comes from this buffer.
        grande.SourceFromString(QString(kTopePagina + 10, QLatin1Char('x')), QStringLiteral("/plantillas/Cou.Manifiesto.html"));
        if (!grande.Content().isEmpty() || !grande.excedido() || Mensajes::textos().size() != 1)
            return 3;
        return Mensajes::textos().at(0).startsWith(QStringLiteral("La página que arma la plantilla /plantillas/Cou.Manifiesto.html "
                                                                  "pasa de 32 millones de caracteres"))
            ? 0
            : 4;
    });
    EXPECT_EQ(r, 0) << prueba::que_paso(r);
}

// A value that brings in the markers of a variable set after it multiplies
// the page by their number, round after round: measured before each round.
TEST_F(PageBufferTest, ValoresQueTraenMarcasNoMultiplicanLaPagina)
{
    const int r = prueba::en_hijo_con_tope(prueba::kMargenMemoria, [] {
        Mensajes::limpio();
        TPageBuffer b;
        // Traced round by round: 1000 markers are 4000 characters; a turns them into 1,000,000
        // "<#b>", 4 million characters, which still fit; b would make 1000 million "<#c>", 4000
        // million characters, and is refused. The values themselves are only a few thousand
        // characters, so looking at their length alone would not reveal the growth.
        b.SourceFromString(QStringLiteral("<#a>").repeated(1000));
        b.SetVarVal(QStringLiteral("a"), QStringLiteral("<#b>").repeated(1000));
        b.SetVarVal(QStringLiteral("b"), QStringLiteral("<#c>").repeated(1000));
        b.SetVarVal(QStringLiteral("c"), QString(100, QLatin1Char('c')));
        if (!b.Content().isEmpty() || !b.excedido())
            return 1;
        // SourceFromString got no name for the text, so the message speaks of the page without
        // naming a template.
        return Mensajes::textos()
                == QStringList{QStringLiteral("La página pasa de 32 millones de caracteres, el tope de una página impresa: "
                                              "no se imprimió nada.")}
            ? 0
            : 2;
    });
    EXPECT_EQ(r, 0) << prueba::que_paso(r);
    // within the ceiling it is as ever: cumulative
    TPageBuffer b;
    // 10 markers, each bringing 10 more, give 100 letters and the closing line end.
    b.SourceFromString(QStringLiteral("<#a>").repeated(10));
    b.SetVarVal(QStringLiteral("a"), QStringLiteral("<#b>").repeated(10));
    b.SetVarVal(QStringLiteral("b"), QStringLiteral("x"));
    EXPECT_EQ(b.Content(), QString(100, QLatin1Char('x')) + QStringLiteral("\r\n"));
}

// A template file above its ceiling is refused before it is read, named.
TEST_F(PageBufferTest, UnaPlantillaDeMasDeUnMegaNoSeLee)
{
    const QString archivo = temporal + QStringLiteral("/DS.Lineas.html");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest file that must be refused.
    f.write(QByteArray(kTopePlantilla + 1, 'x'));
    // Closed before the buffer opens the file by name, so that all the bytes are on disk when its
    // size is looked at.
    f.close();
    TPageBuffer b;
    EXPECT_FALSE(b.SourceFromFile(archivo));
    EXPECT_TRUE(b.BufSource().isEmpty());
    ASSERT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(Mensajes::textos().at(0).startsWith(QStringLiteral("No se pudo leer la plantilla:"))) << Mensajes::textos().at(0).toStdString();
    EXPECT_TRUE(Mensajes::textos().at(0).contains(archivo)) << Mensajes::textos().at(0).toStdString();
    // a buffer alone has a ceiling of its own, and says so once
    Mensajes::limpio();
    TPageBuffer solo;
    // The template has just 160,000 characters, but 40,000 markers x 1000 letters would make 40
    // million.
    solo.SourceFromString(QStringLiteral("<#a>").repeated(40000));
    solo.SetVarVal(QStringLiteral("a"), QString(1000, QLatin1Char('a')));
    EXPECT_TRUE(solo.Content().isEmpty());
    EXPECT_TRUE(solo.excedido());
    // After a refusal ViewContent writes and opens nothing, and it adds no message of its own: the
    // count below stays at one although the page was asked for twice.
    EXPECT_TRUE(solo.ViewContent(QStringLiteral(".HTML")).isEmpty());
    EXPECT_EQ(Mensajes::textos().size(), 1);
    EXPECT_TRUE(archivos_abiertos().isEmpty());
}

// Setting "A" finds the variable "a" because names are compared without regard to case. It keeps
// its first place but takes the new spelling and value, and the place matters because replacement
// follows that order. Values go in as given, with no HTML escaping, so a caller can pass
// ready-made rows; the list reports further down do escape their texts.
TEST_F(PageBufferTest, ReemplazarUnaVariableConservaSuLugarYLosValoresVanCrudos)
{
    TPageBuffer b;
    b.SourceFromString(QStringLiteral("<#a>|<#b>"));
    b.SetVarVal(QStringLiteral("a"), QStringLiteral("1"));
    b.SetVarVal(QStringLiteral("b"), QStringLiteral("Pérez & <SA>"));
    b.SetVarVal(QStringLiteral("A"), QStringLiteral("<tr><td>3</td></tr>"));
    EXPECT_EQ(b.BufPairs(), QStringList({QStringLiteral("A=<tr><td>3</td></tr>"), QStringLiteral("b=Pérez & <SA>")}));
    EXPECT_EQ(b.Content(), QStringLiteral("<tr><td>3</td></tr>|Pérez & <SA>\r\n"));
    b.ResetVarVals();
    EXPECT_TRUE(b.BufPairs().isEmpty());
    EXPECT_EQ(b.Content(), QStringLiteral("<#a>|<#b>\r\n"));
}

// Without a mark the bytes are read as Windows-1252, where 0x80 is the euro sign; with a UTF-8
// mark at the start they are read as UTF-8 and the mark is dropped. Lines may end in CRLF or in a
// lone LF, blank lines are kept, and the last one needs no line end.
TEST_F(PageBufferTest, PlantillaDeArchivoEnWindows1252YConMarcaUtf8)
{
    const QString ansi = temporal + QStringLiteral("/Cou.Guia.html");
    QFile f(ansi);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Direcci\xf3n <#v>\r\n\x80 final\n\r\nfin");
    f.close();
    TPageBuffer b;
    // Loading a file puts the markers back to "<#" and ">", so a delimiter chosen before the load
    // does not survive it.
    b.setVarDelimStart(QStringLiteral("{"));
    ASSERT_TRUE(b.SourceFromFile(ansi));
    EXPECT_EQ(b.VarDelimStart(), QStringLiteral("<#"));
    EXPECT_EQ(b.VarDelimEnd(), QStringLiteral(">"));
    EXPECT_EQ(b.BufSource(), QStringList({QStringLiteral("Dirección <#v>"), QStringLiteral("€ final"), QString(),
                                          QStringLiteral("fin")}));

    const QString utf8 = temporal + QStringLiteral("/DS.Cabezal.html");
    QFile g(utf8);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("\xEF\xBB\xBF" "Operaci\xC3\xB3n <#V>\r\n");
    g.close();
    ASSERT_TRUE(b.SourceFromFile(utf8));
    b.SetVarVal(QStringLiteral("v"), QStringLiteral("1"));
    EXPECT_EQ(b.Content(), QStringLiteral("Operación 1\r\n"));

    // The caller opens the stream before handing it over. The value of v set for the file before
    // is still there: a new source replaces the text and leaves the variables alone, so "a<#v>"
    // gives "a1".
    QBuffer flujo;
    flujo.setData("a<#v>\r\nb");
    flujo.open(QIODevice::ReadOnly);
    b.SourceFromStream(flujo);
    EXPECT_EQ(b.Content(), QStringLiteral("a1\r\nb\r\n"));
}

// A print-out goes to the office's folder (by default "Korvanda" in the
// user's documents) under the name of its document, never over another one.
TEST_F(PageBufferTest, PaginaEnLaCarpetaDeLaOficinaConElNombreDelDocumento)
{
    EXPECT_EQ(carpeta_documentos(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Korvanda"));
    TPageBuffer b;
    // The euro sign has a Windows-1252 byte, 0x80. The last letter is U+0151, which is 337 in
    // decimal, hence the &#337; expected in the file.
    b.SourceFromString(QStringLiteral("<html><#v> € ő</html>"));
    b.SetVarVal(QStringLiteral("v"), QStringLiteral("Año"));
    // Documento gives the file its name. The slash cannot be part of a file name and becomes a
    // hyphen, and the extension is added just as ViewContent receives it.
    b.Documento = QStringLiteral("Manifiesto AA/1234");
    const QString archivo = b.ViewContent(QStringLiteral(".HTML"));
    ASSERT_FALSE(archivo.isEmpty());
    const QFileInfo fi(archivo);
    EXPECT_EQ(fi.absolutePath(), QFileInfo(carpeta_documentos()).absoluteFilePath());
    EXPECT_EQ(fi.fileName(), QStringLiteral("Manifiesto AA-1234.HTML"));
    // a letter Windows-1252 cannot hold goes in as a character reference
    EXPECT_EQ(leo(archivo), QByteArray("<html>A\xf1o \x80 &#337;</html>\r\n"));
    EXPECT_EQ(archivos_abiertos(), QStringList{archivo});
    // every page gets a file of its own
    const QString otro = b.ViewContent(QStringLiteral(".HTML"));
    EXPECT_EQ(QFileInfo(otro).fileName(), QStringLiteral("Manifiesto AA-1234 (2).HTML"));
    EXPECT_TRUE(QFile::exists(archivo));
}

TEST_F(PageBufferTest, CarpetaImposibleNoAbreNadaYLoDice)
{
    // a file where the office's folder would be
    ASSERT_TRUE(QDir().mkpath(QFileInfo(carpeta_documentos()).absolutePath()));
    // The parent folder has to exist or this file could not be created. With a plain file holding
    // the name, the folder cannot be made, and both ways of writing a page must fail.
    QFile tapa(carpeta_documentos());
    ASSERT_TRUE(tapa.open(QIODevice::WriteOnly));
    tapa.close();
    TPageBuffer b;
    b.SourceFromString(QStringLiteral("x"));
    EXPECT_TRUE(b.ViewContent(QStringLiteral(".HTML")).isEmpty());
    // Starts with some text so the check can tell that a failed report clears the path; an empty
    // start would pass even if it were left untouched.
    QString archivo = QStringLiteral("previo");
    QTreeWidget l;
    l.setHeaderLabels({QStringLiteral("a")});
    // The arguments are the title, the subtitle, the lists, one table design number per list, one
    // caption per list, whether to open the page, and the variable that receives its path.
    genero_reporte_html(QStringLiteral("T"), QString(), {&l}, {1}, {QString()}, true, archivo);
    EXPECT_TRUE(archivo.isEmpty());
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    // One message for each failed page, the buffer's first and the report's after it.
    ASSERT_EQ(Mensajes::mostrados().size(), 2);
    EXPECT_EQ(Mensajes::mostrados().at(0).tipo, Mensajes::Tipo::Error);
    EXPECT_TRUE(Mensajes::textos().at(0).contains(carpeta_documentos())) << Mensajes::textos().at(0).toStdString();
}

// ---------------------------------------------------------------- templates from the maker's service

class PlantillaWebTest : public PageBufferTest {
protected:
    // The override replaces the base SetUp, so it is called by hand, and first. If the server does
    // not start, the ASSERT ends SetUp and googletest skips the test body but still runs TearDown.
    void SetUp() override
    {
        PageBufferTest::SetUp();
        ASSERT_TRUE(s.inicio()) << s.error().toStdString();
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), s.host());
    }
    void TearDown() override
    {
        // The server lives as long as the fixture object, which is destroyed after TearDown, so
        // the setting that points at it is emptied while it still exists.
        grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), QString());
        PageBufferTest::TearDown();
    }
    // Stands in for the service on this machine. Its peticiones() list records what was asked of
    // it, and the tests use that list to show that nothing was.
    prueba::ServidorPrueba s;
};

// Every print-out's template comes with the program: with nothing in the
// folder, they load without asking the maker's service, in Windows-1252, and
// hold exactly the variables their print-out fills.
TEST_F(PlantillaWebTest, LasQueTraeElProgramaSirvenSinCarpetaNiServicio)
{
    // Each template with the variables its print-out sets, spelled as the print-out does. A
    // template that gains or loses a marker must be changed here as well, along with the code that
    // fills it.
    const std::pair<const char*, QStringList> plantillas[] = {
        {"Cou.Manifiesto.html", {"manif", "recinto", "fecha_manif", "tipo", "transporte", "transportista", "RUCtransportista",
                                 "origen", "destino", "observacion", "guias"}},
        {"Cou.Guia.html", {"GUIA", "master", "agente", "embarque", "destino", "procedencia", "Consignatario", "tipo_doc",
                           "docum", "dir_consig", "tel_consig", "remitente", "dir_remit", "tel_remit", "tipo_bulto",
                           "cantidad", "bruto", "fob", "cod_peli", "desc", "moneda", "tipo_envio", "numdna", "partidas_aran"}},
        {"Cou.Partida.html", {"partida", "origen_partida"}},
        {"DS.Cabezal.html", {"body", "Numero", "Fecha", "declarante", "cTO", "TipoOper", "cod_adu", "aduana", "cod_Tr",
                             "transportista", "NombreDestino", "Destino", "lineas", "contenedores"}},
        {"DS.Lineas.html", {"lin", "Mercaderia", "Marcas", "cant_bultos", "tipo_bul", "peso", "consignatario", "Embarque",
                            "Destino", "valor", "moneda", "asociaciones"}},
        {"DS.Asociacion.Manif.html",
         {"tipo_manif", "tipo_transp", "Numero", "fecha", "conoc", "linea", "recinto", "cant_bultos", "peso"}},
        {"DS.Asociacion.Stock.html", {"deposito", "nom_deposito", "ano_mov", "stock", "cant_bultos", "peso"}},
        {"DS.Contenedores.html", {"numero", "tamano", "precinto1", "precinto2", "precinto3"}},
    };
    const QRegularExpression marcador(QStringLiteral("<#([A-Za-z_0-9]+)>"));
    for (const auto& [nombre, variables] : plantillas) {
        SCOPED_TRACE(nombre);
        // The path points into the empty folder, so the load has to fall back on the copy built
        // into the program; Origen tells which of the two was used.
        const QString archivo = temporal + QLatin1Char('/') + QLatin1String(nombre);
        TPageBuffer b;
        ASSERT_TRUE(b.SourceFromFile(archivo));
        EXPECT_EQ(b.Origen(), QStringLiteral(":/plantillas/") + QLatin1String(nombre));
        EXPECT_TRUE(existe_plantilla(archivo));
        EXPECT_FALSE(QFile::exists(archivo)) << "nothing is written into the folder";

        // Sets in lower case: a marker used several times counts once, and spelling does not
        // matter because replacement ignores it. Comparing whole sets catches both a marker nobody
        // fills and a value with no marker to go to.
        QSet<QString> encontradas;
        for (const QString& linea : b.BufSource())
            for (const auto& m : marcador.globalMatch(linea))
                encontradas.insert(m.captured(1).toLower());
        QSet<QString> esperadas;
        for (const QString& v : variables)
            esperadas.insert(v.toLower());
        EXPECT_EQ(encontradas, esperadas);

        // Windows-1252 bytes: a Spanish letter is one byte, never UTF-8
        const QByteArray bytes = leo(b.Origen());
        // In UTF-8 the accented Spanish letters and the ñ begin with byte 0xC3, so finding it
        // would mean the template was saved in the wrong encoding.
        EXPECT_FALSE(bytes.contains("\xC3")) << bytes.toStdString();
        // Putting the lines together again must give the file exactly, which holds only if it uses
        // CRLF throughout and ends with one line end.
        EXPECT_EQ(de_win1252(bytes), b.BufSource().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    TPageBuffer pagina;
    ASSERT_TRUE(pagina.SourceFromFile(temporal + QStringLiteral("/Cou.Guia.html")));
    EXPECT_TRUE(pagina.BufSource().contains(QStringLiteral("<h2>Guía <#GUIA></h2>")));
    // Pages are written in Windows-1252, so the two templates that open a page must declare it, or
    // a browser could show the accents wrongly.
    for (const char* nombre : {"Cou.Manifiesto.html", "DS.Cabezal.html"}) {
        ASSERT_TRUE(pagina.SourceFromFile(temporal + QLatin1Char('/') + QLatin1String(nombre)));
        EXPECT_TRUE(pagina.BufSource().contains(
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">")));
    }
    EXPECT_TRUE(s.peticiones().isEmpty());
    EXPECT_TRUE(Mensajes::textos().isEmpty());
    EXPECT_FALSE(existe_plantilla(temporal + QStringLiteral("/Cou.Factura.html")));
    // Names with a path in them are not looked up among the built-in templates, even when the path
    // would lead back to a real one.
    EXPECT_TRUE(plantilla_incluida(QStringLiteral("../plantillas/Cou.Guia.html")).isEmpty());
}

// The office's own template, or one downloaded before, wins over the program's.
TEST_F(PlantillaWebTest, LaDeLaCarpetaGanaALaQueTraeElPrograma)
{
    const QString archivo = temporal + QStringLiteral("/Cou.Guia.html");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is cut after \xed because the next letter, "a", is also a hexadecimal digit and
    // the compiler would take it as part of the escape.
    f.write("<i>Gu\xed" "a propia <#GUIA></i>");
    f.close();
    TPageBuffer b;
    // written as a Windows path, as the templates' folder was always given
    ASSERT_TRUE(b.SourceFromFile(QString(archivo).replace(QLatin1Char('/'), QLatin1Char('\\'))));
    // The backslashes come back as forward slashes, and the origin is the file in the folder, not
    // the built-in template of the same name.
    EXPECT_EQ(b.Origen(), archivo);
    b.SetVarVal(QStringLiteral("guia"), QStringLiteral("X1"));
    EXPECT_EQ(b.Content(), QStringLiteral("<i>Guía propia X1</i>\r\n"));
    EXPECT_TRUE(s.peticiones().isEmpty());
}

// A template neither in the folder nor among the program's is never fetched
// by a print-out (nor written anywhere): the user is told where to put it.
TEST_F(PlantillaWebTest, LaQueFaltaNoSeDescargaNiSeEscribe)
{
    // The server has a good page ready, so a download would show up twice: as a load that succeeds
    // and as a recorded request.
    s.respuesta(QStringLiteral("*"), 200, "<html><#v></html>");
    const QString archivo = temporal + QStringLiteral("/Cou.Recibo.html");
    TPageBuffer b;
    // Set before any text is loaded, so Content would have something to fill in if a template had
    // arrived by some other way.
    b.SetVarVal(QStringLiteral("v"), QStringLiteral("1"));
    EXPECT_FALSE(b.SourceFromFile(archivo));
    EXPECT_TRUE(b.Content().isEmpty());
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_TRUE(s.peticiones().isEmpty());
    // which template, where it was looked for and what to do
    EXPECT_EQ(Mensajes::textos(),
              QStringList{QStringLiteral("No se encontró la plantilla Cou.Recibo.html en la carpeta %1, y el programa no trae "
                                         "una con ese nombre.\nCopie la plantilla en esa carpeta, o descárguela con "
                                         "\"Actualizar HTML's\" en la configuración.")
                              .arg(QDir::toNativeSeparators(temporal))});
    // nothing to open either
    EXPECT_TRUE(b.ViewContent(QStringLiteral(".HTML")).isEmpty());
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    EXPECT_EQ(Mensajes::textos().size(), 2);
    EXPECT_EQ(Mensajes::textos().at(1), QStringLiteral("La página salió vacía: no se imprimió nada."));
}

// The templates' folder is the user's own data folder, and the names read
// from it are the shipped templates and the declaration's background.
TEST(Plantillas, CarpetaYNombresDelPrograma)
{
    // The expected path is built from XDG_DATA_HOME, so that variable must be set in the
    // environment the tests run in. This test does not use the fixture and leaves no state to
    // clean.
    EXPECT_EQ(carpeta_plantillas(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/korvanda/plantillas"));
    EXPECT_NE(carpeta_plantillas(), QDir::currentPath());
    // The order counts too, since the whole list is compared.
    EXPECT_EQ(nombres_plantillas(),
              QStringList({"Cou.Guia.html", "Cou.Manifiesto.html", "Cou.Partida.html", "DS.Asociacion.Manif.html",
                           "DS.Asociacion.Stock.html", "DS.Cabezal.html", "DS.Contenedores.html", "DS.Lineas.html",
                           "fondo.gif"}));
    // A name is accepted only when it matches a listed one in full, case included: "cou.guia.html"
    // fails although "Cou.Guia.html" is listed, and so does a listed name with a path before or
    // after it.
    for (const char* ajeno : {".bashrc", "../Cou.Guia.html", "cou.guia.html", "adeudos_dna.txt", "", "fondo.gif/x"})
        EXPECT_FALSE(es_nombre_plantilla(QString::fromLatin1(ajeno))) << ajeno;
    EXPECT_TRUE(es_nombre_plantilla(QStringLiteral("DS.Lineas.html")));
}

// ---------------------------------------------------------------- list reports

QStringList cabeza_esperada(const QString& titulo)
{
    // The opening of a report, 24 lines, so whatever follows starts at index 24. Other tests count
    // from there: adding or removing a line here means changing the positions they use. The empty
    // string is a blank line the page really has.
    return {
        QStringLiteral("<HTML><HEAD><TITLE>Reportes - Quendari"),
        QStringLiteral("</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\" TOPMARGIN=\"20\" LEFTMARGIN=\"0\">"),
        QStringLiteral("<BASEFONT FACE=\"Verdana, Arial, Helvetica\" SIZE=\"1\" COLOR=\"#000000\">"),
        QStringLiteral("<TABLE WIDTH=95% CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\" ALIGN=\"CENTER\">"),
        QStringLiteral("<TR><TD ALIGN=\"LEFT\" VALIGN=\"MIDDLE\">"),
        QStringLiteral("<FONT FACE=\"Arial, Verdana, Helvetica\" SIZE=\"3\" COLOR=\"#000000\">"),
        QStringLiteral("<STRONG>"),
        QString(),
        QStringLiteral("</STRONG>"),
        QStringLiteral("</FONT>"),
        QStringLiteral("</TD></TR>"),
        QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">"),
        QStringLiteral("<HR COLOR=\"#000000\">"),
        QStringLiteral("</TD></TR>"),
        QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">"),
        QStringLiteral("<FONT FACE=\"Verdana, Arial, Helvetica\" SIZE=\"3\" COLOR=\"#000000\">"),
        QStringLiteral("<STRONG>"),
        titulo,
        QStringLiteral("</STRONG>"),
        QStringLiteral("</FONT>"),
        QStringLiteral("</TD></TR>"),
        QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">"),
        QStringLiteral("<HR COLOR=\"#000000\">"),
        QStringLiteral("</TD></TR>"),
    };
}

// The opening font tag used for the subtitle, the headings and the cells of the first table
// design.
const QString fuente = QStringLiteral("<FONT FACE=\"Verdana, Arial, Helvetica\" SIZE=\"1\" COLOR=\"#000000\">");

// Builds the whole expected page as a list of lines, in the order the report writes them, and
// compares it with the file line by line. Any change to the report's markup has to be made here
// too.
TEST_F(PageBufferTest, ReporteDeListaPaginaExacta)
{
    QTreeWidget l;
    l.setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Saldo")});
    // The alignment of the heading decides that of the cells below it, so the third column is
    // expected as "right"; the headings themselves are always centred.
    l.headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    l.setColumnWidth(1, 0); // hidden in the window, still in the report
    // Created with the tree as parent, the item belongs to it and is deleted with it.
    auto* a = new QTreeWidgetItem(&l);
    a->setText(0, QStringLiteral("1"));
    a->setText(1, QStringLiteral("Pérez & <SA>"));
    a->setText(2, QStringLiteral("10.50"));
    auto* b = new QTreeWidgetItem(&l);
    b->setText(0, QString()); // an empty caption stays empty; missing sub-items are blanks
    QString archivo;
    genero_reporte_html(QStringLiteral("Listado de Clientes"), QString(), {&l}, {1}, {QString()}, true, archivo);
    ASSERT_FALSE(archivo.isEmpty());
    EXPECT_EQ(QFileInfo(archivo).fileName(), QStringLiteral("Listado de Clientes.HTML"));
    EXPECT_EQ(archivos_abiertos(), QStringList{archivo});

    QStringList e = cabeza_esperada(QStringLiteral("Listado de Clientes"));
    // The subtitle row is there even with an empty subtitle, which leaves a blank line between the
    // STRONG tags.
    e << QStringLiteral("<TR><TD ALIGN=\"LEFT\" VALIGN=\"MIDDLE\">") << fuente << QStringLiteral("<STRONG>")
      << QString() << QStringLiteral("</STRONG>") << QStringLiteral("</FONT>") << QStringLiteral("</TD></TR>");
    e << QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">") << QStringLiteral("<HR COLOR=\"#000000\"><BR>")
      << QStringLiteral("</TD></TR>");
    // COLSPAN is the number of columns, 3 here, and the row for the table's caption is written
    // although the caption is empty.
    e << QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">")
      << QStringLiteral("<TABLE WIDTH=100% CELLPADDING=\"1\" CELLSPACING=\"0\" BORDER=\"1\" BORDERCOLOR=\"#FFFFFF\" "
                        "ALIGN=\"CENTER\">")
      << QStringLiteral("<TR><TD BGCOLOR=\"#DDDDDD\" COLSPAN=\"3\" ALIGN=\"center\"><FONT SIZE=\"1\"><STRONG>"
                        "</STRONG></FONT></TD></TR>")
      << QStringLiteral("<TR BGCOLOR=\"#DDDDDD\">");
    for (const QString& t : {QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Saldo")})
        e << QStringLiteral("<TD ALIGN=\"CENTER\" VALIGN=\"TOP\">") << fuente << QStringLiteral("<STRONG>") << t
          << QStringLiteral("</STRONG>") << QStringLiteral("</FONT>") << QStringLiteral("</TD>");
    e << QStringLiteral("</TR>");
    // Adds one expected row to e: five lines per cell, plus the two of the row tag. The values
    // must come already escaped, since they are compared as they stand in the file.
    auto fila = [&](const QStringList& valores) {
        const QStringList alin{QStringLiteral("left"), QStringLiteral("left"), QStringLiteral("right")};
        e << QStringLiteral("<TR BGCOLOR=\"#DDDDDD\">");
        for (int i = 0; i < 3; ++i)
            e << QStringLiteral("<TD ALIGN=\"%1\" VALIGN=\"TOP\">").arg(alin[i]) << fuente << valores[i]
              << QStringLiteral("</FONT>") << QStringLiteral("</TD>");
        e << QStringLiteral("</TR>");
    };
    fila({QStringLiteral("1"), QStringLiteral("Pérez &amp; &lt;SA&gt;"), QStringLiteral("10.50")});
    fila({QString(), QStringLiteral("&nbsp;"), QStringLiteral("&nbsp;")});
    e << QStringLiteral("</TABLE>") << QStringLiteral("</TD></TR>");
    e << QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\"><BR></TD></TR>");
    e << QStringLiteral("</TABLE>") << QStringLiteral("</BODY></HTML>");

    const QStringList p = lineas_de(archivo);
    // An ASSERT, because the loop reads both lists by the same index and would run past the end of
    // a shorter page.
    ASSERT_EQ(p.size(), e.size());
    for (int i = 0; i < e.size(); ++i)
        EXPECT_EQ(p.at(i), e.at(i)) << "line " << i + 1;
    // The line comparison works on decoded text; this one looks at the bytes, where é must be the
    // single byte 0xE9.
    EXPECT_TRUE(leo(archivo).contains("P\xe9rez &amp; &lt;SA&gt;"));
}

// Gives four lists, four design numbers and only three captions in one call. The list with no rows
// gives no table, so its caption "nada" must not appear, and the fourth list has to do without a
// caption.
TEST_F(PageBufferTest, ListaVaciaNoDaTablaYDisenosDeNumeros)
{
    QTreeWidget vacia, numeros;
    vacia.setHeaderLabels({QStringLiteral("a")});
    numeros.setHeaderLabels({QStringLiteral("Cliente"), QStringLiteral("Cantidad"), QStringLiteral("Peso")});
    auto* it = new QTreeWidgetItem(&numeros);
    it->setText(0, QStringLiteral("A&B"));
    it->setText(1, QStringLiteral("7"));
    QString archivo;
    genero_reporte_html(QStringLiteral("Cantidad de Encomiendas por Cliente"), QStringLiteral("<sub>"),
                        {&vacia, &numeros, &numeros, &numeros}, {1, 2, 3, 9},
                        {QStringLiteral("nada"), QStringLiteral("Dos"), QStringLiteral("Tres")}, false, archivo);
    ASSERT_FALSE(archivo.isEmpty());
    // The open flag is false: the file is written and its path returned, but nothing is opened.
    EXPECT_TRUE(archivos_abiertos().isEmpty());
    const QStringList p = lineas_de(archivo);
    // The heading takes indexes 0 to 23, then come the cell, font and STRONG tags at 24 to 26, and
    // the subtitle is at 27, escaped.
    EXPECT_EQ(p.at(27), QStringLiteral("&lt;sub&gt;"));
    EXPECT_FALSE(p.join(QString()).contains(QLatin1String("nada")));
    EXPECT_EQ(p.count(QStringLiteral("<TR><TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\"><BR></TD></TR>")), 3);
    const qsizetype dos = p.indexOf(QStringLiteral("<TR><TD BGCOLOR=\"#DDDDDD\" COLSPAN=\"2\" ALIGN=\"center\"><FONT "
                                                   "SIZE=\"1\"><STRONG>Dos</STRONG></FONT></TD></TR>"));
    // indexOf gives -1 when the line is missing; stopping here keeps dos - 1 from becoming an
    // index outside the list.
    ASSERT_GT(dos, 0);
    EXPECT_EQ(p.at(dos - 1), QStringLiteral("<TABLE ALIGN=\"center\" BORDER=\"1\" BORDERCOLOR=\"#FFFFFF\" "
                                            "CELLSPACING=\"0\" CELLPADDING=\"1\">"));
    // Design 2 shows the first two of the list's three columns, each cell on one line, unlike
    // design 1 with its five. The second column goes to the right although its heading sets no
    // alignment.
    EXPECT_EQ(p.mid(dos + 1, 4),
              QStringList({QStringLiteral("<TR BGCOLOR=\"#DDDDDD\">"),
                           QStringLiteral("<TD WIDTH=\"50%\" ALIGN=\"left\"><FONT SIZE=\"1\">A&amp;B</FONT></TD>"),
                           QStringLiteral("<TD WIDTH=\"50%\" ALIGN=\"right\"><FONT SIZE=\"1\">7</FONT></TD>"),
                           QStringLiteral("</TR>")}));
    const qsizetype tres = p.indexOf(QStringLiteral("<TR><TD BGCOLOR=\"#DDDDDD\" COLSPAN=\"3\" ALIGN=\"center\"><FONT "
                                                    "SIZE=\"1\"><STRONG>Tres</STRONG></FONT></TD></TR>"));
    ASSERT_GT(tres, 0);
    // After the caption come the row tag and the first cell, so the second and third cells are 3
    // and 4 lines further on. The item has no text in its third column, which gives the blank.
    EXPECT_EQ(p.at(tres + 3), QStringLiteral("<TD WIDTH=\"25%\" ALIGN=\"right\"><FONT SIZE=\"1\">7</FONT></TD>"));
    EXPECT_EQ(p.at(tres + 4), QStringLiteral("<TD WIDTH=\"25%\" ALIGN=\"right\"><FONT SIZE=\"1\">&nbsp;</FONT></TD>"));
}

// The pointer to the heading lines has three meanings: null writes one empty block, an empty list
// writes none, and otherwise there is one block per line, in order.
TEST_F(PageBufferTest, LineasDeEncabezado)
{
    QTreeWidget l;
    l.setHeaderLabels({QStringLiteral("a")});
    new QTreeWidgetItem(&l, {QStringLiteral("x")});
    auto filas = [&](const QStringList* lineas) {
        QString archivo;
        genero_reporte_html_lineas(QStringLiteral("Listado de Operacion por cliente"), lineas, {&l}, {1}, {QString()},
                                   true, archivo);
        const QStringList p = lineas_de(archivo);
        // between the title's rule and the rule with the blank line
        const qsizetype fin = p.indexOf(QStringLiteral("<HR COLOR=\"#000000\"><BR>")) - 1;
        return p.mid(24, fin - 24);
    };
    // Here the row and cell tags stand on lines of their own, so a block has nine lines, against
    // seven for the single subtitle of genero_reporte_html.
    auto bloque = [](const QString& t) {
        return QStringList{QStringLiteral("<TR>"), QStringLiteral("<TD ALIGN=\"LEFT\" VALIGN=\"MIDDLE\">"), fuente,
                           QStringLiteral("<STRONG>"), t, QStringLiteral("</STRONG>"), QStringLiteral("</FONT>"),
                           QStringLiteral("</TD>"), QStringLiteral("</TR>")};
    };
    EXPECT_EQ(filas(nullptr), bloque(QString()));
    const QStringList ninguna;
    EXPECT_TRUE(filas(&ninguna).isEmpty());
    const QStringList dos{QStringLiteral("Cliente: A & B"), QStringLiteral("Desde 01/01/2024")};
    EXPECT_EQ(filas(&dos), bloque(QStringLiteral("Cliente: A &amp; B")) + bloque(QStringLiteral("Desde 01/01/2024")));
    // Three reports under the same title, and each of them opened.
    EXPECT_EQ(archivos_abiertos().size(), 3);
}

} // namespace
