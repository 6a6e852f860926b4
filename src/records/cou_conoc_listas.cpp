/*
 * Loads, compares and stores the lines that hang from one waybill: tariff lines, goods, card
 * payments, associated customs documents, images and permit lines. Each list follows one path:
 * cargo empties it, runs the query of lectura and hands every row to agrego_de. On the way out,
 * filas streams the items either into INSERTs (salvo) or into a comparison text (firma), so both
 * see the same values cut the same way. salvo only adds rows, on the caller's query; earlier rows
 * of the waybill stay unless the caller removed them first. The tariff list can also be edited in
 * a window, and salvo_lista merges the result back in memory.
 */
#include "cou_conoc_listas.h"

#include "CopiaCargada.h"
#include "Insercion.h"
#include "ListViewEx.h"
#include "obj_Paises.h"

#include <QTreeWidget>

namespace korvanda {

namespace g {
__mercaderias* mercaderias = nullptr;
__pagos* pagos = nullptr;
}

namespace {

// The fallback is looked up at each call and not kept, so a list made without a connection uses
// whatever g::base_datos holds at the time it reads.
DBConn* conexion(DBConn* db)
{
    return db ? db : g::base_datos;
}

QString n(int v)
{
    return QString::number(v);
}

// The country catalogue's look-ups, by code and by exact name.
QString nombre_de_pais(int codigo)
{
    return g::paises ? g::paises->doy_nombre(codigo) : QString();
}

// Gives 0 when no catalogue is loaded. salvo_lista matches tariff lines on this code, so the
// catalogue has to be there before it runs.
int codigo_de_pais(const QString& nombre)
{
    return g::paises ? g::paises->doy_codigo(nombre) : 0;
}

// What a list's save writes and what its firma compares come from one
// writer per list (`filas`): it gives every row's values to `destino` (the
// INSERT, or a TFirmaFilas), each text cut to its column.
template <class Lista>
QString firma_de(const Lista& lista, TAnchosColumnas& anchos, DBConn* db)
{
    // The widths must be ready before filas runs, since it cuts each text through anchos.
    anchos.preparo(db);
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    // Any destination given to filas has to take the same << and ejecuto calls, which is what lets
    // one writer serve both uses.
    TFirmaFilas f;
    // The waybill id goes in as 0, so the text depends on the lines alone: equal lines under
    // waybills 10 and 25 give the same firma.
    lista.filas(f, 0, anchos);
    return f.texto();
}

// columnas is the number of values filas streams for one row, the waybill id included. A value
// added to a filas needs the count raised in that list's salvo too. The widths come from the
// connection of the caller's query, not from the list's own.
template <class Lista>
void inserto(const Lista& lista, TQndQuery* cons, TAnchosColumnas& anchos, int idConoc, const QString& tabla, int columnas,
             const QString& nombres = {})
{
    anchos.preparo(cons->Database);
    TInsercion fila(cons, tabla, columnas, nombres);
    lista.filas(fila, idConoc, anchos);
}

} // namespace

// ---------------------------------------------------------------- tariff lines

QStringList __partidas::lectura(int idConoc)
{
    return {QStringLiteral("Select * from PARTIDAS_ARANC"), QStringLiteral("Where idConoc=") + n(idConoc),
            QStringLiteral("Order By Orden")};
}

// Clear comes before the query, so a read that fails leaves the list empty rather than holding the
// lines of the waybill loaded before.
void __partidas::cargo(int idConoc)
{
    TQndQuery q(conexion(db_));
    Clear();
    abro_consulta(q, lectura(idConoc));
    while (!q.Eof()) {
        agrego_de(q);
        q.Next();
    }
    q.Close();
}

// Copies the row q stands on and does not move q; stepping is left to the caller. The stored orden
// is not kept, because the position in the list stands for it.
void __partidas::agrego_de(const TQndQuery& q)
{
    __item_partidas* it = add();
    it->partida = q.FieldByName(QStringLiteral("partida")).AsString();
    it->pais_origen = q.FieldByName(QStringLiteral("origen")).AsInteger();
    it->operacion = q.FieldByName(QStringLiteral("operacion")).AsString();
    // Any value above 0 counts as numbered here, while the other lists accept only 1: a stored 2
    // reads as true in this list and as false in those.
    it->numerado = q.FieldByName(QStringLiteral("numerado")).AsInteger() > 0;
    it->estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
}

// The body lives in this file, so another file cannot instantiate it for a destination of its own.
template <class Filas>
void __partidas::filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const
{
    for (int i = 0; i < count(); ++i) {
        const __item_partidas* it = getitem(i);
        // The position is written afresh from 1: if the second of three lines was deleted, the
        // remaining ones are stored as 1 and 2. No column names are passed for this table, so the
        // values must keep the order of its columns.
        fila << idConoc << i + 1 << anchos.corto(QStringLiteral("partida"), it->partida) << it->pais_origen
             << anchos.corto(QStringLiteral("operacion"), it->operacion) << it->numerado << it->estado;
        fila.ejecuto();
    }
}

void __partidas::salvo(int idConoc, TQndQuery* cons)
{
    inserto(*this, cons, anchos_, idConoc, QStringLiteral("PARTIDAS_ARANC"), 7);
}

// The position is among the values, so the same lines in another order give a different text.
QString __partidas::firma() const
{
    return firma_de(*this, anchos_, conexion(db_));
}

void __partidas::cargo_lista(QTreeWidget* lista) const
{
    Congelo congelado(lista);
    lista->clear();
    for (int i = 0; i < count(); ++i) {
        const __item_partidas* it = getitem(i);
        // The state goes in as the row's image index; only the code and the country name are text,
        // and those two columns are what salvo_lista reads back.
        agrego_fila(lista, it->partida, {nombre_de_pais(it->pais_origen)}, it->estado);
    }
}

// Merges the edited window into the list, with tariff code plus country as the key; the database
// is untouched until salvo. Example: the list holds X and Y, the window X and Z, all of one
// country. X becomes "M", Z is added as "A", and Y is deleted if customs never numbered it, or
// kept as "B" if it did.
void __partidas::salvo_lista(QTreeWidget* lista)
{
    std::vector<__item_partidas> trabajo;
    trabajo.reserve(size_t(lista->topLevelItemCount()));
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* fila = lista->topLevelItem(i);
        __item_partidas p;
        p.partida = fila->text(0);
        p.pais_origen = codigo_de_pais(fila->text(1));
        p.operacion = QStringLiteral("A");
        trabajo.push_back(p);
    }

