#include "tablas_prueba.h"

#include "QndQuery.h"

namespace korvanda::prueba {

void creo_tablas_registros(DBConn* db)
{
    static const char* const sentencias[] = {
        "create table CLIENTES (codigo integer, nombre varchar(100), direccion varchar(250), numero varchar(30),"
        " tipodoc integer, telefono varchar(50), mail varchar(200), fechaNacimiento varchar(8), validoCedula int)",
        "create unique index CLIENTESPX on CLIENTES (codigo)",
        "create table LUGARES (pais varchar(2), lugar varchar(3), nombre varchar(60), CodPais integer)",
        "create table REF_LUGAR (codigo varchar(6),lugar varchar(6),nombre varchar(40))",
        "create table OPER (codigo varchar(2), nombre varchar(60))",
        "create table TIPO_DOC_EMP (codigo integer, nombre varchar(60), codigo_dgi varchar(5))",
        "create table DOCDNA (codigo integer, nombre varchar(60))",
        "create table TIPO_DOC (codigo integer, nombre varchar(60))",
        "create table TAMANOS (codigo varchar(5), nombre varchar(60))",
        "create table SUST_PELI (codigo varchar(10), nombre varchar(100))",
        "create table COUOPERACIONES (codigo varchar(5), nombre varchar(60))",
        "create table TIPOS_MERCADERIAS(codigo varchar(4), fechaIni varchar(8), fechaFin varchar(8), descripcion varchar(100))",
        "create unique index TIPOS_MERCADERIASPX on TIPOS_MERCADERIAS (codigo)",
        "create table EMISORES_TARJETAS(codigo varchar(4), fechaIni varchar(8), fechaFin varchar(8), descripcion varchar(100))",
        "create unique index EMISORES_TARJETASPX on EMISORES_TARJETAS (codigo)",
        "create table TIPOS_TARJETAS(codigo varchar(1), descripcion varchar(100))",
        "create unique index TIPOS_TARJETASPX on TIPOS_TARJETAS (codigo)",
        "create table VISTASCONOC (id integer, nombre varchar(50), campo varchar(50), posicion integer, visible integer,"
        " tipo varchar(3), decimales integer, ancho integer)",
        "create table RECINTOS (codigo integer, nombre varchar(60), aduana integer, htoh varchar(1))",
        "create table TRANSPORTISTAS (nombre varchar(60), ruc varchar(20), prefijo varchar(5))",
        "create table ADUANAS (codigo integer, nombre varchar(60), desde varchar(8), hasta varchar(8))",
        "create table MANIFIESTOSDECLARADOS (numero varchar(20), partida varchar(6), destino varchar(6))",
    };
    TQndQuery q(db);
    for (const char* s : sentencias) {
        q.SQL.clear();
        q.SQL << QString::fromLatin1(s);
        q.ExecSQL();
    }
}

} // namespace korvanda::prueba
