// The general procedures: text, dates, files and folders, combos, lists and
// progress bars, the message boxes and the "Error de sistema" window.

#include "Funciones_Generales.h"
#include "Controles.h"
#include "BaseDePrueba.h"
#include "Codificacion.h"
#include "Funciones_Xml.h"
#include "XmlDoc.h"
#include "Mensajes.h"
#include "Ventanas.h"
#include "ayuda_combos.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTranslator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProgressBar>
#include <QTreeWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvanda;

// Each row calls its function while the table is being built, so the loop only compares finished
// texts. EXPECT_EQ does not stop at a failure, so one run reports all the wrong rows, each by its
// nombre.
TEST(FuncionesGenerales, Textos)
{
    struct Caso {
        const char* nombre;
        QString obtenido, esperado;
    };
    // A quoted field may hold the separator: this text has three fields, not four. Field 2 comes
    // back as b;c without its quotes, and asking for field 4 gives an empty text instead of an
    // error.
    const QString ab = QString::fromUtf8("a;\"b;c\";d");
    // The rows also pin limits that callers lean on: fields count from 1, a bar separates fields
    // even when another separator is given, relleno_ceros leaves a text longer than the width
    // uncut, and real_a_texto rounds -0.0001 to 0.000 with no minus sign left over.
    const Caso casos[] = {
        {"doy_campo 1", doy_campo(ab, 1, ';', false), "a"},
        {"doy_campo entre comillas", doy_campo(ab, 2, ';', false), "b;c"},
        {"doy_campo 3", doy_campo(ab, 3, ';', false), "d"},
        {"doy_campo de más", doy_campo(ab, 4, ';', false), ""},
        {"doy_campo barra", doy_campo("x|y", 2, ',', false), "y"},
        {"doy_campo último vacío", doy_campo("a;", 2, ';', false), ""},
        {"doy_campo vacío", doy_campo("", 1, ';', false), ""},
        {"doy_campo recortado", doy_campo(" a ; b\t", 2, ';', true), "b"},
        {"doy_campo sin recortar", doy_campo(" a ; b ", 2, ';', false), " b "},
        {"reemplazo primero", reemplazo("aXbXc", "X", "-", 0), "a-bXc"},
        {"reemplazo todos", reemplazo("aXbXc", "X", "-", rfReplaceAll), "a-b-c"},
        {"reemplazo sin mayúsculas", reemplazo("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c"},
        // only a-z ignore case: Ñ and ñ stay different
        {"reemplazo eñe", reemplazo(QString::fromUtf8("PEÑA peña"), QString::fromUtf8("ña"), "na",
                                    rfReplaceAll | rfIgnoreCase),
         QString::fromUtf8("PEÑA pena")},
        {"reemplazo sin volver a mirar", reemplazo("&&", "&", "&amp;", rfReplaceAll), "&amp;&amp;"},
        {"reemplazo_todo", reemplazo_todo("aaa", "a", "bb"), "bbbbbb"},
        {"solo_alfanumericos", solo_alfanumericos(QString::fromUtf8("A-1 b_2ñ")), "A1b2"},
        {"solo_digitos", solo_digitos("1.234-5"), "12345"},
        {"espacios_a_ceros", espacios_a_ceros(" 1 2"), "0102"},
        {"relleno izquierda", relleno_ceros("12", 4, true), "0012"},
        {"relleno derecha", relleno_ceros("12", 4, false), "1200"},
        {"relleno largo", relleno_ceros("12345", 4, true), "12345"},
        {"real_a_texto", real_a_texto(2.5), "2.500"},
        {"real_a_texto miles", real_a_texto(1234.5), "1234.500"},
        {"real_a_texto negativo", real_a_texto(-1.5), "-1.500"},
        {"real_a_texto casi cero", real_a_texto(-0.0001), "0.000"},
        {"escapo_xml", escapo_xml(" a&amp;<b>\"c\"'\r\nd "), "a&amp;amp;&lt;b&gt;&quot;c&quot;&apos;d"},
        {"limpio_texto", limpio_texto(QString::fromUtf8("Peña & Cía"), 0), "Pena &amp; Cia"},
        {"limpio_texto corto", limpio_texto(QString::fromUtf8("Peña & Cía"), 4), "Pena"},
        {"limpio_texto marcas", limpio_texto(QString::fromUtf8("<a>¿Qué?\r\nÁrbol"), 0), "aQueArbol"},
        {"limpio_texto utf8 mal leído", limpio_texto(QString::fromUtf8("PeÃ±a"), 0), "Pena"},
        {"limpio_texto altos", limpio_texto(QString::fromUtf8("a€b°cü"), 0), QString::fromUtf8("aEURbc")},
        {"normalizo quitar", normalizo_xml(QString::fromUtf8("á&<b>É ñ"), true), QString::fromUtf8("b ñ")},
        {"normalizo reemplazar", normalizo_xml(QString::fromUtf8("á&<b>É ñ"), false),
         QString::fromUtf8("A&amp;&lt;b&gt;E ñ")},
        {"codifico_entidades", codifico_entidades(QString::fromUtf8("$1 ¡ÿ\u00a0\u00ad")),
         QString::fromUtf8("&#036;1 &#161;&#255;&#160;\u00ad")},
        {"acentos_a_entidades", acentos_a_entidades(QString::fromUtf8("Peña & Ñandú Güemes ÁÉÍÓÚ é <b>ç€")),
         QString::fromUtf8("Pe&#241;a &amp; &#209;and&#250; G&#252;emes &#193;&#201;&#205;&#211;&#218; &#233; <b>ç€")},
        {"acentos_a_entidades ya escapado", acentos_a_entidades("a&amp;b"), "a&amp;amp;b"},
        {"acentos_a_entidades vacio", acentos_a_entidades(""), ""},
        {"invierto_fecha", invierto_fecha("12/06/2023", '/'), "20230612"},
        {"recorto", recorto("\t a b \r\n"), "a b"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.obtenido, c.esperado) << c.nombre;
    EXPECT_TRUE(solo_mayusculas_digitos("AB12"));
    // No character breaks the rule in an empty text, so it passes; a caller that needs a value
    // must test for empty by itself.
    EXPECT_TRUE(solo_mayusculas_digitos(""));
    EXPECT_FALSE(solo_mayusculas_digitos("Ab12"));
    EXPECT_EQ(bool_a_entero(true), 1);
    EXPECT_EQ(bool_a_entero(false), 0);
}

TEST(FuncionesGenerales, SeparoLineas)
{
    struct Caso {
        QString texto;
        bool solo_textos;
        QStringList lineas;
    };
    // Both the line break and the bar end a line, except inside quotes, where the break stays in
    // the text. With solo_textos false the blank line in the middle is kept, yet the final break
    // adds no empty line; with true the tags go and blank lines go with them.
    const Caso casos[] = {
        {"uno\r\ndos\r\n\r\ntres\r\n", false, {"uno", "dos", "", "tres"}},
        {"a|b\n\"c\nd\"", false, {"a", "b", "c\nd"}},
        {"", false, {}},
        {"<html>\n<b>Hola</b>\n\n<p>chau</p></html>", true, {"Hola", "chau"}},
    };
    for (const Caso& c : casos) {
        // The list starts with an old entry to show that separo_lineas replaces what it is given
        // and does not append. For the empty text the result must be an empty list, not the old
        // one.
        QStringList l = {"basura"};
        separo_lineas(c.texto, l, c.solo_textos);
        EXPECT_EQ(l, c.lineas) << c.texto.toStdString();
    }
}

TEST(FuncionesGenerales, Fechas)
{
    // The day must exist in its own year: 2024 is a leap year, so 29 February is accepted here,
    // while 20230229 is among the refused texts below.
    EXPECT_EQ(fecha_de_yyyymmdd("20240229"), QDate(2024, 2, 29));
    EXPECT_EQ(fecha_de_yyyymmdd("00010101"), QDate(1, 1, 1));
    EXPECT_EQ(fecha_de_yyyymmdd("99991231"), QDate(9999, 12, 31));
    // The refused texts cover a month 13, days 00 and 32, the year 0000, and lengths of seven and
    // nine. Blanks inside or in front are refused too, although the text has eight characters, so
    // all eight have to be digits.
    for (const char* malo : {"20231301", "20230229", "", "2024022", "2024-2-1", "20240100", "20240132", "00000101",
                             "2024 229", " 2024022", "202402291"})
        EXPECT_FALSE(fecha_de_yyyymmdd(QLatin1String(malo)).isValid()) << malo;
    // the date as a list shows it, for every kind of day and month
    for (const QDate& d : {QDate(2024, 2, 29), QDate(2023, 12, 1), QDate(1, 1, 9), QDate(1899, 12, 31), QDate(9999, 12, 31)})
        EXPECT_EQ(dia_mes_ano(d), d.toString("dd/MM/yyyy")) << d.toString(Qt::ISODate).toStdString();
    // An invalid date is shown as nothing, so a list can pass a missing date straight through.
    EXPECT_EQ(dia_mes_ano(QDate()), "");
    EXPECT_EQ(fecha_formateada("20230612", "dd/MM/yyyy"), "12/06/2023");
    // With no hour before it, mm means the month: 20230612 gives 2023-06-12. The position decides
    // the meaning, as the formato_qt checks further down show.
    EXPECT_EQ(fecha_formateada("20230612", "yyyy-mm-dd"), "2023-06-12");
    EXPECT_EQ(fecha_formateada("20231312", "dd/MM/yyyy"), "");
    // A real calendar day that is still shown as nothing: fecha_formateada takes 30 December 1899
    // as no date, while dia_mes_ano above does show the day after it.
    EXPECT_EQ(fecha_formateada("18991230", "dd/MM/yyyy"), "");
    EXPECT_EQ(primer_dia_mes(0, QDate(2025, 3, 15)), QDate(2025, 3, 1));
    // The first argument counts months back, across the year's end if need be: three back from
    // February 2025 is November 2024.
    EXPECT_EQ(primer_dia_mes(3, QDate(2025, 2, 15)), QDate(2024, 11, 1));
    // The result is day 1 whatever day is given, so starting from a 31st cannot overflow into
    // another month on the way back.
    EXPECT_EQ(primer_dia_mes(12, QDate(2025, 1, 31)), QDate(2024, 1, 1));
    // the original's patterns in Qt's letters: nn and mm after hours are minutes
    EXPECT_EQ(formato_qt("yyyyMMddhhnnss"), "yyyyMMddHHmmss");
    // The same two letters turn into two different ones: the mm after dd is the month and becomes
    // MM, the mm after hh is the minutes and stays. hh becomes HH, the 24-hour form in Qt.
    EXPECT_EQ(formato_qt("dd/mm/yyyy hh:mm"), "dd/MM/yyyy HH:mm");
    EXPECT_EQ(formato_qt("hh:nn:ss"), "HH:mm:ss");
}

TEST(FuncionesGenerales, NumeroEscritoConComaOPunto)
{
    struct Caso {
        const char* texto;
        bool es_numero;
        double valor;
    };
    // A number is an optional sign, digits and at most one mark, with blanks allowed around it.
    // Digits may be missing on one side of the mark (+7. and ,5) but not on both. Two marks are
    // refused even when they would make a well grouped number, and so are exponents, inf and nan.
    const Caso casos[] = {
        {"1,25", true, 1.25},
        {"1.25", true, 1.25},
        {"12", true, 12},
        {"-3,5", true, -3.5},
        {" 2,5 ", true, 2.5},
        {"+7.", true, 7},
        {",5", true, 0.5},
        {"0,001", true, 0.001},
        {"", false, 0},
        {"   ", false, 0},
        {"1,2,3", false, 0},
        {"1.2.3", false, 0},
        {"1.234,5", false, 0},
        {"1,234.5", false, 0},
        {"abc", false, 0},
        {"12 kg", false, 0},
        {"1 234", false, 0},
        {"1e3", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"-", false, 0},
        {",", false, 0},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        // 99 is a value no row expects, so a refused text that still wrote to v would show up.
        double v = 99;
        EXPECT_EQ(leo_numero(k.texto, v), k.es_numero);
        EXPECT_DOUBLE_EQ(v, k.es_numero ? k.valor : 99); // untouched when refused
        // numero_o_cero gives 0 for whatever leo_numero refuses, so its caller cannot tell a
        // written 0 from a text that is not a number. The refused rows carry 0 in valor for this
        // check.
        EXPECT_DOUBLE_EQ(numero_o_cero(k.texto), k.valor);
    }
}

TEST(FuncionesGenerales, NumeroEscritoNoDependeDelLocaleDelUsuario)
{
    // setlocale returns null when the system does not have the locale installed; the test is then
    // skipped, not failed.
    if (!std::setlocale(LC_ALL, "es_UY.UTF-8"))
        GTEST_SKIP() << "falta el locale es_UY.UTF-8";
    {
        // The block ends this object's life before the process's locale is put back below, so the
        // user's locale and the process's are not changed at the same time.
        prueba::LocaleDelUsuario uruguayo(QLocale(QLocale::Spanish, QLocale::Uruguay));
        double v = 0;
        EXPECT_TRUE(leo_numero("1,25", v));
        EXPECT_DOUBLE_EQ(v, 1.25);
        // Under es_UY the point is the thousands mark, yet 1.25 reads as one and a quarter: two
        // digits after the point cannot be a group of thousands.
        EXPECT_TRUE(leo_numero("1.25", v));
        EXPECT_DOUBLE_EQ(v, 1.25);
        EXPECT_FALSE(leo_numero("1.234,5", v));
    }
    // Going back to the environment's locale sets LC_NUMERIC as well, so fijo_formatos_proceso has
    // to come after it to put the numeric part at "C" again.
    std::setlocale(LC_ALL, "");
    fijo_formatos_proceso();
}

// A number that reads two ways under the user's locale (the other mark
// followed by exactly three digits) is refused, and the message that refuses
// it names both readings; everything else reads as before.
TEST(FuncionesGenerales, NumeroQueSeLeeDeDosManerasSeRechaza)
{
    struct Caso {
        const char* texto;
        bool ambiguo_coma;  // under es_UY
        bool ambiguo_punto; // under C and en_US
        double valor;       // when not refused
    };
    // A text is ambiguous when its mark is the locale's thousands mark, exactly three digits
    // follow, and one to three digits not starting with 0 come before. 1.500 could be 1500 or 1.5
    // in Uruguay, but under C the point is the decimal mark and it is plainly 1.5.
    const Caso casos[] = {
        {"1.500", true, false, 1.5},
        {"1,500", false, true, 1.5},
        {"-12.500", true, false, -12.5},
        {"999,250", false, true, 999.25},
        {" 2.000 ", true, false, 2},
        {"12,5", false, false, 12.5},
        {"12.5", false, false, 12.5},
        {"12,50", false, false, 12.5},
        {"0.500", false, false, 0.5},  // a thousand never starts with 0
        {"0,500", false, false, 0.5},
        {"1234.500", false, false, 1234.5}, // nor has four digits before the mark
        {"1.5000", false, false, 1.5},
        {"1500", false, false, 1500},
        {",500", false, false, 0.5},
    };
    // coma says which of the two ambiguity columns applies under the locale. miles and fraccion
    // are the two readings expected for one and a half written with the other mark, the fraction
    // with the locale's own decimal mark.
    struct Lectura {
        QLocale locale;
        bool coma;
        const char* miles;
        const char* fraccion;
    };
    const Lectura locales[] = {
        {QLocale(QLocale::Spanish, QLocale::Uruguay), true, "1500", "1,5"},
        {QLocale::c(), false, "1500", "1.5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), false, "1500", "1.5"},
    };
    for (const Lectura& l : locales) {
        // Made inside the loop, before any number is read, because leo_numero and the warnings
        // depend on the user's locale at the moment of the call.
        prueba::LocaleDelUsuario usuario(l.locale);
        for (const Caso& k : casos) {
            SCOPED_TRACE(l.locale.name().toStdString() + " \"" + k.texto + "\"");
            const bool ambiguo = l.coma ? k.ambiguo_coma : k.ambiguo_punto;
            double v = 99;
            EXPECT_EQ(leo_numero(k.texto, v), !ambiguo);
            EXPECT_DOUBLE_EQ(v, ambiguo ? 99 : k.valor);
            QString miles, fraccion;
            // numero_ambiguo and leo_numero must agree on each row: a text refused here is refused
            // because of its two readings and for no other reason.
            EXPECT_EQ(numero_ambiguo(k.texto, miles, fraccion), ambiguo);
            // The warning is empty for a text that reads one way, and con_aviso_numero then
            // returns the base message unchanged. A caller can therefore wrap its message without
            // first asking whether the number was ambiguous.
            EXPECT_EQ(aviso_numero_ambiguo(k.texto).isEmpty(), !ambiguo);
            EXPECT_EQ(con_aviso_numero(QStringLiteral("Peso incorrecto"), k.texto) == QStringLiteral("Peso incorrecto"),
                      !ambiguo);
        }
        // One and a half written with the mark that is not the locale's decimal: the point for
        // es_UY, the comma for C and en_US. That makes it ambiguous in each of the three.
        const QString uno_y_medio = QString::fromLatin1(l.coma ? "1.500" : "1,500");
        QString miles, fraccion;
        // An ASSERT, since the two readings compared next mean nothing unless the call has filled
        // them.
        ASSERT_TRUE(numero_ambiguo(uno_y_medio, miles, fraccion));
        EXPECT_EQ(miles, QString::fromLatin1(l.miles));
        EXPECT_EQ(fraccion, QString::fromLatin1(l.fraccion));
        const QString mensaje = con_aviso_numero(QStringLiteral("Peso incorrecto"), uno_y_medio);
        EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Peso incorrecto\n"))) << mensaje.toStdString();
        // The blanks on both sides make sure the reading stands as a word of its own in the
        // message and is not found inside a longer number.
        EXPECT_TRUE(mensaje.contains(QStringLiteral(" 1500 "))) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.contains(QLatin1Char(' ') + QString::fromLatin1(l.fraccion) + QLatin1Char(' ')))
            << mensaje.toStdString();
    }
}

// A number shown to a person carries the decimal mark of his locale and no
// thousands mark, and reads back to the value shown.
TEST(FuncionesGenerales, NumeroParaMostrarConLaMarcaDelUsuario)
{
    struct Caso {
        double valor;
        int decimales, ancho;
        const char* uruguay; // es_UY
        const char* punto;   // C and en_US
    };
    // Decimals of -1 mean as many as the value needs, so 0.1 + 0.2 shows 0.3 and not its binary
    // tail. The width is filled with blanks on the left: 2,500 has five characters and gets five
    // more to reach 10. A value that rounds to zero loses its minus sign.
    const Caso casos[] = {
        {12.5, 3, 0, "12,500", "12.500"},
        {12.5, 2, 0, "12,50", "12.50"},
        {1234567.891, 2, 0, "1234567,89", "1234567.89"},
        {-3.25, 2, 0, "-3,25", "-3.25"},
        {-0.0004, 3, 0, "0,000", "0.000"},
        {7, 0, 0, "7", "7"},
        {2.5, 3, 10, "     2,500", "     2.500"},
        {3.75, -1, 0, "3,75", "3.75"},
        {0.1 + 0.2, -1, 0, "0,3", "0.3"},
        {100, -1, 0, "100", "100"},
    };
    const std::pair<QLocale, bool> locales[] = {
        {QLocale(QLocale::Spanish, QLocale::Uruguay), true},
        {QLocale::c(), false},
        {QLocale(QLocale::English, QLocale::UnitedStates), false},
    };
    for (const auto& [locale, coma] : locales) {
        prueba::LocaleDelUsuario usuario(locale);
        for (const Caso& k : casos) {
            SCOPED_TRACE(locale.name().toStdString() + " " + std::to_string(k.valor));
            const QString t = numero_para_mostrar(k.valor, k.decimales, k.ancho);
            EXPECT_EQ(t, QString::fromLatin1(coma ? k.uruguay : k.punto));
            double leido = 99;
            // The shown text has to be accepted by leo_numero: the blanks of the width are
            // allowed, and 12,500 is not ambiguous where the comma is the decimal mark.
            ASSERT_TRUE(leo_numero(t, leido));
            // The texts are compared, not the values, because rounding for the screen loses
            // digits: 1234567.891 with two decimals reads back as 1234567.89, which must then show
            // the same text again.
            EXPECT_EQ(numero_para_mostrar(leido, k.decimales, k.ancho), t);
        }
    }
}

TEST(FuncionesGenerales, NumeroConMilesAgrupaConLaOtraMarca)
{
    struct Caso {
        double valor;
        int decimales;
        const char* uruguay;
        const char* punto;
    };
    // Rounding comes before grouping: 999.999 becomes 1000.00 and only then gets its thousands
    // mark, while 999.994 stays at 999.99. The sign does not count as a digit, so -123.5 gets no
    // mark behind it.
    const Caso casos[] = {
        {1234.5, 2, "1.234,50", "1,234.50"},
        {1234567.891, 2, "1.234.567,89", "1,234,567.89"},
        {-1234.5, 2, "-1.234,50", "-1,234.50"},
        {-123.5, 2, "-123,50", "-123.50"},
        {999.994, 2, "999,99", "999.99"},
        {999.999, 2, "1.000,00", "1,000.00"},
        {0, 2, "0,00", "0.00"},
        {1234, 0, "1.234", "1,234"},
    };
    for (const bool coma : {true, false}) {
        // numero_con_miles writes for the eye. leo_numero refuses a text with both marks, such as
        // 1.234,5, so a value that will be read back has to be shown with numero_para_mostrar.
        prueba::LocaleDelUsuario usuario(coma ? QLocale(QLocale::Spanish, QLocale::Uruguay) : QLocale::c());
        for (const Caso& k : casos)
            EXPECT_EQ(numero_con_miles(k.valor, k.decimales), QString::fromLatin1(coma ? k.uruguay : k.punto)) << k.valor;
    }
}

// What a program wrote with the point, shown with the user's mark and the
// decimals it came with.
TEST(FuncionesGenerales, NumeroDeUnProgramaParaMostrar)
{
    // The text is changed, not recalculated: 12.500 keeps its three decimals and only the mark is
    // swapped, with the blanks around it dropped. What is not a number written with the point (an
    // empty text, N/D, 1,5) comes back as it was.
    const std::tuple<const char*, const char*, const char*> casos[] = {
        {"12.500", "12,500", "12.500"}, {" 41.5 ", "41,5", "41.5"}, {"7", "7", "7"},       {"-0.25", "-0,25", "-0.25"},
        {"", "", ""},                   {"N/D", "N/D", "N/D"},      {"1,5", "1,5", "1,5"},
    };
    for (const bool coma : {true, false}) {
        prueba::LocaleDelUsuario usuario(coma ? QLocale(QLocale::Spanish, QLocale::Uruguay) : QLocale::c());
        for (const auto& [texto, uruguay, punto] : casos)
            EXPECT_EQ(numero_c_para_mostrar(QString::fromLatin1(texto)), QString::fromLatin1(coma ? uruguay : punto)) << texto;
    }
}

// The program's "C" numeric locale is the process's, never the user's: under
// the environment's es_UY a number is still shown with the comma.
TEST(FuncionesGenerales, ElLocaleDelProcesoNoOcultaElDelUsuario)
{
    const QByteArray lc_all = qgetenv("LC_ALL"), lc_numeric = qgetenv("LC_NUMERIC");
    // The order in which the system itself picks the numeric locale: LC_ALL over LC_NUMERIC over
    // LANG, with an empty variable counting as not set.
    const QByteArray usuario = !lc_all.isEmpty() ? lc_all : (!lc_numeric.isEmpty() ? lc_numeric : qgetenv("LANG"));
    // The check needs the real environment, as QLocale::system() reads it, so under any other
    // locale there is nothing to compare and the test is skipped.
    if (!usuario.startsWith("es_UY"))
        GTEST_SKIP() << "el entorno no es es_UY";
    fijo_formatos_proceso();
    // With a null name setlocale changes nothing and returns the locale in force.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // QLocale() is the default that Qt uses for the program's texts. It must still be the system's
    // after fijo_formatos_proceso, or the comma expected below would be lost along with the
    // process's locale.
    EXPECT_EQ(QLocale(), QLocale::system());
    EXPECT_EQ(numero_para_mostrar(12.5, 3), "12,500");
}

TEST(FuncionesGenerales, TextoDeBusquedaSinAcentosNiMayusculas)
{
    // Accents go and letters are raised, ñ to N and ç to C included, while blanks, digits and
    // signs stay. This is looser than reemplazo without case, where Ñ and ñ remain different
    // letters.
    const std::pair<QString, QString> casos[] = {
        {QString::fromUtf8("MARÍA ÑÚÑEZ"), "MARIA NUNEZ"},
        {QString::fromUtf8("maría núñez"), "MARIA NUNEZ"},
        {"maria", "MARIA"},
        {QString::fromUtf8("Müller & Sà, Conceição"), "MULLER & SA, CONCEICAO"},
        {"O'HARA 12", "O'HARA 12"},
        {"", ""},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(texto_busqueda(texto), esperado) << texto.toStdString();
    // decomposed input (as some keyboards and pastes give it) folds the same
    EXPECT_EQ(texto_busqueda(QString::fromUtf8("MARÍA").normalized(QString::NormalizationForm_D)), "MARIA");
}

TEST(FuncionesGenerales, LocaleNumericoDelProceso)
{
    if (!std::setlocale(LC_ALL, "es_UY.UTF-8"))
        GTEST_SKIP() << "falta el locale es_UY.UTF-8";
    fijo_formatos_proceso();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char texto[16];
    // printf and strtod follow LC_NUMERIC. Left under es_UY, this would write 2,5, and strtod
    // would stop at the point of 2.5 and return 2, so numbers in files and queries would change
    // without any error.
    std::snprintf(texto, sizeof texto, "%.1f", 2.5);
    EXPECT_STREQ(texto, "2.5");
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
    std::setlocale(LC_ALL, "");
    fijo_formatos_proceso();
}

// Qt's own dialogs and buttons speak the program's language, whatever the
// desktop's.
TEST(FuncionesGenerales, TextosDeQtEnCastellano)
{
    // Loaded before the windows below are made, since they take their texts while being built.
    // Without the translation files the rest would compare English, so the test stops here.
    ASSERT_TRUE(cargo_traducciones_qt()) << "faltan las traducciones de Qt (qt6-translations-l10n)";
    QMessageBox caja(QMessageBox::Question, "t", "x", QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes);
    QInputDialog entrada;
    entrada.setTextEchoMode(QLineEdit::Password);
    entrada.show(); // its buttons are made when it is first shown
    QFileDialog archivos;
    // The desktop's own file dialog has no Qt labels inside to look for, so Qt's is asked for. The
    // labels are then found by the names Qt gives them.
    archivos.setOption(QFileDialog::DontUseNativeDialog);
    const QLabel* buscar_en = archivos.findChild<QLabel*>("lookInLabel");
    const QLabel* nombre = archivos.findChild<QLabel*>("fileNameLabel");
    // From here the texts are copied into locals and compared after the translations are gone. An
    // ASSERT in between would return early and leave the translations installed for the tests that
    // follow.
    const QString aceptar = sin_atajo(caja.button(QMessageBox::Ok)->text());
    const QString cancelar = sin_atajo(caja.button(QMessageBox::Cancel)->text());
    const QString si = sin_atajo(caja.button(QMessageBox::Yes)->text());
    QStringList botones_entrada;
    for (const QPushButton* b : entrada.findChildren<QPushButton*>())
        botones_entrada << sin_atajo(b->text());
    // A label that is not found gives an empty text, which fails a check further down instead of
    // reading through a null pointer.
    const QString texto_buscar = buscar_en ? buscar_en->text() : QString();
    const QString texto_nombre = nombre ? nombre->text() : QString();
    // Qt's Spanish is Spain's; the program says "archivo"
    QStringList fichero;
    for (const QLabel* l : archivos.findChildren<QLabel*>())
        if (l->text().contains("fichero", Qt::CaseInsensitive))
            fichero << l->text();
    const QString tipo = archivos.findChild<QLabel*>("fileTypeLabel") ? archivos.findChild<QLabel*>("fileTypeLabel")->text()
                                                                       : QString();
    // The message is looked up by its context and its exact English source, line break included,
    // so it can be checked without making the dialog show it. One different character and
    // translate would return the English text.
    const QString no_existe = QCoreApplication::translate("QFileDialog", "%1\nFile not found.\nPlease verify the "
                                                                         "correct file name was given.");
    entrada.hide();
    // the translations leave with the test: the others read Qt's own texts
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        // The translations are found as children of the application, and each is taken out of use
        // before it is deleted.
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_EQ(aceptar, "Aceptar");
    EXPECT_EQ(cancelar, "Cancelar");
    EXPECT_EQ(si, QString::fromUtf8("Sí"));
    // The order of the buttons in a dialog depends on the platform's style, so they are sorted
    // before the comparison.
    botones_entrada.sort();
    EXPECT_EQ(botones_entrada, QStringList({"Aceptar", "Cancelar"}));
    // An empty text would also pass the next check, which asks only that the label does not start
    // in English.
    EXPECT_FALSE(texto_buscar.isEmpty());
    EXPECT_FALSE(texto_buscar.startsWith("Look in")) << texto_buscar.toStdString();
    EXPECT_FALSE(texto_nombre.startsWith("File name")) << texto_nombre.toStdString();
    EXPECT_TRUE(fichero.isEmpty()) << fichero.join(" | ").toStdString();
    EXPECT_TRUE(texto_nombre.contains("archivo")) << texto_nombre.toStdString();
    EXPECT_TRUE(tipo.startsWith("Archivos")) << tipo.toStdString();
    EXPECT_TRUE(no_existe.contains("Archivo no encontrado")) << no_existe.toStdString();
}

// ---------------------------------------------------------------- files and folders

class Carpetas : public ::testing::Test {
protected:
    // Only the path is put together here; the folders are left for the functions under test to
    // create.
    void SetUp() override { raiz = prueba::carpeta_prueba() + "/carpetas"; }
    QString raiz;
};

TEST_F(Carpetas, DirTempConRespaldo)
{
    // Null and empty differ here: a null QByteArray means the variable was not set, which is how
    // the end of the test knows whether there is something to put back.
    const QByteArray temp = qgetenv("TEMP"), tmpdir = qgetenv("TMPDIR");
    // TEMP comes first, TMPDIR is used when TEMP is missing, and Qt's own temporary folder when
    // both are, so the result is not empty on any of the three paths.
    qputenv("TEMP", "/temp/de/windows");
    EXPECT_EQ(doy_dir_temp(), "/temp/de/windows");
    qunsetenv("TEMP");
    qputenv("TMPDIR", "/tmp/propia");
    EXPECT_EQ(doy_dir_temp(), "/tmp/propia");
    qunsetenv("TMPDIR");
    EXPECT_EQ(doy_dir_temp(), QDir::tempPath());
    EXPECT_FALSE(doy_dir_temp().isEmpty());
    // A variable that was not set at the start needs nothing here, as the steps above have already
    // removed it.
    if (!temp.isNull())
        qputenv("TEMP", temp);
    if (!tmpdir.isNull())
        qputenv("TMPDIR", tmpdir);
}

TEST_F(Carpetas, CreoDirectorioYCambioExtension)
{
    // Backslashes work as separators on any platform, and the separator at the end makes b a
    // folder to create. All the missing levels are made in one call.
    creo_directorio(raiz + "\\a\\b\\");
    EXPECT_TRUE(QDir(raiz + "/a/b").exists());
    // Without a separator at the end the last part is taken for a file name: c and d are created,
    // x.xls is not. A caller can therefore pass the full path of a file it is about to write.
    creo_directorio(raiz + "/c/d/x.xls");
    EXPECT_TRUE(QDir(raiz + "/c/d").exists());
    EXPECT_FALSE(QFile::exists(raiz + "/c/d/x.xls"));
    creo_directorio("sin_barras"); // nothing to create
    EXPECT_FALSE(QFile::exists("sin_barras"));

    QFile f(raiz + "/c/d/datos.v1.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Only what follows the last point is replaced, so datos.v1.txt becomes datos.v1.xml and keeps
    // its .v1. The file is renamed, not copied, and it is closed first because some systems do not
    // rename an open file.
    cambio_extension(f.fileName(), ".xml");
    EXPECT_TRUE(QFile::exists(raiz + "/c/d/datos.v1.xml"));
    EXPECT_FALSE(QFile::exists(f.fileName()));
    cambio_extension(raiz + "/no/existe.txt", ".xml"); // ignored
}

TEST_F(Carpetas, ElijoDirectorio)
{
    // The record of messages is shared by all the tests in the process, so it is emptied before
    // the count below.
    Mensajes::limpio();
    EXPECT_EQ(elijo_directorio("/inicio"), "/inicio"); // cancelled: the given folder
    Mensajes::proximo_texto("/elegida");
    EXPECT_EQ(elijo_directorio("/inicio"), "/elegida");
    // The cancelled request is recorded just like the answered one.
    ASSERT_EQ(Mensajes::mostrados().size(), 2);
    EXPECT_EQ(Mensajes::mostrados()[0].texto, "Seleccione Directorio");
}

// ---------------------------------------------------------------- controls

TEST(FuncionesGenerales, Combos)
{
    QComboBox c;
    agrego_combo(&c, "Uno", 1);
    agrego_combo(&c, "", 9); // an empty text is not added
    agrego_combo(&c, "Dos", 2);
    EXPECT_EQ(c.count(), 2);
    c.setCurrentIndex(-1);
    // 0 stands for no selection, so an item that carried 0 could not be told apart from it.
    EXPECT_EQ(objeto_combo(&c), 0);
    selecciono_combo_objeto(2, &c);
    EXPECT_EQ(c.currentText(), "Dos");
    EXPECT_EQ(objeto_combo(&c), 2);
    selecciono_combo_objeto(7, &c); // no item carries it: the selection stays
    EXPECT_EQ(c.currentText(), "Dos");
    selecciono_combo_texto("Uno", &c);
    EXPECT_EQ(objeto_combo(&c), 1);
    // Choosing by a text that is not there clears the selection, unlike choosing by object, which
    // leaves it as it was.
    selecciono_combo_texto("Tres", &c);
    EXPECT_EQ(c.currentIndex(), -1);

    QComboBox o;
    for (auto [t, n] : {std::pair{"pera", 3}, {"Banana", 2}, {"manzana", 1}, {"Ananá", 4}})
        agrego_combo(&o, QString::fromUtf8(t), n);
    selecciono_combo_texto("pera", &o);
    // Sorting moves each text together with its object, and the selection follows the item and not
    // the position: pera goes from the first place to the last and is still selected, still with
    // its 3.
    ordeno_combo(&o);
    EXPECT_EQ(prueba::textos(o), QStringList({QString::fromUtf8("Ananá"), "Banana", "manzana", "pera"}));
    EXPECT_EQ(o.currentText(), "pera");
    EXPECT_EQ(objeto_combo(&o), 3);
    EXPECT_EQ(o.itemData(0).toInt(), 4);
}

TEST(FuncionesGenerales, Listas)
{
    QTreeWidget l;
    l.setColumnCount(3);
    auto* a = new QTreeWidgetItem(&l, QStringList{"A", "a1", "a2"});
    auto* b = new QTreeWidgetItem(&l, QStringList{"B", "b1", "b2"});
    a->setCheckState(0, Qt::Checked);
    b->setCheckState(0, Qt::Unchecked);
    a->setData(0, Qt::UserRole, 10);
    b->setData(0, Qt::UserRole, 20);
    b->setSelected(true);
    // The items stay in their rows and swap contents: the texts of the three columns, the check
    // mark, the stored data and the selection. The pointers a and b therefore still name the same
    // rows, now with the other's contents.
    intercambio_items(a, b);
    EXPECT_EQ(a->text(0), "B");
    EXPECT_EQ(a->text(2), "b2");
    EXPECT_EQ(a->checkState(0), Qt::Unchecked);
    EXPECT_EQ(a->data(0, Qt::UserRole).toInt(), 20);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(b->text(1), "a1");
    EXPECT_FALSE(b->isSelected());

    marco_todos(&l, true);
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(b->checkState(0), Qt::Checked);

    // The row is found by its first column and the second is compared: A holds a1, so x differs
    // and a1 does not. A key that is not in the list counts as no difference, so this answer does
    // not tell whether the row exists.
    EXPECT_TRUE(hay_diferencia_lista("A", "x", &l));
    EXPECT_FALSE(hay_diferencia_lista("A", "a1", &l));
    EXPECT_FALSE(hay_diferencia_lista("Z", "x", &l));
}

TEST(FuncionesGenerales, Progreso)
{
    struct Caso {
        int actual, total, posicion;
    };
    QProgressBar barra;
    barra.setRange(0, 100);
    // The position is the percentage done, with 1 of 3 giving 33. More steps than the total stay
    // at 100, and a total of 0 gives 0 without dividing by it.
    for (const Caso& c : {Caso{5, 4, 100}, Caso{1, 3, 33}, Caso{3, 3, 100}, Caso{0, 0, 0}, Caso{2, 0, 0},
                          Caso{0, 5, 0}}) {
        // Starting from 50 shows that the bar is really set, even for the rows that expect 0.
        barra.setValue(50);
        avanzo_progreso(c.actual, c.total, &barra);
        EXPECT_EQ(barra.value(), c.posicion) << c.actual << "/" << c.total;
    }
    avanzo_progreso(1, 2, nullptr); // no bar: nothing happens
}

// ---------------------------------------------------------------- messages

TEST(Mensajes, RespuestasPorAdelantado)
{
    Mensajes::limpio();
    mensaje_error("uno");
    mensaje_informacion("dos");
    EXPECT_FALSE(mensaje_confirmacion("¿tres?")); // nobody answered: No
    // Answers wait in a queue and are used in the order given, one for each question. They must be
    // queued before the question is asked.
    Mensajes::proxima_respuesta(true);
    Mensajes::proxima_respuesta(false);
    EXPECT_TRUE(mensaje_confirmacion("¿cuatro?"));
    EXPECT_FALSE(mensaje_confirmacion("¿cinco?"));
    // Without a text waiting, the request counts as cancelled: it returns false and leaves the
    // variable as it was.
    QString v = "antes";
    EXPECT_FALSE(Mensajes::pido_texto("t", "seis", v));
    EXPECT_EQ(v, "antes");
    Mensajes::proximo_texto("escrito");
    EXPECT_TRUE(Mensajes::pido_texto("t", "siete", v));
    EXPECT_EQ(v, "escrito");
    // Errors, notices, questions and requests for text go into one record in the order they came,
    // whether or not an answer was waiting.
    EXPECT_EQ(Mensajes::textos(),
              QStringList({"uno", "dos", QString::fromUtf8("¿tres?"), QString::fromUtf8("¿cuatro?"),
                           QString::fromUtf8("¿cinco?"), "seis", "siete"}));
    EXPECT_EQ(Mensajes::mostrados()[0].tipo, Mensajes::Tipo::Error);
    EXPECT_EQ(Mensajes::mostrados()[1].tipo, Mensajes::Tipo::Informacion);
    EXPECT_EQ(Mensajes::mostrados()[2].tipo, Mensajes::Tipo::Confirmacion);
}

// One document is said in singular, any other count (none included) in
// plural, with the number where the phrase puts it.
TEST(Mensajes, CantidadEnSingularSoloParaUno)
{
    struct Caso {
        qint64 n;
        const char* singular;
        const char* plural;
        const char* dicho;
    };
    // The singular is for exactly 1, so 0 and -1 take the plural. A phrase with %1 gets the number
    // there, and one without it gets the number in front with a blank. Large numbers carry no
    // thousands mark.
    const Caso casos[] = {
        {1, "declaración", "declaraciones", "1 declaración"},
        {0, "declaración", "declaraciones", "0 declaraciones"},
        {2, "guia", "guias", "2 guias"},
        {-1, "guia", "guias", "-1 guias"},
        {1000000, "guia", "guias", "1000000 guias"},
        {1, "Guia listada", "Guias listadas", "1 Guia listada"},
        {1, "Se proceso %1 actualizacion", "Se procesaron %1 actualizaciones", "Se proceso 1 actualizacion"},
        {3, "Se proceso %1 actualizacion", "Se procesaron %1 actualizaciones", "Se procesaron 3 actualizaciones"},
        // a placeholder left for the caller's own arg stays
        {1, "%1 guia (%2)", "%1 guias (%2)", "1 guia (%2)"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(cantidad_de(c.n, QString::fromUtf8(c.singular), QString::fromUtf8(c.plural)), QString::fromUtf8(c.dicho))
            << c.n << " " << c.singular;
}

// A box sets its text beside its icon, as the platform's own boxes do: no
// empty band between them, and the text takes the box's width (no narrow
// column on the right), short or long, whatever the box's title.
TEST(Mensajes, CajaConElTextoJuntoAlIcono)
{
    // Automatic mode is off only while this object lives. Its destructor turns it on again even
    // when an ASSERT leaves the test early; otherwise the boxes of later tests would open on
    // screen and wait for someone.
    struct EnPantalla {
        EnPantalla() { Mensajes::automatico(false); }
        ~EnPantalla() { Mensajes::automatico(true); }
    } en_pantalla;
    // Sixty words are far more than one line holds, so the box has to wrap the text.
    QStringList palabras;
    for (int i = 0; i < 60; ++i)
        palabras << QStringLiteral("palabra%1").arg(i);
    const QList<std::pair<const char*, std::function<void()>>> cajas = {
        {"error corto", [] { Mensajes::error("x"); }},
        {"informacion larga", [&] { Mensajes::informacion(palabras.join(' ')); }},
        {"confirmacion de dos lineas", [] { (void)Mensajes::confirmacion("La guia tiene cambios.\n¿Cerrarla sin guardar?"); }},
    };
    for (const auto& [que, muestro] : cajas) {
        SCOPED_TRACE(que);
        // Made before the box is opened, because the call that opens it does not return until the
        // box is closed. The checks run while it is on screen, and reject at their end lets the
        // call return.
        prueba::RespondoVentana caja("caja_mensaje", [](QDialog* d) {
            const auto* icono = d->findChild<QLabel*>("qt_msgboxex_icon_label");
            const auto* texto = d->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(icono, nullptr);
            ASSERT_NE(texto, nullptr);
            const QRect i = icono->geometry();
            const QRect t = texto->geometry();
            // The icon's size is taken in logical pixels, the unit of the geometry, so the
            // comparison also holds on a high-density screen. The few extra pixels leave room for
            // the style's margins.
            EXPECT_LE(i.width(), icono->pixmap().deviceIndependentSize().width() + 8) << "the icon's column is the icon's";
            EXPECT_GT(t.left(), i.right());
            EXPECT_LE(t.left() - i.right(), 24) << "no band between the icon and the text";
            EXPECT_LE(d->width() - t.right(), 24) << "the text as wide as the box";
            // The tops are compared and not the centres, so a long text that runs below the icon
            // still has to start beside it.
            EXPECT_LE(t.top(), i.top() + 8) << "the text's first line beside the icon";
            d->reject();
        });
        muestro();
        // Without this a box that never opened would pass, since all the checks above live in the
        // function it calls.
        EXPECT_TRUE(caja.abrio());
    }
}

// A yes/no question answers "Sí" or "No", never "Aceptar": the word of a
// window's save button behind it. "Sí" is true, "No" and Escape false.
TEST(Mensajes, PreguntaDeSiONo)
{
    struct EnPantalla {
        EnPantalla() { Mensajes::automatico(false); }
        ~EnPantalla() { Mensajes::automatico(true); }
    } en_pantalla;
    const struct {
        const char* boton; // pressed; empty: Escape
        // What confirmacion must return once the button is pressed.
        bool respuesta;
    } casos[] = {{"&Sí", true}, {"&No", false}, {"", false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.boton);
        prueba::RespondoVentana caja("caja_mensaje", [&](QDialog* d) {
            auto* m = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(m, nullptr);
            QStringList textos;
            for (QAbstractButton* b : m->buttons())
                textos << b->text();
            // Sorted because the platform's style decides which button comes first.
            textos.sort();
            EXPECT_EQ(textos, QStringList({QString::fromUtf8("&No"), QString::fromUtf8("&Sí")}));
            if (!*k.boton)
                return QTest::keyClick(m, Qt::Key_Escape);
            // The button is found by its text, ampersand included, so the click depends on the
            // same words that were checked just above.
            for (QAbstractButton* b : m->buttons())
                if (b->text() == QString::fromUtf8(k.boton))
                    b->click();
        });
        EXPECT_EQ(Mensajes::confirmacion(QString::fromUtf8("¿Eliminar la guia?")), k.respuesta);
    }
}

// Enter on a yes/no question answers "No": a key pressed out of habit never
// deletes, throws work away or keeps a doubtful number. Here the question a
// tax number whose check digit fails asks, on screen: Enter sends the clerk
// back to the number.
TEST(Mensajes, EnterEnUnaPreguntaEsNo)
{
    struct EnPantalla {
        EnPantalla() { Mensajes::automatico(false); }
        ~EnPantalla() { Mensajes::automatico(true); }
    } en_pantalla;
    const auto enter = [](QDialog* d) {
        auto* m = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(m, nullptr);
        // Checked before the key is sent: Return presses the default button, and without one the
        // question would stay open.
        ASSERT_NE(m->defaultButton(), nullptr);
        EXPECT_EQ(m->defaultButton()->text(), "&No");
        QTest::keyClick(m, Qt::Key_Return);
    };
    {
        prueba::RespondoVentana caja("caja_mensaje", enter);
        EXPECT_FALSE(Mensajes::confirmacion(QString::fromUtf8("¿Eliminar la guia?")));
    }
    QDialog v;
    auto* capa = new QVBoxLayout(&v);
    auto* ruc = new QLineEdit(&v);
    auto* otro = new QLineEdit(&v);
    capa->addWidget(ruc);
    capa->addWidget(otro);
    campo_fiscal(ruc, "&Ruc", TNumeroFiscal::Rut);
    v.show();
    ruc->setFocus();
    QTest::keyClicks(ruc, "211234560018");
    // The focus leaves the number on purpose, so that finding it there at the end can only be the
    // work of reviso_numeros_fiscales.
    otro->setFocus();
    {
        prueba::RespondoVentana caja("caja_mensaje", enter);
        // False tells the window not to go on: the number was doubtful and the clerk did not
        // confirm it.
        EXPECT_FALSE(reviso_numeros_fiscales(&v));
    }
    // focusWidget is what the window itself remembers, so the check holds even if the desktop has
    // not made the window active.
    EXPECT_EQ(v.focusWidget(), ruc);
}

TEST(Mensajes, ErrorDeSistema)
{
    Mensajes::limpio();
    const std::runtime_error e("se cayó");
    error_de_sistema("Tventana", "Guardando", &e, "select 1\r\nfrom T");
    // With no exception the line of the error is left out altogether, not shown empty; the other
    // data still follow after a blank line.
    error_de_sistema("QndQuery", "Falta el where en la consulta", nullptr, "update T set x = 1");
    const auto m = Mensajes::mostrados();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].tipo, Mensajes::Tipo::ErrorSistema);
    EXPECT_EQ(m[0].texto, QString::fromUtf8("Formulario: Tventana\nDescripción: Guardando\nError: se cayó\n\n"
                                            "Otros Datos: select 1\r\nfrom T"));
    EXPECT_EQ(m[1].texto, QString::fromUtf8("Formulario: QndQuery\nDescripción: Falta el where en la consulta\n\n"
                                            "Otros Datos: update T set x = 1"));
}

// ---------------------------------------------------------------- codecs

TEST(Codificacion, JuegosDeCaracteres)
{
    // One letter for each case: ñ is in ISO-8859-1 and in Windows-1252, the euro and the curved
    // quotes only in the second, and ō in neither.
    const QString texto = QString::fromUtf8("Peña € “x” ō");
    // ISO-8859-1 holds ñ, not the euro, the quotes or ō: their plain forms, in
    // the text itself
    EXPECT_EQ(ajusto_a_latin1(texto), QString::fromUtf8("Peña EUR \"x\" o"));
    // The literal is split after the ñ because the next letter is also a hexadecimal digit: in one
    // piece the compiler would read it as part of the escape.
    EXPECT_EQ(a_latin1(texto), QByteArray("Pe\xf1" "a EUR \"x\" o"));
    EXPECT_EQ(de_latin1(QByteArray("Pe\xf1" "a")), QString::fromUtf8("Peña"));
    // Windows-1252 holds the euro and the quotes
    EXPECT_EQ(a_win1252(texto), QByteArray("Pe\xf1" "a \x80 \x93x\x94 ?"));
    EXPECT_EQ(de_win1252(QByteArray("\x80\x93\xf1")), QString::fromUtf8("€“ñ"));
    // UTF-8 holds every character of the text, so nothing is replaced on the way there and back.
    EXPECT_EQ(de_utf8(a_utf8(texto)), texto);
}

// What a user pastes from a word processor reaches customs in plain letters:
// never a "?" the user did not type.
TEST(Codificacion, CaracteresTipograficosEnFormaSimple)
{
    struct Caso {
        const char* nombre;
        const char* escrito;
        const char* latin1;  // ajusto_a_latin1, the step before signing
        const char* limpio;  // limpio_texto
        const char* xml;     // xml_limpio_texto
    };
    // The three columns part ways at the last row: ajusto_a_latin1 keeps all that ISO-8859-1
    // holds, limpio_texto also takes accents off and drops ¿, ? and ü, and xml_limpio_texto takes
    // accents off but keeps those three. A character with no plain form is dropped and the blanks
    // around it stay, except at the end in xml_limpio_texto.
    const Caso casos[] = {
        {"apostrofo", "Ana D’Alessandro", "Ana D'Alessandro", "Ana D'Alessandro", "Ana D'Alessandro"},
        {"comillas simples", "‘Caja’", "'Caja'", "'Caja'", "'Caja'"},
        {"comillas dobles", "“Regalo” „x‟", "\"Regalo\" \"x\"", "\"Regalo\" \"x\"", "\"Regalo\" \"x\""},
        {"angulares", "«Frágil» ‹a›", "\"Frágil\" 'a'", "\"Fragil\" 'a'", "\"Fragil\" 'a'"},
        {"rayas", "10–20 — fin ‒ − ‐", "10-20 - fin - - -", "10-20 - fin - - -", "10-20 - fin - - -"},
        {"puntos suspensivos", "Etc…", "Etc...", "Etc...", "Etc..."},
        {"espacios", "Av.\u00a0Italia\u2009123\u202fB", "Av. Italia 123 B", "Av. Italia 123 B", "Av. Italia 123 B"},
        {"vinetas", "• uno ◦ dos", "- uno - dos", "- uno - dos", "- uno - dos"},
        {"invisibles", "Mon\u200btevi\u00addeo\ufeff", "Montevideo", "Montevideo", "Montevideo"},
        {"marcas de letras", "Łódź Dvořák", "Lódz Dvorák", "Lodz Dvorak", "Lodz Dvorak"},
        {"sin forma simple", "Caja ☃ 中 ✓", "Caja   ", "Caja   ", "Caja"},
        {"signos", "5€ ™", "5EUR TM", "5EUR TM", "5EUR TM"},
        {"latin1 intacto", "Peña ¿sí? ü", "Peña ¿sí? ü", "Pena si ", "Pena ¿si? ü"},
    };
    for (const Caso& c : casos) {
        const QString escrito = QString::fromUtf8(c.escrito);
        EXPECT_EQ(ajusto_a_latin1(escrito), QString::fromUtf8(c.latin1)) << c.nombre;
        EXPECT_EQ(limpio_texto(escrito, 0), QString::fromUtf8(c.limpio)) << c.nombre;
        EXPECT_EQ(xml_limpio_texto(escrito), QString::fromUtf8(c.xml)) << c.nombre;
        // no "?" that was not typed, in any of them
        const qsizetype escritos = escrito.count(QLatin1Char('?'));
        // At most, not exactly, as many as were typed: the point is that no new one appears in
        // place of a character that did not fit.
        EXPECT_LE(ajusto_a_latin1(escrito).count(QLatin1Char('?')), escritos) << c.nombre;
        EXPECT_LE(xml_limpio_texto(escrito).count(QLatin1Char('?')), escritos) << c.nombre;
        // The bytes are those of the adjusted text, with nothing else replaced on the way. A text
        // adjusted before signing therefore gives the same bytes when it is sent.
        EXPECT_EQ(a_latin1(escrito), ajusto_a_latin1(escrito).toLatin1()) << c.nombre;
    }
}

// The whole text of a document before it is parsed and signed: a folded quote
// must not end an attribute value; once parsed, the values are the plain ones.
TEST(Codificacion, DocumentoEnteroAntesDeFirmar)
{
    // Each attribute holds curved or angular quotes that fold into the very mark, or the other
    // one, that could enclose a value. Written bare, the “ inside a would close it after x and the
    // document would no longer parse.
    const QString xml = QString::fromUtf8("<DAE a=\"x “y” ’z’\" b='«c»'><D>Ana D’Alessandro – 10€\u00a0…</D></DAE>");
    const QString ajustado = ajusto_xml_a_latin1(xml);
    EXPECT_EQ(ajustado, QString::fromUtf8("<DAE a=\"x &#34;y&#34; &#39;z&#39;\" b='&#34;c&#34;'>"
                                          "<D>Ana D&#39;Alessandro - 10EUR ...</D></DAE>"));
    TXmlDoc doc;
    ASSERT_TRUE(doc.cargo_texto(ajustado)) << doc.error().toStdString();
    // The references turn back into plain quotes on parsing, so the value equals what
    // ajusto_a_latin1 gives for the same text on its own.
    EXPECT_EQ(doc.raiz().atributo("a"), ajusto_a_latin1(QString::fromUtf8("x “y” ’z’")));
    EXPECT_EQ(doc.raiz().atributo("b"), "\"c\"");
    EXPECT_EQ(doc.raiz().hijos().first().texto(), "Ana D'Alessandro - 10EUR ...");
}

TEST(Codificacion, DocumentoXmlSegunSuDeclaracion)
{
    // Both ú and the euro have different bytes in UTF-8 and in Windows-1252, so reading with the
    // wrong one changes the text.
    const QString numero = QString::fromUtf8("<a>Número €</a>");
    const QByteArray utf8 = numero.toUtf8();
    const QByteArray cp1252 = a_win1252(numero);
    struct Caso {
        const char* nombre;
        QByteArray bytes;
        QString esperado;
    };
    const QString decl_utf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const QString decl_latin1 = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
    // The declaration stays in the text that comes back. A byte mark wins over it: the marked row
    // declares ISO-8859-1, yet its bytes are read as UTF-8, and the mark itself is dropped. UTF-16
    // is recognised with or without its mark. With no declaration UTF-8 is tried, and bytes that
    // do not fit it are read as Windows-1252.
    const Caso casos[] = {
        {"UTF-8", decl_utf8.toLatin1() + utf8, decl_utf8 + numero},
        {"utf8 en minusculas", "<?xml version='1.0' encoding='utf8'?>" + utf8,
         "<?xml version='1.0' encoding='utf8'?>" + numero},
        // ISO-8859-1 read as its superset: the euro of Windows-1252 survives
        {"ISO-8859-1", decl_latin1.toLatin1() + cp1252, decl_latin1 + numero},
        {"sin declaracion", utf8, numero},
        {"blancos antes", "\n  <?xml version=\"1.0\" encoding=\"windows-1252\"?>" + cp1252,
         "\n  <?xml version=\"1.0\" encoding=\"windows-1252\"?>" + numero},
        {"marca UTF-8", "\xEF\xBB\xBF" + decl_latin1.toLatin1() + utf8, decl_latin1 + numero},
        {"UTF-16", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(numero.utf16()), numero.size() * 2),
         numero},
        {"UTF-16 sin marca", QByteArray(reinterpret_cast<const char*>(numero.utf16()), numero.size() * 2), numero},
        // bytes that cannot be UTF-8 in a document that declares nothing
        {"sin declaracion y no UTF-8", cp1252, numero},
        {"vacio", QByteArray(), QString()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(texto_de_xml(c.bytes), c.esperado) << c.nombre;
}
