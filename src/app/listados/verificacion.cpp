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

// Columns of the layout, by their letters.
enum Col : int {
    A = 1, C = 3, D = 4, E = 5, F = 6, I = 9, L = 12, M = 13, N = 14, O = 15, U = 21, V = 22, X = 24, Y = 25,
    AC = 29, AD = 30, AE = 31, AG = 33, AJ = 36, BE = 57, BF = 58, BG = 59, BH = 60, BI = 61, BJ = 62, BK = 63,
    BM = 65, BN = 66, BO = 67, BP = 68, BQ = 69
};

QString nombre(const QString& a, const QString& b)
{
    if (!a.isEmpty() && !b.isEmpty())
        return a + QStringLiteral(" - ") + b;
    return a.isEmpty() ? b : a;
}

QString clave_pago(const QString& forma, const QString& emisor, const QString& tarjeta)
{
    return forma + QLatin1Char('\x1f') + emisor + QLatin1Char('\x1f') + tarjeta;
}

QString clave_mercaderia(const QString& codigo, const QString& descripcion)
{
    return codigo + QLatin1Char('\x1f') + descripcion;
}

} // namespace

bool leo_filas_verificacion(const TLectorPlanilla& hoja, const QString& prefijo, QList<TFilaVerificacion>& filas,
                            QString& error)
{
    filas.clear();
    error.clear();
    static const std::pair<int, const char*> numericas[] = {{U, "U"}, {X, "X"}, {AC, "AC"}, {AE, "AE"}, {AG, "AG"}};
    for (int r = 2; !hoja.Texto(r, A).trimmed().isEmpty(); ++r) {
        auto t = [&](int c) { return hoja.Texto(r, c); };
        for (auto [c, letras] : numericas) {
            const QString s = t(c).trimmed();
            double v = 0.0;
            if (!s.isEmpty() && !hoja.Numero(r, c, v)) {
                error = QStringLiteral("La planilla no tiene el formato del manifiesto: en la fila %1 la columna %2 "
                                       "no es un numero (\"%3\")")
                            .arg(r)
                            .arg(QLatin1String(letras), recorte_valor(s));
                filas.clear();
                return false;
            }
        }
        TFilaVerificacion f;
        f.fila = r;
        f.numero = prefijo + t(A).trimmed();
        // the sender's and consignee's names are kept to 50 characters
        auto nombre_corto = [&f](const QString& campo, const QString& entero) {
            if (entero.size() > 50)
                f.recortes << QStringLiteral("el campo %1 tenia %2 caracteres y se guardo con 50").arg(campo).arg(entero.size());
            return entero.left(50);
        };
        f.remitente = limpio_texto_planilla(nombre_corto(QStringLiteral("remitente"), nombre(t(C), t(E)).trimmed()));
        f.tel_remitente = limpio_texto_planilla(t(D));
        f.dir_remitente = limpio_texto_planilla(t(F));
        f.consignatario =
            limpio_texto_planilla(nombre_corto(QStringLiteral("consignatario"), nombre(t(L).trimmed(), t(N).trimmed())));
        f.tel_cons = t(M);
        f.dir_cons = limpio_texto_planilla(t(O));
        f.origen = t(I);
        auto numero = [&](int c) {
            double v = 0.0;
            hoja.Numero(r, c, v);
            return v;
        };
        f.peso = numero(U);
        if (t(V).toUpper().contains(QLatin1Char('L')))
            f.peso *= 0.454;
        hoja.Numero(r, X, f.bultos);
        f.descripcion = limpio_texto_planilla(t(Y));
        f.fob_usd = numero(AC);
        f.moneda = t(AD).trimmed();
        f.fob = numero(AE);
        f.flete = numero(AG);
        f.cedula = t(AJ).trimmed();
        f.correo = t(BE);
        f.obsequio = t(BF) == QLatin1String("O");
        const QString codigos = t(BG);
        const QString descripciones = t(BH);
        if (!codigos.isEmpty())
            f.codigos = codigos.split(QLatin1Char('|'));
        if (!descripciones.isEmpty()) {
            // blanks stay inside each description
            QString d = descripciones;
            d.replace(QLatin1Char(' '), QLatin1Char('^'));
            for (QString parte : d.split(QLatin1Char('|')))
                f.descripciones << parte.replace(QLatin1Char('^'), QLatin1Char(' '));
        }
        f.forma_pago = t(BI);
        f.emisor = t(BJ);
        f.tarjeta = t(BK);
        f.embarque = t(BM);
        f.descarga = t(BN);
        f.tipo_doc_rem = int(numero_o_cero(t(BO)));
        f.doc_rem = t(BP);
        const QVariant nac = hoja.Valor(r, BQ);
        f.nacimiento = nac.typeId() == QMetaType::QDateTime ? nac.toDateTime().toString(QStringLiteral("yyyyMMdd"))
                                                            : t(BQ);
        filas << f;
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
    struct TAusente {
        int id;
        QString numero;
        bool numerada;
    };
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
        res_.recortes << describo_recortes(donde, anotador.tomo());
        if (avance)
            avance(false, int((i + 1) * 100 / filas.size()));
    }
    if (avance)
        avance(true, 0);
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
                if (avance)
                    avance(true, int(hechas * 100 / ausentes.size()));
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
        if (avance)
            avance(true, int(hechas * 100 / ausentes.size()));
    }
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

QString texto_resultado(const TResultadoVerificacion& r)
{
    if (r.cancelado)
        return QStringLiteral("Verificacion cancelada: no se cambio ninguna guia del manifiesto.");
    QString texto = QStringLiteral("Verificacion terminada: %1, %2, %3 y %4.")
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
