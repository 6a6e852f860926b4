// "Validar Lineas": each association of a declaration asked again of the
// maker's services, against a real server on 127.0.0.1, on both engines.

#include "HttpsClientX.h"
#include "ListViewEx.h"
#include "ds_generar_comun.h"
#include "ds_listas.h"
#include "ds_ppal.h"
#include "ds_verifico.h"
#include "dserrores.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace korvanda::prueba {

namespace {

// A manifest-line answer with these values changed.
QByteArray manifiesto_con(std::initializer_list<std::pair<const char*, const char*>> cambios, bool conocimiento = true,
                          bool linea = true)
{
    // Fields not named in cambios keep the values RespuestaManifiesto starts with, so each case
    // states only what sets it apart. The values are read as UTF-8, the keys as Latin-1.
    RespuestaManifiesto r;
    for (const auto& [k, v] : cambios)
        r.v[QString::fromLatin1(k)] = QString::fromUtf8(v);
    // These two are flags and not fields of r.v: false for one of them gives the answer without a
    // bill of lading, or without the line, which the cases "sin conocimiento" and "sin linea"
    // need.
    r.conocimiento = conocimiento;
    r.linea = linea;
    return r.xml();
}

// Builds a stock movement answer. The balance is total less usados, so "12" and "4" leave 8, while
// "12" and "12" leave 0.
QByteArray movimiento(const char* total, const char* usados, const char* estado)
{
    return RespuestaStock().con("TOTAL_BULTO", total).con("USADOS", usados).con("ESTADO", estado).xml();
}

using Filas = QList<TErrorAsociacion>;

// One expected row. The type is "E" for an error unless a case says "W" for a warning; posicion
// must match to the last blank, because the checks do not all write it alike.
TErrorAsociacion fila(const char* posicion, const QString& mensaje, const char* tipo = "E")
{
    return {QString::fromUtf8(posicion), mensaje, QString::fromLatin1(tipo)};
}

// GoogleTest cannot print these rows by itself, so a failed comparison shows them through this
// text, one row to a line. It is a std::string because a QString cannot be streamed into an
// assertion.
std::string como_texto(const Filas& filas)
{
    QString s;
    for (const TErrorAsociacion& f : filas)
        s += f.posicion + " | " + f.mensaje + " | " + f.tipo + "\n";
    return s.toStdString();
}

} // namespace

// Holds one association of each kind, with values that pass against a good answer, so the tests
// vary only what the server replies. The checks can then be called directly, without a declaration
// or a window.
class VerificoLineas : public PruebaGenerarDs {
protected:
    void SetUp() override
    {
        PruebaGenerarDs::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function. Without
        // this test the lines below would go on and use a database that may not have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        aso_manif = std::make_unique<__ds_asociacion>(db.get());
        // tipo says what the association points to: 0 is a line of a manifest, 1 is a stock
        // movement. The window's button picks the service to ask by this kind.
        aso_manif->tipo = 0;
        aso_manif->tipo_transporte = 1;
        aso_manif->numero_manif = QStringLiteral("2023AB");
        aso_manif->cod_recinto = QStringLiteral("12");
        aso_manif->arribo = QStringLiteral("20230104");
        // The blank and the slash are there on purpose: the value has to be encoded in the query
        // and come back whole on the server's side.
        aso_manif->numero_conoc = QStringLiteral("MSC 1/2");
        aso_manif->numero_linea = 3;
        // The good answer leaves 20 - 5 = 15 packages, enough for these 8. With 13 used only 7 are
        // left and the balance error appears.
        aso_manif->cant_bultos = 8;
        aso_stock = std::make_unique<__ds_asociacion>(db.get());
        aso_stock->tipo = 1;
        aso_stock->cod_depo = QStringLiteral("0012");
        aso_stock->nro_stock = 345;
        aso_stock->ano_mov = 2023;
        aso_stock->cant_bultos = 10;
    }
    Filas manifiesto(const QByteArray& respuesta, int estado = 200)
    {
        servicios.respuesta(QStringLiteral("/ws/wsConoc.exe"), estado, respuesta);
        THttpsClient pag;
        return chequeo_asociacion_manifiesto(2, 1, *aso_manif, xml, pag);
    }
    Filas stock(const QByteArray& respuesta, int estado = 200)
    {
        servicios.respuesta(QStringLiteral("/ws/wsMovStock.exe"), estado, respuesta);
        THttpsClient pag;
        return chequeo_asociacion_stock(1, 2, *aso_stock, xml, pag);
    }
    // One document serves every call of a test, so an answer read earlier must leave nothing
    // behind: "sin linea" is asked after answers that did have a line.
    TXmlDoc xml;
    std::unique_ptr<__ds_asociacion> aso_manif;
    std::unique_ptr<__ds_asociacion> aso_stock;
};

