#include "LectorXlsx.h"

#include "ArchivoElegido.h"
#include "Unzip.h"
#include "XmlDoc.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace korvanda {

namespace {

struct ErrorLectura {
    QString texto;
};

struct CierroZip {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, CierroZip>;

// Where a relationship's target lives inside the archive; empty when it
// would leave it ("../../x" from "xl"), which names no part of the workbook.
QString parte_destino(const QString& base, const QString& destino)
{
    if (destino.isEmpty())
        return {};
    QStringList partes;
    if (!destino.startsWith(QLatin1Char('/')))
        partes = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : destino.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (partes.isEmpty())
                return {};
            partes.removeLast();
        } else if (p != QLatin1String(".")) {
            partes << p;
        }
    }
    return partes.join(QLatin1Char('/'));
}

// Excel keeps a number format's code to 255 characters; a longer one comes
// from no spreadsheet program and is taken as no date.
constexpr qsizetype kLargoFormato = 256;

bool es_formato_fecha(int id, const QString& codigo)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (codigo.isEmpty() || codigo.size() > kLargoFormato)
        return false;
    // One pass over the first section (up to the first ";"): quoted texts,
    // escaped characters, padding and repeat characters and colour or
    // condition brackets carry no date letters; an elapsed-time bracket
    // ("[h]", "[mm]") does. A search for a closing mark that fails is never
    // made again from further on, so the pass stays linear.
    auto es_letra = [](QChar ch) {
        const char16_t c = ch.toLower().unicode();
        return c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's';
    };
    const qsizetype n = codigo.size();
    qsizetype cierre = -1; // the last "]" found, while it lies ahead
    bool sin_cierre = false;
    bool sin_comillas = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = codigo.at(i);
        if (ch == QLatin1Char(';'))
            return false;
        if (ch == QLatin1Char('"')) {
            const qsizetype fin = sin_comillas ? -1 : codigo.indexOf(QLatin1Char('"'), i + 1);
            if (fin < 0)
                sin_comillas = true;
            else
                i = fin;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char('[') && !sin_cierre) {
            if (cierre <= i)
                cierre = codigo.indexOf(QLatin1Char(']'), i + 1);
            if (cierre < 0) {
                sin_cierre = true;
                continue;
            }
            bool tiempo = cierre > i + 1;
            for (qsizetype j = i + 1; j < cierre && tiempo; ++j) {
                const char16_t c = codigo.at(j).toLower().unicode();
                tiempo = c == u'h' || c == u'm' || c == u's';
            }
            if (tiempo)
                return true;
            i = cierre;
        } else if (es_letra(ch)) {
            return true;
        }
    }
    return false;
}

QDateTime fecha_de_serie(double serie, bool es1904)
{
    const QDate base = es1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // the 1900 system counts a 29 February 1900 that never was
    if (!es1904 && serie < 61 && serie >= 1)
        serie += 1;
    const qint64 ms = qint64(std::llround(serie * 86400000.0));
    const qint64 dias = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const qint64 resto = ms - dias * 86400000;
    return QDateTime(base.addDays(dias), QTime::fromMSecsSinceStartOfDay(int(resto)));
}

quint64 clave(int fila, int columna)
{
    return (quint64(quint32(fila)) << 32) | quint32(columna);
}

// What opening one workbook may cost, for the whole workbook and not part by
// part: the parts are read as a stream and only what is kept counts, so a
// small archive that inflates to millions of empty strings or cells is
// refused before it fills the memory. Each figure is far above a real
// manifest workbook (a few thousand rows).
constexpr qint64 kMaximoDescomprimido = qint64(64) << 20; // bytes of all parts read, once inflated
constexpr qint64 kMaximoCeldas = 1000000;                 // cells with a value
constexpr qint64 kMaximoTextos = 1000000;                 // shared strings
constexpr qint64 kMaximoEstilos = 100000;                 // number formats and cell styles

