/*
 * Finds waybills that share their number with a numbered export declaration and copies the
 * declaration's data into the ones the user ticks. A search runs a union of two selects, turns
 * each result row into a TGuiaDex and hangs that struct on its list row. The adjustment later
 * takes the struct back from each ticked row, so its ids come from the last search and not from
 * the text on screen. Cons does the reading and ConsUpd the writing, both on the connection given
 * to the window, while the client object belongs to the caller and is overwritten by each sender
 * loaded.
 */
#include "frmGuiaDex.h"

#include "AnchosColumnas.h"
#include "Controles.h"
#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "QndQuery.h"
#include "cou_cliente.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanda {

namespace {

QString n(int v)
{
    return QString::number(v);
}

// Builds the fragments of one select, with the caller's condition last so that more conditions can
// be appended after it. Both halves of the union come from here because a union needs the same
// columns in the same order on each side. The ids of declaration and manifest get their own names,
// iddex and idmanif, since c.* already brings the waybill's id. A waybill number found in two
// numbered declarations gives two rows.
QStringList seleccion_guias(const QString& condicion_tipo)
{
    return {QStringLiteral("select c.*,m.numero_manif, m.fecha, d.declaracionnumero, d.declaracionano, d.codigo as iddex, m.id as idmanif, "
                           "d.numeroguia,"),
            // the order goes by output columns: PostgreSQL orders a union by them only
            QStringLiteral("m.fecha as orden_fecha, m.numero_manif as orden_manif, c.numero as orden_guia"),
            QStringLiteral("from conocimientos c, dex00001 d, manifiestos m"), QStringLiteral("where c.numero=d.numeroguia"),
            QStringLiteral("and d.declaracionnumero>0"), QStringLiteral("and m.id=c.manifiesto"), condicion_tipo};
}

} // namespace

QList<TGuiaDex> busco_guias_dex(TQndQuery& cons)
{
    // The two halves cannot return the same waybill: this one excludes send type 11 and the other
    // demands it. Because ajusto_guia_dex sets type 11, an adjusted waybill leaves this half and
    // comes back through the other only while its sender document type is 0 or its document is
    // empty.
    QStringList l = seleccion_guias(QStringLiteral("and c.tipoenvio<>11"));
    l << QStringLiteral("union");
    // The outer parentheses hold the "or" together. Without them "and" would bind tighter, and a
    // row with an empty document would pass without meeting the join conditions that come before.
    QStringList segunda = seleccion_guias(QStringLiteral("and ((c.TipoDocRemitente=0) or (c.documentoremitente=") +
                                          cons.StrQuoted(QString()) + QStringLiteral("))"));
    segunda << QStringLiteral("and c.tipoenvio=11");
    l << segunda << QStringLiteral("order by orden_fecha, orden_manif, orden_guia");
    QList<TGuiaDex> filas;
    abro_consulta(cons, l);
    for (; !cons.Eof(); cons.Next()) {
        auto texto = [&](const char* c) { return cons.FieldByName(QLatin1String(c)).AsString(); };
        auto entero = [&](const char* c) { return cons.FieldByName(QLatin1String(c)).AsInteger(); };
        TGuiaDex f;
        f.idGuia = entero("id");
        f.numerodna = entero("numerodna");
        f.idManif = entero("idmanif");
        f.idDex = entero("iddex");
        // Number, manifest and date are read by their orden_ aliases, which stay unambiguous next
        // to the columns brought in by c.*.
        f.numero = texto("orden_guia");
        f.manifiesto = texto("orden_manif");
        f.fecha = texto("orden_fecha");
        f.nroDex = texto("declaracionnumero");
        f.anoDex = texto("declaracionano");
        f.remitente = texto("nombreremitente");
        f.guiaDex = texto("numeroguia");
        filas << f;
    }
    cons.Close();
    return filas;
}

