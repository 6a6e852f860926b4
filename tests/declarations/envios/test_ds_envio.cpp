// Simplified declarations sent to customs: the "WS_MENSIMP" message, its
// signature, the send window "Envio de MS via WS a Aduana" through its real
// widgets against the relay stand-in on 127.0.0.1, and what each answer does
// to the declarations, on both engines.

#include "ListViewEx.h"
#include "Mensajes.h"
#include "XmlDoc.h"
#include "cou_cliente.h"
#include "cou_dae.h"
#include "cou_transportistas.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_envio.h"
#include "ds_envio_comun.h"
#include "ds_listas.h"
#include "ds_mensaje.h"
#include "envio_comun.h"
#include "respuesta_envio.h"
#include "x509cert.h"

#include <QAction>
#include <QMenu>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvanda;
using namespace korvanda::prueba;

namespace {

// Canned answers are queued under this path and enviados() filters the relay's posts by it, so the
// window has to post to exactly this path for any test to see its messages.
const QString kCamino = QStringLiteral("/soap/asMS.exe");
// Passed to DAE_Ms in place of the clock so the built text is repeatable: it gives
// FechaHoraDocumentoElectronico 2024-03-15T14:05:09, and ANO_ENVIO 2024 for a declaration that had
// no send year.
const QDateTime kMomento(QDate(2024, 3, 15), QTime(14, 5, 9));

// Accepted numbering answer: type "A", code 2599 and the number in the NRO_DS parameter. Tests
// that need a 2599 without a number, or with type "S", build the entry by hand.
EntradaDna numerada(int nro_ds)
{
    return EntradaDna{"A", "2599", "Numerado", "", {{"NRO_DS", QString::number(nro_ds)}}};
}

// Refusal entry: type "S" with a code that is not one of the accepted ones. The type alone does
// not make a refusal, since RespuestasDeErrorBajaYModificacion sends "S" with 2599 and expects the
// declaration to be numbered.
EntradaDna error_dna(const QString& codigo, const QString& descripcion, const QString& ayuda)
{
    return EntradaDna{"S", codigo, descripcion, ayuda, {}};
}

// Fixture for the message, the send window and the answer files. Its helpers share the global
// header g::ds_cabezal, which the window also works on, so whatever a test left in that object is
// replaced by the next lleno(), Cargo() or send. The usual order is certificate and relay, stored
// declarations, queued answers, window, ticks, send, and then checks on the rows, the posts and
// the database.
class EnvioMs : public PruebaEnvio {
protected:
    void SetUp() override
    {
        PruebaEnvio::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this function by itself; without
        // this check the lines below would use a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        __configuracion& c = *g::configuracion;
        c.cargo();
        // lleno_simplificada() writes the same kDeclarante into NombreDcl. The two have to agree,
        // because the window lists the declarations of the declarant it is set to.
        c.declarante = kDeclarante;
        c.salvo();
        // Blanks the declarant remembered from an earlier send, so
        // NumeradaConNroDsFirmadaYEnLatin1 can prove that the send itself writes it.
        grabo_ini(QString(), "DS", "DECLARANTEENVIO", QString());
        // ArchivosDeDepuracion leaves files here that make the send ask before going on. A
        // leftover would put unexpected questions into the other tests.
        QDir(carpeta_depuracion_envio()).removeRecursively();
        // The declarations carry just the carrier's name; the message takes the document number
        // 215555550011 from this stored record.
        g::transportista->salvo("TRANSPORTES DEL ESTE", "215555550011", "TE");
    }

    // GoogleTest calls TearDown even when SetUp or the test body failed, so the debugging files
    // are removed after a broken run as well.
    void TearDown() override
    {
        QDir(carpeta_depuracion_envio()).removeRecursively();
        PruebaEnvio::TearDown();
    }

    // Sets the next send number and the next message number to hand out, not the last ones used:
    // contadores(7, 123) makes the first new declaration travel with NRO_ENVIO 7 and transaction
    // 0000000123.
    static void contadores(int envio, int mensaje)
    {
        TQndQuery q(g::base_datos);
        ejecuto_sentencia(q, {QStringLiteral("update configds set nro_envio=%1, nro_mensaje=%2").arg(envio).arg(mensaje),
                              "where 1=1"});
    }

    // Stores a client the message can look up as addressee. A declaration names it in
    // empresa_destinataria as "name (document number)", so the name and number given here must
    // match that text.
    static int cliente(const QString& nombre, int tipo, const QString& numero, const QString& direccion)
    {
        __cliente& c = *g::cliente;
        // g::cliente is one shared object; clearing it first keeps fields of a client stored
        // earlier out of this one.
        c.inicializo();
        c.nombre = nombre;
        c.tipo_doc = tipo;
        c.nro_doc = numero;
        c.direccion = direccion;
        c.salvo();
        return c.id;
    }

    // A declaration in memory, as the declaration window leaves it.
    static void lleno(__ds_cabezal& d, const QString& numero, int nro_ds = 0, const QString& tporgc = "A")
    {
        lleno_simplificada(d, numero, nro_ds, tporgc);
    }

    // A stored declaration of the declarant; its id.
    int declaracion(const QString& numero, int nro_ds = 0, const QString& tporgc = "A", int estado = 0)
    {
        // This overwrites the shared header. A test that stores several declarations must keep the
        // returned ids and read the rows back from the database, as the object holds just the last
        // one stored.
        __ds_cabezal& d = *g::ds_cabezal;
        lleno(d, numero, nro_ds, tporgc);
        // Set after lleno(), because lleno() starts with Inicializar() and would wipe a state
        // given earlier.
        d.estado = estado;
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return without a value and do not
        // compile in a function that returns int.
        EXPECT_TRUE(d.Salvo());
        return d.Id;
    }

    // Reads one header column as text, straight from ds000001, so the checks see what was stored
    // and not what the shared object holds. The column name is pasted into the SQL, so pass plain
    // column names.
    QString campo(int id, const QString& columna)
    {
        return valor(QStringLiteral("select %1 from ds000001 where id=%2").arg(columna).arg(id));
    }

    // Opens the window on the same global header and error list the tests use. Store the
    // declarations before calling it: the list is filled on opening, and
    // DeclaracionBorradaEntretantoSeSalta relies on it not following later changes.
    std::unique_ptr<Tdsenviows> ventana()
    {
        auto w = std::make_unique<Tdsenviows>(*g::ds_cabezal, *g::dss_errores);
        muestro(*w);
        return w;
    }

    // Finds a row by its number, or returns nullptr when the window does not list it. The pointer
    // belongs to the list, so look the row up again after an action that takes rows away, such as
    // the menu commands.
    static QTreeWidgetItem* fila(Tdsenviows& w, const QString& numero)
    {
        for (int i = 0; i < w.Lista->topLevelItemCount(); ++i)
            if (w.Lista->topLevelItem(i)->text(colMsNumero) == numero)
                return w.Lista->topLevelItem(i);
        return nullptr;
    }

    // Ticks the rows to send. A number that is missing ends this helper with a fatal failure, but
    // the calling test goes on, so later failures in the same test may just follow from that one.
    static void marco(Tdsenviows& w, const QStringList& numeros)
    {
        for (const QString& n : numeros) {
            QTreeWidgetItem* f = fila(w, n);
            ASSERT_NE(f, nullptr) << n.toStdString();
            f->setCheckState(colMsNumero, Qt::Checked);
        }
    }

    // Clicks the real button, and the tests read rows, posts and database right after it, so the
    // send has to be finished when the click returns. The button is disabled after a send, which
    // is why a retry opens a new window instead of calling this twice.
    static void envio(Tdsenviows& w)
    {
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    }

    // The posts to kCamino in the order they arrived, read afresh on each call. It dereferences
    // relay, so the test must have called preparo_relay().
    QJsonArray enviados() const { return posts(*relay, kCamino); }

