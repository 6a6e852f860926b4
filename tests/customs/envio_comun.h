#pragma once
// What the tests of the declaration and "Tu Exportas" senders share: a new
// office's database with the program's globals (PruebaVentanas), the settings
// of the declarant, the test certificate in the user's store, the relay
// stand-in over HTTPS and the customs answers it gives.

#include "AlmacenCertificados.h"
#include "Codificacion.h"
#include "FabricaCertificados.h"
#include "ServidorPrueba.h"
#include "UtilSoapDNA.h"
#include "Ventanas.h"
#include "cou_configuracion.h"
#include "respuesta_prueba.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <memory>

namespace korvanda::prueba {

inline const QString kClaveCert = QStringLiteral("Clave-1234");
inline const QString kRucPrueba = QStringLiteral("211234560019");
inline const QString kNombreCertPrueba = QStringLiteral("Despachante de Prueba");
inline const QString kCasillaPrueba = QStringLiteral("AB12");

class PruebaEnvio : public PruebaVentanas {
protected:
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir(TAlmacenCertificados::carpeta_por_defecto()).removeRecursively();
        grabo_valor_programa("HOST_RELAY", QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado()));
        grabo_valor_programa("HOST_SERVICIOS", QStringLiteral("127.0.0.1:%1").arg(puerto_cerrado()));
        grabo_valor_programa("CA_FILE", QString());
        grabo_valor_programa("SAVEREQUESTWS", "0");
        grabo_valor_programa("ENVIAR_MULTIPLES", QString());
        __configuracion& c = *g::configuracion;
        c.cargo();
        c.casilla = kCasillaPrueba;
        c.ruc = kRucPrueba;
        c.userdna = "usuario";
        c.passdna = "secreto";
        c.email = "avisos@courier.com.uy";
        c.usar_firmador_externo = false;
        c.salvo();
        grabo_valor_programa("CERT" + kRucPrueba, kNombreCertPrueba);
    }

    void TearDown() override
    {
        relay.reset();
        servicios.reset();
        PruebaVentanas::TearDown();
    }

    void preparo_certificado()
    {
        fabrica = std::make_unique<FabricaCertificados>();
        titular = fabrica->emito("/C=UY/O=Empresa/serialNumber=RUC" + kRucPrueba + "/CN=" + kNombreCertPrueba, "1A2B");
        TAlmacenCertificados almacen;
        ASSERT_TRUE(almacen.importo_pfx(fabrica->pfx(titular, kClaveCert), kClaveCert));
        // the key's password, asked when the certificate is first loaded
        Mensajes::proximo_texto(kClaveCert);
    }

    void preparo_relay()
    {
        const QString carpeta = carpeta_vacia(QStringLiteral("relay"));
        const CertificadosPrueba cert = creo_certificados(carpeta);
        ASSERT_TRUE(cert.ok()) << cert.error.toStdString();
        relay = std::make_unique<ServidorPrueba>(ServidorPrueba::Modo::Https);
        relay->certificado(cert.cert, cert.clave);
        ASSERT_TRUE(relay->inicio()) << relay->error().toStdString();
        grabo_valor_programa("HOST_RELAY", relay->host());
        grabo_valor_programa("CA_FILE", cert.ca);
        delete g::SoapDNA;
        g::SoapDNA = new TSoapDNA();
    }

    // The maker's services (plain HTTP) as the program's service host.
    void preparo_servicios()
    {
        servicios = std::make_unique<ServidorPrueba>();
        ASSERT_TRUE(servicios->inicio()) << servicios->error().toStdString();
        grabo_valor_programa("HOST_SERVICIOS", servicios->host());
    }

    static QJsonArray posts(const ServidorPrueba& s, const QString& camino)
    {
        QJsonArray r;
        for (const QJsonValue& v : s.peticiones())
            if (v.toObject()["camino"].toString() == camino)
                r.append(v);
        return r;
    }

    // The uploaded file `archivo` of one post, as its bytes travelled.
    static QByteArray documento(const QJsonValue& post, const QString& archivo)
    {
        for (const QJsonValue& p : post.toObject()["partes"].toArray())
            if (p.toObject()["archivo"].toString() == archivo)
                return ServidorPrueba::bytes(p.toObject()["datos_b64"]);
        return {};
    }

    bool firmado_ok(const QByteArray& doc) const
    {
        return verifico_con_xmlsec1(doc, titular.certificado, fabrica->autoridad()).ok();
    }

    std::unique_ptr<FabricaCertificados> fabrica;
    TEmitido titular;
    std::unique_ptr<ServidorPrueba> relay;
    std::unique_ptr<ServidorPrueba> servicios;
};

} // namespace korvanda::prueba
