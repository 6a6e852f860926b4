#include "QndQuery.h"

#include "Funciones_Generales.h"
#include "MotorSqlite.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace korvanda {

// ---------------------------------------------------------------- TField

QString TField::AsString() const
{
    if (nulo)
        return {};
    switch (tipo_c) {
    case SQL_C_SBIGINT:
        return QString::number(entero);
    case SQL_C_DOUBLE:
        return QString::number(real, 'g', 15);
    case SQL_C_TYPE_TIMESTAMP:
        return fecha.time() == QTime(0, 0) ? fecha.toString(QStringLiteral("dd/MM/yyyy"))
                                           : fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return texto;
    }
}

qint64 TField::AsLargeInt() const
{
    if (nulo)
        return 0;
    switch (tipo_c) {
    case SQL_C_SBIGINT:
        return entero;
    case SQL_C_DOUBLE:
        return qint64(std::llround(real));
    case SQL_C_TYPE_TIMESTAMP:
        return 0;
    default: {
        bool ok = false;
        const QString t = texto.trimmed();
        qint64 v = t.toLongLong(&ok);
        if (ok)
            return v;
        double d = QLocale::c().toDouble(t, &ok);
        return ok ? qint64(std::llround(d)) : 0;
    }
    }
}

int TField::AsInteger() const
{
    return int(AsLargeInt());
}

double TField::AsFloat() const
{
    if (nulo)
        return 0.0;
    switch (tipo_c) {
    case SQL_C_SBIGINT:
        return double(entero);
    case SQL_C_DOUBLE:
        return real;
    case SQL_C_TYPE_TIMESTAMP:
        return 0.0;
    default: {
        bool ok = false;
        double d = QLocale::c().toDouble(texto.trimmed(), &ok);
        return ok ? d : 0.0;
    }
    }
}

QDateTime TField::AsDateTime() const
{
    if (nulo)
        return {};
    if (tipo_c == SQL_C_TYPE_TIMESTAMP)
        return fecha;
    const QString t = texto.trimmed();
    for (const char* formato : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd", "dd/MM/yyyy HH:mm:ss",
                                "dd/MM/yyyy", "yyyyMMdd"}) {
        QDateTime d = QDateTime::fromString(t, QLatin1String(formato));
        if (d.isValid())
            return d;
    }
    return {};
}

// ---------------------------------------------------------------- TQndQuery

TQndQuery::TQndQuery(DBConn* Db, bool) : Database(Db), Tipo(Db ? Db->tipo : TDBAccess::BDUnDefined)
{
    if (Db) {
        Driver = Db->TipoMotor;
        Db->alta_consulta(this);
    }
    buffer_.resize(1024);
}

TQndQuery::~TQndQuery()
{
    libero();
    if (Database)
        Database->baja_consulta(this);
}

void TQndQuery::libero()
{
    cursor_.reset();
    if (stmt_ != SQL_NULL_HSTMT) {
        if (anunciada_)
            Database->devuelvo_anunciada(stmt_);
        else
            SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
        anunciada_ = false;
    }
    activa_ = false;
    eof_ = true;
}

QString TQndQuery::texto() const
{
    return texto_de(SQL);
}

QString TQndQuery::texto_de(const QStringList& lineas)
{
    QString t;
    for (const QString& linea : lineas) {
        t += linea;
        t += QLatin1String("\r\n");
    }
    return t;
}

// The embedded engine of an SQLite connection; null for an ODBC one.
static MotorSqlite* motor_sqlite(DBConn* db)
{
    if (!db || !db->conectado())
        throw EDatabaseError(QStringLiteral("No hay conexión con la base de datos"));
    db->compruebo_vigente();
    return db->sqlite();
}

static SQLHSTMT nuevo_stmt(DBConn* db)
{
    if (!db || !db->conectado())
        throw EDatabaseError(QStringLiteral("No hay conexión con la base de datos"));
    db->compruebo_vigente();
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db->handle(), &st)))
        throw error_odbc(SQL_HANDLE_DBC, db->handle(), QStringLiteral("No se pudo crear la consulta"));
    return st;
}

static SQLRETURN corro(SQLHSTMT st, const QString& sql)
{
    const std::u16string w = a_sqlw(sql);
    return SQLExecDirectW(st, (SQLWCHAR*)w.c_str(), SQLINTEGER(w.size()));
}

// False when the statement gave no result at all: a write that found no row
// (an UPDATE ... RETURNING among them) ends in SQL_NO_DATA, with no cursor to
// describe or fetch from. A failure frees `st` and raises.
static bool ejecuto(SQLHSTMT st, const QString& sql)
{
    const SQLRETURN r = corro(st, sql);
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        EDatabaseError e = error_odbc(SQL_HANDLE_STMT, st, QStringLiteral("Error al ejecutar la consulta"));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        throw e;
    }
    return r != SQL_NO_DATA;
}

