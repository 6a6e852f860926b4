#pragma once
// The client window ("Clientes"): a new client (the record's id 0) or the
// loaded one changed. After "Aceptar" the client is stored and the record
// holds it, its code in id.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvanda {

class __cliente;
class __tipo_doc;

// What the window holds, as typed.
struct TDatosCliente {
    QString nombre;
    QString direccion;
    QString numero;
    int tipo_doc = 0;
    QString telefono;
    QString correo;
    QString fecha_nacimiento; // "dd/MM/yyyy" as the mask shows it
};

// The checks of the window's "Aceptar", in its order: the message of the
// first that fails and its field; an empty message when the client may be
// stored. A birth date is either empty or a whole valid date, so that no
// half-typed one is stored as a broken "yyyyMMdd".
enum class TCampoCliente { Ninguno, Nombre, Direccion, Numero, Nacimiento };
struct TRevisionCliente {
    QString mensaje;
    TCampoCliente campo = TCampoCliente::Ninguno;
};
TRevisionCliente reviso_cliente(__cliente& cliente, const TDatosCliente& d);
// Copies the data into the record (a new one reset first) with the birth
// date as "yyyyMMdd"; no SQL.
void paso_cliente(__cliente& cliente, const TDatosCliente& d);

class Tcliente : public QDialog {
    Q_OBJECT
public:
    Tcliente(__cliente& cliente, __tipo_doc& tipos, QWidget* parent = nullptr);

    // record -> controls (a loaded client)
    void cargo_form();
    TDatosCliente datos() const;

    QLineEdit* edtNombre;
    QLineEdit* edtDireccion;
    QComboBox* cmbTipoDoc;
    QLineEdit* edtNumero;
    QLineEdit* telefono;
    QLineEdit* txtCorreo;
    QLineEdit* txtFechaNacimiento;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

    void cmbTipoDocChange();
    void btnAceptarClick();

private:
    void creo_controles();
    void FormCreate();
    void tipo_de_numero();
    __cliente& cliente_;
    __tipo_doc& tipos_;
};

// Opens the client window on `cliente` as the program does (loaded: changed;
// id 0: new). True after "Aceptar".
bool abro_cliente(QWidget* parent, __cliente& cliente);

// The main window's "Clientes" > "Modificar" once a client is chosen: the
// client of that code loaded and shown; false when it no longer exists or
// the window was cancelled.
bool modifico_cliente(QWidget* parent, __cliente& cliente, int codigo);
// "Clientes" > "Eliminar" once a client is chosen: asks
// 'Seguro desea eliminar al Cliente "<nombre>"?' and deletes it; true when
// it was deleted.
bool elimino_cliente(__cliente& cliente, int codigo, const QString& nombre);

} // namespace korvanda
