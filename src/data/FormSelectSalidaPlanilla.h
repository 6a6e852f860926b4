#pragma once
// The spreadsheet programs the lists can be shown in, and the window that
// asks which one to use when more than one is there.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace korvanda {

namespace g {
// "number=name" per program: "0=Microsoft Excel", "1=OpenOffice".
extern const QStringList salidas_planilla;
}

// The name part ("0") and the value part ("Microsoft Excel") of an entry.
QString nombre_entrada(const QString& entrada);
QString valor_entrada(const QString& entrada);

class TfrmSelectSalidaPlanilla : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectSalidaPlanilla(QWidget* parent = nullptr);

    // One choice per entry, its position in the list as its number; sorted
    // by name, none selected.
    void CargoComboxLista(const QStringList& Lista);
    // The number of the chosen program; -1 when none is selected.
    int programa_elegido() const;

    QLabel* Label1;
    QLabel* Label2;
    QComboBox* cboProgramas;
    QCheckBox* chkSiempre;
    QWidget* Panel1;
    QPushButton* BitBtn1;

public slots:
    void BitBtn1Click();
};

} // namespace korvanda