// Runs `sql` after the writes the connection held back (TLoteEscrituras), in
// one round trip, and leaves `st` on the result of `sql` itself (`filas`: the
// first one with columns). A failure of either voids the transaction: the
// held writes are undone with the statement, and must not be taken as done.
// False when no result with columns came (see ejecuto). On PostgreSQL the
// statement goes as the EXECUTE of its shape prepared (DBConn::en_servidor);
// one the server no longer has as it was is sent again as written.
// `preparada`: the name of the prepared statement that ran, if one did.
static bool ejecuto_tras_diferidas(DBConn* db, SQLHSTMT st, const QString& sql, bool filas,
                                   QString* preparada = nullptr)
{
    QStringList escritas;
    const QString previas = db->tomo_diferidas(&escritas);
    const QString propio = db->en_servidor(sql, preparada);
    if (previas.isEmpty()) {
        if (propio != sql) {
            const SQLRETURN r = corro(st, propio);
            if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA)
                return r != SQL_NO_DATA;
            EDatabaseError e = error_odbc(SQL_HANDLE_STMT, st, QStringLiteral("Error al ejecutar la consulta"));
            if (!db->olvido_preparadas(e.SqlState)) {
                SQLFreeHandle(SQL_HANDLE_STMT, st);
                throw e;
            }
            if (preparada)
                preparada->clear();
        }
        return ejecuto(st, sql);
    }
    SQLRETURN r = corro(st, previas + QStringLiteral(";\r\n") + propio);
    for (;;) {
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
            db->fallo_lote(st, escritas);
        SQLSMALLINT columnas = 0;
        if (filas && SQL_SUCCEEDED(r) && SQL_SUCCEEDED(SQLNumResultCols(st, &columnas)) && columnas > 0)
            return true;
        r = SQLMoreResults(st);
        if (r == SQL_NO_DATA)
            return false;
    }
}

static void tipo_de_columna(TField& f, SQLSMALLINT tipo)
{
    switch (tipo) {
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
        f.DataType = TFieldType::ftSmallint;
        f.tipo_c = SQL_C_SBIGINT;
        break;
    case SQL_INTEGER:
        f.DataType = TFieldType::ftInteger;
        f.tipo_c = SQL_C_SBIGINT;
        break;
    case SQL_BIGINT:
        f.DataType = TFieldType::ftLargeint;
        f.tipo_c = SQL_C_SBIGINT;
        break;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        f.DataType = TFieldType::ftFloat;
        f.tipo_c = SQL_C_DOUBLE;
        break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
        f.DataType = TFieldType::ftDateTime;
        f.tipo_c = SQL_C_TYPE_TIMESTAMP;
        break;
    default:
        f.DataType = TFieldType::ftString;
        f.tipo_c = SQL_C_WCHAR;
        break;
    }
}

void TQndQuery::setActive(bool valor)
{
    libero();
    campos_.clear();
    indice_.clear();
    // the names asked of a statement's columns hold for its next run
    // (but under DBF, which reads a name cut short: its names are never kept)
    if (descripcion_ && !pedidos_.empty())
        pedidos_de_antes_ = std::move(pedidos_);
    pedidos_.clear();
    siguiente_ = 0;
    if (!valor)
        return;

    if (MotorSqlite* motor = motor_sqlite(Database)) {
        cursor_ = std::make_unique<CursorSqlite>(motor, texto());
        tomo_descripcion(cursor_->descripcion());
        activa_ = true;
        eof_ = campos_.empty();
        if (!eof_)
            leo_fila();
        return;
    }

    SQLHSTMT st = SQL_NULL_HSTMT;
    QString preparada;
    const QString t = texto();
    bool resultado = true;
    anunciada_ = Database->tomo_anunciada(t, st, preparada);
    if (!anunciada_) {
        st = nuevo_stmt(Database);
        resultado = ejecuto_tras_diferidas(Database, st, t, true, &preparada);
    }
    stmt_ = st;
    if (!resultado) {
        activa_ = true;
        eof_ = true;
        return;
    }
    std::shared_ptr<const DescripcionResultado> d;
    if (!preparada.isEmpty())
        d = Database->descripcion_de(preparada);
    if (!d) {
        d = describo(stmt_);
        if (!preparada.isEmpty())
            Database->guardo_descripcion(preparada, d);
    }
    tomo_descripcion(d);
    // the fields are bound by address: the vector is never resized after this
    if (Database->lee_columnas_en_cualquier_orden())
        for (size_t i = 0; i < campos_.size(); ++i) {
            TField& f = campos_[i];
            if (f.tipo_c == SQL_C_WCHAR)
                continue;
            SQLPOINTER destino = f.tipo_c == SQL_C_SBIGINT ? SQLPOINTER(&f.entero)
                : f.tipo_c == SQL_C_DOUBLE                 ? SQLPOINTER(&f.real)
                                                           : SQLPOINTER(&f.marca);
            const SQLLEN tam_destino = f.tipo_c == SQL_C_SBIGINT ? sizeof f.entero
                : f.tipo_c == SQL_C_DOUBLE                       ? sizeof f.real
                                                                 : sizeof f.marca;
            f.enlazado = SQL_SUCCEEDED(SQLBindCol(stmt_, SQLUSMALLINT(i + 1), f.tipo_c, destino, tam_destino,
                                                  &f.indicador));
        }
    activa_ = true;
    eof_ = campos_.empty();
    if (!eof_)
        leo_fila();
}

