#include "cou_reglas.h"

#include "DBobj.h"
#include "QndQuery.h"

#include <QSet>

namespace korvanda {

namespace {

// One rule: before `evento` ("DELETE" or "UPDATE") of a row of `tabla`, when
// `condicion` holds (SQL over old and new), the change is refused with
// `mensaje` (an SQL expression). Both are written in the SQL both engines
// share.
struct TRegla {
    const char* nombre;
    const char* tabla;
    const char* evento;
    QString condicion;
    QString mensaje;
};

QString texto(const QString& campo)
{
    return QStringLiteral("COALESCE(") + campo + QStringLiteral(",'')");
}

QString entero(const QString& campo)
{
    return QStringLiteral("COALESCE(") + campo + QStringLiteral(",0)");
}

QString cambia_texto(const char* columna)
{
    return texto(QStringLiteral("new.") + QLatin1String(columna)) + QStringLiteral(" <> ") +
           texto(QStringLiteral("old.") + QLatin1String(columna));
}

QString cambia_entero(const char* columna)
{
    return entero(QStringLiteral("new.") + QLatin1String(columna)) + QStringLiteral(" <> ") +
           entero(QStringLiteral("old.") + QLatin1String(columna));
}

// The letter of an operation still owed changed to another one (clearing it
// is the answer's: it is no change of what the answer is about).
QString cambia_operacion(const char* columna)
{
    return QStringLiteral("(") + cambia_texto(columna) + QStringLiteral(" AND ") +
           texto(QStringLiteral("new.") + QLatin1String(columna)) + QStringLiteral(" <> '')");
}

// The owed records of the document, `tipos` a list of quoted letters.
QString adeudos(const char* tipos, const QString& documento, const QString& orden = {})
{
    QString r = QStringLiteral("FROM ADEUDOS_DNA a WHERE a.tipo IN (") + QLatin1String(tipos) +
                QStringLiteral(") AND a.documento=") + documento;
    if (!orden.isEmpty())
        r += QStringLiteral(" AND a.orden=") + orden;
    return r;
}

QString existe_adeudo(const char* tipos, const QString& documento, const QString& orden = {})
{
    return QStringLiteral("EXISTS (SELECT 1 ") + adeudos(tipos, documento, orden) + QLatin1Char(')');
}

// "respuesta pendiente" or `prefijo` and the number, then the transaction.
QString numero_adeudado(const char* prefijo)
{
    return QStringLiteral("CASE WHEN ") + texto(QStringLiteral("a.numero")) +
           QStringLiteral("='' THEN 'respuesta pendiente' ELSE '") + QLatin1String(prefijo) +
           QStringLiteral("' || a.numero END || ', transaccion ' || ") + texto(QStringLiteral("a.idtransaccion"));
}

const QString kMensajesEnProceso =
    QStringLiteral("'. Consulte la transaccion en Mensajes en Proceso para guardar ese numero.'");

// What a waybill owes, its own number or one of its associations'.
QString detalle_guia(const QString& id)
{
    return QStringLiteral("(SELECT CASE WHEN a.tipo='A' THEN 'la asociacion ' || ") + texto(QStringLiteral("a.referencia")) +
           QStringLiteral(" || ' tiene' ELSE 'tiene' END || ' un numero DNA pendiente (' || ") + numero_adeudado("Dna: ") +
           QStringLiteral(" || ')' ") + adeudos("'G','A'", id) + QStringLiteral(" ORDER BY a.tipo DESC LIMIT 1)");
}

QString detalle_dex(const QString& codigo)
{
    return QStringLiteral("(SELECT 'tiene un numero DNA pendiente (' || ") + numero_adeudado("Nro Dex: ") +
           QStringLiteral(" || ')' ") + adeudos("'D'", codigo) + QStringLiteral(" LIMIT 1)");
}

QList<TRegla> reglas()
{
    const QString guia_debe = existe_adeudo("'G','A'", QStringLiteral("old.id"));
    const QString guia_numerada = entero(QStringLiteral("old.NumeroDNA")) + QStringLiteral(" > 0");
    const QString guia = QStringLiteral("' la guia ' || ") + texto(QStringLiteral("old.numero")) + QStringLiteral(" || ': ' || ");
    const QString por_que_guia = QStringLiteral("CASE WHEN ") + guia_debe + QStringLiteral(" THEN ") +
                                 detalle_guia(QStringLiteral("old.id")) + QStringLiteral(" || ") + kMensajesEnProceso +
                                 QStringLiteral(" ELSE 'esta numerada en DNA con el numero ' || old.NumeroDNA || "
                                                "'. Una guia numerada se da de baja con \"Eliminar\", que envia su "
                                                "baja a DNA.' END");
    const QString sale = cambia_entero("manifiesto");
    const QString agrupa = cambia_entero("padre") + QStringLiteral(" AND ") + entero(QStringLiteral("new.padre")) +
                           QStringLiteral(" > 0");
    // While a message is on its way the waybill stays as customs received
    // it: what its answer writes (the number, the numbered mark, the state,
    // the owed operation and letter cleared, the date check) and the
    // office's own note and parcel count may change; nothing else, or the
    // change would never reach customs.
    QString cambia_algo;
    for (const char* columna :
         {"numero", "NombreCons", "CodDocCons", "NumeroCons", "DireccionConsig", "TelefonoCons", "Pais", "embarque",
          "descarga", "master", "NombreRemitente", "DirRemitente", "TelRemitente", "opera", "PesoBruto", "TipoBulto",
          "Bultos", "Descripcion", "TipoEnvio", "MonedaFOB", "ValorFOB", "sust_peli", "dnamaster", "monedaflete",
          "valorflete", "noexpresa", "mailconsig", "obsequio", "pagoConfirmado", "MailAgente", "TipoDocRemitente",
          "DocumentoRemitente", "fechaNacimientoCons"})
        cambia_algo += QStringLiteral(" OR old.") + QLatin1String(columna) + QStringLiteral(" IS DISTINCT FROM new.") +
                       QLatin1String(columna);
    const QString identidad = cambia_operacion("operacion") + QStringLiteral(" OR ") + cambia_operacion("tipo_registro") +
                              cambia_algo;

    const QString dex_debe = existe_adeudo("'D'", QStringLiteral("old.codigo"));
    const QString dex = QStringLiteral("' la declaracion ' || ") + texto(QStringLiteral("old.nombre")) +
                        QStringLiteral(" || ': ' || ");

    const QString ds_debe = existe_adeudo("'S'", QStringLiteral("old.id"));
    const QString ds = QStringLiteral("' la declaracion simplificada ' || ") + texto(QStringLiteral("old.Numero")) +
                       QStringLiteral(" || ': su mensaje ' || (SELECT 'de la transaccion ' || ") +
                       texto(QStringLiteral("a.idtransaccion")) + QLatin1Char(' ') +
                       adeudos("'S'", QStringLiteral("old.id")) +
                       QStringLiteral(" LIMIT 1) || ' espera la respuesta de DNA. Consulte la transaccion en Mensajes en "
                                      "Proceso.'");

    return {
        {"KV_CONOCIMIENTOS_BD", "CONOCIMIENTOS", "DELETE",
         guia_debe + QStringLiteral(" OR ") + guia_numerada,
         QStringLiteral("'No se puede eliminar' || ") + guia + por_que_guia},
        {"KV_CONOCIMIENTOS_BU", "CONOCIMIENTOS", "UPDATE",
         QStringLiteral("((") + guia_debe + QStringLiteral(" OR ") + guia_numerada + QStringLiteral(") AND (") + sale +
             QStringLiteral(" OR (") + agrupa + QStringLiteral("))) OR (") + existe_adeudo("'G'", QStringLiteral("old.id")) +
             QStringLiteral(" AND (") + identidad + QStringLiteral("))"),
         QStringLiteral("'No se puede ' || CASE WHEN ") + sale + QStringLiteral(" THEN 'sacar de su manifiesto' WHEN ") +
             agrupa + QStringLiteral(" THEN 'agrupar' WHEN ") + cambia_texto("numero") +
             QStringLiteral(" THEN 'cambiar el numero de' WHEN ") + cambia_texto("master") +
             QStringLiteral(" THEN 'cambiar el master de' WHEN ") + cambia_entero("TipoEnvio") +
             QStringLiteral(" THEN 'cambiar el tipo de envio de' WHEN ") + cambia_operacion("operacion") +
             QStringLiteral(" OR ") + cambia_operacion("tipo_registro") +
             QStringLiteral(" THEN 'cambiar la operacion pendiente de' ELSE 'cambiar' END || ") + guia + por_que_guia},
        {"KV_DEX00001_BD", "DEX00001", "DELETE",
         dex_debe + QStringLiteral(" OR ") + entero(QStringLiteral("old.declaracionnumero")) + QStringLiteral(" > 0"),
         QStringLiteral("'No se puede eliminar' || ") + dex + QStringLiteral("CASE WHEN ") + dex_debe +
             QStringLiteral(" THEN ") + detalle_dex(QStringLiteral("old.codigo")) + QStringLiteral(" || ") +
             kMensajesEnProceso +
             QStringLiteral(" ELSE 'esta numerada en DNA con el Nro Dex ' || old.declaracionnumero || '/' || ") +
             entero(QStringLiteral("old.declaracionano")) +
             QStringLiteral(" || '. Una declaracion numerada se da de baja con \"Eliminar\", que envia su baja a "
                            "DNA.' END")},
        {"KV_DEX00001_BU", "DEX00001", "UPDATE",
         dex_debe + QStringLiteral(" AND (") + cambia_texto("numeroguia") + QStringLiteral(" OR ") +
             cambia_operacion("operacion") + QLatin1Char(')'),
         QStringLiteral("'No se puede ' || CASE WHEN ") + cambia_texto("numeroguia") +
             QStringLiteral(" THEN 'cambiar el numero de guia de' ELSE 'cambiar la operacion pendiente de' END || ") +
             dex + detalle_dex(QStringLiteral("old.codigo")) + QStringLiteral(" || ") + kMensajesEnProceso},
        {"KV_CONOC_ASOC_BD", "CONOC_ASOC", "DELETE", existe_adeudo("'A'", QStringLiteral("old.idcono"), QStringLiteral("old.orden")),
         QStringLiteral("'No se pueden cambiar ni quitar las asociaciones de la guia ' || COALESCE((SELECT numero FROM "
                        "CONOCIMIENTOS WHERE id=old.idcono), '') || ': la asociacion ' || ") +
             texto(QStringLiteral("old.num_doc")) + QStringLiteral(" || ' (linea ' || (") + entero(QStringLiteral("old.orden")) +
             QStringLiteral(" + 1) || ') espera la respuesta de DNA (' || (SELECT ") + numero_adeudado("") + QLatin1Char(' ') +
             adeudos("'A'", QStringLiteral("old.idcono"), QStringLiteral("old.orden")) +
             QStringLiteral(" LIMIT 1) || '). Consulte la transaccion en Mensajes en Proceso.'")},
        {"KV_DS000001_BD", "ds000001", "DELETE", ds_debe, QStringLiteral("'No se puede eliminar' || ") + ds},
        {"KV_DS000001_BU", "ds000001", "UPDATE",
         ds_debe + QStringLiteral(" AND (") + cambia_texto("Numero") + QStringLiteral(" OR ") +
             cambia_texto("NombreDcl") + QLatin1Char(')'),
         QStringLiteral("'No se puede cambiar el numero ni el declarante de' || ") + ds},
    };
}

} // namespace

namespace {

QStringList sentencias_regla(const TRegla& g, bool postgres)
{
    const QString nombre = QLatin1String(g.nombre);
    const QString tabla = QLatin1String(g.tabla);
    if (postgres)
        return {QStringLiteral("CREATE OR REPLACE FUNCTION ") + nombre +
                    QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS $regla$ BEGIN IF ") + g.condicion +
                    QStringLiteral(" THEN RAISE EXCEPTION USING ERRCODE = '") + QLatin1String(SQLSTATE_REGLA) +
                    QStringLiteral("', MESSAGE = ") + g.mensaje + QStringLiteral("; END IF; RETURN ") +
                    (qstrcmp(g.evento, "DELETE") == 0 ? QStringLiteral("OLD") : QStringLiteral("NEW")) +
                    QStringLiteral("; END $regla$"),
                QStringLiteral("DROP TRIGGER IF EXISTS ") + nombre + QStringLiteral(" ON ") + tabla,
                QStringLiteral("CREATE TRIGGER ") + nombre + QStringLiteral(" BEFORE ") + QLatin1String(g.evento) +
                    QStringLiteral(" ON ") + tabla + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + nombre +
                    QStringLiteral("()")};
    return {QStringLiteral("DROP TRIGGER IF EXISTS ") + nombre,
            QStringLiteral("CREATE TRIGGER ") + nombre + QStringLiteral(" BEFORE ") + QLatin1String(g.evento) +
                QStringLiteral(" ON ") + tabla + QStringLiteral(" FOR EACH ROW WHEN ") + g.condicion +
                QStringLiteral(" BEGIN SELECT ") + QLatin1String(FUNCION_RECHAZO) + QLatin1Char('(') + g.mensaje +
                QStringLiteral("); END")};
}

} // namespace

QStringList sentencias_reglas_adeudos(const QString& driver)
{
    QStringList r;
    for (const TRegla& g : reglas())
        r << sentencias_regla(g, driver == QLatin1String("POSTGRESQL"));
    return r;
}

void aseguro_reglas_adeudos(TQndQuery& q)
{
    const bool postgres = q.Driver == QLatin1String("POSTGRESQL");
    if (!postgres && q.Driver != QLatin1String("SQLITE"))
        return;
    QSet<QString> hechas;
    q.Close();
    q.SQL = QStringList{postgres ? QStringLiteral("select tgname as nombre from pg_trigger where not tgisinternal")
                                 : QStringLiteral("select name as nombre from sqlite_master where type='trigger'")};
    for (q.Open(); !q.Eof(); q.Next())
        hechas.insert(q.FieldByName(QStringLiteral("nombre")).AsString().trimmed().toUpper());
    q.Close();
    for (const TRegla& g : reglas()) {
        if (hechas.contains(QLatin1String(g.nombre)) ||
            !pruebo_consulta(q, {QStringLiteral("select * from ") + QLatin1String(g.tabla) + QStringLiteral(" where 1=0")}))
            continue;
        for (const QString& sql : sentencias_regla(g, postgres))
            ejecuto_sentencia(q, {sql});
    }
}

} // namespace korvanda
