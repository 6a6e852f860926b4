#include "cou_reglas.h"

#include "DBobj.h"
#include "MotorSqlite.h"
#include "QndQuery.h"
#include "cou_configuracion.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace korvanda {

namespace {

// One rule: before `evento` ("INSERT", "UPDATE" or "DELETE") of a row of
// `tabla`, when `condicion` holds (SQL over old and new), the change is
// refused with `mensaje` (an SQL expression). Both are written in the SQL both
// engines share.
struct TRegla {
    QString nombre;
    QString tabla;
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

// A column a message carries, with the name a refusal gives it ("el telefono
// del consignatario").
struct TCampo {
    const char* columna;
    const char* nombre;
};

QString distinto(const char* columna)
{
    return QStringLiteral("old.") + QLatin1String(columna) + QStringLiteral(" IS DISTINCT FROM new.") +
           QLatin1String(columna);
}

// Whether the statement changes any of `campos`.
QString alguno_cambia(const QList<TCampo>& campos)
{
    QStringList r;
    for (const TCampo& c : campos)
        r << distinto(c.columna);
    return QLatin1Char('(') + r.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// "cambiar <the first of `campos` the statement changes> de", as the refusal
// names it.
QString cambiar_cual(const QList<TCampo>& campos)
{
    QString r = QStringLiteral("CASE");
    for (const TCampo& c : campos)
        r += QStringLiteral(" WHEN ") + distinto(c.columna) + QStringLiteral(" THEN 'cambiar ") +
             QString::fromUtf8(c.nombre) + QStringLiteral(" de'");
    return r + QStringLiteral(" ELSE 'cambiar' END");
}

// What a waybill's message carries besides its number and its operation
// (the first three named as refusals always named them).
const QList<TCampo> kCamposGuia{
    {"numero", "el numero"},
    {"master", "el master"},
    {"TipoEnvio", "el tipo de envio"},
    {"NombreCons", "el nombre del consignatario"},
    {"CodDocCons", "el tipo de documento del consignatario"},
    {"NumeroCons", "el documento del consignatario"},
    {"DireccionConsig", "la dirección del consignatario"},
    {"TelefonoCons", "el teléfono del consignatario"},
    {"mailconsig", "el correo del consignatario"},
    {"fechaNacimientoCons", "la fecha de nacimiento del consignatario"},
    {"Pais", "el país de procedencia"},
    {"embarque", "el lugar de embarque"},
    {"descarga", "el lugar de descarga"},
    {"NombreRemitente", "el nombre del remitente"},
    {"DirRemitente", "la dirección del remitente"},
    {"TelRemitente", "el teléfono del remitente"},
    {"TipoDocRemitente", "el tipo de documento del remitente"},
    {"DocumentoRemitente", "el documento del remitente"},
    {"MailAgente", "el correo del agente"},
    {"opera", "la marca de guía copiada"},
    {"PesoBruto", "el peso bruto"},
    {"TipoBulto", "el tipo de bulto"},
    {"Bultos", "la cantidad de bultos"},
    {"Descripcion", "la descripción de la mercadería"},
    {"MonedaFOB", "la moneda del valor FOB"},
    {"ValorFOB", "el valor FOB"},
    {"monedaflete", "la moneda del flete"},
    {"valorflete", "el valor del flete"},
    {"sust_peli", "la sustancia peligrosa"},
    {"dnamaster", "el número DNA del master"},
    {"noexpresa", "la marca de entrega no expresa"},
    {"obsequio", "la marca de obsequio"},
    {"pagoConfirmado", "la marca de pago confirmado"},
};

// What an answer (or a recorded choice) writes of a waybill: its state and
// numbered mark are the answer's alone while the waybill owes, or the list
// would show an owed waybill as to send, or as numbered.
const QList<TCampo> kMarcasGuia{{"estado", "el estado"}, {"Numerado", "la marca de numerada"}};

// What an export declaration's message carries besides its number.
const QList<TCampo> kCamposDex{
    {"numeroguia", "el numero de guia"},
    {"remitente", "el remitente"},
    {"paisdestinomercaderia", "el país de destino"},
    {"destinatarionombre", "el nombre del destinatario"},
    {"destinatariodireccion", "la dirección del destinatario"},
    {"destinatariotelefono", "el teléfono del destinatario"},
    {"pesobruto", "el peso bruto"},
    {"bultos", "la cantidad de bultos"},
    {"tipobulto", "el tipo de bulto"},
};
const QList<TCampo> kMarcasDex{{"numerado", "la fecha de numeración"}};

// What a simplified declaration's message carries in its header: what the
// office gives it, and what its answer (or its send, in answer mode) writes.
const QList<TCampo> kCamposDs{
    {"Numero", "el número interno"},
    {"NombreDcl", "el declarante"},
    {"CodAdu", "la aduana"},
    {"TpoTmt", "el tipo de operación"},
    {"Transportista", "el transportista"},
    {"DepDes", "el depósito de destino"},
    {"ManDes", "el manifiesto de salida"},
    {"FechaManDes", "la fecha del manifiesto de salida"},
    {"MatTractor", "la matrícula del tractor"},
    {"MatSemi", "la matrícula del semirremolque"},
    {"MatZorra", "la matrícula de la zorra"},
    {"empresa_destinataria", "la empresa destinataria"},
    {"viaTransporte", "la vía de transporte"},
    {"tipomodificacion", "el tipo de modificación"},
};
const QList<TCampo> kMarcasDs{
    {"idtransaccion", "la transaccion"}, {"AnoEnv", "el año de envío"},  {"NroEnv", "el número de envío"},
    {"TpoRgC", "el tipo de registro"},   {"Numerado", "la fecha de numeración"},
};

// A kind of document whose message carries rows of other tables: the SQL that
// names one (`nombre`: "la guia G-1"), says why it owes (`por_que`) and tells
// whether it holds a number (`numerado`), each over %DOC%, its key.
struct TDocumento {
    char tipo;
    const char* tipos_adeudo;
    QString nombre;
    QString por_que;
    QString numerado;
};

// A table of rows a message carries: its column of the document's key and
// what a refusal calls its rows ("las mercaderias").
struct THija {
    const char* tabla;
    const char* clave;
    const char* que;
};

QString de_documento(QString sql, const QString& documento)
{
    return sql.replace(QStringLiteral("%DOC%"), documento);
}

// What a document's message carried in one table, kept while it owes: every
// insert, change and delete of its rows refused, but by the answer being
// stored; and no row moved from or to a document that holds a number, which
// customs holds with its rows as it received them.
void carga_congelada(QList<TRegla>& r, const TDocumento& d, const THija& h)
{
    const QString nombre = QStringLiteral("KV_") + QString::fromLatin1(h.tabla).toUpper();
    const QString que = QLatin1String(h.que);
    auto doc = [&](const char* fila) { return QLatin1String(fila) + QLatin1Char('.') + QLatin1String(h.clave); };
    auto debe = [&](const char* fila) {
        return existe_adeudo(d.tipos_adeudo, doc(fila)) + QStringLiteral(" AND NOT ") + escribe_respuesta(d.tipo, doc(fila));
    };
    auto de = [&](const char* fila) { return de_documento(d.nombre, doc(fila)); };
    auto numerado = [&](const char* fila) { return de_documento(d.numerado, doc(fila)); };
    auto rechazo = [&](const char* fila) {
        return QStringLiteral("'No se pueden cambiar ") + que + QStringLiteral(" de ' || ") + de(fila) +
               QStringLiteral(" || ': ' || ") + de_documento(d.por_que, doc(fila)) +
               QStringLiteral(" || '. Lo que su mensaje llevo a DNA queda como se envio hasta guardar su respuesta' || ") +
               que_hacer(d.tipos_adeudo, doc(fila), "guarde");
    };
    const QString mueve = distinto(h.clave) + QStringLiteral(" AND (") + numerado("old") + QStringLiteral(" OR ") +
                          numerado("new") + QLatin1Char(')');
    const QString rechazo_mueve = QStringLiteral("'No se pueden pasar ") + que + QStringLiteral(" de ' || ") + de("old") +
                                  QStringLiteral(" || ' a ' || ") + de("new") + QStringLiteral(" || ': ' || CASE WHEN ") +
                                  numerado("old") + QStringLiteral(" THEN ") + de("old") + QStringLiteral(" ELSE ") +
                                  de("new") +
                                  QStringLiteral(" END || ' esta numerada en DNA, que tiene sus filas como las recibio.'");
    const QString fijo = QStringLiteral("No se pueden cambiar ") + que +
                         QStringLiteral(" de un documento cuyo mensaje espera la respuesta de DNA.");
    const QString tabla = QLatin1String(h.tabla);
    r.append({nombre + QStringLiteral("_CI"), tabla, "INSERT", debe("new"), rechazo("new"), fijo});
    r.append({nombre + QStringLiteral("_CU"), tabla, "UPDATE",
              QStringLiteral("(") + debe("old") + QStringLiteral(") OR (") + debe("new") + QStringLiteral(") OR (") + mueve +
                  QLatin1Char(')'),
              QStringLiteral("CASE WHEN ") + debe("old") + QStringLiteral(" THEN ") + rechazo("old") + QStringLiteral(" WHEN ") +
                  debe("new") + QStringLiteral(" THEN ") + rechazo("new") + QStringLiteral(" ELSE ") + rechazo_mueve +
                  QStringLiteral(" END"),
              QStringLiteral("No se pueden cambiar ") + que +
                  QStringLiteral(" de un documento cuyo mensaje espera la respuesta de DNA, ni pasarlas de un documento "
                                 "numerado a otro.")});
    r.append({nombre + QStringLiteral("_CD"), tabla, "DELETE", debe("old"), rechazo("old"), fijo});
}

// A customs number belongs to one document of its kind (in the number's own
// scope: a waybill's within its manifest, a simplified declaration's within
// its year): one that another document already holds is not given to a
// second one, on any route (rows an office already holds are left as they
// are: only a number written is checked).
struct TNumeroUnico {
    const char* tabla;
    const char* clave;
    QString tiene;      // the row holds a number (over new)
    QString cambia;     // the statement changes it, or its scope
    QString mismo;      // row o holds the number of new
    QString numero;     // the number of new, as text
    QString documento;  // "la guía G-1" of row %F%
    const char* que;    // "el número DNA"
    const char* ambito; // where the other holds it, after its name
};

void numero_unico(QList<TRegla>& r, const TNumeroUnico& n)
{
    const QString tabla = QLatin1String(n.tabla);
    const QString prefijo = QStringLiteral("KV_") + tabla.toUpper();
    const QString otro = QStringLiteral(" FROM ") + tabla + QStringLiteral(" o WHERE ") + n.mismo + QStringLiteral(" AND o.") +
                         QLatin1String(n.clave) + QStringLiteral(" <> new.") + QLatin1String(n.clave);
    QString documento_nuevo = n.documento;
    QString documento_otro = n.documento;
    documento_nuevo.replace(QStringLiteral("%F%"), QStringLiteral("new"));
    documento_otro.replace(QStringLiteral("%F%"), QStringLiteral("o"));
    const QString condicion = n.tiene + QStringLiteral(" AND EXISTS (SELECT 1") + otro + QLatin1Char(')');
    const QString mensaje = QStringLiteral("'No se puede dar ") + QString::fromUtf8(n.que) + QStringLiteral(" ' || ") +
                            n.numero + QStringLiteral(" || ' a ' || ") + documento_nuevo +
                            QStringLiteral(" || ': ya lo tiene ' || (SELECT ") + documento_otro + otro +
                            QStringLiteral(" LIMIT 1) || '") + QString::fromUtf8(n.ambito) +
                            QStringLiteral(". Un número de DNA es de un solo documento: confirme con DNA a cuál de los "
                                           "dos corresponde.'");
    const QString fijo = QStringLiteral("No se puede dar a un documento un número de DNA que ya tiene otro.");
    r.append({prefijo + QStringLiteral("_IR"), tabla, "INSERT", condicion, mensaje, fijo});
    r.append({prefijo + QStringLiteral("_BR"), tabla, "UPDATE", n.cambia + QStringLiteral(" AND ") + condicion, mensaje, fijo});
}

// The rules of a waybill and of its associations.
void reglas_guia(QList<TRegla>& r)
{
    const QString id = QStringLiteral("old.id");
    const QString debe = existe_adeudo("'G','A'", id);
    const QString debe_propio = existe_adeudo("'G'", id);
    const QString numerada = entero(QStringLiteral("old.NumeroDNA")) + QStringLiteral(" > 0");
    const QString guia = QStringLiteral(" || ' la guia ' || ") + texto(QStringLiteral("old.numero")) + QStringLiteral(" || ': ' || ");
    const QString por_que = QStringLiteral("CASE WHEN ") + debe + QStringLiteral(" THEN ") + detalle_guia(id) +
                            QStringLiteral(" || ") + que_hacer("'G','A'", id, "intentelo") +
                            QStringLiteral(" ELSE 'esta numerada en DNA con el numero ' || old.NumeroDNA || "
                                           "'. Una guia numerada se da de baja con \"Eliminar\", que envia su "
                                           "baja a DNA.' END");
    const QString sale = cambia_entero("manifiesto");
    const QString agrupa = QStringLiteral("(") + cambia_entero("padre") + QStringLiteral(" AND ") +
                           entero(QStringLiteral("new.padre")) + QStringLiteral(" > 0)");
    const QString clave = distinto("id");
    const QString operacion = cambia_operacion("operacion") + QStringLiteral(" OR ") + cambia_operacion("tipo_registro");
    // While its message is on its way the waybill stays as customs received
    // it: what its answer writes (the number, the numbered mark, the state,
    // the owed operation and letter cleared, the date check) and the
    // office's own note and parcel count may change; nothing else, or the
    // change would never reach customs.
    const QString llevado = QStringLiteral("(") + operacion + QStringLiteral(" OR ") + alguno_cambia(kCamposGuia) +
                            QStringLiteral(" OR (") + alguno_cambia(kMarcasGuia) + QStringLiteral(" AND NOT ") +
                            escribe_respuesta('G', id) + QStringLiteral("))");
    r.append({QStringLiteral("KV_CONOCIMIENTOS_BD"), QStringLiteral("CONOCIMIENTOS"), "DELETE",
              debe + QStringLiteral(" OR ") + numerada, QStringLiteral("'No se puede eliminar'") + guia + por_que,
              QStringLiteral("No se puede eliminar una guia que tiene o espera un numero DNA.")});
    r.append({QStringLiteral("KV_CONOCIMIENTOS_BU"), QStringLiteral("CONOCIMIENTOS"), "UPDATE",
              QStringLiteral("((") + sale + QStringLiteral(" OR ") + agrupa + QStringLiteral(" OR ") + clave +
                  QStringLiteral(") AND (") + debe + QStringLiteral(" OR ") + numerada + QStringLiteral(")) OR (") +
                  debe_propio + QStringLiteral(" AND ") + llevado + QLatin1Char(')'),
              QStringLiteral("'No se puede ' || CASE WHEN ") + sale + QStringLiteral(" THEN 'sacar de su manifiesto' WHEN ") +
                  agrupa + QStringLiteral(" THEN 'agrupar' WHEN ") + clave + QStringLiteral(" THEN 'cambiar la clave de' WHEN ") +
                  operacion + QStringLiteral(" THEN 'cambiar la operacion pendiente de' ELSE ") +
                  cambiar_cual(kCamposGuia + kMarcasGuia) + QStringLiteral(" END") + guia + por_que,
              QStringLiteral("No se puede cambiar lo que identifica ante DNA a una guia que tiene o espera un numero DNA.")});

    // a number held, or owed, changes only as an answer (or a recorded choice)
    // writes it, and each change is kept
    const QString guia_numero = cambia_entero("NumeroDNA");
    r.append({QStringLiteral("KV_CONOCIMIENTOS_BN"), QStringLiteral("CONOCIMIENTOS"), "UPDATE",
              // one that leaves its manifest is told so by KV_CONOCIMIENTOS_BU
              guia_numero + QStringLiteral(" AND NOT (") + sale + QStringLiteral(") AND (") + debe_propio +
                  QStringLiteral(" OR ") + numerada + QStringLiteral(") AND NOT ") + escribe_respuesta('G', id),
              QStringLiteral("'No se puede cambiar el numero DNA de la guia ' || ") + texto(QStringLiteral("old.numero")) +
                  QStringLiteral(" || ' (' || ") + numero_texto(QStringLiteral("old.NumeroDNA")) +
                  QStringLiteral(" || ' a ' || ") + numero_texto(QStringLiteral("new.NumeroDNA")) +
                  QStringLiteral(" || '): ' || CASE WHEN ") + debe_propio + QStringLiteral(" THEN ") + detalle_guia(id) +
                  QStringLiteral(" || ") + que_hacer("'G'", id, "intentelo") + QStringLiteral(" ELSE ") +
                  kNumeroSoloRespuesta + QStringLiteral(" END"),
              QStringLiteral("No se puede cambiar ni borrar el numero DNA de una guia fuera de la respuesta de DNA.")});
    r.append({QStringLiteral("KV_CONOCIMIENTOS_AN"), QStringLiteral("CONOCIMIENTOS"), "UPDATE",
              guia_numero + QStringLiteral(" AND ") + escribe_respuesta('G', id), {}, {},
              anoto_cambio('G', id, numero_texto(QStringLiteral("old.NumeroDNA")),
                           numero_texto(QStringLiteral("new.NumeroDNA")))});
    // customs numbers a manifest's waybills
    numero_unico(r, {"CONOCIMIENTOS", "id", entero(QStringLiteral("new.NumeroDNA")) + QStringLiteral(" > 0"),
                     QStringLiteral("(") + distinto("NumeroDNA") + QStringLiteral(" OR ") + distinto("manifiesto") +
                         QLatin1Char(')'),
                     QStringLiteral("o.NumeroDNA = new.NumeroDNA AND o.manifiesto = new.manifiesto"),
                     numero_texto(QStringLiteral("new.NumeroDNA")),
                     QStringLiteral("'la guía ' || ") + texto(QStringLiteral("%F%.numero")), "el número DNA",
                     " en el mismo manifiesto"});

    r.append({QStringLiteral("KV_CONOC_ASOC_BD"), QStringLiteral("CONOC_ASOC"), "DELETE",
              existe_adeudo("'A'", QStringLiteral("old.idcono"), QStringLiteral("old.orden")),
              QStringLiteral("'No se pueden cambiar ni quitar las asociaciones de la guia ' || COALESCE((SELECT numero FROM "
                             "CONOCIMIENTOS WHERE id=old.idcono), '') || ': la asociacion ' || ") +
                  texto(QStringLiteral("old.num_doc")) + QStringLiteral(" || ' (linea ' || (") +
                  entero(QStringLiteral("old.orden")) + QStringLiteral(" + 1) || ') espera la respuesta de DNA (' || (SELECT ") +
                  numero_adeudado("") + QLatin1Char(' ') +
                  adeudos("'A'", QStringLiteral("old.idcono"), QStringLiteral("old.orden")) +
                  QStringLiteral(" LIMIT 1) || '). Consulte la transaccion en Mensajes en Proceso.'"),
              QStringLiteral("No se puede quitar una asociacion que espera la respuesta de DNA.")});
}

// The rules of an export declaration.
void reglas_dex(QList<TRegla>& r)
{
    const QString codigo = QStringLiteral("old.codigo");
    const QString debe = existe_adeudo("'D'", codigo);
    const QString numerada = entero(QStringLiteral("old.declaracionnumero")) + QStringLiteral(" > 0");
    const QString dex = QStringLiteral(" || ' la declaracion ' || ") + texto(QStringLiteral("old.nombre")) +
                        QStringLiteral(" || ': ' || ");
    const QString su_numero = QStringLiteral("'esta numerada en DNA con el Nro Dex ' || old.declaracionnumero || '/' || ") +
                              entero(QStringLiteral("old.declaracionano"));
    const QString clave = distinto("codigo");
    r.append({QStringLiteral("KV_DEX00001_BD"), QStringLiteral("DEX00001"), "DELETE", debe + QStringLiteral(" OR ") + numerada,
              QStringLiteral("'No se puede eliminar'") + dex + QStringLiteral("CASE WHEN ") + debe + QStringLiteral(" THEN ") +
                  detalle_dex(codigo) + QStringLiteral(" || ") + que_hacer("'D'", codigo, "intentelo") +
                  QStringLiteral(" ELSE ") + su_numero +
                  QStringLiteral(" || '. Una declaracion numerada se da de baja con \"Eliminar\", que envia su baja a "
                                 "DNA.' END"),
              QStringLiteral("No se puede eliminar una declaracion que tiene o espera un numero DNA.")});
    // what its message carried stays while it owes; its numbered mark is the
    // answer's
    r.append({QStringLiteral("KV_DEX00001_BU"), QStringLiteral("DEX00001"), "UPDATE",
              QStringLiteral("(") + debe + QStringLiteral(" AND (") + cambia_operacion("operacion") + QStringLiteral(" OR ") +
                  alguno_cambia(kCamposDex) + QStringLiteral(" OR (") + alguno_cambia(kMarcasDex) +
                  QStringLiteral(" AND NOT ") + escribe_respuesta('D', codigo) + QStringLiteral("))) OR (") + clave +
                  QStringLiteral(" AND (") + debe + QStringLiteral(" OR ") + numerada + QStringLiteral("))"),
              QStringLiteral("'No se puede ' || CASE WHEN ") + clave + QStringLiteral(" THEN 'cambiar la clave de' WHEN ") +
                  cambia_operacion("operacion") + QStringLiteral(" THEN 'cambiar la operacion pendiente de' ELSE ") +
                  cambiar_cual(kCamposDex + kMarcasDex) + QStringLiteral(" END") + dex + QStringLiteral("CASE WHEN ") + debe +
                  QStringLiteral(" THEN ") + detalle_dex(codigo) + QStringLiteral(" || ") + que_hacer("'D'", codigo, "guarde") +
                  QStringLiteral(" ELSE ") + su_numero + QStringLiteral(" || '.' END"),
              QStringLiteral("No se puede cambiar lo que el mensaje llevo a DNA de una declaracion que espera su numero, ni "
                             "la clave de una que lo tiene o lo espera.")});

    const QString dex_numero = cambia_entero("declaracionnumero") + QStringLiteral(" OR ") + cambia_entero("declaracionano");
    auto nro_dex = [](const char* fila) {
        const QString f = QLatin1String(fila);
        return numero_texto(f + QStringLiteral(".declaracionnumero")) + QStringLiteral(" || '/' || ") +
               numero_texto(f + QStringLiteral(".declaracionano"));
    };
    r.append({QStringLiteral("KV_DEX00001_BN"), QStringLiteral("DEX00001"), "UPDATE",
              QStringLiteral("(") + dex_numero + QStringLiteral(") AND (") + debe + QStringLiteral(" OR ") + numerada +
                  QStringLiteral(") AND NOT ") + escribe_respuesta('D', codigo),
              QStringLiteral("'No se puede cambiar el Nro Dex de la declaracion ' || ") + texto(QStringLiteral("old.nombre")) +
                  QStringLiteral(" || ' (' || ") + nro_dex("old") + QStringLiteral(" || ' a ' || ") + nro_dex("new") +
                  QStringLiteral(" || '): ' || CASE WHEN ") + debe + QStringLiteral(" THEN ") + detalle_dex(codigo) +
                  QStringLiteral(" || ") + que_hacer("'D'", codigo, "intentelo") + QStringLiteral(" ELSE ") +
                  kNumeroSoloRespuesta + QStringLiteral(" END"),
              QStringLiteral("No se puede cambiar ni borrar el numero DNA de una declaracion fuera de la respuesta de DNA.")});
    r.append({QStringLiteral("KV_DEX00001_AN"), QStringLiteral("DEX00001"), "UPDATE",
              QStringLiteral("(") + dex_numero + QStringLiteral(") AND ") + escribe_respuesta('D', codigo), {}, {},
              anoto_cambio('D', codigo, nro_dex("old"), nro_dex("new"))});
    numero_unico(r, {"DEX00001", "codigo", entero(QStringLiteral("new.declaracionnumero")) + QStringLiteral(" > 0"),
                     QStringLiteral("(") + distinto("declaracionnumero") + QStringLiteral(" OR ") +
                         distinto("declaracionano") + QLatin1Char(')'),
                     QStringLiteral("o.declaracionnumero = new.declaracionnumero AND o.declaracionano = new.declaracionano"),
                     nro_dex("new"), QStringLiteral("'la declaración ' || ") + texto(QStringLiteral("%F%.nombre")),
                     "el Nro Dex", ""});
}

// The rules of a simplified declaration.
void reglas_ds(QList<TRegla>& r)
{
    const QString id = QStringLiteral("old.id");
    const QString debe = existe_adeudo("'S'", id);
    const QString numerada = entero(QStringLiteral("old.DS")) + QStringLiteral(" > 0");
    const QString ds = QStringLiteral(" || ' la declaracion simplificada ' || ") + texto(QStringLiteral("old.Numero")) +
                       QStringLiteral(" || ': ' || ");
    const QString espera = QStringLiteral("'su mensaje ' || (SELECT 'de la transaccion ' || ") +
                           texto(QStringLiteral("a.idtransaccion")) + QLatin1Char(' ') + adeudos("'S'", id) +
                           QStringLiteral(" LIMIT 1) || ' espera la respuesta de DNA' || ") + que_hacer("'S'", id, "intentelo");
    const QString su_numero = QStringLiteral("'esta numerada en DNA con el numero ' || old.DS || '.'");
    const QString clave = distinto("id");
    r.append({QStringLiteral("KV_DS000001_BD"), QStringLiteral("ds000001"), "DELETE", debe + QStringLiteral(" OR ") + numerada,
              QStringLiteral("'No se puede eliminar'") + ds + QStringLiteral("CASE WHEN ") + debe + QStringLiteral(" THEN ") +
                  espera + QStringLiteral(" ELSE ") + su_numero + QStringLiteral(" || ' ' || ") + kNumeroSoloRespuesta +
                  QStringLiteral(" END"),
              QStringLiteral("No se puede eliminar una declaracion simplificada que tiene o espera un numero DNA.")});
    // what its message carried stays while it owes; the transaction its owed
    // record names, and what its send and its answer write, stay until the
    // answer (or a release) settles it
    r.append({QStringLiteral("KV_DS000001_BU"), QStringLiteral("ds000001"), "UPDATE",
              QStringLiteral("(") + debe + QStringLiteral(" AND (") + alguno_cambia(kCamposDs) + QStringLiteral(" OR (") +
                  alguno_cambia(kMarcasDs) + QStringLiteral(" AND NOT ") + escribe_respuesta('S', id) +
                  QStringLiteral("))) OR (") + clave + QStringLiteral(" AND (") + debe + QStringLiteral(" OR ") + numerada +
                  QStringLiteral("))"),
              QStringLiteral("'No se puede ' || CASE WHEN ") + clave + QStringLiteral(" THEN 'cambiar la clave de' ELSE ") +
                  cambiar_cual(kCamposDs + kMarcasDs) + QStringLiteral(" END") + ds + QStringLiteral("CASE WHEN ") + debe +
                  QStringLiteral(" THEN ") + espera + QStringLiteral(" ELSE ") + su_numero + QStringLiteral(" END"),
              QStringLiteral("No se puede cambiar lo que el mensaje llevo a DNA de una declaracion simplificada que espera "
                             "la respuesta de DNA, ni la clave de una que tiene o espera un numero DNA.")});

    const QString ds_numero = cambia_entero("DS");
    r.append({QStringLiteral("KV_DS000001_BN"), QStringLiteral("ds000001"), "UPDATE",
              ds_numero + QStringLiteral(" AND (") + debe + QStringLiteral(" OR ") + numerada + QStringLiteral(") AND NOT ") +
                  escribe_respuesta('S', id),
              QStringLiteral("'No se puede cambiar el numero DNA de la declaracion simplificada ' || ") +
                  texto(QStringLiteral("old.Numero")) + QStringLiteral(" || ' (' || ") + numero_texto(QStringLiteral("old.DS")) +
                  QStringLiteral(" || ' a ' || ") + numero_texto(QStringLiteral("new.DS")) +
                  QStringLiteral(" || '): ' || CASE WHEN ") + debe + QStringLiteral(" THEN 'su mensaje espera la respuesta de DNA' || ") +
                  que_hacer("'S'", id, "intentelo") + QStringLiteral(" ELSE ") + kNumeroSoloRespuesta + QStringLiteral(" END"),
              QStringLiteral("No se puede cambiar ni borrar el numero DNA de una declaracion simplificada fuera de la "
                             "respuesta de DNA.")});
    r.append({QStringLiteral("KV_DS000001_AN"), QStringLiteral("ds000001"), "UPDATE",
              ds_numero + QStringLiteral(" AND ") + escribe_respuesta('S', id), {}, {},
              anoto_cambio('S', id, numero_texto(QStringLiteral("old.DS")), numero_texto(QStringLiteral("new.DS")))});
    // customs numbers simplified declarations by year
    numero_unico(r, {"ds000001", "id", entero(QStringLiteral("new.DS")) + QStringLiteral(" > 0"),
                     QStringLiteral("(") + distinto("DS") + QStringLiteral(" OR ") + distinto("AnoEnv") + QLatin1Char(')'),
                     QStringLiteral("o.DS = new.DS AND o.AnoEnv = new.AnoEnv"),
                     numero_texto(QStringLiteral("new.DS")) + QStringLiteral(" || ' del año ' || ") +
                         numero_texto(QStringLiteral("new.AnoEnv")),
                     QStringLiteral("'la declaración simplificada ' || ") + texto(QStringLiteral("%F%.Numero")),
                     "el número DNA", ""});
}

// What the messages carried, in the tables of their rows.
void reglas_cargas(QList<TRegla>& r)
{
    TDocumento guia{'G', "'G'",
                    QStringLiteral("'la guia ' || COALESCE((SELECT c.numero FROM CONOCIMIENTOS c WHERE c.id=%DOC%), '')"),
                    detalle_guia(QStringLiteral("%DOC%")),
                    QStringLiteral("EXISTS (SELECT 1 FROM CONOCIMIENTOS c WHERE c.id=%DOC% AND c.NumeroDNA > 0)")};
    for (const THija& h : {THija{"CONOC_MERCADERIAS", "idCono", "las mercaderias"},
                           THija{"PARTIDAS_ARANC", "idConoc", "las partidas arancelarias"},
                           THija{"CONOC_PAGOS", "idCono", "los pagos"}, THija{"CONOC_IMAGENES", "idCono", "las imagenes"},
                           THija{"CONOC_VUCE", "idCono", "los certificados VUCE"}})
        carga_congelada(r, guia, h);
    // a waybill's associations also while one of them owes its acceptance
    guia.tipos_adeudo = "'G','A'";
    carga_congelada(r, guia, {"CONOC_ASOC", "idcono", "las asociaciones"});

    const TDocumento dex{'D', "'D'",
                         QStringLiteral("'la declaracion ' || COALESCE((SELECT d.nombre FROM DEX00001 d WHERE "
                                        "d.codigo=%DOC%), '')"),
                         detalle_dex(QStringLiteral("%DOC%")),
                         QStringLiteral("EXISTS (SELECT 1 FROM DEX00001 d WHERE d.codigo=%DOC% AND d.declaracionnumero > 0)")};
    carga_congelada(r, dex, {"DEX00002", "codigo", "las mercaderias"});
    carga_congelada(r, dex, {"DEX00003", "codigo", "las sacas"});

    const TDocumento ds{'S', "'S'",
                        QStringLiteral("'la declaracion simplificada ' || COALESCE((SELECT d.Numero FROM ds000001 d WHERE "
                                       "d.id=%DOC%), '')"),
                        QStringLiteral("(SELECT 'su mensaje de la transaccion ' || ") + texto(QStringLiteral("a.idtransaccion")) +
                            QStringLiteral(" || ' espera la respuesta de DNA' ") + adeudos("'S'", QStringLiteral("%DOC%")) +
                            QStringLiteral(" LIMIT 1)"),
                        QStringLiteral("EXISTS (SELECT 1 FROM ds000001 d WHERE d.id=%DOC% AND d.DS > 0)")};
    for (const THija& h : {THija{"ds000002", "id", "las lineas"}, THija{"ds000004", "ID", "las asociaciones de las lineas"},
                           THija{"ds000005", "ID", "los contenedores"},
                           THija{"ds000006", "ID", "los contenedores de las asociaciones"},
                           THija{"ds000007", "ID", "los precintos"}, THija{"ds000010", "id_ds", "las asociaciones D.S.T."},
                           THija{"ds000011", "id_ds", "los documentos"}})
        carga_congelada(r, ds, h);
}

QList<TRegla> reglas()
{
    QList<TRegla> r;
    reglas_guia(r);
    reglas_dex(r);
    reglas_ds(r);
    reglas_cargas(r);
    return r;
}

QString escapo(const QString& t)
{
    QString r = t;
    return QLatin1Char('\'') + r.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString momento(const TRegla& g)
{
    return g.anoto.isEmpty() ? QStringLiteral(" BEFORE ") : QStringLiteral(" AFTER ");
}

// The body of a rule's function on PostgreSQL, as the server keeps it
// (pg_proc.prosrc): its function composes the refusal.
QString cuerpo_postgres(const TRegla& g)
{
    const QString hace = g.anoto.isEmpty() ? QStringLiteral("RAISE EXCEPTION USING ERRCODE = '") +
                                                 QLatin1String(SQLSTATE_REGLA) + QStringLiteral("', MESSAGE = ") + g.mensaje
                                           : g.anoto;
    return QStringLiteral(" BEGIN IF ") + g.condicion + QStringLiteral(" THEN ") + hace + QStringLiteral("; END IF; RETURN ") +
           (qstrcmp(g.evento, "DELETE") == 0 ? QStringLiteral("OLD") : QStringLiteral("NEW")) + QStringLiteral("; END ");
}

// The statement that makes a rule's trigger, as the engine describes it
// again: on SQLite the statement itself (sqlite_master.sql); any program
// reads the file's rule, so it raises a fixed text (the program's
// connections tell more, see temporales_sqlite). On PostgreSQL as
// pg_get_triggerdef writes it (its names in lower case, the table's without
// its schema).
QString disparador(const TRegla& g, bool postgres)
{
    if (postgres)
        return QStringLiteral("CREATE TRIGGER ") + g.nombre.toLower() + momento(g) + QLatin1String(g.evento) +
               QStringLiteral(" ON ") + g.tabla.toLower() + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") +
               g.nombre.toLower() + QStringLiteral("()");
    const QString hace = g.anoto.isEmpty() ? QStringLiteral("SELECT RAISE(ABORT, ") +
                                                 escapo(QLatin1String(TEXTO_REGLA_FIJA) + QStringLiteral(" (") + g.nombre +
                                                        QStringLiteral("): ") + g.fijo) +
                                                 QLatin1Char(')')
                                           : g.anoto;
    return QStringLiteral("CREATE TRIGGER ") + g.nombre + momento(g) + QLatin1String(g.evento) + QStringLiteral(" ON ") +
           g.tabla + QStringLiteral(" FOR EACH ROW WHEN ") + g.condicion + QStringLiteral(" BEGIN ") + hace +
           QStringLiteral("; END");
}

// A rule as a start compares it with the one the database holds: on
// PostgreSQL its trigger and its function's body.
QString definicion(const TRegla& g, bool postgres)
{
    return postgres ? disparador(g, true) + QLatin1Char('\n') + cuerpo_postgres(g) : disparador(g, false);
}

// A rule's condition is one expression over the row's columns: planned for
// the values of each row, it folds to a constant and the server plans it
// again at every row (several times the rule's own work on a waybill's
// save). Its functions keep one plan, where the server can (12 on).
constexpr char kPlanRegla[] = "plan_cache_mode=force_generic_plan";

// What a rule's function sets while it runs ("" nothing), as pg_proc keeps it.
QString config_reglas_postgres(TQndQuery& q)
{
    abro_consulta(q, {QStringLiteral("select current_setting('server_version_num') as version")});
    const int version = q.FieldByName(QStringLiteral("version")).AsString().trimmed().toInt();
    q.Close();
    return version >= 120000 ? QString::fromLatin1(kPlanRegla) : QString();
}

// The statements that make a rule (again), each to be run on its own; on
// PostgreSQL its function sets `config` (config_reglas_postgres).
QStringList sentencias_regla(const TRegla& g, bool postgres, const QString& config = {})
{
    if (postgres)
        return {QStringLiteral("CREATE OR REPLACE FUNCTION ") + g.nombre +
                    QStringLiteral("() RETURNS trigger LANGUAGE plpgsql ") +
                    (config.isEmpty() ? QString()
                                      : QStringLiteral("SET ") + QString(config).replace(QLatin1Char('='), QStringLiteral(" = ")) +
                                            QLatin1Char(' ')) +
                    QStringLiteral("AS $regla$") + cuerpo_postgres(g) + QStringLiteral("$regla$"),
                QStringLiteral("DROP TRIGGER IF EXISTS ") + g.nombre + QStringLiteral(" ON ") + g.tabla,
                disparador(g, true)};
    return {QStringLiteral("DROP TRIGGER IF EXISTS main.") + g.nombre, disparador(g, false)};
}

// The same refusals as this program's connections tell them: temporary
// triggers (of the connection alone, never in the file), which fire before the
// file's own, composing the text with the program's function.
QStringList temporales_sqlite(const QList<TRegla>& todas)
{
    QStringList r;
    for (const TRegla& g : todas) {
        if (!g.anoto.isEmpty())
            continue;
        const QString nombre = g.nombre + QStringLiteral("_T");
        r << QStringLiteral("DROP TRIGGER IF EXISTS temp.") + nombre
          << QStringLiteral("CREATE TEMP TRIGGER ") + nombre + QStringLiteral(" BEFORE ") + QLatin1String(g.evento) +
                 QStringLiteral(" ON main.") + g.tabla + QStringLiteral(" FOR EACH ROW WHEN ") + g.condicion +
                 QStringLiteral(" BEGIN SELECT ") + QLatin1String(FUNCION_RECHAZO) + QLatin1Char('(') + g.mensaje +
                 QStringLiteral("); END");
    }
    return r;
}

// What the rules read and write besides the documents: the answer being
// stored, the changes of numbers, the rules' version and the lowest program
// version that may write under them.
const QStringList kTablasReglas{
    QStringLiteral("create table if not exists ESCRITURAS_DNA (tipo varchar(1), documento integer, idtransaccion "
                   "varchar(20), motivo varchar(250), usuario varchar(100), fecha varchar(8), hora varchar(8))"),
    QStringLiteral("create table if not exists CAMBIOS_NUMERO_DNA (tipo varchar(1), documento integer, anterior "
                   "varchar(30), nuevo varchar(30), idtransaccion varchar(20), motivo varchar(250), usuario varchar(100), "
                   "fecha varchar(8), hora varchar(8))"),
    QStringLiteral("create table if not exists REGLAS_DNA (version integer)"),
    QStringLiteral("create table if not exists PROGRAMA_MINIMO (version varchar(20))"),
};

// The indexes the rules read (the search of a repeated number reads the
// documents' tables by their numbers), each made where its table is and it is
// not: a statement that makes one already there still locks its table on a
// server, against every station's writes.
struct TIndice {
    const char* tabla;
    const char* nombre;
    const char* columnas;
};
const TIndice kIndicesReglas[] = {
    {"CAMBIOS_NUMERO_DNA", "CAMBIOS_NUMERO_DNAX01", "tipo, documento"},
    {"CONOCIMIENTOS", "KV_CONOCIMIENTOS_DNA", "NumeroDNA, manifiesto"},
    {"DEX00001", "KV_DEX00001_DNA", "declaracionnumero, declaracionano"},
    {"ds000001", "KV_DS000001_DNA", "DS, AnoEnv"},
};

// The names of the office's own schema of one kind ("table" or "index"), in
// upper case.
QSet<QString> nombres_de_la_oficina(TQndQuery& q, bool postgres, const char* tipo)
{
    const bool tablas = qstrcmp(tipo, "table") == 0;
    QSet<QString> r;
    q.SQL = QStringList{
        postgres ? (tablas ? QStringLiteral("select tablename as nombre from pg_tables where schemaname = current_schema()")
                           : QStringLiteral("select indexname as nombre from pg_indexes where schemaname = current_schema()"))
                 : QStringLiteral("select name as nombre from sqlite_master where type='") + QLatin1String(tipo) +
                       QLatin1Char('\'')};
    for (q.Open(); !q.Eof(); q.Next())
        r.insert(q.FieldByName(QStringLiteral("nombre")).AsString().trimmed().toUpper());
    q.Close();
    return r;
}

// A trigger the database holds in the office's own schema: its table and its
// definition as `definicion` writes one. On PostgreSQL one disabled, or whose
// function is not a plain plpgsql function of that schema, has none.
struct THecha {
    QString tabla;
    QString definicion;
};

QHash<QString, THecha> reglas_hechas(TQndQuery& q, bool postgres, const QString& config)
{
    // a function that sets anything else (a search path) is not the rule's
    q.SQL = QStringList{
        postgres ? QStringLiteral(
                       "select t.tgname as nombre, c.relname as tabla, n.nspname as esquema, p.prosrc as cuerpo, "
                       "case when t.tgenabled = 'O' and p.pronamespace = c.relnamespace and "
                       "coalesce(array_to_string(p.proconfig, ','), '') = ") + q.StrQuoted(config) + QStringLiteral(" and "
                       "l.lanname = 'plpgsql' then pg_get_triggerdef(t.oid) else '' end as definicion "
                       "from pg_trigger t join pg_class c on c.oid = t.tgrelid join pg_namespace n on n.oid = c.relnamespace "
                       "join pg_proc p on p.oid = t.tgfoid join pg_language l on l.oid = p.prolang "
                       "where not t.tgisinternal and n.nspname = current_schema()")
                 : QStringLiteral("select name as nombre, tbl_name as tabla, sql as definicion from sqlite_master where "
                                  "type='trigger'")};
    QHash<QString, THecha> r;
    for (q.Open(); !q.Eof(); q.Next()) {
        THecha h{q.FieldByName(QStringLiteral("tabla")).AsString().trimmed(),
                 q.FieldByName(QStringLiteral("definicion")).AsString()};
        if (postgres && !h.definicion.isEmpty())
            h.definicion = h.definicion.replace(
                               QStringLiteral(" ON ") + q.FieldByName(QStringLiteral("esquema")).AsString() + QLatin1Char('.'),
                               QStringLiteral(" ON ")) +
                           QLatin1Char('\n') + q.FieldByName(QStringLiteral("cuerpo")).AsString();
        r.insert(q.FieldByName(QStringLiteral("nombre")).AsString().trimmed().toUpper(), h);
    }
    q.Close();
    return r;
}

// Makes the rules exactly as this version defines them, on the tables the
// office has: one missing, changed or (PostgreSQL) disabled is made again,
// one of this program's that this version no longer makes is taken away.
void hago_reglas(TQndQuery& q, const QList<TRegla>& todas, bool postgres)
{
    const QSet<QString> tablas = nombres_de_la_oficina(q, postgres, "table");
    const QString config = postgres ? config_reglas_postgres(q) : QString();
    const QHash<QString, THecha> hechas = reglas_hechas(q, postgres, config);
    QSet<QString> propias;
    for (const TRegla& g : todas) {
        if (!tablas.contains(g.tabla.toUpper()))
            continue;
        propias.insert(g.nombre.toUpper());
        const auto hecha = hechas.constFind(g.nombre.toUpper());
        if (hecha != hechas.cend() && hecha->definicion == definicion(g, postgres))
            continue;
        for (const QString& sql : sentencias_regla(g, postgres, config))
            ejecuto_sentencia(q, {sql});
    }
    for (auto it = hechas.cbegin(); it != hechas.cend(); ++it)
        if (it.key().startsWith(QLatin1String("KV_")) && !propias.contains(it.key()))
            ejecuto_sentencia(q, {postgres ? QStringLiteral("DROP TRIGGER ") + it.key() + QStringLiteral(" ON ") + it->tabla
                                           : QStringLiteral("DROP TRIGGER main.") + it.key()});
    const QSet<QString> indices = nombres_de_la_oficina(q, postgres, "index");
    for (const TIndice& i : kIndicesReglas)
        if (tablas.contains(QString::fromLatin1(i.tabla).toUpper()) && !indices.contains(QLatin1String(i.nombre)))
            ejecuto_sentencia(q, {QStringLiteral("create index ") + QLatin1String(i.nombre) + QStringLiteral(" on ") +
                                  QLatin1String(i.tabla) + QStringLiteral(" (") + QLatin1String(i.columnas) +
                                  QLatin1Char(')')});
}

// The rules' version the database holds and the lowest program version it
// takes (0 when it holds none).
struct TVersionesGuardadas {
    int reglas = 0;
    TVersionPrograma piso;
};

TVersionesGuardadas leo_versiones(TQndQuery& q, bool con_reglas, bool con_piso)
{
    TVersionesGuardadas v;
    if (con_reglas && abro_consulta(q, {QStringLiteral("select max(version) as version from REGLAS_DNA")}))
        v.reglas = q.FieldByName(QStringLiteral("version")).AsInteger();
    q.Close();
    if (con_piso)
        for (abro_consulta(q, {QStringLiteral("select version from PROGRAMA_MINIMO")}); !q.Eof(); q.Next())
            v.piso = std::max(v.piso, TVersionPrograma::de_texto(q.FieldByName(QStringLiteral("version")).AsString()));
    q.Close();
    return v;
}

// `base`: the database's alias, as the user knows it.
QString rechazo_por_versiones(const TVersionesGuardadas& v, const QString& base)
{
    const TVersionPrograma este = TVersionPrograma::del_programa();
    if (v.piso <= este && v.reglas <= kVersionReglas)
        return {};
    const QString no_trabaja = QStringLiteral("Para no enviar a DNA nada que después no podría guardar, este programa "
                                              "no trabaja con ella: instale en este puesto ");
    if (este < v.piso)
        return QStringLiteral("La base de datos %1 necesita Korvanda %2 o posterior, y este programa es la versión %3. ")
                   .arg(base, v.piso.texto(), este.texto()) +
               no_trabaja + QStringLiteral("Korvanda %1 o posterior.").arg(v.piso.texto());
    return QStringLiteral("La base de datos %1 tiene las reglas de una versión de Korvanda posterior a esta (%2). ")
               .arg(base, este.texto()) +
           no_trabaja + QStringLiteral("la versión de Korvanda con que se actualizó la base.");
}

// The rules' version, and the floor it raises, written when they changed.
void anoto_versiones(TQndQuery& q, const TVersionesGuardadas& v)
{
    if (v.reglas != kVersionReglas) {
        ejecuto_sentencia(q, {QStringLiteral("delete from REGLAS_DNA")});
        ejecuto_sentencia(q, {QStringLiteral("insert into REGLAS_DNA (version) values (") +
                              QString::number(kVersionReglas) + QLatin1Char(')')});
    }
    const TVersionPrograma piso = kProgramaDeReglas[kVersionReglas - 1];
    if (v.piso < piso) {
        ejecuto_sentencia(q, {QStringLiteral("delete from PROGRAMA_MINIMO")});
        ejecuto_sentencia(q, {QStringLiteral("insert into PROGRAMA_MINIMO (version) values (") + q.StrQuoted(piso.texto()) +
                              QLatin1Char(')')});
    }
}

// Two starts never make the rules at once: the second waits for the first
// and then finds them made. On SQLite the transaction is the file's one
// writer; on PostgreSQL a lock held to the end of the transaction, one per
// office schema.
void espero_otros_arranques(TQndQuery& q)
{
    abro_consulta(q, {QStringLiteral("select count(*) as n from (select pg_advisory_xact_lock(hashtext(current_schema() "
                                     "|| '.korvanda_reglas'))) l")});
    q.Close();
}

constexpr bool pisos_en_orden()
{
    for (int i = 1; i < kVersionReglas; ++i)
        if (kProgramaDeReglas[i] < kProgramaDeReglas[i - 1])
            return false;
    return true;
}
static_assert(pisos_en_orden(), "a newer version of the rules never takes an older program");
static_assert(kProgramaDeReglas[kVersionReglas - 1] <=
                  TVersionPrograma{{KORVANDA_VERSION_MAJOR + 0, KORVANDA_VERSION_MINOR + 0, KORVANDA_VERSION_PATCH + 0,
                                    KORVANDA_VERSION_TWEAK + 0}},
              "the rules this program makes are of a program of its version or older: raise the project's version");

} // namespace

QString TVersionPrograma::texto() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(partes[0]).arg(partes[1]).arg(partes[2]).arg(partes[3]);
}

TVersionPrograma TVersionPrograma::de_texto(const QString& texto)
{
    TVersionPrograma v;
    const QStringList partes = texto.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMin<qsizetype>(partes.size(), 4); ++i)
        v.partes[size_t(i)] = qMax(0, partes[i].toInt());
    return v;
}

TVersionPrograma TVersionPrograma::del_programa()
{
    return de_texto(doy_version(4));
}

QStringList sentencias_reglas_adeudos(const QString& driver)
{
    QStringList r;
    for (const TRegla& g : reglas())
        r << sentencias_regla(g, driver == QLatin1String("POSTGRESQL"));
    return r;
}

QString rechazo_version_programa(TQndQuery& q)
{
    const bool con_reglas = pruebo_consulta(q, {QStringLiteral("select version from REGLAS_DNA where 1=0")});
    const bool con_piso = pruebo_consulta(q, {QStringLiteral("select version from PROGRAMA_MINIMO where 1=0")});
    return rechazo_por_versiones(leo_versiones(q, con_reglas, con_piso), q.Database->Alias);
}

void aseguro_reglas_adeudos(TQndQuery& q)
{
    const bool postgres = q.Driver == QLatin1String("POSTGRESQL");
    if (!postgres && q.Driver != QLatin1String("SQLITE"))
        return;
    q.Close();
    const QList<TRegla> todas = reglas();
    {
        TTransaccion t(q.Database);
        if (postgres)
            espero_otros_arranques(q);
        for (const QString& sql : kTablasReglas)
            ejecuto_sentencia(q, {sql});
        // a newer program's rules are never replaced by an older one's
        const TVersionesGuardadas guardadas = leo_versiones(q, true, true);
        if (const QString viejo = rechazo_por_versiones(guardadas, q.Database->Alias); !viejo.isEmpty())
            throw EDatabaseError(viejo);
        hago_reglas(q, todas, postgres);
        anoto_versiones(q, guardadas);
        t.commit();
    }
    if (!postgres) {
        // this connection, and each the program opens from now on
        const QStringList temporales = temporales_sqlite(todas);
        MotorSqlite::fijo_sentencias_al_abrir(temporales);
        for (const QString& sql : temporales)
            ejecuto_sin_error(q, {sql});
    }
}

TEscrituraDna::TEscrituraDna(DBConn* db, TTipoAdeudo tipo, int documento, const QString& motivo,
                             const QString& idTransaccion)
    : q_(std::make_unique<TQndQuery>(db)), tipo_(tipo), documento_(documento)
{
    // Its row lets the document's rules through until it is taken away: one
    // committed by itself would leave them open for good.
    if (!db || !db->en_transaccion())
        throw EDatabaseError(QStringLiteral("No se guardó la respuesta de DNA del documento %1: se guarda solo dentro "
                                            "de una transacción, que no estaba abierta. No se cambió nada.")
                                 .arg(documento));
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
