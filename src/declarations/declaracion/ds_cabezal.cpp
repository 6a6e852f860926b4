#include "ds_cabezal.h"

#include "cou_reglas.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "catalogo_comun.h"
#include "ds_catalogos.h"
#include "ds_tablas.h"

#include <QComboBox>
#include <QTreeWidget>

namespace korvanda {

namespace g {
__ds_cabezal* ds_cabezal = nullptr;
}

namespace {

const QString modulo = QStringLiteral("ds_cabezal");
const QString coma = QStringLiteral(",");

QString n(int v)
{
    return QString::number(v);
}

// The last version of the declaration tables.
constexpr int version_ds = 5;

} // namespace

__ds_cabezal::__ds_cabezal(DBConn* db)
    : Cons(db, true),
      Cons1(db, true),
      // this program's name, whatever the executable is called
      origen(QStringLiteral("KORVANDA")),
      lineas(std::make_unique<__ds_lineas>(db)),
      contenedores(std::make_unique<__ds_contenedores>(db)),
      errores(std::make_unique<__ds_errores>(db)),
      asociaciones_dst(std::make_unique<__ds_asociaciones_dst>(db)),
      documentos(std::make_unique<__ds_documentos>(db)),
      db_(db)
{
    fechaIngresado = QDate::currentDate();
    // A database built whole in this start has every table, column, index
    // and row of the versions below: nothing to look for.
    if (db && db->esquema_final)
        return;
    // Everything is brought to the last version in this one start: a
    // declaration saved right after start-up needs every column.
    aseguro_ds000012(Cons);
    if (!tablas_creadas()) {
        Crear_Tablas();
        tablas_creadas();
    }
    lineas->agrego_columnas();
    pruebo_columnas();
    paso_modificacion();
}

__ds_cabezal::~__ds_cabezal() = default;

// ---------------------------------------------------------------- tables

void __ds_cabezal::Crear_Tablas()
{
    // Each table is made on its own: an office may hold some of them already.
    if (ejecuto_sin_error(Cons, crear_configds()))
        ejecuto_sentencia(Cons, semilla_configds(Cons));
    ejecuto_sin_error(Cons, crear_ds000001());
    __ds_tipos_operacion::Crear_Tablas(Cons);
    ejecuto_sin_error(Cons, crear_ds000002(Cons));
    ejecuto_sin_error(Cons, crear_ds000004(Cons));
    ejecuto_sin_error(Cons, crear_ds000006(Cons));
    ejecuto_sin_error(Cons, crear_ds000005());
    ejecuto_sin_error(Cons, crear_ds000007());
}

bool __ds_cabezal::tablas_creadas()
{
    int v = 0;
    try {
        if (!abro_consulta(Cons, {QStringLiteral("select * from configds")})) {
            // an empty settings table would repeat its first step for ever
            Cons.Close();
            ejecuto_sentencia(Cons, semilla_configds(Cons));
            v = 1;
        } else {
            v = Cons.FieldByName(QStringLiteral("ult_act")).AsInteger();
            Cons.Close();
        }
    } catch (const EDatabaseError&) {
        Cons.Close();
        return false;
    }
    while (v >= 0 && v < version_ds) {
        paso_de_version(v);
        ++v;
        ejecuto_sentencia(Cons, {QStringLiteral("update configds set ult_act=") + n(v), QStringLiteral("where 1=1")});
    }
    if (v == 6) {
        ejecuto_sin_error(Cons, {QStringLiteral("ALTER TABLE ds000001 ADD fechaIngreso datetime")});
        ejecuto_sentencia(Cons, {QStringLiteral("update configds set ult_act=7"), QStringLiteral("where 1=1")});
    }
    return true;
}

void __ds_cabezal::paso_de_version(int version)
{
    switch (version) {
    case 0:
        // The old step changed seven columns to double precision on one
        // dialect only, behind a name that never matched: nothing to do.
        break;
    case 1:
        ejecuto_cada_una(Cons, {{QStringLiteral(" ALTER TABLE ds000001 ADD CLIENTE VARCHAR(200)")}});
        break;
    case 2:
        ejecuto_cada_una(Cons, {{QStringLiteral("ALTER TABLE ds000002 ADD YMDDPARARA VARCHAR(10)")}});
        break;
    case 3:
        ejecuto_cada_una(Cons, {{QStringLiteral("ALTER TABLE ds000001 ADD tipo_manif integer")},
                                {QStringLiteral("ALTER TABLE ds000001 ADD tipo_transp integer")},
                                {QStringLiteral("ALTER TABLE ds000001 ADD depo_manif integer")},
                                crear_ds000010(Cons)});
        break;
    case 4:
        ejecuto_cada_una(Cons, {crear_ds000011(),
                                {QStringLiteral("ALTER TABLE ds000001 ADD MatTractor varchar(25)")},
                                {QStringLiteral("ALTER TABLE ds000001 ADD MatSemi varchar(25)")},
                                {QStringLiteral("ALTER TABLE ds000001 ADD MatZorra varchar(25)")},
                                {QStringLiteral("ALTER TABLE ds000012 ADD viaje integer")}});
        break;
    default:
        break;
    }
}

void __ds_cabezal::pruebo_columnas()
{
    auto hay = [&](const QString& select, const QString& donde = QStringLiteral("where id=0")) {
        return pruebo_consulta(Cons, {select, donde});
    };
    if (!hay(QStringLiteral("Select precintoA from ds000007"))) {
        ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000007 add precintoA varchar(20)")});
        ejecuto_sin_error(Cons, {QStringLiteral("update ds000007 set precintoA=precinto"), QStringLiteral("where 1=1")});
    }
    if (!hay(QStringLiteral("select empresa_destinataria from ds000001")))
        ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000001 add empresa_destinataria varchar(100)")});
    // The empty-containers transfer: with its columns named, and without
    // cargo associations, so that every engine takes it.
    bool hay_v = true;
    try {
        hay_v = abro_consulta(Cons, {QStringLiteral("select codigo from ds000003 where codigo=") + Cons.StrQuoted(QStringLiteral("V"))});
    } catch (const EDatabaseError&) {
    }
    Cons.Close();
    if (!hay_v)
        ejecuto_sin_error(Cons, {QStringLiteral("INSERT INTO ds000003 (codigo,nombre,TIPO,ASOCIA) values (") + Cons.StrQuoted(QStringLiteral("V"))
                                 + coma + Cons.StrQuoted(QStringLiteral("TRASLADO CONTEN VACIOS")) + coma + Cons.StrQuoted(QStringLiteral("S"))
                                 + QStringLiteral(",0)")});
    if (!hay(QStringLiteral("select * from ds000010"), QStringLiteral("where id_ds=0")))
        ejecuto_sin_error(Cons, crear_ds000010(Cons));
    if (!hay(QStringLiteral("select * from ds000011"), QStringLiteral("where id_ds=0")))
        ejecuto_sin_error(Cons, crear_ds000011());
    if (!hay(QStringLiteral("select contenedor from ds000006"))) {
        ejecuto_sin_error(Cons, {QStringLiteral("alter table  ds000006 add contenedor varchar(20)")});
        ejecuto_sin_error(Cons, {QStringLiteral("create index ds000006PX on ds000006 (id,linea_contenedor)")});
        copio_contenedores_asoc();
    }
    creo_indices();
    if (!hay(QStringLiteral("select fechaingresado from ds000001"))) {
        ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000001 add fechaingresado varchar(8)")});
        ejecuto_sin_error(Cons, {QStringLiteral("update ds000001 set fechaingresado=numerado"),
                                 QStringLiteral("where numerado>") + Cons.StrQuoted(QStringLiteral("2"))});
        ejecuto_sin_error(Cons, {QStringLiteral("update ds000001 set fechaingresado=")
                                     + Cons.StrQuoted(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))),
                                 QStringLiteral("where numerado is null")});
    }
    lleno_fechas_ingreso();
    if (!hay(QStringLiteral("select idtransaccion from ds000001")))
        paso_modificacion();
    if (!hay(QStringLiteral("select paisdestino from ds000002"))) {
        ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000002 add paisdestino integer")});
        ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000002 add puertodescarga varchar(20)")});
    }
    if (!hay(QStringLiteral("select usuario from ds000001")))
        ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000001 add usuario varchar(200)")});
    // the transport way is stored with the declaration it belongs to
    if (!hay(QStringLiteral("select viaTransporte from ds000001")))
        ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000001 add viaTransporte integer")});
}