// The columns of the result `st` is on, as the driver describes them.
std::shared_ptr<const DescripcionResultado> TQndQuery::describo(SQLHSTMT st)
{
    auto d = std::make_shared<DescripcionResultado>();
    SQLSMALLINT columnas = 0;
    SQLNumResultCols(st, &columnas);
    d->campos.resize(size_t(columnas));
    for (SQLSMALLINT i = 0; i < columnas; ++i) {
        SQLWCHAR nombre[256];
        SQLSMALLINT largo = 0, tipo = 0, decimales = 0, nulos = 0;
        SQLULEN tam = 0;
        SQLDescribeColW(st, SQLUSMALLINT(i + 1), nombre, SQLSMALLINT(std::size(nombre)), &largo, &tipo, &tam,
                        &decimales, &nulos);
        TField& f = d->campos[size_t(i)];
        f.FieldName = QString(reinterpret_cast<const QChar*>(nombre), qBound<int>(0, largo, 255));
        f.Size = int(qMin<SQLULEN>(tam, 0x7fffffff));
        tipo_de_columna(f, tipo);
        d->indice.insert(f.FieldName.toUpper(), i); // a repeated name: the last column wins
    }
    return d;
}

// The fields and their index from a description; the names asked of the
// statement's columns at its last run hold when it is the same one.
void TQndQuery::tomo_descripcion(const std::shared_ptr<const DescripcionResultado>& d)
{
    campos_ = d->campos;
    indice_ = d->indice;
    if (d == descripcion_ && Driver != QLatin1String("DBF"))
        pedidos_ = std::move(pedidos_de_antes_);
    else
        descripcion_ = d;
    pedidos_de_antes_.clear();
}

void TQndQuery::leo_texto(TField& f, SQLUSMALLINT columna)
{
    f.texto.clear();
    SQLLEN ind = 0;
    for (bool primero = true;; primero = false) {
        const SQLLEN bytes = SQLLEN(buffer_.size() * sizeof(char16_t));
        const SQLRETURN r = SQLGetData(stmt_, columna, SQL_C_WCHAR, buffer_.data(), bytes, &ind);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            throw error_odbc(SQL_HANDLE_STMT, stmt_, QStringLiteral("Error al leer la columna ") + f.FieldName);
        if (ind == SQL_NULL_DATA) {
            f.nulo = true;
            return;
        }
        // Drivers differ on what they report as the length (some count UTF-8
        // bytes): the terminating NUL is what counts.
        const size_t maximo = buffer_.size() - 1;
        const size_t n = size_t(std::find(buffer_.data(), buffer_.data() + maximo, u'\0') - buffer_.data());
        if (primero && r == SQL_SUCCESS) {
            f.texto = QString(reinterpret_cast<const QChar*>(buffer_.data()), qsizetype(n));
            break;
        }
        f.texto.append(reinterpret_cast<const QChar*>(buffer_.data()), qsizetype(n));
        // a filled buffer with a warning is a truncated value: read on
        if (r != SQL_SUCCESS_WITH_INFO || n < maximo)
            break;
    }
    f.nulo = false;
}

void TQndQuery::leo_fila()
{
    if (cursor_) {
        eof_ = !cursor_->leo(campos_);
        return;
    }
    SQLRETURN r = SQLFetch(stmt_);
    if (r == SQL_NO_DATA) {
        eof_ = true;
        return;
    }
    if (!SQL_SUCCEEDED(r))
        throw error_odbc(SQL_HANDLE_STMT, stmt_, QStringLiteral("Error al leer la consulta"));
    eof_ = false;
    for (size_t i = 0; i < campos_.size(); ++i) {
        TField& f = campos_[i];
        const SQLUSMALLINT col = SQLUSMALLINT(i + 1);
        if (f.tipo_c == SQL_C_WCHAR) {
            leo_texto(f, col);
            continue;
        }
        SQLLEN ind = f.indicador;
        if (!f.enlazado) {
            switch (f.tipo_c) {
            case SQL_C_SBIGINT:
                r = SQLGetData(stmt_, col, SQL_C_SBIGINT, &f.entero, sizeof f.entero, &ind);
                break;
            case SQL_C_DOUBLE:
                r = SQLGetData(stmt_, col, SQL_C_DOUBLE, &f.real, sizeof f.real, &ind);
                break;
            default:
                r = SQLGetData(stmt_, col, SQL_C_TYPE_TIMESTAMP, &f.marca, sizeof f.marca, &ind);
                break;
            }
            if (!SQL_SUCCEEDED(r))
                throw error_odbc(SQL_HANDLE_STMT, stmt_, QStringLiteral("Error al leer la columna ") + f.FieldName);
        }
        f.nulo = (ind == SQL_NULL_DATA);
        if (f.nulo) {
            f.entero = 0;
            f.real = 0.0;
            f.fecha = {};
        } else if (f.tipo_c == SQL_C_TYPE_TIMESTAMP) {
            const SQL_TIMESTAMP_STRUCT& ts = f.marca;
            f.fecha = QDateTime(QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second));
        }
    }
}