    // One posted message, checked as customs would read it; its root.
    TXmlNodo leo_post(TXmlDoc& d, const QJsonValue& post)
    {
        // The signature is checked on the bytes as posted, before any decoding; converting the
        // text first could change what was signed.
        const QByteArray bytes = documento(post, "MS.xml");
        EXPECT_TRUE(firmado_ok(bytes));
        // Latin-1 bytes, as the relay client sends them, without a declaration
        EXPECT_TRUE(d.cargo_texto(de_latin1(bytes))) << d.error().toStdString();
        // The node is read from d, so the caller supplies the document and keeps it alive while
        // using the result. Tests that read two posts therefore hold two documents.
        return d.raiz();
    }
};

// TEST_P bodies run once per parameter value, here the database engine. SQL that differs between
// engines has to branch on es_postgres(), as the trigger removal further down does.
KORVANDA_MOTORES(EnvioMs);

// Numbers in the message are right-aligned in fixed widths, and spelling out the padding keeps the
// widths readable: 24 blanks and "7" make the 25 places of NRO_ENVIO, 9 blanks and "25.500" the 15
// places of a quantity.
QString blancos(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

// ---------------------------------------------------------------- the message

TEST_P(EnvioMs, MensajeCompletoConSusFormatos)
{
    // Expected below as NRO_ENVIO 7, padded to 25 places, and NroTransaccion 123, zero-filled to
    // ten digits.
    contadores(7, 123);
    // The & and <> check that stored client data is escaped too. Document type 2 matters: with
    // type 4, as the variants test shows, name and address stay empty in the message.
    cliente("PEREZ & HIJOS", 2, "211111110019", "Rondeau <1550>");
    __ds_cabezal& d = *g::ds_cabezal;
    d.Inicializar();
    d.numero = "DS-1";
    d.NombreDcl = kDeclarante;
    d.CodAdu = 2;
    d.TpoTmt = "R";
    d.TpoRgC = "A";
    d.Transportista = "TRANSPORTES DEL ESTE";
    d.DepDest = "12";
    d.ManDes = "MS&1";
    // Eight digits with a trailing blank: the message shows 10/03/2024, and the header is left
    // with the trimmed "20240310".
    d.FechaManDes = "20240310 ";
    // Blanks on both sides must be gone in MATRICULA_TRACTOR, while the blank inside "STP 1234"
    // stays.
    d.MatTractor = " STP 1234 ";
    d.MatSemi = "R&2";
    d.empresa_destinataria = "PEREZ & HIJOS (211111110019)";
    auto contenedor = [&](const QString& n, const QString& tam, const QString& reg, const QStringList& precintos) {
        __ds_contenedor* k = d.contenedores->Add();
        k->Numero = n;
        k->Tamano = tam;
        k->tipo_reg = reg;
        for (const QString& p : precintos)
            k->precintos->add()->precinto = p;
    };
    // Seals are normalised on the way out: "AB-123456" travels as 123456 and "nc" as NC.
    contenedor("MSCU1234565", "22G1", "A", {"AB-123456", "nc"});
    // Its own type is "B", yet the CONTENEDORES list is expected to give it type A, the
    // declaration's. The "B" shows up just where an association refers to a container with that
    // type.
    contenedor("TGHU7654321", "45G1", "B", {});
    // A blank record type means nothing is owed for this container, so it is missing from the
    // message together with its seal.
    contenedor("ZZZU0000001", "22G1", "", {"1"});
    // a line that owes nothing: skipped, its number not reused
    __ds_linea* l1 = d.lineas->Add();
    // The skipped line still counts in the header totals: 10 + 12.5 + 3 = 25.500 packages and 100
    // + 250.75 + 40.125 = 390.875 of weight.
    l1->CntBul = 10;
    l1->PesBru = 100;
    __ds_linea* l2 = d.lineas->Add();
    l2->PuerEmb = "UYMVD";
    l2->PuerDestino = "BRRIG";
    l2->Marcas = "S/M & \"X\"";
    l2->Descripcion = QString::fromUtf8("Ñandú de peluche");
    l2->TpoBul = "PK";
    l2->CntBul = 12.5;
    l2->PesBru = 250.75;
    // Padded with blanks to three places, "  4", in the line. The carrier's and the addressee's
    // document types in the header carry no padding.
    l2->DTDCons = 4;
    l2->NDCons = "210000000029";
    l2->NbCons = "LA <CASA>";
    l2->TipoReg = "A";
    l2->ncm = "9503009900";
    // Written as 076, zero-filled to three digits. The third line sets no country, and its
    // PAIS_DESTINO element is then absent, not empty.
    l2->PaisDestino = 76;
    l2->PuerDescarga = "BRRIG";
    __ds_asociacion* a = l2->asociaciones->add();
    // The association type picks the layout: 0 gives DOC_CARGA 30 with the manifest fields filled
    // and the stock fields empty, 1 gives DOC_CARGA 32 the other way round, and 2 leaves out
    // DOC_CARGA and both groups.
    a->tipo = 0;
    a->tipo_transporte = 1;
    a->tipo_manifiesto = 2;
    a->numero_manif = "2024/55&A";
    a->cod_recinto = "0105";
    a->arribo = "20240301";
    a->numero_conoc = "BL-77";
    a->numero_linea = 3;
    a->cant_bultos = 6.25;
    a->bruto = 100;
    a->tipo_reg = "A";
    auto asoc = [](__ds_asociacion* x, const QString& n, const QString& reg) {
        __ds_contenedor_asoc* k = x->contenedores->add();
        k->numero = n;
        k->tipo_reg = reg;
    };
    // The three cases of an associated container: type "A" is written without a TIPO_REGISTRO
    // element, "B" is written with it, and a blank type is left out.
    asoc(a, "MSCU1234565", "A");
    asoc(a, "TGHU7654321", "B");
    asoc(a, "ZZZU0000001", "");
    __ds_linea* l3 = d.lineas->Add();
    l3->PuerEmb = "UYMVD";
    l3->Descripcion = "REPUESTOS";
    l3->TpoBul = "CT";
    l3->CntBul = 3;
    l3->PesBru = 40.125;
    l3->DTDCons = 2;
    l3->NDCons = "12345672";
    l3->NbCons = "JUAN PEREZ";
    l3->TipoReg = "M";
    l3->ncm = "8708999000";
    // Value and currency are set on this line alone, and the other line has no invoice elements.
    // The value takes two decimals in 13 places, unlike the three decimals of quantities and
    // weights.
    l3->valor = 1500.5;
    l3->moneda = 840;
    l3->PuerDescarga = "ARBUE";
    __ds_asociacion* s = l3->asociaciones->add();
    s->tipo = 1;
    s->cod_depo = "D&1";
    s->ano_mov = 2023;
    s->nro_stock = 123456;
    // The expected entry shows a plain 0 for packages and weight, although 3 and 40.125 are set
    // here and this association has no record type.
    s->cant_bultos = 3;
    s->bruto = 40.125;
    asoc(s, "TGHU7654321", "B");
    __ds_asociacion* otra = l3->asociaciones->add();
    otra->tipo = 2;
    otra->tipo_reg = "A";
    // Within this test the lambda hides the helper documento() that leo_post() uses to take a file
    // out of a post.
    auto documento = [&](int linea, const QString& cod, const QString& nro, int imagen) {
        __ds_documento* x = d.documentos->add();
        x->linea = linea;
        x->CodigoDocumento = cod;
        x->NumeroDocumento = nro;
        x->NumeroImagen = imagen;
        x->TipoReg = "A";
    };
    documento(0, "FAC", "A-0001&2", 0);
    documento(1, "CRT", "CRT-99", 12);

    QString texto;
    // The 4 and the RUC become TipoDocumento and IdDocumento, texto receives the message, and the
    // empty fourth argument is the place id that would go before the transaction number.
    d.DAE_Ms(4, kRucPrueba, texto, QString(), kMomento);

    // One entry per output line, in order. Note the two ways an absent value shows: some elements
    // stay with empty text, such as MATRICULA_ZORRA, while others disappear, such as
    // MONEDA_FACTURA in the second line. A change to either form has to be made here on purpose.
    const QStringList esperado = {
        "<DAE xmlns=\"http://www.aduanas.gub.uy/LUCIA/DAE\">",
        "<TipoDocumento>4</TipoDocumento>",
        "<IdDocumento>211234560019</IdDocumento>",
        "<FechaHoraDocumentoElectronico>2024-03-15T14:05:09</FechaHoraDocumentoElectronico>",
        "<CodigoIntercambio>WS_MENSIMP</CodigoIntercambio>",
        "<NroTransaccion>0000000123</NroTransaccion>",
        "<Objeto>",
        "<ANO_ENVIO>2024</ANO_ENVIO>",
        "<NRO_ENVIO>" + blancos(24) + "7</NRO_ENVIO>",
        "<ADUANA>002</ADUANA>",
        "<MODALIDAD>DS</MODALIDAD>",
        "<TIPO_OPERACION>R</TIPO_OPERACION>",
        "<TIPO_DOC_TRANSPORTISTA>4</TIPO_DOC_TRANSPORTISTA>",
        "<NRO_DOC_TRANSPORTISTA>215555550011</NRO_DOC_TRANSPORTISTA>",
        "<CANTIDAD_BULTOS>" + blancos(9) + "25.500</CANTIDAD_BULTOS>",
        "<PESO_BRUTO>" + blancos(8) + "390.875</PESO_BRUTO>",
        "<TIPO_REGISTRO>A</TIPO_REGISTRO>",
        "<DEPOSITO_DESTINO>0012</DEPOSITO_DESTINO>",
        "<MANIFIESTO_DESTINO>MS&amp;1</MANIFIESTO_DESTINO>",
        "<FECHA_MANIFIESTO_SALIDA>10/03/2024</FECHA_MANIFIESTO_SALIDA>",
        "<MATRICULA_TRACTOR>STP 1234</MATRICULA_TRACTOR>",
        "<MATRICULA_REMOLQUE>R&amp;2</MATRICULA_REMOLQUE>",
        "<MATRICULA_ZORRA></MATRICULA_ZORRA>",
        "<TDOC_DESTINO>2</TDOC_DESTINO>",
        "<NDOC_DESTINO>211111110019</NDOC_DESTINO>",
        "<NOMBRE_DESTINO>PEREZ &amp; HIJOS</NOMBRE_DESTINO>",
        "<DIR_DESTINO>Rondeau &lt;1550&gt;</DIR_DESTINO>",
        "<CORREO_NOTIFICACION>avisos@courier.com.uy</CORREO_NOTIFICACION>",
        "<LINEAS>",
        "<LINEA>",
        "<NRO_LINEA>0002</NRO_LINEA>",
        "<PUERTO_EMBARQUE>UYMVD</PUERTO_EMBARQUE>",
        "<PUERTO_DESTINO>BRRIG</PUERTO_DESTINO>",
        "<MARCAS_NUMEROS>S/M &amp; &quot;X&quot;</MARCAS_NUMEROS>",
        QString::fromUtf8("<MERCADERIA>Ñandú de peluche</MERCADERIA>"),
        "<TIPO_BULTO>PK</TIPO_BULTO>",
        "<CANTIDAD_BULTOS>" + blancos(9) + "12.500</CANTIDAD_BULTOS>",
        "<PESO_BRUTO>" + blancos(8) + "250.750</PESO_BRUTO>",
        "<TIPO_DOC_CONSIGNATARIO>  4</TIPO_DOC_CONSIGNATARIO>",
        "<NRO_DOC_CONSIGNATARIO>210000000029</NRO_DOC_CONSIGNATARIO>",
        "<NOMBRE_CONSIGNATARIO>LA &lt;CASA&gt;</NOMBRE_CONSIGNATARIO>",
        "<TIPO_REGISTRO>A</TIPO_REGISTRO>",
        "<YMDDPARARA>9503009900</YMDDPARARA>",
        "<PAIS_DESTINO>076</PAIS_DESTINO>",
        "<PUERTO_DESCARGA>BRRIG</PUERTO_DESCARGA>",
        "<ASOCIACIONES>",
        "<ASOCIACION>",
        "<NRO_ASOCIACION>01</NRO_ASOCIACION>",
        "<TIPO_REGISTRO>A</TIPO_REGISTRO>",
        "<DOC_CARGA>30</DOC_CARGA>",
        "<TIPO_TRANSPORTE>  1</TIPO_TRANSPORTE>",
        "<TIPO_MANIFIESTO>2</TIPO_MANIFIESTO>",
        "<MANIFIESTO>2024/55&amp;A</MANIFIESTO>",
        "<RECINTO>0105</RECINTO>",
        "<FECHA_ARRIBO>20240301</FECHA_ARRIBO>",
        "<CONOCIMIENTO>BL-77</CONOCIMIENTO>",
        "<LINEA_CONOCIMIENTO>   3</LINEA_CONOCIMIENTO>",
        "<DEPOSITO></DEPOSITO>",
        "<ANO_MOV_ENTRADA></ANO_MOV_ENTRADA>",
        "<NRO_MOV_ENTRADA></NRO_MOV_ENTRADA>",
        "<CANTIDAD_BULTOS>" + blancos(10) + "6.250</CANTIDAD_BULTOS>",
        "<PESO_BRUTO>" + blancos(8) + "100.000</PESO_BRUTO>",
        "<CONTENEDOR_ASOCIACION>",
        "<CONT_ASOC>",
        "<CONTENEDOR>MSCU1234565</CONTENEDOR>",
        "</CONT_ASOC>",
        "<CONT_ASOC>",
        "<CONTENEDOR>TGHU7654321</CONTENEDOR>",
        "<TIPO_REGISTRO>B</TIPO_REGISTRO>",
        "</CONT_ASOC>",
        "</CONTENEDOR_ASOCIACION>",
        "</ASOCIACION>",
        "</ASOCIACIONES>",
        "</LINEA>",
        "<LINEA>",
        "<NRO_LINEA>0003</NRO_LINEA>",
        "<PUERTO_EMBARQUE>UYMVD</PUERTO_EMBARQUE>",
        "<PUERTO_DESTINO></PUERTO_DESTINO>",
        "<MARCAS_NUMEROS></MARCAS_NUMEROS>",
        "<MERCADERIA>REPUESTOS</MERCADERIA>",
        "<TIPO_BULTO>CT</TIPO_BULTO>",
        "<CANTIDAD_BULTOS>" + blancos(10) + "3.000</CANTIDAD_BULTOS>",
        "<PESO_BRUTO>" + blancos(9) + "40.125</PESO_BRUTO>",
        "<TIPO_DOC_CONSIGNATARIO>  2</TIPO_DOC_CONSIGNATARIO>",
        "<NRO_DOC_CONSIGNATARIO>12345672</NRO_DOC_CONSIGNATARIO>",
        "<NOMBRE_CONSIGNATARIO>JUAN PEREZ</NOMBRE_CONSIGNATARIO>",
        "<TIPO_REGISTRO>M</TIPO_REGISTRO>",
        "<YMDDPARARA>8708999000</YMDDPARARA>",
        "<MONEDA_FACTURA>840</MONEDA_FACTURA>",
        "<VALOR_FACTURA>" + blancos(6) + "1500.50</VALOR_FACTURA>",
        "<PUERTO_DESCARGA>ARBUE</PUERTO_DESCARGA>",
        "<ASOCIACIONES>",
        "<ASOCIACION>",
        "<NRO_ASOCIACION>01</NRO_ASOCIACION>",
        "<TIPO_REGISTRO></TIPO_REGISTRO>",
        "<DOC_CARGA>32</DOC_CARGA>",
        "<TIPO_TRANSPORTE></TIPO_TRANSPORTE>",
        "<TIPO_MANIFIESTO></TIPO_MANIFIESTO>",
        "<MANIFIESTO></MANIFIESTO>",
        "<RECINTO></RECINTO>",
        "<FECHA_ARRIBO></FECHA_ARRIBO>",
        "<CONOCIMIENTO></CONOCIMIENTO>",
        "<LINEA_CONOCIMIENTO>000</LINEA_CONOCIMIENTO>",
        "<DEPOSITO>D&amp;1</DEPOSITO>",
        "<ANO_MOV_ENTRADA>2023</ANO_MOV_ENTRADA>",
        "<NRO_MOV_ENTRADA>" + blancos(9) + "123456</NRO_MOV_ENTRADA>",
        "<CANTIDAD_BULTOS>0</CANTIDAD_BULTOS>",
        "<PESO_BRUTO>0</PESO_BRUTO>",
        "<CONTENEDOR_ASOCIACION>",
        "<CONT_ASOC>",
        "<CONTENEDOR>TGHU7654321</CONTENEDOR>",
        "<TIPO_REGISTRO>B</TIPO_REGISTRO>",
        "</CONT_ASOC>",
        "</CONTENEDOR_ASOCIACION>",
        "</ASOCIACION>",
        "<ASOCIACION>",
        "<NRO_ASOCIACION>02</NRO_ASOCIACION>",
        "<TIPO_REGISTRO>A</TIPO_REGISTRO>",
        "<CANTIDAD_BULTOS>0</CANTIDAD_BULTOS>",
        "<PESO_BRUTO>0</PESO_BRUTO>",
        "<CONTENEDOR_ASOCIACION></CONTENEDOR_ASOCIACION>",
        "</ASOCIACION>",
        "</ASOCIACIONES>",
        "</LINEA>",
        "</LINEAS>",
        "<CONTENEDORES>",
        "<CONTENEDOR>",
        "<CONTENEDORID>MSCU1234565</CONTENEDORID>",
        "<TAMANO_CONTENEDOR>22G1</TAMANO_CONTENEDOR>",
        "<TIPO_REGISTRO>A</TIPO_REGISTRO>",
        "<PRECINTOS>",
        "<PRECINTO>",
        "<PRECINTOID>123456</PRECINTOID>",
        "</PRECINTO>",
        "<PRECINTO>",
        "<PRECINTOID>NC</PRECINTOID>",
        "</PRECINTO>",
        "</PRECINTOS>",
        "</CONTENEDOR>",
        "<CONTENEDOR>",
        "<CONTENEDORID>TGHU7654321</CONTENEDORID>",
        "<TAMANO_CONTENEDOR>45G1</TAMANO_CONTENEDOR>",
        "<TIPO_REGISTRO>A</TIPO_REGISTRO>",
        "<PRECINTOS>",
        "</PRECINTOS>",
        "</CONTENEDOR>",
        "</CONTENEDORES>",
        "<DOCUMENTOS>",
        "<DOCUMENTO>",
        "<YMDDDNLIN>000</YMDDDNLIN>",
        "<YMDDDCDOC>FAC</YMDDDCDOC>",
        "<YMDDDNDOC>A-0001&amp;2</YMDDDNDOC>",
        "<YMDDDIMAID>0</YMDDDIMAID>",
        "<YMDDTPORGD>A</YMDDTPORGD>",
        "</DOCUMENTO>",
        "<DOCUMENTO>",
        "<YMDDDNLIN>001</YMDDDNLIN>",
        "<YMDDDCDOC>CRT</YMDDDCDOC>",
        "<YMDDDNDOC>CRT-99</YMDDDNDOC>",
        "<YMDDDIMAID>12</YMDDDIMAID>",
        "<YMDDTPORGD>A</YMDDTPORGD>",
        "</DOCUMENTO>",
        "</DOCUMENTOS>",
        "</Objeto>",
        "</DAE>",
    };
    // Fatal, because the next line cuts two characters off the end; if they were not the line
    // break, the cut would damage the last element and split() would be judged on wrong text.
    ASSERT_TRUE(texto.endsWith("\r\n"));
    const QStringList lineas = texto.chopped(2).split("\r\n");
    // Stops at the first line that differs and names its index, since one extra or missing line
    // shifts the rest. Running to the shorter length avoids reading past the end, and the size
    // check afterwards catches a text that is merely longer or shorter.
    for (int i = 0; i < qMin(lineas.size(), esperado.size()); ++i)
        ASSERT_EQ(lineas[i], esperado[i]) << "linea " << i;
    EXPECT_EQ(lineas.size(), esperado.size());
    // the header takes what the build gave it
    EXPECT_EQ(d.NroEnv, 7);
    // Building the message also writes to the header: besides numbers and year, the depot "12" is
    // now "0012" and the notification address is filled in, though the test never set it. Saving
    // after the build stores these values.
    EXPECT_EQ(d.AnoEnv, 2024);
    EXPECT_EQ(d.idtransaccion, "0000000123");
    EXPECT_EQ(d.DepDest, "0012");
    EXPECT_EQ(d.FechaManDes, "20240310");
    EXPECT_EQ(d.correo, "avisos@courier.com.uy");
    TXmlDoc x;
    // The line comparison does not prove well-formed XML; parsing the whole text does, including
    // the escaped & and < characters.
    EXPECT_TRUE(x.cargo_texto(texto)) << x.error().toStdString();
}

// Starts from the same simple declaration, operation D with record type A, changes one thing per
// case and looks for fragments that must or must not appear. Fragments that span a line break also
// fix the order of two elements.
TEST_P(EnvioMs, VariantesDelMensaje)
{
    // Type 4 here, unlike the full message test, so the addressee case gets its document type and
    // number but empty name and address elements.
    cliente("PEREZ & HIJOS", 4, "211111110019", "Rondeau 1550");
    // To add a case, give its name, the change, the fragments required and the fragments
    // forbidden. An absent element belongs in sin, an empty one in con, because the message keeps
    // the two apart. For example, operation D writes an empty PAIS_DESTINO and operation R without
    // a country writes none.
    const struct {
        const char* caso;
        std::function<void(__ds_cabezal&)> cambio;
        QStringList con;
        QStringList sin;
    } casos[] = {
        {"modificacion M termina en su tipo",
         [](__ds_cabezal& d) { d.tipomodificacion = "M"; },
         {"<TIPO_MODIFICACION>M</TIPO_MODIFICACION>\r\n</Objeto>"},
         {"<LINEAS>", "<CONTENEDORES>", "<DOCUMENTOS>"}},
        {"modificacion E deja CONTENEDORES vacio",
         [](__ds_cabezal& d) { d.tipomodificacion = "E"; },
         {"<TIPO_MODIFICACION>E</TIPO_MODIFICACION>", "<CONTENEDORES></CONTENEDORES>", "<LINEAS>", "<DOCUMENTOS>"},
         {"<CONTENEDORID>"}},
        {"transito S lleva via",
         [](__ds_cabezal& d) {
             d.TpoTmt = "S";
             d.viaTransporte = 8;
         },
         {"<VIA_TRANSPORTE>8</VIA_TRANSPORTE>"},
         {}},
        {"traslado D: destino vacio", [](__ds_cabezal&) {}, {"<PAIS_DESTINO></PAIS_DESTINO>", "<PUERTO_DESCARGA></PUERTO_DESCARGA>"},
         {"<VIA_TRANSPORTE>", "<TIPO_MODIFICACION>", "<MONEDA_FACTURA>"}},
        {"reembarque R sin pais",
         [](__ds_cabezal& d) {
             d.TpoTmt = "R";
             d.lineas->GetItem(0)->PuerDescarga = "ARBUE";
         },
         {"<PUERTO_DESCARGA>ARBUE</PUERTO_DESCARGA>"},
         {"<PAIS_DESTINO>"}},
        {"deposito en blanco", [](__ds_cabezal& d) { d.DepDest = " "; }, {"<DEPOSITO_DESTINO>000 </DEPOSITO_DESTINO>"}, {}},
        {"destinataria tipo 4 sin nombre ni direccion",
         [](__ds_cabezal& d) { d.empresa_destinataria = "PEREZ & HIJOS (211111110019)"; },
         {"<TDOC_DESTINO>4</TDOC_DESTINO>", "<NDOC_DESTINO>211111110019</NDOC_DESTINO>", "<NOMBRE_DESTINO></NOMBRE_DESTINO>",
          "<DIR_DESTINO></DIR_DESTINO>"},
         {}},
        {"destinataria desconocida", [](__ds_cabezal& d) { d.empresa_destinataria = "NADIE (1)"; },
         {"<TDOC_DESTINO></TDOC_DESTINO>", "<NDOC_DESTINO></NDOC_DESTINO>"}, {}},
        {"numerada: su tipo de registro",
         [](__ds_cabezal& d) {
             // Already numbered with send number 40: the message repeats that 40 instead of taking
             // a new one from the counter, and the header's TIPO_REGISTRO becomes the
             // declaration's own "M".
             d.ds = 900;
             d.NroEnv = 40;
             d.AnoEnv = 2024;
             d.TpoRgC = "M";
         },
         {"<TIPO_REGISTRO>M</TIPO_REGISTRO>\r\n<DEPOSITO_DESTINO>", "<NRO_ENVIO>" + blancos(23) + "40</NRO_ENVIO>"},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        __ds_cabezal& d = *g::ds_cabezal;
        // Refills the shared header for each case, so the change made by one case cannot reach the
        // next.
        lleno(d, "V-1");
        c.cambio(d);
        QString texto;
        d.DAE_Ms(4, kRucPrueba, texto, QString(), kMomento);
        for (const QString& t : c.con)
            EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        for (const QString& t : c.sin)
            EXPECT_FALSE(texto.contains(t)) << t.toStdString();
        TXmlDoc x;
        EXPECT_TRUE(x.cargo_texto(texto)) << x.error().toStdString();
    }
}

// Follows both counters through four builds. Send number: 11, 12 and 13 for the three builds of
// unnumbered declarations, none for the numbered one. Message number: 501 once for C-1, kept for
// its second build, then 502 for C-2.
TEST_P(EnvioMs, ContadoresDeEnvioYMensaje)
{
    contadores(11, 501);
    __ds_cabezal& d = *g::ds_cabezal;
    lleno(d, "C-1");
    QString t1, t2;
    d.DAE_Ms(4, kRucPrueba, t1, QString(), kMomento);
    // Saved and loaded again so the second build finds the pending transaction in the database and
    // not just in memory.
    EXPECT_TRUE(d.Salvo());
    const int id = d.Id;
    ASSERT_TRUE(d.Cargo(id));
    d.DAE_Ms(4, kRucPrueba, t2, QString(), kMomento);
    EXPECT_TRUE(t1.contains("<NRO_ENVIO>" + blancos(23) + "11</NRO_ENVIO>"));
    EXPECT_TRUE(t2.contains("<NRO_ENVIO>" + blancos(23) + "12</NRO_ENVIO>"));
    // the pending transaction travels again
    EXPECT_TRUE(t1.contains("<NroTransaccion>0000000501</NroTransaccion>"));
    EXPECT_TRUE(t2.contains("<NroTransaccion>0000000501</NroTransaccion>"));
    // the next message number to give
    EXPECT_EQ(entero("select nro_mensaje from configds"), 502);
    // a place id goes in front of a new transaction number
    lleno(d, "C-2");
    QString t3;
    d.DAE_Ms(4, kRucPrueba, t3, "LUGAR", kMomento);
    EXPECT_TRUE(t3.contains("<NroTransaccion>LUGAR0000000502</NroTransaccion>"));
    // a numbered declaration takes no send number
    lleno(d, "C-3", 900, "M");
    QString t4;
    d.DAE_Ms(4, kRucPrueba, t4, QString(), kMomento);
    // 11, 12 and 13 have been used, so 14 is the next to give; the numbered C-3 left the counter
    // alone.
    EXPECT_EQ(entero("select nro_envio from configds"), 14);
}

// ---------------------------------------------------------------- the window and the answers

TEST_P(EnvioMs, VentanaListaLasDelDeclaranteQueDebenMensaje)
{
    // The arguments after the number are the customs number, the record type and the state. Listed
    // are a new one, a numbered one with a modification owed and one in state 4, which customs
    // refused and which can be sent again.
    const int a = declaracion("MS-1");
    declaracion("MS-2", 700, "M", 1);
    declaracion("MS-3", 0, "A", 4);
    declaracion("MS-4", 800, "", 3);  // numbered, nothing owed
    declaracion("MS-5", 0, "A", -1); // taken off the list
    auto w = ventana();
    EXPECT_EQ(w->windowTitle(), "Envio de MS via WS a Aduana");
    EXPECT_EQ(w->declarantes->currentText(), kDeclarante);
    EXPECT_EQ(textos_columna(w->Lista, colMsNumero), QStringList({"MS-1", "MS-2", "MS-3"}));
    QStringList cabeceras;
    for (int i = 0; i < w->Lista->columnCount(); ++i)
        cabeceras << w->Lista->headerItem()->text(i);
    EXPECT_EQ(cabeceras, QStringList({"Numero", "Operacion", "Nro DS", "Tipo Envio", "Mensaje", "Resultado"}));
    EXPECT_EQ(id_fila(fila(*w, "MS-1")), a);
    EXPECT_EQ(fila(*w, "MS-2")->text(colMsTipoEnvio), "Modificacion");
    // Rows start unticked, so opening the window and pressing send does not choose declarations by
    // itself.
    EXPECT_EQ(fila(*w, "MS-2")->checkState(colMsNumero), Qt::Unchecked);
    QStringList items;
    for (QAction* x : w->PopupMenu1->actions())
        items << x->text();
    EXPECT_EQ(items, QStringList({"Marcar como enviado", "Marcar todos", "Desmarcar todos", "Marcar seleccionados", "Quitar de lista"}));
}

// The plain successful path from click to database: one post, signed and in Latin-1, then the
// customs number stored, state 3, the transaction cleared and the line's record type blanked
// because nothing is owed any more.
TEST_P(EnvioMs, NumeradaConNroDsFirmadaYEnLatin1)
{
    preparo_certificado();
    preparo_relay();
    contadores(7, 123);
    const int id = declaracion("MS-1");
    relay->respuesta(kCamino, 200, respuesta_dna({numerada(1234)}));
    auto w = ventana();
    marco(*w, {"MS-1"});
    envio(*w);
    const QJsonArray p = enviados();
    ASSERT_EQ(p.size(), 1);
    const QByteArray bytes = documento(p[0], "MS.xml");
    // \xD1 and \xFA are the Latin-1 bytes of Ñ and ú; UTF-8 would use two bytes for each. The
    // literal is split after \xD1 because a hex escape would otherwise take the following "a" as
    // another digit.
    EXPECT_TRUE(bytes.contains("<MERCADERIA>\xD1" "and\xFA" " de peluche</MERCADERIA>"));
    TXmlDoc x;
    const TXmlNodo raiz = leo_post(x, p[0]);
    EXPECT_EQ(raiz.hijo("CodigoIntercambio").texto(), "WS_MENSIMP");
    EXPECT_EQ(raiz.hijo("IdDocumento").texto(), kRucPrueba);
    EXPECT_EQ(raiz.hijo("NroTransaccion").texto(), "0000000123");
    EXPECT_EQ(raiz.hijo("Objeto").hijo("NRO_ENVIO").texto().trimmed(), "7");
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(id)), 1234);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(id)), 3);
    // An empty transaction tells the next send to take a new number. If it stayed, a later message
    // would repeat a transaction customs has already answered.
    EXPECT_EQ(campo(id, "idtransaccion"), "");
    EXPECT_EQ(campo(id, "numerado"), QDate::currentDate().toString("yyyyMMdd"));
    EXPECT_EQ(entero(QStringLiteral("select nroenv from ds000001 where id=%1").arg(id)), 7);
    EXPECT_EQ(valor(QStringLiteral("select tiporeg from ds000002 where id=%1").arg(id)), "");
    EXPECT_EQ(fila(*w, "MS-1")->text(colMsResultado), "Numerado OK -  Nro DNA: 1234");
    EXPECT_FALSE(w->BitBtn1->isEnabled());
    EXPECT_EQ(leo_ini(QString(), "DS", "DECLARANTEENVIO"), kDeclarante);
}

