#pragma once
// The container dialogs of a declaration: one container (number checked
// against its ISO 6346 digit, size, up to four seals), and the choice of one
// of the declaration's containers for an association. The opener copies what
// they hold.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvanda {

class __ds_contenedores;

class Tds_frmcontenedor : public QDialog {
    Q_OBJECT
public:
    // `existentes` answers the duplicate check (the declaration's containers).
    explicit Tds_frmcontenedor(const __ds_contenedores* existentes, QWidget* parent = nullptr);
    void OKBtnClick();
    // The four seal texts, in order.
    QStringList precintos() const;
    // The number as the mask shows it, separators and blanks included.
    QString numero_texto() const;

    QLineEdit* edtnumero = nullptr;
    QComboBox* tamano = nullptr;
    QLineEdit* precinto1 = nullptr;
    QLineEdit* precinto2 = nullptr;
    QLineEdit* precinto3 = nullptr;
    QLineEdit* precinto4 = nullptr;
    QLineEdit* bultos = nullptr;
    QLineEdit* peso = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    const __ds_contenedores* existentes_;
};

class Tds_frmAgregarCont : public QDialog {
    Q_OBJECT
public:
    explicit Tds_frmAgregarCont(QWidget* parent = nullptr);
    void BitBtn1Click();

    QComboBox* lista_cont = nullptr;
    QLineEdit* bultos = nullptr;
    QLineEdit* peso = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// The number's parts read by position from the masked text
// ("ABCU-123456-7"): owner code, serial, typed digit (0 when absent).
void partes_contenedor(const QString& texto, QString& prefijo, QString& serie, int& digito);

} // namespace korvanda
