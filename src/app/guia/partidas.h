#pragma once
// "Partidas Arancelarias": the tariff lines of a waybill, each a tariff code
// with its country of origin. The caller fills the list with the waybill's
// lines and merges the rows back after OK.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace korvanda {

class TPaises;

class Tpartidas : public QDialog {
    Q_OBJECT
public:
    Tpartidas(TPaises& paises_, QWidget* parent = nullptr);

    // Fills the countries and empties the tariff-line edit.
    void cargo_form();
    // "&Agregar": the typed line with the chosen country, once per pair.
    void agregarClick();
    // "Eliminar" of the pop-up (and the Delete key): the selected rows go.
    void Eliminar1Click();

    QTreeWidget* lista = nullptr;
    QLineEdit* partida = nullptr;
    QComboBox* paises = nullptr;
    QPushButton* agregar = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void creo_controles();
    void creo_lista();
    void FormActivate();
    TPaises& paises_;
};

// The text of the empty tariff-line edit.
inline constexpr char16_t partida_vacia[] = u".";

} // namespace korvanda