// Customs may answer that it is still working. The declaration then keeps state 0 and its
// transaction, so a second send asks about the same message and cannot create a second
// declaration.
TEST_P(EnvioMs, EnProcesoSeEnviaIgualLaProximaVez)
{
    preparo_certificado();
    preparo_relay();
    const int id = declaracion("MS-1");
    // One answer per post, in order: in process for the first send, number 55 for the second.
    relay->respuestas_en_orden(kCamino, {{200, respuesta_dna({{"A", "DD13", "En proceso", "", {}}})},
                                         {200, respuesta_dna({numerada(55)})}});
    {
        auto w = ventana();
        marco(*w, {"MS-1"});
        envio(*w);
        EXPECT_EQ(fila(*w, "MS-1")->text(colMsResultado), QString::fromUtf8("Mensaje en proceso, consulte más tarde"));
    }
    const QString transaccion = campo(id, "idtransaccion");
    EXPECT_FALSE(transaccion.isEmpty());
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(id)), 0);
    {
        auto w = ventana();
        // The new window shows the pending transaction in its message column, read back from the
        // stored declaration.
        EXPECT_EQ(fila(*w, "MS-1")->text(colMsMensaje), transaccion);
        marco(*w, {"MS-1"});
        envio(*w);
    }
    const QJsonArray p = enviados();
    ASSERT_EQ(p.size(), 2);
    TXmlDoc a, b;
    EXPECT_EQ(leo_post(a, p[0]).hijo("NroTransaccion").texto(), transaccion);
    EXPECT_EQ(leo_post(b, p[1]).hijo("NroTransaccion").texto(), transaccion);
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(id)), 55);
}

