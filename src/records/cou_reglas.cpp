#include "cou_reglas.h"

#include "DBobj.h"
#include "MotorSqlite.h"
#include "QndQuery.h"

#include <QDateTime>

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
    // what any program reads where the program's own function is missing
    // (SQLite's file)
    QString fijo;
    // a rule that refuses nothing: after the change, when `condicion` holds,
    // this statement runs (the record of a changed number)
    QString anoto = {};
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

// What the clerk does about a document that owes: while its answer is awaited,
// wait and try again; once its number came and was not stored, settle it in
// "Mensajes en Proceso". `verbo` names what to do again ("guarde", "elimine").
QString que_hacer(const char* tipos, const QString& documento, const char* verbo)
{
    return QStringLiteral("'. ' || (SELECT CASE WHEN ") + texto(QStringLiteral("a.numero")) +
           QStringLiteral("='' THEN 'Espere la respuesta de DNA y ") + QLatin1String(verbo) +
           QStringLiteral(" de nuevo.' ELSE 'Resuelvalo en Mensajes en Proceso, donde espera ese numero.' END ") +
           adeudos(tipos, documento) + QStringLiteral(" ORDER BY ") + texto(QStringLiteral("a.numero")) +
           QStringLiteral(" DESC LIMIT 1)");
}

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

// An answer (or the user's recorded choice) for the document is being stored
// in this very transaction (TEscrituraDna).
QString escribe_respuesta(char tipo, const QString& documento)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ESCRITURAS_DNA e WHERE e.tipo='") + QLatin1Char(tipo) +
           QStringLiteral("' AND e.documento=") + documento + QLatin1Char(')');
}

QString numero_texto(const QString& campo)
{
    return QStringLiteral("CAST(") + entero(campo) + QStringLiteral(" AS varchar(12))");
}

// The record of a number changed, with who and why from the answer being stored.
QString anoto_cambio(char tipo, const QString& documento, const QString& antes, const QString& despues)
{
    return QStringLiteral("INSERT INTO CAMBIOS_NUMERO_DNA (tipo, documento, anterior, nuevo, idtransaccion, motivo, "
                          "usuario, fecha, hora) SELECT e.tipo, e.documento, ") +
           antes + QStringLiteral(", ") + despues +
           QStringLiteral(", e.idtransaccion, e.motivo, e.usuario, e.fecha, e.hora FROM ESCRITURAS_DNA e WHERE e.tipo='") +
           QLatin1Char(tipo) + QStringLiteral("' AND e.documento=") + documento + QStringLiteral(" LIMIT 1");
}

const QString kNumeroSoloRespuesta = QStringLiteral(
    "'Un numero que dio DNA cambia solo con su respuesta (\"Eliminar\" envia la baja) o por decision del usuario en "
    "Mensajes en Proceso, que lo anota.'");

// What the message of a waybill or simplified declaration carried, kept while
// it owes: every insert, change and delete of the rows of `tabla` (its key
// column `clave`) refused, but by the answer being stored.
void carga_congelada(QList<TRegla>& r, const char* nombre_i, const char* nombre_u, const char* nombre_d,
                     const char* tabla, const char* clave, const char* que, char tipo, const char* tipos_adeudo,
                     const QString& documento_de, const QString& detalle_de)
{
    auto cond = [&](const QString& fila) {
        const QString doc = fila + QLatin1Char('.') + QLatin1String(clave);
        return existe_adeudo(tipos_adeudo, doc) + QStringLiteral(" AND NOT ") + escribe_respuesta(tipo, doc);
    };
    auto msg = [&](const QString& fila) {
        const QString doc = fila + QLatin1Char('.') + QLatin1String(clave);
        QString d = detalle_de;
        QString de = documento_de;
        d.replace(QStringLiteral("%DOC%"), doc);
        de.replace(QStringLiteral("%DOC%"), doc);
        return QStringLiteral("'No se pueden cambiar ") + QLatin1String(que) + QStringLiteral(" de ' || ") + de +
               QStringLiteral(" || ': ' || ") + d +
               QStringLiteral(" || '. Lo que su mensaje llevo a DNA queda como se envio hasta guardar su respuesta' || ") +
               que_hacer(tipos_adeudo, doc, "guarde");
    };
    const QString fijo = QStringLiteral("No se pueden cambiar ") + QLatin1String(que) +
                         QStringLiteral(" de un documento cuyo mensaje espera la respuesta de DNA.");
    r.append({nombre_i, tabla, "INSERT", cond(QStringLiteral("new")), msg(QStringLiteral("new")), fijo});
    r.append({nombre_u, tabla, "UPDATE",
              QStringLiteral("(") + cond(QStringLiteral("old")) + QStringLiteral(") OR (") + cond(QStringLiteral("new")) +
                  QLatin1Char(')'),
              QStringLiteral("CASE WHEN ") + cond(QStringLiteral("old")) + QStringLiteral(" THEN ") + msg(QStringLiteral("old")) +
                  QStringLiteral(" ELSE ") + msg(QStringLiteral("new")) + QStringLiteral(" END"),
              fijo});
    r.append({nombre_d, tabla, "DELETE", cond(QStringLiteral("old")), msg(QStringLiteral("old")), fijo});
}

