// The start form and the database schema (tablas.h): the base tables of a new
// office, the numbered schema steps and the creation of the global objects.

#include "tablas.h"

#include "DBobj.h"
#include "MotorSqlite.h"
#include "datos_referencia.h"
#include "Funciones_Generales.h"
#include "QndQuery.h"
#include "cou_configuracion.h"
#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_listas.h"
#include "x509cert.h"
#include "Cou_Log_Respuestas.h"
#include "UtilSoapDNA.h"
#include "cou_conocimiento.h"
#include "cou_conoc_listas.h"
#include "obj_Paises.h"
#include "obj_Bultos.h"
#include "obj_Uc.h"
#include "ob_tuExportas.h"
#include "obj_Monedas.h"
#include "ob_tipocambio.h"
#include "cou_tipo_cambio.h"
#include "cou_tipo_envio.h"
#include "Obj_MapiMail.h"
#include "abridores_app.h"
#include "FrmEnProceso.h"
#include "ds_envio.h"
#include "cg_lugares.h"
#include "cg_operaciones.h"
#include "cou_cliente.h"
#include "cou_adeudos.h"
#include "cou_errores.h"
#include "cou_reglas.h"
#include "cou_manifiesto.h"
#include "cou_numeracion.h"
#include "cou_operaciones.h"
#include "cou_tipos_pagos.h"
#include "cou_transportistas.h"
#include "cou_vistas.h"
#include "ob_aduanas.h"
#include "ob_certif_dna.h"
#include "ob_dex.h"
#include "ob_errores_dna.h"
#include "ob_recintos.h"
#include "ob_sustpeli.h"
#include "ob_tamcont.h"
#include "ob_tipodoc.h"
#include "ob_tipodocdna.h"
#include "ob_tipos_mercaderia.h"
#include "ob_tipotransp.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>
#include <QSet>
#include <QtEndian>
#include <optional>
#include <vector>

