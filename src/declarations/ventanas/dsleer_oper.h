#pragma once
// "Leer Operacion": picks one stored simplified declaration from a list
// filtered by operation, state, own number, customs number and entry dates.
// On OK the opener reads the chosen declaration's id from `codigo`.

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;

namespace korvanda {

class TListViewEx;
class __ds_cabezal;
class __ds_tipos_operacion;

class Tdsleer_oper : public QDialog {
    Q_OBJECT
public:
    Tdsleer_oper(__ds_cabezal& ds, __ds_tipos_operacion& tipos, QWidget* parent = nullptr);

    // With an operation code `tipo` offers only that operation; without one,
    // every operation and "TODAS LAS OPERACIONES". Then the last 30 days of
    // every state are listed.
    void cargo_form(const QString& cod_operacion = {});
    // Reloads the list with the filters as they are.
    void cargo_operaciones();

    void OKClick();
    void Excel1Click();
    void numChange();
    void nro_dsChange();
    // Offered to the class's users; no control calls them.
    void listaClick();
    void Lista1Click();
    void Lista1DblClick();

    QComboBox* tipo = nullptr;
    QComboBox* filtro = nullptr;
    QLineEdit* num = nullptr;
    QLineEdit* nro_ds = nullptr;
    QDateEdit* Desde = nullptr;
    QDateEdit* Hasta = nullptr;
    QCheckBox* todas = nullptr;
    QPushButton* btnBuscar = nullptr;
    TListViewEx* lista = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Excel1 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* CancelBtn = nullptr;

    int codigo = 0;
    QString operacion;

private:
    void creo_filtros();
    void creo_lista();
    void creo_botones();
    void FormCreate();

    __ds_cabezal& ds_;
    __ds_tipos_operacion& tipos_;
    bool cargando_ = false;
};

// The list's columns.
enum : int { colLeerNumero = 0, colLeerTipo, colLeerDs, colLeerManif, colLeerFecha };

} // namespace korvanda