void __ds_cabezal::copio_contenedores_asoc()
{
    struct Fila {
        int id;
        int orden;
        QString numero;
    };
    std::vector<Fila> filas;
    try {
        abro_consulta(Cons, {QStringLiteral("select id, orden,numero from ds000005")});
        for (; !Cons.Eof(); Cons.Next())
            filas.push_back({Cons.Fields(0).AsInteger(), Cons.Fields(1).AsInteger(), Cons.Fields(2).AsString()});
    } catch (const EDatabaseError&) {
    }
    Cons.Close();
    for (const Fila& f : filas)
        ejecuto_sin_error(Cons1, {QStringLiteral("update ds000006 set"), QStringLiteral("contenedor=") + Cons1.StrQuoted(f.numero),
                                  QStringLiteral("where id=") + n(f.id), QStringLiteral("and linea_contenedor=") + n(f.orden)});
}

void __ds_cabezal::creo_indices()
{
    // An earlier start may have left ds000001PX as an index over no row
    // ("... where id=0"), which holds the name of the table's key: it goes.
    QString definicion;
    try {
        if (Cons.Driver == QLatin1String("SQLITE")) {
            if (abro_consulta(Cons, {QStringLiteral("select sql from sqlite_master where type='index' and lower(name)='ds000001px'")}))
                definicion = Cons.Fields(0).AsString();
        } else if (Cons.Driver == QLatin1String("POSTGRESQL")) {
            if (abro_consulta(Cons, {QStringLiteral("select indexdef from pg_indexes where indexname='ds000001px'")}))
                definicion = Cons.Fields(0).AsString();
        }
    } catch (const EDatabaseError&) {
    }
    Cons.Close();
    if (definicion.contains(QLatin1String("where"), Qt::CaseInsensitive))
        ejecuto_sin_error(Cons, {QStringLiteral("drop index ds000001px")});
    // Every start: each index that is already there is refused, and skipped.
    ejecuto_cada_una(Cons, {
                               {QStringLiteral("CREATE UNIQUE INDEX DS000001PX ON DS000001 (ID)")},
                               {QStringLiteral("CREATE INDEX DS000001X01 ON DS000001 (numero)")},
                               {QStringLiteral("CREATE INDEX DS000001X02 ON DS000001 (nombredcl,estado)")},
                               {QStringLiteral("CREATE INDEX DS000001X03 ON DS000001 (anoenv,nroenv)")},
                               {QStringLiteral("CREATE UNIQUE INDEX DS000002PX ON DS000002 (id,nrolin)")},
                               {QStringLiteral("CREATE INDEX DS000003X01 ON DS000003 (codigo)")},
                               {QStringLiteral("CREATE UNIQUE INDEX DS000004PX ON DS000004 (id,linea,orden)")},
                               {QStringLiteral("CREATE UNIQUE INDEX DS000005PX ON DS000005 (id,orden)")},
                               // ds000006PX names the index by the old container column
                               {QStringLiteral("CREATE UNIQUE INDEX DS000006UK ON DS000006 (id,linea,linea_asoc,orden)")},
                               {QStringLiteral("CREATE UNIQUE INDEX DS000007PX ON DS000007 (id,id_contenedor,orden)")},
                           });
}