void TQndQuery::Next()
{
    if (!activa_ || eof_)
        return;
    leo_fila();
}

// A name as asked against one kept: a Latin-1 or UTF-8 spelling of an ASCII
// name is compared byte by byte (the usual case: a literal in a reading loop).
static bool mismo_nombre(const QString& nombre, QAnyStringView otro)
{
    return otro.visit([&nombre](auto v) {
        if constexpr (std::is_same_v<decltype(v), QStringView>) {
            return QStringView(nombre) == v;
        } else {
            const qsizetype n = qMin(nombre.size(), v.size());
            const QChar* a = nombre.constData();
            const auto* b = reinterpret_cast<const unsigned char*>(v.data());
            for (qsizetype i = 0; i < n; ++i) {
                if (a[i].unicode() >= 128 || b[i] >= 128)
                    return QAnyStringView::equal(nombre, v);
                if (a[i].unicode() != b[i])
                    return false;
            }
            if (nombre.size() == v.size())
                return true;
            // the longer one may hold a character beyond ASCII that the other spells otherwise
            return QAnyStringView::equal(nombre, v);
        }
    });
}

int TQndQuery::resuelvo_nombre(QAnyStringView nombre) const
{
    QString clave = nombre.toString().toUpper();
    if (Driver == QLatin1String("DBF"))
        clave.truncate(10);
    return indice_.value(clave, -1);
}

int TQndQuery::busco_indice(QAnyStringView nombre) const
{
    const size_t n = pedidos_.size();
    if (n > 0) {
        const size_t esperado = siguiente_ < n ? siguiente_ : 0;
        if (mismo_nombre(pedidos_[esperado].nombre, nombre)) {
            siguiente_ = esperado + 1;
            return pedidos_[esperado].indice;
        }
        for (size_t k = 0; k < n; ++k) {
            if (mismo_nombre(pedidos_[k].nombre, nombre)) {
                siguiente_ = k + 1;
                return pedidos_[k].indice;
            }
        }
    }
    const int i = resuelvo_nombre(nombre);
    // a caller that makes up names without end is answered, never remembered
    constexpr size_t maximo = 512;
    if (n < maximo && Driver != QLatin1String("DBF")) {
        pedidos_.push_back({nombre.toString(), i});
        siguiente_ = n + 1;
    }
    return i;
}

const TField* TQndQuery::FindField(QAnyStringView nombre) const
{
    const int i = busco_indice(nombre);
    return i < 0 ? nullptr : &campos_[size_t(i)];
}

const TField& TQndQuery::FieldByName(QAnyStringView nombre) const
{
    const TField* f = FindField(nombre);
    if (!f)
        throw EDatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(nombre.toString()));
    return *f;
}

const TField& TQndQuery::Fields(int i) const
{
    if (i < 0 || size_t(i) >= campos_.size())
        throw EDatabaseError(QStringLiteral("Campo %1 fuera de rango").arg(i));
    return campos_[size_t(i)];
}

namespace {
// The words and commas of a statement that stand at its top level: outside
// quotes and outside parentheses, so that a column ORDEN, a literal 'BORDER'
// or the ORDER BY of a sub-select are never taken for the statement's own.
struct Superficie {
    // the words are seen where they stand in the text (which outlives this):
    // the statements the program writes all day are judged without a copy
    struct Palabra {
        QStringView texto;
        qsizetype pos;
        bool es(QLatin1StringView w) const { return texto.compare(w, Qt::CaseInsensitive) == 0; }
    };
    std::vector<Palabra> palabras;
    std::vector<qsizetype> comas;
    std::vector<qsizetype> puntos_y_comas;

    // With `sin_comentarios`, "--" to the end of the line and "/* */" are
    // skipped: what the server would not read is not a word of the statement.
    explicit Superficie(const QString& t, bool sin_comentarios = false)
    {
        QChar comilla;
        int nivel = 0;
        for (qsizetype i = 0; i < t.size();) {
            const QChar c = t.at(i);
            const QStringView dos = QStringView(t).mid(i, 2);
            if (comilla.isNull() && sin_comentarios && dos == QLatin1String("--")) {
                while (i < t.size() && t.at(i) != QLatin1Char('\n') && t.at(i) != QLatin1Char('\r')) ++i;
            } else if (comilla.isNull() && sin_comentarios && dos == QLatin1String("/*")) {
                const qsizetype fin = t.indexOf(QLatin1String("*/"), i + 2);
                i = fin < 0 ? t.size() : fin + 2;
            } else if (!comilla.isNull()) {
                if (c == comilla)
                    comilla = QChar(); // a doubled quote reopens at once
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                comilla = c;
                ++i;
            } else if (c == QLatin1Char('(')) {
                ++nivel;
                ++i;
            } else if (c == QLatin1Char(')')) {
                nivel = qMax(0, nivel - 1);
                ++i;
            } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
                qsizetype j = i;
                while (j < t.size() && (t.at(j).isLetterOrNumber() || t.at(j) == QLatin1Char('_'))) ++j;
                if (nivel == 0)
                    palabras.push_back({QStringView(t).mid(i, j - i), i});
                i = j;
            } else {
                if (c == QLatin1Char(',') && nivel == 0)
                    comas.push_back(i);
                if (c == QLatin1Char(';') && nivel == 0)
                    puntos_y_comas.push_back(i);
                ++i;
            }
        }
    }
    // position of the first top-level word (or pair of words), -1 when none
    qsizetype busco(QLatin1StringView w1, QLatin1StringView w2 = {}) const
    {
        for (size_t k = 0; k < palabras.size(); ++k)
            if (palabras[k].es(w1) && (w2.isEmpty() || (k + 1 < palabras.size() && palabras[k + 1].es(w2))))
                return palabras[k].pos;
        return -1;
    }
    bool hay_coma_entre(qsizetype desde, qsizetype hasta) const
    {
        for (qsizetype c : comas)
            if (c > desde && c < hasta)
                return true;
        return false;
    }
};

