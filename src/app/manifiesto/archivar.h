#pragma once
// "Archivar": takes manifests of one kind out of the main window's list. The
// dialog lists them with check boxes; its button archives the ticked ones and
// lists again, and the dialog stays open until the user closes it.
// Tdesarchivar (desarchivar.h) is the same dialog bringing them back.

#include <QDialog>

class QMenu;
class QPushButton;
class QTreeWidget;

namespace korvanda {

class __manifiesto;

// What the two archive dialogs share; `archivar` says which one it is.
class TListaArchivo : public QDialog {
    Q_OBJECT
public:
    // kind of the manifests listed: 0 entry, 1 exit
    int tipo = 0;

    void cargo_form();
    // Sets the flag of each ticked row, first to last, and lists again.
    void BitBtn1Click();
    void MarcarTodos1Click();
    void DesmarcarTodos1Click();

    QTreeWidget* lista = nullptr;   // "Tipo", "Numero", "Fecha", with check boxes
    QPushButton* BitBtn1 = nullptr; // "Archivar" / "Desarchivar"
    QPushButton* BitBtn2 = nullptr; // "Cerrar"
    QMenu* PopupMenu1 = nullptr;    // "Marcar Todos", "Desmarcar Todos"

protected:
    TListaArchivo(__manifiesto& manifiesto, bool archivar, QWidget* parent);

private:
    void creo_lista();
    void creo_botones();
    void creo_menu();
    __manifiesto& manifiesto_;
    bool archivar_;
};

class Tarchivar : public TListaArchivo {
    Q_OBJECT
public:
    explicit Tarchivar(__manifiesto& manifiesto, QWidget* parent = nullptr);
};

} // namespace korvanda