// A number customs gave that cannot be stored: the row shows it, the
// declaration keeps its transaction and stays to send, and the next send asks
// for that same transaction, whose answer stores it.
TEST_P(EnvioMs, UnNumeroQueNoSeGuardaSePideOtraVezConLaMismaTransaccion)
{
    preparo_certificado();
    preparo_relay();
    const int id = declaracion("MS-1");
    // Makes the database refuse any update of ds000001 that sets ds to 1234. Storing the
    // transaction before the post does not match the condition and still works, which is what
    // allows the later retry.
    rechazo_en("ds000001", "update", "new.ds = 1234");
    // The same answer serves both sends: customs repeats the number it already gave for that
    // transaction.
    relay->respuesta(kCamino, 200, respuesta_dna({numerada(1234)}));
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(id)), 0);
    {
        auto w = ventana();
        marco(*w, {"MS-1"});
        envio(*w);
        EXPECT_EQ(fila(*w, "MS-1")->text(colMsResultado),
                  "No se guardo: Numerado OK -  Nro DNA: 1234 - la declaracion queda pendiente: al enviarla de nuevo se "
                  "consulta la misma transaccion " + campo(id, "idtransaccion"));
        EXPECT_EQ(fila(*w, "MS-1")->text(colMsNroDs).trimmed(), "0");
    }
    // owed meanwhile: no station deletes it
    EXPECT_EQ(entero(QStringLiteral("select count(*) from ADEUDOS_DNA where tipo='S' and documento=%1").arg(id)), 1);
    // A system error has to be shown as well as the row text; the loop looks for one anywhere
    // among the messages, as others may come before or after it.
    bool error_mostrado = false;
    for (const Mensajes::Mostrado& m : Mensajes::mostrados())
        error_mostrado = error_mostrado || m.tipo == Mensajes::Tipo::ErrorSistema;
    EXPECT_TRUE(error_mostrado) << Mensajes::textos().join(" | ").toStdString();
    const QString transaccion = campo(id, "idtransaccion");
    EXPECT_FALSE(transaccion.isEmpty());
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(id)), 0);
    EXPECT_NE(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(id)), 3);

    // The storage fault is over. PostgreSQL wants the table name when dropping a trigger, and the
    // other engine takes the trigger name alone.
    ejecuto(es_postgres() ? "drop trigger rechazo_ds000001_update on ds000001" : "drop trigger rechazo_ds000001_update");
    {
        auto w = ventana();
        EXPECT_EQ(fila(*w, "MS-1")->text(colMsMensaje), transaccion);
        marco(*w, {"MS-1"});
        envio(*w);
        EXPECT_EQ(fila(*w, "MS-1")->text(colMsResultado), "Numerado OK -  Nro DNA: 1234");
    }
    const QJsonArray p = enviados();
    ASSERT_EQ(p.size(), 2);
    TXmlDoc a, b;
    EXPECT_EQ(leo_post(a, p[0]).hijo("NroTransaccion").texto(), transaccion);
    EXPECT_EQ(leo_post(b, p[1]).hijo("NroTransaccion").texto(), transaccion);
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(id)), 1234);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(id)), 3);
}

