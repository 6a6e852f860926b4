#pragma once
// The small reference windows: a currency's outside code ("Referencias
// Monedas") and a weight code's coefficient ("Referencia Pesos").

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvanda {

class Tmonedas;
class __cou_tipo_cambio;

class Tref_monedas : public QDialog {
    Q_OBJECT
public:
    explicit Tref_monedas(Tmonedas& monedas_obj, QWidget* parent = nullptr);
    void cargo_form();

    QComboBox* monedas;
    QLineEdit* codigo;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

    void monedasChange();
    void btnAceptarClick();

private:
    Tmonedas& monedas_;
};

class Tref_pesos : public QDialog {
    Q_OBJECT
public:
    explicit Tref_pesos(__cou_tipo_cambio& tipos, QWidget* parent = nullptr);

    QLineEdit* cod;
    QLineEdit* coef;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

    void codExit();
    void btnAceptarClick();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    __cou_tipo_cambio& tipos_;
};

} // namespace korvanda
