// A new office's first start: the SQLite database built from the compiled-in
// script of its final shape holds exactly what a first start by the base
// tables and the numbered steps builds (the steps are what the script is
// written from; the two must never drift apart), and PostgreSQL, which keeps
// the steps, ends with the same tables, columns and rows.

#include "BaseDePrueba.h"
#include "Mensajes.h"
#include "MotorSqlite.h"
#include "Registro.h"
#include "cou_configuracion.h"
#include "tablas.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <sqlite3.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

QString texto(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

QStringList filas_sqlite(sqlite3* db, const QString& sql)
{
    QStringList r;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db);
        return r;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList valores;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                valores << QStringLiteral("NULL");
                break;
            case SQLITE_INTEGER:
                valores << QStringLiteral("i:") + QString::number(sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                // every digit: a real must come back with the very same bits
                valores << QStringLiteral("r:") + QString::number(sqlite3_column_double(st, i), 'g', 17);
                break;
            case SQLITE_BLOB:
                valores << QStringLiteral("b:")
                               + QString::fromLatin1(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                                                sqlite3_column_bytes(st, i))
                                                         .toHex());
                break;
            default:
                valores << QStringLiteral("t:") + texto(st, i);
            }
        }
        r << valores.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return r;
}

// Everything an SQLite database holds, one line each: every table and index
// with its statement, every table's columns with their types, every index's
// columns, and every row of every table in the order it was stored, each
// value with its type.
QStringList contenido_sqlite(const QString& archivo)
{
    QStringList r;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "no se abrio " << archivo.toStdString();
        sqlite3_close(db);
        return r;
    }
    const QString objetos = QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by type, name");
    for (const QString& o : filas_sqlite(db, objetos))
        r << QStringLiteral("objeto ") + o;
    for (const QString& t : filas_sqlite(db, QStringLiteral("select name from sqlite_master where type='table' order by name"))) {
        const QString tabla = t.mid(2);
        for (const QString& c : filas_sqlite(db, QStringLiteral("select * from pragma_table_xinfo('%1')").arg(tabla)))
            r << QStringLiteral("columna ") + tabla + QLatin1Char(' ') + c;
        for (const QString& i : filas_sqlite(db, QStringLiteral("select name, \"unique\", partial from pragma_index_list('%1') order by name").arg(tabla))) {
            r << QStringLiteral("indice ") + tabla + QLatin1Char(' ') + i;
            const QString indice = i.section(QLatin1Char('|'), 0, 0).mid(2);
            for (const QString& c : filas_sqlite(db, QStringLiteral("select * from pragma_index_xinfo('%1')").arg(indice)))
                r << QStringLiteral("columna de indice ") + indice + QLatin1Char(' ') + c;
        }
        for (const QString& f : filas_sqlite(db, QStringLiteral("select * from \"%1\" order by rowid").arg(tabla)))
            r << QStringLiteral("fila ") + tabla + QLatin1Char(' ') + f;
    }
    sqlite3_close(db);
    return r;
}

// The lines of `a` missing from `b`, for a short message instead of two
// lists of thousands of lines.
QStringList faltan(const QStringList& a, const QStringList& b)
{
    QStringList r;
    for (const QString& l : a)
        if (!b.contains(l))
            r << l;
    return r.mid(0, 20);
}

class BaseNueva : public BaseDePrueba {
protected:
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        grabo_valor_programa(QStringLiteral("DBD"), QString());
        Mensajes::automatico(true);
    }
    void TearDown() override
    {
        destruyo_objetos_globales();
        BaseDePrueba::TearDown();
    }

    // A program's first start on the database of `base`, by the script of
    // the final shape where it applies or by the steps.
    void primer_inicio(const QString& base, bool por_pasos)
    {
        Tt t({QStringLiteral("/ALIAS=") + base});
        t.pasos_en_base_nueva = por_pasos;
        ASSERT_EQ(t.FormCreate(), 0);
        EXPECT_TRUE(t.base_nueva());
        EXPECT_EQ(t.paso_aplicado(), 0);
        EXPECT_FALSE(t.terminacion_pedida());
        destruyo_objetos_globales();
    }
};
KORVANDA_MOTORES(BaseNueva);

