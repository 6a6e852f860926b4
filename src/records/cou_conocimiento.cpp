#include "cou_conocimiento.h"

#include "Funciones_Generales.h"
#include "cou_configuracion.h"

namespace korvanda {

namespace g {
__conocimiento* conocimiento = nullptr;
}

namespace {

QString n(int v)
{
    return QString::number(v);
}

QString r(double v)
{
    return TQndQuery::FloatToStr(v);
}

// The settings switch that removes the blanks from a waybill's number when
// it is saved.
bool quito_espacios_numero()
{
    return g::configuracion && g::configuracion->quitar_espacios;
}

// The number a new waybill starts with: the settings' prefix when they ask
// for it.
QString numero_inicial()
{
    return g::configuracion && g::configuracion->agrega_prefijo ? g::configuracion->prefijo : QString();
}

QString sin_marcas(const QString& texto)
{
    QString t = texto;
    t.remove(QLatin1Char('<'));
    t.remove(QLatin1Char('>'));
    return t;
}

const QString modulo = QStringLiteral("cou_conocimiento");

} // namespace

__conocimiento::__conocimiento(DBConn* db, bool crearIndicePrimario) : db_(db)
{
    cons = std::make_unique<TQndQuery>(db);
    cons1 = std::make_unique<TQndQuery>(db);
    cons_numeracion = std::make_unique<TQndQuery>(db);
    cons_Rep = std::make_unique<TQndQuery>(db);
    if (crearIndicePrimario)
        creo_indices();
    partidas = std::make_unique<__partidas>(db);
    errores = std::make_unique<__errores_conoc>();
    mercaderias = std::make_unique<__mercaderias>(db);
    pagos = std::make_unique<__pagos>(db);
    Asoc = std::make_unique<__asociaciones>(db);
    imagenes = std::make_unique<__imagenes>(db);
    vuces = std::make_unique<__vuces>(db);
}

__conocimiento::~__conocimiento() = default;

void __conocimiento::creo_indices()
{
    cons->Close();
    cons->SQL.clear();
    cons->SQL << QStringLiteral("delete from CONOCIMIENTOS where id is null");
    cons->ExecSQL();

    // an index that is already there refuses to be created again
    const QStringList indices{
        QStringLiteral("create unique index CONOCIMIENTOSX01 on CONOCIMIENTOS (id)"),
        // several rows per waybill, told apart by their order
        QStringLiteral("create index CONOC_MERCADERIASX01 on CONOC_MERCADERIAS (idCono, orden)"),
        QStringLiteral("create index CONOC_PAGOSX01 on CONOC_PAGOS (idCono, orden)"),
    };
    for (const QString& sql : indices) {
        cons->SQL.clear();
        cons->SQL << sql;
        try {
            cons->ExecSQL();
        } catch (const EDatabaseError&) {
        }
    }
}

int __conocimiento::nuevo_numero(TQndQuery* consulta)
{
    TQndQuery* q = consulta ? consulta : cons_numeracion.get();
    q->Close();
    q->SQL.clear();
    q->SQL << QStringLiteral("select max(id) from CONOCIMIENTOS");
    q->Open();
    const int siguiente = (q->Eof() ? 0 : q->Fields(0).AsInteger()) + 1;
    q->Close();
    return siguiente;
}

void __conocimiento::escribo_cabezal(TQndQuery& q)
{
    auto t = [&](const QString& columna, const QString& valor) {
        return q.StrQuoted(anchos_.corto(columna, valor));
    };
    const QString coma = QStringLiteral(",");

    QString tipo_envio;
    if (TipoEnvio != 0)
        tipo_envio = QStringLiteral("TipoEnvio=") + n(TipoEnvio) + coma;
    else if (MonedaFlete < 1)
        tipo_envio = QStringLiteral("TipoEnvio=0,");
    else
        tipo_envio = QStringLiteral("TipoEnvio=8,");

    q.Close();
    q.SQL.clear();
    q.SQL << QStringLiteral("update CONOCIMIENTOS")
          << QStringLiteral("set numero=") + t(QStringLiteral("numero"), numero) + coma
          << QStringLiteral("nombrecons=") + t(QStringLiteral("nombrecons"), NombreCons) + coma
          << QStringLiteral("CodDocCons=") + n(CodDocCons) + coma
          << QStringLiteral("NumeroCons=") + t(QStringLiteral("NumeroCons"), NumeroCons) + coma
          << QStringLiteral("DireccionConsig=") + t(QStringLiteral("DireccionConsig"), DireccionConsig) + coma
          << QStringLiteral("TelefonoCons=") + t(QStringLiteral("TelefonoCons"), TelefonoCons) + coma
          << QStringLiteral("MailConsig=") + t(QStringLiteral("MailConsig"), CorreoCons) + coma
          << (Numerado ? QStringLiteral("Numerado=1,") : QStringLiteral("Numerado=0,"))
          << QStringLiteral("estado=") + n(estado) + coma
          << QStringLiteral("NumeroDNA=") + n(NumeroDNA) + coma
          << QStringLiteral("Pais=") + n(Pais) + coma
          << QStringLiteral("embarque=") + t(QStringLiteral("embarque"), embarque) + coma
          << QStringLiteral("descarga=") + t(QStringLiteral("descarga"), descarga) + coma
          << QStringLiteral("master=") + t(QStringLiteral("master"), master) + coma
          << QStringLiteral("operacion=") + t(QStringLiteral("operacion"), operacion) + coma
          << QStringLiteral("tipo_registro=") + t(QStringLiteral("tipo_registro"), tipo_registro) + coma
          << QStringLiteral("NombreRemitente=") + t(QStringLiteral("NombreRemitente"), NombreRemitente) + coma
          << QStringLiteral("DirRemitente=") + t(QStringLiteral("DirRemitente"), DirRemitente) + coma
          << QStringLiteral("TelRemitente=") + t(QStringLiteral("TelRemitente"), TelRemitente) + coma
          << QStringLiteral("opera=") + n(opera) + coma
          << QStringLiteral("PesoBruto=") + r(PesoBruto) + coma
          << QStringLiteral("TipoBulto=") + t(QStringLiteral("TipoBulto"), TipoBulto) + coma
          << QStringLiteral("Bultos=") + r(Bultos) + coma
          << QStringLiteral("Descripcion=") + t(QStringLiteral("Descripcion"), Descripcion) + coma
          << QStringLiteral("sust_peli=") + t(QStringLiteral("sust_peli"), sust_peli) + coma
          << QStringLiteral("dnamaster=") + n(dnamaster) + coma
          << QStringLiteral("MonedaFOB=") + n(MonedaFOB) + coma
          << QStringLiteral("ValorFOB=") + r(ValorFOB) + coma
          << QStringLiteral("MonedaFlete=") + n(MonedaFlete) + coma
          << tipo_envio
          << QStringLiteral("ValorFlete=") + r(ValorFlete) + coma
          << (obsequio ? QStringLiteral("obsequio=1,") : QStringLiteral("obsequio=0,"))
          << (noexpresa ? QStringLiteral("noexpresa=1,") : QStringLiteral("noexpresa=0,"))
          << (pagoConfirmado ? QStringLiteral("pagoConfirmado=1,") : QStringLiteral("pagoConfirmado=0,"))
          << QStringLiteral("MailAgente = ") + t(QStringLiteral("MailAgente"), MailAgente) + coma
          << QStringLiteral("TipoDocRemitente = ") + n(TipoDocRemitente) + coma
          << QStringLiteral("DocumentoRemitente = ") + t(QStringLiteral("DocumentoRemitente"), DocumentoRemitente) + coma
          << QStringLiteral("fechaNacimientoCons = ") + t(QStringLiteral("fechaNacimientoCons"), fechaNacimientoCons) + coma
          << QStringLiteral("validoFecha = ") + n(validoFecha) + coma
          << QStringLiteral("observacion = ") + t(QStringLiteral("observacion"), observacion) + coma
          << QStringLiteral("manifiesto=") + n(manifiesto)
          << QStringLiteral("where id=") + n(id);
}

void __conocimiento::borro_hijos(TQndQuery& q, int cod)
{
    static const QStringList tablas{
        QStringLiteral("delete from CONOC_PAGOS where idCono="),
        QStringLiteral("delete from PARTIDAS_ARANC where idConoc="),
        QStringLiteral("delete from CONOC_MERCADERIAS where idCono="),
        QStringLiteral("delete from CONOC_ASOC where idCono="),
        QStringLiteral("delete from CONOC_IMAGENES where idCono="),
        QStringLiteral("delete from CONOC_VUCE where idCono="),
    };
    for (const QString& sql : tablas) {
        q.Close();
        q.SQL.clear();
        q.SQL << sql + n(cod);
        q.ExecSQL();
    }
}

int __conocimiento::salvo()
{
    if (quito_espacios_numero())
        numero.remove(QLatin1Char(' '));
    DireccionConsig = primeros_caracteres(DireccionConsig, 250);
    CorreoCons = primeros_caracteres(CorreoCons, 250);

    const bool con_hijos = !hijos_ajenos_;
    // the widths are read once, before the transaction
    anchos_.preparo(db_);
    if (con_hijos) {
        partidas->preparo_anchos(db_);
        mercaderias->preparo_anchos(db_);
        pagos->preparo_anchos(db_);
        Asoc->preparo_anchos(db_);
        imagenes->preparo_anchos(db_);
        vuces->preparo_anchos(db_);
    }

    const int id_anterior = id;
    TQndQuery q(db_);
    TQndQuery* en_curso = &q;
    try {
        TTransaccion transaccion(db_);
        if (id == 0) {
            en_curso = cons_numeracion.get();
            const int nuevo = cons_numeracion->ProximoCodigo(QStringLiteral("CONOCIMIENTOS"), 0, QStringLiteral("id"));
            if (nuevo <= 0)
                throw EDatabaseError(QStringLiteral("No se pudo reservar un número para el conocimiento"));
            id = nuevo;
            en_curso = &q;
        }
        escribo_cabezal(q);
        q.ExecSQL();
        if (con_hijos) {
            borro_hijos(q, id);
            if (partidas->count() > 0)
                partidas->salvo(id, &q);
            if (mercaderias->count() > 0)
                mercaderias->salvo(id, &q);
            if (pagos->count() > 0)
                pagos->salvo(id, &q);
            if (Asoc->count() > 0)
                Asoc->salvo(id, &q);
            if (imagenes->count() > 0)
                imagenes->salvo(id, &q);
            if (vuces->count() > 0)
                vuces->salvo(id, &q);
        }
        transaccion.commit();
    } catch (const std::exception& e) {
        // nothing of this save is stored: a new waybill is new again
        id = id_anterior;
        error_de_sistema(modulo, QStringLiteral("Error al intentar salvar el conocimiento"), &e, en_curso->texto());
        return 0;
    }
    if (con_hijos)
        id_hijos_ = id;
    return id;
}

bool __conocimiento::cargo(int cod, bool para_mensaje, bool soloConcimiento)
{
    cons->Close();
    cons->SQL.clear();
    cons->SQL << QStringLiteral("select * from CONOCIMIENTOS") << QStringLiteral("where id=") + n(cod);
    cons->Open();
    if (cons->Eof()) {
        cons->Close();
        return false;
    }
    auto s = [&](const char* c) { return cons->FieldByName(QLatin1String(c)).AsString(); };
    auto e = [&](const char* c) { return cons->FieldByName(QLatin1String(c)).AsInteger(); };
    auto f = [&](const char* c) { return cons->FieldByName(QLatin1String(c)).AsFloat(); };

    id = e("id");
    manifiesto = e("manifiesto");
    numero = s("numero");
    NombreCons = s("nombrecons");
    CodDocCons = e("CodDocCons");
    NumeroCons = s("NumeroCons");
    DireccionConsig = s("DireccionConsig");
    TelefonoCons = s("TelefonoCons");
    Numerado = e("Numerado") == 1;
    estado = e("estado");
    NumeroDNA = e("NumeroDNA");
    Pais = e("Pais");
    embarque = s("embarque");
    descarga = s("descarga");
    master = s("master");
    operacion = s("operacion");
    tipo_registro = s("tipo_registro");
    NombreRemitente = s("NombreRemitente");
    DirRemitente = s("DirRemitente");
    TelRemitente = s("TelRemitente");
    opera = e("opera");
    PesoBruto = f("PesoBruto");
    TipoBulto = s("TipoBulto");
    Bultos = f("Bultos");
    Descripcion = s("Descripcion");
    CorreoCons = s("MailConsig");
    sust_peli = s("sust_peli");
    dnamaster = e("dnamaster");
    TipoEnvio = e("TipoEnvio");
    MonedaFOB = e("MonedaFOB");
    ValorFOB = f("ValorFOB");
    MonedaFlete = e("MonedaFlete");
    ValorFlete = f("ValorFlete");
    padre = e("padre");
    obsequio = e("obsequio") == 1;
    noexpresa = e("noexpresa") == 1;
    pagoConfirmado = e("pagoConfirmado") == 1;
    TipoDocRemitente = e("TipoDocRemitente");
    DocumentoRemitente = s("DocumentoRemitente");
    MailAgente = s("MailAgente");
    fechaNacimientoCons = s("fechaNacimientoCons");
    validoFecha = e("validoFecha");
    cantEncomiendas = e("cantEncomiendas");
    observacion = s("observacion");
    cons->Close();

    if (soloConcimiento) {
        // the lists in memory are those of whatever was loaded before
        if (id_hijos_ != id)
            hijos_ajenos_ = true;
        return true;
    }

    if (para_mensaje) {
        for (QString* t : {&numero, &NombreCons, &NumeroCons, &DireccionConsig, &TelefonoCons, &embarque, &descarga,
                           &master, &operacion, &tipo_registro, &NombreRemitente, &DirRemitente, &TelRemitente,
                           &TipoBulto, &Descripcion, &sust_peli})
            *t = sin_marcas(*t);
    }
    partidas->cargo(id);
    mercaderias->cargo(id);
    pagos->cargo(id);
    Asoc->cargo(id);
    imagenes->cargo(id);
    vuces->cargo(id);
    id_hijos_ = id;
    hijos_ajenos_ = false;
    return true;
}

void __conocimiento::inicializo()
{
    id = 0;
    manifiesto = 0;
    numero = numero_inicial();
    tipo = -1;
    NombreCons.clear();
    CodDocCons = -1;
    NumeroCons.clear();
    DireccionConsig.clear();
    TelefonoCons.clear();
    CorreoCons.clear();
    fechaNacimientoCons.clear();
    validoFecha = 0;
    Numerado = false;
    estado = 0;
    NumeroDNA = 0;
    Pais = 0;
    embarque.clear();
    descarga.clear();
    master.clear();
    operacion.clear();
    tipo_registro = QStringLiteral("A");
    NombreRemitente.clear();
    DirRemitente.clear();
    TelRemitente.clear();
    TipoDocRemitente = 0;
    DocumentoRemitente.clear();
    cantEncomiendas = 0;
    observacion.clear();
    MailAgente.clear();
    opera = 0;
    PesoBruto = 0.0;
    TipoBulto = QStringLiteral("PCS");
    Bultos = 0.0;
    Descripcion.clear();
    TipoEnvio = 0;
    MonedaFOB = 0;
    ValorFOB = 0.0;
    MonedaFlete = 0;
    ValorFlete = 0.0;
    padre = 0;
    sust_peli.clear();
    dnamaster = 0;
    noexpresa = false;
    obsequio = false;
    pagoConfirmado = false;
    partidas->Clear();
    mercaderias->Clear();
    pagos->Clear();
    Asoc->Clear();
    imagenes->Clear();
    vuces->Clear();
    id_hijos_ = 0;
    hijos_ajenos_ = false;
}

bool __conocimiento::baja(int cod)
{
    try {
        TTransaccion transaccion(db_);
        cons->Close();
        cons->SQL.clear();
        cons->SQL << QStringLiteral("delete from CONOCIMIENTOS") << QStringLiteral("where id=") + n(cod);
        cons->ExecSQL();
        borro_hijos(*cons, cod);
        transaccion.commit();
    } catch (const std::exception& e) {
        error_de_sistema(modulo, QStringLiteral("Error al intentar eliminar el conocimiento"), &e, cons->texto());
        return false;
    }
    return true;
}

} // namespace korvanda
