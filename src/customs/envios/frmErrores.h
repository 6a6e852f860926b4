#pragma once
// "Errores": the lines of a send window's log, one row each.

#include <QDialog>
#include <QStringList>

class QTreeWidget;

namespace korvanda {

class TfrmErrores : public QDialog {
    Q_OBJECT
public:
    explicit TfrmErrores(QWidget* parent = nullptr);

    // One row of the list ("Información") per line.
    void cargoForm(const QStringList& log);

    QTreeWidget* lista = nullptr;
};

} // namespace korvanda
