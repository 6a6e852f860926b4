#pragma once
// "Saca/s": the bags of an export declaration.

#include <QDialog>

class QAction;
class QMenu;
class QTreeWidget;

namespace korvanda {

class __Sacas;

class TfrmSacas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSacas(__Sacas& sacas, QWidget* parent = nullptr);

    void cargo_form();
    void Agregar1Click();
    void Eliminar1Click();

    QTreeWidget* lista = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Agregar1 = nullptr;
    QAction* Eliminar1 = nullptr;

private:
    __Sacas& sacas_;
};

} // namespace korvanda
