#include "XmlHostil.h"

#include <cstring>

namespace korvanda::prueba {

QByteArray en_ebcdic(const QByteArray& ascii)
{
    QByteArray r;
    r.reserve(ascii.size());
    for (const char c : ascii) {
        if (c >= 'a' && c <= 'i') r += char(0x81 + (c - 'a'));
        else if (c >= 'j' && c <= 'r') r += char(0x91 + (c - 'j'));
        else if (c >= 's' && c <= 'z') r += char(0xA2 + (c - 's'));
        else if (c >= 'A' && c <= 'I') r += char(0xC1 + (c - 'A'));
        else if (c >= 'J' && c <= 'R') r += char(0xD1 + (c - 'J'));
        else if (c >= 'S' && c <= 'Z') r += char(0xE2 + (c - 'S'));
        else if (c >= '0' && c <= '9') r += char(0xF0 + (c - '0'));
        else {
            static const char signos[] = "<>=\"/ ?.-:";
            static const unsigned char ebcdic[] = {0x4C, 0x6E, 0x7E, 0x7F, 0x61, 0x40, 0x6F, 0x4B, 0x60, 0x7A};
            r += char(ebcdic[std::strchr(signos, c) - signos]);
        }
    }
    return r;
}

QByteArray en_utf7(const QByteArray& texto)
{
    QByteArray ascii = texto;
    return ascii.replace("<", "+ADw-").replace(">", "+AD4-").replace("=", "+AD0-").replace("\"", "+ACI-");
}

QByteArray declarado_en(const char* codificacion, QByteArray (*escribo)(const QByteArray&), int n)
{
    QByteArray cuerpo = "<RespuestaDAE><Respuestas><Respuesta";
    for (int i = 0; i < n; ++i)
        cuerpo += " a" + QByteArray::number(i) + "=\"1\"";
    cuerpo += "><Codigo>1</Codigo></Respuesta></Respuestas></RespuestaDAE>";
    return "<?xml version=\"1.0\" encoding=\"" + QByteArray(codificacion) + "\"?>" + escribo(cuerpo);
}

QByteArray igual(const QByteArray& b)
{
    return b;
}

QByteArray espacios_anidados(int niveles, int por_nivel, int nombres)
{
    QByteArray r = "<RespuestaDAE>";
    for (int l = 0; l < niveles; ++l) {
        r += "<e";
        for (int p = 0; p < por_nivel; ++p)
            r += " xmlns:p" + QByteArray::number(l) + "_" + QByteArray::number(p) + "=\"urn:" + QByteArray::number(l) +
                 ":" + QByteArray::number(p) + "\"";
        r += ">";
    }
    for (int i = 0; i < nombres; ++i)
        r += "<p0_0:Respuesta p0_0:a=\"1\"/>";
    for (int l = 0; l < niveles; ++l)
        r += "</e>";
    return r + "</RespuestaDAE>";
}

QByteArray anidados(int niveles)
{
    return QByteArray("<e>").repeated(niveles) + QByteArray("</e>").repeated(niveles);
}

} // namespace korvanda::prueba
