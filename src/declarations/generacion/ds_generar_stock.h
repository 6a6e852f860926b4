#pragma once
// A new declaration built from stock movements of bonded depots: the list of
// movements (typed in a small dialog or pasted from a spreadsheet), the
// request of each one to the maker's stock-movement service and the goods
// line, association, containers and seals each answer gives.

#include "ds_generar.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace korvanda {

class __cliente;

// ---------------------------------------------------------------- rules

// One container of a movement as the service gives it.
struct TContenedorStock {
    QString numero;
    QString tamano;
    QStringList precintos; // the seals that hold text, trimmed
    double tara = 0;
};

// A movement read from the service's answer, checked whole.
struct TMovimientoStock {
    double total_bulto = 0;
    double usados = 0;
    QString estado;
    bool hay_origen_dest = false;
    QString descarga;      // DESCARGA of ORIGEN_DEST
    QString destino_final; // DESTINO_FINAL of ORIGEN_DEST
    QString descripcion;
    QString tipo_bulto;
    double peso = 0;
    QString deposito;
    int cod_deposito = 0;
    double movimiento = 0;
    int ano_mov = 0;
    QList<TContenedorStock> contenedores;
};

// The consignee the lines get: the only declarant of the office.
struct TConsignatarioDs {
    QString nombre;
    QString numero;
    int tipo = 0;
    bool vacio() const { return nombre.isEmpty(); }
};

// "Deposito: 0012 Stock: 345 Año: 2023": how the error rows name a movement.
QString nombre_movimiento_stock(const QString& depo, const QString& stock, const QString& ano);
// What the movement dialog (and a run, for a pasted row) refuses: no depot,
// a stock number not above 0, a year before 1999; empty when it is fine.
QString reviso_movimiento_stock(int deposito, double stock, int ano);
// The answer read into `m`. Empty when it is a movement with packages left
// to declare; otherwise the error row, naming the movement with `nombre`.
// Nothing of an answer that fails counts: the caller appends only after this.
QString leo_movimiento_stock(TXmlDoc& xml, const QString& texto, const QString& nombre, TMovimientoStock& m);
// The declarant as consignee: the client of document type 4 with its tax
// number gives the name; without one, the client is stored first. Empty for
// a declarant without name.
TConsignatarioDs consignatario_ds(const QString& declarante, const QString& ruc, __cliente& clientes);
// The line of a movement read whole, with its association of kind 1, the
// containers and seals the declaration lacks (only those of `solo` when it
// holds any) and the office of the movement's premises.
void agrego_movimiento_stock(__ds_cabezal& c, const TMovimientoStock& m, const QString& destino,
                             const QString& descarga, const TConsignatarioDs& consignatario,
                             const QStringList& solo);

// ---------------------------------------------------------------- the window

class Tds_formGenerar : public TDsGenerar {
    Q_OBJECT
public:
    explicit Tds_formGenerar(__ds_cabezal& ds, QWidget* parent = nullptr);
    ~Tds_formGenerar() override;

    void FormCreate();
    void aduanasChange();
    // The answer of one movement into the declaration; false when it gave an
    // error row instead.
    bool proceso_xml(const QString& texto, const QString& depo, const QString& stock, const QString& ano,
                     const QString& destino, const QString& descarga);
    bool correspondeContenedor(const QString& numero) const;
    bool esta_movimiento(const QString& deposito, int ano, double stock) const;

    QComboBox* aduanas = nullptr;
    QComboBox* declarantes = nullptr;
    QStringList listaContenedores;

protected:
    void agrego_fila() override;
    void modifico_fila(QTreeWidgetItem* fila) override;
    void fila_eliminada() override;
    void pego_lineas(const QStringList& lineas) override;
    void empiezo_corrida() override;
    void genero_fila(QTreeWidgetItem* fila) override;
    QString nombre_fila(QTreeWidgetItem* fila) const override;

private:
    // The texts a row is asked with: depot code "0012", stock "345", year "2023".
    struct TPedido {
        int deposito = 0;
        double stock = 0;
        int ano = 0;
        QString depo, nro, anio;
    };
    TPedido pedido_de(const QTreeWidgetItem* fila) const;
    TConsignatarioDs consignatario();
    void creo_cabecera();
    void habilito_aduanas();
};

// One movement of the list.
class Tds_nuevo_mov : public QDialog {
    Q_OBJECT
public:
    explicit Tds_nuevo_mov(__ds_cabezal& ds, QWidget* parent = nullptr);

    void FormCreate();
    void depositoChange();
    void cod_DepoChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BitBtn1Click();

    // The dialog filled from a row's texts (depot, stock, year, destination,
    // discharge), and the row it gives after OK.
    void muestro(const QStringList& fila);
    QStringList fila() const;

    QComboBox* deposito = nullptr;
    QComboBox* cod_Depo = nullptr;
    QLineEdit* nro_stock = nullptr;
    QLineEdit* ano_mov = nullptr;
    QComboBox* destino = nullptr;
    QComboBox* descarga = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void creo_controles();
    __ds_cabezal& ds_;
};

} // namespace korvanda