    // Every held line starts as withdrawn, and the matching below rescues those still in the
    // window. This has to run before the new lines are added, or they would be marked as withdrawn
    // too.
    for (auto& it : items_)
        it->operacion = QStringLiteral("B");
    // There is no early exit: when the window repeats a held line, each copy matches it and turns
    // "M", so none is added again. Two equal rows that match no held line are both added.
    for (auto& it : items_)
        for (auto& t : trabajo)
            if (it->partida == t.partida && it->pais_origen == t.pais_origen) {
                // Only the operation changes: a matched line keeps its state and its numbered
                // mark, even if nothing in it was edited.
                it->operacion = QStringLiteral("M");
                t.operacion = QStringLiteral("M");
            }

    for (const auto& t : trabajo)
        if (t.operacion == QLatin1String("A")) {
            __item_partidas* nueva = add();
            nueva->partida = t.partida;
            nueva->pais_origen = t.pais_origen;
            nueva->operacion = QStringLiteral("A");
            nueva->numerado = false;
            // New lines and numbered withdrawn ones both end with state 9; matched lines keep
            // theirs.
            nueva->estado = 9;
        }

    // a line the customs authority never held just goes; a numbered one stays
    // so that its withdrawal is sent
    int i = 0;
    while (i < count()) {
        __item_partidas* it = getitem(i);
        if (it->operacion == QLatin1String("B")) {
            if (!it->numerado) {
                Delete(i);
                continue;
            }
            it->estado = 9;
        }
        ++i;
    }
}

