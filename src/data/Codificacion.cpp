#include "Codificacion.h"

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

} // namespace korvanda
