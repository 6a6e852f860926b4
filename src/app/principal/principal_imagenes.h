#pragma once
// The pictures of the main window: the state images of the manifest and
// waybill rows, the icons of the tool bar and of the operations bar, and the
// program's own cursors (the hour-glass and the relay's heart).

#include <QCursor>
#include <QIcon>
#include <QProgressBar>
#include "ListViewEx.h"

#include <QStyledItemDelegate>
#include <functional>

namespace korvanda {

// The image of a manifest row: its state (0 nothing owed, 1 without
// operation, 2 to send, 3 numbered, 5 pending).
QIcon icono_manifiesto(int estado);
// The image of a waybill row: its state (0 none, 2 type changed, 3 numbered,
// 4 with errors, 5 operation pending, 9 to send, 10 grouped).
QIcon icono_guia(int estado);
// A plain 32-pixel picture with a letter, for the tool bar and the
// operations bar.
QIcon icono_boton(const QString& letra, const QColor& color);

// "HOURGLASS": the hour-glass and SQL-wait cursor.
QCursor cursor_reloj();
// "HEART": the cursor the relay client shows while a request runs.
QCursor cursor_corazon();

// A thin flat progress bar. The style's bar paints gradients across its
// whole width, and a list's loading repaints its bar many times: painted as
// two plain rectangles it costs next to nothing, however wide.
class TBarraFina : public QProgressBar {
public:
    explicit TBarraFina(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Shows the image index that a row keeps (rol_imagen of column 0) as the
// picture of its first cell, whoever filled the list, and aligns every cell
// as its column's header is aligned (numbers to the right).
class TDelegadoImagen : public TDelegadoAlineado {
public:
    TDelegadoImagen(std::function<QIcon(int)> icono, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    std::function<QIcon(int)> icono_;
};

} // namespace korvanda
