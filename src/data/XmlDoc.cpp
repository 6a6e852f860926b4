#include "XmlDoc.h"

#include "ArchivoElegido.h"
#include "Codificacion.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <limits>
#include <memory>
#include <mutex>

namespace korvanda {

void inicio_libxml()
{
    static std::once_flag una_vez;
    std::call_once(una_vez, [] { xmlInitParser(); });
}

namespace {

QString de_xml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Owns a string that libxml2 allocated.
QString tomo_xml(xmlChar* s)
{
    const QString r = de_xml(s);
    if (s)
        xmlFree(s);
    return r;
}

struct Utf8 {
    explicit Utf8(const QString& s) : bytes(s.toUtf8()) {}
    const xmlChar* c() const { return reinterpret_cast<const xmlChar*>(bytes.constData()); }
    const xmlChar* o_nulo() const { return bytes.isEmpty() ? nullptr : c(); }
    QByteArray bytes;
};

void separo_nombre(const QString& nombre, QString& prefijo, QString& local)
{
    const qsizetype i = nombre.indexOf(QLatin1Char(':'));
    if (i < 0) {
        prefijo.clear();
        local = nombre;
    } else {
        prefijo = nombre.left(i);
        local = nombre.mid(i + 1);
    }
}

bool es_elemento(const xmlNode* n)
{
    return n && n->type == XML_ELEMENT_NODE;
}

// The namespace `uri` under `prefijo` for a new element: the one in scope
// when it matches, else a new declaration on the element itself.
xmlNs* espacio_para(xmlDoc* doc, xmlNode* alcance, xmlNode* elemento, const QString& prefijo, const QString& uri)
{
    const Utf8 p(prefijo);
    xmlNs* ns = xmlSearchNs(doc, alcance, p.o_nulo());
    if (ns && ns->href && de_xml(ns->href) == uri)
        return ns;
    return xmlNewNs(elemento, Utf8(uri).c(), p.o_nulo());
}

// Gives a freshly created element its namespace following the rules of
// TXmlNodo::agrego_hijo; `alcance` is where the lookup starts (the parent,
// or the element itself for a root).
void asigno_espacio(xmlDoc* doc, xmlNode* alcance, xmlNode* elemento, const QString& prefijo, const QString& local,
                    const QString& uri)
{
    if (!uri.isEmpty()) {
        xmlSetNs(elemento, espacio_para(doc, alcance, elemento, prefijo, uri));
        return;
    }
    xmlNs* ns = alcance ? xmlSearchNs(doc, alcance, prefijo.isEmpty() ? nullptr : Utf8(prefijo).c()) : nullptr;
    if (ns) {
        xmlSetNs(elemento, ns);
    } else if (!prefijo.isEmpty()) {
        // an unbound prefix is kept as part of the name, as it was written
        xmlNodeSetName(elemento, Utf8(prefijo + QLatin1Char(':') + local).c());
    }
}

} // namespace

// ------------------------------------------------------------------ TXmlNodo

QString TXmlNodo::nombre() const
{
    if (!nodo_)
        return {};
    if (nodo_->ns && nodo_->ns->prefix)
        return de_xml(nodo_->ns->prefix) + QLatin1Char(':') + de_xml(nodo_->name);
    return de_xml(nodo_->name);
}

QString TXmlNodo::nombre_local() const
{
    if (!nodo_)
        return {};
    QString prefijo, local;
    separo_nombre(de_xml(nodo_->name), prefijo, local);
    return local;
}

QString TXmlNodo::prefijo() const
{
    if (!nodo_)
        return {};
    if (nodo_->ns && nodo_->ns->prefix)
        return de_xml(nodo_->ns->prefix);
    QString prefijo, local;
    separo_nombre(de_xml(nodo_->name), prefijo, local);
    return prefijo;
}

QString TXmlNodo::espacio_nombres() const
{
    return nodo_ && nodo_->ns ? de_xml(nodo_->ns->href) : QString();
}

QList<TXmlNodo> TXmlNodo::hijos() const
{
    QList<TXmlNodo> r;
    if (!nodo_)
        return r;
    for (xmlNode* n = nodo_->children; n; n = n->next)
        if (es_elemento(n))
            r << TXmlNodo(n);
    return r;
}

int TXmlNodo::cantidad_hijos() const
{
    int c = 0;
    if (nodo_)
        for (xmlNode* n = nodo_->children; n; n = n->next)
            if (es_elemento(n))
                ++c;
    return c;
}

TXmlNodo TXmlNodo::hijo(const QString& nombre) const
{
    if (!nodo_)
        return {};
    for (xmlNode* n = nodo_->children; n; n = n->next)
        if (es_elemento(n) && TXmlNodo(n).nombre() == nombre)
            return TXmlNodo(n);
    return {};
}

TXmlNodo TXmlNodo::hijo_ns(const QString& uri, const QString& nombre_local) const
{
    if (!nodo_)
        return {};
    for (xmlNode* n = nodo_->children; n; n = n->next) {
        if (!es_elemento(n))
            continue;
        const TXmlNodo h(n);
        if (h.espacio_nombres() == uri && h.nombre_local() == nombre_local)
            return h;
    }
    return {};
}

TXmlNodo TXmlNodo::padre() const
{
    return nodo_ && es_elemento(nodo_->parent) ? TXmlNodo(nodo_->parent) : TXmlNodo();
}

TXmlNodo TXmlNodo::siguiente() const
{
    if (!nodo_)
        return {};
    for (xmlNode* n = nodo_->next; n; n = n->next)
        if (es_elemento(n))
            return TXmlNodo(n);
    return {};
}

bool TXmlNodo::es_texto() const
{
    if (!es_elemento(nodo_))
        return false;
    for (xmlNode* n = nodo_->children; n; n = n->next)
        if (es_elemento(n))
            return false;
    return true;
}

namespace {

void junto_texto(const xmlNode* n, QByteArray& r)
{
    for (const xmlNode* h = n->children; h; h = h->next) {
        switch (h->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (h->content)
                r += reinterpret_cast<const char*>(h->content);
            break;
        case XML_ELEMENT_NODE:
            junto_texto(h, r);
            break;
        default:
            // entity references are never followed: a document without a DTD
            // has none, and following them is how a small text grows huge
            break;
        }
    }
}

} // namespace

QString texto_xml(const _xmlNode* nodo)
{
    if (!nodo)
        return {};
    if (nodo->type == XML_TEXT_NODE || nodo->type == XML_CDATA_SECTION_NODE)
        return de_xml(nodo->content);
    QByteArray r;
    junto_texto(nodo, r);
    return QString::fromUtf8(r);
}

QString TXmlNodo::texto() const
{
    return texto_xml(nodo_);
}

void TXmlNodo::fijo_texto(const QString& texto)
{
    if (!nodo_)
        return;
    while (xmlNode* n = nodo_->children) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
    if (!texto.isEmpty())
        xmlAddChild(nodo_, xmlNewDocText(nodo_->doc, Utf8(texto).c()));
}

static xmlNs* declaracion_propia(xmlNode* nodo, const QString& prefijo)
{
    for (xmlNs* ns = nodo->nsDef; ns; ns = ns->next)
        if (de_xml(ns->prefix) == prefijo)
            return ns;
    return nullptr;
}

bool TXmlNodo::tiene_atributo(const QString& nombre) const
{
    if (!nodo_)
        return false;
    QString prefijo, local;
    separo_nombre(nombre, prefijo, local);
    if (nombre == QLatin1String("xmlns"))
        return declaracion_propia(nodo_, QString()) != nullptr;
    if (prefijo == QLatin1String("xmlns"))
        return declaracion_propia(nodo_, local) != nullptr;
    if (prefijo.isEmpty())
        return xmlHasNsProp(nodo_, Utf8(local).c(), nullptr) != nullptr;
    xmlNs* ns = xmlSearchNs(nodo_->doc, nodo_, Utf8(prefijo).c());
    if (ns)
        return xmlHasNsProp(nodo_, Utf8(local).c(), ns->href) != nullptr;
    return xmlHasNsProp(nodo_, Utf8(nombre).c(), nullptr) != nullptr;
}

QString TXmlNodo::atributo(const QString& nombre) const
{
    if (!nodo_)
        return {};
    QString prefijo, local;
    separo_nombre(nombre, prefijo, local);
    if (nombre == QLatin1String("xmlns") || prefijo == QLatin1String("xmlns")) {
        xmlNs* ns = declaracion_propia(nodo_, prefijo.isEmpty() ? QString() : local);
        return ns ? de_xml(ns->href) : QString();
    }
    if (prefijo.isEmpty())
        return tomo_xml(xmlGetNoNsProp(nodo_, Utf8(local).c()));
    xmlNs* ns = xmlSearchNs(nodo_->doc, nodo_, Utf8(prefijo).c());
    if (ns)
        return tomo_xml(xmlGetNsProp(nodo_, Utf8(local).c(), ns->href));
    return tomo_xml(xmlGetNoNsProp(nodo_, Utf8(nombre).c()));
}

void TXmlNodo::fijo_atributo(const QString& nombre, const QString& valor)
{
    if (!nodo_)
        return;
    QString prefijo, local;
    separo_nombre(nombre, prefijo, local);
    if (nombre == QLatin1String("xmlns")) {
        declaro_espacio(QString(), valor);
        return;
    }
    if (prefijo == QLatin1String("xmlns")) {
        declaro_espacio(local, valor);
        return;
    }
    // xmlSetProp binds a prefix in scope and keeps an unbound one in the name
    xmlSetProp(nodo_, Utf8(nombre).c(), Utf8(valor).c());
}

bool TXmlNodo::quito_atributo(const QString& nombre)
{
    if (!nodo_)
        return false;
    QString prefijo, local;
    separo_nombre(nombre, prefijo, local);
    if (!prefijo.isEmpty()) {
        if (xmlNs* ns = xmlSearchNs(nodo_->doc, nodo_, Utf8(prefijo).c()))
            return xmlUnsetNsProp(nodo_, ns, Utf8(local).c()) == 0;
    }
    return xmlUnsetProp(nodo_, Utf8(nombre).c()) == 0;
}

QList<QPair<QString, QString>> TXmlNodo::atributos() const
{
    QList<QPair<QString, QString>> r;
    if (!nodo_)
        return r;
    for (xmlNs* ns = nodo_->nsDef; ns; ns = ns->next)
        r << qMakePair(ns->prefix ? QStringLiteral("xmlns:") + de_xml(ns->prefix) : QStringLiteral("xmlns"), de_xml(ns->href));
    for (xmlAttr* a = nodo_->properties; a; a = a->next) {
        const QString n = a->ns && a->ns->prefix ? de_xml(a->ns->prefix) + QLatin1Char(':') + de_xml(a->name) : de_xml(a->name);
        r << qMakePair(n, tomo_xml(xmlNodeListGetString(nodo_->doc, a->children, 1)));
    }
    return r;
}

TXmlNodo TXmlNodo::agrego_hijo(const QString& nombre, const QString& uri)
{
    if (!nodo_)
        return {};
    QString prefijo, local;
    separo_nombre(nombre, prefijo, local);
    xmlNode* n = xmlNewDocNode(nodo_->doc, nullptr, Utf8(local).c(), nullptr);
    xmlAddChild(nodo_, n);
    asigno_espacio(nodo_->doc, nodo_, n, prefijo, local, uri);
    return TXmlNodo(n);
}

TXmlNodo TXmlNodo::agrego_hijo_texto(const QString& nombre, const QString& texto)
{
    TXmlNodo h = agrego_hijo(nombre);
    h.fijo_texto(texto);
    return h;
}

TXmlNodo TXmlNodo::agrego_copia(const TXmlNodo& otro)
{
    if (!nodo_ || !otro.nodo_)
        return {};
    xmlNode* copia = xmlDocCopyNode(otro.nodo_, nodo_->doc, 1);
    if (!copia)
        return {};
    xmlAddChild(nodo_, copia);
    xmlReconciliateNs(nodo_->doc, copia);
    return TXmlNodo(copia);
}

void TXmlNodo::declaro_espacio(const QString& prefijo, const QString& uri)
{
    if (!nodo_)
        return;
    xmlNs* ns = declaracion_propia(nodo_, prefijo);
    if (ns) {
        xmlFree(const_cast<xmlChar*>(ns->href));
        ns->href = xmlStrdup(Utf8(uri).c());
    } else {
        ns = xmlNewNs(nodo_, Utf8(uri).c(), prefijo.isEmpty() ? nullptr : Utf8(prefijo).c());
    }
    if (!ns)
        return;
    // A declaration for the element's own prefix (or the default namespace of
    // an element without one) puts the element itself in that namespace, as
    // the written text will read.
    const QString propio = this->prefijo();
    if (propio == prefijo) {
        if (!prefijo.isEmpty()) {
            QString p, local;
            separo_nombre(de_xml(nodo_->name), p, local);
            xmlNodeSetName(nodo_, Utf8(local).c());
        }
        xmlSetNs(nodo_, ns);
    }
}

void TXmlNodo::elimino()
{
    if (!nodo_)
        return;
    xmlUnlinkNode(nodo_);
    xmlFreeNode(nodo_);
    nodo_ = nullptr;
}

QString TXmlNodo::xml() const
{
    if (!nodo_)
        return {};
    xmlBuffer* buf = xmlBufferCreate();
    xmlNodeDump(buf, nodo_->doc, nodo_, 0, 0);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return r;
}

// ------------------------------------------------------------------- TXmlDoc

TXmlDoc::TXmlDoc()
{
    inicio_libxml();
}

TXmlDoc::~TXmlDoc()
{
    libero();
}

TXmlDoc::TXmlDoc(TXmlDoc&& otro) noexcept
    : doc_(otro.doc_), codificacion_(std::move(otro.codificacion_)), error_(std::move(otro.error_))
{
    otro.doc_ = nullptr;
}

TXmlDoc& TXmlDoc::operator=(TXmlDoc&& otro) noexcept
{
    if (this != &otro) {
        libero();
        doc_ = otro.doc_;
        otro.doc_ = nullptr;
        codificacion_ = std::move(otro.codificacion_);
        error_ = std::move(otro.error_);
    }
    return *this;
}

void TXmlDoc::libero()
{
    if (doc_)
        xmlFreeDoc(doc_);
    doc_ = nullptr;
}

namespace {

thread_local bool g_trae_dtd = false;

// Called at a DOCTYPE, before any of its declarations is read: the parse
// stops there.
void rechazo_dtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    g_trae_dtd = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}

} // namespace

