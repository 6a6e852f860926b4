/*
 * Builds the text of the WS_MENSIMP message from a simplified declaration held in memory. DAE_Ms
 * first settles the numbers that identify the message, then collects the text in one string list:
 * header, general data, consignee company and, unless the modification is "M", lines, containers
 * and documents. The helpers append to that list in call order, so the order of the calls is the
 * order of the elements in the document. Building is not read-only: it changes fields of the
 * declaration, takes numbers from the shared counters and loads a record into the shared client
 * object.
 */
#include "ds_mensaje.h"

#include "Funciones_Generales.h"
#include "catalogo_comun.h"
#include "cou_cliente.h"
#include "cou_dae.h"
#include "cou_transportistas.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"

#include <QDateTime>

namespace korvanda {

// Pads with blanks on the left and never cuts: 7 in width 3 gives two blanks and a 7, while 12345
// in width 3 stays 12345, longer than the field.
QString ms_ancho(qint64 valor, int ancho)
{
    return QString::number(valor).rightJustified(ancho, QLatin1Char(' '));
}

// Works on the padded text of ms_ancho, so a value wider than the field is not cut here either.
QString ms_digitos(qint64 valor, int ancho)
{
    return espacios_a_ceros(ms_ancho(valor, ancho));
}

QString ms_real(double valor, int ancho, int decimales)
{
    // QString::number never uses the locale's separators
    return QString::number(valor, 'f', decimales).rightJustified(ancho, QLatin1Char(' '));
}

// Rearranges by position a date kept as yyyyMMdd: 20240315 gives 15/03/2024. Only emptiness is
// tested, so the caller must pass the eight digits without leading blanks; DAE_Ms runs the field
// through recorto first.
QString ms_fecha_manifiesto(const QString& f)
{
    // Without this an empty date would come out as two bare slashes.
    if (f.isEmpty())
        return {};
    return f.mid(6, 2) + QLatin1Char('/') + f.mid(4, 2) + QLatin1Char('/') + f.left(4);
}

// Leaves the company loaded in `cliente` and returns whether one was found. The attempts go from
// the most exact to the loosest: the whole text, then name with number, then the name alone.
bool cargo_empresa_destinataria(__cliente& cliente, const QString& empresa)
{
    if (empresa.trimmed().isEmpty())
        return false;
    // The whole text goes first, so a name that itself ends in parentheses can match before it is
    // split.
    if (cliente.cargo(empresa))
        return true;
    // The declaration window keeps the text of its client list entry:
    // "name (number)". The client is the one of that name and number, or,
    // when the number changed since, the first one of that name.
    const int abre = empresa.lastIndexOf(QStringLiteral(" ("));
    // At least one character must precede the blank and parenthesis, and the text must end in the
    // closing one; otherwise there is no name and number to separate.
    if (abre <= 0 || !empresa.endsWith(QLatin1Char(')')))
        return false;
    const QString nombre = empresa.left(abre);
    // The 3 discounts the blank and both parentheses. In "Norte (123)" the size is 11 and `abre`
    // is 5, so 3 characters are taken from position 7: 123. As the last " (" is used, "Sur (Este)
    // (45)" splits into "Sur (Este)" and 45.
    const QString numero = empresa.mid(abre + 2, empresa.size() - abre - 3);
    const int codigo = primer_entero(cliente.cons,
                                     {QStringLiteral("select codigo from CLIENTES where nombre=") + cliente.cons.StrQuoted(nombre),
                                      QStringLiteral("and numero=") + cliente.cons.StrQuoted(numero), QStringLiteral("order by codigo")},
                                     QStringLiteral("codigo"));
    if (codigo > 0 && cliente.cargo(codigo))
        return true;
    return cliente.cargo(nombre);
}

namespace {

// Writes the value as it comes, with no escaping: pass only numbers, fixed texts or text already
// escaped, and use valor() for the rest.
QString elemento(const QString& nombre, const QString& valor)
{
    return QLatin1Char('<') + nombre + QLatin1Char('>') + valor + QStringLiteral("</") + nombre + QLatin1Char('>');
}

// A value as it is kept: only the characters that would break the document
// are written as entities.
QString valor(const QString& nombre, const QString& v)
{
    return elemento(nombre, escapo_valor_xml(v));
}

QString vacio(const QString& nombre)
{
    return elemento(nombre, QString());
}

// One association of a line; when every container of the line was removed
// (`todos_baja`) it carries no packages and no weight.
void asociacion_ms(QStringList& l, const __ds_asociacion& a, int numero, bool todos_baja)
{
    l << QStringLiteral("<ASOCIACION>");
    l << elemento(QStringLiteral("NRO_ASOCIACION"), ms_digitos(numero, 2));
    l << valor(QStringLiteral("TIPO_REGISTRO"), a.tipo_reg);
    // Both branches write the same element names in the same order, leaving empty those that
    // belong to the other kind of association. A new element has to be added to both. Any other
    // `tipo` writes none of them.
    if (a.tipo == 0) {
        l << elemento(QStringLiteral("DOC_CARGA"), QStringLiteral("30"));
        l << elemento(QStringLiteral("TIPO_TRANSPORTE"), ms_ancho(a.tipo_transporte, 3));
        l << elemento(QStringLiteral("TIPO_MANIFIESTO"), ms_ancho(a.tipo_manifiesto, 1));
        l << valor(QStringLiteral("MANIFIESTO"), a.numero_manif);
        l << valor(QStringLiteral("RECINTO"), a.cod_recinto);
        l << valor(QStringLiteral("FECHA_ARRIBO"), a.arribo);
        l << valor(QStringLiteral("CONOCIMIENTO"), a.numero_conoc);
        l << elemento(QStringLiteral("LINEA_CONOCIMIENTO"), ms_ancho(a.numero_linea, 4));
        l << vacio(QStringLiteral("DEPOSITO"));
        l << vacio(QStringLiteral("ANO_MOV_ENTRADA"));
        l << vacio(QStringLiteral("NRO_MOV_ENTRADA"));
    } else if (a.tipo == 1) {
        l << elemento(QStringLiteral("DOC_CARGA"), QStringLiteral("32"));
        for (const char* e : {"TIPO_TRANSPORTE", "TIPO_MANIFIESTO", "MANIFIESTO", "RECINTO", "FECHA_ARRIBO", "CONOCIMIENTO"})
            l << vacio(QLatin1String(e));
        l << elemento(QStringLiteral("LINEA_CONOCIMIENTO"), QStringLiteral("000"));
        l << valor(QStringLiteral("DEPOSITO"), a.cod_depo);
        l << elemento(QStringLiteral("ANO_MOV_ENTRADA"), ms_ancho(a.ano_mov, 4));
        l << elemento(QStringLiteral("NRO_MOV_ENTRADA"), ms_real(a.nro_stock, 15, 0));
    }
    if (todos_baja) {
        l << elemento(QStringLiteral("CANTIDAD_BULTOS"), QStringLiteral("0"));
        l << elemento(QStringLiteral("PESO_BRUTO"), QStringLiteral("0"));
    } else {
        l << elemento(QStringLiteral("CANTIDAD_BULTOS"), ms_real(a.cant_bultos, 15, 3));
        l << elemento(QStringLiteral("PESO_BRUTO"), ms_real(a.bruto, 15, 3));
    }
    // With no containers a single empty element is written; otherwise the block is opened and
    // closed even if the loop skips every container.
    if (a.contenedores->Count() == 0) {
        l << vacio(QStringLiteral("CONTENEDOR_ASOCIACION"));
    } else {
        l << QStringLiteral("<CONTENEDOR_ASOCIACION>");
        for (int k = 0; k < a.contenedores->Count(); ++k) {
            const __ds_contenedor_asoc& c = *a.contenedores->GetItem(k);
            // An empty record type keeps the container out of the message, the same rule used for
            // lines and for the declaration's containers.
            if (c.tipo_reg.isEmpty())
                continue;
            l << QStringLiteral("<CONT_ASOC>");
            l << valor(QStringLiteral("CONTENEDOR"), c.numero);
            // Only a removal is marked; for other record types the element is left out altogether.
            if (c.tipo_reg == QLatin1String("B"))
                l << elemento(QStringLiteral("TIPO_REGISTRO"), QStringLiteral("B"));
            l << QStringLiteral("</CONT_ASOC>");
        }
        l << QStringLiteral("</CONTENEDOR_ASOCIACION>");
    }
    l << QStringLiteral("</ASOCIACION>");
}

// One line of the declaration with its associations; `con_destino` for the
// operations that name the country and port the goods go to.
void linea_ms(QStringList& l, const __ds_linea& ln, int numero, bool con_destino)
{
    l << QStringLiteral("<LINEA>");
    // The number is the position in the declaration plus one, not a count of the lines sent: if
    // the second of three has no record type, the message carries 0001 and 0003.
    l << elemento(QStringLiteral("NRO_LINEA"), ms_digitos(numero, 4));
    l << valor(QStringLiteral("PUERTO_EMBARQUE"), ln.PuerEmb);
    l << valor(QStringLiteral("PUERTO_DESTINO"), ln.PuerDestino);
    l << elemento(QStringLiteral("MARCAS_NUMEROS"), escapo_xml(ln.Marcas));
    l << elemento(QStringLiteral("MERCADERIA"), escapo_xml(ln.Descripcion));
    l << valor(QStringLiteral("TIPO_BULTO"), ln.TpoBul);
    l << elemento(QStringLiteral("CANTIDAD_BULTOS"), ms_real(ln.CntBul, 15, 3));
    l << elemento(QStringLiteral("PESO_BRUTO"), ms_real(ln.PesBru, 15, 3));
    l << elemento(QStringLiteral("TIPO_DOC_CONSIGNATARIO"), ms_ancho(ln.DTDCons, 3));
    l << valor(QStringLiteral("NRO_DOC_CONSIGNATARIO"), ln.NDCons);
    l << elemento(QStringLiteral("NOMBRE_CONSIGNATARIO"), escapo_xml(ln.NbCons));
    l << valor(QStringLiteral("TIPO_REGISTRO"), ln.TipoReg);
    l << valor(QStringLiteral("YMDDPARARA"), ln.ncm);
    // Currency and value go together or not at all: a zero or negative value omits both elements.
    if (ln.valor > 0) {
        l << elemento(QStringLiteral("MONEDA_FACTURA"), ms_digitos(ln.moneda, 3));
        l << elemento(QStringLiteral("VALOR_FACTURA"), ms_real(ln.valor, 13, 2));
    }
    if (con_destino) {
        // For these operations an unset country omits its element, while the port is written even
        // when empty. Other operations write both as empty elements.
        if (ln.PaisDestino > 0)
            l << elemento(QStringLiteral("PAIS_DESTINO"), ms_digitos(ln.PaisDestino, 3));
        l << valor(QStringLiteral("PUERTO_DESCARGA"), ln.PuerDescarga);
    } else {
        l << vacio(QStringLiteral("PAIS_DESTINO"));
        l << vacio(QStringLiteral("PUERTO_DESCARGA"));
    }
    // Worked out once over the whole line, because it zeroes packages and weight in all its
    // associations, not just in the one whose containers were removed.
    const bool todos_baja = ln.todosLosContenedoresDeBaja();
    l << QStringLiteral("<ASOCIACIONES>");
    for (int j = 0; j < ln.asociaciones->Count(); ++j)
        asociacion_ms(l, *ln.asociaciones->GetItem(j), j + 1, todos_baja);
    l << QStringLiteral("</ASOCIACIONES>");
    l << QStringLiteral("</LINEA>");
}

// The containers with their seals, each of the declaration's record type;
// the seals' numbers as written on `hoy`.
void contenedores_ms(QStringList& l, const __ds_contenedores& contenedores, const QString& tipo_registro, const QString& hoy)
{
    l << QStringLiteral("<CONTENEDORES>");
    for (int i = 0; i < contenedores.Count(); ++i) {
        const __ds_contenedor& c = *contenedores.GetItem(i);
        // The container's own record type only decides whether it is sent; the type written below
        // is the one received for the whole declaration.
        if (c.tipo_reg.isEmpty())
            continue;
        l << QStringLiteral("<CONTENEDOR>");
        l << valor(QStringLiteral("CONTENEDORID"), c.Numero);
        l << valor(QStringLiteral("TAMANO_CONTENEDOR"), c.Tamano);
        l << valor(QStringLiteral("TIPO_REGISTRO"), tipo_registro);
        l << QStringLiteral("<PRECINTOS>");
        for (int k = 0; k < c.precintos->Count(); ++k) {
            l << QStringLiteral("<PRECINTO>");
            l << valor(QStringLiteral("PRECINTOID"), normalizo_documento(c.precintos->GetItem(k)->precinto, hoy));
            l << QStringLiteral("</PRECINTO>");
        }
        l << QStringLiteral("</PRECINTOS>");
        l << QStringLiteral("</CONTENEDOR>");
    }
    l << QStringLiteral("</CONTENEDORES>");
}

// The documents presented with the declaration.
void documentos_ms(QStringList& l, const __ds_documentos& documentos)
{
    l << QStringLiteral("<DOCUMENTOS>");
    // Unlike lines and containers, documents are not filtered: one without a record type is sent
    // too, with that element empty.
    for (int i = 0; i < documentos.Count(); ++i) {
        const __ds_documento& d = *documentos.GetItem(i);
        l << QStringLiteral("<DOCUMENTO>");
        // The number is the one stored in the document, not its position in the list.
        l << elemento(QStringLiteral("YMDDDNLIN"), ms_digitos(d.linea, 3));
        l << valor(QStringLiteral("YMDDDCDOC"), d.CodigoDocumento);
        l << valor(QStringLiteral("YMDDDNDOC"), d.NumeroDocumento);
        l << elemento(QStringLiteral("YMDDDIMAID"), QString::number(d.NumeroImagen));
        l << valor(QStringLiteral("YMDDTPORGD"), d.TipoReg);
        l << QStringLiteral("</DOCUMENTO>");
    }
    l << QStringLiteral("</DOCUMENTOS>");
}

} // namespace

// Returns the message in `texto` and leaves the send number, year, transaction, destination
// warehouse, manifest date and mail changed in the declaration. A caller that wants to keep them
// has to store the declaration after this call.
void __ds_cabezal::DAE_Ms(int tipo_documento, const QString& declarante, QString& texto, const QString& id_lugar,
                          const QDateTime& momento)
{
    // One moment serves the whole message, so the send year, the header and the date given to the
    // seals agree even if the build crosses midnight.
    const QDateTime ahora = momento.isValid() ? momento : QDateTime::currentDateTime();
    // the counters: a send number on every build of an unnumbered
    // declaration, a message number only when none is pending
    if (ds == 0) {
        NroEnv = g::config_ds->proximo_envio();
        AnoEnv = ahora.date().year();
    }
    // A pending transaction is kept, so building again repeats the same number instead of taking
    // another from the counter. This must come before the header is filled, which copies it.
    if (idtransaccion.isEmpty())
        idtransaccion = doy_nro_transaccion(id_lugar, g::config_ds->proximo_mensaje());
    // Pads the field itself, not just the text sent: 12 becomes 0012, and an empty warehouse
    // becomes 0000.
    DepDest = DepDest.rightJustified(4, QLatin1Char('0'));
    FechaManDes = recorto(FechaManDes);
    // Looked up again on every build, replacing the earlier address; when it comes back empty the
    // notification element is omitted.
    correo = g::ds_declarantes->doyCorreo(NombreDcl);

    QStringList l;
    TCabezalDae cab;
    cab.TipoDocumento = tipo_documento;
    cab.IdDocumento = declarante;
    cab.FechaHora = ahora;
    cab.CodigoIntercambio = QStringLiteral("WS_MENSIMP");
    cab.NroTransaccion = idtransaccion;
    abro_dae(l, cab);
    l << QStringLiteral("<Objeto>");
    l << elemento(QStringLiteral("ANO_ENVIO"), ms_ancho(AnoEnv, 4));
    l << elemento(QStringLiteral("NRO_ENVIO"), ms_ancho(NroEnv, 25));
    l << elemento(QStringLiteral("ADUANA"), ms_digitos(CodAdu, 3));
    l << elemento(QStringLiteral("MODALIDAD"), QStringLiteral("DS"));
    l << valor(QStringLiteral("TIPO_OPERACION"), TpoTmt);
    l << elemento(QStringLiteral("TIPO_DOC_TRANSPORTISTA"), QStringLiteral("4"));
    l << valor(QStringLiteral("NRO_DOC_TRANSPORTISTA"), g::transportista ? g::transportista->doy_codigo(Transportista) : QString());
    l << elemento(QStringLiteral("CANTIDAD_BULTOS"), ms_real(doy_total_bultos(), 15, 3));
    l << elemento(QStringLiteral("PESO_BRUTO"), ms_real(doy_total_peso(), 15, 3));
    // An unnumbered declaration goes as "A" whatever record type it holds; its own type counts
    // only once it has a number.
    l << valor(QStringLiteral("TIPO_REGISTRO"), ds != 0 ? TpoRgC : QStringLiteral("A"));
    l << valor(QStringLiteral("DEPOSITO_DESTINO"), DepDest);
    l << valor(QStringLiteral("MANIFIESTO_DESTINO"), ManDes);
    l << valor(QStringLiteral("FECHA_MANIFIESTO_SALIDA"), ms_fecha_manifiesto(FechaManDes));
    l << valor(QStringLiteral("MATRICULA_TRACTOR"), recorto(MatTractor));
    l << valor(QStringLiteral("MATRICULA_REMOLQUE"), recorto(MatSemi));
    l << valor(QStringLiteral("MATRICULA_ZORRA"), recorto(MatZorra));

    QString tdoc, ndoc, nombre_dest, dir_dest;
    // When there is no client object or the company is not found, the four texts stay empty and
    // their elements are still written.
    if (g::cliente_ds && cargo_empresa_destinataria(*g::cliente_ds, empresa_destinataria)) {
        const __cliente& c = *g::cliente_ds;
        tdoc = QString::number(c.tipo_doc);
        ndoc = c.nro_doc;
        // With document type 4 the number alone identifies the company; name and address are sent
        // only for the other types.
        if (c.tipo_doc != 4) {
            nombre_dest = c.nombre;
            dir_dest = c.direccion;
        }
    }
    l << valor(QStringLiteral("TDOC_DESTINO"), tdoc);
    l << valor(QStringLiteral("NDOC_DESTINO"), ndoc);
    l << valor(QStringLiteral("NOMBRE_DESTINO"), nombre_dest);
    l << valor(QStringLiteral("DIR_DESTINO"), dir_dest);
    if (TpoTmt == QLatin1String("S"))
        l << elemento(QStringLiteral("VIA_TRANSPORTE"), QString::number(viaTransporte));
    if (!correo.isEmpty())
        l << valor(QStringLiteral("CORREO_NOTIFICACION"), correo);
    if (!tipomodificacion.isEmpty())
        l << valor(QStringLiteral("TIPO_MODIFICACION"), tipomodificacion);

    // Modification "M" sends the general data alone. An empty modification, as well as the other
    // values, takes this branch and carries the detail.
    if (tipomodificacion != QLatin1String("M")) {
        const bool con_destino = TpoTmt == QLatin1String("R") || TpoTmt == QLatin1String("T");
        l << QStringLiteral("<LINEAS>");
        for (int i = 0; i < lineas->Count(); ++i)
            if (const __ds_linea& ln = *lineas->GetItem(i); !ln.TipoReg.isEmpty())
                linea_ms(l, ln, i + 1, con_destino);
        l << QStringLiteral("</LINEAS>");
        // Modification "E" still sends its lines and documents, but the containers go as one empty
        // element.
        if (tipomodificacion == QLatin1String("E"))
            l << vacio(QStringLiteral("CONTENEDORES"));
        else
            contenedores_ms(l, *contenedores, TpoRgC, ahora.date().toString(QStringLiteral("yyyyMMdd")));
        documentos_ms(l, *documentos);
    }
    l << QStringLiteral("</Objeto>");
    cierro_dae(l);
    // The join puts line ends only between the pieces, so the last one is added by hand.
    texto = l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace korvanda
