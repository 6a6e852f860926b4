#pragma once
// The simplified declaration window: header, goods lines, containers and
// attached documents of the declaration it is given (the program's
// ds_cabezal). The lists change the declaration in memory at once; only
// "Aceptar" stores it.

#include "XmlDoc.h"
#include "cou_adeudos.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QComboBox;
class QDate;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QGroupBox;
class QGridLayout;
class QPlainTextEdit;

namespace korvanda {

struct TCabezalImpreso;

class __ds_cabezal;
class __ds_linea;

class TDS : public QDialog {
    Q_OBJECT
public:
    explicit TDS(__ds_cabezal& ds, QWidget* parent = nullptr);

    void cargo_form(bool restaura);
    void tipoChange();
    void aduanasChange();
    void tipomodificacionChange();
    void depositosChange();
    void cod_depoChange();
    void clienteChange();
    void listo_lineas();
    void listo_contenedores();
    void listo_documentos();
    void marcoLinea(int posicion);
    bool verificacion();
    void guardo_fijados();
    void leo_fijados();

    void lineasClick();
    void botonOkClick();
    void boton_errorClick();
    void btnExcelClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void btnGuaradarIdTransaccionClick();
    void Agregar1Click();
    void Modificar1Click();
    void Eliminar1Click();
    void Pegar1Click();
    void PaisdeDescarga1Click();
    void LugardeDestino1Click();
    void PaisdeDestino1Click();
    void SinOperacin1Click();
    void Alta1Click();
    void Baja1Click();
    void Modificacion1Click();
    void AsignaraTodaslasMercaderias1Click();
    void VerAsociaciones1Click();
    void Modificardatos1Click();
    void DesasociaryElminar1Click();
    void Agregar2Click();
    void Modificar2Click();
    void Eliminar2Click();

    // header
    QLineEdit* numero = nullptr;
    QComboBox* declarante = nullptr;
    QComboBox* aduanas = nullptr;
    QComboBox* tipo = nullptr;
    QComboBox* transportistas = nullptr;
    QLabel* lbltransportista = nullptr;
    QComboBox* cliente = nullptr;
    QFrame* depo = nullptr;
    QComboBox* depositos = nullptr;
    QComboBox* cod_depo = nullptr;
    QFrame* manif = nullptr;
    QLineEdit* manifiesto = nullptr;
    QLineEdit* fecha_manif = nullptr;
    QFrame* paneltipomodif = nullptr;
    QComboBox* tipomodificacion = nullptr;
    QFrame* empresa_destino = nullptr;
    QComboBox* emp_destino = nullptr;
    QFrame* via_transporte = nullptr;
    QComboBox* viaTransporte = nullptr;
    QLineEdit* mtractor = nullptr;
    QLineEdit* msemi = nullptr;
    QLineEdit* mzorra = nullptr;
    QLabel* lbltractor = nullptr;
    QLabel* lblSemi = nullptr;
    QLabel* lblzorra = nullptr;
    QFrame* numerado_ok = nullptr;
    QLineEdit* num_ds = nullptr;
    QLineEdit* numerado = nullptr;
    QLineEdit* txtIdTransaccion = nullptr;
    QToolButton* clipcliente = nullptr;
    QToolButton* clipdeclarante = nullptr;
    QToolButton* cliptransportista = nullptr;
    // why what the message carries is locked, while the declaration owes
    QLabel* aviso_adeudo = nullptr;
    // pages
    QTabWidget* PageControl1 = nullptr;
    QTreeWidget* lineas = nullptr;
    QTreeWidget* contenedores = nullptr;
    QTreeWidget* documentos = nullptr;
    QMenu* PopupLineas = nullptr;
    QMenu* popContenedores = nullptr;
    QMenu* popDocumentos = nullptr;
    // bottom
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* btnExcel = nullptr;
    QPushButton* botonOk = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* boton_error = nullptr;
    QProgressBar* bar = nullptr;
    QPlainTextEdit* memo = nullptr;
    QFrame* cotizacion = nullptr;
    QComboBox* cotiz = nullptr;
    // the answers of the line checks
    TXmlDoc xml;

private:
    void FormCreate();
    void creo_cabezal(QGridLayout* g);
    void creo_paginas();
    void creo_menus();
    void creo_botones();
    void lleno_depositos(int aduana, bool con_99);
    QString codigo_operacion() const;
    int codigo_aduana() const;
    // the heading as the window shows it, stored or not: what "Imprimir" prints
    TCabezalImpreso cabezal_en_pantalla() const;
    QList<int> lineas_elegidas() const;
    void marco_lineas(const QString& letra);
    void pongo_lugar(QString __ds_linea::*campo);
    // What the declaration owes, read now (never when new); false when the
    // table could not be read (the user was told).
    bool leo_adeudo(std::optional<TAdeudo>& adeudo) const;
    // An owed declaration's refusal of a change of what its message carries,
    // naming the first field changed since the load (in `campo`); empty when
    // the window holds them as loaded.
    QString cambio_de_adeudada(const TAdeudo& a, QWidget** campo = nullptr) const;
    // The header fields a message carries, each with the name a refusal
    // gives it and what it showed at the load.
    struct TCampoEnviado {
        QWidget* control;
        QString nombre;
        QString cargado;
    };
    QList<TCampoEnviado> enviados_;
    void tomo_enviados();
    // Locks them (and the lists' commands) and says why, while `adeudo`
    // holds what the declaration owes; opens them again when it owes nothing.
    void bloqueo_enviados(const std::optional<TAdeudo>& adeudo);
    // The fields the message carries, from the window into the declaration.
    void paso_lo_enviado(const QString& op, const QDate& fecha, const QDate& fecha_g, bool con_depo);
    __ds_cabezal& ds_;
    // how the window was loaded (a sent declaration restored to be stored
    // again): a reload keeps it
    bool restaura_ = false;
};

} // namespace korvanda
