/*
 * Keeps the lists of a declaration in step with their tables: lines with their associations and
 * containers, containers with their seals, D.S.T. associations, documents and errors. Loading
 * clears a list, reads its rows in order and, where there are children, then has each item load
 * its own by its position in the list. Saving deletes the old rows and writes the list again.
 * Apart from the errors, each list has one writer that hands its statements to a function: the
 * save passes one that runs them, and the signature, where a list has one, passes one that gathers
 * them as text. Positions serve as keys in most tables, so the list in memory must match the
 * stored rows before anything is deleted by position.
 */
#include "ds_listas.h"

#include "CopiaCargada.h"
#include "ListViewEx.h"
#include "catalogo_comun.h"
#include "ds_tablas.h"

#include <QComboBox>
#include <QHash>
#include <QTreeWidget>

namespace korvanda {

namespace g {
__dss_errores* dss_errores = nullptr;
}

namespace {

// Goes into the SQL without quotes. QString::number ignores the user's locale, so 12000 is written
// with no thousands separator that the statement could take for a comma.
QString n(int v)
{
    return QString::number(v);
}

// The text also goes unquoted between commas, which is why it comes from the query class and not
// from a locale-aware format: 2.5 written as 2,5 would read as two values and shift the columns
// after it.
QString r(double v)
{
    return TQndQuery::FloatToStr(v);
}

const QString coma = QStringLiteral(",");

// The statements run on `q`, one after another.
TSentenciasDs en(TQndQuery& q)
{
    // The returned function holds a reference to `q`, not a copy, so it must not outlive the
    // query. The save methods use it within the same call that creates it.
    return [&q](const QStringList& lineas) { ejecuto_sentencia(q, lineas); };
}

// What a list's writer would run for the declaration, as one text.
QString firma_de(DBConn* db, const std::function<void(const TQndQuery&, const TSentenciasDs&)>& escribe)
{
    // a copy compared, never stored: its cuts are no one's news
    TAnotoRecortes callo;
    // This query runs none of the writer's statements. The writer needs it for quoting and for the
    // connection from which the column widths are read, so the text comes out as a real save would
    // write it.
    TQndQuery q(db);
    TFirmaFilas f;
    escribe(q, [&f](const QStringList& lineas) {
        // The pieces of a statement are joined with a blank and each statement is closed on its
        // own, so the text keeps both the statements and their order. Moving an item in a list
        // therefore changes the signature even when its data is the same.
        f << lineas.join(QLatin1Char(' '));
        f.ejecuto();
    });
    return f.texto();
}

} // namespace

// Cuts a text to what its column holds, through the widths kept for that table. The writers call
// it on the value before quoting it; the other way round, a cut could take away the closing quote
// and spoil the statement.
QString corto_ds(const QString& tabla, const QString& columna, const QString& texto, DBConn* db)
{
    // Kept for the whole run, one entry per table name exactly as the caller spells it, so that
    // the widths object is built once and not for each value written.
    static QHash<QString, std::shared_ptr<TAnchosColumnas>> anchos;
    auto& a = anchos[tabla];
    // operator[] has just inserted an empty pointer if the table was new, so this test means first
    // use. Later calls find the object and go straight to preparo, which gets the connection of
    // the present call.
    if (!a)
        a = std::make_shared<TAnchosColumnas>(tabla, db);
    a->preparo(db);
    return a->corto(columna, texto);
}

// ---------------------------------------------------------------- association containers

__ds_contenedores_asoc::__ds_contenedores_asoc(DBConn* db) : cons(db, true) {}

void __ds_contenedores_asoc::cargo(int id, int linea, int asociacion)
{
    Clear();
    // `asociacion` is the association's position in its line, not a number the clerk sees. The
    // rows come by orden, so the container written at position 0 is again the first one.
    abro_consulta(cons, {QStringLiteral(" Select * from ds000006 where Id=") + n(id),
                         QStringLiteral(" and linea=") + n(linea) + QStringLiteral(" and linea_asoc=") + n(asociacion),
                         QStringLiteral(" order by orden")});
    for (; !cons.Eof(); cons.Next()) {
        __ds_contenedor_asoc* c = add();
        c->numero = cons.FieldByName(QStringLiteral("contenedor")).AsString();
        c->cant_bultos = cons.FieldByName(QStringLiteral("cant_bultos")).AsFloat();
        c->peso_bruto = cons.FieldByName(QStringLiteral("peso_bruto")).AsFloat();
        c->tipo_reg = cons.FieldByName(QStringLiteral("tipo_reg")).AsString();
        c->estado = cons.FieldByName(QStringLiteral("estado")).AsInteger();
    }
    cons.Close();
}

// The same query serves twice: as the source of quoting and connection, and as the one that runs
// the statements.
void __ds_contenedores_asoc::salvo(int id, int linea, int asociacion)
{
    escribo(id, linea, asociacion, cons, en(cons));
}

void __ds_contenedores_asoc::escribo(int id, int linea, int asociacion, const TQndQuery& q, const TSentenciasDs& sentencia) const
{
    // Deleting first lets the inserts start again from 0 and removes rows beyond the new end of
    // the list. With an empty list this is the one statement sent, and the association ends up
    // with no containers.
    sentencia({QStringLiteral("delete from ds000006 where Id=") + n(id),
               QStringLiteral(" and linea=") + n(linea) + QStringLiteral(" and linea_asoc=") + n(asociacion)});
    DBConn* db = q.Database;
    auto t = [&](const char* col, const QString& v) { return q.StrQuoted(corto_ds(QStringLiteral("ds000006"), QLatin1String(col), v, db)); };
    for (int i = 0; i < Count(); ++i) {
        const __ds_contenedor_asoc* c = GetItem(i);
        // The position is written as orden, so it has no gaps: if the middle one of containers 0,
        // 1 and 2 is removed, the next save stores the remaining two as 0 and 1.
        sentencia({QStringLiteral(" insert into ds000006"),
                                 QStringLiteral(" (ID,LINEA,LINEA_ASOC,ORDEN,contenedor,CANT_BULTOS,PESO_BRUTO,TIPO_REG,ESTADO)"),
                                 QStringLiteral(" values ("),
                                 n(id) + coma + n(linea) + coma + n(asociacion) + coma + n(i) + coma + t("contenedor", c->numero) + coma
                                     + r(c->cant_bultos) + coma + r(c->peso_bruto) + coma + t("TIPO_REG", c->tipo_reg) + coma
                                     + n(c->estado),
                                 QStringLiteral(")")});
    }
}

// Works on the table alone and takes all the association's rows in one statement, however many
// containers are in memory. The list itself is not emptied.
void __ds_contenedores_asoc::eliminar(int id, int linea, int asociacion)
{
    ejecuto_sentencia(cons, {QStringLiteral("delete from ds000006 where Id=") + n(id),
                             QStringLiteral(" and linea=") + n(linea) + QStringLiteral(" and linea_asoc=") + n(asociacion)});
}

// The comparison is exact, including case and blanks, so the number must be written as it is
// stored in the list.
bool __ds_contenedores_asoc::existe(const QString& numero) const
{
    for (const auto& c : items_)
        if (c->numero == numero)
            return true;
    return false;
}

// ---------------------------------------------------------------- associations

void __ds_asociacion::SetTipoReg(const QString& letra)
{
    // The letter goes down to the containers and replaces whatever each one had, so a container
    // that needs a letter of its own must be given it after this call. Nothing reaches the tables
    // until the list is saved.
    tipo_reg = letra;
    for (int i = 0; i < contenedores->Count(); ++i)
        contenedores->GetItem(i)->tipo_reg = letra;
}

__ds_contenedor_asoc* __ds_asociacion::get_contenedor(const QString& numero) const
{
    // The search does not stop at the first match, so with a repeated number the last container
    // wins. The pointer still belongs to the list, and is null when the number is not there.
    __ds_contenedor_asoc* hallado = nullptr;
    for (int i = 0; i < contenedores->Count(); ++i)
        if (contenedores->GetItem(i)->numero == numero)
            hallado = contenedores->GetItem(i);
    return hallado;
}

bool __ds_asociacion::algunoBaja() const
{
    for (int i = 0; i < contenedores->Count(); ++i)
        if (contenedores->GetItem(i)->tipo_reg == QLatin1String("B"))
            return true;
    return false;
}

void __ds_asociaciones::cargo(int id, int linea, TQndQuery* q)
{
    Clear();
    abro_consulta(*q, {QStringLiteral("select * from ds000004 where id=") + n(id), QStringLiteral(" and linea=") + n(linea),
                       QStringLiteral(" order by orden")});
    for (; !q->Eof(); q->Next()) {
        __ds_asociacion* a = add();
        auto s = [&](const char* c) { return q->FieldByName(QLatin1String(c)).AsString(); };
        auto e = [&](const char* c) { return q->FieldByName(QLatin1String(c)).AsInteger(); };
        auto f = [&](const char* c) { return q->FieldByName(QLatin1String(c)).AsFloat(); };
        a->tipo_transporte = e("TIPO_TRANSPORTE");
        a->tipo_manifiesto = e("TIPO_MANIF");
        a->numero_manif = s("NUMERO_MANIF");
        a->cod_recinto = s("COD_RECINTO");
        a->arribo = s("ARRIBO");
        a->numero_conoc = s("NUMERO_CONOC");
        a->numero_linea = e("NUMERO_LINEA");
        a->cod_depo = s("COD_DEPO");
        a->ano_mov = e("ANO_MOV");
        a->nro_stock = f("NRO_STOCK");
        a->cant_bultos = f("CANT_BULTOS");
        a->bruto = f("BRUTO");
        a->tipo_reg = s("TIPO_REG");
        a->tipo = e("TIPO");
        a->estado = e("ESTADO");
    }
    // The rows are read to the end and the query closed before the children load. Each container
    // list has a query of its own, but `q` belongs to the caller, who goes on to use it for the
    // next line.
    q->Close();
    // The children are looked up by position, not by the orden read from the row. The two agree
    // because escribo numbers the associations from 0 without gaps.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->contenedores->cargo(id, linea, i);
}

void __ds_asociaciones::salvo(int id, int linea, TQndQuery* q)
{
    escribo(id, linea, *q, en(*q));
}

void __ds_asociaciones::escribo(int id, int linea, const TQndQuery& q, const TSentenciasDs& sentencia) const
{
    // Removes the associations of this line only. The container rows go separately, as each
    // association's own writer begins by deleting those stored under its position.
    sentencia({QStringLiteral("delete from ds000004 where id=") + n(id) + QStringLiteral(" and linea=") + n(linea)});
    DBConn* db = q.Database;
    auto t = [&](const char* col, const QString& v) { return q.StrQuoted(corto_ds(QStringLiteral("ds000004"), QLatin1String(col), v, db)); };
    for (int i = 0; i < Count(); ++i) {
        const __ds_asociacion* a = GetItem(i);
        sentencia({QStringLiteral("insert into ds000004"),
                               QStringLiteral(" (ID,LINEA,ORDEN,TIPO_TRANSPORTE,TIPO_MANIF,NUMERO_MANIF,COD_RECINTO,ARRIBO,NUMERO_CONOC,"
                                              "NUMERO_LINEA,COD_DEPO,ANO_MOV,NRO_STOCK,CANT_BULTOS,BRUTO,TIPO_REG,TIPO,ESTADO)"),
                               QStringLiteral(" values("),
                               n(id) + coma + n(linea) + coma + n(i) + coma + n(a->tipo_transporte) + coma + n(a->tipo_manifiesto) + coma
                                   + t("NUMERO_MANIF", a->numero_manif) + coma + t("COD_RECINTO", a->cod_recinto) + coma
                                   + t("ARRIBO", a->arribo) + coma + t("NUMERO_CONOC", a->numero_conoc) + coma + n(a->numero_linea)
                                   + coma + t("COD_DEPO", a->cod_depo) + coma + n(a->ano_mov) + coma + r(a->nro_stock) + coma
                                   + r(a->cant_bultos) + coma + r(a->bruto) + coma + t("TIPO_REG", a->tipo_reg) + coma + n(a->tipo)
                                   + coma + n(a->estado),
                               QStringLiteral(")")});
        // The children get the same `sentencia`, so they are run in a save and gathered in a
        // signature without code of their own for either. They also get `i`, the orden just
        // written, as their linea_asoc.
        a->contenedores->escribo(id, linea, i, q, sentencia);
    }
}

// Deletes by the positions held in memory, so the list must be loaded first: with two associations
// it removes orden 0 and 1, and with an empty list it sends nothing.
void __ds_asociaciones::eliminar(int id, int linea, TQndQuery* q)
{
    for (int i = 0; i < Count(); ++i) {
        GetItem(i)->contenedores->eliminar(id, linea, i);
        ejecuto_sentencia(*q, {QStringLiteral("Delete from ds000004 where id=") + n(id), QStringLiteral(" and linea=") + n(linea),
                               QStringLiteral(" and orden=") + n(i)});
    }
}

// Gives each number once, in the order in which it is first met. Two associations holding A, B and
// B, C give A, B, C. Whatever the caller had in the list is dropped.
void __ds_asociaciones::lista_de_contenedores(QStringList& lista) const
{
    lista.clear();
    for (const auto& a : items_)
        for (int j = 0; j < a->contenedores->Count(); ++j) {
            const QString& num = a->contenedores->GetItem(j)->numero;
            if (!lista.contains(num))
                lista << num;
        }
}

// ---------------------------------------------------------------- lines

void __ds_linea::SetTipoReg(const QString& letra)
{
    // Starts the letter's way down the tree: the line sets its associations, and each of those
    // sets its containers. The declaration's own container list and its seals are separate objects
    // and are not touched here.
    TipoReg = letra;
    for (int i = 0; i < asociaciones->Count(); ++i)
        asociaciones->GetItem(i)->SetTipoReg(letra);
}

bool __ds_linea::todosLosContenedoresDeBaja() const
{
    // Tells "all of them" from "there are none". Without it, a line with no containers would pass
    // the loops without meeting a different letter and be reported as having them all with "B".
    bool alguno = false;
    for (int i = 0; i < asociaciones->Count(); ++i) {
        const __ds_contenedores_asoc* cs = asociaciones->GetItem(i)->contenedores.get();
        for (int j = 0; j < cs->Count(); ++j) {
            alguno = true;
            if (cs->GetItem(j)->tipo_reg != QLatin1String("B"))
                return false;
        }
    }
    return alguno;
}

double __ds_linea::doy_total_bultos() const
{
    // Adds up the associations whose estado is 0 and leaves out the rest: 10 packages with estado
    // 0 and 5 with estado 1 give 10. The figures kept per container play no part.
    double t = 0;
    for (int i = 0; i < asociaciones->Count(); ++i)
        if (asociaciones->GetItem(i)->estado == 0)
            t += asociaciones->GetItem(i)->cant_bultos;
    return t;
}

double __ds_linea::doy_total_bruto() const
{
    // Follows the same estado rule as doy_total_bultos, so both totals cover the same
    // associations. It adds the association's own bruto, not the peso_bruto of its containers.
    double t = 0;
    for (int i = 0; i < asociaciones->Count(); ++i)
        if (asociaciones->GetItem(i)->estado == 0)
            t += asociaciones->GetItem(i)->bruto;
    return t;
}

__ds_lineas::__ds_lineas(DBConn* db) : Cons(db, true), base_sql(db)
{
    // Creating the list already queries the database, and may alter the table, because Cargo and
    // the writer name columns that an older table may lack.
    agrego_columnas();
}

void __ds_lineas::agrego_columnas()
{
    // The probe names just `valor`. When it passes, both additions are skipped, so a table that
    // has `valor` is taken to have `moneda` too. A further new column needs a probe of its own.
    if (pruebo_consulta(Cons, {QStringLiteral("select valor from ds000002"), QStringLiteral("where id=0")}))
        return;
    // The constructor gets here before Crear_Tablas can be called on the object, so on a new
    // database there may be no table to alter yet; hence the call that tolerates an error. The
    // column type is asked of the query instead of being written out.
    ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000002 add valor ") + Cons.DoubleDef()});
    ejecuto_sin_error(Cons, {QStringLiteral("alter table ds000002 add moneda integer")});
}

void __ds_lineas::Crear_Tablas()
{
    ejecuto_sentencia(Cons, crear_ds000002(Cons));
    ejecuto_sentencia(Cons, crear_ds000004(Cons));
    ejecuto_sentencia(Cons, crear_ds000006(Cons));
}

void __ds_lineas::Cargo(int id, TQndQuery* q)
{
    Clear();
    // The order by nrolin matters beyond display: a line's place in the list is the number under
    // which its associations and containers are looked up.
    abro_consulta(*q, {QStringLiteral("Select * from ds000002"), QStringLiteral("where id=") + n(id), QStringLiteral("order by nrolin")});
    for (; !q->Eof(); q->Next()) {
        __ds_linea* l = Add();
        auto s = [&](const char* c) { return q->FieldByName(QLatin1String(c)).AsString(); };
        auto e = [&](const char* c) { return q->FieldByName(QLatin1String(c)).AsInteger(); };
        auto f = [&](const char* c) { return q->FieldByName(QLatin1String(c)).AsFloat(); };
        l->PuerEmb = s("PuerEmb");
        l->PuerDestino = s("PuerDes");
        l->PuerDescarga = s("puertodescarga");
        l->Marcas = s("MARCAS");
        l->Descripcion = s("Descripcion");
        l->TpoBul = s("TpoBul");
        l->CntBul = f("CntBul");
        l->PesBru = f("PesBru");
        l->DTDCons = e("DTDCons");
        l->NDCons = s("NdCons");
        l->NbCons = s("NbCons");
        l->TipoReg = s("tiporeg");
        l->estado = e("ESTADO");
        // The column names do not follow the fields here: ncm is kept in YMDDPARARA and
        // PuerDescarga in puertodescarga. The update in escribo uses the same names, and both
        // places must change together.
        l->ncm = s("YMDDPARARA");
        l->valor = f("valor");
        l->moneda = e("moneda");
        l->PaisDestino = e("paisdestino");
    }
    // The associations are loaded with this same query, so all the lines must be read and the
    // query closed first. Loading the children inside the loop above would replace the rows still
    // being read.
    q->Close();
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->asociaciones->cargo(id, i, q);
}

// The deletes and inserts go out one by one and no transaction is opened here. A caller that needs
// the old rows back after a failure halfway must open one around the call.
void __ds_lineas::Salvo(int id, TQndQuery* q)
{
    escribo(id, *q, en(*q));
}

// Uses the same writer as Salvo, so a column added there is compared too. The text holds the id
// and the values already cut to their columns: signatures compare only for the same id, and a
// change limited to characters that would be cut off does not show.
QString __ds_lineas::firma(int id) const
{
    return firma_de(base_sql, [&](const TQndQuery& q, const TSentenciasDs& s) { escribo(id, q, s); });
}

void __ds_lineas::escribo(int id, const TQndQuery& q, const TSentenciasDs& sentencia) const
{
    sentencia({QStringLiteral("Delete from ds000002"), QStringLiteral(" where id=") + n(id)});
    // The children of lines that are no longer there (a line removed from the
    // end or the middle) would stay behind and be inherited by the line that
    // later takes that place.
    sentencia({QStringLiteral("delete from ds000004 where id=") + n(id)});
    // The containers carry the declaration's id themselves, so one statement reaches those of all
    // its lines and associations, including positions that the loops below no longer visit.
    sentencia({QStringLiteral("delete from ds000006 where id=") + n(id)});
    DBConn* db = q.Database;
    auto t = [&](const char* col, const QString& v) { return q.StrQuoted(corto_ds(QStringLiteral("ds000002"), QLatin1String(col), v, db)); };
    for (int i = 0; i < Count(); ++i) {
        const __ds_linea* l = GetItem(i);
        // Creates the row with its key alone; the update that follows finds it by id and nrolin
        // and fills in the rest. Without this insert the update would match no row and the line
        // would be lost.
        sentencia({QStringLiteral("Insert into ds000002 (id,nrolin) values (") + n(id) + coma + n(i) + QLatin1Char(')')});
        // The pieces have no blanks at their ends, so they rely on being joined with a separator,
        // as firma_de does. Each assignment but the last ends in a comma: a new column goes before
        // `moneda`, or the comma must move.
        sentencia({QStringLiteral("update ds000002 set"),
                               QStringLiteral("PuerEmb=") + t("PuerEmb", l->PuerEmb) + coma,
                               QStringLiteral("PuerDes=") + t("PuerDes", l->PuerDestino) + coma,
                               QStringLiteral("MARCAS=") + t("MARCAS", l->Marcas) + coma,
                               QStringLiteral("Descripcion=") + t("Descripcion", l->Descripcion) + coma,
                               QStringLiteral("TpoBul=") + t("TpoBul", l->TpoBul) + coma,
                               QStringLiteral("CntBul=") + r(l->CntBul) + coma,
                               QStringLiteral("PesBru=") + r(l->PesBru) + coma,
                               QStringLiteral("DTDCons=") + n(l->DTDCons) + coma,
                               QStringLiteral("NdCons=") + t("NdCons", l->NDCons) + coma,
                               QStringLiteral("NbCons=") + t("NbCons", l->NbCons) + coma,
                               QStringLiteral("tiporeg=") + t("tiporeg", l->TipoReg) + coma,
                               QStringLiteral("ESTADO=") + n(l->estado) + coma,
                               QStringLiteral("YMDDPARARA=") + t("YMDDPARARA", l->ncm) + coma,
                               QStringLiteral("valor=") + r(l->valor) + coma,
                               QStringLiteral("paisdestino=") + n(l->PaisDestino) + coma,
                               QStringLiteral("puertodescarga=") + t("puertodescarga", l->PuerDescarga) + coma,
                               QStringLiteral("moneda=") + n(l->moneda),
                               QStringLiteral("where id=") + n(id), QStringLiteral("and nrolin=") + n(i)});
    }
    // `i` must be the nrolin written above, since Cargo will look for the children under it. The
    // wide deletes have already run, so nothing written here is removed again.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->asociaciones->escribo(id, i, q, sentencia);
}

// The children go first, by the line's position, and then the line's row. Only the positions in
// memory are visited, so the declaration must have been loaded with Cargo before it is deleted.
void __ds_lineas::Eliminar(int id, TQndQuery* q)
{
    for (int i = 0; i < Count(); ++i) {
        GetItem(i)->asociaciones->eliminar(id, i, q);
        ejecuto_sentencia(*q, {QStringLiteral("Delete from ds000002"), QStringLiteral(" where id=") + n(id),
                               QStringLiteral(" And NroLin = ") + n(i)});
    }
}

// Changes the stored rows and not the lines in memory, which keep their letters. A Salvo made
// afterwards without loading again would write those letters back.
void __ds_lineas::marcoTodasSinTipoReg(int id)
{
    ejecuto_sentencia(Cons, {QStringLiteral("update ds000002"), QStringLiteral("set tiporeg =") + Cons.StrQuoted(QString()),
                             QStringLiteral("where id =") + n(id)});
}

void __ds_lineas::contenedor_a_todas(const QString& numero)
{
    for (const auto& l : items_)
        for (int i = 0; i < l->asociaciones->Count(); ++i) {
            __ds_asociacion* a = l->asociaciones->GetItem(i);
            // An association that already has the number is left as it is, whatever the
            // container's letter, so calling this twice adds no duplicates. In the others the
            // container comes in with "A" and no package count or weight is set.
            if (a->get_contenedor(numero))
                continue;
            __ds_contenedor_asoc* c = a->contenedores->add();
            c->numero = numero;
            c->tipo_reg = QStringLiteral("A");
        }
}

// ---------------------------------------------------------------- seals

void __ds_precintos::cargo(int id, int contenedor, TQndQuery* q)
{
    Clear();
    // `contenedor` is the container's position in the declaration's list, so the containers must
    // be loaded, and `q` free, before their seals.
    abro_consulta(*q, {QStringLiteral(" Select * from ds000007 where Id=") + n(id),
                       QStringLiteral(" and id_contenedor=") + n(contenedor), QStringLiteral(" order by orden")});
    for (; !q->Eof(); q->Next()) {
        __ds_precinto* p = add();
        p->precinto = q->FieldByName(QStringLiteral("precintoA")).AsString();
        p->tipo_reg = q->FieldByName(QStringLiteral("tipo_reg")).AsString();
        p->estado = q->FieldByName(QStringLiteral("estado")).AsInteger();
    }
    q->Close();
}

void __ds_precintos::salvo(int id, int contenedor, TQndQuery* q)
{
    escribo(id, contenedor, *q, en(*q));
}

void __ds_precintos::escribo(int id, int contenedor, const TQndQuery& q, const TSentenciasDs& sentencia) const
{
    sentencia({QStringLiteral(" delete from ds000007 where Id=") + n(id), QStringLiteral(" and id_contenedor=") + n(contenedor)});
    DBConn* db = q.Database;
    for (int i = 0; i < Count(); ++i) {
        const __ds_precinto* p = GetItem(i);
        // The seal is cut to a fixed 12 characters and not to the width read from the table, as
        // tipo_reg is: one of 15 characters is stored, and later loaded, as its first 12.
        sentencia({QStringLiteral(" insert into ds000007 (id,id_contenedor,orden,precintoA,tipo_reg,estado) values(") + n(id)
                   + coma + n(contenedor) + coma + n(i) + coma + q.StrQuoted(primeros_caracteres(p->precinto, 12)) + coma
                   + q.StrQuoted(corto_ds(QStringLiteral("ds000007"), QStringLiteral("tipo_reg"), p->tipo_reg, db)) + coma
                   + n(p->estado) + QLatin1Char(')')});
    }
}

void __ds_precintos::eliminar(int id, int contenedor, TQndQuery* q)
{
    ejecuto_sentencia(*q, {QStringLiteral(" delete from ds000007 where Id=") + n(id), QStringLiteral(" and id_contenedor=") + n(contenedor)});
}

// ---------------------------------------------------------------- containers

void __ds_contenedor::SetTipoReg(const QString& letra)
{
    // The seals take the container's letter, replacing their own. The containers listed inside the
    // associations are other objects and keep theirs, even with the same number.
    tipo_reg = letra;
    for (int i = 0; i < precintos->Count(); ++i)
        precintos->GetItem(i)->tipo_reg = letra;
}

void __ds_contenedores::Crear_Tablas()
{
    ejecuto_sentencia(consA, crear_ds000005());
    ejecuto_sentencia(consA, crear_ds000007());
}

void __ds_contenedores::Cargo(int id, TQndQuery* q)
{
    Clear();
    abro_consulta(*q, {QStringLiteral("Select * from ds000005"), QStringLiteral(" where id=") + n(id), QStringLiteral(" Order by Orden")});
    for (; !q->Eof(); q->Next()) {
        __ds_contenedor* c = Add();
        c->Numero = q->FieldByName(QStringLiteral("Numero")).AsString();
        c->Tamano = q->FieldByName(QStringLiteral("tamano")).AsString();
        c->tipo_reg = q->FieldByName(QStringLiteral("tipo_reg")).AsString();
        c->estado = q->FieldByName(QStringLiteral("estado")).AsInteger();
    }
    // The seals are read with this same query, which must have finished with the containers before
    // the loop below.
    q->Close();
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->precintos->cargo(id, i, q);
}

void __ds_contenedores::Salvo(int id, TQndQuery* q)
{
    escribo(id, *q, en(*q));
}

// The writer passes its function on to the seals, so a change in a seal alters this text as much
// as one in a container.
QString __ds_contenedores::firma(int id) const
{
    return firma_de(base, [&](const TQndQuery& q, const TSentenciasDs& s) { escribo(id, q, s); });
}

void __ds_contenedores::escribo(int id, const TQndQuery& q, const TSentenciasDs& sentencia) const
{
    sentencia({QStringLiteral("Delete from ds000005"), QStringLiteral(" where Id=") + n(id)});
    // likewise the seals of containers no longer there
    sentencia({QStringLiteral("delete from ds000007 where id=") + n(id)});
    DBConn* db = q.Database;
    auto t = [&](const char* col, const QString& v) { return q.StrQuoted(corto_ds(QStringLiteral("ds000005"), QLatin1String(col), v, db)); };
    for (int i = 0; i < Count(); ++i) {
        const __ds_contenedor* c = GetItem(i);
        // the columns are named: a table upgraded elsewhere may hold them in another order
        sentencia({QStringLiteral("Insert into ds000005 (ID,Orden,Numero,Tamano,TIPO_REG,ESTADO)"),
                               QStringLiteral("values (") + n(id) + coma + n(i) + coma + t("Numero", c->Numero) + coma + t("Tamano", c->Tamano)
                                   + coma + t("TIPO_REG", c->tipo_reg) + coma + n(c->estado) + QLatin1Char(')')});
    }
    // Seals are stored under the container's position. If a container is taken out, those after it
    // move up and their seals are written under the new numbers, which is why both tables are
    // written again as a whole.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->precintos->escribo(id, i, q, sentencia);
}

void __ds_contenedores::Eliminar(int id, TQndQuery* q)
{
    // Seals first, then the container that owns them, for the positions held in memory. A list
    // that was not loaded deletes nothing.
    for (int i = 0; i < Count(); ++i) {
        GetItem(i)->precintos->eliminar(id, i, q);
        ejecuto_sentencia(*q, {QStringLiteral("Delete from ds000005"), QStringLiteral(" where Id=") + n(id), QStringLiteral(" And Orden=") + n(i)});
    }
}

__ds_contenedor* __ds_contenedores::doy_item(const QString& numero) const
{
    // As in get_contenedor, the last match wins when a number is repeated, and null means that it
    // is not there. esta_contenedor relies on that null.
    __ds_contenedor* hallado = nullptr;
    for (const auto& c : items_)
        if (c->Numero == numero)
            hallado = c.get();
    return hallado;
}

bool __ds_contenedores::esta_contenedor(const QString& numero) const
{
    return doy_item(numero) != nullptr;
}

// Looks at the first column of the top-level rows, so the container number must be shown there
// exactly as it is kept in the list.
static bool lista_tiene(const QTreeWidget* lista, const QString& texto)
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->text(0) == texto)
            return true;
    return false;
}

