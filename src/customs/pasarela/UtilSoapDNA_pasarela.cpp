// The relay's server side, carried by the relay client: checking an incoming
// request (declarant, signer, authorisation), signing it again with the
// declarant's certificate, numbering and filing messages, error answers and
// the customs SOAP call's preparation. It works on the relay's own database
// and folders, never on the office's.

#include "UtilSoapDNA.h"

#include "ArchivoElegido.h"
#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "Funciones_Xml.h"
#include "HttpsClientX.h"
#include "XmlDoc.h"
#include "cou_configuracion.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <libxml/tree.h>

namespace korvanda {

// Keeps the text twice: as UTF-8 bytes for what(), for a caller that catches std::exception, and
// as a QString in Message for the windows.
EPasarela::EPasarela(const QString& mensaje) : std::runtime_error(mensaje.toStdString()), Message(mensaje) {}

QString doy_dir_soapdna()
{
    // The setting is read at each call, so a changed folder counts from the next file on.
    // cleanPath drops a trailing slash, and callers add their own "/" before a subfolder.
    const QString valor = leo_valor_programa(QStringLiteral("DIR_SOAPDNA")).trimmed();
    if (!valor.isEmpty())
        return QDir::cleanPath(valor);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvanda/soapdna");
}

namespace {

// Put in front of a request before it is parsed, and the first line of each answer XmlError
// builds.
const char* const kDeclaracion = "<?xml version = \"1.0\" encoding = \"ISO-8859-1\"?>";

// A value written into the answer: escaped once.
QString esc(const QString& v)
{
    QString r = v;
    // The ampersand goes first: "a<b&c" gives "a&lt;b&amp;c". Replaced last, it would also catch
    // the "&" of the "&lt;" just written. Quotes stay as they are, so the result fits element
    // content, not an attribute value.
    r.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    r.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    r.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return r;
}

// Only the value is escaped; the name goes in as given and must already be a valid tag name.
QString elemento(const QString& nombre, const QString& valor)
{
    return QLatin1Char('<') + nombre + QLatin1Char('>') + esc(valor) + QStringLiteral("</") + nombre + QLatin1Char('>');
}

// Minutes, seconds and milliseconds for the log: 65432 ms gives "01:05:432". Minutes are not
// folded into hours, so a longer run simply shows a bigger first number.
QString transcurrido(const QElapsedTimer& t)
{
    const qint64 ms = t.elapsed();
    return QStringLiteral("%1:%2:%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The request as text: Base64 of ISO-8859-1 bytes, every letter as it came
// ("ÿ" is a letter of names and addresses, never markup).
bool decodifico(const QString& base64, QString& texto)
{
    // Blanks at the ends are forgiven, but any other foreign character, a line break in the middle
    // included, makes the whole decoding fail instead of being skipped. On failure `texto` is left
    // untouched; an empty input succeeds with an empty text.
    const auto r = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return false;
    texto = de_latin1(r.decoded);
    return true;
}

// A bare "&" and the accented letters as references, as a client program
// may send them; the references the request already holds ("&amp;",
// "&#241;") stay as they are instead of being escaped a second time.
QString entidades_del_pedido(const QString& texto)
{
    // Matches an ampersand that was escaped although it began a reference: a decimal one, a
    // hexadecimal one or a named one. "&amp;#241;" goes back to "&#241;", while the "&amp;" of "A
    // &amp; B" has no reference after it and stays escaped.
    static const QRegularExpression doble(QStringLiteral("&amp;(#[0-9]+;|#x[0-9A-Fa-f]+;|[A-Za-z_][A-Za-z0-9._-]*;)"));
    QString r = acentos_a_entidades(texto);
    r.replace(doble, QStringLiteral("&\\1"));
    return r;
}

// The id is padded with zeros to 14 digits: prefix "IN" and id 1234 give "IN00000000001234.xml".
// Names of equal length sort in the order of their ids.
QString numero_archivo(const QString& prefijo, int id)
{
    return prefijo + QStringLiteral("%1").arg(id, 14, 10, QLatin1Char('0')) + QStringLiteral(".xml");
}

// An existing file of that name is replaced. A write that takes fewer bytes than given counts as a
// failure, just like a file that cannot be opened. The folder must exist already, since opening a
// file does not create it.
void escribo_archivo(const QString& camino, const QByteArray& datos)
{
    QFile f(camino);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        throw EPasarela(QStringLiteral("No se pudo guardar el mensaje en %1: %2").arg(camino, f.errorString()));
}

} // namespace

// ------------------------------------------------------------ the database

TQndQuery& TSoapDNA::consulta_ws()
{
    // The whole class shares this one query, so each method reads what it needs and closes it
    // before another look-up uses it. A reference kept by a caller sees its rows replaced by the
    // next look-up.
    if (Cons)
        return *Cons;
    // a connection of its own: the office's parameters stay as they are
    TDBParameters p = g::parametros_bd;
    // Changes a copy of the shared parameters; only this connection sees the relay's data source
    // and user.
    p.Alias = origen_ws;
    p.Username = QStringLiteral("sysdba");
    p.Password = QStringLiteral("plumbtide");
    p.Path.clear();
    // The three kinds named here are kept as the office has them; with any other kind the relay's
    // connection uses BDFireDac.
    if (p.Tipo != TDBAccess::BDAdo && p.Tipo != TDBAccess::BDSqlConn && p.Tipo != TDBAccess::BDFireDac)
        p.Tipo = TDBAccess::BDFireDac;
    auto conexion = std::make_unique<DBConn>();
    if (!conexion->Connect(p))
        throw EPasarela(QStringLiteral("No hay conexión con la base de datos del relay (origen de datos %1): %2")
                            .arg(origen_ws, conexion->UltimoError));
    // The members are filled only after the connection succeeded, so a failed attempt leaves Cons
    // empty and the next call tries again. Cons points into base; base is declared before it in
    // the class and is therefore destroyed after it.
    base = std::move(conexion);
    Cons = std::make_unique<TQndQuery>(base.get());
    return *Cons;
}

// A declarant is enabled per exchange: the same document may be found for one exchange number and
// not for another.
bool TSoapDNA::existe_declarante(int tipo_doc_, const QString& nro_doc_, int intercambio)
{
    TQndQuery& q = consulta_ws();
    const bool hay = abro_consulta(q, {QStringLiteral("select * from wsdeclarantes"),
                                       QStringLiteral("where tipo_doc=") + QString::number(tipo_doc_),
                                       QStringLiteral("and nro_doc=") + q.StrQuoted(nro_doc_),
                                       QStringLiteral("and intercambio=") + QString::number(intercambio)});
    q.Close();
    return hay;
}

// Empty both when there is no such row and when its serial is blank; GetXmlStatus answers -11 for
// either.
QString TSoapDNA::doy_certserial_declarante(int tipo_doc_, const QString& nro_doc_, int intercambio)
{
    TQndQuery& q = consulta_ws();
    QString r;
    if (abro_consulta(q, {QStringLiteral("select * from wsdeclarantes"),
                          QStringLiteral("where tipo_doc=") + QString::number(tipo_doc_),
                          QStringLiteral("and nro_doc=") + q.StrQuoted(nro_doc_),
                          QStringLiteral("and intercambio=") + QString::number(intercambio)}))
        r = q.FieldByName(QStringLiteral("certserial")).AsString().trimmed();
    q.Close();
    return r;
}

// Gives 0 when no declarant has that serial. GetXmlStatus passes the serial it has just read from
// the declarant's own row.
int TSoapDNA::doy_id_declarante(const QString& serial)
{
    TQndQuery& q = consulta_ws();
    int r = 0;
    if (abro_consulta(q, {QStringLiteral("select id from wsdeclarantes"), QStringLiteral("where certserial=") + q.StrQuoted(serial)}))
        r = q.Fields(0).AsInteger();
    q.Close();
    return r;
}

QString TSoapDNA::doy_pfxfile(int id)
{
    TQndQuery& q = consulta_ws();
    QString r;
    if (abro_consulta(q, {QStringLiteral("select pfxfile from wsdeclarantes"), QStringLiteral("where id=") + QString::number(id)}))
        r = q.Fields(0).AsString().trimmed();
    q.Close();
    return r;
}

// Unlike the file name, the password is not trimmed, because a blank at either end may belong to
// it.
QString TSoapDNA::doy_pfxpass(int id)
{
    TQndQuery& q = consulta_ws();
    QString r;
    if (abro_consulta(q, {QStringLiteral("select pfxpass from wsdeclarantes"), QStringLiteral("where id=") + QString::number(id)}))
        r = q.Fields(0).AsString();
    q.Close();
    return r;
}

// Gives 0 for a certificate whose serial is not in wsclientes; GetXmlStatus then looks for an
// authorisation with client 0.
int TSoapDNA::doy_id_cliente(const QString& serial)
{
    TQndQuery& q = consulta_ws();
    int r = 0;
    if (abro_consulta(q, {QStringLiteral("select id from wsclientes"), QStringLiteral("where certserial=") + q.StrQuoted(serial)}))
        r = q.Fields(0).AsInteger();
    q.Close();
    return r;
}

bool TSoapDNA::existe_autorizacion(int declarante, int cliente, int intercambio)
{
    TQndQuery& q = consulta_ws();
    const bool hay = abro_consulta(q, {QStringLiteral("select * from wsautorizaciones"),
                                       QStringLiteral("where iddeclarante=") + QString::number(declarante),
                                       QStringLiteral("and idcliente=") + QString::number(cliente),
                                       QStringLiteral("and intercambio=") + QString::number(intercambio)});
    q.Close();
    return hay;
}

// Also 0 when there is no authorisation row, so GetXmlStatus asks existe_autorizacion first. The
// value 1 makes SignDae leave the client's signature in place.
int TSoapDNA::doy_tipo_firmado(int declarante, int cliente, int intercambio)
{
    TQndQuery& q = consulta_ws();
    int r = 0;
    if (abro_consulta(q, {QStringLiteral("select * from wsautorizaciones"),
                          QStringLiteral("where iddeclarante=") + QString::number(declarante),
                          QStringLiteral("and idcliente=") + QString::number(cliente),
                          QStringLiteral("and intercambio=") + QString::number(intercambio)}))
        r = q.FieldByName(QStringLiteral("tipo_firmado")).AsInteger();
    q.Close();
    return r;
}

// The number comes from the table wsintercambio and is the one used for declarants and
// authorisations. doy_codigo_intercambio numbers the types from its own fixed list instead, and
// salvo_archivo_in files messages with that one.
int TSoapDNA::doy_id_intercambio(const QString& nombre)
{
    TQndQuery& q = consulta_ws();
    int r = 0;
    if (abro_consulta(q, {QStringLiteral("select id from wsintercambio"), QStringLiteral("where nombre=") + q.StrQuoted(nombre)}))
        r = q.Fields(0).AsInteger();
    q.Close();
    return r;
}

int TSoapDNA::doy_codigo_intercambio(const QString& tipo)
{
    // The position in this list is the code: "VIAJES" is 1, "MANIF" 8 and "AMPARO" 15. These
    // numbers are written into the table mensajes, so a new type goes at the end; inserting or
    // reordering would change the meaning of rows already filed.
    static const char* const nombres[] = {"VIAJES", "FACTURAS", "SOBRE",    "RELIQUIDACION", "STOCK",
                                          "ORIGEN", "MS",       "MANIF",    "IMAGEN",        "CONSOLIDA",
                                          "CONVALIDA", "DECRETO", "TELEDESP", "COURIER",     "AMPARO"};
    const QString t = tipo.trimmed().toUpper();
    for (int i = 0; i < int(std::size(nombres)); ++i)
        if (t == QLatin1String(nombres[i]))
            return i + 1;
    return 0;
}

void TSoapDNA::actualizo_vencimiento(int tipo, const QString& serial, const QDateTime& fecha)
{
    // The table's name goes into the statement unquoted, so it is chosen from two fixed names here
    // and never taken from the caller. Any other kind does nothing.
    const char* tabla = tipo == 1 ? "wsdeclarantes" : tipo == 2 ? "wsclientes" : nullptr;
    if (!tabla)
        return;
    TQndQuery& q = consulta_ws();
    // Only the day is kept, as in "20300131"; the hour of expiry is dropped. A serial found in no
    // row changes nothing.
    ejecuto_sentencia(q, {QStringLiteral("update %1 set vencimiento=").arg(QLatin1String(tabla)) +
                              q.StrQuoted(fecha.toString(QStringLiteral("yyyyMMdd"))),
                          QStringLiteral("where certserial=") + q.StrQuoted(serial)});
}

// Looks only among declarants of document kind 4 and does not ask for an exchange. Without a row
// both output arguments keep what the caller had in them, so they should be empty beforehand.
void TSoapDNA::Get_Certificate_Data(const QString& Rut, QString& PfxFile, QString& Pfxpass)
{
    TQndQuery& q = consulta_ws();
    if (abro_consulta(q, {QStringLiteral("select * from wsdeclarantes where"), QStringLiteral("tipo_doc=4"),
                          QStringLiteral("and nro_doc=") + q.StrQuoted(Rut)})) {
        PfxFile = q.FieldByName(QStringLiteral("PfxFile")).AsString().trimmed();
        Pfxpass = q.FieldByName(QStringLiteral("Pfxpass")).AsString();
    }
    q.Close();
}

QString TSoapDNA::sha1ENC(const QString& Input)
{
    return TX509Signer::sha1ENC(Input);
}

// ------------------------------------------------------------ checking a request

int TSoapDNA::GetXmlStatus(const QString& req, QString& DAE)
{
    // Raises before anything is cleared, so a failed connection leaves the state of the previous
    // request as it was.
    consulta_ws(); // without the relay's database nothing can be checked
    QElapsedTimer reloj;
    reloj.start();
    log.clear();
    tipo_doc = 0;
    nro_doc.clear();
    Intercambio.clear();
    cert.reset();
    // nothing of the previous request's declarant is answered for this one
    certDecla = std::make_unique<TX509Certificate>();
    sn_decla.clear();
    sn_mensaje.clear();
    coddecla = codcliente = codintercambio = 0;
    tipo_de_firma = 0;

    QString texto;
    const bool base64 = decodifico(req, texto);
    // An XML text may hold one declaration, at its very start. This one is taken out because
    // kDeclaracion is put in front for the parse below; only this exact spelling is recognised.
    texto.remove(QLatin1String("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>"));
    // Set before the first return, so that XmlError(-1) can show the text that did not parse. When
    // the Base64 was bad the text is empty here.
    _dae = esc(texto);
    DAE = _dae;
    log << QStringLiteral("remplazo caracteres ") + transcurrido(reloj);
    // The Base64 result is tested first, so a request that did not decode is not parsed. The
    // entities are made only in the text that is parsed; `DAE` and `_dae` keep the request's own
    // letters.
    if (!base64 || !xml.cargo_texto(QLatin1String(kDeclaracion) + entidades_del_pedido(texto)))
        return -1;
    int paso = 0;
    // Each mark carries its number and the time since the start. A request signed by the declarant
    // leaves six marks, one from an authorised client seven, so the last mark shows how far a
    // refused request came.
    auto anoto_paso = [&] { log << QStringLiteral("paso %1 ").arg(++paso) + transcurrido(reloj); };
    anoto_paso();

    const TXmlNodo raiz = xml.raiz();
    if (!raiz)
        return -2;
    // The document is checked before the exchange code: a request lacking both is answered -6, not
    // -3. A tag that is present but holds no text counts as missing here, whereas the exchange
    // code has separate answers for the two cases.
    const TXmlNodo tipo = xml_doy_hijo(raiz, QStringLiteral("TipoDocumento"));
    if (!tipo || !tipo.es_texto() || tipo.texto().trimmed().isEmpty())
        return -6;
    tipo_doc = xml_doy_entero(raiz, QStringLiteral("TipoDocumento"));
    const TXmlNodo numero = xml_doy_hijo(raiz, QStringLiteral("IdDocumento"));
    if (!numero || !numero.es_texto() || numero.texto().trimmed().isEmpty())
        return -7;
    nro_doc = numero.texto().trimmed();
    const TXmlNodo codigo = xml_doy_hijo(raiz, QStringLiteral("CodigoIntercambio"));
    if (!codigo)
        return -3;
    if (!codigo.es_texto() || codigo.texto().trimmed().isEmpty())
        return -4;
    // Put in upper case because it is looked up by name in wsintercambio; "courier" and "COURIER"
    // are the same exchange.
    Intercambio = codigo.texto().trimmed().toUpper();
    anoto_paso();

    // The certificate is taken from the request's own signature and identifies who sent it, either
    // the declarant or a client acting for one.
    cert = TX509Signer::X509CertOnXml(raiz);
    if (!cert)
        return -9;
    anoto_paso();

    // An exchange the table does not know gives 0, and the declarant is then looked up with that
    // number.
    codintercambio = doy_id_intercambio(Intercambio);
    if (!existe_declarante(tipo_doc, nro_doc, codintercambio))
        return -10;
    anoto_paso();

    sn_mensaje = cert->SerialNumber();
    // The sender is noted as a client (kind 2) before it is known whether it is one; a serial not
    // in wsclientes matches no row.
    actualizo_vencimiento(2, sn_mensaje, cert->ValidTo());
    sn_decla = doy_certserial_declarante(tipo_doc, nro_doc, codintercambio);
    if (sn_decla.isEmpty())
        return -11;
    coddecla = doy_id_declarante(sn_decla);
    codcliente = doy_id_cliente(sn_mensaje);
    anoto_paso();

    // Different serials mean that somebody else signed for the declarant. That needs an
    // authorisation for this declarant, client and exchange, and also the declarant's PFX, which
    // is loaded even when tipo_de_firma 1 will keep the client's signature.
    if (sn_mensaje != sn_decla) {
        if (!existe_autorizacion(coddecla, codcliente, codintercambio))
            return -12;
        tipo_de_firma = doy_tipo_firmado(coddecla, codcliente, codintercambio);
        anoto_paso();
        const QString archivo = doy_pfxfile(coddecla);
        const QString clave = doy_pfxpass(coddecla);
        // The row holds only the file's name, taken relative to the "cert" folder. A blank name is
        // refused before loading, since the path would then be the folder itself.
        if (archivo.isEmpty() || !certDecla->LoadFromPfx(doy_dir_soapdna() + QStringLiteral("/cert/") + archivo, clave))
            return -14;
        // The date comes from the PFX just opened, so a renewed certificate file brings its new
        // expiry into the table by itself.
        actualizo_vencimiento(1, certDecla->SerialNumber(), certDecla->ValidTo());
    } else {
        // The declarant signed in person, so its certificate is the one in the request and no PFX
        // is opened; certDecla stays the empty one made above.
        actualizo_vencimiento(1, cert->SerialNumber(), cert->ValidTo());
    }
    anoto_paso();
    return 0;
}

QString TSoapDNA::XmlError(int status)
{
    QStringList l;
    // cert is null until a request reaches the certificate step, so the early statuses get empty
    // values here instead of a null access.
    const QString cn = cert ? cert->Subject().CommonName : QString();
    const QString serie = cert ? cert->SerialNumber() : QString();
    const QString cn_decla = certDecla ? certDecla->Subject().CommonName : QString();
    const QString serie_decla = certDecla ? certDecla->SerialNumber() : QString();
    const QString declarante = QString::number(tipo_doc) + QStringLiteral(" - ") + nro_doc;
    // Values that come from a request or the database pass through elemento to be escaped; the
    // fixed sentences hold no markup and are written directly. GetXmlStatus does not return -5,
    // -8, -13, -15 or -16: they are there for other callers.
    switch (status) {
    case 0:
        l << elemento("Serial", serie) << elemento("CN", cn) << elemento("SerialDec", serie_decla)
          << elemento("CNDec", cn_decla);
        break;
    case -1:
        // _dae is the request's text escaped once already
        l << QStringLiteral("<Descripcion>Xml no tiene elemento de nivel 0</Descripcion>")
          << QStringLiteral("<Descripcion1>") + _dae + QStringLiteral("</Descripcion1>");
        break;
    case -2:
        l << QStringLiteral("<Descripcion>No hay Root</Descripcion>");
        break;
    case -3:
        l << QStringLiteral("<Descripcion>No se encontro tag de Codigo de Intercambio</Descripcion>");
        break;
    case -4:
        l << QStringLiteral("<Descripcion>Tag de Codigo de Intercambio vacio</Descripcion>");
        break;
    case -5:
        l << elemento("Intercambio", Intercambio) << QStringLiteral("<Detalle>No hay definicion del WSDL</Detalle>")
          << elemento("Direccion", Datos.direccion) << elemento("Aplicacion", Datos.aplicacion)
          << elemento("Wsdl", Datos.wsdl) << elemento("Service", Datos.Service) << elemento("Port", Datos.Port);
        break;
    case -6:
        l << QStringLiteral("<Descripcion>No se encontro Tipo de Documento del Declarante</Descripcion>");
        break;
    case -7:
        l << QStringLiteral("<Descripcion>No se encontro Nro de Documento del Declarante</Descripcion>");
        break;
    case -8:
        l << elemento("Descripcion", QStringLiteral("Declarante sin categoria. ") + declarante);
        break;
    case -9:
        l << QStringLiteral("<Descripcion>No hay Certificado en Xml de Declaracion</Descripcion>");
        break;
    case -10:
        l << elemento("Descripcion",
                      QStringLiteral("Declarante No habilitado para ") + Intercambio + QStringLiteral(" o no vigente. ") + declarante);
        break;
    case -11:
        l << elemento("Descripcion", QStringLiteral("Declarante sin Serial del Certificado o no vigente. ") + declarante);
        break;
    case -12:
        l << QStringLiteral("<Descripcion>Cliente no habilitado por Declarante para Intercambio</Descripcion>")
          << elemento("Detalle", QStringLiteral("Id Declarante: %1 Cliente: %2 Intercambio: %3")
                                     .arg(coddecla)
                                     .arg(codcliente)
                                     .arg(codintercambio));
        break;
    case -13:
        // The log's marks go out one per line, so the answer shows how long each step took.
        l << elemento("Descripcion", cn_decla) << elemento("Log", log.join(QStringLiteral("\r\n")));
        break;
    case -14:
        l << elemento("Descripcion", QStringLiteral("No encontro el certificado. Serial:") + sn_decla)
          << QStringLiteral("<Detalle></Detalle>");
        break;
    case -15:
        l << elemento("Descripcion", QStringLiteral("No encontro el certificado PFX del Declarante. Serial:") + sn_decla)
          << QStringLiteral("<Detalle></Detalle>");
        break;
    case -16:
        l << QStringLiteral("<Descripcion>Error en el request de Aduana</Descripcion>") << QStringLiteral("<Log></Log>");
        break;
    default:
        return {};
    }
    QStringList r{QLatin1String(kDeclaracion), QStringLiteral("<DAERespuesta>"), QStringLiteral("<Respuestas>"),
                  QStringLiteral("<Respuesta>"), QStringLiteral("<Tipo>S</Tipo>"),
                  QStringLiteral("<Codigo>I%1</Codigo>").arg(qAbs(status), 3, 10, QLatin1Char('0'))};
    r << l << QStringLiteral("</Respuesta>") << QStringLiteral("</Respuestas>") << QStringLiteral("</DAERespuesta>");
    return r.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Relies on GetXmlStatus having answered 0 for the same request, since the serials, tipo_de_firma
// and certDecla are the ones it left.
QString TSoapDNA::SignDae(const QString& dae)
{
    QString texto;
    if (!decodifico(dae, texto))
        throw EPasarela(QStringLiteral("La declaración recibida no está en Base64: no se firma."));
    // The decoded text goes back as it came, without passing through the parser, because rewriting
    // the XML could break the signature it already carries.
    if (sn_mensaje == sn_decla || tipo_de_firma == 1)
        return texto;
    // Assigned again at each signature, because GetXmlStatus makes a new certDecla for every
    // request.
    Sign->AssignX509Certificate(certDecla.get(), true, false);
    Sign->AddX509Certificate = true;
    // Parses the request's own text, not the version with entities that GetXmlStatus loaded, so
    // `xml` is replaced here.
    if (!xml.cargo_texto(texto))
        throw EPasarela(QStringLiteral("La declaración recibida no es un XML válido: %1").arg(xml.error()));
    return Sign->SignXml(xml);
}

// ------------------------------------------------------------ numbering and filing

int TSoapDNA::GetIdMensaje(const QString& hash, int intercambio)
{
    TQndQuery& q = consulta_ws();
    // Taken once and used in both the insert and the search below; a second reading of the clock
    // could fall in the next second and miss the row.
    const QString fecha = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    ejecuto_sentencia(q, {QStringLiteral("insert into mensajes (hash,fecha,declarante,cliente,intercambio) values (") +
                          q.StrQuoted(hash) + QLatin1Char(',') + q.StrQuoted(fecha) + QLatin1Char(',') +
                          QString::number(coddecla) + QLatin1Char(',') + QString::number(codcliente) + QLatin1Char(',') +
                          QString::number(intercambio) + QLatin1Char(')')});
    int id = 0;
    // the newest row of that hash and second
    if (abro_consulta(q, {QStringLiteral("select id from mensajes where hash=") + q.StrQuoted(hash),
                          QStringLiteral("and fecha=") + q.StrQuoted(fecha), QStringLiteral("order by id desc")}))
        id = q.Fields(0).AsInteger();
    q.Close();
    // the customs user is filed with the message; its password never is
    ejecuto_sentencia(q, {QStringLiteral("update mensajes set "), QStringLiteral("userdna=") + q.StrQuoted(userdna),
                          QStringLiteral("where id=") + QString::number(id)});
    return id;
}

namespace {

// <root>/<tipo>/<today>, or <root>/<tipo> when the day's folder cannot be made.
QString carpeta_del_dia(const QString& tipo)
{
    const QString carpeta = doy_dir_soapdna() + QLatin1Char('/') + tipo;
    QDir().mkpath(carpeta);
    const QString dia = carpeta + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // mkpath also succeeds when the folder is already there, so the second message of a day lands
    // beside the first.
    if (QDir().mkpath(dia))
        return dia;
    return carpeta;
}

} // namespace

void TSoapDNA::salvo_archivo_in(const QString& DAE, const QString& tipo)
{
    const int numero = doy_codigo_intercambio(tipo);
    QString texto;
    if (!decodifico(DAE, texto))
        throw EPasarela(QStringLiteral("La declaración recibida no está en Base64: no se guarda."));
    // The hash is made of the decoded text, not of the Base64. The new id stays in id_mensaje, so
    // the answer saved by salvo_archivo_out gets the same number: "IN" and "OU" files with equal
    // digits belong together.
    id_mensaje = GetIdMensaje(sha1ENC(texto), numero);
    escribo_archivo(carpeta_del_dia(tipo) + QLatin1Char('/') + numero_archivo(QStringLiteral("IN"), id_mensaje),
                    a_latin1(texto));
}

void TSoapDNA::salvo_archivo_in_DNA(const QStringList& l, const QString& tipo)
{
    QByteArray datos;
    // Each line gets its CR LF, the last one too.
    for (const QString& linea : l)
        datos += a_latin1(linea) + "\r\n";
    // The number is that of the last salvo_archivo_in. The day's folder is not created here, so it
    // must exist or the write raises EPasarela.
    escribo_archivo(doy_dir_soapdna() + QLatin1Char('/') + tipo + QLatin1Char('/') +
                        QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('/') +
                        numero_archivo(QStringLiteral("IN"), id_mensaje),
                    datos);
}

void TSoapDNA::salvo_archivo_out(const QString& DAE, const QString& tipo)
{
    escribo_archivo(carpeta_del_dia(tipo) + QLatin1Char('/') + numero_archivo(QStringLiteral("OU"), id_mensaje),
                    a_latin1(DAE));
}

// ------------------------------------------------------------ customs calls

QString TSoapDNA::ExtractResponse(const QString& source)
{
    QString t = source;
    // Line breaks and tabs between tags would become text nodes, and the walk below, which takes
    // first children, would stop on them. Those inside the answer's text go as well.
    t.remove(QLatin1Char('\t'));
    t.remove(QLatin1Char('\n'));
    t.remove(QLatin1Char('\r'));
    // Loads into the shared `xml`, so the request GetXmlStatus parsed is no longer there
    // afterwards.
    if (!xml.cargo_texto(t) || xml.vacio())
        return QStringLiteral("error");
    TXmlNodo cuerpo = xml.raiz().hijo(QStringLiteral("SOAP-ENV:Body"));
    if (!cuerpo)
        return {};
    // the text of Body/first/first/first (that last one usually the text)
    xmlNode* n = cuerpo.nativo()->children;
    // The body's first child is already x; two more steps lead through y to its content. For
    // <Body><x><y>text</y></x></Body> `n` goes from x to y to the text. A level that is missing
    // leaves `n` null and the answer is "".
    for (int i = 0; i < 2 && n; ++i)
        n = n->children;
    if (!n)
        return {};
    return texto_xml(n);
}

QString TSoapDNA::GetTestFile(const QString& archivo)
{
    QByteArray bytes;
    QString rechazo;
    // The reader's own reason for refusing the file becomes the message of the exception.
    if (!leo_elegido(archivo, kTopeImagen, bytes, rechazo))
        throw EPasarela(rechazo);
    return QString::fromLatin1(bytes.toBase64());
}

void TSoapDNA::setSoapuserPass(TClienteSoap& soap, const TPeticionWeb* request)
{
    userdna.clear();
    passdna.clear();
    userok = false;
    if (request) {
        const QStringList partes = request->Authorization.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The scheme's letter case does not matter. A header of another scheme, or one with no
        // second part, leaves the user empty and the office's file is used.
        if (partes.size() >= 2 && partes[0].toUpper() == QLatin1String("BASIC")) {
            const QString par = QString::fromUtf8(QByteArray::fromBase64(partes[1].toLatin1()));
            // Split at the first colon only, so a password may contain colons: "ana:x:y" gives
            // user "ana" and password "x:y". Without a colon the whole text is the user.
            const qsizetype dos_puntos = par.indexOf(QLatin1Char(':'));
            userdna = dos_puntos < 0 ? par : par.left(dos_puntos);
            passdna = dos_puntos < 0 ? QString() : par.mid(dos_puntos + 1);
        }
    }
    // User and password are replaced together, so a password from the request is never paired with
    // the user of the file.
    if (userdna.isEmpty()) {
        // customs' user as the office's file names it, never a cached copy
        userdna = leo_ini_del_archivo(QStringLiteral("aduana.ini"), QStringLiteral("CONFIGSOAP"), QStringLiteral("USER"));
        passdna = leo_ini_del_archivo(QStringLiteral("aduana.ini"), QStringLiteral("CONFIGSOAP"), QStringLiteral("PASS"));
    }
    soap.UserName = userdna;
    soap.Password = passdna;
    // The client `pag` gets the same pair for the WSDL download below, and it keeps them after
    // this call.
    pag->UserName = userdna;
    pag->Password = passdna;
    // Cuts the address at the question mark, so "service?wsdl" is fetched as "service". With no
    // address nothing is downloaded and userok stays false.
    const QString wsdl = soap.WSDLLocation.section(QLatin1Char('?'), 0, 0);
    if (wsdl.trimmed().isEmpty())
        return;
    // one download the clerk waits for: its total time, its bar and Cancelar
    TEsperaDescarga espera(QApplication::activeWindow(), QStringLiteral("el WSDL de DNA"));
    QByteArray respuesta;
    // The answer is looked at only when the download succeeded, and in upper case so that the
    // spelling of the envelope's prefix does not matter.
    userok = espera.descargo(*pag, wsdl, respuesta) && respuesta.toUpper().contains("SOAP-ENV:ENVELOPE");
}

void TSoapDNA::ConfigRequest(const QString& Request, QByteArray& SOAPRequest)
{
    QString t = QString::fromUtf8(SOAPRequest);
    // Turns the default namespace into the prefix "m" and puts the service's name before Execute:
    // with Request "abc", <Execute xmlns="u"> becomes <m:abc.Execute xmlns:m="u">. The match is
    // literal, so the tag must be written exactly so, with xmlns as its first attribute.
    t.replace(QStringLiteral("<Execute xmlns="), QStringLiteral("<m:") + Request + QStringLiteral(".Execute xmlns:m="));
    t.replace(QStringLiteral("<In_>"), QStringLiteral("<m:In>"));
    t.replace(QStringLiteral("</In_>"), QStringLiteral("</m:In>"));
    // The closing tag has to get the same name as the opening one, or the request would no longer
    // be well-formed XML.
    t.replace(QStringLiteral("</Execute>"), QStringLiteral("</m:") + Request + QStringLiteral(".Execute>"));
    // Removes line breaks from the whole request, those inside the document it carries included.
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    SOAPRequest = t.toUtf8();
}

} // namespace korvanda
