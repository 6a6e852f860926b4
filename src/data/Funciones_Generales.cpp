/*
 * Gathers the helpers the program shares: messages, text cleaning, reading and writing of numbers
 * and dates, folders, lists and combos, and check digits. They are mainly free functions built on
 * one another: typed numbers pass the shape and ambiguity tests of leo_numero before leo_numero_c
 * converts them, and text from outside is scanned by caracter_de_control before it is rewritten.
 * Numbers for the screen follow the default locale's decimal mark, while leo_numero_c and
 * real_a_texto keep to the point. What is shared between calls is small: the connection in
 * g::base_datos and the step observer.
 */
#include "Funciones_Generales.h"

#include "Controles.h"

#include "Codificacion.h"
#include "CopiaCargada.h"
#include "DBobj.h"
#include "ListViewEx.h"
#include "Mensajes.h"

#include <QCollator>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTranslator>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <langinfo.h>

namespace korvanda {

void fijo_formatos_proceso()
{
    // The C library then reads and writes decimals with a point whatever the user's language;
    // QLocale is not affected. setlocale changes the whole process, so this belongs before other
    // threads start.
    std::setlocale(LC_NUMERIC, "C");
    // Names the character set of the current LC_CTYPE. Dropping the hyphen lets "UTF-8" and "utf8"
    // both pass; another set, or none, is replaced by C.UTF-8.
    const char* juego = nl_langinfo(CODESET);
    if (!juego || QByteArray(juego).toUpper().replace("-", "") != "UTF8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

namespace {
// Qt's Spanish is Spain's: its file dialogs speak of "ficheros". Here they
// are "archivos", as everywhere else in the program.
class TTraduccionQt : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* contexto, const char* texto, const char* desambiguacion, int n) const override
    {
        // A text without a translation comes back null and passes through unchanged, so Qt goes on
        // to its next translator or the source text.
        QString t = QTranslator::translate(contexto, texto, desambiguacion, n);
        if (t.contains(QLatin1String("ichero"), Qt::CaseInsensitive)) {
            t.replace(QLatin1String("fichero"), QLatin1String("archivo"));
            t.replace(QLatin1String("Fichero"), QLatin1String("Archivo"));
            t.replace(QLatin1String("FICHERO"), QLatin1String("ARCHIVO"));
        }
        return t;
    }
};
} // namespace

bool cargo_traducciones_qt()
{
    // The application object owns the translator, since installTranslator does not take ownership;
    // one that fails to load or install is deleted at once.
    auto* qt = new TTraduccionQt(QCoreApplication::instance());
    if (!qt->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(qt)) {
        delete qt;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- messages

std::function<void(const char* paso)>& observador_de_pasos()
{
    // Made on first use and returned by reference, so a caller can set it. It is empty until then,
    // and calling an empty std::function throws, so test it first.
    static std::function<void(const char*)> observador;
    return observador;
}

// The error's dynamic type picks the message: a data rule shows its own text, a change from
// another station may offer a reload, and the rest is listed as a system error. `error` may be
// null: both casts then give null and the "Error:" line is left out.
void error_de_sistema(const QString& modulo, const QString& descripcion, const std::exception* error,
                      const QString& otros_datos)
{
    // a refusal of the database's own rules is no fault of the system: its
    // message names the document and what to do
    if (const auto* regla = dynamic_cast<const EDatabaseError*>(error); regla && regla->es_regla_de_datos()) {
        mensaje_error(regla->Message);
        return;
    }
    QStringList lineas;
    lineas << QStringLiteral("Formulario: ") + modulo << QStringLiteral("Descripción: ") + descripcion;
    if (error)
        lineas << QStringLiteral("Error: ") + QString::fromUtf8(error->what());
    lineas << QString() << QStringLiteral("Otros Datos: ") + otros_datos;
    // a save refused because another station changed the record meanwhile is
    // no fault of the system: its message says what changed and what to do
    if (const auto* ajeno = dynamic_cast<const ECambioAjeno*>(error)) {
        // The question is asked only when the conflict can be reloaded and a window is found for
        // `modulo`; otherwise the text is shown as a plain error. The answer is compared with 0,
        // the place of "Recargar" among the buttons.
        QWidget* ventana = ajeno->recargable() ? ventana_recargable(modulo) : nullptr;
        if (!ventana)
            return mensaje_error(ajeno->texto());
        // the clerk goes on from what is stored, without retyping
        if (Mensajes::pregunto(ajeno->sin_consejo()
                                   + QStringLiteral("\n«Recargar» trae lo guardado y conserva lo que usted cambió "
                                                    "donde el otro puesto no cambió nada."),
                               {QStringLiteral("Recargar"), QStringLiteral("Seguir editando")}, 1)
            == 0)
            recargo_conservando(ventana);
    } else
        Mensajes::error_sistema(lineas.join(QLatin1Char('\n')));
}

int nivel_transaccion_abierta()
{
    // Without a connection the level is 0, the same as with no transaction open.
    return g::base_datos ? g::base_datos->nivel_transaccion() : 0;
}

bool anulo_transaccion_abierta(const QString& que, const std::exception* error, int nivel)
{
    // Nothing to undo is answered with false and touches nothing, so a failure path can call this
    // without knowing whether a transaction was begun.
    if (!g::base_datos || !g::base_datos->en_transaccion())
        return false;
    // The reason handed on joins both texts: "Grabo" with an error "clave repetida" becomes "Grabo
    // (clave repetida)".
    g::base_datos->deshago_desde(
        nivel, error ? que + QStringLiteral(" (") + QString::fromUtf8(error->what()) + QLatin1Char(')') : que);
    return true;
}

void mensaje_error(const QString& texto)
{
    Mensajes::error(texto);
}

void rechazo_campo(const QString& texto, QWidget* foco)
{
    // Only a line edit has its text looked at, so that an ambiguous number adds its explanation to
    // the message. A null `foco` casts to null and leaves the message as it is.
    const auto* edit = qobject_cast<const QLineEdit*>(foco);
    mensaje_error(edit ? con_aviso_numero(texto, edit->text()) : texto);
    if (foco)
        foco->setFocus();
}

void mensaje_informacion(const QString& texto)
{
    Mensajes::informacion(texto);
}

bool mensaje_confirmacion(const QString& texto)
{
    return Mensajes::confirmacion(texto);
}

// ---------------------------------------------------------------- text

static bool es_blanco(QChar c)
{
    // Takes every code up to the space, tabs and line breaks included. The no-break space is above
    // 32, so recorto leaves it in place.
    return c.unicode() <= 32;
}

namespace {

// Tab, CR and LF count as control characters here, so a text of several lines is reported by
// caracter_de_control.
bool es_de_control(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
        return true;
    // every format character (direction marks and overrides, zero-width
    // ones, the soft hyphen, U+FEFF, the tag characters) and the no-break
    // spaces, which show as a plain blank
    return c == 0x00A0 || c == 0x2007 || c == 0x202F || QChar::category(c) == QChar::Other_Format;
}

// The code point at `i` and how many UTF-16 units it takes.
char32_t punto_en(QStringView texto, qsizetype i, int& unidades)
{
    const QChar c = texto.at(i);
    // A surrogate without its partner is returned as it stands, taking one unit, so broken text
    // still advances and the end is not overrun. `i` must be inside the text.
    if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
        unidades = 2;
        return QChar::surrogateToUcs4(c, texto.at(i + 1));
    }
    unidades = 1;
    return c.unicode();
}

} // namespace

qsizetype caracter_de_control(QStringView texto)
{
    int unidades = 1;
    // punto_en sets `unidades` in the test, before the step uses it. Stepping over whole pairs
    // lets characters above U+FFFF, such as the tag characters, be recognised. The answer is an
    // index in UTF-16 units.
    for (qsizetype i = 0; i < texto.size(); i += unidades)
        if (es_de_control(punto_en(texto, i, unidades)))
            return i;
    return -1;
}

QString nombre_caracter(char32_t c)
{
    static const char* const nombres[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
                                          "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                          "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    // Pads to four hex digits and grows when needed: 9 gives "U+0009", so a tab is named "TAB
    // (U+0009)", while 0xE0001 gives "U+E0001".
    const QString codigo = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    if (c < 0x20)
        return QLatin1String(nombres[c]) + QStringLiteral(" (") + codigo + QLatin1Char(')');
    if (c == 0x7F)
        return QStringLiteral("DEL (") + codigo + QLatin1Char(')');
    return codigo;
}

namespace {

// The text from `desde` (its first such character) on, each such character
// as its code, or as a blank when `blancos` and it only breaks or pads a line.
QString escribo_visibles(QStringView texto, qsizetype desde, bool blancos)
{
    QString r;
    r.reserve(texto.size() + 16);
    r += texto.left(desde);
    int unidades = 1;
    for (qsizetype i = desde; i < texto.size(); i += unidades) {
        // a run without any is copied whole
        qsizetype j = i;
        // Stops on the next character to rewrite or at the end; in the second case the tail has
        // been copied and the outer loop is left.
        while (j < texto.size() && !es_de_control(punto_en(texto, j, unidades)))
            j += unidades;
        r += texto.sliced(i, j - i);
        if (j >= texto.size())
            break;
        i = j;
        const char32_t c = punto_en(texto, i, unidades);
        // The characters that only space or break a line. With `blancos`, "a\tb" becomes "a b"; a
        // zero-width space is written "<U+200B>" either way.
        const bool blanco = c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0 || c == 0x2007 || c == 0x202F;
        if (blancos && blanco) {
            // a CR LF is one break
            if (c == u'\r' && i + 1 < texto.size() && texto.at(i + 1) == u'\n')
                ++i;
            r += QLatin1Char(' ');
        } else {
            r += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        }
    }
    return r;
}

} // namespace

QString caracteres_visibles(QStringView texto)
{
    // The scan finds the first such character, so a text without one is returned as it is and the
    // rewriting starts no earlier than needed.
    const qsizetype i = caracter_de_control(texto);
    return i < 0 ? texto.toString() : escribo_visibles(texto, i, false);
}

QString texto_de_fuera(QStringView texto)
{
    const qsizetype i = caracter_de_control(texto);
    return i < 0 ? texto.toString() : escribo_visibles(texto, i, true);
}

QString texto_de_fuera(QString&& texto)
{
    // The scan is done before the move, and a text with nothing to rewrite is handed on without
    // copying its characters.
    const qsizetype i = caracter_de_control(texto);
    return i < 0 ? std::move(texto) : escribo_visibles(texto, i, true);
}

QString caracter_no_aceptado(const QString& que, QStringView texto, const char* en)
{
    // An empty answer means the text is accepted. Otherwise the place is given counting from 1 in
    // UTF-16 units: for "ab\tc" the index 2 is shown as position 3.
    const qsizetype i = caracter_de_control(texto);
    if (i < 0)
        return {};
    int unidades = 1;
    return que + QStringLiteral(" tiene un caracter de control, invisible o de direccion del texto (")
         + nombre_caracter(punto_en(texto, i, unidades)) + QStringLiteral(") en la posicion ") + QString::number(i + 1)
         + QStringLiteral(", que no se acepta ") + QString::fromUtf8(en);
}

QString recorto(const QString& texto)
{
    // Both ends stop when they meet, so a text of blanks alone gives an empty one.
    qsizetype i = 0, j = texto.size();
    while (i < j && es_blanco(texto.at(i))) ++i;
    while (j > i && es_blanco(texto.at(j - 1))) --j;
    return texto.mid(i, j - i);
}

QString recorto(QString&& texto)
{
    const qsizetype n = texto.size();
    // With no blank at either end there is nothing to cut and the text is moved out; otherwise the
    // copying overload does the work.
    if (n == 0 || (!es_blanco(texto.at(0)) && !es_blanco(texto.at(n - 1))))
        return std::move(texto);
    return recorto(std::as_const(texto));
}

// Splits as the field splitter does: separators outside double quotes and
// every "|" end a field; double quotes are removed from the pieces.
static QStringList campos(const QString& texto, QChar separador)
{
    QString t = texto;
    bool comillas = false;
    // Separators outside quotes become "|" and one split does the rest: `a,"b,c",d` with a comma
    // gives a / b,c / d. A quote left open protects the separators up to the end of the text.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('"'))
            comillas = !comillas;
        else if (!comillas && t.at(i) == separador)
            t[i] = QLatin1Char('|');
    }
    QStringList piezas = t.split(QLatin1Char('|'));
    for (QString& p : piezas)
        p.remove(QLatin1Char('"'));
    return piezas;
}

QString doy_campo(const QString& texto, int n, QChar separador, bool recortar)
{
    // Fields count from 1. A number out of range answers an empty text, which looks the same as an
    // empty field. The whole text is split again on each call.
    if (texto.isEmpty() || n < 1)
        return {};
    const QStringList piezas = campos(texto, separador);
    if (n > piezas.size())
        return {};
    return recortar ? recorto(piezas.at(n - 1)) : piezas.at(n - 1);
}

// Letters a-z compare without regard to case; every other character exactly.
static bool coincide_en(const QString& texto, qsizetype i, const QString& buscado, bool sin_mayusculas)
{
    // Too little text left cannot match; this also keeps the indexes below inside `texto`.
    if (i + buscado.size() > texto.size())
        return false;
    for (qsizetype k = 0; k < buscado.size(); ++k) {
        char16_t a = texto.at(i + k).unicode(), b = buscado.at(k).unicode();
        if (sin_mayusculas) {
            if (a >= u'A' && a <= u'Z')
                a = char16_t(a + 32);
            if (b >= u'A' && b <= u'Z')
                b = char16_t(b + 32);
        }
        if (a != b)
            return false;
    }
    return true;
}

QString reemplazo(const QString& texto, const QString& buscado, const QString& nuevo, int flags)
{
    // An empty search text would match at every position without advancing, and the loop would not
    // end.
    if (buscado.isEmpty())
        return texto;
    const bool todos = flags & rfReplaceAll;
    const bool sin_mayusculas = flags & rfIgnoreCase;
    QString r;
    r.reserve(texto.size());
    qsizetype i = 0;
    while (i < texto.size()) {
        // The search goes on after the matched piece of `texto`, so what `nuevo` brings is not
        // searched again: "aaa" with "aa" replaced by "b" gives "ba".
        if (coincide_en(texto, i, buscado, sin_mayusculas)) {
            r += nuevo;
            i += buscado.size();
            if (!todos) {
                r += QStringView(texto).mid(i);
                break;
            }
        } else {
            r += texto.at(i);
            ++i;
        }
    }
    return r;
}

QString reemplazo_todo(const QString& texto, const QString& buscado, const QString& nuevo)
{
    return reemplazo(texto, buscado, nuevo, rfReplaceAll);
}

QString solo_alfanumericos(const QString& texto)
{
    QString r;
    for (QChar c : texto) {
        // Only plain ASCII letters and digits stay: accented letters and "Ñ" are dropped, not
        // converted.
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            r += c;
    }
    return r;
}

QString solo_digitos(const QString& texto)
{
    QString r;
    for (QChar c : texto)
        if (c.unicode() >= '0' && c.unicode() <= '9')
            r += c;
    return r;
}

// An empty text answers true, so a caller that needs content has to test for it.
bool solo_mayusculas_digitos(const QString& texto)
{
    for (QChar c : texto) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

QString espacios_a_ceros(const QString& texto)
{
    QString t = texto;
    t.replace(QLatin1Char(' '), QLatin1Char('0'));
    return t;
}

QString relleno_ceros(const QString& texto, int largo, bool izquierda)
{
    // A text already long enough is returned whole, never cut. "7" to a length of 3 gives "007",
    // or "700" when filling on the right.
    if (texto.size() >= largo)
        return texto;
    const QString ceros(largo - texto.size(), QLatin1Char('0'));
    return izquierda ? ceros + texto : texto + ceros;
}

QString real_a_texto(double valor)
{
    // Three decimals with a point in any locale; -0.0004 would come out as "-0.000" and is
    // returned as "0.000".
    QString t = QString::number(valor, 'f', 3);
    if (t == QLatin1String("-0.000")) // a value that rounds to zero has no sign
        t.remove(0, 1);
    return t;
}

// The user's decimal mark, of the two that leo_numero reads: a locale with
// another one keeps the point.
static QChar marca_decimal()
{
    return QLocale().decimalPoint() == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}

QString numero_para_mostrar(double valor, int decimales, int ancho)
{
    // Negative `decimales` asks for up to 15 significant digits without trailing zeros; otherwise
    // the number of decimals is fixed.
    QString t = decimales < 0 ? QString::number(valor, 'g', 15) : QString::number(valor, 'f', decimales);
    // A minus sign with no digit from 1 to 9 after it belongs to a value rounded to zero: -0.004
    // with two decimals gives "0.00".
    if (t.startsWith(QLatin1Char('-'))
        && std::none_of(t.cbegin(), t.cend(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); }))
        t.remove(0, 1);
    const QChar marca = marca_decimal();
    if (marca != QLatin1Char('.'))
        t.replace(QLatin1Char('.'), marca);
    // `ancho` pads with blanks on the left and does not shorten a longer number.
    return ancho > 0 ? t.rightJustified(ancho, QLatin1Char(' ')) : t;
}

QString numero_con_miles(double valor, int decimales)
{
    const int d = qMax(0, decimales);
    QString t = numero_para_mostrar(valor, d);
    const QChar miles = marca_decimal() == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const qsizetype inicio = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Where the whole part ends: the decimals and their mark are taken off when there are any.
    const qsizetype fin_entero = d > 0 ? t.size() - d - 1 : t.size();
    // Goes from right to left so that a mark put in does not shift the places still to come:
    // "1234567,50" gets one at 4 and one at 1, giving "1.234.567,50". Stopping above `inicio`
    // avoids a mark before the first digit or right after the sign.
    for (qsizetype i = fin_entero - 3; i > inicio; i -= 3)
        t.insert(i, miles);
    return t;
}

// Reads back what numero_para_mostrar and numero_con_miles write with fixed decimals, and tells
// its format: with a decimal comma "1.234,50" gives 1234.5, two decimals and `miles` true. The
// three outputs are set only on success.
bool leo_numero_mostrado(const QString& texto, double& valor, int& decimales, bool& miles)
{
    const bool coma = marca_decimal() == QLatin1Char(',');
    // Group 1 is the whole part, with or without thousands marks, and group 4 the decimals.
    // Leading zeros such as "007" do not match.
    static const QRegularExpression con_coma(QStringLiteral("^-?(0|[1-9]\\d{0,2}(\\.\\d{3})*|[1-9]\\d*)(,(\\d+))?$"));
    static const QRegularExpression con_punto(QStringLiteral("^-?(0|[1-9]\\d{0,2}(,\\d{3})*|[1-9]\\d*)(\\.(\\d+))?$"));
    const QRegularExpressionMatch m = (coma ? con_coma : con_punto).match(texto.trimmed());
    if (!m.hasMatch())
        return false;
    const QString entero = m.captured(1);
    const bool agrupado = entero.contains(coma ? QLatin1Char('.') : QLatin1Char(','));
    // "1.234" with no decimals is no number numero_con_miles writes: it always shows them
    if (agrupado && m.captured(4).isEmpty())
        return false;
    QString c = entero;
    c.remove(coma ? QLatin1Char('.') : QLatin1Char(','));
    if (texto.trimmed().startsWith(QLatin1Char('-')))
        c.prepend(QLatin1Char('-'));
    if (!m.captured(4).isEmpty())
        c += QLatin1Char('.') + m.captured(4);
    double v = 0.0;
    if (!leo_numero_c(c, v))
        return false;
    valor = v;
    decimales = int(m.captured(4).size());
    miles = agrupado;
    return true;
}

QString numero_c_para_mostrar(const QString& texto)
{
    double v = 0.0;
    const QString t = texto.trimmed();
    // A text that is not a number is shown as it came.
    if (!leo_numero_c(t, v))
        return texto;
    const qsizetype punto = t.indexOf(QLatin1Char('.'));
    const bool exponente = t.contains(QLatin1Char('e'), Qt::CaseInsensitive);
    // Keeps as many decimals as were written: "12.50" has its point at 2 of 5 characters, so two
    // decimals, and reads "12,50" with a decimal comma. With an exponent that count means nothing,
    // so significant digits are used.
    return numero_para_mostrar(v, exponente ? -1 : (punto < 0 ? 0 : int(t.size() - punto - 1)));
}

bool leo_numero_c(const QString& texto, double& valor)
{
    QLocale c = QLocale::c();
    // Without this option the C locale would take the comma as a thousands mark and read "1,234"
    // as 1234.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(texto.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    valor = v;
    return true;
}

bool numero_ambiguo(const QString& texto, QString& miles, QString& fraccion)
{
    // The mark that is not the user's decimal one is what raises the doubt. With a decimal comma,
    // "1.200" may be 1200 or 1,2, while "1,200" is plainly 1,2.
    const QChar otra = marca_decimal() == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    // Only one to three digits not starting with zero, one mark and exactly three digits can be
    // grouped thousands; "0.125" and "12.50" are not in doubt.
    static const QRegularExpression forma(QStringLiteral("^([+-]?)([1-9]\\d{0,2})[.,](\\d{3})$"));
    const QString t = texto.trimmed();
    const QRegularExpressionMatch m = forma.match(t);
    if (!m.hasMatch() || !t.contains(otra))
        return false;
    miles = m.captured(1) + m.captured(2) + m.captured(3);
    double v = 0.0;
    // The shape just matched guarantees a readable number, so the answer is not looked at.
    leo_numero_c(m.captured(1) + m.captured(2) + QLatin1Char('.') + m.captured(3), v);
    fraccion = numero_para_mostrar(v, -1);
    return true;
}

QString aviso_numero_ambiguo(const QString& texto)
{
    QString miles, fraccion;
    if (!numero_ambiguo(texto, miles, fraccion))
        return {};
    const bool coma = marca_decimal() == QLatin1Char(',');
    // With a decimal comma, "1.200" gives "1200 (sin punto) o 1,2 (con coma decimal)", so the
    // clerk can retype it with a single meaning.
    return QStringLiteral("\"%1\" se lee de dos maneras: %2 o %3. Escriba %2 (sin %4) o %3 (con %5 decimal).")
        .arg(texto.trimmed(), miles, fraccion, coma ? QStringLiteral("punto") : QStringLiteral("coma"),
             coma ? QStringLiteral("coma") : QStringLiteral("punto"));
}

QString con_aviso_numero(const QString& mensaje, const QString& texto)
{
    const QString aviso = aviso_numero_ambiguo(texto);
    return aviso.isEmpty() ? mensaje : mensaje + QLatin1Char('\n') + aviso;
}

// Takes either mark as the decimal one, so "12,5" and "12.5" both give 12.5 in any locale. A
// number in doubt is refused instead of guessed, and numero_ambiguo can then explain it.
bool leo_numero(const QString& texto, double& valor)
{
    // the shape first: the C reader alone would take exponents and "inf"
    static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    QString t = texto.trimmed();
    if (!forma.match(t).hasMatch())
        return false;
    QString miles, fraccion;
    if (numero_ambiguo(t, miles, fraccion))
        return false;
    // The shape allows one mark at most, so this cannot turn a thousands mark into a second point.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return leo_numero_c(t, valor);
}

double numero_o_cero(const QString& texto)
{
    double v = 0.0;
    // Empty, unreadable and ambiguous texts all count as zero; use leo_numero where they must be
    // told apart from a typed 0.
    return leo_numero(texto, v) ? v : 0.0;
}

QString texto_busqueda(const QString& texto)
{
    // Decomposition parts a letter from its accent, and the loop drops the accents: "Peña" becomes
    // "PENA". Both sides of a comparison have to pass through here to match.
    const QString d = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (const QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            r.append(c);
    return r.toUpper();
}

QString escapo_xml(const QString& texto)
{
    QString t = texto;
    // The ampersand goes first; later it would also change the entities just written, turning
    // "&lt;" into "&amp;lt;".
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    t.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    // Line breaks go without leaving a blank, so words on two lines are joined.
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return recorto(t);
}

QString limpio_texto(const QString& texto, int maximo)
{
    QString t = texto;
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.remove(QLatin1Char('<'));
    t.remove(QLatin1Char('>'));
    static const std::pair<char16_t, char16_t> acentos[] = {
        {u'Á', u'A'}, {u'É', u'E'}, {u'Í', u'I'}, {u'Ó', u'O'}, {u'Ú', u'U'}, {u'á', u'a'},
        {u'é', u'e'}, {u'í', u'i'}, {u'ó', u'o'}, {u'ú', u'u'}, {u'Ñ', u'N'}, {u'ñ', u'n'},
    };
    for (auto [de, a] : acentos)
        t.replace(QChar(de), QChar(a));
    auto par = [](char16_t a, char16_t b) { return QString(QChar(a)) + QChar(b); };
    // These pairs are the UTF-8 bytes of "ñ", "ó", "í" and "Ñ" read as separate characters. They
    // must be resolved before the lone 195 is turned into "A" further down.
    t.replace(par(195, 177), QStringLiteral("n"));
    t.replace(par(195, 179), QStringLiteral("o"));
    t.replace(par(195, 173), QStringLiteral("i"));
    t.replace(par(195, 8216), QStringLiteral("N"));
    // typographic characters to their plain forms now, or the filter below
    // would keep them for the Latin-1 step to spoil ("D’Alessandro")
    t = ajusto_a_latin1(t);
    t.remove(QLatin1Char('\n'));
    t.remove(QLatin1Char('\r'));
    t.replace(QChar(195), QLatin1Char('A'));
    t.remove(QLatin1Char('?'));
    t.remove(QChar(129));
    QString r;
    r.reserve(t.size());
    // Drops the codes from 139 to 255. Accented letters not replaced above go here, while
    // characters beyond Latin-1 stay.
    for (QChar c : t)
        if (c.unicode() < 139 || c.unicode() > 255)
            r += c;
    // The limit applies to the finished text, where "&" already counts as the five characters of
    // "&amp;"; zero or less means no limit.
    if (maximo > 0)
        r.truncate(maximo);
    return r;
}

QString normalizo_xml(const QString& texto, bool quitar)
{
    QString t = texto;
    // Removing deletes the accented vowels along with the XML marks: "José & Cía" gives "Jos  Ca".
    // Without `quitar` the marks are escaped and the vowels become plain capitals: "JosE &amp;
    // CIa".
    if (quitar) {
        for (const char16_t c : {u'&', u'<', u'>', u'á', u'é', u'í', u'ó', u'ú', u'Á', u'É', u'Í', u'Ó', u'Ú'})
            t.remove(QChar(c));
        return t;
    }
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    static const std::pair<char16_t, char16_t> vocales[] = {
        {u'á', u'A'}, {u'Á', u'A'}, {u'é', u'E'}, {u'É', u'E'}, {u'í', u'I'},
        {u'Í', u'I'}, {u'ó', u'O'}, {u'Ó', u'O'}, {u'ú', u'U'}, {u'Ú', u'U'},
    };
    for (auto [de, a] : vocales)
        t.replace(QChar(de), QChar(a));
    return t;
}

QString codifico_entidades(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        const ushort u = c.unicode();
        if (u == '$')
            r += QLatin1String("&#036;");
        else if (u >= 160 && u <= 255 && u != 173)
            r += QStringLiteral("&#%1;").arg(u, 3, 10, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

QString acentos_a_entidades(const QString& texto)
{
    static const QString letras = QString::fromUtf8("áéíóúüñÁÉÍÓÚÜÑ");
    QString r;
    r.reserve(texto.size());
    // Each character is converted once, so the "&" of an entity written here is not escaped again.
    for (const QChar c : texto) {
        if (c == QLatin1Char('&'))
            r += QLatin1String("&amp;");
        else if (letras.contains(c))
            r += QStringLiteral("&#%1;").arg(c.unicode());
        else
            r += c;
    }
    return r;
}

void separo_lineas(const QString& texto, QStringList& lista, bool solo_textos)
{
    lista.clear();
    QString t = texto;
    if (solo_textos) {
        // Puts every tag on a line of its own. The doubled breaks are replaced until none is left,
        // because one pass turns three breaks into two.
        t.replace(QLatin1Char('<'), QLatin1String("\n<"));
        t.replace(QLatin1Char('>'), QLatin1String(">\n"));
        while (t.contains(QLatin1String("\n\n")))
            t.replace(QLatin1String("\n\n"), QLatin1String("\n"));
    }
    qsizetype inicio = 0;
    while (inicio < t.size()) {
        // Quotes are counted afresh for each piece; inside them a line break or "|" does not end
        // it.
        bool comillas = false;
        qsizetype fin = inicio;
        while (fin < t.size()) {
            const QChar c = t.at(fin);
            if (c == QLatin1Char('"'))
                comillas = !comillas;
            else if (!comillas && (c == QLatin1Char('\n') || c == QLatin1Char('|')))
                break;
            ++fin;
        }
        QString campo = t.mid(inicio, fin - inicio);
        campo.remove(QLatin1Char('"'));
        lista << recorto(campo);
        // Skips the separator. "a||b" gives an empty piece in the middle, but a separator at the
        // very end adds none: "a|b|" gives only a and b.
        inicio = fin + 1;
    }
    if (solo_textos) {
        QStringList limpia;
        // Leaves just the text between tags: "<a>uno</a>" gives only "uno".
        for (const QString& l : lista)
            if (!l.isEmpty() && !l.contains(QLatin1Char('<')) && !l.contains(QLatin1Char('>')))
                limpia << l;
        lista = limpia;
    }
}

// ---------------------------------------------------------------- dates

QString invierto_fecha(const QString& texto, QChar separador)
{
    // Joins the third, second and first parts as written: "31/12/2024" gives "20241231". Nothing
    // is padded, so day and month need their two digits.
    return doy_campo(texto, 3, separador, true) + doy_campo(texto, 2, separador, true)
        + doy_campo(texto, 1, separador, true);
}

QDate fecha_de_yyyymmdd(const QString& texto)
{
    // read digit by digit: lists turn thousands of these into dates at a time
    if (texto.size() != 8)
        return {};
    int v[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t c = texto.at(i).unicode();
        if (c < u'0' || c > u'9')
            return {};
        v[i] = c - u'0';
    }
    const int ano = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    if (ano == 0)
        return {};
    // QDate checks month and day itself, so "20240231" gives an invalid date; callers have to test
    // isValid.
    return QDate(ano, v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

QString dia_mes_ano(const QDate& fecha)
{
    if (!fecha.isValid())
        return {};
    int d = 0, m = 0, a = 0;
    fecha.getDate(&a, &m, &d);
    // The digits below are worked out for four-figure years only; Qt writes the others.
    if (a < 0 || a > 9999)
        return fecha.toString(QStringLiteral("dd/MM/yyyy"));
    const char16_t t[10] = {char16_t(u'0' + d / 10), char16_t(u'0' + d % 10), u'/',
                            char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'/',
                            char16_t(u'0' + a / 1000), char16_t(u'0' + a / 100 % 10),
                            char16_t(u'0' + a / 10 % 10), char16_t(u'0' + a % 10)};
    // QChar holds a single char16_t, which makes the cast possible, and QString copies the ten
    // characters before the array goes.
    return QString(reinterpret_cast<const QChar*>(t), 10);
}

QString formato_qt(const QString& f)
{
    QString r;
    QChar anterior;
    qsizetype i = 0;
    // Takes one run of the same letter at a time, upper or lower case alike, and writes Qt's
    // letters for it.
    while (i < f.size()) {
        const QChar c = f.at(i);
        const QChar l = c.toLower();
        qsizetype j = i;
        while (j < f.size() && f.at(j).toLower() == l) ++j;
        const qsizetype n = j - i;
        if (l == QLatin1Char('y'))
            r += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (l == QLatin1Char('m'))
            r += anterior == QLatin1Char('h') ? QStringLiteral("mm") : QString(int(n), QLatin1Char('M'));
        else if (l == QLatin1Char('n'))
            r += QStringLiteral("mm");
        else if (l == QLatin1Char('d'))
            r += QString(int(n), QLatin1Char('d'));
        else if (l == QLatin1Char('h'))
            r += QStringLiteral("HH");
        else if (l == QLatin1Char('s'))
            r += QStringLiteral("ss");
        else if (l == QLatin1Char('z'))
            r += QStringLiteral("zzz");
        else
            r += f.mid(i, n);
        if (l.isLetter())
            anterior = l;
        i = j;
    }
    return r;
}

QString fecha_formateada(const QString& texto, const QString& formato)
{
    const QDate d = fecha_de_yyyymmdd(texto);
    // That day and those before it stand for no date and are shown empty, as unreadable ones are.
    if (!d.isValid() || d <= QDate(1899, 12, 30))
        return {};
    return d.toString(formato_qt(formato));
}

QDate primer_dia_mes(int n, const QDate& hoy)
{
    // Going to day 1 before moving keeps the month's length out of it: with `n` 1, any day of
    // March gives the first of February. A negative `n` goes forward.
    return QDate(hoy.year(), hoy.month(), 1).addMonths(-n);
}

// ---------------------------------------------------------------- files

QStringList carpetas_configuracion()
{
    QStringList r;
    // Qt lists the user's folder first and the system's after it, and dir_windows relies on that
    // order. Relative paths are skipped, and cleaning them lets removeDuplicates see two spellings
    // of one folder as equal.
    for (const QString& c : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        if (QDir::isAbsolutePath(c))
            r << QDir::cleanPath(c + QStringLiteral("/korvanda"));
    r.removeDuplicates();
    return r;
}

QString dir_windows()
{
    // the system's folder of the program's settings files, where the
    // original looked in the Windows folder
    const QStringList carpetas = carpetas_configuracion();
    return carpetas.size() > 1 ? carpetas.at(1) : QStringLiteral("/etc/xdg/korvanda");
}

QString doy_dir_temp()
{
    // TEMP wins over TMPDIR, and Qt's own choice is used when both are unset or empty. The value
    // is returned as set, without checking that the folder exists.
    for (const char* variable : {"TEMP", "TMPDIR"}) {
        const QString v = qEnvironmentVariable(variable);
        if (!v.isEmpty())
            return v;
    }
    return QDir::tempPath();
}

void cambio_extension(const QString& archivo, const QString& extension)
{
    const QFileInfo fi(archivo);
    // Only the last extension is changed, so "a.b.txt" with ".bak" becomes "a.b.bak"; `extension`
    // brings its own dot. QFile::rename does not overwrite a file already there.
    const QString nuevo = fi.path() + QLatin1Char('/') + fi.completeBaseName() + extension;
    QFile::rename(archivo, nuevo);
}

void creo_directorio(const QString& camino)
{
    QString c = camino;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // What follows the last slash is taken as a file name and not created: "datos\2024\a.txt"
    // makes "datos/2024". A path without a slash, or with only the leading one, needs no folder.
    const qsizetype ultima = c.lastIndexOf(QLatin1Char('/'));
    if (ultima <= 0)
        return;
    QDir().mkpath(c.left(ultima));
}

QString elijo_directorio(const QString& carpeta)
{
    QString elegida = carpeta;
    // Cancelling, or an empty choice, gives back the folder received, so the caller keeps a usable
    // value.
    if (!Mensajes::elijo_carpeta(QStringLiteral("Seleccione Directorio"), elegida) || elegida.isEmpty())
        return carpeta;
    return elegida;
}

// ---------------------------------------------------------------- controls

TCursorEspera::TCursorEspera(const QCursor& cursor)
{
    // Without a widget application there is no cursor to change. Qt stacks these cursors, so
    // nested waits work as long as each object takes off just the one it put on.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(cursor);
        activo_ = true;
    }
}

TCursorEspera::~TCursorEspera()
{
    if (activo_ && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void agrego_combo(QComboBox* combo, const QString& texto, int objeto)
{
    // An empty text adds no row, so rows and the caller's count may differ; `objeto` is what
    // identifies the row.
    if (!texto.isEmpty())
        combo->addItem(texto, objeto);
}

int objeto_combo(const QComboBox* combo)
{
    // No combo or no selection answers 0, the same as a row whose number is 0; look at
    // currentIndex where that matters.
    if (!combo || combo->currentIndex() < 0)
        return 0;
    return combo->currentData().toInt();
}

QString texto_catalogo_vacio(const QString& que, const QString& tabla)
{
    return QStringLiteral("No hay ") + que + QStringLiteral(" cargados (tabla ") + tabla + QStringLiteral(" vacia)");
}

bool marco_catalogo_vacio(QComboBox* combo, const QString& que, const QString& tabla)
{
    const bool vacio = combo->count() == 0;
    // short enough for a narrow list; the whole sentence in its tip
    combo->setPlaceholderText(vacio ? QStringLiteral("Sin datos (tabla ") + tabla + QStringLiteral(" vacia)") : QString());
    // a tip of the list's own is left alone
    const QString aviso = texto_catalogo_vacio(que, tabla);
    if (vacio)
        combo->setToolTip(aviso);
    else if (combo->toolTip() == aviso)
        combo->setToolTip(QString());
    return vacio;
}

void ordeno_combo(QComboBox* combo)
{
    if (!combo || combo->count() < 2)
        return;
    struct Item {
        QString texto;
        QVariant dato;
    };
    std::vector<Item> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back({combo->itemText(i), combo->itemData(i)});
    QCollator orden;
    orden.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator orders by the language's rules without regard to case, and the stable sort
    // keeps equal names in the order they had.
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item& a, const Item& b) { return orden.compare(a.texto, b.texto) < 0; });
    const QString actual = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    const bool habia = combo->currentIndex() >= 0;
    // Clearing and refilling change the current row several times; listeners are not told of those
    // passing selections.
    const QSignalBlocker bloqueo(combo);
    combo->clear();
    for (const Item& it : items)
        combo->addItem(it.texto, it.dato);
    // The row number may have changed, so the selection is found again by its text.
    combo->setCurrentIndex(habia ? combo->findText(actual, Qt::MatchExactly) : -1);
}

void selecciono_combo_texto(const QString& texto, QComboBox* combo)
{
    // A text not in the list gives -1 and leaves nothing selected.
    combo->setCurrentIndex(combo->findText(texto, Qt::MatchExactly));
}

void selecciono_combo_objeto(int objeto, QComboBox* combo)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).isValid() && combo->itemData(i).toInt() == objeto) {
            combo->setCurrentIndex(i);
            return;
        }
}

void marco_todos(QTreeWidget* lista, bool marcar)
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        lista->topLevelItem(i)->setCheckState(0, marcar ? Qt::Checked : Qt::Unchecked);
}

void intercambio_items(QTreeWidgetItem* a, QTreeWidgetItem* b)
{
    // The contents are exchanged and the item objects stay in place, so a pointer kept to either
    // row now sees the other's data. The wider row sets how many columns are exchanged.
    const int columnas = qMax(a->columnCount(), b->columnCount());
    // each cell's text and what it stands for (a cut text's whole, a number)
    for (int c = 0; c < columnas; ++c) {
        const QString t = a->text(c);
        const QVariant v = a->data(c, rol_valor);
        a->setText(c, b->text(c));
        a->setData(c, rol_valor, b->data(c, rol_valor));
        b->setText(c, t);
        b->setData(c, rol_valor, v);
    }
    for (int rol : {int(Qt::CheckStateRole), int(Qt::DecorationRole), rol_id, rol_dato, rol_imagen}) {
        const QVariant v = a->data(0, rol);
        a->setData(0, rol, b->data(0, rol));
        b->setData(0, rol, v);
    }
    const bool s = a->isSelected();
    a->setSelected(b->isSelected());
    b->setSelected(s);
}

bool hay_diferencia_lista(const QString& caption, const QString& texto, QTreeWidget* lista)
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lista->topLevelItem(i);
        // Only rows with that caption are compared; when none has it, the answer is false.
        if (it->text(0) == caption && it->text(1) != texto)
            return true;
    }
    return false;
}

void avanzo_progreso(int actual, int total, QProgressBar* barra)
{
    if (!barra)
        return;
    int posicion;
    if (total <= 0)
        posicion = 0;
    else if (actual > total)
        posicion = barra->maximum();
    else
        posicion = int(qint64(actual) * 100 / total);
    // QProgressBar ignores a value equal to the present one; going one step off first makes the
    // next call a real change. repaint then draws at once, without waiting for the event loop.
    barra->setValue(posicion == barra->minimum() ? posicion + 1 : posicion - 1);
    barra->setValue(posicion);
    barra->repaint();
}

// ---------------------------------------------------------------- check digits

static bool es_digito(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool valido_cedula(const QString& cedula)
{
    QString t = cedula;
    t.remove(QLatin1Char('-'));
    t.remove(QLatin1Char('.'));
    if (t.size() < 2 || !es_digito(t.back()))
        return false;
    QString cuerpo = t.left(t.size() - 1);
    // The weights belong to a seven-digit body: a shorter one is a number
    // with leading zeros, a longer one is not an identity card.
    static const int pesos[7] = {2, 9, 8, 7, 6, 3, 4};
    if (cuerpo.size() > 7)
        return false;
    for (QChar c : cuerpo)
        if (!es_digito(c))
            return false;
    // Zeros in front give each digit its own weight, so 123456 is weighed as 0123456.
    cuerpo = QString(7 - cuerpo.size(), QLatin1Char('0')) + cuerpo;
    int suma = 0;
    for (int i = 0; i < 7; ++i)
        suma += (cuerpo.at(i).unicode() - '0') * pesos[i];
    // The digit that brings the sum up to a multiple of ten. For 1234567 the sum is 148, so 2 is
    // expected; the outer remainder turns 10 into 0 when the sum already is one.
    const int esperado = (10 - suma % 10) % 10;
    return esperado == t.back().unicode() - '0';
}

bool valido_rut(const QString& rut)
{
    if (rut.size() < 12)
        return false;
    int d[12];
    for (int i = 0; i < 12; ++i) {
        if (!es_digito(rut.at(i)))
            return false;
        d[i] = rut.at(i).unicode() - '0';
    }
    // The ninth and tenth digits must be zero, the six after the first two must not all be zero,
    // and the first two must lie between 01 and 21.
    if (d[8] != 0 || d[9] != 0)
        return false;
    if (rut.mid(2, 6) == QLatin1String("000000"))
        return false;
    const int inicio = 10 * d[0] + d[1];
    if (inicio < 1 || inicio > 21)
        return false;
    static const int pesos[11] = {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int suma = 0;
    for (int i = 0; i < 11; ++i)
        suma += d[i] * pesos[i];
    // A sum of 18 leaves 7 and asks for 4. No remainder gives 11, written as 0; a remainder of 1
    // gives 10, which no single digit can hold, so such a number is refused.
    int esperado = 11 - suma % 11;
    if (esperado == 11)
        esperado = 0;
    if (esperado == 10)
        return false;
    return esperado == d[11];
}

int valor_letra_contenedor(const QString& letra)
{
    if (letra.size() != 1)
        return 0;
    const ushort u = letra.at(0).unicode();
    if (u < 'A' || u > 'Z')
        return 0;
    // from 10 upwards, skipping the multiples of 11
    int valor = 10;
    // A is 10, B is 12 because 11 is skipped, K is 21, L is 23 and Z is 38.
    for (ushort c = 'A'; c < u; ++c) {
        ++valor;
        if (valor % 11 == 0)
            ++valor;
    }
    return valor;
}

int digito_contenedor(const QString& prefijo, const QString& numero)
{
    int suma = 0;
    int peso = 1;
    // The weight doubles from 1 to 512 across four letters and six digits. "AAAA" with "000001"
    // gives 150 plus 512, 662, which leaves 2. A missing or unexpected character counts as zero,
    // so a digit comes out even for incomplete input.
    for (int i = 0; i < 4; ++i, peso *= 2)
        suma += (i < prefijo.size() ? valor_letra_contenedor(prefijo.mid(i, 1)) : 0) * peso;
    for (int i = 0; i < 6; ++i, peso *= 2)
        suma += (i < numero.size() && es_digito(numero.at(i)) ? numero.at(i).unicode() - '0' : 0) * peso;
    const int resto = suma % 11;
    return resto == 10 ? 0 : resto;
}

QString normalizo_documento(const QString& numero, const QString& fecha)
{
    QString n = numero.trimmed();
    const QString dia = fecha.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) : fecha;
    // Dates written as yyyyMMdd sort as text, so a plain comparison is enough; an empty one means
    // today. Before that day "A-123" keeps its letter as "A123", from then on it is "123", and
    // "NC" in any case is the one word kept.
    if (dia < QLatin1String("20230612"))
        n = solo_alfanumericos(n);
    else if (n.toUpper() == QLatin1String("NC"))
        n = QStringLiteral("NC");
    else
        n = solo_digitos(n);
    n = n.trimmed();
    // The last 15 characters are kept, so a longer number loses its beginning.
    if (n.size() > 15)
        n = n.right(15);
    return n;
}

} // namespace korvanda
