#pragma once
// "Abrir Declaracion de Exportacion": finds export declarations by creation
// date, state and waybill number, lists them as a report and asks the maker's
// service for the customs channel of the numbered ones.

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace korvanda {

class TListViewEx;
class __DEX;
class TEsperaDescarga;

// The channel the maker's service gives a numbered declaration; empty when
// it gives none, answers anything but 200 or cannot be reached. A channel is
// a short code of letters and digits ("V", "R"); an answer of any other form
// (an HTML page, a message) is no channel: empty, and the answer, cut to a
// readable length, goes to `rechazo`.
// A request that failed (no connection, a status other than 200) gives an
// empty channel and, in `falla`, the cause and what to do. The request is
// one of `espera`'s.
QString pido_canal_dex(int numero, int ano, TEsperaDescarga& espera, QString* rechazo = nullptr, QString* falla = nullptr);
bool es_canal_dex(const QString& texto);

class TfrmAbrirDEX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbrirDEX(__DEX& dex, QWidget* parent = nullptr);

    void cargo_form();
    // The search; false (after its message) when "Hasta" is before "Desde".
    bool cargo_lista();
    void btnAceptarClick();
    void btnListadoClick();
    void btnCanalesClick();

    QDateEdit* txtDesde = nullptr;
    QDateEdit* txtHasta = nullptr;
    QComboBox* cmbEstados = nullptr;
    QLineEdit* txtguia = nullptr;
    QPushButton* btnBuscar = nullptr;
    TListViewEx* Lista = nullptr;
    QPushButton* btnAceptar = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnListado = nullptr;
    QPushButton* btnCanales = nullptr;
    int cod = 0;
    // The report last written by "Generar Listado".
    QString archivo_listado;

private:
    void creo_filtros();
    void creo_lista();
    __DEX& dex_;
};

} // namespace korvanda
