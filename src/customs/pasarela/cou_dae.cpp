/*
 * Builds the XML envelope of a customs message as a list of text lines, and turns the answer to it
 * into plain structures. A sender opens the envelope with abro_dae, adds its own elements and ends
 * with cierro_dae, while linea_xml escapes the values on the way. An answer that comes as text is
 * parsed and handed to the overload that works on the root node, which checks the number of
 * entries before reading them. No state is kept between calls.
 */
#include "cou_dae.h"

#include "Funciones_Generales.h"
#include "Funciones_Xml.h"
#include "Mensajes.h"
#include "XmlDoc.h"

#include <algorithm>

namespace korvanda {

QString escapo_valor_xml(const QString& texto)
{
    if (!texto.contains(QLatin1Char('&')) && !texto.contains(QLatin1Char('<')) && !texto.contains(QLatin1Char('>')))
        return texto;
    QString r;
    r.reserve(texto.size() + 16);
    // One pass over the original characters, so the "&" of an entity just written is not escaped a
    // second time: "a<b&c" becomes "a&lt;b&amp;c".
    for (QChar c : texto) {
        if (c == QLatin1Char('&'))
            r += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            r += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            r += QLatin1String("&gt;");
        else
            r += c;
    }
    return r;
}

QString doy_nro_transaccion(const QString& casilla, qint64 numero)
{
    return casilla + relleno_ceros(QString::number(numero), 10, true);
}

QString linea_xml(const QString& nombre, const QString& valor)
{
    // Only the value is escaped. The name goes in as it is, so it must already be a valid element
    // name.
    return QLatin1Char('<') + nombre + QLatin1Char('>') + escapo_valor_xml(valor) + QStringLiteral("</") + nombre +
           QLatin1Char('>');
}

void abro_dae(QStringList& dae, const TCabezalDae& cabezal)
{
    // XML allows its declaration only at the very start of a document, so the list must still be
    // empty when this is set.
    if (cabezal.declaracion)
        dae << QStringLiteral("<?xml version = \"1.0\" encoding=\"ISO-8859-1\"?>");
    dae << QStringLiteral("<DAE xmlns=\"") + QLatin1String(ESPACIO_DAE) + QStringLiteral("\">");
    dae << linea_xml(QStringLiteral("TipoDocumento"), QString::number(cabezal.TipoDocumento));
    dae << linea_xml(QStringLiteral("IdDocumento"), cabezal.IdDocumento);
    dae << linea_xml(QStringLiteral("FechaHoraDocumentoElectronico"),
                     cabezal.FechaHora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    dae << linea_xml(QStringLiteral("CodigoIntercambio"), cabezal.CodigoIntercambio);
    if (!cabezal.NroTransaccion.isEmpty())
        dae << linea_xml(QStringLiteral("NroTransaccion"), cabezal.NroTransaccion);
}

void cierro_dae(QStringList& dae)
{
    dae << QStringLiteral("</DAE>");
}

// ---------------------------------------------------------------- answers

QString TRespuestaDna::referencia(const QString& codigo) const
{
    for (const auto& r : Referencias)
        if (r.Codigo.compare(codigo, Qt::CaseInsensitive) == 0)
            return r.Valor;
    return {};
}

// Tells a missing reference from one whose value is empty; referencia returns the same empty text
// for both.
bool TRespuestaDna::tiene_referencia(const QString& codigo) const
{
    for (const auto& r : Referencias)
        if (r.Codigo.compare(codigo, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TRespuestaDna leo_respuesta(const TXmlNodo& entrada)
{
    TRespuestaDna r;
    r.Tipo = xml_doy_texto(entrada, QStringLiteral("Tipo"));
    r.Codigo = xml_doy_texto(entrada, QStringLiteral("Codigo"));
    r.Descripcion = xml_doy_texto(entrada, QStringLiteral("Descripcion"));
    r.Ayuda = xml_doy_texto(entrada, QStringLiteral("Ayuda"));
    r.Detalle = xml_doy_texto(entrada, QStringLiteral("Detalle"));
    const TXmlNodo referencias = xml_doy_hijo(entrada, QStringLiteral("Referencias"));
    for (const TXmlNodo& ref : referencias.hijos()) {
        TReferenciaDna d;
        d.Codigo = xml_doy_texto(ref, QStringLiteral("Codigo"));
        d.Valor = xml_doy_texto(ref, QStringLiteral("Valor"));
        r.Referencias << d;
    }
    return r;
}

TRespuestasDna leo_respuestas(const TXmlNodo& raiz, qsizetype documentos)
{
    TRespuestasDna r;
    const TXmlNodo respuestas = xml_doy_hijo(raiz, QStringLiteral("Respuestas"));
    // Without the element the result stays not valid and `rechazo` stays empty, which sets this
    // case apart from an answer with too many entries.
    if (respuestas.es_nulo())
        return r;
    // counted on the parsed tree before any entry is read: hundreds of
    // thousands of entries fit in an answer's bytes, and each one read is
    // a log line and a look-up among the message's rows
    const qsizetype maximo = (std::max<qsizetype>(documentos, 0) + 1) * kEntradasPorDocumento;
    // With 3 documents the limit is (3 + 1) * 50 = 200: 200 entries are read, 201 are refused. A
    // negative count works as 0 and leaves a limit of 50.
    if (const int n = respuestas.cantidad_hijos(); n > maximo) {
        r.rechazo = QStringLiteral("La respuesta de DNA trae %1 entradas para un mensaje de %2, más de las %3 que puede "
                                   "tener: no se toma como respuesta")
                        .arg(n)
                        .arg(cantidad_de(documentos, QStringLiteral("documento"), QStringLiteral("documentos")))
                        .arg(maximo);
        return r;
    }
    // An empty "Respuestas" is still a valid answer, one with no entries.
    r.valida = true;
    for (const TXmlNodo& entrada : respuestas.hijos()) {
        TRespuestaDna e = leo_respuesta(entrada);
        if (!e.Tipo.isEmpty() || !e.Codigo.isEmpty() || !e.Descripcion.isEmpty() || !e.Ayuda.isEmpty() ||
            !e.Detalle.isEmpty() || !e.Referencias.isEmpty())
            r.entradas << std::move(e);
    }
    return r;
}

TRespuestasDna leo_respuestas(const QString& texto, qsizetype documentos)
{
    TXmlDoc doc;
    if (texto.trimmed().isEmpty() || !doc.cargo_texto(texto))
        return {};
    return leo_respuestas(doc.raiz(), documentos);
}

bool numero_dna_valido(const QString& texto, int& numero)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() > 10)
        return false;
    // Checked character by character because toInt alone would also take a sign, as in "+5".
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    // Ten digits can still be too many for an int: "2147483648" fails here, while "0000000012"
    // gives 12. On a false return `numero` keeps the value it had.
    const int n = t.toInt(&ok);
    if (!ok || n <= 0)
        return false;
    numero = n;
    return true;
}

} // namespace korvanda