TEST_P(VerificoLineas, AsociacionConManifiesto)
{
    const char* pos = "Linea: 2 Asoc: 1";
    // the answer's line: 20 packages, 5 used; the association asks 8
    const struct {
        const char* nombre;
        QByteArray respuesta;
        Filas filas;
    } casos[] = {
        {"todo en orden", manifiesto_con({}), {}},
        // the warning does not end the check
        {"no oficializado", manifiesto_con({{"CGFchNum", "0"}, {"CGLinEst", " anu "}}),
         {fila(pos, "Manifiesto no está Oficializado", "W"), fila(pos, "Linea esta ANULADA")}},
        {"anulados", manifiesto_con({{"CGMICEst", "ANU"}, {"CGConEst", "anu"}}),
         {fila(pos, "Manifiesto esta ANULADO"), fila(pos, "Conocimiento esta ANULADO")}},
        {"saldo menor", manifiesto_con({{"CGLinBulUsa", "13"}}), {fila(pos, "Saldo de la linea menor a cantidad de bultos")}},
        {"sin conocimiento", manifiesto_con({}, false), {fila(pos, "Conocimiento no existe")}},
        {"sin linea", manifiesto_con({{"CGMICEst", "ANU"}}, true, false),
         {fila(pos, "Manifiesto esta ANULADO"), fila(pos, "Linea de Manifiesto No existe")}},
    };
    // The comparison covers the number of rows, their order, text and type. EXPECT and not ASSERT
    // lets the remaining cases run after one fails.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        const Filas r = manifiesto(k.respuesta);
        EXPECT_EQ(r, k.filas) << como_texto(r);
    }
    // Only the last request is looked at. That is enough, because the association is the same in
    // all the cases and only the answer changes.
    const QJsonObject p = servicios.ultima_peticion();
    EXPECT_EQ(p["camino"].toString(), "/ws/wsConoc.exe");
    EXPECT_EQ(p["consulta"]["Num_Manif"].toString(), "2023AB");
    EXPECT_EQ(p["consulta"]["Recinto"].toString(), "12");
    EXPECT_EQ(p["consulta"]["Arribo"].toString(), "20230104");
    EXPECT_EQ(p["consulta"]["Conoc"].toString(), "MSC 1/2");
    EXPECT_EQ(p["consulta"]["Lin"].toString(), "3");
    EXPECT_EQ(p["consulta"]["Tipo_Manif"].toString(), "1");
}

