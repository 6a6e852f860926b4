/*
 * Lists the mail programs registered on the machine and matches the stored choice against them,
 * keeping the result in the object.
 */
#include "Obj_MapiMail.h"

#include "Registro.h"
#include "cou_configuracion.h"

namespace korvanda {

TMailClient* g::cliente_correo = nullptr;

TMailClient::TMailClient()
{
    TRegistry r(TRegistry::HKEY_LOCAL_MACHINE);
    if (r.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Clients\\Mail\\")))
        FMailClients = r.GetKeyNames();
    const QString elegido = leo_valor_programa(QStringLiteral("MailClient"));
    // A missing key leaves the list empty, so the index stays -1.
    fClientIndex = -1;
    for (int i = 0; i < FMailClients.size(); ++i)
        if (FMailClients.at(i).compare(elegido, Qt::CaseInsensitive) == 0) {
            fClientIndex = i;
            break;
        }
    if (fClientIndex < 0 && !FMailClients.isEmpty())
        fClientIndex = 0;
}

} // namespace korvanda