// ---------------------------------------------------------- TRevisoEtiquetas

TRevisoEtiquetas::TRevisoEtiquetas(const TCodificacionXml& codificacion)
    : ancho_(codificacion.ancho), big_endian_(codificacion.big_endian)
{
}

bool TRevisoEtiquetas::fallo(const QString& texto)
{
    error_ = texto;
    return false;
}

bool TRevisoEtiquetas::paso(const char* datos, qsizetype n)
{
    if (!error_.isEmpty())
        return false;
    return consumo(datos, n);
}

bool TRevisoEtiquetas::consumo(const char* datos, qsizetype n)
{
    const auto* u = reinterpret_cast<const unsigned char*>(datos);
    for (qsizetype i = 0; i < n && estado_ != Estado::Libre; ++i) {
        if (ancho_ == 1) {
            if (!unidad(u[i]))
                return false;
            continue;
        }
        pendiente_.append(char(u[i]));
        if (pendiente_.size() < ancho_)
            continue;
        char32_t c = 0;
        for (int b = 0; b < ancho_; ++b)
            c = (c << 8) | static_cast<unsigned char>(pendiente_.at(big_endian_ ? b : ancho_ - 1 - b));
        pendiente_.clear();
        if (!unidad(c))
            return false;
    }
    return true;
}

