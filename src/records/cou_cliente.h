#pragma once
// The courier party (table CLIENTES): the consignee of an incoming waybill or
// the sender of an export declaration. The object holds one party at a time:
// a load that finds nothing leaves it as it was.

#include "CopiaCargada.h"
#include "Obj_Cliente.h"
#include "catalogo_comun.h"

class QComboBox;
class QTreeWidget;

namespace korvanda {

// One row of the client list, as read.
struct TFilaCliente {
    int codigo = 0;
    QString nombre;
    int tipo_doc = 0;
    QString tipo_nombre; // the document type's name
    QString numero;
    QString direccion;
    QString telefono;
    QString nacimiento; // "yyyyMMdd"
};

class __cliente : public TCliente {
public:
    explicit __cliente(DBConn* db);

    [[nodiscard]] bool cargo(int codigo);
    [[nodiscard]] bool cargo(const QString& nombre);
    bool cargo_nombre(const QString& nombre);
    bool cargo_numero(int tipo, const QString& numero);
    bool cargo_por_numero(int tipo, const QString& numero);
    // Stores what changed since the party was loaded (a new one, id 0, whole,
    // under the next code, kept in id; TCopiaCargada). Raises ECambioAjeno,
    // naming the changes, when another station changed what it writes or
    // deleted the party; raises when no code can be reserved or a statement
    // fails. The stored data is then as before.
    void salvo();
    TValoresGuardados valores_guardados() const;
    void inicializo();
    // marks every identity-card party (type 2) of that number as validated
    void seteoValidarCedula(const QString& doc);
    bool existe_cliente_doc(const QString& doc, int tipo);
    QString DoyNombrePorCodigo(int Cod);
    void elimino(int nro);
    // "nombre (numero)" of every party with a name, by name, the code as object
    void cargo_combo(QComboBox* combo);
    // The client list: parties whose name and number contain the texts (case
    // and, in the name, accents ignored: "maria" finds "MARÍA ÑÚÑEZ") and of
    // the type when above 0; the code is the row's image index.
    void cargo_listview(QTreeWidget* lista, const QString& nombre, const QString& documento, int tipoDocumento);
    // The rows of that list, in its order.
    QList<TFilaCliente> leo_lista(const QString& nombre, const QString& documento, int tipoDocumento);
    void crear_tabla();
    // The number proposed to a new party of document type 0: one above the
    // highest all-digit number of the type-0 parties, 1 when there is none.
    int doy_proximo_cod_interno();

    TQndQuery cons;
    int id = 0;
    QString nombre;
    QString direccion;
    QString nro_doc;
    int tipo_doc = 0;
    QString telefono;
    QString correo;
    QString fechaNacimiento; // "yyyyMMdd"
    bool validoCedula = false;

private:
    // Loads the first party of CLIENTES under the conditions; false (the
    // object unchanged) when there is none.
    bool busco(const QStringList& condiciones);
    void tomo_copia();
    TCopiaCargada copia_;
    TAnchosColumnas anchos_;
};

// The name as searched (texto_busqueda) is kept beside it in CLIENTES, column
// nombre_busqueda, written by every save: the search compares that column
// with the folded text typed, alike on every engine, without an accent
// folding of its own in SQL. This fills it where it is still empty: rows
// stored before the column existed, or by a program that does not keep it.
// Raises when a statement fails.
void completo_nombres_busqueda(DBConn* db);

namespace g {
extern __cliente* cliente;
extern __cliente* cliente_ds;
}

} // namespace korvanda
