/*
 * Applies the waybill's rules apart from the window: it moves the typed data into the waybill and
 * changes the rows of its five child lists. paso_a_conocimiento reads, checks and copies in one
 * pass and returns at the first failure with its message and field; an empty result means success.
 * Fields copied before a failure stay copied, but the tariff lines, the letter and the mark to
 * send are left alone until the last check has passed. The child functions reach a row by list and
 * index, and a numbered row is marked for withdrawal instead of removed.
 */
#include "conocimiento_reglas.h"

#include "Funciones_Generales.h"
#include "cg_lugares.h"
#include "cou_conocimiento.h"
#include "cou_tipo_envio.h"
#include "ob_sustpeli.h"
#include "obj_Monedas.h"
#include "obj_Paises.h"

#include <QDate>

namespace korvanda {

namespace {

constexpr int dolar = 840;

// A number as the user types it; blank text is 0. False for anything else.
bool leo_numero_o_blanco(const QString& texto, double& valor)
{
    if (texto.trimmed().isEmpty()) {
        valor = 0.0;
        return true;
    }
    return leo_numero(texto, valor);
}

// Blank counts as 0 and other text must be a whole number in the range of int: " 12 " gives 12,
// while "12.5" and "abc" return false and leave `valor` as it was.
bool leo_entero(const QString& texto, int& valor)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        valor = 0;
        return true;
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        valor = v;
    return ok;
}

TFallaConocimiento falla(const QString& mensaje, TCampoConocimiento campo, bool pagina_mercaderia = false)
{
    return {mensaje, campo, pagina_mercaderia};
}

QString no_es_numero(const QString& que, const QString& texto)
{
    return con_aviso_numero(
        que + QStringLiteral(" no es un número. Escríbalo en cifras, con coma o punto decimal (12,50 o 12.50)."), texto);
}

// No catalogue, or a name whose code is 0, ends in 840, so a currency code of 0 is never stored
// with the amounts.
int moneda_o_dolar(const QString& nombre)
{
    const int m = g::monedas ? g::monedas->doy_codigo(nombre) : 0;
    return m == 0 ? dolar : m;
}

} // namespace

// "15/03/1990" is stored as "19900315"; "31/02/1990" is no date, returns false and leaves
// `guardada` untouched.
bool fecha_nacimiento_a_guardar(const QString& texto, QString& guardada)
{
    // Slashes and blanks are removed first, so a mask left unfilled, with nothing but its two
    // slashes, counts as empty.
    if (texto.trimmed().remove(QLatin1Char('/')).trimmed().isEmpty()) {
        // the original's masked edit leaves eight blanks for an empty date
        guardada = QString(8, QLatin1Char(' '));
        return true;
    }
    const QDate f = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!f.isValid())
        return false;
    guardada = f.toString(QStringLiteral("yyyyMMdd"));
    return true;
}

QString texto_numero_dna_de_aduana()
{
    return QStringLiteral("El Número DNA lo da DNA y lo guarda su respuesta, no esta ventana. Un número que la "
                          "respuesta no trajo se guarda desde Mensajes en Proceso.");
}