void __ds_contenedores::cargar_combo(QTreeWidget* lista, QComboBox* combo) const
{
    vacio_combo(combo);
    for (const auto& c : items_)
        if (!lista_tiene(lista, c->Numero))
            combo->addItem(c->Numero);
    // With a single container left to offer it is chosen at once. With none or several nothing is
    // selected, so that the first of several is not taken without a choice.
    combo->setCurrentIndex(combo->count() == 1 ? 0 : -1);
}

void __ds_contenedores::cargar_lista(QTreeWidget* lista, QTreeWidget* otra) const
{
    // `otra` is emptied before `lista` is searched, so they must be two different widgets;
    // otherwise the rows meant to exclude containers would be gone before being looked at.
    otra->clear();
    for (const auto& c : items_)
        if (!lista_tiene(lista, c->Numero))
            agrego_fila(otra, c->Numero);
}

// ---------------------------------------------------------------- D.S.T. associations

void __ds_asociaciones_dst::cargo(int id)
{
    Clear();
    // Here the row's own linea_ds and orden are kept in the item and written back as they are. The
    // place in the list is not a key, and gaps in orden survive a save.
    abro_consulta(cons, {QStringLiteral("select * from ds000010 where id_ds=") + n(id), QStringLiteral("order by linea_ds,orden")});
    for (; !cons.Eof(); cons.Next()) {
        __ds_asociacion_dst* a = add();
        a->linea_ds = cons.FieldByName(QStringLiteral("linea_ds")).AsInteger();
        a->orden = cons.FieldByName(QStringLiteral("orden")).AsInteger();
        a->conocimiento = cons.FieldByName(QStringLiteral("conoc")).AsInteger();
        a->linea = cons.FieldByName(QStringLiteral("linea")).AsInteger();
        a->tipo_reg = cons.FieldByName(QStringLiteral("operacion")).AsString();
        a->estado = cons.FieldByName(QStringLiteral("estado")).AsInteger();
        a->bultos = cons.FieldByName(QStringLiteral("bultos")).AsFloat();
        a->numerado = cons.FieldByName(QStringLiteral("numerado")).AsInteger() == 1;
    }
    cons.Close();
}

