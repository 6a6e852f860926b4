#include "ImagenesFilas.h"

#include "ListViewEx.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace korvanda {

namespace {
QIcon estandar(QStyle::StandardPixmap p)
{
    return qApp ? QApplication::style()->standardIcon(p) : QIcon();
}
} // namespace

QList<QIcon> imagenes_resultado()
{
    return {estandar(QStyle::SP_DialogApplyButton), estandar(QStyle::SP_MessageBoxCritical),
            estandar(QStyle::SP_MessageBoxWarning)};
}

QList<QIcon> imagenes_errores()
{
    return {estandar(QStyle::SP_MessageBoxCritical), estandar(QStyle::SP_MessageBoxWarning)};
}

QList<QIcon> imagenes_consignatarios()
{
    return {estandar(QStyle::SP_ArrowRight), estandar(QStyle::SP_DialogApplyButton),
            estandar(QStyle::SP_MessageBoxWarning)};
}

void pinto_imagen(QTreeWidgetItem* fila, const QList<QIcon>& imagenes)
{
    if (!fila)
        return;
    const int i = imagen_fila(fila);
    fila->setIcon(0, i >= 0 && i < imagenes.size() ? imagenes.at(i) : QIcon());
}

void pinto_imagenes(QTreeWidget* lista, const QList<QIcon>& imagenes)
{
    if (!lista)
        return;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        pinto_imagen(lista->topLevelItem(i), imagenes);
}

} // namespace korvanda
