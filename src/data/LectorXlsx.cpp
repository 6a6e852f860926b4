#include "LectorXlsx.h"

#include "XmlDoc.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>
#include <cmath>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <zip.h>

namespace korvanda {

namespace {

struct ErrorLectura {
    QString texto;
};

struct CierroZip {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct LiberoDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Zip = std::unique_ptr<zip_t, CierroZip>;
using Doc = std::unique_ptr<xmlDoc, LiberoDoc>;

// No part of a real workbook comes near this once inflated; a larger one is
// refused before it is read, so a small archive cannot fill the memory.
constexpr zip_uint64_t kMaximoParte = 64ull * 1024 * 1024;

// An entry of the archive; `obligatoria` false gives an empty array when missing.
QByteArray leo_entrada(zip_t* z, const QString& nombre, bool obligatoria)
{
    const QByteArray n = nombre.toUtf8();
    const zip_int64_t i = zip_name_locate(z, n.constData(), ZIP_FL_NOCASE);
    if (i < 0) {
        if (obligatoria)
            throw ErrorLectura{QStringLiteral("falta la parte %1").arg(nombre)};
        return {};
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw ErrorLectura{QStringLiteral("no se puede leer la parte %1").arg(nombre)};
    if (st.size > kMaximoParte)
        throw ErrorLectura{QStringLiteral("la parte %1 ocupa %2 MB descomprimida, más de los %3 MB que admite un libro")
                               .arg(nombre)
                               .arg(st.size / (1024 * 1024))
                               .arg(kMaximoParte / (1024 * 1024))};
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!f)
        throw ErrorLectura{QStringLiteral("no se puede leer la parte %1").arg(nombre)};
    QByteArray datos;
    datos.resize(qsizetype(st.size));
    const zip_int64_t leidos = zip_fread(f, datos.data(), st.size);
    zip_fclose(f);
    if (leidos < 0 || zip_uint64_t(leidos) != st.size)
        throw ErrorLectura{QStringLiteral("la parte %1 está dañada").arg(nombre)};
    return datos;
}

Doc leo_xml(const QByteArray& datos, const QString& nombre)
{
    QString error;
    xmlDoc* d = leo_xml_ajeno(datos, nullptr, XML_PARSE_NOBLANKS, error);
    if (!d)
        throw ErrorLectura{QStringLiteral("la parte %1 no es XML válido (%2)").arg(nombre, error)};
    return Doc(d);
}

bool es(const xmlNode* n, const char* nombre)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nombre) == 0;
}

const xmlNode* hijo(const xmlNode* n, const char* nombre)
{
    for (const xmlNode* h = n ? n->children : nullptr; h; h = h->next)
        if (es(h, nombre))
            return h;
    return nullptr;
}

// An attribute by its local name, whatever its namespace.
QString atributo(const xmlNode* n, const char* nombre)
{
    for (const xmlAttr* a = n ? n->properties : nullptr; a; a = a->next)
        if (xmlStrcmp(a->name, BAD_CAST nombre) == 0) {
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            const QString r = QString::fromUtf8(reinterpret_cast<const char*>(v));
            xmlFree(v);
            return r;
        }
    return {};
}

QString texto_nodo(const xmlNode* n)
{
    return texto_xml(n);
}

// The text of a shared or inline string: its runs, without phonetic hints.
void junto_texto(const xmlNode* n, QString& r)
{
    for (const xmlNode* h = n->children; h; h = h->next) {
        if (es(h, "t"))
            r += texto_nodo(h);
        else if (es(h, "r"))
            junto_texto(h, r);
    }
}

// Where a relationship's target lives inside the archive.
QString parte_destino(const QString& base, const QString& destino)
{
    if (destino.startsWith(QLatin1Char('/')))
        return destino.mid(1);
    QStringList partes = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : destino.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            partes.removeLast();
        else if (p != QLatin1String("."))
            partes << p;
    }
    return partes.join(QLatin1Char('/'));
}

