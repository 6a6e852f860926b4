#pragma once
// "Desarchivar": brings archived manifests of one kind back to the main
// window's list (the dialog of archivar.h with the flag cleared).

#include "archivar.h"

namespace korvanda {

class Tdesarchivar : public TListaArchivo {
    Q_OBJECT
public:
    explicit Tdesarchivar(__manifiesto& manifiesto, QWidget* parent = nullptr);
};

} // namespace korvanda
