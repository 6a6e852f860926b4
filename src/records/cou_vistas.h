#pragma once
// The column definitions of the main window's waybill list (table
// VISTASCONOC): which CONOCIMIENTOS column each list column shows, its
// caption, position, visibility, type, decimals and width.

#include "QndQuery.h"
#include "catalogo_comun.h"

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

class QTreeWidget;

namespace korvanda {

class __cou_vista {
public:
    int id = 0;
    QString nombre;
    QString campo;
    int posicion = 0; // among the shown columns from 1; 0 when hidden
    bool visible = false;
    QString tipo; // "CHR", "INT" or "FLO"
    int decimales = 0;
    int ancho = 0;
};

// Whether a column shows a code by its name (a send type, a currency, a
// document type, "SI"/"NO"): its cells are text, not numbers.
bool muestra_nombre(const __cou_vista& columna);

class __cou_vistas {
public:
    // loads every definition, by position
    explicit __cou_vistas(DBConn* db);

    __cou_vista* add();
    int count() const { return int(items_.size()); }
    __cou_vista* getitem(int i) const;
    __cou_vista* getitem_por_id(int id) const;
    int count_visibles() const;
    // the shown definition at position i + 1
    __cou_vista* getvisible(int i) const;
    // the definition at position pos + 1, shown or not
    __cou_vista* doy_item_por_posicion(int pos) const;
    // the text of the i-th shown column for the current row of cons
    QString doy_texto_item(int i, TQndQuery& cons) const;
    void seteo_listview(QTreeWidget* lista) const;
    void salvo_listview(QTreeWidget* lista);
    void salvo_vistas();
    // takes visibility, captions and order from the settings dialog's list
    // (the definition's id is each row's image index); stores nothing
    void actualizo(QTreeWidget* lista);
    // by position, the hidden definitions last in their former order
    void ordeno();

    TQndQuery cons_vista;

private:
    std::vector<std::unique_ptr<__cou_vista>> items_;
    TAnchosColumnas anchos_;
};

// A shown column as a list fills it from a statement: its field is found once
// and the kind of its text decided once, so a row costs only reading and
// writing its value; a code shown by its name is looked up once per value,
// and a number written once per value.
// Gives the texts of doy_texto_item.
class TColumnaVista {
public:
    // `d` null: a column that shows nothing.
    TColumnaVista(const __cou_vista* d, const TQndQuery& cons);
    QString texto(const TQndQuery& cons);

private:
    enum class Lectura { ninguna, texto, entero, real };
    enum class Nombre { ninguno, tipo_envio, moneda, tipo_doc, si_no };
    QString nombre_de(int v);
    const __cou_vista* d_;
    Lectura lectura_ = Lectura::ninguna;
    Nombre nombre_ = Nombre::ninguno;
    const TField* campo_ = nullptr;
    QHash<int, QString> por_valor_;
    // a real's text by its bits: weights, amounts and counts repeat from row
    // to row, and a text made once is shared by every row that shows it
    QHash<quint64, QString> por_real_;
    QString anterior_;
    // the shipment types, read in one query at the first row that needs them
    std::optional<QHash<int, QString>> tipos_envio_;
};

namespace g {
extern __cou_vistas* cou_vistas;
}

} // namespace korvanda
