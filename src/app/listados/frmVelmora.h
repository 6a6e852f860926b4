#pragma once
// "Descargar de Velmora": the waybills of a manifest made from the Velmora
// courier system's manifest data, asked by manifest number.

#include "EsperaTrabajo.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace korvanda {

class __conocimiento;
class __manifiesto;

// The document the Velmora service answered, without the byte-order mark or
// whatever precedes its first "<".
QByteArray xml_de_velmora(const QByteArray& respuesta);

// Creates one waybill of send type 8 per element of `vManifiesto` in manifest
// `idManif`; a number the manifest already holds is skipped, and one that
// cannot be looked for ends the run (said in the "Error de sistema" window and
// in a last line). A waybill whose number, document or card holds a
// character that would make it read otherwise is not added, its line saying
// why; its texts are kept as a text from outside is (xml_doy_texto). `linea`
// gets the progress messages, `avance` the percentage of `Pieces` done (never
// called while `Pieces` is 0). `sigo`, before each waybill, is told how many
// of them are done; false from it ends the run there (Cancelar). False, with
// `error`, when `xml` is no document.
bool proceso_velmora(const QByteArray& xml, int idManif, __conocimiento& conoc, QString& error,
                     const std::function<void(const QString&)>& linea, const std::function<void(int)>& avance,
                     const TAvanceTrabajo& sigo = {});

class TfrmVelmora : public QDialog {
    Q_OBJECT
public:
    TfrmVelmora(__manifiesto& manifiesto, __conocimiento& conocimiento, QWidget* parent = nullptr);

    int idManif = 0; // set by the caller

    QLineEdit* txtManifiesto;
    QPushButton* btnBuscar;
    QTreeWidget* lista;
    QProgressBar* bar;

    void agrego_linea(const QString& texto);
    void btnBuscarClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void creo_controles();
    __manifiesto& manifiesto_;
    __conocimiento& conoc_;
};

} // namespace korvanda
