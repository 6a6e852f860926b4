/*
 * Creates the tables that the waybill and settings tests work on, by sending fixed statements one
 * after another through a single query on the caller's connection. The waybill function makes the
 * main table, its six child tables and the countries; the other makes the two settings tables, so
 * a test can ask for either set. Nothing is dropped or looked for beforehand, so each function has
 * to run once on a database that lacks its tables.
 */
#include "test_conocimiento_tablas.h"

#include "QndQuery.h"

namespace korvanda::prueba {

void creo_tablas_conocimiento(DBConn* db)
{
    TQndQuery q(db);
    // Asks the query for the engine's own name for a double. It is spliced into the CONOC_ASOC
    // statement for cantidad, the one column here whose type is not written out.
    const QString doble = q.DoubleDef();
    // Order counts in this list: the goods table must exist before the four alter statements, and
    // CONOC_ASOC before its unique index. The columns added by alter land at the end, in the order
    // moneda, uc, valor, cantidad, and an insert that gives goods values by position has to follow
    // that. The unique index refuses two associations with the same order in one waybill.
    const QStringList sentencias{
        QStringLiteral("create table CONOCIMIENTOS (id integer, manifiesto integer, numero varchar(30), "
                       "nombrecons varchar(250), CodDocCons integer, NumeroCons varchar(20), "
                       "DireccionConsig varchar(250), TelefonoCons varchar(50), Numerado integer, estado integer, "
                       "NumeroDNA integer, Pais integer, embarque varchar(6), descarga varchar(6), master varchar(30), "
                       "operacion varchar(1), tipo_registro varchar(1), NombreRemitente varchar(100), "
                       "DirRemitente varchar(100), TelRemitente varchar(50), opera integer, PesoBruto float, "
                       "TipoBulto varchar(5), Bultos float, Descripcion varchar(250), TipoEnvio integer, "
                       "MonedaFOB integer, ValorFOB float, sust_peli varchar(10), dnamaster integer, padre integer, "
                       "monedaflete integer, valorflete float, noexpresa integer, mailconsig varchar(200), "
                       "obsequio integer, pagoConfirmado integer, MailAgente varchar(200), TipoDocRemitente int, "
                       "DocumentoRemitente varchar(50), fechaNacimientoCons varchar(8), validoFecha int, "
                       "cantEncomiendas integer, observacion VARCHAR(200))"),
        QStringLiteral("create table PARTIDAS_ARANC (idConoc integer, Orden integer, partida varchar(20), "
                       "origen integer, operacion varchar(1), numerado integer, estado integer)"),
        QStringLiteral("create table CONOC_MERCADERIAS(idCono integer, orden integer, idMercaderia varchar(4), "
                       "descripcion varchar(100), tipo_registro varchar(1), estado integer, numerado integer)"),
        QStringLiteral("alter table CONOC_MERCADERIAS add moneda integer"),
        QStringLiteral("alter table CONOC_MERCADERIAS add uc integer"),
        QStringLiteral("alter table CONOC_MERCADERIAS add valor float"),
        QStringLiteral("alter table CONOC_MERCADERIAS add cantidad integer"),
        QStringLiteral("create table CONOC_PAGOS(idCono integer, orden integer, formaPago varchar(1), "
                       "emisor varchar(4), tarjeta varchar(4), tipo_registro varchar(1), estado integer, "
                       "numerado integer)"),
        QStringLiteral("create table  CONOC_ASOC (idcono integer, orden integer, tipo_doc integer, "
                       "num_doc varchar(20), cantidad ") + doble
            + QStringLiteral(", aduana integer, ano integer, numerado integer, serie integer, estado integer, "
                             "operacion varchar(1))"),
        QStringLiteral("create unique index CONOC_ASOCPX on CONOC_ASOC (idcono,orden)"),
        QStringLiteral("create table CONOC_IMAGENES(idCono integer, secuencial integer, numero integer, "
                       "tipo_registro varchar(1), estado integer, numerado integer)"),
        QStringLiteral("create table CONOC_VUCE(idCono integer, codigo varchar(4), numero varchar(50), "
                       "linea integer, cantidad float, valor float, peso float, tipo_registro varchar(1), "
                       "estado integer, numerado integer)"),
        QStringLiteral("create table PAISES (codigo integer, nombre varchar(50), codigo_pais varchar(3))"),
    };
    for (const QString& s : sentencias) {
        // The << operator adds to the text already held, so without clearing, the second pass
        // would send the first create statement again together with its own.
        q.SQL.clear();
        q.SQL << s;
        q.ExecSQL();
    }
}

void creo_tablas_configuracion(DBConn* db)
{
    TQndQuery q(db);
    // The braced list is a temporary, but a range-for keeps it alive until the loop ends, so the
    // references stay valid.
    for (const QString& s : {QStringLiteral("create table CONFIGURACION (garante varchar(20), prefijo varchar(10), "
                                            "agrega_prefijo integer, quitar_espacios integer, email varchar(240))"),
                             QStringLiteral("create table VALIDACIONES (campo varchar(30), validar integer)")}) {
        // The query is reused, so the first create has to be emptied out before the second goes
        // in.
        q.SQL.clear();
        q.SQL << s;
        q.ExecSQL();
    }
}

} // namespace korvanda::prueba