void __ds_asociaciones_dst::salvo(int id)
{
    escribo(id, cons, en(cons));
}

QString __ds_asociaciones_dst::firma(int id) const
{
    return firma_de(base_sql, [&](const TQndQuery& q, const TSentenciasDs& s) { escribo(id, q, s); });
}

void __ds_asociaciones_dst::escribo(int id, const TQndQuery& cons, const TSentenciasDs& sentencia) const
{
    // `cons` is the parameter here and hides the member of that name. When a signature is taken it
    // is the temporary query of firma_de, so nothing in this method may count on the member.
    sentencia({QStringLiteral("delete from ds000010 where id_ds=") + n(id)});
    for (const auto& a : items_) {
        // The pair linea_ds and orden must be unique within the declaration, because the update
        // below finds its row by it; two items sharing a pair would write over each other's data.
        sentencia({QStringLiteral("insert into ds000010"), QStringLiteral(" (id_ds,linea_ds,orden) values(") + n(id) + coma
                                                                + n(a->linea_ds) + coma + n(a->orden) + QLatin1Char(')')});
        sentencia({QStringLiteral("update ds000010 set"), QStringLiteral("conoc=") + n(a->conocimiento) + coma,
                                 QStringLiteral("linea=") + n(a->linea) + coma, QStringLiteral("bultos=") + r(a->bultos) + coma,
                                 a->numerado ? QStringLiteral("numerado=1,") : QStringLiteral("numerado=0,"),
                                 QStringLiteral("estado=") + n(a->estado) + coma,
                                 QStringLiteral("operacion=")
                                     + cons.StrQuoted(corto_ds(QStringLiteral("ds000010"), QStringLiteral("operacion"), a->tipo_reg, cons.Database)),
                                 QStringLiteral("where id_ds=") + n(id), QStringLiteral("and linea_ds=") + n(a->linea_ds),
                                 QStringLiteral("and orden=") + n(a->orden)});
    }
}

