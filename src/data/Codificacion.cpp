/*
 * Converts between the program's Unicode text and bytes, and decides in which encoding an XML
 * document arrives. Outgoing Latin-1 text goes through ajusto, which asks forma_simple for a plain
 * form of each character before anything is encoded. The Windows-1252 pair shares one table,
 * indexed in one direction and searched in the other. Incoming XML has two separate routes:
 * texto_de_xml decodes the whole document to text and falls back where it can, while
 * decido_codificacion_xml only looks at the first bytes, fills a TCodificacionXml and refuses with
 * a reason. Nothing is kept between calls except constant tables and compiled patterns.
 */
#include "Codificacion.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <cstring>
#include <initializer_list>

namespace korvanda {

// Windows-1252 differs from ISO-8859-1 only in 0x80..0x9F.
static const char16_t cp1252_alto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The plain form of a typographic character, or nullptr when it has none of
// its own here (letters outside ISO-8859-1 are then taken apart below).
static const char* forma_simple(char16_t u)
{
    // nullptr and "" mean different things to ajusto: nullptr leaves the character to its later
    // steps, "" counts as a plain form and makes the character vanish.
    switch (u) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2035: case 0x2039: case 0x203A:
    case 0x02BC: case 0x02B9: case 0xFF07:
        return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036: case 0x00AB: case 0x00BB:
    case 0x02BA: case 0xFF02:
        return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: case 0x2043:
    case 0xFE58: case 0xFE63: case 0xFF0D:
        return "-";
    case 0x2022: case 0x2023: case 0x2219: case 0x25CF: case 0x25E6: case 0x25AA:
        return "-";
    case 0x2026:
        return "...";
    case 0x00A0: case 0x1680: case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005:
    case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A: case 0x202F: case 0x205F: case 0x3000:
    case 0x2028: case 0x2029:
        return " ";
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF:
        return ""; // invisible: nothing to write
    case 0x20AC:
        return "EUR";
    case 0x2122:
        return "TM";
    case 0x2030:
        return "%o";
    case 0x2044: case 0x2215:
        return "/";
    case 0x0141: case 0x0110: case 0x0126: case 0x0166:
    case 0x0142: case 0x0111: case 0x0127: case 0x0167: case 0x0131:
        // letters with a stroke have no marks to take apart
        return u == 0x0141 ? "L" : u == 0x0110 ? "D" : u == 0x0126 ? "H" : u == 0x0166 ? "T"
             : u == 0x0142 ? "l" : u == 0x0111 ? "d" : u == 0x0127 ? "h" : u == 0x0167 ? "t" : "i";
    case 0x0152:
        return "OE";
    case 0x0153:
        return "oe";
    case 0x0192:
        return "f";
    case 0x02C6: case 0x02C4:
        return "^";
    case 0x02DC: case 0x223C:
        return "~";
    default:
        return nullptr;
    }
}

static QString ajusto(const QString& texto, bool en_xml)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // Asked before the ISO-8859-1 range is tested, because some characters inside that range
        // are replaced too: U+00AB becomes a plain quote, U+00A0 a blank, and U+00AD disappears.
        if (const char* simple = forma_simple(u)) {
            if (en_xml && simple[0] == '"')
                r += QLatin1String("&#34;");
            else if (en_xml && simple[0] == '\'')
                r += QLatin1String("&#39;");
            else
                r += QLatin1String(simple);
            continue;
        }
        if (u <= 0xFF) {
            r += c;
            continue;
        }
        // a letter with marks ISO-8859-1 lacks (ō, č, ş), a ligature or a wide
        // form: what of it ISO-8859-1 holds; nothing when none of it
        const QString partes = c.decomposition();
        // Example: ō comes apart into "o" and U+0304; the "o" is kept and the mark, above 0xFF, is
        // dropped. A character outside the basic plane arrives as two surrogates, which have no
        // decomposition, so the loop adds nothing for it.
        for (const QChar p : partes)
            if (p.unicode() <= 0xFF && !forma_simple(p.unicode()))
                r += p;
    }
    return r;
}

