#pragma once
// The bar the clerk watches while long work runs: titled as the window it
// covers, saying what is being done and how far it went, with "Cancelar".
// While it is up it is modal to the whole program, so no click starts other
// work meanwhile. Every wait of the program with a bar goes through one: a
// download (TEsperaDescarga), reading a workbook and storing its rows.

#include <QString>
#include <functional>

class QProgressDialog;
class QWidget;

namespace korvanda {

// Told how far work went (`hechas` of `total`; 0 of 0 while it is not
// counted); false once the clerk cancelled it.
using TAvanceTrabajo = std::function<bool(int hechas, int total)>;

class TEsperaTrabajo {
public:
    // `etiqueta` is what the bar says ("Leyendo la planilla X..."). Shown at
    // once, or after `espera_ms` for work that is most often over before (a
    // quick request). Without a widget application there is no bar.
    TEsperaTrabajo(QWidget* ventana, const QString& etiqueta, int espera_ms = 0);
    ~TEsperaTrabajo();
    TEsperaTrabajo(const TEsperaTrabajo&) = delete;
    TEsperaTrabajo& operator=(const TEsperaTrabajo&) = delete;

    // Work that needs neither windows nor the database (reading a file) runs
    // on a thread of its own while the bar keeps the windows painted and
    // hears Cancelar; its `avance` answers false once cancelled, and the
    // work is to end soon after. The call returns when the work ended: true
    // unless it was cancelled. Without a widget application the work runs
    // here.
    bool corro(const std::function<void(const TAvanceTrabajo& avance)>& trabajo);

    // Work on the window's thread (the database) tells its steps here: the
    // bar shows them and the windows are painted; false once cancelled.
    // `etiqueta`, when given, replaces what the bar says.
    bool avance(int hechas, int total, const QString& etiqueta = QString());
    bool cancelada() const { return cancelada_; }
    // Takes the bar down (before a message about the work); what it knows stays.
    void cierro();

private:
    void muestro(int hechas, int total, const QString& etiqueta);
    QProgressDialog* barra_ = nullptr;
    bool cancelada_ = false;
};

} // namespace korvanda
