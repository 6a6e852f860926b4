#pragma once
// Small helpers of the record tests.

#include <QComboBox>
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

// Points a global at an object for one test and puts it back afterwards.
template <class T>
class GlobalDePrueba {
public:
    GlobalDePrueba(T*& global, T* valor) : global_(global), antes_(global) { global_ = valor; }
    ~GlobalDePrueba() { global_ = antes_; }

private:
    T*& global_;
    T* antes_;
};

} // namespace korvanda::prueba
