#include "abridores.h"

namespace korvanda {

TAbridores& abridores()
{
    static TAbridores tabla;
    return tabla;
}

} // namespace korvanda