// An UPDATE with no WHERE of its own would change every row. The statement's
// words decide, not its lines: blanks or line breaks before UPDATE, a WHERE at
// the end of a line, a WHERE inside a literal, a comment or a sub-select are
// all seen for what they are. Each statement of a text is judged apart.
bool update_sin_where(const QString& t)
{
    // most statements run are no UPDATE at all: told without taking them
    // apart, by a look for the word that stops only at a u
    bool hay_update = false;
    for (qsizetype i = 0; i + 6 <= t.size() && !hay_update; ++i)
        hay_update = (t[i].unicode() | 0x20) == 'u'
            && QStringView(t).mid(i, 6).compare(QLatin1StringView("update"), Qt::CaseInsensitive) == 0;
    if (!hay_update)
        return false;
    const Superficie s(t, true);
    size_t k = 0;
    for (size_t sentencia = 0; sentencia <= s.puntos_y_comas.size(); ++sentencia) {
        const qsizetype fin = sentencia < s.puntos_y_comas.size() ? s.puntos_y_comas[sentencia] : t.size();
        bool primera = true, es_update = false, hay_where = false;
        for (; k < s.palabras.size() && s.palabras[k].pos < fin; ++k) {
            if (primera)
                es_update = s.palabras[k].es(QLatin1StringView("UPDATE"));
            else if (s.palabras[k].es(QLatin1StringView("WHERE")))
                hay_where = true;
            primera = false;
        }
        if (es_update && !hay_where)
            return true;
    }
    return false;
}
} // namespace

void TQndQuery::ExecSQL()
{
    const QString t = texto();
    if (update_sin_where(t)) {
        error_de_sistema(QStringLiteral("QndQuery"), QStringLiteral("Falta el where en la consulta"), nullptr, t);
        return;
    }
    libero();
    ejecuto_en_motor(t);
}

// The statement that counts the rows of a SELECT: the SELECT's own text (as
// written: literals keep their case) without its ORDER BY, counted directly
// when it is a plain select, or as a derived table when it groups, combines
// selects or counts distinct rows of several columns.
QString TQndQuery::sentencia_cuenta(const QString& texto)
{
    // every line break becomes one blank: a line that ends in a word must not
    // glue it to the next line's
    QString t = texto;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    {
        const Superficie s(t);
        const qsizetype orden = s.busco(QLatin1StringView("ORDER"), QLatin1StringView("BY"));
        if (orden >= 0)
            t.truncate(orden);
    }
    t = t.trimmed();
    const Superficie s(t);
    const qsizetype desde = s.busco(QLatin1StringView("FROM"));
    bool derivada = s.busco(QLatin1StringView("GROUP"), QLatin1StringView("BY")) >= 0
        || s.busco(QLatin1StringView("UNION")) >= 0 || s.busco(QLatin1StringView("INTERSECT")) >= 0
        || s.busco(QLatin1StringView("EXCEPT")) >= 0;
    QString expresion = QStringLiteral("*");
    // DISTINCT counts only as the select list's own, right after SELECT
    if (!derivada && s.palabras.size() >= 2 && s.palabras[0].es(QLatin1StringView("SELECT"))
        && s.palabras[1].es(QLatin1StringView("DISTINCT")) && desde > s.palabras[1].pos) {
        const qsizetype d = s.palabras[1].pos;
        expresion = t.mid(d, desde - d).trimmed();
        // count(DISTINCT a, b) and count(DISTINCT *) are no SQL
        if (s.hay_coma_entre(d, desde) || expresion.endsWith(QLatin1Char('*')))
            derivada = true;
    }
    if (derivada)
        return QStringLiteral("select count(*) from (") + t + QStringLiteral(") as consulta");
    return (QStringLiteral("select count(") + expresion + QStringLiteral(") ") + (desde >= 0 ? t.mid(desde) : QString()))
        .trimmed();
}

