#pragma once
// A new declaration built from waybill lines of entry manifests: the list of
// lines to ask the maker's manifest-line service for, and the dialog that
// enters one line of that list.

#include "ds_generar.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvanda {

class __ds_cabezal;

// The dialog of one manifest waybill line: transport type, manifest, date,
// waybill, line, premises and the two places. The transport type and the
// premises accepted last are proposed the next time.
class Tds_frmGNManif : public QDialog {
    Q_OBJECT
public:
    explicit Tds_frmGNManif(QWidget* parent = nullptr);

    void FormCreate();
    // A new line: empty waybill and line numbers.
    void cargo_form();
    void tipo_transChange();
    void SpeedButton1Click(); // a new destination place
    void SpeedButton2Click(); // a new discharge place
    void BitBtn1Click();      // "Aceptar"

    QComboBox* tipo_trans = nullptr;
    QLineEdit* nro_manif = nullptr;
    QLineEdit* fecha = nullptr;
    QLineEdit* nro_conoc = nullptr;
    QLineEdit* linea = nullptr;
    QComboBox* dep_entr = nullptr;
    QComboBox* destino = nullptr;
    QComboBox* descarga = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void creo_controles();
    void creo_disposicion();
};

// The window: one row per waybill line; "Generar VUVUZ" asks the service for
// each row and turns each answer into a goods line of the declaration, with
// its association to the manifest line and the manifest's containers.
class Tds_GenerarManif : public TDsGenerar {
    Q_OBJECT
public:
    explicit Tds_GenerarManif(__ds_cabezal& ds, QWidget* parent = nullptr);

    void FormCreate();
    // One answer into the declaration: a goods line, or one error row naming
    // the manifest line. `arribo` is the date as "yyyyMMdd", `deposito` the
    // premises code as four digits.
    void proceso_xml(const QString& texto, const QString& manifiesto, const QString& descarga,
                     const QString& destino, const QString& deposito, const QString& linea,
                     const QString& conoc, const QString& arribo);

protected:
    void agrego_fila() override;
    void modifico_fila(QTreeWidgetItem* fila) override;
    void pego_lineas(const QStringList& lineas) override;
    void empiezo_corrida() override;
    void genero_fila(QTreeWidgetItem* fila) override;
    QString nombre_fila(QTreeWidgetItem* fila) const override;

private:
    // The texts of a row from the dialog; the discharge place only when asked.
    void paso_dialogo_a_fila(const Tds_frmGNManif& d, QTreeWidgetItem* fila, bool con_descarga);
};

// "Manifiesto: M Arribo: dd/MM/yyyy Conoc: C Linea: L", the start of every
// error row of a manifest line (`arribo` as "yyyyMMdd"; another text is
// shown as it comes).
QString texto_linea_manifiesto(const QString& manifiesto, const QString& arribo, const QString& conoc,
                               const QString& linea);

} // namespace korvanda
