#include "QndQuery.h"

#include "Funciones_Generales.h"

#include <QLocale>
#include <cmath>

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
    if (Db)
        Driver = Db->TipoMotor;
    buffer_.resize(1024);
}

TQndQuery::~TQndQuery()
{
    libero();
}

void TQndQuery::libero()
{
    if (stmt_ != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
    }
    activa_ = false;
    eof_ = true;
}

QString TQndQuery::texto() const
{
    QString t;
    for (const QString& linea : SQL) {
        t += linea;
        t += QLatin1String("\r\n");
    }
    return t;
}

static SQLHSTMT nuevo_stmt(DBConn* db)
{
    if (!db || !db->conectado())
        throw EDatabaseError(QStringLiteral("No hay conexión con la base de datos"));
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db->handle(), &st)))
        throw error_odbc(SQL_HANDLE_DBC, db->handle(), QStringLiteral("No se pudo crear la consulta"));
    return st;
}

static void ejecuto(SQLHSTMT st, const QString& sql)
{
    const std::u16string w = a_sqlw(sql);
    SQLRETURN r = SQLExecDirectW(st, (SQLWCHAR*)w.c_str(), SQLINTEGER(w.size()));
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        EDatabaseError e = error_odbc(SQL_HANDLE_STMT, st, QStringLiteral("Error al ejecutar la consulta"));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        throw e;
    }
}

void TQndQuery::setActive(bool valor)
{
    libero();
    campos_.clear();
    indice_.clear();
    if (!valor)
        return;

    SQLHSTMT st = nuevo_stmt(Database);
    ejecuto(st, texto());
    stmt_ = st;

    SQLSMALLINT columnas = 0;
    SQLNumResultCols(stmt_, &columnas);
    campos_.resize(columnas);
    for (SQLSMALLINT i = 0; i < columnas; ++i) {
        SQLWCHAR nombre[256];
        SQLSMALLINT largo = 0, tipo = 0, decimales = 0, nulos = 0;
        SQLULEN tam = 0;
        SQLDescribeColW(stmt_, SQLUSMALLINT(i + 1), nombre, SQLSMALLINT(std::size(nombre)), &largo, &tipo, &tam,
                        &decimales, &nulos);
        TField& f = campos_[size_t(i)];
        f.FieldName = QString(reinterpret_cast<const QChar*>(nombre), qMin<int>(largo, 255));
        f.Size = int(qMin<SQLULEN>(tam, 0x7fffffff));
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
        const QString clave = f.FieldName.toUpper();
        indice_.insert(clave, i); // a repeated name: the last column wins
    }
    activa_ = true;
    eof_ = columnas == 0;
    if (!eof_)
        leo_fila();
}

void TQndQuery::leo_fila()
{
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
        SQLLEN ind = 0;
        switch (f.tipo_c) {
        case SQL_C_SBIGINT:
            r = SQLGetData(stmt_, col, SQL_C_SBIGINT, &f.entero, sizeof f.entero, &ind);
            break;
        case SQL_C_DOUBLE:
            r = SQLGetData(stmt_, col, SQL_C_DOUBLE, &f.real, sizeof f.real, &ind);
            break;
        case SQL_C_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts{};
            r = SQLGetData(stmt_, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
            if (SQL_SUCCEEDED(r) && ind != SQL_NULL_DATA)
                f.fecha = QDateTime(QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second));
            break;
        }
        default: {
            f.texto.clear();
            for (;;) {
                const SQLLEN bytes = SQLLEN(buffer_.size() * sizeof(char16_t));
                r = SQLGetData(stmt_, col, SQL_C_WCHAR, buffer_.data(), bytes, &ind);
                if (!SQL_SUCCEEDED(r) || ind == SQL_NULL_DATA)
                    break;
                // Drivers differ on what they report as the length (some count
                // UTF-8 bytes): the terminating NUL is what counts.
                const bool truncado = r == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= bytes);
                const qsizetype maximo = qsizetype(buffer_.size()) - 1;
                qsizetype n = 0;
                while (n < maximo && buffer_[size_t(n)] != 0) ++n;
                f.texto.append(reinterpret_cast<const QChar*>(buffer_.data()), n);
                if (!truncado)
                    break;
            }
            break;
        }
        }
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
            throw error_odbc(SQL_HANDLE_STMT, stmt_, QStringLiteral("Error al leer la columna ") + f.FieldName);
        f.nulo = (ind == SQL_NULL_DATA);
        if (f.nulo) {
            f.entero = 0;
            f.real = 0.0;
            f.texto.clear();
            f.fecha = {};
        }
    }
}

void TQndQuery::Next()
{
    if (!activa_ || eof_)
        return;
    leo_fila();
}

const TField* TQndQuery::FindField(const QString& nombre) const
{
    QString clave = nombre.toUpper();
    if (Driver == QLatin1String("DBF"))
        clave.truncate(10);
    auto it = indice_.constFind(clave);
    return it == indice_.constEnd() ? nullptr : &campos_[size_t(*it)];
}

