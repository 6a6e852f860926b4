#pragma once
// Test fixtures: each database test gets its own database (a SQLite file, or
// a PostgreSQL database on the server the test script started) behind its own
// ODBC data source in a private odbc.ini.

#include "DBobj.h"
#include "QndQuery.h"
#include "cou_adeudos.h"

#include <gtest/gtest.h>
#include <QString>
#include <memory>
#include <ostream>

// A failed comparison of texts shows the texts, not their bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace korvanda::prueba {

// How long a test waits at most for what it needs (a window shown or made
// active, a request at the server, a row): only a bound that ends a test whose
// fault never lets it come, never a measure of speed.
inline constexpr int kEsperaMaxima = 60000;

enum class Motor { SQLite, PostgreSQL };

std::vector<Motor> motores();
std::string nombre_motor(const ::testing::TestParamInfo<Motor>& info);
bool hay_postgresql();

// Folder private to this test process.
QString carpeta_prueba();
// A new empty folder in it, named by the prefix and a number of its own.
QString carpeta_vacia(const QString& prefijo);
// Registers a data source in the private odbc.ini: key=value lines of its section.
void registro_origen(const QString& nombre, const QStringList& lineas);
// A new empty database of the engine, registered under a new alias.
QString creo_base(Motor motor);
// The database dropped (PostgreSQL's; a SQLite file stays in the test's
// folder) and its data source taken out of odbc.ini.
void borro_base(Motor motor, const QString& alias);

class BaseDePrueba : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override;
    void TearDown() override;
    Motor motor() const { return GetParam(); }
    bool es_postgres() const { return GetParam() == Motor::PostgreSQL; }
    // Runs one statement; raises on failure.
    void ejecuto(const QString& sql);
    // Runs `sql` as customs' answer for document `documento` of kind `tipo`
    // is stored (TEscrituraDna, in a transaction of its own): the state a
    // program of before the rules, or an answer, leaves; raises on failure.
    void ejecuto_como_respuesta(TTipoAdeudo tipo, int documento, const QString& sql);
    // First column of the first row, as text ("" when no row).
    QString valor(const QString& sql);
    int entero(const QString& sql) { return valor(sql).toInt(); }
    // The fault a test injects: from now on the engine refuses every
    // `evento` ("update" or "delete") of a row of `tabla` that matches
    // `condicion` (written over "old." or, for an update, "new."), with the
    // error "fila bloqueada". The trigger is named rechazo_<tabla>_<evento>.
    void rechazo_en(const QString& tabla, const QString& evento, const QString& condicion);
    // Takes away the trigger of rechazo_en, so the same save goes through.
    void quito_rechazo(const QString& tabla, const QString& evento);
    // What document `documento` of kind `tipo` owes: the number `numero`
    // ("" respuesta pendiente) of transaction `transaccion`.
    static TAdeudo adeudo(TTipoAdeudo tipo, int documento, const QString& transaccion, const QString& numero,
                          const QString& referencia, int orden = 0);
    // Records that document `documento` of kind `tipo` owes the number
    // `numero` ("" respuesta pendiente) of transaction `transaccion`, as a
    // send would have left it; fails the test when it cannot.
    static void debe(TTipoAdeudo tipo, int documento, const QString& transaccion, const QString& numero,
                     const QString& referencia, int orden = 0);
    // The refusal of the database's rules that statement `sql` meets, as the
    // user reads it, on `conexion` (this test's by default); "" when it went
    // through. Any other failure fails the test.
    QString rechazo(const QString& sql, DBConn* conexion = nullptr);
    // Empties the waybills (and what they owe) between the cases of a
    // test, past the database's rules that otherwise keep a numbered one.
    void vacio_guias();
    // Drops and reconnects: a fresh connection on the same database.
    std::unique_ptr<DBConn> otra_conexion();
    // Another station's statements ("; " between them), each run on a
    // connection of its own to the same database; raises on failure.
    void otro_puesto(const QString& sql);
    // Each "columna=valor" of `columnas` is what the row of `tabla` where
    // `donde` holds (trimmed).
    void compruebo_columnas(const QString& tabla, const QString& donde, const QStringList& columnas);

    QString alias;
    std::unique_ptr<DBConn> db;
};

#define KORVANDA_MOTORES(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Motores, Suite, ::testing::ValuesIn(::korvanda::prueba::motores()),            \
                             ::korvanda::prueba::nombre_motor)

} // namespace korvanda::prueba
