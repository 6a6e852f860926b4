#pragma once
// What the files of the signer (x509cert.cpp, x509cert_operaciones.cpp and
// the SOAP signer's SoapFirmaQuendari.cpp) share: the steps that write a
// signature template by hand, and the post to an external signer and the
// checks of its answer. Internal to the signer.

#include <QString>
#include <functional>
#include <libxml/tree.h>

namespace korvanda {

class THttpsClient;

namespace firma_interna {

inline constexpr char kDsig[] = "http://www.w3.org/2000/09/xmldsig#";

// A child element `nombre` in namespace `ns`, with `texto` when not empty.
inline xmlNode* agrego_elemento(xmlNode* padre, xmlNs* ns, const char* nombre, const QString& texto = {})
{
    xmlNode* n = xmlNewDocNode(padre->doc, ns, BAD_CAST nombre, nullptr);
    if (!texto.isEmpty())
        xmlNodeAddContent(n, BAD_CAST texto.toUtf8().constData());
    xmlAddChild(padre, n);
    return n;
}

// A child element `nombre` with the attribute Algorithm = `algoritmo`.
inline xmlNode* agrego_algoritmo(xmlNode* padre, xmlNs* ns, const char* nombre, const char* algoritmo)
{
    xmlNode* n = agrego_elemento(padre, ns, nombre);
    xmlNewProp(n, BAD_CAST "Algorithm", BAD_CAST algoritmo);
    return n;
}

// Makes `post`, the one request of `http` to the external signer at `addr`,
// as a download the clerk waits for (TEsperaDescarga over the active window):
// within its total time, with its bar and Cancelar. Raises EFirma saying why
// when it was cancelled or ran out of its time.
void posteo_al_firmador(THttpsClient& http, const QString& addr, const std::function<void()>& post);
// Raises EFirma when the post to the external signer at `addr` did not
// connect or was answered with an error status.
void compruebo_post_firmador(const THttpsClient& http, const QString& addr, const QString& firmado);
// `firmado`, or EFirma when the external signer at `addr` gave nothing back.
QString exijo_firmado(const QString& addr, const QString& firmado);

} // namespace firma_interna
} // namespace korvanda