bool TRevisoEtiquetas::unidad(char32_t c)
{
    switch (estado_) {
    case Estado::Texto:
        if (c == U'<')
            estado_ = Estado::Menor;
        return true;
    case Estado::Menor:
        if (c == U'!') {
            estado_ = Estado::Marca;
            marca_.clear();
        } else if (c == U'?') {
            estado_ = Estado::Instruccion;
            seguidos_ = 0;
        } else if (c == U'/') {
            estado_ = Estado::Cierre;
        } else {
            estado_ = Estado::Etiqueta;
            largo_ = 1;
            atributos_ = 0;
            return unidad(c);
        }
        return true;
    case Estado::Etiqueta:
    case Estado::Valor:
        if (++largo_ > kMaximoEtiqueta)
            return fallo(QStringLiteral("tiene una etiqueta de más de %1 caracteres, y se admiten hasta %1")
                             .arg(kMaximoEtiqueta));
        if (estado_ == Estado::Valor) {
            if (c == comilla_)
                estado_ = Estado::Etiqueta;
        } else if (c == U'"' || c == U'\'') {
            comilla_ = c;
            estado_ = Estado::Valor;
        } else if (c == U'=') {
            if (++atributos_ > kMaximoAtributos)
                return fallo(QStringLiteral("tiene un elemento con más de %1 atributos, y se admiten hasta %1")
                                 .arg(kMaximoAtributos));
        } else if (c == U'>') {
            estado_ = Estado::Texto;
        }
        return true;
    case Estado::Marca: {
        marca_.append(c < 0x80 ? char(c) : '\x80');
        static const QByteArray comentario("--"), cdata("[CDATA["), doctype("DOCTYPE");
        if (marca_ == comentario) {
            estado_ = Estado::Comentario;
            seguidos_ = 0;
        } else if (marca_ == cdata) {
            estado_ = Estado::Cdata;
            seguidos_ = 0;
        } else if (marca_ == doctype) {
            // the readers stop at a DTD, before anything after it is read
            estado_ = Estado::Libre;
        } else if (!comentario.startsWith(marca_) && !cdata.startsWith(marca_) && !doctype.startsWith(marca_)) {
            estado_ = c == U'>' ? Estado::Texto : Estado::Declaracion;
        }
        return true;
    }
    case Estado::Comentario:
    case Estado::Cdata:
    case Estado::Instruccion: {
        const char32_t seguido = estado_ == Estado::Comentario ? U'-' : estado_ == Estado::Cdata ? U']' : U'?';
        const int hacen_falta = estado_ == Estado::Instruccion ? 1 : 2;
        if (c == U'>' && seguidos_ >= hacen_falta)
            estado_ = Estado::Texto;
        seguidos_ = c == seguido ? seguidos_ + 1 : 0;
        return true;
    }
    case Estado::Cierre:
    case Estado::Declaracion:
        if (c == U'>')
            estado_ = Estado::Texto;
        return true;
    case Estado::Libre:
        return true;
    }
    return true;
}