// Four endings in one send: refused, numbered with a warning, withdrawn and modified. The answers
// are queued in the order the rows are sent, so the order of the declarations and that of the
// answers must stay in step.
TEST_P(EnvioMs, RespuestasDeErrorBajaYModificacion)
{
    preparo_certificado();
    preparo_relay();
    const int e = declaracion("MS-E");
    const int s = declaracion("MS-S");
    const int b = declaracion("MS-B", 500, "B", 1);
    const int m = declaracion("MS-M", 600, "M", 1);
    // errors of an earlier answer, which a numbering answer removes
    ejecuto(QStringLiteral("insert into ds000012 (id_ds, orden, codigoerror) values (%1, 0, 'X1')").arg(s));
    // Type "S" as in an error, but with code 2599 and a number: it must end as numbered, in state
    // 3, with the old error X1 removed.
    EntradaDna s_numerada{"S", "2599", "Numerado con aviso", "Revise", {{"NRO_DS", "321"}}};
    relay->respuestas_en_orden(kCamino, {{200, respuesta_dna({error_dna("E1", "Falta peso", "Indique el peso"),
                                                              error_dna("E2", "Falta bulto", "Indique el bulto")})},
                                         {200, respuesta_dna({s_numerada})},
                                         {200, respuesta_dna({{"A", "2598", "Eliminada", "", {}}})},
                                         {200, respuesta_dna({{"A", "3225", "Modificada", "", {}}})}});
    auto w = ventana();
    marco(*w, {"MS-E", "MS-S", "MS-B", "MS-M"});
    envio(*w);
    ASSERT_EQ(enviados().size(), 4);
    // Two errors came back: the row shows the last one, while both are stored, in the order
    // received, as orden 0 and 1.
    EXPECT_EQ(fila(*w, "MS-E")->text(colMsResultado), "Error: Falta bulto - Indique el bulto");
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(e)), 4);
    EXPECT_EQ(valor(QStringLiteral("select codigoerror from ds000012 where id_ds=%1 and orden=0").arg(e)), "E1");
    EXPECT_EQ(valor(QStringLiteral("select codigoerror from ds000012 where id_ds=%1 and orden=1").arg(e)), "E2");
    EXPECT_EQ(valor(QStringLiteral("select ayuda from ds000012 where id_ds=%1 and orden=1").arg(e)), "Indique el bulto");

    EXPECT_EQ(fila(*w, "MS-S")->text(colMsResultado), "Numerado OK -  Nro DNA: 321");
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(s)), 3);
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(s)), 321);
    EXPECT_EQ(entero(QStringLiteral("select count(*) from ds000012 where id_ds=%1").arg(s)), 0);

    EXPECT_EQ(fila(*w, "MS-B")->text(colMsResultado), "Eliminado OK");
    // An accepted withdrawal turns it back into a new declaration: number 0, state 0, and its line
    // owed again with type "A", so it could be sent once more.
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(b)), 0);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(b)), 0);
    EXPECT_EQ(campo(b, "idtransaccion"), "");
    EXPECT_EQ(valor(QStringLiteral("select tiporeg from ds000002 where id=%1").arg(b)), "A");

    EXPECT_EQ(fila(*w, "MS-M")->text(colMsResultado), "Modificado OK");
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(m)), 3);
    // A modification keeps the customs number it already had; just the state, the transaction and
    // the record types change.
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(m)), 600);
    EXPECT_EQ(campo(m, "idtransaccion"), "");
    EXPECT_EQ(valor(QStringLiteral("select tiporeg from ds000002 where id=%1").arg(m)), "");

    // each end as customs said it: an accepted withdrawal is no refusal, a
    // number with a warning is a number; the bar counts the same
    EXPECT_TRUE(w->fin_envio->text().startsWith(QString::fromUtf8("Envio con fallas (4 declaraciones): 3 numeradas, 1 "
                                                                  "rechazada. Causa: Error: Falta bulto")))
        << w->fin_envio->text().toStdString();
    // Three of the four ended well, so the bar stands at three quarters of its range. The
    // multiplication comes before the division, as 3 / 4 alone would be 0 in integers.
    EXPECT_EQ(w->barra->value(), w->barra->minimum() + (w->barra->maximum() - w->barra->minimum()) * 3 / 4);
}

