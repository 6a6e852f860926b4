#pragma once
// The container list that both association dialogs keep: the association's
// entries that name a container of the declaration, and the commands on
// them (add one of the declaration's, a new one, mark, remove).

#include <QObject>

class QTreeWidget;
class QWidget;

namespace korvanda {

class __ds_cabezal;
class __ds_asociacion;

class TContenedoresAsoc {
public:
    TContenedoresAsoc(__ds_cabezal& ds, QTreeWidget* lista) : ds_(ds), lista_(lista) {}
    void cargar_lista(const __ds_asociacion* a);
    void agregar(QWidget* padre, __ds_asociacion* a);
    void nuevo(QWidget* padre, __ds_asociacion* a);
    // The selected rows' numbers (only the current one unless `todas`) get the
    // letter in every association of the declaration.
    void marco(const __ds_asociacion* a, const QString& letra, bool todas);
    // Removes the selected entry; the container goes too when no other
    // association of the declaration holds it.
    void elimino_manifiesto(__ds_asociacion* a);
    // Every entry of the selected number in the declaration, each after a
    // question: marked "B" on a numbered declaration, removed otherwise.
    void elimino_stock(const __ds_asociacion* a);

private:
    __ds_cabezal& ds_;
    QTreeWidget* lista_;
};

} // namespace korvanda
