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

QString ajusto_a_latin1(const QString& texto, QChar sustituto)
{
    QString r = texto;
    for (QChar& c : r)
        if (c.unicode() > 0xFF)
            c = sustituto;
    return r;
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
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom); // the mark itself is not text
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