void __ds_cabezal::lleno_fechas_ingreso()
{
    // The main schema's own step adds the column with '0' in every row: those
    // rows get what the column's upgrade gives a new column.
    const QString cero = Cons.StrQuoted(QStringLiteral("0"));
    bool hay_ceros = false;
    try {
        hay_ceros = abro_consulta(Cons, {QStringLiteral("select id from ds000001 where fechaingresado=") + cero});
    } catch (const EDatabaseError&) {
    }
    Cons.Close();
    if (!hay_ceros)
        return;
    ejecuto_sin_error(Cons, {QStringLiteral("update ds000001 set fechaingresado=numerado"),
                             QStringLiteral("where fechaingresado=") + cero + QStringLiteral(" and numerado>") + Cons.StrQuoted(QStringLiteral("2"))});
    ejecuto_sin_error(Cons, {QStringLiteral("update ds000001 set fechaingresado=")
                                 + Cons.StrQuoted(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))),
                             QStringLiteral("where fechaingresado=") + cero + QStringLiteral(" and numerado is null")});
    ejecuto_sin_error(Cons, {QStringLiteral("update ds000001 set fechaingresado=null"), QStringLiteral("where fechaingresado=") + cero});
}

void __ds_cabezal::paso_modificacion()
{
    ejecuto_cada_una(Cons, {{QStringLiteral("alter table ds000001 add idtransaccion varchar(100)")},
                            {QStringLiteral("alter table ds000001 add tipomodificacion varchar(3)")},
                            crear_ds000013(),
                            indice_ds000013()});
    // the rows once, whether the key is there or not
    const struct {
        const char* codigo;
        const char* nombre;
    } filas[] = {{"M", "MODIFICACION DE MANIFIESTO DE SALIDA"}, {"E", "BAJA DE CONTENEDORES DE LA MS"}};
    for (const auto& f : filas) {
        bool hay = true;
        try {
            hay = abro_consulta(Cons, {QStringLiteral("select codigo from ds000013 where codigo=") + Cons.StrQuoted(QLatin1String(f.codigo))});
        } catch (const EDatabaseError&) {
        }
        Cons.Close();
        if (!hay)
            ejecuto_sin_error(Cons, {QStringLiteral("insert into ds000013 values (") + Cons.StrQuoted(QLatin1String(f.codigo)) + coma
                                     + Cons.StrQuoted(QLatin1String(f.nombre)) + coma + Cons.StrQuoted(QStringLiteral("R"))
                                     + QLatin1Char(')')});
    }
}

void __ds_cabezal::cambio_tipo_de_dato(const QString& columna, const QString& tabla)
{
    const QString t = QStringLiteral("alter table ") + tabla;
    ejecuto_sentencia(Cons, {t, QStringLiteral("add ") + columna + QStringLiteral("1 double precision")});
    ejecuto_sentencia(Cons, {QStringLiteral("update ") + tabla, QStringLiteral("set ") + columna + QStringLiteral("1=") + columna,
                             QStringLiteral("where 1=1")});
    ejecuto_sentencia(Cons, {t, QStringLiteral("drop ") + columna});
    ejecuto_sentencia(Cons, {t, QStringLiteral("add ") + columna + QStringLiteral(" double precision")});
    ejecuto_sentencia(Cons, {QStringLiteral("update ") + tabla, QStringLiteral("set ") + columna + QLatin1Char('=') + columna + QLatin1Char('1'),
                             QStringLiteral("where 1=1")});
    ejecuto_sentencia(Cons, {t, QStringLiteral("drop ") + columna + QLatin1Char('1')});
}

// ---------------------------------------------------------------- the record

void __ds_cabezal::Inicializar()
{
    // every field: nothing of the declaration held before may reach the new one
    Id = 0;
    ds = 0;
    AnoEnv = 0;
    NroEnv = 0;
    CodAdu = 0;
    estado = 0;
    NombreDcl = QStringLiteral(" ");
    DepDest = QStringLiteral(" ");
    ManDes = QStringLiteral(" ");
    Transportista.clear();
    TpoTmt.clear();
    TpoRgC.clear();
    numero.clear();
    FechaManDes.clear();
    Cliente.clear();
    idtransaccion.clear();
    numerado = QDate();
    tipo_manif = 0;
    tipo_transp = 0;
    depo_manif = 0;
    MatTractor.clear();
    MatSemi.clear();
    MatZorra.clear();
    empresa_destinataria.clear();
    viaTransporte = 0;
    correo.clear();
    tipomodificacion.clear();
    lineas->Clear();
    contenedores->Clear();
    errores->Clear();
    errores->id_ds = 0;
    asociaciones_dst->Clear();
    documentos->Clear();
    fechaIngresado = QDate::currentDate();
    para_enviar_ = false;
    copia_.olvido();
}

