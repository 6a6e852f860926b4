#pragma once
// XML documents over libxml2: one owning document class and a light node
// handle. Only element nodes are seen as children; text, comments and
// processing instructions stay in the tree (and are written out) but are not
// listed. Parsing never touches the network, never substitutes entities and
// refuses a document that declares a DTD, with libxml2's size limits on: an
// answer from outside can neither make us read a file nor grow a text beyond
// the size of the document it came in.
//
// A TXmlNodo is a non-owning handle: it is valid while its document lives.
// A null handle answers every question with an empty value.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "Codificacion.h"

struct _xmlDoc;
struct _xmlNode;

namespace korvanda {

class TXmlDoc;

// libxml2 made ready once per process, whichever thread asks first (a
// workbook is read on a thread of its own).
void inicio_libxml();

class TXmlNodo {
public:
    TXmlNodo() = default;
    explicit TXmlNodo(_xmlNode* nodo) : nodo_(nodo) {}

    bool es_nulo() const { return nodo_ == nullptr; }
    explicit operator bool() const { return nodo_ != nullptr; }
    bool operator==(const TXmlNodo& otro) const { return nodo_ == otro.nodo_; }
    bool operator!=(const TXmlNodo& otro) const { return nodo_ != otro.nodo_; }

    // The name as written in the document, with its prefix ("ns2:Respuesta").
    QString nombre() const;
    QString nombre_local() const;
    QString prefijo() const;
    // The namespace URI of the element, empty when it has none.
    QString espacio_nombres() const;

    // ---- children (elements only, in document order)
    QList<TXmlNodo> hijos() const;
    int cantidad_hijos() const;
    // The first child whose qualified name is exactly `nombre`
    // (xml_doy_hijo of Funciones_Xml.h adds the look-up by local name).
    TXmlNodo hijo(const QString& nombre) const;
    // The first child with that local name in that namespace URI.
    TXmlNodo hijo_ns(const QString& uri, const QString& nombre_local) const;
    TXmlNodo padre() const;
    TXmlNodo siguiente() const; // next element sibling

    // ---- text
    // True for an element that holds only text (or nothing): no child element.
    bool es_texto() const;
    // All the text inside the element (CDATA included). Only the document's
    // own characters are gathered: an entity reference adds nothing.
    QString texto() const;
    // Replaces the element's content by one text node; the text is stored as
    // is and escaped when written out.
    void fijo_texto(const QString& texto);

    // ---- attributes ("prefijo:nombre" for a namespaced one)
    bool tiene_atributo(const QString& nombre) const;
    QString atributo(const QString& nombre) const;
    // "xmlns" and "xmlns:p" declare a namespace instead of adding an attribute.
    void fijo_atributo(const QString& nombre, const QString& valor);
    bool quito_atributo(const QString& nombre);
    QList<QPair<QString, QString>> atributos() const;

    // ---- building
    // A new last child element. "p:nombre" takes the namespace bound to p in
    // scope; a plain name takes the default namespace in scope, so the
    // written document reads back as built. With `uri`, the element is put in
    // that namespace and it is declared here when it is not in scope.
    TXmlNodo agrego_hijo(const QString& nombre, const QString& uri = QString());
    // Same, with the text already in it.
    TXmlNodo agrego_hijo_texto(const QString& nombre, const QString& texto);
    // A deep copy of `otro` (of any document) as the new last child.
    TXmlNodo agrego_copia(const TXmlNodo& otro);
    // Declares prefix -> uri on this element (empty prefix: the default namespace).
    void declaro_espacio(const QString& prefijo, const QString& uri);
    // Unlinks and frees the element; the handle becomes null.
    void elimino();

    // The element and everything inside as XML text, without declaration.
    QString xml() const;