// ---------------------------------------------------------------- goods lines

QStringList __mercaderias::lectura(int idConoc)
{
    // The waybill column is idCono in this table and in the four below, but idConoc in
    // PARTIDAS_ARANC.
    return {QStringLiteral("Select * from CONOC_MERCADERIAS"), QStringLiteral("Where idCono = ") + n(idConoc),
            QStringLiteral("Order By Orden")};
}

void __mercaderias::cargo(int idConoc)
{
    TQndQuery q(conexion(db_));
    Clear();
    abro_consulta(q, lectura(idConoc));
    while (!q.Eof()) {
        agrego_de(q);
        q.Next();
    }
    q.Close();
}

void __mercaderias::agrego_de(const TQndQuery& q)
{
    __mercaderia* it = add();
    it->conocimiento = q.FieldByName(QStringLiteral("idCono")).AsInteger();
    it->orden = q.FieldByName(QStringLiteral("orden")).AsInteger();
    it->tipoDeMercaderia = q.FieldByName(QStringLiteral("idMercaderia")).AsString();
    it->descripcion = q.FieldByName(QStringLiteral("descripcion")).AsString();
    it->moneda = q.FieldByName(QStringLiteral("moneda")).AsInteger();
    it->uc = q.FieldByName(QStringLiteral("uc")).AsInteger();
    it->valor = q.FieldByName(QStringLiteral("valor")).AsFloat();
    it->cantidad = q.FieldByName(QStringLiteral("cantidad")).AsInteger();
    it->tipo_registro = q.FieldByName(QStringLiteral("tipo_registro")).AsString();
    it->estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
    it->numerado = q.FieldByName(QStringLiteral("numerado")).AsInteger() == 1;
}

// The item's own conocimiento and orden are not written: the id passed in and the position replace
// them. After a save, the orden in memory may therefore differ from the stored one until the list
// is loaded again.
template <class Filas>
void __mercaderias::filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const
{
    for (int i = 0; i < count(); ++i) {
        const __mercaderia* it = get_item(i);
        // The cut to 100 characters is repeated here because firma does not go through salvo: a
        // description of 130 characters compares as its first 100, just as it is stored.
        fila << idConoc << i + 1 << anchos.corto(QStringLiteral("idMercaderia"), it->tipoDeMercaderia)
             << anchos.corto(QStringLiteral("descripcion"), primeros_caracteres(it->descripcion, 100))
             << anchos.corto(QStringLiteral("tipo_registro"), it->tipo_registro) << it->estado << it->numerado
             << it->moneda << it->uc << it->valor << it->cantidad;
        fila.ejecuto();
    }
}

void __mercaderias::salvo(int idConoc, TQndQuery* cons)
{
    // the description as stored, also in memory
    for (int i = 0; i < count(); ++i)
        get_item(i)->descripcion = primeros_caracteres(get_item(i)->descripcion, 100);
    inserto(*this, cons, anchos_, idConoc, QStringLiteral("CONOC_MERCADERIAS"), 11);
}

QString __mercaderias::firma() const
{
    return firma_de(*this, anchos_, conexion(db_));
}

// cod is the waybill id, and every stored goods line of it changes. The items in memory do not, so
// a loaded list shows the new state only after another cargo. Only a numerado of 1 reads back as
// true.
void __mercaderias::cambio_operacion(int cod, int estado, int numerado)
{
    TQndQuery q(conexion(db_));
    ejecuto_sentencia(q, {QStringLiteral("update CONOC_MERCADERIAS"), QStringLiteral("set estado = ") + n(estado),
                          QStringLiteral(", numerado = ") + n(numerado), QStringLiteral("where idCono = ") + n(cod)});
}