bool __ds_cabezal::Cargo(int id)
{
    // the row and its lists as one save left them
    TLecturaUnica una(Cons.Database);
    if (!abro_consulta(Cons, {QStringLiteral("Select * from ds000001"), QStringLiteral("where id=") + n(id)})) {
        Cons.Close();
        return false;
    }
    auto s = [&](const char* c) { return Cons.FieldByName(QLatin1String(c)).AsString(); };
    auto e = [&](const char* c) { return Cons.FieldByName(QLatin1String(c)).AsInteger(); };
    copia_.leo_fila(Cons);
    Id = id;
    numero = s("Numero");
    ds = e("DS");
    numerado = fecha_de_texto_ds(s("numerado"));
    NombreDcl = s("NombreDcl");
    AnoEnv = e("AnoEnv");
    NroEnv = e("NroEnv");
    CodAdu = e("CodAdu");
    TpoTmt = s("TpoTmt");
    Transportista = s("Transportista");
    TpoRgC = s("TpoRgC");
    DepDest = s("DepDes");
    ManDes = s("ManDes");
    FechaManDes = s("FechaManDes");
    estado = e("estado");
    Cliente = s("CLIENTE");
    tipo_manif = e("tipo_manif");
    tipo_transp = e("tipo_transp");
    depo_manif = e("depo_manif");
    MatTractor = s("MatTractor");
    MatSemi = s("MatSemi");
    MatZorra = s("MatZorra");
    empresa_destinataria = s("empresa_destinataria");
    fechaIngresado = fecha_de_texto_ds(s("fechaIngresado"));
    idtransaccion = s("idtransaccion");
    tipomodificacion = s("tipomodificacion");
    viaTransporte = e("viaTransporte");
    Cons.Close();
    contenedores->Cargo(id, &Cons);
    lineas->Cargo(id, &Cons);
    errores->cargo(id);
    asociaciones_dst->cargo(id);
    documentos->cargo(id);
    // the copy is of the lists as stored: what the clean-up below takes out is
    // a change the next save writes
    tomo_copia();
    elimino_contenedores_de_lineas_que_no_estan_en_contenedores();
    return true;
}

void __ds_cabezal::amplio_nombres()
{
    // Rows are found by these names and lists select them back: they are
    // never cut, their columns grow instead.
    if (!anchos_)
        anchos_ = std::make_unique<TAnchosColumnas>(QStringLiteral("ds000001"), db_);
    bool cambio = false;
    const std::pair<const char*, const QString*> nombres[] = {
        {"NombreDcl", &NombreDcl}, {"Transportista", &Transportista}, {"CLIENTE", &Cliente}, {"empresa_destinataria", &empresa_destinataria}};
    for (const auto& [columna, texto] : nombres) {
        const int ancho = anchos_->ancho(QLatin1String(columna));
        if (ancho > 0 && texto->size() > ancho) {
            const int nuevo = int((texto->size() + 49) / 50 * 50);
            if (amplio_columna(QStringLiteral("ds000001"), QLatin1String(columna), nuevo, &Cons1))
                cambio = true;
        }
    }
    if (cambio)
        anchos_ = std::make_unique<TAnchosColumnas>(QStringLiteral("ds000001"), db_);
}

TValoresGuardados __ds_cabezal::valores_guardados()
{
    if (!anchos_)
        anchos_ = std::make_unique<TAnchosColumnas>(QStringLiteral("ds000001"), db_);
    auto t = [&](const char* columna, const QString& valor) { return Cons.StrQuoted(anchos_->corto(QLatin1String(columna), valor)); };
    auto q = [&](const QString& valor) { return Cons.StrQuoted(valor); };
    TValoresGuardados v;
    v.columna(QStringLiteral("Numero"), QStringLiteral("Número"), t("Numero", numero))
        .aduana(QStringLiteral("DS"), QStringLiteral("Número de DS"), n(ds), true)
        .aduana(QStringLiteral("Numerado"), QStringLiteral("Fecha de numeración"), q(texto_fecha_ds(numerado)), true)
        .columna(QStringLiteral("NombreDcl"), QStringLiteral("Declarante"), q(NombreDcl))
        .columna(QStringLiteral("AnoEnv"), QStringLiteral("Año de envío"), n(AnoEnv))
        .columna(QStringLiteral("NroEnv"), QStringLiteral("Número de envío"), n(NroEnv))
        .columna(QStringLiteral("CodAdu"), QStringLiteral("Aduana"), n(CodAdu))
        .aduana(QStringLiteral("estado"), QStringLiteral("Estado"), n(estado))
        .columna(QStringLiteral("cliente"), QStringLiteral("Cliente"), q(Cliente))
        .columna(QStringLiteral("TpoTmt"), QStringLiteral("Tipo de trámite"), t("TpoTmt", TpoTmt))
        .columna(QStringLiteral("Transportista"), QStringLiteral("Transportista"), q(Transportista))
        .aduana(QStringLiteral("TpoRgC"), QStringLiteral("Tipo de registro"), t("TpoRgC", TpoRgC))
        .columna(QStringLiteral("DepDes"), QStringLiteral("Depósito de destino"), t("DepDes", DepDest))
        .columna(QStringLiteral("ManDes"), QStringLiteral("Manifiesto de destino"), t("ManDes", ManDes))
        .columna(QStringLiteral("tipo_manif"), QStringLiteral("Tipo de manifiesto"), QStringLiteral("1"))
        .columna(QStringLiteral("tipo_transp"), QStringLiteral("Tipo de transporte"), n(tipo_transp))
        .columna(QStringLiteral("depo_manif"), QStringLiteral("Depósito del manifiesto"), n(depo_manif))
        .columna(QStringLiteral("FechaManDes"), QStringLiteral("Fecha del manifiesto de destino"), t("FechaManDes", FechaManDes))
        .columna(QStringLiteral("MatTractor"), QStringLiteral("Matrícula del tractor"), t("MatTractor", MatTractor))
        .columna(QStringLiteral("MatSemi"), QStringLiteral("Matrícula del semirremolque"), t("MatSemi", MatSemi))
        .columna(QStringLiteral("empresa_destinataria"), QStringLiteral("Empresa destinataria"), q(empresa_destinataria))
        .columna(QStringLiteral("MatZorra"), QStringLiteral("Matrícula de la zorra"), t("MatZorra", MatZorra))
        .columna(QStringLiteral("tipomodificacion"), QStringLiteral("Tipo de modificación"), t("tipomodificacion", tipomodificacion))
        .aduana(QStringLiteral("idtransaccion"), QStringLiteral("Transacción"), t("idtransaccion", idtransaccion))
        .columna(QStringLiteral("viaTransporte"), QStringLiteral("Vía de transporte"), n(viaTransporte))
        .columna(QStringLiteral("fechaIngresado"), QStringLiteral("Fecha de ingreso"),
                 q(fechaIngresado.isValid() ? fechaIngresado.toString(QStringLiteral("yyyyMMdd")) : QString()))
        .lista(QStringLiteral("ds000002"), QStringLiteral("Líneas"), lineas->firma(Id))
        .lista(QStringLiteral("ds000005"), QStringLiteral("Contenedores"), contenedores->firma(Id))
        .lista(QStringLiteral("ds000010"), QStringLiteral("Asociaciones D.S.T."), asociaciones_dst->firma(Id))
        .lista(QStringLiteral("ds000011"), QStringLiteral("Documentos"), documentos->firma(Id));
    if (para_enviar_)
        v.siempre(QStringLiteral("estado"));
    return v;
}

