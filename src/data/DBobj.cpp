#include "DBobj.h"

#include <QRegularExpression>

#include "Funciones_Generales.h"
#include "MotorSqlite.h"
#include "QndQuery.h"

#include <QFileInfo>
#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

namespace korvanda {

namespace g {
DBConn* base_datos = nullptr;
TDBParameters parametros_bd;
}

std::u16string a_sqlw(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

static QString de_sqlw(const SQLWCHAR* w, qsizetype n = -1)
{
    if (n < 0) {
        n = 0;
        while (w[n]) ++n;
    }
    return QString(reinterpret_cast<const QChar*>(w), n);
}

EDatabaseError::EDatabaseError(const QString& mensaje, const QString& sqlstate, int nativo)
    : std::runtime_error(mensaje.toStdString()), Message(mensaje), SqlState(sqlstate), CodigoNativo(nativo)
{
}

bool EDatabaseError::es_clave_duplicada() const
{
    return SqlState.startsWith(QLatin1String("23")) || (SqlState == QLatin1String("HY000") && CodigoNativo == 19);
}

bool EDatabaseError::es_regla_de_datos() const
{
    return SqlState == QLatin1String(SQLSTATE_REGLA);
}

SQLHENV entorno_odbc()
{
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h);
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

EDatabaseError error_odbc(SQLSMALLINT tipo_handle, SQLHANDLE h, const QString& contexto)
{
    QStringList textos;
    QString primer_estado;
    int primer_nativo = 0;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR estado[6] = {};
        SQLINTEGER nativo = 0;
        SQLWCHAR texto[2048];
        SQLSMALLINT largo = 0;
        SQLRETURN r = SQLGetDiagRecW(tipo_handle, h, i, estado, &nativo, texto, SQLSMALLINT(std::size(texto)), &largo);
        if (!SQL_SUCCEEDED(r))
            break;
        QString t = de_sqlw(texto, qMin<qsizetype>(largo, qsizetype(std::size(texto)) - 1));
        // psqlODBC appends a line of its own after the server's message
        t.remove(QLatin1String(";\nError while executing the query"));
        t.remove(QLatin1String("\nError while executing the query"));
        t = t.trimmed();
        if (i == 1) {
            primer_estado = de_sqlw(estado, 5);
            primer_nativo = nativo;
        }
        if (!t.isEmpty())
            textos << t;
    }
    QString mensaje = textos.join(QLatin1Char('\n'));
    if (mensaje.isEmpty())
        mensaje = contexto.isEmpty() ? QStringLiteral("Error de base de datos") : contexto;
    // a rule's refusal is written for the user: the server's own prefix goes
    if (primer_estado == QLatin1String(SQLSTATE_REGLA))
        mensaje = mensaje.section(QLatin1Char('\n'), 0, 0).remove(QRegularExpression(QStringLiteral("^ERROR:\\s*"))).trimmed();
    return EDatabaseError(mensaje, primer_estado, primer_nativo);
}

QString descripcion_origen(const QString& alias)
{
    SQLHENV env = entorno_odbc();
    SQLWCHAR nombre[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR descripcion[512];
    SQLSMALLINT ln = 0, ld = 0;
    SQLUSMALLINT direccion = SQL_FETCH_FIRST;
    QString encontrada;
    while (SQL_SUCCEEDED(SQLDataSourcesW(env, direccion, nombre, SQLSMALLINT(std::size(nombre)), &ln, descripcion,
                                         SQLSMALLINT(std::size(descripcion)), &ld))) {
        direccion = SQL_FETCH_NEXT;
        // the user's data sources come first, as the registry look-up of the
        // current user did before the machine-wide one
        if (encontrada.isEmpty() && de_sqlw(nombre).compare(alias, Qt::CaseInsensitive) == 0)
            encontrada = de_sqlw(descripcion);
    }
    return encontrada;
}

QString dialecto_de_descripcion(const QString& descripcion)
{
    static const std::pair<const char*, const char*> palabras[] = {
        {"ACCESS", "ACCESS"},        {"INTERBASE", "INTERBASE"}, {"ADAPTIVE", "SYBASE"},
        {"IB7", "INTERBASE"},        {"SQL SERVER", "SQLSERVER"}, {"ORACLE", "ORACLE"},
        {"MYSQL", "MYSQL"},          {"DBASE", "DBF"},           {"SQLITE", "SQLITE"},
        {"POSTGRES", "POSTGRESQL"},
    };
    const QString d = descripcion.toUpper();
    QString resultado;
    for (const auto& [palabra, dialecto] : palabras)
        if (d.contains(QLatin1String(palabra)))
            resultado = QLatin1String(dialecto);
    return resultado;
}

QString motor_de_origen(const QString& alias)
{
    return dialecto_de_descripcion(descripcion_origen(alias.toUpper()));
}

static QString entre_llaves(const QString& v)
{
    // a value in braces may hold ';' and '='; a closing brace is doubled
    QString t = v;
    t.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + t + QLatin1Char('}');
}

DBConn::DBConn() = default;

DBConn::~DBConn()
{
    Disconnect();
    // a query object that outlives its connection must not reach back to it
    for (TQndQuery* q : consultas_)
        q->Database = nullptr;
}

void DBConn::alta_consulta(TQndQuery* q)
{
    consultas_.push_back(q);
}

void DBConn::baja_consulta(TQndQuery* q)
{
    std::erase(consultas_, q);
}

bool DBConn::Connect(TDBParameters& Parameters, const QString&)
{
    UltimoError.clear();
    try {
        tipo = Parameters.Tipo;
        TipoMotor = motor_de_origen(Parameters.Alias);
        if (Parameters.Username.isEmpty())
            Parameters.Username = QStringLiteral("sysdba");
        if (Parameters.Password.isEmpty())
            Parameters.Password = QStringLiteral("plumbtide");
        Alias = Parameters.Alias;
        Usuario = Parameters.Username;
        Password = Parameters.Password;
        UniDirectional = Parameters.UniDirectional;
        // a connection opened before is closed: after a failure nothing is open
        Disconnect();

        switch (tipo) {
        case TDBAccess::BDAdo:
        case TDBAccess::BDSqlConn:
        case TDBAccess::BDFireDac:
            break;
        default:
            UltimoError = QStringLiteral("El tipo de acceso no abre ninguna conexión");
            return false;
        }

        // Drivers read the values of a connection string as written: a name
        // that could break it is refused rather than passed on.
        auto valor_seguro = [](const QString& v) {
            return !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}'));
        };
        QString cadena;
        if (!Parameters.Path.isEmpty() && tipo != TDBAccess::BDSqlConn) {
            // A database file wins over the data source. The file is opened
            // with the embedded engine's driver, which then sets the dialect,
            // and never created: a wrong path must fail as it did.
            if (!valor_seguro(Parameters.Path) || !QFileInfo(Parameters.Path).isFile()) {
                UltimoError = QStringLiteral("No se encuentra la base de datos: ") + Parameters.Path;
                return false;
            }
            TipoMotor = QStringLiteral("SQLITE");
            return conecto_sqlite(Parameters.Path, {});
        } else {
            // unixODBC falls back to a "Default" data source for an unknown
            // name: an alias that is not registered must fail here instead
            if (Alias.isEmpty() || descripcion_origen(Alias).isEmpty()) {
                UltimoError = QStringLiteral("Origen de datos no registrado: ") + Alias;
                return false;
            }
            if (!valor_seguro(Alias) || Alias.contains(QLatin1Char('='))) {
                UltimoError = QStringLiteral("Nombre de origen de datos no válido: ") + Alias;
                return false;
            }
            // the embedded engine is opened through sqlite3 itself, with the
            // file and time-out its data source names
            if (TipoMotor == QLatin1String("SQLITE"))
                return conecto_sqlite({}, Alias);
            cadena = QStringLiteral("DSN=") + Alias + QLatin1Char(';');
            // The SQLite driver has no users; a PostgreSQL data source names
            // its own, which the program's built-in defaults must not replace.
            if (Usuario != QLatin1String("sysdba") || Password != QLatin1String("plumbtide"))
                cadena += QStringLiteral("UID=") + entre_llaves(Usuario) + QStringLiteral(";PWD=")
                    + entre_llaves(Password) + QLatin1Char(';');
        }
        return conecto(cadena);
    } catch (const std::exception& e) {
        UltimoError = QString::fromUtf8(e.what());
    } catch (...) {
        UltimoError = QStringLiteral("Error desconocido al conectar");
    }
    return false;
}

bool DBConn::conecto(const QString& cadena)
{
    Disconnect();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, entorno_odbc(), &dbc))) {
        UltimoError = QStringLiteral("No se pudo reservar la conexión ODBC");
        return false;
    }
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    const std::u16string w = a_sqlw(cadena);
    SQLRETURN r = SQLDriverConnectW(dbc, nullptr, (SQLWCHAR*)w.c_str(), SQLSMALLINT(w.size()), nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        UltimoError = error_odbc(SQL_HANDLE_DBC, dbc).Message;
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return false;
    }
    dbc_ = dbc;
    SQLUSMALLINT extensiones = 0;
    getdata_libre_ = SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_GETDATA_EXTENSIONS, &extensiones, sizeof extensiones, nullptr))
        && (extensiones & SQL_GD_ANY_COLUMN) && (extensiones & SQL_GD_ANY_ORDER);
    // A corrupt SQLite file connects and fails on first use: probe it now so a
    // broken database is refused at start-up, not in the middle of a save.
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    const std::u16string probe = a_sqlw(TipoMotor == QLatin1String("SQLITE")
                                            ? QStringLiteral("select count(*) from sqlite_master")
                                            : QStringLiteral("select 1"));
    const bool ok = TipoMotor.isEmpty()
        || SQL_SUCCEEDED(SQLExecDirectW(st, (SQLWCHAR*)probe.c_str(), SQLINTEGER(probe.size())));
    if (!ok)
        UltimoError = error_odbc(SQL_HANDLE_STMT, st).Message;
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    if (!ok) {
        Disconnect();
        return false;
    }
    return true;
}

