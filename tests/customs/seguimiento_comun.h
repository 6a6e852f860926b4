#pragma once
// What the tests of the follow-up windows share: a new office's database with
// the program's globals, settings with a declarant, one entry manifest, the
// signing certificate in the user's store, the relay stand-in over HTTPS and
// the maker's services stand-in over HTTP, both on 127.0.0.1.

#include "envio_dna.h"
#include "respuesta_prueba.h"
#include "AlmacenCertificados.h"
#include "Codificacion.h"
#include "FabricaCertificados.h"
#include "Mensajes.h"
#include "ServidorPrueba.h"
#include "UtilSoapDNA.h"
#include "Unzip.h"
#include "Ventanas.h"
#include "Registro.h"
#include "XmlDoc.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "tablas.h"
#include "x509cert.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace korvanda::prueba {

inline const QString kClaveSeg = QStringLiteral("Clave-1234");
inline const QString kRucSeg = QStringLiteral("211234560019");
inline const QString kNombreCertSeg = QStringLiteral("Despachante de Prueba");
inline const QString kCasillaSeg = QStringLiteral("AB12");

class PruebaSeguimiento : public PruebaVentanas {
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
        desa(0);
        // the debug switch and its copies live in a folder of this test
        temporal = carpeta_prueba() + "/temporal";
        QDir(temporal).removeRecursively();
        QDir().mkpath(temporal);
        temp_antes = qgetenv("TEMP");
        qputenv("TEMP", temporal.toLocal8Bit());
        delete g::SoapDNA;
        g::SoapDNA = new TSoapDNA();

        __configuracion& c = *g::configuracion;
        c.cargo();
        c.casilla = kCasillaSeg;
        c.ruc = kRucSeg;
        c.userdna = "usuario";
        c.passdna = "secreto";
        c.tipo_envio_dna = 1;
        c.salvar_resp = false;
        c.dir_resp = QString();
        c.usar_firmador_externo = false;
        c.salvo();
        grabo_valor_programa("CERT" + kRucSeg, kNombreCertSeg);

        id_manif = manifiesto("1234", 0, QDate(2024, 3, 15));
    }

    void TearDown() override
    {
        PruebaVentanas::TearDown();
        qputenv("TEMP", temp_antes);
        // the debug switch lives in the user's folder, which outlives the test
        QDir(carpeta_depuracion_envio()).removeRecursively();
    }

    // The per-program integer "DESA".
    static void desa(int valor)
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("Software\\Quendari\\" + doy_clave_programa(), true));
        r.WriteInteger("DESA", valor);
    }

    // What the windows told the user (errors, informations, questions),
    // leaving out the certificate's password prompt.
    static QStringList avisos()
    {
        QStringList r;
        for (const Mensajes::Mostrado& m : Mensajes::mostrados())
            if (m.tipo != Mensajes::Tipo::Entrada)
                r << m.texto;
        return r;
    }

    int manifiesto(const QString& numero, int tipo, const QDate& arribo)
    {
        __manifiesto m;
        m.inicializar();
        m.tipo_transp = 4;
        m.tipo_manif = tipo;
        m.numero_manif = numero;
        m.recinto = "2081";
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

    void preparo_certificado()
    {
        fabrica = std::make_unique<FabricaCertificados>();
        titular = fabrica->emito("/C=UY/O=Empresa/serialNumber=RUC" + kRucSeg + "/CN=" + kNombreCertSeg, "1A2B");
        TAlmacenCertificados almacen;
        ASSERT_TRUE(almacen.importo_pfx(fabrica->pfx(titular, kClaveSeg), kClaveSeg));
        Mensajes::proximo_texto(kClaveSeg);
    }

    void preparo_relay()
    {
        const QString carpeta = carpeta_prueba() + "/relay";
        QDir().mkpath(carpeta);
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

    // The maker's services over plain HTTP.
    void preparo_servicios()
    {
        servicios = std::make_unique<ServidorPrueba>(ServidorPrueba::Modo::Http);
        ASSERT_TRUE(servicios->inicio()) << servicios->error().toStdString();
        grabo_valor_programa("HOST_SERVICIOS", servicios->host());
    }

    // A waybill of the manifest.
    int guia(const QString& numero, const std::function<void(__conocimiento&)>& cambio = {}, int manif = 0)
    {
        __conocimiento c(db.get(), false);
        c.inicializo();
        c.manifiesto = manif ? manif : id_manif;
        c.numero = numero;
        c.NombreCons = "Ana Perez";
        c.CodDocCons = 2;
        c.NumeroCons = "12345672";
        c.DireccionConsig = "Av. Italia 1234";
        c.fechaNacimientoCons = "19900315";
        c.Pais = 32;
        c.PesoBruto = 1.5;
        c.Bultos = 1;
        c.TipoBulto = "BX";
        c.Descripcion = "Libros";
        c.TipoEnvio = 2;
        c.MonedaFOB = 840;
        c.ValorFOB = 45.5;
        c.tipo_registro = "A";
        c.estado = 9;
        if (cambio)
            cambio(c);
        const int id = c.salvo();
        EXPECT_GT(id, 0);
        return id;
    }

    std::unique_ptr<__conocimiento> leo(int id)
    {
        auto c = std::make_unique<__conocimiento>(db.get(), false);
        EXPECT_TRUE(c->cargo(id));
        return c;
    }

    // The posts the relay received on one path.
    QJsonArray posts(const QString& camino) const
    {
        QJsonArray r;
        for (const QJsonValue& v : relay->peticiones())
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

    // The one entry of a zip archive.
    QByteArray descomprimo(const QByteArray& zip, const QString& entrada)
    {
        const QString carpeta = carpeta_prueba() + "/zip" + QString::number(++zips_);
        QDir().mkpath(carpeta);
        QFile f(carpeta + "/a.zip");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(zip);
        f.close();
        TUnzip u;
        u.ArchiveFile = carpeta + "/a.zip";
        u.ExtractDir = carpeta + "/x";
        u.FileSpec << "*.*";
        EXPECT_TRUE(u.Extract()) << u.error().toStdString();
        QFile e(carpeta + "/x/" + entrada);
        return e.open(QIODevice::ReadOnly) ? e.readAll() : QByteArray();
    }

    // A signed document checked by the independent tool and parsed as it
    // travelled (ISO-8859-1).
    void verifico_documento(const QByteArray& doc, TXmlDoc& d)
    {
        ASSERT_FALSE(doc.isEmpty());
        EXPECT_TRUE(verifico_con_xmlsec1(doc, titular.certificado, fabrica->autoridad()).ok());
        ASSERT_TRUE(d.cargo_texto(de_latin1(doc)));
        EXPECT_EQ(d.raiz().nombre(), "DAE");
        EXPECT_EQ(d.raiz().hijos().last().nombre(), "Signature");
    }

    QString temporal;
    QByteArray temp_antes;
    int id_manif = 0;
    int zips_ = 0;
    std::unique_ptr<FabricaCertificados> fabrica;
    TEmitido titular;
    std::unique_ptr<ServidorPrueba> relay;
    std::unique_ptr<ServidorPrueba> servicios;
};

} // namespace korvanda::prueba