// --------------------------------------------------------------- TLimitesXml

bool TLimitesXml::abro(int espacios, int atributos)
{
    if (!error_.isEmpty())
        return false;
    espacios_.append(espacios);
    en_alcance_ += espacios;
    if (espacios + atributos > kMaximoAtributos) {
        error_ = QStringLiteral("tiene un elemento con más de %1 atributos, y se admiten hasta %1").arg(kMaximoAtributos);
        return false;
    }
    if (espacios_.size() > kMaximoProfundidad) {
        error_ = QStringLiteral("anida más de %1 elementos uno dentro de otro, y se admiten hasta %1")
                     .arg(kMaximoProfundidad);
        return false;
    }
    if (en_alcance_ > kMaximoEspacios) {
        error_ = QStringLiteral("declara más de %1 espacios de nombres a la vez, y se admiten hasta %1")
                     .arg(kMaximoEspacios);
        return false;
    }
    return true;
}

void TLimitesXml::cierro()
{
    if (!espacios_.isEmpty())
        en_alcance_ -= espacios_.takeLast();
}

namespace {

thread_local TLimitesXml* g_limites = nullptr;

// libxml2's own tree building, counted by the one TLimitesXml of the parse.
void abro_contado(void* ctx, const xmlChar* local, const xmlChar* prefijo, const xmlChar* uri, int n_espacios,
                  const xmlChar** espacios, int n_atributos, int n_por_defecto, const xmlChar** atributos)
{
    if (!g_limites || !g_limites->abro(n_espacios, n_atributos)) {
        xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
        return;
    }
    xmlSAX2StartElementNs(ctx, local, prefijo, uri, n_espacios, espacios, n_atributos, n_por_defecto, atributos);
}

void cierro_contado(void* ctx, const xmlChar* local, const xmlChar* prefijo, const xmlChar* uri)
{
    if (g_limites)
        g_limites->cierro();
    xmlSAX2EndElementNs(ctx, local, prefijo, uri);
}

} // namespace

