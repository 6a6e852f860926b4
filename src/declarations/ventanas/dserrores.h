#pragma once
// The errors window of the declarations: one row per error or warning, with
// where it was found.

#include <QDialog>
#include <QIcon>
#include <QList>

class QTreeWidget;

namespace korvanda {

class Tdserrores : public QDialog {
    Q_OBJECT
public:
    explicit Tdserrores(QWidget* parent = nullptr);
    // A row: where, the message, and image 0 for an error ("E"), 1 otherwise.
    void agrego_error_lista(const QString& posicion, const QString& mensaje, const QString& tipo);

    QTreeWidget* lista = nullptr;

private:
    QList<QIcon> imagenes_;
};

} // namespace korvanda