struct Presupuesto {
    qint64 bytes = kMaximoDescomprimido;
    qint64 celdas = kMaximoCeldas;
    qint64 textos = kMaximoTextos;
    qint64 estilos = kMaximoEstilos;
};

// The attributes of an element as libxml2's SAX2 hands them: five pointers
// each (local name, prefix, URI, start and end of the value).
struct Atributos {
    int n = 0;
    const xmlChar** a = nullptr;

    // The bytes of a value, by local name; 0 when absent.
    qsizetype bytes(const char* nombre) const
    {
        for (int i = 0; i < n; ++i)
            if (xmlStrcmp(a[5 * i], BAD_CAST nombre) == 0)
                return a[5 * i + 4] - a[5 * i + 3];
        return 0;
    }

    // By local name, whatever the namespace.
    QString valor(const char* nombre) const
    {
        for (int i = 0; i < n; ++i)
            if (xmlStrcmp(a[5 * i], BAD_CAST nombre) == 0) {
                const char* inicio = reinterpret_cast<const char*>(a[5 * i + 3]);
                const char* fin = reinterpret_cast<const char*>(a[5 * i + 4]);
                QString v = QString::fromUtf8(inicio, qsizetype(fin - inicio));
                // entities are never substituted here, so the parser leaves
                // an "&amp;" of the value as its character reference
                if (v.contains(QLatin1Char('&')))
                    v.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
                return v;
            }
        return {};
    }
};

// One part's reader: told of each element as the stream passes it, it keeps
// only what it needs. It raises ErrorLectura to stop the reading.
class Oyente {
public:
    virtual ~Oyente() = default;
    virtual void abre(const char* nombre, const Atributos& atributos) = 0;
    virtual void cierra(const char*) {}
    // The characters inside the element being read are gathered into
    // `texto` while this is true.
    bool juntando = false;
    QByteArray texto;
};

struct Lectura {
    Oyente* oyente = nullptr;
    xmlParserCtxt* ctxt = nullptr;
    QString error;
    bool dtd = false;
    TLimitesXml limites;
};

template <class F>
void protejo(void* ctx, F&& paso)
{
    auto* l = static_cast<Lectura*>(ctx);
    if (!l->error.isEmpty() || l->dtd)
        return;
    // nothing may be raised through libxml2's C frames: the reason is kept
    // and the parser told to stop
    try {
        paso(*l);
    } catch (const ErrorLectura& e) {
        l->error = e.texto;
        xmlStopParser(l->ctxt);
    } catch (const std::bad_alloc&) {
        l->error = QStringLiteral("no hay memoria suficiente para leerla");
        xmlStopParser(l->ctxt);
    }
}

void al_abrir(void* ctx, const xmlChar* nombre, const xmlChar*, const xmlChar*, int n_espacios, const xmlChar**, int n,
              int, const xmlChar** atributos)
{
    protejo(ctx, [&](Lectura& l) {
        if (!l.limites.abro(n_espacios, n))
            throw ErrorLectura{l.limites.error()};
        l.oyente->abre(reinterpret_cast<const char*>(nombre), Atributos{n, atributos});
    });
}

void al_cerrar(void* ctx, const xmlChar* nombre, const xmlChar*, const xmlChar*)
{
    protejo(ctx, [&](Lectura& l) {
        l.limites.cierro();
        l.oyente->cierra(reinterpret_cast<const char*>(nombre));
    });
}

void al_leer_texto(void* ctx, const xmlChar* t, int n)
{
    protejo(ctx, [&](Lectura& l) {
        if (l.oyente->juntando)
            l.oyente->texto.append(reinterpret_cast<const char*>(t), n);
    });
}

// At a DOCTYPE, before any of its declarations is read: the parse stops there.
void al_ver_dtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* l = static_cast<Lectura*>(ctx);
    l->dtd = true;
    xmlStopParser(l->ctxt);
}

void callo_error(void*, xmlError*) {}

