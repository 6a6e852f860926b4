#pragma once
// What the catalogue tests share: the base tables that an installed database
// already has (the catalogue classes never create them), and a count of the
// schema changes made on the database, to see which DDL a start runs.

#include "BaseDePrueba.h"

#include <QStringList>

namespace korvanda::prueba {

inline void ejecuto_en(DBConn* db, const QString& sql)
{
    TQndQuery q(db);
    q.SQL << sql;
    q.ExecSQL();
}

inline QString valor_en(DBConn* db, const QString& sql)
{
    TQndQuery q(db);
    q.SQL << sql;
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

// Tables as an older database holds them, before the columns that the
// catalogue classes add themselves (new databases get theirs from
// preparo_base_nueva).
inline void creo_tablas_antiguas(DBConn* db, const QStringList& tablas)
{
    for (const QString& t : tablas) {
        if (t == QLatin1String("TIPO_ENVIOS"))
            ejecuto_en(db, "create table TIPO_ENVIOS (codigo integer, tipo integer, texto varchar(100), "
                           "codigoDNA varchar(1), minimo float, maximo float, aplica_cliente integer, "
                           "DESDE varchar(8), HASTA varchar(8))");
        else if (t == QLatin1String("PAISES"))
            ejecuto_en(db, "create table PAISES (codigo integer, nombre varchar(100))");
        else if (t == QLatin1String("BULTOS"))
            ejecuto_en(db, "create table BULTOS (codigo varchar(10), Nombre varchar(100), "
                           "cod_externo varchar(50), granel int)");
        else
            throw std::runtime_error("tabla desconocida: " + t.toStdString());
    }
}

// The declared width of a text column as the driver reports it.
inline int ancho_columna(DBConn* db, const QString& tabla, const QString& columna)
{
    TQndQuery q(db);
    q.SQL << QStringLiteral("select ") + columna + QStringLiteral(" from ") + tabla + QStringLiteral(" where 1 = 0");
    q.Open();
    return q.Fields(0).Size;
}

// Counts the schema changes of the database from now on: SQLite's schema
// version, or the DDL commands a PostgreSQL event trigger records.
class ContadorDDL {
public:
    ContadorDDL(DBConn* db, bool postgres)
        : db_(db)
        , postgres_(postgres)
    {
        if (postgres_) {
            ejecuto_en(db_, "create table ddl_hecho (orden varchar(100))");
            ejecuto_en(db_, "create function anoto_ddl() returns event_trigger language plpgsql as "
                            "$$ begin insert into ddl_hecho values (tg_tag); end $$");
            ejecuto_en(db_, "create event trigger anoto_ddl on ddl_command_end execute function anoto_ddl()");
        }
        inicio_ = cuenta();
    }
    // schema changes since construction (or since the last reinicio)
    int cambios() const { return cuenta() - inicio_; }
    void reinicio() { inicio_ = cuenta(); }

private:
    int cuenta() const
    {
        return postgres_ ? valor_en(db_, "select count(*) from ddl_hecho").toInt()
                         : valor_en(db_, "PRAGMA schema_version").toInt();
    }
    DBConn* db_;
    bool postgres_;
    int inicio_ = 0;
};

} // namespace korvanda::prueba
