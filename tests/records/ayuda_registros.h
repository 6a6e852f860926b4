#pragma once
// Small helpers of the record tests.

#include "ayuda_combos.h"

namespace korvanda::prueba {

// Points a global at an object for one test and puts it back afterwards.
template <class T>
class GlobalDePrueba {
public:
    GlobalDePrueba(T*& global, T* valor) : global_(global), antes_(global) { global_ = valor; }
    ~GlobalDePrueba() { global_ = antes_; }

private:
    T*& global_;
    T* antes_;
};

} // namespace korvanda::prueba
