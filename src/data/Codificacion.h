#pragma once
// The one place where text meets bytes: customs documents travel as
// ISO-8859-1, HTML templates and written pages are Windows-1252, the database
// and everything inside the program is Unicode.

#include <QByteArray>
#include <QString>

namespace korvanda {

// The text as ISO-8859-1 can carry it, done here, in the text, so that what
// is signed is exactly what travels: typographic characters become their
// plain forms (’ ‘ → ', “ ” « » → ", – — and bullets → -, … → ..., the
// non-breaking and other spaces → a blank, € → EUR), letters with marks that
// ISO-8859-1 lacks lose the marks (ō → o), and what has no plain form is
// dropped. No "?" is ever put in place of a character.
QString ajusto_a_latin1(const QString& texto);
// The same step on the text of a whole XML document before it is parsed: a
// plain form that is a quote is written as a character reference ("&#34;",
// "&#39;"), so that a typographic quote inside an attribute value cannot end
// it. Once parsed, the document holds what ajusto_a_latin1 gives.
QString ajusto_xml_a_latin1(const QString& xml);
QByteArray a_latin1(const QString& texto);
QString de_latin1(const QByteArray& bytes);

QByteArray a_win1252(const QString& texto, char sustituto = '?');
QString de_win1252(const QByteArray& bytes);

QByteArray a_utf8(const QString& texto);
QString de_utf8(const QByteArray& bytes);

// An XML document received as bytes (a customs answer): a byte-order mark
// decides, else the encoding its declaration names, else UTF-8. ISO-8859-1 is
// read as Windows-1252 (its superset, as browsers do); bytes that are not UTF-8
// in a document that declares nothing are read as Windows-1252 too. A
// document that names UTF-16 without being written in it gives no text.
QString texto_de_xml(const QByteArray& bytes);

// How much of the start of an XML document is read to decide its encoding:
// a declaration is far shorter.
inline constexpr qsizetype kInicioXml = 512;

// The encodings the program's XML comes in (customs, its relay, workbooks,
// signed documents): UTF-8, UTF-16, ISO-8859-1, Windows-1252 and ASCII. Any
// other one (EBCDIC, UTF-7, UCS-4...) would let a document hide its markup
// from every measure taken before the parser, so it is refused instead.
struct TCodificacionXml {
    const char* libxml = "UTF-8"; // the name handed to libxml2
    int ancho = 1;                // bytes per code unit
    bool big_endian = false;
    int marca = 0;                // bytes of the byte-order mark, skipped before parsing
    QString declarada;            // as the declaration writes it; empty when it names none
};
// Decides the encoding of an XML document from its first bytes: the
// byte-order mark, else the shape of its first "<?", then the declaration,
// which must agree with them. `dada` (the caller knows it, as for text
// already decoded) wins over the bytes, but what the declaration names is
// still held to the list. False, with the reason ("declara la codificación
// IBM037, que no se acepta..."), when the document is refused.
bool decido_codificacion_xml(const QByteArray& inicio, const char* dada, TCodificacionXml& cod, QString& motivo);

} // namespace korvanda