    _xmlNode* nativo() const { return nodo_; }

private:
    _xmlNode* nodo_ = nullptr;
};

// The most attributes (namespace declarations included) one element of a
// document from outside may carry, and the most characters its start tag may
// take, values and all. libxml2 compares each attribute's name with every
// other of its element, so its time grows with the square of their number:
// 100,000 attributes on one element of a 1 MB answer take half a minute.
// Far above what a customs answer, a workbook or a signed document carries.
inline constexpr int kMaximoAtributos = 256;
inline constexpr qsizetype kMaximoEtiqueta = qsizetype(1) << 20;

// Looks through XML as it comes, before libxml2 is given it, and stops at
// the first start tag that passes kMaximoAtributos or kMaximoEtiqueta: the
// libxml2 we build on compares each attribute of a tag with every other
// before any callback of ours sees the tag, so only a look ahead of it can
// bound that work. It reads the code units of the encoding already decided
// for the parser (decido_codificacion_xml), the one libxml2 is told to use:
// the look and the parse cannot see two different documents. It follows the
// markup as libxml2 reads it (quoted values, comments, CDATA sections,
// processing instructions). A DOCTYPE ends the look: every reader here
// refuses the document there.
class TRevisoEtiquetas {
public:
    explicit TRevisoEtiquetas(const TCodificacionXml& codificacion);
    // The next stretch of the document (after its byte-order mark); false,
    // with error(), once a start tag is refused (and for every stretch after
    // it). The error reads after the document's name: "tiene un elemento con
    // más de 256 atributos...".
    bool paso(const char* datos, qsizetype n);
    QString error() const { return error_; }

private:
    bool consumo(const char* datos, qsizetype n);
    bool unidad(char32_t c);
    bool fallo(const QString& texto);
    enum class Estado { Texto, Menor, Etiqueta, Valor, Marca, Comentario, Cdata, Instruccion, Cierre, Declaracion, Libre };
    Estado estado_ = Estado::Texto;
    int ancho_ = 1;          // bytes per code unit
    bool big_endian_ = false;
    QByteArray pendiente_;   // bytes of a code unit not complete yet
    qsizetype largo_ = 0;    // of the start tag being read
    int atributos_ = 0;
    char32_t comilla_ = 0;
    int seguidos_ = 0;       // "-", "]" or "?" just before
    QByteArray marca_;       // what follows "<!"
    QString error_;
};

// The most elements open at once, and the most namespace declarations in
// scope at once, in a document from outside. Each prefixed name is looked up
// through the declarations in scope and each element's namespace through its
// ancestors: 250 nested elements declaring 250 prefixes each made every name
// after them cost 62,500 comparisons, half a minute for one answer. Far above
// what a customs answer, a workbook or a signed document uses.
inline constexpr int kMaximoProfundidad = 128;
inline constexpr int kMaximoEspacios = 256;

// Counts, as the parser reports each element (its SAX2 start and end), what
// the parser itself holds: depth, namespace declarations in scope, the
// attributes it read. The parse is stopped at the first element past a bound,
// so the work done before is bounded too. Both the document reader
// (leo_xml_ajeno) and the streaming workbook reader count through one.
class TLimitesXml {
public:
    // False, with error(), when the element just opened passes a bound; the
    // error reads after the document's name ("anida más de 128 elementos...").
    bool abro(int espacios, int atributos);
    void cierro();
    QString error() const { return error_; }

private:
    QList<int> espacios_; // declarations of each open element
    int en_alcance_ = 0;
    QString error_;
};

// Parses XML that came from outside (an answer, a service, a workbook part,
// a document to sign): no network, no entity substitution, no DTD loaded and
// libxml2's default size limits; a document that declares a DTD (internal or
// external) is refused before its declarations are read, one in an encoding
// outside TCodificacionXml's list before libxml2 sees it (libxml2 is told the
// encoding decided, never left to follow the declaration), one whose start
// tags pass kMaximoAtributos or kMaximoEtiqueta before libxml2 reads it, and
// one that passes kMaximoProfundidad or kMaximoEspacios where the parser
// reaches it. `codificacion` is the caller's, when it knows it (nullptr:
// decided by the bytes).
// `opciones` adds parser options (XML_PARSE_NOBLANKS). nullptr, with the
// reason in `error`, when refused or not well-formed; the caller frees the
// document with xmlFreeDoc.
_xmlDoc* leo_xml_ajeno(const QByteArray& bytes, const char* codificacion, int opciones, QString& error);

// The text inside a node as TXmlNodo::texto reads it.
QString texto_xml(const _xmlNode* nodo);

class TXmlDoc {
public:
    TXmlDoc();
    ~TXmlDoc();
    TXmlDoc(const TXmlDoc&) = delete;
    TXmlDoc& operator=(const TXmlDoc&) = delete;
    TXmlDoc(TXmlDoc&& otro) noexcept;
    TXmlDoc& operator=(TXmlDoc&& otro) noexcept;

    // Parsing replaces the current document; false (with `error()`) when the
    // text is not well-formed, and the document is then empty.
    // Text is Unicode already: a declared encoding is ignored.
    bool cargo_texto(const QString& texto);
    // Bytes follow their byte-order mark or declared encoding (UTF-8 otherwise).
    bool cargo_bytes(const QByteArray& bytes);
    // A refusal names the file.
    bool cargo_archivo(const QString& camino);
    QString error() const { return error_; }
    // Why the last parse refused the document, for the clerk: a bound it
    // passed, the encoding or the DTD it declared, as error() says it;
    // `otro` for any other fault (the parser's own words are not the
    // clerk's).
    QString motivo_rechazo(const QString& otro = QStringLiteral("no es un documento XML")) const;

    bool vacio() const;
    TXmlNodo raiz() const;
    // Starts a new document whose root is `nombre` (in `uri` when given).
    TXmlNodo creo_raiz(const QString& nombre, const QString& uri = QString());

    // The encoding of the written bytes and of the declaration ("UTF-8" when
    // never set; a parsed document keeps the encoding it declared).
    QString codificacion() const;
    void fijo_codificacion(const QString& codificacion);

    // Characters the encoding cannot hold are written as character references.
    QByteArray escribo_bytes(bool declaracion = true, bool sangria = false) const;
    QString escribo_texto(bool declaracion = true, bool sangria = false) const;
    bool guardo_archivo(const QString& camino, bool declaracion = true) const;

    _xmlDoc* nativo() const { return doc_; }

private:
    bool cargo(const QByteArray& bytes, const char* codificacion);
    void libero();
    _xmlDoc* doc_ = nullptr;
    QString codificacion_;
    QString error_;
};

} // namespace korvanda
