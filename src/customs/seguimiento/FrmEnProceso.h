#pragma once
// "Mensajes en Proceso": the "WS_COURIER" messages the customs authority has
// not answered yet (still in process), and the re-query of one of them.

#include "XmlDoc.h"
#include "respuesta_envio.h"

#include <QDialog>
#include <functional>
#include <QList>
#include <QPair>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

class __conocimiento;
class __manifiesto;
class TListViewEx;
struct TAdeudo;

class __DEX;

// The answers of customs recorded and not applied whole (a kill, a lost
// server or a failure while they were stored) applied to the documents their
// transactions still owe, each marked applied once done: the next start and
// "Mensajes en Proceso" finish what the send began. What was stored, for the
// user; "" when nothing. Never raises.
QString termino_respuestas_anotadas(__conocimiento& c);
// How termino_respuestas_anotadas applies a simplified declaration's recorded
// answer (respuesta, transaction; what it did, raising when not stored). The
// declarations sit above this module: the program fills it at start-up.
// Empty, such an answer waits for its declaration's next send, which asks
// customs for the same transaction again.
std::function<QString(const QString&, const QString&)>& aplicacion_respuestas_ds();

class TFrmEnProceso : public QDialog {
    Q_OBJECT
public:
    // The manifest of the transaction asked about is loaded into `manifiesto`
    // and its waybills through `conocimiento`.
    TFrmEnProceso(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent = nullptr);

    // Lists the transactions in process.
    void cargo_form();
    // "Procesar": asks again for the answer of the transaction the user chose.
    // Serves once per opening.
    void procesarClick();
    // "Liberar": each document the chosen transaction owes, released to be
    // sent again only on a confirmation that names it, its transaction and
    // the risk of a second registration, and with a reason typed by the
    // user; both kept, with who released it, in ADEUDOS_DNA_LIBERADOS.
    void liberarClick();
    // Applies the answer of the re-query of transaction `idTransaccion`.
    void proceso_respuesta_ws(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                              QTreeWidget* lista);

    TListViewEx* lista = nullptr;
    QToolButton* procesar = nullptr;
    QToolButton* liberar = nullptr;
    QProgressBar* barra = nullptr;
    // closes the window; while the re-query waits for the relay, stops it
    QPushButton* BitBtn2 = nullptr;
    // how the last re-query ended, or the last failed one when the window opens
    QLabel* fin_envio = nullptr;
    // The summaries of failed re-queries, kept for the next opening.
    QStringList log;
    TXmlDoc xml;

public slots:
    void reject() override;

private:
    // The end of the re-query of `transaccion` told (muestro_fin_envio): the
    // waybills it owed (`antes`) that it still owes or that were settled.
    void termino_reconsulta(const QString& transaccion, int antes, const QString& respuesta, bool cancelada);
    static int guias_adeudadas(const QString& transaccion);
    // what the last re-query's answer did
    TResultadoReconsulta reconsulta_;
    bool enviando_ = false;
    bool cancelado_ = false;
    void creo_controles();
    QStringList textos_columna_lista() const;
    // The manifest of a transaction: its record in process, or the manifest
    // of a waybill it owes a number to; 0 when none. Raises when unreadable.
    int manifiesto_de_transaccion(const QString& idTransaccion);
    // Stores the declaration numbers and association acceptances that the
    // row's transaction owes and that are known, telling the user what was
    // stored and what stays owed. True when nothing of the transaction is left
    // to ask customs about (no waybill owes, no record in process), or when
    // the owed records cannot be read. A transaction that owes nothing and is
    // no longer in process (another station settled it) is named and its row
    // taken away.
    bool guardo_adeudos_conocidos(QTreeWidgetItem* fila);
    // The transaction's record in process made to agree with what it owes
    // (cierro_transaccion): true while something of it is owed or it stays in
    // process (also when that cannot be read).
    bool sigue_en_proceso(const QString& transaccion);
    // The user's way out for what a re-query left owed: another number than
    // the one owed stored on confirmation naming both; a waybill whose number
    // nobody knows is named, and stays owed (see liberarClick).
    void resuelvo_con_el_usuario(const QString& idTransaccion, const QList<QPair<TAdeudo, int>>& otro_numero,
                                 const QList<TAdeudo>& sin_resolver, const QString& respuesta_dna);
    // What customs gave that no answer on record tells, recorded as the user
    // says: a declaration number typed (its form checked), an association's
    // acceptance confirmed. False, with `motivo`, when not recorded.
    bool anoto_numero_dado(__DEX& dex, const TAdeudo& a, QString& motivo);
    bool anoto_aceptacion_dada(const TAdeudo& a, QString& motivo);
    __manifiesto& manifiesto_;
    __conocimiento& conocimiento_;
};

} // namespace korvanda
