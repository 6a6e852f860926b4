#pragma once
// The main window.

#include <QMainWindow>

namespace korvanda {

class TPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TPrincipal(QWidget* parent = nullptr);
};

} // namespace korvanda