// ------------------------------------------------------------- leo_xml_ajeno

_xmlDoc* leo_xml_ajeno(const QByteArray& bytes, const char* codificacion, int opciones, QString& error)
{
    inicio_libxml();
    error.clear();
    TCodificacionXml cod;
    QString motivo;
    if (!decido_codificacion_xml(bytes.left(kInicioXml), codificacion, cod, motivo)) {
        error = QStringLiteral("El documento XML ") + motivo;
        return nullptr;
    }
    const char* datos = bytes.constData() + cod.marca;
    const qsizetype largo = bytes.size() - cod.marca;
    {
        TRevisoEtiquetas etiquetas(cod);
        if (!etiquetas.paso(datos, largo)) {
            error = QStringLiteral("El documento XML ") + etiquetas.error();
            return nullptr;
        }
    }
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt || !ctxt->sax) {
        error = QStringLiteral("Sin memoria para leer el XML");
        return nullptr;
    }
    ctxt->sax->internalSubset = rechazo_dtd;
    ctxt->sax->startElementNs = abro_contado;
    ctxt->sax->endElementNs = cierro_contado;
    g_trae_dtd = false;
    TLimitesXml limites;
    g_limites = &limites;
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: entities stay
    // unexpanded, nothing is fetched and libxml2 keeps its size limits. The
    // encoding is the one decided above: the declaration, already checked
    // against it, is not followed again.
    opciones &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_HUGE |
                  XML_PARSE_XINCLUDE | XML_PARSE_RECOVER | XML_PARSE_SAX1 | XML_PARSE_OLDSAX);
    opciones |= XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    if (largo > std::numeric_limits<int>::max()) {
        g_limites = nullptr;
        error = QStringLiteral("El documento XML es demasiado grande");
        return nullptr;
    }
    xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), datos, int(largo), nullptr, cod.libxml, opciones);
    g_limites = nullptr;
    const bool trae_dtd = g_trae_dtd;
    g_trae_dtd = false;
    if (trae_dtd || !limites.error().isEmpty() || !doc || !ctxt->wellFormed || !xmlDocGetRootElement(doc)) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        if (trae_dtd)
            error = QStringLiteral("El documento XML declara un DTD (<!DOCTYPE>), que no se acepta");
        else if (!limites.error().isEmpty())
            error = QStringLiteral("El documento XML ") + limites.error();
        else if (e && e->message && e->code != XML_ERR_OK)
            error = QStringLiteral("Linea %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed());
        else if (doc && !xmlDocGetRootElement(doc))
            error = QStringLiteral("El documento XML no tiene elemento raiz");
        else
            error = QStringLiteral("El documento XML no es valido");
        if (doc)
            xmlFreeDoc(doc);
        return nullptr;
    }
    // the encoding as the document declared it (a document is written back
    // in it), else the one its bytes showed
    QString declarada = cod.declarada;
    if (declarada.isEmpty())
        declarada = cod.ancho == 2 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8");
    if (doc->encoding)
        xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(declarada.toLatin1().constData()));
    return doc;
}

