#pragma once
// "Pegar desde Excel - DEX": export declarations (and their senders) made
// from rows copied out of a spreadsheet, one goods line per row.

#include <QDialog>
#include <QStringList>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;

namespace korvanda {

class TListViewEx;
class __DEX;
class __cliente;

// The twenty fields of a pasted line, cut at tab characters only (a "|" or
// a quote is text of its cell), each trimmed; missing fields are empty.
QStringList campos_pegados(const QString& linea);
// The pasted text as rows: every line with something on it.
QList<QStringList> filas_pegadas(const QString& texto, bool sin_espacios_guia);
// Stores the rows in order (two rows of one waybill give one declaration
// with two goods lines). A declaration that customs already numbered is left
// alone: its rows are returned, as "waybill - name", and nothing of them is
// stored. All or nothing: one transaction, and a failure raises having
// stored no row.
// A text longer than its column is stored cut; with `recortes`, each cut is
// listed there ("Guia <numero>: el campo ... tenia N caracteres ...").
QStringList guardo_filas_pegadas(const QList<QStringList>& filas, __DEX& dex, __cliente& cliente,
                                 QStringList* recortes = nullptr);

class TfrmPegarExcelDEX : public QDialog {
    Q_OBJECT
public:
    TfrmPegarExcelDEX(__DEX& dex, __cliente& cliente, QWidget* parent = nullptr);

    void opPegarClick();
    void opBorrarSeleccionadoClick();
    void opBorrarTodoClick();
    void BitBtn1Click();

    TListViewEx* lista = nullptr;
    QCheckBox* chkEspacios = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QMenu* popListado = nullptr;
    QAction* opPegar = nullptr;
    QAction* opBorrarSeleccionado = nullptr;
    QAction* opBorrarTodo = nullptr;

private:
    __DEX& dex_;
    __cliente& cliente_;
};

} // namespace korvanda
