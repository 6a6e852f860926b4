#pragma once
// The base of the senders' tests: a new office's database with the program's
// globals (PruebaVentanas), the declarant's settings, the signing
// certificate in the user's store under the name the settings give, and the
// relay stand-in over HTTPS and the maker's services over HTTP, both on
// 127.0.0.1 (closed ports until a test starts them).

#include "AlmacenCertificados.h"
#include "FabricaCertificados.h"
#include "Mensajes.h"
#include "ServidorPrueba.h"
#include "UtilSoapDNA.h"
#include "Ventanas.h"
#include "cou_adeudos.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "resumen_envio.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace korvanda::prueba {

inline const QString kClaveCert = QStringLiteral("Clave-1234");
inline const QString kRucPrueba = QStringLiteral("211234560019");
inline const QString kNombreCertPrueba = QStringLiteral("Despachante de Prueba");
inline const QString kCasillaPrueba = QStringLiteral("AB12");

class PruebaEnvioBase : public PruebaVentanas {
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
        __configuracion& c = *g::configuracion;
        c.cargo();
        c.casilla = kCasillaPrueba;
        c.ruc = kRucPrueba;
        c.userdna = "usuario";
        c.passdna = "secreto";
        c.usar_firmador_externo = false;
        ajusto_configuracion(c);
        c.salvo();
        grabo_valor_programa("CERT" + kRucPrueba, kNombreCertPrueba);
        // the numbers owed that a database refused outlive the test in the
        // user's answers folder, and so do the failed sends' logs
        QFile::remove(archivo_adeudos());
        QDir(carpeta_log_envio()).removeRecursively();
    }

    void TearDown() override
    {
        if (g::configuracion)
            QFile::remove(archivo_adeudos());
        relay.reset();
        servicios.reset();
        PruebaVentanas::TearDown();
    }

    // What a fixture adds to the settings before they are saved.
    virtual void ajusto_configuracion(__configuracion&) {}

    // The signing certificate in the user's store, valid until `hasta`; an
    // expired one is put there as a file would be (the import refuses it).
    void importo_certificado(const QDateTime& hasta = QDateTime::currentDateTimeUtc().addDays(30))
    {
        fabrica = std::make_unique<FabricaCertificados>();
        titular = fabrica->emito("/C=UY/O=Empresa/serialNumber=RUC" + kRucPrueba + "/CN=" + kNombreCertPrueba, "1A2B",
                                 QDateTime::currentDateTimeUtc().addDays(-10), hasta);
        TAlmacenCertificados almacen;
        if (hasta < QDateTime::currentDateTimeUtc()) {
            QDir().mkpath(almacen.carpeta());
            ASSERT_TRUE(QFile::copy(titular.certificado, almacen.carpeta() + "/0099_vencido.pem"));
            return;
        }
        ASSERT_TRUE(almacen.importo_pfx(fabrica->pfx(titular, kClaveCert), kClaveCert));
    }

    // The certificate imported, and its key's password answered in advance
    // (asked when the certificate is first loaded).
    void preparo_certificado()
    {
        importo_certificado();
        Mensajes::proximo_texto(kClaveCert);
    }

    // The relay stand-in over HTTPS, as the program's relay host.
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
        // the client reads the authority when it is made
        delete g::SoapDNA;
        g::SoapDNA = new TSoapDNA();
    }

    // The maker's services over plain HTTP, as the program's service host.
    void preparo_servicios()
    {
        servicios = std::make_unique<ServidorPrueba>(ServidorPrueba::Modo::Http);
        ASSERT_TRUE(servicios->inicio()) << servicios->error().toStdString();
        grabo_valor_programa("HOST_SERVICIOS", servicios->host());
    }

    // The posts a stand-in received on one path.
    static QJsonArray posts(const ServidorPrueba& s, const QString& camino)
    {
        QJsonArray r;
        for (const QJsonValue& v : s.peticiones())
            if (v.toObject()["camino"].toString() == camino)
                r.append(v);
        return r;
    }

    // The file `archivo` uploaded by one post, as its bytes travelled.
    static QByteArray subido(const QJsonObject& post, const QString& archivo)
    {
        for (const QJsonValue& p : post["partes"].toArray())
            if (p.toObject()["archivo"].toString() == archivo)
                return ServidorPrueba::bytes(p.toObject()["datos_b64"]);
        return {};
    }

    // A manifest to send (state 2, new: "A") of type `tipo`, arriving
    // `arribo` at `recinto`, loaded in the global one; its id.
    int manifiesto(const QString& numero, int tipo, const QDate& arribo, const QString& recinto = QStringLiteral("2081"))
    {
        __manifiesto m;
        m.inicializar();
        m.tipo_transp = 4;
        m.tipo_manif = tipo;
        m.numero_manif = numero;
        m.recinto = recinto;
        m.arribo = arribo;
        m.RUCTransp = "210000000029";
        m.partida = "MIA";
        m.destino = "MVD";
        m.estado = 2;
        m.operacion = "A";
        m.salvo();
        EXPECT_TRUE(g::manifiesto->cargo(m.id));
        return m.id;
    }

    // A waybill of manifest `manif` to send (state 9, new: "A"), with the
    // consignee, goods and value every sender test needs; `propio` adds what
    // the fixture's waybills carry, `cambio` what the test changes.
    int guardo_guia(int manif, const QString& numero, const std::function<void(__conocimiento&)>& propio,
                    const std::function<void(__conocimiento&)>& cambio)
    {
        __conocimiento c(db.get(), false);
        c.inicializo();
        c.manifiesto = manif;
        c.numero = numero;
        c.NombreCons = "Ana Perez";
        c.CodDocCons = 2;
        c.NumeroCons = "12345672";
        c.DireccionConsig = "Av. Italia 1234";
        c.Pais = 32;
        c.PesoBruto = 1.5;
        c.Bultos = 1;
        c.Descripcion = "Libros";
        c.TipoEnvio = 2;
        c.MonedaFOB = 840;
        c.ValorFOB = 45.5;
        c.tipo_registro = "A";
        c.estado = 9;
        propio(c);
        if (cambio)
            cambio(c);
        const int id = c.salvo();
        EXPECT_GT(id, 0);
        return id;
    }

    // The waybill `id` (number `nombre`) owes the number `numero` ("" not
    // known) of transaction `transaccion`, recorded in the table.
    static void adeudo_guia(int id, const QString& transaccion, const QString& numero, const QString& nombre)
    {
        debe(TTipoAdeudo::guia, id, transaccion, numero, nombre);
    }

    // The waybill as stored (a fixture of declarations has its own `leo`).
    std::unique_ptr<__conocimiento> leo(int id)
    {
        auto c = std::make_unique<__conocimiento>(db.get(), false);
        EXPECT_TRUE(c->cargo(id));
        return c;
    }

    std::unique_ptr<FabricaCertificados> fabrica;
    TEmitido titular;
    std::unique_ptr<ServidorPrueba> relay;
    std::unique_ptr<ServidorPrueba> servicios;
};

} // namespace korvanda::prueba
