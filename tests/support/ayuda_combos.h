#pragma once
// What a combo box holds, read back by the tests.

#include <QComboBox>
#include <QList>
#include <QStringList>

namespace korvanda::prueba {

inline QStringList textos(const QComboBox& c)
{
    QStringList r;
    for (int i = 0; i < c.count(); ++i)
        r << c.itemText(i);
    return r;
}

inline QList<int> objetos(const QComboBox& c)
{
    QList<int> r;
    for (int i = 0; i < c.count(); ++i)
        r << c.itemData(i).toInt();
    return r;
}

} // namespace korvanda::prueba
