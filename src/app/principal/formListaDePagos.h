#pragma once
// "Pagos del Conocimiento": the card payments of one waybill, each marked as
// an addition ("Alta") or a withdrawal ("Baja") to send to customs. The
// changes are made on the waybill in memory and stored as the list closes,
// whichever button closes it (al_cerrar).

#include <QDialog>
#include <functional>

class QAction;
class QMenu;
class QTreeWidget;

namespace korvanda {

class __conocimiento;
class __tipo_pagos;

class TformListaDePagos : public QDialog {
    Q_OBJECT
public:
    TformListaDePagos(__conocimiento& conocimiento, __tipo_pagos& tipos, QWidget* parent = nullptr);

    // One row per payment, in order: card type, issuer, digits; the image is
    // the payment's state.
    void listoPagos();
    // "Asignar Operación" > "Alta" / "Baja" on every selected row.
    void Alta1Click();
    void Baja1Click();

    QTreeWidget* lista = nullptr;
    QMenu* popPagos = nullptr;
    QAction* Alta1 = nullptr;
    QAction* Baja1 = nullptr;

    // Stores the waybill as the list closes; false (its own message said
    // why) keeps the list open with what was marked, unless the user then
    // chooses to close it without storing.
    std::function<bool()> al_cerrar;
    void done(int resultado) override;

private:
    void creo_lista();
    void creo_menu();
    void asigno(bool alta);
    __conocimiento& conocimiento_;
    __tipo_pagos& tipos_;
};

// The main window's "Pagos": the list for the waybill `conocimiento` (loaded
// by the caller), then the waybill saved through the save guard. True when
// it was saved.
bool muestro_pagos(QWidget* padre, __conocimiento& conocimiento, __tipo_pagos& tipos);

} // namespace korvanda
