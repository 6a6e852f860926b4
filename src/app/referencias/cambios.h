#pragma once
// "Tipos de Cambio": the dollar rates and the arbitrages of a date, typed or
// downloaded from the maker's service, stored on the second "Aceptar".

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace korvanda {

class Tmonedas;
class __cou_tipo_cambio;

// ---- rules (no widgets)

// One line of the service's answer: the name (characters 11 to 31) and the
// value text (32 to 44), both trimmed; lines without a name are left out.
struct TTipoDescargado {
    QString nombre;
    QString valor;
};
QList<TTipoDescargado> leo_tipos_descargados(const QString& texto);

// A stored rate as the window shows it: four decimals, ten characters.
QString muestro_tipo(double valor);

// What the window holds when "Aceptar" stores it.
struct TTextosTipos {
    QString compra, venta, compra_b, venta_b;
    QList<QPair<QString, QString>> arbitrajes; // currency name, text
};
enum class TCampoTipos { Ninguno, Compra, Venta, CompraB, VentaB, Arbitraje };
struct TResultadoTipos {
    QString mensaje; // empty when everything was stored
    TCampoTipos campo = TCampoTipos::Ninguno;
    int fila = -1; // the failing arbitrage row
};
// Checks and stores the rates of `fecha` in this order: the fund dollars
// (each, when given, a number above 0, buying not above selling), the
// banknote dollars, then the arbitrages row by row. The first failure stops
// it; what was stored before it stays stored.
TResultadoTipos salvo_tipos(__cou_tipo_cambio& tipos, const QDate& fecha, const TTextosTipos& x);

// ---- the window

class Tcambios : public QDialog {
    Q_OBJECT
public:
    Tcambios(Tmonedas& monedas, __cou_tipo_cambio& tipos, QWidget* parent = nullptr);

    QLineEdit* fecha;
    QWidget* spin;
    QToolButton* spin_arriba;
    QToolButton* spin_abajo;
    QPushButton* boton;
    QPushButton* btnDescargar;
    QGroupBox* tipos;
    QTableWidget* arbitrajes;
    QLineEdit* dolarcompra;
    QLineEdit* dolarventa;
    QLineEdit* compra_b;
    QLineEdit* venta_b;

    // the date the rates are defined for
    QDate f;

    void spinUpClick();
    void spinDownClick();
    void botonClick();
    void btnDescargarClick();
    void cargo_tipos();
    // the second "Aceptar"; true when everything was stored
    bool salvo_tipos_ventana();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void creo_fecha();
    void creo_tipos();
    void FormCreate();
    void muevo_fecha(int dias);
    Tmonedas& monedas_;
    __cou_tipo_cambio& tipos_;
};

} // namespace korvanda
