#include "cou_vistas.h"

#include "cou_tipo_envio.h"
#include "obj_Monedas.h"

#include "Funciones_Generales.h"
#include "ListViewEx.h"
#include "ob_tipodoc.h"

#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>
#include <bit>

namespace korvanda {

namespace {
// Numbers that repeat (weights, amounts, counts) are written once and their
// text shared, up to this many values a column.
constexpr qsizetype reales_guardados = 4096;
// Whole numbers shown as they are mostly never repeat (customs numbers,
// ids): a table of them costs more than writing each, so it stops early.
constexpr qsizetype enteros_guardados = 256;
}

namespace g {
__cou_vistas* cou_vistas = nullptr;
}

__cou_vistas::__cou_vistas(DBConn* db) : cons_vista(db, true), anchos_(db, QStringLiteral("VISTASCONOC"))
{
    abro_consulta(cons_vista, {QStringLiteral("select * from VISTASCONOC"), QStringLiteral("order by posicion")});
    for (; !cons_vista.Eof(); cons_vista.Next()) {
        __cou_vista* v = add();
        auto campo = [this](const char* n) -> const TField& { return cons_vista.FieldByName(QLatin1String(n)); };
        v->id = campo("id").AsInteger();
        v->nombre = campo("nombre").AsString();
        v->campo = campo("campo").AsString();
        v->posicion = campo("posicion").AsInteger();
        v->visible = campo("visible").AsInteger() == 1;
        v->tipo = campo("tipo").AsString().toUpper();
        v->decimales = campo("decimales").AsInteger();
        v->ancho = campo("ancho").AsInteger();
    }
    cons_vista.Close();
}

__cou_vista* __cou_vistas::add()
{
    items_.push_back(std::make_unique<__cou_vista>());
    return items_.back().get();
}

__cou_vista* __cou_vistas::getitem(int i) const
{
    return i >= 0 && i < count() ? items_[size_t(i)].get() : nullptr;
}

__cou_vista* __cou_vistas::getitem_por_id(int id) const
{
    __cou_vista* r = nullptr;
    for (const auto& v : items_)
        if (v->id == id)
            r = v.get();
    return r;
}

int __cou_vistas::count_visibles() const
{
    return int(std::count_if(items_.begin(), items_.end(), [](const auto& v) { return v->visible; }));
}

__cou_vista* __cou_vistas::getvisible(int i) const
{
    __cou_vista* r = nullptr;
    for (const auto& v : items_)
        if (v->visible && v->posicion == i + 1)
            r = v.get();
    return r;
}

__cou_vista* __cou_vistas::doy_item_por_posicion(int pos) const
{
    __cou_vista* r = nullptr;
    for (const auto& v : items_)
        if (v->posicion == pos + 1)
            r = v.get();
    return r;
}

bool muestra_nombre(const __cou_vista& columna)
{
    static const char* const nombres[] = {"TipoEnvio",  "monedaflete", "MonedaFOB",     "CodDocCons",
                                          "noexpresa", "obsequio",    "pagoConfirmado"};
    for (const char* n : nombres)
        if (columna.campo == QLatin1String(n))
            return true;
    return false;
}

QString __cou_vistas::doy_texto_item(int i, TQndQuery& cons) const
{
    return TColumnaVista(getvisible(i), cons).texto(cons);
}

TColumnaVista::TColumnaVista(const __cou_vista* d, const TQndQuery& cons) : d_(d)
{
    if (!d)
        return;
    if (d->tipo == QLatin1String("CHR"))
        lectura_ = Lectura::texto;
    else if (d->tipo == QLatin1String("INT"))
        lectura_ = Lectura::entero;
    else if (d->tipo == QLatin1String("FLO"))
        lectura_ = Lectura::real;
    const QString& c = d->campo;
    if (c == QLatin1String("TipoEnvio"))
        nombre_ = Nombre::tipo_envio;
    else if (c == QLatin1String("monedaflete") || c == QLatin1String("MonedaFOB"))
        nombre_ = Nombre::moneda;
    else if (c == QLatin1String("CodDocCons"))
        nombre_ = Nombre::tipo_doc;
    else if (c == QLatin1String("noexpresa") || c == QLatin1String("obsequio") || c == QLatin1String("pagoConfirmado"))
        nombre_ = Nombre::si_no;
    if (lectura_ != Lectura::ninguna)
        campo_ = cons.FindField(c);
}

QString TColumnaVista::nombre_de(int v)
{
    switch (nombre_) {
    case Nombre::tipo_envio: {
        if (!g::tipos_envio)
            return {};
        if (!tipos_envio_)
            tipos_envio_ = g::tipos_envio->letras_y_nombres();
        // a code no type has: no letter, and the name of an unknown type
        const auto it = tipos_envio_->constFind(v);
        return recorto(it != tipos_envio_->constEnd() ? *it
                                                      : QStringLiteral(" - ") + __tipo_envio::nombre_no_determinado());
    }
    case Nombre::moneda:
        return g::monedas ? recorto(g::monedas->doy_nombre(v)) : QString();
    case Nombre::tipo_doc:
        return g::tipo_doc ? recorto(g::tipo_doc->doy_nombre(v)) : QString();
    case Nombre::si_no:
        return v == 1 ? QStringLiteral("SI") : QStringLiteral("NO");
    case Nombre::ninguno:
        break;
    }
    return QString::number(v);
}

QString TColumnaVista::texto(const TQndQuery& cons)
{
    if (!d_)
        return {};
    // a missing column fails at its first row, as reading it by name does
    const TField* f = campo_ || lectura_ == Lectura::ninguna ? campo_ : &cons.FieldByName(d_->campo);
    // only a whole number reaches a name; any other kind names the code 0
    const int v = lectura_ == Lectura::entero ? f->AsInteger() : 0;
    if (nombre_ != Nombre::ninguno || lectura_ == Lectura::entero) {
        auto it = por_valor_.constFind(v);
        if (it != por_valor_.constEnd())
            return *it;
        if (nombre_ == Nombre::ninguno && por_valor_.size() >= enteros_guardados)
            return nombre_de(v);
        return *por_valor_.insert(v, nombre_de(v));
    }
    switch (lectura_) {
    case Lectura::texto: {
        QString t = recorto(f->AsString());
        // the text of the row before (a master, a description, a kind of
        // operation) is shared with it, not kept once more
        if (t == anterior_)
            return anterior_;
        anterior_ = t;
        return t;
    }
    case Lectura::real: {
        const double valor = f->AsFloat();
        const quint64 bits = std::bit_cast<quint64>(valor);
        auto it = por_real_.constFind(bits);
        if (it != por_real_.constEnd())
            return *it;
        // with the user's decimal mark; the list's sort reads either back
        QString t = numero_para_mostrar(valor, qMax(0, d_->decimales));
        if (por_real_.size() < reales_guardados)
            por_real_.insert(bits, t);
        return t;
    }
    default:
        return {};
    }
}

void __cou_vistas::seteo_listview(QTreeWidget* lista) const
{
    QList<const __cou_vista*> columnas;
    for (int i = 0; i < count_visibles(); ++i)
        if (const __cou_vista* d = getvisible(i))
            columnas.append(d);
    lista->setColumnCount(0);
    lista->setColumnCount(int(columnas.size()));
    // widths are the user's, kept as set: the last column does not stretch
    lista->header()->setStretchLastSection(false);
    QTreeWidgetItem* cab = lista->headerItem();
    for (int k = 0; k < columnas.size(); ++k) {
        const __cou_vista* d = columnas[k];
        cab->setText(k, d->nombre);
        // a code shown by its name ("Tipo de Envio", "Moneda", "SI"/"NO") is text
        const bool numero = (d->tipo == QLatin1String("INT") || d->tipo == QLatin1String("FLO")) && !muestra_nombre(*d);
        cab->setTextAlignment(k, Qt::Alignment(numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        lista->setColumnWidth(k, d->ancho);
    }
}

void __cou_vistas::salvo_listview(QTreeWidget* lista)
{
    for (int k = 0; k < lista->columnCount(); ++k)
        if (__cou_vista* d = doy_item_por_posicion(k))
            d->ancho = lista->columnWidth(k);
    salvo_vistas();
}

void __cou_vistas::salvo_vistas()
{
    anchos_.ancho(QStringLiteral("nombre")); // read before the transaction: a probe never runs inside one
    // every definition or none: a half-stored layout would mix positions
    TTransaccion tr(cons_vista.Database);
    for (const auto& v : items_)
        ejecuto_sentencia(cons_vista, {QStringLiteral("Update VISTASCONOC"), QStringLiteral("Set posicion=") + QString::number(v->posicion),
                                       QStringLiteral(", nombre=") + cons_vista.StrQuoted(anchos_.corto(QStringLiteral("nombre"), v->nombre)),
                                       v->visible ? QStringLiteral(", visible=1") : QStringLiteral(", visible=0"),
                                       QStringLiteral(", ancho=") + QString::number(v->ancho), QStringLiteral("Where id=") + QString::number(v->id)});
    tr.commit();
}

void __cou_vistas::actualizo(QTreeWidget* lista)
{
    int posicion = 0;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lista->topLevelItem(i);
        __cou_vista* d = getitem_por_id(imagen_fila(it));
        if (!d)
            continue;
        d->visible = it->checkState(0) == Qt::Checked;
        d->nombre = it->text(0);
        d->posicion = d->visible ? ++posicion : 0;
    }
}

void __cou_vistas::ordeno()
{
    bool cambio = true;
    while (cambio) {
        cambio = false;
        for (size_t j = 0; j + 1 < items_.size(); ++j) {
            const int a = items_[j]->posicion;
            const int b = items_[j + 1]->posicion;
            if (b != 0 && (b < a || a == 0)) {
                std::swap(items_[j], items_[j + 1]);
                cambio = true;
            }
        }
    }
}

} // namespace korvanda