void TQndQuery::ejecuto_en_motor(const QString& t)
{
    if (MotorSqlite* motor = motor_sqlite(Database)) {
        motor->ejecuto(t);
        return;
    }
    if (Database->difiero(t))
        return;
    SQLHSTMT st = nuevo_stmt(Database);
    ejecuto_tras_diferidas(Database, st, t, false);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}

int TQndQuery::RecordCount()
{
    if (MotorSqlite* motor = motor_sqlite(Database)) {
        CursorSqlite c(motor, sentencia_cuenta(texto()));
        std::vector<TField> campos;
        c.describo(campos);
        if (campos.empty() || !c.leo(campos))
            return 0;
        return campos[0].AsInteger();
    }
    // the count sees the writes held before it
    Database->envio_diferidas();
    SQLHSTMT st = nuevo_stmt(Database);
    ejecuto(st, sentencia_cuenta(texto()));
    qint64 n = 0;
    SQLLEN ind = 0;
    SQLRETURN r = SQLFetch(st);
    if (SQL_SUCCEEDED(r))
        r = SQLGetData(st, 1, SQL_C_SBIGINT, &n, sizeof n, &ind);
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        EDatabaseError e = error_odbc(SQL_HANDLE_STMT, st, QStringLiteral("Error al contar las filas"));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        throw e;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ind == SQL_NULL_DATA ? 0 : int(n);
}

// ---------------------------------------------------------------- literals

QString TQndQuery::StrQuoted(const QString& s, bool, bool) const
{
    const QString t = texto_almacenable(s);
    if (t.isEmpty() && Driver == QLatin1String("ACCESS"))
        return QStringLiteral("' '");
    // built in one piece: every text of every statement passes through here
    QString r;
    r.reserve(t.size() + 2 + t.count(QLatin1Char('\'')));
    r += QLatin1Char('\'');
    qsizetype desde = 0;
    for (qsizetype i = t.indexOf(QLatin1Char('\'')); i >= 0; i = t.indexOf(QLatin1Char('\''), desde)) {
        r += QStringView(t).mid(desde, i + 1 - desde);
        r += QLatin1Char('\'');
        desde = i + 1;
    }
    r += QStringView(t).mid(desde);
    r += QLatin1Char('\'');
    return r;
}

QString TQndQuery::StrLikeContiene(const QString& s, bool al_comienzo) const
{
    QString t = texto_almacenable(s);
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return StrQuoted((al_comienzo ? QString() : QStringLiteral("%")) + t + QLatin1Char('%')) + QStringLiteral(" ESCAPE '\\'");
}

// A value that rounds to zero is written without a sign.
static QString fijo_sin_signo_de_cero(double valor, int decimales)
{
    QString t = QString::number(valor, 'f', decimales);
    if (t.startsWith(QLatin1Char('-'))
        && std::none_of(t.cbegin(), t.cend(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); }))
        t.remove(0, 1);
    return t;
}

QString TQndQuery::FloatToStr(double valor)
{
    return fijo_sin_signo_de_cero(valor, 6);
}

QString TQndQuery::fecha_sql(const QDateTime& fecha) const
{
    // an empty date is the zero of the date type, 30 December 1899
    const QDateTime f = fecha.isValid() ? fecha : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    const bool con_hora = f.time().isValid() && f.time() != QTime(0, 0);
    auto citado = [](const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); };
    if (Driver == QLatin1String("INTERBASE") || Driver == QLatin1String("SQLSERVER"))
        return citado(f.toString(con_hora ? QStringLiteral("MM/dd/yyyy HH:mm:ss") : QStringLiteral("MM/dd/yyyy")));
    if (Driver == QLatin1String("ACCESS")) {
        const QDate base(1899, 12, 30);
        const double serie = double(base.daysTo(f.date())) + double(QTime(0, 0).msecsTo(f.time())) / 86400000.0;
        return QString::number(serie, 'f', 10);
    }
    if (Driver == QLatin1String("SYBASE") || Driver == QLatin1String("MYSQL") || Driver == QLatin1String("SQLITE")
        || Driver == QLatin1String("POSTGRESQL"))
        return citado(f.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (Driver == QLatin1String("ORACLE"))
        return citado(f.toString(con_hora ? QStringLiteral("dd/MM/yy HH:mm:ss") : QStringLiteral("dd/MM/yy")));
    return {};
}

QString TQndQuery::DoubleDef() const
{
    return Driver == QLatin1String("ACCESS") ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
}

QDate TQndQuery::strYYYYMMDDtodate(const QString& s)
{
    if (s.size() < 8)
        return {};
    return QDate::fromString(s.mid(6, 2) + QLatin1Char('/') + s.mid(4, 2) + QLatin1Char('/') + s.left(4),
                             QStringLiteral("dd/MM/yyyy"));
}

// The columns a key's insert stores with it: their names (`nombres`) or their
// values, each after a comma.
static QString columnas_otras(const QList<std::pair<QString, QString>>& otras, bool nombres)
{
    QString r;
    for (const auto& [columna, literal] : otras)
        r += QStringLiteral(", ") + (nombres ? columna : literal);
    return r;
}