namespace korvanda {

namespace g {
QDateTime hora_ds;
}

namespace {

// ---------------------------------------------------------------- running statements

QString una_linea(const QStringList& lineas)
{
    return lineas.join(QLatin1Char(' '));
}

// One statement on its own: a failure is logged with its SQL and skipped, so
// a step can run on a database where part of it is already in place.
bool corro(TQndQuery* q, const QStringList& lineas)
{
    q->Close();
    q->SQL = lineas;
    try {
        q->ExecSQL();
        return true;
    } catch (const EDatabaseError& e) {
        qWarning("Sentencia omitida: %s -- %s", qUtf8Printable(una_linea(lineas)), qUtf8Printable(e.Message));
        return false;
    }
}

bool corro(TQndQuery* q, const QString& sentencia)
{
    return corro(q, QStringList{sentencia});
}


bool existe_tabla(TQndQuery* q, const QString& tabla)
{
    return pruebo_consulta(*q, {QStringLiteral("select * from ") + tabla + QStringLiteral(" where 1=0")});
}

// True when the database holds tables but none of the program's (another
// program's database: the program creates nothing in it).
bool es_base_ajena(TQndQuery* q)
{
    if (existe_tabla(q, QStringLiteral("CONFIG01")) || existe_tabla(q, QStringLiteral("CONOCIMIENTOS")))
        return false;
    const QString cuenta = q->Driver == QLatin1String("POSTGRESQL")
        ? QStringLiteral("select count(*) as n from information_schema.tables where table_schema = current_schema()")
        : q->Driver == QLatin1String("SQLITE")
        ? QStringLiteral("select count(*) as n from sqlite_master where type = 'table' and name not like 'sqlite_%'")
        : QString();
    if (cuenta.isEmpty())
        return false;
    try {
        const bool hay = abro_consulta(*q, {cuenta}) && q->FieldByName(QStringLiteral("n")).AsInteger() > 0;
        q->Close();
        return hay;
    } catch (const EDatabaseError&) {
        q->Close();
        return false;
    }
}

// ---------------------------------------------------------------- countries

struct PaisIso {
    int numero;
    QString alfa2;
    QString nombre;
};

const char* const archivo_paises_iso = "/usr/share/iso-codes/json/iso_3166-1.json";
const char* const archivo_nombres_es = "/usr/share/locale/es/LC_MESSAGES/iso_3166-1.mo";

// The translations of a gettext catalogue (.mo), keyed by the original text.
QHash<QByteArray, QString> leo_catalogo_mo(const QString& archivo)
{
    QHash<QByteArray, QString> r;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QByteArray d = f.readAll();
    if (d.size() < 20)
        return r;
    const auto* p = reinterpret_cast<const uchar*>(d.constData());
    const quint32 magia = qFromLittleEndian<quint32>(p);
    const bool little = magia == 0x950412deU;
    if (!little && magia != 0xde120495U)
        return r;
    auto u32 = [&](qsizetype pos) -> quint32 {
        if (pos < 0 || pos + 4 > d.size())
            return 0;
        return little ? qFromLittleEndian<quint32>(p + pos) : qFromBigEndian<quint32>(p + pos);
    };
    const quint32 n = u32(8), originales = u32(12), traducciones = u32(16);
    for (quint32 i = 0; i < n; ++i) {
        const quint32 lo = u32(originales + 8 * i), po = u32(originales + 8 * i + 4);
        const quint32 lt = u32(traducciones + 8 * i), pt = u32(traducciones + 8 * i + 4);
        if (qsizetype(po) + lo > d.size() || qsizetype(pt) + lt > d.size() || lo == 0)
            continue;
        r.insert(d.mid(po, lo), QString::fromUtf8(d.mid(pt, lt)));
    }
    return r;
}

// The countries of ISO 3166-1 with their Spanish names in upper case, from
// Debian's iso-codes; a handful of countries when that package is missing.
const std::vector<PaisIso>& paises_iso()
{
    static const std::vector<PaisIso> lista = [] {
        std::vector<PaisIso> r;
        QFile f(QString::fromLatin1(archivo_paises_iso));
        if (f.open(QIODevice::ReadOnly)) {
            const QHash<QByteArray, QString> es = leo_catalogo_mo(QString::fromLatin1(archivo_nombres_es));
            auto traduzco = [&](const QString& ingles) {
                return es.value(ingles.toUtf8(), ingles);
            };
            const QJsonArray paises = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("3166-1")).toArray();
            for (const QJsonValue& v : paises) {
                const QJsonObject o = v.toObject();
                QString nombre = traduzco(o.value(QStringLiteral("name")).toString());
                // the short form ("Bolivia") when Spanish has one
                const QString comun = o.value(QStringLiteral("common_name")).toString();
                if (!comun.isEmpty() && es.contains(comun.toUtf8()))
                    nombre = traduzco(comun);
                const int numero = o.value(QStringLiteral("numeric")).toString().toInt();
                const QString alfa2 = o.value(QStringLiteral("alpha_2")).toString();
                if (numero > 0 && alfa2.size() == 2)
                    r.push_back({numero, alfa2, nombre.toUpper()});
            }
        }
        if (r.empty()) {
            qWarning("Sin la lista de paises de iso-codes (%s): solo se cargan algunos paises", archivo_paises_iso);
            r = {{32, QStringLiteral("AR"), QStringLiteral("ARGENTINA")},
                 {76, QStringLiteral("BR"), QStringLiteral("BRASIL")},
                 {156, QStringLiteral("CN"), QStringLiteral("CHINA")},
                 {600, QStringLiteral("PY"), QStringLiteral("PARAGUAY")},
                 {724, QStringLiteral("ES"), QStringLiteral("ESPAÑA")},
                 {840, QStringLiteral("US"), QStringLiteral("ESTADOS UNIDOS")},
                 {858, QStringLiteral("UY"), QStringLiteral("URUGUAY")}};
        }
        return r;
    }();
    return lista;
}

struct Lugar {
    const char* pais;
    const char* lugar;
    const char* nombre;
};

// The ports that the program itself names (the office's defaults, the customs
// offices' ports and the fixed routes of its imports).
const Lugar lugares_base[] = {
    {"UY", "MVD", "MONTEVIDEO"},
    {"UY", "NVP", "NUEVA PALMIRA"},
    {"US", "MIA", "MIAMI"},
    {"AR", "EZE", "EZEIZA"},
};

// ---------------------------------------------------------------- base tables

struct TablaBase {
    QString nombre;
    QStringList columnas;
    QStringList indices;
};

// The tables of version 13 that no class creates. Widths are those the
// program writes (the windows' limits, the cuts of the records); flags are
// integers; keys numbered by maximum plus one carry a unique index.
std::vector<TablaBase> tablas_base(const QString& real)
{
    const QString vc = QStringLiteral(" varchar(%1)");
    auto t = [&](int n) { return vc.arg(n); };
    const QString i = QStringLiteral(" integer");
    const QString r = QLatin1Char(' ') + real;
    return {
        {QStringLiteral("CONFIG01"), {QStringLiteral("ult_act") + i, QStringLiteral("CONT_ASO") + i, QStringLiteral("ULT_ONLINE") + i}, {}},
        {QStringLiteral("CONFIGURACION"),
         {QStringLiteral("lugar") + t(100), QStringLiteral("garante") + t(100), QStringLiteral("declarante") + t(100),
          QStringLiteral("prefijo") + t(100), QStringLiteral("agrega_prefijo") + i, QStringLiteral("quitar_espacios") + i},
         {}},
        {QStringLiteral("VALIDACIONES"), {QStringLiteral("campo") + t(50), QStringLiteral("validar") + i}, {}},
        {QStringLiteral("MANIFIESTOS"),
         {QStringLiteral("id") + i, QStringLiteral("tipo_transporte") + i, QStringLiteral("tipo_manif") + i,
          QStringLiteral("numero_manif") + t(50), QStringLiteral("recinto") + t(20), QStringLiteral("fecha") + t(8),
          QStringLiteral("transportista") + t(50), QStringLiteral("partida") + t(10), QStringLiteral("destino") + t(10),
          QStringLiteral("observacion") + t(250), QStringLiteral("numerado") + i, QStringLiteral("estado") + i,
          QStringLiteral("operacion") + t(1), QStringLiteral("archivado") + i},
         {QStringLiteral("create unique index MANIFIESTOSPX on MANIFIESTOS (id)"),
          QStringLiteral("create index MANIFIESTOSX01 on MANIFIESTOS (tipo_manif, fecha)")}},
        {QStringLiteral("MANIFIESTOSDECLARADOS"),
         {QStringLiteral("numero") + t(50), QStringLiteral("partida") + t(10), QStringLiteral("destino") + t(10),
          QStringLiteral("tipo") + i},
         {}},
        // the columns the numbered steps add (padre, monedaflete ... observacion)
        // are not part of version 13
        {QStringLiteral("CONOCIMIENTOS"),
         {QStringLiteral("id") + i, QStringLiteral("manifiesto") + i, QStringLiteral("numero") + t(50),
          QStringLiteral("NombreCons") + t(250), QStringLiteral("CodDocCons") + i, QStringLiteral("NumeroCons") + t(50),
          QStringLiteral("DireccionConsig") + t(250), QStringLiteral("TelefonoCons") + t(50),
          QStringLiteral("Numerado") + i, QStringLiteral("estado") + i, QStringLiteral("NumeroDNA") + i,
          QStringLiteral("Pais") + i, QStringLiteral("embarque") + t(10), QStringLiteral("descarga") + t(10),
          QStringLiteral("master") + t(50), QStringLiteral("operacion") + t(10), QStringLiteral("tipo_registro") + t(1),
          QStringLiteral("NombreRemitente") + t(250), QStringLiteral("DirRemitente") + t(250),
          QStringLiteral("TelRemitente") + t(50), QStringLiteral("opera") + i, QStringLiteral("PesoBruto") + r,
          QStringLiteral("TipoBulto") + t(10), QStringLiteral("Bultos") + r, QStringLiteral("Descripcion") + t(250),
          QStringLiteral("TipoEnvio") + i, QStringLiteral("MonedaFOB") + i, QStringLiteral("ValorFOB") + r,
          QStringLiteral("sust_peli") + t(10), QStringLiteral("dnamaster") + i},
         // the name the waybill class gives its own key index, so both agree
         {QStringLiteral("create unique index CONOCIMIENTOSX01 on CONOCIMIENTOS (id)"),
          QStringLiteral("create index CONOCIMIENTOSX02 on CONOCIMIENTOS (manifiesto, numero)")}},
        {QStringLiteral("PARTIDAS_ARANC"),
         {QStringLiteral("idConoc") + i, QStringLiteral("Orden") + i, QStringLiteral("partida") + t(20),
          QStringLiteral("origen") + i, QStringLiteral("operacion") + t(1), QStringLiteral("numerado") + i,
          QStringLiteral("estado") + i},
         {QStringLiteral("create index PARTIDAS_ARANCX01 on PARTIDAS_ARANC (idConoc)")}},
        {QStringLiteral("CLIENTES"),
         {QStringLiteral("codigo") + i, QStringLiteral("nombre") + t(250), QStringLiteral("direccion") + t(250),
          QStringLiteral("numero") + t(50), QStringLiteral("tipodoc") + i, QStringLiteral("telefono") + t(50)},
         {QStringLiteral("create unique index CLIENTESPX on CLIENTES (codigo)")}},
        {QStringLiteral("TIPO_ENVIOS"),
         {QStringLiteral("codigo") + i, QStringLiteral("tipo") + i, QStringLiteral("texto") + t(100),
          QStringLiteral("codigoDNA") + t(1), QStringLiteral("minimo") + r, QStringLiteral("maximo") + r},
         {QStringLiteral("create unique index TIPO_ENVIOSPX on TIPO_ENVIOS (codigo)")}},
        {QStringLiteral("ERRORES"),
         {QStringLiteral("id") + i, QStringLiteral("tipo") + t(1), QStringLiteral("error") + i,
          QStringLiteral("texto") + t(1000), QStringLiteral("mensaje") + i},
         {QStringLiteral("create index ERRORESX01 on ERRORES (id, tipo)")}},
        {QStringLiteral("NUMERACION"), {QStringLiteral("numero") + i, QStringLiteral("fecha") + t(20)},
         {QStringLiteral("create unique index NUMERACIONPX on NUMERACION (numero)")}},
        {QStringLiteral("DUA00047"),
         {QStringLiteral("codigo") + i, QStringLiteral("nombre") + t(1000), QStringLiteral("tranca") + t(1)},
         {QStringLiteral("create unique index DUA00047PX on DUA00047 (codigo)")}},
        {QStringLiteral("D0000008"),
         {QStringLiteral("fecha timestamp"), QStringLiteral("moneda") + t(240), QStringLiteral("valor") + r},
         {QStringLiteral("create unique index D0000008PX on D0000008 (fecha, moneda)")}},
        {QStringLiteral("PESO"), {QStringLiteral("Cod") + t(3), QStringLiteral("coef") + r},
         {QStringLiteral("create unique index PESOPX on PESO (Cod)")}},
        {QStringLiteral("LUGARES"),
         {QStringLiteral("pais") + t(2), QStringLiteral("lugar") + t(3), QStringLiteral("nombre") + t(100),
          QStringLiteral("CodPais") + i},
         {QStringLiteral("create unique index LUGARESPX on LUGARES (pais, lugar)")}},
        // no key: a place keeps its self-reference and at most one other
        {QStringLiteral("REF_LUGAR"),
         {QStringLiteral("codigo") + t(6), QStringLiteral("lugar") + t(6), QStringLiteral("nombre") + t(100)}, {}},
        {QStringLiteral("OPER"), {QStringLiteral("codigo") + t(10), QStringLiteral("nombre") + t(100)},
         {QStringLiteral("create unique index OPERPX on OPER (codigo)")}},
        {QStringLiteral("TIPO_DOC_EMP"),
         {QStringLiteral("codigo") + i, QStringLiteral("nombre") + t(100), QStringLiteral("codigo_dgi") + t(10)},
         {QStringLiteral("create unique index TIPO_DOC_EMPPX on TIPO_DOC_EMP (codigo)")}},
        {QStringLiteral("DOCDNA"), {QStringLiteral("codigo") + i, QStringLiteral("nombre") + t(100)},
         {QStringLiteral("create unique index DOCDNAPX on DOCDNA (codigo)")}},
        {QStringLiteral("TIPO_DOC"), {QStringLiteral("codigo") + i, QStringLiteral("nombre") + t(100)},
         {QStringLiteral("create unique index TIPO_DOCPX on TIPO_DOC (codigo)")}},
        {QStringLiteral("TAMANOS"), {QStringLiteral("codigo") + t(10), QStringLiteral("nombre") + t(100)},
         {QStringLiteral("create unique index TAMANOSPX on TAMANOS (codigo)")}},
        {QStringLiteral("SUST_PELI"), {QStringLiteral("codigo") + t(10), QStringLiteral("nombre") + t(100)},
         {QStringLiteral("create unique index SUST_PELIPX on SUST_PELI (codigo)")}},
        {QStringLiteral("COUOPERACIONES"), {QStringLiteral("codigo") + t(10), QStringLiteral("nombre") + t(100)},
         {QStringLiteral("create unique index COUOPERACIONESPX on COUOPERACIONES (codigo)")}},
        {QStringLiteral("VISTASCONOC"),
         {QStringLiteral("id") + i, QStringLiteral("nombre") + t(100), QStringLiteral("campo") + t(50),
          QStringLiteral("posicion") + i, QStringLiteral("visible") + i, QStringLiteral("tipo") + t(3),
          QStringLiteral("decimales") + i, QStringLiteral("ancho") + i},
         {QStringLiteral("create unique index VISTASCONOCPX on VISTASCONOC (id)")}},
        // codigo_pais comes with step 26
        {QStringLiteral("PAISES"), {QStringLiteral("codigo") + i, QStringLiteral("nombre") + t(100)},
         {QStringLiteral("create unique index PAISESPX on PAISES (codigo)")}},
        // granel comes with step 24, uc with the package-type class
        {QStringLiteral("BULTOS"),
         {QStringLiteral("codigo") + t(10), QStringLiteral("Nombre") + t(100), QStringLiteral("cod_externo") + t(100)},
         {QStringLiteral("create unique index BULTOSPX on BULTOS (codigo)")}},
        {QStringLiteral("RECINTOS"),
         {QStringLiteral("codigo") + i, QStringLiteral("nombre") + t(100), QStringLiteral("aduana") + i,
          QStringLiteral("htoh") + t(1)},
         {QStringLiteral("create unique index RECINTOSPX on RECINTOS (codigo)")}},
        // carriers are found by name; two may share a tax number or a prefix
        {QStringLiteral("TRANSPORTISTAS"),
         {QStringLiteral("nombre") + t(100), QStringLiteral("ruc") + t(20), QStringLiteral("prefijo") + t(10)}, {}},
        // Desde and Hasta come with step 27
        {QStringLiteral("ADUANAS"), {QStringLiteral("codigo") + i, QStringLiteral("nombre") + t(100)},
         {QStringLiteral("create unique index ADUANASPX on ADUANAS (codigo)")}},
    };
}

// Rows of one table: its columns, and each row's values as an insert lists them.
struct FilasTabla {
    QString columnas;
    QStringList valores;
};

// The rows of the tables filled from the machine's country list (PAISES and
// LUGARES); none for any other table. In the `final` shape PAISES has its
// letters, which step 26 brought (completo_paises fills them after the rows
// of version 13).
FilasTabla filas_de_la_maquina(const QString& tabla, const TQndQuery& q, bool final = false)
{
    auto s = [&](const QString& x) { return q.StrQuoted(x); };
    FilasTabla r;
    if (tabla == QLatin1String("PAISES")) {
        r.columnas = final ? QStringLiteral("codigo,nombre,codigo_pais") : QStringLiteral("codigo,nombre");
        for (const PaisIso& p : paises_iso())
            r.valores << QString::number(p.numero) + QLatin1Char(',') + s(p.nombre) + (final ? QLatin1Char(',') + s(p.alfa2) : QString());
    } else if (tabla == QLatin1String("LUGARES")) {
        r.columnas = QStringLiteral("pais,lugar,nombre,CodPais");
        QHash<QString, int> numero;
        for (const PaisIso& p : paises_iso()) {
            numero.insert(p.alfa2, p.numero);
            r.valores << s(p.alfa2) + QLatin1Char(',') + s(QStringLiteral("000")) + QLatin1Char(',') + s(p.nombre) + QLatin1Char(',')
                             + QString::number(p.numero);
        }
        for (const Lugar& l : lugares_base)
            r.valores << s(QLatin1String(l.pais)) + QLatin1Char(',') + s(QLatin1String(l.lugar)) + QLatin1Char(',')
                             + s(QLatin1String(l.nombre)) + QLatin1Char(',') + QString::number(numero.value(QLatin1String(l.pais)));
    }
    return r;
}

// The reference rows of a table just created, as insert statements.
QStringList filas_base(const QString& tabla, const TQndQuery& q)
{
    auto s = [&](const QString& x) { return q.StrQuoted(x); };
    auto n = [](double v) { return QString::number(v, 'g', 15); };
    QStringList r;
    if (tabla == QLatin1String("CONFIG01")) {
        r << QStringLiteral("insert into CONFIG01 (ult_act,CONT_ASO,ULT_ONLINE) values (13,0,0)");
    } else if (tabla == QLatin1String("CONFIGURACION")) {
        // the one settings row, so that the steps give it their defaults
        r << QStringLiteral("insert into CONFIGURACION (lugar,garante,declarante,prefijo,agrega_prefijo,quitar_espacios) values (")
                + s({}) + QLatin1Char(',') + s({}) + QLatin1Char(',') + s({}) + QLatin1Char(',') + s({}) + QStringLiteral(",0,0)");
    } else if (tabla == QLatin1String("VALIDACIONES")) {
        // EMBARQUE and PAIS come with step 14
        for (const char* c : {"DESCARGA", "MASTER"})
            r << QStringLiteral("insert into VALIDACIONES (campo,validar) values (") + s(QLatin1String(c)) + QStringLiteral(",0)");
    } else if (tabla == QLatin1String("TIPO_ENVIOS")) {
        // The office's own types; 7, 9 to 12, the texts of 3 and 4 from
        // 2018 on and every validity period come with the steps.
        struct T {
            int codigo, tipo;
            const char *texto, *letra;
            double minimo, maximo;
        };
        const T tipos[] = {
            {1, 0, "DOCUMENTOS", "D", 0, 0},
            {2, 0, "ENVIOS HASTA U$S 50", "A", 0, 50},
            {3, 0, "ENVIOS ENTRE U$S 50 Y U$S 100", "C", 50.01, 100},
            {4, 0, "ENVIOS DE MAS DE U$S 100", "B", 100.01, 9999999},
            {5, 1, "DOCUMENTOS", "D", 0, 0},
            {6, 1, "ENVIOS HASTA U$S 1000", "E", 0, 1000},
            {8, 0, "ENVIOS CON FRANQUICIA", "G", 0, 200},
        };
        for (const T& e : tipos)
            r << QStringLiteral("insert into TIPO_ENVIOS (codigo,tipo,texto,codigoDNA,minimo,maximo) values (")
                    + QString::number(e.codigo) + QLatin1Char(',') + QString::number(e.tipo) + QLatin1Char(',')
                    + s(QString::fromUtf8(e.texto)) + QLatin1Char(',') + s(QLatin1String(e.letra)) + QLatin1Char(',')
                    + n(e.minimo) + QLatin1Char(',') + n(e.maximo) + QLatin1Char(')');
    } else if (tabla == QLatin1String("TIPO_DOC_EMP")) {
        // 2 the identity card and 4 the tax number (RUT), with the tax
        // office's codes of each; 0 the internal code of a party without one
        r << QStringLiteral("insert into TIPO_DOC_EMP (codigo,nombre,codigo_dgi) values (0,") + s(QStringLiteral("CODIGO INTERNO")) + QLatin1Char(',') + s(QStringLiteral("4")) + QLatin1Char(')')
          << QStringLiteral("insert into TIPO_DOC_EMP (codigo,nombre,codigo_dgi) values (2,") + s(QStringLiteral("CEDULA DE IDENTIDAD")) + QLatin1Char(',') + s(QStringLiteral("3")) + QLatin1Char(')')
          << QStringLiteral("insert into TIPO_DOC_EMP (codigo,nombre,codigo_dgi) values (4,") + s(QStringLiteral("RUT")) + QLatin1Char(',') + s(QStringLiteral("2")) + QLatin1Char(')');
    } else if (tabla == QLatin1String("OPER")) {
        const char* const op[][2] = {{"A", "ALTA"}, {"B", "BAJA"}, {"M", "MODIFICACION"}, {"P", "CAMBIO DE MASTER"}, {"E", "ENDOSO"}};
        for (const auto& o : op)
            r << QStringLiteral("insert into OPER (codigo,nombre) values (") + s(QLatin1String(o[0])) + QLatin1Char(',') + s(QLatin1String(o[1])) + QLatin1Char(')');
    } else if (tabla == QLatin1String("COUOPERACIONES")) {
        // the endorsement's operation code, which the answers know as "E"
        r << QStringLiteral("insert into COUOPERACIONES (codigo,nombre) values (") + s(QStringLiteral("E")) + QLatin1Char(',') + s(QStringLiteral("ENDOSO")) + QLatin1Char(')')
          << QStringLiteral("insert into COUOPERACIONES (codigo,nombre) values (") + s(QStringLiteral("P")) + QLatin1Char(',') + s(QStringLiteral("CAMBIO DE MASTER")) + QLatin1Char(')');
    } else if (tabla == QLatin1String("BULTOS")) {
        // a new waybill's package type
        r << QStringLiteral("insert into BULTOS (codigo,Nombre,cod_externo) values (") + s(QStringLiteral("PCS")) + QLatin1Char(',') + s(QStringLiteral("PIEZAS")) + QLatin1Char(',') + s(QStringLiteral("PCS")) + QLatin1Char(')');
    } else if (tabla == QLatin1String("ADUANAS")) {
        // the offices the program picks by code (Desde and Hasta come with step 27)
        const std::pair<int, const char*> ad[] = {{1, "MONTEVIDEO"}, {2, "AEROPUERTO INTERNACIONAL DE CARRASCO"}, {14, "NUEVA PALMIRA"}};
        for (const auto& [c, nom] : ad)
            r << QStringLiteral("insert into ADUANAS (codigo,nombre) values (") + QString::number(c) + QLatin1Char(',') + s(QLatin1String(nom)) + QLatin1Char(')');
    } else if (tabla == QLatin1String("VISTASCONOC")) {
        // The waybill list's columns: name, column of CONOCIMIENTOS, position
        // among the shown ones (0 hidden), type, decimals, width. Codes that the
        // list turns into names are of type INT.
        struct V {
            const char *nombre, *campo;
            int posicion;
            const char* tipo;
            int decimales, ancho;
        };
        const V vistas[] = {
            {"Guia", "numero", 1, "CHR", 0, 130},
            {"Master", "master", 2, "CHR", 0, 100},
            {"Consignatario", "NombreCons", 3, "CHR", 0, 200},
            {"Documento", "NumeroCons", 4, "CHR", 0, 90},
            {"Tipo de Envio", "TipoEnvio", 5, "INT", 0, 160},
            {"Bultos", "Bultos", 6, "FLO", 0, 60},
            {"Peso", "PesoBruto", 7, "FLO", 3, 80},
            {"Moneda", "MonedaFOB", 8, "INT", 0, 120},
            {"Valor FOB", "ValorFOB", 9, "FLO", 2, 90},
            {"Descripcion", "Descripcion", 10, "CHR", 0, 200},
            {"Nro. DNA", "NumeroDNA", 11, "INT", 0, 80},
            {"Operacion", "tipo_registro", 12, "CHR", 0, 70},
            {"Embarque", "embarque", 0, "CHR", 0, 70},
            {"Descarga", "descarga", 0, "CHR", 0, 70},
            {"Tipo Doc.", "CodDocCons", 0, "INT", 0, 120},
            {"Direccion", "DireccionConsig", 0, "CHR", 0, 200},
            {"Telefono", "TelefonoCons", 0, "CHR", 0, 90},
            {"Remitente", "NombreRemitente", 0, "CHR", 0, 200},
            {"Moneda Flete", "monedaflete", 0, "INT", 0, 120},
            {"Valor Flete", "ValorFlete", 0, "FLO", 2, 90},
            {"No Expresa", "noexpresa", 0, "INT", 0, 70},
            {"Obsequio", "obsequio", 0, "INT", 0, 70},
            {"Pago Confirmado", "pagoConfirmado", 0, "INT", 0, 90},
            {"Observacion", "observacion", 0, "CHR", 0, 200},
        };
        int id = 0;
        for (const V& v : vistas)
            r << QStringLiteral("insert into VISTASCONOC (id,nombre,campo,posicion,visible,tipo,decimales,ancho) values (")
                    + QString::number(++id) + QLatin1Char(',') + s(QLatin1String(v.nombre)) + QLatin1Char(',')
                    + s(QLatin1String(v.campo)) + QLatin1Char(',') + QString::number(v.posicion) + QLatin1Char(',')
                    + (v.posicion > 0 ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char(',')
                    + s(QLatin1String(v.tipo)) + QLatin1Char(',') + QString::number(v.decimales) + QLatin1Char(',')
                    + QString::number(v.ancho) + QLatin1Char(')');
    } else if (const FilasTabla f = filas_de_la_maquina(tabla, q); !f.valores.isEmpty()) {
        for (const QString& v : f.valores)
            r << QStringLiteral("insert into ") + tabla + QStringLiteral(" (") + f.columnas + QStringLiteral(") values (") + v
                    + QLatin1Char(')');
    } else if (tabla == QLatin1String("REF_LUGAR")) {
        // each known port as a reference of itself, so that the place lists offer it
        for (const Lugar& l : lugares_base) {
            const QString codigo = QLatin1String(l.pais) + QLatin1Char(' ') + QLatin1String(l.lugar);
            r << QStringLiteral("insert into REF_LUGAR (codigo,lugar,nombre) values (") + s(codigo) + QLatin1Char(',') + s(codigo)
                    + QLatin1Char(',') + s(QLatin1String(l.nombre)) + QLatin1Char(')');
        }
    }
    return r;
}

// Creates the missing base tables with their indexes and rows; answers the
// tables it created.
QSet<QString> creo_tablas_faltantes(DBConn* db)
{
    TQndQuery q(db);
    QSet<QString> creadas;
    std::vector<QStringList> filas;
    for (const TablaBase& t : tablas_base(q.DoubleDef())) {
        if (existe_tabla(&q, t.nombre))
            continue;
        if (!corro(&q, QStringLiteral("create table ") + t.nombre + QStringLiteral(" (") + t.columnas.join(QStringLiteral(", ")) + QLatin1Char(')')))
            continue;
        creadas.insert(t.nombre);
        for (const QString& indice : t.indices)
            corro(&q, indice);
        filas.push_back(filas_base(t.nombre, q));
    }
    // The rows go in one transaction: a new office's catalogues in one
    // commit instead of hundreds.
    TTransaccion tr(db);
    for (const QStringList& tabla : filas)
        for (const QString& fila : tabla)
            corro(&q, fila);
    tr.commit();
    return creadas;
}

// The country letters of PAISES, which came with step 26 after the rows.
void completo_paises(DBConn* db)
{
    TQndQuery q(db);
    TTransaccion tr(db);
    for (const PaisIso& p : paises_iso())
        corro(&q, {QStringLiteral("update PAISES set codigo_pais=") + q.StrQuoted(p.alfa2),
                   QStringLiteral("where codigo=") + QString::number(p.numero)});
    tr.commit();
}

// ---------------------------------------------------------------- steps

// The weight band of TIPO_ENVIOS belongs to the shipment-type class, which
// adds it at its first construction. A new office runs every step before any
// class exists, so the steps that write shipment types add it first, exactly
// as that class would; the rows then carry a full band, and the inserts
// name their columns so that they hold whatever columns the table has.
void aseguro_pesos_tipo_envios(TQndQuery* q)
{
    if (pruebo_consulta(*q, {QStringLiteral("select minpeso from TIPO_ENVIOS"), QStringLiteral("where codigo=1")}))
        return;
    corro(q, QStringLiteral("alter table TIPO_ENVIOS add minpeso float"));
    corro(q, QStringLiteral("alter table TIPO_ENVIOS add maxpeso float"));
    corro(q, {QStringLiteral("update TIPO_ENVIOS set maxpeso=999999"), QStringLiteral("where 1=1")});
    corro(q, {QStringLiteral("update TIPO_ENVIOS set minpeso=0"), QStringLiteral("where 1=1")});
}

// The e-mail columns are added 200 wide while the waybill and the client
// windows and records keep 250 characters: widen them (a no-op on SQLite).
void amplio_correo(TQndQuery* q, const QString& tabla, const QString& columna)
{
    if (pruebo_consulta(*q, {QStringLiteral("select ") + columna + QStringLiteral(" from ") + tabla + QStringLiteral(" where 1=0")}))
        amplio_columna(tabla, columna, 250, q);
}

QString ins_tipo_envio(const QString& columnas, const QString& valores)
{
    return QStringLiteral("INSERT INTO TIPO_ENVIOS (") + columnas + QStringLiteral(") VALUES (") + valores + QLatin1Char(')');
}

// The steps write with a text as the database quotes it (s), statements run
// whole (run) and one statement over every row (todas); te7 names the first
// columns of the shipment types that several steps insert.
struct Pasos {
    TQndQuery* q;
    const QString te7 = QStringLiteral("codigo,tipo,texto,codigoDNA,minimo,maximo,aplica_cliente");
    QString s(const QString& x) const { return q->StrQuoted(x); }
    void run(const QStringList& l) const { corro(q, l); }
    void todas(const QString& sentencia) const { corro(q, {sentencia, QStringLiteral("where 1=1")}); }
    void del_14_al_23(int n) const;
    void del_24_al_37(int n) const;
    void desde_38(int n) const;
};

} // namespace

void corro_paso(int n, TQndQuery* q)
{
    const Pasos pasos{q};
    if (n <= 23)
        pasos.del_14_al_23(n);
    else if (n <= 37)
        pasos.del_24_al_37(n);
    else
        pasos.desde_38(n);
}

void Pasos::del_14_al_23(int n) const
{
    switch (n) {
    case 14:
        run({QStringLiteral("insert into validaciones (campo,validar) values(") + s(QStringLiteral("EMBARQUE")) + QStringLiteral(",0)")});
        run({QStringLiteral("insert into validaciones (campo,validar) values(") + s(QStringLiteral("PAIS")) + QStringLiteral(",0)")});
        run({QStringLiteral("ALTER TABLE CONFIGURACION ADD cliente_msg_imp INTEGER")});
        run({QStringLiteral("ALTER TABLE CONFIGURACION ADD cliente_msg_exp INTEGER")});
        run({QStringLiteral("ALTER TABLE CONFIGURACION ADD LUGAR_GUIA INTEGER")});
        run({QStringLiteral("ALTER TABLE TIPO_ENVIOS ADD aplica_cliente INTEGER")});
        run({QStringLiteral("CREATE TABLE SUSTITUCIONES (ORIGINAL VARCHAR(20), FINAL VARCHAR(20))")});
        run({QStringLiteral("INSERT INTO SUSTITUCIONES (ORIGINAL,FINAL) VALUES (") + s(QStringLiteral("&")) + QLatin1Char(',')
             + s(QStringLiteral("&amp;")) + QLatin1Char(')')});
        run({ins_tipo_envio(te7, QStringLiteral("7,1,") + s(QStringLiteral("ENVIOS DE MAS DE U$S 1000")) + QLatin1Char(',')
                                        + s(QStringLiteral("F")) + QStringLiteral(",1000.01,9999999,0"))});
        todas(QStringLiteral("UPDATE CONFIG01 SET CONT_ASO=0, ULT_ONLINE=0"));
        break;
    case 15:
        run({QStringLiteral("ALTER TABLE errores add tipo_err varchar(1)")});
        break;
    case 16:
        run({QStringLiteral("ALTER TABLE CONFIGURACION add sustituir_especiales integer")});
        todas(QStringLiteral("UPDATE CONFIGURACION SET sustituir_especiales=1"));
        run({QStringLiteral("ALTER TABLE CONFIGURACION add car_especiales varchar(1)")});
        todas(QStringLiteral("UPDATE CONFIGURACION SET car_especiales=") + s(QStringLiteral("-")));
        break;
    case 17:
        run({QStringLiteral("ALTER TABLE CONOCIMIENTOS add padre integer")});
        todas(QStringLiteral("UPDATE CONOCIMIENTOS SET padre=0"));
        break;
    case 18:
        // a failed widening shows the database's error and the step goes on
        amplio_columna(QStringLiteral("CONOCIMIENTOS"), QStringLiteral("NombreCons"), 250, q);
        amplio_columna(QStringLiteral("CONOCIMIENTOS"), QStringLiteral("descripcion"), 250, q);
        break;
    case 19:
        run({QStringLiteral("ALTER TABLE CONOCIMIENTOS add monedaflete integer")});
        run({QStringLiteral("ALTER TABLE CONOCIMIENTOS add valorflete float")});
        break;
    case 20:
        run({QStringLiteral("delete from CONOCIMIENTOS where manifiesto=0")});
        run({QStringLiteral("delete from CONOCIMIENTOS where manifiesto=-1")});
        break;
    case 21:
        run({QStringLiteral("alter table configuracion add tipo_envio_dna integer")});
        run({QStringLiteral("alter table configuracion add usar_firmador_externo integer")});
        run({QStringLiteral("alter table configuracion add Id_firmador_externo integer")});
        run({QStringLiteral("alter table configuracion add Addr_firmador_externo varchar(200)")});
        break;
    case 22:
        run({QStringLiteral("create table PENDIENTES (idtransaccion varchar(20), fecha varchar(8), hora varchar(8), manifiesto integer)")});
        run({QStringLiteral("alter table CONFIGURACION add salvar_resp integer")});
        break;
    case 23: {
        run({QStringLiteral("alter table CONOCIMIENTOS add noexpresa integer")});
        run({QStringLiteral("alter table CONOCIMIENTOS add mailconsig varchar(200)")});
        amplio_correo(q, QStringLiteral("CONOCIMIENTOS"), QStringLiteral("mailconsig"));
        run({QStringLiteral("alter table CONOCIMIENTOS add obsequio integer")});
        run({QStringLiteral("alter table CONOCIMIENTOS add pagoConfirmado integer")});
        run({QStringLiteral("alter table CLIENTES add mail varchar(200)")});
        amplio_correo(q, QStringLiteral("CLIENTES"), QStringLiteral("mail"));
        run({QStringLiteral("create table TIPOS_MERCADERIAS("), QStringLiteral("codigo varchar(4),"), QStringLiteral("fechaIni varchar(8),"),
             QStringLiteral("fechaFin varchar(8),"), QStringLiteral("descripcion varchar(100))")});
        run({QStringLiteral("create unique index TIPOS_MERCADERIASPX on TIPOS_MERCADERIAS (codigo)")});
        run({QStringLiteral("create table EMISORES_TARJETAS("), QStringLiteral("codigo varchar(4),"), QStringLiteral("fechaIni varchar(8),"),
             QStringLiteral("fechaFin varchar(8),"), QStringLiteral("descripcion varchar(100))")});
        run({QStringLiteral("create unique index EMISORES_TARJETASPX on EMISORES_TARJETAS (codigo)")});
        run({QStringLiteral("create table TIPOS_TARJETAS("), QStringLiteral("codigo varchar(1),"), QStringLiteral("descripcion varchar(100))")});
        run({QStringLiteral("create unique index TIPOS_TARJETASPX on TIPOS_TARJETAS (codigo)")});
        run({QStringLiteral("create table CONOC_MERCADERIAS("), QStringLiteral("idCono integer,"), QStringLiteral("orden integer,"),
             QStringLiteral("idMercaderia varchar(4),"), QStringLiteral("descripcion varchar(100),"), QStringLiteral("tipo_registro varchar(1),"),
             QStringLiteral("estado integer,"), QStringLiteral("numerado integer)")});
        run({QStringLiteral("create table CONOC_PAGOS("), QStringLiteral("idCono integer,"), QStringLiteral("orden integer,"),
             QStringLiteral("formaPago varchar(1),"), QStringLiteral("emisor varchar(4),"), QStringLiteral("tarjeta varchar(4),"),
             QStringLiteral("tipo_registro varchar(1),"), QStringLiteral("estado integer,"), QStringLiteral("numerado integer)")});
        aseguro_pesos_tipo_envios(q);
        const QString te9 = te7 + QStringLiteral(",minpeso,maxpeso");
        run({QStringLiteral("insert into TIPO_ENVIOS (") + te9 + QStringLiteral(") values("), QStringLiteral("9,"), QStringLiteral("0,"),
             s(QStringLiteral("ENCOMIENDAS NO EXPRESAS MENOS U$S 100")) + QLatin1Char(','), s(QStringLiteral("H")) + QLatin1Char(','),
             QStringLiteral("0,"), QStringLiteral("100,"), QStringLiteral("0,"), QStringLiteral("0,"), QStringLiteral("999999)")});
        run({QStringLiteral("insert into TIPO_ENVIOS (") + te9 + QStringLiteral(") values("), QStringLiteral("10,"), QStringLiteral("0,"),
             s(QStringLiteral("ENCOMIENDAS NO EXPRESAS SIN INFORMACIÓN")) + QLatin1Char(','), s(QStringLiteral("R")) + QLatin1Char(','),
             QStringLiteral("0,"), QStringLiteral("9999999,"), QStringLiteral("0,"), QStringLiteral("0,"), QStringLiteral("999999)")});
        break;
    }
    default:
        break;
    }
}

void Pasos::del_24_al_37(int n) const
{
    switch (n) {
    case 24:
        run({QStringLiteral("ALTER TABLE BULTOS add granel int")});
        break;
    case 25:
        run({QStringLiteral("ALTER TABLE CONFIGURACION add userdna varchar(100)")});
        run({QStringLiteral("ALTER TABLE CONFIGURACION add passdna varchar(100)")});
        break;
    case 26:
        run({QStringLiteral("ALTER TABLE PAISES add codigo_pais varchar(3)")});
        break;
    case 27:
        run({QStringLiteral("ALTER TABLE ADUANAS Add Desde VarChar(8);")});
        run({QStringLiteral("ALTER TABLE ADUANAS Add Hasta VarChar(8);")});
        todas(QStringLiteral("Update ADUANAS Set Desde='19990101'"));
        todas(QStringLiteral("Update ADUANAS Set Hasta='20401231'"));
        run({QStringLiteral("create table  CONOC_ASOC (idcono integer, orden integer, tipo_doc integer, num_doc varchar(20), cantidad ")
             + q->DoubleDef() + QStringLiteral(", aduana integer, ano integer, numerado integer, serie integer, estado integer, operacion varchar(1))")});
        run({QStringLiteral("create unique index CONOC_ASOCPX on CONOC_ASOC (idcono,orden)")});
        break;
    case 28:
        run({QStringLiteral("ALTER TABLE CONFIGURACION add cantEnvios int")});
        break;
    case 29:
        // A new database has no declarations' tables yet: their own upgrade
        // creates them later, with the column, and nothing is there to mend.
        if (!existe_tabla(q, QStringLiteral("DS000001")))
            break;
        run({QStringLiteral("alter table DS000001 add fechaIngresado varchar(8)")});
        // only the declarations without an entry date: the dates the
        // declarations' own upgrade wrote must stay
        run({QStringLiteral("update DS000001 set fechaIngresado = 0"), QStringLiteral("where fechaIngresado is null")});
        break;
    case 30:
        run({QStringLiteral("alter table CONOC_MERCADERIAS add moneda integer")});
        run({QStringLiteral("alter table CONOC_MERCADERIAS add uc integer")});
        run({QStringLiteral("alter table CONOC_MERCADERIAS add valor float")});
        run({QStringLiteral("alter table CONOC_MERCADERIAS add cantidad integer")});
        break;
    case 31:
        run({QStringLiteral("alter table CONOCIMIENTOS add MailAgente varchar(200)")});
        run({QStringLiteral("alter table CONOCIMIENTOS add TipoDocRemitente int")});
        run({QStringLiteral("alter table CONOCIMIENTOS add DocumentoRemitente varchar(50)")});
        break;
    case 32: {
        QStringList l;
        l << QStringLiteral("ALTER TABLE TIPO_ENVIOS ADD DESDE VARCHAR(8);") << QStringLiteral("ALTER TABLE TIPO_ENVIOS ADD HASTA VARCHAR(8);");
        const QString te11 = te7 + QStringLiteral(",minpeso,maxpeso,DESDE,HASTA");
        l << ins_tipo_envio(te11, QStringLiteral("11,1,") + s(QStringLiteral("EXPORTACION DEX")) + QLatin1Char(',') + s(QStringLiteral("I"))
                                         + QStringLiteral(",0,200,0,0,20,") + s(QStringLiteral("20180424")) + QLatin1Char(',')
                                         + s(QStringLiteral("20400101")))
                   + QLatin1Char(';');
        l << ins_tipo_envio(te11, QStringLiteral("12,1,") + s(QStringLiteral("EXPORTACION NO DEX")) + QLatin1Char(',') + s(QStringLiteral("F"))
                                         + QStringLiteral(",0,99999999,0,0,0,") + s(QStringLiteral("20180424")) + QLatin1Char(',')
                                         + s(QStringLiteral("20400101")))
                   + QLatin1Char(';');
        l << QStringLiteral("UPDATE TIPO_ENVIOS SET TEXTO=") + s(QStringLiteral("ENVIOS ENTRE U$S 50 Y U$S 200")) + QStringLiteral(", MAXIMO=200 WHERE CODIGO=3;");
        l << QStringLiteral("UPDATE TIPO_ENVIOS SET TEXTO=") + s(QStringLiteral("ENVIOS DE MAS DE U$S 200")) + QStringLiteral(", MINIMO=200.01 WHERE CODIGO=4;");
        for (int c = 1; c <= 10; ++c)
            l << QStringLiteral("UPDATE TIPO_ENVIOS SET DESDE=") + s(QStringLiteral("20000101")) + QStringLiteral(", HASTA=")
                    + s(c == 6 || c == 7 ? QStringLiteral("20180423") : QStringLiteral("20400101")) + QStringLiteral(" WHERE CODIGO=")
                    + QString::number(c) + QLatin1Char(';');
        for (qsizetype k = 0; k < l.size(); ++k) {
            if (k == 2)
                aseguro_pesos_tipo_envios(q);
            run({l.at(k)});
        }
        break;
    }
    case 33:
        run({QStringLiteral("alter table CLIENTES add fechaNacimiento varchar(8)")});
        run({QStringLiteral("alter table CLIENTES add validoCedula int")});
        run({QStringLiteral("alter table CONOCIMIENTOS add fechaNacimientoCons varchar(8)")});
        break;
    case 34:
        run({QStringLiteral("alter table CONOCIMIENTOS add validoFecha int")});
        todas(QStringLiteral("update CONOCIMIENTOS set validoFecha = 0"));
        run({QStringLiteral("create index CONOCIMIENTOSPX on CONOCIMIENTOS (CodDocCons, NumeroCons, NombreCons, fechaNacimientoCons)")});
        break;
    case 35:
        run({QStringLiteral("alter table CONOCIMIENTOS add cantEncomiendas integer")});
        run({QStringLiteral("update CONOCIMIENTOS set cantEncomiendas = 0"), QStringLiteral("where 1=1")});
        break;
    case 36:
        run({QStringLiteral("create table tuExportasCabezal("), QStringLiteral("id integer, "), QStringLiteral("fecha varchar(8), "),
             QStringLiteral("dua integer, "), QStringLiteral("ano integer, "), QStringLiteral("aduana integer,"), QStringLiteral("estado integer, "),
             QStringLiteral("respuesta varchar(200))")});
        // its ids are reserved by inserting the next one, which only a unique
        // key makes safe against a second office taking the same id
        run({QStringLiteral("create unique index tuExportasCabezalPX on tuExportasCabezal (id)")});
        run({QStringLiteral("create table tuExportasLineas("), QStringLiteral("idCabezal integer, "), QStringLiteral("trac varchar(100),"),
             QStringLiteral("partida integer) ")});
        break;
    case 37:
        run({QStringLiteral("create table CONOC_IMAGENES("), QStringLiteral("idCono integer, "), QStringLiteral("secuencial integer, "),
             QStringLiteral("numero integer, "), QStringLiteral("tipo_registro varchar(1),"), QStringLiteral("estado integer,"),
             QStringLiteral("numerado integer)")});
        run({QStringLiteral("create table CONOC_VUCE("), QStringLiteral("idCono integer, "), QStringLiteral("codigo varchar(4), "),
             QStringLiteral("numero varchar(50), "), QStringLiteral("linea integer,"), QStringLiteral("cantidad float,"), QStringLiteral("valor float,"),
             QStringLiteral("peso float,"), QStringLiteral("tipo_registro varchar(1),"), QStringLiteral("estado integer,"),
             QStringLiteral("numerado integer)")});
        break;
    default:
        break;
    }
}

void Pasos::desde_38(int n) const
{
    switch (n) {
    case 38:
        run({QStringLiteral("ALTER TABLE CONFIGURACION ADD velmora INTEGER")});
        break;
    case 39:
        run({QStringLiteral("ALTER TABLE CONFIGURACION ADD dirExpoExcel VARCHAR(200)")});
        break;
    case 40:
        run({QStringLiteral("ALTER TABLE CONOCIMIENTOS ADD observacion VARCHAR(200)")});
        break;
    case 41:
        // the clients' names as searched (accents and case folded), kept by
        // the client's save; filled here for the clients already stored
        run({QStringLiteral("alter table CLIENTES add nombre_busqueda varchar(250)")});
        run({QStringLiteral("create index CLIENTESX01 on CLIENTES (nombre_busqueda)")});
        try {
            completo_nombres_busqueda(q->Database);
        } catch (const EDatabaseError& e) {
            qWarning("Nombres de busqueda de CLIENTES no completados: %s", qUtf8Printable(e.Message));
        }
        break;
    case 42:
        // a waybill's goods, payments, images and permits are read, and
        // deleted before each save, by its id: without these every load and
        // every save went over the rows of all the office's waybills
        run({QStringLiteral("create index CONOC_MERCADERIASX01 on CONOC_MERCADERIAS (idCono, orden)")});
        run({QStringLiteral("create index CONOC_PAGOSX01 on CONOC_PAGOS (idCono, orden)")});
        run({QStringLiteral("create index CONOC_IMAGENESX01 on CONOC_IMAGENES (idCono, secuencial)")});
        run({QStringLiteral("create index CONOC_VUCEX01 on CONOC_VUCE (idCono)")});
        // the waybills of a manifest in a state (those to send) are picked
        // by this index alone, in the order of their id, without reading
        // each waybill to see its state
        run({QStringLiteral("create index CONOCIMIENTOSX03 on CONOCIMIENTOS (manifiesto, estado, id)")});
        // a manifest's masters, asked at every click on it, from the index alone
        run({QStringLiteral("create index CONOCIMIENTOSX04 on CONOCIMIENTOS (manifiesto, master)")});
        break;
    case 43:
        // the customs numbers not yet stored in their documents (waybill,
        // export declaration, association), one row per document
        run({QStringLiteral("create table ADEUDOS_DNA (tipo varchar(1), documento integer, orden integer, "
                            "idtransaccion varchar(20), numero varchar(30), referencia varchar(50), fecha varchar(8), "
                            "hora varchar(8))")});
        run({QStringLiteral("create index ADEUDOS_DNAX01 on ADEUDOS_DNA (tipo, documento, orden)")});
        run({QStringLiteral("create index ADEUDOS_DNAX02 on ADEUDOS_DNA (idtransaccion)")});
        break;
    case 44:
        // what left the owed numbers without being stored in its document
        // (released by the user, not numbered by customs, a repeated row),
        // with why and by whom
        run({QStringLiteral("create table ADEUDOS_DNA_LIBERADOS (tipo varchar(1), documento integer, orden integer, "
                            "idtransaccion varchar(20), numero varchar(30), referencia varchar(50), fecha varchar(8), "
                            "hora varchar(8), liberado varchar(17), motivo varchar(250), usuario varchar(100))")});
        // one row per document: a message claims its documents by inserting it
        try {
            unifico_adeudos(*q);
        } catch (const EDatabaseError& e) {
            qWarning("Numeros DNA pendientes repetidos no unificados: %s", qUtf8Printable(e.Message));
        }
        run({QStringLiteral("drop index ADEUDOS_DNAX01")});
        run({QStringLiteral("create unique index ADEUDOS_DNAX01 on ADEUDOS_DNA (tipo, documento, orden)")});
        // the rules that keep an owed or numbered document whole
        try {
            aseguro_reglas_adeudos(*q);
        } catch (const EDatabaseError& e) {
            qWarning("Reglas de los numeros DNA no creadas: %s", qUtf8Printable(e.Message));
        }
        break;
    case 45:
        // every answer of customs as it came, committed before any document
        // is touched: what a kill or a lost server left unapplied is finished
        // from it, and once applied it stays as the trace
        run({QStringLiteral("create table RESPUESTAS_DNA (idtransaccion varchar(20), tipo varchar(1), fecha varchar(8), "
                            "hora varchar(12), respuesta text, aplicada varchar(17))")});
        run({QStringLiteral("create index RESPUESTAS_DNAX01 on RESPUESTAS_DNA (idtransaccion)")});
        run({QStringLiteral("create index RESPUESTAS_DNAX02 on RESPUESTAS_DNA (aplicada)")});
        break;
    default:
        break;
    }
}

void grabo_version(TQndQuery* q, int n)
{
    q->Close();
    q->SQL = QStringList{QStringLiteral("update CONFIG01 set ult_act=") + QString::number(n), QStringLiteral("where 1=1")};
    q->ExecSQL();
}

void creo_tablas_base(DBConn* db)
{
    creo_tablas_faltantes(db);
}

QByteArray guion_base_nueva()
{
    // compiled in uncompressed: its bytes are read where they lie
    const QResource r(QStringLiteral(":/esquema/base_nueva.sql"));
    if (!r.isValid())
        return {};
    if (r.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
    return r.uncompressedData();
}

QStringList tablas_con_filas_de_la_maquina()
{
    return {QStringLiteral("PAISES"), QStringLiteral("LUGARES")};
}

namespace {

// A new office's SQLite database from the script of its final shape, then
// the rows of the machine's country list as the base tables and step 26 give
// them. False, and nothing done, where there is no script or no SQLite.
bool creo_base_de_guion(DBConn* db)
{
    MotorSqlite* motor = db->sqlite();
    if (!motor)
        return false;
    const QByteArray guion = guion_base_nueva();
    if (guion.isEmpty())
        return false;
    motor->ejecuto(QString::fromUtf8(guion));
    // Each table's rows in one insert. A refused one leaves nothing behind
    // (SQLite undoes a failed statement whole) and they go again one by one,
    // as the base tables give them, so that only the bad row is missing.
    TQndQuery q(db);
    for (const QString& tabla : tablas_con_filas_de_la_maquina()) {
        const FilasTabla f = filas_de_la_maquina(tabla, q, true);
        const QString insercion = QStringLiteral("insert into ") + tabla + QStringLiteral(" (") + f.columnas + QStringLiteral(") values (");
        if (f.valores.isEmpty() || corro(&q, insercion + f.valores.join(QStringLiteral("),(")) + QLatin1Char(')')))
            continue;
        for (const QString& v : f.valores)
            corro(&q, insercion + v + QLatin1Char(')'));
    }
    return true;
}

} // namespace

void preparo_base_nueva(DBConn* db)
{
    // A new office's schema is a few hundred statements; one transaction
    // makes them one commit (one wait for the disk) instead of one each.
    // Nothing is stored in the database yet, so a failure leaves it empty.
    std::optional<TTransaccion> nueva;
    {
        TQndQuery probe(db);
        if (!existe_tabla(&probe, QStringLiteral("CONFIG01")))
            nueva.emplace(db);
    }
    const QSet<QString> creadas = creo_tablas_faltantes(db);
    TQndQuery q(db);
    q.SQL = QStringList{QStringLiteral("select * from CONFIG01")};
    q.Open();
    int v = version_base;
    if (q.Eof()) {
        q.Close();
        q.SQL = QStringList{QStringLiteral("insert into CONFIG01 (ult_act,CONT_ASO,ULT_ONLINE) values (13,0,0)")};
        q.ExecSQL();
    } else {
        v = std::max(q.FieldByName(QStringLiteral("ult_act")).AsInteger(), version_base);
        q.Close();
    }
    for (int n = v + 1; n <= version_ultima; ++n) {
        corro_paso(n, &q);
        grabo_version(&q, n);
    }
    if (creadas.contains(QStringLiteral("PAISES")))
        completo_paises(db);
    // a new office sends by web services, the one route this program has;
    // an office's settings row of before keeps its choice
    if (creadas.contains(QStringLiteral("CONFIGURACION")))
        corro(&q, {QStringLiteral("update CONFIGURACION set tipo_envio_dna=1"), QStringLiteral("where 1=1")});
    q.Close();
    if (nueva)
        nueva->commit();
}

QString doy_alias(const QStringList& parametros)
{
    QString alias = QStringLiteral("DBKORVANDA");
    for (const QString& p : parametros) {
        const QString m = p.toUpper();
        if (doy_campo(m, 1, QLatin1Char('='), true) == QLatin1String("/ALIAS"))
            alias = doy_campo(m, 2, QLatin1Char('='), true);
    }
    return alias;
}

// ---------------------------------------------------------------- Tt

Tt::Tt(const QStringList& parametros) : parametros_(parametros) {}

Tt::~Tt()
{
    // statements go before their connection
    Cons_Act.reset();
    if (g::base_datos == conexion_.get())
        g::base_datos = nullptr;
}

int Tt::FormCreate()
{
    paso_aplicado_ = 0;
    base_nueva_ = false;
    terminacion_pedida_ = false;
    alias_ = doy_alias(parametros_);

    conexion_ = std::make_unique<DBConn>();
    g::base_datos = conexion_.get();
    TDBParameters& p = g::parametros_bd;
    p = TDBParameters{};
    p.Alias = alias_;
    p.Username = QStringLiteral("sysdba");
    p.Password = QStringLiteral("plumbtide");
    p.UniDirectional = true;
    const QString motor = doy_motor_bd();
    if (motor == QLatin1String("BDE") || motor == QLatin1String("FDC"))
        p.Tipo = TDBAccess::BDFireDac;
    else if (motor == QLatin1String("SQL"))
        p.Tipo = TDBAccess::BDSqlConn;
    else
        p.Tipo = TDBAccess::BDAdo;

    // "/ALIAS" without "=" leaves no alias: nothing to ask the driver for
    if (alias_.isEmpty() || !conexion_->Connect(p, QString())) {
        mensaje_error(QStringLiteral("No se Conecto a base de datos - Alias: ") + alias_);
        return 1;
    }

    Cons_Act = std::make_unique<TQndQuery>(conexion_.get());
    // A database that holds tables but none of the program's is another
    // program's: nothing is created in it.
    if (es_base_ajena(Cons_Act.get())) {
        Cons_Act->Close();
        mensaje_error(QStringLiteral("No se Conecto a base de datos - Alias: ") + alias_
                      + QStringLiteral("\nLa base de datos no es de este programa"));
        return 1;
    }
    // A program older than the one the database takes would send what it
    // then could not store: it is told which version the office needs, and
    // stops before it writes or sends anything.
    if (const QString viejo = rechazo_version_programa(*Cons_Act); !viejo.isEmpty()) {
        Cons_Act->Close();
        mensaje_error(viejo);
        return 4;
    }
    // A new office's first start (schema, reference catalogues and the
    // tables the objects create) is one transaction: one wait for the disk,
    // and a start that fails half-way leaves the database empty for the next.
    std::optional<TTransaccion> nueva;
    if (!existe_tabla(Cons_Act.get(), QStringLiteral("CONFIG01")) && !existe_tabla(Cons_Act.get(), QStringLiteral("CONOCIMIENTOS")))
        nueva.emplace(conexion_.get());
    // The program cannot run on a schema it could not read or record: stop
    // here instead of failing later in the middle of the user's work.
    try {
        const int v = doy_ult_act();
        if (v >= version_base && v < version_ultima)
            aplico_paso(v + 1);
    } catch (const std::exception& e) {
        Cons_Act->Close();
        mensaje_error(QStringLiteral("No se pudo leer o actualizar la version de la base de datos - Alias: ") + alias_
                      + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        return 2;
    }

    try {
        creo_objetos_globales();
    } catch (const std::exception& e) {
        // After a schema step the run ends as soon as the event loop starts:
        // the objects may not fit the half-upgraded schema, and nothing will
        // use them. The next start, one step further, creates them again.
        if (terminacion_pedida_) {
            qWarning("Objetos del programa no creados en un inicio que actualizo la base: %s", e.what());
            return 0;
        }
        mensaje_error(QStringLiteral("No se pudieron crear los objetos del programa\n") + QString::fromUtf8(e.what()));
        return 3;
    }
    if (nueva) {
        try {
            nueva->commit();
        } catch (const std::exception& e) {
            mensaje_error(QStringLiteral("No se pudo guardar la base de datos nueva - Alias: ") + alias_ + QLatin1Char('\n')
                          + QString::fromUtf8(e.what()));
            return 2;
        }
    }
    return 0;
}

int Tt::doy_ult_act()
{
    DBConn* db = Cons_Act->Database;
    if (!existe_tabla(Cons_Act.get(), QStringLiteral("CONFIG01"))) {
        if (!existe_tabla(Cons_Act.get(), QStringLiteral("CONOCIMIENTOS"))) {
            // A new office: the whole schema and the reference catalogues
            // that come with the program, in this one start. On SQLite the
            // script of the final shape does it with no ALTER, each of which
            // would have SQLite read its whole schema again.
            if (pasos_en_base_nueva || !creo_base_de_guion(db)) {
                preparo_base_nueva(db);
                cargo_referencias_base(db);
            } else {
                // the tables the objects create and upgrade are there too
                db->esquema_final = true;
            }
            base_nueva_ = true;
        } else {
            // An office's tables without their version: the missing tables
            // at version 13, then one step per start as always.
            creo_tablas_base(db);
        }
    }
    Cons_Act->Close();
    Cons_Act->SQL = QStringList{QStringLiteral("select * from CONFIG01")};
    Cons_Act->Open();
    if (Cons_Act->Eof()) {
        Cons_Act->Close();
        Cons_Act->SQL = QStringList{QStringLiteral("insert into CONFIG01 (ult_act,CONT_ASO,ULT_ONLINE) values (13,0,0)")};
        Cons_Act->ExecSQL();
        return version_base;
    }
    const int v = Cons_Act->FieldByName(QStringLiteral("ult_act")).AsInteger();
    Cons_Act->Close();
    return v;
}

void Tt::grabo_ult_act(int n)
{
    grabo_version(Cons_Act.get(), n);
    paso_aplicado_ = n;
    mensaje_informacion(QStringLiteral("Se ha Actualizado el sistema. Actualizacion: ") + QString::number(n));
    // Queued: start-up goes on to the end and the run ends as soon as the
    // event loop reads it (a quit before the loop runs would be lost).
    terminacion_pedida_ = true;
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void Tt::aplico_paso(int n)
{
    using Paso = void (Tt::*)();
    static const Paso pasos[] = {
        &Tt::actualizacion_14, &Tt::actualizacion_15, &Tt::actualizacion_16, &Tt::actualizacion_17, &Tt::actualizacion_18,
        &Tt::actualizacion_19, &Tt::actualizacion_20, &Tt::actualizacion_21, &Tt::actualizacion_22, &Tt::actualizacion_23,
        &Tt::actualizacion_24, &Tt::actualizacion_25, &Tt::actualizacion_26, &Tt::actualizacion_27, &Tt::actualizacion_28,
        &Tt::actualizacion_29, &Tt::actualizacion_30, &Tt::actualizacion_31, &Tt::actualizacion_32, &Tt::actualizacion_33,
        &Tt::actualizacion_34, &Tt::actualizacion_35, &Tt::actualizacion_36, &Tt::actualizacion_37, &Tt::actualizacion_38,
        &Tt::actualizacion_39, &Tt::actualizacion_40, &Tt::actualizacion_41, &Tt::actualizacion_42,
        &Tt::actualizacion_43, &Tt::actualizacion_44, &Tt::actualizacion_45,
    };
    if (n >= 14 && n <= version_ultima)
        (this->*pasos[n - 14])();
}

#define KORVANDA_PASO(n)                     \
    void Tt::actualizacion_##n()             \
    {                                        \
        corro_paso(n, Cons_Act.get());       \
        grabo_ult_act(n);                    \
    }
KORVANDA_PASO(14)
KORVANDA_PASO(15)
KORVANDA_PASO(16)
KORVANDA_PASO(17)
KORVANDA_PASO(18)
KORVANDA_PASO(19)
KORVANDA_PASO(20)
KORVANDA_PASO(21)
KORVANDA_PASO(22)
KORVANDA_PASO(23)
KORVANDA_PASO(24)
KORVANDA_PASO(25)
KORVANDA_PASO(26)
KORVANDA_PASO(27)
KORVANDA_PASO(28)
KORVANDA_PASO(29)
KORVANDA_PASO(30)
KORVANDA_PASO(31)
KORVANDA_PASO(32)
KORVANDA_PASO(33)
KORVANDA_PASO(34)
KORVANDA_PASO(35)
KORVANDA_PASO(36)
KORVANDA_PASO(37)
KORVANDA_PASO(38)
KORVANDA_PASO(39)
KORVANDA_PASO(40)
KORVANDA_PASO(41)
KORVANDA_PASO(42)
KORVANDA_PASO(43)
KORVANDA_PASO(44)
KORVANDA_PASO(45)
#undef KORVANDA_PASO

// ---------------------------------------------------------------- global objects

// One line per global, in this order: several constructors create or
// upgrade their tables, so this is also the order in which those tables come
// into being on a new database. Every object but `manifiesto` and the ones
// marked "nothing" is given g::base_datos. A line stays a comment until its
// class exists; to add a global, put its creation on its own line.
void creo_objetos_globales()
{
    g::hora_ds = QDateTime();
    // the data layer's own single instance
    g::cliente_correo = new TMailClient();
    //  1 ds_tipos_operacion   __ds_tipos_operacion(g::base_datos)
    g::ds_tipos_operacion = new __ds_tipos_operacion(g::base_datos);
    //  2 ds_cabezal           __ds_cabezal(g::base_datos)   creates/upgrades the simplified-declaration tables
    g::ds_cabezal = new __ds_cabezal(g::base_datos);
    //  3 ds_declarantes       __ds_declarantes(g::base_datos)
    g::ds_declarantes = new __ds_declarantes(g::base_datos);
    //  4 tipo_modificacion_ds TTipo_Modificacion_DS(g::base_datos)
    g::tipo_modificacion_ds = new TTipo_Modificacion_DS(g::base_datos);
    //  5 dss_errores          __dss_errores(g::base_datos)
    g::dss_errores = new __dss_errores(g::base_datos);
    //  6 config_ds            __config_ds(g::base_datos)
    g::config_ds = new __config_ds(g::base_datos);
    //  7 tipo_contenedor      TTipo_contenedor(g::base_datos)
    g::tipo_contenedor = new TTipo_contenedor(g::base_datos);
    //  8 conocs               TConocs()
    //  9 DEX                  __DEX(g::base_datos)
    g::DEX = new __DEX(g::base_datos);
    // 10 bultos               Tbultos(g::base_datos, false)
    g::bultos = new Tbultos(g::base_datos, false);
    // 11 monedas              Tmonedas(g::base_datos, false)
    g::monedas = new Tmonedas(g::base_datos, false);
    // 12 manifiesto           __manifiesto()
    g::manifiesto = new __manifiesto();
    // 13 conocimiento         __conocimiento(g::base_datos, true)
    g::conocimiento = new __conocimiento(g::base_datos, true);
    // 14 lugares              __lugares(g::base_datos, g::base_datos)
    g::lugares = new __lugares(g::base_datos, g::base_datos);
    // 15 configuracion        __configuracion(g::base_datos)
    g::configuracion = new __configuracion(g::base_datos);
    // 16 oper                 __operaciones(g::base_datos)
    g::oper = new __operaciones(g::base_datos);
    // 17 tipo_doc             __tipo_doc(g::base_datos)
    g::tipo_doc = new __tipo_doc(g::base_datos);
    // 18 cliente              __cliente(g::base_datos)
    g::cliente = new __cliente(g::base_datos);
    // 19 cliente_ds           __cliente(g::base_datos)
    g::cliente_ds = new __cliente(g::base_datos);
    // 20 tipos_envio          __tipo_envio(g::base_datos)
    g::tipos_envio = new __tipo_envio(g::base_datos);
    // 21 numeros              __numeros(g::base_datos)
    g::numeros = new __numeros(g::base_datos);
    // 22 errores              __errores(g::base_datos)
    g::errores = new __errores(g::base_datos);
    // 23 tipo_transporte      __tipo_transporte(g::base_datos)
    g::tipo_transporte = new __tipo_transporte(g::base_datos);
    // 24 tipo_transporte_ds   __tipo_transporte(g::base_datos)
    g::tipo_transporte_ds = new __tipo_transporte(g::base_datos);
    // 25 recintos             __recintos(g::base_datos)
    g::recintos = new __recintos(g::base_datos);
    // 26 recintos_ds          __recintos(g::base_datos)
    g::recintos_ds = new __recintos(g::base_datos);
    // 27 transportista        __transportista(g::base_datos)
    g::transportista = new __transportista(g::base_datos);
    // 28 paises               TPaises(g::base_datos, QString())
    g::paises = new TPaises(g::base_datos, QString());
    // 29 tipo_doc_dna         __tipo_doc_dna(g::base_datos)
    g::tipo_doc_dna = new __tipo_doc_dna(g::base_datos);
    // 30 aduanas              __aduanas(g::base_datos)
    g::aduanas = new __aduanas(g::base_datos);
    // 31 tamano_cont          __tamano_cont(g::base_datos)
    g::tamano_cont = new __tamano_cont(g::base_datos);
    // 32 cou_tipo_cambio      __cou_tipo_cambio(g::base_datos)
    g::cou_tipo_cambio = new __cou_tipo_cambio(g::base_datos);
    // 33 sust_peli            __sust_peli(g::base_datos)
    g::sust_peli = new __sust_peli(g::base_datos);
    // 34 couoperaciones       __couoperaciones(g::base_datos)
    g::couoperaciones = new __couoperaciones(g::base_datos);
    // 35 errores_dna          __errores_dna(g::base_datos)
    g::errores_dna = new __errores_dna(g::base_datos);
    // 36 cou_vistas           __cou_vistas(g::base_datos)
    g::cou_vistas = new __cou_vistas(g::base_datos);
    // 37 tipocambio           __tipocambio(g::base_datos)
    g::tipocambio = new __tipocambio(g::base_datos);
    // 38 certif_dna           __certif_dna(g::base_datos)
    g::certif_dna = new __certif_dna(g::base_datos);
    // 39 mercaderias          __mercaderias()
    g::mercaderias = new __mercaderias();
    // 40 tipos_mercaderia     __tipos_mercaderia(g::base_datos)
    g::tipos_mercaderia = new __tipos_mercaderia(g::base_datos);
    // 41 pagos                __pagos()
    g::pagos = new __pagos();
    // 42 tipo_pagos           __tipo_pagos(g::base_datos)
    g::tipo_pagos = new __tipo_pagos(g::base_datos);
    // 43 unid_comerc          TUc(g::base_datos, false)
    g::unid_comerc = new TUc(g::base_datos, false);
    // 44 tuExportas           __tuExportas(g::base_datos)
    g::tuExportas = new __tuExportas(g::base_datos);
    // 45 X509Signer           TX509Signer()
    g::X509Signer = new TX509Signer();
    // 46 X509Certificate      TX509Certificate()
    g::X509Certificate = new TX509Certificate();
    // 47 SoapDNA              TSoapDNA()    (no second connection: nothing built uses it)
    g::SoapDNA = new TSoapDNA();
    // 48 Courier_Log_Resp     __Courier_Log_Resp()
    g::Courier_Log_Resp = new __Courier_Log_Resp();
    // the windows lower layers open (client, place, country)
    registro_abridores();
    // a simplified declaration's answer on record is finished as the others
    aplicacion_respuestas_ds() = aplico_respuesta_ds_anotada;
    // the rules on the tables the objects made (declarations); those already
    // in place cost one look-up
    if (g::base_datos && g::base_datos->conectado()) {
        TQndQuery q(g::base_datos);
        aseguro_reglas_adeudos(q);
    }
}

void destruyo_objetos_globales()
{
    // in the reverse order of their creation: a later object may lean on an
    // earlier one while it is destroyed
    auto borro = [](auto*& global) {
        delete global;
        global = nullptr;
    };
    borro(g::Courier_Log_Resp);
    borro(g::SoapDNA);
    borro(g::X509Certificate);
    borro(g::X509Signer);
    borro(g::tuExportas);
    borro(g::unid_comerc);
    borro(g::tipo_pagos);
    borro(g::pagos);
    borro(g::tipos_mercaderia);
    borro(g::mercaderias);
    borro(g::certif_dna);
    borro(g::tipocambio);
    borro(g::cou_vistas);
    borro(g::errores_dna);
    borro(g::couoperaciones);
    borro(g::sust_peli);
    borro(g::cou_tipo_cambio);
    borro(g::tamano_cont);
    borro(g::aduanas);
    borro(g::tipo_doc_dna);
    borro(g::paises);
    borro(g::transportista);
    borro(g::recintos_ds);
    borro(g::recintos);
    borro(g::tipo_transporte_ds);
    borro(g::tipo_transporte);
    borro(g::errores);
    borro(g::numeros);
    borro(g::tipos_envio);
    borro(g::cliente_ds);
    borro(g::cliente);
    borro(g::tipo_doc);
    borro(g::oper);
    borro(g::configuracion);
    borro(g::lugares);
    borro(g::conocimiento);
    borro(g::manifiesto);
    borro(g::monedas);
    borro(g::bultos);
    borro(g::DEX);
    borro(g::tipo_contenedor);
    borro(g::config_ds);
    borro(g::dss_errores);
    borro(g::tipo_modificacion_ds);
    borro(g::ds_declarantes);
    borro(g::ds_cabezal);
    borro(g::ds_tipos_operacion);
    borro(g::cliente_correo);
}

} // namespace korvanda