QString __ds_cabezal::firma_guardada(const QString& tabla)
{
    TQndQuery q(db_);
    if (tabla == QLatin1String("ds000002")) {
        __ds_lineas guardadas(db_);
        guardadas.Cargo(Id, &q);
        return guardadas.firma(Id);
    }
    if (tabla == QLatin1String("ds000005")) {
        __ds_contenedores guardados(db_);
        guardados.Cargo(Id, &q);
        return guardados.firma(Id);
    }
    if (tabla == QLatin1String("ds000010")) {
        __ds_asociaciones_dst guardadas(db_);
        guardadas.cargo(Id);
        return guardadas.firma(Id);
    }
    __ds_documentos guardados(db_);
    guardados.cargo(Id);
    return guardados.firma(Id);
}

void __ds_cabezal::tomo_copia()
{
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    copia_.tomo(Id, valores_guardados());
    para_enviar_ = false;
}

void __ds_cabezal::anoto_guardadas(const QStringList& columnas)
{
    if (!copia_.cargada() || copia_.clave() != Id)
        return;
    TAnotoRecortes callo;
    const TValoresGuardados valores = valores_guardados();
    if (abro_consulta(Cons, {QStringLiteral("select * from ds000001 where id=") + n(Id)}))
        copia_.anoto_guardadas(valores, columnas, Cons);
    Cons.Close();
}

void __ds_cabezal::marco_para_enviar(int estado_envio)
{
    estado = estado_envio;
    para_enviar_ = true;
}

bool __ds_cabezal::Salvo()
{
    return salvo_en(TModoGuardado::edicion);
}

bool __ds_cabezal::salvo_respuesta(const QString& motivo)
{
    return salvo_en(TModoGuardado::respuesta, motivo);
}

bool __ds_cabezal::salvo_en(TModoGuardado modo, const QString& motivo)
{
    const int id_anterior = Id;
    TQndQuery* en_curso = &Cons;
    try {
        amplio_nombres();
        TTransaccion transaccion(db_);
        if (Id == 0) {
            // the key is reserved by inserting it: two offices never share it
            en_curso = &Cons1;
            const int nuevo = Cons1.ProximoCodigo(QStringLiteral("ds000001"), 0, QStringLiteral("id"));
            if (nuevo <= 0)
                throw EDatabaseError(QStringLiteral("No se pudo reservar un número para la declaración"));
            Id = nuevo;
            en_curso = &Cons;
        }
        std::optional<TEscrituraDna> respuesta;
        if (modo == TModoGuardado::respuesta)
            respuesta.emplace(db_, TTipoAdeudo::simplificada, Id,
                              motivo.isEmpty() ? QString::fromLatin1(kMotivoRespuesta) : motivo);
        TGuardadoCopia guardado(copia_, {QStringLiteral("ds000001"), QStringLiteral("Id"), Id,
                                         QStringLiteral("la declaración simplificada ") + numero},
                                valores_guardados(), modo);
        guardado.compruebo(Cons, [this](const QString& tabla) { return firma_guardada(tabla); });
        guardado.escribo_fila(Cons);
        if (guardado.escribe(QStringLiteral("ds000002")))
            lineas->Salvo(Id, &Cons);
        if (guardado.escribe(QStringLiteral("ds000005")))
            contenedores->Salvo(Id, &Cons);
        en_curso = &asociaciones_dst->cons;
        if (guardado.escribe(QStringLiteral("ds000010")))
            asociaciones_dst->salvo(Id);
        en_curso = &documentos->cons;
        if (guardado.escribe(QStringLiteral("ds000011")))
            documentos->salvo(Id);
        en_curso = &Cons;
        if (respuesta)
            respuesta->cierro();
        transaccion.commit();
        guardado.confirmo();
    } catch (const std::exception& e) {
        // nothing of this save is stored: a new declaration is new again
        Id = id_anterior;
        error_de_sistema(modulo, QStringLiteral("Error al intentar salvar la declaración"), &e, en_curso->texto());
        return false;
    }
    para_enviar_ = false;
    return true;
}