QList<TRegla> reglas()
{
    const QString guia_debe = existe_adeudo("'G','A'", QStringLiteral("old.id"));
    const QString guia_numerada = entero(QStringLiteral("old.NumeroDNA")) + QStringLiteral(" > 0");
    const QString guia = QStringLiteral("' la guia ' || ") + texto(QStringLiteral("old.numero")) + QStringLiteral(" || ': ' || ");
    const QString por_que_guia = QStringLiteral("CASE WHEN ") + guia_debe + QStringLiteral(" THEN ") +
                                 detalle_guia(QStringLiteral("old.id")) + QStringLiteral(" || ") +
                                 que_hacer("'G','A'", QStringLiteral("old.id"), "intentelo") +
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
    const QString ds_numerada = entero(QStringLiteral("old.DS")) + QStringLiteral(" > 0");
    const QString ds = QStringLiteral("' la declaracion simplificada ' || ") + texto(QStringLiteral("old.Numero")) +
                       QStringLiteral(" || ': su mensaje ' || (SELECT 'de la transaccion ' || ") +
                       texto(QStringLiteral("a.idtransaccion")) + QLatin1Char(' ') +
                       adeudos("'S'", QStringLiteral("old.id")) +
                       QStringLiteral(" LIMIT 1) || ' espera la respuesta de DNA' || ") +
                       que_hacer("'S'", QStringLiteral("old.id"), "intentelo");

    QList<TRegla> r{
        {"KV_CONOCIMIENTOS_BD", "CONOCIMIENTOS", "DELETE",
         guia_debe + QStringLiteral(" OR ") + guia_numerada,
         QStringLiteral("'No se puede eliminar' || ") + guia + por_que_guia,
         QStringLiteral("No se puede eliminar una guia que tiene o espera un numero DNA.")},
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
             QStringLiteral(" THEN 'cambiar la operacion pendiente de' ELSE 'cambiar' END || ") + guia + por_que_guia,
         QStringLiteral("No se puede cambiar lo que identifica ante DNA a una guia que tiene o espera un numero DNA.")},
        {"KV_DEX00001_BD", "DEX00001", "DELETE",
         dex_debe + QStringLiteral(" OR ") + entero(QStringLiteral("old.declaracionnumero")) + QStringLiteral(" > 0"),
         QStringLiteral("'No se puede eliminar' || ") + dex + QStringLiteral("CASE WHEN ") + dex_debe +
             QStringLiteral(" THEN ") + detalle_dex(QStringLiteral("old.codigo")) + QStringLiteral(" || ") +
             que_hacer("'D'", QStringLiteral("old.codigo"), "intentelo") +
             QStringLiteral(" ELSE 'esta numerada en DNA con el Nro Dex ' || old.declaracionnumero || '/' || ") +
             entero(QStringLiteral("old.declaracionano")) +
             QStringLiteral(" || '. Una declaracion numerada se da de baja con \"Eliminar\", que envia su baja a "
                            "DNA.' END"),
         QStringLiteral("No se puede eliminar una declaracion que tiene o espera un numero DNA.")},
        {"KV_DEX00001_BU", "DEX00001", "UPDATE",
         dex_debe + QStringLiteral(" AND (") + cambia_texto("numeroguia") + QStringLiteral(" OR ") +
             cambia_operacion("operacion") + QLatin1Char(')'),
         QStringLiteral("'No se puede ' || CASE WHEN ") + cambia_texto("numeroguia") +
             QStringLiteral(" THEN 'cambiar el numero de guia de' ELSE 'cambiar la operacion pendiente de' END || ") +
             dex + detalle_dex(QStringLiteral("old.codigo")) + QStringLiteral(" || ") + que_hacer("'D'", QStringLiteral("old.codigo"), "guarde"),
         QStringLiteral("No se puede cambiar la guia ni la operacion de una declaracion que espera un numero DNA.")},
        {"KV_CONOC_ASOC_BD", "CONOC_ASOC", "DELETE", existe_adeudo("'A'", QStringLiteral("old.idcono"), QStringLiteral("old.orden")),
         QStringLiteral("'No se pueden cambiar ni quitar las asociaciones de la guia ' || COALESCE((SELECT numero FROM "
                        "CONOCIMIENTOS WHERE id=old.idcono), '') || ': la asociacion ' || ") +
             texto(QStringLiteral("old.num_doc")) + QStringLiteral(" || ' (linea ' || (") + entero(QStringLiteral("old.orden")) +
             QStringLiteral(" + 1) || ') espera la respuesta de DNA (' || (SELECT ") + numero_adeudado("") + QLatin1Char(' ') +
             adeudos("'A'", QStringLiteral("old.idcono"), QStringLiteral("old.orden")) +
             QStringLiteral(" LIMIT 1) || '). Consulte la transaccion en Mensajes en Proceso.'"),
         QStringLiteral("No se puede quitar una asociacion que espera la respuesta de DNA.")},
        {"KV_DS000001_BD", "ds000001", "DELETE", ds_debe + QStringLiteral(" OR ") + ds_numerada,
         QStringLiteral("'No se puede eliminar' || CASE WHEN ") + ds_debe + QStringLiteral(" THEN ") + ds +
             QStringLiteral(" ELSE ' la declaracion simplificada ' || ") + texto(QStringLiteral("old.Numero")) +
             QStringLiteral(" || ': esta numerada en DNA con el numero ' || old.DS || '. ' || ") + kNumeroSoloRespuesta +
             QStringLiteral(" END"),
         QStringLiteral("No se puede eliminar una declaracion simplificada que tiene o espera un numero DNA.")},
        {"KV_DS000001_BU", "ds000001", "UPDATE",
         // the transaction its owed record names stays until the answer
         // (or a release) settles it
         ds_debe + QStringLiteral(" AND (") + cambia_texto("Numero") + QStringLiteral(" OR ") +
             cambia_texto("NombreDcl") + QStringLiteral(" OR (") + cambia_texto("idtransaccion") + QStringLiteral(" AND NOT ") +
             escribe_respuesta('S', QStringLiteral("old.id")) + QStringLiteral("))"),
         QStringLiteral("'No se puede cambiar ' || CASE WHEN ") + cambia_texto("idtransaccion") +
             QStringLiteral(" THEN 'la transaccion de' ELSE 'el numero ni el declarante de' END || ") + ds,
         QStringLiteral("No se puede cambiar el numero, el declarante ni la transaccion de una declaracion simplificada "
                        "que espera la respuesta de DNA.")},
    };

    // a number held, or owed, changes only as an answer (or a recorded choice)
    // writes it, and each change is kept
    const QString guia_numero = cambia_entero("NumeroDNA");
    r.append({"KV_CONOCIMIENTOS_BN", "CONOCIMIENTOS", "UPDATE",
              // one that leaves its manifest is told so by KV_CONOCIMIENTOS_BU
              guia_numero + QStringLiteral(" AND NOT (") + sale + QStringLiteral(") AND (") +
                  existe_adeudo("'G'", QStringLiteral("old.id")) + QStringLiteral(" OR ") + guia_numerada +
                  QStringLiteral(") AND NOT ") + escribe_respuesta('G', QStringLiteral("old.id")),
              QStringLiteral("'No se puede cambiar el numero DNA de la guia ' || ") + texto(QStringLiteral("old.numero")) +
                  QStringLiteral(" || ' (' || ") + numero_texto(QStringLiteral("old.NumeroDNA")) + QStringLiteral(" || ' a ' || ") +
                  numero_texto(QStringLiteral("new.NumeroDNA")) + QStringLiteral(" || '): ' || CASE WHEN ") +
                  existe_adeudo("'G'", QStringLiteral("old.id")) + QStringLiteral(" THEN ") + detalle_guia(QStringLiteral("old.id")) +
                  QStringLiteral(" || ") + que_hacer("'G'", QStringLiteral("old.id"), "intentelo") + QStringLiteral(" ELSE ") + kNumeroSoloRespuesta + QStringLiteral(" END"),
              QStringLiteral("No se puede cambiar ni borrar el numero DNA de una guia fuera de la respuesta de DNA.")});
    r.append({"KV_CONOCIMIENTOS_AN", "CONOCIMIENTOS", "UPDATE",
              guia_numero + QStringLiteral(" AND ") + escribe_respuesta('G', QStringLiteral("old.id")), {}, {},
              anoto_cambio('G', QStringLiteral("old.id"), numero_texto(QStringLiteral("old.NumeroDNA")),
                           numero_texto(QStringLiteral("new.NumeroDNA")))});

    const QString dex_numero = cambia_entero("declaracionnumero") + QStringLiteral(" OR ") + cambia_entero("declaracionano");
    auto nro_dex = [](const char* fila) {
        const QString f = QLatin1String(fila);
        return numero_texto(f + QStringLiteral(".declaracionnumero")) + QStringLiteral(" || '/' || ") +
               numero_texto(f + QStringLiteral(".declaracionano"));
    };
    r.append({"KV_DEX00001_BN", "DEX00001", "UPDATE",
              QStringLiteral("(") + dex_numero + QStringLiteral(") AND (") + dex_debe + QStringLiteral(" OR ") +
                  entero(QStringLiteral("old.declaracionnumero")) + QStringLiteral(" > 0) AND NOT ") +
                  escribe_respuesta('D', QStringLiteral("old.codigo")),
              QStringLiteral("'No se puede cambiar el Nro Dex de la declaracion ' || ") + texto(QStringLiteral("old.nombre")) +
                  QStringLiteral(" || ' (' || ") + nro_dex("old") + QStringLiteral(" || ' a ' || ") + nro_dex("new") +
                  QStringLiteral(" || '): ' || CASE WHEN ") + dex_debe + QStringLiteral(" THEN ") +
                  detalle_dex(QStringLiteral("old.codigo")) + QStringLiteral(" || ") + que_hacer("'D'", QStringLiteral("old.codigo"), "intentelo") +
                  QStringLiteral(" ELSE ") + kNumeroSoloRespuesta + QStringLiteral(" END"),
              QStringLiteral("No se puede cambiar ni borrar el numero DNA de una declaracion fuera de la respuesta de DNA.")});
    r.append({"KV_DEX00001_AN", "DEX00001", "UPDATE",
              QStringLiteral("(") + dex_numero + QStringLiteral(") AND ") + escribe_respuesta('D', QStringLiteral("old.codigo")),
              {}, {}, anoto_cambio('D', QStringLiteral("old.codigo"), nro_dex("old"), nro_dex("new"))});

    const QString ds_numero = cambia_entero("DS");
    r.append({"KV_DS000001_BN", "ds000001", "UPDATE",
              ds_numero + QStringLiteral(" AND (") + ds_debe + QStringLiteral(" OR ") + ds_numerada +
                  QStringLiteral(") AND NOT ") + escribe_respuesta('S', QStringLiteral("old.id")),
              QStringLiteral("'No se puede cambiar el numero DNA de la declaracion simplificada ' || ") +
                  texto(QStringLiteral("old.Numero")) + QStringLiteral(" || ' (' || ") + numero_texto(QStringLiteral("old.DS")) +
                  QStringLiteral(" || ' a ' || ") + numero_texto(QStringLiteral("new.DS")) + QStringLiteral(" || '): ' || CASE WHEN ") +
                  ds_debe + QStringLiteral(" THEN 'su mensaje espera la respuesta de DNA' || ") +
                  que_hacer("'S'", QStringLiteral("old.id"), "intentelo") + QStringLiteral(" ELSE ") +
                  kNumeroSoloRespuesta + QStringLiteral(" END"),
              QStringLiteral("No se puede cambiar ni borrar el numero DNA de una declaracion simplificada fuera de la "
                             "respuesta de DNA.")});
    r.append({"KV_DS000001_AN", "ds000001", "UPDATE",
              ds_numero + QStringLiteral(" AND ") + escribe_respuesta('S', QStringLiteral("old.id")), {}, {},
              anoto_cambio('S', QStringLiteral("old.id"), numero_texto(QStringLiteral("old.DS")),
                           numero_texto(QStringLiteral("new.DS")))});

    // what the messages carried
    const QString guia_de = QStringLiteral("'la guia ' || COALESCE((SELECT c.numero FROM CONOCIMIENTOS c WHERE c.id=%DOC%), '')");
    const QString detalle_de = detalle_guia(QStringLiteral("%DOC%"));
    carga_congelada(r, "KV_CONOC_MERCADERIAS_CI", "KV_CONOC_MERCADERIAS_CU", "KV_CONOC_MERCADERIAS_CD",
                    "CONOC_MERCADERIAS", "idCono", "las mercaderias", 'G', "'G'", guia_de, detalle_de);
    carga_congelada(r, "KV_PARTIDAS_ARANC_CI", "KV_PARTIDAS_ARANC_CU", "KV_PARTIDAS_ARANC_CD", "PARTIDAS_ARANC",
                    "idConoc", "las partidas arancelarias", 'G', "'G'", guia_de, detalle_de);
    carga_congelada(r, "KV_CONOC_PAGOS_CI", "KV_CONOC_PAGOS_CU", "KV_CONOC_PAGOS_CD", "CONOC_PAGOS", "idCono",
                    "los pagos", 'G', "'G'", guia_de, detalle_de);
    carga_congelada(r, "KV_CONOC_IMAGENES_CI", "KV_CONOC_IMAGENES_CU", "KV_CONOC_IMAGENES_CD", "CONOC_IMAGENES",
                    "idCono", "las imagenes", 'G', "'G'", guia_de, detalle_de);
    carga_congelada(r, "KV_CONOC_VUCE_CI", "KV_CONOC_VUCE_CU", "KV_CONOC_VUCE_CD", "CONOC_VUCE", "idCono",
                    "los certificados VUCE", 'G', "'G'", guia_de, detalle_de);
    carga_congelada(r, "KV_CONOC_ASOC_CI", "KV_CONOC_ASOC_CU", "KV_CONOC_ASOC_CD", "CONOC_ASOC", "idcono",
                    "las asociaciones", 'G', "'G','A'", guia_de, detalle_de);
    carga_congelada(r, "KV_DS000002_CI", "KV_DS000002_CU", "KV_DS000002_CD", "ds000002", "id", "las lineas", 'S', "'S'",
                    QStringLiteral("'la declaracion simplificada ' || COALESCE((SELECT d.Numero FROM ds000001 d WHERE "
                                   "d.id=%DOC%), '')"),
                    QStringLiteral("(SELECT 'su mensaje de la transaccion ' || ") + texto(QStringLiteral("a.idtransaccion")) +
                        QStringLiteral(" || ' espera la respuesta de DNA' ") + adeudos("'S'", QStringLiteral("%DOC%")) +
                        QStringLiteral(" LIMIT 1)"));
    const QString dex_de =
        QStringLiteral("'la declaracion ' || COALESCE((SELECT d.nombre FROM DEX00001 d WHERE d.codigo=%DOC%), '')");
    const QString detalle_dex_de = detalle_dex(QStringLiteral("%DOC%"));
    carga_congelada(r, "KV_DEX00002_CI", "KV_DEX00002_CU", "KV_DEX00002_CD", "DEX00002", "codigo", "las mercaderias", 'D',
                    "'D'", dex_de, detalle_dex_de);
    carga_congelada(r, "KV_DEX00003_CI", "KV_DEX00003_CU", "KV_DEX00003_CD", "DEX00003", "codigo", "las sacas", 'D', "'D'",
                    dex_de, detalle_dex_de);
    return r;
}

} // namespace

