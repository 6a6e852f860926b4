#pragma once
// "Envio de Asociaciones a Aduana": the associations of a manifest's waybills
// that are marked to send go to the customs authority as one "WS_MANIFIESTO"
// message, and what it answers is stored on each association.

#include "XmlDoc.h"
#include "cou_dae.h"
#include "cou_adeudos.h"
#include "cou_manifiesto.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

class __configuracion;

class __conocimiento;
class TListViewEx;

// ---- the grouping of the ticked rows by waybill, built at send time

class TAso {
public:
    int Orden = 0; // the association's position in its waybill's list
};

class TAsos {
public:
    TAso* add();
    TAso* get_item(int i) const { return items_.at(size_t(i)).get(); }
    int Count() const { return int(items_.size()); }

private:
    std::vector<std::unique_ptr<TAso>> items_;
};

class TConocimiento {
public:
    int Id = 0;
    QString Numero; // not filled by the send
    int NroDNA = 0; // not filled by the send
    std::unique_ptr<TAsos> Asos = std::make_unique<TAsos>();
};

class TConocimientos {
public:
    TConocimiento* add();
    // The group of waybill `Id` (the last one when several are); a new one
    // when there is none. Groups keep the order of their first appearance.
    TConocimiento* Agrego(int Id);
    TConocimiento* get_item(int i) const { return items_.at(size_t(i)).get(); }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TConocimiento>> items_;
};

// The "Manifiestos" content of the message for the groups, each waybill
// loaded through `c`. An association whose position is no longer in its
// waybill's list is left out and returned in `fuera` (waybill id, position);
// type 99 is never sent. False when no waybill has anything left to send.
bool escribo_asociaciones(QStringList& dae, const __manifiesto& m, const TConocimientos& grupos, __conocimiento& c,
                          QList<QPair<int, int>>& fuera);

// What one answer did: the text of each row it touched (by row index) and a
// message for the user (an answer that is no answer, or a message-level entry).
struct TResultadoAsociaciones {
    QMap<int, QString> textos;
    QString mensaje;
    // rows whose acceptance could not be stored: owed, not to send again
    QList<int> adeudadas;
};

// What an association's owed record says customs did ("Alta aceptada",
// "Baja aceptada", "Modificacion aceptada").
QString texto_aceptacion_asociacion(const QString& operacion);

struct TAdeudo;
// Stores an owed acceptance in its association (waybill id and position), as
// the answer would have, and clears what it owed, both in one transaction.
// False, with `motivo`, when the association is gone, owes another operation
// now, or the save fails; it then stays owed.
// An owed association whose acceptance is not known (the answer did not
// arrive) is stored only when the user says customs accepted it
// (`confirmada`), and that choice is kept with who made it.
inline constexpr char TEXTO_ACEPTACION_NO_CONOCIDA[] =
    "no llego la respuesta de DNA: DNA pudo haber aceptado la asociacion";
bool guardo_aceptacion_adeudada(__conocimiento& c, const TAdeudo& a, QString& motivo, bool confirmada = false);

// The row an answer entry speaks of: the last one with that customs number,
// document number (compared trimmed), year and item; -1 when none. The
// document code takes no part in the match.
int busco_asociacion(const QList<TRegistro>& filas, int nro_dna, const QString& numero, int ano, int item);
// The row of an answer entry, by its own five references; -1 also when it
// lacks any of them (an entry is never matched by half its keys).
int busco_asociacion(const QList<TRegistro>& filas, const TRespuestaDna& r);

// Applies an answer to the associations behind `filas`. Each entry is read
// with its own five keys; one without all five changes nothing. Code "1450"
// accepts by the row's letter; any other code marks the association with
// errors (state 4). Saves go through the save guard; an acceptance that
// cannot be stored is recorded as owed by its association, under
// `idTransaccion`.
TResultadoAsociaciones aplico_respuesta_asociaciones(const QString& respuesta, const QList<TRegistro>& filas,
                                                     __conocimiento& c, const QString& idTransaccion = {});

