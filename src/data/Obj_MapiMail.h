#pragma once
// The program's mail client: which mail programs are there and which one the
// user chose. It never sends.

#include <QStringList>

namespace korvanda {

class TMailClient {
public:
    // The mail programs are the subkeys of "SOFTWARE\Clients\Mail" of the
    // machine registry (none unless someone lists them there); the choice is
    // the per-program value "MailClient". Nothing is written.
    TMailClient();

    QStringList MailClients() const { return FMailClients; }
    // The chosen program's position; the first program when the stored one
    // is not installed; -1 when none is.
    int ClientIndex() const { return fClientIndex; }

private:
    QStringList FMailClients;
    int fClientIndex = -1;
};

namespace g {
extern TMailClient* cliente_correo;
}

} // namespace korvanda