// Searches from the end, so the last of several lines with the same code is returned. The result
// is the list's own item, not a copy; null when no line has the code.
__mercaderia* __mercaderias::get_merca(const QString& cod) const
{
    for (int i = count() - 1; i >= 0; --i)
        if (get_item(i)->tipoDeMercaderia == cod)
            return get_item(i);
    return nullptr;
}

bool __mercaderias::esUnTipoValido(const QString&) const
{
    return true;
}

// ---------------------------------------------------------------- card payments

QStringList __pagos::lectura(int idConoc)
{
    return {QStringLiteral("Select * from CONOC_PAGOS"), QStringLiteral("Where idCono = ") + n(idConoc),
            QStringLiteral("Order By Orden")};
}

void __pagos::cargo(int idConoc)
{
    TQndQuery q(conexion(db_));
    Clear();
    abro_consulta(q, lectura(idConoc));
    while (!q.Eof()) {
        agrego_de(q);
        q.Next();
    }
    q.Close();
}

// Columns are read by name, so their order in the table does not matter here, unlike in filas.
void __pagos::agrego_de(const TQndQuery& q)
{
    __pago* it = add();
    it->conocimiento = q.FieldByName(QStringLiteral("idCono")).AsInteger();
    it->orden = q.FieldByName(QStringLiteral("orden")).AsInteger();
    it->formaDePago = q.FieldByName(QStringLiteral("formaPago")).AsString();
    it->emisor = q.FieldByName(QStringLiteral("emisor")).AsString();
    it->tarjeta = q.FieldByName(QStringLiteral("tarjeta")).AsString();
    it->tipo_registro = q.FieldByName(QStringLiteral("tipo_registro")).AsString();
    it->estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
    it->numerado = q.FieldByName(QStringLiteral("numerado")).AsInteger() == 1;
}

template <class Filas>
void __pagos::filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const
{
    for (int i = 0; i < count(); ++i) {
        const __pago* it = get_item(i);
        // The position counts from 1 and replaces the orden that was loaded, as for goods.
        fila << idConoc << i + 1 << anchos.corto(QStringLiteral("formaPago"), it->formaDePago)
             << anchos.corto(QStringLiteral("emisor"), it->emisor) << anchos.corto(QStringLiteral("tarjeta"), it->tarjeta)
             << anchos.corto(QStringLiteral("tipo_registro"), it->tipo_registro) << it->estado << it->numerado;
        fila.ejecuto();
    }
}

void __pagos::salvo(int idConoc, TQndQuery* cons)
{
    inserto(*this, cons, anchos_, idConoc, QStringLiteral("CONOC_PAGOS"), 8);
}

QString __pagos::firma() const
{
    return firma_de(*this, anchos_, conexion(db_));
}

// Updates all stored payments of waybill cod and leaves the loaded ones as they were.
void __pagos::cambio_operacion(int cod, int estado, int numerado)
{
    TQndQuery q(conexion(db_));
    ejecuto_sentencia(q, {QStringLiteral("update CONOC_PAGOS"), QStringLiteral("set estado = ") + n(estado),
                          QStringLiteral(", numerado = ") + n(numerado), QStringLiteral("where idCono = ") + n(cod)});
}

// All three values must match exactly, case included; of several equal payments the last one is
// returned, and null when there is none.
__pago* __pagos::get_Pago(const QString& tipo, const QString& emisor, const QString& digitos) const
{
    for (int i = count() - 1; i >= 0; --i) {
        __pago* p = get_item(i);
        if (p->formaDePago == tipo && p->emisor == emisor && p->tarjeta == digitos)
            return p;
    }
    return nullptr;
}

// Upper case only: "c" and an empty text are refused.
bool __pagos::esUnTipoValido(const QString& tipo) const
{
    return tipo == QLatin1String("C") || tipo == QLatin1String("D") || tipo == QLatin1String("O");
}