// The associations transaction `idTransaccion` still owes, as its message
// carried them (waybill and place, the waybill's customs number, the
// document), each loaded through `c`; one no longer in its place is left out.
QList<TRegistro> asociaciones_adeudadas(const QString& idTransaccion, __conocimiento& c);
// A recorded answer of an associations message applied to the associations
// its transaction still owes; what it did, for the user ("" nothing).
QString aplico_respuesta_asociaciones_anotada(const QString& respuesta, const QString& idTransaccion,
                                              __conocimiento& c);

class Tenvio_dna_aso : public QDialog {
    Q_OBJECT
public:
    Tenvio_dna_aso(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent = nullptr);
    ~Tenvio_dna_aso() override;

    // Lists the associations to send of the manifest's waybills, all ticked.
    void cargoform(int id);
    // "Enviar ": one signed message with every ticked row. Serves once.
    void enviowsClick();
    // False when the answer could not be applied whole (its record then
    // stays to be finished).
    bool proceso_respuesta_ws(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                              QTreeWidget* lista);
    // The row of an answer entry (busco_asociacion over the list's rows).
    QTreeWidgetItem* busco_item(int nro_dna, const QString& codigo, const QString& numero, int item, int ano) const;
    void MarcarTodos1Click();
    void DesmarcarTodos1Click();
    // A row whose acceptance customs gave but could not be stored: unticked,
    // saying so, and never sent from this window.
    bool es_adeudada(const QTreeWidgetItem* fila) const;

    TListViewEx* lista = nullptr;
    QLabel* manif = nullptr;
    QLabel* en_proceso = nullptr;
    QPushButton* enviows = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MarcarTodos1 = nullptr;
    QAction* DesmarcarTodos1 = nullptr;
    TXmlDoc xml;
    TConocimientos Conocimientos;
    // how the last send ended, or the last failed one when the window opens
    QLabel* fin_envio = nullptr;
    // The summary of the send's end, the failures kept for "Log de Respuestas".
    QStringList log;

public slots:
    // "Cancelar" while sending stops the post that waits; otherwise closes.
    void reject() override;

private:
    // the end of the send told (muestro_fin_envio) over the ticked rows
    void termino_envio(const QList<QTreeWidgetItem*>& marcadas);
    QString clave_log() const;
    bool enviando_ = false;
    bool cancelado_ = false;
    // rows whose message did not reach customs
    QSet<QTreeWidgetItem*> no_llegaron_;
    QString donde_relay_;
    // the associations of this send no longer as listed: named to the user
    // once the send has been told, and the list read again (its rows go with it)
    QList<TAdeudo> cambiados_;
    void creo_controles();
    void creo_menu();
    void marco(bool valor);
    void aparto_adeudada(QTreeWidgetItem* fila);
    QList<TRegistro> registros() const;
    // The message of transaction `transaccion`: the ticked rows (`marcadas`)
    // claimed as owed, those the claim gave it (`reservadas`, with what they
    // owe, `en_el_mensaje`) written as its body (`objeto`). False, said,
    // when nothing is to be sent.
    bool armo_mensaje(const QString& transaccion, const QList<QTreeWidgetItem*>& marcadas,
                      QList<QTreeWidgetItem*>& reservadas, QList<TAdeudo>& en_el_mensaje, QStringList& objeto);
    // The signed message posted, and its answer on record and applied.
    void posteo_mensaje(const __configuracion& conf, const QString& transaccion, int nro_envio, const QString& firmado,
                        bool depuro, const QList<QTreeWidgetItem*>& marcadas, const QList<QTreeWidgetItem*>& reservadas,
                        const QList<TAdeudo>& en_el_mensaje);
    // An answer the database did not take: each acceptance it brings is
    // owed to its association, where the owed records go.
    void adeudo_aceptaciones(const QString& respuesta, const QString& idTransaccion);
    __manifiesto& manifiesto_;
    __conocimiento& conocimiento_;
    QSet<QTreeWidgetItem*> adeudadas_;
};

// Columns of the list.
enum : int { colAsoGuia = 0, colAsoOperacion, colAsoTipo, colAsoNumero, colAsoRespuesta };

} // namespace korvanda
