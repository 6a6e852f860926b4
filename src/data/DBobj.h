#pragma once
// The program's one database connection and the record of its parameters,
// over unixODBC's raw API (SQLSTATE, SQLDataSources and exact NULLs are needed);
// a data source whose driver is SQLite is opened through sqlite3 itself
// (MotorSqlite), with the same interface and behaviour.

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>
#include <sql.h>
#include <sqlext.h>

namespace korvanda {

class TQndQuery;
class MotorSqlite;
struct DescripcionResultado;

// Access layer of a connection. Every layer that opens something opens the
// ODBC data source named by the alias; the last four never open anything.
enum class TDBAccess { BDAdo, BDSqlConn, BDFireDac, BDParadox, BDBDE, BDUnDefined, BdWebData };

struct TDBParameters {
    QString Alias;
    QString Username;
    QString Password;
    TDBAccess Tipo = TDBAccess::BDAdo;
    QString Server;
    QString Path;
    bool UniDirectional = true;
};

// A statement or connection failure, with the driver's own message.
class EDatabaseError : public std::runtime_error {
public:
    EDatabaseError(const QString& mensaje, const QString& sqlstate = {}, int nativo = 0);
    QString Message;
    QString SqlState;
    int CodigoNativo = 0;
    // A unique or primary key refused the row: SQLSTATE class 23, or SQLite's
    // generic HY000 with its constraint code 19.
    bool es_clave_duplicada() const;
    // One of the database's own rules refused the change (a document that owes
    // or holds a customs number deleted, moved or changed in what identifies
    // it): the message names the document and what to do, for the user as it
    // stands. SQLSTATE SQLSTATE_REGLA on either engine.
    bool es_regla_de_datos() const;
};

// The SQLSTATE of a refusal by one of the database's rules: PostgreSQL's
// triggers raise it, and SQLite's raise through the function
// FUNCION_RECHAZO, which the program gives every SQLite connection.
inline constexpr char SQLSTATE_REGLA[] = "KV001";
inline constexpr char FUNCION_RECHAZO[] = "korvanda_rechazo";

class DBConn {
public:
    DBConn();
    ~DBConn();
    DBConn(const DBConn&) = delete;
    DBConn& operator=(const DBConn&) = delete;

    // False (never an exception) when the connection could not be opened;
    // UltimoError then says why.
    bool Connect(TDBParameters& Parameters, const QString& dbName = {});
    // Frees the statements of every query object on the connection first.
    void Disconnect();
    bool conectado() const { return dbc_ != SQL_NULL_HDBC || sqlite_; }
    // The server ended the connection (it stopped, or ended this station's
    // session): every statement will fail until the program connects again.
    bool perdida() const;

    QString Usuario;
    QString Password;
    QString Alias;
    QString TipoMotor;
    TDBAccess tipo = TDBAccess::BDFireDac;
    bool UniDirectional = true;
    // why the last Connect failed (the driver's message)
    QString UltimoError;
    // Set by the start that built this database whole on this connection, in
    // its final shape: every table and column the classes look for at their
    // creation is there already.
    bool esquema_final = false;
    QString _usuario() const { return Usuario; }

    // A record saved as several statements is saved in one transaction.
    // Calls nest: only the outermost begin and commit reach the database, and a
    // rollback at any depth undoes the whole transaction.
    void begin();
    void commit();
    void rollback();
    bool en_transaccion() const { return profundidad_ > 0; }
    // How many begins are open (0 outside a transaction).
    int nivel_transaccion() const { return profundidad_; }
    // Undoes what was begun above `nivel` and left open by an operation that
    // failed half-way (no transaction object of its own to end it): rolled
    // back whole when `nivel` is 0; otherwise the transaction begun further
    // out is voided with `motivo` (anulo), so it fails whole as well.
    void deshago_desde(int nivel, const QString& motivo);
    // A failure that a nested step caught and reported inside the transaction
    // (a save guard's): the transaction may no longer be committed, so the
    // operation that opened it fails whole. PostgreSQL refuses the rest of a
    // transaction after a failed statement; SQLite would go on and commit what
    // came before and after it. `motivo` says what failed; the commit that
    // refuses names the first one.
    void anulo(const QString& motivo);
    // Raises once the open transaction is voided (anulo, or a rollback inside
    // it): its later statements are refused, on both engines, with the reason,
    // so the operation ends at the first one instead of at its commit.
    void compruebo_vigente() const;

