#include "MotorSqlite.h"

#include "DBobj.h"
#include "QndQuery.h"

#include <QFileInfo>
#include <odbcinst.h>
#include <sqlite3.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string_view>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace korvanda {

namespace {

std::mutex g_bases_mutex;
QStringList g_bases; // one entry per open connection


QString valor_origen(const QString& alias, const char* clave)
{
    char buffer[4096] = {};
    const QByteArray seccion = alias.toLocal8Bit();
    const int n = SQLGetPrivateProfileString(seccion.constData(), clave, "", buffer, int(sizeof buffer), "ODBC.INI");
    if (n <= 0)
        return {};
    return QString::fromLocal8Bit(buffer, qMin(n, int(sizeof buffer) - 1)).trimmed();
}

// An open cache of prepared statements is emptied when it grows past this:
// the program builds its SQL as literal text, so most texts never come back.
constexpr qsizetype tope_cache = 200;

} // namespace

OrigenSqlite lee_origen_sqlite(const QString& alias)
{
    OrigenSqlite o;
    o.archivo = valor_origen(alias, "Database");
    bool ok = false;
    const int espera = valor_origen(alias, "Timeout").toInt(&ok);
    if (ok && espera >= 0)
        o.espera_ms = espera;
    const QString no_crear = valor_origen(alias, "NoCreat");
    o.crear = !(no_crear == QLatin1String("1") || no_crear.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
                || no_crear.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    return o;
}

// Another connection (another station) is writing: this one waits for it in
// steps of a millisecond, up to the data source's time-out. The library's own
// wait sleeps in steps that grow to 100 ms, and the lock comes free in the
// meantime with every waiting station asleep: four stations saving at once
// then saved less than one alone. Shorter steps are no better: each look at
// the lock slows down the station holding it (with steps of a tenth of a
// millisecond four stations saved 15% less than one).
int MotorSqlite::espero_escritor(void* motor, int veces)
{
    auto* m = static_cast<MotorSqlite*>(motor);
    if (m->espera_ms_ <= 0)
        return 0;
    const auto ahora = std::chrono::steady_clock::now();
    if (veces == 0)
        m->esperando_desde_ = ahora;
    else if (ahora - m->esperando_desde_ >= std::chrono::milliseconds(m->espera_ms_))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// After a commit, once the write-ahead log holds this many pages, it is
// copied into the database and started again from its beginning.
constexpr int paginas_registro = 1000;

// The library's own check after a commit copies what it can of the log into
// the database but never waits for a reader, so while other stations keep
// reading and writing the log is never started again: it grew without end
// (175 MB for 2.6 MB of data after four stations saved 4,000 waybills), and
// every commit and every page read went through it. This one waits for the
// readers of the moment (they are short) so that the next writer starts the
// log from its beginning. The save is already stored: a reader that does not
// let go within a tenth of a second (a list being read in this same program)
// leaves the log as it is, and a later commit tries again.
int MotorSqlite::vacio_registro(void* motor, sqlite3* db, const char* base, int paginas)
{
    if (paginas < paginas_registro)
        return SQLITE_OK;
    auto* m = static_cast<MotorSqlite*>(motor);
    const int espera = m->espera_ms_;
    m->espera_ms_ = std::min(espera, 100);
    sqlite3_wal_checkpoint_v2(db, base, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    m->espera_ms_ = espera;
    return SQLITE_OK;
}

namespace {
// Every write to a table with rules runs in a statement journal the library
// allocates at the statement's first page and frees at its end (64 KiB at a
// time). The C library gave that top of its heap back to the system at each
// free and asked for it again at the next statement, a round of system calls
// and page faults at every INSERT and UPDATE of a save (about a twentieth of
// a new waybill's time). The heap keeps what a process has used, up to a bound.
void conservo_memoria_del_motor()
{
#ifdef __GLIBC__
    static std::once_flag una_vez;
    std::call_once(una_vez, [] {
        mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
        // fixing one bound ends the library's own growth of the other: a
        // block this large or more is still given back as soon as it is freed
        mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
    });
#endif
}
} // namespace

std::unique_ptr<MotorSqlite> MotorSqlite::abro(const OrigenSqlite& origen)
{
    conservo_memoria_del_motor();
    if (origen.archivo.isEmpty())
        throw EDatabaseError(QStringLiteral("El origen de datos no indica la base de datos (Database)"));
    const QFileInfo info(origen.archivo);
    if (!origen.crear && !info.isFile())
        throw EDatabaseError(QStringLiteral("No se encuentra la base de datos: ") + origen.archivo);
    std::unique_ptr<MotorSqlite> m(new MotorSqlite);
    const QByteArray ruta = origen.archivo.toUtf8();
    // a connection is only ever used by one thread at a time: sqlite3 need
    // not lock it at every call (other connections may live in other threads)
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (origen.crear ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(ruta.constData(), &m->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString texto = m->db_ ? QString::fromUtf8(sqlite3_errmsg(m->db_)) : QStringLiteral("sin memoria");
        throw EDatabaseError(QStringLiteral("No se pudo abrir la base de datos %1: %2").arg(origen.archivo, texto),
                             QStringLiteral("HY000"), rc);
    }
    sqlite3_extended_result_codes(m->db_, 1);
    doy_funciones(m->db_);
    if (const char* nombre = sqlite3_db_filename(m->db_, "main"); nombre && *nombre) {
        m->archivo_ = QString::fromUtf8(nombre);
        const std::lock_guard<std::mutex> cerrado(g_bases_mutex);
        g_bases << m->archivo_;
    }
    m->espera_ms_ = origen.espera_ms;
    sqlite3_busy_handler(m->db_, &MotorSqlite::espero_escritor, m.get());
    sqlite3_wal_hook(m->db_, &MotorSqlite::vacio_registro, m.get());
    // A file that is not a database opens and fails at its first reading:
    // read it now, so a broken file is refused at start-up.
    try {
        m->ejecuto(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(QStringLiteral("No se pudo abrir la base de datos %1: %2").arg(origen.archivo, e.Message),
                             e.SqlState, e.CodigoNativo);
    }
    // Write-ahead log: a reader (another window, another office program on
    // the same file) reads the last committed state while a save is being
    // written, instead of waiting for it or making it wait. The mode is kept
    // in the file, so it is asked for only while the file is not in it yet;
    // a read-only file, or one another connection holds, stays as it is.
    sqlite3_stmt* st = nullptr;
    bool en_wal = false;
    if (sqlite3_prepare_v2(m->db_, "pragma journal_mode", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        en_wal = sqlite3_strnicmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal", 4) == 0;
    sqlite3_finalize(st);
    if (!en_wal && !sqlite3_db_readonly(m->db_, "main"))
        sqlite3_exec(m->db_, "pragma journal_mode=wal", nullptr, nullptr, nullptr);
    return m;
}

QStringList MotorSqlite::bases_abiertas()
{
    const std::lock_guard<std::mutex> cerrado(g_bases_mutex);
    return g_bases;
}

MotorSqlite::~MotorSqlite()
{
    if (!archivo_.isEmpty()) {
        const std::lock_guard<std::mutex> cerrado(g_bases_mutex);
        g_bases.removeOne(archivo_);
    }
    for (sqlite3_stmt* st : std::as_const(cache_))
        sqlite3_finalize(st);
    cache_.clear();
    descripciones_.clear();
    if (db_) {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
}

namespace {
std::mutex g_al_abrir_mutex;
QStringList g_al_abrir;
} // namespace

void MotorSqlite::fijo_sentencias_al_abrir(const QStringList& sentencias)
{
    const std::lock_guard<std::mutex> cerrado(g_al_abrir_mutex);
    g_al_abrir = sentencias;
}

void MotorSqlite::doy_funciones(sqlite3* db)
{
    // the rules kept by the database's triggers refuse through this function,
    // with a message they compose (SQLite's own RAISE takes only fixed text)
    sqlite3_create_function(db, FUNCION_RECHAZO, 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, &MotorSqlite::rechazo,
                            nullptr, nullptr);
    QStringList sentencias;
    {
        const std::lock_guard<std::mutex> cerrado(g_al_abrir_mutex);
        sentencias = g_al_abrir;
    }
    for (const QString& sql : std::as_const(sentencias))
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void MotorSqlite::rechazo(sqlite3_context* contexto, int, sqlite3_value** valores)
{
    const auto* texto = reinterpret_cast<const char*>(sqlite3_value_text(valores[0]));
    sqlite3_result_error(contexto, texto ? texto : TEXTO_REGLA_FIJA, -1);
    // after the text: setting the text would reset the code
    sqlite3_result_error_code(contexto, SQLITE_CONSTRAINT_FUNCTION);
}

EDatabaseError MotorSqlite::error(const QString& contexto) const
{
    const int extendido = sqlite3_extended_errcode(db_);
    QString texto = QString::fromUtf8(sqlite3_errmsg(db_));
    if (texto.isEmpty())
        texto = contexto.isEmpty() ? QStringLiteral("Error de base de datos") : contexto;
    // A refused key keeps the code the program knows a duplicate by; any
    // other failure (a NOT NULL, a CHECK) carries its own extended code.
    if (extendido == SQLITE_CONSTRAINT_PRIMARYKEY || extendido == SQLITE_CONSTRAINT_UNIQUE)
        return EDatabaseError(texto, QStringLiteral("23000"), SQLITE_CONSTRAINT);
    // a rule's refusal: composed by the program's function, or the fixed text
    // of the rule in the file where the connection lacks the program's own
    if (extendido == SQLITE_CONSTRAINT_FUNCTION ||
        (extendido == SQLITE_CONSTRAINT_TRIGGER && texto.startsWith(QLatin1String(TEXTO_REGLA_FIJA))))
        return EDatabaseError(texto, QLatin1String(SQLSTATE_REGLA), extendido);
    return EDatabaseError(texto, QStringLiteral("HY000"), extendido);
}

sqlite3_stmt* MotorSqlite::preparo(const QString& sql, QByteArray* resto)
{
    // only a text of one statement is ever kept: nothing follows it
    // lent out while in use: a second user of the same text prepares its own
    if (sqlite3_stmt* st = cache_.take(sql)) {
        if (resto)
            resto->clear();
        return st;
    }
    const QByteArray texto = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* cola = nullptr;
    const int rc = sqlite3_prepare_v3(db_, texto.constData(), int(texto.size()), SQLITE_PREPARE_PERSISTENT, &st, &cola);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        throw error(QStringLiteral("Error al ejecutar la consulta"));
    }
    if (resto)
        *resto = cola ? QByteArray(cola, texto.constData() + texto.size() - cola) : QByteArray();
    return st;
}

namespace {

// Names are mostly ASCII: those are told by a table, inline, without the
// Unicode tables (a statement's text is scanned a character at a time).
// `suelto`: a character the splitter only copies (a blank, a comma, an
// operator), told apart before any other question.
enum : unsigned char { letra = 1, de_nombre = 2, suelto = 4 };
constexpr std::array<unsigned char, 128> clases_ascii = [] {
    std::array<unsigned char, 128> t{};
    for (int u = 0; u < 128; ++u) {
        const bool l = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
        const bool cifra = u >= '0' && u <= '9';
        const bool marca = std::string_view("'\"`[-/?:@$;().").find(char(u)) != std::string_view::npos;
        t[u] = (l ? letra : 0) | (l || cifra || u == '$' ? de_nombre : 0) | (!l && !cifra && !marca ? suelto : 0);
    }
    return t;
}();

inline bool es_letra(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? (clases_ascii[u] & letra) != 0 : c.isLetter();
}

inline bool es_de_nombre(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? (clases_ascii[u] & de_nombre) != 0 : c.isLetterOrNumber();
}

// What a word at the top level of a statement does to the taking out of its
// values: WHERE starts them in a SELECT; ORDER, GROUP, HAVING, LIMIT, WINDOW
// and RETURNING end them (a position in ORDER BY, a LIMIT, are no values).
// Most words are column names: the length and first letter tell them apart
// before any comparison.
enum class PalabraClave { otra, where, fin };

PalabraClave clave_de(QStringView palabra)
{
    auto es = [&](const char* clave) { return palabra.compare(QLatin1String(clave), Qt::CaseInsensitive) == 0; };
    const char16_t primera = palabra.isEmpty() ? 0 : char16_t(palabra[0].unicode() | 0x20);
    switch (palabra.size()) {
    case 5:
        if (primera == 'w')
            return es("where") ? PalabraClave::where : PalabraClave::otra;
        return (primera == 'o' && es("order")) || (primera == 'g' && es("group")) || (primera == 'l' && es("limit"))
            ? PalabraClave::fin
            : PalabraClave::otra;
    case 6:
        return (primera == 'h' && es("having")) || (primera == 'w' && es("window")) ? PalabraClave::fin : PalabraClave::otra;
    case 9:
        return primera == 'r' && es("returning") ? PalabraClave::fin : PalabraClave::otra;
    default:
        return PalabraClave::otra;
    }
}

// Where `s` closes what opens at `i` with `cierre` (a doubled one is one
// character of it, and sets `doble`); -1 when it does not.
qsizetype cierro(const QString& s, qsizetype i, QChar cierre, bool* doble = nullptr)
{
    for (qsizetype j = i + 1; j < s.size(); ++j)
        if (s[j] == cierre) {
            if (j + 1 < s.size() && s[j + 1] == cierre && cierre != QLatin1Char(']')) {
                ++j;
                if (doble)
                    *doble = true;
                continue;
            }
            return j;
        }
    return -1;
}

template <class T>
bool leo_ascii(QStringView numero, T& v)
{
    char cifras[64];
    if (numero.size() >= qsizetype(sizeof cifras))
        return false;
    for (qsizetype k = 0; k < numero.size(); ++k) {
        // another script's digit is no number here, as it is none to the engine
        if (numero[k].unicode() > 127)
            return false;
        cifras[k] = char(numero[k].unicode());
    }
    const auto r = std::from_chars(cifras, cifras + numero.size(), v);
    return r.ec == std::errc() && r.ptr == cifras + numero.size();
}

} // namespace

bool leo_numero(QStringView numero, qint64& v)
{
    return leo_ascii(numero, v);
}

bool leo_numero(QStringView numero, double& v)
{
    return leo_ascii(numero, v);
}

namespace {

inline bool es_palabra(QStringView palabra, const char* clave)
{
    return palabra.compare(QLatin1String(clave), Qt::CaseInsensitive) == 0;
}

// Whether the statement's first word is SELECT (`consulta`) or one that
// writes rows (INSERT, UPDATE, DELETE, REPLACE); `i` is left where it starts.
// False for any other statement.
bool es_de_filas(const QString& s, qsizetype& i, bool& consulta)
{
    const qsizetype n = s.size();
    while (i < n && s[i].isSpace())
        ++i;
    qsizetype j = i;
    while (j < n && s[j].isLetter())
        ++j;
    const QStringView primera = QStringView(s).mid(i, j - i);
    consulta = es_palabra(primera, "select");
    return consulta || es_palabra(primera, "insert") || es_palabra(primera, "update") || es_palabra(primera, "delete")
        || es_palabra(primera, "replace");
}

// The number written from `i`: where it ends, and whether it is a real (a
// point, an exponent) or a hexadecimal one (never a value); `fin` is -1 when
// a character of a name follows its digits.
struct NumeroEscrito {
    qsizetype fin;
    bool real = false;
    bool hexadecimal = false;
};

inline NumeroEscrito numero_en(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    if (s[i] == QLatin1Char('0') && i + 1 < n && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        qsizetype j = i + 2;
        while (j < n && es_de_nombre(s[j]))
            ++j;
        return {j, false, true};
    }
    NumeroEscrito r{i};
    qsizetype& j = r.fin;
    while (j < n && s[j].isDigit())
        ++j;
    if (j < n && s[j] == QLatin1Char('.')) {
        r.real = true;
        ++j;
        while (j < n && s[j].isDigit())
            ++j;
    }
    if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
        qsizetype k = j + 1;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
            ++k;
        if (k < n && s[k].isDigit()) {
            r.real = true;
            j = k;
            while (j < n && s[j].isDigit())
                ++j;
        }
    }
    if (j < n && es_de_nombre(s[j]))
        j = -1;
    return r;
}

} // namespace

bool TSentenciaConValores::separo(const QString& s)
{
    texto.clear();
    valores.clear();
    huecos.clear();
    literales.clear();
    propios.clear();
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool consulta = false;
    if (!es_de_filas(s, i, consulta))
        return false;
    bool activo = !consulta;
    bool parado = false;
    int profundidad = 0;
    texto.reserve(n);
    // What is not a value nor a comment goes to the text as it stands: it is
    // copied a run at a time, up to what replaces something (`desde` is where
    // the run not yet copied starts).
    qsizetype desde = i;
    auto reemplazo = [&](qsizetype hasta, QChar por) {
        texto += QStringView(s).mid(desde, hasta - desde);
        texto += por;
    };
    auto hueco = [&](qsizetype inicio, qsizetype fin) {
        reemplazo(inicio, QLatin1Char('?'));
        huecos.push_back(texto.size() - 1);
        literales.push_back(QStringView(s).mid(inicio, fin - inicio));
        desde = fin;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.unicode() < 128 && (clases_ascii[c.unicode()] & suelto)) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            bool doble = false;
            const qsizetype fin = cierro(s, i, c, &doble);
            if (fin < 0)
                return false;
            if (activo) {
                const QStringView v = QStringView(s).mid(i + 1, fin - i - 1);
                if (doble) {
                    propios.push_back(v.toString().replace(QLatin1String("''"), QLatin1String("'")));
                    valores.emplace_back(QStringView(propios.back()));
                } else {
                    valores.emplace_back(v);
                }
                hueco(i, fin + 1);
            }
            i = fin + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const qsizetype fin = cierro(s, i, c == QLatin1Char('[') ? QLatin1Char(']') : c);
            if (fin < 0)
                return false;
            i = fin + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            qsizetype fin = s.indexOf(QLatin1Char('\n'), i);
            if (fin < 0)
                fin = n;
            texto += QStringView(s).mid(desde, i - desde);
            i = desde = fin;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype fin = s.indexOf(QLatin1String("*/"), i + 2);
            if (fin < 0)
                return false;
            reemplazo(i, QLatin1Char(' '));
            i = desde = fin + 2;
        } else if (c == QLatin1Char('?') || c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) {
            return false;
        } else if (c == QLatin1Char(';')) {
            for (qsizetype k = i + 1; k < n; ++k)
                if (!s[k].isSpace())
                    return false;
            break;
        } else if (es_letra(c)) {
            qsizetype j = i + 1;
            while (j < n && es_de_nombre(s[j]))
                ++j;
            const QStringView palabra = QStringView(s).mid(i, j - i);
            if (j < n && s[j] == QLatin1Char('\'') && es_palabra(palabra, "x")) {
                // a blob literal stays as it is
                const qsizetype fin = cierro(s, j, QLatin1Char('\''));
                if (fin < 0)
                    return false;
                i = fin + 1;
                continue;
            }
            if (profundidad == 0) {
                const PalabraClave clave = clave_de(palabra);
                if (clave == PalabraClave::fin)
                    parado = true;
                activo = !parado && (activo || clave == PalabraClave::where);
            }
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            const NumeroEscrito escrito = numero_en(s, i);
            const qsizetype j = escrito.fin;
            if (j < 0)
                return false;
            const QStringView numero = QStringView(s).mid(i, j - i);
            if (activo && escrito.real) {
                double v = 0;
                if (leo_numero(numero, v) && std::isfinite(v)) {
                    valores.emplace_back(v);
                    hueco(i, j);
                }
            } else if (activo && !escrito.hexadecimal) {
                qint64 v = 0;
                if (leo_numero(numero, v)) {
                    valores.emplace_back(v);
                    hueco(i, j);
                }
            }
            i = j;
        } else {
            if (c == QLatin1Char('('))
                ++profundidad;
            else if (c == QLatin1Char(')'))
                --profundidad;
            ++i;
        }
    }
    texto += QStringView(s).mid(desde, i - desde);
    return !valores.empty();
}

sqlite3_stmt* MotorSqlite::preparo_con_valores(const QString& sql, QString& clave, QByteArray* resto)
{
    TSentenciaConValores separada;
    if (!separada.separo(sql)) {
        clave = sql;
        return preparo(sql, resto);
    }
    sqlite3_stmt* st = nullptr;
    try {
        st = preparo(separada.texto);
    } catch (const EDatabaseError&) {
        // a value where the engine takes no parameter: the text as it stands
        clave = sql;
        return preparo(sql, resto);
    }
    if (sqlite3_bind_parameter_count(st) != int(separada.valores.size())) {
        devuelvo(separada.texto, st);
        clave = sql;
        return preparo(sql, resto);
    }
    clave = separada.texto;
    if (resto)
        resto->clear();
    for (size_t k = 0; k < separada.valores.size(); ++k)
        std::visit([&](const auto& v) { enlazo(st, int(k) + 1, v); }, separada.valores[k]);
    return st;
}

void enlazo(sqlite3_stmt* st, int posicion, qint64 v)
{
    sqlite3_bind_int64(st, posicion, v);
}

void enlazo(sqlite3_stmt* st, int posicion, double v)
{
    sqlite3_bind_double(st, posicion, v);
}

void enlazo(sqlite3_stmt* st, int posicion, QStringView v)
{
    // '' is an empty text (a null pointer would bind a NULL)
    sqlite3_bind_text16(st, posicion, v.isNull() ? u"" : v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
}

void MotorSqlite::devuelvo(const QString& sql, sqlite3_stmt* st)
{
    if (!st)
        return;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (cache_.size() >= tope_cache) {
        for (sqlite3_stmt* viejo : std::as_const(cache_))
            finalizo(viejo);
        cache_.clear();
    }
    // one look-up: the place is made empty when the text has none
    sqlite3_stmt*& guardada = cache_[sql];
    if (guardada)
        finalizo(st);
    else
        guardada = st;
}

void MotorSqlite::finalizo(sqlite3_stmt* st)
{
    descripciones_.erase(st);
    sqlite3_finalize(st);
}

void MotorSqlite::ejecuto_preparada(sqlite3_stmt* st)
{
    ++sentencias_ejecutadas;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // the error is read before the reset, which would report it again
        EDatabaseError e = error(QStringLiteral("Error al ejecutar la consulta"));
        sqlite3_reset(st);
        throw e;
    }
}

void MotorSqlite::ejecuto(const QString& sql)
{
    QByteArray resto;
    QString clave;
    sqlite3_stmt* st = preparo_con_valores(sql, clave, &resto);
    if (resto.trimmed().isEmpty()) {
        // one statement: it goes back to the cache for the next run of the same text
        try {
            ejecuto_preparada(st);
        } catch (...) {
            devuelvo(clave, st);
            throw;
        }
        devuelvo(clave, st);
        return;
    }
    // several statements in one text run one after another, as sqlite3_exec does
    try {
        ejecuto_preparada(st);
    } catch (...) {
        finalizo(st);
        throw;
    }
    finalizo(st);
    // the rest is walked where it lies: a long script is never copied again
    // after each of its statements
    const char* cola = resto.constData();
    const char* const fin = cola + resto.size();
    while (cola && cola < fin) {
        const char* siguiente = nullptr;
        st = nullptr;
        if (sqlite3_prepare_v2(db_, cola, int(fin - cola), &st, &siguiente) != SQLITE_OK) {
            sqlite3_finalize(st);
            throw error(QStringLiteral("Error al ejecutar la consulta"));
        }
        cola = siguiente;
        if (!st)
            continue; // only blanks or a comment
        try {
            ejecuto_preparada(st);
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
        sqlite3_finalize(st);
    }
}

void MotorSqlite::begin()
{
    // IMMEDIATE takes the write lock at once: a transaction that reads first
    // and writes later can never find another writer in its way half-way
    // through (it waits up to the busy time-out here instead)
    if (sqlite3_exec(db_, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw error(QStringLiteral("No se pudo iniciar la transacción"));
}

bool MotorSqlite::abro_lectura()
{
    // deferred: no lock until the first read, and then only a reader's
    return sqlite3_get_autocommit(db_) && sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void MotorSqlite::cierro_lectura()
{
    // a transaction that only read has nothing to keep: one whose end fails
    // is let go all the same, or the next save would find it still open
    if (!sqlite3_get_autocommit(db_) && sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
}

void MotorSqlite::commit()
{
    if (sqlite3_get_autocommit(db_))
        return;
    ++transacciones_terminadas;
    if (sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
        EDatabaseError e = error(QStringLiteral("No se pudo terminar la transacción"));
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        throw e;
    }
}

void MotorSqlite::rollback()
{
    // some failures (a full disk, an interrupted write) already rolled back
    if (sqlite3_get_autocommit(db_))
        return;
    ++transacciones_terminadas;
    if (sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw error(QStringLiteral("No se pudo terminar la transacción"));
}

// ---------------------------------------------------------------- reading

namespace {

// The column type as the SQLite ODBC driver took it from the declared type.
void tipo_declarado(TField& f, const char* declarado)
{
    f.dinamico = declarado == nullptr || *declarado == '\0';
    f.Size = 0;
    if (f.dinamico) {
        // an expression: each value is read as what it holds
        f.DataType = TFieldType::ftString;
        f.tipo_c = SQL_C_WCHAR;
        f.Size = 65536;
        return;
    }
    const QByteArray t = QByteArray(declarado).toUpper();
    if (t.contains("BIGINT")) {
        f.DataType = TFieldType::ftLargeint;
        f.tipo_c = SQL_C_SBIGINT;
        f.Size = 19;
    } else if (t.contains("SMALLINT") || t.contains("TINYINT") || t == "BIT" || t.startsWith("BOOL")) {
        f.DataType = TFieldType::ftSmallint;
        f.tipo_c = SQL_C_SBIGINT;
        f.Size = 5;
    } else if (t.contains("INT")) {
        f.DataType = TFieldType::ftInteger;
        f.tipo_c = SQL_C_SBIGINT;
        f.Size = 10;
    } else if (t.contains("DOUBLE") || t.contains("FLOAT") || t.contains("REAL") || t.contains("NUMERIC")
               || t.contains("DECIMAL")) {
        f.DataType = TFieldType::ftFloat;
        f.tipo_c = SQL_C_DOUBLE;
        f.Size = 15;
    } else if (t.contains("TIMESTAMP") || t.contains("DATE")) {
        f.DataType = TFieldType::ftDateTime;
        f.tipo_c = SQL_C_TYPE_TIMESTAMP;
        f.Size = 19;
    } else {
        f.DataType = TFieldType::ftString;
        f.tipo_c = SQL_C_WCHAR;
        const qsizetype abre = t.indexOf('(');
        const qsizetype cierra = t.indexOf(')', abre + 1);
        bool ok = false;
        const int largo = abre >= 0 && cierra > abre ? t.mid(abre + 1, cierra - abre - 1).trimmed().toInt(&ok) : 0;
        // a text without a length (TEXT, CLOB) is unbounded, as the ODBC
        // drivers report it: nothing is ever cut to fit it
        f.Size = ok && largo > 0 ? largo : 65536;
    }
}

int digitos(const unsigned char* p, int n, bool& ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// 'yyyy-MM-dd', 'yyyy-MM-dd HH:mm[:ss[.fff]]' (or with a T), as written by
// the program's date literals and by SQLite's date functions.
QDateTime fecha_de_texto(const unsigned char* p, int n)
{
    bool ok = true;
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return {};
    const QDate d(digitos(p, 4, ok), digitos(p + 5, 2, ok), digitos(p + 8, 2, ok));
    if (!ok || !d.isValid())
        return {};
    if (n < 16 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':')
        return QDateTime(d, QTime(0, 0));
    const int h = digitos(p + 11, 2, ok), mi = digitos(p + 14, 2, ok);
    const int s = n >= 19 && p[16] == ':' ? digitos(p + 17, 2, ok) : 0;
    const QTime t(h, mi, s);
    return ok && t.isValid() ? QDateTime(d, t) : QDateTime(d, QTime(0, 0));
}

// A number in a date column is a Julian day, as SQLite's date functions take it.
QDateTime fecha_juliana(double jd)
{
    const double dia = std::floor(jd + 0.5);
    const QDate d = QDate::fromJulianDay(qint64(dia));
    const int ms = int(std::llround((jd + 0.5 - dia) * 86400.0)) * 1000;
    return QDateTime(d, QTime(0, 0).addMSecs(qBound(0, ms, 86399000)));
}

} // namespace

const std::shared_ptr<const DescripcionResultado>& MotorSqlite::descripcion(sqlite3_stmt* st)
{
    const int compilada = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    std::shared_ptr<const DescripcionResultado>& d = descripciones_[st];
    if (d && d->compilada == compilada && int(d->campos.size()) == sqlite3_column_count(st))
        return d;
    auto nueva = std::make_shared<DescripcionResultado>();
    nueva->compilada = compilada;
    const int n = sqlite3_column_count(st);
    nueva->campos.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        TField& f = nueva->campos[size_t(i)];
        f.FieldName = QString::fromUtf8(sqlite3_column_name(st, i));
        tipo_declarado(f, sqlite3_column_decltype(st, i));
        nueva->indice.insert(f.FieldName.toUpper(), i); // a repeated name: the last column wins
    }
    d = std::move(nueva);
    return d;
}

CursorSqlite::CursorSqlite(MotorSqlite* motor, const QString& sql) : motor_(motor)
{
    QByteArray resto;
    st_ = motor_->preparo_con_valores(sql, sql_, &resto);
    // a text with more than its first statement is never kept for a later run
    guardar_ = resto.trimmed().isEmpty();
    ++motor_->sentencias_ejecutadas;
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
        fila_pendiente_ = true;
    } else if (rc == SQLITE_DONE) {
        terminado_ = true;
    } else {
        EDatabaseError e = motor_->error(QStringLiteral("Error al ejecutar la consulta"));
        suelto();
        throw e;
    }
}

CursorSqlite::~CursorSqlite()
{
    suelto();
}

void CursorSqlite::suelto()
{
    if (st_ && guardar_)
        motor_->devuelvo(sql_, st_);
    else if (st_)
        motor_->finalizo(st_);
    st_ = nullptr;
}

void CursorSqlite::describo(std::vector<TField>& campos) const
{
    campos = descripcion()->campos;
}

const std::shared_ptr<const DescripcionResultado>& CursorSqlite::descripcion() const
{
    return motor_->descripcion(st_);
}

bool CursorSqlite::leo(std::vector<TField>& campos)
{
    if (terminado_)
        return false;
    if (fila_pendiente_) {
        fila_pendiente_ = false;
    } else {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_DONE) {
            terminado_ = true;
            return false;
        }
        if (rc != SQLITE_ROW)
            throw motor_->error(QStringLiteral("Error al leer la consulta"));
    }
    for (size_t i = 0; i < campos.size(); ++i) {
        TField& f = campos[i];
        const int c = int(i);
        // the common cases first, with one call less: a declared text gives
        // no pointer only for NULL, a declared integer other than 0 is no NULL
        if (!f.dinamico && f.tipo_c == SQL_C_WCHAR) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
            if (p) {
                f.nulo = false;
                f.texto = QString::fromUtf8(p, sqlite3_column_bytes(st_, c));
                continue;
            }
        } else if (!f.dinamico && f.tipo_c == SQL_C_SBIGINT) {
            const qint64 v = sqlite3_column_int64(st_, c);
            if (v != 0) {
                f.nulo = false;
                f.entero = v;
                continue;
            }
        }
        const int clase = sqlite3_column_type(st_, c);
        if (clase == SQLITE_NULL) {
            f.nulo = true;
            f.entero = 0;
            f.real = 0.0;
            f.fecha = {};
            f.texto.clear();
            continue;
        }
        f.nulo = false;
        if (f.dinamico)
            f.tipo_c = clase == SQLITE_INTEGER ? SQL_C_SBIGINT : clase == SQLITE_FLOAT ? SQL_C_DOUBLE : SQL_C_WCHAR;
        switch (f.tipo_c) {
        case SQL_C_SBIGINT:
            f.entero = sqlite3_column_int64(st_, c);
            break;
        case SQL_C_DOUBLE:
            f.real = sqlite3_column_double(st_, c);
            break;
        case SQL_C_TYPE_TIMESTAMP:
            if (clase == SQLITE_INTEGER || clase == SQLITE_FLOAT) {
                f.fecha = fecha_juliana(sqlite3_column_double(st_, c));
            } else {
                const unsigned char* p = sqlite3_column_text(st_, c);
                f.fecha = fecha_de_texto(p, sqlite3_column_bytes(st_, c));
            }
            break;
        default: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
            f.texto = QString::fromUtf8(p, sqlite3_column_bytes(st_, c));
            break;
        }
        }
    }
    return true;
}

} // namespace korvanda
