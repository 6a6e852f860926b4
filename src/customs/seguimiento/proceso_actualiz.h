#pragma once
// "Actualizacion Manifiesto DNA": downloads from the maker's manifest-data
// service the numbers the customs authority gave to the waybills of one
// flight and stores them on the manifest's waybills.

#include "XmlDoc.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QProgressBar;

namespace korvanda {

class __conocimiento;
class __manifiesto;
class THttpsClient;

// The manifest's key for the service: "4++," + type + "," + number padded
// with "+" to eight characters + "," + premises + "," + arrival "yyyyMMdd".
QString clave_manifiesto_dna(const __manifiesto& m);
// The service's address for a key: the key travels as written (its "+" and
// "," are the service's own separators); only characters that cannot stand in
// a URL are percent-encoded.
QString url_manifiesto_dna(const QString& clave, const QString& ruc);

struct TResultadoActualiz {
    bool hay_fila_manifiesto = false; // FILA_MANIFIESTO was there
    bool hay_conocimientos = false;   // and CONOCIMIENTO in it
    int actualizados = 0;             // waybills changed
    int sin_numero = 0;               // rows of ours whose customs number is no number above 0
    int fuera_del_manifiesto = 0;     // rows of ours whose waybill is not in the manifest
    int ya_numeradas = 0;             // rows of ours whose waybill had its customs number already
    QStringList no_guardadas;         // waybills whose change could not be stored
    // waybills owed another number than the service's (both named), and owed
    // waybills the service would make new again: left for "Mensajes en Proceso"
    QStringList otro_numero;
    QStringList adeudadas;
    bool manifiesto_no_guardado = false; // the manifest's new state could not be stored
};

// Applies the manifest-data answer (document element `raiz`) to the
// waybills of `m` (loaded): rows of the agent `ruc` only. A courier row not
// cancelled numbers a waybill that has no customs number yet; another row
// resets the waybill to a new one. A row whose waybill is not in the manifest,
// or whose customs number is not a number above 0, changes nothing. When a
// waybill changed, the manifest becomes numbered, with state 3 when none of
// its waybills is still to send and 2 otherwise; when none changed but the
// rows confirm numbered waybills and none is to send, a manifest not yet in
// state 3 is stored so. Saves go through the save guard.
// `avance(guia, hechas, total)` after each row.
TResultadoActualiz actualizo_manifiesto_dna(const TXmlNodo& raiz, const QString& ruc, __manifiesto& m,
                                            __conocimiento& c,
                                            const std::function<void(const QString&, int, int)>& avance = {});

class Tproceso_actualiz : public QDialog {
    Q_OBJECT
public:
    Tproceso_actualiz(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent = nullptr);
    ~Tproceso_actualiz() override;

    QString clave;    // the manifest's key, set by the caller
    int id_manif = 0; // the manifest, set by the caller

    // The download and update; runs once per opening, when `clave` is set.
    void FormActivate();

    QLabel* status = nullptr;
    QProgressBar* bar = nullptr;
    TXmlDoc xml;
    std::unique_ptr<THttpsClient> http;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void estado(const QString& texto);
    __manifiesto& manifiesto_;
    __conocimiento& conocimiento_;
    bool hecho_ = false;
};

} // namespace korvanda
