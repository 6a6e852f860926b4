#pragma once
// The external signing service reached by SOAP: the interface
// IGetFirmaPortType, SOAP 1.1 in rpc style with encoded parameters, namespace
// "urn:GetFirmaPortTypeIntf-IGetFirmaPortType". The envelope is written with
// libxml2 and posted with the program's HTTP client.

#include <QString>
#include <memory>

namespace korvanda {

class IGetFirmaPortType {
public:
    explicit IGetFirmaPortType(const QString& endpoint) : endpoint_(endpoint) {}

    // The document signed by the service. Raises EFirma when the service
    // cannot be reached, answers a SOAP fault or anything but an answer to the
    // operation.
    QString firmarArchivo(const QString& inputFile);

    const QString& endpoint() const { return endpoint_; }

private:
    QString endpoint_;
};

// The proxy of the service at `Addr`; with `UseWSDL` the address is the
// service's WSDL document ("/wsdl/IGetFirmaPortType") and the call goes to
// its SOAP endpoint ("/soap/IGetFirmaPortType") beside it. Nothing for an
// empty address: there is no built-in service to fall back on.
std::unique_ptr<IGetFirmaPortType> GetIGetFirmaPortType(bool UseWSDL, const QString& Addr);

} // namespace korvanda
