#include "verificacion.h"

#include "AnchosColumnas.h"
#include "ArchivoElegido.h"
#include "Funciones_Generales.h"
#include "Funciones_Web.h"
#include "HttpsClientX.h"
#include "LectorPlanilla.h"
#include "Mensajes.h"
#include "QndQuery.h"
#include "XmlDoc.h"
#include "cg_lugares.h"
#include "cou_adeudos.h"
#include "cou_conocimiento.h"
#include "cou_guias_elegidas.h"
#include "cou_manifiesto.h"
#include "cou_rechazos.h"
#include "cou_tipo_envio.h"
#include "obj_Monedas.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QVariant>
#include <algorithm>
#include <limits>
#include <optional>

namespace korvanda {

QString limpio_texto_planilla(const QString& texto)
{
    QString t = texto;
    for (const char16_t c : {u'&', u'<', u'>'})
        t.remove(QChar(c));
    static const std::pair<char16_t, char16_t> vocales[] = {
        {u'á', u'a'}, {u'é', u'e'}, {u'í', u'i'}, {u'ó', u'o'}, {u'ú', u'u'},
        {u'Á', u'A'}, {u'É', u'E'}, {u'Í', u'I'}, {u'Ó', u'O'}, {u'Ú', u'U'},
    };
    for (auto [de, a] : vocales)
        t.replace(QChar(de), QChar(a));
    return t;
}

namespace {

// Why a waybill missing from the workbook is left as it is.
QString texto_adeudo_verificacion(const TAdeudo& a)
{
    const QString de = a.tipo == TTipoAdeudo::asociacion ? QStringLiteral("su asociacion %1 tiene").arg(a.referencia)
                                                         : QStringLiteral("tiene");
    return QStringLiteral("%1 un numero DNA pendiente, %2").arg(de, detalle_adeudo(a));
}

// What waybill `id` owes, its own number or one of its associations'.
std::optional<TAdeudo> adeudo_de_guia(int id)
{
    if (std::optional<TAdeudo> a = doy_adeudo(TTipoAdeudo::guia, id))
        return a;
    for (const TAdeudo& a : adeudos_de_tipo(TTipoAdeudo::asociacion))
        if (a.documento == id)
            return a;
    return std::nullopt;
}

QString clave_pago(const QString& forma, const QString& emisor, const QString& tarjeta)
{
    return forma + QLatin1Char('\x1f') + emisor + QLatin1Char('\x1f') + tarjeta;
}

QString clave_mercaderia(const QString& codigo, const QString& descripcion)
{
    return codigo + QLatin1Char('\x1f') + descripcion;
}

// The cuts a row's save made, each with the length its text had in the
// sheet when the row read it cut.
QList<TRecorte> con_largos_leidos(QList<TRecorte> recortes, const TFilaVerificacion& f)
{
    for (TRecorte& r : recortes) {
        if (r.tabla.compare(QLatin1String("CONOCIMIENTOS"), Qt::CaseInsensitive) != 0)
            continue;
        for (auto it = f.largos.cbegin(); it != f.largos.cend(); ++it)
            if (it.key().compare(r.columna, Qt::CaseInsensitive) == 0)
                r.largo = int(std::min<qsizetype>(*it, std::numeric_limits<int>::max()));
    }
    return recortes;
}

// A waybill's number is a key of CONOCIMIENTOS (varchar(50)): one cut to fit
// would be another waybill's.
constexpr qsizetype kLargoNumeroGuia = 50;

// A cell's text as a row reads it, never copied whole: the text itself
// (shared with the sheet) and where its blanks end at each side.
struct TCelda {
    QString texto;
    qsizetype ini = 0, fin = 0;
    // a text of the sheet's own (not a number or a date written as text):
    // what the rows make of it is made once for every cell that holds it
    bool de_la_hoja = false;
    QStringView recortado() const { return QStringView(texto).sliced(ini, fin - ini); }
    // the first kCorteTextoPlanilla characters, trimmed or as read
    QString corte(bool recortada) const
    {
        return (recortada ? recortado() : QStringView(texto)).left(kCorteTextoPlanilla).toString();
    }
};

// What the rows make of one or two cells: the value they keep, its parts
// (a "|" list), and for a key where its first character that would make it
// read otherwise is (-1: none).
struct THecho {
    QString valor;
    QStringList partes = {};
    qsizetype control = -1;
};

// What is made of a cell, each kind by its own rule.
enum class TUso {
    crudo,             // as read
    visible,           // as read, as a text from outside is kept
    limpio,            // as read, cleaned, as a text from outside is kept
    clave,             // as read, for a key
    clave_recortada,   // trimmed, for a key
    partes_visibles,   // a list of descriptions
    partes,            // a list of codes
    nombre,            // a name of two cells as read
    nombre_recortado,  // a name of two cells each trimmed
};

// The sheet's cells for the rows. A text many cells share (a shared string
// of megabytes under every row) is trimmed once, and what the rows make of
// it (cut, cleaned, a name, a list) is made once and shared by them all: the
// reading costs what the sheet's bytes cost, whatever number of cells point
// to them.
class TCeldasPlanilla {
public:
    explicit TCeldasPlanilla(const TLectorPlanilla& hoja) : hoja_(hoja) {}