    // The writes held back by a batch (TLoteEscrituras), joined into the text
    // of one round trip, which the next statement sent on this connection
    // carries before its own; empty when none is held. `escritas`: the same
    // writes as the program wrote them, for an error to name.
    QString tomo_diferidas(QStringList* escritas = nullptr);
    // Sends the held writes on their own (at the end of their batch, or
    // before a count); a commit sends them with its own COMMIT.
    void envio_diferidas();
    // A text carrying held writes (`lote`) failed on `st`: its error raised,
    // naming them, `st` freed and the transaction voided, since the writes
    // went with it and must not be taken as done.
    [[noreturn]] void fallo_lote(SQLHSTMT st, const QStringList& lote);

    // The reads of one record, its row and its lists, from one state of the
    // database (TLecturaUnica). On SQLite they run in one read transaction:
    // the log's read lock is taken once for all of them instead of once per
    // statement (about as long as reading a short row), and no save of
    // another station falls between the row and its lists. A begin ends it
    // first: a save is never made inside it. On a server each statement
    // still reads on its own, as a transaction would cost two round trips.
    // False when none was opened (inside a transaction on SQLite; on a
    // server, fewer than two statements announced). `lecturas`: the statements that come next, in their order, each as its
    // lines (the record's row, then its lists). On PostgreSQL they go in one
    // round trip when the first is opened, and each is answered from it
    // when it comes (tomo_anunciada); the server still reads each on its own.
    // A statement opened out of their order ends them: from there on each
    // runs by itself. True then too: they are dropped at the close.
    bool abro_lectura(const QList<QStringList>& lecturas = {});
    void cierro_lectura();

    // The text that runs `sql` on PostgreSQL. The program writes its values
    // into its statements, so each is new to the server, which parses and
    // plans it again: a waybill's UPDATE of forty columns, or the INSERT that
    // takes a new key, costs the server three times what running it does.
    // From the second time a statement of the same shape comes (its literals
    // taken out, as on SQLite), it is prepared on this connection with a
    // parameter for each literal, typed as the literal would be (a whole
    // number integer or bigint, a decimal numeric, a quoted text unknown:
    // inferred where it is used), and run as an EXECUTE with the literals as
    // they were written: the same values, read as the same types. A shape
    // the server does not prepare is sent as it stands from then on. Else
    // `sql` itself.
    // `preparada`: the name of the statement run, empty when none.
    QString en_servidor(const QString& sql, QString* preparada = nullptr);
    // The columns of a prepared statement's result, as they were described
    // at its first run (null until then): the same on every run, since the
    // server refuses to run it when they change.
    std::shared_ptr<const DescripcionResultado> descripcion_de(const QString& preparada) const
    {
        return descripciones_.value(preparada);
    }
    void guardo_descripcion(const QString& preparada, std::shared_ptr<const DescripcionResultado> d)
    {
        descripciones_.insert(preparada, std::move(d));
    }
    // After a statement failed with `sqlstate`: true when the failure may be
    // a prepared statement's gone or stale (its table changed under a
    // SELECT *), and the connection's were dropped, to be prepared anew; the
    // statement is then to be sent again as it was written.
    bool olvido_preparadas(const QString& sqlstate);