__ds_asociacion_dst* __ds_asociaciones_dst::getAsoPorConocLinea(int linea_ds, int conocimiento, int linea) const
{
    // Finds an association by what it points to, while getAso finds it by its own key. Nothing
    // prevents two with the same target; the last one is then returned.
    __ds_asociacion_dst* hallada = nullptr;
    for (const auto& a : items_)
        if (a->linea_ds == linea_ds && a->conocimiento == conocimiento && a->linea == linea)
            hallada = a.get();
    return hallada;
}

__ds_asociacion_dst* __ds_asociaciones_dst::getAso(int linea_ds, int orden) const
{
    __ds_asociacion_dst* hallada = nullptr;
    for (const auto& a : items_)
        if (a->linea_ds == linea_ds && a->orden == orden)
            hallada = a.get();
    return hallada;
}

// Counts whatever the estado, so it can be larger than the number of associations still in force
// for other code that filters by it.
int __ds_asociaciones_dst::cant_asos_de_la_linea(int linea) const
{
    int c = 0;
    for (const auto& a : items_)
        if (a->linea_ds == linea)
            ++c;
    return c;
}

int __ds_asociaciones_dst::mayor_orden_de_la_linea(int linea) const
{
    // Starting from 0 means that a line without associations and one whose single association has
    // orden 0 both give 0; cant_asos_de_la_linea tells them apart. Orders 0, 1 and 4 give 4, and 5
    // is then free.
    int m = 0;
    for (const auto& a : items_)
        if (a->linea_ds == linea && a->orden > m)
            m = a->orden;
    return m;
}