    TCelda celda(int fila, int columna)
    {
        const QVariant v = hoja_.Valor(fila, columna);
        TCelda c;
        if (v.typeId() != QMetaType::QString) {
            c.texto = hoja_.Texto(fila, columna);
            limites(c);
            return c;
        }
        // keyed by the text's own characters, which the sheet keeps alive
        // and shares with every cell that holds the text
        c.texto = v.toString();
        c.de_la_hoja = true;
        const auto it = limites_.constFind(c.texto.constData());
        if (it != limites_.cend())
            return *it;
        limites(c);
        limites_.insert(c.texto.constData(), c);
        return c;
    }

    // What `hacer` makes of the texts of `a` (and `b`) for `uso`, made once
    // for the same texts of the sheet.
    THecho hecho(TUso uso, const TCelda& a, const TCelda& b, const std::function<THecho()>& hacer)
    {
        if ((!a.de_la_hoja && !a.texto.isEmpty()) || (!b.de_la_hoja && !b.texto.isEmpty()))
            return hacer();
        const TClave k{a.de_la_hoja ? a.texto.constData() : nullptr, b.de_la_hoja ? b.texto.constData() : nullptr, uso};
        auto it = hechos_.find(k);
        if (it == hechos_.end())
            it = hechos_.insert(k, hacer());
        return *it;
    }

    // The cell as a number: a number cell, or a text that reads as one
    // (leo_numero); false for anything else. A text far longer than any
    // number is not read.
    bool numero(int fila, int columna, const TCelda& c, double& valor) const
    {
        if (hoja_.Valor(fila, columna).typeId() == QMetaType::Double)
            return hoja_.Numero(fila, columna, valor);
        return c.fin - c.ini <= kLargoNumero && leo_numero(c.recortado().toString(), valor);
    }

    QVariant valor(int fila, int columna) const { return hoja_.Valor(fila, columna); }

private:
    // A double has at most 309 digits before its point.
    static constexpr qsizetype kLargoNumero = 400;

    struct TClave {
        const QChar* a;
        const QChar* b;
        TUso uso;
        bool operator==(const TClave&) const = default;
        friend size_t qHash(const TClave& k, size_t semilla) { return qHashMulti(semilla, k.a, k.b, int(k.uso)); }
    };

    static void limites(TCelda& c)
    {
        const QStringView t(c.texto);
        qsizetype i = 0, j = t.size();
        while (i < j && t.at(i).isSpace())
            ++i;
        while (j > i && t.at(j - 1).isSpace())
            --j;
        c.ini = i;
        c.fin = j;
    }

    const TLectorPlanilla& hoja_;
    QHash<const QChar*, TCelda> limites_;
    QHash<TClave, THecho> hechos_;
};

// A piece of a text made of several: the piece, and where its blanks end at
// each side.
struct TTrozo {
    QStringView texto;
    qsizetype ini = 0, fin = 0;
    static TTrozo de(const TCelda& c, bool recortada)
    {
        return recortada ? TTrozo{c.recortado(), 0, c.fin - c.ini} : TTrozo{c.texto, c.ini, c.fin};
    }
};

// The first `n` characters of the text the pieces make, trimmed as that text
// would be, and its whole length in `largo`; no piece is copied beyond them.
QString primeros_de(std::initializer_list<TTrozo> trozos, qsizetype n, qsizetype& largo)
{
    const TTrozo* primero = nullptr;
    const TTrozo* ultimo = nullptr;
    for (const TTrozo& t : trozos)
        if (t.ini < t.fin) {
            if (!primero)
                primero = &t;
            ultimo = &t;
        }
    largo = 0;
    QString r;
    if (!primero)
        return r;
    for (const TTrozo* t = primero; t <= ultimo; ++t) {
        const qsizetype desde = t == primero ? t->ini : 0;
        const qsizetype hasta = t == ultimo ? t->fin : t->texto.size();
        largo += hasta - desde;
        if (r.size() < n)
            r += t->texto.sliced(desde, std::min(hasta - desde, n - r.size()));
    }
    return r;
}

// Columns of the layout, by their letters.
enum Col : int {
    A = 1, C = 3, D = 4, E = 5, F = 6, I = 9, L = 12, M = 13, N = 14, O = 15, U = 21, V = 22, X = 24, Y = 25,
    AC = 29, AD = 30, AE = 31, AG = 33, AJ = 36, BE = 57, BF = 58, BG = 59, BH = 60, BI = 61, BJ = 62, BK = 63,
    BM = 65, BN = 66, BO = 67, BP = 68, BQ = 69
};

// Why a sheet is not read, for the user: what is wrong where, and that
// nothing changed.
QString planilla_no_leida(const QString& motivo)
{
    return QStringLiteral("La planilla no se leyó: %1. Corríjala y vuelva a verificar; no se cambió ninguna guía del "
                          "manifiesto.")
        .arg(motivo);
}

// One row's reading; false, with the reason, for a row that makes the sheet
// unreadable.
class TLecturaFila {
public:
    TLecturaFila(TCeldasPlanilla& celdas, int fila, TFilaVerificacion& f) : celdas_(celdas), r_(fila), f_(f) {}