// The comparison minds case, so "VISA" passes and "visa" does not.
bool __pagos::esUnEmisorValido(const QString& emisor) const
{
    static const QStringList validos{QStringLiteral("AMER"), QStringLiteral("DINE"), QStringLiteral("MAST"),
                                     QStringLiteral("VISA"), QStringLiteral("OTRO")};
    return validos.contains(emisor, Qt::CaseSensitive);
}

// ---------------------------------------------------------------- associated customs documents

QStringList __asociaciones::lectura(int idConoc)
{
    return {QStringLiteral("select * from CONOC_ASOC where idCono=") + n(idConoc), QStringLiteral("order by orden")};
}

void __asociaciones::cargo(int idConoc)
{
    TQndQuery q(conexion(db_));
    Clear();
    abro_consulta(q, lectura(idConoc));
    while (!q.Eof()) {
        agrego_de(q);
        q.Next();
    }
    q.Close();
}

void __asociaciones::agrego_de(const TQndQuery& q)
{
    __asociacion* it = add();
    it->tipo_doc = q.FieldByName(QStringLiteral("tipo_doc")).AsInteger();
    it->cantidad = q.FieldByName(QStringLiteral("cantidad")).AsFloat();
    it->numero_doc = q.FieldByName(QStringLiteral("num_doc")).AsString();
    it->aduana = q.FieldByName(QStringLiteral("aduana")).AsInteger();
    it->ano_prese = q.FieldByName(QStringLiteral("ano")).AsInteger();
    it->nume_serie = q.FieldByName(QStringLiteral("serie")).AsInteger();
    it->estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
    it->numerado = q.FieldByName(QStringLiteral("numerado")).AsInteger() == 1;
    it->operacion = q.FieldByName(QStringLiteral("operacion")).AsString();
}

template <class Filas>
void __asociaciones::filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const
{
    for (int i = 0; i < count(); ++i) {
        const __asociacion* it = get_item(i);
        // Here the position is stored from 0, not from 1 as in the tariff, goods and payment
        // lists: three associations get 0, 1 and 2. Removing the first one renumbers the others at
        // the next save.
        fila << idConoc << i << it->tipo_doc << it->cantidad << anchos.corto(QStringLiteral("num_doc"), it->numero_doc)
             << it->aduana << it->ano_prese << it->nume_serie << it->estado << it->numerado
             << anchos.corto(QStringLiteral("operacion"), it->operacion);
        fila.ejecuto();
    }
}

void __asociaciones::salvo(int idConoc, TQndQuery* cons)
{
    // the columns are named: the table has more, which keep their defaults
    inserto(*this, cons, anchos_, idConoc, QStringLiteral("CONOC_ASOC"), 11,
            QStringLiteral("idcono,orden,tipo_doc,cantidad,num_doc,aduana,ano,serie,estado,numerado,operacion"));
}

QString __asociaciones::firma() const
{
    return firma_de(*this, anchos_, conexion(db_));
}

// Touches only the rows of the waybill whose operation equals the one given, and leaves their
// numbered mark alone. With "A", for example, rows stored as "B" or "M" keep their state.
void __asociaciones::cambio_operacion(int cod, int estado, const QString& operacion)
{
    TQndQuery q(conexion(db_));
    ejecuto_sentencia(q, {QStringLiteral("update CONOC_ASOC"), QStringLiteral("set estado = ") + n(estado),
                          QStringLiteral("where operacion = ") + q.StrQuoted(operacion),
                          QStringLiteral("and idCono = ") + n(cod)});
}

// ---------------------------------------------------------------- document images

QStringList __imagenes::lectura(int idConoc)
{
    return {QStringLiteral("Select * from CONOC_IMAGENES"), QStringLiteral("Where idCono = ") + n(idConoc),
            QStringLiteral("Order By secuencial")};
}

void __imagenes::cargo(int idConoc)
{
    TQndQuery q(conexion(db_));
    Clear();
    abro_consulta(q, lectura(idConoc));
    while (!q.Eof()) {
        agrego_de(q);
        q.Next();
    }
    q.Close();
}