double __ds_asociaciones_dst::bultos_aso_de_la_linea(int linea) const
{
    // Adds all the line's associations without looking at estado, unlike
    // __ds_linea::doy_total_bultos, so the two figures can differ for that reason alone.
    double b = 0;
    for (const auto& a : items_)
        if (a->linea_ds == linea)
            b += a->bultos;
    return b;
}

void __ds_asociaciones_dst::eliminar(int id, int linea)
{
    for (int i = 0; i < Count(); ++i)
        ejecuto_sentencia(cons, {QStringLiteral("Delete from ds000010 where id_ds=") + n(id), QStringLiteral(" and linea_ds=") + n(linea),
                                 QStringLiteral(" and orden=") + n(i)});
}

void __ds_asociaciones_dst::seteo_estado(int estado, int id, int linea_ds, int orden, int conocimiento, int linea)
{
    // All five values must match the stored row, otherwise nothing changes. The item in memory is
    // not updated, so the caller must set its estado too, or a later salvo puts the old one back.
    ejecuto_sentencia(cons, {QStringLiteral("update ds000010 set estado=") + n(estado), QStringLiteral("where id_ds=") + n(id),
                             QStringLiteral("and linea_ds=") + n(linea_ds), QStringLiteral("and orden=") + n(orden),
                             QStringLiteral("and conoc=") + n(conocimiento), QStringLiteral("and linea=") + n(linea)});
}

