/*
 * Reads the waybills of one manifest from the database and shows them in a list, fills a combo
 * with the masters of that manifest, and finds a waybill's id from part of its number. The
 * functions share the connection g::base_datos, and the list also takes its visible columns from
 * g::cou_vistas. The combo and the list are tied by text: the entries beginning with "-- " that
 * the combo offers are recognised by the list filter, so their wording has to change in both
 * places together.
 */
#include "lista_guias_provisoria.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "QndQuery.h"
#include "cou_vistas.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <vector>

namespace korvanda {

namespace {

// Plain digits without locale separators, as the SQL text built below needs them.
QString n(int v)
{
    return QString::number(v);
}

// Freezes a list's painting for the time of a fill.
class Congelo {
public:
    // The destructor turns painting on again however the block is left. It does so
    // unconditionally, so two of these on the same widget must not be nested.
    explicit Congelo(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~Congelo() { w_->setUpdatesEnabled(true); }

private:
    QWidget* w_;
};

} // namespace

void cargo_guias_provisorio(QTreeWidget* lista, int manif, QTreeWidgetItem* item_sel, QTreeWidgetItem* top,
                            const QString& master, int tipo, QLabel* barra, int campo_a_ordenar, bool ascendente,
                            bool ver_agrupadas, QProgressBar* barraProgreso, const QString& guia_sel)
{
    const __cou_vistas* vistas = g::cou_vistas;
    // The sort falls back to the waybill number when there are no view definitions or
    // campo_a_ordenar names no visible column.
    QString columna = QStringLiteral("numero");
    if (vistas)
        if (const __cou_vista* d = vistas->getvisible(campo_a_ordenar))
            columna = d->campo;
    // Positions are noted now because clear() deletes the items; after it item_sel and top must
    // not be used, here or by the caller. A null item gives -1, which means nothing to restore.
    const int pos_top = top ? lista->indexOfTopLevelItem(top) : -1;
    const int pos_sel = item_sel ? lista->indexOfTopLevelItem(item_sel) : -1;

    TQndQuery cons(g::base_datos);
    cons.SQL << QStringLiteral("select * from CONOCIMIENTOS") << QStringLiteral("where manifiesto=") + n(manif);
    if (!master.contains(QLatin1String("-- ")) && !master.isEmpty())
        cons.SQL << QStringLiteral("and master=") + cons.StrQuoted(master);
    if (master.contains(QLatin1String("-- S")))
        // a waybill stored without a master may hold NULL as well as ''
        cons.SQL << QStringLiteral("and (master=") + cons.StrQuoted(QString()) + QStringLiteral(" or master is NULL)");
    if (tipo > 0)
        cons.SQL << QStringLiteral("and tipoenvio=") + n(tipo);
    // In SQL a NULL compared with 10 is not true, so without the second half rows with no state
    // would vanish too.
    if (!ver_agrupadas)
        cons.SQL << QStringLiteral("and (estado<>10 or estado is NULL)");
    // numero also breaks ties for the other columns, so it is left out when it is the main key.
    // Sorting by tipoenvio downwards gives "order by tipoenvio desc, numero": the direction
    // applies to the first key, and ties still run upwards.
    const bool por_numero = columna.compare(QLatin1String("numero"), Qt::CaseInsensitive) == 0;
    if (ascendente)
        cons.SQL << (por_numero ? QStringLiteral("order by numero") : QStringLiteral("order by ") + columna + QStringLiteral(", numero"));
    else
        cons.SQL << (por_numero ? QStringLiteral("order by numero desc")
                                : QStringLiteral("order by ") + columna + QStringLiteral(" desc, numero"));

    int guias = 0;
    double bultos = 0.0;
    double kilos = 0.0;
    QTreeWidgetItem* hallada = nullptr;
    // Rows are collected here and handed to the list in one call, which then owns them.
    QList<QTreeWidgetItem*> filas;
    {
        // Painting stays off from the clearing to the restored selection; the block ends before
        // the scrolling below.
        Congelo congelado(lista);
        lista->clear();
        if (barraProgreso)
            barraProgreso->setValue(0);
        const int total = cons.RecordCount();
        cons.Open();
        // the same name objects at every row: the query finds them at once
        static const QString c_id = QStringLiteral("id"), c_estado = QStringLiteral("estado"),
                             c_numerado = QStringLiteral("numerado"), c_bultos = QStringLiteral("bultos"),
                             c_peso = QStringLiteral("pesobruto"), c_numero = QStringLiteral("numero");
        const int columnas = vistas ? vistas->count_visibles() : 0;
        // The text of an "INT" column depends on its whole number only, and
        // some of them are names looked up in a catalogue (a query each):
        // within one filling each number is written once.
        struct Columna {
            const __cou_vista* definicion = nullptr;
            QHash<int, QString> textos;
        };
        // One entry per visible column, by position. A null definicion marks a column that is not
        // "INT" and whose text is asked for at every row.
        std::vector<Columna> enteras(static_cast<size_t>(columnas));
        for (int i = 0; i < columnas; ++i)
            if (const __cou_vista* d = vistas->getvisible(i); d && d->tipo == QLatin1String("INT"))
                enteras[size_t(i)].definicion = d;
        QElapsedTimer reloj;
        reloj.start();
        QStringList textos;
        for (; !cons.Eof(); cons.Next()) {
            textos.clear();
            for (int i = 0; i < columnas; ++i) {
                Columna& e = enteras[size_t(i)];
                if (!e.definicion) {
                    textos << vistas->doy_texto_item(i, cons);
                    continue;
                }
                const int v = cons.FieldByName(e.definicion->campo).AsInteger();
                // If 500 rows hold the value 2 in a column, the text is produced at the first and
                // taken from the hash for the other 499.
                auto it = e.textos.constFind(v);
                if (it == e.textos.cend())
                    it = e.textos.insert(v, vistas->doy_texto_item(i, cons));
                textos << *it;
            }
            // The first visible column becomes the caption and is taken out of textos, which
            // leaves the rest for the following columns. takeFirst must not be called on an empty
            // list, as happens with no visible columns.
            const QString caption = textos.isEmpty() ? QString() : textos.takeFirst();
            int estado = cons.FieldByName(c_estado).AsInteger();
            // State 3 counts only when numerado is not 0; otherwise the row is shown with state 0.
            // The stored record does not change.
            if (estado == 3 && cons.FieldByName(c_numerado).AsInteger() == 0)
                estado = 0;
            const int b = cons.FieldByName(c_bultos).AsInteger();
            const double p = cons.FieldByName(c_peso).AsFloat();
            QTreeWidgetItem* fila = agrego_fila(nullptr, caption, textos, estado, cons.FieldByName(c_id).AsInteger(),
                                                QVariantList{double(b), p});
            filas << fila;
            ++guias;
            kilos += p;
            bultos += b;
            // Any number containing guia_sel matches and a later match replaces an earlier one:
            // for "12", with A12 listed before 512, the row of 512 is kept.
            if (!guia_sel.isEmpty() && cons.FieldByName(c_numero).AsString().contains(guia_sel))
                hallada = fila;
            // Painting the bar costs far more than a row: it moves at most
            // twenty times a second, so only a slow load shows it moving.
            if (barraProgreso && reloj.elapsed() >= 50) {
                avanzo_progreso(guias, total, barraProgreso);
                reloj.restart();
            }
        }
        cons.Close();
        lista->addTopLevelItems(filas);
        if (barraProgreso)
            barraProgreso->setValue(0);
        if (pos_sel >= 0 && !filas.isEmpty()) {
            // The selection returns to the same position, not the same waybill. If row 7 was
            // selected and 5 rows remain, the index is limited to 4, the last one.
            QTreeWidgetItem* s = filas.at(qMin(pos_sel, int(filas.size()) - 1));
            lista->setCurrentItem(s);
            s->setSelected(true);
        }
    }
    // Unlike the selection, a top position beyond the new end is dropped and not limited.
    if (pos_top >= 0 && pos_top < filas.size())
        lista->scrollToItem(filas.at(pos_top), QAbstractItemView::PositionAtTop);

    if (barra) {
        // with "." and no thousands separator, whatever the user's locale
        barra->setText(guias > 0 ? QStringLiteral("Guias: ") + n(guias) + QStringLiteral(" Bultos: ")
                                       + QString::number(bultos, 'f', 2) + QStringLiteral(" Kilos: ")
                                       + QString::number(kilos, 'f', 3) + QStringLiteral(" -")
                                 : QStringLiteral("Manifiesto sin guias -"));
    }
    // Comes last so that a waybill searched for by number wins over the restored selection and
    // scroll position; it also moves the focus to the list.
    if (hallada) {
        lista->scrollToItem(hallada);
        lista->setCurrentItem(hallada);
        hallada->setSelected(true);
        lista->setFocus();
    }
}

void cargo_combo_master_provisorio(int idmanif, QComboBox* master, bool todos)
{
    // Remembered before clear() so that the same master can be chosen again after the refill.
    // Signals are not blocked, so slots connected to the combo may run meanwhile.
    const QString antes = master->currentText();
    master->clear();
    if (todos)
        master->addItems({QStringLiteral("-- Sin Asignar --"), QStringLiteral("-- Todos --")});
    TQndQuery q(g::base_datos);
    q.SQL << QStringLiteral("select distinct(master) from CONOCIMIENTOS") << QStringLiteral("where manifiesto=") + n(idmanif);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString m = q.FieldByName(QStringLiteral("master")).AsString();
        // Blank masters get no entry of their own; the list filter reaches them through "-- Sin
        // Asignar --".
        if (!m.trimmed().isEmpty())
            master->addItem(m);
    }
    q.Close();
    const int i = master->findText(antes, Qt::MatchExactly);
    master->setCurrentIndex(i >= 0 ? i : (master->count() > 1 ? 1 : master->count() - 1));
}

int doy_id_conoc_busqueda_provisorio(int idmanif, const QString& nro)
{
    QString patron = nro;
    // The backslash must be doubled first, or the ones added for % and _ would be doubled as well.
    // "A_1" becomes "A\_1", so the underscore matches itself and not just any character.
    patron.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    patron.replace(QLatin1Char('%'), QLatin1String("\\%"));
    patron.replace(QLatin1Char('_'), QLatin1String("\\_"));
    TQndQuery q(g::base_datos);
    // The escape clause names the backslash that the replacements above rely on. An empty nro
    // leaves only wildcards and so finds the first numbered waybill of the manifest.
    q.SQL << QStringLiteral("select id from CONOCIMIENTOS")
          << QStringLiteral("where numero like ") + q.StrQuoted(QLatin1Char('%') + patron + QLatin1Char('%'), true, false)
                 + QStringLiteral(" escape ") + q.StrQuoted(QStringLiteral("\\"))
          << QStringLiteral("and manifiesto=") + n(idmanif) << QStringLiteral("order by numero");
    q.Open();
    // With several matches the lowest number in the query's order wins; 0 means that none was
    // found.
    const int id = q.Eof() ? 0 : q.FieldByName(QStringLiteral("id")).AsInteger();
    q.Close();
    return id;
}

} // namespace korvanda