int TQndQuery::ProximoCodigo(const QString& Tabla, int, const QString& nombre_clave,
                             const QList<std::pair<QString, QString>>& otras)
{
    if (Driver == QLatin1String("POSTGRESQL"))
        return proximo_codigo_secuencia(Tabla, nombre_clave, otras);
    // One writer at a time: the key is taken by one statement that reads the
    // highest key and inserts the next, inside a transaction that starts with
    // that write, so another station waits for it instead of failing on a read
    // lock it cannot raise. A key inserted by other means may still be taken:
    // the next number is tried. The last key given is kept apart (CLAVES_DADAS),
    // as PostgreSQL's sequence keeps it: the key of a row deleted since is
    // never given again, so nothing that still names it (an owed customs
    // number, a list row) ever finds another record under it.
    const QString tabla = StrQuoted(Tabla.toUpper());
    const QString inserto = QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + nombre_clave
        + columnas_otras(otras, true) + QStringLiteral(") SELECT max(COALESCE(MAX(") + nombre_clave
        + QStringLiteral("), 0), COALESCE((SELECT ultima FROM CLAVES_DADAS WHERE tabla=") + tabla
        + QStringLiteral("), 0)) + 1") + columnas_otras(otras, false) + QStringLiteral(" FROM ") + Tabla;
    Close();
    try {
        Database->begin();
    } catch (const EDatabaseError&) {
        return 0;
    }
    try {
        if (!Database->secuencias_.contains(QStringLiteral("CLAVES_DADAS"))) {
            for (const char* sql : {"CREATE TABLE IF NOT EXISTS CLAVES_DADAS (tabla varchar(60), ultima integer)",
                                    "CREATE UNIQUE INDEX IF NOT EXISTS CLAVES_DADASX01 ON CLAVES_DADAS (tabla)"}) {
                Close();
                SQL = QStringList{QLatin1String(sql)};
                ExecSQL();
            }
        }
        constexpr int intentos = 100;
        for (int i = 0; i < intentos; ++i) {
            try {
                Close();
                SQL = QStringList{inserto};
                ExecSQL();
                SQL = QStringList{QStringLiteral("SELECT ") + nombre_clave + QStringLiteral(" AS MaxCodigo FROM ") + Tabla
                                  + QStringLiteral(" WHERE rowid = last_insert_rowid()")};
                Open();
            } catch (const EDatabaseError& e) {
                if (!e.es_clave_duplicada())
                    throw;
                continue;
            }
            const int codigo = Eof() ? 0 : FieldByName(QLatin1String("MaxCodigo")).AsInteger();
            Close();
            if (codigo <= 0)
                break;
            SQL = QStringList{QStringLiteral("INSERT INTO CLAVES_DADAS (tabla, ultima) VALUES (") + tabla + QLatin1Char(',')
                              + QString::number(codigo)
                              + QStringLiteral(") ON CONFLICT(tabla) DO UPDATE SET ultima=excluded.ultima")};
            ExecSQL();
            Close();
            Database->commit();
            // made for good only once no outer transaction can undo it
            if (Database->nivel_transaccion() == 0)
                Database->secuencias_.insert(QStringLiteral("CLAVES_DADAS"));
            return codigo;
        }
        Database->rollback();
        return 0;
    } catch (const EDatabaseError&) {
        Close();
        Database->rollback();
        return 0;
    } catch (...) {
        // no begin of this draw stays open under whatever failed
        Close();
        Database->rollback();
        throw;
    }
}

// The name of the sequence that numbers a table's keys: letters, digits and
// '_' of the two names, in lower case, within PostgreSQL's 63 characters.
static QString nombre_secuencia(const QString& tabla, const QString& clave)
{
    QString n = QStringLiteral("korvanda_") + tabla.toLower() + QLatin1Char('_') + clave.toLower();
    for (QChar& c : n)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return n.left(63);
}