bool DBConn::conecto_sqlite(const QString& archivo, const QString& alias)
{
    Disconnect();
    OrigenSqlite origen;
    if (archivo.isEmpty()) {
        origen = lee_origen_sqlite(alias);
    } else {
        origen.archivo = archivo;
        origen.crear = false; // a wrong path must fail, never leave an empty file behind
    }
    try {
        sqlite_ = MotorSqlite::abro(origen);
    } catch (const EDatabaseError& e) {
        UltimoError = e.Message;
        return false;
    }
    return true;
}

void DBConn::Disconnect()
{
    secuencias_.clear();
    diferidas_.clear();
    preparadas_.clear();
    descripciones_.clear();
    if (sqlite_) {
        // statements are finalized before the database is closed
        for (TQndQuery* q : consultas_)
            q->libero();
        profundidad_ = 0;
        anulada_ = false;
        motivo_anulacion_.clear();
        sqlite_.reset();
        return;
    }
    if (dbc_ == SQL_NULL_HDBC)
        return;
    // a driver refuses to close a connection with statements still open
    for (TQndQuery* q : consultas_)
        q->libero();
    olvido_anunciadas();
    if (profundidad_ > 0) {
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        profundidad_ = 0;
    }
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = SQL_NULL_HDBC;
}

bool DBConn::perdida() const
{
    if (sqlite_ || dbc_ == SQL_NULL_HDBC)
        return false;
    SQLUINTEGER muerta = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &muerta, 0, nullptr)) && muerta == SQL_CD_TRUE;
}

