#pragma once
// The engine of the commands on the waybills a user chose (delete, mark,
// change of operation, master, shipment type, grouping, moves): each command
// runs as one transaction over the chosen waybills that are still where they
// were chosen, all of them or none, and names the ones another station took
// away meanwhile. What a waybill that owes or holds a customs number may not
// undergo is the database's own rule (cou_reglas.h): a command that breaks
// it stops whole, and its refusal names the waybill and what to do.
// No widgets: the main window hands in the choice and paints the outcome.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvanda {

class TQndQuery;
struct TAdeudo;

// The waybills a user chose, with the manifest (or pool: 0, -1) they were
// chosen in and their numbers as the list showed them.
struct TGuiasElegidas {
    int manifiesto = 0;
    QList<int> ids;
    QStringList numeros; // one per id
    bool vacia() const { return ids.isEmpty(); }
    QString numero(int id) const;
    // "Guia G1", "Guias G1, G2 y G3"; past five, the count and the first five
    QString texto() const;
};

// A change of several waybills is stored as one transaction: all of them or
// none, so a failure half-way never leaves some changed and others not.
// `paso` answers false when a waybill could not be stored (the record has
// already said why) and keeps in `guia` the number of the waybill in hand, so
// the user learns which one stopped the change.
bool todas_o_ninguna(const QString& que, QString& guia, const std::function<bool()>& paso);

// A command on the chosen waybills, stored as one transaction as
// todas_o_ninguna does: `paso` changes one waybill that is still where it was
// chosen (false: it could not be stored); one that is not is left alone and
// named afterwards. `despues` runs in the same transaction once they are
// done; `antes`, first in it, may stop the command with nothing changed (the
// caller says why). False when nothing was stored.
bool por_cada_elegida(const QString& que, const TGuiasElegidas& e, const std::function<bool(int)>& paso,
                      const std::function<void()>& despues = {}, const std::function<bool()>& antes = {});

// Asks `pregunta` naming the waybills it is about.
bool confirmo_guias(const QString& pregunta, const TGuiasElegidas& e);

// Inside a command's transaction: whether waybill `id` is still in manifest
// `manifiesto`, where the user chose it (its row held).
bool sigue_en_su_lugar(TQndQuery& q, int id, int manifiesto);
// After a command: the chosen waybills it left alone, named, because another
// station deleted them or moved them to another manifest meanwhile.
void aviso_omitidas(const QString& que, const QStringList& numeros, int manifiesto);

// The waybills among `ids` that a message may have numbered, with what each
// owes; read inside the caller's transaction. Raises when unreadable.
QList<TAdeudo> guias_con_adeudo(const QList<int>& ids);
// The check before a command changes the chosen waybills (`antes` of
// por_cada_elegida): none of them owes a number, or the command stops whole
// with nothing changed and `adeudadas` names them for texto_rechazo_adeudadas.
std::function<bool()> ninguna_adeudada(const TGuiasElegidas& e, QList<TAdeudo>& adeudadas);
// A command refused for waybills that owe a number: `que` ("No se elimino
// ninguna guia"), then every one of them named with what it owes (past ten,
// the first ten and how many more), then what to do: wait for the answer and
// `de_nuevo` ("elimine") again, or settle the number in "Mensajes en Proceso".
QString texto_rechazo_adeudadas(const QString& que, const QList<TAdeudo>& adeudadas, const QString& de_nuevo);

// Why grouped waybill `id` may not leave its group: it owes a number of its
// own, or the group holds a customs number that covers it, or owes one (its
// answer on its way, or its number stored only in "Mensajes en Proceso"),
// said with what to do; empty
// when it may (or is no longer grouped). Raises when unreadable.
QString rechazo_desagrupar(int id);

// The manifest's number as the user knows it; the pools by their caption.
QString nombre_manifiesto(int id);
// "G1", "G1 y G2", "G1, G2 y G3".
QString enumero(const QStringList& textos);
// The same for a list that may be long: past `tope`, the first `tope` and
// "y N mas" ("G1; G2; G3 y 4 mas"), each apart by "; ".
QString enumero_cortado(const QStringList& textos, int tope = 10);

} // namespace korvanda