// ---------------------------------------------------------------- documents

void __ds_documentos::cargo(int id)
{
    Clear();
    abro_consulta(cons, {QStringLiteral("select * from ds000011 where id_ds=") + n(id), QStringLiteral("order by linea_ds,orden")});
    for (; !cons.Eof(); cons.Next()) {
        __ds_documento* d = add();
        d->linea = cons.FieldByName(QStringLiteral("linea_ds")).AsInteger();
        d->CodigoDocumento = cons.FieldByName(QStringLiteral("coddocumento")).AsString();
        // The column's name really is spelled this way in the table, and the insert uses the same
        // spelling. Correcting it in one place would break loading or saving.
        d->NumeroDocumento = cons.FieldByName(QStringLiteral("numdocumnento")).AsString();
        d->NumeroImagen = cons.FieldByName(QStringLiteral("imagen")).AsInteger();
        d->TipoReg = cons.FieldByName(QStringLiteral("tiporeg")).AsString();
    }
    cons.Close();
}

void __ds_documentos::salvo(int id)
{
    escribo(id, cons, en(cons));
}

QString __ds_documentos::firma(int id) const
{
    return firma_de(base_sql, [&](const TQndQuery& q, const TSentenciasDs& s) { escribo(id, q, s); });
}

void __ds_documentos::escribo(int id, const TQndQuery& cons, const TSentenciasDs& sentencia) const
{
    sentencia({QStringLiteral("delete from ds000011 where id_ds=") + n(id)});
    DBConn* db = cons.Database;
    auto t = [&](const char* col, const QString& v) { return cons.StrQuoted(corto_ds(QStringLiteral("ds000011"), QLatin1String(col), v, db)); };
    for (int i = 0; i < Count(); ++i) {
        const __ds_documento* d = GetItem(i);
        sentencia({QStringLiteral("insert into ds000011"),
                                 QStringLiteral("(id_ds, linea_ds, orden, coddocumento, numdocumnento, imagen, tiporeg)"),
                                 QStringLiteral(" values(") + n(id) + coma + n(d->linea) + coma + n(i) + coma
                                     + t("coddocumento", d->CodigoDocumento) + coma + t("numdocumnento", d->NumeroDocumento) + coma
                                     + n(d->NumeroImagen) + coma + t("tiporeg", d->TipoReg) + QLatin1Char(')')});
    }
}

