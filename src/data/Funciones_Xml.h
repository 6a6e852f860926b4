#pragma once
// Reading values out of XML answers (customs answers, the maker's services,
// stock movements) and cleaning text before it goes into an XML document.
// Nothing here raises for a missing child: texts come back empty, numbers 0,
// dates invalid.

#include "XmlDoc.h"

#include <QDate>
#include <QString>

namespace korvanda {

// The child element `nombre` of `nodo`: first the exact qualified name, then
// `xml_busco_nodo` (local name, any prefix, without regard to case).
TXmlNodo xml_doy_hijo(const TXmlNodo& nodo, const QString& nombre);

// The child's text, trimmed, as a text from outside is kept (texto_de_fuera:
// an invisible or direction character written as its code); empty when
// there is no such child or it holds elements instead of text.
QString xml_doy_texto(const TXmlNodo& nodo, const QString& nombre);
// The same text trimmed as it came, for a key (a waybill's or a document's
// number) whose caller refuses it when it holds such a character
// (caracter_no_aceptado) instead of storing it other than it was sent.
QString xml_doy_clave(const TXmlNodo& nodo, const QString& nombre);
// The child's cleaned text read as an integer: its leading digits (with an
// optional sign) count, "12abc" gives 12; no leading number gives 0.
int xml_doy_entero(const TXmlNodo& nodo, const QString& nombre);
// Same with a point as decimal separator: the leading number counts,
// anything else gives 0.
double xml_doy_real(const TXmlNodo& nodo, const QString& nombre);
// A date from the child of exactly that name. With `formato` "yyyy-MM-dd" or
// "yyyy/MM/dd" the separators are dropped; otherwise the text is read as
// "yyyyMMdd". A date-time ("2024-05-31T10:00:00") is cut to its date.
QDate xml_doy_fecha(const TXmlNodo& nodo, const QString& nombre, const QString& formato);
// The last child whose name without prefix matches `nombre` without regard to
// case; a null node when there is none.
TXmlNodo xml_busco_nodo(const TXmlNodo& nodo, const QString& nombre);

// Text made safe for an XML value: "&" escaped, "<" and ">" removed, Spanish
// accents and UTF-8 read as Latin-1 turned into plain letters, typographic
// characters into their plain forms (ajusto_a_latin1: ’ → ', – → -, what has
// none dropped), line breaks removed, cut to `largo` characters (when > 0)
// and trimmed.
QString xml_limpio_texto(const QString& texto, int largo = 0);
// "yyyyMMdd" to a date; an invalid date when the text is not one.
QDate xml_convierto_fecha(const QString& texto);
QString xml_quito_prefijo(const QString& nombre);
// Field n (from 1) of a separated text; separators inside double quotes do
// not split and the quotes are dropped.
void xml_doy_campo(const QString& texto, int n, QChar separador, QString& resultado, bool trim = true);
// Every blank becomes "0" (right-aligned numbers of fixed width).
QString xml_espacios_a_ceros(const QString& texto);

} // namespace korvanda
