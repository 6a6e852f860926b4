/*
 * Answers questions about the shipment types in TIPO_ENVIOS, fills and saves the lists that show
 * them, and matches values to their bands. Construction first makes sure that the weight columns
 * exist, because tipo_envio filters on them. After that the methods run their queries on the
 * shared cons, copy what they need and close it, so a loop over its rows must not call another
 * method of the same object. To check a declared value, es_codigo_valido gets a rate from
 * cambio_de, converts to dollars and leaves the band test to valor_en_rango.
 */
#include "cou_tipo_envio.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "ob_tipocambio.h"
#include "obj_Monedas.h"

#include <QComboBox>
#include <QTreeWidget>

namespace korvanda {

namespace g {
__tipo_envio* tipos_envio = nullptr;
}

__tipo_envio::__tipo_envio(DBConn* db)
    : cons(std::make_unique<TQndQuery>(db))
{
    // Older tables lack the weight band; the probe opens whenever minpeso exists.
    if (pruebo_consulta(*cons, {QStringLiteral("select minpeso from TIPO_ENVIOS"), QStringLiteral("where codigo=1")}))
        return;
    // The order matters: the columns come before the updates that fill them, and the general
    // maxpeso=999999 comes before the limit of 20 for code 11, which it would otherwise overwrite.
    // With these defaults a weight of 25 fits the other types but not code 11.
    for (const QString& s : {QStringLiteral("alter table TIPO_ENVIOS add minpeso float"),
                             QStringLiteral("alter table TIPO_ENVIOS add maxpeso float"),
                             QStringLiteral("update TIPO_ENVIOS set maxpeso=999999 where 1 = 1"),
                             QStringLiteral("update TIPO_ENVIOS set minpeso=0 where 1 = 1"),
                             QStringLiteral("update TIPO_ENVIOS set maxpeso=20 where codigo=11")})
        ejecuto_sin_error(*cons, {s});
}

// Quoted date text with the year first and zero-padded month and day, so it reads the same under
// any regional setting.
static QString dia(const TQndQuery& q, const QDate& fecha)
{
    return q.StrQuoted(fecha.toString(QStringLiteral("yyyyMMdd")));
}

void __tipo_envio::cargo_combo(QComboBox* combo, int tipo, const QDate& fecha)
{
    // Both ends of the validity period count: a type is still offered on its hasta day.
    QStringList l{QStringLiteral("select * from TIPO_ENVIOS"), QStringLiteral("where desde <=") + dia(*cons, fecha),
                  QStringLiteral("and hasta >= ") + dia(*cons, fecha)};
    if (tipo != -1)
        l << QStringLiteral("and tipo=") + QString::number(tipo);
    l << QStringLiteral("order by codigo");
    abro_consulta(*cons, l);
    combo->clear();
    for (; !cons->Eof(); cons->Next())
        agrego_combo(combo, cons->FieldByName(QStringLiteral("texto")).AsString(),
                     cons->FieldByName(QStringLiteral("codigo")).AsInteger());
    cons->Close();
}

QString __tipo_envio::doy_nombre(int cod)
{
    abro_consulta(*cons, {QStringLiteral("select * from TIPO_ENVIOS"), QStringLiteral("where codigo=") + QString::number(cod)});
    const QString r = cons->Eof() ? nombre_no_determinado() : cons->FieldByName(QStringLiteral("texto")).AsString();
    cons->Close();
    return r;
}

// Value bands include both ends, so a value on a shared border matches two types and the ordering
// decides. With bands 0 to 200 and 200 to 2000, a value of 200 gets the first, whose maximo is
// smaller.
int __tipo_envio::tipo_envio(double valor, int tipo, double Peso, const QDate& fecha)
{
    // The test maximo<>0 matters for a value of 0: a row with minimo and maximo both 0 would
    // otherwise match it and, having the smallest maximo, sort first.
    QStringList l{QStringLiteral("select * from TIPO_ENVIOS"),
                  QStringLiteral("where tipo=") + QString::number(tipo),
                  QStringLiteral("and minimo<=") + TQndQuery::FloatToStr(valor),
                  QStringLiteral("and maximo>=") + TQndQuery::FloatToStr(valor),
                  QStringLiteral("and maximo<>0"),
                  QStringLiteral("and desde<=") + dia(*cons, fecha),
                  QStringLiteral("and hasta>=") + dia(*cons, fecha)};
    // The weight band excludes its lower end and includes its upper one, so 20 falls in a band
    // from 0 to 20 and not in one that starts at 20. A weight of 0 or less drops the filter, and
    // the type is chosen by value and date alone.
    if (Peso > 0)
        l << QStringLiteral("and minpeso<") + TQndQuery::FloatToStr(Peso)
          << QStringLiteral("and maxpeso>=") + TQndQuery::FloatToStr(Peso);
    l << QStringLiteral("order by maximo, codigo");
    abro_consulta(*cons, l);
    const int r = cons->Eof() ? -1 : cons->FieldByName(QStringLiteral("codigo")).AsInteger();
    cons->Close();
    return r;
}

QString __tipo_envio::doy_codigo_dna(int Cod)
{
    abro_consulta(*cons, {QStringLiteral("Select codigoDNA From TIPO_ENVIOS Where codigo=") + QString::number(Cod)});
    const QString r = cons->Eof() ? QString() : cons->FieldByName(QStringLiteral("codigoDNA")).AsString();
    cons->Close();
    return r;
}

QString __tipo_envio::nombre_no_determinado()
{
    return QStringLiteral("NO DETERMINADO");
}

QHash<int, QString> __tipo_envio::letras_y_nombres()
{
    // Fields are read by position, so the select list must stay in the order codigo, codigoDNA,
    // texto. If a code came twice, the later row would replace the earlier one in the hash.
    QHash<int, QString> r;
    abro_consulta(*cons, {QStringLiteral("select codigo, codigoDNA, texto from TIPO_ENVIOS")});
    for (; !cons->Eof(); cons->Next())
        r.insert(cons->Fields(0).AsInteger(), cons->Fields(1).AsString() + QStringLiteral(" - ") + cons->Fields(2).AsString());
    cons->Close();
    return r;
}

bool __tipo_envio::declara_partidas(int Cod)
{
    abro_consulta(*cons, {QStringLiteral("Select * From TIPO_ENVIOS Where codigo=") + QString::number(Cod)});
    // Eof is tested first, so the letter is read only when there is a row, and an unknown code
    // yields true.
    const bool r = cons->Eof() || cons->FieldByName(QStringLiteral("codigoDNA")).AsString() == QLatin1String("B");
    cons->Close();
    return r;
}

QString __tipo_envio::doyNombrePorLetra(const QString& letra)
{
    abro_consulta(*cons, {QStringLiteral("select * from TIPO_ENVIOS"), QStringLiteral("where codigoDna = ") + cons->StrQuoted(letra)});
    const QString r = cons->Eof() ? nombre_no_determinado() : cons->FieldByName(QStringLiteral("texto")).AsString();
    cons->Close();
    return r;
}

// The direction is part of the search, so a name used for both entry and exit gives the code of
// the one asked for.
int __tipo_envio::doy_codigo(const QString& nombre, int tipo)
{
    abro_consulta(*cons, {QStringLiteral("select * from TIPO_ENVIOS"), QStringLiteral("where texto=") + cons->StrQuoted(nombre),
                          QStringLiteral("and tipo=") + QString::number(tipo)});
    const int r = cons->Eof() ? -1 : cons->FieldByName(QStringLiteral("codigo")).AsInteger();
    cons->Close();
    return r;
}

void __tipo_envio::cargo_listview_config(QTreeWidget* lista, int tipo)
{
    abro_consulta(*cons, {QStringLiteral("select * from TIPO_ENVIOS"), QStringLiteral("where tipo=") + QString::number(tipo),
                          QStringLiteral("order by maximo")});
    for (; !cons->Eof(); cons->Next()) {
        const int codigo = cons->FieldByName(QStringLiteral("codigo")).AsInteger();
        // The code travels with the row as its image index; salvo_listview_config reads it back
        // through imagen_fila to know which type to update.
        QTreeWidgetItem* it = agrego_fila(lista, cons->FieldByName(QStringLiteral("texto")).AsString(), {}, codigo, codigo);
        it->setCheckState(0, cons->FieldByName(QStringLiteral("aplica_cliente")).AsInteger() == 1 ? Qt::Checked
                                                                                                 : Qt::Unchecked);
    }
    cons->Close();
}

// The direction is not needed here, since each row carries its own code. Every row is written,
// whether its tick changed or not.
void __tipo_envio::salvo_listview_config(QTreeWidget* lista, int)
{
    // all the ticks of a list, or none of them
    TTransaccion t(cons->Database);
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lista->topLevelItem(i);
        ejecuto_sentencia(*cons, {QStringLiteral("update TIPO_ENVIOS"),
                                  it->checkState(0) == Qt::Checked ? QStringLiteral("set aplica_cliente=1")
                                                                   : QStringLiteral("set aplica_cliente=0"),
                                  QStringLiteral("where codigo=") + QString::number(imagen_fila(it))});
    }
    t.commit();
}