// Streams the entry `nombre` through `oyente`; false when the archive has no
// such entry. The inflated bytes are taken from the workbook's budget as
// they come, whatever size the archive declares for them.
bool leo_parte(zip_t* z, const QString& nombre, Oyente& oyente, Presupuesto& presupuesto)
{
    const QByteArray n = nombre.toUtf8();
    const zip_int64_t i = nombre.isEmpty() ? -1 : zip_name_locate(z, n.constData(), ZIP_FL_NOCASE);
    if (i < 0)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw ErrorLectura{QStringLiteral("no se puede leer la parte %1").arg(nombre)};
    auto demasiado = [&](zip_uint64_t tam) {
        return ErrorLectura{QStringLiteral("la parte %1 ocupa %2 MB descomprimida, y el libro entero admite %3 MB")
                                .arg(nombre)
                                .arg(tam / (1024 * 1024))
                                .arg(kMaximoDescomprimido / (1024 * 1024))};
    };
    if (st.size > zip_uint64_t(presupuesto.bytes))
        throw demasiado(st.size);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(z, zip_uint64_t(i), 0), zip_fclose);
    if (!f)
        throw ErrorLectura{QStringLiteral("no se puede leer la parte %1").arg(nombre)};

    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = al_abrir;
    sax.endElementNs = al_cerrar;
    sax.characters = al_leer_texto;
    sax.cdataBlock = al_leer_texto;
    sax.internalSubset = al_ver_dtd;
    sax.serror = callo_error;
    Lectura l;
    l.oyente = &oyente;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(
        xmlCreatePushParserCtxt(&sax, &l, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!ctxt)
        throw ErrorLectura{QStringLiteral("no hay memoria suficiente para leer la parte %1").arg(nombre)};
    l.ctxt = ctxt.get();
    // no network, no entity substitution, nothing loaded from outside; the
    // encoding is the one decided below, not what the declaration says again
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);

    char bloque[65536];
    zip_uint64_t leidos = 0;
    bool fin = false;
    std::optional<TRevisoEtiquetas> etiquetas;
    while (!fin) {
        const zip_int64_t r = zip_fread(f.get(), bloque, sizeof bloque);
        if (r < 0)
            throw ErrorLectura{QStringLiteral("la parte %1 está dañada").arg(nombre)};
        leidos += zip_uint64_t(r);
        if (leidos > zip_uint64_t(presupuesto.bytes))
            throw demasiado(leidos);
        const char* datos = bloque;
        qsizetype largo = qsizetype(r);
        if (!etiquetas) {
            // the first stretch decides the encoding, before the parser reads any of it
            TCodificacionXml cod;
            QString motivo;
            if (!decido_codificacion_xml(QByteArray::fromRawData(bloque, std::min<qsizetype>(largo, kInicioXml)), nullptr,
                                         cod, motivo))
                throw ErrorLectura{QStringLiteral("la parte %1 %2").arg(nombre, motivo)};
            xmlCharEncodingHandler* h = xmlFindCharEncodingHandler(cod.libxml);
            if (!h || xmlSwitchToEncoding(ctxt.get(), h) != 0)
                throw ErrorLectura{QStringLiteral("la parte %1 no se puede leer en %2").arg(nombre, QLatin1String(cod.libxml))};
            datos += cod.marca;
            largo -= cod.marca;
            etiquetas.emplace(cod);
        }
        // each start tag is measured before the parser is given it
        if (!etiquetas->paso(datos, largo))
            throw ErrorLectura{QStringLiteral("la parte %1 %2").arg(nombre, etiquetas->error())};
        fin = r == 0;
        xmlParseChunk(ctxt.get(), datos, int(largo), fin ? 1 : 0);
        if (l.dtd || !l.error.isEmpty() || !ctxt->wellFormed || ctxt->disableSAX)
            break;
    }
    presupuesto.bytes -= qint64(leidos);
    if (l.dtd)
        throw ErrorLectura{QStringLiteral("la parte %1 no es XML válido (declara un DTD (<!DOCTYPE>), que no se acepta)")
                               .arg(nombre)};
    if (!l.error.isEmpty())
        throw ErrorLectura{QStringLiteral("la parte %1: %2").arg(nombre, l.error)};
    if (!ctxt->wellFormed || ctxt->disableSAX) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        const QString motivo = e && e->message
            ? QStringLiteral("línea %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed())
            : QStringLiteral("no está bien formado");
        throw ErrorLectura{QStringLiteral("la parte %1 no es XML válido (%2)").arg(nombre, motivo)};
    }
    return true;
}

