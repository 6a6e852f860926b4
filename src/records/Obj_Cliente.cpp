/*
 * Brings table iclientes up to date whenever an object is built, by probing for columns and adding
 * the absent ones, and then looks up company codes by name over the same query.
 */
#include "Obj_Cliente.h"

#include "catalogo_comun.h"

namespace korvanda {

TCliente::TCliente(DBConn* db) : cons(db, true), cons2(db, true)
{
    // The probe on codigo stands for the whole table. A table created here has no telefono yet, so
    // the last check of this constructor adds it.
    if (!existe(QStringLiteral("codigo"))) {
        ejecuto_sin_error(cons, {QStringLiteral("create table iclientes("), QStringLiteral("codigo integer,"),
                                 QStringLiteral("nombre varchar(240),"), QStringLiteral("direccion varchar(240),"),
                                 QStringLiteral("tipodocumento integer,"), QStringLiteral("tipodocumentoDGI integer,"),
                                 QStringLiteral("numerodocumento varchar(100),"), QStringLiteral("numerodocumentoefact varchar(100),"),
                                 QStringLiteral("pais integer,"), QStringLiteral("inactivo integer)")});
        ejecuto_sin_error(cons, {QStringLiteral("create unique index iclientesPX on iclientes (codigo)")});
    }
    if (!existe(QStringLiteral("tipoDocumentoDGI")))
        ejecuto_sentencia(cons, {QStringLiteral("alter table iclientes add tipoDocumentoDGI integer")});
    if (!existe(QStringLiteral("telefono")))
        ejecuto_sentencia(cons, {QStringLiteral("alter table iclientes add telefono varchar(200)")});
}

bool TCliente::existe(const QString& columna)
{
    // No row needs code 0: what counts is whether the select opens.
    return pruebo_consulta(cons, {QStringLiteral("select ") + columna + QStringLiteral(" from iclientes"), QStringLiteral("where codigo=0")});
}

int TCliente::DoyCodigo(const QString& nombre)
{
    // The unique index covers codigo, not nombre, so among companies sharing a name the database's
    // row order decides.
    return primer_entero(cons, {QStringLiteral("select codigo from iclientes"),
                                QStringLiteral("where nombre=") + cons.StrQuoted(nombre)},
                         QStringLiteral("codigo"));
}

} // namespace korvanda