// Reads everything first and writes last: the waybill's description, then the declaration with its
// goods lines, then the sender. The transaction is opened only once the whole update statement has
// been built.
bool ajusto_guia_dex(TQndQuery& cons, TQndQuery& upd, const TGuiaDex& fila, __cliente& cliente)
{
    // The waybill's own description wins. It is trimmed, so one made only of blanks counts as
    // missing and is replaced below.
    QString descripcion;
    if (abro_consulta(cons, {QStringLiteral("select * from conocimientos"), QStringLiteral("where id=") + n(fila.idGuia)}))
        descripcion = cons.FieldByName(QStringLiteral("descripcion")).AsString().trimmed();
    cons.Close();
    // The join gives one row per goods line, with the declaration's columns repeated in each. No
    // row means no goods lines, and the function leaves before anything is written.
    if (!abro_consulta(cons, {QStringLiteral("select * from dex00001 d, dex00002 l"), QStringLiteral("where d.codigo=") + n(fila.idDex),
                              QStringLiteral("and d.codigo=l.codigo")})) {
        cons.Close();
        return false;
    }
    // Sender and description are taken while the cursor is still on the first row, because the
    // loop that adds up the values runs it to the end.
    const int remitente = cons.FieldByName(QStringLiteral("remitente")).AsInteger();
    if (descripcion.isEmpty())
        descripcion = cons.FieldByName(QStringLiteral("descripcion")).AsString();
    // The FOB value is the sum of the goods lines: lines of 100.5 and 20 store 120.5. It replaces
    // whatever value the waybill had.
    double fob = 0.0;
    for (; !cons.Eof(); cons.Next())
        fob += cons.FieldByName(QStringLiteral("valor")).AsFloat();
    cons.Close();

    TAnchosColumnas anchos(QStringLiteral("CONOCIMIENTOS"), upd.Database);
    // The text goes through corto for its column before it is quoted. The other way round, a cut
    // could take off the closing quote.
    auto texto = [&](const char* columna, const QString& v) { return upd.StrQuoted(anchos.corto(QLatin1String(columna), v)); };
    // Each assignment carries its own trailing comma and the last one, estado, has none. This lets
    // the sender's block be left out without breaking the statement, so a new assignment belongs
    // before estado.
    QStringList l{QStringLiteral("update conocimientos set"), QStringLiteral("valorfob=") + TQndQuery::FloatToStr(fob) + QLatin1Char(',')};
    // the global party keeps whatever was loaded last: only a sender that
    // loads now may be copied
    if (remitente != 0 && cliente.cargo(remitente))
        l << QStringLiteral("nombreRemitente=") + texto("nombreremitente", cliente.nombre) + QLatin1Char(',')
          << QStringLiteral("TipoDocRemitente=") + n(cliente.tipo_doc) + QLatin1Char(',')
          << QStringLiteral("documentoRemitente=") + texto("documentoremitente", cliente.nro_doc) + QLatin1Char(',')
          << QStringLiteral("DirRemitente=") + texto("dirremitente", cliente.direccion) + QLatin1Char(',')
          << QStringLiteral("TelRemitente=") + texto("telremitente", cliente.telefono) + QLatin1Char(',');
    // The record type depends on the customs number read by the search: a numerodna of 0 gives "A"
    // and one of 1532 gives "M".
    l << QStringLiteral("descripcion=") + texto("descripcion", descripcion) + QLatin1Char(',')
      << QStringLiteral("tipo_registro=") + upd.StrQuoted(fila.numerodna > 0 ? QStringLiteral("M") : QStringLiteral("A")) + QLatin1Char(',')
      << QStringLiteral("tipoenvio=11,") << QStringLiteral("estado=9") << QStringLiteral("where id=") + n(fila.idGuia);
    // Waybill and manifest change together. If either update raises, commit is not reached and
    // neither change stays.
    TTransaccion t(upd.Database);
    ejecuto_sentencia(upd, l);
    ejecuto_sentencia(upd, {QStringLiteral("update manifiestos set"), QStringLiteral("estado=2, "), QStringLiteral("archivado=0"),
                            QStringLiteral("where id=") + n(fila.idManif)});
    t.commit();
    return true;
}