void __ds_documentos::eliminar(int id, int linea)
{
    for (int i = 0; i < Count(); ++i)
        ejecuto_sentencia(cons, {QStringLiteral("Delete from ds000011 where id_ds=") + n(id), QStringLiteral(" and linea_ds=") + n(linea),
                                 QStringLiteral(" and orden=") + n(i)});
}

// ---------------------------------------------------------------- errors

void __ds_errores::cargo(int id)
{
    Clear();
    // Ties the list to its declaration: doy_item_ds searches by this id and __dss_errores::salvo
    // writes the rows under it.
    id_ds = id;
    // in their order: an engine returns unordered rows in any order
    abro_consulta(cons, {QStringLiteral(" Select * from ds000012 where id_ds=") + n(id), QStringLiteral(" order by orden")});
    for (; !cons.Eof(); cons.Next()) {
        __ds_error* e = add();
        e->cod_error = cons.FieldByName(QStringLiteral("codigoerror")).AsString();
        e->ayuda = cons.FieldByName(QStringLiteral("ayuda")).AsString();
        e->descripcion = cons.FieldByName(QStringLiteral("descripcion")).AsString();
        e->tipo_error = cons.FieldByName(QStringLiteral("tipo_error")).AsString();
    }
    cons.Close();
}

void __ds_errores::cargo_lista(QTreeWidget* lista) const
{
    // Adds to the rows already in the widget without clearing it, so a caller that fills it again
    // must empty it first.
    for (const auto& e : items_) {
        const bool aviso = e->tipo_error == QLatin1String("W") || e->tipo_error == QLatin1String("A");
        agrego_fila(lista, QStringLiteral("Cabezal DS"), {e->descripcion, e->ayuda}, aviso ? 1 : 0);
    }
}

