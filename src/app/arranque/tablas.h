#pragma once
// The start form and the database schema: the base tables of a new office,
// the numbered schema steps 14 to 45, the script of a new office's database in
// its final shape written from them, and the creation of the global objects.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

namespace korvanda {

class DBConn;
class TQndQuery;

// Version 13 is the base schema; the numbered steps lead to version 45.
constexpr int version_base = 13;
constexpr int version_ultima = 45;

// The base tables at version 13 with the reference rows of a new office
// (CONFIG01 holding version 13). Only missing tables are created, and only the
// tables created here receive rows, so it never touches an office's data.
void creo_tablas_base(DBConn* db);

// What a new office gets in one start: the base tables, then every numbered
// step up to version 45, without any message. On a database that already has
// its schema version it runs the missing steps only.
void preparo_base_nueva(DBConn* db);

// The SQL script of a new office's SQLite database in its final shape, as a
// first start by the steps leaves it (tables with every column, their rows,
// indexes), compiled in by the build; empty in a program built without it.
QByteArray guion_base_nueva();
// The tables whose rows the script leaves out: they come from the machine's
// country list, and a first start adds them as it always did.
QStringList tablas_con_filas_de_la_maquina();

// The statements of step n (14..45), each tried on its own; a failing one is
// logged with its SQL and skipped. The version is not written here.
void corro_paso(int n, TQndQuery* q);
// "update CONFIG01 set ult_act=" n, "where 1=1"; a failure raises.
void grabo_version(TQndQuery* q, int n);

// The alias of the command line: "DBKORVANDA", or the second field of the last
// parameter whose first field, upper-cased and split at "=", is "/ALIAS".
QString doy_alias(const QStringList& parametros);

// The invisible start form (caption "tablas"): opens the database, applies at
// most one schema step and creates the global objects.
class Tt {
public:
    // parametros: the command line without the program's name
    explicit Tt(const QStringList& parametros);
    ~Tt();
    Tt(const Tt&) = delete;
    Tt& operator=(const Tt&) = delete;

    // The start-up work; its result is the process's exit code (0 to go on):
    // 1 the database could not be opened, 2 its schema version could not be
    // read or written, 3 a global object could not be created, 4 the
    // database takes only a newer version of the program
    // (rechazo_version_programa).
    int FormCreate();

    int doy_ult_act();
    void grabo_ult_act(int n);

    void actualizacion_14();
    void actualizacion_15();
    void actualizacion_16();
    void actualizacion_17();
    void actualizacion_18();
    void actualizacion_19();
    void actualizacion_20();
    void actualizacion_21();
    void actualizacion_22();
    void actualizacion_23();
    void actualizacion_24();
    void actualizacion_25();
    void actualizacion_26();
    void actualizacion_27();
    void actualizacion_28();
    void actualizacion_29();
    void actualizacion_30();
    void actualizacion_31();
    void actualizacion_32();
    void actualizacion_33();
    void actualizacion_34();
    void actualizacion_35();
    void actualizacion_36();
    void actualizacion_37();
    void actualizacion_38();
    void actualizacion_39();
    void actualizacion_40();
    void actualizacion_41();
    void actualizacion_42();
    void actualizacion_43();
    void actualizacion_44();
    void actualizacion_45();

    std::unique_ptr<TQndQuery> Cons_Act;
    // A new office's SQLite database is built by its script when the program
    // has it; with this set, by the base tables and the steps, as on any
    // other engine (what the script is written from).
    bool pasos_en_base_nueva = false;

    // what the last FormCreate did, for the caller and for tests
    QString alias() const { return alias_; }
    int paso_aplicado() const { return paso_aplicado_; }
    bool base_nueva() const { return base_nueva_; }
    bool terminacion_pedida() const { return terminacion_pedida_; }

private:
    void aplico_paso(int n);
    QStringList parametros_;
    QString alias_;
    std::unique_ptr<DBConn> conexion_;
    int paso_aplicado_ = 0;
    bool base_nueva_ = false;
    bool terminacion_pedida_ = false;
};

// Creates the global objects once, after the connection is open and after the
// schema step of the start, in the order the program relies on (the
// constructors that create or upgrade tables run in this order). Raises what a
// constructor raises.
void creo_objetos_globales();
// Destroys them again, newest first, and leaves every global empty; the
// program never calls it (its objects live until the process ends), a test
// does at its end so that the next test starts without them.
void destruyo_objetos_globales();

namespace g {
// Set by no operation; read by the simplified declarations' "Modificar".
extern QDateTime hora_ds;
}

} // namespace korvanda