namespace {

QString escapo(const QString& t)
{
    QString r = t;
    return QLatin1Char('\'') + r.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString momento(const TRegla& g)
{
    return g.anoto.isEmpty() ? QStringLiteral(" BEFORE ") : QStringLiteral(" AFTER ");
}

// The rule as the database keeps it: on PostgreSQL its function composes the
// refusal; on SQLite any program reads the file's rule, so it raises a fixed
// text (the program's connections tell more, see temporales_sqlite).
QStringList sentencias_regla(const TRegla& g, bool postgres)
{
    const QString nombre = QLatin1String(g.nombre);
    const QString tabla = QLatin1String(g.tabla);
    if (postgres) {
        const QString hace = g.anoto.isEmpty()
                                 ? QStringLiteral("RAISE EXCEPTION USING ERRCODE = '") + QLatin1String(SQLSTATE_REGLA) +
                                       QStringLiteral("', MESSAGE = ") + g.mensaje
                                 : g.anoto;
        return {QStringLiteral("CREATE OR REPLACE FUNCTION ") + nombre +
                    QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS $regla$ BEGIN IF ") + g.condicion +
                    QStringLiteral(" THEN ") + hace + QStringLiteral("; END IF; RETURN ") +
                    (qstrcmp(g.evento, "DELETE") == 0 ? QStringLiteral("OLD") : QStringLiteral("NEW")) +
                    QStringLiteral("; END $regla$"),
                QStringLiteral("DROP TRIGGER IF EXISTS ") + nombre + QStringLiteral(" ON ") + tabla,
                QStringLiteral("CREATE TRIGGER ") + nombre + momento(g) + QLatin1String(g.evento) +
                    QStringLiteral(" ON ") + tabla + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + nombre +
                    QStringLiteral("()")};
    }
    const QString hace = g.anoto.isEmpty()
                             ? QStringLiteral("SELECT RAISE(ABORT, ") +
                                   escapo(QLatin1String(TEXTO_REGLA_FIJA) + QStringLiteral(" (") + nombre + QStringLiteral("): ") + g.fijo) +
                                   QLatin1Char(')')
                             : g.anoto;
    return {QStringLiteral("DROP TRIGGER IF EXISTS main.") + nombre,
            QStringLiteral("CREATE TRIGGER ") + nombre + momento(g) + QLatin1String(g.evento) + QStringLiteral(" ON ") + tabla +
                QStringLiteral(" FOR EACH ROW WHEN ") + g.condicion + QStringLiteral(" BEGIN ") + hace + QStringLiteral("; END")};
}

// The same refusals as this program's connections tell them: temporary
// triggers (of the connection alone, never in the file), which fire before the
// file's own, composing the text with the program's function.
QStringList temporales_sqlite()
{
    QStringList r;
    for (const TRegla& g : reglas()) {
        if (!g.anoto.isEmpty())
            continue;
        const QString nombre = QLatin1String(g.nombre) + QStringLiteral("_T");
        r << QStringLiteral("DROP TRIGGER IF EXISTS temp.") + nombre
          << QStringLiteral("CREATE TEMP TRIGGER ") + nombre + QStringLiteral(" BEFORE ") + QLatin1String(g.evento) +
                 QStringLiteral(" ON main.") + QLatin1String(g.tabla) + QStringLiteral(" FOR EACH ROW WHEN ") + g.condicion +
                 QStringLiteral(" BEGIN SELECT ") + QLatin1String(FUNCION_RECHAZO) + QLatin1Char('(') + g.mensaje +
                 QStringLiteral("); END");
    }
    return r;
}

// What the rules read and write besides the documents: the answer being
// stored, the changes of numbers, the rules' version.
const QStringList kTablasReglas{
    QStringLiteral("create table if not exists ESCRITURAS_DNA (tipo varchar(1), documento integer, idtransaccion "
                   "varchar(20), motivo varchar(250), usuario varchar(100), fecha varchar(8), hora varchar(8))"),
    QStringLiteral("create table if not exists CAMBIOS_NUMERO_DNA (tipo varchar(1), documento integer, anterior "
                   "varchar(30), nuevo varchar(30), idtransaccion varchar(20), motivo varchar(250), usuario varchar(100), "
                   "fecha varchar(8), hora varchar(8))"),
    QStringLiteral("create index if not exists CAMBIOS_NUMERO_DNAX01 on CAMBIOS_NUMERO_DNA (tipo, documento)"),
    QStringLiteral("create table if not exists REGLAS_DNA (version integer)"),
};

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
    q.Close();
    for (const QString& sql : kTablasReglas)
        ejecuto_sentencia(q, {sql});
    int version = 0;
    q.SQL = QStringList{QStringLiteral("select max(version) as version from REGLAS_DNA")};
    q.Open();
    if (!q.Eof())
        version = q.FieldByName(QStringLiteral("version")).AsInteger();
    q.Close();
    // rules of an older program are replaced whole; those of a newer one are
    // left as they are, and only what is missing is made
    const bool reemplazo = version < kVersionReglas;
    QSet<QString> hechas;
    q.SQL = QStringList{postgres ? QStringLiteral("select tgname as nombre from pg_trigger where not tgisinternal")
                                 : QStringLiteral("select name as nombre from sqlite_master where type='trigger'")};
    for (q.Open(); !q.Eof(); q.Next())
        hechas.insert(q.FieldByName(QStringLiteral("nombre")).AsString().trimmed().toUpper());
    q.Close();
    QSet<QString> tablas;
    for (const TRegla& g : reglas()) {
        const QString tabla = QLatin1String(g.tabla);
        if (!tablas.contains(tabla)) {
            if (!pruebo_consulta(q, {QStringLiteral("select * from ") + tabla + QStringLiteral(" where 1=0")}))
                continue;
            tablas.insert(tabla);
        }
        if (!reemplazo && hechas.contains(QLatin1String(g.nombre)))
            continue;
        for (const QString& sql : sentencias_regla(g, postgres))
            ejecuto_sentencia(q, {sql});
    }
    if (reemplazo) {
        ejecuto_sentencia(q, {QStringLiteral("delete from REGLAS_DNA")});
        ejecuto_sentencia(q, {QStringLiteral("insert into REGLAS_DNA (version) values (") +
                              QString::number(kVersionReglas) + QLatin1Char(')')});
    }
    if (!postgres) {
        // this connection, and each the program opens from now on
        const QStringList temporales = temporales_sqlite();
        MotorSqlite::fijo_sentencias_al_abrir(temporales);
        for (const QString& sql : temporales)
            ejecuto_sin_error(q, {sql});
    }
}

TEscrituraDna::TEscrituraDna(DBConn* db, TTipoAdeudo tipo, int documento, const QString& motivo,
                             const QString& idTransaccion)
    : q_(std::make_unique<TQndQuery>(db)), tipo_(tipo), documento_(documento)
{
    // a database without the rules' tables has no rule to let it through
    // (one whose declarations' tables were just made by their objects)
    q_->SQL = QStringList{q_->Driver == QLatin1String("POSTGRESQL")
                              ? QStringLiteral("select count(*) as n from pg_tables where tablename in ('escrituras_dna', "
                                               "'adeudos_dna') and schemaname = current_schema()")
                              : QStringLiteral("select count(*) as n from sqlite_master where type='table' and lower(name) in "
                                               "('escrituras_dna', 'adeudos_dna')")};
    q_->Open();
    const bool con_reglas = !q_->Eof() && q_->FieldByName(QStringLiteral("n")).AsInteger() == 2;
    q_->Close();
    if (!con_reglas) {
        abierta_ = false;
        return;
    }
    const QDateTime ahora = QDateTime::currentDateTime();
    const QString letra = QString(QLatin1Char(char(tipo)));
    const QString doc = QString::number(documento);
    // the transaction of the message it answers, when it owes one
    const QString tipos = tipo == TTipoAdeudo::guia ? QStringLiteral("'G','A'") : q_->StrQuoted(letra);
    ejecuto_sentencia(*q_, {QStringLiteral("insert into ESCRITURAS_DNA (tipo, documento, idtransaccion, motivo, usuario, "
                                           "fecha, hora) select ") +
                            q_->StrQuoted(letra) + QLatin1Char(',') + doc + QStringLiteral(", ") +
                            (!idTransaccion.trimmed().isEmpty()
                                 ? q_->StrQuoted(idTransaccion.trimmed())
                                 : QStringLiteral("(select max(a.idtransaccion) from ADEUDOS_DNA a where a.tipo in (") + tipos +
                                       QStringLiteral(") and a.documento=") + doc + QLatin1Char(')')) +
                            QStringLiteral(", ") +
                            q_->StrQuoted(motivo.left(250)) + QLatin1Char(',') + q_->StrQuoted(usuario_actual()) +
                            QLatin1Char(',') + q_->StrQuoted(ahora.toString(QStringLiteral("yyyyMMdd"))) + QLatin1Char(',') +
                            q_->StrQuoted(ahora.toString(QStringLiteral("HH:mm:ss")))});
}

TEscrituraDna::~TEscrituraDna()
{
    if (!abierta_)
        return;
    try {
        cierro();
    } catch (...) {
        // the transaction it lived in is being undone: its row goes with it
    }
}

void TEscrituraDna::cierro()
{
    if (!abierta_)
        return;
    abierta_ = false;
    ejecuto_sentencia(*q_, {QStringLiteral("delete from ESCRITURAS_DNA where tipo=") +
                            q_->StrQuoted(QString(QLatin1Char(char(tipo_)))) +
                            QStringLiteral(" and documento=") + QString::number(documento_)});
}

} // namespace korvanda
