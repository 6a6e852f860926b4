/*
 * Assigns through a reference to the table abridores() returns, so registro_abridores must run
 * before code calls these three openers through it.
 */
#include "abridores_app.h"

#include "abridores.h"
#include "cliente.h"
#include "lugar.h"

namespace korvanda {

void registro_abridores()
{
    TAbridores& a = abridores();
    a.abro_cliente = [](QWidget* padre, __cliente& cliente) { return abro_cliente(padre, cliente); };
    a.elijo_lugar = [](QWidget* padre, const QString& pais) { return elijo_lugar(padre, pais); };
    a.elijo_pais = [](QWidget* padre) { return elijo_pais(padre); };
}

} // namespace korvanda
