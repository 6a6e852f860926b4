#pragma once
// "Manifiesto": fills in a new cargo manifest or edits one, and stores it.
// The opener hands the record (reset for a new one, loaded for an existing
// one), sets `alta`, calls cargo_form and shows the window; after an OK close
// the manifest is stored and the record holds it.

#include "reglas_manifiesto.h"

#include <QDialog>


class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvanda {

class __lugares;
class __manifiesto;
class __recintos;
class __tipo_transporte;
class __transportista;

class TfrmManifiesto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmManifiesto(__manifiesto& manifiesto, QWidget* parent = nullptr);

    // true: a new manifest; false: the one loaded in the record
    bool alta = false;

    void cargo_form();
    // "ENTRADA" arrives at "UY MVD", "SALIDA" leaves from it.
    void tipo_manifChange();
    // The flight number as typed: a two-character prefix picks its carrier,
    // the list offers the declared numbers of the kind that begin with it,
    // and a declared number brings its departure and destination.
    void numero1Change(const QString& t);
    void transportistaChange();
    void btnNuevoTranspClick();
    // "Aceptar": the checks in order, each failure with its message, the
    // window left open and nothing stored; then the manifest is stored.
    void BitBtn1Click();
    // "Nuevo" beside partida and beside destino: the place window.
    void SpeedButton2Click();
    void SpeedButton1Click();
    // After the place window defined `codigo` from the button beside
    // `junto` (partida or destino): both lists are read again, `junto` shows
    // the new code and the other combo what it had.
    void lugar_definido(QComboBox* junto, const QString& codigo);

    QComboBox* tipo_manif = nullptr;   // "ENTRADA", "SALIDA"
    QComboBox* tipo_transp = nullptr;  // transport types
    QComboBox* numero = nullptr;       // flight number, upper case
    QLineEdit* fecha = nullptr;        // "dd/mm/yyyy"
    QComboBox* recintos = nullptr;     // premises
    QComboBox* transportista = nullptr;
    QLabel* ruct = nullptr;            // the chosen carrier's RUC
    QToolButton* btnNuevoTransp = nullptr;
    QComboBox* partida = nullptr;
    QToolButton* SpeedButton2 = nullptr; // new place beside partida
    QComboBox* destino = nullptr;
    QToolButton* SpeedButton1 = nullptr; // new place beside destino
    QLineEdit* observa = nullptr;
    QCheckBox* numerado = nullptr;     // "Numerado en DNA"
    QPushButton* BitBtn1 = nullptr;    // "Aceptar"
    QPushButton* BitBtn2 = nullptr;    // "Cancelar"

private:
    void creo_controles();
    void creo_lugares();
    void creo_botones();
    void creo_disposicion();
    void conecto();
    void lleno_combos();
    void cargo_alta();
    void cargo_existente();
    void refresco_ruc();
    TDatosManifiesto datos() const;
    // step 6: false when the user cancelled
    bool confirmo_no_declarado();

    __manifiesto& manifiesto_;
    __tipo_transporte& tipos_;
    __recintos& recintos_;
    __lugares& lugares_;
    __transportista& transportistas_;
    bool en_numero_ = false;
};

} // namespace korvanda
