/*
 * Reads typed values out of the children of an XML node and cleans text that goes into a document.
 * The text, whole-number and real readers find their child through xml_doy_hijo, which falls back
 * on xml_busco_nodo; the date reader takes the exact name only. Nothing here reports an error: a
 * missing child or unreadable value comes back as empty text, zero or a null date, so a caller
 * cannot tell an absent number from a real 0.
 */
#include "Funciones_Xml.h"

#include "Codificacion.h"
#include "Funciones_Generales.h"

#include <QLocale>
#include <QRegularExpression>
#include <limits>

namespace korvanda {

TXmlNodo xml_doy_hijo(const TXmlNodo& nodo, const QString& nombre)
{
    const TXmlNodo h = nodo.hijo(nombre);
    return h ? h : xml_busco_nodo(nodo, nombre);
}

// The text of a child that holds only text; empty otherwise.
static QString texto_de(const TXmlNodo& hijo)
{
    return hijo && hijo.es_texto() ? hijo.texto() : QString();
}

QString xml_doy_texto(const TXmlNodo& nodo, const QString& nombre)
{
    return texto_de_fuera(xml_doy_clave(nodo, nombre));
}

// The text without the texto_de_fuera step that xml_doy_texto adds on top of this.
QString xml_doy_clave(const TXmlNodo& nodo, const QString& nombre)
{
    return recorto(texto_de(xml_doy_hijo(nodo, nombre)));
}

// Reads the leading digits and ignores what follows them: "12abc" gives 12, "abc" gives 0.
int xml_doy_entero(const TXmlNodo& nodo, const QString& nombre)
{
    const QString t = xml_limpio_texto(texto_de(xml_doy_hijo(nodo, nombre)), 0);
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negativo = t.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 valor = 0;
    bool hay_digitos = false;
    for (; i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); ++i) {
        valor = valor * 10 + (t.at(i).unicode() - '0');
        hay_digitos = true;
        // Checked at each digit so that a long number cannot overflow `valor`. The limit is one
        // above the int maximum because -2147483648 is valid; the check after the sign refuses
        // +2147483648.
        if (valor > qint64(std::numeric_limits<int>::max()) + 1)
            return 0; // out of range: not a number we can hold
    }
    if (!hay_digitos)
        return 0;
    if (negativo)
        valor = -valor;
    if (valor > std::numeric_limits<int>::max() || valor < std::numeric_limits<int>::min())
        return 0;
    return int(valor);
}

double xml_doy_real(const TXmlNodo& nodo, const QString& nombre)
{
    const QString t = xml_limpio_texto(texto_de(xml_doy_hijo(nodo, nombre)), 0);
    // Anchored at the start only, so "12.5 kg" gives 12.5. The decimal mark is a point: "3,5"
    // gives 3.
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto m = numero.match(t);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double v = QLocale::c().toDouble(m.captured(0), &ok);
    return ok ? v : 0.0;
}

QDate xml_doy_fecha(const TXmlNodo& nodo, const QString& nombre, const QString& formato)
{
    // exact name only, as the answers that carry dates name them exactly
    QString t = texto_de(nodo.hijo(nombre)).left(10);
    // Takes the digits by position, dropping the separators: "2024-03-15" becomes "20240315". With
    // another `formato` the text must already be yyyyMMdd.
    if (formato == QLatin1String("yyyy-MM-dd") || formato == QLatin1String("yyyy/MM/dd"))
        t = t.mid(0, 4) + t.mid(5, 2) + t.mid(8, 2);
    return xml_convierto_fecha(t);
}

// Looks at direct children only, ignoring case and the child's prefix: "ns:Fecha" is found as
// "fecha". `nombre` itself must come without a prefix.
TXmlNodo xml_busco_nodo(const TXmlNodo& nodo, const QString& nombre)
{
    if (!nodo)
        return {};
    const QString buscado = nombre.toUpper();
    TXmlNodo encontrado;
    for (const TXmlNodo& h : nodo.hijos())
        if (xml_quito_prefijo(h.nombre()).toUpper() == buscado)
            encontrado = h; // the last match wins
    return encontrado;
}

// Call it once per text: a second pass would turn "&amp;" into "&amp;amp;". A `largo` of 0 or less
// means no cut.
QString xml_limpio_texto(const QString& texto, int largo)
{
    QString t = texto;
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.remove(QLatin1Char('<'));
    t.remove(QLatin1Char('>'));
    static const struct {
        char16_t de;
        char a;
    } letras[] = {
        {u'Á', 'A'}, {u'É', 'E'}, {u'Í', 'I'}, {u'Ó', 'O'}, {u'Ú', 'U'}, {u'á', 'a'}, {u'é', 'e'},
        {u'í', 'i'}, {u'ó', 'o'}, {u'ú', 'u'}, {u'Ñ', 'N'}, {u'ñ', 'n'},
    };
    for (const auto& l : letras)
        t.replace(QChar(l.de), QLatin1Char(l.a));
    // UTF-8 text that was read as Windows-1252
    static const struct {
        char16_t segundo;
        char a;
    } dobles[] = {{0x00B1, 'n'}, {0x00B3, 'o'}, {0x00AD, 'i'}, {0x2018, 'N'}};
    // Must run before the steps below, which change U+2018 and U+00C3 and would break the pairs.
    // For example, ñ is C3 B1 in UTF-8, read as U+00C3 U+00B1, and becomes "n".
    for (const auto& d : dobles)
        t.replace(QString(QChar(0x00C3)) + QChar(d.segundo), QString(QLatin1Char(d.a)));
    // typographic characters to their plain forms, what has none dropped: the
    // document travels in ISO-8859-1
    t = ajusto_a_latin1(t);
    t.remove(QLatin1Char('\n'));
    t.remove(QLatin1Char('\r'));
    t.replace(QChar(0x00C3), QLatin1Char('A'));
    t.remove(QChar(0x0081));
    if (largo > 0)
        t = t.left(largo);
    return recorto(t);
}

// Expects yyyyMMdd and ignores what follows the eighth character. An impossible day such as
// "20240230" gives an invalid date.
QDate xml_convierto_fecha(const QString& texto)
{
    const QString dia = texto.mid(6, 2), mes = texto.mid(4, 2), anio = texto.mid(0, 4);
    for (const QString* parte : {&dia, &mes, &anio}) {
        if (parte->isEmpty())
            return {};
        for (QChar c : *parte)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
    }
    return QDate(anio.toInt(), mes.toInt(), dia.toInt());
}

QString xml_quito_prefijo(const QString& nombre)
{
    // field 2 of the name split at ":", or the name itself when it has none
    if (!nombre.contains(QLatin1Char(':')))
        return nombre;
    QString r;
    xml_doy_campo(nombre, 2, QLatin1Char(':'), r, true);
    return r;
}

void xml_doy_campo(const QString& texto, int n, QChar separador, QString& resultado, bool trim)
{
    resultado = doy_campo(texto, n, separador, trim);
}

QString xml_espacios_a_ceros(const QString& texto)
{
    return espacios_a_ceros(texto);
}

} // namespace korvanda