double __tipo_envio::cambio_de(int moneda)
{
    if (moneda == 840)
        return 1;
    // rates are kept under the currency's name
    const QString nombre = g::monedas ? g::monedas->doy_nombre(moneda) : QString();
    if (!g::tipocambio || nombre.isEmpty())
        return 0;
    // "today" is a day: the rates are stored per day, without a time
    const double cambio = g::tipocambio->doy_valor(QDate::currentDate(), nombre);
    // A rate of 0 for today counts as no rate, and the latest stored one is used instead.
    return cambio != 0 ? cambio : g::tipocambio->doy_ultimo_valor(nombre);
}

bool __tipo_envio::es_codigo_valido(int tipoenvio, int moneda, double ValorFOB, int tipo, double& Dolares)
{
    // These two pairs are accepted before any conversion, so Dolares keeps whatever the caller had
    // in it.
    if ((tipoenvio == 1 && tipo == 0) || (tipoenvio == 5 && tipo == 1))
        return true;
    double dolares = 0;
    if (moneda == 840) {
        dolares = ValorFOB;
    } else {
        double cambio = cambio_de(moneda);
        // This must come before the inversion and the division below, which would otherwise divide
        // by zero when no rate is stored.
        if (cambio <= 0) {
            // Without a rate the value in dollars is unknown: no band can be
            // judged, so the type is not accepted.
            Dolares = 0;
            return false;
        }
        // the euro and the pound are stored as dollars per unit
        if (moneda == 902 || moneda == 826)
            cambio = 1 / cambio;
        dolares = ValorFOB / cambio;
    }
    Dolares = dolares;
    // A negative value is refused without a query, though Dolares has already received it.
    if (dolares >= 0)
        return valor_en_rango(dolares, tipoenvio, tipo);
    return false;
}

// Uses the same inclusive value band as tipo_envio, but for one given code and without looking at
// weight or validity dates. A row whose maximo is 0 accepts no value, not even 0.
bool __tipo_envio::valor_en_rango(double dolares, int tipoenvio, int tipo)
{
    const bool r = abro_consulta(*cons, {QStringLiteral("select * from TIPO_ENVIOS"), QStringLiteral("where tipo=") + QString::number(tipo),
                                         QStringLiteral("and codigo=") + QString::number(tipoenvio),
                                         QStringLiteral("and minimo<=") + TQndQuery::FloatToStr(dolares),
                                         QStringLiteral("and maximo>=") + TQndQuery::FloatToStr(dolares),
                                         QStringLiteral("and maximo<>0")});
    cons->Close();
    return r;
}

} // namespace korvanda
