#pragma once
// "Mensajes en Proceso": the "WS_COURIER" messages the customs authority has
// not answered yet (still in process), and the re-query of one of them.

#include "XmlDoc.h"

#include <QDialog>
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
    // Applies the answer of the re-query of transaction `idTransaccion`.
    void proceso_respuesta_ws(const QString& respuesta, int nro_envio, const QString& idTransaccion,
                              QTreeWidget* lista);

    TListViewEx* lista = nullptr;
    QToolButton* procesar = nullptr;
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
    // The user's way out for what a re-query left owed: another number than
    // the one owed stored on confirmation naming both; a document whose
    // number nobody knows (customs does not know the transaction, or never
    // numbered it) released to be sent again on a confirmation that names it,
    // its transaction and what follows. Each choice is kept with its reason.
    void resuelvo_con_el_usuario(const QString& idTransaccion, const QList<QPair<TAdeudo, int>>& otro_numero,
                                 const QList<TAdeudo>& sin_resolver, const QString& respuesta_dna);
    // A document owed without a number released on the user's confirmation.
    bool libero_con_confirmacion(const TAdeudo& a, const QString& respuesta_dna);
    __manifiesto& manifiesto_;
    __conocimiento& conocimiento_;
};

} // namespace korvanda