// The steps keep their numbers but not their order: 9 and the customs number are checked before 6,
// 7 and 8, because those change the waybill in ways a corrected field would not undo. After a
// failure the caller can call again with the mended data, which overwrites what was copied.
TFallaConocimiento paso_a_conocimiento(__conocimiento& c, const TDatosConocimiento& d, const TBanderasConocimiento& b)
{
    using C = TCampoConocimiento;
    // 1. the number, once per manifest; customs knows a waybill by it
    if (d.numero.trimmed().isEmpty())
        return falla(QStringLiteral("Debe ingresar el numero del conocimiento"), C::Numero);
    c.numero = d.numero;
    const int otro = c.existe_conocimiento(c.numero, c.manifiesto, c.id);
    // 0 means no other waybill has the number, and finding itself is no clash: with id 7 an answer
    // of 7 passes and 9 is refused.
    if (otro != 0 && otro != c.id)
        return falla(QStringLiteral("Conocimiento ya Existe"), C::Numero);

    // 2. sender, observation, consignee, shipment type; the names go into
    //    lists, print-outs and customs documents as typed
    if (const QString m = caracter_no_aceptado(QStringLiteral("El nombre del remitente"), d.NombreRemitente); !m.isEmpty())
        return falla(m, C::Remitente);
    if (const QString m = caracter_no_aceptado(QStringLiteral("El nombre del consignatario"), d.NombreCons); !m.isEmpty())
        return falla(m, C::Consignatario);
    c.NombreRemitente = d.NombreRemitente;
    c.DirRemitente = d.DirRemitente;
    c.DocumentoRemitente = d.DocumentoRemitente;
    c.TelRemitente = d.TelRemitente;
    c.observacion = recorto(d.observacion);
    c.NombreCons = d.NombreCons;
    c.DireccionConsig = d.DireccionConsig;
    c.NumeroCons = d.NumeroCons;
    c.TelefonoCons = d.TelefonoCons;
    c.CodDocCons = d.CodDocCons;
    c.CorreoCons = d.CorreoCons;
    QString fecha;
    if (!fecha_nacimiento_a_guardar(d.fecha_nacimiento, fecha))
        return falla(QStringLiteral("La fecha de nacimiento no es una fecha válida: escríbala como día/mes/año "
                                    "(por ejemplo 15/03/1990) o déjela vacía."),
                     C::FechaNacimiento);
    c.fechaNacimientoCons = fecha;
    c.TipoEnvio = g::tipos_envio ? g::tipos_envio->doy_codigo(d.tipo_envio, c.tipo) : -1;

    // 3. shipments of type G name the consignee's document
    if (c.TipoEnvio == 8 && c.NumeroCons.isEmpty())
        return falla(QStringLiteral("Para envios tipo G, es necesario el documento del consignatario"), C::Documento);

    // 4. goods, places and values
    double peso = 0, bultos = 0, fob = 0, flete = 0;
    // Read into a local first, so a wrong text does not reach the waybill. A blank weight passes
    // as 0.
    if (!leo_numero_o_blanco(d.peso, peso))
        return falla(no_es_numero(QStringLiteral("El peso bruto"), d.peso), C::Peso, true);
    c.PesoBruto = peso;
    if (!leo_numero_o_blanco(d.bultos, bultos))
        return falla(no_es_numero(QStringLiteral("La cantidad de bultos"), d.bultos), C::Bultos, true);
    c.Bultos = bultos;
    c.TipoBulto = d.codbulto;
    c.embarque = g::lugares ? g::lugares->doy_cod_lugar(d.embarque) : d.embarque;
    c.descarga = g::lugares ? g::lugares->doy_cod_lugar(d.descarga) : d.descarga;
    c.master = d.master;
    c.Descripcion = d.Descripcion;
    if (!leo_numero_o_blanco(d.fob, fob))
        return falla(no_es_numero(QStringLiteral("El importe FOB"), d.fob), C::Fob, true);
    c.ValorFOB = fob;
    // Set before step 5, which judges the FOB value in this currency.
    c.MonedaFOB = moneda_o_dolar(d.moneda);
    c.MonedaFlete = moneda_o_dolar(d.monedaflete);
    if (!leo_numero_o_blanco(d.flete, flete))
        return falla(no_es_numero(QStringLiteral("El importe del flete"), d.flete), C::Flete, true);
    c.ValorFlete = flete;

    // 5. the declared value must fit the shipment type
    double dolares = 0;
    // es_codigo_valido also receives `dolares`, the figure the refusal below quotes. Without the
    // catalogue no type is accepted.
    if (!g::tipos_envio || !g::tipos_envio->es_codigo_valido(c.TipoEnvio, c.MonedaFOB, c.ValorFOB, c.tipo, dolares)) {
        // without a rate the value in dollars is unknown: that is what to mend
        if (g::tipos_envio && g::tipos_envio->cambio_de(c.MonedaFOB) <= 0)
            return falla(QStringLiteral("No hay tipo de cambio de %1 para pasar el importe declarado a dolares: "
                                        "cárguelo en Archivo > Tipo de Cambio.")
                             .arg(d.moneda.trimmed().isEmpty() ? QStringLiteral("la moneda elegida") : d.moneda.trimmed()),
                         C::Fob, true);
        return falla(QStringLiteral("Tipo de Envio no es valido para el importe Declarado en esa Moneda. Dolares Calculados U$S ")
                         + numero_para_mostrar(dolares, 2),
                     C::TipoEnvio, true);
    }

    // 9. a country of origin or destination
    const int pais = d.pais.isEmpty() || !g::paises ? 0 : g::paises->doy_codigo(d.pais);
    if (pais == 0)
        return falla(QStringLiteral("Debe seleccionar ") + d.etiqueta_pais, C::Pais, true);
    int dna = 0;
    if (!leo_entero(d.nrodna, dna))
        return falla(QStringLiteral("El Numero DNA no es un número entero."), C::NumeroDna);
    // Blank counts as 0, so a waybill without a number passes with "" or "0"; typing 123 there, or
    // erasing a stored 123, is refused.
    if (dna != c.NumeroDNA)
        return falla(texto_numero_dna_de_aduana(), C::NumeroDna);

    // Every check passed: what follows only prepares the store.
    // 6. a type that declares no tariff lines keeps none (they leave the
    //    database with the store, not before it)
    if (g::tipos_envio && !g::tipos_envio->declara_partidas(c.TipoEnvio))
        c.partidas->Clear();
    // 7. the letter owed follows the customs number being stored
    if (dna < 1) {
        // With 0 the waybill goes as "A" and not numbered; with 123 it goes as "M".
        c.tipo_registro = QStringLiteral("A");
        c.Numerado = false;
    } else {
        c.tipo_registro = QStringLiteral("M");
    }
    // 8. to send: a waybill of a manifest that is new or changed; marked so
    //    even when it was to send already, so that its save stops when
    //    another station sent or numbered it meanwhile
    if (c.manifiesto > 0 && (c.id == 0 || b.modificado || b.modificado_otros))
        c.marco_para_enviar();
    // 10, 11
    c.NumeroDNA = dna;
    c.Numerado = dna > 0;
    c.Pais = pais;
    c.sust_peli = g::sust_peli ? g::sust_peli->doy_codigo(d.sust_peli) : QString();
    c.obsequio = d.obsequio;
    c.noexpresa = d.noexpresa;
    c.pagoConfirmado = d.pagoConfirmado;
    return {};
}