QString ajusto_a_latin1(const QString& texto)
{
    return ajusto(texto, false);
}

QString ajusto_xml_a_latin1(const QString& xml)
{
    return ajusto(xml, true);
}

// The order matters: toLatin1 writes "?" for whatever is above 0xFF, and after ajusto_a_latin1 no
// such character is left.
QByteArray a_latin1(const QString& texto)
{
    return ajusto_a_latin1(texto).toLatin1();
}

// Each byte becomes the code point of the same number, so 0x80..0x9F give control characters here
// and not the typographic ones de_win1252 gives.
QString de_latin1(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// Writes one byte per UTF-16 unit, so a character outside the basic plane comes out as two
// substitutes. Unlike a_latin1 it keeps typographic characters when Windows-1252 has them.
QByteArray a_win1252(const QString& texto, char sustituto)
{
    QByteArray r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            r += char(u);
            continue;
        }
        char b = sustituto;
        // The position in the table is the byte's distance from 0x80: U+201C is entry 19, so it is
        // written as 0x93.
        for (int i = 0; i < 32; ++i)
            if (cp1252_alto[i] == u) {
                b = char(0x80 + i);
                break;
            }
        r += b;
    }
    return r;
}

// The five bytes Windows-1252 leaves undefined (such as 0x81) stand in the table as themselves, so
// any byte string read here and written by a_win1252 comes back unchanged.
QString de_win1252(const QByteArray& bytes)
{
    QString r;
    r.reserve(bytes.size());
    for (char ch : bytes) {
        // char may be signed, and a negative value would fail the range test and index the table
        // wrongly.
        const unsigned char b = static_cast<unsigned char>(ch);
        r += (b >= 0x80 && b < 0xA0) ? QChar(cp1252_alto[b - 0x80]) : QChar(b);
    }
    return r;
}

QByteArray a_utf8(const QString& texto)
{
    return texto.toUtf8();
}

QString de_utf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

