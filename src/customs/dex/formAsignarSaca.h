#pragma once
// "Asignar Saca": one bag number given to many numbered export declarations.

#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

namespace korvanda {

class TListViewEx;
class __DEX;

class TformAsignarSaca : public QDialog {
    Q_OBJECT
public:
    explicit TformAsignarSaca(__DEX& dex, QWidget* parent = nullptr);

    void FormCreate();
    void btnAsignarClick();

    QLineEdit* saca = nullptr;
    QPushButton* btnAsignar = nullptr;
    TListViewEx* Lista = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Marcartodos1 = nullptr;
    QAction* Desmarcartodos1 = nullptr;

private:
    __DEX& dex_;
};

} // namespace korvanda