// The parts the workbook's relationships name.
class OyenteRelaciones : public Oyente {
public:
    explicit OyenteRelaciones(const QString& id_hoja) : id_hoja_(id_hoja) {}
    void abre(const char* nombre, const Atributos& a) override
    {
        if (std::strcmp(nombre, "Relationship") != 0)
            return;
        const QString tipo = a.valor("Type");
        // a target outside the archive, or another archive's, names no part of this one
        const QString destino = a.valor("TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0
            ? QString()
            : parte_destino(QStringLiteral("xl"), a.valor("Target"));
        const QString escrito = a.valor("Target");
        if (a.valor("Id") == id_hoja_)
            hoja = {destino, escrito};
        else if (tipo.endsWith(QLatin1String("/sharedStrings")))
            textos = {destino, escrito};
        else if (tipo.endsWith(QLatin1String("/styles")))
            estilos = {destino, escrito};
    }
    // the part inside the archive (empty when it would leave it) and the
    // target as the workbook writes it
    struct Destino {
        QString parte, escrito;
        bool nombrado = false;
        Destino() = default;
        Destino(const QString& p, const QString& e) : parte(p), escrito(e), nombrado(true) {}
    };
    Destino hoja, textos, estilos;

private:
    QString id_hoja_;
};

// The workbook: its first sheet and its date system.
class OyenteLibro : public Oyente {
public:
    void abre(const char* nombre, const Atributos& a) override
    {
        if (std::strcmp(nombre, "workbookPr") == 0) {
            const QString v = a.valor("date1904");
            es1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (std::strcmp(nombre, "sheet") == 0 && !hay_hoja) {
            hay_hoja = true;
            nombre_hoja = a.valor("name");
            id_hoja = a.valor("id");
        }
    }
    bool es1904 = false;
    bool hay_hoja = false;
    QString nombre_hoja, id_hoja;
};

// The shared strings: each <si> is its runs' <t>, without phonetic hints.
class OyenteTextos : public Oyente {
public:
    explicit OyenteTextos(Presupuesto& p, QStringList& textos) : presupuesto_(p), textos_(textos) {}
    void abre(const char* nombre, const Atributos&) override
    {
        if (std::strcmp(nombre, "si") == 0) {
            dentro_ = true;
            texto.clear();
        } else if (std::strcmp(nombre, "rPh") == 0) {
            fonetica_ = true;
        } else if (std::strcmp(nombre, "t") == 0 && dentro_ && !fonetica_) {
            juntando = true;
        }
    }
    void cierra(const char* nombre) override
    {
        if (std::strcmp(nombre, "t") == 0) {
            juntando = false;
        } else if (std::strcmp(nombre, "rPh") == 0) {
            fonetica_ = false;
        } else if (std::strcmp(nombre, "si") == 0 && dentro_) {
            if (--presupuesto_.textos < 0)
                throw ErrorLectura{QStringLiteral("tiene más de %1 textos, más de los que admite un libro").arg(kMaximoTextos)};
            textos_ << QString::fromUtf8(texto);
            texto.clear();
            dentro_ = false;
        }
    }

private:
    Presupuesto& presupuesto_;
    QStringList& textos_;
    bool dentro_ = false;
    bool fonetica_ = false;
};

// Which cell styles show numbers as dates.
class OyenteEstilos : public Oyente {
public:
    explicit OyenteEstilos(Presupuesto& p) : presupuesto_(p) {}
    void abre(const char* nombre, const Atributos& a) override
    {
        if (std::strcmp(nombre, "cellXfs") == 0) {
            en_celdas_ = true;
        } else if (std::strcmp(nombre, "numFmt") == 0) {
            cuento();
            // judged once, where the code is given: thousands of styles may
            // share one format
            const int id = a.valor("numFmtId").toInt();
            // a code too long to be one is not even copied (four bytes at
            // most per character)
            const bool fecha = a.bytes("formatCode") <= 4 * kLargoFormato
                ? es_formato_fecha(id, a.valor("formatCode"))
                : es_formato_fecha(id, QString());
            formatos_fecha_.insert(id, fecha);
        } else if (std::strcmp(nombre, "xf") == 0 && en_celdas_ && !en_xf_) {
            cuento();
            const int id = a.valor("numFmtId").toInt();
            const auto f = formatos_fecha_.constFind(id);
            estilo_fecha << (f != formatos_fecha_.cend() ? *f : es_formato_fecha(id, QString()));
        }
        if (std::strcmp(nombre, "xf") == 0)
            en_xf_ = true;
    }
    void cierra(const char* nombre) override
    {
        if (std::strcmp(nombre, "cellXfs") == 0)
            en_celdas_ = false;
        else if (std::strcmp(nombre, "xf") == 0)
            en_xf_ = false;
    }
    QVector<bool> estilo_fecha;

private:
    void cuento()
    {
        if (--presupuesto_.estilos < 0)
            throw ErrorLectura{QStringLiteral("tiene más de %1 estilos, más de los que admite un libro").arg(kMaximoEstilos)};
    }
    Presupuesto& presupuesto_;
    QHash<int, bool> formatos_fecha_; // by numFmtId
    bool en_celdas_ = false;
    bool en_xf_ = false;
};

// The first sheet: every cell with a value, taken from the workbook's budget.
class OyenteHoja : public Oyente {
public:
    OyenteHoja(Presupuesto& p, const QStringList& textos, const QVector<bool>& estilo_fecha, bool es1904,
               QHash<quint64, QVariant>& celdas, int& ultima_fila, int& ultima_columna)
        : presupuesto_(p), textos_(textos), estilo_fecha_(estilo_fecha), es1904_(es1904), celdas_(celdas),
          ultima_fila_(ultima_fila), ultima_columna_(ultima_columna)
    {
    }
    void abre(const char* nombre, const Atributos& a) override
    {
        if (std::strcmp(nombre, "row") == 0) {
            const QString nr = a.valor("r");
            fila_ = nr.isEmpty() ? fila_ + 1 : nr.toInt();
            columna_ = 0;
        } else if (std::strcmp(nombre, "c") == 0) {
            en_celda_ = true;
            ref_ = a.valor("r");
            tipo_ = a.valor("t");
            estilo_ = a.valor("s").toInt();
            hay_v_ = false;
            v_.clear();
            en_linea_.clear();
        } else if (!en_celda_) {
            return;
        } else if (std::strcmp(nombre, "v") == 0) {
            hay_v_ = true;
            empiezo_texto();
        } else if (std::strcmp(nombre, "is") == 0) {
            en_is_ = true;
        } else if (std::strcmp(nombre, "rPh") == 0) {
            fonetica_ = true;
        } else if (std::strcmp(nombre, "t") == 0 && en_is_ && !fonetica_) {
            empiezo_texto();
        }
    }
    void cierra(const char* nombre) override
    {
        if (std::strcmp(nombre, "v") == 0 && juntando) {
            v_ += texto;
            juntando = false;
        } else if (std::strcmp(nombre, "t") == 0 && juntando) {
            en_linea_ += texto;
            juntando = false;
        } else if (std::strcmp(nombre, "is") == 0) {
            en_is_ = false;
        } else if (std::strcmp(nombre, "rPh") == 0) {
            fonetica_ = false;
        } else if (std::strcmp(nombre, "c") == 0 && en_celda_) {
            en_celda_ = false;
            celda();
        }
    }

private:
    void empiezo_texto()
    {
        juntando = true;
        texto.clear();
    }
    void celda()
    {
        int f = fila_, col = columna_ + 1;
        if (!ref_.isEmpty() && !TLectorXlsx::leo_referencia(ref_, f, col))
            throw ErrorLectura{QStringLiteral("referencia de celda no válida: %1").arg(recorte_valor(ref_))};
        // a cell placed by its row's number or by counting is held to the
        // sheet's limits too: whoever reads the sheet walks up to its last row
        if (f > 1048576 || col > 16384)
            throw ErrorLectura{QStringLiteral("celda fuera de la hoja: fila %1, columna %2").arg(f).arg(col)};
        columna_ = col;
        if (f < 1)
            return;
        QVariant valor;
        const QString sv = QString::fromUtf8(v_);
        if (tipo_ == QLatin1String("inlineStr")) {
            valor = QString::fromUtf8(en_linea_);
        } else if (!hay_v_ || (tipo_ != QLatin1String("str") && sv.trimmed().isEmpty())) {
            return; // formatted but empty, or a formula never computed
        } else if (tipo_ == QLatin1String("s")) {
            bool ok = false;
            const int i = sv.toInt(&ok);
            if (!ok || i < 0 || i >= textos_.size())
                throw ErrorLectura{QStringLiteral("texto compartido inexistente en %1").arg(ref_)};
            valor = textos_.at(i);
        } else if (tipo_ == QLatin1String("str") || tipo_ == QLatin1String("e")) {
            valor = sv;
        } else if (tipo_ == QLatin1String("b")) {
            valor = sv.trimmed() == QLatin1String("1");
        } else if (tipo_ == QLatin1String("d")) {
            QDateTime dt = QDateTime::fromString(sv.trimmed(), Qt::ISODateWithMs);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(sv.trimmed(), Qt::ISODate), QTime(0, 0));
            valor = dt;
        } else {
            bool ok = false;
            const double n = QLocale::c().toDouble(sv.trimmed(), &ok);
            if (!ok)
                throw ErrorLectura{QStringLiteral("número no válido en %1").arg(ref_)};
            if (estilo_ >= 0 && estilo_ < estilo_fecha_.size() && estilo_fecha_.at(estilo_))
                valor = fecha_de_serie(n, es1904_);
            else
                valor = n;
        }
        if (--presupuesto_.celdas < 0)
            throw ErrorLectura{QStringLiteral("la hoja tiene más de %1 celdas con valor, más de las que admite un libro")
                                   .arg(kMaximoCeldas)};
        celdas_.insert(clave(f, col), valor);
        ultima_fila_ = std::max(ultima_fila_, f);
        ultima_columna_ = std::max(ultima_columna_, col);
    }

