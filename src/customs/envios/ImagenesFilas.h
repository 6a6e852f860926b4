#pragma once
// The pictures of the customs windows' list rows. A row keeps its image index
// as data (rol_imagen); these put the matching picture on it.

#include <QIcon>
#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

// The pictures of a result: 0 Ok, 1 Error, 2 Advertencia.
QList<QIcon> imagenes_resultado();
// The pictures of an error list: 0 error, 1 warning.
QList<QIcon> imagenes_errores();

// The pictures of the consignee checks: 0 ready, 1 done, 2 needs attention.
QList<QIcon> imagenes_consignatarios();

// Puts on the row the picture of its image index (none when out of range).
void pinto_imagen(QTreeWidgetItem* fila, const QList<QIcon>& imagenes);
void pinto_imagenes(QTreeWidget* lista, const QList<QIcon>& imagenes);

} // namespace korvanda