    TCelda celda(int c) { return celdas_.celda(r_, c); }

    // A free text as read (a phone, an address, a description): its first
    // kCorteTextoPlanilla characters, as `uso` (crudo, visible, limpio)
    // says; `columna_guia` names the waybill's column it goes to, whose cut
    // the run then tells with the whole length.
    QString libre(int c, TUso uso, const char* columna_guia = nullptr)
    {
        const TCelda t = celda(c);
        if (columna_guia && t.texto.size() > kCorteTextoPlanilla)
            f_.largos.insert(QLatin1String(columna_guia), t.texto.size());
        return celdas_
            .hecho(uso, t, {},
                   [&] {
                       const QString corte = t.corte(false);
                       return THecho{uso == TUso::limpio    ? texto_de_fuera(limpio_texto_planilla(corte))
                                     : uso == TUso::visible ? texto_de_fuera(corte)
                                                            : corte};
                   })
            .valor;
    }

    // A "|" list as read: codes as they are, descriptions as a text from
    // outside is kept.
    QStringList partes(int c, bool visibles)
    {
        const TCelda t = celda(c);
        return celdas_
            .hecho(visibles ? TUso::partes_visibles : TUso::partes, t, {},
                   [&] {
                       THecho h;
                       const QString corte = t.corte(false);
                       if (!corte.isEmpty())
                           for (const QString& p : corte.split(QLatin1Char('|')))
                               h.partes << (visibles ? texto_de_fuera(p) : p);
                       return h;
                   })
            .partes;
    }

    // A key or code, trimmed or as read, refused when it holds a character
    // that would make it read otherwise.
    bool clave(int c, const char* letras, const char* que, bool recortada, QString& valor, QString& error)
    {
        const TCelda t = celda(c);
        const THecho h = celdas_.hecho(recortada ? TUso::clave_recortada : TUso::clave, t, {}, [&] {
            const QString corte = t.corte(recortada);
            return THecho{corte, {}, caracter_de_control(corte)};
        });
        if (h.control >= 0) {
            error = planilla_no_leida(caracter_no_aceptado(QStringLiteral("en la fila %1 la columna %2 (%3)")
                                                               .arg(r_)
                                                               .arg(QLatin1String(letras), QString::fromUtf8(que)),
                                                           h.valor, "en un número ni en un código"));
            return false;
        }
        valor = h.valor;
        return true;
    }

