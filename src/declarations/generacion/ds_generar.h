#pragma once
// What the two windows that build a declaration from the maker's services
// share (stock movements of bonded depots, lines of entry manifests): the
// list of rows to ask for with its pop-up menu, the error list, the progress
// bar and the run that asks for each row and turns its answer into a goods
// line of the global declaration; and the rules both answers follow for
// places, countries and pasted text.

#include "XmlDoc.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QHBoxLayout;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvanda {

class THttpsClient;
class __ds_cabezal;
class __ds_asociacion;

// The port of a customs office's own harbour: "UY NVP" for office 14,
// "UY MVD" for office 1, empty for any other.
QString puerto_de_aduana(int cod_adu);
// A place code read from an answer, kept in the places catalogue as a
// reference of itself (nothing for an empty code).
void registro_lugar_ds(const QString& codigo);
// The country (PAISES) of a place code's first two letters; 0 when none.
int pais_de_lugar(const QString& codigo);
// "UYMVD" as "UY MVD"; any other text as it comes.
QString lugar_con_espacio(const QString& texto);

// The lines of a pasted text that hold something, trimmed.
QStringList lineas_pegadas_ds(const QString& texto);
// The fields of a pasted line: tabs separate them (and "|" too, with
// `barra`); double quotes group a field and are dropped; each is trimmed and
// at least `minimo` come back (the missing ones empty).
QStringList campos_pegados_ds(const QString& linea, bool barra, int minimo);

// The declaration's container of that number, appended with its non-empty
// seals when the declaration has none of it yet ("A", state 0).
void agrego_contenedor_si_falta(__ds_cabezal& c, const QString& numero, const QString& tamano,
                                const QStringList& precintos);

// Reads what an answer of the maker's services must hold. The first element
// that is missing or does not read stops the reading and leaves the reason
// in `motivo` ("falta X", "X no es un numero (texto)"): such an answer is
// not used at all.
class TLectorRespuesta {
public:
    // The child that must be there.
    bool nodo(const TXmlNodo& padre, const QString& nombre, TXmlNodo& hijo);
    // Its text as it comes, but for a character that would make it read
    // otherwise (texto_de_fuera).
    bool texto(const TXmlNodo& padre, const QString& nombre, QString& valor);
    // Its whole text, trimmed, as a number with the point, or as an integer.
    bool real(const TXmlNodo& padre, const QString& nombre, double& valor);
    bool entero(const TXmlNodo& padre, const QString& nombre, int& valor);
    // Stops with `por` as the reason.
    bool falla(const QString& por);

    QString motivo;
};

// The base of both windows: a list of rows, an error list under it, the
// progress bar and "Generar VUVUZ". A run asks for every row in order and
// closes the window with OK when no row gave an error.
class TDsGenerar : public QDialog {
    Q_OBJECT
public:
    ~TDsGenerar() override;

    void Agregar1Click() { agrego_fila(); }
    void Modificar1Click();
    void Eliminar1Click();
    void Pegar1Click();
    void generarClick();

    // An error row of the current run.
    void agrego_error(const QString& texto);
    QStringList errores() const;

    QTreeWidget* lista = nullptr;
    QTreeWidget* lista_errores = nullptr;
    QProgressBar* barra = nullptr;
    QPushButton* generar = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QSplitter* divisor = nullptr;
    TXmlDoc xml;
    std::unique_ptr<THttpsClient> pag;

protected:
    TDsGenerar(__ds_cabezal& ds, const char* nombre, const QString& titulo, const QStringList& columnas,
               QWidget* parent);
    // The row above the list, for what a window shows there.
    QHBoxLayout* cabecera() const { return cabecera_; }

    // A new row from the window's dialog (`fila` null) or the row changed.
    virtual void agrego_fila() = 0;
    virtual void modifico_fila(QTreeWidgetItem* fila) = 0;
    virtual void fila_eliminada() {}
    // The rows of the pasted lines.
    virtual void pego_lineas(const QStringList& lineas) = 0;
    // What the declaration holds when a run starts.
    virtual void empiezo_corrida() = 0;
    // One row: ask for it and turn the answer into a line or an error row.
    virtual void genero_fila(QTreeWidgetItem* fila) = 0;
    // The name of a row in the error row of a failure that nothing foresaw.
    virtual QString nombre_fila(QTreeWidgetItem* fila) const = 0;

    // A new row with these texts, selected.
    QTreeWidgetItem* agrego_fila_lista(const QStringList& textos);
    // The answer of a GET to `url` into `texto`; false, with the error row
    // "Error de Conexion" naming `fila` and the reason, when no answer came
    // with status 200.
    bool pido(const QString& url, QTreeWidgetItem* fila, QString& texto);

    __ds_cabezal& ds_;

private:
    void creo_menu();
    QHBoxLayout* cabecera_ = nullptr;
};

} // namespace korvanda