TEST_P(VerificoLineas, ManifiestoQueNoExisteOPedidoFallido)
{
    // In the first two cases the server answers properly but has no manifest, and the position is
    // written "Linea:2 Asoc:1". In the others the request itself fails and it is written "Linea: 2
    // Asoc: 1". The texts are compared as they stand, so both spellings matter.
    const struct {
        const char* nombre;
        QByteArray respuesta;
        int estado;
        Filas filas;
    } casos[] = {
        {"raiz vacia", "<MANIFIESTO/>", 200, {fila("Linea:2 Asoc:1", "Manifiesto No existe ")}},
        {"fila vacia", "<MANIFIESTO><FILA_MANIFIESTO/></MANIFIESTO>", 200, {fila("Linea:2 Asoc:1", "Manifiesto No existe ")}},
        // a service that fails is not a manifest that does not exist
        {"error 500", manifiesto_con({}), 500,
         {fila("Linea: 2 Asoc: 1", "Error de Conexion: El servidor " + servicios.host()
                                       + " fallo al atender el pedido (respuesta HTTP 500). El problema esta en el "
                                         "servidor, no en este equipo. Intente de nuevo mas tarde; si se repite, avise "
                                         "al soporte del programa.")}},
        {"pagina html", "<html><body>Servicio en mantenimiento<br></body></html>", 200,
         {fila("Linea: 2 Asoc: 1", "Error en XML: El servidor " + servicios.host()
                                       + " respondio algo que no se puede leer (no es XML). Intente de nuevo mas "
                                         "tarde; si se repite, avise al soporte del programa.")}},
        // the reader's bound, named with the service
        {"anida sin fin", QByteArray("<MANIFIESTO>") + QByteArray("<e>").repeated(5000) + QByteArray("</e>").repeated(5000) + "</MANIFIESTO>", 200,
         {fila("Linea: 2 Asoc: 1", "Error en XML: El servidor " + servicios.host()
                                       + " respondio algo que no se puede leer (El documento XML anida más de 128 elementos uno "
                                         "dentro de otro, y se admiten hasta 128). Intente de nuevo mas tarde; si se repite, "
                                         "avise al soporte del programa.")}},
    };
    // The HTTP status travels with the answer: the 500 case carries a perfectly good manifest in
    // its body, which must be ignored in favour of the connection error.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        const Filas r = manifiesto(k.respuesta, k.estado);
        EXPECT_EQ(r, k.filas) << como_texto(r);
    }
}