void __imagenes::agrego_de(const TQndQuery& q)
{
    __imagen* it = add();
    it->idConoc = q.FieldByName(QStringLiteral("idCono")).AsInteger();
    it->secuencial = q.FieldByName(QStringLiteral("secuencial")).AsInteger();
    it->numero = q.FieldByName(QStringLiteral("numero")).AsInteger();
    it->tipo_registro = q.FieldByName(QStringLiteral("tipo_registro")).AsString();
    it->estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
    it->numerado = q.FieldByName(QStringLiteral("numerado")).AsInteger() == 1;
}

template <class Filas>
void __imagenes::filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const
{
    for (int i = 0; i < count(); ++i) {
        const __imagen* it = get_item(i);
        // An image keeps its own secuencial instead of taking its position, so gaps survive a
        // save: 1 and 3 stay 1 and 3. Whoever adds an image has to set it.
        fila << idConoc << it->secuencial << it->numero << anchos.corto(QStringLiteral("tipo_registro"), it->tipo_registro)
             << it->estado << it->numerado;
        fila.ejecuto();
    }
}

void __imagenes::salvo(int idConoc, TQndQuery* cons)
{
    inserto(*this, cons, anchos_, idConoc, QStringLiteral("CONOC_IMAGENES"), 6);
}

QString __imagenes::firma() const
{
    return firma_de(*this, anchos_, conexion(db_));
}

// ---------------------------------------------------------------- VUCE permit lines

QStringList __vuces::lectura(int idConoc)
{
    // No order is asked for, and the rows carry no position in the list, so they arrive in
    // whatever order the database returns them.
    return {QStringLiteral("Select * from CONOC_VUCE"), QStringLiteral("Where idCono = ") + n(idConoc)};
}

void __vuces::cargo(int idConoc)
{
    TQndQuery q(conexion(db_));
    Clear();
    abro_consulta(q, lectura(idConoc));
    while (!q.Eof()) {
        agrego_de(q);
        q.Next();
    }
    q.Close();
}

void __vuces::agrego_de(const TQndQuery& q)
{
    __vuce* it = add();
    it->idConoc = q.FieldByName(QStringLiteral("idCono")).AsInteger();
    it->codigo = q.FieldByName(QStringLiteral("codigo")).AsString();
    it->numero = q.FieldByName(QStringLiteral("numero")).AsString();
    it->linea = q.FieldByName(QStringLiteral("linea")).AsInteger();
    it->cantidad = q.FieldByName(QStringLiteral("cantidad")).AsFloat();
    it->valor = q.FieldByName(QStringLiteral("valor")).AsFloat();
    it->peso = q.FieldByName(QStringLiteral("peso")).AsFloat();
    it->tipo_registro = q.FieldByName(QStringLiteral("tipo_registro")).AsString();
    it->estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
    it->numerado = q.FieldByName(QStringLiteral("numerado")).AsInteger() == 1;
}

template <class Filas>
void __vuces::filas(Filas& fila, int idConoc, const TAnchosColumnas& anchos) const
{
    for (int i = 0; i < count(); ++i) {
        const __vuce* it = get_item(i);
        // The waybill id is the one passed in, not the item's idConoc: lines loaded from waybill
        // 10 and saved with 25 are stored under 25.
        fila << idConoc << anchos.corto(QStringLiteral("codigo"), it->codigo)
             << anchos.corto(QStringLiteral("numero"), it->numero) << it->linea << it->cantidad << it->valor << it->peso
             << anchos.corto(QStringLiteral("tipo_registro"), it->tipo_registro) << it->estado << it->numerado;
        fila.ejecuto();
    }
}

void __vuces::salvo(int idConoc, TQndQuery* cons)
{
    inserto(*this, cons, anchos_, idConoc, QStringLiteral("CONOC_VUCE"), 10);
}

QString __vuces::firma() const
{
    return firma_de(*this, anchos_, conexion(db_));
}

} // namespace korvanda
