#pragma once
// The fixture of the export-declaration tests: a new office's database, the
// global party that the declaration body and lists read, and one declaration
// object. Its members are defined in test_dex.cpp.

#include "BaseDePrueba.h"
#include "ob_dex.h"

#include <QStringList>
#include <memory>

namespace korvanda {
class __cliente;
}

namespace korvanda::prueba {

class DexPrueba : public BaseDePrueba {
protected:
    DexPrueba();
    ~DexPrueba() override;
    void SetUp() override;
    void TearDown() override;

    // a stored sender party (tax number type 4); returns its code
    int remitente(const QString& nombre, const QString& numero);
    // a declaration of one goods line and no bag in dex, not stored
    void declaracion(int rem);
    QStringList columnas(const QString& tabla);
    bool hay_tabla(const QString& tabla);
    // the first column of every row
    QStringList textos(const QString& sql);

    std::unique_ptr<__cliente> cliente;
    std::unique_ptr<__DEX> dex;
};

} // namespace korvanda::prueba
