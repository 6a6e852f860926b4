#pragma once
// "Pagos del Conocimiento": the card payments of one waybill, each marked as
// an addition ("Alta") or a withdrawal ("Baja") to send to customs. The
// changes are made on the waybill in memory; the caller saves it afterwards,
// whichever button closed the list.

#include <QDialog>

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