const TField& TQndQuery::FieldByName(const QString& nombre) const
{
    const TField* f = FindField(nombre);
    if (!f)
        throw EDatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(nombre));
    return *f;
}

const TField& TQndQuery::Fields(int i) const
{
    if (i < 0 || size_t(i) >= campos_.size())
        throw EDatabaseError(QStringLiteral("Campo %1 fuera de rango").arg(i));
    return campos_[size_t(i)];
}

void TQndQuery::ExecSQL()
{
    const QString t = texto();
    const QString u = t.toUpper();
    if (u.startsWith(QLatin1String("UPDATE ")) && !u.contains(QLatin1String("WHERE "))) {
        error_de_sistema(QStringLiteral("QndQuery"), QStringLiteral("Falta el where en la consulta"), nullptr, t);
        return;
    }
    libero();
    SQLHSTMT st = nuevo_stmt(Database);
    ejecuto(st, t);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}

// Position of the first ORDER BY outside quotes, or -1.
static qsizetype posicion_order_by(const QString& t)
{
    bool comillas = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('\'')) {
            comillas = !comillas;
            continue;
        }
        if (comillas || (c != QLatin1Char('o') && c != QLatin1Char('O')))
            continue;
        if (i > 0 && (t.at(i - 1).isLetterOrNumber() || t.at(i - 1) == QLatin1Char('_')))
            continue;
        if (t.mid(i, 5).compare(QLatin1String("ORDER"), Qt::CaseInsensitive) != 0)
            continue;
        qsizetype j = i + 5;
        if (j >= t.size() || !t.at(j).isSpace())
            continue;
        while (j < t.size() && t.at(j).isSpace()) ++j;
        if (t.mid(j, 2).compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0
            && (j + 2 >= t.size() || !t.at(j + 2).isLetterOrNumber()))
            return i;
    }
    return -1;
}

QString TQndQuery::sentencia_cuenta(const QString& texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.remove(QLatin1Char('\n'));
    const qsizetype desde = t.indexOf(QLatin1String(" FROM "), 0, Qt::CaseInsensitive);
    QString cuenta;
    if (t.contains(QLatin1String("GROUP BY"), Qt::CaseInsensitive)) {
        QString interior = t;
        const qsizetype orden = posicion_order_by(interior);
        if (orden >= 0)
            interior.truncate(orden);
        cuenta = QStringLiteral("select count(*) from (") + interior.trimmed() + QStringLiteral(") as consulta");
    } else {
        QString expresion = QStringLiteral("*");
        const qsizetype distinct = t.indexOf(QLatin1String("DISTINCT"), 0, Qt::CaseInsensitive);
        if (distinct >= 0 && desde > distinct)
            expresion = t.mid(distinct, desde - distinct).trimmed();
        cuenta = QStringLiteral("select count(") + expresion + QStringLiteral(") ") + (desde >= 0 ? t.mid(desde) : QString());
        const qsizetype orden = posicion_order_by(cuenta);
        if (orden >= 0)
            cuenta.truncate(orden);
    }
    return cuenta.trimmed();
}

int TQndQuery::RecordCount()
{
    SQLHSTMT st = nuevo_stmt(Database);
    ejecuto(st, sentencia_cuenta(texto()));
    qint64 n = 0;
    SQLLEN ind = 0;
    if (SQL_SUCCEEDED(SQLFetch(st)))
        SQLGetData(st, 1, SQL_C_SBIGINT, &n, sizeof n, &ind);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ind == SQL_NULL_DATA ? 0 : int(n);
}

// ---------------------------------------------------------------- literals

QString TQndQuery::StrQuoted(const QString& s, bool, bool) const
{
    QString t = s;
    if (t.isEmpty() && Driver == QLatin1String("ACCESS"))
        t = QStringLiteral(" ");
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString TQndQuery::FloatToStr(double valor)
{
    return QString::number(valor, 'f', 6);
}

QString TQndQuery::fecha_sql(const QDateTime& f) const
{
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

int TQndQuery::ProximoCodigo(const QString& Tabla, int, const QString& nombre_clave)
{
    int candidato = 0;
    try {
        Close();
        SQL.clear();
        SQL << QStringLiteral("SELECT MAX(") + nombre_clave + QStringLiteral(") AS MaxCodigo From ") + Tabla;
        Open();
        candidato = FieldByName(QStringLiteral("MaxCodigo")).AsInteger() + 1;
        Close();
    } catch (const EDatabaseError&) {
        Close();
        return 0;
    }
    // Another office may take the candidate between the read and the insert:
    // move on to the next number, but never for ever, and never past an error
    // that is not a taken key.
    constexpr int intentos = 100;
    for (int i = 0; i < intentos; ++i, ++candidato) {
        SQL.clear();
        SQL << QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + nombre_clave + QStringLiteral(") Values (")
            << QString::number(candidato) + QLatin1Char(')');
        try {
            ExecSQL();
            return candidato;
        } catch (const EDatabaseError& e) {
            if (!e.es_clave_duplicada())
                return 0;
        }
    }
    return 0;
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