// Several stations draw keys of one table at once, each inside its own save.
// The number comes from a sequence of the table's keys: PostgreSQL hands out
// each value once and never makes a drawer wait for another's transaction,
// and the row that reserves the key is inserted inside the caller's
// transaction, so a save that fails leaves no row behind (its number is
// lost: a hole, never a duplicate). The key is never below the table's
// highest one plus one, so keys written by other means are stepped over and
// the sequence moved past them. The sequence is made at the table's first
// draw, under a lock of its own so two stations do not both make it.
int TQndQuery::proximo_codigo_secuencia(const QString& Tabla, const QString& nombre_clave,
                                        const QList<std::pair<QString, QString>>& otras)
{
    const QString secuencia = nombre_secuencia(Tabla, nombre_clave);
    const QString literal = QLatin1Char('\'') + secuencia + QLatin1Char('\'');
    auto ejecuto = [this](const QString& sql) {
        Close();
        SQL = QStringList{sql};
        ExecSQL();
    };
    auto entero = [this](const QString& sql) {
        Close();
        SQL = QStringList{sql};
        Open();
        const int v = Eof() ? 0 : Fields(0).AsInteger();
        Close();
        return v;
    };
    Close();
    try {
        Database->begin();
    } catch (const EDatabaseError&) {
        return 0;
    }
    // a failure while the sequence is made is undone to the savepoint
    bool en_punto = false;
    try {
        if (!Database->secuencias_.contains(secuencia)) {
            if (entero(QStringLiteral("SELECT CASE WHEN to_regclass(") + literal + QStringLiteral(") IS NULL THEN 0 ELSE 1 END AS hay")) == 1) {
                // made and committed by someone: it stays
                Database->secuencias_.insert(secuencia);
            } else {
                ejecuto(QStringLiteral("SAVEPOINT proximo_codigo"));
                en_punto = true;
                const QByteArray clave = secuencia.toUtf8();
                Close();
                SQL = QStringList{QStringLiteral("SELECT pg_advisory_xact_lock(") + QString::number(qChecksum(clave))
                                  + QStringLiteral(") AS bloqueo")};
                Open();
                Close();
                ejecuto(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS ") + secuencia);
                ejecuto(QStringLiteral("RELEASE SAVEPOINT proximo_codigo"));
                en_punto = false;
            }
        }
        const QString inserto = QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + nombre_clave
            + columnas_otras(otras, true) + QStringLiteral(") SELECT CASE WHEN s.v >= m.x THEN s.v ELSE setval(") + literal
            + QStringLiteral(", m.x) END") + columnas_otras(otras, false) + QStringLiteral(" FROM (SELECT nextval(") + literal + QStringLiteral(") AS v) s, (SELECT COALESCE(MAX(")
            + nombre_clave + QStringLiteral("), 0) + 1 AS x FROM ") + Tabla
            + QStringLiteral(") m ON CONFLICT DO NOTHING RETURNING ") + nombre_clave + QStringLiteral(" AS MaxCodigo");
        // A key already taken (written by other means, or still being saved by
        // another station, which is then waited for) inserts nothing and gives
        // no row, without an error that would spoil the caller's transaction:
        // the next number is drawn. Any other failure ends the draw.
        constexpr int intentos = 100;
        for (int i = 0; i < intentos; ++i) {
            Close();
            SQL = QStringList{inserto};
            Open();
            const bool tomada = Eof();
            const int codigo = tomada ? 0 : Fields(0).AsInteger();
            Close();
            if (tomada)
                continue;
            if (codigo <= 0)
                break;
            Database->commit();
            return codigo;
        }
        Database->rollback();
        return 0;
    } catch (const EDatabaseError&) {
        Close();
        if (en_punto)
            ejecuto_sin_error(*this, {QStringLiteral("ROLLBACK TO SAVEPOINT proximo_codigo")});
        // a sequence that went away is looked for again next time
        Database->secuencias_.remove(secuencia);
        Database->rollback();
        return 0;
    } catch (...) {
        Close();
        Database->secuencias_.remove(secuencia);
        Database->rollback();
        throw;
    }
}

bool abro_consulta(TQndQuery& q, const QStringList& lineas)
{
    q.Close();
    q.SQL = lineas;
    q.Open();
    return !q.Eof();
}

bool abro_retenida(TQndQuery& q, QStringList sql)
{
    if (q.Driver == QLatin1String("POSTGRESQL"))
        sql << QStringLiteral("for update");
    return abro_consulta(q, sql);
}

void ejecuto_sentencia(TQndQuery& q, const QStringList& lineas)
{
    q.Close();
    q.SQL = lineas;
    q.ExecSQL();
}

bool ejecuto_sin_error(TQndQuery& q, const QStringList& lineas)
{
    try {
        ejecuto_sentencia(q, lineas);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

bool pruebo_consulta(TQndQuery& q, const QStringList& lineas)
{
    q.Close();
    q.SQL = lineas;
    try {
        q.Open();
        q.Close();
        return true;
    } catch (const EDatabaseError&) {
        q.Close();
        return false;
    }
}

bool amplio_columna(const QString& tabla, const QString& columna, int largo, TQndQuery* query)
{
    const QString d = query->Driver;
    QString sql;
    const QString n = QString::number(largo);
    if (d == QLatin1String("SQLSERVER") || d == QLatin1String("ACCESS"))
        sql = QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER COLUMN ") + columna + QStringLiteral(" varchar(") + n + QLatin1Char(')');
    else if (d == QLatin1String("POSTGRESQL"))
        sql = QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER COLUMN ") + columna + QStringLiteral(" TYPE varchar(") + n + QLatin1Char(')');
    else if (d == QLatin1String("MYSQL"))
        sql = QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" MODIFY ") + columna + QStringLiteral(" varchar(") + n + QLatin1Char(')');
    else if (d == QLatin1String("INTERBASE"))
        sql = QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER ") + columna + QStringLiteral(" type varchar(") + n + QLatin1Char(')');
    else if (d == QLatin1String("SQLITE"))
        return true; // SQLite does not enforce text lengths
    else
        return false;
    query->Close();
    query->SQL.clear();
    query->SQL << sql;
    try {
        query->ExecSQL();
        return true;
    } catch (const EDatabaseError& e) {
        mensaje_error(e.Message);
        return false;
    }
}

} // namespace korvanda
