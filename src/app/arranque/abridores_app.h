#pragma once
// Fills the table of window openers (abridores.h) with this layer's client
// window, place window and country picker.

namespace korvanda {

void registro_abridores();

} // namespace korvanda
