/*
 * Stores, lists and deletes export entries made of a header and its lines, and builds the message
 * content for one of them. The public fields act as the record being edited: salvo_entrada writes
 * them to a newly reserved header row and passes each line through trac and partida to
 * inserto_linea. Header statements and reads go through cons, line inserts through cons1. A stored
 * entry is later found with listar, turned into XML by objeto, and given its answer by
 * Seteo_Estado.
 */
#include "ob_tuExportas.h"

#include "AnchosColumnas.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "ob_aduanas.h"

#include <QDate>
#include <QTreeWidget>

namespace korvanda {

namespace g {
__tuExportas* tuExportas = nullptr;
}

namespace {

QString n(int v)
{
    return QString::number(v);
}

// Pads with zeros on the left up to largo digits: ceros(81, 4) gives "0081". A longer number is
// not cut.
QString ceros(int v, int largo)
{
    return QStringLiteral("%1").arg(v, largo, 10, QLatin1Char('0'));
}

// Only the value is escaped, so nombre must already be a valid tag name.
QString elemento(const QString& nombre, const QString& valor)
{
    return QLatin1Char('<') + nombre + QLatin1Char('>') + escapo_xml(valor) + QStringLiteral("</") + nombre + QLatin1Char('>');
}

} // namespace

__tuExportas::__tuExportas(DBConn* db)
    : cons(db), cons1(db), anchos_cab_(std::make_unique<TAnchosColumnas>(QStringLiteral("tuExportasCabezal"), db)),
      anchos_lin_(std::make_unique<TAnchosColumnas>(QStringLiteral("tuExportasLineas"), db))
{
}

__tuExportas::~__tuExportas() = default;

void __tuExportas::inicializar()
{
    id = 0;
    dua = 0;
    ano = 0;
    aduana = 0;
    partida = 0;
    orden = 0;
    // Year-first text of fixed width sorts in date order: "20240131" comes before "20240201",
    // which suits the range in listar.
    fecha = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

bool __tuExportas::salvo()
{
    // With an empty list the line loop does nothing and just the header is written.
    return salvo_entrada({});
}

// Takes the line from the members trac and partida, so they must be set before the call. The text
// is shortened to the column's width, and a failing insert throws to the caller.
void __tuExportas::inserto_linea(int idCabezal)
{
    ejecuto_sentencia(cons1, {QStringLiteral("INSERT INTO tuExportasLineas (idCabezal, trac, partida) VALUES(") + n(idCabezal) +
                                  QLatin1Char(',') + cons1.StrQuoted(anchos_lin_->corto(QStringLiteral("trac"), trac)) +
                                  QLatin1Char(',') + n(partida) + QLatin1Char(')')});
}

int __tuExportas::ancho_trac() const
{
    return anchos_lin_->ancho(QStringLiteral("trac"));
}

bool __tuExportas::salvoLineas(int idCabezal)
{
    // Turns the exception into false for callers that add a single line; no transaction is opened
    // here.
    try {
        inserto_linea(idCabezal);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool __tuExportas::salvo_entrada(const QList<TLineaTuExportas>& lineas)
{
    // The key row is reserved outside the transaction (as every new key of
    // the program); when the rest fails it is given back, so no header
    // without its lines stays behind.
    const int nuevo = cons.ProximoCodigo(QStringLiteral("tuExportasCabezal"), 0, QStringLiteral("Id"));
    // A 0 means no key was reserved, so there is no row to fill or give back.
    if (nuevo == 0)
        return false;
    anchos_cab_->ancho(QString());
    anchos_lin_->ancho(QString());
    // The loop below overwrites these two members to feed inserto_linea; they are put back on
    // success and on failure, so the caller's record keeps its own line.
    const QString trac_antes = trac;
    const int partida_antes = partida;
    try {
        TTransaccion t(cons.Database);
        // The reserved row already exists, so the header is filled with an update, and respuesta
        // starts empty.
        ejecuto_sentencia(cons, {QStringLiteral("update tuExportasCabezal set"),
                                 QStringLiteral("fecha = ") + cons.StrQuoted(fecha) + QLatin1Char(','),
                                 QStringLiteral("dua = ") + n(dua) + QLatin1Char(','), QStringLiteral("ano = ") + n(ano) + QLatin1Char(','),
                                 QStringLiteral("aduana = ") + n(aduana) + QLatin1Char(','),
                                 QStringLiteral("estado = ") + n(estado) + QLatin1Char(','),
                                 QStringLiteral("respuesta = ") + cons.StrQuoted(QString()), QStringLiteral("where id = ") + n(nuevo)});
        for (const TLineaTuExportas& l : lineas) {
            trac = l.trac;
            partida = l.partida;
            inserto_linea(nuevo);
        }
        t.commit();
    } catch (const std::exception&) {
        // Leaving the try block has already destroyed t, so the delete below runs after the failed
        // transaction has ended and can remove the row reserved before it.
        trac = trac_antes;
        partida = partida_antes;
        cons.Close();
        ejecuto_sin_error(cons, {QStringLiteral("DELETE FROM tuExportasCabezal"), QStringLiteral("WHERE ID = ") + n(nuevo)});
        id = 0;
        return false;
    }
    trac = trac_antes;
    partida = partida_antes;
    // Set after the commit, so a nonzero id from this call stands for a stored entry.
    id = nuevo;
    return true;
}

bool __tuExportas::elimino(int idCabezal)
{
    try {
        // One transaction covers both deletes: if the second throws, commit is not reached and the
        // method returns false.
        TTransaccion t(cons.Database);
        ejecuto_sentencia(cons, {QStringLiteral("DELETE FROM tuExportasCabezal"), QStringLiteral("WHERE ID = ") + n(idCabezal)});
        ejecuto_sentencia(cons, {QStringLiteral("DELETE FROM tuExportasLineas"), QStringLiteral("WHERE IDCabezal = ") + n(idCabezal)});
        t.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void __tuExportas::listar(QTreeWidget* lista, const QString& desde, int estado_, const QString& hasta)
{
    Congelo congelado(lista);
    lista->clear();
    struct Fila {
        int id, dua, ano, partida, aduana, estado;
        QString trac, respuesta;
    };
    // Rows are copied out and cons is closed before the tree is filled, so the office look-ups do
    // not run while this result is open.
    QList<Fila> filas;
    // The join gives one row per line: a header with three lines appears three times under the
    // same id, and one without lines does not appear. Both idCabezal columns hold the same value
    // because of the join condition.
    abro_consulta(cons, {QStringLiteral("SELECT c.id as idCabezal, * FROM tuExportasCabezal c, tuExportasLineas l"),
                         QStringLiteral("WHERE c.fecha >= ") + cons.StrQuoted(desde),
                         QStringLiteral("AND c.fecha <= ") + cons.StrQuoted(hasta), QStringLiteral("AND c.estado = ") + n(estado_),
                         QStringLiteral("AND c.id = l.idCabezal"), QStringLiteral("ORDER BY c.dua, c.ano")});
    for (; !cons.Eof(); cons.Next()) {
        auto entero = [this](const char* c) { return cons.FieldByName(QLatin1String(c)).AsInteger(); };
        filas << Fila{entero("idCabezal"), entero("dua"), entero("ano"), entero("partida"), entero("aduana"), entero("estado"),
                      cons.FieldByName(QStringLiteral("trac")).AsString(), cons.FieldByName(QStringLiteral("respuesta")).AsString()};
    }
    cons.Close();
    for (const Fila& f : filas) {
        const QString oficina = g::aduanas ? g::aduanas->doy_nombre(f.aduana) : QString();
        // The stored answer is shown just for entries in error; in other states that column stays
        // blank. The office name is blank too while g::aduanas is null.
        QTreeWidgetItem* fila = agrego_fila(lista, n(f.dua),
                                            {n(f.ano), ceros(f.partida, 4), oficina, f.trac,
                                             f.estado == teConErrores ? f.respuesta : QString()},
                                            -1, f.id);
        fila->setCheckState(0, Qt::Checked);
    }
}

QStringList __tuExportas::objeto(int idCabezal, const QString& correo)
{
    // The header values are copied into locals because cons is reused below for the lines.
    if (!abro_consulta(cons, {QStringLiteral("select * from tuExportasCabezal"), QStringLiteral("where id = ") + n(idCabezal)})) {
        cons.Close();
        return {};
    }
    const int oficina = cons.FieldByName(QStringLiteral("aduana")).AsInteger();
    const int anio = cons.FieldByName(QStringLiteral("ano")).AsInteger();
    const int numero = cons.FieldByName(QStringLiteral("dua")).AsInteger();
    cons.Close();
    QStringList l;
    // Office 1, year 2024 and number 123 become "001", "2024" and "000123".
    l << elemento(QStringLiteral("DUAAduana"), ceros(oficina, 3));
    l << elemento(QStringLiteral("DUAAno"), ceros(anio, 4));
    l << elemento(QStringLiteral("DUANumero"), ceros(numero, 6));
    l << elemento(QStringLiteral("CorreoNotificacion"), correo);
    // The Items element is written even when the header has no lines.
    l << QStringLiteral("<Items>");
    abro_consulta(cons, {QStringLiteral("select * from tuExportasLineas"), QStringLiteral("where idCabezal = ") + n(idCabezal),
                         QStringLiteral("order by partida")});
    for (; !cons.Eof(); cons.Next()) {
        l << QStringLiteral("<Item>");
        l << elemento(QStringLiteral("ItemNumero"), ceros(cons.FieldByName(QStringLiteral("partida")).AsInteger(), 4));
        l << QStringLiteral("<CodigoDocumento>TRCK</CodigoDocumento>");
        l << elemento(QStringLiteral("NumeroDocumento"), cons.FieldByName(QStringLiteral("trac")).AsString());
        l << QStringLiteral("</Item>");
    }
    cons.Close();
    l << QStringLiteral("</Items>");
    return l;
}

void __tuExportas::Seteo_Estado(int idCabezal, const QString& texto, int estado_)
{
    // The answer is cut before it is quoted, so the cut cannot remove the closing quote. A
    // database error is not caught here and reaches the caller.
    ejecuto_sentencia(cons, {QStringLiteral("update tuExportasCabezal set "),
                             QStringLiteral("respuesta=") + cons.StrQuoted(texto.left(200)) + QLatin1Char(','),
                             QStringLiteral("estado=") + n(estado_), QStringLiteral("where id = ") + n(idCabezal)});
}

} // namespace korvanda