// ---------------------------------------------------------------- child lists

namespace {

// The state fields every kind of child has; `letra` is the registration
// letter (`operacion` for associations).
struct THijo {
    // Pointers into the child itself, so writing through them changes the waybill's row. They must
    // not be used once quito has removed that row.
    int* estado = nullptr;
    bool* numerado = nullptr;
    QString* letra = nullptr;
};

// Fits a child type whose letter is called tipo_registro; associations call theirs `operacion` and
// are put together by hand in hijo.
template <class T>
THijo campos(T* h)
{
    return {&h->estado, &h->numerado, &h->tipo_registro};
}

// The index must already have passed valido. The waybill is const, yet its rows can be changed,
// since const does not reach through the pointers to the collections.
THijo hijo(const __conocimiento& c, TListaHija lista, int i)
{
    switch (lista) {
    case TListaHija::Mercaderias:
        return campos(c.mercaderias->get_item(i));
    case TListaHija::Pagos:
        return campos(c.pagos->get_item(i));
    case TListaHija::Asociaciones: {
        __asociacion* a = c.Asoc->get_item(i);
        return {&a->estado, &a->numerado, &a->operacion};
    }
    case TListaHija::Imagenes:
        return campos(c.imagenes->get_item(i));
    case TListaHija::Vuces:
        return campos(c.vuces->get_item(i));
    }
    return {};
}

void quito(__conocimiento& c, TListaHija lista, int i)
{
    switch (lista) {
    case TListaHija::Mercaderias: c.mercaderias->Delete(i); break;
    case TListaHija::Pagos: c.pagos->Delete(i); break;
    case TListaHija::Asociaciones: c.Asoc->Delete(i); break;
    case TListaHija::Imagenes: c.imagenes->Delete(i); break;
    case TListaHija::Vuces: c.vuces->Delete(i); break;
    }
}

// With three children 0 to 2 are valid; -1, the window's answer for no chosen row, is not.
bool valido(const __conocimiento& c, TListaHija lista, int i)
{
    return i >= 0 && i < cantidad_hijos(c, lista);
}

} // namespace

int cantidad_hijos(const __conocimiento& c, TListaHija lista)
{
    switch (lista) {
    case TListaHija::Mercaderias: return c.mercaderias->count();
    case TListaHija::Pagos: return c.pagos->count();
    case TListaHija::Asociaciones: return c.Asoc->count();
    case TListaHija::Imagenes: return c.imagenes->count();
    case TListaHija::Vuces: return c.vuces->count();
    }
    return 0;
}

