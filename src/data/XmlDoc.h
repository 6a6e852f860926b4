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

struct _xmlDoc;
struct _xmlNode;

namespace korvanda {

class TXmlDoc;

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
// the first start tag that passes kMaximoAtributos or kMaximoEtiqueta. It
// follows the document's markup as libxml2 will read it (quoted values,
// comments, CDATA sections, processing instructions) in the document's own
// code units: one byte for UTF-8 and the single-byte encodings, two for
// UTF-16 and four for UCS-4, told by the first bytes as libxml2 tells them
// (or by `codificacion` when the caller gives libxml2 one). A DOCTYPE ends
// the look: every reader here refuses the document there. Every reader of
// outside XML passes what it hands libxml2 through one of these.
class TRevisoEtiquetas {
public:
    explicit TRevisoEtiquetas(const char* codificacion = nullptr);
    // The next stretch of the document; false, with error(), once a start tag
    // is refused (and for every stretch after it). The error reads after the
    // document's name: "tiene un elemento con más de 256 atributos...".
    bool paso(const char* datos, qsizetype n);
    QString error() const { return error_; }

private:
    bool consumo(const char* datos, qsizetype n);
    bool unidad(char32_t c);
    bool fallo(const QString& texto);
    enum class Estado { Texto, Menor, Etiqueta, Valor, Marca, Comentario, Cdata, Instruccion, Cierre, Declaracion, Libre };
    Estado estado_ = Estado::Texto;
    int ancho_ = 0;          // bytes per code unit; 0 until told
    bool big_endian_ = false;
    QByteArray pendiente_;   // bytes of a code unit (or of the start) not complete yet
    qsizetype largo_ = 0;    // of the start tag being read
    int atributos_ = 0;
    char32_t comilla_ = 0;
    int seguidos_ = 0;       // "-", "]" or "?" just before
    QByteArray marca_;       // what follows "<!"
    QString error_;
};

// Parses XML that came from outside (an answer, a service, a workbook part,
// a document to sign): no network, no entity substitution, no DTD loaded and
// libxml2's default size limits; a document that declares a DTD (internal or
// external) is refused before its declarations are read, and one whose start
// tags pass kMaximoAtributos or kMaximoEtiqueta before libxml2 reads it.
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
    bool cargo_archivo(const QString& camino);
    QString error() const { return error_; }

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