bool __ds_cabezal::eliminar()
{
    try {
        TTransaccion transaccion(db_);
        lineas->Eliminar(Id, &Cons);
        contenedores->Eliminar(Id, &Cons);
        // rows the lists in memory may not hold, and the ones no list deletes:
        // a later declaration given the same id must not inherit them
        for (const char* borrado : {"delete from ds000002 where id=", "delete from ds000004 where id=", "delete from ds000006 where id=",
                                    "delete from ds000005 where id=", "delete from ds000007 where id=", "delete from ds000010 where id_ds=",
                                    "delete from ds000011 where id_ds=", "delete from ds000012 where id_ds="})
            ejecuto_sentencia(Cons, {QLatin1String(borrado) + n(Id)});
        ejecuto_sentencia(Cons, {QStringLiteral("Delete From ds000001 where id=") + n(Id)});
        transaccion.commit();
    } catch (const std::exception& e) {
        error_de_sistema(modulo, QStringLiteral("Error al intentar eliminar la declaración"), &e, Cons.texto());
        return false;
    }
    return true;
}

void __ds_cabezal::SetTipoReg(const QString& letra)
{
    TpoRgC = letra;
    for (int i = 0; i < lineas->Count(); ++i)
        lineas->GetItem(i)->SetTipoReg(letra);
    for (int i = 0; i < contenedores->Count(); ++i)
        contenedores->GetItem(i)->SetTipoReg(letra);
}

void __ds_cabezal::Cambio_Estado(int id, int estado_nuevo)
{
    ejecuto_sentencia(Cons, {QStringLiteral("update ds000001 set estado=") + n(estado_nuevo), QStringLiteral("where id=") + n(id)});
}

void __ds_cabezal::seteo_estado(int id, int estado_nuevo)
{
    ejecuto_sentencia(Cons, {QStringLiteral(" Update ds000001 set "), QStringLiteral(" Estado=") + n(estado_nuevo),
                             QStringLiteral(" Where id=") + n(id)});
}

void __ds_cabezal::numerar_ds(int id, int nro_ds, const QString& usuario, const QDate& fecha)
{
    if (!anchos_)
        anchos_ = std::make_unique<TAnchosColumnas>(QStringLiteral("ds000001"), db_);
    {
        TTransaccion transaccion(db_);
        TEscrituraDna respuesta(db_, TTipoAdeudo::simplificada, id, QString::fromLatin1(kMotivoRespuesta));
        ejecuto_sentencia(Cons, {QStringLiteral(" Update ds000001 set DS=") + n(nro_ds) + coma,
                                 QStringLiteral("Numerado=") + Cons.StrQuoted(texto_fecha_ds(fecha)) + coma,
                                 QStringLiteral("AnoEnv=") + n(AnoEnv) + coma, QStringLiteral("NroEnv=") + n(NroEnv) + coma,
                                 QStringLiteral("Estado=3,"),
                                 QStringLiteral("usuario=") + Cons.StrQuoted(anchos_->corto(QStringLiteral("usuario"), usuario)) + coma,
                                 QStringLiteral("idtransaccion=") + Cons.StrQuoted(QString()), QStringLiteral("Where id=") + n(id)});
        lineas->marcoTodasSinTipoReg(id);
        respuesta.cierro();
        transaccion.commit();
    }
    // The header in memory follows, or its next save would write the old
    // number and state back.
    if (Id == id) {
        ds = nro_ds;
        numerado = fecha;
        estado = 3;
        idtransaccion.clear();
        for (int i = 0; i < lineas->Count(); ++i)
            lineas->GetItem(i)->TipoReg.clear();
        anoto_guardadas({QStringLiteral("DS"), QStringLiteral("Numerado"), QStringLiteral("AnoEnv"), QStringLiteral("NroEnv"),
                         QStringLiteral("estado"), QStringLiteral("idtransaccion"), QStringLiteral("ds000002")});
    }
}

void __ds_cabezal::guardoIdTransaccion(const QString& texto)
{
    ejecuto_sentencia(Cons, {QStringLiteral("update ds000001 set "), QStringLiteral("idtransaccion = ") + Cons.StrQuoted(texto),
                             QStringLiteral("where id = ") + n(Id)});
    // the declaration in memory holds what is stored, and its next save
    // neither writes it again nor takes it for another station's change
    idtransaccion = texto;
    anoto_guardadas({QStringLiteral("idtransaccion")});
}

// ---------------------------------------------------------------- look-ups

int __ds_cabezal::doy_id_por_numero(const QString& nro)
{
    return primer_entero(Cons, {QStringLiteral("select id from ds000001 where numero=") + Cons.StrQuoted(nro)}, QStringLiteral("id"));
}

bool __ds_cabezal::existe_numero(const QString& nro, int id)
{
    QStringList l{QStringLiteral("select numero from ds000001 where numero=") + Cons.StrQuoted(nro)};
    if (id > 0)
        l << QStringLiteral("and id<>") + n(id);
    const bool hay = abro_consulta(Cons, l);
    Cons.Close();
    return hay;
}

int __ds_cabezal::doy_codigo_ds(int nro_envio, int ano_envio)
{
    if (nro_envio == 0)
        return 0;
    return primer_entero(Cons, {QStringLiteral(" Select * from ds000001 where "), QStringLiteral(" anoEnv=") + n(ano_envio) + QStringLiteral(" and "),
                                QStringLiteral(" nroEnv=") + n(nro_envio)},
                         QStringLiteral("id"));
}

int __ds_cabezal::doy_codigo_ds_por_nro_ano(int nro_ds, int ano)
{
    return primer_entero(Cons, {QStringLiteral("Select * from ds000001 where "), QStringLiteral("AnoEnv=") + n(ano) + QStringLiteral(" and "),
                                QStringLiteral("ds=") + n(nro_ds)},
                         QStringLiteral("id"));
}

