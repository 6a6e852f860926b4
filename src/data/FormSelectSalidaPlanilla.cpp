/*
 * Keeps the list of spreadsheet programs as "number=name" entries and runs the modal window that
 * asks which one to use. The window opens with an empty list, so CargoComboxLista has to fill it
 * before OK can accept anything. Each row carries its entry's position as data, and that number,
 * not the row, is what programa_elegido answers and what is stored when the box is ticked.
 */
#include "FormSelectSalidaPlanilla.h"

#include "Funciones_Generales.h"
#include "version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvanda {

const QStringList g::salidas_planilla{QStringLiteral("0=Microsoft Excel"), QStringLiteral("1=OpenOffice")};

QString nombre_entrada(const QString& entrada)
{
    return entrada.section(QLatin1Char('='), 0, 0);
}

QString valor_entrada(const QString& entrada)
{
    // Cuts at the first "=" only, so "0=A=B" gives "A=B"; an entry without one has an empty value.
    const qsizetype i = entrada.indexOf(QLatin1Char('='));
    return i < 0 ? QString() : entrada.mid(i + 1);
}

TfrmSelectSalidaPlanilla::TfrmSelectSalidaPlanilla(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSelectSalidaPlanilla"));
    setWindowTitle(QStringLiteral("Seleccione Salida"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Se han detectado más de un programa para el manejo de planillas."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Seleccione el Deseado:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cboProgramas = new QComboBox(this);
    cboProgramas->setObjectName(QStringLiteral("cboProgramas"));
    cboProgramas->setEditable(false);
    chkSiempre = new QCheckBox(QStringLiteral("Usar el seleccionado siempre."), this);
    chkSiempre->setObjectName(QStringLiteral("chkSiempre"));
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);

    auto* abajo = new QHBoxLayout(Panel1);
    abajo->addStretch();
    abajo->addWidget(BitBtn1);
    abajo->addStretch();
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(Label1);
    capa->addWidget(Label2);
    capa->addWidget(cboProgramas);
    capa->addWidget(chkSiempre);
    capa->addStretch();
    capa->addWidget(Panel1);
    resize(326, 138);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSelectSalidaPlanilla::BitBtn1Click);
}

void TfrmSelectSalidaPlanilla::CargoComboxLista(const QStringList& Lista)
{
    // agrego_combo skips an entry with an empty name, but `i` still counts it, so the numbers keep
    // matching the positions in `Lista`.
    cboProgramas->clear();
    for (int i = 0; i < Lista.size(); ++i)
        agrego_combo(cboProgramas, valor_entrada(Lista.at(i)), i);
    // Sorting moves whole rows, each with its number. The selection is cleared afterwards because
    // filling an empty combo selects a row by itself.
    cboProgramas->model()->sort(0);
    cboProgramas->setCurrentIndex(-1);
}

int TfrmSelectSalidaPlanilla::programa_elegido() const
{
    // objeto_combo answers 0 when nothing is selected, which is also the first program's number,
    // hence the separate -1.
    return cboProgramas->currentIndex() < 0 ? -1 : objeto_combo(cboProgramas);
}

void TfrmSelectSalidaPlanilla::BitBtn1Click()
{
    if (cboProgramas->currentIndex() < 0) {
        mensaje_error(QStringLiteral("Debe seleccionar un programa"));
        cboProgramas->setFocus();
        return;
    }
    if (chkSiempre->isChecked())
        grabo_valor_cfg(QStringLiteral("PLANILLA"), QStringLiteral("TIPO"), QString::number(objeto_combo(cboProgramas)));
    accept();
}

} // namespace korvanda