void DBConn::begin()
{
    if (!conectado())
        throw EDatabaseError(QStringLiteral("No hay conexión con la base de datos"));
    if (profundidad_ == 0 && sqlite_) {
        anulada_ = false;
        motivo_anulacion_.clear();
        // a save reads what it checks inside its own transaction, not in the
        // state a read before it saw
        if (leyendo_)
            cierro_lectura();
        sqlite_->begin();
    } else if (profundidad_ == 0) {
        anulada_ = false;
        motivo_anulacion_.clear();
        SQLRETURN r = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(r))
            throw error_odbc(SQL_HANDLE_DBC, dbc_, QStringLiteral("No se pudo iniciar la transacción"));
    }
    ++profundidad_;
}

bool DBConn::abro_lectura(const QList<QStringList>& lecturas)
{
    if (leyendo_)
        return false;
    if (!sqlite_) {
        olvido_anunciadas();
        if (lecturas.size() < 2 || dbc_ == SQL_NULL_HDBC || TipoMotor != QLatin1String("POSTGRESQL"))
            return false;
        for (const QStringList& lineas : lecturas)
            anunciadas_ << TQndQuery::texto_de(lineas);
        leyendo_ = true;
        return true;
    }
    if (profundidad_ > 0)
        return false;
    leyendo_ = sqlite_->abro_lectura();
    return leyendo_;
}