TfrmGuiaDex::TfrmGuiaDex(DBConn* db, __cliente& cliente, QWidget* parent)
    : QDialog(parent), Cons(std::make_unique<TQndQuery>(db)), ConsUpd(std::make_unique<TQndQuery>(db)), cliente_(cliente)
{
    setObjectName(QStringLiteral("TfrmGuiaDex"));
    setWindowTitle(QStringLiteral("Guias si asociar a DEX"));
    resize(960, 500);
    auto* disposicion = new QVBoxLayout(this);
    btnBuscar = control<QPushButton>(this, "btnBuscar", QStringLiteral("&Buscar"));
    // Enter starts the search, which only reads. The adjust button gives up autoDefault further
    // down, so having the focus does not make it the dialog's default button.
    btnBuscar->setDefault(true);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(btnBuscar);
    arriba->addStretch();
    disposicion->addLayout(arriba);
    lista = control<TListViewEx>(this, "lista");
    lista->setHeaderLabels({QStringLiteral("Nro Guia"), QStringLiteral("Manifiesto"), QStringLiteral("Fecha"), QStringLiteral("Nro Dex"),
                            QStringLiteral("Año Dex"), QStringLiteral("Remitente"), QStringLiteral("Guia en Dex")});
    for (int c : {3, 4})
        lista->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setColumnWidth(0, 140);
    lista->setColumnWidth(1, 120);
    lista->setColumnWidth(5, 220);
    disposicion->addWidget(lista, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    btnAjustar = control<QPushButton>(this, "btnAjustar", QStringLiteral("&Ajustar Marcados"));
    btnAjustar->setAutoDefault(false);
    abajo->addWidget(btnAjustar);
    disposicion->addLayout(abajo);
    PopupMenu1 = new QMenu(this);
    MarcarTodos1 = PopupMenu1->addAction(QStringLiteral("Marcar Todos"));
    MarcarTodos1->setObjectName(QStringLiteral("MarcarTodos1"));
    DesmarcarTodos1 = PopupMenu1->addAction(QStringLiteral("Desmarcar Todos"));
    DesmarcarTodos1->setObjectName(QStringLiteral("DesmarcarTodos1"));
    // Qt emits customContextMenuRequested only under this policy. The point arrives in viewport
    // coordinates, hence the mapping through viewport() and not through the list itself.
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(lista->viewport()->mapToGlobal(p)); });
    connect(MarcarTodos1, &QAction::triggered, this, [this] { marco_todos(true); });
    connect(DesmarcarTodos1, &QAction::triggered, this, [this] { marco_todos(false); });
    connect(btnBuscar, &QPushButton::clicked, this, &TfrmGuiaDex::btnBuscarClick);
    connect(btnAjustar, &QPushButton::clicked, this, &TfrmGuiaDex::btnAjustarClick);
}

// Defined here because the header only declares TQndQuery, and unique_ptr needs the complete type
// to destroy it.
TfrmGuiaDex::~TfrmGuiaDex() = default;

void TfrmGuiaDex::marco_todos(bool marcar)
{
    // The qualification is needed: inside the class the bare name finds this one-argument member
    // and hides the free function.
    korvanda::marco_todos(lista, marcar);
}

void TfrmGuiaDex::btnBuscarClick()
{
    Congelo congelado(lista);
    // The list is emptied before the query runs, so a failed search leaves it empty and no row of
    // an older search can be adjusted.
    lista->clear();
    QList<TGuiaDex> filas;
    if (!guardo(QStringLiteral("TfrmGuiaDex"), QStringLiteral("Error al buscar las guias"), [&] { filas = busco_guias_dex(*Cons); }))
        return;
    for (const TGuiaDex& f : filas) {
        // The whole struct travels with the row as a QVariant, which is what btnAjustarClick reads
        // back. It relies on the Q_DECLARE_METATYPE in the header.
        QTreeWidgetItem* fila = agrego_fila(lista, f.numero, {f.manifiesto, f.fecha, f.nroDex, f.anoDex, f.remitente, f.guiaDex}, -1,
                                            f.idGuia, QVariant::fromValue(f));
        // Setting a state, even Unchecked, is what makes Qt draw the check box, so each row needs
        // it.
        fila->setCheckState(0, Qt::Unchecked);
        for (int c : {3, 4})
            fila->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TfrmGuiaDex::btnAjustarClick()
{
    // The button stays disabled while the rows are worked through. Each row has a transaction of
    // its own, so those already adjusted stay so when a later one fails.
    btnAjustar->setEnabled(false);
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* fila = lista->topLevelItem(i);
        if (fila->checkState(0) != Qt::Checked)
            continue;
        const TGuiaDex g = dato_fila(fila).value<TGuiaDex>();
        // a failed row is reported and the next one goes
        (void)guardo(QStringLiteral("TfrmGuiaDex"), QStringLiteral("Error al ajustar la guia ") + g.numero,
                     [&] { ajusto_guia_dex(*Cons, *ConsUpd, g, cliente_); });
    }
    btnAjustar->setEnabled(true);
}

} // namespace korvanda
