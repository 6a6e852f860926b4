// Building and signing a batch of waybill documents, against the xmlsec1
// command line tool signing the same document with the same key.
//
//   build/bench/bench_firma
// prints, for each, the time per signed document ("por_documento").

#include "Codificacion.h"
#include "x509cert.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace korvanda;

namespace {

constexpr int kDocumentos = 200;

const QString& carpeta()
{
    static const QString c = [] {
        const QString d = QStringLiteral(KORVANDA_BENCH_DIR) + QStringLiteral("/firma");
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        return d;
    }();
    return c;
}

void ejecuto(const QString& orden)
{
    if (std::system(orden.toLocal8Bit().constData()) != 0) {
        fprintf(stderr, "falló: %s\n", qPrintable(orden));
        std::exit(1);
    }
}

// A 2048-bit key and its certificate, as a .p12 and as PEM files.
void preparo_certificado()
{
    static bool hecho = false;
    if (hecho)
        return;
    const QString d = carpeta();
    ejecuto(QStringLiteral("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout %1/k.pem -out %1/c.pem "
                           "-subj '/C=UY/serialNumber=RUC211234560019/CN=CERT211234560019' 2>/dev/null")
                .arg(d));
    ejecuto(QStringLiteral("openssl pkcs12 -export -in %1/c.pem -inkey %1/k.pem -passout pass:clave -out %1/f.p12").arg(d));
    hecho = true;
}

// A waybill batch of about 4 KB, line by line as the senders write it.
QString construyo_guia(int n)
{
    QStringList l;
    l << QStringLiteral("<DAE>") << QStringLiteral("<IdDocumento>211234560019</IdDocumento>")
      << QStringLiteral("<CodIntercambio>WS_COURIER</CodIntercambio>")
      << QStringLiteral("<NroTransaccion>UY%1</NroTransaccion>").arg(100000 + n)
      << QStringLiteral("<Objeto><Courier><Conocimientos>");
    int linea = 0;
    while (l.join(QString()).size() < 3900) {
        ++linea;
        l << QStringLiteral("<Conocimiento><Operacion>A</Operacion><Numero>%1-%2</Numero>").arg(n).arg(linea)
          << QStringLiteral("<Remitente>Peña Hermanos &amp; Cía</Remitente><Destinatario>José Núñez</Destinatario>")
          << QStringLiteral("<Direccion>Av. 18 de Julio %1, Montevideo</Direccion>").arg(1000 + linea)
          << QStringLiteral("<Peso>%1</Peso><Bultos>1</Bultos><ValorFOB>%2</ValorFOB>")
                 .arg(QString::number(1.25 * linea, 'f', 3), QString::number(37.5 * linea, 'f', 2))
          << QStringLiteral("<Mercaderias><Mercaderia><Tipo>3</Tipo><Descripcion>Repuestos y accesorios</Descripcion>"
                            "</Mercaderia></Mercaderias></Conocimiento>");
    }
    l << QStringLiteral("</Conocimientos></Courier></Objeto>") << QStringLiteral("</DAE>");
    return l.join(QStringLiteral("\r\n"));
}

void BM_FirmoGuias(benchmark::State& estado)
{
    preparo_certificado();
    TX509Certificate cert;
    if (!cert.LoadFromPfx(carpeta() + QStringLiteral("/f.p12"), QStringLiteral("clave"))) {
        estado.SkipWithError("no se cargó el certificado");
        return;
    }
    TX509Signer firmador;
    firmador.AssignX509Certificate(&cert, true, false);
    qint64 bytes = 0;
    for (auto _ : estado) {
        for (int i = 0; i < kDocumentos; ++i) {
            QString xml = construyo_guia(i);
            bytes += xml.size();
            benchmark::DoNotOptimize(firmador.SignXml(xml));
        }
    }
    estado.counters["por_documento"] =
        benchmark::Counter(kDocumentos, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    estado.counters["bytes_documento"] = double(bytes) / double(estado.iterations() * kDocumentos);
}
BENCHMARK(BM_FirmoGuias)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The command line tool on the same document and key: a template with an
// empty signature, signed into a file.
void BM_Xmlsec1Firma(benchmark::State& estado)
{
    preparo_certificado();
    const QString d = carpeta();
    const QString plantilla = d + QStringLiteral("/plantilla.xml");
    {
        QString doc = construyo_guia(1);
        doc.replace(QStringLiteral("</DAE>"),
                    QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                                   "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                                   "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                                   "<Reference URI=\"\"><Transforms><Transform "
                                   "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></Transforms>"
                                   "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/>"
                                   "</Reference></SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature>"
                                   "</DAE>"));
        QFile f(plantilla);
        if (!f.open(QIODevice::WriteOnly)) {
            estado.SkipWithError("no se escribió la plantilla");
            return;
        }
        f.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + a_latin1(doc));
    }
    const QString orden = QStringLiteral("xmlsec1 --sign --privkey-pem %1/k.pem,%1/c.pem --output %1/salida.xml %2")
                              .arg(d, plantilla);
    for (auto _ : estado)
        ejecuto(orden);
    estado.counters["por_documento"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Xmlsec1Firma)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
