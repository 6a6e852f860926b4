#pragma once
// The small dialogs of the main window's operations: the master assigned to
// waybills, the acta of a numbered waybill, the import/export pool of the
// pending waybills and the support login.

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvanda {

// "Asignar Nro Master": a master chosen from the manifest's or typed.
class Tasigno_master : public QDialog {
    Q_OBJECT
public:
    explicit Tasigno_master(QWidget* parent = nullptr);
    QComboBox* master = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// "Acta del Conocimiento": the declared packages and kilos beside the ones
// found. "Aceptar" closes only with four numbers.
class Tfrmacta : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmacta(QWidget* parent = nullptr);
    // Each value with three decimals, right-aligned in ten characters.
    void fijo_valores(double bultos, double kilos);
    // The four values read back (leading blanks ignored); false when one is no number.
    bool leo_valores(double& bultos_dec, double& bultos_res, double& kilos_dec, double& kilos_res) const;
    // "Aceptar": the values checked, then al_aceptar (the acta stored); false
    // from it (its own message said why) keeps the window open with what was
    // typed.
    void BitBtn1Click();
    std::function<bool()> al_aceptar;
    QLineEdit* bultos_declarados = nullptr;
    QLineEdit* bultos_resultantes = nullptr;
    QLineEdit* kilos_declarados = nullptr;
    QLineEdit* kilos_resultantes = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// "Cambiar tipo de Conocimiento": IMPORT or EXPORT.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
    QComboBox* tipo = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// Names, at the top of an operation's dialog, the waybills it will change.
void nombro_guias_en(QDialog* dialogo, const QString& guias);

} // namespace korvanda