QString texto_de_xml(const QByteArray& bytes)
{
    if (const auto bom = QStringConverter::encodingForData(bytes, u'<')) {
        // UCS-4 is no encoding of ours: read as UTF-8, the parser refuses it
        if (*bom == QStringConverter::Utf32 || *bom == QStringConverter::Utf32LE || *bom == QStringConverter::Utf32BE)
            return QString::fromUtf8(bytes);
        QStringDecoder d(*bom); // a mark, or UTF-16/32 told by its first "<"; the mark is not text
        return d.decode(bytes);
    }
    // the declaration is plain ASCII in any of the encodings read here
    static const QRegularExpression declaracion(
        QStringLiteral("^\\s*<\\?xml\\s[^>]*?\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // Read as ISO-8859-1 because that decoding cannot fail: each byte gives one character, and the
    // ASCII of the declaration stays as it is whatever follows it.
    const auto m = declaracion.match(QString::fromLatin1(bytes.left(256)));
    const QString nombre = m.hasMatch() ? m.captured(1).toUpper() : QString();
    if (nombre.isEmpty() || nombre == QLatin1String("UTF-8") || nombre == QLatin1String("UTF8")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString r = utf8.decode(bytes);
        // Only a document that declares nothing gets the second reading. With "año" stored as 61
        // F1 6F, F1 opens a longer UTF-8 sequence that 6F cannot continue, so the decoder reports
        // an error and Windows-1252 gives the ñ. One that declares UTF-8 keeps this result, with
        // replacement characters where its bytes are wrong.
        if (!utf8.hasError() || !nombre.isEmpty())
            return r;
        return de_win1252(bytes);
    }
    // UTF-16 would have shown in its first bytes: a document that names it
    // without being written in it says nothing true of itself, and is no answer
    if (nombre.startsWith(QLatin1String("UTF-16")) || nombre.startsWith(QLatin1String("UTF16")))
        return QString();
    // an encoding outside the list is read as UTF-8: its declaration stays
    // in the text and the parser refuses it there
    static const char* const occidentales[] = {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1", "LATIN-1",
                                               "L1",         "CP819",     "WINDOWS-1252", "CP1252", "US-ASCII",
                                               "ASCII"};
    for (const char* o : occidentales)
        if (nombre == QLatin1String(o))
            return de_win1252(bytes);
    return QString::fromUtf8(bytes);
}

namespace {

struct Aceptada {
    const char* nombre; // upper case, as a declaration may write it
    const char* libxml; // nullptr: one of the UTF-16 names, told by the bytes
};
const Aceptada kAceptadas[] = {
    {"UTF-8", "UTF-8"},           {"UTF8", "UTF-8"},
    {"UTF-16", nullptr},          {"UTF16", nullptr},           {"UTF-16LE", nullptr}, {"UTF-16BE", nullptr},
    {"ISO-8859-1", "ISO-8859-1"}, {"ISO8859-1", "ISO-8859-1"},  {"ISO_8859-1", "ISO-8859-1"},
    {"LATIN1", "ISO-8859-1"},     {"LATIN-1", "ISO-8859-1"},    {"L1", "ISO-8859-1"},
    {"CP819", "ISO-8859-1"},      {"WINDOWS-1252", "WINDOWS-1252"}, {"CP1252", "WINDOWS-1252"},
    {"US-ASCII", "ASCII"},        {"ASCII", "ASCII"},
};

// The comparison is exact once in upper case, so "utf-8" is found and " UTF-8" is not. The pointer
// returned is into the constant table and stays valid; nullptr means the name is refused.
const Aceptada* aceptada(const QString& nombre)
{
    const QByteArray n = nombre.toUpper().toLatin1();
    for (const Aceptada& a : kAceptadas)
        if (n == a.nombre)
            return &a;
    return nullptr;
}

// The name comes from the document and ends up in a message, so it is cut to 40 characters, and
// blanks, control characters and anything beyond ASCII show as "?".
QString fuera_de_lista(const QString& nombre)
{
    QString visible = nombre.left(40);
    for (QChar& c : visible)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            c = QLatin1Char('?');
    return QStringLiteral("declara la codificación %1, que no se acepta (se aceptan UTF-8, UTF-16, ISO-8859-1, "
                          "Windows-1252 y ASCII)")
        .arg(visible);
}

} // namespace

// cod is reset first but may be half filled when the answer is false, so it is to be used only
// after true. cod.libxml points at constant strings and needs no release.
bool decido_codificacion_xml(const QByteArray& inicio, const char* dada, TCodificacionXml& cod, QString& motivo)
{
    cod = TCodificacionXml();
    motivo.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(inicio.constData());
    const qsizetype n = inicio.size();
    auto empieza = [&](std::initializer_list<unsigned char> m) {
        if (n < qsizetype(m.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char c : m)
            if (b[i++] != c)
                return false;
        return true;
    };
    // the code units, as the first bytes show them
    bool utf16_por_bytes = false;
    // Tested before UTF-16 because FF FE 00 00 also begins with the UTF-16 mark FF FE.
    if (empieza({0x00, 0x00, 0xFE, 0xFF}) || empieza({0xFF, 0xFE, 0x00, 0x00}) || empieza({0x00, 0x00, 0x00, 0x3C}) ||
        empieza({0x3C, 0x00, 0x00, 0x00})) {
        motivo = QStringLiteral("está en UCS-4, que no se acepta (se aceptan UTF-8, UTF-16, ISO-8859-1, Windows-1252 "
                                "y ASCII)");
        return false;
    } else if (empieza({0xEF, 0xBB, 0xBF})) {
        cod.marca = 3;
    } else if (empieza({0xFE, 0xFF}) || empieza({0x00, 0x3C, 0x00, 0x3F})) {
        cod.ancho = 2;
        cod.big_endian = true;
        cod.marca = b[0] == 0xFE ? 2 : 0;
        utf16_por_bytes = true;
    } else if (empieza({0xFF, 0xFE}) || empieza({0x3C, 0x00, 0x3F, 0x00})) {
        cod.ancho = 2;
        cod.marca = b[0] == 0xFF ? 2 : 0;
        utf16_por_bytes = true;
    } else if (empieza({0x4C, 0x6F, 0xA7, 0x94})) {
        motivo = QStringLiteral("está en EBCDIC, que no se acepta (se aceptan UTF-8, UTF-16, ISO-8859-1, "
                                "Windows-1252 y ASCII)");
        return false;
    }
    // The byte order goes into the name because the mark that would tell it is skipped before
    // parsing, or was never there.
    if (utf16_por_bytes)
        cod.libxml = cod.big_endian ? "UTF-16BE" : "UTF-16LE";

    // the declaration, read in those code units: it is ASCII in every
    // encoding accepted
    QByteArray decl;
    // The limit counts code units, so UTF-16 may use up to twice as many bytes of inicio. An
    // incomplete last unit is left out.
    for (qsizetype i = cod.marca; i + cod.ancho <= n && decl.size() < kInicioXml; i += cod.ancho) {
        // Puts the unit together from its high byte down: for 3C 00 in little-endian the first
        // turn takes 00 and the second 3C, giving "<".
        char32_t c = 0;
        for (int k = 0; k < cod.ancho; ++k)
            c = (c << 8) | b[cod.big_endian ? i + k : i + cod.ancho - 1 - k];
        // A unit beyond ASCII becomes 0x80 instead of losing its high byte; otherwise U+013C would
        // pass for "<".
        decl += c < 0x80 ? char(c) : '\x80';
        if (decl.endsWith("?>"))
            break;
    }
    // The blank after "<?xml" is required so that another instruction, such as "<?xml-stylesheet",
    // is not taken for the declaration.
    if (decl.startsWith("<?xml") && decl.size() > 5 && QByteArray(" \t\r\n").contains(decl.at(5))) {
        static const QRegularExpression nombrada(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"'?]*)\\1"));
        const auto m = nombrada.match(QString::fromLatin1(decl));
        if (m.hasMatch())
            cod.declarada = m.captured(2);
    }

    if (!cod.declarada.isEmpty()) {
        const Aceptada* a = aceptada(cod.declarada);
        if (!a) {
            motivo = fuera_de_lista(cod.declarada);
            return false;
        }
        // Text already decoded may still carry its old declaration, so with dada the two are not
        // compared: dada "UTF-8" and a declared ISO-8859-1 give UTF-8.
        if (!dada) {
            // what the bytes show and what the declaration names are one
            if (!a->libxml && !utf16_por_bytes) {
                motivo = QStringLiteral("declara la codificación %1 y no está escrito en ella").arg(cod.declarada);
                return false;
            }
            if (a->libxml && utf16_por_bytes) {
                motivo = QStringLiteral("está escrito en UTF-16 y declara la codificación %1").arg(cod.declarada);
                return false;
            }
            // The names are compared by content, since equal literals need not share an address.
            if (a->libxml && cod.marca == 3 && std::strcmp(a->libxml, "UTF-8") != 0) {
                motivo = QStringLiteral("empieza con la marca de UTF-8 y declara la codificación %1").arg(cod.declarada);
                return false;
            }
            // The UTF-16 names carry no libxml name, so for them the one chosen from the bytes
            // stays, byte order included.
            if (a->libxml)
                cod.libxml = a->libxml;
        }
    }
    if (dada) {
        const Aceptada* a = aceptada(QString::fromLatin1(dada));
        if (!a) {
            motivo = fuera_de_lista(QString::fromLatin1(dada));
            return false;
        }
        // dada replaces the declared name but cannot change the width of the units: a one-byte
        // encoding for UTF-16 bytes is refused, and so is the reverse.
        if (a->libxml) {
            if (utf16_por_bytes) {
                motivo = QStringLiteral("está escrito en UTF-16 y se esperaba %1").arg(QString::fromLatin1(dada));
                return false;
            }
            cod.libxml = a->libxml;
        } else if (!utf16_por_bytes) {
            motivo = QStringLiteral("no está escrito en UTF-16, como se esperaba");
            return false;
        }
    }
    // With no mark, no declaration and no dada, cod keeps its defaults, UTF-8 in one-byte units;
    // the Windows-1252 fallback of texto_de_xml has no counterpart here.
    return true;
}

} // namespace korvanda