bool TXmlDoc::cargo(const QByteArray& bytes, const char* codificacion)
{
    libero();
    error_.clear();
    codificacion_.clear();
    doc_ = leo_xml_ajeno(bytes, codificacion, 0, error_);
    if (!doc_)
        return false;
    codificacion_ = doc_->encoding ? de_xml(doc_->encoding) : QStringLiteral("UTF-8");
    return true;
}

bool TXmlDoc::cargo_texto(const QString& texto)
{
    const bool ok = cargo(texto.toUtf8(), "UTF-8");
    if (ok) {
        // the text was Unicode already; the declared encoding is still the
        // one to write the document in
        static const QRegularExpression declarada(
            QStringLiteral("^\\s*<\\?xml[^>]*\\bencoding\\s*=\\s*[\"']([^\"']+)[\"']"));
        const auto m = declarada.match(texto);
        fijo_codificacion(m.hasMatch() ? m.captured(1) : QStringLiteral("UTF-8"));
    }
    return ok;
}

bool TXmlDoc::cargo_bytes(const QByteArray& bytes)
{
    return cargo(bytes, nullptr);
}

bool TXmlDoc::cargo_archivo(const QString& camino)
{
    QByteArray bytes;
    QString rechazo;
    if (!leo_elegido(camino, kTopeTexto, bytes, rechazo)) {
        libero();
        error_ = rechazo;
        return false;
    }
    if (cargo(bytes, nullptr))
        return true;
    error_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(camino), error_);
    return false;
}