    // The ODBC connection; null on an SQLite data source, which is opened
    // through sqlite3 itself (sqlite()).
    SQLHDBC handle() const { return dbc_; }
    MotorSqlite* sqlite() const { return sqlite_.get(); }
    // The driver reads unbound columns in any order after bound ones.
    bool lee_columnas_en_cualquier_orden() const { return getdata_libre_; }

private:
    friend class TQndQuery;
    friend class TLoteEscrituras;
    // True when `sql` is held back for the batch instead of being sent now.
    bool difiero(const QString& sql);
    // The statement of the announced reads whose text is `texto`, if it is
    // the next: `st` on its result (lent until devuelvo_anunciada) and
    // `preparada` the name of the prepared statement it ran as. False when
    // it is not, and what was announced is dropped.
    bool tomo_anunciada(const QString& texto, SQLHSTMT& st, QString& preparada);
    void devuelvo_anunciada(SQLHSTMT st);
    void olvido_anunciadas();
    void alta_consulta(TQndQuery* q);
    void baja_consulta(TQndQuery* q);
    bool conecto(const QString& cadena);
    bool conecto_sqlite(const QString& archivo, const QString& alias);
    void termino_transaccion(SQLSMALLINT como);
    EDatabaseError error_anulada() const;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::unique_ptr<MotorSqlite> sqlite_;
    int profundidad_ = 0;
    // a read transaction open for one record's reads (abro_lectura)
    bool leyendo_ = false;
    bool anulada_ = false;
    QString motivo_anulacion_;
    bool getdata_libre_ = false;
    std::vector<TQndQuery*> consultas_;
    // the key sequences known to exist on this connection's database
    QSet<QString> secuencias_;
    // open batches (TLoteEscrituras) and the writes they hold
    int lotes_ = 0;
    QStringList diferidas_;
    // the shapes of statement seen on a server connection (en_servidor)
    struct Preparada {
        int vista = 0;
        QString nombre; // once prepared
        bool rehusada = false;
    };
    QHash<QString, Preparada> preparadas_;
    QHash<QString, std::shared_ptr<const DescripcionResultado>> descripciones_;
    int ultima_preparada_ = 0;
    // the reads announced (abro_lectura), as sent, the prepared statement of
    // each, the next one to be asked for, and the statement their results
    // are on (while lent to a query, it is that query's to give back)
    QStringList anunciadas_;
    QStringList preparadas_anunciadas_;
    qsizetype siguiente_anunciada_ = 0;
    SQLHSTMT lecturas_ = SQL_NULL_HSTMT;
    bool lecturas_prestadas_ = false;
};

// A batch of a save's writes on a server reached over the network: while one
// is open inside a transaction, an INSERT, UPDATE or DELETE that gives no rows
// is held, and sent in one round trip with the next statement sent (or at
// the commit of the transaction it was made in, an inner one included), not
// in one round trip each: a new waybill with its lines is three round trips,
// not sixteen. A held write that fails fails the statement it went with, or
// that commit, and voids the transaction (its commit is refused), as a
// failure of its own would have: the record whose save made it is the one
// that fails, even inside a command over many records. Only for a run of statements with
// nothing but the database's work between them (a record's save): nothing
// outside the database must happen while a write is held. On SQLite (no
// round trips) nothing is held.
class TLoteEscrituras {
public:
    explicit TLoteEscrituras(DBConn* db);
    ~TLoteEscrituras();
    TLoteEscrituras(const TLoteEscrituras&) = delete;
    TLoteEscrituras& operator=(const TLoteEscrituras&) = delete;
private:
    DBConn* db_;
    int excepciones_;
};

// The reads of one record from one state of the database, for the scope of
// the object (DBConn::abro_lectura).
class TLecturaUnica {
public:
    explicit TLecturaUnica(DBConn* db, const QList<QStringList>& lecturas = {})
        : db_(db && db->abro_lectura(lecturas) ? db : nullptr)
    {
    }
    ~TLecturaUnica()
    {
        if (db_)
            db_->cierro_lectura();
    }
    TLecturaUnica(const TLecturaUnica&) = delete;
    TLecturaUnica& operator=(const TLecturaUnica&) = delete;

private:
    DBConn* db_;
};

// Begins a transaction on construction and rolls it back on destruction unless
// commit() was called, so an exception half-way through a save undoes it.
class TTransaccion {
public:
    explicit TTransaccion(DBConn* db);
    ~TTransaccion();
    void commit();
private:
    DBConn* db_;
    bool cerrada_ = false;
};

// The shared ODBC environment handle (ODBC 3).
SQLHENV entorno_odbc();
// Text of the diagnostic records of a handle, and the first SQLSTATE and native code.
EDatabaseError error_odbc(SQLSMALLINT tipo_handle, SQLHANDLE h, const QString& contexto = {});

// Driver description of a registered data source ("" when not registered).
QString descripcion_origen(const QString& alias);
// SQL dialect of a data source, from its driver description.
QString motor_de_origen(const QString& alias);
QString dialecto_de_descripcion(const QString& descripcion);

QString texto_sql(const QString& texto, bool sin_comillas, bool recortar);

// The text without the characters no engine can store in a text column: NUL
// (PostgreSQL refuses it, SQLite ends the statement there) and halves of
// characters (an unpaired surrogate has no UTF-8 form). Every literal
// builder passes its text through here, so no statement is ever cut.
QString texto_almacenable(const QString& texto);
QString espacios_a_ceros_sql(const QString& texto);

// UTF-16 <-> SQLWCHAR (2 bytes on unixODBC)
std::u16string a_sqlw(const QString& s);

namespace g {
extern DBConn* base_datos;
extern TDBParameters parametros_bd;
}

// The alias of the database the program works on, as the name of the files a
// station keeps for each database: upper case, every character but ASCII
// letters, digits, "_" and "-" made "_", at most 100 characters;
// "SIN_ALIAS" when there is none. Two aliases that differ only in case or
// in such characters share their files.
QString alias_como_archivo();

} // namespace korvanda