void __ds_cabezal::doy_carpeta_estado(int id, QString& nro, int& nro_ds, QString& tipo_reg, int& estado_ds)
{
    if (abro_consulta(Cons, {QStringLiteral(" select * from ds000001 where id=") + n(id)})) {
        nro = Cons.FieldByName(QStringLiteral("numero")).AsString();
        nro_ds = Cons.FieldByName(QStringLiteral("ds")).AsInteger();
        tipo_reg = Cons.FieldByName(QStringLiteral("TpoRgC")).AsString();
        estado_ds = Cons.FieldByName(QStringLiteral("estado")).AsInteger();
    }
    Cons.Close();
}

void __ds_cabezal::cargo_lista_envios(QTreeWidget* lista, const QString& declarante)
{
    struct Fila {
        int id;
        QString numero;
        QString tpotmt;
        int ds;
        QString tporgc;
        QString idtransaccion;
    };
    std::vector<Fila> filas;
    abro_consulta(Cons, {QStringLiteral("select * from ds000001"), QStringLiteral("where NOMBREDCL=") + Cons.StrQuoted(declarante),
                         QStringLiteral("and (estado=0 or estado=4 or estado=1)"), QStringLiteral("order by id")});
    for (; !Cons.Eof(); Cons.Next())
        filas.push_back({Cons.FieldByName(QStringLiteral("id")).AsInteger(), Cons.FieldByName(QStringLiteral("numero")).AsString(),
                         Cons.FieldByName(QStringLiteral("TPOTMT")).AsString(), Cons.FieldByName(QStringLiteral("ds")).AsInteger(),
                         Cons.FieldByName(QStringLiteral("tporgc")).AsString(), Cons.FieldByName(QStringLiteral("idtransaccion")).AsString()});
    Cons.Close();
    Congelo congelo(lista);
    lista->clear();
    for (const Fila& f : filas) {
        const QString operacion =
            primer_texto(Cons1, {QStringLiteral("select nombre from ds000003 where codigo=") + Cons1.StrQuoted(f.tpotmt)}, QStringLiteral("nombre"));
        QString tipo_envio;
        if (f.ds == 0)
            tipo_envio = QStringLiteral("Alta");
        else if (f.tporgc == QLatin1String("M"))
            tipo_envio = QStringLiteral("Modificacion");
        else if (f.tporgc == QLatin1String("B"))
            tipo_envio = QStringLiteral("Baja");
        else
            tipo_envio = QStringLiteral("Sin Operacion");
        agrego_fila(lista, f.numero, {operacion, QString::number(f.ds).rightJustified(8, QLatin1Char(' ')), tipo_envio, f.idtransaccion, QString()},
                    f.id, f.id);
    }
}

void __ds_cabezal::cargo_lista_envios_asos(QTreeWidget* lista, const QString& declarante)
{
    Congelo congelo(lista);
    lista->clear();
    abro_consulta(Cons, {QStringLiteral("select a.*,d.numero,d.ds,d.id from ds000001 d, ds000010 a"),
                         QStringLiteral("where d.NOMBREDCL=") + Cons.StrQuoted(declarante), QStringLiteral("and d.id=a.id_ds"),
                         QStringLiteral("and a.operacion>") + Cons.StrQuoted(QString()), QStringLiteral("and a.estado<>1"),
                         QStringLiteral("order by d.id,a.linea_ds,a.orden")});
    auto d = [&](const char* c, int ancho) { return QString::number(Cons.FieldByName(QLatin1String(c)).AsInteger()).rightJustified(ancho, QLatin1Char(' ')); };
    for (; !Cons.Eof(); Cons.Next()) {
        const int id = Cons.FieldByName(QStringLiteral("id_ds")).AsInteger();
        agrego_fila(lista, Cons.FieldByName(QStringLiteral("numero")).AsString(),
                    {d("ds", 6), d("linea_ds", 3), d("orden", 2), d("conoc", 4), d("linea", 4),
                     numero_para_mostrar(Cons.FieldByName(QStringLiteral("bultos")).AsFloat(), 3, 15),
                     texto_de_la_operacion(Cons.FieldByName(QStringLiteral("operacion")).AsString()), QString()},
                    id, id);
    }
    Cons.Close();
}

double __ds_cabezal::doy_total_bultos() const
{
    double t = 0;
    for (int i = 0; i < lineas->Count(); ++i)
        if (lineas->GetItem(i)->estado == 0)
            t += lineas->GetItem(i)->CntBul;
    return t;
}

double __ds_cabezal::doy_total_peso() const
{
    double t = 0;
    for (int i = 0; i < lineas->Count(); ++i)
        if (lineas->GetItem(i)->estado == 0)
            t += lineas->GetItem(i)->PesBru;
    return t;
}

QString __ds_cabezal::texto_de_la_operacion(const QString& letra)
{
    if (letra == QLatin1String("A"))
        return QStringLiteral("Alta");
    if (letra == QLatin1String("B"))
        return QStringLiteral("Baja");
    if (letra == QLatin1String("M"))
        return QStringLiteral("Modificacion");
    return QStringLiteral("Sin Operacion");
}

QString __ds_cabezal::doy_desc_contenedores(int linea) const
{
    QStringList numeros;
    const __ds_asociaciones* as = lineas->GetItem(linea)->asociaciones.get();
    for (int i = 0; i < as->Count(); ++i)
        for (int j = 0; j < as->GetItem(i)->contenedores->Count(); ++j)
            numeros << as->GetItem(i)->contenedores->GetItem(j)->numero;
    return numeros.join(QStringLiteral("/ "));
}

