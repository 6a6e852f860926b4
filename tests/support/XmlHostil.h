#pragma once
// Makers of XML that costs a reader what its bytes do not show: markup in an
// encoding the measure of start tags cannot see, and namespaces or elements
// nested past what any document of ours holds. Shared by the tests of every
// reader (the services' and the relay's answers, workbooks, signing readers).

#include <QByteArray>

namespace korvanda::prueba {

// ASCII as IBM037 (EBCDIC) writes it: letters, digits and the markup's signs.
QByteArray en_ebcdic(const QByteArray& ascii);
// As UTF-7 may write it: every sign of markup in base64 ("<" is "+ADw-").
QByteArray en_utf7(const QByteArray& texto);
// The bytes as they are.
QByteArray igual(const QByteArray& b);

// A relay answer of one element with `n` attributes, whose declaration
// (ASCII, as the parser reads it first) names `codificacion` and whose body
// `escribo` writes in it.
QByteArray declarado_en(const char* codificacion, QByteArray (*escribo)(const QByteArray&), int n);

// `niveles` elements one inside another, each declaring `por_nivel` prefixes,
// and then `nombres` prefixed names looked up through all of them, inside a
// relay answer's root.
QByteArray espacios_anidados(int niveles, int por_nivel, int nombres = 2000);

// `niveles` elements one inside another.
QByteArray anidados(int niveles);

} // namespace korvanda::prueba
