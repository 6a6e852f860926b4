#pragma once
// "Asociacion con Documento Aduanero": a customs document (declaration,
// transit...) associated with a waybill: its type, number, customs office,
// year, series and packages. The office chosen is remembered as the default
// of the next association (INI [CONFIGURACION] ADUANA_DUA).

#include "detalle_guia.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvanda {

class __aduanas;
class __tipo_doc_dna;

class Tasoc_duamic : public QDialog {
    Q_OBJECT
public:
    Tasoc_duamic(__tipo_doc_dna& tipos, __aduanas& aduanas, QWidget* parent = nullptr);

    // The association being changed; set by the caller before cargoForm.
    __asociacion* asoc = nullptr;
    void cargoForm();
    // The visibility rule of the chosen type: 19 and 99 have neither series
    // nor packages (packages "0"); "Es DST" belongs to type 34 only.
    void cod_docChange();
    // "Es DST" ticked hides series and packages (not for type 19).
    void es_dstClick();
    // "Aceptar": the checks in order, each failure with its message and the
    // focus on its field; the office is remembered and the dialog closes.
    void okClick();
    // What the caller takes back after OK. A hidden series that is no whole
    // number counts 0.
    TDatosAsociacion resultado() const;

    QComboBox* cod_doc = nullptr;
    QLineEdit* num_doc = nullptr;
    QComboBox* adu_doc = nullptr;
    QLineEdit* ano_prese = nullptr;
    QLabel* lblSerie = nullptr;
    QLineEdit* serie = nullptr;
    QLabel* lblBultos = nullptr;
    QLineEdit* bultos = nullptr;
    QCheckBox* es_dst = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void creo_controles();
    void creo_disposicion();
    void FormCreate();
    void muestro_serie_bultos(bool ver);
    bool falla(QWidget* campo, const QString& mensaje);
    __tipo_doc_dna& tipos_;
    __aduanas& aduanas_;
};

} // namespace korvanda
