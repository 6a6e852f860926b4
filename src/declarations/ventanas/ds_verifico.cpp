/*
 * Checks the cargo associations of a declaration against web services and lists what no longer
 * holds. For each association a URL is built from its data, the answer is loaded into an XML
 * document, and its nodes are read for missing, cancelled or short-balance entries. The chequeo
 * functions only return rows; the verifico functions give them a client of their own and show the
 * rows in the errors window. The caller's TXmlDoc is reused from one request to the next, so it
 * holds no more than the latest answer.
 */
#include "ds_verifico.h"

#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "Funciones_Xml.h"
#include "HttpsClientX.h"
#include "XmlDoc.h"
#include "ds_cabezal.h"
#include "ds_listas.h"
#include "dserrores.h"

#include <QApplication>

namespace korvanda {

namespace {

// The state is compared in upper case, so "anu" counts as cancelled too; any other text does not.
bool anulado(const TXmlNodo& nodo, const QString& campo)
{
    return xml_doy_texto(nodo, campo).toUpper() == QLatin1String("ANU");
}

// The answer to `url` loaded into `xml`; false with the row that says why
// there is nothing to check. A request that failed is not a manifest that
// does not exist.
bool pido_respuesta(const QString& url, TXmlDoc& xml, THttpsClient& pag, const QString& posicion,
                    QList<TErrorAsociacion>& r)
{
    // The document belongs to the caller and may still hold the previous association's answer. It
    // is emptied first so that a failed request does not leave old data in it.
    xml.cargo_texto(QString());
    QString motivo;
    if (url.isEmpty())
        motivo = QStringLiteral("Error de Conexion (datos de la asociacion incorrectos)");
    else {
        // over the window the check was asked from
        TEsperaDescarga espera(QApplication::activeWindow(), QStringLiteral("los datos de la asociacion ") + posicion);
        QByteArray bytes;
        if (!espera.descargo(pag, url, bytes))
            motivo = QStringLiteral("Error de Conexion: ") + espera.motivo(pag).simplified();
        else if (!xml.cargo_texto(texto_de_xml(pag.OutputBytes())))
            motivo = QStringLiteral("Error en XML: ") + respuesta_ilegible(xml.motivo_rechazo(QStringLiteral("no es XML"))).simplified();
    }
    // An empty motivo is the only sign of success, so each failing branch above has to set a text.
    if (motivo.isEmpty())
        return true;
    r << TErrorAsociacion{posicion, motivo, QStringLiteral("E")};
    return false;
}

QString posicion_junta(int linea, int asociacion)
{
    return QStringLiteral("Linea:%1 Asoc:%2").arg(linea).arg(asociacion);
}

// exec() blocks until the window is closed, so a caller that walks several associations waits here
// before asking for the next one.
void muestro_errores(const QList<TErrorAsociacion>& errores, QWidget* padre)
{
    if (errores.isEmpty())
        return;
    Tdserrores v(padre);
    for (const TErrorAsociacion& e : errores)
        v.agrego_error_lista(e.posicion, e.mensaje, e.tipo);
    v.exec();
}

} // namespace

// Goes down from manifest to bill to line. A missing level ends the check, since nothing below it
// can be read; a cancelled one only adds its row and the check goes on, so one association can
// give several rows, for example a cancelled manifest and a short balance.
QList<TErrorAsociacion> chequeo_asociacion_manifiesto(int linea, int asociacion, const __ds_asociacion& a,
                                                      TXmlDoc& xml, THttpsClient& pag)
{
    QList<TErrorAsociacion> r;
    // The rows carry two spellings of the place: "Linea:2 Asoc:1" when the manifest does not
    // exist, "Linea: 2 Asoc: 1" for the others. Code that matches rows by posicion has to expect
    // both.
    const QString junta = posicion_junta(linea, asociacion);
    const QString pos = QStringLiteral("Linea: %1 Asoc: %2").arg(linea).arg(asociacion);
    auto error = [&](const QString& mensaje, const char* tipo = "E") {
        r << TErrorAsociacion{pos, mensaje, QString::fromLatin1(tipo)};
    };
    const QString url = url_conocimiento(a.numero_manif, a.cod_recinto, a.arribo, a.numero_conoc,
                                         QString::number(a.numero_linea), QString::number(a.tipo_transporte));
    if (!pido_respuesta(url, xml, pag, pos, r))
        return r;
    const TXmlNodo raiz = xml.raiz();
    const TXmlNodo manif = xml_doy_hijo(raiz, QStringLiteral("FILA_MANIFIESTO"));
    if (raiz.cantidad_hijos() == 0 || !manif || manif.cantidad_hijos() == 0) {
        r << TErrorAsociacion{junta, QStringLiteral("Manifiesto No existe "), QStringLiteral("E")};
        return r;
    }
    if (anulado(manif, QStringLiteral("CGMICEst")))
        error(QStringLiteral("Manifiesto esta ANULADO"));
    // Only the exact text "0" gives this row. It is the one "W" of the check, and the levels below
    // are still examined.
    if (xml_doy_texto(manif, QStringLiteral("CGFchNum")) == QLatin1String("0"))
        error(QStringLiteral("Manifiesto no está Oficializado"), "W");
    const TXmlNodo conoc = xml_doy_hijo(xml_doy_hijo(manif, QStringLiteral("CONOCIMIENTO")), QStringLiteral("FILA_CONOCIMIENTO"));
    if (!conoc) {
        error(QStringLiteral("Conocimiento no existe"));
        return r;
    }
    if (anulado(conoc, QStringLiteral("CGConEst")))
        error(QStringLiteral("Conocimiento esta ANULADO"));
    const TXmlNodo lin = xml_doy_hijo(xml_doy_hijo(conoc, QStringLiteral("LINEA_CONOCIMIENTO")),
                                      QStringLiteral("FILA_LINEA_CONOCIMIENTO"));
    if (!lin) {
        error(QStringLiteral("Linea de Manifiesto No existe"));
        return r;
    }
    if (anulado(lin, QStringLiteral("CGLinEst")))
        error(QStringLiteral("Linea esta ANULADA"));
    // The balance is the total less the used packages: with 100 and 70 it is 30, so an association
    // of 30 passes and one of 31 gives the row.
    const double saldo = xml_doy_real(lin, QStringLiteral("CGLinTotBul")) - xml_doy_real(lin, QStringLiteral("CGLinBulUsa"));
    if (a.cant_bultos > saldo)
        error(QStringLiteral("Saldo de la linea menor a cantidad de bultos"));
    return r;
}

QList<TErrorAsociacion> chequeo_asociacion_stock(int linea, int asociacion, const __ds_asociacion& a, TXmlDoc& xml,
                                                 THttpsClient& pag)
{
    QList<TErrorAsociacion> r;
    const QString pos = posicion_junta(linea, asociacion);
    auto error = [&](const QString& mensaje) { r << TErrorAsociacion{pos, mensaje, QStringLiteral("E")}; };
    // The stock number is formatted as a double with 15 significant digits; the default of 6 would
    // put 1234567 into the URL as 1.23457e+06.
    const QString url = url_movimiento_stock(a.cod_depo, QString::number(a.nro_stock, 'g', 15), QString::number(a.ano_mov));
    if (!pido_respuesta(url, xml, pag, pos, r))
        return r;
    const TXmlNodo raiz = xml.raiz();
    if (raiz.cantidad_hijos() == 0) {
        error(QStringLiteral("Nro. Stock no existe"));
        return r;
    }
    // the movement's balance, not this association's packages: what the
    // depot still holds of it
    if (xml_doy_real(raiz, QStringLiteral("TOTAL_BULTO")) - xml_doy_real(raiz, QStringLiteral("USADOS")) <= 0)
        error(QStringLiteral("Saldo de stock menor a cantidad de bultos"));
    if (anulado(raiz, QStringLiteral("ESTADO")))
        error(QStringLiteral("Nro. Stock Esta ANULADO"));
    return r;
}

void verifico_asociacion_manifiesto(int linea, int asociacion, const __ds_asociacion& a, TXmlDoc& xml, QWidget* padre)
{
    THttpsClient pag;
    muestro_errores(chequeo_asociacion_manifiesto(linea, asociacion, a, xml, pag), padre);
}

void verifico_asociacion_stock(int linea, int asociacion, const __ds_asociacion& a, TXmlDoc& xml, QWidget* padre)
{
    THttpsClient pag;
    muestro_errores(chequeo_asociacion_stock(linea, asociacion, a, xml, pag), padre);
}

void verifico_lineas_ds(const __ds_cabezal& c, TXmlDoc& xml, QWidget* padre)
{
    for (int i = 0; i < c.lineas->Count(); ++i) {
        const __ds_asociaciones& asos = *c.lineas->GetItem(i)->asociaciones;
        for (int j = 0; j < asos.Count(); ++j) {
            const __ds_asociacion& a = *asos.GetItem(j);
            if (a.tipo == 0)
                verifico_asociacion_manifiesto(i + 1, j + 1, a, xml, padre);
            else if (a.tipo == 1)
                verifico_asociacion_stock(i + 1, j + 1, a, xml, padre);
        }
    }
}

} // namespace korvanda