bool es_formato_fecha(int id, const QString& codigo)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (codigo.isEmpty())
        return false;
    // quoted texts, escaped characters and colour or condition brackets carry
    // no date letters
    QString c = codigo;
    static const QRegularExpression quitar(QStringLiteral("\"[^\"]*\"|\\\\.|_.|\\*.|\\[(?![hms]+\\])[^\\]]*\\]"),
                                           QRegularExpression::CaseInsensitiveOption);
    c.remove(quitar);
    const QString seccion = c.section(QLatin1Char(';'), 0, 0).toLower();
    for (QChar ch : seccion)
        if (ch == QLatin1Char('d') || ch == QLatin1Char('m') || ch == QLatin1Char('y') || ch == QLatin1Char('h') ||
            ch == QLatin1Char('s'))
            return true;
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
    try {
        int codigo = 0;
        Zip z(zip_open(QFile::encodeName(archivo).constData(), ZIP_RDONLY, &codigo));
        if (!z) {
            zip_error_t e;
            zip_error_init_with_code(&e, codigo);
            const QString motivo = QString::fromUtf8(zip_error_strerror(&e));
            zip_error_fini(&e);
            throw ErrorLectura{motivo};
        }

        // the workbook: its first sheet and its date system
        const QString libro = QStringLiteral("xl/workbook.xml");
        Doc dlibro = leo_xml(leo_entrada(z.get(), libro, true), libro);
        const xmlNode* raiz = xmlDocGetRootElement(dlibro.get());
        const QString fecha1904 = atributo(hijo(raiz, "workbookPr"), "date1904");
        const bool es1904 = fecha1904 == QLatin1String("1") || fecha1904.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        const xmlNode* hoja = hijo(hijo(raiz, "sheets"), "sheet");
        if (!hoja)
            throw ErrorLectura{QStringLiteral("el libro no tiene hojas")};
        FNombreHoja = atributo(hoja, "name");
        const QString id_hoja = atributo(hoja, "id");

        QString parte_hoja = QStringLiteral("xl/worksheets/sheet1.xml");
        QString parte_textos = QStringLiteral("xl/sharedStrings.xml");
        QString parte_estilos = QStringLiteral("xl/styles.xml");
        const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
        const QByteArray drels = leo_entrada(z.get(), rels, false);
        if (!drels.isEmpty()) {
            Doc d = leo_xml(drels, rels);
            for (const xmlNode* r = xmlDocGetRootElement(d.get())->children; r; r = r->next) {
                if (!es(r, "Relationship"))
                    continue;
                const QString tipo = atributo(r, "Type");
                const QString destino = parte_destino(QStringLiteral("xl"), atributo(r, "Target"));
                if (atributo(r, "Id") == id_hoja)
                    parte_hoja = destino;
                else if (tipo.endsWith(QLatin1String("/sharedStrings")))
                    parte_textos = destino;
                else if (tipo.endsWith(QLatin1String("/styles")))
                    parte_estilos = destino;
            }
        }

        QStringList textos;
        const QByteArray dtextos = leo_entrada(z.get(), parte_textos, false);
        if (!dtextos.isEmpty()) {
            Doc d = leo_xml(dtextos, parte_textos);
            for (const xmlNode* si = xmlDocGetRootElement(d.get())->children; si; si = si->next)
                if (es(si, "si")) {
                    QString t;
                    junto_texto(si, t);
                    textos << t;
                }
        }

        // which cell styles show numbers as dates
        QVector<bool> estilo_fecha;
        const QByteArray destilos = leo_entrada(z.get(), parte_estilos, false);
        if (!destilos.isEmpty()) {
            Doc d = leo_xml(destilos, parte_estilos);
            const xmlNode* r = xmlDocGetRootElement(d.get());
            QHash<int, QString> codigos;
            for (const xmlNode* f = hijo(r, "numFmts") ? hijo(r, "numFmts")->children : nullptr; f; f = f->next)
                if (es(f, "numFmt"))
                    codigos.insert(atributo(f, "numFmtId").toInt(), atributo(f, "formatCode"));
            for (const xmlNode* x = hijo(r, "cellXfs") ? hijo(r, "cellXfs")->children : nullptr; x; x = x->next)
                if (es(x, "xf")) {
                    const int id = atributo(x, "numFmtId").toInt();
                    estilo_fecha << es_formato_fecha(id, codigos.value(id));
                }
        }

        Doc dhoja = leo_xml(leo_entrada(z.get(), parte_hoja, true), parte_hoja);
        const xmlNode* datos = hijo(xmlDocGetRootElement(dhoja.get()), "sheetData");
        int fila = 0;
        for (const xmlNode* r = datos ? datos->children : nullptr; r; r = r->next) {
            if (!es(r, "row"))
                continue;
            const QString nr = atributo(r, "r");
            fila = nr.isEmpty() ? fila + 1 : nr.toInt();
            int columna = 0;
            for (const xmlNode* c = r->children; c; c = c->next) {
                if (!es(c, "c"))
                    continue;
                int f = fila, col = columna + 1;
                const QString ref = atributo(c, "r");
                if (!ref.isEmpty() && !leo_referencia(ref, f, col))
                    throw ErrorLectura{QStringLiteral("referencia de celda no válida: %1").arg(ref)};
                columna = col;
                if (f < 1)
                    continue;
                const QString t = atributo(c, "t");
                const xmlNode* v = hijo(c, "v");
                QVariant valor;
                if (t == QLatin1String("inlineStr")) {
                    QString s;
                    if (const xmlNode* is = hijo(c, "is"))
                        junto_texto(is, s);
                    valor = s;
                } else if (!v || (t != QLatin1String("str") && texto_nodo(v).trimmed().isEmpty())) {
                    continue; // formatted but empty, or a formula never computed
                } else {
                    const QString sv = texto_nodo(v);
                    if (t == QLatin1String("s")) {
                        bool ok = false;
                        const int i = sv.toInt(&ok);
                        if (!ok || i < 0 || i >= textos.size())
                            throw ErrorLectura{QStringLiteral("texto compartido inexistente en %1").arg(ref)};
                        valor = textos.at(i);
                    } else if (t == QLatin1String("str") || t == QLatin1String("e")) {
                        valor = sv;
                    } else if (t == QLatin1String("b")) {
                        valor = sv.trimmed() == QLatin1String("1");
                    } else if (t == QLatin1String("d")) {
                        QDateTime dt = QDateTime::fromString(sv.trimmed(), Qt::ISODateWithMs);
                        if (!dt.isValid())
                            dt = QDateTime(QDate::fromString(sv.trimmed(), Qt::ISODate), QTime(0, 0));
                        valor = dt;
                    } else {
                        bool ok = false;
                        const double n = QLocale::c().toDouble(sv.trimmed(), &ok);
                        if (!ok)
                            throw ErrorLectura{QStringLiteral("número no válido en %1").arg(ref)};
                        const int s = atributo(c, "s").toInt();
                        if (s >= 0 && s < estilo_fecha.size() && estilo_fecha.at(s))
                            valor = fecha_de_serie(n, es1904);
                        else
                            valor = n;
                    }
                }
                FCeldas.insert(clave(f, col), valor);
                FUltimaFila = std::max(FUltimaFila, f);
                FUltimaColumna = std::max(FUltimaColumna, col);
            }
        }
    } catch (const ErrorLectura& e) {
        limpio();
        FError = QStringLiteral("No se pudo leer el libro %1: %2").arg(archivo, e.texto);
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
