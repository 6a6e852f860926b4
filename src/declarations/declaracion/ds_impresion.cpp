// The declaration printed as an HTML page from five templates, and the two
// list queries of the header: the chooser's and the report's.
//
// Every value taken from the declaration or a catalogue is escaped before it
// goes into a template: a description such as "<CAJAS> & CO" must print as
// written and never become markup. The heading rows and the body tag are the
// page's own markup and go in as they are.

#include "ds_cabezal.h"
#include "ds_catalogos.h"
#include "ds_impresion.h"
#include "ds_tablas.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "PageBuffer.h"
#include "ob_aduanas.h"
#include "ob_recintos.h"
#include "ob_tipotransp.h"
#include "obj_Monedas.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTreeWidget>
#include <limits>
#include <optional>
#include <vector>

namespace korvanda {

namespace {

QString e(const QString& texto)
{
    return escapo_html(texto);
}

QString nombre_recinto(const QString& codigo)
{
    return g::recintos_ds ? g::recintos_ds->doy_nombre(codigo.trimmed().toInt()) : QString();
}

// A date the declaration keeps as "yyyyMMdd", as the clerk reads dates; a
// blank stays blank, and anything else is printed as it is.
QString fecha_impresa(const QString& guardada)
{
    const QString t = guardada.trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : t;
}

// "a / b" of what there is of both
QString uno_y_otro(const QString& a, const QString& b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    return x.isEmpty() || y.isEmpty() ? x + y : x + QStringLiteral(" / ") + y;
}

// A whole number typed in a filter; nothing for any other text.
std::optional<qint64> entero_de_filtro(const QString& texto)
{
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

struct Plantilla {
    QString archivo;
    TTopePagina tope; // the page's
    std::optional<TPageBuffer> pagina;
    bool falta = false;
    // Loaded on first use, by the buffer's own rules (the folder's, else the
    // program's); `falta` once it could not be had.
    TPageBuffer& doy()
    {
        if (!pagina) {
            pagina.emplace(tope);
            falta = !pagina->SourceFromFile(archivo);
        }
        return *pagina;
    }
};

QString filas_asociaciones(const __ds_linea& linea, Plantilla& manif, Plantilla& stock)
{
    if (linea.asociaciones->Count() == 0)
        return {};
    const bool es_stock = linea.asociaciones->GetItem(0)->tipo != 0;
    TPageBuffer& p = es_stock ? stock.doy() : manif.doy();
    QStringList filas;
    p.ResetVarVals();
    if (es_stock) {
        p.SetVarVal(QStringLiteral("deposito"), QStringLiteral("<b>Deposito</b>"));
        p.SetVarVal(QStringLiteral("nom_deposito"), QStringLiteral("<b>Nombre</b>"));
        p.SetVarVal(QStringLiteral("ano_mov"), QStringLiteral("<b>Año</b>"));
        p.SetVarVal(QStringLiteral("stock"), QStringLiteral("<b>Movimiento</b>"));
        p.SetVarVal(QStringLiteral("cant_bultos"), QStringLiteral("<b>Bultos</b>"));
        p.SetVarVal(QStringLiteral("peso"), QStringLiteral("<b>Peso bruto</b>"));
    } else {
        p.SetVarVal(QStringLiteral("tipo_manif"), QStringLiteral("<b>Tipo</b>"));
        p.SetVarVal(QStringLiteral("tipo_transp"), QStringLiteral("<b>Tipo Transp.</b>"));
        p.SetVarVal(QStringLiteral("Numero"), QStringLiteral("<b>Manifiesto</b>"));
        p.SetVarVal(QStringLiteral("fecha"), QStringLiteral("<b>Fecha</b>"));
        p.SetVarVal(QStringLiteral("conoc"), QStringLiteral("<b>Conoc.</b>"));
        p.SetVarVal(QStringLiteral("linea"), QStringLiteral("<b>Linea</b>"));
        p.SetVarVal(QStringLiteral("recinto"), QStringLiteral("<b>Recinto</b>"));
        p.SetVarVal(QStringLiteral("cant_bultos"), QStringLiteral("<b>Bultos</b>"));
        p.SetVarVal(QStringLiteral("peso"), QStringLiteral("<b>Peso bruto</b>"));
    }
    filas << p.Content();
    for (int i = 0; i < linea.asociaciones->Count(); ++i) {
        const __ds_asociacion& a = *linea.asociaciones->GetItem(i);
        p.ResetVarVals();
        p.SetVarVal(QStringLiteral("tipo_manif"), a.tipo_manifiesto != 0 ? QStringLiteral("EGRESO") : QStringLiteral("INGRESO"));
        p.SetVarVal(QStringLiteral("tipo_transp"),
                    e(g::tipo_transporte_ds ? g::tipo_transporte_ds->doy_nombre(a.tipo_transporte) : QString()));
        p.SetVarVal(QStringLiteral("Numero"), e(a.numero_manif));
        p.SetVarVal(QStringLiteral("fecha"), e(fecha_impresa(a.arribo)));
        p.SetVarVal(QStringLiteral("conoc"), e(a.numero_conoc));
        p.SetVarVal(QStringLiteral("linea"), QString::number(a.numero_linea));
        p.SetVarVal(QStringLiteral("recinto"), e(a.cod_recinto));
        p.SetVarVal(QStringLiteral("deposito"), e(a.cod_depo));
        p.SetVarVal(QStringLiteral("nom_deposito"), e(nombre_recinto(a.cod_depo)));
        p.SetVarVal(QStringLiteral("ano_mov"), QString::number(a.ano_mov));
        p.SetVarVal(QStringLiteral("stock"), QString::number(a.nro_stock, 'f', 0));
        p.SetVarVal(QStringLiteral("cant_bultos"), numero_para_mostrar(a.cant_bultos, 3));
        p.SetVarVal(QStringLiteral("peso"), numero_para_mostrar(a.bruto, 3));
        filas << p.Content();
    }
    return filas.join(QStringLiteral("\r\n"));
}

QString filas_lineas(const __ds_lineas& lineas, TPageBuffer& p, Plantilla& manif, Plantilla& stock)
{
    QStringList filas;
    p.ResetVarVals();
    p.SetVarVal(QStringLiteral("lin"), QStringLiteral("<b>Nro</b>"));
    p.SetVarVal(QStringLiteral("Mercaderia"), QStringLiteral("<b>Mercaderia</b>"));
    p.SetVarVal(QStringLiteral("Marcas"), QStringLiteral("<b>Marcas</b>"));
    p.SetVarVal(QStringLiteral("cant_bultos"), QStringLiteral("<b>Bultos</b>"));
    p.SetVarVal(QStringLiteral("tipo_bul"), QStringLiteral("<b>Tipo</b>"));
    p.SetVarVal(QStringLiteral("peso"), QStringLiteral("<b>Peso Bruto</b>"));
    p.SetVarVal(QStringLiteral("consignatario"), QStringLiteral("<b>Responsable Operacion</b>"));
    p.SetVarVal(QStringLiteral("Embarque"), QStringLiteral("<b>Embarque</b>"));
    p.SetVarVal(QStringLiteral("Destino"), QStringLiteral("<b>Destino</b>"));
    p.SetVarVal(QStringLiteral("Valor"), QStringLiteral("<b>Valor</b>"));
    p.SetVarVal(QStringLiteral("Moneda"), QStringLiteral("<b>Moneda</b>"));
    p.SetVarVal(QStringLiteral("asociaciones"), QStringLiteral("<hr>"));
    filas << p.Content();
    for (int i = 0; i < lineas.Count(); ++i) {
        const __ds_linea& l = *lineas.GetItem(i);
        // the association rows first: the line's copy is filled in one go
        const QString asociaciones = filas_asociaciones(l, manif, stock);
        p.ResetVarVals();
        p.SetVarVal(QStringLiteral("lin"), QString::number(i + 1));
        p.SetVarVal(QStringLiteral("Mercaderia"), e(l.Descripcion));
        p.SetVarVal(QStringLiteral("Marcas"), e(l.Marcas));
        p.SetVarVal(QStringLiteral("cant_bultos"), numero_para_mostrar(l.CntBul, 3));
        p.SetVarVal(QStringLiteral("tipo_bul"), e(l.TpoBul));
        p.SetVarVal(QStringLiteral("peso"), numero_para_mostrar(l.PesBru, 3));
        p.SetVarVal(QStringLiteral("consignatario"), e(l.NbCons));
        p.SetVarVal(QStringLiteral("Embarque"), e(l.PuerEmb));
        p.SetVarVal(QStringLiteral("Destino"), e(l.PuerDestino));
        p.SetVarVal(QStringLiteral("valor"), l.valor > 0 ? numero_para_mostrar(l.valor, 2) : QString());
        p.SetVarVal(QStringLiteral("moneda"), e(g::monedas ? g::monedas->doy_nombre(l.moneda) : QString()));
        // rows of this page, counted when they were made
        p.SetBloque(QStringLiteral("asociaciones"), asociaciones);
        filas << p.Content();
    }
    return filas.join(QStringLiteral("\r\n"));
}

QString filas_contenedores(const __ds_contenedores& contenedores, TPageBuffer& p)
{
    QStringList filas;
    p.ResetVarVals();
    p.SetVarVal(QStringLiteral("numero"), QStringLiteral("<b>Numero</b>"));
    p.SetVarVal(QStringLiteral("tamano"), QStringLiteral("<b>Tamaño</b>"));
    for (const char* precinto : {"precinto1", "precinto2", "precinto3"})
        p.SetVarVal(QLatin1String(precinto), QStringLiteral("<b>Precinto</b>"));
    filas << p.Content();
    for (int i = 0; i < contenedores.Count(); ++i) {
        const __ds_contenedor& c = *contenedores.GetItem(i);
        p.ResetVarVals();
        p.SetVarVal(QStringLiteral("numero"), e(c.Numero));
        p.SetVarVal(QStringLiteral("tamano"), e(g::tipo_contenedor ? g::tipo_contenedor->doy_nombre(c.Tamano) : QString()));
        for (int k = 0; k < 3; ++k)
            p.SetVarVal(QStringLiteral("precinto") + QString::number(k + 1),
                        k < c.precintos->Count() ? e(c.precintos->GetItem(k)->precinto) : QStringLiteral(" "));
        filas << p.Content();
    }
    return filas.join(QStringLiteral("\r\n"));
}

} // namespace

TCabezalImpreso cabezal_impreso(const __ds_cabezal& ds)
{
    TCabezalImpreso c;
    c.declarante = ds.NombreDcl;
    c.operacion = ds.TpoTmt;
    c.aduana = ds.CodAdu;
    c.transportista = ds.Transportista;
    c.deposito = ds.DepDest.trimmed();
    c.manifiesto = ds.ManDes.trimmed();
    c.fecha_manifiesto = QDate::fromString(ds.FechaManDes.trimmed(), QStringLiteral("yyyyMMdd"));
    return c;
}

QString __ds_cabezal::imprimo_ds(const QString& dir_html, const QString& dir_fondo, bool mostrar, QString* archivo,
                                 const TCabezalImpreso* cabezal_dado)
{
    if (archivo)
        archivo->clear();
    QString carpeta = dir_html;
    while (carpeta.endsWith(QLatin1Char('\\')) || (carpeta.size() > 1 && carpeta.endsWith(QLatin1Char('/'))))
        carpeta.chop(1);
    const QString ruta_cabezal = carpeta + QStringLiteral("/DS.Cabezal.html");
    const QString ruta_lineas = carpeta + QStringLiteral("/DS.Lineas.html");
    const QString ruta_contenedores = carpeta + QStringLiteral("/DS.Contenedores.html");
    for (const QString& ruta : {ruta_cabezal, ruta_lineas, ruta_contenedores}) {
        if (!existe_plantilla(ruta)) {
            mensaje_error(QStringLiteral("No se encontro archivo ") + ruta + QStringLiteral(". ") + QLatin1Char('\r')
                          + QStringLiteral("Verifique el directorio html en la configuracion."));
            return {};
        }
    }
    // one ceiling for the whole page: its rows count as they are made
    const TTopePagina tope;
    TPageBuffer cabezal(tope);
    TPageBuffer linea(tope);
    TPageBuffer contenedor(tope);
    // the first that cannot be had has said why: one message, no page
    if (!cabezal.SourceFromFile(ruta_cabezal) || !linea.SourceFromFile(ruta_lineas)
        || !contenedor.SourceFromFile(ruta_contenedores))
        return {};
    Plantilla manif{carpeta + QStringLiteral("/DS.Asociacion.Manif.html"), tope, std::nullopt};
    Plantilla stock{carpeta + QStringLiteral("/DS.Asociacion.Stock.html"), tope, std::nullopt};

    cabezal.SetVarVal(QStringLiteral("body"), QStringLiteral("<body style=\"font-family: Arial; font-size: 8 pt; line-height: 100%\" background=\"")
                                                  + escapo_html(dir_fondo) + QStringLiteral("fondo.gif\" bgproperties=\"fixed\">"));
    // what has no number yet prints nothing, not a placeholder
    const bool numerada = ds >= 1;
    cabezal.SetVarVal(QStringLiteral("Numero"), numerada ? QString::number(ds).rightJustified(6, QLatin1Char('0')) : QString());
    cabezal.SetVarVal(QStringLiteral("Fecha"), numerada ? numerado.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    const TCabezalImpreso c = cabezal_dado ? *cabezal_dado : cabezal_impreso(*this);
    cabezal.SetVarVal(QStringLiteral("declarante"), e(c.declarante));
    cabezal.SetVarVal(QStringLiteral("cTO"), e(c.operacion));
    cabezal.SetVarVal(QStringLiteral("TipoOper"),
                      e(g::ds_tipos_operacion ? g::ds_tipos_operacion->doy_nombre(c.operacion) : QString()));
    cabezal.SetVarVal(QStringLiteral("cod_adu"), QString::number(c.aduana).rightJustified(3, QLatin1Char('0')));
    cabezal.SetVarVal(QStringLiteral("aduana"), e(g::aduanas ? g::aduanas->doy_nombre(c.aduana) : QString()));
    cabezal.SetVarVal(QStringLiteral("cod_Tr"), QString());
    cabezal.SetVarVal(QStringLiteral("transportista"), e(c.transportista));
    if (c.operacion == QLatin1String("D")) {
        cabezal.SetVarVal(QStringLiteral("NombreDestino"), QStringLiteral("Deposito Destino"));
        cabezal.SetVarVal(QStringLiteral("Destino"), e(uno_y_otro(c.deposito, nombre_recinto(c.deposito))));
    } else {
        cabezal.SetVarVal(QStringLiteral("NombreDestino"), QStringLiteral("Manifiesto Salida"));
        cabezal.SetVarVal(QStringLiteral("Destino"),
                          e(uno_y_otro(c.manifiesto, c.fecha_manifiesto.toString(QStringLiteral("dd/MM/yyyy")))));
    }
    // the rows were counted against the page's ceiling as they were made:
    // the header takes them in without counting them again
    cabezal.SetBloque(QStringLiteral("lineas"), filas_lineas(*lineas, linea, manif, stock));
    if (manif.falta || stock.falta || tope.excedido())
        return {};
    cabezal.SetBloque(QStringLiteral("contenedores"), filas_contenedores(*contenedores, contenedor));
    if (tope.excedido())
        return {};
    // made once: shown and returned as it is
    const QString pagina = cabezal.Content();
    if (tope.excedido())
        return {};
    if (mostrar) {
        TPageBuffer salida;
        salida.SourceFromString(pagina, cabezal.Origen());
        salida.Documento = QFileInfo(cabezal.Origen()).completeBaseName();
        const QString abierto = salida.ViewContent(QStringLiteral(".HTML"));
        if (archivo)
            *archivo = abierto;
    }
    return pagina;
}

// ---------------------------------------------------------------- lists

void __ds_cabezal::cargo_lista(QTreeWidget* lista, bool todas, const QString& nro_ds, const QString& nro_propio, const QDate& hasta,
                               const QDate& desde, int estado, const QString& operacion)
{
    const QString formato = QStringLiteral("yyyyMMdd");
    const QString dia_siguiente = hasta.addDays(1).toString(formato);
    const QString primer_dia = desde.toString(formato);
    const QString propio = nro_propio.trimmed();
    const QString numero_ds = nro_ds.trimmed();

    Congelo congelo(lista);
    lista->clear();
    // only the columns the list shows: a row of the table is wide
    QStringList sql{QStringLiteral("select id, estado, numero, TPOTMT, DS, mandes, fechaIngresado from ds000001"),
                    QStringLiteral("where 1=1")};
    if (numero_ds.isEmpty() && propio.isEmpty()) {
        sql << QStringLiteral("and fechaIngresado <") + Cons.StrQuoted(dia_siguiente);
        sql << QStringLiteral("and fechaIngresado >=") + Cons.StrQuoted(primer_dia);
    }
    if (!operacion.isEmpty())
        sql << QStringLiteral("and TPOTMT = ") + Cons.StrQuoted(operacion);
    if (estado != -1)
        sql << QStringLiteral("and estado = ") + QString::number(estado);
    if (!propio.isEmpty())
        sql << QStringLiteral("and numero like ") + Cons.StrLikeContiene(propio);
    if (!numero_ds.isEmpty()) {
        // the customs number is a number: any other text matches nothing
        // (compared as text, PostgreSQL refuses the query)
        if (const auto v = entero_de_filtro(numero_ds))
            sql << QStringLiteral("and ds = ") + QString::number(*v);
        else
            sql << QStringLiteral("and 1=0");
    }
    sql << QStringLiteral("order by id desc");

    struct Fila {
        int id;
        int estado;
        QString numero;
        QString tpotmt;
        int ds;
        QString mandes;
        QString fecha;
    };
    std::vector<Fila> filas;
    const qsizetype tope = todas ? qsizetype(1410065408) : qsizetype(100);
    if (abro_consulta(Cons, sql)) {
        for (; !Cons.Eof() && qsizetype(filas.size()) < tope; Cons.Next())
            filas.push_back({Cons.Fields(0).AsInteger(), Cons.Fields(1).AsInteger(), Cons.Fields(2).AsString(), Cons.Fields(3).AsString(),
                             Cons.Fields(4).AsInteger(), Cons.Fields(5).AsString(), Cons.Fields(6).AsString()});
    }
    Cons.Close();

    // the operation names once, not one query per row
    QHash<QString, QString> nombres;
    if (abro_consulta(Cons1, {QStringLiteral("select codigo, nombre from ds000003")}))
        for (; !Cons1.Eof(); Cons1.Next())
            nombres.insert(Cons1.FieldByName(QStringLiteral("codigo")).AsString(), Cons1.FieldByName(QStringLiteral("nombre")).AsString());
    Cons1.Close();

    FilasNuevas nuevas;
    nuevas.reservo(qsizetype(filas.size()));
    const QDate cero(1899, 12, 30);
    for (const Fila& f : filas) {
        // as fecha_formateada gives it with "dd/MM/yyyy", without a pattern read for every row
        const QDate d = fecha_de_yyyymmdd(QString::number(f.fecha.trimmed().toLongLong()));
        const QString fecha = d.isValid() && d > cero ? dia_mes_ano(d) : QString();
        nuevas.agrego(agrego_fila(nullptr, f.numero,
                                  {nombres.value(f.tpotmt), QString::number(f.ds).rightJustified(10, QLatin1Char(' ')), f.mandes, fecha},
                                  f.estado, f.id));
    }
    nuevas.paso_a(lista);
}

void __ds_cabezal::Listado(QTreeWidget* lista, const QString& operacion, int numeradas, const QString& usuario, const QString& cliente,
                           const QDate& hasta, const QDate& desde)
{
    const QString formato = QStringLiteral("yyyyMMdd");
    Congelo congelo(lista);
    lista->clear();
    QStringList sql{QStringLiteral("select c.*,t.nombre as nombreoper from ds000001 c, ds000003 t"),
                    QStringLiteral("where c.fechaingresado>=") + Cons.StrQuoted(desde.toString(formato)),
                    QStringLiteral("and c.fechaingresado<=") + Cons.StrQuoted(hasta.toString(formato)),
                    QStringLiteral("and t.codigo=c.tpotmt")};
    if (!operacion.isEmpty())
        sql << QStringLiteral("and c.TPOTMT=") + Cons.StrQuoted(operacion);
    if (!cliente.isEmpty())
        sql << QStringLiteral("and c.Cliente=") + Cons.StrQuoted(cliente);
    if (!usuario.isEmpty())
        sql << QStringLiteral("and c.usuario=") + Cons.StrQuoted(usuario);
    if (numeradas == 1)
        sql << QStringLiteral("and c.ds>0");
    else if (numeradas > 1)
        sql << QStringLiteral("and c.ds=0");
    sql << QStringLiteral("and c.ds is not null");
    if (abro_consulta(Cons, sql)) {
        for (; !Cons.Eof(); Cons.Next()) {
            auto s = [&](const char* c) { return Cons.FieldByName(QLatin1String(c)).AsString(); };
            const QDate fecha = fecha_de_texto_ds(s("numerado"));
            agrego_fila(lista, s("numero"),
                        {s("ds"), fecha.isValid() ? fecha.toString(QStringLiteral("dd/MM/yyyy")) : QString(), s("nombreoper"), s("mandes"),
                         s("depdes"), s("cliente"), s("usuario")});
        }
    }
    Cons.Close();
}

// ---------------------------------------------------------------- the print command

QString carpeta_plantillas_ds()
{
    return carpeta_plantillas() + QLatin1Char('/');
}

QString imprimo_declaracion(__ds_cabezal& ds, const TCabezalImpreso* cabezal)
{
    const QString carpeta = carpeta_plantillas_ds();
    QString archivo;
    ds.imprimo_ds(carpeta, carpeta, true, &archivo, cabezal);
    return archivo;
}

} // namespace korvanda