void __ds_cabezal::cargo_combo_clientes(QComboBox* combo)
{
    lleno_combo(combo, Cons,
                {QStringLiteral("select cliente from ds000001"), QStringLiteral("where cliente>=") + Cons.StrQuoted(QStringLiteral("0")),
                 QStringLiteral("group by cliente"), QStringLiteral("order by cliente")},
                QStringLiteral("cliente"));
}

void __ds_cabezal::cargo_combo_usuarios(QComboBox* combo)
{
    lleno_combo(combo, Cons,
                {QStringLiteral("select usuario from ds000001"), QStringLiteral("where usuario>=") + Cons.StrQuoted(QStringLiteral("0")),
                 QStringLiteral("group by usuario"), QStringLiteral("order by usuario")},
                QStringLiteral("usuario"));
}

QString __ds_cabezal::casilla_en_cargas()
{
    return primer_texto(Cons, {QStringLiteral("Select * from Configuracion")}, QStringLiteral("lugar"));
}

void __ds_cabezal::cargo_lista_vuvuz_numeradas_segun_manif(QStringList& lista, const QString& manifiesto, const QString& fecha)
{
    lista.clear();
    abro_consulta(Cons, {QStringLiteral("Select id from ds000001"), QStringLiteral("where estado=3"), QStringLiteral("and ds>0"),
                         QStringLiteral("and mandes=") + Cons.StrQuoted(manifiesto), QStringLiteral("and fechaManDes=") + Cons.StrQuoted(fecha),
                         QStringLiteral("order by id")});
    for (; !Cons.Eof(); Cons.Next())
        lista << Cons.Fields(0).AsString();
    Cons.Close();
}

void __ds_cabezal::cargo_lista_dst_numeradas(QStringList& lista)
{
    lista.clear();
    abro_consulta(Cons, {QStringLiteral("Select id from ds000001"), QStringLiteral("where estado=3"), QStringLiteral("and ds>0"),
                         QStringLiteral("and tpotmt=") + Cons.StrQuoted(QStringLiteral("Z")), QStringLiteral("order by id")});
    for (; !Cons.Eof(); Cons.Next())
        lista << Cons.Fields(0).AsString();
    Cons.Close();
}

int __ds_cabezal::doy_linea_asociada_segun_contenedor(const QString& contenedor, int id)
{
    return primer_entero(Cons, {QStringLiteral("select linea from ds000006"), QStringLiteral("where contenedor = ") + Cons.StrQuoted(contenedor),
                                QStringLiteral("and id = ") + n(id)},
                         QStringLiteral("linea"));
}

void __ds_cabezal::limpiarTipoRegs()
{
    if (ds <= 0)
        return;
    const QString vacio = Cons.StrQuoted(QString());
    const QString a = Cons.StrQuoted(QStringLiteral("A"));
    ejecuto_sentencia(Cons, {QStringLiteral("update ds000002 set tiporeg = ") + vacio, QStringLiteral("where id = ") + n(Id),
                             QStringLiteral("and tiporeg = ") + a});
    for (const char* t : {"ds000004", "ds000005", "ds000006", "ds000007"})
        ejecuto_sentencia(Cons, {QStringLiteral("update ") + QLatin1String(t) + QStringLiteral(" set tipo_reg = ") + vacio,
                                 QStringLiteral("where id = ") + n(Id), QStringLiteral("and tipo_reg = ") + a});
}

void __ds_cabezal::limpioListaDeEnvios()
{
    ejecuto_sentencia(Cons, {QStringLiteral("update ds000001 set estado = -1 "), QStringLiteral("where estado = 0 or estado = 4")});
}

// ---------------------------------------------------------------- containers

void __ds_cabezal::eliminar_contenedor(const QString& nro)
{
    const bool numerada = ds != 0;
    for (int i = 0; i < lineas->Count(); ++i) {
        __ds_asociaciones* as = lineas->GetItem(i)->asociaciones.get();
        for (int j = 0; j < as->Count(); ++j) {
            __ds_contenedores_asoc* cs = as->GetItem(j)->contenedores.get();
            for (int k = 0; k < cs->Count();) {
                if (cs->GetItem(k)->numero != nro) {
                    ++k;
                } else if (numerada) {
                    cs->GetItem(k)->tipo_reg = QStringLiteral("B");
                    ++k;
                } else {
                    cs->Delete(k);
                }
            }
        }
    }
    for (int i = contenedores->Count() - 1; i >= 0; --i)
        if (contenedores->GetItem(i)->Numero == nro) {
            if (numerada)
                contenedores->GetItem(i)->tipo_reg = QStringLiteral("B");
            else
                contenedores->Delete(i);
            break;
        }
}

void __ds_cabezal::desasociar_contenedor(const QString& nro)
{
    for (int i = 0; i < lineas->Count(); ++i) {
        __ds_asociaciones* as = lineas->GetItem(i)->asociaciones.get();
        for (int j = 0; j < as->Count(); ++j) {
            __ds_contenedores_asoc* cs = as->GetItem(j)->contenedores.get();
            for (int k = 0; k < cs->Count(); ++k)
                if (cs->GetItem(k)->numero == nro) {
                    cs->Delete(k);
                    break;
                }
        }
    }
}

void __ds_cabezal::elimino_contenedores_de_lineas_que_no_estan_en_contenedores()
{
    for (int i = 0; i < lineas->Count(); ++i) {
        __ds_asociaciones* as = lineas->GetItem(i)->asociaciones.get();
        for (int j = 0; j < as->Count(); ++j) {
            __ds_contenedores_asoc* cs = as->GetItem(j)->contenedores.get();
            for (int k = 0; k < cs->Count();)
                if (contenedores->esta_contenedor(cs->GetItem(k)->numero))
                    ++k;
                else
                    cs->Delete(k);
        }
    }
}

} // namespace korvanda