bool __ds_errores::esta_codigo_ok() const
{
    // Any one of these codes is enough. "2599" counts only while the errors are in memory, because
    // __dss_errores::salvo does not store it; after loading from the table the answer rests on the
    // other two.
    for (const auto& e : items_)
        if (e->cod_error == QLatin1String("2599") || e->cod_error == QLatin1String("2598") || e->cod_error == QLatin1String("3225"))
            return true;
    return false;
}

__dss_errores::__dss_errores(DBConn* db) : cons(db, true), base(db)
{
    // Done on construction so that the table is seen to before any error list is saved through
    // this object.
    aseguro_ds000012(cons);
}

__ds_errores* __dss_errores::doy_item_ds(int id) const
{
    __ds_errores* hallada = nullptr;
    for (const auto& e : items_)
        if (e->item->id_ds == id)
            hallada = e->item.get();
    return hallada;
}

void __dss_errores::agrego_error(int id, const QString& codigo, const QString& descripcion, const QString& ayuda, const QString& tipo)
{
    __ds_errores* lista = doy_item_ds(id);
    // The first error of a declaration creates its list. The id must be set at once, since a
    // second error would otherwise not find the list and would start another. Equal errors are not
    // merged: each call adds an entry, in memory until salvo.
    if (!lista) {
        lista = add()->item.get();
        lista->id_ds = id;
    }
    __ds_error* e = lista->add();
    e->cod_error = codigo;
    e->descripcion = descripcion;
    e->ayuda = ayuda;
    e->tipo_error = tipo;
}

void __dss_errores::salvo()
{
    DBConn* db = cons.Database;
    auto t = [&](const char* col, const QString& v) { return cons.StrQuoted(corto_ds(QStringLiteral("ds000012"), QLatin1String(col), v, db)); };
    // One transaction covers the declarations of the whole collection, so that the deletes and the
    // rows that replace them become final together at the commit.
    TTransaccion tr(db);
    for (const auto& d : items_) {
        const __ds_errores* l = d->item.get();
        // Only declarations with a list in memory are rewritten; the stored errors of others stay.
        // A list that is present but empty clears its declaration's rows.
        ejecuto_sentencia(cons, {QStringLiteral("Delete from ds000012 where id_ds=") + n(l->id_ds)});
        for (int j = 0; j < l->Count(); ++j) {
            const __ds_error* e = l->GetItem(j);
            // Leaves a gap in orden: with this code second among three, 0 and 2 are stored. That
            // does no harm, as loading uses orden just to sort.
            if (e->cod_error == QLatin1String("2599"))
                continue;
            ejecuto_sentencia(cons, {QStringLiteral("Insert into ds000012 (id_ds, orden) values (") + n(l->id_ds) + coma + n(j) + QLatin1Char(')')});
            ejecuto_sentencia(cons, {QStringLiteral("update ds000012 set"), QStringLiteral("codigoerror=") + t("codigoerror", e->cod_error) + coma,
                                     QStringLiteral("descripcion=") + t("descripcion", e->descripcion) + coma,
                                     QStringLiteral("ayuda=") + t("ayuda", e->ayuda) + coma,
                                     QStringLiteral("tipo_error=") + t("tipo_error", e->tipo_error),
                                     QStringLiteral("where id_ds=") + n(l->id_ds) + QStringLiteral(" and "), QStringLiteral("orden=") + n(j)});
        }
    }
    // Must stay after the loop: until this point nothing written above is final.
    tr.commit();
}

} // namespace korvanda
