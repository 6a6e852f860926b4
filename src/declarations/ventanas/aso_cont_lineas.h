#pragma once
// For one container of a declaration: every association of every line and
// whether it holds that container.

#include <QDialog>

class QLabel;
class QTreeWidget;

namespace korvanda {

class __ds_cabezal;

class Taso_cont_lineas : public QDialog {
    Q_OBJECT
public:
    explicit Taso_cont_lineas(__ds_cabezal& ds, QWidget* parent = nullptr);
    void cargo_form(const QString& contenedor);

    QLabel* numero = nullptr;
    QTreeWidget* lista = nullptr;

private:
    __ds_cabezal& ds_;
};

} // namespace korvanda
