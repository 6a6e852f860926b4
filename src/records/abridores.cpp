/*
 * Holds the process-wide table of window openers and uses its place picker to refresh a group of
 * place lists after a choice.
 */
#include "abridores.h"

#include "Funciones_Generales.h"
#include "cg_lugares.h"

#include <QComboBox>

namespace korvanda {

TAbridores& abridores()
{
    static TAbridores tabla;
    return tabla;
}

bool agrego_lugar(QWidget* padre, QComboBox* elegida, const QList<QComboBox*>& listas, bool ordenadas)
{
    if (!abridores().elijo_lugar)
        return false;
    const QString codigo = abridores().elijo_lugar(padre, QString());
    if (codigo.isEmpty())
        return false;
    for (QComboBox* c : listas) {
        // Read before the refill, which empties the combo and its edit text.
        const QString antes = c->currentText();
        if (g::lugares)
            g::lugares->cargo_combo(c);
        if (ordenadas)
            ordeno_combo(c);
        selecciono_combo_texto(c == elegida ? codigo : antes, c);
        // The new code may not be listed; the earlier choice then returns.
        if (c->currentIndex() < 0)
            selecciono_combo_texto(antes, c);
    }
    return true;
}

} // namespace korvanda