QString TXmlDoc::motivo_rechazo(const QString& otro) const
{
    if (error_.startsWith(QLatin1String("El documento XML ")) && error_ != QLatin1String("El documento XML no es valido"))
        return error_;
    return otro;
}

bool TXmlDoc::vacio() const
{
    return !doc_ || !xmlDocGetRootElement(doc_);
}

TXmlNodo TXmlDoc::raiz() const
{
    return doc_ ? TXmlNodo(xmlDocGetRootElement(doc_)) : TXmlNodo();
}

TXmlNodo TXmlDoc::creo_raiz(const QString& nombre, const QString& uri)
{
    const QString codificacion = codificacion_;
    libero();
    error_.clear();
    doc_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    QString prefijo, local;
    separo_nombre(nombre, prefijo, local);
    xmlNode* n = xmlNewDocNode(doc_, nullptr, Utf8(local).c(), nullptr);
    xmlDocSetRootElement(doc_, n);
    asigno_espacio(doc_, n, n, prefijo, local, uri);
    fijo_codificacion(codificacion.isEmpty() ? QStringLiteral("UTF-8") : codificacion);
    return TXmlNodo(n);
}

QString TXmlDoc::codificacion() const
{
    return codificacion_.isEmpty() ? QStringLiteral("UTF-8") : codificacion_;
}

void TXmlDoc::fijo_codificacion(const QString& codificacion)
{
    codificacion_ = codificacion;
    if (doc_) {
        if (doc_->encoding)
            xmlFree(const_cast<xmlChar*>(doc_->encoding));
        doc_->encoding = xmlStrdup(Utf8(codificacion).c());
    }
}

// The encodings we can also decode back to text ourselves.
static int codificacion_conocida(const QString& c)
{
    const QString u = c.toUpper();
    if (u == QLatin1String("UTF-8") || u == QLatin1String("UTF8"))
        return 1;
    if (u == QLatin1String("ISO-8859-1") || u == QLatin1String("LATIN1") || u == QLatin1String("ISO_8859-1"))
        return 2;
    if (u == QLatin1String("WINDOWS-1252") || u == QLatin1String("CP1252"))
        return 3;
    return 0;
}

static QByteArray guardo_en(xmlDoc* doc, const QString& codificacion, bool declaracion, bool sangria)
{
    xmlBuffer* buf = xmlBufferCreate();
    int opciones = 0;
    if (!declaracion)
        opciones |= XML_SAVE_NO_DECL;
    if (sangria)
        opciones |= XML_SAVE_FORMAT;
    const QByteArray cod = codificacion.toLatin1();
    xmlSaveCtxt* ctxt = xmlSaveToBuffer(buf, cod.constData(), opciones);
    QByteArray r;
    if (ctxt) {
        xmlSaveDoc(ctxt, doc);
        xmlSaveClose(ctxt);
        r = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    }
    xmlBufferFree(buf);
    return r;
}

QByteArray TXmlDoc::escribo_bytes(bool declaracion, bool sangria) const
{
    if (!doc_)
        return {};
    QByteArray r = guardo_en(doc_, codificacion(), declaracion, sangria);
    if (r.isEmpty())
        r = guardo_en(doc_, QStringLiteral("UTF-8"), declaracion, sangria);
    return r;
}

QString TXmlDoc::escribo_texto(bool declaracion, bool sangria) const
{
    if (!doc_)
        return {};
    switch (codificacion_conocida(codificacion())) {
    case 2:
        return de_latin1(guardo_en(doc_, codificacion(), declaracion, sangria));
    case 3:
        return de_win1252(guardo_en(doc_, codificacion(), declaracion, sangria));
    default:
        return QString::fromUtf8(guardo_en(doc_, QStringLiteral("UTF-8"), declaracion, sangria));
    }
}

bool TXmlDoc::guardo_archivo(const QString& camino, bool declaracion) const
{
    if (!doc_)
        return false;
    QFile f(camino);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray b = escribo_bytes(declaracion);
    return f.write(b) == b.size();
}

} // namespace korvanda