void DBConn::cierro_lectura()
{
    if (!leyendo_)
        return;
    leyendo_ = false;
    if (!sqlite_)
        olvido_anunciadas();
    else if (profundidad_ == 0)
        sqlite_->cierro_lectura();
}

namespace {
// True when `st` stands on a result with columns.
bool con_columnas(SQLHSTMT st)
{
    SQLSMALLINT columnas = 0;
    return SQL_SUCCEEDED(SQLNumResultCols(st, &columnas)) && columnas > 0;
}
} // namespace

bool DBConn::tomo_anunciada(const QString& texto, SQLHSTMT& st, QString& preparada)
{
    if (siguiente_anunciada_ >= anunciadas_.size())
        return false;
    if (texto != anunciadas_[siguiente_anunciada_] || lecturas_prestadas_) {
        olvido_anunciadas();
        return false;
    }
    if (siguiente_anunciada_ == 0) {
        // held writes go with a statement of their own, as ever
        if (!diferidas_.isEmpty()) {
            olvido_anunciadas();
            return false;
        }
        QString todas;
        for (const QString& a : std::as_const(anunciadas_)) {
            QString nombre;
            if (!todas.isEmpty())
                todas += QLatin1String(";\r\n");
            todas += en_servidor(a, &nombre);
            preparadas_anunciadas_ << nombre;
        }
        SQLHSTMT lote = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &lote))) {
            olvido_anunciadas();
            return false;
        }
        const std::u16string w = a_sqlw(todas);
        const SQLRETURN r = SQLExecDirectW(lote, (SQLWCHAR*)w.c_str(), SQLINTEGER(w.size()));
        if (!SQL_SUCCEEDED(r) || !con_columnas(lote)) {
            // each one then runs by itself, and a failure is told by its own
            SQLFreeHandle(SQL_HANDLE_STMT, lote);
            olvido_anunciadas();
            return false;
        }
        lecturas_ = lote;
    } else if (!SQL_SUCCEEDED(SQLMoreResults(lecturas_)) || !con_columnas(lecturas_)) {
        olvido_anunciadas();
        return false;
    }
    st = lecturas_;
    preparada = preparadas_anunciadas_.value(siguiente_anunciada_);
    ++siguiente_anunciada_;
    lecturas_prestadas_ = true;
    return true;
}

void DBConn::devuelvo_anunciada(SQLHSTMT st)
{
    // the next result finds no column bound to the query that read this one
    SQLFreeStmt(st, SQL_UNBIND);
    if (st == lecturas_) {
        lecturas_prestadas_ = false;
        // kept for the reads still to come (a batch dropped while it was
        // lent, and another announced since, has not run its first one)
        if (siguiente_anunciada_ > 0 && siguiente_anunciada_ < anunciadas_.size())
            return;
        lecturas_ = SQL_NULL_HSTMT;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}

void DBConn::olvido_anunciadas()
{
    anunciadas_.clear();
    preparadas_anunciadas_.clear();
    siguiente_anunciada_ = 0;
    // one lent is freed by the query that holds it, when it gives it back
    if (!lecturas_prestadas_) {
        if (lecturas_ != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, lecturas_);
        lecturas_ = SQL_NULL_HSTMT;
    }
}

void DBConn::termino_transaccion(SQLSMALLINT como)
{
    // a held write never outlives its transaction
    diferidas_.clear();
    if (sqlite_) {
        profundidad_ = 0;
        anulada_ = false;
        motivo_anulacion_.clear();
        if (como == SQL_COMMIT)
            sqlite_->commit();
        else
            sqlite_->rollback();
        return;
    }
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, dbc_, como);
    std::optional<EDatabaseError> error;
    if (!SQL_SUCCEEDED(r))
        error = error_odbc(SQL_HANDLE_DBC, dbc_, QStringLiteral("No se pudo terminar la transacción"));
    // back to autocommit even when the end failed: the next statement must not
    // silently open a transaction that nobody ends
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    profundidad_ = 0;
    anulada_ = false;
    motivo_anulacion_.clear();
    if (error)
        throw *error;
}

