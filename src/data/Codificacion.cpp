#include "Codificacion.h"

#include <QRegularExpression>
#include <QStringDecoder>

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

QByteArray a_latin1(const QString& texto)
{
    return ajusto_a_latin1(texto).toLatin1();
}

QString de_latin1(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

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
        for (int i = 0; i < 32; ++i)
            if (cp1252_alto[i] == u) {
                b = char(0x80 + i);
                break;
            }
        r += b;
    }
    return r;
}

QString de_win1252(const QByteArray& bytes)
{
    QString r;
    r.reserve(bytes.size());
    for (char ch : bytes) {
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
        QStringDecoder d(*bom); // a mark, or UTF-16/32 told by its first "<"; the mark is not text
        return d.decode(bytes);
    }
    // the declaration is plain ASCII in any of the encodings read here
    static const QRegularExpression declaracion(
        QStringLiteral("^\\s*<\\?xml\\s[^>]*?\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const auto m = declaracion.match(QString::fromLatin1(bytes.left(256)));
    const QString nombre = m.hasMatch() ? m.captured(1).toUpper() : QString();
    if (nombre.isEmpty() || nombre == QLatin1String("UTF-8") || nombre == QLatin1String("UTF8")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString r = utf8.decode(bytes);
        if (!utf8.hasError() || !nombre.isEmpty())
            return r;
        return de_win1252(bytes);
    }
    static const char* const occidentales[] = {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1", "LATIN-1",
                                               "L1",         "CP819",     "WINDOWS-1252", "CP1252", "US-ASCII",
                                               "ASCII"};
    for (const char* o : occidentales)
        if (nombre == QLatin1String(o))
            return de_win1252(bytes);
    QStringDecoder otro(nombre.toLatin1().constData());
    if (otro.isValid())
        return otro.decode(bytes);
    return QString::fromUtf8(bytes);
}

} // namespace korvanda