// Sets state, numbered flag and letter to fit the mark. A numbered image marked Baja becomes 9,
// true, "B"; marked SinOperacion afterwards it becomes 3, true and no letter. An index out of
// range changes nothing.
void marco_hijo(__conocimiento& c, TListaHija lista, int indice, TMarcaHijo marca)
{
    if (!valido(c, lista, indice))
        return;
    const THijo h = hijo(c, lista, indice);
    const bool asociacion = lista == TListaHija::Asociaciones;
    switch (marca) {
    case TMarcaHijo::Alta:
        // Associations are left as they are; their menu offers neither this mark nor Baja.
        if (asociacion)
            return;
        *h.estado = 9;
        *h.numerado = false;
        *h.letra = QStringLiteral("A");
        break;
    case TMarcaHijo::Baja:
        if (asociacion)
            return;
        *h.estado = 9;
        *h.numerado = true;
        *h.letra = QStringLiteral("B");
        break;
    case TMarcaHijo::Numerado:
        *h.estado = 3;
        *h.numerado = true;
        // An association keeps its letter under this mark as under the others; elimino_hijo is
        // what writes "B" there.
        if (!asociacion)
            h.letra->clear();
        break;
    case TMarcaHijo::NoNumerado:
        *h.numerado = false;
        // Outside associations this leaves the same three values as Alta.
        if (asociacion) {
            *h.estado = 0;
        } else {
            *h.estado = 9;
            *h.letra = QStringLiteral("A");
        }
        break;
    case TMarcaHijo::SinOperacion:
        if (asociacion) {
            *h.estado = 0;
        } else {
            *h.estado = *h.numerado ? 3 : 0;
            // Goods and payments keep their letter; in the other two the empty letter is what the
            // list shows as "Sin Operacion".
            if (lista == TListaHija::Imagenes || lista == TListaHija::Vuces)
                h.letra->clear();
        }
        break;
    case TMarcaHijo::EnviarDna:
        *h.estado = 9;
        // From here on elimino_hijo will mark the payment for withdrawal instead of taking it out.
        if (lista == TListaHija::Pagos)
            *h.numerado = true;
        break;
    }
}

// Names the goods by their description; an index out of range yields empty quotes instead of
// reading a missing row.
QString pregunta_eliminar(const __conocimiento& c, TListaHija lista, int indice)
{
    switch (lista) {
    case TListaHija::Mercaderias:
        return QStringLiteral("Seguro desea eliminar la mercaderia \"")
             + (valido(c, lista, indice) ? c.mercaderias->get_item(indice)->descripcion : QString()) + QStringLiteral("\"?");
    case TListaHija::Pagos: return QStringLiteral("Seguro desea eliminar el pago?");
    case TListaHija::Asociaciones: return QStringLiteral("Seguro desea eliminar el documento?");
    case TListaHija::Imagenes: return QStringLiteral("Seguro desea eliminar la imagen?");
    case TListaHija::Vuces: return QStringLiteral("Seguro desea eliminar el certificado?");
    }
    return {};
}

void elimino_hijo(__conocimiento& c, TListaHija lista, int indice, TBanderasConocimiento& banderas)
{
    if (!valido(c, lista, indice))
        return;
    const THijo h = hijo(c, lista, indice);
    // An unnumbered row leaves the collection at once, and the function ends there because the
    // pointers in `h` must not be used after the removal.
    if (!*h.numerado) {
        quito(c, lista, indice);
        return;
    }
    *h.estado = 9;
    // With this flag paso_a_conocimiento marks a waybill that belongs to a manifest to be sent.
    banderas.modificado_otros = true;
    switch (lista) {
    case TListaHija::Asociaciones:
        *h.letra = QStringLiteral("B");
        banderas.modificado_manif = true;
        break;
    case TListaHija::Imagenes:
    case TListaHija::Vuces:
        // the waybill element sends each line's own letter: a withdrawal
        // must say so
        *h.letra = QStringLiteral("B");
        break;
    // Their letter stays as it was; state 9 is the one change in the row.
    case TListaHija::Mercaderias:
    case TListaHija::Pagos:
        break;
    }
}

} // namespace korvanda