namespace {
// The held writes, followed by `tras` (a statement of their transaction's
// end) in the same round trip.
void envio_lote(DBConn& db, const char* tras)
{
    QStringList escritas;
    const QString lote = db.tomo_diferidas(&escritas);
    if (lote.isEmpty())
        return;
    const std::u16string w = a_sqlw(tras ? lote + QStringLiteral(";\r\n") + QLatin1String(tras) : lote);
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.handle(), &st)))
        throw error_odbc(SQL_HANDLE_DBC, db.handle(), QStringLiteral("No se pudo crear la consulta"));
    SQLRETURN r = SQLExecDirectW(st, (SQLWCHAR*)w.c_str(), SQLINTEGER(w.size()));
    while (SQL_SUCCEEDED(r))
        r = SQLMoreResults(st);
    if (r != SQL_NO_DATA)
        db.fallo_lote(st, escritas);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}
} // namespace

void DBConn::commit()
{
    if (profundidad_ == 0)
        return;
    // an inner transaction (one record's save inside a command over many)
    // sends its held writes too: a write refused fails the save that made
    // it, and is told with that record, not with whatever statement comes next
    if (!anulada_ && !diferidas_.isEmpty()) {
        // the outermost commit goes in the same round trip as the writes
        // held for it: a write refused stops the text there, and the
        // transaction is rolled back as below
        const bool con_commit = profundidad_ == 1;
        try {
            envio_lote(*this, con_commit ? "COMMIT" : nullptr);
        } catch (const EDatabaseError&) {
            // refused as the write itself would have been (a rule's refusal
            // keeps its code); the outer transaction is voided by it
            rollback();
            throw;
        }
    }
    if (--profundidad_ > 0)
        return;
    if (anulada_) {
        const EDatabaseError error = error_anulada();
        termino_transaccion(SQL_ROLLBACK);
        throw error;
    }
    termino_transaccion(SQL_COMMIT);
}

