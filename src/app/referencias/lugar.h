#pragma once
// "Definicion de Lugares": gives a place (country and place) a reference
// code, and "Seleccionar Pais", the country picker.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvanda {

class __lugares;
class TPaises;

// Stores `codigo` as the reference of the place named `lugar` in the country
// named `pais` (replacing any other reference of it) and makes sure the place
// code is a reference of its own. The place code ("UY MVD"); empty, and
// nothing stored, when the names give no place.
QString defino_referencia_lugar(__lugares& lugares, const QString& pais, const QString& lugar, const QString& codigo);

class Tlugar : public QDialog {
    Q_OBJECT
public:
    explicit Tlugar(__lugares& lugares, QWidget* parent = nullptr);

    QComboBox* pais;
    QComboBox* lugares;
    QLineEdit* codigo;
    QPushButton* boton1;
    QPushButton* boton2;

    // the reference code confirmed with "Aceptar"
    QString cod;

    void paisChange();
    void lugaresChange();
    void boton1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void creo_controles();
    __lugares& lugares_;
};

class TFormSelPais : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelPais(TPaises& paises_, QWidget* parent = nullptr);

    QComboBox* paises;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

    void btnAceptarClick();
};

// The place window as the program opens it, with the country of that name
// chosen when given: the code confirmed, empty when cancelled.
QString elijo_lugar(QWidget* parent, const QString& pais = QString());
// The country picker: the chosen country's code, 0 when cancelled.
int elijo_pais(QWidget* parent);

} // namespace korvanda