    Presupuesto& presupuesto_;
    const QStringList& textos_;
    const QVector<bool>& estilo_fecha_;
    bool es1904_;
    QHash<quint64, QVariant>& celdas_;
    int& ultima_fila_;
    int& ultima_columna_;
    int fila_ = 0, columna_ = 0;
    bool en_celda_ = false, en_is_ = false, fonetica_ = false, hay_v_ = false;
    QString ref_, tipo_;
    int estilo_ = 0;
    QByteArray v_, en_linea_;
};

} // namespace

bool TLectorXlsx::leo_referencia(const QString& ref, int& fila, int& columna)
{
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const QRegularExpressionMatch m = re.match(ref);
    if (!m.hasMatch())
        return false;
    int c = 0;
    for (QChar ch : m.captured(1).toUpper())
        c = c * 26 + (ch.unicode() - 'A' + 1);
    const int f = m.captured(2).toInt();
    // the sheet's own limits: XFD1048576 is its last cell
    if (f < 1 || c < 1 || f > 1048576 || c > 16384)
        return false;
    fila = f;
    columna = c;
    return true;
}

void TLectorXlsx::limpio()
{
    FCeldas.clear();
    FNombreHoja.clear();
    FUltimaFila = 0;
    FUltimaColumna = 0;
}