// The second answer says numbered but carries no NRO_DS. The shared header has just held 1234 for
// the first declaration, so a value not cleared between rows would be stored on the wrong one.
TEST_P(EnvioMs, ElNroDsNoPasaDeUnaDeclaracionALaSiguiente)
{
    preparo_certificado();
    preparo_relay();
    const int a = declaracion("MS-1");
    const int b = declaracion("MS-2");
    relay->respuestas_en_orden(kCamino, {{200, respuesta_dna({numerada(1234)})},
                                         {200, respuesta_dna({{"A", "2599", "Numerado", "", {}}})}});
    auto w = ventana();
    marco(*w, {"MS-1", "MS-2"});
    envio(*w);
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(a)), 1234);
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(b)), 0);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(b)), 0);
    EXPECT_EQ(fila(*w, "MS-2")->text(colMsResultado), QLatin1String(TEXTO_MS_SIN_NUMERO));
}

// A server error in the middle must cost just its own row: the errors of the first declaration are
// stored, the third is still sent and numbered, and the second stays pending with its transaction
// for a retry.
TEST_P(EnvioMs, UnaCaidaDelRelayNoCortaElEnvio)
{
    preparo_certificado();
    preparo_relay();
    const int a = declaracion("MS-1");
    const int b = declaracion("MS-2");
    const int c = declaracion("MS-3");
    // The first three answers serve the first window, the fourth the retry of MS-2.
    relay->respuestas_en_orden(kCamino, {{200, respuesta_dna({error_dna("E9", "Mal", "Corrija")})},
                                         {500, QByteArray("<html><body>Error interno</body></html>")},
                                         {200, respuesta_dna({numerada(77)})},
                                         {200, respuesta_dna({numerada(78)})}});
    // Declared outside the block because the retry, made after the first window is gone, is
    // compared with it.
    QString transaccion_b;
    {
        auto w = ventana();
        marco(*w, {"MS-1", "MS-2", "MS-3"});
        envio(*w);
        ASSERT_EQ(enviados().size(), 3);
        EXPECT_EQ(fila(*w, "MS-2")->text(colMsResultado),
                  "El relay " + relay->host() + " respondio con error (respuesta 500)");
        // the end counts what went, and keeps the one that may have reached customs owed
        EXPECT_TRUE(w->fin_envio->text().startsWith("Envio con fallas (3 declaraciones): 1 numerada, 1 rechazada, 1 "
                                                    "pendiente de respuesta (pudo llegar a DNA). Causa: "))
            << w->fin_envio->text().toStdString();
        TXmlDoc x;
        transaccion_b = leo_post(x, enviados()[1]).hijo("NroTransaccion").texto();
    }
    EXPECT_EQ(valor(QStringLiteral("select codigoerror from ds000012 where id_ds=%1").arg(a)), "E9");
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(b)), 0);
    EXPECT_EQ(campo(b, "idtransaccion"), transaccion_b);
    // The third declaration was sent after the failure and received the third answer.
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(c)), 77);
    // the retry sends the transaction customs may already hold
    auto w = ventana();
    marco(*w, {"MS-2"});
    envio(*w);
    ASSERT_EQ(enviados().size(), 4);
    TXmlDoc x;
    EXPECT_EQ(leo_post(x, enviados()[3]).hijo("NroTransaccion").texto(), transaccion_b);
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(b)), 78);
}

// Status 200 does not make an answer. A maintenance page and plain text end as no response, and
// well-formed XML without answer entries gets a different text. The three are all posted, and
// their state stays 0, so they can be sent again.
TEST_P(EnvioMs, RespuestasQueNoSonRespuestas)
{
    preparo_certificado();
    preparo_relay();
    declaracion("MS-1");
    declaracion("MS-2");
    declaracion("MS-3");
    relay->respuestas_en_orden(kCamino, {{200, QByteArray("<html><body>Mantenimiento</body></html>")},
                                         {200, QByteArray("<?xml version=\"1.0\"?><Otra><Cosa/></Otra>")},
                                         {200, QByteArray("esto no es XML")}});
    auto w = ventana();
    marco(*w, {"MS-1", "MS-2", "MS-3"});
    envio(*w);
    EXPECT_EQ(enviados().size(), 3);
    EXPECT_TRUE(fila(*w, "MS-1")->text(colMsResultado).startsWith(QLatin1String(TEXTO_SIN_RESPUESTA)));
    EXPECT_EQ(fila(*w, "MS-2")->text(colMsResultado), QLatin1String(TEXTO_SIN_RESPUESTAS));
    EXPECT_TRUE(fila(*w, "MS-3")->text(colMsResultado).startsWith(QLatin1String(TEXTO_SIN_RESPUESTA)));
    for (const QString& n : {"MS-1", "MS-2", "MS-3"})
        EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where numero='%1'").arg(n)), 0);
}

