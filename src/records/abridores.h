#pragma once
// The windows of the program's top layer that lower layers open: the client
// window, the place window and the country picker. The program fills the
// table at start-up; a test fills it with stand-ins. Nothing here includes
// upward.

#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QWidget;

namespace korvanda {

class __cliente;

struct TAbridores {
    // Shows the client window on `cliente`: loaded (id not 0) it is changed,
    // with id 0 a new client is made. True after "Aceptar": `cliente` then
    // holds the stored client, with its code in id.
    std::function<bool(QWidget*, __cliente&)> abro_cliente;
    // Shows the place window, with the country of that name chosen when given;
    // the reference code confirmed, empty when cancelled.
    std::function<QString(QWidget*, const QString& pais)> elijo_lugar;
    // Shows the country picker; the chosen country's code, 0 when cancelled.
    std::function<int(QWidget*)> elijo_pais;
};

// The one table of the process.
TAbridores& abridores();

// "Nuevo" beside a place list: shows the place window and, on OK, fills each
// list of `listas` again from the places catalogue (sorted when `ordenadas`),
// chooses the new code in `elegida` and keeps what the others had chosen.
// False when cancelled or when there is no place window.
bool agrego_lugar(QWidget* padre, QComboBox* elegida, const QList<QComboBox*>& listas, bool ordenadas);

} // namespace korvanda