bool TLectorXlsx::Abro(const QString& archivo)
{
    limpio();
    FError.clear();
    QString rechazo;
    const int fd = abro_elegido(archivo, kTopeLibro, rechazo);
    if (fd < 0) {
        FError = rechazo;
        return false;
    }
    try {
        // libzip builds a structure for every entry an end record declares,
        // and weighs every end record it finds: all of them are counted first
        auto demasiadas = [](quint64 entradas) {
            return ErrorLectura{QStringLiteral("el archivo comprimido declara %1 partes, y un libro admite %2")
                                    .arg(entradas)
                                    .arg(kMaximoEntradasZip)};
        };
        if (const quint64 entradas = entradas_declaradas_zip(fd); entradas > kMaximoEntradasZip) {
            ::close(fd);
            throw demasiadas(entradas);
        }
        int codigo = 0;
        Zip z(zip_fdopen(fd, 0, &codigo));
        if (!z) {
            ::close(fd);
            throw ErrorLectura{motivo_zip(codigo)};
        }
        // and what libzip itself took
        if (const zip_int64_t entradas = zip_get_num_entries(z.get(), 0); entradas < 0 || quint64(entradas) > kMaximoEntradasZip)
            throw demasiadas(quint64(std::max<zip_int64_t>(entradas, 0)));
        inicio_libxml();
        Presupuesto presupuesto;

        const QString libro = QStringLiteral("xl/workbook.xml");
        OyenteLibro ol;
        if (!leo_parte(z.get(), libro, ol, presupuesto))
            throw ErrorLectura{QStringLiteral("falta la parte %1").arg(libro)};
        if (!ol.hay_hoja)
            throw ErrorLectura{QStringLiteral("el libro no tiene hojas")};
        FNombreHoja = ol.nombre_hoja;

        OyenteRelaciones rel(ol.id_hoja);
        leo_parte(z.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), rel, presupuesto);
        // a part the relationships name that is not in the archive (or would
        // lie outside it) is missing, whatever the usual name holds
        auto parte = [](const OyenteRelaciones::Destino& d, const char* comun) {
            return d.nombrado ? d.parte : QString::fromLatin1(comun);
        };
        auto falta = [](const OyenteRelaciones::Destino& d, const QString& parte) {
            return ErrorLectura{QStringLiteral("falta la parte %1").arg(recorte_valor(parte.isEmpty() ? d.escrito : parte))};
        };

        QStringList textos;
        OyenteTextos ot(presupuesto, textos);
        leo_parte(z.get(), parte(rel.textos, "xl/sharedStrings.xml"), ot, presupuesto);

        OyenteEstilos oe(presupuesto);
        leo_parte(z.get(), parte(rel.estilos, "xl/styles.xml"), oe, presupuesto);

        const QString parte_hoja = parte(rel.hoja, "xl/worksheets/sheet1.xml");
        OyenteHoja oh(presupuesto, textos, oe.estilo_fecha, ol.es1904, FCeldas, FUltimaFila, FUltimaColumna);
        if (!leo_parte(z.get(), parte_hoja, oh, presupuesto))
            throw falta(rel.hoja, parte_hoja);
    } catch (const ErrorLectura& e) {
        limpio();
        FError = QStringLiteral("No se pudo leer el libro %1: %2").arg(archivo, e.texto);
        return false;
    } catch (const std::bad_alloc&) {
        limpio();
        FError = QStringLiteral("No se pudo leer el libro %1: no hay memoria suficiente para leerlo").arg(archivo);
        return false;
    }
    return true;
}

QVariant TLectorXlsx::Valor(int fila, int columna) const
{
    if (fila < 1 || columna < 1)
        return {};
    return FCeldas.value(clave(fila, columna));
}

QString TLectorXlsx::Texto(int fila, int columna) const
{
    const QVariant v = Valor(fila, columna);
    switch (v.typeId()) {
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("VERDADERO") : QStringLiteral("FALSO");
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                       : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default: return v.toString();
    }
}

} // namespace korvanda
