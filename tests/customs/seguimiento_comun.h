#pragma once
// What the tests of the follow-up windows share: the senders' base
// (PruebaEnvioBase: database, globals, settings with a declarant, the signing
// certificate in the user's store, the relay and services stand-ins) with one
// entry manifest and the debug switch's folders of the test.

#include "envio_base.h"
#include "envio_dna.h"
#include "respuesta_prueba.h"
#include "Codificacion.h"
#include "Unzip.h"
#include "Registro.h"
#include "XmlDoc.h"
#include "cou_conocimiento.h"
#include "cou_manifiesto.h"
#include "tablas.h"
#include "x509cert.h"

#include <functional>

namespace korvanda::prueba {

// The names these tests knew the base's settings by.
inline const QString& kClaveSeg = kClaveCert;
inline const QString& kRucSeg = kRucPrueba;
inline const QString& kNombreCertSeg = kNombreCertPrueba;
inline const QString& kCasillaSeg = kCasillaPrueba;

class PruebaSeguimiento : public PruebaEnvioBase {
protected:
    void SetUp() override
    {
        PruebaEnvioBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        desa(0);
        // the debug switch and its copies live in a folder of this test
        temporal = carpeta_prueba() + "/temporal";
        QDir(temporal).removeRecursively();
        QDir().mkpath(temporal);
        temp_antes = qgetenv("TEMP");
        qputenv("TEMP", temporal.toLocal8Bit());
        delete g::SoapDNA;
        g::SoapDNA = new TSoapDNA();

        id_manif = manifiesto("1234", 0, QDate(2024, 3, 15));
    }

    void ajusto_configuracion(__configuracion& c) override
    {
        c.tipo_envio_dna = 1;
        c.salvar_resp = false;
        c.dir_resp = QString();
    }

    void TearDown() override
    {
        PruebaEnvioBase::TearDown();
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

    // A waybill of the manifest.
    int guia(const QString& numero, const std::function<void(__conocimiento&)>& cambio = {}, int manif = 0)
    {
        return guardo_guia(manif ? manif : id_manif, numero, [](__conocimiento& c) {
            c.fechaNacimientoCons = "19900315";
            c.TipoBulto = "BX";
        }, cambio);
    }

    // The posts the relay received on one path.
    using PruebaEnvioBase::posts;
    QJsonArray posts(const QString& camino) const { return posts(*relay, camino); }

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
};

} // namespace korvanda::prueba
