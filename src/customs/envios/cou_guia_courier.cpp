#include "cou_guia_courier.h"

#include "Codificacion.h"
#include "Funciones_Generales.h"
#include "cou_cliente.h"
#include "cou_configuracion.h"
#include "cou_conocimiento.h"
#include "cou_dae.h"
#include "cou_manifiesto.h"
#include "cou_tipo_envio.h"

namespace korvanda {

namespace {

const QString fin_linea = QStringLiteral("\r\n");

// The lines of one element, each ended by CR LF.
class TLineas {
public:
    // a value of the user's that the customs format does not clean
    void valor(const QString& nombre, const QString& texto) { r_ += linea_xml(nombre, texto) + fin_linea; }
    // a value already made safe by limpio_texto ("&" escaped, "<" and ">" gone)
    void limpio(const QString& nombre, const QString& texto)
    {
        r_ += QLatin1Char('<') + nombre + QLatin1Char('>') + texto + QStringLiteral("</") + nombre + QLatin1Char('>') +
              fin_linea;
    }
    void entero(const QString& nombre, int n) { limpio(nombre, QString::number(n)); }
    void marca(const QString& linea) { r_ += linea + fin_linea; }
    void abro(const QString& nombre) { marca(QLatin1Char('<') + nombre + QLatin1Char('>')); }
    void cierro(const QString& nombre) { marca(QStringLiteral("</") + nombre + QLatin1Char('>')); }
    QString texto() const { return r_; }

private:
    QString r_;
};

// The first `largo` characters, then cleaned (an escaped "&" may make it
// longer). Typographic characters are folded before the cut: "…" as "..."
// must not push the value past its width.
QString corto_limpio(const QString& texto, int largo)
{
    return limpio_texto(ajusto_a_latin1(texto).left(largo), 0);
}

// The shortest general form with up to 15 significant digits, as the
// process-wide format writes a floating-point number.
QString numero_general(double valor)
{
    return QString::number(valor, 'g', 15);
}

} // namespace

QString numero_fijo(double valor, int ancho, int decimales)
{
    return QString::number(valor, 'f', decimales).rightJustified(ancho, QLatin1Char(' '));
}

QString tres_digitos(int valor)
{
    return relleno_ceros(QString::number(valor), 3, true);
}

QString doy_registro_guia(const __conocimiento& conocimiento)
{
    const QString letra = conocimiento.tipo_registro.trimmed();
    if (!letra.isEmpty())
        return letra;
    return conocimiento.Numerado ? QStringLiteral("M") : QStringLiteral("A");
}

void genero_guia_courier(int id, QString& texto)
{
    genero_guia_courier(id, texto, *g::manifiesto, *g::conocimiento, *g::configuracion, *g::tipos_envio,
                        *g::cliente);
}

void genero_guia_courier(int id, QString& texto, const __manifiesto& manifiesto, __conocimiento& conocimiento,
                         const __configuracion& configuracion, __tipo_envio& tipos_envio, __cliente& cliente)
{
    texto.clear();
    // another waybill's data must never go out under this one
    if (!conocimiento.cargo(id, false, false))
        return;
    const __conocimiento& c = conocimiento;
    const QString registro = doy_registro_guia(c);
    const QString letra_envio = tipos_envio.doy_codigo_dna(c.TipoEnvio);

    TLineas l;
    l.abro(QStringLiteral("GuiaCourier"));
    l.entero(QStringLiteral("TipoTransporte"), manifiesto.tipo_transp);
    l.entero(QStringLiteral("TipoManifiesto"), manifiesto.tipo_manif);
    l.valor(QStringLiteral("NumeroManifiesto"), manifiesto.numero_manif);
    l.valor(QStringLiteral("Recinto"), manifiesto.recinto);
    l.limpio(QStringLiteral("FechaArribo"), manifiesto.arribo.toString(QStringLiteral("yyyy-MM-dd")));
    l.limpio(QStringLiteral("TipoRegistroManifiesto"), QString());
    l.valor(QStringLiteral("RutTransportista"), manifiesto.RUCTransp);
    l.valor(QStringLiteral("LugarPartida"), manifiesto.partida);
    l.valor(QStringLiteral("LugarDestino"), manifiesto.destino);
    l.valor(QStringLiteral("Observacion"), manifiesto.observacion);
    l.limpio(QStringLiteral("NumeroEnvio"), QStringLiteral("0"));
    l.valor(QStringLiteral("NumeroGuia"), c.numero);
    l.valor(QStringLiteral("TipoRegistroGuia"), registro);
    l.valor(QStringLiteral("RutAgente"), configuracion.ruc);
    l.valor(QStringLiteral("NumeroConocimientoMaster"), c.master);
    l.valor(QStringLiteral("LugarEmbarque"), c.embarque);
    l.valor(QStringLiteral("LugarDescarga"), c.descarga);
    l.entero(QStringLiteral("ConsignatarioTipoDocumento"), c.CodDocCons);
    l.valor(QStringLiteral("ConsignatarioNumeroDocumento"), c.NumeroCons);
    l.limpio(QStringLiteral("ConsignatarioNombre"), corto_limpio(c.NombreCons, 60));
    l.limpio(QStringLiteral("ConsignatarioDireccion"), corto_limpio(c.DireccionConsig, 250));
    l.limpio(QStringLiteral("ConsignatarioTelefono"), corto_limpio(c.TelefonoCons, 50));
    l.limpio(QStringLiteral("PaisProcedencia"), tres_digitos(c.Pais));
    l.limpio(QStringLiteral("PesoBruto"), numero_fijo(c.PesoBruto, 15, 3));
    l.valor(QStringLiteral("TipoBulto"), c.TipoBulto);
    l.limpio(QStringLiteral("TotalBultos"), numero_fijo(c.Bultos, 15, 3));
    l.limpio(QStringLiteral("DescripcionMercaderia"), corto_limpio(c.Descripcion, 84));
    l.valor(QStringLiteral("CodigoSustanciaPeligrosa"), c.sust_peli);
    l.valor(QStringLiteral("TipoOperacion"), registro == QLatin1String("A") ? QString() : c.operacion);
    l.limpio(QStringLiteral("RemitenteNombre"), corto_limpio(c.NombreRemitente, 50));
    l.limpio(QStringLiteral("RemitenteDireccion"), corto_limpio(c.DirRemitente, 250));
    l.valor(QStringLiteral("RemitenteTelefono"), c.TelRemitente.left(50));
    l.valor(QStringLiteral("TipoEnvio"), letra_envio);
    l.limpio(QStringLiteral("Moneda"), tres_digitos(c.MonedaFOB));
    l.limpio(QStringLiteral("Valor"), numero_fijo(c.ValorFOB, 15, 2));
    l.limpio(QStringLiteral("FleteMoneda"), tres_digitos(c.MonedaFlete));
    const bool franquicia = letra_envio == QLatin1String("G");
    l.limpio(QStringLiteral("FleteValor"), franquicia ? numero_fijo(c.ValorFlete, 15, 2) : QStringLiteral("0.00"));
    l.limpio(QStringLiteral("EntregaNoExpresa"), c.noexpresa ? QStringLiteral("S") : QStringLiteral("N"));
    l.valor(QStringLiteral("MailComprador"), c.CorreoCons);
    l.limpio(QStringLiteral("CompraUObsequio"), c.obsequio ? QStringLiteral("O") : QStringLiteral("C"));
    l.limpio(QStringLiteral("PagoConfirmado"), c.pagoConfirmado ? QStringLiteral("S") : QStringLiteral("N"));
    l.limpio(QStringLiteral("MailAgente"), QString());

    // a sender with a valid tax number and no document type is a company
    if (conocimiento.TipoDocRemitente == 0 && !conocimiento.DocumentoRemitente.isEmpty() &&
        valido_rut(conocimiento.DocumentoRemitente))
        conocimiento.TipoDocRemitente = 4;
    cliente.inicializo();
    if (cliente.cargo_por_numero(c.TipoDocRemitente, c.DocumentoRemitente)) {
        l.entero(QStringLiteral("RemitenteTipoDocumento"), cliente.tipo_doc);
        l.valor(QStringLiteral("RemitenteNumeroDocumento"), cliente.nro_doc);
    }

    if (franquicia) {
        const QString nacimiento = fecha_formateada(c.fechaNacimientoCons, QStringLiteral("yyyy-MM-dd")).trimmed();
        if (!nacimiento.isEmpty())
            l.limpio(QStringLiteral("ConsignatarioFechaNacimiento"), nacimiento);
        else
            l.marca(QStringLiteral("<ConsignatarioFechaNacimiento xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   "xsi:nil=\"true\"/>"));
    }

    if (c.mercaderias && c.mercaderias->count() > 0) {
        l.abro(QStringLiteral("Mercaderias"));
        for (int i = 0; i < c.mercaderias->count(); ++i) {
            const __mercaderia* m = c.mercaderias->get_item(i);
            if (m->estado != 9)
                continue;
            l.abro(QStringLiteral("Mercaderia"));
            l.valor(QStringLiteral("TipoMercaderia"), m->tipoDeMercaderia);
            l.limpio(QStringLiteral("DescripcionMercaderia"), limpio_texto(m->descripcion, 0));
            l.limpio(QStringLiteral("TipoRegistro"), m->numerado ? QStringLiteral("B") : QStringLiteral("A"));
            l.cierro(QStringLiteral("Mercaderia"));
        }
        l.cierro(QStringLiteral("Mercaderias"));
    }

    if (c.pagos && c.pagos->count() > 0) {
        l.abro(QStringLiteral("Pagos"));
        for (int i = 0; i < c.pagos->count(); ++i) {
            const __pago* p = c.pagos->get_item(i);
            if (p->estado != 9)
                continue;
            l.abro(QStringLiteral("Pago"));
            l.valor(QStringLiteral("TipoTarjeta"), p->formaDePago);
            l.valor(QStringLiteral("EmisorTarjeta"), p->emisor.toUpper());
            l.valor(QStringLiteral("UltimosDigitosTarjeta"), p->tarjeta);
            l.limpio(QStringLiteral("TipoRegistro"), p->numerado ? QStringLiteral("B") : QStringLiteral("A"));
            l.cierro(QStringLiteral("Pago"));
        }
        l.cierro(QStringLiteral("Pagos"));
    }

    if (c.imagenes && c.imagenes->count() > 0) {
        l.abro(QStringLiteral("Imagenes"));
        for (int i = 0; i < c.imagenes->count(); ++i) {
            const __imagen* img = c.imagenes->get_item(i);
            if (img->estado != 9)
                continue;
            l.abro(QStringLiteral("Imagen"));
            l.entero(QStringLiteral("ImagenSecuencial"), img->secuencial);
            l.entero(QStringLiteral("ImagenNumero"), img->numero);
            l.valor(QStringLiteral("TipoRegistro"), img->tipo_registro);
            l.cierro(QStringLiteral("Imagen"));
        }
        l.cierro(QStringLiteral("Imagenes"));
    }

    if (c.vuces && c.vuces->count() > 0) {
        l.abro(QStringLiteral("DocumentosVUCE"));
        for (int i = 0; i < c.vuces->count(); ++i) {
            const __vuce* v = c.vuces->get_item(i);
            if (v->estado != 9)
                continue;
            l.abro(QStringLiteral("DocumentoVUCE"));
            l.valor(QStringLiteral("DocumentoVUCECodigo"), v->codigo);
            l.valor(QStringLiteral("DocumentoVUCENumero"), v->numero);
            l.entero(QStringLiteral("DocumentoVUCELinea"), v->linea);
            l.limpio(QStringLiteral("DocumentoVUCECantidad"), numero_general(v->cantidad));
            l.limpio(QStringLiteral("DocumentoVUCEValor"), numero_general(v->valor));
            l.limpio(QStringLiteral("DocumentoVUCEPeso"), numero_general(v->peso));
            l.valor(QStringLiteral("TipoRegistro"), v->tipo_registro);
            l.cierro(QStringLiteral("DocumentoVUCE"));
        }
        l.cierro(QStringLiteral("DocumentosVUCE"));
    }

    l.cierro(QStringLiteral("GuiaCourier"));
    texto = l.texto();
}

} // namespace korvanda
