/*
 * Builds the SQL text that creates the declaration tables and their indexes, and turns dates into
 * eight-digit text and back. Each builder returns one statement cut into pieces and touches no
 * database; a caller has to run it. Where a table holds fractional quantities, the builder takes
 * the query, because the column type comes from its dialect. Only the two helpers that receive a
 * query to run on, one for ds000012 and one for whole lists of upgrades, execute anything, and
 * they differ in how they treat a failure.
 */
#include "ds_tablas.h"

namespace korvanda {

QStringList crear_configds()
{
    return {QStringLiteral("create table configds (ult_act integer,ruc varchar(12), nombre varchar(100), nro_envio integer, "
                           "nro_mensaje integer,cap_trans varchar(200),cap_consig varchar(200))")};
}

// The values follow the column list by position, so a column added to one must be added to the
// other. The counters ult_act, nro_envio and nro_mensaje start at 1, and the four text columns
// share one literal quoted by the query for its dialect.
QStringList semilla_configds(const TQndQuery& q)
{
    const QString v = q.StrQuoted(QString());
    return {QStringLiteral("insert into configds (ult_act,ruc,nombre,nro_envio,nro_mensaje,cap_trans,cap_consig)"),
            QStringLiteral("values (1,") + v + QLatin1Char(',') + v + QStringLiteral(",1,1,") + v + QLatin1Char(',') + v
                + QLatin1Char(')')};
}

// FechaManDes and numerado are text eight characters wide, exactly the length that texto_fecha_ds
// produces.
QStringList crear_ds000001()
{
    return {QStringLiteral("create table ds000001 (id integer,"), QStringLiteral("Numero varchar(30),"),
            QStringLiteral("NombreDcl varchar(30),"),    QStringLiteral("AnoEnv integer,"),
            QStringLiteral("NroEnv integer,"),           QStringLiteral("CodAdu integer,"),
            QStringLiteral("TpoTmt varchar(1),"),        QStringLiteral("Transportista varchar(30),"),
            QStringLiteral("TpoRgC varchar(1),"),        QStringLiteral("DepDes varchar(4),"),
            QStringLiteral("ManDes varchar(8),"),        QStringLiteral("FechaManDes varchar(8),"),
            QStringLiteral("DS integer,"),               QStringLiteral("estado integer,"),
            QStringLiteral("numerado varchar(8),"),      QStringLiteral("MatTractor varchar(25),"),
            QStringLiteral("MatSemi varchar(25),"),      QStringLiteral("MatZorra varchar(25))")};
}

// The valor and moneda columns named at __ds_lineas::agrego_columnas are not in this statement, so
// a table made from it alone still needs that step.
QStringList crear_ds000002(const TQndQuery& q)
{
    const QString d = q.DoubleDef();
    return {QStringLiteral("create table ds000002 ("), QStringLiteral("id integer,"), QStringLiteral("NroLin integer,"),
            QStringLiteral("PuerEmb VARCHAR(6),"),     QStringLiteral("PuerDes VARCHAR(6),"),
            QStringLiteral("MARCAS VARCHAR(60),"),     QStringLiteral("Descripcion VARCHAR(85),"),
            QStringLiteral("TpoBul VARCHAR(3),"),      QStringLiteral("CntBul ") + d + QLatin1Char(','),
            QStringLiteral("PesBru ") + d + QLatin1Char(','), QStringLiteral("DTDCons integer,"),
            QStringLiteral("NdCons VARCHAR(12),"),     QStringLiteral("NbCons VARCHAR(60),"),
            QStringLiteral("tiporeg VARCHAR(1),"),     QStringLiteral("ESTADO INTEGER)")};
}

QStringList crear_ds000003()
{
    return {QStringLiteral("create table ds000003 (codigo varchar(1), nombre varchar(30), TIPO VARCHAR(1), ASOCIA INTEGER)")};
}

QStringList crear_ds000004(const TQndQuery& q)
{
    const QString d = q.DoubleDef();
    return {QStringLiteral(" CREATE TABLE ds000004 (ID INTEGER, LINEA INTEGER, ORDEN INTEGER,"),
            QStringLiteral(" TIPO_TRANSPORTE INTEGER, TIPO_MANIF INTEGER, NUMERO_MANIF VARCHAR(8), "),
            QStringLiteral(" COD_RECINTO VARCHAR(4), ARRIBO VARCHAR(8), NUMERO_CONOC VARCHAR(25), NUMERO_LINEA INTEGER,"),
            QStringLiteral(" COD_DEPO VARCHAR(4), ANO_MOV INTEGER, NRO_STOCK ") + d + QStringLiteral(", CANT_BULTOS ") + d
                + QStringLiteral(", BRUTO ") + d + QStringLiteral(", "),
            QStringLiteral(" TIPO_REG VARCHAR(1), TIPO INTEGER, ESTADO INTEGER)")};
}

QStringList crear_ds000005()
{
    return {QStringLiteral(" CREATE TABLE ds000005 (ID Integer, Orden integer, "),
            QStringLiteral(" Numero VARCHAR(17), Tamano VARCHAR(10), TIPO_REG VARCHAR(1), ESTADO INTEGER)")};
}

// Each row repeats the whole path to its parent: declaration, line, association and then its own
// place. These are the same keys that the methods of __ds_contenedores_asoc take.
QStringList crear_ds000006(const TQndQuery& q)
{
    const QString d = q.DoubleDef();
    return {QStringLiteral(" CREATE TABLE ds000006 (ID INTEGER, LINEA INTEGER, "),
            QStringLiteral(" LINEA_ASOC INTEGER, ORDEN INTEGER, LINEA_CONTENEDOR INTEGER, "),
            QStringLiteral(" CANT_BULTOS ") + d + QStringLiteral(", PESO_BRUTO ") + d
                + QStringLiteral(" , TIPO_REG VARCHAR(1), ESTADO INTEGER)")};
}

QStringList crear_ds000007()
{
    return {QStringLiteral(" CREATE TABLE ds000007 (ID Integer, ID_Contenedor integer, "),
            QStringLiteral(" orden integer, precinto varchar(10), tipo_reg varchar(1), estado integer)")};
}

QStringList crear_ds000010(const TQndQuery& q)
{
    return {QStringLiteral("CREATE TABLE ds000010 (id_ds integer, linea_ds integer, orden integer, conoc integer, linea integer, bultos ")
            + q.DoubleDef() + QStringLiteral(", estado integer, numerado integer, operacion varchar(1))")};
}

QStringList crear_ds000011()
{
    return {QStringLiteral("create table ds000011(id_ds integer, linea_ds integer, orden integer, coddocumento varchar(4), "
                           "numdocumnento varchar(25), imagen integer, tiporeg varchar(1))")};
}

QStringList crear_ds000012()
{
    return {QStringLiteral("CREATE TABLE ds000012 (iD_dS INTEGER, orden integer, CODIGOERROR VARCHAR(4), DESCRIPCION VARCHAR(200), "
                           "AYUDA VARCHAR(200), TIPO_ERROR VARCHAR(1), VIAJE INTEGER)")};
}

// The index makes declaration and place unique together: two errors of one declaration cannot
// share an orden, while two declarations may both have an error 0.
QStringList indice_ds000012()
{
    return {QStringLiteral("CREATE UNIQUE INDEX ds000012PX ON ds000012 (iD_dS,orden)")};
}

QStringList crear_ds000013()
{
    return {QStringLiteral("create table ds000013 (codigo varchar(3), nombre varchar(200), tipo varchar(1))")};
}

QStringList indice_ds000013()
{
    return {QStringLiteral("create unique index ds000013PX ON ds000013 (codigo)")};
}

void aseguro_ds000012(TQndQuery& q)
{
    // The query serves only as a probe for the table and its two key columns; finding no row is as
    // good as finding one.
    if (pruebo_consulta(q, {QStringLiteral("select id_ds, orden from ds000012"), QStringLiteral("where id_ds=0")}))
        return;
    // The table comes first because the index is made on it.
    ejecuto_sentencia(q, crear_ds000012());
    ejecuto_sentencia(q, indice_ds000012());
}

// The result has eight digits for any four-digit year: 5 March 2024 gives 20240305.
QString texto_fecha_ds(const QDate& fecha)
{
    return fecha.isValid() ? fecha.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("18991230");
}

QDate fecha_de_texto_ds(const QString& texto)
{
    const QDate f = TQndQuery::strYYYYMMDDtodate(texto.trimmed());
    // The zero date is a valid calendar date, so it needs its own test. With it, an empty date
    // written as 18991230 is read back as empty.
    if (!f.isValid() || f == QDate(1899, 12, 30))
        return {};
    return f;
}

void ejecuto_cada_una(TQndQuery& q, const QList<QStringList>& sentencias)
{
    // Statements run in list order, and one that fails, such as adding a column that already
    // exists, does not keep the later ones from running.
    for (const QStringList& s : sentencias)
        ejecuto_sin_error(q, s);
}

} // namespace korvanda