TEST_P(VerificoLineas, AsociacionConStock)
{
    const char* pos = "Linea:1 Asoc:2";
    // The state " anu " has blanks and small letters and still counts as annulled, so the
    // comparison has to trim it and ignore case.
    const struct {
        const char* nombre;
        QByteArray respuesta;
        Filas filas;
    } casos[] = {
        // 10 packages asked of a balance of 8: the stock check looks at the
        // movement's own balance only
        {"saldo 8", movimiento("12", "4", "ACT"), {}},
        {"sin saldo", movimiento("12", "12", "ACT"), {fila(pos, "Saldo de stock menor a cantidad de bultos")}},
        {"anulado", movimiento("12", "4", " anu "), {fila(pos, "Nro. Stock Esta ANULADO")}},
        {"no existe", "<MOV_STOCK></MOV_STOCK>", {fila(pos, "Nro. Stock no existe")}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        const Filas r = stock(k.respuesta);
        EXPECT_EQ(r, k.filas) << como_texto(r);
    }
    // The whole route is compared here, which also fixes the order of the parameters. The depot is
    // text and keeps its leading zeros: 0012, not 12.
    const QJsonObject p = servicios.ultima_peticion();
    EXPECT_EQ(p["ruta"].toString(), "/ws/wsMovStock.exe?Depo=0012&Num_Mov=345&Ano_Mov=2023");

    // a service that cannot be reached says so
    grabo_valor_programa(QStringLiteral("HOST_SERVICIOS"), "127.0.0.1:" + QString::number(puerto_cerrado()));
    // The check is called directly and not through stock(), as no prepared answer plays a part
    // once the host setting points to a closed port.
    THttpsClient pag;
    const Filas r = chequeo_asociacion_stock(1, 2, *aso_stock, xml, pag);
    // ASSERT, because r[0] below must not be read from an empty list.
    ASSERT_EQ(r.size(), 1) << como_texto(r);
    EXPECT_EQ(r[0].posicion, pos);
    // Only the beginning is compared: the port that follows the address is picked at run time.
    EXPECT_TRUE(r[0].mensaje.startsWith("Error de Conexion: No hay conexion con el servidor 127.0.0.1:")) << r[0].mensaje.toStdString();
}

// The window's button asks for every association in order and shows one
// errors window for each association that has something to say, errors with
// image 0 and warnings with image 1.
TEST_P(VerificoLineas, ValidarLineasDeLaVentana)
{
    // Both answers are bad in two ways. The manifest is not made official and has 20 - 15 = 5
    // packages left for 8; the movement has 5 - 5 = 0 left and is annulled.
    servicios.respuesta(QStringLiteral("/ws/wsConoc.exe"), 200, manifiesto_con({{"CGFchNum", "0"}, {"CGLinBulUsa", "15"}}));
    servicios.respuesta(QStringLiteral("/ws/wsMovStock.exe"), 200, movimiento("5", "5", "ANU"));
    for (int i = 0; i < 2; ++i) {
        __ds_linea* l = c().lineas->Add();
        l->Descripcion = QStringLiteral("LINEA %1").arg(i + 1);
        l->CntBul = 8;
        l->TipoReg = QStringLiteral("A");
    }
    // The association checked is the one add() creates inside the line, so the values are carried
    // over one by one. A field that the checks begin to use has to be added here too, or the
    // window would be tested without it.
    auto copio = [](const __ds_asociacion& de, __ds_asociacion& a) {
        a.tipo = de.tipo;
        a.tipo_transporte = de.tipo_transporte;
        a.numero_manif = de.numero_manif;
        a.cod_recinto = de.cod_recinto;
        a.arribo = de.arribo;
        a.numero_conoc = de.numero_conoc;
        a.numero_linea = de.numero_linea;
        a.cod_depo = de.cod_depo;
        a.nro_stock = de.nro_stock;
        a.ano_mov = de.ano_mov;
        a.cant_bultos = de.cant_bultos;
    };
    // The manifest goes to the first line and the stock to the second, which sets the order of the
    // two windows expected below.
    copio(*aso_manif, *c().lineas->GetItem(0)->asociaciones->add());
    copio(*aso_stock, *c().lineas->GetItem(1)->asociaciones->add());
    TDS v(c());
    v.cargo_form(false);
    // A click on a disabled button does nothing, so the test stops here with a clear cause and not
    // later with missing windows.
    ASSERT_TRUE(v.SpeedButton2->isEnabled());
    QList<QStringList> vistas;
    QList<QList<int>> imagenes;
    // Runs while the errors window is open and copies its texts and images, because the rows go
    // away with the window. A failed ASSERT leaves only this lambda; the size check on vistas then
    // stops the test.
    auto leo = [&](QDialog* d) {
        auto* e = qobject_cast<Tdserrores*>(d);
        ASSERT_NE(e, nullptr);
        QStringList filas;
        QList<int> imgs;
        for (int i = 0; i < e->lista->topLevelItemCount(); ++i) {
            QTreeWidgetItem* f = e->lista->topLevelItem(i);
            filas << f->text(0) + " | " + f->text(1);
            imgs << imagen_fila(f);
            EXPECT_FALSE(f->icon(0).isNull());
        }
        vistas << filas;
        imagenes << imgs;
    };
    {
        // Has to exist before the click, since the windows open while the click is being handled.
        // There is one leo for each window expected.
        RespondoVentana errores(QStringLiteral("dserrores"), {leo, leo});
        QTest::mouseClick(v.SpeedButton2, Qt::LeftButton);
    }
    // Exactly two windows, one for each association and not one for each message; the indexes
    // below depend on it.
    ASSERT_EQ(vistas.size(), 2);
    EXPECT_EQ(vistas[0], QStringList({"Linea: 1 Asoc: 1 | Manifiesto no está Oficializado",
                                       "Linea: 1 Asoc: 1 | Saldo de la linea menor a cantidad de bultos"}));
    EXPECT_EQ(imagenes[0], QList<int>({1, 0}));
    EXPECT_EQ(vistas[1], QStringList({"Linea:2 Asoc:1 | Saldo de stock menor a cantidad de bultos",
                                       "Linea:2 Asoc:1 | Nro. Stock Esta ANULADO"}));
    EXPECT_EQ(imagenes[1], QList<int>({0, 0}));

    // nothing to say: no window
    servicios.respuesta(QStringLiteral("/ws/wsConoc.exe"), 200, manifiesto_con({}));
    // With good answers now in place, the same window is asked again, so rows left over from the
    // first click would show up as a window.
    servicios.respuesta(QStringLiteral("/ws/wsMovStock.exe"), 200, movimiento("12", "4", "ACT"));
    // Watches until the end of the test, so it must be declared before the click it covers.
    const NingunaVentana ninguna(QStringLiteral("dserrores"));
    QTest::mouseClick(v.SpeedButton2, Qt::LeftButton);
}

// A TEST_P body runs only if its suite is instantiated; without this line none of the tests above
// would run.
KORVANDA_MOTORES(VerificoLineas);

} // namespace korvanda::prueba
