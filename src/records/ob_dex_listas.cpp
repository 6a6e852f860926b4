// The declaration lists of __DEX (declared in ob_dex.h). They live apart from
// ob_dex.cpp because they use the shared row helper of ListViewEx.h, whose
// row roles clash by name with those of catalogo_comun.h that ob_dex.cpp
// needs.

#include "ob_dex.h"

#include "ListViewEx.h"

#include <QList>

namespace korvanda {

namespace {

// The list is filled without repainting each row, and repaints as it was
// even when a statement fails half-way.
class SinRepintar {
public:
    // The setting is read before updates go off, so a list the caller had already frozen stays
    // frozen when this object ends.
    explicit SinRepintar(QTreeWidget* l) : l_(l), antes_(l->updatesEnabled()) { l_->setUpdatesEnabled(false); }
    ~SinRepintar() { l_->setUpdatesEnabled(antes_); }

private:
    QTreeWidget* l_;
    bool antes_;
};

// Q_DECLARE_METATYPE in ob_dex.h makes this conversion possible; whoever reads the row gets the
// record back with value<Reg>().
QVariant dato(const Reg& r)
{
    return QVariant::fromValue(r);
}

// The codes that the query answers, read whole before anything else runs.
QList<int> codigos(TQndQuery& q, const QStringList& lineas)
{
    QList<int> r;
    q.Close();
    q.SQL = lineas;
    q.Open();
    for (; !q.Eof(); q.Next())
        r << q.FieldByName(QStringLiteral("codigo")).AsInteger();
    // Closed before returning, so the loops that call cargo for each code hold no open result on
    // this query.
    q.Close();
    return r;
}

// An unknown letter gives an empty label. cargo_listaDNA turns an empty operation into "L" before
// it asks, so such a row reads "Liberacion".
QString etiqueta_operacion(const QString& letra)
{
    if (letra == QLatin1String("A"))
        return QStringLiteral("Alta");
    if (letra == QLatin1String("B"))
        return QStringLiteral("Baja");
    if (letra == QLatin1String("L"))
        return QStringLiteral("Liberacion");
    return QString();
}

} // namespace

void __DEX::cargo_lista(QTreeWidget* lista, const QString& desde, const QString& hasta, int estado_, const QString& guia)
{
    SinRepintar sr(lista);
    lista->clear();
    // Both ends are inclusive, and the dates must come as "yyyyMMdd" like the stored ones:
    // "20240105" to "20240110" takes in both days.
    QStringList l{QStringLiteral("select * from DEX00001"), QStringLiteral("where fechacreado >= ") + cons.StrQuoted(desde),
                  QStringLiteral("and fechacreado <= ") + cons.StrQuoted(hasta)};
    // The choices do not exclude each other: a row with number 0 and estado 9 shows under 1 and
    // under 3. A numbered one with estado 1 (released by hand) counts as not released and shows
    // under 2.
    switch (estado_) {
    case 1:
        l << QStringLiteral("and DeclaracionNumero = 0");
        break;
    case 2:
        l << QStringLiteral("and ((DeclaracionNumero > 0) and (estado<>9))");
        break;
    case 3:
        l << QStringLiteral("and estado = 9");
        break;
    default:
        break;
    }
    // A fragment is enough, since "123" becomes like '%123%' and matches anywhere in the waybill.
    // An empty guia adds no condition.
    if (!guia.isEmpty())
        l << QStringLiteral("and numeroguia like ") + cons.StrQuoted(QLatin1Char('%') + guia + QLatin1Char('%'));
    l << QStringLiteral("order by codigo desc");

    struct Fila {
        QString nombre, numero;
        int remitente;
        Reg reg;
    };
    // The rows are copied out first, so nombre_remitente is called only after cons has been
    // closed.
    QList<Fila> filas;
    cons.Close();
    cons.SQL = l;
    cons.Open();
    for (; !cons.Eof(); cons.Next()) {
        Fila f;
        f.nombre = cons.FieldByName(QStringLiteral("nombre")).AsString();
        f.numero = cons.FieldByName(QStringLiteral("declaracionnumero")).AsString();
        f.remitente = cons.FieldByName(QStringLiteral("remitente")).AsInteger();
        f.reg.codigo = cons.FieldByName(QStringLiteral("codigo")).AsInteger();
        f.reg.Numero = cons.FieldByName(QStringLiteral("declaracionnumero")).AsInteger();
        f.reg.Ano = cons.FieldByName(QStringLiteral("declaracionano")).AsInteger();
        f.reg.Guia = cons.FieldByName(QStringLiteral("numeroguia")).AsString();
        f.reg.canal = cons.FieldByName(QStringLiteral("canal")).AsString();
        filas << f;
    }
    cons.Close();
    for (const Fila& f : filas)
        agrego_fila(lista, f.nombre, {f.numero, nombre_remitente(f.remitente), f.reg.Guia, f.reg.canal}, -1, f.reg.codigo, dato(f.reg));
}

// Each declaration is loaded into this same object through cargo, which replaces the one it held.
// After the call the object holds the last one that loaded, the lowest code because of the
// descending order; when no code is found it stays untouched.
void __DEX::cargo_listaDNA(QTreeWidget* lista, int oper, int codEstado)
{
    SinRepintar sr(lista);
    lista->clear();
    QStringList l{QStringLiteral("select codigo from DEX00001")};
    // A codEstado other than 0 wins and oper is then ignored: oper 2 with codEstado 9 lists every
    // declaration in state 9, whatever its channel. With codEstado 0 and an oper other than 1 or 2
    // there is no condition at all.
    if (codEstado != 0) {
        l << QStringLiteral("where estado = ") + QString::number(codEstado);
    } else if (oper == 1) {
        l << QStringLiteral("where operacion<>") + consListado.StrQuoted(QString())
          << QStringLiteral("and operacion<>") + consListado.StrQuoted(QStringLiteral("L"));
    } else if (oper == 2) {
        l << QStringLiteral("where declaracionnumero>0") << QStringLiteral("and ((estado=0) or (estado=9))")
          << QStringLiteral("and canal=") + consListado.StrQuoted(QString());
    }
    l << QStringLiteral("order by codigo desc");
    for (int c : codigos(consListado, l)) {
        // A declaration deleted after the codes were read makes cargo return false and leaves the
        // object unchanged; without the skip the previous declaration would be listed again.
        if (!cargo(c))
            continue;
        QString letra = Operacion.trimmed();
        if (letra.isEmpty())
            letra = QStringLiteral("L");
        // canal is left empty in this record, unlike in the rows of cargo_lista.
        Reg r;
        r.codigo = codigo;
        r.Numero = DeclaracionNumero;
        r.Ano = DeclaracionAno;
        r.Guia = NumeroGuia;
        agrego_fila(lista, Nombre,
                    {QString::number(DeclaracionNumero), nombre_remitente(Remitente), etiqueta_operacion(letra), QString()},
                    estado_del_envio(letra), codigo, dato(r));
    }
}

// Like cargo_listaDNA, this loads each candidate into the object itself and so replaces what it
// held.
void __DEX::cargo_lista_para_asociar(QTreeWidget* lista)
{
    SinRepintar sr(lista);
    lista->clear();
    // The comparison with one blank accepts an empty channel as well as a blank one.
    const QStringList l{QStringLiteral("select codigo from DEX00001"), QStringLiteral("where canal<=") + consListado.StrQuoted(QStringLiteral(" ")),
                        QStringLiteral("and declaracionnumero>0"), QStringLiteral("order by codigo desc")};
    for (int c : codigos(consListado, l)) {
        // The order of the tests matters: the bags are those of code c only once cargo has
        // succeeded. Declarations that already have a bag are dropped here, not by the statement.
        if (!cargo(c) || Sacas.Count() > 0)
            continue;
        // Only codigo is filled, so Numero and Ano stay 0 and Guia empty in the row's data, even
        // though the columns show the number and the waybill.
        Reg r;
        r.codigo = codigo;
        agrego_fila(lista, Nombre, {QString::number(DeclaracionNumero), nombre_remitente(Remitente), NumeroGuia}, -1, codigo, dato(r));
    }
}

void __DEX::cargoDexSegunMercaderia(QTreeWidget* lista, const QString& codigoMercaderia)
{
    SinRepintar sr(lista);
    lista->clear();
    struct Fila {
        QString nombre, guia;
        int unidad, moneda;
        double cantidad, valor;
    };
    QList<Fila> filas;
    cons.Close();
    // The join gives one row per matching goods line, so a declaration with two lines of this type
    // appears twice. The type must match exactly, and with no "order by" the order is whatever the
    // database returns.
    cons.SQL = QStringList{QStringLiteral("select c.nombre, c.numeroguia, l.*"), QStringLiteral("from DEX00001 c, DEX00002 l"),
                           QStringLiteral("where c.codigo = l.codigo"),
                           QStringLiteral("and l.tipomercaderia = ") + cons.StrQuoted(codigoMercaderia)};
    cons.Open();
    for (; !cons.Eof(); cons.Next())
        filas << Fila{cons.FieldByName(QStringLiteral("nombre")).AsString(), cons.FieldByName(QStringLiteral("numeroguia")).AsString(),
                      cons.FieldByName(QStringLiteral("unidad")).AsInteger(), cons.FieldByName(QStringLiteral("moneda")).AsInteger(),
                      cons.FieldByName(QStringLiteral("cantidad")).AsFloat(), cons.FieldByName(QStringLiteral("valor")).AsFloat()};
    cons.Close();
    // These rows are added without a code or a Reg, so they cannot be traced back to their
    // declaration as those of the other lists can.
    for (const Fila& f : filas)
        agrego_fila(lista, f.nombre,
                    {f.guia, nombre_unidad(f.unidad), TQndQuery::FloatToStr(f.cantidad), nombre_moneda(f.moneda),
                     TQndQuery::FloatToStr(f.valor)});
}

} // namespace korvanda