// Nothing listens at the relay's address, so unlike an answer of 500 there is no reply at all. The
// row must name the cause and the declaration must remain ready to send.
TEST_P(EnvioMs, RelayCaidoDejaLaDeclaracionComoEstaba)
{
    preparo_certificado();
    // HOST_RELAY points at a closed port
    const int id = declaracion("MS-1");
    auto w = ventana();
    marco(*w, {"MS-1"});
    envio(*w);
    // the row says why nothing came back
    EXPECT_TRUE(fila(*w, "MS-1")->text(colMsResultado).startsWith(QStringLiteral("Sin respuesta del relay ")));
    EXPECT_TRUE(fila(*w, "MS-1")->text(colMsResultado).contains(QStringLiteral("el servidor rechazo la conexion")));
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(id)), 0);
    // The transaction is stored even though the connection failed, and the row shows the same one,
    // so a retry uses that number.
    EXPECT_EQ(campo(id, "idtransaccion"), fila(*w, "MS-1")->text(colMsMensaje));
    EXPECT_FALSE(campo(id, "idtransaccion").isEmpty());
}

// preparo_certificado() is left out on purpose. The missing certificate has to be noticed before
// the first post.
TEST_P(EnvioMs, SinCertificadoNoSeEnviaNada)
{
    preparo_relay();
    declaracion("MS-1");
    auto w = ventana();
    marco(*w, {"MS-1"});
    envio(*w);
    // The whole list is compared, so a second message, for instance one per ticked declaration,
    // would fail the test as well.
    EXPECT_EQ(Mensajes::textos(),
              QStringList({"No se encontro el certificado digital \"" + kNombreCertPrueba
                           + "\" entre los certificados de este usuario: importelo en Configuracion > Declarante > Certif. "
                             "Firma, con \"Importar...\" (un archivo .pfx o .p12), o elija alli otro."}));
    EXPECT_EQ(enviados().size(), 0);
    EXPECT_FALSE(w->BitBtn1->isEnabled());
}

// Same rule for a declarant without RUC: one message that says where to set it, and no post,
// although certificate and relay are both ready.
TEST_P(EnvioMs, DeclaranteSinRutNoSeEnviaNada)
{
    preparo_certificado();
    preparo_relay();
    // Changed by SQL after SetUp saved the settings, so the send has to notice the stored value.
    ejecuto("update CONFIGURACION set garante='' where 1=1");
    declaracion("MS-1");
    auto w = ventana();
    marco(*w, {"MS-1"});
    envio(*w);
    EXPECT_EQ(Mensajes::textos(), QStringList({"El declarante \"" + kDeclarante + "\" no tiene RUC, y sin el no hay certificado "
                                               "con que firmar: indiquelo en Configuracion > Declarante > Ruc, y elija alli su "
                                               "certificado en Certif. Firma."}))
        << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(enviados().size(), 0);
}

// A first day: the settings name no declarant, so the list offers none; a
// send says where the declarant is set, and sends nothing.
TEST_P(EnvioMs, SinDeclaranteDiceDondeSeIndica)
{
    preparo_certificado();
    preparo_relay();
    ejecuto("update CONFIGURACION set declarante='' where 1=1");
    declaracion("MS-1");
    // The stored declaration must lose its declarant too; otherwise the window, set to an empty
    // declarant, would not list it and there would be no row to tick.
    ejecuto("update ds000001 set NOMBREDCL='' where 1=1");
    auto w = ventana();
    ASSERT_EQ(w->declarantes->currentText(), "");
    marco(*w, {"MS-1"});
    envio(*w);
    EXPECT_EQ(Mensajes::textos(), QStringList({"No hay un declarante para elegir: la lista toma el declarante de Configuracion > "
                                               "Declarante (campo Declarante), que esta vacio. Complete alli el nombre y el RUC "
                                               "del declarante."}))
        << Mensajes::textos().join("|").toStdString();
    EXPECT_EQ(enviados().size(), 0);
}

// A certificate already loaded in this run must not be reused for a declarant it does not belong
// to. The other one is really loaded first, so the send has to change to the declarant's own.
TEST_P(EnvioMs, FirmaConElCertificadoDelDeclaranteAunqueHayaOtroCargado)
{
    preparo_certificado();
    preparo_relay();
    // another certificate, loaded first by another send of this run
    const TEmitido otro = fabrica->emito("/C=UY/O=Empresa/serialNumber=RUC219999990011/CN=Empresa Courier", "7C7C");
    TAlmacenCertificados almacen;
    ASSERT_TRUE(almacen.importo_pfx(fabrica->pfx(otro, kClaveCert), kClaveCert));
    // Answers the password prompt of the load on the next line; the one queued after it is for the
    // declarant's certificate, which is loaded during the send.
    Mensajes::proximo_texto(kClaveCert);
    ASSERT_TRUE(preparo_certificado_firma("Empresa Courier"));
    Mensajes::proximo_texto(kClaveCert);
    declaracion("MS-1");
    relay->respuesta(kCamino, 200, respuesta_dna({numerada(5)}));
    auto w = ventana();
    marco(*w, {"MS-1"});
    envio(*w);
    ASSERT_EQ(enviados().size(), 1);
    EXPECT_TRUE(firmado_ok(documento(enviados()[0], "MS.xml")));
}

// Another station may delete a declaration while the window is open. The row is then passed over
// with an empty result and the send goes on with the next.
TEST_P(EnvioMs, DeclaracionBorradaEntretantoSeSalta)
{
    preparo_certificado();
    preparo_relay();
    declaracion("MS-1");
    const int b = declaracion("MS-2");
    declaracion("MS-3");
    // Two answers for three ticked rows: a post for the deleted MS-2 would use up the answer meant
    // for MS-3, and the number 3 checked below would not arrive there.
    relay->respuestas_en_orden(kCamino, {{200, respuesta_dna({numerada(1)})}, {200, respuesta_dna({numerada(3)})}});
    auto w = ventana();
    marco(*w, {"MS-1", "MS-2", "MS-3"});
    // Deleted after the list was filled and ticked, so the window still holds a row whose id no
    // longer exists.
    ASSERT_TRUE(g::ds_cabezal->Cargo(b));
    ASSERT_TRUE(g::ds_cabezal->eliminar());
    envio(*w);
    EXPECT_EQ(enviados().size(), 2);
    EXPECT_EQ(fila(*w, "MS-2")->text(colMsResultado), "");
    EXPECT_EQ(fila(*w, "MS-3")->text(colMsResultado), "Numerado OK -  Nro DNA: 3");
}

// With the debugging file present, the send writes the signed message and the answer to disk and
// asks about each declaration before it travels.
TEST_P(EnvioMs, ArchivosDeDepuracion)
{
    preparo_certificado();
    preparo_relay();
    QDir().mkpath(carpeta_depuracion_envio());
    // The file is created empty: its presence is what turns debugging on, not its content.
    QFile f(archivo_depuracion_envio());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    declaracion("MS-1");
    const int b = declaracion("MS-2");
    relay->respuesta(kCamino, 200, respuesta_dna({error_dna("E1", QString::fromUtf8("Peso inválido"), "")}));
    auto w = ventana();
    marco(*w, {"MS-1", "MS-2"});
    // Queued answers for the two questions: go on with MS-1, stop at MS-2.
    Mensajes::proxima_respuesta(true);
    Mensajes::proxima_respuesta(false);
    envio(*w);
    // the second one was stopped before it travelled
    ASSERT_EQ(enviados().size(), 1);
    QFile ms(QDir(carpeta_depuracion_envio()).filePath("DAEMS.xml"));
    QFile resp(QDir(carpeta_depuracion_envio()).filePath("DAEMSRESP.xml"));
    ASSERT_TRUE(ms.open(QIODevice::ReadOnly));
    ASSERT_TRUE(resp.open(QIODevice::ReadOnly));
    const QByteArray firmado = ms.readAll();
    EXPECT_TRUE(firmado.contains("<NRO_ENVIO>"));
    EXPECT_TRUE(firmado.contains("Signature"));
    // The answer is kept on disk in Latin-1, with \xE1 as the single byte of á.
    EXPECT_TRUE(resp.readAll().contains("Peso inv\xE1lido"));
    // the errors collected before the stop are stored
    EXPECT_EQ(entero("select count(*) from ds000012 where codigoerror='E1'"), 1);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(b)), 0);
}