    // The sender's or the consignee's name: its two parts (each present
    // when not empty; for the consignee each trimmed first) joined by " - ",
    // trimmed, cut to 50 characters, then cleaned.
    QString nombre(const char* campo, int ca, int cb, bool recortadas)
    {
        const TCelda a = celda(ca), b = celda(cb);
        const TTrozo ta = TTrozo::de(a, recortadas), tb = TTrozo::de(b, recortadas);
        static const QString guion = QStringLiteral(" - ");
        const TTrozo sep{guion, 1, 2};
        auto junto = [&](qsizetype n, qsizetype& largo) {
            if (!ta.texto.isEmpty() && !tb.texto.isEmpty())
                return primeros_de({ta, sep, tb}, n, largo);
            return primeros_de({ta.texto.isEmpty() ? tb : ta}, n, largo);
        };
        qsizetype largo = 0;
        junto(0, largo); // measured, nothing copied
        if (largo > 50)
            f_.recortes << QStringLiteral("el campo %1 tenia %2 caracteres y se guardo con 50").arg(QLatin1String(campo)).arg(largo);
        return celdas_
            .hecho(recortadas ? TUso::nombre_recortado : TUso::nombre, a, b,
                   [&] {
                       qsizetype l = 0;
                       return THecho{texto_de_fuera(limpio_texto_planilla(junto(50, l)))};
                   })
            .valor;
    }

private:
    TCeldasPlanilla& celdas_;
    int r_;
    TFilaVerificacion& f_;
};

// The numbers of a row, each refused when its cell holds another text.
bool numeros_fila(TCeldasPlanilla& celdas, int r, TFilaVerificacion& f, QString& error)
{
    static const std::pair<int, const char*> numericas[] = {{U, "U"}, {X, "X"}, {AC, "AC"}, {AE, "AE"}, {AG, "AG"}};
    double* destino[] = {&f.peso, &f.bultos, &f.fob_usd, &f.fob, &f.flete};
    for (std::size_t k = 0; k < std::size(numericas); ++k) {
        const auto [c, letras] = numericas[k];
        const TCelda celda = celdas.celda(r, c);
        if (celda.ini < celda.fin && !celdas.numero(r, c, celda, *destino[k])) {
            error = QStringLiteral("La planilla no tiene el formato del manifiesto: en la fila %1 la columna %2 "
                                   "no es un numero (\"%3\")")
                        .arg(r)
                        .arg(QLatin1String(letras), recorte_valor(celda.recortado()));
            return false;
        }
    }
    return true;
}

bool leo_fila(TCeldasPlanilla& celdas, int r, const QString& prefijo, TFilaVerificacion& f, QString& error)
{
    if (!numeros_fila(celdas, r, f, error))
        return false;
    TLecturaFila l(celdas, r, f);
    f.fila = r;
    const TCelda a = l.celda(A);
    if (prefijo.size() + a.fin - a.ini > kLargoNumeroGuia) {
        error = planilla_no_leida(QStringLiteral("en la fila %1 la columna A (número de guía) lleva a un número de %2 "
                                                 "caracteres con el prefijo, y el de una guía admite %3")
                                      .arg(r)
                                      .arg(prefijo.size() + a.fin - a.ini)
                                      .arg(kLargoNumeroGuia));
        return false;
    }
    QString numero, tipo_doc, codigos;
    if (!l.clave(A, "A", "número de guía", true, numero, error) || !l.clave(I, "I", "origen", false, f.origen, error) ||
        !l.clave(AD, "AD", "moneda", true, f.moneda, error) ||
        !l.clave(AJ, "AJ", "cédula del consignatario", true, f.cedula, error) ||
        !l.clave(BG, "BG", "códigos de mercadería", false, codigos, error) ||
        !l.clave(BI, "BI", "forma de pago", false, f.forma_pago, error) ||
        !l.clave(BJ, "BJ", "emisor de la tarjeta", false, f.emisor, error) ||
        !l.clave(BK, "BK", "dígitos de la tarjeta", false, f.tarjeta, error) ||
        !l.clave(BM, "BM", "lugar de embarque", false, f.embarque, error) ||
        !l.clave(BN, "BN", "lugar de descarga", false, f.descarga, error) ||
        !l.clave(BO, "BO", "tipo de documento del remitente", false, tipo_doc, error) ||
        !l.clave(BP, "BP", "documento del remitente", false, f.doc_rem, error))
        return false;
    const QVariant nac = celdas.valor(r, BQ);
    if (nac.typeId() == QMetaType::QDateTime)
        f.nacimiento = nac.toDateTime().toString(QStringLiteral("yyyyMMdd"));
    else if (!l.clave(BQ, "BQ", "fecha de nacimiento", false, f.nacimiento, error))
        return false;
    f.numero = prefijo + numero;
    f.remitente = l.nombre("remitente", C, E, false);
    f.tel_remitente = l.libre(D, TUso::limpio, "TelRemitente");
    f.dir_remitente = l.libre(F, TUso::limpio, "DirRemitente");
    f.consignatario = l.nombre("consignatario", L, N, true);
    f.tel_cons = l.libre(M, TUso::visible, "TelefonoCons");
    f.dir_cons = l.libre(O, TUso::limpio, "DireccionConsig");
    if (l.libre(V, TUso::crudo).toUpper().contains(QLatin1Char('L')))
        f.peso *= 0.454;
    f.descripcion = l.libre(Y, TUso::limpio, "Descripcion");
    f.correo = l.libre(BE, TUso::visible, "CorreoCons");
    f.obsequio = l.celda(BF).texto == QLatin1String("O");
    if (!codigos.isEmpty())
        f.codigos = l.partes(BG, false);
    // blanks stay inside each description
    f.descripciones = l.partes(BH, true);
    f.tipo_doc_rem = int(numero_o_cero(tipo_doc));
    return true;
}

} // namespace

bool leo_filas_verificacion(const TLectorPlanilla& hoja, const QString& prefijo, QList<TFilaVerificacion>& filas,
                            QString& error, const TAvanceTrabajo& avance)
{
    filas.clear();
    error.clear();
    TCeldasPlanilla celdas(hoja);
    const int ultima = hoja.UltimaFila();
    for (int r = 2;; ++r) {
        const TCelda a = celdas.celda(r, A);
        if (a.ini == a.fin)
            break;
        if (avance && (r % 64) == 0 && !avance(r, ultima)) {
            filas.clear();
            return false;
        }
        TFilaVerificacion f;
        if (!leo_fila(celdas, r, prefijo, f, error)) {
            filas.clear();
            return false;
        }
        filas << std::move(f);
    }
    return true;
}

// ---------------------------------------------------------------- rates

TCotizacionesVerificacion::TCotizacionesVerificacion() : web_(std::make_unique<THttpsClient>())
{
    // one office's service is near: a rate that takes longer is not coming
    web_->TiempoConexion = 10;
    web_->TiempoSinDatos = 30;
}

TCotizacionesVerificacion::~TCotizacionesVerificacion() = default;

double TCotizacionesVerificacion::cotizacion(const QString& moneda)
{
    const auto it = cache_.constFind(moneda);
    if (it != cache_.constEnd())
        return *it;
    double tasa = 0.0;
    if (!caido_) {
        ++pedidos_;
        QByteArray respuesta;
        bool llego = false;
        QString motivo;
        {
            // over the window the run was started from
            TEsperaDescarga espera(QApplication::activeWindow(), QStringLiteral("la cotizacion de ") + moneda);
            llego = espera.descargo(*web_, servicio(QStringLiteral("http"), QStringLiteral("/ws/tipocamb.exe/arb?moneda=")
                                                                                + codifico_valor_url(moneda)),
                                    respuesta);
            motivo = espera.motivo(*web_);
        }
        if (!llego) {
            // one word for the run (a cancel too): the rest of the currencies
            // go without asking
            caido_ = true;
            mensaje_error(QStringLiteral("No se pudieron obtener las cotizaciones: los valores en otras monedas quedan "
                                         "sin convertir.\n")
                          + motivo);
        } else {
            TXmlDoc xml;
            double v = 0.0;
            const bool es_xml = xml.cargo_bytes(respuesta);
            if (es_xml && leo_numero_c(xml.raiz().texto(), v) && v > 0)
                tasa = v;
            else
                mensaje_error(QStringLiteral("No se pudo leer la cotizacion de ") + moneda
                              + QStringLiteral(": sus valores quedan sin convertir.\n")
                              + respuesta_ilegible(es_xml ? QStringLiteral("no es una cotizacion") : xml.motivo_rechazo()));
        }
    }
    cache_.insert(moneda, tasa);
    return tasa;
}

// ---------------------------------------------------------------- the run

TVerificacion::TVerificacion(__conocimiento& conoc, __manifiesto& manif, __lugares& lugares, __tipo_envio& tipos,
                             Tmonedas& monedas)
    : conoc_(conoc), manif_(manif), lugares_(lugares), tipos_(tipos), monedas_(monedas)
{
}

int TVerificacion::busco(const QString& numero)
{
    TQndQuery& q = *conoc_.cons;
    if (!abro_consulta(q, {QStringLiteral("select id from CONOCIMIENTOS"),
                           QStringLiteral("where manifiesto=") + QString::number(manif_.id),
                           QStringLiteral("and numero=") + q.StrQuoted(numero)}))
        return 0;
    return q.FieldByName(QStringLiteral("id")).AsInteger();
}

void TVerificacion::agrego_pago(const TFilaVerificacion& f, const TEstadoGuia* e)
{
    if (f.forma_pago.isEmpty())
        return;
    if (e && e->pagos.contains(clave_pago(f.forma_pago, f.emisor, f.tarjeta)))
        return;
    __pago* p = conoc_.pagos->add();
    p->formaDePago = f.forma_pago;
    p->emisor = f.emisor;
    p->tarjeta = f.tarjeta;
    p->numerado = false;
    p->estado = 9;
}

void TVerificacion::agrego_mercaderias(const TFilaVerificacion& f, const TEstadoGuia* e)
{
    if (f.codigos.size() != f.descripciones.size())
        return;
    for (qsizetype i = 0; i < f.codigos.size(); ++i) {
        const QString codigo = relleno_ceros(f.codigos.at(i), 4, true);
        if (e && e->mercaderias.contains(clave_mercaderia(codigo, f.descripciones.at(i))))
            continue;
        __mercaderia* m = conoc_.mercaderias->add();
        m->tipoDeMercaderia = codigo;
        m->descripcion = f.descripciones.at(i);
        m->numerado = false;
        m->estado = 9;
    }
}

bool TVerificacion::nueva_guia(const TFilaVerificacion& f)
{
    conoc_.inicializo();
    conoc_.id = 0;
    conoc_.manifiesto = manif_.id;
    conoc_.numero = f.numero;
    conoc_.tipo = manif_.tipo_manif;
    conoc_.NombreRemitente = f.remitente;
    conoc_.TelRemitente = f.tel_remitente;
    conoc_.DirRemitente = f.dir_remitente;
    conoc_.NombreCons = f.consignatario;
    conoc_.TelefonoCons = f.tel_cons;
    conoc_.DireccionConsig = f.dir_cons;
    conoc_.Pais = lugares_.doy_cod_pais(f.origen);
    conoc_.Bultos = f.bultos;
    conoc_.Descripcion = f.descripcion;
    if (f.fob_usd != 0) {
        conoc_.ValorFOB = f.fob_usd;
        conoc_.MonedaFOB = 840;
    } else {
        conoc_.MonedaFOB = monedas_.doy_codigo_por_externo(f.moneda);
        conoc_.ValorFOB = f.fob;
    }
    conoc_.ValorFlete = f.flete;
    conoc_.MonedaFlete = 840;
    conoc_.NumeroCons = f.cedula;
    conoc_.CodDocCons = f.cedula.isEmpty() ? 0 : 2;
    conoc_.CorreoCons = f.correo;
    conoc_.obsequio = f.obsequio;
    if (manif_.tipo_manif == 0) {
        conoc_.embarque = manif_.partida;
        conoc_.descarga = QStringLiteral("UY MVD");
    } else {
        conoc_.embarque = lugares_.doy_cod_lugar(f.embarque);
        conoc_.descarga = lugares_.doy_cod_lugar(f.descarga);
    }
    conoc_.TipoBulto = QStringLiteral("PCS");
    conoc_.PesoBruto = f.peso;
    conoc_.partidas->Clear();
    conoc_.tipo_registro = QStringLiteral("A");
    conoc_.estado = 9;
    conoc_.sust_peli.clear();
    conoc_.validoFecha = 0;
    agrego_pago(f, nullptr);
    agrego_mercaderias(f, nullptr);
    double dolares = conoc_.ValorFOB;
    // a row without a currency has no rate to ask for
    if (conoc_.MonedaFOB != 840 && !f.moneda.isEmpty()) {
        const double tasa = cotizaciones_.cotizacion(f.moneda);
        if (tasa > 0)
            dolares = conoc_.ValorFOB / tasa;
    }
    conoc_.TipoEnvio = tipos_.tipo_envio(dolares, manif_.tipo_manif, 0, QDate::currentDate());
    conoc_.TipoDocRemitente = f.tipo_doc_rem;
    conoc_.DocumentoRemitente = f.doc_rem;
    conoc_.fechaNacimientoCons = f.nacimiento;
    const int id = conoc_.salvo();
    if (id <= 0)
        return false;
    ++res_.creadas;
    vistas_.insert(f.numero, TEstadoGuia{id, false, {}, {}});
    return true;
}

bool TVerificacion::agrego_fila(const TFilaVerificacion& f, TEstadoGuia& e, bool primera)
{
    if (!conoc_.cargo(e.id))
        return false;
    if (primera) {
        // what the workbook says now replaces what an earlier run stored
        for (int i = 0; i < conoc_.pagos->count(); ++i) {
            const __pago* p = conoc_.pagos->get_item(i);
            e.pagos.insert(clave_pago(p->formaDePago, p->emisor, p->tarjeta));
        }
        for (int i = 0; i < conoc_.mercaderias->count(); ++i) {
            const __mercaderia* m = conoc_.mercaderias->get_item(i);
            e.mercaderias.insert(clave_mercaderia(m->tipoDeMercaderia, m->descripcion));
        }
        conoc_.PesoBruto = f.peso;
        conoc_.ValorFOB = f.fob_usd != 0 ? f.fob_usd : f.fob;
        conoc_.ValorFlete = f.flete;
    } else {
        conoc_.PesoBruto += f.peso;
        conoc_.ValorFOB += f.fob_usd;
        conoc_.ValorFlete += f.flete;
    }
    agrego_pago(f, e.previa ? &e : nullptr);
    agrego_mercaderias(f, e.previa ? &e : nullptr);
    if (conoc_.salvo() <= 0)
        return false;
    ++res_.modificadas;
    return true;
}

bool TVerificacion::primera_fila(const TFilaVerificacion& f)
{
    auto it = vistas_.find(f.numero);
    if (it != vistas_.end())
        return agrego_fila(f, *it, false);
    const int id = busco(f.numero);
    if (id == 0)
        return nueva_guia(f);
    it = vistas_.insert(f.numero, TEstadoGuia{id, true, {}, {}});
    return agrego_fila(f, *it, true);
}

TResultadoVerificacion TVerificacion::ejecuto(int id_manif, const QList<TFilaVerificacion>& filas)
{
    res_ = {};
    vistas_.clear();
    if (filas.isEmpty() || !manif_.cargo(id_manif)) {
        res_.cancelado = true;
        return res_;
    }

    // What the second pass would withdraw and delete is counted, and the user
    // asked, before the first pass stores anything: a wrong workbook answered
    // No leaves the manifest as it was.
    QSet<QString> numeros;
    for (const TFilaVerificacion& f : filas)
        numeros.insert(f.numero);
    QList<TAusente> ausentes;
    // A waybill that owes a number (its own or an association's) is neither
    // withdrawn nor deleted: customs holds it as its message carried it. It
    // is left out of what the run will do, and named.
    QHash<int, TAdeudo> adeudadas;
    QStringList esperan;
    TQndQuery& q = *conoc_.cons;
    try {
        for (TTipoAdeudo tipo : {TTipoAdeudo::asociacion, TTipoAdeudo::guia})
            for (const TAdeudo& a : adeudos_de_tipo(tipo))
                adeudadas.insert(a.documento, a);
        // by number, so the closing message names them in an order the user can follow
        abro_consulta(q, {QStringLiteral("select numero,numerodna,id from CONOCIMIENTOS"),
                          QStringLiteral("where manifiesto=") + QString::number(manif_.id),
                          QStringLiteral("order by numero")});
        for (; !q.Eof(); q.Next()) {
            const QString numero = q.FieldByName(QStringLiteral("numero")).AsString();
            if (numeros.contains(numero))
                continue;
            const int id = q.FieldByName(QStringLiteral("id")).AsInteger();
            if (const auto a = adeudadas.constFind(id); a != adeudadas.constEnd()) {
                esperan << QStringLiteral("%1 (%2)").arg(numero, detalle_adeudo(*a));
                res_.guias_sin_cambiar << QStringLiteral("%1 (%2. %3)")
                                              .arg(numero, texto_adeudo_verificacion(*a),
                                                   que_hacer_con_adeudo(*a, QStringLiteral("verifique")));
                continue;
            }
            ausentes.append({id, numero, q.FieldByName(QStringLiteral("numerodna")).AsInteger() > 0});
        }
        q.Close();
    } catch (const std::exception& e) {
        // without the manifest's waybills nothing can be compared
        q.Close();
        error_de_sistema(QStringLiteral("Verificacion"), QStringLiteral("Guias del manifiesto"), &e, QString());
        res_.cancelado = true;
        return res_;
    }
    if (!ausentes.isEmpty()) {
        int numeradas = 0;
        for (const TAusente& a : ausentes)
            numeradas += a.numerada ? 1 : 0;
        QString pregunta =
            cantidad_de(ausentes.size(), QStringLiteral("%1 guia del manifiesto no esta en la planilla: "),
                        QStringLiteral("%1 guias del manifiesto no estan en la planilla: "))
            + cantidad_de(numeradas, QStringLiteral("%1 numerada se dara de baja en DNA y "),
                          QStringLiteral("%1 numeradas se daran de baja en DNA y "))
            + cantidad_de(ausentes.size() - numeradas, QStringLiteral("%1 sin numerar se eliminara."),
                          QStringLiteral("%1 sin numerar se eliminaran."));
        if (!esperan.isEmpty())
            pregunta += cantidad_de(esperan.size(),
                                    QStringLiteral("\nQueda como esta, porque tiene un numero DNA pendiente, %1 guia que "
                                                   "tampoco esta en la planilla: "),
                                    QStringLiteral("\nQuedan como estan, porque tienen un numero DNA pendiente, %1 guias que "
                                                   "tampoco estan en la planilla: "))
                        + enumero_cortado(esperan) + QLatin1Char('.');
        if (!mensaje_confirmacion(pregunta + QStringLiteral(" ¿Continua?"))) {
            res_.cancelado = true;
            return res_;
        }
    }

    // a text longer than its column is stored cut: the run lists each one
    TAnotoRecortes anotador;
    for (qsizetype i = 0; i < filas.size(); ++i) {
        const TFilaVerificacion& f = filas.at(i);
        const QString donde = QStringLiteral("Fila %1, guia %2").arg(f.fila).arg(f.numero);
        bool guardada = false;
        try {
            guardada = primera_fila(f);
        } catch (const std::exception& e) {
            error_de_sistema(QStringLiteral("Verificacion"), donde, &e, QString());
        }
        if (!guardada)
            res_.filas_sin_guardar << donde;
        for (const QString& r : f.recortes)
            res_.recortes << donde + QStringLiteral(": ") + r;
        res_.recortes << describo_recortes(donde, con_largos_leidos(anotador.tomo(), f));
        // Cancelar stops after a row: what was stored stays, and the waybills
        // missing from the workbook are left as they are
        if (avance && !avance(false, int((i + 1) * 100 / filas.size())) && i + 1 < filas.size()) {
            res_.interrumpida = QStringLiteral("Verificación interrumpida después de la fila %1 (guía %2): las filas "
                                               "siguientes no se guardaron, y ninguna guía que falta en la planilla se "
                                               "dio de baja ni se eliminó.")
                                    .arg(f.fila)
                                    .arg(f.numero);
            break;
        }
    }
    if (res_.interrumpida.isEmpty())
        retiro_ausentes(ausentes);
    // new waybills and withdrawals are to send: so is their manifest, or
    // "Enviar a dna" would find nothing to send
    if (res_.creadas > 0 || res_.retiradas > 0) {
        try {
            manif_.modifico_estado(manif_.id, 2);
        } catch (const std::exception& e) {
            error_de_sistema(QStringLiteral("Verificacion"), QStringLiteral("Estado del manifiesto"), &e, QString());
            res_.manifiesto_sin_marcar = true;
        }
    }
    return res_;
}

namespace {

QString interrumpida_en(const QString& guia)
{
    return QStringLiteral("Verificación interrumpida después de la guía %1: las demás guías que faltan en la planilla "
                          "quedaron como estaban.")
        .arg(guia);
}

} // namespace

void TVerificacion::retiro_ausentes(const QList<TAusente>& ausentes)
{
    if (avance && !avance(true, 0)) {
        res_.interrumpida = QStringLiteral("Verificación interrumpida después de guardar las filas: ninguna guía que "
                                           "falta en la planilla se dio de baja ni se eliminó.");
        return;
    }
    int hechas = 0;
    for (const TAusente& a : ausentes) {
        bool hecha = false;
        try {
            // sent meanwhile from another station: left as customs holds it
            if (const std::optional<TAdeudo> debe = adeudo_de_guia(a.id)) {
                res_.guias_sin_cambiar << QStringLiteral("%1 (%2. %3)")
                                              .arg(a.numero, texto_adeudo_verificacion(*debe),
                                                   que_hacer_con_adeudo(*debe, QStringLiteral("verifique")));
                ++hechas;
                if (avance && !avance(true, int(hechas * 100 / ausentes.size())) && hechas < ausentes.size()) {
                    res_.interrumpida = interrumpida_en(a.numero);
                    return;
                }
                continue;
            }
            if (a.numerada) {
                if (conoc_.cargo(a.id)) {
                    conoc_.tipo_registro = QStringLiteral("B");
                    conoc_.estado = 9;
                    hecha = conoc_.salvo() > 0;
                }
                res_.retiradas += hecha ? 1 : 0;
            } else {
                hecha = conoc_.baja(a.id);
                res_.borradas += hecha ? 1 : 0;
            }
        } catch (const std::exception& e) {
            error_de_sistema(QStringLiteral("Verificacion"), QStringLiteral("Guia ") + a.numero, &e, QString());
        }
        if (!hecha)
            res_.guias_sin_cambiar << (a.numerada ? QStringLiteral("%1 (no se dio de baja en DNA)")
                                                  : QStringLiteral("%1 (no se elimino)"))
                                          .arg(a.numero);
        ++hechas;
        if (avance && !avance(true, int(hechas * 100 / ausentes.size())) && hechas < ausentes.size()) {
            res_.interrumpida = interrumpida_en(a.numero);
            return;
        }
    }
}

QString texto_resultado(const TResultadoVerificacion& r)
{
    if (r.cancelado)
        return QStringLiteral("Verificacion cancelada: no se cambio ninguna guia del manifiesto.");
    // a run the user stopped says so first, and what it did until then
    const QString que = r.interrumpida.isEmpty() ? QStringLiteral("Verificacion terminada")
                                                 : r.interrumpida + QStringLiteral("\nHasta entonces");
    QString texto = que + QStringLiteral(": %1, %2, %3 y %4.")
                        .arg(cantidad_de(r.creadas, QStringLiteral("guia creada"), QStringLiteral("guias creadas")),
                             cantidad_de(r.modificadas, QStringLiteral("fila agregada a guias existentes"),
                                         QStringLiteral("filas agregadas a guias existentes")),
                             cantidad_de(r.retiradas, QStringLiteral("guia dada de baja en DNA"),
                                         QStringLiteral("guias dadas de baja en DNA")),
                             cantidad_de(r.borradas, QStringLiteral("guia eliminada"), QStringLiteral("guias eliminadas")));
    if (!r.filas_sin_guardar.isEmpty())
        texto += QLatin1Char('\n')
                 + cantidad_de(r.filas_sin_guardar.size(), QStringLiteral("fila de la planilla no se guardo: "),
                               QStringLiteral("filas de la planilla no se guardaron: "))
                 + r.filas_sin_guardar.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (!r.guias_sin_cambiar.isEmpty())
        texto += QLatin1Char('\n')
                 + cantidad_de(r.guias_sin_cambiar.size(),
                               QStringLiteral("guia que no esta en la planilla quedo como estaba: "),
                               QStringLiteral("guias que no estan en la planilla quedaron como estaban: "))
                 + r.guias_sin_cambiar.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (r.manifiesto_sin_marcar)
        texto += QStringLiteral("\nEl manifiesto no quedo marcado para enviar a DNA: marquelo con \"Marcar como...\" > "
                                "\"A enviar a DNA\".");
    return texto;
}

} // namespace korvanda
