// What a user pastes from a word processor into a waybill reaches the customs
// document in plain letters: the waybill element and the bytes that travel
// never hold a "?" the user did not type.

#include "Codificacion.h"
#include "XmlDoc.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_guia_courier.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"
#include "tablas_prueba.h"

#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

class TextosDocumento : public PruebaBaseNueva {};
KORVANDA_MOTORES(TextosDocumento);

} // namespace

TEST_P(TextosDocumento, CaracteresTipograficosEnLaGuia)
{
    __configuracion configuracion(db.get());
    configuracion.ruc = "210000000011";
    __cliente cliente(db.get());
    __tipo_envio tipos_envio(db.get());
    __conocimiento conocimiento(db.get(), true);
    __manifiesto manifiesto;
    manifiesto.id = 7;
    manifiesto.tipo_transp = 4;
    manifiesto.numero_manif = "M-0001";
    manifiesto.recinto = "AEROPUERTO";
    manifiesto.arribo = QDate(2024, 3, 15);
    manifiesto.partida = "MIA";
    manifiesto.destino = "MVD";
    manifiesto.observacion = QString::fromUtf8("“Frágil” – no apilar");

    // a name of exactly its width (60) with an ellipsis: folded before the cut
    const QString nombre = QString::fromUtf8("Ana D’Alessandro ") + QString(42, 'x') + QString::fromUtf8("…");
    ASSERT_EQ(nombre.size(), 60);
    __conocimiento c(db.get(), true);
    c.inicializo();
    c.manifiesto = 7;
    c.numero = "AWB100";
    c.embarque = "MIA";
    c.descarga = "MVD";
    c.CodDocCons = 2;
    c.NumeroCons = "1234567-2";
    c.NombreCons = nombre;
    c.DireccionConsig = QString::fromUtf8("Av.\u00a0Italia 1234 • piso 2");
    c.Pais = 32;
    c.PesoBruto = 1;
    c.TipoBulto = "BX";
    c.Bultos = 1;
    c.Descripcion = QString::fromUtf8("Libro «Rayuela» ☃");
    c.NombreRemitente = QString::fromUtf8("O’Reilly Media");
    c.DirRemitente = "1 Main St";
    c.TipoEnvio = 2;
    c.MonedaFOB = 2;
    c.ValorFOB = 10;
    c.MonedaFlete = 840;
    c.estado = 9;
    const int id = c.salvo();
    ASSERT_GT(id, 0);

    QString texto;
    genero_guia_courier(id, texto, manifiesto, conocimiento, configuracion, tipos_envio, cliente);
    // what travels: the Latin-1 bytes of the element
    const QByteArray bytes = a_latin1(texto);
    EXPECT_FALSE(texto.contains(QLatin1Char('?'))) << texto.toStdString();
    EXPECT_FALSE(bytes.contains('?')) << bytes.constData();

    TXmlDoc doc;
    ASSERT_TRUE(doc.cargo_texto(de_latin1(bytes))) << doc.error().toStdString();
    const TXmlNodo r = doc.raiz();
    EXPECT_EQ(r.hijo("ConsignatarioNombre").texto(), "Ana D'Alessandro " + QString(42, 'x') + ".");
    EXPECT_EQ(r.hijo("ConsignatarioDireccion").texto(), "Av. Italia 1234 - piso 2");
    EXPECT_EQ(r.hijo("DescripcionMercaderia").texto().trimmed(), "Libro \"Rayuela\"");
    EXPECT_EQ(r.hijo("RemitenteNombre").texto(), "O'Reilly Media");
    EXPECT_EQ(r.hijo("Observacion").texto(), QString::fromUtf8("\"Frágil\" - no apilar"));
}