TEST_P(BaseNueva, ElGuionConstruyeLoMismoQueLosPasos)
{
    const QByteArray guion = guion_base_nueva();
    ASSERT_FALSE(guion.isEmpty()) << "el guion de la base nueva no esta en el programa de pruebas";
    // a script of the final shape: no column is added after its table
    EXPECT_FALSE(guion.contains("ALTER ") || guion.contains("alter ")) << "el guion modifica una tabla";

    const QString por_guion = es_postgres() ? creo_base(Motor::SQLite) : alias;
    primer_inicio(por_guion, false);
    const QStringList hecho = contenido_sqlite(lee_origen_sqlite(por_guion).archivo);
    ASSERT_FALSE(hecho.isEmpty());

    if (!es_postgres()) {
        const QString por_pasos = creo_base(Motor::SQLite);
        primer_inicio(por_pasos, true);
        const QStringList esperado = contenido_sqlite(lee_origen_sqlite(por_pasos).archivo);
        EXPECT_EQ(hecho.size(), esperado.size());
        EXPECT_EQ(faltan(esperado, hecho), QStringList()) << "lo que construyen los pasos y el guion no";
        EXPECT_EQ(faltan(hecho, esperado), QStringList()) << "lo que construye el guion y los pasos no";
        EXPECT_TRUE(hecho == esperado);
        // the country list of the machine is there, with its letters
        EXPECT_GT(entero(QStringLiteral("select count(*) from PAISES where codigo_pais is not null")), 6);
        EXPECT_EQ(valor(QStringLiteral("select codigo_pais from PAISES where codigo=858")), QStringLiteral("UY"));
        return;
    }

    // PostgreSQL builds by the steps: the same tables with the same columns
    // in the same order, the same indexes and as many rows of each table
    primer_inicio(alias, false);
    QMap<QString, QStringList> columnas_sqlite, columnas_pg;
    QMap<QString, int> filas_sqlite_por_tabla, filas_pg;
    QStringList indices_sqlite, indices_pg;
    for (const QString& l : hecho) {
        const QStringList p = l.split(QLatin1Char(' '));
        if (l.startsWith(QLatin1String("columna ")) && !l.startsWith(QLatin1String("columna de")))
            columnas_sqlite[p.at(1).toLower()] << p.at(2).section(QLatin1Char('|'), 1, 1).mid(2).toLower();
        else if (l.startsWith(QLatin1String("fila ")))
            ++filas_sqlite_por_tabla[p.at(1).toLower()];
        else if (l.startsWith(QLatin1String("indice ")))
            indices_sqlite << p.at(2).section(QLatin1Char('|'), 0, 0).mid(2).toLower();
    }
    TQndQuery q(db.get());
    q.SQL << QStringLiteral("select table_name, column_name from information_schema.columns where table_schema = current_schema() "
                            "order by table_name, ordinal_position");
    for (q.Open(); !q.Eof(); q.Next())
        columnas_pg[q.Fields(0).AsString().toLower()] << q.Fields(1).AsString().toLower();
    q.Close();
    q.SQL = QStringList{QStringLiteral("select indexname from pg_indexes where schemaname = current_schema()")};
    for (q.Open(); !q.Eof(); q.Next())
        indices_pg << q.Fields(0).AsString().toLower();
    q.Close();
    for (const QString& tabla : columnas_pg.keys()) {
        filas_pg[tabla] = entero(QStringLiteral("select count(*) from ") + tabla);
        if (filas_pg[tabla] == 0)
            filas_pg.remove(tabla);
    }
    EXPECT_EQ(columnas_pg, columnas_sqlite);
    indices_sqlite.sort();
    indices_pg.sort();
    EXPECT_EQ(indices_pg, indices_sqlite);
    EXPECT_EQ(filas_pg, filas_sqlite_por_tabla);
}

// Nothing of the day or of the machine is frozen in the script: the
// countries come from the machine's list at the first start.
TEST(GuionBaseNueva, SinFechaDeHoyNiPaisesDeLaMaquina)
{
    const QByteArray guion = guion_base_nueva();
    ASSERT_FALSE(guion.isEmpty());
    EXPECT_FALSE(guion.contains(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1()));
    for (const QString& t : tablas_con_filas_de_la_maquina()) {
        EXPECT_FALSE(guion.contains("insert into \"" + t.toLatin1() + "\"")) << t.toStdString();
        EXPECT_TRUE(guion.contains("CREATE TABLE " + t.toLatin1() + " ")) << t.toStdString();
    }
}

} // namespace