bool DBConn::difiero(const QString& sql)
{
    if (lotes_ == 0 || profundidad_ == 0 || anulada_ || sqlite_ || dbc_ == SQL_NULL_HDBC
        || TipoMotor != QLatin1String("POSTGRESQL"))
        return false;
    // a write that gives no rows: its only answer is whether it failed
    const QStringView t = QStringView(sql).trimmed();
    const bool escritura = t.startsWith(QLatin1String("insert"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("update"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("delete"), Qt::CaseInsensitive);
    if (!escritura || t.contains(QLatin1String("returning"), Qt::CaseInsensitive))
        return false;
    diferidas_ << t.toString();
    return true;
}

QString DBConn::tomo_diferidas(QStringList* escritas)
{
    if (diferidas_.isEmpty())
        return {};
    QStringList enviadas;
    enviadas.reserve(diferidas_.size());
    for (const QString& d : std::as_const(diferidas_))
        enviadas << en_servidor(d);
    if (escritas)
        *escritas = std::move(diferidas_);
    diferidas_.clear();
    return enviadas.join(QStringLiteral(";\r\n"));
}

namespace {
// How many shapes a connection prepares at most: a program's statements are
// a few hundred; past that, what comes is sent as it stands.
constexpr qsizetype MAX_PREPARADAS = 1000;

// A literal's type as the server gives it in a statement: a whole number
// integer, or bigint past it; a decimal numeric; a quoted text none of its
// own until where it is used says it.
const char* tipo_de(const std::variant<qint64, double, QStringView>& v)
{
    if (const qint64* n = std::get_if<qint64>(&v))
        return *n >= std::numeric_limits<qint32>::min() && *n <= std::numeric_limits<qint32>::max() ? "integer"
                                                                                                  : "bigint";
    if (std::holds_alternative<double>(v))
        return "numeric";
    return "unknown";
}

bool corro_suelta(SQLHDBC dbc, const QString& sql)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return false;
    const std::u16string w = a_sqlw(sql);
    const SQLRETURN r = SQLExecDirectW(st, (SQLWCHAR*)w.c_str(), SQLINTEGER(w.size()));
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
}
} // namespace

QString DBConn::en_servidor(const QString& sql, QString* preparada)
{
    if (sqlite_ || dbc_ == SQL_NULL_HDBC || TipoMotor != QLatin1String("POSTGRESQL"))
        return sql;
    TSentenciaConValores separada;
    if (!separada.separo(sql))
        return sql;
    // the same text with values of other types is another statement
    QString clave = separada.texto;
    clave += QChar(0x1F);
    for (size_t i = 0; i < separada.valores.size(); ++i)
        clave += QLatin1Char(tipo_de(separada.valores[i])[0]);
    auto it = preparadas_.find(clave);
    if (it == preparadas_.end()) {
        if (preparadas_.size() < MAX_PREPARADAS)
            preparadas_.insert(clave, Preparada{1, {}, false});
        return sql;
    }
    Preparada& p = *it;
    if (p.rehusada)
        return sql;
    if (p.nombre.isEmpty()) {
        if (++p.vista < 2)
            return sql;
        const QString nombre = QStringLiteral("korvanda_%1").arg(++ultima_preparada_);
        QString prepara = QStringLiteral("PREPARE ") + nombre + QLatin1Char('(');
        for (size_t i = 0; i < separada.valores.size(); ++i) {
            if (i > 0)
                prepara += QLatin1Char(',');
            prepara += QLatin1String(tipo_de(separada.valores[i]));
        }
        prepara += QStringLiteral(") AS ");
        qsizetype desde = 0;
        for (size_t i = 0; i < separada.huecos.size(); ++i) {
            prepara += QStringView(separada.texto).mid(desde, separada.huecos[i] - desde);
            prepara += QLatin1Char('$') + QString::number(i + 1);
            desde = separada.huecos[i] + 1;
        }
        prepara += QStringView(separada.texto).mid(desde);
        // refused (a type the server cannot infer, a syntax of its own the
        // shape does not keep): never tried again on this connection
        if (!corro_suelta(dbc_, prepara)) {
            p.rehusada = true;
            return sql;
        }
        p.nombre = nombre;
    }
    QString ejecuta = QStringLiteral("EXECUTE ") + p.nombre + QLatin1Char('(');
    for (size_t i = 0; i < separada.literales.size(); ++i) {
        if (i > 0)
            ejecuta += QLatin1Char(',');
        ejecuta += separada.literales[i];
    }
    ejecuta += QLatin1Char(')');
    if (preparada)
        *preparada = p.nombre;
    return ejecuta;
}

bool DBConn::olvido_preparadas(const QString& sqlstate)
{
    // 26000: no such prepared statement; 0A000: its result's columns changed
    if (sqlstate != QLatin1String("26000") && sqlstate != QLatin1String("0A000"))
        return false;
    bool habia = false;
    for (const Preparada& p : std::as_const(preparadas_))
        habia = habia || !p.nombre.isEmpty();
    if (!habia)
        return false;
    preparadas_.clear();
    descripciones_.clear();
    corro_suelta(dbc_, QStringLiteral("DEALLOCATE ALL"));
    return true;
}

void DBConn::envio_diferidas()
{
    envio_lote(*this, nullptr);
}

void DBConn::fallo_lote(SQLHSTMT st, const QStringList& lote)
{
    EDatabaseError e = error_odbc(SQL_HANDLE_STMT, st, QStringLiteral("Error al ejecutar la consulta"));
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    olvido_preparadas(e.SqlState);
    anulo(e.Message);
    // the server does not say which of them failed: all are named, for
    // whoever mends it (a rule's refusal is the user's, as it stands)
    if (!e.es_regla_de_datos())
        e = EDatabaseError(e.Message + QStringLiteral("\nEnviada con: ") + lote.join(QStringLiteral(";\r\n")),
                           e.SqlState, e.CodigoNativo);
    throw e;
}

TLoteEscrituras::TLoteEscrituras(DBConn* db) : db_(db), excepciones_(std::uncaught_exceptions())
{
    ++db_->lotes_;
}

TLoteEscrituras::~TLoteEscrituras()
{
    if (--db_->lotes_ > 0 || db_->diferidas_.isEmpty())
        return;
    if (std::uncaught_exceptions() > excepciones_) {
        // the save failed before they went: its transaction must not keep
        // what came before them without them
        db_->diferidas_.clear();
        db_->anulo(QStringLiteral("el guardado no terminó"));
        return;
    }
    try {
        db_->envio_diferidas();
    } catch (const EDatabaseError&) {
        // voided: the transaction's commit says why
    }
}

EDatabaseError DBConn::error_anulada() const
{
    return EDatabaseError(motivo_anulacion_.isEmpty() ? QStringLiteral("La transacción fue anulada")
                                                      : QStringLiteral("La transacción fue anulada: ") + motivo_anulacion_);
}

void DBConn::compruebo_vigente() const
{
    if (profundidad_ > 0 && anulada_)
        throw error_anulada();
}

void DBConn::anulo(const QString& motivo)
{
    if (profundidad_ == 0)
        return;
    if (!anulada_)
        motivo_anulacion_ = motivo;
    anulada_ = true;
}

void DBConn::rollback()
{
    if (profundidad_ == 0)
        return;
    if (profundidad_ > 1) {
        --profundidad_;
        anulada_ = true;
        return;
    }
    termino_transaccion(SQL_ROLLBACK);
}

void DBConn::deshago_desde(int nivel, const QString& motivo)
{
    if (profundidad_ <= nivel) {
        anulo(motivo);
        return;
    }
    if (nivel <= 0) {
        // the engine may refuse the end too (a lost connection): the
        // connection is out of the transaction all the same
        try {
            termino_transaccion(SQL_ROLLBACK);
        } catch (const EDatabaseError&) {
        }
        return;
    }
    profundidad_ = nivel;
    anulo(motivo);
}

TTransaccion::TTransaccion(DBConn* db) : db_(db)
{
    db_->begin();
}

TTransaccion::~TTransaccion()
{
    if (!cerrada_) {
        try {
            db_->rollback();
        } catch (...) {
        }
    }
}

void TTransaccion::commit()
{
    cerrada_ = true;
    db_->commit();
}

QString alias_como_archivo()
{
    QString alias = g::base_datos ? g::base_datos->Alias.trimmed().toUpper() : QString();
    for (QChar& c : alias)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    if (alias.isEmpty())
        alias = QStringLiteral("SIN_ALIAS");
    return alias.left(100);
}

QString texto_almacenable(const QString& texto)
{
    qsizetype i = 0;
    const qsizetype n = texto.size();
    // most texts hold none: they are returned without a copy
    for (; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c.isNull() || c.isSurrogate())
            break;
    }
    if (i == n)
        return texto;
    QString r;
    r.reserve(n);
    r.append(QStringView(texto).left(i));
    for (; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c.isNull())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && texto.at(i + 1).isLowSurrogate()) {
            r.append(c);
            r.append(texto.at(++i));
            continue;
        }
        if (c.isSurrogate())
            continue;
        r.append(c);
    }
    return r;
}

QString texto_sql(const QString& texto, bool sin_comillas, bool recortar)
{
    QString t = texto_almacenable(texto);
    t.remove(QLatin1Char('`'));
    t.remove(QLatin1Char('\''));
    if (sin_comillas)
        t.replace(QLatin1Char('"'), QLatin1Char(' '));
    if (recortar) {
        qsizetype i = 0, j = t.size();
        while (i < j && t.at(i).unicode() <= 32) ++i;
        while (j > i && t.at(j - 1).unicode() <= 32) --j;
        if (j > i)
            t = t.mid(i, j - i);
    }
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString espacios_a_ceros_sql(const QString& texto)
{
    return espacios_a_ceros(texto);
}

} // namespace korvanda