// Runs the menu commands through their real actions. Ticks and selection are separate things here:
// marking turns the selected rows into ticked ones, and the later steps check which rows leave the
// list and in which state.
TEST_P(EnvioMs, MenuDeLaLista)
{
    const int a = declaracion("MS-1");
    const int b = declaracion("MS-2", 900, "M", 1);
    const int c = declaracion("MS-3");
    const int d = declaracion("MS-4");
    auto w = ventana();
    w->MarcarTodos1->trigger();
    for (int i = 0; i < w->Lista->topLevelItemCount(); ++i)
        EXPECT_EQ(w->Lista->topLevelItem(i)->checkState(colMsNumero), Qt::Checked);
    w->DesmarcarTodos1->trigger();
    for (int i = 0; i < w->Lista->topLevelItemCount(); ++i)
        EXPECT_EQ(w->Lista->topLevelItem(i)->checkState(colMsNumero), Qt::Unchecked);
    // only the chosen rows are ticked
    clic_fila(w->Lista, fila(*w, "MS-1"));
    // clic_fila() leaves MS-1 as the selected row; this adds MS-2 to the selection without another
    // click, which would replace it.
    fila(*w, "MS-2")->setSelected(true);
    w->MarcarSeleccionados1->trigger();
    EXPECT_EQ(fila(*w, "MS-1")->checkState(colMsNumero), Qt::Checked);
    EXPECT_EQ(fila(*w, "MS-2")->checkState(colMsNumero), Qt::Checked);
    EXPECT_EQ(fila(*w, "MS-3")->checkState(colMsNumero), Qt::Unchecked);
    // answered No: nothing leaves the list
    Mensajes::proxima_respuesta(false);
    w->QuitarDeLista1->trigger();
    EXPECT_EQ(w->Lista->topLevelItemCount(), 4);
    Mensajes::proxima_respuesta(true);
    w->QuitarDeLista1->trigger();
    EXPECT_EQ(Mensajes::textos().last(), QString::fromUtf8("¿Seguro/a que quiere quitar de la lista las MS seleccionadas?"));
    // Taking off the list depends on the customs number: MS-1 has none and gets -1, while MS-2,
    // numbered 900, goes to 3, the state of a declaration that owes nothing.
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(a)), -1);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(b)), 3);
    EXPECT_EQ(textos_columna(w->Lista, colMsNumero), QStringList({"MS-3", "MS-4"}));
    fila(*w, "MS-4")->setCheckState(colMsNumero, Qt::Checked);
    w->MarcarComoEnviado1->trigger();
    // Marked as sent by hand it ends in state 3 without any post; MS-3, not ticked, keeps state 0
    // and its place in the list.
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(d)), 3);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(c)), 0);
    EXPECT_EQ(textos_columna(w->Lista, colMsNumero), QStringList({"MS-3"}));
    EXPECT_EQ(w->barra->value(), 1);
}

// ---------------------------------------------------------------- answer files of the file exchange

TEST_P(EnvioMs, ArchivoDeRespuestasNumeraYMarcaErrores)
{
    __ds_cabezal& d = *g::ds_cabezal;
    lleno(d, "F-1");
    // The answer file carries no declaration id: a record is matched by send number and year, so
    // the two declarations need different pairs, 7/2024 and 8/2024.
    d.NroEnv = 7;
    d.AnoEnv = 2024;
    ASSERT_TRUE(d.Salvo());
    const int a = d.Id;
    // Refilling the shared header starts a new declaration, so the next Salvo() adds a second row
    // instead of changing F-1.
    lleno(d, "F-2");
    d.NroEnv = 8;
    d.AnoEnv = 2024;
    ASSERT_TRUE(d.Salvo());
    const int b = d.Id;
    QTemporaryDir dir;
    const QString archivo = dir.filePath("resp.xml");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first record is accepted, with blanks around its description and the date as
    // day/month/year: 01/02/2024 must be stored as 20240201. The second is an error with number 0
    // and no date element, and must end in state 4.
    f.write("<R><Lista>"
            "<Reg><NRO_ENVIO>7</NRO_ENVIO><ANO_ENVIO>2024</ANO_ENVIO><CODIGO_ERROR>2599</CODIGO_ERROR><TIPO_ERROR>A</TIPO_ERROR>"
            "<DESCRIPCION_ERROR> Numerada </DESCRIPCION_ERROR><NRO_DS>900</NRO_DS><FECHA_NUMERACION>01/02/2024</FECHA_NUMERACION></Reg>"
            "<Reg><NRO_ENVIO>8</NRO_ENVIO><ANO_ENVIO>2024</ANO_ENVIO><CODIGO_ERROR>E5</CODIGO_ERROR><TIPO_ERROR>S</TIPO_ERROR>"
            "<DESCRIPCION_ERROR>Mal</DESCRIPCION_ERROR><NRO_DS>0</NRO_DS></Reg>"
            "</Lista></R>");
    // Closed before proceso_archivo() opens it by name, so that the buffered text is on disk.
    f.close();
    // The error list is global; entries left from before could otherwise be stored as errors of
    // these declarations.
    g::dss_errores->Clear();
    TXmlDoc x;
    QTreeWidget lista;
    // The results go into a list with two columns, and the text checked below is in the second.
    lista.setColumnCount(2);
    d.proceso_archivo(archivo, x, "OPERADOR", &lista);
    EXPECT_EQ(entero(QStringLiteral("select ds from ds000001 where id=%1").arg(a)), 900);
    EXPECT_EQ(campo(a, "numerado"), "20240201");
    EXPECT_EQ(campo(a, "usuario"), "OPERADOR");
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000001 where id=%1").arg(b)), 4);
    EXPECT_EQ(valor(QStringLiteral("select descripcion from ds000012 where id_ds=%1").arg(b)), "Mal");
    EXPECT_EQ(textos_columna(&lista, 1), QStringList({"Numerado OK - 900", "Con Errores: Mal"}));
}

// Answers about single associations of a numbered declaration, not about the declaration itself.
// One is accepted and one refused, and each must change just its own row of ds000010.
TEST_P(EnvioMs, ArchivoDeAsociacionesDst)
{
    __ds_cabezal& d = *g::ds_cabezal;
    // Numbered 55 with a blank record type: the declaration owes nothing, and what is pending are
    // the two associations added below.
    lleno(d, "F-1", 55, "");
    d.AnoEnv = 2024;
    __ds_asociacion_dst* x = d.asociaciones_dst->add();
    x->linea_ds = 0;
    x->orden = 1;
    x->conocimiento = 33;
    x->linea = 2;
    x->tipo_reg = "A";
    __ds_asociacion_dst* y = d.asociaciones_dst->add();
    y->linea_ds = 0;
    y->orden = 2;
    y->conocimiento = 34;
    y->linea = 1;
    y->tipo_reg = "B";
    ASSERT_TRUE(d.Salvo());
    const int id = d.Id;
    QTemporaryDir dir;
    const QString archivo = dir.filePath("aso.xml");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The records point to the declaration by number 55 and year 2024, and to the association by
    // declaration line, conocimiento and its line. The first has code 1450 and no error mark, so
    // it is an accepted addition; the second is marked "S" with a description.
    f.write("<R><Lista>"
            "<Reg><YCGRESDONR>55</YCGRESDONR><YCGRESDOAN>2024</YCGRESDOAN><YCGRESDOSE>0</YCGRESDOSE><YCGSECCON>33</YCGSECCON>"
            "<YCGNROLIN>2</YCGNROLIN><YCGCODERR>1450</YCGCODERR></Reg>"
            "<Reg><YCGRESDONR>55</YCGRESDONR><YCGRESDOAN>2024</YCGRESDOAN><YCGRESDOSE>0</YCGRESDOSE><YCGSECCON>34</YCGSECCON>"
            "<YCGNROLIN>1</YCGNROLIN><YCGCODERR>77</YCGCODERR><YCGERROR>S</YCGERROR><YCGDSCERR>No existe</YCGDSCERR></Reg>"
            "</Lista></R>");
    f.close();
    TXmlDoc doc;
    QTreeWidget lista;
    lista.setColumnCount(2);
    d.proceso_archivo_aso_dst(archivo, doc, &lista);
    // Both records concern F-1, so its number appears twice: the list has a row per answer, not
    // per declaration.
    EXPECT_EQ(textos_columna(&lista, 0), QStringList({"F-1 - (55)", "F-1 - (55)"}));
    EXPECT_EQ(textos_columna(&lista, 1),
              QStringList({"Asoc Linea Dst: 0 Conoc: 33 Lin: 2 Alta OK", "Asoc Linea Dst: 0 Conoc: 34 Lin: 1 - No existe"}));
    // Accepted means state 2 and a blank operation, so nothing is left to send for it; refused
    // means state 4, the value refused declarations use as well.
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000010 where id_ds=%1 and conoc=33").arg(id)), 2);
    EXPECT_EQ(entero(QStringLiteral("select estado from ds000010 where id_ds=%1 and conoc=34").arg(id)), 4);
    EXPECT_EQ(valor(QStringLiteral("select operacion from ds000010 where id_ds=%1 and conoc=33").arg(id)), "");
}
