#pragma once
// "Guias si asociar a DEX": the waybills of numbered export declarations,
// and their sender, description and FOB value copied from the declaration.

#include <QDialog>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QPushButton;

namespace korvanda {

class DBConn;
class TListViewEx;
class TQndQuery;
class __cliente;

// One row of the list.
struct TGuiaDex {
    int idGuia = 0;
    int numerodna = 0;
    int idManif = 0;
    int idDex = 0;
    QString numero, manifiesto, fecha, nroDex, anoDex, remitente, guiaDex;
};

// The waybills of a numbered declaration of the same number: those whose send
// type is not 11, and those of type 11 still without sender document; by
// manifest date, manifest and waybill.
QList<TGuiaDex> busco_guias_dex(TQndQuery& cons);
// Copies the declaration's sender, first description (when the waybill has
// none) and FOB value into the waybill, marks it to send and its manifest
// to send. A sender that does not load leaves the waybill's sender as it
// was. False when the declaration has no goods lines (nothing changes);
// raises on a database failure (nothing of the row changes).
bool ajusto_guia_dex(TQndQuery& cons, TQndQuery& upd, const TGuiaDex& fila, __cliente& cliente);

class TfrmGuiaDex : public QDialog {
    Q_OBJECT
public:
    TfrmGuiaDex(DBConn* db, __cliente& cliente, QWidget* parent = nullptr);
    ~TfrmGuiaDex() override;

    void btnBuscarClick();
    void btnAjustarClick();
    void marco_todos(bool marcar);

    QPushButton* btnBuscar = nullptr;
    TListViewEx* lista = nullptr;
    QPushButton* btnAjustar = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MarcarTodos1 = nullptr;
    QAction* DesmarcarTodos1 = nullptr;
    std::unique_ptr<TQndQuery> Cons;
    std::unique_ptr<TQndQuery> ConsUpd;

private:
    __cliente& cliente_;
};

} // namespace korvanda

Q_DECLARE_METATYPE(korvanda::TGuiaDex)
