/*
 * Calls the external signing service: a SOAP request is built as an XML tree, posted, and the
 * signed text taken out of the answer. GetIGetFirmaPortType settles the address and makes the
 * proxy; firmarArchivo does one whole round trip with its own HTTP client, so the address is all
 * that a proxy keeps between calls. Failures found here leave as EFirma with a message that names
 * the address.
 */
#include "SoapFirmaQuendari.h"

#include "AlmacenCertificados.h"
#include "HttpsClientX.h"
#include "XmlDoc.h"
#include "x509cert_comun.h"

namespace korvanda {

namespace {
const QString kSobre = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kCodificacion = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kEspacio = QStringLiteral("urn:GetFirmaPortTypeIntf-IGetFirmaPortType");

// Matches by local name, because the service is free to choose its own prefixes. Without a match
// it gives a default-built node.
TXmlNodo hijo_local(const TXmlNodo& n, const QString& nombre)
{
    for (const TXmlNodo& h : n.hijos())
        if (h.nombre_local() == nombre)
            return h;
    return {};
}
} // namespace

QString IGetFirmaPortType::firmarArchivo(const QString& inputFile)
{
    TXmlDoc pedido;
    TXmlNodo sobre = pedido.creo_raiz(QStringLiteral("SOAP-ENV:Envelope"), kSobre);
    sobre.declaro_espacio(QStringLiteral("xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    sobre.declaro_espacio(QStringLiteral("xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    sobre.declaro_espacio(QStringLiteral("SOAP-ENC"), kCodificacion);
    TXmlNodo cuerpo = sobre.agrego_hijo(QStringLiteral("SOAP-ENV:Body"));
    cuerpo.fijo_atributo(QStringLiteral("SOAP-ENV:encodingStyle"), kCodificacion);
    TXmlNodo operacion = cuerpo.agrego_hijo(QStringLiteral("NS1:firmarArchivo"), kEspacio);
    TXmlNodo parametro = operacion.agrego_hijo(QStringLiteral("inputFile"));
    parametro.fijo_atributo(QStringLiteral("xsi:type"), QStringLiteral("xsd:string"));
    parametro.fijo_texto(inputFile);

    THttpsClient http;
    http.ContentType = QStringLiteral("text/xml; charset=\"utf-8\"");
    // SOAP 1.1 wants the action between double quotes, so they are part of the header's value.
    http.SoapAction = QLatin1Char('"') + kEspacio + QStringLiteral("#firmarArchivo\"");
    const QByteArray sobre_pedido = pedido.escribo_bytes(true, false);
    firma_interna::posteo_al_firmador(http, endpoint_, [&] { http.Post(endpoint_, sobre_pedido); });
    if (http.UltimaFalla() != TFallaHttp::Ninguna)
        throw EFirma(QStringLiteral("No se pudo conectar con el firmador externo %1: %2").arg(endpoint_, http.UltimoError()));

    TXmlDoc respuesta;
    TXmlNodo cuerpo_respuesta;
    // The body is read before the status is judged: SOAP 1.1 sends its faults with HTTP 500, and
    // checking for 200 first would hide the faultstring.
    const bool leida = respuesta.cargo_bytes(http.OutputBytes());
    // refused by the reader's bounds: the clerk reads which and why
    if (!leida && http.httpRes() == 200 && respuesta.motivo_rechazo(QString()) != QString())
        throw EFirma(QStringLiteral("El firmador externo %1 respondió algo que no se puede leer: %2")
                         .arg(endpoint_, respuesta.motivo_rechazo()));
    if (leida && respuesta.raiz().nombre_local() == QLatin1String("Envelope"))
        cuerpo_respuesta = hijo_local(respuesta.raiz(), QStringLiteral("Body"));
    const QList<TXmlNodo> contenido = cuerpo_respuesta.hijos();
    if (!contenido.isEmpty() && contenido.first().nombre_local() == QLatin1String("Fault"))
        throw EFirma(QStringLiteral("El firmador externo %1 respondió con un error: %2")
                         .arg(endpoint_, hijo_local(contenido.first(), QStringLiteral("faultstring")).texto().trimmed()));
    // Reached when there was no fault: the status, the operation's answer and a value inside it
    // are all required before the line below takes the first of each.
    if (http.httpRes() != 200 || contenido.isEmpty() || contenido.first().hijos().isEmpty())
        throw EFirma(QStringLiteral("El firmador externo %1 no devolvió una respuesta de firmarArchivo (HTTP %2).")
                         .arg(endpoint_)
                         .arg(http.httpRes()));
    // The value is taken by position, so the name the service gives to its return element does not
    // matter.
    return contenido.first().hijos().first().texto();
}

std::unique_ptr<IGetFirmaPortType> GetIGetFirmaPortType(bool UseWSDL, const QString& Addr)
{
    QString direccion = Addr.trimmed();
    if (direccion.isEmpty())
        return nullptr;
    if (UseWSDL)
        direccion.replace(QStringLiteral("/wsdl/IGetFirmaPortType"), QStringLiteral("/soap/IGetFirmaPortType"));
    return std::make_unique<IGetFirmaPortType>(direccion);
}

} // namespace korvanda
