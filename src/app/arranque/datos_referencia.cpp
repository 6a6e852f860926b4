#include "datos_referencia.h"

#include "ArchivoElegido.h"
#include "DBobj.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "tablas.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace korvanda {

ErrorReferencias::ErrorReferencias(const QString& texto) : std::runtime_error(texto.toStdString()), Message(texto) {}

namespace {

struct Columna {
    const char* nombre;
    // 0: an integer; otherwise the most characters a text holds
    int ancho;
};

struct TablaReferencia {
    const char* nombre;
    // the code first
    std::vector<Columna> columnas;
    // a base set of the table comes with the program (catalogos/<nombre>.csv)
    bool con_base = true;
};

// The columns as the schema creates them (the base tables and step 23; the
// commercial units as their catalogue object does). No base set of the
// commercial units comes with the program: customs publishes no list of
// their codes that it could be taken from, so each office loads its own.
const std::vector<TablaReferencia>& tablas()
{
    static const std::vector<TablaReferencia> t = {
        {"TIPO_DOC", {{"codigo", 0}, {"nombre", 100}}},
        {"RECINTOS", {{"codigo", 0}, {"nombre", 100}, {"aduana", 0}, {"htoh", 1}}},
        {"TIPOS_MERCADERIAS", {{"codigo", 4}, {"fechaIni", 8}, {"fechaFin", 8}, {"descripcion", 100}}},
        {"DOCDNA", {{"codigo", 0}, {"nombre", 100}}},
        {"TIPOS_TARJETAS", {{"codigo", 1}, {"descripcion", 100}}},
        {"EMISORES_TARJETAS", {{"codigo", 4}, {"fechaIni", 8}, {"fechaFin", 8}, {"descripcion", 100}}},
        {"DUA00023", {{"codigo", 0}, {"nombre", 200}}, false},
    };
    return t;
}

const TablaReferencia* busco_tabla(const QString& nombre)
{
    for (const TablaReferencia& t : tablas())
        if (nombre.compare(QLatin1String(t.nombre), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList nombres_columnas(const TablaReferencia& t)
{
    QStringList r;
    for (const Columna& c : t.columnas)
        r << QString::fromLatin1(c.nombre).toLower();
    return r;
}

bool mismas_columnas(QStringList a, QStringList b)
{
    a.sort();
    b.sort();
    return a == b;
}

// The fields of one line, keeping at most `maximo` of them (the others are
// only counted: a line of millions of commas costs no string per field);
// -1 when a quoted field is left open, otherwise how many the line has. A
// quote opens a quoted field when nothing but blanks came before it in the
// field; whether that is so is kept as the field grows, never looked up in
// it again (a field of millions of quotes would cost their square).
qsizetype separo_campos(QStringView linea, qsizetype maximo, QStringList& campos)
{
    campos.clear();
    qsizetype cuantos = 0;
    QString campo;
    bool en_blanco = true; // the field holds nothing but blanks so far
    bool entre_comillas = false;
    bool fue_citado = false;
    auto agrego = [&](QChar c) {
        // past the fields kept only the commas and the quotes matter
        if (cuantos < maximo)
            campo += c;
        en_blanco = en_blanco && c.isSpace();
    };
    auto cierro = [&] {
        if (++cuantos <= maximo)
            campos << (fue_citado ? campo : campo.trimmed());
        campo.clear();
        en_blanco = true;
        fue_citado = false;
    };
    for (qsizetype i = 0; i < linea.size(); ++i) {
        const QChar c = linea.at(i);
        if (entre_comillas) {
            if (c != QLatin1Char('"')) {
                agrego(c);
            } else if (i + 1 < linea.size() && linea.at(i + 1) == QLatin1Char('"')) {
                agrego(c);
                ++i;
            } else {
                entre_comillas = false;
            }
        } else if (c == QLatin1Char('"') && en_blanco) {
            campo.clear();
            entre_comillas = true;
            fue_citado = true;
        } else if (c == QLatin1Char(',')) {
            cierro();
        } else {
            agrego(c);
        }
    }
    if (entre_comillas)
        return -1;
    cierro();
    return cuantos;
}

// A line of the file: where it starts and how long it is in the text.
struct FilaLeida {
    int linea;
    qsizetype inicio;
    qsizetype largo;
};

struct ArchivoLeido {
    const TablaReferencia* tabla;
    // the whole text: each row is parsed again from it when it is stored,
    // so a file costs its text and a few numbers per line, not a string per
    // value of every line
    QString texto;
    QList<int> posicion; // for each of the table's columns, its field in the file
    std::vector<FilaLeida> filas;
};

[[noreturn]] void fallo_linea(const QString& nombre_mostrado, int linea, const QString& texto)
{
    throw ErrorReferencias(QStringLiteral("Archivo ") + nombre_mostrado + QStringLiteral(", linea ") + QString::number(linea)
                           + QStringLiteral(": ") + texto);
}

// The values of a data line in the table's column order, checked.
QStringList valores_de_linea(const QString& nombre_mostrado, const TablaReferencia& tabla, const QList<int>& posicion,
                             int n, QStringView linea)
{
    QStringList campos;
    const qsizetype cuantos = separo_campos(linea, posicion.size(), campos);
    if (cuantos < 0)
        fallo_linea(nombre_mostrado, n, QStringLiteral("faltan las comillas que cierran un campo"));
    if (cuantos != posicion.size())
        fallo_linea(nombre_mostrado, n, QStringLiteral("tiene ") + cantidad_de(cuantos, QStringLiteral("campo"), QStringLiteral("campos"))
                                            + QStringLiteral(" y la cabecera ") + QString::number(posicion.size()));
    QStringList valores;
    for (qsizetype k = 0; k < qsizetype(tabla.columnas.size()); ++k) {
        const Columna& col = tabla.columnas[size_t(k)];
        QString v = campos.at(posicion.at(k));
        if (col.ancho == 0) {
            bool ok = false;
            const int entero = v.toInt(&ok);
            if (!ok)
                fallo_linea(nombre_mostrado, n, QStringLiteral("\"") + QLatin1String(col.nombre)
                                                    + QStringLiteral("\" debe ser un numero entero: \"") + recorte_valor(v)
                                                    + QLatin1Char('"'));
            v = QString::number(entero);
        } else if (v.size() > col.ancho) {
            fallo_linea(nombre_mostrado, n, QStringLiteral("\"") + QLatin1String(col.nombre) + QStringLiteral("\" tiene ")
                                                + cantidad_de(v.size(), QStringLiteral("caracter"), QStringLiteral("caracteres"))
                                                + QStringLiteral(" y admite ")
                                                + QString::number(col.ancho));
        } else if (const QString m = caracter_no_aceptado(QStringLiteral("\"%1\"").arg(QLatin1String(col.nombre)), v);
                   !m.isEmpty()) {
            // a name that shows as something else (reversed, cut back by a
            // lone CR, a terminal's sequence) never reaches the lists
            fallo_linea(nombre_mostrado, n, m);
        }
        if (k == 0 && v.isEmpty())
            fallo_linea(nombre_mostrado, n, QStringLiteral("falta el codigo"));
        valores << v;
    }
    return valores;
}

// The lines of a text, without the "\r" of a Windows line end: `paso` is
// told each one's number, start and length, in one pass.
template <class F>
void recorro_lineas(const QString& texto, F&& paso)
{
    int n = 0;
    for (qsizetype i = 0; i <= texto.size();) {
        qsizetype fin = texto.indexOf(QLatin1Char('\n'), i);
        if (fin < 0)
            fin = texto.size();
        qsizetype largo = fin - i;
        if (largo > 0 && texto.at(i + largo - 1) == QLatin1Char('\r'))
            --largo;
        paso(++n, i, largo);
        i = fin + 1;
    }
}

// Reads and checks a whole file; nothing of it reaches the database when any
// line is wrong.
ArchivoLeido leo_archivo(const QString& nombre_mostrado, const TablaReferencia& tabla, const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    ArchivoLeido r{&tabla, utf8.decode(bytes), {}, {}};
    if (utf8.hasError())
        throw ErrorReferencias(QStringLiteral("Archivo ") + nombre_mostrado + QStringLiteral(": no esta escrito en UTF-8"));
    if (r.texto.startsWith(QChar(0xFEFF)))
        r.texto.remove(0, 1);

    const QStringList propias = nombres_columnas(tabla);
    // the line of each code seen: an integer code by its value
    QHash<int, int> enteros;
    QHash<QString, int> textos;
    bool cabecera_leida = false;
    recorro_lineas(r.texto, [&](int n, qsizetype inicio, qsizetype largo) {
        const QStringView linea = QStringView(r.texto).sliced(inicio, largo);
        if (linea.trimmed().isEmpty())
            return;
        if (!cabecera_leida) {
            cabecera_leida = true;
            QStringList campos;
            // one more than the widest table's: enough to tell another
            // table's header, and among them a foreign or a repeated name
            // tells a header longer than this table's
            qsizetype mas_ancha = 0;
            for (const TablaReferencia& t : tablas())
                mas_ancha = std::max(mas_ancha, qsizetype(t.columnas.size()));
            const qsizetype cuantos = separo_campos(linea, mas_ancha + 1, campos);
            if (cuantos < 0)
                fallo_linea(nombre_mostrado, n, QStringLiteral("faltan las comillas que cierran un campo"));
            QStringList cabecera;
            for (const QString& c : campos)
                cabecera << c.toLower();
            if (!mismas_columnas(cabecera, propias)) {
                for (const TablaReferencia& otra : tablas())
                    if (&otra != &tabla && mismas_columnas(cabecera, nombres_columnas(otra)))
                        fallo_linea(nombre_mostrado, n, QStringLiteral("la cabecera es la de la tabla ") + QLatin1String(otra.nombre)
                                                            + QStringLiteral(", no la de ") + QLatin1String(tabla.nombre));
            }
            for (const QString& c : cabecera)
                if (!propias.contains(c))
                    fallo_linea(nombre_mostrado, n, QStringLiteral("la columna \"") + recorte_valor(c)
                                                        + QStringLiteral("\" no es de la tabla ") + QLatin1String(tabla.nombre));
            for (const QString& c : propias) {
                if (cabecera.count(c) != 1)
                    fallo_linea(nombre_mostrado, n, cabecera.contains(c) ? QStringLiteral("la columna \"") + c + QStringLiteral("\" esta repetida")
                                                                         : QStringLiteral("falta la columna \"") + c + QLatin1Char('"'));
                r.posicion << int(cabecera.indexOf(c));
            }
            return;
        }
        const QString codigo = valores_de_linea(nombre_mostrado, tabla, r.posicion, n, linea).constFirst();
        int anterior = 0;
        if (tabla.columnas.front().ancho == 0) {
            anterior = enteros.value(codigo.toInt());
            if (!anterior)
                enteros.insert(codigo.toInt(), n);
        } else {
            anterior = textos.value(codigo);
            if (!anterior)
                textos.insert(codigo, n);
        }
        if (anterior)
            fallo_linea(nombre_mostrado, n, QStringLiteral("el codigo ") + codigo + QStringLiteral(" ya esta en la linea ")
                                                + QString::number(anterior));
        r.filas.push_back(FilaLeida{n, inicio, largo});
    });
    if (!cabecera_leida)
        throw ErrorReferencias(QStringLiteral("Archivo ") + nombre_mostrado + QStringLiteral(": esta vacio, falta la cabecera"));
    return r;
}

ArchivoLeido leo_archivo(const QString& ruta)
{
    // the file is looked at before anything else: what is no catalogue at
    // all (the open database, a FIFO) is told as such
    QByteArray bytes;
    QString rechazo;
    if (!leo_elegido(ruta, kTopeCatalogo, bytes, rechazo))
        throw ErrorReferencias(rechazo);
    const QFileInfo info(ruta);
    const TablaReferencia* tabla = busco_tabla(info.completeBaseName());
    if (!tabla)
        throw ErrorReferencias(QStringLiteral("Archivo ") + ruta + QStringLiteral(": su nombre no es el de una tabla de referencia (")
                               + tablas_de_referencia().join(QStringLiteral(", ")) + QLatin1Char(')'));
    return leo_archivo(ruta, *tabla, bytes);
}

QString literal(const TQndQuery& q, const Columna& c, const QString& v)
{
    return c.ancho == 0 ? v : q.StrQuoted(v, true, false);
}

void guardo(TQndQuery& q, const ArchivoLeido& a, ResultadoReferencias& r)
{
    const TablaReferencia& t = *a.tabla;
    const QString tabla = QLatin1String(t.nombre);
    const Columna& clave = t.columnas.front();
    for (const FilaLeida& leida : a.filas) {
        // checked already when the file was read
        const QStringList valores =
            valores_de_linea(QString(), t, a.posicion, leida.linea, QStringView(a.texto).sliced(leida.inicio, leida.largo));
        const QString donde = QStringLiteral("where ") + QLatin1String(clave.nombre) + QLatin1Char('=')
                              + literal(q, clave, valores.first());
        q.Close();
        q.SQL = QStringList{QStringLiteral("select * from ") + tabla, donde};
        q.Open();
        if (q.Eof()) {
            q.Close();
            QStringList columnas, literales;
            for (size_t k = 0; k < t.columnas.size(); ++k) {
                columnas << QLatin1String(t.columnas[k].nombre);
                literales << literal(q, t.columnas[k], valores.at(qsizetype(k)));
            }
            q.SQL = QStringList{QStringLiteral("insert into ") + tabla + QStringLiteral(" (") + columnas.join(QLatin1Char(','))
                                + QStringLiteral(") values (") + literales.join(QLatin1Char(',')) + QLatin1Char(')')};
            q.ExecSQL();
            ++r.nuevas;
            continue;
        }
        QStringList cambios;
        for (size_t k = 1; k < t.columnas.size(); ++k) {
            const Columna& c = t.columnas[k];
            const QString guardado = c.ancho == 0 ? QString::number(q.FieldByName(QLatin1String(c.nombre)).AsInteger())
                                                  : q.FieldByName(QLatin1String(c.nombre)).AsString();
            if (guardado != valores.at(qsizetype(k)))
                cambios << QLatin1String(c.nombre) + QLatin1Char('=') + literal(q, c, valores.at(qsizetype(k)));
        }
        q.Close();
        if (cambios.isEmpty()) {
            ++r.iguales;
            continue;
        }
        q.SQL = QStringList{QStringLiteral("update ") + tabla + QStringLiteral(" set ") + cambios.join(QLatin1Char(',')), donde};
        q.ExecSQL();
        ++r.cambiadas;
    }
}

ResultadoReferencias guardo_todo(DBConn* db, const std::vector<ArchivoLeido>& leidos)
{
    ResultadoReferencias r;
    TQndQuery q(db);
    TTransaccion tr(db);
    for (const ArchivoLeido& a : leidos)
        guardo(q, a, r);
    q.Close();
    tr.commit();
    return r;
}

} // namespace

QStringList tablas_de_referencia()
{
    QStringList r;
    for (const TablaReferencia& t : tablas())
        r << QLatin1String(t.nombre);
    return r;
}

ResultadoReferencias cargo_referencias(DBConn* db, const QStringList& archivos)
{
    std::vector<ArchivoLeido> leidos;
    for (const QString& a : archivos)
        leidos.push_back(leo_archivo(a));
    return guardo_todo(db, leidos);
}

ResultadoReferencias cargo_referencias_base(DBConn* db)
{
    std::vector<ArchivoLeido> leidos;
    for (const TablaReferencia& t : tablas()) {
        if (!t.con_base)
            continue;
        const QString ruta = QStringLiteral(":/referencias/") + QLatin1String(t.nombre) + QStringLiteral(".csv");
        QFile f(ruta);
        if (!f.open(QIODevice::ReadOnly))
            throw ErrorReferencias(QStringLiteral("Falta el archivo de referencias ") + ruta + QStringLiteral(" en el programa"));
        leidos.push_back(leo_archivo(ruta, t, f.readAll()));
    }
    return guardo_todo(db, leidos);
}

QStringList archivos_a_cargar(const QStringList& parametros)
{
    static const QString prefijo = QStringLiteral("/CARGAR_REFERENCIAS=");
    QStringList r;
    for (const QString& p : parametros)
        if (p.startsWith(prefijo, Qt::CaseInsensitive))
            r << p.mid(prefijo.size());
    return r;
}

int corro_carga_referencias(const QStringList& parametros, const QStringList& archivos)
{
    Tt t(parametros);
    if (const int codigo = t.FormCreate(); codigo != 0)
        return codigo;
    QTextStream salida(stdout), errores(stderr);
    try {
        const ResultadoReferencias r = cargo_referencias(g::base_datos, archivos);
        salida << "Referencias cargadas: " << r.nuevas << " filas nuevas, " << r.cambiadas << " cambiadas, " << r.iguales
               << " sin cambios\n";
        return 0;
    } catch (const ErrorReferencias& e) {
        errores << e.Message << "\nNo se cargo ninguna referencia.\n";
    } catch (const EDatabaseError& e) {
        errores << "Error de la base de datos: " << e.Message << "\nNo se cargo ninguna referencia.\n";
    }
    return 4;
}

} // namespace korvanda
